// The start and the end of the GUI layer (w_init.hpp).
#include "windows/gui/w_init.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "compiler/interp/executive.hpp"
#include "dgdevices/window/gr_win.hpp"
#include "host/os.hpp"
#include "host/prefs.hpp"
#include "host/uicb.hpp"
#include "jix_export.h"
#include "ograph/dest/window/win_dev.hpp"
#include "widgets/widgets.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"
#include "windows/gui/w_main.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

int JIX_WinNotifyEnabled = 0;

namespace jix {
namespace {

void *g_main_window = nullptr;
bool g_gui_initialised = false;
bool g_process_exiting = false;
std::vector<std::uint32_t> g_grey_ramp;
bool g_grey_ramp_made = false;

// Set by the interrupt key, taken by the next poll.
std::atomic<bool> g_interrupt_key{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt signal handler stores it");

// Runs in the signal handler: only lock-free stores and a write to the wake
// pipe, which ends the wait of the pump.
void interrupt_key() {
  g_interrupt_key.store(true);
  request_interrupt();
  winsys::wake();
}

// A box that could not be shown goes to standard error, so that its text is
// not lost.
void box_or_stderr(const char *title, const char *text, winsys::BoxIcon icon, bool foreground) {
  const std::string t = title ? title : "";
  const std::string s = text ? text : "";
  if (winsys::message_box(t, s, icon, foreground)) return;
  if (t.empty())
    std::fprintf(stderr, "%s\n", s.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", t.c_str(), s.c_str());
  std::fflush(stderr);
}

// The layer serves the boxes and the bell only where the core runs as a
// window program and a display (or a headless one) is there.
bool serves_boxes() { return win_pump_mode() && winsys::display_available(); }

}  // namespace

void *win_main_window() { return g_main_window; }

bool win_pump_mode() {
  return JIX_GetModeWord() & (JIX_MODE_RUNTIME | JIX_MODE_NOCMDLINE | JIX_MODE_OPSERVER | JIX_MODE_DEVENV);
}

bool win_gui_initialised() { return g_gui_initialised; }

bool win_hotkey_arrived() {
  const bool key = g_interrupt_key.exchange(false);
  // Ctrl+Break on a window: only the main thread asks the window system.
  const bool window_key = JIX_ThreadIsMain() && winsys::take_break_key();
  return key || window_key;
}

const std::vector<std::uint32_t> &win_grey_ramp() { return g_grey_ramp; }

void win_process_exiting() { g_process_exiting = true; }

}  // namespace jix

using namespace jix;

void JIX_WinMeasureDisplay() { win_measure_display(); }

extern "C" {

void JIX_WinInitMainWindow(void *main_window) {
  g_main_window = main_window;
  if (g_gui_initialised) return;
  // An X display is measured at its first need (win_display_needed), so
  // that a session that draws nothing never connects to it.
  win_measure_display_if_free();
  JIX_WinScreenInit();
  if (!serves_boxes()) return;
  // A callback the host registered before stays in force.
  if (JIX_UICB_MODALMSG before = JIX_UicbRegModalMsg(JIX_WinModalMessageBox)) JIX_UicbRegModalMsg(before);
}

void JIX_WinScreenInit(void) {
  JIX_PrefRegCommitCBJIX_GR_WIN_RETAIN([] { JIX_WinScreenRetainCommit(); });
  JIX_WinScreenRetainCommit();
}

int JIX_WinScreenRetainCommit(void) {
  const auto retain = static_cast<int32_t>(JIX_PrefValueJIX_GR_WIN_RETAIN());
  win_state().retain_default = retain;
  return retain;
}

void JIX_WinModalMessageBox(const char *title, const char *text, int, int) {
  box_or_stderr(title, text, winsys::BoxIcon::kWarning, false);
}

void JIX_WinRuntimeErrorBox(const char *text) {
  // The quit the box is followed by elsewhere has no receiver here: a host's
  // main window belongs to another program, and a runtime ends after its
  // error anyway.
  box_or_stderr("Runtime Error", text, winsys::BoxIcon::kError, true);
}

void JIX_WinRingBell(void) {
  if (winsys::ring_bell()) return;
  if (::isatty(2)) {
    const char bell = '\a';
    const ssize_t ignored = ::write(2, &bell, 1);
    (void)ignored;
  }
}

void JIX_WinInitGUI(void) {
  if (g_gui_initialised) return;
  // A console host that reads its own command line gets no pump.
  if (win_pump_mode()) JIX_UicbRegYield(JIX_WinYield);
  JIX_ExitRegister(JIX_WinExitHandler);
  if (serves_boxes()) {
    JIX_UicbRegRuntimeError(JIX_WinRuntimeErrorBox);
    JIX_UicbRegRingBell(JIX_WinRingBell);
  }
  // The native-window layer registers nothing up front: each window names
  // its class when it is made.
  g_gui_initialised = true;
  win_install_key_filter();
  // While a program runs, the toolkit's windows show what the devices drew.
  winsys::set_before_paint(win_show_drawings);
  JIX_WinNotifyEnabled = 1;
  JIX_WinInitPalette(g_main_window);
  // The interrupt key is the terminal's (SIGINT), taken only when this
  // process reads its own command line from a terminal: an embedding host
  // keeps its signals and interrupts through JIX_BailOut(1). A
  // development-environment host (which may be a virtual machine with its
  // own Ctrl+C handling) never loses its SIGINT either. Ctrl+Break on a
  // window of the toolkit is taken by the window system's pump.
  const uint32_t mode = JIX_GetModeWord();
  if (!(mode & (JIX_MODE_NOCMDLINE | JIX_MODE_DEVENV)) && ::isatty(0)) os_catch_interrupt(interrupt_key);
}

int JIX_WinInitPalette(void *) {
  if (!g_grey_ramp_made) {
    const int n = win_device().table_size > 0 ? static_cast<int>(win_device().table_size) : 256;
    try {
      std::vector<std::uint32_t> ramp(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint32_t>(static_cast<float>(i) / static_cast<float>(n) * 255.0f);
        ramp[static_cast<std::size_t>(i)] = v << 16 | v << 8 | v;
      }
      g_grey_ramp = std::move(ramp);
      g_grey_ramp_made = true;
    } catch (const std::bad_alloc &) {
      box_or_stderr("JIX", "Unable to create initial palette.  Exiting...", winsys::BoxIcon::kError, false);
      return -1;
    }
  }
  // A palette display keeps the palette the WIN device gives it; the ramp
  // is what the graphics windows and the clipboard share. Nothing is
  // current before the first window.
  if (win_window_count() == 0) {
    JIX_WIN_STATE &s = win_state();
    s.target = nullptr;
    s.target_hwnd = winsys::kNoWindow;
  }
  return 1;
}

void JIX_WinExitHandler(void) {
  if (g_process_exiting) {
    // The window system's objects may be gone before this handler runs:
    // they are left to the process.
    g_gui_initialised = false;
    return;
  }
  JIX_WinSetBusyCursor(1);
  JIX_WINResetClassCursor();
  JIX_WidgetDestroyAll(1);
  UnregisterPropertySheetClasses();
  win_services_exit();
  JIX_WinFreeCursors();
  JIX_WinSetBusyCursor(0);
  g_gui_initialised = false;
}

void JIX_WinOleUninitialize(void) {
  // COM is never initialised on this platform.
}

}  // extern "C"
