// The display's logical resolution: asked of the X display the window layer
// has open, else the customary 96 dots per inch.
#include "windows/display_dpi.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

namespace jix::winsys {
namespace {

constexpr double kDefaultDpi = 96.0;

bool g_read = false;
double g_dpi = kDefaultDpi;

void *open_x_display() {
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!app) return nullptr;
  auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? static_cast<void *>(x11->display()) : nullptr;
}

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
    if (void *display = open_x_display()) {
      const double dpi = x_resource_dpi(display);
      if (dpi > 0) g_dpi = dpi;
    }
  }
  *x = *y = g_dpi;
}
