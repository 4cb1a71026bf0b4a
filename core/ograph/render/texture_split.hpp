// What the renderers' textures share: the bytes an element takes in an
// upload, the type its scaling works in, the power-of-two size of a piece,
// how an image too large for one texture is split along an axis, and the
// texels of one piece at a level of detail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jix_export.h"
#include "export/jix_ogds.h"
#include "ograph/render/ds/ds_texture.hpp"

namespace jix::texture {

// Bytes of one element; other data types are handled as bytes.
inline std::size_t element_bytes(JIX_LONG type) {
  switch (type) {
    case JIX_TYP_INT:
    case JIX_TYP_UINT: return 2;
    case JIX_TYP_FLOAT: return 4;
    default: return 1;
  }
}

inline JIX_LONG scale_type(JIX_LONG type) {
  return type == JIX_TYP_INT || type == JIX_TYP_UINT || type == JIX_TYP_FLOAT ? type : JIX_TYP_BYTE;
}

// The smallest power of two >= n (1 for n < 2), at most 2^30.
inline JIX_LONG pow2_at_least(JIX_LONG n) {
  JIX_LONG p = 1;
  while (p < n && p < (JIX_LONG{1} << 30)) p <<= 1;
  return p;
}

// One axis of a split image: the number of pieces and the texture size of
// a piece (the power of two when one piece holds it, else the maximum).
template <class Size> void split_axis(JIX_LONG size, JIX_LONG pow2, JIX_LONG max, int16_t *pieces, Size *texture) {
  if (size > max) {
    JIX_LONG n = (size + max - 1) / max;
    if (size % n != 0 && n + size / n - 1 > max) ++n;
    *pieces = static_cast<int16_t>(n);
    *texture = static_cast<Size>(max);
  } else {
    *pieces = 1;
    *texture = static_cast<Size>(pow2);
  }
}

// One piece of an image split into across x down pieces, as a block of
// tex_w x tex_h texels at a level of detail (the block zeroed by the
// caller, rows of tex_w pixels). With exact 1 the piece keeps its own
// proportions: its part of the image is resampled into the part of the
// block its size at that level takes (the last piece of a row or column
// with the remainder of the division, earlier pieces at level 0 with one
// column and row of their neighbour, so that the seams filter alike), and
// the texels beyond it repeat its last column and row. Otherwise the piece
// is stretched over the whole block. Where the mask turns a red, green or
// blue channel off (0xRRGGBB bits), the texels of an RGB or RGBA upload
// (rgb) have it zero. The
// size filled, in texels.
struct PieceExtent {
  JIX_LONG width = 0, height = 0;
};
inline PieceExtent fill_piece(const JIX_GR_TEXTURE &d, JIX_LONG across, JIX_LONG down, JIX_LONG fit_w,
                              JIX_LONG fit_h, JIX_LONG tex_w, JIX_LONG tex_h, int level, int px, int py, int exact,
                              bool rgb, std::uint32_t channel_mask, unsigned char *block) {
  const JIX_LONG nc = std::clamp<JIX_LONG>(d.channels, 1, 4);
  const std::size_t es = element_bytes(d.type);
  const std::size_t pixel = static_cast<std::size_t>(nc) * es;
  const std::size_t trow = static_cast<std::size_t>(tex_w) * pixel;
  const JIX_LONG pw = d.width / across, ph = d.height / down;
  const JIX_LONG x0 = pw * px, y0 = ph * py;
  const bool last_x = px == across - 1, last_y = py == down - 1;
  JIX_LONG sw = pw, sh = ph, dw = tex_w, dh = tex_h;
  if (exact == 1 && pw <= fit_w && ph <= fit_h) {
    const JIX_LONG f = JIX_LONG{1} << level;
    dw = pw / f;
    dh = ph / f;
    if (last_x) {
      sw += d.width % pw;
      dw += (d.width % pw) / f;
    }
    if (last_y) {
      sh += d.height % ph;
      dh += (d.height % ph) / f;
    }
    if (level == 0) {
      if (!last_x) {
        ++sw;
        ++dw;
      }
      if (!last_y) {
        ++sh;
        ++dh;
      }
      sw = std::min(sw, tex_w);
      sh = std::min(sh, tex_h);
    } else {
      ++dw;
      ++dh;
    }
    dw = std::min(dw, tex_w);
    dh = std::min(dh, tex_h);
  }
  // The source stays inside the image.
  sw = std::min(sw, d.width - x0);
  sh = std::min(sh, d.height - y0);
  if (d.texels && sw > 0 && sh > 0 && dw > 0 && dh > 0) {
    const JIX_LONG stype = scale_type(d.type);
    const JIX_DS_IMAGE src{static_cast<UCHAR *>(d.texels),
                           d.width,
                           d.height,
                           nc,
                           d.row_length > 0 ? d.row_length : static_cast<JIX_LONG>(d.width * nc * es),
                           0,
                           stype};
    JIX_DS_IMAGE dst{block, dw, dh, nc, static_cast<JIX_LONG>(trow), 0, stype};
    const JIX_LONG rect[4] = {x0, y0, sw, sh};
    JIX_DSScaleImage(&src, &dst, rect);
  }
  // The edge texels repeat the piece's last column and row.
  if (last_x && dw + 1 < tex_w && dw > 0)
    for (JIX_LONG y = 0; y < dh; ++y)
      std::memcpy(block + y * trow + dw * pixel, block + y * trow + (dw - 1) * pixel, pixel);
  if (last_y && dh + 1 < tex_h && dh > 0) std::memcpy(block + dh * trow, block + (dh - 1) * trow, trow);
  if (rgb && (channel_mask & 0xFFFFFFu) != 0xFFFFFFu) {
    const bool zero[3] = {(channel_mask & 0xFF0000u) == 0, (channel_mask & 0x00FF00u) == 0,
                          (channel_mask & 0x0000FFu) == 0};
    for (JIX_LONG y = 0; y < dh; ++y)
      for (JIX_LONG x = 0; x < dw; ++x)
        for (int c = 0; c < 3; ++c)
          if (zero[c]) std::memset(block + y * trow + x * pixel + c * es, 0, es);
  }
  return {dw, dh};
}

}  // namespace jix::texture
