// Contour labels: the label objects of a contour, the orientation of one
// label, the offsets along a polyline and the length threshold.
#pragma once

#include "export/jix_gcontour.h"
#include "jix_export.h"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/text/gtext.hpp"

namespace jix {

// The offsets interval, 2 interval, ... below 1 (summed in single
// precision; an interval that is not positive is 0.4), stopping when the
// sum no longer grows. Writes at most capacity of them to out (may be
// null) and returns how many there are.
JIX_LONG64 contour_label_offsets(float interval, float *out, JIX_LONG64 capacity);

// The shortest polyline that gets labels: LABEL_THRESHOLD times the XY
// diagonal (of the object's XRANGE/YRANGE, or without an object of the
// geometry) when 0 < LABEL_THRESHOLD < 1 and the diagonal is positive, else
// the single-precision epsilon.
double contour_label_threshold(JIX_HEAPVAR *obj, const JIX_GR_CONTOUR_DATA &c, const JIX_GR_CONTOUR_GEOM &geom);

// Methods (argv[0] is the contour): JIXGRCONTOUR::GETLABELINFO (self,
// destination, level; LABEL_OBJECTS, LABEL_OFFSETS, LABEL_POLYLINES out)
// and JIXGRCONTOUR::ADJUSTLABELOFFSETS (self, level, offsets).
void gr_contour_getlabelinfo(int argc, JIX_VPTR argv[], char *argk);
void gr_contour_adjustlabeloffsets(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// Summarises C_LABEL_OBJECTS (all zero when unset) and keeps or makes the
// default label texts (one per level, showing the level values) unless
// every level has a usable user label; *defaults receives their
// identifiers, or null. 1, or 0 when C_LABEL_OBJECTS cannot be summarised.
int JIX_igContourLabelObjects(JIX_GR_CONTOUR_DATA *c, JIX_GR_LABEL_OBJECTS *summary, JIX_HVID **defaults);

// Orients the label on segment `segment` of the polyline at `start` of a
// level: the baseline along the segment, up pointing uphill. A symbol gets
// them in direction and up; a text as BASELINE and UPDIR, in mode 2 turned
// by a half turn when its up vector points to negative y (positive y when
// turned is set).
void JIX_igContourOrientLabel(const JIX_GR_CONTOUR_GEOM *geom, JIX_GR_CONTOUR_LEVEL *level,
                              const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 start, JIX_LONG64 segment, int map,
                              int is_text, jix::GrTextView *text, int mode, int turned, float *direction, float *up);

}  // extern "C"
