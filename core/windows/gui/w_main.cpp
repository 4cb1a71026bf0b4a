// The GUI layer's message pump and accelerator pass (w_main.hpp).
#include "windows/gui/w_main.hpp"

#include "host/timers.hpp"
#include "ograph/dest/window/gr_win_og.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace {

constexpr JIX_ULONG kLoopRunning = 0x20;
constexpr JIX_ULONG kBlockingWaits = 0x10 | 0x8;
constexpr unsigned kHotKeyPoll = 0x80000000u;
constexpr unsigned kKeyDown = 0x100, kSysKeyDown = 0x104;

// One wait of the pump: short while a display is there (its windows'
// messages and the headless queue are looked at again), else long; the
// timers' event and the wake pipe end it early.
constexpr int kDisplayWaitMs = 20;
constexpr int kNoDisplayWaitMs = 1000;

JIX_WIN_ACCEL_TRANSLATE g_translate = nullptr;

// The interrupt key raises the interrupt; true when it was pressed.
bool interrupt_if_hot_key() {
  if (!jix::win_hotkey_arrived()) return false;
  JIX_BailOut(1);
  return true;
}

bool key_filter(jix::winsys::WindowId window, const jix::winsys::Message &message) {
  JIX_WIN_KEY_MESSAGE m{};
  m.window = window;
  m.message = (message.key_state & jix::winsys::kStateAlt) ? kSysKeyDown : kKeyDown;
  m.vkey = message.vkey;
  m.key_state = message.key_state;
  return JIX_WinPreTranslateWidgetMessage(&m, nullptr) != 0;
}

}  // namespace

JIX_WIN_ACCEL_TRANSLATE JIX_WinSetAccelTranslator(JIX_WIN_ACCEL_TRANSLATE translate) {
  const JIX_WIN_ACCEL_TRANSLATE before = g_translate;
  g_translate = translate;
  return before;
}

namespace jix {
void win_install_key_filter() { winsys::set_key_filter(key_filter); }
}  // namespace jix

extern "C" {

void JIX_WinYield(int flags) {
  if (!JIX_ThreadIsMain()) return;
  if (JIX_WinEventFlags & kLoopRunning) return;  // that loop dispatches itself
  if (static_cast<unsigned>(flags) & kHotKeyPoll) {
    interrupt_if_hot_key();
    return;
  }
  // Reached from a window procedure inside the core's own pass over the
  // messages, which holds back the paints of object-graphics windows (they
  // are queued again until it ends): one pass, as a drain would never end.
  if (jix::win_paints_held()) {
    JIX_AsyncTimerInvokeCallbacks();
    if (!interrupt_if_hot_key()) JIX_WinPumpMessages();
    return;
  }
  for (;;) {
    JIX_AsyncTimerInvokeCallbacks();
    if (interrupt_if_hot_key()) return;
    const bool delivered = jix::winsys::pump_messages();
    jix::win_dispatch_it_events();
    const JIX_ULONG w = JIX_WinEventFlags;
    if (w & kLoopRunning) return;
    if (delivered) continue;
    if (!(w & kBlockingWaits)) return;  // the queue is drained
    // An interrupt asked for (by the key, or from another thread through
    // JIX_BailOut, whose wake byte ends the wait) ends the blocking wait.
    if (JIX_BailOut(0)) return;
    jix::win_idle_pass(nullptr, 0, jix::winsys::display_available() ? kDisplayWaitMs : kNoDisplayWaitMs, false);
    if (JIX_BailOut(0)) return;
  }
}

int JIX_WinPreTranslateWidgetMessage(const JIX_WIN_KEY_MESSAGE *message, int *found) {
  if (found) *found = 0;
  if (!message) return 0;
  const unsigned kind = message->message & 0xFFFFu;
  if (kind != kKeyDown && kind != kSysKeyDown) return 0;
  WIDGET_REC *widget = nullptr;
  for (jix::winsys::WindowId w = message->window; w != jix::winsys::kNoWindow && !widget;
       w = jix::winsys::parent_window(w))
    widget = JIX_WinWidgetFromWindow(w);
  if (found) *found = widget ? 1 : 0;
  if (!widget || !widget->top || !g_translate) return 0;
  return g_translate(widget->top, message) ? 1 : 0;
}

}  // extern "C"
