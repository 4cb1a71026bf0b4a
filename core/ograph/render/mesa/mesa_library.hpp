// The software renderer as a library of its own (libjix_mesa.so: the
// renderer's ograph/render/mesa/, the BUFFER driver
// ograph/dest/buffer/bufmesa_dev.cpp and the windows' MESA driver
// ograph/dest/window/wmesa_dev.cpp, drawing through Mesa's off-screen library,
// beside the core library). The core reaches it through the calls listed
// here: the BUFFER driver's init (the first table build of a session that
// uses object graphics) and the renderer's exported calls, which the core
// defines too, loading the library at the first call (mesa_library.cpp). A
// program that links the renderer's code with the core's objects (the unit
// tests) calls it directly.
#pragma once

#include "dgdevices/fonts/tt_lookup.hpp"
#include "dgraphics/plots/text.hpp"
#include "files/streams/sfile.hpp"
#include "jix_export.h"
#include "ograph/dest/buffer/bufmesa_dev.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/pdf/gpdf_support.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/window/win_vector.hpp"
#include "ograph/dest/window/wmesa_dev.hpp"
#include "ograph/dest/printer/wp_dev.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

// The renderer's exported calls: result, name, parameters, arguments.
#define JIX_MESA_LIBRARY_CALLS(X) \
  X(void *, JIX_MesaCreatePolygon, \
    (JIX_DS_CONTEXT * ctx, void *desc, JIX_ULONG ownership, int action, JIX_ERRSTATE *errstate), \
    (ctx, desc, ownership, action, errstate)) \
  X(int, JIX_MesaDestroyPolygon, (JIX_DS_CONTEXT * ctx, void *cache, int action, JIX_ERRSTATE *errstate), \
    (ctx, cache, action, errstate)) \
  X(void, JIX_MesaDrawPolygon, (JIX_DS_CONTEXT * ctx, void *cache, int action, JIX_ERRSTATE *errstate), \
    (ctx, cache, action, errstate)) \
  X(void *, JIX_MesaCreatePolyline, \
    (JIX_DS_CONTEXT * ctx, void *desc, int owns, int action, JIX_ERRSTATE *errstate), \
    (ctx, desc, owns, action, errstate)) \
  X(void, JIX_MesaUpdatePolyline, \
    (JIX_DS_CONTEXT * ctx, void *cache, void *desc, int action, JIX_ERRSTATE *errstate), \
    (ctx, cache, desc, action, errstate)) \
  X(void, JIX_MesaChoosePolylineEmitter, (JIX_DS_CONTEXT * ctx, JIX_MESA_POLYLINE_CACHE * cache), (ctx, cache)) \
  X(void, JIX_PrinterDSSetPrinter, \
    (JIX_DS_CONTEXT * ctx, JIX_PRINTER_CONTEXT * dc, JIX_PRINTER_SETTINGS * settings, JIX_PRINTER_NAMES * names, \
     const char *file), \
    (ctx, dc, settings, names, file)) \
  X(void, JIX_PrinterDSApplyDevMode, \
    (JIX_DS_CONTEXT * ctx, JIX_PRINTER_SETTINGS * settings, JIX_PRINTER_NAMES * names), (ctx, settings, names))

// The core's functions the renderer calls that the core does not export:
// result, name, parameters, arguments.
#define JIX_MESA_CORE_CALLS(X) \
  X(void *, JIX_DSCreateTexture, \
    (JIX_DS_CONTEXT * ctx, void *desc, int *converted, int a, int b, int c, int d, int action, \
     JIX_ERRSTATE *errstate), \
    (ctx, desc, converted, a, b, c, d, action, errstate)) \
  X(void, JIX_DSSetViewport, (JIX_DS_CONTEXT * ctx, const float *viewport), (ctx, viewport)) \
  X(int, JIX_DSDestroyContext, (JIX_DS_CONTEXT * ctx, int action, JIX_ERRSTATE *errstate), (ctx, action, errstate)) \
  X(JIX_MM *, JIX_MMCreate, (int action, JIX_ERRSTATE *errstate), (action, errstate)) \
  X(void, JIX_MMIdentity_d, (double *dst), (dst)) \
  X(int, JIX_igSrcDestPushContext, (void *context, JIX_SRCDEST_REACTIVATE_FN reactivate), (context, reactivate)) \
  X(int, JIX_igSrcDestPopContext, (void), ()) \
  X(void, JIX_WindowDSSetTableSlots, (JIX_DS_TABLE * table, JIX_DS_RC_SLOTS * rc), (table, rc)) \
  X(void, JIX_WindowDSSetExtensionSlots, (JIX_DS_WIN_TABLE * ext), (ext)) \
  X(JIX_DS_CONTEXT *, JIX_WindowDSCreateContext, (int color_model, int action, JIX_ERRSTATE *errstate), \
    (color_model, action, errstate)) \
  X(JIX_MEMINT, JIX_SFileWrite, \
    (const void *buf, JIX_MEMINT elt_size, JIX_MEMINT n, JIX_SFILE *s, int action, JIX_ERRSTATE *es), \
    (buf, elt_size, n, s, action, es)) \
  X(int, JIX_FontParseModifiers, (const char *name, int *bits, int *size), (name, bits, size)) \
  X(int, JIX_WinVectorBegin, (JIX_DS_CONTEXT * ctx), (ctx)) \
  X(int, JIX_WinVectorEnd, (JIX_DS_CONTEXT * ctx), (ctx)) \
  X(int, JIX_WinVectorBufferAppend, (JIX_DS_CONTEXT * ctx, const char *text), (ctx, text)) \
  X(void, JIX_WinFeedbackToEMF, (JIX_DS_CONTEXT * ctx, const JIX_FEEDBACK_KEY *keys, int32_t count), \
    (ctx, keys, count)) \
  X(JIX_PRINTER_CONTEXT *, JIX_PrinterDSOpenDefault, \
    (JIX_PRINTER_SETTINGS * *settings, JIX_PRINTER_NAMES * *names), (settings, names)) \
  X(void, JIX_PrinterDSSettingsFree, (JIX_PRINTER_SETTINGS * settings), (settings)) \
  X(const char *, JIX_PrinterDSSettingsGet, (const JIX_PRINTER_SETTINGS *settings, const char *name), \
    (settings, name)) \
  X(void, JIX_PrinterDSSettingsSet, (JIX_PRINTER_SETTINGS * settings, const char *name, const char *value), \
    (settings, name, value)) \
  X(void, JIX_PrinterDSContextFree, (JIX_PRINTER_CONTEXT * dc), (dc)) \
  X(void, JIX_PrinterDSTrack, (JIX_DS_CONTEXT * ctx, int live), (ctx, live)) \
  X(HPDF_Image, JIX_PdfConvertImage, (HPDF_Doc doc, const JIX_GR_IMAGE_CACHE *image), (doc, image)) \
  X(void, JIX_PdfAddShadedPolygon, \
    (JIX_PDF_SHADE_BUFFER * buf, float x1, float y1, float x2, float y2, float x3, float y3, float r1, float g1, \
     float b1, float r2, float g2, float b2, float r3, float g3, float b3, int action, JIX_ERRSTATE *errstate), \
    (buf, x1, y1, x2, y2, x3, y3, r1, g1, b1, r2, g2, b2, r3, g3, b3, action, errstate)) \
  X(void, JIX_PdfWriteShadedPolygons, \
    (HPDF_Doc doc, HPDF_Page page, JIX_PDF_SHADE_BUFFER * buf, int action, JIX_ERRSTATE *errstate), \
    (doc, page, buf, action, errstate)) \
  X(const char *, JIX_PdfFontEncoding, (HPDF_Doc doc, const char *font_name), (doc, font_name)) \
  X(void, JIX_PdfErrorHandler, (HPDF_STATUS error, HPDF_STATUS detail, void *user_data), \
    (error, detail, user_data)) \
  X(const char *, JIX_PdfErrorName, (JIX_ULONG code), (code)) \
  X(int, JIX_ttLocateFontFile, (const char *name, char *path, size_t size, uint32_t *face), (name, path, size, face))

// The core's C++ functions the windows' MESA driver calls: result, name,
// parameters, arguments, each in the namespace where the core declares it.
#define JIX_MESA_CORE_WINDOW_CALLS(X) \
  X(bool, client_size, (winsys::WindowId window, int *width, int *height), (window, width, height)) \
  X(void, present, (winsys::WindowId window, const winsys::ImageView &image, winsys::Rect rect), \
    (window, image, rect)) \
  X(void, set_display_palette, (int first, int count, const std::uint32_t *rgb), (first, count, rgb))

namespace jix {

// What the core reaches in the library: the BUFFER and MESA drivers' inits, each call
// of the list and each thin-line emitter.
struct MesaLibrary {
  decltype(&::JIX_BufferDSInit) JIX_BufferDSInit;
  decltype(&::JIX_MesaWindowDSInit) JIX_MesaWindowDSInit;
  decltype(&::JIX_PrinterDSInit) JIX_PrinterDSInit;
#define JIX_MESA_LIBRARY_MEMBER_(result, name, params, args) decltype(&::name) name;
  JIX_MESA_LIBRARY_CALLS(JIX_MESA_LIBRARY_MEMBER_)
#undef JIX_MESA_LIBRARY_MEMBER_
#define JIX_MESA_LIBRARY_EMITTER_(name) JIX_MESA_POLYLINE_EMITTER JIX_MesaPolyline##name;
  JIX_MESA_POLYLINE_EMITTERS_(JIX_MESA_LIBRARY_EMITTER_)
#undef JIX_MESA_LIBRARY_EMITTER_
};

// What the renderer calls in the core beyond its exported interface.
struct MesaCoreCalls {
#define JIX_MESA_CORE_MEMBER_(result, name, params, args) decltype(&::name) name;
  JIX_MESA_CORE_CALLS(JIX_MESA_CORE_MEMBER_)
#undef JIX_MESA_CORE_MEMBER_
#define JIX_MESA_CORE_WINDOW_MEMBER_(result, name, params, args) decltype(&winsys::name) name;
  JIX_MESA_CORE_WINDOW_CALLS(JIX_MESA_CORE_WINDOW_MEMBER_)
#undef JIX_MESA_CORE_WINDOW_MEMBER_
  decltype(&::JIX_WinMeasureDisplay) JIX_WinMeasureDisplay;
};

constexpr const char *kMesaLibraryFile = "libjix_mesa.so";
// extern "C" const MesaLibrary *jix_mesa_library(const MesaCoreCalls *core)
constexpr const char *kMesaLibraryEntry = "jix_mesa_library";

}  // namespace jix
