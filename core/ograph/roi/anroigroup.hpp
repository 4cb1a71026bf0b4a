// The analytic region group (class JIXANROIGROUP): an ordered list of
// JIXANROI members kept in its JIX_CONTAINER part, answering for them as one
// region made of slices. The group keeps no vertices: it walks the member
// list and reads or changes the members in place.
#pragma once

#include <vector>

#include "jix_export.h"
#include "ograph/roi/roigeom.hpp"

#define JIX_ANROIGROUP_VERSION 851
// Bit of JIX_ANROIGROUP_INSTANCE::flags: the three ranges are out of date.
#define JIX_ANROIGROUP_F_RANGES_STALE 0x1

// Tag positions of the three ranges inside an ALL structure, in the order
// ROIGROUP_XRANGE, ROIGROUP_YRANGE, ROIGROUP_ZRANGE.
#define JIX_ANROIGROUP_NALLTAGS 3

extern "C" {

// The class part of a JIXanROIGroup instance, tag for tag in the order of
// the class structure (natural alignment).
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_LONG flags;
  double xrange[2];
  double yrange[2];
  double zrange[2];
  JIX_LONG64 bottom;
} JIX_ANROIGROUP_INSTANCE;

// The GETPROPERTY outputs (null when not asked for).
typedef struct {
  JIX_VPTR roigroup_xrange;
  JIX_VPTR roigroup_yrange;
  JIX_VPTR roigroup_zrange;
} JIX_ANROIGROUP_GETKW;

// The group part of an object (found through JIXANROIGROUP_TOP), or null
// when the object's class has no such part; no message.
JIX_ANROIGROUP_INSTANCE *JIX_anROIGroupInstance(JIX_HEAPVAR *obj);
// Sets up the container part (suppressed errors) and the group part:
// version 851, flags 0, zero ranges. On failure the container part is
// cleaned up, the error performed with action and the result is 0.
int JIX_anROIGroupInit(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Releases the container part (the container destroys the members it owns).
// 1 on success, else 0.
int JIX_anROIGroupCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
// Recomputes the three ranges over the members (stale member ranges first);
// an empty group gets zeros. 1 when the walk completed, else 0 with the
// ranges untouched and the stale bit left set.
int JIX_anROIGroupComputeRanges(JIX_HEAPVAR *obj);
// The GETPROPERTY body: every call recomputes; stores [min, max] into each
// requested output and, with all (a one-element structure temporary), into
// its tags at all_tags[3].
void JIX_anROIGroupGetRanges(JIX_HEAPVAR *obj, JIX_ANROIGROUP_GETKW *kw, JIX_VPTR all, const int *all_tags,
                             int action, JIX_ERRSTATE *errstate);
// Fills the dimension records of the three range tags of an ALL structure
// (each at least two elements): one dimension of 2.
void JIX_anROIGroupSetTagDims(JIX_HEAPVAR *obj, JIX_MEMINT *xdims, JIX_MEMINT *ydims, JIX_MEMINT *zdims);

}  // extern "C"

namespace jix {

// One member met by the member walk.
struct RoiGroupMember {
  JIX_HEAPVAR *obj;
  JIX_ANROI_INSTANCE *roi;
};

// The members in list order: a node that no longer exists ends the walk, a
// member object that no longer exists (or has no region part) is skipped.
std::vector<RoiGroupMember> anroigroup_members(JIX_HEAPVAR *group);
// The member's vertex data (FLOAT or DOUBLE triples by PRECISION), or null
// when DATA names no array; no message.
void *anroigroup_member_vertices(const JIX_ANROI_INSTANCE *roi);
// Refits a member's PLANE when it is stale and its DATA validates, clearing
// the stale bit.
void anroigroup_refresh_plane(JIX_ANROI_INSTANCE *roi);

// The method routines of JIXANROIGROUP, for their rows in it_table.cpp.
// argv[0] is the object.
JIX_VPTR anroigroup_init(int argc, JIX_VPTR argv[], char *argk);
void anroigroup_cleanup(int argc, JIX_VPTR argv[], char *argk);
void anroigroup_add(int argc, JIX_VPTR argv[], char *argk);
void anroigroup_getproperty(int argc, JIX_VPTR argv[], char *argk);
void anroigroup_rotate(int argc, JIX_VPTR argv[], char *argk);
void anroigroup_translate(int argc, JIX_VPTR argv[], char *argk);
void anroigroup_scale(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR anroigroup_containspoints(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
