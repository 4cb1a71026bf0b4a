// The clipping engine against GEOS: seeded random operands (convex, concave,
// with holes, several contours, shared vertices and collinear overlapping
// edges) under the four operations, checked by check_geos.py with shapely.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "clip_engine.hpp"

using namespace polyclip;

namespace {

using Ring = std::vector<ClipPoint>;

// A star-shaped ring around (cx, cy): simple, convex when `convex`.
Ring star(std::mt19937 &rng, double cx, double cy, double r, int n, bool convex) {
  // Sorting the angles makes the ring go round its centre once, so its edges do not cross. With
  // convex set, every vertex lies on the circle of radius r; otherwise each radius falls between
  // r/2 and r. Half of the rings are reversed, so both windings reach the engine.
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> ang;
  for (int i = 0; i < n; ++i) ang.push_back(u(rng) * 2 * M_PI);
  std::sort(ang.begin(), ang.end());
  Ring ring;
  for (double a : ang) {
    const double rr = convex ? r : r * (0.5 + 0.5 * u(rng));
    ring.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  if (u(rng) < 0.5) std::reverse(ring.begin(), ring.end());
  return ring;
}

Ring rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::vector<Ring> operand(std::mt19937 &rng, int kind) {
  std::uniform_int_distribution<int> grid(0, 6), cnt(3, 12);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Ring> rings;
  switch (kind) {
    case 0:  // convex
      rings.push_back(star(rng, u(rng), u(rng), 3, cnt(rng), true));
      break;
    case 1:  // concave
      rings.push_back(star(rng, u(rng), u(rng), 3, cnt(rng) + 4, false));
      break;
    case 2: {  // with a hole
      const double cx = u(rng), cy = u(rng);
      // Both rings share one centre, with radius 4 outside and at most 1.5 inside. They are later
      // added with the same hole flag 0, so the engine has to find the hole from the nesting.
      rings.push_back(star(rng, cx, cy, 4, cnt(rng) + 3, true));
      rings.push_back(star(rng, cx, cy, 1.5, cnt(rng), false));
      break;
    }
    case 3:  // several contours apart from each other
      // The centres lie within 1 of x = -4 and x = 4 and the radius is 2.5, so the left ring ends
      // by x = -0.5 and the right one starts no earlier than 0.5.
      rings.push_back(star(rng, -4 + u(rng), u(rng), 2.5, cnt(rng), false));
      rings.push_back(star(rng, 4 + u(rng), u(rng), 2.5, cnt(rng), true));
      break;
    default: {  // grid rectangles: shared vertices, collinear overlapping edges
      for (int k = 0; k < 2; ++k) {
        // Equal coordinates are pushed apart so that no rectangle is flat: 6 and 6 become 6 and 7.
        // Values thus stay within 0 to 7, and the shift by 8 keeps the second rectangle clear of
        // the first.
        int x0 = grid(rng), x1 = grid(rng), y0 = grid(rng), y1 = grid(rng);
        if (x0 == x1) ++x1;
        if (y0 == y1) ++y1;
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        rings.push_back(rect(x0 + 8 * k, y0, x1 + 8 * k, y1));
      }
      break;
    }
  }
  return rings;
}

ClipPolygon toPolygon(const std::vector<Ring> &rings) {
  ClipPolygon p{0, nullptr, nullptr};
  for (const auto &r : rings) {
    // The cast is needed because ClipContour holds a non-const pointer, and it relies on
    // clipAddContour only reading the vertices. The caller must release the returned polygon with
    // clipFreePolygon.
    ClipContour c{int32_t(r.size()), const_cast<ClipPoint *>(r.data())};
    clipAddContour(&p, &c, 0);
  }
  return p;
}

void writeRings(std::ofstream &f, char tag, const std::vector<Ring> &rings) {
  for (const auto &r : rings) {
    f << tag;
    for (const auto &p : r) f << ' ' << p.x << ' ' << p.y;
    f << '\n';
  }
}

TEST(ClipEngineGeos, RandomOperandsAgreeWithShapely) {
  // mkstemp writes the chosen name over the X characters, so this must be a writable array.
  char path[] = "/tmp/polyclip_geos_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The stream lives in an inner block so that it is flushed and closed before the checker opens
    // the file.
    std::ofstream f(path);
    // Seventeen significant digits let a double be read back exactly, so shapely sees the same
    // coordinates as the engine.
    f.precision(17);
    std::mt19937 rng(20261228);
    int n = 0;
    // 40 rounds over 25 pairs of kinds and 4 operations give 4000 cases.
    for (int round = 0; round < 40; ++round)
      for (int ks = 0; ks < 5; ++ks)
        for (int kc = 0; kc < 5; ++kc) {
          auto s = operand(rng, ks), c = operand(rng, kc);
          for (auto op : {CLIP_DIFFERENCE, CLIP_INTERSECTION, CLIP_XOR, CLIP_UNION}) {
            ClipPolygon ps = toPolygon(s), pc = toPolygon(c), r{0, nullptr, nullptr};
            clipPolygons(op, &ps, &pc, &r);
            // The name locates a failing case: r7_k01 is the eighth case, with subject kind 0,
            // clip kind 1 and the last operation in the list.
            f << "case r" << n++ << "_k" << ks << kc << ' ' << int(op) << '\n';
            writeRings(f, 'S', s);
            writeRings(f, 'C', c);
            for (int32_t i = 0; i < r.num_contours; ++i) {
              f << "R " << r.hole[i];
              for (int32_t v = 0; v < r.contour[i].num_vertices; ++v)
                f << ' ' << r.contour[i].vertex[v].x << ' ' << r.contour[i].vertex[v].y;
              f << '\n';
            }
            f << "end\n";
            clipFreePolygon(&ps);
            clipFreePolygon(&pc);
            clipFreePolygon(&r);
          }
        }
  }
  const std::string cmd = std::string("/usr/bin/python3 ") + JIX_TEST_POLYCLIP_CHECK_GEOS + " " + path;
  const int rc = std::system(cmd.c_str());
  // Setting KEEP in the environment leaves the case file on disk and prints its path, so a failure
  // can be examined.
  if (!std::getenv("KEEP"))
    std::remove(path);
  else
    std::printf("%s\n", path);
  EXPECT_EQ(rc, 0);
}

}  // namespace
