// The plot file of a file device (PostScript, HP-GL, PCL, CGM): opened on a
// unit of the file table that CLOSE leaves alone while the device holds it.
#pragma once

#include "dgraphics/devtab.hpp"

namespace jix {

// Opens name for writing (created, or emptied) on unit, -100 for a free
// one, with action for a failure, and makes it the device's unit. Returns
// the unit.
int device_file_open(JIX_DEVICE &dev, int unit, const char *name, int action);

// Takes the unit from the device and closes it; final also frees the unit
// number.
void device_file_close(JIX_DEVICE &dev, int unit, bool final, int action);

}  // namespace jix
