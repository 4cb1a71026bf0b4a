// PNG images through cairo (see w_images_png.hpp). In the fonts' library.
#include "windows/images/w_images_png.hpp"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace jix {
namespace {

// Checks the PNG signature and the header's dimensions on the raw bytes, then lets cairo pull the
// stream through read_bytes, with a Reader as its cursor over the caller's memory. The decoded
// rows are copied into a vector without row padding, and partly transparent pixels are divided by
// their alpha on the way. The outputs are written only once all checks have passed; on false they
// keep their former contents.
struct Reader {
  const unsigned char *data;
  std::size_t size, at;
};

cairo_status_t read_bytes(void *closure, unsigned char *out, unsigned int length) {
  auto *r = static_cast<Reader *>(closure);
  // at never passes size, so the subtraction cannot wrap; a request for more than is left fails
  // whole, with nothing copied.
  if (r->size - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

constexpr int kLargest = 4096;

}  // namespace

bool decode_png_image(const unsigned char *data, std::size_t size, int *width, int *height,
                      std::vector<std::uint32_t> *pixels) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
  // The size from the header chunk, before any pixel is read: an image
  // larger than an icon is never decoded.
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  // Big-endian: bytes 00 00 01 00 give 256. The test for 24 bytes above covers the last read, at
  // 20 + 3.
  const auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
           static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
  };
  constexpr auto kMost = static_cast<std::uint32_t>(kLargest);
  if (be32(16) == 0 || be32(16) > kMost || be32(20) == 0 || be32(20) > kMost) return false;
  Reader reader{data, size, 0};
  cairo_surface_t *s = cairo_image_surface_create_from_png_stream(read_bytes, &reader);
  // On failure cairo returns an error surface, not null, so these calls and the destroy below are
  // still valid.
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const cairo_format_t format = cairo_image_surface_get_format(s);
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0 && w <= kLargest &&
                  h <= kLargest && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24);
  if (ok) {
    cairo_surface_flush(s);
    const unsigned char *rows = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    pixels->assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(rows + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < w; ++x) {
        std::uint32_t p = row[x];
        if (format == CAIRO_FORMAT_RGB24) {
          // The top byte of an RGB24 pixel is undefined in cairo, so it is set to opaque.
          p |= 0xFF000000u;
        } else if (const std::uint32_t a = p >> 24; a != 0 && a != 255) {
          // cairo keeps the colours premultiplied by alpha.
          std::uint32_t out = a << 24;
          for (int shift : {16, 8, 0}) {
            const std::uint32_t c = p >> shift & 0xFF;
            // Rounded to nearest: c = 64 with a = 128 gives (16320 + 64) / 128 = 128.
            out |= std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
          }
          p = out;
        }
        (*pixels)[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = p;
      }
    }
    *width = w;
    *height = h;
  }
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace jix
