// Coordinate systems: the conversion of one point between data, normal and
// device coordinates (through the axis scaling of !X, !Y, !Z, the 3-D
// matrix and the map projection), the factors between length units, the
// attribute record every drawing request carries, and line clipping.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "jix_export.h"

extern "C" {

// Converts in (in system from) to out (in system to); in and out may be the
// same record. precision 1 selects the double form of data, normal and device
// points, any other value the float form; integer device points (code 4) have
// one form. 1 when the point converted cleanly; 0 when it did not: non-finite
// input gives NaN x, y, z; a value a logarithmic axis cannot take is pinned
// to the axis start; a point the map cannot project is left as it was.
// Missing data scaling raises -560 and a zero perspective divisor -561.
int JIX_GrConvertCoord(const JIX_GR_POINT *in, int from, JIX_GR_POINT *out, int to, int precision,
                       const JIX_GR_ATTR *attr);

// Length units of JIX_GrUnitsConversion.
#define JIX_UNIT_DEVICE 0
#define JIX_UNIT_INCHES 1
#define JIX_UNIT_CM 2
#define JIX_UNIT_NORMAL 3
#define JIX_UNIT_MILLI_CM 5 /* thousandths of a centimetre */

// The factors that turn a length in unit from into unit to: pixel_x and
// pixel_y are the size of one device pixel in thousandths of a centimetre,
// dim_x and dim_y the device dimensions normal units refer to. An unknown
// unit code is reported (-3) and leaves the factors as they were.
void JIX_GrUnitsConversion(int from, int to, double pixel_x, double pixel_y, float dim_x, float dim_y,
                           double *x_factor, double *y_factor);

// Fills attr from the plot record: colour, thickness, line style and
// channel; the transform when T3D is set, the clip box unless NOCLIP is;
// the axes !X, !Y, !Z.
void JIX_GrAttrFromPlotCom(JIX_GR_ATTR *attr, JIX_PLOT_COM *plot);

// Applies the NOCLIP and CLIP keywords: with noclip the record has no clip
// box; else, when clip_given, the corners (clip[0], clip[1], clip[4]) and
// (clip[2], clip[3], clip[5]) given in system `code` become the module's
// keyword box (not reordered) and the record points at it. A corner that
// cannot be converted gives an empty box. Otherwise attr is left alone.
void JIX_GrAttrSetClip(int noclip, int clip_given, const double clip[6], int code, JIX_GR_ATTR *attr);

// Clips the integer device segment **from - **to to the box {x0, y0, x1, y1}
// (bounds inclusive). 0 when nothing is visible; 1 when some part is, with
// *from and *to then pointing at its ends (module-level copies when an end
// had to move: the caller's points are never written; they stay valid until
// the next call).
int JIX_GrClipLine(JIX_GR_POINT **from, JIX_GR_POINT **to, const JIX_LONG clip[4]);

}  // extern "C"

namespace jix {

// The integer device point (x, y) at depth z.
inline JIX_GR_POINT gr_idevice_point(int x, int y, float z) {
  JIX_GR_POINT p{};
  p.i.x = x;
  p.i.y = y;
  p.i.z = z;
  p.i.w = 1;
  return p;
}

// A floating value truncated toward zero and held within the int32 range,
// NaN 0: what a keyword value (or a length made from one) becomes when it
// is taken as a count or a length in device units.
inline int32_t gr_int_held(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

}  // namespace jix
