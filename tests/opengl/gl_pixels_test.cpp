// Pixels of the OpenGL driver: the window raster position, pixel images
// (zoom, cropping, blending, palettes, clip planes), the read-back of
// colours and depths and the depth write, and the device information.
#include "opengl/gl_egl_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "export/jix_ogpalette.h"
#include "gl_image.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;

// Pixel drawing, read-back, depth transfer, instances and device queries are checked in two ways:
// against a log of library calls, or on a real EGL context whose pixels are read back. A test of
// the second kind calls real_gl before it touches the library and is skipped when that fails.
// Images go from pixel_image, which fills a buffer and creates the driver's image, through draw to
// the window, where at or ReadImage fetches the result. The buffers, images and palettes stay in
// the fixture until the test ends, and the context's own viewport is kept apart from the
// library's.
class GlPixels : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(64, 64);
    ctx_ = &c_->ds;
    keep_current();
    set_viewport(0, 0, 64, 64);
  }
  // Images go first, while the context and table are still usable. Palettes are interpreter
  // objects known here only by number, so obj_valid with /cast turns the number into a reference
  // that obj_destroy accepts.
  void TearDown() override {
    for (void *i : made_) table_->DestroyImage(ctx_, i, MSG_RET, nullptr);
    made_.clear();
    for (JIX_HVID id : objects_) run(("obj_destroy, obj_valid(" + std::to_string(id) + ", /cast)").c_str());
    GlEglTest::TearDown();
  }
  // SetUp only fills the viewport stored in the context; the library's own viewport must be set to
  // the same 64 x 64 here, or placements and read-back would not agree.
  bool real_gl() {
    JIX_ERRSTATE es{};
    if (!make_gl(c_, &es)) return false;
    gl().Viewport(0, 0, 64, 64);
    return true;
  }
  void set_viewport(float x, float y, float w, float h) {
    ctx_->viewport[0] = x;
    ctx_->viewport[1] = y;
    ctx_->viewport[2] = w;
    ctx_->viewport[3] = h;
  }
  // A pixel image of w x h pixels from pixel(x, y, channel).
  template <class F> JIX_GL_IMAGE *pixel_image(int w, int h, int channels, F pixel, int format = 0, int blend = 0) {
    // Each image gets its own buffer, kept until the fixture goes. When data_ grows, the inner
    // vectors are moved and their storage stays where it was, so pointers given to earlier images
    // remain valid; the reference d lasts only until the next image is made.
    data_.emplace_back(static_cast<size_t>(w) * h * channels);
    std::vector<UCHAR> &d = data_.back();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < channels; ++c) d[(static_cast<size_t>(y) * w + x) * channels + c] = pixel(x, y, c);
    JIX_GR_IMAGE_DESC desc{};
    desc.data = d.data();
    desc.width = w;
    desc.height = h;
    desc.channels = channels;
    // Row length is in bytes: a 100 pixel RGB row is 300.
    desc.row_length = w * channels;
    desc.format = format;
    desc.data_type = JIX_TYP_BYTE;
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_RENDER_METHOD] = 1;
    opts[JIX_GR_IMAGE_OPT_BLEND] = blend;
    auto *img = static_cast<JIX_GL_IMAGE *>(table_->CreateImage(ctx_, &desc, nullptr, opts, MSG_RET, nullptr));
    if (img) made_.push_back(img);
    return img;
  }
  // A placement is two opposite corners, x, y, z each, in window units. An empty one is passed as
  // a null pointer, and the image then appears at its own size from the viewport's lower left
  // corner.
  void draw(JIX_GL_IMAGE *img, std::vector<float> placement, int interpolate = 0) {
    JIX_ERRSTATE es{};
    JIX_GLDrawPixelImage(&es, MSG_RET, ctx_, img, placement.empty() ? nullptr : placement.data(), interpolate);
  }
  static void clear(float r, float g, float b) {
    gl().ClearColor(r, g, b, 1);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // RGB of the window at (x, y), bottom row 0.
  static std::vector<int> at(int x, int y) {
    UCHAR p[3] = {0, 0, 0};
    gl().Finish();
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  // A missing call yields calls.size(), so "less than size" means found, and a missing call
  // compares as later than every call that was made.
  static size_t index_of(const std::vector<std::string> &calls, const std::string &call, size_t from = 0) {
    for (size_t i = from; i < calls.size(); ++i)
      if (calls[i] == call) return i;
    return calls.size();
  }

  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<void *> made_;
  std::vector<std::vector<UCHAR>> data_;
  std::vector<JIX_HVID> objects_;
};

// ---- Raster position and pixel images -----------------------------------------

TEST_F(GlPixels, TheRasterPositionLandsOnTheWindowPointAndLeavesTheStateAlone) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  // The viewport is offset, the projection is uneven and the model view is moved and rotated, so a
  // raster position sent through the current state would miss the target. The depth range would
  // likewise shift z away from 0.5.
  gl().Viewport(5, 6, 50, 40);
  gl().Scissor(1, 2, 30, 30);
  gl().Enable(GL_SCISSOR_TEST);
  gl().DepthRange(0.2, 0.8);
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadIdentity();
  gl().Ortho(-3, 7, -2, 9, -1, 1);
  gl().MatrixMode(GL_MODELVIEW);
  gl().LoadIdentity();
  gl().Translatef(1, 2, 0);
  gl().Rotatef(30, 0, 0, 1);
  struct State {
    GLfloat projection[16], modelview[16], depth[2];
    GLint viewport[4], mode;
    GLboolean scissor;
  };
  auto state = [] {
    State s{};
    gl().GetFloatv(GL_PROJECTION_MATRIX, s.projection);
    gl().GetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    gl().GetFloatv(GL_DEPTH_RANGE, s.depth);
    gl().GetIntegerv(GL_VIEWPORT, s.viewport);
    gl().GetIntegerv(GL_MATRIX_MODE, &s.mode);
    s.scissor = gl().IsEnabled(GL_SCISSOR_TEST);
    return s;
  };
  const State before = state();
  JIX_GLSetWindowRasterPos(10.25f, 20.75f, 0.5f);
  const State after = state();
  // The comparison is bit for bit, with no tolerance, so the matrices have to come back exactly as
  // they were.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  GLfloat pos[4] = {0, 0, 0, 0};
  gl().GetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  EXPECT_NEAR(pos[0], 10.25f, 1e-4);
  EXPECT_NEAR(pos[1], 20.75f, 1e-4);
  EXPECT_NEAR(pos[2], 0.5f, 1e-4);
  GLint valid = 0;
  // OpenGL ignores DrawPixels while the raster position is invalid, so correct coordinates alone
  // would not be enough.
  gl().GetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  EXPECT_EQ(valid, 1);
}

TEST_F(GlPixels, ScalingIsAPixelZoomOrOneZoomBuffer) {
  jixtest::GlRecording rec;
  set_viewport(0, 0, 400, 400);
  JIX_GL_IMAGE *img = pixel_image(100, 50, 3, [](int x, int, int) { return static_cast<UCHAR>(x); });
  ASSERT_NE(img, nullptr);
  // The target is 200 x 100 for a 100 x 50 image, a factor of 2 each way. Without interpolation
  // the source pixels are sent as they are and the library enlarges them; with it the driver
  // builds a 200 x 100 buffer and sends that at zoom 1. The viewport is 400 wide so that nothing
  // is cropped.
  draw(img, {10, 20, 0, 210, 120, 0});
  size_t drawn = index_of(rec.calls, "DrawPixels(100, 50, 6407, 5121, p)");
  ASSERT_LT(drawn, rec.calls.size());
  EXPECT_EQ(rec.named("PixelZoom")[0], "PixelZoom(2, 2)");
  EXPECT_EQ(img->zoom, nullptr);
  rec.calls.clear();
  draw(img, {10, 20, 0, 210, 120, 0}, 1);
  ASSERT_NE(img->zoom, nullptr);
  EXPECT_EQ(img->zoom_width, 200);
  EXPECT_EQ(img->zoom_height, 100);
  EXPECT_LT(index_of(rec.calls, "DrawPixels(200, 100, 6407, 5121, p)"), rec.calls.size());
  EXPECT_EQ(rec.named("PixelZoom")[0], "PixelZoom(1, 1)");
  // The raster position goes to the window point of the target's corner.
  EXPECT_LT(index_of(rec.calls, "Viewport(9, 19, 2, 2)"), rec.calls.size());
  // The buffer's address is remembered to show that a second draw at the same size reuses it.
  const UCHAR *zoom = img->zoom;
  draw(img, {10, 20, 0, 210, 120, 0}, 1);
  EXPECT_EQ(img->zoom, zoom);
  // Another size makes another buffer.
  draw(img, {0, 0, 0, 50, 25, 0}, 1);
  EXPECT_EQ(img->zoom_width, 50);
}

TEST_F(GlPixels, AnImageLeftOfTheViewportIsCroppedToItsVisiblePart) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  JIX_GL_IMAGE *img = pixel_image(100, 50, 3, [](int x, int y, int c) {
    return static_cast<UCHAR>(c == 0 ? 2 * x : c == 1 ? 4 * y : 9);
  });
  ASSERT_NE(img, nullptr);
  clear(0, 0, 0);
  // The image spans x from -30 to 70, so its first 30 columns fall outside. Window column 0 must
  // show image column 30, red 2 * 30 = 60, and row 10 gives green 40. A raster position at -30
  // would be invalid and the library would draw nothing, hence the cropping.
  draw(img, {-30, 0, 0, 70, 50, 0});
  for (int x : {0, 1, 20, 39}) EXPECT_EQ(at(x, 10), (std::vector<int>{2 * (30 + x), 40, 9})) << x;
  EXPECT_EQ(at(63, 10), (std::vector<int>{2 * 93, 40, 9}));
  EXPECT_EQ(at(5, 50), (std::vector<int>{0, 0, 0}));
  // Inside the viewport the image is drawn whole where it is placed.
  clear(0, 0, 0);
  // This one runs past the right edge instead, which needs no cropping because the library drops
  // those pixels itself. Pixel (20, 7) is image pixel (10, 2), so red is 20 and green 8.
  draw(img, {10, 5, 0, 110, 55, 0});
  EXPECT_EQ(at(10, 5), (std::vector<int>{0, 0, 9}));
  EXPECT_EQ(at(20, 7), (std::vector<int>{20, 8, 9}));
  EXPECT_EQ(at(9, 5), (std::vector<int>{0, 0, 0}));
}

TEST_F(GlPixels, BlendWordsNeedOneValidCode) {
  jixtest::GlRecording rec;
  // The source code sits from bit 4 and the destination code from bit 8. If just one is given, the
  // other falls back to a neutral factor: 4 << 8 alone gives GL_ONE with GL_ONE_MINUS_SRC_ALPHA,
  // and 3 << 4 alone gives GL_SRC_ALPHA with GL_ZERO.
  struct {
    int blend;
    const char *call;
  } cases[] = {
      {4 << 8, "BlendFunc(1, 771)"}, {3 << 4, "BlendFunc(770, 0)"}, {(3 << 4) | (4 << 8), "BlendFunc(770, 771)"}};
  for (const auto &k : cases) {
    JIX_GL_IMAGE *img = pixel_image(
        2, 2, 4, [](int, int, int) { return UCHAR{1}; }, 0, k.blend);
    rec.calls.clear();
    draw(img, {});
    EXPECT_LT(index_of(rec.calls, "Enable(3042)"), rec.calls.size()) << k.blend;
    EXPECT_EQ(rec.named("BlendFunc"), (std::vector<std::string>{k.call}));
  }
  JIX_GL_IMAGE *none = pixel_image(2, 2, 4, [](int, int, int) { return UCHAR{1}; });
  rec.calls.clear();
  draw(none, {});
  EXPECT_EQ(index_of(rec.calls, "Enable(3042)"), rec.calls.size());
  EXPECT_TRUE(rec.named("BlendFunc").empty());
}

TEST_F(GlPixels, ColourIndicesPastThePaletteAreWhite) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  JIX_HEAPVAR *pal = JIX_igPaletteNew(16);
  objects_.push_back(pal->hvid);
  JIX_LONG n = 0;
  UCHAR *lut = igPaletteGetLUT(pal, &n, 1);
  ASSERT_EQ(n, 16);
  // The table is planar, with all reds first, then greens, then blues, each n entries long. Entry
  // 5 is therefore red 50, green 205, blue 7.
  for (int i = 0; i < 16; ++i) {
    lut[i] = static_cast<UCHAR>(10 * i);
    lut[16 + i] = static_cast<UCHAR>(255 - 10 * i);
    lut[32 + i] = 7;
  }
  JIX_igPaletteCompute(pal);
  ctx_->palette = static_cast<JIX_LONG>(pal->hvid);
  // 15 is the last entry the palette has and 16 the first it lacks, so the two sides of the limit
  // are both drawn.
  const UCHAR indices[6] = {0, 5, 15, 16, 200, 255};
  JIX_GL_IMAGE *img = pixel_image(
      6, 1, 1, [&](int x, int, int) { return indices[x]; }, 1);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->pixel_format, static_cast<GLenum>(GL_COLOR_INDEX));
  clear(0, 0, 0);
  draw(img, {});
  EXPECT_EQ(at(0, 0), (std::vector<int>{0, 255, 7}));
  EXPECT_EQ(at(1, 0), (std::vector<int>{50, 205, 7}));
  EXPECT_EQ(at(2, 0), (std::vector<int>{150, 105, 7}));
  for (int x : {3, 4, 5}) EXPECT_EQ(at(x, 0), (std::vector<int>{255, 255, 255})) << x;
  // TearDown destroys the palette, so the context must stop naming it first.
  ctx_->palette = 0;
}

// The indices the recording table was given to draw.
std::vector<UCHAR> g_drawn;
// The table entries are plain function pointers that cannot capture anything, so the two catchers
// below leave their copies in globals.
GLenum g_drawn_format = 0;
std::vector<GLushort> g_index_map;
void catch_map(GLenum, GLsizei n, const GLushort *values) { g_index_map.assign(values, values + n); }
// One byte per pixel is copied, which fits colour indices only. The copy is needed because the
// pixels are compared after the draw has returned.
void catch_pixels(GLsizei w, GLsizei h, GLenum format, GLenum, const void *pixels) {
  g_drawn_format = format;
  const auto *p = static_cast<const UCHAR *>(pixels);
  g_drawn.assign(p, p + static_cast<size_t>(w) * h);
}

TEST_F(GlPixels, OnAnIndexedDestinationTrueColourIsDitheredThroughTheIndexMap) {
  jixtest::GlRecording rec;
  // The catchers replace entries of the table while the recorder is in place; the other calls are
  // still logged.
  gl().DrawPixels = catch_pixels;
  gl().PixelMapusv = catch_map;
  JIX_HEAPVAR *pal = JIX_igPaletteNew(4);
  objects_.push_back(pal->hvid);
  JIX_LONG n = 0;
  UCHAR *lut = igPaletteGetLUT(pal, &n, 1);
  const UCHAR colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) lut[c * 4 + i] = colours[i][c];
  JIX_igPaletteCompute(pal);
  ctx_->palette = static_cast<JIX_LONG>(pal->hvid);
  JIX_ULONG device[4] = {40, 41, 42, 0x10043};
  ctx_->index_table = device;
  ctx_->n_colors = 4;
  // The left four columns are close to the palette's red and the right four are a mid grey that no
  // entry matches, so both a near hit and a real mixture are dithered.
  JIX_GL_IMAGE *img =
      pixel_image(8, 2, 3, [](int x, int, int c) { return static_cast<UCHAR>(x < 4 ? (c == 0 ? 250 : 5) : 128); });
  ASSERT_NE(img, nullptr);
  // The colour model is switched for the draw alone; the image was created under model 0.
  ctx_->color_model = 1;
  draw(img, {});
  ctx_->color_model = 0;
  // The index-to-index map: the low 16 bits of the device indices, zero beyond.
  ASSERT_EQ(g_index_map.size(), 256u);
  EXPECT_EQ(std::vector<GLushort>(g_index_map.begin(), g_index_map.begin() + 5),
            (std::vector<GLushort>{40, 41, 42, 0x43, 0}));
  // 3344 is GL_MAP_COLOR. Without it the library would ignore the index map.
  EXPECT_EQ(rec.named("PixelTransferi(3344")[0], "PixelTransferi(3344, 1)");
  EXPECT_EQ(g_drawn_format, static_cast<GLenum>(GL_COLOR_INDEX));
  // The same dither of the same pixels.
  UCHAR *planar = nullptr, *inverse = nullptr;
  int owned = 0;
  JIX_DSGetCurrentLUT(ctx_, 0, &planar, &n, &owned, MSG_RET, nullptr);
  JIX_DSGetCurrentInvTable(ctx_, &inverse, MSG_RET, nullptr);
  ASSERT_TRUE(planar && inverse);
  // The fill value 99 is no index of a four entry palette, so a pixel left unwritten by the dither
  // would stand out.
  std::vector<UCHAR> expected(16, 99);
  const JIX_DS_IMAGE src{data_.back().data(), 8, 2, 3, 24, 0, 4};
  JIX_DS_IMAGE dst{expected.data(), 8, 2, 1, 8, 0, 1};
  JIX_DSDitherImage(&src, &dst, planar, n, inverse, MSG_RET, nullptr);
  if (owned) JIX_MemFree(planar, "lut", MSG_RET);
  EXPECT_EQ(g_drawn, expected);
  EXPECT_EQ(expected[0], 1);  // red
  // Blending is never on for indices.
  EXPECT_TRUE(rec.named("BlendFunc").empty());
  // The index table is a local array, so the context has to let go of it before the test returns.
  ctx_->index_table = nullptr;
  ctx_->palette = 0;
}

TEST_F(GlPixels, ClipPlanesMaskTheImageThroughTheStencilFrame) {
  jixtest::GlRecording rec;
  // Clip planes act on the raster position as a whole and do not cut pixels out of an image. The
  // driver therefore draws a frame into the stencil with colour writes off, where the planes do
  // cut, and then lets the image through only where the stencil equals 1. The planes are off
  // during DrawPixels so that they cannot reject the raster position.
  ctx_->clip_plane_count = 2;
  JIX_GL_IMAGE *img = pixel_image(2, 2, 3, [](int, int, int) { return UCHAR{1}; });
  draw(img, {});
  const std::vector<std::string> &c = rec.calls;
  const size_t stencil = index_of(c, "Enable(2960)"), frame = index_of(c, "PushAttrib(16384)");
  const size_t equal = index_of(c, "StencilFunc(514, 1, 1)"), off = index_of(c, "Disable(12289)");
  const size_t drawn = index_of(c, "DrawPixels(2, 2, 6407, 5121, p)"), on = index_of(c, "Enable(12289)");
  const size_t end = index_of(c, "Disable(2960)");
  EXPECT_LT(stencil, frame);
  EXPECT_LT(index_of(c, "Clear(1024)"), frame);
  EXPECT_LT(frame, index_of(c, "ColorMask(0, 0, 0, 0)"));
  EXPECT_LT(index_of(c, "ColorMask(0, 0, 0, 0)"), equal);
  EXPECT_LT(frame, equal);
  EXPECT_LT(equal, off);
  EXPECT_LT(off, drawn);
  EXPECT_LT(drawn, on);
  EXPECT_LT(on, end);
  // This last check also proves that the earlier calls were made: each precedes another in the
  // chain, and a missing one would have had the index c.size().
  EXPECT_LT(end, c.size());
  ctx_->clip_plane_count = 0;
}

// ---- Read-back ----------------------------------------------------------------

TEST_F(GlPixels, ReadImageServesPackedPixelDescriptorsOnly) {
  jixtest::GlRecording rec;
  set_viewport(4, 3, 200, 100);
  JIX_GR_TEXTURE d{};
  d.width = 200;
  d.height = 100;
  d.channels = 3;
  int allocated = 0;
  // With no texels in the descriptor the driver allocates the buffer, stores it in the descriptor
  // and sets allocated; the caller then has to free it.
  void *pixels = table_->ReadImage(ctx_, &d, &allocated, MSG_RET, nullptr);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(allocated, 1);
  EXPECT_EQ(d.texels, pixels);
  EXPECT_EQ(d.row_length, 600);
  // Reading starts at the viewport's corner (4, 3), not at the window's.
  EXPECT_EQ(rec.named("ReadPixels"), (std::vector<std::string>{"ReadPixels(4, 3, 200, 100, 6407, 5121, p)"}));
  EXPECT_EQ(rec.named("ReadBuffer"), (std::vector<std::string>{"ReadBuffer(1029)", "ReadBuffer(1029)"}));
  JIX_MemFree(pixels, "image data", MSG_RET);
  // The front buffer when the context draws there.
  rec.calls.clear();
  ctx_->front_buffer = 1;
  // A buffer supplied by the caller is filled and returned as is, and allocated is 0, so it must
  // not be freed with JIX_MemFree. It has to hold width * height * channels bytes.
  std::vector<UCHAR> own(200 * 100);
  JIX_GR_TEXTURE grey{};
  grey.texels = own.data();
  grey.width = 200;
  grey.height = 100;
  grey.channels = 1;
  grey.row_length = 200;
  EXPECT_EQ(table_->ReadImage(ctx_, &grey, &allocated, MSG_RET, nullptr), own.data());
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(rec.named("ReadBuffer")[0], "ReadBuffer(1028)");
  EXPECT_EQ(rec.named("ReadPixels")[0], "ReadPixels(4, 3, 200, 100, 6409, 5121, p)");
  ctx_->front_buffer = 0;
  // Refused: line interleave, a stride that is not packed, five channels.
  JIX_GR_TEXTURE bad = grey;
  bad.interleave = 1;
  EXPECT_EQ(table_->ReadImage(ctx_, &bad, &allocated, MSG_RET, nullptr), nullptr);
  bad = grey;
  bad.row_length = 204;
  EXPECT_EQ(table_->ReadImage(ctx_, &bad, &allocated, MSG_RET, nullptr), nullptr);
  bad = grey;
  // The caller's buffer has room for one channel only, so it is taken out before five are asked
  // for.
  bad.texels = nullptr;
  bad.channels = 5;
  EXPECT_EQ(table_->ReadImage(ctx_, &bad, &allocated, MSG_RET, nullptr), nullptr);
}

TEST_F(GlPixels, ReadImageReturnsTheDrawnPicture) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  clear(0.2f, 0.4f, 0.6f);
  JIX_GL_IMAGE *img = pixel_image(4, 4, 3, [](int, int, int c) { return static_cast<UCHAR>(c == 0 ? 255 : 0); });
  draw(img, {8, 8, 0, 12, 12, 0});
  JIX_GR_TEXTURE d{};
  d.width = 64;
  d.height = 64;
  d.channels = 3;
  int allocated = 0;
  auto *p = static_cast<UCHAR *>(table_->ReadImage(ctx_, &d, &allocated, MSG_RET, nullptr));
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p[0], 51, 1);
  EXPECT_NEAR(p[1], 102, 1);
  EXPECT_NEAR(p[2], 153, 1);
  // The image covers pixels 8 to 11 both ways; (9, 9) lies inside it, at byte (9 * 64 + 9) * 3 =
  // 1755 of the packed rows.
  const UCHAR *red = p + (9 * 64 + 9) * 3;
  EXPECT_EQ(std::vector<int>(red, red + 3), (std::vector<int>{255, 0, 0}));
  JIX_MemFree(p, "image data", MSG_RET);
}

TEST_F(GlPixels, DepthsAreReadFromTheTruncatedRectangle) {
  jixtest::GlRecording rec;
  set_viewport(4, 3, 100, 100);
  // Fractions are cut off before the viewport's corner is added: x is 10 + 4 = 14, y is 5 + 3 = 8,
  // and the size 3.9 x 2.0 becomes 3 x 2.
  const float r[4] = {10.7f, 5.2f, 3.9f, 2.0f};
  int ok = 0;
  auto *z = static_cast<float *>(table_->ReadDepthBuffer(ctx_, r, &ok, MSG_RET, nullptr));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(rec.named("ReadPixels"), (std::vector<std::string>{"ReadPixels(14, 8, 3, 2, 6402, 5126, p)"}));
  JIX_MemFree(z, "GL Get Z Buffer", MSG_RET);
}

TEST_F(GlPixels, WritingDepthsLeavesColoursAndTheDepthFunction) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  GLint depth_bits = 0;
  gl().GetIntegerv(GL_DEPTH_BITS, &depth_bits);
  if (depth_bits == 0) JIX_SKIP_FOR_MACHINE() << "no depth buffer";
  clear(1, 0, 0);
  gl().DepthFunc(GL_LEQUAL);
  // The library writes no depths while the depth test is off, so the driver has to turn it on for
  // the write and afterwards restore both the test and the function.
  gl().Disable(GL_DEPTH_TEST);
  std::vector<float> values(4 * 3, 0.25f);
  const float r[4] = {2, 3, 4, 3};
  int ok = 0;
  table_->WriteDepthBuffer(ctx_, values.data(), r, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(at(3, 4), (std::vector<int>{255, 0, 0}));
  GLint func = 0;
  gl().GetIntegerv(GL_DEPTH_FUNC, &func);
  EXPECT_EQ(func, GL_LEQUAL);
  EXPECT_FALSE(gl().IsEnabled(GL_DEPTH_TEST));
  const float rr[4] = {2, 3, 4, 3};
  auto *z = static_cast<float *>(table_->ReadDepthBuffer(ctx_, rr, &ok, MSG_RET, nullptr));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(z[i], 0.25f, 1e-3) << i;
  JIX_MemFree(z, "GL Get Z Buffer", MSG_RET);
  // Pixel (0, 0) lies outside the written rectangle and still has the depth 1 left by the clear.
  const float outside[4] = {0, 0, 1, 1};
  z = static_cast<float *>(table_->ReadDepthBuffer(ctx_, outside, &ok, MSG_RET, nullptr));
  EXPECT_NEAR(z[0], 1.0f, 1e-3);
  JIX_MemFree(z, "GL Get Z Buffer", MSG_RET);
}

// ---- Instances ------------------------------------------------------------------

TEST_F(GlPixels, AnInstanceIsKeptPerTargetSize) {
  jixtest::GlRecording rec;
  // Before an instance exists, drawing reports 0 and touches no library state.
  EXPECT_EQ(table_->DrawInstance(ctx_, 1, MSG_RET, nullptr), 0);
  EXPECT_TRUE(rec.calls.empty());
  ASSERT_EQ(table_->CreateInstance(ctx_, MSG_RET, nullptr), 1);
  void *buffer = ctx_->instance_buffer;
  void *image = ctx_->instance_image;
  ASSERT_NE(buffer, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(static_cast<JIX_GR_IMAGE_DESC *>(buffer)->width, 64);
  EXPECT_EQ(static_cast<JIX_GR_IMAGE_DESC *>(buffer)->data, nullptr);
  // At an unchanged window size the second call keeps the same buffer; only a new size, as set
  // below, replaces it.
  ASSERT_EQ(table_->CreateInstance(ctx_, MSG_RET, nullptr), 1);
  EXPECT_EQ(ctx_->instance_buffer, buffer);
  c_->client_rect[2] = 32;
  c_->client_rect[3] = 16;
  ASSERT_EQ(table_->CreateInstance(ctx_, MSG_RET, nullptr), 1);
  EXPECT_EQ(static_cast<JIX_GR_IMAGE_DESC *>(ctx_->instance_buffer)->width, 32);
  EXPECT_EQ(static_cast<JIX_GR_IMAGE_DESC *>(ctx_->instance_buffer)->height, 16);
  EXPECT_EQ(rec.named("ReadPixels").back(), "ReadPixels(0, 0, 32, 16, 6402, 5126, p)");
  rec.calls.clear();
  EXPECT_EQ(table_->DrawInstance(ctx_, 0, MSG_RET, nullptr), 1);
  // 2929 is GL_DEPTH_TEST: the picture comes back as a quad, which must not be held back by depths
  // already in the window.
  EXPECT_LT(index_of(rec.calls, "Disable(2929)"), index_of(rec.calls, "Begin(7)"));
  EXPECT_TRUE(rec.named("DrawPixels").empty());  // no depth written
}

TEST_F(GlPixels, AnInstanceGivesThePictureAndItsDepthsBack) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  GLint depth_bits = 0;
  gl().GetIntegerv(GL_DEPTH_BITS, &depth_bits);
  clear(0.1f, 0.2f, 0.3f);
  JIX_GL_IMAGE *img = pixel_image(20, 10, 3, [](int x, int y, int c) {
    return static_cast<UCHAR>(c == 0 ? 10 * x : c == 1 ? 20 * y : 99);
  });
  draw(img, {7, 30, 0, 27, 40, 0});
  std::vector<UCHAR> before(64 * 64 * 3), after(64 * 64 * 3);
  gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl().ReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, before.data());
  ASSERT_EQ(table_->CreateInstance(ctx_, MSG_RET, nullptr), 1);
  // The cleared depth 0.5 differs from the 1.0 saved in the instance, so the later reads can tell
  // whether depths were restored. The clear value goes back to 1.0 straight after.
  gl().ClearDepth(0.5);
  clear(0, 0, 0);
  gl().ClearDepth(1.0);
  ASSERT_EQ(table_->DrawInstance(ctx_, 0, MSG_RET, nullptr), 1);
  gl().ReadPixels(0, 0, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, after.data());
  EXPECT_TRUE(before == after);
  EXPECT_FALSE(gl().IsEnabled(GL_DEPTH_TEST));
  if (depth_bits == 0) return;
  // The point (5, 5) is outside the image, so its saved depth is simply that of the first clear.
  const float r[4] = {5, 5, 1, 1};
  int ok = 0;
  auto *z = static_cast<float *>(table_->ReadDepthBuffer(ctx_, r, &ok, MSG_RET, nullptr));
  EXPECT_NEAR(z[0], 0.5f, 1e-3);  // without depth the cleared depths stay
  JIX_MemFree(z, "GL Get Z Buffer", MSG_RET);
  ASSERT_EQ(table_->DrawInstance(ctx_, 1, MSG_RET, nullptr), 1);
  z = static_cast<float *>(table_->ReadDepthBuffer(ctx_, r, &ok, MSG_RET, nullptr));
  EXPECT_NEAR(z[0], 1.0f, 1e-3);
  JIX_MemFree(z, "GL Get Z Buffer", MSG_RET);
}

// ---- Device information ---------------------------------------------------------

const GLubyte *renderer_string(GLenum name) {
  return reinterpret_cast<const GLubyte *>(name == GL_RENDERER ? "Test Renderer" : "4.5");
}
// One integer is written per query, so the second value that key 3 returns has to be filled in by
// the driver.
void sixteen(GLenum name, GLint *v) { *v = name == GL_MAX_VERTEX_ATTRIBS ? 16 : 4096; }

TEST_F(GlPixels, DeviceInformationAnswersByKey) {
  jixtest::GlRecording rec;
  gl().GetString = renderer_string;
  gl().GetIntegerv = sixteen;
  JIX_GL_EXTENSIONS e{};
  e.has_shaders = 1;
  e.has_framebuffer_object = 1;
  c_->backend.gl_extensions = &e;
  char text[32];
  std::memset(text, '#', sizeof text);
  // The length leaves out the terminator: 13 bytes are refused and the text stays untouched, while
  // 14 are enough.
  const int length = static_cast<int>(std::strlen("Test Renderer"));
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 0, text, length), 0);
  EXPECT_EQ(text[0], '#');
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 0, text, length + 1), 1);
  EXPECT_STREQ(text, "Test Renderer");
  GLint v[2] = {0, 0};
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 12, v, 4), 1);
  // The answer is one less than the 16 attributes the library reports.
  EXPECT_EQ(v[0], 15);
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 3, v, 8), 1);
  EXPECT_EQ(v[0], 4096);
  EXPECT_EQ(v[1], 4096);
  // Key 3 returns two integers, so 8 bytes are needed and 7 are refused.
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 3, v, 7), 0);
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 14, v, 4), 1);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 11, text, 4), 1);
  EXPECT_STREQ(text, "4.5");
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 16, text, 32), 0);
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, -1, text, 32), 0);
  // Without shading language: the empty string and zero limits.
  e.has_shaders = 0;
  text[0] = '#';
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 11, text, 1), 1);
  EXPECT_EQ(text[0], '\0');
  for (int key : {8, 9, 10, 12, 13}) {
    // The preset -1 shows that the zero was really written.
    v[0] = -1;
    EXPECT_EQ(table_->GetDeviceInfo(ctx_, key, v, 4), 1) << key;
    EXPECT_EQ(v[0], 0) << key;
  }
  // The extension record is a local variable, so it is detached before the fixture is taken down.
  c_->backend.gl_extensions = nullptr;
}

}  // namespace
