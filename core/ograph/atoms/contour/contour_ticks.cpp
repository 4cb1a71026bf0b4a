// Downhill directions along contour lines and the downhill tick marks: the
// direction perpendicular to a segment towards lower values, from the data
// or (on a map) from the segment alone, and the ticks every TICKINTERVAL of
// arc length outside the label gaps.
#include <array>
#include <cmath>
#include <vector>

#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/gconn.hpp"
#include "ograph/atoms/polyline/glabel_geom.hpp"

namespace jix {
namespace {

using Vec = std::array<double, 3>;

// Works in place: (3, 4, 0) becomes (0.6, 0.8, 0). A zero vector stays zero instead of being
// divided by zero, so a segment without length gives a zero direction and not NaN.
void normalise(Vec &v) {
  const double len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (len2 != 1.0 && len2 > 0) {
    const double len = std::sqrt(len2);
    for (double &x : v) x /= len;
  }
}

Vec cross(const Vec &a, const Vec &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec coord(const void *coords, int dbl, JIX_LONG i) {
  Vec p;
  for (int k = 0; k < 3; ++k)
    p[static_cast<size_t>(k)] = dbl ? static_cast<const double *>(coords)[3 * i + k]
                                    : static_cast<double>(static_cast<const float *>(coords)[3 * i + k]);
  return p;
}

// The axes can have different scales, so lengths and right angles are worked out on differences
// multiplied by scale; unscale_out leads back to data units.
Vec scaled_diff(const JIX_GR_CONTOUR_GEOM *g, const Vec &to, const Vec &from) {
  return {(to[0] - from[0]) * g->scale[0], (to[1] - from[1]) * g->scale[1], (to[2] - from[2]) * g->scale[2]};
}

// The result has length 1 after multiplying by scale, not in data units: with scale (2, 1, 1), the
// vector (2, 0, 0) is normalised to (1, 0, 0) and returned as (0.5, 0, 0).
void unscale_out(const JIX_GR_CONTOUR_GEOM *g, Vec d, double *out) {
  normalise(d);
  for (int k = 0; k < 3; ++k) out[k] = d[static_cast<size_t>(k)] / g->scale[k];
}

// The start point and the segment direction shared by both methods.
Vec start_and_direction(const JIX_GR_CONTOUR_GEOM *g, const Vec &pa, const Vec &pb, double *start,
                        double *direction) {
  Vec n = scaled_diff(g, pb, pa);
  normalise(n);
  // start stays in data coordinates while direction is a unit vector in scaled space, so a caller
  // stepping along the segment has to divide by scale. Either pointer may be null.
  if (start)
    for (int k = 0; k < 3; ++k) start[k] = pa[static_cast<size_t>(k)];
  if (direction)
    for (int k = 0; k < 3; ++k) direction[k] = n[static_cast<size_t>(k)];
  return n;
}

// The reference vertex beside a segment of a grid (one end on a vertex).
JIX_LONG grid_reference(const JIX_GR_CONTOUR_GEOM *g, const JIX_GR_CONTOUR_VERTEX &sa,
                        const JIX_GR_CONTOUR_VERTEX &sb) {
  const JIX_LONG K = g->nx, Y = g->ny;
  // Interpolates the column or row of a crossing between the ends of its edge. In a grid 5 wide,
  // the edge from 6 to 7 with fraction 1 gives column 2, row 1. A position inside an edge is cut
  // to a whole index.
  auto pos = [K](const JIX_GR_CONTOUR_VERTEX &s, bool col) {
    const double a = col ? s.first % K : s.first / K, b = col ? s.second % K : s.second / K;
    return static_cast<JIX_LONG>(a + s.fraction * (b - a));
  };
  auto v = [g, K](JIX_LONG c, JIX_LONG r) { return contour_value(*g, static_cast<JIX_LONG64>(r) * K + c); };
  const JIX_LONG ca = pos(sa, true), ra = pos(sa, false), cb = pos(sb, true), rb = pos(sb, false);
  JIX_LONG col, row;
  // For a segment along a column the reference lies in a neighbouring column: on a border the
  // inner one, elsewhere the one with the lower value. Segments along a row are treated in the
  // same way.
  if (ca == cb) {
    row = rb;
    if (ca == 0) {
      col = 1;
    } else if (ca == K - 1) {
      col = K - 2;
    } else {
      col = v(ca + 1, rb) <= v(ca - 1, rb) ? ca + 1 : ca - 1;
    }
  } else if (ra == rb) {
    if (ra == 0) {
      col = ca;
      row = 1;
    } else if (ra == Y - 1) {
      col = cb;
      row = Y - 2;
    } else if (v(cb, ra - 1) <= v(ca, ra + 1)) {
      col = cb;
      row = ra - 1;
    } else {
      col = ca;
      row = ra + 1;
    }
  } else if (v(ca, rb) <= v(cb, ra)) {
    // The ends differ in column and row, so the other two corners of their rectangle are compared
    // and the lower one is taken: from (1, 1) to (2, 2) these are (1, 2) and (2, 1).
    col = ca;
    row = rb;
  } else {
    col = cb;
    row = ra;
  }
  return row * K + col;
}

void free_ticks(JIX_GR_CONTOUR_LEVEL &l) {
  JIX_MemFreeQuiet(l.ticks);
  l.ticks = nullptr;
  l.n_tick_points = 0;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igContourDownhillPlanar(const JIX_GR_CONTOUR_GEOM *geom, const JIX_GR_CONTOUR_LEVEL *level,
                                 const void *coords, int dbl, JIX_LONG a, JIX_LONG b, double *start,
                                 double *direction, double *downhill) {
  (void)level;
  const Vec n = start_and_direction(geom, coord(coords, dbl, a), coord(coords, dbl, b), start, direction);
  // A quarter turn to the right in the XY plane: a segment along +x gets downhill along -y. The
  // values are not consulted, so this relies on lower values lying on the right, the orientation
  // JIX_igContourTraceGrid produces.
  unscale_out(geom, {n[1], -n[0], 0}, downhill);
}

void JIX_igContourDownhillFromData(const JIX_GR_CONTOUR_GEOM *geom, const JIX_GR_CONTOUR_LEVEL *level,
                                   const void *coords, int dbl, JIX_LONG a, JIX_LONG b, double *start,
                                   double *direction, double *downhill) {
  const Vec pa = coord(coords, dbl, a), pb = coord(coords, dbl, b);
  const Vec n = start_and_direction(geom, pa, pb, start, direction);
  const JIX_GR_CONTOUR_VERTEX &sa = level->vertex_sources[a], &sb = level->vertex_sources[b];
  JIX_LONG m;
  // Two edges of one triangle share a vertex, and that vertex m tells which side is lower.
  // Crossings that sit on grid vertices may name edges without a common end; grid_reference then
  // picks the vertex.
  if (sa.first == sb.first) {
    m = sa.first;
  } else if (sa.second == sb.second) {
    m = sa.second;
  } else if (sa.first == sb.second) {
    m = sa.first;
  } else if (sa.second == sb.first) {
    m = sa.second;
  } else if ((geom->geom_format == 2 || geom->geom_format == 4) &&
             (sa.fraction == 0 || sa.fraction == 1 || sb.fraction == 0 || sb.fraction == 1)) {
    m = grid_reference(geom, sa, sb);
  } else {
    m = sa.second;
  }
  Vec pm;
  if (geom->geom_format == 2) {
    pm = {static_cast<double>(m % geom->nx), static_cast<double>(m / geom->nx), contour_value(*geom, m)};
  } else {
    for (int k = 0; k < 3; ++k)
      pm[static_cast<size_t>(k)] = geom->geom_d
                                       ? geom->geom_d[3 * static_cast<JIX_LONG64>(m) + k]
                                       : static_cast<double>(geom->geom_f[3 * static_cast<JIX_LONG64>(m) + k]);
  }
  Vec r = scaled_diff(geom, pm, pa);
  normalise(r);
  Vec c = cross(n, r);
  normalise(c);
  // c is normal to the plane of the segment and m, so both products are perpendicular to the
  // segment within that plane. With n = (1, 0, 0) and r = (0, 1, 0), c is (0, 0, 1). Then cross(c,
  // n) = (0, 1, 0) points towards m, which is downhill when m is below the level, and cross(n, c)
  // points away.
  const Vec d = contour_value(*geom, m) < level->value ? cross(c, n) : cross(n, c);
  unscale_out(geom, d, downhill);
}

// Fills the ticks of a level with point pairs, the foot on the line and the tip downhill;
// n_tick_points counts points, not ticks. Without the downhill flag the ticks are freed instead.
void JIX_igContourBuildTicks(JIX_GR_CONTOUR_DATA *c) {
  c->contourflags &= ~JIX_CONTOUR_F_TICKS_STALE;
  JIX_GR_CONTOUR_LEVEL *levels = JIX_igContourLevels(c);
  if ((c->contourflags & JIX_CONTOUR_F_EMPTY) || !levels) return;
  if (!(c->contourflags & JIX_CONTOUR_F_DOWNHILL)) {
    for (JIX_LONG k = 0; k < c->nlevels; ++k) free_ticks(levels[k]);
    return;
  }
  JIX_GR_CONTOUR_GEOM g;
  if (!JIX_igContourGetGeom(c, 0, &g)) return;
  if (!(c->contourflags & JIX_CONTOUR_F_TICKINTERVAL) || !(c->contourflags & JIX_CONTOUR_F_TICKLEN)) {
    // A scaled box of 3 by 4 by 0 has diagonal 5, so the defaults are 0.25; a box without extent
    // counts as diagonal 1. The flags stay clear, so the next build derives the defaults afresh.
    double d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += std::pow((g.max[k] - g.min[k]) * g.scale[k], 2);
    double d = std::sqrt(d2);
    if (!(d > 0)) d = 1;
    if (!(c->contourflags & JIX_CONTOUR_F_TICKINTERVAL)) c->tickinterval = d / 20;
    if (!(c->contourflags & JIX_CONTOUR_F_TICKLEN)) c->ticklen = d / 20;
  }
  const double interval = c->tickinterval;
  const int dbl = c->precisiongraph == 1;
  const bool planar = c->mapinfo != 0;
  for (JIX_LONG k = 0; k < c->nlevels; ++k) {
    JIX_GR_CONTOUR_LEVEL &l = levels[k];
    if (l.n_vertices < 1 || !l.vertices) {
      free_ticks(l);
      continue;
    }
    if (l.n_polylines == 0)
      l.n_polylines = static_cast<JIX_LONG>(JIX_GrConnCountPolys(l.connectivity, l.conn_length));
    if (l.n_polylines == 0) {
      free_ticks(l);
      continue;
    }
    // The lengths of every polyline: from the label records when labels
    // exist, else computed here (and freed after).
    struct Line {
      JIX_LONG64 group;
      JIX_LONG n;
      double *lengths;
      double total;
      const JIX_GR_LABELED_POLYLINE *labelled;
    };
    std::vector<Line> lines;
    JIX_GR_POLYLINE_DESC desc{};
    desc.vertices = l.vertices;
    desc.precision = dbl;
    desc.dimension = 3;
    desc.n_vertices = l.n_vertices;
    desc.conn = l.connectivity;
    desc.conn_length = l.conn_length;
    desc.strip = 1;
    const auto *labelled = static_cast<const JIX_GR_LABELED_POLYLINE *>(l.labelled_polylines);
    struct Owned {
      std::vector<Line> *lines;
      ~Owned() {
        for (Line &ln : *lines)
          if (!ln.labelled) JIX_MemFreeQuiet(ln.lengths);
      }
    } owned{&lines};
    JIX_LONG j = 0;
    // A group is a count followed by that many vertex indices. A negative count ends the list, an
    // empty group is passed over and one running past conn_length stops the walk. j counts the
    // groups kept, so labelled[j] has to describe the non-empty polyline with that number.
    for (JIX_LONG64 at = 0; at < l.conn_length && l.connectivity[at] >= 0; at += l.connectivity[at] + 1) {
      const JIX_LONG n = l.connectivity[at];
      if (at + 1 + n > l.conn_length) break;
      if (n == 0) continue;
      Line ln{at, n, nullptr, 0, nullptr};
      if (labelled && j < l.n_polylines) {
        ln.labelled = &labelled[j];
        ln.lengths = labelled[j].lengths;
        ln.total = labelled[j].total_length;
      } else {
        ln.lengths = JIX_GrPolylineSegmentLengths(&desc, at, 1, &ln.total);
      }
      lines.push_back(ln);
      ++j;
    }
    // T ticks, counted wide: an interval far below the lengths asks for more
    // than a level's 32-bit counts hold and is refused like a failed
    // allocation.
    double ticks = 0;
    // A line of length 1 with interval 0.25 counts 5 ticks. Label gaps are not subtracted, so
    // fewer may be stored.
    for (const Line &ln : lines) ticks += std::trunc(ln.total / interval) + 1;
    // The negated tests refuse NaN too. The limit of INT32_MAX / 2 keeps two points per tick
    // within a 32-bit count.
    if (!(interval > 0) || !(ticks < static_cast<double>(INT32_MAX / 2))) {
      JIX_Message(JIX_M_CNTGETMEM, MSG_RET, kContourTicksPurpose);
      free_ticks(l);
      return;
    }
    const JIX_LONG capacity = 2 * static_cast<JIX_LONG>(ticks);
    if (!l.ticks || l.n_tick_points != capacity) {
      free_ticks(l);
      l.ticks = JIX_MemAlloc(static_cast<size_t>(capacity) * 3 * (dbl ? sizeof(double) : sizeof(float)),
                             kContourTicksPurpose, MSG_RET);
      if (!l.ticks) return;
    }
    l.n_tick_points = 0;
    auto store = [&l, dbl](const double p[3]) {
      for (int q = 0; q < 3; ++q) {
        if (dbl) {
          static_cast<double *>(l.ticks)[3 * l.n_tick_points + q] = p[q];
        } else {
          static_cast<float *>(l.ticks)[3 * l.n_tick_points + q] = static_cast<float>(p[q]);
        }
      }
      ++l.n_tick_points;
    };
    for (const Line &ln : lines) {
      if (!ln.lengths) continue;
      // pos is the distance into the current segment in scaled units, t the fraction of the whole
      // polyline. Both carry on over segment ends: with interval 0.3 and segments of length 1, the
      // first gets ticks at 0, 0.3, 0.6 and 0.9, and pos 1.2 becomes 0.2 in the second.
      double pos = 0, t = 0;
      JIX_LONG gap = 0;
      const JIX_LONG n_labels = ln.labelled ? ln.labelled->n_labels : 0;
      const double *gaps = ln.labelled ? ln.labelled->gaps : nullptr;
      bool stalled = false;
      for (JIX_LONG i = 1; i < ln.n && !stalled; ++i) {
        const double seg = (ln.lengths[i] - ln.lengths[i - 1]) * ln.total;
        if (seg == 0) continue;
        const JIX_LONG p = l.connectivity[ln.group + i], v = l.connectivity[ln.group + i + 1];
        double start[3], dir[3], down[3];
        bool have = false;
        while (pos < seg) {
          if (!have) {
            (planar ? JIX_igContourDownhillPlanar : JIX_igContourDownhillFromData)(&g, &l, l.vertices, dbl, p, v,
                                                                                   start, dir, down);
            for (double &x : down) x *= c->ticklen;
            have = true;
          }
          bool in_gap = false;
          // gaps holds start and end pairs as fractions, which have to ascend because gap does not
          // move back. For 0.2, 0.3, 0.6, 0.7 and t = 0.4, gap moves to 2, and since 0.6 > 0.4 the
          // tick is drawn. A suppressed tick still advances t and pos.
          if (gaps) {
            while (gap < 2 * n_labels && t > gaps[gap + 1]) gap += 2;
            in_gap = gap < 2 * n_labels && gaps[gap] <= t;
          }
          // Rounding in the repeated sums may bring a tick more than was counted, so the capacity
          // is checked before each pair.
          if (!in_gap && l.n_tick_points + 2 <= capacity) {
            double a[3], b[3];
            for (int q = 0; q < 3; ++q) {
              a[q] = start[q] + dir[q] * pos / g.scale[q];
              b[q] = a[q] + down[q];
            }
            store(a);
            store(b);
          }
          t += interval / ln.total;
          const double next = pos + interval;
          if (!(next > pos)) {
            stalled = true;  // the interval no longer moves the position
            break;
          }
          pos = next;
        }
        pos -= seg;
      }
    }
  }
}

}  // extern "C"
