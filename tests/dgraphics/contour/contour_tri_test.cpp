// CONTOUR on irregular grids: neighbour lists made from triangles and their
// check, and the contours followed from triangle to triangle, against a
// reference triangle contour generator through TRIANGULATION, IRREGULAR and
// CONNECTIVITY, with the closed paths of FILL, and band fills on the Z
// device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contour_lines.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/contour/contour.hpp"
#include "geometry/maps.hpp"
#include "support/call.hpp"
#include "support/maps.hpp"
#include "support/z_device.hpp"

namespace {

using contourtest::Lines;
using contourtest::Pt;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TriLine {
  int level, closed;
  std::vector<double> xy;
};
struct TriCase {
  const char *name;
  std::vector<double> x, y, z;
  std::vector<JIX_LONG> triangles;
  std::vector<double> levels, area_above;
  std::vector<TriLine> lines;
};

#include "contour_tri_reference_table.inc"

// Neighbour lists as a vector of the test's own.
std::vector<JIX_LONG> adjacency(std::vector<JIX_LONG> triangles, int n) {
  JIX_VPTR v = JIX_TriangulationToAdjList(triangles.data(), static_cast<int>(triangles.size() / 3), n);
  const auto *d = reinterpret_cast<const JIX_LONG *>(v->value.arr->data);
  std::vector<JIX_LONG> out(d, d + v->value.arr->n_elts);
  JIX_Deltmp(v);
  return out;
}

// The list of point v (with itself first when on the boundary).
std::vector<JIX_LONG> list_of(const std::vector<JIX_LONG> &l, int v) {
  return {l.begin() + l[static_cast<size_t>(v)], l.begin() + l[static_cast<size_t>(v) + 1]};
}

// Every triangle (v, a, b) shows in v's list as a followed by b, and a
// point is listed with itself first exactly when it lies on the boundary
// (an edge of only one triangle).
void expect_lists_fit(const std::vector<JIX_LONG> &tri, int n, const std::vector<JIX_LONG> &l) {
  ASSERT_EQ(l[0], n + 1);
  ASSERT_EQ(l[static_cast<size_t>(n)], static_cast<JIX_LONG>(l.size()));
  std::vector<std::set<std::pair<JIX_LONG, JIX_LONG>>> edges(static_cast<size_t>(n));
  std::vector<int> count(static_cast<size_t>(n));
  for (size_t t = 0; t < tri.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      const JIX_LONG v = tri[t + k], a = tri[t + (k + 1) % 3], b = tri[t + (k + 2) % 3];
      edges[static_cast<size_t>(v)].insert({a, b});
      ++count[static_cast<size_t>(v)];
      EXPECT_EQ(JIX_ContourNeighbourAfter(v, a, l.data()), b) << "triangle " << t / 3 << " at " << v;
      EXPECT_EQ(JIX_ContourNeighbourBefore(v, b, l.data()), a) << "triangle " << t / 3 << " at " << v;
    }
  for (int v = 0; v < n; ++v) {
    const std::vector<JIX_LONG> own = list_of(l, v);
    // On the boundary: some neighbour a has no triangle (v, a, .) after it.
    bool open = false;
    for (const auto &[a, b] : edges[static_cast<size_t>(v)]) {
      bool found = false;
      for (const auto &[c, d] : edges[static_cast<size_t>(v)]) found = found || c == b;
      open = open || !found;
    }
    const int c = count[static_cast<size_t>(v)];
    const size_t expected = c == 0 ? 0 : static_cast<size_t>(open ? c + 2 : c);
    EXPECT_EQ(own.size(), expected) << "point " << v;
    if (c > 0) {
      EXPECT_EQ(own[0] == v, open) << "point " << v;
    }
  }
}

class ContourTriTest : public jixtest::ZDeviceTest {
 protected:
  void SetUp() override {
    ZDeviceTest::SetUp();
    run("!p.multi = 0 & !p.position = 0 & !p.region = 0 & !p.background = 0 & !p.color = 255 & !p.title = ''");
    for (const char *a : {"!x", "!y", "!z"}) {
      std::ostringstream s;
      s << a << ".style = 0 & " << a << ".range = 0 & " << a << ".type = 0 & " << a << ".ticks = 0";
      run(s.str().c_str());
    }
  }

  // Assigns the values to name as an array made by maker ("dblarr", "lonarr").
  template <class V>
  static void assign(const char *name, const std::vector<V> &values, const char *maker = "dblarr") {
    ASSERT_EQ(run((std::string(name) + " = " + maker + "(" + std::to_string(values.size()) + ")").c_str()), "");
    for (size_t k = 0; k < values.size(); k += 30) {
      std::ostringstream s;
      s.precision(17);
      s << name << "[" << k << ":" << std::min(values.size(), k + 30) - 1 << "] = [";
      for (size_t j = k; j < std::min(values.size(), k + 30); ++j) {
        s << (j > k ? ", " : "");
        if constexpr (std::is_same_v<V, double>) {
          if (std::isnan(values[j]))
            s << "!values.d_nan";
          else
            s << values[j] << "d0";
        } else {
          s << values[j] << "L";
        }
      }
      s << "]";
      ASSERT_EQ(run(s.str().c_str()), "") << s.str();
    }
  }
  static void assign_case(const TriCase &c) {
    assign("x", c.x);
    assign("y", c.y);
    assign("z", c.z);
    assign("tr", c.triangles, "lonarr");
    assign("lv", c.levels);
  }

  static std::vector<double> values(const std::string &expression) {
    std::istringstream in(run((std::string("print, ") + expression + ", format='(e25.17)'").c_str()));
    std::vector<double> out;
    for (std::string word; in >> word;) out.push_back(std::stod(word));
    return out;
  }

  // The paths of the last call: PATH_INFO's tags and PATH_XY's points.
  struct Returned {
    std::vector<double> type, level, n, xy;
    std::vector<Pt> points(size_t k) const {
      size_t first = 0;
      for (size_t j = 0; j < k; ++j) first += static_cast<size_t>(n[j]);
      std::vector<Pt> out;
      for (size_t p = first; p < first + static_cast<size_t>(n[k]); ++p) out.push_back({xy[2 * p], xy[2 * p + 1]});
      return out;
    }
  };
  static Returned returned() {
    if (run("print, n_elements(info)") == "           0\n") return {};
    return {values("info.type"), values("info.level"), values("info.n"), values("xy")};
  }

  // Compares the paths of the last call with the reference lines, level by
  // level: the same number of lines, of closed lines, and the same places.
  static void expect_reference_lines(const TriCase &c, const std::string &where, double tolerance) {
    const Returned r = returned();
    ASSERT_FALSE(r.n.empty()) << where;
    for (int level = 0; level < static_cast<int>(c.levels.size()); ++level) {
      Lines theirs, ours;
      int their_closed = 0, our_closed = 0;
      for (const TriLine &l : c.lines) {
        if (l.level != level) continue;
        theirs.emplace_back();
        for (size_t k = 0; k + 1 < l.xy.size(); k += 2) theirs.back().push_back({l.xy[k], l.xy[k + 1]});
        if (l.closed) theirs.back().push_back(theirs.back().front()), ++their_closed;
      }
      for (size_t k = 0; k < r.n.size(); ++k) {
        if (r.level[k] != level) continue;
        ours.push_back(r.points(k));
        if (r.type[k] == 1) ours.back().push_back(ours.back().front()), ++our_closed;
      }
      const std::string at = where + " level " + std::to_string(level);
      EXPECT_EQ(ours.size(), theirs.size()) << at;
      EXPECT_EQ(our_closed, their_closed) << at;
      EXPECT_LT(contourtest::one_sided(ours, theirs), tolerance) << at;
      EXPECT_LT(contourtest::one_sided(theirs, ours), tolerance) << at;
    }
  }
};

// ---- Neighbour lists ----

TEST_F(ContourTriTest, NeighbourListsOfSmallTriangulations) {
  struct Case {
    const char *name;
    std::vector<JIX_LONG> triangles;
    int n;
    std::vector<JIX_LONG> expected;  // empty: only the fit is checked
  } cases[] = {
      {"one triangle", {0, 1, 2}, 3, {4, 7, 10, 13, 0, 1, 2, 1, 2, 0, 2, 0, 1}},
      // Points 0 and 2 have three neighbours, 1 and 3 two; all on the
      // boundary: 4 + 1 + 10 + 4 elements.
      {"two triangles", {0, 1, 2, 0, 2, 3}, 4, {5, 9, 12, 16, 19, 0, 1, 2, 3, 1, 2, 0, 2, 3, 0, 1, 3, 0, 2}},
      // A square around an interior point 4: a ring of four.
      {"interior point", {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, 5, {}},
      // Triangles taken in an order that makes the fan wait for its middle.
      {"fan out of order", {0, 3, 4, 0, 1, 2, 0, 2, 3}, 5, {}},
      // Holes and separate pieces: a square ring around a square hole, two
      // triangles apart and a point in none.
      {"ring around a hole", {0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7}, 8, {}},
      {"separate pieces", {0, 1, 2, 3, 4, 5}, 7, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<JIX_LONG> l = adjacency(c.triangles, c.n);
    if (!c.expected.empty()) {
      EXPECT_EQ(l, c.expected);
    }
    expect_lists_fit(c.triangles, c.n, l);
  }
  const std::vector<JIX_LONG> ring = adjacency(cases[4].triangles, 8);
  EXPECT_EQ(ring.size(), 9u + 8u * 5u) << "every point of the ring is on a boundary, with three triangles";
  const std::vector<JIX_LONG> apart = adjacency(cases[5].triangles, 7);
  EXPECT_EQ(list_of(apart, 6).size(), 0u);
  EXPECT_EQ(apart.size(), 8u + 6u * 3u);
}

TEST_F(ContourTriTest, NeighbourBeforeAndAfterWrapAround) {
  const std::vector<JIX_LONG> l = adjacency({0, 1, 2, 0, 2, 3}, 4);  // 0: [0, 1, 2, 3]
  EXPECT_EQ(JIX_ContourNeighbourBefore(0, 1, l.data()), 0) << "the point itself: no triangle on that side";
  EXPECT_EQ(JIX_ContourNeighbourAfter(0, 3, l.data()), 0) << "after the last comes the first";
  EXPECT_EQ(JIX_ContourNeighbourBefore(0, 0, l.data()), 3) << "before the first comes the last";
  EXPECT_EQ(JIX_ContourNeighbourAfter(0, 1, l.data()), 2);
  EXPECT_EQ(JIX_ContourNeighbourBefore(1, 0, l.data()), 2);
  EXPECT_EQ(JIX_ContourNeighbourAfter(1, 3, l.data()), -1) << "3 is no neighbour of 1";
}

TEST_F(ContourTriTest, BadTriangleListsAreRefused) {
  struct Case {
    const char *name;
    std::vector<JIX_LONG> triangles;
    int n;
    int code;
    const char *text;
  } cases[] = {
      {"index n", {0, 1, 3}, 3, JIX_M_BADARGVAL, "Value of Triangle List is out of allowed range."},
      {"negative index", {0, -1, 2}, 3, JIX_M_BADARGVAL, "Value of Triangle List is out of allowed range."},
      // Two triangles that share only point 0: its fan cannot be made.
      {"bow tie", {0, 1, 2, 0, 3, 4}, 5, JIX_M_INTERR, "Triangulation is invalid"},
      {"triangle twice", {0, 1, 2, 0, 1, 2}, 3, JIX_M_INTERR, "Triangulation is invalid"},
      {"mixed orientation", {0, 1, 2, 0, 1, 3}, 4, JIX_M_INTERR, "Triangulation is invalid"},
  };
  for (const Case &c : cases) {
    std::vector<JIX_LONG> tri = c.triangles;
    jixtest::captured().clear();
    EXPECT_EQ(
        jixtest::raised_code([&] { JIX_TriangulationToAdjList(tri.data(), static_cast<int>(tri.size() / 3), c.n); }),
        c.code)
        << c.name;
    EXPECT_NE(jixtest::captured().find(c.text), std::string::npos) << c.name << ": " << jixtest::captured();
  }
}

TEST_F(ContourTriTest, CheckOfReadyMadeNeighbourLists) {
  const std::vector<JIX_LONG> good = adjacency({0, 1, 2, 0, 2, 3}, 4);
  struct Case {
    const char *name;
    std::vector<JIX_LONG> lists;
    int n;
    int sound;
  } cases[] = {
      {"made from triangles", good, 4, 1},
      {"first offset not above n", {2, 3, 0}, 2, 0},
      {"entry n", {3, 4, 5, 1, 2}, 2, 0},
      {"offset past the end", {3, 4, 6, 1, 0}, 2, 0},
      {"no room for the offsets", {2, 2}, 2, 0},
      // Offsets that decrease: every offset lies above n and within the
      // vector and the entries L[L[0]] .. L[L[n] - 1] are points, but the
      // second list would run backwards and the first beyond the entries
      // checked.
      {"decreasing offsets", {3, 6, 5, 0, 1, 7}, 2, 0},
      {"a point in no triangle", {4, 4, 6, 6, 1, 0}, 3, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(JIX_ContourCheckAdjacency(c.lists.data(), static_cast<JIX_MEMINT>(c.lists.size()), c.n), c.sound)
        << c.name;
}

TEST_F(ContourTriTest, ListsMadeFromTrianglesMatchThoseOfTriangulate) {
  // Both describe one triangulation in the same order: the fan of a
  // boundary point alike, an interior ring up to where it starts.
  for (const TriCase &c : kTriCases) {
    assign_case(c);
    ASSERT_EQ(run("triangulate, x, y, t2, connectivity=conn"), "");
    std::vector<double> t2 = values("t2"), conn = values("conn");
    std::vector<JIX_LONG> tri(t2.begin(), t2.end());
    const int n = static_cast<int>(c.x.size());
    const std::vector<JIX_LONG> made = adjacency(tri, n);
    ASSERT_EQ(made.size(), conn.size()) << c.name;
    std::vector<JIX_LONG> theirs(conn.begin(), conn.end());
    for (int v = 0; v < n; ++v) {
      std::vector<JIX_LONG> a = list_of(made, v), b = list_of(theirs, v);
      ASSERT_EQ(a.size(), b.size()) << c.name << " point " << v;
      if (!b.empty() && b[0] != v) {
        auto at = std::find(a.begin(), a.end(), b[0]);
        ASSERT_NE(at, a.end()) << c.name << " point " << v;
        std::rotate(a.begin(), at, a.end());
      }
      EXPECT_EQ(a, b) << c.name << " point " << v;
    }
  }
}

// ---- Contours on irregular grids ----

TEST_F(ContourTriTest, PathsMatchTheReferenceTriangleContours) {
  for (const TriCase &c : kTriCases) {
    assign_case(c);
    ASSERT_EQ(run("triangulate, x, y, connectivity=conn"), "");
    for (const char *input : {"triangulation=tr", "/irregular", "connectivity=conn"})
      for (const char *precision : {"", ", /path_double"}) {
        const std::string call = std::string(
                                     "contour, z, x, y, levels=lv, closed=0, /path_data_coords, "
                                     "path_info=info, path_xy=xy, ") +
                                 input + precision;
        ASSERT_EQ(run(call.c_str()), "") << call;
        expect_reference_lines(c, std::string(c.name) + " " + input + precision, *precision ? 1e-9 : 1e-4);
      }
  }
}

TEST_F(ContourTriTest, HolesAndSeparatePiecesMatchTheReferenceTriangleContours) {
  // Triangle lists that no Delaunay triangulation makes: around a hole the
  // lines end at its edge or run around it; each piece is followed on its
  // own; the point in no triangle has an empty list. As triangles, and as
  // neighbour lists made from them.
  for (const TriCase &c : kTriPieceCases) {
    const int n = static_cast<int>(c.x.size());
    const std::vector<JIX_LONG> lists = adjacency(c.triangles, n);
    expect_lists_fit(c.triangles, n, lists);
    assign_case(c);
    assign("conn", lists, "lonarr");
    for (const char *input : {"triangulation=tr", "connectivity=conn"})
      for (const char *precision : {"", ", /path_double"}) {
        const std::string call = std::string(
                                     "contour, z, x, y, levels=lv, closed=0, /path_data_coords, "
                                     "path_info=info, path_xy=xy, ") +
                                 input + precision;
        ASSERT_EQ(run(call.c_str()), "") << call;
        expect_reference_lines(c, std::string(c.name) + " " + input + precision, *precision ? 1e-9 : 1e-4);
      }
  }
}

TEST_F(ContourTriTest, FilledPathsCloseAlongTheBoundaryAroundTheHighValues) {
  // With FILL every kept path is closed, the higher values on its right:
  // the signed areas of a level's paths add up to minus the area at or
  // above it. Also over two separate pieces, each closed along its own
  // boundary (not around a hole, whose area a path around it takes in).
  std::vector<const TriCase *> cases;
  for (const TriCase &c : kTriCases)
    if (!c.area_above.empty()) cases.push_back(&c);  // not with missing values
  cases.push_back(&kTriPieceCases[1]);
  for (const TriCase *case_ : cases) {
    const TriCase &c = *case_;
    assign_case(c);
    for (const char *precision : {"", ", /path_double"}) {
      ASSERT_EQ(run((std::string("contour, z, x, y, levels=lv, triangulation=tr, /path_data_coords, "
                                 "path_info=info, path_xy=xy") +
                     precision)
                        .c_str()),
                "");
      const Returned r = returned();
      const std::vector<double> high_low = values("info.high_low");
      std::vector<double> sum(c.levels.size());
      for (size_t k = 0; k < r.n.size(); ++k) {
        EXPECT_EQ(r.type[k], 1) << c.name << " path " << k;
        std::vector<Pt> p = r.points(k);
        double area = 0;
        for (size_t i = 0, prev = p.size() - 1; i < p.size(); prev = i++)
          area += p[prev].x * p[i].y - p[i].x * p[prev].y;
        area /= 2;
        EXPECT_EQ(high_low[k], area < 0 ? 1 : 0) << c.name << " path " << k;
        sum[static_cast<size_t>(r.level[k])] += area;
      }
      for (size_t i = 0; i < c.levels.size(); ++i)
        EXPECT_NEAR(-sum[i], c.area_above[i], 1e-4 * c.area_above[i] + 1e-9)
            << c.name << " level " << i << precision;
    }
  }
}

TEST_F(ContourTriTest, PlaneOverATriangulatedSquareGivesOneOpenPathPerLevel) {
  // z = x over a 3 x 3 square of points: each level crosses from the bottom
  // edge to the top edge.
  run("x = [0, 1, 2, 0, 1, 2, 0, 1, 2] & y = [0, 0, 0, 1, 1, 1, 2, 2, 2] & z = float(x)");
  run("tr = [0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6, 4, 5, 8, 4, 8, 7]");
  for (const char *input : {"triangulation=tr", "/irregular"}) {
    ASSERT_EQ(run((std::string("contour, z, x, y, levels=[0.25, 1.5], closed=0, /path_data_coords, path_info=info, "
                               "path_xy=xy, ") +
                   input)
                      .c_str()),
              "");
    const Returned r = returned();
    ASSERT_EQ(r.n.size(), 2u) << input;
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(r.type[k], 0) << input;
      EXPECT_EQ(r.level[k], static_cast<double>(k)) << input;
      const double level = k == 0 ? 0.25 : 1.5;
      std::vector<Pt> p = r.points(k);
      for (const Pt &q : p) EXPECT_NEAR(q.x, level, 1e-6) << input;
      const auto [lo, hi] = std::minmax(p.front().y, p.back().y);
      EXPECT_NEAR(lo, 0, 1e-6) << input;
      EXPECT_NEAR(hi, 2, 1e-6) << input;
    }
  }
}

TEST_F(ContourTriTest, MissingBoundaryPointEndsTheWalkAndFillDropsThePath) {
  // z = x over the square; the top right corner is missing. The path of
  // level 1.5 meets the boundary where the walk towards the high side
  // runs into the missing point: it stays open, and FILL leaves it out.
  run("x = [0, 1, 2, 0, 1, 2, 0, 1, 2] & y = [0, 0, 0, 1, 1, 1, 2, 2, 2] & z = float(x) & z[8] = !values.f_nan");
  run("tr = [0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6, 4, 5, 8, 4, 8, 7]");
  ASSERT_EQ(run("contour, z, x, y, levels=[1.5], closed=0, path_info=info, path_xy=xy, triangulation=tr"), "");
  Returned r = returned();
  ASSERT_EQ(r.n.size(), 1u);
  EXPECT_EQ(r.type[0], 0);
  ASSERT_EQ(run("contour, z, x, y, levels=[1.5], path_info=info, path_xy=xy, triangulation=tr"), "");
  r = returned();
  EXPECT_TRUE(r.n.empty()) << r.n.size() << " paths";
}

TEST_F(ContourTriTest, WalkAlongTheBoundaryEndsAtTheLastPointBeforeAMissingOne) {
  // z = x + y / 4 over the square, the bottom right corner missing. With
  // CLOSED the path of level 1.6 reaches the top edge, walks clockwise
  // along the right edge through (2, 2) and (2, 1), and stops before the
  // missing (2, 0): it ends at (2, 1), with no point made between points
  // that are not neighbours. The path file, read here and by Python.
  run("x = [0, 1, 2, 0, 1, 2, 0, 1, 2] & y = [0, 0, 0, 1, 1, 1, 2, 2, 2]");
  run("z = x + y / 4.0 & z[2] = !values.f_nan");
  run("tr = [0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6, 4, 5, 8, 4, 8, 7]");
  const std::filesystem::path dir = std::filesystem::current_path() / "contour_tri_paths";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "walk.dat";
  ASSERT_EQ(run((std::string("contour, z, x, y, levels=[1.6], /closed, triangulation=tr, /path_data_coords, "
                             "path_filename='") +
                 file.string() + "'")
                    .c_str()),
            "");
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 12u);
  int32_t n = 0;
  std::memcpy(&n, bytes.data() + 4, 4);
  ASSERT_EQ(bytes.size(), 12u + 8u * static_cast<size_t>(n)) << "one record";
  EXPECT_EQ(bytes[0], 0) << "open";
  std::vector<float> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
  std::memcpy(xs.data(), bytes.data() + 12, 4 * xs.size());
  std::memcpy(ys.data(), bytes.data() + 12 + 4 * xs.size(), 4 * ys.size());
  ASSERT_GE(n, 3);
  EXPECT_EQ(xs[static_cast<size_t>(n) - 2], 2.0f);
  EXPECT_EQ(ys[static_cast<size_t>(n) - 2], 2.0f);
  EXPECT_EQ(xs.back(), 2.0f);
  EXPECT_EQ(ys.back(), 1.0f);
  for (size_t k = 0; k + 2 < xs.size(); ++k)
    EXPECT_NEAR(xs[k] + ys[k] / 4, 1.6, 1e-5) << "point " << k << " lies at the level";
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 -c \"import struct,sys\n"
      << "d=open(sys.argv[1],'rb').read(); t,hl,lv,n,v=struct.unpack_from('=BBhif',d,0)\n"
      << "print(t,lv,n,round(v,3),struct.unpack_from('=%df'%(2*n),d,12)[n-1::n])\" '" << file.string() << "'";
  FILE *pipe = popen(cmd.str().c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[128] = {};
  std::string out;
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  EXPECT_EQ(out, "0 0 " + std::to_string(n) + " 1.6 (2.0, 1.0)\n");
}

TEST_F(ContourTriTest, FrameAroundATriangulationAboveTheFirstLevel) {
  // Every boundary value at or above the first level: with FILL a closed
  // path runs clockwise through the boundary points, at the band of the
  // lowest of them.
  run("x = [0, 1, 2, 0, 1, 2, 0, 1, 2] & y = [0, 0, 0, 1, 1, 1, 2, 2, 2] & z = replicate(2.0, 9) & z[4] = 0");
  run("tr = [0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 3, 4, 7, 3, 7, 6, 4, 5, 8, 4, 8, 7]");
  ASSERT_EQ(run("contour, z, x, y, levels=[1, 1.5, 3], path_info=info, path_xy=xy, /path_data_coords, "
                "triangulation=tr"),
            "");
  const Returned r = returned();
  const std::vector<double> high_low = values("info.high_low");
  ASSERT_EQ(r.n.size(), 3u);
  // The largest first: the frame (the four corners of the square: points
  // on one line are not kept), area -4, at band 1.
  EXPECT_EQ(r.n[0], 4);
  EXPECT_EQ(r.level[0], 1);
  EXPECT_EQ(high_low[0], 1);
  for (size_t k = 1; k < 3; ++k) EXPECT_EQ(high_low[k], 0) << "around the low centre";
}

TEST_F(ContourTriTest, InconsistentReadyMadeListsEndTheirPathsSafely) {
  // Neighbour lists that pass the check but describe no triangulation
  // (one-sided neighbours, repeated entries, rings in no order, points
  // listing themselves): every call ends, and every path point lies on a
  // segment between two of the points.
  run("x = [0.0, 3, 3, 0, 1.5, 1] & y = [0.0, 0, 3, 3, 1.5, 2] & z = [0.0, 1, 2, 3, 4, 0.5]");
  std::mt19937 random(20261227);
  const int n = 6;
  const double px[n] = {0, 3, 3, 0, 1.5, 1}, py[n] = {0, 0, 3, 3, 1.5, 2};
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<JIX_LONG> lists(n + 1);
    for (int v = 0; v < n; ++v) {
      lists[static_cast<size_t>(v)] = static_cast<JIX_LONG>(lists.size());
      const int count = static_cast<int>(random() % 5);
      for (int k = 0; k < count; ++k)
        lists.push_back(k == 0 && random() % 3 == 0 ? v : static_cast<JIX_LONG>(random() % n));
    }
    lists[n] = static_cast<JIX_LONG>(lists.size());
    ASSERT_EQ(JIX_ContourCheckAdjacency(lists.data(), static_cast<JIX_MEMINT>(lists.size()), n), 1);
    assign("conn", lists, "lonarr");
    for (const char *options : {"closed=0", "/closed", "/fill"}) {
      run((std::string("contour, z, x, y, connectivity=conn, levels=[0.7, 2.5], /path_data_coords, path_info=info, "
                       "path_xy=xy, ") +
           options)
              .c_str());
      const Returned r = returned();
      for (size_t k = 0; k < r.n.size(); ++k)
        for (const Pt &q : r.points(k)) {
          double best = INFINITY;
          for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
              best = std::min(best, contourtest::segment_distance(q, {px[a], py[a]}, {px[b], py[b]}));
          EXPECT_LT(best, 1e-5) << "trial " << trial << " " << options << " point " << q;
        }
    }
  }
}

TEST_F(ContourTriTest, InputErrors) {
  run("x = [0, 1, 0, 1] & y = [0, 0, 1, 1] & z = [0.0, 1, 1, 2] & tr = [0, 1, 2, 1, 3, 2]");
  run("bad = [3, 5, 4, 1, 0]");  // offsets that decrease
  struct Case {
    const char *call, *text;
  } cases[] = {
      {"contour, z, /irregular", "Incorrect number of arguments."},
      {"contour, z, x, y, /irregular, triangulation=tr",
       "Keywords IRREGULAR : (CONNECTIVITY | TRIANGULATION) are mutually"},
      {"contour, z, x, y, triangulation=tr, connectivity=tr", "Keywords CONNECTIVITY / TRIANGULATION are mutually"},
      {"contour, z, connectivity=tr", "Incorrect number of arguments."},
      {"contour, z, x, y, triangulation=3", "Expression must be an array in this context"},
      {"contour, z, x, y, triangulation=[0, 1, 4]", "Value of Triangle List is out of allowed range."},
      {"contour, z, x, y, triangulation=[0, 1, 2, 0, 1, 2]", "Triangulation is invalid"},
      {"contour, z, x, y, connectivity=[1, 2, 3, 4, 5]", "Out of range subscript encountered: <INT"},
      {"contour, z[0:1], x[0:1], y[0:1], connectivity=bad", "Out of range subscript encountered: BAD."},
  };
  for (const Case &c : cases) {
    const std::string out = run(c.call);
    EXPECT_NE(out.find(c.text), std::string::npos) << c.call << ": " << out;
  }
}

// On a map X axis IRREGULAR triangulates on the sphere: X, Y and Z are
// reordered in place, together, so that the triangles address them.
TEST_F(ContourTriTest, OnAMapIrregularTriangulatesOnTheSphere) {
  JIX_MAP &m = jix::map_sysv_record();
  m = jixtest::lonlat_map();
  run("!x.type = 3 & !x.s = [0.5, 0.5 / !dpi] & !y.s = [0.5, 0.5 / !dpi] & !z.s = [0, 1]");
  run("seed = 7L & lon = randomu(seed, 60) * 100 - 50 & lat = randomu(seed, 60) * 80 - 40 & z = lon");
  run("lon = [lon, -50, 50, 50, -50] & lat = [lat, -40, -40, 40, 40] & z = lon");
  const std::string out =
      run("contour, z, lon, lat, /irregular, /overplot, levels=[-20, 0, 30], closed=0, "
          "path_info=info, path_xy=xy, /path_data_coords");
  EXPECT_EQ(out, "");
  EXPECT_EQ(values("z"), values("lon")) << "the values follow their points";
  EXPECT_NE(values("lon")[60], -50) << "the points were reordered";
  const Returned r = returned();
  run("!x.type = 0 & !x.s = [0, 1] & !y.s = [0, 1]");
  m = JIX_MAP{};
  ASSERT_EQ(r.n.size(), 3u) << "one line from the south edge to the north edge per level";
  const double levels[3] = {-20, 0, 30};
  for (size_t k = 0; k < r.n.size(); ++k) {
    EXPECT_EQ(r.type[k], 0);
    const std::vector<Pt> p = r.points(k);
    // Along great circles, the crossings of the longer edges stray from
    // the meridian.
    for (const Pt &q : p) EXPECT_NEAR(q.x, levels[static_cast<size_t>(r.level[k])], 6) << "path " << k;
    const auto [lo, hi] = std::minmax(p.front().y, p.back().y);
    EXPECT_LT(lo, -39) << "path " << k;
    EXPECT_GT(hi, 39) << "path " << k;
  }
}

// ---- Band fills on the Z device ----

class ContourTriBandTest : public ContourTriTest {
 protected:
  static constexpr int kWidth = 160, kHeight = 120;
  static constexpr JIX_LONG kColors[] = {40, 80, 120};
  void SetUp() override {
    ContourTriTest::SetUp();
    run("device, set_resolution=[160, 120]");
    run("!p.position = [0, 0, 1, 1]");
  }
  static UCHAR pixel(int column, int row) {
    return jix::z_state().pixels[static_cast<size_t>(row) * kWidth + static_cast<size_t>(column)];
  }
  static void expect_bands(const TriCase &c, const char *mode);
};

TEST_F(ContourTriBandTest, LinesAreDrawnInTheLevelsColours) {
  // z = x over a square of points from pixel 20 to 140: the lines of the
  // levels 1 and 2 are the columns at x = 60 and 100.
  run("x = [20, 80, 140, 20, 80, 140, 20, 80, 140] & y = [20, 20, 20, 60, 60, 60, 100, 100, 100]");
  run("z = (x - 20) / 40.0");
  ASSERT_EQ(run("contour, z, x, y, /irregular, levels=[1, 2], c_colors=[77, 99], xrange=[0, 160], yrange=[0, 120], "
                "xstyle=5, ystyle=5"),
            "");
  for (int row = 22; row < 98; ++row) {
    EXPECT_TRUE(pixel(59, row) == 77 || pixel(60, row) == 77) << "row " << row;
    EXPECT_TRUE(pixel(99, row) == 99 || pixel(100, row) == 99) << "row " << row;
    for (int column : {40, 80, 120}) EXPECT_EQ(pixel(column, row), 0) << "row " << row;
  }
  for (int column = 0; column < kWidth; ++column) {
    EXPECT_EQ(pixel(column, 10), 0) << "below the points, column " << column;
    EXPECT_EQ(pixel(column, 110), 0) << "above the points, column " << column;
  }
}

// Fills the case with mode and compares the pixels with the band of the
// value interpolated in each triangle. The points are laid out in pixel
// units; centres within 1.5 pixels of a level's line or of the
// triangulation's edge are not compared, and centres outside every triangle
// (a hole included) must stay blank.
void ContourTriBandTest::expect_bands(const TriCase &c, const char *mode) {
  TriCase p = c;
  for (double &v : p.x) v = 4 + v / 10 * (kWidth - 8);
  for (double &v : p.y) v = 4 + v / 8 * (kHeight - 8);
  assign_case(p);
  JIX_ZResetSession();
  run("device, set_resolution=[160, 120]");
  ASSERT_EQ(run((std::string("contour, z, x, y, levels=lv, c_colors=[40, 80, 120], xrange=[0, 160], "
                             "yrange=[0, 120], xstyle=5, ystyle=5, triangulation=tr, ") +
                 mode)
                    .c_str()),
            "")
      << c.name;
  int compared = 0, wrong = 0;
  for (int row = 0; row < kHeight; ++row)
    for (int column = 0; column < kWidth; ++column) {
      const double px = column + 0.5, py = row + 0.5;
      int want = -1;
      bool near = false, inside = false;
      for (size_t t = 0; t < p.triangles.size(); t += 3) {
        const size_t a = static_cast<size_t>(p.triangles[t]), b = static_cast<size_t>(p.triangles[t + 1]),
                     d = static_cast<size_t>(p.triangles[t + 2]);
        const double det = (p.x[b] - p.x[a]) * (p.y[d] - p.y[a]) - (p.x[d] - p.x[a]) * (p.y[b] - p.y[a]);
        const double wb = ((px - p.x[a]) * (p.y[d] - p.y[a]) - (p.x[d] - p.x[a]) * (py - p.y[a])) / det;
        const double wd = ((p.x[b] - p.x[a]) * (py - p.y[a]) - (px - p.x[a]) * (p.y[b] - p.y[a])) / det;
        const double wa = 1 - wb - wd;
        if (wa < 0 || wb < 0 || wd < 0) continue;
        inside = true;
        const double value = wa * p.z[a] + wb * p.z[b] + wd * p.z[d];
        // The value's gradient over the triangle, per pixel.
        const double gx = ((p.z[b] - p.z[a]) * (p.y[d] - p.y[a]) - (p.z[d] - p.z[a]) * (p.y[b] - p.y[a])) / det;
        const double gy = ((p.x[b] - p.x[a]) * (p.z[d] - p.z[a]) - (p.x[d] - p.x[a]) * (p.z[b] - p.z[a])) / det;
        const double slope = std::hypot(gx, gy);
        want = 0;
        for (size_t i = 0; i < p.levels.size(); ++i) {
          if (value >= p.levels[i]) want = static_cast<int>(i) + 1;
          near = near || std::abs(value - p.levels[i]) < 1.5 * slope;
        }
        // Near the triangulation's edge: a centre within 1.5 pixels of
        // the outside.
        for (double dx : {-1.5, 0.0, 1.5})
          for (double dy : {-1.5, 0.0, 1.5}) {
            bool in_any = false;
            for (size_t s = 0; s < p.triangles.size() && !in_any; s += 3) {
              const size_t e = static_cast<size_t>(p.triangles[s]), f = static_cast<size_t>(p.triangles[s + 1]),
                           g = static_cast<size_t>(p.triangles[s + 2]);
              auto side = [&](size_t u, size_t w) {
                return (p.x[w] - p.x[u]) * (py + dy - p.y[u]) - (px + dx - p.x[u]) * (p.y[w] - p.y[u]);
              };
              in_any = side(e, f) >= 0 && side(f, g) >= 0 && side(g, e) >= 0;
            }
            near = near || !in_any;
          }
        break;
      }
      if (!inside) {
        // Outside: left blank unless within 1.5 pixels of the edge.
        bool close = false;
        for (size_t t = 0; t < p.triangles.size() && !close; t += 3)
          for (int k = 0; k < 3 && !close; ++k) {
            const size_t u = static_cast<size_t>(p.triangles[t + k]),
                         w = static_cast<size_t>(p.triangles[t + (k + 1) % 3]);
            close = contourtest::segment_distance({px, py}, {p.x[u], p.y[u]}, {p.x[w], p.y[w]}) < 1.5;
          }
        if (close) continue;
        want = 0;
      } else if (near) {
        continue;
      }
      const JIX_LONG colour = want == 0 ? 0 : kColors[want - 1];
      ++compared;
      if (pixel(column, row) != colour && ++wrong <= 5)
        ADD_FAILURE() << c.name << " " << mode << ": pixel (" << column << ", " << row << ") is "
                      << int(pixel(column, row)) << ", not " << colour;
    }
  EXPECT_EQ(wrong, 0) << c.name << " " << mode;
  EXPECT_GT(compared, kWidth * kHeight / 3) << c.name;
}

TEST_F(ContourTriBandTest, BandsMatchTheValuesInterpolatedOverTheTriangles) {
  for (const TriCase &c : kTriCases) {
    if (c.area_above.empty()) continue;  // with missing values
    for (const char *mode : {"/fill", "/cell_fill"}) expect_bands(c, mode);
  }
}

// Cell by cell every triangle takes its own bands, so a hole and the gap
// between pieces stay blank. (FILL closes paths along one boundary only.)
TEST_F(ContourTriBandTest, CellFillOfTriangulationsWithHolesAndPieces) {
  for (const TriCase &c : kTriPieceCases) expect_bands(c, "/cell_fill");
}

}  // namespace
