// Scattered interpolation of the math library against
// oracle/spline_oracle.py (scipy's thin-plate-spline RBFInterpolator with
// linear terms): the surface on a grid in both precisions, the
// interpolation conditions, linear data reproduced exactly, and the
// refusals of degenerate data and grids.
#include <algorithm>
#include <cmath>

#include "numlib_support.hpp"

namespace {

#include "oracle/spline_oracle_table.inc"

using numtest::List;

jixnum_word I(int64_t i) { return jixnum_int(i); }
template <class T>
jixnum_word ptr(std::vector<T> &v, int32_t type) {
  return jixnum_ptr(v.data(), type, static_cast<int64_t>(v.size()));
}

template <class R>
constexpr int32_t code() {
  return std::is_same_v<R, float> ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;
}

class Scat2d : public numtest::NumlibTest {};

// SCAT2DINTERP's export on the data; the surface starts at -99.
template <class R>
std::vector<R> interpolate(std::vector<R> xy, std::vector<R> f, std::vector<R> xo, std::vector<R> yo,
                           int64_t n = -1, int64_t surface_size = -1) {
  const int64_t nx = static_cast<int64_t>(xo.size()), ny = static_cast<int64_t>(yo.size());
  std::vector<R> s(static_cast<size_t>(surface_size < 0 ? nx * ny : surface_size), R(-99));
  List l;
  l.fixed(I(n < 0 ? static_cast<int64_t>(f.size()) : n)).fixed(ptr(xy, code<R>())).fixed(ptr(f, code<R>()));
  l.fixed(I(nx)).fixed(I(ny)).fixed(ptr(xo, code<R>())).fixed(ptr(yo, code<R>()));
  l.opt(I(10260)).opt(ptr(s, code<R>()));
  numtest::call(std::is_same_v<R, float> ? imsl_20078 : imsl_20079, l);
  return s;
}

template <class R, size_t N>
std::vector<R> vec(const double (&a)[N]) {
  return std::vector<R>(std::begin(a), std::end(a));
}

TEST_F(Scat2d, SurfaceAgreesWithScipyInBothPrecisions) {
  const struct {
    const char *label;
    const double *pts, *vals, *surface;
    size_t n;
  } cases[] = {
      {"50 points", kScat50Points, kScat50Values, kScat50Surface, std::size(kScat50Values)},
      {"5 points", kScat5Points, kScat5Values, kScat5Surface, std::size(kScat5Values)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<double> xy(c.pts, c.pts + 2 * c.n), f(c.vals, c.vals + c.n);
    const auto sd = interpolate<double>(xy, f, vec<double>(kScatXout), vec<double>(kScatYout));
    EXPECT_TRUE(numtest::reports().empty());
    ASSERT_EQ(sd.size(), std::size(kScatXout) * std::size(kScatYout));
    for (size_t i = 0; i < sd.size(); ++i) EXPECT_NEAR(sd[i], c.surface[i], 1e-9 * (1 + std::fabs(c.surface[i]))) << i;
    const auto sf = interpolate<float>(std::vector<float>(xy.begin(), xy.end()), std::vector<float>(f.begin(), f.end()),
                                       vec<float>(kScatXout), vec<float>(kScatYout));
    EXPECT_TRUE(numtest::reports().empty());
    for (size_t i = 0; i < sf.size(); ++i) EXPECT_NEAR(sf[i], c.surface[i], 2e-4 * (1 + std::fabs(c.surface[i]))) << i;
  }
}

TEST_F(Scat2d, InterpolatesTheDataAndReproducesPlanes) {
  // Evaluated one point at a time at the data, the interpolant returns the
  // data; on data from a plane it is the plane everywhere.
  const std::vector<double> xy(kScat50Points, kScat50Points + 100);
  std::vector<double> f(kScat50Values, kScat50Values + 50), plane(50);
  for (int k = 0; k < 50; ++k) plane[k] = 2 - 3 * xy[2 * k] + 0.5 * xy[2 * k + 1];
  for (int k = 0; k < 50; k += 7) {
    const auto s = interpolate<double>(xy, f, {xy[2 * k]}, {xy[2 * k + 1]});
    EXPECT_NEAR(s[0], f[k], 1e-9) << k;
  }
  const auto p = interpolate<double>(xy, plane, vec<double>(kScatXout), vec<double>(kScatYout));
  for (size_t i = 0; i < std::size(kScatXout); ++i)
    for (size_t j = 0; j < std::size(kScatYout); ++j)
      EXPECT_NEAR(p[i * std::size(kScatYout) + j], 2 - 3 * kScatXout[i] + 0.5 * kScatYout[j], 1e-9);
  EXPECT_TRUE(numtest::reports().empty());
}

TEST_F(Scat2d, RefusesDegenerateDataAndGrids) {
  const std::vector<double> xy = {0, 0, 1, 0, 0, 1, 1, 1}, f = {1, 2, 3, 4};
  const std::vector<double> xo = {0, 0.5, 1}, yo = {0, 1};
  const struct {
    const char *label;
    std::vector<double> xy, f, xo, yo;
    int64_t n, surface, type, code;
  } cases[] = {
      {"two points", {0, 0, 1, 1}, {1, 2}, xo, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3071},
      {"no x output", xy, f, {}, yo, -1, 1, JIXNUM_ERR_TERMINAL, 3082},
      {"no y output", xy, f, xo, {}, -1, 1, JIXNUM_ERR_TERMINAL, 3083},
      {"x output decreasing", xy, f, {0, 1, 0.5}, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3085},
      {"y output repeated", xy, f, xo, {1, 1}, -1, -1, JIXNUM_ERR_TERMINAL, 3086},
      {"collinear", {0, 0, 1, 1, 2, 2, 3, 3}, f, xo, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3087},
      {"duplicate", {0, 0, 1, 0, 0, 1, 1, 0}, f, xo, yo, -1, -1, JIXNUM_ERR_TERMINAL, 3088},
      // a count beyond the arrays and a surface too short are refused,
      // never read or written past their ends
      {"count beyond the data", xy, f, xo, yo, 5, -1, JIXNUM_ERR_TERMINAL, 614},
      {"surface too short", xy, f, xo, yo, -1, 5, JIXNUM_ERR_TERMINAL, 614},
      // the bordered system would not fit: refused before anything is made
      {"too many points", xy, f, xo, yo, 4097, -1, JIXNUM_ERR_TERMINAL, 109},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    numtest::reports().clear();
    const auto s = interpolate<double>(c.xy, c.f, c.xo, c.yo, c.n, c.surface);
    ASSERT_EQ(numtest::reports().size(), 1u);
    EXPECT_EQ(numtest::reports()[0].type, c.type);
    EXPECT_EQ(numtest::reports()[0].code, c.code);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](double v) { return v == -99; }));
  }
}

TEST_F(Scat2d, RefusesAnArrayOfTheWrongPrecision) {
  std::vector<double> xy = {0, 0, 1, 0, 0, 1}, xo = {0}, yo = {0}, s = {-99};
  std::vector<float> f = {1, 2, 3};
  List l;
  l.fixed(I(3)).fixed(ptr(xy, JIXNUM_T_DOUBLE)).fixed(ptr(f, JIXNUM_T_FLOAT)).fixed(I(1)).fixed(I(1));
  l.fixed(ptr(xo, JIXNUM_T_DOUBLE)).fixed(ptr(yo, JIXNUM_T_DOUBLE)).opt(I(10260)).opt(ptr(s, JIXNUM_T_DOUBLE));
  numtest::call(imsl_20079, l);
  ASSERT_EQ(numtest::reports().size(), 1u);
  EXPECT_EQ(numtest::reports()[0].code, 614);
  EXPECT_EQ(s[0], -99);
}

}  // namespace
