// Glyph geometry: flattening of hand-made outlines (start point, curves into
// two or four lines, loop cut), the cleaning passes (spikes, duplicates,
// pinch points, degenerate contours), and the triangles of every ASCII glyph
// of DejaVu Sans at three sizes against the even-odd area of their contours
// (shapely, tt_glyph_area.py), counters included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dgdevices/fonts/tt_file.hpp"
#include "dgdevices/fonts/tt_glyph.hpp"
#include "dgdevices/fonts/tt_glyph_build.hpp"

namespace {

// A hand-written point with y upward; on is false for a curve's control point.
struct P {
  double x, y;
  bool on = true;
};

// An outline in the size's units (16.16) from contours given y upward.
struct HandOutline {
  JIX_TT_OUTLINE o;
  explicit HandOutline(const std::vector<std::vector<P>> &contours) {
    JIX_ttOutlineInit(&o);
    std::vector<int16_t> ends;
    std::vector<uint8_t> on;
    std::vector<int32_t> xs, ys;
    for (const auto &c : contours) {
      for (const P &p : c) {
        xs.push_back(int32_t(p.x * 65536));
        // Negated, because outlines store y downward; the flattening turns it upward again.
        ys.push_back(-int32_t(p.y * 65536));
        on.push_back(p.on ? 1 : 0);
      }
      // The contour's last point, inclusive and counted over the whole outline: contours of 4 and
      // 3 points end at 3 and 6.
      ends.push_back(int16_t(xs.size() - 1));
    }
    o.n_contours = int32_t(ends.size());
    o.n_points = int32_t(xs.size());
    // Buffer sizes are in bytes: two for each contour end, one for each flag, four for each
    // coordinate.
    fill(&o.end_points, ends.data(), ends.size() * 2);
    fill(&o.on_curve, on.data(), on.size());
    fill(&o.x, xs.data(), xs.size() * 4);
    fill(&o.y, ys.data(), ys.size() * 4);
  }
  ~HandOutline() { JIX_ttOutlineFree(&o); }
  // Returns void because ASSERT needs that; a failed resize leaves fill() before the copy, though
  // not the constructor that called it.
  static void fill(JIX_TT_BUFFER *b, const void *src, size_t n) {
    ASSERT_EQ(JIX_ttBufferResize(b, int32_t(n)), 0);
    if (n) std::memcpy(b->data, src, n);
  }
};

// A contour set that frees itself.
struct Built {
  // Both pointers belong to this object once stored, so a test must not free them itself.
  JIX_TRI_CONTOURS *set = nullptr;
  int32_t *counts = nullptr;
  ~Built() {
    JIX_triContourCountsFree(counts);
    JIX_triContoursFree(set);
  }
  std::vector<std::pair<float, float>> contour(int c) const {
    // The points of all contours lie one after another, so a contour starts at the sum of the
    // counts before it: with counts 4 and 3, contour 1 starts at point 4.
    int32_t begin = 0;
    for (int i = 0; i < c; i++) begin += set->counts[i];
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < set->counts[c]; i++) out.push_back({set->points[begin + i].x, set->points[begin + i].y});
    return out;
  }
};

using Pts = std::vector<std::pair<float, float>>;

int lines(const jix::TtPath &path) {
  int n = 0;
  // Op 1 is a line. A path opens with op 0 and closes with op 3, which are not counted.
  for (int32_t op : path.ops) n += op == 1;
  return n;
}

// ---- Flattening ----

TEST(TtGlyph, SquareStartsWithItsLastPointAndDropsTheReturn) {
  HandOutline square({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
  jix::TtPath path;
  ASSERT_TRUE(jix::tt_flatten_outline(&square.o, &path));
  EXPECT_EQ(path.ops, (std::vector<int32_t>{0, 1, 1, 1, 1, 3}));
  // Op 0 and the four lines bring one x, y pair each, and the closing op 3 brings none: 5 * 2 =
  // 10.
  ASSERT_EQ(path.points.size(), 10u);
  EXPECT_EQ(path.points[0], 10 << 16);  // the last point first, y upward again
  EXPECT_EQ(path.points[1], 0);
  Built b;
  b.set = jix::tt_build_outline(&square.o, &b.counts, MSG_RET, nullptr);
  ASSERT_NE(b.set, nullptr);
  ASSERT_EQ(b.set->n_contours, 1);
  // The fourth line returned to (10, 0), the point the path began with, so the contour has four
  // points and not five.
  EXPECT_EQ(b.contour(0), (Pts{{10, 0}, {0, 0}, {0, 10}, {10, 10}}));
  ASSERT_NE(b.counts, nullptr);
  EXPECT_EQ(b.counts[0], 4);
}

TEST(TtGlyph, ControlOnlyContourPassesThroughMidpoints) {
  HandOutline diamond({{{0, -8, false}, {-8, 0, false}, {0, 8, false}, {8, 0, false}}});
  jix::TtPath path;
  ASSERT_TRUE(jix::tt_flatten_outline(&diamond.o, &path));
  auto has = [&](double x, double y) {
    // Steps by pairs and compares exactly, which works because the midpoints here are whole
    // numbers.
    for (size_t i = 0; i < path.points.size(); i += 2)
      if (path.points[i] == int32_t(x * 65536) && path.points[i + 1] == int32_t(y * 65536)) return true;
    return false;
  };
  EXPECT_EQ(path.points[0], 4 << 16);  // midpoint of the last and the first
  EXPECT_EQ(path.points[1], -(4 << 16));
  EXPECT_TRUE(has(-4, -4));
  EXPECT_TRUE(has(-4, 4));
  EXPECT_TRUE(has(4, 4));
  EXPECT_EQ(path.ops.back(), 3);
  EXPECT_EQ(path.points[path.points.size() - 2], path.points[0]);  // closes where it began
}

TEST(TtGlyph, CurvesBecomeTwoOrFourLines) {
  struct Case {
    double span;
    // The longer spans get four lines, the shorter ones two. The change lies somewhere between 1.4
    // and 10; these cases do not fix where.
    int curve_lines;
  } cases[] = {{1.0, 2}, {1.4, 2}, {10.0, 4}, {100.0, 4}};
  for (const Case &c : cases) {
    HandOutline arc({{{0, 0}, {c.span / 2, c.span, false}, {c.span, 0}}});
    jix::TtPath path;
    ASSERT_TRUE(jix::tt_flatten_outline(&arc.o, &path));
    // One line from the start (the last point) to point 0, then the curve.
    EXPECT_EQ(lines(path), 1 + c.curve_lines) << "span " << c.span;
  }
}

TEST(TtGlyph, SmallLoopIsCutAtTheTruncatedCrossing) {
  // The path runs (0,0) (10,11) (10,0) (0,11): the segments cross at
  // (5, 5.5), kept as (5, 5).
  HandOutline eight({{{0, 0}, {10, 11}, {10, 0}, {0, 11}, {-5, 20}}});
  Built b;
  b.set = jix::tt_build_outline(&eight.o, &b.counts, MSG_RET, nullptr);
  ASSERT_NE(b.set, nullptr);
  // The path starts at the last point, (-5, 20). The loop's points (10, 11) and (10, 0) give way
  // to the single crossing, so five points become four.
  EXPECT_EQ(b.contour(0), (Pts{{-5, 20}, {0, 0}, {5, 5}, {0, 11}}));
}

// ---- Cleaning ----

struct HandSet : Built {
  explicit HandSet(const std::vector<Pts> &contours) {
    int32_t n = 0;
    for (const auto &c : contours) n += int32_t(c.size());
    set = JIX_triContoursNew(int32_t(contours.size()), n, MSG_RET, nullptr);
    for (size_t c = 0; c < contours.size(); c++) {
      set->counts[c] = int32_t(contours[c].size());
      // n_points doubles as the write position, so it counts up to the total while the contours
      // are filled in end to end.
      for (auto [x, y] : contours[c]) set->points[set->n_points++] = {x, y, 0.0f};
    }
  }
};

TEST(TtGlyph, CleaningRemovesSpikesAndDuplicates) {
  HandSet s({{{0, 0}, {10, 0}, {20, 5}, {10, 0}, {10, 10}}, {{1, 1}, {1, 1}, {3, 1}, {3, 3}}});
  jix::tt_clean_contours(s.set);
  ASSERT_EQ(s.set->n_contours, 2);
  // Taking out the tip (20, 5) leaves (10, 0) twice in a row, so the spike also depends on the
  // removal of duplicates.
  EXPECT_EQ(s.contour(0), (Pts{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_EQ(s.contour(1), (Pts{{1, 1}, {3, 1}, {3, 3}}));
  // The total is brought down with the contours, from 9 points to 3 + 3.
  EXPECT_EQ(s.set->n_points, 6);
}

TEST(TtGlyph, CleaningSplitsPinchPoints) {
  HandSet s({{{0, 0}, {5, 5}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, {{20, 0}, {21, 0}, {21, 1}}});
  jix::tt_clean_contours(s.set);
  ASSERT_EQ(s.set->n_contours, 3);
  // The first contour passes (5, 5) twice. What lies between the visits, (10, 0) and (10, 10),
  // becomes a contour of its own with the second (5, 5), placed directly behind, so the untouched
  // triangle moves from index 1 to 2.
  EXPECT_EQ(s.contour(0), (Pts{{0, 0}, {5, 5}, {0, 10}}));
  EXPECT_EQ(s.contour(1), (Pts{{10, 0}, {10, 10}, {5, 5}}));
  EXPECT_EQ(s.contour(2), (Pts{{20, 0}, {21, 0}, {21, 1}}));
}

TEST(TtGlyph, TwoPointContourEndsEmpty) {
  HandSet s({{{0, 0}, {4, 4}}, {{0, 0}, {1, 0}, {0, 1}}});
  jix::tt_clean_contours(s.set);
  // The contour stays in the set with a count of 0, so the ones after it keep their indices.
  ASSERT_EQ(s.set->n_contours, 2);
  EXPECT_EQ(s.set->counts[0], 0);
  EXPECT_EQ(s.contour(1), (Pts{{0, 0}, {1, 0}, {0, 1}}));
}

// ---- Fonts ----

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(TtGlyph, BlankGlyphAndBadGlyphGiveNoGeometry) {
  auto font = read_file(std::string(JIX_TEST_TT_FIXTURES) + "/simple_long.ttf");
  // A made-up non-null value, so that the check below shows the call itself writes null for a
  // blank glyph. It must never be freed.
  int32_t *counts = reinterpret_cast<int32_t *>(1);
  EXPECT_EQ(jix::tt_build_glyph(font.data(), uint32_t(font.size()), 0, 5, 24.0f, &counts, MSG_RET, nullptr),
            nullptr);
  EXPECT_EQ(counts, nullptr);
  // Glyph 8 is the composite made of itself, whose outline cannot be read.
  EXPECT_EQ(jix::tt_build_glyph(font.data(), uint32_t(font.size()), 0, 8, 24.0f, &counts, MSG_RET, nullptr),
            nullptr);
  Built b;
  b.set = jix::tt_build_glyph(font.data(), uint32_t(font.size()), 0, 1, 10.0f, &b.counts, MSG_RET, nullptr);
  ASSERT_NE(b.set, nullptr);
  // em units times 10, through 16.16 em values
  const Pts expected{{6, 0}, {1, 0}, {1, 7}, {6, 7}};
  Pts got = b.contour(0);
  ASSERT_EQ(got.size(), 4u);
  // Stored x values are truncated: 100 units become 6553 / 65536, which times 10 is about 0.9999
  // and not 1. The tolerance of 1e-3 leaves room for that.
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-3);
    EXPECT_NEAR(got[i].second, expected[i].second, 1e-3);
  }
}

TEST(TtGlyph, TrianglesCoverTheContoursOfAsciiGlyphs) {
  auto font = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(font.empty());
  const uint32_t n = uint32_t(font.size());
  JIX_ttSetPreferredPlatform(3);
  const std::string dump = ::testing::TempDir() + "tt_glyph_area.txt";
  FILE *f = std::fopen(dump.c_str(), "w");
  ASSERT_NE(f, nullptr);
  int glyphs = 0;
  for (float size : {9.0f, 24.0f, 96.0f}) {
    for (int code = 33; code < 127; code++) {
      int32_t g = JIX_ttCharToGlyphIndex(font.data(), n, 0, uint32_t(code));
      ASSERT_GT(g, 0) << code;
      int32_t *counts = nullptr;
      JIX_TRI_CONTOURS *set = jix::tt_build_glyph(font.data(), n, 0, uint32_t(g), size, &counts, MSG_RET, nullptr);
      ASSERT_NE(set, nullptr) << code;
      // Taken before triangulating, which may add points to the set but must not drop any.
      const int32_t contour_points = set->n_points;
      JIX_TRI_TRIANGLES *t = JIX_triTriangulate(set, counts, MSG_RET, nullptr);
      JIX_triContourCountsFree(counts);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->n_lists, 1);
      ASSERT_NE(t->lists[0], nullptr) << code;
      EXPECT_GE(set->n_points, contour_points);
      std::fprintf(f, "G %d %g %g\n", code, double(size), 0.5);
      int32_t begin = 0;
      for (int c = 0; c < set->n_contours; c++) {
        std::fprintf(f, "C");
        for (int i = 0; i < set->counts[c]; i++)
          std::fprintf(f, " %.9g %.9g", double(set->points[begin + i].x), double(set->points[begin + i].y));
        std::fprintf(f, "\n");
        begin += set->counts[c];
      }
      std::fprintf(f, "T");
      const JIX_LONG *list = t->lists[0];
      // Each triangle takes four entries, the number 3 and then three point indices. The bound k +
      // 3 lets through whole groups and leaves a shorter tail unread.
      for (int32_t k = 0; k + 3 < t->lengths[0]; k += 4) {
        ASSERT_EQ(list[k], 3);
        for (int j = 1; j <= 3; j++) {
          // Checked before the index is used. The limit is n_points after triangulation, as a
          // triangle may use added points.
          ASSERT_LT(list[k + j], set->n_points);
          const JIX_TRI_POINT &p = set->points[list[k + j]];
          EXPECT_EQ(p.z, 0.0f);
          std::fprintf(f, " %.9g %.9g", double(p.x), double(p.y));
        }
      }
      std::fprintf(f, "\n");
      // Marks three glyphs with counters for the script.
      if (code == 'O' || code == 'B' || code == '8') std::fprintf(f, "H\n");
      JIX_triTrianglesFree(t);
      JIX_triContoursFree(set);
      glyphs++;
    }
  }
  // Closing writes out the buffered lines, so this has to happen before the script opens the file.
  std::fclose(f);
  JIX_ttSetPreferredPlatform(1);
  const std::string cmd = std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/tt_glyph_area.py '" +
                          dump + "'";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0);
  // The script's count has to match: three sizes of the 94 codes from 33 to 126 make 282 glyphs,
  // so a script that stops early fails here.
  EXPECT_EQ(out, "ok " + std::to_string(glyphs) + "\n");
}

TEST(TtGlyph, LetterOHasTwoContoursAndGeometryFreesCleanly) {
  auto font = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const uint32_t n = uint32_t(font.size());
  JIX_ttSetPreferredPlatform(3);
  int32_t g = JIX_ttCharToGlyphIndex(font.data(), n, 0, 'O');
  JIX_ttSetPreferredPlatform(1);
  JIX_TT_FONT tt{};
  // Points into the vector above, which keeps ownership and has to outlive this font record.
  tt.data = font.data();
  tt.data_size = n;
  JIX_TT_SIZE_GROUP group{};
  group.size = 24.0f;
  int32_t *counts = nullptr;
  JIX_TT_GLYPH glyph{};
  // Set to a non-zero value so that the reset to 0 after freeing can be seen.
  glyph.code = 'O';
  glyph.contours = JIX_ttBuildGlyph(&tt, uint32_t(g), &group, &counts, MSG_RET, nullptr);
  ASSERT_NE(glyph.contours, nullptr);
  EXPECT_EQ(glyph.contours->n_contours, 2);
  glyph.triangles = JIX_triTriangulate(glyph.contours, counts, MSG_RET, nullptr);
  JIX_triContourCountsFree(counts);
  ASSERT_NE(glyph.triangles, nullptr);
  // More than 8 entries means more than two triangles of four entries each.
  EXPECT_GT(glyph.triangles->lengths[0], 8);
  // Frees both the contours and the triangles held by the glyph, so neither is freed here
  // separately.
  JIX_triGlyphGeometryFree(&glyph, MSG_RET, nullptr);
  EXPECT_EQ(glyph.code, 0);
  EXPECT_EQ(glyph.triangles, nullptr);
  EXPECT_EQ(glyph.contours, nullptr);
}

}  // namespace
