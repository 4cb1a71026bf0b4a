// Contour labels on a contour instance without an object, as ISOCONTOUR
// drives them, and on a bare contour object for the per-draw update: the
// offsets along a polyline, default texts showing the level values, user
// templates and symbols, the length threshold, orientation uphill and
// upright, and the gaps kept for the downhill ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/jix_gcontour.h"
#include "jix_export.h"
#include "ograph/atoms/contour/contour_label.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/graphic.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

JIX_HVID keep(JIX_VPTR v) {
  JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_NOAUTO | JIX_HEAPVAR_NEW_STEAL, MSG_LONGJMP);
  JIX_Deltmp(v);
  return hv->hvid;
}

// A private pointer heap variable holding a copy of a statement's value.
JIX_HVID hold_var(const std::string &expr) {
  jixtest::StatementTest::run_statement(("jix_test_ptr = ptr_new(" + expr + ")").c_str());
  const std::string out =
      jixtest::StatementTest::run_statement("print, ptr_valid(jix_test_ptr, /GET_HEAP_IDENTIFIER)");
  const JIX_HVID id = static_cast<JIX_HVID>(std::stol(out));
  JIX_HeapVarHashFind(id)->flags |= JIX_HV_NOAUTO;
  jixtest::StatementTest::run_statement("jix_test_ptr = 0");
  return id;
}

JIX_HVID keep_doubles(const std::vector<double> &values, std::vector<JIX_MEMINT> dims) {
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<double *>(
      JIX_MakeTempArray(JIX_TYP_DOUBLE, static_cast<int>(dims.size()), dims.data(), JIX_ARR_FILL_ZERO, &v));
  std::copy(values.begin(), values.end(), d);
  return keep(v);
}

template <class T> JIX_HVID keep_vector(int type, const std::vector<T> &values) {
  JIX_VPTR v = nullptr;
  auto *d =
      reinterpret_cast<T *>(JIX_MakeTempVector(type, static_cast<JIX_MEMINT>(values.size()), JIX_ARR_FILL_ZERO, &v));
  std::copy(values.begin(), values.end(), d);
  return keep(v);
}

// One or two round peaks on an nx x ny grid: value 1 at each centre
// falling off with the distance.
std::vector<double> peaks(int nx, int ny, const std::vector<std::array<double, 3>> &centres) {
  std::vector<double> z(static_cast<size_t>(nx * ny));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      double v = 0;
      for (const auto &c : centres) v = std::max(v, 1.0 - std::hypot(i - c[0], j - c[1]) / c[2]);
      z[static_cast<size_t>(j * nx + i)] = v;
    }
  return z;
}

class GrContourLabel : public jixtest::StatementTest {
 protected:
  JIX_GR_CONTOUR_DATA own_{};
  JIX_GR_CONTOUR_DATA *c_ = &own_;
  JIX_HVID object_ = 0;

  void SetUp() override {
    StatementTest::SetUp();
    defaults(*c_);
  }
  static void defaults(JIX_GR_CONTOUR_DATA &c) {
    c.version = JIX_CONTOUR_VERSION;
    c.anisotropy[0] = c.anisotropy[1] = c.anisotropy[2] = 1;
    c.data_format = c.geom_format = -1;
    c.nlevels = 6;
    c.maxval = DBL_MAX;
    c.minval = -DBL_MAX;
    c.tickinterval = c.ticklen = 0.2;
    c.shaderange[1] = 255;
  }
  // Works on the contour part of a bare JIXgrContour object from now on.
  JIX_HEAPVAR *use_object() {
    JIX_VARIABLE name{};
    name.type = JIX_TYP_STRING;
    name.value.str.s = const_cast<char *>("JIXgrContour");
    name.value.str.slen = 12;
    JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(&name);
    object_ = hv->hvid;
    run(("jix_test_contour = obj_valid(" + std::to_string(object_) + ", /CAST)").c_str());
    hv = JIX_HeapVarHashFind(object_);
    hv->refcount--;
    c_ = JIX_igContourPart(hv);
    defaults(*c_);
    return hv;
  }
  JIX_GR_CONTOUR_DATA &c() {
    if (object_) c_ = JIX_igContourPart(JIX_HeapVarHashFind(object_));
    return *c_;
  }
  void TearDown() override {
    JIX_GR_CONTOUR_DATA &k = c();
    EXPECT_EQ(JIX_igContourFreeLevels(&k, MSG_INFO, nullptr), 1);
    if (k.label_defaults) JIX_igContourReleaseLabelObjects(k.label_defaults, 0);
    k.label_defaults = 0;
    for (JIX_HVID *id : {&k.data, &k.geom, &k.polygons, &k.c_value, &k.c_label_show, &k.c_label_interval,
                         &k.c_label_objects, &k.c_use_label_orientation, &k.c_label_nogaps})
      if (*id && JIX_HeapVarHashFind(*id)) JIX_HeapVarDelete(*id, nullptr, 0);
    if (object_) run("obj_destroy, jix_test_contour & jix_test_contour = 0");
  }
  void grid(int nx, int ny, const std::vector<double> &z) {
    c().data = keep_doubles(z, {nx, ny});
    c().data_format = 2;
    c().precisiondata = 1;
  }
  void levels(const std::vector<double> &values) {
    c().c_value = keep_doubles(values, {static_cast<JIX_MEMINT>(values.size())});
    c().contourflags |= JIX_CONTOUR_F_C_VALUE;
    c().nlevels = static_cast<JIX_LONG>(values.size());
  }
  void show(std::vector<UCHAR> v) { c().c_label_show = keep_vector<UCHAR>(JIX_TYP_BYTE, v); }
  void interval(std::vector<float> v) { c().c_label_interval = keep_vector<float>(JIX_TYP_FLOAT, v); }
  void orientation(std::vector<UCHAR> v) { c().c_use_label_orientation = keep_vector<UCHAR>(JIX_TYP_BYTE, v); }
  // The engine, then the labels.
  void build() {
    EXPECT_EQ(JIX_igContourFreeLevels(&c(), MSG_INFO, nullptr), 1);
    c().contourflags |= JIX_CONTOUR_F_LEVELS_STALE;
    JIX_igContourEnsure(object_ ? JIX_HeapVarHashFind(object_) : nullptr, &c(), MSG_LONGJMP, nullptr);
    JIX_igContourBuildLabels(object_ ? JIX_HeapVarHashFind(object_) : nullptr, &c());
  }
  JIX_GR_CONTOUR_LEVEL &level(int k) { return JIX_igContourLevels(&c())[k]; }
  static JIX_GR_LABEL_INFO *info(const JIX_GR_CONTOUR_LEVEL &l) {
    return static_cast<JIX_GR_LABEL_INFO *>(l.label_info);
  }
  static std::vector<JIX_HVID> label_objects(const JIX_GR_CONTOUR_LEVEL &l) {
    JIX_HEAPVAR *hv = l.label_objects ? JIX_HeapVarHashFind(l.label_objects) : nullptr;
    if (!hv) return {};
    const auto *ids = reinterpret_cast<const JIX_HVID *>(hv->var.value.arr->data);
    return {ids, ids + hv->var.value.arr->n_elts};
  }
  static std::string string_of(JIX_HVID text) {
    JIX_MEMINT n = 0;
    JIX_STRING *s = JIX_igTextGetStrings(jix::gr_text_part(JIX_HeapVarHashFind(text))->strings, &n);
    return s && n ? std::string(s->s ? s->s : "", static_cast<size_t>(s->slen)) : std::string();
  }
  static std::array<double, 3> location(JIX_HVID text) {
    JIX_MEMINT count = 0;
    int per = 3;
    double *loc = nullptr;
    JIX_igTextGetLocations(jix::gr_text_part(JIX_HeapVarHashFind(text))->locations, 0, &count, &per, &loc);
    std::array<double, 3> p{0, 0, 0};
    for (int k = 0; loc && k < per && k < 3; ++k) p[static_cast<size_t>(k)] = loc[k];
    return p;
  }
  // The point at normalised length f of the first polyline of level l,
  // measured here from its vertices.
  std::array<double, 3> point_at(const JIX_GR_CONTOUR_LEVEL &l, double f) {
    const JIX_LONG n = l.connectivity[0];
    std::vector<std::array<double, 3>> p;
    for (JIX_LONG j = 1; j <= n; ++j) {
      const JIX_LONG v = l.connectivity[j];
      std::array<double, 3> q;
      for (int k = 0; k < 3; ++k)
        q[static_cast<size_t>(k)] = c().precisiongraph ? static_cast<const double *>(l.vertices)[3 * v + k]
                                                       : static_cast<const float *>(l.vertices)[3 * v + k];
      p.push_back(q);
    }
    std::vector<double> cum{0};
    for (size_t i = 1; i < p.size(); ++i)
      cum.push_back(cum.back() + std::hypot(p[i][0] - p[i - 1][0], p[i][1] - p[i - 1][1], p[i][2] - p[i - 1][2]));
    const double target = f * cum.back();
    size_t k = 1;
    while (k + 1 < cum.size() && cum[k] < target) ++k;
    const double span = cum[k] - cum[k - 1];
    const double t = span > 0 ? (target - cum[k - 1]) / span : 0.0;
    std::array<double, 3> out;
    for (size_t e = 0; e < 3; ++e) out[e] = p[k - 1][e] + t * (p[k][e] - p[k - 1][e]);
    return out;
  }
};

// The offsets of the labels along a polyline; a step too small to grow the
// single-precision sum ends the sequence instead of running for ever.
TEST(GrContourLabelOffsets, IntervalSequence) {
  struct Case {
    float interval;
    std::vector<float> offsets;
  };
  const Case cases[] = {
      {0.25f, {0.25f, 0.5f, 0.75f}}, {0.5f, {0.5f}},       {1.0f, {}},          {1.5f, {}},
      {-1.0f, {0.4f, 0.8f}},         {0.0f, {0.4f, 0.8f}}, {NAN, {0.4f, 0.8f}},
  };
  for (const Case &c : cases) {
    float out[16];
    const JIX_LONG64 n = jix::contour_label_offsets(c.interval, out, 16);
    EXPECT_EQ(std::vector<float>(out, out + n), c.offsets) << c.interval;
  }
  float tenth[16];
  ASSERT_EQ(jix::contour_label_offsets(0.1f, tenth, 16), 9);
  EXPECT_LT(tenth[8], 1.0f);
  const JIX_LONG64 tiny = jix::contour_label_offsets(1e-9f, nullptr, 0);
  EXPECT_GT(tiny, 1000000);
  EXPECT_LT(tiny, 1LL << 25);
  float sorted[] = {0.7f, 0.1f, 0.5f, 0.1f};
  std::qsort(sorted, 4, sizeof(float), JIX_igCompareFloatAscending);
  EXPECT_EQ(std::vector<float>(sorted, sorted + 4), (std::vector<float>{0.1f, 0.1f, 0.5f, 0.7f}));
}

// Default texts show the level values; a closed isoline gets its labels at
// interval, 2 interval ... of its length, the anchors at those points.
TEST_F(GrContourLabel, DefaultTextsAlongAClosedIsoline) {
  grid(15, 15, peaks(15, 15, {{7, 7, 7}}));
  levels({0.25, 0.5, 0.75});
  show({1});
  interval({0.25f});
  build();
  ASSERT_NE(JIX_igContourLevels(&c()), nullptr);
  EXPECT_EQ(c().contourflags & JIX_CONTOUR_F_LABELS_STALE, 0);
  EXPECT_NE(c().contourflags & JIX_CONTOUR_F_PLACEMENT_STALE, 0);
  EXPECT_NE(c().contourflags & JIX_CONTOUR_F_TICKS_STALE, 0);
  ASSERT_NE(c().label_defaults, 0);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    JIX_GR_CONTOUR_LEVEL &l = level(k);
    ASSERT_EQ(l.n_polylines, 1);
    JIX_GR_LABEL_INFO *r = info(l);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->n_labels, 3);
    EXPECT_EQ(r->n_symbol_labels, 0);
    EXPECT_EQ(r->n_labelled, 1);
    EXPECT_EQ(r->labelled, l.labelled_polylines);
    EXPECT_EQ(std::vector<float>(r->offset, r->offset + 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(std::vector<JIX_LONG64>(r->object_index, r->object_index + 3), (std::vector<JIX_LONG64>{0, 1, 2}));
    const std::vector<JIX_HVID> objects = label_objects(l);
    ASSERT_EQ(objects.size(), 3u);
    JIX_HEAPVAR *polylines = JIX_HeapVarHashFind(l.label_polylines);
    ASSERT_NE(polylines, nullptr);
    EXPECT_EQ(polylines->var.type, JIX_TYP_LONG);
    const std::string value =
        run(("print, string(" + std::to_string(0.25 * (k + 1)) + ", format='(f4.2)')").c_str());
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(string_of(objects[static_cast<size_t>(p)]) + "\n", value);
      const std::array<double, 3> at = location(objects[static_cast<size_t>(p)]);
      const std::array<double, 3> want = point_at(l, 0.25 * (p + 1));
      for (int e = 0; e < 3; ++e) EXPECT_NEAR(at[static_cast<size_t>(e)], want[static_cast<size_t>(e)], 1e-5);
      // Up points uphill, towards the peak.
      const jix::GrTextView &t = *jix::gr_text_part(JIX_HeapVarHashFind(objects[static_cast<size_t>(p)]));
      EXPECT_GT(t.updir[0] * (7 - at[0]) + t.updir[1] * (7 - at[1]), 0.0);
      EXPECT_NEAR(t.baseline[0] * t.updir[0] + t.baseline[1] * t.updir[1], 0.0, 1e-5);
      EXPECT_FLOAT_EQ(t.alignment, 0.5f);
    }
  }
}

TEST_F(GrContourLabel, IntervalsShowAndFill) {
  struct Case {
    const char *name;
    std::vector<UCHAR> show;
    float interval;
    bool fill;
    JIX_LONG64 labels;  // on level 0; -1: no label information
  };
  const Case cases[] = {
      {"half", {1}, 0.5f, false, 1},  {"one", {1}, 1.0f, false, -1},     {"negative", {1}, -2.0f, false, 2},
      {"tenth", {1}, 0.1f, false, 9}, {"hidden", {0}, 0.25f, false, -1}, {"fill", {1}, 0.25f, true, -1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    grid(15, 15, peaks(15, 15, {{7, 7, 7}}));
    levels({0.5, 0.75});
    show(k.show);
    interval({k.interval});
    if (k.fill) c().contourflags |= JIX_CONTOUR_F_FILL;
    build();
    JIX_GR_LABEL_INFO *r = info(level(0));
    if (k.labels < 0) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(level(0).label_objects, 0);
      EXPECT_EQ(level(0).labelled_polylines, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->n_labels, k.labels);
    }
    EXPECT_EQ(JIX_igContourFreeLevels(&c(), MSG_INFO, nullptr), 1);
    for (JIX_HVID *id : {&c().data, &c().c_value, &c().c_label_show, &c().c_label_interval}) {
      JIX_HeapVarDelete(*id, nullptr, 0);
      *id = 0;
    }
    c().contourflags = 0;
  }
}

// LABEL_THRESHOLD: a polyline shorter than that fraction of the diagonal
// (here of the geometry, there being no object) gets no label.
TEST_F(GrContourLabel, ShortPolylinesBelowTheThreshold) {
  grid(30, 15, peaks(30, 15, {{7, 7, 6}, {22, 7, 2}}));
  levels({0.5});
  show({1});
  interval({0.5f});
  c().label_threshold = 0.5;  // half of sqrt(29^2 + 14^2) = 16.1
  build();
  JIX_GR_CONTOUR_LEVEL &l = level(0);
  ASSERT_EQ(l.n_polylines, 2);
  JIX_GR_LABEL_INFO *r = info(l);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->n_labelled, 2);
  const auto *recs = static_cast<const JIX_GR_LABELED_POLYLINE *>(l.labelled_polylines);
  int labelled = 0;
  for (int j = 0; j < 2; ++j) {
    if (recs[j].total_length > 16.1) {
      EXPECT_EQ(recs[j].n_labels, 1);
      ++labelled;
    } else {
      EXPECT_EQ(recs[j].n_labels, 0);
    }
    EXPECT_NE(recs[j].lengths, nullptr);
  }
  EXPECT_EQ(labelled, 1);
  // Threshold 0 labels both.
  c().label_threshold = 0;
  build();
  EXPECT_EQ(info(level(0))->n_labels, 2);
}

// A single symbol as C_LABEL_OBJECTS labels level 0 only, every label being
// that symbol; a user text serves its level and the others show values.
TEST_F(GrContourLabel, UserSymbolAndFewerUserTextsThanLevels) {
  grid(15, 15, peaks(15, 15, {{7, 7, 7}}));
  levels({0.25, 0.5});
  show({1});
  interval({0.25f});
  run("s = obj_new('JIXgrSymbol', 1) & u = obj_new('JIXgrText', ['User']) & v = obj_new('JIXgrText', 'x')");
  const JIX_HVID sid = id_of("s");
  c().c_label_objects = hold_var("s");
  build();
  JIX_GR_LABEL_INFO *r0 = info(level(0));
  ASSERT_NE(r0, nullptr);
  EXPECT_EQ(r0->n_symbol_labels, 3);
  EXPECT_EQ(std::vector<JIX_LONG>(r0->text_flag, r0->text_flag + 3), (std::vector<JIX_LONG>{0, 0, 0}));
  EXPECT_EQ(label_objects(level(0)), (std::vector<JIX_HVID>{sid, sid, sid}));
  for (int p = 0; p < 3; ++p) {
    const float *d = r0->symbol_direction + 3 * p, *u = r0->symbol_up + 3 * p;
    EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 1.0, 1e-5);
    EXPECT_NEAR(d[0] * u[0] + d[1] * u[1], 0.0, 1e-5);
    const std::array<double, 3> want = point_at(level(0), 0.25 * (p + 1));
    for (int e = 0; e < 3; ++e) EXPECT_NEAR(r0->symbol_position[3 * p + e], want[static_cast<size_t>(e)], 1e-5);
  }
  JIX_GR_LABEL_INFO *r1 = info(level(1));
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->n_symbol_labels, 0);
  EXPECT_EQ(string_of(label_objects(level(1))[0]) + "\n", run("print, string(0.5, format='(f4.2)')"));
  // Symbol labels are the program's: releasing the level leaves them.
  EXPECT_EQ(JIX_igContourFreeLevels(&c(), MSG_INFO, nullptr), 1);
  EXPECT_EQ(run("print, obj_valid(s)"), "   1\n");

  // An array with one text for two levels.
  JIX_HeapVarDelete(c().c_label_objects, nullptr, 0);
  c().c_label_objects = hold_var("[u]");
  const JIX_HVID uid = id_of("u");
  build();
  EXPECT_EQ(string_of(label_objects(level(0))[0]), "User");
  EXPECT_NE(label_objects(level(0))[0], uid);  // a label made from the template
  EXPECT_EQ(string_of(label_objects(level(1))[0]) + "\n", run("print, string(0.5, format='(f4.2)')"));
  run("obj_destroy, [s, u, v]");
}

// Mode 2 keeps text labels upright (up vector y >= 0), and for a view
// turned by half a turn the other way round; mode 1 keeps the template's.
TEST_F(GrContourLabel, UprightAndKeptOrientations) {
  grid(15, 15, peaks(15, 15, {{7, 7, 7}}));
  levels({0.5});
  show({1});
  interval({0.1f});
  for (const bool turned : {false, true}) {
    orientation({2});
    if (turned) c().contourflags |= JIX_CONTOUR_F_TURNED;
    build();
    const std::vector<JIX_HVID> objects = label_objects(level(0));
    ASSERT_EQ(objects.size(), 9u);
    int flipped = 0;
    for (JIX_HVID id : objects) {
      const jix::GrTextView &t = *jix::gr_text_part(JIX_HeapVarHashFind(id));
      if (turned)
        EXPECT_LE(t.updir[1], 0.0f);
      else
        EXPECT_GE(t.updir[1], 0.0f);
      const std::array<double, 3> at = location(id);
      if (t.updir[0] * (7 - at[0]) + t.updir[1] * (7 - at[1]) < 0) ++flipped;
    }
    EXPECT_GT(flipped, 0);  // some had to be turned away from uphill
    JIX_HeapVarDelete(c().c_use_label_orientation, nullptr, 0);
    c().c_use_label_orientation = 0;
  }
  c().contourflags &= ~JIX_CONTOUR_F_TURNED;
  orientation({1});
  build();
  for (JIX_HVID id : label_objects(level(0))) {
    const jix::GrTextView &t = *jix::gr_text_part(JIX_HeapVarHashFind(id));
    EXPECT_EQ(std::vector<float>(t.baseline, t.baseline + 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<float>(t.updir, t.updir + 3), (std::vector<float>{0, 1, 0}));
  }
}

// The per-draw update on a contour object: the engine and the build run,
// the texts are laid out, the lines cut around them with the gaps kept for
// the ticks, and a second update with nothing stale changes nothing.
TEST_F(GrContourLabel, UpdatePlacesLabelsAndKeepsTheGaps) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  dest.data()->font_scale = 1;
  run("f = obj_new('JIXgrFont', 'Hershey*3', SIZE=10) & v = obj_new('JIXgrView')");
  JIX_HEAPVAR *obj = use_object();
  c().label_font = id_of("f");
  JIX_HVID font = c().label_font;
  JIX_HeapIncrRefCount(&font, 1);
  grid(15, 15, peaks(15, 15, {{7, 7, 7}}));
  levels({0.5});
  show({1});
  interval({0.5f});
  c().contourflags |= JIX_CONTOUR_F_LEVELS_STALE | JIX_CONTOUR_F_LABELS_STALE;
  int changed = -1;
  JIX_igContourUpdateLabels(obj, dest.object(), hv_of("v"), &changed, MSG_LONGJMP, nullptr);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(
      c().contourflags & (JIX_CONTOUR_F_LABELS_STALE | JIX_CONTOUR_F_PLACEMENT_STALE | JIX_CONTOUR_F_TICKS_STALE),
      0);
  JIX_GR_CONTOUR_LEVEL &l = level(0);
  JIX_GR_LABEL_INFO *r = info(l);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->n_labels, 1);
  EXPECT_EQ(r->n_gap_vertices, 2);
  EXPECT_GT(r->gapped_conn_length, 0);
  const auto *rec = static_cast<const JIX_GR_LABELED_POLYLINE *>(l.labelled_polylines);
  ASSERT_NE(rec[0].gaps, nullptr);
  EXPECT_LT(rec[0].gaps[0], 0.5);
  EXPECT_GT(rec[0].gaps[1], 0.5);
  const JIX_HVID text = label_objects(l)[0];
  EXPECT_EQ(jix::gr_text_part(JIX_HeapVarHashFind(text))->font, id_of("f"));
  EXPECT_EQ(jix::gr_text_part(JIX_HeapVarHashFind(text))->subparent, object_);
  // The default texts recompute their dimensions at every layout (as their
  // template does), so every draw places them again, at the same gaps.
  const double gap[2] = {rec[0].gaps[0], rec[0].gaps[1]};
  changed = -1;
  JIX_igContourUpdateLabels(JIX_HeapVarHashFind(object_), dest.object(), hv_of("v"), &changed, MSG_LONGJMP, nullptr);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(c().contourflags & JIX_CONTOUR_F_PLACEMENT_STALE, 0);
  rec = static_cast<const JIX_GR_LABELED_POLYLINE *>(level(0).labelled_polylines);
  ASSERT_NE(rec[0].gaps, nullptr);
  EXPECT_EQ(rec[0].gaps[0], gap[0]);
  EXPECT_EQ(rec[0].gaps[1], gap[1]);
  EXPECT_EQ(JIX_igContourFreeLevels(&c(), MSG_INFO, nullptr), 1);
  EXPECT_EQ(JIX_HeapVarHashFind(text), nullptr);  // the level's own texts go with it
  JIX_HeapDecrRefCount(&font, 1);
  c().label_font = 0;
  run("obj_destroy, [f, v]");
}

// ADJUSTLABELOFFSETS: the offsets sorted in place and given to the labels
// in order, the anchors moved with them; a wrong count or level is
// reported and changes nothing.
TEST_F(GrContourLabel, AdjustLabelOffsetsMovesTheLabels) {
  use_object();
  grid(15, 15, peaks(15, 15, {{7, 7, 7}}));
  levels({0.5});
  show({1});
  interval({0.3f});
  build();
  JIX_GR_LABEL_INFO *r = info(level(0));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->n_labels, 3);
  run("off = [0.9, 0.1, 0.5]");
  EXPECT_EQ(run("jix_test_contour->adjustlabeloffsets, 0, off"), "");
  EXPECT_EQ(run("print, off, format='(3f5.2)'"), " 0.10 0.50 0.90\n");
  EXPECT_EQ(std::vector<float>(r->offset, r->offset + 3), (std::vector<float>{0.1f, 0.5f, 0.9f}));
  const std::vector<JIX_HVID> objects = label_objects(level(0));
  for (int p = 0; p < 3; ++p) {
    const std::array<double, 3> at = location(objects[static_cast<size_t>(p)]);
    const std::array<double, 3> want = point_at(level(0), r->offset[p]);
    for (int e = 0; e < 3; ++e) EXPECT_NEAR(at[static_cast<size_t>(e)], want[static_cast<size_t>(e)], 1e-5);
  }
  EXPECT_NE(run("jix_test_contour->adjustlabeloffsets, 0, [0.5, 0.6] & print, 'x'")
                .find("Number of offsets does not match"),
            std::string::npos);
  EXPECT_NE(run("jix_test_contour->adjustlabeloffsets, 3, [0.5, 0.6, 0.7]").find("Value of"), std::string::npos);
  EXPECT_EQ(std::vector<float>(r->offset, r->offset + 3), (std::vector<float>{0.1f, 0.5f, 0.9f}));
}

// GETLABELINFO: without a view above the contour the outputs are empty; in
// a view, the level's label objects, offsets and polyline numbers; a
// destination that is none is refused.
TEST_F(GrContourLabel, GetLabelInfo) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  use_object();
  grid(15, 15, peaks(15, 15, {{7, 7, 7}}));
  levels({0.5, 0.75});
  show({1, 0});
  interval({0.3f});
  c().contourflags |= JIX_CONTOUR_F_LEVELS_STALE | JIX_CONTOUR_F_LABELS_STALE;
  std::string out =
      run("jix_test_contour->getlabelinfo, dest, 0, LABEL_OBJECTS=lo, LABEL_OFFSETS=lf, "
          "LABEL_POLYLINES=lp");
  EXPECT_NE(out.find("Unable to retrieve an JIXgrView"), std::string::npos) << out;
  EXPECT_EQ(run("print, obj_valid(lo), lf, lp"), run("print, 0b, 0.0, -1L"));
  EXPECT_NE(run("jix_test_contour->getlabelinfo, 5, 0").find("JIXgrSrcDest"), std::string::npos);

  run("jix_test_view = obj_new('JIXgrView')");
  JIX_HVID view = id_of("jix_test_view");
  jix::gr_graphic_part(JIX_HeapVarHashFind(object_))->comp.parent = view;
  out = run("jix_test_contour->getlabelinfo, dest, 0, LABEL_OBJECTS=lo, LABEL_OFFSETS=lf, LABEL_POLYLINES=lp");
  EXPECT_EQ(out, "");
  EXPECT_EQ(run("print, lf, format='(3f5.2)'"), " 0.30 0.60 0.90\n");
  EXPECT_EQ(run("print, lp"), run("print, [0L, 0L, 0L]"));
  EXPECT_EQ(run("print, n_elements(lo), obj_valid(lo[0])"), run("print, 3L, 1b"));
  // A level without labels.
  run("jix_test_contour->getlabelinfo, dest, 1, LABEL_OBJECTS=lo, LABEL_OFFSETS=lf, LABEL_POLYLINES=lp");
  EXPECT_EQ(run("print, obj_valid(lo), lf, lp"), run("print, 0b, 0.0, -1L"));
  jix::gr_graphic_part(JIX_HeapVarHashFind(object_))->comp.parent = 0;
  run("obj_destroy, jix_test_view & lo = 0");
}

}  // namespace
