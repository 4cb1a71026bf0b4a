// Random numbers of the statistics library: the generators and their
// seeds, and 26 distributions drawn from the generator in use.
//
// R is FLOAT in the single exports and DOUBLE in the double ones; L is
// LONG64 (integer-valued distributions write 64-bit integers in both
// precisions). Every list ends with 14280 PTR out, 0; out holds n values
// unless said otherwise. A shared export (one for both precisions) takes the
// real parameter the way said in its row.
//
//   export             fixed words                         result
//   imsls_20215, 20216 INT n                               uniform on (0, 1)      (R)
//   imsls_20218, 20219 INT n                               standard normal        (R)
//   imsls_20084, 20085 INT n                               standard exponential   (R)
//                      for these three option 20430 (before or after 14280)
//                      picks the alternative method: the inverse distribution
//                      function of one uniform per value (the normal's default
//                      is the ziggurat method, the exponential's -log(1 - u))
//   imsls_20217        INT n, FLT or DBL p (0 < p <= 1)    geometric: trials up
//                                                          to the first success,
//                                                          1, 2, ...              (L)
//   imsls_20222, 20223 INT n, R a (> 0)                    gamma(a), scale 1      (R)
//   imsls_20224, 20225 INT n, R a, R b (> 0)               beta(a, b)             (R)
//   imsls_20220, 20221 INT n, INT k, PTR R (R, k*k):       multivariate normal
//                      the upper triangular factor of      N(0, R'R): n rows of
//                      the covariance (R'R)                k, row i at i*k        (R, n*k)
//   imsls_20056, 20057 INT n                               standard Cauchy        (R)
//   imsls_20062, 20063 INT n                               standard logistic      (R)
//   imsls_20050, 20051 INT n, R nu (> 0)                   chi-squared(nu)        (R)
//   imsls_20058, 20059 INT n, R sigma (> 0)                Rayleigh(sigma)        (R)
//   imsls_20052, 20053 INT n, R mu, R sigma (> 0)          lognormal: exp of
//                                                          N(mu, sigma^2)         (R)
//   imsls_20060, 20061 INT n, R a (> 0); option 20670 DBL  Weibull of shape a,
//                      scale (> 0, default 1)              F = 1 - exp(-(x/s)^a)  (R)
//   imsls_20054, 20055 INT n, R nu (> 0)                   Student's t(nu)        (R)
//   imsls_20245, 20246 INT n, R lo, R mode, R hi           triangular (lo <=
//                      (lo < hi)                           mode <= hi)            (R)
//   imsls_20048, 20049 INT n, INT k (>= 1)                 discrete uniform 1..k  (L)
//   imsls_20040, 20041 INT n, R theta (> 0)                Poisson(theta)         (L)
//   imsls_20038, 20039 INT n, R kappa (> 0)                von Mises on (-pi, pi),
//                                                          mean 0                 (R)
//   imsls_20045        INT n, DBL nu1, DBL nu2 (> 0)       F(nu1, nu2)            (DOUBLE)
//   imsls_20042, 20043 INT n, INT s, INT m, INT l          hypergeometric: special
//                      (0 <= s, m <= l)                    items among s drawn
//                                                          without replacement
//                                                          from l of which m
//                                                          are special            (L)
//   imsls_20046, 20047 INT n, INT t (>= 0), R p ([0, 1])   binomial(t, p)         (L)
//   imsls_20463        INT n                               the generator's raw
//                                                          integers, [1, 2^31-2]  (L)
//   imsls_20427, 20428 INT n, INT k (>= 2)                 points on the unit
//                                                          sphere in k dimensions (R, n*k)
//   imsls_20464        INT n, INT k (0 <= n <= k)          the first n of a random
//                                                          permutation of 1..k
//                                                          (n = k: a permutation) (L)
//   imsls_20409, 20410 INT n, R mu, R beta (> 0)           extreme value (Gumbel,
//                                                          largest): F = exp(-exp(
//                                                          -(x - mu)/beta))       (R)
//   imsls_20460        INT n, INT t (>= 0), INT k (>= 1),  multinomial: n rows of k
//                      PTR p (FLOAT or DOUBLE, k;          counts summing to t,
//                      non-negative, not all 0; scaled     row i at i*k           (L, n*k)
//                      to sum 1)
//
// The generators and seeds (no fixed words unless said; each list ends 0):
//   imsls_20212   INT g: the generator in use from now on, started again from
//                 the current seed:
//                   1  x <- 16807 x mod (2^31 - 1)
//                   2  the same through a 128-entry shuffle table
//                   3, 4  multiplier 397204094, plain and shuffled
//                   5, 6  multiplier 950706376, plain and shuffled
//                   7  a GFSR generator (four taps)
//                   8  the Mersenne Twister MT19937 (the default)
//                 -> NONE. g outside 1..8 is the terminal error 109.
//   imsls_20214   INT s (>= 0): the seed of every generator; 0 takes one from
//                 the clock. A congruential state 0 becomes 1. -> NONE.
//   imsls_20213   -> INT the congruential generators' current state (the
//                 seed they go on from), or the last seed given while
//                 generator 7 or 8 is in use.
//   imsls_20459   INT s (64-bit): seeds the Mersenne Twister from both
//                 32-bit halves of s (0: a value from the clock) -> INT the
//                 value used.
//   imsls_20461   -> INT the generator in use (1..8).
// The uniform of the congruential generators is x / (2^31 - 1). Until a
// seed is given the generators start from a seed taken from the clock; the
// same seed and generator give the same stream.
// Bad sizes or parameters are the terminal error 109.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <type_traits>
#include <vector>

#include "numlib_common.hpp"
#include "random_state.hpp"
#include "real_option.hpp"

using namespace jixnum;

namespace {

constexpr int64_t kModulus = 2147483647;  // 2^31 - 1
constexpr int kShuffle = 128;

struct RngFree {
  void operator()(gsl_rng *r) const { gsl_rng_free(r); }
};
using RngPtr = std::unique_ptr<gsl_rng, RngFree>;

uint64_t clock_seed() {
  const auto t = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  uint64_t s = static_cast<uint64_t>(t);
  s ^= s >> 29;
  s *= 0x9e3779b97f4a7c15ULL;
  return s ^ (s >> 32);
}

// The state of every generator.
class Generators {
 public:
  Generators() {
    gfsr_.reset(gsl_rng_alloc(gsl_rng_gfsr4));
    mt_.reset(gsl_rng_alloc(gsl_rng_mt19937));
    seed(0);
  }

  int which() const { return which_; }
  int64_t state() const { return which_ <= 6 ? x_ : last_seed_; }

  // The shuffle table: the 128 entries, the last value given out and the
  // congruential state they are refilled from.
  void get_shuffle(int64_t *out) const {
    std::memcpy(out, table_, sizeof table_);
    out[kShuffle] = last_;
    out[kShuffle + 1] = x_;
  }
  void set_shuffle(const int64_t *in) {
    std::memcpy(table_, in, sizeof table_);
    last_ = in[kShuffle];
    x_ = in[kShuffle + 1];
  }
  gsl_rng *gfsr() { return gfsr_.get(); }

  void select(int g) {
    which_ = g;
    restart();
  }

  void seed(int64_t s) {
    if (s == 0) s = static_cast<int64_t>(clock_seed() % static_cast<uint64_t>(kModulus - 1)) + 1;
    last_seed_ = s;
    restart();
  }

  // Seeds MT19937 by the two 32-bit words of s (the standard array seeding).
  uint64_t seed_twister(uint64_t s) {
    if (s == 0) s = clock_seed();
    struct MtState {
      unsigned long mt[624];
      int mti;
    };
    auto *st = static_cast<MtState *>(gsl_rng_state(mt_.get()));
    unsigned long *mt = st->mt;
    mt[0] = 19650218UL;
    for (int i = 1; i < 624; ++i)
      mt[i] = (1812433253UL * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<unsigned long>(i)) & 0xffffffffUL;
    const unsigned long key[2] = {static_cast<unsigned long>(s & 0xffffffffULL),
                                  static_cast<unsigned long>(s >> 32)};
    int i = 1, j = 0;
    for (int k = 624; k > 0; --k) {
      mt[i] = ((mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525UL)) + key[j] + static_cast<unsigned long>(j)) &
              0xffffffffUL;
      ++i, ++j;
      if (i >= 624) mt[0] = mt[623], i = 1;
      if (j >= 2) j = 0;
    }
    for (int k = 623; k > 0; --k) {
      mt[i] = ((mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941UL)) - static_cast<unsigned long>(i)) &
              0xffffffffUL;
      ++i;
      if (i >= 624) mt[0] = mt[623], i = 1;
    }
    mt[0] = 0x80000000UL;
    st->mti = 624;
    return s;
  }

  // The raw integer in [1, 2^31 - 2].
  int64_t raw() {
    switch (which_) {
      case 7: return 1 + static_cast<int64_t>(gsl_rng_uniform_int(gfsr_.get(), kModulus - 2));
      case 8: return 1 + static_cast<int64_t>(gsl_rng_uniform_int(mt_.get(), kModulus - 2));
      default: break;
    }
    if (which_ % 2 == 1) return step();
    // Bays-Durham: the last output picks the table entry given out.
    const int j = static_cast<int>(last_ % kShuffle);
    last_ = table_[j];
    table_[j] = step();
    return last_;
  }

  // A uniform on (0, 1).
  double uniform() {
    switch (which_) {
      case 7: return gsl_rng_uniform_pos(gfsr_.get());
      case 8: return gsl_rng_uniform_pos(mt_.get());
      default: return static_cast<double>(raw()) / static_cast<double>(kModulus);
    }
  }

 private:
  int64_t multiplier() const { return which_ <= 2 ? 16807 : which_ <= 4 ? 397204094 : 950706376; }
  int64_t step() {
    x_ = static_cast<int64_t>((static_cast<__int128>(x_) * multiplier()) % kModulus);
    return x_;
  }
  void restart() {
    x_ = last_seed_ % kModulus;
    if (x_ == 0) x_ = 1;
    gsl_rng_set(gfsr_.get(), static_cast<unsigned long>(last_seed_));
    gsl_rng_set(mt_.get(), static_cast<unsigned long>(last_seed_));
    if (which_ <= 6 && which_ % 2 == 0) {
      for (int i = 0; i < 8; ++i) step();  // warm-up
      for (int64_t &t : table_) t = step();
      last_ = step();
    }
  }

  int which_ = 8;
  int64_t x_ = 1, last_ = 1, last_seed_ = 1;
  int64_t table_[kShuffle] = {};
  RngPtr gfsr_, mt_;
};

Generators &gen() {
  static Generators g;
  return g;
}

// The generator in use as a GSL generator, for GSL's distributions.
unsigned long bridge_get(void *) { return static_cast<unsigned long>(gen().raw() - 1); }
double bridge_get_double(void *) { return gen().uniform(); }
void bridge_set(void *, unsigned long) {}
const gsl_rng_type kBridgeType = {
    "jixnum", static_cast<unsigned long>(kModulus - 3), 0, 0, bridge_set, bridge_get, bridge_get_double};

gsl_rng *bridge() {
  static gsl_rng r = {&kBridgeType, nullptr};
  return &r;
}

// How a distribution's fixed words are read and what it writes.
enum class Out { real, integer };

// The common reading of one list: n, then nparams fixed words, then the
// options 14280 (required), 20430 (alt_ok), 20670 (scale_ok).
struct Draw {
  Args a;
  int64_t n = 0;
  void *out = nullptr;
  bool alternative = false;
  double scale = 1;
  Draw(const jixnum_list *list, const char *routine, int64_t nfixed) : a(list, routine, nfixed, nfixed) {
    if (a.ok()) n = a.integer(0);
    if (a.ok() && n < 0)
      a.fail(kInvalidOptionValue, "The number of values, %lld, must not be negative.", static_cast<long long>(n));
  }
  // Reads the options; out must hold n * per elements of type.
  bool finish(int32_t type, int64_t per, bool alt_ok = false, bool scale_ok = false) {
    for (int64_t code; a.ok() && (code = a.next_option()) != 0;) {
      if (code == 14280) {
        out = a.array(a.cursor(), type, n * per, "the values");
        a.skip(1);
      } else if (code == 20430 && alt_ok) {
        alternative = true;
      } else if (code == 20670 && scale_ok) {
        const jixnum_word *w = a.word(a.cursor());
        if (w && w->kind == JIXNUM_DBL)
          scale = w->v.d;
        else if (w)
          a.fail(kMajorViolation, "The scale of option 20670 must be a double.");
        a.skip(1);
      } else {
        a.unknown_option(code);
      }
    }
    if (a.ok() && !out) a.fail(kOptionalArgNull, "Option 14280 (the values) is required.");
    return a.ok();
  }
  void bad(const char *text) { a.fail(kInvalidOptionValue, "%s", text); }
};

// A real parameter that a shared export takes in either precision.
double either_real(Args &a, int64_t i) {
  const jixnum_word *w = a.word(i);
  if (!w) return NAN;
  if (w->kind == JIXNUM_FLT) return w->v.f;
  if (w->kind == JIXNUM_DBL) return w->v.d;
  a.fail(kMajorViolation, "Argument %lld must be a real value.", static_cast<long long>(i + 1));
  return NAN;
}

template <class R, class F> jixnum_value fill_real(Draw &d, F &&f) {
  R *out = static_cast<R *>(d.out);
  for (int64_t i = 0; i < d.n; ++i) out[i] = static_cast<R>(f());
  return jixnum_none();
}

template <class F> jixnum_value fill_integer(Draw &d, F &&f) {
  int64_t *out = static_cast<int64_t *>(d.out);
  for (int64_t i = 0; i < d.n; ++i) out[i] = static_cast<int64_t>(f());
  return jixnum_none();
}

// One distribution of real values with np real parameters (0 to 3) that must
// pass ok(params); draw(params) gives a value.
template <class R, class Ok, class F>
jixnum_value real_dist(const jixnum_list *list, const char *routine, int np, Ok &&ok, F &&draw, bool alt_ok = false,
                       bool scale_ok = false) {
  ExportCall call(routine);
  Draw d(list, routine, 1 + np);
  double p[3] = {0, 0, 0};
  for (int i = 0; i < np && d.a.ok(); ++i) p[i] = d.a.real(1 + i, std::is_same_v<R, float>);
  if (!d.a.ok()) return jixnum_none();
  if (!d.finish(real_code<R>(), 1, alt_ok, scale_ok)) return jixnum_none();
  if (!ok(p, d)) {
    d.bad("A parameter of the distribution is out of its range.");
    return jixnum_none();
  }
  return fill_real<R>(d, [&] { return draw(p, d); });
}

bool positive(double v) { return v > 0 && std::isfinite(v); }

// Best and Fisher's rejection method for the von Mises distribution.
double von_mises(double kappa) {
  const double tau = 1 + std::sqrt(1 + 4 * kappa * kappa);
  const double rho = (tau - std::sqrt(2 * tau)) / (2 * kappa);
  const double r = (1 + rho * rho) / (2 * rho);
  for (;;) {
    const double u1 = gen().uniform(), u2 = gen().uniform(), u3 = gen().uniform();
    const double z = std::cos(M_PI * u1);
    const double f = (1 + r * z) / (r + z);
    const double c = kappa * (r - f);
    if (c * (2 - c) - u2 > 0 || std::log(c / u2) + 1 - c >= 0) {
      const double t = std::acos(f);
      return u3 > 0.5 ? t : -t;
    }
  }
}

double triangular(double lo, double mode, double hi) {
  const double u = gen().uniform(), c = (mode - lo) / (hi - lo);
  return u < c ? lo + std::sqrt(u * (hi - lo) * (mode - lo)) : hi - std::sqrt((1 - u) * (hi - lo) * (hi - mode));
}

template <class R> jixnum_value uniform01(const jixnum_list *l, const char *routine) {
  return real_dist<R>(
      l, routine, 0, [](const double *, Draw &) { return true; },
      [](const double *, Draw &) { return gen().uniform(); }, true);
}

template <class R> jixnum_value normal01(const jixnum_list *l, const char *routine) {
  return real_dist<R>(
      l, routine, 0, [](const double *, Draw &) { return true; },
      [](const double *, Draw &d) { return jixnum::random_normal(d.alternative); }, true);
}

template <class R> jixnum_value exponential01(const jixnum_list *l, const char *routine) {
  return real_dist<R>(
      l, routine, 0, [](const double *, Draw &) { return true; },
      [](const double *, Draw &d) {
        return d.alternative ? -std::log(gen().uniform()) : gsl_ran_exponential(bridge(), 1.0);
      },
      true);
}

jixnum_value geometric(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 2);
  const double p = d.a.ok() ? either_real(d.a, 1) : NAN;
  if (!d.finish(JIXNUM_T_LONG64, 1)) return jixnum_none();
  if (!(p > 0 && p <= 1)) {
    d.bad("The probability P must lie in (0, 1].");
    return jixnum_none();
  }
  return fill_integer(d, [&] { return p == 1 ? 1u : gsl_ran_geometric(bridge(), p); });
}

template <class R> jixnum_value mvnormal(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 3);
  const int64_t k = d.a.ok() ? d.a.integer(1) : 0;
  if (d.a.ok() && (k < 1 || k > 100000)) d.bad("The dimension K must be positive.");
  const R *factor = d.a.ok() ? static_cast<const R *>(d.a.array(2, real_code<R>(), k * k, "the factor")) : nullptr;
  if (!d.a.ok() || !d.finish(real_code<R>(), k)) return jixnum_none();
  R *out = static_cast<R *>(d.out);
  std::vector<double> z(static_cast<size_t>(k));
  for (int64_t i = 0; i < d.n; ++i) {
    for (double &v : z) v = gsl_ran_gaussian_ziggurat(bridge(), 1.0);
    // x = z R with R upper triangular: x_j = sum_{i <= j} z_i R_ij
    for (int64_t j = 0; j < k; ++j) {
      double s = 0;
      for (int64_t q = 0; q <= j; ++q) s += z[static_cast<size_t>(q)] * static_cast<double>(factor[q * k + j]);
      out[i * k + j] = static_cast<R>(s);
    }
  }
  return jixnum_none();
}

template <class R> jixnum_value sphere(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 2);
  const int64_t k = d.a.ok() ? d.a.integer(1) : 0;
  if (d.a.ok() && (k < 2 || k > 100000)) d.bad("The dimension K must be at least 2.");
  if (!d.a.ok() || !d.finish(real_code<R>(), k)) return jixnum_none();
  R *out = static_cast<R *>(d.out);
  std::vector<double> z(static_cast<size_t>(k));
  for (int64_t i = 0; i < d.n; ++i) {
    double norm = 0;
    do {
      norm = 0;
      for (double &v : z) v = gsl_ran_gaussian_ziggurat(bridge(), 1.0), norm += v * v;
    } while (!(norm > 0));
    norm = std::sqrt(norm);
    for (int64_t j = 0; j < k; ++j) out[i * k + j] = static_cast<R>(z[static_cast<size_t>(j)] / norm);
  }
  return jixnum_none();
}

jixnum_value discrete_uniform(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 2);
  const int64_t k = d.a.ok() ? d.a.integer(1) : 0;
  if (d.a.ok() && (k < 1 || k > kModulus - 2)) d.bad("The number of values K must lie in 1 .. 2^31 - 2.");
  if (!d.a.ok() || !d.finish(JIXNUM_T_LONG64, 1)) return jixnum_none();
  return fill_integer(
      d, [&] { return 1 + static_cast<int64_t>(gsl_rng_uniform_int(bridge(), static_cast<unsigned long>(k))); });
}

template <class R> jixnum_value poisson(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 2);
  const double theta = d.a.ok() ? d.a.real(1, std::is_same_v<R, float>) : 0;
  if (!d.a.ok() || !d.finish(JIXNUM_T_LONG64, 1)) return jixnum_none();
  if (!positive(theta)) {
    d.bad("The mean THETA must be positive.");
    return jixnum_none();
  }
  return fill_integer(d, [&] { return gsl_ran_poisson(bridge(), theta); });
}

jixnum_value fdist(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 3);
  double nu1 = 0, nu2 = 0;
  if (d.a.ok()) nu1 = d.a.real(1, false);
  if (d.a.ok()) nu2 = d.a.real(2, false);
  if (!d.a.ok() || !d.finish(JIXNUM_T_DOUBLE, 1)) return jixnum_none();
  if (!positive(nu1) || !positive(nu2)) {
    d.bad("The degrees of freedom must be positive.");
    return jixnum_none();
  }
  return fill_real<double>(d, [&] { return gsl_ran_fdist(bridge(), nu1, nu2); });
}

jixnum_value hypergeometric(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 4);
  int64_t s = 0, m = 0, lot = 0;
  if (d.a.ok()) s = d.a.integer(1), m = d.a.integer(2), lot = d.a.integer(3);
  if (!d.a.ok() || !d.finish(JIXNUM_T_LONG64, 1)) return jixnum_none();
  if (s < 0 || m < 0 || s > lot || m > lot || lot > 0x7fffffff) {
    d.bad("The sample and the special items must lie in 0 .. L.");
    return jixnum_none();
  }
  return fill_integer(d, [&] {
    return gsl_ran_hypergeometric(bridge(), static_cast<unsigned>(m), static_cast<unsigned>(lot - m),
                                  static_cast<unsigned>(s));
  });
}

template <class R> jixnum_value binomial(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 3);
  int64_t t = 0;
  double p = 0;
  if (d.a.ok()) t = d.a.integer(1);
  if (d.a.ok()) p = d.a.real(2, std::is_same_v<R, float>);
  if (!d.a.ok() || !d.finish(JIXNUM_T_LONG64, 1)) return jixnum_none();
  if (t < 0 || t > 0x7fffffff || !(p >= 0 && p <= 1)) {
    d.bad("The trials must not be negative and P must lie in [0, 1].");
    return jixnum_none();
  }
  return fill_integer(d, [&] { return gsl_ran_binomial(bridge(), p, static_cast<unsigned>(t)); });
}

jixnum_value raw_integers(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 1);
  if (!d.a.ok() || !d.finish(JIXNUM_T_LONG64, 1)) return jixnum_none();
  return fill_integer(d, [] { return gen().raw(); });
}

jixnum_value permutation(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 2);
  const int64_t k = d.a.ok() ? d.a.integer(1) : 0;
  if (d.a.ok() && (k < d.n || k > 100000000)) d.bad("The count must lie in 0 .. K.");
  if (!d.a.ok() || !d.finish(JIXNUM_T_LONG64, 1)) return jixnum_none();
  std::vector<int64_t> p(static_cast<size_t>(k));
  std::iota(p.begin(), p.end(), int64_t{1});
  int64_t *out = static_cast<int64_t *>(d.out);
  for (int64_t i = 0; i < d.n; ++i) {
    const int64_t j = i + static_cast<int64_t>(gsl_rng_uniform_int(bridge(), static_cast<unsigned long>(k - i)));
    std::swap(p[static_cast<size_t>(i)], p[static_cast<size_t>(j)]);
    out[i] = p[static_cast<size_t>(i)];
  }
  return jixnum_none();
}

jixnum_value multinomial(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Draw d(l, routine, 4);
  int64_t t = 0, k = 0;
  if (d.a.ok()) t = d.a.integer(1), k = d.a.integer(2);
  if (d.a.ok() && (t < 0 || t > 0x7fffffff || k < 1 || k > 100000)) d.bad("The trials and K are out of range.");
  std::vector<double> p(static_cast<size_t>(d.a.ok() ? k : 0));
  if (d.a.ok()) {
    const jixnum_word *w = d.a.word(3);
    const int32_t type = w && w->type == JIXNUM_T_FLOAT ? JIXNUM_T_FLOAT : JIXNUM_T_DOUBLE;
    const void *pv = d.a.array(3, type, k, "the probabilities");
    double sum = 0;
    for (int64_t i = 0; pv && i < k; ++i) {
      const double v = type == JIXNUM_T_FLOAT ? static_cast<const float *>(pv)[i]
                                              : static_cast<const double *>(pv)[i];
      p[static_cast<size_t>(i)] = v;
      if (!(v >= 0) || !std::isfinite(v)) sum = NAN;
      sum += v;
    }
    if (d.a.ok() && !(sum > 0)) d.bad("The probabilities must not be negative and not all 0.");
  }
  if (!d.a.ok() || !d.finish(JIXNUM_T_LONG64, k)) return jixnum_none();
  std::vector<unsigned> counts(static_cast<size_t>(k));
  int64_t *out = static_cast<int64_t *>(d.out);
  for (int64_t i = 0; i < d.n; ++i) {
    gsl_ran_multinomial(bridge(), static_cast<size_t>(k), static_cast<unsigned>(t), p.data(), counts.data());
    for (int64_t j = 0; j < k; ++j) out[i * k + j] = counts[static_cast<size_t>(j)];
  }
  return jixnum_none();
}

// ---- generators and seeds ----

jixnum_value select_generator(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  const int64_t g = a.ok() ? a.integer(0) : 0;
  if (a.ok() && (g < 1 || g > 8))
    a.fail(kInvalidOptionValue, "The generator %lld must lie in 1 .. 8.", static_cast<long long>(g));
  if (a.ok() && a.next_option() != 0) a.fail(kMajorViolation, "The list takes no options.");
  if (a.ok()) gen().select(static_cast<int>(g));
  return jixnum_none();
}

jixnum_value set_seed(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  const int64_t s = a.ok() ? a.integer(0) : 0;
  if (a.ok() && s < 0) a.fail(kInvalidOptionValue, "The seed %lld must not be negative.", static_cast<long long>(s));
  if (a.ok() && a.next_option() != 0) a.fail(kMajorViolation, "The list takes no options.");
  if (a.ok()) gen().seed(s);
  return jixnum_none();
}

jixnum_value no_words(const jixnum_list *l, const char *routine, int64_t value) {
  ExportCall call(routine);
  Args a(l, routine, 0, 0);
  if (a.ok() && a.next_option() != 0) a.fail(kMajorViolation, "The list takes no options.");
  return a.ok() ? jixnum_int(value) : jixnum_none();
}

jixnum_value seed_twister(const jixnum_list *l, const char *routine) {
  ExportCall call(routine);
  Args a(l, routine, 1, 1);
  const int64_t s = a.ok() ? a.integer(0) : 0;
  if (a.ok() && a.next_option() != 0) a.fail(kMajorViolation, "The list takes no options.");
  if (!a.ok()) return jixnum_none();
  return jixnum_int(static_cast<int64_t>(gen().seed_twister(static_cast<uint64_t>(s))));
}

template <class R> jixnum_value gamma_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 1, [](const double *p, Draw &) { return positive(p[0]); },
      [](const double *p, Draw &) { return gsl_ran_gamma(bridge(), p[0], 1.0); });
}
template <class R> jixnum_value beta_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 2, [](const double *p, Draw &) { return positive(p[0]) && positive(p[1]); },
      [](const double *p, Draw &) { return gsl_ran_beta(bridge(), p[0], p[1]); });
}
template <class R> jixnum_value cauchy_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 0, [](const double *, Draw &) { return true; },
      [](const double *, Draw &) { return gsl_ran_cauchy(bridge(), 1.0); });
}
template <class R> jixnum_value logistic_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 0, [](const double *, Draw &) { return true; },
      [](const double *, Draw &) { return gsl_ran_logistic(bridge(), 1.0); });
}
template <class R> jixnum_value chisq_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 1, [](const double *p, Draw &) { return positive(p[0]); },
      [](const double *p, Draw &) { return gsl_ran_chisq(bridge(), p[0]); });
}
template <class R> jixnum_value rayleigh_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 1, [](const double *p, Draw &) { return positive(p[0]); },
      [](const double *p, Draw &) { return p[0] * std::sqrt(-2 * std::log(gen().uniform())); });
}
template <class R> jixnum_value lognormal_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 2, [](const double *p, Draw &) { return std::isfinite(p[0]) && positive(p[1]); },
      [](const double *p, Draw &) { return gsl_ran_lognormal(bridge(), p[0], p[1]); });
}
template <class R> jixnum_value weibull_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 1, [](const double *p, Draw &d) { return positive(p[0]) && positive(d.scale); },
      [](const double *p, Draw &d) { return gsl_ran_weibull(bridge(), d.scale, p[0]); }, false, true);
}
template <class R> jixnum_value t_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 1, [](const double *p, Draw &) { return positive(p[0]); },
      [](const double *p, Draw &) { return gsl_ran_tdist(bridge(), p[0]); });
}
template <class R> jixnum_value triangular_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 3,
      [](const double *p, Draw &) {
        return std::isfinite(p[0]) && std::isfinite(p[2]) && p[0] < p[2] && p[1] >= p[0] && p[1] <= p[2];
      },
      [](const double *p, Draw &) { return triangular(p[0], p[1], p[2]); });
}
template <class R> jixnum_value von_mises_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 1, [](const double *p, Draw &) { return positive(p[0]); },
      [](const double *p, Draw &) { return von_mises(p[0]); });
}
template <class R> jixnum_value gumbel_dist(const jixnum_list *l, const char *r) {
  return real_dist<R>(
      l, r, 2, [](const double *p, Draw &) { return std::isfinite(p[0]) && positive(p[1]); },
      [](const double *p, Draw &) { return p[0] + gsl_ran_gumbel1(bridge(), 1 / p[1], 1.0); });
}

}  // namespace

double jixnum::random_uniform() { return gen().uniform(); }

gsl_rng *jixnum::random_bridge() { return bridge(); }

double jixnum::random_normal(bool inverse) {
  return inverse ? gsl_cdf_ugaussian_Pinv(gen().uniform()) : gsl_ran_gaussian_ziggurat(bridge(), 1.0);
}

int jixnum::random_generator() { return gen().which(); }

void jixnum::shuffle_table_get(int64_t *out) { gen().get_shuffle(out); }

void jixnum::shuffle_table_set(const int64_t *in) { gen().set_shuffle(in); }

namespace {

// GSL's state of its four-tap GFSR generator.
struct GfsrState {
  int position;
  unsigned long words[16384];
};

GfsrState *gfsr_state() {
  gsl_rng *r = gen().gfsr();
  return gsl_rng_size(r) == sizeof(GfsrState) ? static_cast<GfsrState *>(gsl_rng_state(r)) : nullptr;
}

}  // namespace

bool jixnum::gfsr_table_get(int64_t *out) {
  const GfsrState *st = gfsr_state();
  if (!st) return false;
  out[0] = st->position;
  for (int i = 0; i < 16384; ++i) out[i + 1] = static_cast<int64_t>(st->words[i]);
  return true;
}

bool jixnum::gfsr_table_set(const int64_t *in) {
  GfsrState *st = gfsr_state();
  if (!st) return false;
  st->position = static_cast<int>(in[0]);
  for (int i = 0; i < 16384; ++i) st->words[i] = static_cast<unsigned long>(in[i + 1]);
  return true;
}

#define JIXNUM_RANDOM_PAIR(single, dbl, fn) \
  extern "C" jixnum_value single(const jixnum_list *l) { return fn<float>(l, #single); } \
  extern "C" jixnum_value dbl(const jixnum_list *l) { return fn<double>(l, #dbl); }

JIXNUM_RANDOM_PAIR(imsls_20215, imsls_20216, uniform01)
JIXNUM_RANDOM_PAIR(imsls_20218, imsls_20219, normal01)
JIXNUM_RANDOM_PAIR(imsls_20084, imsls_20085, exponential01)
JIXNUM_RANDOM_PAIR(imsls_20222, imsls_20223, gamma_dist)
JIXNUM_RANDOM_PAIR(imsls_20224, imsls_20225, beta_dist)
JIXNUM_RANDOM_PAIR(imsls_20220, imsls_20221, mvnormal)
JIXNUM_RANDOM_PAIR(imsls_20056, imsls_20057, cauchy_dist)
JIXNUM_RANDOM_PAIR(imsls_20062, imsls_20063, logistic_dist)
JIXNUM_RANDOM_PAIR(imsls_20050, imsls_20051, chisq_dist)
JIXNUM_RANDOM_PAIR(imsls_20058, imsls_20059, rayleigh_dist)
JIXNUM_RANDOM_PAIR(imsls_20052, imsls_20053, lognormal_dist)
JIXNUM_RANDOM_PAIR(imsls_20060, imsls_20061, weibull_dist)
JIXNUM_RANDOM_PAIR(imsls_20054, imsls_20055, t_dist)
JIXNUM_RANDOM_PAIR(imsls_20245, imsls_20246, triangular_dist)
JIXNUM_RANDOM_PAIR(imsls_20040, imsls_20041, poisson)
JIXNUM_RANDOM_PAIR(imsls_20038, imsls_20039, von_mises_dist)
JIXNUM_RANDOM_PAIR(imsls_20046, imsls_20047, binomial)
JIXNUM_RANDOM_PAIR(imsls_20427, imsls_20428, sphere)
JIXNUM_RANDOM_PAIR(imsls_20409, imsls_20410, gumbel_dist)
#undef JIXNUM_RANDOM_PAIR

extern "C" jixnum_value imsls_20217(const jixnum_list *l) { return geometric(l, "imsls_20217"); }
extern "C" jixnum_value imsls_20048(const jixnum_list *l) { return discrete_uniform(l, "imsls_20048"); }
extern "C" jixnum_value imsls_20049(const jixnum_list *l) { return discrete_uniform(l, "imsls_20049"); }
extern "C" jixnum_value imsls_20045(const jixnum_list *l) { return fdist(l, "imsls_20045"); }
extern "C" jixnum_value imsls_20042(const jixnum_list *l) { return hypergeometric(l, "imsls_20042"); }
extern "C" jixnum_value imsls_20043(const jixnum_list *l) { return hypergeometric(l, "imsls_20043"); }
extern "C" jixnum_value imsls_20463(const jixnum_list *l) { return raw_integers(l, "imsls_20463"); }
extern "C" jixnum_value imsls_20464(const jixnum_list *l) { return permutation(l, "imsls_20464"); }
extern "C" jixnum_value imsls_20460(const jixnum_list *l) { return multinomial(l, "imsls_20460"); }
extern "C" jixnum_value imsls_20212(const jixnum_list *l) { return select_generator(l, "imsls_20212"); }
extern "C" jixnum_value imsls_20214(const jixnum_list *l) { return set_seed(l, "imsls_20214"); }
extern "C" jixnum_value imsls_20213(const jixnum_list *l) { return no_words(l, "imsls_20213", gen().state()); }
extern "C" jixnum_value imsls_20461(const jixnum_list *l) { return no_words(l, "imsls_20461", gen().which()); }
extern "C" jixnum_value imsls_20459(const jixnum_list *l) { return seed_twister(l, "imsls_20459"); }
