// The clipping engine on its own: exact result tables, the tables it builds,
// allocation failures, degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "clip_engine.hpp"

using namespace polyclip;

namespace {

using Ring = std::vector<std::pair<double, double>>;
// Equality is exact in both value and order: the same polygon starting at another vertex, or
// running the other way round, compares unequal. The expected tables therefore pin the vertex
// order the engine emits, not just the shape.
struct Contour {
  int hole;
  Ring pts;
  bool operator==(const Contour &o) const { return hole == o.hole && pts == o.pts; }
};

std::string show(const std::vector<Contour> &cs) {
  std::string s;
  for (const auto &c : cs) {
    s += "hole " + std::to_string(c.hole) + ":";
    for (auto [x, y] : c.pts) s += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    s += "\n";
  }
  return s;
}

// Owns an engine polygon for the length of a test.
struct Poly {
  ClipPolygon p{0, nullptr, nullptr};
  Poly() = default;
  explicit Poly(const std::vector<Ring> &rings) {
    for (const auto &r : rings) add(r);
  }
  // Copying is deleted because two Poly objects would hold the same hole and contour pointers and
  // both destructors would free them.
  Poly(const Poly &) = delete;
  Poly &operator=(const Poly &) = delete;
  ~Poly() { clipFreePolygon(&p); }
  // The contour only borrows the local vector, which is destroyed on return, so clipAddContour has
  // to copy the vertices. Later reads through contours() depend on that copy.
  void add(const Ring &r, int hole = 0) {
    std::vector<ClipPoint> pts;
    for (auto [x, y] : r) pts.push_back({x, y});
    ClipContour c{int32_t(pts.size()), pts.data()};
    clipAddContour(&p, &c, hole);
  }
  std::vector<Contour> contours() const {
    std::vector<Contour> out;
    for (int32_t c = 0; c < p.num_contours; ++c) {
      Contour k{p.hole[c], {}};
      for (int32_t v = 0; v < p.contour[c].num_vertices; ++v)
        k.pts.emplace_back(p.contour[c].vertex[v].x, p.contour[c].vertex[v].y);
      out.push_back(k);
    }
    return out;
  }
};

// Runs one operation on freshly built operands and copies the result out before the three polygons
// are freed. An empty ring list makes a polygon with zero contours and null arrays, which is how
// the empty-operand cases are fed in. An empty result must come back in the same form, with both
// array pointers null.
std::vector<Contour> run(ClipOperation op, const std::vector<Ring> &subject, const std::vector<Ring> &clip) {
  Poly s(subject), c(clip), r;
  clipPolygons(op, &s.p, &c.p, &r.p);
  if (r.p.num_contours == 0) {
    EXPECT_EQ(r.p.hole, nullptr);
    EXPECT_EQ(r.p.contour, nullptr);
  }
  return r.contours();
}

// The two squares overlap in the unit square from (1,1) to (2,2). The areas are therefore 1 for
// the intersection, 7 for the union and 6 for the exclusive-or, a quick check on any edited table.
const Ring kSq02{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
const Ring kSq13{{1, 1}, {3, 1}, {3, 3}, {1, 3}};

struct Case {
  const char *name;
  ClipOperation op;
  std::vector<Ring> subject, clip;
  std::vector<Contour> expected;
};

const std::vector<Case> &cases() {
  // Expected points can be worked out by hand. In the crossing triangles the side from (4,0) to
  // (2,4) is x = 4 - y/2 and the side from (2,-1) to (4,3) is x = 2.5 + y/2; they meet at y = 1.5,
  // x = 3.25, the first point listed. The nested squares give the inner ring hole flag 1 in either
  // winding, so direction does not decide what is a hole.
  static const std::vector<Case> t = {
      {"squares intersection", CLIP_INTERSECTION, {kSq02}, {kSq13}, {{0, {{2, 1}, {1, 1}, {1, 2}, {2, 2}}}}},
      {"squares union",
       CLIP_UNION,
       {kSq02},
       {kSq13},
       {{0, {{3, 1}, {2, 1}, {2, 0}, {0, 0}, {0, 2}, {1, 2}, {1, 3}, {3, 3}}}}},
      {"squares difference",
       CLIP_DIFFERENCE,
       {kSq02},
       {kSq13},
       {{0, {{1, 1}, {2, 1}, {2, 0}, {0, 0}, {0, 2}, {1, 2}}}}},
      {"squares exclusive-or",
       CLIP_XOR,
       {kSq02},
       {kSq13},
       {{0, {{3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {3, 3}}},
        {0, {{1, 1}, {2, 1}, {2, 0}, {0, 0}, {0, 2}, {1, 2}}}}},
      {"squares reversed difference",
       CLIP_DIFFERENCE,
       {kSq13},
       {kSq02},
       {{0, {{3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {3, 3}}}}},
      {"nested squares united with nothing",
       CLIP_UNION,
       {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
       {},
       {{1, {{3, 3}, {1, 3}, {1, 1}, {3, 1}}}, {0, {{4, 0}, {0, 0}, {0, 4}, {4, 4}}}}},
      {"nested squares, other orientations",
       CLIP_UNION,
       {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}},
       {},
       {{1, {{3, 3}, {1, 3}, {1, 1}, {3, 1}}}, {0, {{4, 0}, {0, 0}, {0, 4}, {4, 4}}}}},
      {"shared edge union",
       CLIP_UNION,
       {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
       {{{1, 0}, {2, 0}, {2, 1}, {1, 1}}},
       {{0, {{2, 0}, {0, 0}, {0, 1}, {2, 1}}}}},
      {"crossing triangles intersection",
       CLIP_INTERSECTION,
       {{{0, 0}, {4, 0}, {2, 4}}},
       {{{0, 3}, {4, 3}, {2, -1}}},
       {{0, {{3.25, 1.5}, {2.5, 0}, {1.5, 0}, {0.75, 1.5}, {1.5, 3}, {2.5, 3}}}}},
      {"disjoint squares intersection",
       CLIP_INTERSECTION,
       {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
       {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}},
       {}},
      {"disjoint squares union",
       CLIP_UNION,
       {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
       {{{5, 5}, {6, 5}, {6, 6}, {5, 6}}},
       {{0, {{6, 5}, {5, 5}, {5, 6}, {6, 6}}}, {0, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}}}},
      {"difference with a far square",
       CLIP_DIFFERENCE,
       {kSq02},
       {{{10, 10}, {11, 10}, {11, 11}}},
       {{0, {{2, 0}, {0, 0}, {0, 2}, {2, 2}}}}},
      {"edge-sharing intersection",
       CLIP_INTERSECTION,
       {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
       {{{1, 0}, {2, 0}, {2, 1}, {1, 1}}},
       {}},
      {"empty subject, difference", CLIP_DIFFERENCE, {}, {kSq02}, {}},
      {"empty subject, intersection", CLIP_INTERSECTION, {}, {kSq02}, {}},
      {"empty clip, intersection", CLIP_INTERSECTION, {kSq02}, {}, {}},
      {"empty clip, union", CLIP_UNION, {kSq02}, {}, {{0, {{2, 0}, {0, 0}, {0, 2}, {2, 2}}}}},
      {"empty subject, union", CLIP_UNION, {}, {kSq02}, {{0, {{2, 0}, {0, 0}, {0, 2}, {2, 2}}}}},
      {"empty subject, exclusive-or", CLIP_XOR, {}, {kSq02}, {{0, {{2, 0}, {0, 0}, {0, 2}, {2, 2}}}}},
      {"empty clip, difference", CLIP_DIFFERENCE, {kSq02}, {}, {{0, {{2, 0}, {0, 0}, {0, 2}, {2, 2}}}}},
      {"flat contour only", CLIP_UNION, {{{0, 1}, {3, 1}, {5, 1}}}, {}, {}},
  };
  return t;
}

TEST(ClipEngineResults, ExactTables) {
  for (const auto &c : cases()) {
    SCOPED_TRACE(c.name);
    auto got = run(c.op, c.subject, c.clip);
    EXPECT_EQ(got, c.expected) << show(got);
  }
}

TEST(ClipEngineResults, CrossingTrianglesUnionHasTwelvePoints) {
  // Each of the six triangle tips lies outside the other triangle and the sides cross six times,
  // the same six points that bound the intersection. Together they make the twelve vertices of the
  // outline.
  auto got = run(CLIP_UNION, {{{0, 0}, {4, 0}, {2, 4}}}, {{{0, 3}, {4, 3}, {2, -1}}});
  ASSERT_EQ(got.size(), 1u) << show(got);
  EXPECT_EQ(got[0].hole, 0);
  EXPECT_EQ(got[0].pts.size(), 12u) << show(got);
}

TEST(ClipEngineResults, ExcludedContoursAreRestored) {
  // The far triangle cannot touch the subject, yet its vertex count must still read 3 after the
  // call. If the engine marks skipped contours inside its inputs, it has to undo the mark before
  // returning.
  Poly s({kSq02}), c({kSq13, {{10, 10}, {11, 10}, {11, 11}}}), r;
  clipPolygons(CLIP_DIFFERENCE, &s.p, &c.p, &r.p);
  EXPECT_EQ(c.p.contour[1].num_vertices, 3);
  EXPECT_EQ(c.p.contour[0].num_vertices, 4);
  // The same rule for the subject side of an intersection: the square at (20,20) keeps its four
  // vertices and adds nothing to the result.
  Poly s2({kSq02, {{20, 20}, {21, 20}, {21, 21}, {20, 21}}}), c2({kSq13}), r2;
  clipPolygons(CLIP_INTERSECTION, &s2.p, &c2.p, &r2.p);
  EXPECT_EQ(s2.p.contour[1].num_vertices, 4);
  EXPECT_EQ(r2.contours(), (std::vector<Contour>{{0, {{2, 1}, {1, 1}, {1, 2}, {2, 2}}}}));
}

TEST(ClipEngineResults, ResultMayBeAnInput) {
  Poly s({kSq02}), c({kSq13});
  // The subject is also the result, so the engine must finish reading it before replacing its
  // contents. Afterwards s holds the overlap square, which its destructor frees, and the clip
  // operand is untouched.
  clipPolygons(CLIP_INTERSECTION, &s.p, &c.p, &s.p);
  EXPECT_EQ(s.contours(), (std::vector<Contour>{{0, {{2, 1}, {1, 1}, {1, 2}, {2, 2}}}}));
  EXPECT_EQ(c.p.num_contours, 1);
}

// Self-intersecting stars put three or more edges through one point inside a
// beam; the sweep must come through (the sanitizer build checks the memory).
TEST(ClipEngineResults, ManyEdgesThroughOnePointDoNotCrash) {
  const std::vector<Ring> stars = {
      {{0, 0}, {2, 2}, {4, 0}, {0, 2}, {4, 2}, {2, 0}, {2, 3}},
      {{-2, -1}, {2, 1}, {-2, 1}, {2, -1}, {0, 2}, {0, -2}},
      {{0, 0}, {4, 4}, {4, 0}, {0, 4}, {2, -1}, {2, 5}},
  };
  for (const auto &a : stars)
    for (const auto &b : stars)
      for (auto op : {CLIP_DIFFERENCE, CLIP_INTERSECTION, CLIP_XOR, CLIP_UNION}) {
        auto got = run(op, {a}, {b});
        // The exact shapes are not pinned here; a returned contour only has to have at least three
        // vertices, the least that can enclose an area.
        for (const auto &c : got) EXPECT_GE(c.pts.size(), 3u);
      }
  // Diameters: every other edge runs from p to -p through (0, 0.5), a point
  // inside a beam, so three or more edges of one operand cross there.
  std::mt19937 rng(56);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int k = 0; k < 300; ++k) {
    Ring a, b;
    // n cycles through 3, 4, 5 and 6, so ring a has between 6 and 12 vertices.
    const int n = 3 + k % 4;
    for (int i = 0; i < n; ++i) {
      // The angle covers half a turn, since the opposite end of the diameter supplies the other
      // half. Radii lie between 1 and 4, which keeps the common point (0, 0.5) strictly inside
      // every diameter.
      const double t = u(rng) * M_PI, r = 1 + 3 * u(rng);
      a.emplace_back(r * std::cos(t), 0.5 + r * std::sin(t));
      a.emplace_back(-r * std::cos(t), 0.5 - r * std::sin(t));
    }
    for (int i = 0; i < 4; ++i) b.emplace_back(4 * u(rng) - 2, 4 * u(rng) - 1.5);
    for (auto op : {CLIP_DIFFERENCE, CLIP_INTERSECTION, CLIP_XOR, CLIP_UNION}) {
      for (const auto &c : run(op, {a}, {b})) EXPECT_GE(c.pts.size(), 3u);
      // Clipping a ring against itself makes every edge of one operand coincide with an edge of
      // the other, on top of the shared crossing point.
      for (const auto &c : run(op, {a}, {a})) EXPECT_GE(c.pts.size(), 3u);
    }
  }
}

// ------------------------------------------------------------ the tables

struct Tables {
  // The builder fills lmt, tree and entries through pointers, so they must start out empty. Each
  // build in these tests gets a Tables of its own.
  ClipOwner owner;
  LocalMinimum *lmt = nullptr;
  ScanbeamNode *tree = nullptr;
  int entries = 0;
  ClipEdge *edges = nullptr;
  // Flattens the scanbeam tree into a list of y values. The table builder is given no capacity, so
  // the vector is sized from entries, and the final index must equal that count: a mismatch means
  // that the counter and the tree disagree.
  std::vector<double> sbt() {
    std::vector<double> t(static_cast<size_t>(entries));
    int i = 0;
    clipBuildScanbeamTable(&i, t.data(), tree);
    EXPECT_EQ(i, entries);
    return t;
  }
};

TEST(ClipEngineTables, SquareGivesTwoBoundsAtOneMinimum) {
  Poly sq({kSq02});
  Tables t;
  // The horizontal sides of the square produce no edges of their own. Only the two vertical sides
  // remain, both rising from y = 0, which gives one local minimum and the beam limits 0 and 2.
  t.edges = clipBuildEdgeTable(t.owner, &t.lmt, &t.tree, &t.entries, &sq.p, 1, CLIP_UNION);
  ASSERT_NE(t.lmt, nullptr);
  EXPECT_EQ(t.lmt->y, 0);
  EXPECT_EQ(t.lmt->next, nullptr);
  ClipEdge *first = t.lmt->first_bound;
  // These are assertions that stop the test, because the checks below dereference both bounds.
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next_bound, nullptr);
  EXPECT_EQ(first->next_bound->next_bound, nullptr);
  ClipEdge *second = first->next_bound;
  // Reverse bound (0,0)->(0,2) first, forward bound (2,0)->(2,2) second.
  EXPECT_EQ(first->bottom.x, 0);
  EXPECT_EQ(first->top.x, 0);
  EXPECT_EQ(first->top.y, 2);
  EXPECT_EQ(second->bottom.x, 2);
  EXPECT_EQ(second->top.y, 2);
  // The source must match the 1 handed to the builder as the operand number.
  EXPECT_EQ(first->source, 1);
  EXPECT_EQ(t.sbt(), (std::vector<double>{0, 2}));
}

TEST(ClipEngineTables, TriangleBoundsAndSides) {
  Poly tri({{{0, 0}, {4, 0}, {2, 3}}});
  Tables t;
  t.edges = clipBuildEdgeTable(t.owner, &t.lmt, &t.tree, &t.entries, &tri.p, 0, CLIP_DIFFERENCE);
  // Both bounds climb to the apex (2,3), so only their bottoms, x = 0 and x = 4, tell them apart.
  // The left one is expected first.
  ClipEdge *first = t.lmt->first_bound, *second = first->next_bound;
  EXPECT_EQ(first->bottom.x, 0);
  EXPECT_EQ(first->top.x, 2);
  EXPECT_EQ(second->bottom.x, 4);
  EXPECT_EQ(second->top.x, 2);
  EXPECT_EQ(first->side[0], 1);  // clip parity starts inside for a difference
  EXPECT_EQ(t.sbt(), (std::vector<double>{0, 3}));
}

TEST(ClipEngineTables, FlatAndRepeatedVertices) {
  // All four vertices share y = 1, so nothing rises: there is no edge, no minimum and no scanbeam
  // entry.
  Poly flat({{{0, 1}, {2, 1}, {5, 1}, {7, 1}}});
  Tables t;
  t.edges = clipBuildEdgeTable(t.owner, &t.lmt, &t.tree, &t.entries, &flat.p, 1, CLIP_UNION);
  EXPECT_EQ(t.edges, nullptr);
  EXPECT_EQ(t.lmt, nullptr);
  EXPECT_EQ(t.entries, 0);

  // (2,0) repeats its predecessor: retained, but never the start of an edge.
  Poly rep({{{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}});
  Tables u;
  u.edges = clipBuildEdgeTable(u.owner, &u.lmt, &u.tree, &u.entries, &rep.p, 1, CLIP_UNION);
  int bounds = 0;
  for (ClipEdge *b = u.lmt->first_bound; b; b = b->next_bound) {
    ++bounds;
    // An edge started from the repeated vertex would have equal top and bottom y, and the strict
    // comparison would catch it. The five vertices must still give the square's two bounds and its
    // limits 0 and 2.
    for (ClipEdge *e = b; e; e = e->next_in_bound) EXPECT_GT(e->top.y, e->bottom.y);
  }
  EXPECT_EQ(bounds, 2);
  EXPECT_EQ(u.sbt(), (std::vector<double>{0, 2}));
}

// ----------------------------------------------------- allocation failure

int g_fail_after = -1;  // allocations left before the next one fails
// Blocks handed out minus blocks given back. The tests compare it with a baseline to detect a
// leak.
int g_live = 0;
std::set<std::string> g_contexts;

// With g_fail_after at 2, two calls succeed and the third throws. The counter then stays at 0, so
// later calls fail too until a test resets it; a negative value never fails. The context is
// recorded before the failure check, so a refused allocation still counts as seen.
void *countingAlloc(size_t n, const char *context) {
  g_contexts.insert(context);
  if (g_fail_after == 0) throw std::bad_alloc();
  if (g_fail_after > 0) --g_fail_after;
  ++g_live;
  return std::malloc(n);
}
// Every call lowers the count, even one with a null pointer, so the balance holds only when each
// block is released exactly once and nulls are not passed.
void countingFree(void *p) {
  --g_live;
  std::free(p);
}

TEST(ClipEngineMemory, EveryFailurePointLeavesNothingBehind) {
  clipSetAllocator(countingAlloc, countingFree);
  {
    Poly s({{{0, 0}, {4, 0}, {2, 4}}, {{10, 10}, {11, 10}, {11, 11}}}), c({{{0, 3}, {4, 3}, {2, -1}}});
    // The operands already own blocks at this point, so a balanced run returns to this count and
    // not to zero.
    const int base = g_live;
    for (auto op : {CLIP_DIFFERENCE, CLIP_INTERSECTION, CLIP_XOR, CLIP_UNION}) {
      bool finished = false;
      // Each pass lets one more allocation succeed than the pass before, until the operation
      // completes without a failure. Every allocation point is thus hit once per operation. The
      // upper bound keeps an operation that never completes from looping forever, and the check on
      // finished then reports it.
      for (int k = 0; !finished && k < 10000; ++k) {
        g_fail_after = k;
        ClipPolygon r{0, nullptr, nullptr};
        try {
          clipPolygons(op, &s.p, &c.p, &r);
          finished = true;
          g_fail_after = -1;
          clipFreePolygon(&r);
        } catch (const std::bad_alloc &) {
          // The counter is still 0 after the throw, so it is reset before the engine has to
          // allocate again.
          g_fail_after = -1;
          EXPECT_EQ(r.num_contours, 0);
          EXPECT_EQ(r.contour, nullptr);
        }
        EXPECT_EQ(g_live, base) << "op " << op << " failing at allocation " << k;
        // The vertex count of the far triangle must also be intact when an exception leaves the
        // operation halfway.
        EXPECT_EQ(s.p.contour[1].num_vertices, 3);
      }
      EXPECT_TRUE(finished);
    }
    // A failing clipAddContour leaves the polygon as it was.
    for (int k = 0; k < 3; ++k) {
      g_fail_after = k;
      // Since the throw is expected for k = 0, 1 and 2, adding a contour has to make at least
      // three allocations, and failing at any of them must leave no half-added contour.
      EXPECT_THROW(s.add({{0, 0}, {1, 0}, {1, 1}}), std::bad_alloc);
      g_fail_after = -1;
      EXPECT_EQ(s.p.num_contours, 2);
      EXPECT_EQ(g_live, base);
    }
  }
  // The inner block has ended, so both operands have been freed while the counting hooks were
  // still installed. Clearing the hooks earlier would hand blocks from countingAlloc to a
  // different release function.
  EXPECT_EQ(g_live, 0);
  for (const char *ctx : {"LMT insertion", "scanbeam tree insertion", "edge table creation", "sbt creation",
                          "Bounding box creation", "overlap table creation", "contour addition",
                          "contour hole addition", "IT insertion", "ST insertion", "polygon node creation",
                          "vertex node creation", "hole flag table creation", "contour creation", "vertex creation"})
    EXPECT_TRUE(g_contexts.count(ctx)) << ctx;
  clipSetAllocator(nullptr, nullptr);
}

}  // namespace
