// The PRINTER driver's table, device context, bands, pages and settings
// (see wp_dev.hpp).
#include "ograph/dest/printer/wp_dev.hpp"

// Runs printing as a device driver on top of the Mesa off-screen renderer: it supplies a table of
// entry points, keeps one printer context per destination and turns rendered bands into images on
// a page. In a raster draw, acquiring the context allocates a band buffer and opens the document
// if needed, finishing a frame corrects, flips and sends the band, and the last release frees the
// buffer. Settings made before a printer exists wait in the context until a target is created, and
// later ones go straight to the printer. The page flag ties the calls together: it is up while
// both a document and a page are open. Geometry is worked out again after each change of printer,
// paper or orientation, because bands are placed with the scale and printable area it leaves.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "export/jix_ogmesa_dev.h"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/wmesa_dev.hpp"
#include "ograph/render/mesa/mesa_contexts.hpp"

namespace {

const char *const kContext = "Printer Context";
const char *const kBand = "Printer band";
const char *const kGrey = "8 bit DIB";
const char *const kFileName = "Printer file name";
constexpr const char *kDocumentName = "JIXGr2Document";
// Serves three places that must agree: the tile limit offered to the drawing code, the size the
// renderer's context is taken at, and the largest band that acquisition accepts.
constexpr int kBandLimit = 512;
constexpr double kDpi = JIX_PRINTER_DPI;
// Band pixels are blue, green, red and alpha: the renderer's library has no
// three-byte off-screen format.
constexpr int kBandBytes = 4;

// The cast back works because CreateContext hands out the address of the ds member, so ds has to
// stay the first member of the record.
JIX_PRINTER_DS_CONTEXT *printer_of(JIX_DS_CONTEXT *ctx) { return reinterpret_cast<JIX_PRINTER_DS_CONTEXT *>(ctx); }
OSMesaContext osmesa_of(const JIX_PRINTER_DS_CONTEXT *p) { return static_cast<OSMesaContext>(p->osmesa); }
// True means that a document and a page are both open; the two are started together and a failure
// of either leaves the flag down.
bool page_open(const JIX_PRINTER_DS_CONTEXT *p) { return (p->printer_flags & JIX_PRINTER_DS_F_PAGE) != 0; }

void report(int code, int action) { JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, action, nullptr); }

// The print-quality option of a quality (-1 draft .. -4 high).
const char *quality_option(int quality) {
  // Qualities -2 and -3 share option 4, so the option alone cannot tell them apart; the exact
  // value is kept in the context's quality field.
  switch (quality) {
    case -2:
    case -3: return "4";
    case -4: return "5";
    default: return "3";
  }
}
// Maps the property value 0 to 3 onto -1 to -4; a value out of range becomes -1, the same as 0.
int16_t quality_of_key(JIX_LONG value) {
  switch (value) {
    case 1: return -2;
    case 2: return -3;
    case 3: return -4;
    default: return -1;
  }
}
// The quality of a print-quality option when the context has none set.
int16_t quality_of_option(const char *option) {
  // Not a full inverse of quality_option: -2 is written as option 4 and would be read back as -3.
  if (!option) return -1;
  if (std::strcmp(option, "5") == 0) return -4;
  if (std::strcmp(option, "4") == 0) return -3;
  return -1;
}

// Options 4 and 5 are the two landscape orientations, normal and reversed; a missing option counts
// as portrait.
bool landscape_of(const JIX_PRINTER_DS_CONTEXT *p) {
  const char *o = JIX_PrinterDSSettingsGet(p->settings, "orientation-requested");
  return o && (std::strcmp(o, "4") == 0 || std::strcmp(o, "5") == 0);
}

int copies_of(const JIX_PRINTER_DS_CONTEXT *p) {
  const char *c = JIX_PrinterDSSettingsGet(p->settings, "copies");
  // A missing option gives 1, and so does text that is no number, zero or a negative count, since
  // atoi yields 0 for unreadable text.
  const int n = c ? std::atoi(c) : 1;
  return n > 0 ? n : 1;
}

void set_number(JIX_PRINTER_SETTINGS *settings, const char *name, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  JIX_PrinterDSSettingsSet(settings, name, text);
}

// Ends the open page and its document; a page that cannot be ended is
// reported as information and the document still ends.
void end_page_and_document(JIX_PRINTER_DS_CONTEXT *p) {
  // With no page open there is nothing to end, so callers may use this at any time, also twice in
  // a row.
  if (!page_open(p)) return;
  // The flag goes down before the printer is called, so the context counts as closed even when
  // ending the page or the document fails.
  p->printer_flags &= ~JIX_PRINTER_DS_F_PAGE;
  if (!p->dc) return;
  if (!p->dc->end_page()) report(JIX_M_GR2_PRT_ENDPGERR, MSG_INFO);
  if (!p->dc->end_document()) report(JIX_M_GR2_PRT_ENDDOCERR, MSG_INFO);
}

void free_band(JIX_PRINTER_DS_CONTEXT *p) {
  // The renderer draws straight into the band memory, so its context is taken off that buffer
  // before the memory is freed.
  if (p->osmesa && OSMesaGetCurrentContext() == osmesa_of(p))
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  if (p->band) JIX_MemFree(p->band, kBand, MSG_RET);
  if (p->grey) JIX_MemFree(p->grey, kGrey, MSG_RET);
  p->band = p->grey = nullptr;
  p->band_width = p->band_height = 0;
}

// Copies the name and raises the to-file flag; a null name returns output to the printer itself.
// The old name is freed before the new one is copied, so file must not point at the context's own
// file_name.
void set_file(JIX_PRINTER_DS_CONTEXT *p, const char *file) {
  if (p->file_name) JIX_MemFree(p->file_name, kFileName, MSG_RET);
  p->file_name = nullptr;
  p->printer_flags &= ~JIX_PRINTER_DS_F_TO_FILE;
  if (!file) return;
  const size_t n = std::strlen(file);
  p->file_name = static_cast<char *>(JIX_MemAlloc(n + 1, kFileName, MSG_LONGJMP));
  std::memcpy(p->file_name, file, n + 1);
  p->printer_flags |= JIX_PRINTER_DS_F_TO_FILE;
}

// Takes ownership of what it is given and frees what it replaces. Null keeps the current handle,
// and passing the handle already in use changes nothing, which keeps it from being freed while
// still in use.
void replace_handles(JIX_PRINTER_DS_CONTEXT *p, JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names) {
  if (settings && settings != p->settings) {
    JIX_PrinterDSSettingsFree(p->settings);
    p->settings = settings;
  }
  if (names && names != p->names) {
    std::unique_ptr<JIX_PRINTER_NAMES> old(p->names);
    p->names = names;
  }
}

// The band's pixels, bottom row first.
size_t band_stride(const JIX_PRINTER_DS_CONTEXT *p) { return static_cast<size_t>(p->band_width) * kBandBytes; }

}  // namespace

extern "C" {

JIX_DS_TABLE *JIX_PrinterDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) {
  if (!base) return nullptr;
  // The flags are changed on the base before the renderer's table is made from it, so the new
  // table is built from a base marked as a printer and no longer as a window.
  base->flags = (base->flags & ~static_cast<JIX_ULONG>(JIX_DS_TABLE_F_WIN)) | JIX_DS_TABLE_F_PRINT;
  JIX_DS_TABLE *table = JIX_MesaCreateTable(base);
  if (!table) return nullptr;
  auto *ext = static_cast<JIX_DS_PRINT_TABLE *>(table->extension);
  ext->NewPage = JIX_PrinterDSNewPage;
  ext->NewDocument = JIX_PrinterDSNewDocument;
  // The renderer's own GetDeviceInfo is saved before the printer's version replaces it below; key
  // 3 is still answered through this pointer, so the two assignments cannot change places.
  ext->Reserved2 = table->GetDeviceInfo;
  table->GetDeviceID = JIX_PrinterDSGetDeviceID;
  table->AcquireContext = JIX_PrinterDSAcquireContext;
  table->CreateContext = JIX_PrinterDSCreateContext;
  table->DestroyContext = JIX_PrinterDSDestroyContext;
  table->ReleaseContext = JIX_PrinterDSReleaseContext;
  table->CreateTarget = JIX_PrinterDSCreateTarget;
  table->FinishFrame = JIX_PrinterDSFinishFrame;
  table->GetMaxDimensions = JIX_PrinterDSGetMaxDimensions;
  table->GetDimensions = JIX_PrinterDSGetDimensions;
  table->GetDeviceInfo = JIX_PrinterDSGetDeviceInfo;
  table->SetDeviceInfo = JIX_PrinterDSSetDeviceInfo;
  table->SetColorTable = JIX_PrinterDSSetColorTable;
  return table;
}

const char *JIX_PrinterDSGetDeviceID(void) { return "[Windows Printer Device][2.0][Talwen, Inc.][]"; }

// Builds a context without a printer; CreateTarget attaches one later. Each failure undoes what
// was made so far, and the context is tracked only once it is complete. The caller gets the
// address of the ds member, which the other entry points cast back.
JIX_DS_CONTEXT *JIX_PrinterDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate) {
  auto *p = static_cast<JIX_PRINTER_DS_CONTEXT *>(
      JIX_MemAllocErrstate(sizeof(JIX_PRINTER_DS_CONTEXT), kContext, action, errstate));
  if (!p) return nullptr;
  std::memset(p, 0, sizeof *p);
  p->ds.color_model = color_model;
  p->ds.front_buffer = 1;
  p->ds.x_resolution = p->ds.y_resolution = 2540.0 / kDpi;
  // The caller may pass no error record, but the failure of JIX_MMCreate has to be kept somewhere
  // until it is thrown with the caller's action.
  JIX_ERRSTATE local{};
  JIX_ERRSTATE *es = errstate ? errstate : &local;
  p->ds.mm = JIX_MMCreate(MSG_SUPPRESS, es);
  if (!p->ds.mm) {
    JIX_MemFree(p, "device context", MSG_INFO);
    JIX_MessageThrowErrstate(action, es);
    return nullptr;
  }
  p->ds.flags |= JIX_DS_CTX_F_TILED;
  p->ds.tile_limit[0] = p->ds.tile_limit[1] = kBandLimit;
  // A negative index means that no band is being drawn; AcquireContext opens a document only from
  // index 0 up.
  p->ds.tile_index = -1;
  p->ds.vector.scale = 1.0f;
  // Both colour models render full colour: the renderer has no indexed
  // visuals and draws indices in their palette colour.
  p->bytes_per_pixel = kBandBytes;
  p->scale_x = p->scale_y = 1.0f;
  // Comes before the renderer's context is taken, and at this point only the memory manager and
  // the record have to be released.
  if (!jix::mesa_room_to_start(action, errstate)) {
    JIX_MMDestroy(p->ds.mm, MSG_INFO, nullptr);
    JIX_MemFree(p, "device context", MSG_INFO);
    return nullptr;
  }
  // Borrowed at the largest band size and returned with the same pixel format in DestroyContext.
  p->osmesa = jix::mesa_context_take(OSMESA_BGRA, kBandLimit, kBandLimit);
  if (!p->osmesa) {
    JIX_MMDestroy(p->ds.mm, MSG_INFO, nullptr);
    JIX_MemFree(p, "device context", MSG_INFO);
    JIX_MessageSyscode2(JIX_M_GR2_NORENDERER, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return nullptr;
  }
  JIX_PrinterDSTrack(&p->ds, 1);
  return &p->ds;
}

// The order matters: the open page and document end while the device context still exists, and the
// band is freed before the renderer's context is given back. The rest of the record is left to
// JIX_DSDestroyContext. A null context counts as success.
int JIX_PrinterDSDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  if (!ctx) return 1;
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  JIX_PrinterDSTrack(ctx, 0);
  end_page_and_document(p);
  free_band(p);
  JIX_PrinterDSContextFree(p->dc);
  p->dc = nullptr;
  JIX_PrinterDSSettingsFree(p->settings);
  p->settings = nullptr;
  { std::unique_ptr<JIX_PRINTER_NAMES> names(p->names); }
  p->names = nullptr;
  set_file(p, nullptr);
  if (p->osmesa) {
    // Nothing may stay current when the renderer's context is handed back for another printer to
    // take.
    JIX_WMesaMakeCurrent(nullptr);
    jix::mesa_context_give_back(osmesa_of(p), OSMESA_BGRA);
    p->osmesa = nullptr;
  }
  return JIX_DSDestroyContext(ctx, action, errstate);
}

int JIX_PrinterDSCreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *, int, const char *, void *, int,
                              JIX_ERRSTATE *errstate) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  JIX_PRINTER_SETTINGS *settings = nullptr;
  JIX_PRINTER_NAMES *names = nullptr;
  // The new printer is opened and checked before the old one is touched, so a missing default
  // printer or one that cannot stretch images leaves the present target working.
  JIX_PRINTER_CONTEXT *dc = JIX_PrinterDSOpenDefault(&settings, &names);
  if (!dc) {
    JIX_MessageSyscode2(JIX_M_GR2_PRT_NODFLT, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, errstate);
    return 0;
  }
  // Bands reach the page only through stretch_image, so a printer without it is refused and
  // everything just opened is released.
  if (!dc->caps().stretch_images) {
    JIX_PrinterDSContextFree(dc);
    JIX_PrinterDSSettingsFree(settings);
    { std::unique_ptr<JIX_PRINTER_NAMES> gone(names); }
    JIX_MessageSyscode2(JIX_M_GR2_PRT_NOIMSUPP, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, errstate);
    return 0;
  }
  // A target made again replaces the printer in use.
  end_page_and_document(p);
  JIX_PrinterDSContextFree(p->dc);
  p->dc = dc;
  replace_handles(p, settings, names);
  // Taken from the new printer's settings first; a quality that was waiting overrides it below.
  p->quality = quality_of_option(JIX_PrinterDSSettingsGet(p->settings, "print-quality"));
  const JIX_ULONG waiting = JIX_PRINTER_DS_F_QUALITY | JIX_PRINTER_DS_F_ORIENT | JIX_PRINTER_DS_F_COPIES;
  // Applies what SetDeviceInfo stored while there was no printer. All waiting values go into the
  // settings first, so one reset covers them, and the flags are cleared so that they are not
  // applied again.
  if (p->printer_flags & waiting) {
    if (p->printer_flags & JIX_PRINTER_DS_F_QUALITY) {
      p->quality = p->wait_quality;
      JIX_PrinterDSSettingsSet(p->settings, "print-quality", quality_option(p->wait_quality));
    }
    if (p->printer_flags & JIX_PRINTER_DS_F_ORIENT)
      JIX_PrinterDSSettingsSet(p->settings, "orientation-requested", p->wait_orientation == 2 ? "4" : "3");
    if (p->printer_flags & JIX_PRINTER_DS_F_COPIES) set_number(p->settings, "copies", p->wait_copies);
    p->printer_flags &= ~waiting;
    if (!p->dc->reset(p->settings)) {
      JIX_MessageSyscode2(JIX_M_GR2_PRT_NODFLT, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, errstate);
      return 0;
    }
  }
  JIX_PrinterDSUpdateGeometry(p, 1);
  return 1;
}

// Works out the scale and the printable area in drawing units. With take_reference the current
// paper becomes the reference size; without it, other paper is scaled against the earlier one.
// With no printer the old values stay.
void JIX_PrinterDSUpdateGeometry(JIX_PRINTER_DS_CONTEXT *p, int take_reference) {
  if (!p->dc) return;
  const JIX_PRINTER_CAPS caps = p->dc->caps();
  if (take_reference) {
    p->ref_width_mm = static_cast<float>(caps.width_mm);
    p->ref_height_mm = static_cast<float>(caps.height_mm);
  }
  double scale = 1;
  // A percentage in the settings wins over the paper sizes: 50 gives a scale of 0.5.
  if (p->settings && p->settings->scale_percent > 0) {
    scale = p->settings->scale_percent / 100.0;
  } else {
    // Both sizes as the reference keeps them, so that the same paper
    // gives exactly 1.
    const double now = std::hypot(static_cast<float>(caps.width_mm), static_cast<float>(caps.height_mm));
    // Compares diagonals, so turning the same sheet keeps the scale at 1. With a reference of 200
    // x 150 mm (diagonal 250) and new paper of 400 x 300 mm (diagonal 500) the scale is 0.5.
    // Without a usable size it stays 1.
    const double ref = std::hypot(p->ref_width_mm, p->ref_height_mm);
    if (now > 0 && ref > 0) scale = ref / now;
  }
  p->scale_x = p->scale_y = static_cast<float>(scale);
  // Vector pictures are drawn at the printable size and stretched over
  // the page when played.
  p->ds.vector.scale = 1.0f;
  p->ds.x_resolution = 2540.0 / (kDpi / (scale * scale));
  p->ds.y_resolution = 2540.0 / (kDpi / (scale * scale));
  // Printer pixels are divided by the scale here and multiplied by it again in FinishFrame: 1000
  // pixels at scale 0.5 become 2000 drawing units, which land on 1000 pixels. Fractions are cut
  // off.
  p->printable[0] = static_cast<JIX_LONG>(caps.offset_x_px / scale);
  p->printable[1] = static_cast<JIX_LONG>(caps.offset_y_px / scale);
  p->printable[2] = static_cast<JIX_LONG>(caps.width_px / scale);
  p->printable[3] = static_cast<JIX_LONG>(caps.height_px / scale);
  // The target starts at 0, 0 and takes only the width and height; the unprintable margin remains
  // in the first two entries of printable.
  p->ds.target[0] = p->ds.target[1] = 0;
  p->ds.target[2] = p->printable[2];
  p->ds.target[3] = p->printable[3];
  // A missing colour mode, or missing settings, counts as colour.
  p->monochrome = [&] {
    const char *mode = JIX_PrinterDSSettingsGet(p->settings, "print-color-mode");
    return mode && std::strcmp(mode, "monochrome") == 0 ? 1 : 0;
  }();
}

// Makes the renderer current on a band buffer. Calls may nest: only the outermost one allocates
// the buffers, and each success needs one ReleaseContext, which takes the entry off the context
// stack again. Returns 0 with the count unchanged on failure.
int JIX_PrinterDSAcquireContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  if (!p->osmesa) return 0;
  // Raster printing outside a banded draw: the context is wanted only to
  // free the device objects made in it (a texture's texels stay in the
  // renderer's context otherwise, kept for the next printer).
  const bool raster = (ctx->flags & JIX_DS_CTX_F_TILED) != 0;
  // ReleaseContext sets the tile size to zero, so a zero size means that no band loop has set one
  // since.
  const bool idle = raster && ctx->tile_size[0] == 0 && ctx->tile_size[1] == 0;
  if (p->acquire_count == 0) {
    // Vector printing renders nothing, nor does an idle context: a 2 x 2
    // buffer serves, or for an idle context the size its renderer's
    // context was bound at (each size bound at keeps a frame buffer).
    int w = raster && !idle ? static_cast<int>(ctx->tile_size[0]) : 2;
    int h = raster && !idle ? static_cast<int>(ctx->tile_size[1]) : 2;
    if (idle) jix::mesa_context_bound_size(osmesa_of(p), &w, &h);
    if (w <= 0 || h <= 0 || w > kBandLimit || h > kBandLimit) return 0;
    // A full band of 512 x 512 has 262144 pixels: 1048576 bytes for the colour buffer and 262144
    // for the grey one.
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    p->band = static_cast<UCHAR *>(JIX_MemAllocErrstate(pixels * kBandBytes, kBand, MSG_SUPPRESS, errstate));
    if (!p->band) {
      JIX_MessageThrowErrstate(action, errstate);
      return 0;
    }
    // Starts the band as white paper, which FinishFrame treats as blank.
    std::memset(p->band, 255, pixels * kBandBytes);
    p->grey = static_cast<UCHAR *>(JIX_MemAllocErrstate(pixels, kGrey, MSG_SUPPRESS, errstate));
    if (!p->grey) {
      free_band(p);
      JIX_MessageThrowErrstate(action, errstate);
      return 0;
    }
    p->band_width = w;
    p->band_height = h;
  }
  JIX_WMesaMakeCurrent(nullptr);
  if (!JIX_PrinterDSMakeCurrent(p)) {
    // A nested call that fails must leave the buffers alone, since the outer acquisition still
    // draws into them.
    if (p->acquire_count == 0) free_band(p);
    return 0;
  }
  p->acquire_count++;
  // The document opens here, with the first band, and not when the printer is chosen. An idle
  // acquisition that only frees device objects must not produce a page.
  if (!idle && !page_open(p) && ctx->tile_index >= 0) JIX_PrinterDSStartDocument(p);
  // The callback is stored with the context so that it can be made current again when a context
  // acquired on top of it is released.
  JIX_igSrcDestPushContext(ctx, JIX_PrinterDSMakeCurrent);
  return 1;
}

// Also used as the callback of the context stack, hence the untyped argument. It needs the buffer
// made by AcquireContext and refuses without one.
int JIX_PrinterDSMakeCurrent(void *context) {
  auto *p = static_cast<JIX_PRINTER_DS_CONTEXT *>(context);
  if (!p->band || p->band_width == 0 || p->band_height == 0) return 0;
  if (!jix::mesa_context_bind(osmesa_of(p), p->band, p->band_width, p->band_height)) {
    report(JIX_M_GR2_PRT_BADRENDALLOC, MSG_INFO);
    return 0;
  }
  // Pixel storage belongs to the current context, so it is set after the bind. With y up the first
  // row in memory is the bottom one, and FinishFrame relies on that when it flips the image.
  OSMesaPixelStore(OSMESA_ROW_LENGTH, p->band_width);
  OSMesaPixelStore(OSMESA_Y_UP, 1);
  return 1;
}

void JIX_PrinterDSReleaseContext(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  // The buffers go only with the last release; the test for a positive count keeps a surplus
  // release from taking it below zero.
  if (p->acquire_count > 0 && --p->acquire_count == 0) {
    free_band(p);
    // The next acquisition is outside a banded drawing until the band
    // loop says otherwise.
    ctx->tile_size[0] = ctx->tile_size[1] = 0;
    ctx->tile_index = -1;
  }
  // When the stack reports no context to return to, nothing is left current.
  if (JIX_igSrcDestPopContext()) return;
  JIX_WMesaMakeCurrent(nullptr);
}

// Sends the finished band to the page: gamma is applied in place, blank bands are dropped, rows
// are turned top first and the image is stretched to its place. Vector contexts and calls without
// a band do nothing.
void JIX_PrinterDSFinishFrame(JIX_DS_CONTEXT *ctx) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  if (!(ctx->flags & JIX_DS_CTX_F_TILED) || !p->band) return;
  // Waits until the renderer has finished writing, because the pixels are read straight from
  // memory below.
  if (OSMesaGetCurrentContext() == osmesa_of(p)) glFinish();
  const int bx = static_cast<int>(ctx->tile_rect[0]), by = static_cast<int>(ctx->tile_rect[1]);
  // The rectangle is clipped to the buffer, so bands at the edge of the page may be smaller than
  // the others.
  const int w = std::min(static_cast<int>(ctx->tile_rect[2]), p->band_width);
  const int h = std::min(static_cast<int>(ctx->tile_rect[3]), p->band_height);
  if (w <= 0 || h <= 0) return;
  const size_t stride = band_stride(p);
  const UCHAR *gamma = p->gamma;
  bool blank = true;
  for (int y = 0; y < h; ++y) {
    UCHAR *row = p->band + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      UCHAR *px = row + kBandBytes * static_cast<size_t>(x);
      const bool white = px[0] == 255 && px[1] == 255 && px[2] == 255;
      // RGB pictures are corrected before the test, indexed ones after
      // it (their white is the palette's own white).
      if (gamma) {
        // The gamma table holds red in entries 0 to 255, green from 256 and blue from 512, while
        // the pixel is stored blue first.
        px[0] = gamma[512 + px[0]];
        px[1] = gamma[256 + px[1]];
        px[2] = gamma[px[2]];
      }
      const bool white_now = px[0] == 255 && px[1] == 255 && px[2] == 255;
      // If gamma turns 255 into 250, a white RGB band becomes light grey and is printed, while a
      // white indexed band still counts as blank and is skipped.
      if (ctx->color_model == 1 ? !white : !white_now) blank = false;
    }
  }
  // An empty band costs the printer nothing; one without an open page has nowhere to go.
  if (blank || !p->dc || !page_open(p)) return;
  JIX_PRINTER_IMAGE image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    // Image rows from the top; the band's from the bottom.
    const UCHAR *row = p->band + static_cast<size_t>(h - 1 - y) * stride;
    UCHAR *grey = p->grey + static_cast<size_t>(y) * static_cast<size_t>(w);
    uint32_t *out = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) {
      const UCHAR *px = row + kBandBytes * x;
      const UCHAR b = px[0], g = px[1], r = px[2];
      if (p->monochrome) {
        // The weights add up to 256, so the shift by 8 keeps the range: white gives 255 * 256 >> 8
        // = 255.
        grey[x] = static_cast<UCHAR>((28 * b + 151 * g + 77 * r) >> 8);
        // The multiplication repeats the grey value in the red, green and blue bytes.
        out[x] = grey[x] * 0x010101u;
      } else {
        // Red goes in the lowest byte, so pure red is 0x0000ff.
        out[x] = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
      }
    }
  }
  const float sx = p->scale_x, sy = p->scale_y;
  const float H = static_cast<float>(p->printable[3]);
  const int dx = static_cast<int>(static_cast<float>(bx) * sx);
  // Drawing counts y from the bottom and the printer from the top. With H = 1000, by = 0, h = 100
  // and a scale of 0.5 the band starts at (1000 - 100) * 0.5 = 450 and is 50 high, ending at the
  // foot of the page at 500.
  const int dy = static_cast<int>((H - static_cast<float>(by + h)) * sy);
  const int dw = static_cast<int>(static_cast<float>(w) * sx), dh = static_cast<int>(static_cast<float>(h) * sy);
  if (!p->dc->stretch_image(image, dx, dy, dw, dh)) {
    report(JIX_M_GR2_PRT_BADBAND, MSG_RET);
    // The abort flag on the context records that this drawing lost a band.
    ctx->flags |= JIX_DS_CTX_F_ABORTED;
  }
}

// Copies the printable area as x offset, y offset, width and height, so rect needs room for four
// values. GetDimensions gives the same answer, as the drawing fills the printable area.
void JIX_PrinterDSGetMaxDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect) {
  std::memcpy(rect, printer_of(ctx)->printable, 4 * sizeof(JIX_LONG));
}

void JIX_PrinterDSGetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect) {
  std::memcpy(rect, printer_of(ctx)->printable, 4 * sizeof(JIX_LONG));
}

// Opens a document and its first page as one step and raises the page flag only when both
// succeeded.
int JIX_PrinterDSStartDocument(JIX_PRINTER_DS_CONTEXT *p) {
  if (!p->dc) return 0;
  const bool to_file = (p->printer_flags & JIX_PRINTER_DS_F_TO_FILE) != 0;
  // A null file name sends the output to the printer; an empty one still means a file, but without
  // a name.
  if (!p->dc->start_document(kDocumentName, to_file ? (p->file_name ? p->file_name : "") : nullptr)) {
    report(JIX_M_GR2_PRT_STRDOCERR, MSG_RET);
    return 0;
  }
  if (!p->dc->start_page()) {
    // A document without a page must not stay open, because the page flag would not show it and
    // nothing would end it later.
    p->dc->end_document();
    report(JIX_M_GR2_PRT_STRPGERR, MSG_RET);
    return 0;
  }
  p->printer_flags |= JIX_PRINTER_DS_F_PAGE;
  return 1;
}

// With no page open this starts a document, whose first page is the new page; otherwise it moves
// on within the same document.
void JIX_PrinterDSNewPage(JIX_DS_CONTEXT *ctx) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  if (!p->dc) return;
  if (!page_open(p)) {
    JIX_PrinterDSStartDocument(p);
    return;
  }
  if (!p->dc->end_page()) report(JIX_M_GR2_PRT_ENDPGERR, MSG_INFO);
  if (!p->dc->start_page()) {
    p->dc->end_document();
    // With the flag down, the next band or NewPage opens a fresh document.
    p->printer_flags &= ~JIX_PRINTER_DS_F_PAGE;
    report(JIX_M_GR2_PRT_STRPGERR, MSG_RET);
  }
}

// Only ends the current document; the next one starts with the next band or NewPage.
void JIX_PrinterDSNewDocument(JIX_DS_CONTEXT *ctx) { end_page_and_document(printer_of(ctx)); }

// Changes one setting from the JIX_LONG that value points at. Without a printer the value waits in
// the context with its flag until CreateTarget; otherwise it is written to the settings and the
// printer is reset. A null value or unknown key does nothing.
void JIX_PrinterDSSetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *value) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  if (!value) return;
  JIX_LONG v;
  std::memcpy(&v, value, sizeof v);
  switch (key) {
    case JIX_PRINTER_DS_KEY_LANDSCAPE: {
      const int16_t want = v ? 2 : 1;
      if (!p->settings || !p->dc) {
        p->wait_orientation = want;
        p->printer_flags |= JIX_PRINTER_DS_F_ORIENT;
        return;
      }
      // An unchanged orientation returns here, as going on would break the page for nothing.
      if (want == (landscape_of(p) ? 2 : 1)) return;
      // The orientation changes between pages: the open page ends, the printer is reset and a new
      // page starts in the same document. If the page cannot be ended the flag goes down, so the
      // restart below is skipped.
      if (page_open(p) && !p->dc->end_page()) {
        p->dc->end_document();
        p->printer_flags &= ~JIX_PRINTER_DS_F_PAGE;
        report(JIX_M_GR2_PRT_ENDPGERR, MSG_INFO);
      }
      JIX_PrinterDSSettingsSet(p->settings, "orientation-requested", want == 2 ? "4" : "3");
      if (!p->dc->reset(p->settings)) report(JIX_M_GR1_PRT_PAGEORIEN, MSG_INFO);
      if (page_open(p) && !p->dc->start_page()) {
        p->dc->end_document();
        p->printer_flags &= ~JIX_PRINTER_DS_F_PAGE;
        report(JIX_M_GR2_PRT_STRPGERR, MSG_RET);
        return;
      }
      // The reference size is kept, so the turned sheet is measured against the same diagonal and
      // keeps its scale.
      JIX_PrinterDSUpdateGeometry(p, 0);
      return;
    }
    case JIX_PRINTER_DS_KEY_COPIES:
      if (!p->settings || !p->dc) {
        p->wait_copies = static_cast<int16_t>(v);
        p->printer_flags |= JIX_PRINTER_DS_F_COPIES;
        return;
      }
      // The count is narrowed to 16 bits, as on the waiting path. A stored count of 0 is read back
      // as 1 by copies_of.
      set_number(p->settings, "copies", static_cast<int16_t>(v));
      if (!p->dc->reset(p->settings)) report(JIX_M_GR2_PRT_BADCOPIES, MSG_RET);
      return;
    case JIX_PRINTER_DS_KEY_QUALITY: {
      const int16_t q = quality_of_key(v);
      if (!p->settings || !p->dc) {
        p->wait_quality = q;
        p->printer_flags |= JIX_PRINTER_DS_F_QUALITY;
        return;
      }
      if (q == p->quality) return;
      p->quality = q;
      JIX_PrinterDSSettingsSet(p->settings, "print-quality", quality_option(q));
      if (!p->dc->reset(p->settings)) report(JIX_M_GR2_PRT_BADQAULITY, MSG_RET);
      return;
    }
    default: return;
  }
}

// Returns 1 when out was filled and 0 when the key is unknown, the buffer is too small or there is
// no printer to ask.
int JIX_PrinterDSGetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *out, int size) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  // The printer does not answer this key itself but passes it to the renderer's entry saved in
  // JIX_PrinterDSInit.
  if (key == 3) {
    const auto *ext = static_cast<const JIX_DS_PRINT_TABLE *>(ctx->table->extension);
    return ext && ext->Reserved2 ? ext->Reserved2(ctx, key, out, size) : 0;
  }
  if (!out || size <= 0) return 0;
  const auto answer = [&](JIX_LONG v) {
    if (size < static_cast<int>(sizeof v)) return 0;
    std::memcpy(out, &v, sizeof v);
    return 1;
  };
  switch (key) {
    case JIX_PRINTER_DS_KEY_LANDSCAPE: return p->settings ? answer(landscape_of(p) ? 1 : 0) : 0;
    case JIX_PRINTER_DS_KEY_COPIES: return p->settings ? answer(copies_of(p)) : 0;
    case JIX_PRINTER_DS_KEY_QUALITY:
      // Answered from the context and not from the option, since properties 1 and 2 are both
      // stored as option 4. This reverses quality_of_key.
      return p->settings ? answer(p->quality == -2 ? 1 : p->quality == -3 ? 2 : p->quality == -4 ? 3 : 0) : 0;
    case JIX_PRINTER_DS_KEY_NAME: {
      std::string name;
      if (p->printer_flags & JIX_PRINTER_DS_F_TO_FILE)
        name.append("File:").append(p->file_name ? p->file_name : "");
      else if (p->names)
        name = p->names->name;
      else
        return 0;
      // At most size bytes with the terminating zero.
      const size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
      std::memcpy(out, name.data(), n);
      static_cast<char *>(out)[n] = '\0';
      return 1;
    }
    default: return 0;
  }
}

void JIX_PrinterDSSetColorTable(JIX_DS_CONTEXT *ctx, const UCHAR *table, int count) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  // Only colour model 1 uses a palette; calls for the other model are ignored.
  if (ctx->color_model != 1 || !table) return;
  const int n = std::clamp(count, 0, 256);
  for (int i = 0; i < n; ++i) {
    // The table is planar: 256 reds, then the greens, then the blues, whatever the count. Entries
    // past the count keep their earlier values.
    const UCHAR r = table[i], g = table[256 + i], b = table[512 + i];
    // Marks entries that are pure white in the table as it was passed, before any gamma.
    p->white[i] = r == 255 && g == 255 && b == 255 ? 255 : 0;
    p->palette[i] = p->gamma ? p->gamma[r] : r;
    p->palette[256 + i] = p->gamma ? p->gamma[g] : g;
    p->palette[512 + i] = p->gamma ? p->gamma[b] : b;
  }
}

// Takes ownership of the three handles, also when the printer is refused. A null handle keeps the
// current one, and a handle already in use is not freed.
void JIX_PrinterDSSetPrinter(JIX_DS_CONTEXT *ctx, JIX_PRINTER_CONTEXT *dc, JIX_PRINTER_SETTINGS *settings,
                             JIX_PRINTER_NAMES *names, const char *file) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  if (dc == p->dc && settings == p->settings && names == p->names) return;
  if (dc && dc != p->dc && !dc->caps().stretch_images) {
    // Refused: what was handed over is not kept.
    JIX_PrinterDSContextFree(dc);
    if (settings != p->settings) JIX_PrinterDSSettingsFree(settings);
    if (names != p->names) {
      std::unique_ptr<JIX_PRINTER_NAMES> gone(names);
    }
    report(JIX_M_GR2_PRT_NOIMSUPP, MSG_RET);
    return;
  }
  if (dc && dc != p->dc) {
    // The open document belongs to the old printer, so it is ended before that device context is
    // freed.
    end_page_and_document(p);
    JIX_PrinterDSContextFree(p->dc);
    p->dc = dc;
  }
  replace_handles(p, settings, names);
  // Reset only between pages; an open page keeps the state it was started with.
  if (p->dc && p->settings && !page_open(p)) p->dc->reset(p->settings);
  // The reference size from CreateTarget is kept, so a printer with other paper gets a scale
  // against it.
  JIX_PrinterDSUpdateGeometry(p, 0);
  set_file(p, file);
}

// Applies settings chosen elsewhere to the present printer and takes ownership of both handles.
// The printer is reset from the new settings before they replace the old ones, and the geometry
// comes last because it reads both.
void JIX_PrinterDSApplyDevMode(JIX_DS_CONTEXT *ctx, JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names) {
  JIX_PRINTER_DS_CONTEXT *p = printer_of(ctx);
  if (p->dc && settings) p->dc->reset(settings);
  replace_handles(p, settings, names);
  JIX_PrinterDSUpdateGeometry(p, 0);
}

}  // extern "C"
