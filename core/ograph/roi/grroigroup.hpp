// The drawable region group (class JIXGRROIGROUP): a JIXanROIGroup whose
// members are drawable regions and which is itself a graphic atom. It draws
// its visible members in list order with its own identifier pushed as a
// selection name around them, keeps each member's PARENT in step with the
// list, and picks the member whose outline (or nearest vertex) lies nearest
// to a window position. Its XRANGE, YRANGE and ZRANGE are its members'.
#pragma once

#include "jix_export.h"
#include "ograph/scene/graphic.hpp"

namespace jix {

inline constexpr JIX_INT kGrRoiGroupVersion = 851;

// The JIXGRROIGROUP part of an instance (from JIXGRROIGROUP_TOP on).
struct GrRoiGroupView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG64 bottom;
};

bool gr_is_roigroup(JIX_HEAPVAR *obj);
GrRoiGroupView *gr_roigroup_part(JIX_HEAPVAR *obj);

// The method routines, for their rows in it_table.cpp (argv[0] is the
// group).
JIX_VPTR grroigroup_init(int argc, JIX_VPTR argv[], char *argk);
void grroigroup_cleanup(int argc, JIX_VPTR argv[], char *argk);
void grroigroup_add(int argc, JIX_VPTR argv[], char *argk);
void grroigroup_remove(int argc, JIX_VPTR argv[], char *argk);
void grroigroup_setproperty(int argc, JIX_VPTR argv[], char *argk);
void grroigroup_getproperty(int argc, JIX_VPTR argv[], char *argk);
void grroigroup_drawself(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR grroigroup_pickregion(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The bodies of INIT and CLEANUP (1 on success) and the upgrade of a group
// read back by RESTORE (1, the restored mark cleared; 0 when the graphic
// part's upgrade failed).
int JIX_igROIGroupInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrGraphicSetKw *kw, int action,
                       JIX_ERRSTATE *errstate);
int JIX_igROIGroupCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
int JIX_igROIGroupRestore(JIX_HEAPVAR *obj, int flag, int action, JIX_ERRSTATE *errstate);
// The graphic keywords of SETPROPERTY (unless skip); a refusal is performed
// with action unless that is MSG_SUPPRESS, and *error_word cleared then.
void JIX_igROIGroupSetProps(JIX_HEAPVAR *obj, jix::GrGraphicSetKw *kw, int skip, int *error_word, int action,
                            JIX_ERRSTATE *errstate);

// The index of the end vertex of the outline segment nearest to point in
// window x and y (the vertices through m with the perspective divide,
// mapped into viewport x, y, width, height; closed: the segment from the
// last vertex back to the first comes first), the first of equal
// distances; -1 when there is no segment. *distance receives the distance.
JIX_MEMINT JIX_igROIPickPathFloat(const float *v, JIX_MEMINT n, const float point[2], int closed, const float m[16],
                                  const float viewport[4], double *distance);
JIX_MEMINT JIX_igROIPickPathDouble(const double *v, JIX_MEMINT n, const float point[2], int closed,
                                   const double m[16], const float viewport[4], double *distance);

}  // extern "C"
