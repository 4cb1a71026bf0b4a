// The software renderer's textures and shaders in a real off-screen
// context: splitting into pieces, levels of detail, flipping, the exact and
// stretched uploads read back from GL, the frustum test of the level
// choice, colour-index expansion and destruction.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "jix_export.h"
#include "export/jix_ogmesa_polygon.h"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "runtime/memory/memory.hpp"
#include "support/osmesa_context.hpp"

namespace {

// A fixture context whose table has the renderer's texture slots.
struct Gl {
  // The context comes up before the constructor body runs and goes away after the destructor body,
  // so a test can call the library directly for as long as its Gl lives.
  jixtest::OsMesaContext gl{64, 64};
  Gl() {
    JIX_DS_TABLE *t = gl.table();
    t->CreateTexture = JIX_MesaCreateTexture;
    t->SetTexture = JIX_MesaSetTexture;
    t->DestroyTexture = JIX_MesaDestroyTexture;
    t->GetTextureTileCount = JIX_MesaGetTextureTileCount;
  }
  // The size limit is set without a context, so it outlives this one. Setting it to 0 here keeps
  // one test's limit from reaching the next.
  ~Gl() { JIX_MesaSetTextureSizeLimit(0); }
  JIX_DS_CONTEXT *ctx() { return gl.context(); }
};

// Describes the texels without copying them, so the buffer has to stay alive while the record is
// in use. The row length is in bytes, which is why es must match type: 2 float texels of one
// channel give 2 * 1 * 4 = 8. Fields not named here stay zero.
JIX_GR_TEXTURE desc(void *texels, JIX_LONG w, JIX_LONG h, JIX_LONG nc, JIX_LONG type = JIX_TYP_BYTE,
                    JIX_LONG es = 1) {
  JIX_GR_TEXTURE d{};
  d.texels = texels;
  d.width = w;
  d.height = h;
  d.channels = nc;
  d.row_length = w * nc * es;
  d.type = type;
  return d;
}

// The order of piece_mode and flip here is the reverse of the order in the renderer's call:
// create(g, d, 0, 1) flips and does not split. Ownership goes in as 0, so the caller keeps its
// texels, and owned_out receives what the renderer left there.
JIX_MESA_TEXTURE *create(Gl &g, JIX_GR_TEXTURE &d, int piece_mode = 0, int flip = 0, int *owned_out = nullptr,
                         int mask = 0xFFFFFF) {
  int owned = 0;
  auto *t = static_cast<JIX_MESA_TEXTURE *>(
      JIX_MesaCreateTexture(g.ctx(), &d, &owned, flip, piece_mode, mask, 2, MSG_RET, nullptr));
  if (owned_out) *owned_out = owned;
  return t;
}

// Leaves the uploaded piece bound to GL_TEXTURE_2D, which is what the glGetTexImage calls after it
// read back. Fields of the record not set here are zero, which differs from passing no record at
// all.
void bind(Gl &g, JIX_MESA_TEXTURE *t, int exact, int px = 0, int py = 0, const void *polygon = nullptr) {
  JIX_MESA_SET_TEXTURE_ARGS a{};
  a.polygon = polygon;
  a.piece_x = static_cast<int16_t>(px);
  a.piece_y = static_cast<int16_t>(py);
  a.exact = exact;
  a.action = MSG_RET;
  JIX_MesaSetTexture(g.ctx(), t, &a, nullptr);
}

// ---- Pieces and levels ------------------------------------------------------

TEST(MesaTexture, PiecesAndLevelsFollowTheLimitAndMode) {
  struct Case {
    JIX_LONG limit, width, height;
    int mode;
    int pieces_x, pieces_y, levels;
    JIX_LONG piece_w, piece_h;
  } cases[] = {
      {2048, 1000, 600, 0, 1, 1, 1, 1024, 1024},  // never split
      {1024, 3071, 10, 2, 4, 1, 1, 1024, 16},     // 3 would leave a piece too wide
      {1024, 2047, 10, 2, 2, 1, 1, 1024, 16},     {1024, 1024, 512, 1, 1, 1, 5, 1024, 512},  // 512 256 128 64 32
      {1024, 1024, 16, 1, 1, 1, 1, 1024, 16},                                                // below 32: one level
      {1024, 3000, 3000, 1, 3, 3, 6, 1024, 1024}, {256, 300, 20, 0, 1, 1, 1, 256, 32},  // mode 0 clamps to the limit
  };
  // Each case has its own context and sets the limit before creating the texture, because the
  // split is worked out at creation.
  for (const Case &c : cases) {
    Gl g;
    ASSERT_TRUE(g.gl.ok());
    JIX_MesaSetTextureSizeLimit(c.limit);
    std::vector<UCHAR> px(static_cast<size_t>(c.width * c.height));
    JIX_GR_TEXTURE d = desc(px.data(), c.width, c.height, 1);
    JIX_MESA_TEXTURE *t = create(g, d, c.mode);
    ASSERT_NE(t, nullptr);
    // Starting from 0, which is never a valid count, shows that the call wrote both values.
    int16_t nx = 0, ny = 0;
    JIX_MesaGetTextureTileCount(t, &nx, &ny);
    EXPECT_EQ(nx, c.pieces_x) << c.width;
    EXPECT_EQ(ny, c.pieces_y) << c.height;
    // Halving goes on while the smaller side is at least 32 in mode 1 or, for a square piece of
    // 1024, through 1024, 512, 256, 128, 64 and 32, which makes the 6 levels of the 3000 x 3000
    // case.
    EXPECT_EQ(t->levels, c.levels) << c.width;
    // A piece has power-of-two sides that hold its share of the texels. 3000 in 3 pieces is 1000
    // each, so 1024. 3071 in 3 pieces would be 1023 each with 2 left over, and a last piece of
    // 1025 does not fit 1024; hence the 4 pieces.
    EXPECT_EQ(t->piece_width, c.piece_w) << c.width;
    EXPECT_EQ(t->piece_height, c.piece_h) << c.height;
    JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
  }
}

TEST(MesaTexture, NullTextureHasOnePiece) {
  int16_t nx = 0, ny = 0;
  JIX_MesaGetTextureTileCount(nullptr, &nx, &ny);
  EXPECT_EQ(nx, 1);
  EXPECT_EQ(ny, 1);
}

// ---- Uploads ----------------------------------------------------------------

// 1000 x 600 grey texels whose value is x % 251 in row y: exact puts them
// unscaled in the lower left with the last column and row repeated once and
// clamps; otherwise they are stretched and repeat.
TEST(MesaTexture, ExactAndStretchedUploadsReadBack) {
  for (int exact : {1, 0}) {
    Gl g;
    ASSERT_TRUE(g.gl.ok());
    JIX_MesaSetTextureSizeLimit(2048);
    const int w = 1000, h = 600;
    std::vector<UCHAR> px(static_cast<size_t>(w * h));
    // The value depends on the row too: column 5 holds 5 in row 0 and 8 in row 1, so a shift by
    // whole rows shows up. With 251 instead of 256, a shift by 256 columns shows up as well.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = static_cast<UCHAR>((x + 3 * y) % 251);
    JIX_GR_TEXTURE d = desc(px.data(), w, h, 1);
    JIX_MESA_TEXTURE *t = create(g, d);
    ASSERT_NE(t, nullptr);
    bind(g, t, exact);
    // Index 0 is the first piece at its full-size level, the only one this unsplit texture has.
    ASSERT_NE(t->names[0], 0u);
    GLint tw = 0, th = 0, wrap_s = 0, wrap_t = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    EXPECT_EQ(tw, 1024);
    EXPECT_EQ(th, 1024);
    std::vector<UCHAR> back(1024 * 1024);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
    // The two images have different row lengths: 1024 in the texture and 1000 in the source.
    auto at = [&](int x, int y) { return back[static_cast<size_t>(y * 1024 + x)]; };
    auto src = [&](int x, int y) { return px[static_cast<size_t>(y * w + x)]; };
    if (exact) {
      EXPECT_EQ(wrap_s, GL_CLAMP_TO_EDGE);
      EXPECT_EQ(wrap_t, GL_CLAMP_TO_EDGE);
      bool same = true;
      // A sample of rows and columns is enough here, and the loops stop at the first difference,
      // so a bad upload gives one failure and not thousands.
      for (int y = 0; y < h && same; y += 7)
        for (int x = 0; x < w && same; x += 3) same = at(x, y) == src(x, y);
      EXPECT_TRUE(same);
      // Row 599 is not a multiple of 7, so the loop above did not reach it.
      EXPECT_EQ(at(999, 599), src(999, 599));
      EXPECT_EQ(at(1000, 10), src(999, 10));    // last column once more
      EXPECT_EQ(at(10, 600), src(10, 599));     // last row once more
      EXPECT_EQ(at(1000, 600), src(999, 599));  // and the corner
      // Past the single repeated column the texture is zero. The source value at (999, 10) is 1029
      // % 251 = 25, so a second repeat would be noticed.
      EXPECT_EQ(at(1001, 10), 0);
      EXPECT_EQ(at(10, 601), 0);
    } else {
      // The stretched image fills the whole texture with no border, so it can tile. For example,
      // texel (500, 300) is read from source texel (488, 175), the fractions being cut off.
      EXPECT_EQ(wrap_s, GL_REPEAT);
      EXPECT_EQ(wrap_t, GL_REPEAT);
      // Nearest resampling: texel (i, j) comes from (i * 1000 / 1024, j * 600 / 1024).
      for (int j : {0, 300, 1023})
        for (int i : {0, 500, 1023})
          EXPECT_EQ(at(i, j), src(static_cast<int>(i * (1000.0f / 1024)), static_cast<int>(j * (600.0f / 1024))))
              << i << "," << j;
    }
    JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
  }
}

// 3071 texels across in 4 pieces of 767: exact pieces carry their
// neighbour's first column, the last one the remainder of 3.
TEST(MesaTexture, ExactPiecesShareAColumnWithTheirNeighbour) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  JIX_MesaSetTextureSizeLimit(1024);
  const int w = 3071, h = 4;
  std::vector<UCHAR> px(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y * w + x)] = static_cast<UCHAR>(x % 253);
  JIX_GR_TEXTURE d = desc(px.data(), w, h, 1);
  JIX_MESA_TEXTURE *t = create(g, d, 2);
  ASSERT_NE(t, nullptr);
  // The indices below assume this split: 3071 / 4 = 767 columns per piece with 3 left over.
  ASSERT_EQ(t->pieces_x, 4);
  // Room for one whole piece, 1024 x 4, because glGetTexImage writes the padding along with the
  // texels. The checks look only at the first row.
  std::vector<UCHAR> back(1024 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  bind(g, t, 1, 0, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(back[0], px[0]);
  EXPECT_EQ(back[766], px[766]);
  EXPECT_EQ(back[767], px[767]);  // the neighbour's first column
  // Source column 768 holds 768 % 253 = 9, so the 0 shows that just one column of the neighbour
  // was taken.
  EXPECT_EQ(back[768], 0);
  // Piece 3 starts at source column 3 * 767 = 2301 and runs to 3070, which puts that last column
  // at 769 in the piece.
  bind(g, t, 1, 3, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(back[0], px[3 * 767]);
  EXPECT_EQ(back[769], px[3070]);  // 767 + 3 texels
  EXPECT_EQ(back[770], px[3070]);  // the last column once more
  EXPECT_EQ(back[771], 0);
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
}

TEST(MesaTexture, ChannelMaskRemovesChannels) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  std::vector<UCHAR> px(4 * 4 * 3, 200);
  JIX_GR_TEXTURE d = desc(px.data(), 4, 4, 3);
  JIX_MESA_TEXTURE *t = create(g, d, 0, 0, nullptr, 0xFF00FF);  // no green
  ASSERT_NE(t, nullptr);
  // 4 x 4 is a power of two already, so the stretched upload leaves the texels where they are and
  // only the mask can change them.
  bind(g, t, 0);
  std::vector<UCHAR> back(4 * 4 * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(back[0], 200);
  EXPECT_EQ(back[1], 0);
  EXPECT_EQ(back[2], 200);
  EXPECT_EQ(px[1], 200);  // the caller's texels are untouched
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
}

// The renderer has no paletted textures: indices come out in the colours
// of the lookup table (here the grey ramp of a context without palette).
TEST(MesaTexture, ColourIndexTexelsAreExpandedThroughTheTable) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  // With 256 colours the grey ramp maps each index to itself, so the expected red, green and blue
  // all equal the index.
  g.ctx()->n_colors = 256;
  std::vector<UCHAR> px = {0, 10, 128, 255};
  JIX_GR_TEXTURE d = desc(px.data(), 2, 2, 1);
  // Format 1 marks the single channel as colour indices; with 0 the same bytes would be plain grey
  // values.
  d.format = 1;
  JIX_MESA_TEXTURE *t = create(g, d);
  ASSERT_NE(t, nullptr);
  bind(g, t, 0);
  std::vector<UCHAR> back(2 * 2 * 3);
  // Rows of 2 RGB texels are 6 bytes. Under the default alignment of 4 GL would pad the first to 8
  // and write past the 12 bytes of the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(t->gl_format, static_cast<JIX_ULONG>(GL_RGB));
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back[static_cast<size_t>(3 * i + c)], px[static_cast<size_t>(i)]);
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
}

// A palette change (a new serial) expands the kept indices again at the
// next bind; here the ramp of a two-colour destination maps 128 to white.
TEST(MesaTexture, ColourIndexTextureIsExpandedAgainAfterAPaletteChange) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  g.ctx()->n_colors = 256;
  std::vector<UCHAR> px = {0, 1, 128, 255};
  JIX_GR_TEXTURE d = desc(px.data(), 2, 2, 1);
  d.format = 1;
  JIX_MESA_TEXTURE *t = create(g, d);
  ASSERT_NE(t, nullptr);
  // Reads whatever texture is bound, so it has to follow a bind. It returns the red value of each
  // of the four texels, as ints so that a failure prints numbers.
  auto first_texels = [&] {
    std::vector<UCHAR> back(2 * 2 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    return std::vector<int>{back[0], back[3], back[6], back[9]};
  };
  bind(g, t, 0);
  EXPECT_EQ(first_texels(), (std::vector<int>{0, 1, 128, 255}));
  // Changing the number of colours alone goes unnoticed; the serial is what tells the texture that
  // its expansion is out of date.
  g.ctx()->n_colors = 2;
  bind(g, t, 0);  // same serial: the upload stays
  EXPECT_EQ(first_texels(), (std::vector<int>{0, 1, 128, 255}));
  g.ctx()->palette_serial += 1;
  bind(g, t, 0);
  // The two-colour ramp has only 0 and 255: index 0 stays black, and 1, 128 and 255 come out
  // white.
  EXPECT_EQ(first_texels(), (std::vector<int>{0, 255, 255, 255}));
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
}

// ---- Flip and ownership -----------------------------------------------------

TEST(MesaTexture, FlipReversesRowsInAPrivateCopy) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  std::vector<float> px = {1, 2, 3, 4, 5, 6};  // 2 wide, 3 rows
  const std::vector<float> before = px;
  JIX_GR_TEXTURE d = desc(px.data(), 2, 3, 1, JIX_TYP_FLOAT, 4);
  // Taken once the context exists, so the difference at the end covers the texture alone.
  const auto mem = jix::mem_stats();
  int owned = 0;
  JIX_MESA_TEXTURE *t = create(g, d, 0, 1, &owned);
  ASSERT_NE(t, nullptr);
  // The call was told 0 and reports 1: the reversed rows live in a copy that the texture has to
  // free, while the caller still owns px.
  EXPECT_EQ(owned, 1);
  EXPECT_EQ(t->owns_texels, 1);
  EXPECT_NE(t->desc.texels, px.data());
  EXPECT_EQ(px, before);
  const auto *f = static_cast<const float *>(t->desc.texels);
  // Whole rows change places, (1, 2) (3, 4) (5, 6) becoming (5, 6) (3, 4) (1, 2); the order within
  // a row stays.
  EXPECT_EQ(std::vector<float>(f, f + 6), (std::vector<float>{5, 6, 3, 4, 1, 2}));
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
  EXPECT_EQ(jix::mem_stats().current, mem.current);
}

TEST(MesaTexture, HandedOverTexelsAreOwnedAndFreed) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  // Texels that are handed over must come from the library's allocator, since destroying the
  // texture frees them. A vector's storage would not do.
  auto *px = static_cast<UCHAR *>(JIX_MemAlloc(16, "test texels", MSG_RET));
  std::memset(px, 7, 16);
  JIX_GR_TEXTURE d = desc(px, 4, 4, 1);
  // 1 offers the texels to the texture. The create helper passes 0, which is why this test calls
  // the renderer directly.
  int owned = 1;
  auto *t = static_cast<JIX_MESA_TEXTURE *>(
      JIX_MesaCreateTexture(g.ctx(), &d, &owned, 0, 0, 0xFFFFFF, 2, MSG_RET, nullptr));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(owned, 0);  // taken over, no copy
  EXPECT_EQ(t->owns_texels, 1);
  EXPECT_EQ(t->desc.texels, px);
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);  // frees px (ASan checks)
}

// ---- Binding ----------------------------------------------------------------

TEST(MesaTexture, PolygonOutsideOneFrustumPlaneDisablesTexturingAndUploadsNothing) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  JIX_MesaSetTextureSizeLimit(1024);
  std::vector<UCHAR> px(1024 * 512);
  JIX_GR_TEXTURE d = desc(px.data(), 1024, 512, 1);
  JIX_MESA_TEXTURE *t = create(g, d, 1);
  ASSERT_NE(t, nullptr);
  ASSERT_GT(t->levels, 1);
  // With identity matrices the view is the cube from -1 to 1, and its 2 units span the 64 pixels
  // of the viewport.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, 64, 64);
  // The y and z values are inside the view, so the plane at x = 1 is the only one that rejects
  // this polygon.
  std::vector<float> v = {2, -0.5f, 0, 3, -0.5f, 0, 3, 0.5f, 0, 2, 0.5f, 0};  // right of x = 1
  JIX_DS_POLYGON_DESC pd{};
  pd.vertices = v.data();
  pd.dimension = 3;
  pd.n_vertices = 4;
  void *poly = JIX_MesaCreatePolygon(nullptr, &pd, 0, MSG_RET, nullptr);
  ASSERT_NE(poly, nullptr);
  // Switched on first, so that finding it off afterwards is the work of the bind.
  glEnable(GL_TEXTURE_2D);
  bind(g, t, 0, 0, 0, poly);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // One name per piece and level, here 1 * 1 * 5. A name of 0 means that nothing was uploaded for
  // that slot.
  const size_t n = static_cast<size_t>(t->pieces_x * t->pieces_y * t->levels);
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(t->names[i], 0u);
  // Inside and filling the view (64 pixels): the 64 texel level.
  for (float &x : v) x = x > 2.5f ? 1.0f : (x > 1.5f ? -1.0f : x);
  // The x values 2 and 3 have become -1 and 1. The polygon now covers 64 x 32 pixels, the same
  // shape as the 1024 x 512 texture, so both directions ask for the same level.
  void *poly2 = JIX_MesaCreatePolygon(nullptr, &pd, 0, MSG_RET, nullptr);
  EXPECT_EQ(JIX_MesaTextureLevel(g.ctx(), poly2, t, 0, 0), 4);  // 1024 -> 64: four halvings
  bind(g, t, 0, 0, 0, poly2);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_NE(t->names[4], 0u);
  EXPECT_EQ(g.ctx()->texture, t);
  JIX_MesaDestroyPolygon(nullptr, poly, MSG_RET, nullptr);
  JIX_MesaDestroyPolygon(nullptr, poly2, MSG_RET, nullptr);
  // A null texture unbinds: the context forgets t and texturing goes off before t is destroyed
  // below.
  JIX_MesaSetTexture(g.ctx(), nullptr, nullptr, nullptr);
  EXPECT_EQ(g.ctx()->texture, nullptr);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
}

TEST(MesaTexture, TextureWithAlphaBlendsAndTestsAlpha) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  // Two channels are grey and alpha; the second one is what makes the bind switch blending on.
  std::vector<UCHAR> px(4 * 4 * 2, 100);
  JIX_GR_TEXTURE d = desc(px.data(), 4, 4, 2);
  JIX_MESA_TEXTURE *t = create(g, d);
  ASSERT_NE(t, nullptr);
  bind(g, t, 0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));          // the argument record asks for no alpha test
  JIX_MesaSetTexture(g.ctx(), t, nullptr, nullptr);  // defaults: alpha test on
  EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
  JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
}

// ---- Destruction --------------------------------------------------------------

TEST(MesaTexture, DestroyInSelectionModeLeavesTheGlNames) {
  for (bool select : {true, false}) {
    Gl g;
    ASSERT_TRUE(g.gl.ok());
    std::vector<UCHAR> px(16, 1);
    JIX_GR_TEXTURE d = desc(px.data(), 4, 4, 1);
    JIX_MESA_TEXTURE *t = create(g, d);
    ASSERT_NE(t, nullptr);
    bind(g, t, 0);
    // Copied out now, because t and its names are gone after the destruction while the GL name is
    // still to be checked.
    const GLuint name = t->names[0];
    ASSERT_TRUE(glIsTexture(name));
    if (select) g.ctx()->flags |= JIX_DS_CTX_F_SELECT;
    const auto mem = jix::mem_stats();
    JIX_MesaDestroyTexture(g.ctx(), t, MSG_RET, nullptr);
    // The record's memory is released in both modes; selection mode only holds back the deletion
    // of the GL texture.
    EXPECT_LT(jix::mem_stats().current, mem.current);
    EXPECT_EQ(glIsTexture(name) == GL_TRUE, select);
    // Cleared again so that the context is torn down in its normal state.
    g.ctx()->flags &= ~static_cast<JIX_ULONG>(JIX_DS_CTX_F_SELECT);
  }
}

// ---- Shaders ------------------------------------------------------------------

TEST(MesaShader, NeverActiveAndFreedOnce) {
  Gl g;
  ASSERT_TRUE(g.gl.ok());
  const auto mem = jix::mem_stats();
  // Creation succeeds even with text that is no shader at all, so a non-null result says nothing
  // about the source.
  void *s = JIX_MesaCreateShader(g.ctx(), "this is not a shader", "{{{", 0, 0, 0, nullptr, MSG_RET, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(*static_cast<int32_t *>(s), 0);
  JIX_MesaDeactivateShader(g.ctx(), s);  // before any activation: harmless
  // 0 means not activated, and the different arguments of the next call do not change that.
  EXPECT_EQ(JIX_MesaActivateShader(g.ctx(), s, 0, 0, 0, MSG_RET, nullptr), 0);
  EXPECT_EQ(JIX_MesaActivateShader(g.ctx(), s, 0, 1, 1, MSG_RET, nullptr), 0);
  JIX_MesaDeactivateShader(g.ctx(), s);
  JIX_MesaDestroyShader(g.ctx(), s, MSG_RET, nullptr);
  // Back at the exact starting level: creation, the refused activations and the two deactivations
  // leave nothing allocated once the shader is destroyed.
  EXPECT_EQ(jix::mem_stats().current, mem.current);
}

}  // namespace
