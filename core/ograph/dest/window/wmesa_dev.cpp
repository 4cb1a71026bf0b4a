// The MESA driver (wmesa_dev.hpp): its table, its device context, the
// software rendering context of a window with its back buffer, frame
// finishing, instances, the dither onto the colour cube, and the current
// software window context. Main thread only.
#include "ograph/dest/window/wmesa_dev.hpp"

// Has to stand before the GL headers, which declare the extension functions only when it is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "export/jix_ogmesa_dev.h"
#include "ograph/dest/buffer/bufmesa_dev.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/render/mesa/mesa_contexts.hpp"
#include "runtime/messages/fp_quiet.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The context last bound with success, or null. It is a borrowed pointer, so
// JIX_WMesaDestroyContext clears it before freeing the context it points to.
JIX_WMESA_CONTEXT *g_current = nullptr;

constexpr int kBytesPerPixel = 4;
constexpr std::size_t kHeaderBytes = 40;
// Offset of the dithered pixels in their block. The 256 two-byte indices take up bytes 40 to 551,
// and the bytes from there to the pixels stay zero.
constexpr std::size_t kHeaderAndIndices = 1064;  // 40-byte header and 256 WORD indices
// Six levels per channel make 6 * 6 * 6 = 216 colours, which fit a palette of 256.
constexpr int kDitherLevels = 6;

// Valid just for window contexts, which begin with their JIX_DS_CONTEXT.
JIX_WINDOW_CONTEXT *win(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_WINDOW_CONTEXT *>(ctx); }

OSMesaContext osmesa_of(const JIX_WMESA_CONTEXT *m) { return static_cast<OSMesaContext>(m->osmesa); }

// Rounds up to a multiple of 4 pixels, so that rows of one byte per pixel also end on a four-byte
// boundary: 5 gives 8.
int row_length_of(int width) { return (width + 3) / 4 * 4; }

// Counts the padded rows and not the visible width: 5 by 3 pixels take 8 * 3 * 4 = 96 bytes.
std::size_t pixel_bytes(const JIX_WMESA_CONTEXT *m) {
  return static_cast<std::size_t>(m->row_length) * static_cast<std::size_t>(std::max(m->height, 0)) * kBytesPerPixel;
}

// A header of a bottom-up bitmap of row_length x height.
void fill_header(JIX_BITMAP_INFO_HEADER *h, int row_length, int height, int bits, uint32_t colors_used) {
  // The fields not set below stay 0, which for the compression field means plain, uncompressed
  // pixels. A positive height marks the rows as bottom-up.
  std::memset(h, 0, sizeof *h);
  h->biSize = 40;
  h->biWidth = row_length;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<uint16_t>(bits);
  h->biClrUsed = colors_used;
}

// The dither block of a context on a palette display, with the cube in the
// first entries of the display palette; false (undithered frames) when it
// cannot be had.
bool make_dither(JIX_WMESA_CONTEXT *m) {
  JIX_WMesaMakeDitherTables(&m->dither, kDitherLevels);
  // The dithered picture has one byte per pixel and the same row length as the back buffer, so
  // both can be walked with the same row number.
  const std::size_t bytes = kHeaderAndIndices +
                            static_cast<std::size_t>(m->row_length) * static_cast<std::size_t>(m->height);
  m->dither_block = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "WMesa dither", MSG_SUPPRESS, nullptr));
  if (!m->dither_block) return false;
  std::memset(m->dither_block, 0, bytes);
  auto *h = reinterpret_cast<JIX_BITMAP_INFO_HEADER *>(m->dither_block);
  fill_header(h, m->row_length, m->height, 8, static_cast<uint32_t>(m->dither.colors));
  auto *indices = reinterpret_cast<uint16_t *>(m->dither_block + kHeaderBytes);
  // Index i stands for display palette entry i, so the dithered bytes are palette entries
  // directly.
  for (int i = 0; i < 256; ++i) indices[i] = static_cast<uint16_t>(i);
  m->dithered = m->dither_block + kHeaderAndIndices;
  std::uint32_t cube[256];
  // Packed as 0xRRGGBB, one entry for each colour of the cube.
  for (int i = 0; i < m->dither.colors; ++i)
    cube[i] = static_cast<std::uint32_t>(m->dither.red[i]) << 16 |
              static_cast<std::uint32_t>(m->dither.green[i]) << 8 | m->dither.blue[i];
  // The cube starts at entry 0, and the callers of JIX_WMesaDither pass base 0 to match. Moving
  // one means moving the other.
  ws::set_display_palette(0, m->dither.colors, cube);
  return true;
}

// dithered points into dither_block, so both are cleared together. A null dithered makes
// present_rect show the 32-bit pixels.
void free_dither(JIX_WMESA_CONTEXT *m) {
  if (m->dither_block) JIX_MemFree(m->dither_block, "WMesa dither", MSG_RET);
  m->dither_block = nullptr;
  m->dithered = nullptr;
}

// Presents rect {x, y, width, height} (window coordinates, y down) of the
// back buffer in the window: the rows bottom-up in memory are shown top row
// first.
void present_rect(JIX_WMESA_CONTEXT *m, ws::Rect r) {
  if (!m->pixels || m->height <= 0) return;
  ws::ImageView view;
  view.width = m->width;
  view.height = m->height;
  // The whole frame is dithered, even when r covers a small part of it.
  if (m->dithered) {
    JIX_WMesaDither(m->pixels, m->dithered, m->width, m->height, m->row_length, 0, &m->dither);
    // Starts at the last row in memory, which is the top of the picture, and steps backwards. With
    // height 3 and row length 8 the rows are read at 16, 8 and 0.
    view.data = m->dithered + static_cast<std::size_t>(m->height - 1) * static_cast<std::size_t>(m->row_length);
    view.stride = -static_cast<long>(m->row_length);
    view.bits = 8;
  } else {
    const long row = static_cast<long>(m->row_length) * kBytesPerPixel;
    view.data = m->pixels + static_cast<std::size_t>(m->height - 1) * static_cast<std::size_t>(row);
    view.stride = -row;
    view.bits = 32;
  }
  ws::present(m->window, view, r);
}

// Null while the window has no rendering context; the callers have to allow for that.
JIX_WMESA_CONTEXT *rendering_of(JIX_DS_CONTEXT *ctx) {
  return static_cast<JIX_WMESA_CONTEXT *>(win(ctx)->rendering_context);
}

// The size the window's OSMesa context is bound to, when it is current.
bool depth_size_of(const JIX_WMESA_CONTEXT *m, int *w, int *h) { return m && jix::mesa_bound_size(m->osmesa, w, h); }

void instance_error(const char *what, int action, JIX_ERRSTATE *errstate) {
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, what);
}

}  // namespace

extern "C" {

// ---- Driver entry ----------------------------------------------------------

JIX_DS_TABLE *JIX_MesaWindowDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) {
  if (!base) return nullptr;
  // Set before JIX_MesaCreateTable, which builds the renderer's table from base.
  base->flags = (base->flags | JIX_DS_TABLE_F_WIN) & ~static_cast<JIX_ULONG>(JIX_DS_TABLE_F_PRINT);
  JIX_DS_TABLE *renderer = JIX_MesaCreateTable(base);
  if (!renderer) return nullptr;
  // The table, the rendering-context slots and the window extension share one block, in this
  // order, so a single free releases them.
  const std::size_t bytes = sizeof(JIX_MESA_DS_TABLE) + sizeof(JIX_DS_RC_SLOTS) + sizeof(JIX_DS_WIN_TABLE);
  auto *block = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "Mesa DIST", MSG_SUPPRESS, nullptr));
  if (!block) {
    JIX_MemFree(renderer, "Mesa DIST", MSG_RET);
    return nullptr;
  }
  std::memset(block, 0, bytes);
  std::memcpy(block, renderer, sizeof(JIX_MESA_DS_TABLE));
  auto *rc = reinterpret_cast<JIX_DS_RC_SLOTS *>(block + sizeof(JIX_MESA_DS_TABLE));
  auto *ext = reinterpret_cast<JIX_DS_WIN_TABLE *>(block + sizeof(JIX_MESA_DS_TABLE) + sizeof(JIX_DS_RC_SLOTS));
  // The extension is copied out and the table pointed at the copy, because the renderer's own
  // block is freed just below.
  std::memcpy(ext, renderer->extension, sizeof *ext);
  auto *table = reinterpret_cast<JIX_DS_TABLE *>(block);
  table->extension = ext;
  JIX_MemFree(renderer, "Mesa DIST", MSG_RET);

  // The common window slots go in first. Set after the assignments below, they would replace the
  // Mesa versions.
  JIX_WindowDSSetTableSlots(table, rc);
  table->CreateContext = JIX_MesaWindowDSCreateContext;
  table->FinishFrame = JIX_MesaWindowDSFinishFrame;
  table->BeginInstance = JIX_MesaWindowDSBeginInstance;
  table->CreateInstance = JIX_MesaWindowDSCreateInstance;
  table->DrawInstance = JIX_MesaWindowDSDrawInstance;

  rc->MakeCurrent = JIX_MesaWindowRcMakeCurrent;
  // The slot returns void *, so a small function converts the typed pointer.
  rc->GetCurrent = [] { return static_cast<void *>(JIX_MesaWindowRcGetCurrent()); };
  rc->GetCurrentDC = JIX_MesaWindowRcGetCurrentDC;
  rc->Delete = JIX_MesaWindowRcDelete;
  rc->DrawBuffer = JIX_MesaWindowRcDrawBuffer;
  rc->Create = JIX_MesaWindowRcCreate;
  rc->ResizeBuffer = JIX_MesaWindowRcResizeBuffer;
  rc->CopyToDC = JIX_MesaWindowRcCopyToDC;
  rc->PrepareDC = JIX_MesaWindowRcPrepareDC;
  rc->UpdatePalette = JIX_MesaWindowRcUpdatePalette;
  rc->WriteRows = JIX_MesaWindowRcWriteRows;
  rc->SetSwapInterval = JIX_MesaWindowRcSetSwapInterval;

  // Software-rendered windows register cursors too.
  JIX_WindowDSSetExtensionSlots(ext);
  return table;
}

// Makes an ordinary window context and then marks it as software rendered, which
// JIX_MesaWindowRcPrepareDC tests later.
JIX_DS_CONTEXT *JIX_MesaWindowDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate) {
  JIX_DS_CONTEXT *ctx = JIX_WindowDSCreateContext(color_model, action, errstate);
  if (!ctx) return nullptr;
  JIX_WINDOW_CONTEXT *c = win(ctx);
  c->software_renderer = 1;
  c->frame_in_back_buffer = 0;
  // The software renderer draws into the one buffer OSMesa has.
  ctx->front_buffer = 1;
  return ctx;
}

void JIX_MesaWindowDSFinishFrame(JIX_DS_CONTEXT *ctx) {
  JIX_WINDOW_CONTEXT *c = win(ctx);
  {
    jix::FpQuiet quiet;
    glFlush();
    // OSMesa hands the frame to the back buffer when it finishes.
    glFinish();
  }
  // Comes after glFinish, since it shows the pixels as they lie in the back buffer at this moment.
  JIX_WMesaSwapBuffers();
  if (c->retain_mode == 2) c->backing_offset = 0;
  c->frame_in_back_buffer = 1;
}

// There is nothing to prepare: JIX_MesaWindowDSCreateInstance saves the finished picture by
// itself.
int JIX_MesaWindowDSBeginInstance(JIX_DS_CONTEXT *) { return 1; }

int JIX_MesaWindowDSCreateInstance(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  int dw = 0, dh = 0;
  // The size is known just while the window's OSMesa context is the bound one, so the context has
  // to be made current before an instance is saved or drawn.
  if (!depth_size_of(rendering_of(ctx), &dw, &dh)) {
    instance_error("OSMesa GetDepthBuffer", action, errstate);
    return 0;
  }
  // The record is made for the bound size, and that size is what JIX_MesaWindowDSDrawInstance
  // compares with later.
  JIX_BUFFER_INSTANCE *rec = jix::mesa_instance_record(ctx, dw, dh, action, errstate);
  if (!rec) return 0;
  jix::mesa_instance_save(rec);
  return 1;
}

int JIX_MesaWindowDSDrawInstance(JIX_DS_CONTEXT *ctx, int restore_depth, int action, JIX_ERRSTATE *errstate) {
  auto *rec = static_cast<JIX_BUFFER_INSTANCE *>(ctx->instance_buffer);
  if (!rec) {
    instance_error("No Instance", MSG_SUPPRESS, errstate);
    return 0;
  }
  int dw = 0, dh = 0;
  if (!depth_size_of(rendering_of(ctx), &dw, &dh)) {
    instance_error("OSMesa GetDepthBuffer", action, errstate);
    return 0;
  }
  // A window resized since the save has buffers of another size. The instance is then refused, as
  // its rows would no longer line up.
  if (dw != rec->depth_width || dh != rec->depth_height) {
    instance_error("Instance size mismatch", MSG_SUPPRESS, errstate);
    return 0;
  }
  jix::mesa_instance_restore(rec, restore_depth);
  return 1;
}

// ---- Rendering-context operations -------------------------------------------

int JIX_MesaWindowRcMakeCurrent(void *, void *rendering_context) {
  return JIX_WMesaMakeCurrent(static_cast<JIX_WMESA_CONTEXT *>(rendering_context));
}

JIX_WMESA_CONTEXT *JIX_MesaWindowRcGetCurrent(void) { return g_current; }

void *JIX_MesaWindowRcGetCurrentDC(void) { return g_current ? g_current->window_dc : nullptr; }

// Reports success for a null context too, which JIX_WMesaDestroyContext ignores.
int JIX_MesaWindowRcDelete(void *rendering_context) {
  JIX_WMesaDestroyContext(static_cast<JIX_WMESA_CONTEXT *>(rendering_context));
  return 1;
}

// Acts on whatever context is current at the time of the call.
void JIX_MesaWindowRcDrawBuffer(int mode) { glDrawBuffer(static_cast<GLenum>(mode)); }

int JIX_MesaWindowRcCreate(JIX_WINDOW_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  const auto *mesa = reinterpret_cast<const JIX_MESA_DS_TABLE *>(ctx->ds.table);
  int width = 0, height = 0;
  ws::client_size(ctx->window, &width, &height);
  // The window is measured against the renderer's limits before anything is allocated, so this
  // failure has nothing to undo.
  if (mesa && (mesa->max_width < width || mesa->max_height < height)) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRESIZE, JIX_MSG_SYSCODE_NONE, 0, action, errstate,
                        static_cast<int>(mesa->max_width), static_cast<int>(mesa->max_height));
    return 0;
  }
  if (!jix::mesa_room_to_start(action, errstate)) return 0;
  // Colour model 1 is colour index; the others are treated as RGB.
  const int rgb = ctx->ds.color_model != 1;
  JIX_WMESA_CONTEXT *m = JIX_WMesaCreateContext(ctx->window, ctx->device_palette, ctx->device_context, rgb);
  if (!m) {
    JIX_MessageSyscode2(JIX_M_GR2_BADACQUIRE, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return 0;
  }
  // The window context now refers to m, and the fields copied below are borrowed from it. They are
  // not to be freed on their own.
  ctx->rendering_context = m;
  ctx->frame_in_back_buffer = 0;
  ctx->rendering_palette = ctx->device_palette = m->palette;
  ctx->back_pixels = m->pixels;
  ctx->bitmap_header = m->bitmap_header;
  ctx->bitmap = m->bitmap;
  ctx->bitmap_replaced = m->replaced;
  // A palette display shows RGB pictures through the dither.
  JIX_WIN_DISPLAY d;
  JIX_WinMeasureDisplay(&d);
  // The result is not tested on purpose of the fallback: without the dither block, present_rect
  // hands over the 32-bit pixels.
  if (rgb && d.palette && d.shown <= 256) make_dither(m);
  // Asked once per window context. glGetString needs a current context, hence the call to
  // JIX_WMesaMakeCurrent first.
  if (!ctx->backend.version_known) {
    JIX_WMesaMakeCurrent(m);
    ctx->backend.gl_version = JIX_WMesaGetGLVersion();
    ctx->backend.glsl_version = JIX_WMesaGetGLSLVersion();
    ctx->backend.version_known = 1;
  }
  return 1;
}

int JIX_MesaWindowRcResizeBuffer(JIX_WINDOW_CONTEXT *ctx, int width, int height) {
  auto *m = static_cast<JIX_WMESA_CONTEXT *>(ctx->rendering_context);
  if (!m) return 0;
  // The old pixel block is freed and a new, zeroed one made, so earlier pointers into the back
  // buffer are invalid afterwards. OSMesa gets the new block when JIX_WMesaMakeCurrent binds it.
  JIX_WMesaSetupBitmap(m, width, height);
  ctx->back_pixels = m->pixels;
  return m->pixels ? 1 : 0;
}

int JIX_MesaWindowRcCopyToDC(JIX_WINDOW_CONTEXT *ctx, void *, const int32_t *rect) {
  auto *m = static_cast<JIX_WMESA_CONTEXT *>(ctx->rendering_context);
  if (!m) return 0;
  // rect holds left, top, right and bottom, while present_rect wants a width and height: {10, 20,
  // 110, 70} becomes 100 by 50 at (10, 20).
  present_rect(m, ws::Rect{rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]});
  return 1;
}

int JIX_MesaWindowRcPrepareDC(JIX_WINDOW_CONTEXT *ctx, void *, uint32_t) {
  JIX_WIN_DISPLAY d;
  JIX_WinMeasureDisplay(&d);
  // The same test as in JIX_MesaWindowRcCreate, so the palette is asked for in the cases where
  // frames are to be dithered.
  if (ctx->software_renderer && ctx->ds.color_model != 1 && d.palette && d.shown <= 256)
    ctx->pixel_format.dwFlags |= JIX_PFD_NEED_PALETTE;
  return 1;
}

int JIX_MesaWindowRcUpdatePalette(JIX_WINDOW_CONTEXT *ctx) {
  auto *m = static_cast<JIX_WMESA_CONTEXT *>(ctx->rendering_context);
  if (!m) return 0;
  // Takes over the window's palettes before selecting. The result is 0 when the window has no
  // device palette.
  m->palette = ctx->device_palette;
  m->copy_palette = ctx->rendering_palette;
  return JIX_WMesaSelectPalette(m);
}

void JIX_MesaWindowRcWriteRows(JIX_WINDOW_CONTEXT *ctx, int width, int rows, int bytes_per_pixel,
                               int destination_width, const void *source) {
  auto *m = static_cast<JIX_WMESA_CONTEXT *>(ctx->rendering_context);
  if (!m || !m->pixels || width <= 0 || rows <= 0 || bytes_per_pixel <= 0) return;
  const std::size_t length = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
  // Source rows are padded to four bytes: 5 pixels of 3 bytes are 15 bytes long and 16 apart.
  const std::size_t from_step = (length + 3) / 4 * 4;
  // The destination has its own row step, from destination_width, so a narrow picture can be
  // written into wider rows.
  const std::size_t to_step =
      (static_cast<std::size_t>(destination_width) * static_cast<std::size_t>(bytes_per_pixel) + 3) / 4 * 4;
  const std::size_t room = pixel_bytes(m);
  const auto *from = static_cast<const UCHAR *>(source);
  for (int r = 0; r < rows; ++r) {
    const std::size_t at = static_cast<std::size_t>(r) * to_step;
    // Stops at the first row that would run past the pixels. Rows are written whole or not at all,
    // and those before it stay written.
    if (at + length > room) break;
    std::memcpy(m->pixels + at, from + static_cast<std::size_t>(r) * from_step, length);
  }
}

// Does nothing, since JIX_WMesaSwapBuffers hands the frame over directly with no interval to set.
void JIX_MesaWindowRcSetSwapInterval(JIX_WINDOW_CONTEXT *, int) {}

// ---- The software window context --------------------------------------------

int JIX_WMesaMakeCurrent(JIX_WMESA_CONTEXT *context) {
  // Cleared first, so that after a failed bind no context counts as current. A null context is the
  // way to ask for that state, and it succeeds.
  g_current = nullptr;
  if (!context) return 1;
  if (!context->osmesa || !context->pixels) return 0;
  if (!jix::mesa_context_bind(osmesa_of(context), context->pixels, context->width, context->height)) return 0;
  // These settings belong to the bound context, so they follow the bind. The row length must be
  // the padded one, or the rows would be drawn slanted.
  OSMesaPixelStore(OSMESA_ROW_LENGTH, context->row_length);
  // Row 0 in memory is the bottom row, as the bitmap header and present_rect expect.
  OSMesaPixelStore(OSMESA_Y_UP, 1);
  g_current = context;
  return 1;
}

// Returns a context with its pixels and OSMesa context, but not yet current. A failure on the way
// frees what was made and returns null.
JIX_WMESA_CONTEXT *JIX_WMesaCreateContext(uint64_t window, void *palette, void *window_dc, int rgb) {
  if (!window) return nullptr;
  auto *m = static_cast<JIX_WMESA_CONTEXT *>(
      JIX_MemAllocErrstate(sizeof(JIX_WMESA_CONTEXT), "WMesa Context", MSG_RET, nullptr));
  if (!m) return nullptr;
  // The zeroed pointers matter: JIX_WMesaSetupBitmap first frees the old blocks, and would
  // otherwise free garbage.
  std::memset(static_cast<void *>(m), 0, sizeof *m);
  m->window = window;
  m->window_dc = window_dc;
  m->rgb = static_cast<UCHAR>(rgb ? 1 : 0);
  int width = 0, height = 0;
  ws::client_size(window, &width, &height);
  m->width = width;
  m->height = height;
  if (rgb || palette)
    m->palette = palette;
  else
    JIX_WMesaCreatePalette(m);
  JIX_WMesaSetupBitmap(m, width, height);
  // JIX_WMesaSetupBitmap returns nothing, so missing pixels are the sign that the allocation
  // failed.
  if (!m->pixels) {
    free_dither(m);
    JIX_MemFree(m, "WMesa Context", MSG_RET);
    return nullptr;
  }
  // Taken from the contexts kept for reuse: a context that ran a
  // selection pass leaves its selection state behind when it is destroyed.
  m->osmesa = jix::mesa_context_take(OSMESA_BGRA, m->width, m->height);
  if (!m->osmesa) {
    JIX_WMesaFreeBitmap(m);
    JIX_MemFree(m, "WMesa Context", MSG_RET);
    JIX_WMesaMakeCurrent(nullptr);
    return nullptr;
  }
  return m;
}

void JIX_WMesaDestroyContext(JIX_WMESA_CONTEXT *context) {
  if (!context) return;
  // Given back unbound, never left current.
  if (context->osmesa) jix::mesa_context_give_back(osmesa_of(context), OSMESA_BGRA);
  // The OSMesa context is given back before the pixels it may have been drawing into are freed.
  context->osmesa = nullptr;
  JIX_WMesaFreeBitmap(context);
  if (g_current == context) g_current = nullptr;
  JIX_MemFree(context, "WMesa Context", MSG_RET);
  // Leaves no context current, even when another one than the destroyed one was. Code that goes on
  // drawing has to make its context current again.
  JIX_WMesaMakeCurrent(nullptr);
}

void JIX_WMesaSetupBitmap(JIX_WMESA_CONTEXT *m, int width, int height) {
  JIX_WMesaFreeBitmap(m);
  // Negative sizes count as 0, which keeps the byte count below from wrapping round.
  m->width = std::max(width, 0);
  m->height = std::max(height, 0);
  m->row_length = row_length_of(m->width);
  m->bits_per_pixel = 32;
  m->palette_size = 256;
  fill_header(&m->bitmap_header.header, m->row_length, m->height, 32, 0);
  m->bitmap_header.colors[0] = JIX_RGB_QUAD{255, 255, 255, 0};
  // One block: the header, then the pixels (at least one pixel, so that a
  // window of no size still has a buffer to bind).
  const std::size_t bytes = kHeaderBytes + std::max<std::size_t>(pixel_bytes(m), kBytesPerPixel);
  m->dib_block = static_cast<UCHAR *>(JIX_MemAllocErrstate(bytes, "WMesa DIB", MSG_SUPPRESS, nullptr));
  // The new size is already recorded at this point, so callers have to test pixels and not the
  // size.
  if (!m->dib_block) return;
  std::memset(m->dib_block, 0, bytes);
  std::memcpy(m->dib_block, &m->bitmap_header.header, kHeaderBytes);
  m->pixels = m->dib_block + kHeaderBytes;
  // pixels and bitmap both point into dib_block, which is the one pointer to free.
  m->bitmap = m->dib_block;
}

// May be called with nothing allocated. The dither block goes as well, because it was sized for
// this bitmap.
void JIX_WMesaFreeBitmap(JIX_WMESA_CONTEXT *m) {
  if (m->dib_block) JIX_MemFree(m->dib_block, "WMesa DIB", MSG_RET);
  m->dib_block = nullptr;
  m->pixels = nullptr;
  m->bitmap = m->replaced = nullptr;
  free_dither(m);
}

void JIX_WMesaCreatePalette(JIX_WMESA_CONTEXT *m) {
  // The back buffer is drawn in RGBA (wmesa_dev.hpp): there is no palette
  // of the 3-3-2 rule to make.
  m->palette_size = 256;
}

// Reports whether there is a palette to use: 1 with one, 0 without.
int JIX_WMesaSelectPalette(JIX_WMESA_CONTEXT *m) {
  if (!m->palette) {
    m->saved_memory_palette = nullptr;
    return 0;
  }
  return 1;
}

void JIX_WMesaMakeDitherTables(JIX_WMESA_DITHER_TABLES *t, int levels) {
  // Holds the values 0 to 15 once each, spread so that neighbouring pixels get very different
  // thresholds.
  static const int kMatrix[4][4] = {{0, 14, 3, 13}, {11, 5, 8, 6}, {12, 2, 15, 1}, {7, 9, 4, 10}};
  std::memset(t, 0, sizeof *t);
  // Two levels are the least for which the division by n - 1 works, and six are the most whose
  // cube fits 256 entries.
  const int n = std::clamp(levels, 2, 6);
  t->levels = n;
  t->colors = n * n * n;
  const double step = 255.0 / (n - 1);
  // Red runs fastest, then green, then blue. With 6 levels the step is 51, so entry 7 has red 51,
  // green 51 and blue 0.
  for (int i = 0; i < t->colors; ++i) {
    t->red[i] = static_cast<UCHAR>(std::trunc(0.5 + (i % n) * step));
    t->green[i] = static_cast<UCHAR>(std::trunc(0.5 + (i / n % n) * step));
    t->blue[i] = static_cast<UCHAR>(std::trunc(0.5 + (i / (n * n) % n) * step));
  }
  // Splits a value into the level below it and the rest. With a step of 51, 100 gives level 1 and
  // remainder 49.
  for (int v = 0; v < 256; ++v) {
    t->level[v] = static_cast<int32_t>(std::trunc(v / step));
    t->remainder[v] = v - static_cast<int32_t>(std::trunc(step * t->level[v]));
  }
  // Spreads the thresholds over one step. With 6 levels d is 3.125 and they run from 0 to 50.
  const double d = (step - 1.0) / 16.0;
  // The 4 by 4 matrix is used twice: at full weight for the pixel within its cell, and at a
  // sixteenth for the cell within the 16 by 16 tile.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y)
      t->threshold[x][y] = static_cast<int32_t>(
          std::trunc(0.5 + (kMatrix[x % 4][y % 4] + kMatrix[(x / 4) % 4][(y / 4) % 4] / 16.0) * d));
}

void JIX_WMesaDither(const UCHAR *pixels, UCHAR *output, int width, int height, int row_length, int base,
                     const JIX_WMESA_DITHER_TABLES *t) {
  const int n = t->levels;
  for (int y = 0; y < height; ++y) {
    const UCHAR *in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(row_length) * kBytesPerPixel;
    UCHAR *out = output + static_cast<std::size_t>(y) * static_cast<std::size_t>(row_length);
    const int32_t *row = nullptr;
    for (int x = 0; x < width; ++x) {
      // The table is indexed by x first and then y, and repeats after 16 pixels both ways.
      row = t->threshold[x & 15];
      const int32_t threshold = row[y & 15];
      // Goes up one level when the remainder beats the threshold: 100 becomes level 2 at threshold
      // 10 and stays at 1 at threshold 49. A value of 255 has remainder 0, so it cannot pass the
      // top level.
      auto level = [t, threshold](UCHAR v) { return t->level[v] + (threshold < t->remainder[v] ? 1 : 0); };
      const UCHAR *p = in + static_cast<std::size_t>(x) * kBytesPerPixel;
      // Pixels are blue, green, red, alpha in memory, so p[2] is red. The sum has to follow the
      // order of the colour tables: with 6 levels, red 5, green 0 and blue 1 give 5 + 36 = 41.
      out[x] = static_cast<UCHAR>(base + level(p[2]) + n * (level(p[1]) + n * level(p[0])));
    }
  }
}

// Refreshes the dithered copy without showing it; present_rect does the same work itself before
// each display.
int JIX_WMesaUpdateBitmap(JIX_WMESA_CONTEXT *m) {
  if (m->dithered && m->pixels)
    JIX_WMesaDither(m->pixels, m->dithered, m->width, m->height, m->row_length, 0, &m->dither);
  return m->pixels ? 1 : 0;
}

int JIX_WMesaSwapBuffers(void) {
  JIX_WMESA_CONTEXT *m = g_current;
  // Returns 0 when no context is current, so a frame finished without one is not shown.
  if (!m || !m->pixels) return 0;
  present_rect(m, ws::Rect{0, 0, m->width, m->height});
  m->shown = 1;
  return 1;
}

float JIX_WMesaParseVersion(const char *text) {
  int major = 0, minor = 0;
  // Both numbers have to stand at the start of the text. What follows them is ignored, and a null
  // or other text gives 0.
  if (!text || std::sscanf(text, "%d.%d", &major, &minor) < 2) return 0.0f;
  // The minor part as written: "1.10" is 1.1, "1.5" is 1.5.
  float value = static_cast<float>(major);
  // Divides by ten to the number of digits in the minor part: "3.30" has minor 30 with two digits,
  // so 0.30 is added.
  if (minor != 0) {
    int k = 0;
    for (int v = minor; v > 0; v /= 10) ++k;
    value += static_cast<float>(minor / std::pow(10.0, k));
  }
  return value;
}

// Needs a current context. Without a version string the result is 0, which the GLSL query below
// takes as too old.
float JIX_WMesaGetGLVersion(void) {
  return JIX_WMesaParseVersion(reinterpret_cast<const char *>(glGetString(GL_VERSION)));
}

float JIX_WMesaGetGLSLVersion(void) {
  // The shading language version became part of core OpenGL with 2.0, so it is not asked for below
  // that.
  if (JIX_WMesaGetGLVersion() < 2.0f) return 0.0f;
  return JIX_WMesaParseVersion(reinterpret_cast<const char *>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
}

}  // extern "C"
