// VOXEL_PROJ: pictures of volumes under axis-aligned views against a numpy
// ray caster (voxel_proj_reference.py), the screen box of a volume, the
// interpolation of skipped pixels, and the composition over a background or
// an earlier picture and depth buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/surface/voxels.hpp"
#include "support/call.hpp"
#include "support/z_device.hpp"

namespace {

#include "voxel_proj_reference_table.inc"

const VoxelReference &reference(const std::string &name) {
  for (const VoxelReference &c : kVoxelReferences)
    if (name == c.name) return c;
  ADD_FAILURE() << "no reference " << name;
  return kVoxelReferences[0];
}

std::string list(const float *v, int n) {
  std::string s = "[";
  for (int k = 0; k < n; ++k) s += (k ? ", " : "") + std::to_string(v[k]);
  return s + "]";
}

class VoxelProjTest : public jixtest::ZDeviceTest {
 protected:
  // The picture size, axis scaling, volumes and view of case c: the volumes
  // CONSTANT, SINGLE and GRADIENT of its dimensions.
  static void use(const VoxelReference &c) {
    run(("device, set_resolution=[" + std::to_string(c.size[0]) + ", " + std::to_string(c.size[1]) + "]").c_str());
    const char *axes[3] = {"!x", "!y", "!z"};
    for (int k = 0; k < 3; ++k)
      run((std::string(axes[k]) + ".s = [0, 1d/" + std::to_string(1 / c.s[k]) + "]").c_str());
    run(("n = [" + std::to_string(c.n[0]) + ", " + std::to_string(c.n[1]) + ", " + std::to_string(c.n[2]) +
         "] & l = lindgen(n)")
            .c_str());
    run("gradient = byte((l mod n[0] + 2 * ((l / n[0]) mod n[1]) + 3 * (l / (n[0] * n[1]))) mod 256)");
    run("constant = replicate(100b, n) & single = bytarr(n) & single[20, 9, 5] = 255");
    for (int i = 0; i < 16; ++i) JIX_PlotComAddr()->t[i] = c.t[i];
  }
  // The picture in variable name as bytes.
  static std::vector<UCHAR> picture(const char *name) {
    JIX_VPTR v = JIX_GetVarAddr(name);
    const JIX_ARRAY *a = v->value.arr;
    return {a->data, a->data + a->n_elts};
  }
};

std::vector<UCHAR> decoded(const int *runs, int n) {
  std::vector<UCHAR> out;
  for (int k = 0; k < n; k += 2)
    out.insert(out.end(), static_cast<size_t>(runs[k + 1]), static_cast<UCHAR>(runs[k]));
  return out;
}

// Every case of the table: the mean, the largest sample, trilinear samples,
// cutting planes, and tables with and without opacity over a background.
TEST_F(VoxelProjTest, PicturesMatchTheNumpyRayCaster) {
  for (const VoxelReference &c : kVoxelReferences) {
    SCOPED_TRACE(c.name);
    use(c);
    if (c.table) run(c.table);
    std::string call = "a = voxel_proj(";
    call += c.volume;
    if (c.table) call += ", t";
    call += ", step=[1, 1, " + std::to_string(c.step) + "]";
    if (c.maximum) call += ", /maximum_intensity";
    if (c.interpolate) call += ", /interpolate";
    if (c.n_cut) call += ", cutting_plane=" + list(c.cut, c.n_cut);
    if (c.n_background) {
      call += ", background=[" + std::to_string(c.background[0]) + ", " + std::to_string(c.background[1]) + ", " +
              std::to_string(c.background[2]) + "]";
    }
    call += ")";
    ASSERT_EQ(run(call.c_str()), "") << call;
    const std::vector<UCHAR> want = decoded(c.runs, c.n_runs);
    const std::vector<UCHAR> got = picture("A");
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0;
    const auto area = static_cast<size_t>(c.size[0] * c.size[1]);
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i] && wrong++ < 5)
        ADD_FAILURE() << "plane " << i / area << " pixel (" << i % area % static_cast<size_t>(c.size[0]) << ", "
                      << i % area / static_cast<size_t>(c.size[0]) << "): " << int{got[i]} << " for "
                      << int{want[i]};
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(VoxelProjTest, BoundsAreTheProjectedCornersHeldToThePicture) {
  use(reference("gradient_along_z"));
  JIX_GR_ATTR attr{};
  JIX_GrAttrFromPlotCom(&attr, JIX_PlotComAddr());
  attr.transform = JIX_PlotComAddr()->t;
  const JIX_MEMINT dims[3] = {32, 16, 24};
  const JIX_LONG64 size[2] = {64, 64};
  JIX_LONG64 box[4] = {64, 64, 0, 0};
  float depth[2] = {};
  jix::JIX_VoxelProjBounds(dims, &attr, size, box, depth);
  // 32 voxels at 1/32 of 64 pixels end at pixel 64, held to 63; 16 at 32.
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 0);
  EXPECT_EQ(box[2], 63);
  EXPECT_EQ(box[3], 32);
  EXPECT_FLOAT_EQ(depth[0], 0.0f);
  EXPECT_FLOAT_EQ(depth[1], 0.75f);
  // A smaller picture clips the box.
  const JIX_LONG64 small[2] = {30, 20};
  JIX_LONG64 small_box[4] = {30, 20, 0, 0};
  jix::JIX_VoxelProjBounds(dims, &attr, small, small_box, depth);
  EXPECT_EQ(small_box[2], 29);
  EXPECT_EQ(small_box[3], 19);
  // The box given is widened, never narrowed.
  JIX_LONG64 wide[4] = {0, 0, 50, 50};
  jix::JIX_VoxelProjBounds(dims, &attr, size, wide, depth);
  EXPECT_EQ(wide[3], 50);
  // A flat view (no depth range) is refused, and so is a transform whose
  // corners do not convert (NaN), rather than taking the box from whatever
  // the point held before.
  JIX_PlotComAddr()->t[10] = 0;
  EXPECT_EQ(jixtest::raised_code([&] { jix::JIX_VoxelProjBounds(dims, &attr, size, box, depth); }),
            JIX_M_BAD_PERSPECTIVE);
  JIX_PlotComAddr()->t[10] = 1;
  JIX_PlotComAddr()->t[0] = std::numeric_limits<double>::quiet_NaN();
  JIX_LONG64 nan_box[4] = {64, 64, 0, 0};
  EXPECT_EQ(jixtest::raised_code([&] { jix::JIX_VoxelProjBounds(dims, &attr, size, nan_box, depth); }),
            JIX_M_BAD_PERSPECTIVE);
  EXPECT_NE(run("a = voxel_proj(gradient)").find("Illegal 3D transformation"), std::string::npos);
}

// The skipped pixels of STEP lie on the straight line between the cast ones:
// on the gradient along z (linear in x and y) they differ from the full
// picture by at most the rounding of the integer steps.
TEST_F(VoxelProjTest, StepsInterpolateTheSkippedPixels) {
  use(reference("gradient_along_z"));
  run("full = voxel_proj(gradient) & coarse = voxel_proj(gradient, step=[2, 2, 0.5])");
  const std::vector<UCHAR> full = picture("FULL"), coarse = picture("COARSE");
  constexpr int kW = 64;
  // Column and row 0 miss the volume, so 1 lies halfway to 0.
  for (int j = 2; j < 31; ++j)
    for (int i = 2; i < 63; ++i) {
      const size_t p = static_cast<size_t>(i + kW * j);
      EXPECT_NEAR(coarse[p], full[p], 2) << i << ", " << j;
      if (i % 2 == 0 && j % 2 == 0) {
        EXPECT_EQ(coarse[p], full[p]) << i << ", " << j;
      }
    }
  for (int i = 0; i < kW; ++i) EXPECT_EQ(coarse[static_cast<size_t>(i + kW * 40)], 0);
  // A step wider than the picture casts the first column only; NaN and
  // below 1 are refused.
  run("one = voxel_proj(gradient, step=[1e30, 1, 1])");
  const std::vector<UCHAR> one = picture("ONE");
  for (int j = 0; j < kW; ++j) {
    EXPECT_EQ(one[static_cast<size_t>(kW * j)], full[static_cast<size_t>(kW * j)]);
    EXPECT_EQ(one[static_cast<size_t>(5 + kW * j)], 0);
  }
  for (const char *step : {"[!values.f_nan, 1, 1]", "[1, 0.99, 1]", "[1, 1, !values.f_nan]", "[1, 1, -1]"}) {
    EXPECT_NE(run((std::string("a = voxel_proj(gradient, step=") + step + ")").c_str()).find("Value of Step"),
              std::string::npos)
        << step;
  }
}

// With a table the rays compose back to front: a volume whose near half is
// opaque shows only the near half's colour; half opacity mixes it with what
// lies behind.
TEST_F(VoxelProjTest, ATableComposesBackToFront) {
  use(reference("gradient_along_z"));
  constexpr int kW = 64;
  run("v = bytarr(n) & v[*, *, 12:*] = 2 & v[*, *, 0:11] = 1");
  run("t = bytarr(256, 4) & t[1, *] = [200, 0, 0, 255] & t[2, *] = [0, 90, 0, 255]");
  run("a = voxel_proj(v, t, background=[5, 6, 7])");
  const std::vector<UCHAR> a = picture("A");
  const size_t area = kW * kW, p = 10 + kW * 10;
  ASSERT_EQ(a.size(), 3 * area);
  EXPECT_EQ(a[p], 0);
  EXPECT_EQ(a[p + area], 90);
  EXPECT_EQ(a[p + 2 * area], 0);
  EXPECT_EQ(a[10 + kW * 40], 5);
  EXPECT_EQ(a[10 + kW * 40 + area], 6);
  EXPECT_EQ(a[10 + kW * 40 + 2 * area], 7);
  // A two-column table: intensity 40 at opacity 128 over 12 layers of value 1
  // (intensity 10, opaque): 10 * (1 - 128 / 255) ^ 12 + 40 * sum of the same
  // weights.
  run("t2 = bytarr(256, 2) & t2[1, *] = [10, 255] & t2[2, *] = [40, 128]");
  run("b = voxel_proj(v, t2)");
  const std::vector<UCHAR> b = picture("B");
  ASSERT_EQ(b.size(), area);
  double c = 10, keep = 1 - 128 / 255.0;
  for (int k = 0; k < 12; ++k) c = c * keep + 40;
  EXPECT_NEAR(b[p], static_cast<int>(c), 1);
  // A table of another type is converted to bytes first.
  run("b2 = voxel_proj(v, float(t2))");
  EXPECT_EQ(picture("B2"), b);
}

// ZBUFFER and ZPIXELS: only what lies in front of the stored surface is
// composed over its colours. Arrays of other types are converted first, so
// a BYTE depth buffer is not read as twice its size.
TEST_F(VoxelProjTest, TheDepthBufferStartsTheRaysAtTheStoredSurface) {
  use(reference("gradient_along_z"));
  constexpr int kW = 64;
  // The surface at normal z 0.5 (depth 0), i.e. voxel z 16: the layers in
  // front of it are 16 .. 23.
  run("zb = intarr(64, 64) & zp = replicate(3b, 64, 64)");
  run("v = bytarr(n) & v[*, *, 0:15] = 1 & v[*, *, 16:*] = 2");
  run("t = bytarr(256, 2) & t[1, *] = [100, 255] & t[2, *] = [1, 10]");
  run("a = voxel_proj(v, t, zbuffer=zb, zpixels=zp)");
  const std::vector<UCHAR> a = picture("A");
  double c = 3, keep = 1 - 10 / 255.0;
  for (int k = 0; k < 8; ++k) c = c * keep + 1;
  const size_t p = 10 + kW * 10;
  EXPECT_EQ(a[p], static_cast<int>(c));
  EXPECT_EQ(a[10 + kW * 40], 3);
  for (const char *other : {"zbuffer=float(zb), zpixels=fix(zp)", "zbuffer=byte(zb), zpixels=long(zp)",
                            "zbuffer=long64(zb), zpixels=double(zp)"}) {
    run((std::string("b = voxel_proj(v, t, ") + other + ")").c_str());
    EXPECT_EQ(picture("B"), a) << other;
  }
  // A depth of 32765 is the near end: nothing is in front of it.
  run("b = voxel_proj(v, t, zbuffer=replicate(32765, 64, 64), zpixels=zp)");
  EXPECT_EQ(picture("B"), picture("ZP"));
  // Three planes start from the colour map entries of ZPIXELS.
  run("tvlct, [10, 11, 12, 13], [20, 21, 22, 23], [30, 31, 32, 33]");
  run("t4 = bytarr(256, 4) & b = voxel_proj(v, t4, zpixels=zp)");
  const std::vector<UCHAR> b = picture("B");
  ASSERT_EQ(b.size(), 3u * kW * kW);
  EXPECT_EQ(b[p], 13);
  EXPECT_EQ(b[p + kW * kW], 23);
  EXPECT_EQ(b[p + 2 * kW * kW], 33);
  EXPECT_NE(run("help, voxel_proj(v, t, zbuffer=[1, 2])").find("Array must have dimensions of (64, 64)"),
            std::string::npos)
      << jixtest::captured();
  EXPECT_NE(run("help, voxel_proj(v, t, zpixels=bytarr(64, 63))").find("Array must have dimensions of (64, 64)"),
            std::string::npos)
      << jixtest::captured();
}

}  // namespace
