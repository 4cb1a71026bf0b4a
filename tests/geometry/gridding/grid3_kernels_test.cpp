// The GRID3 kernels: the cell grid and the nearest-node search against a
// brute-force search, the fit and evaluation reproducing a quadratic, and
// the fit's failure codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "geometry/gridding/grid3.hpp"

namespace {

using namespace jix;

// Coordinates and values as parallel arrays, indexed from 0. The kernels number nodes from 1, so
// node k is entry k - 1 here.
struct Cloud {
  int32_t n = 0;
  std::vector<float> x, y, z, f;
};

// The same seed gives the same points: x and y in 0 to 1, z in -1 to 1. f stays empty, so a test
// must fill it before it builds a Fit.
Cloud random_cloud(int32_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(0, 1);
  Cloud c;
  c.n = n;
  for (int32_t i = 0; i < n; ++i) {
    c.x.push_back(u(gen));
    c.y.push_back(u(gen));
    c.z.push_back(2 * u(gen) - 1);
  }
  return c;
}

// All ten terms of a quadratic in three variables are present, so a fit that loses or mixes up a
// coefficient shows in the comparison.
float quadratic(float x, float y, float z) {
  return 1.5f + 2 * x - y + 0.5f * z + x * x - 0.75f * x * y + 2 * y * y + 0.3f * x * z - z * z + y * z;
}

// Runs the fit on construction and keeps its outputs, which eval hands back to the evaluation. The
// cloud is not kept: eval needs the one that was fitted.
struct Fit {
  int32_t nr;
  std::vector<int32_t> head, next;
  float minima[3], widths[3], rmax = 0;
  std::vector<float> rsq, a;
  int32_t ier = -1;

  // The max with 1 gives head an element even for nr 0, a case FailureCodes passes on purpose. a
  // holds nine coefficients per node.
  Fit(const Cloud &c, int32_t nq, int32_t nw, int32_t nr_, float dtol = 0.01f)
      : nr(nr_),
        head(static_cast<size_t>(std::max(nr_, 1)) * std::max(nr_, 1) * std::max(nr_, 1)),
        next(static_cast<size_t>(c.n)),
        rsq(static_cast<size_t>(c.n)),
        a(9 * static_cast<size_t>(c.n)) {
    JIX_Grid3Fit(&c.n, c.x.data(), c.y.data(), c.z.data(), c.f.data(), &nq, &nw, &nr, head.data(), next.data(),
                 minima, widths, &rmax, rsq.data(), a.data(), &dtol, &ier);
  }
  float eval(const Cloud &c, float px, float py, float pz) const {
    return JIX_Grid3Eval(&px, &py, &pz, &c.n, c.x.data(), c.y.data(), c.z.data(), c.f.data(), &nr, head.data(),
                         next.data(), minima, widths, &rmax, rsq.data(), a.data());
  }
};

TEST(Grid3Cells, ListsRunInNodeOrderAndCoverEveryNode) {
  Cloud c = random_cloud(200, 1);
  const int32_t nr = 4;
  std::vector<int32_t> head(64), next(200);
  float mn[3], w[3];
  int32_t ier = -1;
  JIX_Grid3Cells(&c.n, c.x.data(), c.y.data(), c.z.data(), &nr, head.data(), next.data(), mn, w, &ier);
  ASSERT_EQ(ier, 0);
  // The cells divide the box evenly, so the minimum plus nr widths is the maximum.
  EXPECT_FLOAT_EQ(mn[2] + 4 * w[2], *std::max_element(c.z.begin(), c.z.end()));
  int seen = 0;
  for (int32_t h : head) {
    // A head of 0 is an empty cell, and a node whose next entry is itself ends its list. Nodes 3
    // and 8 alone in a cell give head 3, next[2] = 8, next[7] = 8.
    for (int32_t l = h; l != 0;) {
      ++seen;
      const int32_t nx = next[l - 1];
      if (nx == l) break;
      EXPECT_GT(nx, l);
      l = nx;
    }
  }
  EXPECT_EQ(seen, 200);
  // A NaN coordinate lands in some cell of the grid, never outside it.
  Cloud bad = random_cloud(50, 6);
  bad.x[10] = std::nanf("");
  // The 64 cells sit at 8 to 71, with eight guard entries on either side that must keep their -5.
  std::vector<int32_t> guarded(64 + 16, -5), next_bad(50);
  JIX_Grid3Cells(&bad.n, bad.x.data(), bad.y.data(), bad.z.data(), &nr, guarded.data() + 8, next_bad.data(), mn, w,
                 &ier);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(guarded[i], -5);
    EXPECT_EQ(guarded[72 + i], -5);
  }
  // A flat box and too few nodes.
  Cloud flat = random_cloud(20, 2);
  std::fill(flat.y.begin(), flat.y.end(), 0.5f);
  JIX_Grid3Cells(&flat.n, flat.x.data(), flat.y.data(), flat.z.data(), &nr, head.data(), next.data(), mn, w, &ier);
  EXPECT_EQ(ier, 2);
  const int32_t one = 1, zero = 0;
  JIX_Grid3Cells(&one, c.x.data(), c.y.data(), c.z.data(), &nr, head.data(), next.data(), mn, w, &ier);
  EXPECT_EQ(ier, 1);
  JIX_Grid3Cells(&c.n, c.x.data(), c.y.data(), c.z.data(), &zero, head.data(), next.data(), mn, w, &ier);
  EXPECT_EQ(ier, 1);
}

TEST(Grid3Nearest, ReturnsNodesInOrderOfDistance) {
  Cloud c = random_cloud(300, 3);
  // One cell holds everything for nr 1; nr 7 makes 343 cells for 300 nodes, so at least 43 are
  // empty.
  for (int32_t nr : {1, 3, 7}) {
    std::vector<int32_t> head(static_cast<size_t>(nr * nr * nr)), next(300);
    float mn[3], w[3];
    int32_t ier = -1;
    JIX_Grid3Cells(&c.n, c.x.data(), c.y.data(), c.z.data(), &nr, head.data(), next.data(), mn, w, &ier);
    ASSERT_EQ(ier, 0);
    // Points inside and outside the box.
    const float probes[][3] = {{0.5f, 0.5f, 0.0f}, {0.01f, 0.9f, -0.95f}, {2.0f, -1.0f, 3.0f}};
    for (const auto &p : probes) {
      std::vector<float> d;
      for (int32_t i = 0; i < c.n; ++i) {
        // Kept in float because the results are compared for exact equality below.
        const float dx = c.x[i] - p[0], dy = c.y[i] - p[1], dz = c.z[i] - p[2];
        d.push_back(dx * dx + dy * dy + dz * dz);
      }
      std::vector<float> sorted = d;
      std::sort(sorted.begin(), sorted.end());
      // Each call marks the node it returns by making its next entry negative, so the following
      // call finds the next nearest one.
      for (int step = 0; step < 40; ++step) {
        int32_t np = 0;
        float dsq = -1;
        JIX_Grid3Nearest(&p[0], &p[1], &p[2], c.x.data(), c.y.data(), c.z.data(), &nr, head.data(), next.data(), mn,
                         w, &np, &dsq);
        ASSERT_GT(np, 0);
        EXPECT_EQ(dsq, sorted[step]) << "nr " << nr << " step " << step;
        EXPECT_EQ(dsq, d[np - 1]);
        EXPECT_LT(next[np - 1], 0) << "marked";
      }
      // Takes the marks off again; otherwise the next probe would miss the 40 nodes already
      // returned.
      for (auto &v : next) v = std::abs(v);
    }
    // Every node marked: nothing left.
    for (auto &v : next) v = -std::abs(v);
    // Start values other than 0 show that the search itself writes the zeros.
    int32_t np = 7;
    float dsq = 7;
    JIX_Grid3Nearest(&c.x[0], &c.y[0], &c.z[0], c.x.data(), c.y.data(), c.z.data(), &nr, head.data(), next.data(),
                     mn, w, &np, &dsq);
    EXPECT_EQ(np, 0);
    EXPECT_EQ(dsq, 0);
  }
}

TEST(Grid3Fit, ReproducesAQuadraticEverywhereItReaches) {
  Cloud c = random_cloud(150, 4);
  for (int32_t i = 0; i < c.n; ++i) c.f.push_back(quadratic(c.x[i], c.y[i], c.z[i]));
  const Fit fit(c, 17, 32, 4);
  ASSERT_EQ(fit.ier, 0);
  for (int32_t i = 0; i < c.n; ++i) EXPECT_EQ(fit.eval(c, c.x[i], c.y[i], c.z[i]), c.f[i]);
  std::mt19937 gen(9);
  // Keeps the probes inside the box: x and y in 0.1 to 0.9, z in -0.8 to 0.8.
  std::uniform_real_distribution<float> u(0.1f, 0.9f);
  float worst = 0;
  for (int i = 0; i < 200; ++i) {
    const float px = u(gen), py = u(gen), pz = 2 * u(gen) - 1;
    worst = std::max(worst, std::fabs(fit.eval(c, px, py, pz) - quadratic(px, py, pz)));
  }
  EXPECT_LT(worst, 2e-4f);
  // Beyond every radius of influence.
  EXPECT_EQ(fit.eval(c, 50, 50, 50), 0.0f);
}

TEST(Grid3Fit, FailureCodes) {
  Cloud c = random_cloud(30, 5);
  for (int32_t i = 0; i < c.n; ++i) c.f.push_back(c.x[i]);
  // With 30 nodes nw may reach 29, and nq 8 is one below the smallest accepted value.
  struct Case {
    const char *what;
    int32_t nq, nw, nr, ier;
  } ranges[] = {
      {"nq 8", 8, 10, 2, 1},        {"nw 0", 9, 0, 2, 1},  {"nr 0", 9, 10, 0, 1},
      {"nw over n-1", 9, 30, 2, 1}, {"fine", 9, 29, 2, 0},
  };
  for (const auto &r : ranges) EXPECT_EQ(Fit(c, r.nq, r.nw, r.nr).ier, r.ier) << r.what;
  Cloud dup = c;
  // Two nodes in one place give code 2 here, whereas JIX_Grid3Cells uses 2 for a flat box.
  dup.x[7] = dup.x[3];
  dup.y[7] = dup.y[3];
  dup.z[7] = dup.z[3];
  EXPECT_EQ(Fit(dup, 17, 20, 2).ier, 2);
  Cloud plane = c;
  // Nodes all in one plane give the fit's code 3.
  std::fill(plane.z.begin(), plane.z.end(), 0.25f);
  EXPECT_EQ(Fit(plane, 17, 20, 2).ier, 3);
}

}  // namespace
