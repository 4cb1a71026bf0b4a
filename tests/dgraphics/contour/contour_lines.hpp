// Contour lines against a reference contour generator: the records of the
// generated reference tables (level, points of one line) and the one-sided
// Hausdorff distance between two sets of lines.
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace contourtest {

struct RefLine {
  int level;
  std::vector<double> xy;  // x0, y0, x1, y1, ...
};
struct RefCase {
  const char *name;
  int nx, ny;
  std::vector<double> x, y, z, levels;
  std::vector<RefLine> lines;
};

struct Pt {
  double x, y;
  bool operator==(const Pt &o) const { return std::abs(x - o.x) < 1e-6 && std::abs(y - o.y) < 1e-6; }
};
inline std::ostream &operator<<(std::ostream &os, const Pt &p) { return os << "(" << p.x << ", " << p.y << ")"; }
using Lines = std::vector<std::vector<Pt>>;

inline double segment_distance(const Pt &p, const Pt &a, const Pt &b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The largest distance of a vertex of one set of lines from the other set.
inline double one_sided(const Lines &from, const Lines &to) {
  double worst = 0;
  for (const auto &line : from)
    for (const Pt &p : line) {
      double best = INFINITY;
      for (const auto &other : to)
        for (size_t k = 1; k < other.size(); ++k) best = std::min(best, segment_distance(p, other[k - 1], other[k]));
      worst = std::max(worst, best);
    }
  return worst;
}

// The reference lines of one level.
inline Lines reference_lines(const RefCase &c, int level) {
  Lines out;
  for (const RefLine &l : c.lines) {
    if (l.level != level) continue;
    out.emplace_back();
    for (size_t k = 0; k + 1 < l.xy.size(); k += 2) out.back().push_back({l.xy[k], l.xy[k + 1]});
  }
  return out;
}

}  // namespace contourtest
