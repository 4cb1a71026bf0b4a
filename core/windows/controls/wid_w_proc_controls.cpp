// The procedures of sliders, texts, lists, droplists, comboboxes and labels
// (wid_w_proc.hpp): what the user does to these controls becomes their
// widget events, reported before the control acts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "widgets/widgets.hpp"
#include "windows/layer/text_offsets.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/gui/win_services.hpp"

namespace ws = jix::winsys;
using K = ws::MsgKind;

namespace {

// ---- Shared rows ------------------------------------------------------------------

// The byte offset of a tag in a named event structure.
std::size_t tag_offset(const char *structure, const char *tag) {
  const JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr(structure);
  for (int i = 0; sdef && i < sdef->ntags; ++i)
    if (std::strcmp(sdef->tags[i].id->name, tag) == 0) return static_cast<std::size_t>(sdef->tags[i].offset);
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "an event structure without its tag");
  return 0;
}

// An owned copy of text in a string tag of the event (the structure made
// of the event takes it over).
void put_string(WIDGET_EVENT_NODE *e, const char *structure, const char *tag, const std::string &text) {
  JIX_STRING s{};
  JIX_StrStore(&s, text.c_str());
  JIX_WinEventPut(e, tag_offset(structure, tag), s);
}

// The controls' notifications; those the layer causes itself (filling a
// control, setting its value) come with JIX_WinNotifyEnabled at 0 and are
// no user's doing.
bool quiet_notification(const ws::Message &m) {
  if (JIX_WinNotifyEnabled) return false;
  switch (m.kind) {
    case K::kSelChange:
    case K::kDropDown:
    case K::kCloseUp:
    case K::kScroll:
    case K::kEditChange: return true;
    default: return false;
  }
}

// The widget a control procedure acts for; null when the message goes to
// the control as it is.
WIDGET_REC *acting_widget(ws::WindowId window, const ws::Message &m) {
  return quiet_notification(m) ? nullptr : JIX_WinWidgetFromWindow(window);
}

// Nothing is drawn while the top-level base is moved or sized.
bool paint_suppressed(const WIDGET_REC *w) { return (w->top->state & WSTATE_SIZE_MOVE) != 0; }

void escape_test_gui(WIDGET_REC *w) {
  if (w->top->xflags & WIDGET_CF_TEST_GUI) JIX_WSI_Destroy(w->top);
}

// The rows every control procedure of this file shares: the context click,
// paint suppression, Escape on a test base and Tab navigation; true with
// *answer when the message was one of them and ends here.
// With inner set, an inner control's procedure has had Tab and paint.
bool common_row(ws::WindowId window, WIDGET_REC *w, const ws::Message &m, long *answer, bool inner = false) {
  switch (m.kind) {
    case K::kMouseEnter:
    case K::kMouseLeave: JIX_WinTrackPointer(w, m); return false;
    case K::kButtonUp: JIX_WinContextRelease(w, m); return false;
    case K::kPaint:
      if (inner || !paint_suppressed(w)) return false;
      *answer = 0;
      return true;
    case K::kKeyDown:
      if (m.vkey == ws::kVkEscape) {
        escape_test_gui(w);
        return false;
      }
      if (!inner && m.vkey == ws::kVkTab && NavigateFromWidget(w, window)) {
        *answer = 0;
        return true;
      }
      return false;
    default: return false;
  }
}

// What the text and combobox procedures keep of a widget while its window
// lives: the selection last reported and the typed mark of a text, the
// typed mark and the item last reported of a combobox (-1 after its list
// dropped down).
struct ControlState {
  long sel_offset = 0, sel_length = 0;
  bool typed = false;
  int last_index = 0;
};
std::map<JIX_ULONG, ControlState> g_states;

ControlState &state_of(const WIDGET_REC *w) { return g_states[w->id]; }

// The window goes: its font, title and property record with it (the value
// goes with the record).
void window_gone(ws::WindowId window, WIDGET_REC *w) {
  g_states.erase(w->id);
  FreeWidgetFontAndTitle(window, w);
  JIX_WinPropRemove(window);
}

// The widget of a window or, for a control's inner window, of its parent
// or grandparent.
WIDGET_REC *widget_above(ws::WindowId window, int levels) {
  for (int i = 0; window && i <= levels; ++i) {
    if (WIDGET_REC *w = JIX_WinWidgetFromWindow(window)) return w;
    window = ws::parent_window(window);
  }
  return nullptr;
}

// ---- Sliders ------------------------------------------------------------------------

constexpr int kRange = 10000;

struct SliderDrag {
  bool dragging = false;
  int track = 1, grab = 0;
  bool toward_a = true;  // the direction of the last step
} g_slider;

ws::ScrollBar slider_bar(ws::WindowId window) {
  return SliderIsHorizontal(window) ? ws::ScrollBar::kHorizontal : ws::ScrollBar::kVertical;
}

int slider_pos(ws::WindowId window) {
  ws::ScrollInfo s;
  ws::scroll_info(window, slider_bar(window), &s);
  return s.pos;
}

void set_slider_pos(ws::WindowId window, int p) {
  ws::ScrollInfo s;
  s.min = 0;
  s.max = kRange;
  s.pos = s.track = std::clamp(p, 0, kRange);
  ws::set_scroll_info(window, slider_bar(window), s);
}

double span(const WIDGET_REC *w) {
  const auto &n = w->native.slider;
  return n.bar_end == n.bar_start ? 1.0 : static_cast<double>(n.bar_end) - n.bar_start;
}

// The value of a thumb position, and the position of a value stepped to.
int value_at(const WIDGET_REC *w, int p) {
  return static_cast<int>(w->native.slider.bar_start + static_cast<double>(p) / kRange * span(w));
}
int position_of(const WIDGET_REC *w, int v) {
  return static_cast<int>((static_cast<double>(v) - w->native.slider.bar_start) * kRange / span(w) + 0.5);
}

void post_slider(WIDGET_REC *w, int value, int drag) {
  WIDGET_EVENT_NODE *e = JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET);
  JIX_WinEventPut(e, 12, static_cast<JIX_LONG>(value));
  JIX_WinEventPut(e, 16, static_cast<JIX_INT>(drag));
}

// A scroll notification of the bar.
void slider_scroll(ws::WindowId window, WIDGET_REC *w, int code, int thumb) {
  auto &n = w->native.slider;
  const int v = n.value, a = n.bar_start, b = n.bar_end;
  int target = 0, step = 0, p = 0, nv = v;
  bool stepping = true;
  switch (code) {
    case ws::kSbLineUp: target = a, step = n.line_step, g_slider.toward_a = true; break;
    case ws::kSbLineDown: target = b, step = n.line_step, g_slider.toward_a = false; break;
    case ws::kSbPageUp:
    case ws::kSbPageDown:
      target = code == ws::kSbPageUp ? a : b;
      step = std::max(1, std::abs(b - a) / 10);
      g_slider.toward_a = code == ws::kSbPageUp;
      break;
    case ws::kSbEndScroll: target = g_slider.toward_a ? a : b; break;
    case ws::kSbThumbPosition:
    case ws::kSbThumbTrack:
      stepping = false;
      p = std::clamp(thumb, 0, kRange);
      nv = value_at(w, p);
      break;
    default: return;
  }
  if (stepping) {
    nv = target < v ? std::max(v - step, target) : std::min(v + step, target);
    p = position_of(w, nv);
  }
  set_slider_pos(window, p);
  if (ws::WindowId shown = JIX_WinPropGetValueWindow(window)) ws::set_control_text(shown, std::to_string(nv));
  const bool drag = (w->options & WOPT_SLIDER_DRAG) != 0, changed = nv != v;
  const bool report = code == ws::kSbThumbTrack      ? drag && changed
                      : code == ws::kSbThumbPosition ? drag || changed
                                                     : changed;
  if (!report) return;
  n.value = nv;
  post_slider(w, nv, code == ws::kSbThumbTrack ? 1 : 0);
}

// The pointer's coordinate along the bar.
int along(ws::WindowId window, const ws::Message &m) {
  return static_cast<int16_t>(SliderIsHorizontal(window) ? m.x : m.y);
}

int arrow_extent() { return ws::style_metric(ws::StyleMetric::kScrollBarExtent); }

// The keys act in the direction the user sees: the bar's own keys, the
// vertical ones of a horizontal bar and the horizontal ones of a vertical
// bar exchanged.
int slider_key_code(ws::WindowId window, int vkey) {
  const bool horizontal = SliderIsHorizontal(window);
  switch (vkey) {
    case ws::kVkPrior: return horizontal ? ws::kSbPageDown : ws::kSbPageUp;
    case ws::kVkNext: return horizontal ? ws::kSbPageUp : ws::kSbPageDown;
    case ws::kVkUp: return horizontal ? ws::kSbLineDown : ws::kSbLineUp;
    case ws::kVkDown: return horizontal ? ws::kSbLineUp : ws::kSbLineDown;
    case ws::kVkLeft: return horizontal ? ws::kSbLineUp : ws::kSbLineDown;
    case ws::kVkRight: return horizontal ? ws::kSbLineDown : ws::kSbLineUp;
    default: return -1;
  }
}

long slider_key(ws::WindowId window, WIDGET_REC *w, const ws::Message &m) {
  if (m.vkey == ws::kVkHome || m.vkey == ws::kVkEnd) {
    const auto &n = w->native.slider;
    const bool to_a = (m.vkey == ws::kVkHome) == SliderIsHorizontal(window);
    const int v = to_a ? n.bar_start : n.bar_end;
    jix::widget_create_args().u.slider.value = v;
    JIX_WSI_SetValueSlider(w);
    post_slider(w, w->native.slider.value, 0);
    return 1;
  }
  const int code = slider_key_code(window, m.vkey);
  if (code < 0) return 1;
  // The bar's own handling of the key, and its end of scrolling.
  slider_scroll(window, w, code, 0);
  slider_scroll(window, w, ws::kSbEndScroll, 0);
  return 0;
}

// ---- Texts -----------------------------------------------------------------------------

constexpr JIX_INT kTextCh = 0, kTextStr = 1, kTextDel = 2, kTextSel = 3;
// Characters the edit control takes as commands.
constexpr std::uint32_t kCtrlA = 1, kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;

bool all_events(const WIDGET_REC *w) { return (w->options & WOPT_ALL_EVENTS) != 0; }

// Offsets of the text as the events count them: bytes, a line break once.
long event_offset(const std::string &text, long pos16) { return jix::utf16_to_text_offset(text, pos16); }
long event_length(const std::string &text) { return event_offset(text, jix::utf16_length(text)); }

WIDGET_EVENT_NODE *post_text(WIDGET_REC *w, JIX_INT type, long offset) {
  WIDGET_EVENT_NODE *e = JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET);
  JIX_WinEventPut(e, 12, type);
  JIX_WinEventPut(e, 16, static_cast<JIX_LONG>(offset));
  return e;
}
void post_span(WIDGET_REC *w, JIX_INT type, long offset, long length) {
  JIX_WinEventPut(post_text(w, type, offset), 20, static_cast<JIX_LONG>(length));
}

// The selection deleted: its DEL event when there is one; the caret offset.
long delete_selection(WIDGET_REC *w, long *length) {
  long offset = 0;
  *length = TextGetSel(w, &offset, nullptr);
  if (*length > 0) post_span(w, kTextDel, offset, *length);
  return offset;
}

void report_selection(WIDGET_REC *w, bool only_changed) {
  long offset = 0;
  const long length = TextGetSel(w, &offset, nullptr);
  if (only_changed && !TextSelChanged(w, offset, length)) return;
  TextRememberSel(w, offset, length);
  post_span(w, kTextSel, offset, length);
}

void focus_changed(WIDGET_REC *w, bool in) {
  if (w->state & WSTATE_KBRD_FOCUS)
    JIX_WinEventPut(JIX_WinPostUserEvent(w, WIDGET_EV_KBRD_FOCUS), 12, static_cast<JIX_INT>(in ? 1 : 0));
  JIX_WinWidgetFocusChanged(w, in ? 1 : 0);
}

bool multi_line(const WIDGET_REC *w) { return w->ysize > 1 || w->native.text.scroll_setting; }

long text_char(ws::WindowId window, WIDGET_REC *w, const ws::Message &m) {
  state_of(w).typed = true;
  long length = 0;
  switch (m.ch) {
    case kCtrlC: return 1;
    case kCtrlA: {
      // Select all.
      const long all = event_length(ws::control_text(w->top_window));
      if (TextSelChanged(w, 0, all) && all_events(w)) post_span(w, kTextSel, 0, all);
      TextRememberSel(w, 0, all);
      return 1;
    }
    case kCtrlX:
      if (all_events(w)) delete_selection(w, &length);
      return 1;
    case kCtrlV: {
      // The clipboard's text comes with the message.
      if (!all_events(w)) return 1;
      const long offset = delete_selection(w, &length);
      if (m.text.empty()) return 0;
      put_string(post_text(w, kTextStr, offset + static_cast<long>(m.text.size())), "WIDGET_TEXT_STR", "STR",
                 m.text);
      return 1;
    }
    case ws::kVkBack:
      if (all_events(w)) {
        const long offset = delete_selection(w, &length);
        if (length == 0 && offset > 0) post_span(w, kTextDel, offset - 1, 1);
      }
      return 1;
    case ws::kVkTab:
      if (NavigateFromWidget(w, window)) return 0;
      break;
    case ws::kVkReturn:
      if (all_events(w) || (w->options & WOPT_EDITABLE)) {
        const long offset = delete_selection(w, &length);
        const bool multi = multi_line(w);
        JIX_WinEventPut(post_text(w, kTextCh, multi ? offset + 2 : offset), 20, static_cast<UCHAR>(10));
        return multi ? 1 : 0;
      }
      return 1;
    default: break;
  }
  if (all_events(w)) {
    const long offset = delete_selection(w, &length);
    JIX_WinEventPut(post_text(w, kTextCh, offset + 1), 20, static_cast<UCHAR>(m.ch));
  }
  return 1;
}

// ---- Lists, droplists, comboboxes -------------------------------------------------------

bool g_dropped = false;  // a combobox's list is open

void post_index(WIDGET_REC *w, int index) {
  JIX_WinEventPut(JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET), 12, static_cast<JIX_LONG>(index));
}

void post_combobox(WIDGET_REC *w, int index, const std::string &text) {
  WIDGET_EVENT_NODE *e = JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET);
  JIX_WinEventPut(e, 12, static_cast<JIX_LONG>(index));
  put_string(e, "WIDGET_COMBOBOX", "STR", text);
}

void combobox_report(ws::WindowId window, WIDGET_REC *w, int i) {
  ControlState &k = state_of(w);
  if (i < 0 || (g_dropped && !JIX_WSI_GetListEvents(w)) || i == k.last_index) return;
  k.last_index = i;
  const std::vector<std::string> items = ws::control_items(window);
  if (i >= static_cast<int>(items.size())) return;
  post_combobox(w, i, items[static_cast<std::size_t>(i)]);
}

}  // namespace

// ---- Sliders ---------------------------------------------------------------------------

bool SliderIsHorizontal(ws::WindowId window) {
  const WIDGET_REC *w = JIX_WinWidgetFromWindow(window);
  return !w || !(static_cast<std::uint32_t>(w->win_style) & 0x1);
}

SliderGeometry SliderThumbGeometry(ws::WindowId window) {
  SliderGeometry g;
  int width = 0, height = 0;
  ws::client_origin(window, &g.bar.x, &g.bar.y);
  ws::client_size(window, &width, &height);
  g.bar.width = width;
  g.bar.height = height;
  const int arrow = arrow_extent();
  const int length = SliderIsHorizontal(window) ? width : height;
  g.thumb_start =
      static_cast<int>(arrow + static_cast<double>(slider_pos(window)) / kRange * (length - 10 - 2 * arrow));
  g.thumb_end = g.thumb_start + 10;
  return g;
}

int SliderPosFromPoint(ws::WindowId window, const ws::Message &m, int track, int grab, int *old_position) {
  const auto d = static_cast<int16_t>(along(window, m) - grab);
  const int p = std::clamp(static_cast<int>(static_cast<double>(d) / std::max(1, track) * kRange), 0, kRange);
  if (old_position) *old_position = slider_pos(window);
  return p;
}

void JIX_WinSliderShowValue(WIDGET_REC *w) {
  if (!w->top_window) return;
  const double p = (static_cast<double>(w->native.slider.value) - w->native.slider.bar_start) * kRange / span(w);
  set_slider_pos(w->top_window, static_cast<int>(std::ceil(p)));
}

long SliderWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = acting_widget(window, m);
  if (!w) return 1;
  const bool drag = (w->options & WOPT_SLIDER_DRAG) != 0;
  switch (m.kind) {
    case K::kScroll: slider_scroll(window, w, m.code, m.x); return 0;
    case K::kButtonDown: {
      if (!drag || m.button != ws::kButtonLeft) return 1;
      const SliderGeometry g = SliderThumbGeometry(window);
      const int at = along(window, m);
      if (at < g.thumb_start || at > g.thumb_end) {
        g_slider.dragging = false;
        return 1;
      }
      const int arrow = arrow_extent();
      const int length = SliderIsHorizontal(window) ? g.bar.width : g.bar.height;
      g_slider.track = length - 2 * arrow - (g.thumb_end - g.thumb_start);
      g_slider.grab = at - g.thumb_start + arrow;
      ws::capture_mouse(window);
      g_slider.dragging = true;
      return 0;
    }
    case K::kMouseMove:
      if (drag && g_slider.dragging) {
        int old = 0;
        const int p = SliderPosFromPoint(window, m, g_slider.track, g_slider.grab, &old);
        if (p != old) slider_scroll(window, w, ws::kSbThumbTrack, p);
      } else {
        JIX_WinTrackPointer(w, m);
      }
      return 1;
    case K::kMouseEnter:
    case K::kMouseLeave: JIX_WinTrackPointer(w, m); return 1;
    case K::kButtonUp:
      if (drag && g_slider.dragging && m.button == ws::kButtonLeft) {
        ws::release_capture();
        ws::set_focus(window);
        g_slider.dragging = false;
        slider_scroll(window, w, ws::kSbThumbPosition,
                      SliderPosFromPoint(window, m, g_slider.track, g_slider.grab, nullptr));
        return 1;
      }
      JIX_WinContextRelease(w, m);
      return 1;
    case K::kKeyDown:
      if (m.vkey == ws::kVkEscape) {
        escape_test_gui(w);
        return 1;
      }
      if (m.vkey == ws::kVkTab) return NavigateFromWidget(w, window) ? 0 : 1;
      return slider_key(window, w, m);
    case K::kDestroy:
      for (ws::WindowId companion : {JIX_WinPropGetTitleWindow(window), JIX_WinPropGetValueWindow(window)})
        if (companion) ws::destroy_window(companion);
      window_gone(window, w);
      return 1;
    default: return 1;
  }
}

// ---- Texts ---------------------------------------------------------------------------

long TextGetSel(WIDGET_REC *w, long *offset, long *length) {
  int start = 0, end = 0;
  ws::text_selection(w->top_window, &start, &end);
  const std::string text = ws::control_text(w->top_window);
  const long from = event_offset(text, start), to = event_offset(text, end);
  if (offset) *offset = from;
  if (length) *length = to - from;
  return to - from;
}

bool TextSelChanged(const WIDGET_REC *w, long offset, long length) {
  const ControlState &k = state_of(w);
  return k.sel_offset != offset || k.sel_length != length;
}

int TextRememberSel(WIDGET_REC *w, long offset, long length) {
  ControlState &k = state_of(w);
  k.sel_offset = offset;
  k.sel_length = length;
  return 1;
}

long TextWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = acting_widget(window, m);
  if (!w) return 1;
  long length = 0;
  switch (m.kind) {
    case K::kChar: return text_char(window, w, m);
    case K::kKeyDown:
      if (m.vkey == ws::kVkEscape) {
        escape_test_gui(w);
      } else if (m.vkey == ws::kVkDelete && all_events(w)) {
        const long offset = delete_selection(w, &length);
        if (length == 0 && offset < event_length(ws::control_text(window))) post_span(w, kTextDel, offset, 1);
      }
      return 1;
    case K::kKeyUp:
      if (m.vkey >= ws::kVkPrior && m.vkey <= ws::kVkDown && all_events(w)) report_selection(w, true);
      return 1;
    case K::kButtonUp:
      if (JIX_WinContextRelease(w, m)) return 1;
      if (m.button == ws::kButtonLeft && all_events(w)) report_selection(w, false);
      return 1;
    case K::kFocusIn:
    case K::kFocusOut: focus_changed(w, m.kind == K::kFocusIn); return 1;
    case K::kMouseMove: SetTrackingWidget(w); return 1;
    case K::kPaint: return paint_suppressed(w) ? 0 : 1;
    case K::kDestroy: window_gone(window, w); return 0;
    default: return 1;
  }
}

// ---- Lists, droplists, comboboxes and labels ---------------------------------------------

long ListWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = acting_widget(window, m);
  if (!w) return 1;
  long answer = 1;
  if (common_row(window, w, m, &answer)) return answer;
  switch (m.kind) {
    case K::kSelChange:
    case K::kDoubleClick: {
      if (m.kind == K::kDoubleClick && m.button != ws::kButtonLeft) return 1;
      const int index = m.kind == K::kSelChange ? m.index : ws::current_item(window);
      if (index != -1) {
        WIDGET_EVENT_NODE *e = JIX_WinPostUserEvent(w, WIDGET_EV_WIDGET);
        JIX_WinEventPut(e, 12, static_cast<JIX_LONG>(index));
        JIX_WinEventPut(e, 16, static_cast<JIX_LONG>(m.kind == K::kSelChange ? 1 : 2));
      }
      return m.kind == K::kSelChange ? 0 : 1;
    }
    case K::kMouseMove: SetTrackingWidget(w); return 1;
    case K::kDestroy: window_gone(window, w); return 0;
    default: return 1;
  }
}

long DropComboListProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = widget_above(window, 1);
  if (!w) return 1;
  if (m.kind == K::kPaint && paint_suppressed(w)) return 0;
  if (m.kind == K::kKeyDown && m.vkey == ws::kVkTab && NavigateFromWidget(w, window)) return 0;
  return 1;
}

long DroplistWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = acting_widget(window, m);
  if (!w) return 1;
  // The list inside takes part first (one window here holds both).
  if (DropComboListProc(window, m) == 0) return 0;
  long answer = 1;
  if (common_row(window, w, m, &answer, true)) return answer;
  switch (m.kind) {
    case K::kSelChange:
      // Only a choice: moving through the open list is no choice yet.
      if (m.code == 0 && m.index != -1) post_index(w, m.index);
      return 1;
    case K::kDestroy: window_gone(window, w); return 1;
    default: return 1;
  }
}

void ComboboxSetLastSelect(WIDGET_REC *w, int index) { state_of(w).last_index = index; }

void ComboboxQueueTextEvent(ws::WindowId edit) {
  WIDGET_REC *w = widget_above(edit, 2);
  if (!w) return;
  state_of(w).typed = false;
  // Typed text that is an item's is reported with the item's index.
  const std::string text = ws::control_text(w->top_window);
  const std::vector<std::string> items = ws::control_items(w->top_window);
  const auto item = std::find(items.begin(), items.end(), text);
  post_combobox(w, item == items.end() ? -1 : static_cast<int>(item - items.begin()), text);
}

long ComboEditProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = widget_above(window, 2);
  if (!w) return 1;
  switch (m.kind) {
    case K::kFocusIn:
    case K::kFocusOut:
      JIX_WinWidgetFocusChanged(w, m.kind == K::kFocusIn ? 1 : 0);
      if (m.kind == K::kFocusOut && state_of(w).typed) ComboboxQueueTextEvent(window);
      return 1;
    case K::kKeyDown:
      if (m.vkey == ws::kVkReturn) {
        // An open list takes Return itself: its close-up reports the item.
        if (g_dropped) return 1;
        ComboboxQueueTextEvent(window);
        return 0;
      }
      if (m.vkey == ws::kVkTab && NavigateFromWidget(w, window)) return 0;
      return 1;
    case K::kChar:
      if (m.ch == ws::kVkReturn) return 0;
      if (m.ch == ws::kVkTab) return (w->tab_mode & kTabOut) ? 0 : 1;
      state_of(w).typed = true;
      return 1;
    case K::kPaint: return paint_suppressed(w) ? 0 : 1;
    default: return 1;
  }
}

long ComboboxWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = acting_widget(window, m);
  if (!w) return 1;
  // The edit field or the list inside takes part first (one window here
  // holds the box and its parts).
  if (((w->options & WOPT_EDITABLE) ? ComboEditProc(window, m) : DropComboListProc(window, m)) == 0) return 0;
  long answer = 1;
  if (common_row(window, w, m, &answer, true)) return answer;
  switch (m.kind) {
    case K::kDropDown:
      g_dropped = true;
      state_of(w).last_index = -1;
      return 1;
    case K::kCloseUp:
      g_dropped = false;
      if (!JIX_WSI_GetListEvents(w)) combobox_report(window, w, ws::current_item(window));
      return 1;
    case K::kSelChange: combobox_report(window, w, m.index); return 1;
    case K::kDestroy:
      if (g_dropped) g_dropped = false;
      window_gone(window, w);
      return 1;
    default: return 1;
  }
}

long LabelWndProc(ws::WindowId window, const ws::Message &m) {
  WIDGET_REC *w = acting_widget(window, m);
  if (!w) return 1;
  switch (m.kind) {
    case K::kMouseMove:
    case K::kMouseEnter:
    case K::kMouseLeave: JIX_WinTrackPointer(w, m); return 1;
    case K::kButtonUp: JIX_WinContextRelease(w, m); return 1;
    case K::kDestroy: window_gone(window, w); return 0;
    default: return 1;
  }
}
