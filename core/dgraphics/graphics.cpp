#include "dgraphics/graphics.hpp"

extern "C" void JIX_GrLeaveGraphics(int) {
  // No graphics device exists in the core yet, so no device can have armed a
  // leave-graphics hook: there is nothing to run or disarm.
}
