// The PRINTER driver of the printer destination: the software renderer's
// table drawing each band of a picture into a band buffer, which is sent to
// a printer context (dgdevices/printer/gr_wp.hpp: the print server's default
// destination, pages drawn into one PDF document sent as one job
// "JIXGr2Document" or written to a file). Vector pictures are recorded as
// a metafile and played onto the page (win_vector.hpp). In the renderer's
// library (libjix_mesa.so). Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "dgdevices/printer/gr_wp.hpp"
#include "jix_export.h"

// Printer flags.
constexpr JIX_ULONG JIX_PRINTER_DS_F_PAGE = 0x1;      // a document is started and a page is open
constexpr JIX_ULONG JIX_PRINTER_DS_F_TO_FILE = 0x8;   // the job goes to the output file
constexpr JIX_ULONG JIX_PRINTER_DS_F_QUALITY = 0x20;  // a print quality waits for the target
constexpr JIX_ULONG JIX_PRINTER_DS_F_ORIENT = 0x40;   // an orientation waits
constexpr JIX_ULONG JIX_PRINTER_DS_F_COPIES = 0x80;   // a number of copies waits

// Device-information keys of the printer.
constexpr int JIX_PRINTER_DS_KEY_LANDSCAPE = 4097;
constexpr int JIX_PRINTER_DS_KEY_COPIES = 4098;
constexpr int JIX_PRINTER_DS_KEY_NAME = 4100;
constexpr int JIX_PRINTER_DS_KEY_QUALITY = 4104;

// The printer device context ("Printer Context"). Band buffer size, band
// index and band rectangle are the tile fields of the common part, set by
// the band loop; its raster flag is JIX_DS_CTX_F_TILED and a failed band
// sets JIX_DS_CTX_F_ABORTED. The context owns its printer context,
// settings, names, file name and buffers.
struct JIX_PRINTER_DS_CONTEXT {
  JIX_DS_CONTEXT ds;
  JIX_ULONG printer_flags;
  JIX_PRINTER_CONTEXT *dc;                              // null until the target exists
  JIX_PRINTER_SETTINGS *settings;                       // the printer's options, or null
  JIX_PRINTER_NAMES *names;                             // the destination, or null
  char *file_name;                                      // with JIX_PRINTER_DS_F_TO_FILE ("Printer file name")
  UCHAR *band;                                          // the renderer's band buffer while acquired
  UCHAR *grey;                                          // one byte per pixel: grey or palette index
  int16_t wait_copies, wait_orientation, wait_quality;  // orientation 1 portrait, 2 landscape
  int16_t quality;                                      // the quality in use: -1 draft, -2 low, -3 medium, -4 high
  UCHAR white[256];                                     // 255 where the palette entry was pure white
  float ref_width_mm, ref_height_mm;
  float scale_x, scale_y;  // printer pixels per drawing pixel
  int32_t monochrome;
  int32_t bytes_per_pixel;  // of the band buffer: blue, green, red, alpha
  JIX_LONG printable[4];    // x, y, width, height in drawing pixels
  void *osmesa;
  int32_t acquire_count;
  int32_t band_width, band_height;  // of the band buffer made at acquire
  const UCHAR *gamma;               // 768 bytes (red, green, blue curves) or null
  UCHAR palette[768];               // red, green, blue entries after gamma
};

JIX_BEGIN_DECLS

JIX_DS_TABLE *JIX_PrinterDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers);
const char *JIX_PrinterDSGetDeviceID(void);
int JIX_PrinterDSAcquireContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
JIX_DS_CONTEXT *JIX_PrinterDSCreateContext(int color_model, int action, JIX_ERRSTATE *errstate);
int JIX_PrinterDSDestroyContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
void JIX_PrinterDSReleaseContext(JIX_DS_CONTEXT *ctx, int action, JIX_ERRSTATE *errstate);
int JIX_PrinterDSCreateTarget(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect, int a, const char *name, void *data,
                              int action, JIX_ERRSTATE *errstate);
void JIX_PrinterDSFinishFrame(JIX_DS_CONTEXT *ctx);
void JIX_PrinterDSGetMaxDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
void JIX_PrinterDSGetDimensions(JIX_DS_CONTEXT *ctx, JIX_LONG *rect);
int JIX_PrinterDSGetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *out, int size);
void JIX_PrinterDSSetDeviceInfo(JIX_DS_CONTEXT *ctx, int key, void *value);
void JIX_PrinterDSSetColorTable(JIX_DS_CONTEXT *ctx, const UCHAR *table, int count);
void JIX_PrinterDSNewPage(JIX_DS_CONTEXT *ctx);
void JIX_PrinterDSNewDocument(JIX_DS_CONTEXT *ctx);
// Another printer (the printer set-up dialog's): the context takes the
// printer context, settings and names (each may be the one in use) and
// frees those it replaces; file null prints jobs.
void JIX_PrinterDSSetPrinter(JIX_DS_CONTEXT *ctx, JIX_PRINTER_CONTEXT *dc, JIX_PRINTER_SETTINGS *settings,
                             JIX_PRINTER_NAMES *names, const char *file);
// Changed settings (the print-job dialog's): applied to the printer, the
// handles taken.
void JIX_PrinterDSApplyDevMode(JIX_DS_CONTEXT *ctx, JIX_PRINTER_SETTINGS *settings, JIX_PRINTER_NAMES *names);
void JIX_PrinterDSUpdateGeometry(JIX_PRINTER_DS_CONTEXT *ctx, int take_reference);
// Starts a document and its first page; 1 when a page is open.
int JIX_PrinterDSStartDocument(JIX_PRINTER_DS_CONTEXT *ctx);
int JIX_PrinterDSMakeCurrent(void *ctx);

// The core's side of the printer context for the driver: the default
// destination's context with its settings and names (null: none), and the
// settings' options.
JIX_PRINTER_CONTEXT *JIX_PrinterDSOpenDefault(JIX_PRINTER_SETTINGS **settings, JIX_PRINTER_NAMES **names);
void JIX_PrinterDSSettingsFree(JIX_PRINTER_SETTINGS *settings);
const char *JIX_PrinterDSSettingsGet(const JIX_PRINTER_SETTINGS *settings, const char *name);
void JIX_PrinterDSSettingsSet(JIX_PRINTER_SETTINGS *settings, const char *name, const char *value);
void JIX_PrinterDSContextFree(JIX_PRINTER_CONTEXT *dc);
// The contexts with a document that may be open, so that the session's
// end (the exit handler) ends their documents and their jobs print.
void JIX_PrinterDSTrack(JIX_DS_CONTEXT *ctx, int live);
void JIX_PrinterDSEndAll(void);

JIX_END_DECLS

namespace jix {

// Where the driver takes its printer from (tests give a recording one);
// null: the print server's default destination.
using PrinterDSSource = JIX_PRINTER_CONTEXT_PTR (*)(std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                                                    std::unique_ptr<JIX_PRINTER_NAMES> *names);
void printer_ds_set_source(PrinterDSSource source);

}  // namespace jix
