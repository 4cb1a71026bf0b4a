// ROBERTS, SOBEL, PREWITT, IMAGE_STATISTICS, THIN and RIEMANN against the
// references of edge_stats_reference.py, and the cases a reference does not
// reach: integer bounds and wrap-around, errors, mask and output checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "image/image_stats.hpp"
#include "image/image_values.hpp"
#include "image/smooth.hpp"
#include "image/thin.hpp"
#include "support/call.hpp"

namespace {

using imagetest::kNaN;
using imagetest::LD;
using imagetest::make;
using imagetest::same;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// want has one real value per element, for the complex types too, because the filters must return
// a zero imaginary part there. filter is 1 for ROBERTS, 2 for SOBEL and 3 for PREWITT, the
// selector that edge() reads.
struct EdgeCase {
  int type, filter;
  JIX_MEMINT l0, l1;
  std::span<const LD> data, want;
};
// An empty mask means that MASK is left out of the call. The order of the values in want is fixed
// by the comment below: the test walks it in step with its own lists of outputs, tolerances and
// names.
struct StatsCase {
  std::span<const LD> data, mask;
  int weighted;
  std::span<const LD> want;  // count, sum, squares, mean, variance, stddev, min, max, weight sum
};
// nx is the first dimension, so pixel (x, y) is element y * nx + x. A zero prune or count leaves
// the keyword out instead of passing 0.
struct ThinCase {
  JIX_MEMINT nx, ny;
  std::span<const LD> data;
  int prune, count;
  std::span<const LD> want;
};
struct RiemannCase {
  int weights;  // 0 nearest, 1 BILINEAR, 2 CUBIC
  // Nonzero adds the profile into the image, and want then has the 99 elements of the 11 x 9
  // image. Zero adds the image into the profile, and want has its 15 elements.
  int back;
  // Read only when weights is 2.
  float cubic;
  double theta;
  float d;
  std::span<const LD> want;
};
#include "image/edge_stats_reference_table.inc"

using jixtest::Named;

// A set keyword is a temporary LONG 1. The Call owns it, so tests never release it themselves.
JIX_VPTR flag(Call &c) { return c.own(JIX_GettmpLong(1)); }

// Adds the image to the argument list of c and runs the filter. Since the argument stays with c,
// each run in these tests starts from a fresh Call.
JIX_VPTR edge(Call &c, int filter, JIX_VPTR image) {
  c.arg(image);
  return c.fun(filter == 1 ? jix::fn_roberts : filter == 2 ? jix::fn_sobel : jix::fn_prewitt);
}

TEST(EdgeFilters, MatchTheMaskCorrelationsForEveryType) {
  for (const EdgeCase &k : kEdgeCases) {
    Call c("SOBEL");
    JIX_VPTR r = edge(c, k.filter, make(c, k.type, {k.l0, k.l1}, {k.data.begin(), k.data.end()}));
    // BYTE input comes back as INT because the sums outgrow a byte: a step of 255 under SOBEL
    // already gives 4 * 255 = 1020. The other types keep their own type.
    ASSERT_EQ(r->type, k.type == JIX_TYP_BYTE ? JIX_TYP_INT : k.type);
    std::vector<LD> got = values(r);
    const bool cplx = imagetest::is_complex(k.type);
    // Single precision results may differ by 2e-6, type code 5 and the other complex type by
    // 1e-13. What remains is integer arithmetic, which has to agree exactly, hence the tolerance
    // 0.
    const LD tol = k.type == JIX_TYP_FLOAT || k.type == JIX_TYP_COMPLEX ? 2e-6L : cplx || k.type == 5 ? 1e-13L : 0;
    // values() returns a complex array as (re, im) pairs, so got is twice as long as want there,
    // and element i sits at 2 * i and 2 * i + 1.
    ASSERT_EQ(got.size(), k.want.size() * (cplx ? 2 : 1));
    for (size_t i = 0; i < k.want.size(); ++i) {
      const LD g = cplx ? got[2 * i] : got[i];
      ASSERT_TRUE(same(g, k.want[i], tol)) << "type " << k.type << " filter " << k.filter << " element " << i << ": "
                                           << static_cast<double>(g) << " want " << static_cast<double>(k.want[i]);
      if (cplx) {
        ASSERT_EQ(got[2 * i + 1], 0) << "imaginary part of element " << i;
      }
    }
  }
}

TEST(EdgeFilters, WorkedCasesBoundsAndWrapAround) {
  // at is the flat index of the one element that may be nonzero. In a 3 x 3 image that is 4, the
  // centre, the one element with a full neighbourhood; the border has to stay 0.
  struct Worked {
    int filter, type;
    JIX_MEMINT l0, l1;
    std::vector<LD> data;
    JIX_MEMINT at;
    LD want;
  };
  // A step up to 255 in the right column. SOBEL weights the three rows 1, 2, 1 and gives 4 * 255 =
  // 1020; PREWITT weights them equally and gives 3 * 255 = 765. The vertical difference is 0 in
  // both.
  const std::vector<LD> right255 = {0, 0, 255, 0, 0, 255, 0, 0, 255};
  // Each row steps by 65535, so the sums are 4 * 65535 = 262140 for SOBEL and 3 * 65535 = 196605
  // for PREWITT. INT results stop at 32767; cut to 16 bits the sums would instead read -4 and -3.
  const std::vector<LD> edges16 = {-32768, 0, 32767, -32768, 0, 32767, -32768, 0, 32767};
  // The same sum of 262140 for UINT stops at 65535, where cutting it to 16 bits would leave 65532.
  const std::vector<LD> uedges = {0, 0, 65535, 0, 0, 65535, 0, 0, 65535};
  const LD big = 4611686018427387904.0L;  // 2^62: the 64-bit sums wrap
  const std::vector<LD> wrap = {0, 0, big, 0, 0, big, 0, 0, big};
  // The narrow types stop at their bounds, while LONG64 wraps. The last case stays far from the
  // limit and shows the plain sum, 3 * 1e6. In the ROBERTS case one diagonal pair differs by 255
  // and the other by 0.
  const Worked cases[] = {
      {1, JIX_TYP_BYTE, 2, 2, {0, 0, 0, 255}, 0, 255},
      {2, JIX_TYP_BYTE, 3, 3, right255, 4, 1020},
      {3, JIX_TYP_BYTE, 3, 3, right255, 4, 765},
      {2, JIX_TYP_INT, 3, 3, edges16, 4, 32767},
      {3, JIX_TYP_INT, 3, 3, edges16, 4, 32767},
      {2, JIX_TYP_UINT, 3, 3, uedges, 4, 65535},
      {2, JIX_TYP_LONG64, 3, 3, wrap, 4, 0},  // 4 * 2^62 wraps to 0
      {3, JIX_TYP_LONG64, 3, 3, {0, 0, 1e6L, 0, 0, 1e6L, 0, 0, 1e6L}, 4, 3e6L},
  };
  for (const Worked &w : cases) {
    Call c("EDGE");
    const std::vector<LD> got = values(edge(c, w.filter, make(c, w.type, {w.l0, w.l1}, w.data)));
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], static_cast<JIX_MEMINT>(i) == w.at ? w.want : 0)
          << "filter " << w.filter << " type " << w.type << " element " << i;
  }
}

TEST(EdgeFilters, ComplexPrewittTakesTheRealPartOfThePrincipalRoot) {
  // Elements as (re, im) pairs, index 2 * (y * 3 + x). A right column of i
  // makes Gx = 3i, W = -9, whose root 3i has real part 0.
  std::vector<LD> a(18, 0);
  // The + 1 selects the imaginary part, so the right column becomes i and the rest stays 0.
  for (int y = 0; y < 3; ++y) a[2 * (y * 3 + 2) + 1] = 1;
  Call c("PREWITT");
  // Index 8 is the real part of the centre: element 1 * 3 + 1 = 4, times two values per element.
  EXPECT_EQ(values(edge(c, 3, make(c, JIX_TYP_COMPLEX, {3, 3}, a)))[8], 0);
  // A right column of 1/3 alone gives Gx = 1 and the value 1; a bottom row
  // of i/3 adds Gy = i, and W = 1 + i^2 = 0.
  std::vector<LD> b(18, 0);
  for (int y = 0; y < 3; ++y) b[2 * (y * 3 + 2)] = 1.0L / 3;
  Call c2("PREWITT");
  // Three times a rounded 1/3 need not be exactly 1, so this comparison has a tolerance.
  EXPECT_NEAR(static_cast<double>(values(edge(c2, 3, make(c2, JIX_TYP_DCOMPLEX, {3, 3}, b)))[8]), 1.0, 1e-12);
  // The bottom right corner now holds 1/3 + i/3. Gx stays 1, since the bottom row adds i/3 on the
  // left and on the right alike. Gy is i, since the real 1/3 in the bottom corner cancels against
  // the one in the top corner.
  for (int x = 0; x < 3; ++x) b[2 * (2 * 3 + x) + 1] = 1.0L / 3;
  Call c3("PREWITT");
  EXPECT_EQ(values(edge(c3, 3, make(c3, JIX_TYP_DCOMPLEX, {3, 3}, b)))[8], 0);
}

TEST(EdgeFilters, NarrowImagesGiveZerosAndOtherShapesAreRefused) {
  // With fewer than three elements along the first dimension no 3 x 3 neighbourhood fits. The call
  // still succeeds and returns an array of zeros.
  for (JIX_MEMINT l0 : {1, 2}) {
    Call c("SOBEL");
    const std::vector<LD> got = values(edge(c, 2, make(c, JIX_TYP_FLOAT, {l0, 5}, std::vector<LD>(5 * l0, 3))));
    for (LD v : got) EXPECT_EQ(v, 0);
  }
  Call c("ROBERTS");
  // A single column has no right neighbour for the 2 x 2 ROBERTS mask, so the result is 0 although
  // the values differ from row to row.
  const std::vector<LD> col = values(edge(c, 1, make(c, JIX_TYP_LONG, {1, 4}, {1, 9, 2, 8})));
  for (LD v : col) EXPECT_EQ(v, 0);
  Call one("ROBERTS");
  JIX_VPTR line = make(one, JIX_TYP_FLOAT, {4}, {1, 2, 3, 4});
  // raised_code() runs the call and returns the code of the error it raised, or 0 if there was
  // none. The arguments are built outside the lambda, so an error in building them is not mistaken
  // for the expected one.
  EXPECT_EQ(raised_code([&] { edge(one, 1, line); }), JIX_M_ARRAY_MUSTBEND);
  Call three("SOBEL");
  JIX_VPTR cube = make(three, JIX_TYP_FLOAT, {3, 3, 3}, std::vector<LD>(27, 1));
  EXPECT_EQ(raised_code([&] { edge(three, 2, cube); }), JIX_M_ARRAY_MUSTBEND);
  Call scalar("SOBEL");
  // A scalar gets a different code from an array with the wrong number of dimensions.
  EXPECT_EQ(raised_code([&] { edge(scalar, 2, scalar.own(JIX_GettmpLong(3))); }), JIX_M_NOTARRAY);
}

// IMAGE_STATISTICS with every output requested.
struct Outputs {
  // The routine writes its results into these variables, so an Outputs object has to live until
  // the last value is read.
  Named count, sum, squares, mean, variance, stddev, minimum, maximum, weights;
  // with_weights is false for labelled runs, because WEIGHT_SUM together with LABELED is refused
  // with JIX_M_IMGSTATS_ISLABELWEIGHTS.
  void request(Call &c, bool with_weights) {
    c.kw("COUNT", count.get()).kw("DATA_SUM", sum.get()).kw("SUM_OF_SQUARES", squares.get());
    c.kw("MEAN", mean.get()).kw("VARIANCE", variance.get()).kw("STDDEV", stddev.get());
    c.kw("MINIMUM", minimum.get()).kw("MAXIMUM", maximum.get());
    if (with_weights) c.kw("WEIGHT_SUM", weights.get());
  }
};

TEST(ImageStatistics, MatchesNumpyOnDataWithALargeMean) {
  for (const StatsCase &k : kStatsCases) {
    Call c("IMAGE_STATISTICS");
    Outputs o;
    c.arg(make(c, JIX_TYP_FLOAT, {static_cast<JIX_MEMINT>(k.data.size())}, {k.data.begin(), k.data.end()}));
    if (!k.mask.empty())
      c.kw("MASK", make(c, JIX_TYP_LONG, {static_cast<JIX_MEMINT>(k.mask.size())}, {k.mask.begin(), k.mask.end()}));
    if (k.weighted) c.kw("WEIGHTED", flag(c));
    o.request(c, true);
    c.pro(jix::pro_image_statistics);
    EXPECT_EQ(o.count.var.type, JIX_TYP_ULONG);
    EXPECT_EQ(o.mean.var.type, JIX_TYP_FLOAT);
    // got, tol and names follow the order of StatsCase::want. A new output has to be added at the
    // same place in each of them.
    Named *got[] = {&o.count,  &o.sum,     &o.squares, &o.mean,   &o.variance,
                    &o.stddev, &o.minimum, &o.maximum, &o.weights};
    // Variances keep about five digits however large the mean: the sums
    // are differenced in double precision.
    const double tol[] = {0, 1e-7, 1e-7, 1e-7, 2e-5, 2e-5, 1e-7, 1e-7, 1e-7};
    const char *names[] = {"COUNT",  "DATA_SUM", "SUM_OF_SQUARES", "MEAN",      "VARIANCE",
                           "STDDEV", "MINIMUM",  "MAXIMUM",        "WEIGHT_SUM"};
    for (int i = 0; i < 9; ++i) {
      const double want = static_cast<double>(k.want[i]);
      // The tolerance is relative for values above 1 in magnitude and absolute below that, so an
      // expected 0 does not demand an exact match. COUNT has tolerance 0 and must be exact.
      EXPECT_NEAR(got[i]->scalar(), want, tol[i] * std::max(1.0, std::fabs(want)))
          << names[i] << " of " << k.data.size() << " values";
    }
  }
}

TEST(ImageStatistics, LabelledTotalsMatchBincount) {
  Call c("IMAGE_STATISTICS");
  Outputs o;
  const JIX_MEMINT n = static_cast<JIX_MEMINT>(std::size(kLabelData));
  c.arg(make(c, JIX_TYP_FLOAT, {n}, {std::begin(kLabelData), std::end(kLabelData)}));
  // With LABELED the mask values are labels, not on/off flags, and each output becomes an array
  // with one element per label.
  c.kw("MASK", make(c, JIX_TYP_ULONG, {n}, {std::begin(kLabelMask), std::end(kLabelMask)}));
  c.kw("LABELED", flag(c));
  o.request(c, false);
  c.pro(jix::pro_image_statistics);
  // wants, got and tol run in parallel. Every output but WEIGHT_SUM is requested, but only these
  // five have a labelled reference.
  const std::span<const LD> wants[] = {kLabelCount, kLabelSum, kLabelMean, kLabelVariance, kLabelMinimum};
  Named *got[] = {&o.count, &o.sum, &o.mean, &o.variance, &o.minimum};
  const double tol[] = {0, 1e-7, 1e-7, 2e-5, 1e-7};
  for (int j = 0; j < 5; ++j) {
    // Checked first, since a scalar result has no elements to compare.
    ASSERT_TRUE(got[j]->var.flags & JIX_VAR_ARRAY);
    const std::vector<LD> g = values(got[j]->get());
    ASSERT_EQ(g.size(), wants[j].size());
    for (size_t i = 0; i < g.size(); ++i)
      EXPECT_NEAR(static_cast<double>(g[i]), static_cast<double>(wants[j][i]),
                  tol[j] * std::max(1.0, std::fabs(static_cast<double>(wants[j][i]))))
          << "output " << j << " label " << i;
  }
  EXPECT_EQ(o.count.var.type, JIX_TYP_ULONG);
}

TEST(ImageStatistics, DataAndLutErrorsAreRaised) {
  struct Bad {
    int data_type;
    std::vector<LD> data;
    int lut_type;  // 0: no LUT
    int code;
  };
  // The LUT has three entries, so valid data values are 0 to 2: 3 lies just past the end and -1
  // just before the start. FLOAT data cannot index a table at all, and LONG64 is refused both as
  // data and as the table. The complex case fails without any LUT.
  const Bad cases[] = {
      {JIX_TYP_BYTE, {0, 3}, JIX_TYP_LONG, JIX_M_IMGSTATS_ISLUTOUT},
      {JIX_TYP_INT, {-1}, JIX_TYP_LONG, JIX_M_IMGSTATS_ISLUTOUT},
      {JIX_TYP_FLOAT, {0}, JIX_TYP_LONG, JIX_M_IMGSTATS_ISLUTNONINT},
      {JIX_TYP_LONG64, {0}, JIX_TYP_LONG, JIX_M_IMGSTATS_ISBADTYPE},
      {JIX_TYP_BYTE, {0}, JIX_TYP_LONG64, JIX_M_IMGSTATS_ISBADTYPE},
      {JIX_TYP_COMPLEX, {0, 0}, 0, JIX_M_IMGSTATS_ISBADTYPE},
  };
  for (const Bad &b : cases) {
    Call c("IMAGE_STATISTICS");
    Named sum;
    // Complex data is listed as (re, im) pairs, so {0, 0} is one element.
    const JIX_MEMINT n = static_cast<JIX_MEMINT>(b.data.size()) / (imagetest::is_complex(b.data_type) ? 2 : 1);
    c.arg(make(c, b.data_type, {n}, b.data)).kw("DATA_SUM", sum.get());
    if (b.lut_type) c.kw("LUT", make(c, b.lut_type, {3}, {10, 20, 30}));
    EXPECT_EQ(raised_code([&] { c.pro(jix::pro_image_statistics); }), b.code) << "data type " << b.data_type;
  }
  // Output checks and argument errors come before any value is read.
  Call k("IMAGE_STATISTICS");
  // MEAN receives a temporary here. An output keyword needs a named variable to write to, so the
  // call is refused.
  k.arg(make(k, JIX_TYP_FLOAT, {4}, {1, 2, 3, 4})).kw("MEAN", k.own(JIX_GettmpLong(0)));
  EXPECT_EQ(raised_code([&] { k.pro(jix::pro_image_statistics); }), JIX_M_NOEXPR);
  Call m("IMAGE_STATISTICS");
  // Three mask values for four data values.
  m.arg(make(m, JIX_TYP_FLOAT, {4}, {1, 2, 3, 4})).kw("MASK", make(m, JIX_TYP_BYTE, {3}, {1, 1, 1}));
  EXPECT_EQ(raised_code([&] { m.pro(jix::pro_image_statistics); }), JIX_M_IMGSTATS_ISBADMASKDIMS);
  Call l("IMAGE_STATISTICS");
  Named w;
  l.arg(make(l, JIX_TYP_FLOAT, {4}, {1, 2, 3, 4})).kw("LABELED", flag(l)).kw("WEIGHT_SUM", w.get());
  EXPECT_EQ(raised_code([&] { l.pro(jix::pro_image_statistics); }), JIX_M_IMGSTATS_ISLABELWEIGHTS);
  Call t("IMAGE_STATISTICS");
  // The table has an entry for both data values, so it is its two-dimensional shape that is
  // refused.
  t.arg(make(t, JIX_TYP_BYTE, {2}, {0, 1})).kw("LUT", make(t, JIX_TYP_LONG, {2, 2}, {1, 2, 3, 4}));
  EXPECT_EQ(raised_code([&] { t.pro(jix::pro_image_statistics); }), JIX_M_ARRAY_MUSTBEND);
}

TEST(ImageStatistics, FirstNaNSetsTheExtremesAndLaterOnesLeaveThem) {
  Call c("IMAGE_STATISTICS");
  Named lo, hi;
  // The extremes start from the first value, and a comparison with NaN is false, so nothing
  // replaces a NaN found there: 2 and 5 are never taken.
  c.arg(make(c, JIX_TYP_DOUBLE, {4}, {kNaN, 2, kNaN, 5})).kw("MINIMUM", lo.get()).kw("MAXIMUM", hi.get());
  c.pro(jix::pro_image_statistics);
  EXPECT_TRUE(std::isnan(lo.scalar()));
  EXPECT_TRUE(std::isnan(hi.scalar()));
  Call d("IMAGE_STATISTICS");
  Named lo2, hi2;
  // Starting from 3, the later NaN fails both comparisons and is passed over, which leaves 1 and
  // 5.
  d.arg(make(d, JIX_TYP_DOUBLE, {4}, {3, kNaN, 1, 5})).kw("MINIMUM", lo2.get()).kw("MAXIMUM", hi2.get());
  d.pro(jix::pro_image_statistics);
  EXPECT_EQ(lo2.scalar(), 1);
  EXPECT_EQ(hi2.scalar(), 5);
}

JIX_VPTR thin(Call &c, JIX_VPTR image, int prune, int count) {
  c.arg(image);
  if (prune) c.kw("PRUNE", flag(c));
  if (count) c.kw("NEIGHBOR_COUNT", flag(c));
  return c.fun(jix::fn_thin);
}

TEST(Thin, MatchesTheTranscriptionWithPruningAndCounting) {
  for (const ThinCase &k : kThinCases) {
    Call c("THIN");
    JIX_VPTR image = make(c, JIX_TYP_BYTE, {k.nx, k.ny}, {k.data.begin(), k.data.end()});
    const std::vector<LD> before = values(image);
    // Without the TEMP flag the routine has to treat the array as a caller's variable and may not
    // reuse its storage for the result.
    image->flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);  // a named variable: never changed
    JIX_VPTR r = thin(c, image, k.prune, k.count);
    // The flag goes back on before the first assertion, because a failing ASSERT leaves the
    // function at once and c still owns the array.
    image->flags |= JIX_VAR_TEMP;
    ASSERT_NE(r, image);
    EXPECT_EQ(values(image), before);
    const std::vector<LD> got = values(r);
    ASSERT_EQ(got.size(), k.want.size());
    int skeleton = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], k.want[i]) << k.nx << " x " << k.ny << " PRUNE " << k.prune << " COUNT " << k.count
                                   << " element " << i;
      skeleton += got[i] != 0;
    }
    if (!k.prune) {
      EXPECT_GT(skeleton, 0);
    }
  }
}

TEST(Thin, WorkedShapes) {
  // on lists the set pixels as (x, y). They are stored as 7, which shows that any nonzero value
  // counts as set and that the result does not carry the input value over.
  auto run = [](JIX_MEMINT nx, JIX_MEMINT ny, std::vector<std::pair<int, int>> on, int prune = 0, int count = 0) {
    std::vector<LD> img(static_cast<size_t>(nx * ny), 0);
    for (auto [x, y] : on) img[static_cast<size_t>(y * nx + x)] = 7;
    Call c("THIN");
    return values(thin(c, make(c, JIX_TYP_BYTE, {nx, ny}, img), prune, count));
  };
  std::vector<std::pair<int, int>> ones;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) ones.push_back({x, y});
  // A 5 x 5 image with every pixel set has no background, and nothing of it survives.
  for (LD v : run(5, 5, ones)) EXPECT_EQ(v, 0);
  std::vector<std::pair<int, int>> bar;
  for (int y = 2; y <= 4; ++y)
    for (int x = 2; x <= 9; ++x) bar.push_back({x, y});
  // The bar is 8 wide and 3 high, in rows 2 to 4. It thins to three points of value 2, all in row
  // 3; i / 12 recovers the row from the flat index.
  const std::vector<LD> b = run(12, 7, bar);
  int twos = 0;
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i]) {
      EXPECT_EQ(b[i], 2);
      EXPECT_EQ(i / 12, 3u) << "off the middle row";
      ++twos;
    }
  EXPECT_EQ(twos, 3);
  std::vector<std::pair<int, int>> line;
  for (int x = 2; x <= 7; ++x) line.push_back({x, 3});
  const std::vector<LD> counted = run(10, 7, line, 0, 1);
  std::vector<LD> middle;
  for (LD v : counted)
    if (v) middle.push_back(v);
  // The six-point line shrinks to three points. With NEIGHBOR_COUNT each value is the point itself
  // plus its set neighbours: 1 + 1 = 2 at the ends and 1 + 2 = 3 in the middle.
  EXPECT_EQ(middle, (std::vector<LD>{2, 3, 2}));
  const std::vector<LD> pruned = run(10, 7, line, 1, 0);
  int left = 0;
  for (LD v : pruned) left += v != 0;
  EXPECT_EQ(left, 1) << "a lone line prunes down to one point";
}

TEST(Thin, SmallAndWrongShapesAreRefused) {
  Call c("THIN");
  // A first dimension of 4 is too small even though the second is 10; the 5 x 5 image above is
  // accepted.
  JIX_VPTR small = make(c, JIX_TYP_BYTE, {4, 10}, std::vector<LD>(40, 1));
  EXPECT_EQ(raised_code([&] { thin(c, small, 0, 0); }), JIX_M_ARRAY_BADDIMS);
  Call d("THIN");
  JIX_VPTR cube = make(d, JIX_TYP_BYTE, {5, 5, 5}, std::vector<LD>(125, 1));
  EXPECT_EQ(raised_code([&] { thin(d, cube, 0, 0); }), JIX_M_ARRAY_MUSTBEND);
}

JIX_VPTR kw_float(Call &c, float v) { return c.own(JIX_GettmpFloat(v)); }

TEST(Riemann, MatchesTheTranscriptionInEveryMode) {
  for (const RiemannCase &k : kRiemannCases) {
    Call c("RIEMANN");
    // Both arrays are filled from the reference and both are passed, whichever direction runs. The
    // routine adds to what the target already holds, so the starting values are part of the
    // expected result.
    JIX_VPTR p = make(c, JIX_TYP_FLOAT, {15}, {std::begin(kRiemannProfile), std::end(kRiemannProfile)});
    JIX_VPTR image = make(c, JIX_TYP_FLOAT, {11, 9}, {std::begin(kRiemannImage), std::end(kRiemannImage)});
    c.arg(p).arg(image).arg(c.own(JIX_GettmpDouble(k.theta)));
    c.kw("D", kw_float(c, k.d)).kw("CENTER", kw_float(c, 7.5f));
    c.kw("COR", make(c, JIX_TYP_FLOAT, {2}, {5.5L, 4.5L}));
    if (k.weights == 1) c.kw("BILINEAR", flag(c));
    if (k.weights == 2) c.kw("CUBIC", kw_float(c, k.cubic));
    if (k.back) c.kw("BACKPROJECT", flag(c));
    c.pro(jix::pro_riemann);
    // The procedure returns nothing: its result is in the argument it added to, the image for
    // BACKPROJECT and the profile otherwise.
    const std::vector<LD> got = values(k.back ? image : p);
    ASSERT_EQ(got.size(), k.want.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(same(got[i], k.want[i], 1e-6L))
          << "mode " << k.weights << " back " << k.back << " theta " << k.theta << " element " << i << ": "
          << static_cast<double>(got[i]) << " want " << static_cast<double>(k.want[i]);
  }
}

TEST(Riemann, DefaultsSumColumnsAndOtherTypesGetTheirSumsBack) {
  // theta 0 with every default: P[j] gains the sum of column j; a second
  // call doubles it.
  Call c("RIEMANN");
  JIX_VPTR p = make(c, JIX_TYP_DOUBLE, {4}, {0, 0, 0, 0});
  std::vector<LD> img(12);
  for (int i = 0; i < 12; ++i) img[static_cast<size_t>(i)] = i;
  JIX_VPTR image = make(c, JIX_TYP_FLOAT, {4, 3}, img);
  c.arg(p).arg(image).arg(c.own(JIX_GettmpDouble(0)));
  c.pro(jix::pro_riemann);
  c.pro(jix::pro_riemann);
  EXPECT_EQ(p->type, JIX_TYP_DOUBLE);
  // The columns of 0 to 11 in rows of four sum to 12, 15, 18 and 21, and two calls give twice
  // that. P stays DOUBLE although the image is FLOAT.
  EXPECT_EQ(values(p), (std::vector<LD>{24, 30, 36, 42}));
  // Back projection into a LONG image keeps its type.
  Call b("RIEMANN");
  JIX_VPTR prof = make(b, JIX_TYP_FLOAT, {4}, {1, 2, 3, 4});
  JIX_VPTR longs = make(b, JIX_TYP_LONG, {4, 2}, std::vector<LD>(8, 10));
  b.arg(prof).arg(longs).arg(b.own(JIX_GettmpDouble(0))).kw("BACKPROJECT", flag(b));
  b.pro(jix::pro_riemann);
  EXPECT_EQ(longs->type, JIX_TYP_LONG);
  // At theta 0 each row gains the whole profile: 10 + 1 = 11 up to 10 + 4 = 14, in both rows.
  EXPECT_EQ(values(longs), (std::vector<LD>{11, 12, 13, 14, 11, 12, 13, 14}));
}

TEST(Riemann, RowsAndNonFinitePositions) {
  // ROW picks one row of a two-dimensional P; the other rows keep their
  // exact values (DOUBLE, not rounded through the FLOAT copy).
  Call c("RIEMANN");
  JIX_VPTR p = make(c, JIX_TYP_DOUBLE, {3, 2}, {0.1L, 0.2L, 0.3L, 0, 0, 0});
  // Read back from p instead of written as literals, because 0.1L differs from the DOUBLE that p
  // stores.
  const std::vector<LD> first_row = {values(p)[0], values(p)[1], values(p)[2]};
  JIX_VPTR image = make(c, JIX_TYP_FLOAT, {3, 2}, {1, 2, 3, 0, 0, 0});
  c.arg(p).arg(image).arg(c.own(JIX_GettmpDouble(0))).kw("ROW", c.own(JIX_GettmpLong(1)));
  c.pro(jix::pro_riemann);
  const std::vector<LD> got = values(p);
  EXPECT_EQ((std::vector<LD>{got[0], got[1], got[2]}), first_row);
  EXPECT_EQ((std::vector<LD>{got[3], got[4], got[5]}), (std::vector<LD>{1, 2, 3}));
  // D = 0 makes every position infinite or NaN: nothing is added.
  Call z("RIEMANN");
  JIX_VPTR q = make(z, JIX_TYP_FLOAT, {3}, {0, 0, 0});
  z.arg(q).arg(make(z, JIX_TYP_FLOAT, {3, 2}, std::vector<LD>(6, 1))).arg(z.own(JIX_GettmpDouble(0.5)));
  z.kw("D", kw_float(z, 0)).kw("BILINEAR", flag(z));
  z.pro(jix::pro_riemann);
  EXPECT_EQ(values(q), (std::vector<LD>{0, 0, 0}));
}

TEST(Riemann, ArgumentErrorsComeBeforeAnySum) {
  struct Bad {
    std::vector<JIX_MEMINT> pdims;
    // -1 cannot stand for a missing ROW, since it is itself one of the values tested.
    int row;  // -2: no ROW
    int bilinear;
    float cubic;  // 0: not given
    int code;
  };
  // A P of {3, 2} has the rows 0 and 1, so -1 and 2 are the nearest subscripts outside on either
  // side.
  const Bad cases[] = {
      {{3}, -1, 0, 0, JIX_M_ARRAY_MUSTBEND},     // ROW on a vector
      {{3, 2}, -2, 0, 0, JIX_M_ARRAY_MUSTBEND},  // a matrix without ROW
      {{3, 2}, -1, 0, 0, JIX_M_BADARRSUB},        {{3, 2}, 2, 0, 0, JIX_M_BADARRSUB},
      {{3}, -2, 1, 0.5f, JIX_M_KEYWORD_CONFLICT},
  };
  for (const Bad &b : cases) {
    Call c("RIEMANN");
    JIX_MEMINT n = 1;
    for (JIX_MEMINT d : b.pdims) n *= d;
    JIX_VPTR p = make(c, JIX_TYP_FLOAT, b.pdims, std::vector<LD>(static_cast<size_t>(n), 0));
    c.arg(p).arg(make(c, JIX_TYP_FLOAT, {3, 3}, std::vector<LD>(9, 1))).arg(c.own(JIX_GettmpDouble(0)));
    if (b.row != -2) c.kw("ROW", c.own(JIX_GettmpLong(b.row)));
    if (b.bilinear) c.kw("BILINEAR", flag(c));
    if (b.cubic != 0) c.kw("CUBIC", kw_float(c, b.cubic));
    EXPECT_EQ(raised_code([&] { c.pro(jix::pro_riemann); }), b.code) << "ROW " << b.row;
    // The image is all ones and would add 3 to each element at theta 0, so zeros show that the
    // error came before any sum.
    for (LD v : values(p)) EXPECT_EQ(v, 0);
  }
  Call ok("RIEMANN");
  JIX_VPTR p = make(ok, JIX_TYP_FLOAT, {3}, {0, 0, 0});
  ok.arg(p).arg(make(ok, JIX_TYP_FLOAT, {3, 3}, std::vector<LD>(9, 1))).arg(ok.own(JIX_GettmpDouble(0)));
  ok.kw("BILINEAR", flag(ok)).kw("CUBIC", kw_float(ok, 0));
  EXPECT_EQ(raised_code([&] { ok.pro(jix::pro_riemann); }), 0) << "CUBIC=0 means no cubic weights";
}

}  // namespace
