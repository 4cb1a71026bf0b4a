// COLOR_QUAN: the error of the adaptive palette on a photo-like image
// against Pillow's median cut (color_quan_reference.py), pixel counts beyond
// 16 bits, the translation table with MAP_ALL and with DITHER.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/statements.hpp"

namespace {

#include "color_quan_reference_table.inc"

class ColorQuanTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    run("set_plot, 'z'");
    std::string make = "img = bytarr(3, " + std::to_string(kQuanW) + ", " + std::to_string(kQuanH) + ")";
    run(make.c_str());
    JIX_VPTR img = JIX_GetVarAddr("IMG");
    ASSERT_EQ(img->value.arr->n_elts, static_cast<JIX_MEMINT>(sizeof kQuanImage));
    std::memcpy(img->value.arr->data, kQuanImage, sizeof kQuanImage);
  }
  static std::vector<int> ints(const char *name) {
    JIX_VPTR v = JIX_GetVarAddr(name);
    const JIX_ARRAY *a = v->value.arr;
    std::vector<int> out;
    for (JIX_MEMINT i = 0; i < a->n_elts; ++i)
      out.push_back(v->type == JIX_TYP_INT ? reinterpret_cast<const int16_t *>(a->data)[i] : a->data[i]);
    return out;
  }
  // The mean squared error per component of the picture A with the table R,
  // G, B against the image.
  static double mse() {
    const std::vector<int> a = ints("A"), rgb[3] = {ints("R"), ints("G"), ints("B")};
    double sum = 0;
    for (size_t p = 0; p < a.size(); ++p)
      for (int k = 0; k < 3; ++k) {
        const double d = rgb[k][static_cast<size_t>(a[p])] - kQuanImage[3 * p + static_cast<size_t>(k)];
        sum += d * d;
      }
    return sum / (3.0 * static_cast<double>(a.size()));
  }
};

TEST_F(ColorQuanTest, TheErrorIsOfTheOrderOfPillowsMedianCut) {
  for (size_t i = 0; i < std::size(kQuanSizes); ++i) {
    for (const char *variance : {"1", "0"}) {
      std::string call = "a = color_quan(img, 1, r, g, b, colors=" + std::to_string(kQuanSizes[i]);
      call += ", variance=";
      call += variance;
      call += ")";
      ASSERT_EQ(run(call.c_str()), "");
      const double e = mse();
      SCOPED_TRACE(call);
      EXPECT_LT(e, 2.0 * kPillowMse[i]);
      EXPECT_GT(e, 0.3 * kPillowMse[i]);
    }
  }
  // More colours, less error; dithering trades error for texture but stays
  // of the same order.
  run("a = color_quan(img, 1, r, g, b, colors=16, error=e16) & a = color_quan(img, 1, r, g, b, colors=64, "
      "error=e64)");
  EXPECT_EQ(run("print, e64 lt e16, e64 gt 0"), "   1   1\n");
  run("a = color_quan(img, 1, r, g, b, colors=16, /dither)");
  EXPECT_LT(mse(), 3.0 * kPillowMse[1]);
}

// 400000 pixels of two neighbouring reds share a box: its mean weighs them
// by their full counts, 300000 of red 0 against 100000 of red 8, giving 2
// (counts held to 65535 would give 4).
TEST_F(ColorQuanTest, CountsAreNotHeldTo16Bits) {
  run("r0 = bytarr(500000) & r0[300000:399999] = 8 & b0 = bytarr(500000) & b0[400000:*] = 248");
  run("a = color_quan(r0, bytarr(500000), b0, r, g, b, colors=2, error=e)");
  EXPECT_EQ(run("print, r, b"), "   2   0\n   0 248\n");
  EXPECT_EQ(run("print, a[299999], a[300000], a[400000]"), "   0   0   1\n");
}

// Error diffusion keeps the mean colour of a flat area: a grey of 64 with
// the two-level cube comes out about one pixel in four white, and the
// adaptive palette's dithering of the photo keeps its mean per component.
TEST_F(ColorQuanTest, DitheringKeepsTheMeanColour) {
  run("flat = replicate(64b, 3, 64, 48) & a = color_quan(flat, 1, r, g, b, cube=2)");
  const std::vector<int> a = ints("A");
  double white = 0;
  for (int v : a) {
    ASSERT_TRUE(v == 0 || v == 7) << v;
    white += v == 7;
  }
  EXPECT_NEAR(white / static_cast<double>(a.size()), 64.0 / 255.0, 0.01);
  run("a = color_quan(img, 1, r, g, b, colors=6, /dither)");
  const std::vector<int> d = ints("A"), rgb[3] = {ints("R"), ints("G"), ints("B")};
  for (int k = 0; k < 3; ++k) {
    double want = 0, got = 0;
    for (size_t p = 0; p < d.size(); ++p) {
      want += kQuanImage[3 * p + static_cast<size_t>(k)];
      got += rgb[k][static_cast<size_t>(d[p])];
    }
    EXPECT_NEAR(got / static_cast<double>(d.size()), want / static_cast<double>(d.size()), 2.0) << k;
  }
}

// With MAP_ALL the palette covers every cell: black and white fall into
// different entries although the image has neither; with DITHER the table
// returned is the undithered one.
TEST_F(ColorQuanTest, TranslationTables) {
  run("a = color_quan(img, 1, r, g, b, colors=32, /map_all, get_translation=all)");
  const std::vector<int> all = ints("ALL");
  ASSERT_EQ(all.size(), 32768u);
  for (int v : all) {
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 32);
  }
  EXPECT_NE(all[0], all[32767]);
  run("a = color_quan(img, 1, r, g, b, colors=32, get_translation=plain)");
  run("d = color_quan(img, 1, r, g, b, colors=32, /dither, get_translation=dith)");
  EXPECT_EQ(ints("PLAIN"), ints("DITH"));
  // The table maps the image as the call that made it did.
  run("t = color_quan(img, 1, r2, g2, b2, translation=plain, error=e)");
  EXPECT_EQ(ints("T"), ints("A"));
  EXPECT_EQ(run("print, e, n_elements(r2)"), "      0.00000           0\n");
}

}  // namespace
