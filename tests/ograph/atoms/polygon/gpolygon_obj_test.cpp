// The polygon object at the C level: its instance layout, its drawing on a
// recording destination (the device polygon it describes, the exact order of
// the device calls and of the state set back), the draw-time refusals, the
// computed normals, textures, palette changes, shared data and reference
// counts, and the upgrade of instances restored from older files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/image/gimage.hpp"
#include "ograph/atoms/polygon/gpolygon.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// The text of the last message, without the line breaks of printing.
std::string error_message() {
  // The text is read by its explicit length, and a message of length 0 gives an empty string
  // without touching the character pointer.
  const JIX_STRING &m = jix::error_state().fields.msg;
  return m.slen > 0 ? std::string(m.s, static_cast<size_t>(m.slen)) : std::string();
}

// What CreatePolygon was handed.
struct Described {
  // Holds copies of the arrays, so a test can still compare them after the descriptor is gone.
  // Vertices are widened to double so that one list of literals serves FLOAT and DOUBLE meshes;
  // the precision field says which type came in. The flags are the separate argument of the call,
  // not a descriptor field.
  JIX_LONG precision, n_coords, n_vertices;
  std::vector<double> vertices;
  std::vector<JIX_LONG> conn;
  bool has_normals, has_vertex_colors, has_part_colors, has_texture_coords;
  JIX_ULONG flags;
};
// One entry per CreatePolygon call, in call order, so its size counts the builds. SetUp empties it
// but draw() does not: a size that stays the same over two draws means the device polygon was
// reused.
std::vector<Described> g_polygons;

// The handle given back for a device polygon. It carries the hints array only when ownership came
// with it, otherwise null, so that destroying it frees exactly what was handed over.
struct MockPolygon {
  UCHAR *hints;
};

// Stands in for CreatePolygon: copies the descriptor into g_polygons and returns a small handle
// that mock_destroy later frees.
void *mock_create(JIX_DS_CONTEXT *, void *desc_in, JIX_ULONG flags, int, JIX_ERRSTATE *) {
  const auto *d = static_cast<const JIX_GR_POLYGON_DESC *>(desc_in);
  // The optional arrays are recorded only as present or absent; the tests that need the values of
  // the normals read them from the heap variable instead.
  Described r{d->precision,
              d->n_coords,
              d->n_vertices,
              {},
              {},
              d->normals != nullptr,
              d->vertex_colors != nullptr,
              d->part_colors != nullptr,
              d->texture_coords != nullptr,
              flags};
  // Coordinates are interleaved per vertex, so a 2-D triangle has 2 x 3 = 6 values and a 3-D one
  // 9.
  const JIX_LONG n = d->n_coords * d->n_vertices;
  for (JIX_LONG i = 0; i < n; ++i)
    r.vertices.push_back(d->precision ? static_cast<const double *>(d->vertices)[i]
                                      : static_cast<const float *>(d->vertices)[i]);
  // The copy takes the raw list with its vertex counts, as in 3, 0, 1, 2 for one triangle. A mesh
  // without a list leaves conn empty.
  if (d->connectivity) r.conn.assign(d->connectivity, d->connectivity + d->conn_length);
  g_polygons.push_back(r);
  auto *p = static_cast<MockPolygon *>(JIX_MemAlloc(sizeof(MockPolygon), "mock polygon", MSG_LONGJMP));
  // With the OWN_HINTS flag the receiver has to free the hints; without it they still belong to
  // the caller, and freeing them here would be a second free.
  p->hints = (flags & JIX_MESA_POLY_OWN_HINTS) ? d->hints : nullptr;
  return p;
}

// Counterpart of mock_create. The hints go first because their pointer is stored in the handle
// that is freed after them.
int mock_destroy(JIX_DS_CONTEXT *, void *poly, int, JIX_ERRSTATE *) {
  auto *p = static_cast<MockPolygon *>(poly);
  if (p->hints) JIX_MemFree(p->hints, "polygon hints", MSG_RET);
  JIX_MemFree(p, "mock polygon", MSG_RET);
  return 1;
}

// Fixture with a 64 x 64 recording destination and a view object v. Tests make polygons by
// statements, draw them through drawself, and then look at the call log, at g_polygons, or
// straight into the instance data.
class GrPolygon : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest", 64, 64);
    // Both entries have to be replaced together: mock_destroy reads the handle as a MockPolygon,
    // which holds only for handles that mock_create allocated.
    dest_->rec().table()->CreatePolygon = mock_create;
    dest_->rec().table()->DestroyPolygon = mock_destroy;
    g_polygons.clear();
    run("v = obj_new('JIXgrView')");
  }
  void TearDown() override { dest_.reset(); }

  // Draws the named object once and returns the device calls of that draw alone, since the log is
  // emptied first. The object keeps its device polygon between calls, so CreatePolygon appears
  // only when something had to be built. Draws expected to fail go through code_of instead and
  // must clear the log themselves.
  std::vector<std::string> draw(const char *var = "p") {
    dest_->rec().clear();
    run((std::string(var) + "->drawself, dest, v").c_str());
    return dest_->rec().names();
  }
  // Gives a reference to a tag inside the live instance, found by name in its structure
  // definition, so tests can read and also overwrite fields. T must have the tag's own type, as
  // nothing checks it, and the reference is good only while the object exists.
  template <class T> static T &field(const char *var, const char *tag) {
    JIX_HEAPVAR *obj = hv_of(var);
    const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
    return *reinterpret_cast<T *>(obj->var.value.s.arr->data + off);
  }
  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

TEST_F(GrPolygon, ViewMatchesTheClassLayout) {
  run("p = obj_new('JIXgrPolygon')");
  JIX_HEAPVAR *obj = hv_of("p");
  // The tags are looked up in the whole instance, whereas the view starts at the polygon's own
  // part of it. Comparing addresses rather than offsets allows for the parts of other classes in
  // front.
  const auto *base = reinterpret_cast<const UCHAR *>(jix::gr_polygon_part(obj));
  const struct {
    const char *tag;
    size_t offset;
  } tags[] = {{"JIXGRPOLYGONVERSION", offsetof(jix::GrPolygonView, version)},
              {"DATA", offsetof(jix::GrPolygonView, data)},
              {"FILLPATTERN", offsetof(jix::GrPolygonView, fillpattern)},
              {"POLYGONFLAGS", offsetof(jix::GrPolygonView, polygonflags)},
              {"SHADERANGE", offsetof(jix::GrPolygonView, shaderange)},
              {"TXTRMAP", offsetof(jix::GrPolygonView, txtrmap)},
              {"EMISSION", offsetof(jix::GrPolygonView, emission)},
              {"SHININESS", offsetof(jix::GrPolygonView, shininess)},
              {"STENCIL_BUFFER_FILL", offsetof(jix::GrPolygonView, stencil_buffer_fill)},
              {"JIXGRPOLYGON_BOTTOM", offsetof(jix::GrPolygonView, bottom)}};
  // A tag added, removed or resized in only one of the two definitions shifts the tags behind it,
  // and the failure names the first of the sampled tags that moved.
  for (const auto &t : tags) {
    const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, t.tag, MSG_LONGJMP, nullptr);
    EXPECT_EQ(obj->var.value.s.arr->data + off, base + t.offset) << t.tag;
  }
  EXPECT_EQ(jix::gr_polygon_part(obj)->version, 851);
}

// The seventeen steps of a draw with every optional state set, and the
// state set back after it.
TEST_F(GrPolygon, DeviceCallsInOrder) {
  run("pat = obj_new('JIXgrPattern', 1)");
  run("p = obj_new('JIXgrPolygon', [[0,0,0],[1,0,0],[1,1,0],[0,1,1]], POLYGONS=[4,0,1,2,3], BOTTOM=[9,8,7], "
      "REJECT=1, DEPTH_OFFSET=2, THICK=3, SHADING=1, STYLE=1, HIDDEN_LINES=1, LINESTYLE=2, FILL_PATTERN=pat, "
      "ALPHA_CHANNEL=0.5, ANTIALIAS=2, STENCIL_BUFFER_FILL=1, SHININESS=40, AMBIENT=[1,2,3], TEXTURE_MAP=pat)");
  const std::vector<std::string> want = {
      "PushName", "SetLighting", "SetThick", "SetTexture", "SetShading", "SetStyle", "SetCulling", "SetBottomColor",
      "SetDepthOffset", "SetShininess", "SetAmbient", "SetDiffuse", "SetSpecular", "SetEmission", "SetAlphaChannel",
      "SetAntialias", "SetStencilBufferFill", "SetLineStyle", "SetFillPattern", "DrawPolygon", "PopName",
      // set back
      "SetAlphaChannel", "SetFillPattern", "SetLineStyle", "SetTexture", "SetThick", "SetStencilBufferFill",
      "SetCulling", "SetBottomColor", "SetDepthOffset", "SetShininess", "SetAmbient", "SetDiffuse", "SetSpecular",
      "SetEmission"};
  const std::vector<std::string> got = draw();
  std::vector<std::string> slots;
  // The two creation calls are left out, because they come from building device resources and not
  // from setting state.
  for (const std::string &n : got)
    if (n != "CreatePolygon" && n != "CreateTexture") slots.push_back(n);
  EXPECT_EQ(slots, want) << dest_->rec().log();
  const auto &calls = dest_->rec().calls();
  // Returns the arguments of the nth call of that name: 0 is the value set for the draw, 1 the
  // value set back afterwards. A call that was not made gives an empty list, so the comparison
  // fails instead of reading past the log.
  auto args_of = [&](const char *name, int nth) -> std::vector<double> {
    int seen = 0;
    for (const auto &c : calls)
      if (std::string(c.name) == name && seen++ == nth) return c.args;
    return {};
  };
  EXPECT_EQ(args_of("SetLighting", 0), (std::vector<double>{1, 1}));
  // STYLE=1 plus 16 for HIDDEN_LINES.
  EXPECT_EQ(args_of("SetStyle", 0), (std::vector<double>{17}));
  EXPECT_EQ(args_of("SetCulling", 0), (std::vector<double>{1}));
  EXPECT_EQ(args_of("SetCulling", 1), (std::vector<double>{0}));
  EXPECT_EQ(args_of("SetDepthOffset", 0), (std::vector<double>{2}));
  EXPECT_EQ(args_of("SetDepthOffset", 1), (std::vector<double>{0}));
  EXPECT_EQ(args_of("SetThick", 0), (std::vector<double>{3}));
  EXPECT_EQ(args_of("SetThick", 1), (std::vector<double>{1}));
  EXPECT_EQ(args_of("SetShininess", 0), (std::vector<double>{40}));
  EXPECT_EQ(args_of("SetShininess", 1), (std::vector<double>{25}));
  EXPECT_EQ(args_of("SetAlphaChannel", 0), (std::vector<double>{0.5}));
  EXPECT_EQ(args_of("SetAlphaChannel", 1), (std::vector<double>{1}));
  EXPECT_EQ(args_of("SetLineStyle", 0), (std::vector<double>{0x20F0F}));
  EXPECT_EQ(args_of("SetLineStyle", 1), (std::vector<double>{0x1FFFF}));
  // A colour travels as one number with red in the lowest byte and 255 in the highest: 9, 8, 7
  // becomes 4278650889. The factor 255.0 keeps the sum in double, as 255 x 16777216 does not fit a
  // 32-bit int. The second value is 1 for a colour in use.
  EXPECT_EQ(args_of("SetBottomColor", 0), (std::vector<double>{9 + 8 * 256 + 7 * 65536 + 255.0 * 16777216, 1}));
  // Setting back sends the same colour again and only turns its use off with 0.
  EXPECT_EQ(args_of("SetBottomColor", 1), (std::vector<double>{9 + 8 * 256 + 7 * 65536 + 255.0 * 16777216, 0}));
  EXPECT_EQ(args_of("SetAmbient", 0), (std::vector<double>{1 + 2 * 256 + 3 * 65536 + 255.0 * 16777216, 1}));
  // The specular colour is set back to white, all four bytes 255, with its use turned off.
  EXPECT_EQ(args_of("SetSpecular", 1), (std::vector<double>{4294967295.0, 0}));
  // A second draw builds nothing.
  const size_t built = g_polygons.size();
  // Nothing was changed since the first draw, so the device polygon is taken as it is.
  draw();
  EXPECT_EQ(g_polygons.size(), built);
  EXPECT_EQ(built, 1u);
}

// Without the optional state only the unconditional calls are made; a
// colour-index destination adds the shade range.
TEST_F(GrPolygon, MinimalDrawAndShadeRange) {
  // The three-element arrays are X and Y, giving a 2-D triangle. No texture, culling, bottom
  // colour or depth offset is set, and of these only SetTexture still appears in the part that
  // sets the state back.
  run("p = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], SHADE_RANGE=[3, 9])");
  // clang-format off
  const std::vector<std::string> want = {
      "PushName", "SetLighting", "SetThick", "SetShading", "SetStyle", "SetShininess", "SetAmbient", "SetDiffuse",
      "SetSpecular", "SetEmission", "SetAlphaChannel", "SetAntialias", "SetStencilBufferFill", "SetLineStyle",
      "SetFillPattern", "DrawPolygon", "PopName", "SetAlphaChannel", "SetFillPattern", "SetLineStyle", "SetTexture",
      "SetThick", "SetStencilBufferFill", "SetShininess", "SetAmbient", "SetDiffuse", "SetSpecular", "SetEmission"};
  // clang-format on
  std::vector<std::string> got = draw();
  got.erase(std::remove(got.begin(), got.end(), "CreatePolygon"), got.end());
  EXPECT_EQ(got, want);
  // The same polygon is drawn again with only the colour model of the destination changed.
  // SHADE_RANGE was set from the start but is sent only now, directly after PushName and
  // SetLighting and so at index 2.
  dest_->data()->colormodel = 1;
  got = draw();
  ASSERT_GT(got.size(), 3u);
  EXPECT_EQ(got[2], "SetShadeRange");
  EXPECT_EQ(dest_->rec().calls()[2].args.size(), 0u);  // a record: logged as a pointer
  // The 2-D mesh without a list gets no computed normals.
  ASSERT_EQ(g_polygons.size(), 1u);
  // The single entry also shows that the change of colour model did not rebuild the device
  // polygon.
  EXPECT_FALSE(g_polygons[0].has_normals);
  EXPECT_EQ(g_polygons[0].n_coords, 2);
}

// HIDDEN_LINES adds 16 to styles 0 and 1 and has no effect on style 2, which is sent as 2 and not
// as 18.
TEST_F(GrPolygon, StylesSentWithHiddenLines) {
  const struct {
    int style, hidden, sent;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {0, 1, 16}, {1, 1, 17}, {2, 1, 2}};
  run("p = obj_new('JIXgrPolygon', [0,1,1], [0,0,1])");
  for (const auto &c : cases) {
    run(("p->setproperty, STYLE=" + std::to_string(c.style) + ", HIDDEN_LINES=" + std::to_string(c.hidden)).c_str());
    draw();
    for (const auto &call : dest_->rec().calls()) {
      if (std::string(call.name) == "SetStyle") {
        EXPECT_EQ(call.args.at(0), c.sent) << c.style << " " << c.hidden;
      }
    }
  }
}

// A bit pattern without bits draws nothing in any style; a line pattern does.
TEST_F(GrPolygon, EmptyBitPatternSuppressesTheDraw) {
  // The pattern is 32 x 4 bytes, all zero, so no bit of it is set.
  run("pat = obj_new('JIXgrPattern', 2, PATTERN=bytarr(32, 4))");
  run("p = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], FILL_PATTERN=pat)");
  for (int style = 0; style <= 2; ++style) {
    run(("p->setproperty, STYLE=" + std::to_string(style)).c_str());
    draw();
    EXPECT_EQ(dest_->rec().count("DrawPolygon"), 0) << style;
    // PopName must come even when the draw is suppressed, or the name pushed at the start would
    // stay on the stack for the next object.
    EXPECT_EQ(dest_->rec().count("PopName"), 1) << style;
  }
  // The zero bits are still in the pattern, but a line pattern does not depend on them, so the
  // same polygon is drawn again.
  run("pat->setproperty, STYLE=1");
  draw();
  EXPECT_EQ(dest_->rec().count("DrawPolygon"), 1);
}

TEST_F(GrPolygon, DrawTimeRefusals) {
  // Five texture coordinates for four vertices are accepted when the object is made; the counts
  // are compared only at the draw.
  run("p = obj_new('JIXgrPolygon', [0,1,1,0], [0,0,1,1], TEXTURE_COORD=fltarr(2, 5))");
  dest_->rec().clear();
  EXPECT_EQ(code_of("p->drawself, dest, v"), JIX_M_GR2_BADPOLYARRS);
  EXPECT_EQ(dest_->rec().count("DrawPolygon"), 0);
  // Four coordinates match the four vertices, so the same object can now be drawn; the earlier
  // refusal left it usable.
  run("p->setproperty, TEXTURE_COORD=fltarr(2, 4)");
  draw();
  EXPECT_EQ(dest_->rec().count("DrawPolygon"), 1);
  EXPECT_TRUE(g_polygons.back().has_texture_coords);
  // Coordinates of a further texture unit are counted too.
  run("p->setmultitexturecoord, 1, fltarr(2, 3)");
  // code_of does not empty the log as draw() does, and without this the DrawPolygon of the
  // previous draw would be counted.
  dest_->rec().clear();
  EXPECT_EQ(code_of("p->drawself, dest, v"), JIX_M_GR2_BADPOLYARRS);
  EXPECT_EQ(dest_->rec().count("DrawPolygon"), 0);
  run("p->setmultitexturecoord, 1, fltarr(2, 4)");
  draw();
  EXPECT_EQ(dest_->rec().count("DrawPolygon"), 1);
  // PART_COLORS or PART_HIDE without POLYGONS.
  for (const char *k : {"PART_COLORS=[[255,0,0]]", "PART_HIDE=[1]"}) {
    run("q = obj_new('JIXgrPolygon', [0,1,1], [0,0,1])");
    run((std::string("q->setproperty, ") + k).c_str());
    dest_->rec().clear();
    EXPECT_EQ(code_of("q->drawself, dest, v"), JIX_M_GR2_PARTNOCONN) << k;
    // The message has to name the offending keyword. Nine characters are the whole of PART_HIDE
    // and the start of PART_COLORS, which drops the value behind the equals sign in both cases.
    EXPECT_NE(error_message().find(std::string(k).substr(0, 9)), std::string::npos) << k;
    EXPECT_EQ(dest_->rec().count("DrawPolygon"), 0) << k;
    run("obj_destroy, q");
  }
  // With VERT_COLORS too, PART_COLORS is ignored.
  run("q = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], PART_COLORS=[[255,0,0]], VERT_COLORS=bytarr(3,3))");
  draw("q");
  EXPECT_EQ(dest_->rec().count("DrawPolygon"), 1);
  EXPECT_TRUE(g_polygons.back().has_vertex_colors);
  EXPECT_FALSE(g_polygons.back().has_part_colors);
}

// Normals are computed at the first draw of a 3-D mesh with a list (the
// unnormalised sums), read back as -1, and dropped when the data change.
TEST_F(GrPolygon, ComputedNormals) {
  // A unit square in the plane z = 0 given as one group of four vertices.
  run("p = obj_new('JIXgrPolygon', [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], POLYGONS=[4,0,1,2,3])");
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_TRUE(g_polygons[0].has_normals);
  EXPECT_NE(field<JIX_LONG>("p", "POLYGONFLAGS") & JIX_GR_POLYGON_F_COMPUTED_NORMALS, 0);
  // The identifier is kept so that the variable itself can be looked up after the object has
  // dropped it.
  const JIX_HVID normals = field<JIX_HVID>("p", "NORMALS");
  ASSERT_NE(normals, 0u);
  const auto *n = reinterpret_cast<const float *>(JIX_HeapVarHashFind(normals)->var.value.arr->data);
  // The z component of vertex 0. It is 2, twice the area of the unit square, where a normalised
  // normal would have 1.
  EXPECT_FLOAT_EQ(n[2], 2.0f);
  EXPECT_EQ(run("p->getproperty, NORMALS=n & print, n"), "          -1\n");
  // New vertices make the computed normals stale. The field must go to 0 and the heap variable
  // must be deleted as well; clearing the field alone would leak it.
  run("p->setproperty, DATA=[[0,0,0],[2,0,0],[2,2,0],[0,2,0]]");
  EXPECT_EQ(field<JIX_HVID>("p", "NORMALS"), 0u);
  EXPECT_EQ(JIX_HeapVarHashFind(normals), nullptr);
  // User normals are used as given and read back.
  run("p->setproperty, NORMALS=[[0,0,1],[0,0,1],[0,0,1],[0,0,1]]");
  EXPECT_EQ(run("p->getproperty, NORMALS=n & print, n[2, 3]"), "      1.00000\n");
  draw();
  // With normals from the user the draw computes none, so the flag stays clear and a later change
  // of DATA has nothing of its own to drop.
  EXPECT_EQ(field<JIX_LONG>("p", "POLYGONFLAGS") & JIX_GR_POLYGON_F_COMPUTED_NORMALS, 0);
}

// A vertex array refused for its size leaves the old FLOAT vertices drawn
// as FLOAT (the precision flag follows the array, not the refused value).
TEST_F(GrPolygon, RefusedDoubleDataKeepsTheFloatVertices) {
  run("p = obj_new('JIXgrPolygon', [[0,0,0],[1,0,0],[1,1,0]])");
  // Two vertices are too few for a polygon. The refused array is DOUBLE while the stored one is
  // FLOAT, so a flag taken from the refused value would make the draw read floats as doubles.
  EXPECT_EQ(code_of("p->setproperty, DATA=dblarr(3, 2)"), JIX_M_GR2_INSUFFVERTS);
  EXPECT_EQ(field<JIX_LONG>("p", "PRECISION"), 0);
  EXPECT_EQ(run("p->getproperty, DOUBLE=d & print, d"), "           0\n");
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_EQ(g_polygons[0].precision, 0);
  // All coordinates are small whole numbers, which float holds exactly, so the comparison needs no
  // tolerance.
  EXPECT_EQ(g_polygons[0].vertices, (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
  // DOUBLE and a refused DATA in one call: the flag still names the array.
  EXPECT_EQ(code_of("p->setproperty, DOUBLE=1, DATA=dblarr(3, 2)"), JIX_M_GR2_INSUFFVERTS);
  EXPECT_EQ(field<JIX_LONG>("p", "PRECISION"), 0);
  // DOUBLE alone converts the vertices and keeps the ranges.
  run("p->setproperty, DOUBLE=1");
  // Here the flag and the type of the stored array change together, and the next draw describes a
  // DOUBLE mesh with the same values.
  EXPECT_EQ(field<JIX_LONG>("p", "PRECISION"), 1);
  EXPECT_EQ(JIX_HeapVarHashFind(field<JIX_HVID>("p", "DATA"))->var.type, JIX_TYP_DOUBLE);
  draw();
  EXPECT_EQ(g_polygons.back().precision, 1);
  EXPECT_EQ(g_polygons.back().vertices, (std::vector<double>{0, 0, 0, 1, 0, 0, 1, 1, 0}));
}

// A polygon sharing data that another user shrinks repairs its list before
// it computes normals or describes the mesh.
TEST_F(GrPolygon, SharedDataShrunkRepairsTheList) {
  // Five vertices, which b shares. Its second group uses vertices 2, 3 and 4, so it goes out of
  // range when a is cut down to three.
  run("a = obj_new('JIXgrPolygon', [[0,0,0],[1,0,0],[1,1,0],[0,1,0],[2,2,1]])");
  run("b = obj_new('JIXgrPolygon', SHARE_DATA=a, POLYGONS=[3,0,1,2, 3,2,3,4])");
  run("a->setproperty, DATA=[[0,0,0],[1,0,0],[1,1,1]]");
  // The defect is reported by the draw of b, since changing a does not touch the list of b. The
  // repaired mesh is described all the same, which is why one polygon has been built.
  EXPECT_EQ(code_of("b->drawself, dest, v"), JIX_M_GR2_BADCONNECT);
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_EQ(g_polygons[0].n_vertices, 3);
  // The group 3, 2, 3, 4 is overwritten by four zeros. The list keeps its length and reads as four
  // empty groups, and the first triangle stays as it was.
  EXPECT_EQ(g_polygons[0].conn, (std::vector<JIX_LONG>{3, 0, 1, 2, 0, 0, 0, 0}));
  // The repair is made in the stored list, not in a copy for the draw.
  EXPECT_EQ(run("b->getproperty, POLYGONS=c & print, c"),
            "           3           0           1           2           0           0           0           0\n");
  // Sharing with a class that has no vertex data is refused.
  run("pl = obj_new('JIXgrPattern')");
  EXPECT_EQ(code_of("b->setproperty, SHARE_DATA=pl"), JIX_M_GR2_BADSHAREOBJTYP);
}

TEST_F(GrPolygon, PaletteChangeRebuildsOnlyColouredPolygons) {
  run("pal = obj_new('JIXgrPalette', bindgen(256), bindgen(256), bindgen(256))");
  // The palette is put straight into the drawing context as the heap identifier of the object.
  dest_->context()->palette = static_cast<JIX_LONG>(id_of("pal"));
  run("plain = obj_new('JIXgrPolygon', [0,1,1], [0,0,1])");
  // The vertex colours are palette indices, so what the device polygon holds depends on the
  // palette; plain has no such colours.
  run("coloured = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], VERT_COLORS=[1,2,3])");
  draw("plain");
  draw("coloured");
  EXPECT_EQ(g_polygons.size(), 2u);
  run("pal->setrgb, 2, 255, 0, 0");
  draw("plain");
  draw("coloured");
  // One more build, for coloured only. The draw of plain used its old device polygon although the
  // palette had changed.
  EXPECT_EQ(g_polygons.size(), 3u);
  EXPECT_TRUE(g_polygons.back().has_vertex_colors);
}

TEST_F(GrPolygon, TexturesAreNotBoundInSelectionOrOnIndexedDestinations) {
  run("im = obj_new('JIXgrImage', bindgen(3, 4, 4))");
  run("p = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], TEXTURE_MAP=im, TEXTURE_COORD=[[0,0],[1,0],[1,1]])");
  draw();
  EXPECT_EQ(dest_->rec().count("CreateTexture"), 1);
  // Takes the first SetTexture with a non-null pointer. The call that sets the state back passes
  // null and would otherwise hide the bound one.
  const void *bound = nullptr;
  for (const auto &c : dest_->rec().calls())
    if (std::string(c.name) == "SetTexture" && !bound) bound = c.ptrs.at(0);
  EXPECT_NE(bound, nullptr);
  // While selecting, SetTexture may still be called, but with null each time.
  dest_->context()->flags |= JIX_DS_CTX_F_SELECT;
  draw();
  for (const auto &c : dest_->rec().calls()) {
    if (std::string(c.name) == "SetTexture") {
      EXPECT_EQ(c.ptrs.at(0), nullptr);
    }
  }
  // Cleared so that the last case depends on the colour model alone.
  dest_->context()->flags &= ~JIX_DS_CTX_F_SELECT;
  dest_->data()->colormodel = 1;
  draw();
  EXPECT_EQ(dest_->rec().count("CreateTexture"), 0);
  for (const auto &c : dest_->rec().calls()) {
    if (std::string(c.name) == "SetTexture") {
      EXPECT_EQ(c.ptrs.at(0), nullptr);
    }
  }
  // The polygon is drawn without its texture, not left out.
  EXPECT_EQ(dest_->rec().count("DrawPolygon"), 1);
}

// FILL_PATTERN and TEXTURE_MAP hold a count on their objects while set; a
// destroyed polygon gives both back.
TEST_F(GrPolygon, ReferenceCountsGoBackAtCleanup) {
  run("pat = obj_new('JIXgrPattern') & other = obj_new('JIXgrPattern')");
  const JIX_HVID pat = id_of("pat"), other = id_of("other");
  // The count held by the variable pat itself. Counts are compared with it rather than with fixed
  // numbers, and other starts from the same count.
  const JIX_MEMINT base = JIX_HeapVarHashFind(pat)->refcount;
  run("p = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], FILL_PATTERN=pat, TEXTURE_MAP=other)");
  EXPECT_EQ(JIX_HeapVarHashFind(pat)->refcount, base + 1);
  EXPECT_EQ(JIX_HeapVarHashFind(other)->refcount, base + 1);
  // The swap gives back the count on pat and adds a second one on other, which now serves as both
  // fill pattern and texture map.
  run("p->setproperty, FILL_PATTERN=other");
  EXPECT_EQ(JIX_HeapVarHashFind(pat)->refcount, base);
  EXPECT_EQ(JIX_HeapVarHashFind(other)->refcount, base + 2);
  run("obj_destroy, p");
  EXPECT_EQ(JIX_HeapVarHashFind(other)->refcount, base);
  // The polygon held references only; the variable pat still keeps its object alive.
  EXPECT_NE(JIX_HeapVarHashFind(pat), nullptr);
}

// INIT, SETPROPERTY and OBJ_DESTROY leave no heap variables behind.
TEST_F(GrPolygon, NoHeapVariablesLeftBehind) {
  run("x = 0");
  // Taken after SetUp, so the view object is part of the base count.
  const JIX_MEMINT before = JIX_HeapVarNum();
  JIX_MessageResetSysvErrorState();
  // INIT fails on two vertices. The object and whatever INIT had made by then must be released,
  // although no variable ever receives the object.
  EXPECT_EQ(code_of("p = obj_new('JIXgrPolygon', [[0,0,0],[1,0,0]])"), JIX_M_GR2_INSUFFVERTS);
  EXPECT_EQ(JIX_HeapVarNum(), before);
  EXPECT_EQ(code_of("p = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], AMBIENT=[1, 2])"), JIX_M_INVALCOLOR);
  EXPECT_EQ(JIX_HeapVarNum(), before);
  // This polygon owns as many separate arrays as possible, and being 3-D with a list it also gets
  // computed normals at the draw.
  run("p = obj_new('JIXgrPolygon', [[0,0,0],[1,0,0],[1,1,0]], POLYGONS=[3,0,1,2], VERT_COLORS=bytarr(3,3), "
      "BOTTOM=[1,2,3], TEXTURE_COORD=fltarr(2,3), PART_HIDE=[0])");
  draw();
  run("obj_destroy, p");
  EXPECT_EQ(JIX_HeapVarNum(), before);
}

// An instance restored from a version below 610: SHININESS 25, the missing
// material colours made, the material descriptors added when the polygon
// has descriptors; the version itself stays.
TEST_F(GrPolygon, RestoreUpgradesOlderVersions) {
  run("p = obj_new('JIXgrPolygon', [0,1,1], [0,0,1], SHININESS=90, /REGISTER_PROPERTIES)");
  // Imitates an old instance: the colour variables are deleted and their fields set to 0, as if
  // these tags had never been filled.
  for (const char *tag : {"AMBIENT", "SPECULAR"}) {
    JIX_HVID &c = field<JIX_HVID>("p", tag);
    JIX_HeapVarDelete(c, nullptr, 0);
    field<JIX_HVID>("p", tag) = 0;
  }
  field<JIX_INT>("p", "JIXGRPOLYGONVERSION") = 600;
  // The stale mark is what makes the next method call bring the instance up to date. Setting the
  // old version number alone would not do it.
  hv_of("p")->flags |= JIX_HV_STALE;
  // The upgrade overrides the 90 given at INIT, and the new colours are black for AMBIENT and
  // white for SPECULAR.
  EXPECT_EQ(run("p->getproperty, SHININESS=s, AMBIENT=a, SPECULAR=sp & print, s, a, sp"),
            "      25.0000   0   0   0\n 255 255 255\n");
  EXPECT_EQ(field<JIX_INT>("p", "JIXGRPOLYGONVERSION"), 600);
  // The mark is removed, so the upgrade is not repeated at the next call.
  EXPECT_EQ(hv_of("p")->flags & JIX_HV_STALE, 0);
  // A current version keeps its values.
  field<JIX_INT>("p", "JIXGRPOLYGONVERSION") = 851;
  run("p->setproperty, SHININESS=70");
  // Marked stale once more, but with version 851 the upgrade has nothing to replace and 70
  // survives.
  hv_of("p")->flags |= JIX_HV_STALE;
  EXPECT_EQ(run("p->getproperty, SHININESS=s & print, s"), "      70.0000\n");
}

}  // namespace
