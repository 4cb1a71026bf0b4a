// The kernels of HOUGH and RADON, written once over the source element type
// Src and the real type R of the computation (float or double: every
// rounding "to the kernel's precision" is a conversion to R), and the line
// walk they share. Complex data run the real kernel over the real plane and
// then over the imaginary plane (stride 2); an interrupt during the real
// plane leaves the imaginary plane zero. Included by houghradon.cpp only.
#pragma once

#include <cmath>
#include <cstdint>

#include "image/houghradon.hpp"
#include "jix_export.h"

namespace jix {
namespace houghradon_kernels {

// The kernel argument list as one record.
struct Args {
  const void *src;
  void *dst;
  const void *a;
  const void *b;
  JIX_MEMINT nx, ny, nrho, ntheta;
  double drho, rmin, xmin, ymin, dx, dy, dtheta;
  int gray, linear;
};

constexpr double kTiny = 1e-6;
constexpr double kHalfSqrt2 = 0.7071067811865476;

// An index from a double, clamped to [lo, hi]; NaN gives lo.
inline JIX_MEMINT clamp_index(double v, JIX_MEMINT lo, JIX_MEMINT hi) {
  if (!(v > static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<JIX_MEMINT>(v);
}

template <class R> JIX_HOUGHRADON_LINE line_range(R p0, R slope, JIX_MEMINT nmin, JIX_MEMINT nmaj, int width) {
  JIX_HOUGHRADON_LINE line{0, 0, 0, 0};
  const double s = slope;
  const double far = static_cast<double>(static_cast<R>(nmin - width) - p0);
  JIX_MEMINT lo = 0, hi = 0;
  R step = 0;
  if (s > kTiny) {
    lo = clamp_index(std::ceil((kTiny - p0) / s), 0, nmaj);
    hi = clamp_index(std::floor((far - kTiny) / s) + 1, 0, nmaj);
    step = slope;
  } else if (s < -kTiny) {
    lo = clamp_index(std::ceil((far - kTiny) / s), 0, nmaj);
    hi = clamp_index(std::floor((kTiny - p0) / s) + 1, 0, nmaj);
    step = slope;
  } else if (p0 >= 0 && p0 + width < nmin) {
    hi = nmaj;
  }
  // Rounding can bring the first or the last position to the minor size:
  // such positions are dropped here, so that the walk never reads them. The
  // positions move one way only, so the valid ones are one run.
  const auto valid = [&](double p) {
    if (!(p > -1.0 && p < static_cast<double>(nmin))) return false;
    return static_cast<JIX_MEMINT>(p) + width < nmin;
  };
  const auto start = [&](JIX_MEMINT q) { return static_cast<double>(static_cast<R>(q) * step + p0); };
  while (lo < hi && !valid(start(lo))) ++lo;
  if (lo >= hi) return line;
  double p = start(lo);
  line.lo = lo;
  line.p = p;
  line.step = step;
  JIX_MEMINT q = lo;
  for (; q < hi && valid(p); ++q) p += line.step;
  line.hi = q;
  return line;
}

// Calls visit(q, r, p) for every position of the line: major index q, minor
// index r and the minor position p.
template <class F> void walk(const JIX_HOUGHRADON_LINE &line, F &&visit) {
  double p = line.p;
  for (JIX_MEMINT q = line.lo; q < line.hi; ++q) {
    visit(q, static_cast<JIX_MEMINT>(p), p);
    p += line.step;
  }
}

// The orientation of the lines at one angle: major axis y (one pixel per
// row) when |sin θ| <= √½, else x. slope and the divisor of the minor
// position follow from it; pixel(q, r) is the element at major index q and
// minor index r.
template <class R> struct Orientation {
  R c, s, slope;
  bool y_major;
  double divisor;
  JIX_MEMINT nmin, nmaj, nx;
  Orientation(double theta, const Args &g) : c(static_cast<R>(std::cos(theta))), s(static_cast<R>(std::sin(theta))) {
    y_major = std::fabs(static_cast<double>(s)) <= kHalfSqrt2;
    nx = g.nx;
    if (y_major) {
      slope = static_cast<R>(-(s / c) * (g.dy / g.dx));
      divisor = c * g.dx;
      nmin = g.nx;
      nmaj = g.ny;
    } else {
      slope = static_cast<R>(-(c / s) * (g.dx / g.dy));
      divisor = s * g.dy;
      nmin = g.ny;
      nmaj = g.nx;
    }
  }
  JIX_MEMINT pixel(JIX_MEMINT q, JIX_MEMINT r) const { return y_major ? r + q * nx : q + r * nx; }
  JIX_MEMINT pixel_next(JIX_MEMINT q, JIX_MEMINT r) const { return pixel(q, r + 1); }
  // A sum over the visited positions times the length of line per major
  // step.
  double integral(R sum, const Args &g) const {
    const double S = sum;
    return y_major ? S * g.dy / std::fabs(static_cast<double>(c)) : S * g.dx / std::fabs(static_cast<double>(s));
  }
};

// Runs plane(src, dst, stride) over each of the planes; a plane returns
// false when an interrupt stopped it.
template <class Src, class R, int Planes, class F> void run_planes(const Args &g, F &&plane) {
  for (int k = 0; k < Planes; ++k)
    if (!plane(static_cast<const Src *>(g.src) + k, static_cast<R *>(g.dst) + k, JIX_MEMINT{Planes})) return;
}

// Forward Hough: every element with |v| > 1e-6 votes, at every angle, for the
// nearest ρ bin of x·cos θ + y·sin θ, with weight v (GRAY) or 1.
template <class Src, class R, int Planes> void hough_forward(const Args &g) {
  run_planes<Src, R, Planes>(g, [&g](const Src *src, R *dst, JIX_MEMINT stride) {
    const R *cs = static_cast<const R *>(g.a);
    const R *sn = static_cast<const R *>(g.b);
    const R offset = static_cast<R>(0.5 - g.rmin / g.drho);
    const double nrho = static_cast<double>(g.nrho);
    for (JIX_MEMINT j = 0; j < g.ny; ++j) {
      const R ys = static_cast<R>((static_cast<double>(j) * g.dy + g.ymin) / g.drho);
      for (JIX_MEMINT i = 0; i < g.nx; ++i) {
        const Src v = src[(i + j * g.nx) * stride];
        const R xs = static_cast<R>((static_cast<double>(i) * g.dx + g.xmin) / g.drho);
        if (!(std::fabs(static_cast<double>(v)) > kTiny)) continue;
        const R weight = g.gray ? static_cast<R>(v) : R(1);
        for (JIX_MEMINT k = 0; k < g.ntheta; ++k) {
          const R t = (ys * sn[k] + xs * cs[k]) + offset;
          if (t >= 0 && t < nrho) dst[(k + static_cast<JIX_MEMINT>(t) * g.ntheta) * stride] += weight;
        }
      }
      if (JIX_BailOut(0)) return false;
    }
    return true;
  });
}

// Hough back projection: every bin with |v| > 1e-6 is drawn back into the
// image as its line, nearest sampling, v added to every pixel visited.
template <class R, int Planes> void hough_back(const Args &g) {
  run_planes<R, R, Planes>(g, [&g](const R *src, R *dst, JIX_MEMINT stride) {
    const R *rho = static_cast<const R *>(g.a);
    const R *theta = static_cast<const R *>(g.b);
    for (JIX_MEMINT k = 0; k < g.ntheta; ++k) {
      const Orientation<R> o(theta[k], g);
      const R base = static_cast<R>(-o.c * g.xmin - o.s * g.ymin);
      for (JIX_MEMINT m = 0; m < g.nrho; ++m) {
        const R v = src[(k + m * g.ntheta) * stride];
        if (!(std::fabs(static_cast<double>(v)) > kTiny)) continue;
        const R d = base + rho[m];
        const R p0 = static_cast<R>(d / o.divisor + 0.5);
        walk(line_range<R>(p0, o.slope, o.nmin, o.nmaj, 0),
             [&](JIX_MEMINT q, JIX_MEMINT r, double) { dst[o.pixel(q, r) * stride] += v; });
      }
      if (JIX_BailOut(0)) return false;
    }
    return true;
  });
}

// Forward Radon: the integral of the image along every line of the grid,
// the sum of the samples times the length of line per major step; with
// GRAY zero the samples count non-zero elements.
template <class Src, class R, int Planes> void radon_forward(const Args &g) {
  run_planes<Src, R, Planes>(g, [&g](const Src *src, R *dst, JIX_MEMINT stride) {
    const R *rho = static_cast<const R *>(g.a);
    const R *theta = static_cast<const R *>(g.b);
    const int width = g.linear ? 1 : 0;
    for (JIX_MEMINT k = 0; k < g.ntheta; ++k) {
      const Orientation<R> o(theta[k], g);
      const R offset = static_cast<R>(o.c * g.xmin + o.s * g.ymin);
      for (JIX_MEMINT m = 0; m < g.nrho; ++m) {
        const double q0 = (rho[m] - offset) / o.divisor;
        const R p0 = static_cast<R>(g.linear ? q0 : q0 + 0.5);
        R sum = 0;
        walk(line_range<R>(p0, o.slope, o.nmin, o.nmaj, width), [&](JIX_MEMINT q, JIX_MEMINT r, double p) {
          const Src e0 = src[o.pixel(q, r) * stride];
          if (!g.linear) {
            sum += g.gray ? static_cast<R>(e0) : R(e0 != 0 ? 1 : 0);
            return;
          }
          const R f = static_cast<R>(p - static_cast<double>(r));
          const Src e1 = src[o.pixel_next(q, r) * stride];
          if (g.gray) {
            sum += (1 - f) * static_cast<R>(e0) + f * static_cast<R>(e1);
          } else {
            if (e0 != 0) sum += 1 - f;
            if (e1 != 0) sum += f;
          }
        });
        dst[(k + m * g.ntheta) * stride] = static_cast<R>(o.integral(sum, g));
      }
      if (JIX_BailOut(0)) return false;
    }
    return true;
  });
}

// Radon back projection: every pixel receives the sum over the angles of
// the transform at its fractional bin (RMIN and DRHO alone map a distance
// to a bin), times the theta spacing.
template <class R, int Planes> void radon_back(const Args &g) {
  run_planes<R, R, Planes>(g, [&g](const R *src, R *dst, JIX_MEMINT stride) {
    const R *cs = static_cast<const R *>(g.a);
    const R *sn = static_cast<const R *>(g.b);
    const R r0 = static_cast<R>(g.rmin / g.drho);
    const double nrho = static_cast<double>(g.nrho);
    for (JIX_MEMINT j = 0; j < g.ny; ++j) {
      const R ys = static_cast<R>((static_cast<double>(j) * g.dy + g.ymin) / g.drho);
      for (JIX_MEMINT i = 0; i < g.nx; ++i) {
        const R xs = static_cast<R>((static_cast<double>(i) * g.dx + g.xmin) / g.drho);
        R sum = 0;
        for (JIX_MEMINT k = 0; k < g.ntheta; ++k) {
          const R t = (xs * cs[k] + ys * sn[k]) - r0;
          if (!(t > -1 && t < nrho)) continue;
          const JIX_MEMINT m = static_cast<JIX_MEMINT>(t);
          const R *bin = src + (k + m * g.ntheta) * stride;
          if (!g.linear) {
            sum += *bin;
          } else if (m < g.nrho - 1) {
            const R f = t - static_cast<R>(m);
            sum = *bin * (1 - f) + f * bin[g.ntheta * stride] + sum;
          }
        }
        dst[(i + j * g.nx) * stride] = static_cast<R>(static_cast<double>(sum) * g.dtheta);
      }
      if (JIX_BailOut(0)) return false;
    }
    return true;
  });
}

}  // namespace houghradon_kernels
}  // namespace jix
