// Textures of the OpenGL driver: the split of large images into pieces and
// levels, the level a piece needs on the screen, the bind's blending and
// upload-once rule, destruction, and the texels the library receives
// (channel mask, colour indices through the destination's table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "opengl/gl_egl_fixture.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;

class GlTexture : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(64, 64);
    ctx_ = &c_->ds;
  }
  void TearDown() override {
    // The limit outlives the fixture, so it is put back to 0; otherwise a later test would split
    // its images by this one's limit.
    jix::gl::set_texture_size_limit(0);
    GlEglTest::TearDown();
  }
  // Goes through the device table as a caller would. The descriptor is passed by value, but its
  // texel pointer still refers to the test's buffer, which has to live until the upload at the
  // first bind. Textures that were made are noted for destroy_all.
  JIX_GL_TEXTURE *create(JIX_GR_TEXTURE image, int split, int mask = 0xFFFFFF, int order = 0) {
    int owned = 0;
    auto *t = static_cast<JIX_GL_TEXTURE *>(
        table_->CreateTexture(ctx_, &image, &owned, order, split, mask, 2, MSG_RET, nullptr));
    if (t) made_.push_back(t);
    return t;
  }
  // The row length is in bytes and assumes one byte a channel, so other types must set it again.
  // Texels may stay null where a test looks at the sizes alone.
  static JIX_GR_TEXTURE image(JIX_LONG w, JIX_LONG h, JIX_LONG channels, void *texels = nullptr) {
    JIX_GR_TEXTURE d{};
    d.texels = texels;
    d.width = w;
    d.height = h;
    d.channels = channels;
    d.row_length = w * channels;
    d.type = JIX_TYP_BYTE;
    return d;
  }
  // TearDown does not call this. Tests call it themselves while their recording or context still
  // stands, and one that destroys its textures by hand must clear made_ instead, or they would be
  // destroyed twice.
  void destroy_all() {
    for (void *t : made_) table_->DestroyTexture(ctx_, t, MSG_RET, nullptr);
    made_.clear();
  }

  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<void *> made_;
};

// The first four members are the input, the rest the expected result. For example, 3000 columns at
// a limit of 1024 make 3 pieces of exactly 1000, while 3071 is 3 times 1023 with 2 left over and
// needs a fourth. Width and height are those of one piece, raised to a power of two: 1000 becomes
// 1024, 500 becomes 512.
struct SplitCase {
  int max, split;
  JIX_LONG w, h;
  int width, height, across, down, levels;
};

TEST_F(GlTexture, LargeImagesSplitIntoPiecesAndLevels) {
  jixtest::GlRecording rec;
  const SplitCase cases[] = {
      {4096, 0, 300, 200, 512, 256, 1, 1, 1},
      {2048, 2, 3000, 500, 1024, 512, 3, 1, 1},    // the maximum is held to 1024
      {1024, 2, 3071, 10, 1024, 16, 4, 1, 1},      // 3 from the rounding, one more for the remainder
      {1024, 1, 1024, 1024, 1024, 1024, 1, 1, 6},  // exactly the maximum is split; 1024 .. 32
      {1024, 1, 1023, 1023, 1024, 1024, 1, 1, 1},  // below it is not
      {1024, 0, 5000, 10, 1024, 16, 1, 1, 1},      // split 0 never splits
      {1024, 1, 2048, 100, 1024, 128, 2, 1, 3},    // levels by the smaller side: 128, 64, 32
  };
  for (const SplitCase &k : cases) {
    // The limit must be set before the texture is created, because the split is already fixed in
    // the fields read right after creation.
    jix::gl::set_texture_size_limit(k.max);
    JIX_GL_TEXTURE *t = create(image(k.w, k.h, 3), k.split);
    ASSERT_NE(t, nullptr);
    const std::string at = std::to_string(k.w) + "x" + std::to_string(k.h) + " split " + std::to_string(k.split);
    EXPECT_EQ(t->width, k.width) << at;
    EXPECT_EQ(t->height, k.height) << at;
    EXPECT_EQ(t->across, k.across) << at;
    EXPECT_EQ(t->down, k.down) << at;
    EXPECT_EQ(t->levels, k.levels) << at;
    int16_t across = 0, down = 0;
    table_->GetTextureTileCount(t, &across, &down);
    EXPECT_EQ(across, k.across);
    EXPECT_EQ(down, k.down);
  }
  int16_t across = 0, down = 0;
  // Both counts were set to 0 just before, so the 1 by 1 answer for a null texture is really
  // written.
  table_->GetTextureTileCount(nullptr, &across, &down);
  EXPECT_EQ(across, 1);
  EXPECT_EQ(down, 1);
  destroy_all();
}

TEST_F(GlTexture, OrderTurnsTheRowsOverInACopy) {
  UCHAR texels[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  JIX_GL_TEXTURE *t = create(image(2, 3, 1, texels), 0, 0xFFFFFF, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->image.texels, static_cast<void *>(texels));
  // Marks the turned copy as the texture's own, in contrast to the caller's array, which lives on
  // the stack here and must not be freed.
  EXPECT_EQ(t->owns_data, 1);
  const auto *rows = static_cast<const UCHAR *>(t->image.texels);
  EXPECT_EQ(std::vector<UCHAR>(rows, rows + 6), (std::vector<UCHAR>{5, 6, 3, 4, 1, 2}));
  EXPECT_EQ(texels[0][0], 1);  // the caller's stay as they were
  destroy_all();
}

TEST_F(GlTexture, TheBindBlendsTexturesWithAlphaAndUploadsOnce) {
  // The recording notes each library call as text with its constants as decimal numbers, which is
  // why the expectations below are spelled that way.
  jixtest::GlRecording rec;
  std::vector<UCHAR> la(4 * 4 * 2, 200), rgb(4 * 4 * 3, 100);
  JIX_GL_TEXTURE *two = create(image(4, 4, 2, la.data()), 0);
  JIX_GL_TEXTURE *three = create(image(4, 4, 3, rgb.data()), 0);
  ASSERT_TRUE(two && three);
  JIX_MESA_SET_TEXTURE_ARGS args{};
  // Both textures are bound with the alpha test requested, so the three-channel one shows that the
  // request has no effect without an alpha channel.
  args.alpha_test = 1;
  rec.calls.clear();
  table_->SetTexture(ctx_, two, &args, nullptr);
  EXPECT_EQ(ctx_->texture, two);
  // Counts calls that match the whole text, whereas named() is also given just the beginning of a
  // call.
  auto has = [&](const std::string &call) { return std::count(rec.calls.begin(), rec.calls.end(), call); };
  EXPECT_EQ(has("Enable(3042)"), 1);  // GL_BLEND
  // GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, the usual blending over what is already drawn.
  EXPECT_EQ(has("BlendFunc(770, 771)"), 1);
  EXPECT_EQ(has("Enable(3008)"), 1);       // GL_ALPHA_TEST
  EXPECT_EQ(has("AlphaFunc(516, 0)"), 1);  // GL_GREATER 0
  EXPECT_EQ(rec.named("TexImage2D").size(), 1u);
  // Level 0 of GL_TEXTURE_2D, stored as GL_LUMINANCE8_ALPHA8 from GL_LUMINANCE_ALPHA bytes, 4 by 4
  // without a border.
  EXPECT_EQ(rec.named("TexImage2D")[0], "TexImage2D(3553, 0, 32837, 4, 4, 0, 6410, 5121, p)");
  // GL_TEXTURE_WRAP_S set to GL_REPEAT.
  EXPECT_EQ(rec.named("TexParameteri(3553, 10242")[0], "TexParameteri(3553, 10242, 10497)");  // one piece repeats
  // A second bind of the same piece uploads nothing.
  table_->SetTexture(ctx_, two, &args, nullptr);
  // The calls were not cleared between the two binds, so one upload and one generated name are the
  // totals for both.
  EXPECT_EQ(rec.named("TexImage2D").size(), 1u);
  EXPECT_EQ(rec.named("GenTextures").size(), 1u);
  // Without alpha neither blending nor the alpha test.
  rec.calls.clear();
  table_->SetTexture(ctx_, three, &args, nullptr);
  EXPECT_EQ(has("Enable(3042)"), 0);
  EXPECT_EQ(has("Enable(3008)"), 0);
  // The previous bind left blending on, so it has to be switched off explicitly; just omitting the
  // Enable would blend this opaque texture.
  EXPECT_EQ(has("Disable(3042)"), 1);
  // Null turns texturing off.
  rec.calls.clear();
  table_->SetTexture(ctx_, nullptr, nullptr, nullptr);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"Disable(3553)"}));
  EXPECT_EQ(ctx_->texture, nullptr);
  // In selection mode the names stay with the library; else they go.
  ctx_->flags |= JIX_DS_CTX_F_SELECT;
  rec.calls.clear();
  table_->DestroyTexture(ctx_, two, MSG_RET, nullptr);
  EXPECT_TRUE(rec.named("DeleteTextures").empty());
  ctx_->flags &= ~JIX_DS_CTX_F_SELECT;
  keep_current();
  table_->DestroyTexture(ctx_, three, MSG_RET, nullptr);
  EXPECT_EQ(rec.named("DeleteTextures").size(), 1u);
  // Both textures were destroyed by hand above.
  made_.clear();
}

TEST_F(GlTexture, TheLevelFollowsThePiecesSizeOnTheScreen) {
  // The level is worked out from the library's real viewport and matrices, so this test needs a
  // context and not the recording.
  JIX_ERRSTATE es{};
  if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  gl().Viewport(0, 0, 400, 400);
  gl().MatrixMode(GL_PROJECTION);
  gl().LoadIdentity();
  // With a 400 by 400 viewport this makes one unit one pixel, so the box coordinates below can be
  // read as window pixels.
  gl().Ortho(0, 400, 0, 400, -1, 1);
  gl().MatrixMode(GL_MODELVIEW);
  gl().LoadIdentity();
  // Built by hand and never uploaded: the size and the number of levels are set, and no texels are
  // needed.
  JIX_GL_TEXTURE t{};
  t.width = t.height = 1024;
  const JIX_LONG drawn = 4, nothing = -1;
  // The bounds keep the pointer to the word, not its value, so the constants above must outlive
  // the boxes.
  auto box = [&](float x0, float x1, const JIX_LONG *word) {
    JIX_GL_TEXTURE_BOUNDS b{};
    b.word = word;
    for (int k = 0; k < 8; ++k) {
      // Goes round the rectangle: 0 is (x0, 0), 1 is (x1, 0), 2 is (x1, 200), 3 is (x0, 200).
      // Corners 0 to 3 lie at depth -0.5 and 4 to 7 at 0.5, both inside the view's range.
      const int m = k & 3;
      b.corners[k][0] = (m == 1 || m == 2) ? x1 : x0;
      b.corners[k][1] = (m == 2 || m == 3) ? 200.0f : 0.0f;
      b.corners[k][2] = k >= 4 ? 0.5f : -0.5f;
    }
    return b;
  };
  const JIX_GL_TEXTURE_BOUNDS piece = box(100, 300, &drawn);
  // 200 pixels: m = 256, two halvings from 1024.
  t.levels = 6;
  EXPECT_EQ(JIX_GLTextureLevelForView(ctx_, &piece, &t, 0, 0), 2);
  t.levels = 3;
  // Three levels are numbered 0 to 2, so the wanted level 2 is just available.
  EXPECT_EQ(JIX_GLTextureLevelForView(ctx_, &piece, &t, 0, 0), 2);
  t.levels = 2;
  // Level 2 is wanted but the last one is 1, so the result is held to that.
  EXPECT_EQ(JIX_GLTextureLevelForView(ctx_, &piece, &t, 0, 0), 1);
  t.levels = 6;
  const JIX_GL_TEXTURE_BOUNDS none = box(100, 300, &nothing);
  // The box is the same visible one as before; the word of -1 alone makes the piece count as not
  // drawn.
  EXPECT_EQ(JIX_GLTextureLevelForView(ctx_, &none, &t, 0, 0), -1);
  const JIX_GL_TEXTURE_BOUNDS outside = box(500, 700, &drawn);
  EXPECT_EQ(JIX_GLTextureLevelForView(ctx_, &outside, &t, 0, 0), -1);
  // Larger than the texture on the screen: level 0.
  const JIX_GL_TEXTURE_BOUNDS huge = box(-2000, 2000, &drawn);
  // The box is 4000 pixels wide against 1024 texels, so no halving applies.
  EXPECT_EQ(JIX_GLTextureLevelForView(ctx_, &huge, &t, 0, 0), 0);
}

TEST_F(GlTexture, TheLibraryReceivesMaskedAndMappedTexels) {
  JIX_ERRSTATE es{};
  if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  std::vector<UCHAR> white(4 * 4 * 3, 255);
  // The mask has red in its lowest byte and green in the middle one, so 0xFF00FF clears green and
  // leaves red and blue.
  JIX_GL_TEXTURE *masked = create(image(4, 4, 3, white.data()), 0, 0xFF00FF);
  ASSERT_NE(masked, nullptr);
  table_->SetTexture(ctx_, masked, nullptr, nullptr);
  // Filled with 7, which is neither 0 nor 255, so bytes the library did not write fail the checks.
  std::vector<UCHAR> back(4 * 4 * 3, 7);
  gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl().GetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(back[3 * i], 255);
    EXPECT_EQ(back[3 * i + 1], 0) << "green of texel " << i;
    EXPECT_EQ(back[3 * i + 2], 255);
  }
  // Colour indices through the destination's table: entry 255 of the grey
  // ramp is white and must come back as 255, not 254.
  std::vector<UCHAR> indices = {0, 1, 128, 255};
  JIX_GR_TEXTURE d = image(4, 1, 1, indices.data());
  // Format 1 makes the single channel a colour index; the pixel format checked after the bind
  // confirms it.
  d.format = 1;
  JIX_GL_TEXTURE *indexed = create(d, 0);
  ASSERT_NE(indexed, nullptr);
  table_->SetTexture(ctx_, indexed, nullptr, nullptr);
  EXPECT_EQ(indexed->pixel_format, static_cast<GLenum>(GL_COLOR_INDEX));
  std::vector<UCHAR> rgb(4 * 1 * 3);
  gl().GetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  UCHAR *lut = nullptr;
  JIX_LONG n = 0;
  int owned = 0;
  // Fetches the table in use, so the test holds whatever its colours are. The owned flag tells
  // whether the test must free it at the end.
  JIX_DSGetCurrentLUT(ctx_, 1, &lut, &n, &owned, MSG_RET, nullptr);
  ASSERT_NE(lut, nullptr);
  // Three bytes an entry: texel 2 holds index 128, so its colour must be bytes 384 to 386 of the
  // table.
  for (std::size_t i = 0; i < indices.size(); ++i)
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(rgb[3 * i + ch], lut[3 * indices[i] + ch]) << i << " " << ch;
  EXPECT_EQ(rgb[9], 255);
  if (owned) JIX_MemFree(lut, "lut", MSG_RET);
  // The map is off again after the upload.
  GLint map = 1;
  gl().GetIntegerv(GL_MAP_COLOR, &map);
  EXPECT_EQ(map, 0);
  destroy_all();
}

TEST_F(GlTexture, ExactPiecesOverlapByOneTexelAndTheLastRepeatsItsEdge) {
  JIX_ERRSTATE es{};
  if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  jix::gl::set_texture_size_limit(1024);
  keep_current();
  // 3000 x 2 grey values x mod 251: three pieces of 1000 columns.
  std::vector<UCHAR> grey(3000 * 2);
  // Both rows are alike. Taking the column modulo 251 gives the pieces different starts, 0, 247
  // and 243 at columns 0, 1000 and 2000, so a wrong piece or a shift by one column shows.
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<UCHAR>((i % 3000) % 251);
  JIX_GL_TEXTURE *t = create(image(3000, 2, 1, grey.data()), 2);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->across, 3);
  ASSERT_EQ(t->width, 1024);
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.exact = 1;
  std::vector<UCHAR> back(1024 * 2);
  gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
  // Binds one piece and reads back what the library holds for it, the full 1024 columns including
  // those beyond the image.
  auto piece = [&](int x) {
    args.piece_x = static_cast<int16_t>(x);
    table_->SetTexture(ctx_, t, &args, nullptr);
    gl().GetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
  };
  // The first piece: its 1000 columns and one more of the next piece.
  piece(0);
  for (int x : {0, 500, 999, 1000}) EXPECT_EQ(back[x], grey[x]) << x;
  // Column 1001 of the image is 248, so the 0 shows that the overlap stops after one column and
  // the rest is clear.
  EXPECT_EQ(back[1001], 0);
  // The last: columns 2000 .. 2999, then its last column once more.
  piece(2);
  for (int x : {0, 999}) EXPECT_EQ(back[x], grey[2000 + x]) << x;
  // There is no next piece to borrow from, so column 2999, with the value 238, is repeated.
  EXPECT_EQ(back[1000], grey[2999]);
  EXPECT_EQ(back[1001], 0);
  // Each piece is a texture of its own.
  GLint bound = 0;
  gl().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), t->names[2]);
  EXPECT_NE(t->names[0], t->names[2]);
  destroy_all();
}

TEST_F(GlTexture, APieceWithNothingToDrawIsNotBound) {
  jixtest::GlRecording rec;
  jix::gl::set_texture_size_limit(1024);
  JIX_GL_TEXTURE *t = create(image(1024, 1024, 3), 1);
  ASSERT_NE(t, nullptr);
  // The view is consulted for textures of several levels, so with one level the rest of this part
  // would test nothing.
  ASSERT_GT(t->levels, 1);
  JIX_GL_POLYGON_CACHE empty{};
  // The three vertices are valid; the single -1 in the connectivity is what leaves nothing to
  // draw.
  JIX_LONG conn[1] = {-1};
  float v[6] = {0, 0, 1, 0, 0, 1};
  empty.conn = conn;
  empty.conn_length = 1;
  empty.vertices = v;
  empty.n_vertices = 3;
  empty.dimension = 2;
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.polygon = &empty;
  ctx_->texture = nullptr;
  rec.calls.clear();
  table_->SetTexture(ctx_, t, &args, nullptr);
  EXPECT_EQ(rec.calls.back(), "Disable(3553)");
  EXPECT_TRUE(rec.named("BindTexture").empty());
  EXPECT_EQ(ctx_->texture, nullptr);
  // A texture of one level never asks for the view.
  JIX_GL_TEXTURE *one = create(image(8, 8, 3), 0);
  rec.calls.clear();
  table_->SetTexture(ctx_, one, &args, nullptr);
  EXPECT_TRUE(rec.named("GetIntegerv(2978").empty());  // GL_VIEWPORT
  // The arguments still hold the empty polygon, yet the texture is bound, because with one level
  // there is no choice to make.
  EXPECT_EQ(ctx_->texture, one);
  destroy_all();
}

TEST_F(GlTexture, AnIndexedPieceWithoutAColourTableIsTriedAgainAtTheNextBind) {
  jixtest::GlRecording rec;
  std::vector<UCHAR> indices(4, 3);
  JIX_GR_TEXTURE d = image(2, 2, 1, indices.data());
  d.format = 1;
  JIX_GL_TEXTURE *t = create(d, 0);
  ASSERT_NE(t, nullptr);
  ctx_->palette = 0x7FFFFFF0;  // no such palette: no table
  table_->SetTexture(ctx_, t, nullptr, nullptr);
  // A name of 0 marks the piece as not uploaded. The name generated for the failed attempt was
  // deleted, so the next bind starts afresh.
  EXPECT_EQ(t->names[0], 0u);
  EXPECT_TRUE(rec.named("TexImage2D").empty());
  EXPECT_EQ(rec.named("DeleteTextures").size(), 1u);
  EXPECT_NE(jixtest::captured().find("invalid palette"), std::string::npos) << jixtest::captured();
  ctx_->palette = 0;
  table_->SetTexture(ctx_, t, nullptr, nullptr);
  EXPECT_NE(t->names[0], 0u);
  // Counted over both binds, since the calls were not cleared in between.
  EXPECT_EQ(rec.named("TexImage2D").size(), 1u);
  // The colours went through the pixel maps.
  EXPECT_EQ(rec.named("PixelTransferi"),
            (std::vector<std::string>{"PixelTransferi(3344, 1)", "PixelTransferi(3344, 0)"}));
  destroy_all();
}

TEST_F(GlTexture, FloatImagesKeepTheirPrecisionWhereTheLibraryHasFloatTextures) {
  JIX_ERRSTATE es{};
  if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
  if (!jix::gl::extensions_of(ctx_)->has_texture_float) JIX_SKIP_FOR_MACHINE() << "no float textures";
  // Negative values and values above 1 are included, since a format clamped to 0 .. 1 would lose
  // them.
  std::vector<float> values = {0.1f, 2.5f, -3.0f, 4.0f, 0.0f, 1e-3f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f};
  struct Case {
    JIX_LONG precision;
    GLenum internal;
    float tolerance;
  };
  // Precision 3 must come back exactly from 32-bit floats; precision 2 is stored in 16 bits and is
  // allowed an error.
  for (const Case k : {Case{3, GL_RGB32F_ARB, 0.0f}, Case{2, GL_RGB16F_ARB, 0.01f}}) {
    JIX_GR_TEXTURE d = image(2, 2, 3, values.data());
    d.type = JIX_TYP_FLOAT;
    d.precision = k.precision;
    // Two pixels of three channels of four bytes make 24, in place of the 6 that image() worked
    // out for bytes.
    d.row_length = 2 * 3 * 4;
    JIX_GL_TEXTURE *t = create(d, 0);
    ASSERT_NE(t, nullptr);
    table_->SetTexture(ctx_, t, nullptr, nullptr);
    EXPECT_EQ(t->internal_format, k.internal);
    EXPECT_EQ(t->data_type, static_cast<GLenum>(GL_FLOAT));
    std::vector<float> back(12, -1.0f);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().GetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, back.data());
    // The tolerance is relative above 1 and absolute below: at 0.01, the value 12 may be off by
    // 0.12 and 0.1 by 0.01.
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_NEAR(back[i], values[i], k.tolerance * std::max(1.0f, std::fabs(values[i]))) << i;
  }
  destroy_all();
}

}  // namespace
