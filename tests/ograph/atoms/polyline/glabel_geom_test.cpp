// Labels along polylines, the geometry: arc lengths and points along a line
// against shapely and numpy, the label box in its own coordinates, the
// crossing of its boundary, the label order, the label record, and the
// cutting of the lines around the boxes (the gap ends against shapely's
// LineString.difference).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"
#include "support/statements.hpp"

namespace {

#include "glabel_reference.inc"

// Describes vertices and list without copying them, so both must outlive the descriptor and conn
// must not be resized meanwhile. Without conn the connectivity stays null and the length 0, which
// means one line through all vertices in order.
JIX_GR_POLYLINE_DESC line_desc(const void *vertices, int precision, int n_coords, JIX_LONG n,
                               std::vector<JIX_LONG> *conn = nullptr) {
  JIX_GR_POLYLINE_DESC d{};
  // The descriptor field is not const; the cast lets constant test data be described.
  d.vertices = const_cast<void *>(vertices);
  d.precision = precision;
  d.n_coords = n_coords;
  d.n_vertices = n;
  if (conn) {
    d.connectivity = conn->data();
    d.conn_length = static_cast<JIX_LONG>(conn->size());
  }
  return d;
}

// Owns an array returned by JIX_GrPolylineSegmentLengths, which the caller has to free. Copying is
// forbidden because two owners would free the same array twice.
struct Lengths {
  double *L;
  explicit Lengths(double *l) : L(l) {}
  ~Lengths() { JIX_MemFree(L, "Polyline segment lengths", MSG_RET); }
  Lengths(const Lengths &) = delete;
  Lengths &operator=(const Lengths &) = delete;
};

// Runs each reference line in both precisions, first with the raw lengths and then with the
// lengths as fractions of the total.
TEST(GrLabelGeom, LengthsAndPointsAgainstShapely) {
  for (const LengthCase &c : kLengthCases) {
    const JIX_LONG n = static_cast<JIX_LONG>(c.points.size()) / c.n_coords;
    std::vector<float> as_float(c.points.begin(), c.points.end());
    for (int precision = 0; precision < 2; ++precision) {
      // The pointer and the precision flag must change together, as the flag decides how the
      // untyped vertices are read. The cast gives both branches of the choice a common type.
      const JIX_GR_POLYLINE_DESC d = line_desc(
          precision ? static_cast<const void *>(c.points.data()) : as_float.data(), precision, c.n_coords, n);
      // Float vertices lose digits before any length is computed, hence the much wider tolerance
      // for them.
      const double tol = precision ? 1e-9 : 2e-4;
      double total = -1;
      // Without normalising, entry i is the distance along the line up to vertex i, so the last
      // entry equals the total.
      Lengths raw(JIX_GrPolylineSegmentLengths(&d, 0, 0, &total));
      EXPECT_NEAR(total, c.total, tol);
      EXPECT_NEAR(raw.L[n - 1], c.total, tol);
      // Normalised entries run from exactly 0 to exactly 1. The point lookup below works on these,
      // not on raw lengths.
      Lengths norm(JIX_GrPolylineSegmentLengths(&d, 0, 1, nullptr));
      EXPECT_EQ(norm.L[0], 0.0);
      EXPECT_EQ(norm.L[n - 1], 1.0);
      // Equal neighbours are allowed, since a repeated vertex adds no length.
      for (JIX_LONG i = 1; i < n; ++i) EXPECT_GE(norm.L[i], norm.L[i - 1]);
      for (size_t k = 0; k < c.fractions.size(); ++k) {
        double p[3], t = -1;
        JIX_LONG64 s = -1;
        JIX_GrPolylinePointAtLength(&d, 0, norm.L, static_cast<float>(c.fractions[k]), p, &t, &s);
        // Three components are compared for 2-D lines as well; the lookup fills z for them too.
        for (int e = 0; e < 3; ++e) EXPECT_NEAR(p[e], c.at[3 * k + e], tol * 10) << k << " " << e;
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
        EXPECT_GE(s, 0);
        // n vertices make n - 1 segments. The end of the line is therefore the last segment with t
        // = 1, never a segment starting at the last vertex.
        EXPECT_LT(s, n - 1);
      }
    }
  }
}

TEST(GrLabelGeom, CollinearFixtureAndDegenerateLines) {
  // Segments of length 1, 1 and 2 on a total of 4. The unequal lengths tell a lookup by arc length
  // from one by vertex number.
  const float v[] = {0, 0, 1, 0, 2, 0, 4, 0};
  const JIX_GR_POLYLINE_DESC d = line_desc(v, 0, 2, 4);
  Lengths L(JIX_GrPolylineSegmentLengths(&d, 0, 1, nullptr));
  EXPECT_EQ(std::vector<double>(L.L, L.L + 4), (std::vector<double>{0, 0.25, 0.5, 1.0}));
  double p[3], t;
  JIX_LONG64 s;
  // 0.6 lies between 0.5 and 1.0, so in segment 2, at (0.6 - 0.5) / 0.5 = 0.2 of it: x = 2 + 0.2 x
  // 2 = 2.4.
  JIX_GrPolylinePointAtLength(&d, 0, L.L, 0.6f, p, &t, &s);
  EXPECT_EQ(s, 2);
  EXPECT_NEAR(t, 0.2, 1e-6);
  EXPECT_NEAR(p[0], 2.4, 1e-6);
  EXPECT_EQ(p[1], 0.0);
  EXPECT_EQ(p[2], 0.0);
  // Fractions outside [0, 1] are limited.
  JIX_GrPolylinePointAtLength(&d, 0, L.L, -3.0f, p, &t, &s);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(p[0], 0.0);
  JIX_GrPolylinePointAtLength(&d, 0, L.L, 7.0f, p, &t, &s);
  // 7 is taken as 1 and gives the end of the last segment.
  EXPECT_EQ(s, 2);
  EXPECT_EQ(t, 1.0);
  EXPECT_EQ(p[0], 4.0);

  // A repeated first vertex at offset 0: fraction 0, no division by 0.
  const double rep[] = {1, 1, 1, 1, 3, 1};
  const JIX_GR_POLYLINE_DESC dr = line_desc(rep, 1, 2, 3);
  Lengths Lr(JIX_GrPolylineSegmentLengths(&dr, 0, 1, nullptr));
  JIX_GrPolylinePointAtLength(&dr, 0, Lr.L, 0.0f, p, &t, &s);
  // Segment 0 runs from fraction 0 to fraction 0. Its length must not be used as a divisor, and t
  // comes out as 0 at its first vertex.
  EXPECT_EQ(s, 0);
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(p[0], 1.0);
  EXPECT_EQ(p[1], 1.0);

  // A line of length 0: zeros up to the last entry, which is 1.
  const double still[] = {2, 5, 7, 2, 5, 7, 2, 5, 7};
  const JIX_GR_POLYLINE_DESC ds = line_desc(still, 1, 3, 3);
  double total = -1;
  Lengths Ls(JIX_GrPolylineSegmentLengths(&ds, 0, 1, &total));
  EXPECT_EQ(total, 0.0);
  // Dividing by the total would be 0 / 0 here. With the last entry forced to 1 the array still
  // spans 0 to 1, and the lookup always finds a segment.
  EXPECT_EQ(std::vector<double>(Ls.L, Ls.L + 3), (std::vector<double>{0, 0, 1.0}));
  for (float f : {0.0f, 0.5f, 1.0f}) {
    JIX_GrPolylinePointAtLength(&ds, 0, Ls.L, f, p, &t, &s);
    // Any fraction gives the one point there is, and t must be a number even though the segments
    // have no length.
    EXPECT_FALSE(std::isnan(t)) << f;
    EXPECT_EQ(p[0], 2.0);
    EXPECT_EQ(p[1], 5.0);
    EXPECT_EQ(p[2], 7.0);
  }
}

TEST(GrLabelGeom, PolylinesThroughConnectivity) {
  // Polyline 1 runs 5 -> 2 -> 0: lengths through the indices.
  const float v[] = {0, 0, 9, 9, 3, 0, 9, 9, 9, 9, 3, 4};
  // Three groups start at entries 0, 3 and 4, and -1 ends the list. The one at 3 is empty and does
  // not count as a polyline, so polyline 1 is the group at 4. The vertices at (9, 9) are not part
  // of it and would spoil the lengths if the indices were ignored.
  std::vector<JIX_LONG> conn = {2, 1, 3, 0, 3, 5, 2, 0, -1};
  const JIX_GR_POLYLINE_DESC d = line_desc(v, 0, 2, 6, &conn);
  const JIX_LONG64 group = JIX_GrConnGroupOffset(&d, 1);
  // The offset is that of the group's vertex count, with the vertex indices behind it.
  ASSERT_EQ(group, 4);
  double total;
  Lengths L(JIX_GrPolylineSegmentLengths(&d, group, 1, &total));
  // From (3, 4) to (3, 0) is 4 and on to (0, 0) is 3.
  EXPECT_NEAR(total, 7.0, 1e-6);
  EXPECT_NEAR(L.L[1], 4.0 / 7.0, 1e-6);
  double p[3], t;
  JIX_LONG64 s;
  // Half of 7 is 3.5, still in segment 0 and 3.5 below (3, 4), so the point is (3, 0.5).
  JIX_GrPolylinePointAtLength(&d, group, L.L, 0.5f, p, &t, &s);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(p[0], 3.0, 1e-6);
  EXPECT_NEAR(p[1], 0.5, 1e-6);
}

// ---- Box coordinates and crossings ----

// Corners of the box origin + u e1 + v e2 + w e3 in the corner order of
// label boxes.
void make_box(const double o[3], const double e1[3], const double e2[3], const double e3[3], double corners[8][3]) {
  // The third coordinate is used reversed, so corners 0 to 3 lie at the far end of e3 and 4 to 7
  // at its start. With the origin at z = 0.5 and e3 = (0, 0, -1), corner 0 is at z = -0.5 and
  // corner 4 at 0.5.
  const int unit[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Corner 4 is the origin, its edges lead to 5 (x), 7 (y) and 0 (-z).
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 3; ++c)
      corners[k][c] = o[c] + unit[k][0] * e1[c] + unit[k][1] * e2[c] + (1 - unit[k][2]) * e3[c];
}

TEST(GrLabelGeom, BoxCoordinatesOfPoints) {
  // The edge e3 is not perpendicular to the other two, so projecting on each edge separately would
  // give wrong coordinates; the matrix has to undo all three together.
  const double o[3] = {1, 2, 3}, e1[3] = {2, 1, 0}, e2[3] = {-0.5, 1, 0}, e3[3] = {0, 0.3, -2};
  double corners[8][3], m[16];
  make_box(o, e1, e2, e3, corners);
  ASSERT_EQ(JIX_igLabelBoxInverse(corners, m), 1);
  // The last point lies outside the box. Box coordinates are not limited to 0 to 1, and the
  // crossing test relies on values beyond them.
  const double uvw[][3] = {{0, 0, 0}, {1, 1, 1}, {0.25, 0.5, 0.75}, {-1, 2, 0.5}};
  for (const auto &want : uvw) {
    double d[3], got[3];
    // The point is taken relative to corner 4 and o is left out, because the matrix maps
    // differences from that corner and contains no shift.
    for (int c = 0; c < 3; ++c) d[c] = want[0] * e1[c] + want[1] * e2[c] + want[2] * e3[c];
    JIX_MMPointMatMult_d(d, got, 1, m, 1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-12);
  }
  // A flat box (no extent across the line's plane) is degenerate.
  const double flat[3] = {0, 0, 0};
  make_box(o, e1, e2, flat, corners);
  // Without depth the box has no volume and no inverse exists. The result 0 tells the caller not
  // to use the matrix.
  EXPECT_EQ(JIX_igLabelBoxInverse(corners, m), 0);
}

// Segments are given in box coordinates, where the box is the unit cube. The value t is the
// fraction of the way from a to b at which a face is met: from x = 0.5 to x = -1 the face x = 0
// comes after 0.5 / 1.5 = 1/3.
TEST(GrLabelGeom, SegmentCrossesTheUnitBox) {
  struct Case {
    double a[3], b[3];
    int crosses;
    double t;
  } cases[] = {
      {{0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}, 1, 0.5},              // out through x = 1
      {{0.5, 0.5, 0.5}, {-1, 0.5, 0.5}, 1, 1.0 / 3},           // x = 0
      {{-1, 0.5, 0.5}, {0.5, 0.5, 0.5}, 1, 2.0 / 3},           // in through x = 0
      {{0.5, 0.5, 0.5}, {0.5, 0.5, 2.5}, 1, 0.25},             // z = 1
      {{0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, 1, 0.5},             // y = 0
      {{-1, 0.5, 0.5}, {2, 0.5, 0.5}, 1, 2.0 / 3},             // through both: x = 1 is tried first
      {{2, 2, 0.5}, {3, 2, 0.5}, 0, 0},                        // apart from the box
      {{0.2, 0.2, 0.2}, {0.8, 0.8, 0.8}, 0, 0},                // inside
      {{0.5, 1.0000001, 0.5}, {1.5, 1.0000001, 0.5}, 1, 0.5},  // on the edge, within the tolerance
  };
  for (const Case &c : cases) {
    // Preset to a value no case expects. The segments without a crossing expect 0, so t must be
    // written even when the function returns 0.
    double t = -1;
    EXPECT_EQ(JIX_igSegmentBoxCrossing(c.a, c.b, &t), c.crosses);
    EXPECT_NEAR(t, c.t, 1e-12);
  }
}

TEST(GrLabelGeom, LabelOrderByPolylineThenIndex) {
  // LABEL_POLYLINES = [1, 0, 1]: order 1, 0, 2.
  JIX_GR_LABEL_SORT_KEY keys[] = {{1, 0}, {0, 1}, {1, 2}};
  // qsort does not keep the order of equal elements, so the comparison itself has to use the index
  // as its second key.
  std::qsort(keys, 3, sizeof keys[0], JIX_igLabelPolylineCompare);
  EXPECT_EQ(keys[0].index, 1);
  EXPECT_EQ(keys[1].index, 0);
  EXPECT_EQ(keys[2].index, 2);
  // The key with polyline -1 sorts in front of polyline 0, so polylines are compared as signed
  // numbers.
  JIX_GR_LABEL_SORT_KEY more[] = {{3, 4}, {3, 1}, {-1, 9}, {0, 0}, {3, 2}};
  std::qsort(more, 5, sizeof more[0], JIX_igLabelPolylineCompare);
  const JIX_LONG64 order[] = {9, 0, 1, 2, 4};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(more[k].index, order[k]);
}

// ---- The label record and the cut lines ----

class GrLabelGaps : public jixtest::StatementTest {
 protected:
  struct Label {
    JIX_LONG polyline;
    float offset;
    double half_width, half_height;  // box half sizes along and across the x axis
    JIX_LONG64 object = 0;
  };
  // A record for labels on the polylines of desc (labels already in label
  // order), each with an axis-aligned box centred on its point.
  void build(const JIX_GR_POLYLINE_DESC &d, const std::vector<Label> &labels, JIX_HVID colours = 0) {
    info_ = JIX_igPolylineLabelInfoNew(&d, static_cast<JIX_LONG64>(labels.size()), 0, colours, 1);
    ASSERT_NE(info_, nullptr);
    std::vector<JIX_LONG> lines;
    // Only neighbours are compared, which is why the labels must come sorted by polyline; a
    // polyline met again later would get a second record.
    for (const Label &l : labels)
      if (lines.empty() || lines.back() != l.polyline) lines.push_back(l.polyline);
    info_->n_labelled = static_cast<JIX_LONG64>(lines.size());
    // The array must come from JIX_MemAlloc because freeing the record releases it along with the
    // rest.
    info_->labelled = static_cast<JIX_GR_LABELED_POLYLINE *>(
        JIX_MemAlloc(sizeof(JIX_GR_LABELED_POLYLINE) * lines.size(), "Labeled polyline information", MSG_LONGJMP));
    boxes_.assign(labels.size(), JIX_GR_LABEL_BOX{});
    size_t at = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      JIX_GR_LABELED_POLYLINE &r = info_->labelled[k];
      // The allocated memory is not cleared. Null lengths and gaps are needed here, as both are
      // freed later if set.
      r = JIX_GR_LABELED_POLYLINE{};
      r.polyline = lines[k];
      r.group = JIX_GrConnGroupOffset(&d, lines[k]);
      // Each record points into the arrays shared by all labels, at its own first label, and
      // n_labels says how many entries belong to it.
      r.text_flag = info_->text_flag + at;
      r.object_index = info_->object_index + at;
      r.offset = info_->offset + at;
      // A polyline that does not exist has group -1. It gets no lengths, and its boxes below stay
      // around the zero position.
      if (r.group >= 0) r.lengths = JIX_GrPolylineSegmentLengths(&d, r.group, 1, &r.total_length);
      while (at < labels.size() && labels[at].polyline == lines[k]) {
        const Label &l = labels[at];
        info_->object_index[at] = l.object;
        info_->offset[at] = l.offset;
        ++r.n_labels;
        JIX_GR_LABEL_BOX &b = boxes_[at];
        b.valid = 1;
        if (r.group >= 0)
          JIX_GrPolylinePointAtLength(&d, r.group, r.lengths, l.offset, b.position, nullptr, nullptr);
        // The depth runs from z = 0.5 down to -0.5, so a 2-D line at z = 0 passes through the
        // middle of the box and crosses only its sides.
        const double o[3] = {b.position[0] - l.half_width, b.position[1] - l.half_height, 0.5};
        const double e1[3] = {2 * l.half_width, 0, 0}, e2[3] = {0, 2 * l.half_height, 0}, e3[3] = {0, 0, -1};
        make_box(o, e1, e2, e3, b.corners);
        ++at;
      }
    }
  }
  // Frees the record a test leaves behind. A test that frees it itself has to set info_ to null,
  // or it would be freed a second time here.
  void TearDown() override {
    if (info_) {
      EXPECT_EQ(JIX_igPolylineLabelInfoFree(info_, 1, MSG_RET, nullptr), 1);
    }
    info_ = nullptr;
    StatementTest::TearDown();
  }
  std::vector<JIX_LONG> gapped() const {
    const auto *c = reinterpret_cast<JIX_LONG *>(JIX_HeapVarHashFind(info_->gapped_conn)->var.value.arr->data);
    // The array is allocated for the longest possible result; only the first gapped_conn_length
    // entries are in use.
    return std::vector<JIX_LONG>(c, c + info_->gapped_conn_length);
  }
  // The caller states the number of pieces, because the array has room for more than were written.
  std::vector<JIX_LONG> parts(size_t n) const {
    const auto *c = reinterpret_cast<JIX_LONG *>(JIX_HeapVarHashFind(info_->part_index)->var.value.arr->data);
    return std::vector<JIX_LONG>(c, c + n);
  }
  // T must match the precision of the descriptor: float for 0, double for 1.
  template <class T> const T *gap_vertices() const {
    return reinterpret_cast<const T *>(JIX_HeapVarHashFind(info_->gap_vertices)->var.value.arr->data);
  }
  JIX_GR_LABEL_INFO *info_ = nullptr;
  std::vector<JIX_GR_LABEL_BOX> boxes_;
};

TEST_F(GrLabelGaps, GapEndsAgainstShapely) {
  for (const GapCase &c : kGapCases) {
    const JIX_LONG n = static_cast<JIX_LONG>(c.points.size() / 2);
    const JIX_GR_POLYLINE_DESC d = line_desc(c.points.data(), 1, 2, n);
    build(d, {{0, static_cast<float>(c.offset), 1, 1}});
    // The box made by build is replaced by the corners of the reference case; only the label's
    // offset and position are kept.
    for (int k = 0; k < 8; ++k)
      for (int e = 0; e < 3; ++e) boxes_[0].corners[k][e] = c.corners[3 * k + e];
    // The fifth argument asks for the gaps to be kept as fractions of the line, which the last
    // checks of the loop read.
    JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 1, nullptr, nullptr, 0, 0);
    ASSERT_EQ(info_->n_gap_vertices, 2);
    const double *g = gap_vertices<double>();
    // The gap vertices are 2-D like the line, while the reference ends have three coordinates,
    // hence the steps of 2 and 3.
    for (int e = 0; e < 2; ++e) {
      EXPECT_NEAR(g[2 * e], c.gap_ends[3 * e], 1e-5);
      EXPECT_NEAR(g[2 * e + 1], c.gap_ends[3 * e + 1], 1e-5);
    }
    // The gap starts in segment s0 and ends in segment s1. The first piece is the vertices 0 to s0
    // and the new vertex n, so s0 + 2 in all. The second is the new vertex n + 1 and the vertices
    // from s1 + 1 on, so n - s1.
    std::vector<JIX_LONG> want = {c.s0 + 2};
    for (JIX_LONG j = 0; j <= c.s0; ++j) want.push_back(j);
    want.push_back(n);
    want.push_back(n - c.s1);
    want.push_back(n + 1);
    for (JIX_LONG j = c.s1 + 1; j < n; ++j) want.push_back(j);
    EXPECT_EQ(gapped(), want);
    ASSERT_NE(info_->labelled[0].gaps, nullptr);
    EXPECT_EQ(info_->labelled[0].n_gaps, 1);
    // Kept gaps are fractions of the line's length, and the label's own offset lies between them.
    EXPECT_LT(info_->labelled[0].gaps[0], c.offset);
    EXPECT_GT(info_->labelled[0].gaps[1], c.offset);
    ASSERT_EQ(JIX_igPolylineLabelInfoFree(info_, 1, MSG_RET, nullptr), 1);
    info_ = nullptr;
  }
}

const float kStraight[] = {0, 0, 10, 0, 20, 0, 30, 0, 40, 0};  // 5 vertices along x

TEST_F(GrLabelGaps, OneLabelInAStraightLine) {
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5);
  // Half of 40 is x = 20, and a half width of 3 gives a gap from 17 to 23.
  build(d, {{0, 0.5f, 3, 1}});
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  // Vertex 2 at x = 20 lies in the gap and is dropped. The new vertices 5 and 6 are numbered on
  // from the five existing ones.
  EXPECT_EQ(gapped(), (std::vector<JIX_LONG>{3, 0, 1, 5, 3, 6, 3, 4}));
  EXPECT_EQ(info_->n_gap_vertices, 2);
  const float *g = gap_vertices<float>();
  EXPECT_FLOAT_EQ(g[0], 17.0f);
  // Two coordinates per vertex, so entry 2 is the x of the second gap vertex.
  EXPECT_FLOAT_EQ(g[2], 23.0f);
  EXPECT_EQ(info_->labelled[0].gaps, nullptr);  // not kept
}

TEST_F(GrLabelGaps, OverlappingBoxesMergeAndOrderDoesNotMatter) {
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5);
  struct Case {
    const char *what;
    std::vector<Label> labels;
    std::vector<JIX_LONG> conn;
    std::vector<float> ends;  // x of the gap vertices
  } cases[] = {
      {"overlapping: one gap", {{0, 0.45f, 3, 1}, {0, 0.55f, 3, 1}}, {3, 0, 1, 5, 3, 6, 3, 4}, {15, 25}},
      // Labels in index order run backwards along the line: both gaps stay.
      {"offsets 0.8, 0.2",
       {{0, 0.8f, 1.5, 1}, {0, 0.2f, 1.5, 1}},
       {2, 0, 5, 5, 6, 1, 2, 3, 7, 2, 8, 4},
       {6.5, 9.5, 30.5, 33.5}},
      {"a box larger than the line", {{0, 0.5f, 100, 5}}, {2, 0, 5, 2, 6, 4}, {0, 40}},
  };
  // First case: the boxes span 15 to 21 and 19 to 25 and leave one gap from 15 to 25. Second case:
  // the boxes are at 30.5 to 33.5 and 6.5 to 9.5, and the gap vertices are numbered along the
  // line, not in label order. Third case: the gap is limited to the line, leaving a piece of no
  // length at either end.
  for (const Case &c : cases) {
    build(d, c.labels);
    JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
    EXPECT_EQ(gapped(), c.conn) << c.what;
    ASSERT_EQ(info_->n_gap_vertices, static_cast<JIX_LONG>(c.ends.size())) << c.what;
    const float *g = gap_vertices<float>();
    for (size_t k = 0; k < c.ends.size(); ++k) EXPECT_NEAR(g[2 * k], c.ends[k], 1e-4) << c.what << k;
    ASSERT_EQ(JIX_igPolylineLabelInfoFree(info_, 1, MSG_RET, nullptr), 1);
    info_ = nullptr;
  }
}

TEST_F(GrLabelGaps, NoGapBytesAndLabelsThatCutNothing) {
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5);
  // Object 1's no-gap byte is set: only the label of object 0 cuts.
  build(d, {{0, 0.25f, 2, 1, 0}, {0, 0.75f, 2, 1, 1}});
  // Indexed by the label's object, not by the label: entry 1 belongs to object 1.
  const UCHAR nogaps[] = {0, 1};
  // Without the bytes both labels cut, which gives two ends each. The calls below reuse the same
  // record, so each one has to start its result afresh.
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(info_->n_gap_vertices, 4);
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nogaps, 2, 0);
  EXPECT_EQ(info_->n_gap_vertices, 2);
  EXPECT_NEAR(gap_vertices<float>()[0], 8.0, 1e-4);
  // A single label object reads the first byte for every label.
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 0, 0, nullptr, nogaps + 1, 1, 0);
  EXPECT_EQ(info_->n_gap_vertices, 0);
  // Without a gap the line is still written out whole, because the list is what gets drawn.
  EXPECT_EQ(gapped(), (std::vector<JIX_LONG>{5, 0, 1, 2, 3, 4}));
  // No box, or a degenerate one: no gap.
  boxes_[0].valid = 0;
  // All eight corners are moved into the plane z = 0, which leaves the box without volume; label 0
  // is marked as having no box at all.
  for (auto &corner : boxes_[1].corners) corner[2] = 0;
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(info_->n_gap_vertices, 0);
}

TEST_F(GrLabelGaps, ZeroLengthLineIsNotCut) {
  const float still[] = {3, 3, 3, 3, 3, 3};
  const JIX_GR_POLYLINE_DESC d = line_desc(still, 0, 2, 3);
  // The box surrounds the line completely, yet no arc length exists on which a gap could be
  // placed.
  build(d, {{0, 0.5f, 5, 5}});
  EXPECT_EQ(boxes_[0].position[0], 3.0);
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 1, nullptr, nullptr, 0, 0);
  EXPECT_EQ(info_->n_gap_vertices, 0);
  EXPECT_EQ(gapped(), (std::vector<JIX_LONG>{3, 0, 1, 2}));
}

TEST_F(GrLabelGaps, ConnectivityUncutGroupsAndPartIndex) {
  // Polyline 0 (3 vertices), an empty group, polyline 1 (the straight
  // line), polyline 2; a label on polyline 1 only.
  const float v[] = {0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 0, 5, 1, 5, 2, 5};
  std::vector<JIX_LONG> conn = {3, 5, 6, 7, 0, 5, 0, 1, 2, 3, 4, 2, 6, 7, -1};
  const JIX_GR_POLYLINE_DESC d = line_desc(v, 0, 2, 8, &conn);
  build(d, {{1, 0.5f, 3, 1}});
  // The groups start at entries 0, 4 and 5; the empty one at 4 is passed over when polylines are
  // counted.
  ASSERT_EQ(info_->labelled[0].group, 5);
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  // The groups of polylines 0 and 2, the empty group and the closing -1 are copied as they stand.
  // Only 5, 0, 1, 2, 3, 4 is replaced, by two pieces that use the new vertices 8 and 9.
  EXPECT_EQ(gapped(), (std::vector<JIX_LONG>{3, 5, 6, 7, 0, 3, 0, 1, 8, 3, 9, 3, 4, 2, 6, 7, -1}));
  // One entry per piece with the polyline it came from, so that per-polyline properties can still
  // be found: polyline 1 now has two pieces. The empty group gets no entry.
  EXPECT_EQ(parts(4), (std::vector<JIX_LONG>{0, 1, 1, 2}));
}

TEST_F(GrLabelGaps, LabelOnAPolylineWithoutGroup) {
  std::vector<JIX_LONG> conn = {5, 0, 1, 2, 3, 4};
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5, &conn);
  // The second label gets a record of its own, but one without lengths to place a gap on.
  build(d, {{0, 0.5f, 3, 1}, {4, 0.5f, 3, 1}});  // polyline 4 does not exist
  ASSERT_EQ(info_->labelled[1].group, -1);
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(gapped(), (std::vector<JIX_LONG>{3, 0, 1, 5, 3, 6, 3, 4}));
  // The missing polyline adds neither vertices nor entries; the label on polyline 0 cuts as if it
  // were alone.
  EXPECT_EQ(info_->n_gap_vertices, 2);
}

TEST_F(GrLabelGaps, GapEndColoursFlatAndGouraud) {
  // Vertex colours 0, 100, 200, 250, 0 in red; the gap ends at x = 17 (in
  // segment 1, fraction 0.7) and x = 23 (segment 2, fraction 0.3).
  run("c = bytarr(3, 5) & c[0, *] = [0, 100, 200, 250, 0] & p = ptr_new(c)");
  // The record refers to the colours by heap identifier, and the cutting below is handed the
  // variable behind it.
  const JIX_HVID colours = static_cast<JIX_HVID>(number("print, ptr_valid(p, /GET_HEAP_IDENTIFIER)"));
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5);
  for (int gouraud = 0; gouraud < 2; ++gouraud) {
    build(d, {{0, 0.5f, 3, 1}}, colours);
    // Room for the gap colours is made only when the record is built with vertex colours.
    ASSERT_NE(info_->gap_colors, 0u);
    JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, &JIX_HeapVarHashFind(colours)->var, nullptr, 0,
                               gouraud);
    // Three bytes per gap vertex, so entry 3 is the red of the second one.
    const UCHAR *g = JIX_HeapVarHashFind(info_->gap_colors)->var.value.arr->data;
    if (gouraud) {
      EXPECT_EQ(g[0], 170);  // 100 + 0.7 x 100
      EXPECT_EQ(g[3], 215);  // 200 + 0.3 x 50
    } else {
      // Flat shading does not mix: the end in segment 1 takes the colour of vertex 2, and the end
      // in segment 2 that of vertex 3.
      EXPECT_EQ(g[0], 200);  // the colour of each segment's end
      EXPECT_EQ(g[3], 250);
    }
    ASSERT_EQ(JIX_igPolylineLabelInfoFree(info_, 1, MSG_RET, nullptr), 1);
    info_ = nullptr;
  }
}

TEST_F(GrLabelGaps, RecordLayoutAndPartialFree) {
  std::vector<JIX_LONG> conn = {2, 0, 1, 0, 3, 2, 3, 4, -1, 9};
  const double v[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
  const JIX_GR_POLYLINE_DESC d = line_desc(v, 1, 3, 5, &conn);
  JIX_GR_LABEL_INFO *info = JIX_igPolylineLabelInfoNew(&d, 3, 2, 0, 1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->n_labels, 3);
  EXPECT_EQ(info->n_symbol_labels, 2);
  EXPECT_EQ(info->precision, 1);
  EXPECT_EQ(info->n_coords, 3);
  // These arrays have elements of different sizes, and each must still start on a multiple of 8.
  for (const void *p :
       {static_cast<const void *>(info->text_flag), static_cast<const void *>(info->object_index),
        static_cast<const void *>(info->offset), static_cast<const void *>(info->symbol_position),
        static_cast<const void *>(info->symbol_direction), static_cast<const void *>(info->symbol_up)})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
  const JIX_ARRAY *gv = JIX_HeapVarHashFind(info->gap_vertices)->var.value.arr;
  EXPECT_EQ(JIX_HeapVarHashFind(info->gap_vertices)->var.type, JIX_TYP_DOUBLE);
  EXPECT_EQ(gv->dim[0], 3);
  // Two gap ends for each of the 3 labels.
  EXPECT_EQ(gv->dim[1], 6);
  // The old list has 10 entries. A cut adds at most three, the count of the second piece and the
  // two gap vertices, so 3 labels need 9 more.
  EXPECT_EQ(JIX_HeapVarHashFind(info->gapped_conn)->var.value.arr->n_elts, 3 * 3 + 10);
  // The list has two polylines that are not empty, and each of the 3 labels can add one piece.
  EXPECT_EQ(JIX_HeapVarHashFind(info->part_index)->var.value.arr->n_elts, 3 + 2);
  EXPECT_EQ(info->gap_colors, 0u);
  EXPECT_TRUE(JIX_HeapVarHashFind(info->gapped_conn)->flags & JIX_HV_NOAUTO);
  // Contents only: the heap variables stay.
  info->n_labelled = 1;
  info->labelled = static_cast<JIX_GR_LABELED_POLYLINE *>(
      JIX_MemAlloc(sizeof(JIX_GR_LABELED_POLYLINE), "Labeled polyline information", MSG_LONGJMP));
  *info->labelled = JIX_GR_LABELED_POLYLINE{};
  // Gives the partial free something below the record to release as well.
  info->labelled->lengths = JIX_GrPolylineSegmentLengths(&d, 0, 1, nullptr);
  // With 0 as the second argument the per-polyline records go, but the record itself and its heap
  // variables stay usable for the next placement.
  EXPECT_EQ(JIX_igPolylineLabelInfoFree(info, 0, MSG_RET, nullptr), 1);
  EXPECT_EQ(info->labelled, nullptr);
  EXPECT_EQ(info->n_labelled, 0);
  // The identifiers are copied now, since the record cannot be read after the complete free.
  const JIX_HVID held[] = {info->gap_vertices, info->gapped_conn, info->part_index};
  for (JIX_HVID id : held) EXPECT_NE(JIX_HeapVarHashFind(id), nullptr);
  // Complete, with one heap variable already gone.
  JIX_HeapVarDelete(info->part_index, nullptr, 0);
  EXPECT_EQ(JIX_igPolylineLabelInfoFree(info, 1, MSG_RET, nullptr), 1);
  for (JIX_HVID id : held) EXPECT_EQ(JIX_HeapVarHashFind(id), nullptr);
  EXPECT_EQ(JIX_igPolylineLabelInfoFree(nullptr, 1, MSG_RET, nullptr), 1);
  // Without connectivity there is no part index; the list has room for the
  // uncut line.
  const JIX_GR_POLYLINE_DESC plain = line_desc(v, 1, 3, 5);
  info = JIX_igPolylineLabelInfoNew(&plain, 1, 0, 0, 1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->part_index, 0u);
  EXPECT_EQ(info->symbol_position, nullptr);
  // An uncut line of 5 vertices takes 6 entries with its count, and the one label can add 3.
  EXPECT_EQ(JIX_HeapVarHashFind(info->gapped_conn)->var.value.arr->n_elts, 3 + 6);
  EXPECT_EQ(JIX_igPolylineLabelInfoFree(info, 1, MSG_RET, nullptr), 1);
  // No temporary is left behind.
  EXPECT_EQ(run("x = 1"), "");
}

}  // namespace

namespace {

TEST_F(GrLabelGaps, LabelColoursFromTheVertexColoursUnderThem) {
  run("o = obj_new('JIXgrPolyline') & c = bytarr(3, 5) & c[0, *] = [0, 100, 200, 250, 0]");
  run("d = ptr_new(float([[0, 0], [10, 0], [20, 0], [30, 0], [40, 0]])) & p = ptr_new(c)");
  JIX_HEAPVAR *o = hv_of("o");
  // Gives the address of a tag in the live instance. The test fills the fields directly instead of
  // setting properties, which gives it full control over record and flags.
  auto at = [&](const char *tag) {
    return o->var.value.s.arr->data + JIX_StructTagInfoByName(o->var.value.s.sdef, tag, MSG_LONGJMP, nullptr);
  };
  const JIX_HVID data = static_cast<JIX_HVID>(number("print, ptr_valid(d, /GET_HEAP_IDENTIFIER)"));
  const JIX_HVID colours = static_cast<JIX_HVID>(number("print, ptr_valid(p, /GET_HEAP_IDENTIFIER)"));
  *reinterpret_cast<JIX_HVID *>(at("DATA")) = data;
  *reinterpret_cast<JIX_HVID *>(at("VERTCOLORS")) = colours;
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5);
  // 0.3 of 40 is x = 12 and 0.625 of 40 is x = 25, both between two vertices. LABEL_INFO then
  // receives the address of the record as a 64-bit integer.
  build(d, {{0, 0.3f, 1, 1}, {0, 0.625f, 1, 1}});
  *reinterpret_cast<JIX_LONG64 *>(at("LABEL_INFO")) = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(info_));
  // A reference into the instance, so the checks below see what the call did to the flags.
  auto &flags = *reinterpret_cast<JIX_LONG *>(at("POLYLINEFLAGS"));
  // Interpolated whatever the shading: x = 12 and x = 25.
  flags = 0x4 | 0x10;
  JIX_igPolylineLabelColors(o);
  // Bit 0x4 is cleared by the call, and 0x10, which belongs to LABEL_USE_VERTEX_COLOR, is left
  // alone.
  EXPECT_EQ(flags, 0x10);
  ASSERT_NE(info_->label_colors, nullptr);
  // x = 12 is 0.2 of the way from 100 to 200, giving 120; x = 25 is halfway from 200 to 250,
  // giving 225.
  EXPECT_EQ(info_->label_colors[0].c.rgba[0], 120);
  EXPECT_EQ(info_->label_colors[1].c.rgba[0], 225);
  // Without LABEL_USE_VERTEX_COLOR the labels keep their own colours.
  flags = 0x4;
  JIX_igPolylineLabelColors(o);
  EXPECT_EQ(flags, 0);
  // The colours of the previous call must not survive, or the labels would go on using them.
  EXPECT_EQ(info_->label_colors, nullptr);
  // Without VERT_COLORS neither.
  flags = 0x4 | 0x10;
  *reinterpret_cast<JIX_HVID *>(at("VERTCOLORS")) = 0;
  JIX_igPolylineLabelColors(o);
  EXPECT_EQ(info_->label_colors, nullptr);
  *reinterpret_cast<JIX_LONG64 *>(at("LABEL_INFO")) = 0;
  *reinterpret_cast<JIX_HVID *>(at("DATA")) = 0;
  // LABEL_INFO was set to 0 first. The record belongs to the fixture, which frees it in TearDown,
  // so the object must not keep its address.
  JIX_igPolylineLabelColors(o);  // no record: only the flag
  EXPECT_EQ(flags, 0x10);
}

}  // namespace

namespace {

TEST_F(GrLabelGaps, KeptGapsHoldOnePairPerLabel) {
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5);
  build(d, {{0, 0.45f, 3, 1}, {0, 0.55f, 3, 1}});
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 1, nullptr, nullptr, 0, 0);
  const JIX_GR_LABELED_POLYLINE &r = info_->labelled[0];
  ASSERT_NE(r.gaps, nullptr);
  // The boxes span 15 to 21 and 19 to 25 and merge. The array still has room for a pair per label,
  // four values here, and n_gaps tells how many pairs are real.
  EXPECT_EQ(r.n_gaps, 1);
  EXPECT_NEAR(r.gaps[0], 15.0 / 40, 1e-6);
  EXPECT_NEAR(r.gaps[1], 25.0 / 40, 1e-6);
  // The unused pair is filled with a value above every fraction of the line, so it cannot be taken
  // for a gap on it.
  EXPECT_EQ(r.gaps[2], HUGE_VAL);
  EXPECT_EQ(r.gaps[3], HUGE_VAL);
  // Placed again without keeping them: the old ones are freed.
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(info_->labelled[0].gaps, nullptr);
  EXPECT_EQ(info_->labelled[0].n_gaps, 0);
}

}  // namespace

namespace {

TEST_F(GrLabelGaps, WithoutConnectivityTheLineIsWrittenOnce) {
  // Labels said to be on polylines 0 and 1 of a line set without POLYLINES:
  // both records name the one line; it is cut by the first only.
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5);
  build(d, {{0, 0.5f, 3, 1}, {1, 0.5f, 3, 1}});
  // Both records must be there, or the test would not show that the second one is passed over.
  ASSERT_EQ(info_->n_labelled, 2);
  JIX_igPolylineCutLabelGaps(&d, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  // If each record wrote its line, these entries would appear twice and the line would be drawn
  // twice.
  EXPECT_EQ(gapped(), (std::vector<JIX_LONG>{3, 0, 1, 5, 3, 6, 3, 4}));
  EXPECT_EQ(info_->part_index, 0u);
}

}  // namespace

namespace {

TEST_F(GrLabelGaps, ALineNoLongerFittingItsVerticesIsNotRead) {
  // Built for 5 vertices; the data then shrinks to 3 behind the record.
  std::vector<JIX_LONG> conn = {3, 0, 1, 2, 2, 3, 4};
  const JIX_GR_POLYLINE_DESC d = line_desc(kStraight, 0, 2, 5, &conn);
  build(d, {{1, 0.5f, 3, 1}});
  // The copy shares the vertices and the list with d; only the vertex count differs. The record
  // still holds the lengths computed for five vertices.
  JIX_GR_POLYLINE_DESC shrunk = d;
  shrunk.n_vertices = 3;
  JIX_igPolylineCutLabelGaps(&shrunk, info_, boxes_.data(), 1, 0, nullptr, nullptr, 0, 0);
  // Polyline 1 uses vertices 3 and 4, which a count of 3 no longer covers. Its entries are copied
  // unread as coordinates, and the list comes out unchanged.
  EXPECT_EQ(gapped(), conn);
  EXPECT_EQ(info_->n_gap_vertices, 0);
  // Both polylines are present as one uncut piece each, so the pieces still match their polylines.
  EXPECT_EQ(parts(2), (std::vector<JIX_LONG>{0, 1}));
}

}  // namespace
