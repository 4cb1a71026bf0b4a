// Colour on a destination: the drawing colour mapped for the destination's
// colour model, erasing in the colour last set, and loading the
// destination's palette into its device.
#include <array>
#include <cstring>

#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/attributes/palette.hpp"

namespace jix {
namespace {

// The first entries of a palette that a colour-index device holds.
constexpr JIX_LONG kDeviceEntries = 256;

// sd->dev holds the context's address as an integer; 0 gives null, which callers test before use.
JIX_DS_CONTEXT *context_of(const JIX_GR_SRCDEST_DATA *sd) {
  return reinterpret_cast<JIX_DS_CONTEXT *>(static_cast<uintptr_t>(sd->dev));
}

// Puts red in the lowest byte, so {1, 2, 3, 255} gives 0xFF030201. The casts come before the
// shifts because a UCHAR promotes to a signed int, which 255 << 24 would overflow.
JIX_ULONG pack(const UCHAR rgba[4]) {
  return static_cast<JIX_ULONG>(rgba[0]) | (static_cast<JIX_ULONG>(rgba[1]) << 8) |
         (static_cast<JIX_ULONG>(rgba[2]) << 16) | (static_cast<JIX_ULONG>(rgba[3]) << 24);
}

// The context's lookup table (three planes of *n entries), or null.
const UCHAR *current_lut(JIX_DS_CONTEXT *ctx, JIX_LONG *n) {
  // Null and 0 are set first, so a suppressed failure reads as having no table.
  UCHAR *lut = nullptr;
  *n = 0;
  JIX_ERRSTATE local{};
  JIX_DSGetCurrentLUT(ctx, 0, &lut, n, nullptr, MSG_SUPPRESS, &local);
  return lut;
}

// The lowest index of the entries closest to (r, g, b); 0 for an empty table.
JIX_LONG nearest(const UCHAR *lut, JIX_LONG stride, JIX_LONG n, int r, int g, int b) {
  JIX_LONG best = 0;
  long best_distance = -1;
  for (JIX_LONG i = 0; i < n; i++) {
    // Planes lie a whole stride apart even when fewer entries are searched: with stride 512 and n
    // 256, entry 3 has its green at 515 and its blue at 1027.
    const long dr = lut[i] - r, dg = lut[stride + i] - g, db = lut[2 * stride + i] - b;
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lower index on a tie: (5,5,5) is 75 from both (0,0,0) and
    // (10,10,10), and the first wins.
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igSrcDestSetColor(JIX_GR_SRCDEST_DATA *sd, const JIX_GR_COLOR *color) {
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!ctx || (ctx->flags & JIX_DS_CTX_F_COLOR_LOCK)) return;
  JIX_GR_COLOR fallback{};
  // A null colour means index 255 on a colour-index device and opaque RGB 255, 255, 255 elsewhere.
  if (!color) {
    if (sd->colormodel == 1) {
      fallback.flags = JIX_GR_COLOR_F_INDEX;
      fallback.c.index = 255;
    } else {
      fallback.c.rgba[0] = fallback.c.rgba[1] = fallback.c.rgba[2] = 255;
    }
    color = &fallback;
  }
  const bool index = (color->flags & JIX_GR_COLOR_F_INDEX) != 0;
  if (sd->colormodel == 1) {
    if (index) {
      ctx->table->SetColor(ctx, color->c.index, 1);
      return;
    }
    JIX_LONG n = 0;
    const UCHAR *lut = current_lut(ctx, &n);
    if (!lut) return;
    const JIX_LONG loaded = n < kDeviceEntries ? n : kDeviceEntries;
    const JIX_LONG i = nearest(lut, n, loaded, color->c.rgba[0], color->c.rgba[1], color->c.rgba[2]);
    ctx->table->SetColor(ctx, static_cast<JIX_ULONG>(i), 1);
    return;
  }
  UCHAR rgba[4] = {0, 0, 0, 255};
  // An index is resolved through the lookup table here; without a table the colour last set stays.
  if (index) {
    JIX_LONG n = 0;
    const UCHAR *lut = current_lut(ctx, &n);
    if (!lut) return;
    JIX_igPaletteLUTColor(lut, n, color->c.index, rgba);
  } else {
    std::memcpy(rgba, color->c.rgba, 3);
    if (color->flags & JIX_GR_COLOR_F_ALPHA) rgba[3] = color->c.rgba[3];
  }
  ctx->table->SetColor(ctx, pack(rgba), 0);
}

void JIX_igSrcDestErase(JIX_HEAPVAR *dest, const JIX_LONG rect[4], int clear_depth) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  // Unlike context_of, srcdest_context gives null for a stale destination, whose stored pointer
  // must not be followed.
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  if (!ctx) return;
  ctx->table->Erase(ctx, rect, clear_depth);
}

void JIX_igSrcDestLoadPalette(JIX_GR_SRCDEST_DATA *sd) {
  JIX_DS_CONTEXT *ctx = context_of(sd);
  if (!ctx) return;
  ctx->palette = static_cast<JIX_LONG>(sd->palette);
  JIX_HEAPVAR *palette = gr_palette_of(sd->palette) ? JIX_HeapVarHashFind(sd->palette) : nullptr;
  if (!palette) {
    ctx->palette_serial = 0;
    return;
  }
  // Recorded before the tests below, so the serial is kept even when no table is loaded.
  ctx->palette_serial = gr_palette_part(palette)->serialnum;
  if (sd->colormodel == 0) return;
  JIX_LONG n = 0;
  const UCHAR *lut = igPaletteGetLUT(palette, &n, 0);
  if (!lut) return;
  // Repacks the planes to a fixed stride of 256. With n = 16, green moves from offset 16 to offset
  // 256, and entries 16 to 255 stay zero.
  std::array<UCHAR, 3 * kDeviceEntries> planes{};
  const JIX_LONG loaded = n < kDeviceEntries ? n : kDeviceEntries;
  for (int p = 0; p < 3; p++)
    std::memcpy(planes.data() + p * kDeviceEntries, lut + p * n, static_cast<size_t>(loaded));
  ctx->table->SetColorTable(ctx, planes.data(), static_cast<int>(loaded));
}

}  // extern "C"
