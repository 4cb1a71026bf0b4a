// The surface atom at the C level, drawn on a recording destination: no
// device call without data, the order of the device calls and the state
// set back, the cache (unchanged redraws, STYLE changes, palette changes
// with vertex colours), the mesh and line lists against a numpy derivation,
// skirt and lego geometry, texture coordinates and texture tiles, and the
// early ends of a draw (which must free what they made).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/image/gimage.hpp"
#include "ograph/atoms/surface/gsurface.hpp"
#include "ograph/atoms/surface/gsurface_internal.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// What CreatePolygon was handed.
struct Described {
  JIX_LONG precision = 0, n_vertices = 0;
  std::vector<double> vertices;
  std::vector<JIX_LONG> conn, lines;
  std::vector<UCHAR> hints;
  std::vector<float> texcoords;
  bool has_normals = false, has_colours = false;
  JIX_LONG colour_count = 0, channels = 0;
  std::vector<UCHAR> colours;  // colour_count x channels bytes
  JIX_ULONG flags = 0;
};
std::vector<Described> g_polygons;

// A device polygon that frees what it owns, as the renderer does.
struct MockPolygon {
  JIX_GR_POLYGON_DESC desc;
  JIX_ULONG flags;
  JIX_GR_COLOR colours;  // copied whole, as the renderer does; its data is the caller's
  bool has_colours;
};

JIX_LONG channels_of(const JIX_GR_COLOR &c) {
  return (c.flags & JIX_GR_COLOR_F_INDEX) ? 1 : (c.flags & JIX_GR_COLOR_F_ALPHA) ? 4 : 3;
}

void *mock_create(JIX_DS_CONTEXT *, void *desc_in, JIX_ULONG flags, int, JIX_ERRSTATE *) {
  const auto *d = static_cast<const JIX_GR_POLYGON_DESC *>(desc_in);
  Described r;
  r.precision = d->precision;
  r.n_vertices = d->n_vertices;
  for (JIX_LONG i = 0; i < 3 * d->n_vertices; ++i)
    r.vertices.push_back(d->precision ? static_cast<const double *>(d->vertices)[i]
                                      : static_cast<const float *>(d->vertices)[i]);
  if (d->connectivity) r.conn.assign(d->connectivity, d->connectivity + d->conn_length);
  if (d->line_connectivity) r.lines.assign(d->line_connectivity, d->line_connectivity + d->line_conn_length);
  if (d->hints) r.hints.assign(d->hints, d->hints + d->conn_length);
  if (d->texture_coords) r.texcoords.assign(d->texture_coords, d->texture_coords + 2 * d->n_vertices);
  // Every index must lie inside the vertex list.
  for (JIX_LONG m = 0; m < d->conn_length && d->connectivity && d->connectivity[m] != -1;) {
    const JIX_LONG n = d->connectivity[m];
    for (JIX_LONG e = 1; e <= n; ++e) EXPECT_LT(d->connectivity[m + e], d->n_vertices);
    m += n + 1;
  }
  r.has_normals = d->normals != nullptr;
  r.has_colours = d->vertex_colors != nullptr;
  if (d->vertex_colors && d->vertex_colors->count > 0) {
    r.colour_count = d->vertex_colors->count;
    r.channels = channels_of(*d->vertex_colors);
    r.colours.assign(d->vertex_colors->c.vector, d->vertex_colors->c.vector + r.colour_count * r.channels);
  }
  r.flags = flags;
  g_polygons.push_back(r);
  auto *p = static_cast<MockPolygon *>(JIX_MemAlloc(sizeof(MockPolygon), "mock polygon", MSG_LONGJMP));
  p->desc = *d;
  p->flags = flags;
  p->has_colours = d->vertex_colors != nullptr;
  if (p->has_colours) p->colours = *d->vertex_colors;
  p->desc.vertex_colors = nullptr;  // the caller's record need not outlive the call
  return p;
}

int mock_destroy(JIX_DS_CONTEXT *, void *poly, int, JIX_ERRSTATE *) {
  auto *p = static_cast<MockPolygon *>(poly);
  const JIX_GR_POLYGON_DESC &d = p->desc;
  if ((p->flags & 0x1) && d.vertices) JIX_MemFree(d.vertices, "mock", MSG_RET);
  if ((p->flags & 0x2) && d.normals) JIX_MemFree(d.normals, "mock", MSG_RET);
  if ((p->flags & 0x4) && d.connectivity) JIX_MemFree(d.connectivity, "mock", MSG_RET);
  if ((p->flags & 0x10) && d.texture_coords) JIX_MemFree(d.texture_coords, "mock", MSG_RET);
  if ((p->flags & 0x20) && d.hints) JIX_MemFree(d.hints, "mock", MSG_RET);
  if ((p->flags & 0x40) && d.line_connectivity) JIX_MemFree(d.line_connectivity, "mock", MSG_RET);
  JIX_MemFree(p, "mock polygon", MSG_RET);
  return 1;
}

// The renderer reads the vertex colours whenever it draws the record: they
// must still be there (the sanitizer build reports a block freed too early).
JIX_DS_DrawPolygon_FN g_draw_polygon = nullptr;  // the recording slot
void mock_draw(JIX_DS_CONTEXT *ctx, void *poly, int action, JIX_ERRSTATE *es) {
  const auto *p = static_cast<const MockPolygon *>(poly);
  if (p->has_colours && p->colours.count > 0) {
    volatile unsigned sum = 0;
    for (JIX_LONG k = 0; k < p->colours.count * channels_of(p->colours); ++k) sum = sum + p->colours.c.vector[k];
  }
  g_draw_polygon(ctx, poly, action, es);
}

int groups(const std::vector<JIX_LONG> &conn, int size = 0) {
  int n = 0;
  for (size_t m = 0; m < conn.size() && conn[m] != -1; m += static_cast<size_t>(conn[m]) + 1)
    if (!size || conn[m] == size) ++n;
  return n;
}

class GrSurface : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest", 64, 64);
    dest_->rec().table()->CreatePolygon = mock_create;
    dest_->rec().table()->DestroyPolygon = mock_destroy;
    g_draw_polygon = dest_->rec().table()->DrawPolygon;
    dest_->rec().table()->DrawPolygon = mock_draw;
    g_polygons.clear();
    run("v = obj_new('JIXgrView')");
  }
  void TearDown() override {
    run("obj_destroy, s");
    dest_.reset();
  }
  std::vector<std::string> draw(const char *var = "s") {
    dest_->rec().clear();
    created_before_ = g_polygons.size();
    run((std::string(var) + "->drawself, dest, v").c_str());
    return dest_->rec().names();
  }
  int count(const char *name) const {
    // CreatePolygon is the mock's: it counts the records it made.
    if (std::string(name) == "CreatePolygon") return static_cast<int>(g_polygons.size() - created_before_);
    return dest_->rec().count(name);
  }
  size_t created_before_ = 0;
  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

TEST_F(GrSurface, ViewMatchesTheClassLayout) {
  run("s = obj_new('JIXgrSurface')");
  JIX_HEAPVAR *obj = hv_of("s");
  const auto *base = reinterpret_cast<const UCHAR *>(jix::gr_surface_part(obj));
  const struct {
    const char *tag;
    size_t offset;
  } tags[] = {{"DATA", offsetof(jix::GrSurfaceView, data)},
              {"SKIRT", offsetof(jix::GrSurfaceView, skirt)},
              {"SURFACEFLAGS", offsetof(jix::GrSurfaceView, surfaceflags)},
              {"MINVALUE", offsetof(jix::GrSurfaceView, minvalue)},
              {"SHADERANGE", offsetof(jix::GrSurfaceView, shaderange)},
              {"TXTRMAP", offsetof(jix::GrSurfaceView, txtrmap)},
              {"ANTIALIAS", offsetof(jix::GrSurfaceView, antialias)},
              {"JIXGRSURFACE_BOTTOM", offsetof(jix::GrSurfaceView, bottom)}};
  for (const auto &t : tags) {
    const JIX_MEMINT off = JIX_StructTagInfoByName(obj->var.value.s.sdef, t.tag, MSG_LONGJMP, nullptr);
    EXPECT_EQ(obj->var.value.s.arr->data + off, base + t.offset) << t.tag;
  }
  EXPECT_EQ(jix::gr_surface_part(obj)->version, 851);
}

TEST_F(GrSurface, NoDataNoDeviceCall) {
  run("s = obj_new('JIXgrSurface', STYLE=2, SHOW_SKIRT=1)");
  EXPECT_TRUE(draw().empty());
}

// The drawing steps with every optional state, the skirt before the mesh,
// then the state set back.
TEST_F(GrSurface, DeviceCallsInOrderAndStateSetBack) {
  run("s = obj_new('JIXgrSurface', findgen(3, 3), STYLE=2, BOTTOM=[1, 2, 3], SHOW_SKIRT=1, SKIRT=-1, "
      "DEPTH_OFFSET=2, THICK=3, LINESTYLE=2)");
  const std::vector<std::string> keep = {
      "SetStyle",    "SetThick",       "SetLineStyle",    "PushName",     "SetLighting", "SetShading",
      "DrawPolygon", "SetBottomColor", "SetDepthOffset",  "SetShininess", "SetAmbient",  "SetDiffuse",
      "SetSpecular", "SetEmission",    "SetAlphaChannel", "SetAntialias", "PopName"};
  draw();
  const std::vector<std::string> got = dest_->rec().names(keep);
  const std::vector<std::string> want = {
      "SetStyle",   "SetStyle",     "SetThick",       "SetLineStyle",    "PushName",       "SetLighting",
      "SetShading", "DrawPolygon",  "SetBottomColor", "SetDepthOffset",  "SetShininess",   "SetAmbient",
      "SetDiffuse", "SetSpecular",  "SetEmission",    "SetAlphaChannel", "SetAntialias",   "DrawPolygon",
      "PopName",    "SetLineStyle", "SetThick",       "SetBottomColor",  "SetDepthOffset", "SetShininess",
      "SetAmbient", "SetDiffuse",   "SetSpecular",    "SetEmission",     "SetAlphaChannel"};
  ASSERT_EQ(got, want) << dest_->rec().log();
  // The values set back.
  const auto &calls = dest_->rec().calls();
  auto last = [&](const char *name) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (std::string(it->name) == name) return it->args;
    return std::vector<double>{};
  };
  EXPECT_EQ(last("SetThick"), std::vector<double>{1.0});
  EXPECT_EQ(last("SetShininess"), std::vector<double>{25.0});
  EXPECT_EQ(last("SetAlphaChannel"), std::vector<double>{1.0});
  EXPECT_EQ(last("SetDepthOffset"), std::vector<double>{0.0});
  ASSERT_EQ(last("SetBottomColor").size(), 2u);
  EXPECT_EQ(last("SetBottomColor")[1], 0.0);
  EXPECT_EQ(last("SetAmbient").back(), 0.0);
}

TEST_F(GrSurface, CacheRules) {
  run("s = obj_new('JIXgrSurface', findgen(4, 3))");
  draw();
  EXPECT_EQ(count("CreatePolygon"), 1);
  // Unchanged: no new record, still drawn.
  draw();
  EXPECT_EQ(count("CreatePolygon"), 0);
  EXPECT_EQ(count("DrawPolygon"), 1);
  run("s->setproperty, STYLE=2");
  draw();
  EXPECT_EQ(count("CreatePolygon"), 1);
  // A palette change rebuilds only with vertex colours.
  run("pal = obj_new('JIXgrPalette')");
  run("pal2 = obj_new('JIXgrPalette')");
  dest_->rec().context()->palette = static_cast<JIX_LONG>(id_of("pal"));
  draw();
  dest_->rec().context()->palette = static_cast<JIX_LONG>(id_of("pal2"));
  draw();
  EXPECT_EQ(count("CreatePolygon"), 0);
  run("s->setproperty, VERT_COLORS=bytarr(3, 12)");
  draw();
  EXPECT_EQ(count("CreatePolygon"), 1);
  dest_->rec().context()->palette = static_cast<JIX_LONG>(id_of("pal"));
  draw();
  EXPECT_EQ(count("CreatePolygon"), 1);
  EXPECT_TRUE(g_polygons.back().has_colours);
  dest_->rec().context()->palette = 0;
  run("obj_destroy, [pal, pal2]");
}

struct ListCase {
  const char *name;
  int nx, ny;
  std::vector<double> z;
  int style, has_min;
  double min;
  std::vector<JIX_LONG> quads, lines;
};
const double kNaN = std::nan("");
const ListCase kListCases[] = {
#include "gsurface_lists_reference.inc"
};

TEST_F(GrSurface, MeshAndLineListsMatchTheReference) {
  for (const ListCase &c : kListCases) {
    std::ostringstream z;
    z << "z = fltarr(" << c.nx << ", " << c.ny << ") & z[*] = [";
    for (size_t k = 0; k < c.z.size(); ++k) {
      if (k) z << ", ";
      if (std::isnan(c.z[k]))
        z << "!values.f_nan";
      else
        z << c.z[k];
    }
    z << "]";
    run(z.str().c_str());
    std::string make = "s = obj_new('JIXgrSurface', float(z), STYLE=" + std::to_string(c.style);
    if (c.has_min) make += ", MIN_VALUE=" + std::to_string(c.min);
    run((make + ")").c_str());
    g_polygons.clear();
    draw();
    ASSERT_EQ(g_polygons.size(), 1u) << c.name;
    const Described &d = g_polygons[0];
    EXPECT_EQ(d.n_vertices, c.nx * c.ny) << c.name;
    if (c.style == 2) {
      EXPECT_EQ(d.conn, c.quads) << c.name;
      EXPECT_TRUE(d.lines.empty()) << c.name;
    } else {
      EXPECT_EQ(d.lines, c.lines) << c.name;
    }
    EXPECT_TRUE(d.has_normals) << c.name;
    run("obj_destroy, s");
  }
  run("s = 0");
}

// The hints of a wire mesh: a quad stays only when one of its own edges is
// drawn and its cell is valid.
TEST_F(GrSurface, WireHintsAndOneColumn) {
  run("s = obj_new('JIXgrSurface', fltarr(1, 4))");
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_EQ(g_polygons[0].conn, std::vector<JIX_LONG>{-1});
  run("obj_destroy, s");
  g_polygons.clear();
  run("s = obj_new('JIXgrSurface', fltarr(2, 2))");
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_EQ(g_polygons[0].conn, (std::vector<JIX_LONG>{4, 0, 1, 3, 2, -1}));
  EXPECT_EQ(g_polygons[0].hints, (std::vector<UCHAR>{g_polygons[0].hints[0], 0, 0, 0, 0, 0}));
}

TEST_F(GrSurface, SkirtCounts) {
  run("s = obj_new('JIXgrSurface', fltarr(2, 2), STYLE=2, SHOW_SKIRT=1)");
  draw();
  ASSERT_EQ(g_polygons.size(), 2u);
  EXPECT_EQ(g_polygons[1].n_vertices, 16);
  EXPECT_EQ(groups(g_polygons[1].conn), 4);
  EXPECT_EQ(g_polygons[1].flags & 0x25u, 0x25u);
  run("s->setproperty, USE_TRIANGLES=1");
  g_polygons.clear();
  draw();
  ASSERT_EQ(g_polygons.size(), 2u);
  EXPECT_EQ(g_polygons[1].n_vertices, 24);
  EXPECT_EQ(groups(g_polygons[1].conn, 3), 8);
}

// Wire skirts: bottom line and the upright at the segment's start, the far
// upright only at the end of a border run, the top line only with hidden
// lines.
TEST_F(GrSurface, SkirtLineHints) {
  for (int hidden : {0, 1}) {
    run(("s = obj_new('JIXgrSurface', fltarr(3, 2), STYLE=1, SHOW_SKIRT=1, HIDDEN_LINES=" + std::to_string(hidden) +
         ")")
            .c_str());
    g_polygons.clear();
    draw();
    ASSERT_EQ(g_polygons.size(), 2u);
    const Described &k = g_polygons[1];
    // Side 1 has two segments: the first continues, the second ends the run.
    ASSERT_GE(k.hints.size(), 10u);
    const std::vector<UCHAR> first(k.hints.begin() + 1, k.hints.begin() + 5);
    const std::vector<UCHAR> second(k.hints.begin() + 6, k.hints.begin() + 10);
    if (hidden) {
      EXPECT_EQ(first, (std::vector<UCHAR>{0, 0, 0, 0}));
      EXPECT_EQ(second, (std::vector<UCHAR>{0, 0, 0, 0}));
    } else {
      EXPECT_EQ(first, (std::vector<UCHAR>{0, 1, 1, 0}));
      EXPECT_EQ(second, (std::vector<UCHAR>{0, 0, 1, 0}));
    }
    EXPECT_EQ(groups(k.conn), 2 + 1 + 2 + 1);
    run("obj_destroy, s");
  }
  run("s = 0");
}

// A border segment from z = 1 to 3 crosses SKIRT = 2 at its midpoint; a NaN
// border vertex removes both of its segments.
TEST_F(GrSurface, SkirtCrossingAndHoles) {
  run("s = obj_new('JIXgrSurface', [[1, 3], [1, 1]], STYLE=2, SHOW_SKIRT=1, SKIRT=2, USE_TRIANGLES=1)");
  draw();
  ASSERT_EQ(g_polygons.size(), 2u);
  const Described &k = g_polygons[1];
  // Side 1, point 0: top 0, bottom 1, crossing 2.
  EXPECT_DOUBLE_EQ(k.vertices[3 * 2 + 0], 0.5);
  EXPECT_DOUBLE_EQ(k.vertices[3 * 2 + 1], 0.0);
  EXPECT_DOUBLE_EQ(k.vertices[3 * 2 + 2], 2.0);
  // The twisted pair meets at the crossing vertex.
  EXPECT_EQ(std::vector<JIX_LONG>(k.conn.begin(), k.conn.begin() + 8),
            (std::vector<JIX_LONG>{3, 1, 2, 0, 3, 3, 2, 4}));
  run("obj_destroy, s");
  g_polygons.clear();
  run("z = fltarr(3, 3) & z[1, 0] = !values.f_nan");
  run("s = obj_new('JIXgrSurface', z, STYLE=2, SHOW_SKIRT=1)");
  draw();
  ASSERT_EQ(g_polygons.size(), 2u);
  // 3 x 3 has 8 border segments; the NaN takes two.
  EXPECT_EQ(groups(g_polygons[1].conn), 6);
}

// One column: no cells, no skirt segments on the short sides,
// and nothing read before the flag list (checked under the sanitizers).
TEST_F(GrSurface, SkirtOnOneRowOrColumn) {
  // (Trailing dimensions of 1 do not survive in the language: one column only.)
  for (const char *z : {"fltarr(1, 3)", "fltarr(1, 2)"}) {
    run((std::string("s = obj_new('JIXgrSurface', ") + z + ", STYLE=1, SHOW_SKIRT=1)").c_str());
    g_polygons.clear();
    draw();
    ASSERT_EQ(g_polygons.size(), 2u) << z;
    EXPECT_EQ(g_polygons[0].conn, std::vector<JIX_LONG>{-1}) << z;
    run("obj_destroy, s");
  }
  run("s = 0");
}

TEST_F(GrSurface, LegoColumns) {
  run("s = obj_new('JIXgrSurface', findgen(3, 3), STYLE=6)");
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_EQ(g_polygons[0].n_vertices, 6 * 9);
  EXPECT_EQ(groups(g_polygons[0].conn), 4 * 6);
  EXPECT_TRUE(g_polygons[0].has_normals);
  EXPECT_FALSE(g_polygons[0].has_colours);
  // Vertex colours stay with the columns: one per grid vertex, which the
  // renderer cycles over the layers.
  run("s->setproperty, VERT_COLORS=bindgen(3, 9)");
  g_polygons.clear();
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_EQ(g_polygons[0].colour_count, 9);
  run("s->setproperty, VERT_COLORS=0");
  // The bottom layer stands on the lowest valid z.
  EXPECT_DOUBLE_EQ(g_polygons[0].vertices[3 * 9 + 2], 0.0);
  run("s->setproperty, EXTENDED_LEGO=1, SHOW_SKIRT=1, SKIRT=-4");
  g_polygons.clear();
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  EXPECT_EQ(g_polygons[0].n_vertices, 9 * 9);
  EXPECT_EQ(groups(g_polygons[0].conn), 9 * 6);
  EXPECT_DOUBLE_EQ(g_polygons[0].vertices[3 * 9 + 2], -4.0);
  // The corner column's far corner is extrapolated by the grid step.
  const double *c3 = &g_polygons[0].vertices[3 * (3 * 9 + 8)];
  EXPECT_DOUBLE_EQ(c3[0], 3.0);
  EXPECT_DOUBLE_EQ(c3[1], 3.0);
}

// An early end (multitexture coordinates of the wrong size) builds nothing,
// frees the lists already made and still sets the state back.
TEST_F(GrSurface, EarlyEndFreesAndResets) {
  run("s = obj_new('JIXgrSurface', findgen(3, 3), STYLE=1, SHOW_SKIRT=1)");
  run("s->setmultitexturecoord, 0, fltarr(2, 5)");
  const auto names = draw();
  EXPECT_EQ(count("CreatePolygon"), 0);
  EXPECT_EQ(count("DrawPolygon"), 0);
  EXPECT_EQ(count("SetShininess"), 1);
  EXPECT_EQ(count("SetAlphaChannel"), 1);
}

// Texture slots: a texture of g_tiles_x x g_tiles_y tiles on a device
// that takes 512 texels.
int16_t g_tiles_x = 1, g_tiles_y = 1;
void *tex_create(JIX_DS_CONTEXT *, void *, int *, int, int, int, int, int, JIX_ERRSTATE *) {
  return JIX_MemAlloc(8, "mock texture", MSG_LONGJMP);
}
int tex_destroy(JIX_DS_CONTEXT *, void *t, int, JIX_ERRSTATE *) {
  JIX_MemFree(t, "mock texture", MSG_RET);
  return 1;
}
int tex_tiles(void *, int16_t *x, int16_t *y) {
  *x = g_tiles_x;
  *y = g_tiles_y;
  return 1;
}
int device_info(JIX_DS_CONTEXT *, int key, void *out, int) {
  if (key != 3) return 0;
  static_cast<int *>(out)[0] = static_cast<int *>(out)[1] = 512;
  return 1;
}

class GrSurfaceTexture : public GrSurface {
 protected:
  void SetUp() override {
    GrSurface::SetUp();
    JIX_DS_TABLE *t = dest_->rec().table();
    t->CreateTexture = tex_create;
    t->DestroyTexture = tex_destroy;
    t->GetTextureTileCount = tex_tiles;
    t->GetDeviceInfo = device_info;
    g_tiles_x = g_tiles_y = 1;
  }
  void TearDown() override {
    GrSurface::TearDown();
    run("obj_destroy, im");
  }
};

float max_of(const std::vector<float> &st, int which) {
  float m = 0;
  for (size_t k = static_cast<size_t>(which); k < st.size(); k += 2) m = std::max(m, st[k]);
  return m;
}

TEST_F(GrSurfaceTexture, OneTileImplicitCoordinates) {
  run("im = obj_new('JIXgrImage', bytarr(3, 300, 200))");
  run("s = obj_new('JIXgrSurface', fltarr(4, 3), STYLE=2, TEXTURE_MAP=im)");
  draw();
  ASSERT_EQ(g_polygons.size(), 1u);
  const Described &d = g_polygons[0];
  ASSERT_EQ(d.texcoords.size(), 24u);
  EXPECT_FLOAT_EQ(max_of(d.texcoords, 0), 300.0f / 512.0f);
  EXPECT_FLOAT_EQ(max_of(d.texcoords, 1), 200.0f / 256.0f);
  EXPECT_EQ(d.texcoords[0], 0.0f);
  EXPECT_TRUE(d.flags & 0x10);
  EXPECT_EQ(count("SetTexture"), 2);  // bound, then released
}

// 1000 x 600 in 2 x 1 tiles: each tile clipped on its inner side only,
// smax 500/512 and tmax 600/1024 for both.
TEST_F(GrSurfaceTexture, TwoTilesClippedOnTheInnerSide) {
  g_tiles_x = 2;
  run("im = obj_new('JIXgrImage', bytarr(3, 1000, 600))");
  for (const char *precision : {"0", "1"}) {
    run((std::string("s = obj_new('JIXgrSurface', fltarr(5, 3), STYLE=2, TEXTURE_MAP=im, TEXTURE_HIGHRES=2, "
                     "DOUBLE=") +
         precision + ")")
            .c_str());
    g_polygons.clear();
    draw();
    ASSERT_EQ(g_polygons.size(), 2u) << precision;
    for (int tile = 0; tile < 2; ++tile) {
      const Described &d = g_polygons[static_cast<size_t>(tile)];
      EXPECT_EQ(d.precision, 0) << precision;
      double lo = 1e9, hi = -1e9, ylo = 1e9, yhi = -1e9;
      for (JIX_LONG k = 0; k < d.n_vertices; ++k) {
        lo = std::min(lo, d.vertices[3 * k]);
        hi = std::max(hi, d.vertices[3 * k]);
        ylo = std::min(ylo, d.vertices[3 * k + 1]);
        yhi = std::max(yhi, d.vertices[3 * k + 1]);
      }
      EXPECT_DOUBLE_EQ(lo, tile == 0 ? 0.0 : 2.0) << precision;
      EXPECT_DOUBLE_EQ(hi, tile == 0 ? 2.0 : 4.0) << precision;
      EXPECT_DOUBLE_EQ(ylo, 0.0);
      EXPECT_DOUBLE_EQ(yhi, 2.0);
      EXPECT_FLOAT_EQ(max_of(d.texcoords, 0), 500.0f / 512.0f);
      EXPECT_FLOAT_EQ(max_of(d.texcoords, 1), 600.0f / 1024.0f);
      EXPECT_TRUE(d.has_normals);
      EXPECT_EQ(d.flags & 0x37u, 0x17u) << precision;
    }
    EXPECT_EQ(count("DrawPolygon"), 2);
    run("obj_destroy, s");
  }
  run("s = 0");
}

// Explicit coordinates travel through the clips; a tile holding no part of
// the mesh stops clipping and is made empty.
TEST_F(GrSurfaceTexture, TilesWithExplicitCoordinatesAndEmptyTiles) {
  g_tiles_x = 2;
  g_tiles_y = 2;
  run("im = obj_new('JIXgrImage', bytarr(3, 1000, 600))");
  run("st = fltarr(2, 9) & st[0, *] = findgen(9) / 8");
  run("z = fltarr(3, 3) & z[*, 2] = !values.f_nan");
  run("s = obj_new('JIXgrSurface', z, STYLE=2, TEXTURE_MAP=im, TEXTURE_HIGHRES=2, TEXTURE_COORD=st)");
  draw();
  // The device still splits (the mock always does): each tile carries the
  // explicit coordinates of its own clipped vertices.
  ASSERT_EQ(g_polygons.size(), 4u);
  for (const Described &d : g_polygons) {
    EXPECT_EQ(d.texcoords.size(), 2u * static_cast<size_t>(d.n_vertices));
    EXPECT_GT(groups(d.conn), 0);
    for (float t : d.texcoords) EXPECT_TRUE(t >= 0.0f && t <= 1.0f);
  }
  run("obj_destroy, s");
  g_polygons.clear();
  JIX_HEAPVAR *surface = nullptr;
  run("s = obj_new('JIXgrSurface', fltarr(3, 3), STYLE=2)");
  surface = hv_of("s");
  jix::GrSurfaceView *p = jix::gr_surface_part(surface);
  const jix::SurfaceGrid g = jix::surface_grid(*p);
  JIX_LONG conn[] = {4, 0, 1, 4, 3, -1};
  float coords[18];
  for (int k = 0; k < 18; ++k) coords[k] = static_cast<float>(k) / 18.0f;
  JIX_GR_POLYGON_DESC desc{};
  desc.vertices = g.array->data;
  desc.n_coords = 3;
  desc.n_vertices = 9;
  desc.connectivity = conn;
  desc.conn_length = 6;
  desc.texture_coords = coords;
  JIX_GR_CACHE_ENTRY *mesh = nullptr;
  JIX_igSurfaceBuildTextureTiles(dest_->rec().context(), hv_of("dest"), surface, dest_->rec().table(), p, &desc,
                                 &mesh, 2, 2, 0, nullptr);
  // Only the lower-left tile holds the cell; the others are empty.
  ASSERT_EQ(g_polygons.size(), 4u);
  EXPECT_NE(mesh, nullptr);
  EXPECT_EQ(groups(g_polygons[0].conn), 2);
  for (size_t k = 1; k < 4; ++k) EXPECT_EQ(groups(g_polygons[k].conn), 0) << k;
  for (const Described &d : g_polygons) EXPECT_EQ(d.texcoords.size(), 2u * static_cast<size_t>(d.n_vertices));
}

// Vertex colours travel through the clips with the explicit coordinates:
// a vertex made on a tile's edge gets the colour interpolated between the
// two it lies between, and each tile's colours last as long as its record.
TEST_F(GrSurfaceTexture, VertexColoursFollowTheClippedVertices) {
  g_tiles_x = 2;
  run("im = obj_new('JIXgrImage', bytarr(3, 1000, 600))");
  // red 80 x, green 10 y, blue 7 on a 4 x 3 grid; the tiles meet at x = 1.5.
  run("vc = bytarr(3, 12) & for k = 0, 11 do vc[*, k] = [80 * (k mod 4), 10 * (k / 4), 7]");
  run("pal = obj_new('JIXgrPalette') & pal2 = obj_new('JIXgrPalette')");
  for (const char *coords : {"", ", TEXTURE_COORD=fltarr(2, 12) + 0.5"}) {
    run((std::string("s = obj_new('JIXgrSurface', fltarr(4, 3), STYLE=2, TEXTURE_MAP=im, TEXTURE_HIGHRES=2, "
                     "VERT_COLORS=vc") +
         coords + ")")
            .c_str());
    g_polygons.clear();
    draw();
    ASSERT_EQ(g_polygons.size(), 2u) << coords;
    for (const Described &d : g_polygons) {
      ASSERT_EQ(d.colour_count, d.n_vertices) << coords;
      ASSERT_EQ(d.channels, 3);
      bool edge_vertex = false;
      for (JIX_LONG k = 0; k < d.n_vertices; ++k) {
        const double x = d.vertices[3 * k], y = d.vertices[3 * k + 1];
        edge_vertex = edge_vertex || x == 1.5;
        EXPECT_EQ(d.colours[3 * k], std::lround(80 * x)) << coords << " x " << x;
        EXPECT_EQ(d.colours[3 * k + 1], std::lround(10 * y)) << coords << " y " << y;
        EXPECT_EQ(d.colours[3 * k + 2], 7);
      }
      EXPECT_TRUE(edge_vertex);
      if (*coords) {
        for (float t : d.texcoords) EXPECT_FLOAT_EQ(t, 0.5f);
      }
    }
    // Drawn again from the kept records, also under a palette (the first
    // tile keeps the palette check), rebuilt when the palette changes,
    // then freed with them.
    draw();
    EXPECT_EQ(count("CreatePolygon"), 0);
    EXPECT_EQ(count("DrawPolygon"), 2);
    dest_->rec().context()->palette = static_cast<JIX_LONG>(id_of("pal"));
    draw();
    EXPECT_EQ(count("CreatePolygon"), 2);
    draw();
    EXPECT_EQ(count("CreatePolygon"), 0);
    dest_->rec().context()->palette = static_cast<JIX_LONG>(id_of("pal2"));
    draw();
    EXPECT_EQ(count("CreatePolygon"), 2);
    dest_->rec().context()->palette = 0;
    run("obj_destroy, s");
  }
  run("s = 0 & obj_destroy, [pal, pal2]");
}

TEST(GrSurfaceBounds, EightCorners) {
  float v[] = {1, 5, -2, 3, 2, 4, 0, 7, 1};
  JIX_GR_POLYGON_DESC desc{};
  desc.vertices = v;
  desc.n_vertices = 3;
  JIX_igPolyDescSetBounds(&desc);
  float box[24];
  std::memcpy(box, desc.unfilled, sizeof box);
  const float want[24] = {0, 2, -2, 3, 2, -2, 3, 7, -2, 0, 7, -2, 0, 2, 4, 3, 2, 4, 3, 7, 4, 0, 7, 4};
  for (int k = 0; k < 24; ++k) EXPECT_EQ(box[k], want[k]) << k;
}

}  // namespace
