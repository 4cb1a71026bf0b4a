// jix_vorn as the jix program loads it: the nine routines against hand
// results and against references computed with numpy and shapely
// (make_reference.py writes vorn_reference.inc), and every refusal of an
// argument that is too small or of the wrong type.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "module_fixture.hpp"

namespace {

#include "vorn_reference.inc"

using jixmodtest::SessionTest;
std::string run(const std::string &statement) { return SessionTest::run(statement); }

template <class T> const char *maker();
template <> const char *maker<uint8_t>() { return "bytarr"; }
template <> const char *maker<int32_t>() { return "lonarr"; }
template <> const char *maker<float>() { return "fltarr"; }
template <> const char *maker<double>() { return "dblarr"; }

class Vorn : public jixmodtest::SessionTest {
 protected:
  void SetUp() override { start(JIX_TEST_MODULE_OUTPUT_DIR); }

 public:
  // A main-level array variable holding the values.
  // dims, when given, is the dimension list ("9, 7").
  template <class T>
  static void put(const std::string &name, const std::vector<T> &v, const std::string &dims = "") {
    run(name + " = " + maker<T>() + "(" + (dims.empty() ? std::to_string(std::max<size_t>(v.size(), 1)) : dims) +
        ")");
    JIX_VPTR var = JIX_GetVarAddr(name.c_str());
    ASSERT_TRUE(var && (var->flags & JIX_VAR_ARRAY)) << name;
    if (!v.empty()) std::memcpy(var->value.arr->data, v.data(), v.size() * sizeof(T));
  }
  template <class T> static std::vector<T> get(const std::string &name) {
    JIX_VPTR var = JIX_GetVarAddr(name.c_str());
    if (!var || !(var->flags & JIX_VAR_ARRAY)) {
      ADD_FAILURE() << name << " is not an array";
      return {};
    }
    const T *d = reinterpret_cast<const T *>(var->value.arr->data);
    return std::vector<T>(d, d + var->value.arr->n_elts);
  }
  // What a statement printed, wrapped message lines joined.
  static std::string said(const std::string &statement) {
    std::string out = run(statement), joined;
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\n' && i + 2 < out.size() && out[i + 1] == ' ' && out[i + 2] == ' ') {
        while (i + 1 < out.size() && out[i + 1] == ' ') ++i;
        joined += ' ';
      } else {
        joined += out[i];
      }
    }
    return joined;
  }
};

// ---- the module -------------------------------------------------------------------------

// The description's lines are exactly the routines JIX_Load registers, and
// the module loads once.
TEST_F(Vorn, DescriptionListsTheRegisteredRoutines) {
  EXPECT_EQ(number("print, vorn_point_in_polygon([[0, 0], [1, 0], [0, 1]], 0.2, 0.2)"), 1);
  run("r = vorn_texture_statistics(fltarr(5, 5), 3, 3, 2, /mean)");
  const std::string library = JIX_TEST_MODULE_OUTPUT_DIR "/jix_vorn.so";
  auto routine = jixmodtest::module_hook<jixmodtest::RegisteredRoutine>(library, "JIX_ModuleTestRoutine");
  auto loads = jixmodtest::module_hook<int (*)()>(library, "JIX_ModuleTestLoadCount");
  ASSERT_TRUE(routine && loads);
  EXPECT_EQ(loads(), 1);
  int index[2];
  ASSERT_NO_FATAL_FAILURE(jixmodtest::check_description(JIX_TEST_MODULE_OUTPUT_DIR "/jix_vorn.dlm", routine, index));
  EXPECT_EQ(index[1], 2);
  EXPECT_EQ(index[0], 7);
  EXPECT_EQ(routine(1, 2), nullptr);
  EXPECT_EQ(routine(0, 7), nullptr);
}

// ---- fills ---------------------------------------------------------------------------

// Codes and patterns for a 4 x 3 image: code 1 writes the pixel and its
// right neighbour, code 2 the pixel below only, code 3 has no offsets,
// code −1 nothing.
void fill_tables(std::vector<int32_t> &codes, std::vector<int32_t> &offsets, std::vector<int32_t> &counts) {
  codes.assign(256, 0);
  codes[10] = 1;
  codes[20] = 2;
  codes[30] = 3;
  codes[40] = -1;
  offsets.assign(27, 0);
  offsets[0] = 0;
  offsets[1] = 1;
  offsets[9] = 4;
  counts = {2, 1, 0};
}

TEST_F(Vorn, Fill8BitSpreadsPatterns) {
  std::vector<int32_t> codes, offsets, counts;
  fill_tables(codes, offsets, counts);
  put<int32_t>("codes", codes);
  put<int32_t>("offs", offsets);
  put<int32_t>("counts", counts);
  struct Case {
    std::vector<uint8_t> src, want;
  } cases[] = {
      // Every code 0: a copy.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
      // A negative code leaves 0; a count of 0 writes nothing, not even the pixel.
      {{1, 40, 3, 30, 5, 6, 7, 8, 9, 11, 12, 13}, {1, 0, 3, 0, 5, 6, 7, 8, 9, 11, 12, 13}},
      // 10 at 1 writes 1 and 2; the later pixel 2 (code 0) overwrites its own.
      {{1, 10, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}, {1, 10, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
      // A pattern over a negative-code neighbour; the last pixel's right
      // neighbour lies outside the image and is skipped.
      {{1, 10, 40, 4, 5, 6, 7, 8, 9, 11, 12, 10}, {1, 10, 10, 4, 5, 6, 7, 8, 9, 11, 12, 10}},
      // Code 2 writes the pixel below, not itself; 20 at 9 reaches past the end.
      {{20, 2, 3, 4, 40, 6, 7, 8, 9, 20, 12, 13}, {0, 2, 3, 4, 20, 6, 7, 8, 9, 0, 12, 13}},
  };
  for (const Case &c : cases) {
    put<uint8_t>("src", c.src);
    put<uint8_t>("dst", std::vector<uint8_t>(12, 99));
    EXPECT_EQ(said("vorn_nd_fill_image_8bit, src, dst, codes, offs, counts, 4l, 3l"), "");
    EXPECT_EQ(get<uint8_t>("DST"), c.want);
  }
}

TEST_F(Vorn, Fill24BitUsesThePlaneTables) {
  std::vector<int32_t> codes, offsets, counts;
  fill_tables(codes, offsets, counts);
  put<int32_t>("codes", codes);
  put<int32_t>("offs", offsets);
  put<int32_t>("counts", counts);
  std::vector<uint8_t> t0(256), t1(256), t2(256);
  for (int v = 0; v < 256; ++v) {
    t0[v] = static_cast<uint8_t>(v + 1);
    t1[v] = static_cast<uint8_t>(255 - v);
    t2[v] = static_cast<uint8_t>(v / 2);
  }
  put<uint8_t>("t0", t0);
  put<uint8_t>("t1", t1);
  put<uint8_t>("t2", t2);
  put<uint8_t>("src", {5, 10, 40, 7});
  put<uint8_t>("dst", std::vector<uint8_t>(12, 99));
  EXPECT_EQ(said("vorn_nd_fill_image_24bit, src, dst, codes, offs, counts, 2l, 2l, t0, t1, t2"), "");
  EXPECT_EQ(get<uint8_t>("DST"), (std::vector<uint8_t>{6, 11, 11, 8, 250, 245, 245, 248, 2, 5, 5, 3}));
}

// ---- resize ----------------------------------------------------------------------------

TEST_F(Vorn, ResizeAgainstCoveredFractions) {
  put<int32_t>("src", kResizeSrc);
  put<double>("roww", kResizeRowW);
  put<double>("res", std::vector<double>(4, -1));
  put<double>("colw", std::vector<double>(4, -1));
  EXPECT_EQ(said("vorn_resize_with_aggregate, src, res, colw, roww, 10l, 4l, 4l, 3l, 2.5d"), "");
  std::vector<double> got = get<double>("RES");
  ASSERT_EQ(got.size(), kResizeExpected.size());
  for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], kResizeExpected[k], 1e-9) << k;
}

TEST_F(Vorn, ResizeEdgeCases) {
  // F = 1, Q = 1, one row of weight 1: the row itself, as doubles; ULONG64
  // elements of 2^63 and above stay positive.
  run("src = [1ull, 2ull^63, 2ull^64 - 1] & res = dblarr(3) & colw = dblarr(2) & roww = [1d]");
  EXPECT_EQ(said("vorn_resize_with_aggregate, src, res, colw, roww, 3l, 3l, 1l, 1l, 1d"), "");
  EXPECT_EQ(get<double>("RES"), (std::vector<double>{1.0, 9223372036854775808.0, 18446744073709551615.0}));
  // Weights at pos 0.3 with F = 2.5 (the second result of a factor 2.5
  // window starting at 2.5 - 2 = 0.5 is not it, so use a row of ones and
  // read the weights back): first result at pos 0 covers 1, 1, 0.5.
  run("src = dindgen(6) + 1 & res = dblarr(2) & colw = dblarr(4) & roww = [1d]");
  said("vorn_resize_with_aggregate, src, res, colw, roww, 6l, 2l, 4l, 1l, 2.5d");
  std::vector<double> w = get<double>("COLW");
  // The second result (pos 2.5): weights 0.5, 1, 1 over 2.5, then 0.
  EXPECT_NEAR(w[0], 0.5 / 2.5, 1e-15);
  EXPECT_NEAR(w[1], 1 / 2.5, 1e-15);
  EXPECT_NEAR(w[2], 1 / 2.5, 1e-15);
  EXPECT_NEAR(w[3], 0, 1e-15);
  std::vector<double> r = get<double>("RES");
  EXPECT_NEAR(r[0], (1 + 2 + 0.5 * 3) / 2.5, 1e-12);
  EXPECT_NEAR(r[1], (0.5 * 3 + 4 + 5) / 2.5, 1e-12);
  // A window past the row's end is cut at C - 1, not renormalised.
  run("src = [10d, 20, 30] & res = dblarr(2) & colw = dblarr(4) & roww = [1d]");
  said("vorn_resize_with_aggregate, src, res, colw, roww, 3l, 2l, 3l, 1l, 2d");
  r = get<double>("RES");
  EXPECT_NEAR(r[0], 15, 1e-12);
  EXPECT_NEAR(r[1], 15, 1e-12);  // column 2 only, weight 1/2
  // COMPLEX: interleaved sums.
  run("src = complex([1, 3], [2, -4]) & res = dblarr(2) & colw = dblarr(3) & roww = [2d]");
  said("vorn_resize_with_aggregate, src, res, colw, roww, 2l, 1l, 2l, 1l, 2d");
  r = get<double>("RES");
  EXPECT_NEAR(r[0], 4, 1e-12);
  EXPECT_NEAR(r[1], -2, 1e-12);
  // K <= 0 writes nothing; a string source is an unexpected type.
  run("res = [7d] & colw = dblarr(2) & roww = [1d]");
  said("vorn_resize_with_aggregate, [1d], res, colw, roww, 1l, 0l, 1l, 1l, 1d");
  EXPECT_EQ(get<double>("RES"), std::vector<double>{7});
  std::string out = said("vorn_resize_with_aggregate, ['a'], res, colw, roww, 1l, 1l, 1l, 1l, 1d");
  EXPECT_NE(out.find("unexpected type"), std::string::npos) << out;
  EXPECT_EQ(get<double>("RES"), std::vector<double>{7});
}

// ---- terrain ----------------------------------------------------------------------------

struct TopoInputs {
  static void put_design() {
    Vorn::put<double>("m", kTopoM);
    Vorn::put<float>("x0", kTopoX0);
    Vorn::put<float>("x1", kTopoX1);
    Vorn::put<float>("x2", kTopoX2);
    Vorn::put<float>("x3", kTopoX3);
    Vorn::put<float>("x4", kTopoX4);
    Vorn::put<float>("light", kTopoLight);
    run("c = dblarr(6) & b = dblarr(6) & win = fltarr(25)");
  }
  static std::string call(int ns, int nl) {
    return "vorn_topo_measure, z, out, c, m, b, x0, x1, x2, x3, x4, win, " + std::to_string(kTopoScale) + ", " +
           std::to_string(ns) + "l, " + std::to_string(nl) + "l, 5l, 5l, light";
  }
  // The ten planes measured over the ns x nl elevations z with the design
  // above; the call must print nothing.
  static std::vector<float> measure(const std::vector<float> &z, int ns, int nl) {
    put_design();
    Vorn::put<float>("z", z);
    Vorn::put<float>("out", std::vector<float>(static_cast<size_t>(10 * ns * nl), -1));
    EXPECT_EQ(Vorn::said(call(ns, nl)), "");
    return Vorn::get<float>("OUT");
  }
};

TEST_F(Vorn, TopoMeasureOfAQuadraticSurfaceIsExact) {
  std::vector<float> got = TopoInputs::measure(kQuadZ, kQuadNs, kQuadNl);
  const int n = kQuadNs * kQuadNl;
  // Interior pixels: their windows are not clamped.
  for (int y = 2; y < kQuadNl - 2; ++y)
    for (int x = 2; x < kQuadNs - 2; ++x)
      for (int q = 0; q < 9; ++q) {
        double want = kQuadPlanes[q * n + y * kQuadNs + x];
        EXPECT_NEAR(got[q * n + y * kQuadNs + x], want, 2e-3 * std::max(1.0, std::fabs(want)))
            << "plane " << q << " at " << x << "," << y;
      }
}

TEST_F(Vorn, TopoMeasureOfARandomDemMatchesLeastSquares) {
  std::vector<float> got = TopoInputs::measure(kDemZ, kQuadNs, kQuadNl);
  const int n = kQuadNs * kQuadNl;
  for (int q = 0; q < 10; ++q)
    for (int i = 0; i < n; ++i) {
      double want = kDemPlanes[q * n + i];
      double tol = (q == 1 ? 1e-2 : q >= 3 && q <= 6 ? 5e-3 : 1e-3) * std::max(1.0, std::fabs(want));
      EXPECT_NEAR(got[q * n + i], want, tol) << "plane " << q << " pixel " << i;
    }
}

TEST_F(Vorn, TopoMeasureEdgeCases) {
  TopoInputs::put_design();
  // Flat: slope 0, planes 3 to 6 zero, residual 0; the shaded relief of a
  // flat pixel is L2 and never negative.
  put<float>("z", std::vector<float>(12, 7.0f));
  put<float>("out", std::vector<float>(120, -1));
  said(TopoInputs::call(4, 3));
  std::vector<float> got = get<float>("OUT");
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(got[i], 0, 1e-3);
    for (int q = 3; q <= 6; ++q) EXPECT_EQ(got[q * 12 + i], 0.0f);
    EXPECT_NEAR(got[2 * 12 + i], kTopoLight[2], 1e-4);
    EXPECT_NEAR(got[9 * 12 + i], 0, 1e-3);
  }
  // A plane rising with the row (c3 = 0, c4 != 0) keeps the 180-degree
  // term: atan2(0, -c4) K + 180.
  std::vector<float> tilt(36);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) tilt[y * 6 + x] = static_cast<float>(y);
  put<float>("z", tilt);
  put<float>("out", std::vector<float>(360, -1));
  run("light = [0., 0, -1]");  // light from below: the relief clips at 0
  said(TopoInputs::call(6, 6));
  got = get<float>("OUT");
  const int centre = 2 * 6 + 2;
  EXPECT_NEAR(got[36 + centre], 180.0 + 180.0 * 57.29577866666166 / 57.29577951308232, 1e-3);
  EXPECT_NEAR(got[centre], std::atan(1.0) * 57.29577866666166, 1e-3);
  for (int i = 0; i < 36; ++i) EXPECT_GE(got[2 * 36 + i], 0.0f);
}

// The curvature planes 3 to 6 are 0 when p = c3^2 + c4^2 is below 1e-5:
// a one-position window of elevation 1 and a solution matrix that makes
// c0 = 1 and c3 = a chosen value.
TEST_F(Vorn, TopoMeasureFlatnessThreshold) {
  for (double c3 : {std::sqrt(0.999e-5), std::sqrt(1.001e-5)}) {
    std::vector<double> M(36, 0);
    M[0 * 6 + 5] = 1;
    M[3 * 6 + 5] = c3;
    put<double>("m", M);
    run("z = [1.] & out = fltarr(10) & c = dblarr(6) & b = c & x = [0.] & win = [0.]");
    EXPECT_EQ(said("vorn_topo_measure, z, out, c, m, b, x, x, x, x, x, win, 2., 1l, 1l, 1l, 1l, [0., 0, 1]"), "");
    std::vector<float> got = get<float>("OUT");
    bool flat = c3 * c3 < 1e-5;
    double p = c3 * c3;
    EXPECT_NEAR(got[3], flat ? 0.0 : -200 / std::pow(p + 1, 1.5), 1e-3) << c3;
    EXPECT_EQ(got[4], 0.0f);
    EXPECT_NEAR(got[5], flat ? 0.0 : -4.0, 1e-6) << c3;
    EXPECT_EQ(get<double>("C")[3], c3);
  }
}

TEST_F(Vorn, TopoFeatureClasses) {
  // Columns: slope, (unused 1-5), cross, minc, maxc, per pixel.
  struct Case {
    float slope, cross, minc, maxc;
    int cls;
  } cases[] = {
      {5, 2, 0, 0, 2},   {5, -2, 0, 0, 5},  {5, 0.5, 0, 0, 4},  {1, 0, 2, 2, 1}, {1, 0, -2, 2, 3},
      {1, 0, 0, 2, 2},   {1, 0, -2, -2, 6}, {1, 0, -2, 0.5, 5}, {1, 0, 0, 0, 4}, {3, 9, 2, 2, 1},
      {NAN, 9, 0, 2, 2}, {1, 0, -1, -1, 4}, {1, 0, -2, -1, 5},
  };
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  std::vector<float> m(9 * n, 0);
  for (int i = 0; i < n; ++i) {
    m[i] = cases[i].slope;
    m[6 * n + i] = cases[i].cross;
    m[7 * n + i] = cases[i].minc;
    m[8 * n + i] = cases[i].maxc;
  }
  put<float>("m", m);
  put<uint8_t>("cls", std::vector<uint8_t>(n, 0));
  // Slope tolerance 3 (a slope equal to it is flat), curvature tolerance 1.
  EXPECT_EQ(said("vorn_topo_feature, m, cls, 3., 1., " + std::to_string(n) + "l, 1l"), "");
  std::vector<uint8_t> got = get<uint8_t>("CLS");
  for (int i = 0; i < n; ++i) EXPECT_EQ(got[i], cases[i].cls) << i;
}

// ---- texture statistics -------------------------------------------------------------------

TEST_F(Vorn, TextureStatisticsAgainstNumpyWindows) {
  put<double>("img", kTexImage, std::to_string(kTexCols) + ", " + std::to_string(kTexRows));
  std::string call = "t = vorn_texture_statistics(img, " + std::to_string(kTexKx) + ", " + std::to_string(kTexKy) +
                     ", " + std::to_string(kTexBins) + ", /range, /mean, /variance, /entropy, /skew)";
  EXPECT_EQ(said(call + " & help, t"), "T               DOUBLE    = Array[9, 7, 5]\n");
  std::vector<double> got = get<double>("T");
  ASSERT_EQ(got.size(), kTexPlanes.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], kTexPlanes[i], 1e-9) << i;
  // Only SKEW: one plane, the skew plane.
  said("s = vorn_texture_statistics(img, 3, 5, 4, /skew)");
  std::vector<double> skew = get<double>("S");
  const size_t plane = static_cast<size_t>(kTexCols * kTexRows);
  ASSERT_EQ(skew.size(), plane);
  for (size_t i = 0; i < plane; ++i) EXPECT_NEAR(skew[i], kTexPlanes[4 * plane + i], 1e-9);
}

TEST_F(Vorn, TextureStatisticsEdgeCases) {
  // Masked pixels and the border read 0; MASK_PTR of -1 masks nothing.
  run("img = findgen(7, 5) ^ 1.5");
  said("a = vorn_texture_statistics(img, 3, 3, 2, /mean, mask_ptr=[-1, -1])");
  said("b = vorn_texture_statistics(img, 3, 3, 2, /mean, mask_ptr=[9, -1, 1000, -5])");
  std::vector<double> a = get<double>("A"), b = get<double>("B");
  ASSERT_EQ(a.size(), 35u);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      bool border = x == 0 || y == 0 || x == 6 || y == 4;
      if (border) {
        EXPECT_EQ(a[y * 7 + x], 0.0);
      } else {
        EXPECT_NE(a[y * 7 + x], 0.0);
      }
      EXPECT_EQ(b[y * 7 + x], y * 7 + x == 9 ? 0.0 : a[y * 7 + x]);
    }
  // 9 values in 3 bins of 3 each: every pb is 1, entropy 0; a window of
  // equal values: range, variance, entropy 0.
  run("img = [[0., 0, 0, 0], [1, 1, 1, 1], [2, 2, 2, 2], [5, 5, 5, 5]]");
  said("e = vorn_texture_statistics(img, 3, 3, 3, /entropy, /range)");
  std::vector<double> e = get<double>("E");
  EXPECT_EQ(e[16 + 1 * 4 + 1], 0.0);  // entropy at (1, 1)
  EXPECT_EQ(e[1 * 4 + 1], 2.0);       // range at (1, 1)
  run("img = replicate(3d, 5, 5)");
  said("e = vorn_texture_statistics(img, 3, 3, 3, /entropy, /range, /variance)");
  e = get<double>("E");
  for (int q = 0; q < 3; ++q) EXPECT_NEAR(e[q * 25 + 12], 0, 1e-12);
  // All values -1e35: the maximum keeps its start -1e34.
  run("img = replicate(-1d35, 5, 5)");
  said("e = vorn_texture_statistics(img, 3, 3, 3, /range)");
  EXPECT_NEAR(get<double>("E")[12], 9e34, 1e20);
}

TEST_F(Vorn, TextureStatisticsRefusals) {
  struct Case {
    std::string call, text;
  } cases[] = {
      {"vorn_texture_statistics(fltarr(3, 3), 3, 3, 2, /mean)",
       "Error: Image row dimension is too small for the kernel y size."},
      {"vorn_texture_statistics(fltarr(9), 3, 3, 2, /mean)",
       "Error: The passed in image data must be a 2 dimensional array."},
      {"vorn_texture_statistics(fltarr(2, 2, 2), 99, 99, 2, /mean)",
       "Error: The passed in image data must be a 2 dimensional array."},
      {"vorn_texture_statistics(fltarr(3, 9), 3, 3, 2, /mean)",
       "Error: Image col dimension is too small for the kernel x size."},
      {"vorn_texture_statistics(fltarr(9, 9), 2, 3, 2, /mean)", "Error: Kx must be odd."},
      {"vorn_texture_statistics(fltarr(9, 9), 3, 4, 2, /mean)", "Error: Ky must be odd."},
      {"vorn_texture_statistics(fltarr(9, 9), 3, 3, 2)",
       "Error: At least one keyword must be set: range, mean, variance, entropy, skew."},
      {"vorn_texture_statistics(fltarr(9, 9), 3, 3, 2, mean=0)",
       "Error: At least one keyword must be set: range, mean, variance, entropy, skew."},
      {"vorn_texture_statistics(fltarr(9, 9), 3, 3, 0, /entropy)", "Error: Number of bins must be greater than 0."},
      {"vorn_texture_statistics(5, 3, 3, 2, /mean)", "Expression must be an array in this context"},
      {"vorn_texture_statistics(fltarr(9, 9), [3], 3, 2, /mean)", "Expression must be a scalar in this context"},
      {"vorn_texture_statistics(fltarr(9, 9), 3, 3, 2, /mean, mask_ptr=4)",
       "Expression must be an array in this context"},
  };
  for (const Case &c : cases) {
    std::string out = said("r = 0 & r = " + c.call + " & print, 'reached'");
    EXPECT_NE(out.find(c.text), std::string::npos) << c.call << ": " << out;
    EXPECT_EQ(out.find("reached"), std::string::npos) << c.call;
  }
}

// ---- class majority ---------------------------------------------------------------------------

struct Majority {
  std::vector<int32_t> image, change;
  int ns, nl, kx, ky, rule, weight;
};

std::string majority_call(const Majority &m, const std::string &extra = "") {
  Vorn::put<int32_t>("img", m.image);
  Vorn::put<int32_t>("chg", m.change.empty() ? std::vector<int32_t>{0} : m.change);
  Vorn::put<int32_t>("res", std::vector<int32_t>(m.image.size(), -99));
  run("wv = lonarr(" + std::to_string(m.kx * m.ky) + ") & wd = wv & wc = ulonarr(" + std::to_string(m.kx * m.ky) +
      ")");
  return "vorn_class_majority, img, chg, " + std::to_string(m.change.size()) + "l, res, wv, wd, wc, " +
         std::to_string(m.rule) + "l, " + std::to_string(m.ns) + "l, " + std::to_string(m.nl) + "l, " +
         std::to_string(m.kx) + "l, " + std::to_string(m.ky) + "l, " + std::to_string(m.weight) + "l" + extra;
}

TEST_F(Vorn, ClassMajorityRules) {
  struct Case {
    Majority m;
    int at;
    int32_t want;
  } cases[] = {
      // Empty list: a copy.
      {{{1, 2, 3, 4}, {}, 2, 2, 3, 3, 0, 0}, 3, 4},
      // kx = ky = 2 window 7, 5, 7, 5, centre 5 (the last position): the tie
      // goes to the centre class.
      {{{7, 5, 7, 5}, {5}, 2, 2, 2, 2, 0, 0}, 3, 5},
      // kx = 5, ky = 1: 7, 3, 5, 7, 3 around centre 5: 7 and 3 tie, 7 first.
      {{{7, 3, 5, 7, 3}, {5}, 5, 1, 5, 1, 0, 0}, 2, 7},
      // Centre weight 2: the centre class 5 (once) beats 7 (three times)... not
      // quite: 1 + 2 = 3 ties 3, the centre wins.
      {{{7, 7, 5, 7, 1}, {5}, 5, 1, 5, 1, 0, 2}, 2, 5},
      {{{7, 7, 5, 7, 7}, {5}, 5, 1, 5, 1, 0, 2}, 2, 7},
      // Minority, weight 0: a class met once replaces the centre class…
      {{{7, 7, 5, 5, 3}, {5}, 5, 1, 5, 1, 1, 0}, 2, 3},
      // …unless the centre class occurs once only too (tie to the centre).
      {{{7, 7, 5, 3, 7}, {5}, 5, 1, 5, 1, 1, 0}, 2, 5},
      // A class not in the list stays.
      {{{7, 7, 4, 7, 7}, {5}, 5, 1, 5, 1, 0, 0}, 2, 4},
      // Clamped window at the corner: (0, 0) of a 3 x 3 with 3 x 3 window
      // sees itself four times.
      {{{5, 1, 1, 1, 2, 2, 1, 2, 2}, {5}, 3, 3, 3, 3, 0, 0}, 0, 5},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(said(majority_call(c.m)), "");
    std::vector<int32_t> got = get<int32_t>("RES");
    EXPECT_EQ(got[static_cast<size_t>(c.at)], c.want) << c.at;
    for (size_t i = 0; i < got.size(); ++i) {
      bool listed = false;
      for (int32_t v : c.m.change) listed |= v == c.m.image[i];
      if (!listed) {
        EXPECT_EQ(got[i], c.m.image[i]) << i;
      }
    }
  }
}

TEST_F(Vorn, ClassMajorityProgressAndAbort) {
  Majority m{{1, 2, 3, 4, 5, 6}, {}, 3, 2, 1, 1, 0, 0};
  // Progress from 10 to 70 over six pixels.
  run("p = fltarr(1)");
  EXPECT_EQ(said(majority_call(m, ", p, 10, 70")), "");
  EXPECT_EQ(get<float>("P")[0], 70.0f);
  // A block of 1034 bytes with its last byte set stops before the first
  // pixel: nothing written, progress untouched.
  for (int n : {1034, 4241}) {
    run("p = bytarr(" + std::to_string(n) + ") & p[" + std::to_string(n - 1) + "] = 1 & p[0:3] = 7");
    said(majority_call(m, ", p"));
    EXPECT_EQ(get<int32_t>("RES"), std::vector<int32_t>(6, -99)) << n;
    EXPECT_EQ(get<uint8_t>("P")[0], 7) << n;
  }
  // 1035 elements: no abort byte.
  run("p = bytarr(1035) & p[1034] = 1 & p[1033] = 1");
  said(majority_call(m, ", p"));
  EXPECT_EQ(get<int32_t>("RES"), m.image);
  float progress;
  std::memcpy(&progress, get<uint8_t>("P").data(), 4);
  EXPECT_EQ(progress, 100.0f);
  // A LONG block of 1034 elements: the byte at offset 1033.
  run("p = lonarr(1034) & p[258] = 256");  // bytes 1032..1035: 0, 1, 0, 0
  said(majority_call(m, ", p"));
  EXPECT_EQ(get<int32_t>("RES"), std::vector<int32_t>(6, -99));
  // The optional scalars must be scalars.
  run("p = fltarr(1)");
  std::string out = said(majority_call(m, ", p, [1, 2]"));
  EXPECT_NE(out.find("Expression must be a scalar in this context"), std::string::npos) << out;
}

// ---- autocorrelation -----------------------------------------------------------------------------

void put_autocorr(int nlag) {
  Vorn::put<double>("img", kAcImage);
  run("dir = [1l, 1, 1, 1, 0, 1, 1, 1, 1] & cnt = dblarr(" + std::to_string(4 * nlag) +
      ") & mom = cnt & pr = dblarr(" + std::to_string(2 * nlag) + ")");
}
std::string autocorr_call(int lag, const std::string &out) {
  char buf[512];
  std::snprintf(
      buf, sizeof buf,
      "vorn_autocorrelate, img, 5l, 4l, 0l, 0l, 4l, 3l, dir, %dl, %.17gd, %.17gd, %.17gd, 9d, cnt, mom, pr, %s", lag,
      kAcN, kAcMean, kAcSd, out.c_str());
  return buf;
}

void expect_near(const std::vector<double> &got, const std::vector<double> &want, double tol, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i]))) << what << " " << i;
}

TEST_F(Vorn, AutocorrelateGlobalSums) {
  for (int lag : {2, -2}) {
    put_autocorr(2);
    run("loc = 0 & void = temporary(loc)");
    EXPECT_EQ(said(autocorr_call(lag, "loc")), "");
    bool plain = lag > 0;
    expect_near(get<double>("CNT"), plain ? kAcGlobalPlainCounts : kAcGlobalCumulativeCounts, 1e-12, "counts");
    expect_near(get<double>("MOM"), plain ? kAcGlobalPlainMoments : kAcGlobalCumulativeMoments, 1e-12, "moments");
    expect_near(get<double>("PR"), plain ? kAcGlobalPlainPairs : kAcGlobalCumulativePairs, 1e-12, "pairs");
  }
  // Sums are added to what the caller gave.
  put_autocorr(2);
  run("cnt[*] = 1 & loc = 0 & void = temporary(loc)");
  said(autocorr_call(2, "loc"));
  EXPECT_NEAR(get<double>("CNT")[3], kAcGlobalPlainCounts[3] + 1, 1e-12);
}

TEST_F(Vorn, AutocorrelateLocalIndicators) {
  for (int lag : {2, -2}) {
    put_autocorr(2);
    run("loc = replicate(-7., 5, 4, 6)");
    EXPECT_EQ(said(autocorr_call(lag, "loc")), "");
    bool plain = lag > 0;
    std::vector<float> got = get<float>("LOC");
    const std::vector<double> &want = plain ? kAcLocalPlainPlanes : kAcLocalCumulativePlanes;
    for (size_t i = 0; i < got.size(); ++i) {
      if (kAcImage[i % 20] == 9) {
        EXPECT_EQ(got[i], -7.0f) << i;  // no-data pixels keep what was there
      } else {
        EXPECT_NEAR(got[i], want[i], 1e-5 * std::max(1.0, std::fabs(want[i]))) << lag << " " << i;
      }
    }
    expect_near(get<double>("CNT"), plain ? kAcLocalPlainCounts : kAcLocalCumulativeCounts, 1e-12, "counts");
  }
  // The pixel itself as its only neighbour: SI = zv^2, SC = 0, SG = zv; in
  // the global mode no pair is counted but n is.
  put_autocorr(1);
  run("dir = [0l, 0, 0, 0, 1, 0, 0, 0, 0] & loc = fltarr(5, 4, 3)");
  said(autocorr_call(1, "loc"));
  std::vector<float> loc = get<float>("LOC");
  double zv = (kAcImage[0] - kAcMean) / kAcSd;
  EXPECT_NEAR(loc[0], zv * zv, 1e-5);
  EXPECT_EQ(loc[20], 0.0f);
  EXPECT_NEAR(loc[40], zv / std::sqrt((kAcN - 2) / (kAcN - 2)), 1e-5);
  run("loc = 0 & void = temporary(loc) & cnt[*] = 0 & pr[*] = 0");
  said(autocorr_call(1, "loc"));
  EXPECT_EQ(get<double>("PR"), (std::vector<double>{0, 0}));
  EXPECT_EQ(get<double>("CNT")[0], 19.0);  // 19 valid pixels, one neighbour each
}

// ---- point in polygon ---------------------------------------------------------------------------

TEST_F(Vorn, PointInPolygonUnitSquare) {
  run("sq = [[0, 0], [1, 0], [1, 1], [0, 1]]");
  struct Case {
    const char *x, *y;
    long want;
  } cases[] = {{"0.5", "0.5", 1},    {"1.5", "0.5", 0}, {"0.5", "0", 1}, {"0.5", "1", 0},
               {"0.5d", "-1e-9", 0}, {"0", "0.5", 1},   {"1", "0.5", 0}};
  for (const Case &c : cases)
    EXPECT_EQ(number(std::string("print, vorn_point_in_polygon(sq, ") + c.x + ", " + c.y + ")"), c.want)
        << c.x << "," << c.y;
  EXPECT_EQ(run("help, vorn_point_in_polygon(sq, 0.5, 0.5)"), "<Expression>    LONG      =            1\n");
}

TEST_F(Vorn, PointInPolygonAgainstShapely) {
  const std::vector<double> *polys[] = {&kPolygon0, &kPolygon1, &kPolygon2};
  for (int i = 0; i < 3; ++i) {
    put<double>("poly" + std::to_string(i), *polys[i], "2, " + std::to_string(polys[i]->size() / 2));
  }
  put<double>("pts", kPipPoints);
  for (size_t k = 0; k < kPipInside.size(); ++k) {
    run("r = vorn_point_in_polygon(poly" + std::to_string(kPipPolygon[k]) + ", pts[" + std::to_string(2 * k) +
        "], pts[" + std::to_string(2 * k + 1) + "])");
    JIX_VPTR r = JIX_GetVarAddr("R");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value.l, kPipInside[k]) << "point " << k << " of polygon " << kPipPolygon[k];
  }
}

TEST_F(Vorn, PointInPolygonBadShapes) {
  for (std::string poly : {"fltarr(3, 4)", "fltarr(2)", "fltarr(2, 2, 2)"}) {
    std::string out = said("print, vorn_point_in_polygon(" + poly + ", 0, 0)");
    EXPECT_NE(out.find("Array must have dimensions of [2, n]"), std::string::npos) << poly << ": " << out;
    EXPECT_EQ(out.substr(out.size() - 3), " 0\n") << poly << ": " << out;
  }
  std::string out = said("r = vorn_point_in_polygon(3, 0, 0) & print, 'reached'");
  EXPECT_NE(out.find("Expression must be an array in this context"), std::string::npos) << out;
  EXPECT_EQ(out.find("reached"), std::string::npos);
}

// ---- refusals of the procedures' arrays ----------------------------------------------------------

TEST_F(Vorn, TooSmallOrMistypedArraysAreRefused) {
  std::vector<int32_t> codes, offsets, counts;
  fill_tables(codes, offsets, counts);
  put<int32_t>("codes", codes);
  put<int32_t>("offs", offsets);
  put<int32_t>("counts", counts);
  run("t = bytarr(256) & src = bytarr(12) & dst = bytarr(12) & dst3 = bytarr(36)");
  TopoInputs::put_design();
  run("z = fltarr(12) & out = fltarr(120) & f9 = fltarr(108) & cls = bytarr(12)");
  run("img = lonarr(6) & chg = [1l] & res = lonarr(6) & wv = lonarr(3) & wd = lonarr(3) & wc = ulonarr(3)");
  run("aimg = dblarr(20) & dir = lonarr(9) & cnt = dblarr(8) & mom = dblarr(8) & pr = dblarr(4) & "
      "loc = fltarr(120)");
  const std::string fill = "vorn_nd_fill_image_8bit, ";
  const std::string resize = "vorn_resize_with_aggregate, ";
  struct Case {
    std::string call, text;
  } cases[] = {
      {fill + "bytarr(11), dst, codes, offs, counts, 4l, 3l",
       "Argument 1 must be a BYTE array of at least n elements."},
      {fill + "src, bytarr(11), codes, offs, counts, 4l, 3l",
       "Argument 2 must be a BYTE array of at least n elements."},
      {fill + "src, dst, codes[0:254], offs, counts, 4l, 3l",
       "Argument 3 must be a LONG array of at least 256 elements."},
      {fill + "src, dst, float(codes), offs, counts, 4l, 3l",
       "Argument 3 must be a LONG array of at least 256 elements."},
      {fill + "src, dst, codes, offs[0:25], counts, 4l, 3l",
       "Argument 4 must be a LONG array of at least 9*(largest code) elements."},
      {fill + "src, dst, codes, offs, counts[0:1], 4l, 3l",
       "Argument 5 must be a LONG array of at least (largest code) elements."},
      {fill + "src, 5b, codes, offs, counts, 4l, 3l", "Argument 2 must be a BYTE array of at least n elements."},
      {"vorn_nd_fill_image_24bit, src, dst, codes, offs, counts, 4l, 3l, t, t, t",
       "Argument 2 must be a BYTE array of at least 3*n elements."},
      {"vorn_nd_fill_image_24bit, src, dst3, codes, offs, counts, 4l, 3l, t, t, t[0:9]",
       "Argument 10 must be a BYTE array of at least 256 elements."},
      {resize + "dblarr(5), dblarr(2), dblarr(4), [1d, 1], 3l, 2l, 3l, 2l, 1d",
       "Argument 1 must be an array of at least R*C elements."},
      {resize + "dblarr(6), dblarr(1), dblarr(4), [1d, 1], 3l, 2l, 3l, 2l, 1d",
       "Argument 2 must be a DOUBLE array of at least K elements."},
      {resize + "complexarr(6), dblarr(2), dblarr(4), [1d, 1], 3l, 2l, 3l, 2l, 1d",
       "Argument 2 must be a DOUBLE array of at least 2*K elements."},
      {resize + "dblarr(6), dblarr(2), dblarr(3), [1d, 1], 3l, 2l, 1l, 2l, 3d",
       "Argument 3 must be a DOUBLE array of at least max(Q, ceil(F)+1) elements."},
      {resize + "dblarr(6), dblarr(2), dblarr(2), [1d, 1], 3l, 2l, 3l, 2l, 1d",
       "Argument 3 must be a DOUBLE array of at least max(Q, ceil(F)+1) elements."},
      {resize + "dblarr(6), dblarr(2), dblarr(4), [1d], 3l, 2l, 3l, 2l, 1d",
       "Argument 4 must be a DOUBLE array of at least R elements."},
      {"vorn_topo_measure, z, fltarr(119), c, m, b, x0, x1, x2, x3, x4, win, 1., 4l, 3l, 5l, 5l, light",
       "Argument 2 must be a FLOAT array of at least 10*ns*nl elements."},
      {"vorn_topo_measure, z, out, c, m[0:34], b, x0, x1, x2, x3, x4, win, 1., 4l, 3l, 5l, 5l, light",
       "Argument 4 must be a DOUBLE array of at least 36 elements."},
      {"vorn_topo_measure, z, out, c, m, b, x0, x1, x2, x3, x4[0:23], win, 1., 4l, 3l, 5l, 5l, light",
       "Argument 10 must be a FLOAT array of at least kx*ky elements."},
      {"vorn_topo_measure, z, out, c, m, b, x0, x1, x2, x3, x4, win, 1., 4l, 3l, 5l, 5l, light[0:1]",
       "Argument 17 must be a FLOAT array of at least 3 elements."},
      {"vorn_topo_feature, f9[0:106], cls, 1., 1., 4l, 3l",
       "Argument 1 must be a FLOAT array of at least 9*n elements."},
      {"vorn_class_majority, img, chg, 2l, res, wv, wd, wc, 0l, 3l, 2l, 3l, 1l, 0l",
       "Argument 2 must be a LONG array of at least the count of argument 3 elements."},
      {"vorn_class_majority, img, chg, 1l, res[0:4], wv, wd, wc, 0l, 3l, 2l, 3l, 1l, 0l",
       "Argument 4 must be a LONG array of at least ns*nl elements."},
      {"vorn_class_majority, img, chg, 1l, res, wv, wd, float(wc), 0l, 3l, 2l, 3l, 1l, 0l",
       "Argument 7 must be a LONG or ULONG array of at least kx*ky elements."},
      {"vorn_class_majority, img, chg, 1l, res, wv, wd, wc, 0l, 3l, 2l, 3l, 2l, 0l",
       "Argument 5 must be a LONG array of at least kx*ky elements."},
      {"vorn_class_majority, img, chg, 1l, res, wv, wd, wc, 0l, 3l, 2l, 3l, 1l, 0l, bytarr(3)",
       "Argument 14 must be an array of at least 4 bytes."},
      {"vorn_autocorrelate, aimg, 5l, 4l, 0l, 0l, 4l, 3l, dir, 3l, 20d, 0d, 1d, 0d, cnt, mom, pr, loc",
       "Argument 14 must be a DOUBLE array of at least 4*nlag elements."},
      {"vorn_autocorrelate, aimg, 5l, 4l, 0l, 0l, 4l, 3l, dir, 2l, 20d, 0d, 1d, 0d, cnt, mom, pr[0:2], loc",
       "Argument 16 must be a DOUBLE array of at least 2*nlag elements."},
      {"vorn_autocorrelate, aimg, 5l, 4l, 0l, 0l, 4l, 3l, dir, 2l, 20d, 0d, 1d, 0d, cnt, mom, pr, loc[0:118]",
       "Argument 17 must be a FLOAT array of at least 3*nlag*ns*nl elements."},
      {"vorn_autocorrelate, aimg[0:18], 5l, 4l, 0l, 0l, 4l, 3l, dir, 2l, 20d, 0d, 1d, 0d, cnt, mom, pr, loc",
       "Argument 1 must be a DOUBLE array of at least ns*nl elements."},
  };
  for (const Case &c : cases) {
    std::string out = said(c.call + " & print, 'reached'");
    EXPECT_NE(out.find("Error: " + c.text), std::string::npos) << c.call << ": " << out;
    EXPECT_EQ(out.find("reached"), std::string::npos) << c.call;
  }
}

// A rectangle reaching outside the image is visited where it lies inside.
TEST_F(Vorn, AutocorrelateRectangleOutsideTheImageIsNotRead) {
  run("aimg = dindgen(20) & dir = replicate(1l, 9) & cnt = dblarr(4) & mom = dblarr(4) & pr = dblarr(2) & "
      "loc = fltarr(20, 3)");
  EXPECT_EQ(
      said("vorn_autocorrelate, aimg, 5l, 4l, -3l, -2l, 40l, 30l, dir, 1l, 20d, 9.5d, 1d, 0d, cnt, mom, pr, loc"),
      "");
  EXPECT_EQ(get<double>("CNT")[3], 20.0);
}

}  // namespace
