// Drawing texture images with the OpenGL driver: blending and channel mask
// around the tiles, the tiles of a multi-resolution view in the tile colour
// or under a coarser tile, their outlines, the residency ring in use order,
// and the raster path for pixel images.
#include "opengl/gl_egl_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl_image.hpp"
#include "opengl/gl_recording.hpp"

namespace {

using jix::gl::gl;

// What the recording table answers for the view: an orthographic
// projection of 4096 x 2048 pixels, an identity model-view and a viewport
// of 400 x 200.
float g_projection[16];
// Writes sixteen floats for any name, so v must have room for a whole matrix. A query other than
// the projection gets the identity, which covers the model-view.
void view_floats(GLenum name, GLfloat *v) {
  static const GLfloat kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::copy_n(name == GL_PROJECTION_MATRIX ? g_projection : kIdentity, 16, v);
}
// For a name other than the viewport one integer is written, since the caller may have passed the
// address of a single GLint.
void view_ints(GLenum name, GLint *v) {
  if (name == GL_VIEWPORT) {
    v[0] = v[1] = 0;
    v[2] = 400;
    v[3] = 200;
  } else {
    v[0] = 0;
  }
}
// Column-major, with near and far at -1 and 1. For 0 to 4096 the x scale is 2 / 4096 and the shift
// -1, so x = 0 lands on -1 and x = 4096 on 1.
void set_projection(float l, float r, float b, float t) {
  const float p[16] = {2 / (r - l),        0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, -(r + l) / (r - l),
                       -(t + b) / (t - b), 0, 1};
  std::copy_n(p, 16, g_projection);
}

class GlDrawImage : public jixtest::GlEglTest {
 protected:
  // The projection is a global that tests change, so it is set again here. The size limit is given
  // because the recording table has none to report.
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(64, 64);
    ctx_ = &c_->ds;
    ctx_->alpha = 1;
    keep_current();
    jix::gl::set_texture_size_limit(8192);
    set_projection(0, 4096, 0, 2048);
  }
  // Images go first, while ctx_ and the driver table still exist. The limit returns to 0 so that
  // this fixture's value does not reach a later one.
  void TearDown() override {
    for (void *i : made_) table_->DestroyImage(ctx_, i, MSG_RET, nullptr);
    made_.clear();
    jix::gl::set_texture_size_limit(0);
    GlEglTest::TearDown();
  }
  // A tiled image is created without pixels and gets them through load(); another one takes packed
  // RGB bytes. With tiles of 1024, 4096 x 2048 pixels give 4 x 2 tiles, then 2 x 1, then one.
  JIX_GL_IMAGE *create(JIX_LONG w, JIX_LONG h, int tiling, int blend = 0, int mask = 0, int method = 0) {
    data_.emplace_back(static_cast<size_t>(tiling ? 1 : w * h * 3), 50);
    JIX_GR_IMAGE_DESC d{};
    d.data = tiling ? nullptr : data_.back().data();
    d.width = w;
    d.height = h;
    d.channels = 3;
    d.row_length = w * 3;
    d.tile_width = d.tile_height = 1024;
    d.data_type = JIX_TYP_BYTE;
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_TILING] = tiling;
    opts[JIX_GR_IMAGE_OPT_BLEND] = blend;
    opts[JIX_GR_IMAGE_OPT_CHANNEL] = mask;
    opts[JIX_GR_IMAGE_OPT_RENDER_METHOD] = method;
    auto *img = static_cast<JIX_GL_IMAGE *>(table_->CreateImage(ctx_, &d, nullptr, opts, MSG_RET, nullptr));
    if (img) made_.push_back(img);
    return img;
  }
  // x and y are pixels of the given level, not tile indices: (1024, 0) at level 1 is the second
  // tile there and covers columns 2048 to 4095 of level 0.
  void load(JIX_GL_IMAGE *img, int x, int y, int level) {
    std::vector<UCHAR> block(1024 * 1024 * 3, 80);
    JIX_GR_IMAGE_DESC d{};
    d.data = block.data();
    d.width = d.height = 1024;
    d.channels = 3;
    d.row_length = 1024 * 3;
    d.data_type = JIX_TYP_BYTE;
    JIX_GR_TILE_DATA_ARGS a{};
    a.x = x;
    a.y = y;
    a.width = a.height = 1024;
    a.level = level;
    ASSERT_EQ(table_->SetTileData(ctx_, img, &d, 0, &a, MSG_RET, nullptr), 1);
  }
  // The world corners equal the image size, so one world unit is one image pixel and
  // set_projection() can be read as a range of image pixels.
  void draw(JIX_GL_IMAGE *img, JIX_LONG level = 0, int boundaries = 0) {
    const double world[6] = {0, 0, 0, static_cast<double>(img->width), static_cast<double>(img->height), 0};
    JIX_GR_DRAW_IMAGE_ARGS a{};
    a.world = world;
    a.level = level;
    a.show_boundaries = boundaries;
    a.action = MSG_RET;
    table_->DrawImage(ctx_, img, nullptr, &a, nullptr);
  }
  // Compares the whole recorded text, arguments included, so a call with other arguments is not
  // counted.
  static size_t count(const std::vector<std::string> &calls, const std::string &call) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
  }

  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<void *> made_;
  // Keeps the pixels alive as long as the fixture, because a pixel image may point straight at
  // them. Growth of the outer vector moves the inner ones and leaves their buffers in place.
  std::vector<std::vector<UCHAR>> data_;
};

// The source code sits at bit 4 and the destination code at bit 8; the first case gives the source
// alone and must not blend. A mask must be followed by a full ColorMask, or later drawing would
// lose channels.
TEST_F(GlDrawImage, BlendingNeedsBothCodesAndTheMaskIsPutBack) {
  jixtest::GlRecording rec;
  struct {
    int blend, mask;
    bool blends;
    const char *color_mask;
  } cases[] = {{3 << 4, 0, false, nullptr},
               {(3 << 4) | (4 << 8), 0, true, nullptr},
               {0, 0xFF0000, false, "ColorMask(1, 0, 0, 1)"},
               {0, 0x00FF00, false, "ColorMask(0, 1, 0, 1)"}};
  for (const auto &k : cases) {
    JIX_GL_IMAGE *img = create(8, 8, 0, k.blend, k.mask);
    ASSERT_NE(img, nullptr);
    // Creating the image uploads a texture, so the record is emptied to leave the calls of the
    // draw alone.
    rec.calls.clear();
    draw(img);
    SCOPED_TRACE(k.blend);
    EXPECT_EQ(count(rec.calls, "Enable(3042)"), k.blends ? 1u : 0u);
    EXPECT_EQ(rec.named("BlendFunc"),
              k.blends ? std::vector<std::string>{"BlendFunc(770, 771)"} : std::vector<std::string>{});
    if (k.color_mask) {
      EXPECT_EQ(rec.named("ColorMask"), (std::vector<std::string>{k.color_mask, "ColorMask(1, 1, 1, 1)"}));
    } else {
      EXPECT_TRUE(rec.named("ColorMask").empty());
    }
    EXPECT_EQ(count(rec.calls, "Begin(7)"), 1u);
    EXPECT_EQ(count(rec.calls, "TexCoord2f(1, 1)"), 1u);  // one exact texture
  }
}

TEST_F(GlDrawImage, MissingTilesShowTheTileColourOrACoarserTile) {
  jixtest::GlRecording rec;
  // The driver asks GL for the matrices and the viewport to find the tiles in view, so both
  // queries need real answers here.
  gl().GetFloatv = view_floats;
  gl().GetIntegerv = view_ints;
  JIX_GL_IMAGE *img = create(4096, 2048, 1);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->level_count, 3);
  ctx_->tile_color.c.rgba[0] = 10;
  ctx_->tile_color.c.rgba[1] = 20;
  ctx_->tile_color.c.rgba[2] = 30;
  rec.calls.clear();
  draw(img);
  // Eight tiles of level 0, none with data: eight quads in the tile colour.
  EXPECT_EQ(count(rec.calls, "Begin(7)"), 8u);
  EXPECT_EQ(count(rec.calls, "Color4ub(10, 20, 30, 255)"), 8u);
  EXPECT_TRUE(rec.named("BindTexture").empty());
  EXPECT_EQ(img->levels[0].across * img->levels[0].down, 8);
  // With the level-1 tile (1, 0) loaded, the level-0 tile (3, 1) takes its
  // upper-right quarter.
  load(img, 1024, 0, 1);
  JIX_GL_TILE *coarse = JIX_GLFindTile(img, 1, 1024, 0);
  ASSERT_NE(coarse, nullptr);
  // Four (s, t) pairs, counter-clockwise from the lower left. The coarse tile spans 2048 pixels of
  // level 0 from column 2048, so tile (3072, 1024) starts at (3072 - 2048) / 2048 = 0.5 and 1024 /
  // 2048 = 0.5.
  float tc[8];
  EXPECT_EQ(JIX_GLCoarserTile(3072, 1024, img, &img->levels[0], 0, tc), coarse);
  EXPECT_EQ(std::vector<float>(tc, tc + 8), (std::vector<float>{0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1}));
  EXPECT_EQ(JIX_GLCoarserTile(2048, 0, img, &img->levels[0], 0, tc), coarse);
  EXPECT_EQ(std::vector<float>(tc, tc + 8), (std::vector<float>{0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f}));
  EXPECT_EQ(JIX_GLCoarserTile(0, 0, img, &img->levels[0], 0, tc), nullptr);  // level 1 (0, 0) has no data
  rec.calls.clear();
  draw(img);
  const std::string bind = "BindTexture(3553, " + std::to_string(coarse->texture) + ")";
  EXPECT_EQ(count(rec.calls, bind), 4u);  // the right half of level 0
  EXPECT_EQ(count(rec.calls, "Color4ub(10, 20, 30, 255)"), 4u);
  // Textured quads are drawn in white and the rest in the tile colour: 4 + 4 makes the eight tiles
  // of level 0.
  EXPECT_EQ(count(rec.calls, "Color4ub(255, 255, 255, 255)"), 4u);
}

TEST_F(GlDrawImage, BoundariesAreOutlinedAndDrawnTilesBecomeTheNewest) {
  jixtest::GlRecording rec;
  gl().GetFloatv = view_floats;
  gl().GetIntegerv = view_ints;
  JIX_GL_IMAGE *img = create(4096, 2048, 1);
  ASSERT_NE(img, nullptr);
  load(img, 0, 0, 0);
  load(img, 1024, 0, 0);
  load(img, 2048, 0, 0);
  // The ring runs from newest to oldest, so after three loads the last one is at its head.
  EXPECT_EQ(jix::gl::resident_head(), JIX_GLFindTile(img, 0, 2048, 0));
  // A view of the lower-left tile only.
  set_projection(10, 1000, 10, 1000);
  rec.calls.clear();
  draw(img, 0, 1);
  EXPECT_EQ(count(rec.calls, "Begin(7)"), 2u);  // the tile and its outline
  // The outline is a second quad in line mode. Fill mode must come back afterwards, or the next
  // tiles would be drawn as outlines too.
  EXPECT_EQ(rec.named("PolygonMode"),
            (std::vector<std::string>{"PolygonMode(1032, 6913)", "PolygonMode(1032, 6914)"}));
  EXPECT_EQ(jix::gl::resident_head(), JIX_GLFindTile(img, 0, 0, 0));
  set_projection(1100, 2000, 10, 1000);
  draw(img);
  EXPECT_EQ(jix::gl::resident_head(), JIX_GLFindTile(img, 0, 1024, 0));
  // Columns 1100 to 2000 lie inside the second tile. It moves ahead of the first, which the
  // earlier draw had made the newest, while the third drops to the end.
  EXPECT_EQ(jix::gl::resident_head()->resident_next, JIX_GLFindTile(img, 0, 0, 0));
}

TEST_F(GlDrawImage, PixelImagesAndIndexedDestinationsTakeTheRasterPath) {
  jixtest::GlRecording rec;
  ctx_->viewport[2] = ctx_->viewport[3] = 64;
  JIX_GL_IMAGE *img = create(8, 4, 0, 0, 0, 1);
  ASSERT_EQ(img->kind, 1);
  // Lower-left and upper-right corners in window pixels, the same size as the image.
  const float window[6] = {0, 0, 0, 8, 4, 0};
  table_->DrawImage(ctx_, img, window, nullptr, nullptr);
  EXPECT_EQ(rec.named("DrawPixels"), (std::vector<std::string>{"DrawPixels(8, 4, 6407, 5121, p)"}));
  EXPECT_TRUE(rec.named("Begin").empty());
  // Nothing at all for a texture image with neither world corners nor a placement.
  JIX_GL_IMAGE *texture = create(8, 4, 0);
  rec.calls.clear();
  table_->DrawImage(ctx_, texture, nullptr, nullptr, nullptr);
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
