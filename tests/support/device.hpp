// Fake graphics devices of the tests: each is entered in the device table
// once per process, however many tests of the process use it.
#pragma once

#include <algorithm>
#include <vector>

#include "jix_export.h"

namespace jixtest {

// Registers dev unless this process has already; false when it cannot be.
inline bool add_device_once(JIX_DEVICE &dev) {
  static std::vector<const JIX_DEVICE *> added;
  if (std::find(added.begin(), added.end(), &dev) != added.end()) return true;
  if (!JIX_AddDevice(&dev, MSG_RET)) return false;
  added.push_back(&dev);
  return true;
}

// Hands the vector (x0, y0) - (x1, y1) in integer device units to a draw
// slot with the colour, thickness and line style.
inline void draw_vector(void (*slot)(JIX_GR_POINT *, JIX_GR_POINT *, JIX_GR_ATTR *), int x0, int y0, int x1, int y1,
                        JIX_LONG color = 0, float thick = 0, JIX_LONG style = 0) {
  JIX_GR_POINT a{}, b{};
  a.i.x = x0;
  a.i.y = y0;
  b.i.x = x1;
  b.i.y = y1;
  JIX_GR_ATTR attr{};
  attr.color = color;
  attr.thick = thick;
  attr.linestyle = style;
  slot(&a, &b, &attr);
}

}  // namespace jixtest
