// Image shaders and filters of the OpenGL driver on EGL: filter passes of
// a chain on the graphics card (ping-pong between the tile's filtered
// texture and the spare, once per stamp), READFILTEREDDATA by read
// position and data type, the processor filter through FILTER methods,
// both paths against each other and against the software renderer's
// filtered images, FILTER methods that answer the wrong shape or raise,
// handed-over data kept for the processor filter, and a context without
// framebuffer objects.
// The driver's header first: it asks the GL headers for their prototypes.
#include "opengl/gl_egl_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gl_image.hpp"
#include "ograph/render/mesa/device/mesa_dev_image.hpp"
#include "support/osmesa_context.hpp"
#include "support/own_process.hpp"

namespace {

using jix::gl::gl;

constexpr int kSize = 64;

const char *const kVertex = R"(#version 120
void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); })";

// A fragment program that adds k to red, or inverts red, green and blue.
std::string add_red(const char *k) {
  return std::string(R"(#version 120
uniform sampler2D _JIX_ImageTexture;
void main() {
  vec4 c = texture2D(_JIX_ImageTexture, gl_TexCoord[0].st);
  gl_FragColor = vec4(c.r + )") +
         k + ", c.g, c.b, c.a);\n}\n";
}
const char *const kInvert = R"(#version 120
uniform sampler2D _JIX_ImageTexture;
void main() {
  vec4 c = texture2D(_JIX_ImageTexture, gl_TexCoord[0].st);
  gl_FragColor = vec4(1.0 - c.rgb, c.a);
})";

// FILTER methods: inverting (counting its calls), a wrong shape, an error.
const char *const kFilters = R"(
function jxinvert::filter, img
  self.calls = self.calls + 1
  out = img
  out[0:2, *, *] = 1.0 - img[0:2, *, *]
  return, out
end
function jxinvert::calls
  return, self.calls
end
pro jxinvert__define
  s = {jxinvert, inherits JIXgrShader, calls: 0L}
end
function jxflat::filter, img
  self.calls = self.calls + 1
  return, fltarr(4, 4)
end
function jxflat::calls
  return, self.calls
end
pro jxflat__define
  s = {jxflat, inherits JIXgrShader, calls: 0L}
end
function jxbroken::filter, img
  self.calls = self.calls + 1
  message, 'the filter broke'
  return, img
end
function jxbroken::calls
  return, self.calls
end
pro jxbroken__define
  s = {jxbroken, inherits JIXgrShader, calls: 0L}
end
)";

// The samples of the test images: red kept low so that the chain's sums
// stay below 1.
UCHAR value(int x, int y, int c) {
  return static_cast<UCHAR>(c == 0 ? (x * 3 + y * 5) % 50 : (x * 7 + y * 13 + c * 50) & 0xFF);
}

struct Bytes {
  std::vector<UCHAR> v;
  JIX_GR_IMAGE_DESC d{};
  Bytes(int w, int h, int x0 = 0, int y0 = 0) : v(static_cast<size_t>(w) * h * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) v[(static_cast<size_t>(y) * w + x) * 3 + c] = value(x + x0, y + y0, c);
    d.data = v.data();
    d.width = w;
    d.height = h;
    d.channels = 3;
    d.row_length = static_cast<JIX_LONG>(w) * 3;
    d.data_type = JIX_TYP_BYTE;
  }
};

// A read-back array copied out of its temporary.
struct Read {
  int type = 0;
  std::vector<JIX_MEMINT> dims;
  std::vector<UCHAR> data;
  template <typename T> T at(int c, int x, int y) const {
    T out;
    std::memcpy(&out, data.data() + ((static_cast<size_t>(y) * dims[1] + x) * 4 + c) * sizeof(T), sizeof(T));
    return out;
  }
};
std::unique_ptr<Read> take(void *p) {
  auto *v = static_cast<JIX_VPTR>(p);
  if (!v) return nullptr;
  auto r = std::make_unique<Read>();
  r->type = v->type;
  r->dims.assign(v->value.arr->dim, v->value.arr->dim + v->value.arr->n_dim);
  r->data.assign(v->value.arr->data, v->value.arr->data + v->value.arr->arr_len);
  JIX_Deltmp(v);
  return r;
}

// The colour attachments of the filter passes, in order (detachments left out).
std::vector<GLuint> g_attached;
decltype(JIX_GL_EXTENSIONS::glFramebufferTexture2DEXT) g_attach = nullptr;
void record_attach(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level) {
  if (texture) g_attached.push_back(texture);
  g_attach(target, attachment, textarget, texture, level);
}

class GlFilter : public jixtest::GlEglTest {
 protected:
  void SetUp() override {
    GlEglTest::SetUp();
    c_ = window(kSize, kSize);
    ctx_ = &c_->ds;
    ctx_->alpha = 1;
    JIX_ERRSTATE es{};
    if (!make_gl(c_, &es)) JIX_SKIP_FOR_MACHINE() << "no EGL context here: " << es.msg;
    ctx_->acquire_count = 1;
    keep_current();
    e_ = jix::gl::extensions_of(ctx_);
    if (!e_->has_shaders || !e_->has_framebuffer_object || !e_->has_texture_float)
      JIX_SKIP_FOR_MACHINE() << "no shaders, framebuffer objects or float textures here";
    jixtest::compile_text_once(kFilters);
    g_attached.clear();
    g_attach = e_->glFramebufferTexture2DEXT;
    e_->glFramebufferTexture2DEXT = record_attach;
    view();
  }
  void TearDown() override {
    if (e_) {
      e_->glFramebufferTexture2DEXT = g_attach;
      table_->DeactivateShader(ctx_, nullptr);
      for (void *i : images_) table_->DestroyImage(ctx_, i, MSG_RET, nullptr);
      for (void *s : shaders_) table_->DestroyShader(ctx_, s, MSG_RET, nullptr);
      run("obj_destroy, jxf");
    }
    GlEglTest::TearDown();
  }
  // A pixel-exact view of the window, cleared to black.
  void view() {
    gl().Viewport(0, 0, kSize, kSize);
    gl().MatrixMode(GL_PROJECTION);
    gl().LoadIdentity();
    gl().Ortho(0, kSize, 0, kSize, -1, 1);
    gl().MatrixMode(GL_MODELVIEW);
    gl().LoadIdentity();
    gl().ClearColor(0, 0, 0, 1);
    gl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  JIX_GL_SHADER *shader(const std::string &fragment, int filter = 1, int output_type = 0) {
    JIX_STRING diag{};
    auto *s = static_cast<JIX_GL_SHADER *>(
        table_->CreateShader(ctx_, kVertex, fragment.c_str(), output_type, filter, 0, &diag, MSG_RET, nullptr));
    if (s) shaders_.push_back(s);
    EXPECT_TRUE(s && s->program) << (diag.s ? diag.s : "");
    return s;
  }
  // The chain A + 0.1, B + 0.2, C + 0.4 (to red), activated as the core does.
  std::vector<JIX_GL_SHADER *> chain() {
    std::vector<JIX_GL_SHADER *> c = {shader(add_red("0.1")), shader(add_red("0.2")), shader(add_red("0.4"))};
    for (int i = 0; i < 3; ++i) table_->ActivateShader(ctx_, c[static_cast<size_t>(i)], 0, i, 3, MSG_RET, nullptr);
    return c;
  }
  // A language filter object held in jxf.
  JIX_HVID object(const char *cls) {
    run((std::string("jxf = obj_new('") + cls + "')").c_str());
    return id_of("jxf");
  }
  long calls() { return number("print, jxf->calls()"); }
  JIX_GL_IMAGE *untiled(Bytes &b) {
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_SHADER] = 1;
    auto *img = static_cast<JIX_GL_IMAGE *>(table_->CreateImage(ctx_, &b.d, nullptr, opts, MSG_RET, nullptr));
    if (img) images_.push_back(img);
    return img;
  }
  JIX_GL_IMAGE *tiled(int w, int h, int tile, int border) {
    JIX_GR_IMAGE_DESC d{};
    d.width = w;
    d.height = h;
    d.channels = 3;
    d.tile_width = d.tile_height = tile;
    d.border = border;
    d.data_type = JIX_TYP_BYTE;
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_TILING] = 1;
    auto *img = static_cast<JIX_GL_IMAGE *>(table_->CreateImage(ctx_, &d, nullptr, opts, MSG_RET, nullptr));
    if (img) images_.push_back(img);
    return img;
  }
  void load(JIX_GL_IMAGE *img, int x, int y, int w, int h, JIX_MEMINT shader, int processor) {
    Bytes b(w, h, x, y);
    JIX_GR_TILE_DATA_ARGS a{};
    a.x = x, a.y = y, a.width = w, a.height = h;
    a.filter_chain = 0;
    a.shader_flag = processor;
    ASSERT_EQ(table_->SetTileData(ctx_, img, &b.d, shader, &a, MSG_RET, nullptr), 1);
  }
  void draw(JIX_GL_IMAGE *img, JIX_HVID shader, int chain, int processor, int stamp, JIX_ERRSTATE *es = nullptr) {
    const double world[6] = {0, 0, 0, static_cast<double>(img->width), static_cast<double>(img->height), 0};
    JIX_GR_DRAW_IMAGE_ARGS a{};
    a.world = world;
    a.level = 0;
    a.shader = shader;
    a.filter_chain = chain;
    a.shader_flag = processor;
    a.stamp = stamp;
    a.action = MSG_RET;
    JIX_ERRSTATE local{};
    table_->DrawImage(ctx_, img, nullptr, &a, es ? es : &local);
  }
  std::unique_ptr<Read> read(JIX_GL_IMAGE *img, JIX_GR_READ_FILTERED_ARGS a, int action = MSG_SUPPRESS) {
    JIX_ERRSTATE es{};
    return take(table_->ReadFilteredData(ctx_, img, &a, action, &es));
  }
  // RGBA bytes of the window's lower-left w x h pixels.
  std::vector<UCHAR> window_pixels(int w, int h) {
    std::vector<UCHAR> px(static_cast<size_t>(w) * h * 4);
    gl().Finish();
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }

  JIX_WINDOW_CONTEXT *c_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  JIX_GL_EXTENSIONS *e_ = nullptr;
  std::vector<void *> images_;
  std::vector<void *> shaders_;
};

TEST_F(GlFilter, AChainPingPongsOncePerStampAndDrawsItsResult) {
  Bytes b(8, 8);
  JIX_GL_IMAGE *img = untiled(b);
  ASSERT_NE(img, nullptr);
  chain();
  JIX_GL_TILE *t = img->levels[0].ring;
  GLint before = -1;
  gl().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &before);
  draw(img, 1, 1, 0, 5);
  // Pass 1 writes the tile's filtered texture, pass 2 the spare, which then
  // swaps with it; pass 3 the spare again: the first name.
  ASSERT_EQ(g_attached.size(), 3u);
  EXPECT_NE(g_attached[0], g_attached[1]);
  EXPECT_EQ(g_attached[2], g_attached[0]);
  EXPECT_EQ(t->filtered_texture, g_attached[0]);
  EXPECT_EQ(img->filter_texture, g_attached[1]);
  EXPECT_EQ(t->filter_stamp, 5);
  GLint after = -1;
  gl().GetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &after);
  EXPECT_EQ(after, before);
  // The window shows red + 0.7 (within a step of a byte).
  std::vector<UCHAR> px = window_pixels(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const UCHAR *p = &px[(static_cast<size_t>(y) * 8 + x) * 4];
      EXPECT_NEAR(p[0], value(x, y, 0) + 0.7 * 255, 1.01) << x << ", " << y;
      EXPECT_EQ(p[1], value(x, y, 1));
    }
  // The same stamp runs no pass; a new one runs the three again.
  g_attached.clear();
  draw(img, 1, 1, 0, 5);
  EXPECT_TRUE(g_attached.empty());
  draw(img, 1, 1, 0, 6);
  EXPECT_EQ(g_attached.size(), 3u);
  // New data under the same stamp are filtered again.
  Bytes later(8, 8, 3, 0);
  const JIX_LONG set[JIX_GR_SETDATA_OPT_COUNT] = {0, 0};
  ASSERT_EQ(table_->SetImageData(ctx_, img, &later.d, set, MSG_RET, nullptr), 1);
  g_attached.clear();
  view();
  draw(img, 1, 1, 0, 6);
  EXPECT_EQ(g_attached.size(), 3u);
  EXPECT_NEAR(window_pixels(1, 1)[0], value(3, 0, 0) + 0.7 * 255, 1.01);
}

TEST_F(GlFilter, ReadPositionsAndDataTypesOfAChain) {
  Bytes b(8, 4);
  JIX_GL_IMAGE *img = untiled(b);
  ASSERT_NE(img, nullptr);
  chain();
  draw(img, 1, 1, 0, 5);
  ASSERT_EQ(img->levels[0].ring->filter_stamp, 5);
  struct {
    int position;
    double added;
  } cases[] = {{-1, 0.7}, {0, 0}, {1, 0.1}, {2, 0.3}, {3, 0.7}, {9, 0.7}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.position);
    JIX_GR_READ_FILTERED_ARGS a{};
    a.shader = 1;
    a.filter_chain = 1;
    a.read_position = k.position;
    a.data_type = 2;
    auto r = read(img, a);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, JIX_TYP_FLOAT);
    EXPECT_EQ(r->dims, (std::vector<JIX_MEMINT>{4, 8, 4}));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        EXPECT_NEAR(r->at<float>(0, x, y), value(x, y, 0) / 255.0 + k.added, 1e-4);
        EXPECT_NEAR(r->at<float>(2, x, y), value(x, y, 2) / 255.0, 1e-4);
        EXPECT_EQ(r->at<float>(3, x, y), 1.0f);
      }
  }
  // A read through the first pass leaves the next draw to run the chain.
  EXPECT_EQ(img->levels[0].ring->filter_stamp, 0);
  // DATA_TYPE 1: 16-bit integers (v * 65535 - 1) / 2.
  JIX_GR_READ_FILTERED_ARGS a{};
  a.shader = 1;
  a.filter_chain = 1;
  a.read_position = 2;
  a.data_type = 1;
  auto r = read(img, a);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, JIX_TYP_INT);
  EXPECT_NEAR(r->at<int16_t>(0, 3, 1), ((value(3, 1, 0) / 255.0 + 0.3) * 65535 - 1) / 2, 2);
  EXPECT_NEAR(r->at<int16_t>(1, 3, 1), (value(3, 1, 1) / 255.0 * 65535 - 1) / 2, 1);
}

TEST_F(GlFilter, CardProcessorAndSoftwareRendererAgree) {
  // The same tiled image, two tiles of data with a border of 2, through an
  // inverting filter: the card's shader, the FILTER method in the driver,
  // and the software renderer's filter.
  const int w = 24, h = 12, tile = 16, border = 2;
  JIX_GL_SHADER *invert = shader(kInvert);
  const JIX_HVID filter = object("jxinvert");
  JIX_GR_READ_FILTERED_ARGS a{};
  a.width = w;
  a.height = h;
  a.shader = filter;
  a.read_position = -1;
  // The graphics card.
  table_->ActivateShader(ctx_, invert, 0, 0, 0, MSG_RET, nullptr);
  JIX_GL_IMAGE *card = tiled(w, h, tile, border);
  ASSERT_NE(card, nullptr);
  load(card, 0, 0, w, h, filter, 0);
  auto from_card = read(card, a);
  // The processor.
  JIX_GL_IMAGE *processor = tiled(w, h, tile, border);
  load(processor, 0, 0, w, h, filter, 1);
  a.shader_flag = 1;
  auto from_processor = read(processor, a);
  EXPECT_EQ(calls(), 2);  // once for each tile
  // Drawn: the two driver paths give the same picture.
  const double budget_before = static_cast<double>(JIX_GLResidentBytes);
  draw(card, 1, 0, 0, 3);
  std::vector<UCHAR> card_px = window_pixels(w, h);
  EXPECT_GT(static_cast<double>(JIX_GLResidentBytes), budget_before);  // the filtered textures count
  view();
  draw(processor, filter, 0, 1, 3);
  std::vector<UCHAR> processor_px = window_pixels(w, h);
  for (size_t i = 0; i < card_px.size(); ++i) EXPECT_NEAR(card_px[i], processor_px[i], 1) << i;
  EXPECT_NEAR(card_px[0], 255 - value(0, 0, 0), 1);
  // The software renderer.
  std::unique_ptr<Read> from_software;
  {
    jixtest::OsMesaContext soft(kSize, kSize);
    ASSERT_TRUE(soft.ok());
    JIX_MesaTileCacheReset();
    JIX_GR_IMAGE_DESC d{};
    d.width = w;
    d.height = h;
    d.channels = 3;
    d.tile_width = d.tile_height = tile;
    d.border = border;
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_TILING] = 1;
    auto *mesa =
        static_cast<JIX_GR_IMAGE_CACHE *>(JIX_MesaCreateImage(soft.context(), &d, nullptr, opts, MSG_RET, nullptr));
    ASSERT_NE(mesa, nullptr);
    Bytes bytes(w, h);
    JIX_GR_TILE_DATA_ARGS t{};
    t.width = w, t.height = h;
    EXPECT_EQ(JIX_MesaSetTileData(soft.context(), mesa, &bytes.d, filter, &t, MSG_RET, nullptr), 1);
    from_software = take(JIX_MesaReadFilteredData(soft.context(), mesa, &a, MSG_SUPPRESS, nullptr));
    JIX_MesaDestroyImage(soft.context(), mesa, MSG_RET, nullptr);
  }
  rc()->MakeCurrent(c_->device_context, c_->rendering_context);
  ASSERT_TRUE(from_card && from_processor && from_software);
  for (const Read *r : {from_card.get(), from_processor.get(), from_software.get()})
    ASSERT_EQ(r->dims, (std::vector<JIX_MEMINT>{4, w, h}));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const int expected = c == 3 ? 255 : 255 - value(x, y, c);
        EXPECT_NEAR(from_card->at<UCHAR>(c, x, y), expected, 1) << x << ", " << y << ", " << c;
        EXPECT_NEAR(from_processor->at<UCHAR>(c, x, y), from_card->at<UCHAR>(c, x, y), 1);
        EXPECT_NEAR(from_software->at<UCHAR>(c, x, y), from_card->at<UCHAR>(c, x, y), 1);
      }
}

TEST_F(GlFilter, FilterMethodsThatFailKeepTheStamp) {
  Bytes b(8, 8);
  JIX_GL_IMAGE *img = untiled(b);
  ASSERT_NE(img, nullptr);
  // The wrong shape: reported, the unfiltered picture drawn, not retried.
  JIX_HVID flat = object("jxflat");
  JIX_ERRSTATE es{};
  draw(img, flat, 0, 1, 7, &es);
  EXPECT_NE(std::string(es.msg).find("Filter method returning incompatible data."), std::string::npos) << es.msg;
  EXPECT_EQ(img->filter_stamp, 7);
  EXPECT_EQ(window_pixels(1, 1)[1], value(0, 0, 1));
  draw(img, flat, 0, 1, 7);
  EXPECT_EQ(calls(), 1);
  JIX_GR_READ_FILTERED_ARGS a{};
  a.shader = flat;
  a.shader_flag = 1;
  a.read_position = -1;
  jixtest::captured().clear();
  EXPECT_EQ(read(img, a, MSG_RET), nullptr);
  EXPECT_NE(jixtest::captured().find("Filter method returning incompatible data."), std::string::npos)
      << jixtest::captured();
  // An error in FILTER goes on to the caller once the draw's state is put
  // back; the stamp is kept.
  run("obj_destroy, jxf");
  const JIX_HVID broken = object("jxbroken");
  GLint depth_before = 0, depth_after = 0;
  gl().GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
  bool unwound = false;
  try {
    draw(img, broken, 0, 1, 8);
  } catch (...) {
    unwound = true;
  }
  EXPECT_TRUE(unwound);
  gl().GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
  EXPECT_EQ(depth_after, depth_before);
  EXPECT_FALSE(gl().IsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(img->filter_stamp, 8);
  draw(img, broken, 0, 1, 8);
  EXPECT_EQ(calls(), 1);
}

TEST_F(GlFilter, WithoutFramebufferObjectsTheCardCannotReadBack) {
  Bytes b(8, 8);
  JIX_GL_IMAGE *img = untiled(b);
  ASSERT_NE(img, nullptr);
  table_->ActivateShader(ctx_, shader(kInvert), 0, 0, 0, MSG_RET, nullptr);
  e_->has_framebuffer_object = 0;
  JIX_GR_READ_FILTERED_ARGS a{};
  a.shader = 1;
  a.read_position = -1;
  jixtest::captured().clear();
  EXPECT_EQ(read(img, a, MSG_RET), nullptr);
  e_->has_framebuffer_object = 1;
  EXPECT_NE(jixtest::captured().find("Unable to read filtered image data"), std::string::npos)
      << jixtest::captured();
  // Without a shader the tile's texels come back as they were loaded.
  a.shader = 0;
  a.data_type = 0;
  auto r = read(img, a);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, JIX_TYP_BYTE);
  EXPECT_EQ(r->at<UCHAR>(2, 5, 6), value(5, 6, 2));
  EXPECT_EQ(r->at<UCHAR>(3, 5, 6), 255);
}

TEST_F(GlFilter, HandedOverDataStayForTheProcessorFilter) {
  // The core hands over the samples of a sub-rectangle; the FILTER method
  // still finds them, also after new data.
  Bytes b(8, 8);
  auto handed = [](const Bytes &from) {
    auto *p = static_cast<UCHAR *>(JIX_MemAlloc(from.v.size(), "image data", MSG_EXIT));
    std::memcpy(p, from.v.data(), from.v.size());
    return p;
  };
  JIX_GR_IMAGE_DESC d = b.d;
  d.data = handed(b);
  JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
  opts[JIX_GR_IMAGE_OPT_SHADER] = 1;
  opts[JIX_GR_IMAGE_OPT_HANDOVER] = 1;
  auto *img = static_cast<JIX_GL_IMAGE *>(table_->CreateImage(ctx_, &d, nullptr, opts, MSG_RET, nullptr));
  ASSERT_NE(img, nullptr);
  images_.push_back(img);
  const JIX_HVID invert = object("jxinvert");
  draw(img, invert, 0, 1, 2);
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(window_pixels(1, 1)[1], 255 - value(0, 0, 1));
  Bytes later(8, 8, 3, 0);
  JIX_GR_IMAGE_DESC n = later.d;
  n.data = handed(later);
  const JIX_LONG set[JIX_GR_SETDATA_OPT_COUNT] = {1, 0};
  ASSERT_EQ(table_->SetImageData(ctx_, img, &n, set, MSG_RET, nullptr), 1);
  view();
  draw(img, invert, 0, 1, 2);
  EXPECT_EQ(calls(), 2);
  EXPECT_EQ(window_pixels(1, 1)[1], 255 - value(3, 0, 1));
}

}  // namespace
