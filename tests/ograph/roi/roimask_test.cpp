// The kernels of region masks and meshes from native code: the symmetric
// line and its plot routines, plane crossings, the growth of crossing and
// run lists, the crossing order, the connectivity area, the tiling of one
// pair of outlines with its caps, the offset order of member records, and
// the split of a group by plane direction.
#include "ograph/roi/roimask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "ograph/roi/anroi.hpp"
#include "ograph/roi/anroigroup.hpp"
#include "ograph/roi/roigroupmask.hpp"
#include "ograph/roi/roimesh.hpp"
#include "runtime/containers/container.hpp"
#include "support/statements.hpp"

namespace {

using Pixels = std::set<std::pair<JIX_LONG64, JIX_LONG64>>;

void collect(JIX_LONG64 a, JIX_LONG64 b, int swapped, void *target) {
  static_cast<Pixels *>(target)->insert(swapped ? std::make_pair(b, a) : std::make_pair(a, b));
}

Pixels line(JIX_LONG64 x0, JIX_LONG64 y0, JIX_LONG64 x1, JIX_LONG64 y1) {
  Pixels p;
  JIX_anDoubleStepLine(x0, y0, x1, y1, collect, &p);
  return p;
}

struct LineCase {
  JIX_LONG64 x0, y0, x1, y1;
};

// One pixel per unit of the major axis, both ends included, each within
// half a pixel of the ideal line, and the same pixels either way round.
TEST(RoiMaskLine, PixelsOfTheSymmetricLine) {
  const LineCase cases[] = {{0, 0, 7, 3},  {0, 0, 3, 7}, {5, 5, -2, 1}, {0, 0, 0, 0},   {0, 0, 6, 6},
                            {0, 0, 6, -6}, {2, 3, 2, 9}, {0, 0, 10, 1}, {-4, 2, 9, -3}, {3, 1, 4, 12}};
  for (const LineCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    const Pixels p = line(c.x0, c.y0, c.x1, c.y1);
    const JIX_LONG64 dx = c.x1 - c.x0, dy = c.y1 - c.y0;
    const bool steep = std::llabs(dy) > std::llabs(dx);
    EXPECT_EQ(p.size(), static_cast<size_t>(std::max(std::llabs(dx), std::llabs(dy)) + 1));
    EXPECT_TRUE(p.count({c.x0, c.y0}));
    EXPECT_TRUE(p.count({c.x1, c.y1}));
    std::set<JIX_LONG64> major;
    for (const auto &[x, y] : p) {
      major.insert(steep ? y : x);
      if (dx == 0 && dy == 0) continue;
      // Distance along the minor axis from the ideal line.
      const double off = steep ? (x - (c.x0 + double(dx) * double(y - c.y0) / double(dy)))
                               : (y - (c.y0 + double(dy) * double(x - c.x0) / double(dx)));
      EXPECT_LE(std::fabs(off), 0.5) << x << "," << y;
    }
    EXPECT_EQ(major.size(), p.size());
    EXPECT_EQ(line(c.x1, c.y1, c.x0, c.y0), p);
  }
}

TEST(RoiMaskLine, PlotRoutinesKeepToTheirTarget) {
  unsigned char mask[4 * 3] = {};
  JIX_AN_PLOT_MASK whole{mask, 4, 3};
  JIX_anPlotMaskPixel(1, 2, 0, &whole);  // (1, 2)
  JIX_anPlotMaskPixel(1, 3, 1, &whole);  // swapped: (3, 1)
  JIX_anPlotMaskPixel(4, 0, 0, &whole);  // outside
  JIX_anPlotMaskPixel(0, -1, 0, &whole);
  JIX_anPlotMaskPixel(3, 0, 1, &whole);  // swapped: (0, 3), outside
  std::vector<int> set;
  for (int i = 0; i < 12; ++i)
    if (mask[i]) set.push_back(i);
  EXPECT_EQ(set, (std::vector<int>{3 + 1 * 4, 1 + 2 * 4}));
  EXPECT_EQ(mask[9], 255);

  unsigned char row[5] = {};
  JIX_AN_PLOT_LINE one{row, 5, 2};
  JIX_anPlotLinePixel(3, 2, 0, &one);
  JIX_anPlotLinePixel(2, 1, 1, &one);  // swapped: (1, 2)
  JIX_anPlotLinePixel(3, 1, 0, &one);  // another row
  JIX_anPlotLinePixel(5, 2, 0, &one);  // outside
  EXPECT_EQ(std::vector<int>(row, row + 5), (std::vector<int>{0, 255, 0, 255, 0}));
}

struct CrossingCase {
  double p0[3], p1[3], level;
  int kind;
  double out[3];  // for kinds 1 and 2
};

TEST(RoiMaskCrossing, KindsOfASegmentAgainstTheLevel) {
  const CrossingCase cases[] = {{{0, 0, -1}, {4, 2, 1}, 0, 1, {2, 1, 0}}, {{0, 0, -1}, {4, 2, 3}, 0, 1, {1, 0.5, 0}},
                                {{1, 2, 0}, {4, 2, 3}, 0, 2, {1, 2, 0}},  {{1, 2, -3}, {4, 5, 0}, 0, 3, {0, 0, 0}},
                                {{1, 2, 0}, {4, 5, 0}, 0, 0, {0, 0, 0}},  {{0, 0, 1}, {4, 2, 3}, 0, 0, {0, 0, 0}},
                                {{0, 0, 3}, {4, 2, 1}, 2, 1, {2, 1, 2}},  {{0, 0, 5}, {0, 0, 5}, 5, 0, {0, 0, 0}}};
  for (const CrossingCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.p0[2] << " .. " << c.p1[2] << " at " << c.level);
    double out[3] = {-9, -9, -9};
    EXPECT_EQ(JIX_anROIPlaneCrossingDouble(c.p0, c.p1, out, c.level), c.kind);
    float f0[3], f1[3], fo[3] = {-9, -9, -9};
    for (int k = 0; k < 3; ++k) f0[k] = float(c.p0[k]), f1[k] = float(c.p1[k]);
    EXPECT_EQ(JIX_anROIPlaneCrossingFloat(f0, f1, fo, c.level), c.kind);
    if (c.kind == 1 || c.kind == 2)
      for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(out[k], c.out[k]);
        EXPECT_FLOAT_EQ(fo[k], float(c.out[k]));
      }
    else
      EXPECT_EQ(out[0], -9);
  }
}

class RoiMaskRuntime : public jixtest::StatementTest {};

// The crossing list starts with room for one point and doubles.
TEST_F(RoiMaskRuntime, CrossingListsGrowByDoubling) {
  double *list = nullptr;
  JIX_MEMINT count = 0, capacity = 0;
  std::vector<JIX_MEMINT> capacities;
  for (int i = 0; i < 9; ++i) {
    const double p[3] = {double(i), 10.0 + i, 20.0 + i};
    JIX_anROIAppendPointDouble(p, &list, &count, &capacity);
    capacities.push_back(capacity);
  }
  EXPECT_EQ(capacities, (std::vector<JIX_MEMINT>{3, 6, 12, 12, 24, 24, 24, 24, 48}));
  ASSERT_EQ(count, 27);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(list[3 * i + 1], 10.0 + i);
  JIX_MemFree(list, "test", MSG_RET);

  float *flist = nullptr;
  count = capacity = 0;
  for (int i = 0; i < 5; ++i) {
    const float p[3] = {float(i), 0.5f, -1.0f};
    JIX_anROIAppendPointFloat(p, &flist, &count, &capacity);
  }
  EXPECT_EQ(capacity, 24);
  EXPECT_EQ(flist[12], 4.0f);
  JIX_MemFree(flist, "test", MSG_RET);
}

// The run list grows by 4096 elements and keeps every pair; a row is
// encoded as its runs of non-zero bytes and then cleared.
TEST_F(RoiMaskRuntime, RunListsGrowAndRowsEncode) {
  JIX_AN_RLE rle{};
  rle.data = reinterpret_cast<JIX_ULONG *>(JIX_MakeTempVector(JIX_TYP_ULONG, 4096, JIX_ARR_FILL_NONE, &rle.var));
  rle.capacity = 4096;
  for (JIX_ULONG i = 0; i < 5000; ++i) JIX_anROIRunLengthAppend(&rle, i + 1, 3 * i);
  EXPECT_EQ(rle.count, 10000);
  EXPECT_EQ(rle.capacity, 12288);
  EXPECT_EQ(rle.var->value.arr->n_elts, 12288);
  bool kept = true;
  for (JIX_ULONG i = 0; i < 5000; ++i) kept = kept && rle.data[2 * i] == i + 1 && rle.data[2 * i + 1] == 3 * i;
  EXPECT_TRUE(kept);

  rle.count = 0;
  unsigned char row[8] = {0, 255, 255, 0, 7, 0, 0, 255};
  JIX_anROIRunLengthLine(&rle, row, 8, 3);
  EXPECT_EQ(std::vector<JIX_ULONG>(rle.data, rle.data + rle.count), (std::vector<JIX_ULONG>{2, 25, 1, 28, 1, 31}));
  EXPECT_EQ(std::vector<int>(row, row + 8), std::vector<int>(8, 0));
  JIX_anROIRunLengthLine(&rle, row, 8, 4);
  EXPECT_EQ(rle.count, 6);
  JIX_Deltmp(rle.var);
}

TEST(RoiMaskCrossing, SortRecordsCompareByKey) {
  std::vector<JIX_AN_CROSSING_KEY> keys = {{0, 0.0}, {3, -2.5}, {6, 4.0}, {9, -2.5}, {12, 1.0}};
  std::stable_sort(keys.begin(), keys.end(), [](const JIX_AN_CROSSING_KEY &a, const JIX_AN_CROSSING_KEY &b) {
    return JIX_anCompareCrossingKeys(&a, &b) < 0;
  });
  std::vector<JIX_LONG64> order;
  for (const auto &k : keys) order.push_back(k.index);
  EXPECT_EQ(order, (std::vector<JIX_LONG64>{3, 9, 0, 12, 6}));
  EXPECT_EQ(JIX_anCompareCrossingKeys(&keys[0], &keys[1]), 0);
}

// Four crossings of a closed polygon along an anti-diagonal, given in an
// order that puts the two arms of a U apart: they are joined along the line.
TEST_F(RoiMaskRuntime, CrossingsJoinAlongTheLine) {
  unsigned char mask[10 * 10] = {};
  JIX_AN_RASTER r{};
  r.width = r.height = 10;
  r.target = mask;
  r.rule = JIX_AN_RULE_BOTH;
  const double list[] = {6, 4, 0, 4, 6, 0, 2, 8, 0, 8, 2, 0};
  const double origin[3] = {0, 0, 0};
  JIX_anROIMaskCrossingsDouble(list, 12, origin, &r, JIX_ANROI_TYPE_POLYGON, -1);
  Pixels set;
  for (int i = 0; i < 100; ++i)
    if (mask[i]) set.insert({i % 10, i / 10});
  EXPECT_EQ(set, (Pixels{{2, 8}, {3, 7}, {4, 6}, {6, 4}, {7, 3}, {8, 2}}));
  // Row by row into the one-row buffer, the same pixels.
  unsigned char buf[10];
  r.target = buf;
  r.single_row = 1;
  for (JIX_LONG64 k = 0; k < 10; ++k) {
    std::fill(buf, buf + 10, 0);
    JIX_anROIMaskCrossingsDouble(list, 12, origin, &r, JIX_ANROI_TYPE_POLYGON, k);
    for (int c = 0; c < 10; ++c) EXPECT_EQ(buf[c], mask[c + 10 * k]) << c << "," << k;
  }
}

TEST_F(RoiMaskRuntime, ConnectivityArea) {
  const double v[] = {0, 0, 0, 2, 0, 0, 2, 3, 0, 0, 3, 0, 5, 5, 5};
  const JIX_LONG square[] = {4, 0, 1, 2, 3};
  EXPECT_DOUBLE_EQ(JIX_anConnAreaDouble(v, square, 5), 6.0);
  const JIX_LONG parts[] = {3, 0, 1, 2, 2, 0, 4, 1, 4, 3, 0, 2, 3, -1, 3, 0, 1, 2};
  EXPECT_DOUBLE_EQ(JIX_anConnAreaDouble(v, parts, 18), 6.0);  // a segment and a point add nothing
  const JIX_LONG past[] = {3, 0, 1, 2, 4, 0, 1, 2};
  EXPECT_DOUBLE_EQ(JIX_anConnAreaDouble(v, past, 8), 3.0);
  EXPECT_EQ(jix::error_state_code(), JIX_M_CLIP_BADCONN);
  const float vf[] = {0, 0, 0, 2, 0, 0, 2, 3, 0, 0, 3, 0};
  EXPECT_DOUBLE_EQ(JIX_anConnAreaFloat(vf, square, 5), 6.0);
}

// A triangle below a square: a band of 3 + 4 triangles of least area,
// numbered from the base; the caps add n - 2 triangles each, the upper one
// turned round and numbered after the lower outline.
TEST_F(RoiMaskRuntime, TileOnePairWithCaps) {
  const double tri[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const double sq[] = {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
  JIX_LONG *conn = nullptr;
  JIX_MEMINT len = 0;
  const double band = JIX_anROIGroupTileDouble(3, tri, 4, sq, 0, 10, &conn, &len);
  ASSERT_EQ(len, 28);
  for (JIX_MEMINT t = 0; t < len; t += 4) {
    EXPECT_EQ(conn[t], 3);
    for (int k = 1; k < 4; ++k) {
      EXPECT_GE(conn[t + k], 10);
      EXPECT_LT(conn[t + k], 17);
    }
  }
  // The area of the kept band is the least of all starts.
  double least = 1e300;
  for (int s = 0; s < 4; ++s) {
    double rotated[12];
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k) rotated[3 * i + k] = sq[3 * ((i + s) % 4) + k];
    JIX_LONG *c = nullptr;
    JIX_MEMINT l = 0;
    const double a = JIX_anROIGroupTileDouble(3, tri, 4, rotated, 0, 0, &c, &l);
    JIX_MemFree(c, "test", MSG_RET);
    least = std::min(least, a);
  }
  EXPECT_NEAR(band, least, 1e-12);
  JIX_MemFree(conn, "test", MSG_RET);

  const double capped =
      JIX_anROIGroupTileDouble(3, tri, 4, sq, JIX_ANROI_TILE_CAP_UPPER | JIX_ANROI_TILE_CAP_LOWER, 0, &conn, &len);
  ASSERT_EQ(len, 28 + 4 * (2 + 1));
  EXPECT_NEAR(capped, band + 1.0 + 0.5, 1e-12);
  for (JIX_MEMINT t = 28; t < 36; t += 4)
    for (int k = 1; k < 4; ++k) EXPECT_GE(conn[t + k], 3);  // the square's cap: after the triangle
  for (int k = 1; k < 4; ++k) EXPECT_LT(conn[36 + k], 3);   // the triangle's cap
  JIX_MemFree(conn, "test", MSG_RET);

  // A cap over an outline that crosses itself fails the pair.
  const double bow[] = {0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
  EXPECT_EQ(JIX_anROIGroupTileDouble(3, tri, 4, bow, JIX_ANROI_TILE_CAP_UPPER, 0, &conn, &len), 0.0);
  EXPECT_EQ(conn, nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(jix::error_state_code(), JIX_M_ROI_SELFINT);
}

// Decreasing oriented offset: from the lowest slice to the highest along
// the reference's normal, a member of opposite normal in its place.
TEST(RoiMeshOrder, MembersSortByOrientedOffset) {
  JIX_ANROI_INSTANCE a{}, b{}, c{}, d{};
  const double planes[4][4] = {{0, 0, 1, -2}, {0, 0, -1, 1}, {0, 0, 1, 0}, {0, 0, -1, -3}};
  JIX_ANROI_INSTANCE *recs[] = {&a, &b, &c, &d};
  for (int i = 0; i < 4; ++i) std::copy(planes[i], planes[i] + 4, recs[i]->plane);
  JIX_anSetROIOffsetReference(&a);
  std::stable_sort(recs, recs + 4,
                   [](JIX_ANROI_INSTANCE *p, JIX_ANROI_INSTANCE *q) { return JIX_anCompareROIOffsets(&p, &q) < 0; });
  // z = -3, 0, 1, 2.
  EXPECT_EQ(recs[0], &d);
  EXPECT_EQ(recs[1], &c);
  EXPECT_EQ(recs[2], &b);
  EXPECT_EQ(recs[3], &a);
  JIX_anSetROIOffsetReference(nullptr);
}

// The split holds one sub-group per plane direction, in list order, and
// leaves the members alone when it is freed.
TEST_F(RoiMaskRuntime, SplitByPlaneDirection) {
  run("g = obj_new('JIXanROIGroup')");
  run("g->add, obj_new('JIXanROI', [0, 1, 1], [0, 0, 1], TYPE=2)");
  run("g->add, obj_new('JIXanROI', [5, 5, 5], [0, 1, 1], [0, 0, 1], TYPE=2)");
  run("g->add, obj_new('JIXanROI', [0, 2, 2], [0, 0, 2], [3, 3, 3], TYPE=2, /DOUBLE)");
  JIX_VPTR g = JIX_GetVarAddr("G");
  ASSERT_NE(g, nullptr);
  JIX_HEAPVAR *group = JIX_HeapVarHashFind(g->value.hvid);
  ASSERT_NE(group, nullptr);
  const JIX_MEMINT heap_before = JIX_HeapVarNum();
  JIX_HEAPVAR *partition = JIX_anROIGroupSplitByNormal(group);
  ASSERT_NE(partition, nullptr);
  std::vector<std::vector<double>> subgroups;  // the z of each member's first vertex... its d
  JIX_HVID it = 0;
  JIX_MEMINT count = 0;
  while (JIX_ANROI_INSTANCE **recs = JIX_anROIGroupNextSubgroup(partition, &it, &count)) {
    std::vector<double> ds;
    for (JIX_MEMINT i = 0; i < count; ++i) ds.push_back(recs[i] ? std::fabs(recs[i]->plane[3]) : -1);
    subgroups.push_back(ds);
    JIX_MemFree(recs, "ROI sub-group", MSG_RET);
  }
  EXPECT_EQ(it, JIX_ANROI_SPLIT_END);
  EXPECT_EQ(JIX_anROIGroupNextSubgroup(partition, &it, &count), nullptr);
  ASSERT_EQ(subgroups.size(), 2u);
  EXPECT_EQ(subgroups[0].size(), 2u);
  EXPECT_NEAR(subgroups[0][0], 0.0, 1e-12);
  EXPECT_NEAR(subgroups[0][1], 3.0, 1e-12);
  ASSERT_EQ(subgroups[1].size(), 1u);
  EXPECT_NEAR(subgroups[1][0], 5.0, 1e-12);
  // The partition, its sub-groups and their nodes are all gone.
  EXPECT_GT(JIX_HeapVarNum(), heap_before);
  JIX_anROIGroupFreeSplit(partition);
  EXPECT_EQ(JIX_HeapVarNum(), heap_before);
  EXPECT_EQ(number("print, g->count()"), 3);
  EXPECT_EQ(number("print, total(obj_valid(g->get(/ALL)))"), 3);
  run("obj_destroy, g");
}

}  // namespace
