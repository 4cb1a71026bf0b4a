/*
 * Opens and closes a device's plot file on a file unit, and keeps the coordinates drawn to it
 * inside a box around the drawing area. The box is fixed at construction; lines and polygons
 * wholly inside it pass through untouched, and the others go through the graphics library's
 * clippers.
 */
#include "dgdevices/device_file.hpp"

#include <algorithm>

#include "dgraphics/raster/clip_pol.hpp"
#include "dgraphics/coord/coord.hpp"
#include "jix_export.h"

namespace jix {

namespace {

// The integer device coordinates, as conversion makes them.
constexpr int64_t kLimit = 2147000064;

}  // namespace

DeviceReach::DeviceReach(const JIX_DEVICE &dev, int64_t reach) {
  // The sums are made in 64 bits and clamped before they narrow, so a reach of 3000000000 gives
  // edges of -2147000064 and 2147000064 instead of wrapped values.
  const auto held = [](int64_t v) { return static_cast<JIX_LONG>(std::clamp(v, -kLimit, kLimit)); };
  box_[0] = held(-reach);
  box_[1] = held(-reach);
  box_[2] = held(int64_t{dev.x_size} + reach);
  box_[3] = held(int64_t{dev.y_size} + reach);
}

bool DeviceReach::clip_line(JIX_GR_POINT *&p0, JIX_GR_POINT *&p1) const {
  if (holds(p0->i.x, p0->i.y) && holds(p1->i.x, p1->i.y)) return true;
  return JIX_GrClipLine(&p0, &p1, box_) != 0;
}

bool DeviceReach::clip_polygon(int &n, int *&x, int *&y) {
  bool inside = true;
  for (int i = 0; i < n && inside; i++) inside = holds(x[i], y[i]);
  if (inside) return n > 0;
  // All x values come first, then all y values: a triangle lies as x0 x1 x2 y0 y1 y2, and y
  // therefore starts at the clipped count afterwards.
  clipped_.assign(x, x + n);
  clipped_.insert(clipped_.end(), y, y + n);
  JIX_VPTR grown = nullptr;
  JIX_GrClipPolygon(&n, &grown, clipped_.data(), box_);
  if (grown) {
    // More vertices than before: the clipper's own array, copied in.
    const auto *xy = reinterpret_cast<const int32_t *>(grown->value.arr->data);
    clipped_.assign(xy, xy + 2 * static_cast<size_t>(n));
    JIX_Deltmp(grown);
  }
  if (n < 1) return false;
  x = clipped_.data();
  y = clipped_.data() + n;
  return true;
}

int device_file_open(JIX_DEVICE &dev, int unit, const char *name, int action) {
  unit = JIX_FileOpenUnitBasic(unit, name, JIX_FILE_ACCESS_R | JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0, action,
                               nullptr);
  JIX_FileSetClose(unit, 0);
  dev.unit = unit;
  return unit;
}

void device_file_close(JIX_DEVICE &dev, int unit, bool final, int action) {
  dev.unit = 0;
  JIX_FileSetClose(unit, 1);
  JIX_FileCloseUnit(unit, final ? JIX_FILE_CLOSE_RELEASE : 0, nullptr, action, nullptr);
}

}  // namespace jix
