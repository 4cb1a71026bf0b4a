// The drawable region of interest (class JIXGRROI): a JIXanROI vertex list
// that sits in the scene graph as a graphic atom and draws as points or as
// an open or closed polyline, with a symbol at every vertex when it has
// one. Each destination it was drawn in keeps one device polyline for it,
// refreshed in place when the vertices change. PICKVERTEX and the nearest-
// vertex kernels (which the drawable region group shares) find the vertex
// nearest to a window position.
#pragma once

#include <type_traits>
#include <vector>

#include "jix_export.h"
#include "ograph/roi/anroi.hpp"
#include "ograph/scene/graphic.hpp"
#include "runtime/names/ident.hpp"

namespace jix {

inline constexpr JIX_INT kGrRoiVersion = 851;

// STYLE values.
inline constexpr JIX_LONG kGrRoiPoints = 0;
inline constexpr JIX_LONG kGrRoiClosed = 2;

// The JIXGRROI part of an instance (from JIXGRROI_TOP on), in the order of
// the class's tag list.
struct GrRoiView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG antialias;
  JIX_LONG linestyle;  // 0..6, or repeat x 65536 + pattern
  JIX_LONG style;      // 0 points, 1 open, 2 closed (-1 and 3 draw as 1)
  JIX_HVID symbol;     // a counted reference, or 0
  float thick;
  JIX_LONG64 bottom;
};

// The keyword record of INIT and SETPROPERTY: the graphic's, the region's,
// then the five own ones.
struct GrRoiSetKw {
  GrGraphicSetKw g;
  JIX_ANROI_SETKW roi;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR linestyle;
  int linestyle_given;
  JIX_LONG style;
  int style_given;
  JIX_VPTR symbol;
  int symbol_given;
  float thick;
  int thick_given;
};

// The GETPROPERTY record (outputs; NO_COPY is an input of the common part).
struct GrRoiGetKw {
  GrGraphicGetKw g;
  JIX_ANROI_GETKW roi;
  JIX_VPTR antialias, linestyle, style, symbol, thick;
};

// Tag positions of the ALL structure: the graphic's, the region's (in the
// order JIX_anROIGetProperties reads them), then the own ones.
struct GrRoiAllTags {
  GrGraphicAllTags g;
  int roi[JIX_ANROI_NALLTAGS];
  int antialias, linestyle, style, symbol, thick;
};

// The dimension lists the tag-dimension step fills (count, then dims).
struct GrRoiTagDims {
  GrGraphicTagDims g;
  JIX_MEMINT roi_range[3][2];
  JIX_MEMINT linestyle[2];
};

bool gr_is_roi(JIX_HEAPVAR *obj);
// The JIXGRROI part of an object whose class is or inherits JIXgrROI.
GrRoiView *gr_roi_part(JIX_HEAPVAR *obj);

// The method routines, for their rows in it_table.cpp (argv[0] is the
// region).
JIX_VPTR grroi_init(int argc, JIX_VPTR argv[], char *argk);
void grroi_cleanup(int argc, JIX_VPTR argv[], char *argk);
void grroi_setproperty(int argc, JIX_VPTR argv[], char *argk);
void grroi_getproperty(int argc, JIX_VPTR argv[], char *argk);
void grroi_drawself(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR grroi_pickvertex(int argc, JIX_VPTR argv[], char *argk);

// The keywords of the picking methods: DISTANCE (output) and PATH.
struct GrRoiPickKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR distance;
  JIX_VPTR path;
};
extern const JIX_KW_ITEM kGrRoiPickKeywords[];

// The checks of a picking method's destination (argument "1", class
// JIXgrSrcDest) and view ("2", JIXgrView) arguments, and of its window
// position (a two-element vector, converted to FLOAT) and PATH keyword
// (undefined or absent: none). Each refusal raises (MSG_LONGJMP).
JIX_HEAPVAR *grroi_pick_object(JIX_VPTR arg, const char *position, PredefIdent cls, const char *class_name);
void grroi_pick_point(JIX_VPTR arg, float point[2]);
std::vector<JIX_HVID> grroi_pick_path(JIX_VPTR path);

// The window position of the vertex v through m (with the perspective
// divide), mapped into the viewport x, y, width, height; in the precision
// of the vertices.
template <class T> void grroi_window_position(const T *v, const T *m, const float vp[4], T out[3]) {
  if constexpr (std::is_same_v<T, float>)
    JIX_MMPointMatMult(v, out, 1, m, 0);
  else
    JIX_MMPointMatMult_d(v, out, 1, m, 0);
  out[0] = (out[0] + T(1)) * T(0.5) * T(vp[2]) + T(vp[0]);
  out[1] = (out[1] + T(1)) * T(0.5) * T(vp[3]) + T(vp[1]);
}

}  // namespace jix

extern "C" {

// The bodies of the methods. INIT: 1, or 0 after the half-made region was
// cleaned up and the error raised with action. CLEANUP: 1 when every step
// succeeded.
int JIX_igROIInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrRoiSetKw *kw, int action,
                  JIX_ERRSTATE *errstate);
void JIX_igROISetProperties(JIX_HEAPVAR *obj, jix::GrRoiSetKw *kw, int is_init, int *error_flag, int action,
                            JIX_ERRSTATE *errstate);
void JIX_igROIGetProperties(JIX_HEAPVAR *obj, jix::GrRoiGetKw *kw, JIX_VPTR all, const jix::GrRoiAllTags *tags,
                            int action, JIX_ERRSTATE *errstate);
int JIX_igROICleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
void JIX_igROIRegisterProperties(JIX_HEAPVAR *obj);
// The upgrade of a region read back by RESTORE (restored mark set): 1, or 0
// when the graphic part's upgrade failed (the mark stays).
int JIX_igROIRestore(JIX_HEAPVAR *obj, int in_cleanup, int action, JIX_ERRSTATE *errstate);
// The update callback of the region's cache entries: the device polyline
// described again from the current vertices, PRECISION, NUSEDVERTS and STYLE.
void JIX_igROIUpdateCache(JIX_GR_SRCDEST_DATA *dest, JIX_GR_CACHE_ENTRY *entry, JIX_HEAPVAR *obj, JIX_LONG action,
                          JIX_ERRSTATE *errstate);

// The index of the vertex whose window position (the vertex through m with
// the perspective divide, mapped into viewport x, y, width, height) lies
// nearest to point; the lower index on a tie, -1 for no vertices.
// *distance (when given) receives the window distance (0 for none).
JIX_MEMINT JIX_igROINearestVertexFloat(const float *v, JIX_MEMINT n, const float point[2], const float m[16],
                                       const float viewport[4], double *distance);
JIX_MEMINT JIX_igROINearestVertexDouble(const double *v, JIX_MEMINT n, const float point[2], const double m[16],
                                        const float viewport[4], double *distance);

}  // extern "C"
