// Glyph outlines: the growable buffers and outline record, and the decoding
// of simple and composite glyphs from glyf. Every count, flag run, coordinate
// and point number is checked against the glyph's bytes and the decoded
// arrays; a violation gives -4.
#include <cstdlib>
#include <cstring>

#include "dgdevices/fonts/tt_file.hpp"
#include "dgdevices/fonts/tt_file_image.hpp"

namespace jix {
namespace {

// The end-point array holds int16 values: no outline exceeds this many points.
constexpr int32_t kMaxPoints = 32768;
// Component records one decoding may visit in all: bounds the work of
// composites that use other composites many times over (-4 beyond).
constexpr int32_t kMaxComponents = 4096;

// Negation and difference that wrap instead of overflowing.
int32_t neg(int32_t v) { return int32_t(0u - uint32_t(v)); }
int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// The pointer goes stale at the buffer's next resize, so it has to be fetched again afterwards.
template <class T> T *buf(JIX_TT_BUFFER &b) { return reinterpret_cast<T *>(b.data); }
template <class T> const T *buf(const JIX_TT_BUFFER &b) { return reinterpret_cast<const T *>(b.data); }

// Returns 0 so that read_glyph can hand it on as success. The advance is left alone: a blank glyph
// still has its width.
int empty_outline(JIX_TT_OUTLINE *o) {
  o->n_contours = 0;
  o->n_points = 0;
  JIX_ttBufferResize(&o->end_points, 0);
  JIX_ttBufferResize(&o->on_curve, 0);
  JIX_ttBufferResize(&o->x, 0);
  JIX_ttBufferResize(&o->y, 0);
  return 0;
}

// Reads one coordinate array (x with short bit 0x02 and same/positive bit
// 0x10, y with 0x04 and 0x20) from g at *at; false when it runs past g.
bool read_coordinates(const TtSpan &g, uint32_t *at, const uint8_t *flags, int32_t n, int16_t start,
                      uint8_t short_bit, uint8_t same_bit, int32_t upem, bool negate, int32_t *out) {
  // Deltas add up in 16-bit font units and each sum is scaled afresh, so rounding does not build
  // up from point to point.
  int16_t acc = start;
  uint32_t p = *at;
  for (int32_t i = 0; i < n; i++) {
    uint8_t f = flags[i];
    if (f & short_bit) {
      if (!g.has(p, 1)) return false;
      int32_t d = g.p[p++];
      // A short delta is a magnitude byte whose sign sits in same_bit: after 100, a byte of 30
      // gives 130 with the bit set and 70 without.
      acc = int16_t(acc + ((f & same_bit) ? d : -d));
    } else if (!(f & same_bit)) {
      if (!g.has(p, 2)) return false;
      acc = int16_t(acc + g.i16(p));
      p += 2;
    }
    int32_t v = JIX_ttFUnitsToFixed(acc, upem);
    out[i] = negate ? neg(v) : v;
  }
  *at = p;
  return true;
}

int read_simple(const TtSpan &g, int32_t n_contours, int16_t start_x, int32_t upem, JIX_TT_OUTLINE *o) {
  // The two extra bytes are the instruction length, read further down.
  if (!g.has(10, 2 * uint64_t(n_contours) + 2)) return -4;
  if (JIX_ttBufferResize(&o->end_points, 2 * n_contours) != 0) return -3;
  int16_t *ends = buf<int16_t>(o->end_points);
  int32_t prev = -1;
  for (int32_t i = 0; i < n_contours; i++) {
    int32_t e = g.u16(10 + 2 * uint32_t(i));
    // Ends must rise strictly, so no contour is empty and the last end gives the point count: ends
    // 3 and 7 mean 8 points. Starting prev at -1 admits a first end of 0.
    if (e <= prev || e >= kMaxPoints) return -4;
    ends[i] = int16_t(e);
    prev = e;
  }
  const int32_t n = prev + 1;
  // The counts are set before the arrays are filled, so a failure below leaves them nonzero;
  // JIX_ttReadOutline clears them for its caller.
  o->n_contours = n_contours;
  o->n_points = n;
  if (JIX_ttBufferResize(&o->on_curve, n) != 0 || JIX_ttBufferResize(&o->x, 4 * n) != 0 ||
      JIX_ttBufferResize(&o->y, 4 * n) != 0)
    return -3;
  uint32_t at = 10 + 2 * uint32_t(n_contours);
  uint32_t instructions = g.u16(at);
  at += 2;
  if (!g.has(at, instructions)) return -4;
  at += instructions;
  // The flags go into on_curve first; only bit 0 stays at the end.
  uint8_t *flags = o->on_curve.data;
  for (int32_t i = 0; i < n;) {
    if (!g.has(at, 1)) return -4;
    uint8_t f = g.p[at++];
    flags[i++] = f;
    // The next byte says how many further points share this flag: a repeat of 3 covers four points
    // in all.
    if (f & 0x08) {
      if (!g.has(at, 1)) return -4;
      int32_t repeat = g.p[at++];
      if (repeat > n - i) return -4;
      for (; repeat > 0; repeat--) flags[i++] = f;
    }
  }
  // The x array comes first in the data and moves at to the start of the y array, so the order of
  // the two calls matters.
  if (!read_coordinates(g, &at, flags, n, start_x, 0x02, 0x10, upem, false, buf<int32_t>(o->x)) ||
      !read_coordinates(g, &at, flags, n, 0, 0x04, 0x20, upem, true, buf<int32_t>(o->y)))
    return -4;
  // Masked only now because both coordinate passes need the upper bits.
  for (int32_t i = 0; i < n; i++) flags[i] &= 1;
  return 0;
}

int read_glyph(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, JIX_TT_OUTLINE *o, int depth,
               int32_t *budget);

int read_composite(const uint8_t *data, uint32_t size, uint32_t face, const TtSpan &g, JIX_TT_OUTLINE *o, int depth,
                   int32_t *budget) {
  empty_outline(o);
  // Tested for composites only: a simple glyph at this depth still decodes.
  if (depth >= kTtMaxCompositeDepth) return -4;
  uint32_t at = 10;
  for (;;) {
    // The budget is shared through the pointer by the whole recursion. The 4096th record brings it
    // to 0 and passes; the next one fails.
    if (!g.has(at, 4) || --*budget < 0) return -4;
    uint32_t flags = g.u16(at), component = g.u16(at + 2);
    at += 4;
    int32_t arg1, arg2;
    const bool xy = (flags & 0x02) != 0;
    if (flags & 0x01) {
      if (!g.has(at, 4)) return -4;
      // Offsets are signed, point numbers unsigned; the point test below therefore needs upper
      // bounds only.
      arg1 = xy ? g.i16(at) : g.u16(at);
      arg2 = xy ? g.i16(at + 2) : g.u16(at + 2);
      at += 4;
    } else {
      if (!g.has(at, 2)) return -4;
      arg1 = xy ? int8_t(g.p[at]) : g.p[at];
      arg2 = xy ? int8_t(g.p[at + 1]) : g.p[at + 1];
      at += 2;
    }
    uint32_t transform = (flags & 0x08) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
    if (!g.has(at, transform)) return -4;
    at += transform;

    JIX_TT_OUTLINE part;
    JIX_ttOutlineInit(&part);
    // The component's own advance lands in part and is dropped, since appending does not carry it
    // over; the composite keeps the one from its own hmtx entry.
    int rc = read_glyph(data, size, face, component, &part, depth + 1, budget);
    int32_t dx = 0, dy = 0;
    if (rc == 0) {
      if (xy) {
        // The lookup repeats one read_glyph has already passed for this face, so the span is not
        // empty here.
        int32_t upem = tt_table_min(data, size, face, "head", 54).u16(18);
        dx = JIX_ttFUnitsToFixed(arg1, upem);
        dy = neg(JIX_ttFUnitsToFixed(arg2, upem));
      } else if (arg1 < o->n_points && arg2 < part.n_points) {
        // Moves the component so that its point arg2 falls on point arg1 of what is already
        // assembled: 300 there and 120 here give an offset of 180. The first component has nothing
        // to match and gets -4.
        dx = sub(buf<int32_t>(o->x)[arg1], buf<int32_t>(part.x)[arg2]);
        dy = sub(buf<int32_t>(o->y)[arg1], buf<int32_t>(part.y)[arg2]);
      } else {
        rc = -4;
      }
    }
    if (rc == 0) {
      JIX_ttOutlineOffset(&part, dx, dy);
      rc = JIX_ttOutlineAppend(o, &part);
    }
    // Reached on success and failure alike, so the component's arrays are released before either
    // return.
    JIX_ttOutlineFree(&part);
    if (rc != 0) return rc;
    if (!(flags & 0x20)) return 0;
  }
}

int read_glyph(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, JIX_TT_OUTLINE *o, int depth,
               int32_t *budget) {
  TtSpan head = tt_table_min(data, size, face, "head", 54);
  TtSpan hhea = tt_table_min(data, size, face, "hhea", 36);
  TtSpan hmtx = tt_table(data, size, face, tt_tag("hmtx"));
  if (!head.p || !hhea.p || !hmtx.p) return -1;
  const int32_t upem = head.u16(18);
  int32_t advance = 0, lsb = 0;
  if (!tt_hmetrics(hhea, hmtx, glyph, &advance, &lsb)) return -6;
  o->advance_x = JIX_ttFUnitsToFixed(advance, upem);
  o->advance_y = o->origin_x = o->origin_y = 0;
  TtSpan loca = tt_table(data, size, face, tt_tag("loca"));
  TtSpan glyf = tt_table(data, size, face, tt_tag("glyf"));
  TtSpan g;
  if (!loca.p || !glyf.p || !tt_glyph_range(head, loca, glyf, glyph, &g)) return -6;
  // No bytes at all is a valid blank glyph, while 1 to 9 bytes cannot hold the header and are an
  // error.
  if (g.n == 0) return empty_outline(o);
  if (!g.has(0, 10)) return -4;
  int32_t n_contours = g.i16(0);
  if (n_contours == 0) return empty_outline(o);
  if (n_contours == -1) return read_composite(data, size, face, g, o, depth, budget);
  if (n_contours < 0) return -4;
  return read_simple(g, n_contours, int16_t(g.i16(2) - lsb), upem, o);
}

}  // namespace
}  // namespace jix

extern "C" {

// Overwrites the record without freeing, so it must not be used on a buffer that still owns data.
int JIX_ttBufferNew(JIX_TT_BUFFER *b, int32_t length) {
  b->data = nullptr;
  b->length = 0;
  return length > 0 ? JIX_ttBufferResize(b, length) : 0;
}

// Keeps the old bytes up to the smaller length and leaves added ones uninitialised. A negative
// length empties the buffer and reports -3.
int JIX_ttBufferResize(JIX_TT_BUFFER *b, int32_t length) {
  if (length <= 0) {
    std::free(b->data);
    b->data = nullptr;
    b->length = 0;
    return length == 0 ? 0 : -3;
  }
  void *p = b->length > 0 ? std::realloc(b->data, size_t(length)) : std::malloc(size_t(length));
  if (!p) {
    // A failed realloc leaves the old block allocated, so it is freed here and the buffer ends up
    // empty.
    std::free(b->data);
    b->data = nullptr;
    b->length = 0;
    return -3;
  }
  b->data = static_cast<uint8_t *>(p);
  b->length = length;
  return 0;
}

int JIX_ttBufferAppend(JIX_TT_BUFFER *dst, const JIX_TT_BUFFER *src) {
  int32_t old = dst->length;
  if (src->length <= 0) return 0;
  // This refusal leaves dst as it was, whereas a failed resize below empties it.
  if (int64_t(old) + src->length > INT32_MAX) return -3;
  if (JIX_ttBufferResize(dst, old + src->length) != 0) return -3;
  std::memcpy(dst->data + old, src->data, size_t(src->length));
  return 0;
}

void JIX_ttBufferFree(JIX_TT_BUFFER *b) { JIX_ttBufferResize(b, 0); }

void JIX_ttOutlineInit(JIX_TT_OUTLINE *o) { *o = JIX_TT_OUTLINE{}; }

// Releases the arrays but leaves the counts, so the record must be initialised or refilled before
// it is offset or scaled.
void JIX_ttOutlineFree(JIX_TT_OUTLINE *o) {
  JIX_ttBufferFree(&o->end_points);
  JIX_ttBufferFree(&o->on_curve);
  JIX_ttBufferFree(&o->x);
  JIX_ttBufferFree(&o->y);
}

void JIX_ttOutlineOffset(JIX_TT_OUTLINE *o, int32_t dx, int32_t dy) {
  int32_t *x = jix::buf<int32_t>(o->x), *y = jix::buf<int32_t>(o->y);
  for (int32_t i = 0; i < o->n_points; i++) {
    x[i] = int32_t(uint32_t(x[i]) + uint32_t(dx));
    y[i] = int32_t(uint32_t(y[i]) + uint32_t(dy));
  }
  o->origin_x = int32_t(uint32_t(o->origin_x) + uint32_t(dx));
  o->origin_y = int32_t(uint32_t(o->origin_y) + uint32_t(dy));
}

// Factors are 16.16: 65536 leaves the outline as it is, 32768 halves it. The advance scales too,
// which an offset does not touch.
void JIX_ttOutlineScale(JIX_TT_OUTLINE *o, int32_t sx, int32_t sy) {
  int32_t *x = jix::buf<int32_t>(o->x), *y = jix::buf<int32_t>(o->y);
  for (int32_t i = 0; i < o->n_points; i++) {
    x[i] = JIX_ttFixedMul(x[i], sx);
    y[i] = JIX_ttFixedMul(y[i], sy);
  }
  o->origin_x = JIX_ttFixedMul(o->origin_x, sx);
  o->origin_y = JIX_ttFixedMul(o->origin_y, sy);
  o->advance_x = JIX_ttFixedMul(o->advance_x, sx);
  o->advance_y = JIX_ttFixedMul(o->advance_y, sy);
}

// The combined outline must still fit the int16 end-point array: -4 when it
// would not.
int JIX_ttOutlineAppend(JIX_TT_OUTLINE *dst, const JIX_TT_OUTLINE *src) {
  if (int64_t(dst->n_points) + src->n_points > jix::kMaxPoints) return -4;
  // Point numbers in src start at 0 and must continue behind those of dst: if dst ends at point 7,
  // raise is 8 and an end of 3 becomes 11.
  const int32_t raise = dst->n_contours > 0 ? jix::buf<int16_t>(dst->end_points)[dst->n_contours - 1] + 1 : 0;
  const int32_t old_contours = dst->n_contours;
  // The counts change only after all four appends succeed. After -3 the arrays may no longer agree
  // with them, so dst is fit only for freeing or refilling.
  if (JIX_ttBufferAppend(&dst->end_points, &src->end_points) != 0 ||
      JIX_ttBufferAppend(&dst->on_curve, &src->on_curve) != 0 || JIX_ttBufferAppend(&dst->x, &src->x) != 0 ||
      JIX_ttBufferAppend(&dst->y, &src->y) != 0)
    return -3;
  int16_t *ends = jix::buf<int16_t>(dst->end_points);
  for (int32_t i = 0; i < src->n_contours; i++) ends[old_contours + i] = int16_t(ends[old_contours + i] + raise);
  dst->n_contours += src->n_contours;
  dst->n_points += src->n_points;
  return 0;
}

int JIX_ttReadOutline(const uint8_t *data, uint32_t size, uint32_t face, uint32_t glyph, JIX_TT_OUTLINE *o) {
  int32_t budget = jix::kMaxComponents;
  int rc = jix::read_glyph(data, size, face, glyph, o, 0, &budget);
  if (rc != 0) o->n_contours = o->n_points = 0;
  return rc;
}

}  // extern "C"
