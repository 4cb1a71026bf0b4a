// The contour object at the C level: the ownership of its values (no heap
// variable left behind, nothing deleted twice), precisions that follow the
// arrays, GEOMX/GEOMY refused when they would be read past their end, the
// LEVEL_VALUES of filled bands, AUXDATA with a map, and the drawing on a
// recording destination (one primitive per level, colour and style cycling,
// tick segments, a second draw building nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/jix_gcontour.h"
#include "jix_export.h"
#include "ograph/atoms/contour/gcontour.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

struct Made {
  JIX_LONG precision, n_vertices, conn_length, renderer_flag;
  bool has_conn;
};
std::vector<Made> g_lines, g_polys;

struct MockObject {
  int kind;
  JIX_ULONG flags;           // the ownership bits a polygon was handed
  JIX_GR_POLYGON_DESC desc;  // a polygon's description, for what it owns
};

void *mock_create_polyline(JIX_DS_CONTEXT *, void *desc, int, int, JIX_ERRSTATE *) {
  const auto *d = static_cast<const JIX_GR_POLYLINE_DESC *>(desc);
  g_lines.push_back({d->precision, d->n_vertices, d->conn_length, d->renderer_flag, d->connectivity != nullptr});
  auto *o = static_cast<MockObject *>(JIX_MemAlloc(sizeof(MockObject), "mock polyline", MSG_RET));
  o->kind = 1;
  return o;
}
void *mock_create_polygon(JIX_DS_CONTEXT *, void *desc, JIX_ULONG flags, int, JIX_ERRSTATE *) {
  auto *d = static_cast<JIX_GR_POLYGON_DESC *>(desc);
  g_polys.push_back({d->precision, d->n_vertices, d->conn_length, 0, d->connectivity != nullptr});
  // The hint list handed over with the ownership bit is ours to free.
  if ((flags & JIX_MESA_POLY_OWN_HINTS) && d->hints) JIX_MemFree(d->hints, "polygon hints", MSG_RET);
  auto *o = static_cast<MockObject *>(JIX_MemAlloc(sizeof(MockObject), "mock polygon", MSG_RET));
  o->kind = 2;
  o->flags = flags;
  o->desc = *d;
  return o;
}
// Frees what a polygon was handed with its ownership bits (the label
// textures' quads give their vertices), as the renderer does.
int mock_destroy(JIX_DS_CONTEXT *, void *object, int, JIX_ERRSTATE *) {
  auto *o = static_cast<MockObject *>(object);
  if (o->kind == 2) {
    const JIX_GR_POLYGON_DESC &d = o->desc;
    if ((o->flags & JIX_MESA_POLY_OWN_VERTICES) && d.vertices) JIX_MemFree(d.vertices, "mock", MSG_RET);
    if ((o->flags & JIX_MESA_POLY_OWN_NORMALS) && d.normals) JIX_MemFree(d.normals, "mock", MSG_RET);
    if ((o->flags & JIX_MESA_POLY_OWN_CONN) && d.connectivity) JIX_MemFree(d.connectivity, "mock", MSG_RET);
    if ((o->flags & JIX_MESA_POLY_OWN_TEXCOORDS) && d.texture_coords) JIX_MemFree(d.texture_coords, "mock", MSG_RET);
    if ((o->flags & JIX_MESA_POLY_OWN_LINE_CONN) && d.line_connectivity)
      JIX_MemFree(d.line_connectivity, "mock", MSG_RET);
  }
  JIX_MemFree(object, "mock object", MSG_RET);
  return 1;
}

class GrContourObject : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_lines.clear();
    g_polys.clear();
  }
  void make_dest() {
    dest_ = std::make_unique<jixtest::RecordingDestination>("dest", 64, 64);
    JIX_DS_TABLE *t = dest_->rec().table();
    t->CreatePolyline = mock_create_polyline;
    t->CreatePolygon = mock_create_polygon;
    t->DestroyPolyline = mock_destroy;
    t->DestroyPolygon = mock_destroy;
    run("v = obj_new('JIXgrView')");
  }
  void TearDown() override {
    run("obj_destroy, c");
    dest_.reset();
  }
  std::vector<std::string> draw() {
    dest_->rec().clear();
    run("c->drawself, dest, v");
    return dest_->rec().names();
  }
  std::vector<std::vector<double>> args_of(const char *name) {
    std::vector<std::vector<double>> out;
    for (const auto &call : dest_->rec().calls())
      if (std::string(call.name) == name) out.push_back(call.args);
    return out;
  }
  std::unique_ptr<jixtest::RecordingDestination> dest_;
};

// With an object, the values belong to the contour's data object: however
// they were stored, converted or removed, destroying the contour reports
// nothing and leaves no heap variable behind.
TEST_F(GrContourObject, ValuesGoWithTheirDataObject) {
  const char *cases[] = {
      "",
      "c->setproperty, DOUBLE_DATA=1",
      "c->setproperty, DATA_VALUES=0",
      "c->setproperty, DOUBLE_DATA=1 & c->setproperty, DATA_VALUES=findgen(4, 4)",
      "c->setproperty, GEOMX=findgen(3), GEOMY=findgen(3), GEOMZ=fltarr(3, 3), DOUBLE_GEOM=1",
      "c->getproperty, C_VALUE=lv & r = c->getvertexdata(vv, cc)",
  };
  for (const char *extra : cases) {
    const JIX_MEMINT before = JIX_HeapVarNum();
    run("c = obj_new('JIXgrContour', findgen(3, 3), C_VALUE=[1.5, 4.5])");
    if (*extra) run(extra);
    EXPECT_EQ(code_of("obj_destroy, c"), 0) << extra;
    run("lv = 0 & vv = 0 & cc = 0");
    EXPECT_EQ(JIX_HeapVarNum(), before) << extra;
  }
}

// A refused DOUBLE array leaves the FLOAT values and their precision: the
// engine then reads FLOAT values as FLOAT.
TEST_F(GrContourObject, RefusedDoubleValuesKeepTheFloatPrecision) {
  run("c = obj_new('JIXgrContour', findgen(4, 4), C_VALUE=[2.5])");
  EXPECT_NE(code_of("c->setproperty, DATA_VALUES=dblarr(2, 2, 2)"), 0);
  JIX_GR_CONTOUR_DATA *c = JIX_igContourPart(hv_of("c"));
  EXPECT_EQ(c->precisiondata, 0);
  EXPECT_EQ(run("r = c->getvertexdata(vv, cc) & print, r, size(vv, /TYPE), min(vv[0:1, *]) ge 0, "
                "max(vv[0:1, *]) le 3"),
            "       1           4   1   1\n");
  // A DOUBLE GEOMZ refused by the size check leaves PRECISIONGEOM alone.
  EXPECT_NE(code_of("c->setproperty, GEOMZ=dblarr(5)"), 0);
  EXPECT_EQ(JIX_igContourPart(hv_of("c"))->precisiongeom, 0);
}

// Values [4, 5] over a stored list of 20 vertices pass the size check with
// a GEOMX of 4, which names neither one x per column nor one per vertex of
// that geometry: refused rather than read 20 elements.
TEST_F(GrContourObject, CoordinatesThatWouldBeReadPastTheirEndAreRefused) {
  run("c = obj_new('JIXgrContour')");
  run("g = fltarr(3, 20) & g[0, *] = findgen(20) & c->setproperty, GEOMZ=g");
  run("c->setproperty, DATA_VALUES=findgen(4, 5), GEOMX=findgen(4)");
  EXPECT_EQ(jix::error_state_code(), JIX_M_COUNT_MISMATCH);
  EXPECT_EQ(run("c->getproperty, GEOM=gg & print, gg[0, 19]"), "      19.0000\n");
  run("c->setproperty, GEOMY=findgen(3)");
  EXPECT_EQ(jix::error_state_code(), JIX_M_COUNT_MISMATCH);
  // One x per vertex is fine.
  EXPECT_EQ(code_of("c->setproperty, GEOMX=findgen(20) * 2"), 0);
  EXPECT_EQ(run("c->getproperty, GEOM=gg & print, gg[0, 19]"), "      38.0000\n");
}

// The positional values of INIT are stored before the keywords, so the
// keywords' size check compares with them.
TEST_F(GrContourObject, InitKeywordsAreCheckedAgainstThePositionalValues) {
  run("c = obj_new('JIXgrContour', findgen(3, 2), GEOMX=findgen(4))");
  EXPECT_EQ(jix::error_state_code(), JIX_M_COUNT_MISMATCH);
  EXPECT_EQ(run("print, obj_valid(c)"), "   0\n");
  run("c = obj_new('JIXgrContour', findgen(3, 2), GEOMX=findgen(3))");
  EXPECT_EQ(run("print, obj_valid(c)"), "   1\n");
}

// LEVEL_VALUES of bands holds all NLEVELS values, the last one the upper
// value of the last band; AUXDATA with a map structure is left FLOAT 0.
TEST_F(GrContourObject, IsocontourLevelValuesAndAuxdataWithAMap) {
  run("z = findgen(5, 5)");
  EXPECT_EQ(run("isocontour, z, vv, cc, C_VALUE=[2., 9, 20], /FILL, LEVEL_VALUES=lv & print, lv"),
            "       2.0000000       9.0000000       20.000000\n");
  EXPECT_EQ(run("isocontour, z, vv, cc, C_VALUE=[20., 9, 2], /FILL, LEVEL_VALUES=lv & print, lv"),
            "       9.0000000       2.0000000       9.0000000\n");
  run("c = 0");
}

// One polyline per level with coordinates, colours and styles cycled, a
// second draw building nothing, ticks as separate segments.
TEST_F(GrContourObject, LinesOnARecordingDestination) {
  make_dest();
  run("z = fltarr(9, 9) & for i = 0, 8 do for j = 0, 8 do z[i, j] = (i - 4.)^2 + (j - 4.)^2");
  run("c = obj_new('JIXgrContour', z, C_VALUE=[1., 4, 9, 100, 12], C_COLOR=[[255, 0, 0], [0, 255, 0]], "
      "C_THICK=[2., 3], C_LINESTYLE=[[1, 61680], [300, 255]])");
  std::vector<std::string> names = draw();
  // The level at 100 crosses nothing: no primitive.
  EXPECT_EQ(g_lines.size(), 4u);
  for (const Made &m : g_lines) {
    EXPECT_EQ(m.renderer_flag, 1);
    EXPECT_TRUE(m.has_conn);
  }
  EXPECT_EQ(args_of("DrawPolyline").size(), 4u);
  EXPECT_EQ(args_of("PushName").size(), 1u);
  const auto thick = args_of("SetThick");
  ASSERT_GE(thick.size(), 5u);
  EXPECT_EQ(thick[0], std::vector<double>{2});
  EXPECT_EQ(thick[1], std::vector<double>{3});
  EXPECT_EQ(thick[2], std::vector<double>{2});
  EXPECT_EQ(thick.back(), std::vector<double>{1});
  const auto styles = args_of("SetLineStyle");
  ASSERT_GE(styles.size(), 2u);
  EXPECT_EQ(styles[0], std::vector<double>{0x1F0F0});
  EXPECT_EQ(styles[1], std::vector<double>{(255 << 16) | 0x00FF});
  // Unchanged: nothing is built again.
  const size_t built = g_lines.size();
  draw();
  EXPECT_EQ(g_lines.size(), built);
  // Downhill ticks: one more primitive per level with ticks, as segments.
  run("c->setproperty, /DOWNHILL");
  g_lines.clear();
  draw();
  int ticks = 0;
  for (const Made &m : g_lines)
    if (m.renderer_flag == 0) {
      ++ticks;
      EXPECT_FALSE(m.has_conn);
      EXPECT_EQ(m.n_vertices % 2, 0);
    }
  EXPECT_EQ(ticks, 4);
}

// Labels: each level's labels are drawn after its line, under the alpha
// lock, which is cleared again afterwards; a planar contour whose view is
// turned by a half turn turns its labels (and turns them back).
struct LabelEvent {
  std::string name;
  bool locked;
};
std::vector<LabelEvent> g_label_events;
JIX_DS_DrawText_FN g_draw_text = nullptr;
JIX_DS_DrawPolyline_FN g_draw_polyline = nullptr;
void record_draw_text(JIX_DS_CONTEXT *ctx, void *text, int action, JIX_ERRSTATE *es) {
  g_label_events.push_back({"DrawText", (ctx->flags & JIX_DS_CTX_F_ALPHA_LOCK) != 0});
  g_draw_text(ctx, text, action, es);
}
void record_draw_polyline(JIX_DS_CONTEXT *ctx, void *line, int action, JIX_ERRSTATE *es) {
  g_label_events.push_back({"DrawPolyline", (ctx->flags & JIX_DS_CTX_F_ALPHA_LOCK) != 0});
  g_draw_polyline(ctx, line, action, es);
}

TEST_F(GrContourObject, LabelsAfterTheirLineUnderTheAlphaLockAndTurnedWithTheView) {
  make_dest();
  JIX_DS_TABLE *t = dest_->rec().table();
  g_draw_text = t->DrawText;
  g_draw_polyline = t->DrawPolyline;
  t->DrawText = record_draw_text;
  t->DrawPolyline = record_draw_polyline;
  run("z = fltarr(21, 21) & for i = 0, 20 do for j = 0, 20 do z[i, j] = sqrt((i - 10.)^2 + (j - 10.)^2)");
  run("c = obj_new('JIXgrContour', z, C_VALUE=[4., 8], C_LABEL_SHOW=[1, 1], GEOMZ=0., /PLANAR, "
      "C_USE_LABEL_ORIENTATION=2)");
  run("m = obj_new('JIXgrModel') & m->add, c & v->add, m");
  // Low quality draws no text labels.
  dest_->rec().context()->quality = 0;
  g_label_events.clear();
  draw();
  for (const LabelEvent &e : g_label_events) EXPECT_EQ(e.name, "DrawPolyline");
  dest_->rec().context()->quality = 2;
  g_label_events.clear();
  draw();
  int lines = 0, texts = 0;
  for (const LabelEvent &e : g_label_events) {
    if (e.name == "DrawPolyline") {
      ++lines;
      EXPECT_FALSE(e.locked);
    } else {
      ++texts;
      EXPECT_TRUE(e.locked);
      EXPECT_GE(lines, 1) << "a label before any line";
    }
  }
  EXPECT_EQ(lines, 2);
  EXPECT_GT(texts, 0);
  // The second level's labels come after its own line: the last line is
  // drawn before the last text.
  ASSERT_FALSE(g_label_events.empty());
  EXPECT_EQ(g_label_events.back().name, "DrawText");
  EXPECT_EQ(dest_->rec().context()->flags & JIX_DS_CTX_F_ALPHA_LOCK, 0u);
  const auto turned = [this] {
    return (jix::gr_contour_part(hv_of("c"))->contourflags & JIX_CONTOUR_F_TURNED) != 0;
  };
  EXPECT_FALSE(turned());
  run("m->rotate, [0, 0, 1], 180");
  draw();
  EXPECT_TRUE(turned());
  run("m->rotate, [0, 0, 1], 180");
  draw();
  EXPECT_FALSE(turned());
  t->DrawText = g_draw_text;
  t->DrawPolyline = g_draw_polyline;
  run("obj_destroy, v & c = 0");
}

// Filled: NLEVELS - 1 polygons and no ticks even with DOWNHILL.
TEST_F(GrContourObject, FilledLevelsOnARecordingDestination) {
  make_dest();
  run("c = obj_new('JIXgrContour', findgen(6, 6), N_LEVELS=6, /FILL, /DOWNHILL)");
  draw();
  EXPECT_EQ(g_polys.size(), 5u);
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(args_of("DrawPolygon").size(), 5u);
  EXPECT_EQ(args_of("SetStyle"), (std::vector<std::vector<double>>{{2}}));
  // Nothing usable: no record, nothing drawn.
  run("c->setproperty, DATA_VALUES=0");
  g_polys.clear();
  std::vector<std::string> names = draw();
  EXPECT_TRUE(g_polys.empty());
  EXPECT_TRUE(args_of("DrawPolygon").empty());
}

// SHADING and DEPTH_OFFSET leave the contour clean; C_LABEL_NOGAPS marks
// it changed and its label placement stale, so the next draw cuts the new
// gaps.
TEST_F(GrContourObject, MarksOfShadingDepthOffsetAndNoGaps) {
  make_dest();
  run("c = obj_new('JIXgrContour', findgen(6, 6), C_VALUE=[7.5])");
  draw();
  ASSERT_EQ(JIX_igGraphicGetDirty(hv_of("c")), 0);
  run("c->setproperty, SHADING=1, DEPTH_OFFSET=3");
  EXPECT_EQ(JIX_igGraphicGetDirty(hv_of("c")), 0);
  JIX_GR_CONTOUR_DATA *c = JIX_igContourPart(hv_of("c"));
  EXPECT_EQ(c->shading, 1);
  EXPECT_EQ(c->depthoffset, 3);
  draw();
  EXPECT_EQ(args_of("SetShading"), (std::vector<std::vector<double>>{{1}}));
  c = JIX_igContourPart(hv_of("c"));
  c->contourflags &= ~JIX_CONTOUR_F_PLACEMENT_STALE;
  run("c->setproperty, C_LABEL_NOGAPS=[1]");
  EXPECT_EQ(JIX_igGraphicGetDirty(hv_of("c")), 1);
  EXPECT_NE(JIX_igContourPart(hv_of("c"))->contourflags & JIX_CONTOUR_F_PLACEMENT_STALE, 0);
}

// CLEANUP destroys the default label texts it made, not the program's
// label objects, which are only detached.
TEST_F(GrContourObject, CleanupKeepsTheProgramsLabelObjects) {
  run("t = obj_new('JIXgrText', 'x')");
  run("c = obj_new('JIXgrContour', findgen(6, 6), C_VALUE=[7.5, 20], C_LABEL_SHOW=[1, 1], C_LABEL_OBJECTS=[t])");
  // The labels are built (default texts for the second level).
  run("r = c->getvertexdata(vv, cc) & vv = 0 & cc = 0");
  const JIX_HVID defaults = JIX_igContourPart(hv_of("c"))->label_defaults;
  run("obj_destroy, c");
  EXPECT_EQ(run("print, obj_valid(t)"), "   1\n");
  if (defaults) {
    EXPECT_EQ(JIX_HeapVarHashFind(defaults), nullptr);
  }
  run("obj_destroy, t & c = 0");
}

}  // namespace
