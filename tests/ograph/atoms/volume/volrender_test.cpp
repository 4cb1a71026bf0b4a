// The volume ray caster from C: the four composite functions against numpy
// references built from the same byte tables (volrender_reference.py), the
// division table, trilinear sampling, the fill-in between grid pixels kept
// inside the row and the image, the band split over the thread pool giving
// the same bytes as one thread, cutting and clip planes, the box projection,
// the lighting table and the distance map against a brute-force chessboard
// distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "jix_export.h"
#include "ograph/atoms/volume/gvolume.hpp"
#include "ograph/atoms/volume/volrender.hpp"

namespace {

#include "volrender_reference.inc"

using jix::GrVolumeView;

// A volume whose view is aligned with its axes: pixel (x, y) of a
// limits[0] x limits[1] image looks down the voxel column (x, y) from z = 0
// (far, device depth 1) towards z = nz (near, depth 0).
struct Scene {
  GrVolumeView v{};
  std::vector<UCHAR> image;
  std::vector<float> depth;
  JIX_VOLUME_RENDER_REQUEST req{};

  Scene(int nx, int ny, int nz, const UCHAR *data) {
    v.limits[0] = nx, v.limits[1] = ny, v.limits[2] = nz;
    v.bounds[3] = nx - 1, v.bounds[4] = ny - 1, v.bounds[5] = nz - 1;
    for (float &r : v.renderstep) r = 1.0f;
    for (int i = 0; i < 256; ++i) {
      for (int t = 0; t < 2; ++t) {
        for (int c = 0; c < 3; ++c) v.colortable[768 * t + 256 * c + i] = static_cast<UCHAR>(i);
        v.opacitytable[256 * t + i] = static_cast<UCHAR>(i);
      }
    }
    req.volume = &v;
    req.data[0] = data;
    req.width = nx;
    req.height = ny;
    req.quality = 2;
    const double m[16] = {2.0 / nx, 0, 0, -1.0 / nx - 1, 0, 2.0 / ny, 0, -1.0 / ny - 1, 0, 0, -2.0 / nz, 1, 0,
                          0,        0, 1};
    const double minv[16] = {nx / 2.0, 0, 0,         nx / 2.0 + 0.5, 0, ny / 2.0, 0, ny / 2.0 + 0.5,
                             0,        0, -nz / 2.0, nz / 2.0,       0, 0,        0, 1};
    std::memcpy(req.m, m, sizeof m);
    std::memcpy(req.minv, minv, sizeof minv);
    reset();
  }
  void reset(bool with_depth = false) {
    image.assign(static_cast<size_t>(req.width) * req.height * 4, 0);
    for (size_t p = 3; p < image.size(); p += 4) image[p] = 255;
    req.image = image.data();
    if (with_depth) {
      depth.assign(static_cast<size_t>(req.width) * req.height, 1.0f);
      req.depth = depth.data();
    } else {
      depth.clear();
      req.depth = nullptr;
    }
  }
};

TEST(VolRender, DivisionTable) {
  const UCHAR *div = JIX_igVolumeDivTable();
  for (int i = 0; i <= 65025; ++i) ASSERT_EQ(div[i], i / 255) << i;
  EXPECT_EQ(div[255 * 255], 255);
}

TEST(VolRender, CompositeFunctionsMatchNumpy) {
  for (const RefCase &c : kRefCases) {
    SCOPED_TRACE(c.name);
    Scene s(kRefNX, kRefNY, kRefNZ, kRefVolume);
    s.v.compositefunc = c.composite;
    std::memcpy(s.v.opacitytable, kRefOpacity, 256);
    std::memcpy(s.v.colortable, c.colour ? kRefColour : kRefGrey, 768);
    if (c.zero_skip) s.v.volumeflags |= jix::kVolZeroOpacitySkip;
    s.v.renderstep[0] = s.v.renderstep[1] = static_cast<float>(c.step);
    std::memcpy(s.req.background, kRefBackground, 3);
    s.reset(true);
    ASSERT_EQ(JIX_igVolumeRenderSingle(&s.req, 0, 0), 1);
    for (size_t i = 0; i < s.image.size(); ++i)
      ASSERT_EQ(s.image[i], c.image[i]) << "pixel " << i / 4 << " byte " << i % 4;
    if (c.step == 1) {
      for (size_t p = 0; p < s.depth.size(); ++p) EXPECT_NEAR(s.depth[p], c.depth[p], 1e-6) << "pixel " << p;
    }
  }
}

// Two channels: opacity and colour are products of the two tables through
// the division table. Four channels: opacity from the alpha channel.
TEST(VolRender, DualAndRgbaBlendingMatchNumpy) {
  for (int select : {1, 2}) {
    SCOPED_TRACE(select);
    Scene s(kRefNX, kRefNY, kRefNZ, kRefVolume);
    s.v.volumeflags = select << jix::kVolSelectShift;
    std::memcpy(s.v.opacitytable, kRefOpacity, 256);
    std::memcpy(s.v.opacitytable + 256, kRefOpacity1, 256);
    std::memcpy(s.v.colortable, kRefColour, 768);
    std::memcpy(s.v.colortable + 768, kRefColour1, 768);
    std::memcpy(s.req.background, kRefBackground, 3);
    s.req.data[1] = kRefVolume1;
    s.req.data[2] = kRefVolume2;
    s.req.data[3] = kRefVolume3;
    ASSERT_EQ(JIX_igVolumeRender(&s.req), 1);
    const unsigned char *want = select == 1 ? kRefDualBlend : kRefRgbaBlend;
    for (size_t i = 0; i < s.image.size(); ++i)
      ASSERT_EQ(s.image[i], want[i]) << "pixel " << i / 4 << " byte " << i % 4;
  }
}

TEST(VolRender, AverageInColourFailsAndQualityZeroDrawsNothing) {
  Scene s(kRefNX, kRefNY, kRefNZ, kRefVolume);
  std::memcpy(s.v.colortable, kRefColour, 768);
  s.v.compositefunc = 3;
  EXPECT_EQ(JIX_igVolumeRenderSingle(&s.req, 0, 0), 0);
  s.v.compositefunc = 0;
  s.req.quality = 0;
  EXPECT_EQ(JIX_igVolumeRenderSingle(&s.req, 0, 0), 1);
  for (size_t i = 0; i < s.image.size(); ++i) ASSERT_EQ(s.image[i], i % 4 == 3 ? 255 : 0);
  // Two channels without their scratch area, and a bad selection.
  s.req.quality = 2;
  s.req.data[1] = kRefVolume;
  EXPECT_EQ(JIX_igVolumeRenderDual(&s.req, nullptr, 0, 0), 0);
  s.v.volumeflags |= 3 << jix::kVolSelectShift;
  EXPECT_EQ(JIX_igVolumeRender(&s.req), 0);
}

// Medium quality doubles the steps: RENDER_STEP 1 at quality 1 is RENDER_STEP
// 2 at quality 2.
TEST(VolRender, MediumQualityDoublesTheSteps) {
  Scene a(kRefNX, kRefNY, kRefNZ, kRefVolume), b(kRefNX, kRefNY, kRefNZ, kRefVolume);
  for (Scene *s : {&a, &b}) std::memcpy(s->v.opacitytable, kRefOpacity, 256);
  a.req.quality = 1;
  b.v.renderstep[0] = b.v.renderstep[1] = 2;
  ASSERT_EQ(JIX_igVolumeRenderSingle(&a.req, 0, 0), 1);
  ASSERT_EQ(JIX_igVolumeRenderSingle(&b.req, 0, 0), 1);
  EXPECT_EQ(a.image, b.image);
}

// A step of 3 on a width that is not a multiple of 3: the last grid pixel of
// a row is followed by pixels with no grid pixel after them; they repeat it
// and nothing is read or written past the row (the buffers are exact).
TEST(VolRender, FillInStaysInsideTheRow) {
  for (int w : {7, 8, 10, 11}) {
    SCOPED_TRACE(w);
    std::vector<UCHAR> vol(static_cast<size_t>(w) * 5 * 3);
    std::mt19937 gen(static_cast<unsigned>(w));
    for (UCHAR &b : vol) b = static_cast<UCHAR>(gen());
    Scene s(w, 5, 3, vol.data());
    s.v.renderstep[0] = s.v.renderstep[1] = 3;
    s.reset(true);
    ASSERT_EQ(JIX_igVolumeRenderSingle(&s.req, 0, 0), 1);
    const int last_grid = (w - 1) / 3 * 3;
    for (int y = 0; y < 3; ++y)
      for (int x = last_grid + 1; x < w; ++x)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(s.image[(y * w + x) * 4 + c], s.image[(y * w + last_grid) * 4 + c]);
  }
  // Directly on a rectangle reaching the last row and column of the image.
  std::vector<UCHAR> img(8 * 4 * 4);
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<UCHAR>(i * 7);
  std::vector<float> depth(8 * 4, 0.5f);
  const int rect[4] = {0, 0, 7, 3};
  JIX_igVolumeFillSkipped(img.data(), depth.data(), 8, 4, rect, 3, 3);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(img[7 * 4 + c], img[6 * 4 + c]);
}

TEST(VolRender, FillInIsLinearBetweenGridPixels) {
  // Grid values at x = 0, 3, 6 of rows 0 and 3 on a 7 x 7 image, step 3:
  // row 0 holds 0, 30, 90 and row 3 the same plus 3.
  std::vector<UCHAR> img(7 * 7 * 4, 0);
  const UCHAR grid[3] = {0, 30, 90};
  for (int y : {0, 3})
    for (int g = 0; g < 3; ++g) img[(y * 7 + 3 * g) * 4] = static_cast<UCHAR>(grid[g] + y);
  const int rect[4] = {0, 0, 6, 6};
  JIX_igVolumeFillSkipped(img.data(), nullptr, 7, 7, rect, 3, 3);
  auto at = [&](int x, int y) { return static_cast<int>(img[(y * 7 + x) * 4]); };
  const int row0[7] = {0, 10, 20, 30, 50, 70, 90};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(at(x, 0), row0[x]) << x;
  EXPECT_EQ(at(1, 3), 13);
  EXPECT_EQ(at(5, 3), 73);
  // Rows 1 and 2 between the grid rows, column by column.
  EXPECT_EQ(at(0, 1), 1);
  EXPECT_EQ(at(0, 2), 2);
  EXPECT_EQ(at(1, 1), 11);
  EXPECT_EQ(at(4, 2), 52);
}

TEST(VolRender, TrilinearRepeatsTheEdgeVoxel) {
  const UCHAR vox[8] = {0, 100, 20, 120, 40, 140, 60, 160};  // 2 x 2 x 2
  const JIX_LONG lim[3] = {2, 2, 2};
  EXPECT_EQ(JIX_igVolumeTrilinear(2, 4, lim, vox, 0.5, 0.5, 0.5), 80);
  EXPECT_EQ(JIX_igVolumeTrilinear(2, 4, lim, vox, 0.25, 0, 0), 25);
  EXPECT_EQ(JIX_igVolumeTrilinear(2, 4, lim, vox + 1, 1.0, 0, 0), 100);
  EXPECT_EQ(JIX_igVolumeTrilinear(2, 4, lim, vox + 1, 1.7, 0, 0), 100);
  EXPECT_EQ(JIX_igVolumeTrilinear(2, 4, lim, vox, 0, 0.5, 0), 10);
}

TEST(VolRender, ProjectedBoxOfTheAlignedView) {
  Scene s(6, 5, 4, kRefVolume);
  int rect[4] = {6, 5, 0, 0};
  double depth[2];
  JIX_igVolumeProjectBounds(s.v.bounds, s.req.m, 6, 5, rect, depth);
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[1], 0);
  EXPECT_EQ(rect[2], 5);
  EXPECT_EQ(rect[3], 4);
  EXPECT_DOUBLE_EQ(depth[0], 0.0);
  EXPECT_DOUBLE_EQ(depth[1], 1.0);
  const JIX_LONG sub[6] = {2, 1, 0, 3, 2, 3};
  int r2[4] = {6, 5, 0, 0};
  JIX_igVolumeProjectBounds(sub, s.req.m, 6, 5, r2, depth);
  EXPECT_EQ(r2[0], 1);  // x = 2 lies at screen 1.5
  EXPECT_EQ(r2[2], 3);  // x = 4 at 3.5
}

TEST(VolRender, CuttingAndClipPlanesKeepThePositiveSide) {
  for (bool clip : {false, true}) {
    Scene s(kRefNX, kRefNY, kRefNZ, kRefVolume);
    std::memcpy(s.v.opacitytable, kRefOpacity, 256);
    const double plane[4] = {1, 0, 0, -4};  // x > 4: only the column x + 0.5 = 4.5 .. 5.5
    if (clip) {
      s.req.clip.count = 1;
      std::memcpy(s.req.clip.planes[0], plane, sizeof plane);
    } else {
      s.v.numcutplanes = 1;
      for (int k = 0; k < 4; ++k) s.v.cutplanes[k] = static_cast<float>(plane[k]);
    }
    ASSERT_EQ(JIX_igVolumeRenderSingle(&s.req, 0, 0), 1);
    Scene whole(kRefNX, kRefNY, kRefNZ, kRefVolume);
    std::memcpy(whole.v.opacitytable, kRefOpacity, 256);
    ASSERT_EQ(JIX_igVolumeRenderSingle(&whole.req, 0, 0), 1);
    for (int y = 0; y < kRefNY; ++y)
      for (int x = 0; x < kRefNX; ++x)
        for (int c = 0; c < 4; ++c) {
          const size_t i = static_cast<size_t>((y * kRefNX + x) * 4 + c);
          EXPECT_EQ(s.image[i], x >= 4 ? whole.image[i] : (c == 3 ? 255 : 0)) << x << "," << y << " clip " << clip;
        }
  }
}

// The thread split cuts the rows in bands; the bands together, with one
// fill-in after them, give the bytes of one kernel over the whole image.
TEST(VolRender, BandsGiveTheBytesOfOneThread) {
  const int n = 64, nz = 32;  // enough work to split under the default minimum
  std::vector<UCHAR> vol(static_cast<size_t>(n) * n * nz), vol2(vol.size()), vol3(vol.size()), vol4(vol.size());
  std::mt19937 gen(43);
  for (auto *v : {&vol, &vol2, &vol3, &vol4})
    for (UCHAR &b : *v) b = static_cast<UCHAR>(gen() % 256);
  for (int select : {0, 1, 2})
    for (int step : {1, 2})
      for (JIX_LONG comp : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "select " << select << " step " << step << " comp " << comp);
        Scene one(n, n, nz, vol.data());
        one.v.compositefunc = comp;
        one.v.renderstep[0] = one.v.renderstep[1] = static_cast<float>(step);
        one.v.volumeflags = (select << jix::kVolSelectShift) | jix::kVolInterpolate;
        one.req.data[1] = vol2.data();
        one.req.data[2] = vol3.data();
        one.req.data[3] = vol4.data();
        one.reset(true);
        JIX_ThreadPoolInit(1);
        ASSERT_EQ(JIX_igVolumeRender(&one.req), 1);
        Scene many = one;
        many.req.volume = &many.v;
        many.v.volumeflags |= jix::kVolHintThreads;
        many.reset(true);
        JIX_ThreadPoolInit(4);
        ASSERT_TRUE(JIX_ThreadPoolShouldSplit(static_cast<JIX_MEMINT>(n) * n * nz, nullptr));
        ASSERT_EQ(JIX_igVolumeRender(&many.req), 1);
        JIX_ThreadPoolInit(1);
        EXPECT_EQ(one.image, many.image);
        EXPECT_EQ(one.depth, many.depth);
      }
  // The kernel called band by band on this thread.
  Scene whole(n, n, nz, vol.data()), bands(n, n, nz, vol.data());
  whole.v.renderstep[0] = whole.v.renderstep[1] = 2;
  bands.v.renderstep[0] = bands.v.renderstep[1] = 2;
  ASSERT_EQ(JIX_igVolumeRenderSingle(&whole.req, 0, 0), 1);
  for (int b = 0; b < 5; ++b) ASSERT_EQ(JIX_igVolumeRenderSingle(&bands.req, b, 5), 1);
  const int rect[4] = {0, 0, n - 1, n - 1};
  JIX_igVolumeFillSkipped(bands.req.image, nullptr, n, n, rect, 2, 2);
  EXPECT_EQ(whole.image, bands.image);
}

// A ray far from the volume's origin in the volume's own units (a model
// scaled by 1e-40 along the view) lost its step in its distance and
// marched for ever; it takes no more steps than the volume holds.
TEST(VolRender, ARayFarFromTheVolumeEnds) {
  const int n = 6;
  std::vector<UCHAR> vol(static_cast<size_t>(n) * n * n);
  for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<UCHAR>(i);
  Scene s(n, n, n, vol.data());
  s.req.minv[10] *= 1e40;
  s.req.minv[11] *= 1e40;
  for (JIX_LONG comp : {0, 1, 2, 3}) {
    s.v.compositefunc = comp;
    s.reset(true);
    EXPECT_EQ(JIX_igVolumeRender(&s.req), 1) << comp;
  }
}

// Positions far outside the volume, and rays or corners that are not
// numbers, are clamped or dropped before they become integers: the render
// raises no invalid-operation flag, which the program would see as an
// arithmetic error.
TEST(VolRender, FarAndUndefinedPositionsBecomeNoIntegerOutOfRange) {
  const int n = 6;
  std::vector<UCHAR> vol(static_cast<size_t>(n) * n * n);
  for (size_t i = 0; i < vol.size(); ++i) vol[i] = static_cast<UCHAR>(i);
  const struct {
    const char *name;
    int inverse, forward;  // entries scaled, -1 for none
    double by;
  } cases[] = {
      {"far rays", 10, -1, 1e40},
      {"rays of huge depth", 11, -1, 1e300},
      {"corners far off the image", -1, 0, 1e300},
      {"corners not numbers", -1, 3, std::nan("")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(n, n, n, vol.data());
    if (c.inverse >= 0) s.req.minv[c.inverse] *= c.by;
    if (c.forward >= 0) s.req.m[c.forward] *= c.by;
    for (JIX_LONG comp : {0, 1, 2, 3}) {
      s.v.compositefunc = comp;
      s.reset(comp == 0);
      std::feclearexcept(FE_ALL_EXCEPT);
      EXPECT_EQ(JIX_igVolumeRender(&s.req), 1) << comp;
      EXPECT_FALSE(std::fetestexcept(FE_INVALID)) << comp;
    }
  }
}

// An interrupt asked for stops a render after the row it is in, on one
// thread and on each of the pool's bands: the rows after the first of
// each band stay as they were.
TEST(VolRender, AnInterruptStopsTheRenderAfterTheRow) {
  const int n = 64, nz = 32;
  std::vector<UCHAR> vol(static_cast<size_t>(n) * n * nz, 200);
  for (bool threads : {false, true}) {
    SCOPED_TRACE(threads ? "pool" : "one thread");
    Scene s(n, n, nz, vol.data());
    if (threads) s.v.volumeflags |= jix::kVolHintThreads;
    JIX_ThreadPoolInit(threads ? 4 : 1);
    JIX_BailOut(1);
    ASSERT_EQ(JIX_igVolumeRender(&s.req), 1);
    jix::set_interp_state(jix::kInterpRunning);
    JIX_ThreadPoolInit(1);
    int drawn = 0;
    for (int y = 0; y < n; ++y)
      if (s.image[4 * static_cast<size_t>(n) * y] != 0) ++drawn;
    EXPECT_GT(drawn, 0);
    EXPECT_LE(drawn, threads ? 4 : 1);
  }
}

TEST(VolRender, ShadingGradientCodeAndDepthCue) {
  // 3 x 3 x 3 voxels; around the centre x rises by 160 (code part 20), y is
  // flat (0) and z falls by 16 (part 30).
  UCHAR vox[27] = {};
  auto at = [&](int x, int y, int z) -> UCHAR & { return vox[x + 3 * y + 9 * z]; };
  at(0, 1, 1) = 40, at(2, 1, 1) = 200, at(1, 1, 0) = 20, at(1, 1, 2) = 4;
  GrVolumeView v{};
  v.limits[0] = v.limits[1] = v.limits[2] = 3;
  std::vector<int32_t> light(3 * 32768, 0);
  const int code = 20 * 1024 + 0 * 32 + 30;
  light[code] = 128, light[32768 + code] = 512, light[65536 + code] = 256;
  const float cue[2] = {0.5f, -0.5f};
  const UCHAR bg[3] = {0, 100, 200};
  const double centre[3] = {1.5, 1.2, 1.9};
  int rgb[3] = {100, 100, 100};
  JIX_igVolumeShadeSample(rgb, &at(1, 1, 1), &v, 3, 9, centre, 0, 0, -1, 1, light.data(), cue, bg);
  EXPECT_EQ(rgb[0], 50);
  EXPECT_EQ(rgb[1], 200);
  EXPECT_EQ(rgb[2], 100);
  // On the first voxel of an axis the difference is 0: code 0, gain 0 here.
  const double corner[3] = {0.5, 1.5, 1.5};
  int dark[3] = {100, 100, 100};
  JIX_igVolumeShadeSample(dark, &at(0, 1, 1), &v, 3, 9, corner, 0, 0, -1, 1, light.data(), cue, bg);
  EXPECT_EQ(dark[0], 0);
  // Depth cue between the planes: w = 0.25 gives u = 192 of 256.
  int mid[3] = {255, 255, 255};
  JIX_igVolumeShadeSample(mid, &at(1, 1, 1), &v, 3, 9, centre, 0.75, 0.5, -1, 2, nullptr, cue, bg);
  EXPECT_EQ(mid[0], 255 * 192 >> 8);
  EXPECT_EQ(mid[2], (255 * 192 + 200 * 64) >> 8);
  // Beyond the bright plane full colour, beyond the dim plane the background.
  int near[3] = {10, 10, 10}, far[3] = {10, 10, 10};
  JIX_igVolumeShadeSample(near, &at(1, 1, 1), &v, 3, 9, centre, 0.9, 0, -1, 2, nullptr, cue, bg);
  JIX_igVolumeShadeSample(far, &at(1, 1, 1), &v, 3, 9, centre, -0.9, 0, -1, 2, nullptr, cue, bg);
  EXPECT_EQ(near[2], 10);
  EXPECT_EQ(far[2], 200);
}

TEST(VolRender, LightingTableGains) {
  std::vector<int32_t> table(3 * 32768);
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float dir[3] = {0, 0, 1}, zero[3] = {0, 0, 0}, white[3] = {255, 128, 0};
  const float ambient[3] = {51, 0, 255};
  IgVolume_build_light_table(table.data(), identity, 1, dir, zero, white, ambient, 0);
  // Code 0: no gradient, the ambient colour only.
  EXPECT_EQ(table[0], 51);
  EXPECT_EQ(table[32768], 0);
  EXPECT_EQ(table[65536], 256);
  // z part 16 decodes to +16: N along +z, facing the light.
  EXPECT_EQ(table[16], 51 + 256);
  EXPECT_EQ(table[32768 + 16], 128);
  // z part 17 decodes to -15: facing away; one-sided adds nothing, two-sided
  // the same as facing.
  EXPECT_EQ(table[17], 51);
  IgVolume_build_light_table(table.data(), identity, 1, dir, zero, white, ambient, 1);
  EXPECT_EQ(table[17], 51 + 256);
  // More than nine lights: the table uses the first nine.
  std::vector<float> dirs, zeros(36, 0.0f), cols;
  for (int i = 0; i < 12; ++i) {
    dirs.insert(dirs.end(), {0, 0, 1});
    cols.insert(cols.end(), {10, 10, 10});
  }
  const float none[3] = {0, 0, 0};
  IgVolume_build_light_table(table.data(), identity, 12, dirs.data(), zeros.data(), cols.data(), none, 0);
  EXPECT_EQ(table[16], static_cast<int32_t>(90.0 / 255 * 256));
}

// Brute-force chessboard distance of every interior transparent voxel to the
// nearest opaque one, capped at 255; opaque voxels and the border are 0.
TEST(VolRender, DistanceMapMatchesBruteForce) {
  std::mt19937 gen(7);
  const JIX_LONG shapes[][3] = {{5, 6, 7}, {9, 4, 8}, {3, 3, 3}, {12, 10, 6}, {2, 5, 5}};
  for (const auto &dims : shapes) {
    for (double density : {0.02, 0.1, 0.0}) {
      const int dx = dims[0], dy = dims[1], dz = dims[2];
      std::vector<UCHAR> vol(static_cast<size_t>(dx) * dy * dz);
      std::bernoulli_distribution opaque(density);
      for (UCHAR &b : vol) b = opaque(gen) ? 0 : 255;
      const std::vector<UCHAR> src = vol;
      JIX_igVolumeDistanceTransform(vol.data(), dims);
      for (int z = 0; z < dz; ++z)
        for (int y = 0; y < dy; ++y)
          for (int x = 0; x < dx; ++x) {
            const size_t p = static_cast<size_t>(x + dx * (y + dy * z));
            int want = 0;
            const bool border = x == 0 || y == 0 || z == 0 || x == dx - 1 || y == dy - 1 || z == dz - 1;
            if (!border && src[p]) {
              want = 255;
              for (int k = 0; k < dz; ++k)
                for (int j = 0; j < dy; ++j)
                  for (int i = 0; i < dx; ++i)
                    if (!src[static_cast<size_t>(i + dx * (j + dy * k))])
                      want = std::min(want, std::max({std::abs(i - x), std::abs(j - y), std::abs(k - z)}));
            }
            ASSERT_EQ(vol[p], want) << dx << "x" << dy << "x" << dz << " at " << x << "," << y << "," << z;
          }
    }
  }
}

}  // namespace
