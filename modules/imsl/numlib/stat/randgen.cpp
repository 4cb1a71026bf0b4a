// Random generation of the statistics library: ARMA series, order
// statistics, the generators' tables, two-way tables with fixed margins,
// resampling from data, samples without replacement and random orthogonal
// and correlation matrices. Every draw comes from the generator in use
// (random.cpp): the same seed and generator give the same results.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; integer
// arrays are LONG64. Matrices are row by row (row i at i * columns).
//
//   export             fixed words and options
//   imsls_20073, 20072 INT n (>= 0), INT p (>= 0), PTR ar (R, p), INT q (>= 0),
//                      PTR ma (R, q): the ARMA(p, q) series
//                        w_t = c + sum_i ar_i w_{t-l_i} + a_t - sum_j ma_j a_{t-m_j}
//                      for t = 1..n with noise a_t ~ N(0, s^2), lags l_i = i,
//                      m_j = j unless given; options:
//                      14280 PTR w (R, n) the series (required)
//                      20430 the noise by the inverse normal distribution
//                            function of one uniform each (default ziggurat)
//                      25015 PTR c (R, 1) the constant (default 0)
//                      25025 PTR s^2 (R, 1) the noise variance (> 0, default 1)
//                      25030 PTR a (R, mq + n) the noise to use instead of
//                            drawing it: a_{1-mq}..a_0, then a_1..a_n (mq the
//                            largest MA lag)
//                      25050 PTR w0 (R, mp) the values w_{1-mp}..w_0 before the
//                            series (mp the largest AR lag); default the mean
//                            c / (1 - sum ar), required when sum ar = 1
//                      25060 PTR the AR lags (LONG64, p; each in 1..2^20)
//                      25070 PTR the MA lags (LONG64, q; each in 1..2^20)
//                      25080 PTR a (R, mq + n) the noise used, out
//                      The pre-series noise a_{1-mq}..a_0 is drawn with the
//                      rest, before it.
//   imsls_20426, 20425 INT n, INT first, INT last (1 <= first <= last <= n);
//                      14280 PTR x (R, last - first + 1): the order statistics
//                      first..last of one sample of n uniforms on (0, 1)
//   imsls_20424, 20423 the same for a sample of n standard normals
//   imsls_20458        PTR table (LONG64, 16385): sets the GFSR generator's
//                      table (its position in 0..16383, then 16384 words in
//                      0..2^32 - 1); no options
//   imsls_20457        PTR null; 14280 PTR table (LONG64, 16385) out: gets it
//   imsls_20422, 20421 PTR table (DOUBLE; in 20421 also FLOAT; 130): sets the
//                      shuffle table: its 128 entries, the last value given
//                      out and the congruential state, integers in
//                      [1, 2^31 - 2]; no options
//   imsls_20420, 20419 PTR null; 14280 PTR table (as for the setting, 130)
//                      out: gets it
//                      The GFSR table belongs to generator 7 and the shuffle
//                      table to generators 2, 4 and 6: that generator must be
//                      in use (a later choice of generator or seed restarts
//                      the table). A table got and set again continues the
//                      same stream; a FLOAT table keeps only 24 bits of each
//                      integer, so setting one gives another stream.
//   imsls_20462        INT r (>= 1), INT c (>= 1), PTR row totals (LONG64, r),
//                      PTR column totals (LONG64, c), both >= 0 with the same
//                      sum (< 2^31); 14280 PTR table (LONG64, r x c) out: a
//                      table with those margins drawn under independence
//                      (Patefield: each cell from its hypergeometric
//                      distribution given the cells before it); one export
//                      for both precisions
//   imsls_20414, 20413 INT nsamp (>= 0), INT d (>= 1), INT n (>= 1), PTR x (R,
//                      n x d), INT k (1..n); 14280 PTR y (R, nsamp x d) out:
//                      Taylor and Thompson's resampling: each value takes a
//                      data row at random, its k nearest rows (Euclidean, the
//                      row itself included, ties to the lower row) with their
//                      mean m, and gives m + sum u_i (x_i - m) with u_i
//                      uniform on 1/k -+ sqrt(3 (k - 1)) / k
//   imsls_20430, 20429 INT n (>= 0), INT d (>= 1), PTR population (R, n x d),
//                      INT nsamp (>= 1): nsamp rows without replacement, every
//                      set of rows equally likely (the reservoir method);
//                      options:
//                      14280 PTR sample (R, nsamp x d) out
//                      40008 PTR npop (LONG64, 1) out, PTR index (LONG64,
//                            nsamp) out: the first of several calls over parts
//                            of a population; npop the rows seen, index the
//                            sampled rows (1-based; 0 for slots not yet filled
//                            while npop < nsamp)
//                      40009 PTR npop, PTR index, PTR sample (R, nsamp x d),
//                            in and out: a further call, the rows numbered
//                            from npop + 1 on; replaces 14280
//                      One call alone needs n >= nsamp and 14280; 40008 and
//                      40009 exclude each other.
//   imsls_20412, 20411 INT n (>= 1); 14280 PTR (R, n x n) out: an orthogonal
//                      matrix from the Haar distribution (QR of a matrix of
//                      normals, the columns' signs those of R's diagonal);
//                      10180 PTR eigenvalues (R, n; >= 0, sum n): instead a
//                      random correlation matrix with those eigenvalues
//                      (Davies and Higham: Q diag Q' turned by plane rotations
//                      until its diagonal is 1); 11300 PTR P (R, n x n) out:
//                      the orthogonal matrix with result = P diag P' (the
//                      orthogonal matrix itself without 10180)
//   Faulty sizes and values are the terminal error 109, arrays that are too
//   short or of another type the error 614, a missing required option 104
//   and a malformed list 102; what is refused writes nothing.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"
#include "random_state.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kModulus = 2147483647;  // 2^31 - 1
// Sizes far below what could overflow the products of the array sizes.
constexpr int64_t kMaxCount = int64_t{1} << 40;
constexpr int64_t kMaxOrder = 4096;
constexpr int64_t kMaxLag = int64_t{1} << 20;
constexpr int64_t kKeptNeighbours = int64_t{1} << 24;

void bad(Args &a, const char *text) { a.fail(kInvalidOptionValue, "%s", text); }

// An option's array at the cursor, resolved once the sizes are known.
struct Pending {
  int64_t at = -1;
  bool given() const { return at >= 0; }
};

Pending take(Args &a) {
  Pending p{a.cursor()};
  a.skip(1);
  return p;
}

template <class T> T *resolve(Args &a, const Pending &p, int32_t type, int64_t need, const char *what) {
  if (!p.given() || !a.ok()) return nullptr;
  return static_cast<T *>(a.array(p.at, type, need, what));
}

// Fixed word i as an array of `type` with need elements (null once the list
// has failed).
template <class T> T *fixed_array(Args &a, int64_t i, int32_t type, int64_t need, const char *what) {
  return a.ok() ? static_cast<T *>(a.array(i, type, need, what)) : nullptr;
}

// Ends a list that takes no options.
bool no_options(Args &a) {
  if (a.ok() && a.next_option() != 0) a.fail(kMajorViolation, "The list takes no options.");
  return a.ok();
}

// ---- ARMA series ----

template <class R> jixnum_value arma(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 5, 5);
  int64_t n = 0, p = 0, q = 0;
  if (a.ok()) n = a.integer(0), p = a.integer(1), q = a.integer(3);
  if (a.ok() && (n < 0 || n > kMaxCount || p < 0 || p > kMaxCount || q < 0 || q > kMaxCount))
    bad(a, "The length N and the orders P and Q must not be negative.");
  const R *ar = p > 0 ? fixed_array<const R>(a, 2, real_code<R>(), p, "the AR coefficients") : nullptr;
  const R *ma = q > 0 ? fixed_array<const R>(a, 4, real_code<R>(), q, "the MA coefficients") : nullptr;
  Pending out, constant, variance, noise_in, start, ar_lags, ma_lags, noise_out;
  bool inverse = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = take(a); break;
      case 20430: inverse = true; break;
      case 25015: constant = take(a); break;
      case 25025: variance = take(a); break;
      case 25030: noise_in = take(a); break;
      case 25050: start = take(a); break;
      case 25060: ar_lags = take(a); break;
      case 25070: ma_lags = take(a); break;
      case 25080: noise_out = take(a); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !out.given()) a.fail(kOptionalArgNull, "Option 14280 (the series) is required.");
  const int32_t rc = real_code<R>();
  // the lags: 1..p and 1..q unless given
  std::vector<int64_t> lag_ar(static_cast<size_t>(a.ok() ? p : 0)), lag_ma(static_cast<size_t>(a.ok() ? q : 0));
  std::iota(lag_ar.begin(), lag_ar.end(), int64_t{1});
  std::iota(lag_ma.begin(), lag_ma.end(), int64_t{1});
  const auto read_lags = [&](const Pending &pending, std::vector<int64_t> &lags, const char *what) {
    const int64_t count = static_cast<int64_t>(lags.size());
    const int64_t *given = count > 0 ? resolve<const int64_t>(a, pending, JIXNUM_T_LONG64, count, what) : nullptr;
    for (int64_t i = 0; given && i < count; ++i) {
      if (given[i] < 1 || given[i] > kMaxLag) {
        bad(a, "A lag must lie in 1 .. 2^20.");
        return;
      }
      lags[static_cast<size_t>(i)] = given[i];
    }
  };
  read_lags(ar_lags, lag_ar, "the AR lags");
  read_lags(ma_lags, lag_ma, "the MA lags");
  if (!a.ok()) return jixnum_none();
  const int64_t mp = lag_ar.empty() ? 0 : *std::max_element(lag_ar.begin(), lag_ar.end());
  const int64_t mq = lag_ma.empty() ? 0 : *std::max_element(lag_ma.begin(), lag_ma.end());
  R *w = resolve<R>(a, out, rc, n, "the series");
  const R *c_in = resolve<const R>(a, constant, rc, 1, "the constant");
  const R *var_in = resolve<const R>(a, variance, rc, 1, "the noise variance");
  const R *a_in = resolve<const R>(a, noise_in, rc, mq + n, "the noise");
  const R *w0 = mp > 0 ? resolve<const R>(a, start, rc, mp, "the starting values") : nullptr;
  R *a_out = resolve<R>(a, noise_out, rc, mq + n, "the noise out");
  if (!a.ok()) return jixnum_none();
  const double c = c_in ? static_cast<double>(*c_in) : 0.0;
  const double var = var_in ? static_cast<double>(*var_in) : 1.0;
  if (!std::isfinite(c) || !(var > 0) || !std::isfinite(var)) {
    bad(a, "The constant must be finite and the noise variance positive.");
    return jixnum_none();
  }
  double sum_ar = 0;
  for (int64_t i = 0; i < p; ++i) sum_ar += static_cast<double>(ar[i]);
  if (mp > 0 && !w0 && sum_ar == 1) {
    bad(a, "The AR coefficients sum to 1: the starting values (25050) must be given.");
    return jixnum_none();
  }
  // x[mp + t - 1] = w_t and e[mq + t - 1] = a_t for t from 1 - mp (1 - mq) on
  std::vector<double> x(static_cast<size_t>(mp + n)), e(static_cast<size_t>(mq + n));
  const double mean = mp > 0 && !w0 ? c / (1 - sum_ar) : 0;
  for (int64_t i = 0; i < mp; ++i) x[static_cast<size_t>(i)] = w0 ? static_cast<double>(w0[i]) : mean;
  const double sd = std::sqrt(var);
  for (size_t i = 0; i < e.size(); ++i) e[i] = a_in ? static_cast<double>(a_in[i]) : sd * random_normal(inverse);
  for (int64_t t = 0; t < n; ++t) {
    double v = c + e[static_cast<size_t>(mq + t)];
    for (int64_t i = 0; i < p; ++i) v += static_cast<double>(ar[i]) * x[static_cast<size_t>(mp + t - lag_ar[i])];
    for (int64_t j = 0; j < q; ++j) v -= static_cast<double>(ma[j]) * e[static_cast<size_t>(mq + t - lag_ma[j])];
    x[static_cast<size_t>(mp + t)] = v;
    w[t] = static_cast<R>(v);
  }
  if (a_out)
    for (size_t i = 0; i < e.size(); ++i) a_out[i] = static_cast<R>(e[i]);
  return jixnum_none();
}

// ---- order statistics ----

template <class R, bool kNormal> jixnum_value order_statistics(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 3, 3);
  int64_t n = 0, first = 0, last = 0;
  if (a.ok()) n = a.integer(0), first = a.integer(1), last = a.integer(2);
  if (a.ok() && !(first >= 1 && first <= last && last <= n && n <= kMaxCount))
    bad(a, "The order statistics FIRST..LAST must lie in 1 .. N, FIRST <= LAST.");
  R *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280)
      out = option_array<R>(a, last - first + 1, "the order statistics");
    else
      a.unknown_option(code);
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the order statistics) is required.");
  if (!a.ok()) return jixnum_none();
  // U(first) is beta(first, n - first + 1); given U(k - 1) = u, the other
  // n - k + 1 values are uniform on (u, 1) and U(k) is their least.
  double u = gsl_ran_beta(random_bridge(), static_cast<double>(first), static_cast<double>(n - first + 1));
  for (int64_t k = first; k <= last; ++k) {
    if (k > first) {
      const double m = static_cast<double>(n - k + 1);
      u += (1 - u) * -std::expm1(std::log(random_uniform()) / m);
    }
    const double v = kNormal ? gsl_cdf_ugaussian_Pinv(u) : u;
    out[k - first] = static_cast<R>(v);
  }
  return jixnum_none();
}

// ---- the generators' tables ----

// The words of a getting export: a null address, then the table through
// 14280, of a type that type_ok accepts (else of `type`, which is set to
// the type taken).
template <class Check> void *table_out(Args &a, int32_t &type, int64_t need, Check &&type_ok) {
  const jixnum_word *w = a.ok() ? a.word(0) : nullptr;
  if (w && (w->kind != JIXNUM_PTR || w->v.p))
    a.fail(kMajorViolation, "The first word must be a null address: the table is written through option 14280.");
  void *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code != 14280) {
      a.unknown_option(code);
      break;
    }
    const jixnum_word *t = a.word(a.cursor());
    if (t && type_ok(t->type)) type = t->type;
    out = a.array(a.cursor(), type, need, "the table");
    a.skip(1);
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the table) is required.");
  return a.ok() ? out : nullptr;
}

bool generator_in_use(Args &a, bool gfsr) {
  const int g = random_generator();
  const bool fits = gfsr ? g == 7 : g == 2 || g == 4 || g == 6;
  if (!fits)
    a.fail(kInvalidOptionValue,
           gfsr ? "The GFSR table belongs to generator 7; generator %d is in use."
                : "The shuffle table belongs to generators 2, 4 and 6; generator %d is in use.",
           g);
  return a.ok();
}

jixnum_value gfsr_set(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  const int64_t *in = fixed_array<const int64_t>(a, 0, JIXNUM_T_LONG64, kGfsrTableWords, "the table");
  if (!no_options(a) || !generator_in_use(a, true)) return jixnum_none();
  bool fits = in[0] >= 0 && in[0] <= 16383;
  for (int64_t i = 1; fits && i < kGfsrTableWords; ++i) fits = in[i] >= 0 && in[i] <= 0xffffffffLL;
  if (!fits)
    bad(a, "The table's position must lie in 0 .. 16383 and its words in 0 .. 2^32 - 1.");
  else if (!gfsr_table_set(in))
    a.fail(kInvalidOptionValue, "The GFSR generator's state cannot be reached.");
  return jixnum_none();
}

jixnum_value gfsr_get(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  int32_t type = JIXNUM_T_LONG64;
  auto *out = static_cast<int64_t *>(table_out(a, type, kGfsrTableWords, [](int32_t) { return false; }));
  if (!out || !generator_in_use(a, true)) return jixnum_none();
  if (!gfsr_table_get(out)) a.fail(kInvalidOptionValue, "The GFSR generator's state cannot be reached.");
  return jixnum_none();
}

// The shuffle table's type: DOUBLE, or FLOAT in the single export.
template <class R> bool shuffle_type(int32_t t) {
  return t == JIXNUM_T_DOUBLE || (std::is_same_v<R, float> && t == JIXNUM_T_FLOAT);
}

template <class R> jixnum_value shuffle_set(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  const jixnum_word *w = a.ok() ? a.word(0) : nullptr;
  const int32_t type = w && shuffle_type<R>(w->type) ? w->type : JIXNUM_T_DOUBLE;
  const void *in = w ? a.array(0, type, kShuffleTableWords, "the table") : nullptr;
  if (!no_options(a) || !generator_in_use(a, false)) return jixnum_none();
  int64_t table[kShuffleTableWords];
  for (int i = 0; i < kShuffleTableWords; ++i) {
    const double v = type == JIXNUM_T_FLOAT ? static_cast<const float *>(in)[i] : static_cast<const double *>(in)[i];
    if (!(v >= 1 && v <= kModulus - 1) || v != std::floor(v)) {
      bad(a, "The shuffle table's values must be integers in 1 .. 2^31 - 2.");
      return jixnum_none();
    }
    table[i] = static_cast<int64_t>(v);
  }
  shuffle_table_set(table);
  return jixnum_none();
}

template <class R> jixnum_value shuffle_get(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  int32_t type = JIXNUM_T_DOUBLE;
  void *out = table_out(a, type, kShuffleTableWords, shuffle_type<R>);
  if (!out || !generator_in_use(a, false)) return jixnum_none();
  int64_t table[kShuffleTableWords];
  shuffle_table_get(table);
  for (int i = 0; i < kShuffleTableWords; ++i) {
    if (type == JIXNUM_T_FLOAT)
      static_cast<float *>(out)[i] = static_cast<float>(table[i]);
    else
      static_cast<double *>(out)[i] = static_cast<double>(table[i]);
  }
  return jixnum_none();
}

// ---- two-way tables ----

jixnum_value table_2way(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 4, 4);
  int64_t r = 0, c = 0;
  if (a.ok()) r = a.integer(0), c = a.integer(1);
  if (a.ok() && (r < 1 || c < 1 || r > kMaxCount || c > kMaxCount || r > kMaxCount / c))
    bad(a, "The numbers of rows and columns must be positive.");
  const int64_t *rows = fixed_array<const int64_t>(a, 2, JIXNUM_T_LONG64, r, "the row totals");
  const int64_t *cols = fixed_array<const int64_t>(a, 3, JIXNUM_T_LONG64, c, "the column totals");
  int64_t *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280)
      out = option_array<int64_t>(a, r * c, "the table", JIXNUM_T_LONG64);
    else
      a.unknown_option(code);
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the table) is required.");
  if (!a.ok()) return jixnum_none();
  int64_t total = 0, col_total = 0;
  bool fits = true;
  for (int64_t i = 0; i < r && fits; ++i) fits = rows[i] >= 0 && (total += rows[i]) < kModulus;
  for (int64_t j = 0; j < c && fits; ++j) fits = cols[j] >= 0 && (col_total += cols[j]) < kModulus;
  if (!fits || total != col_total) {
    bad(a, "The totals must not be negative, must sum to less than 2^31 and rows and columns to the same total.");
    return jixnum_none();
  }
  // Row i takes its total from the items of the columns still left: cell j
  // is hypergeometric given the row's rest and the columns after j.
  std::vector<int64_t> left(cols, cols + c);
  int64_t pool = total;
  for (int64_t i = 0; i < r; ++i) {
    int64_t need = rows[i], rest = pool;
    for (int64_t j = 0; j < c; ++j) {
      int64_t &have = left[static_cast<size_t>(j)];
      rest -= have;
      int64_t x = need;
      if (j + 1 < c && i + 1 < r)
        x = need == 0 ? 0
                      : static_cast<int64_t>(gsl_ran_hypergeometric(random_bridge(), static_cast<unsigned>(have),
                                                                    static_cast<unsigned>(rest),
                                                                    static_cast<unsigned>(need)));
      else if (i + 1 == r)
        x = have;
      out[i * c + j] = x;
      have -= x;
      need -= x;
    }
    pool -= rows[i];
  }
  return jixnum_none();
}

// ---- resampling from data ----

template <class R> jixnum_value from_data(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 5, 5);
  int64_t nsamp = 0, d = 0, n = 0, k = 0;
  if (a.ok()) nsamp = a.integer(0), d = a.integer(1), n = a.integer(2), k = a.integer(4);
  if (a.ok() && (nsamp < 0 || d < 1 || n < 1 || d > kMaxCount / n || nsamp > kMaxCount / d || k < 1 || k > n))
    bad(a, "NSAMP must not be negative, the dimension and the rows must be positive and K lie in 1 .. rows.");
  const R *x = fixed_array<const R>(a, 3, real_code<R>(), n * d, "the data");
  R *out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 14280)
      out = option_array<R>(a, nsamp * d, "the values");
    else
      a.unknown_option(code);
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the values) is required.");
  if (!a.ok()) return jixnum_none();
  for (int64_t i = 0; i < n * d; ++i)
    if (!std::isfinite(static_cast<double>(x[i]))) {
      bad(a, "The data must be finite.");
      return jixnum_none();
    }
  // the neighbours of each row, found when the row is first drawn and kept
  // while they take little room
  const bool keep = n <= kKeptNeighbours / k;
  std::vector<std::vector<int64_t>> near(static_cast<size_t>(keep ? n : 1));
  std::vector<double> dist(static_cast<size_t>(n)), mean(static_cast<size_t>(d));
  std::vector<int64_t> order(static_cast<size_t>(n));
  const double half = std::sqrt(3.0 * static_cast<double>(k - 1)) / static_cast<double>(k);
  const double centre = 1.0 / static_cast<double>(k);
  for (int64_t s = 0; s < nsamp; ++s) {
    const int64_t row = static_cast<int64_t>(gsl_rng_uniform_int(random_bridge(), static_cast<unsigned long>(n)));
    std::vector<int64_t> &nb = near[static_cast<size_t>(keep ? row : 0)];
    if (nb.empty() || !keep) {
      for (int64_t j = 0; j < n; ++j) {
        double sum = 0;
        for (int64_t t = 0; t < d; ++t) {
          const double diff = static_cast<double>(x[j * d + t]) - static_cast<double>(x[row * d + t]);
          sum += diff * diff;
        }
        dist[static_cast<size_t>(j)] = sum;
      }
      std::iota(order.begin(), order.end(), int64_t{0});
      std::partial_sort(order.begin(), order.begin() + k, order.end(), [&](int64_t p, int64_t q) {
        const double dp = dist[static_cast<size_t>(p)], dq = dist[static_cast<size_t>(q)];
        return dp < dq || (dp == dq && p < q);
      });
      nb.assign(order.begin(), order.begin() + k);
    }
    std::fill(mean.begin(), mean.end(), 0.0);
    for (int64_t j : nb)
      for (int64_t t = 0; t < d; ++t) mean[static_cast<size_t>(t)] += static_cast<double>(x[j * d + t]);
    for (double &m : mean) m /= static_cast<double>(k);
    std::vector<double> y(mean);
    for (int64_t j : nb) {
      const double u = centre - half + 2 * half * random_uniform();
      for (int64_t t = 0; t < d; ++t)
        y[static_cast<size_t>(t)] += u * (static_cast<double>(x[j * d + t]) - mean[static_cast<size_t>(t)]);
    }
    for (int64_t t = 0; t < d; ++t) out[s * d + t] = static_cast<R>(y[static_cast<size_t>(t)]);
  }
  return jixnum_none();
}

// ---- samples without replacement ----

template <class R> jixnum_value sample(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 4, 4);
  int64_t n = 0, d = 0, nsamp = 0;
  if (a.ok()) n = a.integer(0), d = a.integer(1), nsamp = a.integer(3);
  if (a.ok() && (n < 0 || d < 1 || nsamp < 1 || n > kMaxCount / d || nsamp > kMaxCount / d))
    bad(a, "The rows must not be negative, the columns and the sample size must be positive.");
  const R *pop = n > 0 ? fixed_array<const R>(a, 2, real_code<R>(), n * d, "the population") : nullptr;
  R *out = nullptr;
  int64_t *npop = nullptr, *index = nullptr;
  bool first = false, further = false;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, nsamp * d, "the sample"); break;
      case 40008:
      case 40009:
        (code == 40008 ? first : further) = true;
        npop = option_array<int64_t>(a, 1, "the rows seen", JIXNUM_T_LONG64);
        if (a.ok()) index = option_array<int64_t>(a, nsamp, "the sampled rows", JIXNUM_T_LONG64);
        if (a.ok() && code == 40009) out = option_array<R>(a, nsamp * d, "the sample");
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && first && further)
    bad(a, "Options 40008 (a first call) and 40009 (a further call) exclude each other.");
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the sample) is required.");
  if (a.ok() && !first && !further && n < nsamp) bad(a, "The sample cannot be larger than the population.");
  if (!a.ok()) return jixnum_none();
  int64_t seen = 0;
  if (further) {
    seen = *npop;
    bool fits = seen >= 0 && seen <= kMaxCount - n;
    for (int64_t i = 0; fits && i < std::min(seen, nsamp); ++i) fits = index[i] >= 1 && index[i] <= seen;
    if (!fits) {
      bad(a, "The rows seen and the sampled rows of the earlier calls do not fit together.");
      return jixnum_none();
    }
  }
  // the reservoir: row t (0-based over all calls) fills slot t while there
  // are free slots, then replaces slot j when j, uniform in 0..t, is a slot
  for (int64_t i = 0; i < n; ++i) {
    const int64_t t = seen + i;
    int64_t slot = t;
    if (t >= nsamp) {
      slot = static_cast<int64_t>(gsl_rng_uniform_int(random_bridge(), static_cast<unsigned long>(t + 1)));
      if (slot >= nsamp) continue;
    }
    std::memcpy(out + slot * d, pop + i * d, static_cast<size_t>(d) * sizeof(R));
    if (index) index[slot] = t + 1;
  }
  if (npop) *npop = seen + n;
  if (first)
    for (int64_t i = n; i < nsamp; ++i) index[i] = 0;
  return jixnum_none();
}

// ---- orthogonal and correlation matrices ----

// Turns c (n x n, symmetric, trace n) by plane rotations until its diagonal
// is 1, turning the rows of p alike (c = p diag p' stays true).
void unit_diagonal(std::vector<double> &c, std::vector<double> &p, int64_t n) {
  auto at = [n](std::vector<double> &m, int64_t i, int64_t j) -> double & {
    return m[static_cast<size_t>(i * n + j)];
  };
  const double tol = 64 * std::numeric_limits<double>::epsilon();
  for (int64_t i = 0; i < n; ++i) {
    const double ai = at(c, i, i) - 1;
    if (std::fabs(ai) <= tol) continue;
    int64_t j = -1;
    for (int64_t k = i + 1; k < n && j < 0; ++k) {
      const double ak = at(c, k, k) - 1;
      if (std::fabs(ak) > tol && (ai < 0) != (ak < 0)) j = k;
    }
    if (j < 0) continue;  // only rounding is left
    const double a = at(c, i, i), b = at(c, j, j), d = at(c, i, j);
    // t = s / c solves t^2 (b - 1) - 2 t d + (a - 1) = 0, the root that does
    // not cancel
    const double root = std::sqrt(d * d - (a - 1) * (b - 1));
    const double t = (a - 1) / (d + (d < 0 ? -root : root));
    const double cs = 1 / std::sqrt(1 + t * t), sn = t * cs;
    for (int64_t k = 0; k < n; ++k) {  // columns i and j
      const double ki = at(c, k, i), kj = at(c, k, j);
      at(c, k, i) = cs * ki - sn * kj;
      at(c, k, j) = sn * ki + cs * kj;
    }
    for (int64_t k = 0; k < n; ++k) {  // rows i and j
      const double ik = at(c, i, k), jk = at(c, j, k);
      at(c, i, k) = cs * ik - sn * jk;
      at(c, j, k) = sn * ik + cs * jk;
      const double pi = at(p, i, k), pj = at(p, j, k);
      at(p, i, k) = cs * pi - sn * pj;
      at(p, j, k) = sn * pi + cs * pj;
    }
    at(c, i, i) = 1;
  }
}

template <class R> jixnum_value orthogonal(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  const int64_t n = a.ok() ? a.integer(0) : 0;
  if (a.ok() && (n < 1 || n > kMaxOrder)) bad(a, "The order N must lie in 1 .. 4096.");
  R *out = nullptr, *p_out = nullptr;
  const R *eigen = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, n * n, "the matrix"); break;
      case 11300: p_out = option_array<R>(a, n * n, "the orthogonal matrix"); break;
      case 10180: eigen = option_array<R>(a, n, "the eigenvalues"); break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the matrix) is required.");
  if (!a.ok()) return jixnum_none();
  std::vector<double> lambda;
  if (eigen) {
    double sum = 0;
    bool fits = true;
    for (int64_t i = 0; i < n; ++i) {
      const double v = static_cast<double>(eigen[i]);
      fits = fits && v >= 0 && std::isfinite(v);
      sum += v;
      lambda.push_back(v);
    }
    const double tol = static_cast<double>(n) * std::sqrt(static_cast<double>(std::numeric_limits<R>::epsilon()));
    if (!fits || !(std::fabs(sum - static_cast<double>(n)) <= tol)) {
      bad(a, "The eigenvalues must not be negative and must sum to N.");
      return jixnum_none();
    }
    for (double &v : lambda) v *= static_cast<double>(n) / sum;
  }
  const size_t nn = static_cast<size_t>(n * n);
  std::vector<double> q(nn), tau(static_cast<size_t>(n));
  for (double &v : q) v = random_normal(false);
  const lapack_int ln = static_cast<lapack_int>(n);
  if (LAPACKE_dgeqrf(LAPACK_ROW_MAJOR, ln, ln, q.data(), ln, tau.data()) != 0) {
    a.fail(kInvalidOptionValue, "The QR factorisation failed.");
    return jixnum_none();
  }
  std::vector<double> sign(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) sign[static_cast<size_t>(j)] = q[static_cast<size_t>(j * n + j)] < 0 ? -1.0 : 1.0;
  if (LAPACKE_dorgqr(LAPACK_ROW_MAJOR, ln, ln, ln, q.data(), ln, tau.data()) != 0) {
    a.fail(kInvalidOptionValue, "The QR factorisation failed.");
    return jixnum_none();
  }
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j) q[static_cast<size_t>(i * n + j)] *= sign[static_cast<size_t>(j)];
  std::vector<double> result = q;
  if (eigen) {
    // c = q diag q', then rotated; the rows of q (as p) follow
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) {
        double s = 0;
        for (int64_t k = 0; k < n; ++k)
          s += q[static_cast<size_t>(i * n + k)] * lambda[static_cast<size_t>(k)] *
               q[static_cast<size_t>(j * n + k)];
        result[static_cast<size_t>(i * n + j)] = result[static_cast<size_t>(j * n + i)] = s;
      }
    unit_diagonal(result, q, n);
    for (int64_t i = 0; i < n; ++i) {
      result[static_cast<size_t>(i * n + i)] = 1;
      for (int64_t j = 0; j < i; ++j) {
        const double s = 0.5 * (result[static_cast<size_t>(i * n + j)] + result[static_cast<size_t>(j * n + i)]);
        result[static_cast<size_t>(i * n + j)] = result[static_cast<size_t>(j * n + i)] = s;
      }
    }
  }
  for (size_t i = 0; i < nn; ++i) out[i] = static_cast<R>(result[i]);
  if (p_out)
    for (size_t i = 0; i < nn; ++i) p_out[i] = static_cast<R>(q[i]);
  return jixnum_none();
}

}  // namespace

#define JIXNUM_RANDGEN_PAIR(dbl, single, fn) \
  extern "C" jixnum_value single(const jixnum_list *l) { return fn<float>(l, #single); } \
  extern "C" jixnum_value dbl(const jixnum_list *l) { return fn<double>(l, #dbl); }

JIXNUM_RANDGEN_PAIR(imsls_20073, imsls_20072, arma)
JIXNUM_RANDGEN_PAIR(imsls_20422, imsls_20421, shuffle_set)
JIXNUM_RANDGEN_PAIR(imsls_20420, imsls_20419, shuffle_get)
JIXNUM_RANDGEN_PAIR(imsls_20414, imsls_20413, from_data)
JIXNUM_RANDGEN_PAIR(imsls_20430, imsls_20429, sample)
JIXNUM_RANDGEN_PAIR(imsls_20412, imsls_20411, orthogonal)
#undef JIXNUM_RANDGEN_PAIR

extern "C" jixnum_value imsls_20426(const jixnum_list *l) {
  return order_statistics<double, false>(l, "imsls_20426");
}
extern "C" jixnum_value imsls_20425(const jixnum_list *l) {
  return order_statistics<float, false>(l, "imsls_20425");
}
extern "C" jixnum_value imsls_20424(const jixnum_list *l) {
  return order_statistics<double, true>(l, "imsls_20424");
}
extern "C" jixnum_value imsls_20423(const jixnum_list *l) { return order_statistics<float, true>(l, "imsls_20423"); }
extern "C" jixnum_value imsls_20458(const jixnum_list *l) { return gfsr_set(l, "imsls_20458"); }
extern "C" jixnum_value imsls_20457(const jixnum_list *l) { return gfsr_get(l, "imsls_20457"); }
extern "C" jixnum_value imsls_20462(const jixnum_list *l) { return table_2way(l, "imsls_20462"); }
