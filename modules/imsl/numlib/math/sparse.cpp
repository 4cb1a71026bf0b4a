// Band and coordinate sparse systems of the math library: LU and Cholesky
// factoring and solving of band matrices (LAPACK gbtrf/gbtrs, pbtrf/pbtrs),
// sparse LU of coordinate matrices (UMFPACK) and sparse Cholesky (CHOLMOD,
// simplicial L*L^T with AMD ordering), with the factors handed to the caller
// and taken back.
//
// T is FLOAT, DOUBLE, COMPLEX or DCOMPLEX by export (interleaved pairs for
// the complex types); real outputs (condition estimates, pivot sizes) are
// FLOAT for the single and complex exports and DOUBLE for the double and
// double-complex ones. Band exports compute in their own precision; the
// coordinate exports compute in double (complex double) and round their
// outputs.
//
//   export                   fixed words               options
//   imsl_20425 (F) 20426 (D) INT n, PTR band A (T,     10006 factor only (no solve)
//   imsl_20501 (C) 20502 (Z) (nlca+nuca+1)*n), INT     10151 PTR pivots (LONG, n, 1-based
//   (general band)           nlca, INT nuca, PTR b           row interchanges), PTR factor (T,
//                            (T, n, or null)                 (2*nlca+nuca+1)*n)
//                                                      10007 the 10151 factor is given (A is
//                                                            then read only for 10270)
//                                                      10260 PTR x out (T, n)
//                                                      10001 solve the transposed (complex:
//                                                            conjugate-transposed) system
//                                                      10270 PTR reciprocal condition
//                                                            estimate out (real, 1; 1-norm)
//                                                      11119 INT blocking factor: accepted,
//                                                            without effect on the results
//                            -> NONE. Band layout: row r of the band (r = 0 .. nlca+nuca)
//                            holds the diagonal of offset nuca - r, element (i, j) at
//                            (nuca + i - j)*n + j; places outside the matrix are not read.
//                            For n = 5, nlca = 1, nuca = 2:
//                               row 0:  .   .   a02 a13 a24     (second superdiagonal)
//                               row 1:  .   a01 a12 a23 a34     (first superdiagonal)
//                               row 2:  a00 a11 a22 a33 a44     (diagonal)
//                               row 3:  a10 a21 a32 a43 .       (subdiagonal)
//                            The factor is LAPACK's band LU in the same row layout with
//                            nlca more rows on top for the fill of U: element (i, j) of U
//                            at (nlca + nuca + i - j)*n + j, the multipliers below. An
//                            exactly singular U is the fatal error 1004.
//   imsl_20427 (F) 20428 (D) INT n, PTR band A (T,     10006, 10007, 10260, 10270 as above
//   imsl_20503 (C) 20504 (Z) (ncoda+1)*n), INT ncoda,  10151 PTR factor (T, (ncoda+1)*n)
//   (positive definite band) PTR b (T, n, or null)
//                            -> NONE. Symmetric (Hermitian) storage: only the diagonal and
//                            the ncoda upper codiagonals, element (i, j), j >= i, at
//                            (ncoda + i - j)*n + j. The factor is the upper R of A = R^H R
//                            in the same layout. Not positive definite: the fatal error
//                            1018.
//   imsl_20491 (F) 20492 (D) INT n, INT nz, PTR A       10260 PTR x out (T, n)
//   imsl_20511 (C) 20512 (Z) (STRUCT IMSL_*_SP_ELEM,   10006 factor only (b may be null)
//   (coordinate LU)          nz), PTR b (T, n, or      10001 solve the transposed (complex:
//                            null)                           conjugate-transposed) system
//                                                      11092 PTR LONG (1) out: the number of
//                                                            elements of the factor (may be
//                                                            given more than once)
//                                                      11109 PTR p1, PTR p2, PTR p3: three
//                                                            pointer slots that receive the
//                                                            factor, handed out as blocks
//                                                            (imsl_free_allocated_memory):
//                                                            p1 the elements of L (strictly
//                                                            lower, unit diagonal implied)
//                                                            then those of U (diagonal
//                                                            included), p2 and p3 the row
//                                                            and column permutations (LONG64,
//                                                            n each, 0-based): P*A*Q = L*U
//                                                            with (P*A)(k, .) = A(p2[k], .)
//                                                            and (A*Q)(., k) = A(., p3[k])
//                                                      11110 INT count, PTR elements, PTR
//                                                            p2, PTR p3: a factor of that
//                                                            form is given; the system is
//                                                            solved by its triangular sweeps
//                                                            (A and nz are then not read)
//                                                      10007 accepted with 11110
//                                                      11111 INT ordering: 0 the given order,
//                                                            1 AMD/COLAMD, 2 automatic
//                                                            (default)
//                                                      11116 PTR real (1) pivot tolerance
//                                                            (default 0.1)
//                                                      11105 PTR real (1) diagonal pivot
//                                                            tolerance (default 0.001)
//                                                      11099 INT iterative refinement steps
//                                                            (default 2)
//                                                      11106 INT strategy: 1 unsymmetric, 3
//                                                            symmetric, other automatic
//                                                      10270 PTR real (1) out: the ratio of
//                                                            the smallest to the largest
//                                                            |u_kk| (a rough reciprocal
//                                                            condition estimate)
//                                                      11123 PTR real (1) out: the smallest
//                                                            |u_kk|
//                                                      11118 PTR real (1) out: the largest
//                                                            |u_kk|
//                                                      11104 PTR real (1) out: the floating-
//                                                            point operations of the factoring
//                                                      11107 PTR, PTR, PTR: LONG64 (1) outs,
//                                                            the nonzeros of L (strict), of U
//                                                            and of the matrix as summed
//                                                      11100 (a switch), 11117 PTR, INT:
//                                                            accepted, without effect
//                            -> NONE. Elements are ROW, COL (LONG64, 0-based) and VAL (T),
//                            24 bytes (32 for DCOMPLEX); elements of one place add up; a
//                            ROW or COL outside 0..n-1 is the terminal error 109. A
//                            singular matrix (a zero pivot) is the fatal error 1004.
//   imsl_20495 (F) 20496 (D) INT n, INT nz, PTR A       10260 PTR x out (T, n)
//   imsl_20515 (C) 20516 (Z) (elements, nz; the lower  11092 PTR LONG (1) out: the nonzeros
//   (coordinate Cholesky)    triangle ROW >= COL is          of L with its diagonal
//                            read, elements above it   11083 PTR S, 11086 PTR N: records of six
//                            are not), PTR b (T, n,          LONG64 words that receive the
//                            or null)                        factor (below); 11088 asks for N
//                                                      10007 11087 PTR R: a factor is given
//                                                            (below)
//                                                      11089 the matrix's own order (no AMD)
//                                                      11090 PTR real (1) out: the smallest
//                                                            diagonal element of L
//                                                      11091 PTR real (1) out: the square of
//                                                            the smallest over the largest
//                                                            diagonal element of L
//                                                      11107 PTR, PTR, PTR: LONG64 (1) outs,
//                                                            the strictly lower nonzeros of L,
//                                                            n, and the nonzeros of the lower
//                                                            triangle of A
//                            -> NONE. P*A*P^T = L*L^H, (P*A*P^T)(k, l) = A(perm[k], perm[l]).
//                            S: word 1 -> location -> the row indices of L's strictly lower
//                            nonzeros by column (LONG64, count in the low 32 bits of word 3),
//                            word 2 -> -> the column pointers into them (n + 1), word 4 ->
//                            -> the index pointers (n + 1, equal to word 2), word 6 -> -> the
//                            permutation perm (n); freed by imsl_free_symbolic_factor with S's
//                            address. N: word 4 -> -> the strictly lower values (T), word 6
//                            -> -> the diagonal of L (T, n); freed by imsl_20517 (F), 20518
//                            (D), 20519 (C), 20520 (Z) with N's address. R: six words, each
//                            -> location -> an array: 1 the column pointers, 2 the index
//                            pointers, 3 perm, 4 the row indices, 5 the diagonal, 6 the
//                            lower values (the caller vouches for their lengths). Not
//                            positive definite: the fatal error 1018.
//   imsl_free_symbolic_factor  PTR S (LONG64, 6) -> NONE: frees what S word 1 leads to.
//   imsl_20517 .. 20520        PTR N (LONG64, 6) -> NONE: frees what N word 4 leads to.
#include <complex>
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>
#include <suitesparse/cholmod.h>
#include <suitesparse/umfpack.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "element_type.hpp"
#include "numlib_common.hpp"
#include "sparse_layout.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kSingularMatrix = 1004;     // MATH_SINGULAR_MATRIX
constexpr int64_t kNonpositiveMatrix = 1018;  // MATH_NONPOSITIVE_MATRIX

// The type the coordinate exports compute in.
template <class T> using Wide = std::conditional_t<kComplex<T>, cd, double>;

template <class T> T conj_of(T v) {
  if constexpr (kComplex<T>)
    return std::conj(v);
  else
    return v;
}

template <class To, class From> To narrow(From v) {
  if constexpr (kComplex<To>)
    return To(static_cast<RealOf<To>>(v.real()), static_cast<RealOf<To>>(v.imag()));
  else
    return static_cast<To>(v);
}

bool bad_size(int64_t v) { return v < 1 || v > 0x7fffffff; }

bool null_word(const jixnum_list *list, int64_t i) {
  return list && i < list->n && list->w[i].kind == JIXNUM_PTR && list->w[i].v.p == nullptr;
}

template <class T> struct Band;

#define JIXNUM_BAND_LAPACK(T, p) \
  template <> struct Band<T> { \
    using R = RealOf<T>; \
    static lapack_int gbtrf(lapack_int n, lapack_int kl, lapack_int ku, T *ab, lapack_int *piv) { \
      return LAPACKE_##p##gbtrf(LAPACK_ROW_MAJOR, n, n, kl, ku, ab, n, piv); \
    } \
    static lapack_int gbtrs(char t, lapack_int n, lapack_int kl, lapack_int ku, const T *ab, const lapack_int *piv, \
                            T *b) { \
      return LAPACKE_##p##gbtrs(LAPACK_ROW_MAJOR, t, n, kl, ku, 1, ab, n, piv, b, 1); \
    } \
    static lapack_int gbcon(lapack_int n, lapack_int kl, lapack_int ku, const T *ab, const lapack_int *piv, \
                            R anorm, R *rcond) { \
      return LAPACKE_##p##gbcon(LAPACK_ROW_MAJOR, '1', n, kl, ku, ab, n, piv, anorm, rcond); \
    } \
    static lapack_int pbtrf(lapack_int n, lapack_int kd, T *ab) { \
      return LAPACKE_##p##pbtrf(LAPACK_ROW_MAJOR, 'U', n, kd, ab, n); \
    } \
    static lapack_int pbtrs(lapack_int n, lapack_int kd, const T *ab, T *b) { \
      return LAPACKE_##p##pbtrs(LAPACK_ROW_MAJOR, 'U', n, kd, 1, ab, n, b, 1); \
    } \
    static lapack_int pbcon(lapack_int n, lapack_int kd, const T *ab, R anorm, R *rcond) { \
      return LAPACKE_##p##pbcon(LAPACK_ROW_MAJOR, 'U', n, kd, ab, n, anorm, rcond); \
    } \
  };

JIXNUM_BAND_LAPACK(float, s)
JIXNUM_BAND_LAPACK(double, d)
JIXNUM_BAND_LAPACK(cf, c)
JIXNUM_BAND_LAPACK(cd, z)
#undef JIXNUM_BAND_LAPACK

// The 1-norm of a general band matrix in the band layout (computed here:
// the row-order form of LAPACKE's langb does not read this layout right).
template <class T> RealOf<T> band_norm(int64_t n, int64_t kl, int64_t ku, const T *ab) {
  RealOf<T> best = 0;
  for (int64_t j = 0; j < n; ++j) {
    RealOf<T> s = 0;
    for (int64_t i = std::max<int64_t>(0, j - ku); i <= std::min(n - 1, j + kl); ++i)
      s += std::abs(ab[(ku + i - j) * n + j]);
    best = std::max(best, s);
  }
  return best;
}

// The 1-norm of a symmetric (Hermitian) band matrix in upper storage.
template <class T> RealOf<T> symmetric_band_norm(int64_t n, int64_t kd, const T *ab) {
  std::vector<RealOf<T>> col(static_cast<size_t>(n), 0);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = std::max<int64_t>(0, j - kd); i <= j; ++i) {
      const RealOf<T> v = std::abs(ab[(kd + i - j) * n + j]);
      col[static_cast<size_t>(j)] += v;
      if (i != j) col[static_cast<size_t>(i)] += v;
    }
  return col.empty() ? 0 : *std::max_element(col.begin(), col.end());
}

// The options shared by the band exports.
template <class T> struct BandOptions {
  bool factor_only = false, given = false, transpose = false;
  int32_t *pivots = nullptr;
  T *factor = nullptr;
  T *x = nullptr;
  RealOf<T> *rcond = nullptr;
};

template <class T> BandOptions<T> band_options(Args &a, int64_t n, int64_t factor_len, bool general) {
  BandOptions<T> o;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10006: o.factor_only = true; break;
      case 10007: o.given = true; break;
      case 10001:
        if (!general) {
          a.unknown_option(code);
          break;
        }
        o.transpose = true;
        break;
      case 10151:
        if (general) {
          o.pivots = static_cast<int32_t *>(a.array(a.cursor(), JIXNUM_T_LONG, n, "the pivots"));
          a.skip(1);
        }
        o.factor = static_cast<T *>(a.array(a.cursor(), type_code<T>(), factor_len, "the factor"));
        a.skip(1);
        break;
      case 10260:
        o.x = static_cast<T *>(a.array(a.cursor(), type_code<T>(), n, "the solution"));
        a.skip(1);
        break;
      case 10270:
        o.rcond = static_cast<RealOf<T> *>(a.array(a.cursor(), type_code<RealOf<T>>(), 1, "the condition estimate"));
        a.skip(1);
        break;
      case 11119:
        if (!general) {
          a.unknown_option(code);
          break;
        }
        a.integer(a.cursor());
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && o.given && !o.factor) a.fail(kOptionalArgNull, "Option 10007 needs the factor of option 10151.");
  if (a.ok() && o.given && o.factor_only) a.fail(kInvalidOptionValue, "Options 10006 and 10007 exclude each other.");
  return o;
}

template <class T> jixnum_value band_lu_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t n = a.integer(0), kl = a.integer(2), ku = a.integer(3);
  if (a.ok() && (bad_size(n) || kl < 0 || ku < 0 || kl >= n || ku >= n))
    a.fail(kInvalidOptionValue, "N = %lld must be positive and the codiagonal counts %lld, %lld in 0 .. N - 1.",
           static_cast<long long>(n), static_cast<long long>(kl), static_cast<long long>(ku));
  if (!a.ok()) return jixnum_none();
  const int64_t rows = kl + ku + 1, frows = 2 * kl + ku + 1;
  BandOptions<T> o = band_options<T>(a, n, frows * n, true);
  const bool need_a = !o.given || o.rcond;
  const T *A = need_a && !null_word(list, 1)
                   ? static_cast<const T *>(a.array(1, type_code<T>(), rows * n, "the band matrix A"))
                   : nullptr;
  const T *b = null_word(list, 4) ? nullptr
                                  : static_cast<const T *>(a.array(4, type_code<T>(), n, "the right-hand side b"));
  if (a.ok() && need_a && !A) a.fail(kNullPointer, "The band matrix A is a null address.");
  if (a.ok() && !o.factor_only && (!b || !o.x))
    a.fail(kOptionalArgNull, "A solve needs the right-hand side b and the solution of option 10260.");
  if (!a.ok()) return jixnum_none();
  const auto ln = static_cast<lapack_int>(n), lkl = static_cast<lapack_int>(kl), lku = static_cast<lapack_int>(ku);
  std::vector<T> own_factor;
  std::vector<lapack_int> own_piv;
  T *F = o.factor;
  lapack_int *piv = o.pivots;
  if (!F) own_factor.resize(static_cast<size_t>(frows * n)), F = own_factor.data();
  if (!piv) own_piv.resize(static_cast<size_t>(n)), piv = own_piv.data();
  if (!o.given) {
    std::fill(F, F + frows * n, T(0));
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t j = 0; j < n; ++j) {
        const int64_t i = j + r - ku;  // the row of band place (r, j)
        if (i >= 0 && i < n) F[(kl + r) * n + j] = A[r * n + j];
      }
    if (Band<T>::gbtrf(ln, lkl, lku, F, piv) > 0) {
      call.report_once(JIXNUM_ERR_FATAL, kSingularMatrix, "The input matrix is singular.");
      return jixnum_none();
    }
  } else {
    for (int64_t i = 0; i < n; ++i)
      if (piv[i] < 1 || piv[i] > n) {
        a.fail(kInvalidOptionValue, "The pivot %lld of the given factor lies outside 1 .. N.",
               static_cast<long long>(i));
        return jixnum_none();
      }
  }
  if (o.rcond) {
    RealOf<T> rc = 0;
    const RealOf<T> anorm = band_norm<T>(n, kl, ku, A);
    if (Band<T>::gbcon(ln, lkl, lku, F, piv, anorm, &rc) != 0) rc = 0;
    *o.rcond = rc;
  }
  if (o.factor_only) return jixnum_none();
  std::copy(b, b + n, o.x);
  Band<T>::gbtrs(o.transpose ? (kComplex<T> ? 'C' : 'T') : 'N', ln, lkl, lku, F, piv, o.x);
  return jixnum_none();
}

template <class T> jixnum_value band_pd_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), kd = a.integer(2);
  if (a.ok() && (bad_size(n) || kd < 0 || kd >= n))
    a.fail(kInvalidOptionValue, "N = %lld must be positive and NCODA = %lld in 0 .. N - 1.",
           static_cast<long long>(n), static_cast<long long>(kd));
  if (!a.ok()) return jixnum_none();
  const int64_t rows = kd + 1;
  BandOptions<T> o = band_options<T>(a, n, rows * n, false);
  const bool need_a = !o.given || o.rcond;
  const T *A = need_a && !null_word(list, 1)
                   ? static_cast<const T *>(a.array(1, type_code<T>(), rows * n, "the band matrix A"))
                   : nullptr;
  const T *b = null_word(list, 3) ? nullptr
                                  : static_cast<const T *>(a.array(3, type_code<T>(), n, "the right-hand side b"));
  if (a.ok() && need_a && !A) a.fail(kNullPointer, "The band matrix A is a null address.");
  if (a.ok() && !o.factor_only && (!b || !o.x))
    a.fail(kOptionalArgNull, "A solve needs the right-hand side b and the solution of option 10260.");
  if (!a.ok()) return jixnum_none();
  const auto ln = static_cast<lapack_int>(n), lkd = static_cast<lapack_int>(kd);
  std::vector<T> own_factor;
  T *F = o.factor;
  if (!F) own_factor.resize(static_cast<size_t>(rows * n)), F = own_factor.data();
  if (!o.given) {
    // the places outside the matrix are zeroed: LAPACK leaves them alone
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t j = 0; j < n; ++j) F[r * n + j] = j + r - kd >= 0 ? A[r * n + j] : T(0);
    if (Band<T>::pbtrf(ln, lkd, F) > 0) {
      call.report_once(JIXNUM_ERR_FATAL, kNonpositiveMatrix, "The input matrix is not positive definite.");
      return jixnum_none();
    }
  }
  if (o.rcond) {
    RealOf<T> rc = 0;
    const RealOf<T> anorm = symmetric_band_norm<T>(n, kd, A);
    if (Band<T>::pbcon(ln, lkd, F, anorm, &rc) != 0) rc = 0;
    *o.rcond = rc;
  }
  if (o.factor_only) return jixnum_none();
  std::copy(b, b + n, o.x);
  Band<T>::pbtrs(ln, lkd, F, o.x);
  return jixnum_none();
}

// ---- coordinate matrices ----

// Coordinate elements as the interpreter lays the structure out: Element
// of sparse_layout.hpp.

// A compressed-column matrix in double (complex double) arithmetic, elements
// of one place summed.
template <class W> struct Csc {
  int64_t n = 0;
  std::vector<int64_t> p, i;
  std::vector<W> x;
};

// Builds the compressed columns of the elements; lower only keeps ROW >=
// COL. False (after the report) for an element outside the matrix.
template <class T>
bool to_csc(ExportCall &call, const Element<T> *el, int64_t nz, int64_t n, bool lower, Csc<Wide<T>> &m) {
  using W = Wide<T>;
  std::vector<std::pair<int64_t, W>> e;  // key col * n + row
  e.reserve(static_cast<size_t>(nz));
  for (int64_t k = 0; k < nz; ++k) {
    if (el[k].row < 0 || el[k].row >= n || el[k].col < 0 || el[k].col >= n) {
      call.report_once(JIXNUM_ERR_TERMINAL, 109, "An element lies outside the matrix.");
      return false;
    }
    if (lower && el[k].row < el[k].col) continue;
    e.push_back({el[k].col * n + el[k].row, static_cast<W>(el[k].val)});
  }
  std::sort(e.begin(), e.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
  m.n = n;
  m.p.assign(static_cast<size_t>(n) + 1, 0);
  m.i.clear(), m.x.clear();
  for (size_t k = 0; k < e.size(); ++k) {
    if (k > 0 && e[k].first == e[k - 1].first) {
      m.x.back() += e[k].second;
      continue;
    }
    m.i.push_back(e[k].first % n), m.x.push_back(e[k].second);
    ++m.p[static_cast<size_t>(e[k].first / n) + 1];
  }
  for (int64_t j = 0; j < n; ++j) m.p[static_cast<size_t>(j) + 1] += m.p[static_cast<size_t>(j)];
  return true;
}

template <class T> RealOf<T> *real_out(Args &a, const char *what) {
  auto *p = static_cast<RealOf<T> *>(a.array(a.cursor(), type_code<RealOf<T>>(), 1, what));
  a.skip(1);
  return p;
}

int64_t *long64_out(Args &a, const char *what) {
  auto *p = static_cast<int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, 1, what));
  a.skip(1);
  return p;
}

void **slot_out(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return nullptr;
  if (w->kind != JIXNUM_PTR || !w->v.p) {
    a.fail(kNullPointer, "The slot for %s must be a non-null address.", what);
    return nullptr;
  }
  return static_cast<void **>(w->v.p);
}

// A record of six 8-byte words of the caller's.
int64_t *record_word(Args &a, int64_t at, const char *what) {
  auto *p = static_cast<int64_t *>(a.array(at, JIXNUM_T_LONG64, 6, what));
  return p;
}

// The UMFPACK entry points of the computing type.
template <class W> struct Umf;

template <> struct Umf<double> {
  static constexpr bool complex = false;
  static SuiteSparse_long symbolic(const Csc<double> &m, void **sym, const double *c, double *info) {
    return umfpack_dl_symbolic(m.n, m.n, m.p.data(), m.i.data(), m.x.data(), sym, c, info);
  }
  static SuiteSparse_long numeric(const Csc<double> &m, void *sym, void **num, const double *c, double *info) {
    return umfpack_dl_numeric(m.p.data(), m.i.data(), m.x.data(), sym, num, c, info);
  }
  static SuiteSparse_long solve(int sys, const Csc<double> &m, double *x, const double *b, void *num,
                                const double *c, double *info) {
    return umfpack_dl_solve(sys, m.p.data(), m.i.data(), m.x.data(), x, b, num, c, info);
  }
  static void free_symbolic(void **s) { umfpack_dl_free_symbolic(s); }
  static void free_numeric(void **s) { umfpack_dl_free_numeric(s); }
  static void defaults(double *c) { umfpack_dl_defaults(c); }
  static SuiteSparse_long lunz(SuiteSparse_long *lnz, SuiteSparse_long *unz, void *num) {
    SuiteSparse_long nr, nc, nzud;
    return umfpack_dl_get_lunz(lnz, unz, &nr, &nc, &nzud, num);
  }
  static SuiteSparse_long get(SuiteSparse_long *Lp, SuiteSparse_long *Lj, double *Lx, SuiteSparse_long *Up,
                              SuiteSparse_long *Ui, double *Ux, SuiteSparse_long *P, SuiteSparse_long *Q,
                              void *num) {
    SuiteSparse_long recip;
    return umfpack_dl_get_numeric(Lp, Lj, Lx, Up, Ui, Ux, P, Q, nullptr, &recip, nullptr, num);
  }
};

template <> struct Umf<cd> {
  static constexpr bool complex = true;
  static const double *re(const std::vector<cd> &v) { return reinterpret_cast<const double *>(v.data()); }
  static SuiteSparse_long symbolic(const Csc<cd> &m, void **sym, const double *c, double *info) {
    return umfpack_zl_symbolic(m.n, m.n, m.p.data(), m.i.data(), re(m.x), nullptr, sym, c, info);
  }
  static SuiteSparse_long numeric(const Csc<cd> &m, void *sym, void **num, const double *c, double *info) {
    return umfpack_zl_numeric(m.p.data(), m.i.data(), re(m.x), nullptr, sym, num, c, info);
  }
  static SuiteSparse_long solve(int sys, const Csc<cd> &m, cd *x, const cd *b, void *num, const double *c,
                                double *info) {
    return umfpack_zl_solve(sys, m.p.data(), m.i.data(), re(m.x), nullptr, reinterpret_cast<double *>(x), nullptr,
                            reinterpret_cast<const double *>(b), nullptr, num, c, info);
  }
  static void free_symbolic(void **s) { umfpack_zl_free_symbolic(s); }
  static void free_numeric(void **s) { umfpack_zl_free_numeric(s); }
  static void defaults(double *c) { umfpack_zl_defaults(c); }
  static SuiteSparse_long lunz(SuiteSparse_long *lnz, SuiteSparse_long *unz, void *num) {
    SuiteSparse_long nr, nc, nzud;
    return umfpack_zl_get_lunz(lnz, unz, &nr, &nc, &nzud, num);
  }
  static SuiteSparse_long get(SuiteSparse_long *Lp, SuiteSparse_long *Lj, cd *Lx, SuiteSparse_long *Up,
                              SuiteSparse_long *Ui, cd *Ux, SuiteSparse_long *P, SuiteSparse_long *Q, void *num) {
    SuiteSparse_long recip;
    return umfpack_zl_get_numeric(Lp, Lj, reinterpret_cast<double *>(Lx), nullptr, Up, Ui,
                                  reinterpret_cast<double *>(Ux), nullptr, P, Q, nullptr, nullptr, &recip, nullptr,
                                  num);
  }
};

// The symbolic and numeric objects of one factoring, freed on every path.
template <class W> struct UmfObjects {
  void *sym = nullptr, *num = nullptr;
  ~UmfObjects() {
    if (num) Umf<W>::free_numeric(&num);
    if (sym) Umf<W>::free_symbolic(&sym);
  }
};

// A factor in the handed-out form: L strictly lower and U with its diagonal
// (both by row), the permutations.
template <class W> struct LuFactor {
  int64_t n = 0;
  std::vector<std::vector<std::pair<int64_t, W>>> L, U;  // row k: (column, value)
  std::vector<W> diag;
  std::vector<int64_t> p, q;
};

// Solves with the factor: A x = b (P A Q = L U) or the (conjugate)
// transposed system. False for a zero pivot.
template <class W> bool lu_sweeps(const LuFactor<W> &f, bool transpose, const std::vector<W> &b, std::vector<W> &x) {
  const size_t n = static_cast<size_t>(f.n);
  std::vector<W> c(n);
  for (size_t k = 0; k < n; ++k)
    if (f.diag[k] == W(0)) return false;
  x.assign(n, W(0));
  if (!transpose) {
    for (size_t k = 0; k < n; ++k) c[k] = b[static_cast<size_t>(f.p[k])];
    for (size_t k = 0; k < n; ++k)
      for (const auto &[j, v] : f.L[k]) c[k] -= v * c[static_cast<size_t>(j)];
    for (size_t k = n; k-- > 0;) {
      for (const auto &[j, v] : f.U[k])
        if (static_cast<size_t>(j) != k) c[k] -= v * c[static_cast<size_t>(j)];
      c[k] /= f.diag[k];
    }
    for (size_t k = 0; k < n; ++k) x[static_cast<size_t>(f.q[k])] = c[k];
  } else {
    for (size_t k = 0; k < n; ++k) c[k] = b[static_cast<size_t>(f.q[k])];
    // U^H z = c, column by column
    for (size_t k = 0; k < n; ++k) {
      c[k] /= conj_of(f.diag[k]);
      for (const auto &[j, v] : f.U[k])
        if (static_cast<size_t>(j) != k) c[static_cast<size_t>(j)] -= conj_of(v) * c[k];
    }
    // L^H w = z, backwards
    for (size_t k = n; k-- > 0;)
      for (const auto &[j, v] : f.L[k]) c[static_cast<size_t>(j)] -= conj_of(v) * c[k];
    for (size_t k = 0; k < n; ++k) x[static_cast<size_t>(f.p[k])] = c[k];
  }
  return true;
}

// Reads a given factor (11110): count elements of L and U, the two
// permutations. False (after the failure) for a factor that is not one.
template <class T>
bool read_factor(Args &a, int64_t n, int64_t count, const Element<T> *el, const int64_t *p, const int64_t *q,
                 LuFactor<Wide<T>> &f) {
  using W = Wide<T>;
  f.n = n;
  f.L.assign(static_cast<size_t>(n), {}), f.U.assign(static_cast<size_t>(n), {});
  f.diag.assign(static_cast<size_t>(n), W(0));
  std::vector<char> seen_p(static_cast<size_t>(n), 0), seen_q(static_cast<size_t>(n), 0);
  for (int64_t k = 0; k < n; ++k) {
    if (p[k] < 0 || p[k] >= n || q[k] < 0 || q[k] >= n || seen_p[static_cast<size_t>(p[k])] ||
        seen_q[static_cast<size_t>(q[k])]) {
      a.fail(kInvalidOptionValue, "The permutations of the given factor are not permutations of 0 .. N - 1.");
      return false;
    }
    seen_p[static_cast<size_t>(p[k])] = seen_q[static_cast<size_t>(q[k])] = 1;
  }
  f.p.assign(p, p + n), f.q.assign(q, q + n);
  for (int64_t k = 0; k < count; ++k) {
    const int64_t r = el[k].row, c = el[k].col;
    if (r < 0 || r >= n || c < 0 || c >= n) {
      a.fail(kInvalidOptionValue, "An element of the given factor lies outside the matrix.");
      return false;
    }
    const W v = static_cast<W>(el[k].val);
    if (r > c) {
      f.L[static_cast<size_t>(r)].push_back({c, v});
    } else {
      f.U[static_cast<size_t>(r)].push_back({c, v});
      if (r == c) f.diag[static_cast<size_t>(r)] += v;
    }
  }
  return true;
}

template <class T> jixnum_value sparse_lu_export(const jixnum_list *list, const char *routine) {
  using W = Wide<T>;
  using R = RealOf<T>;
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), nz = a.integer(1);
  if (a.ok() && (bad_size(n) || nz < 0))
    a.fail(kInvalidOptionValue, "N = %lld must be positive and NZ = %lld not negative.", static_cast<long long>(n),
           static_cast<long long>(nz));
  if (!a.ok()) return jixnum_none();
  bool factor_only = false, transpose = false;
  T *x = nullptr;
  std::vector<int32_t *> counts;
  void **slots[3] = {nullptr, nullptr, nullptr};
  int64_t given_count = -1;
  const Element<T> *given_el = nullptr;
  const int64_t *given_p = nullptr, *given_q = nullptr;
  R *rcond = nullptr, *umin = nullptr, *umax = nullptr, *flops = nullptr;
  int64_t *nnz_out[3] = {nullptr, nullptr, nullptr};
  double control[UMFPACK_CONTROL];
  Umf<W>::defaults(control);
  control[UMFPACK_SCALE] = UMFPACK_SCALE_NONE;  // P*A*Q = L*U exactly, no row scaling
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10006: factor_only = true; break;
      case 10001: transpose = true; break;
      case 10007:
      case 11100: break;
      case 10260:
        x = static_cast<T *>(a.array(a.cursor(), type_code<T>(), n, "the solution"));
        a.skip(1);
        break;
      case 11092:
        counts.push_back(
            static_cast<int32_t *>(a.array(a.cursor(), JIXNUM_T_LONG, 1, "the factor's element count")));
        a.skip(1);
        break;
      case 11109:
        for (auto &s : slots) s = slot_out(a, "the factor");
        break;
      case 11110: {
        given_count = a.integer(a.cursor());
        a.skip(1);
        if (a.ok() && (given_count < 0 || given_count > 0x7fffffff)) {
          a.fail(kInvalidOptionValue, "The given factor's element count %lld is negative.",
                 static_cast<long long>(given_count));
          break;
        }
        given_el = static_cast<const Element<T> *>(
            a.array(a.cursor(), JIXNUM_T_STRUCT, given_count, "the factor's elements"));
        a.skip(1);
        given_p = static_cast<const int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, n, "the row permutation"));
        a.skip(1);
        given_q = static_cast<const int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, n, "the column permutation"));
        a.skip(1);
        break;
      }
      case 11111: {
        const int64_t m = a.integer(a.cursor());
        a.skip(1);
        control[UMFPACK_ORDERING] = m == 0   ? UMFPACK_ORDERING_NONE
                                    : m == 1 ? UMFPACK_ORDERING_AMD
                                             : UMFPACK_ORDERING_CHOLMOD;
        break;
      }
      case 11116:
      case 11105: {
        const R *t = static_cast<const R *>(a.array(a.cursor(), type_code<R>(), 1, "the pivot tolerance"));
        a.skip(1);
        if (t)
          control[code == 11116 ? UMFPACK_PIVOT_TOLERANCE : UMFPACK_SYM_PIVOT_TOLERANCE] = static_cast<double>(*t);
        break;
      }
      case 11099:
        control[UMFPACK_IRSTEP] = static_cast<double>(std::max<int64_t>(0, a.integer(a.cursor())));
        a.skip(1);
        break;
      case 11106: {
        const int64_t s = a.integer(a.cursor());
        a.skip(1);
        control[UMFPACK_STRATEGY] = s == 1   ? UMFPACK_STRATEGY_UNSYMMETRIC
                                    : s == 3 ? UMFPACK_STRATEGY_SYMMETRIC
                                             : UMFPACK_STRATEGY_AUTO;
        break;
      }
      case 10270: rcond = real_out<T>(a, "the condition estimate"); break;
      case 11123: umin = real_out<T>(a, "the smallest pivot"); break;
      case 11118: umax = real_out<T>(a, "the largest pivot"); break;
      case 11104: flops = real_out<T>(a, "the operation count"); break;
      case 11107:
        for (auto &o : nnz_out) o = long64_out(a, "the nonzero counts");
        break;
      case 11117: a.skip(2); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  const bool given = given_count >= 0;
  const Element<T> *el =
      given || nz == 0 ? nullptr : static_cast<const Element<T> *>(a.array(2, JIXNUM_T_STRUCT, nz, "the elements"));
  const T *b = null_word(list, 3) ? nullptr
                                  : static_cast<const T *>(a.array(3, type_code<T>(), n, "the right-hand side b"));
  if (a.ok() && !factor_only && (!b || !x))
    a.fail(kOptionalArgNull, "A solve needs the right-hand side b and the solution of option 10260.");
  if (!a.ok()) return jixnum_none();

  LuFactor<W> f;
  Csc<W> m;
  UmfObjects<W> obj;
  double info[UMFPACK_INFO];
  if (given) {
    if (!read_factor<T>(a, n, given_count, given_el, given_p, given_q, f)) return jixnum_none();
  } else {
    if (!to_csc<T>(call, el, nz, n, false, m)) return jixnum_none();
    const SuiteSparse_long st = Umf<W>::symbolic(m, &obj.sym, control, info);
    const SuiteSparse_long nt = st == UMFPACK_OK ? Umf<W>::numeric(m, obj.sym, &obj.num, control, info) : st;
    if (nt == UMFPACK_WARNING_singular_matrix || (nt != UMFPACK_OK && st == UMFPACK_OK)) {
      call.report_once(JIXNUM_ERR_FATAL, kSingularMatrix, "The input matrix is singular.");
      return jixnum_none();
    }
    if (st != UMFPACK_OK) {
      call.report_once(JIXNUM_ERR_FATAL, kSingularMatrix, "The input matrix could not be factored.");
      return jixnum_none();
    }
    // the factor in its handed-out form
    SuiteSparse_long lnz = 0, unz = 0;
    Umf<W>::lunz(&lnz, &unz, obj.num);
    const size_t nn = static_cast<size_t>(n);
    std::vector<SuiteSparse_long> Lp(nn + 1), Lj(static_cast<size_t>(std::max<SuiteSparse_long>(lnz, 1))),
        Up(nn + 1), Ui(static_cast<size_t>(std::max<SuiteSparse_long>(unz, 1))), P(nn), Q(nn);
    std::vector<W> Lx(Lj.size()), Ux(Ui.size());
    Umf<W>::get(Lp.data(), Lj.data(), Lx.data(), Up.data(), Ui.data(), Ux.data(), P.data(), Q.data(), obj.num);
    f.n = n;
    f.L.assign(nn, {}), f.U.assign(nn, {}), f.diag.assign(nn, W(0));
    for (size_t r = 0; r < nn; ++r)
      for (SuiteSparse_long k = Lp[r]; k < Lp[r + 1]; ++k)
        if (static_cast<size_t>(Lj[static_cast<size_t>(k)]) != r)
          f.L[r].push_back({Lj[static_cast<size_t>(k)], Lx[static_cast<size_t>(k)]});
    for (size_t c = 0; c < nn; ++c)
      for (SuiteSparse_long k = Up[c]; k < Up[c + 1]; ++k) {
        const auto r = static_cast<size_t>(Ui[static_cast<size_t>(k)]);
        f.U[r].push_back({static_cast<int64_t>(c), Ux[static_cast<size_t>(k)]});
        if (r == c) f.diag[r] = Ux[static_cast<size_t>(k)];
      }
    f.p.assign(P.begin(), P.end()), f.q.assign(Q.begin(), Q.end());
    // a diagonal entry of U that the structure left out is a zero pivot
    for (size_t r = 0; r < nn; ++r) {
      bool has = false;
      for (const auto &e : f.U[r]) has = has || static_cast<size_t>(e.first) == r;
      if (!has) f.U[r].push_back({static_cast<int64_t>(r), W(0)});
    }
  }
  int64_t count = 0, lcount = 0, ucount = 0;
  R dmin = std::numeric_limits<R>::infinity(), dmax = 0;
  for (int64_t r = 0; r < n; ++r) {
    lcount += static_cast<int64_t>(f.L[static_cast<size_t>(r)].size());
    ucount += static_cast<int64_t>(f.U[static_cast<size_t>(r)].size());
    const R d = static_cast<R>(std::abs(f.diag[static_cast<size_t>(r)]));
    dmin = std::min(dmin, d), dmax = std::max(dmax, d);
  }
  count = lcount + ucount;
  for (int32_t *c : counts) *c = static_cast<int32_t>(count);
  if (rcond) *rcond = dmax > 0 ? dmin / dmax : R(0);
  if (umin) *umin = dmin;
  if (umax) *umax = dmax;
  if (flops) *flops = given ? R(0) : static_cast<R>(info[UMFPACK_FLOPS]);
  if (nnz_out[0]) *nnz_out[0] = lcount;
  if (nnz_out[1]) *nnz_out[1] = ucount;
  if (nnz_out[2]) *nnz_out[2] = given ? count : static_cast<int64_t>(m.i.size());
  if (dmin == 0) {
    call.report_once(JIXNUM_ERR_FATAL, kSingularMatrix, "The input matrix is singular.");
    return jixnum_none();
  }
  if (slots[0]) {
    auto *e = static_cast<Element<T> *>(
        alloc_block(static_cast<size_t>(std::max<int64_t>(count, 1)) * sizeof(Element<T>), BlockKind::memory));
    auto *pp = static_cast<int64_t *>(alloc_block(static_cast<size_t>(n) * 8, BlockKind::memory));
    auto *qq = static_cast<int64_t *>(alloc_block(static_cast<size_t>(n) * 8, BlockKind::memory));
    if (e) {
      std::memset(static_cast<void *>(e), 0, static_cast<size_t>(std::max<int64_t>(count, 1)) * sizeof(Element<T>));
      size_t k = 0;
      for (int64_t r = 0; r < n; ++r)
        for (const auto &[c, v] : f.L[static_cast<size_t>(r)])
          e[k].row = r, e[k].col = c, e[k].val = narrow<T>(v), ++k;
      for (int64_t r = 0; r < n; ++r)
        for (const auto &[c, v] : f.U[static_cast<size_t>(r)])
          e[k].row = r, e[k].col = c, e[k].val = narrow<T>(v), ++k;
    }
    if (pp) std::copy(f.p.begin(), f.p.end(), pp);
    if (qq) std::copy(f.q.begin(), f.q.end(), qq);
    *slots[0] = e, *slots[1] = pp, *slots[2] = qq;
  }
  if (factor_only) return jixnum_none();
  std::vector<W> bw(b, b + n), xw;
  if (given || transpose) {
    lu_sweeps(f, transpose, bw, xw);
  } else {
    xw.resize(static_cast<size_t>(n));
    Umf<W>::solve(UMFPACK_A, m, xw.data(), bw.data(), obj.num, control, info);
  }
  for (int64_t i = 0; i < n; ++i) x[i] = narrow<T>(xw[static_cast<size_t>(i)]);
  return jixnum_none();
}

// ---- sparse Cholesky ----

// The blocks behind the records S and N: the locations the record words
// lead to, then the arrays.
struct SymbolicBlock {
  int64_t *loc[4];  // row indices, column pointers, index pointers, permutation
};
struct NumericBlock {
  void *loc[2];  // lower values, diagonal
};

// CHOLMOD's workspace of one call, finished on every path.
struct Cholmod {
  cholmod_common c;
  cholmod_factor *L = nullptr;
  cholmod_sparse *A = nullptr;
  Cholmod() {
    cholmod_l_start(&c);
    c.print = 0;
    c.error_handler = nullptr;
  }
  ~Cholmod() {
    if (L) cholmod_l_free_factor(&L, &c);
    if (A) cholmod_l_free_sparse(&A, &c);
    cholmod_l_finish(&c);
  }
};

// The factor of P A P^T = L L^H as separate arrays.
template <class W> struct CholFactor {
  int64_t n = 0;
  std::vector<int64_t> colptr, rowind, perm;
  std::vector<W> diag, lower;
};

template <class W> void chol_sweeps(const CholFactor<W> &f, const std::vector<W> &b, std::vector<W> &x) {
  const size_t n = static_cast<size_t>(f.n);
  std::vector<W> c(n);
  for (size_t k = 0; k < n; ++k) c[k] = b[static_cast<size_t>(f.perm[k])];
  for (size_t j = 0; j < n; ++j) {  // L z = c by columns
    c[j] /= f.diag[j];
    for (int64_t k = f.colptr[j]; k < f.colptr[j + 1]; ++k)
      c[static_cast<size_t>(f.rowind[static_cast<size_t>(k)])] -= f.lower[static_cast<size_t>(k)] * c[j];
  }
  for (size_t j = n; j-- > 0;) {  // L^H w = z
    W s = c[j];
    for (int64_t k = f.colptr[j]; k < f.colptr[j + 1]; ++k)
      s -= conj_of(f.lower[static_cast<size_t>(k)]) * c[static_cast<size_t>(f.rowind[static_cast<size_t>(k)])];
    c[j] = s / conj_of(f.diag[j]);
  }
  x.assign(n, W(0));
  for (size_t k = 0; k < n; ++k) x[static_cast<size_t>(f.perm[k])] = c[k];
}

// Follows a record word: the location it leads to and the array there.
template <class V> V *through(int64_t word) {
  auto **loc = reinterpret_cast<V **>(static_cast<intptr_t>(word));
  return loc ? *loc : nullptr;
}

template <class T> jixnum_value sparse_pd_export(const jixnum_list *list, const char *routine) {
  using W = Wide<T>;
  using R = RealOf<T>;
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), nz = a.integer(1);
  if (a.ok() && (bad_size(n) || nz < 0))
    a.fail(kInvalidOptionValue, "N = %lld must be positive and NZ = %lld not negative.", static_cast<long long>(n),
           static_cast<long long>(nz));
  if (!a.ok()) return jixnum_none();
  T *x = nullptr;
  std::vector<int32_t *> counts;
  int64_t *S = nullptr, *N = nullptr, *Rrec = nullptr;
  bool natural = false, given = false;
  R *dmin_out = nullptr, *rc_out = nullptr;
  int64_t *nnz_out[3] = {nullptr, nullptr, nullptr};
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260:
        x = static_cast<T *>(a.array(a.cursor(), type_code<T>(), n, "the solution"));
        a.skip(1);
        break;
      case 11092:
        counts.push_back(
            static_cast<int32_t *>(a.array(a.cursor(), JIXNUM_T_LONG, 1, "the factor's nonzero count")));
        a.skip(1);
        break;
      case 11083:
        S = record_word(a, a.cursor(), "the symbolic factor record");
        a.skip(1);
        break;
      case 11086:
        N = record_word(a, a.cursor(), "the numeric factor record");
        a.skip(1);
        break;
      case 11088:
      case 10007: break;
      case 11087:
        Rrec = record_word(a, a.cursor(), "the given factor record");
        a.skip(1);
        given = true;
        break;
      case 11089: natural = true; break;
      case 11090: dmin_out = real_out<T>(a, "the smallest diagonal element"); break;
      case 11091: rc_out = real_out<T>(a, "the condition estimate"); break;
      case 11107:
        for (auto &o : nnz_out) o = long64_out(a, "the nonzero counts");
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  const Element<T> *el =
      given || nz == 0 ? nullptr : static_cast<const Element<T> *>(a.array(2, JIXNUM_T_STRUCT, nz, "the elements"));
  const T *b = null_word(list, 3) ? nullptr
                                  : static_cast<const T *>(a.array(3, type_code<T>(), n, "the right-hand side b"));
  if (a.ok() && (b != nullptr) != (x != nullptr))
    a.fail(kOptionalArgNull, "A solve needs both the right-hand side b and the solution of option 10260.");
  if (!a.ok()) return jixnum_none();
  const size_t nn = static_cast<size_t>(n);
  CholFactor<W> f;
  f.n = n;
  int64_t lower_a = 0;
  if (given) {
    const int64_t *cp = through<int64_t>(Rrec[0]);
    const int64_t *rowind = through<int64_t>(Rrec[3]);
    const int64_t *perm = through<int64_t>(Rrec[2]);
    const T *diag = through<T>(Rrec[4]), *lower = through<T>(Rrec[5]);
    if (!cp || !rowind || !perm || !diag || !lower) {
      a.fail(kNullPointer, "A word of the given factor record leads to a null address.");
      return jixnum_none();
    }
    bool ok = cp[0] == 0;
    for (size_t j = 0; ok && j < nn; ++j) ok = cp[j + 1] >= cp[j];
    std::vector<char> seen(nn, 0);
    for (size_t k = 0; ok && k < nn; ++k) ok = perm[k] >= 0 && perm[k] < n && !seen[static_cast<size_t>(perm[k])]++;
    for (size_t j = 0; ok && j < nn; ++j)
      for (int64_t k = cp[j]; ok && k < cp[j + 1]; ++k) ok = rowind[k] > static_cast<int64_t>(j) && rowind[k] < n;
    if (!ok) {
      a.fail(kInvalidOptionValue, "The given factor is not a lower triangular factor of order N.");
      return jixnum_none();
    }
    f.colptr.assign(cp, cp + n + 1), f.perm.assign(perm, perm + n);
    f.rowind.assign(rowind, rowind + cp[n]);
    for (size_t j = 0; j < nn; ++j) f.diag.push_back(static_cast<W>(diag[j]));
    for (int64_t k = 0; k < cp[n]; ++k) f.lower.push_back(static_cast<W>(lower[k]));
  } else {
    Csc<W> m;
    if (!to_csc<T>(call, el, nz, n, true, m)) return jixnum_none();
    lower_a = static_cast<int64_t>(m.i.size());
    Cholmod ch;
    ch.c.supernodal = CHOLMOD_SIMPLICIAL;
    ch.c.final_ll = 1;
    ch.c.nmethods = 1;
    ch.c.method[0].ordering = natural ? CHOLMOD_NATURAL : CHOLMOD_AMD;
    ch.c.postorder = 0;
    ch.A =
        cholmod_l_allocate_sparse(nn, nn, m.i.size(), 1, 1, -1, kComplex<T> ? CHOLMOD_COMPLEX : CHOLMOD_REAL, &ch.c);
    if (!ch.A) {
      call.report_once(JIXNUM_ERR_FATAL, kNonpositiveMatrix, "The factor could not be allocated.");
      return jixnum_none();
    }
    std::copy(m.p.begin(), m.p.end(), static_cast<SuiteSparse_long *>(ch.A->p));
    std::copy(m.i.begin(), m.i.end(), static_cast<SuiteSparse_long *>(ch.A->i));
    std::copy(m.x.begin(), m.x.end(), static_cast<W *>(ch.A->x));
    ch.L = cholmod_l_analyze(ch.A, &ch.c);
    if (ch.L) cholmod_l_factorize(ch.A, ch.L, &ch.c);
    if (!ch.L || ch.c.status == CHOLMOD_NOT_POSDEF || (ch.L && ch.L->minor < nn)) {
      call.report_once(JIXNUM_ERR_FATAL, kNonpositiveMatrix, "The input matrix is not positive definite.");
      return jixnum_none();
    }
    cholmod_l_change_factor(ch.L->xtype, 1, 0, 1, 1, ch.L, &ch.c);
    const auto *Lp = static_cast<const SuiteSparse_long *>(ch.L->p);
    const auto *Li = static_cast<const SuiteSparse_long *>(ch.L->i);
    const auto *Lx = static_cast<const W *>(ch.L->x);
    const auto *Pm = static_cast<const SuiteSparse_long *>(ch.L->Perm);
    f.colptr.assign(nn + 1, 0);
    f.diag.assign(nn, W(0));
    for (size_t j = 0; j < nn; ++j) {
      for (SuiteSparse_long k = Lp[j]; k < Lp[j + 1]; ++k) {
        const auto r = static_cast<size_t>(Li[k]);
        if (r == j) {
          f.diag[j] = Lx[k];
        } else {
          f.rowind.push_back(static_cast<int64_t>(r));
          f.lower.push_back(Lx[k]);
        }
      }
      f.colptr[j + 1] = static_cast<int64_t>(f.rowind.size());
    }
    f.perm.resize(nn);
    for (size_t k = 0; k < nn; ++k) f.perm[k] = Pm ? static_cast<int64_t>(Pm[k]) : static_cast<int64_t>(k);
  }
  const int64_t lnz = static_cast<int64_t>(f.rowind.size());
  for (int32_t *c : counts) *c = static_cast<int32_t>(lnz + n);
  R dmin = std::numeric_limits<R>::infinity(), dmax = 0;
  for (size_t j = 0; j < nn; ++j) {
    const R d = static_cast<R>(std::abs(f.diag[j]));
    dmin = std::min(dmin, d), dmax = std::max(dmax, d);
  }
  if (dmin_out) *dmin_out = dmin;
  if (rc_out) *rc_out = dmax > 0 ? (dmin / dmax) * (dmin / dmax) : R(0);
  if (nnz_out[0]) *nnz_out[0] = lnz;
  if (nnz_out[1]) *nnz_out[1] = n;
  if (nnz_out[2]) *nnz_out[2] = given ? lnz + n : lower_a;
  if (given && dmin == 0) {
    call.report_once(JIXNUM_ERR_FATAL, kNonpositiveMatrix, "The given factor has a zero diagonal element.");
    return jixnum_none();
  }
  if (S) {
    const size_t bytes = sizeof(SymbolicBlock) + (static_cast<size_t>(lnz) + 3 * nn + 2) * 8;
    auto *blk = static_cast<SymbolicBlock *>(alloc_block(bytes, BlockKind::symbolic_factor));
    if (blk) {
      auto *arr = reinterpret_cast<int64_t *>(blk + 1);
      blk->loc[0] = arr, arr = std::copy(f.rowind.begin(), f.rowind.end(), arr);
      blk->loc[1] = arr, arr = std::copy(f.colptr.begin(), f.colptr.end(), arr);
      blk->loc[2] = arr, arr = std::copy(f.colptr.begin(), f.colptr.end(), arr);
      blk->loc[3] = arr, std::copy(f.perm.begin(), f.perm.end(), arr);
      S[0] = reinterpret_cast<intptr_t>(&blk->loc[0]), S[1] = reinterpret_cast<intptr_t>(&blk->loc[1]);
      S[2] = lnz, S[3] = reinterpret_cast<intptr_t>(&blk->loc[2]), S[4] = 0;
      S[5] = reinterpret_cast<intptr_t>(&blk->loc[3]);
    }
  }
  if (N) {
    const size_t bytes = sizeof(NumericBlock) + (static_cast<size_t>(lnz) + nn) * sizeof(T);
    auto *blk = static_cast<NumericBlock *>(alloc_block(bytes, BlockKind::memory));
    if (blk) {
      T *arr = reinterpret_cast<T *>(blk + 1);
      blk->loc[0] = arr;
      for (const W &v : f.lower) *arr++ = narrow<T>(v);
      blk->loc[1] = arr;
      for (const W &v : f.diag) *arr++ = narrow<T>(v);
      std::fill(N, N + 6, 0);
      N[3] = reinterpret_cast<intptr_t>(&blk->loc[0]), N[5] = reinterpret_cast<intptr_t>(&blk->loc[1]);
    }
  }
  if (!b) return jixnum_none();
  std::vector<W> bw(b, b + n), xw;
  chol_sweeps(f, bw, xw);
  for (int64_t i = 0; i < n; ++i) x[i] = narrow<T>(xw[i]);
  return jixnum_none();
}

// Frees the block a record's first word leads to (word `at`).
jixnum_value free_record(const jixnum_list *list, const char *routine, int at, BlockKind kind) {
  Args a(list, routine, 1, 1);
  const jixnum_word *w = a.word(0);
  if (!a.ok() || !w) return jixnum_none();
  if (w->kind == JIXNUM_PTR && !w->v.p) return jixnum_none();
  const auto *rec = static_cast<const int64_t *>(a.array(0, JIXNUM_T_LONG64, 6, "the factor record"));
  if (!rec) return jixnum_none();
  const jixnum_word block[] = {
      jixnum_ptr(reinterpret_cast<void *>(static_cast<intptr_t>(rec[at])), JIXNUM_T_UNDEF, -1), jixnum_int(0)};
  const jixnum_list l{block, 2, 1, nullptr};
  return free_block(&l, routine, kind);
}

}  // namespace

extern "C" jixnum_value imsl_20425(const jixnum_list *l) { return band_lu_export<float>(l, "imsl_20425"); }
extern "C" jixnum_value imsl_20426(const jixnum_list *l) { return band_lu_export<double>(l, "imsl_20426"); }
extern "C" jixnum_value imsl_20501(const jixnum_list *l) { return band_lu_export<cf>(l, "imsl_20501"); }
extern "C" jixnum_value imsl_20502(const jixnum_list *l) { return band_lu_export<cd>(l, "imsl_20502"); }
extern "C" jixnum_value imsl_20427(const jixnum_list *l) { return band_pd_export<float>(l, "imsl_20427"); }
extern "C" jixnum_value imsl_20428(const jixnum_list *l) { return band_pd_export<double>(l, "imsl_20428"); }
extern "C" jixnum_value imsl_20503(const jixnum_list *l) { return band_pd_export<cf>(l, "imsl_20503"); }
extern "C" jixnum_value imsl_20504(const jixnum_list *l) { return band_pd_export<cd>(l, "imsl_20504"); }
extern "C" jixnum_value imsl_20491(const jixnum_list *l) { return sparse_lu_export<float>(l, "imsl_20491"); }
extern "C" jixnum_value imsl_20492(const jixnum_list *l) { return sparse_lu_export<double>(l, "imsl_20492"); }
extern "C" jixnum_value imsl_20511(const jixnum_list *l) { return sparse_lu_export<cf>(l, "imsl_20511"); }
extern "C" jixnum_value imsl_20512(const jixnum_list *l) { return sparse_lu_export<cd>(l, "imsl_20512"); }
extern "C" jixnum_value imsl_20495(const jixnum_list *l) { return sparse_pd_export<float>(l, "imsl_20495"); }
extern "C" jixnum_value imsl_20496(const jixnum_list *l) { return sparse_pd_export<double>(l, "imsl_20496"); }
extern "C" jixnum_value imsl_20515(const jixnum_list *l) { return sparse_pd_export<cf>(l, "imsl_20515"); }
extern "C" jixnum_value imsl_20516(const jixnum_list *l) { return sparse_pd_export<cd>(l, "imsl_20516"); }
extern "C" jixnum_value imsl_20517(const jixnum_list *l) {
  return free_record(l, "imsl_20517", 3, BlockKind::memory);
}
extern "C" jixnum_value imsl_20518(const jixnum_list *l) {
  return free_record(l, "imsl_20518", 3, BlockKind::memory);
}
extern "C" jixnum_value imsl_20519(const jixnum_list *l) {
  return free_record(l, "imsl_20519", 3, BlockKind::memory);
}
extern "C" jixnum_value imsl_20520(const jixnum_list *l) {
  return free_record(l, "imsl_20520", 3, BlockKind::memory);
}
// The symbolic factor record of the coordinate Cholesky exports.
extern "C" jixnum_value imsl_free_symbolic_factor(const jixnum_list *l) {
  return free_record(l, "imsl_free_symbolic_factor", 0, BlockKind::symbolic_factor);
}
