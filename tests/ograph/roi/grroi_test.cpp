// The drawable region and region group from native code, drawn on recording
// destinations: the instance views against the class layouts, DRAWSELF's
// slot order and polyline description, points for one vertex or STYLE 0,
// the device polyline refreshed in place after APPENDDATA and after the
// buffer grew (in every destination it was drawn in), the closed flag
// after STYLE changed, CLEANUP releasing the symbol and the cache entries,
// the group's selection name around its visible members, and the nearest-
// vertex and outline kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ograph/roi/anroi.hpp"
#include "ograph/roi/grroi.hpp"
#include "ograph/roi/grroigroup.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

using jix::GrRoiView;

// What the polyline slots were handed.
struct PolyCall {
  const char *slot;
  JIX_DS_CONTEXT *ctx;
  void *object;
  JIX_GR_POLYLINE_DESC desc{};
  int ownership = -1;
};
std::vector<PolyCall> g_calls;
int g_tokens[64];
int g_next_token = 0;

void log_slot(int slot, const char *name) {
  if (jixtest::DsRecording *rec = jixtest::DsRecording::current()) rec->add({slot, name, {}, {}, {}});
}

void *create_polyline(JIX_DS_CONTEXT *ctx, void *desc, int own, int, JIX_ERRSTATE *) {
  void *object = &g_tokens[g_next_token++ % 64];
  g_calls.push_back({"Create", ctx, object, *static_cast<JIX_GR_POLYLINE_DESC *>(desc), own});
  log_slot(105, "CreatePolyline");
  return object;
}
int destroy_polyline(JIX_DS_CONTEXT *ctx, void *object, int, JIX_ERRSTATE *) {
  g_calls.push_back({"Destroy", ctx, object, {}, -1});
  return 1;
}
void update_polyline(JIX_DS_CONTEXT *ctx, void *object, void *desc, int, JIX_ERRSTATE *) {
  g_calls.push_back({"Update", ctx, object, *static_cast<JIX_GR_POLYLINE_DESC *>(desc), -1});
  log_slot(107, "UpdatePolyline");
}
void draw_polyline(JIX_DS_CONTEXT *ctx, void *object, int, JIX_ERRSTATE *) {
  g_calls.push_back({"Draw", ctx, object, {}, -1});
  log_slot(108, "DrawPolyline");
}

class GrRoi : public jixtest::StatementTest {
 protected:
  void TearDown() override {
    dests_.clear();
    run("obj_destroy, obj_valid()");
    g_calls.clear();
    StatementTest::TearDown();
  }
  // A recording destination in variable var whose polyline slots log into
  // g_calls; a view "view" beside it.
  jixtest::RecordingDestination &destination(const char *var) {
    dests_.push_back(std::make_unique<jixtest::RecordingDestination>(var, 100.0f, 50.0f));
    JIX_DS_TABLE *t = dests_.back()->rec().table();
    t->CreatePolyline = create_polyline;
    t->DestroyPolyline = destroy_polyline;
    t->UpdatePolyline = update_polyline;
    t->DrawPolyline = draw_polyline;
    run("if ~obj_valid(view) then view = obj_new('JIXgrView')");
    return *dests_.back();
  }
  std::vector<std::string> drawself(const char *roi, jixtest::RecordingDestination &d) {
    d.rec().clear();
    g_calls.clear();
    run((std::string(roi) + "->drawself, " + d.var() + ", view").c_str());
    return d.rec().names();
  }
  static std::vector<const PolyCall *> calls(const char *slot) {
    std::vector<const PolyCall *> out;
    for (const PolyCall &c : g_calls)
      if (std::string(c.slot) == slot) out.push_back(&c);
    return out;
  }
  static JIX_ANROI_INSTANCE *roi_of(const char *var) { return JIX_anROIInstance(hv_of(var)); }
  static void *buffer_of(const char *var) { return JIX_HeapVarHashFind(roi_of(var)->data)->var.value.arr->data; }
  static int entries(jixtest::RecordingDestination &d, JIX_HVID key) {
    int n = 0;
    for (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(d.object(), key, d.data(), nullptr); e;
         e = JIX_igSrcDestCacheSeekNext(key, e))
      ++n;
    return n;
  }

  std::vector<std::unique_ptr<jixtest::RecordingDestination>> dests_;
};

TEST_F(GrRoi, InstanceViewsMatchTheClassLayouts) {
  run("r = obj_new('JIXgrROI') & g = obj_new('JIXgrROIGroup')");
  JIX_STRUCT_DEF *sdef = hv_of("r")->var.value.s.sdef;
  const JIX_MEMINT top = JIX_StructTagInfoByName(sdef, "JIXGRROI_TOP", MSG_RET, nullptr);
  const struct {
    const char *tag;
    size_t offset;
  } tags[] = {{"JIXGRROIVERSION", offsetof(GrRoiView, version)}, {"ANTIALIAS", offsetof(GrRoiView, antialias)},
              {"LINESTYLE", offsetof(GrRoiView, linestyle)},     {"STYLE", offsetof(GrRoiView, style)},
              {"SYMBOL", offsetof(GrRoiView, symbol)},           {"THICK", offsetof(GrRoiView, thick)},
              {"JIXGRROI_BOTTOM", offsetof(GrRoiView, bottom)}};
  for (const auto &t : tags)
    EXPECT_EQ(JIX_StructTagInfoByName(sdef, t.tag, MSG_RET, nullptr) - top, static_cast<JIX_MEMINT>(t.offset))
        << t.tag;
  JIX_STRUCT_DEF *gdef = hv_of("g")->var.value.s.sdef;
  EXPECT_EQ(JIX_StructTagInfoByName(gdef, "JIXGRROIGROUP_BOTTOM", MSG_RET, nullptr) -
                JIX_StructTagInfoByName(gdef, "JIXGRROIGROUP_TOP", MSG_RET, nullptr),
            static_cast<JIX_MEMINT>(offsetof(jix::GrRoiGroupView, bottom)));
  EXPECT_EQ(jix::gr_roi_part(hv_of("r"))->version, 851);
  EXPECT_EQ(jix::gr_roigroup_part(hv_of("g"))->version, 851);
  EXPECT_TRUE(jix::gr_graphic_part(hv_of("r"))->graphicflags & 0x8) << "the ranges of a region are valid";
}

TEST_F(GrRoi, DrawSelfCallsInOrder) {
  auto &d = destination("dest");
  run("r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0], THICK=2.5, ANTIALIAS=2, LINESTYLE=2)");
  const std::vector<std::string> want = {
      "CreatePolyline", "PushName",     "SetLighting",  "SetStyle", "SetShading", "SetThick",       "SetAntialias",
      "SetLineStyle",   "DrawPolyline", "SetLineStyle", "SetThick", "PopName",    "SetAlphaChannel"};
  ASSERT_EQ(drawself("r", d), want);
  const auto &rc = d.rec().calls();
  EXPECT_EQ(rc[1].args.at(0), id_of("r"));
  EXPECT_EQ(rc[2].args.at(0), 0) << "lighting off";
  EXPECT_EQ(rc[3].args.at(0), 1) << "lines";
  EXPECT_EQ(rc[4].args.at(0), 0) << "flat";
  EXPECT_EQ(rc[5].args.at(0), 2.5);
  EXPECT_EQ(rc[6].args.at(0), 2);
  EXPECT_EQ(rc[7].args.at(0), 0x20F0F);
  EXPECT_EQ(rc[9].args.at(0), -1) << "the solid style after the line";
  EXPECT_EQ(rc[10].args.at(0), 1.0);
  EXPECT_EQ(rc[12].args.at(0), 1.0);
  const auto created = calls("Create");
  ASSERT_EQ(created.size(), 1u);
  const JIX_GR_POLYLINE_DESC &desc = created[0]->desc;
  EXPECT_EQ(created[0]->ownership, 0) << "the device polyline borrows the vertices";
  EXPECT_EQ(desc.vertices, buffer_of("r"));
  EXPECT_EQ(desc.precision, 0);
  EXPECT_EQ(desc.n_coords, 3);
  EXPECT_EQ(desc.n_vertices, 3);
  EXPECT_EQ(desc.extra_vertices, nullptr);
  EXPECT_EQ(desc.connectivity, nullptr);
  EXPECT_EQ(desc.conn_length, 1) << "STYLE 2 closes the run";
  EXPECT_EQ(desc.renderer_flag, 1);
  EXPECT_EQ(desc.data_id, roi_of("r")->data);
  ASSERT_EQ(calls("Draw").size(), 1u);
  EXPECT_EQ(calls("Draw")[0]->object, created[0]->object);
  EXPECT_EQ(entries(d, id_of("r")), 1);

  // Drawn again: the same device polyline, nothing rebuilt (the refresh
  // of the vertices set since INIT comes once, for every destination the
  // region may be cached in). LINESTYLE 6 draws no line but still resets
  // the style.
  drawself("r", d);
  EXPECT_TRUE(calls("Create").empty());
  EXPECT_EQ(drawself("r", d).front(), "PushName");
  run("r->setproperty, LINESTYLE=6");
  drawself("r", d);
  EXPECT_EQ(d.rec().count("DrawPolyline"), 0);
  EXPECT_EQ(d.rec().count("SetLineStyle"), 2);
  EXPECT_TRUE(calls("Create").empty());
}

TEST_F(GrRoi, StyleAndVertexCountChooseLinesOrPoints) {
  auto &d = destination("dest");
  const struct {
    const char *make;
    int style;   // SetStyle's argument
    int closed;  // conn_length of the description
  } cases[] = {
      {"r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0])", 1, 1},
      {"r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0], STYLE=0)", 0, 0},
      {"r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0], STYLE=1)", 1, 0},
      {"r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0], STYLE=-1)", 1, 0},
      {"r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0], STYLE=3)", 1, 0},
      {"r = obj_new('JIXgrROI', [4.], [5.])", 0, 1},  // one vertex: a point even when closed
  };
  for (const auto &c : cases) {
    run(c.make);
    drawself("r", d);
    const jixtest::DsCall *style = nullptr;
    for (const auto &call : d.rec().calls())
      if (std::string(call.name) == "SetStyle") style = &call;
    ASSERT_NE(style, nullptr) << c.make;
    EXPECT_EQ(style->args.at(0), c.style) << c.make;
    ASSERT_EQ(calls("Create").size(), 1u) << c.make;
    EXPECT_EQ(calls("Create")[0]->desc.conn_length, c.closed) << c.make;
    run("obj_destroy, r");
  }
  // No vertices: nothing drawn, nothing cached.
  run("r = obj_new('JIXgrROI')");
  EXPECT_TRUE(drawself("r", d).empty());
  EXPECT_EQ(entries(d, id_of("r")), 0);
}

TEST_F(GrRoi, AppendDataUpdatesTheSameDevicePolyline) {
  auto &d = destination("dest");
  run("r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0], STYLE=1)");
  drawself("r", d);
  void *object = calls("Create").at(0)->object;
  run("r->appenddata, 3., 3.");
  EXPECT_TRUE(roi_of("r")->flags & JIX_ANROI_F_VERTS_CHANGED);
  const std::vector<std::string> names = drawself("r", d);
  EXPECT_EQ(names.front(), "UpdatePolyline") << "the refresh comes before anything is drawn";
  EXPECT_TRUE(calls("Create").empty());
  const auto updated = calls("Update");
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0]->object, object);
  EXPECT_EQ(updated[0]->desc.n_vertices, 4);
  EXPECT_EQ(updated[0]->desc.conn_length, 0);
  EXPECT_EQ(updated[0]->desc.vertices, buffer_of("r"));
  EXPECT_EQ(calls("Draw").at(0)->object, object);
  EXPECT_EQ(entries(d, id_of("r")), 1) << "no new cache entry";
  EXPECT_FALSE(roi_of("r")->flags & JIX_ANROI_F_VERTS_CHANGED);
  // Nothing changed since: no refresh.
  drawself("r", d);
  EXPECT_TRUE(calls("Update").empty());
}

TEST_F(GrRoi, GrownBufferReachesEveryDestination) {
  auto &a = destination("da");
  auto &b = destination("db");
  // The first vertices make a buffer of BLOCK_SIZE.
  run("r = obj_new('JIXgrROI', BLOCK_SIZE=4) & r->appenddata, [0., 1, 2], [0., 1, 0]");
  drawself("r", a);
  void *in_a = calls("Create").at(0)->object;
  drawself("r", b);
  void *in_b = calls("Create").at(0)->object;
  ASSERT_NE(in_a, in_b);
  const JIX_HVID old_data = roi_of("r")->data;
  // Past BLOCK_SIZE: the vertices move to a new buffer.
  run("r->appenddata, [3., 4, 5, 6, 7], [1., 2, 3, 4, 5]");
  ASSERT_NE(roi_of("r")->data, old_data);
  EXPECT_EQ(JIX_HeapVarHashFind(old_data), nullptr);
  void *fresh = buffer_of("r");
  drawself("r", a);
  const auto updated = calls("Update");
  ASSERT_EQ(updated.size(), 2u) << "one refresh per destination";
  std::vector<void *> objects;
  for (const PolyCall *u : updated) {
    objects.push_back(u->object);
    EXPECT_EQ(u->desc.vertices, fresh);
    EXPECT_EQ(u->desc.n_vertices, 8);
    EXPECT_EQ(u->desc.data_id, roi_of("r")->data);
  }
  EXPECT_NE(std::find(objects.begin(), objects.end(), in_a), objects.end());
  EXPECT_NE(std::find(objects.begin(), objects.end(), in_b), objects.end());
  // The other destination draws its refreshed polyline without another
  // refresh.
  drawself("r", b);
  EXPECT_TRUE(calls("Update").empty());
  EXPECT_TRUE(calls("Create").empty());
  ASSERT_EQ(calls("Draw").size(), 1u);
  EXPECT_EQ(calls("Draw")[0]->object, in_b);
}

TEST_F(GrRoi, StyleChangeRefreshesTheClosedFlag) {
  auto &d = destination("dest");
  run("r = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0], STYLE=1)");
  drawself("r", d);
  EXPECT_EQ(calls("Create").at(0)->desc.conn_length, 0);
  run("r->setproperty, STYLE=2");
  drawself("r", d);
  ASSERT_EQ(calls("Update").size(), 1u);
  EXPECT_EQ(calls("Update")[0]->desc.conn_length, 1);
  // THICK, ANTIALIAS and LINESTYLE go to the device at every draw.
  run("r->setproperty, THICK=4, ANTIALIAS=1, LINESTYLE=1");
  drawself("r", d);
  EXPECT_TRUE(calls("Update").empty());
  EXPECT_TRUE(calls("Create").empty());
}

TEST_F(GrRoi, CleanupReleasesTheSymbolAndEveryEntry) {
  auto &a = destination("da");
  auto &b = destination("db");
  run("s = obj_new('JIXgrSymbol', 1)");
  const JIX_HVID symbol = id_of("s");
  const JIX_LONG64 before = JIX_HeapVarHashFind(symbol)->refcount;
  run("r = obj_new('JIXgrROI', [0., 1], [0., 1], SYMBOL=s)");
  EXPECT_EQ(JIX_HeapVarHashFind(symbol)->refcount, before + 1);
  // A second symbol moves the reference.
  run("s2 = obj_new('JIXgrSymbol', 2) & r->setproperty, SYMBOL=s2 & r->setproperty, SYMBOL=s");
  EXPECT_EQ(JIX_HeapVarHashFind(symbol)->refcount, before + 1);
  const JIX_HVID roi = id_of("r");
  drawself("r", a);
  drawself("r", b);
  g_calls.clear();
  run("obj_destroy, r");
  EXPECT_EQ(calls("Destroy").size(), 2u);
  EXPECT_EQ(entries(a, roi), 0);
  EXPECT_EQ(entries(b, roi), 0);
  ASSERT_NE(JIX_HeapVarHashFind(symbol), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(symbol)->refcount, before) << "CLEANUP gives the symbol's reference back";
}

TEST_F(GrRoi, SymbolsAtEveryVertexAfterTheLine) {
  auto &d = destination("dest");
  run("s = obj_new('JIXgrSymbol', 1)");
  run("r = obj_new('JIXgrROI', [0.], [0.], SYMBOL=s)");
  drawself("r", d);
  const int one = d.rec().count("PushMatrix");
  ASSERT_GT(one, 0);
  run("r->appenddata, [1., 2, 3], [1., 0, 1]");
  const std::vector<std::string> names = drawself("r", d);
  EXPECT_EQ(d.rec().count("PushMatrix"), 4 * one) << "one symbol per vertex";
  const auto first_push = std::find(names.begin(), names.end(), "PushMatrix");
  const auto line = std::find(names.begin(), names.end(), "DrawPolyline");
  ASSERT_NE(line, names.end());
  EXPECT_GT(first_push, line) << "the symbols come after the line";
  EXPECT_EQ(names.end()[-2], "PopName");
  // Without the symbol no symbol is drawn.
  run("r->setproperty, SYMBOL=obj_new()");
  drawself("r", d);
  EXPECT_EQ(d.rec().count("PushMatrix"), 0);
}

TEST_F(GrRoi, GroupNamesItsVisibleMembers) {
  auto &d = destination("dest");
  run("g = obj_new('JIXgrROIGroup') & a = obj_new('JIXgrROI', [0., 1, 2], [0., 1, 0]) & "
      "b = obj_new('JIXgrROI', [0., 1, 2], [1., 2, 1], /HIDE) & c = obj_new('JIXgrROI', [0., 1, 2], [2., 3, 2])");
  run("g->add, [a, b, c]");
  d.rec().clear();
  run("g->drawself, dest, view");
  std::vector<double> pushed;
  int popped = 0;
  for (const auto &call : d.rec().calls()) {
    if (std::string(call.name) == "PushName") pushed.push_back(call.args.at(0));
    if (std::string(call.name) == "PopName") ++popped;
  }
  EXPECT_EQ(pushed, (std::vector<double>{double(id_of("g")), double(id_of("a")), double(id_of("c"))}));
  EXPECT_EQ(popped, 3);
  EXPECT_EQ(d.rec().names().back(), "PopName") << "the group's name comes off last";
  // Every member hidden: the group's name is still pushed and popped.
  run("a->setproperty, /HIDE & c->setproperty, /HIDE");
  d.rec().clear();
  run("g->drawself, dest, view");
  EXPECT_EQ(d.rec().names(), (std::vector<std::string>{"PushName", "PopName"}));
}

// ---- The kernels ---------------------------------------------------------------------

// Identity transform: a vertex (x, y) lands at ((x + 1) / 2 * w + x0, (y + 1) / 2 * h + y0).
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const double kIdentityD[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kViewport[4] = {10, 20, 100, 50};

TEST(GrRoiKernels, NearestVertex) {
  // Window positions: (60, 45), (110, 45), (60, 70), (110, 70), and (60, 45) again.
  const double v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0};
  float vf[15];
  for (int i = 0; i < 15; ++i) vf[i] = static_cast<float>(v[i]);
  const struct {
    float point[2];
    JIX_MEMINT n;
    JIX_MEMINT index;
    double distance;
  } cases[] = {
      {{100, 44}, 5, 1, std::sqrt(101.0)},
      {{61, 69}, 5, 2, std::sqrt(2.0)},
      {{60, 45}, 5, 0, 0.0},  // vertices 0 and 4 at the same place: the lower index
      {{57, 41}, 5, 0, 5.0},
      {{0, 0}, 0, -1, 0.0},  // no vertices
  };
  for (const auto &c : cases) {
    double df = -1, dd = -1;
    EXPECT_EQ(JIX_igROINearestVertexFloat(vf, c.n, c.point, kIdentity, kViewport, &df), c.index);
    EXPECT_EQ(JIX_igROINearestVertexDouble(v, c.n, c.point, kIdentityD, kViewport, &dd), c.index);
    EXPECT_NEAR(df, c.distance, 1e-5);
    EXPECT_NEAR(dd, c.distance, 1e-12);
  }
  EXPECT_EQ(JIX_igROINearestVertexDouble(v, 5, cases[0].point, kIdentityD, kViewport, nullptr), 1);
}

TEST(GrRoiKernels, OutlinePick) {
  // The square (60, 45), (110, 45), (110, 70), (60, 70) in window units.
  const double v[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  float vf[12];
  for (int i = 0; i < 12; ++i) vf[i] = static_cast<float>(v[i]);
  const struct {
    float point[2];
    JIX_MEMINT n;
    int closed;
    JIX_MEMINT index;  // the end vertex of the nearest segment
    double distance;
  } cases[] = {
      {{85, 43}, 4, 1, 1, 2.0},               // below the first side (vertex 0 to 1)
      {{113, 60}, 4, 1, 2, 3.0},              // right of the second side
      {{57, 60}, 4, 1, 0, 3.0},               // left: the closing side (3 back to 0), which comes first
      {{57, 60}, 4, 0, 3, std::sqrt(109.0)},  // open: no closing side; the top side's end is nearest
      {{85, 57.5}, 4, 1, 1, 12.5},            // the centre: all four sides as near, the first wins
      {{60, 45}, 1, 1, 0, 0.0},               // one vertex, closed: a segment of no length
      {{60, 45}, 1, 0, -1, 0.0},              // one vertex, open: no segment
  };
  for (const auto &c : cases) {
    double df = -1, dd = -1;
    const JIX_MEMINT i_f = JIX_igROIPickPathFloat(vf, c.n, c.point, c.closed, kIdentity, kViewport, &df);
    const JIX_MEMINT i_d = JIX_igROIPickPathDouble(v, c.n, c.point, c.closed, kIdentityD, kViewport, &dd);
    EXPECT_EQ(i_f, c.index) << c.point[0] << ", " << c.point[1] << " closed " << c.closed;
    EXPECT_EQ(i_d, c.index) << c.point[0] << ", " << c.point[1] << " closed " << c.closed;
    if (c.index >= 0) {
      EXPECT_NEAR(df, c.distance, 1e-5);
      EXPECT_NEAR(dd, c.distance, 1e-12);
    }
  }
}

}  // namespace
