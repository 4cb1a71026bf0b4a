// Geometry, size changes and screen queries (w_geometry.hpp).
#include "windows/native/w_geometry.hpp"

#include <algorithm>

#include "widgets/widgets.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/controls/w_draw.hpp"
#include "windows/native/w_lifecycle.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/native/w_move.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/native/w_size.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

constexpr double kMmPerInch = 25.4;
// Used when the screen facts cannot be had: 96 / 25.4 gives about 3.78 pixels per millimetre.
constexpr double kDefaultDpi = 96;
// The defaults a row or column base reports for pads and space not given.
constexpr int kDefaultPad = 3;
constexpr int kDefaultSpace = 2;

// Needs both the state bit and a window. The setters below record their values in either case, but
// lay out again only when this holds.
bool realized(const WIDGET_REC *w) { return (w->state & WSTATE_REALIZED) && w->top_window; }
bool top_level(const WIDGET_REC *w) { return w->parent == &JIX_WidgetRootRec; }
// The type is tested first, so native.draw is read only for a draw widget.
bool object_graphics(const WIDGET_REC *w) {
  return w->type == WIDGET_T_DRAW && !(w->options & WOPT_DIRECT_GRAPHICS) && w->native.draw.object_window;
}
// A draw widget can scroll without w->scroll being set, so callers test the two together.
bool app_scroll(const WIDGET_REC *w) { return w->type == WIDGET_T_DRAW && w->native.draw.app_scroll; }

// The average character width and the line height of the widget's font.
void font_cell(const WIDGET_REC *w, int *average, int *line) {
  int width = 0, height = 0;
  // Only the metrics matter here; the extent of the null text is dropped. Both results are held to
  // at least 1 because JIX_WSI_GetGeometry divides by them.
  const JIX_WIN_TEXTMETRIC m = JIX_WinGetTextExtent(nullptr, JIX_WinWidgetFont(w), &width, &height);
  *average = std::max<int>(1, m.tmAveCharWidth);
  *line = std::max<int>(1, m.tmHeight + m.tmExternalLeading);
}

// Does nothing unless the widget is a draw widget with object graphics and an object window, so
// the setters can call it for other types too. They call it last, when the new geometry is already
// in the record.
void update_object(WIDGET_REC *w) {
  if (object_graphics(w)) JIX_WinDrawUpdateObjectWindow(w, w->native.draw.object_id);
}

// The colour of the palette that a system colour index takes.
ws::SystemColour palette_role(int index, bool *known) {
  using C = ws::SystemColour;
  *known = true;
  switch (index) {
    case COLOR_3DDKSHADOW: return C::kShadow;
    case COLOR_BTNFACE: return C::kButtonFace;
    case COLOR_BTNHIGHLIGHT: return C::kButtonHighlight;
    case COLOR_3DLIGHT: return C::kButtonLight;
    case COLOR_BTNSHADOW: return C::kButtonShadow;
    case COLOR_ACTIVEBORDER: return C::kWindowBackground;
    case COLOR_ACTIVECAPTION: return C::kHighlight;
    case COLOR_APPWORKSPACE: return C::kButtonShadow;
    case COLOR_BACKGROUND: return C::kWindowBackground;
    case COLOR_BTNTEXT: return C::kButtonText;
    case COLOR_CAPTIONTEXT: return C::kHighlightedText;
    case COLOR_GRAYTEXT: return C::kDisabledText;
    case COLOR_HIGHLIGHT: return C::kHighlight;
    case COLOR_HIGHLIGHTTEXT: return C::kHighlightedText;
    case COLOR_INACTIVEBORDER: return C::kWindowBackground;
    case COLOR_INACTIVECAPTION: return C::kInactiveHighlight;
    case COLOR_INACTIVECAPTIONTEXT: return C::kInactiveHighlightedText;
    case COLOR_INFOBK: return C::kToolTipBase;
    case COLOR_INFOTEXT: return C::kToolTipText;
    case COLOR_MENU: return C::kWindowBackground;
    case COLOR_MENUTEXT: return C::kWindowText;
    case COLOR_SCROLLBAR: return C::kButtonFace;
    case COLOR_WINDOW: return C::kWindow;
    case COLOR_WINDOWFRAME: return C::kShadow;
    case COLOR_WINDOWTEXT: return C::kText;
    // The colour returned here is only a filler; callers must look at known first.
    default: *known = false; return C::kWindow;
  }
}

// The tags of WIDGET_SYSTEM_COLORS in order, by the colour each takes.
// clang-format off
constexpr int kSystemColorTags[25] = {
    COLOR_3DDKSHADOW,     COLOR_BTNFACE,        COLOR_BTNHIGHLIGHT,     COLOR_3DLIGHT,
    COLOR_BTNSHADOW,      COLOR_ACTIVEBORDER,   COLOR_ACTIVECAPTION,    COLOR_APPWORKSPACE,
    COLOR_BACKGROUND,     COLOR_BTNTEXT,        COLOR_CAPTIONTEXT,      COLOR_GRAYTEXT,
    COLOR_HIGHLIGHT,      COLOR_HIGHLIGHTTEXT,  COLOR_INACTIVEBORDER,   COLOR_INACTIVECAPTION,
    COLOR_INACTIVECAPTIONTEXT, COLOR_INFOBK,    COLOR_INFOTEXT,         COLOR_MENU,
    COLOR_MENUTEXT,       COLOR_SCROLLBAR,      COLOR_WINDOW,           COLOR_WINDOWFRAME,
    COLOR_WINDOWTEXT,
};
// clang-format on

// Types whose screen size is their size: SCR_XSIZE is handled as XSIZE.
bool screen_size_is_size(int type) {
  // For these types JIX_WSI_SetScreenSize hands the call to JIX_WSI_SetSize and returns, so the
  // given numbers land in xsize and ysize, not in scr_xsize and scr_ysize.
  switch (type) {
    case WIDGET_T_BUTTON:
    case WIDGET_T_SLIDER:
    case WIDGET_T_LABEL:
    case WIDGET_T_STUB:
    case WIDGET_T_DROPLIST:
    case WIDGET_T_TREE:
    case WIDGET_T_COMBOBOX:
    case WIDGET_T_ACTIVEX: return true;
    default: return false;
  }
}

}  // namespace

// The result is read with red in bits 16 to 23 and blue in the low byte, the reverse of a Win32
// COLORREF. An unknown index gives 0, which reads the same as black.
std::uint32_t JIX_WinGetSysColor(int index) {
  bool known = false;
  const ws::SystemColour role = palette_role(index, &known);
  return known ? ws::system_colour(role) : 0;
}

// g must have room for 12 floats. A widget that is not realized is laid out first, since the width
// and height read below come from the layout.
void JIX_WSI_GetGeometry(WIDGET_REC *w, float *g) {
  if (!realized(w)) JIX_WidgetLayout(w);
  const int border = JIX_WinGetSystemMetrics(SM_CXBORDER);
  int margin = w->frame_style == 1 ? border : 0;
  // The edge adds to the border: with a border of 1 and an edge of 2, a text widget of frame style
  // 1 reports a margin of 3.
  if ((w->type == WIDGET_T_LABEL && (static_cast<uint32_t>(w->win_style) & jix::wstyle::kSsSunken)) ||
      w->type == WIDGET_T_TEXT)
    margin += JIX_WinGetSystemMetrics(SM_CXEDGE);
  // A top-level base lies where its offset put it on the screen.
  const bool top = top_level(w);
  float x = top ? w->xoffset : w->x, y = top ? w->yoffset : w->y;
  // A top-level base's menu bar is part of its size.
  const int bar = w->type == WIDGET_T_BASE && top ? JIX_WinMenuGrowth(w) : 0;
  // A size of 0 or less counts as not given and falls back to the laid-out one. The menu bar is
  // added only to that fallback: with a height of 200 and a bar of 20, YSIZE reads 220, but a
  // given ysize of 150 reads 150. The screen height is 220 in both cases.
  float xsize = w->xsize > 0 ? w->xsize : w->width, ysize = w->ysize > 0 ? w->ysize : w->height + bar;
  float draw_x = 0, draw_y = 0, xpad = 0, ypad = 0, space = 0;
  switch (w->type) {
    case WIDGET_T_BASE: {
      const auto &n = w->native.base;
      if (n.base_kind & 0x3) {
        // Only a negative value means not given, so a pad of 0 is reported as 0 and -1 as 3.
        xpad = n.xpad < 0 ? kDefaultPad : n.xpad;
        ypad = n.ypad < 0 ? kDefaultPad : n.ypad;
        space = n.space < 0 ? kDefaultSpace : n.space;
      }
      break;
    }
    case WIDGET_T_DRAW:
      // In a scrolling draw widget xsize and ysize hold the whole drawing, reported below as the
      // draw size, while the size proper is that of the visible part.
      if (w->scroll || app_scroll(w)) {
        xsize = w->x_scroll_size;
        ysize = w->y_scroll_size;
      }
      draw_x = w->xsize;
      draw_y = w->ysize;
      break;
    case WIDGET_T_TEXT: {
      int a = 1, h = 1;
      font_cell(w, &a, &h);
      // The characters of the natural width: (XSIZE + 1) zeros within the
      // edges and, with SCROLL, the bar, so that XSIZE reads back as given.
      const bool scrolls = w->scroll || w->native.text.scroll_setting;
      const int zero = std::max(1, JIX_WinTextWidth(JIX_WinWidgetFont(w), "0", 1));
      // With edges of 2, a bar of 17 and zeros 8 wide, a width of 341 leaves 320, or 40 zeros, and
      // reads back as 39.
      const int inner = w->width - 2 * JIX_WinGetSystemMetrics(SM_CXEDGE) -
                        (scrolls ? JIX_WinGetSystemMetrics(SM_CXVSCROLL) : 0);
      xsize = static_cast<float>(std::max(0, inner / zero - 1));
      ysize = static_cast<float>(w->height / h);
      break;
    }
    case WIDGET_T_LIST: {
      int a = 1, h = 1;
      font_cell(w, &a, &h);
      // Counts average characters, not zeros as for text. With a bar of 17, a border of 1 and
      // characters 8 wide, a width of 200 leaves 177 and gives 22; the partial character is
      // dropped.
      xsize = static_cast<float>((w->width - JIX_WinGetSystemMetrics(SM_CXVSCROLL) - 2 * border - 4) / a);
      ysize = static_cast<float>(w->height / h);
      break;
    }
    case WIDGET_T_TAB:
      // The display area is asked for only when there is a window; until then the sizes chosen
      // above stand.
      if (realized(w)) {
        int area_width = 0, area_height = 0;
        JIX_WinTabDisplayArea(w, w->width, w->height, &area_width, &area_height);
        xsize = static_cast<float>(area_width);
        ysize = static_cast<float>(area_height);
      }
      break;
    case WIDGET_T_PROPERTYSHEET: {
      // XSIZE in characters and YSIZE in rows beside its scroll bars, its
      // frame as the margin.
      const jix::propsheet::ScrollDecision bars = jix::propsheet::PropSheetBars(w);
      // The sizes go in as pixels and are rewritten in place as characters and rows, which is why
      // the scroll bars are decided first.
      xsize = static_cast<float>(w->width);
      ysize = static_cast<float>(w->height);
      PropSheetGeometryInChars(w, &xsize, &ysize, bars.vertical, bars.horizontal);
      // Replaces the margin worked out above instead of adding to it.
      margin = jix::propsheet::PropSheetFrameKind(w) ? w->frame : 0;
      break;
    }
    default: break;
  }
  // Callers find the values by position, so the order must not change.
  const float values[12] = {x,
                            y,
                            xsize,
                            ysize,
                            static_cast<float>(w->width),
                            static_cast<float>(w->height + bar),
                            draw_x,
                            draw_y,
                            static_cast<float>(margin),
                            xpad,
                            ypad,
                            space};
  std::copy(values, values + 12, g);
}

// colors must have room for 75 values. Tag i fills entries 3 * i to 3 * i + 2 as red, green and
// blue, so COLOR_BTNFACE, at index 1, lands in entries 3 to 5.
void JIX_WSI_GetSystemColors(WIDGET_REC *, JIX_INT *colors) {
  for (int i = 0; i < 25; ++i) {
    const std::uint32_t c = JIX_WinGetSysColor(kSystemColorTags[i]);
    colors[3 * i] = static_cast<JIX_INT>((c >> 16) & 0xFF);
    colors[3 * i + 1] = static_cast<JIX_INT>((c >> 8) & 0xFF);
    colors[3 * i + 2] = static_cast<JIX_INT>(c & 0xFF);
  }
}

void JIX_WSI_SetOffset(WIDGET_REC *w, int x_given, int x, int y_given, int y) {
  const bool base = w->type == WIDGET_T_BASE;
  if (x_given) {
    w->xoffset = x;
    if (base) w->native.base.offset_given |= 0x1;
  } else {
    // An axis not given takes the present position, since both offsets are copied back to x and y
    // below. Moving a base at (100, 50) to x 300 thus leaves it at y 50.
    w->xoffset = w->x;
  }
  if (y_given) {
    w->yoffset = y;
    if (base) w->native.base.offset_given |= 0x2;
  } else {
    w->yoffset = w->y;
  }
  if (realized(w)) {
    // A top-level widget is moved straight to its offset; one inside a parent gets its place from
    // a new layout.
    if (top_level(w)) {
      w->x = JIX_WinRecord16(w->xoffset);
      w->y = JIX_WinRecord16(w->yoffset);
      JIX_WinMoveBase(w);
    } else {
      JIX_WinWidgetRelayout(w);
    }
  }
  update_object(w);
}

void JIX_WSI_SetScreenSize(WIDGET_REC *w, int x_given, int width, int y_given, int height) {
  if (screen_size_is_size(w->type)) {
    JIX_WSI_SetSize(w, x_given, width, y_given, height);
    return;
  }
  if (x_given) w->scr_xsize = width;
  if (y_given) w->scr_ysize = height;
  // Runs for unrealized widgets too, after the screen size is stored. The table entry for a type
  // may be null.
  if ((w->type == WIDGET_T_DRAW || w->type == WIDGET_T_TAB) && jix::wsi().ComputeSize[w->type])
    jix::wsi().ComputeSize[w->type](w);
  if (w->scroll || app_scroll(w)) JIX_WinUpdateScrollbarsNeeded(w);
  if (!realized(w)) return;
  JIX_WinWidgetRelayout(w);
  if (w->type == WIDGET_T_DRAW) JIX_WinResizeDrawWindow(w);
}

void JIX_WSI_SetSize(WIDGET_REC *w, int x_given, int xsize, int y_given, int ysize) {
  if (w->scroll) {
    // A scrolling base is as large as a client of that size with its bars
    // and frame.
    const bool base = w->type == WIDGET_T_BASE;
    // With scrolling, the given size is that of the visible part; xsize and ysize are left alone.
    if (x_given) w->x_scroll_size = xsize;
    if (y_given) w->y_scroll_size = ysize;
    JIX_WIN_RECT outer{};
    if (base) {
      if (x_given) w->native.base.size_given |= 0x10;
      if (y_given) w->native.base.size_given |= 0x20;
      // Takes both axes even when one is given, so the sizes must be stored before this. Only the
      // given axis is then copied from outer.
      const JIX_WIN_RECT client{0, 0, w->x_scroll_size, w->y_scroll_size};
      JIX_WinWidgetViewportRect(&client, w, &outer);
    }
    if (x_given) {
      // Other scrolling types drop any screen size set earlier on this axis.
      w->scr_xsize = base ? outer.right : 0;
      if (base) w->width = JIX_WinRecord16(w->scr_xsize);
    }
    if (y_given) {
      w->scr_ysize = base ? outer.bottom : 0;
      if (base) w->height = JIX_WinRecord16(w->scr_ysize);
    }
  } else if (w->type == WIDGET_T_TABLE) {
    // XSIZE and YSIZE of a table are its columns and rows.
    if (jix::wsi().TableSetSize) jix::wsi().TableSetSize(w, x_given, xsize, y_given, ysize);
    return;
  } else {
    if (x_given) {
      w->xsize = w->x_scroll_size = xsize;
      // The new size takes the place of an earlier screen size, which is cleared to 0.
      w->scr_xsize = 0;
      if (w->type == WIDGET_T_BASE) w->native.base.size_given |= 0x10;
    }
    if (y_given) {
      w->ysize = w->y_scroll_size = ysize;
      w->scr_ysize = 0;
      if (w->type == WIDGET_T_BASE) w->native.base.size_given |= 0x20;
    }
  }
  if (realized(w)) {
    JIX_WinUpdateScrollbarsNeeded(w);
    // A scrolling draw widget inside a base has its window resized first, and then the whole tree
    // is laid out from its top.
    if (w->type == WIDGET_T_DRAW && (w->scroll || app_scroll(w)) && w != w->top) {
      JIX_WinResizeDrawWindow(w);
      JIX_WinWidgetRelayout(w->top);
    } else {
      JIX_WinWidgetRelayout(w);
    }
  }
  update_object(w);
}

void JIX_WSI_GetPixelsPerMM(const char *, float *x, float *y) {
  ws::ScreenFacts f;
  // At 120 dots per inch the result is about 4.72 pixels per millimetre.
  const bool known = ws::screen_facts(&f, false);
  *x = static_cast<float>((known ? f.dpi_x : kDefaultDpi) / kMmPerInch);
  *y = static_cast<float>((known ? f.dpi_y : kDefaultDpi) / kMmPerInch);
}

void JIX_WSI_SetDrawSize(WIDGET_REC *w, int x_given, int x, int y_given, int y) {
  const bool scrolls = w->scroll || app_scroll(w);
  if (x_given) {
    w->xsize = x;
    // Without scrolling, the visible part and the widget grow with the drawing. With it, only the
    // drawing changes size and the visible part stays.
    if (!scrolls) {
      w->x_scroll_size = x;
      // The width is kept in 16 bits: a drawing 40000 wide gets a width of 32767 while xsize stays
      // 40000, and a negative size gives 0.
      w->width = static_cast<int16_t>(std::clamp(x, 0, 32767));
    }
  }
  if (y_given) {
    w->ysize = y;
    if (!scrolls) {
      w->y_scroll_size = y;
      w->height = static_cast<int16_t>(std::clamp(y, 0, 32767));
    }
  }
  if (realized(w)) {
    if (scrolls) {
      // The draw window takes its new size before the need for scroll bars is worked out, and the
      // layout from the top comes last.
      JIX_WinResizeDrawWindow(w);
      JIX_WinUpdateScrollbarsNeeded(w);
    }
    JIX_WinWidgetRelayout(w->top);
  }
  update_object(w);
}
