// COMPUTEMASK of self-crossing polygons against a straightforward scan kept
// here: the pending list by sorted insertion (a degenerate edge refused when
// the list holds one in its pixel), the active list walked row by row with
// the list routines, and each edge's run on a row grown one border at a
// time. Random polygons of up to a few hundred vertices, a freehand walk of
// tiny steps, vertices on pixel centres and borders; every rule, INTERIOR
// regions into a set mask, and the run lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dgraphics/raster/edge.hpp"
#include "host/tpool.hpp"
#include "ograph/roi/anroi.hpp"
#include "ograph/roi/roimask.hpp"
#include "support/call.hpp"
#include "support/objects.hpp"
#include "viz/simd/simd.hpp"

namespace {

int64_t ref_pixel(double v, float origin) {
  const double u = v - origin + 0.5;
  if (!(u >= -4503599627370496.0)) return -4503599627370496LL;
  if (u > 4503599627370496.0) return 4503599627370496LL;
  return static_cast<int64_t>(u);
}

bool ref_crosses(const JIX_AN_EDGE *e, double x, int64_t line, const JIX_AN_RASTER *r) {
  const double dx = static_cast<double>(e->x1) - e->x0;
  if (dx == 0) return false;
  const double t = (x - e->x0) / dx;
  if (!(t >= 0 && t <= 1)) return false;
  const double y = e->y0 + t * (static_cast<double>(e->y1) - e->y0);
  const double centre = static_cast<double>(line) + r->y_origin;
  return y > centre - 0.5 + 1e-8 && y < centre + 0.5 - 1e-8;
}

// The pixels of edge e on row k, into row (may be null) and boundary.
void ref_draw(const JIX_AN_EDGE *e, int64_t k, unsigned char *row, unsigned char *boundary, const JIX_AN_RASTER *r) {
  const int64_t w = r->width;
  int64_t lo, hi;
  if (e->flags & (JIX_AN_EDGE_HORIZ_RL | JIX_AN_EDGE_HORIZ_LR | JIX_AN_EDGE_DEGENERATE)) {
    if (k != e->y_top) return;
    lo = e->x_top;
    hi = ref_pixel(e->x1, r->x_origin);
  } else {
    if (k < e->y_top || k > e->y_bot) return;
    const int64_t c = jix::edge::column_on(e, k, r);
    lo = hi = c;
    if (e->x_top != e->x_bot) {
      const int64_t lo_end = std::min(e->x_top, e->x_bot), hi_end = std::max(e->x_top, e->x_bot);
      auto border = [&](int64_t col) { return static_cast<double>(col) + r->x_origin - 0.5; };
      if (lo > w && lo_end <= w - 1 && ref_crosses(e, border(w), k, r)) lo = w;
      while (lo > lo_end && lo > 0 && lo <= w && ref_crosses(e, border(lo), k, r)) --lo;
      if (hi < -1 && hi_end >= 0 && ref_crosses(e, border(0), k, r)) hi = -1;
      while (hi < hi_end && hi < w - 1 && hi >= -1 && ref_crosses(e, border(hi + 1), k, r)) ++hi;
    }
  }
  for (int64_t c = std::max<int64_t>(lo, 0); c <= std::min(hi, w - 1); ++c) {
    if (row) row[c] = 255;
    if (boundary) boundary[c] = 255;
  }
}

// The mask of the closed polygon (x[i], y[i]) as the plain scan makes it.
std::vector<unsigned char> ref_mask(const std::vector<float> &x, const std::vector<float> &y, int64_t w, int64_t h,
                                    int rule, bool hole, unsigned char background, const float centre[2] = nullptr) {
  std::vector<unsigned char> m(static_cast<size_t>(w * h), background), boundary(static_cast<size_t>(w), 0);
  JIX_AN_RASTER r{};
  if (centre) r.x_origin = centre[0], r.y_origin = centre[1];
  r.width = w;
  r.height = h;
  r.target = m.data();
  r.rule = rule;
  r.mode = JIX_AN_MODE_MASK;
  const bool listed = rule != JIX_AN_RULE_BOUNDARY;
  r.boundary = rule == JIX_AN_RULE_INTERIOR || (rule == JIX_AN_RULE_BOTH && hole) ? boundary.data() : nullptr;
  JIX_AN_EDGE *pending = nullptr;
  const size_t n = x.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t p = (i + n - 1) % n;
    JIX_AN_EDGE *e = JIX_anMakeEdge(nullptr, 1, 1, x[p], y[p], 0, x[i], y[i], 0, nullptr, nullptr, &r,
                                    listed ? &pending : nullptr);
    if (!e) continue;
    if (!listed) {
      for (int64_t k = 0; k < h; ++k) ref_draw(e, k, m.data() + k * w, nullptr, &r);
      jix::edge::free_edge(e);
      continue;
    }
    if (hole) e->flags |= JIX_AN_EDGE_HOLE;
    JIX_anInsertEdgeSorted(e, &pending);
  }
  if (!listed) return m;
  JIX_AN_BOX box{0, 0, w - 1, h - 1};
  JIX_AN_EDGE *active = nullptr, *horizontal = nullptr, *ended = nullptr;
  auto outline = [&](int64_t k) { return rule == JIX_AN_RULE_INTERIOR ? nullptr : m.data() + k * w; };
  for (int64_t k = 0; k < h; ++k) {
    if (k > 0) JIX_anActiveEdgesSetX(&active, k, &r);
    JIX_anUpdateActiveEdges(&pending, k, &active, &horizontal, &r);
    if (k == 0) {
      JIX_anDropEndedEdges(&active, 0, 0, &ended);
      JIX_anDropEndedEdges(&horizontal, 1, 0, nullptr);
      for (JIX_AN_EDGE *e = ended; e; e = e->next) ref_draw(e, 0, outline(0), r.boundary, &r);
      jix::edge::free_list(&ended);
    }
    for (JIX_AN_EDGE *e = active; e; e = e->next) ref_draw(e, k, outline(k), r.boundary, &r);
    for (JIX_AN_EDGE *e = horizontal; e; e = e->next) ref_draw(e, k, outline(k), r.boundary, &r);
    if (active) JIX_anFillActiveEdges(k, &box, &active, &r);
    std::fill(boundary.begin(), boundary.end(), 0);
    JIX_anFreeInactiveEdges(&active, k, &ended);
    if (k + 1 < h)
      for (JIX_AN_EDGE *e = ended; e; e = e->next) ref_draw(e, k + 1, outline(k + 1), r.boundary, &r);
    jix::edge::free_list(&ended);
    jix::edge::free_list(&horizontal);
  }
  jix::edge::free_list(&pending);
  jix::edge::free_list(&active);
  return m;
}

class RoiMaskScan : public jixtest::ObjectTest {
 protected:
  JIX_HVID region(const std::vector<float> &x, const std::vector<float> &y, bool interior) {
    const auto n = static_cast<JIX_MEMINT>(x.size());
    JIX_VPTR xs = nullptr, ys = nullptr;
    std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, n, JIX_ARR_FILL_NONE, &xs), x.data(), x.size() * sizeof(float));
    std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, n, JIX_ARR_FILL_NONE, &ys), y.data(), y.size() * sizeof(float));
    const JIX_HVID id = make({JIX_StrToSTRING("JIXANROI"), xs, ys});
    JIX_ANROI_INSTANCE *roi = JIX_anROIInstance(JIX_HeapVarHashFind(id));
    roi->type = JIX_ANROI_TYPE_POLYGON;
    if (interior) roi->flags |= JIX_ANROI_F_INTERIOR;
    return id;
  }
  // COMPUTEMASK of the region into w x h, as bytes (decoded from the run
  // list with run_length).
  static std::vector<unsigned char> mask(JIX_HVID id, int64_t w, int64_t h, int rule, int initialize,
                                         bool run_length, const float centre[2] = nullptr) {
    jixtest::Call call("JIXANROI::COMPUTEMASK");
    call.arg(call.own(JIX_GettmpObjRef(id)));
    JIX_VPTR dims = nullptr;
    auto *d = reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempVector(JIX_TYP_LONG64, 2, JIX_ARR_FILL_NONE, &dims));
    d[0] = w;
    d[1] = h;
    call.kw("DIMENSIONS", call.own(dims)).kw("MASK_RULE", call.own(JIX_GettmpLong(rule)));
    call.kw("INITIALIZE", call.own(JIX_GettmpLong(initialize)));
    if (run_length) call.kw("RUN_LENGTH", call.own(JIX_GettmpLong(1)));
    if (centre) {
      JIX_VPTR pc = nullptr;
      std::memcpy(JIX_MakeTempVector(JIX_TYP_FLOAT, 2, JIX_ARR_FILL_NONE, &pc), centre, 2 * sizeof(float));
      call.kw("PIXEL_CENTER", call.own(pc));
    }
    JIX_VPTR m = call.fun(jix::anroi_computemask);
    std::vector<unsigned char> out(static_cast<size_t>(w * h), 0);
    if (!(m->flags & JIX_VAR_ARRAY)) return out;
    if (run_length) {
      const auto *runs = reinterpret_cast<const JIX_ULONG *>(m->value.arr->data);
      for (JIX_MEMINT i = 0; i + 1 < m->value.arr->n_elts; i += 2)
        std::fill_n(out.begin() + runs[i + 1], runs[i], 255);
    } else {
      std::memcpy(out.data(), m->value.arr->data, out.size());
    }
    return out;
  }
  // The plain scan's masks of the polygon under rules 0, 1 and 2, then
  // those of it as an INTERIOR region into a set mask.
  static std::vector<std::vector<unsigned char>> expected(const std::vector<float> &x, const std::vector<float> &y,
                                                          int64_t w, int64_t h) {
    std::vector<std::vector<unsigned char>> want;
    for (int rule = 0; rule <= 2; ++rule) want.push_back(ref_mask(x, y, w, h, rule, false, 0));
    for (int rule = 0; rule <= 2; ++rule) want.push_back(ref_mask(x, y, w, h, rule, true, 255));
    return want;
  }
  void check(const char *what, const std::vector<float> &x, const std::vector<float> &y, int64_t w, int64_t h,
             const std::vector<std::vector<unsigned char>> &want) {
    const JIX_HVID plain = region(x, y, false), hole = region(x, y, true);
    for (int rule = 0; rule <= 2; ++rule) {
      SCOPED_TRACE(testing::Message() << what << ", " << x.size() << " vertices, rule " << rule);
      const auto i = static_cast<size_t>(rule);
      EXPECT_EQ(mask(plain, w, h, rule, 0, false), want[i]);
      EXPECT_EQ(mask(plain, w, h, rule, 0, true), want[i]);
      EXPECT_EQ(mask(hole, w, h, rule, 1, false), want[i + 3]);
    }
  }
  void check(const char *what, const std::vector<float> &x, const std::vector<float> &y, int64_t w, int64_t h) {
    check(what, x, y, w, h, expected(x, y, w, h));
  }
};

TEST_F(RoiMaskScan, SelfCrossingPolygonsAsThePlainScanDrawsThem) {
  std::mt19937 gen(110);
  std::uniform_real_distribution<float> u(0, 1);
  for (int n : {3, 4, 7, 40, 300}) {
    for (auto [w, h] : {std::pair<int64_t, int64_t>{40, 30}, {23, 700}}) {
      std::vector<float> x(static_cast<size_t>(n)), y(x.size());
      for (size_t i = 0; i < x.size(); ++i) x[i] = u(gen) * float(w + 8) - 4, y[i] = u(gen) * float(h + 8) - 4;
      check("random", x, y, w, h);
      // On pixel centres and on borders: many edges share a column.
      for (size_t i = 0; i < x.size(); ++i) x[i] = std::floor(x[i]), y[i] = std::floor(y[i]);
      check("centres", x, y, w, h);
      for (size_t i = 0; i < x.size(); ++i) x[i] += 0.5f, y[i] -= 0.5f;
      check("borders", x, y, w, h);
    }
  }
  // A freehand walk: many vertices per pixel, repeated degenerate edges.
  std::vector<float> x(2000), y(2000);
  float px = 20, py = 15;
  for (size_t i = 0; i < x.size(); ++i) {
    const float a = u(gen) * 6.2831853f;
    px += 0.3f * std::cos(a), py += 0.3f * std::sin(a);
    x[i] = px, y[i] = py;
  }
  check("freehand", x, y, 40, 30);
}

// The boundary runs of the lines that settle are worked out on vectors:
// on every instruction set, with pixel centres off the pixels' corners, the
// masks are the plain scan's (random polygons, steep and shallow edges
// crossing many lines, vertices on centres and borders).
TEST_F(RoiMaskScan, EveryInstructionSetAndPixelCentreAsThePlainScan) {
  std::mt19937 gen(1103);
  std::uniform_real_distribution<float> u(0, 1);
  const int64_t w = 97, h = 150;
  const float centres[][2] = {{0, 0}, {0.25f, -0.75f}, {0.5f, 0.5f}, {-3.125f, 7.0f}};
  struct Polygon {
    std::vector<float> x, y;
  };
  std::vector<Polygon> polygons;
  for (int n : {5, 60, 400}) {
    Polygon p;
    for (int i = 0; i < n; ++i) p.x.push_back(u(gen) * float(w + 10) - 5), p.y.push_back(u(gen) * float(h + 10) - 5);
    polygons.push_back(p);
    for (float &v : p.x) v = std::floor(v) + (n % 2 ? 0.5f : 0.0f);
    for (float &v : p.y) v = std::floor(v);
    polygons.push_back(p);
  }
  for (const float *centre : centres) {
    for (const Polygon &p : polygons) {
      const JIX_HVID id = region(p.x, p.y, false);
      std::vector<unsigned char> want[3];
      for (int rule = 0; rule <= 2; ++rule) want[rule] = ref_mask(p.x, p.y, w, h, rule, false, 0, centre);
      for (const char *target : jix::simd_targets()) {
        ASSERT_TRUE(jix::simd_force_target(target));
        for (int rule = 0; rule <= 2; ++rule) {
          SCOPED_TRACE(testing::Message() << target << ", " << p.x.size() << " vertices, rule " << rule
                                          << ", centre " << centre[0] << "," << centre[1]);
          EXPECT_EQ(mask(id, w, h, rule, 0, false, centre), want[rule]);
        }
      }
      jix::simd_force_target(nullptr);
    }
  }
}

// Rows scanned on 1, 2 and 15 threads come out as the plain scan draws
// them: polygons with enough crossings for the pool to share their bands
// (random vertices over a tall mask, and the same on pixel centres, with
// flat and repeated edges), under every rule, as a mask and as a run list,
// INTERIOR into a set mask.
TEST_F(RoiMaskScan, MasksOnThePoolAsOnOneThread) {
  struct Restore {
    int n;
    ~Restore() { JIX_ThreadPoolInit(n); }
  } restore{jix::tpool_nthreads()};
  std::mt19937 gen(1102);
  std::uniform_real_distribution<float> u(0, 1);
  const int64_t w = 61, h = 800;
  std::vector<float> x(1500), y(x.size()), cx(x.size()), cy(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = u(gen) * float(w + 6) - 3, y[i] = u(gen) * float(h + 6) - 3;
    cx[i] = std::floor(x[i]), cy[i] = std::floor(y[i]);
  }
  const auto want = expected(x, y, w, h), want_centres = expected(cx, cy, w, h);
  for (int threads : {1, 2, 15}) {
    JIX_ThreadPoolInit(threads);
    SCOPED_TRACE(testing::Message() << threads << " threads");
    check("random, pool", x, y, w, h, want);
    check("centres, pool", cx, cy, w, h, want_centres);
  }
  // Far more vertices than the plain scan could take, into a small mask
  // (every thread of 15 gets bands): as on one thread.
  std::vector<float> bx(60000), by(bx.size());
  for (size_t i = 0; i < bx.size(); ++i) bx[i] = u(gen) * 104 - 2, by[i] = u(gen) * 104 - 2;
  JIX_ThreadPoolInit(1);
  const JIX_HVID big = region(bx, by, false);
  std::vector<std::vector<unsigned char>> one;
  for (int rule = 0; rule <= 2; ++rule)
    for (bool runs : {false, true}) one.push_back(mask(big, 100, 100, rule, 0, runs));
  for (int threads : {2, 15}) {
    JIX_ThreadPoolInit(threads);
    size_t i = 0;
    for (int rule = 0; rule <= 2; ++rule)
      for (bool runs : {false, true}) {
        SCOPED_TRACE(testing::Message() << "60000 vertices, " << threads << " threads, rule " << rule);
        EXPECT_EQ(mask(big, 100, 100, rule, 0, runs), one[i++]);
      }
  }
}

}  // namespace
