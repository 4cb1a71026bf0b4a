// The Qt back end as a library of its own (libjix_qt.so, from windows/qt/,
// beside the core library): the functions the layer calls in it, the table
// through which the core library reaches them, and the table of the core's
// functions the back end calls, which the core hands to the library's entry.
//
// The layer calls the back end's functions by name. In the core library
// they are defined in windows/layer/qt_library.cpp, which loads the back end at
// the first call that needs it; in a program that links the back end's code
// with the core's objects (the unit tests) they are the back end's own.
// Until the library is loaded no application object and no window exist.
#pragma once

#include <cstdint>

#include "windows/qt/qt_app.hpp"
#include "windows/layer/winsys_backend.hpp"
#include "windows/layer/winsys_drop.hpp"

namespace jix::winsys {

// The functions the layer calls in the back end: qt_backend()
// (winsys_backend.hpp), qt_application_made() and qt_on_application_thread()
// (qt_app.hpp, which also declares the display test, made in the core by
// windows/layer/display_probe.cpp), and this one: the "Xft.dpi" resource of the
// application's X display, or 0 when it has none (or there is no
// application, or it runs on no X display).
double qt_display_resource_dpi();

// ---- The library's boundary --------------------------------------------------

// What the core reaches in the library.
struct QtLibrary {
  Backend *(*backend)();
  bool (*application_made)();
  bool (*on_application_thread)();
  double (*display_resource_dpi)();
};

// What the back end calls in the core. A call the back end makes into the
// core is listed here and forwarded in windows/qt/qt_library_entry.cpp:
// the library holds no core of its own.
struct QtCoreCalls {
  bool (*thread_is_main)();
  std::uint64_t (*tick_count)();
  long (*deliver)(WindowProc proc, WindowId window, const Message &message);
  bool (*unwind_pending)();
  const char *(*standard_cursor_shape)(int id);
  bool (*qt_display_test)();
  bool (*probe_screen_facts)(ScreenFacts *facts);
  long (*deliver_drag)(DropHandler handler, WindowId window, const DragEvent &event);
  bool (*wait_should_end)();
};

constexpr const char *kQtLibraryFile = "libjix_qt.so";
// extern "C" const QtLibrary *jix_qt_library(const QtCoreCalls *core)
constexpr const char *kQtLibraryEntry = "jix_qt_library";

}  // namespace jix::winsys
