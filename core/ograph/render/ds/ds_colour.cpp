// Colour and pixel work shared by the drivers: the destination's lookup and
// inverse tables, colour sequences, the dither table of a palette, error
// diffusion into a palette, nearest-neighbour resampling, interleave
// conversion and the reduction of a printer band to 8 bits.
#include "ograph/render/ds/ds_colour.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ograph/scene/attributes/palette.hpp"
#include "runtime/values/types.hpp"

namespace {

// The dither table divides RGB space into 16 x 16 x 16 cells, one for each combination of the top
// four bits of the channels. It starts with 4096 two-byte offsets, 8192 bytes in all, followed by
// variable-length records: a count byte, then that many palette indices. JIX_DSBuildDitherTable
// writes this layout and JIX_DSDitherImage reads it, so the two must change together.
constexpr int kCells = 4096;
constexpr int kOffsetBytes = 2 * kCells;
constexpr int kMaxCandidates = 8;
// Distances in the dither table are sums of absolute channel differences. An entry less than 49
// from a cell's centre joins its candidates.
constexpr int kNear = 49;

// The built-in ramp: -1 not built, 0 planar, 1 expanded.
UCHAR g_ramp[768];
int g_ramp_layout = -1;
// The entry count matters for the planar layout only, because the green and blue planes start at n
// and 2n. The expanded ramp always has 256 entries and leaves this value alone.
JIX_LONG g_ramp_n = 0;

void internal(const char *what, int action, JIX_ERRSTATE *errstate) {
  JIX_MessageSyscode2(JIX_M_INTERR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, what);
}

JIX_HEAPVAR *palette_object(JIX_LONG id) {
  return jix::gr_palette_of(static_cast<JIX_HVID>(id)) ? JIX_HeapVarHashFind(static_cast<JIX_HVID>(id)) : nullptr;
}

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Red takes the lowest four bits of the cell number and blue the highest. Colour (255, 128, 16)
// gives 15 + 8 * 16 + 1 * 256 = 399. The builder unpacks c in the same order.
int cell_of(int r, int g, int b) { return (r >> 4) | ((g >> 4) << 4) | ((b >> 4) << 8); }

int element_size(JIX_LONG type) {
  switch (type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
    case JIX_TYP_LONG:
    case JIX_TYP_ULONG:
    case JIX_TYP_FLOAT: return static_cast<int>(jix::type_size(static_cast<int>(type)));
    default:  // not an image type
      return 0;
  }
}

// (red, green, blue) order of palette entries a and a colour c.
int compare(const UCHAR *a, const UCHAR *c) {
  for (int k = 0; k < 3; ++k)
    if (a[k] != c[k]) return a[k] < c[k] ? -1 : 1;
  return 0;
}

// The search by halving of the band reduction: the index when found, else
// -1 with *high the insertion place.
int find_colour(const UCHAR *color, const UCHAR *palette, int count, const UCHAR *order, int *high) {
  // The bounds lie just outside the range, so an empty palette skips the loop and yields insertion
  // place 0. Everything up to lo sorts before the colour and everything from hi on sorts after it.
  // The palette itself is unsorted, so it is read through order.
  int lo = -1, hi = count;
  while (hi - lo > 1) {
    const int mid = static_cast<int>((lo + hi) * 0.5);
    const int c = compare(palette + 3 * order[mid], color);
    if (c == 0) return order[mid];
    if (c < 0)
      lo = mid;
    else
      hi = mid;
  }
  *high = hi;
  return -1;
}

// Appends new colours to the palette and sorts only order, so indices already written to pixels
// stay valid. With (9,9,9) as entry 0, adding (1,1,1) makes it entry 1 and turns order into {1,
// 0}. Returns the index, or -1 when a new colour finds 256 entries in place; a known colour is
// still found then.
int add_colour(const UCHAR *color, UCHAR *palette, int &count, UCHAR *order) {
  int high = 0;
  const int found = find_colour(color, palette, count, order, &high);
  if (found >= 0) return found;
  if (count >= 256) return -1;
  std::memcpy(palette + 3 * count, color, 3);
  std::memmove(order + high + 1, order + high, static_cast<size_t>(count - high));
  order[high] = static_cast<UCHAR>(count);
  return count++;
}

}  // namespace

extern "C" {

// Yields the colours as n reds, n greens and n blues, or with expand as 256 RGB triples. Only the
// expanded copy of a palette is a new block, marked by *allocated = 1, which the caller must
// release; the other results are borrowed. On failure *lut is null and *n_entries is not written.
void JIX_DSGetCurrentLUT(JIX_DS_CONTEXT *ctx, int expand, UCHAR **lut, JIX_LONG *n_entries, int *allocated,
                         int action, JIX_ERRSTATE *errstate) {
  if (allocated) *allocated = 0;
  if (ctx->palette) {
    JIX_HEAPVAR *pal = palette_object(ctx->palette);
    if (!pal) {
      *lut = nullptr;
      internal("invalid palette", action, errstate);
      return;
    }
    JIX_LONG n = 0;
    UCHAR *cur = igPaletteGetLUT(pal, &n, 0);
    if (!cur) {
      *lut = nullptr;
      internal("failed to get LUT", action, errstate);
      return;
    }
    if (!expand) {
      *lut = cur;
      *n_entries = n;
      return;
    }
    auto *out = static_cast<UCHAR *>(JIX_MemAlloc(768, "LUT", action));
    if (!out) {
      *lut = nullptr;
      return;
    }
    // Clearing first makes entries past the palette's own count black, so any 8-bit index can be
    // looked up.
    std::memset(out, 0, 768);
    const JIX_LONG m = n < 256 ? n : 256;
    for (JIX_LONG i = 0; i < m; ++i) {
      out[3 * i] = cur[i];
      out[3 * i + 1] = cur[n + i];
      out[3 * i + 2] = cur[2 * n + i];
    }
    *lut = out;
    *n_entries = 256;
    if (allocated) *allocated = 1;
    return;
  }
  if (expand) {
    // Both ramp layouts share g_ramp. A ramp pointer handed out earlier therefore shows different
    // contents once a call asks for the other layout or another entry count.
    if (g_ramp_layout != 1) {
      for (int i = 0; i < 256; ++i) g_ramp[3 * i] = g_ramp[3 * i + 1] = g_ramp[3 * i + 2] = static_cast<UCHAR>(i);
      g_ramp_layout = 1;
    }
    *lut = g_ramp;
    *n_entries = 256;
    return;
  }
  JIX_LONG n = ctx->n_colors < 256 ? ctx->n_colors : 256;
  if (n < 1) n = 1;
  if (g_ramp_layout != 0 || g_ramp_n != n) {
    // Spreads n greys over 0 to 255, cutting fractions off: n = 3 gives a step of 127.5 and the
    // levels 0, 127 and 255. A single entry has no step and stays black, which also avoids
    // dividing by zero.
    const float step = n > 1 ? static_cast<float>(255.0 / static_cast<double>(n - 1)) : 0.0f;
    float sum = 0;
    for (JIX_LONG i = 0; i < n; ++i) {
      g_ramp[i] = g_ramp[n + i] = g_ramp[2 * n + i] = static_cast<UCHAR>(sum);
      sum += step;
    }
    g_ramp_layout = 0;
    g_ramp_n = n;
  }
  *lut = g_ramp;
  *n_entries = n;
}

// A context without a palette gets a null table and no error; a palette id that does not resolve
// gets null and an error.
void JIX_DSGetCurrentInvTable(JIX_DS_CONTEXT *ctx, UCHAR **table, int action, JIX_ERRSTATE *errstate) {
  *table = nullptr;
  if (!ctx->palette) return;
  JIX_HEAPVAR *pal = palette_object(ctx->palette);
  if (!pal) {
    internal("invalid palette", action, errstate);
    return;
  }
  *table = JIX_igPaletteGetInvTable(pal);
}

// Sets up a cyclic walk over the colours in color. The sequence points into color and the lookup
// table instead of copying them, so both must outlive it. Returns 0 without a sequence or a lookup
// table.
int JIX_DSPrepareCrayons(JIX_DS_CRAYONS *seq, JIX_DS_CONTEXT *ctx, JIX_GR_COLOR *color, int action,
                         JIX_ERRSTATE *errstate) {
  if (!seq) return 0;
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  JIX_DSGetCurrentLUT(ctx, 0, &lut, &n, nullptr, action, errstate);
  if (!lut) return 0;
  seq->lut = lut;
  seq->lut_entries = static_cast<int32_t>(n);
  seq->src_indexed = (color->flags & JIX_GR_COLOR_F_INDEX) ? 1 : 0;
  seq->size = seq->src_indexed ? 1 : (color->flags & JIX_GR_COLOR_F_ALPHA) ? 4 : 3;
  // A count of zero or less means one colour held in the structure itself, not a vector.
  seq->count = color->count > 0 ? static_cast<int32_t>(color->count) : 1;
  seq->start = seq->current = color->count > 0 ? color->c.vector : color->c.rgba;
  // end is the first byte of the last element, not one past it, so the wrap tests compare with >
  // and the last colour is still used.
  seq->end = seq->start + static_cast<JIX_MEMINT>(seq->count - 1) * seq->size;
  seq->dst_indexed = ctx->color_model == 1 ? 1 : 0;
  seq->index_table = ctx->index_table;
  seq->n_colors = static_cast<int32_t>(ctx->n_colors);
  return 1;
}

// Converts one element between index and RGB as source and destination require. An indexed
// destination receives one byte, any other four, with alpha 255 unless the source carries its own.
// A source index outside the lookup table leaves out untouched when RGB is wanted.
void JIX_DSCrayonColor(const JIX_DS_CRAYONS *seq, UCHAR *out, const UCHAR *src) {
  const int n = seq->lut_entries;
  const UCHAR *lut = seq->lut;
  if (seq->src_indexed) {
    if (seq->dst_indexed) {
      out[0] = src[0];
    } else if (src[0] < n) {
      out[0] = lut[src[0]];
      out[1] = lut[n + src[0]];
      out[2] = lut[2 * n + src[0]];
      out[3] = 255;
    }
    return;
  }
  if (seq->dst_indexed) {
    int best = -1, index = 0;
    for (int i = 0; i < n; ++i) {
      const int dr = src[0] - lut[i], dg = src[1] - lut[n + i], db = src[2] - lut[2 * n + i];
      const int d = dr * dr + dg * dg + db * db;
      // The strict comparison gives ties to the lowest index. The squared distance is at most 3 *
      // 255 * 255 = 195075, well within an int.
      if (best < 0 || d < best) {
        best = d;
        index = i;
      }
    }
    out[0] = static_cast<UCHAR>(index);
    return;
  }
  out[0] = src[0];
  out[1] = src[1];
  out[2] = src[2];
  out[3] = seq->size == 4 ? src[3] : 255;
}

int JIX_DSNextCrayon(JIX_DS_CRAYONS *seq, UCHAR *out) {
  if (!seq) return 0;
  JIX_DSCrayonColor(seq, out, seq->current);
  seq->current += seq->size;
  if (seq->current > seq->end) seq->current = seq->start;
  return 1;
}

// The index wraps round the sequence: with three colours, index 7 picks element 1. With advance
// set, the next JIX_DSNextCrayon call continues at element 2; otherwise the walk keeps its
// position.
int JIX_DSGetCrayonAt(JIX_DS_CRAYONS *seq, UCHAR *out, JIX_LONG index, int advance) {
  if (!seq) return 0;
  const UCHAR *at = seq->start + static_cast<JIX_MEMINT>(index % seq->count) * seq->size;
  JIX_DSCrayonColor(seq, out, at);
  if (advance) {
    seq->current = const_cast<UCHAR *>(at) + seq->size;
    if (seq->current > seq->end) seq->current = seq->start;
  }
  return 1;
}

// Lists for each colour cell the palette entries worth trying, nearest to the cell centre first.
// lut must be planar with n entries, and the table fits only that palette since it stores indices
// into it. Returns a temporary byte vector with its length in *size, or null with *size 0.
JIX_VPTR JIX_DSBuildDitherTable(const UCHAR *lut, JIX_LONG n, JIX_MEMINT *size, int action, JIX_ERRSTATE *errstate) {
  if (n < 1 || n > 256) {
    *size = 0;
    internal("iNEntries invalid", action, errstate);
    return nullptr;
  }
  // Sized for the worst case, in which each record has a count and eight indices. The records then
  // take 4096 * 9 = 36864 bytes, so every offset fits in 16 bits. Raising the candidate limit must
  // keep that true.
  std::vector<UCHAR> scratch(kOffsetBytes + kCells * (1 + kMaxCandidates));
  UCHAR *records = scratch.data() + kOffsetBytes;
  JIX_MEMINT pos = 0;
  for (int c = 0; c < kCells; ++c) {
    const int r = (c & 0xF) * 16 + 8, g = ((c >> 4) & 0xF) * 16 + 8, b = ((c >> 8) & 0xF) * 16 + 8;
    const auto off = static_cast<uint16_t>(pos);
    std::memcpy(scratch.data() + 2 * c, &off, 2);
    int count = 0;
    int index[kMaxCandidates];
    int dist[kMaxCandidates];
    for (int i = 0; i < n; ++i) {
      const int d = std::abs(r - lut[i]) + std::abs(g - lut[n + i]) + std::abs(b - lut[2 * n + i]);
      int place = 0;
      while (place < kMaxCandidates && place < count && dist[place] <= d) ++place;
      // Eight candidates at least as close are already held, so this entry cannot improve the
      // list.
      if (place >= kMaxCandidates) continue;
      if (d < kNear) {
        // Shifts later candidates up to keep the list sorted by distance; when it is full, the
        // last one drops out.
        const int last = count < kMaxCandidates ? count : kMaxCandidates - 1;
        for (int k = last; k > place; --k) {
          index[k] = index[k - 1];
          dist[k] = dist[k - 1];
        }
        index[place] = i;
        dist[place] = d;
        if (count < kMaxCandidates) ++count;
      } else if (place == 0) {
        // A distant entry is taken only when it beats everything held, so a cell with no near
        // colour still gets its closest one. With black and white, the cell centred on 136 first
        // takes black at distance 408, then replaces it with white at 357. The count is therefore
        // at least 1.
        index[0] = i;
        dist[0] = d;
        count = 1;
      }
    }
    records[pos++] = static_cast<UCHAR>(count);
    for (int k = 0; k < count; ++k) records[pos++] = static_cast<UCHAR>(index[k]);
  }
  JIX_VPTR t = nullptr;
  auto *data = reinterpret_cast<UCHAR *>(
      JIX_MakeTempVectorErrstate(JIX_TYP_BYTE, kOffsetBytes + pos, JIX_ARR_FILL_NONE, &t, MSG_SUPPRESS, errstate));
  if (!data) {
    *size = 0;
    if (errstate) JIX_MessageThrowErrstate(action, errstate);
    return nullptr;
  }
  std::memcpy(data, scratch.data(), static_cast<size_t>(kOffsetBytes + pos));
  *size = kOffsetBytes + pos;
  return t;
}

// Maps an image to palette indices and spreads each pixel's error to its neighbours. table must
// have been built from this same lut and n. Sources with 3 or 4 channels are read as colour,
// ignoring the fourth; others use their first channel as grey.
void JIX_DSDitherImage(const JIX_DS_IMAGE *src, JIX_DS_IMAGE *dst, const UCHAR *lut, JIX_LONG n, const UCHAR *table,
                       int action, JIX_ERRSTATE *errstate) {
  if (!table || !src || !dst || !src->data || !dst->data || src->width != dst->width || src->height != dst->height ||
      dst->channels != 1 || src->interleave != 0 || src->width <= 0 || src->height <= 0) {
    internal("invalid parms", action, errstate);
    return;
  }
  const JIX_LONG w = src->width;
  const int step = static_cast<int>(src->channels);
  const bool colour = step == 3 || step == 4;
  // One error row per channel, with an extra slot because each pixel also writes to x + 1.
  std::vector<int16_t> buf(static_cast<size_t>(3 * (w + 1)), 0);
  int16_t *err_row[3] = {buf.data(), buf.data() + (w + 1), buf.data() + 2 * (w + 1)};
  int right[3] = {0, 0, 0}, above[3] = {0, 0, 0};
  const UCHAR *records = table + kOffsetBytes;
  for (JIX_LONG y = 0; y < src->height; ++y) {
    const UCHAR *s = src->data + y * src->row_length;
    UCHAR *o = dst->data + y * dst->row_length;
    for (JIX_LONG x = 0; x < w; ++x, s += step) {
      int value[3], cl[3];
      for (int ch = 0; ch < 3; ++ch) {
        value[ch] = (colour ? s[ch] : s[0]) + above[ch] + right[ch];
        // The clamped value keeps the cell number in range, while the error is later taken from
        // the unclamped one. A value of 270 matched with 255 thus still passes on 15.
        cl[ch] = clamp255(value[ch]);
      }
      uint16_t off = 0;
      std::memcpy(&off, table + 2 * cell_of(cl[0], cl[1], cl[2]), 2);
      const UCHAR *rec = records + off;
      // Reading the first candidate without a check relies on each record holding at least one.
      // The table ranked candidates by the cell centre, so they are measured again here against
      // the actual colour.
      int chosen = rec[1];
      auto l1 = [&](int i) {
        return std::abs(cl[0] - lut[i]) + std::abs(cl[1] - lut[n + i]) + std::abs(cl[2] - lut[2 * n + i]);
      };
      int best = l1(chosen);
      for (int k = 1; k < rec[0]; ++k) {
        const int d = l1(rec[1 + k]);
        if (d < best) {
          best = d;
          chosen = rec[1 + k];
        }
      }
      for (int ch = 0; ch < 3; ++ch) {
        const int err = value[ch] - lut[ch * n + chosen];
        // Three eighths go right, three eighths down, and the rest diagonally down. An error of 80
        // splits into 30, 30 and 20; taking the diagonal share by subtraction loses nothing to
        // rounding.
        right[ch] = (3 * err) / 8;
        err_row[ch][x] = static_cast<int16_t>(err_row[ch][x] + right[ch]);
        // Must be read before the next line overwrites the slot: it still holds the previous row's
        // error for pixel x + 1, and then receives this pixel's diagonal share for the next row.
        above[ch] = err_row[ch][x + 1];
        err_row[ch][x + 1] = static_cast<int16_t>(err - 2 * right[ch]);
      }
      o[x] = static_cast<UCHAR>(chosen);
    }
  }
}

// Resamples rect, given as {x, y, width, height} in source pixels, to fill dst. Returns 0 when the
// images do not match, are not pixel interleaved, or rect leaves the source.
int JIX_DSScaleImage(const JIX_DS_IMAGE *src, JIX_DS_IMAGE *dst, const JIX_LONG *rect) {
  if (!src || !dst || !src->data || !dst->data || src->interleave != 0 || dst->interleave != 0) return 0;
  if (src->channels != dst->channels || src->channels < 1 || src->channels > 4 || src->type != dst->type) return 0;
  const JIX_LONG x0 = rect[0], y0 = rect[1], rw = rect[2], rh = rect[3];
  if (x0 < 0 || y0 < 0 || x0 + rw > src->width || y0 + rh > src->height) return 0;
  // An empty destination counts as done, and leaving here keeps the scale factors from dividing by
  // zero.
  if (dst->width <= 0 || dst->height <= 0) return 1;
  const int esize = element_size(src->type);
  // An element type outside the supported list also answers 1, with nothing written.
  if (esize == 0) return 1;
  const float sx = static_cast<float>(rw) / static_cast<float>(dst->width);
  const float sy = static_cast<float>(rh) / static_cast<float>(dst->height);
  const JIX_LONG pixel = src->channels * esize;
  const JIX_LONG src_row = src->row_length / esize * esize;
  const JIX_LONG dst_row = dst->row_length / esize * esize;
  for (JIX_LONG j = 0; j < dst->height; ++j) {
    const JIX_LONG row = static_cast<JIX_LONG>(static_cast<float>(j) * sy) + y0;
    const UCHAR *s = src->data + row * src_row;
    UCHAR *d = dst->data + j * dst_row;
    for (JIX_LONG i = 0; i < dst->width; ++i) {
      // Truncation selects the source pixel: enlarging 3 columns to 6 gives a step of 0.5 and
      // reads columns 0, 0, 1, 1, 2, 2.
      const JIX_LONG col = static_cast<JIX_LONG>(static_cast<float>(i) * sx + static_cast<float>(x0));
      std::memcpy(d + i * pixel, s + col * pixel, static_cast<size_t>(pixel));
    }
  }
  return 1;
}

// Rearranges one-byte samples between pixel (0), row (1) and plane (2) interleave. src and dst may
// share their data. Returns 1 when done, 0 after reporting mismatched images.
int JIX_DSPrepImage(const JIX_DS_IMAGE *src, JIX_DS_IMAGE *dst, int src_interleave, int dst_interleave, int action,
                    JIX_ERRSTATE *errstate) {
  if (!src || !dst || !src->data || !dst->data || src->width != dst->width || src->height != dst->height ||
      src->channels != dst->channels) {
    internal("invalid parms", action, errstate);
    return 0;
  }
  const JIX_LONG w = src->width, h = src->height, nc = src->channels;
  JIX_MEMINT src_bytes = JIX_MEMINT{src->row_length} * h;
  // In row and plane interleave row_length covers one channel's row, so the total grows by the
  // channel count.
  if (src_interleave == 1 || src_interleave == 2) src_bytes *= nc;
  const bool same_layout = src_interleave == dst_interleave && src->row_length == dst->row_length;
  std::vector<UCHAR> copy;
  const UCHAR *from = src->data;
  if (src->data == dst->data) {
    if (same_layout) return 1;
    // Rearranging in place would overwrite samples not yet read, so the source is copied first.
    copy.assign(src->data, src->data + src_bytes);
    from = copy.data();
  } else if (same_layout) {
    std::memcpy(dst->data, src->data, static_cast<size_t>(src_bytes));
    return 1;
  }
  // Byte position of a sample. For a 4 x 2 image with 3 channels and no padding, x = 1, y = 0, c =
  // 2 lies at 5 in pixel, 9 in row and 17 in plane interleave.
  auto at = [h, nc](int interleave, JIX_LONG row_length, JIX_LONG x, JIX_LONG y, JIX_LONG c) -> JIX_MEMINT {
    switch (interleave) {
      case 1: return (JIX_MEMINT{y} * nc + c) * row_length + x;
      case 2: return (JIX_MEMINT{c} * h + y) * row_length + x;
      default: return JIX_MEMINT{y} * row_length + JIX_MEMINT{x} * nc + c;
    }
  };
  // Only the row lengths differ here, since equal layouts have already returned. Padding bytes in
  // the destination are left as they were.
  if (src_interleave == 0 && dst_interleave == 0) {
    for (JIX_LONG y = 0; y < h; ++y)
      std::memcpy(dst->data + JIX_MEMINT{y} * dst->row_length, from + JIX_MEMINT{y} * src->row_length,
                  static_cast<size_t>(nc * w));
    return 1;
  }
  if (src_interleave != 0 && dst_interleave != 0) {
    // Both keep a channel's row together.
    for (JIX_LONG c = 0; c < nc; ++c)
      for (JIX_LONG y = 0; y < h; ++y)
        std::memcpy(dst->data + at(dst_interleave, dst->row_length, 0, y, c),
                    from + at(src_interleave, src->row_length, 0, y, c), static_cast<size_t>(w));
    return 1;
  }
  for (JIX_LONG y = 0; y < h; ++y)
    for (JIX_LONG x = 0; x < w; ++x)
      for (JIX_LONG c = 0; c < nc; ++c)
        dst->data[at(dst_interleave, dst->row_length, x, y, c)] = from[at(src_interleave, src->row_length, x, y, c)];
  return 1;
}

// Failure returns 0, which is also a valid index, so callers must check *count for -1. That value
// makes later calls fail too until the caller resets it.
int JIX_DSLUTAddColor(const UCHAR *color, UCHAR *palette, int *count, UCHAR *order) {
  if (*count < 0 || *count > 256) {
    *count = -1;
    return 0;
  }
  const int index = add_colour(color, palette, *count, order);
  if (index < 0) {
    *count = -1;
    return 0;
  }
  return index;
}

// Reduces a band to 8-bit indices, building its palette of RGB triples in order of first
// appearance. palette needs room for 768 bytes. Returns the number of colours, or -1 at the 257th
// distinct one, with out and palette then partly filled.
int JIX_PrinterDSConvertBand(const UCHAR *rgb, UCHAR *out, int width, int rows, int pixel_step, int row_stride,
                             int out_stride, UCHAR *palette) {
  UCHAR order[256];
  int count = 0;
  for (int y = 0; y < rows; ++y) {
    const UCHAR *s = rgb + static_cast<JIX_MEMINT>(y) * row_stride;
    UCHAR *o = out + static_cast<JIX_MEMINT>(y) * out_stride;
    for (int x = 0; x < width; ++x, s += pixel_step) {
      const int index = add_colour(s, palette, count, order);
      if (index < 0) return -1;
      o[x] = static_cast<UCHAR>(index);
    }
  }
  return count;
}

}  // extern "C"
