// The software renderer's image records: how images are cut into textures,
// the tiled pyramid, tile geometry, texel upload with its edge replication,
// the tile-texture cache and its budget, replacing data, and the data handed
// over at creation.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "export/jix_grimage.h"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "support/osmesa_context.hpp"

namespace {

// Byte samples, pixel interleaved, value (x * 7 + y * 13 + c * 50) & 0xFF.
struct Samples {
  std::vector<UCHAR> v;
  JIX_GR_IMAGE_DESC d{};
  // d borrows v's storage, so it is valid only while this object lives; a copied Samples would
  // still point into the first one's vector. row_length counts a whole pixel-interleaved row, w *
  // nc, with no padding.
  Samples(int w, int h, int nc) : v(static_cast<size_t>(w) * h * nc) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < nc; ++c) v[(static_cast<size_t>(y) * w + x) * nc + c] = value(x, y, c);
    d.data = v.data();
    d.width = w;
    d.height = h;
    d.channels = nc;
    d.row_length = static_cast<JIX_LONG>(w) * nc;
  }
  // Static, so that tests recompute the expected texel instead of reading the buffer back. Since 7
  // is odd, 256 neighbouring columns all have different values, and a shift by a few columns
  // cannot go unnoticed. Example: value(299, 0, 0) is 2093 & 0xFF = 45.
  static UCHAR value(int x, int y, int c) { return static_cast<UCHAR>((x * 7 + y * 13 + c * 50) & 0xFF); }
};

// The option array starts as all zeros and set() returns the object itself, so a test can build
// its options as a temporary within the create() call and name just what differs from zero.
struct Options {
  JIX_LONG w[JIX_GR_IMAGE_OPT_COUNT] = {};
  Options &set(int i, JIX_LONG v) {
    w[i] = v;
    return *this;
  }
};

// Sets the effective texture size limit for one test.
struct Limit {
  // The destructor writes 0 back even when an ASSERT leaves the test early, so the limit does not
  // reach the next test. It does not restore an earlier value, so two of these must not be nested.
  explicit Limit(JIX_LONG l) { JIX_MesaSetTextureSizeLimit(l); }
  ~Limit() { JIX_MesaSetTextureSizeLimit(0); }
};

// The ring is circular and has no null end: the walk stops on meeting its head again, and an empty
// level, with a null head, gives an empty vector. The pointers are borrowed and go stale once a
// tile is freed.
std::vector<JIX_GR_TILE *> ring_of(const JIX_GR_TILE_LEVEL &lv) {
  std::vector<JIX_GR_TILE *> out;
  if (!lv.ring) return out;
  JIX_GR_TILE *t = lv.ring;
  do {
    out.push_back(t);
    t = t->next;
  } while (t != lv.ring);
  return out;
}

// The texels of a tile's texture as RGBA bytes.
std::vector<UCHAR> texels(const JIX_GR_TILE *t) {
  // Sized by the texture, not by the tile's w and h, so that borders and spare columns can be
  // inspected too. The read goes through the current GL context and leaves the tile's texture
  // bound.
  std::vector<UCHAR> out(static_cast<size_t>(t->texture_width) * t->texture_height * 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(t->texture));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// x and y count texels from the texture's first one, so with a left border of 2 the tile's own
// first column is at x = 2. The stride is texture_width; t->w would drift by the spare columns on
// each row.
UCHAR red_at(const std::vector<UCHAR> &tex, const JIX_GR_TILE *t, int x, int y) {
  return tex[(static_cast<size_t>(y) * t->texture_width + x) * 4];
}

// Each test has its own context in gl, but the tile cache count is read without a context and
// outlives the test. SetUp therefore resets it, or the byte totals would depend on the tests run
// before.
class MesaImage : public ::testing::Test {
 protected:
  jixtest::OsMesaContext gl{64, 64};
  JIX_DS_CONTEXT *ctx() { return gl.context(); }
  void SetUp() override {
    ASSERT_TRUE(gl.ok());
    JIX_MesaTileCacheReset();
  }
  // With an es the message mode becomes MSG_SUPPRESS and the error can be read from es. d is taken
  // by non-const reference because creation writes to it: it lowers tile sizes and clears data
  // that was handed over.
  JIX_GR_IMAGE_CACHE *create(JIX_GR_IMAGE_DESC &d, const Options &o, JIX_ERRSTATE *es = nullptr) {
    return static_cast<JIX_GR_IMAGE_CACHE *>(
        JIX_MesaCreateImage(ctx(), &d, nullptr, o.w, es ? MSG_SUPPRESS : MSG_RET, es));
  }
  void destroy(JIX_GR_IMAGE_CACHE *img) { JIX_MesaDestroyImage(ctx(), img, MSG_RET, nullptr); }
};

// In layout, 0 is a single texture and 2 an image cut into several; the pyramid test sees 1 for
// tiling. The length of widths doubles as the expected column count.
struct CutCase {
  const char *what;
  int w, h, limit, interpolate, border;
  int layout;
  std::vector<int> widths;  // texture widths of the bottom row, left to right
  int rows;
};

TEST_F(MesaImage, CutsImagesIntoTexturesByTheLimit) {
  // Without interpolation the size is cut greedily into powers of two no larger than the limit:
  // 300 = 256 + 32 + 8 + 4, which gives four columns, or four rows for the tall image. With
  // interpolation and border 0, 768 becomes three equal textures of 256.
  const std::vector<CutCase> cases = {
      {"1 x 1", 1, 1, 256, 0, 0, 0, {1}, 1},
      {"exactly max", 256, 4, 256, 0, 0, 0, {256}, 1},
      {"max + 1", 257, 4, 256, 0, 0, 2, {256, 1}, 1},
      {"300 at 256", 300, 4, 256, 0, 0, 2, {256, 32, 8, 4}, 1},
      {"3 x max bordered, border 0", 768, 4, 256, 1, 0, 2, {256, 256, 256}, 1},
      {"tall", 4, 300, 256, 0, 0, 2, {4}, 4},
  };
  for (const auto &c : cases) {
    Limit lim(c.limit);
    Samples s(c.w, c.h, 3);
    s.d.border = c.border;
    JIX_GR_IMAGE_CACHE *img = create(s.d, Options().set(JIX_GR_IMAGE_OPT_INTERPOLATE, c.interpolate));
    ASSERT_NE(img, nullptr) << c.what;
    EXPECT_EQ(img->kind, 0) << c.what;
    EXPECT_EQ(img->layout, c.layout) << c.what;
    EXPECT_EQ(img->level_count, 1) << c.what;
    EXPECT_EQ(img->levels[0].columns, static_cast<int>(c.widths.size())) << c.what;
    EXPECT_EQ(img->levels[0].rows, c.rows) << c.what;
    // Pieces are made from left to right while the ring lists the newest first, so inserting each
    // at the front restores the left-to-right order.
    std::vector<int> bottom;
    for (JIX_GR_TILE *t : ring_of(img->levels[0])) {
      EXPECT_NE(t->texture, 0u) << c.what;
      if (t->y == 0) bottom.insert(bottom.begin(), t->texture_width);  // newest first in the ring
    }
    EXPECT_EQ(bottom, c.widths) << c.what;
    destroy(img);
  }
}

TEST_F(MesaImage, PowerOfTwoPiecesHoldTheirOwnColumns) {
  Limit lim(256);
  Samples s(300, 4, 3);
  JIX_GR_IMAGE_CACHE *img = create(s.d, Options());
  ASSERT_NE(img, nullptr);
  for (JIX_GR_TILE *t : ring_of(img->levels[0])) {
    const std::vector<UCHAR> tex = texels(t);
    // Texel x of a piece is image column t->x + x. For the piece of 32 that starts at 256, texel 0
    // must be the value of column 256.
    for (int x = 0; x < t->w; ++x) EXPECT_EQ(red_at(tex, t, x, 3), Samples::value(t->x + x, 3, 0)) << t->x;
    EXPECT_FLOAT_EQ(t->corners[1][0], static_cast<float>(t->x + t->w));
    // A power-of-two piece fills its texture exactly, so the far texture coordinate is 1 and no
    // spare column has to be left out.
    EXPECT_FLOAT_EQ(t->texcoords[2][0], 1.0f);
  }
  destroy(img);
}

TEST_F(MesaImage, BorderTooWideForTheBorderedCutIsRefused) {
  Limit lim(256);
  Samples s(600, 4, 3);
  s.d.border = 85;  // 256 / 3
  JIX_ERRSTATE es;
  // Cleared by hand, so that the code checked below can only come from this call.
  es.global_code = 0;
  EXPECT_EQ(create(s.d, Options().set(JIX_GR_IMAGE_OPT_INTERPOLATE, 1), &es), nullptr);
  EXPECT_EQ(es.global_code, JIX_M_GR2_IMAGETILEBORDER);
  // The limit over three, 256 / 3 = 85 in integers, is already too wide; the message has to name
  // 84, the widest border that would be accepted.
  EXPECT_NE(std::strstr(es.msg, "84"), nullptr) << es.msg;
  // A border that only fits on one axis matters only for an axis beyond max.
  Samples ok(200, 4, 3);
  ok.d.border = 85;
  JIX_GR_IMAGE_CACHE *img = create(ok.d, Options().set(JIX_GR_IMAGE_OPT_INTERPOLATE, 1));
  ASSERT_NE(img, nullptr);
  destroy(img);
}

TEST_F(MesaImage, TiledPyramidHasLevelsAndGrids) {
  Limit lim(256);
  Samples s(1000, 600, 1);
  s.d.tile_width = 256;
  s.d.tile_height = 1024;  // lowered to the limit, and the caller sees it
  JIX_GR_IMAGE_CACHE *img = create(s.d, Options().set(JIX_GR_IMAGE_OPT_TILING, 1));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(s.d.tile_height, 256);
  EXPECT_EQ(img->layout, 1);
  ASSERT_EQ(img->level_count, 3);
  // With border 0 a tile steps by 256. Level 0 is 1000 x 600 and needs 4 x 3 tiles, level 1 is 500
  // x 300 and needs 2 x 2, level 2 is 250 x 150 and fits in one, which ends the pyramid.
  const int grid[3][2] = {{4, 3}, {2, 2}, {1, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(img->levels[i].columns, grid[i][0]) << i;
    EXPECT_EQ(img->levels[i].rows, grid[i][1]) << i;
    // Creating a tiled image makes no tiles; they come later, through JIX_MesaNewTile for
    // instance.
    EXPECT_EQ(img->levels[i].ring, nullptr) << i;
  }
  // Destroying a pyramid without tiles frees the levels and the record.
  destroy(img);
}

TEST_F(MesaImage, NewTilesTakeTheirSizeBordersAndCorners) {
  Limit lim(256);
  Samples s(600, 300, 1);
  s.d.tile_width = 256;
  s.d.tile_height = 256;
  s.d.border = 2;  // step 252
  JIX_GR_IMAGE_CACHE *img = create(s.d, Options().set(JIX_GR_IMAGE_OPT_TILING, 1));
  ASSERT_NE(img, nullptr);
  struct Case {
    // x, y, w and h are pixels of the tile's own level and leave the borders out. A border exists
    // only where there is a neighbour, and the sum is rounded up to a power of two: at x = 504,
    // 600 - 504 = 96, plus 2 on the left, is 98, hence a texture of 128.
    int level, x, y;
    int w, h, tw, th, left, right, bottom, top;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 252, 252, 256, 256, 0, 2, 0, 2},
      {0, 252, 252, 252, 48, 256, 64, 2, 2, 2, 0},
      {0, 504, 0, 96, 252, 128, 256, 2, 0, 0, 2},
      {1, 252, 0, 48, 150, 64, 256, 2, 0, 0, 0},
  };
  for (const auto &c : cases) {
    JIX_GR_TILE *t = JIX_MesaNewTile(ctx(), img, c.level, c.x, c.y, MSG_RET, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(img->levels[c.level].ring, t);
    EXPECT_EQ(t->w, c.w) << c.x;
    EXPECT_EQ(t->h, c.h) << c.x;
    EXPECT_EQ(t->texture_width, c.tw) << c.x;
    EXPECT_EQ(t->texture_height, c.th) << c.x;
    EXPECT_EQ(t->left, c.left) << c.x;
    EXPECT_EQ(t->right, c.right) << c.x;
    EXPECT_EQ(t->bottom, c.bottom) << c.x;
    EXPECT_EQ(t->top, c.top) << c.x;
    // Corners are in level 0 pixels whatever the level, so that all levels cover the same area.
    // The level 1 tile ends at (252 + 48) << 1 = 600, the right edge of the image.
    EXPECT_FLOAT_EQ(t->corners[2][0], static_cast<float>((c.x + c.w) << c.level));
    EXPECT_FLOAT_EQ(t->corners[2][1], static_cast<float>((c.y + c.h) << c.level));
    // Texture coordinates leave the border out of the drawn quad: they start at left / texture
    // width, such as 2 / 256, and end after the tile's own pixels, such as (48 + 2) / 64 for the
    // upper tile.
    EXPECT_FLOAT_EQ(t->texcoords[0][0], static_cast<float>(c.left) / c.tw);
    EXPECT_FLOAT_EQ(t->texcoords[2][1], static_cast<float>(c.h + c.bottom) / c.th);
  }
  // Destroying a record whose tiles were never loaded.
  destroy(img);
}

TEST_F(MesaImage, UploadRepeatsTheLastColumnAndRow) {
  struct Case {
    int w, h, border, tile_w, tile_h;
    int spare_cols, spare_rows;
  };
  // 300 wide in a 512 texture with border 2: columns 300 and 301 repeat 299;
  // with border 0 one spare column and one spare row are still filled.
  const std::vector<Case> cases = {{300, 4, 2, 512, 8, 2, 0}, {300, 3, 0, 512, 4, 1, 1}};
  for (const auto &c : cases) {
    // Raised to 512 for this test, since a lower limit would cut the tile width down and leave
    // other spare columns.
    Limit lim(512);
    Samples s(c.w, c.h, 4);
    s.d.tile_width = c.tile_w;
    s.d.tile_height = c.tile_h;
    s.d.border = c.border;
    JIX_GR_IMAGE_CACHE *img = create(s.d, Options().set(JIX_GR_IMAGE_OPT_TILING, 1));
    ASSERT_NE(img, nullptr);
    JIX_GR_TILE *t = JIX_MesaNewTile(ctx(), img, 0, 0, 0, MSG_RET, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(JIX_MesaUploadTile(ctx(), t, img, &s.d, 0, 0, 0, 0, 0, 0, MSG_RET, nullptr), 1);
    EXPECT_EQ(t->texture_width, 512);
    const std::vector<UCHAR> tex = texels(t);
    for (int y = 0; y < c.h; ++y) {
      // Linear filtering at the tile's edge also reads the texel beyond it, which must not hold
      // stray data. In row 0, column 300 has to read 45, the value of column 299, and not the 52
      // the formula gives for 300.
      for (int k = 0; k < c.spare_cols; ++k)
        EXPECT_EQ(red_at(tex, t, c.w + k, y), Samples::value(c.w - 1, y, 0)) << c.border << " " << k;
      EXPECT_EQ(red_at(tex, t, c.w - 1, y), Samples::value(c.w - 1, y, 0));
    }
    for (int k = 0; k < c.spare_rows; ++k) {
      EXPECT_EQ(red_at(tex, t, 10, c.h + k), Samples::value(10, c.h - 1, 0));
      // The corner needs both repeats at once: the spare row is copied from a row whose own spare
      // column counts as filled, so it shows the last pixel of the image.
      EXPECT_EQ(red_at(tex, t, c.w, c.h + k), Samples::value(c.w - 1, c.h - 1, 0));
    }
    destroy(img);
  }
}

TEST_F(MesaImage, LineAndPlaneInterleaveGiveTheSameTexelsAsPixel) {
  // Three different sizes, so that swapping any two of them in an index picks a wrong sample.
  const int w = 6, h = 5, nc = 3;
  Samples s(w, h, nc);
  std::vector<UCHAR> line(s.v.size()), plane(s.v.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < nc; ++c) {
        const UCHAR v = Samples::value(x, y, c);
        // Line interleave keeps a run of w samples per channel within each row, plane interleave a
        // whole w x h plane per channel. For x = 2, y = 1, c = 2 the sample is at 32 by line, at
        // 68 by plane and at 26 by pixel.
        line[(static_cast<size_t>(y) * nc + c) * w + x] = v;
        plane[(static_cast<size_t>(c) * h + y) * w + x] = v;
      }
  for (int il = 1; il <= 2; ++il) {
    JIX_GR_IMAGE_DESC d = s.d;
    d.data = il == 1 ? line.data() : plane.data();
    // A row is now a run of one channel, so its length is w and no longer w * nc.
    d.row_length = w;
    d.interleave = il;
    JIX_GR_IMAGE_CACHE *img = create(d, Options());
    ASSERT_NE(img, nullptr);
    for (JIX_GR_TILE *t : ring_of(img->levels[0])) {
      const std::vector<UCHAR> tex = texels(t);
      for (int y = 0; y < t->h; ++y)
        for (int x = 0; x < t->w; ++x)
          for (int c = 0; c < nc; ++c)
            ASSERT_EQ(tex[(static_cast<size_t>(y) * t->texture_width + x) * 4 + c],
                      Samples::value(t->x + x, t->y + y, c))
                << il;
    }
    destroy(img);
  }
}

// Three tiles of 512 x 512 RGBA (1 MB each) under a budget of 1 MB.
class MesaTileCache : public MesaImage {
 protected:
  Limit lim{512};
  Samples s{1536, 512, 4};
  JIX_GR_IMAGE_CACHE *img = nullptr;
  void SetUp() override {
    MesaImage::SetUp();
    s.d.tile_width = 512;
    s.d.tile_height = 512;
    img = create(s.d, Options().set(JIX_GR_IMAGE_OPT_TILING, 1));
    ASSERT_NE(img, nullptr);
  }
  void TearDown() override { destroy(img); }
  // With border 0 the tiles step by exactly 512. The budget counts megabytes, 0 being no limit,
  // and room is made during the upload. A later load may therefore free a tile returned here, so
  // its pointer must not be followed without knowing that it survived.
  JIX_GR_TILE *load(int column, int pinned, int budget) {
    JIX_GR_TILE *t = JIX_MesaNewTile(ctx(), img, 0, column * 512, 0, MSG_RET, nullptr);
    EXPECT_EQ(JIX_MesaUploadTile(ctx(), t, img, &s.d, pinned, column * 512, 0, budget, 0, 0, MSG_RET, nullptr), 1);
    return t;
  }
  size_t tiles() { return ring_of(img->levels[0]).size(); }
};

// The size of one tile of this fixture: 512 * 512 * 4 = 1048576 bytes.
constexpr JIX_ULONG kMB = 1u << 20;

TEST_F(MesaTileCache, BudgetZeroNeverEvicts) {
  for (int i = 0; i < 3; ++i) load(i, 0, 0);
  EXPECT_EQ(tiles(), 3u);
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 3 * kMB);
}

TEST_F(MesaTileCache, TheLeastRecentTileGoesFirst) {
  JIX_GR_TILE *a = load(0, 0, 2);
  JIX_GR_TILE *b = load(1, 0, 2);
  // Without this touch a would be the oldest and would be dropped in place of b when the third
  // megabyte exceeds the budget of 2.
  JIX_MesaTileRingInsert(a);  // a is touched: b is now the oldest
  JIX_GR_TILE *c = load(2, 0, 2);
  const auto left = ring_of(img->levels[0]);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE((left[0] == c && left[1] == a));
  // b was freed while c was loaded; its pointer may no longer be followed.
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(JIX_MesaTileCacheMostRecent(), c);
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 2 * kMB);
}

TEST_F(MesaTileCache, PinnedTilesAreSkippedAndTheLoopEnds) {
  JIX_GR_TILE *a = load(0, 1, 1);
  JIX_GR_TILE *b = load(1, 0, 1);  // only a pinned tile older: admitted over the budget
  EXPECT_EQ(tiles(), 2u);
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 2 * kMB);
  // a (pinned) is moved to the front and b is freed; then only a is left.
  JIX_GR_TILE *c = load(2, 0, 1);
  const auto left = ring_of(img->levels[0]);
  // Only b's megabyte can be reclaimed: 2 MB less b plus c is still 2 MB against a budget of 1.
  // The eviction loop has to stop once it meets only pinned tiles, or it would go round the list
  // for ever.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE((left[0] == c && left[1] == a));
  (void)b;
  EXPECT_EQ(JIX_MesaTileCacheMostRecent(), c);
  EXPECT_EQ(c->lru_next, a);  // the oldest is the pinned tile again
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 2 * kMB);
}

TEST_F(MesaTileCache, TheCountNeverWrapsBelowZero) {
  JIX_GR_TILE *a = load(0, 0, 0);
  JIX_MesaTileCacheReset();  // a new renderer table empties the count while a lives
  // The count is unsigned and already 0, so taking off this tile's megabyte without a check would
  // give a huge number, and later loads with a budget would then evict everything they could.
  EXPECT_EQ(JIX_MesaFreeTile(ctx(), a, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 0u);
  EXPECT_EQ(JIX_MesaFreeTile(ctx(), nullptr, MSG_RET, nullptr), 0);
}

TEST_F(MesaImage, SetImageDataReloadsInPlaceOrAsksForARebuild) {
  Samples s(40, 20, 3);
  JIX_GR_IMAGE_CACHE *img = create(s.d, Options());
  ASSERT_NE(img, nullptr);
  const JIX_ULONG name = img->levels[0].ring->texture;
  // Four channels instead of three do not fit the existing textures. The call answers 0, the sign
  // to rebuild, and must leave both the texture and the data pointer as they were.
  Samples other(40, 20, 4);
  const JIX_LONG args[JIX_GR_SETDATA_OPT_COUNT] = {0, 0};
  EXPECT_EQ(JIX_MesaSetImageData(ctx(), img, &other.d, args, MSG_RET, nullptr), 0);
  EXPECT_EQ(img->levels[0].ring->texture, name);
  EXPECT_EQ(img->desc.data, s.v.data());

  std::vector<UCHAR> next(s.v.size(), 77);
  // Same geometry and channels, only another buffer: this is the case that reloads the existing
  // textures, so the name saved above has to survive.
  JIX_GR_IMAGE_DESC d = s.d;
  d.data = next.data();
  EXPECT_EQ(JIX_MesaSetImageData(ctx(), img, &d, args, MSG_RET, nullptr), 1);
  for (JIX_GR_TILE *t : ring_of(img->levels[0])) {
    EXPECT_EQ(t->texture, t == img->levels[0].ring ? name : t->texture);
    EXPECT_EQ(red_at(texels(t), t, 0, 0), 77);
  }
  destroy(img);
}

TEST_F(MesaImage, HandedOverDataIsNotReachableAfterCreation) {
  // With a SHADER the record keeps its own copy of the samples for the
  // filters; the caller's temporary is gone and the copy does not point at it.
  for (int shader : {0, 5}) {
    Samples s(30, 10, 3);
    // Taken from JIX_MemAlloc because ownership passes to the image: the test never frees tmp. s.v
    // stays as an independent copy to compare with afterwards.
    auto *tmp = static_cast<UCHAR *>(JIX_MemAlloc(s.v.size(), "image data", MSG_RET));
    std::memcpy(tmp, s.v.data(), s.v.size());
    JIX_GR_IMAGE_DESC d = s.d;
    d.data = tmp;
    JIX_GR_IMAGE_CACHE *img =
        create(d, Options().set(JIX_GR_IMAGE_OPT_HANDOVER, 1).set(JIX_GR_IMAGE_OPT_SHADER, shader));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->desc.data, nullptr);
    // The caller's own descriptor is cleared as well, so that it cannot be used to reach the
    // buffer given away.
    EXPECT_EQ(d.data, nullptr);
    if (shader) {
      ASSERT_NE(img->filter_source, nullptr);
      EXPECT_EQ(std::memcmp(img->filter_source, s.v.data(), s.v.size()), 0);
    } else {
      EXPECT_EQ(img->filter_source, nullptr);
    }
    destroy(img);
  }
}

TEST_F(MesaImage, PixelImagesInVectorModeOrByRenderMethod) {
  Samples s(4, 3, 3);
  JIX_GR_IMAGE_CACHE *img = create(s.d, Options().set(JIX_GR_IMAGE_OPT_RENDER_METHOD, 1));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->kind, 1);
  // As the record points straight into s.v, the samples have to outlive the image.
  EXPECT_EQ(img->pixels, s.v.data());  // used in place, not owned
  EXPECT_EQ(img->owns_pixels, 0);
  EXPECT_EQ(img->gl_format, GL_RGB);
  destroy(img);

  // The order flag flips the rows into a copy of the record's own.
  ctx()->flags |= JIX_DS_CTX_F_VECTOR;
  Samples g(5, 3, 2);
  img = create(g.d, Options().set(JIX_GR_IMAGE_OPT_ORDER, 1));
  // Cleared straight after creation and before the ASSERT can return. The choice is stored in
  // kind, so the calls below still treat img as a pixel image.
  ctx()->flags &= ~JIX_DS_CTX_F_VECTOR;
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->kind, 1);
  EXPECT_EQ(img->owns_pixels, 1);
  EXPECT_EQ(img->gl_format, GL_LUMINANCE_ALPHA);
  // Row y of the copy is source row 2 - y. Channel 1 is checked, so a flip that lost the pairing
  // of the two channels would show: the first sample tested is value(0, 2, 1) = 76.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(img->pixels[(y * 5 + x) * 2 + 1], Samples::value(x, 2 - y, 1));
  // A pixel image cannot take new data in place.
  const JIX_LONG args[JIX_GR_SETDATA_OPT_COUNT] = {0, 0};
  EXPECT_EQ(JIX_MesaSetImageData(ctx(), img, &g.d, args, MSG_RET, nullptr), 0);
  destroy(img);
  EXPECT_EQ(JIX_MesaCreateImage(ctx(), nullptr, nullptr, nullptr, MSG_RET, nullptr), nullptr);
}

}  // namespace
