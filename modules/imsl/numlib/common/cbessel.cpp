// Complex Bessel functions of real order.
//
// Everything is reduced to I and K in the closed right half-plane:
//  - I by its power series where |w|^2/4 is small against the order (no
//    cancellation there), elsewhere by the continued fraction for I'/I at
//    the top order, Miller's backward recurrence down to an order mu in
//    [-1/2, 1/2) and normalisation through the Wronskian with K;
//  - K at mu and mu+1 by Temme's series (|w| < 2) or by Steed's continued
//    fraction (|w| >= 2), then forward recurrence (stable for K);
//  - the left half-plane by analytic continuation (w = -z), J and Y by the
//    rotation w = -iz, the lower half-plane by reflection f(conj z) =
//    conj f(z), which holds for real order.
// Values are carried as a mantissa and a power of two so that the factors
// e^{+-w} and long recurrences neither overflow nor underflow before the
// end, where the final magnitude decides between a value, an underflow to
// 0 and an overflow.
#include "cbessel.hpp"

#include <boost/math/special_functions/cos_pi.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/sin_pi.hpp>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <vector>

namespace jixnum {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kEps = 1e-17;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kEuler = 0.577215664901532860606512090082402431;

// value = m * 2^k
struct Scaled {
  cplx m{0.0, 0.0};
  long k = 0;
};

Scaled renorm(cplx m, long k) {
  double big = std::max(std::fabs(m.real()), std::fabs(m.imag()));
  if (big == 0.0 || !std::isfinite(big)) return {m, big == 0.0 ? 0 : k};
  int e = 0;
  std::frexp(big, &e);
  return {cplx(std::ldexp(m.real(), -e), std::ldexp(m.imag(), -e)), k + e};
}

Scaled make(cplx c) { return renorm(c, 0); }

Scaled mul(const Scaled &a, const Scaled &b) { return renorm(a.m * b.m, a.k + b.k); }
Scaled mul(const Scaled &a, cplx c) { return renorm(a.m * c, a.k); }
Scaled div(const Scaled &a, const Scaled &b) { return renorm(a.m / b.m, a.k - b.k); }

// a * e^x for real x, without forming e^x.
Scaled mul_exp(const Scaled &a, double x) {
  // beyond this the value is out of range in any case
  x = std::clamp(x, -1e7, 1e7);
  double n = std::nearbyint(x * kInvLn2);
  double r = (x - n * kLn2Hi) - n * kLn2Lo;
  return renorm(a.m * std::exp(r), a.k + static_cast<long>(n));
}

Scaled add(const Scaled &a, const Scaled &b) {
  if (a.m == 0.0) return b;
  if (b.m == 0.0) return a;
  if (a.k >= b.k) {
    long d = a.k - b.k;
    cplx bm = d > 2000
                  ? cplx(0, 0)
                  : cplx(std::ldexp(b.m.real(), -static_cast<int>(d)), std::ldexp(b.m.imag(), -static_cast<int>(d)));
    return renorm(a.m + bm, a.k);
  }
  return add(b, a);
}

// Converts to a double complex; reports overflow or underflow.
cplx unscale(const Scaled &s, BesselFault &fault) {
  if (s.m == 0.0) return {0.0, 0.0};
  if (!std::isfinite(s.m.real()) || !std::isfinite(s.m.imag())) {
    fault = std::max(fault, BesselFault::overflow);
    return {NAN, NAN};
  }
  // |m| lies in [0.5, 1) for its larger part
  if (s.k > DBL_MAX_EXP) {
    fault = std::max(fault, BesselFault::overflow);
    return {NAN, NAN};
  }
  if (s.k < -2000) {
    fault = std::max(fault, BesselFault::underflow);
    return {0.0, 0.0};
  }
  int k = static_cast<int>(s.k);
  cplx v(std::ldexp(s.m.real(), k), std::ldexp(s.m.imag(), k));
  if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) {
    fault = std::max(fault, BesselFault::overflow);
    return {NAN, NAN};
  }
  if (std::abs(v) < DBL_MIN) {
    fault = std::max(fault, BesselFault::underflow);
    return {0.0, 0.0};
  }
  return v;
}

// e^{i pi t}, exact for the special points of t.
cplx expi_pi(double t) { return {boost::math::cos_pi(t), boost::math::sin_pi(t)}; }

// Power series of I_nu(w), nu >= 0.
Scaled i_series(double nu, cplx w) {
  cplx q = 0.25 * w * w;
  cplx term = 1.0, sum = 1.0;
  for (int k = 1; k < 10000; ++k) {
    term *= q / (static_cast<double>(k) * (nu + k));
    sum += term;
    if (std::abs(term) <= kEps * std::abs(sum)) break;
  }
  // (w/2)^nu / Gamma(nu+1), through logarithms for the magnitude
  if (nu == 0.0) return make(sum);
  cplx lw = std::log(0.5 * w);
  double lmag = nu * lw.real() - std::lgamma(nu + 1.0);
  double phase = nu * lw.imag();
  Scaled pre = mul_exp(make(cplx(std::cos(phase), std::sin(phase))), lmag);
  return mul(pre, make(sum));
}

// K_mu(w) and K_{mu+1}(w) by Temme's series, |w| < 2, |mu| <= 1/2.
void k_temme(double mu, cplx w, cplx &kmu, cplx &kmu1) {
  double mu2 = mu * mu;
  cplx x2 = 0.5 * w;
  double pimu = kPi * mu;
  double fact = std::fabs(pimu) < kEps ? 1.0 : pimu / std::sin(pimu);
  cplx d = -std::log(x2);
  cplx e = mu * d;
  cplx fact2 = std::abs(e) < 1e-300 ? cplx(1.0) : std::sinh(e) / e;
  double gampl = 1.0 / boost::math::tgamma(1.0 + mu);
  double gammi = 1.0 / boost::math::tgamma(1.0 - mu);
  double gam2 = 0.5 * (gammi + gampl);
  double gam1;
  if (mu == 0.0) {
    gam1 = -kEuler;
  } else {
    // (1/Gamma(1-mu) - 1/Gamma(1+mu)) / (2 mu) without cancellation
    double t1 = boost::math::tgamma1pm1(mu), t2 = boost::math::tgamma1pm1(-mu);
    gam1 = (t1 - t2) * gampl * gammi / (2.0 * mu);
  }
  cplx ff = fact * (gam1 * std::cosh(e) + gam2 * fact2 * d);
  cplx sum = ff;
  cplx ee = std::exp(e);
  cplx p = 0.5 * ee / gampl;
  cplx q = 0.5 / (ee * gammi);
  cplx c = 1.0;
  cplx dd = x2 * x2;
  cplx sum1 = p;
  for (int i = 1; i < 10000; ++i) {
    double di = i;
    ff = (di * ff + p + q) / (di * di - mu2);
    c *= dd / di;
    p /= (di - mu);
    q /= (di + mu);
    cplx del = c * ff;
    sum += del;
    cplx del1 = c * (p - di * ff);
    sum1 += del1;
    if (std::abs(del) < std::abs(sum) * kEps && std::abs(del1) < std::abs(sum1) * kEps) break;
  }
  kmu = sum;
  kmu1 = sum1 * (2.0 / w);
}

// e^w K_mu(w) and e^w K_{mu+1}(w) by Steed's continued fraction, |w| >= 2.
bool k_steed(double mu, cplx w, cplx &kmu, cplx &kmu1) {
  double mu2 = mu * mu;
  cplx b = 2.0 * (1.0 + w);
  cplx d = 1.0 / b;
  cplx h = d, delh = d;
  cplx q1 = 0.0, q2 = 1.0;
  double a1 = 0.25 - mu2;
  cplx q = a1, c = a1;
  double a = -a1;
  cplx s = 1.0 + q * delh;
  bool ok = false;
  for (int i = 2; i < 200000; ++i) {
    a -= 2.0 * (i - 1);
    c = -a * c / static_cast<double>(i);
    cplx qnew = (q1 - b * q2) / a;
    q1 = q2;
    q2 = qnew;
    q += c * qnew;
    b += 2.0;
    d = 1.0 / (b + a * d);
    delh = (b * d - 1.0) * delh;
    h += delh;
    cplx dels = q * delh;
    s += dels;
    if (std::abs(dels) < std::abs(s) * kEps) {
      ok = true;
      break;
    }
  }
  h = a1 * h;
  kmu = std::sqrt(kPi / (2.0 * w)) / s;
  kmu1 = kmu * (mu + w + 0.5 - h) / w;
  return ok;
}

// I'_nu / I_nu by its continued fraction (modified Lentz), in extended
// precision: near the imaginary axis it takes about |w| steps.
bool i_ratio(double nu, cplx w, cplx &f) {
  using lc = std::complex<long double>;
  const long double tiny = 1e-300L;
  const long double eps = 1e-19L;
  lc wl(w.real(), w.imag());
  lc xi = 1.0L / wl, xi2 = 2.0L / wl;
  lc h = static_cast<long double>(nu) * xi;
  if (std::abs(h) < tiny) h = tiny;
  lc b = xi2 * static_cast<long double>(nu);
  lc d = 0.0L, c = h;
  long maxit = 100000 + 4 * static_cast<long>(std::abs(w));
  for (long i = 1; i < maxit; ++i) {
    b += xi2;
    d = b + d;
    if (std::abs(d) < tiny) d = tiny;
    d = 1.0L / d;
    c = b + 1.0L / c;
    if (std::abs(c) < tiny) c = tiny;
    lc del = c * d;
    h *= del;
    if (std::abs(del - 1.0L) < eps) {
      f = cplx(static_cast<double>(h.real()), static_cast<double>(h.imag()));
      return true;
    }
  }
  f = cplx(static_cast<double>(h.real()), static_cast<double>(h.imag()));
  return false;
}

// Hankel's expansion S(w) = sum a_k(nu) / w^k; false when the terms do
// not fall below the rounding level.
bool hankel_sum(double nu, cplx w, cplx &sum) {
  double mu4 = 4.0 * nu * nu;
  cplx term = 1.0;
  sum = 1.0;
  double prev = 1.0;
  for (int k = 1; k < 500; ++k) {
    double o = 2.0 * k - 1.0;
    term *= (mu4 - o * o) / (8.0 * k * w);
    double t = std::abs(term);
    if (t <= kEps * std::abs(sum)) return true;
    if (t > prev && k > 2) return false;
    prev = t;
    sum += term;
  }
  return false;
}

// Large |w| against the order: K from Hankel's expansion, I from
// I = (e^{w} S(-w) +- i e^{+-i nu pi} e^{-w} S(w)) / sqrt(2 pi w), the sign
// that of Im w (+ on the real axis).
bool ik_hankel(double nu, cplx w, int m, bool wantI, bool wantK, std::vector<Scaled> &iv, std::vector<Scaled> &kv) {
  iv.assign(m, Scaled{});
  kv.assign(m, Scaled{});
  cplx rt = std::sqrt(w);
  cplx phm(std::cos(-w.imag()), std::sin(-w.imag()));  // e^{-i Im w}
  cplx php = std::conj(phm);
  double sgn = w.imag() >= 0.0 ? 1.0 : -1.0;
  for (int j = 0; j < m; ++j) {
    double o = nu + j;
    cplx sp, sm;
    if (!hankel_sum(o, w, sp) || (wantI && !hankel_sum(o, -w, sm))) return false;
    // e^{-w} S(w)
    Scaled kpart = mul_exp(make(sp * phm), -w.real());
    if (wantK) kv[j] = mul(kpart, std::sqrt(kPi / 2.0) / rt);
    if (wantI) {
      Scaled ipart = mul_exp(make(sm * php), w.real());
      Scaled other = mul(kpart, cplx(0.0, sgn) * expi_pi(sgn * o));
      iv[j] = mul(add(ipart, other), 1.0 / (std::sqrt(2.0 * kPi) * rt));
    }
  }
  return true;
}

// I and K of orders nu..nu+m-1 at w with Re w >= 0, w != 0. I values are
// wanted when wantI, K values when wantK.
BesselFault ik_core(double nu, cplx w, int m, bool wantI, bool wantK, std::vector<Scaled> &iv,
                    std::vector<Scaled> &kv) {
  BesselFault fault = BesselFault::none;
  double top = nu + (m - 1);
  double aw = std::abs(w);
  if (aw >= 35.0 && aw >= top * top && ik_hankel(nu, w, m, wantI, wantK, iv, kv)) return fault;
  iv.assign(m, Scaled{});
  kv.assign(m, Scaled{});
  bool series = aw * aw * 0.25 <= 0.5 * (nu + 1.0);
  bool needK = wantK || (wantI && !series);
  long nl = static_cast<long>(nu + 0.5);
  double mu = nu - static_cast<double>(nl);
  Scaled kmu, kmu1;
  if (needK) {
    if (aw < 2.0) {
      cplx a, b;
      k_temme(mu, w, a, b);
      kmu = make(a);
      kmu1 = make(b);
    } else {
      cplx a, b;
      if (!k_steed(mu, w, a, b)) fault = std::max(fault, BesselFault::no_convergence);
      // remove the scale e^w: multiply by e^{-w}
      cplx ph(std::cos(-w.imag()), std::sin(-w.imag()));
      kmu = mul_exp(make(a * ph), -w.real());
      kmu1 = mul_exp(make(b * ph), -w.real());
    }
  }
  if (wantK) {
    // forward recurrence K_{mu+i+1} = 2(mu+i)/w K_{mu+i} + K_{mu+i-1},
    // with a common power of two for the pair
    long k0 = std::max(kmu.k, kmu1.k);
    auto down = [&](const Scaled &s) {
      long d = k0 - s.k;
      return d > 2000
                 ? cplx(0, 0)
                 : cplx(std::ldexp(s.m.real(), -static_cast<int>(d)), std::ldexp(s.m.imag(), -static_cast<int>(d)));
    };
    cplx a = down(kmu), b = down(kmu1);
    long order = 0;  // a holds K_{mu+order}
    long last = nl + m - 1;
    cplx xi2 = 2.0 / w;
    for (;;) {
      long rel = order - nl;  // position in the output
      if (rel >= 0 && rel < m) kv[rel] = renorm(a, k0);
      if (order == last) break;
      cplx next = (mu + static_cast<double>(order + 1)) * xi2 * b + a;
      a = b;
      b = next;
      ++order;
      double big = std::max(std::abs(a), std::abs(b));
      if (!std::isfinite(big)) {
        for (long r = std::max(rel + 1, 0L); r < m; ++r) kv[r] = Scaled{cplx(INFINITY, 0), 0};
        break;
      }
      if (big > 0x1p600) {
        a = a * 0x1p-600;
        b = b * 0x1p-600;
        k0 += 600;
      }
    }
  }
  if (!wantI) return fault;
  if (series) {
    for (int j = 0; j < m; ++j) iv[j] = i_series(nu + j, w);
    return fault;
  }
  // continued fraction at the top order, backward recurrence to mu
  cplx f;
  if (!i_ratio(top, w, f)) fault = std::max(fault, BesselFault::no_convergence);
  // the recurrence in extended precision (it may run a thousand steps)
  using lc = std::complex<long double>;
  auto dbl = [](lc v) { return cplx(static_cast<double>(v.real()), static_cast<double>(v.imag())); };
  cplx xi = 1.0 / w;
  lc xil(xi.real(), xi.imag());
  lc ril = 1.0L, ripl(f.real(), f.imag());
  long kk = 0;
  long nltop = nl + m - 1;
  lc fact = static_cast<long double>(top) * xil;
  std::vector<Scaled> raw(m);
  raw[m - 1] = make(dbl(ril));
  for (long l = nltop; l >= 1; --l) {
    lc ritemp = fact * ril + ripl;
    fact = static_cast<long double>(mu + static_cast<double>(l - 1)) * xil;
    ripl = fact * ritemp + ril;
    ril = ritemp;
    long double big = std::max(std::abs(ril), std::abs(ripl));
    if (big > 0x1p600L) {
      ril *= 0x1p-600L;
      ripl *= 0x1p-600L;
      kk += 600;
    } else if (big < 0x1p-600L && big > 0) {
      ril *= 0x1p600L;
      ripl *= 0x1p600L;
      kk -= 600;
    }
    long order = l - 1;  // ril now holds I_{mu+order} (unnormalised)
    long rel = order - nl;
    if (rel >= 0 && rel < m) raw[rel] = renorm(dbl(ril), kk);
  }
  cplx fmu = dbl(ripl / ril);
  Scaled bottom = renorm(dbl(ril), kk);
  // I_mu = 1 / (w (f K_mu - K'_mu)),  K'_mu = (mu/w) K_mu - K_{mu+1}
  Scaled den = add(mul(kmu, fmu - mu * xi), kmu1);
  den = mul(den, w);
  Scaled imu = div(make(1.0), den);
  for (int j = 0; j < m; ++j) iv[j] = mul(imu, div(raw[j], bottom));
  return fault;
}

Scaled conj(const Scaled &s) { return {std::conj(s.m), s.k}; }

}  // namespace

BesselFault complex_bessel(BesselKind kind, double nu, cplx z, int m, cplx *out) {
  if (m <= 0) return BesselFault::none;
  if (!std::isfinite(nu) || !std::isfinite(z.real()) || !std::isfinite(z.imag()) || nu + (m - 1) > kMaxOrder) {
    for (int j = 0; j < m; ++j) out[j] = {NAN, NAN};
    return nu < 0.0 ? BesselFault::negative_order : BesselFault::bad_argument;
  }
  if (!(nu >= 0.0)) {
    for (int j = 0; j < m; ++j) out[j] = {NAN, NAN};
    return BesselFault::negative_order;
  }
  BesselFault fault = BesselFault::none;
  if (z == 0.0) {
    for (int j = 0; j < m; ++j) {
      double o = nu + j;
      switch (kind) {
        case BesselKind::I:
        case BesselKind::J: out[j] = o == 0.0 ? cplx(1.0, 0.0) : cplx(0.0, 0.0); break;
        case BesselKind::K:
        case BesselKind::Y:
          out[j] = {NAN, NAN};
          fault = BesselFault::zero_overflow;
          break;
      }
    }
    return fault;
  }
  // work in the upper half-plane (the negative real axis with Im z = 0 is
  // its edge); reflect back at the end
  bool lower = z.imag() < 0.0;
  cplx zu = lower ? std::conj(z) : z;
  bool realpos = z.imag() == 0.0 && z.real() > 0.0;
  std::vector<Scaled> iv, kv, res(m);
  switch (kind) {
    case BesselKind::I:
      if (zu.real() >= 0.0) {
        fault = ik_core(nu, zu, m, true, false, iv, kv);
        res = iv;
      } else {
        fault = ik_core(nu, -zu, m, true, false, iv, kv);
        for (int j = 0; j < m; ++j) res[j] = mul(iv[j], expi_pi(nu + j));
      }
      break;
    case BesselKind::K:
      if (zu.real() >= 0.0) {
        fault = ik_core(nu, zu, m, false, true, iv, kv);
        res = kv;
      } else {
        // K(w e^{i pi}) = e^{-i nu pi} K(w) - i pi I(w)
        fault = ik_core(nu, -zu, m, true, true, iv, kv);
        for (int j = 0; j < m; ++j) res[j] = add(mul(kv[j], expi_pi(-(nu + j))), mul(iv[j], cplx(0.0, -kPi)));
      }
      break;
    case BesselKind::J: {
      // J(z) = e^{i nu pi/2} I(-iz)
      cplx w(zu.imag(), -zu.real());
      fault = ik_core(nu, w, m, true, false, iv, kv);
      for (int j = 0; j < m; ++j) res[j] = mul(iv[j], expi_pi(0.5 * (nu + j)));
      break;
    }
    case BesselKind::Y: {
      // Y(z) = e^{i (nu+1) pi/2} I(-iz) - (2/pi) e^{-i nu pi/2} K(-iz)
      cplx w(zu.imag(), -zu.real());
      fault = ik_core(nu, w, m, true, true, iv, kv);
      for (int j = 0; j < m; ++j) {
        double o = nu + j;
        res[j] = add(mul(iv[j], expi_pi(0.5 * (o + 1.0))), mul(kv[j], -(2.0 / kPi) * expi_pi(-0.5 * o)));
      }
      break;
    }
  }
  for (int j = 0; j < m; ++j) {
    Scaled s = lower ? conj(res[j]) : res[j];
    cplx v = unscale(s, fault);
    if (realpos && std::isfinite(v.real())) v = {v.real(), 0.0};
    out[j] = v;
  }
  return fault;
}

namespace {

// The power series about 0 (|x| <= 4), x != 0: with q = (x/2)^2 and
// b_n = q^n/(n!)^2, ber and bei sum the even and odd b_n with alternating
// signs, ker and kei add -ln(x/2) ber|bei, +-(pi/4) bei|ber and the sums
// weighted by psi(n+1); derivatives termwise (b_n' = n x q^{n-1}/(2 (n!)^2)).
double kelvin_series(KelvinKind kind, double x) {
  double ax = std::fabs(x);
  double q = 0.25 * ax * ax;
  double ber = 0, bei = 0, dber = 0, dbei = 0, sker = 0, skei = 0, dsker = 0, dskei = 0;
  double b = 1.0;        // b_n
  double db = 0.0;       // b_n'
  double qn1 = 1.0 / q;  // q^{n-1}
  double fact2 = 1.0;    // (n!)^2
  double psi = -kEuler;  // psi(n+1)
  for (int n = 0; n < 80; ++n) {
    if (n > 0) {
      fact2 *= static_cast<double>(n) * n;
      b = b * q / (static_cast<double>(n) * n);
      qn1 = n == 1 ? 1.0 : qn1 * q;
      db = n * ax * qn1 / (2.0 * fact2);
      psi += 1.0 / n;
    }
    double sg = ((n / 2) % 2 == 0) ? 1.0 : -1.0;
    if (n % 2 == 0) {
      ber += sg * b;
      dber += sg * db;
      sker += sg * psi * b;
      dsker += sg * psi * db;
    } else {
      bei += sg * b;
      dbei += sg * db;
      skei += sg * psi * b;
      dskei += sg * psi * db;
    }
    if (n > 4 && b < 1e-18 * (std::fabs(ber) + std::fabs(bei))) break;
  }
  double l = std::log(0.5 * ax);
  double sgn = x < 0 ? -1.0 : 1.0;
  switch (kind) {
    case KelvinKind::ber: return ber;
    case KelvinKind::bei: return bei;
    case KelvinKind::dber: return sgn * dber;
    case KelvinKind::dbei: return sgn * dbei;
    case KelvinKind::ker: return -l * ber + 0.25 * kPi * bei + sker;
    case KelvinKind::kei: return -l * bei - 0.25 * kPi * ber + skei;
    case KelvinKind::dker: return -ber / ax - l * dber + 0.25 * kPi * dbei + dsker;
    case KelvinKind::dkei: return -bei / ax - l * dbei - 0.25 * kPi * dber + dskei;
  }
  return NAN;
}

}  // namespace

BesselFault kelvin(KelvinKind kind, double x, double &out) {
  const double h = 0.70710678118654752440;
  double ax = std::fabs(x);
  bool ordinary = kind == KelvinKind::ber || kind == KelvinKind::bei || kind == KelvinKind::dber ||
                  kind == KelvinKind::dbei;
  if (!ordinary && x < 0.0) {
    out = NAN;
    return BesselFault::negative_order;  // the caller maps this to a domain error
  }
  if (x == 0.0) {
    switch (kind) {
      case KelvinKind::ber: out = 1.0; return BesselFault::none;
      case KelvinKind::bei:
      case KelvinKind::dber:
      case KelvinKind::dbei:
      case KelvinKind::dkei: out = 0.0; return BesselFault::none;
      case KelvinKind::kei: out = -kPi / 4.0; return BesselFault::none;
      case KelvinKind::ker:
      case KelvinKind::dker: out = NAN; return BesselFault::zero_overflow;
    }
  }
  if (ax <= 4.0) {
    out = kelvin_series(kind, x);
    return BesselFault::none;
  }
  cplx v[2];
  BesselFault fault;
  if (ordinary) {
    cplx c(-h, h);
    cplx z(-h * ax, h * ax);
    fault = complex_bessel(BesselKind::J, 0.0, z, 2, v);
    cplx d = -c * v[1];
    switch (kind) {
      case KelvinKind::ber: out = v[0].real(); break;
      case KelvinKind::bei: out = v[0].imag(); break;
      case KelvinKind::dber: out = x < 0 ? -d.real() : d.real(); break;
      default: out = x < 0 ? -d.imag() : d.imag(); break;
    }
  } else {
    cplx c(h, h);
    cplx z(h * ax, h * ax);
    fault = complex_bessel(BesselKind::K, 0.0, z, 2, v);
    cplx d = -c * v[1];
    switch (kind) {
      case KelvinKind::ker: out = v[0].real(); break;
      case KelvinKind::kei: out = v[0].imag(); break;
      case KelvinKind::dker: out = d.real(); break;
      default: out = d.imag(); break;
    }
  }
  return fault;
}

}  // namespace jixnum
