// The window procedures of bases, outer windows and scroll frames, widget
// timers and the procedures' shared routines (wid_w_proc.hpp).
#include "windows/controls/wid_w_proc.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "dgdevices/fonts/win_fonts.hpp"
#include "host/timers.hpp"
#include "widgets/widgets.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/native/w_size.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace {

// Offsets of the event structures' fields after ID, TOP and HANDLER.
constexpr std::size_t kField1 = 12, kField2 = 16, kField3 = 20, kField4 = 24;
// The frame attributes of a base.
constexpr int32_t kCannotClose = 0x1, kCannotMove = 0x2;
// The longest native timer period.
constexpr JIX_LONG kTimerChunk = 65535;

bool top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }

// Marks the wait bits of a close request.
void close_flags() {
  JIX_WinEventFlags &= ~JIX_ULONG{0x1};
  JIX_WinEventFlags |= 0x40 | 0x80;
}

// A click on the button of that ID (the default or cancel button).
bool click_button(JIX_ULONG id) {
  if (!id) return false;
  WIDGET_REC *b = JIX_WidgetHashFind(nullptr, id);
  if (!b || !b->top_window) return false;
  ws::Message click;
  click.kind = ws::MsgKind::kClick;
  ws::post_message(b->top_window, click);
  return true;
}

void post_iconify(WIDGET_REC *w, int iconified) {
  WIDGET_EVENT_NODE *e = JIX_WidgetEventPost(w);
  e->kind = WIDGET_EV_TLB_ICONIFY;
  JIX_WinEventPut(e, kField1, static_cast<JIX_INT>(iconified));
}

// A base's size message (client size, size kind).
long base_size(WIDGET_REC *w, const ws::Message &m) {
  auto &n = w->native.base;
  const bool minimized = m.minimized || m.size_kind == ws::kSizeMinimized;
  if (n.iconified) {
    n.iconified = 0;
    if (!minimized && m.size_kind == ws::kSizeRestored && (w->options & WOPT_TLB_ICONIFY_EVENTS)) post_iconify(w, 0);
    if (!minimized) return 1;
  }
  if (minimized) {
    n.iconified = 1;
    if (w->options & WOPT_TLB_ICONIFY_EVENTS) post_iconify(w, 1);
    return 1;
  }
  // Sizes the layer itself makes (realization, relayout) run with the
  // notifications off: they neither post nor become the base's given size.
  if (!JIX_WinNotifyEnabled) return 1;
  // The menu bar of a top-level base lies over the top of its window: the
  // client is the part below it (the record's height leaves the bar out,
  // its placement adds it).
  const int menu = JIX_WinMenuOffset(w);
  const int client_height = std::max(0, m.height - menu);
  const int bar = JIX_WinScrollbarsOn(w) ? ws::style_metric(ws::StyleMetric::kScrollBarExtent) : 0;
  // A given SCR_YSIZE holds the bar: the record's height too.
  const int height = client_height + bar + (menu - JIX_WinMenuGrowth(w));
  // A size other than the one laid out is the user's, which the base keeps.
  if (top_level(w) && (m.width + bar != w->width || height != w->height)) n.size_given |= jix::kSizeUserResized;
  // A framed sub-base's window holds its frame: its client lies inside it.
  const int frame = 2 * JIX_WinBaseBorder(w);
  w->xsize = std::max(0, m.width - frame);
  w->ysize = std::max(0, client_height - frame);
  w->width = static_cast<int16_t>(std::min(32767, m.width + bar));
  w->height = static_cast<int16_t>(std::min(32767, height));
  if (top_level(w) && (w->options & WOPT_TLB_SIZE_EVENTS)) {
    JIX_WinEventFlags &= ~JIX_ULONG{0x1};
    WIDGET_EVENT_NODE *e = JIX_WidgetEventFindOrPost(w, WIDGET_EV_WIDGET);
    JIX_WinEventPut(e, kField1, static_cast<JIX_LONG>(static_cast<int16_t>(m.width)));
    JIX_WinEventPut(e, kField2, static_cast<JIX_LONG>(static_cast<int16_t>(client_height)));
    return 0;
  }
  JIX_WinUpdateScrollbarsNeeded(w);
  return 1;
}

void focus_event(WIDGET_REC *w, bool in) {
  if (!(w->state & WSTATE_KBRD_FOCUS)) return;
  JIX_WinEventFlags &= ~JIX_ULONG{0x1};
  WIDGET_EVENT_NODE *e;
  if (top_level(w)) {
    // A top-level window's activation goes on the global queue.
    e = JIX_WidgetEventPostGlobal(w);
  } else {
    e = JIX_WidgetEventPost(w);
  }
  e->kind = WIDGET_EV_KBRD_FOCUS;
  JIX_WinEventPut(e, kField1, static_cast<JIX_INT>(in ? 1 : 0));
}

// A menu command: the entry's button event, else the copy request.
long menu_command(ws::WindowId window, WIDGET_REC *w, int id) {
  if (id >= kFirstMenuCommand) {
    WIDGET_REC *entry = FindMenuBarEntry(w, id);
    if (!entry) entry = FindMenuEntry(w, id);
    if (entry) {
      JIX_WinEventPut(JIX_WinPostUserEvent(entry, WIDGET_EV_WIDGET), kField1, JIX_LONG{1});
      return 0;
    }
  }
  return CopyDrawWidgetToClipboard(window) ? 0 : 1;
}

ws::ScrollBar bar_of(const ws::Message &m) {
  return m.vertical ? ws::ScrollBar::kVertical : ws::ScrollBar::kHorizontal;
}

// A thumb being dragged holds its track position in the bar.
void note_track(ws::WindowId window, const ws::Message &m) {
  if (m.code != ws::kSbThumbTrack && m.code != ws::kSbThumbPosition) return;
  ws::ScrollInfo s;
  if (!ws::scroll_info(window, bar_of(m), &s)) return;
  s.track = m.x;
  ws::set_scroll_info(window, bar_of(m), s);
}

// ---- Timers ---------------------------------------------------------------

struct TimerState {
  int async_id = 0;  // the armed period's timer
};
std::map<JIX_ULONG, TimerState> g_timers;
bool g_timer_failed = false;

void timer_due(int, void *data) { WidgetTimerProc(static_cast<JIX_ULONG>(reinterpret_cast<uintptr_t>(data))); }

// Arms one period; false when the timer layer refused.
bool arm(JIX_ULONG id, JIX_LONG ms) {
  const int t = JIX_AsyncTimerSet(static_cast<double>(ms) / 1000.0, timer_due,
                                  reinterpret_cast<void *>(static_cast<uintptr_t>(id)), MSG_RET);
  if (t == 0) {
    g_timers.erase(id);
    return false;
  }
  g_timers[id].async_id = t;
  return true;
}

void disarm(JIX_ULONG id) {
  auto it = g_timers.find(id);
  if (it == g_timers.end()) return;
  JIX_AsyncTimerCancel(it->second.async_id);
  g_timers.erase(it);
}

}  // namespace

// ---- Shared routines ----------------------------------------------------------

WIDGET_EVENT_NODE *JIX_WinPostUserEvent(WIDGET_REC *w, int kind) {
  JIX_WinEventFlags &= ~JIX_ULONG{0x1};
  WIDGET_EVENT_NODE *e = JIX_WidgetEventPost(w);
  e->kind = kind;
  return e;
}

void QueueContextEvent(WIDGET_REC *w, int x, int y, int row, int column) {
  WIDGET_EVENT_NODE *e = JIX_WidgetEventPost(w);
  e->kind = WIDGET_EV_CONTEXT;
  JIX_WinEventPut(e, kField1, static_cast<JIX_LONG>(x));
  JIX_WinEventPut(e, kField2, static_cast<JIX_LONG>(y));
  JIX_WinEventPut(e, kField3, static_cast<JIX_LONG>(row));
  JIX_WinEventPut(e, kField4, static_cast<JIX_LONG>(column));
}

bool JIX_WinContextRelease(WIDGET_REC *w, const ws::Message &m) {
  if (m.kind != ws::MsgKind::kButtonUp || m.button != ws::kButtonRight) return false;
  if (w->options & WOPT_CONTEXT_EVENTS) QueueContextEvent(w, m.x & 0xFFFF, m.y & 0xFFFF, 0, 0);
  return true;
}

void FreeWidgetFontAndTitle(ws::WindowId, WIDGET_REC *w) {
  if (!w) return;
  if (w->font) {
    JIX_WIN_FONT_HANDLE released(reinterpret_cast<JIX_WIN_FONT *>(w->font));
    w->font = 0;
  }
  if (w->title.slen > 0) JIX_StrDelete(&w->title, 1);
  w->title = JIX_STRING{};
}

bool JIX_WinHasWidgetFont(int type) {
  switch (type) {
    case WIDGET_T_BUTTON:
    case WIDGET_T_SLIDER:
    case WIDGET_T_TEXT:
    case WIDGET_T_LABEL:
    case WIDGET_T_LIST:
    case WIDGET_T_DROPLIST:
    case WIDGET_T_COMBOBOX:
    case WIDGET_T_TAB:
    case WIDGET_T_TREE: return true;
    default: return false;
  }
}

const JIX_WIN_FONT *JIX_WinWidgetFont(const WIDGET_REC *w) {
  if (!w) return nullptr;
  if (!w->font && JIX_WinHasWidgetFont(w->type)) {
    const JIX_STRING &name = w->native.head.font_name;
    if (name.slen > 0 && name.s) {
      // The record keeps the font it was measured and drawn in.
      const std::string text(name.s, static_cast<size_t>(name.slen));
      JIX_WIN_FONT_HANDLE made = JIX_WinCreateFontFromName(text.c_str());
      if (!made) {
        // A face that is not installed: the name's size, weight and style
        // all the same, in the face the toolkit puts in its place (widgets
        // are measured and drawn through the window layer, not the font's
        // own engine).
        JIX_WIN_FONT_ATTRS attrs;
        JIX_WinFontNameParse(text.c_str(), &attrs);
        if (attrs.face[0]) {
          made = std::make_unique<JIX_WIN_FONT>();
          made->attrs = attrs;
          made->height = attrs.height < 0 ? -attrs.height : attrs.height;
          made->weight = attrs.weight ? attrs.weight : 400;
          made->italic = attrs.italic;
        }
      }
      const_cast<WIDGET_REC *>(w)->font = reinterpret_cast<std::uint64_t>(made.release());
    }
  }
  return reinterpret_cast<const JIX_WIN_FONT *>(w->font);
}

void JIX_WinApplyWidgetFont(const WIDGET_REC *w, ws::WindowId window) {
  const JIX_WIN_FONT *font = JIX_WinHasWidgetFont(w->type) ? JIX_WinWidgetFont(w) : nullptr;
  if (!font || !window) return;
  const ws::FontSpec spec = JIX_WinFontSpec(font->attrs, font);
  ws::set_window_font(window, &spec);
}

int JIX_WinMenuCommand(const WIDGET_REC *w) {
  if (w->type != WIDGET_T_BUTTON || !(w->state & WSTATE_MENU)) return 0;
  const WIDGET_REC *p = w->parent;
  const bool entry = p->type == WIDGET_T_BUTTON ||
                     (p->type == WIDGET_T_BASE && (p->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU)));
  return entry ? static_cast<uint16_t>(w->top_window) : 0;
}

WIDGET_REC *FindMenuEntry(WIDGET_REC *w, int id) {
  const int wanted = static_cast<uint16_t>(id);
  for (WIDGET_REC *c = w->child; c; c = c->sibling) {
    if (JIX_WinMenuCommand(c) == wanted && wanted != 0) return c;
    if (WIDGET_REC *found = FindMenuEntry(c, id)) return found;
  }
  return nullptr;
}

WIDGET_REC *FindMenuBarEntry(WIDGET_REC *tlb, int id) {
  for (WIDGET_REC *c = tlb->child; c; c = c->sibling)
    if (c->type == WIDGET_T_BASE && (c->options & WOPT_MENUBAR)) return FindMenuEntry(c, id);
  return nullptr;
}

void JIX_WinBaseCloseRequest(WIDGET_REC *w) {
  if (w->state & WSTATE_KILL_REQUEST) {
    JIX_WidgetEventPost(w)->kind = WIDGET_EV_KILL_REQUEST;
    close_flags();
  } else if ((w->state & (WSTATE_DELAY_DESTROY | WSTATE_MANAGED)) || w->callbacks[WIDGET_CB_KILL_NOTIFY]) {
    w->state |= WSTATE_CLOSE_PENDING;
    JIX_WSI_SetMap(w, 0);
    close_flags();
  } else {
    close_flags();
    JIX_WSI_Destroy(w);
  }
}

// ---- Class procedures ---------------------------------------------------------

long TlbWidgetWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (!w) return 1;
  using K = ws::MsgKind;
  switch (m.kind) {
    case K::kDestroy:
      if (ws::WindowId linked = JIX_WinPropGetLinkedWindow(window)) JIX_WinPropRemove(linked);
      JIX_WinPropRemove(window);
      FreeWidgetFontAndTitle(window, w);
      if (top_level(w)) JIX_WinAccelTableFree(w);
      return 0;
    case K::kMove:
      if (!ws::is_iconic(window) && (top_level(w) || (w->options & WOPT_FLOATING))) {
        w->xoffset = m.x;
        w->yoffset = m.y;
        w->x = static_cast<int16_t>(m.x);
        w->y = static_cast<int16_t>(m.y);
        if (w->options & WOPT_TLB_MOVE_EVENTS) {
          WIDGET_EVENT_NODE *e = JIX_WidgetEventPost(w);
          e->kind = WIDGET_EV_TLB_MOVE;
          JIX_WinEventPut(e, kField1, static_cast<JIX_LONG>(m.x));
          JIX_WinEventPut(e, kField2, static_cast<JIX_LONG>(m.y));
        }
      }
      return 1;
    case K::kSize: return base_size(w, m);
    case K::kFocusIn:
    case K::kFocusOut: focus_event(w, m.kind == K::kFocusIn); return 1;
    case K::kClose: JIX_WinBaseCloseRequest(w); return 0;
    case K::kNcMouseMove:
      if (top_level(w)) SetTrackingWidget(nullptr);
      return 1;
    case K::kMouseMove:
    case K::kMouseEnter:
    case K::kMouseLeave: JIX_WinTrackPointer(w, m); return 1;
    case K::kKeyDown:
      if (m.vkey == ws::kVkReturn) {
        click_button(w->top->native.base.default_button);
      } else if (m.vkey == ws::kVkEscape) {
        if (!click_button(w->top->native.base.cancel_button) && top_level(w) && (w->xflags & WIDGET_CF_TEST_GUI))
          JIX_WSI_Destroy(w);
      }
      return 1;
    case K::kMenuCommand: return menu_command(window, w, m.command);
    case K::kSysCommand:
      switch (m.command) {
        case ws::kScMinimize: JIX_WidgetGroupIconify(w, 1); return 1;
        case ws::kScRestore: JIX_WidgetGroupIconify(w, 0); return 1;
        case ws::kScClose:
          if (!(w->native.base.frame_attr & kCannotClose)) JIX_WinBaseCloseRequest(w);
          return 0;
        default: return 1;
      }
    case K::kScroll:
      if (w->scroll) {
        note_track(window, m);
        JIX_WinScrollHandler(window, bar_of(m), m.code, m.x, 2, 0);
      }
      return 0;
    case K::kButtonUp: JIX_WinContextRelease(w, m); return 1;
    case K::kSizeMoveStart:
    case K::kSizeMoveEnd:
      if (w->options & WOPT_TLB_RESIZE_NODRAW) {
        if (m.kind == K::kSizeMoveStart)
          w->state |= WSTATE_SIZE_MOVE;
        else
          w->state &= ~WSTATE_SIZE_MOVE;
      }
      return 1;
    default: return 1;
  }
}

long WidgetWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  if (w) JIX_WinTrackPointer(w, m);
  return 1;
}

long ScrollClientWndProc(ws::WindowId window, const ws::Message &m) {
  if (m.kind == ws::MsgKind::kScroll || m.kind == ws::MsgKind::kMenuCommand) {
    if (ws::WindowId frame = ws::parent_window(window)) ws::post_message(frame, m);
    return 0;
  }
  return 1;
}

long ScrollParentWndProc(ws::WindowId window, const ws::Message &m) {
  if (m.kind != ws::MsgKind::kScroll) return 1;
  note_track(window, m);
  JIX_WinScrollHandler(window, bar_of(m), m.code, m.x, 1, 1);
  return 0;
}

// ---- Timers ---------------------------------------------------------------

void JIX_WSI_SetTimer(WIDGET_REC *w, double seconds) {
  disarm(w->id);
  double ms = std::max(0.0, seconds) * 1000.0;
  if (ms == 0) ms = 10;
  const JIX_LONG total = static_cast<JIX_LONG>(std::min(ms, 2147483647.0));
  const JIX_LONG chunk = std::min(total, kTimerChunk);
  w->timer_rest = static_cast<int32_t>(total - chunk);
  if (!arm(w->id, chunk)) JIX_Message(JIX_M_WIDGET_TIMERFAIL, MSG_LONGJMP);
}

void WidgetTimerProc(JIX_ULONG id) {
  disarm(id);
  WIDGET_REC *w = JIX_WidgetHashFind(nullptr, id);
  if (!w || (w->state & WSTATE_DESTROYING)) return;
  JIX_LONG rest = w->timer_rest, chunk;
  if (rest >= kTimerChunk) {
    chunk = kTimerChunk;
    rest -= kTimerChunk;
  } else {
    chunk = static_cast<uint16_t>(rest);
    rest = 0;
  }
  w->timer_rest = static_cast<int32_t>(rest);
  if (chunk != 0 && arm(id, chunk)) return;
  JIX_WinPostUserEvent(w, WIDGET_EV_TIMER);
  // A period that could not be armed: the event stands, and the error waits
  // for core code (never raised inside the timer's callback).
  if (chunk != 0) g_timer_failed = true;
  JIX_WinPumpMessages();
}

void JIX_WinRaiseTimerFailure() {
  if (!g_timer_failed) return;
  g_timer_failed = false;
  JIX_Message(JIX_M_WIDGET_TIMERFAIL, MSG_LONGJMP);
}

void JIX_WinTimerForget(JIX_ULONG id) { disarm(id); }
