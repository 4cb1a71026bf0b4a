// The display's logical resolution: asked of the X display the window layer
// has open, else the customary 96 dots per inch.
#include "windows/layer/display_dpi.hpp"

#include "windows/layer/qt_library.hpp"

namespace jix::winsys {
namespace {

constexpr double kDefaultDpi = 96.0;

bool g_read = false;
double g_dpi = kDefaultDpi;

}  // namespace

void display_dpi_forget() {
  g_read = false;
  g_dpi = kDefaultDpi;
}

}  // namespace jix::winsys

extern "C" void JIX_WinDisplayDpi(double *x, double *y) {
  using namespace jix::winsys;
  if (!g_read) {
    g_read = true;
    g_dpi = kDefaultDpi;
    const double dpi = qt_display_resource_dpi();
    if (dpi > 0) g_dpi = dpi;
  }
  *x = *y = g_dpi;
}
