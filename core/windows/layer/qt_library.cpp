// The layer's calls into the Qt back end, in the core library: the back end
// is the library libjix_qt.so beside the core, loaded by the first call that
// needs it. Those that only ask whether the application object exists answer
// without loading it, as none can exist before.
#include "windows/layer/qt_library.hpp"

#include "host/backend_library.hpp"
#include "host/thread.hpp"
#include "windows/qt/qt_probe.hpp"

namespace jix::winsys {
namespace {

const QtLibrary *g_loaded = nullptr;

const QtCoreCalls kCore = {
    thread_is_main,  tick_count,         deliver,      unwind_pending,  standard_cursor_shape,
    qt_display_test, probe_screen_facts, deliver_drag, wait_should_end,
};

// The library's table, loaded at the first call; null when it cannot be.
const QtLibrary *library() {
  static const QtLibrary *const table = g_loaded = backend_table<QtLibrary>(kQtLibraryFile, kQtLibraryEntry, &kCore);
  return table;
}

}  // namespace

Backend *qt_backend() {
  const QtLibrary *q = library();
  return q ? q->backend() : nullptr;
}

bool qt_application_made() { return g_loaded && g_loaded->application_made(); }

bool qt_on_application_thread() { return g_loaded && g_loaded->on_application_thread(); }

double qt_display_resource_dpi() { return g_loaded ? g_loaded->display_resource_dpi() : 0; }

}  // namespace jix::winsys
