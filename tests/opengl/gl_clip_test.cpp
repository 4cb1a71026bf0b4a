// User clip planes and fill patterns on the EGL binding: the planes the
// library holds and the pixels they cut, the stipple or the stencil mask a
// fill pattern leaves (read back from the stencil buffer), and the calls
// that build it (recording).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;
// Side of the square viewport in pixels. SetUp maps one world unit to one pixel, so the
// coordinates in the tests below are also pixel positions.
constexpr int kSize = 200;
// Resolution at which one point is one pixel. It works as a size per pixel: dividing it by 3 gives
// three pixels to a point, which is how the tests zoom a pattern.
constexpr double kOnePixelAPoint = 35.27777777777778;

// Each test starts from a cleared colour and stencil buffer and a view of one unit a pixel with
// the identity model-view. Plane equations, given in eye space, can therefore be read directly as
// pixel coordinates.
class GlClip : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(kSize, kSize);
    ctx_ = &c_->ds;
    JIX_ERRSTATE es{};
    if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
    ASSERT_TRUE(rc()->MakeCurrent(c_->device_context, c_->rendering_context));
    ctx_->x_resolution = ctx_->y_resolution = kOnePixelAPoint;
    ctx_->viewport[2] = ctx_->viewport[3] = kSize;
    gl().Viewport(0, 0, kSize, kSize);
    gl().MatrixMode(GL_PROJECTION);
    gl().LoadIdentity();
    gl().Ortho(0, kSize, 0, kSize, -1, 1);
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    gl().ClearColor(0, 0, 0, 1);
    gl().ClearStencil(0);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  // The equations are all zero, and 0 >= 0 holds everywhere, so these planes cut nothing. They
  // serve tests that look only at the count and the enable flags.
  void add_planes(int n) {
    const std::vector<double> planes(4 * static_cast<std::size_t>(n), 0.0);
    JIX_GLSetClipPlanes(ctx_, n, planes.data());
  }
  bool enabled(GLenum cap) { return gl().IsEnabled(cap) == GL_TRUE; }
  // A white quad over the viewport.
  void fill() {
    gl().Color3ub(255, 255, 255);
    gl().Begin(GL_QUADS);
    gl().Vertex3f(0, 0, 0);
    gl().Vertex3f(kSize, 0, 0);
    gl().Vertex3f(kSize, kSize, 0);
    gl().Vertex3f(0, kSize, 0);
    gl().End();
  }
  // Reads one byte per pixel, so the format must have a single component, as GL_RED and
  // GL_STENCIL_INDEX do. A pack alignment of 1 keeps the rows exactly kSize bytes apart, which
  // at() relies on; row 0 is the bottom.
  std::vector<UCHAR> read(GLenum format) {
    std::vector<UCHAR> px(kSize * kSize);
    gl().Finish();
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(0, 0, kSize, kSize, format, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  static int at(const std::vector<UCHAR> &px, int x, int y) { return px[static_cast<std::size_t>(y) * kSize + x]; }
  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
};

TEST_F(GlClip, PlanesAreAddedNegatedReadBackAndCut) {
  EXPECT_EQ(JIX_GLSetClipPlanes(ctx_, 0, nullptr), 0);
  // x <= 50 stays: the library keeps where the negated equation is >= 0.
  const double planes[8] = {0, 0, 1, -1, 1, 0, 0, -50};
  // The return value is the number of planes held before the call: 0 here, then 2 from the call
  // with a count of zero, which adds nothing.
  EXPECT_EQ(JIX_GLSetClipPlanes(ctx_, 2, planes), 0);
  EXPECT_EQ(ctx_->clip_plane_count, 2);
  EXPECT_EQ(JIX_GLSetClipPlanes(ctx_, 0, planes), 2);
  double got[12];
  // The 7s show which entries the call writes. Three planes are asked for while two are held, and
  // the third must come back as zeros rather than 7s.
  std::fill(got, got + 12, 7.0);
  JIX_GLGetClipPlanes(ctx_, 0, 3, got);
  EXPECT_EQ(std::vector<double>(got, got + 12), (std::vector<double>{0, 0, -1, 1, -1, 0, 0, 50, 0, 0, 0, 0}));
  // The first plane keeps z <= 1 (everything here); the second cuts x > 50.
  fill();
  // The second plane is held as (-1, 0, 0, 50). The pixel at 49 has its centre at 49.5, giving
  // 0.5, and stays; the one at 52 gives -2.5 and is cut.
  const std::vector<UCHAR> px = read(GL_RED);
  EXPECT_EQ(at(px, 10, 100), 255);
  EXPECT_EQ(at(px, 49, 100), 255);
  EXPECT_EQ(at(px, 52, 100), 0);
  EXPECT_EQ(at(px, 190, 10), 0);
}

TEST_F(GlClip, PlanesBeyondTheLibrarysLimitAreReportedAndDropped) {
  // A renderer of six planes.
  JIX_GL_DISPATCH six = gl();
  // Static, because a lambda stored in a function pointer cannot capture. It is taken before the
  // swap, so the replacement forwards to the real table and not to itself.
  static JIX_GL_DISPATCH *real = nullptr;
  real = &gl();
  six.GetIntegerv = [](GLenum name, GLint *v) {
    if (name == GL_MAX_CLIP_PLANES)
      *v = 6;
    else
      real->GetIntegerv(name, v);
  };
  JIX_GL_DISPATCH *previous = jix::gl::set_dispatch(&six);
  add_planes(5);
  JIX_MessageResetSysvErrorState();
  // Five planes are held and three more asked for, with a limit of six: one is added, two are
  // dropped, and the return value is still the earlier count, 5.
  EXPECT_EQ(JIX_GLSetClipPlanes(ctx_, 3, std::vector<double>(12, 1.0).data()), 5);
  EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_EXCEEDMAXCLIP);
  EXPECT_NE(jixtest::captured().find("supported limit (6)"), std::string::npos) << jixtest::captured();
  EXPECT_EQ(ctx_->clip_plane_count, 6);
  EXPECT_TRUE(enabled(GL_CLIP_PLANE0 + 5));
  // The replacement table is a local of this test, so the previous one must be back in place
  // before the function returns.
  jix::gl::set_dispatch(previous);
}

TEST_F(GlClip, RemovingTakesOnlyActivePlanesAtOrAboveZero) {
  // Positions outside the active planes are ignored, not shifted. First -1 with count 2 names -1
  // and 0, so only plane 0 goes and planes 1 and 2 stay on; first 2 with count 3 removes plane 2
  // alone.
  struct Case {
    int first, count;
    std::vector<bool> on;  // planes 0, 1, 2 afterwards
    int left;
  };
  for (const Case &k : {Case{2, 3, {true, true, false}, 2}, Case{-1, 2, {false, true, true}, 2},
                        Case{0, 3, {false, false, false}, 0}, Case{5, 2, {true, true, true}, 3}}) {
    // Flags and count are both reset by hand, so that each case adds its three planes at positions
    // 0 to 2 whatever the case before left.
    for (int i = 0; i < 3; ++i) gl().Disable(GL_CLIP_PLANE0 + i);
    ctx_->clip_plane_count = 0;
    add_planes(3);
    JIX_GLRemoveClipPlanes(ctx_, k.first, k.count);
    EXPECT_EQ(ctx_->clip_plane_count, k.left) << k.first << " " << k.count;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(enabled(GL_CLIP_PLANE0 + i), k.on[i]) << k.first << " plane " << i;
  }
  // Disabling and enabling again go by the same positions.
  ctx_->clip_plane_count = 0;
  add_planes(3);
  JIX_GLDisableClipPlanes(ctx_, -1, 2);
  EXPECT_FALSE(enabled(GL_CLIP_PLANE0));
  EXPECT_TRUE(enabled(GL_CLIP_PLANE0 + 1));
  JIX_GLDisableClipPlanes(ctx_, 1, 5);
  EXPECT_FALSE(enabled(GL_CLIP_PLANE0 + 2));
  JIX_GLEnableClipPlanes(ctx_, 0, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(enabled(GL_CLIP_PLANE0 + i));
  // Negative positions read zeros and never the plane below the first.
  double got[8];
  std::fill(got, got + 8, 7.0);
  JIX_GLGetClipPlanes(ctx_, -1, 2, got);
  EXPECT_EQ(std::vector<double>(got, got + 4), std::vector<double>(4, 0.0));
}

JIX_GR_FILL_PATTERN_RECORD lines(float spacing, float orientation, float thick) {
  JIX_GR_FILL_PATTERN_RECORD p{};
  p.style = JIX_GR_PATTERN_LINES;
  p.spacing = spacing;
  p.orientation = orientation;
  p.thick = thick;
  return p;
}

TEST_F(GlClip, FillStylesChooseStippleStencilOrSolid) {
  JIX_GR_FILL_PATTERN_RECORD bits{};
  bits.style = JIX_GR_PATTERN_BITS;
  bits.pattern[0] = 1;
  struct Case {
    const char *what;
    JIX_GR_FILL_PATTERN_RECORD p;
    double pixels_a_point;
    bool stipple, stencil;
  };
  const Case cases[] = {
      {"bits at scale 1.5", bits, 1.5, true, false},
      {"bits at scale 3", bits, 3, false, true},
      {"lines", lines(4, 0, 1), 1, false, true},
      {"spacing below thickness", lines(2, 0, 3), 1, false, false},
  };
  for (const Case &k : cases) {
    // A null pattern must clear both the stipple and the stencil test; without it the flags of the
    // previous case would show in this one.
    JIX_GLSetFillPattern(ctx_, nullptr);
    EXPECT_FALSE(enabled(GL_POLYGON_STIPPLE));
    EXPECT_FALSE(enabled(GL_STENCIL_TEST));
    // The resolution has to be set before the pattern, since the scale decides between stipple and
    // stencil: the same bits give a stipple at 1.5 pixels a point and a stencil mask at 3.
    ctx_->x_resolution = ctx_->y_resolution = kOnePixelAPoint / k.pixels_a_point;
    JIX_GLSetFillPattern(ctx_, &k.p);
    EXPECT_EQ(enabled(GL_POLYGON_STIPPLE), k.stipple) << k.what;
    EXPECT_EQ(enabled(GL_STENCIL_TEST), k.stencil) << k.what;
  }
}

TEST_F(GlClip, AZoomedPatternIsWrittenAsStencilBytesAndRepeatedInCells) {
  // One bit set: the cell's lower left corner, 3 x 3 pixels at scale 3.
  JIX_GR_FILL_PATTERN_RECORD bits{};
  bits.style = JIX_GR_PATTERN_BITS;
  bits.pattern[0] = 1;
  ctx_->x_resolution = ctx_->y_resolution = kOnePixelAPoint / 3;
  {
    // The recording lasts for this block only. The pattern is set again after it, so that the mask
    // reaches the real stencil buffer and can be read back.
    jixtest::GlRecording rec;
    JIX_GLSetFillPattern(ctx_, &bits);
    EXPECT_EQ(rec.named("DrawPixels"), (std::vector<std::string>{"DrawPixels(32, 32, 6401, 5121, p)"}));
  }
  JIX_GLSetFillPattern(ctx_, &bits);
  gl().Disable(GL_STENCIL_TEST);
  const std::vector<UCHAR> stencil = read(GL_STENCIL_INDEX);
  // 32 bits at 3 pixels each make the 96 pixel cell. The last corner spans 192 to 194, still
  // inside 200, so all nine blocks are whole and the count is exact.
  int ones = 0;
  for (UCHAR s : stencil) ones += s == 1;
  // Cells of 96 pixels: corners at 0, 96 and 192 across and up.
  EXPECT_EQ(ones, 9 * 9);
  for (int x : {0, 2, 96, 98, 192, 194})
    for (int y : {0, 2, 96, 194}) EXPECT_EQ(at(stencil, x, y), 1) << x << "," << y;
  for (const auto &[x, y] : std::vector<std::pair<int, int>>{{3, 0}, {0, 3}, {95, 0}, {50, 50}, {191, 192}})
    EXPECT_EQ(at(stencil, x, y), 0) << x << "," << y;
}

TEST_F(GlClip, LinesAtAnAngleCoverTheViewportAndMaskThePolygon) {
  const JIX_GR_FILL_PATTERN_RECORD p = lines(10, 45, 5);
  JIX_GLSetFillPattern(ctx_, &p);
  fill();
  const std::vector<UCHAR> colour = read(GL_RED);
  // Every 20 x 20 block, the corners too, has hatch and gaps.
  for (int by = 0; by < kSize; by += 20)
    for (int bx = 0; bx < kSize; bx += 20) {
      int lit = 0;
      for (int y = by; y < by + 20; ++y)
        for (int x = bx; x < bx + 20; ++x) lit += at(colour, x, y) == 255;
      EXPECT_GT(lit, 100) << bx << "," << by;
      EXPECT_LT(lit, 300) << bx << "," << by;
    }
}

TEST_F(GlClip, AnUnknownStyleFillsSolidAndLeavesLaterPolygonsDrawn) {
  JIX_GR_FILL_PATTERN_RECORD p = lines(10, 0, 5);
  p.style = 7;
  JIX_GLSetFillPattern(ctx_, &p);
  EXPECT_FALSE(enabled(GL_STENCIL_TEST));
  EXPECT_FALSE(enabled(GL_POLYGON_STIPPLE));
  fill();
  const std::vector<UCHAR> colour = read(GL_RED);
  EXPECT_EQ(std::count(colour.begin(), colour.end(), 255), kSize * kSize);
}

TEST_F(GlClip, TheMaskIsDrawnWithoutTheClipPlanesAndTheyComeBack) {
  // A plane that would cut everything drawn into the mask.
  const double all[4] = {0, 0, 0, 1};
  JIX_GLSetClipPlanes(ctx_, 1, all);
  const JIX_GR_FILL_PATTERN_RECORD p = lines(10, 0, 5);
  JIX_GLSetFillPattern(ctx_, &p);
  EXPECT_TRUE(enabled(GL_CLIP_PLANE0));
  gl().Disable(GL_STENCIL_TEST);
  const std::vector<UCHAR> stencil = read(GL_STENCIL_INDEX);
  // The lines should set about half of the 40000 pixels; a quarter is enough to show that the mask
  // was drawn.
  EXPECT_GT(std::count(stencil.begin(), stencil.end(), 1), kSize * kSize / 4);
  // Vector output draws no mask.
  ctx_->flags |= JIX_DS_CTX_F_VECTOR;
  jixtest::GlRecording rec;
  JIX_GLSetFillPattern(ctx_, nullptr);
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
