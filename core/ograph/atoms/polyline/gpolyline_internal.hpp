// What the polyline's source files share.
#pragma once

#include "jix_export.h"
#include "ograph/atoms/polyline/gpolyline.hpp"
#include "ograph/roi/itprop.hpp"

namespace jix {

// When the data-changed flag is set (another user of shared data changed
// it): the ranges and PRECISION recomputed from the array held, POLYLINES
// checked against its vertex count again (repaired, with reports), the
// labels marked for a rebuild and the polyline dirty.
void polyline_sync_shared_data(JIX_HEAPVAR *self);

// LABEL_OBJECTS of a set-property call (value not null). Refusals go into
// errors. False when the polyline went away.
bool polyline_set_label_objects(JIX_HEAPVAR *self, JIX_VPTR value, ItErrors &errors);

// The end-of-call check of LABEL_POLYLINES against the number of
// polylines: values out of range are repaired in place, each repair
// reported (MSG_RET).
void polyline_check_label_polylines(JIX_HEAPVAR *self);

// The vertex description of a polyline's DATA and POLYLINES; false when it
// has no vertex array. n_coords is 2 without DATA.
bool polyline_describe(const GrPolylineView *p, JIX_GR_POLYLINE_DESC *desc);

}  // namespace jix
