// Transforms of the math library: fast Fourier transforms of complex data
// (one and two dimensions) and of real data, the cosine and sine transforms
// (FFTW), their initialisation tables, and the numerical inverse Laplace
// transform of a function of a complex variable.
//
// R is FLOAT in the single-precision exports and DOUBLE in the double ones;
// C is COMPLEX or DCOMPLEX. Every transform is unnormalised in both
// directions: forward then backward gives n*x (n1*n2*x in two dimensions;
// 2*(n-1)*x for the cosine and 2*(n+1)*x for the sine transform, which are
// their own inverses). Forward uses exp(-2*pi*i*j*k/n), backward exp(+...).
//
// Packed real order (real transform): the n reals r_0, Re r_1, Im r_1,
// Re r_2, Im r_2, ..., ending with Re r_(n/2) when n is even. For n = 4 and
// x = (1, 2, 3, 4) the transform is (10, -2+2i, -2, -2-2i), packed as
// (10, -2, 2, -2). Backward reads the same order and writes n reals.
//
//   export                   fixed words               options
//   imsl_20126, 20127 (C)    INT n, PTR x (C, n)       10260 PTR out (C, n), required
//                                                      10008 backward
//                                                      10009 PTR table of imsl_20124 /
//                                                            20125 (R, 2*n + 2)
//   imsl_20128, 20129 (C)    INT n1, INT n2, PTR x     10260 PTR out (C, n1*n2), 10008:
//                            (C, n1*n2: n1 rows of     the two-dimensional transform of
//                            n2, row order)            the rows and columns (no table)
//   imsl_20120, 20121 (R)    INT n, PTR x (R, n)       10260 PTR out (R, n): forward the
//                                                            packed transform of real x,
//                                                            backward real x from packed
//                                                      10008, 10009 (table of imsl_20122 /
//                                                            20123) as above
//   imsl_20401, 20402 (R)    INT n (>= 2), PTR x       10260 PTR out (R, n): the cosine
//                            (R, n)                    transform DCT-I, y_k = x_0 +
//                            (-1)^k x_(n-1) + 2 sum_(j=1..n-2) x_j cos(pi j k/(n-1));
//                            10008 accepted (the same transform); 10009 (table of
//                            imsl_20489 / 20490)
//   imsl_20403, 20404 (R)    INT n, PTR x (R, n)       10260 PTR out (R, n): the sine
//                            transform DST-I, y_k = 2 sum_(j=0..n-1) x_j sin(pi (j+1)
//                            (k+1)/(n+1)); 10008 accepted; 10009 (table of imsl_20421 /
//                            20422)
//                            -> NONE for all. n below 1 (below 2 for the cosine
//                            transform) is the terminal error 109; a table whose
//                            header differs from n and the kind is the terminal
//                            error 109.
//   imsl_20122, 20123        INT n -> PTR table (R, 2*n + 2), a block of this
//   imsl_20124, 20125        library (freed by imsl_free_allocated_memory; table
//   imsl_20489, 20490        length 2*n + 2 real elements in every precision): n,
//   imsl_20421, 20422        the kind (0 real 20122/20123, 1 cosine 20489/20490, 2
//                            sine 20421/20422, 3 complex 20124/20125; R is FLOAT for
//                            20124 and DOUBLE for 20125), then cos(j*h) and sin(j*h)
//                            for j = 0..n-1 with h = 2*pi/n (real, complex), pi/(n-1)
//                            (cosine) or pi/(n+1) (sine). The FFTs themselves use
//                            FFTW plans (FFTW_ESTIMATE); the table checks that the
//                            call is the one it was made for.
//   imsl_20457, 20458        FUN F (single: complex<float> F(complex<float>), double:
//                            complex<double> F(complex<double>)), R sigma0 (an
//                            estimate of the largest real part of F's singularities),
//                            INT n points, PTR t (R, n; t >= 0); options, all
//                            required in this order:
//                              10260 PTR f(t) out (R, n)
//                              11124 DBL the abscissa of convergence: the contour
//                                    lies right of max(sigma0, this value); 0 stands
//                                    for none (sigma0 alone)
//                              11125 DBL relative error wanted (<= 0: sqrt(eps))
//                              11126 DBL pseudo-accuracy, the relative accuracy of F
//                                    (<= 0: eps; >= 1 the fatal error 13523)
//                              11127 INT coefficient limit: at most this many
//                                    transform values per point and estimate (<= 0: no
//                                    limit; 1 to 4 the fatal error 13524)
//                              11128 PTR R (n) the error estimate: 11129 + 11130 + 11131
//                              11129 PTR R (n) discretisation error estimate
//                              11130 PTR R (n) truncation error estimate
//                              11131 PTR R (n) condition (rounding) error estimate
//                              11132 PTR R (1) the abscissa used
//                              11133 PTR R (n) decay of the transform values: |F| at the
//                                    last value over |F| at the first
//                              11134 PTR R (1) the largest error estimate
//                              11135 PTR R (1) the number of transform values per point
//                              11136 PTR to a pointer that receives the per-point status
//                                    (LONG, n, a block of this library): 0 the estimate
//                                    is within tol = relerr*(|f(t)| + relerr), 1 within
//                                    10*tol, 2 within 100*tol, 3 larger, 4 no value (t =
//                                    0, or a value that is not finite: f is NaN)
//                            -> NONE. The Fourier-series method with the de Hoog, Knight
//                            and Stokes quotient-difference acceleration, half period 2t
//                            per point, computed in double; each point is computed twice
//                            (relerr and relerr^2 as the discretisation tolerance) and
//                            the second value is kept; the discretisation error scales
//                            with the tolerance, so its estimate is the difference of
//                            the two values times relerr^2 / relerr. n < 1 is the fatal error 13520, a
//                            negative t the fatal error 13521; a status above 0 gives
//                            the warning 13525.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "numlib_common.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kNumPointsNotPositive = 13520;  // MATH_NUM_POINTS_NOT_POSITIVE
constexpr int64_t kTransformPointsNegative = 13521;
constexpr int64_t kPseudoAccGeOne = 13523;
constexpr int64_t kBadMaxCoefficients = 13524;
constexpr int64_t kLargeErrorBounds = 13525;

enum TableKind : int { kRealKind = 0, kCosineKind = 1, kSineKind = 2, kComplexKind = 3 };

template <class R> constexpr int32_t real_code() {
  return std::is_same_v<R, float> ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;
}
template <class R> constexpr int32_t complex_code() {
  return std::is_same_v<R, float> ? JIXNUM_T_COMPLEX : JIXNUM_T_DCOMPLEX;
}

// FFTW in one precision: plans over local buffers, made with FFTW_ESTIMATE
// (which leaves the buffers alone) and destroyed at once.
template <class R> struct Fftw;

#define JIXNUM_FFTW(R, p) \
  template <> struct Fftw<R> { \
    using C = std::complex<R>; \
    static void dft(int n0, int n1, C *in, C *out, int sign) { \
      auto *i = reinterpret_cast<p##_complex *>(in); \
      auto *o = reinterpret_cast<p##_complex *>(out); \
      p##_plan plan = n1 > 0 ? p##_plan_dft_2d(n0, n1, i, o, sign, FFTW_ESTIMATE) \
                             : p##_plan_dft_1d(n0, i, o, sign, FFTW_ESTIMATE); \
      p##_execute(plan); \
      p##_destroy_plan(plan); \
    } \
    static void r2r(int n, R *in, R *out, p##_r2r_kind kind) { \
      p##_plan plan = p##_plan_r2r_1d(n, in, out, kind, FFTW_ESTIMATE); \
      p##_execute(plan); \
      p##_destroy_plan(plan); \
    } \
  };

JIXNUM_FFTW(float, fftwf)
JIXNUM_FFTW(double, fftw)
#undef JIXNUM_FFTW

bool bad_size(int64_t n, int64_t least) { return n < least || n > 0x3fffffff; }

// The options every transform reads: the output, backward, the table.
struct TransformOptions {
  void *out = nullptr;
  bool backward = false;
  const jixnum_word *table = nullptr;
};

TransformOptions read_options(Args &a, int32_t out_type, int64_t need, bool table_allowed) {
  TransformOptions o;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260:
        o.out = a.array(a.cursor(), out_type, need, "the output");
        a.skip(1);
        break;
      case 10008: o.backward = true; break;
      case 10009:
        if (!table_allowed) {
          a.unknown_option(code);
          break;
        }
        o.table = a.word(a.cursor());
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !o.out) a.fail(kOptionalArgNull, "The output (option 10260) is required.");
  return o;
}

// A table must be one made for this size and kind.
template <class R> void check_table(Args &a, const jixnum_word *w, int64_t n, int kind) {
  if (!a.ok() || !w) return;
  const R *t = nullptr;
  if (w->kind == JIXNUM_PTR && w->type == real_code<R>() && w->count >= 2 * n + 2)
    t = static_cast<const R *>(w->v.p);
  if (!t || t[0] != static_cast<R>(n) || t[1] != static_cast<R>(kind))
    a.fail(kInvalidOptionValue, "The table (option 10009) was not made for a transform of this size and kind.");
}

template <class R> jixnum_value complex_export(const jixnum_list *list, const char *routine, bool two_d) {
  using C = std::complex<R>;
  ExportCall call(routine);
  const int64_t nfixed = two_d ? 3 : 2;
  Args a(list, routine, nfixed, nfixed);
  const int64_t n0 = a.integer(0), n1 = two_d ? a.integer(1) : 1;
  if (a.ok() && (bad_size(n0, 1) || bad_size(n1, 1) || n0 * n1 > 0x3fffffff))
    a.fail(kInvalidOptionValue, "The transform sizes must be positive.");
  if (!a.ok()) return jixnum_none();
  const int64_t total = n0 * n1;
  const C *x = static_cast<const C *>(a.array(nfixed - 1, complex_code<R>(), total, "the data"));
  TransformOptions o = read_options(a, complex_code<R>(), total, !two_d);
  check_table<R>(a, o.table, n0, kComplexKind);
  if (!a.ok()) return jixnum_none();
  std::vector<C> in(x, x + total), out(static_cast<size_t>(total));
  Fftw<R>::dft(static_cast<int>(n0), two_d ? static_cast<int>(n1) : 0, in.data(), out.data(),
               o.backward ? FFTW_BACKWARD : FFTW_FORWARD);
  std::memcpy(o.out, out.data(), out.size() * sizeof(C));
  return jixnum_none();
}

template <class R> jixnum_value real_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (a.ok() && bad_size(n, 1)) a.fail(kInvalidOptionValue, "The transform size must be positive.");
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the data"));
  TransformOptions o = read_options(a, real_code<R>(), n, true);
  check_table<R>(a, o.table, n, kRealKind);
  if (!a.ok()) return jixnum_none();
  const size_t un = static_cast<size_t>(n);
  std::vector<R> in(un), hc(un), out(un);
  if (!o.backward) {
    std::copy(x, x + n, in.begin());
    Fftw<R>::r2r(static_cast<int>(n), in.data(), hc.data(), FFTW_R2HC);
    // FFTW's half-complex order r_0..r_(n/2), i_((n+1)/2-1)..i_1 to packed pairs
    out[0] = hc[0];
    for (size_t k = 1; 2 * k < un; ++k) {
      out[2 * k - 1] = hc[k];
      out[2 * k] = hc[un - k];
    }
    if (un % 2 == 0 && un > 1) out[un - 1] = hc[un / 2];
  } else {
    hc[0] = x[0];
    for (size_t k = 1; 2 * k < un; ++k) {
      hc[k] = x[2 * k - 1];
      hc[un - k] = x[2 * k];
    }
    if (un % 2 == 0 && un > 1) hc[un / 2] = x[un - 1];
    Fftw<R>::r2r(static_cast<int>(n), hc.data(), out.data(), FFTW_HC2R);
  }
  std::memcpy(o.out, out.data(), un * sizeof(R));
  return jixnum_none();
}

// The cosine (REDFT00) and sine (RODFT00) transforms.
template <class R> jixnum_value trig_export(const jixnum_list *list, const char *routine, bool cosine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (a.ok() && bad_size(n, cosine ? 2 : 1))
    a.fail(kInvalidOptionValue, "The transform size N = %lld must be at least %d.", static_cast<long long>(n),
           cosine ? 2 : 1);
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the data"));
  TransformOptions o = read_options(a, real_code<R>(), n, true);
  check_table<R>(a, o.table, n, cosine ? kCosineKind : kSineKind);
  if (!a.ok()) return jixnum_none();
  std::vector<R> in(x, x + n), out(static_cast<size_t>(n));
  Fftw<R>::r2r(static_cast<int>(n), in.data(), out.data(), cosine ? FFTW_REDFT00 : FFTW_RODFT00);
  std::memcpy(o.out, out.data(), out.size() * sizeof(R));
  return jixnum_none();
}

template <class R> jixnum_value table_export(const jixnum_list *list, const char *routine, int kind) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  const int64_t n = a.integer(0);
  const int64_t least = kind == kCosineKind ? 2 : 1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (a.ok() && bad_size(n, least))
    a.fail(kInvalidOptionValue, "The transform size N = %lld must be at least %lld.", static_cast<long long>(n),
           static_cast<long long>(least));
  if (!a.ok()) return jixnum_none();
  const int64_t length = 2 * n + 2;
  R *t = static_cast<R *>(alloc_block(static_cast<size_t>(length) * sizeof(R), BlockKind::memory));
  const double pi = 3.14159265358979323846;
  const double h = kind == kCosineKind ? pi / static_cast<double>(n - 1)
                   : kind == kSineKind ? pi / static_cast<double>(n + 1)
                                       : 2 * pi / static_cast<double>(n);
  t[0] = static_cast<R>(n);
  t[1] = static_cast<R>(kind);
  for (int64_t j = 0; j < n; ++j) {
    t[2 + j] = static_cast<R>(std::cos(h * static_cast<double>(j)));
    t[2 + n + j] = static_cast<R>(std::sin(h * static_cast<double>(j)));
  }
  return jixnum_ptr(t, real_code<R>(), length);
}

// ---- the inverse Laplace transform ----

using cd = std::complex<double>;

// One inversion at t with discretisation tolerance tol and 2m+1 transform
// values: the value, the truncation estimate (the last two approximants),
// the condition estimate and the decay |F(p_2m)| / |F(p_0)|. False when the
// library is told to stop.
struct Inversion {
  double value = 0, truncation = 0, condition = 0, decay = 0;
};

template <class R>
bool invert_at(std::complex<R> (*fn)(std::complex<R>), const jixnum_list *list, double t, double alpha, double tol,
               int m, double eta, Inversion &res) {
  const int np = 2 * m + 1;
  const double pi = 3.14159265358979323846;
  const double T = 2 * t;
  const double gamma = alpha - std::log(tol) / (2 * T);
  std::vector<cd> fp(static_cast<size_t>(np));
  double sum_abs = 0;
  for (int k = 0; k < np; ++k) {
    const std::complex<R> s(static_cast<R>(gamma), static_cast<R>(pi * k / T));
    fp[static_cast<size_t>(k)] = cd(fn(s));
    if (jixnum_abort_pending(list)) return false;
    sum_abs += std::abs(fp[static_cast<size_t>(k)]);
  }
  // the quotient-difference table
  std::vector<std::vector<cd>> e(static_cast<size_t>(np), std::vector<cd>(static_cast<size_t>(m) + 1)),
      q(static_cast<size_t>(2 * m), std::vector<cd>(static_cast<size_t>(m)));
  q[0][0] = fp[1] / (fp[0] / 2.0);
  for (int i = 1; i < 2 * m; ++i) q[i][0] = fp[static_cast<size_t>(i) + 1] / fp[static_cast<size_t>(i)];
  for (int r = 1; r <= m; ++r) {
    const int mr = 2 * (m - r) + 1;
    for (int i = 0; i < mr; ++i) e[i][r] = q[i + 1][r - 1] - q[i][r - 1] + e[i + 1][r - 1];
    if (r != m) {
      const int mq = 2 * (m - r - 1) + 3;
      for (int i = 0; i < mq; ++i) q[i][r] = q[i + 1][r - 1] * e[i + 1][r] / e[i][r];
    }
  }
  std::vector<cd> d(static_cast<size_t>(np));
  d[0] = fp[0] / 2.0;
  for (int r = 1; r <= m; ++r) {
    d[2 * r - 1] = -q[0][r - 1];
    d[2 * r] = -e[0][r];
  }
  std::vector<cd> A(static_cast<size_t>(np) + 1, cd(0)), B(static_cast<size_t>(np) + 1, cd(1));
  A[1] = d[0];
  const cd z = std::exp(cd(0, pi * t / T));
  for (int i = 1; i < 2 * m; ++i) {
    A[i + 1] = A[i] + d[i] * A[i - 1] * z;
    B[i + 1] = B[i] + d[i] * B[i - 1] * z;
  }
  // the improved remainder of the continued fraction
  const cd brem = (1.0 + (d[2 * m - 1] - d[2 * m]) * z) / 2.0;
  const cd rem = brem * (std::sqrt(1.0 + d[2 * m] * z / brem) - 1.0);
  A[np] = A[2 * m] + rem * A[2 * m - 1];
  B[np] = B[2 * m] + rem * B[2 * m - 1];
  const double scale = std::exp(gamma * t) / T;
  res.value = scale * (A[np] / B[np]).real();
  res.truncation = std::fabs(res.value - scale * (A[np - 1] / B[np - 1]).real());
  res.condition = eta * scale * sum_abs;
  res.decay = std::abs(fp[static_cast<size_t>(np) - 1]) / std::max(std::abs(fp[0]), 1e-300);
  return true;
}

int degree_for(double tol, int64_t limit) {
  int m = static_cast<int>(std::ceil(-1.36 * std::log10(tol))) + 4;
  m = std::max(m, 4);
  if (limit > 0) m = std::min<int64_t>(m, (limit - 1) / 2);
  return m;
}

template <class R> jixnum_value laplace_export(const jixnum_list *list, const char *routine) {
  using F = std::complex<R> (*)(std::complex<R>);
  constexpr bool single = std::is_same_v<R, float>;
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const F fn = reinterpret_cast<F>(a.function(0));
  const double sigma0 = a.real(1, single);
  const int64_t n = a.integer(2);
  if (a.ok() && n < 1) {
    call.report_once(JIXNUM_ERR_FATAL, kNumPointsNotPositive, "The number of points must be positive.");
    return jixnum_none();
  }
  if (!a.ok()) return jixnum_none();
  const R *t = static_cast<const R *>(a.array(3, real_code<R>(), n, "the points"));
  R *values = nullptr, *total = nullptr, *disc = nullptr, *trunc = nullptr, *cond = nullptr, *abscissa = nullptr,
    *decay = nullptr, *largest = nullptr, *count = nullptr;
  double abscissa_in = 0, relerr = 0, eta = 0;
  int64_t limit = 0;
  void **status_out = nullptr;
  auto out = [&](int64_t need, const char *what) {
    R *p = static_cast<R *>(a.array(a.cursor(), real_code<R>(), need, what));
    a.skip(1);
    return p;
  };
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: values = out(n, "the values"); break;
      case 11124: abscissa_in = a.real(a.cursor(), false), a.skip(1); break;
      case 11125: relerr = a.real(a.cursor(), false), a.skip(1); break;
      case 11126: eta = a.real(a.cursor(), false), a.skip(1); break;
      case 11127: limit = a.integer(a.cursor()), a.skip(1); break;
      case 11128: total = out(n, "the error estimates"); break;
      case 11129: disc = out(n, "the discretisation estimates"); break;
      case 11130: trunc = out(n, "the truncation estimates"); break;
      case 11131: cond = out(n, "the condition estimates"); break;
      case 11132: abscissa = out(1, "the abscissa used"); break;
      case 11133: decay = out(n, "the decay"); break;
      case 11134: largest = out(1, "the largest estimate"); break;
      case 11135: count = out(1, "the number of values"); break;
      case 11136: {
        const jixnum_word *w = a.word(a.cursor());
        if (w && (w->kind != JIXNUM_PTR || !w->v.p))
          a.fail(kNullPointer, "Option 11136 needs the address of a pointer.");
        if (w && a.ok()) status_out = static_cast<void **>(w->v.p);
        a.skip(1);
        break;
      }
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !values) a.fail(kOptionalArgNull, "The values (option 10260) are required.");
  if (!a.ok()) return jixnum_none();
  const double eps = std::numeric_limits<R>::epsilon();
  if (relerr <= 0) relerr = std::sqrt(eps);
  if (eta <= 0) eta = eps;
  if (eta >= 1) {
    call.report_once(JIXNUM_ERR_FATAL, kPseudoAccGeOne, "The pseudo-accuracy must be less than 1.");
    return jixnum_none();
  }
  if (limit > 0 && limit < 5) {
    call.report_once(JIXNUM_ERR_FATAL, kBadMaxCoefficients, "The coefficient limit must be at least 5.");
    return jixnum_none();
  }
  for (int64_t i = 0; i < n; ++i)
    if (t[i] < 0) {
      call.report_once(JIXNUM_ERR_FATAL, kTransformPointsNegative, "The points must not be negative.");
      return jixnum_none();
    }
  const double alpha = abscissa_in != 0 ? std::max(sigma0, abscissa_in) : sigma0;
  relerr = std::min(relerr, 0.1);
  const double tol1 = relerr, tol2 = std::max(relerr * relerr, eps * eps);
  const int m1 = degree_for(tol1, limit), m2 = degree_for(tol2, limit);
  std::vector<int32_t> status(static_cast<size_t>(n), 0);
  double worst = 0;
  bool doubtful = false;
  for (int64_t i = 0; i < n; ++i) {
    const double ti = t[i];
    double v = std::numeric_limits<double>::quiet_NaN(), d = 0, tr = 0, co = 0, de = 0;
    int s = 4;
    if (ti > 0) {
      Inversion first, second;
      if (!invert_at<R>(fn, list, ti, alpha, tol1, m1, eta, first) ||
          !invert_at<R>(fn, list, ti, alpha, tol2, m2, eta, second))
        return jixnum_none();
      v = second.value;
      d = std::fabs(first.value - second.value) * (tol2 / tol1);
      tr = second.truncation;
      co = second.condition;
      de = second.decay;
      const double est = d + tr + co;
      const double tol = relerr * (std::fabs(v) + relerr);
      if (!std::isfinite(v) || !std::isfinite(est))
        s = 4, v = std::numeric_limits<double>::quiet_NaN();
      else
        s = est <= tol ? 0 : est <= 10 * tol ? 1 : est <= 100 * tol ? 2 : 3;
      if (std::isfinite(est)) worst = std::max(worst, est);
    }
    if (s != 0) doubtful = true;
    status[static_cast<size_t>(i)] = s;
    values[i] = static_cast<R>(v);
    if (total) total[i] = static_cast<R>(d + tr + co);
    if (disc) disc[i] = static_cast<R>(d);
    if (trunc) trunc[i] = static_cast<R>(tr);
    if (cond) cond[i] = static_cast<R>(co);
    if (decay) decay[i] = static_cast<R>(de);
  }
  if (abscissa) abscissa[0] = static_cast<R>(alpha);
  if (largest) largest[0] = static_cast<R>(worst);
  if (count) count[0] = static_cast<R>(2 * m2 + 1);
  if (status_out) {
    auto *block = static_cast<int32_t *>(alloc_block(static_cast<size_t>(n) * sizeof(int32_t), BlockKind::memory));
    std::memcpy(block, status.data(), status.size() * sizeof(int32_t));
    *status_out = block;
  }
  if (doubtful)
    call.report_once(JIXNUM_ERR_WARNING, kLargeErrorBounds,
                     "The error estimate of some points exceeds the accuracy wanted; see their status.");
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsl_20126(const jixnum_list *l) { return complex_export<float>(l, "imsl_20126", false); }
extern "C" jixnum_value imsl_20127(const jixnum_list *l) { return complex_export<double>(l, "imsl_20127", false); }
extern "C" jixnum_value imsl_20128(const jixnum_list *l) { return complex_export<float>(l, "imsl_20128", true); }
extern "C" jixnum_value imsl_20129(const jixnum_list *l) { return complex_export<double>(l, "imsl_20129", true); }
extern "C" jixnum_value imsl_20120(const jixnum_list *l) { return real_export<float>(l, "imsl_20120"); }
extern "C" jixnum_value imsl_20121(const jixnum_list *l) { return real_export<double>(l, "imsl_20121"); }
extern "C" jixnum_value imsl_20401(const jixnum_list *l) { return trig_export<float>(l, "imsl_20401", true); }
extern "C" jixnum_value imsl_20402(const jixnum_list *l) { return trig_export<double>(l, "imsl_20402", true); }
extern "C" jixnum_value imsl_20403(const jixnum_list *l) { return trig_export<float>(l, "imsl_20403", false); }
extern "C" jixnum_value imsl_20404(const jixnum_list *l) { return trig_export<double>(l, "imsl_20404", false); }
extern "C" jixnum_value imsl_20122(const jixnum_list *l) { return table_export<float>(l, "imsl_20122", kRealKind); }
extern "C" jixnum_value imsl_20123(const jixnum_list *l) { return table_export<double>(l, "imsl_20123", kRealKind); }
extern "C" jixnum_value imsl_20124(const jixnum_list *l) {
  return table_export<float>(l, "imsl_20124", kComplexKind);
}
extern "C" jixnum_value imsl_20125(const jixnum_list *l) {
  return table_export<double>(l, "imsl_20125", kComplexKind);
}
extern "C" jixnum_value imsl_20489(const jixnum_list *l) {
  return table_export<float>(l, "imsl_20489", kCosineKind);
}
extern "C" jixnum_value imsl_20490(const jixnum_list *l) {
  return table_export<double>(l, "imsl_20490", kCosineKind);
}
extern "C" jixnum_value imsl_20421(const jixnum_list *l) { return table_export<float>(l, "imsl_20421", kSineKind); }
extern "C" jixnum_value imsl_20422(const jixnum_list *l) { return table_export<double>(l, "imsl_20422", kSineKind); }
extern "C" jixnum_value imsl_20457(const jixnum_list *l) { return laplace_export<float>(l, "imsl_20457"); }
extern "C" jixnum_value imsl_20458(const jixnum_list *l) { return laplace_export<double>(l, "imsl_20458"); }
