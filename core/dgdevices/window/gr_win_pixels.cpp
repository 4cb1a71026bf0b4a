// The WIN pixels slot: TV writes a byte image into the current window or
// pixmap, TVRD reads one back.
//
// True-colour displays go through a buffer of 4 bytes per pixel (blue,
// green, red, unused) holding the rectangle's current contents: each image
// plane is combined into its byte by the graphics function and the buffer
// is put back, or the bytes are read out plane by plane. Palette displays
// transfer palette indices (a two-dimensional image) or colours (a colour
// image) by the ternary operation of the graphics function.
//
// Buffer row r always holds image row r: the rectangle's bottom row first,
// or its top row first when the image is in top-down order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dgdevices/window/gr_win.hpp"

namespace jix {
namespace {

constexpr int kTooBig = 32000;

// The graphics function f(S, D) on the bits of ones.
inline uint32_t apply_function(int function, uint32_t s, uint32_t d, uint32_t ones) {
  uint32_t r = 0;
  switch (function) {
    case 0: r = 0; break;
    case 1: r = s & d; break;
    case 2: r = s & ~d; break;
    case 3: r = s; break;
    case 4: r = ~s & d; break;
    case 5: r = d; break;
    case 6: r = s ^ d; break;
    case 7: r = s | d; break;
    case 8: r = ~(s | d); break;
    case 9: r = ~(s ^ d); break;
    case 10: r = ~d; break;
    case 11: r = s | ~d; break;
    case 12: r = ~s; break;
    case 13: r = ~s | d; break;
    case 14: r = ~(s & d); break;
    default: r = ones; break;
  }
  return r & ones;
}

// The ternary operation of the function: source S, destination D, the
// brush ignored (truth table in bits 16..23).
uint32_t function_rop3(int function) {
  uint32_t table = 0;
  for (uint32_t p = 0; p < 2; ++p)
    for (uint32_t s = 0; s < 2; ++s)
      for (uint32_t d = 0; d < 2; ++d)
        if (apply_function(function, s, d, 1)) table |= 1u << (4 * p + 2 * s + d);
  return table << 16;
}

// The byte of a buffer pixel holding channel 1 (red), 2 (green), 3 (blue).
constexpr int buffer_byte(int channel) { return 3 - channel; }

// The image's layout: offsets of the planes, pixels and rows.
struct Layout {
  JIX_MEMINT channel, pixel, row;
};

// The native row of image row r of a rectangle of ny rows whose top is yt.
inline int native_row(int r, int yt, int ny, int order) { return order ? yt + r : yt + ny - 1 - r; }

bool sixteen_bit() { return win_state().visual_depth == 16; }

// ---- True colour ----------------------------------------------------------

void true_color_pixels(UCHAR *data, int x, int yt, int nx, int ny, int write, const JIX_GR_TV_ATTR &tv,
                       JIX_WIN_DC target) {
  JIX_WIN_STATE &s = win_state();
  const bool colour = tv.true_ != 0;
  const Layout lay = colour ? Layout{tv.true_, tv.pixel_stride, tv.line_stride} : Layout{0, 1, nx};
  const int channel = static_cast<int>(tv.channel);

  JIX_WIN_PIXEL_HEADER header{};
  header.width = nx;
  header.height = ny;
  header.bits = 32;
  header.masks[0] = 0xFF0000;
  header.masks[1] = 0xFF00;
  header.masks[2] = 0xFF;
  std::vector<UCHAR> buffer;
  try {
    buffer.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny) * 4, 0);
  } catch (const std::bad_alloc &) {
    JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "Pixel IO Buffer");
  }
  JIX_WINReadRect(target, x, yt, &header, buffer.data(), 0, tv.order ? 1 : 0);

  if (write) {
    const int32_t saved = s.decomposed;
    if (colour) s.decomposed = 1;
    struct Restore {
      int32_t &flag, value;
      ~Restore() { flag = value; }
    } restore{s.decomposed, saved};
    for (int c = 1; c <= 3; ++c)
      if (channel == 0 || channel == c)
        JIX_WINMergeChannel(c, data, buffer.data(), lay.channel, lay.pixel, lay.row, ny, nx, s.function);
    // The buffer goes back row by row; rows above or below the window and
    // columns beside it are left out.
    RasterImage *image = target ? target->image() : nullptr;
    if (!image || image->format() != RasterFormat::kRgb32) JIX_Message(JIX_M_WIN_TVERR, MSG_RET);
    if (!image || image->format() != RasterFormat::kRgb32) return;
    const int x0 = std::max(x, 0), x1 = std::min(x + nx, image->width());
    for (int r = 0; r < ny; ++r) {
      const int yy = native_row(r, yt, ny, tv.order ? 1 : 0);
      if (yy < 0 || yy >= image->height() || x1 <= x0) continue;
      uint32_t *dst = image->rgb_row(yy);
      const UCHAR *src = buffer.data() + static_cast<size_t>(r) * static_cast<size_t>(nx) * 4;
      for (int xx = x0; xx < x1; ++xx) {
        const UCHAR *p = src + 4 * (xx - x);
        dst[xx] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      }
    }
    // Shown with the rest of the picture at the next pass.
    image->touch(RasterRect{x0, yt, x1, yt + ny});
    return;
  }

  if (channel != 0) std::memset(data, 0, static_cast<size_t>(nx) * static_cast<size_t>(ny) * (colour ? 3 : 1));
  if (channel == 0 || channel == 1)
    JIX_WINReadChannel(1, buffer.data(), data, lay.channel, lay.pixel, lay.row, ny, nx, 3);
  if (channel == 0 && !colour) {
    JIX_WINReadChannel(2, buffer.data(), data, lay.channel, lay.pixel, lay.row, ny, nx, 0);
    JIX_WINReadChannel(3, buffer.data(), data, lay.channel, lay.pixel, lay.row, ny, nx, 0);
    return;
  }
  if ((channel == 0 && colour) || channel == 2)
    JIX_WINReadChannel(2, buffer.data(), data, lay.channel, lay.pixel, lay.row, ny, nx, 3);
  if ((channel == 0 && colour) || channel == 3)
    JIX_WINReadChannel(3, buffer.data(), data, lay.channel, lay.pixel, lay.row, ny, nx, 3);
}

// ---- Palette displays -------------------------------------------------------

void palette_pixels(UCHAR *data, int x, int yt, int nx, int ny, int write, const JIX_GR_TV_ATTR &tv,
                    JIX_WIN_DC target) {
  JIX_WIN_STATE &s = win_state();
  JIX_DEVICE &d = win_device();
  const bool colour = tv.true_ != 0;
  const Layout lay = colour ? Layout{tv.true_, tv.pixel_stride, tv.line_stride} : Layout{0, 1, nx};
  const int order = tv.order ? 1 : 0;
  const int top_index = std::max(d.n_colors - 1, 0);
  RasterImage *image = target ? target->image() : nullptr;
  if (!image) {
    JIX_Message(JIX_M_WIN_TVERR, MSG_RET);
    return;
  }
  target->select_palette(&s.palette);

  if (write) {
    std::unique_ptr<RasterImage> bits;
    try {
      bits = std::make_unique<RasterImage>(nx, ny, colour ? RasterFormat::kRgb32 : RasterFormat::kIndex8);
    } catch (const std::bad_alloc &) {
      JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "bitmap transfer");
    }
    // A colour image goes through blue, green, red rows (all three
    // channels: a palette display ignores CHANNEL).
    const size_t triplet_row = (static_cast<size_t>(nx) * 3 + 3) & ~size_t{3};
    std::vector<UCHAR> triplets;
    if (colour) {
      try {
        triplets.assign(triplet_row * static_cast<size_t>(ny), 0);
      } catch (const std::bad_alloc &) {
        JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "bitmap transfer");
      }
      JIX_WINCopyTrueColorPixels(data, triplets.data(), static_cast<int>(triplet_row), nx, ny, &tv, 0, 0);
    }
    for (int r = 0; r < ny; ++r) {
      const int j = order ? r : ny - 1 - r;  // the bitmap row, top-down
      const UCHAR *row = data + r * lay.row;
      if (colour) {
        uint32_t *out = bits->rgb_row(j);
        const UCHAR *p = triplets.data() + static_cast<size_t>(r) * triplet_row;
        for (int i = 0; i < nx; ++i, p += 3)
          out[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      } else {
        uint8_t *out = bits->index_row(j);
        for (int i = 0; i < nx; ++i) out[i] = static_cast<uint8_t>(std::min<int>(row[i], top_index));
      }
    }
    RasterContext source;
    source.select_palette(&s.palette);
    source.select_image(bits.get());
    raster_bit_blt(*target, x, yt, nx, ny, &source, 0, 0, function_rop3(s.function));
    source.select_image(nullptr);
    return;
  }

  if (colour) {
    // Read as blue, green, red rows (pixels outside the window stay 0),
    // then spread into the image's planes.
    JIX_WIN_PIXEL_HEADER header{};
    header.width = nx;
    header.height = ny;
    header.bits = 24;
    const size_t triplet_row = (static_cast<size_t>(nx) * 3 + 3) & ~size_t{3};
    std::vector<UCHAR> triplets;
    try {
      triplets.assign(triplet_row * static_cast<size_t>(ny), 0);
    } catch (const std::bad_alloc &) {
      JIX_Message(JIX_M_CNTGETMEM, MSG_LONGJMP, "bitmap transfer");
    }
    JIX_WINReadRect(target, x, yt, &header, triplets.data(), 0, order);
    JIX_WINCopyTrueColorPixels(data, triplets.data(), static_cast<int>(triplet_row), nx, ny, &tv, 1, 0);
    return;
  }
  for (int r = 0; r < ny; ++r) {
    const int yy = native_row(r, yt, ny, order);
    UCHAR *row = data + r * lay.row;
    const bool inside_row = yy >= 0 && yy < image->height();
    for (int i = 0; i < nx; ++i) {
      const int xx = x + i;
      const bool inside = inside_row && xx >= 0 && xx < image->width();
      UCHAR *p = row + i * lay.pixel;
      if (!inside) {
        p[0] = 0;
        continue;
      }
      const uint32_t v = image->pixel(xx, yy);
      if (image->format() == RasterFormat::kIndex8)
        p[0] = static_cast<UCHAR>(std::min<uint32_t>(v, static_cast<uint32_t>(top_index)) & 0xFF);
      else
        p[0] = static_cast<UCHAR>(s.palette.nearest(win_pixel_to_ref(v)));
    }
  }
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

UCHAR *JIX_WINReadRect(JIX_WIN_DC dc, int x, int top, const JIX_WIN_PIXEL_HEADER *header, UCHAR *buffer, int,
                       int order) {
  const int w = header->width, h = header->height;
  const int bytes = header->bits / 8;
  const size_t stride = header->bits == 32 ? static_cast<size_t>(w) * 4
                                           : (static_cast<size_t>(w) * bytes + 3) & ~size_t{3};
  RasterImage *image = dc ? dc->image() : nullptr;
  if (!image) {
    JIX_Message(JIX_M_WIN_TVERR, MSG_RET);
    return buffer;
  }
  const RasterPalette *palette = dc->palette() ? dc->palette() : &win_state().palette;
  for (int r = 0; r < h; ++r) {
    const int yy = order ? top + r : top + h - 1 - r;
    if (yy < 0 || yy >= image->height()) continue;  // above or below the window: left as it was
    UCHAR *out = buffer + static_cast<size_t>(r) * stride;
    for (int i = 0; i < w; ++i) {
      const int xx = x + i;
      if (xx < 0 || xx >= image->width()) continue;
      uint32_t v = image->pixel(xx, yy);
      if (image->format() == RasterFormat::kIndex8) {
        if (bytes == 1) {
          out[i] = static_cast<UCHAR>(v);
          continue;
        }
        v = win_ref_to_pixel(palette->rgb(static_cast<int>(v)));
      }
      UCHAR *p = out + static_cast<size_t>(i) * static_cast<size_t>(bytes);
      if (bytes == 1) {
        p[0] = static_cast<UCHAR>(palette->nearest(win_pixel_to_ref(v)));
        continue;
      }
      p[0] = static_cast<UCHAR>(v & 0xFF);
      p[1] = static_cast<UCHAR>((v >> 8) & 0xFF);
      p[2] = static_cast<UCHAR>((v >> 16) & 0xFF);
    }
  }
  return buffer;
}

UCHAR *JIX_WINReadChannel(int channel, const UCHAR *buffer, UCHAR *image, JIX_MEMINT channel_stride,
                          JIX_MEMINT pixel_stride, JIX_MEMINT row_stride, int rows, int columns, int mode) {
  const int byte = buffer_byte(channel);
  UCHAR mask = 255;
  if (sixteen_bit()) mask = channel == 2 ? 252 : 248;
  UCHAR *plane = image + channel_stride * (channel - 1);
  for (int r = 0; r < rows; ++r) {
    const UCHAR *src = buffer + static_cast<size_t>(r) * static_cast<size_t>(columns) * 4 + byte;
    UCHAR *dst = plane + r * row_stride;
    if (mode == 3) {
      for (int i = 0; i < columns; ++i) dst[i * pixel_stride] = src[4 * i] & mask;
    } else {
      for (int i = 0; i < columns; ++i) {
        UCHAR &o = dst[i * pixel_stride];
        o = std::max<UCHAR>(o, src[4 * i] & mask);
      }
    }
  }
  return image;
}

UCHAR *JIX_WINMergeChannel(int channel, const UCHAR *image, UCHAR *buffer, JIX_MEMINT channel_stride,
                           JIX_MEMINT pixel_stride, JIX_MEMINT row_stride, int rows, int columns, int function) {
  JIX_WIN_STATE &s = win_state();
  UCHAR identity[256];
  const UCHAR *table = identity;
  if (s.decomposed && s.true_color) {
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<UCHAR>(i);
  } else {
    table = JIX_ColorMapAddr() + 256 * (channel - 1);
  }
  const int byte = buffer_byte(channel);
  const UCHAR *plane = image + channel_stride * (channel - 1);
  for (int r = 0; r < rows; ++r) {
    const UCHAR *src = plane + r * row_stride;
    UCHAR *dst = buffer + static_cast<size_t>(r) * static_cast<size_t>(columns) * 4 + byte;
    if (function == 3) {
      for (int i = 0; i < columns; ++i) dst[4 * i] = table[src[i * pixel_stride]];
    } else {
      for (int i = 0; i < columns; ++i)
        dst[4 * i] = static_cast<UCHAR>(apply_function(function, table[src[i * pixel_stride]], dst[4 * i], 0xFF));
    }
  }
  return buffer;
}

void JIX_WINCopyTrueColorPixels(UCHAR *image, UCHAR *buffer, int row_bytes, int width, int height,
                                const JIX_GR_TV_ATTR *tv, int direction, int channel) {
  if (!image || !buffer || !tv || width <= 0 || height <= 0) return;
  const JIX_MEMINT plane = tv->true_, pixel = tv->pixel_stride, line = tv->line_stride;
  const size_t pad = row_bytes > 3 * width ? static_cast<size_t>(row_bytes - 3 * width) : 0;
  // Which of blue, green, red survive into the buffer.
  const UCHAR keep_r = channel == 2 || channel == 3 ? 0 : 0xFF;
  const UCHAR keep_g = channel == 1 || channel == 3 ? 0 : 0xFF;
  const UCHAR keep_b = channel == 1 || channel == 2 ? 0 : 0xFF;
  for (int r = 0; r < height; ++r) {
    UCHAR *img = image + r * line;
    UCHAR *buf = buffer + static_cast<JIX_MEMINT>(r) * row_bytes;
    if (direction == 1) {
      for (int i = 0; i < width; ++i, img += pixel, buf += 3) {
        img[0] = buf[2];
        img[plane] = buf[1];
        img[2 * plane] = buf[0];
      }
      continue;
    }
    for (int i = 0; i < width; ++i, img += pixel, buf += 3) {
      buf[0] = img[2 * plane] & keep_b;
      buf[1] = img[plane] & keep_g;
      buf[2] = img[0] & keep_r;
    }
    if (pad) std::memset(buf, 0, pad);
  }
}

void JIX_WINPixels(UCHAR *data, int x, int y, int nx, int ny, int write, JIX_GR_TV_ATTR *tv) {
  JIX_DEVICE &d = win_device();
  win_flush_lines();
  if (nx >= kTooBig || ny >= kTooBig) JIX_Message(JIX_M_WIN_DRAWTOOBIG, MSG_LONGJMP);
  if (d.window < 0 && d.window_rtn) d.window_rtn(0, nullptr, nullptr);
  if (nx <= 0 || ny <= 0) return;
  // A place far outside the window is held at a distance where the picture
  // stays outside it (no window comes near kFar pixels), so that no place
  // plus a size overflows.
  static constexpr int64_t kFar = int64_t{1} << 28;
  const auto hold = [](int64_t v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); };
  x = hold(x);
  const int yt = hold(int64_t{d.y_size} - ny - y);
  JIX_WIN_WINDOW *w = d.window >= 0 ? JIX_WINWindowFind(static_cast<int>(d.window), 0) : nullptr;
  JIX_WIN_DC target = w ? win_record_context(w) : win_state().target;
  if (win_state().true_color)
    true_color_pixels(data, x, yt, nx, ny, write, *tv, target);
  else
    palette_pixels(data, x, yt, nx, ny, write, *tv, target);
}

}  // extern "C"
