// The property sheet's geometry: its record made by the create slot, its
// natural size (slot 187) with the room its scroll bars take, the size in
// characters and rows that WIDGET_INFO reports, the three panes (side
// header, top header, grid), the scroll-bar decision, the column width and
// the clamping of the first shown row and column, the name column's best
// fit, the divider under the pointer and the wheel. Pure arithmetic on the
// widget record and the system metrics; the windows that follow it are the
// back end's. Main thread only.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix::propsheet {

// A rectangle in sheet client coordinates; right and bottom are outside.
struct PaneRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const PaneRect &) const = default;
};

struct Panes {
  PaneRect side, top, grid;
};

struct ScrollDecision {
  bool horizontal = false, vertical = false;
  int columns = 0, rows = 0;  // the columns and rows that fit
};

// The sheet's frame kinds: none, FRAME, SUNKEN_FRAME.
enum FrameKind { kFrameNone = 0, kFramePlain = 1, kFrameSunken = 3 };
int PropSheetFrameKind(const WIDGET_REC *sheet);
// What the frame takes from both sides together (0 without one).
int PropSheetFrameWidth(const WIDGET_REC *sheet);
// What the sheet window's own border takes from both sides together: two
// border widths for FRAME, two edges for SUNKEN_FRAME, else 0.
int PropSheetBorderInset(const WIDGET_REC *sheet);

// The sheet's layout settings in the record: the name column's width and the
// least width of a value column.
int &PropSheetNameWidth(WIDGET_REC *sheet);
int &PropSheetValueWidth(WIDGET_REC *sheet);

Panes PropSheetPanes(const WIDGET_REC *sheet, const PaneRect &r);
// Decides the bars for a grid of nc columns of width cw and nr rows of
// height rh in r, and takes their room from r.
ScrollDecision PropSheetScrollDecision(PaneRect &r, int cw, int rh, int64_t nc, int64_t nr);
// The width of every value column in a grid area of the width.
int PropSheetColumnWidth(int area_width, int64_t nc, int cw);
// The first shown row (or column) so that the end of n stays in view.
int64_t PropSheetClampFirst(int64_t n, int64_t first, int64_t visible);

int64_t PropSheetShownRows(WIDGET_REC *sheet);
// The widest shown property name of component 0 plus the width of "W".
int GetMaxPropertyNameWidth(WIDGET_REC *sheet);
int PropSheetNaturalWidth(WIDGET_REC *sheet, int *nw, int *vw);
int PropSheetNaturalHeight(WIDGET_REC *sheet);
void PropSheetScrollAllowance(WIDGET_REC *sheet, int cw, int *w, int *h);
// The name column's width for the sheet's width: the widest name, or half
// the sheet when that would leave less than 100 pixels; stored and returned.
int BestFitNameColumn(WIDGET_REC *sheet);

// The scroll bars the grid of the sheet needs at its present size, as the
// layout gives them.
ScrollDecision PropSheetBars(WIDGET_REC *sheet);

// The pointer is on the divider between the name column and the values,
// within the header row.
bool PropSheetOnDivider(WIDGET_REC *sheet, int x, int y);
// The top row after one wheel message: one row up for a delta >= 0, one
// down otherwise; unchanged when that leaves 0 .. rows - fit.
int64_t PropSheetWheelTopRow(int64_t top, int delta, int64_t rows, int64_t fit);

}  // namespace jix::propsheet

// The create slot (142) and the size slot (187) of PROPERTYSHEET.
WIDGET_REC *JIX_WSI_CreatePropertySheet(WIDGET_REC *parent);
void JIX_WSI_ComputeSizePropertySheet(WIDGET_REC *sheet);
// Gives back the font the create slot made (the record goes).
void PropSheetReleaseFont(WIDGET_REC *sheet);
// The sheet's size in characters and rows (the grid's bars as it has them).
void PropSheetGeometryInChars(WIDGET_REC *sheet, float *width, float *height, bool vertical_bar,
                              bool horizontal_bar);
