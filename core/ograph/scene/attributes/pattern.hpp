// JIXgrPattern: how a polygon is filled (solid, parallel lines or a 32 x 32
// bit pattern). Polygons and contours read it at every draw and hand its
// values to the destination's fill-pattern slot. The exported functions
// and the instance view are in export/jix_ogdata.h.
#pragma once

#include "jix_export.h"

namespace jix {

using GrPatternView = JIX_GR_PATTERN_DATA;

// The pattern part of an object's heap variable (the class is not checked).
GrPatternView *gr_pattern_part(JIX_HEAPVAR *obj);

// Methods (argv[0] is the pattern).
JIX_VPTR gr_pattern_init(int argc, JIX_VPTR argv[], char *argk);
void gr_pattern_setproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_pattern_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_pattern_cleanup(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
