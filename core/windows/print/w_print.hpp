// Device-independent pictures of the GUI layer and their printing. A packed
// picture is one block: a 40-byte header, the colour table (4 bytes a
// colour: blue, green, red, 0) and the pixel rows, bottom row first, each
// padded to 32 bits. Pictures print through the print server's default
// destination as one page (win_services.hpp).
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"

struct JIX_WIN_DIB_HEADER {
  std::uint32_t size;  // 40
  std::int32_t width, height;
  std::uint16_t planes;       // 1
  std::uint16_t bit_count;    // 1, 4, 8 or 24
  std::uint32_t compression;  // 0: plain rows
  std::uint32_t image_size;   // bytes of the rows
  std::int32_t x_pels_per_meter, y_pels_per_meter;
  std::uint32_t colours_used;  // 0: as many as the depth gives
  std::uint32_t colours_important;
};
static_assert(sizeof(JIX_WIN_DIB_HEADER) == 40, "a picture header is 40 bytes");

extern "C" {

// The colours of the table: colours_used when set, else 2, 16 or 256 for 1,
// 4 or 8 bits per pixel, 0 for other depths.
int JIX_WinDibColorCount(const JIX_WIN_DIB_HEADER *dib);
// The first pixel row: after the header and the colour table.
std::uint8_t *JIX_WinDibBits(JIX_WIN_DIB_HEADER *dib);
// A zeroed header for width x height pixels at 1, 4, 8 or 24 bits per pixel
// (the least of them that holds bits, 24 above 8), with the size of its rows.
void JIX_WinDibHeaderInit(JIX_WIN_DIB_HEADER *header, int width, int height, int bits);
// Prints the picture on one page of the default destination; nothing
// happens without a picture or a default destination. 1 when printed.
int JIX_WinPrintDib(const JIX_WIN_DIB_HEADER *dib);

}  // extern "C"

namespace jix {

// A packed 24-bit picture of width x height 0x00RRGGBB pixels (rows from
// the top).
std::vector<std::uint8_t> win_dib_from_rgb(const std::uint32_t *rgb, int width, int height);
// The picture's pixels as 0x00RRGGBB, rows from the top (any depth with a
// colour table, or 24 bits); empty for a picture it cannot read.
std::vector<std::uint32_t> win_dib_to_rgb(const JIX_WIN_DIB_HEADER *dib);

}  // namespace jix
