// The plot file of a file device (PostScript, HP-GL, PCL, CGM): opened on a
// unit of the file table that CLOSE leaves alone while the device holds it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "dgraphics/devtab.hpp"

namespace jix {

// Opens name for writing (created, or emptied) on unit, -100 for a free
// one, with action for a failure, and makes it the device's unit. Returns
// the unit.
int device_file_open(JIX_DEVICE &dev, int unit, const char *name, int action);

// Takes the unit from the device and closes it; final also frees the unit
// number.
void device_file_close(JIX_DEVICE &dev, int unit, bool final, int action);

// Whether a drawing size given to DEVICE, as a count of the device's units
// (the keyword's value times the units per centimetre or inch), is one the
// device can hold: at least one unit and at most `most` (NaN never is; the
// comparisons are the quiet ones, which a NaN leaves without an arithmetic
// error).
inline bool device_size_fits(double units, double most) {
  return std::isgreaterequal(units, 1.0) && std::islessequal(units, most);
}

// How far a file device's paths reach: the drawing area and `reach` device
// units around it. Vectors and polygons that go further are clipped to this
// box before they are written, so what shows on the page is what it was,
// while every coordinate written (and the difference of two) stays within
// what the file's readers take.
class DeviceReach {
 public:
  DeviceReach(const JIX_DEVICE &dev, int64_t reach);
  bool holds(int64_t x, int64_t y) const { return x >= box_[0] && x <= box_[2] && y >= box_[1] && y <= box_[3]; }
  // The vector from *p0 to *p1 within the box: false when none of it is;
  // the pointers then point at the clipped ends (JIX_GrClipLine's copies
  // when an end had to move).
  bool clip_line(JIX_GR_POINT *&p0, JIX_GR_POINT *&p1) const;
  // The polygon of n vertices x, y within the box: when a vertex lies
  // outside, n, x and y become those of the clipped polygon (held by this
  // record, for as long as it lives); false when nothing of it is left.
  bool clip_polygon(int &n, int *&x, int *&y);

 private:
  JIX_LONG box_[4];
  std::vector<int32_t> clipped_;
};

}  // namespace jix
