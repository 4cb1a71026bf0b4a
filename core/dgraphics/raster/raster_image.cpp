// Images on a software raster: resampling into a rectangle (bytes, or bits
// by ordered dithering), the dithering methods that turn 8-bit images into
// 1-bit rasters, and the transposing copy of landscape pages.
//
// Rows of bits are assembled a byte at a time: a row that starts inside a
// byte keeps that byte's bits, whole bytes are stored, and the last partial
// byte is or-ed into the raster.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "dgraphics/raster/raster.hpp"

namespace jix {
namespace {

// The ordered-dither thresholds, row index first.
constexpr UCHAR kOrdered[8][8] = {
    {1, 128, 32, 160, 8, 136, 40, 168},   {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152}, {240, 112, 168, 80, 248, 120, 176, 88},
    {24, 140, 44, 172, 4, 132, 36, 164},  {204, 76, 236, 108, 196, 68, 228, 100},
    {60, 188, 28, 144, 52, 180, 20, 148}, {252, 124, 180, 92, 244, 116, 172, 84},
};

constexpr const char *kMethodNames[] = {"Reverse", "Threshold", "Floyd-Steinberg", "Ordered"};

// Writes the bits of one row of a 1-bit raster from column x on, one pixel
// per put.
class BitRow {
 public:
  BitRow(const JIX_RASTER &r, int x, int y)
      : row_(raster_row(r, y)), mask_(r.bit_mask), byte_(x >> 3), x_(x), acc_((x & 7) ? row_[x >> 3] : 0) {}
  BitRow(const BitRow &) = delete;
  BitRow &operator=(const BitRow &) = delete;
  ~BitRow() {
    if (x_ & 7) row_[byte_] |= acc_;
  }
  void put(bool on) {
    if (on) acc_ |= mask_[x_ & 7];
    if ((++x_ & 7) == 0) {
      row_[byte_++] = acc_;
      acc_ = 0;
    }
  }

 private:
  UCHAR *row_;
  const UCHAR *mask_;
  int byte_, x_;
  UCHAR acc_;
};

bool bit_at(const JIX_RASTER &r, int x, int y) { return (raster_row(r, y)[x >> 3] & r.bit_mask[x & 7]) != 0; }

// One axis of a resampling: destination step i covers the source indexes
// first() .. last(), each block starting where the one before ended.
class BlockWalk {
 public:
  BlockWalk(int source, int dest) : source_(source), step_(static_cast<float>(source) / static_cast<float>(dest)) {}
  void next() {
    first_ = last_;
    acc_ += step_;
    last_ = std::min(static_cast<int>(acc_ + 0.5f), source_ - 1);
  }
  int first() const { return first_; }
  int last() const { return last_; }

 private:
  int source_;
  float step_;
  float acc_ = 0;
  int first_ = 0, last_ = 0;
};

// Resamples the image into columns x0 .. xl - 1 and rows y0 .. yl - 1 of the
// raster, calling put(x, y, value) for each pixel inside it; the row
// functions begin_row(y, first x) and end_row() bracket each row's puts.
template <class BeginRow, class Put, class EndRow>
void resample(const UCHAR *image, int src_width, int src_height, int x0, int y0, int width, int height,
              const JIX_GR_TV_ATTR *tv, const JIX_RASTER &r, BeginRow begin_row, Put put, EndRow end_row) {
  if (!image || !tv || !raster_usable(r) || src_width <= 0 || src_height <= 0 || width <= 0 || height <= 0) return;
  static constexpr double kGrey[3] = {0.299, 0.587, 0.114};
  static constexpr double kOne[1] = {1.0};
  const int channels = tv->true_ ? 3 : 1;
  const double *weight = tv->true_ ? kGrey : kOne;
  const int64_t xl = std::min<int64_t>(int64_t{x0} + width - 1, r.width - 1);
  const int64_t yl = std::min<int64_t>(int64_t{y0} + height - 1, r.height - 1);
  BlockWalk rows(src_height, height);
  for (int64_t y = y0; y < yl; ++y) {
    rows.next();
    if (y < 0) continue;
    BlockWalk cols(src_width, width);
    bool begun = false;
    for (int64_t x = x0; x < xl; ++x) {
      cols.next();
      if (x < 0) continue;
      if (!begun) {
        begin_row(static_cast<int>(y), static_cast<int>(x));
        begun = true;
      }
      const int64_t count = int64_t{rows.last() - rows.first() + 1} * (cols.last() - cols.first() + 1);
      double value = 0;
      for (int c = 0; c < channels; ++c) {
        int64_t sum = 0;
        for (int sy = rows.first(); sy <= rows.last(); ++sy) {
          const UCHAR *src = image + int64_t{sy} * tv->line_stride + int64_t{c} * tv->true_;
          for (int sx = cols.first(); sx <= cols.last(); ++sx) sum += src[int64_t{sx} * tv->pixel_stride];
        }
        value += weight[c] * (static_cast<double>(sum) / static_cast<double>(count));
      }
      put(static_cast<int>(x), static_cast<int>(y), static_cast<int>(std::min(value, 255.0)));
    }
    if (begun) end_row();
  }
}

}  // namespace
}  // namespace jix

extern "C" {

void JIX_RasterImageScale8(const UCHAR *image, int src_width, int src_height, int x, int y, int width, int height,
                           const JIX_GR_TV_ATTR *tv, JIX_RASTER *raster, int invert) {
  const JIX_RASTER &r = *raster;
  jix::resample(
      image, src_width, src_height, x, y, width, height, tv, r, [](int, int) {},
      [&](int px, int py, int v) { jix::raster_row(r, py)[px] = static_cast<UCHAR>(invert ? 255 - v : v); }, [] {});
}

void JIX_RasterImageScale1(const UCHAR *image, int src_width, int src_height, int x, int y, int width, int height,
                           const JIX_GR_TV_ATTR *tv, JIX_RASTER *raster, int invert) {
  const JIX_RASTER &r = *raster;
  std::optional<jix::BitRow> row;
  jix::resample(
      image, src_width, src_height, x, y, width, height, tv, r, [&](int py, int px) { row.emplace(r, px, py); },
      [&](int px, int py, int v) { row->put((invert ? 255 - v : v) > jix::kOrdered[py & 7][px & 7]); },
      [&] { row.reset(); });
}

void JIX_Dither(UCHAR *image, int width, int height, JIX_RASTER *raster, int x, int y, JIX_GR_TV_ATTR *tv) {
  const JIX_RASTER &r = *raster;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t{x} + width > r.width ||
      int64_t{y} + height > r.height || !r.data)
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Image coordinates in bitmap");
  if (r.dither_method < JIX_DITHER_REVERSE || r.dither_method > JIX_DITHER_ORDERED)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Illegal dither method");
  const bool bottom_up = tv && tv->order;
  const bool invert = (r.flags & JIX_RASTER_INVERT) != 0;
  const auto image_row = [&](int row) { return image + int64_t{bottom_up ? height - 1 - row : row} * width; };
  const auto value = [&](UCHAR v) { return invert ? 255 - v : int{v}; };
  const int threshold = static_cast<int>(r.threshold & 0xFF);

  // Floyd-Steinberg: the error of the current row and of the next, each with
  // a guard cell at both ends (pixel l at index l + 1).
  std::vector<int> errors;
  int *current = nullptr, *next = nullptr;
  if (r.dither_method == JIX_DITHER_FLOYD_STEINBERG) {
    errors.assign(2 * (static_cast<size_t>(width) + 2), 0);
    current = errors.data();
    next = current + width + 2;
  }

  for (int row = 0; row < height; ++row) {
    UCHAR *src = image_row(row);
    const int ry = y + row;
    if (r.dither_method == JIX_DITHER_REVERSE) {
      for (int l = 0; l < width; ++l) src[l] = jix::bit_at(r, x + l, ry) ? 255 : 0;
      continue;
    }
    jix::BitRow bits(r, x, ry);
    switch (r.dither_method) {
      case JIX_DITHER_THRESHOLD:
        for (int l = 0; l < width; ++l) bits.put(value(src[l]) >= threshold);
        break;
      case JIX_DITHER_FLOYD_STEINBERG:
        next[0] = next[1] = 0;
        for (int l = 0; l < width; ++l) {
          const int t = value(src[l]) + current[l + 1] / 16;
          const bool on = t >= 128;
          const int e = on ? t - 255 : t;
          bits.put(on);
          current[l + 2] += 7 * e;
          next[l] += 3 * e;
          next[l + 1] += 5 * e;
          next[l + 2] = e;
        }
        std::swap(current, next);
        break;
      default:
        for (int l = 0; l < width; ++l) bits.put(value(src[l]) >= jix::kOrdered[(ry + 1) & 7][(width - 1 - l) & 7]);
        break;
    }
  }
}

void JIX_BitmapLandscape(JIX_RASTER *src, JIX_RASTER *dst, int offset) {
  // Source row r becomes destination column r: a taller source would write
  // past the destination's rows.
  if (src->height > dst->width) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Landscape bitmap narrower than page height");
  if (!dst->data || dst->height <= 0) return;
  std::memset(dst->data, 0, static_cast<size_t>(dst->bytes_per_line) * static_cast<size_t>(dst->height));
  if (!src->data) return;
  offset = std::max(offset, 0);
  const int64_t n = std::min<int64_t>(dst->height, int64_t{src->width} - offset);
  if (n <= 0) return;
  const int64_t bytes = (n + 7) / 8;
  for (int r = 0; r < src->height; ++r) {
    const UCHAR *from = jix::raster_row(*src, r) + offset / 8;
    const int64_t column = r >> 3;
    const UCHAR mask = dst->bit_mask[r & 7];
    for (int64_t j = 0; j < bytes; ++j) {
      const UCHAR b = from[j];
      if (!b) continue;
      for (int k = 0; k < 8; ++k) {
        const int64_t row = 8 * j + k;
        if ((b & src->bit_mask[k]) && row < dst->height) dst->data[row * dst->bytes_per_line + column] |= mask;
      }
    }
  }
}

const char *JIX_DitherMethodNamesFunc(int method) {
  return jix::kMethodNames[method >= 0 && method <= 3 ? method : 0];
}

}  // extern "C"
