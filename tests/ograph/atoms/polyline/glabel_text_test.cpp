// Labels along polylines with real label objects: the summary of a
// LABEL_OBJECTS value, the label build of a JIXgrPolyline instance (order,
// offsets, locations, orientation, colour), and the update that lays the
// texts out on a destination and cuts the line around their boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "ograph/atoms/text/gtext.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/attributes/symbol.hpp"
#include "support/dest_fixture.hpp"
#include "support/statements.hpp"

namespace {

template <class T> T &field(JIX_HEAPVAR *obj, const char *tag) {
  const JIX_MEMINT offset = JIX_StructTagInfoByName(obj->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
  return *reinterpret_cast<T *>(obj->var.value.s.arr->data + offset);
}

// A private pointer heap variable holding the value of a statement's
// variable (copied).
JIX_HVID hold_var(const std::string &expr) {
  jixtest::StatementTest::run_statement(("jix_test_tmp = " + expr).c_str());
  jixtest::StatementTest::run_statement("jix_test_ptr = ptr_new(jix_test_tmp)");
  jixtest::StatementTest::run_statement("jix_test_id = ptr_valid(jix_test_ptr, /GET_HEAP_IDENTIFIER)");
  const std::string out = jixtest::StatementTest::run_statement("print, jix_test_id");
  const JIX_HVID id = static_cast<JIX_HVID>(std::stol(out));
  JIX_HeapVarHashFind(id)->flags |= JIX_HV_NOAUTO;
  jixtest::StatementTest::run_statement("jix_test_ptr = 0 & jix_test_tmp = 0");
  return id;
}

class GrLabelText : public jixtest::StatementTest {
 protected:
  JIX_HVID polyline_ = 0;

  void SetUp() override {
    StatementTest::SetUp();
    run("f = obj_new('JIXgrFont', 'Hershey*3', SIZE=10) & v = obj_new('JIXgrView')");
  }
  void TearDown() override {
    if (JIX_HEAPVAR *p = polyline_ ? JIX_HeapVarHashFind(polyline_) : nullptr) {
      auto &info = field<JIX_LONG64>(p, "LABEL_INFO");
      JIX_igPolylineLabelInfoFree(reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(info)), 1, MSG_RET,
                                  nullptr);
      info = 0;
      for (const char *tag :
           {"DATA", "POLYLINES", "LABEL_NOGAPS", "LABEL_OBJECTS", "LABEL_OFFSETS", "LABEL_POLYLINES",
            "USE_LABEL_COLOR", "USE_LABEL_ORIENTATION", "VERTCOLORS", "PARTCOLORS"}) {
        JIX_HVID &id = field<JIX_HVID>(p, tag);
        if (id && JIX_HeapVarHashFind(id)) JIX_HeapVarDelete(id, nullptr, 0);
        id = 0;
      }
      run("obj_destroy, jix_test_polyline");
    }
    run("obj_destroy, [f, v] & jix_test_polyline = 0");
  }

  // A JIXgrPolyline instance made from its class layout alone, held in
  // jix_test_polyline.
  JIX_HEAPVAR *polyline() {
    if (!polyline_) {
      JIX_VARIABLE name{};
      name.type = JIX_TYP_STRING;
      name.value.str.s = const_cast<char *>("JIXgrPolyline");
      name.value.str.slen = 13;
      JIX_HEAPVAR *hv = JIX_ObjNewCreateBaseVar(&name);
      polyline_ = hv->hvid;
      run(("jix_test_polyline = obj_valid(" + std::to_string(polyline_) + ", /CAST)").c_str());
      JIX_HeapVarHashFind(polyline_)->refcount--;
    }
    return JIX_HeapVarHashFind(polyline_);
  }
  void set(const char *tag, const std::string &expr) { field<JIX_HVID>(polyline(), tag) = hold_var(expr); }
  JIX_LONG &flags() { return field<JIX_LONG>(polyline(), "POLYLINEFLAGS"); }
  JIX_GR_LABEL_INFO *info() {
    return reinterpret_cast<JIX_GR_LABEL_INFO *>(static_cast<intptr_t>(field<JIX_LONG64>(polyline(), "LABEL_INFO")));
  }
  // Build and update for a draw on dest.
  int update(jixtest::RecordingDestination &dest) {
    flags() |= 0x2;
    int changed = -1;
    JIX_igPolylineLabelsUpdate(polyline(), dest.object(), hv_of("v"), &changed, MSG_RET, nullptr);
    return changed;
  }
  std::vector<JIX_LONG> gapped() {
    JIX_GR_LABEL_INFO *r = info();
    if (!r) return {};
    const auto *c = reinterpret_cast<const JIX_LONG *>(JIX_HeapVarHashFind(r->gapped_conn)->var.value.arr->data);
    return {c, c + r->gapped_conn_length};
  }
  std::vector<float> gap_vertex(int k) {
    JIX_GR_LABEL_INFO *r = info();
    const auto *v = reinterpret_cast<const float *>(JIX_HeapVarHashFind(r->gap_vertices)->var.value.arr->data);
    return {v + 2 * k, v + 2 * k + 2};
  }
  std::vector<JIX_LONG> part_index() {
    JIX_GR_LABEL_INFO *r = info();
    const JIX_ARRAY *a = JIX_HeapVarHashFind(r->part_index)->var.value.arr;
    const auto *c = reinterpret_cast<const JIX_LONG *>(a->data);
    return {c, c + a->n_elts};
  }
  // A straight line of n vertices from (0, 0) to (length, 0) as one group.
  void straight_line(int n, double length) {
    set("DATA", "float(transpose([[findgen(" + std::to_string(n) + ") * " + std::to_string(length / (n - 1)) +
                    "], [fltarr(" + std::to_string(n) + ")]]))");
    set("POLYLINES", "long([" + std::to_string(n) + ", lindgen(" + std::to_string(n) + ")])");
  }
  // The box of label `index` of text t as the placement sees it.
  void text_box(const char *var, int index, jixtest::RecordingDestination &dest, double corners[8][3]) {
    double dims[2] = {1, 1}, loc[3], box[24];
    JIX_GR_CACHE_ENTRY *e =
        JIX_igTextLayout(hv_of(var), dest.object(), hv_of("v"), dims, -1, nullptr, MSG_RET, nullptr);
    JIX_igTextLabelPlacement(hv_of(var), index, e, dims, dest.data(), loc, JIX_GR_LABEL_MARGIN, box);
    for (int c = 0; c < 8; ++c)
      for (int k = 0; k < 3; ++k) corners[c][k] = box[3 * c + k];
  }
};

// Box coordinates of point p in the box.
std::vector<double> in_box(const double corners[8][3], const std::vector<double> &p) {
  double m[16];
  EXPECT_TRUE(JIX_igLabelBoxInverse(corners, m));
  const double d[3] = {p[0] - corners[4][0], p[1] - corners[4][1], p[2] - corners[4][2]};
  double u[3];
  JIX_MMPointMatMult_d(d, u, 1, m, 1);
  return {u[0], u[1], u[2]};
}

TEST_F(GrLabelText, SummaryOfLabelObjects) {
  run("t = obj_new('JIXgrText', ['a', 'b', 'c']) & s = obj_new('JIXgrSymbol', 1) & g = obj_new('JIXgrView')");
  run("gone = obj_new('JIXgrText', 'x') & arr = [t, s, g, gone] & obj_destroy, gone");
  JIX_GR_LABEL_OBJECTS sum;
  JIX_HVID id = hold_var("arr");
  ASSERT_EQ(JIX_igLabelObjectsInit(&JIX_HeapVarHashFind(id)->var, &sum), 1);
  EXPECT_EQ(sum.is_array, 1);
  EXPECT_EQ(sum.n_objects, 4);
  EXPECT_EQ(sum.n_texts, 1);
  EXPECT_EQ(sum.n_texts_symbols, 2);
  EXPECT_EQ(sum.n_labels, 4);
  EXPECT_EQ(sum.n_strings, 1);
  JIX_HeapVarDelete(id, nullptr, 0);

  struct Case {
    const char *value;
    int ok;
    JIX_LONG64 texts, usable, labels, strings;
  };
  for (const Case &c :
       {Case{"t", 1, 1, 1, 3, 3}, Case{"s", 1, 0, 1, 1, 0}, Case{"g", 1, 0, 0, 1, 0}, Case{"gone", 0, 0, 0, 0, 0}}) {
    id = hold_var(c.value);
    EXPECT_EQ(JIX_igLabelObjectsInit(&JIX_HeapVarHashFind(id)->var, &sum), c.ok) << c.value;
    EXPECT_EQ(sum.n_texts, c.texts) << c.value;
    EXPECT_EQ(sum.n_texts_symbols, c.usable) << c.value;
    EXPECT_EQ(sum.n_labels, c.labels) << c.value;
    EXPECT_EQ(sum.n_strings, c.strings) << c.value;
    JIX_HeapVarDelete(id, nullptr, 0);
  }
  EXPECT_EQ(JIX_igLabelObjectsInit(nullptr, &sum), 0);
  run("obj_destroy, [t, s, g]");
}

// One text label in the middle of a long straight line: two groups that
// meet the box at two new vertices, both mapped to the line's part index;
// the gap ends lie on the box boundary and the line between them in it.
TEST_F(GrLabelText, OneTextLabelCutsOneGapOnItsBox) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  dest.data()->font_scale = 1;
  run("t = obj_new('JIXgrText', 'Label', FONT=f)");
  straight_line(11, 10.0);
  set("LABEL_OBJECTS", "t");
  set("PARTCOLORS", "[255b, 0b, 0b]");
  EXPECT_EQ(update(dest), 1);
  EXPECT_EQ(flags() & 0xA, 0);  // the colours wait for the draw
  JIX_GR_LABEL_INFO *r = info();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->n_labelled, 1);
  EXPECT_FLOAT_EQ(r->offset[0], 0.5f);
  EXPECT_EQ(r->text_flag[0], 1);
  EXPECT_EQ(r->n_gap_vertices, 2);
  const std::vector<JIX_LONG> conn = gapped();
  ASSERT_GE(conn.size(), 4u);
  // {k, 0 .. 11} and {m, 12, ..., 10}: two groups over the two gap ends.
  const JIX_LONG first = conn[0];
  ASSERT_LT(static_cast<size_t>(first + 1), conn.size());
  EXPECT_EQ(conn[static_cast<size_t>(first)], 11);
  const size_t second = static_cast<size_t>(first) + 1;
  EXPECT_EQ(conn[second + 1], 12);
  EXPECT_EQ(conn.back(), 10);
  EXPECT_EQ(second + 1 + static_cast<size_t>(conn[second]), conn.size());
  EXPECT_EQ(part_index()[0], 0);
  EXPECT_EQ(part_index()[1], 0);
  // The text sits at the middle, along the line.
  const jix::GrTextView &tv = *jix::gr_text_part(hv_of("t"));
  EXPECT_FLOAT_EQ(tv.baseline[0], 1.0f);
  EXPECT_FLOAT_EQ(tv.updir[1], 1.0f);
  EXPECT_FLOAT_EQ(tv.alignment, 0.5f);
  EXPECT_FLOAT_EQ(tv.vertical_alignment, 0.5f);
  double corners[8][3];
  text_box("t", 0, dest, corners);
  const std::vector<float> a = gap_vertex(0), b = gap_vertex(1);
  EXPECT_LT(a[0], 5.0f);
  EXPECT_GT(b[0], 5.0f);
  EXPECT_NEAR(a[0] + b[0], 10.0f, 1e-4);
  for (const auto &end : {a, b}) {
    const std::vector<double> u = in_box(corners, {end[0], end[1], 0});
    EXPECT_TRUE(std::fabs(u[0]) < 1e-5 || std::fabs(u[0] - 1) < 1e-5) << u[0];
  }
  const std::vector<double> mid = in_box(corners, {5, 0, 0});
  for (double x : mid) {
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 1.0);
  }
  run("obj_destroy, t");
}

// The placement cases along one straight line of 101 vertices: overlapping
// boxes merge, a no-gap byte leaves its label uncut, offsets given out of
// order still keep both gaps, and a label on a line shorter than its box
// cuts all of it.
TEST_F(GrLabelText, GapsOfSeveralLabels) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  dest.data()->font_scale = 1;
  run("t1 = obj_new('JIXgrText', 'One', FONT=f) & t2 = obj_new('JIXgrText', 'Two', FONT=f)");
  struct Case {
    const char *name;
    const char *offsets;
    const char *nogaps;
    double length;
    int gap_vertices;
    size_t groups;
  };
  const Case cases[] = {
      {"overlapping", "[0.5, 0.505]", nullptr, 10.0, 2, 2},
      {"nogap first", "[0.25, 0.75]", "[1b, 0b]", 10.0, 2, 2},
      {"no nogap", "[0.25, 0.75]", "[0b]", 10.0, 4, 3},
      {"reversed", "[0.8, 0.2]", nullptr, 10.0, 4, 3},
      {"box larger than line", "[0.5, 0.5]", nullptr, 0.01, 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    straight_line(101, c.length);
    set("LABEL_OBJECTS", "[t1, t2]");
    set("LABEL_OFFSETS", c.offsets);
    if (c.nogaps) set("LABEL_NOGAPS", c.nogaps);
    update(dest);
    ASSERT_NE(info(), nullptr);
    EXPECT_EQ(info()->n_gap_vertices, c.gap_vertices);
    const std::vector<JIX_LONG> conn = gapped();
    size_t groups = 0;
    for (size_t at = 0; at < conn.size(); at += static_cast<size_t>(conn[at]) + 1) ++groups;
    EXPECT_EQ(groups, c.groups);
    if (c.length < 1) {
      // Two pieces of length 0: the first entry to the point at 0, the point
      // at 1 to the last entry.
      EXPECT_EQ(conn, (std::vector<JIX_LONG>{2, 0, 101, 2, 102, 100}));
      EXPECT_NEAR(gap_vertex(0)[0], 0.0f, 1e-7);
      EXPECT_NEAR(gap_vertex(1)[0], 0.01f, 1e-7);
    }
    if (std::string(c.name) == "reversed") {
      // Gaps in order along the line: 0.2's first, then 0.8's.
      EXPECT_LT(gap_vertex(0)[0], 2.0f);
      EXPECT_GT(gap_vertex(1)[0], 2.0f);
      EXPECT_LT(gap_vertex(2)[0], 8.0f);
      EXPECT_GT(gap_vertex(3)[0], 8.0f);
    }
    for (const char *tag : {"LABEL_OFFSETS", "LABEL_NOGAPS", "DATA", "POLYLINES"}) {
      JIX_HVID &id = field<JIX_HVID>(polyline(), tag);
      if (id) JIX_HeapVarDelete(id, nullptr, 0);
      id = 0;
    }
  }
  run("obj_destroy, [t1, t2]");
}

// LABEL_POLYLINES=[1, 0, 1]: label order 1, 0, 2 in two records; labels
// spread evenly per polyline; the text locations at their points.
TEST_F(GrLabelText, LabelOrderAndEvenSpread) {
  run("t0 = obj_new('JIXgrText', 'a') & t1 = obj_new('JIXgrText', 'b') & t2 = obj_new('JIXgrText', 'c')");
  set("DATA", "float([[0, 0], [3, 0], [0, 1], [0, 4]])");
  set("POLYLINES", "long([2, 0, 1, 2, 2, 3])");
  set("LABEL_OBJECTS", "[t0, t1, t2]");
  set("LABEL_POLYLINES", "[1, 0, 1]");
  flags() |= 0x2;
  JIX_igPolylineLabelInfoBuild(polyline());
  JIX_GR_LABEL_INFO *r = info();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(flags() & 0xE, 0xC);  // colours and placement stale
  ASSERT_EQ(r->n_labelled, 2);
  EXPECT_EQ(r->labelled[0].polyline, 0);
  EXPECT_EQ(r->labelled[0].group, 0);
  EXPECT_EQ(r->labelled[0].n_labels, 1);
  EXPECT_EQ(r->labelled[1].polyline, 1);
  EXPECT_EQ(r->labelled[1].group, 3);
  EXPECT_EQ(std::vector<JIX_LONG64>(r->object_index, r->object_index + 3), (std::vector<JIX_LONG64>{1, 0, 2}));
  EXPECT_FLOAT_EQ(r->offset[0], 0.5f);
  EXPECT_FLOAT_EQ(r->offset[1], 1.0f / 3);
  EXPECT_FLOAT_EQ(r->offset[2], 2.0f / 3);
  // t1 at the middle of the first line, t0 and t2 a third and two thirds up
  // the second, along it.
  EXPECT_EQ(run("t1->getproperty, LOCATIONS=l & print, l, format='(3f8.4)'"), "  1.5000  0.0000  0.0000\n");
  EXPECT_EQ(run("t0->getproperty, LOCATIONS=l & print, l, format='(3f8.4)'"), "  0.0000  2.0000  0.0000\n");
  EXPECT_EQ(run("t2->getproperty, LOCATIONS=l & print, l, format='(3f8.4)'"), "  0.0000  3.0000  0.0000\n");
  const jix::GrTextView &t0 = *jix::gr_text_part(hv_of("t0"));
  EXPECT_FLOAT_EQ(t0.baseline[1], 1.0f);
  EXPECT_FLOAT_EQ(t0.updir[0], -1.0f);
  run("obj_destroy, [t0, t1, t2]");
}

// Counts that do not match the labels are reported, the property removed
// and the default taken; a single offset places every label there.
TEST_F(GrLabelText, MismatchedCountsFallBackToDefaults) {
  run("t0 = obj_new('JIXgrText', 'a') & t1 = obj_new('JIXgrText', 'b') & t2 = obj_new('JIXgrText', 'c')");
  straight_line(5, 4.0);
  set("LABEL_OBJECTS", "[t0, t1, t2]");
  set("LABEL_OFFSETS", "[0.1, 0.2]");
  set("LABEL_POLYLINES", "[0, 0]");
  jixtest::captured().clear();
  JIX_igPolylineLabelInfoBuild(polyline());
  const std::string out = jixtest::captured();
  EXPECT_NE(out.find("Number of LABEL_OFFSETS does not match number of LABEL_OBJECTS."), std::string::npos) << out;
  EXPECT_NE(out.find("Number of LABEL_POLYLINES does not match number of LABEL_OBJECTS."), std::string::npos) << out;
  EXPECT_EQ(field<JIX_HVID>(polyline(), "LABEL_OFFSETS"), 0);
  EXPECT_EQ(field<JIX_HVID>(polyline(), "LABEL_POLYLINES"), 0);
  JIX_GR_LABEL_INFO *r = info();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::vector<float>(r->offset, r->offset + 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
  set("LABEL_OFFSETS", "[0.6]");
  JIX_igPolylineLabelInfoBuild(polyline());
  EXPECT_EQ(info(), r);  // same counts: the record is reused
  EXPECT_EQ(std::vector<float>(r->offset, r->offset + 3), (std::vector<float>{0.6f, 0.6f, 0.6f}));
  run("obj_destroy, [t0, t1, t2]");
}

// One text object with three strings: its three locations along the line,
// baseline (1, 0, 0) whatever the line's direction, unless it keeps its
// own; the polyline's colour unless USE_LABEL_COLOR.
TEST_F(GrLabelText, OneTextWithSeveralStrings) {
  run("t = obj_new('JIXgrText', ['a', 'b', 'c'], LOCATIONS=fltarr(3, 3), BASELINE=[0, 1, 0], UPDIR=[-1, 0, 0])");
  set("DATA", "float([[0, 0], [4, 4]])");
  set("LABEL_OBJECTS", "t");
  JIX_igPolylineLabelInfoBuild(polyline());
  ASSERT_NE(info(), nullptr);
  EXPECT_EQ(info()->n_labels, 3);
  EXPECT_EQ(info()->n_symbol_labels, 0);
  EXPECT_EQ(run("t->getproperty, LOCATIONS=l & print, l, format='(3f6.2)'"),
            "  1.00  1.00  0.00\n  2.00  2.00  0.00\n  3.00  3.00  0.00\n");
  const jix::GrTextView &tv = *jix::gr_text_part(hv_of("t"));
  EXPECT_EQ(std::vector<float>(tv.baseline, tv.baseline + 3), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(std::vector<float>(tv.updir, tv.updir + 3), (std::vector<float>{0, 1, 0}));
  // Kept orientation.
  run("t->setproperty, BASELINE=[0, 1, 0], UPDIR=[-1, 0, 0]");
  set("USE_LABEL_ORIENTATION", "[1b]");
  JIX_igPolylineLabelInfoBuild(polyline());
  EXPECT_EQ(std::vector<float>(tv.baseline, tv.baseline + 3), (std::vector<float>{0, 1, 0}));
  run("obj_destroy, t");
}

TEST_F(GrLabelText, LabelsTakeThePolylineColourUnlessTheyKeepTheirOwn) {
  run("t = obj_new('JIXgrText', 'a', COLOR=[1, 2, 3]) & s = obj_new('JIXgrSymbol', 1, COLOR=[4, 5, 6])");
  straight_line(3, 2.0);
  const std::string own = run("s->getproperty, COLOR=c & print, c");
  jix::gr_graphic_part(polyline())->color = hold_var("[200b, 100b, 50b]");
  set("LABEL_OBJECTS", "[t, s]");
  set("USE_LABEL_COLOR", "[0b, 1b]");
  JIX_igPolylineLabelInfoBuild(polyline());
  EXPECT_EQ(run("t->getproperty, COLOR=c & print, c"), run("print, [200b, 100b, 50b]"));
  EXPECT_EQ(run("s->getproperty, COLOR=c & print, c"), own);
  EXPECT_EQ(info()->n_symbol_labels, 1);
  JIX_HVID &color = jix::gr_graphic_part(polyline())->color;
  JIX_HeapVarDelete(color, nullptr, 0);
  color = 0;
  run("obj_destroy, [t, s]");
}

// Symbol labels on two polylines: the rebuilt record is placed at the next
// update though no symbol reports a change, so the draw keeps the two
// polylines apart; the symbols take the line's direction.
TEST_F(GrLabelText, SymbolLabelsArePlacedAfterARebuild) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  run("s = obj_new('JIXgrSymbol', 1, SIZE=[0.2, 0.2])");
  set("DATA", "float([[0, 0], [4, 0], [0, 2], [3, 6]])");
  set("POLYLINES", "long([2, 0, 1, 2, 2, 3])");
  set("LABEL_OBJECTS", "[s, s]");
  set("LABEL_POLYLINES", "[0, 1]");
  jix::gr_symbol_part(hv_of("s"))->flags &= ~jix::kSymbolChanged;
  update(dest);
  JIX_GR_LABEL_INFO *r = info();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->n_symbol_labels, 2);
  EXPECT_NEAR(r->symbol_direction[3], 0.6f, 1e-6);
  EXPECT_NEAR(r->symbol_direction[4], 0.8f, 1e-6);
  EXPECT_NEAR(r->symbol_position[3], 1.5, 1e-6);
  EXPECT_NEAR(r->symbol_position[4], 4.0, 1e-6);
  const std::vector<JIX_LONG> conn = gapped();
  // {2, 0, 4}, {2, 5, 1}, {2, 2, 6}, {2, 7, 3}: each line cut once.
  EXPECT_EQ(conn, (std::vector<JIX_LONG>{2, 0, 4, 2, 5, 1, 2, 2, 6, 2, 7, 3}));
  run("obj_destroy, s");
}

// A label object destroyed behind the polyline's back is skipped: no gap,
// the other label keeps its place and its gap.
TEST_F(GrLabelText, DestroyedLabelObjectCutsNoGap) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  dest.data()->font_scale = 1;
  run("t1 = obj_new('JIXgrText', 'One', FONT=f) & t2 = obj_new('JIXgrText', 'Two', FONT=f)");
  straight_line(101, 10.0);
  set("LABEL_OBJECTS", "[t1, t2]");
  set("LABEL_OFFSETS", "[0.25, 0.75]");
  update(dest);
  EXPECT_EQ(info()->n_gap_vertices, 4);
  run("obj_destroy, t1");
  update(dest);
  ASSERT_NE(info(), nullptr);
  EXPECT_EQ(info()->n_gap_vertices, 2);
  EXPECT_GT(gap_vertex(0)[0], 5.0f);
  run("obj_destroy, t2");
  update(dest);
  EXPECT_EQ(info()->n_gap_vertices, 0);
}

}  // namespace

namespace {

// Gaps around the boxes of real texts on zig-zag lines against shapely's
// LineString.difference of the box (glabel_text_reference.py): the boxes
// the text atom measures are checked against the table's, then the gap-end
// vertices against the ends of what the difference leaves.
struct TextGapCase {
  const char *string;
  std::vector<double> points;  // x, y pairs
  double offset;
  std::vector<double> corners;  // 8 x 3, as measured
  std::vector<double> ends;     // the two gap ends, x, y each
};

#include "glabel_text_reference.inc"

TEST_F(GrLabelText, GapsAroundRealTextsAgainstShapely) {
  jixtest::RecordingDestination dest("dest", 400, 400);
  dest.data()->font_scale = 1;
  const bool dump = std::getenv("JIX_DUMP_LABEL_BOXES") != nullptr;
  for (size_t k = 0; k < sizeof kTextGapCases / sizeof kTextGapCases[0]; ++k) {
    const TextGapCase &c = kTextGapCases[k];
    SCOPED_TRACE(k);
    run((std::string("t = obj_new('JIXgrText', '") + c.string + "', FONT=f)").c_str());
    std::string pts;
    for (size_t i = 0; i < c.points.size(); i += 2)
      pts += std::string(i ? ", " : "") + "[" + std::to_string(c.points[i]) + ", " +
             std::to_string(c.points[i + 1]) + "]";
    set("DATA", "float([" + pts + "])");
    set("LABEL_OBJECTS", "t");
    set("LABEL_OFFSETS", std::to_string(c.offset));
    update(dest);
    double corners[8][3];
    text_box("t", 0, dest, corners);
    if (dump) {
      std::printf("case %zu:", k);
      for (auto &corner : corners) std::printf(" %.17g, %.17g, %.17g,", corner[0], corner[1], corner[2]);
      std::printf("\n");
    } else {
      for (int i = 0; i < 24; ++i) EXPECT_NEAR(corners[i / 3][i % 3], c.corners[static_cast<size_t>(i)], 1e-6) << i;
      ASSERT_NE(info(), nullptr);
      ASSERT_EQ(info()->n_gap_vertices, 2);
      for (int e = 0; e < 2; ++e) {
        const std::vector<float> v = gap_vertex(e);
        EXPECT_NEAR(v[0], c.ends[static_cast<size_t>(2 * e)], 2e-5) << e;
        EXPECT_NEAR(v[1], c.ends[static_cast<size_t>(2 * e + 1)], 2e-5) << e;
      }
    }
    for (const char *tag : {"DATA", "LABEL_OBJECTS", "LABEL_OFFSETS"}) {
      JIX_HVID &id = field<JIX_HVID>(polyline(), tag);
      if (id) JIX_HeapVarDelete(id, nullptr, 0);
      id = 0;
    }
    run("obj_destroy, t");
  }
}

}  // namespace
