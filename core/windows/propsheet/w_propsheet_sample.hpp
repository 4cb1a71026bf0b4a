// The samples the property sheet's editors show in place of text: line
// styles, thicknesses and symbols drawn pixel for pixel, the colour swatch,
// and the process-wide table of the twelve fill-pattern bitmaps. Painters
// draw onto a canvas (a memory image here, the toolkit's painter in the Qt
// back end) through four entry points; every line is rasterised here, so a
// sample has the same pixels on every canvas. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/wid_propsheet.hpp"

namespace jix::propsheet {

// A rectangle as the painters take it: right and bottom are outside.
struct SampleRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The surface a sample is drawn on. Colours are 0x00RRGGBB.
class SampleCanvas {
 public:
  virtual ~SampleCanvas() = default;
  virtual void set_pixel(int x, int y, std::uint32_t rgb) = 0;
  // Fills left <= x < right, top <= y < bottom.
  virtual void fill_rect(const SampleRect &r, std::uint32_t rgb) = 0;
  // A text left aligned with its top at y, on a transparent background.
  virtual void text(int x, int y, const std::string &text, std::uint32_t rgb) = 0;
  virtual int text_width(const std::string &text) = 0;
};

// The system colours the samples use.
struct SampleColours {
  std::uint32_t window, window_text, highlight, highlight_text, gray_text, window_frame;
};
SampleColours sample_colours();

// A canvas over a memory image of 0x00RRGGBB words; texts are measured in
// the font given (null: the default font, 8 pixels a character without a
// display) and kept as records, not drawn.
class ImageCanvas final : public SampleCanvas {
 public:
  struct Text {
    int x, y;
    std::string text;
    std::uint32_t rgb;
  };
  ImageCanvas(int width, int height, std::uint32_t fill = 0, const void *font = nullptr);
  void set_pixel(int x, int y, std::uint32_t rgb) override;
  void fill_rect(const SampleRect &r, std::uint32_t rgb) override;
  void text(int x, int y, const std::string &text, std::uint32_t rgb) override;
  int text_width(const std::string &text) override;

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t pixel(int x, int y) const;
  const std::vector<std::uint32_t> &pixels() const { return pixels_; }
  const std::vector<Text> &texts() const { return texts_; }

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Text> texts_;
  const void *font_;
};

// A one-pixel line from (x0, y0) up to but without (x1, y1).
void SampleLine(SampleCanvas &canvas, int x0, int y0, int x1, int y1, std::uint32_t rgb);

// The rectangle filled with the colour (pen and brush of that colour).
void SampleBackground(SampleCanvas &canvas, const SampleRect &r, std::uint32_t rgb);
// The painters of the line-style, thickness and symbol cells and list items.
void LineStylePaint(SampleCanvas &canvas, const SampleRect &r, int value, bool highlighted, bool enabled);
void ThicknessPaint(SampleCanvas &canvas, const SampleRect &r, int value, bool highlighted, bool enabled);
void SymbolPaint(SampleCanvas &canvas, const SampleRect &r, int value, bool highlighted, bool enabled);
using SamplePainter = void (*)(SampleCanvas &, const SampleRect &, int, bool, bool);

// The colour swatch: a frame in the window-frame colour (none for a null
// pen) around a fill of the colour (red in bits 0-7 of a colour value).
enum class SwatchPen { kSolid, kNull };
void ColorSwatchPaint(SampleCanvas &canvas, const SampleRect &r, std::uint32_t colour, SwatchPen pen);
// A one-pixel black frame along the rectangle.
void PropertyFillFrame(SampleCanvas &canvas, const SampleRect &r);

// The fill patterns: twelve black-and-white 32 x 32 bitmaps, each repeating
// an 8 x 8 tile.
constexpr int kFillPatterns = 12;
constexpr int kFillPatternSize = 32;
struct FillBitmap {
  std::vector<std::uint32_t> pixels;  // 32 x 32, row 0 at the top
};
using FillPatternTable = std::array<FillBitmap, kFillPatterns>;
void PropSheetLoadFillBitmaps(FillPatternTable &table);
void PropSheetFreeFillBitmaps(FillPatternTable &table, int count);

// The shared table: loaded when the first sheet window is made, released
// with the last; null while no sheet window exists.
void PropSheetFillTableAcquire();
void PropSheetFillTableRelease();
const FillPatternTable *PropSheetFillTable();
// Draws pattern index at (x, y) of the canvas.
void PropSheetPaintFillPattern(SampleCanvas &canvas, int x, int y, int index);

// ---- The faces of the editors that show samples ------------------------------

// The painter of a line-style, thickness or symbol row (null for others).
SamplePainter PropSheetRowPainter(const PROPERTY_INFO *row);
// A draw combo of width x height with its button button_width wide: the
// row's value painted by its painter in (1, 1) .. (width - button_width - 1,
// height - 1), not highlighted; nothing while the value is undefined.
void DrawComboPaint(SampleCanvas &canvas, PROPERTY_INFO *row, int width, int height, int button_width, bool enabled);
// A colour editor of the height: the swatch from (1, 1) to (height - 1,
// height - 1) while defined; the text its static shows ("(r,g,b)", empty
// while undefined) is returned.
std::string ColorComboPaint(SampleCanvas &canvas, PROPERTY_INFO *row, int height);
// A fill editor of width x height with its button: a pattern value (kind 2,
// 0 .. 11) shows that pattern 32 pixels wide, centred beside the button,
// framed in black; other values show nothing. False when nothing was shown.
bool FillComboPaint(SampleCanvas &canvas, PROPERTY_INFO *row, int width, int height, int button_width);

}  // namespace jix::propsheet
