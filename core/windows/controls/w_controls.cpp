// The native controls of the simple widget types (w_controls.hpp).
#include "windows/controls/w_controls.hpp"

#include <algorithm>
#include <string>

#include "export/jix_unwind.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/native/w_size.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/controls/wid_w_button.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

uint32_t style_of(const WIDGET_REC *w) { return static_cast<uint32_t>(w->win_style); }
// The geometry goes by this style bit, while JIX_WinCreateSlider swaps the limits by
// native.slider.vertical; the two have to agree.
bool vertical_slider(const WIDGET_REC *w) { return (style_of(w) & 0x1) != 0; }
const JIX_WIN_FONT *font_of(const WIDGET_REC *w) { return JIX_WinWidgetFont(w); }
std::string title_of(const WIDGET_REC *w) {
  return w->title.slen > 0 ? std::string(w->title.s, static_cast<size_t>(w->title.slen)) : std::string();
}

// The size of a text in a widget's font (0 × 0 without a display).
void text_size(const WIDGET_REC *w, const std::string &text, int *width, int *height) {
  *width = *height = 0;
  JIX_WinGetTextExtent(text.c_str(), font_of(w), width, height);
}

// The pointer over a companion is over its widget: tracking counts it so.
long companion_proc(ws::WindowId window, const ws::Message &m) {
  switch (m.kind) {
    case ws::MsgKind::kClose: return 0;
    case ws::MsgKind::kMouseMove:
    case ws::MsgKind::kMouseEnter:
    case ws::MsgKind::kMouseLeave:
      // The window word is looked up as a widget ID on each message, not kept as a pointer, so a
      // label that outlives its record finds nothing and the message has no effect.
      if (WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(ws::window_word(window))))
        JIX_WinTrackPointer(w, m);
      return 1;
    default: return 1;
  }
}

// A label beside a control (a slider's value or title): a window of its own
// in the parent's client window, not a widget's, that knows its widget.
ws::WindowId make_companion(WIDGET_REC *w, const ws::Rect &r, const std::string &text, bool centred) {
  ws::CreateParams p;
  p.class_name = "static";
  p.create_data = static_cast<std::int64_t>(w->id);
  p.parent = w->parent->client_window;
  p.proc = companion_proc;
  p.widget_face = true;
  p.x = r.x;
  // Slider layouts leave out the parent's menu offset. It is added here and in place(), so adding
  // it to the layout as well would shift the labels twice.
  p.y = r.y + JIX_WinMenuOffset(w->parent);
  p.width = std::max(0, r.width);
  p.height = std::max(0, r.height);
  const ws::WindowId id = ws::create_window(p);
  // A missing label is not an error: the caller gets kNoWindow and the slider works on without it.
  if (!id) return ws::kNoWindow;
  ws::ControlSpec spec;
  spec.kind = ws::ControlKind::kLabel;
  spec.centred = centred;
  ws::make_control(id, spec);
  JIX_WinApplyWidgetFont(w, id);
  ws::set_control_text(id, text);
  return id;
}

void place(ws::WindowId window, const ws::Rect &r, const WIDGET_REC *w) {
  // Lets JIX_WinMoveSlider pass on whatever the property lookups give, also for a slider without a
  // value or title label.
  if (!window) return;
  ws::move_window(window, r.x, r.y + JIX_WinMenuOffset(w->parent));
  ws::resize_client(window, std::max(0, r.width), std::max(0, r.height));
}

// Measures the texts and hands them to JIX_WinSliderLayout, which does the arithmetic. Sizes stay
// 0 for parts the slider does not have, and that is how the layout knows to leave the value out.
SliderLayout slider_layout(const WIDGET_REC *w) {
  int vw = 0, vh = 0, tw = 0, th = 0;
  if (!(w->xflags & WIDGET_CF_SUPPRESS_VALUE)) {
    const auto &n = w->native.slider;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    // Taking the larger limit first makes the result the same before and after the swap in
    // JIX_WinCreateSlider. For limits -100 and 50 the width is that of "-100", the wider text, and
    // the height that of "50".
    text_size(w, std::to_string(std::max(n.bar_start, n.bar_end)), &w1, &h1);
    text_size(w, std::to_string(std::min(n.bar_start, n.bar_end)), &w2, &h2);
    vw = std::max(w1, w2);
    vh = h1;
  }
  if (w->title.slen > 0) text_size(w, title_of(w), &tw, &th);
  const int extent = JIX_WinGetSystemMetrics(vertical_slider(w) ? SM_CXVSCROLL : SM_CYHSCROLL);
  return JIX_WinSliderLayout(w, extent, vw, vh, tw, th);
}

}  // namespace

// A horizontal slider at (10, 20) of 200 × 60, with bar extent 16, value 30 × 12 and title 40 ×
// 12, stacks up as follows: the value at (95, 40), the bar from 52 to 68, and the title from 68 to
// 80.
SliderLayout JIX_WinSliderLayout(const WIDGET_REC *w, int bar_extent, int value_width, int value_height,
                                 int title_width, int title_height) {
  SliderLayout l;
  const bool vertical = vertical_slider(w);
  const bool titled = w->title.slen > 0;
  if (vertical)
    l.bar = ws::Rect{w->x + w->width - bar_extent, w->y, bar_extent, w->height};
  else
    l.bar = ws::Rect{w->x, w->y + w->height - bar_extent, w->width, bar_extent};
  if (value_width > 0 || value_height > 0) {
    l.value.width = value_width;
    l.value.height = value_height;
    // A vertical slider has its value left of the bar, at half height: at x 100 and 50 wide with
    // bar extent 16, the bar starts at 134 and a value 30 wide at 104.
    if (vertical) {
      l.value.x = l.bar.x - value_width;
      l.value.y = static_cast<int>(l.bar.y + (w->height - value_height) / 2.0);
    } else {
      l.value.x = static_cast<int>(w->x + (w->width - value_width) / 2.0);
      // This still uses the bar's place before the title moves it up. The second value height
      // makes up for that move, which works because slider_layout measures value and title in the
      // same font.
      l.value.y = l.bar.y - (titled ? 2 : 1) * value_height;
    }
  }
  if (titled) {
    l.title.width = title_width;
    l.title.height = title_height;
    l.title.x = w->x;
    if (vertical) {
      l.title.y = w->y;
    } else {
      // The bar moves up to make room for the title below it.
      l.title.y = w->y + w->height - title_height;
      // Has to come after the value is placed, since that step already allows for this move.
      l.bar.y -= title_height;
    }
  }
  return l;
}

// Only describes the control and makes nothing. Types not named here, and buttons that have no
// window, get the default spec.
ws::ControlSpec JIX_WinControlSpec(const WIDGET_REC *w) {
  ws::ControlSpec spec;
  const uint32_t style = style_of(w);
  switch (w->type) {
    case WIDGET_T_BUTTON: {
      const auto &b = w->native.button;
      // Menu entries have no window; bitmap buttons show the face their
      // bitmaps give (JIX_WinShowButtonFace).
      if (b.button_kind < 0 || JIX_WinIsMenuEntry(w)) break;
      // Tested before the button kind, so a bitmap button becomes neither a check box nor a radio
      // button here, even when it is a toggle inside an exclusive base.
      if (b.value_kind == 2) {
        spec.kind = ws::ControlKind::kBitmapButton;
        break;
      }
      if (b.button_kind == 1) {
        // The same toggle is a radio button or a check box depending on its parent: bit 0x4 of the
        // base kind makes the base exclusive. The type is checked first because base_kind belongs
        // to base records only.
        const bool exclusive = w->parent->type == WIDGET_T_BASE && (w->parent->native.base.base_kind & 0x4);
        spec.kind = exclusive ? ws::ControlKind::kRadioButton : ws::ControlKind::kCheckBox;
      } else {
        spec.kind = ws::ControlKind::kPushButton;  // a menu button's face too
        spec.flat = (style & wstyle::kBsFlat) != 0;
      }
      break;
    }
    case WIDGET_T_LABEL:
      spec.kind = ws::ControlKind::kLabel;
      spec.sunken = (style & wstyle::kSsSunken) != 0;
      // The two low bits hold one alignment value, so they are compared as a whole and not tested
      // as separate flags.
      spec.centred = (style & 0x3) == wstyle::kSsCenter;
      break;
    case WIDGET_T_SLIDER:
      spec.kind = ws::ControlKind::kScrollBar;
      spec.vertical = vertical_slider(w);
      break;
    case WIDGET_T_TEXT:
      spec.kind = (style & wstyle::kEsMultiline) ? ws::ControlKind::kTextEdit : ws::ControlKind::kLineEdit;
      spec.editable = (w->options & WOPT_EDITABLE) != 0;
      break;
    case WIDGET_T_LIST:
      spec.kind = ws::ControlKind::kList;
      spec.multiple = (style & wstyle::kLbsExtendedSel) != 0;
      break;
    case WIDGET_T_DROPLIST:
    case WIDGET_T_COMBOBOX: {
      spec.kind = w->type == WIDGET_T_DROPLIST ? ws::ControlKind::kDroplist : ws::ControlKind::kCombobox;
      spec.editable = (w->options & WOPT_EDITABLE) != 0;
      spec.framed = w->frame_style == 1;
      // Only a droplist passes its title on; a combobox leaves the spec's title as it was.
      if (w->type == WIDGET_T_DROPLIST && w->title.slen > 0) {
        // The title with the width of "0" after it, as its natural size
        // counts it.
        spec.title = title_of(w);
        spec.title_width = droplist_parts(w, size_metrics(w)).title_width;
      }
      break;
    }
    default: break;
  }
  return spec;
}

// The result does not include the parent's menu offset; whoever places the window has to add it.
ws::Rect JIX_WinControlRect(const WIDGET_REC *w) {
  ws::Rect r{w->x, w->y, std::max<int>(0, w->width), std::max<int>(0, w->height)};
  // Only the bar is the widget's window. The value and title labels are windows beside it, which
  // JIX_WinMoveSlider places.
  if (w->type == WIDGET_T_SLIDER) return slider_layout(w).bar;
  if (w->type == WIDGET_T_TEXT) {
    // A screen size less than the laid-out one leaves room for the edges.
    if (w->scr_xsize > 0 && w->scr_xsize < w->width) r.width = w->width - 2 * JIX_WinGetSystemMetrics(SM_CXEDGE);
    if (w->scr_ysize > 0 && w->scr_ysize < w->height) r.height = w->height - 2 * JIX_WinGetSystemMetrics(SM_CYEDGE);
    // The subtraction can go below 0: a width of 3 less two edges of 2 would be -1.
    r.width = std::max(0, r.width);
    r.height = std::max(0, r.height);
  }
  return r;
}

}  // namespace jix

using namespace jix;

void JIX_WinCreateButton(WIDGET_REC *w) {
  if (!JIX_WinCreateControlWindow(w)) return;
  // A button made set shows its mark (and clears its exclusive siblings').
  if (w->xflags & WA_BUTTON_SET) JIX_WSI_SetButton(w, 1);
}

void JIX_WinCreateMenuButton(WIDGET_REC *w) {
  // Makes a second call harmless, so no entry or button is made twice.
  if (w->state & WSTATE_REALIZED) return;
  // An entry has no window of its own: it is added to the menu of its parent.
  if (JIX_WinIsMenuEntry(w) || w->type == WIDGET_T_BASE) {
    JIX_WinFillMenu(w->parent, w);
    return;
  }
  if (!JIX_WinCreateControlWindow(w)) return;
  // The pull-down is filled only when the button's window exists; entries start from the first
  // child.
  JIX_WinFillMenu(w, w->child);
}

void JIX_WinCreateSlider(WIDGET_REC *w) {
  // Leaves before the swap below, so the limits stay as given when nothing is made.
  if (!w->parent->client_window) return;
  // A vertical bar has its maximum at the top, where the record's start is
  // (the slots read the limits the other way round from now on).
  auto &n = w->native.slider;
  // A vertical slider from 0 to 100 now has bar_start 100 and bar_end 0. The swap must happen once
  // per realization: left in place after a failure, the next attempt would turn the limits back.
  if (n.vertical) std::swap(n.bar_start, n.bar_end);
  try {
    JIX_WinCreateControlWindow(w);
  } catch (const MessageUnwind &) {
    if (n.vertical) std::swap(n.bar_start, n.bar_end);  // not realized: as given
    throw;
  }
  const SliderLayout l = slider_layout(w);
  // The labels are recorded as properties of the bar's window, which is where JIX_WinMoveSlider
  // finds them again.
  const ws::WindowId bar = w->top_window;
  if (l.value.width > 0 || l.value.height > 0) {
    const ws::WindowId v = make_companion(w, l.value, std::to_string(w->native.slider.value), true);
    if (v && !JIX_WinPropSetValueWindow(bar, v)) JIX_Message(JIX_M_WIDGET_SETPROPERTY, MSG_LONGJMP);
  }
  if (w->title.slen > 0) {
    const ws::WindowId t = make_companion(w, l.title, title_of(w), false);
    if (t && !JIX_WinPropSetTitleWindow(bar, t)) JIX_Message(JIX_M_WIDGET_SETPROPERTY, MSG_LONGJMP);
  }
  // Comes last, when the value label, if there is one, has been made and linked to the bar.
  JIX_WinSliderShowValue(w);
}

void JIX_WinMoveSlider(WIDGET_REC *w) {
  if (!w->top_window) return;
  // The layout is computed anew from the record, so the caller updates the geometry first; bar and
  // labels then move together.
  const SliderLayout l = slider_layout(w);
  place(w->top_window, l.bar, w);
  place(JIX_WinPropGetValueWindow(w->top_window), l.value, w);
  place(JIX_WinPropGetTitleWindow(w->top_window), l.title, w);
}

// For these five types nothing follows the creation, so its result is not looked at.
void JIX_WinCreateText(WIDGET_REC *w) { JIX_WinCreateControlWindow(w); }
void JIX_WinCreateLabel(WIDGET_REC *w) { JIX_WinCreateControlWindow(w); }
void JIX_WinCreateList(WIDGET_REC *w) { JIX_WinCreateControlWindow(w); }
void JIX_WinCreateDroplist(WIDGET_REC *w) { JIX_WinCreateControlWindow(w); }
void JIX_WinCreateCombobox(WIDGET_REC *w) { JIX_WinCreateControlWindow(w); }
