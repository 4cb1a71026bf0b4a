// Symbols drawn at a vertex through a destination whose table records the
// matrices and the device records: the shape lands SIZE data units around
// the vertex, turned by the baseline; records are built once per
// destination and rebuilt after a new shape; the filled star has its own
// row; an object symbol draws its DATA once even when that drawing reaches
// the same symbol again; the label box; the instance view and the heap
// variables left after destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ograph/scene/attributes/symbol.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

// What the overridden slots saw.
struct Record {
  std::vector<float> vertices;  // x, y, z of every vertex the record's list names
  std::vector<JIX_LONG> conn;
  bool polygon = false;
};
std::vector<std::array<double, 16>> g_matrices;
std::vector<std::unique_ptr<Record>> g_records;
std::vector<std::string> g_log;
int g_alpha_calls = 0;
// When set, a MultMatrix made while the symbol's object is being drawn
// draws the same symbol again, as a host inside its DATA would.
JIX_HEAPVAR *g_reenter_symbol = nullptr;
JIX_HEAPVAR *g_reenter_dest = nullptr;

std::vector<JIX_LONG> conn_row(const JIX_LONG *conn, JIX_LONG length) {
  std::vector<JIX_LONG> row;
  for (JIX_LONG at = 0; at < length; ++at) {
    row.push_back(conn[at]);
    if (conn[at] < 0) break;
  }
  return row;
}

void *create_polyline(JIX_DS_CONTEXT *, void *desc, int, int, JIX_ERRSTATE *) {
  const auto *d = static_cast<const JIX_DS_POLYLINE_DESC *>(desc);
  auto r = std::make_unique<Record>();
  const auto *v = static_cast<const float *>(d->vertices);
  r->vertices.assign(v, v + 3 * d->n_vertices);
  r->conn = conn_row(d->conn, d->conn_length);
  g_log.push_back("CreatePolyline");
  g_records.push_back(std::move(r));
  return g_records.back().get();
}
void *create_polygon(JIX_DS_CONTEXT *, void *desc, JIX_ULONG, int, JIX_ERRSTATE *) {
  const auto *d = static_cast<const JIX_DS_POLYGON_DESC *>(desc);
  auto r = std::make_unique<Record>();
  const auto *v = static_cast<const float *>(d->vertices);
  r->vertices.assign(v, v + 3 * d->n_vertices);
  r->conn = conn_row(d->conn, d->conn_length);
  r->polygon = true;
  g_log.push_back("CreatePolygon");
  g_records.push_back(std::move(r));
  return g_records.back().get();
}
int destroy_polyline(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {
  g_log.push_back("DestroyPolyline");
  return 1;
}
int destroy_polygon(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) {
  g_log.push_back("DestroyPolygon");
  return 1;
}
void draw_polyline(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { g_log.push_back("DrawPolyline"); }
void draw_polygon(JIX_DS_CONTEXT *, void *, int, JIX_ERRSTATE *) { g_log.push_back("DrawPolygon"); }
void set_alpha(JIX_DS_CONTEXT *, float) { ++g_alpha_calls; }
void push_matrix(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { g_log.push_back("Push"); }
void pop_matrix(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *) { g_log.push_back("Pop"); }
void mult_matrix(JIX_DS_CONTEXT *, const double *m) {
  std::array<double, 16> a{};
  std::copy(m, m + 16, a.begin());
  g_matrices.push_back(a);
  if (g_reenter_symbol && (jix::gr_symbol_part(g_reenter_symbol)->flags & jix::kSymbolDrawing)) {
    JIX_HEAPVAR *symbol = g_reenter_symbol;
    g_reenter_symbol = nullptr;
    const double at[2] = {0, 0};
    JIX_igSymbolDrawSelf(symbol, g_reenter_dest, nullptr, nullptr, nullptr, at, 2, 1);
  }
}

class GrSymbol : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_matrices.clear();
    g_records.clear();
    g_log.clear();
    g_alpha_calls = 0;
    g_reenter_symbol = g_reenter_dest = nullptr;
  }
  static void give_slots(JIX_DS_TABLE *t) {
    t->CreatePolyline = create_polyline;
    t->CreatePolygon = create_polygon;
    t->DestroyPolyline = destroy_polyline;
    t->DestroyPolygon = destroy_polygon;
    t->DrawPolyline = draw_polyline;
    t->DrawPolygon = draw_polygon;
    t->SetAlphaChannel = set_alpha;
    t->PushMatrix = push_matrix;
    t->PopMatrix = pop_matrix;
    t->MultMatrix = mult_matrix;
  }
  // p through the matrices recorded since first, the later ones applied
  // first (each MultMatrix goes inside the ones before it).
  static std::array<double, 3> place(const float *p, size_t first) {
    double v[4] = {p[0], p[1], p[2], 1};
    for (size_t k = g_matrices.size(); k-- > first;) {
      const auto &m = g_matrices[k];
      double out[4] = {0, 0, 0, 0};
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c] += v[r] * m[static_cast<size_t>(4 * r + c)];
      std::copy(out, out + 4, v);
    }
    return {v[0], v[1], v[2]};
  }
  // The box [xmin, xmax, ymin, ymax] of the vertices the record's list uses.
  static std::array<double, 4> placed_box(const Record &r, size_t first) {
    std::array<double, 4> box{1e300, -1e300, 1e300, -1e300};
    for (size_t at = 0; at < r.conn.size() && r.conn[at] > 0; at += static_cast<size_t>(r.conn[at]) + 1)
      for (JIX_LONG j = 1; j <= r.conn[at]; ++j) {
        const auto p = place(&r.vertices[static_cast<size_t>(3 * r.conn[at + static_cast<size_t>(j)])], first);
        box[0] = std::min(box[0], p[0]);
        box[1] = std::max(box[1], p[0]);
        box[2] = std::min(box[2], p[1]);
        box[3] = std::max(box[3], p[1]);
      }
    return box;
  }
  static int count(const char *what) { return static_cast<int>(std::count(g_log.begin(), g_log.end(), what)); }
};

TEST_F(GrSymbol, ViewMatchesTheClassLayout) {
  run("s = obj_new('JIXgrSymbol')");
  JIX_HEAPVAR *s = hv_of("s");
  auto from = [&](const char *tag) {
    JIX_STRUCT_DEF *sd = s->var.value.s.sdef;
    return JIX_StructTagInfoByName(sd, tag, MSG_LONGJMP, nullptr) -
           JIX_StructTagInfoByName(sd, "JIXGRSYMBOL_TOP", MSG_LONGJMP, nullptr);
  };
  EXPECT_EQ(from("JIXGRSYMBOLVERSION"), offsetof(jix::GrSymbolView, version));
  EXPECT_EQ(from("ANTIALIAS"), offsetof(jix::GrSymbolView, antialias));
  EXPECT_EQ(from("COLOR"), offsetof(jix::GrSymbolView, color));
  EXPECT_EQ(from("FILL_COLOR"), offsetof(jix::GrSymbolView, fill_color));
  EXPECT_EQ(from("DATA"), offsetof(jix::GrSymbolView, data));
  EXPECT_EQ(from("SIZE"), offsetof(jix::GrSymbolView, size));
  EXPECT_EQ(from("THICK"), offsetof(jix::GrSymbolView, thick));
  EXPECT_EQ(from("FLAGS"), offsetof(jix::GrSymbolView, flags));
  EXPECT_EQ(from("UVALUE"), offsetof(jix::GrSymbolView, uvalue));
  EXPECT_EQ(from("NAME"), offsetof(jix::GrSymbolView, name));
  EXPECT_EQ(from("ALPHA_CHANNEL"), offsetof(jix::GrSymbolView, alpha_channel));
  EXPECT_EQ(from("JIXGRSYMBOL_BOTTOM"), offsetof(jix::GrSymbolView, bottom));
  const jix::GrSymbolView *v = jix::gr_symbol_part(s);
  EXPECT_EQ(v->version, 851);
  EXPECT_EQ(v->flags, 0x1001);
  run("obj_destroy, s");
}

TEST_F(GrSymbol, DestroyLeavesNoHeapVariableTheSymbolMade) {
  run("m = obj_new('JIXgrModel')");
  const JIX_MEMINT before = JIX_HeapVarNum();
  run("s = obj_new('JIXgrSymbol', m, COLOR=[1, 2, 3], FILL_COLOR=[4, 5, 6], UVALUE=[7, 8], NAME='n')");
  JIX_HEAPVAR *s = hv_of("s");
  EXPECT_TRUE(JIX_HeapVarHashFind(jix::gr_symbol_part(s)->color)->flags & JIX_HV_NOAUTO);
  EXPECT_TRUE(JIX_HeapVarHashFind(jix::gr_symbol_part(s)->uvalue)->flags & JIX_HV_NOAUTO);
  run("s->setproperty, COLOR=[9, 9, 9], UVALUE='again', DATA=m");
  run("obj_destroy, s");
  EXPECT_EQ(JIX_HeapVarNum(), before);
  EXPECT_EQ(number("print, obj_valid(m)"), 1);
  run("obj_destroy, m");
}

// The plus sign at (5, 7) with SIZE [2, 3] spans 5 +- 2 and 7 +- 3; a
// baseline along y turns it a quarter: 5 +- 3 and 7 +- 2.
TEST_F(GrSymbol, ShapeCoversSizeDataUnitsAroundTheVertex) {
  jixtest::RecordingDestination dest("dest");
  give_slots(dest.rec().table());
  run("s = obj_new('JIXgrSymbol', 1, SIZE=[2, 3])");
  JIX_HEAPVAR *s = hv_of("s");
  const double at[2] = {5, 7};
  JIX_igSymbolDrawSelf(s, dest.object(), nullptr, nullptr, nullptr, at, 2, 1);
  ASSERT_EQ(g_records.size(), 1u);
  ASSERT_EQ(g_matrices.size(), 3u);
  auto box = placed_box(*g_records[0], 0);
  EXPECT_NEAR(box[0], 3, 1e-9);
  EXPECT_NEAR(box[1], 7, 1e-9);
  EXPECT_NEAR(box[2], 4, 1e-9);
  EXPECT_NEAR(box[3], 10, 1e-9);
  EXPECT_EQ(g_log, (std::vector<std::string>{"Push", "CreatePolyline", "DrawPolyline", "Pop"}));

  const float baseline[3] = {0, 1, 0}, up[3] = {-1, 0, 0};
  const double at3[3] = {5, 7, 1};
  JIX_igSymbolDrawSelf(s, dest.object(), nullptr, baseline, up, at3, 3, 1);
  ASSERT_EQ(g_records.size(), 1u);  // the record is reused
  ASSERT_EQ(g_matrices.size(), 6u);
  box = placed_box(*g_records[0], 3);
  EXPECT_NEAR(box[0], 2, 1e-9);
  EXPECT_NEAR(box[1], 8, 1e-9);
  EXPECT_NEAR(box[2], 5, 1e-9);
  EXPECT_NEAR(box[3], 9, 1e-9);
  EXPECT_NEAR(place(&g_records[0]->vertices[0], 3)[2], 1, 1e-9);

  // SIZE x and y both 0, code 0, and objects of other classes draw nothing.
  g_log.clear();
  run("s->setproperty, SIZE=[0, 0, 1]");
  JIX_igSymbolDrawSelf(s, dest.object(), nullptr, nullptr, nullptr, at, 2, 1);
  run("s->setproperty, SIZE=1, DATA=0");
  JIX_igSymbolDrawSelf(s, dest.object(), nullptr, nullptr, nullptr, at, 2, 1);
  run("m = obj_new('JIXgrModel')");
  JIX_igSymbolDrawSelf(hv_of("m"), dest.object(), nullptr, nullptr, nullptr, at, 2, 1);
  EXPECT_TRUE(g_log.empty());
  run("obj_destroy, [s, m]");
}

// Records live per destination and symbol: reused while the shape stays,
// rebuilt in every destination after DATA or ANTIALIAS, kept for a new
// SIZE; FILLED adds the polygon record, told apart from the polyline's.
TEST_F(GrSymbol, RecordsAreCachedUntilTheShapeChanges) {
  jixtest::RecordingDestination dest("dest");
  give_slots(dest.rec().table());
  run("s = obj_new('JIXgrSymbol', 6)");
  JIX_HEAPVAR *s = hv_of("s");
  const double at[2] = {0, 0};
  auto draw = [&] { JIX_igSymbolDrawSelf(hv_of("s"), dest.object(), nullptr, nullptr, nullptr, at, 2, 1); };
  draw();
  draw();
  EXPECT_EQ(count("CreatePolyline"), 1);
  EXPECT_EQ(count("DrawPolyline"), 2);
  run("s->setproperty, SIZE=4, THICK=3, COLOR=[255, 0, 0]");
  draw();
  EXPECT_EQ(count("CreatePolyline"), 1);
  run("s->setproperty, /FILLED");
  draw();
  draw();
  EXPECT_EQ(count("CreatePolygon"), 1);
  EXPECT_EQ(count("DrawPolygon"), 2);
  EXPECT_EQ(count("CreatePolyline"), 1);
  EXPECT_EQ(count("DrawPolyline"), 5);
  // The fill comes before the outline.
  EXPECT_EQ(std::vector<std::string>(g_log.end() - 4, g_log.end()),
            (std::vector<std::string>{"Push", "DrawPolygon", "DrawPolyline", "Pop"}));
  run("s->setproperty, FILLED=0");
  draw();
  EXPECT_EQ(count("DrawPolygon"), 2);
  run("s->setproperty, ANTIALIAS=1");
  draw();
  EXPECT_EQ(count("DestroyPolyline"), 1);
  EXPECT_EQ(count("DestroyPolygon"), 1);
  EXPECT_EQ(count("CreatePolyline"), 2);
  run("s->setproperty, DATA=4");
  draw();
  EXPECT_EQ(count("CreatePolyline"), 3);
  EXPECT_EQ(g_records.back()->conn, (std::vector<JIX_LONG>{5, 0, 1, 2, 3, 0, -1}));
  (void)s;
  run("obj_destroy, s");
  EXPECT_EQ(count("DestroyPolyline"), 3);
}

TEST_F(GrSymbol, FilledStarUsesItsOwnRow) {
  jixtest::RecordingDestination dest("dest");
  give_slots(dest.rec().table());
  run("s = obj_new('JIXgrSymbol', 23, /FILLED)");
  const double at[2] = {0, 0};
  JIX_igSymbolDrawSelf(hv_of("s"), dest.object(), nullptr, nullptr, nullptr, at, 2, 1);
  ASSERT_EQ(g_records.size(), 2u);
  ASSERT_TRUE(g_records[0]->polygon);
  EXPECT_EQ(g_records[0]->conn, (std::vector<JIX_LONG>{3, 0, 1, 2, 3, 1, 3, 5, 3, 5, 8, 7, 3, 7,
                                                       9, 6, 3, 6, 4, 2, 6, 1, 2, 6, 7, 5, 1, -1}));
  EXPECT_EQ(g_records[1]->conn, (std::vector<JIX_LONG>{11, 0, 1, 3, 5, 8, 7, 9, 6, 4, 2, 0, -1}));
  // The five point triangles and the inner pentagon tile the star outline
  // without overlap: their areas add up to the outline's (shoelace).
  const std::vector<float> &v = g_records[0]->vertices;
  auto poly_area = [&](const std::vector<JIX_LONG> &idx) {
    double a = 0;
    for (size_t i = 0; i + 1 < idx.size(); ++i) {
      const float *p = &v[static_cast<size_t>(3 * idx[i])], *q = &v[static_cast<size_t>(3 * idx[i + 1])];
      a += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(a) / 2;
  };
  double tiles = 0;
  const auto &c = g_records[0]->conn;
  for (size_t at2 = 0; c[at2] > 0; at2 += static_cast<size_t>(c[at2]) + 1) {
    std::vector<JIX_LONG> idx(c.begin() + static_cast<std::ptrdiff_t>(at2) + 1,
                              c.begin() + static_cast<std::ptrdiff_t>(at2) + 1 + c[at2]);
    if (idx.front() != idx.back()) idx.push_back(idx.front());
    tiles += poly_area(idx);
  }
  const std::vector<JIX_LONG> outline(g_records[1]->conn.begin() + 1, g_records[1]->conn.end() - 1);
  EXPECT_NEAR(tiles, poly_area(outline), 1e-5);
  run("obj_destroy, s");
}

// The DATA model is drawn at the vertex; inside that drawing the same
// symbol draws nothing, so the model is drawn once.
TEST_F(GrSymbol, ObjectSymbolDrawsItsDataOnceThroughRecursion) {
  jixtest::RecordingDestination dest("dest");
  give_slots(dest.rec().table());
  run("m = obj_new('JIXgrModel') & m->translate, 1, 0, 0 & s = obj_new('JIXgrSymbol', m, SIZE=2)");
  g_reenter_symbol = hv_of("s");
  g_reenter_dest = dest.object();
  const double at[2] = {3, 4};
  JIX_igSymbolDrawSelf(hv_of("s"), dest.object(), nullptr, nullptr, nullptr, at, 2, 1);
  EXPECT_EQ(g_reenter_symbol, nullptr) << "the model's drawing never reached a matrix slot";
  // The outer drawing only: one alpha setting, three placement matrices
  // and those of the model, no second placement.
  EXPECT_EQ(g_alpha_calls, 1);
  ASSERT_GE(g_matrices.size(), 3u);
  EXPECT_EQ(count("Push"), count("Pop"));
  EXPECT_EQ(jix::gr_symbol_part(hv_of("s"))->flags & jix::kSymbolDrawing, 0);
  // The model's translation lands after the symbol's scale: (0, 0) goes to
  // (3 + 2, 4).
  const float origin[3] = {0, 0, 0};
  const auto p = place(origin, 0);
  EXPECT_NEAR(p[0], 5, 1e-9);
  EXPECT_NEAR(p[1], 4, 1e-9);
  run("obj_destroy, [s, m]");
}

TEST_F(GrSymbol, LabelBox) {
  run("s = obj_new('JIXgrSymbol', 24)");
  jix::GrSymbolView *s = jix::gr_symbol_part(hv_of("s"));
  const double at[3] = {0, 0, 0};
  double corners[8][3];
  JIX_igSymbolLabelBox(s, at, nullptr, nullptr, 0.0, corners);
  const double expect[8][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
                               {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(corners[i][k], expect[i][k], 1e-6) << i << "," << k;
  // SIZE [2, 1], margin 0.2 (grown by 0.2 x 4), turned a quarter and moved.
  run("s->setproperty, SIZE=[2, 1]");
  s = jix::gr_symbol_part(hv_of("s"));
  const double at2[3] = {10, 20, 30};
  const float baseline[3] = {0, 1, 0}, up[3] = {-1, 0, 0};
  JIX_igSymbolLabelBox(s, at2, baseline, up, 0.2, corners);
  // Corner 0 is (-2.8, -1.8, -0.8) in the symbol's frame: x along +y, y
  // along -x.
  EXPECT_NEAR(corners[0][0], 10 + 1.8, 1e-6);
  EXPECT_NEAR(corners[0][1], 20 - 2.8, 1e-6);
  EXPECT_NEAR(corners[0][2], 30 - 0.8, 1e-6);
  EXPECT_NEAR(corners[6][0], 10 - 1.8, 1e-6);
  EXPECT_NEAR(corners[6][1], 20 + 2.8, 1e-6);
  EXPECT_NEAR(corners[6][2], 30 + 0.8, 1e-6);
  // Code 0 and a DATA model: the model's range box.
  run("s->setproperty, DATA=0");
  JIX_igSymbolLabelBox(jix::gr_symbol_part(hv_of("s")), at, nullptr, nullptr, 0.5, corners);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(corners[i][k], 0.0);
  run("obj_destroy, s");
}

TEST_F(GrSymbol, SymbolArrayPointer) {
  run("a = obj_new('JIXgrSymbol') & b = obj_new('JIXgrSymbol', 3) & m = obj_new('JIXgrModel')");
  run("v = [a, b]");
  JIX_VPTR v = JIX_GetVarAddr("V");
  ASSERT_NE(v, nullptr);
  const JIX_HVID id = igMakeSymbolArrayPtr(v);
  ASSERT_NE(id, 0u);
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
  EXPECT_TRUE(hv->flags & JIX_HV_NOAUTO);
  EXPECT_EQ(hv->var.value.arr->n_elts, 2);
  JIX_HeapVarDelete(id, nullptr, 0);
  run("v = obj_new()");
  EXPECT_EQ(igMakeSymbolArrayPtr(JIX_GetVarAddr("V")), 0u);
  run("v = [a, m]");
  jixtest::captured().clear();
  EXPECT_EQ(igMakeSymbolArrayPtr(JIX_GetVarAddr("V")), 0u);
  EXPECT_NE(jixtest::captured().find("SYMBOL"), std::string::npos) << jixtest::captured();
  run("obj_destroy, [a, b, m]");
}

}  // namespace
