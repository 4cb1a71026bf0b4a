// The raster engine's objects: functions, rectangles, palettes, images and
// drawing contexts. The primitives are in win_raster_draw.cpp.
#include <algorithm>
#include <climits>

#include "dgdevices/window/win_raster.hpp"

namespace jix {

// Defines how raster functions combine bits, how colour references become stored pixels, and what
// a drawing context holds. A caller selects an image, palette, pen and brush into a RasterContext,
// and the primitives then read them back and turn colours into pixel values through resolve. Its
// setters return the previous value so that the caller can restore it. Images and palettes
// selected by pointer are not owned and must outlive their selection. Images gather a dirty
// rectangle through the union and intersection defined here.
uint32_t raster_rop2(int code, uint32_t pen, uint32_t dst) {
  // The code minus one is the truth table, and each of its bits is widened to a full mask so that
  // all pixel bits combine at once. Code 7 gives 6 (binary 0110), which keeps pen & ~dst and ~pen
  // & dst: an exclusive or.
  const uint32_t t = static_cast<uint32_t>(code - 1) & 0xF;
  const uint32_t m3 = (t & 8) ? ~0u : 0u, m2 = (t & 4) ? ~0u : 0u;
  const uint32_t m1 = (t & 2) ? ~0u : 0u, m0 = (t & 1) ? ~0u : 0u;
  return (m3 & pen & dst) | (m2 & pen & ~dst) | (m1 & ~pen & dst) | (m0 & ~pen & ~dst);
}

uint32_t raster_rop3(uint32_t rop, uint32_t brush, uint32_t src, uint32_t dst) {
  // For 0xCC0020 the table is 0xCC, with bits 2, 3, 6 and 7 set. Those are the cases where S is 1,
  // so the result is the source whatever the brush and destination hold.
  const uint32_t t = (rop >> 16) & 0xFF;
  uint32_t r = 0;
  for (uint32_t bit = 0; bit < 8; ++bit) {
    if (!(t & (1u << bit))) continue;
    const uint32_t p = (bit & 4) ? brush : ~brush;
    const uint32_t s = (bit & 2) ? src : ~src;
    const uint32_t d = (bit & 1) ? dst : ~dst;
    r |= p & s & d;
  }
  // Complemented operands can set bits above the pixel's width, so a caller masks the result
  // before storing it.
  return r;
}

void RasterRect::unite(const RasterRect &other) {
  if (other.empty()) return;
  // An empty rectangle is replaced, not extended: uniting the initial {0, 0, 0, 0} with {5, 3, 9,
  // 4} must not stretch the result back to the origin.
  if (empty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

RasterRect RasterRect::intersected(const RasterRect &other) const {
  RasterRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
               std::min(bottom, other.bottom)};
  // Disjoint inputs would leave inverted edges; returning {} gives every empty result the same
  // value.
  if (r.empty()) return {};
  return r;
}

void RasterPalette::animate(int first, int n, const RasterPaletteEntry *entries) {
  for (int i = 0; i < n; ++i) {
    const int k = first + i;
    if (k < 0 || k >= size()) continue;
    // The flag tested is that of the current entry. The copy below replaces the flags too, so a
    // new entry without the flag ends animation for that slot.
    if (!(entries_[static_cast<size_t>(k)].flags & kRasterPaletteAnimate)) continue;
    entries_[static_cast<size_t>(k)] = entries[i];
  }
}

uint32_t RasterPalette::rgb(int index) const {
  if (index < 0 || index >= size()) return 0;
  const RasterPaletteEntry &e = entries_[static_cast<size_t>(index)];
  return win_rgb(e.red, e.green, e.blue);
}

int RasterPalette::nearest(uint32_t ref) const {
  const int r = static_cast<int>(ref & 0xFF), g = static_cast<int>((ref >> 8) & 0xFF);
  const int b = static_cast<int>((ref >> 16) & 0xFF);
  int best = 0;
  long best_d = LONG_MAX;
  for (int i = 0; i < size(); ++i) {
    const RasterPaletteEntry &e = entries_[static_cast<size_t>(i)];
    const long dr = e.red - r, dg = e.green - g, db = e.blue - b;
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index when entries are equally near.
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

RasterImage::RasterImage(int width, int height, RasterFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format) {
  // Negative sizes were clamped to 0, so the product cannot wrap. Only the vector matching the
  // format is filled; the other stays empty, and its row accessor must not be used.
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  if (format_ == RasterFormat::kRgb32)
    rgb_.assign(n, 0);
  else
    index_.assign(n, 0);
}

uint32_t RasterImage::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return format_ == RasterFormat::kRgb32 ? rgb_row(y)[x] : index_row(y)[x];
}

void RasterImage::store(int x, int y, uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (format_ == RasterFormat::kRgb32)
    rgb_row(y)[x] = value & 0xFFFFFF;
  else
    index_row(y)[x] = static_cast<uint8_t>(value);
}

void RasterImage::fill(uint32_t value) {
  if (format_ == RasterFormat::kRgb32)
    std::fill(rgb_.begin(), rgb_.end(), value & 0xFFFFFF);
  else
    std::fill(index_.begin(), index_.end(), static_cast<uint8_t>(value));
}

std::vector<uint32_t> RasterImage::to_rgb32(const RasterPalette *palette) const {
  if (format_ == RasterFormat::kRgb32) return rgb_;
  // Entries the palette lacks stay 0, so every possible index byte has a colour and the pixel loop
  // needs no range check.
  std::array<uint32_t, 256> lut{};
  if (palette)
    for (int i = 0; i < 256 && i < palette->size(); ++i)
      lut[static_cast<size_t>(i)] = win_ref_to_pixel(palette->rgb(i));
  std::vector<uint32_t> out(index_.size());
  for (size_t i = 0; i < index_.size(); ++i) out[i] = lut[index_[i]];
  return out;
}

RasterBrush RasterBrush::from_bitmap8(const uint8_t *bits, int width, int height, int stride,
                                      const std::array<uint32_t, 256> &color_table) {
  RasterBrush b;
  if (width <= 0 || height <= 0 || !bits) return null();
  b.kind = kPattern;
  b.pattern_width = width;
  b.pattern_height = height;
  b.pattern.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int r = 0; r < height; ++r) {
    // Rows are flipped here: with height 8, tile row 0 reads stored row 7. Stepping by stride
    // skips any padding after the width.
    const uint8_t *row = bits + static_cast<size_t>(height - 1 - r) * static_cast<size_t>(stride);
    for (int c = 0; c < width; ++c)
      b.pattern[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] = color_table[row[c]];
  }
  return b;
}

// image_ is initialised from own_image_, which relies on own_image_ being declared first.
RasterContext::RasterContext()
    : own_image_(std::make_unique<RasterImage>(1, 1, RasterFormat::kRgb32)), image_(own_image_.get()) {}

RasterImage *RasterContext::select_image(RasterImage *image) {
  RasterImage *old = image_;
  image_ = image ? image : own_image_.get();
  // The context's own image is reported as null, and passing null back selects it again, so a save
  // and restore works in both cases.
  return old == own_image_.get() ? nullptr : old;
}

RasterPen RasterContext::select_pen(const RasterPen &pen) {
  RasterPen old = pen_;
  pen_ = pen;
  return old;
}

RasterBrush RasterContext::select_brush(RasterBrush brush) {
  RasterBrush old = std::move(brush_);
  brush_ = std::move(brush);
  return old;
}

const RasterPalette *RasterContext::select_palette(const RasterPalette *palette) {
  const RasterPalette *old = palette_;
  palette_ = palette;
  return old;
}

int RasterContext::set_rop2(int code) {
  const int old = rop2_;
  // A code outside 1..16 is ignored and the current one stays in force.
  if (code >= 1 && code <= 16) rop2_ = code;
  return old;
}

uint32_t RasterContext::set_text_color(uint32_t ref) {
  const uint32_t old = text_color_;
  text_color_ = ref;
  return old;
}

uint32_t RasterContext::set_bk_color(uint32_t ref) {
  const uint32_t old = bk_color_;
  bk_color_ = ref;
  return old;
}

bool RasterContext::set_bk_opaque(bool opaque) {
  const bool old = bk_opaque_;
  bk_opaque_ = opaque;
  return old;
}

const void *RasterContext::select_font(const void *font) {
  const void *old = font_;
  font_ = font;
  return old;
}

RasterPoint RasterContext::move_to(int x, int y) {
  const RasterPoint old = position_;
  position_ = {x, y};
  return old;
}

uint32_t RasterContext::resolve(uint32_t ref) const {
  // A missing palette and an empty one both give -1, so neither is indexed below.
  const int last = palette_ ? palette_->size() - 1 : -1;
  if (image_->format() == RasterFormat::kRgb32) {
    if (win_is_palette_index(ref)) {
      if (last < 0) return 0;
      return win_ref_to_pixel(palette_->rgb(std::min(static_cast<int>(ref & 0xFFFF), last)));
    }
    // Dropping the high byte makes a palette-relative colour the same as plain RGB here.
    return win_ref_to_pixel(ref & 0xFFFFFF);
  }
  if (win_is_palette_index(ref))
    return static_cast<uint32_t>(std::min(static_cast<int>(ref & 0xFFFF), last < 0 ? 255 : std::min(last, 255)));
  return palette_ ? static_cast<uint32_t>(palette_->nearest(ref)) : 0u;
}

}  // namespace jix
