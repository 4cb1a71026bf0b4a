// Splines and scattered interpolation.
//
// R is FLOAT in the single exports and DOUBLE in the double ones.
//
//   export                   fixed words               options
//   imsl_20078, 20079        INT ndata, PTR xydata     10260 PTR surface out (R, nxout*nyout):
//                            (R, 2*ndata: x0 y0 x1           surface[i*nyout + j] is the
//                            y1 ...), PTR fdata (R,          interpolant at (xout[i], yout[j])
//                            ndata), INT nxout, INT
//                            nyout, PTR xout (R,
//                            nxout), PTR yout (R, nyout)
//                            -> NONE. The thin-plate-spline interpolant of the scattered
//                            data with linear terms,
//                              s(p) = sum_k w_k phi(|p - p_k|) + a0 + a1 x + a2 y,
//                              phi(r) = r^2 log r (0 at r = 0),
//                            with s(p_k) = f_k and sum w_k = sum w_k x_k = sum w_k y_k = 0:
//                            the unique interpolant of that kind. Computed in double
//                            (the bordered system by gesv), evaluated on the grid.
//                            Terminal errors: fewer than 3 points 3071, nxout < 1 3082,
//                            nyout < 1 3083, xout or yout not strictly increasing
//                            3085 / 3086, all points on one line 3087, a point given
//                            twice 3088; more than 4096 points 109 (the system holds
//                            (ndata + 3)^2 doubles); the surface is left unchanged then.
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kNeedThreePoints = 3071;
constexpr int64_t kNeedNxout = 3082;
constexpr int64_t kNeedNyout = 3083;
constexpr int64_t kXoutNotIncreasing = 3085;
constexpr int64_t kYoutNotIncreasing = 3086;
constexpr int64_t kAllCollinear = 3087;
constexpr int64_t kDuplicatePoints = 3088;
// The bordered system holds (ndata + 3)^2 doubles.
constexpr int64_t kMaxPoints = 4096;

double thin_plate(double r2) { return r2 > 0 ? 0.5 * r2 * std::log(r2) : 0.0; }

template <class R>
bool strictly_increasing(const R *v, int64_t n) {
  for (int64_t i = 1; i < n; ++i)
    if (!(v[i] > v[i - 1])) return false;
  return true;
}

template <class R>
jixnum_value scat2d(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 7, 7);
  const int64_t n = a.integer(0), nx = a.integer(3), ny = a.integer(4);
  int64_t surface_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: surface_at = a.cursor(); a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (n < 3) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedThreePoints, "At least 3 data points are needed.");
    return jixnum_none();
  }
  if (n > kMaxPoints) {
    a.fail(kInvalidOptionValue, "At most %lld data points are taken.", static_cast<long long>(kMaxPoints));
    return jixnum_none();
  }
  if (nx < 1) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedNxout, "The number of x output points must be positive.");
    return jixnum_none();
  }
  if (ny < 1) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedNyout, "The number of y output points must be positive.");
    return jixnum_none();
  }
  if (nx > std::numeric_limits<int64_t>::max() / ny) {
    a.fail(kInvalidOptionValue, "The output grid is too large.");
    return jixnum_none();
  }
  if (surface_at < 0) {
    a.fail(kOptionalArgNull, "The surface needs option 10260.");
    return jixnum_none();
  }
  const R *xy = static_cast<const R *>(a.array(1, real_code<R>(), 2 * n, "xydata"));
  const R *fd = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), n, "fdata")) : nullptr;
  const R *xo = a.ok() ? static_cast<const R *>(a.array(5, real_code<R>(), nx, "xout")) : nullptr;
  const R *yo = a.ok() ? static_cast<const R *>(a.array(6, real_code<R>(), ny, "yout")) : nullptr;
  R *sur = a.ok() ? static_cast<R *>(a.array(surface_at, real_code<R>(), nx * ny, "the surface")) : nullptr;
  if (!a.ok()) return jixnum_none();
  if (!strictly_increasing(xo, nx)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kXoutNotIncreasing, "The x output points must be strictly increasing.");
    return jixnum_none();
  }
  if (!strictly_increasing(yo, ny)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kYoutNotIncreasing, "The y output points must be strictly increasing.");
    return jixnum_none();
  }

  std::vector<double> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) px[k] = xy[2 * k], py[k] = xy[2 * k + 1];
  {
    std::vector<std::pair<double, double>> pts(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) pts[k] = {px[k], py[k]};
    std::sort(pts.begin(), pts.end());
    if (std::adjacent_find(pts.begin(), pts.end()) != pts.end()) {
      call.report_once(JIXNUM_ERR_TERMINAL, kDuplicatePoints, "Two data points are the same.");
      return jixnum_none();
    }
  }
  // All on one line: every point's cross product with the first two (the
  // first pair differs, there being no duplicates) vanishes at the scale
  // of the data.
  {
    double scale = 0;
    for (int64_t k = 0; k < n; ++k) scale = std::max({scale, std::fabs(px[k] - px[0]), std::fabs(py[k] - py[0])});
    const double ux = px[1] - px[0], uy = py[1] - py[0];
    const double tol = 64 * std::numeric_limits<R>::epsilon() * scale * scale;
    bool collinear = true;
    for (int64_t k = 2; k < n && collinear; ++k)
      if (std::fabs(ux * (py[k] - py[0]) - uy * (px[k] - px[0])) > tol) collinear = false;
    if (collinear) {
      call.report_once(JIXNUM_ERR_TERMINAL, kAllCollinear, "All data points lie on one line.");
      return jixnum_none();
    }
  }

  // The bordered system [K P; P' 0] [w; a] = [f; 0], column-major.
  const int64_t m = n + 3;
  std::vector<double> A(static_cast<size_t>(m * m), 0.0), b(static_cast<size_t>(m), 0.0);
  auto at = [&](int64_t i, int64_t j) -> double & { return A[static_cast<size_t>(j * m + i)]; };
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t j = 0; j < n; ++j) {
      const double dx = px[i] - px[j], dy = py[i] - py[j];
      at(i, j) = thin_plate(dx * dx + dy * dy);
    }
    at(i, n) = at(n, i) = 1.0;
    at(i, n + 1) = at(n + 1, i) = px[i];
    at(i, n + 2) = at(n + 2, i) = py[i];
    b[i] = fd[i];
  }
  std::vector<lapack_int> piv(static_cast<size_t>(m));
  const lapack_int info = LAPACKE_dgesv(LAPACK_COL_MAJOR, static_cast<lapack_int>(m), 1, A.data(),
                                        static_cast<lapack_int>(m), piv.data(), b.data(), static_cast<lapack_int>(m));
  if (info != 0) {
    call.report_once(JIXNUM_ERR_TERMINAL, kAllCollinear, "The interpolation system is singular.");
    return jixnum_none();
  }
  for (int64_t i = 0; i < nx; ++i) {
    const double x = xo[i];
    for (int64_t j = 0; j < ny; ++j) {
      const double y = yo[j];
      double s = b[n] + b[n + 1] * x + b[n + 2] * y;
      for (int64_t k = 0; k < n; ++k) {
        const double dx = x - px[k], dy = y - py[k];
        s += b[k] * thin_plate(dx * dx + dy * dy);
      }
      sur[i * ny + j] = static_cast<R>(s);
    }
  }
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsl_20078(const jixnum_list *l) { return scat2d<float>(l, "imsl_20078"); }
extern "C" jixnum_value imsl_20079(const jixnum_list *l) { return scat2d<double>(l, "imsl_20079"); }
