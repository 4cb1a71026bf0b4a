// Colour, dither and image routines: the destination's lookup table with and
// without a palette, colour sequences, the dither table's candidates and
// error diffusion against a numpy recomputation, nearest-neighbour
// resampling, interleave conversion and the reduction of a printer band.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ograph/render/ds/ds_colour.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"

namespace {

#include "ds_colour_reference.inc"

using Ctx = jixtest::DsContext;

// The base supplies run(), which executes a statement of the language and returns what it printed;
// the palette test uses it to create an object and to read back its heap identifier.
class DsColour : public jixtest::StatementTest {};

// The reference tables hold plain ints, so they are narrowed here; an entry outside 0 to 255 would
// wrap without notice.
std::vector<UCHAR> bytes_of(const std::vector<int> &v) { return std::vector<UCHAR>(v.begin(), v.end()); }

// The candidates of cell c of a dither table.
std::vector<int> candidates(const UCHAR *table, int c) {
  // A table starts with 4096 two-byte offsets, 8192 bytes in all, and the records follow; each
  // offset counts from the end of that block. A record is a count byte and then that many LUT
  // indices. Cell 5, for example, has its offset in bytes 10 and 11. The copy through memcpy
  // avoids assuming that the byte pointer is aligned for a 16-bit read.
  uint16_t off = 0;
  std::memcpy(&off, table + 2 * c, 2);
  const UCHAR *rec = table + 8192 + off;
  return std::vector<int>(rec + 1, rec + 1 + rec[0]);
}

// Sum of absolute channel differences between LUT entry i and the centre of cell c. The cell
// number packs red in its low four bits, then green, then blue: c = 0x123 gives red 3, green 2,
// blue 1, so the centre is (56, 40, 24). The LUT is planar, n reds before n greens before n blues,
// hence the offsets n and 2n.
int l1_to_centre(const std::vector<UCHAR> &lut, int n, int c, int i) {
  const int r = (c & 0xF) * 16 + 8, g = ((c >> 4) & 0xF) * 16 + 8, b = ((c >> 8) & 0xF) * 16 + 8;
  return std::abs(r - lut[i]) + std::abs(g - lut[n + i]) + std::abs(b - lut[2 * n + i]);
}

TEST_F(DsColour, LutWithoutAPaletteIsTheBuiltInRamp) {
  Ctx ctx;
  ctx->palette = 0;
  ctx->n_colors = 2;
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  // Starts nonzero so that the 0 expected below proves the call wrote it: the built-in ramp is not
  // the caller's to free.
  int allocated = 7;
  JIX_DSGetCurrentLUT(ctx.get(), 0, &lut, &n, &allocated, MSG_RET, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(std::vector<int>(lut, lut + 6), (std::vector<int>{0, 255, 0, 255, 0, 255}));
  ctx->n_colors = 256;
  JIX_DSGetCurrentLUT(ctx.get(), 0, &lut, &n, &allocated, MSG_RET, nullptr);
  ASSERT_EQ(n, 256);
  EXPECT_EQ(lut[1], 1);
  // In the planar layout this is the last green entry, so it also checks where the second plane
  // begins.
  EXPECT_EQ(lut[256 + 255], 255);
  // With 1 as the second argument the LUT comes back interleaved, three bytes per colour, so entry
  // 7 occupies bytes 21 to 23.
  JIX_DSGetCurrentLUT(ctx.get(), 1, &lut, &n, &allocated, MSG_RET, nullptr);
  EXPECT_EQ(n, 256);
  EXPECT_EQ(std::vector<int>(lut + 3 * 7, lut + 3 * 8), (std::vector<int>{7, 7, 7}));
}

TEST_F(DsColour, LutOfAPaletteAndItsInverseTable) {
  run("p = obj_new('JIXgrPalette', [1b, 2, 3], [4b, 5, 6], [7b, 8, 9])");
  run("__pid = obj_valid(p, /get_heap_identifier)");
  const long id = std::stol(run("print, __pid"));
  Ctx ctx;
  // The context refers to its palette by heap identifier, not by pointer, which is why it can
  // outlive the object further down.
  ctx->palette = id;
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  int allocated = 0;
  JIX_DSGetCurrentLUT(ctx.get(), 0, &lut, &n, &allocated, MSG_RET, nullptr);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(std::vector<int>(lut, lut + 9), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The interleaved form is padded with zeros to 256 entries although the palette has three, and n
  // reports 256. It is a fresh block, flagged by allocated, so the caller must release it with
  // JIX_MemFree.
  JIX_DSGetCurrentLUT(ctx.get(), 1, &lut, &n, &allocated, MSG_RET, nullptr);
  ASSERT_EQ(allocated, 1);
  EXPECT_EQ(n, 256);
  EXPECT_EQ(std::vector<int>(lut, lut + 9), (std::vector<int>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
  EXPECT_EQ(lut[9], 0);
  JIX_MemFree(lut, "LUT", MSG_RET);
  UCHAR *inv = nullptr;
  JIX_DSGetCurrentInvTable(ctx.get(), &inv, MSG_RET, nullptr);
  ASSERT_NE(inv, nullptr);
  // Cell 0 (centre 8, 8, 8): distances 12, 9 and 8, best first.
  EXPECT_EQ(candidates(inv, 0), (std::vector<int>{2, 1, 0}));
  // A palette that is gone.
  run("obj_destroy, p");
  // The context still carries the old identifier. Both lookups must then null their output instead
  // of leaving the previous pointer there, and the LUT call also records an error. The null passed
  // for allocated shows that this argument is optional.
  JIX_ERRSTATE es{};
  JIX_DSGetCurrentLUT(ctx.get(), 0, &lut, &n, nullptr, MSG_SUPPRESS, &es);
  EXPECT_EQ(lut, nullptr);
  EXPECT_EQ(es.code, JIX_M_INTERR);
  JIX_DSGetCurrentInvTable(ctx.get(), &inv, MSG_SUPPRESS, &es);
  EXPECT_EQ(inv, nullptr);
}

TEST_F(DsColour, ColourSequences) {
  Ctx ctx;
  ctx->palette = 0;
  ctx->n_colors = 256;
  ctx->color_model = 0;
  UCHAR rgb[9] = {10, 11, 12, 20, 21, 22, 30, 31, 32};
  JIX_GR_COLOR colour{};
  colour.flags = 0;
  colour.count = 3;
  // With a nonzero count the colours are read through this pointer, three bytes each, so the array
  // has to stay alive while the sequence is in use.
  colour.c.vector = rgb;
  JIX_DS_CRAYONS seq{};
  ASSERT_EQ(JIX_DSPrepareCrayons(&seq, ctx.get(), &colour, MSG_RET, nullptr), 1);
  UCHAR out[4] = {0, 0, 0, 0};
  // Delivers the second colour, with 255 as the fourth byte, and leaves the sequence just behind
  // it. The next calls therefore give the third colour and then wrap round to the first.
  JIX_DSGetCrayonAt(&seq, out, 4, 1);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{20, 21, 22, 255}));
  JIX_DSNextCrayon(&seq, out);
  EXPECT_EQ(out[0], 30);
  JIX_DSNextCrayon(&seq, out);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(JIX_DSNextCrayon(nullptr, out), 0);
  EXPECT_EQ(JIX_DSPrepareCrayons(nullptr, ctx.get(), &colour, MSG_RET, nullptr), 0);

  // Indexed source on an RGB destination: beyond the LUT the output stays.
  ctx->n_colors = 4;
  JIX_GR_COLOR index{};
  index.flags = JIX_GR_COLOR_F_INDEX;
  index.c.index = 9;
  ASSERT_EQ(JIX_DSPrepareCrayons(&seq, ctx.get(), &index, MSG_RET, nullptr), 1);
  // Distinct starting values make an untouched output recognisable.
  UCHAR keep[4] = {1, 2, 3, 4};
  JIX_DSNextCrayon(&seq, keep);
  EXPECT_EQ(std::vector<int>(keep, keep + 4), (std::vector<int>{1, 2, 3, 4}));
  // The index changes after the sequence was prepared, and the next colour follows it without
  // another prepare call. The sequence thus reads the caller's JIX_GR_COLOR each time, and that
  // structure must outlive it. Entry 2 of a four-entry ramp is 2 * 255 / 3 = 170.
  index.c.index = 2;
  JIX_DSNextCrayon(&seq, keep);
  EXPECT_EQ(std::vector<int>(keep, keep + 4), (std::vector<int>{170, 170, 170, 255}));

  // RGB source on an indexed destination: the nearest entry, first on ties.
  ctx->color_model = 1;
  ctx->n_colors = 3;
  JIX_GR_COLOR one{};
  one.flags = 0;
  // Since count stays 0, the single colour is taken from the structure itself and not through the
  // vector pointer.
  one.c.rgba[0] = one.c.rgba[1] = one.c.rgba[2] = 191;  // 127 and 255 are equally far (64)
  ASSERT_EQ(JIX_DSPrepareCrayons(&seq, ctx.get(), &one, MSG_RET, nullptr), 1);
  JIX_DSNextCrayon(&seq, out);
  EXPECT_EQ(out[0], 1);
}

TEST_F(DsColour, DitherTableInvariantsAndReference) {
  for (const DitherCase &c : kDitherCases) {
    SCOPED_TRACE(c.n);
    const std::vector<UCHAR> lut = bytes_of(c.lut);
    JIX_MEMINT size = 0;
    // The table comes back as a temporary byte array. The raw pointer taken from it below is valid
    // only until JIX_Deltmp, so the release has to wait until the dithering is done.
    JIX_VPTR t = JIX_DSBuildDitherTable(lut.data(), c.n, &size, MSG_RET, nullptr);
    ASSERT_NE(t, nullptr);
    const UCHAR *table = t->value.arr->data;
    EXPECT_EQ(size, t->value.arr->n_elts);
    for (int cell = 0; cell < 4096; ++cell) {
      const std::vector<int> cand = candidates(table, cell);
      // Has to come before the read of cand[0]: an empty record would make that access invalid.
      ASSERT_GE(cand.size(), 1u);
      ASSERT_LE(cand.size(), 8u);
      ASSERT_EQ(static_cast<int>(cand.size()), c.counts[static_cast<size_t>(cell)]) << "cell " << cell;
      ASSERT_EQ(cand[0], c.first[static_cast<size_t>(cell)]) << "cell " << cell;
      // Best first; an entry at distance 49 or more is kept only as the
      // one candidate its cell had when it came, so it is the last.
      for (size_t k = 0; k < cand.size(); ++k) {
        const int d = l1_to_centre(lut, c.n, cell, cand[k]);
        if (k + 1 < cand.size()) {
          ASSERT_LT(d, 49) << "cell " << cell;
        }
        if (k > 0) {
          ASSERT_LE(l1_to_centre(lut, c.n, cell, cand[k - 1]), d);
        }
      }
    }
    // Error diffusion of the gradient.
    std::vector<UCHAR> rgb = bytes_of(c.rgb), out(static_cast<size_t>(c.width * c.height), 0);
    // Source rows hold three interleaved bytes per pixel; the destination holds one LUT index per
    // pixel, so its stride is just the width.
    JIX_DS_IMAGE src{rgb.data(), c.width, c.height, 3, 3 * c.width, 0, JIX_TYP_BYTE};
    JIX_DS_IMAGE dst{out.data(), c.width, c.height, 1, c.width, 0, JIX_TYP_BYTE};
    JIX_DSDitherImage(&src, &dst, lut.data(), c.n, table, MSG_RET, nullptr);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.out);
    JIX_Deltmp(t);
  }
}

TEST_F(DsColour, DitherTableEdges) {
  // One entry: every cell holds it, however far.
  const UCHAR one[3] = {0, 0, 0};
  JIX_MEMINT size = 0;
  JIX_VPTR t = JIX_DSBuildDitherTable(one, 1, &size, MSG_RET, nullptr);
  ASSERT_NE(t, nullptr);
  for (int cell : {0, 1, 4095}) EXPECT_EQ(candidates(t->value.arr->data, cell), (std::vector<int>{0}));
  // Each of the 4096 cells has its own two-byte record, a count and one index, behind the 8192
  // bytes of offsets: 16384 in total.
  EXPECT_EQ(size, 8192 + 4096 * 2);
  JIX_Deltmp(t);
  // Cell 0's centre is (8, 8, 8). Entry 0 at distance 60 comes first and is
  // kept alone; entry 1 at exactly 49 is nearer, so it replaces it; entry 2
  // at 30 joins before it.
  const UCHAR lut[9] = {28, 57, 18, 28, 8, 18, 28, 8, 18};
  // Read by planes, the entries are (28, 28, 28), (57, 8, 8) and (18, 18, 18).
  t = JIX_DSBuildDitherTable(lut, 3, &size, MSG_RET, nullptr);
  EXPECT_EQ(candidates(t->value.arr->data, 0), (std::vector<int>{2, 1}));
  JIX_Deltmp(t);
  // At 49 after a nearer entry (30): not kept.
  const UCHAR near_first[6] = {18, 57, 18, 8, 18, 8};
  // The same two colours as entries 2 and 1 above, now with the nearer one first: the outcome
  // depends on the order of the LUT.
  t = JIX_DSBuildDitherTable(near_first, 2, &size, MSG_RET, nullptr);
  EXPECT_EQ(candidates(t->value.arr->data, 0), (std::vector<int>{0}));
  JIX_Deltmp(t);
  // Valid sizes run from 1 to 256, since an index must fit in one byte. The size is preset to 5 to
  // show that a failed build resets it to 0.
  for (JIX_LONG bad : {0, 257}) {
    JIX_ERRSTATE es{};
    size = 5;
    EXPECT_EQ(JIX_DSBuildDitherTable(lut, bad, &size, MSG_SUPPRESS, &es), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(es.code, JIX_M_INTERR);
  }
  JIX_ERRSTATE es{};
  JIX_DS_IMAGE img{nullptr, 1, 1, 3, 3, 0, JIX_TYP_BYTE};
  // The nine-byte LUT stands in the table's place, so the error must be raised before any cell
  // offset is looked up.
  JIX_DSDitherImage(&img, &img, lut, 3, lut, MSG_SUPPRESS, &es);
  EXPECT_EQ(es.code, JIX_M_INTERR);
}

TEST_F(DsColour, ScalePicksEveryOtherRowAndColumn) {
  std::vector<UCHAR> src(100);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) src[static_cast<size_t>(10 * y + x)] = static_cast<UCHAR>(10 * y + x);
  // The fill 0xEE is 238, above the largest source value of 99, so a pixel that was never written
  // would stand out.
  std::vector<UCHAR> dst(25, 0xEE);
  JIX_DS_IMAGE s{src.data(), 10, 10, 1, 10, 0, JIX_TYP_BYTE};
  JIX_DS_IMAGE d{dst.data(), 5, 5, 1, 5, 0, JIX_TYP_BYTE};
  const JIX_LONG rect[4] = {0, 0, 10, 10};
  // The rectangle is x, y, width, height. Ten source pixels on five give a step of 2: destination
  // (2, 1) takes source (4, 2), value 24.
  ASSERT_EQ(JIX_DSScaleImage(&s, &d, rect), 1);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(dst[static_cast<size_t>(5 * j + i)], 10 * (2 * j) + 2 * i);
  // A 16-bit image: whole elements, sub-rectangle.
  std::vector<uint16_t> s16(100);
  // Values above 255 need both bytes, so a copy of single bytes would fail. Strides are in bytes,
  // hence 20 for ten elements.
  for (int k = 0; k < 100; ++k) s16[static_cast<size_t>(k)] = static_cast<uint16_t>(1000 + k);
  std::vector<uint16_t> d16(4);
  JIX_DS_IMAGE a{reinterpret_cast<UCHAR *>(s16.data()), 10, 10, 1, 20, 0, JIX_TYP_UINT};
  JIX_DS_IMAGE b{reinterpret_cast<UCHAR *>(d16.data()), 2, 2, 1, 4, 0, JIX_TYP_UINT};
  const JIX_LONG sub[4] = {4, 6, 4, 4};
  ASSERT_EQ(JIX_DSScaleImage(&a, &b, sub), 1);
  EXPECT_EQ(std::vector<int>(d16.begin(), d16.end()), (std::vector<int>{1064, 1066, 1084, 1086}));
  // Starting at column 8 with width 4 this would reach column 12 of 10; the call refuses with 0
  // and does not clip.
  const JIX_LONG outside[4] = {8, 0, 4, 4};
  EXPECT_EQ(JIX_DSScaleImage(&a, &b, outside), 0);
  JIX_DS_IMAGE wrong = b;
  wrong.type = JIX_TYP_BYTE;
  EXPECT_EQ(JIX_DSScaleImage(&a, &wrong, sub), 0);
}

TEST_F(DsColour, InterleaveConversion) {
  // 3 x 2 pixels of 3 channels; value 100 c + 10 y + x.
  std::vector<UCHAR> pixel(18);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c)
        pixel[static_cast<size_t>(9 * y + 3 * x + c)] = static_cast<UCHAR>(100 * c + 10 * y + x);
  // Interleave 0 is by pixel, 1 by row and 2 by plane. The value 101 (channel 1, row 0, column 1)
  // lands at 3 + 1 = 4 by row and at 6 + 1 = 7 by plane.
  struct Case {
    int interleave;
    std::vector<int> expect;
  } cases[] = {
      {1, {0, 1, 2, 100, 101, 102, 200, 201, 202, 10, 11, 12, 110, 111, 112, 210, 211, 212}},
      {2, {0, 1, 2, 10, 11, 12, 100, 101, 102, 110, 111, 112, 200, 201, 202, 210, 211, 212}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.interleave);
    std::vector<UCHAR> out(18, 0);
    JIX_DS_IMAGE s{pixel.data(), 3, 2, 3, 9, 0, JIX_TYP_BYTE};
    JIX_DS_IMAGE d{out.data(), 3, 2, 3, 3, c.interleave, JIX_TYP_BYTE};
    ASSERT_EQ(JIX_DSPrepImage(&s, &d, 0, c.interleave, MSG_RET, nullptr), 1);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expect);
    // And back, in place.
    JIX_DS_IMAGE back{out.data(), 3, 2, 3, 9, 0, JIX_TYP_BYTE};
    // Source and destination share one buffer, so the conversion must not overwrite bytes it has
    // yet to read.
    ASSERT_EQ(JIX_DSPrepImage(&d, &back, c.interleave, 0, MSG_RET, nullptr), 1);
    EXPECT_EQ(out, pixel);
  }
  JIX_ERRSTATE es{};
  std::vector<UCHAR> out(18, 0);
  JIX_DS_IMAGE s{pixel.data(), 3, 2, 3, 9, 0, JIX_TYP_BYTE};
  JIX_DS_IMAGE d{out.data(), 2, 2, 3, 3, 1, JIX_TYP_BYTE};
  // The widths differ, 3 against 2; this routine does not resample, so it fails.
  EXPECT_EQ(JIX_DSPrepImage(&s, &d, 0, 1, MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(es.code, JIX_M_INTERR);
}

TEST_F(DsColour, BandOf256ColoursConvertsAndOneMoreDoesNot) {
  // 257 distinct colours in a row of 4-byte pixels; the first 256 fit.
  const int width = 257;
  std::vector<UCHAR> rgb(static_cast<size_t>(4 * width * 2), 0);
  for (int x = 0; x < width; ++x) {
    // 257 is prime, so multiplying by 97 visits each value from 0 to 256 once: 0, 97, 194, 34 and
    // so on. The high byte keeps 256 apart from 0.
    const int v = (x * 97) % 257;  // a shuffled order
    rgb[static_cast<size_t>(4 * x)] = static_cast<UCHAR>(v & 0xFF);
    rgb[static_cast<size_t>(4 * x + 1)] = static_cast<UCHAR>(v >> 8);
    rgb[static_cast<size_t>(4 * x + 2)] = 7;
  }
  // Second row: the same colours in reverse.
  for (int x = 0; x < width; ++x)
    std::memcpy(&rgb[static_cast<size_t>(4 * (width + x))], &rgb[static_cast<size_t>(4 * (width - 1 - x))], 4);
  std::vector<UCHAR> out(static_cast<size_t>(2 * width), 0), palette(768, 0);
  // Row 1 begins with the colour of x = 256, so even the first 256 columns of both rows hold all
  // 257 colours. One byte cannot index them, and -1 replaces the count.
  EXPECT_EQ(JIX_PrinterDSConvertBand(rgb.data(), out.data(), 256, 2, 4, 4 * width, width, palette.data()), -1);
  // 256 columns of row 0 and their mirror in row 1 (row 1 starts at pixel 1).
  std::vector<UCHAR> band(static_cast<size_t>(4 * 256 * 2));
  for (int x = 0; x < 256; ++x) {
    std::memcpy(&band[static_cast<size_t>(4 * x)], &rgb[static_cast<size_t>(4 * x)], 4);
    std::memcpy(&band[static_cast<size_t>(4 * (256 + x))], &rgb[static_cast<size_t>(4 * (255 - x))], 4);
  }
  EXPECT_EQ(JIX_PrinterDSConvertBand(band.data(), out.data(), 256, 2, 4, 4 * 256, 256, palette.data()), 256);
  for (int x = 0; x < 256; ++x) {
    ASSERT_EQ(out[static_cast<size_t>(x)], x);  // new colours take the next index
    ASSERT_EQ(out[static_cast<size_t>(256 + x)], 255 - x);
    // The palette is interleaved, in order of first appearance, and drops the fourth byte of the
    // source pixel.
    ASSERT_EQ(0, std::memcmp(&palette[static_cast<size_t>(3 * x)], &band[static_cast<size_t>(4 * x)], 3));
  }
  // The single-colour step.
  std::vector<UCHAR> pal(768, 0), order(256, 0);
  int count = 0;
  const UCHAR a[3] = {5, 5, 5}, b[3] = {1, 9, 9};
  EXPECT_EQ(JIX_DSLUTAddColor(a, pal.data(), &count, order.data()), 0);
  EXPECT_EQ(JIX_DSLUTAddColor(b, pal.data(), &count, order.data()), 1);
  EXPECT_EQ(JIX_DSLUTAddColor(a, pal.data(), &count, order.data()), 0);
  EXPECT_EQ(count, 2);
  // The order array lists palette indices sorted by colour: (1, 9, 9) at index 1 precedes (5, 5,
  // 5) at index 0. The repeated colour added nothing.
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 2), (std::vector<int>{1, 0}));
  count = 300;
  EXPECT_EQ(JIX_DSLUTAddColor(a, pal.data(), &count, order.data()), 0);
  // A return of 0 is also a valid index, so only the count of -1 tells a caller that the step
  // failed.
  EXPECT_EQ(count, -1);
}

}  // namespace
