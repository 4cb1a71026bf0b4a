// Scan-line edge lists: making edges (flags, pixels, refusals), the list
// orders, boundary runs, the fill rules with parts and holes, and rule-2 masks
// of random polygons against the references of edge_reference.py
// (skimage.draw and shapely).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dgraphics/raster/edge.hpp"
#include "dgraphics/raster/fill_span.hpp"
#include "jix_export.h"
#include "runtime/memory/memory.hpp"

namespace {

struct RefCase {
  const char *name;
  std::vector<std::vector<float>> parts;  // x, y pairs
  std::vector<const char *> rows;
};

#include "dgraphics/raster/edge_reference_table.inc"

// Every test must give back every edge it was handed.
class Edge : public ::testing::Test {
 protected:
  void SetUp() override { before_ = jix::mem_stats().current; }
  void TearDown() override { EXPECT_EQ(jix::mem_stats().current, before_) << "edges left allocated"; }

 private:
  JIX_MEMINT before_ = 0;
};

std::vector<JIX_AN_EDGE *> items(JIX_AN_EDGE *list) {
  std::vector<JIX_AN_EDGE *> out;
  for (; list; list = list->next) out.push_back(list);
  return out;
}

// A byte mask with its boundary row, driven line by line as the
// region-of-interest mask computation drives the edge lists.
struct Mask {
  int64_t width, height;
  std::vector<unsigned char> pixels, boundary;
  JIX_AN_RASTER raster{};

  Mask(int64_t w, int64_t h, int rule) : width(w), height(h), pixels(w * h), boundary(w) {
    raster.width = w;
    raster.height = h;
    raster.target = pixels.data();
    raster.boundary = boundary.data();
    raster.rule = rule;
    raster.mode = JIX_AN_MODE_MASK;
  }
  unsigned char at(int64_t x, int64_t y) const { return pixels[y * width + x]; }

  // Adds a polygon's pending list (given as x, y pairs, z 0).
  void add(JIX_AN_EDGE *&pending, const std::vector<float> &xy, int part, int hole = 0) {
    std::vector<float> v;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) v.insert(v.end(), {xy[i], xy[i + 1], 0.0f});
    merge(pending, JIX_anPrepEdgeListFloat(part, v.data(), static_cast<int64_t>(v.size() / 3), nullptr, nullptr,
                                           hole, &raster));
  }
  static void merge(JIX_AN_EDGE *&pending, JIX_AN_EDGE *list) {
    while (JIX_AN_EDGE *e = list) {
      list = e->next;
      JIX_anInsertEdgeSorted(e, &pending);
    }
  }

  unsigned char *row(int64_t k) { return raster.rule == JIX_AN_RULE_INTERIOR ? nullptr : pixels.data() + k * width; }

  void draw_and_free(JIX_AN_EDGE *&ended, int64_t k, const JIX_AN_BOX &box) {
    JIX_anActiveEdgesSetX(&ended, k, &raster);
    if (k < height)
      for (JIX_AN_EDGE *e : items(ended)) JIX_anDrawEdge(e, 1, k, &box, row(k), boundary.data(), &raster);
    jix::edge::free_list(&ended);
  }

  void scan(JIX_AN_EDGE *pending) {
    JIX_AN_BOX box{0, 0, width - 1, height - 1};
    JIX_AN_EDGE *active = nullptr, *horizontal = nullptr, *ended = nullptr;
    for (int64_t k = 0; k < height; ++k) {
      if (k > 0) JIX_anActiveEdgesSetX(&active, k, &raster);
      JIX_anUpdateActiveEdges(&pending, k, &active, &horizontal, &raster);
      if (k == 0) {
        JIX_anDropEndedEdges(&active, 0, 0, &ended);
        JIX_anDropEndedEdges(&horizontal, 1, 0, nullptr);
        draw_and_free(ended, 0, box);
      }
      for (JIX_AN_EDGE *e : items(active)) JIX_anDrawEdge(e, 1, k, &box, row(k), boundary.data(), &raster);
      for (JIX_AN_EDGE *e : items(horizontal)) JIX_anDrawEdge(e, 1, k, &box, row(k), boundary.data(), &raster);
      if (raster.rule != JIX_AN_RULE_BOUNDARY) JIX_anFillActiveEdges(k, &box, &active, &raster);
      JIX_anFreeInactiveEdges(&active, k, &ended);
      draw_and_free(ended, k + 1, box);
      jix::edge::free_list(&horizontal);
      std::fill(boundary.begin(), boundary.end(), 0);
    }
    jix::edge::free_list(&pending);
    jix::edge::free_list(&active);
  }

  // The mask as rows of '#' (255) and '.' (0); '?' for anything else.
  std::vector<std::string> picture() const {
    std::vector<std::string> out;
    for (int64_t y = 0; y < height; ++y) {
      std::string s;
      for (int64_t x = 0; x < width; ++x) s += at(x, y) == 255 ? '#' : at(x, y) == 0 ? '.' : '?';
      out.push_back(s);
    }
    return out;
  }
};

// Rows y0..y1 and columns x0..x1 of a w x h picture set, the rest clear.
std::vector<std::string> block(int64_t w, int64_t h, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  std::vector<std::string> out(h, std::string(w, '.'));
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) out[y][x] = '#';
  return out;
}

const std::vector<float> kSquare = {1, 1, 5, 1, 5, 5, 1, 5};

// --- making edges ---------------------------------------------------------

TEST_F(Edge, MakeEdgeClassifiesAndConvertsEnds) {
  struct Case {
    float x0, y0, x1, y1;
    uint16_t flags;
    int64_t line, x_top, y_top, x_bot, y_bot;
  } cases[] = {
      {2.2f, 1.2f, 2.4f, 1.4f, 0x0040, 1, 2, 1, 2, 1},  // degenerate: one pixel
      {5, 3, 1, 3, 0x0012, 3, 1, 3, 5, 3},              // horizontal, right to left
      {1, 3, 5, 3, 0x0020, 3, 1, 3, 5, 3},              // horizontal, left to right
      {0, 4, 0, 0, 0x0002, 0, 0, 0, 0, 4},              // given bottom first
      {0, 0, 10, 2, 0x0000, 0, 0, 0, 10, 2},
      {3.49f, 0.51f, 3.51f, 7.49f, 0x0000, 0, 3, 1, 4, 7},  // + 0.5, truncated
  };
  JIX_AN_RASTER r{};
  for (const Case &c : cases) {
    uint16_t flags = 0xffff;
    int64_t line = -1;
    JIX_AN_EDGE *e = JIX_anMakeEdge(nullptr, 1, 1, c.x0, c.y0, 0, c.x1, c.y1, 0, &flags, &line, &r, nullptr);
    ASSERT_NE(e, nullptr);
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(e->flags, c.flags);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(e->x_top, c.x_top);
    EXPECT_EQ(e->y_top, c.y_top);
    EXPECT_EQ(e->x_bot, c.x_bot);
    EXPECT_EQ(e->y_bot, c.y_bot);
    EXPECT_EQ(e->x, c.x_bot);
    EXPECT_EQ(e->part, 0);
    // The first vertex is the top (for a horizontal edge the left) end.
    bool swapped = c.flags & JIX_AN_EDGE_SWAPPED;
    EXPECT_EQ(e->x0, swapped ? c.x1 : c.x0);
    EXPECT_EQ(e->y1, swapped ? c.y0 : c.y1);
    JIX_MemFree(e, nullptr, MSG_RET);
  }
}

TEST_F(Edge, MakeEdgeSlopesAndOrigin) {
  JIX_AN_RASTER r{};
  r.x_origin = 10;
  r.y_origin = 20;
  JIX_AN_EDGE *e = JIX_anMakeEdge(nullptr, 0, 0, 20, 24, 7, 12, 21, 1, nullptr, nullptr, &r, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->flags, JIX_AN_EDGE_SWAPPED);
  EXPECT_EQ(e->x_top, 2);
  EXPECT_EQ(e->y_top, 1);
  EXPECT_EQ(e->x_bot, 10);
  EXPECT_EQ(e->y_bot, 4);
  EXPECT_FLOAT_EQ(e->dxdy, 8.0f / 3.0f);
  EXPECT_FLOAT_EQ(e->dzdy, 2.0f);  // (7 - 1) over three scan lines
  // A horizontal edge keeps its right end's x in dxdy.
  JIX_AN_EDGE *h = JIX_anMakeEdge(e, 1, 0, 19.5f, 21, 0, 12.25f, 21.2f, 0, nullptr, nullptr, &r, nullptr);
  EXPECT_EQ(h, e);  // refilled in place
  EXPECT_EQ(h->flags, 0x0012);
  EXPECT_EQ(h->dxdy, 19.5f);
  JIX_MemFree(e, nullptr, MSG_RET);
}

TEST_F(Edge, MakeEdgeRefusals) {
  JIX_AN_RASTER r{};
  uint16_t flags = 0;
  int64_t line = 0;
  // Refused edges still report what they are.
  EXPECT_EQ(JIX_anMakeEdge(nullptr, 0, 1, 5, 3, 0, 1, 3, 0, &flags, &line, &r, nullptr), nullptr);
  EXPECT_EQ(flags, 0x0012);
  EXPECT_EQ(line, 3);
  EXPECT_EQ(JIX_anMakeEdge(nullptr, 1, 0, 2.2f, 6.2f, 0, 2.4f, 6.4f, 0, &flags, &line, &r, nullptr), nullptr);
  EXPECT_EQ(flags, 0x0040);
  EXPECT_EQ(line, 6);
  // Each degenerate point is listed once.
  JIX_AN_EDGE *list = nullptr;
  JIX_anInsertEdgeSorted(JIX_anMakeEdge(nullptr, 1, 1, 0, 0, 0, 4, 9, 0, nullptr, nullptr, &r, &list), &list);
  JIX_AN_EDGE *first = JIX_anMakeEdge(nullptr, 1, 1, 2.2f, 1.2f, 0, 2.4f, 1.4f, 0, nullptr, nullptr, &r, &list);
  ASSERT_NE(first, nullptr);
  JIX_anInsertEdgeSorted(first, &list);
  EXPECT_EQ(JIX_anMakeEdge(nullptr, 1, 1, 1.6f, 0.6f, 0, 2.0f, 1.0f, 0, nullptr, nullptr, &r, &list), nullptr);
  JIX_AN_EDGE *other = JIX_anMakeEdge(nullptr, 1, 1, 3.2f, 1.2f, 0, 3.4f, 1.4f, 0, nullptr, nullptr, &r, &list);
  EXPECT_NE(other, nullptr);
  JIX_MemFree(other, nullptr, MSG_RET);
  jix::edge::free_list(&list);
}

// --- list orders ----------------------------------------------------------

TEST_F(Edge, PendingOrderIsFirstLineThenColumnKeepingArrival) {
  JIX_AN_RASTER r{};
  JIX_AN_EDGE *list = nullptr;
  struct {
    float x0, y0, x1, y1;
  } given[] = {{5, 2, 0, 9}, {1, 3, 0, 9}, {5, 2, 9, 9}, {0, 2, 7, 9}, {6, 0, 0, 9}};
  std::vector<JIX_AN_EDGE *> made;
  for (auto g : given) {
    made.push_back(JIX_anMakeEdge(nullptr, 1, 1, g.x0, g.y0, 0, g.x1, g.y1, 0, nullptr, nullptr, &r, nullptr));
    JIX_anInsertEdgeSorted(made.back(), &list);
  }
  EXPECT_EQ(items(list), (std::vector<JIX_AN_EDGE *>{made[4], made[3], made[0], made[2], made[1]}));
  jix::edge::free_list(&list);
}

TEST_F(Edge, ActiveListStaysInColumnThenSlopeOrder) {
  JIX_AN_RASTER r{};
  JIX_AN_EDGE *pending = nullptr, *active = nullptr, *horizontal = nullptr;
  auto add = [&](float x0, float y0, float x1, float y1) {
    JIX_AN_EDGE *e = JIX_anMakeEdge(nullptr, 1, 1, x0, y0, 0, x1, y1, 0, nullptr, nullptr, &r, nullptr);
    JIX_anInsertEdgeSorted(e, &pending);
    return e;
  };
  JIX_AN_EDGE *a = add(0, 0, 10, 10);  // crosses b
  JIX_AN_EDGE *b = add(10, 0, 0, 10);
  JIX_AN_EDGE *c = add(5, 2, 9, 6);  // same column on line 2 as d, steeper to the right
  JIX_AN_EDGE *d = add(5, 2, 1, 6);
  JIX_AN_EDGE *h1 = add(8, 1, 3, 1);  // horizontal edges go by column
  JIX_AN_EDGE *h0 = add(2, 1, 4, 1);
  JIX_anUpdateActiveEdges(&pending, 0, &active, &horizontal, &r);
  EXPECT_EQ(items(active), (std::vector<JIX_AN_EDGE *>{a, b}));
  JIX_anActiveEdgesSetX(&active, 2, &r);
  JIX_anUpdateActiveEdges(&pending, 2, &active, &horizontal, &r);
  EXPECT_EQ(pending, nullptr);
  EXPECT_EQ(items(active), (std::vector<JIX_AN_EDGE *>{a, d, c, b}));
  EXPECT_EQ(items(horizontal), (std::vector<JIX_AN_EDGE *>{h0, h1}));
  JIX_anActiveEdgesSetX(&active, 6, &r);
  EXPECT_EQ(items(active), (std::vector<JIX_AN_EDGE *>{d, b, a, c}));
  std::vector<int64_t> xs;
  for (JIX_AN_EDGE *e : items(active)) xs.push_back(e->x);
  EXPECT_EQ(xs, (std::vector<int64_t>{1, 4, 6, 9}));
  jix::edge::free_list(&active);
  jix::edge::free_list(&horizontal);
}

TEST_F(Edge, EndedEdgesLeaveTheLists) {
  JIX_AN_RASTER r{};
  auto make = [&](float y0, float y1) {
    return JIX_anMakeEdge(nullptr, 1, 1, 0, y0, 0, 3, y1, 0, nullptr, nullptr, &r, nullptr);
  };
  JIX_AN_EDGE *list = nullptr, *ended = nullptr;
  JIX_AN_EDGE *e2 = make(0, 2), *e3 = make(0, 3), *e4 = make(0, 4), *e1 = make(0, 1);
  for (JIX_AN_EDGE *e : {e2, e3, e4, e1}) {
    e->next = list;
    list = e;
  }
  JIX_anFreeInactiveEdges(&list, 2, &ended);  // last line 3 is the next one
  EXPECT_EQ(items(ended), std::vector<JIX_AN_EDGE *>{e3});
  JIX_anFreeInactiveEdges(&list, 0, nullptr);  // freed
  EXPECT_EQ(items(list), (std::vector<JIX_AN_EDGE *>{e4, e2}));
  JIX_anDropEndedEdges(&list, 1, 2, &ended);  // inclusive keeps the one ending on 2
  EXPECT_EQ(items(list), (std::vector<JIX_AN_EDGE *>{e4, e2}));
  JIX_anDropEndedEdges(&list, 0, 2, &ended);
  EXPECT_EQ(items(list), std::vector<JIX_AN_EDGE *>{e4});
  EXPECT_EQ(items(ended), (std::vector<JIX_AN_EDGE *>{e3, e2}));
  JIX_anDropEndedEdges(&ended, 0, 5, nullptr);  // all freed
  EXPECT_EQ(ended, nullptr);
  jix::edge::free_list(&list);
}

// --- boundary runs --------------------------------------------------------

TEST_F(Edge, ShallowEdgeCoversEveryPixelItPassesThrough) {
  Mask m(12, 4, JIX_AN_RULE_BOTH);
  JIX_AN_BOX box{0, 0, 11, 3};
  JIX_AN_EDGE *e = JIX_anMakeEdge(nullptr, 1, 1, 0, 0, 0, 10, 2, 0, nullptr, nullptr, &m.raster, nullptr);
  JIX_anDrawEdge(e, 0, 0, &box, m.pixels.data(), nullptr, &m.raster);
  // y = x / 5: line 0 holds x < 2.5, line 1 2.5 .. 7.5, line 2 the rest; the
  // segment meets pixels 2 | 3 and 7 | 8 only at their corners.
  std::vector<std::string> want = {"###.........", "...#####....", "........###.", "............"};
  EXPECT_EQ(m.picture(), want);
  // Line by line, into the row and the boundary row, gives the same.
  Mask rows(12, 4, JIX_AN_RULE_BOTH);
  for (int64_t k = 0; k < 4; ++k) {
    std::fill(rows.boundary.begin(), rows.boundary.end(), 0);
    JIX_anDrawEdge(e, 1, k, &box, rows.pixels.data() + 12 * k, rows.boundary.data(), &rows.raster);
    for (int64_t x = 0; x < 12; ++x) EXPECT_EQ(rows.boundary[x] != 0, want[k][x] == '#') << k << "," << x;
    if (k == 1) {
      EXPECT_EQ(e->x, 5);
    }
  }
  EXPECT_EQ(rows.picture(), want);
  // Clipped to a box, the mask indexed from its corner.
  std::vector<unsigned char> small(6 * 2);
  JIX_AN_BOX part{4, 1, 9, 2};
  JIX_anDrawEdge(e, 0, 0, &part, small.data(), nullptr, &m.raster);
  EXPECT_EQ(small, (std::vector<unsigned char>{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255}));
  JIX_MemFree(e, nullptr, MSG_RET);
}

TEST_F(Edge, HorizontalAndDegenerateEdgesDrawOnTheirLineOnly) {
  Mask m(8, 3, JIX_AN_RULE_BOTH);
  JIX_AN_BOX box{0, 0, 7, 2};
  JIX_AN_EDGE *h = JIX_anMakeEdge(nullptr, 1, 1, 9.7f, 1, 0, 2.2f, 1.3f, 0, nullptr, nullptr, &m.raster, nullptr);
  JIX_AN_EDGE *d = JIX_anMakeEdge(nullptr, 1, 1, 0.1f, 2.1f, 0, 0.2f, 1.9f, 0, nullptr, nullptr, &m.raster, nullptr);
  for (int64_t k = 0; k < 3; ++k) {
    JIX_anDrawEdge(h, 1, k, &box, m.pixels.data() + 8 * k, nullptr, &m.raster);
    JIX_anDrawEdge(d, 1, k, &box, m.pixels.data() + 8 * k, nullptr, &m.raster);
  }
  EXPECT_EQ(m.picture(), (std::vector<std::string>{"........", "..######", "#......."}));
  JIX_MemFree(h, nullptr, MSG_RET);
  JIX_MemFree(d, nullptr, MSG_RET);
}

TEST_F(Edge, VeryLongEdgesAreDrawnOnlyWhereTheBoxIs) {
  // Far wider than any raster: the run is found without walking the columns
  // outside the box.
  Mask m(40, 3, JIX_AN_RULE_BOTH);
  JIX_AN_BOX box{0, 0, 39, 2};
  JIX_AN_EDGE *e = JIX_anMakeEdge(nullptr, 1, 1, -1e9f, 0, 0, 1e9f, 2, 0, nullptr, nullptr, &m.raster, nullptr);
  JIX_anDrawEdge(e, 0, 0, &box, m.pixels.data(), nullptr, &m.raster);
  EXPECT_EQ(m.picture(), block(40, 3, 0, 1, 39, 1));
  JIX_AN_EDGE *f = JIX_anMakeEdge(e, 1, 1, 1e9f, 0, 0, 20.2f, 1.2f, 0, nullptr, nullptr, &m.raster, nullptr);
  std::fill(m.pixels.begin(), m.pixels.end(), 0);
  JIX_anDrawEdge(f, 0, 0, &box, m.pixels.data(), nullptr, &m.raster);
  EXPECT_EQ(m.picture(), block(40, 3, 20, 1, 39, 1));
  JIX_MemFree(e, nullptr, MSG_RET);
}

// --- fill rules, parts and holes ------------------------------------------

TEST_F(Edge, SquareUnderEachRule) {
  struct Case {
    int rule;
    std::vector<std::string> want;
  } cases[] = {
      {JIX_AN_RULE_BOTH, block(8, 7, 1, 1, 5, 5)},
      {JIX_AN_RULE_INTERIOR, block(8, 7, 2, 2, 4, 4)},
      {JIX_AN_RULE_BOUNDARY, {"........", ".#####..", ".#...#..", ".#...#..", ".#...#..", ".#####..", "........"}},
  };
  for (const Case &c : cases) {
    Mask m(8, 7, c.rule);
    JIX_AN_EDGE *pending = nullptr;
    m.add(pending, kSquare, 1);
    if (c.rule == JIX_AN_RULE_BOUNDARY) {
      EXPECT_EQ(pending, nullptr);  // drawn at once
    }
    m.scan(pending);
    EXPECT_EQ(m.picture(), c.want) << "rule " << c.rule;
  }
}

TEST_F(Edge, HoleClearsItsInteriorAndKeepsItsOutline) {
  Mask m(12, 12, JIX_AN_RULE_BOTH);
  JIX_AN_EDGE *pending = nullptr;
  m.add(pending, {1, 1, 10, 1, 10, 10, 1, 10}, 1);
  m.add(pending, {3, 3, 3, 8, 8, 8, 8, 3}, 2, 1);
  m.scan(pending);
  std::vector<std::string> want = block(12, 12, 1, 1, 10, 10);
  for (int y = 4; y <= 7; ++y) want[y].replace(4, 4, "....");
  EXPECT_EQ(m.picture(), want);
}

TEST_F(Edge, OverlappingPartsFillTheirUnion) {
  // Two overlapping squares, then a third apart from them: the gap before it
  // stays clear once both parts have closed.
  Mask m(14, 10, JIX_AN_RULE_BOTH);
  JIX_AN_EDGE *pending = nullptr;
  m.add(pending, {1, 1, 6, 1, 6, 6, 1, 6}, 1);
  m.add(pending, {4, 3, 9, 3, 9, 8, 4, 8}, 2);
  m.add(pending, {11, 2, 12, 2, 12, 7, 11, 7}, 3);
  m.scan(pending);
  std::vector<std::string> want = block(14, 10, 1, 1, 6, 6);
  for (int y = 3; y <= 8; ++y) want[y].replace(4, 6, "######");
  for (int y = 2; y <= 7; ++y) want[y].replace(11, 2, "##");
  EXPECT_EQ(m.picture(), want);
}

TEST_F(Edge, DeeplyNestedPartsAlternateSetAndClear) {
  // 1100 nested bands, every odd one a hole: more open parts on a line than
  // the pairing stack first has room for.
  constexpr int kParts = 1100;
  constexpr int64_t kWidth = 4 * kParts + 2;
  Mask m(kWidth, 5, JIX_AN_RULE_BOTH);
  JIX_AN_EDGE *pending = nullptr;
  for (int i = 0; i < kParts; ++i) {
    float l = 2.0f * i, r = static_cast<float>(kWidth - 1 - 2 * i);
    m.add(pending, {l, 0, r, 0, r, 4, l, 4}, i, i % 2);
  }
  m.scan(pending);
  for (int i = 0; i < kParts; ++i) {
    ASSERT_EQ(m.at(2 * i, 2), 255) << i;
    ASSERT_EQ(m.at(2 * i + 1, 2), i % 2 ? 0 : 255) << i;
    ASSERT_EQ(m.at(kWidth - 2 - 2 * i, 2), i % 2 ? 0 : 255) << i;
  }
}

TEST_F(Edge, FlagsDescribeOneOrientationWhateverTheVertexOrder) {
  JIX_AN_RASTER r{};
  r.rule = JIX_AN_RULE_BOTH;
  auto flags_of = [&](std::vector<float> xy) {
    std::vector<double> v;
    for (size_t i = 0; i < xy.size(); i += 2) v.insert(v.end(), {xy[i], xy[i + 1], 0.0});
    JIX_AN_EDGE *list = JIX_anPrepEdgeListDouble(7, v.data(), 4, nullptr, nullptr, 1, &r);
    std::vector<std::pair<std::pair<int64_t, int64_t>, uint16_t>> out;  // (y_top, x_top) -> flags
    for (JIX_AN_EDGE *e : items(list)) {
      EXPECT_EQ(e->part, 7);
      out.push_back({{e->y_top, e->x_top}, e->flags});
    }
    std::sort(out.begin(), out.end());
    jix::edge::free_list(&list);
    return out;
  };
  auto forward = flags_of(kSquare);
  auto backward = flags_of({1, 5, 5, 5, 5, 1, 1, 1});
  EXPECT_EQ(forward, backward);
  // The row-1 and row-5 horizontal edges; the sides start on row 1 at their
  // left-to-right corner and end on row 5 at the right-to-left one.
  decltype(forward) want = {{{1, 1}, 0x0001 | 0x0020},
                            {{1, 1}, 0x0001 | 0x0002 | 0x0200 | 0x0400},
                            {{1, 5}, 0x0001 | 0x0200 | 0x0400},
                            {{5, 1}, 0x0001 | 0x0012}};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(forward, want);
}

TEST_F(Edge, PreparationListsEachEdgeOnce) {
  JIX_AN_RASTER r{};
  r.rule = JIX_AN_RULE_BOTH;
  // Two short steps inside pixel (1, 1) make one degenerate edge.
  float v[] = {1, 1, 0, 1.1f, 1.1f, 0, 1.2f, 1.2f, 0, 5, 1, 0, 5, 5, 0};
  JIX_AN_EDGE *list = JIX_anPrepEdgeListFloat(0, v, 5, nullptr, nullptr, 0, &r);
  int degenerate = 0;
  for (JIX_AN_EDGE *e : items(list)) degenerate += (e->flags & JIX_AN_EDGE_DEGENERATE) != 0;
  EXPECT_EQ(items(list).size(), 4u);
  EXPECT_EQ(degenerate, 1);
  jix::edge::free_list(&list);
  EXPECT_EQ(JIX_anPrepEdgeListFloat(0, v, 2, nullptr, nullptr, 0, &r), nullptr);
  // Outline only, but one row at a time: listed, not drawn.
  JIX_AN_RASTER one_row{};
  one_row.single_row = 1;
  list = JIX_anPrepEdgeListFloat(0, v + 6, 3, nullptr, nullptr, 0, &one_row);
  EXPECT_EQ(items(list).size(), 3u);
  jix::edge::free_list(&list);
}

// --- span mode -------------------------------------------------------------

// Every span the edge lists draw in span mode, as the draw slot of a solid
// fill receives it: left end, right end, line, z at both ends.
struct Span {
  int64_t left, right, y;
  float z_left, z_right;
};
std::vector<Span> &spans() {
  static std::vector<Span> s;
  return s;
}
void record_span(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *) {
  if (from->i.x > to->i.x) std::swap(from, to);
  spans().push_back({from->i.x, to->i.x, from->i.y, from->i.z, to->i.z});
}

// A mask raster turned into span mode: the spans go through the region span
// writer to record_span, and picture() paints them.
struct SpanTarget {
  Mask m;
  JIX_GR_POLY_ATTR poly{};
  SpanTarget(int64_t w, int64_t h, int rule) : m(w, h, rule) {
    m.raster.mode = JIX_AN_MODE_SPANS;
    m.raster.target = &poly;
    poly.style = JIX_GR_FILL_SOLID;
    poly.func = reinterpret_cast<void (*)(void)>(&record_span);
    spans().clear();
    jix::gr_fill_span_begin();
  }
  // How many spans covered each pixel.
  std::vector<std::vector<int>> counts() const {
    std::vector<std::vector<int>> out(m.height, std::vector<int>(m.width));
    for (const Span &s : spans()) {
      EXPECT_TRUE(s.y >= 0 && s.y < m.height && s.left >= 0 && s.right < m.width && s.left <= s.right)
          << s.left << ".." << s.right << " on " << s.y;
      if (s.y < 0 || s.y >= m.height) continue;
      for (int64_t x = std::max<int64_t>(s.left, 0); x <= std::min(s.right, m.width - 1); ++x) ++out[s.y][x];
    }
    return out;
  }
  std::vector<std::string> picture() const {
    std::vector<std::string> out(m.height, std::string(m.width, '.'));
    auto n = counts();
    for (int64_t y = 0; y < m.height; ++y)
      for (int64_t x = 0; x < m.width; ++x)
        if (n[y][x]) out[y][x] = '#';
    return out;
  }
};

TEST_F(Edge, SpanModeCoversTheMaskOfTheSamePolygons) {
  struct Case {
    const char *name;
    std::vector<std::vector<float>> parts;
    std::vector<int> holes;
  } cases[] = {
      {"square", {kSquare}, {0}},
      {"hole", {{1, 1, 10, 1, 10, 10, 1, 10}, {3, 3, 3, 8, 8, 8, 8, 3}}, {0, 1}},
      {"overlap", {{1, 1, 6, 1, 6, 6, 1, 6}, {4, 3, 9, 3, 9, 8, 4, 8}, {11, 2, 12, 2, 12, 7, 11, 7}}, {0, 0, 0}},
      {"slanted", {{0.5f, 0.2f, 11.3f, 3.7f, 6.1f, 10.6f, 2.2f, 7.9f}}, {0}},
  };
  for (const Case &c : cases) {
    Mask mask(14, 12, JIX_AN_RULE_BOTH), interior(14, 12, JIX_AN_RULE_INTERIOR);
    JIX_AN_EDGE *pending = nullptr, *interior_pending = nullptr;
    for (size_t p = 0; p < c.parts.size(); ++p) {
      mask.add(pending, c.parts[p], static_cast<int>(p), c.holes[p]);
      interior.add(interior_pending, c.parts[p], static_cast<int>(p), c.holes[p]);
    }
    mask.scan(pending);
    interior.scan(interior_pending);
    // Span mode fills the interior apart from the boundary (rule 1), or
    // both together (rule 2).
    for (int rule : {JIX_AN_RULE_INTERIOR, JIX_AN_RULE_BOTH}) {
      SCOPED_TRACE(testing::Message() << c.name << ", rule " << rule);
      SpanTarget t(14, 12, rule);
      pending = nullptr;
      for (size_t p = 0; p < c.parts.size(); ++p) t.m.add(pending, c.parts[p], static_cast<int>(p), c.holes[p]);
      t.m.scan(pending);
      EXPECT_EQ(t.picture(), mask.picture());
      EXPECT_EQ(t.m.pixels, std::vector<unsigned char>(14 * 12)) << "span mode wrote mask bytes";
      // Under rule 1 the interior is drawn once, beside the boundary runs.
      if (rule == JIX_AN_RULE_INTERIOR) {
        auto n = t.counts();
        for (int64_t yy = 0; yy < 12; ++yy)
          for (int64_t xx = 0; xx < 14; ++xx)
            if (interior.at(xx, yy) == 255) {
              EXPECT_EQ(n[yy][xx], 1) << xx << "," << yy;
            }
        // and the fill leaves out the boundary runs: the square's line 3 is
        // its two sides and the run between.
        if (std::string(c.name) == "square") {
          std::vector<std::pair<int64_t, int64_t>> line3;
          for (const Span &sp : spans())
            if (sp.y == 3) line3.push_back({sp.left, sp.right});
          std::sort(line3.begin(), line3.end());
          EXPECT_EQ(line3, (std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {2, 4}, {5, 5}}));
        }
      }
    }
  }
}

TEST_F(Edge, SpanModeMatchesTheReferenceMasks) {
  for (const RefCase &c : kRefCases) {
    SCOPED_TRACE(c.name);
    Mask mask(kRefWidth, kRefHeight, JIX_AN_RULE_BOTH);
    SpanTarget t(kRefWidth, kRefHeight, JIX_AN_RULE_INTERIOR);
    JIX_AN_EDGE *pending = nullptr, *span_pending = nullptr;
    for (size_t p = 0; p < c.parts.size(); ++p) {
      mask.add(pending, c.parts[p], static_cast<int>(p));
      t.m.add(span_pending, c.parts[p], static_cast<int>(p));
    }
    mask.scan(pending);
    t.m.scan(span_pending);
    EXPECT_EQ(t.picture(), mask.picture());
  }
}

TEST_F(Edge, IntegerPolygonTakesZFromTheFillRecord) {
  // The square (1, 1) .. (9, 9) with z = x + 10 y at its corners: every span
  // end, boundary or interior, carries that plane's z.
  const int32_t x[] = {1, 9, 9, 1}, y[] = {1, 1, 9, 9};
  double zd[] = {11, 19, 99, 91};
  float zf[] = {11, 19, 99, 91};
  for (int precision : {0, 1}) {
    SCOPED_TRACE(precision ? "double z" : "float z");
    SpanTarget t(12, 12, JIX_AN_RULE_INTERIOR);
    t.poly.z = precision ? static_cast<void *>(zd) : static_cast<void *>(zf);
    t.poly.z_double = precision;
    JIX_AN_EDGE *pending = JIX_anPrepEdgeListInt(3, x, y, 4, 0, &t.m.raster);
    ASSERT_EQ(items(pending).size(), 4u);
    for (JIX_AN_EDGE *e : items(pending)) EXPECT_EQ(e->part, 3);
    t.m.scan(pending);
    EXPECT_EQ(t.picture(), block(12, 12, 1, 1, 9, 9));
    for (const Span &s : spans()) {
      EXPECT_FLOAT_EQ(s.z_left, static_cast<float>(s.left + 10 * s.y)) << s.left << " on " << s.y;
      EXPECT_FLOAT_EQ(s.z_right, static_cast<float>(s.right + 10 * s.y)) << s.right << " on " << s.y;
    }
  }
  // Without z values, or on a mask, z is 0; outline only, nothing is listed
  // and nothing drawn.
  SpanTarget t(12, 12, JIX_AN_RULE_INTERIOR);
  t.m.scan(JIX_anPrepEdgeListInt(0, x, y, 4, 0, &t.m.raster));
  EXPECT_TRUE(t.picture()[1].find('#') != std::string::npos);
  for (const Span &s : spans()) EXPECT_TRUE(s.z_left == 0 && s.z_right == 0);
  Mask mask(12, 12, JIX_AN_RULE_BOTH);
  JIX_AN_EDGE *list = JIX_anPrepEdgeListInt(0, x, y, 4, 1, &mask.raster);
  for (JIX_AN_EDGE *e : items(list)) {
    EXPECT_TRUE(e->z0 == 0 && e->z1 == 0);
    EXPECT_TRUE(e->flags & JIX_AN_EDGE_HOLE);
  }
  jix::edge::free_list(&list);
  Mask outline(12, 12, JIX_AN_RULE_BOUNDARY);
  EXPECT_EQ(JIX_anPrepEdgeListInt(0, x, y, 4, 0, &outline.raster), nullptr);
  EXPECT_EQ(outline.picture(), block(12, 12, 0, 0, -1, -1));
  EXPECT_EQ(JIX_anPrepEdgeListInt(0, x, y, 2, 0, &mask.raster), nullptr);
}

// --- random polygons against skimage --------------------------------------

// How a reference case's vertices reach the edge lists: as given, or moved
// and turned so that the offset and the matrix must bring them back.
enum class Route { kFloat, kDoubleOffset, kFloatMatrix };

JIX_AN_EDGE *prepare(const std::vector<float> &xy, int part, Route route, const JIX_AN_RASTER *r) {
  int64_t n = static_cast<int64_t>(xy.size() / 2);
  std::vector<float> f;
  std::vector<double> d;
  const double offset[3] = {-2.0, 3.0, 0.0};
  const double swap_xy[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  for (int64_t i = 0; i < n; ++i) {
    float x = xy[2 * i], y = xy[2 * i + 1];
    f.insert(f.end(), route == Route::kFloatMatrix ? std::initializer_list<float>{y, x, 0}
                                                   : std::initializer_list<float>{x, y, 0});
    d.insert(d.end(), {double(x) - offset[0], double(y) - offset[1], 0.0});
  }
  switch (route) {
    case Route::kFloat: return JIX_anPrepEdgeListFloat(part, f.data(), n, nullptr, nullptr, 0, r);
    case Route::kDoubleOffset: return JIX_anPrepEdgeListDouble(part, d.data(), n, offset, nullptr, 0, r);
    case Route::kFloatMatrix: return JIX_anPrepEdgeListFloat(part, f.data(), n, nullptr, swap_xy, 0, r);
  }
  return nullptr;
}

TEST_F(Edge, RandomPolygonsMatchPixelCentresAndOutline) {
  for (const RefCase &c : kRefCases) {
    for (Route route : {Route::kFloat, Route::kDoubleOffset, Route::kFloatMatrix}) {
      SCOPED_TRACE(testing::Message() << c.name << ", route " << static_cast<int>(route));
      Mask m(kRefWidth, kRefHeight, JIX_AN_RULE_BOTH);
      JIX_AN_EDGE *pending = nullptr;
      for (size_t p = 0; p < c.parts.size(); ++p)
        Mask::merge(pending, prepare(c.parts[p], static_cast<int>(p), route, &m.raster));
      m.scan(pending);
      std::vector<std::string> want;
      for (const char *row : c.rows) {
        std::string s;
        for (const char *q = row; *q; ++q) s += ((*q - '0') & 3) ? '#' : '.';
        want.push_back(s);
      }
      EXPECT_EQ(m.picture(), want);
      // skimage's own outline (between rounded vertices) stays within a
      // pixel of the mask.
      for (int y = 0; y < kRefHeight; ++y)
        for (int x = 0; x < kRefWidth; ++x) {
          if (!((c.rows[y][x] - '0') & 4)) continue;
          bool near = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              int yy = y + dy, xx = x + dx;
              near |= yy >= 0 && yy < kRefHeight && xx >= 0 && xx < kRefWidth && m.at(xx, yy) == 255;
            }
          EXPECT_TRUE(near) << "perimeter pixel " << x << "," << y;
        }
    }
  }
}

}  // namespace

namespace {

// The fill of one line as the pairing rules read, by plain searches: the
// next edge of a part by walking on, the innermost open pair of a part by
// walking down the stack.
std::vector<unsigned char> plain_fill(const std::vector<JIX_AN_EDGE> &line, std::vector<unsigned char> row,
                                      const std::vector<unsigned char> &boundary, int rule) {
  const auto n = static_cast<std::ptrdiff_t>(line.size());
  const auto w = static_cast<int64_t>(row.size());
  auto next_of_part = [&](std::ptrdiff_t i) -> std::ptrdiff_t {
    for (std::ptrdiff_t j = i + 1; j < n; ++j)
      if (line[static_cast<size_t>(j)].part == line[static_cast<size_t>(i)].part) return j;
    return -1;
  };
  auto span = [&](int64_t a, int64_t b, bool clear) {
    for (int64_t c = std::max<int64_t>(a, 0); c <= std::min(b, w - 1); ++c)
      if (!((rule == JIX_AN_RULE_INTERIOR || clear) && boundary[static_cast<size_t>(c)]))
        row[static_cast<size_t>(c)] = clear ? 0 : 255;
  };
  struct Pair {
    std::ptrdiff_t open, close;  // close -1: the part has closed
  };
  std::vector<Pair> stack;
  if (n == 0 || next_of_part(0) < 0) return row;
  stack.push_back({0, next_of_part(0)});
  for (std::ptrdiff_t i = 0; i + 1 < n; ++i) {
    const std::ptrdiff_t j = i + 1;
    const JIX_AN_EDGE &cur = line[static_cast<size_t>(i)], &next = line[static_cast<size_t>(j)];
    if (!stack.empty())
      span(cur.x, next.x, (line[static_cast<size_t>(stack.back().open)].flags & JIX_AN_EDGE_HOLE) != 0);
    if (!stack.empty() && stack.back().close == j) {
      stack.pop_back();
      while (!stack.empty() && stack.back().close < 0) stack.pop_back();
      continue;
    }
    Pair *same = nullptr;
    for (size_t s = stack.size(); s-- > 0 && !same;)
      if (line[static_cast<size_t>(stack[s].open)].part == next.part) same = &stack[s];
    if (same && same->close >= 0) {
      same->close = -1;
    } else if (same) {
      same->open = j;
      same->close = next_of_part(j);
      if (same->close < 0) return row;
    } else {
      const std::ptrdiff_t c = next_of_part(j);
      if (c < 0) return row;
      stack.push_back({j, c});
    }
  }
  return row;
}

}  // namespace

// Lines of many parts, overlapping, nested and reopening, holes among them,
// part numbers dense, sparse and negative, more open parts than the
// pairing stack first holds: the fill is the plain pairing's, under rules 1
// and 2, over a row of set and clear pixels with boundary marks.
TEST_F(Edge, ManyPartsOnALinePairAsThePlainSearchesDo) {
  std::mt19937 gen(11015);
  const int64_t w = 300;
  struct Shape {
    int edges, parts;
    int32_t scale, offset;
  };
  for (const Shape shape : {Shape{12, 3, 1, 0}, Shape{400, 40, 1, 0}, Shape{400, 150, 1000003, -70000000},
                            Shape{3000, 1400, 1, 5}, Shape{3000, 2000, -7, 0}, Shape{60, 60, 1, 0}}) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<JIX_AN_EDGE> line(static_cast<size_t>(shape.edges));
      std::vector<int64_t> xs(line.size());
      for (int64_t &x : xs) x = std::uniform_int_distribution<int64_t>(-5, w + 5)(gen);
      std::sort(xs.begin(), xs.end());
      std::vector<unsigned char> row(static_cast<size_t>(w)), boundary(row.size());
      for (size_t c = 0; c < row.size(); ++c) row[c] = gen() % 2 ? 255 : 0, boundary[c] = gen() % 7 == 0;
      for (size_t i = 0; i < line.size(); ++i) {
        const auto p = static_cast<int32_t>(gen() % static_cast<unsigned>(shape.parts));
        line[i] = JIX_AN_EDGE{};
        line[i].x = xs[i];
        line[i].part = p * shape.scale + shape.offset;
        // Holes by part, as the region code lists them.
        line[i].flags = p % 3 == 0 ? JIX_AN_EDGE_HOLE : 0;
        line[i].next = i + 1 < line.size() ? &line[i + 1] : nullptr;
      }
      for (int rule : {JIX_AN_RULE_INTERIOR, JIX_AN_RULE_BOTH}) {
        SCOPED_TRACE(testing::Message() << shape.edges << " edges of " << shape.parts << " parts, trial " << trial
                                        << ", rule " << rule);
        std::vector<unsigned char> got = row, bound = boundary;
        JIX_AN_RASTER r{};
        r.width = w;
        r.height = 1;
        r.target = got.data();
        r.boundary = bound.data();
        r.rule = rule;
        r.mode = JIX_AN_MODE_MASK;
        r.single_row = 1;
        JIX_AN_BOX box{0, 0, w - 1, 0};
        JIX_AN_EDGE *head = line.data();
        JIX_anFillActiveEdges(0, &box, &head, &r);
        ASSERT_EQ(got, plain_fill(line, row, boundary, rule));
      }
    }
  }
}
