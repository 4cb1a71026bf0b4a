// Drawing images on a BUFFER device context, read back from its frame
// buffer: texture images scaled with and without interpolation, pixel
// images zoomed and cropped to the viewport, blending and channel masks,
// tiled images drawn flat, from coarser tiles and with their outlines,
// colour-index images in the palette's colours before and after a palette
// change, and the hand-off to the vector writer in feedback mode.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "export/jix_grimage.h"
#include "export/jix_ogpalette.h"
#include "ograph/dest/buffer/bufmesa_dev.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "support/statements.hpp"

namespace {

#include "mesa_dev_draw_image_reference.inc"

UCHAR value(int x, int y, int c) { return static_cast<UCHAR>((x * 37 + y * 71 + c * 101) % 256); }

struct Pixels {
  std::vector<UCHAR> v;
  JIX_GR_IMAGE_DESC d{};
  Pixels(int w, int h, int nc) : v(static_cast<size_t>(w) * h * nc) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < nc; ++c) v[(static_cast<size_t>(y) * w + x) * nc + c] = value(x, y, c);
    d.data = v.data();
    d.width = w;
    d.height = h;
    d.channels = nc;
    d.row_length = static_cast<JIX_LONG>(w) * nc;
  }
  void fill(const std::vector<UCHAR> &px) {
    const size_t nc = px.size();
    for (size_t i = 0; i < v.size(); ++i) v[i] = px[i % nc];
  }
};

class DrawImage : public jixtest::StatementTest {
 protected:
  static constexpr int kW = 64, kH = 64;
  virtual int model() const { return 0; }
  void SetUp() override {
    StatementTest::SetUp();
    table_ = JIX_DSTableFind("BUFFER");
    ASSERT_NE(table_, nullptr);
    ctx_ = table_->CreateContext(model(), MSG_RET, nullptr);
    ASSERT_NE(ctx_, nullptr);
    ctx_->table = table_;
    const JIX_LONG rect[4] = {0, 0, kW, kH};
    ASSERT_EQ(table_->CreateTarget(ctx_, rect, 0, nullptr, nullptr, MSG_RET, nullptr), 1);
    ASSERT_EQ(table_->AcquireContext(ctx_, MSG_RET, nullptr), 1);
    JIX_MesaTileCacheReset();
    const float vp[4] = {0, 0, kW, kH};
    table_->SetViewport(ctx_, vp);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    ctx_->alpha = 1.0f;
    ctx_->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SOFT_MATRIX | JIX_DS_CTX_F_DEPTH_TEST);
    clear(0, 0, 1);
  }
  void TearDown() override {
    for (void *img : images_) table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
    if (ctx_) {
      if (ctx_->vector.texts) JIX_MemFree(ctx_->vector.texts, "Cache Handles", MSG_RET);
      ctx_->vector.texts = nullptr;
      ctx_->vector.n_texts = ctx_->vector.texts_capacity = 0;
      ctx_->palette = 0;
      table_->ReleaseContext(ctx_, MSG_RET, nullptr);
      table_->DestroyTarget(ctx_, MSG_RET, nullptr);
      table_->DestroyContext(ctx_, MSG_RET, nullptr);
    }
    for (JIX_HVID id : objects_) run(("obj_destroy, obj_valid(" + std::to_string(id) + ", /cast)").c_str());
  }
  static void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  JIX_GR_IMAGE_CACHE *create(JIX_GR_IMAGE_DESC &d, std::vector<std::pair<int, JIX_LONG>> opts = {}) {
    JIX_LONG o[JIX_GR_IMAGE_OPT_COUNT] = {};
    for (auto [i, v] : opts) o[i] = v;
    auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(table_->CreateImage(ctx_, &d, nullptr, o, MSG_RET, nullptr));
    if (img) images_.push_back(img);
    return img;
  }
  void draw(JIX_GR_IMAGE_CACHE *img, const double world[6], JIX_GR_DRAW_IMAGE_ARGS a = defaults(),
            JIX_ERRSTATE *es = nullptr) {
    a.world = world;
    table_->DrawImage(ctx_, img, nullptr, &a, es);
  }
  void draw_window(JIX_GR_IMAGE_CACHE *img, const float window[6], int interpolate = 0) {
    JIX_GR_DRAW_IMAGE_ARGS a = defaults();
    a.interpolate = interpolate;
    table_->DrawImage(ctx_, img, window, &a, nullptr);
  }
  static JIX_GR_DRAW_IMAGE_ARGS defaults() {
    JIX_GR_DRAW_IMAGE_ARGS a{};
    a.level = -1;
    a.action = MSG_RET;
    return a;
  }
  // RGBA of the frame buffer at (x, y), bottom row 0.
  const UCHAR *at(int x, int y) {
    glFinish();
    return reinterpret_cast<JIX_BUFFER_DS_CONTEXT *>(ctx_)->frame_buffer + (static_cast<size_t>(y) * kW + x) * 4;
  }
  // Compares the w x h window pixels from the origin with expected RGB.
  void expect_picture(const int *expected, int w, int h, int tolerance, const char *what) {
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int got = at(x, y)[c], want = expected[(y * w + x) * 3 + c];
          if (std::abs(got - want) > tolerance && bad++ < 5)
            ADD_FAILURE() << what << " at " << x << "," << y << " channel " << c << ": " << got << " not " << want;
        }
    EXPECT_EQ(bad, 0) << what;
  }
  JIX_HVID palette(int n) {
    JIX_HEAPVAR *hv = JIX_igPaletteNew(n);
    objects_.push_back(hv->hvid);
    return hv->hvid;
  }
  static void set_entry(JIX_HVID pal, int i, UCHAR r, UCHAR g, UCHAR b) {
    JIX_HEAPVAR *hv = JIX_HeapVarHashFind(pal);
    JIX_LONG n = 0;
    UCHAR *base = igPaletteGetLUT(hv, &n, 1);
    base[i] = r;
    base[n + i] = g;
    base[2 * n + i] = b;
    JIX_igPaletteCompute(hv);
  }

  JIX_DS_TABLE *table_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<void *> images_;
  std::vector<JIX_HVID> objects_;
};

TEST_F(DrawImage, TextureImagesScaleNearestOrInterpolated) {
  Pixels p(8, 4, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->kind, 0);
  const double world[6] = {0, 0, 0, 32, 16, 0};
  draw(img, world);
  expect_picture(kNearest32x16, 32, 16, 0, "nearest");
  // Outside the rectangle the background stays.
  EXPECT_EQ(at(40, 40)[2], 255);
  EXPECT_EQ(at(40, 40)[0], 0);

  clear(0, 0, 1);
  JIX_GR_DRAW_IMAGE_ARGS a = defaults();
  a.interpolate = 1;
  draw(img, world, a);
  expect_picture(kLinear32x16, 32, 16, 2, "linear");
  EXPECT_EQ(img->filter_mode, 1);
}

TEST_F(DrawImage, WindowRectangleIsUnprojected) {
  Pixels p(8, 4, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d);
  ASSERT_NE(img, nullptr);
  const float window[6] = {0, 0, 0, 32, 16, 0};
  draw_window(img, window);
  expect_picture(kNearest32x16, 32, 16, 0, "from the window rectangle");
}

// The view's transforms kept in software: the corners go through the
// matrix manager's model-view (TRANSFORM_MODE 1) or none (0), and the GL
// model-view is left alone.
TEST_F(DrawImage, SoftwareTransformsMoveTheCorners) {
  Pixels p(8, 4, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d);
  ASSERT_NE(img, nullptr);
  ASSERT_NE(ctx_->mm, nullptr);
  ctx_->flags |= JIX_DS_CTX_F_SOFT_MATRIX;
  double saved[16];
  double *m = ctx_->mm->model_view.top->matrix;
  std::memcpy(saved, m, sizeof saved);
  const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 16, 8, 0, 1};
  std::memcpy(m, shift, sizeof shift);
  const double world[6] = {0, 0, 0, 32, 16, 0};
  draw(img, world);
  expect_picture(kNearest32x16, 32, 16, 0, "soft, mode 0");
  clear(0, 0, 1);
  JIX_GR_DRAW_IMAGE_ARGS a = defaults();
  a.transform_mode = 1;
  draw(img, world, a);
  EXPECT_EQ(at(20, 10)[0], kNearest32x16[((10 - 8) * 32 + (20 - 16)) * 3]);
  EXPECT_EQ(at(5, 5)[2], 255);  // moved away from the origin
  std::memcpy(m, saved, sizeof saved);
  ctx_->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SOFT_MATRIX);
}

TEST_F(DrawImage, PixelImagesZoomByTheWindowRectangle) {
  Pixels p(8, 4, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d, {{JIX_GR_IMAGE_OPT_RENDER_METHOD, 1}});
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->kind, 1);
  const float window[6] = {0, 0, 0, 24, 12, 0};
  draw_window(img, window);
  expect_picture(kZoom24x12, 24, 12, 0, "zoomed");
  // With INTERPOLATE an interpolated copy of the drawn size is kept and
  // drawn at zoom 1.
  draw_window(img, window, 1);
  EXPECT_NE(img->interp_pixels, nullptr);
  EXPECT_EQ(img->interp_width, 24);
  EXPECT_EQ(img->interp_height, 12);
}

// A 100 x 100 image drawn from (-10, -20) on a 64 x 64 viewport: only the
// part over the viewport is sampled (nearest) and drawn.
TEST_F(DrawImage, PixelImagesLargerThanTheViewportAreCropped) {
  Pixels p(100, 100, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d, {{JIX_GR_IMAGE_OPT_RENDER_METHOD, 1}});
  ASSERT_NE(img, nullptr);
  const float window[6] = {-10, -20, 0, 90, 80, 0};
  draw_window(img, window);
  int bad = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c)
        if (at(x, y)[c] != value(x + 10, y + 20, c)) ++bad;
  EXPECT_EQ(bad, 0);
  // Entirely outside: nothing is drawn.
  clear(0, 0, 1);
  const float away[6] = {100, 100, 0, 300, 300, 0};
  draw_window(img, away);
  EXPECT_EQ(at(63, 63)[2], 255);
  EXPECT_EQ(at(63, 63)[0], 0);
}

TEST_F(DrawImage, AlphaBlendingOfATextureImage) {
  Pixels p(4, 4, 4);
  JIX_GR_IMAGE_CACHE *img = create(p.d, {{JIX_GR_IMAGE_OPT_BLEND, (3 << 4) | (4 << 8)}});
  ASSERT_NE(img, nullptr);
  const double world[6] = {0, 0, 0, 4, 4, 0};
  draw(img, world);
  expect_picture(kBlend4x4, 4, 4, 1, "blended");
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// Codes (3, 0): a pixel image blends (source alpha, zero), a texture image
// does not blend at all.
TEST_F(DrawImage, OneBlendCodeBlendsOnlyPixelImages) {
  Pixels p(4, 4, 4);
  p.fill({200, 100, 50, 128});
  JIX_GR_IMAGE_CACHE *pix = create(p.d, {{JIX_GR_IMAGE_OPT_BLEND, 3 << 4}, {JIX_GR_IMAGE_OPT_RENDER_METHOD, 1}});
  JIX_GR_IMAGE_CACHE *tex = create(p.d, {{JIX_GR_IMAGE_OPT_BLEND, 3 << 4}});
  ASSERT_NE(pix, nullptr);
  ASSERT_NE(tex, nullptr);
  const float window[6] = {0, 0, 0, 4, 4, 0};
  draw_window(pix, window);
  const double world[6] = {10, 0, 0, 14, 4, 0};
  draw(tex, world);
  const UCHAR *b = at(1, 1);
  EXPECT_NEAR(b[0], 100, 1);
  EXPECT_NEAR(b[1], 50, 1);
  EXPECT_NEAR(b[2], 25, 1);
  const UCHAR *t = at(11, 1);
  EXPECT_EQ(t[0], 200);
  EXPECT_EQ(t[1], 100);
  EXPECT_EQ(t[2], 50);
}

TEST_F(DrawImage, ChannelMaskKeepsTheOtherChannels) {
  Pixels p(4, 4, 3);
  p.fill({255, 255, 0});
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    clear(0, 0, 1);
    JIX_GR_IMAGE_CACHE *img =
        create(p.d, {{JIX_GR_IMAGE_OPT_CHANNEL, 0x0000FF}, {JIX_GR_IMAGE_OPT_RENDER_METHOD, method}});
    ASSERT_NE(img, nullptr);
    const float window[6] = {0, 0, 0, 4, 4, 0};
    const double world[6] = {0, 0, 0, 4, 4, 0};
    if (method)
      draw_window(img, window);
    else
      draw(img, world);
    const UCHAR *px = at(2, 2);
    EXPECT_EQ(px[0], 255);  // red written
    EXPECT_EQ(px[1], 0);    // green masked off
    EXPECT_EQ(px[2], 255);  // blue kept from the background
    // The mask is put back for what follows.
    GLboolean m[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, m);
    EXPECT_TRUE(m[1]);
  }
}

// A colour-index image shows the palette's colours and follows a change of
// the palette, on the texture and on the pixel path.
TEST_F(DrawImage, ColourIndexImagesFollowThePalette) {
  const JIX_HVID pal = palette(256);
  set_entry(pal, 5, 255, 0, 0);
  ctx_->palette = static_cast<JIX_LONG>(pal);
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    set_entry(pal, 5, 255, 0, 0);
    Pixels p(4, 4, 1);
    p.fill({5});
    p.d.format = 1;
    JIX_GR_IMAGE_CACHE *img =
        create(p.d, {{JIX_GR_IMAGE_OPT_RENDER_METHOD, method}, {JIX_GR_IMAGE_OPT_HANDOVER, 0}});
    ASSERT_NE(img, nullptr);
    const float window[6] = {0, 0, 0, 4, 4, 0};
    const double world[6] = {0, 0, 0, 4, 4, 0};
    auto show = [&]() {
      clear(0, 0, 0);
      if (method)
        draw_window(img, window);
      else
        draw(img, world);
      return std::vector<int>{at(2, 2)[0], at(2, 2)[1], at(2, 2)[2]};
    };
    EXPECT_EQ(show(), (std::vector<int>{255, 0, 0}));
    set_entry(pal, 5, 0, 255, 0);
    EXPECT_EQ(show(), (std::vector<int>{0, 255, 0}));
  }
}

class DrawTiled : public DrawImage {
 protected:
  // A tiled image of w x h with square tiles of tile and border b.
  JIX_GR_IMAGE_CACHE *tiled(int w, int h, int tile, int b) {
    JIX_GR_IMAGE_DESC d{};
    d.width = w;
    d.height = h;
    d.channels = 3;
    d.tile_width = d.tile_height = tile;
    d.border = b;
    return create(d, {{JIX_GR_IMAGE_OPT_TILING, 1}});
  }
  void load(JIX_GR_IMAGE_CACHE *img, int x, int y, int w, int h, int level, Pixels &p) {
    JIX_GR_TILE_DATA_ARGS a{};
    a.x = x, a.y = y, a.width = w, a.height = h, a.level = level;
    ASSERT_EQ(table_->SetTileData(ctx_, img, &p.d, 0, &a, MSG_RET, nullptr), 1);
  }
  std::vector<int> rgb(int x, int y) { return {at(x, y)[0], at(x, y)[1], at(x, y)[2]}; }
};

TEST_F(DrawTiled, NothingLoadedIsDrawnFlatInTheTileColour) {
  JIX_GR_IMAGE_CACHE *img = tiled(128, 128, 32, 0);
  ASSERT_NE(img, nullptr);
  ctx_->tile_color.flags = 0;
  const UCHAR colour[4] = {10, 200, 30, 0};
  std::memcpy(ctx_->tile_color.c.rgba, colour, 4);
  const double world[6] = {0, 0, 0, 64, 64, 0};
  draw(img, world);
  int other = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (rgb(x, y) != std::vector<int>{10, 200, 30}) ++other;
  EXPECT_EQ(other, 0);
  // Every visible tile of the chosen level got a record without texture.
  ASSERT_NE(img->levels[0].ring, nullptr);
  EXPECT_EQ(img->levels[0].ring->texture, 0u);
}

// A 128 x 128 image with tiles of 16 has levels of 8, 4, 2 and 1 tiles a
// side. Only the level-3 tile is loaded, with one colour per quadrant; the
// four level-2 tiles each show their own quarter of it.
TEST_F(DrawTiled, MissingTilesAreDrawnFromTheCoarserTile) {
  JIX_GR_IMAGE_CACHE *img = tiled(128, 128, 16, 0);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->level_count, 4);
  Pixels p(16, 16, 3);
  const UCHAR q[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};  // LL, LR, UL, UR
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      std::memcpy(&p.v[(static_cast<size_t>(y) * 16 + x) * 3], q[(y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0)], 3);
  load(img, 0, 0, 16, 16, 3, p);
  JIX_GR_DRAW_IMAGE_ARGS a = defaults();
  a.level = 2;
  const double world[6] = {0, 0, 0, 64, 64, 0};
  draw(img, world, a);
  // Each window quadrant is one level-2 tile; its inner and outer points
  // both show that quadrant's colour.
  const int points[4][2][2] = {{{4, 4}, {28, 28}}, {{36, 4}, {60, 28}}, {{4, 36}, {28, 60}}, {{36, 36}, {60, 60}}};
  for (int k = 0; k < 4; ++k)
    for (const auto &pt : points[k]) {
      SCOPED_TRACE(k);
      EXPECT_EQ(rgb(pt[0], pt[1]), (std::vector<int>{q[k][0], q[k][1], q[k][2]}));
    }
  // The coarser tile is read, not copied: level 2 has only empty records.
  JIX_GR_TILE *t = JIX_MesaFindTile(img, 2, 16, 16);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->texture, 0u);
}

TEST_F(DrawTiled, CoarserTileCoordinatesPerQuadrant) {
  JIX_GR_IMAGE_CACHE *img = tiled(128, 128, 16, 0);
  ASSERT_NE(img, nullptr);
  Pixels p(16, 16, 3);
  load(img, 0, 0, 16, 16, 3, p);
  const struct {
    int x, y;
    float s0, t0, s1, t1;
  } cases[] = {{0, 0, 0, 0, 0.5f, 0.5f},     // lower left
               {16, 0, 0.5f, 0, 1, 0.5f},    // lower right
               {0, 16, 0, 0.5f, 0.5f, 1},    // upper left
               {16, 16, 0.5f, 0.5f, 1, 1}};  // upper right
  for (const auto &c : cases) {
    float tc[8];
    EXPECT_NE(JIX_MesaFindCoarserTile(img, &img->levels[2], 2, c.x, c.y, tc), nullptr);
    EXPECT_FLOAT_EQ(tc[0], c.s0);
    EXPECT_FLOAT_EQ(tc[1], c.t0);
    EXPECT_FLOAT_EQ(tc[4], c.s1);
    EXPECT_FLOAT_EQ(tc[5], c.t1);
  }
  // Level 0's tile (8, 8) of 16 lies in the level-3 tile at an eighth.
  float tc[8];
  EXPECT_NE(JIX_MesaFindCoarserTile(img, &img->levels[0], 0, 16, 16, tc), nullptr);
  EXPECT_FLOAT_EQ(tc[0], 0.125f);
  EXPECT_FLOAT_EQ(tc[4], 0.25f);
  // Nothing loaded above: null.
  JIX_GR_IMAGE_CACHE *empty = tiled(128, 128, 16, 0);
  EXPECT_EQ(JIX_MesaFindCoarserTile(empty, &empty->levels[0], 0, 0, 0, tc), nullptr);
}

TEST_F(DrawTiled, ShowBoundariesOutlinesEachTile) {
  JIX_GR_IMAGE_CACHE *img = tiled(64, 64, 32, 0);
  ASSERT_NE(img, nullptr);
  Pixels black(64, 64, 3);
  black.fill({0, 0, 0});
  load(img, 0, 0, 64, 64, 0, black);
  JIX_GR_DRAW_IMAGE_ARGS a = defaults();
  a.level = 0;
  a.show_boundaries = 1;
  const double world[6] = {0, 0, 0, 64, 64, 0};
  clear(0, 0, 0);
  draw(img, world, a);
  // The shared edge at x = 32 is outlined down the whole height.
  int lit = 0;
  for (int y = 0; y < kH; ++y)
    if (rgb(31, y)[0] == 255 || rgb(32, y)[0] == 255) ++lit;
  EXPECT_GE(lit, kH - 2);
  EXPECT_EQ(rgb(16, 16), (std::vector<int>{0, 0, 0}));
  // Without the flag: no outline.
  clear(0, 0, 0);
  a.show_boundaries = 0;
  draw(img, world, a);
  EXPECT_EQ(rgb(32, 16), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(31, 16), (std::vector<int>{0, 0, 0}));
}

// Drawn after every tile's data went, and destroyed with tiles that were
// never loaded: nothing freed is read (checked under the sanitizers).
TEST_F(DrawTiled, DrawAfterDeletingAllTileData) {
  JIX_GR_IMAGE_CACHE *img = tiled(128, 64, 32, 2);
  ASSERT_NE(img, nullptr);
  Pixels p(128, 64, 3);
  load(img, 0, 0, 128, 64, 0, p);
  const double world[6] = {0, 0, 0, 64, 32, 0};
  JIX_GR_DRAW_IMAGE_ARGS a = defaults();
  a.level = 0;
  draw(img, world, a);
  JIX_GR_TILE_RECT_ARGS all{};
  all.all = 1;
  EXPECT_EQ(table_->DeleteTileData(ctx_, img, &all, MSG_RET, nullptr), 1);
  ctx_->tile_color.flags = 0;
  const UCHAR colour[4] = {1, 2, 3, 0};
  std::memcpy(ctx_->tile_color.c.rgba, colour, 4);
  draw(img, world, a);
  EXPECT_EQ(rgb(10, 10), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 0u);
}

// An indexed destination (RGBA underneath): an index goes through the
// destination's index table, then the palette; true colours are dithered
// into palette indices first.
class DrawIndexed : public DrawImage {
 protected:
  int model() const override { return 1; }
};

TEST_F(DrawIndexed, IndicesThroughTheIndexTableAndTrueColoursDithered) {
  ASSERT_EQ(ctx_->color_model, 1);
  const JIX_HVID pal = palette(4);
  set_entry(pal, 0, 0, 0, 0);
  set_entry(pal, 1, 255, 255, 255);
  set_entry(pal, 2, 0, 200, 0);
  set_entry(pal, 3, 200, 0, 0);
  ctx_->palette = static_cast<JIX_LONG>(pal);
  JIX_ULONG table[4] = {0, 2, 3, 1};
  JIX_ULONG *saved = ctx_->index_table;
  const JIX_LONG saved_n = ctx_->n_colors;
  ctx_->index_table = table;
  ctx_->n_colors = 4;
  Pixels ci(4, 4, 1);
  ci.fill({1});
  ci.d.format = 1;
  JIX_GR_IMAGE_CACHE *a = create(ci.d);
  Pixels white(4, 4, 3);
  white.fill({255, 255, 255});
  JIX_GR_IMAGE_CACHE *b = create(white.d);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->kind, 1);  // every image is a pixel image here
  const float wa[6] = {0, 0, 0, 4, 4, 0};
  const float wb[6] = {10, 0, 0, 14, 4, 0};
  draw_window(a, wa);
  draw_window(b, wb);
  const UCHAR *pa = at(2, 2), *pb = at(12, 2);
  EXPECT_EQ((std::vector<int>{pa[0], pa[1], pa[2]}), (std::vector<int>{0, 200, 0}));  // 1 -> 2 -> green
  EXPECT_EQ((std::vector<int>{pb[0], pb[1], pb[2]}), (std::vector<int>{255, 255, 255}));
  ctx_->index_table = saved;
  ctx_->n_colors = saved_n;
}

class DrawVector : public DrawImage {};

// Vector mode: the pixel path hands the image over with the pass-through
// pair 702 and its handle index; one image drawn twice in one vector draw
// (two views), then again, keeps one buffer of its own each time and frees
// the replaced one once.
TEST_F(DrawVector, PixelImagesLeaveTheirHandleInTheFeedback) {
  ctx_->flags |= JIX_DS_CTX_F_VECTOR;
  Pixels p(6, 4, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->kind, 1);
  std::vector<GLfloat> fb(4096);
  glFeedbackBuffer(static_cast<GLsizei>(fb.size()), GL_3D_COLOR, fb.data());
  glRenderMode(GL_FEEDBACK);
  const float first[6] = {2, 3, 0, 14, 11, 0};
  const float second[6] = {20, 20, 0, 26, 24, 0};
  draw_window(img, first);
  UCHAR *buffer_one = img->vector_pixels;
  ASSERT_NE(buffer_one, nullptr);
  draw_window(img, second);
  const GLint n = glRenderMode(GL_RENDER);
  ASSERT_GT(n, 0);
  std::vector<float> marks;
  for (GLint i = 0; i < n;) {
    const auto token = static_cast<GLenum>(fb[static_cast<size_t>(i)]);
    if (token == GL_PASS_THROUGH_TOKEN) {
      marks.push_back(fb[static_cast<size_t>(i) + 1]);
      i += 2;
    } else if (token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN || token == GL_BITMAP_TOKEN) {
      i += 1 + 7;  // one 3-D colour vertex
    } else {
      ADD_FAILURE() << "token " << token;
      break;
    }
  }
  EXPECT_EQ(marks, (std::vector<float>{702, 0, 702, 1}));
  ASSERT_EQ(ctx_->vector.n_texts, 2);
  EXPECT_EQ(ctx_->vector.texts[0], img);
  EXPECT_EQ(ctx_->vector.texts[1], img);
  // The second view's drawing is the one held.
  EXPECT_EQ(img->vector_columns, 6);
  EXPECT_EQ(img->vector_rows, 4);
  EXPECT_FLOAT_EQ(img->vector_x, 20);
  EXPECT_FLOAT_EQ(img->vector_width, 6);
  EXPECT_EQ(std::memcmp(img->vector_pixels, p.v.data(), p.v.size()), 0);
  EXPECT_NE(img->vector_pixels, img->pixels);
  // Drawn again in a later vector draw; the destroy frees the last buffer.
  draw_window(img, first);
  EXPECT_FLOAT_EQ(img->vector_width, 12);
  EXPECT_EQ(img->vector_columns, 6);
}

TEST_F(DrawVector, ColourIndexImagesFillTheColourTables) {
  const JIX_HVID pal = palette(16);
  set_entry(pal, 3, 10, 20, 30);
  ctx_->palette = static_cast<JIX_LONG>(pal);
  ctx_->flags |= JIX_DS_CTX_F_VECTOR;
  Pixels p(2, 2, 1);
  p.fill({3});
  p.d.format = 1;
  JIX_GR_IMAGE_CACHE *img = create(p.d);
  ASSERT_NE(img, nullptr);
  const float window[6] = {0, 0, 0, 2, 2, 0};
  draw_window(img, window);
  EXPECT_EQ(img->vector_red[3], 10);
  EXPECT_EQ(img->vector_green[3], 20);
  EXPECT_EQ(img->vector_blue[3], 30);
  // Past the palette's 16 entries: 255.
  EXPECT_EQ(img->vector_red[100], 255);
}

}  // namespace
