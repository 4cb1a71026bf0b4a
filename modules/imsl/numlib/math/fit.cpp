// Least-squares fits with user basis functions and radial-basis fits, and
// the evaluation of a radial-basis fit.
//
// R is FLOAT in the single exports (the first of each pair) and DOUBLE in
// the double ones. Arrays of points hold one point after the other (the
// coordinates of point i at i*dim .. i*dim + dim - 1). Every sum is
// formed in double.
//
//   export           fixed words                       options
//   imsl_20074/75    FUN R f(INT k, R x), INT nbasis,  10260 PTR out: the coefficients (R, nbasis);
//                    INT ndata, PTR x (R, ndata),         required
//                    PTR f (R, ndata)                 10141 PTR the weights (R, ndata), each >= 0
//                                                        (default 1)
//                                                     10144 PTR out: the intercept (R, 1); the model
//                                                        gains a constant term
//                                                     10145 PTR out: the weighted sum of squared
//                                                        residuals (R, 1)
//                    -> NONE. Minimises sum_i w_i (f_i - b - sum_k c_k f(k, x_i))^2 over
//                    k = 1..nbasis (b = 0 without 10144) by gelsd on the rows scaled by
//                    sqrt(w_i): the minimum-norm solution when the basis is deficient.
//                    nbasis < 1 or ndata < 1: terminal 109; a negative weight: terminal 109.
//   imsl_20080/81    INT dim, INT ndata, PTR x (R,     11067 PTR the centres (R, dim * nc); required
//                    dim * ndata), PTR f (R, ndata),  11064 PTR the delta (R, 1) kept in the record
//                    INT nc                              (default 1)
//                                                     11068 INT the extra terms e: 0 none, 1 a
//                                                        constant, dim + 1 a constant and the
//                                                        linear terms; any other: terminal 109
//                                                     11062 FUN R phi(R r): the radial function;
//                                                        required
//                                                     10141 PTR the weights (R, ndata), each >= 0
//                                                     11065 PTR (any numeric type, 1): accepted and
//                                                        not used (the centres are always those
//                                                        of 11067)
//                                                     11081 (no value): solve by QR with column
//                                                        pivoting (gelsy) instead of the SVD
//                    -> PTR the fit record, one block freed by imsl_free_allocated_memory:
//                    seven 8-byte slots (dim, nc, e as integers; the addresses of the centres
//                    and of the nc + e coefficients, both inside the block; the radial
//                    function; the delta, FLOAT in a single record, DOUBLE in a double one).
//                    The coefficients minimise sum_i w_i (f_i - s(x_i))^2 with s as below.
//                    dim < 1, ndata < 1 or nc < 1: terminal 109; a negative weight:
//                    terminal 109.
//   imsl_20082/83    INT n, PTR x (R, dim * n),       10260 PTR out: the values (R, n); required
//                    PTR the fit record (as made by
//                    imsl_20080/81, of the export's precision)
//                    -> NONE. s(x) = sum_j c_j phi(|x - centre_j|) + (e >= 1: c_nc)
//                    + (e = dim + 1: sum_k c_{nc+1+k} x_k), |.| the Euclidean norm. A record
//                    with dim, nc < 1, e not 0, 1 or dim + 1, or a null address: terminal 109.
//
// The exports that call back stop at once, reporting nothing, when the
// list's abort flag is set after an evaluation.
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

template <class R> using Radial = R (*)(R);

// Solves the m x n column-major system a c = b in the least-squares sense
// (b holds max(m, n) rows; the solution in its first n). False on failure.
bool least_squares(std::vector<double> &a, std::vector<double> &b, int64_t m, int64_t n, bool qr) {
  const auto mi = static_cast<lapack_int>(m), ni = static_cast<lapack_int>(n);
  const lapack_int ldb = static_cast<lapack_int>(std::max(m, n));
  lapack_int rank = 0;
  lapack_int info;
  if (qr) {
    std::vector<lapack_int> piv(static_cast<size_t>(n), 0);
    info = LAPACKE_dgelsy(LAPACK_COL_MAJOR, mi, ni, 1, a.data(), std::max<lapack_int>(mi, 1), b.data(), ldb,
                          piv.data(), 1e-13, &rank);
  } else {
    std::vector<double> s(static_cast<size_t>(std::min(m, n)));
    info = LAPACKE_dgelsd(LAPACK_COL_MAJOR, mi, ni, 1, a.data(), std::max<lapack_int>(mi, 1), b.data(), ldb,
                          s.data(), -1.0, &rank);
  }
  return info == 0;
}

template <class R> const R *weights_ok(Args &a, const R *w, int64_t n) {
  if (!w) return nullptr;
  for (int64_t i = 0; i < n; ++i)
    if (!(w[i] >= 0)) {
      a.fail(kInvalidOptionValue, "The weights must not be negative.");
      return nullptr;
    }
  return w;
}

template <class R> jixnum_value fcnlsq(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  using Basis = R (*)(int64_t, R);
  const auto f = reinterpret_cast<Basis>(a.function(0));
  const int64_t nb = a.integer(1), nd = a.integer(2);
  if (a.ok() && (nb < 1 || nd < 1)) {
    a.fail(kInvalidOptionValue, "The numbers of basis functions and of data points must be positive.");
    return jixnum_none();
  }
  const R *x = a.ok() ? static_cast<const R *>(a.array(3, real_code<R>(), nd, "the abscissae")) : nullptr;
  const R *y = a.ok() ? static_cast<const R *>(a.array(4, real_code<R>(), nd, "the data")) : nullptr;
  R *coef = nullptr, *intercept = nullptr, *sse = nullptr;
  const R *w = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: coef = option_array<R>(a, nb, "the coefficients"); break;
      case 10141: w = option_array<R>(a, nd, "the weights"); break;
      case 10144: intercept = option_array<R>(a, 1, "the intercept"); break;
      case 10145: sse = option_array<R>(a, 1, "the sum of squared residuals"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !coef) a.fail(kOptionalArgNull, "The coefficients need option 10260.");
  if (a.ok() && !f) a.fail(kNullPointer, "The basis function must be given.");
  if (a.ok()) weights_ok(a, w, nd);
  if (!a.ok()) return jixnum_none();
  const int64_t nc = nb + (intercept ? 1 : 0);
  const int64_t ld = std::max(nd, nc);
  std::vector<double> m(static_cast<size_t>(nd * nc)), rhs(static_cast<size_t>(ld)), sw(static_cast<size_t>(nd));
  for (int64_t i = 0; i < nd; ++i) sw[i] = w ? std::sqrt(static_cast<double>(w[i])) : 1.0;
  for (int64_t k = 1; k <= nb; ++k)
    for (int64_t i = 0; i < nd; ++i) {
      const double v = static_cast<double>(f(k, x[i]));
      if (jixnum_abort_pending(list)) return jixnum_none();
      m[static_cast<size_t>((k - 1) * nd + i)] = v;
    }
  std::vector<double> basis(m);
  for (int64_t i = 0; i < nd; ++i) {
    if (intercept) m[static_cast<size_t>(nb * nd + i)] = 1.0;
    for (int64_t k = 0; k < nc; ++k) m[static_cast<size_t>(k * nd + i)] *= sw[i];
    rhs[i] = sw[i] * static_cast<double>(y[i]);
  }
  if (!least_squares(m, rhs, nd, nc, false)) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "The least-squares solution did not converge.");
    return jixnum_none();
  }
  for (int64_t k = 0; k < nb; ++k) coef[k] = static_cast<R>(rhs[k]);
  if (intercept) *intercept = static_cast<R>(rhs[nb]);
  if (sse) {
    double s = 0;
    for (int64_t i = 0; i < nd; ++i) {
      double fit = intercept ? rhs[nb] : 0.0;
      for (int64_t k = 0; k < nb; ++k) fit += rhs[k] * basis[static_cast<size_t>(k * nd + i)];
      const double r = static_cast<double>(y[i]) - fit;
      s += (w ? static_cast<double>(w[i]) : 1.0) * r * r;
    }
    *sse = static_cast<R>(s);
  }
  return jixnum_none();
}

// The columns of one point: the radial terms, then the extra terms.
template <class R>
bool radial_row(const jixnum_list *list, Radial<R> phi, const R *p, const R *centres, int64_t dim, int64_t nc,
                int64_t e, double *row, int64_t stride) {
  for (int64_t j = 0; j < nc; ++j) {
    double r2 = 0;
    for (int64_t k = 0; k < dim; ++k) {
      const double d = static_cast<double>(p[k]) - static_cast<double>(centres[j * dim + k]);
      r2 += d * d;
    }
    row[j * stride] = static_cast<double>(phi(static_cast<R>(std::sqrt(r2))));
    if (jixnum_abort_pending(list)) return false;
  }
  if (e >= 1) row[nc * stride] = 1.0;
  if (e > 1)
    for (int64_t k = 0; k < dim; ++k) row[(nc + 1 + k) * stride] = static_cast<double>(p[k]);
  return true;
}

template <class R> void put_slot(char *rec, int s, const void *v, size_t n) {
  std::memset(rec + 8 * s, 0, 8);
  std::memcpy(rec + 8 * s, v, n);
}

template <class R> jixnum_value radbf(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t dim = a.integer(0), nd = a.integer(1), nc = a.integer(4);
  if (a.ok() && (dim < 1 || nd < 1 || nc < 1)) {
    a.fail(kInvalidOptionValue, "The dimension and the numbers of data points and centres must be positive.");
    return jixnum_none();
  }
  const R *x = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), dim * nd, "the abscissae")) : nullptr;
  const R *y = a.ok() ? static_cast<const R *>(a.array(3, real_code<R>(), nd, "the data")) : nullptr;
  const R *centres = nullptr, *w = nullptr, *delta = nullptr;
  int64_t e = 0;
  bool qr = false;
  Radial<R> phi = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11067: centres = option_array<R>(a, dim * nc, "the centres"); break;
      case 11064: delta = option_array<R>(a, 1, "the delta"); break;
      case 11068:
        e = a.integer(a.cursor());
        a.skip(1);
        break;
      case 11062:
        phi = reinterpret_cast<Radial<R>>(a.function(a.cursor()));
        a.skip(1);
        break;
      case 10141: w = option_array<R>(a, nd, "the weights"); break;
      case 11065: a.skip(1); break;
      case 11081: qr = true; break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !centres) a.fail(kOptionalArgNull, "The centres need option 11067.");
  if (a.ok() && !phi) a.fail(kOptionalArgNull, "The radial function needs option 11062.");
  if (a.ok() && e != 0 && e != 1 && e != dim + 1)
    a.fail(kInvalidOptionValue, "The number of extra terms must be 0, 1 or the dimension + 1.");
  if (a.ok()) weights_ok(a, w, nd);
  if (!a.ok()) return jixnum_none();
  const int64_t nu = nc + e, ld = std::max(nd, nu);
  std::vector<double> m(static_cast<size_t>(nd * nu)), rhs(static_cast<size_t>(ld));
  for (int64_t i = 0; i < nd; ++i) {
    if (!radial_row<R>(list, phi, x + i * dim, centres, dim, nc, e, m.data() + i, nd)) return jixnum_none();
    const double s = w ? std::sqrt(static_cast<double>(w[i])) : 1.0;
    for (int64_t k = 0; k < nu; ++k) m[static_cast<size_t>(k * nd + i)] *= s;
    rhs[i] = s * static_cast<double>(y[i]);
  }
  if (!least_squares(m, rhs, nd, nu, qr)) {
    call.report_once(JIXNUM_ERR_FATAL, kInvalidOptionValue, "The least-squares solution did not converge.");
    return jixnum_none();
  }
  const size_t bytes = 7 * 8 + sizeof(R) * static_cast<size_t>(dim * nc + nu);
  char *rec = static_cast<char *>(alloc_block(bytes, BlockKind::memory));
  R *rc = reinterpret_cast<R *>(rec + 7 * 8);
  R *rk = rc + dim * nc;
  std::copy(centres, centres + dim * nc, rc);
  for (int64_t k = 0; k < nu; ++k) rk[k] = static_cast<R>(rhs[k]);
  put_slot<R>(rec, 0, &dim, 8);
  put_slot<R>(rec, 1, &nc, 8);
  put_slot<R>(rec, 2, &e, 8);
  const auto pc = static_cast<int64_t>(reinterpret_cast<intptr_t>(rc));
  const auto pk = static_cast<int64_t>(reinterpret_cast<intptr_t>(rk));
  const auto pf = static_cast<int64_t>(reinterpret_cast<intptr_t>(phi));
  put_slot<R>(rec, 3, &pc, 8);
  put_slot<R>(rec, 4, &pk, 8);
  put_slot<R>(rec, 5, &pf, 8);
  const R d = delta ? *delta : R(1);
  put_slot<R>(rec, 6, &d, sizeof d);
  return jixnum_ptr(rec, JIXNUM_T_UNDEF, -1);
}

template <class R> jixnum_value radbe(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  const jixnum_word *rw = a.ok() ? a.word(2) : nullptr;
  const char *rec = rw && rw->kind == JIXNUM_PTR ? static_cast<const char *>(rw->v.p) : nullptr;
  if (a.ok() && (n < 1 || !rec)) {
    a.fail(kInvalidOptionValue, "The number of points must be positive and the fit record given.");
    return jixnum_none();
  }
  int64_t dim = 0, nc = 0, e = 0, pc = 0, pk = 0, pf = 0;
  if (rec) {
    std::memcpy(&dim, rec, 8);
    std::memcpy(&nc, rec + 8, 8);
    std::memcpy(&e, rec + 16, 8);
    std::memcpy(&pc, rec + 24, 8);
    std::memcpy(&pk, rec + 32, 8);
    std::memcpy(&pf, rec + 40, 8);
  }
  if (a.ok() && (dim < 1 || nc < 1 || (e != 0 && e != 1 && e != dim + 1) || !pc || !pk || !pf)) {
    a.fail(kInvalidOptionValue, "The fit record is not consistent.");
    return jixnum_none();
  }
  const R *x = a.ok() ? static_cast<const R *>(a.array(1, real_code<R>(), dim * n, "the points")) : nullptr;
  R *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: out = option_array<R>(a, n, "the values"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "The values need option 10260.");
  if (!a.ok()) return jixnum_none();
  const auto *centres = reinterpret_cast<const R *>(static_cast<intptr_t>(pc));
  const auto *coef = reinterpret_cast<const R *>(static_cast<intptr_t>(pk));
  const auto phi = reinterpret_cast<Radial<R>>(static_cast<intptr_t>(pf));
  const int64_t nu = nc + e;
  std::vector<double> row(static_cast<size_t>(nu));
  std::vector<R> res(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    if (!radial_row<R>(list, phi, x + i * dim, centres, dim, nc, e, row.data(), 1)) return jixnum_none();
    double s = 0;
    for (int64_t k = 0; k < nu; ++k) s += static_cast<double>(coef[k]) * row[k];
    res[static_cast<size_t>(i)] = static_cast<R>(s);
  }
  std::copy(res.begin(), res.end(), out);
  return jixnum_none();
}

}  // namespace

#define FIT_PAIR(s, d, body_s, body_d) \
  extern "C" jixnum_value s(const jixnum_list *list) { return body_s; } \
  extern "C" jixnum_value d(const jixnum_list *list) { return body_d; }

FIT_PAIR(imsl_20074, imsl_20075, (fcnlsq<float>(list, "imsl_20074")), (fcnlsq<double>(list, "imsl_20075")))
FIT_PAIR(imsl_20080, imsl_20081, (radbf<float>(list, "imsl_20080")), (radbf<double>(list, "imsl_20081")))
FIT_PAIR(imsl_20082, imsl_20083, (radbe<float>(list, "imsl_20082")), (radbe<double>(list, "imsl_20083")))
