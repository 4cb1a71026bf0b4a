// Dense linear systems of the math library: LU, Cholesky and semidefinite
// Cholesky factoring, solving and inversion (real and complex), QR
// factoring and least squares, the singular value decomposition, and the
// norms of general, band and coordinate matrices.
//
// Matrices are read in C row order (element (i, j) of an m x n matrix at
// i*n + j) and handed to LAPACKE with LAPACK_ROW_MAJOR. R is FLOAT in the
// single-precision exports and DOUBLE in the double ones; C is COMPLEX or
// DCOMPLEX (interleaved pairs) in the complex exports, whose real outputs
// (condition estimate, singular values, tolerances) are FLOAT or DOUBLE.
// Single precision computes in single.
//
//   export                   fixed words               options
//   imsl_20000, 20001 (R)    INT n, PTR A (n*n, or     10260 PTR x out (n)
//   imsl_20010, 20011 (C)    null with 10007), PTR b   10006 factor only
//                            (n, or null)              10151 PTR pivots (LONG, n, 1-based)
//                                                            PTR factor (n*n)
//                                                      10007 the 10151 factor is given
//                                                      10001 solve the transposed (complex:
//                                                            conjugate-transposed) system
//                                                      10153 PTR inverse out (n*n)
//                                                      10155 inverse only (no solve)
//                                                      10270 PTR reciprocal condition
//                                                            estimate out (real, 1; 1-norm)
//                            -> NONE. A singular matrix is the fatal error 1004.
//   imsl_20002, 20003 (R)    as imsl_20000 for a       the same, but 10151 takes
//   imsl_20004, 20005 (C)    symmetric (Hermitian)     only PTR factor (n*n): the
//                            positive definite A       upper R of A = R^H R, 0 below
//                                                      (10001 changes nothing). Not
//                            positive definite: the fatal error 1018.
//   imsl_20008, 20009 (R)    as imsl_20002 for a       the same options. The factor
//                            symmetric positive        is upper triangular with
//                            semidefinite A            A = R^T R in the given order;
//                            a pivot within 100*n*eps*max|a_ii| of 0 makes its row 0
//                            (the rank is the number of nonzero diagonal elements of
//                            R) and the solution component 0; a pivot below minus
//                            that tolerance, or a zero pivot whose row does not
//                            vanish, is the fatal error 1049. The inverse of a rank-
//                            deficient A is the generalised inverse of those sweeps;
//                            its condition estimate is 0.
//   imsl_20012, 20013 (R)    INT m, INT n, PTR A       10260 PTR x out (n): the least-
//                            (m*n, or null with        squares solution, components of
//                            10007), PTR b (m, or      columns beyond the rank 0
//                            null)                     11002 PTR Q out (m*m), PTR R out
//                                                            (m*n, upper; A*P = Q*R)
//                                                      10006 factor only
//                                                      10151 PTR pivots (LONG, n; column
//                                                            j of Q*R is column pivots[j]
//                                                            (1-based) of A), PTR factor
//                                                            (m*n: R on and above the
//                                                            diagonal, the Householder
//                                                            vectors below)
//                                                      10171 PTR auxiliary (min(m,n): the
//                                                            Householder scalars)
//                                                      10007 the 10151 / 10171 factor is given
//                                                      10173 PTR residual b - A*x out (m)
//                                                      10178 PTR column pivoting (LONG, n):
//                                                            nonzero moves the column to
//                                                            the front, 0 leaves it free;
//                                                            without 10178 no pivoting
//                            -> NONE. The rank is the number of |r_jj| above
//                            max(m,n)*eps*|r_00|.
//   imsl_20018, 20019 (R)    INT m, INT n, PTR A       10260 PTR singular values out
//   imsl_20020, 20021 (C)    (m*n)                     (real, min(m,n), decreasing)
//                                                      11001 PTR U out (m*k), PTR V out
//                                                            (n*k), k = min(m,n):
//                                                            A = U*diag(s)*V^H
//                                                      10200 PTR absolute and 10203 PTR
//                                                            relative rank tolerance (real,
//                                                            1; defaults 0 and
//                                                            max(m,n)*eps)
//                                                      10153 PTR generalised inverse out
//                                                            (n*m) over the singular
//                                                            values above the tolerances
//                            -> NONE
//   imsl_20475, 20476 (R)    INT m, INT n, INT ncon,   10260 PTR x out (n)
//                            PTR A (m*n), PTR b (m),   10173 PTR residual b - A*x out (m)
//                            PTR C (ncon*n), PTR bl,   10110 DBL rank tolerance (<= 0:
//                            PTR bu (ncon each), PTR         1e-10 double, 1e-6 single)
//                            constraint types (LONG,   10290 DBL feasibility tolerance
//                            ncon), PTR xlb, PTR xub         (<= 0: 1e-10 / 1e-5), scaled
//                            (n each)                        rows, relative to 1 + |rhs|
//                                                      10305 INT iteration limit (<= 0:
//                                                            10*(n + constraints) + 10)
//                            -> NONE. Minimises |A x - b|_2 subject to the rows of C x
//                            (type 0: = bl; 1: <= bu; 2: >= bl; 3: bl <= . <= bu) and the
//                            bounds xlb <= x <= xub (a bound of magnitude >= 1e30 or
//                            infinite is absent), by the shared dense QP solver on
//                            A^T A, computed in double. When A^T A is numerically
//                            singular (a Cholesky pivot <= rank tolerance * max
//                            diagonal) that tolerance times the largest diagonal is
//                            added to its diagonal: the least-norm solution to that
//                            accuracy (about 1e-6 relative with the default). Errors:
//                            another type terminal 8015; xlb > xub
//                            fatal 8014; infeasible constraints fatal 8018; the
//                            iteration limit fatal 8017.
//   imsl_20481, 20482        INT m, INT n, PTR A       10323 one-norm, 10324 infinity
//                            (R, m*n)                  norm; neither: Frobenius
//                            -> R
//   imsl_20485, 20486        INT n, INT nlca, INT      10323, 10324 as above; 11150
//                            nuca, PTR band (R,        symmetric storage: only the
//                            (nlca+nuca+1)*n)          diagonal and the nuca upper
//                                                      codiagonals are stored (nlca is
//                                                      ignored), the lower part mirrors
//                            -> R. Band layout: row r of the band (r = 0 .. nlca+nuca)
//                            holds the diagonal of offset nuca - r, element (i, j) at
//                            (nuca + i - j)*n + j; the places outside the matrix are not
//                            read. For n = 5, nlca = 1, nuca = 2 the band is
//                               row 0:  .   .   a02 a13 a24     (second superdiagonal)
//                               row 1:  .   a01 a12 a23 a34     (first superdiagonal)
//                               row 2:  a00 a11 a22 a33 a44     (diagonal)
//                               row 3:  a10 a21 a32 a43 .       (subdiagonal)
//   imsl_20483, 20484        INT n, PTR elements       10323, 10324 as above; 11150
//                            (STRUCT IMSL_F/D_SP_ELEM, symmetric storage: an element
//                            nz), INT m columns, INT   off the diagonal stands for
//                            nz                        itself and its mirror
//                            -> R. An element is ROW, COL (LONG64, 0-based) and VAL
//                            (R); elements of one place add up. A ROW outside 0..n-1
//                            or a COL outside 0..m-1 is the terminal error 109.
#include <complex>
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "element_type.hpp"
#include "numlib_common.hpp"
#include "qp_dense.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kSingularMatrix = 1004;
constexpr int64_t kNonpositiveMatrix = 1018;  // MATH_NONPOSITIVE_MATRIX
constexpr int64_t kNotNonnegDefinite = 1049;  // MATH_NOT_NONNEG_DEFINITE


template <class T> T conj_of(T v) {
  if constexpr (kComplex<T>)
    return std::conj(v);
  else
    return v;
}

template <class T> struct La;

#define JIXNUM_DENSE_LAPACK(T, p) \
  template <> struct La<T> { \
    using R = RealOf<T>; \
    static lapack_int getrf(lapack_int n, T *a, lapack_int *piv) { \
      return LAPACKE_##p##getrf(LAPACK_ROW_MAJOR, n, n, a, n, piv); \
    } \
    static lapack_int getrs(char t, lapack_int n, const T *a, const lapack_int *piv, T *b) { \
      return LAPACKE_##p##getrs(LAPACK_ROW_MAJOR, t, n, 1, a, n, piv, b, 1); \
    } \
    static lapack_int getri(lapack_int n, T *a, const lapack_int *piv) { \
      return LAPACKE_##p##getri(LAPACK_ROW_MAJOR, n, a, n, piv); \
    } \
    static lapack_int gecon(lapack_int n, const T *a, R anorm, R *rcond) { \
      return LAPACKE_##p##gecon(LAPACK_ROW_MAJOR, '1', n, a, n, anorm, rcond); \
    } \
    static R lange(char norm, lapack_int m, lapack_int n, const T *a) { \
      return LAPACKE_##p##lange(LAPACK_ROW_MAJOR, norm, m, n, a, n); \
    } \
    static lapack_int potrf(lapack_int n, T *a) { return LAPACKE_##p##potrf(LAPACK_ROW_MAJOR, 'U', n, a, n); } \
    static lapack_int potrs(lapack_int n, const T *a, T *b) { \
      return LAPACKE_##p##potrs(LAPACK_ROW_MAJOR, 'U', n, 1, a, n, b, 1); \
    } \
    static lapack_int potri(lapack_int n, T *a) { return LAPACKE_##p##potri(LAPACK_ROW_MAJOR, 'U', n, a, n); } \
    static lapack_int pocon(lapack_int n, const T *a, R anorm, R *rcond) { \
      return LAPACKE_##p##pocon(LAPACK_ROW_MAJOR, 'U', n, a, n, anorm, rcond); \
    } \
    static lapack_int gesvd(lapack_int m, lapack_int n, T *a, R *s, T *u, T *vt, R *superb) { \
      const lapack_int k = std::min(m, n); \
      return LAPACKE_##p##gesvd(LAPACK_ROW_MAJOR, 'S', 'S', m, n, a, n, s, u, k, vt, n, superb); \
    } \
  };

JIXNUM_DENSE_LAPACK(float, s)
JIXNUM_DENSE_LAPACK(double, d)
JIXNUM_DENSE_LAPACK(cf, c)
JIXNUM_DENSE_LAPACK(cd, z)
#undef JIXNUM_DENSE_LAPACK

// QR with column pivoting (real only).
template <class T> struct Qr;

#define JIXNUM_QR_LAPACK(T, p) \
  template <> struct Qr<T> { \
    static lapack_int geqp3(lapack_int m, lapack_int n, T *a, lapack_int *jpvt, T *tau) { \
      return LAPACKE_##p##geqp3(LAPACK_ROW_MAJOR, m, n, a, n, jpvt, tau); \
    } \
    /* c := Q^T c (trans 'T') or Q c ('N'); the reflectors in a (m x n, k of them) */ \
    static lapack_int ormqr(char trans, lapack_int m, lapack_int n, lapack_int k, const T *a, const T *tau, T *c) { \
      return LAPACKE_##p##ormqr(LAPACK_ROW_MAJOR, 'L', trans, m, 1, k, a, n, tau, c, 1); \
    } \
    static lapack_int orgqr(lapack_int m, lapack_int k, T *q, const T *tau) { \
      return LAPACKE_##p##orgqr(LAPACK_ROW_MAJOR, m, m, k, q, m, tau); \
    } \
  };

JIXNUM_QR_LAPACK(float, s)
JIXNUM_QR_LAPACK(double, d)
#undef JIXNUM_QR_LAPACK

bool null_word(const jixnum_list *list, int64_t i) {
  return list && i < list->n && list->w[i].kind == JIXNUM_PTR && list->w[i].v.p == nullptr;
}

bool bad_size(int64_t v) { return v < 1 || v > 0x7fffffff; }

// Refuses a matrix of M rows and N columns whose sizes are out of range.
void check_sizes(Args &a, int64_t m, int64_t n) {
  if (a.ok() && (bad_size(m) || bad_size(n)))
    a.fail(kInvalidOptionValue, "The sizes M = %lld and N = %lld must be positive.", static_cast<long long>(m),
           static_cast<long long>(n));
}

// A T-typed array of the option at the cursor, the cursor moved past it.
template <class T> T *option_array(Args &a, int64_t need, const char *what, int32_t type = type_code<T>()) {
  T *p = static_cast<T *>(a.array(a.cursor(), type, need, what));
  a.skip(1);
  return p;
}

enum class Kind { lu, chol, semidef };

// The semidefinite Cholesky factor in place (upper, A = R^T R, unpivoted):
// false when A is not nonnegative definite.
template <class T> bool semidefinite_factor(std::vector<T> &r, int64_t n) {
  T big = 0;
  for (int64_t i = 0; i < n; ++i) big = std::max(big, std::fabs(r[static_cast<size_t>(i * n + i)]));
  const T tol = T(100) * static_cast<T>(n) * std::numeric_limits<T>::epsilon() * big;
  const T off_tol = std::sqrt(tol * big);
  std::vector<T> a(r);
  std::fill(r.begin(), r.end(), T(0));
  auto at = [n](int64_t i, int64_t j) { return static_cast<size_t>(i * n + j); };
  for (int64_t j = 0; j < n; ++j) {
    T d = a[at(j, j)];
    for (int64_t k = 0; k < j; ++k) d -= r[at(k, j)] * r[at(k, j)];
    if (d < -tol) return false;
    const bool zero = d <= tol;
    const T piv = zero ? T(0) : std::sqrt(d);
    r[at(j, j)] = piv;
    for (int64_t l = j + 1; l < n; ++l) {
      T s = a[at(j, l)];
      for (int64_t k = 0; k < j; ++k) s -= r[at(k, j)] * r[at(k, l)];
      if (zero) {
        if (std::fabs(s) > off_tol) return false;
      } else {
        r[at(j, l)] = s / piv;
      }
    }
  }
  return true;
}

// Solves R^T R x = b with the semidefinite factor; components of zero
// pivots are 0.
template <class T> void semidefinite_solve(const std::vector<T> &r, int64_t n, T *b) {
  auto at = [n](int64_t i, int64_t j) { return static_cast<size_t>(i * n + j); };
  for (int64_t j = 0; j < n; ++j) {
    if (r[at(j, j)] == T(0)) {
      b[j] = 0;
      continue;
    }
    T s = b[j];
    for (int64_t k = 0; k < j; ++k) s -= r[at(k, j)] * b[k];
    b[j] = s / r[at(j, j)];
  }
  for (int64_t j = n - 1; j >= 0; --j) {
    if (r[at(j, j)] == T(0)) {
      b[j] = 0;
      continue;
    }
    T s = b[j];
    for (int64_t k = j + 1; k < n; ++k) s -= r[at(j, k)] * b[k];
    b[j] = s / r[at(j, j)];
  }
}

// LU, Cholesky or semidefinite Cholesky factoring, solving and inversion.
template <class T, Kind kind> jixnum_value lu_export(const jixnum_list *list, const char *routine) {
  using R = RealOf<T>;
  constexpr int32_t rtype = type_code<T>();
  constexpr int32_t realtype = type_code<R>();
  constexpr bool chol = kind != Kind::lu;
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  if (a.ok() && bad_size(n))
    a.fail(kInvalidOptionValue, "The order N = %lld must be positive.", static_cast<long long>(n));
  if (!a.ok()) return jixnum_none();
  const bool no_matrix = null_word(list, 1), no_rhs = null_word(list, 2);
  const T *matrix = no_matrix ? nullptr : static_cast<const T *>(a.array(1, rtype, n * n, "the matrix A"));
  const T *rhs = no_rhs ? nullptr : static_cast<const T *>(a.array(2, rtype, n, "the right-hand side b"));
  T *x = nullptr, *factor = nullptr, *inverse = nullptr;
  R *rcond = nullptr;
  int32_t *pivots = nullptr;
  bool factor_only = false, given = false, transposed = false, inverse_only = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x = option_array<T>(a, n, "the solution x"); break;
      case 10006: factor_only = true; break;
      case 10007: given = true; break;
      case 10001: transposed = true; break;
      case 10155: inverse_only = true; break;
      case 10151:
        if (!chol) pivots = option_array<int32_t>(a, n, "the pivots", JIXNUM_T_LONG);
        factor = option_array<T>(a, n * n, chol ? "the Cholesky factor" : "the LU factor");
        break;
      case 10153: inverse = option_array<T>(a, n * n, "the inverse"); break;
      case 10270: rcond = option_array<R>(a, 1, "the condition estimate", realtype); break;
      default: a.unknown_option(code);
    }
  }
  const bool solve = !factor_only && !inverse_only;
  if (a.ok() && given && !factor) a.fail(kOptionalArgNull, "A given factor (10007) needs option 10151.");
  if (a.ok() && !given && !matrix) a.fail(kNullPointer, "The matrix A is required without a given factor.");
  if (a.ok() && solve && !rhs) a.fail(kNullPointer, "The right-hand side b is required to solve.");
  if (a.ok() && rcond && !matrix) a.fail(kNullPointer, "The condition estimate needs the matrix A.");
  if (!a.ok()) return jixnum_none();

  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  const lapack_int ln = static_cast<lapack_int>(n);
  std::vector<T> lu(nn);
  std::vector<lapack_int> piv(static_cast<size_t>(n));
  if (given) {
    std::memcpy(lu.data(), factor, nn * sizeof(T));
    if (!chol)
      for (int64_t i = 0; i < n; ++i) {
        if (pivots[i] < 1 || pivots[i] > n) {
          call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "A given pivot lies outside 1 to N.");
          return jixnum_none();
        }
        piv[i] = pivots[i];
      }
  } else {
    std::memcpy(lu.data(), matrix, nn * sizeof(T));
    if constexpr (kind == Kind::semidef) {
      if (!semidefinite_factor(lu, n)) {
        call.report_once(JIXNUM_ERR_FATAL, kNotNonnegDefinite, "The matrix is not nonnegative definite.");
        return jixnum_none();
      }
    } else {
      const lapack_int info = chol ? La<T>::potrf(ln, lu.data()) : La<T>::getrf(ln, lu.data(), piv.data());
      if (info < 0) {
        call.report_once(JIXNUM_ERR_TERMINAL, kMajorViolation, "The factoring was given a bad argument.");
        return jixnum_none();
      }
      if (chol && info > 0) {
        call.report_once(JIXNUM_ERR_FATAL, kNonpositiveMatrix, "The matrix is not positive definite.");
        return jixnum_none();
      }
      if (chol)  // R alone: the part below the diagonal is 0
        for (int64_t i = 1; i < n; ++i)
          for (int64_t j = 0; j < i; ++j) lu[static_cast<size_t>(i * n + j)] = T(0);
    }
    if (factor) {
      std::memcpy(factor, lu.data(), nn * sizeof(T));
      if (pivots)
        for (int64_t i = 0; i < n; ++i) pivots[i] = piv[i];
    }
  }
  bool full_rank = true;
  for (int64_t i = 0; i < n; ++i)
    if (lu[static_cast<size_t>(i * n + i)] == T(0)) full_rank = false;
  if (!full_rank && kind != Kind::semidef) {
    call.report_once(JIXNUM_ERR_FATAL, kSingularMatrix, "The matrix is singular.");
    return jixnum_none();
  }
  if (rcond) {
    R value = 0;
    const R anorm = La<T>::lange('1', ln, ln, matrix);
    if (!full_rank)
      value = 0;
    else if (chol)
      La<T>::pocon(ln, lu.data(), anorm, &value);
    else
      La<T>::gecon(ln, lu.data(), anorm, &value);
    *rcond = value;
  }
  if (solve && x) {
    std::vector<T> b(rhs, rhs + n);
    if constexpr (kind == Kind::semidef)
      semidefinite_solve(lu, n, b.data());
    else if (chol)  // Hermitian: the (conjugate-)transposed system is the same one
      La<T>::potrs(ln, lu.data(), b.data());
    else
      La<T>::getrs(transposed ? (kComplex<T> ? 'C' : 'T') : 'N', ln, lu.data(), piv.data(), b.data());
    std::memcpy(x, b.data(), static_cast<size_t>(n) * sizeof(T));
  }
  if (inverse) {
    if constexpr (kind == Kind::semidef) {
      std::vector<T> col(static_cast<size_t>(n));
      for (int64_t j = 0; j < n; ++j) {
        std::fill(col.begin(), col.end(), T(0));
        col[static_cast<size_t>(j)] = T(1);
        semidefinite_solve(lu, n, col.data());
        for (int64_t i = 0; i < n; ++i) inverse[i * n + j] = col[static_cast<size_t>(i)];
      }
    } else {
      if (chol) {
        La<T>::potri(ln, lu.data());
        for (int64_t i = 1; i < n; ++i)  // potri fills the upper triangle
          for (int64_t j = 0; j < i; ++j)
            lu[static_cast<size_t>(i * n + j)] = conj_of(lu[static_cast<size_t>(j * n + i)]);
      } else {
        La<T>::getri(ln, lu.data(), piv.data());
      }
      std::memcpy(inverse, lu.data(), nn * sizeof(T));
    }
  }
  return jixnum_none();
}

// QR factoring with optional column pivoting, and least squares.
template <class T> jixnum_value qr_export(const jixnum_list *list, const char *routine) {
  constexpr int32_t rtype = type_code<T>();
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t m = a.integer(0), n = a.integer(1);
  check_sizes(a, m, n);
  if (!a.ok()) return jixnum_none();
  const int64_t k = std::min(m, n);
  const T *matrix = null_word(list, 2) ? nullptr : static_cast<const T *>(a.array(2, rtype, m * n, "the matrix A"));
  const T *rhs = null_word(list, 3) ? nullptr
                                    : static_cast<const T *>(a.array(3, rtype, m, "the right-hand side b"));
  T *x = nullptr, *q = nullptr, *r = nullptr, *factor = nullptr, *aux = nullptr, *resid = nullptr;
  int32_t *pivots = nullptr, *initial = nullptr;
  bool factor_only = false, given = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x = option_array<T>(a, n, "the solution x"); break;
      case 11002:
        q = option_array<T>(a, m * m, "Q");
        r = option_array<T>(a, m * n, "R");
        break;
      case 10006: factor_only = true; break;
      case 10007: given = true; break;
      case 10151:
        pivots = option_array<int32_t>(a, n, "the pivots", JIXNUM_T_LONG);
        factor = option_array<T>(a, m * n, "the QR factor");
        break;
      case 10171: aux = option_array<T>(a, k, "the Householder scalars"); break;
      case 10173: resid = option_array<T>(a, m, "the residual"); break;
      case 10178: initial = option_array<int32_t>(a, n, "the pivoting switches", JIXNUM_T_LONG); break;
      default: a.unknown_option(code);
    }
  }
  const bool solve = !factor_only && (x || resid);
  if (a.ok() && given && !(factor && aux))
    a.fail(kOptionalArgNull, "A given factor (10007) needs options 10151 and 10171.");
  if (a.ok() && !given && !matrix) a.fail(kNullPointer, "The matrix A is required without a given factor.");
  if (a.ok() && solve && !rhs) a.fail(kNullPointer, "The right-hand side b is required to solve.");
  if (!a.ok()) return jixnum_none();

  const size_t mn = static_cast<size_t>(m * n);
  const lapack_int lm = static_cast<lapack_int>(m), lnn = static_cast<lapack_int>(n),
                   lk = static_cast<lapack_int>(k);
  std::vector<T> f(mn), tau(static_cast<size_t>(k));
  std::vector<lapack_int> jpvt(static_cast<size_t>(n));
  if (given) {
    std::memcpy(f.data(), factor, mn * sizeof(T));
    std::memcpy(tau.data(), aux, static_cast<size_t>(k) * sizeof(T));
    std::vector<bool> seen(static_cast<size_t>(n), false);
    for (int64_t j = 0; j < n; ++j) {
      if (pivots[j] < 1 || pivots[j] > n || seen[static_cast<size_t>(pivots[j] - 1)]) {
        call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue,
                         "The given pivots are not a permutation of 1 to N.");
        return jixnum_none();
      }
      seen[static_cast<size_t>(pivots[j] - 1)] = true;
      jpvt[static_cast<size_t>(j)] = pivots[j];
    }
  } else {
    std::memcpy(f.data(), matrix, mn * sizeof(T));
    for (int64_t j = 0; j < n; ++j) jpvt[static_cast<size_t>(j)] = initial ? (initial[j] != 0 ? 1 : 0) : 1;
    if (Qr<T>::geqp3(lm, lnn, f.data(), jpvt.data(), tau.data()) != 0) {
      call.report_once(JIXNUM_ERR_TERMINAL, kMajorViolation, "The factoring was given a bad argument.");
      return jixnum_none();
    }
    if (factor) std::memcpy(factor, f.data(), mn * sizeof(T));
    if (pivots)
      for (int64_t j = 0; j < n; ++j) pivots[j] = jpvt[static_cast<size_t>(j)];
    if (aux) std::memcpy(aux, tau.data(), static_cast<size_t>(k) * sizeof(T));
  }
  if (q) {
    std::vector<T> qq(static_cast<size_t>(m * m), T(0));
    for (int64_t i = 0; i < m; ++i)
      for (int64_t j = 0; j < k; ++j) qq[static_cast<size_t>(i * m + j)] = f[static_cast<size_t>(i * n + j)];
    Qr<T>::orgqr(lm, lk, qq.data(), tau.data());
    std::memcpy(q, qq.data(), qq.size() * sizeof(T));
  }
  if (r)
    for (int64_t i = 0; i < m; ++i)
      for (int64_t j = 0; j < n; ++j) r[i * n + j] = j >= i ? f[static_cast<size_t>(i * n + j)] : T(0);
  if (!solve) return jixnum_none();
  // The numerical rank from R's diagonal.
  const T r00 = std::fabs(f[0]);
  const T tol = static_cast<T>(std::max(m, n)) * std::numeric_limits<T>::epsilon() * r00;
  int64_t rank = 0;
  while (rank < k && std::fabs(f[static_cast<size_t>(rank * n + rank)]) > tol) ++rank;
  std::vector<T> c(rhs, rhs + m);
  Qr<T>::ormqr('T', lm, lnn, lk, f.data(), tau.data(), c.data());
  if (x) {
    std::vector<T> z(static_cast<size_t>(n), T(0));
    for (int64_t i = rank - 1; i >= 0; --i) {
      T s = c[static_cast<size_t>(i)];
      for (int64_t j = i + 1; j < rank; ++j) s -= f[static_cast<size_t>(i * n + j)] * z[static_cast<size_t>(j)];
      z[static_cast<size_t>(i)] = s / f[static_cast<size_t>(i * n + i)];
    }
    for (int64_t j = 0; j < n; ++j) x[jpvt[static_cast<size_t>(j)] - 1] = z[static_cast<size_t>(j)];
  }
  if (resid) {
    for (int64_t i = 0; i < rank; ++i) c[static_cast<size_t>(i)] = 0;
    Qr<T>::ormqr('N', lm, lnn, lk, f.data(), tau.data(), c.data());
    std::memcpy(resid, c.data(), static_cast<size_t>(m) * sizeof(T));
  }
  return jixnum_none();
}

// Linear least squares with linear constraints and bounds, over the
// shared QP solver.
template <class T> jixnum_value linlsq_export(const jixnum_list *list, const char *routine) {
  constexpr int32_t rtype = type_code<T>();
  constexpr bool single = std::is_same_v<T, float>;
  ExportCall call(routine);
  Args a(list, routine, 11, 11);
  const int64_t m = a.integer(0), n = a.integer(1), nc = a.integer(2);
  if (a.ok() && (bad_size(m) || bad_size(n) || nc < 0 || nc > 0x7fffffff))
    a.fail(kInvalidOptionValue, "M = %lld and N = %lld must be positive and NCON = %lld not negative.",
           static_cast<long long>(m), static_cast<long long>(n), static_cast<long long>(nc));
  if (!a.ok()) return jixnum_none();
  const T *A = static_cast<const T *>(a.array(3, rtype, m * n, "the matrix A"));
  const T *b = static_cast<const T *>(a.array(4, rtype, m, "the right-hand side b"));
  const T *C = nullptr, *bl = nullptr, *bu = nullptr;
  const int32_t *types = nullptr;
  if (nc > 0) {
    C = static_cast<const T *>(a.array(5, rtype, nc * n, "the constraint matrix C"));
    bl = static_cast<const T *>(a.array(6, rtype, nc, "the lower constraint bounds"));
    bu = static_cast<const T *>(a.array(7, rtype, nc, "the upper constraint bounds"));
    types = static_cast<const int32_t *>(a.array(8, JIXNUM_T_LONG, nc, "the constraint types"));
  }
  const T *xlb = static_cast<const T *>(a.array(9, rtype, n, "the lower bounds"));
  const T *xub = static_cast<const T *>(a.array(10, rtype, n, "the upper bounds"));
  T *x = nullptr, *resid = nullptr;
  double rank_tol = 0, feas_tol = 0;
  int64_t max_iter = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: x = option_array<T>(a, n, "the solution x"); break;
      case 10173: resid = option_array<T>(a, m, "the residual"); break;
      case 10110:
        rank_tol = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 10290:
        feas_tol = a.real(a.cursor(), false);
        a.skip(1);
        break;
      case 10305:
        max_iter = a.integer(a.cursor());
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (!(rank_tol > 0)) rank_tol = single ? 1e-6 : 1e-10;
  if (!(feas_tol > 0)) feas_tol = single ? 1e-5 : 1e-10;

  QpProblem qp;
  qp.n = n;
  qp.H.assign(static_cast<size_t>(n * n), 0.0);
  qp.g.assign(static_cast<size_t>(n), 0.0);
  for (int64_t r = 0; r < m; ++r)
    for (int64_t i = 0; i < n; ++i) {
      const double ari = static_cast<double>(A[r * n + i]);
      qp.g[static_cast<size_t>(i)] -= ari * static_cast<double>(b[r]);
      for (int64_t j = 0; j < n; ++j)
        qp.H[static_cast<size_t>(i * n + j)] += ari * static_cast<double>(A[r * n + j]);
    }
  qp_regularise(qp.H, n, rank_tol);
  // A row a^T x (>= or =) v, scaled to unit length; false for a zero row
  // that cannot hold.
  bool infeasible = false;
  auto add_row = [&](const T *row, double sign, double v, bool equality) {
    double len = 0;
    for (int64_t i = 0; i < n; ++i) len += static_cast<double>(row[i]) * static_cast<double>(row[i]);
    len = std::sqrt(len);
    if (len == 0) {
      if (equality ? std::fabs(v) > feas_tol : sign * v > feas_tol) infeasible = true;
      return;
    }
    std::vector<double> &M = equality ? qp.E : qp.G;
    for (int64_t i = 0; i < n; ++i) M.push_back(sign * static_cast<double>(row[i]) / len);
    (equality ? qp.e : qp.h).push_back(sign * v / len);
  };
  for (int64_t c = 0; c < nc; ++c) {
    const T *row = C + c * n;
    const double lo = static_cast<double>(bl[c]), hi = static_cast<double>(bu[c]);
    switch (types[c]) {
      case 0: add_row(row, 1, lo, true); break;
      case 1: add_row(row, -1, hi, false); break;
      case 2: add_row(row, 1, lo, false); break;
      case 3:
        if (lo > hi) {
          call.report_once(JIXNUM_ERR_FATAL, 8014, "A constraint's lower bound exceeds its upper bound.");
          return jixnum_none();
        }
        add_row(row, 1, lo, false);
        add_row(row, -1, hi, false);
        break;
      default:
        call.report_once(JIXNUM_ERR_TERMINAL, 8015, "A constraint type must be 0, 1, 2 or 3.");
        return jixnum_none();
    }
  }
  std::vector<T> unit(static_cast<size_t>(n), T(0));
  for (int64_t i = 0; i < n; ++i) {
    const double lo = static_cast<double>(xlb[i]), hi = static_cast<double>(xub[i]);
    const bool has_lo = std::isfinite(lo) && lo > -1e30, has_hi = std::isfinite(hi) && hi < 1e30;
    if (has_lo && has_hi && lo > hi) {
      call.report_once(JIXNUM_ERR_FATAL, 8014, "A lower bound of x exceeds its upper bound.");
      return jixnum_none();
    }
    unit[static_cast<size_t>(i)] = T(1);
    if (has_lo && has_hi && lo == hi) {
      add_row(unit.data(), 1, lo, true);
    } else {
      if (has_lo) add_row(unit.data(), 1, lo, false);
      if (has_hi) add_row(unit.data(), -1, hi, false);
    }
    unit[static_cast<size_t>(i)] = T(0);
  }
  if (infeasible) {
    call.report_once(JIXNUM_ERR_FATAL, 8018, "The constraints have no common solution.");
    return jixnum_none();
  }
  const QpResult res = qp_solve(qp, feas_tol, max_iter);
  switch (res.status) {
    case QpStatus::solved: break;
    case QpStatus::infeasible:
      call.report_once(JIXNUM_ERR_FATAL, 8018, "The constraints have no common solution.");
      return jixnum_none();
    case QpStatus::iteration_limit:
      call.report_once(JIXNUM_ERR_FATAL, 8017, "The iteration limit was reached.");
      return jixnum_none();
    case QpStatus::not_positive_definite:
      call.report_once(JIXNUM_ERR_FATAL, kSingularMatrix, "The normal matrix could not be factored.");
      return jixnum_none();
  }
  if (x)
    for (int64_t i = 0; i < n; ++i) x[i] = static_cast<T>(res.x[static_cast<size_t>(i)]);
  if (resid)
    for (int64_t r = 0; r < m; ++r) {
      double s = static_cast<double>(b[r]);
      for (int64_t i = 0; i < n; ++i) s -= static_cast<double>(A[r * n + i]) * res.x[static_cast<size_t>(i)];
      resid[r] = static_cast<T>(s);
    }
  return jixnum_none();
}

// A real scalar given through an address: FLOAT or DOUBLE.
template <class R> bool real_at(Args &a, R &out, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return false;
  if (w->kind == JIXNUM_PTR && w->v.p && w->count >= 1 && w->type == JIXNUM_T_DOUBLE) {
    out = static_cast<R>(*static_cast<const double *>(w->v.p));
    return true;
  }
  if (w->kind == JIXNUM_PTR && w->v.p && w->count >= 1 && w->type == JIXNUM_T_FLOAT) {
    out = static_cast<R>(*static_cast<const float *>(w->v.p));
    return true;
  }
  a.fail(kLengthOfVectors, "The %s must be the address of a FLOAT or DOUBLE scalar.", what);
  return false;
}

// The singular value decomposition and the generalised inverse.
template <class T> jixnum_value svd_export(const jixnum_list *list, const char *routine) {
  using R = RealOf<T>;
  constexpr int32_t rtype = type_code<T>();
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t m = a.integer(0), n = a.integer(1);
  check_sizes(a, m, n);
  if (!a.ok()) return jixnum_none();
  const int64_t k = std::min(m, n);
  const T *matrix = static_cast<const T *>(a.array(2, rtype, m * n, "the matrix A"));
  R *s_out = nullptr;
  T *u_out = nullptr, *v_out = nullptr, *inverse = nullptr;
  R abs_tol = 0, rel_tol = static_cast<R>(std::max(m, n)) * std::numeric_limits<R>::epsilon();
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: s_out = option_array<R>(a, k, "the singular values", type_code<R>()); break;
      case 11001:
        u_out = option_array<T>(a, m * k, "U");
        v_out = option_array<T>(a, n * k, "V");
        break;
      case 10200: real_at(a, abs_tol, "absolute tolerance"); break;
      case 10203: real_at(a, rel_tol, "relative tolerance"); break;
      case 10153: inverse = option_array<T>(a, n * m, "the generalised inverse"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<T> work(matrix, matrix + m * n), u(static_cast<size_t>(m * k)), vt(static_cast<size_t>(k * n));
  std::vector<R> s(static_cast<size_t>(k)), superb(static_cast<size_t>(std::max<int64_t>(k, 2)));
  const lapack_int info = La<T>::gesvd(static_cast<lapack_int>(m), static_cast<lapack_int>(n), work.data(), s.data(),
                                       u.data(), vt.data(), superb.data());
  if (info > 0) {
    call.report_once(JIXNUM_ERR_FATAL, 1001, "The singular value decomposition did not converge.");
    return jixnum_none();
  }
  if (info < 0) {
    call.report_once(JIXNUM_ERR_TERMINAL, kMajorViolation, "The decomposition was given a bad argument.");
    return jixnum_none();
  }
  if (s_out) std::copy(s.begin(), s.end(), s_out);
  if (u_out) std::copy(u.begin(), u.end(), u_out);
  if (v_out)
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j < k; ++j) v_out[i * k + j] = conj_of(vt[static_cast<size_t>(j * n + i)]);
  if (inverse) {
    const R tol = std::max(abs_tol, rel_tol * s[0]);
    std::fill(inverse, inverse + n * m, T(0));
    for (int64_t l = 0; l < k && s[static_cast<size_t>(l)] > tol; ++l) {
      const R w = R(1) / s[static_cast<size_t>(l)];
      for (int64_t i = 0; i < n; ++i) {
        const T vi = conj_of(vt[static_cast<size_t>(l * n + i)]) * w;
        for (int64_t j = 0; j < m; ++j) inverse[i * m + j] += vi * conj_of(u[static_cast<size_t>(j * k + l)]);
      }
    }
  }
  return jixnum_none();
}

// Which norm an option list asks for, and whether storage is symmetric.
struct NormKind {
  char kind = 'F';
  bool symmetric = false;
};

NormKind norm_options(Args &a, bool stored) {
  NormKind nk;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 10323)
      nk.kind = '1';
    else if (code == 10324)
      nk.kind = 'I';
    else if (stored && code == 11150)
      nk.symmetric = true;
    else
      a.unknown_option(code);
  }
  return nk;
}

template <class T> jixnum_value norm_value(T v) {
  return std::is_same_v<T, float> ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(static_cast<double>(v));
}

template <class T> jixnum_value norm_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t m = a.integer(0), n = a.integer(1);
  check_sizes(a, m, n);
  const T *matrix = a.ok() ? static_cast<const T *>(a.array(2, type_code<T>(), m * n, "the matrix A")) : nullptr;
  const NormKind nk = norm_options(a, false);
  T value = std::numeric_limits<T>::quiet_NaN();
  if (a.ok()) value = La<T>::lange(nk.kind, static_cast<lapack_int>(m), static_cast<lapack_int>(n), matrix);
  return norm_value(value);
}

// The norm of an m x n matrix given as a sum of (row, column, value)
// entries: column sums, row sums or the Frobenius norm of the summed places.
template <class T> T entries_norm(char kind, int64_t m, int64_t n, std::vector<std::pair<int64_t, T>> &entries) {
  // entries: place i*n + j with its value; places may repeat.
  std::sort(entries.begin(), entries.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
  std::vector<double> sums(static_cast<size_t>(kind == '1' ? n : m), 0.0);
  double fro = 0, scale = 0;
  for (size_t e = 0; e < entries.size();) {
    const int64_t place = entries[e].first;
    double v = 0;
    for (; e < entries.size() && entries[e].first == place; ++e) v += static_cast<double>(entries[e].second);
    if (kind == '1')
      sums[static_cast<size_t>(place % n)] += std::fabs(v);
    else if (kind == 'I')
      sums[static_cast<size_t>(place / n)] += std::fabs(v);
    else
      scale = std::max(scale, std::fabs(v)), fro += v * v;
  }
  (void)scale;
  if (kind == 'F') return static_cast<T>(std::sqrt(fro));
  double best = 0;
  for (double s : sums) best = std::max(best, s);
  return static_cast<T>(best);
}

template <class T> jixnum_value band_norm_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), nlca = a.integer(1), nuca = a.integer(2);
  if (a.ok() && (bad_size(n) || nlca < 0 || nuca < 0 || nlca >= n || nuca >= n))
    a.fail(kInvalidOptionValue, "N = %lld must be positive and the codiagonal counts %lld, %lld lie in 0 to N - 1.",
           static_cast<long long>(n), static_cast<long long>(nlca), static_cast<long long>(nuca));
  if (!a.ok()) return norm_value(std::numeric_limits<T>::quiet_NaN());
  // The stored rows: with symmetric storage only those of the diagonal
  // and above.
  const T *band = static_cast<const T *>(a.array(3, type_code<T>(), (nlca + nuca + 1) * n, "the band matrix"));
  const NormKind nk = norm_options(a, true);
  if (!a.ok()) return norm_value(std::numeric_limits<T>::quiet_NaN());
  const int64_t lower = nk.symmetric ? 0 : nlca;
  std::vector<std::pair<int64_t, T>> entries;
  entries.reserve(static_cast<size_t>((lower + nuca + 1) * n) * 2);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = std::max<int64_t>(0, i - lower); j <= std::min(n - 1, i + nuca); ++j) {
      const T v = band[(nuca + i - j) * n + j];
      entries.push_back({i * n + j, v});
      if (nk.symmetric && i != j) entries.push_back({j * n + i, v});
    }
  return norm_value(entries_norm<T>(nk.kind, n, n, entries));
}

// One coordinate element as the interpreter lays the structure out.
template <class T> struct SparseElement {
  int64_t row;
  int64_t col;
  T val;
};

template <class T> jixnum_value coordinate_norm_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), m = a.integer(2), nz = a.integer(3);
  if (a.ok() && (bad_size(n) || bad_size(m) || nz < 0))
    a.fail(kInvalidOptionValue, "The sizes %lld x %lld must be positive and NZ = %lld not negative.",
           static_cast<long long>(n), static_cast<long long>(m), static_cast<long long>(nz));
  const auto *elems = a.ok() && nz > 0
                          ? static_cast<const SparseElement<T> *>(a.array(1, JIXNUM_T_STRUCT, nz, "the elements"))
                          : nullptr;
  const NormKind nk = norm_options(a, true);
  if (!a.ok()) return norm_value(std::numeric_limits<T>::quiet_NaN());
  std::vector<std::pair<int64_t, T>> entries;
  entries.reserve(static_cast<size_t>(nz) * 2);
  for (int64_t e = 0; e < nz; ++e) {
    const SparseElement<T> &el = elems[e];
    if (el.row < 0 || el.row >= n || el.col < 0 || el.col >= m || (nk.symmetric && (el.row >= m || el.col >= n))) {
      call.report_once(JIXNUM_ERR_TERMINAL, kInvalidOptionValue, "An element lies outside the matrix.");
      return norm_value(std::numeric_limits<T>::quiet_NaN());
    }
    entries.push_back({el.row * m + el.col, el.val});
    if (nk.symmetric && el.row != el.col) entries.push_back({el.col * m + el.row, el.val});
  }
  return norm_value(entries_norm<T>(nk.kind, n, m, entries));
}

}  // namespace

extern "C" jixnum_value imsl_20000(const jixnum_list *l) { return lu_export<float, Kind::lu>(l, "imsl_20000"); }
extern "C" jixnum_value imsl_20001(const jixnum_list *l) { return lu_export<double, Kind::lu>(l, "imsl_20001"); }
extern "C" jixnum_value imsl_20010(const jixnum_list *l) { return lu_export<cf, Kind::lu>(l, "imsl_20010"); }
extern "C" jixnum_value imsl_20011(const jixnum_list *l) { return lu_export<cd, Kind::lu>(l, "imsl_20011"); }
extern "C" jixnum_value imsl_20002(const jixnum_list *l) { return lu_export<float, Kind::chol>(l, "imsl_20002"); }
extern "C" jixnum_value imsl_20003(const jixnum_list *l) { return lu_export<double, Kind::chol>(l, "imsl_20003"); }
extern "C" jixnum_value imsl_20004(const jixnum_list *l) { return lu_export<cf, Kind::chol>(l, "imsl_20004"); }
extern "C" jixnum_value imsl_20005(const jixnum_list *l) { return lu_export<cd, Kind::chol>(l, "imsl_20005"); }
extern "C" jixnum_value imsl_20008(const jixnum_list *l) { return lu_export<float, Kind::semidef>(l, "imsl_20008"); }
extern "C" jixnum_value imsl_20009(const jixnum_list *l) {
  return lu_export<double, Kind::semidef>(l, "imsl_20009");
}
extern "C" jixnum_value imsl_20012(const jixnum_list *l) { return qr_export<float>(l, "imsl_20012"); }
extern "C" jixnum_value imsl_20013(const jixnum_list *l) { return qr_export<double>(l, "imsl_20013"); }
extern "C" jixnum_value imsl_20475(const jixnum_list *l) { return linlsq_export<float>(l, "imsl_20475"); }
extern "C" jixnum_value imsl_20476(const jixnum_list *l) { return linlsq_export<double>(l, "imsl_20476"); }
extern "C" jixnum_value imsl_20018(const jixnum_list *l) { return svd_export<float>(l, "imsl_20018"); }
extern "C" jixnum_value imsl_20019(const jixnum_list *l) { return svd_export<double>(l, "imsl_20019"); }
extern "C" jixnum_value imsl_20020(const jixnum_list *l) { return svd_export<cf>(l, "imsl_20020"); }
extern "C" jixnum_value imsl_20021(const jixnum_list *l) { return svd_export<cd>(l, "imsl_20021"); }
extern "C" jixnum_value imsl_20481(const jixnum_list *l) { return norm_export<float>(l, "imsl_20481"); }
extern "C" jixnum_value imsl_20482(const jixnum_list *l) { return norm_export<double>(l, "imsl_20482"); }
extern "C" jixnum_value imsl_20485(const jixnum_list *l) { return band_norm_export<float>(l, "imsl_20485"); }
extern "C" jixnum_value imsl_20486(const jixnum_list *l) { return band_norm_export<double>(l, "imsl_20486"); }
extern "C" jixnum_value imsl_20483(const jixnum_list *l) { return coordinate_norm_export<float>(l, "imsl_20483"); }
extern "C" jixnum_value imsl_20484(const jixnum_list *l) { return coordinate_norm_export<double>(l, "imsl_20484"); }
