// The VRML driver's slots writing into a memory stream: its identity and
// queries, the exact text of line sets, face sets and point sets (index
// runs of strips, pairs and closed lines, hidden parts and edges, flat
// normals and colours, texture coordinates, lit materials), lights (seven a
// view, ambient intensity, directions of no length), the trailer's fog, the
// DEF names, and transform groups that rebuild the matrix they were made
// from. Each complete world is read back by Coin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <array>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ograph/dest/vrml/vrml_dev.hpp"
#include "ograph/render/ds/ds_texture.hpp"
#include "ograph/render/mesa/device/mesa_dev_texture.hpp"
#include "support/statements.hpp"

namespace {

// Coin's reader; under the sanitizers the leaks of its own start-up are
// not this system's.
const std::string kReader = std::string("ASAN_OPTIONS=detect_leaks=0 ") + JIX_TEST_VRML_READER;

// Text written into a memory stream while it lives.
class Capture {
 public:
  // The stream allocates and grows the buffer itself. buf_ and len_ are only sure to be current
  // after a flush or a close.
  Capture() : f_(open_memstream(&buf_, &len_)) {}
  // Closing comes first, because it still writes to the buffer and updates buf_. The stream does
  // not free that buffer, so its owner has to.
  ~Capture() {
    if (f_) std::fclose(f_);
    std::free(buf_);
  }
  FILE *file() const { return f_; }
  // The flush brings buf_ and len_ up to date before they are read. The result is a copy, so later
  // writes that move the buffer do not touch it.
  std::string text() {
    std::fflush(f_);
    return std::string(buf_, len_);
  }

 private:
  char *buf_ = nullptr;
  size_t len_ = 0;
  // Declared after buf_ and len_ on purpose: members are initialised in this order, and with f_
  // first the two defaults would overwrite what opening the stream had stored.
  FILE *f_;
};

// Calls the slots of the driver's table directly, with no language objects in between. A test
// starts inside an open render and projection, draws, and compares the text that appeared in cap_.
class VrmlDriver : public jixtest::StatementTest {
 protected:
  // The order matters: context, target, the stream for the output, then the start of the render
  // and of the projection. A failed ASSERT here skips the body of the test, but TearDown still
  // runs.
  void SetUp() override {
    StatementTest::SetUp();
    table_ = JIX_DSTableFind("VRML");
    ASSERT_NE(table_, nullptr);
    ctx_ = table_->CreateContext(0, MSG_RET, nullptr);
    ASSERT_NE(ctx_, nullptr);
    ctx_->table = table_;
    const JIX_LONG rect[4] = {0, 0, 640, 480};
    table_->CreateTarget(ctx_, rect, 0, nullptr, nullptr, MSG_RET, nullptr);
    // This call hands the driver the memory stream in place of a file, so it has to come before
    // anything is written.
    table_->SetDeviceInfo(ctx_, 256, cap_.file());
    table_->BeginRender(ctx_, MSG_RET, nullptr);
    table_->BeginProjection(ctx_);
  }
  void TearDown() override {
    // ctx_ is null if SetUp stopped early. The context goes while cap_ still lives, as members are
    // destroyed only after TearDown.
    if (ctx_) table_->DestroyContext(ctx_, MSG_RET, nullptr);
    StatementTest::TearDown();
  }
  JIX_VRML_CONTEXT *v() { return jix::vrml_of(ctx_); }

  // The text written from here on.
  std::string since(size_t from) { return cap_.text().substr(from); }
  // An offset into the text so far, to be passed to since() later. It goes through text(), so
  // output still waiting in the stream is counted too.
  size_t mark() { return cap_.text().size(); }

  // Finishes the world (trailer, open groups) and has Coin read it.
  void expect_readable() {
    // This ends the render, so a test calls it last, or begins a new render before drawing again.
    table_->FinishFrame(ctx_);
    table_->EndRender(ctx_, MSG_RET, nullptr);
    const std::string path = ::testing::TempDir() + "vrml_driver_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wrl";
    // The captured text lacks the header line a VRML file must start with, so it is added here.
    // The unnamed stream closes at the end of the statement, before the reader opens the file.
    std::ofstream(path) << "#VRML V2.0 utf8\n" << cap_.text();
    const std::string cmd = std::string(kReader) + " '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cap_.text();
  }

  // A 2-D polyline of n float vertices along x.
  std::string polyline(int n, JIX_LONG *conn, JIX_LONG conn_length, JIX_LONG strip, int shading,
                       UCHAR *hide = nullptr, JIX_LONG hide_count = 0, JIX_GR_COLOR *line_colours = nullptr) {
    // Vertex i is (i, 0). The array is a member, so the pointer in the descriptor stays good for
    // as long as the record is in use.
    verts_.assign(2 * n, 0.0f);
    for (int i = 0; i < n; ++i) verts_[2 * i] = static_cast<float>(i);
    // The braces set every field to zero or null, so whatever is not assigned below counts as not
    // given.
    JIX_DS_POLYLINE_DESC d{};
    d.vertices = verts_.data();
    d.vertex_type = 0;
    d.dimension = 2;
    d.n_vertices = n;
    d.conn = conn;
    d.conn_length = conn_length;
    d.strip = strip;
    d.hide_flags = hide;
    d.hide_count = hide_count;
    d.polyline_colors = line_colours;
    table_->SetShading(ctx_, shading);
    table_->SetStyle(ctx_, 1);
    void *rec = table_->CreatePolyline(ctx_, &d, 0, MSG_RET, nullptr);
    // Marked after the record is made, so the result holds only what drawing and destroying it
    // wrote.
    const size_t at = mark();
    table_->DrawPolyline(ctx_, rec, MSG_RET, nullptr);
    table_->DestroyPolyline(ctx_, rec, MSG_RET, nullptr);
    return since(at);
  }

  // A mesh of float vertices drawn in a style.
  std::string mesh(std::vector<float> vertices, int dimension, JIX_LONG *conn, JIX_LONG conn_length, int style,
                   int shading, JIX_DS_POLYGON_DESC extra = {}) {
    verts_ = std::move(vertices);
    // The caller's extras, such as hints, texture coordinates or colours, are kept; the geometry
    // fields are then overwritten from the arguments.
    JIX_DS_POLYGON_DESC d = extra;
    d.vertices = verts_.data();
    d.vertex_type = 0;
    d.dimension = dimension;
    // The array is flat: 9 floats of dimension 3 are 3 vertices.
    d.n_vertices = static_cast<JIX_LONG>(verts_.size()) / dimension;
    d.conn = conn;
    d.conn_length = conn_length;
    table_->SetShading(ctx_, shading);
    table_->SetStyle(ctx_, style);
    void *rec = table_->CreatePolygon(ctx_, &d, 0, MSG_RET, nullptr);
    const size_t at = mark();
    table_->DrawPolygon(ctx_, rec, MSG_RET, nullptr);
    table_->DestroyPolygon(ctx_, rec, MSG_RET, nullptr);
    return since(at);
  }

  // The coordIndex block of a shape, without its closing text.
  static std::string index_block(const std::string &shape) {
    // The block runs from the index list up to the coordinates. If either mark is missing the
    // result is empty, so a comparison fails and substr is never called with a bad position.
    const size_t a = shape.find("\t\tcoordIndex [\n");
    const size_t b = shape.find("\t\tcoord Coordinate");
    return a == std::string::npos || b == std::string::npos ? std::string() : shape.substr(a, b - a);
  }

  JIX_DS_TABLE *table_ = nullptr;
  JIX_DS_CONTEXT *ctx_ = nullptr;
  Capture cap_;
  std::vector<float> verts_;
};

TEST_F(VrmlDriver, IdentityAndQueries) {
  EXPECT_STREQ(table_->GetDeviceID(), "[VRML 2.0 Device][1.0][Talwen, Inc.][]");
  // The table must hold the exported function itself, not a wrapper round it.
  EXPECT_EQ(table_->DrawPolygon, &VRMLD_DrawPolygon);
  EXPECT_EQ(ctx_->style, 0);
  EXPECT_EQ(ctx_->front_buffer, 1);
  JIX_LONG max[4];
  table_->GetMaxDimensions(ctx_, max);
  EXPECT_EQ(max[2], 1600);
  EXPECT_EQ(max[3], 1200);
  const JIX_LONG bigger[4] = {3, 4, 800, 600};
  table_->SetDimensions(ctx_, bigger, MSG_RET, nullptr);
  JIX_LONG now[4];
  table_->GetDimensions(ctx_, now);
  // Only the size of the rectangle is taken: the origin 3 that was passed in comes back as 0,
  // while the width 800 stays.
  EXPECT_EQ(now[0], 0);
  EXPECT_EQ(now[2], 800);
  char text[32];
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 0, text, sizeof text), 1);
  EXPECT_STREQ(text, "JIX VRML DEVICE");
  // "JIX VRML DEVICE" needs 16 bytes with its terminator.
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 0, text, 15), 0);
  int pair[2] = {0, 0};
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 4, pair, sizeof pair), 1);
  EXPECT_EQ(pair[0], 1600);
  EXPECT_EQ(pair[1], 1200);
  // Four bytes are too few for this query, and the next one is refused although its buffer has
  // room for two ints. Both answer 0 and leave the decision to the caller.
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 3, pair, 4), 0);
  EXPECT_EQ(table_->GetDeviceInfo(ctx_, 16, pair, sizeof pair), 0);
}

TEST_F(VrmlDriver, FilledTriangleIndexLine) {
  // The list gives a count and then that many vertex numbers for each face, and -1 ends it. In the
  // written text the -1 ends one face instead.
  JIX_LONG conn[] = {3, 0, 1, 2, -1};
  const std::string s = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1);
  EXPECT_EQ(index_block(s), "\t\tcoordIndex [\n\t\t\t0,1,2,-1,\n\t\t\t\t\t\t]\n");
  EXPECT_NE(s.find("\t\tsolid FALSE\n"), std::string::npos);
  EXPECT_NE(s.find("\t\t\t0.000000 1.000000 0.000000,\n"), std::string::npos);
  // Culling shows up only as the solid field: TRUE allows a VRML viewer to leave out back faces,
  // FALSE makes it draw both sides.
  table_->SetCulling(ctx_, 1);
  EXPECT_NE(mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1).find("\t\tsolid TRUE\n"), std::string::npos);
  expect_readable();
}

TEST_F(VrmlDriver, PolylineIndexRuns) {
  JIX_LONG strip3[] = {3, 0, 1, 2, -1};
  // Each case feeds the same three vertices and names the index runs expected for them. Flat
  // shading breaks the strip into separate segments, so that each can have a colour of its own.
  // Without strip the vertices are taken two by two, and vertex 2 is left as a run of one. With no
  // list and a length of 1 the line returns to vertex 0.
  struct Case {
    const char *name;
    JIX_LONG *conn;
    JIX_LONG conn_length;
    JIX_LONG strip;
    int shading;
    const char *runs;
  } cases[] = {
      {"gouraud strip", strip3, 5, 1, 1, "\t\t\t0,1,2,-1,\n\t\t\t]\n"},
      {"flat strip", strip3, 5, 1, 0, "\t\t\t0,1,-1,\n\t\t\t1,2,-1,\n\t\t\t]\n"},
      {"pairs with an odd vertex", strip3, 5, 0, 1, "\t\t\t0,1,-1,\n\t\t\t2,-1,\n\t\t\t]\n"},
      {"closed without a list", nullptr, 1, 1, 1, "\t\t\t0,1,2,0,-1,\n\t\t\t]\n"},
  };
  for (const Case &c : cases) {
    const std::string s = polyline(3, c.conn, c.conn_length, c.strip, c.shading);
    EXPECT_EQ(index_block(s), std::string("\t\tcoordIndex [\n") + c.runs) << c.name;
    // Two-component vertices get the literal third value.
    EXPECT_NE(s.find("\t\t\t2.000000 0.000000 0.0,\n"), std::string::npos) << c.name;
  }
  expect_readable();
}

TEST_F(VrmlDriver, HiddenPartKeepsItsColour) {
  // Two parts of two vertices each, 0-1 and 1-2, and the end mark: 2 * 3 + 1 = 7 entries. The
  // flags and the colours have one entry for each part, not for each vertex.
  JIX_LONG conn[] = {2, 0, 1, 2, 1, 2, -1};
  UCHAR hide[] = {1, 0};
  UCHAR rgb[] = {255, 0, 0, 0, 0, 255};
  JIX_GR_COLOR colours{};
  colours.count = 2;
  colours.c.vector = rgb;
  const std::string s = polyline(3, conn, 7, 1, 1, hide, 2, &colours);
  EXPECT_EQ(index_block(s), "\t\tcoordIndex [\n\t\t\t1,2,-1,\n\t\t\t]\n");
  // An unlit line takes its colour from the shape's colour list, so the appearance is empty.
  EXPECT_NE(s.find("\tappearance Appearance {}\n"), std::string::npos);
  // Both parts have a colour; the drawn one's index is its part.
  EXPECT_NE(s.find("\t\t\tcolor [\n\t\t\t1.0000 0.0000 0.0000,\n\t\t\t0.0000 0.0000 1.0000,\n\t\t\t]\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("\t\tcolorPerVertex FALSE\n\t\tcolorIndex [\n\t\t\t1,\n\t\t]\n"), std::string::npos) << s;
  expect_readable();
}

TEST_F(VrmlDriver, HiddenEdgeInLineStyle) {
  JIX_LONG conn[] = {3, 0, 1, 2, -1};
  UCHAR hints[] = {0, 0, 1, 0, 0};  // the edge leaving vertex 1
  JIX_DS_POLYGON_DESC extra{};
  extra.hints = hints;
  // The hints run alongside the connectivity list, counts included: hints[2] belongs to conn[2],
  // which is vertex 1. Style 1 draws the outline 0-1, 1-2, 2-0, and without 1-2 it falls into the
  // runs 0,1 and 2,0.
  const std::string s = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 1, 1, extra);
  EXPECT_EQ(index_block(s), "\t\tcoordIndex [\n\t\t\t0,1,-1,\n\t\t\t2,0,-1,\n\t\t\t]\n");
  expect_readable();
}

TEST_F(VrmlDriver, FlatNormalsOneIndexPerFace) {
  // Two triangles over four vertices: 4 + 4 + 1 = 9 entries. Both turn the same way, so both
  // normals point along +z.
  JIX_LONG conn[] = {3, 0, 1, 2, 3, 1, 3, 2, -1};
  const std::string s = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 3, conn, 9, 2, 0);
  // With flat shading the normal belongs to the face, so there are two indices for six corners.
  EXPECT_NE(s.find("\t\tnormalPerVertex FALSE\n\t\tnormalIndex [\n\t\t\t0,\n\t\t\t1,\n\t\t\t]\n"), std::string::npos)
      << s;
  // Computed normals are written unit length.
  EXPECT_NE(s.find("\t\t\tvector [\n\t\t\t0.000000 0.000000 1.000000,\n"), std::string::npos) << s;
  expect_readable();
}

TEST_F(VrmlDriver, PaddedTextureCoordinatesAreScaled) {
  JIX_LONG conn[] = {3, 0, 1, 2, -1};
  float tc[] = {0, 0, 0.5f, 0, 0.5f, 0.5f};
  JIX_DS_POLYGON_DESC extra{};
  extra.tex_coords = tc;
  // The texture fields of the context are set by hand, so no texture has to be made for this test.
  // 100 x 50 is not a power of two in either direction; padded it becomes 128 x 64.
  v()->tex_width = 100;
  v()->tex_height = 50;
  v()->tex_coord_scale = 1;
  // Coordinates given for the padded size must be stretched to reach the same texel of the
  // unpadded image: 0.5 * 1.28 = 0.64. With the scale switched off they are written as given.
  const std::string s = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1, extra);
  // 128 / 100 and 64 / 50 are both 1.28.
  EXPECT_NE(s.find("\t\t\t0.640000 0.640000,\n"), std::string::npos) << s;
  v()->tex_coord_scale = 0;
  EXPECT_NE(mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1, extra).find("\t\t\t0.500000 0.500000,\n"),
            std::string::npos);
}

TEST_F(VrmlDriver, LitMaterials) {
  JIX_LONG conn[] = {3, 0, 1, 2, -1};
  UCHAR rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  JIX_GR_COLOR colours{};
  colours.count = 3;
  colours.c.vector = rgb;
  JIX_DS_POLYGON_DESC extra{};
  extra.vert_colors = &colours;
  // Red is the low byte of a packed colour: 0x99, 0x66, 0x33 are 153, 102 and 51, which over 255
  // give the 0.6, 0.4 and 0.2 expected further down.
  table_->SetColor(ctx_, 0x00336699, 0);
  table_->SetLighting(ctx_, 1, 0);
  // With colours at the vertices the material gives off no light of its own, so the current colour
  // set above must not appear as the emissive one.
  const std::string coloured = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1, extra);
  EXPECT_NE(coloured.find("\t\t\tspecularColor 1.0000 1.0000 1.0000\n\t\t\temissiveColor 0.0000 0.0000 0.0000\n"),
            std::string::npos)
      << coloured;
  // No lights drawn yet: the ambient of the view is (1, 1, 1).
  EXPECT_NE(coloured.find("\t\t\tambientIntensity 1.0000\n\t\t\tshininess 0.1953\n"), std::string::npos) << coloured;
  // Without vertex colours the emissive colour is the current colour.
  const std::string plain = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1);
  EXPECT_NE(plain.find("\t\t\temissiveColor 0.6000 0.4000 0.2000\n"), std::string::npos) << plain;
  const float at[3] = {0, 0, 0};
  const double loc[3] = {0, 0, 5};
  void *light = table_->CreatePointLight(ctx_, 1.0f, at, 0x00FFFFFF, loc, 0, MSG_RET, nullptr);
  table_->DrawLight(ctx_, light, MSG_RET, nullptr);
  table_->DestroyLight(ctx_, light, MSG_RET, nullptr);
  // One drawn light is enough to end the default ambient of 1. A point light adds nothing to the
  // ambient, so it falls to 0.
  EXPECT_NE(mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1).find("\t\t\tambientIntensity 0.0000\n"),
            std::string::npos);
  expect_readable();
}

TEST_F(VrmlDriver, SevenLightsAView) {
  const float att[3] = {1, 0, 0};
  const double loc[3] = {1, 2, 3};
  // Eight lights are drawn and none fails, but the eighth writes no node. A light's text is
  // written when it is drawn, so its record can be destroyed straight afterwards.
  for (int i = 0; i < 8; ++i) {
    void *l = table_->CreatePointLight(ctx_, 0.5f, att, 0x00FFFFFF, loc, 0, MSG_RET, nullptr);
    table_->DrawLight(ctx_, l, MSG_RET, nullptr);
    table_->DestroyLight(ctx_, l, MSG_RET, nullptr);
  }
  const std::string s = cap_.text();
  size_t count = 0;
  for (size_t p = s.find("PointLight {"); p != std::string::npos; p = s.find("PointLight {", p + 1)) ++count;
  EXPECT_EQ(count, 7u);
  EXPECT_NE(s.find("PointLight {\n\tcolor 1.0000 1.0000 1.0000\n\tlocation 1.000000 2.000000 3.000000\n"
                   "\tradius 1e+37\n\tattenuation 1.000000 0.000000 0.000000\n\tintensity 0.500000\n}\n"),
            std::string::npos);
  // The next view starts counting again.
  table_->BeginProjection(ctx_);
  void *l = table_->CreatePointLight(ctx_, 0.5f, att, 0x00FFFFFF, loc, 0, MSG_RET, nullptr);
  const size_t at = mark();
  table_->DrawLight(ctx_, l, MSG_RET, nullptr);
  table_->DestroyLight(ctx_, l, MSG_RET, nullptr);
  EXPECT_NE(since(at).find("PointLight {"), std::string::npos);
  expect_readable();
}

TEST_F(VrmlDriver, DirectionsOfNoLengthGetTheDefault) {
  const float att[3] = {1, 0, 0};
  const double zero[3] = {0, 0, 0}, along_x[3] = {2, 0, 0};
  const float fzero[3] = {0, 0, 0};
  // A vector of length 0 cannot be made unit length; dividing by it would put nan in the file. The
  // second light's vector has length 2, to show that a usable one is scaled to 1 and negated.
  void *d = table_->CreateDirectedLight(ctx_, 1.0f, att, 0x00FFFFFF, zero, 0, MSG_RET, nullptr);
  void *x = table_->CreateDirectedLight(ctx_, 1.0f, att, 0x00FFFFFF, along_x, 0, MSG_RET, nullptr);
  void *s = table_->CreateSpotLight(ctx_, 1.0f, att, 0x00FFFFFF, zero, fzero, 30.0f, 0.0f, 0, MSG_RET, nullptr);
  for (void *l : {d, x, s}) {
    table_->DrawLight(ctx_, l, MSG_RET, nullptr);
    table_->DestroyLight(ctx_, l, MSG_RET, nullptr);
  }
  const std::string text = cap_.text();
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  EXPECT_NE(text.find("DirectionalLight {\n\tcolor 1.0000 1.0000 1.0000\n\tdirection 0.000000 0.000000 -1.000000\n"),
            std::string::npos);
  // A given direction is the one the light comes from (the zeros keep
  // their sign of the negation).
  EXPECT_NE(text.find("\tdirection -1.000000 -0.000000 -0.000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SpotLight {"), std::string::npos);
  // The cut-off angle is given in degrees and written in radians: 30 * pi / 180 = 0.523599.
  EXPECT_NE(text.find("\tcutOffAngle 0.523599\n"), std::string::npos);
  expect_readable();
}

TEST_F(VrmlDriver, FogOnlyForDifferentPlanes) {
  // Equal planes mean no depth cue, so neither a fog node nor its route may be written, while the
  // route for the navigation stays.
  table_->SetDepthCue(ctx_, 1.0, 1.0, 0x00FF0000);
  table_->FinishFrame(ctx_);
  std::string s = cap_.text();
  EXPECT_EQ(s.find("Fog"), std::string::npos);
  EXPECT_NE(s.find("ROUTE JIX_VIEW.isBound TO JIX_NAVIGATION.set_bind\n"), std::string::npos);
  const size_t at = mark();
  // The planes now differ. The cue colour has only its high byte set, and as red is the low byte
  // that is pure blue, written as 0 0 1.
  table_->SetDepthCue(ctx_, 0.0, 1.0, 0x00FF0000);
  table_->FinishFrame(ctx_);
  s = since(at);
  EXPECT_NE(s.find("DEF JIX_FOG Fog {\n\tfogType \"LINEAR\"\n\tvisibilityRange 1e+37\n"
                   "\tcolor 0.0000 0.0000 1.0000\n}\n"),
            std::string::npos);
  // The fog takes effect by being bound together with the viewpoint, so the node needs this route
  // as well.
  EXPECT_NE(s.find("ROUTE JIX_VIEW.isBound TO JIX_FOG.set_bind\n"), std::string::npos);
  expect_readable();
}

TEST_F(VrmlDriver, DefAndUseNames) {
  // Each call takes the next number, padded to six digits, and the USE name has to be spelled the
  // same way to refer to it.
  EXPECT_STREQ(VRMLD_MakeDefName(), "DEF JIXdef_000000");
  EXPECT_STREQ(VRMLD_MakeDefName(), "DEF JIXdef_000001");
  EXPECT_STREQ(VRMLD_MakeUseName(1), "USE JIXdef_000001");
  // A new render starts the numbering again, so the names in one file do not depend on what was
  // drawn into an earlier one.
  table_->EndRender(ctx_, MSG_RET, nullptr);
  table_->BeginRender(ctx_, MSG_RET, nullptr);
  EXPECT_STREQ(VRMLD_MakeDefName(), "DEF JIXdef_000000");
}

// ---- Images and textures ------------------------------------------------------------

// An image descriptor of bytes, pixel interleaved.
JIX_GR_IMAGE_DESC image_desc(UCHAR *data, int w, int h, int channels) {
  // Describes the caller's buffer without copying it. Rows follow each other with no padding, so a
  // row is w * channels bytes long; the fields left at zero mean plain colour values, interleaved
  // by pixel.
  JIX_GR_IMAGE_DESC d{};
  d.data = data;
  d.width = w;
  d.height = h;
  d.channels = channels;
  d.row_length = w * channels;
  d.data_type = JIX_TYP_BYTE;
  return d;
}

TEST_F(VrmlDriver, PixelTextures) {
  // A pixel is written as one hexadecimal number with two digits for each channel. With alpha the
  // last byte is scaled by the context's alpha: 200 * 0.5 = 100 = 0x64, and 255 * 0.5 = 127.5 is
  // rounded up to 0x80.
  struct Case {
    const char *name;
    std::vector<UCHAR> pixels;
    int w, h, channels;
    float alpha;
    const char *text;
  } cases[] = {
      {"2 x 1 RGB",
       {255, 0, 0, 0, 255, 16},
       2,
       1,
       3,
       1.0f,
       "\t\ttexture PixelTexture {\n\t\t\timage 2 1 3\n 0xFF0000 0x00FF10\n\t\t}\n"},
      {"alpha times the current alpha",
       {1, 2, 3, 200},
       1,
       1,
       4,
       0.5f,
       "\t\ttexture PixelTexture {\n\t\t\timage 1 1 4\n 0x01020364\n\t\t}\n"},
      {"grey and alpha", {7, 255}, 1, 1, 2, 0.5f, "\t\ttexture PixelTexture {\n\t\t\timage 1 1 2\n 0x0780\n\t\t}\n"},
  };
  for (Case &c : cases) {
    JIX_GR_IMAGE_DESC d = image_desc(c.pixels.data(), c.w, c.h, c.channels);
    void *img = table_->CreateImage(ctx_, &d, nullptr, nullptr, MSG_RET, nullptr);
    ASSERT_NE(img, nullptr) << c.name;
    // Set after the image was made, so the alpha that counts is the one in force when the image is
    // drawn.
    ctx_->alpha = c.alpha;
    const float corners[6] = {0, 0, 0, 1, 1, 0};
    const size_t at = mark();
    table_->DrawImage(ctx_, img, corners, nullptr, nullptr);
    const std::string shape = since(at);
    EXPECT_NE(shape.find(c.text), std::string::npos) << c.name << "\n" << shape;
    EXPECT_NE(shape.find("\t\t\t1.000000 1.000000 0.000000\n"), std::string::npos) << shape;
    table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
  }
  // 20 RGB pixels of 9 characters: the line breaks once the count passes 70.
  std::vector<UCHAR> row(60, 0xAB);
  // Three channels carry no alpha, so the 0.5 left behind by the last case does not show in these
  // pixels.
  JIX_GR_IMAGE_DESC d = image_desc(row.data(), 20, 1, 3);
  void *img = table_->CreateImage(ctx_, &d, nullptr, nullptr, MSG_RET, nullptr);
  const float corners[6] = {0, 0, 0, 1, 1, 0};
  const size_t at = mark();
  table_->DrawImage(ctx_, img, corners, nullptr, nullptr);
  std::string eight;
  // Seven pixels are 63 characters and eight are 72, the first count above 70, so a line holds
  // eight. Twenty pixels make lines of 8, 8 and 4.
  for (int i = 0; i < 8; ++i) eight += " 0xABABAB";
  EXPECT_NE(
      since(at).find("\t\t\timage 20 1 3\n" + eight + "\n" + eight + "\n 0xABABAB 0xABABAB 0xABABAB 0xABABAB\n"),
      std::string::npos)
      << since(at);
  table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
  expect_readable();
}

TEST_F(VrmlDriver, ImagesFlipAndRefuse) {
  // Three rows, top first: the flip keeps the middle row.
  UCHAR rows[] = {1, 2, 3};
  JIX_GR_IMAGE_DESC d = image_desc(rows, 1, 3, 1);
  JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
  opts[JIX_GR_IMAGE_OPT_ORDER] = 1;
  // The slot returns an untyped handle. The cast lets the test look at the stored pixels without
  // drawing them.
  auto *img = static_cast<JIX_VRML_IMAGE *>(table_->CreateImage(ctx_, &d, nullptr, opts, MSG_RET, nullptr));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pixels[0], 3);
  EXPECT_EQ(img->pixels[1], 2);
  EXPECT_EQ(img->pixels[2], 1);
  table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
  // A line-interleaved image is packed pixel after pixel.
  UCHAR planes[] = {10, 11, 20, 21, 30, 31};  // one row of two pixels: its reds, greens, blues
  JIX_GR_IMAGE_DESC li = image_desc(planes, 2, 1, 3);
  // In this layout a row holds one run for each channel, two bytes long here, so row_length is 2
  // and not 6. Pixel 0 collects 10, 20, 30 from the starts of the three runs.
  li.interleave = 1;
  li.row_length = 2;
  img = static_cast<JIX_VRML_IMAGE *>(table_->CreateImage(ctx_, &li, nullptr, nullptr, MSG_RET, nullptr));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(std::vector<UCHAR>(img->pixels, img->pixels + 6), (std::vector<UCHAR>{10, 20, 30, 11, 21, 31}));
  table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
  struct Case {
    const char *name;
    int tiling;
    JIX_LONG type;
    int code;
  } cases[] = {{"tiled", 1, JIX_TYP_BYTE, -848}, {"float data", 0, JIX_TYP_FLOAT, -854}};
  for (const Case &c : cases) {
    // The descriptor and the options are made afresh for each case, so each refusal has just one
    // cause.
    JIX_GR_IMAGE_DESC bad = image_desc(rows, 1, 3, 1);
    bad.data_type = c.type;
    JIX_LONG o[JIX_GR_IMAGE_OPT_COUNT] = {};
    o[JIX_GR_IMAGE_OPT_TILING] = c.tiling;
    JIX_ERRSTATE es{};
    // With MSG_SUPPRESS the refusal is a null result, and its code is left in es to be compared.
    EXPECT_EQ(table_->CreateImage(ctx_, &bad, nullptr, o, MSG_SUPPRESS, &es), nullptr) << c.name;
    EXPECT_EQ(es.global_code, c.code) << c.name;
  }
}

TEST_F(VrmlDriver, HandedOverPixelsAreFreedOnce) {
  // Runs once for an image that is accepted and once for one that is refused as tiled, since
  // handing over the buffer binds the slot on both paths.
  for (int tiling : {0, 1}) {
    // The slot will free this buffer, so it has to come from the library's own allocator. 2 x 2
    // pixels of 3 channels are 12 bytes.
    auto *data = static_cast<UCHAR *>(JIX_MemAllocErrstate(12, "image data", MSG_RET, nullptr));
    std::memset(data, 7, 12);
    JIX_GR_IMAGE_DESC d = image_desc(data, 2, 2, 3);
    JIX_LONG opts[JIX_GR_IMAGE_OPT_COUNT] = {};
    opts[JIX_GR_IMAGE_OPT_HANDOVER] = 1;
    opts[JIX_GR_IMAGE_OPT_TILING] = tiling;
    JIX_ERRSTATE es{};
    auto *img = static_cast<JIX_VRML_IMAGE *>(table_->CreateImage(ctx_, &d, nullptr, opts, MSG_SUPPRESS, &es));
    // The slot freed the buffer it was given (the sanitizers see a leak or
    // a second free); its copy stays.
    EXPECT_EQ(d.data, nullptr);
    if (tiling) {
      EXPECT_EQ(img, nullptr);
      continue;
    }
    ASSERT_NE(img, nullptr);
    // The buffer handed over is already gone, so the last byte can only be read from the image's
    // own copy.
    EXPECT_EQ(img->pixels[11], 7);
    table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
  }
}

TEST_F(VrmlDriver, IndexedImageWithoutTableWritesNothing) {
  UCHAR idx[] = {0, 1};
  JIX_GR_IMAGE_DESC d = image_desc(idx, 2, 1, 1);
  d.format = 1;
  void *img = table_->CreateImage(ctx_, &d, nullptr, nullptr, MSG_RET, nullptr);
  ASSERT_NE(img, nullptr);
  // A palette that does not exist: the lookup table cannot be read.
  ctx_->palette = 987654;
  JIX_GR_DRAW_IMAGE_ARGS args{};
  args.action = MSG_SUPPRESS;
  const float corners[6] = {0, 0, 0, 1, 1, 0};
  JIX_ERRSTATE es{};
  size_t at = mark();
  // The table has to be read before the first character of the shape is written, or a failure
  // would leave half a node in the file. The error is in es, and no pixels stay behind in the
  // context.
  table_->DrawImage(ctx_, img, corners, &args, &es);
  EXPECT_EQ(since(at), "");
  EXPECT_NE(es.global_code, 0);
  EXPECT_EQ(v()->tex_pixels, nullptr);
  // With the destination's own grey table the indices become colours.
  ctx_->palette = 0;
  ctx_->n_colors = 256;
  at = mark();
  table_->DrawImage(ctx_, img, corners, &args, &es);
  EXPECT_NE(since(at).find("\t\t\timage 2 1 3\n 0x000000 0x010101\n"), std::string::npos) << since(at);
  table_->DestroyImage(ctx_, img, MSG_RET, nullptr);
  expect_readable();
}

TEST_F(VrmlDriver, TexturesGoIntoFilledMeshes) {
  // A 2 x 2 RGB texture, rows bottom first, the red channel masked off.
  UCHAR texels[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  JIX_GR_TEXTURE desc{};
  desc.texels = texels;
  desc.width = 2;
  desc.height = 2;
  desc.channels = 3;
  desc.row_length = 6;
  desc.type = JIX_TYP_BYTE;
  int owned = 0;
  // In this mask red is the high byte, unlike in the colours passed to SetColor, so 0x00FFFF keeps
  // green and blue.
  void *tex = table_->CreateTexture(ctx_, &desc, &owned, 1, 0, 0x00FFFF, 2, MSG_RET, nullptr);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(texels[0], 10);  // the caller's texels stay as they were
  JIX_MESA_SET_TEXTURE_ARGS args{};
  args.exact = 1;
  // The texture stays current for the meshes that follow, until it is replaced. This call also
  // switches on the scaling of texture coordinates that another test sets by hand.
  table_->SetTexture(ctx_, tex, &args, nullptr);
  EXPECT_EQ(v()->tex_coord_scale, 1);
  JIX_LONG conn[] = {3, 0, 1, 2, -1};
  // The first pixel written is the first of the second row, 70, 80, 90: without red it is
  // 0x00505A, as 80 is 0x50 and 90 is 0x5A.
  const std::string s = mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1);
  // Flipped rows, red removed.
  EXPECT_NE(s.find("\t\t\timage 2 2 3\n 0x00505A 0x006E78 0x00141E 0x00323C\n"), std::string::npos) << s;
  // The texture is taken out of use before it is destroyed, and a mesh drawn afterwards must be
  // free of it.
  table_->SetTexture(ctx_, nullptr, nullptr, nullptr);
  EXPECT_EQ(mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3, conn, 5, 2, 1).find("PixelTexture"), std::string::npos);
  table_->DestroyTexture(ctx_, tex, MSG_RET, nullptr);
  expect_readable();
}

// ---- Transforms -------------------------------------------------------------------

// translation . scale . rotation (about an axis, radians), column-major.
std::vector<double> compose(const double t[3], const double s[3], const double r[4]) {
  // The axis may have any length except 0, which would divide by zero; rebuild() therefore starts
  // with the z axis and an angle of 0.
  const double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const double x = r[0] / len, y = r[1] / len, z = r[2] / len, c = std::cos(r[3]), sn = std::sin(r[3]), k = 1 - c;
  const double R[3][3] = {{c + x * x * k, x * y * k - z * sn, x * z * k + y * sn},
                          {y * x * k + z * sn, c + y * y * k, y * z * k - x * sn},
                          {z * x * k - y * sn, z * y * k + x * sn, c + z * z * k}};
  // The scale is applied after the rotation, so it multiplies whole rows of R. Element (row, col)
  // is stored at 4 * col + row, which puts the translation at 12 to 14.
  std::vector<double> out(16, 0.0);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[4 * col + row] = s[row] * R[row][col];
  for (int i = 0; i < 3; ++i) out[12 + i] = t[i];
  out[15] = 1;
  return out;
}

// Rebuilds the matrix from the fields of the groups of text.
std::vector<double> rebuild(const std::string &text) {
  // The starting values are those of the identity, because a field with no effect has no group in
  // the text: a pure shift writes only a translation.
  double t[3] = {0, 0, 0}, s[3] = {1, 1, 1}, r[4] = {0, 0, 1, 0};
  std::smatch m;
  // The pattern knows no exponent, so the fields have to be written as plain decimals. Only the
  // first match of each field is used, so the text may hold the groups of one matrix only.
  const std::string num = "(-?[0-9.]+)";
  if (std::regex_search(text, m, std::regex("translation " + num + " " + num + " " + num)))
    for (int i = 0; i < 3; ++i) t[i] = std::stod(m[i + 1]);
  if (std::regex_search(text, m, std::regex("scale " + num + " " + num + " " + num)))
    for (int i = 0; i < 3; ++i) s[i] = std::stod(m[i + 1]);
  if (std::regex_search(text, m, std::regex("rotation " + num + " " + num + " " + num + " " + num)))
    for (int i = 0; i < 4; ++i) r[i] = std::stod(m[i + 1]);
  return compose(t, s, r);
}

TEST_F(VrmlDriver, TransformGroupsRebuildTheMatrix) {
  // The fixed seed makes each run test the same matrices.
  std::mt19937 rng(91);
  // The scales stay positive, so a matrix never contains a mirroring, which the three fields could
  // split in more than one way.
  std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
  const double kPi = 3.14159265358979323846;
  std::vector<std::array<double, 4>> rotations;
  const double arbitrary[3] = {0.48, -0.6, 0.64};
  // Near 0 and near pi the sine of the angle all but vanishes, and the part of the matrix that
  // normally gives the axis goes with it. Each angle is tried about the three main axes and one
  // slanted unit axis.
  for (double angle : {0.0, 1e-4, kPi - 1e-4, kPi}) {
    rotations.push_back({1, 0, 0, angle});
    rotations.push_back({0, 1, 0, angle});
    rotations.push_back({0, 0, 1, angle});
    rotations.push_back({arbitrary[0], arbitrary[1], arbitrary[2], angle});
  }
  for (int i = 0; i < 40; ++i) {
    double a[3] = {u(rng), u(rng), u(rng)};
    const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // u + 1 lies between 0 and 2, so the angles cover the whole turn, including those above pi.
    rotations.push_back({a[0] / len, a[1] / len, a[2] / len, kPi * (u(rng) + 1.0)});
  }
  for (const auto &r : rotations) {
    const double t[3] = {u(rng) * 5, u(rng) * 5, u(rng) * 5};
    const double s[3] = {pos(rng), pos(rng), pos(rng)};
    const std::vector<double> m = compose(t, s, r.data());
    const size_t at = mark();
    // The push and the pop enclose each matrix, so its groups are closed before the next one
    // starts and do not pile up.
    table_->PushMatrix(ctx_, MSG_RET, nullptr);
    table_->MultMatrix(ctx_, m.data());
    const std::string groups = since(at);
    table_->PopMatrix(ctx_, MSG_RET, nullptr);
    EXPECT_EQ(groups.find("nan"), std::string::npos) << groups;
    const std::vector<double> back = rebuild(groups);
    double worst = 0;
    // The error is measured against the larger of 1 and the element itself, so small elements are
    // not judged more strictly than the rounded numbers in the text allow.
    for (int k = 0; k < 16; ++k)
      worst = std::fmax(worst, std::fabs(back[k] - m[k]) / std::fmax(1.0, std::fabs(m[k])));
    EXPECT_LT(worst, 1e-5) << "axis " << r[0] << " " << r[1] << " " << r[2] << " angle " << r[3] << "\n" << groups;
  }
  expect_readable();
}

TEST_F(VrmlDriver, GroupsOpenAndClose) {
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  size_t at = mark();
  // A matrix without effect opens no group, so there is nothing for a later pop to close either.
  table_->MultMatrix(ctx_, identity);
  EXPECT_EQ(since(at), "");
  double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  table_->PushMatrix(ctx_, MSG_RET, nullptr);
  at = mark();
  table_->MultMatrix(ctx_, shift);
  EXPECT_EQ(since(at), "Transform {\n\ttranslation 1.000000 2.000000 3.000000\n\tchildren [ \n");
  const double t[3] = {1, 2, 3}, s[3] = {2, 2, 2}, r[4] = {0, 0, 1, 0.5};
  // Shift, scale and rotation are all present, so this matrix opens three groups at one level.
  const std::vector<double> all = compose(t, s, r);
  table_->PushMatrix(ctx_, MSG_RET, nullptr);
  table_->MultMatrix(ctx_, all.data());
  at = mark();
  table_->PopMatrix(ctx_, MSG_RET, nullptr);
  // A pop closes as many groups as were opened at its level, here three. The single group of the
  // shift belongs to the level below and is closed by the next pop.
  EXPECT_EQ(since(at), "] }\n] }\n] }\n");
  at = mark();
  table_->PopMatrix(ctx_, MSG_RET, nullptr);
  EXPECT_EQ(since(at), "] }\n");
  // Unbalanced pops below the outermost level write nothing.
  at = mark();
  for (int i = 0; i < 3; ++i) table_->PopMatrix(ctx_, MSG_RET, nullptr);
  EXPECT_EQ(since(at), "");
  EXPECT_EQ(jix::vrml_state().level, 0);
  // Groups left open are closed by the end of the draw.
  table_->MultMatrix(ctx_, shift);
  at = mark();
  table_->EndRender(ctx_, MSG_RET, nullptr);
  EXPECT_EQ(since(at), "] }\n");
  // expect_readable() ends a render of its own, so a new one must be open by then.
  table_->BeginRender(ctx_, MSG_RET, nullptr);
  // Pushes past the deepest level stay there.
  for (int i = 0; i < 300; ++i) table_->PushMatrix(ctx_, MSG_RET, nullptr);
  // The level stops at 255 although 300 pushes were made. The 300 pops that follow bring it back
  // to 0, and the surplus ones have no effect.
  EXPECT_EQ(jix::vrml_state().level, 255);
  for (int i = 0; i < 300; ++i) table_->PopMatrix(ctx_, MSG_RET, nullptr);
  EXPECT_EQ(jix::vrml_state().level, 0);
  expect_readable();
}

}  // namespace
