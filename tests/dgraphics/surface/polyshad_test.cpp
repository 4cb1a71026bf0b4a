// Light-source shading and the scan-line renderer: the settings SET_SHADING
// keeps, the shade scale, flat and Gouraud shades and pictures of a cube and
// a sphere against numpy (polyshad_reference.py), hidden surfaces, MESH
// outlines and the renderer's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dgraphics/surface/polyshad.hpp"
#include "support/z_device.hpp"

namespace {

#include "polyshad_reference_table.inc"

using jixtest::captured;

// Tests share two pieces of global state: the settings SET_SHADING writes, and the current record
// the renderer reads. SetUp resets the settings, current() derives the record from them, and
// render() lends that record a shade array for one call. So current() must come before render(),
// which takes mode, reject and mesh as it finds them.
class ShadeTest : public jixtest::ZDeviceTest {
 protected:
  // As at start-up: SET_SHADING not yet called.
  void SetUp() override {
    ZDeviceTest::SetUp();
    // Copying the defaults drops whatever an earlier test set. The mode is marked unset after the
    // copy, which would otherwise overwrite the mark.
    JIX_ShadingSettings = JIX_ShadingDefaults;
    JIX_ShadingSettings.mode = JIX_SHADE_MODE_UNSET;
  }
  // The current record made as POLYSHADE makes it: from the settings, the
  // shade scale from the device (256 colours), then the given mode.
  void current(int mode, int reject = 1, int mesh = 0) {
    // This refills the record from the settings, so the overrides below have to follow it. A top
    // of 0 makes the scale setup take the top from the device; a nonzero top is used as given.
    JIX_ShadeParamsCurrent();
    JIX_SHADING &s = jix::shade_current();
    s.mode = mode;
    s.reject = reject;
    s.mesh = mesh;
    s.top = 0;
    JIX_ShadeScaleSetup();
  }
  // Renders into a width x height picture of zeros with the shades given.
  std::vector<UCHAR> render(const std::vector<float> &v, const std::vector<JIX_LONG> &list,
                            std::vector<JIX_LONG> &shades, int width, int height, const char **failure = nullptr) {
    JIX_LONG n_polygons = 0;
    // The list is a run of entries, a vertex count followed by that many indices, so the step is
    // the count plus one: {4, 0, 1, 2, 3} is passed in one step of 5 and counts as one polygon.
    for (size_t k = 0; k < list.size(); k += static_cast<size_t>(list[k]) + 1) n_polygons++;
    // The record borrows the caller's storage. In the flat and Gouraud modes the renderer writes
    // its computed shades there; in the polygon and vertex modes it reads the shades given.
    jix::shade_current().shades = shades.data();
    std::vector<UCHAR> image(static_cast<size_t>(width * height), 0);
    const JIX_LONG64 size[2] = {width, height};
    const char *text =
        JIX_ShadeRender(v.data(), static_cast<JIX_LONG>(v.size() / 3), list.data(), n_polygons, size, image.data());
    // Cleared so that the record does not keep a pointer into a vector the caller may destroy.
    jix::shade_current().shades = nullptr;
    // A null text means success. A caller that passes no failure pointer expects success, so a
    // message then fails the test.
    if (failure)
      *failure = text;
    else
      EXPECT_EQ(text, nullptr) << text;
    return image;
  }
};

// A rectangle x0 .. x1, y0 .. y1 at depth z, counterclockwise.
void rectangle(std::vector<float> &v, std::vector<JIX_LONG> &list, float x0, float y0, float x1, float y1, float z0,
               float z1 = -1) {
  // A negative z1 stands for "same as z0", so a sloping rectangle needs z1 of 0 or more. The depth
  // runs from z0 along the x0 side to z1 along the x1 side.
  if (z1 < 0) z1 = z0;
  // Taken before the insertion, while the size still gives the index of the first new vertex: 0
  // for the first rectangle, 4 for the second.
  const auto first = static_cast<JIX_LONG>(v.size() / 3);
  v.insert(v.end(), {x0, y0, z0, x1, y0, z1, x1, y1, z1, x0, y1, z0});
  list.insert(list.end(), {4, first, first + 1, first + 2, first + 3});
}

// ---- SET_SHADING and the shade scale ----

TEST_F(ShadeTest, SettingsBeforeAnyCallAreTheDefaults) {
  EXPECT_EQ(JIX_ShadingSettings.mode, JIX_SHADE_MODE_UNSET);
  // The unset mode stays in the settings; it is resolved to Gouraud in the record made from them.
  JIX_ShadeParamsCurrent();
  const JIX_SHADING &s = jix::shade_current();
  EXPECT_EQ(s.mode, JIX_SHADE_MODE_GOURAUD);
  EXPECT_EQ(s.reject, 1);
  EXPECT_FLOAT_EQ(s.light[2], 1.0f);
}

TEST_F(ShadeTest, KeywordsSetTheSettingsAndAPlainCallRestoresTheDefaults) {
  // Components left out keep their defaults, so [1] becomes (1, 0, 1), and scaling to unit length
  // gives 0.7071 for x and z.
  run("set_shading, light=[1]");
  EXPECT_NEAR(JIX_ShadingSettings.light[0], 0.7071f, 1e-4);
  EXPECT_EQ(JIX_ShadingSettings.light[1], 0.0f);
  EXPECT_NEAR(JIX_ShadingSettings.light[2], 0.7071f, 1e-4);
  run("set_shading, gouraud=0, reject=0, values=[10, 100], light=[0, 2, 0]");
  EXPECT_EQ(JIX_ShadingSettings.mode, JIX_SHADE_MODE_FLAT);
  EXPECT_EQ(JIX_ShadingSettings.reject, 0);
  EXPECT_EQ(JIX_ShadingSettings.light[1], 1.0f);
  current(JIX_SHADE_MODE_FLAT);
  // VALUES gives the darkest and brightest shades: base 10, and range 100 - 10 = 90.
  EXPECT_EQ(jix::shade_current().base, 10);
  EXPECT_EQ(jix::shade_current().range, 90.0f);
  run("set_shading");
  EXPECT_EQ(JIX_ShadingSettings.mode, JIX_SHADE_MODE_GOURAUD);
  EXPECT_EQ(JIX_ShadingSettings.reject, 1);
  EXPECT_EQ(JIX_ShadingSettings.values[0], 0);
  EXPECT_EQ(JIX_ShadingSettings.values[1], 0);
  EXPECT_EQ(JIX_ShadingSettings.light[2], 1.0f);
}

TEST_F(ShadeTest, RefusedSettingsLeaveTheOldOnes) {
  // Starts from values that differ from the defaults, so the checks below would also catch a
  // refused call that reset the settings.
  run("set_shading, light=[1], gouraud=0");
  const std::string zero = run("set_shading, light=[0, 0, 0]");
  EXPECT_NE(zero.find("0 length Light or Sight vector"), std::string::npos) << zero;
  const std::string mode = run("set_shading, gouraud=2");
  EXPECT_NE(mode.find("Illegal keyword value for GOURAUD"), std::string::npos) << mode;
  EXPECT_EQ(JIX_ShadingSettings.mode, JIX_SHADE_MODE_FLAT);
  EXPECT_NEAR(JIX_ShadingSettings.light[0], 0.7071f, 1e-4);
}

TEST_F(ShadeTest, ScaleFromTheDeviceOrTop) {
  current(JIX_SHADE_MODE_GOURAUD);
  const JIX_SHADING &s = jix::shade_current();
  EXPECT_EQ(s.top, 254);
  EXPECT_EQ(s.base, 50);
  // The numbers fit a base of top / 5 in integers and a range of (top - base) / 0.9: 254 gives 50
  // and 204 / 0.9 = 226.67, 100 gives 20 and 80 / 0.9 = 88.89.
  EXPECT_NEAR(s.range, 226.67f, 0.01f);
  jix::shade_current().top = 100;
  JIX_ShadeScaleSetup();
  EXPECT_EQ(s.base, 20);
  EXPECT_NEAR(s.range, 88.89f, 0.01f);
}

// ---- Shades and pictures against the reference ----

TEST_F(ShadeTest, CubeAndSphereMatchTheReference) {
  run("device, set_resolution=[32, 32]");
  run("set_shading, light=[0.3, 0.5, 1]");
  for (const ShadeMesh &m : kShadeMeshes) {
    for (int mode : {JIX_SHADE_MODE_FLAT, JIX_SHADE_MODE_GOURAUD}) {
      SCOPED_TRACE(std::string(m.name) + (mode ? " gouraud" : " flat"));
      current(mode);
      const std::vector<JIX_LONG> &want = mode ? m.gouraud : m.flat;
      std::vector<JIX_LONG> shades(want.size(), 0);
      const std::vector<UCHAR> image = render(m.vertices, m.list, shades, kShadeSize, kShadeSize);
      // Shades may differ by one through rounding, but a negative reference shade must match
      // exactly, since -1 marks a rejected polygon.
      for (size_t i = 0; i < want.size(); ++i)
        EXPECT_LE(std::abs(shades[i] - want[i]), want[i] < 0 ? 0 : 1) << "shade " << i;
      const std::vector<short> &picture = mode ? m.gouraud_image : m.flat_image;
      int compared = 0, lit = 0;
      for (size_t i = 0; i < picture.size(); ++i) {
        // Negative reference pixels are left out of the comparison. The two counts after the loop
        // keep the test from passing on a picture that is mostly skipped or mostly black.
        if (picture[i] < 0) continue;
        compared++;
        lit += picture[i] > 0;
        EXPECT_LE(std::abs(image[i] - picture[i]), 1) << "pixel " << i % kShadeSize << ", " << i / kShadeSize;
      }
      EXPECT_GT(compared, kShadeSize * kShadeSize * 9 / 10);
      EXPECT_GT(lit, 200);
    }
  }
}

// ---- Hidden surfaces ----

TEST_F(ShadeTest, TheNearerSquareCoversTheOverlapInEitherOrder) {
  for (bool near_first : {false, true}) {
    std::vector<float> v;
    std::vector<JIX_LONG> list;
    // The larger z is the nearer. The first square covers pixels 3 to 12 by 3 to 10 and the second
    // 8 to 17 by 7 to 14, so they share 8 to 12 by 7 to 10.
    rectangle(v, list, 2.3f, 2.5f, 12.7f, 10.5f, near_first ? 0.8f : 0.2f);
    rectangle(v, list, 7.3f, 6.5f, 17.7f, 14.5f, near_first ? 0.2f : 0.8f);
    std::vector<JIX_LONG> shades = {near_first ? 20 : 10, near_first ? 10 : 20};
    current(JIX_SHADE_MODE_POLY, 0);
    const std::vector<UCHAR> image = render(v, list, shades, 20, 16);
    const auto at = [&](int x, int y) { return static_cast<int>(image[static_cast<size_t>(y * 20 + x)]); };
    EXPECT_EQ(at(10, 8), 20);  // the overlap: the square at 0.8
    EXPECT_EQ(at(4, 4), near_first ? 20 : 10);
    EXPECT_EQ(at(15, 12), near_first ? 10 : 20);
    // Opposite corners of the overlap, where an error of one pixel in either square's span would
    // show.
    EXPECT_EQ(at(12, 10), 20);
    EXPECT_EQ(at(8, 7), 20);
  }
}

TEST_F(ShadeTest, AtEqualDepthThePolygonRisingFasterTakesOverToTheRight) {
  std::vector<float> v;
  std::vector<JIX_LONG> list;
  rectangle(v, list, 1.5f, 1.5f, 18.5f, 6.5f, 0.5f);        // flat at 0.5
  rectangle(v, list, 8.0f, 2.5f, 16.5f, 5.5f, 0.5f, 0.9f);  // from 0.5 at x = 8, rising
  std::vector<JIX_LONG> shades = {10, 20};
  current(JIX_SHADE_MODE_POLY, 0);
  const std::vector<UCHAR> image = render(v, list, shades, 20, 8);
  // Both depths are 0.5 at x = 8, so that pixel is decided by the slope alone; from 9 on the
  // rising rectangle is nearer, and past its edge at 16.5 the flat one shows again.
  for (int x = 2; x <= 18; ++x) EXPECT_EQ(image[static_cast<size_t>(4 * 20 + x)], x >= 8 && x <= 16 ? 20 : 10) << x;
}

TEST_F(ShadeTest, SixtyFourStackedPolygonsAreTooDeep) {
  for (int n : {63, 64}) {
    std::vector<float> v;
    std::vector<JIX_LONG> list;
    // Depth grows with k, so the last rectangle is the nearest and its shade equals n.
    for (int k = 0; k < n; ++k) rectangle(v, list, 1.5f, 1.5f, 6.5f, 6.5f, 0.01f * static_cast<float>(k));
    std::vector<JIX_LONG> shades(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) shades[static_cast<size_t>(k)] = k + 1;
    current(JIX_SHADE_MODE_POLY, 0);
    const char *failure = nullptr;
    const std::vector<UCHAR> image = render(v, list, shades, 8, 8, &failure);
    if (n == 63) {
      EXPECT_EQ(failure, nullptr);
      EXPECT_EQ(image[3 * 8 + 3], 63);  // the nearest
    } else {
      ASSERT_NE(failure, nullptr);
      EXPECT_STREQ(failure, "Polygons nested too deeply");
    }
  }
}

// ---- Scan conversion ----

TEST_F(ShadeTest, SpansCoverTheWholePixelsInside) {
  std::vector<float> v;
  std::vector<JIX_LONG> list;
  rectangle(v, list, -0.5f, -0.5f, 4.5f, 3.5f, 0.5f);  // horizontal edges; over the bottom left corner
  // It spans column 7, but no whole y lies between 5.1 and 5.9, so nothing of it is painted.
  rectangle(v, list, 6.2f, 5.1f, 7.8f, 5.9f, 0.5f);    // between two scan lines
  std::vector<JIX_LONG> shades = {7, 9};
  current(JIX_SHADE_MODE_POLY, 0);
  const std::vector<UCHAR> image = render(v, list, shades, 10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(image[static_cast<size_t>(y * 10 + x)], x <= 4 && y <= 3 ? 7 : 0) << x << ", " << y;
}

TEST_F(ShadeTest, ShadesBeyondAByteAreHeldToIt) {
  std::vector<float> v;
  std::vector<JIX_LONG> list;
  rectangle(v, list, 0.5f, 0.5f, 3.5f, 3.5f, 0.5f);
  rectangle(v, list, 4.5f, 0.5f, 7.5f, 3.5f, 0.5f);
  std::vector<JIX_LONG> shades = {300, -4};
  current(JIX_SHADE_MODE_POLY, 0);
  const std::vector<UCHAR> image = render(v, list, shades, 8, 4);
  EXPECT_EQ(image[2 * 8 + 2], 255);
  EXPECT_EQ(image[2 * 8 + 6], 0);
  // Interpolated per vertex, beyond 255 too.
  std::vector<JIX_LONG> vertex_shades = {200, 400, 400, 200, 0, 0, 0, 0};
  current(JIX_SHADE_MODE_VERTEX, 0);
  const std::vector<UCHAR> ramp = render(v, list, vertex_shades, 8, 4);
  // The shade runs from 200 at x = 0.5 to 400 at x = 3.5: at x = 1 it is 200 + 200 x 0.5 / 3 =
  // 233.3, and at x = 3 it is 366.7, held to 255.
  EXPECT_EQ(ramp[2 * 8 + 1], 233);
  EXPECT_EQ(ramp[2 * 8 + 3], 255);
}

TEST_F(ShadeTest, MeshOutlineHasNoGaps) {
  // A triangle with a shallow right edge: from (2.5, 1.5) to (28.5, 4.5)
  // and up to (3.5, 9.5).
  const std::vector<float> v = {2.5f, 1.5f, 0.5f, 28.5f, 4.5f, 0.5f, 3.5f, 9.5f, 0.5f};
  const std::vector<JIX_LONG> list = {3, 0, 1, 2};
  std::vector<JIX_LONG> shades = {99};
  current(JIX_SHADE_MODE_POLY, 0, 1);
  const std::vector<UCHAR> image = render(v, list, shades, 32, 12);
  const auto lit = [&](int x, int y) { return image[static_cast<size_t>(y * 32 + x)] == 99; };
  // Bottom and top lines whole: line 2 from x 3 to 6, line 9 from 4 to 6.
  for (int x = 3; x <= 6; ++x) EXPECT_TRUE(lit(x, 2)) << x;
  for (int x = 4; x <= 6; ++x) EXPECT_TRUE(lit(x, 9)) << x;
  // The right edge's run on each line, from its crossing back by its slope:
  // the runs of consecutive lines touch.
  int low[12], high[12];
  for (int y = 2; y <= 9; ++y) {
    // Scans in from the right border to the last lit pixel, then left to the start of its run.
    // Both scans stop at column 0, so a line with nothing lit ends there instead of reading
    // outside the row.
    high[y] = 31;
    while (high[y] > 0 && !lit(high[y], y)) --high[y];
    low[y] = high[y];
    while (low[y] > 0 && lit(low[y] - 1, y)) --low[y];
    if (y > 2) {
      // The later start may be at most one past the earlier end, so runs that overlap or are
      // direct neighbours pass and a gap of one column fails.
      EXPECT_LE(std::max(low[y], low[y - 1]), std::min(high[y], high[y - 1]) + 1) << y;
    }
    if (y > 2 && y < 9) {
      EXPECT_TRUE(lit(3, y) || lit(4, y)) << y;  // the left edge
    }
  }
  EXPECT_EQ(high[4], 24);
  EXPECT_EQ(low[4], 15);
  // The inside is not painted.
  EXPECT_FALSE(lit(8, 4));
}

TEST_F(ShadeTest, VertexOutOfRangeIsNamed) {
  const std::vector<float> v = {1.5f, 1.5f, 0.5f, 5.5f, 1.5f, 0.5f, 5.5f, 5.5f, 0.5f, 20000.0f, 5.5f, 0.5f};
  const std::vector<JIX_LONG> list = {4, 0, 1, 2, 3};
  std::vector<JIX_LONG> shades = {10};
  current(JIX_SHADE_MODE_POLY, 0);
  const char *failure = nullptr;
  const std::vector<UCHAR> image = render(v, list, shades, 8, 8, &failure);
  ASSERT_NE(failure, nullptr);
  EXPECT_STREQ(failure, "Vertex 3: X,Y,Z location out of range");
  // The bad vertex stops the whole picture: nothing is painted, although the other three corners
  // are in range.
  for (UCHAR p : image) EXPECT_EQ(p, 0);
}

// ---- Normals and rejection ----

TEST_F(ShadeTest, ClockwisePolygonsAreRejectedOrShadedAsFacingAway) {
  // Counterclockwise, then the same square clockwise.
  const std::vector<float> v = {1.5f, 1.5f, 0.5f, 6.5f, 1.5f, 0.5f, 6.5f, 6.5f, 0.5f, 1.5f, 6.5f, 0.5f};
  // Both lists use the same four vertices, so only the winding, and with it the direction of the
  // normal, differs.
  const std::vector<JIX_LONG> ccw = {4, 0, 1, 2, 3}, cw = {4, 3, 2, 1, 0};
  std::vector<JIX_LONG> shades(1);
  current(JIX_SHADE_MODE_FLAT);
  // Facing the default light at full strength gives 50 + 226.67, which is held to the top, 254.
  EXPECT_EQ(render(v, ccw, shades, 8, 8)[3 * 8 + 3], 254);
  EXPECT_EQ(shades[0], 254);
  EXPECT_EQ(render(v, cw, shades, 8, 8)[3 * 8 + 3], 0);
  EXPECT_EQ(shades[0], -1);
  current(JIX_SHADE_MODE_FLAT, 0);
  // With rejection off the polygon is painted, but it faces away from the light and gets just the
  // base shade.
  EXPECT_EQ(render(v, cw, shades, 8, 8)[3 * 8 + 3], 50);
}

TEST_F(ShadeTest, TheFirstDegeneratePolygonIsReported) {
  const std::vector<float> v = {1.5f, 1.5f, 0.5f, 3.5f, 1.5f, 0.5f, 5.5f, 1.5f, 0.5f, 1.5f, 4.5f, 0.5f};
  // Polygon numbers count from 0. Polygon 0 is a proper triangle; 1 and 2 both use the three
  // vertices on the line y = 1.5 and so have no area.
  const std::vector<JIX_LONG> list = {3, 0, 3, 1, 3, 0, 1, 2, 3, 1, 2, 0};
  std::vector<JIX_LONG> shades(3);
  // Polygon 0 is clockwise, so rejection is off to keep it from being dropped.
  current(JIX_SHADE_MODE_FLAT, 0);
  captured().clear();
  render(v, list, shades, 8, 8);
  EXPECT_NE(captured().find("Polygon 1 is degenerate, more may exist"), std::string::npos) << captured();
  EXPECT_EQ(captured().find("Polygon 2"), std::string::npos) << captured();
  // Without a usable normal, the degenerate polygon still gets a valid shade, the base.
  EXPECT_EQ(shades[1], 50);
}

}  // namespace
