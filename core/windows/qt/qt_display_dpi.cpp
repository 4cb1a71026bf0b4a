// The display resolution's Qt side: the X display of the application object,
// whose resources display_dpi_x11.cpp reads.
#include <QCoreApplication>
#include <QGuiApplication>

#include "windows/layer/display_dpi.hpp"
#include "windows/layer/qt_library.hpp"

namespace jix::winsys {

double qt_display_resource_dpi() {
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!app) return 0;
  auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  void *display = x11 ? static_cast<void *>(x11->display()) : nullptr;
  return display ? x_resource_dpi(display) : 0;
}

}  // namespace jix::winsys
