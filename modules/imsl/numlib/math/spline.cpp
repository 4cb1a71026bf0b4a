// Splines and scattered interpolation.
//
// R is FLOAT in the single exports and DOUBLE in the double ones. Grids and
// tensor coefficients are in C row order: the value at (x[i], y[j]) of an
// nx x ny grid, and the coefficient (i, j) of an ncx x ncy tensor spline,
// at i*ny + j and i*ncy + j.
//
// The spline record: a block of this library (freed by
// imsl_free_allocated_memory) of seven 8-byte slots, then the tag word
// (the record's precision and form), then its arrays:
//   0 d, 1 t (= 1 here), 2 address of d orders, 3 address of d coefficient
//   counts, 4 address of d sequence lengths, 5 address of d sequence
//   addresses, 6 address of t coefficient-block addresses (the integers
//   64-bit, the sequences and blocks of R).
// Knot form (a B-spline, d = 1 or 2): order k, ncoef coefficients and
// ncoef + k knots per dimension; s(x) = sum c_i B_i,k(x); outside the
// knots the end pieces continue. Breakpoint form (d = 1): nbreak strictly
// increasing breakpoints, order k, ncoef = k*(nbreak - 1) coefficients,
// piece i holding the value and the derivatives at its left breakpoint:
// s(x) = sum_j c[i*k + j] (x - b_i)^j / j! on [b_i, b_(i+1)); the end
// pieces continue outside.
// Data abscissas of the 1-D fits may come in any order (the pairs are
// sorted); tensor grids must be strictly increasing (3024 / 3025). An
// order below 1 is 3031; knots that decrease 3029; knots whose
// collocation matrix is singular (the Schoenberg-Whitney conditions fail)
// 3101. Records are made in double and stored in R.
//
//   export                   fixed words               options
//   imsl_20048, 20049        INT d (1 or 2), INT t     (none) -> PTR a knot-form record with
//                            (1), PTR orders (LONG64,         zero knots and coefficients.
//                            d), PTR ncoef (LONG64, d)        Counts below 1 or too large:
//                                                             terminal 109.
//   imsl_20036, 20037        INT d (1), INT t (1),     (none) -> PTR a breakpoint-form
//                            PTR order (LONG64, 1),           record of order*(nbreak - 1)
//                            PTR nbreak (LONG64, 1)           zero coefficients (nbreak >= 2).
//   imsl_20040, 20041        INT n, PTR x (R, n),      11009 PTR order (LONG64, 1), PTR value
//                            PTR f (R, n)                    (R, 1): the left end condition
//                                                            s^(order)(x_min) = value, order 1
//                            -> PTR breakpoint record        or 2 (3067 otherwise)
//                            of the cubic interpolant  11010 the same at the right end
//                            (order 4, nbreak = n).    10141 PTR (R, 2): first derivatives at
//                            Without end conditions          both ends
//                            not-a-knot (n = 3: the    10145 PTR (R, 2): second derivatives at
//                            parabola, n = 2: the            both ends
//                            line). n < 2: 3066; x     10143 first derivatives 0 at both ends
//                            repeated: 3034.           10029 natural: second derivatives 0
//                                                      10030 periodic (f_0 = f_(n-1), else
//                                                            3070; n >= 3): s', s'' periodic
//                                                      A later end option replaces an
//                                                      earlier one at its end.
//   imsl_20042, 20043        INT n, PTR x, PTR f       (none) -> PTR breakpoint record of the
//                                                            Akima cubic (order 4): slopes
//                                                            from the neighbouring secants
//                                                            weighted by their differences,
//                                                            the secants continued by two
//                                                            linear extrapolations at each
//                                                            end. n < 3: 3071.
//   imsl_20050, 20051        INT n, PTR x, PTR f       10036 INT order k (default 4)
//                            -> PTR knot record: the   10035 PTR knots (R, n + k; default the
//                            B-spline interpolant of         not-a-knot knots of BSKNOTS)
//                            order k, n coefficients.
//   imsl_20058, 20059        INT nx, PTR x (R, nx),    10036 INT kx, INT ky (default 4, 4)
//                            INT ny, PTR y (R, ny),    10035 PTR xknots (R, nx + kx), PTR
//                            PTR f (R, nx*ny)                yknots (R, ny + ky)
//                            -> PTR knot record (d = 2): the tensor-product interpolant.
//   imsl_20066, 20067        INT n, PTR x, PTR f,      10036 INT order k (default 4)
//                            INT nbasis (k <= nbasis   10035 PTR knots (R, nbasis + k;
//                            <= n, else 3044)                default: k-fold at min x and max
//                            -> PTR knot record: the         x, nbasis - k interior knots
//                            weighted least-squares          equally spaced)
//                            B-spline fit minimising   10141 PTR weights (R, n; >= 0, else
//                            sum w_i (f_i - s(x_i))^2        3046; default 1)
//                            (least norm when the      10145 PTR sum of squared weighted
//                            data do not fix every           residuals out (R, 1)
//                            coefficient).
//   imsl_20064, 20065        INT nx, PTR x, INT ny,    10036 INT kx, INT ky
//                            PTR y, PTR f (nx*ny),     10035 PTR xknots, PTR yknots
//                            INT nbx, INT nby          10141 PTR xweights (R, nx), PTR
//                            -> PTR knot record (d = 2):     yweights (R, ny): point (i, j)
//                            the tensor least-squares        weighs xw_i * yw_j
//                            fit on the grid.          10145 PTR sum of squares out (R, 1)
//   imsl_20076, 20077        INT n, PTR x, PTR f       10149 DBL (or INT) lambda >= 0 (3075
//                            -> PTR breakpoint record:       otherwise); without it lambda
//                            the cubic smoothing             minimises the generalised
//                            spline minimising               cross-validation score
//                            sum w_i (f_i - s(x_i))^2        n sum w r^2 / (n - tr A)^2
//                            + lambda int s''^2             (at most 2048 points then: 109)
//                            (natural; Reinsch's       10141 PTR weights (R, n; > 0, else 3046)
//                            method). n < 3: 3071;     11012 PTR lambda used out (R, 1)
//                            x repeated: 3034.
//   imsl_20052, 20053        INT n, PTR x (R, n)       10260 PTR knots out (R, n + k)
//                            -> NONE: knots for        10036 INT order k (default 4, 1..n)
//                            interpolation of order    10037 de Boor's optimal knots instead:
//                            k. Not-a-knot: k-fold           the interior knots xi that make
//                            x_min and x_max, interior       int h M_i = 0 for the n - k
//                            x[i + k/2] (k even) or the      normalised B-splines M_i of order
//                            midpoints of x[i + (k-1)/2]     k on x[i..i+k], h = +-1 changing
//                            and its successor (k odd),      sign at the xi (Newton's method)
//                            i = 0 .. n-k-1; x sorted.  10148 INT iteration limit (default 10);
//                                                            not converged: warning 3056
//   imsl_20044, 20045        R x, PTR record           11051 INT n, PTR xvec (R, n), PTR
//   (breakpoint form)        -> R the value at x             values out (R, n): the values
//   imsl_20054, 20055                                        at xvec instead (the result then
//   (knot form)                                              NONE)
//                                                      10028 INT derivative order (>= 0, else
//                                                            3033; beyond the order: 0)
//   imsl_20060, 20061        R x, R y, PTR record      11051 INT nx, PTR xvec, INT ny, PTR
//                            (knot form, d = 2)              yvec, PTR values out (R, nx*ny)
//                            -> R value at (x, y)      10028 INT xder, INT yder
//   imsl_20046, 20047        R a, R b, PTR record      (none) -> R the integral from a to b
//   imsl_20056, 20057        (breakpoint / knot form)         (the end pieces continue)
//   imsl_20062, 20063        R a, R b, R c, R d, PTR   (none) -> R the integral over
//                            record (d = 2)                   [a, b] x [c, d]
//   imsl_20086, 20087        INT n, PTR x (R, n), PTR  11080 INT nhard (0..ncon, else 3125):
//                            f (R, n), INT nbasis,           the first nhard constraints are
//                            INT ncon, PTR constraints       hard; when all together admit no
//                            (R, 5*ncon)                     fit the soft ones are dropped
//                            -> PTR knot record: the         (warning 3138); hard ones that
//                            least-squares B-spline          admit none: fatal 3139
//                            fit under the constraints 10036 INT order k (default 4)
//                            (the dense QP solver).    10035 PTR knots (R, nbasis + k)
//                            A constraint is (xval,    10141 PTR weights (R, n)
//                            der, type, bl, bu): der >= 0 the derivative s^(der)(xval),
//                            der = -1 the integral from the first knot to xval; type 1
//                            = bl, 2 <= bu, 3 >= bl, 4 bl <= . <= bu (3128 otherwise,
//                            der < -1: 3127).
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
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "numlib_common.hpp"
#include "qp_dense.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

using Vec = std::vector<double>;

constexpr int64_t kSplineOrderDeriv = 3033;
constexpr int64_t kKnotNotIncreasing = 3029;
constexpr int64_t kBadOrder = 3031;
constexpr int64_t kDuplicateX = 3034;
constexpr int64_t kXdataNotIncreasing = 3024;
constexpr int64_t kYdataNotIncreasing = 3025;
constexpr int64_t kMoreCoefRequired = 3044;
constexpr int64_t kNegativeWeights = 3046;
constexpr int64_t kNoConvNewton = 3056;
constexpr int64_t kNeedTwoPoints = 3066;
constexpr int64_t kWrongEndOrder = 3067;
constexpr int64_t kNotPeriodic = 3070;
constexpr int64_t kNeedThreePoints = 3071;
constexpr int64_t kNegativeSmoothing = 3075;
constexpr int64_t kKnotDataInterlacing = 3101;
constexpr int64_t kNhardTooLarge = 3125;
constexpr int64_t kDerTooSmall = 3127;
constexpr int64_t kBadConstraintType = 3128;
constexpr int64_t kConstraintsRemoved = 3138;
constexpr int64_t kNoFit = 3139;
constexpr int64_t kNeedNxout = 3082;
constexpr int64_t kNeedNyout = 3083;
constexpr int64_t kXoutNotIncreasing = 3085;
constexpr int64_t kYoutNotIncreasing = 3086;
constexpr int64_t kAllCollinear = 3087;
constexpr int64_t kDuplicatePoints = 3088;
// The bordered system of scattered interpolation holds (ndata + 3)^2 doubles.
constexpr int64_t kMaxPoints = 4096;
// Dense work arrays (least squares, constraints, cross-validation) hold at
// most this many doubles.
constexpr int64_t kMaxDense = int64_t(1) << 25;
constexpr int64_t kMaxCount = int64_t(1) << 32;

template <class R> constexpr bool is_single() { return std::is_same_v<R, float>; }

// ---- the record ----------------------------------------------------------

enum Form : int64_t { kKnotForm = 0, kBreakForm = 1 };

int64_t tag_word(int64_t form, bool single) { return (int64_t(0x4a53504c) << 8) | (form << 4) | (single ? 4 : 5); }

int64_t word_of(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

template <class R> struct Rec {
  int64_t *block = nullptr;
  int64_t d = 0, t = 0;
  int64_t *order = nullptr, *ncoef = nullptr, *nseq = nullptr;
  R **seq = nullptr, **coef = nullptr;
  int64_t per_target = 0;
};

template <class R> Rec<R> view(int64_t *b) {
  Rec<R> r;
  r.block = b;
  r.d = b[0];
  r.t = b[1];
  r.order = reinterpret_cast<int64_t *>(static_cast<intptr_t>(b[2]));
  r.ncoef = reinterpret_cast<int64_t *>(static_cast<intptr_t>(b[3]));
  r.nseq = reinterpret_cast<int64_t *>(static_cast<intptr_t>(b[4]));
  r.seq = reinterpret_cast<R **>(static_cast<intptr_t>(b[5]));
  r.coef = reinterpret_cast<R **>(static_cast<intptr_t>(b[6]));
  r.per_target = 1;
  if ((b[7] & 0xf0) == (kBreakForm << 4))
    r.per_target = r.ncoef[0];
  else
    for (int64_t i = 0; i < r.d; ++i) r.per_target *= r.ncoef[i];
  return r;
}

// A record of d dimensions and t targets, zero filled; null when the
// counts are out of range or memory is short.
template <class R>
int64_t *new_record(int64_t form, int64_t d, int64_t t, const int64_t *order, const int64_t *ncoef,
                    const int64_t *nseq, int64_t per_target) {
  if (d < 1 || d > 2 || t < 1 || t > 1 || per_target < 1 || per_target > kMaxCount) return nullptr;
  int64_t elems = t * per_target;
  for (int64_t i = 0; i < d; ++i) {
    if (nseq[i] < 1 || nseq[i] > kMaxCount) return nullptr;
    elems += nseq[i];
  }
  const int64_t words = 8 + 3 * d + d + t;
  const size_t bytes = static_cast<size_t>(words) * 8 + static_cast<size_t>(elems) * sizeof(R);
  auto *b = static_cast<int64_t *>(alloc_block(bytes, BlockKind::memory));
  if (!b) return nullptr;
  std::memset(b, 0, bytes);
  int64_t *o = b + 8, *nc = o + d, *ns = nc + d;
  R **sq = reinterpret_cast<R **>(ns + d);
  R **cf = sq + d;
  R *data = reinterpret_cast<R *>(cf + t);
  for (int64_t i = 0; i < d; ++i) {
    o[i] = order[i];
    nc[i] = ncoef[i];
    ns[i] = nseq[i];
    sq[i] = data;
    data += nseq[i];
  }
  for (int64_t j = 0; j < t; ++j) {
    cf[j] = data;
    data += per_target;
  }
  b[0] = d;
  b[1] = t;
  b[2] = word_of(o);
  b[3] = word_of(nc);
  b[4] = word_of(ns);
  b[5] = word_of(sq);
  b[6] = word_of(cf);
  b[7] = tag_word(form, is_single<R>());
  return b;
}

// A knot-form record from double knots and coefficients.
template <class R>
int64_t *knot_record(int64_t d, const int64_t *order, const int64_t *ncoef, const Vec *knots, const Vec &coef) {
  int64_t nseq[2] = {0, 0};
  for (int64_t i = 0; i < d; ++i) nseq[i] = order[i] + ncoef[i];
  int64_t *b = new_record<R>(kKnotForm, d, 1, order, ncoef, nseq, static_cast<int64_t>(coef.size()));
  if (!b) return nullptr;
  Rec<R> r = view<R>(b);
  for (int64_t i = 0; i < d; ++i)
    for (int64_t k = 0; k < nseq[i]; ++k) r.seq[i][k] = static_cast<R>(knots[i][static_cast<size_t>(k)]);
  for (size_t k = 0; k < coef.size(); ++k) r.coef[0][k] = static_cast<R>(coef[k]);
  return b;
}

// A breakpoint-form record of order k from breakpoints and the pieces'
// derivative rows (k per piece).
template <class R> int64_t *break_record(int64_t k, const Vec &brk, const Vec &coef) {
  const int64_t nb = static_cast<int64_t>(brk.size()), nc = static_cast<int64_t>(coef.size());
  int64_t *b = new_record<R>(kBreakForm, 1, 1, &k, &nc, &nb, nc);
  if (!b) return nullptr;
  Rec<R> r = view<R>(b);
  for (int64_t i = 0; i < nb; ++i) r.seq[0][i] = static_cast<R>(brk[static_cast<size_t>(i)]);
  for (int64_t i = 0; i < nc; ++i) r.coef[0][i] = static_cast<R>(coef[static_cast<size_t>(i)]);
  return b;
}

jixnum_value record_value(int64_t *b) { return jixnum_ptr(b, JIXNUM_T_UNDEF, -1); }

// The record of word i: one of this library's, of the form and precision
// of the export and of d dimensions.
template <class R> bool read_record(Args &a, int64_t i, int64_t form, int64_t d, Rec<R> &out) {
  const jixnum_word *w = a.word(i);
  if (!w) return false;
  if (w->kind != JIXNUM_PTR || !w->v.p) {
    a.fail(kNullPointer, "Argument %lld must be the address of a spline record.", static_cast<long long>(i + 1));
    return false;
  }
  auto *b = static_cast<int64_t *>(w->v.p);
  if (!is_block(b, BlockKind::memory) || b[7] != tag_word(form, is_single<R>())) {
    a.fail(kMajorViolation, "Argument %lld is not a %s-form spline record of this precision.",
           static_cast<long long>(i + 1), form == kKnotForm ? "knot" : "breakpoint");
    return false;
  }
  if (b[0] != d || b[1] != 1) {
    a.fail(kMajorViolation, "Argument %lld is a spline of %lld dimensions; %lld are needed.",
           static_cast<long long>(i + 1), static_cast<long long>(b[0]), static_cast<long long>(d));
    return false;
  }
  out = view<R>(b);
  return true;
}

// ---- reading ---------------------------------------------------------------

// An integer behind an option's address (LONG64, LONG or R), the cursor
// moved past it.
template <class R> int64_t option_count(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return 0;
  if (w->kind == JIXNUM_PTR && w->v.p && w->count >= 1) {
    if (w->type == JIXNUM_T_LONG64) return *static_cast<const int64_t *>(w->v.p);
    if (w->type == JIXNUM_T_LONG) return *static_cast<const int32_t *>(w->v.p);
    if (w->type == real_code<R>()) return static_cast<int64_t>(*static_cast<const R *>(w->v.p));
  }
  a.fail(kLengthOfVectors, "The %s must be the address of an integer.", what);
  return 0;
}

// A real value of an option: a DBL word or an INT word.
double option_number(Args &a, const char *what) {
  const jixnum_word *w = a.word(a.cursor());
  a.skip(1);
  if (!w) return 0;
  if (w->kind == JIXNUM_DBL) return w->v.d;
  if (w->kind == JIXNUM_INT) return static_cast<double>(w->v.i);
  a.fail(kMajorViolation, "The %s must be a double.", what);
  return 0;
}

template <class R> Vec widen(const R *p, int64_t n) { return Vec(p, p + n); }

// Data pairs sorted by abscissa; repeated abscissas are refused when
// distinct is set.
bool sort_pairs(ExportCall &call, Vec &x, Vec &f, Vec *w, bool distinct) {
  const size_t n = x.size();
  std::vector<size_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = i;
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
  Vec xs(n), fs(n), ws;
  if (w) ws.resize(n);
  for (size_t i = 0; i < n; ++i) {
    xs[i] = x[idx[i]];
    fs[i] = f[idx[i]];
    if (w) ws[i] = (*w)[idx[i]];
  }
  x.swap(xs);
  f.swap(fs);
  if (w) w->swap(ws);
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i])) {
      call.report_once(JIXNUM_ERR_TERMINAL, kXdataNotIncreasing, "The abscissas must be finite.");
      return false;
    }
  if (distinct)
    for (size_t i = 1; i < n; ++i)
      if (x[i] == x[i - 1]) {
        call.report_once(JIXNUM_ERR_TERMINAL, kDuplicateX, "Two data abscissas are the same.");
        return false;
      }
  return true;
}

template <class R> bool strictly_increasing(const R *v, int64_t n) {
  for (int64_t i = 1; i < n; ++i)
    if (!(v[i] > v[i - 1])) return false;
  return true;
}

// ---- B-splines -------------------------------------------------------------

// Knots of n coefficients of order k: nondecreasing, no value more than k
// times, a nonempty range [t[k-1], t[n]].
bool check_knots(ExportCall &call, const Vec &t, int64_t n, int64_t k) {
  for (int64_t i = 1; i < n + k; ++i)
    if (!(t[i] >= t[i - 1])) {
      call.report_once(JIXNUM_ERR_TERMINAL, kKnotNotIncreasing, "The knots must be nondecreasing.");
      return false;
    }
  for (int64_t i = k; i < n + k; ++i)
    if (t[i] == t[i - k]) {
      call.report_once(JIXNUM_ERR_TERMINAL, kKnotNotIncreasing, "No knot may be repeated more than order times.");
      return false;
    }
  if (!(t[n] > t[k - 1])) {
    call.report_once(JIXNUM_ERR_TERMINAL, kKnotNotIncreasing, "The knots span no interval.");
    return false;
  }
  return true;
}

// The interval mu (k-1 <= mu <= n-1) whose polynomial holds at x.
int64_t interval(const double *t, int64_t n, int64_t k, double x) {
  int64_t mu = (std::upper_bound(t + k, t + n, x) - t) - 1;
  while (mu > k - 1 && !(t[mu + 1] > t[mu])) --mu;
  return mu;
}

// The m-th derivative at x of the spline whose coefficients of the
// B-splines mu-k+1 .. mu are a[0..k-1] (a is overwritten).
double local_value(const double *t, int64_t k, int64_t mu, double *a, double x, int64_t m) {
  if (m >= k) return 0.0;
  const int64_t base = mu - k + 1;
  for (int64_t r = 1; r <= m; ++r) {
    const int64_t kk = k - r;
    for (int64_t j = k - 1; j >= r; --j) {
      const int64_t g = base + j;
      const double den = t[g + kk] - t[g];
      a[j] = den > 0 ? static_cast<double>(kk) * (a[j] - a[j - 1]) / den : 0.0;
    }
  }
  const int64_t p = k - m;
  for (int64_t r = 1; r < p; ++r) {
    for (int64_t j = k - 1; j >= m + r; --j) {
      const int64_t g = base + j;
      const double den = t[g + p - r] - t[g];
      const double alpha = den > 0 ? (x - t[g]) / den : 0.0;
      a[j] = (1 - alpha) * a[j - 1] + alpha * a[j];
    }
  }
  return a[k - 1];
}

double bspline_value(const Vec &t, const double *c, int64_t n, int64_t k, double x, int64_t m, double *work) {
  const int64_t mu = interval(t.data(), n, k, x);
  std::copy(c + mu - k + 1, c + mu + 1, work);
  return local_value(t.data(), k, mu, work, x, m);
}

// The m-th derivatives at x of the k B-splines mu-k+1 .. mu into b.
int64_t basis_derivs(const Vec &t, int64_t n, int64_t k, double x, int64_t m, double *b, double *work) {
  const int64_t mu = interval(t.data(), n, k, x);
  for (int64_t r = 0; r < k; ++r) {
    std::fill(work, work + k, 0.0);
    work[r] = 1.0;
    b[r] = local_value(t.data(), k, mu, work, x, m);
  }
  return mu;
}

// Gauss-Legendre nodes and weights of m points on [-1, 1].
void gauss_legendre(int64_t m, Vec &x, Vec &w) {
  x.assign(static_cast<size_t>(m), 0.0);
  w.assign(static_cast<size_t>(m), 0.0);
  for (int64_t i = 0; i < m; ++i) {
    double z = std::cos(M_PI * (static_cast<double>(i) + 0.75) / (static_cast<double>(m) + 0.5)), dp = 1;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = z;
      for (int64_t j = 2; j <= m; ++j) {
        const double p2 = ((2.0 * j - 1) * z * p1 - (j - 1.0) * p0) / static_cast<double>(j);
        p0 = p1;
        p1 = p2;
      }
      if (m == 1) p0 = 1, p1 = z;
      dp = static_cast<double>(m) * (z * p1 - p0) / (z * z - 1);
      const double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-16) break;
    }
    x[static_cast<size_t>(i)] = z;
    w[static_cast<size_t>(i)] = 2 / ((1 - z * z) * dp * dp);
  }
}

// The integrals over [a, b] of the n B-splines (the end pieces continued).
Vec basis_integrals(const Vec &t, int64_t n, int64_t k, double a, double b) {
  Vec out(static_cast<size_t>(n), 0.0);
  double sign = 1;
  if (b < a) std::swap(a, b), sign = -1;
  if (!(b > a)) return out;
  Vec cuts = {a};
  for (int64_t i = k; i < n; ++i)
    if (t[i] > a && t[i] < b && t[i] != cuts.back()) cuts.push_back(t[i]);
  if (t[k - 1] > a && t[k - 1] < b) cuts.push_back(t[k - 1]);
  if (t[n] > a && t[n] < b) cuts.push_back(t[n]);
  cuts.push_back(b);
  std::sort(cuts.begin(), cuts.end());
  Vec gx, gw, bv(static_cast<size_t>(k)), work(static_cast<size_t>(k));
  gauss_legendre(k, gx, gw);
  for (size_t s = 0; s + 1 < cuts.size(); ++s) {
    const double lo = cuts[s], hi = cuts[s + 1];
    if (!(hi > lo)) continue;
    const double half = (hi - lo) / 2, mid = (hi + lo) / 2;
    const int64_t mu = interval(t.data(), n, k, mid);
    for (int64_t q = 0; q < k; ++q) {
      const double x = mid + half * gx[static_cast<size_t>(q)];
      for (int64_t r = 0; r < k; ++r) {
        std::fill(work.begin(), work.end(), 0.0);
        work[static_cast<size_t>(r)] = 1.0;
        bv[static_cast<size_t>(r)] = local_value(t.data(), k, mu, work.data(), x, 0);
      }
      for (int64_t r = 0; r < k; ++r)
        out[static_cast<size_t>(mu - k + 1 + r)] += sign * half * gw[static_cast<size_t>(q)] *
                                                    bv[static_cast<size_t>(r)];
    }
  }
  return out;
}

// The not-a-knot knots of order k for sorted abscissas x (n of them).
Vec not_a_knot(const Vec &x, int64_t k) {
  const int64_t n = static_cast<int64_t>(x.size());
  Vec t(static_cast<size_t>(n + k));
  for (int64_t i = 0; i < k; ++i) t[static_cast<size_t>(i)] = x.front(), t[static_cast<size_t>(n + i)] = x.back();
  for (int64_t i = 0; i < n - k; ++i) {
    if (k % 2 == 0)
      t[static_cast<size_t>(k + i)] = x[static_cast<size_t>(i + k / 2)];
    else
      t[static_cast<size_t>(k + i)] =
          0.5 * (x[static_cast<size_t>(i + (k - 1) / 2)] + x[static_cast<size_t>(i + (k + 1) / 2)]);
  }
  return t;
}

// A band matrix for gbsv (column order, kl sub- and ku superdiagonals).
struct Band {
  int64_t n, kl, ku, ld;
  Vec ab;
  Band(int64_t n_, int64_t kl_, int64_t ku_)
      : n(n_), kl(kl_), ku(ku_), ld(2 * kl_ + ku_ + 1), ab(static_cast<size_t>(ld * n_), 0.0) {}
  double &at(int64_t i, int64_t j) { return ab[static_cast<size_t>(kl + ku + i - j + j * ld)]; }
  // Solves in place for nrhs columns of b (column order, n rows); false
  // when singular.
  bool solve(double *b, int64_t nrhs) {
    std::vector<lapack_int> piv(static_cast<size_t>(n));
    return LAPACKE_dgbsv(LAPACK_COL_MAJOR, static_cast<lapack_int>(n), static_cast<lapack_int>(kl),
                         static_cast<lapack_int>(ku), static_cast<lapack_int>(nrhs), ab.data(),
                         static_cast<lapack_int>(ld), piv.data(), b, static_cast<lapack_int>(n)) == 0;
  }
};

// The collocation matrix of sorted abscissas x against the knots (n = x
// count = coefficient count); false (3101 reported) when the
// Schoenberg-Whitney conditions fail.
bool collocation(ExportCall &call, const Vec &t, int64_t k, const Vec &x, Band &band) {
  const int64_t n = static_cast<int64_t>(x.size());
  Vec b(static_cast<size_t>(k)), work(static_cast<size_t>(k));
  for (int64_t i = 0; i < n; ++i) {
    const int64_t mu = basis_derivs(t, n, k, x[static_cast<size_t>(i)], 0, b.data(), work.data());
    for (int64_t r = 0; r < k; ++r) {
      const int64_t j = mu - k + 1 + r;
      if (std::abs(j - i) >= k) {
        if (b[static_cast<size_t>(r)] != 0) {
          call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing,
                           "The knots and the data abscissas do not interlace.");
          return false;
        }
        continue;
      }
      band.at(i, j) = b[static_cast<size_t>(r)];
    }
    if (!(std::fabs(band.at(i, i)) > 0)) {
      call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing, "The knots and the data abscissas do not interlace.");
      return false;
    }
  }
  return true;
}

// Interpolation coefficients: solves the collocation system for nrhs
// right-hand sides (column order) in place.
bool interpolate(ExportCall &call, const Vec &t, int64_t k, const Vec &x, double *rhs, int64_t nrhs) {
  Band band(static_cast<int64_t>(x.size()), k - 1, k - 1);
  if (!collocation(call, t, k, x, band)) return false;
  if (!band.solve(rhs, nrhs)) {
    call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing, "The interpolation matrix is singular.");
    return false;
  }
  return true;
}

// The dense m x n matrix (column order) of the B-splines at x, each row
// scaled by sqrt(w).
Vec design(const Vec &t, int64_t n, int64_t k, const Vec &x, const Vec &sw) {
  const int64_t m = static_cast<int64_t>(x.size());
  Vec A(static_cast<size_t>(m * n), 0.0), b(static_cast<size_t>(k)), work(static_cast<size_t>(k));
  for (int64_t i = 0; i < m; ++i) {
    const int64_t mu = basis_derivs(t, n, k, x[static_cast<size_t>(i)], 0, b.data(), work.data());
    for (int64_t r = 0; r < k; ++r)
      A[static_cast<size_t>(i + (mu - k + 1 + r) * m)] = sw[static_cast<size_t>(i)] * b[static_cast<size_t>(r)];
  }
  return A;
}

// Least squares A X = B (m x n, nrhs columns, column order, ldb =
// max(m, n)) by gelsd; the solution in B's first n rows.
bool least_squares(Vec &A, int64_t m, int64_t n, Vec &B, int64_t nrhs) {
  Vec s(static_cast<size_t>(std::min(m, n)));
  lapack_int rank = 0;
  const lapack_int info = LAPACKE_dgelsd(LAPACK_COL_MAJOR, static_cast<lapack_int>(m), static_cast<lapack_int>(n),
                                         static_cast<lapack_int>(nrhs), A.data(), static_cast<lapack_int>(m),
                                         B.data(), static_cast<lapack_int>(std::max(m, n)), s.data(), 1e-13, &rank);
  return info == 0;
}

// Knots of n coefficients of order k from the option word at `at`.
template <class R>
bool take_knots(ExportCall &call, Args &a, int64_t at, int64_t n, int64_t k, Vec &t, const char *what) {
  const R *p = static_cast<const R *>(a.array(at, real_code<R>(), n + k, what));
  if (!p) return false;
  t = widen(p, n + k);
  return check_knots(call, t, n, k);
}

bool check_order(ExportCall &call, int64_t k, int64_t n) {
  if (k < 1 || k > 64) {
    call.report_once(JIXNUM_ERR_TERMINAL, kBadOrder, "The spline order must lie in 1 to 64.");
    return false;
  }
  if (n < k) {
    call.report_once(JIXNUM_ERR_TERMINAL, kMoreCoefRequired,
                     "The number of coefficients must be at least the order.");
    return false;
  }
  return true;
}

// ---- piecewise polynomials ------------------------------------------------

int64_t piece(const double *brk, int64_t nb, double x) {
  if (nb <= 2) return 0;
  return (std::upper_bound(brk + 1, brk + nb - 1, x) - brk) - 1;
}

double pp_value(const Vec &brk, const double *c, int64_t k, double x, int64_t m) {
  if (m >= k) return 0.0;
  const int64_t nb = static_cast<int64_t>(brk.size());
  const int64_t i = piece(brk.data(), nb, x);
  const double h = x - brk[static_cast<size_t>(i)];
  const double *ci = c + i * k;
  double s = ci[k - 1];
  for (int64_t j = k - 2; j >= m; --j) s = ci[j] + s * h / static_cast<double>(j - m + 1);
  return s;
}

// The antiderivative of piece i from its breakpoint to breakpoint + h.
double pp_primitive(const double *ci, int64_t k, double h) {
  double s = ci[k - 1] * h / static_cast<double>(k);
  for (int64_t j = k - 2; j >= 0; --j) s = (ci[j] + s) * h / static_cast<double>(j + 1);
  return s;
}

double pp_integral(const Vec &brk, const double *c, int64_t k, double a, double b) {
  double sign = 1;
  if (b < a) std::swap(a, b), sign = -1;
  const int64_t nb = static_cast<int64_t>(brk.size());
  double total = 0;
  double lo = a;
  while (lo < b) {
    const int64_t i = piece(brk.data(), nb, lo);
    double hi = b;
    if (i + 1 < nb - 1 && brk[static_cast<size_t>(i + 1)] < hi) hi = brk[static_cast<size_t>(i + 1)];
    const double *ci = c + i * k;
    const double bi = brk[static_cast<size_t>(i)];
    total += pp_primitive(ci, k, hi - bi) - pp_primitive(ci, k, lo - bi);
    if (!(hi > lo)) break;
    lo = hi;
  }
  return sign * total;
}

// Breakpoint coefficients of the cubic with values y and slopes s at x.
Vec hermite_pieces(const Vec &x, const Vec &y, const Vec &s) {
  const size_t n = x.size();
  Vec c(4 * (n - 1));
  for (size_t i = 0; i + 1 < n; ++i) {
    const double h = x[i + 1] - x[i], d = (y[i + 1] - y[i]) / h;
    c[4 * i] = y[i];
    c[4 * i + 1] = s[i];
    c[4 * i + 2] = 2 * (3 * d - 2 * s[i] - s[i + 1]) / h;
    c[4 * i + 3] = 6 * (s[i] + s[i + 1] - 2 * d) / (h * h);
  }
  return c;
}

// Breakpoint coefficients of the cubic with values y and second
// derivatives M at x.
Vec cubic_pieces(const Vec &x, const Vec &y, const Vec &M) {
  const size_t n = x.size();
  Vec c(4 * (n - 1));
  for (size_t i = 0; i + 1 < n; ++i) {
    const double h = x[i + 1] - x[i];
    c[4 * i] = y[i];
    c[4 * i + 1] = (y[i + 1] - y[i]) / h - h * (2 * M[i] + M[i + 1]) / 6;
    c[4 * i + 2] = M[i];
    c[4 * i + 3] = (M[i + 1] - M[i]) / h;
  }
  return c;
}

// ---- record making exports ---------------------------------------------------

template <class R> jixnum_value make_knot_record(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t d = a.integer(0), t = a.integer(1);
  if (a.ok() && (d < 1 || d > 2 || t != 1))
    a.fail(kInvalidOptionValue, "A spline record has 1 or 2 dimensions and 1 target (%lld, %lld given).",
           static_cast<long long>(d), static_cast<long long>(t));
  const int64_t *order = a.ok() ? static_cast<const int64_t *>(a.array(2, JIXNUM_T_LONG64, d, "the orders"))
                                : nullptr;
  const int64_t *ncoef =
      a.ok() ? static_cast<const int64_t *>(a.array(3, JIXNUM_T_LONG64, d, "the coefficient counts")) : nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (!a.ok()) return jixnum_none();
  int64_t nseq[2] = {0, 0}, per = 1;
  for (int64_t i = 0; i < d; ++i) {
    if (order[i] < 1 || ncoef[i] < 1 || order[i] > kMaxCount || ncoef[i] > kMaxCount || per > kMaxCount / ncoef[i]) {
      a.fail(kInvalidOptionValue, "The orders and coefficient counts must be positive and not too large.");
      return jixnum_none();
    }
    nseq[i] = order[i] + ncoef[i];
    per *= ncoef[i];
  }
  int64_t *b = new_record<R>(kKnotForm, d, 1, order, ncoef, nseq, per);
  if (!b) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(b);
}

template <class R> jixnum_value make_break_record(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t d = a.integer(0), t = a.integer(1);
  if (a.ok() && (d != 1 || t != 1))
    a.fail(kInvalidOptionValue, "A piecewise polynomial has 1 dimension and 1 target (%lld, %lld given).",
           static_cast<long long>(d), static_cast<long long>(t));
  const int64_t *order = a.ok() ? static_cast<const int64_t *>(a.array(2, JIXNUM_T_LONG64, 1, "the order"))
                                : nullptr;
  const int64_t *nbreak =
      a.ok() ? static_cast<const int64_t *>(a.array(3, JIXNUM_T_LONG64, 1, "the breakpoint count")) : nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (!a.ok()) return jixnum_none();
  if (order[0] < 1 || order[0] > kMaxCount || nbreak[0] < 2 || nbreak[0] > kMaxCount ||
      order[0] > kMaxCount / (nbreak[0] - 1)) {
    a.fail(kInvalidOptionValue, "The order must be positive and at least 2 breakpoints are needed.");
    return jixnum_none();
  }
  const int64_t nc = order[0] * (nbreak[0] - 1);
  int64_t *b = new_record<R>(kBreakForm, 1, 1, order, &nc, nbreak, nc);
  if (!b) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(b);
}

// ---- one-dimensional interpolation ---------------------------------------

// The fixed data of a 1-D fit: n, x, f (and the weights when given).
template <class R> bool read_data(Args &a, int64_t n, Vec &x, Vec &f) {
  if (n < 0 || n > kMaxCount) {
    a.fail(kInvalidOptionValue, "The number of data points %lld is out of range.", static_cast<long long>(n));
    return false;
  }
  const R *px = static_cast<const R *>(a.array(1, real_code<R>(), n, "xdata"));
  const R *pf = a.ok() ? static_cast<const R *>(a.array(2, real_code<R>(), n, "fdata")) : nullptr;
  if (!a.ok()) return false;
  x = widen(px, n);
  f = widen(pf, n);
  return true;
}

struct EndCondition {
  int order = 0;  // 0 not-a-knot, 1 first, 2 second derivative
  double value = 0;
};

template <class R> jixnum_value cubic_interp(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  Vec x, f;
  if (!a.ok() || !read_data<R>(a, n, x, f)) return jixnum_none();
  EndCondition end[2];
  bool periodic = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11009:
      case 11010: {
        EndCondition &e = end[code == 11010 ? 1 : 0];
        const int64_t order = option_count<R>(a, "end-condition order");
        const R *v = option_array<R>(a, 1, "end-condition value");
        if (!a.ok()) break;
        if (order != 1 && order != 2) {
          call.report_once(JIXNUM_ERR_TERMINAL, kWrongEndOrder,
                           "An end condition takes the first or second derivative.");
          return jixnum_none();
        }
        e.order = static_cast<int>(order);
        e.value = *v;
        break;
      }
      case 10141:
      case 10145: {
        const R *v = option_array<R>(a, 2, code == 10141 ? "end slopes" : "end second derivatives");
        if (!a.ok()) break;
        for (int s = 0; s < 2; ++s) end[s] = {code == 10141 ? 1 : 2, static_cast<double>(v[s])};
        break;
      }
      case 10143: end[0] = end[1] = {1, 0.0}; break;
      case 10029: end[0] = end[1] = {2, 0.0}; break;
      case 10030: periodic = true; break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (n < 2) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedTwoPoints, "At least 2 data points are needed.");
    return jixnum_none();
  }
  if (!sort_pairs(call, x, f, nullptr, true)) return jixnum_none();
  const size_t N = x.size();
  Vec h(N - 1), d(N - 1);
  for (size_t i = 0; i + 1 < N; ++i) h[i] = x[i + 1] - x[i], d[i] = (f[i + 1] - f[i]) / h[i];
  Vec M(N, 0.0);
  if (periodic) {
    if (N < 3) {
      call.report_once(JIXNUM_ERR_TERMINAL, kNeedThreePoints, "Periodic end conditions need at least 3 points.");
      return jixnum_none();
    }
    if (f.front() != f.back()) {
      call.report_once(JIXNUM_ERR_TERMINAL, kNotPeriodic, "Periodic data must end with the value they start with.");
      return jixnum_none();
    }
    if (static_cast<int64_t>(N) > kMaxPoints) {
      a.fail(kInvalidOptionValue, "Periodic interpolation takes at most %lld points.",
             static_cast<long long>(kMaxPoints));
      return jixnum_none();
    }
    // M_0 .. M_(N-2) cyclic (M_(N-1) = M_0).
    const size_t m = N - 1;
    Vec A(m * m, 0.0), b(m);
    for (size_t i = 0; i < m; ++i) {
      const size_t im = (i + m - 1) % m;
      const double hl = h[im], hr = h[i];
      A[i + i * m] += 2 * (hl + hr);
      A[i + im * m] += hl;
      A[i + ((i + 1) % m) * m] += hr;
      b[i] = 6 * (d[i] - d[im]);
    }
    std::vector<lapack_int> piv(m);
    if (LAPACKE_dgesv(LAPACK_COL_MAJOR, static_cast<lapack_int>(m), 1, A.data(), static_cast<lapack_int>(m),
                      piv.data(), b.data(), static_cast<lapack_int>(m)) != 0) {
      call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing, "The periodic system is singular.");
      return jixnum_none();
    }
    for (size_t i = 0; i < m; ++i) M[i] = b[i];
    M[m] = M[0];
  } else if (N == 2 && end[0].order == 0 && end[1].order == 0) {
    // the line
  } else if (N == 3 && end[0].order == 0 && end[1].order == 0) {
    // the parabola: constant second derivative
    const double c2 = 2 * (d[1] - d[0]) / (x[2] - x[0]);
    M.assign(3, c2);
  } else {
    // Rows of the second derivatives (band of two on each side).
    Band band(static_cast<int64_t>(N), 2, 2);
    Vec b(N, 0.0);
    for (size_t i = 1; i + 1 < N; ++i) {
      band.at(static_cast<int64_t>(i), static_cast<int64_t>(i - 1)) = h[i - 1];
      band.at(static_cast<int64_t>(i), static_cast<int64_t>(i)) = 2 * (h[i - 1] + h[i]);
      band.at(static_cast<int64_t>(i), static_cast<int64_t>(i + 1)) = h[i];
      b[i] = 6 * (d[i] - d[i - 1]);
    }
    const int64_t L = static_cast<int64_t>(N) - 1;
    // left end
    if (end[0].order == 1) {
      band.at(0, 0) = 2, band.at(0, 1) = 1, b[0] = 6 * (d[0] - end[0].value) / h[0];
    } else if (end[0].order == 2) {
      band.at(0, 0) = 1, b[0] = end[0].value;
    } else if (N >= 4) {
      band.at(0, 0) = h[1], band.at(0, 1) = -(h[0] + h[1]), band.at(0, 2) = h[0];
    } else {
      band.at(0, 0) = 1, band.at(0, 1) = -1;  // a single cubic piece: equal second derivatives
    }
    if (end[1].order == 1) {
      band.at(L, L - 1) = 1, band.at(L, L) = 2, b[N - 1] = 6 * (end[1].value - d[N - 2]) / h[N - 2];
    } else if (end[1].order == 2) {
      band.at(L, L) = 1, b[N - 1] = end[1].value;
    } else if (N >= 4) {
      band.at(L, L - 2) = h[N - 2], band.at(L, L - 1) = -(h[N - 3] + h[N - 2]), band.at(L, L) = h[N - 3];
    } else {
      band.at(L, L - 1) = 1, band.at(L, L) = -1;
    }
    if (!band.solve(b.data(), 1)) {
      call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing, "The interpolation system is singular.");
      return jixnum_none();
    }
    M = b;
  }
  int64_t *rec = break_record<R>(4, x, cubic_pieces(x, f, M));
  if (!rec) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(rec);
}

template <class R> jixnum_value akima_interp(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  Vec x, f;
  if (!a.ok() || !read_data<R>(a, n, x, f)) return jixnum_none();
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (!a.ok()) return jixnum_none();
  if (n < 3) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedThreePoints, "At least 3 data points are needed.");
    return jixnum_none();
  }
  if (!sort_pairs(call, x, f, nullptr, true)) return jixnum_none();
  const size_t N = x.size();
  // secants m[2 .. N], two continued at each end
  Vec m(N + 3);
  for (size_t i = 0; i + 1 < N; ++i) m[i + 2] = (f[i + 1] - f[i]) / (x[i + 1] - x[i]);
  m[1] = 2 * m[2] - m[3];
  m[0] = 2 * m[1] - m[2];
  m[N + 1] = 2 * m[N] - m[N - 1];
  m[N + 2] = 2 * m[N + 1] - m[N];
  Vec dm(N + 2), s(N);
  double big = 0;
  for (size_t i = 0; i + 1 < N + 3; ++i) dm[i] = std::fabs(m[i + 1] - m[i]);
  for (size_t i = 0; i < N; ++i) big = std::max(big, dm[i + 2] + dm[i]);
  for (size_t i = 0; i < N; ++i) {
    const double f1 = dm[i + 2], f2 = dm[i], f12 = f1 + f2;
    s[i] = f12 > 1e-9 * big ? (f1 * m[i + 1] + f2 * m[i + 2]) / f12 : 0.5 * (m[i + 1] + m[i + 2]);
  }
  int64_t *rec = break_record<R>(4, x, hermite_pieces(x, f, s));
  if (!rec) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(rec);
}

template <class R> jixnum_value bspline_interp(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  Vec x, f;
  if (!a.ok() || !read_data<R>(a, n, x, f)) return jixnum_none();
  int64_t k = 4, knots_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10036: k = a.integer(a.cursor()), a.skip(1); break;
      case 10035: knots_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !check_order(call, k, n)) return jixnum_none();
  if (!sort_pairs(call, x, f, nullptr, true)) return jixnum_none();
  Vec t;
  if (knots_at >= 0) {
    if (!take_knots<R>(call, a, knots_at, n, k, t, "knots")) return jixnum_none();
  } else {
    t = not_a_knot(x, k);
  }
  if (!interpolate(call, t, k, x, f.data(), 1)) return jixnum_none();
  int64_t *rec = knot_record<R>(1, &k, &n, &t, f);
  if (!rec) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(rec);
}

// The grid data of a tensor export: nx, x, ny, y at the given words.
template <class R>
bool read_grid(Args &a, ExportCall &call, int64_t nx, int64_t ix, int64_t ny, int64_t iy, Vec &x, Vec &y) {
  if (nx < 1 || ny < 1 || nx > kMaxCount || ny > kMaxCount || nx > kMaxCount / ny) {
    a.fail(kInvalidOptionValue, "The grid sizes %lld x %lld are out of range.", static_cast<long long>(nx),
           static_cast<long long>(ny));
    return false;
  }
  const R *px = static_cast<const R *>(a.array(ix, real_code<R>(), nx, "xdata"));
  const R *py = a.ok() ? static_cast<const R *>(a.array(iy, real_code<R>(), ny, "ydata")) : nullptr;
  if (!a.ok()) return false;
  x = widen(px, nx);
  y = widen(py, ny);
  if (!strictly_increasing(x.data(), nx)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kXdataNotIncreasing, "The x grid must be strictly increasing.");
    return false;
  }
  if (!strictly_increasing(y.data(), ny)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kYdataNotIncreasing, "The y grid must be strictly increasing.");
    return false;
  }
  return true;
}

template <class R> jixnum_value tensor_interp(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const int64_t nx = a.integer(0), ny = a.integer(2);
  int64_t k[2] = {4, 4}, knots_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10036: k[0] = a.integer(a.cursor()), k[1] = a.integer(a.cursor() + 1), a.skip(2); break;
      case 10035: knots_at = a.cursor(), a.skip(2); break;
      default: a.unknown_option(code);
    }
  }
  Vec x, y;
  if (!a.ok() || !read_grid<R>(a, call, nx, 1, ny, 3, x, y)) return jixnum_none();
  const R *pf = static_cast<const R *>(a.array(4, real_code<R>(), nx * ny, "fdata"));
  if (!pf || !check_order(call, k[0], nx) || !check_order(call, k[1], ny)) return jixnum_none();
  Vec t[2];
  if (knots_at >= 0) {
    if (!take_knots<R>(call, a, knots_at, nx, k[0], t[0], "xknots") ||
        !take_knots<R>(call, a, knots_at + 1, ny, k[1], t[1], "yknots"))
      return jixnum_none();
  } else {
    t[0] = not_a_knot(x, k[0]);
    t[1] = not_a_knot(y, k[1]);
  }
  // Bx Z = F column by column, then By C^T = Z^T.
  Vec Z(static_cast<size_t>(nx * ny));
  for (int64_t i = 0; i < nx; ++i)
    for (int64_t j = 0; j < ny; ++j) Z[static_cast<size_t>(i + j * nx)] = pf[i * ny + j];
  if (!interpolate(call, t[0], k[0], x, Z.data(), ny)) return jixnum_none();
  Vec C(static_cast<size_t>(nx * ny));
  for (int64_t i = 0; i < nx; ++i)
    for (int64_t j = 0; j < ny; ++j) C[static_cast<size_t>(j + i * ny)] = Z[static_cast<size_t>(i + j * nx)];
  if (!interpolate(call, t[1], k[1], y, C.data(), nx)) return jixnum_none();
  const int64_t nc[2] = {nx, ny};
  int64_t *rec = knot_record<R>(2, k, nc, t, C);
  if (!rec) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(rec);
}

// ---- least squares -------------------------------------------------------

Vec default_lsq_knots(double lo, double hi, int64_t nbasis, int64_t k) {
  Vec t(static_cast<size_t>(nbasis + k));
  const int64_t inner = nbasis - k;
  for (int64_t i = 0; i < k; ++i) t[static_cast<size_t>(i)] = lo, t[static_cast<size_t>(nbasis + i)] = hi;
  for (int64_t j = 0; j < inner; ++j)
    t[static_cast<size_t>(k + j)] = lo + (hi - lo) * static_cast<double>(j + 1) / static_cast<double>(inner + 1);
  return t;
}

template <class R>
bool read_weights(Args &a, ExportCall &call, int64_t at, int64_t n, Vec &w, bool positive, const char *what) {
  const R *p = static_cast<const R *>(a.array(at, real_code<R>(), n, what));
  if (!p) return false;
  w = widen(p, n);
  for (double v : w)
    if (!(positive ? v > 0 : v >= 0)) {
      call.report_once(JIXNUM_ERR_TERMINAL, kNegativeWeights,
                       positive ? "The weights must be positive." : "The weights must not be negative.");
      return false;
    }
  return true;
}

template <class R> jixnum_value lsq_fit(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 4, 4);
  const int64_t n = a.integer(0), nbasis = a.integer(3);
  Vec x, f, w;
  if (!a.ok() || !read_data<R>(a, n, x, f)) return jixnum_none();
  int64_t k = 4, knots_at = -1, weights_at = -1, sse_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10036: k = a.integer(a.cursor()), a.skip(1); break;
      case 10035: knots_at = a.cursor(), a.skip(1); break;
      case 10141: weights_at = a.cursor(), a.skip(1); break;
      case 10145: sse_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !check_order(call, k, nbasis)) return jixnum_none();
  if (nbasis > n) {
    call.report_once(JIXNUM_ERR_TERMINAL, kMoreCoefRequired,
                     "There must be at least as many data points as coefficients.");
    return jixnum_none();
  }
  if (n > kMaxDense / nbasis) {
    a.fail(kInvalidOptionValue, "The least-squares system is too large.");
    return jixnum_none();
  }
  if (weights_at >= 0) {
    if (!read_weights<R>(a, call, weights_at, n, w, false, "weights")) return jixnum_none();
  } else {
    w.assign(static_cast<size_t>(n), 1.0);
  }
  R *sse = sse_at >= 0 ? static_cast<R *>(a.array(sse_at, real_code<R>(), 1, "the sum of squares")) : nullptr;
  if (!a.ok()) return jixnum_none();
  if (!sort_pairs(call, x, f, &w, false)) return jixnum_none();
  Vec t;
  if (knots_at >= 0) {
    if (!take_knots<R>(call, a, knots_at, nbasis, k, t, "knots")) return jixnum_none();
  } else {
    t = default_lsq_knots(x.front(), x.back(), nbasis, k);
  }
  Vec sw(w.size());
  for (size_t i = 0; i < w.size(); ++i) sw[i] = std::sqrt(w[i]);
  Vec A = design(t, nbasis, k, x, sw);
  Vec B(static_cast<size_t>(std::max(n, nbasis)), 0.0);
  for (int64_t i = 0; i < n; ++i) B[static_cast<size_t>(i)] = sw[static_cast<size_t>(i)] * f[static_cast<size_t>(i)];
  if (!least_squares(A, n, nbasis, B, 1)) {
    call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing, "The least-squares problem could not be solved.");
    return jixnum_none();
  }
  Vec c(B.begin(), B.begin() + nbasis);
  if (sse) {
    Vec work(static_cast<size_t>(k));
    double s = 0;
    for (int64_t i = 0; i < n; ++i) {
      const double r = f[static_cast<size_t>(i)] -
                       bspline_value(t, c.data(), nbasis, k, x[static_cast<size_t>(i)], 0, work.data());
      s += w[static_cast<size_t>(i)] * r * r;
    }
    *sse = static_cast<R>(s);
  }
  int64_t *rec = knot_record<R>(1, &k, &nbasis, &t, c);
  if (!rec) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(rec);
}

template <class R> jixnum_value tensor_lsq(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 7, 7);
  const int64_t nx = a.integer(0), ny = a.integer(2), nb[2] = {a.integer(5), a.integer(6)};
  int64_t k[2] = {4, 4}, knots_at = -1, weights_at = -1, sse_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10036: k[0] = a.integer(a.cursor()), k[1] = a.integer(a.cursor() + 1), a.skip(2); break;
      case 10035: knots_at = a.cursor(), a.skip(2); break;
      case 10141: weights_at = a.cursor(), a.skip(2); break;
      case 10145: sse_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  Vec g[2];
  if (!a.ok() || !read_grid<R>(a, call, nx, 1, ny, 3, g[0], g[1])) return jixnum_none();
  const R *pf = static_cast<const R *>(a.array(4, real_code<R>(), nx * ny, "fdata"));
  if (!pf || !check_order(call, k[0], nb[0]) || !check_order(call, k[1], nb[1])) return jixnum_none();
  const int64_t npts[2] = {nx, ny};
  for (int d = 0; d < 2; ++d) {
    if (nb[d] > npts[d]) {
      call.report_once(JIXNUM_ERR_TERMINAL, kMoreCoefRequired,
                       "There must be at least as many grid points as coefficients.");
      return jixnum_none();
    }
  }
  if (nx > kMaxDense / std::max(ny, nb[0]) || ny > kMaxDense / std::max(nx, nb[1])) {
    a.fail(kInvalidOptionValue, "The least-squares system is too large.");
    return jixnum_none();
  }
  Vec w[2], t[2];
  for (int d = 0; d < 2; ++d) {
    if (weights_at >= 0) {
      if (!read_weights<R>(a, call, weights_at + d, npts[d], w[d], false, d ? "yweights" : "xweights"))
        return jixnum_none();
    } else {
      w[d].assign(static_cast<size_t>(npts[d]), 1.0);
    }
    if (knots_at >= 0) {
      if (!take_knots<R>(call, a, knots_at + d, nb[d], k[d], t[d], d ? "yknots" : "xknots")) return jixnum_none();
    } else {
      t[d] = default_lsq_knots(g[d].front(), g[d].back(), nb[d], k[d]);
    }
  }
  R *sse = nullptr;
  if (sse_at >= 0) sse = static_cast<R *>(a.array(sse_at, real_code<R>(), 1, "the sum of squares"));
  if (!a.ok()) return jixnum_none();
  Vec sw[2];
  for (int d = 0; d < 2; ++d) {
    sw[d].resize(w[d].size());
    for (size_t i = 0; i < w[d].size(); ++i) sw[d][i] = std::sqrt(w[d][i]);
  }
  // Z = Ax^+ G, then C^T = Ay^+ Z^T.
  Vec Ax = design(t[0], nb[0], k[0], g[0], sw[0]);
  const int64_t ldz = std::max(nx, nb[0]);
  Vec Z(static_cast<size_t>(ldz * ny), 0.0);
  for (int64_t i = 0; i < nx; ++i)
    for (int64_t j = 0; j < ny; ++j)
      Z[static_cast<size_t>(i + j * ldz)] = sw[0][static_cast<size_t>(i)] * sw[1][static_cast<size_t>(j)] *
                                            pf[i * ny + j];
  Vec Ay = design(t[1], nb[1], k[1], g[1], sw[1]);
  const int64_t ldc = std::max(ny, nb[1]);
  Vec CT(static_cast<size_t>(ldc * nb[0]), 0.0);
  bool ok = least_squares(Ax, nx, nb[0], Z, ny);
  if (ok) {
    for (int64_t a2 = 0; a2 < nb[0]; ++a2)
      for (int64_t j = 0; j < ny; ++j) CT[static_cast<size_t>(j + a2 * ldc)] = Z[static_cast<size_t>(a2 + j * ldz)];
    ok = least_squares(Ay, ny, nb[1], CT, nb[0]);
  }
  if (!ok) {
    call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing, "The least-squares problem could not be solved.");
    return jixnum_none();
  }
  Vec C(static_cast<size_t>(nb[0] * nb[1]));
  for (int64_t a2 = 0; a2 < nb[0]; ++a2)
    for (int64_t b2 = 0; b2 < nb[1]; ++b2)
      C[static_cast<size_t>(a2 * nb[1] + b2)] = CT[static_cast<size_t>(b2 + a2 * ldc)];
  if (sse) {
    Vec bx(static_cast<size_t>(k[0])), by(static_cast<size_t>(k[1])),
        work(static_cast<size_t>(std::max(k[0], k[1])));
    double s = 0;
    for (int64_t i = 0; i < nx; ++i) {
      const int64_t mx = basis_derivs(t[0], nb[0], k[0], g[0][static_cast<size_t>(i)], 0, bx.data(), work.data());
      for (int64_t j = 0; j < ny; ++j) {
        const int64_t my = basis_derivs(t[1], nb[1], k[1], g[1][static_cast<size_t>(j)], 0, by.data(), work.data());
        double v = 0;
        for (int64_t p = 0; p < k[0]; ++p)
          for (int64_t q = 0; q < k[1]; ++q)
            v += C[static_cast<size_t>((mx - k[0] + 1 + p) * nb[1] + my - k[1] + 1 + q)] *
                 bx[static_cast<size_t>(p)] * by[static_cast<size_t>(q)];
        const double r = pf[i * ny + j] - v;
        s += w[0][static_cast<size_t>(i)] * w[1][static_cast<size_t>(j)] * r * r;
      }
    }
    *sse = static_cast<R>(s);
  }
  int64_t *rec = knot_record<R>(2, k, nb, t, C);
  if (!rec) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(rec);
}

// ---- smoothing -----------------------------------------------------------

// The cubic smoothing spline of sorted distinct x (Reinsch): with Q the
// second-difference matrix and R the tridiagonal Gram matrix,
// (R + lambda Q' W^-1 Q) gamma = Q' y and g = y - lambda W^-1 Q gamma.
struct Smoother {
  const Vec &x, &y, &w;
  size_t n;
  Vec h;
  explicit Smoother(const Vec &x_, const Vec &y_, const Vec &w_) : x(x_), y(y_), w(w_), n(x_.size()), h(n - 1) {
    for (size_t i = 0; i + 1 < n; ++i) h[i] = x[i + 1] - x[i];
  }
  // Q's column j (interior point j + 1): rows j, j+1, j+2.
  double q(size_t row, size_t j) const {
    if (row == j) return 1 / h[j];
    if (row == j + 1) return -1 / h[j] - 1 / h[j + 1];
    if (row == j + 2) return 1 / h[j + 1];
    return 0;
  }
  // The upper band (kd = 2, column order) of R + lambda Q' W^-1 Q.
  Vec matrix(double lambda) const {
    const size_t m = n - 2;
    Vec ab(3 * m, 0.0);
    auto at = [&](size_t i, size_t j) -> double & { return ab[2 + i - j + j * 3]; };
    for (size_t j = 0; j < m; ++j) {
      for (size_t i = (j >= 2 ? j - 2 : 0); i <= j; ++i) {
        double v = 0;
        for (size_t r = j; r <= i + 2; ++r) v += q(r, i) * q(r, j) / w[r];
        v *= lambda;
        if (i == j) v += (h[j] + h[j + 1]) / 3;
        if (i + 1 == j) v += h[j] / 6;
        at(i, j) = v;
      }
    }
    return ab;
  }
  // The fitted values and second derivatives; with trace, tr(I - A) too.
  bool fit(double lambda, Vec &g, Vec &gamma, double *trace) const {
    const size_t m = n - 2;
    Vec ab = matrix(lambda);
    gamma.assign(m, 0.0);
    for (size_t j = 0; j < m; ++j) gamma[j] = q(j, j) * y[j] + q(j + 1, j) * y[j + 1] + q(j + 2, j) * y[j + 2];
    Vec fac = ab;
    if (LAPACKE_dpbtrf(LAPACK_COL_MAJOR, 'U', static_cast<lapack_int>(m), 2, fac.data(), 3) != 0) return false;
    if (LAPACKE_dpbtrs(LAPACK_COL_MAJOR, 'U', static_cast<lapack_int>(m), 2, 1, fac.data(), 3, gamma.data(),
                       static_cast<lapack_int>(m)) != 0)
      return false;
    g.assign(n, 0.0);
    for (size_t r = 0; r < n; ++r) {
      double v = 0;
      for (size_t j = (r >= 2 ? r - 2 : 0); j <= r && j < m; ++j) v += q(r, j) * gamma[j];
      g[r] = y[r] - lambda * v / w[r];
    }
    if (trace) {
      // Z = M^-1 Q' (m x n), tr(I - A) = lambda sum_r (Q Z)_rr / w_r.
      Vec Z(m * n, 0.0);
      for (size_t r = 0; r < n; ++r)
        for (size_t j = (r >= 2 ? r - 2 : 0); j <= r && j < m; ++j) Z[j + r * m] = q(r, j);
      if (LAPACKE_dpbtrs(LAPACK_COL_MAJOR, 'U', static_cast<lapack_int>(m), 2, static_cast<lapack_int>(n),
                         fac.data(), 3, Z.data(), static_cast<lapack_int>(m)) != 0)
        return false;
      double tr = 0;
      for (size_t r = 0; r < n; ++r) {
        double v = 0;
        for (size_t j = (r >= 2 ? r - 2 : 0); j <= r && j < m; ++j) v += q(r, j) * Z[j + r * m];
        tr += v / w[r];
      }
      *trace = lambda * tr;
    }
    return true;
  }
  // The cross-validation score n sum w r^2 / tr(I - A)^2.
  double gcv(double lambda) const {
    Vec g, gamma;
    double tr = 0;
    if (!fit(lambda, g, gamma, &tr) || !(tr > 0)) return std::numeric_limits<double>::infinity();
    double rss = 0;
    for (size_t i = 0; i < n; ++i) rss += w[i] * (y[i] - g[i]) * (y[i] - g[i]);
    return static_cast<double>(n) * rss / (tr * tr);
  }
};

template <class R> jixnum_value smooth_fit(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0);
  Vec x, f, w;
  if (!a.ok() || !read_data<R>(a, n, x, f)) return jixnum_none();
  double lambda = -1;
  bool given = false;
  int64_t weights_at = -1, lambda_out_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10149: lambda = option_number(a, "smoothing parameter"), given = true; break;
      case 10141: weights_at = a.cursor(), a.skip(1); break;
      case 11012: lambda_out_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (given && !(lambda >= 0)) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNegativeSmoothing, "The smoothing parameter must not be negative.");
    return jixnum_none();
  }
  if (n < 3) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNeedThreePoints, "At least 3 data points are needed.");
    return jixnum_none();
  }
  if (!given && n > 2048) {
    a.fail(kInvalidOptionValue, "Cross-validation takes at most 2048 points.");
    return jixnum_none();
  }
  if (weights_at >= 0) {
    if (!read_weights<R>(a, call, weights_at, n, w, true, "weights")) return jixnum_none();
  } else {
    w.assign(static_cast<size_t>(n), 1.0);
  }
  R *lambda_out = lambda_out_at >= 0 ? static_cast<R *>(a.array(lambda_out_at, real_code<R>(), 1, "lambda out"))
                                     : nullptr;
  if (!a.ok()) return jixnum_none();
  if (!sort_pairs(call, x, f, &w, true)) return jixnum_none();
  Smoother sm(x, f, w);
  if (!given) {
    // A scale where the penalty and the fit balance, a coarse scan over
    // 16 decades around it, then golden sections in log lambda.
    double tr_r = 0, tr_q = 0;
    for (size_t j = 0; j + 2 < sm.n; ++j) {
      tr_r += (sm.h[j] + sm.h[j + 1]) / 3;
      for (size_t r = j; r <= j + 2; ++r) tr_q += sm.q(r, j) * sm.q(r, j) / w[r];
    }
    const double scale = std::log10(tr_r / tr_q);
    double best = scale - 8, best_v = std::numeric_limits<double>::infinity();
    const int steps = 48;
    for (int s = 0; s <= steps; ++s) {
      const double e = scale - 8 + 16.0 * s / steps;
      const double v = sm.gcv(std::pow(10.0, e));
      if (v < best_v) best_v = v, best = e;
    }
    double lo = best - 16.0 / steps, hi = best + 16.0 / steps;
    const double gr = (std::sqrt(5.0) - 1) / 2;
    double c = hi - gr * (hi - lo), d = lo + gr * (hi - lo);
    double fc = sm.gcv(std::pow(10.0, c)), fd = sm.gcv(std::pow(10.0, d));
    for (int it = 0; it < 100 && hi - lo > 1e-9; ++it) {
      if (fc < fd) {
        hi = d, d = c, fd = fc, c = hi - gr * (hi - lo), fc = sm.gcv(std::pow(10.0, c));
      } else {
        lo = c, c = d, fc = fd, d = lo + gr * (hi - lo), fd = sm.gcv(std::pow(10.0, d));
      }
    }
    lambda = std::pow(10.0, 0.5 * (lo + hi));
  }
  Vec g, gamma;
  if (!sm.fit(lambda, g, gamma, nullptr)) {
    call.report_once(JIXNUM_ERR_FATAL, kKnotDataInterlacing, "The smoothing system could not be solved.");
    return jixnum_none();
  }
  Vec M(x.size(), 0.0);
  for (size_t j = 0; j < gamma.size(); ++j) M[j + 1] = gamma[j];
  if (lambda_out) *lambda_out = static_cast<R>(lambda);
  int64_t *rec = break_record<R>(4, x, cubic_pieces(x, g, M));
  if (!rec) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(rec);
}

// ---- knots -----------------------------------------------------------------

// One normalised B-spline M (integral 1) of order k on u[0..k] at x.
double normalised_bspline(const double *u, int64_t k, double x, double *work) {
  for (int64_t j = 0; j < k; ++j) work[j] = (u[j] <= x && x < u[j + 1]) ? 1.0 : 0.0;
  for (int64_t r = 2; r <= k; ++r)
    for (int64_t j = 0; j + r <= k; ++j) {
      double v = 0;
      const double dl = u[j + r - 1] - u[j], dr = u[j + r] - u[j + 1];
      if (dl > 0) v += (x - u[j]) / dl * work[j];
      if (dr > 0) v += (u[j + r] - x) / dr * work[j + 1];
      work[j] = v;
    }
  return work[0] * static_cast<double>(k) / (u[k] - u[0]);
}

// The integral of that B-spline from u[0] to y.
double normalised_primitive(const double *u, int64_t k, double y, const Vec &gx, const Vec &gw, double *work) {
  double s = 0;
  for (int64_t m = 0; m < k; ++m) {
    const double lo = u[m], hi = std::min(u[m + 1], y);
    if (!(hi > lo)) continue;
    const double half = (hi - lo) / 2, mid = (hi + lo) / 2;
    for (size_t q = 0; q < gx.size(); ++q) s += half * gw[q] * normalised_bspline(u, k, mid + half * gx[q], work);
  }
  return s;
}

// De Boor's optimal interior knots by Newton's method; false when the
// limit was reached (the last iterate kept).
bool optimal_knots(const Vec &tau, int64_t k, int64_t itmax, Vec &xi) {
  const int64_t n = static_cast<int64_t>(tau.size()), m = n - k;
  xi.assign(static_cast<size_t>(m), 0.0);
  if (m <= 0) return true;
  for (int64_t j = 0; j < m; ++j) {
    double s = 0;
    for (int64_t l = j + 1; l <= j + k - 1; ++l) s += tau[static_cast<size_t>(l)];
    xi[static_cast<size_t>(j)] = k > 1 ? s / static_cast<double>(k - 1)
                                       : 0.5 * (tau[static_cast<size_t>(j)] + tau[static_cast<size_t>(j + 1)]);
  }
  Vec gx, gw, work(static_cast<size_t>(k + 1));
  gauss_legendre(k, gx, gw);
  auto residual = [&](const Vec &z, Vec &F) {
    F.assign(static_cast<size_t>(m), 0.0);
    for (int64_t i = 0; i < m; ++i) {
      const double *u = tau.data() + i;
      // h = +1 before z_0, alternating at each z_j
      double sgn = 1, prev = 0, total = 0;
      for (int64_t j = 0; j <= m; ++j) {
        const double g = j < m ? normalised_primitive(u, k, z[static_cast<size_t>(j)], gx, gw, work.data()) : 1.0;
        total += sgn * (g - prev);
        prev = g;
        sgn = -sgn;
      }
      F[static_cast<size_t>(i)] = total;
    }
  };
  auto norm = [](const Vec &v) {
    double s = 0;
    for (double e : v) s = std::max(s, std::fabs(e));
    return s;
  };
  const double span = tau.back() - tau.front();
  Vec F, J(static_cast<size_t>(m * m)), step;
  residual(xi, F);
  for (int64_t it = 0; it < itmax; ++it) {
    for (int64_t i = 0; i < m; ++i)
      for (int64_t j = 0; j < m; ++j)
        J[static_cast<size_t>(i + j * m)] =
            2 * ((j % 2) ? -1.0 : 1.0) *
            normalised_bspline(tau.data() + i, k, xi[static_cast<size_t>(j)], work.data());
    step = F;
    for (double &s : step) s = -s;
    std::vector<lapack_int> piv(static_cast<size_t>(m));
    Vec Jc = J;
    if (LAPACKE_dgesv(LAPACK_COL_MAJOR, static_cast<lapack_int>(m), 1, Jc.data(), static_cast<lapack_int>(m),
                      piv.data(), step.data(), static_cast<lapack_int>(m)) != 0)
      return false;
    // damped: the knots stay strictly inside and increasing, the residual
    // does not grow
    double lambda = 1;
    const double f0 = norm(F);
    Vec trial(static_cast<size_t>(m)), Ft;
    for (int half = 0; half < 30; ++half, lambda /= 2) {
      bool inside = true;
      for (int64_t j = 0; j < m; ++j)
        trial[static_cast<size_t>(j)] = xi[static_cast<size_t>(j)] + lambda * step[static_cast<size_t>(j)];
      for (int64_t j = 0; j < m && inside; ++j) {
        const double lo = j ? trial[static_cast<size_t>(j - 1)] : tau.front(), v = trial[static_cast<size_t>(j)];
        if (!(v > lo) || !(v < tau.back())) inside = false;
      }
      if (!inside) continue;
      residual(trial, Ft);
      if (norm(Ft) <= f0 || half == 29) break;
    }
    xi = trial;
    F = Ft;
    if (lambda * norm(step) <= 1e-12 * span || norm(F) <= 1e-14) return true;
  }
  return norm(F) <= 1e-12;
}

template <class R> jixnum_value spline_knots(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  int64_t k = 4, itmax = 10, out_at = -1;
  bool optimal = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260: out_at = a.cursor(), a.skip(1); break;
      case 10036: k = a.integer(a.cursor()), a.skip(1); break;
      case 10148: itmax = a.integer(a.cursor()), a.skip(1); break;
      case 10037: optimal = true; break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (out_at < 0) {
    a.fail(kOptionalArgNull, "The knots need option 10260.");
    return jixnum_none();
  }
  if (n < 1 || n > kMaxCount) {
    a.fail(kInvalidOptionValue, "The number of data points %lld is out of range.", static_cast<long long>(n));
    return jixnum_none();
  }
  if (!check_order(call, k, n)) return jixnum_none();
  if (optimal && n - k > 2048) {
    a.fail(kInvalidOptionValue, "Optimal knots take at most 2048 interior knots.");
    return jixnum_none();
  }
  if (itmax < 1) {
    a.fail(kInvalidOptionValue, "The iteration limit must be positive.");
    return jixnum_none();
  }
  const R *px = static_cast<const R *>(a.array(1, real_code<R>(), n, "xdata"));
  R *out = a.ok() ? static_cast<R *>(a.array(out_at, real_code<R>(), n + k, "the knots")) : nullptr;
  if (!a.ok()) return jixnum_none();
  Vec x = widen(px, n), dummy(static_cast<size_t>(n), 0.0);
  if (!sort_pairs(call, x, dummy, nullptr, true)) return jixnum_none();
  Vec t = not_a_knot(x, k);
  if (optimal) {
    Vec xi;
    const bool converged = optimal_knots(x, k, itmax, xi);
    for (size_t j = 0; j < xi.size(); ++j) t[static_cast<size_t>(k) + j] = xi[j];
    if (!converged)
      call.report_once(JIXNUM_ERR_WARNING, kNoConvNewton, "Newton's method for the optimal knots did not converge.");
  }
  for (int64_t i = 0; i < n + k; ++i) out[i] = static_cast<R>(t[static_cast<size_t>(i)]);
  return jixnum_none();
}

// ---- evaluation and integration -------------------------------------------

template <class R> jixnum_value spline_value(const jixnum_list *list, const char *routine, int64_t form) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const double x0 = a.real(0, is_single<R>());
  Rec<R> rec;
  if (!a.ok() || !read_record<R>(a, 1, form, 1, rec)) return jixnum_none();
  int64_t der = 0, vec_at = -1, nvec = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11051: nvec = a.integer(a.cursor()), vec_at = a.cursor() + 1, a.skip(3); break;
      case 10028: der = a.integer(a.cursor()), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (der < 0) {
    call.report_once(JIXNUM_ERR_TERMINAL, kSplineOrderDeriv, "The derivative order must not be negative.");
    return jixnum_none();
  }
  if (vec_at >= 0 && (nvec < 0 || nvec > kMaxCount)) {
    a.fail(kInvalidOptionValue, "The number of points %lld is out of range.", static_cast<long long>(nvec));
    return jixnum_none();
  }
  const R *xs = nullptr;
  R *out = nullptr;
  if (vec_at >= 0) {
    xs = static_cast<const R *>(a.array(vec_at, real_code<R>(), nvec, "xvec"));
    out = a.ok() ? static_cast<R *>(a.array(vec_at + 1, real_code<R>(), nvec, "the values")) : nullptr;
    if (!a.ok()) return jixnum_none();
  }
  const int64_t k = rec.order[0];
  Vec seq = widen(rec.seq[0], rec.nseq[0]), c = widen(rec.coef[0], rec.per_target), work(static_cast<size_t>(k));
  auto value = [&](double x) {
    return form == kBreakForm ? pp_value(seq, c.data(), k, x, der)
                              : bspline_value(seq, c.data(), rec.ncoef[0], k, x, der, work.data());
  };
  if (vec_at < 0) {
    const double v = value(x0);
    return is_single<R>() ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v);
  }
  for (int64_t i = 0; i < nvec; ++i) out[i] = static_cast<R>(value(xs[i]));
  return jixnum_none();
}

template <class R> jixnum_value spline_value2(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const double x0 = a.real(0, is_single<R>()), y0 = a.real(1, is_single<R>());
  Rec<R> rec;
  if (!a.ok() || !read_record<R>(a, 2, kKnotForm, 2, rec)) return jixnum_none();
  int64_t der[2] = {0, 0}, vec_at = -1, nv[2] = {1, 1};
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11051:
        nv[0] = a.integer(a.cursor()), nv[1] = a.integer(a.cursor() + 2), vec_at = a.cursor(), a.skip(5);
        break;
      case 10028: der[0] = a.integer(a.cursor()), der[1] = a.integer(a.cursor() + 1), a.skip(2); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return jixnum_none();
  if (der[0] < 0 || der[1] < 0) {
    call.report_once(JIXNUM_ERR_TERMINAL, kSplineOrderDeriv, "The derivative orders must not be negative.");
    return jixnum_none();
  }
  Vec pts[2];
  R *out = nullptr;
  if (vec_at >= 0) {
    if (nv[0] < 0 || nv[1] < 0 || nv[0] > kMaxCount || nv[1] > kMaxCount ||
        (nv[1] > 0 && nv[0] > kMaxCount / nv[1])) {
      a.fail(kInvalidOptionValue, "The grid sizes are out of range.");
      return jixnum_none();
    }
    const R *px = static_cast<const R *>(a.array(vec_at + 1, real_code<R>(), nv[0], "xvec"));
    const R *py = a.ok() ? static_cast<const R *>(a.array(vec_at + 3, real_code<R>(), nv[1], "yvec")) : nullptr;
    out = a.ok() ? static_cast<R *>(a.array(vec_at + 4, real_code<R>(), nv[0] * nv[1], "the values")) : nullptr;
    if (!a.ok()) return jixnum_none();
    pts[0] = widen(px, nv[0]);
    pts[1] = widen(py, nv[1]);
  } else {
    pts[0] = {x0};
    pts[1] = {y0};
  }
  const int64_t k[2] = {rec.order[0], rec.order[1]}, nc[2] = {rec.ncoef[0], rec.ncoef[1]};
  Vec t[2] = {widen(rec.seq[0], rec.nseq[0]), widen(rec.seq[1], rec.nseq[1])};
  Vec c = widen(rec.coef[0], rec.per_target);
  // the k basis values of each point in each direction
  Vec bv[2];
  std::vector<int64_t> mu[2];
  Vec work(static_cast<size_t>(std::max(k[0], k[1])));
  for (int d = 0; d < 2; ++d) {
    bv[d].resize(pts[d].size() * static_cast<size_t>(k[d]));
    mu[d].resize(pts[d].size());
    for (size_t i = 0; i < pts[d].size(); ++i)
      mu[d][i] = basis_derivs(t[d], nc[d], k[d], pts[d][i], der[d], bv[d].data() + i * static_cast<size_t>(k[d]),
                              work.data());
  }
  auto value = [&](size_t i, size_t j) {
    double v = 0;
    const int64_t a0 = mu[0][i] - k[0] + 1, b0 = mu[1][j] - k[1] + 1;
    for (int64_t p = 0; p < k[0]; ++p) {
      double s = 0;
      for (int64_t q = 0; q < k[1]; ++q)
        s += c[static_cast<size_t>((a0 + p) * nc[1] + b0 + q)] *
             bv[1][j * static_cast<size_t>(k[1]) + static_cast<size_t>(q)];
      v += s * bv[0][i * static_cast<size_t>(k[0]) + static_cast<size_t>(p)];
    }
    return v;
  };
  if (vec_at < 0) {
    const double v = value(0, 0);
    return is_single<R>() ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v);
  }
  for (size_t i = 0; i < pts[0].size(); ++i)
    for (size_t j = 0; j < pts[1].size(); ++j) out[i * pts[1].size() + j] = static_cast<R>(value(i, j));
  return jixnum_none();
}

template <class R> jixnum_value real_result(double v) {
  return is_single<R>() ? jixnum_flt(static_cast<float>(v)) : jixnum_dbl(v);
}

template <class R> jixnum_value spline_integral(const jixnum_list *list, const char *routine, int64_t form) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const double lo = a.real(0, is_single<R>()), hi = a.real(1, is_single<R>());
  Rec<R> rec;
  if (!a.ok() || !read_record<R>(a, 2, form, 1, rec)) return jixnum_none();
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (!a.ok()) return jixnum_none();
  const int64_t k = rec.order[0];
  Vec seq = widen(rec.seq[0], rec.nseq[0]), c = widen(rec.coef[0], rec.per_target);
  if (form == kBreakForm) return real_result<R>(pp_integral(seq, c.data(), k, lo, hi));
  const Vec I = basis_integrals(seq, rec.ncoef[0], k, lo, hi);
  double s = 0;
  for (size_t i = 0; i < I.size(); ++i) s += c[i] * I[i];
  return real_result<R>(s);
}

template <class R> jixnum_value spline_integral2(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 5, 5);
  const bool single = is_single<R>();
  const double ax = a.real(0, single), bx = a.real(1, single), ay = a.real(2, single), by = a.real(3, single);
  Rec<R> rec;
  if (!a.ok() || !read_record<R>(a, 4, kKnotForm, 2, rec)) return jixnum_none();
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) a.unknown_option(code);
  if (!a.ok()) return jixnum_none();
  Vec tx = widen(rec.seq[0], rec.nseq[0]), ty = widen(rec.seq[1], rec.nseq[1]),
      c = widen(rec.coef[0], rec.per_target);
  const Vec Ix = basis_integrals(tx, rec.ncoef[0], rec.order[0], ax, bx);
  const Vec Iy = basis_integrals(ty, rec.ncoef[1], rec.order[1], ay, by);
  double s = 0;
  for (size_t i = 0; i < Ix.size(); ++i)
    for (size_t j = 0; j < Iy.size(); ++j) s += c[i * Iy.size() + j] * Ix[i] * Iy[j];
  return real_result<R>(s);
}

// ---- constrained least squares --------------------------------------------

template <class R> jixnum_value constrained_fit(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 6, 6);
  const int64_t n = a.integer(0), nbasis = a.integer(3), ncon = a.integer(4);
  Vec x, f, w;
  if (!a.ok() || !read_data<R>(a, n, x, f)) return jixnum_none();
  int64_t k = 4, knots_at = -1, weights_at = -1, nhard = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11080: nhard = a.integer(a.cursor()), a.skip(1); break;
      case 10036: k = a.integer(a.cursor()), a.skip(1); break;
      case 10035: knots_at = a.cursor(), a.skip(1); break;
      case 10141: weights_at = a.cursor(), a.skip(1); break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok() || !check_order(call, k, nbasis)) return jixnum_none();
  if (ncon < 0 || ncon > kMaxCount) {
    a.fail(kInvalidOptionValue, "The number of constraints %lld is out of range.", static_cast<long long>(ncon));
    return jixnum_none();
  }
  if (nhard < 0 || nhard > ncon) {
    call.report_once(JIXNUM_ERR_TERMINAL, kNhardTooLarge,
                     "The number of hard constraints must lie in 0 to the number of constraints.");
    return jixnum_none();
  }
  if (n > kMaxDense / nbasis || nbasis > kMaxDense / nbasis || (ncon > 0 && ncon > kMaxDense / (2 * nbasis))) {
    a.fail(kInvalidOptionValue, "The constrained least-squares problem is too large.");
    return jixnum_none();
  }
  const R *cons = static_cast<const R *>(a.array(5, real_code<R>(), 5 * ncon, "the constraints"));
  if (!cons) return jixnum_none();
  if (weights_at >= 0) {
    if (!read_weights<R>(a, call, weights_at, n, w, false, "weights")) return jixnum_none();
  } else {
    w.assign(static_cast<size_t>(n), 1.0);
  }
  if (!sort_pairs(call, x, f, &w, false)) return jixnum_none();
  Vec t;
  if (knots_at >= 0) {
    if (!take_knots<R>(call, a, knots_at, nbasis, k, t, "knots")) return jixnum_none();
  } else {
    if (n < 1) {
      call.report_once(JIXNUM_ERR_TERMINAL, kMoreCoefRequired, "Default knots need data.");
      return jixnum_none();
    }
    t = default_lsq_knots(x.front(), x.back(), nbasis, k);
  }
  // The constraint rows: L c compared with the bounds.
  struct Row {
    Vec l;
    int64_t type;
    double bl, bu;
  };
  std::vector<Row> rows;
  Vec work(static_cast<size_t>(k)), bv(static_cast<size_t>(k));
  for (int64_t i = 0; i < ncon; ++i) {
    const R *c = cons + 5 * i;
    const double xv = c[0];
    const int64_t der = static_cast<int64_t>(std::llround(static_cast<double>(c[1])));
    const int64_t type = static_cast<int64_t>(std::llround(static_cast<double>(c[2])));
    if (der < -1) {
      call.report_once(JIXNUM_ERR_TERMINAL, kDerTooSmall, "A constraint's derivative order must be -1 or more.");
      return jixnum_none();
    }
    if (type < 1 || type > 4) {
      call.report_once(JIXNUM_ERR_TERMINAL, kBadConstraintType, "A constraint's type must lie in 1 to 4.");
      return jixnum_none();
    }
    Row r{Vec(static_cast<size_t>(nbasis), 0.0), type, static_cast<double>(c[3]), static_cast<double>(c[4])};
    if (der == -1) {
      r.l = basis_integrals(t, nbasis, k, t[static_cast<size_t>(k - 1)], xv);
    } else {
      const int64_t mu = basis_derivs(t, nbasis, k, xv, der, bv.data(), work.data());
      for (int64_t q = 0; q < k; ++q) r.l[static_cast<size_t>(mu - k + 1 + q)] = bv[static_cast<size_t>(q)];
    }
    rows.push_back(std::move(r));
  }
  // H = B' W B, g = -B' W f.
  QpProblem p;
  p.n = nbasis;
  p.H.assign(static_cast<size_t>(nbasis * nbasis), 0.0);
  p.g.assign(static_cast<size_t>(nbasis), 0.0);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t mu = basis_derivs(t, nbasis, k, x[static_cast<size_t>(i)], 0, bv.data(), work.data());
    const double wi = w[static_cast<size_t>(i)];
    for (int64_t p1 = 0; p1 < k; ++p1) {
      const int64_t r1 = mu - k + 1 + p1;
      p.g[static_cast<size_t>(r1)] -= wi * bv[static_cast<size_t>(p1)] * f[static_cast<size_t>(i)];
      for (int64_t p2 = 0; p2 < k; ++p2)
        p.H[static_cast<size_t>(r1 * nbasis + mu - k + 1 + p2)] += wi * bv[static_cast<size_t>(p1)] *
                                                                   bv[static_cast<size_t>(p2)];
    }
  }
  double hmax = 0;
  for (int64_t i = 0; i < nbasis; ++i) hmax = std::max(hmax, p.H[static_cast<size_t>(i * nbasis + i)]);
  if (!(hmax > 0)) {
    for (int64_t i = 0; i < nbasis; ++i) p.H[static_cast<size_t>(i * nbasis + i)] = 1.0;
  }
  qp_regularise(p.H, nbasis, 1e-12);
  auto solve = [&](int64_t count, QpResult &res) {
    QpProblem q = p;
    for (int64_t i = 0; i < count; ++i) {
      const Row &r = rows[static_cast<size_t>(i)];
      auto add = [&](double sgn, double bound, bool equality) {
        Vec &M = equality ? q.E : q.G;
        Vec &v = equality ? q.e : q.h;
        for (double e : r.l) M.push_back(sgn * e);
        v.push_back(sgn * bound);
      };
      switch (r.type) {
        case 1: add(1, r.bl, true); break;
        case 2: add(-1, r.bu, false); break;
        case 3: add(1, r.bl, false); break;
        default: add(1, r.bl, false), add(-1, r.bu, false); break;
      }
    }
    res = qp_solve(q, 1e-10, 0);
    return res.status == QpStatus::solved;
  };
  QpResult res;
  if (!solve(ncon, res)) {
    if (nhard < ncon && solve(nhard, res)) {
      call.report_once(JIXNUM_ERR_WARNING, kConstraintsRemoved,
                       "The soft constraints admit no fit together and were dropped.");
    } else {
      call.report_once(JIXNUM_ERR_FATAL, kNoFit, "No fit satisfies the constraints.");
      return jixnum_none();
    }
  }
  int64_t *recb = knot_record<R>(1, &k, &nbasis, &t, res.x);
  if (!recb) {
    a.fail(kInvalidOptionValue, "The spline record is too large.");
    return jixnum_none();
  }
  return record_value(recb);
}

// ---- scattered interpolation ------------------------------------------------

double thin_plate(double r2) { return r2 > 0 ? 0.5 * r2 * std::log(r2) : 0.0; }

template <class R> jixnum_value scat2d(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 7, 7);
  const int64_t n = a.integer(0), nx = a.integer(3), ny = a.integer(4);
  int64_t surface_at = -1;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 10260:
        surface_at = a.cursor();
        a.skip(1);
        break;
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
                                        static_cast<lapack_int>(m), piv.data(), b.data(),
                                        static_cast<lapack_int>(m));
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

#define JIXNUM_SPLINE_PAIR(single, dbl, fn) \
  extern "C" jixnum_value single(const jixnum_list *l) { return fn<float>(l, #single); } \
  extern "C" jixnum_value dbl(const jixnum_list *l) { return fn<double>(l, #dbl); }

JIXNUM_SPLINE_PAIR(imsl_20048, imsl_20049, make_knot_record)
JIXNUM_SPLINE_PAIR(imsl_20036, imsl_20037, make_break_record)
JIXNUM_SPLINE_PAIR(imsl_20040, imsl_20041, cubic_interp)
JIXNUM_SPLINE_PAIR(imsl_20042, imsl_20043, akima_interp)
JIXNUM_SPLINE_PAIR(imsl_20050, imsl_20051, bspline_interp)
JIXNUM_SPLINE_PAIR(imsl_20058, imsl_20059, tensor_interp)
JIXNUM_SPLINE_PAIR(imsl_20066, imsl_20067, lsq_fit)
JIXNUM_SPLINE_PAIR(imsl_20064, imsl_20065, tensor_lsq)
JIXNUM_SPLINE_PAIR(imsl_20076, imsl_20077, smooth_fit)
JIXNUM_SPLINE_PAIR(imsl_20052, imsl_20053, spline_knots)
JIXNUM_SPLINE_PAIR(imsl_20060, imsl_20061, spline_value2)
JIXNUM_SPLINE_PAIR(imsl_20062, imsl_20063, spline_integral2)
JIXNUM_SPLINE_PAIR(imsl_20086, imsl_20087, constrained_fit)
JIXNUM_SPLINE_PAIR(imsl_20078, imsl_20079, scat2d)

extern "C" jixnum_value imsl_20044(const jixnum_list *l) { return spline_value<float>(l, "imsl_20044", kBreakForm); }
extern "C" jixnum_value imsl_20045(const jixnum_list *l) {
  return spline_value<double>(l, "imsl_20045", kBreakForm);
}
extern "C" jixnum_value imsl_20054(const jixnum_list *l) { return spline_value<float>(l, "imsl_20054", kKnotForm); }
extern "C" jixnum_value imsl_20055(const jixnum_list *l) { return spline_value<double>(l, "imsl_20055", kKnotForm); }
extern "C" jixnum_value imsl_20046(const jixnum_list *l) {
  return spline_integral<float>(l, "imsl_20046", kBreakForm);
}
extern "C" jixnum_value imsl_20047(const jixnum_list *l) {
  return spline_integral<double>(l, "imsl_20047", kBreakForm);
}
extern "C" jixnum_value imsl_20056(const jixnum_list *l) {
  return spline_integral<float>(l, "imsl_20056", kKnotForm);
}
extern "C" jixnum_value imsl_20057(const jixnum_list *l) {
  return spline_integral<double>(l, "imsl_20057", kKnotForm);
}
