// Eigensystems of the math library: the eigenvalues and eigenvectors of a
// general real or complex matrix, of a real symmetric or complex Hermitian
// matrix, of the generalised problem A x = lambda B x, and of the symmetric
// definite problem (A symmetric, B symmetric positive definite).
//
// Matrices are read in C row order (element (i, j) at i*n + j) and handed
// to LAPACKE with LAPACK_ROW_MAJOR. Eigenvectors are written as the columns
// of an n x n matrix in the same order: vector j is elements (0..n-1, j),
// matching eigenvalue j. R is FLOAT in the single-precision exports and
// DOUBLE in the double ones; C is COMPLEX or DCOMPLEX (interleaved pairs).
// Single precision computes in single. A count output (I) is a LONG or a
// LONG64 of one element. Eigenvalues come back in LAPACK's order: as geev
// and ggev give them for general problems, increasing for symmetric ones.
//
//   export                   fixed words               options
//   imsl_20026, 20027 (R)    INT n, PTR A (n*n)        10260 PTR eigenvalues out (C, n)
//   imsl_20028, 20029 (C)                              10095 PTR eigenvectors out (C, n*n),
//                            general matrix (geev)           each of Euclidean norm 1
//                                                      10259 PTR I number computed out (n)
//                            -> NONE. No convergence: the fatal error 2009.
//   imsl_20024, 20025 (R)    INT n, PTR A (n*n):       10260 PTR eigenvalues out (R, n, or
//   imsl_20030, 20031 (C)    symmetric (Hermitian);          the number found with 11008)
//                            only the part on and      10095 PTR eigenvectors out (R for
//                            above the diagonal is           20024/20025, C for 20030/20031,
//                            read (syevr / heevr)            n*n), orthonormal
//                                                      11008 PTR interval (R, 2: lower,
//                                                            upper), PTR I number found out:
//                                                            only the eigenvalues in
//                                                            (lower, upper]; lower >= upper
//                                                            is the terminal error 2004
//                                                      10259 PTR I number computed out
//                            -> NONE. No convergence: the fatal error 2008.
//   imsl_20449, 20450 (R)    INT n, PTR A (n*n), PTR   10095 PTR right eigenvectors out
//   imsl_20429, 20430 (C)    B (n*n), PTR alpha out          (C, n*n)
//                            (C, n), PTR beta out (R
//                            for 20449/20450, C for 20429/20430; n): lambda_j =
//                            alpha_j / beta_j (ggev). A beta_j with |beta_j| <=
//                            n*eps*|B|_F is an infinite eigenvalue: the note 14058
//                            (the values are written as computed). No convergence:
//                            the fatal error 14052. -> NONE
//   imsl_20034, 20035 (R)    INT n, PTR A (n*n)        10260 PTR eigenvalues out (R, n),
//                            symmetric, PTR B (n*n)          increasing
//                            symmetric positive        10095 PTR eigenvectors out (R, n*n),
//                            definite; the upper             B-orthonormal (V^T B V = I)
//                            parts are read (sygv)
//                            -> NONE. B not positive definite: the fatal error 2028;
//                            no convergence: the fatal error 2008.
#include <complex>
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "element_type.hpp"
#include "numlib_common.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kNeedLowLessThanHigh = 2004;   // MATH_NEED_ELOW_LESS_THAN_EHIGH
constexpr int64_t kSlowConvergenceSym = 2008;    // MATH_SLOW_CONVERGENCE_SYM
constexpr int64_t kSlowConvergenceGen = 2009;    // MATH_SLOW_CONVERGENCE_GEN
constexpr int64_t kBNotPositiveDefinite = 2028;  // MATH_MATRIX_B_NOT_POS_DEFINITE
constexpr int64_t kEigenNoConvergence = 14052;   // MATH_EIGENVALUE_NOT_CONVERGE
constexpr int64_t kMatrixBSingular = 14058;      // MATH_MATRIX_B_ZERO


// The LAPACK drivers of one element type.
template <class T> struct Eig;

#define JIXNUM_EIG_REAL(T, p) \
  template <> struct Eig<T> { \
    static lapack_int geev(lapack_int n, T *a, T *wr, T *wi, T *vr, bool vectors) { \
      return LAPACKE_##p##geev(LAPACK_ROW_MAJOR, 'N', vectors ? 'V' : 'N', n, a, n, wr, wi, nullptr, 1, vr, n); \
    } \
    static lapack_int syevr(lapack_int n, T *a, char range, T vl, T vu, lapack_int *m, T *w, T *z, \
                            lapack_int *isuppz, bool vectors) { \
      return LAPACKE_##p##syevr(LAPACK_ROW_MAJOR, vectors ? 'V' : 'N', range, 'U', n, a, n, vl, vu, 0, 0, T(0), m, \
                                w, z, n, isuppz); \
    } \
    static lapack_int ggev(lapack_int n, T *a, T *b, T *ar, T *ai, T *be, T *vr, bool vectors) { \
      return LAPACKE_##p##ggev(LAPACK_ROW_MAJOR, 'N', vectors ? 'V' : 'N', n, a, n, b, n, ar, ai, be, nullptr, 1, \
                               vr, n); \
    } \
    static lapack_int sygv(lapack_int n, T *a, T *b, T *w, bool vectors) { \
      return LAPACKE_##p##sygv(LAPACK_ROW_MAJOR, 1, vectors ? 'V' : 'N', 'U', n, a, n, b, n, w); \
    } \
  };

JIXNUM_EIG_REAL(float, s)
JIXNUM_EIG_REAL(double, d)
#undef JIXNUM_EIG_REAL

#define JIXNUM_EIG_COMPLEX(T, p) \
  template <> struct Eig<T> { \
    using R = RealOf<T>; \
    static lapack_int geev(lapack_int n, T *a, T *w, T *vr, bool vectors) { \
      return LAPACKE_##p##geev(LAPACK_ROW_MAJOR, 'N', vectors ? 'V' : 'N', n, a, n, w, nullptr, 1, vr, n); \
    } \
    static lapack_int heevr(lapack_int n, T *a, char range, R vl, R vu, lapack_int *m, R *w, T *z, \
                            lapack_int *isuppz, bool vectors) { \
      return LAPACKE_##p##heevr(LAPACK_ROW_MAJOR, vectors ? 'V' : 'N', range, 'U', n, a, n, vl, vu, 0, 0, R(0), m, \
                                w, z, n, isuppz); \
    } \
    static lapack_int ggev(lapack_int n, T *a, T *b, T *al, T *be, T *vr, bool vectors) { \
      return LAPACKE_##p##ggev(LAPACK_ROW_MAJOR, 'N', vectors ? 'V' : 'N', n, a, n, b, n, al, be, nullptr, 1, vr, \
                               n); \
    } \
  };

JIXNUM_EIG_COMPLEX(cf, c)
JIXNUM_EIG_COMPLEX(cd, z)
#undef JIXNUM_EIG_COMPLEX

bool bad_order(Args &a, int64_t n) {
  if (a.ok() && (n < 1 || n > 0x7fffffff))
    a.fail(kInvalidOptionValue, "The order N = %lld must be positive.", static_cast<long long>(n));
  return !a.ok();
}

// A T-typed array of the option at the cursor, the cursor moved past it.
template <class T> T *option_array(Args &a, int64_t need, const char *what) {
  T *p = static_cast<T *>(a.array(a.cursor(), type_code<T>(), need, what));
  a.skip(1);
  return p;
}

// A count output (LONG or LONG64, one element) at the cursor.
struct CountOut {
  void *p = nullptr;
  bool wide = false;
  void set(int64_t v) const {
    if (!p) return;
    if (wide) {
      *static_cast<int64_t *>(p) = v;
    } else {
      const int32_t v32 = static_cast<int32_t>(v);
      std::memcpy(p, &v32, sizeof v32);
    }
  }
};

CountOut count_out(Args &a, const char *what) {
  CountOut out;
  const jixnum_word *w = a.word(a.cursor());
  if (w) {
    out.wide = w->kind == JIXNUM_PTR && w->type == JIXNUM_T_LONG64;
    out.p = a.array(a.cursor(), out.wide ? JIXNUM_T_LONG64 : JIXNUM_T_LONG, 1, what);
  }
  a.skip(1);
  return out;
}

// The columns of vr (real geev / ggev layout: a complex pair j, j+1 held as
// the real and imaginary parts in columns j and j+1) as complex vectors.
template <class R>
void pair_columns(int64_t n, const std::vector<R> &vr, const std::vector<R> &imag, std::complex<R> *out) {
  auto at = [n](int64_t i, int64_t j) { return static_cast<size_t>(i * n + j); };
  for (int64_t j = 0; j < n; ++j) {
    if (imag[static_cast<size_t>(j)] != R(0) && j + 1 < n) {
      for (int64_t i = 0; i < n; ++i) {
        const std::complex<R> v(vr[at(i, j)], vr[at(i, j + 1)]);
        out[at(i, j)] = v;
        out[at(i, j + 1)] = std::conj(v);
      }
      ++j;
    } else {
      for (int64_t i = 0; i < n; ++i) out[at(i, j)] = std::complex<R>(vr[at(i, j)], R(0));
    }
  }
}

// The general problem (geev).
template <class T> jixnum_value general_export(const jixnum_list *list, const char *routine) {
  using R = RealOf<T>;
  using C = std::complex<R>;
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (bad_order(a, n)) return jixnum_none();
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  const T *matrix = static_cast<const T *>(a.array(1, type_code<T>(), n * n, "the matrix A"));
  C *values = nullptr, *vectors = nullptr;
  CountOut computed;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: values = option_array<C>(a, n, "the eigenvalues"); break;
      case 10095: vectors = option_array<C>(a, n * n, "the eigenvectors"); break;
      case 10259: computed = count_out(a, "the number computed"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  const lapack_int ln = static_cast<lapack_int>(n);
  std::vector<T> work(matrix, matrix + nn);
  std::vector<T> vr(vectors ? nn : 1);
  lapack_int info;
  std::vector<C> w(static_cast<size_t>(n));
  if constexpr (kComplex<T>) {
    info = Eig<T>::geev(ln, work.data(), w.data(), vr.data(), vectors != nullptr);
    if (info == 0 && vectors) std::memcpy(vectors, vr.data(), nn * sizeof(T));
  } else {
    std::vector<R> wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n));
    info = Eig<T>::geev(ln, work.data(), wr.data(), wi.data(), vr.data(), vectors != nullptr);
    for (size_t j = 0; j < wr.size(); ++j) w[j] = C(wr[j], wi[j]);
    if (info == 0 && vectors) pair_columns(n, vr, wi, vectors);
  }
  if (info != 0) {
    call.report_once(JIXNUM_ERR_FATAL, kSlowConvergenceGen, "The iteration for the eigenvalues did not converge.");
    return jixnum_none();
  }
  if (values) std::memcpy(values, w.data(), w.size() * sizeof(C));
  computed.set(n);
  return jixnum_none();
}

// The symmetric or Hermitian problem (syevr / heevr).
template <class T> jixnum_value symmetric_export(const jixnum_list *list, const char *routine) {
  using R = RealOf<T>;
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (bad_order(a, n)) return jixnum_none();
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  const T *matrix = static_cast<const T *>(a.array(1, type_code<T>(), n * n, "the matrix A"));
  R *values = nullptr, *interval = nullptr;
  T *vectors = nullptr;
  CountOut computed, found;
  int64_t values_room = 0, vectors_room = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: {
        const jixnum_word *w = a.word(a.cursor());
        values_room = w ? w->count : 0;
        values = option_array<R>(a, 1, "the eigenvalues");
        break;
      }
      case 10095: {
        const jixnum_word *w = a.word(a.cursor());
        vectors_room = w ? w->count : 0;
        vectors = option_array<T>(a, n, "the eigenvectors");
        break;
      }
      case 11008:
        interval = option_array<R>(a, 2, "the interval");
        found = count_out(a, "the number found");
        break;
      case 10259: computed = count_out(a, "the number computed"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && interval && !(interval[0] < interval[1]))
    a.fail(kNeedLowLessThanHigh, "The lower end of the interval must be less than the upper end.");
  // without an interval every eigenvalue is computed: the outputs must hold n
  if (a.ok() && !interval && values && values_room >= 0 && values_room < n)
    a.fail(kLengthOfVectors, "The eigenvalues need %lld elements, %lld given.", static_cast<long long>(n),
           static_cast<long long>(values_room));
  if (a.ok() && !interval && vectors && vectors_room >= 0 && vectors_room < n * n)
    a.fail(kLengthOfVectors, "The eigenvectors need %lld elements, %lld given.", static_cast<long long>(n * n),
           static_cast<long long>(vectors_room));
  if (!a.ok()) return jixnum_none();
  const lapack_int ln = static_cast<lapack_int>(n);
  std::vector<T> work(matrix, matrix + nn), z(nn);
  std::vector<R> w(static_cast<size_t>(n));
  std::vector<lapack_int> isuppz(2 * static_cast<size_t>(n));
  lapack_int m = 0;
  const char range = interval ? 'V' : 'A';
  const R vl = interval ? interval[0] : R(0), vu = interval ? interval[1] : R(0);
  lapack_int info;
  if constexpr (kComplex<T>)
    info = Eig<T>::heevr(ln, work.data(), range, vl, vu, &m, w.data(), z.data(), isuppz.data(), vectors != nullptr);
  else
    info = Eig<T>::syevr(ln, work.data(), range, vl, vu, &m, w.data(), z.data(), isuppz.data(), vectors != nullptr);
  if (info != 0) {
    call.report_once(JIXNUM_ERR_FATAL, kSlowConvergenceSym, "The iteration for the eigenvalues did not converge.");
    return jixnum_none();
  }
  const int64_t mm = m;
  // the outputs must hold what was found
  if (values && values_room >= 0 && values_room < mm) {
    call.report_once(JIXNUM_ERR_TERMINAL, kLengthOfVectors,
                     "The eigenvalue output is shorter than the number found.");
    return jixnum_none();
  }
  if (vectors && vectors_room >= 0 && vectors_room < n * mm) {
    call.report_once(JIXNUM_ERR_TERMINAL, kLengthOfVectors,
                     "The eigenvector output is shorter than the number found.");
    return jixnum_none();
  }
  if (values) std::memcpy(values, w.data(), static_cast<size_t>(mm) * sizeof(R));
  // z is n x n with the found vectors in its first m columns; the output
  // holds n rows of m columns
  if (vectors)
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j < mm; ++j) vectors[i * mm + j] = z[static_cast<size_t>(i * n + j)];
  computed.set(mm);
  found.set(mm);
  return jixnum_none();
}

// The generalised problem (ggev).
template <class T> jixnum_value generalised_export(const jixnum_list *list, const char *routine) {
  using R = RealOf<T>;
  using C = std::complex<R>;
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t n = a.integer(0);
  if (bad_order(a, n)) return jixnum_none();
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  const T *am = static_cast<const T *>(a.array(1, type_code<T>(), n * n, "the matrix A"));
  const T *bm = static_cast<const T *>(a.array(2, type_code<T>(), n * n, "the matrix B"));
  C *alpha = static_cast<C *>(a.array(3, type_code<C>(), n, "alpha"));
  T *beta = static_cast<T *>(a.array(4, type_code<T>(), n, "beta"));
  C *vectors = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 10095)
      vectors = option_array<C>(a, n * n, "the eigenvectors");
    else
      a.unknown_option(code);
  }
  if (!a.ok()) return jixnum_none();
  const lapack_int ln = static_cast<lapack_int>(n);
  std::vector<T> wa(am, am + nn), wb(bm, bm + nn), vr(vectors ? nn : 1), be(static_cast<size_t>(n));
  std::vector<C> al(static_cast<size_t>(n));
  lapack_int info;
  if constexpr (kComplex<T>) {
    info = Eig<T>::ggev(ln, wa.data(), wb.data(), al.data(), be.data(), vr.data(), vectors != nullptr);
    if (info == 0 && vectors) std::memcpy(vectors, vr.data(), nn * sizeof(T));
  } else {
    std::vector<R> ar(static_cast<size_t>(n)), ai(static_cast<size_t>(n));
    info = Eig<T>::ggev(ln, wa.data(), wb.data(), ar.data(), ai.data(), be.data(), vr.data(), vectors != nullptr);
    for (size_t j = 0; j < ar.size(); ++j) al[j] = C(ar[j], ai[j]);
    if (info == 0 && vectors) pair_columns(n, vr, ai, vectors);
  }
  if (info != 0) {
    call.report_once(JIXNUM_ERR_FATAL, kEigenNoConvergence, "The QZ iteration did not converge.");
    return jixnum_none();
  }
  std::memcpy(alpha, al.data(), al.size() * sizeof(C));
  std::memcpy(beta, be.data(), be.size() * sizeof(T));
  R bnorm = 0;
  for (size_t k = 0; k < nn; ++k) bnorm += std::norm(std::complex<R>(bm[k]));
  bnorm = std::sqrt(bnorm);
  const R tiny = static_cast<R>(n) * std::numeric_limits<R>::epsilon() * bnorm;
  for (const T &b : be)
    if (std::abs(b) <= tiny) {
      call.report_once(JIXNUM_ERR_NOTE, kMatrixBSingular,
                       "The matrix B is singular: an eigenvalue is infinite (its beta is 0).");
      break;
    }
  return jixnum_none();
}

// The symmetric definite problem (sygv).
template <class T> jixnum_value symmetric_definite_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  if (bad_order(a, n)) return jixnum_none();
  const size_t nn = static_cast<size_t>(n) * static_cast<size_t>(n);
  const T *am = static_cast<const T *>(a.array(1, type_code<T>(), n * n, "the matrix A"));
  const T *bm = static_cast<const T *>(a.array(2, type_code<T>(), n * n, "the matrix B"));
  T *values = nullptr, *vectors = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: values = option_array<T>(a, n, "the eigenvalues"); break;
      case 10095: vectors = option_array<T>(a, n * n, "the eigenvectors"); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  std::vector<T> wa(am, am + nn), wb(bm, bm + nn), w(static_cast<size_t>(n));
  const lapack_int info =
      Eig<T>::sygv(static_cast<lapack_int>(n), wa.data(), wb.data(), w.data(), vectors != nullptr);
  if (info > n) {
    call.report_once(JIXNUM_ERR_FATAL, kBNotPositiveDefinite, "The matrix B is not positive definite.");
    return jixnum_none();
  }
  if (info != 0) {
    call.report_once(JIXNUM_ERR_FATAL, kSlowConvergenceSym, "The iteration for the eigenvalues did not converge.");
    return jixnum_none();
  }
  if (values) std::memcpy(values, w.data(), w.size() * sizeof(T));
  if (vectors) std::memcpy(vectors, wa.data(), nn * sizeof(T));
  return jixnum_none();
}

}  // namespace

extern "C" jixnum_value imsl_20026(const jixnum_list *l) { return general_export<float>(l, "imsl_20026"); }
extern "C" jixnum_value imsl_20027(const jixnum_list *l) { return general_export<double>(l, "imsl_20027"); }
extern "C" jixnum_value imsl_20028(const jixnum_list *l) { return general_export<cf>(l, "imsl_20028"); }
extern "C" jixnum_value imsl_20029(const jixnum_list *l) { return general_export<cd>(l, "imsl_20029"); }
extern "C" jixnum_value imsl_20024(const jixnum_list *l) { return symmetric_export<float>(l, "imsl_20024"); }
extern "C" jixnum_value imsl_20025(const jixnum_list *l) { return symmetric_export<double>(l, "imsl_20025"); }
extern "C" jixnum_value imsl_20030(const jixnum_list *l) { return symmetric_export<cf>(l, "imsl_20030"); }
extern "C" jixnum_value imsl_20031(const jixnum_list *l) { return symmetric_export<cd>(l, "imsl_20031"); }
extern "C" jixnum_value imsl_20449(const jixnum_list *l) { return generalised_export<float>(l, "imsl_20449"); }
extern "C" jixnum_value imsl_20450(const jixnum_list *l) { return generalised_export<double>(l, "imsl_20450"); }
extern "C" jixnum_value imsl_20429(const jixnum_list *l) { return generalised_export<cf>(l, "imsl_20429"); }
extern "C" jixnum_value imsl_20430(const jixnum_list *l) { return generalised_export<cd>(l, "imsl_20430"); }
extern "C" jixnum_value imsl_20034(const jixnum_list *l) {
  return symmetric_definite_export<float>(l, "imsl_20034");
}
extern "C" jixnum_value imsl_20035(const jixnum_list *l) {
  return symmetric_definite_export<double>(l, "imsl_20035");
}
