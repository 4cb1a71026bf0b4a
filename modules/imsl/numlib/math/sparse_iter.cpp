// Iterative solvers whose matrix is applied by the caller's routines
// (preconditioned conjugate gradients, restarted GMRES) and the band and
// coordinate matrix-vector products.
//
// R is FLOAT in the single solver exports and DOUBLE in the double ones;
// the solvers compute in double and hand the callbacks vectors of R. T of
// the products is FLOAT, DOUBLE, COMPLEX or DCOMPLEX by export (interleaved
// pairs for the complex types). The callbacks are void f(R *in, R *out),
// n elements each; out must be filled by the callback.
//
//   export                   fixed words               options
//   imsl_20479 (F) 20480 (D) INT n (>= 1, else 109),   10260 PTR x out (R, n; required)
//   (conjugate gradients)    FUN amultp: out = A*in,   10305 PTR iteration limit in (LONG or
//                            PTR b (R, n)                    LONG64, 1; <= 0: n), the
//                            -> NONE. A symmetric            iterations used out
//                            positive definite; x0 =   10307 PTR relative tolerance in (R, 1;
//                            0; ends when |b - A x| <=       <= 0: sqrt(eps) of R), the
//                            tol |b| (the recurred           achieved |r| / |b| out
//                            residual; b = 0: x = 0,   10244 PTR diagonal (R, n): the Jacobi
//                            no product). A step with        preconditioner z = r / d; a zero
//                            p'Ap <= 0 or r'z <= 0:          element is the terminal 1058
//                            the fatal 1055 (x so far  10306 FUN precond: out = M^-1 in, M
//                            written). The limit             symmetric positive definite
//                            reached: the fatal 1057         (10244 with 10306: 109)
//                            (x, iterations and
//                            residual written).
//   imsl_20455 (F) 20456 (D) INT n (>= 1), FUN amultp, 10260 PTR x out (R, n; required)
//   (GMRES)                  PTR b (R, n)              11200 PTR relative tolerance in (R, 1;
//                            -> NONE. GMRES(k) with          <= 0: sqrt(eps) of R), the
//                            x0 = 0, right-                  achieved |b - A x| / |b| out
//                            preconditioned (A M^-1 u  10305 PTR iteration limit in (LONG or
//                            = b, x = M^-1 u); an            LONG64, 1; <= 0: 1000), the
//                            iteration is one Arnoldi        products of A used out
//                            step; each restart        11120 INT restart length k (>= 1, else
//                            recomputes the true             terminal 13015; default min(n,
//                            residual with one more          20); above n: n)
//                            product (not counted).    11121 Householder orthogonalisation
//                            A cycle that lowers the         (default modified Gram-Schmidt)
//                            residual by less than     10306 FUN precond: out = M^-1 in
//                            1e-12 relative: the
//                            fatal 13014; the limit
//                            reached: the fatal 1057 (x, iterations, residual written).
//   imsl_20493 (F) 20494 (D) TXT "A*x" or "trans(A)*x" 10181 INT m, INT ncol, INT nlca, INT
//   imsl_20513 (C) 20514 (Z) (else 109)                      nuca, PTR band A (T, (nlca + nuca
//   (band product)           -> NONE. Band layout of         + 1) * ncol): element (i, j) at
//                            the sparse systems:             (nuca + i - j) * ncol + j, for
//                            (i, j) with -nlca <= i -        0 <= i < m, 0 <= j < ncol
//                            j <= nuca; "trans(A)*x"   10183 INT nx, PTR x (T): "A*x" needs nx
//                            multiplies by the               = ncol (else 109) and x of ncol
//                            transpose (not                  elements; "trans(A)*x" x of m
//                            conjugated) and gives           elements (nx accepted as given)
//                            ncol values.              11115 PTR result out (T; m, ncol for
//                                                            the transpose)
//   imsl_20521 (F) 20522 (D) TXT "A*x" or "trans(A)*x" 10181 INT m, INT ncol, INT nz, PTR
//   imsl_20525 (C) 20526 (Z) -> NONE. Elements of one        elements (STRUCT IMSL_*_SP_ELEM,
//   (coordinate product)     place add up; a ROW          nz: ROW, COL LONG64 0-based, VAL
//                            outside 0..m-1 or COL           T; 24 bytes, 32 in DCOMPLEX)
//                            outside 0..ncol-1 is the  10183 INT nx, PTR x (T) as for the band
//                            terminal 109.                   product
//                                                      11115 PTR result out (T)
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "element_type.hpp"
#include "numlib_common.hpp"
#include "sparse_layout.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kNotPositiveDefinite = 1055;  // MATH_NOT_POSITIVE_DEFINITE_A
constexpr int64_t kNoConvergence = 1057;        // MATH_NO_CONVERGENCE
constexpr int64_t kBadJacobi = 1058;            // MATH_BAD_JACOBI_PRECONDITION
constexpr int64_t kStagnation = 13014;          // MATH_GMRES_STAGNATION
constexpr int64_t kBadRestart = 13015;          // MATH_BAD_KDMAX

using Vec = std::vector<double>;

// ---- the solvers ----------------------------------------------------------

// A callback out = F(in) over vectors of R, with the conversions to and
// from the double vectors of the solvers. False once the caller asked the
// library to stop.
template <class R> class Callback {
 public:
  using Fn = void (*)(R *, R *);
  Callback(Fn fn, const jixnum_list *list, int64_t n)
      : fn_(fn), list_(list), in_(static_cast<size_t>(n)), out_(static_cast<size_t>(n)) {}
  bool operator()(const Vec &in, Vec &out) {
    for (size_t i = 0; i < in.size(); ++i) in_[i] = static_cast<R>(in[i]);
    std::fill(out_.begin(), out_.end(), R(0));
    fn_(in_.data(), out_.data());
    ++calls;
    if (jixnum_abort_pending(list_)) return false;
    for (size_t i = 0; i < out.size(); ++i) out[i] = out_[i];
    return true;
  }
  explicit operator bool() const { return fn_ != nullptr; }
  int64_t calls = 0;

 private:
  Fn fn_;
  const jixnum_list *list_;
  std::vector<R> in_, out_;
};

double dot(const Vec &a, const Vec &b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

double norm(const Vec &a) { return std::sqrt(dot(a, a)); }

// Reads a 32- or 64-bit integer through the option's address.
struct IntSlot {
  void *p = nullptr;
  int32_t type = 0;
  int64_t get() const {
    if (!p) return 0;
    if (type == JIXNUM_T_LONG) return *static_cast<int32_t *>(p);
    return *static_cast<int64_t *>(p);
  }
  void set(int64_t v) const {
    if (!p) return;
    if (type == JIXNUM_T_LONG)
      *static_cast<int32_t *>(p) = static_cast<int32_t>(v);
    else
      *static_cast<int64_t *>(p) = v;
  }
};

IntSlot int_slot(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return {};
  const int32_t type = w->kind == JIXNUM_PTR && w->type == JIXNUM_T_LONG ? JIXNUM_T_LONG : JIXNUM_T_LONG64;
  return {a.array(a.cursor() - 1, type, 1, what), type};
}

template <class R> R *real_out(Args &a, int64_t n, const char *what) {
  R *p = static_cast<R *>(a.array(a.cursor(), type_code<R>(), n, what));
  a.skip(1);
  return p;
}

// What both solvers read.
template <class R> struct SolverArgs {
  int64_t n = 0;
  typename Callback<R>::Fn amultp = nullptr, precond = nullptr;
  const R *b = nullptr;
  R *x = nullptr, *tol = nullptr, *diagonal = nullptr;
  IntSlot limit;
  int64_t restart = 0;
  bool householder = false;
};

template <class R> bool read_solver(Args &a, const char *routine, bool gmres, SolverArgs<R> &s) {
  s.n = a.integer(0);
  s.amultp = reinterpret_cast<typename Callback<R>::Fn>(a.function(1));
  if (a.ok() && (s.n < 1 || s.n > 0x7fffffff))
    a.fail(kInvalidOptionValue, "N = %lld must be positive.", static_cast<long long>(s.n));
  if (!a.ok()) return false;
  s.b = static_cast<const R *>(a.array(2, type_code<R>(), s.n, "b"));
  s.restart = std::min<int64_t>(s.n, 20);
  bool restart_given = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 10260) {
      s.x = real_out<R>(a, s.n, "the solution");
    } else if (code == 10305) {
      s.limit = int_slot(a, "the iteration limit");
    } else if (code == 10306) {
      s.precond = reinterpret_cast<typename Callback<R>::Fn>(a.function(a.cursor()));
      a.skip(1);
    } else if (code == (gmres ? 11200 : 10307)) {
      s.tol = real_out<R>(a, 1, "the tolerance");
    } else if (!gmres && code == 10244) {
      s.diagonal = real_out<R>(a, s.n, "the diagonal");
    } else if (gmres && code == 11120) {
      s.restart = a.integer(a.cursor());
      a.skip(1);
      restart_given = true;
    } else if (gmres && code == 11121) {
      s.householder = true;
    } else {
      a.unknown_option(code);
    }
  }
  if (!a.ok()) return false;
  if (!s.x) {
    a.fail(kOptionalArgNull, "Option 10260 (the solution) is required.");
    return false;
  }
  if (s.diagonal && s.precond) {
    a.fail(kInvalidOptionValue, "Options 10244 and 10306 exclude each other.");
    return false;
  }
  if (restart_given && s.restart < 1) {
    report(JIXNUM_ERR_TERMINAL, kBadRestart, routine, "The restart length %lld must be positive.",
           static_cast<long long>(s.restart));
    return false;
  }
  s.restart = std::min(s.restart, s.n);
  return true;
}

template <class R> double tolerance(const R *tol) {
  const double t = tol ? static_cast<double>(*tol) : 0.0;
  return t > 0 ? t : std::sqrt(static_cast<double>(std::numeric_limits<R>::epsilon()));
}

template <class R> void write_x(const Vec &x, R *out) {
  for (size_t i = 0; i < x.size(); ++i) out[i] = static_cast<R>(x[i]);
}

template <class R> jixnum_value cg_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  SolverArgs<R> s;
  if (!read_solver(a, routine, false, s)) return jixnum_none();
  const size_t n = static_cast<size_t>(s.n);
  if (s.diagonal)
    for (size_t i = 0; i < n; ++i)
      if (s.diagonal[i] == R(0)) {
        call.report_once(JIXNUM_ERR_TERMINAL, kBadJacobi, "The Jacobi preconditioner has a zero diagonal element.");
        return jixnum_none();
      }
  const double tol = tolerance(s.tol);
  const int64_t given_limit = s.limit.get();
  const int64_t limit = given_limit > 0 ? given_limit : s.n;
  Callback<R> amultp(s.amultp, list, s.n), precond(s.precond, list, s.n);
  Vec x(n, 0.0), r(s.b, s.b + n), z(n), p(n), q(n);
  const double bnorm = norm(r);
  auto finish = [&](int64_t iterations, double rel) {
    write_x(x, s.x);
    s.limit.set(iterations);
    if (s.tol) *s.tol = static_cast<R>(rel);
  };
  if (bnorm == 0) {
    finish(0, 0);
    return jixnum_none();
  }
  auto apply_precond = [&]() {
    if (precond) return precond(r, z);
    if (s.diagonal)
      for (size_t i = 0; i < n; ++i) z[i] = r[i] / s.diagonal[i];
    else
      z = r;
    return true;
  };
  if (!apply_precond()) return jixnum_none();
  p = z;
  double rz = dot(r, z);
  double rel = 1;
  int64_t it = 0;
  while (true) {
    rel = norm(r) / bnorm;
    if (rel <= tol) break;
    if (it >= limit) {
      finish(it, rel);
      call.report_once(JIXNUM_ERR_FATAL, kNoConvergence, "The iteration limit was reached before convergence.");
      return jixnum_none();
    }
    if (!(rz > 0)) break;  // reported below
    if (!amultp(p, q)) return jixnum_none();
    const double pq = dot(p, q);
    if (!(pq > 0)) {
      rz = -1;
      break;
    }
    const double alpha = rz / pq;
    for (size_t i = 0; i < n; ++i) {
      x[i] += alpha * p[i];
      r[i] -= alpha * q[i];
    }
    ++it;
    if (norm(r) / bnorm <= tol) continue;
    if (!apply_precond()) return jixnum_none();
    const double rz_new = dot(r, z);
    const double beta = rz_new / rz;
    rz = rz_new;
    for (size_t i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
  }
  finish(it, rel);
  if (rel > tol)
    call.report_once(JIXNUM_ERR_FATAL, kNotPositiveDefinite,
                     "The matrix or the preconditioner is not positive definite.");
  return jixnum_none();
}

// One Householder reflection P = I - 2 u u^T acting on components s..n-1.
struct Reflector {
  size_t s = 0;
  Vec u;  // components s.. of the unit vector (empty: P = I)
  void apply(Vec &y) const {
    if (u.empty()) return;
    double d = 0;
    for (size_t i = 0; i < u.size(); ++i) d += u[i] * y[s + i];
    for (size_t i = 0; i < u.size(); ++i) y[s + i] -= 2 * d * u[i];
  }
};

// The reflector that maps z[s..] onto alpha e_s; gives alpha.
double make_reflector(const Vec &z, size_t s, Reflector &P) {
  P.s = s;
  P.u.clear();
  double sigma = 0;
  for (size_t i = s; i < z.size(); ++i) sigma += z[i] * z[i];
  sigma = std::sqrt(sigma);
  if (sigma == 0) return 0;
  const double alpha = z[s] > 0 ? -sigma : sigma;
  P.u.assign(z.begin() + static_cast<std::ptrdiff_t>(s), z.end());
  P.u[0] -= alpha;
  const double un = norm(P.u);
  if (un == 0) {
    P.u.clear();
    return z[s];
  }
  for (double &v : P.u) v /= un;
  return alpha;
}

template <class R> jixnum_value gmres_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  SolverArgs<R> s;
  if (!read_solver(a, routine, true, s)) return jixnum_none();
  const size_t n = static_cast<size_t>(s.n);
  const size_t k = static_cast<size_t>(s.restart);
  const double tol = tolerance(s.tol);
  const int64_t given_limit = s.limit.get();
  const int64_t limit = given_limit > 0 ? given_limit : 1000;
  Callback<R> amultp(s.amultp, list, s.n), precond(s.precond, list, s.n);
  const Vec b(s.b, s.b + n);
  const double bnorm = norm(b);
  Vec x(n, 0.0), r = b, w(n), t(n);
  int64_t it = 0;
  double rel = bnorm == 0 ? 0 : 1;
  auto finish = [&]() {
    write_x(x, s.x);
    s.limit.set(it);
    if (s.tol) *s.tol = static_cast<R>(rel);
  };
  std::vector<Vec> V(k + 1, Vec(n)), Z(s.precond ? k : 0, Vec(n));
  std::vector<Vec> H(k, Vec(k + 1));  // H[j]: column j, k + 1 entries
  std::vector<Reflector> P(k + 1);
  Vec cs(k), sn(k), g(k + 1);
  while (bnorm > 0) {
    rel = norm(r) / bnorm;
    if (rel <= tol) break;
    if (it >= limit) {
      finish();
      call.report_once(JIXNUM_ERR_FATAL, kNoConvergence, "The iteration limit was reached before convergence.");
      return jixnum_none();
    }
    const double cycle_start = rel;
    std::fill(g.begin(), g.end(), 0.0);
    if (s.householder) {
      g[0] = make_reflector(r, 0, P[0]);
      std::fill(V[0].begin(), V[0].end(), 0.0);
      V[0][0] = 1;
      P[0].apply(V[0]);
    } else {
      g[0] = norm(r);
      for (size_t i = 0; i < n; ++i) V[0][i] = r[i] / g[0];
    }
    size_t used = 0;
    for (size_t j = 0; j < k && it < limit; ++j) {
      const Vec *v = &V[j];
      if (precond) {
        if (!precond(V[j], Z[j])) return jixnum_none();
        v = &Z[j];
      }
      if (!amultp(*v, w)) return jixnum_none();
      ++it;
      Vec &h = H[j];
      std::fill(h.begin(), h.end(), 0.0);
      bool breakdown = false;
      if (s.householder) {
        for (size_t i = 0; i <= j; ++i) P[i].apply(w);
        double alpha = 0;
        if (j + 1 < n) alpha = make_reflector(w, j + 1, P[j + 1]);
        for (size_t i = 0; i <= j; ++i) h[i] = w[i];
        h[j + 1] = alpha;
        breakdown = alpha == 0;
        if (!breakdown) {
          std::fill(V[j + 1].begin(), V[j + 1].end(), 0.0);
          V[j + 1][j + 1] = 1;
          for (size_t i = j + 2; i-- > 0;) P[i].apply(V[j + 1]);
        }
      } else {
        for (size_t i = 0; i <= j; ++i) {
          h[i] = dot(w, V[i]);
          for (size_t l = 0; l < n; ++l) w[l] -= h[i] * V[i][l];
        }
        h[j + 1] = norm(w);
        breakdown = h[j + 1] <= 1e-14 * std::abs(h[j]) || h[j + 1] == 0;
        if (!breakdown)
          for (size_t l = 0; l < n; ++l) V[j + 1][l] = w[l] / h[j + 1];
      }
      for (size_t i = 0; i < j; ++i) {
        const double hi = cs[i] * h[i] + sn[i] * h[i + 1];
        h[i + 1] = -sn[i] * h[i] + cs[i] * h[i + 1];
        h[i] = hi;
      }
      const double d = std::hypot(h[j], h[j + 1]);
      cs[j] = d == 0 ? 1 : h[j] / d;
      sn[j] = d == 0 ? 0 : h[j + 1] / d;
      h[j] = d;
      h[j + 1] = 0;
      g[j + 1] = -sn[j] * g[j];
      g[j] = cs[j] * g[j];
      used = j + 1;
      if (breakdown || std::abs(g[j + 1]) / bnorm <= tol) break;
    }
    // y from the triangular system, x += M^-1 V y
    Vec y(used);
    for (size_t i = used; i-- > 0;) {
      double v = g[i];
      for (size_t l = i + 1; l < used; ++l) v -= H[l][i] * y[l];
      y[i] = H[i][i] == 0 ? 0 : v / H[i][i];
    }
    for (size_t j = 0; j < used; ++j) {
      const Vec &v = precond ? Z[j] : V[j];
      for (size_t l = 0; l < n; ++l) x[l] += y[j] * v[l];
    }
    if (!amultp(x, t)) return jixnum_none();
    for (size_t l = 0; l < n; ++l) r[l] = b[l] - t[l];
    rel = norm(r) / bnorm;
    if (rel <= tol) break;
    if (cycle_start - rel <= 1e-12 * cycle_start) {
      finish();
      call.report_once(JIXNUM_ERR_FATAL, kStagnation, "A restart cycle made no progress.");
      return jixnum_none();
    }
  }
  finish();
  return jixnum_none();
}

// ---- the products ---------------------------------------------------------

template <class T> struct ProductArgs {
  bool transpose = false;
  int64_t m = 0, ncol = 0, nlca = 0, nuca = 0, nz = 0, nx = 0;
  const T *band = nullptr;
  const Element<T> *elements = nullptr;
  const T *x = nullptr;
  T *out = nullptr;
};

template <class T> bool read_product(Args &a, bool band, ProductArgs<T> &p) {
  const char *form = a.text(0);
  if (!a.ok()) return false;
  const std::string f = form ? form : "";
  if (f == "trans(A)*x") {
    p.transpose = true;
  } else if (f != "A*x") {
    a.fail(kInvalidOptionValue, "The operation \"%s\" is neither \"A*x\" nor \"trans(A)*x\".", f.c_str());
    return false;
  }
  bool have_a = false, have_x = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10181: {
        const int64_t at = a.cursor();
        p.m = a.integer(at);
        p.ncol = a.integer(at + 1);
        if (band) {
          p.nlca = a.integer(at + 2);
          p.nuca = a.integer(at + 3);
        } else {
          p.nz = a.integer(at + 2);
        }
        if (!a.ok()) return false;
        const bool bad = p.m < 1 || p.ncol < 1 || p.m > 0x7fffffff || p.ncol > 0x7fffffff ||
                         (band ? p.nlca < 0 || p.nuca < 0 || p.nlca >= p.m || p.nuca >= p.ncol : p.nz < 0);
        if (bad) {
          a.fail(kInvalidOptionValue, "The matrix sizes of option 10181 are not valid.");
          return false;
        }
        if (band)
          p.band =
              static_cast<const T *>(a.array(at + 4, type_code<T>(), (p.nlca + p.nuca + 1) * p.ncol, "the band"));
        else if (p.nz > 0)
          p.elements = static_cast<const Element<T> *>(a.array(at + 3, JIXNUM_T_STRUCT, p.nz, "the elements"));
        a.skip(band ? 5 : 4);
        have_a = true;
        break;
      }
      case 10183: {
        p.nx = a.integer(a.cursor());
        if (!have_a) {
          a.fail(kOptionalArgNull, "Option 10181 must come before option 10183.");
          return false;
        }
        if (a.ok() && !p.transpose && p.nx != p.ncol) {
          a.fail(kInvalidOptionValue, "NX = %lld must equal the column count %lld.", static_cast<long long>(p.nx),
                 static_cast<long long>(p.ncol));
          return false;
        }
        p.x = static_cast<const T *>(a.array(a.cursor() + 1, type_code<T>(), p.transpose ? p.m : p.ncol, "x"));
        a.skip(2);
        have_x = true;
        break;
      }
      case 11115:
        if (!have_a) {
          a.fail(kOptionalArgNull, "Option 10181 must come before option 11115.");
          return false;
        }
        p.out = static_cast<T *>(a.array(a.cursor(), type_code<T>(), p.transpose ? p.ncol : p.m, "the result"));
        a.skip(1);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && (!have_a || !have_x || !p.out))
    a.fail(kOptionalArgNull, "Options 10181, 10183 and 11115 are required.");
  return a.ok();
}

template <class T> jixnum_value band_product_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  ProductArgs<T> p;
  if (!read_product(a, true, p)) return jixnum_none();
  const int64_t outn = p.transpose ? p.ncol : p.m;
  std::vector<T> acc(static_cast<size_t>(outn), T(0));
  for (int64_t j = 0; j < p.ncol; ++j)
    for (int64_t i = std::max<int64_t>(0, j - p.nuca); i <= std::min(p.m - 1, j + p.nlca); ++i) {
      const T v = p.band[band_index(p.ncol, p.nuca, i, j)];
      if (p.transpose)
        acc[static_cast<size_t>(j)] += v * p.x[i];
      else
        acc[static_cast<size_t>(i)] += v * p.x[j];
    }
  std::copy(acc.begin(), acc.end(), p.out);
  return jixnum_none();
}

template <class T> jixnum_value coord_product_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 1, 1);
  ProductArgs<T> p;
  if (!read_product(a, false, p)) return jixnum_none();
  for (int64_t e = 0; e < p.nz; ++e)
    if (p.elements[e].row < 0 || p.elements[e].row >= p.m || p.elements[e].col < 0 || p.elements[e].col >= p.ncol) {
      a.fail(kInvalidOptionValue, "Element %lld lies outside the %lld by %lld matrix.", static_cast<long long>(e),
             static_cast<long long>(p.m), static_cast<long long>(p.ncol));
      return jixnum_none();
    }
  const int64_t outn = p.transpose ? p.ncol : p.m;
  std::vector<T> acc(static_cast<size_t>(outn), T(0));
  for (int64_t e = 0; e < p.nz; ++e) {
    const Element<T> &el = p.elements[e];
    if (p.transpose)
      acc[static_cast<size_t>(el.col)] += el.val * p.x[el.row];
    else
      acc[static_cast<size_t>(el.row)] += el.val * p.x[el.col];
  }
  std::copy(acc.begin(), acc.end(), p.out);
  return jixnum_none();
}

}  // namespace

extern "C" {
jixnum_value imsl_20479(const jixnum_list *l) { return cg_export<float>(l, "imsl_20479"); }
jixnum_value imsl_20480(const jixnum_list *l) { return cg_export<double>(l, "imsl_20480"); }
jixnum_value imsl_20455(const jixnum_list *l) { return gmres_export<float>(l, "imsl_20455"); }
jixnum_value imsl_20456(const jixnum_list *l) { return gmres_export<double>(l, "imsl_20456"); }
jixnum_value imsl_20493(const jixnum_list *l) { return band_product_export<float>(l, "imsl_20493"); }
jixnum_value imsl_20494(const jixnum_list *l) { return band_product_export<double>(l, "imsl_20494"); }
jixnum_value imsl_20513(const jixnum_list *l) { return band_product_export<cf>(l, "imsl_20513"); }
jixnum_value imsl_20514(const jixnum_list *l) { return band_product_export<cd>(l, "imsl_20514"); }
jixnum_value imsl_20521(const jixnum_list *l) { return coord_product_export<float>(l, "imsl_20521"); }
jixnum_value imsl_20522(const jixnum_list *l) { return coord_product_export<double>(l, "imsl_20522"); }
jixnum_value imsl_20525(const jixnum_list *l) { return coord_product_export<cf>(l, "imsl_20525"); }
jixnum_value imsl_20526(const jixnum_list *l) { return coord_product_export<cd>(l, "imsl_20526"); }
}
