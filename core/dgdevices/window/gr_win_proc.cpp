// The window procedure of the class JIXL1GraphicWindow: sizes and backing
// stores kept in step with the window, repainting, the input of draw widgets
// as their events, typing in other windows forwarded to the command line,
// and the end of the cursor slot's waits.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dgdevices/window/gr_win.hpp"
#include "host/uicb.hpp"
#include "widgets/widgets.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/gui/win_services.hpp"

namespace jix {
namespace {

// The character message handed to the host with a typed character.
constexpr unsigned kCharMessage = 0x0102;

// The buttons of a press or a motion: Control with the left button gives
// 2 alone; else 1 left, 2 middle, 4 right.
int held_buttons(unsigned state, int button) {
  const bool left = (state & winsys::kStateLeft) || button == winsys::kButtonLeft;
  if (left && (state & winsys::kStateControl)) return 2;
  int b = left ? 1 : 0;
  if ((state & winsys::kStateMiddle) || button == winsys::kButtonMiddle) b |= 2;
  if ((state & winsys::kStateRight) || button == winsys::kButtonRight) b |= 4;
  return b;
}

// Ends the cursor wait when the message is one it waits for. True when it
// did.
bool cursor_wait_message(int index, const winsys::Message &m) {
  JIX_WIN_CURSOR_WAIT &c = win_state().cursor;
  if (!c.waiting || index != win_device().window || static_cast<int64_t>(m.time) < c.start) return false;
  int buttons = 0;
  switch (m.kind) {
    case winsys::MsgKind::kButtonDown:
      if (c.mode != 3 && c.mode != 8 && c.mode != 6) return false;
      buttons = held_buttons(m.key_state, m.button);
      break;
    case winsys::MsgKind::kMouseMove:
      if (c.mode != 6) return false;
      buttons = held_buttons(m.key_state, 0);
      break;
    case winsys::MsgKind::kButtonUp:
      if (c.mode != 7 && c.mode != 6) return false;
      buttons = (m.key_state & winsys::kStateLeft) && (m.key_state & winsys::kStateControl) ? 2 : m.button;
      break;
    default: return false;
  }
  c.waiting = 0;
  c.x = static_cast<int16_t>(m.x);
  c.y = static_cast<int16_t>(m.y);
  c.button = buttons;
  return true;
}

// The size message: the device's sizes and the record's image follow the
// new client size.
long on_size(int index, JIX_WIN_WINDOW *w, const winsys::Message &m) {
  if (m.minimized) return 1;
  JIX_DEVICE &d = win_device();
  if (index == d.window) {
    d.x_size = d.x_vsize = m.width;
    d.y_size = d.y_vsize = m.height;
    JIX_WINSetAspect();
  }
  if (!w) return 0;
  const int width = std::max(m.width, 1), height = std::max(m.height, 1);
  JIX_WIN_DC *store = w->retain ? &w->backing : &w->window_dc;
  JIX_WIN_BITMAP *saved = w->retain ? &w->backing_saved : nullptr;
  if (*store && (*store)->image() && (*store)->image()->width() == width && (*store)->image()->height() == height)
    return 0;
  JIX_WIN_DC grown = win_regrow_context(*store, saved, width, height);
  if (!grown) {
    winsys::post_close(m.window);
    JIX_Message(JIX_M_CNTGETMEM, MSG_RET, "For backing store");
    return 0;
  }
  *store = grown;
  if (index == d.window) win_state().target = grown;
  return 0;
}

// The windows whose paint message is being handled: dispatching pending
// messages while painting can deliver the same window's next paint, which
// then only shows the picture and dispatches nothing.
std::vector<JIX_WIN_HWND> g_painting;

struct PaintGuard {
  JIX_WIN_HWND window;
  bool entered;
  explicit PaintGuard(JIX_WIN_HWND w)
      : window(w), entered(std::find(g_painting.begin(), g_painting.end(), w) == g_painting.end()) {
    if (entered) g_painting.push_back(w);
  }
  ~PaintGuard() {
    if (entered) g_painting.erase(std::find(g_painting.begin(), g_painting.end(), window));
  }
  PaintGuard(const PaintGuard &) = delete;
  PaintGuard &operator=(const PaintGuard &) = delete;
};

// Shows an iconic window's backing store, less its last row and column,
// stretched over the client area.
void paint_iconic(JIX_WIN_WINDOW *w) {
  RasterImage *store = w->backing->image();
  int width = 0, height = 0;
  if (!store || !winsys::client_size(w->hwnd, &width, &height) || width <= 0 || height <= 0) return;
  const int sw = std::max(store->width() - 1, 1), sh = std::max(store->height() - 1, 1);
  RasterImage shown(width, height, store->format());
  RasterContext dc;
  if (w->backing->palette()) dc.select_palette(w->backing->palette());
  dc.select_image(&shown);
  raster_stretch_blt(dc, 0, 0, width, height, w->backing, 0, 0, sw, sh, kRopSrcCopy);
  dc.select_image(nullptr);
  winsys::ImageView view;
  view.width = width;
  view.height = height;
  if (shown.format() == RasterFormat::kIndex8) {
    view.data = shown.index_row(0);
    view.stride = width;
    view.bits = 8;
  } else {
    view.data = shown.rgb_row(0);
    view.stride = static_cast<long>(width) * 4;
    view.bits = 32;
  }
  winsys::present(w->hwnd, view, winsys::Rect{0, 0, width, height});
}

// The paint message: the picture is shown from the backing store (stretched
// when iconic) or the drawing image; then pending messages are dispatched
// unless this window is already painting further up the stack.
long on_paint(JIX_WIN_HWND window, JIX_WIN_WINDOW *w, const winsys::Message &m) {
  if (!w) return 0;
  JIX_WIN_STATE &s = win_state();
  if (!s.display_dc) s.display_dc = win_record_context(w);
  // Nothing is drawn while the user moves or sizes the widget's base.
  WIDGET_REC *draw = JIX_WINDrawWidget(window);
  if (draw && draw->top && (draw->top->state & WSTATE_SIZE_MOVE)) return 1;
  const PaintGuard guard(window);
  if (!w->backing) {
    // Without a backing store the window shows its drawing image, and a
    // draw widget's program is told to draw again.
    if (JIX_WINDrawSelects(draw, WOPT_EXPOSE_EVENTS)) {
      JIX_WIN_DRAW_EVENT e;
      e.type = JIX_DRAW_EV_EXPOSE;
      JIX_WINPostDrawEvent(draw, e);
    }
    win_present(w, m.rect);
    if (guard.entered) JIX_WinPumpMessages();
    return 1;
  }
  if (winsys::is_iconic(window))
    paint_iconic(w);
  else
    win_present(w, m.rect);
  if (guard.entered) JIX_WinPumpMessages();
  return 0;
}

constexpr uint64_t kKeyboardEvents = WOPT_KEYBOARD_EVENTS | WOPT_KEYBOARD_EVENTS_2;

// The position of the last motion event posted.
JIX_WIN_HWND g_motion_window = winsys::kNoWindow;
int g_motion_x = -1, g_motion_y = -1;

}  // namespace
}  // namespace jix

using namespace jix;

WIDGET_REC *JIX_WINDrawWidget(JIX_WIN_HWND window) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  return w && w->type == WIDGET_T_DRAW ? w : nullptr;
}

bool JIX_WINDrawSelects(const WIDGET_REC *w, uint64_t options) { return w && (w->options & options); }

void JIX_WINPostDrawEvent(WIDGET_REC *w, const JIX_WIN_DRAW_EVENT &event) {
  WIDGET_EVENT_NODE *n = JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET);
  JIX_igWindowClearEventState(n);
  JIX_WinEventPut(n, kDrawEventType, static_cast<JIX_INT>(event.type));
  JIX_WinEventPut(n, kDrawEventX, static_cast<JIX_LONG>(event.x));
  JIX_WinEventPut(n, kDrawEventY, static_cast<JIX_LONG>(event.y));
  JIX_WinEventPut(n, kDrawEventPress, static_cast<UCHAR>(event.press));
  JIX_WinEventPut(n, kDrawEventRelease, static_cast<UCHAR>(event.release));
  JIX_WinEventPut(n, kDrawEventClicks, static_cast<JIX_LONG>(event.clicks));
  JIX_WinEventPut(n, kDrawEventModifiers, static_cast<JIX_LONG>(event.modifiers));
  JIX_WinEventPut(n, kDrawEventCh, static_cast<UCHAR>(event.ch));
  JIX_WinEventPut(n, kDrawEventKey, static_cast<JIX_LONG>(event.key));
}

void JIX_WINPostMouseEvent(WIDGET_REC *w, const winsys::Message &m, int type, int clicks, int y) {
  JIX_WIN_DRAW_EVENT e;
  e.type = type;
  e.x = m.x;
  e.y = y;
  e.clicks = clicks;
  e.modifiers = JIX_WinModifierState(m.key_state);
  if (type == JIX_DRAW_EV_PRESS)
    e.press = m.button;
  else if (type == JIX_DRAW_EV_RELEASE)
    e.release = m.button;
  JIX_WINPostDrawEvent(w, e);
}

bool JIX_WINNewMotion(JIX_WIN_HWND window, int x, int y) {
  if (window == g_motion_window && x == g_motion_x && y == g_motion_y) return false;
  g_motion_window = window;
  g_motion_x = x;
  g_motion_y = y;
  return true;
}

void JIX_WINQueueTextEvents(WIDGET_REC *w, JIX_WIN_HWND window, const std::u16string &text, int x, int y) {
  for (char16_t ch : text) {
    JIX_WIN_DRAW_EVENT e;
    e.type = JIX_DRAW_EV_KEY;
    e.key = ch;
    e.x = x;
    e.y = JIX_WINFlipY(window, y);
    e.press = 1;
    JIX_WINPostDrawEvent(w, e);
  }
}

int JIX_WINFlipY(JIX_WIN_HWND window, int y) {
  int width = 0, height = 0;
  winsys::client_size(window, &width, &height);
  return height - y - 1;
}

extern "C" {

long JIX_WINWindowProc(JIX_WIN_HWND window, const winsys::Message &m) {
  JIX_WIN_STATE &s = win_state();
  const int index = static_cast<int>(winsys::window_word(window));
  WIDGET_REC *draw = JIX_WINDrawWidget(window);
  JIX_WIN_WINDOW *w = win_window_lookup(index);
  if (w && (w->flags & JIX_WIN_F_NATIVE) && !w->hwnd && m.kind == winsys::MsgKind::kCreate) w->hwnd = window;
  // A record of the same index that belongs to another window is not ours.
  if (w && w->hwnd != window) w = nullptr;
  switch (m.kind) {
    case winsys::MsgKind::kCreate: winsys::set_window_word(window, index); return 0;
    case winsys::MsgKind::kDestroy:
      // A draw widget's window destroyed from outside the widget layer
      // (WDELETE) takes its widget with it: nothing is left that reaches the
      // window. The layer's own destruction of a widget, and a creation that
      // failed, destroy the record themselves.
      if (draw && JIX_WinNotifyEnabled && (draw->state & WSTATE_REALIZED) && !(draw->state & WSTATE_DESTROYING)) {
        JIX_WinPropRemove(JIX_WinPropGetLinkedWindow(window));
        JIX_WinPropRemove(window);
        JIX_WinWidgetRevokeDropTarget(draw);
        JIX_WidgetDestroy(draw, 0);
      }
      if (w) JIX_WINWindowFree(index, 0);
      return 0;
    case winsys::MsgKind::kSize: return on_size(index, w, m);
    case winsys::MsgKind::kPaint: return on_paint(window, w, m);
    case winsys::MsgKind::kKeyDown:
    case winsys::MsgKind::kKeyUp:
      // Control+C copies the window's picture to the clipboard.
      if (m.kind == winsys::MsgKind::kKeyDown && m.vkey == 'C' && (m.key_state & winsys::kStateControl)) {
        JIX_WinExportGraphicsWindow(index, 0);
        return 1;
      }
      if (!JIX_WINDrawSelects(draw, kKeyboardEvents)) return 1;
      JIX_WINQueueKeyEvent(draw, window, m.vkey, &m, s.cursor.last_x, s.cursor.last_y,
                           m.kind == winsys::MsgKind::kKeyDown ? 1 : 0);
      return 0;
    case winsys::MsgKind::kFocusIn:
    case winsys::MsgKind::kFocusOut: JIX_WinWidgetFocusChanged(nullptr, window, m); return 1;
    case winsys::MsgKind::kChar:
      if (((m.ch == 'c' || m.ch == 'C') && (m.key_state & winsys::kStateControl)) || m.ch == 16 || m.ch == 17 ||
          m.ch == 18 || m.ch == 20)
        return 1;
      // A draw widget's keys were its events as they went down; typing in
      // any other graphics window goes to the command line.
      if (!JIX_WINDrawSelects(draw, kKeyboardEvents))
        JIX_UicbSendInputMessage(kCharMessage, static_cast<JIX_MEMINT>(m.ch), static_cast<JIX_MEMINT>(m.key_data));
      return 0;
    case winsys::MsgKind::kImeCommit:
      if (!JIX_WINDrawSelects(draw, kKeyboardEvents) || m.text16.empty()) return 1;
      JIX_WINQueueTextEvents(draw, window, m.text16, s.cursor.last_x, s.cursor.last_y);
      return 0;
    case winsys::MsgKind::kMouseMove: {
      SetTrackingWidget(draw);
      bool posted = false;
      if ((m.x != s.cursor.last_x || m.y != s.cursor.last_y) && JIX_WINDrawSelects(draw, WOPT_MOTION_EVENTS) &&
          JIX_WINNewMotion(window, m.x, m.y)) {
        JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_MOTION, 0, JIX_WINFlipY(window, m.y));
        posted = true;
      }
      s.cursor.last_x = m.x;
      s.cursor.last_y = m.y;
      const bool ended = cursor_wait_message(index, m);
      return ended || posted ? 0 : 1;
    }
    case winsys::MsgKind::kButtonDown: {
      bool posted = false;
      if (draw) winsys::set_focus(window);
      if (JIX_WINDrawSelects(draw, WOPT_BUTTON_EVENTS)) {
        JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_PRESS, 1, JIX_WINFlipY(window, m.y));
        winsys::capture_mouse(window);
        posted = true;
      }
      const bool ended = cursor_wait_message(index, m);
      return ended || posted ? 0 : 1;
    }
    case winsys::MsgKind::kButtonUp: {
      bool posted = false;
      if (JIX_WINDrawSelects(draw, WOPT_BUTTON_EVENTS)) {
        winsys::release_capture();
        JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_RELEASE, 1, JIX_WINFlipY(window, m.y));
        posted = true;
      }
      const bool ended = cursor_wait_message(index, m);
      return ended || posted ? 0 : 1;
    }
    case winsys::MsgKind::kDoubleClick:
      if (!JIX_WINDrawSelects(draw, WOPT_BUTTON_EVENTS)) return 1;
      JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_PRESS, 2, std::max(0, JIX_WINFlipY(window, m.y)));
      return 0;
    case winsys::MsgKind::kWheel: return JIX_igWindowMouseEvent(window, m) ? 0 : 1;
    default: return 1;
  }
}

int JIX_WINKeyToChar(int vkey, const winsys::Message *key_data, int *ch, int *modifiers) {
  unsigned state = key_data ? key_data->key_state : winsys::buttons_and_keys_held();
  int mods = 0;
  if (state & winsys::kStateShift) mods |= 1;
  if (state & winsys::kStateControl) mods |= 2;
  if (winsys::caps_lock_on()) mods |= 4;
  if (state & winsys::kStateAlt) mods |= 8;
  if (modifiers) *modifiers = mods;
  // Exactly one character from the key's text.
  if (key_data && !key_data->text.empty()) {
    const auto *t = reinterpret_cast<const unsigned char *>(key_data->text.data());
    const size_t n = key_data->text.size();
    uint32_t cp = 0;
    size_t len = 0;
    if (t[0] < 0x80) {
      cp = t[0];
      len = 1;
    } else if ((t[0] & 0xE0) == 0xC0 && n >= 2) {
      cp = (t[0] & 0x1Fu) << 6 | (t[1] & 0x3Fu);
      len = 2;
    } else if ((t[0] & 0xF0) == 0xE0 && n >= 3) {
      cp = (t[0] & 0x0Fu) << 12 | (t[1] & 0x3Fu) << 6 | (t[2] & 0x3Fu);
      len = 3;
    } else if ((t[0] & 0xF8) == 0xF0 && n >= 4) {
      cp = (t[0] & 0x07u) << 18 | (t[1] & 0x3Fu) << 12 | (t[2] & 0x3Fu) << 6 | (t[3] & 0x3Fu);
      len = 4;
    }
    if (len == n && vkey != winsys::kVkDelete) {
      *ch = static_cast<int>(cp);
      return 1;
    }
  }
  switch (vkey) {
    case winsys::kVkShift: *ch = 1; return 0;
    case winsys::kVkControl: *ch = 2; return 0;
    case winsys::kVkCapital: *ch = 3; return 0;
    case winsys::kVkAlt: *ch = 4; return 0;
    case winsys::kVkLeft: *ch = 5; return 0;
    case winsys::kVkRight: *ch = 6; return 0;
    case winsys::kVkUp: *ch = 7; return 0;
    case winsys::kVkDown: *ch = 8; return 0;
    case winsys::kVkPrior: *ch = 9; return 0;
    case winsys::kVkNext: *ch = 10; return 0;
    case winsys::kVkHome: *ch = 11; return 0;
    case winsys::kVkEnd: *ch = 12; return 0;
    case winsys::kVkDelete: *ch = 127; return 1;
    default: *ch = 0; return 0;
  }
}

void JIX_WINQueueKeyEvent(void *widget, JIX_WIN_HWND window, int vkey, const winsys::Message *key_data, int x, int y,
                          int key_down) {
  // Key events go to draw widgets only; a plain window has none.
  auto *w = static_cast<WIDGET_REC *>(widget);
  if (!w) return;
  JIX_WIN_DRAW_EVENT e;
  const int is_char = JIX_WINKeyToChar(vkey, key_data, &e.ch, &e.modifiers);
  if (is_char) {
    e.type = JIX_DRAW_EV_CHARACTER;
  } else {
    // The modifier keys alone (codes 1 to 4) only when they are selected.
    if (e.ch == 0 || (e.ch <= 4 && !(w->options & WOPT_KEYBOARD_EVENTS_2))) return;
    e.type = JIX_DRAW_EV_KEY;
    e.key = e.ch;
    e.ch = 0;
  }
  e.x = x;
  e.y = JIX_WINFlipY(window, y);
  e.press = key_down ? 1 : 0;
  e.release = key_down ? 0 : 1;
  JIX_WINPostDrawEvent(w, e);
}

}  // extern "C"
