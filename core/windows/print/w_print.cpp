// Device-independent pictures and their printing (w_print.hpp).
#include "windows/print/w_print.hpp"

#include <cstring>

#include "windows/gui/win_services.hpp"

extern "C" {

// Converts between packed pictures and plain 0x00RRGGBB pixels, and prints a picture. The length
// of the colour table decides where the rows start, so JIX_WinDibBits and win_dib_to_rgb both
// depend on JIX_WinDibColorCount. JIX_WinPrintDib unpacks the picture with win_dib_to_rgb and
// passes the pixels to the progress dialog's print routine.
int JIX_WinDibColorCount(const JIX_WIN_DIB_HEADER *dib) {
  if (!dib) return 0;
  if (dib->colours_used) return static_cast<int>(dib->colours_used);
  switch (dib->bit_count) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// At 8 bits with colours_used 0 the rows start 40 + 4 * 256 = 1064 bytes into the block, at 24
// bits right after the 40-byte header.
std::uint8_t *JIX_WinDibBits(JIX_WIN_DIB_HEADER *dib) {
  return reinterpret_cast<std::uint8_t *>(dib) + sizeof *dib + 4 * JIX_WinDibColorCount(dib);
}

void JIX_WinDibHeaderInit(JIX_WIN_DIB_HEADER *h, int width, int height, int bits) {
  std::memset(h, 0, sizeof *h);
  h->size = sizeof *h;
  h->width = width;
  h->height = height;
  h->planes = 1;
  h->bit_count = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
  // Rounded up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words or 32 bytes.
  // The wide type keeps the product from overflowing.
  const long long row = (static_cast<long long>(width) * h->bit_count + 31) / 32 * 4;
  h->image_size = static_cast<std::uint32_t>(row * height);
}

int JIX_WinPrintDib(const JIX_WIN_DIB_HEADER *dib) {
  // Asked before unpacking, so no pixels are converted when there is nowhere to print.
  if (!dib || !JIX_WinGetDefaultPrinterDC()) return 0;
  const std::vector<std::uint32_t> rgb = jix::win_dib_to_rgb(dib);
  if (rgb.empty()) return 0;
  // The dialog's 0 (cancelled) and -1 (failed) both come back as 0.
  return jix::win_print_picture_dialog(rgb.data(), dib->width, dib->height < 0 ? -dib->height : dib->height,
                                       "JIX graphics") == 1
             ? 1
             : 0;
}

}  // extern "C"

namespace jix {

std::vector<std::uint8_t> win_dib_from_rgb(const std::uint32_t *rgb, int width, int height) {
  JIX_WIN_DIB_HEADER h;
  JIX_WinDibHeaderInit(&h, width, height, 24);
  std::vector<std::uint8_t> block(sizeof h + h.image_size);
  std::memcpy(block.data(), &h, sizeof h);
  const size_t row = h.image_size / static_cast<size_t>(height > 0 ? height : 1);
  for (int y = 0; y < height; ++y) {
    // The input runs from the top and the block from the bottom, so row 0 lands last. Padding
    // bytes keep the vector's zeros.
    std::uint8_t *out = block.data() + sizeof h + row * static_cast<size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = rgb[static_cast<size_t>(y) * width + x];
      out[3 * x] = p & 0xff;
      out[3 * x + 1] = (p >> 8) & 0xff;
      out[3 * x + 2] = (p >> 16) & 0xff;
    }
  }
  return block;
}

std::vector<std::uint32_t> win_dib_to_rgb(const JIX_WIN_DIB_HEADER *dib) {
  if (!dib || dib->size != sizeof *dib || dib->width <= 0 || dib->height == 0 || dib->compression != 0) return {};
  const int width = dib->width, height = dib->height < 0 ? -dib->height : dib->height;
  const bool top_down = dib->height < 0;
  const int bits = dib->bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
  const auto *table = reinterpret_cast<const std::uint8_t *>(dib) + sizeof *dib;
  const int colours = JIX_WinDibColorCount(dib);
  const auto *rows = JIX_WinDibBits(const_cast<JIX_WIN_DIB_HEADER *>(dib));
  // Worked out from width and depth; image_size is not consulted.
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  std::vector<std::uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *r = rows + stride * static_cast<size_t>(top_down ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = 0;
      if (bits >= 24) {
        const std::uint8_t *q = r + static_cast<size_t>(x) * (bits / 8);
        p = (static_cast<std::uint32_t>(q[2]) << 16) | (q[1] << 8) | q[0];
      } else {
        const int per_byte = 8 / bits;
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 gives shift 0 in byte 1,
        // and x = 2 gives shift 4.
        const int shift = 8 - bits * (x % per_byte + 1);
        const int index = (r[x / per_byte] >> shift) & ((1 << bits) - 1);
        // An index past a short colour table leaves the pixel black.
        if (index < colours) {
          const std::uint8_t *c = table + 4 * index;
          p = (static_cast<std::uint32_t>(c[2]) << 16) | (c[1] << 8) | c[0];
        }
      }
      out[static_cast<size_t>(y) * width + x] = p;
    }
  }
  return out;
}

}  // namespace jix
