#include "host/timers.hpp"

extern "C" void JIX_AsyncTimerReset(int) {
  // The timer layer is not part of the core yet, so no timer can have been
  // created: there are no events to drain and no timers to remove.
}
