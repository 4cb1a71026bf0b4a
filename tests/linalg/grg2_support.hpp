// Shared fixture of the GRG2 tests: a problem as a C++ function over 1-based
// arrays, solved through the exported interface.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "jix_export.h"
#include "linalg/grg2.hpp"

namespace grg2test {

constexpr double kNone = 1.0e30;

struct Problem {
  int n = 0, m = 0, nobj = 0;
  std::vector<double> xlb, xub, glb, gub, x0;  // 0-based here, 1-based at the interface
  std::function<void(double *, const double *)> f;
};

struct Result {
  int inform = -99;
  std::vector<double> x;
  double objective = 0;
  int evaluations = 0, searches = 0;
};

// Hock-Schittkowski 71: x1 x4 (x1 + x2 + x3) + x3 with x1 x2 x3 x4 >= 25 and
// the sum of squares = 40, 1 <= x <= 5.
inline Problem hs71() {
  Problem p;
  p.n = 4;
  p.m = 3;
  p.nobj = -3;
  p.xlb = {1, 1, 1, 1};
  p.xub = {5, 5, 5, 5};
  p.glb = {25, 40, -kNone};
  p.gub = {kNone, 40, kNone};
  p.x0 = {1, 5, 5, 1};
  p.f = [](double *g, const double *x) {
    g[1] = x[1] * x[2] * x[3] * x[4];
    g[2] = x[1] * x[1] + x[2] * x[2] + x[3] * x[3] + x[4] * x[4];
    g[3] = x[1] * x[4] * (x[1] + x[2] + x[3]) + x[3];
  };
  return p;
}

// Hock-Schittkowski 35: a convex quadratic with one linear inequality.
inline Problem hs35() {
  Problem p;
  p.n = 3;
  p.m = 2;
  p.nobj = -1;
  p.xlb = {0, 0, 0};
  p.xub = {kNone, kNone, kNone};
  p.glb = {-kNone, -kNone};
  p.gub = {kNone, 3};
  p.x0 = {0.5, 0.5, 0.5};
  p.f = [](double *g, const double *x) {
    g[1] = 9 - 8 * x[1] - 6 * x[2] - 4 * x[3] + 2 * x[1] * x[1] + 2 * x[2] * x[2] + x[3] * x[3] + 2 * x[1] * x[2] +
           2 * x[1] * x[3];
    g[2] = x[1] + x[2] + 2 * x[3];
  };
  return p;
}

inline std::function<void(double *, const double *)> &current() {
  static std::function<void(double *, const double *)> f;
  return f;
}

inline int gcomp_thunk(double *g, double *x) {
  current()(g, x);
  return 0;
}

inline std::vector<double> one_based(const std::vector<double> &v) {
  std::vector<double> r(v.size() + 1, 0.0);
  for (size_t i = 0; i < v.size(); ++i) r[i + 1] = v[i];
  return r;
}

inline void option(const char *name, double value) {
  std::string s = name;
  goptD(s.data(), value);
}

// Solves p with the given options; with report == nullptr no report is
// written.
inline Result solve(const Problem &p, const std::vector<std::pair<const char *, double>> &options,
                    const char *report = nullptr, const char *title = "test") {
  current() = p.f;
  goptG(gcomp_thunk);
  for (const auto &o : options) option(o.first, o.second);
  if (!report) option("report", 0);
  auto xlb = one_based(p.xlb), xub = one_based(p.xub), glb = one_based(p.glb), gub = one_based(p.gub);
  auto x = one_based(p.x0);
  std::string path = report ? report : "nofile", t = title;
  Result r;
  grg2(p.n, xlb.data(), xub.data(), p.m, p.nobj, glb.data(), gub.data(), t.data(), path.data(), x.data(), &r.inform);
  r.x.assign(x.begin() + 1, x.end());
  if (r.inform >= 0) {  // a refused problem may not even have a valid size
    std::vector<double> g(static_cast<size_t>(p.m) + 1);
    p.f(g.data(), x.data());
    r.objective = g[static_cast<size_t>(p.nobj < 0 ? -p.nobj : p.nobj)];
  }
  r.evaluations = jix::grg2::st.nfeval;
  r.searches = jix::grg2::st.NSEARCH;
  return r;
}

}  // namespace grg2test
