// Image records of the OpenGL driver: the kind and layout an image gets and
// its cut into tiles, the tile upload (in place or gathered, repeated
// edges, texture formats) under the residency budget, the level and tiles a
// view needs, and the tile data protocol.
#include "opengl/gl_egl_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl_image.hpp"
#include "opengl/gl_recording.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;

// An aggregate with zero defaults: Opts{} leaves the options off and Opts{1} turns on
// interpolation alone. create() copies take into the handover option.
struct Opts {
  int interpolate = 0, tiling = 0, order = 0, take = 0, method = 0, blend = 0;
};

class GlImage : public jixtest::GlEglTest {
 protected:
  // ctx_ points into the window context c_, so the two belong together; a test that swaps ctx_
  // must put it back before TearDown.
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(64, 64);
    ctx_ = &c_->ds;
    keep_current();
    // The recording table answers no limit of its own.
    jix::gl::set_texture_size_limit(8192);
  }
  // Destroys with the ctx_ of this moment. An image made in another window's context has to be
  // destroyed and taken out of made_ by its own test.
  void TearDown() override {
    for (void *i : made_) table_->DestroyImage(ctx_, i, MSG_RET, nullptr);
    made_.clear();
    jix::gl::set_texture_size_limit(0);
    GlEglTest::TearDown();
  }
  // For tests that read textures back, which a recording cannot answer. The error stays in a local
  // state, so a machine without EGL leads to a skip and not to a failure.
  bool real_gl() {
    JIX_ERRSTATE es{};
    return make_gl(c_, &es) != 0;
  }

  // Rows are packed and row_length is in bytes, which is w * channels for one-byte samples. A
  // caller with separate lines or planes has to overwrite it.
  static JIX_GR_IMAGE_DESC desc(JIX_LONG w, JIX_LONG h, JIX_LONG channels, UCHAR *data = nullptr) {
    JIX_GR_IMAGE_DESC d{};
    d.data = data;
    d.width = w;
    d.height = h;
    d.channels = channels;
    d.row_length = w * channels;
    d.tile_width = d.tile_height = 1024;
    d.data_type = JIX_TYP_BYTE;
    return d;
  }
  // Takes the descriptor by value, so whatever the driver changes in it does not reach the caller.
  // With es the message is suppressed and left there for the test to read; a null result is not
  // kept for TearDown.
  JIX_GL_IMAGE *create(JIX_GR_IMAGE_DESC d, Opts o = {}, JIX_ERRSTATE *es = nullptr, const double *world = nullptr) {
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_INTERPOLATE] = o.interpolate;
    opts[JIX_GR_IMAGE_OPT_TILING] = o.tiling;
    opts[JIX_GR_IMAGE_OPT_ORDER] = o.order;
    opts[JIX_GR_IMAGE_OPT_HANDOVER] = o.take;
    opts[JIX_GR_IMAGE_OPT_RENDER_METHOD] = o.method;
    opts[JIX_GR_IMAGE_OPT_BLEND] = o.blend;
    auto *img = static_cast<JIX_GL_IMAGE *>(
        table_->CreateImage(ctx_, &d, const_cast<double *>(world), opts, es ? MSG_SUPPRESS : MSG_RET, es));
    if (img) made_.push_back(img);
    return img;
  }
  // The tiles of a level from the ring, ordered bottom row first, left to
  // right.
  static std::vector<JIX_GL_TILE *> tiles_of(const JIX_GL_IMAGE *img, int level = 0) {
    std::vector<JIX_GL_TILE *> out;
    // The ring is circular and its order is not that of the grid, so the walk ends on returning to
    // the head and the result is sorted afterwards. A level without tiles has a null ring and
    // gives an empty list.
    if (JIX_GL_TILE *head = img->levels[level].ring) {
      JIX_GL_TILE *t = head;
      do {
        out.push_back(t);
        t = t->next;
      } while (t != head);
    }
    std::sort(out.begin(), out.end(), [](auto *a, auto *b) { return a->y != b->y ? a->y < b->y : a->x < b->x; });
    return out;
  }
  // The size of the request is the size of the block in d, borders included. x and y are pixels of
  // the level where the block starts, and budget is in MiB.
  int set_tile_data(JIX_GL_IMAGE *img, JIX_GR_IMAGE_DESC d, JIX_LONG x, JIX_LONG y, int level, int budget = 0,
                    int no_free = 0, JIX_ERRSTATE *es = nullptr) {
    JIX_GR_TILE_DATA_ARGS a{};
    a.x = x;
    a.y = y;
    a.width = d.width;
    a.height = d.height;
    a.level = level;
    a.budget_mb = budget;
    a.pinned = no_free;
    return table_->SetTileData(ctx_, img, &d, 0, &a, es ? MSG_SUPPRESS : MSG_RET, es);
  }
  static JIX_GR_TILE_RECT_ARGS rect(JIX_LONG x, JIX_LONG y, JIX_LONG w, JIX_LONG h, JIX_LONG level, int all = 0) {
    return {x, y, w, h, level, all};
  }

  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  std::vector<void *> made_;
};

// ---- Layouts ----------------------------------------------------------------

TEST_F(GlImage, NothingForAMissingOrEmptyImage) {
  jixtest::GlRecording rec;
  JIX_ERRSTATE es{};
  // A missing descriptor, a zero width and a negative height are answered with null but no error
  // code: they mean no image, not a failed call.
  EXPECT_EQ(table_->CreateImage(ctx_, nullptr, nullptr, nullptr, MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(create(desc(0, 10, 1), {}, &es), nullptr);
  EXPECT_EQ(create(desc(10, -1, 1), {}, &es), nullptr);
  EXPECT_EQ(es.global_code, 0);
}

// max is the texture size limit of the case. widths lists the image columns in each piece from
// left to right, texture_widths the textures that hold them.
struct CutCase {
  const char *what;
  int max, width, height, border, interpolate;
  int layout;
  std::vector<int> widths, texture_widths;
};

// Interpolated pieces carry borders and are padded: 2048 - 2 * 2 = 2044 columns each, and the last
// 5000 - 4088 = 912 go into 1024. Without interpolation the width is split into powers of two,
// 1000 = 512 + 256 + 128 + 64 + 32 + 8, so nothing is padded.
TEST_F(GlImage, ImagesAreCutIntoTilesByTheirLayout) {
  jixtest::GlRecording rec;
  const CutCase cases[] = {
      {"fits, interpolated", 2048, 300, 200, 0, 1, 0, {300}, {512}},
      {"bordered pieces", 2048, 5000, 10, 2, 1, 2, {2044, 2044, 912}, {2048, 2048, 1024}},
      {"power-of-two pieces", 2048, 1000, 1, 0, 0, 2, {512, 256, 128, 64, 32, 8}, {512, 256, 128, 64, 32, 8}},
      {"larger than the maximum",
       1024,
       2500,
       4,
       0,
       0,
       2,
       {1024, 1024, 256, 128, 64, 4},
       {1024, 1024, 256, 128, 64, 4}},
  };
  for (const CutCase &k : cases) {
    SCOPED_TRACE(k.what);
    // Set before create(), which cuts the image by the limit in force at that moment.
    jix::gl::set_texture_size_limit(k.max);
    std::vector<UCHAR> data(static_cast<size_t>(k.width) * k.height * 3, 9);
    JIX_GR_IMAGE_DESC d = desc(k.width, k.height, 3, data.data());
    d.border = k.border;
    Opts o;
    o.interpolate = k.interpolate;
    JIX_GL_IMAGE *img = create(d, o);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->kind, 0);
    EXPECT_EQ(img->layout, k.layout);
    ASSERT_EQ(img->level_count, 1);
    EXPECT_EQ(img->levels[0].across, static_cast<int>(k.widths.size()));
    std::vector<int> widths, textures;
    // The heights give a single row of pieces in all cases, so the sorted list reads from left to
    // right and can be compared as a whole.
    for (JIX_GL_TILE *t : tiles_of(img)) {
      widths.push_back(t->width);
      textures.push_back(t->texture_width);
      EXPECT_NE(t->texture, 0u);
    }
    EXPECT_EQ(widths, k.widths);
    EXPECT_EQ(textures, k.texture_widths);
  }
}

TEST_F(GlImage, ASingleTileAndABorderedMiddleTile) {
  jixtest::GlRecording rec;
  jix::gl::set_texture_size_limit(2048);
  std::vector<UCHAR> data(300 * 200 * 3);
  Opts o;
  o.interpolate = 1;
  JIX_GL_IMAGE *one = create(desc(300, 200, 3, data.data()), o);
  ASSERT_NE(one, nullptr);
  JIX_GL_TILE *t = tiles_of(one)[0];
  EXPECT_EQ(t->texture_height, 256);
  // A single tile has no neighbours and so no borders; its texture coordinates start at exactly 0.
  EXPECT_EQ(t->left + t->right + t->bottom + t->top, 0);
  EXPECT_FLOAT_EQ(t->texcoords[0][0], 0);
  EXPECT_FLOAT_EQ(t->texcoords[0][1], 0);
  // Index 2 is the upper-right corner. The coordinates stop where the data ends, at 300 of 512 and
  // 200 of 256 texels, so the padding is not drawn.
  EXPECT_FLOAT_EQ(t->texcoords[2][0], 300.0f / 512);
  EXPECT_FLOAT_EQ(t->texcoords[2][1], 200.0f / 256);
  // Without world corners the vertices are in image pixels.
  EXPECT_FLOAT_EQ(t->vertices[2][0], 300);
  EXPECT_FLOAT_EQ(t->vertices[2][1], 200);

  std::vector<UCHAR> wide(5000 * 10 * 3);
  JIX_GR_IMAGE_DESC d = desc(5000, 10, 3, wide.data());
  d.border = 2;
  JIX_GL_IMAGE *three = create(d, o);
  ASSERT_NE(three, nullptr);
  const auto tiles = tiles_of(three);
  ASSERT_EQ(tiles.size(), 3u);
  // x is the first column of the tile's own data, here the width of tile 0; the border columns lie
  // before it.
  EXPECT_EQ(tiles[1]->x, 2044);
  EXPECT_EQ(tiles[1]->left, 2);
  EXPECT_EQ(tiles[1]->right, 2);
  // The outer edges of the image have no neighbour to borrow from, so the first tile has no left
  // border and the last no right one.
  EXPECT_EQ(tiles[0]->left, 0);
  EXPECT_EQ(tiles[2]->right, 0);
  // Texels 0 and 1 are the left border and 2046 and 2047 the right one. The quad therefore runs
  // from texel 2 to 2046, 2044 columns in all, and the borders serve filtering alone.
  EXPECT_FLOAT_EQ(tiles[1]->texcoords[0][0], 2.0f / 2048);
  EXPECT_FLOAT_EQ(tiles[1]->texcoords[1][0], 2046.0f / 2048);
  EXPECT_EQ(rec.named("TexImage2D").size(), 4u);  // one, then three
}

TEST_F(GlImage, ATooLargeBorderIsRefused) {
  jixtest::GlRecording rec;
  jix::gl::set_texture_size_limit(2048);
  std::vector<UCHAR> data(5000 * 2 * 3);
  JIX_GR_IMAGE_DESC d = desc(5000, 2, 3, data.data());
  // With two borders of 683 a piece of 2048 would keep 682 columns of its own, fewer than one
  // border; with 681 it keeps 686.
  d.border = 683;
  Opts o;
  o.interpolate = 1;
  JIX_ERRSTATE es{};
  EXPECT_EQ(create(d, o, &es), nullptr);
  EXPECT_NE(std::string(es.msg).find("Maximum border size is 681."), std::string::npos) << es.msg;
  // 681 is the largest accepted.
  d.border = 681;
  EXPECT_NE(create(d, o), nullptr);
}

// Each level halves the size until one tile holds it: widths 10000, 5000, 2500, 1250 and 625 need
// 10, 5, 3, 2 and 1 tiles of 1024. The rows reach one tile a level earlier, but the width still
// asks for the fifth.
TEST_F(GlImage, ATiledImageHasLevelsDownToOneTile) {
  jixtest::GlRecording rec;
  JIX_GL_IMAGE *img = nullptr;
  Opts o;
  o.tiling = 1;
  img = create(desc(10000, 6000, 3), o);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->layout, 1);
  ASSERT_EQ(img->level_count, 5);
  const int across[5] = {10, 5, 3, 2, 1}, down[5] = {6, 3, 2, 1, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(img->levels[i].across, across[i]) << i;
    EXPECT_EQ(img->levels[i].down, down[i]) << i;
    // Creation sets up the grid alone. Tiles and textures come into being when data is set, so no
    // upload may be recorded either.
    EXPECT_EQ(img->levels[i].ring, nullptr);
  }
  EXPECT_TRUE(rec.named("TexImage2D").empty());
  // The tile size is held to the maximum texture size.
  jix::gl::set_texture_size_limit(512);
  JIX_GR_IMAGE_DESC d = desc(2000, 2000, 1);
  JIX_GL_IMAGE *small = create(d, o);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->tile_width, 512);
}

TEST_F(GlImage, PixelImagesTurnTheirRowsWithOrder) {
  jixtest::GlRecording rec;
  UCHAR rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  Opts o;
  o.method = 1;
  // Order 1 means that the first row given is the top one, while pixel images are kept bottom row
  // first.
  o.order = 1;
  JIX_GL_IMAGE *img = create(desc(2, 3, 1, &rows[0][0]), o);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->kind, 1);
  // Once the rows are turned, the order is cleared so that they are not turned a second time. The
  // turned copy belongs to the image and the caller's rows stay as they were.
  EXPECT_EQ(img->order, 0);
  EXPECT_EQ(img->owns_data, 1);
  EXPECT_EQ(std::vector<UCHAR>(img->pixels, img->pixels + 6), (std::vector<UCHAR>{5, 6, 3, 4, 1, 2}));
  EXPECT_EQ(rows[0][0], 1);
  EXPECT_EQ(img->pixel_format, static_cast<GLenum>(GL_LUMINANCE));
  // Packed pixels without order are used where they are.
  o.order = 0;
  JIX_GL_IMAGE *same = create(desc(2, 3, 1, &rows[0][0]), o);
  EXPECT_EQ(same->pixels, &rows[0][0]);
  // The image borrows the rows here, so they have to outlive it and it must not free them.
  EXPECT_EQ(same->owns_data, 0);
  // Indexed destinations always get pixel images.
  ctx_->color_model = 1;
  JIX_GR_IMAGE_DESC d = desc(2, 3, 1, &rows[0][0]);
  // No render method is asked for in this case; the indexed destination alone decides for a pixel
  // image.
  d.format = 1;
  JIX_GL_IMAGE *indexed = create(d);
  EXPECT_EQ(indexed->kind, 1);
  EXPECT_EQ(indexed->pixel_format, static_cast<GLenum>(GL_COLOR_INDEX));
  // Put back before TearDown destroys the images through this context.
  ctx_->color_model = 0;
}

TEST_F(GlImage, SetImageDataRefusesOtherDataAndFreesWhatItWasGiven) {
  jixtest::GlRecording rec;
  std::vector<UCHAR> data(8 * 8 * 3, 1);
  JIX_GL_IMAGE *img = create(desc(8, 8, 3, data.data()));
  ASSERT_NE(img, nullptr);
  // The first value says whether the driver takes over the block. With take it must free the block
  // and clear the pointer even when it refuses the data; with keep the block stays with the
  // caller, who frees it below.
  const JIX_LONG take[2] = {1, 0}, keep[2] = {0, 0};
  for (const JIX_LONG *args : {take, keep}) {
    JIX_GR_IMAGE_DESC other = desc(8, 8, 3, static_cast<UCHAR *>(JIX_MemAlloc(8 * 8 * 6, "image data", MSG_EXIT)));
    // The image was made from bytes, so integer data is refused although the size and channels
    // agree.
    other.data_type = JIX_TYP_INT;
    UCHAR *given = other.data;
    EXPECT_EQ(table_->SetImageData(ctx_, img, &other, args, MSG_RET, nullptr), 0);
    if (args == take) {
      EXPECT_EQ(other.data, nullptr);
    } else {
      EXPECT_EQ(other.data, given);
      JIX_MemFree(given, "image data", MSG_RET);
    }
  }
  // The same kind of data refills the textures it has.
  const GLuint name = tiles_of(img)[0]->texture;
  rec.calls.clear();
  std::vector<UCHAR> fresh(8 * 8 * 3, 2);
  JIX_GR_IMAGE_DESC same = desc(8, 8, 3, fresh.data());
  EXPECT_EQ(table_->SetImageData(ctx_, img, &same, keep, MSG_RET, nullptr), 1);
  // One upload and no new name: the refill goes into the existing texture, which keeps its size
  // and format.
  EXPECT_EQ(rec.named("TexImage2D").size(), 1u);
  EXPECT_TRUE(rec.named("GenTextures").empty());
  EXPECT_EQ(tiles_of(img)[0]->texture, name);
}

// ---- Upload and budget --------------------------------------------------------

// Catches the block handed to glTexImage2D in the recording table.
const void *g_uploaded = nullptr;
// Keeps the address for comparison only. A gathered block may be freed after the call, so it must
// not be read through this pointer.
void catch_upload(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *pixels) {
  g_uploaded = pixels;
}

TEST_F(GlImage, AnImageThatIsOneTextureIsUploadedInPlace) {
  jixtest::GlRecording rec;
  gl().TexImage2D = catch_upload;
  std::vector<UCHAR> grey(256 * 256, 3);
  // One byte a texel, packed rows and power-of-two sides: the caller's block already has the
  // layout of the texture, so it can be passed on without a copy.
  JIX_GL_IMAGE *img = create(desc(256, 256, 1, grey.data()));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->layout, 0);
  EXPECT_EQ(g_uploaded, grey.data());
  EXPECT_EQ(img->internal_format, static_cast<GLenum>(GL_LUMINANCE8));
  EXPECT_EQ(img->texel_bytes, 1);
  EXPECT_EQ(rec.named("TexParameteri(3553, 10240")[0], "TexParameteri(3553, 10240, 9728)");  // MAG NEAREST
  // A padded one is gathered.
  std::vector<UCHAR> odd(200 * 256, 3);
  // Interpolation pads 200 columns to a texture of 256. The rows then have to be laid out anew, so
  // the address must differ from the caller's.
  create(desc(200, 256, 1, odd.data()), Opts{1});
  EXPECT_NE(g_uploaded, odd.data());
}

TEST_F(GlImage, TheLastColumnAndRowRepeatIntoThePadding) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  // Even without a border one column and one row are repeated, since filtering at the last texel
  // reaches one further. With a border of 4 the repeat is four wide.
  for (int border : {0, 4}) {
    SCOPED_TRACE(border);
    Opts o;
    o.tiling = 1;
    JIX_GR_IMAGE_DESC d = desc(100, 100, 1);
    d.tile_width = d.tile_height = 128;
    d.border = border;
    JIX_GL_IMAGE *img = create(d, o);
    ASSERT_NE(img, nullptr);
    // The values run from 1 to 200 and are never 0, so a 0 read back can only be padding that was
    // left untouched.
    std::vector<UCHAR> data(100 * 100);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) data[y * 100 + x] = static_cast<UCHAR>(1 + (x + 2 * y) % 200);
    ASSERT_EQ(set_tile_data(img, desc(100, 100, 1, data.data()), 0, 0, 0), 1);
    JIX_GL_TILE *t = tiles_of(img)[0];
    ASSERT_EQ(t->texture_width, 128);
    // Filled with 77, a value that is neither the expected padding nor left in place by a read
    // that works.
    std::vector<UCHAR> back(128 * 128, 77);
    gl().BindTexture(GL_TEXTURE_2D, t->texture);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().GetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
    auto at = [&](int x, int y) { return static_cast<int>(back[y * 128 + x]); };
    // Number of repeated columns and rows. With a border of 4, columns 100 to 103 hold the value
    // of column 99 and column 104 is 0 again.
    const int n = std::max(border, 1);
    for (int y : {0, 50, 99}) {
      EXPECT_EQ(at(50, y), data[y * 100 + 50]);
      for (int k = 0; k < n; ++k) EXPECT_EQ(at(100 + k, y), data[y * 100 + 99]) << "column " << 100 + k;
      EXPECT_EQ(at(100 + n, y), 0);
    }
    for (int x : {0, 99}) {
      for (int k = 0; k < n; ++k) EXPECT_EQ(at(x, 100 + k), data[99 * 100 + x]) << "row " << 100 + k;
      EXPECT_EQ(at(x, 100 + n), 0);
    }
    // The corner belongs to both repeats and must take the last texel of the last row, at its
    // inner and at its outer end.
    EXPECT_EQ(at(100, 100), data[99 * 100 + 99]);
    EXPECT_EQ(at(100 + n - 1, 100 + n - 1), data[99 * 100 + 99]);
  }
}

TEST_F(GlImage, FloatTexturesNeedTheCapability) {
  jixtest::GlRecording rec;
  std::vector<UCHAR> data(4 * 4 * 2);
  JIX_GR_IMAGE_DESC d = desc(4, 4, 2, data.data());
  // Without the capability the request falls back to the byte format for two channels, so a texel
  // takes 2 bytes. The budget counts by that size.
  d.internal_type = 3;
  JIX_GL_IMAGE *img = create(d);  // no capability block: none of them
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->internal_format, static_cast<GLenum>(GL_LUMINANCE8_ALPHA8));
  EXPECT_EQ(img->texel_bytes, 2);
  EXPECT_EQ(img->pixel_format, static_cast<GLenum>(GL_LUMINANCE_ALPHA));
}

// Keeps a copy of the texels handed to glTexImage2D (three bytes a texel).
std::vector<UCHAR> g_texels;
// Copies during the call, because the block may be gone afterwards. The length assumes packed rows
// of three bytes a texel, so it suits three-channel byte images alone.
void copy_upload(GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum, GLenum, const void *pixels) {
  const auto *p = static_cast<const UCHAR *>(pixels);
  g_texels.assign(p, p + static_cast<size_t>(w) * h * 3);
}

// The same samples come in three layouts and must upload as one. Sample (1, 0, 1) = 101 is at
// index 4 by pixel, 5 by line and 9 by plane. The largest value is 213, so all fit a byte.
TEST_F(GlImage, LineAndPlaneInterleavedTilesAreGatheredIntoPixels) {
  jixtest::GlRecording rec;
  gl().TexImage2D = copy_upload;
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(4, 2, 3);
  d.tile_width = d.tile_height = 4;
  JIX_GL_IMAGE *img = create(d, o);
  ASSERT_NE(img, nullptr);
  // Sample (x, y, channel) = 100 * channel + 10 * y + x.
  auto sample = [](int x, int y, int c) { return static_cast<UCHAR>(100 * c + 10 * y + x); };
  // The plane block is filled by index and needs its 24 bytes beforehand; the other two grow in
  // storage order.
  std::vector<UCHAR> pixel, line, plane(24);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) pixel.push_back(sample(x, y, c));
    for (int c = 0; c < 3; ++c)
      for (int x = 0; x < 4; ++x) line.push_back(sample(x, y, c));
  }
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) plane[static_cast<size_t>((c * 2 + y) * 4 + x)] = sample(x, y, c);
  struct {
    int interleave;
    std::vector<UCHAR> *data;
    // Bytes from one row to the next: 4 for a row of a single channel in lines and planes, 12
    // where the three channels alternate.
    int stride;
  } cases[] = {{1, &line, 4}, {2, &plane, 4}, {0, &pixel, 12}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.interleave);
    JIX_GR_IMAGE_DESC t = desc(4, 2, 3, k.data->data());
    t.interleave = k.interleave;
    t.row_length = k.stride;
    JIX_GR_TILE_DATA_ARGS a{};
    a.width = 4;
    a.height = 2;
    a.budget_mb = 8;
    // A shader that runs on the processor keeps the samples as they came.
    a.shader_flag = 1;
    ASSERT_EQ(table_->SetTileData(ctx_, img, &t, 5, &a, MSG_RET, nullptr), 1);
    ASSERT_EQ(g_texels.size(), 4u * 2 * 3);  // a 4 x 2 texture
    EXPECT_EQ(g_texels, pixel);
    JIX_GL_TILE *tile = img->levels[0].ring;
    ASSERT_NE(tile->copy, nullptr);
    EXPECT_EQ(tile->copy_bytes, 24);
    // The copy holds the samples in the layout they were given, not in the gathered one.
    EXPECT_EQ(std::vector<UCHAR>(tile->copy, tile->copy + 24), *k.data);
    // The copy counts towards the resident bytes. All three rounds load the same tile, so the
    // total must not grow from one to the next.
    EXPECT_EQ(JIX_GLResidentBytes, tile->texture_bytes + 24);
  }
  // Without a shader no copy is made, and a reload keeps the one it has.
  JIX_GR_TILE_RECT_ARGS all{0, 0, 0, 0, 0, 1};
  // The tile itself has to go first, as a reload would keep its copy and the check for null below
  // would fail.
  ASSERT_EQ(table_->DeleteTileData(ctx_, img, &all, MSG_RET, nullptr), 1);
  EXPECT_EQ(JIX_GLResidentBytes, 0);
  EXPECT_EQ(set_tile_data(img, desc(4, 2, 3, pixel.data()), 0, 0, 0), 1);
  EXPECT_EQ(img->levels[0].ring->copy, nullptr);
}

// A tiled RGBA image of three 512 x 256 tiles across (0.5 MiB each).
struct Budget {
  // Bytes of one tile: 512 * 256 * 4 = 524288, so a budget of 1 MiB holds exactly two.
  static constexpr int kTile = 512 * 256 * 4;
};

TEST_F(GlImage, TheBudgetEvictsTheOldestUnprotectedTile) {
  jixtest::GlRecording rec;
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(2048, 256, 4);
  d.tile_width = 512;
  d.tile_height = 256;
  JIX_GL_IMAGE *img = create(d, o);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->levels[0].across, 4);
  std::vector<UCHAR> block(512 * 256 * 4, 5);
  // Loads a whole tile under a budget of 1 MiB; column is a tile index and is turned into pixels
  // here.
  auto load = [&](int column, int no_free) {
    return set_tile_data(img, desc(512, 256, 4, block.data()), column * 512, 0, 0, 1, no_free);
  };
  auto present = [&](int column) { return JIX_GLFindTile(img, 0, column * 512, 0) != nullptr; };
  ASSERT_EQ(load(0, 0), 1);
  ASSERT_EQ(load(1, 0), 1);
  // Two tiles fill the budget to the last byte, and that is still allowed; the third load is the
  // first that has to evict.
  EXPECT_EQ(JIX_GLResidentBytes, 2 * Budget::kTile);
  EXPECT_EQ(JIX_GLResidentTiles.count, 2);
  ASSERT_EQ(load(2, 0), 1);
  EXPECT_FALSE(present(0));
  EXPECT_TRUE(present(1));
  EXPECT_TRUE(present(2));
  EXPECT_EQ(JIX_GLResidentBytes, 2 * Budget::kTile);
  // Reloading a resident tile changes nothing in the count.
  ASSERT_EQ(load(2, 0), 1);
  // The bytes of a resident tile are already counted. Adding them again on a reload would evict
  // tiles without need.
  EXPECT_EQ(JIX_GLResidentBytes, 2 * Budget::kTile);
  // A protected tile at the tail moves to the head; the next one goes.
  JIX_GLFindTile(img, 0, 512, 0)->no_free = 1;
  // The ring is now tile 2, then tile 1. Tile 1 at the tail is protected and goes to the head,
  // which leaves tile 2 as the one to evict; tile 3 then enters in front of tile 1.
  ASSERT_EQ(load(3, 0), 1);
  EXPECT_TRUE(present(1));
  EXPECT_FALSE(present(2));
  EXPECT_EQ(jix::gl::resident_head(), JIX_GLFindTile(img, 0, 1536, 0));
  EXPECT_EQ(jix::gl::resident_head()->resident_next, JIX_GLFindTile(img, 0, 512, 0));
}

TEST_F(GlImage, WithEveryTileProtectedTheLoadGoesOverBudget) {
  jixtest::GlRecording rec;
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(1536, 256, 4);
  d.tile_width = 512;
  d.tile_height = 256;
  JIX_GL_IMAGE *img = create(d, o);
  ASSERT_NE(img, nullptr);
  std::vector<UCHAR> block(512 * 256 * 4, 5);
  // Three tiles of 0.5 MiB against a budget of 1 MiB, all pinned. The search for a victim has to
  // end after one round of the ring, since moving protected tiles to the head would otherwise go
  // on for ever; the load still succeeds.
  for (int column = 0; column < 3; ++column)
    ASSERT_EQ(set_tile_data(img, desc(512, 256, 4, block.data()), column * 512, 0, 0, 1, 1), 1);
  EXPECT_EQ(JIX_GLResidentTiles.count, 3);
  EXPECT_GT(JIX_GLResidentBytes, 1 << 20);
  // Destroying the image empties the ring.
  table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
  // The image is already destroyed, so TearDown must not see it again.
  made_.clear();
  EXPECT_EQ(JIX_GLResidentTiles.count, 0);
  EXPECT_EQ(JIX_GLResidentBytes, 0);
  EXPECT_EQ(jix::gl::resident_head(), nullptr);
}

// The rendering context that an acquire made current; a release leaves
// none current, as a release after the last acquire does.
JIX_DS_RC_SLOTS *g_rc = nullptr;
// A plain function, because the driver table holds function pointers that cannot capture; it
// reaches the slots through g_rc, which the test sets before installing it.
int acquire_own(JIX_DS_CONTEXT *ctx, int, JIX_ERRSTATE *) {
  JIX_WINDOW_CONTEXT *c = jix::gl::window_of(ctx);
  return g_rc->MakeCurrent(c->device_context, c->rendering_context);
}
void release_all(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { g_rc->MakeCurrent(nullptr, nullptr); }

// Deleting the first window's texture needs that window's context, and the release then leaves
// none current. The load has to make its own context current again before it creates and fills its
// texture, or the data would not arrive there.
TEST_F(GlImage, EvictingAnotherWindowsTileKeepsTheLoadInItsOwnContext) {
  JIX_WINDOW_CONTEXT *second = window(64, 64);
  JIX_ERRSTATE es{};
  if (!make_gl(c_, &es) || !make_gl(second, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  g_rc = rc();
  table_->AcquireContext = acquire_own;
  table_->ReleaseContext = release_all;
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(512, 512, 4);
  d.tile_width = d.tile_height = 512;
  std::vector<UCHAR> block(512 * 384 * 4);
  // 253 does not divide the row length of 2048 bytes, so neighbouring rows differ by 24 modulo 253
  // and a shifted row would show.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<UCHAR>(i % 253);
  // 1 MiB in each window (512 x 512 texels); the budget holds one.
  d.height = 384;
  rc()->MakeCurrent(c_->device_context, c_->rendering_context);
  JIX_GL_IMAGE *first = create(d, o);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(set_tile_data(first, desc(512, 384, 4, block.data()), 0, 0, 0, 1), 1);
  rc()->MakeCurrent(second->device_context, second->rendering_context);
  JIX_DS_CONTEXT *own = ctx_;
  // create() and set_tile_data() work on ctx_, so it points to the second window until that image
  // is destroyed.
  ctx_ = &second->ds;
  JIX_GL_IMAGE *next = create(d, o);
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(set_tile_data(next, desc(512, 384, 4, block.data()), 0, 0, 0, 1), 1);
  EXPECT_EQ(first->levels[0].ring, nullptr);  // evicted
  JIX_GL_TILE *t = next->levels[0].ring;
  ASSERT_NE(t, nullptr);
  // The new texture lives in the second window's context and holds the data.
  rc()->MakeCurrent(second->device_context, second->rendering_context);
  // The texture has 512 rows and the block 384. Rows are full width, so the data fills the front
  // of the buffer and the comparison ends where the block does.
  std::vector<UCHAR> back(512 * 512 * 4, 0);
  gl().BindTexture(GL_TEXTURE_2D, t->texture);
  gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl().GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), back.begin()));
  // Destroyed here, while ctx_ is still the context it was made in. It then leaves made_, because
  // TearDown works with the first window's context.
  table_->DestroyImage(ctx_, next, MSG_RET, nullptr);
  ctx_ = own;
  std::erase(made_, static_cast<void *>(next));
  keep_current();
}

// ---- Levels and visible tiles ---------------------------------------------------

// Column-major orthographic projection of [l, r] x [b, t] x [-1, 1].
std::vector<double> ortho(double l, double r, double b, double t) {
  return {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, -(r + l) / (r - l), -(t + b) / (t - b), 0, 1};
}
const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// projection gives the view in image pixels of level 0, and positions are the expected tile
// origins in pixels of the level asked for.
struct ViewCase {
  const char *what;
  int width, height, border;
  std::vector<double> projection;
  int level;
  std::vector<std::pair<int, int>> positions;
};

// Within a group of four the order is lower left, lower right, upper left, upper right. At level 1
// the view of 0 to 1900 image pixels shrinks to 0 to 950, which the first tile covers.
TEST_F(GlImage, TheTilesInViewComeInQuadtreeOrder) {
  jixtest::GlRecording rec;
  const ViewCase cases[] = {
      {"one tile", 1000, 1000, 0, ortho(0, 1000, 0, 1000), 0, {{0, 0}}},
      {"three across", 3000, 1000, 0, ortho(0, 3000, 0, 1000), 0, {{0, 0}, {1024, 0}, {2048, 0}}},
      {"the upper-right quarter",
       4096,
       4096,
       0,
       ortho(2100, 4096, 2100, 4096),
       0,
       {{2048, 2048}, {3072, 2048}, {2048, 3072}, {3072, 3072}}},
      {"a quarter of level 1", 4096, 4096, 0, ortho(0, 1900, 0, 1900), 1, {{0, 0}}},
      {"nothing", 1000, 1000, 0, ortho(2000, 3000, 0, 1000), 0, {}},
  };
  for (const ViewCase &k : cases) {
    SCOPED_TRACE(k.what);
    Opts o;
    o.tiling = 1;
    JIX_GR_IMAGE_DESC d = desc(k.width, k.height, 1);
    d.border = k.border;
    const double world[6] = {0, 0, 0, static_cast<double>(k.width), static_cast<double>(k.height), 0};
    JIX_GL_IMAGE *img = create(d, o, nullptr, world);
    ASSERT_NE(img, nullptr);
    const float viewport[4] = {0, 0, 100, 100};
    // Starts at -1 so that a call that leaves the count unset is not taken for an empty view.
    JIX_LONG count = -1;
    JIX_GR_TILE_VIEW_ARGS v{kIdentity, k.projection.data(), viewport, world, k.level, 0, 1, 0, &count};
    // The list belongs to the caller and is freed under the name it was allocated with. With
    // nothing in view there is no list and the count is 0.
    auto *req = static_cast<JIX_GL_REQUIRED_TILE *>(table_->QueryRequiredTiles(ctx_, img, &v, MSG_RET, nullptr));
    std::vector<std::pair<int, int>> got;
    for (JIX_LONG i = 0; i < count; ++i) {
      got.emplace_back(req[i].x, req[i].y);
      EXPECT_EQ(req[i].level, k.level);
    }
    EXPECT_EQ(got, k.positions);
    if (req)
      JIX_MemFree(req, "Required Tiles", MSG_RET);
    else
      EXPECT_EQ(count, 0);
  }
}

// The results fit the finest level whose pixel covers at least half a screen pixel: 0.2 gives 0.2,
// 0.4 and then 0.8 at level 2, while 0.5 stays at level 0. The level stops at the coarsest, 4, and
// a limit of n allows levels 0 to n - 1.
TEST_F(GlImage, TheLevelFollowsTheScreenSizeOfAPixel) {
  Opts o;
  o.tiling = 1;
  const double world[6] = {0, 0, 0, 16384, 16384, 0};
  JIX_GL_IMAGE *img = create(desc(16384, 16384, 1), o, nullptr, world);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->level_count, 5);
  const float viewport[4] = {0, 0, 1000, 1000};
  float mv[16];
  // The level function takes float matrices, while the view arguments elsewhere take doubles, so
  // both matrices are converted.
  for (int i = 0; i < 16; ++i) mv[i] = static_cast<float>(kIdentity[i]);
  struct {
    double a;
    int limit, level;
  } cases[] = {{1.0, 0, 0}, {0.5, 0, 0}, {0.3, 0, 1}, {0.2, 0, 2}, {0.01, 0, 4}, {0.01, 2, 1}, {0.3, 1, 0}};
  for (const auto &k : cases) {
    // A screen pixels for each image pixel: the view spans 1000 / A pixels.
    const std::vector<double> p = ortho(0, 1000 / k.a, 0, 1000 / k.a);
    float pf[16];
    for (int i = 0; i < 16; ++i) pf[i] = static_cast<float>(p[i]);
    EXPECT_EQ(JIX_GLTileLevelForView(img, mv, pf, viewport, k.limit), k.level) << k.a << " limit " << k.limit;
  }
}

TEST_F(GlImage, RequiredTilesCarryTheirBordersAndFollowWhatIsLoaded) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(3000, 3000, 1);
  d.border = 2;
  const double world[6] = {0, 0, 0, 3000, 3000, 0};
  JIX_GL_IMAGE *img = create(d, o, nullptr, world);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->levels[0].across, 3);  // data width 1020
  const std::vector<double> p = ortho(0, 3000, 0, 3000);
  const float viewport[4] = {0, 0, 100, 100};
  // all lists the visible tiles whether loaded or not; mark also flags the listed tiles as
  // requested, which changes what later queries return.
  auto query = [&](int all, int mark) {
    JIX_LONG count = 0;
    JIX_GR_TILE_VIEW_ARGS v{kIdentity, p.data(), viewport, world, 0, 0, all, mark, &count};
    auto *req = static_cast<JIX_GL_REQUIRED_TILE *>(table_->QueryRequiredTiles(ctx_, img, &v, MSG_RET, nullptr));
    std::vector<std::vector<int>> out;
    for (JIX_LONG i = 0; i < count; ++i) out.push_back({req[i].x, req[i].y, req[i].width, req[i].height});
    if (req) JIX_MemFree(req, "Required Tiles", MSG_RET);
    return out;
  };
  auto has = [](const std::vector<std::vector<int>> &list, std::vector<int> r) {
    return std::find(list.begin(), list.end(), r) != list.end();
  };
  const auto all = query(0, 0);
  ASSERT_EQ(all.size(), 9u);
  // Width with borders: the corner tile has 1020 + 2, the middle one starts at 1020 - 2 = 1018
  // with 2 + 1020 + 2, and the last starts at 2038 and ends at the image edge, 3000 - 2038 = 962.
  EXPECT_TRUE(has(all, {0, 0, 1022, 1022}));
  EXPECT_TRUE(has(all, {1018, 1018, 1024, 1024}));
  EXPECT_TRUE(has(all, {2038, 2038, 962, 962}));
  // A loaded tile is no longer required, unless all visible are asked for.
  std::vector<UCHAR> block(1022 * 1022, 1);
  // The block has to match a required tile, its borders included, hence 1022 and not 1020.
  ASSERT_EQ(set_tile_data(img, desc(1022, 1022, 1, block.data()), 0, 0, 0), 1);
  EXPECT_EQ(query(0, 0).size(), 8u);
  EXPECT_EQ(query(1, 0).size(), 9u);
  // Marking makes the tiles and flags them as requested: then none is required.
  EXPECT_EQ(query(0, 1).size(), 8u);
  // The eight marked tiles have no data yet, but they count as on their way, so a second query
  // does not ask for them again.
  EXPECT_EQ(query(0, 0).size(), 0u);
  // The visibility pass keeps the tiles in view and frees the others.
  JIX_GR_TILE_VIEW_ARGS corner{kIdentity, nullptr, viewport, world, 0, 0, 0, 0, nullptr};
  const std::vector<double> lower_left = ortho(0, 900, 0, 900);
  // The arguments hold a pointer, so lower_left must live until the call below has returned.
  corner.projection = lower_left.data();
  table_->ComputeVisibleTiles(ctx_, img, &corner, MSG_RET, nullptr);
  // Nine tiles existed, one loaded and eight requested. The view of 0 to 900 lies inside the
  // first, so the other eight are freed.
  EXPECT_EQ(tiles_of(img).size(), 1u);
  EXPECT_NE(JIX_GLFindTile(img, 0, 0, 0), nullptr);
}

// ---- The tile data protocol --------------------------------------------------

TEST_F(GlImage, ARequestOverTwoTilesLoadsBothFromTheirBorders) {
  if (!real_gl()) JIX_SKIP_FOR_MACHINE() << "no EGL context here";
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(3000, 100, 1);
  d.border = 2;
  JIX_GL_IMAGE *img = create(d, o);
  ASSERT_NE(img, nullptr);
  // Columns 0 to 2041: tile 0 with its right border, tile 1 with both.
  std::vector<UCHAR> block(2042 * 100);
  // The value names its column modulo 251, so a tile cut from the wrong offset shows a different
  // value.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 2042; ++x) block[y * 2042 + x] = static_cast<UCHAR>(x % 251);
  ASSERT_EQ(set_tile_data(img, desc(2042, 100, 1, block.data()), 0, 0, 0), 1);
  const auto tiles = tiles_of(img);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[1]->x, 1020);
  // The 100 rows are padded to 128. Only the first row is compared below.
  std::vector<UCHAR> back(1024 * 128);
  gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl().BindTexture(GL_TEXTURE_2D, tiles[1]->texture);
  gl().GetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
  // Tile 1 begins with its left border at column 1020 - 2 = 1018. Texels 0 and 1 are that border,
  // 2 is the first of its own data and 1023 the last of the right border, column 2041.
  for (int x : {0, 1, 2, 1023}) EXPECT_EQ(back[x], block[1018 + x]) << x;
  gl().BindTexture(GL_TEXTURE_2D, tiles[0]->texture);
  gl().GetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
  // Column 1019 is the last of tile 0's own data and 1021 the end of its right border, shared with
  // tile 1.
  for (int x : {0, 1019, 1021}) EXPECT_EQ(back[x], block[x]) << x;
}

// x, y, width and height are in pixels of the level; message is a part of the text that the
// refusal must leave in the error state.
struct RefusalCase {
  const char *what;
  JIX_LONG x, y, width, height, level;
  const char *message;
};

// Some cases break more than one rule, so the messages also fix the order of the checks: position
// 3001 is off the grid as well, and a 10 x 10 block is no whole tile, yet the level, position,
// size and alignment messages come first.
TEST_F(GlImage, RequestsOffTheTileGridAreRefused) {
  jixtest::GlRecording rec;
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(3000, 3000, 1);
  d.border = 2;
  JIX_GL_IMAGE *img = create(d, o);
  ASSERT_NE(img, nullptr);
  const RefusalCase cases[] = {
      {"level", 0, 0, 10, 10, 3, "Image level out of range (0,2)."},
      {"position", 3001, 0, 10, 10, 0, "Tile position outside image bounds."},
      {"size", 0, 0, 0, 10, 0, "Tile size is out of bounds."},
      {"alignment", 1, 0, 10, 10, 0, "Tile is not aligned on tile boundary."},
      {"dimensions", 0, 0, 1000, 10, 0, "Tile size is not a multiple of tile dimensions."},
  };
  for (const RefusalCase &k : cases) {
    SCOPED_TRACE(k.what);
    JIX_ERRSTATE es{};
    // At least one column is allocated, so that a width of 0 still comes with a valid pointer and
    // the size is what gets refused.
    std::vector<UCHAR> block(static_cast<size_t>(std::max<JIX_LONG>(k.width, 1) * k.height), 0);
    JIX_GR_IMAGE_DESC data = desc(k.width, k.height, 1, block.data());
    EXPECT_EQ(set_tile_data(img, data, k.x, k.y, static_cast<int>(k.level), 0, 0, &es), 0);
    EXPECT_NE(std::string(es.msg).find(k.message), std::string::npos) << es.msg;
    // A refused request must leave no empty tile behind, as the checks come before a tile is made.
    EXPECT_EQ(img->levels[0].ring, nullptr);
  }
  // 1018 + 2 is on the grid.
  EXPECT_EQ(JIX_GLCheckTileRequest(img, 0, 1018, 0, 1024, 1022, MSG_RET, nullptr), 1);
}

TEST_F(GlImage, AnnouncedTilesCountAsLoadedAndDeletionEmptiesTheImage) {
  jixtest::GlRecording rec;
  Opts o;
  o.tiling = 1;
  JIX_GR_IMAGE_DESC d = desc(3000, 3000, 1);
  JIX_GL_IMAGE *img = create(d, o);
  ASSERT_NE(img, nullptr);
  JIX_GR_TILE_RECT_ARGS r = rect(1024, 0, 1024, 1024, 0);
  // An announcement carries no pixels: the tile does not count as loaded before SetTileLoaded and
  // does after it, although nothing was uploaded.
  EXPECT_EQ(table_->TileDataLoaded(ctx_, img, &r, MSG_RET, nullptr), 0);
  EXPECT_EQ(table_->SetTileLoaded(ctx_, img, &r, MSG_RET, nullptr), 1);
  EXPECT_EQ(table_->TileDataLoaded(ctx_, img, &r, MSG_RET, nullptr), 1);
  JIX_ERRSTATE es{};
  // One column more than a tile, so the rectangle reaches into the next one; an announcement
  // covers a single tile.
  JIX_GR_TILE_RECT_ARGS wide = rect(0, 0, 1025, 1024, 0);
  EXPECT_EQ(table_->SetTileLoaded(ctx_, img, &wide, MSG_SUPPRESS, &es), 0);
  EXPECT_NE(std::string(es.msg).find("Multiple tiles not permitted in call to TileDataLoaded."), std::string::npos)
      << es.msg;
  // Deleting one position frees its tile.
  EXPECT_EQ(table_->DeleteTileData(ctx_, img, &r, MSG_RET, nullptr), 1);
  EXPECT_EQ(img->levels[0].ring, nullptr);
  // ALL on an image without tiles, and the texture format is chosen again.
  img->pixel_format = GL_RGB;
  // The last value selects all tiles, so the position and size can stay 0.
  JIX_GR_TILE_RECT_ARGS all = rect(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(table_->DeleteTileData(ctx_, img, &all, MSG_RET, nullptr), 1);
  EXPECT_EQ(img->pixel_format, 0u);
}

}  // namespace
