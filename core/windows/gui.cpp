#include "windows/gui.hpp"

#include <unistd.h>

#include <atomic>

#include "compiler/executive.hpp"
#include "host/os.hpp"
#include "jix_export.h"

namespace jix {
namespace {

void *g_main_window = nullptr;

// Set by the interrupt key, taken by the next poll.
std::atomic<bool> g_interrupt_key{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt signal handler stores it");

// Runs in the signal handler: only lock-free stores.
void interrupt_key() {
  g_interrupt_key.store(true);
  request_interrupt();
}

}  // namespace

void win_init_main_window(void *hwnd) {
  // The "TimerID" window message, the screen metrics and the modal-message
  // box belong to the Windows message queue, which this platform lacks; the
  // modal box is whatever the host registers with JIX_UicbRegModalMsg.
  g_main_window = hwnd;
}

void *win_main_window() { return g_main_window; }

void win_init_gui() {
  // There are no window classes to register and no OLE; the yield, bell and
  // error callbacks are the ones the host registers. The interrupt key is
  // the terminal's (SIGINT), taken only when this process reads its own
  // command line from a terminal: an embedding host keeps its signals and
  // interrupts through JIX_BailOut(1). A development-environment host (which
  // may be a virtual machine with its own Ctrl+C handling) never loses its
  // SIGINT: its interrupts come through that call as well.
  const uint32_t mode = JIX_GetModeWord();
  if (!(mode & (JIX_MODE_NOCMDLINE | JIX_MODE_DEVENV)) && ::isatty(0)) os_catch_interrupt(interrupt_key);
}

bool win_hotkey_arrived() { return g_interrupt_key.exchange(false); }

void win_ole_uninitialize() {
  // COM is never initialised on this platform.
}

}  // namespace jix
