// The Z device's span walker against the fill as it was before it
// (gr_z_fill_previous.inc), pixel for pixel and depth for depth: a table of
// polygons in every fill source, pixel depth, graphics function and kind of
// z, over a picture and depth buffer of scrambled values so that the depth
// test goes both ways; a long run of random triangles; and SHADE_SURF and
// POLYSHADE of noisy data through the language, against the previous fill
// and against golden images read by Pillow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/raster/scan_edges.hpp"
#include "support/z_device.hpp"

namespace {
#include "gr_z_fill_previous.inc"

constexpr int kWidth = 64, kHeight = 48;

// How the device is set for a group of cases.
struct DeviceSetup {
  const char *name;
  const char *statements;
};

const DeviceSetup kSetups[] = {
    {"8 bits", "device, set_pixel_depth=8"},
    {"8 bits, xor", "device, set_pixel_depth=8, set_graphics_function=6"},
    {"8 bits, no depth buffering", "device, set_pixel_depth=8, z_buffering=0"},
    {"24 bits decomposed", "device, set_pixel_depth=24, decomposed=1"},
    {"24 bits through the colour map", "device, set_pixel_depth=24, decomposed=0"},
    {"24 bits decomposed, xor", "device, set_pixel_depth=24, decomposed=1, set_graphics_function=6"},
};

enum class Source { kSolid, kShade, kPattern, kPattern3, kNearest, kBilinear, kBilinear3, kThreshold };
const Source kSources[] = {Source::kSolid,   Source::kShade,    Source::kPattern,   Source::kPattern3,
                           Source::kNearest, Source::kBilinear, Source::kBilinear3, Source::kThreshold};
const char *source_name(Source s) {
  const char *names[] = {
      "solid", "shaded", "pattern", "3-channel pattern", "nearest", "bilinear", "3-channel bilinear", "transparent"};
  return names[static_cast<int>(s)];
}

enum class Depth { kNone, kFloat, kDouble };

constexpr int kBig = std::numeric_limits<int>::max(), kSmall = std::numeric_limits<int>::min() + 1;

struct Polygon {
  const char *name;
  std::vector<int> x, y;
};

// Shapes inside the picture, clipped at each of its edges and at all of
// them, slivers like the cells of a noisy surface, degenerate ones and
// huge ones (past the picture by the whole int range).
const std::vector<Polygon> &polygons() {
  static const std::vector<Polygon> table = {
      {"triangle", {5, 40, 20}, {4, 10, 37}},
      {"triangle from a flat bottom", {3, 50, 30}, {6, 6, 40}},
      {"triangle from a flat top", {3, 50, 30}, {40, 40, 2}},
      {"square", {10, 30, 30, 10}, {10, 10, 30, 30}},
      {"tall sliver", {20, 21, 20}, {-5, 60, 30}},
      {"leaning sliver", {2, 61, 3}, {1, 46, 2}},
      {"converging sides", {0, 1, 37}, {0, 0, 45}},
      {"converging sides, steep", {7, 8, 9}, {3, 3, 47}},
      {"clipped left", {-30, 20, 10}, {5, 20, 40}},
      {"clipped right", {40, 100, 50}, {5, 20, 40}},
      {"clipped below", {10, 50, 30}, {-20, 10, 30}},
      {"clipped above", {10, 50, 30}, {20, 30, 90}},
      {"clipped at every edge", {-40, 110, 20}, {-30, -10, 100}},
      {"covering the picture", {-1000, 2000, 2000, -1000}, {-1000, -1000, 2000, 2000}},
      {"on the picture's last column and line", {63, 63, 60}, {0, 47, 47}},
      {"just past the picture", {64, 70, 66}, {48, 50, 55}},
      {"huge triangle", {kSmall, kBig, 0}, {kSmall, kSmall, kBig}},
      {"huge sliver", {30, 31, 32}, {kSmall, kBig, 0}},
      {"huge, far left", {kSmall, -5, kSmall}, {0, 20, 40}},
      {"collinear", {5, 20, 35}, {5, 20, 35}},
      {"one line", {5, 20, 35}, {9, 9, 9}},
      {"one point", {12, 12, 12}, {12, 12, 12}},
      {"two vertices the same", {8, 8, 30}, {8, 8, 30}},
      {"one pixel", {12, 12, 13}, {12, 13, 12}},
      {"concave", {5, 55, 55, 30, 5}, {5, 5, 40, 15, 40}},
      {"star (even-odd)", {32, 40, 10, 54, 24}, {44, 4, 30, 30, 4}},
      {"bow tie", {5, 50, 50, 5}, {5, 40, 5, 40}},
      {"quadrilateral of a thick line", {4, 6, 58, 56}, {10, 8, 39, 41}},
      {"20 sides", {}, {}},
      {"20 sides, past the picture", {}, {}},
  };
  static bool made = false;
  if (!made) {
    made = true;
    auto &ring = const_cast<std::vector<Polygon> &>(table);
    for (int i = 0; i < 20; i++) {
      const double a = 2 * M_PI * i / 20, r = i % 2 ? 12 : 22;
      ring[ring.size() - 2].x.push_back(static_cast<int>(32 + r * std::cos(a)));
      ring[ring.size() - 2].y.push_back(static_cast<int>(24 + r * std::sin(a)));
      ring[ring.size() - 1].x.push_back(static_cast<int>(32 + 3 * r * std::cos(a)));
      ring[ring.size() - 1].y.push_back(static_cast<int>(24 + 3 * r * std::sin(a)));
    }
  }
  return table;
}

// A pattern of 5 x 3 texels, one or three channels, with zeros to be
// transparent.
const UCHAR kPattern1[15] = {0, 40, 80, 120, 160, 200, 240, 0, 30, 60, 90, 0, 150, 180, 210};
const UCHAR kPattern3[45] = {0,   0,   0,   10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 120,
                             130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240, 250, 5,   15,
                             0,   0,   0,   45,  55,  65,  75,  85,  95,  105, 115, 125, 135, 145, 155};

// The fill record of one case and the vertex arrays it points at.
struct Record {
  JIX_GR_ATTR attr{};
  JIX_GR_POLY_ATTR poly{};
  std::vector<float> z, tex, inv_w;
  std::vector<double> zd;
  std::vector<JIX_LONG> colors;

  Record(Source source, Depth depth, int n, bool packed, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    attr.color = packed ? 0x305070 : 77;
    poly.attr = &attr;
    for (int i = 0; i < n; i++) {
      // Some z lie outside [0, 1] (held to it) and one is not a number.
      const float zv = i == 3 ? std::nanf("") : unit(rng) * 1.4f - 0.2f;
      z.push_back(zv);
      zd.push_back(static_cast<double>(zv) + 1e-9);
      colors.push_back(packed ? static_cast<JIX_LONG>(rng() & 0xFFFFFF) : static_cast<JIX_LONG>(rng() % 256));
      tex.push_back(unit(rng) * 5);
      tex.push_back(unit(rng) * 3);
      inv_w.push_back(0.25f + unit(rng) * 2);
    }
    if (depth == Depth::kFloat) poly.z = z.data();
    if (depth == Depth::kDouble) {
      poly.z = zd.data();
      poly.z_double = 1;
    }
    const bool three = source == Source::kPattern3 || source == Source::kBilinear3;
    switch (source) {
      case Source::kSolid: break;
      case Source::kShade:
        poly.style = JIX_GR_FILL_VERTEX_COLORS;
        poly.colors = colors.data();
        break;
      case Source::kPattern:
      case Source::kPattern3: poly.style = JIX_GR_FILL_PATTERN; break;
      default:
        poly.style = JIX_GR_FILL_TEXTURE;
        poly.tex_coords = tex.data();
        poly.inv_w = inv_w.data();
        poly.interp = source != Source::kNearest;
        poly.transparent = source == Source::kThreshold ? 100 : 0;
        break;
    }
    if (poly.style == JIX_GR_FILL_PATTERN || poly.style == JIX_GR_FILL_TEXTURE) {
      poly.fill.pattern = const_cast<UCHAR *>(three ? kPattern3 : kPattern1);
      poly.geom.size.width = 5;
      poly.geom.size.height = 3;
      poly.channels = three ? 3 : 1;
    }
  }
};

using Fill = void (*)(int *, int *, int, JIX_GR_POLY_ATTR *);

// The picture and depth buffer, whole.
struct Buffers {
  std::vector<UCHAR> pixels;
  std::vector<int16_t> depth;
  bool operator==(const Buffers &) const = default;
};

class ZWalkerTest : public jixtest::ZDeviceTest {
 protected:
  static JIX_Z_STATE &z() { return jix::z_state(); }
  static size_t n_pixels() { return static_cast<size_t>(jix::z_device().x_size) * jix::z_device().y_size; }

  // Sets the device up afresh: the small picture, then setup's statements.
  void configure(const char *statements) {
    JIX_ZResetSession();
    run(("device, set_resolution=[" + std::to_string(kWidth) + ", " + std::to_string(kHeight) + "]").c_str());
    run(statements);
    JIX_ZAllocBuffers();
  }
  static Buffers snapshot() {
    Buffers b;
    b.pixels.assign(z().pixels, z().pixels + n_pixels() * z().bytes_per_pixel);
    if (z().depth) b.depth.assign(z().depth, z().depth + n_pixels());
    return b;
  }
  // Puts the buffers back as b holds them (which may lower depths, so the
  // depth floors are told).
  static void restore(const Buffers &b) {
    std::copy(b.pixels.begin(), b.pixels.end(), z().pixels);
    if (z().depth) std::copy(b.depth.begin(), b.depth.end(), z().depth);
    jix::z_depth_lowered();
  }
  // Pixels and depths of no pattern, the depths over the whole range.
  static Buffers scrambled(unsigned seed) {
    std::mt19937 rng(seed);
    Buffers b = snapshot();
    for (UCHAR &p : b.pixels) p = static_cast<UCHAR>(rng());
    for (int16_t &d : b.depth) d = static_cast<int16_t>(rng());
    return b;
  }
  // The number of bytes that differ, the first few reported.
  static int differences(const Buffers &want, const Buffers &got) {
    int wrong = 0;
    const int bpp = z().bytes_per_pixel;
    for (size_t i = 0; i < want.pixels.size(); i++)
      if (want.pixels[i] != got.pixels[i] && wrong++ < 4)
        ADD_FAILURE() << "pixel " << (i / bpp) % kWidth << ", " << (i / bpp) / kWidth << " byte " << i % bpp << ": "
                      << int(got.pixels[i]) << " not " << int(want.pixels[i]);
    for (size_t i = 0; i < want.depth.size(); i++)
      if (want.depth[i] != got.depth[i] && wrong++ < 8)
        ADD_FAILURE() << "depth " << i % kWidth << ", " << i / kWidth << ": " << got.depth[i] << " not "
                      << want.depth[i];
    return wrong;
  }
  // Fills the polygon over the buffers b hold with fill, and keeps the
  // result in b.
  static void fill_over(Buffers &b, Fill fill, std::vector<int> x, std::vector<int> y, Record &r) {
    restore(b);
    fill(x.data(), y.data(), static_cast<int>(x.size()), &r.poly);
    b = snapshot();
  }
  // Fills with the previous fill and with the walker from the same start;
  // the number of differences.
  static int compare(const Buffers &start, const std::vector<int> &x, const std::vector<int> &y, Record &r) {
    Buffers want = start, got = start;
    fill_over(want, previous_fill::polyfill, x, y, r);
    fill_over(got, JIX_ZPolyfill, x, y, r);
    return differences(want, got);
  }
};

TEST_F(ZWalkerTest, EveryPolygonSourceAndDeviceAsThePreviousFill) {
  unsigned seed = 1;
  for (const DeviceSetup &s : kSetups) {
    configure(s.statements);
    const bool packed = z().bytes_per_pixel == 3 && z().decomposed;
    for (Source source : kSources)
      for (Depth depth : {Depth::kNone, Depth::kFloat, Depth::kDouble})
        for (const Polygon &p : polygons()) {
          SCOPED_TRACE(std::string(s.name) + ", " + source_name(source) + ", z " +
                       std::to_string(static_cast<int>(depth)) + ": " + p.name);
          const Buffers start = scrambled(seed++);
          Record r(source, depth, static_cast<int>(p.x.size()), packed, seed);
          ASSERT_EQ(compare(start, p.x, p.y, r), 0);
        }
  }
}

// Thousands of small and thin triangles drawn one over another, as a
// surface draws them: the depth each leaves decides what the next shows.
TEST_F(ZWalkerTest, RunsOfRandomTrianglesAsThePreviousFill) {
  for (const DeviceSetup &s : kSetups) {
    SCOPED_TRACE(s.name);
    configure(s.statements);
    const bool packed = z().bytes_per_pixel == 3 && z().decomposed;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> column(-8, kWidth + 8), line(-8, kHeight + 8), near(-3, 3);
    Buffers want = scrambled(99), got = want;
    for (int t = 0; t < 4000; t++) {
      std::vector<int> x = {column(rng)}, y = {line(rng)};
      // Mostly slivers: the cells of a noisy surface, narrow and tall.
      for (int k = 0; k < 2; k++) {
        x.push_back(x[0] + near(rng));
        y.push_back(t % 3 ? line(rng) : y[0] + near(rng));
      }
      Record r(t % 5 ? Source::kShade : Source::kBilinear, t % 7 ? Depth::kFloat : Depth::kDouble, 3, packed,
               static_cast<unsigned>(t));
      fill_over(want, previous_fill::polyfill, x, y, r);
      fill_over(got, JIX_ZPolyfill, x, y, r);
    }
    EXPECT_EQ(differences(want, got), 0);
  }
}

// Triangles drawn from the front backwards, as a surface is: most lie
// wholly or partly behind what is drawn (and are passed over by bands of
// lines), some at exactly the depth there (ties draw), some just in front.
TEST_F(ZWalkerTest, FrontToBackRunsAsThePreviousFill) {
  for (const char *setup : {"device, set_pixel_depth=8", "device, set_pixel_depth=24, decomposed=1"}) {
    SCOPED_TRACE(setup);
    configure(setup);
    const bool packed = z().bytes_per_pixel == 3;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> column(-4, kWidth + 4), line(-4, kHeight + 4), near(-4, 4);
    std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
    Buffers want = snapshot(), got = want;
    const int n = 3000;
    for (int t = 0; t < n; t++) {
      std::vector<int> x = {column(rng)}, y = {line(rng)};
      for (int k = 0; k < 2; k++) {
        x.push_back(x[0] + near(rng));
        y.push_back(t % 4 ? line(rng) : y[0] + near(rng));
      }
      Record r(t % 6 ? Source::kShade : Source::kSolid, Depth::kFloat, 3, packed, static_cast<unsigned>(t));
      const float depth = 1.0f - static_cast<float>(t) / n;
      for (float &zv : r.z) zv = t % 9 == 0 ? depth : depth + jitter(rng);
      fill_over(want, previous_fill::polyfill, x, y, r);
      fill_over(got, JIX_ZPolyfill, x, y, r);
      if (t % 500 == 499) {
        ASSERT_EQ(differences(want, got), 0) << "after " << t + 1;
      }
    }
  }
}

// Depths stored a unit in front of, at and a unit behind a polygon's
// depth: only the first hides it.
TEST_F(ZWalkerTest, PolygonsAtTheStoredDepthDrawAsThePreviousFill) {
  configure("device, set_pixel_depth=8");
  for (int offset : {1, 0, -1})
    for (const Polygon &p : polygons()) {
      SCOPED_TRACE(std::string(p.name) + ", stored depth " + std::to_string(offset) + " from the polygon's");
      Buffers start = snapshot();
      const float zv = 0.625f;  // scaled, 8191.25: stored 8191 draws it
      const int16_t stored = static_cast<int16_t>(zv * 65530.0f - 32765.0f);
      std::fill(start.depth.begin(), start.depth.end(), static_cast<int16_t>(stored + offset));
      Record r(Source::kShade, Depth::kFloat, static_cast<int>(p.x.size()), false, 5);
      std::fill(r.z.begin(), r.z.end(), zv);
      ASSERT_EQ(compare(start, p.x, p.y, r), 0);
    }
}

// SHADE_SURF and POLYSHADE of noisy data through the language, drawn by the
// previous fill (through the device's polyfill slot) and by the walker.
TEST_F(ZWalkerTest, NoisySurfacesThroughTheLanguageAsThePreviousFill) {
  const char *drawings[] = {
      "shade_surf, randomu(3, 60, 50)",
      "shade_surf, randomu(4, 40, 40) * 10 - 5, ax=70, az=120",
      "shade_surf, randomu(5, 30, 30), shades=byte(randomu(6, 30, 30) * 255)",
      "shade_surf, findgen(40, 40) / 100 + randomu(7, 40, 40) * 3, /save & "
      "a = polyshade([[10, 20, 0.5], [60, 5, 0.2], [50, 40, 0.9], [5, 44, 0.1], [30, 30, 0.7]], "
      "[3, 0, 1, 2, 3, 2, 3, 4, 3, 0, 2, 4], /device)",
  };
  for (const char *setup : {"device, set_pixel_depth=8", "device, set_pixel_depth=24, decomposed=1"})
    for (const char *drawing : drawings) {
      SCOPED_TRACE(std::string(setup) + ": " + drawing);
      Buffers pictures[2];
      for (int k = 0; k < 2; k++) {
        configure(setup);
        jix::z_device().polyfill = k == 0 ? previous_fill::polyfill : JIX_ZPolyfill;
        ASSERT_EQ(run(drawing), "");
        pictures[k] = snapshot();
      }
      EXPECT_EQ(differences(pictures[0], pictures[1]), 0);
    }
}

// The pictures of SHADE_SURF of noisy data as they were drawn before the
// walker changed, held in golden images.
TEST_F(ZWalkerTest, NoisySurfacesKeepTheirGoldenPictures) {
  run("device, set_resolution=[160, 120]");
  run("shade_surf, randomu(11, 80, 80)");
  EXPECT_EQ(compare_golden("shade_surf_noisy", "dgdevices/golden"), 0);
  JIX_ZResetSession();
  run("device, set_resolution=[160, 120], set_pixel_depth=24, decomposed=1");
  run("shade_surf, randomu(12, 50, 70) * 4, ax=50, az=210");
  EXPECT_EQ(compare_golden("shade_surf_noisy_24", "dgdevices/golden"), 0);
}

}  // namespace
