// Image filters in software and filtered read-back: the conversions of
// every source type into the filter image and of the filter image into
// every output type, how many filters of a chain run for a read position,
// a FILTER that answers the wrong shape, filtering once per stamp when
// drawing, read-back of tile ranges (borders dropped, tiles without data
// left zero up to the level's edge), of power-of-two pieces and of a
// handed-over image.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jix_export.h"
#include "export/jix_grimage.h"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "support/osmesa_context.hpp"
#include "support/statements.hpp"

namespace {

struct Reference {
  const char *type;
  std::vector<double> samples;
  std::vector<double> out[4];
};
const Reference kReference[] = {
#include "mesa_dev_filter_reference.inc"
};

// A shader whose FILTER scales red, green and blue and counts its calls; a
// second one answers a two-dimensional array.
const char *const kFilters = R"(
function jxscale::init, scale
  if ~self->JIXgrShader::init() then return, 0
  self.scale = scale
  return, 1
end
function jxscale::filter, img
  self.calls = self.calls + 1
  out = img
  out[0:2, *, *] = img[0:2, *, *] * self.scale
  return, out
end
function jxscale::calls
  return, self.calls
end
pro jxscale__define
  s = {jxscale, inherits JIXgrShader, scale: 0.0, calls: 0L}
end
function jxflat::filter, img
  return, fltarr(4, 4)
end
pro jxflat__define
  s = {jxflat, inherits JIXgrShader}
end
)";

UCHAR value(int x, int y, int c) { return static_cast<UCHAR>((x * 7 + y * 13 + c * 50) & 0xFF); }

struct Bytes {
  std::vector<UCHAR> v;
  JIX_GR_IMAGE_DESC d{};
  Bytes(int w, int h, int nc, int x0 = 0, int y0 = 0) : v(static_cast<size_t>(w) * h * nc) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < nc; ++c) v[(static_cast<size_t>(y) * w + x) * nc + c] = value(x + x0, y + y0, c);
    d.data = v.data();
    d.width = w;
    d.height = h;
    d.channels = nc;
    d.row_length = static_cast<JIX_LONG>(w) * nc;
  }
};

class MesaFilter : public jixtest::StatementTest {
 protected:
  jixtest::OsMesaContext gl{64, 64};
  JIX_DS_CONTEXT *ctx() { return gl.context(); }
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_TRUE(gl.ok());
    JIX_MesaTileCacheReset();
    jixtest::compile_text_once(kFilters);
  }
  void TearDown() override {
    for (JIX_GR_IMAGE_CACHE *img : images_) JIX_MesaDestroyImage(ctx(), img, MSG_RET, nullptr);
    run("obj_destroy, jxf");
  }
  // Makes the shaders of the statement (held in variable jxf) and answers
  // the heap identifier of the first.
  JIX_HVID shaders(const std::string &make) {
    run(("jxf = " + make).c_str());
    return static_cast<JIX_HVID>(number("print, obj_valid(jxf[0], /get_heap_identifier)"));
  }
  JIX_HVID chain(const std::vector<double> &scales) {
    std::string make = "[obj_new('JIXgrFilterChain')";
    for (double s : scales) make += ", obj_new('jxscale', " + std::to_string(s) + ")";
    make += "]";
    const JIX_HVID id = shaders(make);
    run("jxf[0]->add, jxf[1:*]");
    return id;
  }
  long calls(int i) { return number("print, jxf[" + std::to_string(i) + "]->calls()"); }
  JIX_GR_IMAGE_CACHE *create(JIX_GR_IMAGE_DESC &d, std::vector<std::pair<int, JIX_LONG>> opts = {}) {
    JIX_LONG o[JIX_GR_IMAGE_OPT_COUNT] = {};
    for (auto [i, v] : opts) o[i] = v;
    auto *img = static_cast<JIX_GR_IMAGE_CACHE *>(JIX_MesaCreateImage(ctx(), &d, nullptr, o, MSG_RET, nullptr));
    if (img) images_.push_back(img);
    return img;
  }
  JIX_GR_IMAGE_CACHE *tiled(int w, int h, int tile, int b) {
    JIX_GR_IMAGE_DESC d{};
    d.width = w;
    d.height = h;
    d.channels = 3;
    d.tile_width = d.tile_height = tile;
    d.border = b;
    return create(d, {{JIX_GR_IMAGE_OPT_TILING, 1}});
  }
  void load(JIX_GR_IMAGE_CACHE *img, int x, int y, int w, int h, int level, JIX_HVID shader) {
    Bytes p(w, h, 3, x, y);
    JIX_GR_TILE_DATA_ARGS a{};
    a.x = x, a.y = y, a.width = w, a.height = h, a.level = level;
    ASSERT_EQ(JIX_MesaSetTileData(ctx(), img, &p.d, shader, &a, MSG_RET, nullptr), 1);
  }
  // A read-back array, copied out of its temporary (statements run later
  // must not find temporaries checked out).
  struct Result {
    int type = 0;
    std::vector<JIX_MEMINT> dims;
    std::vector<UCHAR> data;
  };
  using Read = std::unique_ptr<Result>;
  static Read take(JIX_VPTR v) {
    if (!v) return nullptr;
    auto r = std::make_unique<Result>();
    r->type = v->type;
    const JIX_ARRAY *a = v->value.arr;
    r->dims.assign(a->dim, a->dim + a->n_dim);
    r->data.assign(a->data, a->data + a->arr_len);
    JIX_Deltmp(v);
    return r;
  }
  Read read(JIX_GR_IMAGE_CACHE *img, JIX_GR_READ_FILTERED_ARGS a, JIX_ERRSTATE *es = nullptr) {
    return take(static_cast<JIX_VPTR>(JIX_MesaReadFilteredData(ctx(), img, &a, MSG_SUPPRESS, es)));
  }
  static std::vector<JIX_MEMINT> dims(const Read &v) { return v->dims; }
  template <typename T> static T at(const Read &v, int c, int x, int y) {
    T out;
    std::memcpy(&out, v->data.data() + ((static_cast<size_t>(y) * v->dims[1] + x) * 4 + c) * sizeof(T), sizeof(T));
    return out;
  }
  static int byte_at(const Read &v, int c, int x, int y) { return at<UCHAR>(v, c, x, y); }

  std::vector<JIX_GR_IMAGE_CACHE *> images_;
};

// One channel of each source type through no filter (read position 0) into
// each output type, against the numpy-computed table.
TEST_F(MesaFilter, ConversionsFollowTheReference) {
  const JIX_HVID shader = shaders("obj_new('jxscale', 1.0)");
  const int types[4] = {JIX_TYP_BYTE, JIX_TYP_INT, JIX_TYP_FLOAT, JIX_TYP_UINT};
  const int sizes[4] = {1, 2, 4, 2};
  for (int k = 0; k < 4; ++k) {
    const Reference &ref = kReference[k];
    SCOPED_TRACE(ref.type);
    const int n = static_cast<int>(ref.samples.size());
    std::vector<UCHAR> data(static_cast<size_t>(n) * 2 * sizes[k]);
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < n; ++i) {
        UCHAR *p = data.data() + (static_cast<size_t>(row) * n + i) * sizes[k];
        const double s = ref.samples[static_cast<size_t>(i)];
        if (types[k] == JIX_TYP_BYTE) *p = static_cast<UCHAR>(s);
        if (types[k] == JIX_TYP_INT) {
          const auto v = static_cast<int16_t>(s);
          std::memcpy(p, &v, 2);
        }
        if (types[k] == JIX_TYP_UINT) {
          const auto v = static_cast<uint16_t>(s);
          std::memcpy(p, &v, 2);
        }
        if (types[k] == JIX_TYP_FLOAT) {
          const auto v = static_cast<float>(s);
          std::memcpy(p, &v, 4);
        }
      }
    JIX_GR_IMAGE_DESC d{};
    d.data = data.data();
    d.width = n;
    d.height = 2;
    d.channels = 1;
    d.row_length = n * sizes[k];
    d.data_type = types[k];
    JIX_GR_IMAGE_CACHE *img = create(d, {{JIX_GR_IMAGE_OPT_SHADER, static_cast<JIX_LONG>(shader)}});
    ASSERT_NE(img, nullptr);
    for (int out = 0; out < 4; ++out) {
      SCOPED_TRACE(out);
      JIX_GR_READ_FILTERED_ARGS a{};
      a.shader = shader;
      a.read_position = 0;
      a.data_type = out;
      Read v = read(img, a);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(dims(v), (std::vector<JIX_MEMINT>{4, n, 2}));
      for (int i = 0; i < n; ++i) {
        const double want = ref.out[out][static_cast<size_t>(i)];
        double got = 0, alpha = 0;
        switch (out) {
          case 0: got = at<UCHAR>(v, 1, i, 1), alpha = at<UCHAR>(v, 3, i, 1); break;
          case 1: got = at<int16_t>(v, 1, i, 1), alpha = at<int16_t>(v, 3, i, 1); break;
          case 2: got = at<float>(v, 1, i, 1), alpha = at<float>(v, 3, i, 1); break;
          default: got = at<uint16_t>(v, 1, i, 1), alpha = at<uint16_t>(v, 3, i, 1); break;
        }
        EXPECT_EQ(got, want) << i;
        // One channel: alpha 1.
        const double one[4] = {255, 32767, 1, 65535};
        EXPECT_EQ(alpha, one[out]);
      }
    }
  }
  EXPECT_EQ(calls(0), 0);
}

TEST_F(MesaFilter, ReadPositionChoosesHowManyFiltersRun) {
  const JIX_HVID fc = chain({0.5, 0.25, 0.125});
  Bytes p(4, 3, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d, {{JIX_GR_IMAGE_OPT_SHADER, static_cast<JIX_LONG>(fc)}});
  ASSERT_NE(img, nullptr);
  const struct {
    int position;
    long calls[3];
    double scale;
  } cases[] = {{0, {0, 0, 0}, 1.0}, {1, {1, 0, 0}, 0.5}, {2, {2, 1, 0}, 0.125}, {-1, {3, 2, 1}, 0.5 * 0.25 * 0.125}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.position);
    JIX_GR_READ_FILTERED_ARGS a{};
    a.shader = fc;
    a.filter_chain = 1;
    a.read_position = c.position;
    a.data_type = 2;
    Read v = read(img, a);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(calls(i + 1), c.calls[i]) << i;
    EXPECT_FLOAT_EQ(at<float>(v, 0, 3, 2), static_cast<float>(value(3, 2, 0) / 255.0 * c.scale));
    EXPECT_FLOAT_EQ(at<float>(v, 3, 3, 2), 1.0f);
  }
}

// The built-in FILTER answers a temporary argument as it is; the filter
// image handed to it stays with the renderer, which frees it once.
TEST_F(MesaFilter, BuiltInShaderLeavesTheSamples) {
  const JIX_HVID fc = shaders("[obj_new('JIXgrFilterChain'), obj_new('JIXgrShader'), obj_new('JIXgrShader')]");
  run("jxf[0]->add, jxf[1:*]");
  Bytes p(5, 3, 2);
  JIX_GR_IMAGE_CACHE *img = create(p.d, {{JIX_GR_IMAGE_OPT_SHADER, static_cast<JIX_LONG>(fc)}});
  ASSERT_NE(img, nullptr);
  JIX_GR_READ_FILTERED_ARGS a{};
  a.shader = fc;
  a.filter_chain = 1;
  a.read_position = -1;
  Read v = read(img, a);
  ASSERT_NE(v, nullptr);
  // Two channels: grey from the first, alpha from the second.
  EXPECT_EQ(byte_at(v, 0, 4, 2), value(4, 2, 0));
  EXPECT_EQ(byte_at(v, 2, 4, 2), value(4, 2, 0));
  EXPECT_EQ(byte_at(v, 3, 4, 2), value(4, 2, 1));
  JIX_MesaApplyImageFilters(ctx(), img, nullptr, fc, 1, 5, 0, 0, -1, 0, nullptr, MSG_RET, nullptr);
  EXPECT_EQ(img->filter_stamp, 5);
}

TEST_F(MesaFilter, FilterAnsweringTwoDimensionsIsRefused) {
  const JIX_HVID shader = shaders("obj_new('jxflat')");
  Bytes p(4, 3, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d, {{JIX_GR_IMAGE_OPT_SHADER, static_cast<JIX_LONG>(shader)}});
  ASSERT_NE(img, nullptr);
  JIX_GR_READ_FILTERED_ARGS a{};
  a.shader = shader;
  a.read_position = -1;
  JIX_ERRSTATE es{};
  EXPECT_EQ(read(img, a, &es), nullptr);
  EXPECT_EQ(es.code, JIX_M_GR2_SHADERFILTERBADRETURN);
  // Drawing keeps its texture and records the stamp: the filter is not run
  // again at the next drawing.
  JIX_ERRSTATE es2{};
  JIX_MesaApplyImageFilters(ctx(), img, nullptr, shader, 0, 7, 0, 0, -1, 0, nullptr, MSG_SUPPRESS, &es2);
  EXPECT_EQ(es2.code, JIX_M_GR2_SHADERFILTERBADRETURN);
  EXPECT_EQ(img->filter_stamp, 7);
}

// Draw mode on a tile loaded with a SHADER: the first drawing filters and
// loads the result, the same stamp does nothing, a new stamp filters again
// from the unfiltered copy (so the result does not compound).
TEST_F(MesaFilter, AStampFiltersOnce) {
  const JIX_HVID shader = shaders("obj_new('jxscale', 0.5)");
  JIX_GR_IMAGE_CACHE *img = tiled(64, 64, 64, 0);
  ASSERT_NE(img, nullptr);
  load(img, 0, 0, 64, 64, 0, shader);
  JIX_GR_TILE *t = JIX_MesaFindTile(img, 0, 0, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->tile_copy, nullptr);
  for (int stamp : {3, 3, 3, 4, 4})
    JIX_MesaFilterAndBindTile(ctx(), img, t, shader, 0, stamp, 0, 0, MSG_RET, nullptr);
  EXPECT_EQ(calls(0), 2);
  Read texels = take(JIX_MesaReadTileTexels(t, 0, MSG_RET, nullptr));
  ASSERT_NE(texels, nullptr);
  EXPECT_EQ(byte_at(texels, 0, 10, 20), static_cast<int>(value(10, 20, 0) / 255.0f * 0.5f * 255.0f));
  EXPECT_EQ(byte_at(texels, 3, 10, 20), 255);
  // Loading the data again makes the texture unfiltered: the same stamp
  // filters again.
  load(img, 0, 0, 64, 64, 0, shader);
  JIX_MesaFilterAndBindTile(ctx(), img, t, shader, 0, 4, 0, 0, MSG_RET, nullptr);
  EXPECT_EQ(calls(0), 3);
}

TEST_F(MesaFilter, TileLoadedWithoutShaderStaysUnfiltered) {
  const JIX_HVID shader = shaders("obj_new('jxscale', 0.5)");
  JIX_GR_IMAGE_CACHE *img = tiled(64, 64, 64, 0);
  ASSERT_NE(img, nullptr);
  load(img, 0, 0, 64, 64, 0, 0);
  JIX_GR_TILE *t = JIX_MesaFindTile(img, 0, 0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tile_copy, nullptr);
  JIX_MesaFilterAndBindTile(ctx(), img, t, shader, 0, 1, 0, 0, MSG_RET, nullptr);
  EXPECT_EQ(calls(0), 0);
  Read texels = take(JIX_MesaReadTileTexels(t, 0, MSG_RET, nullptr));
  ASSERT_NE(texels, nullptr);
  EXPECT_EQ(byte_at(texels, 0, 10, 20), value(10, 20, 0));
}

// Tiles of 256 with border 2 step by 252: the 2 x 2 range (0, 0, 506, 506)
// inside the level reads back its tiles' own 504 x 504 pixels.
TEST_F(MesaFilter, TwoByTwoTilesReadBackWithoutTheirBorders) {
  JIX_GR_IMAGE_CACHE *img = tiled(1000, 600, 256, 2);
  ASSERT_NE(img, nullptr);
  load(img, 0, 0, 506, 506, 0, 0);
  JIX_GR_READ_FILTERED_ARGS a{};
  a.width = a.height = 506;
  Read v = read(img, a);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(dims(v), (std::vector<JIX_MEMINT>{4, 504, 504}));
  int bad = 0;
  for (int y = 0; y < 504; ++y)
    for (int x = 0; x < 504; ++x)
      for (int c = 0; c < 3; ++c)
        if (byte_at(v, c, x, y) != value(x, y, c)) ++bad;
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(byte_at(v, 3, 503, 503), 255);
  // A bad rectangle gives null with the rectangle's error.
  a.x = 5;
  JIX_ERRSTATE es{};
  EXPECT_EQ(read(img, a, &es), nullptr);
  EXPECT_NE(es.code, 0);
}

// A range ending at the level's right edge whose last, narrower tile has no
// data: its part stays zero and nothing is written past the output.
TEST_F(MesaFilter, TilesWithoutDataStayZeroUpToTheEdge) {
  JIX_GR_IMAGE_CACHE *img = tiled(600, 300, 256, 2);
  ASSERT_NE(img, nullptr);
  load(img, 250, 0, 256, 254, 0, 0);
  JIX_GR_READ_FILTERED_ARGS a{};
  a.x = 250;
  a.width = 350;
  a.height = 254;
  a.data_type = 3;
  Read v = read(img, a);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(dims(v), (std::vector<JIX_MEMINT>{4, 348, 252}));
  EXPECT_EQ(at<uint16_t>(v, 0, 0, 0), static_cast<uint16_t>(value(252, 0, 0) / 255.0f * 65535.0f));
  EXPECT_EQ(at<uint16_t>(v, 1, 251, 251), static_cast<uint16_t>(value(503, 251, 1) / 255.0f * 65535.0f));
  int nonzero = 0;
  for (int y = 0; y < 252; ++y)
    for (int x = 252; x < 348; ++x)
      for (int c = 0; c < 4; ++c) nonzero += at<uint16_t>(v, c, x, y) != 0;
  EXPECT_EQ(nonzero, 0);
  // The only tile of a one-tile range without data: null.
  a.x = 502;
  a.width = 98;
  EXPECT_EQ(read(img, a), nullptr);
}

// One borderless tile read as floats is the filter's own answer.
TEST_F(MesaFilter, FloatReadOfOneBorderlessTileIsTheFilterImage) {
  const JIX_HVID shader = shaders("obj_new('jxscale', 0.5)");
  JIX_GR_IMAGE_CACHE *img = tiled(64, 32, 64, 0);
  ASSERT_NE(img, nullptr);
  load(img, 0, 0, 64, 32, 0, shader);
  JIX_GR_READ_FILTERED_ARGS a{};
  a.width = 64;
  a.height = 32;
  a.shader = shader;
  a.read_position = -1;
  a.data_type = 2;
  Read v = read(img, a);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, JIX_TYP_FLOAT);
  EXPECT_EQ(dims(v), (std::vector<JIX_MEMINT>{4, 64, 32}));
  EXPECT_FLOAT_EQ(at<float>(v, 2, 63, 31), value(63, 31, 2) / 255.0f * 0.5f);
  EXPECT_FLOAT_EQ(at<float>(v, 3, 63, 31), 1.0f);
  EXPECT_EQ(calls(0), 1);
}

// Power-of-two pieces of an untiled image come back as one image.
TEST_F(MesaFilter, UntiledPiecesReadBackAsOneImage) {
  JIX_MesaSetTextureSizeLimit(256);
  Bytes p(300, 5, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d);
  JIX_MesaSetTextureSizeLimit(0);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->levels[0].columns, 4);
  JIX_GR_READ_FILTERED_ARGS a{};
  Read v = read(img, a);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(dims(v), (std::vector<JIX_MEMINT>{4, 300, 5}));
  int bad = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 300; ++x)
      for (int c = 0; c < 3; ++c) bad += byte_at(v, c, x, y) != value(x, y, c);
  EXPECT_EQ(bad, 0);
}

// Data handed over at creation is gone afterwards; filters read the
// record's own copy (checked under the address sanitizer), and drawing
// loads the filtered image into the texture.
TEST_F(MesaFilter, HandedOverImagesFilterFromTheirOwnCopy) {
  const JIX_HVID shader = shaders("obj_new('jxscale', 0.5)");
  Bytes p(8, 4, 3);
  auto *data = static_cast<UCHAR *>(JIX_MemAlloc(p.v.size(), "image data", MSG_RET));
  std::memcpy(data, p.v.data(), p.v.size());
  p.d.data = data;
  JIX_GR_IMAGE_CACHE *img =
      create(p.d, {{JIX_GR_IMAGE_OPT_SHADER, static_cast<JIX_LONG>(shader)}, {JIX_GR_IMAGE_OPT_HANDOVER, 1}});
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->desc.data, nullptr);
  ASSERT_NE(img->filter_source, nullptr);
  JIX_GR_READ_FILTERED_ARGS a{};
  a.shader = shader;
  a.read_position = -1;
  Read v = read(img, a);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(byte_at(v, 0, 7, 3), static_cast<int>(value(7, 3, 0) / 255.0f * 0.5f * 255.0f));
  // Drawing mode puts the filtered samples into the pieces.
  JIX_MesaApplyImageFilters(ctx(), img, nullptr, shader, 0, 9, 0, 0, -1, 0, nullptr, MSG_RET, nullptr);
  JIX_GR_READ_FILTERED_ARGS plain{};
  Read t = read(img, plain);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(byte_at(t, 1, 5, 2), static_cast<int>(value(5, 2, 1) / 255.0f * 0.5f * 255.0f));
  EXPECT_EQ(calls(0), 2);
}

TEST_F(MesaFilter, NothingForPixelImagesOrIndexedDestinations) {
  Bytes p(4, 4, 3);
  JIX_GR_IMAGE_CACHE *img = create(p.d, {{JIX_GR_IMAGE_OPT_RENDER_METHOD, 1}});
  ASSERT_NE(img, nullptr);
  JIX_GR_READ_FILTERED_ARGS a{};
  EXPECT_EQ(read(img, a), nullptr);
  EXPECT_EQ(read(nullptr, a), nullptr);
  JIX_GR_IMAGE_CACHE *tex = create(p.d);
  ctx()->color_model = 1;
  EXPECT_EQ(read(tex, a), nullptr);
  ctx()->color_model = 0;
  EXPECT_NE(read(tex, a), nullptr);
}

}  // namespace
