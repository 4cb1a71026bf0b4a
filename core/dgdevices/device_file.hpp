// The plot file of a file device (PostScript, HP-GL, PCL, CGM): opened on a
// unit of the file table that CLOSE leaves alone while the device holds it.
#pragma once

#include <cmath>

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

}  // namespace jix
