// The destination base class JIXgrSrcDest: the keyword records and tables
// that every destination class begins its own with, the workers that the
// subclasses' INIT, CLEANUP, SETPROPERTY and GETPROPERTY call, the palette
// of an indexed destination, the search of a destination by its device, the
// session-reset destruction of a device, and drawing: DRAW and ERASE with
// bands, instances and the recursion guard, and the stack of current
// rendering contexts.
#pragma once

#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/roi/itcomponent.hpp"

namespace jix {

// The setting record of INIT and SETPROPERTY; subclasses begin theirs with
// it. REGISTER_PROPERTIES is the component's (it.register_properties).
struct SrcDestSetKw {
  ItSetKw it;
  JIX_LONG color_model;
  int color_model_given;
  JIX_LONG n_colors;
  int n_colors_given;
  JIX_VPTR graphics_tree;
  int graphics_tree_given;
  JIX_VPTR palette;
  int palette_given;
  JIX_LONG quality;
  int quality_given;
  JIX_LONG line_quality;
  int line_quality_given;
  double font_scale;
  int font_scale_given;
};

// The getting record of GETPROPERTY.
struct SrcDestGetKw {
  ItGetKw it;
  JIX_VPTR banding_rect, color_model, current_band, font_scale, get_ver_str, graphics_tree, image_data, is_banding,
      is_lighting, is_selecting, line_quality, n_bands, n_colors, palette, quality, resolution, zbuffer_data;
};

// The destination's keyword entries, component entries included (no
// terminator), for tables of records that begin with SrcDestSetKw or
// SrcDestGetKw; it_keyword_table adds the terminator.
std::vector<JIX_KW_ITEM> srcdest_set_entries();
std::vector<JIX_KW_ITEM> srcdest_get_entries();

// The tag positions of the base class's ALL structure, in the order
// COMPONENT_VERSION, NAME, COLOR_MODEL, FONT_SCALE, GRAPHICS_TREE,
// LINE_QUALITY, N_COLORS, PALETTE, QUALITY, RESOLUTION.
inline constexpr int kSrcDestAllTags[10] = {1, 5, 0, 2, 3, 4, 6, 7, 8, 9};
// A new ALL structure of the base class (its definition is held by the
// value); its tags in the order kSrcDestAllTags points into.
JIX_VPTR srcdest_base_all(JIX_HEAPVAR *obj);

// The printer class's hook that installs (1) or removes (0) its gamma
// table around a draw; the printer destination replaces it.
using PrinterGammaHook = void (*)(JIX_HEAPVAR *printer, int on);
void srcdest_set_printer_gamma_hook(PrinterGammaHook hook);

// A drawing running while it lives (a destination's DRAW, ERASE or
// SELECT, a view's DRAW): refused recursions are reported once from the
// outermost one's start (srcdest_report_recursion).
class SrcDestDrawingScope {
 public:
  SrcDestDrawingScope();
  ~SrcDestDrawingScope();
  SrcDestDrawingScope(const SrcDestDrawingScope &) = delete;
  SrcDestDrawingScope &operator=(const SrcDestDrawingScope &) = delete;
};

// Marks DRAW, ERASE or SELECT of a destination as running while it lives,
// so that JIX_igSrcDestCheckRecursion finds it even when the method was
// entered through a method call that keeps no frame of its own.
class SrcDestActiveScope {
 public:
  SrcDestActiveScope(JIX_SYSRTN_GENERIC routine, const char *name);
  ~SrcDestActiveScope();
  SrcDestActiveScope(const SrcDestActiveScope &) = delete;
  SrcDestActiveScope &operator=(const SrcDestActiveScope &) = delete;

 private:
  SrcDestDrawingScope drawing_;
};

// The guard of DRAW, ERASE and SELECT, refused naming the one called (run
// it before the keywords): true, after -932 with the running method's name
// (srcdest_report_recursion), when any of the three runs already on any
// destination. SELECT then holds a scope named "JIXGRSRCDEST::SELECT"
// while it runs.
bool srcdest_draw_recursion(const char *refused);

// Reports -932 naming the running routine for a refused call of routine
// refused (MSG_RET), each refused routine once while the outermost drawing
// runs: a program's DRAW method that asks again is refused in every pass
// of the picture, once per band of a printer (480 bands at 600 dpi).
void srcdest_report_recursion(const char *refused, const char *running);

// The base class's part of a subclass's SETPROPERTY, its errors collected
// with the subclass's: a base error raises a pending subclass error first
// (as information) and then stands for both.
void srcdest_set_base_collecting(JIX_HEAPVAR *obj, SrcDestSetKw *kw, ItErrors &errors);

// Destroys the target of a subclass's device (not one restored from a SAVE
// file) at its clean-up, after emptying the device cache: the device
// objects go while the context they were made in is still there (a
// buffer's context, given back with its target, would keep every texture
// it held for the next buffer that takes it).
void srcdest_destroy_target(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);

// Methods (argv[0] is the object).
JIX_VPTR srcdest_init(int argc, JIX_VPTR argv[], char *argk);
void srcdest_cleanup(int argc, JIX_VPTR argv[], char *argk);
void srcdest_setproperty(int argc, JIX_VPTR argv[], char *argk);
void srcdest_getproperty(int argc, JIX_VPTR argv[], char *argk);
void srcdest_draw(int argc, JIX_VPTR argv[], char *argk);
void srcdest_erase(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// ---- Workers of the subclasses ------------------------------------------------

// The destination part of INIT (argc and argv as the method got them, kw
// processed with the INIT mask): component, defaults, properties, then the
// device of driver. 1, or 0 after the error was reported (a failed device
// only as information).
int JIX_igSrcDestInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::SrcDestSetKw *kw, const char *driver,
                      int action, JIX_ERRSTATE *errstate);
// The destination part of CLEANUP: cache, context, live-list node, UVALUE,
// own palette, graphics tree, then the component. Nonzero when the component
// part was released.
int JIX_igSrcDestCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// The destination's properties; refusals are collected (each recorded with
// MSG_SUPPRESS, one pending printed as information when another comes) and
// the last is raised with action at the end (MSG_SUPPRESS: only recorded,
// *error_flag set).
void JIX_igSrcDestSetProperty(JIX_HEAPVAR *obj, jix::SrcDestSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate);
// The destination's GETPROPERTY outputs and, with all, the ALL fields at the
// positions of tags (ten entries, kSrcDestAllTags' order); then the
// component's.
void JIX_igSrcDestGetProperty(JIX_HEAPVAR *obj, jix::SrcDestGetKw *kw, JIX_VPTR all, const int *tags, int action,
                              JIX_ERRSTATE *errstate);
// Sets dims to the shape of RESOLUTION in an ALL structure (one dimension
// of two) and passes everything to the component hook.
void JIX_igSrcDestAllStructDims(JIX_HEAPVAR *obj, JIX_MEMINT *dims, int *tags, JIX_STRUCT_TAG_DEF *taglist);
// Registers the destination's seven property descriptors.
void JIX_igSrcDestRegisterProperties(JIX_HEAPVAR *obj);

// ---- Device and palette ----------------------------------------------------------

// The session-reset function of the class: destroys cache, target and
// context of obj and takes it off the live list; the object survives.
void JIX_igSrcDestDestroyDevice(JIX_HEAPVAR *obj);
// The live destination whose context is ctx, or null.
JIX_HEAPVAR *JIX_igSrcDestFindByDevice(JIX_DS_CONTEXT *ctx);
// Gives an indexed destination a palette of its own (NCOLORS entries) when
// it has none.
void JIX_igSrcDestDefaultPalette(JIX_HEAPVAR *obj);
// Destroys PALETTE when the destination made it; PALETTE becomes 0.
void JIX_igSrcDestReleasePalette(JIX_GR_SRCDEST_DATA *sd);

// ---- Drawing ---------------------------------------------------------------------------

// 1 (after -932 "cannot be called recursively" with MSG_RET) when an active
// frame runs one of the routines of the null-terminated list, else 0.
int JIX_igSrcDestCheckRecursion(JIX_SYSRTN_GENERIC *routines);
// Prepares a draw of picture: the bands of a banded context, the
// acquisition, vector output. 1, or 0 after the error was reported with
// action.
int JIX_igSrcDestBeginDraw(JIX_GR_SRCDEST_DATA *sd, JIX_HEAPVAR *picture, int action, JIX_ERRSTATE *errstate);
// 0 when another drawing pass is needed (the next band set up), 1 when the
// draw is finished.
int JIX_igSrcDestNextBand(JIX_GR_SRCDEST_DATA *sd, int action, JIX_ERRSTATE *errstate);
// Slot FinishFrame of the destination object's context.
void JIX_igSrcDestFinishFrame(JIX_HEAPVAR *dest);
// The stack of current rendering contexts (ten entries): push answers 0 when
// full; pop drops the top entry and answers the reactivation function of the
// entry below (called with its context), or 0 when none remains.
typedef int (*JIX_SRCDEST_REACTIVATE_FN)(void *context);
int JIX_igSrcDestPushContext(void *context, JIX_SRCDEST_REACTIVATE_FN reactivate);
int JIX_igSrcDestPopContext(void);
// The depth of that stack (for tests and drivers).
int JIX_igSrcDestContextDepth(void);
// The interpreter's current error handler: the innermost error trap, where
// an unwinding message goes.
JIX_ERROR_TRAP *JIX_CurrentErrorHandler(void);
// Installs (1) or removes (0) the gamma table of a printer destination
// around its draw; without a printer hook it does nothing.
void JIX_igPrinterSetGammaTable(JIX_HEAPVAR *printer, int on);

}  // extern "C"
