// Events, focus and top-level base slots (w_events.hpp).
#include "windows/gui/w_events.hpp"

#include <poll.h>

#include <string>

#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

// The longest single wait, in milliseconds, before control goes back to the caller of
// JIX_WSI_ProcessEvents.
constexpr int kWaitMs = 20;

// The state last asked of JIX_WSI_SetHourglass, kept so that repeated requests do not reach the
// cursor call.
bool g_busy = false;
bool g_closed = false;  // a top-level base was closed by the user

// Tells whether a window of this class keeps its widget's id in the window word, which is how
// JIX_WinWidgetFromWindow reads it. The match is exact, including case.
bool widget_window_class_name(const std::string &name) {
  static const char *const kClasses[] = {kTlbClass, kWidgetClass, "JIXScrollClient",
                                         "button",  "scrollbar",  "edit",
                                         "static",  "listbox",    "JIX_PropertySheetClass"};
  for (const char *c : kClasses)
    if (name == c) return true;
  return false;
}

bool is_base(const WIDGET_REC *w) { return w->type == WIDGET_T_BASE; }

// The window of the widget's top-level base, or 0.
ws::WindowId top_window_of(const WIDGET_REC *w) {
  // The stored id is used only while widget_window still knows it, so callers can treat 0 as
  // "nothing to act on".
  const ws::WindowId window = w->top ? w->top->top_window : ws::kNoWindow;
  return window && widget_window(window) ? window : ws::kNoWindow;
}

// Waits a little for window messages, the timers or the interrupt.
void wait_a_little() {
  // Done before blocking, so that finished drawings are not held back for the length of the wait.
  win_show_drawings();
  const int fd = JIX_AsyncTimerEvent();
  if (ws::idle_wait_active()) {
    ws::idle_wait(&fd, fd >= 0 ? 1 : 0, kWaitMs);
    return;
  }
  const ws::System s = ws::active_system();
  if (s == ws::System::kHeadless || s == ws::System::kHeadless8) {
    ws::wait_message(kWaitMs);
    return;
  }
  // With no timer descriptor the count is 0 and poll is a plain sleep of kWaitMs. A signal handler
  // that runs meanwhile ends the poll early.
  pollfd p{fd, POLLIN, 0};
  poll(&p, fd >= 0 ? 1 : 0, kWaitMs);
}

JIX_VPTR float_pair(double a, double b) {
  JIX_VPTR out = nullptr;
  auto *d = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &out));
  d[0] = static_cast<float>(a);
  d[1] = static_cast<float>(b);
  return out;
}

// Replaces the bits of group in the options by those chosen.
void replace_bits(WIDGET_REC *w, uint64_t group, uint64_t chosen) { w->options = (w->options & ~group) | chosen; }

// Bit i of bits selects the option at position i of the list: with three options, 5 (binary 101)
// gives the first and the third, and 0 gives none.
uint64_t pick(int bits, std::initializer_list<uint64_t> options) {
  uint64_t out = 0;
  int bit = 1;
  for (uint64_t o : options) {
    if (bits & bit) out |= o;
    bit <<= 1;
  }
  return out;
}

bool context_menu_base(const WIDGET_REC *w) { return is_base(w) && (w->options & WOPT_CONTEXT_MENU); }

// Why TAB_MODE does not apply to w (the widget kinds of message -130), or
// null; -122 for a pull-down button is reported by the caller.
const char *tab_mode_refusal(const WIDGET_REC *w) {
  if (context_menu_base(w)) return "context menu bases";
  switch (w->type) {
    case WIDGET_T_BUTTON: {
      // The parent is read without a test, so a button passed here must have one.
      const WIDGET_REC *p = w->parent;
      if ((w->state & WSTATE_MENU) || JIX_WinIsMenuEntry(w) || (p->state & WSTATE_MENU) ||
          (is_base(p) && (p->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU))))
        return "menus and menu items";
      if (is_base(p) && (p->native.base.base_kind & 0x4)) return "radio buttons";
      return nullptr;
    }
    case WIDGET_T_DRAW: return "draw widgets";
    case WIDGET_T_LABEL: return "labels";
    case WIDGET_T_PROPERTYSHEET: return "property sheets";
    default: return nullptr;
  }
}

}  // namespace
}  // namespace jix

using namespace jix;

long JIX_WinBaseWindowProc(ws::WindowId window, const ws::Message &m) {
  // The widget is looked up before the message is passed on, so the result does not depend on what
  // that handling does to the window.
  if (m.kind == ws::MsgKind::kClose || (m.kind == ws::MsgKind::kSysCommand && m.command == ws::kScClose))
    if (JIX_WinWidgetFromWindow(window)) g_closed = true;
  return TlbWidgetWndProc(window, m);
}

// Returns 1 when a widget's window was asked to close during this call. The flag is cleared first
// and set by JIX_WinBaseWindowProc as messages are handled. The wait happens only if the caller
// allows it and pump_messages reported nothing.
int JIX_WSI_ProcessEvents(int wait) {
  g_closed = false;
  if (!ws::pump_messages() && wait) wait_a_little();
  JIX_WinRaiseTimerFailure();
  return g_closed ? 1 : 0;
}

int JIX_WSI_CommandInputPending() {
  JIX_UicbYield(0);
  // Looks at standard input with a zero timeout, so it never blocks. End of input also makes poll
  // report the descriptor, and the answer is then 1 too; a poll error gives 0.
  pollfd p{0, POLLIN, 0};
  return poll(&p, 1, 0) > 0 ? 1 : 0;
}

void JIX_WSI_Show(WIDGET_REC *w, int raise) {
  const ws::WindowId window = top_window_of(w);
  if (!window) return;
  if (raise)
    ws::raise_window(window);
  else
    ws::lower_window(window);
}

// Acts on the whole top-level base that holds w. Turning the icon state off goes through
// raise_window.
void JIX_WSI_Iconify(WIDGET_REC *w, int iconify) {
  const ws::WindowId window = top_window_of(w);
  if (!window) return;
  if (iconify)
    ws::iconify_window(window);
  else
    ws::raise_window(window);
}

// version_data must point to three initialised strings, since old contents are deleted before
// being replaced. The toolkit name goes into the first two and its release into the third, which
// stays empty when there is no release text.
void JIX_WSI_GetVersion(void *version_data) {
  auto *fields = static_cast<JIX_STRING *>(version_data);
  std::string toolkit = ws::toolkit_name();
  if (toolkit.empty()) toolkit = "headless";
  const std::string texts[3] = {toolkit, toolkit, ws::toolkit_release()};
  for (int i = 0; i < 3; ++i) {
    if (fields[i].slen) JIX_StrDelete(&fields[i], 1);
    fields[i] = JIX_STRING{};
    if (!texts[i].empty()) JIX_StrStore(&fields[i], texts[i].c_str());
  }
}

void JIX_WSI_SetHourglass(int on) {
  // Requests are not counted: after two calls with on set, a single call with 0 turns the cursor
  // off.
  if ((on != 0) == g_busy) return;
  g_busy = on != 0;
  JIX_WinSetBusyCursor(on);
}

void JIX_WSI_SetInputFocus(WIDGET_REC *w) {
  if (!w || JIX_WinIsMenuEntry(w) || !w->top_window || !widget_window(w->top_window)) return;
  // A tree takes the focus in its client window when it has one; other widgets take it in their
  // top window.
  ws::set_focus(w->type == WIDGET_T_TREE && w->client_window ? w->client_window : w->top_window);
}

void JIX_WSI_SetKbrdFocusEvents(WIDGET_REC *w, int on) {
  if (on)
    w->state |= WSTATE_KBRD_FOCUS;
  else
    w->state &= ~WSTATE_KBRD_FOCUS;
}

void JIX_WSI_SetTabMode(WIDGET_REC *w, int given, int mode) {
  // Without a given value the widget takes its parent's stored bits unchanged. It gets 0 when it
  // has no parent, sits directly under the root record, or is of a kind that TAB_MODE does not
  // apply to.
  if (!given) {
    const WIDGET_REC *p = w->parent;
    const bool refused = tab_mode_refusal(w) || (w->type == WIDGET_T_BUTTON && w->native.button.menu);
    w->tab_mode = (p && p != &JIX_WidgetRootRec && !refused) ? p->tab_mode : 0;
    return;
  }
  if (mode < 0 || mode > 3) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "TAB_MODE");
  // Tested before the general refusal so that a pull-down button gets its own message.
  if (w->type == WIDGET_T_BUTTON && w->native.button.menu)
    JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "MENU and TAB_MODE");
  if (const char *what = tab_mode_refusal(w)) JIX_Message(JIX_M_KEYWORD_WRONGWID, MSG_LONGJMP, "TAB_MODE", what);
  // The field holds the converted bits, not the 0 to 3 value; JIX_WSI_GetTabMode converts them
  // back.
  w->tab_mode = JIX_WinTabModeBits(mode);
}

int JIX_WSI_GetTabMode(WIDGET_REC *w) { return JIX_WinTabModeValue(w->tab_mode); }

int JIX_WSI_DisplayAvailable() { return ws::display_available() ? 1 : 0; }

// A top-level base without a window (realized by the record alone) answers
// from its record.
JIX_VPTR JIX_WSI_TlbGetSize(WIDGET_REC *tlb) {
  int width = 0, height = 0;
  if (!tlb->top_window || !ws::client_size(tlb->top_window, &width, &height))
    return float_pair(tlb->width, tlb->height);
  return float_pair(width, height);
}

// The offset is the window's outer top left, where its frame begins.
JIX_VPTR JIX_WSI_TlbGetOffset(WIDGET_REC *tlb) {
  int x = 0, y = 0;
  if (!tlb->top_window || !ws::frame_origin(tlb->top_window, &x, &y)) return float_pair(tlb->xoffset, tlb->yoffset);
  return float_pair(x, y);
}

void JIX_WSI_TlbSetOffset(WIDGET_REC *tlb, int x_given, int x, int y_given, int y) {
  // The record is updated even without a window, because JIX_WSI_TlbGetOffset then answers from
  // it.
  if (x_given) tlb->xoffset = x;
  if (y_given) tlb->yoffset = y;
  if (!tlb->top_window || !widget_window(tlb->top_window)) return;
  int ox = 0, oy = 0;
  ws::frame_origin(tlb->top_window, &ox, &oy);
  // A coordinate not given keeps the window's present place: with the frame at (10, 20) and only x
  // given as 50, the window moves to (50, 20).
  ws::move_window(tlb->top_window, x_given ? x : ox, y_given ? y : oy);
}

void JIX_WSI_TlbSetTitle(WIDGET_REC *tlb, JIX_STRING *title) {
  // The old title is deleted before the new one is read, so title must not be the record's own
  // string. A null or empty title leaves the record empty and blanks the window's title.
  if (tlb->title.slen) JIX_StrDelete(&tlb->title, 1);
  tlb->title = JIX_STRING{};
  if (title && title->slen > 0) JIX_StrStore(&tlb->title, std::string(title->s, title->slen).c_str());
  if (tlb->state && tlb->top_window && widget_window(tlb->top_window))
    ws::set_title(tlb->top_window, tlb->title.slen > 0 ? std::string(tlb->title.s, tlb->title.slen) : std::string());
}

void JIX_WSI_SetDefaultCancel(WIDGET_REC *base, JIX_ULONG default_id, JIX_ULONG cancel_id) {
  // An id of 0 means "not given" and leaves the earlier button in place, so this call cannot clear
  // one.
  if (default_id) base->native.base.default_button = default_id;
  if (cancel_id) base->native.base.cancel_button = cancel_id;
}

int JIX_WSI_IsFloating(WIDGET_REC *tlb) { return (tlb->options & WOPT_FLOATING) ? 1 : 0; }
int JIX_WSI_IsModal(WIDGET_REC *tlb) { return (tlb->options & WOPT_MODAL) ? 1 : 0; }

void JIX_WSI_SetTlbEvents(WIDGET_REC *tlb, int bits) {
  if (!tlb) return;
  // The three events are set as a group: bits 6 turns move and iconify events on and size events
  // off, while options outside the group stay.
  replace_bits(tlb, WOPT_TLB_SIZE_EVENTS | WOPT_TLB_MOVE_EVENTS | WOPT_TLB_ICONIFY_EVENTS,
               pick(bits, {WOPT_TLB_SIZE_EVENTS, WOPT_TLB_MOVE_EVENTS, WOPT_TLB_ICONIFY_EVENTS}));
}

void JIX_WSI_SetPushbuttonEvents(WIDGET_REC *w, int bits) {
  if (w) replace_bits(w, WOPT_PUSHBUTTON_EVENTS, pick(bits, {WOPT_PUSHBUTTON_EVENTS}));
}

void JIX_WSI_SetDrawEvents(WIDGET_REC *w, int bits) {
  if (!w) return;
  // The bits come as the creation flag word's event bits.
  struct Pair {
    int flag;
    uint64_t option;
  };
  static constexpr Pair kPairs[] = {
      {WIDGET_CF_MOTION_EVENTS, WOPT_MOTION_EVENTS},       {WIDGET_CF_BUTTON_EVENTS, WOPT_BUTTON_EVENTS},
      {WIDGET_CF_VIEWPORT_EVENTS, WOPT_VIEWPORT_EVENTS},   {WIDGET_CF_EXPOSE_EVENTS, WOPT_EXPOSE_EVENTS},
      {WIDGET_CF_KEYBOARD_EVENTS_1, WOPT_KEYBOARD_EVENTS}, {WIDGET_CF_KEYBOARD_EVENTS_2, WOPT_KEYBOARD_EVENTS_2},
      {WIDGET_CF_WHEEL_EVENTS, WOPT_WHEEL_EVENTS}};
  // all gathers the options of the whole table and on those whose flag is set, so an event missing
  // from bits is switched off.
  uint64_t all = 0, on = 0;
  for (const Pair &p : kPairs) {
    all |= p.option;
    if (bits & p.flag) on |= p.option;
  }
  replace_bits(w, all, on);
}

WIDGET_REC *JIX_WinWidgetFromWindow(ws::WindowId window) {
  if (!window) return nullptr;
  const std::string name = ws::window_class(window);
  JIX_ULONG id = 0;
  // The class decides where the id is read from. A window of another class leaves id at 0 and the
  // result is null.
  if (widget_window_class_name(name)) id = static_cast<JIX_ULONG>(ws::window_word(window));
  // A draw widget's drawing window holds its WIN window index (direct
  // graphics) or belongs to its window object's context (object graphics).
  else if (name == "JIXL1GraphicWindow" || name == "JIXGraphicWindow")
    id = static_cast<JIX_ULONG>(JIX_WinPropGetWidgetId(window));
  if (!id) return nullptr;
  WIDGET_REC *w = JIX_WidgetHashFind(nullptr, id);
  // The id alone is not enough: the record found must also name this window as its top or client
  // window, otherwise the result is null.
  return w && (w->top_window == window || w->client_window == window) ? w : nullptr;
}

// Searches depth first in sibling order and returns the first object graphics window found. Draw
// widgets that use direct graphics or have no object window yet are passed over, and only child
// bases are descended into. A null w gives null.
void *JIX_WinWidgetFirstDrawGraphics(WIDGET_REC *w) {
  for (WIDGET_REC *c = w ? w->child : nullptr; c; c = c->sibling) {
    if (c->type == WIDGET_T_DRAW && !(c->options & WOPT_DIRECT_GRAPHICS) && c->native.draw.object_window)
      return c->native.draw.object_window;
    if (is_base(c))
      if (void *found = JIX_WinWidgetFirstDrawGraphics(c)) return found;
  }
  return nullptr;
}
