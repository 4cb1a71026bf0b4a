// The WIN cursor slot (CURSOR and TVCRS): moving and reading the pointer,
// waiting for a press, a release or any change, hiding and showing the
// cursor, and the class cursor reset at exit.
#include <algorithm>
#include <cstdint>

#include "dgdevices/window/gr_win.hpp"
#include "host/uicb.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {

constexpr const char *kClassName = "JIXL1GraphicWindow";

// While the cursor is hidden: the blank cursor in use and the class cursor
// it replaced.
winsys::CursorId g_blank = 0;
winsys::CursorId g_hidden_previous = 0;

void hide_cursor() {
  static const uint16_t kEmpty[16] = {};
  g_blank = winsys::create_cursor(kEmpty, kEmpty, 0, 0);
  g_hidden_previous = winsys::set_class_cursor(kClassName, g_blank);
}

void show_cursor() {
  winsys::set_class_cursor(kClassName, g_hidden_previous);
  if (g_blank) winsys::destroy_cursor(g_blank);
  g_blank = 0;
  g_hidden_previous = 0;
}

// BUTTON from the buttons held now: Control with the left button gives 2.
int buttons_now() {
  unsigned held = winsys::buttons_and_keys_held();
  if ((held & winsys::kStateLeft) && (held & winsys::kStateControl)) return 2;
  int b = 0;
  if (held & winsys::kStateLeft) b |= 1;
  if (held & winsys::kStateMiddle) b |= 2;
  if (held & winsys::kStateRight) b |= 4;
  return b;
}

void read_position(winsys::WindowId window, JIX_MOUSE *mouse) {
  JIX_DEVICE &d = win_device();
  int x = -1, y = -1;
  if (!winsys::pointer_position(window, &x, &y) || x < 0 || x >= d.x_size || y < 0 || y >= d.y_size) {
    mouse->x = mouse->y = -1;
  } else {
    mouse->x = x;
    mouse->y = d.y_size - y - 1;
  }
}

// Waits in the given mode until the window procedure ends the wait or an
// interrupt comes. The input already queued is dispatched first, so that a
// press made before the wait cannot end it.
void wait_for(int mode, JIX_MOUSE *mouse) {
  JIX_WIN_STATE &s = win_state();
  JIX_WIN_CURSOR_WAIT &c = s.cursor;
  c.waiting = 0;
  for (int i = 0; i < 1000 && winsys::pump_messages(); ++i) {
  }
  c.start = static_cast<int64_t>(winsys::tick_count());
  c.mode = mode;
  c.waiting = 1;
  // The host's loop may dispatch the messages; whatever is left the wait
  // dispatches itself.
  JIX_UicbYield(0);
  while (c.waiting) {
    if (JIX_BailOut(0)) break;
    if (win_device().window < 0) break;
    winsys::wait_message(50);
  }
  const bool ended = !c.waiting;
  c.waiting = 0;
  c.mode = 0;
  JIX_DEVICE &d = win_device();
  if (ended) {
    mouse->x = c.x;
    mouse->y = d.y_size - c.y - 1;
    mouse->button = c.button;
  }
  mouse->time = static_cast<JIX_LONG>(c.start);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_WINCursor(int function, JIX_MOUSE *mouse) {
  JIX_DEVICE &d = win_device();
  JIX_WIN_STATE &s = win_state();
  if (d.window < 0) d.window_rtn(0, nullptr, nullptr);
  if (d.empty) d.empty();
  if (!(s.target_flags & JIX_WIN_F_NATIVE) || !s.target_hwnd)
    JIX_Message(JIX_M_WINDOW_NOPIXMAP, MSG_LONGJMP, d.window);
  const winsys::WindowId window = s.target_hwnd;
  if (function == 4) {
    if (s.cursor.shown) {
      hide_cursor();
      s.cursor.shown = 0;
    }
    return;
  }
  if (!s.cursor.shown) {
    show_cursor();
    s.cursor.shown = 1;
  }
  JIX_WinSetBusyCursor(0);
  switch (function) {
    case 1: winsys::warp_pointer(window, mouse->x, d.y_size - mouse->y - 1); break;
    case 2:
      read_position(window, mouse);
      mouse->button = buttons_now();
      break;
    case 3:
      mouse->button = buttons_now();
      if (mouse->button) {
        read_position(window, mouse);
        break;
      }
      wait_for(3, mouse);
      break;
    case 6:
    case 7:
    case 8: wait_for(function, mouse); break;
    default: break;
  }
}

void JIX_WINResetClassCursor(void) {
  if (g_blank) {
    winsys::set_class_cursor(kClassName, 0);
    winsys::destroy_cursor(g_blank);
    if (g_hidden_previous) winsys::destroy_cursor(g_hidden_previous);
    g_blank = g_hidden_previous = 0;
    return;
  }
  winsys::CursorId old = winsys::set_class_cursor(kClassName, 0);
  if (old) winsys::destroy_cursor(old);
}

}  // extern "C"
