// What the property sheet's editors decide, apart from their windows: the
// number editor's text, key filter, commit on leaving, spin steps and
// trackbar range; the owner-drawn buttons' triangles; and where popups open
// (below the cell and right-aligned, kept on the monitor, list popups
// turned upward and shrunk when there is more room above). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/wid_propsheet.hpp"
#include "windows/layer/winsys.hpp"

namespace jix::propsheet {

// Spin buttons repeat after this long, then at this interval.
constexpr int kSpinFirstDelayMs = 600;
constexpr int kSpinRepeatMs = 25;

// The number editor's text: empty while undefined, INTEGER rows as 64-bit
// decimals, FLOAT rows with 14 significant digits.
std::string NumberDraw(PROPERTY_INFO *row);
// A character typed into a number field passes: digits, signs, backspace,
// ".", "dDeE", or anything while Ctrl is held.
bool PropertyNumberKeyPasses(std::uint32_t ch, bool control);
// Leaving a number field: the text (at most 127 characters) parsed for the
// row's type and stored (snapped or clamped by the cell type); true when a
// value was stored. Text that does not parse leaves the value.
bool PropertyNumberCommit(PROPERTY_INFO *row, const std::string &text);
// One spin step up or down; a first step starts the count of a FLOAT row
// from its current value, so repeated steps do not add up rounding error.
void PropertyNumberStep(PROPERTY_INFO *row, bool up, bool first);

// The colour editor's picker: the function "PROPSHEET_COLORPICKER" called
// with the screen x of the editor's right edge, the screen y of its bottom
// and the ID of the sheet's top-level base. A result of three elements is
// red, green and blue: stored, and the change queued (true). Any other
// result changes nothing; an error of the call unwinds.
bool PropertyColorPick(PROPERTY_INFO *row, int x, int y, JIX_LONG top_base);

// The trackbar of a row: positions 0 .. maximum, the current one and the
// page size.
struct TrackRange {
  std::int64_t maximum = 0, position = 0, page = 1;
};
TrackRange PropertyTrackRange(PROPERTY_INFO *row);
// The value at a trackbar position stored in the row (clamped to the range).
void PropertyTrackStore(PROPERTY_INFO *row, std::int64_t position);

// The corners of an owner-drawn button's triangle in a w x h button:
// 0 up, 1 down, 2 left, 3 right.
struct GlyphPoint {
  int x, y;
  bool operator==(const GlyphPoint &) const = default;
};
std::array<GlyphPoint, 3> PropertyButtonGlyph(int w, int h, int glyph);

// Rectangles as left, top, right, bottom (right and bottom outside).
struct PopupRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const PopupRect &) const = default;
};
// The text and trackbar popups: P moved below the editor E (above when it
// would leave the monitor and there is more room above), right-aligned with
// E, not left of the monitor.
PopupRect PropertyPopupKeepOnMonitor(const PopupRect &editor, PopupRect popup,
                                     const std::vector<winsys::Monitor> &monitors, int primary);

// A list popup's facts: its items, the popup made at the cell (its window
// rectangle and the frame its window adds), the average character width of
// the list's font and the widest item (the row's width handler; 0: none).
struct ListPopupFacts {
  int items = 0, item_height = 0;
  PopupRect popup;
  int frame_width = 0, frame_height = 0;
  int ave_char_width = 8, content_width = 0;
};
struct ListPopupSize {
  int list_width = 0, list_height = 0, outer_width = 0, outer_height = 0, x = 0, y = 0;
  int horizontal_extent = 0;  // the list's scroll width when items are wider than it, else 0
  bool sized = false;         // false without a width handler
};
ListPopupSize PropertyListPopupSize(const ListPopupFacts &facts, double rows);
// Sizes and places the popup for rows rows; the rows of each sizing in
// order go to *tried when given.
ListPopupSize PropertyListPopupPlace(const ListPopupFacts &facts, double rows, int row_height,
                                     const std::vector<winsys::Monitor> &monitors, int primary,
                                     std::vector<double> *tried = nullptr);

}  // namespace jix::propsheet
