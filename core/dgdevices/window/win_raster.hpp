// The WIN device's raster engine: images, drawing contexts, pens, brushes,
// palettes and the drawing primitives the device is built from. Every window
// and pixmap of the device owns images of this engine; the window system only
// shows finished pixels. Pure C++ (no window toolkit), main thread only.
//
// Coordinates are image pixels with the origin at the top left, y down.
// Rectangles exclude their right and bottom edges. Every primitive clips to
// its image and widens the image's dirty rectangle by what it touched.
//
// Colours handed to the engine are colour references (32 bits): red in the
// low byte, then green, then blue; a high byte of 1 marks a palette index
// (its low 16 bits), a high byte of 2 a palette-relative colour (the nearest
// palette entry on an index image, the colour itself on a true-colour one).
// Pixels of a true-colour image are 0x00RRGGBB; those of an index image are
// 8-bit indices into the palette of whoever shows it. The two-operand and
// three-operand functions act on the stored pixel bits.
#ifndef JIX_DGDEVICES_WIN_RASTER_HPP
#define JIX_DGDEVICES_WIN_RASTER_HPP

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace jix {

// ---- Colour references -----------------------------------------------------

constexpr uint32_t kWinRefPaletteIndex = 0x01000000u;  // high byte 1
constexpr uint32_t kWinRefPaletteRgb = 0x02000000u;    // high byte 2

constexpr uint32_t win_rgb(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr uint32_t win_palette_index(uint32_t index) { return kWinRefPaletteIndex | (index & 0xFFFF); }
constexpr uint32_t win_palette_rgb(uint32_t ref) { return kWinRefPaletteRgb | (ref & 0xFFFFFF); }
constexpr bool win_is_palette_index(uint32_t ref) { return (ref >> 24) == 1; }
// A colour reference's RGB as a true-colour pixel (0x00RRGGBB) and back.
constexpr uint32_t win_ref_to_pixel(uint32_t ref) {
  return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}
constexpr uint32_t win_pixel_to_ref(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16);
}

// ---- Raster functions ------------------------------------------------------

// Two-operand codes (mix modes): pen P, destination D. Code c has the truth
// table c - 1: bit (2 P + D) gives the result for that pair of bits.
enum : int {
  kRop2Black = 1,
  kRop2NotMergePen = 2,
  kRop2MaskNotPen = 3,
  kRop2NotCopyPen = 4,
  kRop2MaskPenNot = 5,
  kRop2Not = 6,
  kRop2XorPen = 7,
  kRop2NotMaskPen = 8,
  kRop2MaskPen = 9,
  kRop2NotXorPen = 10,
  kRop2Nop = 11,
  kRop2MergeNotPen = 12,
  kRop2CopyPen = 13,
  kRop2MergePenNot = 14,
  kRop2MergePen = 15,
  kRop2White = 16,
};

// Three-operand codes: brush P, source S, destination D. Bits 16..23 hold
// the truth table: bit (4 P + 2 S + D) gives the result for those bits; the
// low 16 bits are not used by the engine.
constexpr uint32_t kRopSrcCopy = 0xCC0020u;    // S
constexpr uint32_t kRopSrcPaint = 0xEE0086u;   // S OR D
constexpr uint32_t kRopSrcAnd = 0x8800C6u;     // S AND D
constexpr uint32_t kRopSrcInvert = 0x660046u;  // S XOR D
constexpr uint32_t kRopPatCopy = 0xF00021u;    // P
constexpr uint32_t kRopBlackness = 0x000042u;  // 0
constexpr uint32_t kRopWhiteness = 0xFF0062u;  // all ones

// The result of two-operand code (1..16) on pen and destination bits.
uint32_t raster_rop2(int code, uint32_t pen, uint32_t dst);
// The result of a three-operand code on brush, source and destination bits.
uint32_t raster_rop3(uint32_t rop, uint32_t brush, uint32_t src, uint32_t dst);

// ---- Geometry --------------------------------------------------------------

struct RasterPoint {
  int32_t x = 0, y = 0;
  friend bool operator==(const RasterPoint &, const RasterPoint &) = default;
};

struct RasterRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right, bottom excluded
  bool empty() const { return right <= left || bottom <= top; }
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  // The smallest rectangle holding both (an empty one adds nothing).
  void unite(const RasterRect &other);
  RasterRect intersected(const RasterRect &other) const;
  friend bool operator==(const RasterRect &, const RasterRect &) = default;
};

// A polygon region, filled by the even-odd rule (closed implicitly): a pixel
// belongs to it when its centre (x + 0.5, y + 0.5) lies inside.
struct RasterRegion {
  std::vector<RasterPoint> points;
};

// ---- Palette ---------------------------------------------------------------

struct RasterPaletteEntry {
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t flags = 0;  // kRasterPaletteAnimate: the entry may be animated
};
constexpr uint8_t kRasterPaletteAnimate = 0x01;

class RasterPalette {
 public:
  RasterPalette() = default;
  explicit RasterPalette(int size) : entries_(static_cast<size_t>(size)) {}
  int size() const { return static_cast<int>(entries_.size()); }
  void resize(int size) { entries_.resize(static_cast<size_t>(size)); }
  RasterPaletteEntry &operator[](int i) { return entries_[static_cast<size_t>(i)]; }
  const RasterPaletteEntry &operator[](int i) const { return entries_[static_cast<size_t>(i)]; }
  // Replaces entries first .. first + n - 1 that are flagged for animation;
  // the others keep their colours. Out-of-range entries are skipped.
  void animate(int first, int n, const RasterPaletteEntry *entries);
  // The colour reference (plain RGB) of entry index; black outside.
  uint32_t rgb(int index) const;
  // The index of the entry nearest to the RGB of ref (0 when empty).
  int nearest(uint32_t ref) const;

 private:
  std::vector<RasterPaletteEntry> entries_;
};

// ---- Images ----------------------------------------------------------------

enum class RasterFormat { kRgb32, kIndex8 };

class RasterImage {
 public:
  // A width x height image of the format, every pixel 0 (black).
  RasterImage(int width, int height, RasterFormat format);
  int width() const { return width_; }
  int height() const { return height_; }
  RasterFormat format() const { return format_; }
  RasterRect bounds() const { return {0, 0, width_, height_}; }
  // Rows, top-down, width pixels each (rgb for kRgb32, index for kIndex8).
  uint32_t *rgb_row(int y) { return rgb_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint32_t *rgb_row(int y) const { return rgb_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  uint8_t *index_row(int y) { return index_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
  const uint8_t *index_row(int y) const {
    return index_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  }
  // The stored pixel at (x, y) (0x00RRGGBB or the index); 0 outside.
  uint32_t pixel(int x, int y) const;
  // Stores a pixel value as it is (no function, no dirty rectangle).
  void store(int x, int y, uint32_t value);
  // Every pixel set to value (no dirty rectangle).
  void fill(uint32_t value);
  // The pixels as 0x00RRGGBB rows, index pixels through palette (black when
  // the palette lacks the entry).
  std::vector<uint32_t> to_rgb32(const RasterPalette *palette) const;

  // What drawing has touched since the last take_dirty.
  void touch(const RasterRect &r) { dirty_.unite(r.intersected(bounds())); }
  const RasterRect &dirty() const { return dirty_; }
  RasterRect take_dirty() {
    RasterRect d = dirty_;
    dirty_ = {};
    return d;
  }

 private:
  int width_, height_;
  RasterFormat format_;
  std::vector<uint32_t> rgb_;
  std::vector<uint8_t> index_;
  RasterRect dirty_;
};

// ---- Drawing objects -------------------------------------------------------

// A pen: solid (width 1 draws the thin line that leaves out its end pixel;
// wider pens are round-ended and round-joined strokes) or null (draws
// nothing).
struct RasterPen {
  enum Style { kSolid, kNull };
  Style style = kSolid;
  int width = 1;
  uint32_t color = 0;  // colour reference
};

// A brush: solid colour, a pattern tile (colour references, rows top-down,
// tiled from the image's top left) or null.
struct RasterBrush {
  enum Kind { kSolid, kPattern, kNull };
  Kind kind = kSolid;
  uint32_t color = 0;
  int pattern_width = 0, pattern_height = 0;
  std::vector<uint32_t> pattern;

  static RasterBrush solid(uint32_t ref) { return RasterBrush{kSolid, ref, 0, 0, {}}; }
  static RasterBrush null() { return RasterBrush{kNull, 0, 0, 0, {}}; }
  // A pattern brush from an 8-bit bottom-up bitmap: height rows of stride
  // bytes, the first stored row at the bottom of the tile; each byte is an
  // index into color_table (256 colour references).
  static RasterBrush from_bitmap8(const uint8_t *bits, int width, int height, int stride,
                                  const std::array<uint32_t, 256> &color_table);
};

// A coverage mask (text glyphs): width x height bytes, rows top-down; a byte
// of 128 or more is inked.
struct RasterMask {
  int width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;
  bool inked(int x, int y) const {
    return bits[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)] >= 128;
  }
};

// A drawing context: the image selected into it and the objects that draw.
// A new context holds a 1 x 1 image of its own; select_image returns what
// was selected so that it can be put back.
class RasterContext {
 public:
  RasterContext();
  RasterContext(const RasterContext &) = delete;
  RasterContext &operator=(const RasterContext &) = delete;

  RasterImage *image() const { return image_; }
  RasterImage *select_image(RasterImage *image);  // null selects the context's own 1 x 1 image
  RasterPen select_pen(const RasterPen &pen);
  const RasterPen &pen() const { return pen_; }
  RasterBrush select_brush(RasterBrush brush);
  const RasterBrush &brush() const { return brush_; }
  const RasterPalette *select_palette(const RasterPalette *palette);
  const RasterPalette *palette() const { return palette_; }
  int set_rop2(int code);
  int rop2() const { return rop2_; }
  uint32_t set_text_color(uint32_t ref);
  uint32_t text_color() const { return text_color_; }
  uint32_t set_bk_color(uint32_t ref);
  uint32_t bk_color() const { return bk_color_; }
  bool set_bk_opaque(bool opaque);
  bool bk_opaque() const { return bk_opaque_; }
  // An opaque font handle for the device's text code.
  const void *select_font(const void *font);
  const void *font() const { return font_; }
  RasterPoint move_to(int x, int y);
  RasterPoint position() const { return position_; }

  // The stored pixel value a colour reference gives in the selected image
  // (palette indices limited to the palette; without a palette an index
  // gives black on a true-colour image).
  uint32_t resolve(uint32_t ref) const;

 private:
  std::unique_ptr<RasterImage> own_image_;
  RasterImage *image_;
  RasterPen pen_;
  RasterBrush brush_;
  const RasterPalette *palette_ = nullptr;
  int rop2_ = kRop2CopyPen;
  uint32_t text_color_ = 0, bk_color_ = 0xFFFFFF;
  bool bk_opaque_ = true;
  const void *font_ = nullptr;
  RasterPoint position_;
};

// ---- Primitives ------------------------------------------------------------

// Sets pixel (x, y) to the colour; the two-operand code does not apply.
void raster_set_pixel(RasterContext &dc, int x, int y, uint32_t ref);
// A line with the context's pen from the current position to (x, y), by the
// two-operand code; (x, y) becomes the current position. A thin pen leaves
// out the end pixel.
void raster_line_to(RasterContext &dc, int x, int y);
// A polyline through the points with the context's pen, by the two-operand
// code; every pixel is drawn at most once. A thin pen leaves out the last
// point's pixel. The current position does not change.
void raster_polyline(RasterContext &dc, const RasterPoint *points, int n);
// Fills the rectangle with the brush by the two-operand code.
void raster_fill_rect(RasterContext &dc, const RasterRect &rect, const RasterBrush &brush);
// Fills the region (even-odd) with the brush by the two-operand code.
void raster_fill_region(RasterContext &dc, const RasterRegion &region, const RasterBrush &brush);
// Block transfer of width x height pixels from src at (sx, sy) to dst at
// (x, y) by the three-operand code, with dst's brush as P. src may be null
// for codes that do not use it. Index and true-colour pixels are converted
// through the palettes when the formats differ.
void raster_bit_blt(RasterContext &dst, int x, int y, int width, int height, const RasterContext *src, int sx,
                    int sy, uint32_t rop);
// The same, stretching the source rectangle (sx, sy, sw, sh) over the
// destination rectangle by nearest pixel (pixel centres sampled).
void raster_stretch_blt(RasterContext &dst, int x, int y, int width, int height, const RasterContext *src, int sx,
                        int sy, int sw, int sh, uint32_t rop);
// Text output of a rendered string whose cell (the text extent) has its top
// left at (x, y): with an opaque background the cell is first filled with
// the background colour; inked mask pixels take the text colour. Neither
// the two-operand code nor the brush apply.
void raster_text_out(RasterContext &dc, int x, int y, const RasterMask &mask);

}  // namespace jix

#endif  // JIX_DGDEVICES_WIN_RASTER_HPP
