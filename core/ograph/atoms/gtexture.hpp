// Textures made from image objects for the mesh atoms: the image's texels
// described to the renderer's CreateTexture slot, the texture kept in the
// destination's cache under the image's identifier (kind 1) and rebuilt when
// the image changes or, for palette images, when the palette changes.
// JIX_GrCreateTexFromImageObj itself is exported (export/jix_gatoms.h).
#pragma once

#include "jix_export.h"
#include "ograph/atoms/image/gimage.hpp"

namespace jix {

// The owner tag of a destination cache entry that holds an image's texture.
inline constexpr JIX_LONG kTextureEntryKind = 1;

// How the texels of an image are laid out for CreateTexture: width, height,
// channels, interleave and row bytes, as IMAGE_1D, INTERLEAVE and the
// array's dimensions give them; one_channel for the two one-channel rows.
struct TextureShape {
  JIX_LONG width = 0, height = 0, channels = 0, interleave = 0, row_bytes = 0;
  bool one_channel = false;
};
TextureShape texture_shape(const GrImageView &image, const JIX_ARRAY &pixels, JIX_LONG element_size);

// True when the image's pixel array holds one channel (a palette may then
// colour it).
bool texture_one_channel(const GrImageView &image, const JIX_ARRAY &pixels);

}  // namespace jix
