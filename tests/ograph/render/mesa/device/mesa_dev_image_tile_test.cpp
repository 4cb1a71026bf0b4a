// Tiled images on the software renderer: tile rectangles, the level a view
// needs, the tiles it sees, the tiles to supply, and loading, marking and
// deleting tile data. The image is 600 x 300 with 256 x 256 tiles and a
// border of 2 (step 252): levels of 3 x 2, 2 x 1 and 1 x 1 tiles.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <utility>
#include <vector>

#include "jix_export.h"
#include "export/jix_grimage.h"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "support/osmesa_context.hpp"

namespace {

// Coordinates are pixels of whichever level is being loaded, and all three channels get the same
// value, so reading red is enough.
UCHAR value(int x, int y) { return static_cast<UCHAR>((x * 7 + y * 13) & 0xFF); }

// RGB samples of level pixels (x0, y0) onward, w x h.
struct Block {
  std::vector<UCHAR> v;
  JIX_GR_IMAGE_DESC d{};
  // The pattern follows the level position and not the place in the block: pixel (252, 0) has the
  // same value whichever block brings it. d points into v and must not outlive the Block.
  Block(int x0, int y0, int w, int h) : v(static_cast<size_t>(w) * h * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) v[(static_cast<size_t>(y) * w + x) * 3 + c] = value(x0 + x, y0 + y);
    d.data = v.data();
    d.width = w;
    d.height = h;
    d.channels = 3;
    d.row_length = 3L * w;
  }
};

class MesaTiles : public ::testing::Test {
 protected:
  jixtest::OsMesaContext gl{64, 64};
  JIX_GR_IMAGE_CACHE *img = nullptr;
  // Two opposite corners, (0, 0, 0) and (600, 300, 0). Together with the identity mv, proj and the
  // viewport, one level 0 pixel covers one screen pixel.
  double world[6] = {0, 0, 0, 600, 300, 0};
  double mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // An orthographic view of the world rectangle.
  double proj[16] = {2.0 / 600, 0, 0, 0, 0, 2.0 / 300, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  float viewport[4] = {0, 0, 600, 300};
  // Starts at -1 so that a 0 found later must have been written by the query.
  JIX_LONG count = -1;

  void SetUp() override {
    ASSERT_TRUE(gl.ok());
    JIX_MesaSetTextureSizeLimit(256);
    JIX_MesaTileCacheReset();
    JIX_GR_IMAGE_DESC d{};
    // Creating a tiled image reads no samples, so three bytes are enough here although the
    // descriptor says 600 x 300. The tests bring the real samples tile by tile through load().
    std::vector<UCHAR> none(3);
    d.data = none.data();
    d.width = 600;
    d.height = 300;
    d.channels = 3;
    d.row_length = 1800;
    d.tile_width = 256;
    d.tile_height = 256;
    d.border = 2;
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_TILING] = 1;
    img = static_cast<JIX_GR_IMAGE_CACHE *>(JIX_MesaCreateImage(ctx(), &d, world, opts, MSG_RET, nullptr));
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->level_count, 3);
  }
  void TearDown() override {
    JIX_MesaDestroyImage(ctx(), img, MSG_RET, nullptr);
    JIX_MesaSetTextureSizeLimit(0);
  }
  JIX_DS_CONTEXT *ctx() { return gl.context(); }

  // The arguments point at the fixture's members, so a test changes the view by changing world or
  // the matrices, and each query writes its result to the same count.
  JIX_GR_TILE_VIEW_ARGS view(int level = 0, int all = 0, int mark = 0) {
    return {mv, proj, viewport, world, level, 0, all, mark, &count};
  }
  // The returned array belongs to the caller and is released here. When no tile is required the
  // result is null and count is 0, which gives an empty vector.
  std::vector<std::vector<int>> query(const JIX_GR_TILE_VIEW_ARGS &v) {
    auto *r = static_cast<JIX_GR_REQUIRED_TILE *>(JIX_MesaQueryRequiredTiles(ctx(), img, &v, MSG_RET, nullptr));
    std::vector<std::vector<int>> out;
    for (int i = 0; i < count; ++i) out.push_back({r[i].x, r[i].y, r[i].width, r[i].height, r[i].level});
    if (r) JIX_MemFree(r, "Required Tiles", MSG_RET);
    return out;
  }
  // The rectangle includes the borders. The Block is gone when this returns, so the samples must
  // have reached the textures within the call.
  int load(int x, int y, int w, int h, int level = 0) {
    Block b(x, y, w, h);
    const JIX_GR_TILE_DATA_ARGS a{x, y, w, h, level, 0, 0, 0, 0, 0};
    return JIX_MesaSetTileData(ctx(), img, &b.d, 0, &a, MSG_RET, nullptr);
  }
  // Counts tile records, including those merely requested or announced that have no data yet.
  int tiles(int level) {
    int n = 0;
    if (JIX_GR_TILE *h = img->levels[level].ring) {
      JIX_GR_TILE *t = h;
      do {
        ++n;
        t = t->next;
      } while (t != h);
    }
    return n;
  }
};

TEST_F(MesaTiles, RectangleRules) {
  struct Case {
    // c0 to c1 and r0 to r1 are half-open: the second tile alone is columns 1 to 2. They keep
    // their zeros in refused cases, where they are not compared.
    int x, y, w, h, level, code;
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  };
  // Tile n starts at n * 252, less 2 for its left border, so valid starts are 0, 250 and 502 and
  // 251 is refused. The first tile ends at 252 + 2 = 254, so a width of 253 fits no tile. One code
  // is reported when several rules are broken: 601 is not a tile start either, but gives
  // IMAGETILEPOS.
  const std::vector<Case> cases = {
      {0, 0, 254, 254, 0, 0, 0, 1, 0, 1},    // the first tile
      {250, 0, 256, 254, 0, 0, 1, 2, 0, 1},  // the second, with its left border
      {502, 0, 98, 254, 0, 0, 2, 3, 0, 1},   // ends at the right edge off a step
      {0, 0, 600, 300, 0, 0, 0, 3, 0, 2},    // the whole level
      {251, 0, 256, 254, 0, JIX_M_GR2_IMAGETILELOC},
      {0, 0, 254, 254, 3, JIX_M_GR2_IMAGETILELEVEL},
      {0, 0, 254, 254, -1, JIX_M_GR2_IMAGETILELEVEL},
      {601, 0, 10, 10, 0, JIX_M_GR2_IMAGETILEPOS},
      {0, -1, 10, 10, 0, JIX_M_GR2_IMAGETILEPOS},
      {0, 0, 0, 254, 0, JIX_M_GR2_IMAGETILESIZE},
      {0, 0, 254, 301, 0, JIX_M_GR2_IMAGETILESIZE},
      {0, 0, 253, 254, 0, JIX_M_GR2_IMAGETILEDIMS},
      {0, 0, 150, 75, 2, 0, 0, 1, 0, 1},
  };
  for (const auto &c : cases) {
    JIX_ERRSTATE es;
    es.global_code = 0;
    const int ok = JIX_MesaCheckTileRect(img, c.x, c.y, c.w, c.h, c.level, MSG_SUPPRESS, &es);
    EXPECT_EQ(ok, c.code == 0 ? 1 : 0) << c.x << " " << c.w << " " << c.level;
    EXPECT_EQ(es.global_code, c.code) << c.x << " " << c.w << " " << c.level;
    if (c.code == JIX_M_GR2_IMAGETILELEVEL) {
      EXPECT_NE(std::strstr(es.msg, "(0,2)"), nullptr) << es.msg;
    }
    // JIX_MesaTileRange is tried only with rectangles that passed the check, since any other has
    // no whole tiles to give.
    if (c.code) continue;
    int c0, c1, r0, r1;
    JIX_MesaTileRange(img, c.x, c.y, c.w, c.h, c.level, &c0, &c1, &r0, &r1);
    EXPECT_EQ(std::vector<int>({c0, c1, r0, r1}), std::vector<int>({c.c0, c.c1, c.r0, c.r1})) << c.x;
  }
}

TEST_F(MesaTiles, LevelFollowsTheScreenSizeAndTheCap) {
  float m[16], p[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = static_cast<float>(mv[i]);
    p[i] = static_cast<float>(proj[i]);
  }
  struct Case {
    float vw, vh;
    int cap, level;
  };
  // The coarsest level still larger than the image on screen wins: at 150 pixels level 2, itself
  // 150 wide, is not enough and level 1 is taken, while 149 allows level 2. A cap of 2 leaves only
  // levels 0 and 1, and 0 means no cap.
  const std::vector<Case> cases = {{600, 300, 0, 0}, {300, 150, 0, 0}, {150, 75, 0, 1},
                                   {60, 30, 0, 2},   {60, 30, 2, 1},   {149, 74, 0, 2}};
  for (const auto &c : cases) {
    const float vp[4] = {0, 0, c.vw, c.vh};
    EXPECT_EQ(JIX_MesaChooseImageLevel(img, m, p, vp, c.cap), c.level) << c.vw << " cap " << c.cap;
  }
}

TEST_F(MesaTiles, QueryListsEveryVisibleTileWithItsBorders) {
  const auto all = query(view());
  // The rectangles include the borders, in the form JIX_MesaSetTileData takes. The last one starts
  // at 504 - 2 = 502 and 252 - 2 = 250, and is cut off by the image at 98 x 50.
  const std::vector<std::vector<int>> expected = {{0, 0, 254, 254, 0},    {250, 0, 256, 254, 0},
                                                  {502, 0, 98, 254, 0},   {0, 250, 254, 50, 0},
                                                  {250, 250, 256, 50, 0}, {502, 250, 98, 50, 0}};
  EXPECT_EQ(all, expected);
  EXPECT_EQ(count, 6);
  // Level 1 (300 x 150): two tiles.
  EXPECT_EQ(query(view(1)), (std::vector<std::vector<int>>{{0, 0, 254, 150, 1}, {250, 0, 50, 150, 1}}));
}

TEST_F(MesaTiles, ViewThatSeesNothingGivesNull) {
  // Only the image moves; the projection still shows x from 0 to 600.
  world[0] = 10000;
  world[3] = 10600;
  const JIX_GR_TILE_VIEW_ARGS v = view();
  EXPECT_EQ(JIX_MesaQueryRequiredTiles(ctx(), img, &v, MSG_RET, nullptr), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(MesaTiles, MarkingMakesTilesRequested) {
  // The last argument marks what it lists: each tile gets a record without data, so the next plain
  // query does not ask for it a second time.
  EXPECT_EQ(query(view(0, 0, 1)).size(), 6u);
  EXPECT_EQ(tiles(0), 6);
  EXPECT_TRUE(query(view()).empty());
  EXPECT_EQ(count, 0);
  EXPECT_EQ(query(view(0, 1)).size(), 6u);  // ALL_VISIBLE lists them all the same
}

TEST_F(MesaTiles, LoadedTilesAreListedOnlyWithAllVisible) {
  ASSERT_EQ(load(0, 0, 254, 254), 1);
  EXPECT_EQ(query(view()).size(), 5u);
  EXPECT_EQ(query(view(0, 1)).size(), 6u);
}

TEST_F(MesaTiles, SetTileDataFillsEachTileFromItsPlaceInTheBlock) {
  // 506 is two steps of 252 plus the right border of the second tile; the 4 columns around the
  // seam at 252 go into both textures.
  ASSERT_EQ(load(0, 0, 506, 254), 1);  // two tiles in one call
  ASSERT_EQ(tiles(0), 2);
  // A tile is looked up by its own first pixel, 252, and not by the 250 at which its bordered
  // rectangle starts.
  JIX_GR_TILE *second = JIX_MesaFindTile(img, 0, 252, 0);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->texture, 0u);
  EXPECT_EQ(second->left, 2);
  std::vector<UCHAR> tex(static_cast<size_t>(second->texture_width) * second->texture_height * 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(second->texture));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex.data());
  // Texel 0 is level column 250. The three columns are the first of the left border, the tile's
  // first own pixel (252) and the last of the right border (505).
  for (int x : {0, 2, 255}) EXPECT_EQ(tex[static_cast<size_t>(x) * 4], value(250 + x, 0)) << x;
  EXPECT_EQ(tex[(static_cast<size_t>(10) * second->texture_width + 5) * 4], value(255, 10));
}

TEST_F(MesaTiles, LoadedAndAnnouncedTiles) {
  const JIX_GR_TILE_RECT_ARGS first{0, 0, 254, 254, 0, 0}, second{250, 0, 256, 254, 0, 0};
  EXPECT_EQ(JIX_MesaTileDataLoaded(ctx(), img, &first, MSG_RET, nullptr), 0);
  // Announcing a tile makes it count as loaded although no samples were given, and it must not
  // affect the first tile.
  EXPECT_EQ(JIX_MesaSetTileLoaded(ctx(), img, &second, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_MesaTileDataLoaded(ctx(), img, &second, MSG_RET, nullptr), 1);
  ASSERT_EQ(load(0, 0, 254, 254), 1);
  EXPECT_EQ(JIX_MesaTileDataLoaded(ctx(), img, &first, MSG_RET, nullptr), 1);
  // More than one tile at once is refused by both.
  const JIX_GR_TILE_RECT_ARGS two{0, 0, 506, 254, 0, 0};
  // Both functions have the same signature and share the message, which names TileDataLoaded
  // whichever of them was called.
  for (auto f : {JIX_MesaSetTileLoaded, JIX_MesaTileDataLoaded}) {
    JIX_ERRSTATE es;
    es.global_code = 0;
    EXPECT_EQ(f(ctx(), img, &two, MSG_SUPPRESS, &es), 0);
    EXPECT_EQ(es.global_code, JIX_M_GR2_IMAGENOMULTITILES);
    EXPECT_NE(std::strstr(es.msg, "TileDataLoaded"), nullptr) << es.msg;
  }
}

TEST_F(MesaTiles, ComputeVisibleTilesFreesTheUnseenAtEveryLevel) {
  ASSERT_EQ(load(0, 0, 254, 254), 1);
  ASSERT_EQ(load(0, 0, 254, 150, 1), 1);
  ASSERT_EQ(load(0, 0, 150, 75, 2), 1);
  // Memory is counted by texture size, not by tile size: 254 x 254 and 254 x 150 both take 256 x
  // 256 texels of 3 bytes, and 150 x 75 takes 256 x 128, together 491520 bytes.
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 2u * 256 * 256 * 3 + 256u * 128 * 3);  // level 2 is 256 x 128
  // The view is for level 0, so tiles of levels 1 and 2 count as unseen even though they cover the
  // same part of the image.
  const JIX_GR_TILE_VIEW_ARGS v = view(0);
  JIX_MesaComputeVisibleTiles(ctx(), img, &v, MSG_RET, nullptr);
  EXPECT_EQ(tiles(0), 1);
  EXPECT_EQ(tiles(1), 0);
  EXPECT_EQ(tiles(2), 0);
  EXPECT_EQ(img->levels[0].ring->visible, 1);
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 256u * 256 * 3);
}

TEST_F(MesaTiles, DeleteTileDataByRangeOrAll) {
  ASSERT_EQ(load(0, 0, 600, 300), 1);
  EXPECT_EQ(tiles(0), 6);
  // From 250 to the right edge is 350, which covers columns 1 and 2 of the lower row: two of the
  // six tiles go.
  const JIX_GR_TILE_RECT_ARGS two{250, 0, 350, 254, 0, 0};
  EXPECT_EQ(JIX_MesaDeleteTileData(ctx(), img, &two, MSG_RET, nullptr), 1);
  EXPECT_EQ(tiles(0), 4);
  ASSERT_EQ(load(0, 0, 150, 75, 2), 1);
  // With the last field set the rectangle is ignored and every level is emptied, not just level 0.
  // The record survives, but its gl_format returns to 0.
  const JIX_GR_TILE_RECT_ARGS all{0, 0, 0, 0, 0, 1};
  EXPECT_EQ(JIX_MesaDeleteTileData(ctx(), img, &all, MSG_RET, nullptr), 1);
  EXPECT_EQ(tiles(0) + tiles(1) + tiles(2), 0);
  EXPECT_EQ(img->gl_format, 0);
  EXPECT_EQ(JIX_MesaTileCacheBytes(), 0u);
  EXPECT_EQ(JIX_MesaTileCacheMostRecent(), nullptr);
}

TEST_F(MesaTiles, QuadtreeWalkOrder) {
  // A 1 x 3 block: (c, r, 0, 1) and (c, r + 1, 0, 2) are empty.
  float planes[24] = {};
  // The plane (0, 0, 0, 1) gives 1 for any point, so nothing is culled and the list shows the walk
  // alone.
  for (int p = 0; p < 6; ++p) planes[4 * p + 3] = 1.0f;  // everything inside
  // The call allocates the list and grows it, so it starts null with capacity 0 and has to be
  // freed here. Each tile takes two ints, its x and y in pixels, hence the 2 * i below.
  int *list = nullptr, n = 0, cap = 0;
  ASSERT_EQ(JIX_MesaCollectVisibleTiles(img, 0, 0, 1, 3, 0, planes, &list, &n, &cap, MSG_RET, nullptr), 1);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < n; ++i) got.emplace_back(list[2 * i], list[2 * i + 1]);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {0, 252}, {0, 504}}));
  EXPECT_EQ(cap, 4096);
  JIX_MemFree(list, "Vis tile positions", MSG_RET);
  const float outside[4] = {0, 0, 10, 10};
  planes[3] = -20.0f;  // x < 20 is outside the first plane
  planes[0] = 1.0f;
  EXPECT_EQ(JIX_MesaTileInFrustum(outside, planes), 0);
  // A rectangle is rejected only if it lies wholly outside a plane. This one reaches x = 30, where
  // 30 - 20 is positive, and is kept; the one before ends at 10, where the result is still -10.
  const float across[4] = {0, 0, 30, 10};
  EXPECT_EQ(JIX_MesaTileInFrustum(across, planes), 1);
}

}  // namespace
