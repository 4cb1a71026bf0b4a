// The property sheet's geometry (see w_propsheet_layout.hpp).
#include "windows/propsheet/w_propsheet_layout.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "widgets/wid_propsheet.hpp"
#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/native/w_realize.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/table/wid_w_cb_table.hpp"

namespace jix::propsheet {
namespace {

// Both overloads return a reference into the record, so a write through the first changes the
// sheet itself.
auto &part(WIDGET_REC *sheet) { return sheet->area.propsheet; }
const auto &part(const WIDGET_REC *sheet) { return sheet->area.propsheet; }

int metric(int index) { return JIX_WinGetSystemMetrics(index); }

// The record keeps the font pointer as an integer; zero comes back as null.
const JIX_WIN_FONT *font_of(const WIDGET_REC *sheet) {
  return sheet->font ? reinterpret_cast<const JIX_WIN_FONT *>(sheet->font) : nullptr;
}

int text_width(const WIDGET_REC *sheet, const char *text) {
  int width = 0, height = 0;
  JIX_WinGetTextExtent(text, font_of(sheet), &width, &height);
  return width;
}

// Never below 1, since PropSheetGeometryInChars divides by it.
int ave_char_width(const WIDGET_REC *sheet) {
  int width = 0, height = 0;
  const JIX_WIN_TEXTMETRIC tm = JIX_WinGetTextExtent("dog", font_of(sheet), &width, &height);
  return std::max(1, static_cast<int>(tm.tmAveCharWidth));
}

// Component 0 stands for the whole sheet when rows are counted and names measured; null when the
// list is missing or empty.
PROPSHEET_CACHE *first_component(WIDGET_REC *sheet) {
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  return list && list->count > 0 ? PropSheetCacheListGet(list, 0) : nullptr;
}

}  // namespace

int PropSheetFrameKind(const WIDGET_REC *sheet) {
  if (sheet->xflags & WIDGET_CF_SUNKEN_FRAME) return kFrameSunken;
  return sheet->frame_style == 1 ? kFramePlain : kFrameNone;
}

// The record's frame field is the width of one side, hence the doubling.
int PropSheetFrameWidth(const WIDGET_REC *sheet) {
  return PropSheetFrameKind(sheet) == kFrameNone ? 0 : 2 * sheet->frame;
}

// Taken from the system metrics and not from the record's frame field, so for a plain frame it can
// differ from PropSheetFrameWidth.
int PropSheetBorderInset(const WIDGET_REC *sheet) {
  switch (PropSheetFrameKind(sheet)) {
    case kFramePlain: return 2 * metric(SM_CXBORDER);
    case kFrameSunken: return 2 * metric(SM_CXEDGE);
    default: return 0;
  }
}

int &PropSheetNameWidth(WIDGET_REC *sheet) { return part(sheet).setting_a; }
int &PropSheetValueWidth(WIDGET_REC *sheet) { return part(sheet).setting_b; }

// Only the right and bottom of r are read, so callers pass a rectangle that starts at (0, 0). With
// a plain frame of 3, a border of 1, a name width of 100, a row height of 20 and r of 300 x 200, a
// is 2: side is (2, 22)-(100, 198), top (100, 2)-(298, 22) and grid (100, 22)-(298, 198). The name
// width counts from the sheet's edge, so the side pane is narrower than it by a.
Panes PropSheetPanes(const WIDGET_REC *sheet, const PaneRect &r) {
  const int a = PropSheetFrameKind(sheet) == kFramePlain ? sheet->frame - metric(SM_CXBORDER) : 0;
  const int nw = part(sheet).setting_a, rh = part(sheet).row_height;
  return {{a, a + rh, nw, r.bottom - a}, {nw, a, r.right - a, a + rh}, {nw, a + rh, r.right - a, r.bottom - a}};
}

// Example: an area of 300 x 200, bars of 17, cw 100, rh 20, 3 columns and 12 rows. Ten rows fit,
// so the vertical bar is needed; beside it only 2 columns fit, so the horizontal bar follows. The
// result is 2 columns, 9 rows and an area of 283 x 183.
ScrollDecision PropSheetScrollDecision(PaneRect &r, int cw, int rh, int64_t nc, int64_t nr) {
  const int v = metric(SM_CXVSCROLL), s = metric(SM_CYHSCROLL);
  // Both are divisors below, and cw arrives as -1 when the size slot has not measured it.
  cw = std::max(cw, 1);
  rh = std::max(rh, 1);
  const int w = r.width(), h = r.height();
  const int cols = w / cw, rows = h / rh, cols_v = (w - v) / cw, rows_h = (h - s) / rh;
  ScrollDecision d;
  d.vertical = rows < nr;
  d.horizontal = cols < nc;
  // Each bar takes room from the other direction, so a bar that is shown has the other one decided
  // again with the smaller count.
  for (int pass = 0; pass < 2; ++pass) {
    if (d.horizontal) d.vertical = rows_h < nr;
    if (d.vertical) d.horizontal = cols_v < nc;
  }
  // A lone column is fitted to the area by PropSheetColumnWidth, so there is nothing to scroll
  // sideways.
  if (nc == 1) d.horizontal = false;
  if (d.vertical) r.right -= v;
  if (d.horizontal) r.bottom -= s;
  d.columns = d.vertical ? cols_v : cols;
  d.rows = d.horizontal ? rows_h : rows;
  return d;
}

// The columns share the area evenly but get at least cw, and never more than the area. In an area
// of 300 with cw 100, two columns get 150 each and five get 100. One column or none takes the
// whole area, which also keeps a zero count out of the division.
int PropSheetColumnWidth(int area_width, int64_t nc, int cw) {
  const int width = nc <= 1 ? area_width : std::max(static_cast<int>(area_width / nc), cw);
  return std::min(width, area_width);
}

// With n 20 and 10 visible, a first of 15 goes back to 10 while 8 stays. When everything fits, the
// result is 0.
int64_t PropSheetClampFirst(int64_t n, int64_t first, int64_t visible) {
  return n - first < visible ? std::max<int64_t>(n - visible, 0) : first;
}

int64_t PropSheetShownRows(WIDGET_REC *sheet) {
  PROPSHEET_CACHE *c = first_component(sheet);
  return c ? PropertyListCountShown(c->properties) : 0;
}

// Null rows and rows without ROW_SHOWN are skipped; when none is left, the result is the width of
// "W" alone.
int GetMaxPropertyNameWidth(WIDGET_REC *sheet) {
  if (!sheet) JIX_Message(JIX_M_WIDGET_PSINTERNAL, MSG_LONGJMP, "GetMaxPropertyNameWidth().");
  int widest = 0;
  if (PROPSHEET_CACHE *c = first_component(sheet))
    if (PROPERTY_LIST *props = c->properties)
      for (int64_t i = 0; i < props->count; ++i)
        if (PROPERTY_INFO *row = props->data[i]; row && (row->row_flags & ROW_SHOWN))
          widest = std::max(widest, text_width(sheet, row->name));
  return static_cast<uint16_t>(widest + text_width(sheet, "W"));
}

// Sets both outputs: the name column with its edges, and a value column of at least four row
// heights. The returned total has room for one value column, however many components there are.
int PropSheetNaturalWidth(WIDGET_REC *sheet, int *nw, int *vw) {
  *nw = GetMaxPropertyNameWidth(sheet) + 2 * metric(SM_CXEDGE);
  *vw = 4 * part(sheet).row_height;
  PROPSHEET_CACHE_LIST *list = part(sheet).components;
  // Only the first three components are measured, but every row of theirs that has an on_measure
  // callback counts, shown or not.
  for (int64_t i = 0; list && i < std::min<int64_t>(list->count, 3); ++i) {
    char label[128];
    PropSheetComponentLabel(sheet, i, label, sizeof label);
    *vw = std::max(*vw, text_width(sheet, label) + 2 * metric(SM_CXBORDER));
    PROPSHEET_CACHE *c = PropSheetCacheListGet(list, i);
    for (int64_t k = 0; c && c->properties && k < c->properties->count; ++k) {
      PROPERTY_INFO *row = PropertyListGet(c->properties, k);
      if (row && row->on_measure) *vw = std::max(*vw, row->on_measure(row));
    }
  }
  return static_cast<uint16_t>(*vw + *nw + PropSheetFrameWidth(sheet));
}

// At most ten rows plus the header: 25 shown rows of height 20 give 220 and the frame. A sheet
// without components gets two row heights.
int PropSheetNaturalHeight(WIDGET_REC *sheet) {
  const int rh = part(sheet).row_height;
  if (!first_component(sheet)) return 2 * rh;
  return rh * static_cast<int>(std::min<int64_t>(PropSheetShownRows(sheet), 10) + 1) + PropSheetFrameWidth(sheet);
}

// Grows w and h in place by the bars' room, so that the bars do not cover the content asked for. A
// cw of -1 means the value width is unknown. The decision shrinks only the local grid rectangle;
// just its two flags are used.
void PropSheetScrollAllowance(WIDGET_REC *sheet, int cw, int *w, int *h) {
  if (!first_component(sheet)) return;
  // The panes of the whole sheet inside its frame: w and h are what is left
  // beside the name column and below the header row.
  PaneRect grid = PropSheetPanes(sheet, {0, 0, *w + PropSheetNameWidth(sheet), *h + part(sheet).row_height}).grid;
  const int64_t nc = part(sheet).components->count;
  ScrollDecision d =
      PropSheetScrollDecision(grid, static_cast<int16_t>(cw), part(sheet).row_height, nc, PropSheetShownRows(sheet));
  // A width not measured: every sheet of two or more columns scrolls.
  if (cw == -1 && nc >= 2) d.horizontal = true;
  if (d.horizontal) *h += metric(SM_CYHSCROLL);
  if (d.vertical) *w += metric(SM_CXVSCROLL);
}

// In a sheet 300 wide, a fit of 220 would leave 80 for the values, so the column becomes 150; a
// fit of 180 leaves 120 and stays.
int BestFitNameColumn(WIDGET_REC *sheet) {
  if (!sheet) {
    JIX_Message(JIX_M_WIDGET_PSINTERNAL, MSG_LONGJMP, "BestFitNameColumn().");
    return 100;
  }
  int n = GetMaxPropertyNameWidth(sheet) + metric(SM_CXEDGE);
  if (sheet->width - n < 100) n = sheet->width / 2;
  part(sheet).setting_a = n;
  return n;
}

// Nothing is stored: the decision takes the bars' room from a local rectangle.
ScrollDecision PropSheetBars(WIDGET_REC *sheet) {
  const int d = PropSheetBorderInset(sheet);
  PaneRect grid = PropSheetPanes(sheet, {0, 0, sheet->width - d, sheet->height - d}).grid;
  const int64_t nc = part(sheet).components ? part(sheet).components->count : 0;
  return PropSheetScrollDecision(grid, std::max(part(sheet).setting_b, 1), std::max(part(sheet).row_height, 1), nc,
                                 PropSheetShownRows(sheet));
}

// The grip reaches five pixels to either side, so a name width of 100 answers to x from 95 to 105.
bool PropSheetOnDivider(WIDGET_REC *sheet, int x, int y) {
  const int nw = part(sheet).setting_a;
  return nw - 5 <= x && x <= nw + 5 && y <= part(sheet).row_height;
}

// The size of delta does not matter, only its sign. With 20 rows and 8 that fit, a top of 12 is
// the last one. When all rows fit, no step is in range and top stays.
int64_t PropSheetWheelTopRow(int64_t top, int delta, int64_t rows, int64_t fit) {
  const int64_t next = delta >= 0 ? top - 1 : top + 1;
  return next >= 0 && next <= rows - fit ? next : top;
}

}  // namespace jix::propsheet

using namespace jix::propsheet;

WIDGET_REC *JIX_WSI_CreatePropertySheet(WIDGET_REC *parent) {
  WIDGET_REC *w = JIX_WinCreateRecord(parent, WIDGET_T_PROPERTYSHEET);
  const WIDGET_CREATE_ARGS &a = jix::widget_create_args();
  JIX_WidgetSetIgnoredAccels(w, a.ignore_accelerators);
  // PropSheetFrameWidth reads this field, so it has to be set before the size slot runs.
  if (w->xflags & WIDGET_CF_SUNKEN_FRAME) w->frame = JIX_WinGetSystemMetrics(SM_CXEDGE);
  PropSheetModelCreate(w);
  // The FONT's font (the toolkit's default without one), the sheet's own
  // until its record goes.
  if (a.font && a.font->type == JIX_TYP_STRING && !(a.font->flags & JIX_VAR_ARRAY) && a.font->value.str.slen > 0)
    w->font = reinterpret_cast<std::uint64_t>(JIX_WinCreateFontFromName(JIX_VarGetString(a.font)).release());
  if (!w->font) w->font = JIX_WinDefaultGuiFont();
  // The row height is derived from the font, so the font must be settled first.
  w->area.propsheet.row_height = DefaultRowHeight(font_of(w));
  if (a.value) PropSheetModelSetValue(w, a.value);
  return w;
}

// The local handle takes over the font and gives it back at the end of the scope. The field is
// cleared, so a second call does nothing.
void PropSheetReleaseFont(WIDGET_REC *sheet) {
  if (!sheet || !sheet->font) return;
  JIX_WIN_FONT_HANDLE released(reinterpret_cast<JIX_WIN_FONT *>(sheet->font));
  sheet->font = 0;
}

// Each direction takes the first source that applies: a size in pixels, a size in characters or
// rows, the client size of a realized sheet, else the natural size. Only the second and the last
// are marked auto and may grow for scroll bars.
void JIX_WSI_ComputeSizePropertySheet(WIDGET_REC *sheet) {
  const int fw = PropSheetFrameWidth(sheet);
  // -1 marks a value width not measured; only the natural width replaces it.
  int nw = PropSheetNameWidth(sheet), vw = -1;
  const int rh = sheet->area.propsheet.row_height;
  const bool realized = (sheet->state & WSTATE_REALIZED) != 0;
  int win_w = 0, win_h = 0;
  if (realized && sheet->top_window) jix::winsys::client_size(sheet->top_window, &win_w, &win_h);
  bool auto_w = false, auto_h = false;
  int width, height;
  if (sheet->scr_xsize > 0) {
    width = sheet->scr_xsize;
  } else if (sheet->xsize > 0) {
    width = sheet->xsize * ave_char_width(sheet) + fw;
    auto_w = true;
  } else if (realized) {
    width = win_w;
  } else {
    width = PropSheetNaturalWidth(sheet, &nw, &vw);
    PropSheetValueWidth(sheet) = vw;
    auto_w = true;
  }
  if (sheet->scr_ysize > 0) {
    height = sheet->scr_ysize;
  } else if (sheet->ysize > 0) {
    // The extra row is the header: a ysize of 10 with rows of 20 and a frame of 4 gives 224.
    height = (sheet->ysize + 1) * rh + fw;
    auto_h = true;
  } else if (realized) {
    height = win_h;
  } else {
    height = PropSheetNaturalHeight(sheet);
    auto_h = true;
  }
  if (auto_w || auto_h) {
    // The allowance works on the value area alone, so the frame, name column and header row come
    // off first and are added back below. Growth in a direction that is not auto is dropped.
    int inner_w = width - fw - nw, inner_h = height - fw - rh;
    PropSheetScrollAllowance(sheet, vw, &inner_w, &inner_h);
    if (auto_w) width = inner_w + nw + fw;
    if (auto_h) height = inner_h + rh + fw;
  }
  sheet->x = static_cast<int16_t>(std::max(sheet->xoffset, 0));
  sheet->y = static_cast<int16_t>(std::max(sheet->yoffset, 0));
  sheet->width = static_cast<int16_t>(width);
  sheet->height = static_cast<int16_t>(height);
}

// Takes pixels in and gives units back through the same pointers, undoing the size slot's sums: a
// height of 224 with a frame of 4, rows of 20 and no bar is 220 / 20 - 1 = 10 rows. Fractions are
// kept.
void PropSheetGeometryInChars(WIDGET_REC *sheet, float *width, float *height, bool vertical_bar,
                              bool horizontal_bar) {
  const float fw = static_cast<float>(PropSheetFrameWidth(sheet));
  const float rh = static_cast<float>(std::max(sheet->area.propsheet.row_height, 1));
  *width = (*width - fw - (vertical_bar ? static_cast<float>(JIX_WinGetSystemMetrics(SM_CXVSCROLL)) : 0.0f)) /
           static_cast<float>(ave_char_width(sheet));
  *height =
      (*height - fw - (horizontal_bar ? static_cast<float>(JIX_WinGetSystemMetrics(SM_CYHSCROLL)) : 0.0f)) / rh - 1;
}
