// Deviates of RANDOMU and RANDOMN, written once over the generator and the
// precision. A generator class G supplies:
//   float uniform_f(), double uniform_d()   the uniforms of its precision;
//   float normal_source_f(), double normal_source_d()   z in (-1, 1) for the
//     polar method;
//   get/set of the saved float (saved_f, set_saved_f), the normal flag word
//     (normal_flag) and the saved double (the two last state words read as
//     one double: saved_d, set_saved_d).
// Single-precision deviates keep their values in float and evaluate ln, exp,
// sqrt and tan in double, rounding each result to float.
#pragma once

#include <cmath>
#include <cstdint>

#include "jix_export.h"

namespace jix::random_detail {

constexpr double kPi = 3.141592653589793;
constexpr double kNoSavedDouble = 1e30;

template <class F> F f_log(F x) { return F(std::log(double(x))); }
template <class F> F f_sqrt(F x) { return F(std::sqrt(double(x))); }
template <class F> F f_tan(F x) { return F(std::tan(double(x))); }
// exp with the underflow cut: below the cut the factor is 0.
template <class F> F f_exp(F x) {
  constexpr double cut = sizeof(F) == 4 ? -87.0 : -708.0;
  if (double(x) < cut) return F(0);
  return F(std::exp(double(x)));
}
template <class F> F f_lngamma(F x) { return F(JIX_LogGammaElement(double(x))); }

template <class F, class G> F uniform(G &g) {
  if constexpr (sizeof(F) == 4)
    return g.uniform_f();
  else
    return g.uniform_d();
}

// Polar Box-Muller: one deviate of the pair is returned, the other saved.
template <class F, class G> F normal(G &g) {
  if constexpr (sizeof(F) == 4) {
    if (g.normal_flag() == 1) {
      g.normal_flag() = 0;
      return g.saved_f();
    }
  } else {
    double s = g.saved_d();
    if (s != kNoSavedDouble) {
      g.set_saved_d(kNoSavedDouble);
      return s;
    }
  }
  F z1, z2, r;
  do {
    if constexpr (sizeof(F) == 4) {
      z1 = g.normal_source_f();
      z2 = g.normal_source_f();
    } else {
      z1 = g.normal_source_d();
      z2 = g.normal_source_d();
    }
    r = F(double(z1) * z1 + double(z2) * z2);
  } while (r >= 1 || r == 0);
  F f = f_sqrt<F>(F(-2 * double(f_log<F>(r)) / r));
  if constexpr (sizeof(F) == 4) {
    g.set_saved_f(F(double(f) * z1));
    g.normal_flag() = 1;
  } else {
    g.set_saved_d(f * z1);
  }
  return F(double(f) * z2);
}

// Poisson deviates of mean m; the constants are formed once per call.
template <class F> struct Poisson {
  F m, g, sq, a;
  explicit Poisson(F mean) : m(mean), g(0), sq(0), a(0) {
    if (m < 12) {
      g = f_exp<F>(-m);
    } else {
      sq = f_sqrt<F>(2 * m);
      a = f_log<F>(m);
      g = F(m * a - f_lngamma<F>(m + 1));
    }
  }
  bool same(F mean) const { return mean == m; }
  template <class G> F operator()(G &gen) const {
    if (m < 12) {
      F k = -1, t = 1;
      do {
        k += 1;
        t *= uniform<F>(gen);
      } while (t > g);
      return k;
    }
    F x, y, t;
    do {
      do {
        y = f_tan<F>(F(kPi * uniform<F>(gen)));
        x = sq * y + m;
      } while (x < 0);
      x = std::floor(x);
      F d = x * a - f_lngamma<F>(x + 1) - g;
      t = F(0.9) * (1 + y * y) * f_exp<F>(d);
    } while (uniform<F>(gen) > t);
    return x;
  }
};

// Gamma deviates of whole order a (a < 1 taken as 1).
template <class F> struct GammaDev {
  F a;
  explicit GammaDev(F order) : a(order < 1 ? F(1) : order) {}
  template <class G> F operator()(G &gen) const {
    if (a < 6) {
      F x = 1;
      for (int i = 1; i <= static_cast<int>(a); ++i) x *= uniform<F>(gen);
      return -f_log<F>(x);
    }
    const F c = a - 1, s = f_sqrt<F>(2 * c + 1);
    for (;;) {
      F z1, z2;
      do {
        z1 = 2 * uniform<F>(gen) - 1;
        z2 = 2 * uniform<F>(gen) - 1;
      } while (z1 * z1 + z2 * z2 > 1 || z1 == 0);
      F y = z2 / z1, x = s * y + c;
      if (x <= 0) continue;
      F e = (1 + y * y) * f_exp<F>(c * f_log<F>(x / c) - s * y);
      if (uniform<F>(gen) <= e) return x;
    }
  }
};

// Binomial deviates of probability p over n trials (n whole).
template <class F> struct Binomial {
  F p, n, q, mu, g = 0, c = 0, lq = 0, lc = 0, sq = 0, big_g = 0;
  Binomial(F prob, F count) : p(prob), n(count) {
    q = p <= F(0.5) ? p : 1 - p;
    mu = n * q;
    if (n >= 25) {
      if (mu < 1) {
        g = f_exp<F>(-mu);
      } else {
        c = 1 - q;
        lq = f_log<F>(q);
        lc = f_log<F>(c);
        sq = f_sqrt<F>(2 * mu * c);
        big_g = f_lngamma<F>(n + 1);
      }
    }
  }
  bool same(F prob, F count) const { return prob == p && count == n; }
  template <class G> F operator()(G &gen) const {
    F r = 0;
    if (n < 25) {
      for (int i = 1; i <= static_cast<int>(n); ++i)
        if (uniform<F>(gen) < q) r += 1;
    } else if (mu < 1) {
      F t = 1;
      r = n;
      for (F j = 0; j <= n; j += 1) {
        t *= uniform<F>(gen);
        if (t < g) {
          r = j;
          break;
        }
      }
    } else {
      F t;
      do {
        F y, x;
        do {
          y = f_tan<F>(F(kPi * uniform<F>(gen)));
          x = sq * y + mu;
        } while (x < 0 || x >= n + 1);
        x = std::floor(x);
        t = F(1.2) * sq * (1 + y * y) *
            f_exp<F>(big_g - f_lngamma<F>(x + 1) - f_lngamma<F>(n - x + 1) + x * lq + (n - x) * lc);
        r = x;
      } while (uniform<F>(gen) > t);
    }
    return q != p ? n - r : r;
  }
};

}  // namespace jix::random_detail
