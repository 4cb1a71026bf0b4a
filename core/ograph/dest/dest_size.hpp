// The size of destinations held in a unit of measure (UNITS: 0 device
// pixels, 1 inches, 2 centimetres, 3 normalised to the driver's largest
// target) and turned into pixels with the destination's RESOLUTION: what
// the buffer, clipboard and VRML destinations share.
#pragma once

#include "ograph/dest/srcdest.hpp"

namespace jix {

// The driver's largest target, {0, 0, w, h}; zeros without a device.
void dest_max_rect(JIX_GR_SRCDEST_DATA *sd, JIX_LONG rect[4]);
// The factors from unit from to unit to, normalised to the maximum rectangle.
void dest_unit_factors(JIX_GR_SRCDEST_DATA *sd, int from, int to, const JIX_LONG max[4], double *fx, double *fy);
// DIMENSIONS held in unit from, converted in place into unit to.
void dest_convert_dimensions(JIX_GR_SRCDEST_DATA *sd, int from, int to, float dimensions[2]);
// The target's size into CLIENTDIMENSIONS and into dimensions (in units).
void dest_take_size(JIX_GR_SRCDEST_DATA *sd, JIX_LONG units, float dimensions[2], const JIX_LONG max[4]);
// RESOLUTION (centimetres a pixel) given to the destination *obj: false
// for a value of 0 or less, which the caller reports. A change reaches the
// device and clears the destination's caches (device objects are made for
// one resolution), after which *obj is found again by its id: null when
// the clearing released it.
bool dest_set_resolution(JIX_HEAPVAR **obj, const double resolution[2], bool initialising);
// out becomes a FLOAT vector of the two values.
void dest_store_floats(JIX_VPTR out, const float *values);

}  // namespace jix
