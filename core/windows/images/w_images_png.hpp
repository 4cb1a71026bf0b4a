// PNG images of icon files decoded through cairo's PNG reader, which lives in
// the fonts' library beside the core (fonts_library.hpp) with the rest of
// the core's cairo use. Without that library no PNG image is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jix {

// The image of a PNG stream as width × height pixels 0xAARRGGBB (not
// premultiplied), top row first; false when the bytes are no PNG image of
// at most 4096 × 4096 pixels.
bool decode_png_image(const unsigned char *data, std::size_t size, int *width, int *height,
                      std::vector<std::uint32_t> *pixels);

}  // namespace jix
