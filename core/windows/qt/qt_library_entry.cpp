// The entry of the Qt back end's library (libjix_qt.so): the table of the
// back end's functions the core calls, and the core's functions the back end
// calls, forwarded through the table the core hands over. A program that
// links the back end's code with the core's objects has neither.
#include "host/thread.hpp"
#include "windows/qt/qt_probe.hpp"
#include "windows/layer/qt_library.hpp"

namespace jix {
namespace winsys {
namespace {

const QtCoreCalls *g_core = nullptr;

const QtLibrary kLibrary = {qt_backend, qt_application_made, qt_on_application_thread, qt_display_resource_dpi};

}  // namespace

std::uint64_t tick_count() { return g_core->tick_count(); }
long deliver(WindowProc proc, WindowId window, const Message &message) {
  return g_core->deliver(proc, window, message);
}
bool unwind_pending() { return g_core->unwind_pending(); }
const char *standard_cursor_shape(int id) { return g_core->standard_cursor_shape(id); }
bool qt_display_test() { return g_core->qt_display_test(); }
bool probe_screen_facts(ScreenFacts *facts) { return g_core->probe_screen_facts(facts); }
long deliver_drag(DropHandler handler, WindowId window, const DragEvent &event) {
  return g_core->deliver_drag(handler, window, event);
}
bool wait_should_end() { return g_core->wait_should_end(); }

}  // namespace winsys

bool thread_is_main() { return winsys::g_core->thread_is_main(); }

}  // namespace jix

extern "C" __attribute__((visibility("default"))) const jix::winsys::QtLibrary *jix_qt_library(
    const jix::winsys::QtCoreCalls *core) {
  jix::winsys::g_core = core;
  return &jix::winsys::kLibrary;
}
