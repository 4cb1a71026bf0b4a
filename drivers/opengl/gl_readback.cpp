// Pixels between the rendered frame and memory: the colour buffer of the
// viewport read as image data, and the depth buffer read and written, all
// in window pixels of the viewport with identity matrices; and instances,
// a finished picture kept with its depths for a quick redraw.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "gl_image.hpp"

namespace {

using jix::gl::gl;

// Window pixels of the context's viewport for the frame's life: attributes
// and both matrices saved, identity model-view, an orthographic projection.
class PixelFrame {
 public:
  // The attributes are pushed before the matrices and popped after them, so the caller's matrix
  // mode, part of the transform group, is what remains at the end. The argument more adds state
  // groups that the user of the frame is going to change.
  PixelFrame(const JIX_DS_CONTEXT *ctx, GLbitfield more) {
    gl().PushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT | more);
    jix::gl::push_window_pixels(ctx);
  }
  ~PixelFrame() {
    jix::gl::pop_window_pixels();
    gl().PopAttrib();
  }
  // A copy would pop the attribute and matrix stacks a second time.
  PixelFrame(const PixelFrame &) = delete;
  PixelFrame &operator=(const PixelFrame &) = delete;
};

// While a framebuffer object is bound for reading (a retained window's
// saved image), the front and back buffers are its colour attachment.
void read_buffer(GLenum mode) {
  GLint bound = 0;
  gl().GetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &bound);
  // A framebuffer object has no front or back buffer, and GL rejects those names while one is
  // bound; binding 0 is the window itself.
  gl().ReadBuffer(bound ? GL_COLOR_ATTACHMENT0_EXT : mode);
}

}  // namespace

namespace jix::gl {

// Saves both matrices and makes one unit equal one pixel, with the origin at the viewport's lower
// left corner: in an 800 by 600 viewport, (10, 20) is 10 pixels right and 20 up. Model-view mode
// is current on return. Each call needs a matching pop_window_pixels.
void push_window_pixels(const JIX_DS_CONTEXT *ctx) {
  gl().MatrixMode(GL_PROJECTION);
  gl().PushMatrix();
  gl().LoadIdentity();
  gl().MatrixMode(GL_MODELVIEW);
  gl().PushMatrix();
  gl().LoadIdentity();
  const float *vp = ctx->viewport;
  gl().Viewport(static_cast<GLint>(vp[0]), static_cast<GLint>(vp[1]), static_cast<GLsizei>(vp[2]),
                static_cast<GLsizei>(vp[3]));
  gl().MatrixMode(GL_PROJECTION);
  gl().Ortho(0, vp[2], 0, vp[3], 0, 1);
  gl().MatrixMode(GL_MODELVIEW);
}

// Restores the matrices only. The viewport set by push_window_pixels comes back through
// PixelFrame's PopAttrib, so a caller without such a frame must look after it.
void pop_window_pixels() {
  gl().MatrixMode(GL_PROJECTION);
  gl().PopMatrix();
  gl().MatrixMode(GL_MODELVIEW);
  gl().PopMatrix();
}

}  // namespace jix::gl

extern "C" {

// Reads the viewport as bytes into the descriptor's buffer, or into a new one when it has none. In
// the second case allocated becomes 1 and the block is the caller's to free.
void *JIX_GLReadImage(JIX_DS_CONTEXT *ctx, void *desc, int *allocated, int action, JIX_ERRSTATE *errstate) {
  auto *d = static_cast<JIX_GR_TEXTURE *>(desc);
  if (allocated) *allocated = 0;
  if (!ctx || !d || d->interleave != 0 || d->channels < 1 || d->channels > 4) return nullptr;
  // A row length counts values, not pixels: 640 pixels of 3 channels need 1920. Rows with padding
  // are refused.
  if (d->texels && d->row_length != d->width * d->channels) return nullptr;
  static const GLenum kFormats[4] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
  const GLenum format = d->format == 1 ? GL_COLOR_INDEX : kFormats[d->channels - 1];
  const JIX_LONG w = d->width > 0 ? d->width : 0, h = d->height > 0 ? d->height : 0;
  if (!d->texels) {
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(d->channels) * static_cast<size_t>(h);
    // An empty image still gets a one-byte block, so that a null result keeps meaning failure.
    void *block = JIX_MemAllocErrstate(bytes ? bytes : 1, "image data", action, errstate);
    if (!block) return nullptr;
    d->texels = block;
    d->row_length = d->width * d->channels;
    if (allocated) *allocated = 1;
  }
  const bool indexed = ctx->color_model == 1;
  {
    PixelFrame frame(ctx, 0);
    read_buffer(ctx->front_buffer == 1 ? GL_FRONT : GL_BACK);
    // Rows are packed without gaps. With GL's default alignment of 4, an RGB row of 5 pixels would
    // take 16 bytes instead of 15 and the data would outgrow the block.
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (w > 0 && h > 0)
      gl().ReadPixels(static_cast<GLint>(ctx->viewport[0]), static_cast<GLint>(ctx->viewport[1]), w, h, format,
                      GL_UNSIGNED_BYTE, d->texels);
    // The read buffer is not among the groups the frame saves, so it is set by hand.
    read_buffer(GL_BACK);
    if (indexed) gl().PixelTransferi(GL_MAP_COLOR, 0);
  }
  return d->texels;
}

// The rectangle is x, y, width and height relative to the viewport: with the viewport at (100,
// 50), a rect starting at (10, 5) is read from window pixel (110, 55). The returned floats belong
// to the caller; an empty rectangle still succeeds with a one-element block.
void *JIX_GLReadDepthBuffer(JIX_DS_CONTEXT *ctx, const float *rect, int *success, int action,
                            JIX_ERRSTATE *errstate) {
  if (success) *success = 0;
  if (!ctx || !rect) return nullptr;
  const int w = static_cast<int>(rect[2]), h = static_cast<int>(rect[3]);
  const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
  auto *values =
      static_cast<float *>(JIX_MemAllocErrstate(sizeof(float) * (n ? n : 1), "GL Get Z Buffer", action, errstate));
  if (!values) return nullptr;
  {
    PixelFrame frame(ctx, 0);
    if (n)
      gl().ReadPixels(static_cast<int>(rect[0]) + static_cast<GLint>(ctx->viewport[0]),
                      static_cast<int>(rect[1]) + static_cast<GLint>(ctx->viewport[1]), w, h, GL_DEPTH_COMPONENT,
                      GL_FLOAT, values);
  }
  if (success) *success = 1;
  return values;
}

// Replaces the depths of a viewport rectangle and leaves the colours alone. Missing values or an
// empty rectangle write nothing, yet count as success.
void JIX_GLWriteDepthBuffer(JIX_DS_CONTEXT *ctx, const void *values, const float *rect, int *success) {
  if (!ctx || !rect) return;
  const bool indexed = ctx->color_model == 1;
  {
    PixelFrame frame(ctx, GL_DEPTH_BUFFER_BIT);
    // GL updates the depth buffer only while the depth test is enabled, so the test is switched on
    // and set to pass always. Both settings are restored with the depth group given to the frame.
    gl().Enable(GL_DEPTH_TEST);
    // Drawing depth pixels also produces fragments in the current raster colour; the mask keeps
    // them out of the picture.
    if (indexed)
      gl().IndexMask(0);
    else
      gl().ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl().DepthFunc(GL_ALWAYS);
    const GLfloat at[4] = {rect[0], rect[1], 0.0f, 1.0f};
    gl().RasterPos4fv(at);
    const int w = static_cast<int>(rect[2]), h = static_cast<int>(rect[3]);
    if (values && w > 0 && h > 0) gl().DrawPixels(w, h, GL_DEPTH_COMPONENT, GL_FLOAT, values);
    // The write masks belong to the colour group, which the frame does not save, so they are
    // opened again here.
    if (indexed)
      gl().IndexMask(~0u);
    else
      gl().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  if (success) *success = 1;
}

}  // extern "C"

namespace {

// The instance buffer: the descriptor of the colour picture, then the
// depths of the whole target.
struct InstanceBuffer {
  JIX_GR_IMAGE_DESC desc;
  float depth[1];
};
// JIX_GLReadImage views its descriptor as a JIX_GR_TEXTURE, while the instance code fills a
// JIX_GR_IMAGE_DESC. Their layouts must therefore agree; this checks the size alone.
static_assert(sizeof(JIX_GR_IMAGE_DESC) == sizeof(JIX_GR_TEXTURE));

size_t instance_bytes(JIX_LONG w, JIX_LONG h) {
  return offsetof(InstanceBuffer, depth) + sizeof(float) * static_cast<size_t>(std::max<JIX_LONG>(w * h, 1));
}

// Gives 0 by 0 when the device reports no dimensions, and turns negative ones into 0.
void target_size(JIX_DS_CONTEXT *ctx, JIX_LONG *w, JIX_LONG *h) {
  JIX_LONG rect[4] = {0, 0, 0, 0};
  if (ctx->table->GetDimensions) ctx->table->GetDimensions(ctx, rect);
  *w = std::max<JIX_LONG>(rect[2], 0);
  *h = std::max<JIX_LONG>(rect[3], 0);
}

void set_viewport(JIX_DS_CONTEXT *ctx, JIX_LONG w, JIX_LONG h) {
  const float vp[4] = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  ctx->table->SetViewport(ctx, vp);
}

// Drops the buffer and the picture together, so that JIX_GLDrawInstance, which needs both,
// declines afterwards.
void forget_instance(JIX_DS_CONTEXT *ctx) {
  if (ctx->instance_buffer) JIX_MemFreeErrstate(ctx->instance_buffer, "instance buffer", MSG_INFO, nullptr);
  ctx->instance_buffer = nullptr;
  if (ctx->instance_image) ctx->table->DestroyImage(ctx, ctx->instance_image, MSG_INFO, nullptr);
  ctx->instance_image = nullptr;
}

}  // namespace

extern "C" {

int JIX_GLBeginInstance(JIX_DS_CONTEXT *) { return 1; }

// Captures the current colours as an image and the depths as floats. On failure after the buffer
// is in place both parts are discarded, so no instance is left half made.
int JIX_GLCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx || !ctx->table) return 0;
  JIX_LONG w = 0, h = 0;
  target_size(ctx, &w, &h);
  auto *buffer = static_cast<InstanceBuffer *>(ctx->instance_buffer);
  // A buffer of the same size is reused; the picture is made anew each time.
  if (buffer && (buffer->desc.width != w || buffer->desc.height != h)) {
    JIX_MemFreeErrstate(buffer, "instance buffer", action, errstate);
    ctx->instance_buffer = buffer = nullptr;
  }
  if (ctx->instance_image) {
    ctx->table->DestroyImage(ctx, ctx->instance_image, action, errstate);
    ctx->instance_image = nullptr;
  }
  if (!buffer) {
    buffer = static_cast<InstanceBuffer *>(
        JIX_MemAllocErrstate(instance_bytes(w, h), "instance buffer", action, errstate));
    if (!buffer) return 0;
    ctx->instance_buffer = buffer;
  }
  // Clearing also nulls the data pointer, which is how JIX_GLReadImage knows to allocate the
  // pixels.
  std::memset(&buffer->desc, 0, sizeof buffer->desc);
  set_viewport(ctx, w, h);
  const bool indexed = ctx->color_model == 1;
  JIX_GR_IMAGE_DESC &d = buffer->desc;
  d.width = static_cast<JIX_LONG>(ctx->viewport[2]);
  d.height = static_cast<JIX_LONG>(ctx->viewport[3]);
  d.channels = indexed ? 1 : 3;
  d.row_length = d.channels * d.width;
  d.format = indexed ? 1 : 4;
  d.data_type = JIX_TYP_BYTE;
  int owned = 0;
  // Messages are suppressed in these steps and raised only after the cleanup, so that a throw
  // which does not return cannot skip it.
  if (!ctx->table->ReadImage(ctx, &d, &owned, MSG_SUPPRESS, errstate)) {
    forget_instance(ctx);
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
  opts[JIX_GR_IMAGE_OPT_CHANNEL] = 0xFFFFFF;
  opts[JIX_GR_IMAGE_OPT_HANDOVER] = owned;
  // CreateImage works on a copy, whose data pointer still tells afterwards whether there are
  // pixels to free.
  JIX_GR_IMAGE_DESC copy = d;
  ctx->instance_image = ctx->table->CreateImage(ctx, &copy, nullptr, opts, MSG_SUPPRESS, errstate);
  // The data went with the image, or stay the caller's; the descriptor
  // keeps no pointer to them.
  d.data = nullptr;
  if (!ctx->instance_image) {
    if (owned && copy.data) JIX_MemFreeErrstate(copy.data, "instance color buffer", MSG_INFO, nullptr);
    forget_instance(ctx);
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  const float rect[4] = {0, 0, static_cast<float>(d.width), static_cast<float>(d.height)};
  int allocated = 0;
  auto *depth = static_cast<float *>(ctx->table->ReadDepthBuffer(ctx, rect, &allocated, MSG_SUPPRESS, errstate));
  if (!depth) {
    forget_instance(ctx);
    JIX_MessageThrowErrstate(action, errstate);
    return 0;
  }
  // The block was sized for w by h, so this copy relies on the viewport having taken just that
  // size above.
  std::memcpy(buffer->depth, depth, sizeof(float) * static_cast<size_t>(d.width * d.height));
  if (allocated) JIX_MemFreeErrstate(depth, "tmp z buffer", MSG_INFO, nullptr);
  return 1;
}

// Puts the kept picture back, and its depths too if asked, so that later geometry can be hidden by
// what the picture shows. The projection, lighting and tests set here are not restored.
int JIX_GLDrawInstance(JIX_DS_CONTEXT *ctx, int with_depth, int action, JIX_ERRSTATE *errstate) {
  if (!ctx || !ctx->instance_buffer || !ctx->instance_image) return 0;
  auto *buffer = static_cast<InstanceBuffer *>(ctx->instance_buffer);
  JIX_LONG w = 0, h = 0;
  target_size(ctx, &w, &h);
  set_viewport(ctx, w, h);
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadIdentity();
  gl().Ortho(0, static_cast<double>(w), 0, static_cast<double>(h), 0, 1);
  gl().MatrixMode(GL_MODELVIEW);
  ctx->table->SetLighting(ctx, 0, 0);
  gl().Disable(GL_ALPHA_TEST);
  // With the alpha and depth tests off, neither can reject pixels of the picture.
  gl().Disable(GL_DEPTH_TEST);
  const float iw = static_cast<float>(buffer->desc.width), ih = static_cast<float>(buffer->desc.height);
  // Two opposite corners, taken from the stored size rather than the present target's.
  const float placement[6] = {0, 0, 0, iw, ih, 0};
  JIX_GR_DRAW_IMAGE_ARGS args{};
  args.action = action;
  ctx->table->DrawImage(ctx, ctx->instance_image, placement, &args, errstate);
  if (with_depth) {
    const float rect[4] = {0, 0, iw, ih};
    int ok = 0;
    ctx->table->WriteDepthBuffer(ctx, buffer->depth, rect, &ok);
  }
  return 1;
}

}  // extern "C"
