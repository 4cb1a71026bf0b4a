// Dense linear systems of the math library: real LU and Cholesky factoring,
// solving and inversion, and the norms of a general matrix.
//
// Matrices are read in C row order (element (i, j) of an m x n matrix at
// i*n + j) and handed to LAPACKE with LAPACK_ROW_MAJOR. R is FLOAT in the
// single-precision export and DOUBLE in the double one; single precision
// computes in single.
//
//   export (single, double)  fixed words               options
//   imsl_20000, 20001        INT n, PTR A (R, n*n, or  10260 PTR x out (R, n)
//                            null with 10007), PTR b   10006 factor only
//                            (R, n, or null)           10151 PTR pivots (LONG, n, 1-based)
//                                                            PTR factor (R, n*n)
//                                                      10007 the 10151 factor is given
//                                                      10001 solve the transposed system
//                                                      10153 PTR inverse out (R, n*n)
//                                                      10155 inverse only (no solve)
//                                                      10270 PTR reciprocal condition
//                                                            estimate out (R, 1; 1-norm)
//                            -> NONE. A singular matrix is the fatal error 1004.
//   imsl_20002, 20003        as imsl_20000 for a       the same, but 10151 takes
//                            symmetric positive        only PTR factor (R, n*n): the
//                            definite A (Cholesky)     upper R of A = R^T R, 0 below
//                                                      (10001 changes nothing). Not
//                            positive definite: the fatal error 1018.
//   imsl_20481, 20482        INT m, INT n, PTR A       10323 one-norm, 10324 infinity
//                            (R, m*n)                  norm; neither: Frobenius
//                            -> R
#include <lapacke.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "numlib_common.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kSingularMatrix = 1004;
constexpr int64_t kNonpositiveMatrix = 1018;  // MATH_NONPOSITIVE_MATRIX

template <class T>
struct Lapack;

template <>
struct Lapack<float> {
  static lapack_int getrf(lapack_int n, float *a, lapack_int *p) {
    return LAPACKE_sgetrf(LAPACK_ROW_MAJOR, n, n, a, n, p);
  }
  static lapack_int getrs(char t, lapack_int n, const float *a, const lapack_int *p, float *b) {
    return LAPACKE_sgetrs(LAPACK_ROW_MAJOR, t, n, 1, a, n, p, b, 1);
  }
  static lapack_int getri(lapack_int n, float *a, const lapack_int *p) {
    return LAPACKE_sgetri(LAPACK_ROW_MAJOR, n, a, n, p);
  }
  static lapack_int gecon(lapack_int n, const float *a, float anorm, float *rcond) {
    return LAPACKE_sgecon(LAPACK_ROW_MAJOR, '1', n, a, n, anorm, rcond);
  }
  static float lange(char norm, lapack_int m, lapack_int n, const float *a) {
    return LAPACKE_slange(LAPACK_ROW_MAJOR, norm, m, n, a, n);
  }
  static lapack_int potrf(lapack_int n, float *a) { return LAPACKE_spotrf(LAPACK_ROW_MAJOR, 'U', n, a, n); }
  static lapack_int potrs(lapack_int n, const float *a, float *b) {
    return LAPACKE_spotrs(LAPACK_ROW_MAJOR, 'U', n, 1, a, n, b, 1);
  }
  static lapack_int potri(lapack_int n, float *a) { return LAPACKE_spotri(LAPACK_ROW_MAJOR, 'U', n, a, n); }
  static lapack_int pocon(lapack_int n, const float *a, float anorm, float *rcond) {
    return LAPACKE_spocon(LAPACK_ROW_MAJOR, 'U', n, a, n, anorm, rcond);
  }
};

template <>
struct Lapack<double> {
  static lapack_int getrf(lapack_int n, double *a, lapack_int *p) {
    return LAPACKE_dgetrf(LAPACK_ROW_MAJOR, n, n, a, n, p);
  }
  static lapack_int getrs(char t, lapack_int n, const double *a, const lapack_int *p, double *b) {
    return LAPACKE_dgetrs(LAPACK_ROW_MAJOR, t, n, 1, a, n, p, b, 1);
  }
  static lapack_int getri(lapack_int n, double *a, const lapack_int *p) {
    return LAPACKE_dgetri(LAPACK_ROW_MAJOR, n, a, n, p);
  }
  static lapack_int gecon(lapack_int n, const double *a, double anorm, double *rcond) {
    return LAPACKE_dgecon(LAPACK_ROW_MAJOR, '1', n, a, n, anorm, rcond);
  }
  static double lange(char norm, lapack_int m, lapack_int n, const double *a) {
    return LAPACKE_dlange(LAPACK_ROW_MAJOR, norm, m, n, a, n);
  }
  static lapack_int potrf(lapack_int n, double *a) { return LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'U', n, a, n); }
  static lapack_int potrs(lapack_int n, const double *a, double *b) {
    return LAPACKE_dpotrs(LAPACK_ROW_MAJOR, 'U', n, 1, a, n, b, 1);
  }
  static lapack_int potri(lapack_int n, double *a) { return LAPACKE_dpotri(LAPACK_ROW_MAJOR, 'U', n, a, n); }
  static lapack_int pocon(lapack_int n, const double *a, double anorm, double *rcond) {
    return LAPACKE_dpocon(LAPACK_ROW_MAJOR, 'U', n, a, n, anorm, rcond);
  }
};

bool null_word(const jixnum_list *list, int64_t i) {
  return list && i < list->n && list->w[i].kind == JIXNUM_PTR && list->w[i].v.p == nullptr;
}

// LU (chol false) or Cholesky (chol true) factoring, solving and inversion.
template <class T, bool chol>
jixnum_value lu_export(const jixnum_list *list, const char *routine) {
  constexpr bool single = sizeof(T) == sizeof(float);
  constexpr int32_t rtype = single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  if (a.ok() && (n < 1 || n > 0x7fffffff)) a.fail(kInvalidOptionValue, "The order N = %lld must be positive.", static_cast<long long>(n));
  if (!a.ok()) return jixnum_none();
  const bool no_matrix = null_word(list, 1), no_rhs = null_word(list, 2);
  const T *matrix = no_matrix ? nullptr : static_cast<const T *>(a.array(1, rtype, n * n, "the matrix A"));
  const T *rhs = no_rhs ? nullptr : static_cast<const T *>(a.array(2, rtype, n, "the right-hand side b"));
  T *x = nullptr, *factor = nullptr, *inverse = nullptr, *rcond = nullptr;
  int32_t *pivots = nullptr;
  bool factor_only = false, given = false, transposed = false, inverse_only = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260:
        x = static_cast<T *>(a.array(a.cursor(), rtype, n, "the solution x"));
        a.skip(1);
        break;
      case 10006: factor_only = true; break;
      case 10007: given = true; break;
      case 10001: transposed = true; break;
      case 10155: inverse_only = true; break;
      case 10151:
        if (chol) {
          factor = static_cast<T *>(a.array(a.cursor(), rtype, n * n, "the Cholesky factor"));
          a.skip(1);
        } else {
          pivots = static_cast<int32_t *>(a.array(a.cursor(), JIXNUM_T_LONG, n, "the pivots"));
          factor = static_cast<T *>(a.array(a.cursor() + 1, rtype, n * n, "the LU factor"));
          a.skip(2);
        }
        break;
      case 10153:
        inverse = static_cast<T *>(a.array(a.cursor(), rtype, n * n, "the inverse"));
        a.skip(1);
        break;
      case 10270:
        rcond = static_cast<T *>(a.array(a.cursor(), rtype, 1, "the condition estimate"));
        a.skip(1);
        break;
      default:
        a.unknown_option(code);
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
      for (int64_t i = 0; i < n; ++i) piv[i] = pivots[i];
  } else {
    std::memcpy(lu.data(), matrix, nn * sizeof(T));
    const lapack_int info = chol ? Lapack<T>::potrf(ln, lu.data()) : Lapack<T>::getrf(ln, lu.data(), piv.data());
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
    if (factor) {
      std::memcpy(factor, lu.data(), nn * sizeof(T));
      if (pivots)
        for (int64_t i = 0; i < n; ++i) pivots[i] = piv[i];
    }
  }
  for (int64_t i = 0; i < n; ++i)
    if (lu[static_cast<size_t>(i * n + i)] == T(0)) {
      call.report_once(JIXNUM_ERR_FATAL, kSingularMatrix, "The matrix is singular.");
      return jixnum_none();
    }
  if (rcond) {
    T value = 0;
    const T anorm = Lapack<T>::lange('1', ln, ln, matrix);
    if (chol)
      Lapack<T>::pocon(ln, lu.data(), anorm, &value);
    else
      Lapack<T>::gecon(ln, lu.data(), anorm, &value);
    *rcond = value;
  }
  if (solve && x) {
    std::vector<T> b(rhs, rhs + n);
    if (chol)  // symmetric: the transposed system is the same one
      Lapack<T>::potrs(ln, lu.data(), b.data());
    else
      Lapack<T>::getrs(transposed ? 'T' : 'N', ln, lu.data(), piv.data(), b.data());
    std::memcpy(x, b.data(), static_cast<size_t>(n) * sizeof(T));
  }
  if (inverse) {
    if (chol) {
      Lapack<T>::potri(ln, lu.data());
      for (int64_t i = 1; i < n; ++i)  // potri fills the upper triangle
        for (int64_t j = 0; j < i; ++j) lu[static_cast<size_t>(i * n + j)] = lu[static_cast<size_t>(j * n + i)];
    } else {
      Lapack<T>::getri(ln, lu.data(), piv.data());
    }
    std::memcpy(inverse, lu.data(), nn * sizeof(T));
  }
  return jixnum_none();
}

template <class T>
jixnum_value norm_export(const jixnum_list *list, const char *routine) {
  constexpr bool single = sizeof(T) == sizeof(float);
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t m = a.integer(0), n = a.integer(1);
  if (a.ok() && (m < 1 || n < 1 || m > 0x7fffffff || n > 0x7fffffff))
    a.fail(kInvalidOptionValue, "The sizes M = %lld and N = %lld must be positive.", static_cast<long long>(m),
           static_cast<long long>(n));
  const T *matrix = a.ok() ? static_cast<const T *>(a.array(2, single ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE, m * n,
                                                            "the matrix A"))
                           : nullptr;
  char kind = 'F';
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 10323)
      kind = '1';
    else if (code == 10324)
      kind = 'I';
    else
      a.unknown_option(code);
  }
  T value = std::numeric_limits<T>::quiet_NaN();
  if (a.ok()) value = Lapack<T>::lange(kind, static_cast<lapack_int>(m), static_cast<lapack_int>(n), matrix);
  return single ? jixnum_flt(static_cast<float>(value)) : jixnum_dbl(static_cast<double>(value));
}

}  // namespace

extern "C" jixnum_value imsl_20000(const jixnum_list *l) { return lu_export<float, false>(l, "imsl_20000"); }
extern "C" jixnum_value imsl_20001(const jixnum_list *l) { return lu_export<double, false>(l, "imsl_20001"); }
extern "C" jixnum_value imsl_20002(const jixnum_list *l) { return lu_export<float, true>(l, "imsl_20002"); }
extern "C" jixnum_value imsl_20003(const jixnum_list *l) { return lu_export<double, true>(l, "imsl_20003"); }
extern "C" jixnum_value imsl_20481(const jixnum_list *l) { return norm_export<float>(l, "imsl_20481"); }
extern "C" jixnum_value imsl_20482(const jixnum_list *l) { return norm_export<double>(l, "imsl_20482"); }
