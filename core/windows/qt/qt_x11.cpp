// Xlib calls of the Qt back end, kept apart: Xlib's macros (None, Success,
// CursorShape, ...) would clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "windows/qt/qt_probe.hpp"

namespace jix::winsys {

bool x_caps_lock(void *display) {
  unsigned state = 0;
  if (XkbGetIndicatorState(static_cast<Display *>(display), XkbUseCoreKbd, &state) != Success) return false;
  return (state & 1u) != 0;
}

}  // namespace jix::winsys
