// SHADE_SURF: the shading of small surfaces against numpy
// (shade_surf_reference.py) on recording devices with and without depth,
// the image rectangle and its reduction on PostScript (read back from the
// file, which ghostscript must accept), SHADES, IMAGE, MIN_VALUE and
// MAX_VALUE, the shade scale, vertices without a normal, and a golden Z
// picture (golden/shade_surf_*.png; with JIX_REGENERATE_GOLDEN=1 it
// is written instead, to be looked at before it is committed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/surface/polyshad.hpp"
#include "dgraphics/surface/surface.hpp"
#include "support/call.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace {

#include "shade_surf_reference_table.inc"

constexpr int kWidth = 64, kHeight = 48;

// Runs statements made up as a string; what they printed.
struct Statements : jixtest::StatementTest {
  using StatementTest::run;
};
std::string run_text(const std::string &statements) { return Statements::run(statements.c_str()); }

// What the recording devices received.
struct Transfer {
  int x, y, width, height;
  std::vector<UCHAR> data;
};
struct Triangle {
  std::vector<long> x, y, colors;
  std::vector<float> z;
};
std::vector<Transfer> &transfers() {
  static std::vector<Transfer> log;
  return log;
}
std::vector<Triangle> &triangles() {
  static std::vector<Triangle> log;
  return log;
}

// What the recording device received, as the tests read it: the images
// written, and the triangles with their vertex colours (-1 in a fill of
// another kind) and z (NaN without).
void collect_recording() {
  for (const jixtest::RecordedTransfer &t : jixtest::recording().transfers)
    if (t.write) {
      const size_t n = std::min(t.data.size(), static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
      transfers().push_back({t.x, t.y, t.width, t.height,
                             std::vector<UCHAR>(t.data.begin(), t.data.begin() + static_cast<std::ptrdiff_t>(n))});
    }
  for (const jixtest::RecordedFill &f : jixtest::recording().fills) {
    Triangle t;
    for (size_t k = 0; k < f.x.size(); ++k) {
      t.x.push_back(f.x[k]);
      t.y.push_back(f.y[k]);
      t.colors.push_back(f.style == JIX_GR_FILL_VERTEX_COLORS && k < f.colors.size() ? f.colors[k] : -1);
      t.z.push_back(f.z.empty() ? NAN : static_cast<float>(f.z[k]));
    }
    triangles().push_back(t);
  }
}

// Devices of 64 x 48 pixels, one drawing images and one with depth.
jixtest::RecorderOptions recorder_options(JIX_LONG flags) {
  jixtest::RecorderOptions o = jixtest::recorder_of_size(
      kWidth, kHeight, 4, 6, 10,
      jixtest::kRecordDraw | jixtest::kRecordErase | jixtest::kRecordPixels | jixtest::kRecordPolyfill);
  o.flags = flags;
  o.aspect = static_cast<float>(kWidth) / kHeight;
  return o;
}

class ShadeSurfReference : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("SSURFREC", recorder_options(0)), nullptr);
    ASSERT_NE(jixtest::recording_device("SSURFRECZ", recorder_options(JIX_D_DEPTH)), nullptr);
    run("set_shading, light=[0, 0, 1], values=[0, 0]");
    run("!p.multi = 0 & !p.t3d = 0 & !x.range = 0 & !y.range = 0 & !z.range = 0 & !p.background = 0");
  }
  void TearDown() override {
    JIX_PLOT_STATE &s = jix::plot_state();
    s.attr.transform = nullptr;
    s.shades = nullptr;
    s.image = nullptr;
    s.max_value_given = 0;
    run("set_plot, 'z'");
  }

  // Shades the case's grid through its matrix on the device named, as
  // SHADE_SURF does once its axes are set up.
  void shade(const ReferenceCase &c, const char *device, JIX_VPTR image) {
    ASSERT_EQ(run_text(std::string("set_plot, '") + device + "'"), "");
    // A plot without data leaves the working state set up for this device.
    ASSERT_EQ(run("shade_surf, findgen(2, 2), /nodata"), "");
    JIX_PLOT_STATE &s = jix::plot_state();
    std::copy_n(c.matrix, 16, matrix_);
    z_.assign(c.z, c.z + c.nx * c.ny);
    s.attr.transform = matrix_;
    const double ranges[3][2] = {
        {0, static_cast<double>(c.nx - 1)}, {0, static_cast<double>(c.ny - 1)}, {c.zrange[0], c.zrange[1]}};
    for (int a = 0; a < 3; ++a) {
      s.axis[a].type = 0;
      s.axis[a].crange[0] = ranges[a][0];
      s.axis[a].crange[1] = ranges[a][1];
    }
    s.max_value_given = c.max_given;
    s.max_value = c.max_value;
    s.min_value_given = 0;
    s.pixels = 400;
    s.plot.background = 0;
    s.image = image;
    s.shades = nullptr;
    if (c.shades) {
      JIX_MEMINT dims[2] = {c.nx, c.ny};
      auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempArray(JIX_TYP_LONG, 2, dims, JIX_ARR_FILL_NONE, &shades_));
      for (long k = 0; k < c.nx * c.ny; ++k) d[k] = static_cast<JIX_LONG>(c.shades[k]);
      s.shades = shades_;
    }
    JIX_GR_GRID grid{};
    grid.nx = c.nx;
    grid.ny = c.ny;
    grid.data[0] = z_.data();
    grid.precision = 1;
    grid.ndims[0] = 2;
    std::copy_n(c.matrix, 16, grid.matrix);
    transfers().clear();
    triangles().clear();
    jixtest::recording().clear();
    JIX_ShadeSurfDraw(&grid);
    collect_recording();
    if (shades_) JIX_Deltmp(shades_);
    shades_ = nullptr;
    s.shades = nullptr;
    s.image = nullptr;
  }

  double matrix_[16] = {};
  std::vector<double> z_;
  JIX_VPTR shades_ = nullptr;
};

TEST_F(ShadeSurfReference, TheImageMatchesTheReference) {
  for (const ReferenceCase &c : kReferenceCases) {
    jixtest::Named image;
    shade(c, "SSURFREC", &image.var);
    // IMAGE receives the picture, and TV shows it at the rectangle's corner.
    ASSERT_TRUE(image.var.flags & JIX_VAR_ARRAY) << c.name;
    ASSERT_EQ(image.var.type, JIX_TYP_BYTE) << c.name;
    const JIX_ARRAY *a = image.var.value.arr;
    ASSERT_EQ(a->n_dim, 2) << c.name;
    ASSERT_EQ(a->dim[0], c.size[0]) << c.name;
    ASSERT_EQ(a->dim[1], c.size[1]) << c.name;
    ASSERT_EQ(transfers().size(), 1u) << c.name;
    const Transfer &t = transfers()[0];
    EXPECT_EQ(t.x, c.corner[0]) << c.name;
    EXPECT_EQ(t.y, c.corner[1]) << c.name;
    EXPECT_EQ(t.width, c.size[0]) << c.name;
    EXPECT_EQ(t.height, c.size[1]) << c.name;
    int differ = 0, painted = 0;
    for (long k = 0; k < c.size[0] * c.size[1]; ++k) {
      const int got = a->data[k], want = c.image[k];
      painted += want != 0;
      EXPECT_EQ(t.data[static_cast<size_t>(k)], a->data[k]);
      if (std::abs(got - want) > 1 && ++differ <= 5)
        ADD_FAILURE() << c.name << " pixel (" << k % c.size[0] << ", " << k / c.size[0] << "): " << got << " want "
                      << want;
    }
    EXPECT_EQ(differ, 0) << c.name;
    EXPECT_GT(painted, c.size[0] * c.size[1] / 5) << c.name;
  }
}

TEST_F(ShadeSurfReference, TheDepthDeviceReceivesTheReferenceTriangles) {
  for (const ReferenceCase &c : kReferenceCases) {
    jixtest::Named image;
    shade(c, "SSURFRECZ", &image.var);
    EXPECT_FALSE(image.var.flags & JIX_VAR_ARRAY) << c.name;  // no image on a depth device
    EXPECT_TRUE(transfers().empty()) << c.name;
    ASSERT_EQ(static_cast<long>(triangles().size()), c.n_triangles) << c.name;
    for (long k = 0; k < c.n_triangles; ++k) {
      const long *want = c.triangles + 9 * k;
      const Triangle &t = triangles()[static_cast<size_t>(k)];
      ASSERT_EQ(t.x.size(), 3u);
      for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(t.x[v], want[v]) << c.name << " triangle " << k;
        EXPECT_EQ(t.y[v], want[3 + v]) << c.name << " triangle " << k;
        // A grey: the same shade in the three bytes, within one of the reference.
        EXPECT_EQ(t.colors[v] % 65793, 0) << c.name;
        EXPECT_LE(std::abs(t.colors[v] / 65793 - want[6 + v] / 65793), 1) << c.name << " triangle " << k;
        EXPECT_GE(t.z[v], 0.0f);
        EXPECT_LE(t.z[v], 1.0f);
      }
    }
  }
}

TEST(ShadeSurfVertexShades, LightDepthCueAndTheBaseShade) {
  JIX_ShadeParamsCurrent();
  JIX_SHADING &sh = jix::shade_current();
  const JIX_SHADING saved = sh;
  sh.light[0] = 0;
  sh.light[1] = 0;
  sh.light[2] = 1;
  sh.top = 254;
  sh.base = 50;
  sh.range = 226.66667f;
  const struct {
    JIX_SHADE_SURF_NORMAL sum;
    float z;
    float shade;
  } cases[] = {
      {{{0, 0, 2}, 2}, 1, 254},          // facing the light, nearest: capped at the top
      {{{0, 0, -3}, 3}, 1, 254},         // turned to face the viewer
      {{{0, 0, 1}, 1}, 0, 50 + 75},      // farthest: a third of the range (75.56)
      {{{1, 0, 1}, 2}, 0.25f, 50 + 80},  // 45 degrees: 0.7071 x 226.67 x (0.75 / 1.5) = 80.1
      {{{1, 0, 0}, 1}, 1, 50},           // edge-on: unlit
      {{{0, 0, 0}, 0}, 1, 50},           // no normal at all: the base shade, never -1
  };
  for (const auto &c : cases) {
    JIX_SHADE_SURF_VERTEX v{0, 0, c.z, -7};
    JIX_ShadeSurfVertexShades(&c.sum, &v, 1);
    EXPECT_EQ(v.shade, c.shade) << c.sum.n[0] << " " << c.sum.n[2] << " z " << c.z;
  }
  sh = saved;
}

TEST(ShadeSurfTriangle, NearerRowsOfAColumnAreNotPaintedOver) {
  // An 8 x 8 image: a near triangle, then a farther one overlapping it.
  std::vector<UCHAR> pixels(64, 0);
  std::vector<JIX_LONG> lowest(8, 7), highest(8, 0);
  JIX_SHADE_SURF_IMAGE im{pixels.data(), 8, 8, 0, 0, lowest.data(), highest.data()};
  const JIX_SHADE_SURF_VERTEX n1{0, 0, 0, 10}, n2{7, 0, 0, 10}, n3{0, 4, 0, 10};
  JIX_ShadeSurfTriangle(&n1, &n2, &n3, &im);
  const JIX_SHADE_SURF_VERTEX f1{0, 2, 0, 20}, f2{7, 2, 0, 20}, f3{0, 7, 0, 20}, f4{7, 7, 0, 20};
  JIX_ShadeSurfTriangle(&f1, &f2, &f3, &im);
  JIX_ShadeSurfTriangle(&f2, &f3, &f4, &im);
  // Column 0: rows 0..4 near, 5..7 far; column 6: row 0 near (4 x 1/7 = 0.57),
  // rows 2..7 far; row 1 of column 6 is in neither.
  const auto at = [&](int x, int y) { return static_cast<int>(pixels[static_cast<size_t>(y * 8 + x)]); };
  for (int y = 0; y <= 4; ++y) EXPECT_EQ(at(0, y), 10) << y;
  for (int y = 5; y <= 7; ++y) EXPECT_EQ(at(0, y), 20) << y;
  EXPECT_EQ(at(6, 0), 10);
  EXPECT_EQ(at(6, 1), 0);
  for (int y = 2; y <= 7; ++y) EXPECT_EQ(at(6, y), 20) << y;
  // A triangle with all three corners in one column, or with no column
  // between its corners, paints nothing.
  std::vector<UCHAR> before = pixels;
  const JIX_SHADE_SURF_VERTEX v1{3.2f, 0, 0, 99}, v2{3.8f, 5, 0, 99}, v3{3.2f, 7, 0, 99};
  JIX_ShadeSurfTriangle(&v1, &v2, &v3, &im);
  EXPECT_EQ(pixels, before);
}

class ShadeSurfRoutine : public jixtest::ZDeviceTest {
 protected:
  void SetUp() override {
    ZDeviceTest::SetUp();
    run("set_shading, light=[0, 0, 1], values=[0, 0]");
    run("!p.multi = 0 & !p.t3d = 0 & !x.range = 0 & !y.range = 0 & !z.range = 0 & !p.color = 255");
    run("!p.background = 0 & erase");
  }
  void TearDown() override {
    run("set_shading, values=[0, 0] & !p.t3d = 0");
    ZDeviceTest::TearDown();
  }
  // The count of each pixel value of the picture.
  static std::vector<long> histogram() {
    const JIX_DEVICE &d = jix::z_device();
    const UCHAR *px = jix::z_state().pixels;
    std::vector<long> h(256, 0);
    for (long i = 0; i < static_cast<long>(d.x_size) * d.y_size; ++i) h[px[i]]++;
    return h;
  }
  // The view straight down on the data: a flat surface faces the viewer.
  void view_from_above() { run("!p.t = 0 & for i = 0, 3 do !p.t[i, i] = 1"); }
};

constexpr const char *kNoAxes = ", xstyle=5, ystyle=5, zstyle=5";

TEST_F(ShadeSurfRoutine, AFlatSurfaceFacingTheLightIsShadedByItsDepth) {
  view_from_above();
  // z 0 of the range 0 .. 1: lit 226.67 x (0.5 / 1.5) = 75 above the base 50;
  // with VALUES [10, 100] 90 x (0.5 / 1.5) = 30 above 10.
  const struct {
    const char *values;
    int shade;
  } cases[] = {{"[0, 0]", 125}, {"[10, 100]", 40}};
  for (const auto &c : cases) {
    run("erase");
    ASSERT_EQ(run_text(std::string("set_shading, values=") + c.values), "");
    ASSERT_EQ(run_text(std::string("shade_surf, fltarr(6, 5), /t3d, zrange=[0, 1]") + kNoAxes), "");
    const std::vector<long> h = histogram();
    EXPECT_GT(h[static_cast<size_t>(c.shade)], 1000) << c.values;
    EXPECT_EQ(h[0] + h[static_cast<size_t>(c.shade)], 640L * 480) << c.values;
  }
}

TEST_F(ShadeSurfRoutine, ShadesGivenReplaceTheLight) {
  run("set_shading, light=[1, 0, 0]");  // would leave a tilted surface unlit
  ASSERT_EQ(run_text(std::string("shade_surf, sin(findgen(8, 8) / 5.0), shades=replicate(77, 8, 8)") + kNoAxes), "");
  const std::vector<long> h = histogram();
  EXPECT_GT(h[77], 1000);
  EXPECT_EQ(h[0] + h[77], 640L * 480);
}

TEST_F(ShadeSurfRoutine, MissingPointsLeaveHoles) {
  // A plane seen from above with one point in its middle set apart: above
  // MAX_VALUE, below MIN_VALUE or NaN, the cells around it keep only the
  // triangles whose corners are all valid.
  const auto covered = [&](const std::string &middle, const std::string &keywords) {
    run("erase");
    EXPECT_EQ(run_text("z = fltarr(9, 9) + 0.5 & z[4, 4] = " + middle +
                       " & shade_surf, z, az=0, ax=90, zrange=[0, 1]" + keywords + kNoAxes),
              "");
    return 640L * 480 - histogram()[0];
  };
  const long whole = covered("0.5", "");
  EXPECT_GT(whole, 10000);
  const struct {
    const char *middle, *keywords;
  } cases[] = {{"0.9", ", max_value=0.8"}, {"0.1", ", min_value=0.2"}, {"!values.f_nan", ""}};
  for (const auto &c : cases) {
    const long cut = covered(c.middle, c.keywords);
    EXPECT_LT(cut, whole) << c.middle;
    EXPECT_GT(cut, whole * 3 / 4) << c.middle;
  }
  // Given but not reached, the limits change nothing.
  EXPECT_EQ(covered("0.5", ", max_value=0.8, min_value=0.2"), whole);
}

TEST_F(ShadeSurfRoutine, GoldenPicture) {
  ASSERT_EQ(run("x = (findgen(24) - 11.5) ^ 2 & z = x # replicate(1, 24) + replicate(1, 24) # x & "
                "shade_surf, exp(-z / 36.0) + sin(findgen(24) / 2.5) # replicate(0.15, 24), az=40"),
            "");
  EXPECT_EQ(compare_golden("shade_surf_peak", "dgraphics/golden"), 0);
}

// The PostScript output of the statements (a file in the test's folder,
// named after the test, since tests run side by side), closed; its text.
// What the statements printed goes to printed.
std::string postscript(const std::string &statements, std::filesystem::path &path, std::string &printed) {
  std::string name = "shade_surf_";
  name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
  name += ".ps";
  path = std::filesystem::current_path() / name;
  std::filesystem::remove(path);
  EXPECT_EQ(run_text("set_plot, 'ps' & device, filename='" + path.string() + "'"), "");
  printed = run_text(statements);
  EXPECT_EQ(run_text("device, /close & set_plot, 'z'"), "");
  std::ifstream f(path, std::ios::binary);
  std::ostringstream text;
  text << f.rdbuf();
  return text.str();
}

class ShadeSurfPostScript : public jixtest::StatementTest {};

TEST_F(ShadeSurfPostScript, TheImageIsReducedToPixelsPerSideAndScaledBack) {
  // Seen from above, the data box fills the plot window: 2000 x 1500 units.
  run("!p.multi = 0 & !x.range = 0 & !y.range = 0 & !z.range = 0");
  run("!p.t = 0 & for i = 0, 3 do !p.t[i, i] = 1");
  const std::string common =
      "shade_surf, sin(findgen(10, 10) / 5.0), /t3d, xstyle=1, ystyle=1, zstyle=1, /device, "
      "position=[1000.5, 1000.5, 2999.5, 2500.5]";
  std::filesystem::path path;
  std::string printed;
  const std::string ps =
      postscript(common + ", image=a & " + common + ", image=b, pixels=1000 & help, a, b", path, printed);
  // 2000 units at most 400 pixels: r = (400 + 1999) / 400 = 5; PIXELS 1000: r 2.
  EXPECT_EQ(printed, "A               BYTE      = Array[400, 300]\nB               BYTE      = Array[1000, 750]\n");
  // The images as the file places them: translate, scale, size.
  const std::regex image(R"((\d+) (\d+) translate (\d+) (\d+) scale (\d+) (\d+) \d+ \[)");
  std::vector<std::vector<int>> found;
  for (auto it = std::sregex_iterator(ps.begin(), ps.end(), image); it != std::sregex_iterator(); ++it) {
    std::vector<int> v;
    for (int k = 1; k <= 6; ++k) v.push_back(std::stoi((*it)[k].str()));
    found.push_back(v);
  }
  const std::vector<std::vector<int>> want = {{1000, 1000, 2000, 1500, 400, 300},
                                              {1000, 1000, 2000, 1500, 1000, 750}};
  EXPECT_EQ(found, want);
  const std::string gs = "gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=nullpage '" + path.string() +
                         "' > /dev/null 2>&1";
  EXPECT_EQ(std::system(gs.c_str()), 0);
  run("!p.t = 0");
}

TEST_F(ShadeSurfPostScript, AVertexWithoutANormalTakesTheBaseShade) {
  // Two corners of the one cell coincide: its normal, taken at the leftmost
  // corner, is degenerate, so no vertex has a normal; the cell still covers
  // a triangle of the image.
  std::filesystem::path path;
  std::string printed;
  postscript(
      "shade_surf, fltarr(2, 2), [[0, 1], [0, 1]], [[0, 0], [0, 1]], background=0, image=a, az=0, ax=90 & "
      "print, max(a eq 50), max(a eq 255), max((a ne 0) * (a ne 50))",
      path, printed);
  // Some pixels of the base shade, none of 255 nor of any other shade.
  EXPECT_EQ(printed, "   1   0   0\n");
}

}  // namespace
