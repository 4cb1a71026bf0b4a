// The property sheet's samples and fill patterns (see w_propsheet_sample.hpp).
#include "windows/propsheet/w_propsheet_sample.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "widgets/wid_propsheet.hpp"
#include "windows/gui/w_utils.hpp"

namespace jix::propsheet {
namespace {

// Paints small samples onto a canvas handed in by the caller. A painter picks its two colours from
// the highlight and enable state, clears its rectangle, then sets pixels, fills bars or places
// text through the canvas. The editor faces choose a painter by the row's cell type and pass it
// the row's current value. Fill patterns are expanded from small tiles into one process-wide table
// that is counted by its users: it has to be acquired before a pattern can be painted, and the
// last release empties it.
constexpr double kDegree = 0.017453292519444445;

struct Point {
  int x, y;
};

// The colours of a sample: background and foreground.
struct Ink {
  std::uint32_t back, fore;
};

// The disabled colour is applied last, so a row that is both highlighted and disabled keeps the
// highlight background with grey text.
Ink ink(bool highlighted, bool enabled) {
  const SampleColours c = sample_colours();
  Ink k{highlighted ? c.highlight : c.window, highlighted ? c.highlight_text : c.window_text};
  if (!enabled) k.fore = c.gray_text;
  return k;
}

// The point at a degrees on the circle of radius r around (cx, cy), 0 up.
Point on_circle(int cx, int cy, int r, int degrees) {
  // Both offsets are truncated toward zero: r = 10 at 72 degrees gives 9.51 and 3.09, so the point
  // is (cx + 9, cy - 3). Where a product lies close to a whole number, a changed digit in kDegree
  // can move the point by a pixel.
  const double a = degrees * kDegree;
  return {cx + static_cast<int>(std::sin(a) * r), cy - static_cast<int>(std::cos(a) * r)};
}

// A line that also sets its end pixel.
void full_line(SampleCanvas &c, Point a, Point b, std::uint32_t rgb) {
  // SampleLine stops one pixel short, and draws nothing when a equals b; the extra pixel completes
  // the line and turns that case into a dot.
  SampleLine(c, a.x, a.y, b.x, b.y, rgb);
  c.set_pixel(b.x, b.y, rgb);
}

// Joins the points in order; the last point is not drawn.
void polyline(SampleCanvas &c, const std::vector<Point> &p, std::uint32_t rgb) {
  // Fewer than two points draw nothing. A closed figure repeats its first point at the end: each
  // corner is then drawn by the line that starts there, and no pixel is left out.
  for (size_t i = 1; i < p.size(); ++i) SampleLine(c, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, rgb);
}

// The step decides the figure: 72 gives five corners, 12 gives thirty. It must be above 0, or the
// loop would not end.
void closed_circle(SampleCanvas &c, int cx, int cy, int r, int step, std::uint32_t rgb) {
  std::vector<Point> p;
  for (int a = 0; a < 360; a += step) p.push_back(on_circle(cx, cy, r, a));
  p.push_back(p.front());
  polyline(c, p, rgb);
}

// Draws the symbols 1 to 26 inside the square that reaches r pixels from the centre to each side;
// other values draw nothing, so the cell keeps its background.
void draw_symbol(SampleCanvas &c, int value, int cx, int cy, int r, std::uint32_t f) {
  const auto line = [&](int x0, int y0, int x1, int y1) { full_line(c, {x0, y0}, {x1, y1}, f); };
  const auto poly = [&](std::vector<Point> p) { polyline(c, p, f); };
  switch (value) {
    case 1:
      line(cx - r, cy, cx + r, cy);
      line(cx, cy - r, cx, cy + r);
      break;
    case 2:
      // Five spokes, each running from the rim to the centre. The direction matters, because
      // SampleLine can choose other pixels for the reverse line.
      for (int a = 0; a < 360; a += 72) full_line(c, on_circle(cx, cy, r, a), {cx, cy}, f);
      break;
    case 3:
      // A plus of five pixels whose size does not depend on r.
      for (Point p : {Point{cx, cy}, Point{cx, cy - 1}, Point{cx + 1, cy}, Point{cx, cy + 1}, Point{cx - 1, cy}})
        c.set_pixel(p.x, p.y, f);
      break;
    case 4: poly({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}, {cx, cy - r}}); break;
    case 5: poly({{cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}, {cx, cy - r}}); break;
    case 6: poly({{cx - r, cy - r}, {cx + r, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}, {cx - r, cy - r}}); break;
    case 7:
      line(cx - r, cy - r, cx + r, cy + r);
      line(cx + r, cy - r, cx - r, cy + r);
      break;
    case 8:
      line(cx - r, cy - r, cx + r, cy);
      line(cx + r, cy, cx - r, cy + r);
      break;
    case 9:
      line(cx + r, cy - r, cx - r, cy);
      line(cx - r, cy, cx + r, cy + r);
      break;
    case 10: poly({{cx, cy + r}, {cx + r, cy - r}, {cx - r, cy - r}, {cx, cy + r}}); break;
    case 11: poly({{cx + r, cy - r}, {cx - r, cy}, {cx + r, cy + r}, {cx + r, cy - r}}); break;
    case 12: poly({{cx - r, cy - r}, {cx + r, cy}, {cx - r, cy + r}, {cx - r, cy - r}}); break;
    case 13:
      line(cx, cy, cx, cy - r);
      line(cx, cy, cx - r, cy + r);
      line(cx, cy, cx + r, cy + r);
      break;
    case 14:
      line(cx, cy, cx, cy + r);
      line(cx, cy, cx - r, cy - r);
      line(cx, cy, cx + r, cy - r);
      break;
    case 15:
      line(cx, cy, cx - r, cy);
      line(cx, cy, cx + r, cy + r);
      line(cx, cy, cx + r, cy - r);
      break;
    case 16:
      line(cx, cy, cx + r, cy);
      line(cx, cy, cx - r, cy + r);
      line(cx, cy, cx - r, cy - r);
      break;
    case 17: {
      // The half is truncated before it is added, so both sides are equally wide: r = 5 gives cx -
      // 2 and cx + 2.
      const int h = static_cast<int>(static_cast<float>(r) / 2.0f);
      poly({{cx, cy - r}, {cx + h, cy}, {cx, cy + r}, {cx - h, cy}, {cx, cy - r}});
      break;
    }
    case 18: closed_circle(c, cx, cy, r, 72, f); break;
    // Here the sum is truncated, not the half, so an odd radius gives unequal sides: cx = 20 and r
    // = 5 give 17 and 22, three pixels to the left and two to the right.
    case 19: {
      // Half the radius in double precision, the coordinates truncated.
      const int left = static_cast<int>(cx - r / 2.0), right = static_cast<int>(cx + r / 2.0);
      poly({{left, cy + r},
            {right, cy + r},
            {cx + r, cy},
            {right, cy - r},
            {left, cy - r},
            {cx - r, cy},
            {left, cy + r}});
      break;
    }
    case 20: {
      const int low = static_cast<int>(cy + r / 2.0), high = static_cast<int>(cy - r / 2.0);
      poly({{cx, cy + r}, {cx + r, low}, {cx + r, high}, {cx, cy - r}, {cx - r, high}, {cx - r, low}, {cx, cy + r}});
      break;
    }
    case 21: line(cx, cy - r, cx, cy + r); break;
    case 22: line(cx - r, cy, cx + r, cy); break;
    case 23: {
      // The even slots are the five tips on the circle and must be set first, since the inner
      // corners in the odd slots are halved from them. With r = 10, p[2] is (cx + 9, cy - 3), so
      // p[1] becomes (cx + 4, cy - 3). Slot 10 repeats slot 0 to close the outline.
      Point p[11];
      for (int i = 0; i < 5; ++i) p[2 * i] = on_circle(cx, cy, r, 72 * i);
      p[1] = {cx + (p[2].x - cx) / 2, p[2].y};
      p[3] = {cx + (p[2].x - cx) / 2, cy + (p[4].y - cy) / 2};
      p[5] = {cx, cy + (p[4].y - cy) / 2};
      p[7] = {cx + (p[8].x - cx) / 2, cy + (p[6].y - cy) / 2};
      p[9] = {cx + (p[8].x - cx) / 2, p[8].y};
      p[10] = p[0];
      poly(std::vector<Point>(p, p + 11));
      break;
    }
    case 24:
    case 25:
    case 26: closed_circle(c, cx, cy, r, 12, f); break;
    default: break;
  }
}

// One 16-pixel pattern for each line style, indexed by the value; the highest bit is the leftmost
// pixel and a set bit is drawn.
constexpr std::array<std::uint16_t, 7> kLinePatterns = {0xFFFF, 0xC0C0, 0xFF00, 0xC3F0, 0xF924, 0xFFC0, 0x0000};

// One byte for each tile row, with bit 0x80 at the left; a set bit becomes a black pixel. The
// order is the pattern index, so moving a tile changes what a stored index shows.
constexpr std::array<std::array<std::uint8_t, 8>, kFillPatterns> kTiles = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x80},
    {0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00, 0x88},
    {0x00, 0x22, 0x00, 0x8A, 0x00, 0x22, 0x00, 0xAA},
    {0x11, 0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0x55, 0xAA, 0x55, 0xAE, 0x55, 0xAA, 0x55, 0xEA},
    {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xFE},
    {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF},
    {0x55, 0xFF, 0xDD, 0xFF, 0x75, 0xFF, 0xDD, 0xFF},
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xFD, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
}};

// The shared table and the number of sheet windows using it; they live as
// long as the process, so windows destroyed at exit still find them.
struct SharedFills {
  FillPatternTable table;
  int users = 0;
};
SharedFills &shared_fills() {
  static auto *fills = new SharedFills;
  return *fills;
}

}  // namespace

// The window colour is asked for at each call, the other five are fixed. They are matched to the
// fields of SampleColours by position, so the two orders must stay the same.
SampleColours sample_colours() {
  return {jix::winsys::system_colour(jix::winsys::SystemColour::kWindow),
          0x000000,
          0x0078D7,
          0xFFFFFF,
          0x6D6D6D,
          0x646464};
}

// ---- The memory canvas -----------------------------------------------------------

ImageCanvas::ImageCanvas(int width, int height, std::uint32_t fill, const void *font)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill),
      font_(font) {}

void ImageCanvas::set_pixel(int x, int y, std::uint32_t rgb) {
  // Pixels outside the image are dropped, so the drawing code above needs no clipping of its own.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = rgb;
}

// The bounds are clipped before the loops, so a huge rectangle costs no more than the image, and
// an empty or reversed one does nothing.
void ImageCanvas::fill_rect(const SampleRect &r, std::uint32_t rgb) {
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, height_); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, width_); ++x) set_pixel(x, y, rgb);
}

void ImageCanvas::text(int x, int y, const std::string &text, std::uint32_t rgb) {
  texts_.push_back({x, y, text, rgb});
}

int ImageCanvas::text_width(const std::string &text) {
  int width = 0, height = 0;
  JIX_WinGetTextExtent(text.c_str(), static_cast<const JIX_WIN_FONT *>(font_), &width, &height);
  return width;
}

std::uint32_t ImageCanvas::pixel(int x, int y) const {
  // Outside the image the answer is 0, which is also the value of a black pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// ---- Drawing ---------------------------------------------------------------------

void SampleLine(SampleCanvas &canvas, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  // dy is kept negative, so one error term serves lines of every slope and direction.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  // Equal coordinates give a step of -1 that is never taken: with dx = 0, err stays at dy, and 2 *
  // dy >= dy is false for a negative dy.
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // From (0, 0) to (2, 1) err starts at 1 and the pixels are (0, 0) and (1, 1). The reverse line
  // from (2, 1) sets (2, 1) and (1, 0), so swapping the ends of a line can change the sample.
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    canvas.set_pixel(x0, y0, rgb);
    // Taken once for both tests, although the first one may change err; when both hold, the step
    // is diagonal.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void SampleBackground(SampleCanvas &canvas, const SampleRect &r, std::uint32_t rgb) { canvas.fill_rect(r, rgb); }

void LineStylePaint(SampleCanvas &canvas, const SampleRect &r, int value, bool highlighted, bool enabled) {
  const Ink k = ink(highlighted, enabled);
  SampleBackground(canvas, r, k.back);
  // The background is already painted, so an unknown value leaves an empty cell. The check also
  // keeps the index below inside kLinePatterns.
  if (value < 0 || value > 6) return;
  if (value == 6) {
    canvas.text(0, r.top, "No line", k.fore);
    return;
  }
  const int y = (r.top + r.bottom) / 2;
  std::uint16_t mask = 0x8000;
  // Leaves two pixels free on the left and one on the right: for left = 0 and right = 20, x runs
  // from 2 to 18.
  for (int x = r.left + 2; x <= r.right - 2; ++x) {
    if (kLinePatterns[static_cast<size_t>(value)] & mask) canvas.set_pixel(x, y, k.fore);
    // After bit 1 the mask starts again at the top, so the pattern repeats every 16 pixels: left +
    // 2 and left + 18 test the same bit.
    mask = mask == 1 ? 0x8000 : static_cast<std::uint16_t>(mask >> 1);
  }
}

void ThicknessPaint(SampleCanvas &canvas, const SampleRect &r, int value, bool highlighted, bool enabled) {
  const Ink k = ink(highlighted, enabled);
  SampleBackground(canvas, r, k.back);
  const int left = r.left + 2;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  canvas.text(left, r.top, text, k.fore);
  if (value <= 0) return;  // no pen of that width
  // The bar is exactly value rows high: with y = 10, a value of 3 covers rows 9 to 11 and a value
  // of 4 covers rows 8 to 11.
  const int y = (r.top + r.bottom) / 2;
  // A flat-ended pen of the value's width, centred on y.
  canvas.fill_rect({left + canvas.text_width(text) + 4, y - value / 2, r.right - 2, y - value / 2 + value}, k.fore);
}

void SymbolPaint(SampleCanvas &canvas, const SampleRect &r, int value, bool highlighted, bool enabled) {
  const Ink k = ink(highlighted, enabled);
  SampleBackground(canvas, r, k.back);
  const int left = r.left + 2;
  const int h = r.bottom - r.top;
  // Both branches give an odd size. Heights 19 and 20 both give s = 17 and a radius of 7, and the
  // name then starts at left + 21.
  const int s = (h % 2) ? h - 2 : h - 3;
  const int cx = left + h / 2, cy = r.top + h / 2;
  const int radius = s / 2 - 1;
  draw_symbol(canvas, value, cx, cy, radius, k.fore);
  canvas.text(left + 4 + s, r.top, PropertySymbolName(value), k.fore);
}

// Red and blue change places on the way to the canvas: a colour value of 0x0000FF, pure red, is
// painted as 0xFF0000.
void ColorSwatchPaint(SampleCanvas &canvas, const SampleRect &r, std::uint32_t colour, SwatchPen pen) {
  // Colour values hold red in the low byte; canvases take 0x00RRGGBB.
  const std::uint32_t rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  if (pen == SwatchPen::kNull) {
    // Without a pen the interior reaches one pixel less to the right and down.
    canvas.fill_rect({r.left, r.top, r.right - 1, r.bottom - 1}, rgb);
    return;
  }
  // The whole rectangle takes the frame colour first; the smaller fill after it leaves a one-pixel
  // edge standing.
  canvas.fill_rect(r, sample_colours().window_frame);
  canvas.fill_rect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, rgb);
}

// The four lines run round the rectangle, and each omits its end pixel, which the next one draws
// as its start. Changing one direction would leave a corner open.
void PropertyFillFrame(SampleCanvas &canvas, const SampleRect &r) {
  SampleLine(canvas, r.left, r.top, r.right - 1, r.top, 0);
  SampleLine(canvas, r.right - 1, r.top, r.right - 1, r.bottom - 1, 0);
  SampleLine(canvas, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, 0);
  SampleLine(canvas, r.left, r.bottom - 1, r.left, r.top, 0);
}

// ---- Fill patterns ---------------------------------------------------------------


void PropSheetLoadFillBitmaps(FillPatternTable &table) {
  for (int i = 0; i < kFillPatterns; ++i) {
    auto &px = table[static_cast<size_t>(i)].pixels;
    px.assign(kFillPatternSize * kFillPatternSize, 0xFFFFFF);
    const auto &tile = kTiles[static_cast<size_t>(i)];
    // The tile repeats four times each way: the pixel at x = 9, y = 10 reads tile row 2 and bit
    // 0x40.
    for (int y = 0; y < kFillPatternSize; ++y)
      for (int x = 0; x < kFillPatternSize; ++x)
        if (tile[static_cast<size_t>(y % 8)] & (0x80 >> (x % 8)))
          px[static_cast<size_t>(y * kFillPatternSize + x)] = 0x000000;
  }
}

void PropSheetFreeFillBitmaps(FillPatternTable &table, int count) {
  // A count above the table size is cut to it, and zero or less frees nothing.
  for (int i = std::min(count, kFillPatterns) - 1; i >= 0; --i) {
    table[static_cast<size_t>(i)].pixels.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    table[static_cast<size_t>(i)].pixels.shrink_to_fit();
  }
}

void PropSheetFillTableAcquire() {
  SharedFills &f = shared_fills();
  // Only the step from 0 to 1 users builds the bitmaps; later users share them.
  if (f.users++ == 0) PropSheetLoadFillBitmaps(f.table);
}

void PropSheetFillTableRelease() {
  SharedFills &f = shared_fills();
  // A release without a matching acquire is ignored, so the count cannot fall below 0.
  if (f.users > 0 && --f.users == 0) PropSheetFreeFillBitmaps(f.table, kFillPatterns);
}

const FillPatternTable *PropSheetFillTable() {
  const SharedFills &f = shared_fills();
  // The pointer is for immediate use: after the last release the same table holds empty bitmaps.
  return f.users > 0 ? &f.table : nullptr;
}

void PropSheetPaintFillPattern(SampleCanvas &canvas, int x, int y, int index) {
  const FillPatternTable *table = PropSheetFillTable();
  if (!table || index < 0 || index >= kFillPatterns) return;
  const auto &px = (*table)[static_cast<size_t>(index)].pixels;
  if (px.empty()) return;
  for (int j = 0; j < kFillPatternSize; ++j)
    for (int i = 0; i < kFillPatternSize; ++i)
      canvas.set_pixel(x + i, y + j, px[static_cast<size_t>(j * kFillPatternSize + i)]);
}

// ---- Editor faces --------------------------------------------------------------------

SamplePainter PropSheetRowPainter(const PROPERTY_INFO *row) {
  switch (row ? row->cell_type : 0) {
    case CELL_LINESTYLE: return LineStylePaint;
    case CELL_THICKNESS: return ThicknessPaint;
    case CELL_SYMBOL: return SymbolPaint;
    default: return nullptr;
  }
}

void DrawComboPaint(SampleCanvas &canvas, PROPERTY_INFO *row, int width, int height, int button_width,
                    bool enabled) {
  // PropSheetRowPainter accepts a null row, so the lookup may come before the check. The lines
  // after the check read row and rely on the message call not returning.
  const SamplePainter paint = PropSheetRowPainter(row);
  if (!row || !paint || !row->on_get_choice) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "DrawComboPaint()");
  if (row->flags & PD_UNDEFINED) return;
  // With a width of 100 and a button of 16, the sample covers x = 1 to 82.
  paint(canvas, {1, 1, width - button_width - 1, height - 1}, row->on_get_choice(row), false, enabled);
}

std::string ColorComboPaint(SampleCanvas &canvas, PROPERTY_INFO *row, int height) {
  if (row->flags & PD_UNDEFINED) return "";
  const std::uint32_t c = PropertyInfoGetColor(row);
  // The swatch is square, its side following from the height: 20 gives 18 pixels, from 1 to 18.
  ColorSwatchPaint(canvas, {1, 1, height - 1, height - 1}, c, SwatchPen::kSolid);
  char text[48];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
  return text;
}

bool FillComboPaint(SampleCanvas &canvas, PROPERTY_INFO *row, int width, int height, int button_width) {
  int kind = 0, index = -1;
  PropertyInfoGetFill(row, &kind, &index, nullptr, nullptr);
  if ((row->flags & PD_UNDEFINED) || kind != 2 || index < 0 || index >= kFillPatterns) return false;
  // Centred in the space left of the button: a width of 120 with a button of 16 gives left = 36.
  const int left = (width - button_width - kFillPatternSize) / 2;
  // The pattern centred in its static, the static framed.
  PropSheetPaintFillPattern(canvas, left, (height - kFillPatternSize) / 2, index);
  // Drawn after the pattern, because it covers the pattern's outer columns. It spans the full
  // height, while the pattern is always 32 rows: at a height of 20 the pattern starts at y = -6.
  PropertyFillFrame(canvas, {left, 0, left + kFillPatternSize, height});
  return true;
}

}  // namespace jix::propsheet
