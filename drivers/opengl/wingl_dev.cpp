// The window's rendering context and its presentation: the surface format,
// the GL context and the renderer's largest viewport, the image a RETAIN 2
// window keeps in a framebuffer object, the CPU image in the bitmap layout
// (24 bits, rows bottom-up, each row rounded up to 4 bytes), and the end of
// a frame. The sixteen rendering-context operations of the table.
#include <algorithm>
#include <cstring>

#include "gl_device.hpp"
#include "wingl_binding.hpp"
#include "runtime/messages/fp_quiet.hpp"

namespace jix::gl {
namespace {

Binding *g_binding = nullptr;
RenderingContext *g_current_rc = nullptr;

// The renderer's largest viewport, read with the first context ever made.
int g_max_viewport[2] = {-1, -1};

constexpr uint32_t kBitmapFlags = JIX_PFD_DRAW_TO_BITMAP | JIX_PFD_SUPPORT_GDI | JIX_PFD_SUPPORT_OPENGL;

RenderingContext *rc_of(JIX_WINDOW_CONTEXT *ctx) { return static_cast<RenderingContext *>(ctx->rendering_context); }

// The platform's GL library raises floating-point exceptions of its own
// (its set-up raises "invalid" while a context is made): they are not the
// program's. What was pending before a call into the library stays pending
// for the program's report; what the call adds is discarded.
template <typename F> auto library_call(F &&call) {
  FpQuiet quiet;
  return call();
}

void *lookup(const char *name, void *) { return binding().proc_address(name); }

// The context's framebuffer that frames end in: the binding's.
GLuint window_framebuffer(const RenderingContext *rc) { return binding().default_framebuffer(rc->native); }

// The framebuffer drawing goes to: the saved image while there is one.
GLuint drawing_framebuffer(const RenderingContext *rc) {
  return rc->image_fbo ? rc->image_fbo : window_framebuffer(rc);
}

void bind_framebuffer(const JIX_GL_EXTENSIONS *e, GLenum target, GLuint fbo) {
  if (e && e->has_framebuffer_object) e->glBindFramebufferEXT(target, fbo);
}

void release_image(RenderingContext *rc, const JIX_GL_EXTENSIONS *e) {
  if (!rc->image_fbo || !e || !e->has_framebuffer_object) return;
  e->glDeleteFramebuffersEXT(1, &rc->image_fbo);
  const GLuint rbs[2] = {rc->image_color, rc->image_depth};
  e->glDeleteRenderbuffersEXT(2, rbs);
  rc->image_fbo = rc->image_color = rc->image_depth = 0;
  rc->image_width = rc->image_height = 0;
}

// A framebuffer object of width x height (RGBA8, depth 24, stencil 8) for
// the window's image, bound for drawing; false when the renderer has none.
bool make_image(RenderingContext *rc, const JIX_GL_EXTENSIONS *e, int width, int height) {
  if (!e || !e->has_framebuffer_object || width <= 0 || height <= 0) return false;
  if (rc->image_fbo && rc->image_width == width && rc->image_height == height) return true;
  release_image(rc, e);
  GLuint rbs[2] = {0, 0};
  e->glGenFramebuffersEXT(1, &rc->image_fbo);
  e->glGenRenderbuffersEXT(2, rbs);
  rc->image_color = rbs[0];
  rc->image_depth = rbs[1];
  e->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, rc->image_fbo);
  e->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rc->image_color);
  e->glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
  e->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                  rc->image_color);
  e->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rc->image_depth);
  e->glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, width, height);
  e->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rc->image_depth);
  e->glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                  rc->image_depth);
  e->glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  if (e->glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
    e->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer(rc));
    release_image(rc, e);
    return false;
  }
  rc->image_width = width;
  rc->image_height = height;
  gl().DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  gl().ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  return true;
}

// Copies rect {x0, y0, x1, y1} (window pixels, y down) of the saved image
// to the window's framebuffer, which stays bound for reading; the image is
// bound again for drawing only by the next make-current.
void blit_image(RenderingContext *rc, const JIX_GL_EXTENSIONS *e, const int32_t *rect, int offset) {
  const int h = rc->image_height;
  const GLint x0 = rect[0], x1 = rect[2];
  const GLint y0 = h - rect[3], y1 = h - rect[1];
  e->glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, rc->image_fbo);
  e->glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, window_framebuffer(rc));
  gl().BlitFramebuffer(x0, y0 + offset, x1, y1 + offset, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  e->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer(rc));
  const GLenum buffer = window_framebuffer(rc) ? GL_COLOR_ATTACHMENT0_EXT : GL_BACK;
  gl().DrawBuffer(buffer);
  gl().ReadBuffer(buffer);
}

// After a presentation, drawing goes to the saved image again.
void rebind_image(RenderingContext *rc, const JIX_GL_EXTENSIONS *e) {
  if (!rc->image_fbo) return;
  bind_framebuffer(e, GL_FRAMEBUFFER_EXT, rc->image_fbo);
  gl().DrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  gl().ReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
}

std::size_t dib_row_bytes(int width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

// Copies rows of length bytes, stepping the source by from_step and the
// bitmap by to_step, as far as the bitmap reaches.
void copy_rows(JIX_WINDOW_CONTEXT *ctx, std::size_t length, int rows, std::size_t from_step, std::size_t to_step,
               const void *source) {
  auto *to = static_cast<UCHAR *>(ctx->back_pixels);
  if (!to || !source || rows <= 0) return;
  const std::size_t room = dib_row_bytes(ctx->bitmap_header.header.biWidth) *
                           static_cast<std::size_t>(ctx->bitmap_header.header.biHeight);
  const auto *from = static_cast<const UCHAR *>(source);
  for (int r = 0; r < rows; ++r) {
    const std::size_t at = static_cast<std::size_t>(r) * to_step;
    if (at + length > room) break;
    std::memcpy(to + at, from + static_cast<std::size_t>(r) * from_step, length);
  }
}

// ---- The rendering-context operations ----------------------------------------

int make_current(void *surface, void *rendering_context) {
  auto *rc = static_cast<RenderingContext *>(rendering_context);
  if (!rc) {
    library_call([&] { return binding().done_current(); });
    g_current_rc = nullptr;
    set_dispatch(nullptr);
    return 1;
  }
  if (!library_call([&] { return binding().make_current(surface ? surface : rc->surface, rc->native); })) return 0;
  g_current_rc = rc;
  set_dispatch(&rc->dispatch);
  rebind_image(rc, rc->block);
  return 1;
}

void *current_context() { return g_current_rc; }
void *current_surface() { return g_current_rc ? g_current_rc->surface : nullptr; }

// Puts the current context back into the state it was made with (the
// attributes pushed when it was made, identity matrices, no framebuffer
// object of ours, the render mode): a context kept for another window
// starts as a new one.
void restore_made_state(RenderingContext *rc) {
  gl().RenderMode(GL_RENDER);
  release_image(rc, rc->block);
  bind_framebuffer(rc->block, GL_FRAMEBUFFER_EXT, window_framebuffer(rc));
  const GLenum stacks[][2] = {{GL_TEXTURE, GL_TEXTURE_STACK_DEPTH},
                              {GL_PROJECTION, GL_PROJECTION_STACK_DEPTH},
                              {GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH}};
  for (const auto &s : stacks) {
    gl().MatrixMode(s[0]);
    GLint depth = 1;
    gl().GetIntegerv(s[1], &depth);
    for (; depth > 1; --depth) gl().PopMatrix();
    gl().LoadIdentity();
  }
  GLint depth = 0;
  gl().GetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
  for (; depth > 0; --depth) gl().PopClientAttrib();
  gl().GetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
  for (; depth > 0; --depth) gl().PopAttrib();
  gl().Finish();
}

int delete_context(void *rendering_context) {
  auto *rc = static_cast<RenderingContext *>(rendering_context);
  if (!rc) return 0;
  // Its framebuffer objects go while it is current.
  if (rc->image_fbo && g_current_rc == rc) release_image(rc, rc->block);
  if (g_current_rc == rc) make_current(nullptr, nullptr);
  RenderingContext *current = g_current_rc;
  if (library_call([&] { return binding().make_current_for_reuse(rc->native); })) {
    set_dispatch(&rc->dispatch);
    restore_made_state(rc);
    set_dispatch(nullptr);
    g_current_rc = nullptr;
  }
  library_call([&] { return binding().destroy(rc->native); });
  JIX_MemFreeErrstate(rc, "GL rendering context", MSG_INFO, nullptr);
  // Another window's context that was current is so again.
  if (current) make_current(current->surface, current);
  return 1;
}

// While a framebuffer object is bound, the front and back buffers are its
// colour attachment.
void draw_buffer(int mode) {
  const bool object = g_current_rc && drawing_framebuffer(g_current_rc) != 0;
  if (object && (mode == GL_FRONT || mode == GL_BACK)) mode = GL_COLOR_ATTACHMENT0_EXT;
  gl().DrawBuffer(static_cast<GLenum>(mode));
}

void write_rows(JIX_WINDOW_CONTEXT *ctx, int width, int rows, int bytes_per_pixel, int destination_width,
                const void *source) {
  if (width <= 0 || bytes_per_pixel <= 0 || destination_width <= 0) return;
  const std::size_t length = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
  copy_rows(ctx, length, rows, (length + 3) / 4 * 4,
            (static_cast<std::size_t>(destination_width) * static_cast<std::size_t>(bytes_per_pixel) + 3) / 4 * 4,
            source);
}

}  // namespace

Binding &binding() { return g_binding ? *g_binding : qt_binding(); }

Binding *set_binding(Binding *b) {
  Binding *previous = g_binding;
  g_binding = b;
  return previous;
}

void max_viewport(int *width, int *height) {
  *width = g_max_viewport[0];
  *height = g_max_viewport[1];
}

void set_max_viewport(int width, int height) {
  g_max_viewport[0] = width;
  g_max_viewport[1] = height;
}

void set_wgl_slots(JIX_DS_RC_SLOTS *wgl) {
  wgl->MakeCurrent = make_current;
  wgl->GetCurrent = current_context;
  wgl->GetCurrentDC = current_surface;
  wgl->Delete = delete_context;
  wgl->DrawBuffer = draw_buffer;
  wgl->Create = JIX_WGLCreateGLContext;
  wgl->ResizeBuffer = JIX_WGLSetDIBSize;
  wgl->CopyToDC = JIX_WGLBlitToDC;
  wgl->PrepareDC = JIX_WGLSetPixelFormat;
  wgl->UpdatePalette = JIX_WGLSetDIBColorTable;
  wgl->WriteRows = write_rows;
  wgl->SetSwapInterval = JIX_WGLSetSwapInterval;
}

}  // namespace jix::gl

using jix::gl::binding;
using jix::gl::gl;
using jix::gl::library_call;

extern "C" {

int JIX_WGLCreateGLContext(JIX_WINDOW_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  void *native = ctx->device_context ? library_call([&] { return binding().create(ctx->device_context); }) : nullptr;
  auto *rc = native ? static_cast<jix::gl::RenderingContext *>(JIX_MemAllocErrstate(
                          sizeof(jix::gl::RenderingContext), "GL rendering context", MSG_SUPPRESS, nullptr))
                    : nullptr;
  if (!rc) {
    if (native) library_call([&] { return binding().destroy(native); });
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  *rc = jix::gl::RenderingContext{};
  rc->native = native;
  rc->surface = ctx->device_context;
  ctx->rendering_context = rc;
  const bool current = library_call([&] { return binding().make_current(rc->surface, native); });
  if (current) {
    jix::gl::fill_dispatch(&rc->dispatch, jix::gl::lookup, nullptr);
    jix::gl::set_dispatch(&rc->dispatch);
    jix::gl::g_current_rc = rc;
    // The state it starts with, put back when the binding keeps it for
    // another window (delete_context).
    gl().PushAttrib(GL_ALL_ATTRIB_BITS);
    gl().PushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  }
  if (current && jix::gl::g_max_viewport[0] < 0) {
    GLint dims[2] = {-1, -1};
    gl().GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    jix::gl::set_max_viewport(dims[0], dims[1]);
  }
  int width = ctx->client_rect[2] - ctx->client_rect[0];
  int height = ctx->client_rect[3] - ctx->client_rect[1];
  binding().surface_size(rc->surface, &width, &height);
  if (current && jix::gl::g_max_viewport[0] >= width && jix::gl::g_max_viewport[1] >= height) {
    JIX_WGLInitContext(ctx);
    return 1;
  }
  jix::gl::delete_context(rc);
  ctx->rendering_context = nullptr;
  if (!current) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRESIZE, JIX_MSG_SYSCODE_NONE, 0, action, errstate,
                      jix::gl::g_max_viewport[0], jix::gl::g_max_viewport[1]);
  return 0;
}

void JIX_WGLInitContext(JIX_WINDOW_CONTEXT *ctx) {
  auto *rc = jix::gl::rc_of(ctx);
  if (!rc) return;
  if (jix::gl::g_current_rc != rc) jix::gl::make_current(rc->surface, rc);
  auto *e = static_cast<JIX_GL_EXTENSIONS *>(ctx->backend.gl_extensions);
  if (!e) {
    e = static_cast<JIX_GL_EXTENSIONS *>(JIX_MemAllocErrstate(sizeof *e, "GL extensions", MSG_SUPPRESS, nullptr));
    if (!e) return;
    std::memset(static_cast<void *>(e), 0, sizeof *e);
    ctx->backend.gl_extensions = e;
  }
  if (!e->loaded) JIX_GLLoadExtensions(&ctx->ds);
  e->loaded = 1;
  rc->block = e;
  if (ctx->retain_mode == 2) {
    int width = ctx->client_rect[2] - ctx->client_rect[0];
    int height = ctx->client_rect[3] - ctx->client_rect[1];
    binding().surface_size(rc->surface, &width, &height);
    jix::gl::make_image(rc, e, width, height);
  }
}

int JIX_WGLChooseMultisampleFormat(int) {
  return library_call([&] { return binding().probe_samples(); });
}

int JIX_WGLSetPixelFormat(JIX_WINDOW_CONTEXT *ctx, void *surface, uint32_t flags) {
  const bool bitmap = (flags & jix::gl::kBitmapFlags) == jix::gl::kBitmapFlags;
  const int samples = JIX_WGLChooseMultisampleFormat(bitmap ? 1 : 0);
  JIX_PIXEL_FORMAT &f = ctx->pixel_format;
  std::memset(&f, 0, sizeof f);
  f.nSize = sizeof f;
  f.nVersion = 1;
  f.cColorBits = 24;
  f.cDepthBits = 32;
  f.cStencilBits = 1;
  f.iPixelType = ctx->ds.color_model == 1 ? 1 : 0;
  jix::gl::SurfaceRequest request;
  request.color_index = ctx->ds.color_model == 1;
  request.double_buffer = true;
  request.samples = samples;
  if (!surface) {
    // The drawing window made next takes this format.
    binding().set_format(nullptr, request);
    return 1;
  }
  f.dwFlags = flags;
  // A window already made keeps its format (a resize deleted only the
  // rendering context).
  binding().set_format(surface, request);
  // The format in force.
  f.cColorBits = 24;
  f.cRedBits = f.cGreenBits = f.cBlueBits = f.cAlphaBits = 8;
  f.cDepthBits = 24;
  f.cStencilBits = 8;
  return 1;
}

int JIX_WGLSetDIBSize(JIX_WINDOW_CONTEXT *ctx, int width, int height) {
  JIX_BITMAP_INFO_HEADER &h = ctx->bitmap_header.header;
  std::memset(&h, 0, sizeof h);
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  if (ctx->bitmap) JIX_MemFreeErrstate(ctx->bitmap, "GL bitmap", MSG_INFO, nullptr);
  ctx->bitmap = ctx->back_pixels = nullptr;
  if (width <= 0 || height <= 0) return 1;
  const std::size_t bytes = jix::gl::dib_row_bytes(width) * static_cast<std::size_t>(height);
  ctx->bitmap = JIX_MemAllocErrstate(bytes, "GL bitmap", MSG_SUPPRESS, nullptr);
  if (!ctx->bitmap) {
    h.biWidth = h.biHeight = 0;
    return 0;
  }
  std::memset(ctx->bitmap, 0, bytes);
  ctx->back_pixels = ctx->bitmap;
  return 1;
}

int JIX_WGLBlitToDC(JIX_WINDOW_CONTEXT *ctx, void *, const int32_t *rect) {
  auto *rc = jix::gl::rc_of(ctx);
  auto *e = static_cast<JIX_GL_EXTENSIONS *>(ctx->backend.gl_extensions);
  if (!rc || !rect) return 0;
  if (rect[2] <= rect[0] || rect[3] <= rect[1]) return 1;
  // An expose may come while another window's context is current.
  jix::gl::RenderingContext *previous = jix::gl::g_current_rc;
  if (previous != rc && !jix::gl::make_current(rc->surface, rc)) return 0;
  struct Restore {
    jix::gl::RenderingContext *rc, *previous;
    ~Restore() {
      if (previous != rc) jix::gl::make_current(previous ? previous->surface : nullptr, previous);
    }
  } restore{rc, previous};
  if (rc->image_fbo) {
    jix::gl::blit_image(rc, e, rect, ctx->backing_offset);
    library_call([&] { return binding().swap(rc->surface, rc->native); });
    jix::gl::rebind_image(rc, e);
    return 1;
  }
  const auto *bits = static_cast<const UCHAR *>(ctx->back_pixels);
  const int dib_width = ctx->bitmap_header.header.biWidth;
  const int dib_height = ctx->bitmap_header.header.biHeight;
  if (!bits) return 0;
  // The rectangle within the bitmap, in its bottom-up rows.
  const int x0 = std::max(0, static_cast<int>(rect[0]));
  const int x1 = std::min(dib_width, static_cast<int>(rect[2]));
  const int y_top = static_cast<int>(rect[1]) + ctx->backing_offset;
  const int y_bottom = std::min(dib_height, static_cast<int>(rect[3]) + ctx->backing_offset);
  if (x1 <= x0 || y_bottom <= y_top || y_top < 0) return 1;
  const int row0 = dib_height - y_bottom;
  gl().PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl().PixelStorei(GL_UNPACK_ROW_LENGTH, dib_width);
  gl().WindowPos2i(x0, dib_height - (static_cast<int>(rect[1]) + (y_bottom - y_top)));
  gl().DrawPixels(
      x1 - x0, y_bottom - y_top, GL_BGR, GL_UNSIGNED_BYTE,
      bits + static_cast<std::size_t>(row0) * jix::gl::dib_row_bytes(dib_width) + static_cast<std::size_t>(x0) * 3);
  gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  library_call([&] { return binding().swap(rc->surface, rc->native); });
  return 1;
}

void JIX_WGLCopyRowsToDIB(JIX_WINDOW_CONTEXT *ctx, int source_pixel_bytes, int rows, int width, int dib_pixel_bytes,
                          const void *source) {
  if (width <= 0 || source_pixel_bytes <= 0 || dib_pixel_bytes <= 0) return;
  const std::size_t length = static_cast<std::size_t>(width) * static_cast<std::size_t>(source_pixel_bytes);
  jix::gl::copy_rows(ctx, length, rows, (length + 3) / 4 * 4,
                     (static_cast<std::size_t>(width) * static_cast<std::size_t>(dib_pixel_bytes) + 3) / 4 * 4,
                     source);
}

int JIX_WGLSetDIBColorTable(JIX_WINDOW_CONTEXT *) { return 1; }

void JIX_WGLSetSwapInterval(JIX_WINDOW_CONTEXT *ctx, int interval) {
  auto *e = static_cast<JIX_GL_EXTENSIONS *>(ctx->backend.gl_extensions);
  auto *rc = jix::gl::rc_of(ctx);
  if (e && rc && e->has_swap_control) binding().set_swap_interval(rc->native, e->SwapIntervalEXT, interval);
}

void JIX_GLFinishFrame(JIX_DS_CONTEXT *ds) {
  JIX_WINDOW_CONTEXT *ctx = jix::gl::window_of(ds);
  auto *rc = jix::gl::rc_of(ctx);
  gl().Flush();
  if (!rc) return;
  auto *e = static_cast<JIX_GL_EXTENSIONS *>(ctx->backend.gl_extensions);
  if (ctx->retain_mode == 2) {
    ctx->backing_offset = 0;
    if (rc->image_fbo) {
      const int32_t whole[4] = {0, 0, rc->image_width, rc->image_height};
      jix::gl::blit_image(rc, e, whole, 0);
      library_call([&] { return binding().swap(rc->surface, rc->native); });
      jix::gl::rebind_image(rc, e);
    }
    return;
  }
  if (ctx->retain_mode == 0) {
    library_call([&] { return binding().swap(rc->surface, rc->native); });
    return;
  }
  gl().Flush();
  JIX_WGLPumpMessages();
  JIX_WGLSaveWindowImage(ctx);
}

void JIX_WGLPumpMessages(void) { binding().pump(); }

int JIX_WGLSaveWindowImage(JIX_WINDOW_CONTEXT *ctx) {
  if (!ctx) return 0;
  auto *rc = jix::gl::rc_of(ctx);
  auto *e = static_cast<JIX_GL_EXTENSIONS *>(ctx->backend.gl_extensions);
  if (!rc || !e || !e->has_framebuffer_object || jix::gl::g_current_rc != rc) return 0;
  int width = ctx->client_rect[2] - ctx->client_rect[0];
  int height = ctx->client_rect[3] - ctx->client_rect[1];
  binding().surface_size(rc->surface, &width, &height);
  // The window's picture is copied into the image, which the next frame
  // replaces; drawing stays on the window.
  const GLuint window = jix::gl::window_framebuffer(rc);
  if (!jix::gl::make_image(rc, e, width, height)) return 0;
  e->glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, window);
  e->glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, rc->image_fbo);
  gl().BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  e->glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window);
  return 1;
}

}  // extern "C"
