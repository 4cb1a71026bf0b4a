// Exact and nonparametric tests of the statistics library: Fisher's exact
// test of independence in r x c tables (by a network over the columns and
// by complete enumeration), Friedman's test, tie statistics, the Cox-Stuart
// sign tests for trend, the Jonckheere-Terpstra test for ordered
// alternatives, Noether's test of cyclical trend and Cochran's Q.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; all
// arithmetic is done in double. Real values after option codes are DBL in
// both. Values within the fuzz of their neighbour in sorted order are tied
// (ties chain: a, a + 0.6 fuzz, a + 1.2 fuzz form one group).
//
//   export                   fixed words               options
//   imsls_20249, 20250       INT nrow, INT ncol, PTR   20610 PTR (R, 1) out: the probability of
//   (Fisher, network)        table (R, nrow*ncol, row        the observed table (written under
//                            order, counts: integers         20660 only)
//                            >= 0)                     20620 PTR (R, 1) out: the sum of the
//                                                            probabilities of all tables with
//                                                            the observed margins (1 up to
//                                                            rounding)
//                                                      20650 DBL tol, DBL, DBL: a table counts as
//                                                            no more probable than the
//                                                            observed one when its probability
//                                                            is at most p_obs * (1 + tol) (tol
//                                                            <= 0: 1e-7); the other two are
//                                                            accepted
//                                                      20640 INT most past-path values held at
//                                                            once (<= 0: 10^7), INT, INT
//                                                            accepted, PTR (LONG64, 1) out:
//                                                            the largest number held. More
//                                                            than allowed: fatal 220.
//                                                      20660 switch: write 20610
//                            -> R the p-value: the total probability of the tables with the
//                            observed margins that are no more probable than the observed
//                            one. Rows and columns are taken as they are (an empty one is
//                            allowed); a table with fewer than two rows or columns is refused
//                            (109), a count that is negative or not an integer is fatal
//                            11140. The network walks the columns in order; its nodes are the
//                            multisets of the row totals still to be filled, each holding
//                            the distinct probabilities of the paths that reach it.
//   imsls_20247, 20248       as 20249                  20610 PTR (R, 1) out: the probability of
//   (Fisher, enumeration)                                    the observed table
//                                                      20620 PTR (R, 1) out: as 20249
//                                                      20630 PTR (R, 1) out: the number of
//                                                            tables with the observed margins
//                            -> R the p-value, by listing every table (tol 1e-7); more than
//                            10^8 tables: fatal 220
//   imsls_20314, 20315       INT nb blocks, INT k      11870 DBL fuzz (>= 0, else fatal 11120)
//   (Friedman)               treatments, PTR x (R,     10070 DBL alpha of the least significant
//                            nb*k, block i in                difference (0 < alpha < 1)
//                            elements i*k .. i*k+k-1)  11230 PTR (R, k) out: the treatments'
//                                                            rank sums
//                                                      14810 PTR (R, 5) out: Friedman's T
//                                                            (average ranks, ties corrected),
//                                                            its chi^2 p-value (k - 1 df), the
//                                                            F statistic (b - 1) T / (b (k -
//                                                            1) - T), its p-value (k - 1, (b -
//                                                            1)(k - 1) df), the sum of squared
//                                                            ranks A
//                                                      30016 PTR (R, 1) out: the least
//                                                            significant difference of two
//                                                            rank sums, t(1 - alpha / 2, (b -
//                                                            1)(k - 1)) sqrt(2 (b A - sum R^2)
//                                                            / ((b - 1)(k - 1)))
//                            -> R the chi^2 p-value. A block with a NaN is left out (b counts
//                            the others); fewer than two blocks or treatments: fatal 11072.
//   imsls_20330, 20331       INT n, PTR x (R, n)       14280 PTR (R, 4) out: over the tie groups
//   (tie statistics)                                         of sizes t: sum t(t-1)/2, sum
//                                                            t(t-1)(t+1)/12, sum t(t-1)(2t+5),
//                                                            sum t(t-1)(t-2)
//                                                      11870 DBL fuzz (>= 0)
//                            -> NONE. NaN values are left out.
//   imsls_20334, 20335       INT n, PTR x (R, n)       14280 PTR (R, 6) out: N+, N- (pairs rising
//   (Cox-Stuart)                                             and falling by more than the
//                                                            fuzz), the tied pairs, the p-value
//                                                            for an upward trend P(B >= N+),
//                                                            for a downward one P(B <= N+) (B
//                                                            binomial(N+ + N-, 1/2)), the
//                                                            two-sided 2 min (capped at 1)
//                                                      11870 DBL fuzz (>= 0)
//                                                      13440 PTR (R, 1) out: NaN values left out
//                                                      14810 PTR (R, 2) out: the mean and
//                                                            standard deviation of N+ under the
//                                                            null hypothesis
//                                                      30017 INT kind, INT k: kind 0 the trend in
//                                                            location (default), 1 in
//                                                            dispersion: the ranges of the
//                                                            consecutive groups of k >= 2
//                                                            values (a short last group left
//                                                            out) are tested for a trend in
//                                                            location
//                            -> NONE. The series of m values is paired as (x[i], x[i + c]),
//                            c = ceil(m / 2), i < m - c (an odd middle value is left out).
//                            Fewer than two values: fatal 11072.
//   imsls_20322, 20323       INT k samples, PTR n      14280 PTR (R, 6) out: J (pairs of a
//   (Jonckheere-Terpstra)    (LONG64, k) sizes, PTR x        sample and a later one where the
//   imsls_20318, 20319       (R, sum n) the samples          later value is larger, ties 1/2),
//   (the same with a fuzz)   one after the other             its mean and variance (ties
//                                                            corrected), z = (J - mean) / sd,
//                                                            the p-values for increasing (1 -
//                                                            Phi(z)) and decreasing (Phi(z))
//                                                            alternatives
//                                                      11870 DBL fuzz (20318, 20319 only)
//                            -> NONE. NaN values are left out. k < 2 or a size < 0: 109.
//   imsls_20328, 20329       INT n, PTR x (R, n)       14280 PTR (R, 5) out: the triples tested,
//   (Noether)                                                the monotone ones M, the triples
//                                                            left out for a tie, the p-value
//                                                            for too many monotone triples (a
//                                                            trend) P(B >= M) and for too few
//                                                            (a cycle) P(B <= M), B binomial(m,
//                                                            1/3)
//                                                      11870 DBL fuzz (>= 0)
//                                                      13440 PTR (R, 1) out: NaN values left out
//                                                      14810 PTR (R, 2) out: the mean and
//                                                            standard deviation of M under the
//                                                            null hypothesis
//                            -> NONE. The triples are (x[3i], x[3i+1], x[3i+2]) of the values
//                            that are not NaN.
//   imsls_20360, 20361       INT n, INT k, PTR x (R,   20600 PTR (R, 1) out: Q
//   (Cochran's Q)            n*k, subject i in
//                            elements i*k .. i*k+k-1,
//                            each 0 or 1)
//                            -> R the p-value (chi^2, k - 1 df); NaN when every subject has
//                            the same answer throughout. A value other than 0 or 1: fatal
//                            40077.
#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

#include "numlib_common.hpp"
#include "real_option.hpp"
#include "stat_export.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kWorkspace = 220;       // STAT_WORKSPACE_ERROR
constexpr int64_t kNegativeFuzz = 11120;  // STAT_NEGATIVE_FUZZ
constexpr int64_t kBadTable = 11140;      // STAT_TABLE_VALUES_GT_0
constexpr int64_t kNotBinary = 40077;     // STAT_INVALID_BINARY_VALUE
constexpr double kMostTables = 1e8;       // the enumeration stops there

bool fuzz_ok(Args &a, ExportCall &call, double fuzz) {
  if (!a.ok()) return false;
  if (fuzz >= 0) return true;
  call.report_once(JIXNUM_ERR_FATAL, kNegativeFuzz, "The fuzz must not be negative.");
  return false;
}

// The sizes of the tie groups of v (sorted in place), ties chained.
std::vector<double> tie_groups(std::vector<double> &v, double fuzz) {
  std::sort(v.begin(), v.end());
  std::vector<double> t;
  for (size_t i = 0; i < v.size();) {
    size_t j = i + 1;
    while (j < v.size() && v[j] - v[j - 1] <= fuzz) ++j;
    t.push_back(static_cast<double>(j - i));
    i = j;
  }
  return t;
}

// Average ranks (1-based) of v with ties chained within the fuzz.
std::vector<double> ranks(const std::vector<double> &v, double fuzz) {
  std::vector<size_t> order(v.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && v[order[j]] - v[order[j - 1]] <= fuzz) ++j;
    const double avg = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
    for (size_t m = i; m < j; ++m) r[order[m]] = avg;
    i = j;
  }
  return r;
}

double binom_upper(double k, double n, double p) {
  return k <= 0 ? 1.0 : gsl_cdf_binomial_Q(static_cast<unsigned>(k - 1), p, static_cast<unsigned>(n));
}
double binom_lower(double k, double n, double p) {
  return gsl_cdf_binomial_P(static_cast<unsigned>(k), p, static_cast<unsigned>(n));
}

// ---- Fisher's exact test ----

struct Table {
  std::vector<int64_t> rows, cols;
  double log_obs = 0;  // log of the observed table's probability
  double log_c = 0;    // log(prod r! prod c! / N!)
};

template <class R> bool read_table(ExportCall &call, const R *t, int64_t nr, int64_t nc, Table &out) {
  out.rows.assign(static_cast<size_t>(nr), 0);
  out.cols.assign(static_cast<size_t>(nc), 0);
  double sum_log = 0;
  for (int64_t i = 0; i < nr; ++i)
    for (int64_t j = 0; j < nc; ++j) {
      const double v = static_cast<double>(t[i * nc + j]);
      if (!(v >= 0) || v != std::floor(v) || v > 1e9) {
        call.report_once(JIXNUM_ERR_FATAL, kBadTable, "The table's entries must be nonnegative integers.");
        return false;
      }
      out.rows[static_cast<size_t>(i)] += static_cast<int64_t>(v);
      out.cols[static_cast<size_t>(j)] += static_cast<int64_t>(v);
      sum_log += std::lgamma(v + 1);
    }
  int64_t n = 0;
  double lc = 0;
  for (int64_t r : out.rows) lc += std::lgamma(static_cast<double>(r) + 1), n += r;
  for (int64_t c : out.cols) lc += std::lgamma(static_cast<double>(c) + 1);
  lc -= std::lgamma(static_cast<double>(n) + 1);
  out.log_c = lc;
  out.log_obs = lc - sum_log;
  return true;
}

// One value of the network: the log of prod 1/n_ij! along a path and the
// number of paths with that value.
struct Past {
  double log_value;
  double paths;
};

// Every way of spreading `total` over the rows with room `room`, as the
// log of prod 1/n_i! and the room left.
void spread(const std::vector<int64_t> &room, size_t i, int64_t total, double log_value, std::vector<int64_t> &left,
            std::vector<std::pair<std::vector<int64_t>, double>> &out) {
  if (i + 1 == room.size()) {
    if (total > room[i]) return;
    left[i] = room[i] - total;
    out.push_back({left, log_value - std::lgamma(static_cast<double>(total) + 1)});
    return;
  }
  int64_t rest = 0;
  for (size_t m = i + 1; m < room.size(); ++m) rest += room[m];
  for (int64_t x = std::max<int64_t>(0, total - rest); x <= std::min(total, room[i]); ++x) {
    left[i] = room[i] - x;
    spread(room, i + 1, total - x, log_value - std::lgamma(static_cast<double>(x) + 1), left, out);
  }
}

// Merges values within a relative 1e-12 of each other (the paths add).
void merge(std::vector<Past> &v) {
  std::sort(v.begin(), v.end(), [](const Past &a, const Past &b) { return a.log_value < b.log_value; });
  std::vector<Past> m;
  for (const Past &p : v) {
    if (!m.empty() && p.log_value - m.back().log_value <= 1e-12) {
      m.back().paths += p.paths;
    } else {
      m.push_back(p);
    }
  }
  v.swap(m);
}

// The p-value and the total probability by the network; false when the
// workspace ran out.
bool network(const Table &t, double tol, int64_t limit, double &pvalue, double &total, int64_t &most) {
  std::map<std::vector<int64_t>, std::vector<Past>> stage;
  std::vector<int64_t> start = t.rows;
  std::sort(start.begin(), start.end());
  stage[start] = {{0.0, 1.0}};
  most = 1;
  for (int64_t c : t.cols) {
    std::map<std::vector<int64_t>, std::vector<Past>> next;
    int64_t held = 0;
    for (const auto &[room, pasts] : stage) {
      std::vector<std::pair<std::vector<int64_t>, double>> arcs;
      std::vector<int64_t> left(room.size());
      spread(room, 0, c, 0.0, left, arcs);
      for (auto &[to, arc] : arcs) {
        std::sort(to.begin(), to.end());
        std::vector<Past> &dst = next[to];
        for (const Past &p : pasts) dst.push_back({p.log_value + arc, p.paths});
      }
    }
    for (auto &[room, pasts] : next) {
      merge(pasts);
      held += static_cast<int64_t>(pasts.size());
    }
    most = std::max(most, held);
    if (held > limit) return false;
    stage.swap(next);
  }
  pvalue = total = 0;
  const double bound = t.log_obs + std::log1p(tol);
  for (const auto &[room, pasts] : stage)
    for (const Past &p : pasts) {
      const double lp = t.log_c + p.log_value, prob = p.paths * std::exp(lp);
      total += prob;
      if (lp <= bound) pvalue += prob;
    }
  return true;
}

// Every table with the margins, cell by cell in row order.
struct Enumeration {
  const Table &t;
  double bound;
  double pvalue = 0, total = 0, count = 0;
  std::vector<int64_t> col_left;
  bool too_many = false;
  void run(size_t i, size_t j, int64_t row_left, double log_value) {
    if (too_many) return;
    const size_t nr = t.rows.size(), nc = t.cols.size();
    if (i + 1 == nr) {  // the last row is what the columns leave
      double lv = log_value;
      for (size_t m = 0; m < nc; ++m) lv -= std::lgamma(static_cast<double>(col_left[m]) + 1);
      const double lp = t.log_c + lv, prob = std::exp(lp);
      total += prob, count += 1;
      if (lp <= bound) pvalue += prob;
      too_many = count > kMostTables;
      return;
    }
    if (j + 1 == nc) {  // the last cell of a row takes what the row has left
      if (row_left > col_left[j]) return;
      col_left[j] -= row_left;
      run(i + 1, 0, t.rows[i + 1], log_value - std::lgamma(static_cast<double>(row_left) + 1));
      col_left[j] += row_left;
      return;
    }
    int64_t later = 0;
    for (size_t m = j + 1; m < nc; ++m) later += col_left[m];
    for (int64_t x = std::max<int64_t>(0, row_left - later); x <= std::min(row_left, col_left[j]); ++x) {
      col_left[j] -= x;
      run(i, j + 1, row_left - x, log_value - std::lgamma(static_cast<double>(x) + 1));
      col_left[j] += x;
    }
  }
};

template <class R> jixnum_value fisher_export(const jixnum_list *list, const char *routine, bool by_network) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t nr = a.integer(0), nc = a.integer(1);
  if (a.ok() && (bad_count(nr, 2) || bad_count(nc, 2) || nr * nc > 0x7fffffff))
    a.fail(kInvalidOptionValue, "The table of %lld x %lld must have at least two rows and columns.",
           static_cast<long long>(nr), static_cast<long long>(nc));
  if (!a.ok()) return real_value<R>(kNaN);
  const R *tab = static_cast<const R *>(a.array(2, real_code<R>(), nr * nc, "the table"));
  R *p_obs = nullptr, *p_total = nullptr, *n_tables = nullptr;
  int64_t *used = nullptr;
  double tol = 0;
  int64_t limit = 0;
  bool want_obs = !by_network;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 20610: p_obs = option_array<R>(a, 1, "the probability of the table"); break;
      case 20620: p_total = option_array<R>(a, 1, "the total probability"); break;
      case 20630:
        if (by_network) {
          a.unknown_option(code);
          break;
        }
        n_tables = option_array<R>(a, 1, "the number of tables");
        break;
      case 20650:
        if (!by_network) {
          a.unknown_option(code);
          break;
        }
        tol = option_double(a);
        option_double(a), option_double(a);
        break;
      case 20640:
        if (!by_network) {
          a.unknown_option(code);
          break;
        }
        limit = a.integer(a.cursor());
        a.skip(3);
        used = static_cast<int64_t *>(a.array(a.cursor(), JIXNUM_T_LONG64, 1, "the workspace used"));
        a.skip(1);
        break;
      case 20660:
        if (!by_network) {
          a.unknown_option(code);
          break;
        }
        want_obs = true;
        break;
      default: a.unknown_option(code);
    }
  }
  if (!a.ok()) return real_value<R>(kNaN);
  Table t;
  if (!read_table(call, tab, nr, nc, t)) return real_value<R>(kNaN);
  if (!(tol > 0)) tol = 1e-7;
  if (limit <= 0) limit = 10000000;
  double pvalue = 0, total = 0;
  if (by_network) {
    int64_t most = 0;
    const bool ok = network(t, tol, limit, pvalue, total, most);
    put(used, most);
    if (!ok) {
      call.report_once(JIXNUM_ERR_FATAL, kWorkspace, "The network needs more room than the workspace allows.");
      return real_value<R>(kNaN);
    }
  } else {
    Enumeration e{t, t.log_obs + std::log1p(tol), 0, 0, 0, t.cols};
    e.run(0, 0, t.rows[0], 0.0);
    if (e.too_many) {
      call.report_once(JIXNUM_ERR_FATAL, kWorkspace, "The table has too many tables with its margins to list them.");
      return real_value<R>(kNaN);
    }
    pvalue = e.pvalue, total = e.total;
    put(n_tables, e.count);
  }
  pvalue = std::min(1.0, pvalue);
  if (want_obs) put(p_obs, std::exp(t.log_obs));
  put(p_total, total);
  return real_value<R>(pvalue);
}

// ---- Friedman ----

template <class R> jixnum_value friedman_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t nb = a.integer(0), k = a.integer(1);
  if (a.ok() && (bad_count(nb, 1) || bad_count(k, 1) || nb * k > 0x7fffffff))
    a.fail(kInvalidOptionValue, "NB = %lld and K = %lld must be positive.", static_cast<long long>(nb),
           static_cast<long long>(k));
  if (!a.ok()) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), nb * k, "the data"));
  double fuzz = 0, alpha = 0.05;
  R *sums = nullptr, *stats = nullptr, *lsd = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 11870: fuzz = option_double(a); break;
      case 10070: alpha = option_double(a); break;
      case 11230: sums = option_array<R>(a, k, "the rank sums"); break;
      case 14810: stats = option_array<R>(a, 5, "the statistics"); break;
      case 30016: lsd = option_array<R>(a, 1, "the least significant difference"); break;
      default: a.unknown_option(code);
    }
  }
  if (!fuzz_ok(a, call, fuzz)) return real_value<R>(kNaN);
  if (!(alpha > 0 && alpha < 1)) {
    a.fail(kInvalidOptionValue, "ALPHA must lie between 0 and 1.");
    return real_value<R>(kNaN);
  }
  const size_t K = static_cast<size_t>(k);
  std::vector<double> rs(K, 0), block(K);
  double A = 0, b = 0;
  for (int64_t i = 0; i < nb; ++i) {
    bool nan = false;
    for (size_t j = 0; j < K; ++j) {
      block[j] = static_cast<double>(x[static_cast<size_t>(i) * K + j]);
      nan = nan || std::isnan(block[j]);
    }
    if (nan) continue;
    const std::vector<double> r = ranks(block, fuzz);
    for (size_t j = 0; j < K; ++j) rs[j] += r[j], A += r[j] * r[j];
    b += 1;
  }
  if (b < 2 || k < 2) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "Friedman's test needs two complete blocks and two treatments.");
    return real_value<R>(kNaN);
  }
  const double kk = static_cast<double>(k), c1 = b * kk * (kk + 1) * (kk + 1) / 4;
  double s = 0, sr2 = 0;
  for (double r : rs) s += (r - b * (kk + 1) / 2) * (r - b * (kk + 1) / 2), sr2 += r * r;
  const double T = A > c1 ? (kk - 1) * s / (A - c1) : kNaN;
  const double p = std::isnan(T) ? kNaN : gsl_cdf_chisq_Q(T, kk - 1);
  const double d2 = (b - 1) * (kk - 1), den = b * (kk - 1) - T;
  const double F = den > 0 ? (b - 1) * T / den : std::numeric_limits<double>::infinity();
  const double pf = std::isnan(T) ? kNaN : (den > 0 ? gsl_cdf_fdist_Q(F, kk - 1, d2) : 0.0);
  for (size_t j = 0; j < K && sums; ++j) sums[j] = static_cast<R>(rs[j]);
  put_all(stats, {T, p, std::isnan(T) ? kNaN : F, pf, A});
  put(lsd, gsl_cdf_tdist_Qinv(alpha / 2, d2) * std::sqrt(2 * (b * A - sr2) / d2));
  return real_value<R>(p);
}

// ---- tie statistics ----

template <class R> jixnum_value ties_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (!count_ok(a, n)) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the data"));
  R *out = nullptr;
  double fuzz = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, 4, "the tie statistics"); break;
      case 11870: fuzz = option_double(a); break;
      default: a.unknown_option(code);
    }
  }
  if (!fuzz_ok(a, call, fuzz)) return jixnum_none();
  std::vector<double> v;
  for (int64_t i = 0; i < n; ++i)
    if (!std::isnan(static_cast<double>(x[i]))) v.push_back(static_cast<double>(x[i]));
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (double t : tie_groups(v, fuzz)) {
    s1 += t * (t - 1) / 2, s2 += t * (t - 1) * (t + 1) / 12, s3 += t * (t - 1) * (2 * t + 5),
        s4 += t * (t - 1) * (t - 2);
  }
  put_all(out, {s1, s2, s3, s4});
  return jixnum_none();
}

// ---- Cox-Stuart and Noether ----

template <class R> std::vector<double> present_values(const R *x, int64_t n, double &missing) {
  std::vector<double> v;
  missing = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(x[i]);
    if (std::isnan(d))
      missing += 1;
    else
      v.push_back(d);
  }
  return v;
}

template <class R> jixnum_value cox_stuart_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (!count_ok(a, n)) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the data"));
  R *out = nullptr, *nmiss = nullptr, *moments = nullptr;
  double fuzz = 0;
  int64_t kind = 0, group = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, 6, "the statistics"); break;
      case 11870: fuzz = option_double(a); break;
      case 13440: nmiss = option_array<R>(a, 1, "the missing values"); break;
      case 14810: moments = option_array<R>(a, 2, "the null moments"); break;
      case 30017:
        kind = a.integer(a.cursor());
        group = a.integer(a.cursor() + 1);
        a.skip(2);
        break;
      default: a.unknown_option(code);
    }
  }
  if (a.ok() && (kind < 0 || kind > 1 || (kind == 1 && group < 2)))
    a.fail(kInvalidOptionValue, "The test kind must be 0 or 1, the group size of a dispersion test at least 2.");
  if (!fuzz_ok(a, call, fuzz)) return jixnum_none();
  double missing = 0;
  std::vector<double> v = present_values(x, n, missing);
  put(nmiss, missing);
  if (kind == 1) {
    std::vector<double> ranges;
    for (size_t i = 0; i + static_cast<size_t>(group) <= v.size(); i += static_cast<size_t>(group)) {
      const auto [lo, hi] = std::minmax_element(v.begin() + static_cast<std::ptrdiff_t>(i),
                                                v.begin() + static_cast<std::ptrdiff_t>(i) + group);
      ranges.push_back(*hi - *lo);
    }
    v.swap(ranges);
  }
  if (v.size() < 2) {
    call.report_once(JIXNUM_ERR_FATAL, kTooFew, "The sign test for trend needs at least two values.");
    return jixnum_none();
  }
  const size_t m = v.size(), c = (m + 1) / 2;
  double up = 0, down = 0, ties = 0;
  for (size_t i = 0; i + c < m; ++i) {
    const double d = v[i + c] - v[i];
    if (std::fabs(d) <= fuzz)
      ties += 1;
    else if (d > 0)
      up += 1;
    else
      down += 1;
  }
  const double tot = up + down;
  const double p_up = binom_upper(up, tot, 0.5), p_down = binom_lower(up, tot, 0.5);
  put_all(out, {up, down, ties, p_up, p_down, std::min(1.0, 2 * std::min(p_up, p_down))});
  put_all(moments, {tot / 2, std::sqrt(tot) / 2});
  return jixnum_none();
}

template <class R> jixnum_value noether_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 2, 2);
  const int64_t n = a.integer(0);
  if (!count_ok(a, n)) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(1, real_code<R>(), n, "the data"));
  R *out = nullptr, *nmiss = nullptr, *moments = nullptr;
  double fuzz = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, 5, "the statistics"); break;
      case 11870: fuzz = option_double(a); break;
      case 13440: nmiss = option_array<R>(a, 1, "the missing values"); break;
      case 14810: moments = option_array<R>(a, 2, "the null moments"); break;
      default: a.unknown_option(code);
    }
  }
  if (!fuzz_ok(a, call, fuzz)) return jixnum_none();
  double missing = 0;
  const std::vector<double> v = present_values(x, n, missing);
  put(nmiss, missing);
  double tested = 0, monotone = 0, tied = 0;
  for (size_t i = 0; i + 3 <= v.size(); i += 3) {
    const double d1 = v[i + 1] - v[i], d2 = v[i + 2] - v[i + 1], d3 = v[i + 2] - v[i];
    if (std::fabs(d1) <= fuzz || std::fabs(d2) <= fuzz || std::fabs(d3) <= fuzz) {
      tied += 1;
      continue;
    }
    tested += 1;
    if ((d1 > 0) == (d2 > 0)) monotone += 1;
  }
  const double p_many = tested > 0 ? binom_upper(monotone, tested, 1.0 / 3) : kNaN;
  const double p_few = tested > 0 ? binom_lower(monotone, tested, 1.0 / 3) : kNaN;
  put_all(out, {tested, monotone, tied, p_many, p_few});
  put_all(moments, {tested / 3, std::sqrt(2 * tested) / 3});
  return jixnum_none();
}

// ---- Jonckheere-Terpstra ----

template <class R> jixnum_value jt_export(const jixnum_list *list, const char *routine, bool with_fuzz) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t k = a.integer(0);
  if (a.ok() && bad_count(k, 2))
    a.fail(kInvalidOptionValue, "K = %lld must be at least 2.", static_cast<long long>(k));
  if (!a.ok()) return jixnum_none();
  const auto *sizes = static_cast<const int64_t *>(a.array(1, JIXNUM_T_LONG64, k, "the sample sizes"));
  int64_t total = 0;
  for (int64_t i = 0; a.ok() && i < k; ++i) {
    if (sizes[i] < 0 || sizes[i] > 0x7fffffff) {
      a.fail(kInvalidOptionValue, "The sample sizes must not be negative.");
      break;
    }
    total += sizes[i];
  }
  if (!a.ok()) return jixnum_none();
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), total, "the samples"));
  R *out = nullptr;
  double fuzz = 0;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    switch (code) {
      case 14280: out = option_array<R>(a, 6, "the statistics"); break;
      case 11870:
        if (!with_fuzz) {
          a.unknown_option(code);
          break;
        }
        fuzz = option_double(a);
        break;
      default: a.unknown_option(code);
    }
  }
  if (!fuzz_ok(a, call, fuzz)) return jixnum_none();
  std::vector<std::vector<double>> s(static_cast<size_t>(k));
  std::vector<double> pooled;
  for (int64_t i = 0, at = 0; i < k; ++i)
    for (int64_t m = 0; m < sizes[i]; ++m, ++at) {
      const double d = static_cast<double>(x[at]);
      if (std::isnan(d)) continue;
      s[static_cast<size_t>(i)].push_back(d);
      pooled.push_back(d);
    }
  double J = 0;
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = i + 1; j < s.size(); ++j)
      for (double u : s[i])
        for (double w : s[j]) J += std::fabs(w - u) <= fuzz ? 0.5 : (w > u ? 1.0 : 0.0);
  const double N = static_cast<double>(pooled.size());
  double sn2 = 0, an = 0, bn = 0, cn = 0, at = 0, bt = 0, ct = 0;
  for (const auto &v : s) {
    const double m = static_cast<double>(v.size());
    sn2 += m * m, an += m * (m - 1) * (2 * m + 5), bn += m * (m - 1) * (m - 2), cn += m * (m - 1);
  }
  for (double t : tie_groups(pooled, fuzz))
    at += t * (t - 1) * (2 * t + 5), bt += t * (t - 1) * (t - 2), ct += t * (t - 1);
  const double mean = (N * N - sn2) / 4;
  double var = (N * (N - 1) * (2 * N + 5) - an - at) / 72;
  if (N > 2) var += bn * bt / (36 * N * (N - 1) * (N - 2));
  if (N > 1) var += cn * ct / (8 * N * (N - 1));
  const double z = var > 0 ? (J - mean) / std::sqrt(var) : kNaN;
  put_all(out, {J, mean, var, z, std::isnan(z) ? kNaN : gsl_cdf_ugaussian_Q(z),
                std::isnan(z) ? kNaN : gsl_cdf_ugaussian_P(z)});
  return jixnum_none();
}

// ---- Cochran's Q ----

template <class R> jixnum_value cochran_export(const jixnum_list *list, const char *routine) {
  ExportCall call(routine);
  Args a(list, routine, 3, 3);
  const int64_t n = a.integer(0), k = a.integer(1);
  if (a.ok() && (bad_count(n, 1) || bad_count(k, 2) || n * k > 0x7fffffff))
    a.fail(kInvalidOptionValue, "N = %lld must be positive and K = %lld at least 2.", static_cast<long long>(n),
           static_cast<long long>(k));
  if (!a.ok()) return real_value<R>(kNaN);
  const R *x = static_cast<const R *>(a.array(2, real_code<R>(), n * k, "the data"));
  R *q_out = nullptr;
  for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
    if (code == 20600)
      q_out = option_array<R>(a, 1, "Q");
    else
      a.unknown_option(code);
  }
  if (!a.ok()) return real_value<R>(kNaN);
  std::vector<double> cols(static_cast<size_t>(k), 0);
  double total = 0, sr2 = 0;
  for (int64_t i = 0; i < n; ++i) {
    double row = 0;
    for (int64_t j = 0; j < k; ++j) {
      const double v = static_cast<double>(x[i * k + j]);
      if (v != 0 && v != 1) {
        call.report_once(JIXNUM_ERR_FATAL, kNotBinary, "Every value must be 0 or 1.");
        return real_value<R>(kNaN);
      }
      row += v, cols[static_cast<size_t>(j)] += v;
    }
    total += row, sr2 += row * row;
  }
  const double kk = static_cast<double>(k);
  double sc2 = 0;
  for (double c : cols) sc2 += c * c;
  const double den = kk * total - sr2;
  const double q = den > 0 ? (kk - 1) * (kk * sc2 - total * total) / den : kNaN;
  put(q_out, q);
  return real_value<R>(std::isnan(q) ? kNaN : gsl_cdf_chisq_Q(q, kk - 1));
}

}  // namespace

extern "C" jixnum_value imsls_20249(const jixnum_list *l) { return fisher_export<float>(l, "imsls_20249", true); }
extern "C" jixnum_value imsls_20250(const jixnum_list *l) { return fisher_export<double>(l, "imsls_20250", true); }
extern "C" jixnum_value imsls_20247(const jixnum_list *l) { return fisher_export<float>(l, "imsls_20247", false); }
extern "C" jixnum_value imsls_20248(const jixnum_list *l) { return fisher_export<double>(l, "imsls_20248", false); }
extern "C" jixnum_value imsls_20314(const jixnum_list *l) { return friedman_export<float>(l, "imsls_20314"); }
extern "C" jixnum_value imsls_20315(const jixnum_list *l) { return friedman_export<double>(l, "imsls_20315"); }
extern "C" jixnum_value imsls_20330(const jixnum_list *l) { return ties_export<float>(l, "imsls_20330"); }
extern "C" jixnum_value imsls_20331(const jixnum_list *l) { return ties_export<double>(l, "imsls_20331"); }
extern "C" jixnum_value imsls_20334(const jixnum_list *l) { return cox_stuart_export<float>(l, "imsls_20334"); }
extern "C" jixnum_value imsls_20335(const jixnum_list *l) { return cox_stuart_export<double>(l, "imsls_20335"); }
extern "C" jixnum_value imsls_20322(const jixnum_list *l) { return jt_export<float>(l, "imsls_20322", false); }
extern "C" jixnum_value imsls_20323(const jixnum_list *l) { return jt_export<double>(l, "imsls_20323", false); }
extern "C" jixnum_value imsls_20318(const jixnum_list *l) { return jt_export<float>(l, "imsls_20318", true); }
extern "C" jixnum_value imsls_20319(const jixnum_list *l) { return jt_export<double>(l, "imsls_20319", true); }
extern "C" jixnum_value imsls_20328(const jixnum_list *l) { return noether_export<float>(l, "imsls_20328"); }
extern "C" jixnum_value imsls_20329(const jixnum_list *l) { return noether_export<double>(l, "imsls_20329"); }
extern "C" jixnum_value imsls_20360(const jixnum_list *l) { return cochran_export<float>(l, "imsls_20360"); }
extern "C" jixnum_value imsls_20361(const jixnum_list *l) { return cochran_export<double>(l, "imsls_20361"); }
