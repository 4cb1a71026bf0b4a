// The smooth fill of TRIGRID: per-node estimates of the first and second
// partial derivatives from the neighbours in the triangulation, the bivariate
// quintic of each triangle that joins its neighbours with continuous first
// derivatives, and the extrapolation of the surface outside a boundary
// polygon over the rest of the grid rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "compiler/interp/executive.hpp"
#include "geometry/gridding/grid.hpp"

namespace jix::grid {
namespace {

using nrdrv::Temps;

// ---- Neighbour lists ----

struct Neighbour {
  int32_t index;
  Neighbour *next;
};

// Each node's neighbours in the triangles, once each, by ascending index.
// Nodes whose value fails the tests have no list and are in none.
class NeighbourLists {
 public:
  NeighbourLists(const Nodes &nodes, const int32_t *tri, JIX_MEMINT ntri, Neighbour **heads, Temps &t)
      : heads_(heads), pool_(12 * std::max<JIX_MEMINT>(nodes.n, 1), 6 * std::max<JIX_MEMINT>(nodes.n, 1), t) {
    std::fill_n(heads_, nodes.n, nullptr);
    for (JIX_MEMINT k = 0; k < ntri; ++k) {
      const int32_t *v = tri + 3 * k;
      for (int c = 0; c < 3; ++c) {
        if (!nodes.tests.passes(nodes.z[v[c]])) continue;
        for (int o : {(c + 1) % 3, (c + 2) % 3})
          if (v[o] != v[c] && nodes.tests.passes(nodes.z[v[o]])) insert(v[c], v[o]);
      }
    }
  }
  const Neighbour *of(JIX_MEMINT j) const { return heads_[j]; }

 private:
  void insert(int32_t node, int32_t other) {
    Neighbour **at = &heads_[node];
    while (*at && (*at)->index < other) at = &(*at)->next;
    if (*at && (*at)->index == other) return;
    Neighbour *r = pool_.get();
    r->index = other;
    r->next = *at;
    *at = r;
  }

  Neighbour **heads_;
  nrdrv::ScratchFreeList<Neighbour> pool_;
};

// ---- Derivative estimates ----

class Estimator {
 public:
  Estimator(const Nodes &nodes, const NeighbourLists &lists) : nd_(nodes), lists_(lists) {}

  // Estimates g1 = dF/dx and g2 = dF/dy by Gauss-Seidel sweeps of weighted
  // corrections; false when 100 sweeps do not bring the largest relative
  // change down to 1e-6. Nodes whose data fail the value tests are skipped.
  bool iterate(const double *f, double *g1, double *g2) const {
    std::fill_n(g1, nd_.n, 0.0);
    std::fill_n(g2, nd_.n, 0.0);
    for (int sweep = 0; sweep < 100; ++sweep) {
      double change = 0;
      for (JIX_MEMINT j = 0; j < nd_.n; ++j) {
        if (!nd_.tests.passes(nd_.z[j])) continue;
        double sxx = 0, sxy = 0, syy = 0, rx = 0, ry = 0;
        for (const Neighbour *e = lists_.of(j); e; e = e->next) {
          const int32_t k = e->index;
          const double dx = nd_.x[k] - nd_.x[j], dy = nd_.y[k] - nd_.y[j], d2 = dx * dx + dy * dy;
          if (d2 == 0) continue;  // a coincident node says nothing of the slope
          const double w = 1 / (d2 * std::sqrt(d2));
          sxx += w * dx * dx;
          sxy += w * dx * dy;
          syy += w * dy * dy;
          const double h = w * (1.5 * (f[k] - f[j]) - (g1[j] + 0.5 * g1[k]) * dx - (g2[j] + 0.5 * g2[k]) * dy);
          rx += h * dx;
          ry += h * dy;
        }
        const double det = sxx * syy - sxy * sxy;
        if (det == 0) continue;
        const double d1 = (syy * rx - sxy * ry) / det, d2 = (sxx * ry - sxy * rx) / det;
        change = std::max({change, std::fabs(d1) / (g1[j] != 0 ? std::fabs(g1[j]) : 1),
                           std::fabs(d2) / (g2[j] != 0 ? std::fabs(g2[j]) : 1)});
        g1[j] += d1;
        g2[j] += d2;
      }
      if (change <= 1e-6) return true;
    }
    return false;
  }

  // The slopes of the least-squares plane F = c + g1 dx + g2 dy over each
  // node's neighbours; zero where the fit is singular.
  void least_squares(const double *f, double *g1, double *g2) const {
    for (JIX_MEMINT j = 0; j < nd_.n; ++j) {
      if (!nd_.tests.passes(nd_.z[j])) continue;
      double m[9] = {}, rhs[3] = {};
      for (const Neighbour *e = lists_.of(j); e; e = e->next) {
        const int32_t k = e->index;
        const double dx = nd_.x[k] - nd_.x[j], dy = nd_.y[k] - nd_.y[j];
        m[0] += dx * dx;
        m[1] += dx * dy;
        m[2] += dx;
        m[4] += dy * dy;
        m[5] += dy;
        m[8] += 1;
        rhs[0] += f[k] * dx;
        rhs[1] += f[k] * dy;
        rhs[2] += f[k];
      }
      m[3] = m[1];
      m[6] = m[2];
      m[7] = m[5];
      double row[3], col[3], sol[3];
      JIX_LONG64 perm[3];
      if (JIX_InvertDouble(m, row, col, perm, 3) == 1) {
        g1[j] = g2[j] = 0;
        continue;
      }
      JIX_MatrixMultiplyDouble(1, 3, 3, rhs, m, sol);
      g1[j] = sol[0];
      g2[j] = sol[1];
    }
  }

 private:
  const Nodes &nd_;
  const NeighbourLists &lists_;
};

}  // namespace

Derivatives estimate_derivatives(const Nodes &nodes, const int32_t *tri, JIX_MEMINT ntri, Temps &t,
                                 bool least_squares) {
  // One block: six arrays of doubles and the list heads.
  const JIX_MEMINT n = nodes.n;
  char *block = nrdrv::scratch<char>(56 * std::max<JIX_MEMINT>(n, 1), t);
  auto *d = reinterpret_cast<double *>(block);
  Derivatives r{d, d + n, d + 2 * n, d + 3 * n, d + 4 * n};
  double *work = d + 5 * n;
  auto **heads = reinterpret_cast<Neighbour **>(block + 48 * n);
  Temps pool;  // the neighbour records, released when the estimates are done
  const NeighbourLists lists(nodes, tri, ntri, heads, pool);
  const Estimator est(nodes, lists);
  const bool ok = !least_squares && est.iterate(nodes.z, r.zx, r.zy) && est.iterate(r.zx, r.zxx, r.zxy) &&
                  est.iterate(r.zy, work, r.zyy);
  if (!ok) {
    for (double *a : {r.zx, r.zy, r.zxx, r.zxy, work, r.zyy}) std::fill_n(a, n, 0.0);
    est.least_squares(nodes.z, r.zx, r.zy);
    est.least_squares(r.zx, r.zxx, r.zxy);
    est.least_squares(r.zy, work, r.zyy);
  }
  for (JIX_MEMINT j = 0; j < n; ++j) r.zxy[j] = (r.zxy[j] + work[j]) * 0.5;
  return r;
}

// ---- The quintic of a triangle ----

bool make_quintic(const double *x, const double *y, const double *z, const double (*pd)[5], Quintic &q) {
  // Edge vectors: eu = P0->P1 = (a, c), ev = P0->P2 = (b, d).
  const double a = x[1] - x[0], b = x[2] - x[0], c = y[1] - y[0], d = y[2] - y[0];
  const double dlt = a * d - b * c;
  if (dlt == 0 || !std::isfinite(dlt)) return false;
  q.x0 = x[0];
  q.y0 = y[0];
  q.ap = d / dlt;
  q.bp = -b / dlt;
  q.cp = -c / dlt;
  q.dp = a / dlt;
  // The derivatives at the vertices in u and v.
  double zu[3], zv[3], zuu[3], zuv[3], zvv[3];
  for (int k = 0; k < 3; ++k) {
    const double zx = pd[k][0], zy = pd[k][1], zxx = pd[k][2], zxy = pd[k][3], zyy = pd[k][4];
    zu[k] = a * zx + c * zy;
    zv[k] = b * zx + d * zy;
    zuu[k] = a * a * zxx + 2 * a * c * zxy + c * c * zyy;
    zuv[k] = a * b * zxx + (a * d + b * c) * zxy + c * d * zyy;
    zvv[k] = b * b * zxx + 2 * b * d * zxy + d * d * zyy;
  }
  auto &p = q.p;
  for (auto &r : p) std::fill(std::begin(r), std::end(r), 0.0);
  p[0][0] = z[0];
  p[1][0] = zu[0];
  p[0][1] = zv[0];
  p[2][0] = 0.5 * zuu[0];
  p[1][1] = zuv[0];
  p[0][2] = 0.5 * zvv[0];
  // Along v = 0 and u = 0: the quintic Hermite polynomials of the edges.
  double h1 = z[1] - p[0][0] - p[1][0] - p[2][0], h2 = zu[1] - p[1][0] - zuu[0], h3 = zuu[1] - zuu[0];
  p[3][0] = 10 * h1 - 4 * h2 + 0.5 * h3;
  p[4][0] = -15 * h1 + 7 * h2 - h3;
  p[5][0] = 6 * h1 - 3 * h2 + 0.5 * h3;
  h1 = z[2] - p[0][0] - p[0][1] - p[0][2];
  h2 = zv[2] - p[0][1] - zvv[0];
  h3 = zvv[2] - zvv[0];
  p[0][3] = 10 * h1 - 4 * h2 + 0.5 * h3;
  p[0][4] = -15 * h1 + 7 * h2 - h3;
  p[0][5] = 6 * h1 - 3 * h2 + 0.5 * h3;
  // The derivative normal to each of those edges is cubic along it.
  const double lu2 = a * a + c * c, lv2 = b * b + d * d, uv = a * b + c * d;
  p[4][1] = 5 * uv / lu2 * p[5][0];
  p[1][4] = 5 * uv / lv2 * p[0][5];
  h1 = zv[1] - p[0][1] - p[1][1] - p[4][1];
  h2 = zuv[1] - p[1][1] - 4 * p[4][1];
  p[2][1] = 3 * h1 - h2;
  p[3][1] = -2 * h1 + h2;
  h1 = zu[2] - p[1][0] - p[1][1] - p[1][4];
  h2 = zuv[2] - p[1][1] - 4 * p[1][4];
  p[1][2] = 3 * h1 - h2;
  p[1][3] = -2 * h1 + h2;
  // And along the third edge P1->P2 (es = ev - eu). The terms are the sines
  // and cosines of the angles between the edges divided by their lengths,
  // all with one common factor, which cancels: cross and dot products of the
  // edge vectors, scaled by the squared lengths to keep them in range.
  const double sx = b - a, sy = d - c, s = 1 / (lu2 + lv2);
  const double aa = -dlt * s, bb = -(sx * b + sy * d) * s, cc = dlt * s, dd = (a * sx + c * sy) * s;
  const double ac = aa * cc, ad = aa * dd, bc = bb * cc;
  const double g1 = aa * ac * (3 * bc + 2 * ad), g2 = cc * ac * (3 * ad + 2 * bc);
  h1 = -aa * aa * aa * (5 * aa * bb * p[5][0] + (4 * bc + ad) * p[4][1]) -
       cc * cc * cc * (5 * cc * dd * p[0][5] + (4 * ad + bc) * p[1][4]);
  h2 = 0.5 * zvv[1] - p[0][2] - p[1][2];
  h3 = 0.5 * zuu[2] - p[2][0] - p[2][1];
  p[2][2] = (g1 * h2 + g2 * h3 - h1) / (g1 + g2);
  p[3][2] = h2 - p[2][2];
  p[2][3] = h3 - p[2][2];
  return true;
}

double Quintic::value(double x, double y) const {
  const double dx = x - x0, dy = y - y0;
  double u = ap * dx + bp * dy, v;
  if (u >= 1) {
    u = 1;
    v = 0;
  } else {
    v = cp * dx + dp * dy;
    if (v >= 1) {
      u = 0;
      v = 1;
    } else {
      u = std::max(u, 0.0);
      v = std::max(v, 0.0);
    }
  }
  double sum = 0;
  for (int i = 5; i >= 0; --i) {
    double in_v = 0;
    for (int j = 5 - i; j >= 0; --j) in_v = in_v * v + p[i][j];
    sum = sum * u + in_v;
  }
  return sum;
}

template <class T>
void quintic_fill(const Grid &g, T *out, const Nodes &nodes, const Derivatives &d, const int32_t *tri,
                  JIX_MEMINT ntri) {
  for (JIX_MEMINT k = 0; k < ntri; ++k) {
    // An interrupt stops the triangles, the rest left undefined.
    if (k % 256 == 0 && interrupt_pending()) return;
    const int32_t *v = tri + 3 * k;
    if (!nodes.tests.passes(nodes.z[v[0]]) || !nodes.tests.passes(nodes.z[v[1]]) ||
        !nodes.tests.passes(nodes.z[v[2]]))
      continue;
    double px[3], py[3], pz[3], pd[3][5];
    for (int c = 0; c < 3; ++c) {
      const int32_t n = v[c];
      px[c] = nodes.x[n];
      py[c] = nodes.y[n];
      pz[c] = nodes.z[n];
      const double r[5] = {d.zx[n], d.zy[n], d.zxx[n], d.zxy[n], d.zyy[n]};
      std::copy(r, r + 5, pd[c]);
    }
    Quintic q;
    if (!make_quintic(px, py, pz, pd, q)) continue;
    fill_triangle(g, out, px, py, [&](double x, double y) { return q.value(x, y); });
  }
}

// ---- Extrapolation ----

namespace {

struct Pt {
  double x, y;
};

// Outcode bits of a point against the grid rectangle.
constexpr int kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8;

int outcode(const Grid &g, Pt p) {
  return (p.x < g.x0 ? kLeft : 0) | (p.x > g.x1 ? kRight : 0) | (p.y < g.y0 ? kBelow : 0) |
         (p.y > g.y1 ? kAbove : 0);
}

// Clips the segment s-e to the rectangle; false when it lies wholly outside.
// An outside end is moved onto the rectangle, the start first, the sides
// tried above, below, right, left.
bool clip(const Grid &g, Pt &s, Pt &e, bool &s_moved, bool &e_moved) {
  s_moved = e_moved = false;
  for (int guard = 0; guard < 8; ++guard) {
    const int cs = outcode(g, s), ce = outcode(g, e);
    if (!(cs | ce)) return true;
    if (cs & ce) return false;
    const int c = cs ? cs : ce;
    Pt r;
    if (c & kAbove) {
      r = {s.x + (e.x - s.x) * (g.y1 - s.y) / (e.y - s.y), g.y1};
    } else if (c & kBelow) {
      r = {s.x + (e.x - s.x) * (g.y0 - s.y) / (e.y - s.y), g.y0};
    } else if (c & kRight) {
      r = {g.x1, s.y + (e.y - s.y) * (g.x1 - s.x) / (e.x - s.x)};
    } else {
      r = {g.x0, s.y + (e.y - s.y) * (g.x0 - s.x) / (e.x - s.x)};
    }
    if (cs) {
      s = r;
      s_moved = true;
    } else {
      e = r;
      e_moved = true;
    }
  }
  return false;
}

// A boundary edge a -> b of the extrapolation, with the quintic of the
// surface along it.
struct Edge {
  double xa, ya, dx, dy, l2;
  double c[6];
  double zxa, zya, dzx, dzy;

  // The strip value: the edge's quintic at the foot of the perpendicular,
  // continued along it with the slopes interpolated between the ends.
  double strip(double x, double y) const {
    const double t = ((x - xa) * dx + (y - ya) * dy) / l2;
    const double q = c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * (c[4] + t * c[5]))));
    return q + (x - (xa + t * dx)) * (zxa + t * dzx) + (y - (ya + t * dy)) * (zya + t * dzy);
  }
  // Which side of the directed edge: negative on the right.
  double side(Pt p) const { return dx * (p.y - ya) - dy * (p.x - xa); }
};

Edge make_edge(const Nodes &nodes, const Derivatives &d, int32_t a, int32_t b) {
  Edge e;
  e.xa = nodes.x[a];
  e.ya = nodes.y[a];
  e.dx = nodes.x[b] - e.xa;
  e.dy = nodes.y[b] - e.ya;
  e.l2 = e.dx * e.dx + e.dy * e.dy;
  const double dx = e.dx, dy = e.dy;
  auto second = [&](int32_t n) { return dx * dx * d.zxx[n] + 2 * dx * dy * d.zxy[n] + dy * dy * d.zyy[n]; };
  const double s0 = second(a), s1 = second(b), t1 = dx * d.zx[b] + dy * d.zy[b];
  e.c[0] = nodes.z[a];
  e.c[1] = dx * d.zx[a] + dy * d.zy[a];
  e.c[2] = s0 / 2;
  const double dp = nodes.z[b] - e.c[0] - e.c[1] - e.c[2], ep = t1 - e.c[1] - s0, fp = (s1 - s0) / 2;
  e.c[3] = 10 * dp - 4 * ep + fp;
  e.c[4] = 7 * ep - 15 * dp - (s1 - s0);
  e.c[5] = 6 * dp - 3 * ep + fp;
  e.zxa = d.zx[a];
  e.zya = d.zy[a];
  e.dzx = d.zx[b] - d.zx[a];
  e.dzy = d.zy[b] - d.zy[a];
  return e;
}

// Where the perpendicular to the edge through p meets the rectangle on the
// edge's right: the hit and its side (0 x = x0, 1 y = y0, 2 x = x1, 3 y =
// y1), or -1. A point moved onto the rectangle by the clip is its own hit.
// at_start accepts a hit on the edge's line; on_boundary tells whether p
// is at its hit.
struct Hit {
  Pt at{};
  int side = -1;
  bool on_boundary = false;
};

Hit normal_hit(const Grid &g, const Edge &e, Pt p, bool moved, bool at_start) {
  Hit h;
  if (moved) {
    h.at = p;
    h.side = p.x == g.x0 ? 0 : p.y == g.y0 ? 1 : p.x == g.x1 ? 2 : 3;
    h.on_boundary = true;
    return h;
  }
  for (int side = 0; side < 4 && h.side < 0; ++side) {
    const bool vertical = side == 0 || side == 2;
    Pt q;
    bool on_side;
    if (vertical) {
      if (e.dy == 0) continue;
      const double xs = side == 0 ? g.x0 : g.x1;
      q = {xs, p.y - (xs - p.x) / e.dy * e.dx};
      if (!(q.y >= g.y0 && q.y <= g.y1)) continue;
      on_side = p.x == xs;
    } else {
      if (e.dx == 0) continue;
      const double ys = side == 1 ? g.y0 : g.y1;
      q = {p.x - (ys - p.y) / e.dx * e.dy, ys};
      if (!(q.x >= g.x0 && q.x <= g.x1)) continue;
      on_side = p.y == ys;
    }
    const double s = e.side(q);
    if (on_side || s < 0 || (at_start && s == 0)) {
      h.at = q;
      h.side = side;
    }
  }
  // Both coordinates within the tolerance: p lies on the rectangle.
  h.on_boundary = h.side >= 0 && std::fabs(p.x - h.at.x) < g.tx && std::fabs(p.y - h.at.y) < g.ty;
  return h;
}

// The corner of the rectangle that follows side s counterclockwise.
Pt corner_after(const Grid &g, int s) {
  switch (s & 3) {
    case 0: return {g.x0, g.y0};
    case 1: return {g.x1, g.y0};
    case 2: return {g.x1, g.y1};
    default: return {g.x0, g.y1};
  }
}

template <class T, class Value> void fill_tri(const Grid &g, T *out, Pt a, Pt b, Pt c, const Value &value) {
  const double px[3] = {a.x, b.x, c.x}, py[3] = {a.y, b.y, c.y};
  fill_triangle(g, out, px, py, value);
}

}  // namespace

template <class T>
void extrapolate(const Grid &g, T *out, const Nodes &nodes, const Derivatives &d, const int32_t *b, JIX_MEMINT m) {
  Hit prev;
  bool have_prev = false;
  Pt prev_dir{};
  for (JIX_MEMINT i = 0; i <= m; ++i) {
    const int32_t na = b[i == 0 ? m - 1 : i - 1], nb = b[i == m ? 0 : i];
    const Edge e = make_edge(nodes, d, na, nb);
    if (e.l2 == 0 || !std::isfinite(e.l2)) continue;
    Pt s{nodes.x[na], nodes.y[na]}, en{nodes.x[nb], nodes.y[nb]};
    bool s_moved, e_moved;
    if (!clip(g, s, en, s_moved, e_moved)) continue;
    const Hit h1 = normal_hit(g, e, s, s_moved, true), h2 = normal_hit(g, e, en, e_moved, false);

    // The wedge at the start between the previous edge's end hit and this
    // edge's start hit, with the tangent plane of the node. Where the
    // boundary turns right the strips overlap and no corner is filled.
    if (i >= 1 && have_prev && !h1.on_boundary && h1.side >= 0 && prev.side >= 0) {
      const double za = nodes.z[na], zxa = d.zx[na], zya = d.zy[na], xa = nodes.x[na], ya = nodes.y[na];
      auto plane = [&](double x, double y) { return za + (x - xa) * zxa + (y - ya) * zya; };
      fill_tri(g, out, s, h1.at, prev.at, plane);
      const bool left_turn = prev_dir.x * e.dy - prev_dir.y * e.dx > 0;
      const int corners = (h1.side - prev.side) & 3;
      if (corners > 0 && left_turn) {
        const Pt k0 = corner_after(g, prev.side);
        fill_tri(g, out, k0, h1.at, prev.at, plane);
        // Sides that are not adjacent: the corners between them too.
        for (int j = 1; j < corners; ++j) {
          const Pt kj = corner_after(g, prev.side + j);
          fill_tri(g, out, k0, j + 1 < corners ? corner_after(g, prev.side + j + 1) : h1.at, kj, plane);
        }
      }
    }

    // The strip beside the edge: a fan from the start through the corners
    // met going counterclockwise from the start side to the end side.
    if (i < m) {
      auto strip = [&](double x, double y) { return e.strip(x, y); };
      Pt last = h1.at;
      const bool fan = h1.side >= 0 && h2.side >= 0;
      if (fan) {
        const int corners = (h2.side - h1.side) & 3;
        for (int j = 0; j < corners; ++j) {
          const Pt k = corner_after(g, h1.side + j);
          fill_tri(g, out, s, last, k, strip);
          last = k;
        }
        fill_tri(g, out, s, last, h2.at, strip);
        last = h2.at;
      }
      if (!h2.on_boundary && (fan || h1.side >= 0)) fill_tri(g, out, s, last, en, strip);
    }
    prev = h2;
    have_prev = true;
    prev_dir = {e.dx, e.dy};
  }
}

template void quintic_fill<float>(const Grid &, float *, const Nodes &, const Derivatives &, const int32_t *,
                                  JIX_MEMINT);
template void quintic_fill<double>(const Grid &, double *, const Nodes &, const Derivatives &, const int32_t *,
                                   JIX_MEMINT);
template void extrapolate<float>(const Grid &, float *, const Nodes &, const Derivatives &, const int32_t *,
                                 JIX_MEMINT);
template void extrapolate<double>(const Grid &, double *, const Nodes &, const Derivatives &, const int32_t *,
                                  JIX_MEMINT);

}  // namespace jix::grid
