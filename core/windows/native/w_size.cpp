// Natural sizes (w_size.hpp).
#include "windows/native/w_size.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "windows/controls/w_containers.hpp"
#include "dgdevices/fonts/win_fonts.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/table/w_table.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace jix {
namespace {

// Sums are worked out in long and cut to the record's 16 bits here, as the last step before x, y,
// width or height is stored.
int16_t cut16(long v) { return JIX_WinRecord16(v); }

// Both parts count: the state bit and a non-zero `top_window`. A realized menu entry passes too,
// though its `top_window` is a command identifier and not a window, so it has to be sorted out
// before any window call.
bool realized(const WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) && w->top_window; }
bool top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }
bool dynamic_resize(const WIDGET_REC *w) { return w->state & WSTATE_DYNAMIC_RESIZE; }
const JIX_WIN_FONT *font_of(const WIDGET_REC *w) { return JIX_WinWidgetFont(w); }

// The strings of a widget's value.
std::vector<std::string> value_strings(const WIDGET_REC *w) { return strings_of(w->native.head.value_var); }

struct Extent {
  int width = 0, height = 0;
};
// Metrics without a measure function give 0 × 0, so callers need no check of their own.
Extent measure(const SizeMetrics &m, const std::string &text) {
  Extent e;
  if (m.measure) m.measure(text.c_str(), &e.width, &e.height);
  return e;
}
// The widest of the strings; 0 without any.
int widest(const SizeMetrics &m, const std::vector<std::string> &texts) {
  int w = 0;
  for (const std::string &t : texts) w = std::max(w, measure(m, t).width);
  return w;
}

// The width of a drop-down box of these items in the widget's font: what
// the back end's style gives it, else, where it draws none, the widest item
// (ten "0"s for none) with the arrow (a scroll bar's extent), a "0" and the
// border.
long box_width(const WIDGET_REC *w, const SizeMetrics &m, const std::vector<std::string> &items, bool editable) {
  const JIX_WIN_FONT *font = font_of(w);
  ws::FontSpec spec;
  if (font) spec = JIX_WinFontSpec(font->attrs, font);
  // A widget without a font passes a null spec. A result of 0 or less means that no style drew the
  // box, and the sum below is used.
  const int styled = ws::drop_list_width(font ? &spec : nullptr, items, editable);
  if (styled > 0) return styled;
  // With a "0" of 7 pixels, an arrow of 17 and a border of 1, a box without items is 70 + 17 + 7 +
  // 2 = 96 wide.
  return (items.empty() ? 10L * m.zero_width : widest(m, items)) + m.vscroll + m.zero_width + 2L * m.cxborder;
}

// The client size of the widget's outer window. When it cannot be read, the recorded width and
// height stand in, so a failed call leaves the size as it was.
void window_size(const WIDGET_REC *w, int *width, int *height) {
  int cw = 0, ch = 0;
  if (!ws::client_size(w->top_window, &cw, &ch)) {
    cw = w->width;
    ch = w->height;
  }
  *width = cw;
  *height = ch;
}

// The common offsets: XOFFSET and YOFFSET, 0 when negative.
void common_offsets(WIDGET_REC *w) {
  w->x = cut16(std::max(w->xoffset, 0));
  w->y = cut16(std::max(w->yoffset, 0));
}
// The offsets of the members that keep their position.
void kept_offsets(WIDGET_REC *w) {
  // Unlike `common_offsets`, a negative offset leaves the coordinate already in the record instead
  // of moving it to 0.
  if (w->xoffset >= 0) w->x = cut16(w->xoffset);
  if (w->yoffset >= 0) w->y = cut16(w->yoffset);
}
void store(WIDGET_REC *w, long width, long height) {
  w->width = cut16(width);
  w->height = cut16(height);
}
// A framed widget's border.
void frame_rule(const WIDGET_REC *w, const SizeMetrics &m, long *width, long *height) {
  // The style must be exactly 1 here, while the drop-down and combo boxes test its lowest bit; a
  // style of 3 gets a border there and none here.
  if (w->frame_style != 1) return;
  *width += 2L * m.cxborder;
  *height += 2L * m.cyborder;
}

// An entry is a child of a pull-down button or of a menu-bar base. Siblings and deeper levels need
// no walk, since each level has one of these as its direct parent.
bool menu_entry(const WIDGET_REC *w) {
  return w->parent && (w->parent->type == WIDGET_T_BUTTON || (w->parent->options & WOPT_MENUBAR));
}
// Looks at the first child alone and does not ask whether it is realized; `realized_menu_bar` does
// ask, because a bar not yet made takes no room.
bool has_menu_bar(const WIDGET_REC *tlb) { return tlb && tlb->child && (tlb->child->options & WOPT_MENUBAR); }
// The menu-bar base that is the first child of w, when it is realized.
const WIDGET_REC *realized_menu_bar(const WIDGET_REC *w) {
  const WIDGET_REC *c = w->child;
  return c && (c->options & WOPT_MENUBAR) && realized(c) ? c : nullptr;
}

void size_button(WIDGET_REC *w, const SizeMetrics &m) {
  // A realized button keeps the size it has unless it was made to resize with its value. This path
  // leaves x and y alone.
  if (realized(w) && !dynamic_resize(w)) {
    // Must come before `window_size`: a menu entry has no window to ask. Buttons anywhere under a
    // top-level base with a menu bar also keep their recorded size.
    if (menu_entry(w) || has_menu_bar(w->top)) return;
    int ww = 0, wh = 0;
    window_size(w, &ww, &wh);
    store(w, w->xsize > 0 ? w->xsize : ww, w->ysize > 0 ? w->ysize : wh);
    return;
  }
  const auto &n = w->native.button;
  // Value kind 2 is a picture, sized by the bitmap plus 6 pixels along each axis (16 × 16 gives 22
  // × 22); kind 1 is text taken from the value.
  const bool bitmap = n.value_kind == 2;
  long width, height;
  if (bitmap) {
    width = n.bitmap_width + 6;
    height = n.bitmap_height + 6;
  } else {
    std::string text = w->parent && w->parent->type == WIDGET_T_BUTTON ? "Menu" : "Button";
    if (n.value_kind == 1) {
      const std::vector<std::string> v = value_strings(w);
      text = v.empty() ? std::string() : v.front();
    }
    const Extent e = measure(m, text);
    // Text of 40 × 16 with an average character of 6 gives 40 + 18 = 58 by 16 × 1.75 = 28.
    width = e.width + 3L * m.ave_width;
    height = static_cast<long>(e.height * 1.75);
  }
  // A given size replaces the measured one before the indicator and frame are added, so both come
  // on top of it: XSIZE 80 with a radio mark of 13 and a framed border of 1 gives 80 + 13 + 2 =
  // 95.
  if (w->xsize > 0) width = w->xsize;
  if (w->ysize > 0) height = w->ysize;
  const WIDGET_REC *p = w->parent;
  // Either bit of 0xC in the parent's kind gives its text buttons an indicator. Bit 0x4 selects
  // the radio width, also when both are set; picture buttons get no extra room.
  if (!bitmap && p && p->type == WIDGET_T_BASE && (p->native.base.base_kind & 0xC))
    width += (p->native.base.base_kind & 0x4) ? m.radio_width : m.check_width;
  frame_rule(w, m, &width, &height);
  common_offsets(w);
  store(w, width, height);
}

void size_label(WIDGET_REC *w, const SizeMetrics &m) {
  std::string text = "Label";
  // Once realized, the text is read from the control, so the size follows what is shown; before
  // that it is the value's first string, or "Label" without one.
  if (realized(w)) {
    text = ws::control_text(w->client_window);
  } else {
    const std::vector<std::string> v = value_strings(w);
    if (!v.empty()) text = v.front();
  }
  const Extent e = measure(m, text);
  long width = w->xsize > 0 ? w->xsize : e.width, height = w->ysize > 0 ? w->ysize : e.height;
  frame_rule(w, m, &width, &height);
  // The sunken edge is added independently of the frame, and a label with both gets both.
  if (static_cast<uint32_t>(w->win_style) & wstyle::kSsSunken) {
    width += 2L * m.cxedge;
    height += 2L * m.cyedge;
  }
  common_offsets(w);
  store(w, width, height);
}

void size_list(WIDGET_REC *w, const SizeMetrics &m) {
  // XSIZE counts average characters and YSIZE lines, while the screen sizes are pixels and are
  // taken whole, with nothing added. Ten characters of 6 pixels, a bar of 17 and a border of 1
  // give 60 + 17 + 2 + 4 = 83. The vertical bar's room is kept whether or not the items need it.
  int wide = widest(m, value_strings(w));
  if (wide == 0) wide = 20 * m.ave_width;
  long width = w->scr_xsize > 0 ? w->scr_xsize
                                : (w->xsize > 0 ? static_cast<long>(w->xsize) * m.ave_width : wide) + m.vscroll +
                                      2L * m.cxborder + 4;
  // Without any height given, the list shows two lines.
  long height = w->scr_ysize > 0
                    ? w->scr_ysize
                    : (w->ysize > 0 ? static_cast<long>(w->ysize) : 2L) * m.line_height + 2L * m.cyborder;
  common_offsets(w);
  store(w, width, height);
}

// 300 × 300 unless given, plus the frame. The offsets are not touched here.
void size_stub(WIDGET_REC *w, const SizeMetrics &m) {
  long width = w->xsize > 0 ? w->xsize : 300, height = w->ysize > 0 ? w->ysize : 300;
  frame_rule(w, m, &width, &height);
  store(w, width, height);
}

void size_droplist(WIDGET_REC *w, const SizeMetrics &m) {
  long width = 0, height;
  // A realized box that does not resize with its value keeps its window's size; otherwise title
  // and list are measured again by `droplist_parts`.
  if (realized(w) && !dynamic_resize(w)) {
    int ww = 0, wh = 0;
    window_size(w, &ww, &wh);
    width = ww;
    height = wh;
  } else {
    const DroplistParts parts = droplist_parts(w, m);
    width = w->xsize > 0 ? w->xsize : parts.title_width + parts.list_width;
    height = w->ysize > 0 ? w->ysize : m.row_height + 2L * m.cyedge;
  }
  if (w->frame_style & 1) {
    width += 2L * m.cxborder;
    height += 2L * m.cyborder;
  }
  common_offsets(w);
  store(w, width, height);
}

void size_combobox(WIDGET_REC *w, const SizeMetrics &m) {
  long width;
  // The screen width wins over XSIZE, and XSIZE over the items. The height below follows the same
  // order.
  if (w->scr_xsize > 0) {
    width = w->scr_xsize;
  } else if (w->xsize > 0) {
    width = w->xsize;
  } else {
    // A realized box is measured by the items its control holds now, which need not be those of
    // the value it was made from.
    const std::vector<std::string> items = realized(w) ? ws::control_items(w->client_window) : value_strings(w);
    width = box_width(w, m, items, (w->options & WOPT_EDITABLE) != 0);
  }
  long height = w->scr_ysize > 0 ? w->scr_ysize : w->ysize > 0 ? w->ysize : m.row_height + 2L * m.cyedge;
  if (w->frame_style & 1) {
    width += 2L * m.cxborder;
    height += 2L * m.cyborder;
  }
  common_offsets(w);
  store(w, width, height);
}

void size_slider(WIDGET_REC *w, const SizeMetrics &m) {
  int minimum = 0, maximum = 0;
  // The limits come through the back end's table, as the value text must have room for the widest
  // number the slider can show.
  wsi().GetSliderMinMax(w, &minimum, &maximum);
  int value_width = 0, value_height = 0;
  if (!(w->xflags & WIDGET_CF_SUPPRESS_VALUE)) {
    const Extent a = measure(m, std::to_string(minimum)), b = measure(m, std::to_string(maximum));
    // The wider limit counts, because the minimum may be the longer text: for −100 to 50 it is
    // "-100". A suppressed value leaves both extents 0.
    value_width = std::max(a.width, b.width);
    value_height = a.height + 1;
  }
  const std::string title = string_text(w->title);
  // An empty title is not measured, so it adds no line of text.
  const Extent t = title.empty() ? Extent{} : measure(m, title);
  long width, height;
  // A vertical slider puts the texts beside the bar, so their widths compete; a horizontal one
  // stacks them, so their heights add up. With a bar of 17, a value line of 16 + 1 and a title of
  // 16, the horizontal height is 50. The length is at least 100 in both cases.
  if (w->native.slider.vertical) {
    height = std::max(std::max(value_height, t.height), 100);
    width = m.vscroll + std::max(t.width, value_width) + 2L;
  } else {
    width = std::max(std::max(value_width, t.width), 100);
    height = m.hscroll + value_height + t.height;
  }
  // A given size replaces the whole sum, title and value included; the frame still comes on top.
  if (w->xsize > 0) width = w->xsize;
  if (w->ysize > 0) height = w->ysize;
  frame_rule(w, m, &width, &height);
  common_offsets(w);
  store(w, width, height);
}

void size_text(WIDGET_REC *w, const SizeMetrics &m) {
  const bool real = realized(w);
  long width, height;
  // XSIZE counts "0" characters, with one more added, and YSIZE counts lines. A screen size is in
  // pixels and overrides the sum further down.
  if (w->scr_xsize > 0 && !real)
    width = w->scr_xsize - 2L * m.cxedge;
  else if (w->xsize > 0)
    width = cut16(static_cast<long>(w->xsize + 1) * m.zero_width);
  else
    width = 20L * m.zero_width;
  if (w->scr_ysize > 0 && !real)
    height = w->scr_ysize - m.row_height;
  else if (w->ysize > 0)
    height = static_cast<long>(w->ysize) * (m.line_height + m.external_leading);
  else
    height = m.line_height;
  width += 2L * m.cxedge;
  // The margin is the row height less three quarters of a line. Three lines of 16 without leading
  // and a row height of 24 give 48 + 24 − 12 = 60.
  height += m.row_height - static_cast<long>(m.line_height * 0.75);
  // Either setting keeps room for both bars, not just for the one in use.
  if (w->scroll || w->native.text.scroll_setting) {
    width += m.vscroll;
    height += m.hscroll;
  }
  // A width worked out from XSIZE is kept as the screen width, so later measurements return the
  // same pixels until `scr_xsize` is set back to 0. The default of 20 characters is not kept and
  // is worked out anew. The height behaves alike.
  if (w->scr_xsize > 0)
    width = w->scr_xsize;
  else if (w->xsize > 0)
    w->scr_xsize = static_cast<int32_t>(width);
  if (w->scr_ysize > 0)
    height = w->scr_ysize;
  else if (w->ysize > 0)
    w->scr_ysize = static_cast<int32_t>(height);
  common_offsets(w);
  store(w, width, height);
}

void frame_allowance_of(const WIDGET_REC *w, int *fw, int *fh) { JIX_WinFrameAllowance(w->win_style, fw, fh); }

void size_draw(WIDGET_REC *w, const SizeMetrics &m) {
  const bool scr_x = w->scr_xsize > 0, scr_y = w->scr_ysize > 0;
  long width, height;
  // The scroll sizes are the viewport, `xsize` and `ysize` the whole drawing area. Width and
  // height are taken before the viewport shrinks, so a given screen size remains the outer size
  // and frame and bars are cut out of it.
  if (scr_x) w->x_scroll_size = w->scr_xsize;
  width = cut16(w->x_scroll_size);
  if (scr_y) w->y_scroll_size = w->scr_ysize;
  height = cut16(w->y_scroll_size);
  if (w->frame_style == 1) {
    int fw = 0, fh = 0;
    frame_allowance_of(w, &fw, &fh);
    if (scr_x || scr_y) {
      // Only a viewport given on the screen shrinks: it is set again at
      // every measurement, so the scroll sizes never shrink twice.
      if (scr_x) w->x_scroll_size -= fw;
      if (scr_y) w->y_scroll_size -= fh;
    } else {
      width += fw;
      height += fh;
    }
  }
  if (w->scroll || w->native.draw.app_scroll) {
    if (scr_x || scr_y) {
      bool horizontal = false, vertical = false;
      // One bar can make the other necessary, so the test repeats until neither is added; each is
      // added once at most, so the loop ends by the third pass. A screen size of 200 × 200 with
      // bars of 17 on a 300 × 190 area gets the horizontal bar, which leaves 183 rows, fewer than
      // 190, and so the vertical bar too.
      for (;;) {
        if (!horizontal && w->x_scroll_size < w->xsize) {
          horizontal = true;
          if (scr_y) w->y_scroll_size -= m.hscroll;
        } else if (!vertical && w->y_scroll_size < w->ysize) {
          vertical = true;
          if (scr_x) w->x_scroll_size -= m.vscroll;
        } else {
          break;
        }
      }
    } else {
      // Here the bars lie outside the viewport and the widget grows instead, so one bar cannot
      // call for the other.
      if (w->x_scroll_size < w->xsize) height += m.hscroll;
      if (w->y_scroll_size < w->ysize) width += m.vscroll;
    }
    // Must follow the steps above, since it works on viewport sizes already reduced for frame and
    // bars.
    JIX_WinUpdateScrollbarsNeeded(w);
  }
  common_offsets(w);
  store(w, width, height);
}

// Serves ActiveX widgets as well. 200 × 200 stands in until there is a window whose size can be
// kept.
void size_tree(WIDGET_REC *w) {
  int ww = 200, wh = 200;
  if (realized(w)) window_size(w, &ww, &wh);
  const long width = w->scr_xsize > 0 ? w->scr_xsize : w->xsize > 0 ? w->xsize : ww;
  const long height = w->scr_ysize > 0 ? w->scr_ysize : w->ysize > 0 ? w->ysize : wh;
  common_offsets(w);
  store(w, width, height);
}

void size_table(WIDGET_REC *w, const SizeMetrics &m) {
  // A realized table keeps its window's size unless a screen size is given. The column sums and
  // style bits below therefore belong to tables without a window.
  if (realized(w)) {
    int ww = 0, wh = 0;
    window_size(w, &ww, &wh);
    store(w, w->scr_xsize > 0 ? w->scr_xsize : ww, w->scr_ysize > 0 ? w->scr_ysize : wh);
    kept_offsets(w);
    return;
  }
  TableNative &n = JIX_WinTableNative(w);
  TableModel &model = JIX_WidgetTable(w);
  // The back end may leave this entry empty; the font's row height then serves. Row 0 stands for
  // the height of every row.
  const int row = wsi().TableGetRowHeight ? wsi().TableGetRowHeight(w, 0) : m.row_height;
  int label = JIX_WinTableLabelWidth(w, 0);
  // The label width doubles as the width of columns without a kept one, so it must not stay 0.
  if (label == 0) label = table_default_column_width(w);
  // Every visible column: its kept width, else the label width (the kept
  // widths may cover only the first columns, as after an insertion).
  long sum = 0;
  // `x_scroll_size` counts visible columns here, not pixels. Kept widths of 50 and −1 with three
  // visible columns and a label of 64 give 50 + 64 + 64 = 178; a kept width of 0 counts as 0.
  const std::vector<int32_t> &staged = model.column_widths;
  for (size_t i = 0; i < static_cast<size_t>(std::max(0, w->x_scroll_size)); ++i)
    sum += i < staged.size() && staged[i] >= 0 ? staged[i] : label;
  // A bar takes room only where it is needed: along lines that are more
  // than the visible ones, or than a given screen size shows.
  const long rows = static_cast<long>(std::max(0, w->y_scroll_size)) * row;
  const bool narrow = w->scr_xsize > 0 && w->scr_xsize < sum;
  const bool low = w->scr_ysize > 0 && w->scr_ysize < rows;
  // A screen size that cuts off columns turns the bar on in both the table's state and the window
  // style. Bits are added here and not taken away.
  if (narrow) {
    model.native_state |= 0x4;
    w->win_style |= static_cast<int32_t>(wstyle::kHScroll);
  }
  if (low) {
    model.native_state |= 0x8;
    w->win_style |= static_cast<int32_t>(wstyle::kVScroll);
  }
  // A bar needs its state bit and also lines to scroll to. The horizontal bar then costs height
  // and the vertical one costs width, and neither changes an axis whose screen size is given.
  const bool across = (model.native_state & 0x4) && (w->xsize > w->x_scroll_size || narrow);
  const bool down = (model.native_state & 0x8) && (w->ysize > w->y_scroll_size || low);
  long width, height;
  if (w->scr_xsize > 0) {
    width = w->scr_xsize;
  } else {
    width = sum;
    if (down) width += m.vscroll;
    // Without kept label extents, the row header takes the label width and the column header one
    // row's height.
    if (!(w->xflags & WA_TBL_NO_ROW_HEADERS))
      width += n.row_label_width ? n.row_label_width + 2L * m.cxborder : label;
    if (w->frame_style & 1) width += 2L * m.cxborder;
  }
  if (w->scr_ysize > 0) {
    height = w->scr_ysize;
  } else {
    height = rows;
    if (across) height += m.hscroll;
    if (!(w->xflags & WA_TBL_NO_COL_HEADERS))
      height += (n.column_label_height ? n.column_label_height : row) + 2L * m.cyborder;
    if (w->frame_style & 1) height += 2L * m.cyborder;
  }
  kept_offsets(w);
  store(w, width, height);
}

void size_tab(WIDGET_REC *w) {
  // The tab bar's extent comes from the back end's tab bar beside the
  // pages' extent.
  JIX_WinTabNaturalSize(w);
  kept_offsets(w);
}

// The size the base's client wants along one axis: the scroll size given,
// else XSIZE, else the children's extent.
int wanted(const WIDGET_REC *w, bool x) {
  // The bit decides, not the value: a scroll size marked as given is used even when it is 0.
  const auto &n = w->native.base;
  if (x) return (n.size_given & 0x10) ? w->x_scroll_size : (w->xsize > 0 ? w->xsize : w->width);
  return (n.size_given & 0x20) ? w->y_scroll_size : (w->ysize > 0 ? w->ysize : w->height);
}

void viewport(const JIX_WIN_RECT &client, WIDGET_REC *w, JIX_WIN_RECT *out, bool with_menu);

void size_base(WIDGET_REC *w, const SizeMetrics &m) {
  // A fixed 1 × 1 for a context-menu base, leaving its offsets and size bits as they are.
  if (w->options & WOPT_CONTEXT_MENU) {
    w->width = w->height = 1;
    return;
  }
  auto &n = w->native.base;
  if (n.offset_given & 0x1) w->x = cut16(w->xoffset);
  if (n.offset_given & 0x2) w->y = cut16(w->yoffset);
  // On entry `width` and `height` must hold the children's extent, as `store` at the end replaces
  // them with the outer size. An axis neither given nor resized by the user follows that extent,
  // so an old XSIZE does not hold the base open.
  if (!(n.size_given & (0x4 | kSizeUserResized))) w->xsize = w->width;
  if (!(n.size_given & (0x8 | kSizeUserResized))) w->ysize = w->height;
  // `a` and `b` are the extent of the content, `client` the part of it to be shown; the bars
  // depend on how the two compare.
  const int a = w->xsize > 0 ? w->xsize : w->width, b = w->ysize > 0 ? w->ysize : w->height;
  const JIX_WIN_RECT client{0, 0, wanted(w, true), wanted(w, false)};
  JIX_WIN_RECT outer{};
  // The menu bar of a top-level base is added where its window is placed
  // (JIX_WinMenuGrowth), so the natural size leaves it out.
  viewport(client, w, &outer, false);
  long width = outer.right - outer.left, height = outer.bottom - outer.top;
  JIX_WIN_RECT scr{0, 0, w->scr_xsize, w->scr_ysize}, c{};
  // A screen size overrides what `viewport` chose: the client is what is left of it, and the bar
  // bits are decided again. Only the width of the rectangle means something here, as the height
  // may not be given.
  if (w->scr_xsize > 0) {
    JIX_WinOuterToClient(&scr, w, &c);
    if (c.right - c.left < a)
      n.size_given |= kSizeHorizontalBar;
    else
      n.size_given &= ~kSizeHorizontalBar;
    width = w->scr_xsize;
  }
  if (w->scr_ysize > 0) {
    scr = JIX_WIN_RECT{0, 0, w->scr_xsize > 0 ? w->scr_xsize : static_cast<int>(width), w->scr_ysize};
    JIX_WinOuterToClient(&scr, w, &c);
    // The vertical test allows for the horizontal bar, and a vertical bar may in turn call for the
    // horizontal one. In 200 × 200 without a frame, content of 190 × 300 fits across at first; the
    // vertical bar of 17 then makes it 207 wide, so both bars are set.
    const int bar = (n.size_given & kSizeHorizontalBar) ? m.hscroll : 0;
    if (c.bottom - c.top < b + bar) {
      n.size_given |= kSizeVerticalBar;
      if (c.right - c.left < a + m.vscroll) n.size_given |= kSizeHorizontalBar;
    } else {
      n.size_given &= ~kSizeVerticalBar;
    }
    height = w->scr_ysize;
  }
  store(w, width, height);
}

// From client to outer size: bars, menu bar and frame are added outside the client, which keeps
// its full size. A client of 100 × 100 over content of 150 × 80 with bars of 17 gives 100 × 117
// before the frame.
void viewport(const JIX_WIN_RECT &client, WIDGET_REC *w, JIX_WIN_RECT *out, bool with_menu) {
  *out = JIX_WIN_RECT{0, 0, client.right - client.left, client.bottom - client.top};
  const int a = w->xsize > 0 ? w->xsize : w->width, b = w->ysize > 0 ? w->ysize : w->height;
  const int vscroll = JIX_WinGetSystemMetrics(SM_CXVSCROLL), hscroll = JIX_WinGetSystemMetrics(SM_CYHSCROLL);
  int bits = 0;
  const bool scrolls = w->scroll != 0;
  if (out->right < a && scrolls) {
    out->bottom += hscroll;
    bits |= kSizeHorizontalBar;
  }
  // The height may already include the horizontal bar, so that is taken off again before it is
  // compared with the content.
  if (out->bottom - ((bits & kSizeHorizontalBar) ? hscroll : 0) < b && scrolls) {
    out->right += vscroll;
    bits |= kSizeVerticalBar;
    if (!(bits & kSizeHorizontalBar) && out->right - vscroll < a) {
      out->bottom += hscroll;
      bits |= kSizeHorizontalBar;
    }
  }
  if (w->type == WIDGET_T_BASE) {
    // This writes to the record: any call for a base, also through `JIX_WinWidgetViewportRect`,
    // replaces both bar bits, and clears them when the base does not scroll.
    auto &given = w->native.base.size_given;
    given = (given & ~(kSizeHorizontalBar | kSizeVerticalBar)) | bits;
  }
  if (with_menu)
    if (const WIDGET_REC *bar = realized_menu_bar(w)) out->bottom += JIX_WinMenuBarHeight(bar, out->right);
  // A top-level base gets the border its window style asks for; other widgets get `frame` pixels
  // on each side. `JIX_WinOuterToClient` takes off the same amounts, so the two must change
  // together.
  if (w->type == WIDGET_T_BASE && top_level(w)) {
    int fw = 0, fh = 0;
    frame_allowance_of(w, &fw, &fh);
    out->right += fw;
    out->bottom += fh;
  } else if (w->frame_style != 0) {
    out->right += 2 * w->frame;
    out->bottom += 2 * w->frame;
  }
}

}  // namespace

DroplistParts droplist_parts(const WIDGET_REC *w, const SizeMetrics &m) {
  DroplistParts p;
  const std::string title = string_text(w->title);
  // The title is followed by a gap one "0" wide; without a title there is neither.
  if (!title.empty()) p.title_width = measure(m, title).width + m.zero_width;
  if (w->xsize > 0) {
    // A given XSIZE covers title and list together: 150 with a title of 40 and a gap of 7 leaves
    // 103 for the list.
    p.list_width = w->xsize - p.title_width;
  } else {
    const std::vector<std::string> v = value_strings(w);
    p.list_width = static_cast<int>(box_width(w, m, v, false));
  }
  return p;
}

SizeMetrics size_metrics(const WIDGET_REC *w) {
  SizeMetrics m;
  const JIX_WIN_FONT *font = font_of(w);
  int width = 0, height = 0;
  // Called without text for the font's metrics alone; the extent it returns is not used.
  const JIX_WIN_TEXTMETRIC tm = JIX_WinGetTextExtent(nullptr, font, &width, &height);
  m.ave_width = tm.tmAveCharWidth;
  m.line_height = tm.tmHeight;
  m.external_leading = tm.tmExternalLeading;
  // The function holds the font pointer, not a copy, so the metrics may be used only as long as
  // that font exists.
  m.measure = [font](const char *text, int *w, int *h) { JIX_WinTextSize(font, text, -1, w, h); };
  m.zero_width = JIX_WinTextWidth(font, "0", 1);
  m.row_height = DefaultRowHeight(font);
  m.vscroll = JIX_WinGetSystemMetrics(SM_CXVSCROLL);
  m.hscroll = JIX_WinGetSystemMetrics(SM_CYHSCROLL);
  m.cxborder = JIX_WinGetSystemMetrics(SM_CXBORDER);
  m.cyborder = JIX_WinGetSystemMetrics(SM_CYBORDER);
  m.cxedge = JIX_WinGetSystemMetrics(SM_CXEDGE);
  m.cyedge = JIX_WinGetSystemMetrics(SM_CYEDGE);
  m.check_width = JIX_WinCheckIndicatorWidth(false);
  m.radio_width = JIX_WinCheckIndicatorWidth(true);
  return m;
}

void natural_size(WIDGET_REC *w, const SizeMetrics &m) {
  switch (w->type) {
    case WIDGET_T_BASE: size_base(w, m); break;
    case WIDGET_T_BUTTON: size_button(w, m); break;
    case WIDGET_T_SLIDER: size_slider(w, m); break;
    case WIDGET_T_TEXT: size_text(w, m); break;
    case WIDGET_T_DRAW: size_draw(w, m); break;
    case WIDGET_T_LABEL: size_label(w, m); break;
    case WIDGET_T_LIST: size_list(w, m); break;
    case WIDGET_T_STUB: size_stub(w, m); break;
    case WIDGET_T_DROPLIST: size_droplist(w, m); break;
    case WIDGET_T_TABLE: size_table(w, m); break;
    case WIDGET_T_TAB: size_tab(w); break;
    case WIDGET_T_TREE:
    case WIDGET_T_ACTIVEX: size_tree(w); break;
    case WIDGET_T_COMBOBOX: size_combobox(w, m); break;
    // Other types keep the size and position in their record.
    default: break;
  }
}

void base_layout(WIDGET_REC *base, WIDGET_BASE_LAYOUT *lp) {
  *lp = WIDGET_BASE_LAYOUT{};
  // A widget of another type gets the cleared layout.
  if (base->type != WIDGET_T_BASE) return;
  const auto &n = base->native.base;
  // A negative setting means the default, 0 means none, and a positive one is added to the
  // default: with a default of 3, −1 gives 3, 0 gives 0 and 5 gives 8.
  auto pad = [](int given, int fallback) { return given < 0 ? fallback : given > 0 ? given + fallback : 0; };
  lp->flags = n.base_kind & 0x3;
  lp->count = n.line_count;
  lp->xpad = pad(n.xpad, 3);
  lp->ypad = pad(n.ypad, 3);
  lp->space = pad(n.space, 2);
  JIX_WIN_RECT outer{0, 0, base->scr_xsize, base->scr_ysize}, client{};
  // The extent children are fitted into, for a base of kind 0x1 along y and of kind 0x2 along x.
  // The first source that applies wins: the given size, the viewport, then the screen size. The
  // last two are passed over for a scrolling base, whose children may reach beyond what is shown.
  // Padding comes off at both ends, so YSIZE 200 with a pad of 3 leaves 194.
  if (lp->flags & 0x1) {
    if ((n.size_given & 0x8) && base->ysize - 2 * lp->ypad > 0) {
      lp->fixed_extent = base->ysize - 2 * lp->ypad;
    } else if ((n.size_given & 0x20) && base->y_scroll_size - 2 * lp->ypad != 0 && !base->scroll) {
      lp->fixed_extent = base->y_scroll_size - 2 * lp->ypad;
    } else if (base->scr_ysize > 0 && !base->scroll) {
      JIX_WinOuterToClient(&outer, base, &client);
      lp->fixed_extent = client.bottom - client.top - 2 * lp->ypad;
    }
  } else if (lp->flags & 0x2) {
    if ((n.size_given & 0x4) && base->xsize - 2 * lp->xpad > 0) {
      lp->fixed_extent = base->xsize - 2 * lp->xpad;
    } else if ((n.size_given & 0x10) && base->x_scroll_size - 2 * lp->xpad > 0 && !base->scroll) {
      lp->fixed_extent = base->x_scroll_size - 2 * lp->xpad;
    } else if (base->scr_xsize > 0 && !base->scroll) {
      JIX_WinOuterToClient(&outer, base, &client);
      lp->fixed_extent = client.right - client.left - 2 * lp->xpad;
    }
  }
}

int menu_bar_rows_height(const int *item_widths, int count, int width, int space, int menu_height) {
  // A bar without items takes no row at all.
  if (count <= 0) return 0;
  // A row starts with two spaces, and each item adds its width and four more. With a space of 4, a
  // width of 130 and three items of 40, the running width goes 64, 120, 176; 4 + 176 exceeds 130,
  // so the third item opens a second row and restarts at 24 + 40 = 64. A first item too wide for
  // the bar adds a row too.
  int height = menu_height, running = 2 * space;
  for (int i = 0; i < count; ++i) {
    running += item_widths[i] + 4 * space;
    if (space + running > width) {
      height += menu_height;
      running = 6 * space + item_widths[i];
    }
  }
  return height;
}

}  // namespace jix

using namespace jix;

// The metrics are read anew at each call, so a changed font counts from the next measurement on.
void JIX_WSI_ComputeSizeNatural(WIDGET_REC *w) { natural_size(w, size_metrics(w)); }

void JIX_WSI_GetBaseLayout(WIDGET_REC *base, WIDGET_BASE_LAYOUT *lp) { base_layout(base, lp); }

void JIX_WinWidgetViewportRect(const JIX_WIN_RECT *client, WIDGET_REC *w, JIX_WIN_RECT *out) {
  // Unlike the natural size, this includes the rows of a realized menu bar.
  viewport(*client, w, out, true);
}

// The way back from `viewport`, except that scroll bars are not taken off; callers allow for them.
// The caller's outer rectangle is moved to start at (0, 0) as well. An axis passed as 0 can come
// out negative and should not be read.
void JIX_WinOuterToClient(JIX_WIN_RECT *outer, const WIDGET_REC *w, JIX_WIN_RECT *client) {
  *outer = JIX_WIN_RECT{0, 0, outer->right - outer->left, outer->bottom - outer->top};
  *client = *outer;
  if (const WIDGET_REC *bar = realized_menu_bar(w)) client->bottom -= JIX_WinMenuBarHeight(bar, outer->right);
  if (w->type == WIDGET_T_BASE && top_level(w)) {
    int fw = 0, fh = 0;
    JIX_WinFrameAllowance(w->win_style, &fw, &fh);
    client->right -= fw;
    client->bottom -= fh;
  } else if (w->frame_style != 0) {
    client->right -= 2 * w->frame;
    client->bottom -= 2 * w->frame;
  }
}

void JIX_WinFrameAllowance(int style, int *width, int *height) {
  // Comparing under the caption mask lets through a style whose only caption bit is the border;
  // with the full caption set the allowance remains 0.
  const auto s = static_cast<uint32_t>(style);
  *width = *height = 0;
  // A caption, a dialog or a sizing frame is the window manager's; a plain
  // border is ours.
  if ((s & wstyle::kCaption) == wstyle::kBorder) {
    *width = 2 * JIX_WinGetSystemMetrics(SM_CXBORDER);
    *height = 2 * JIX_WinGetSystemMetrics(SM_CYBORDER);
  }
}

int JIX_WinMenuBarHeight(const WIDGET_REC *mbar, int width) {
  std::vector<int> widths;
  const JIX_WIN_FONT *font = font_of(mbar);
  for (const WIDGET_REC *c = mbar->child; c; c = c->sibling) {
    // An entry being destroyed is still linked but no longer counts towards the rows.
    if (c->state & WSTATE_DESTROYING) continue;
    std::string text;
    // An entry without text is still entered with an empty width, as its spacing takes room in the
    // row. Text counts up to 260 bytes.
    if (c->type == WIDGET_T_BUTTON && c->native.button.value_kind == 1) {
      const std::vector<std::string> v = value_strings(c);
      if (!v.empty()) text = v.front().substr(0, 260);
    }
    widths.push_back(JIX_WinTextWidth(font, text.c_str(), -1));
  }
  // All widths come from the bar's own font, and a row is as high as the system's menu bar.
  return menu_bar_rows_height(widths.data(), static_cast<int>(widths.size()), width, JIX_WinTextWidth(font, " ", 1),
                              JIX_WinGetSystemMetrics(SM_CYMENU));
}

void JIX_WinTextSize(const JIX_WIN_FONT *font, const char *text, int length, int *width, int *height) {
  *width = *height = 0;
  if (!text) return;
  // A negative length takes the whole text; otherwise at most that many bytes count, ending early
  // at a terminating zero, so a length beyond the end reads nothing past it.
  const std::string t = length < 0 ? std::string(text) : std::string(text, strnlen(text, length));
  int w = 0, h = 0;
  JIX_WinGetTextExtent(t.c_str(), font, &w, &h);
  *width = w;
  *height = h;
}

int JIX_WinTextWidth(const JIX_WIN_FONT *font, const char *text, int length) {
  int w = 0, h = 0;
  JIX_WinTextSize(font, text, length, &w, &h);
  return w;
}
