#include "windows/gui.hpp"

namespace jix {
namespace {

void *g_main_window = nullptr;

}  // namespace

void win_init_main_window(void *hwnd) {
  // The "TimerID" window message, the screen metrics and the modal-message
  // box belong to the Windows message queue, which this platform lacks; the
  // modal box is whatever the host registers with JIX_UicbRegModalMsg.
  g_main_window = hwnd;
}

void *win_main_window() { return g_main_window; }

void win_init_gui() {
  // Nothing to set up here: there are no window classes to register, no
  // global hot key (interrupts come through JIX_BailOut(1) from the host, for
  // example on SIGINT), and no OLE. The yield, bell and error callbacks are
  // the ones the host registers.
}

bool win_hotkey_arrived() {
  // No hot key is registered on this platform, so none can arrive.
  return false;
}

void win_ole_uninitialize() {
  // COM is never initialised on this platform.
}

}  // namespace jix
