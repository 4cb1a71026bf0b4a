// The window procedures of object-graphics windows (gr_win_og.hpp). The
// input of a drawing window becomes the events of the draw widget it belongs
// to, then the interactive-tools events of its destination object.
#include "ograph/dest/window/gr_win_og.hpp"

#include <algorithm>
#include <cstdlib>

#include "dgdevices/window/gr_win.hpp"
#include "host/uicb.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/gdest_read.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "runtime/names/ident.hpp"
#include "ograph/roi/itevent.hpp"
#include "windows/controls/w_draw.hpp"
#include "windows/gui/w_events.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/controls/wid_w_view.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

bool g_holding_paints = false;
bool g_paint_held = false;

// The last mouse position a drawing window saw (window coordinates).
int g_last_x = 0, g_last_y = 0;

// The character message handed to the host with a typed character.
constexpr unsigned kCharMessage = 0x0102;

JIX_WINDOW_CONTEXT *context_of(ws::WindowId window) {
  auto *c = static_cast<JIX_WINDOW_CONTEXT *>(JIX_WinPropGetGraphicsData(window));
  return c && JIX_WindowDSIsOpen(c) ? c : nullptr;
}

// The destination object of the context, when it exists and has its device.
JIX_HEAPVAR *object_of(const JIX_WINDOW_CONTEXT *c) {
  JIX_HEAPVAR *obj = c && c->ds.owner ? JIX_HeapVarHashFind(static_cast<JIX_HVID>(c->ds.owner)) : nullptr;
  return obj && !(obj->flags & JIX_HV_DESTROYING) ? obj : nullptr;
}

bool it_window(JIX_HEAPVAR *obj) { return obj && gr_has_class(obj, kPredef_JIXITWINDOW); }

// An it-window object whose context wants the events of bit.
JIX_HEAPVAR *it_target(const JIX_WINDOW_CONTEXT *c, uint32_t bit) {
  if (!c || !(c->event_mask & bit)) return nullptr;
  JIX_HEAPVAR *obj = object_of(c);
  return it_window(obj) ? obj : nullptr;
}

// Empties the device cache of the context's destination while its
// rendering context can be made current.
void free_device_objects(JIX_WINDOW_CONTEXT *c) {
  if (!c->rendering_context) return;
  JIX_HEAPVAR *dest = JIX_igSrcDestFindByDevice(&c->ds);
  if (dest && !(dest->flags & JIX_HV_STALE)) JIX_igSrcDestCacheClear(dest);
}

int client_height(ws::WindowId window) {
  int w = 0, h = 0;
  ws::client_size(window, &w, &h);
  return h;
}

// y counted from the bottom of the client area.
int flip(ws::WindowId window, int y) { return std::max(0, client_height(window) - 1 - y); }

void queue(JIX_HEAPVAR *obj, int kind, void (*fill)(JIX_IT_EVENT &, const void *), const void *data) {
  const JIX_HVID id = obj->hvid;
  JIX_IT_EVENT *e = JIX_itEventNewEventRecord(id);
  e->kind = kind;
  if (fill) fill(*e, data);
  JIX_itEventQueueEvent(id, e);
}

void queue_plain(JIX_HEAPVAR *obj, int kind) { queue(obj, kind, nullptr, nullptr); }

void queue_enter(JIX_WINDOW_CONTEXT *c) {
  JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_ENTER_EXIT);
  if (!obj || c->pointer_inside) return;
  c->pointer_inside = 1;
  queue_plain(obj, JIX_IT_EVENT_ENTER);
}

void queue_exit(JIX_WINDOW_CONTEXT *c) {
  JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_ENTER_EXIT);
  if (!obj || !c->pointer_inside) return;
  c->pointer_inside = 0;
  queue_plain(obj, JIX_IT_EVENT_EXIT);
}

struct Mouse {
  int x, y, buttons, modifiers, clicks;
};

void queue_mouse_down(JIX_HEAPVAR *obj, const Mouse &m) {
  queue(
      obj, JIX_IT_EVENT_MOUSEDOWN,
      [](JIX_IT_EVENT &e, const void *d) {
        const auto *m = static_cast<const Mouse *>(d);
        e.u.mouse_down = {m->x, m->y, static_cast<uint16_t>(m->buttons), static_cast<uint32_t>(m->modifiers),
                          static_cast<uint16_t>(m->clicks)};
      },
      &m);
}

// The buttons held as the message gives them (1 left, 2 middle, 4 right).
int held_buttons(unsigned key_state) {
  int b = 0;
  if (key_state & ws::kStateLeft) b |= 1;
  if (key_state & ws::kStateMiddle) b |= 2;
  if (key_state & ws::kStateRight) b |= 4;
  return b;
}

constexpr uint64_t kKeyboardEvents = WOPT_KEYBOARD_EVENTS | WOPT_KEYBOARD_EVENTS_2;

long on_mouse(ws::WindowId window, JIX_WINDOW_CONTEXT *c, const ws::Message &m) {
  const int modifiers = JIX_WinEventModifiers(m.key_state);
  WIDGET_REC *draw = JIX_WINDrawWidget(window);
  const bool buttons = JIX_WINDrawSelects(draw, WOPT_BUTTON_EVENTS);
  switch (m.kind) {
    case ws::MsgKind::kMouseMove: {
      SetTrackingWidget(draw);
      const bool same = m.x == g_last_x && m.y == g_last_y;
      g_last_x = m.x;
      g_last_y = m.y;
      if (same) return 0;
      if (JIX_WINDrawSelects(draw, WOPT_MOTION_EVENTS) && JIX_WINNewMotion(window, m.x, m.y))
        JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_MOTION, 0, JIX_WINFlipY(window, m.y));
      queue_enter(c);
      if (JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_MOTION)) {
        const Mouse at{m.x, flip(window, m.y), 0, modifiers, 0};
        queue(
            obj, JIX_IT_EVENT_MOUSEMOTION,
            [](JIX_IT_EVENT &e, const void *d) {
              const auto *a = static_cast<const Mouse *>(d);
              e.u.motion = {a->x, a->y, static_cast<uint32_t>(a->modifiers)};
            },
            &at);
      }
      return 0;
    }
    case ws::MsgKind::kButtonDown: {
      if (draw) ws::set_focus(window);
      if (buttons) {
        JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_PRESS, 1, JIX_WINFlipY(window, m.y));
        ws::capture_mouse(window);
      }
      JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_BUTTON);
      if (!obj) return buttons ? 0 : 1;
      queue_mouse_down(obj, Mouse{m.x, flip(window, m.y), m.button | held_buttons(m.key_state), modifiers, 1});
      ws::capture_mouse(window);
      return 0;
    }
    case ws::MsgKind::kButtonUp: {
      if (buttons) {
        ws::release_capture();
        JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_RELEASE, 1, JIX_WINFlipY(window, m.y));
      }
      JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_BUTTON);
      if (!obj) return buttons ? 0 : 1;
      ws::release_capture();
      const Mouse up{m.x, flip(window, m.y), m.button, 0, 0};
      queue(
          obj, JIX_IT_EVENT_MOUSEUP,
          [](JIX_IT_EVENT &e, const void *d) {
            const auto *a = static_cast<const Mouse *>(d);
            e.u.mouse_up = {a->x, a->y, static_cast<uint16_t>(a->buttons)};
          },
          &up);
      return 0;
    }
    case ws::MsgKind::kDoubleClick: {
      // Its y counts from the bottom row as every other record's does.
      if (buttons) JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_PRESS, 2, flip(window, m.y));
      JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_BUTTON);
      if (!obj) return buttons ? 0 : 1;
      queue_mouse_down(obj, Mouse{m.x, flip(window, m.y), m.button, modifiers, 2});
      return 0;
    }
    default: return 1;
  }
}

struct Key {
  UCHAR is_ascii, character;
  int32_t key_value, x, y, press, release, modifiers;
};

void queue_key(JIX_HEAPVAR *obj, const Key &k) {
  queue(
      obj, JIX_IT_EVENT_KEYBOARD,
      [](JIX_IT_EVENT &e, const void *d) {
        const auto *k = static_cast<const Key *>(d);
        e.u.keyboard = {k->is_ascii, k->character, static_cast<uint32_t>(k->key_value), k->x, k->y,
                        k->press,    k->release,   static_cast<uint32_t>(k->modifiers)};
      },
      &k);
}

bool control_c(const ws::Message &m) { return (m.key_state & ws::kStateControl) && m.vkey == 'C'; }

long on_key(ws::WindowId window, JIX_WINDOW_CONTEXT *c, const ws::Message &m) {
  JIX_HEAPVAR *obj = object_of(c);
  WIDGET_REC *draw = JIX_WINDrawWidget(window);
  const bool keys = JIX_WINDrawSelects(draw, kKeyboardEvents);
  switch (m.kind) {
    case ws::MsgKind::kKeyDown:
    case ws::MsgKind::kKeyUp: {
      const bool down = m.kind == ws::MsgKind::kKeyDown;
      // Control+C puts the window's picture on the clipboard.
      if (down && control_c(m) && obj) {
        JIX_igWindowReadImage(obj, (JIX_GetInterpreterState() & 0x4) != 0);
        return 0;
      }
      if (keys) JIX_WINQueueKeyEvent(draw, window, m.vkey, &m, g_last_x, g_last_y, down ? 1 : 0);
      JIX_HEAPVAR *target = it_target(c, JIX_WINDOW_EVENT_KEYBOARD);
      if (!target) return keys ? 0 : 1;
      JIX_WinQueueKeyboardEvent(c, target, window, m.vkey, &m, g_last_x, g_last_y, down ? 1 : 0);
      return 0;
    }
    case ws::MsgKind::kChar: {
      const bool control = (m.key_state & ws::kStateControl) != 0;
      // Control+C was taken as the key went down.
      if (control && (m.ch == 'c' || m.ch == 'C' || m.ch == 3)) return 0;
      if (m.ch == 16 || m.ch == 17 || m.ch == 18 || m.ch == 20) return 1;
      // Typing goes to the command line unless the window takes its keys.
      if (!keys && !it_target(c, JIX_WINDOW_EVENT_KEYBOARD))
        JIX_UicbSendInputMessage(kCharMessage, static_cast<JIX_MEMINT>(m.ch), static_cast<JIX_MEMINT>(m.key_data));
      return 0;
    }
    case ws::MsgKind::kImeCommit: {
      if (keys) JIX_WINQueueTextEvents(draw, window, m.text16, g_last_x, g_last_y);
      JIX_HEAPVAR *target = it_target(c, JIX_WINDOW_EVENT_KEYBOARD);
      if (!target) return keys ? 0 : 1;
      const JIX_HVID id = target->hvid;
      for (char16_t ch : m.text16) {
        JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
        if (!hv) break;
        queue_key(hv, Key{2, 0, static_cast<int32_t>(ch), g_last_x, flip(window, g_last_y), 1, 0, 0});
      }
      return 0;
    }
    default: return 1;
  }
}

long on_paint(ws::WindowId window, JIX_WINDOW_CONTEXT *c, const ws::Message &m) {
  // Nothing is drawn while the user moves or sizes the widget's base.
  WIDGET_REC *draw = JIX_WINDrawWidget(window);
  if (draw && draw->top && (draw->top->state & WSTATE_SIZE_MOVE)) return 1;
  if (g_holding_paints) {
    // An undispatched paint stays due: it comes again with the next pass.
    ws::post_message(window, m);
    g_paint_held = true;
    return 0;
  }
  JIX_HEAPVAR *obj = object_of(c);
  if (c->retain_mode == 2) {
    if (JIX_DS_RC_SLOTS *rc = JIX_WindowDSRcSlots(c->ds.table)) {
      const int32_t rect[4] = {m.rect.x, m.rect.y, m.rect.x + m.rect.width, m.rect.y + m.rect.height};
      rc->CopyToDC(c, c->device_context, rect);
    }
    return 0;
  }
  // A finished frame is shown again; never a picture half drawn.
  if (c->software_renderer && c->frame_in_back_buffer && obj && !(obj->flags & JIX_HV_STALE) &&
      !(c->ds.flags & JIX_DS_CTX_F_DRAWING)) {
    const JIX_HVID id = obj->hvid;
    JIX_ERRSTATE es{};
    if (JIX_igSrcDestAcquire(gr_srcdest_data(obj), 1, MSG_SUPPRESS, &es)) {
      if ((obj = JIX_HeapVarHashFind(id))) {
        JIX_igSrcDestFinishFrame(obj);
        JIX_igSrcDestAcquire(gr_srcdest_data(obj), 0, MSG_SUPPRESS, &es);
      }
    }
    return 0;
  }
  if (JIX_HEAPVAR *target = it_target(c, JIX_WINDOW_EVENT_EXPOSE)) {
    int w = 0, h = 0;
    ws::client_size(window, &w, &h);
    const int left = m.rect.x, top = m.rect.y, right = m.rect.x + m.rect.width - 1,
              bottom = m.rect.y + m.rect.height - 1;
    const int32_t e[4] = {std::clamp(left, 0, w), std::clamp(h - bottom - 1, 0, h),
                          std::clamp(right - left + 1, 0, w), std::clamp(bottom - top + 1, 0, h)};
    queue(
        target, JIX_IT_EVENT_EXPOSE,
        [](JIX_IT_EVENT &ev, const void *d) {
          const auto *r = static_cast<const int32_t *>(d);
          ev.u.expose = {r[0], r[1], r[2], r[3]};
        },
        e);
  }
  if (JIX_WINDrawSelects(draw, WOPT_EXPOSE_EVENTS)) {
    JIX_WIN_DRAW_EVENT e;
    e.type = JIX_DRAW_EV_EXPOSE;
    JIX_WINPostDrawEvent(draw, e);
  }
  return 0;
}

}  // namespace

bool win_paints_held() { return g_holding_paints; }
void win_hold_paints(bool hold) {
  g_holding_paints = hold;
  if (hold) g_paint_held = false;
}
bool win_paint_was_held() { return g_paint_held; }

}  // namespace jix

using namespace jix;

extern "C" {

long JIX_WinGraphicWindowProc(ws::WindowId window, const ws::Message &m) {
  JIX_WINDOW_CONTEXT *c = context_of(window);
  if (!c) return 1;
  switch (m.kind) {
    case ws::MsgKind::kCreate:
      // A window without a cursor of its own shows the cross-hair.
      if (!c->current_cursor) c->current_cursor = ws::cross_cursor();
      ws::set_window_cursor(window, c->current_cursor);
      return 0;
    case ws::MsgKind::kDestroy:
      // The device objects of its destination (an image's textures) live
      // in the rendering context, which goes with the window or is kept
      // for another one: they are freed now, while the window can still
      // be drawn in.
      free_device_objects(c);
      JIX_WinPropRemove(JIX_WinPropGetLinkedWindow(window));
      JIX_WinPropRemove(window);
      c->window_flags |= JIX_WINDOW_F_GONE;
      c->window = ws::kNoWindow;
      c->device_context = nullptr;
      // A draw widget that showed it shows no window object from now on.
      JIX_WinDrawObjectGone(c->draw_widget);
      c->draw_widget = c->owning_draw_widget = nullptr;
      // The context may go with its destination from here.
      JIX_WindowDSRelease(c);
      return 0;
    case ws::MsgKind::kSize:
      if (m.minimized) return 0;
      JIX_WinGraphicWindowResized(window, 1);
      return 0;
    case ws::MsgKind::kPaint: return on_paint(window, c, m);
    case ws::MsgKind::kMouseMove:
    case ws::MsgKind::kButtonDown:
    case ws::MsgKind::kButtonUp:
    case ws::MsgKind::kDoubleClick: return on_mouse(window, c, m);
    case ws::MsgKind::kWheel: return JIX_igWindowMouseEvent(window, m) ? 0 : 1;
    case ws::MsgKind::kKeyDown:
    case ws::MsgKind::kKeyUp:
    case ws::MsgKind::kChar:
    case ws::MsgKind::kImeCommit: return on_key(window, c, m);
    case ws::MsgKind::kFocusIn:
    case ws::MsgKind::kFocusOut: JIX_WinWidgetFocusChanged(nullptr, window, m); return 1;
    case ws::MsgKind::kMouseEnter: queue_enter(c); return 0;
    case ws::MsgKind::kMouseLeave: queue_exit(c); return 0;
    case ws::MsgKind::kTimer: {
      win_timer_delivered(c);
      // A timer message that was on its way when the timer was stopped.
      if (!(c->event_mask & JIX_WINDOW_EVENT_TIMER)) return 0;
      JIX_HEAPVAR *obj = object_of(c);
      if (it_window(obj) && !JIX_itEventQueueHasEvent(obj->hvid, JIX_IT_EVENT_TIMER))
        queue_plain(obj, JIX_IT_EVENT_TIMER);
      return 0;
    }
    default: return 1;
  }
}

long JIX_WinGraphicParentProc(ws::WindowId window, const ws::Message &m) {
  JIX_WINDOW_CONTEXT *c = context_of(window);
  if (!c) return 1;
  const ws::WindowId drawing = c->window;
  switch (m.kind) {
    case ws::MsgKind::kCreate: JIX_WinPropSetGraphicsData(window, c); return 0;
    case ws::MsgKind::kDestroy: JIX_WinPropRemove(window); return 0;
    case ws::MsgKind::kSize:
      // The drawing window fills the frame's client area.
      if (!m.minimized && drawing) ws::resize_client(drawing, m.width, m.height);
      return 0;
    case ws::MsgKind::kMove:
      if (drawing && ws::is_visible(window)) {
        int w = 0, h = 0;
        ws::client_size(drawing, &w, &h);
        const JIX_LONG rect[4] = {m.x, m.y, w, h};
        JIX_igWindowUpdateDimensions(&c->ds, rect);
      }
      return 0;
    case ws::MsgKind::kKeyDown:
    case ws::MsgKind::kKeyUp:
    case ws::MsgKind::kMouseMove:
    case ws::MsgKind::kButtonDown:
    case ws::MsgKind::kButtonUp:
      // Input the frame gets belongs to its drawing window; a double click
      // or a character does not.
      if (drawing) ws::post_message(drawing, m);
      return 0;
    case ws::MsgKind::kClose:
      // Left to the default: the frame goes, its drawing window with it, and
      // the window's destination object with them.
      return 1;
    default: return 1;
  }
}

int JIX_WinGraphicWindowResized(ws::WindowId window, int force) {
  JIX_WINDOW_CONTEXT *c = context_of(window);
  if (!c || (c->window_flags & JIX_WINDOW_F_DESTROYING)) return 0;
  if (!force && !ws::is_visible(window)) return 0;
  JIX_DS_RC_SLOTS *rc = JIX_WindowDSRcSlots(c->ds.table);
  int changed = 1;
  int w = 0, h = 0, x = 0, y = 0;
  if ((c->retain_mode != 0 || c->software_renderer) && rc) {
    changed = rc->CheckResize(c, force);
  } else if (ws::client_size(window, &w, &h) &&
             (w != c->client_rect[2] - c->client_rect[0] || h != c->client_rect[3] - c->client_rect[1])) {
    // The rendering context follows the window, but what the destination
    // made for the old size does not: a stroked line's outline is made in
    // pixels of the size it was first drawn at.
    free_device_objects(c);
    c->client_rect[0] = c->client_rect[1] = 0;
    c->client_rect[2] = w;
    c->client_rect[3] = h;
  }
  if (!changed) return 0;
  ws::client_size(window, &w, &h);
  const ws::WindowId frame = ws::parent_window(window);
  ws::client_origin(frame ? frame : window, &x, &y);
  const JIX_LONG rect[4] = {x, y, w, h};
  JIX_igWindowUpdateDimensions(&c->ds, rect);
  if (JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_RESIZE)) {
    const int32_t size[2] = {w, h};
    queue(
        obj, JIX_IT_EVENT_RESIZE,
        [](JIX_IT_EVENT &e, const void *d) {
          const auto *s = static_cast<const int32_t *>(d);
          e.u.resize = {s[0], s[1]};
        },
        size);
  }
  return changed;
}

void JIX_WinQueueKeyboardEvent(JIX_WINDOW_CONTEXT *, JIX_HEAPVAR *object, ws::WindowId window, int vkey,
                               const ws::Message *key_message, int x, int y, int press) {
  int ch = 0, modifiers = 0;
  const int is_char = JIX_WINKeyToChar(vkey, key_message, &ch, &modifiers);
  if (!is_char && ch == 0) return;
  queue_key(object, Key{static_cast<UCHAR>(is_char ? 1 : 0), static_cast<UCHAR>(is_char ? ch : 0), is_char ? 0 : ch,
                        x, flip(window, y), press, press ? 0 : 1, modifiers});
}

}  // extern "C"

int JIX_igWindowClearEventState(void *event) {
  auto *n = static_cast<WIDGET_EVENT_NODE *>(event);
  if (!n) return 0;
  std::fill(n->data.bytes + kDrawEventX, n->data.bytes + kDrawEventEnd, UCHAR{0});
  return 1;
}

int JIX_igWindowMouseEvent(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *draw = JIX_WINDrawWidget(window);
  // A drawing window of object graphics without a widget record still
  // turns the wheel into its window object's events.
  JIX_WINDOW_CONTEXT *c = context_of(window);
  if (!draw && !c) return 0;
  const int clicks = m.wheel / 120;
  int w = 0, h = 0;
  ws::client_size(window, &w, &h);
  const bool inside = m.x >= 0 && m.y >= 0 && m.x < w && m.y < h;
  const bool wheel = JIX_WINDrawSelects(draw, WOPT_WHEEL_EVENTS);
  if (wheel && inside) JIX_WINPostMouseEvent(draw, m, JIX_DRAW_EV_WHEEL, clicks, JIX_WINFlipY(window, m.y));
  JIX_HEAPVAR *obj = it_target(c, JIX_WINDOW_EVENT_WHEEL);
  if (obj && inside) {
    const int32_t e[4] = {m.x, flip(window, m.y), clicks, JIX_WinEventModifiers(m.key_state)};
    queue(
        obj, JIX_IT_EVENT_WHEEL,
        [](JIX_IT_EVENT &ev, const void *d) {
          const auto *v = static_cast<const int32_t *>(d);
          ev.u.wheel = {v[0], v[1], v[2], static_cast<uint32_t>(v[3])};
        },
        e);
  }
  if (wheel || obj) return 1;
  // Else the wheel scrolls the drawing of a scrolling draw widget a line a
  // notch, up for a turn away from the user.
  if (const ws::WindowId frame = JIX_WinPropGetLinkedWindow(window))
    for (int i = 0; i < std::abs(clicks); ++i)
      JIX_WinScrollHandler(frame, ws::ScrollBar::kVertical, clicks > 0 ? ws::kSbLineUp : ws::kSbLineDown, 0, 1, 1);
  return 1;
}
