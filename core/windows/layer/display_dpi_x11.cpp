// Xlib's side of the display resolution, kept apart from the Qt names.
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

#include "windows/layer/display_dpi.hpp"

namespace jix::winsys {

double x_resource_dpi(void *display) {
  if (!display) return 0;
  const char *value = XGetDefault(static_cast<Display *>(display), "Xft", "dpi");
  if (!value) return 0;
  char *end = nullptr;
  const double dpi = std::strtod(value, &end);
  return end != value && std::isfinite(dpi) && dpi > 0 ? dpi : 0;
}

}  // namespace jix::winsys
