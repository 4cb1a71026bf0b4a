// Machine parameters of the floating-point arithmetic (Cody's MACHAR), the
// beta function through the Lanczos log-gamma, and the associated Legendre
// functions.
#include <cmath>

#include "linalg/linalg.hpp"

namespace jix::nr {
namespace {

// Every intermediate of the probe is stored in T so that no wider precision
// enters the comparisons.
template <class T> T st(T v) {
  // The volatile store and reload force rounding to T and keep the compiler from simplifying
  // expressions such as (a + 1) - a, on which the probe depends.
  volatile T x = v;
  return x;
}

}  // namespace

// The stages build on each other: radix and digit count first, then rounding, the two epsilons,
// and last the exponent range, so their order must be kept. The worked values below are for IEEE
// double with rounding to nearest even.
template <class T> void machar(MacharResult<T> *res) {
  const T one = 1, two = 2, zero = 0;
  T a = one, b, beta, betain, betah, t, temp, temp1, tempa, y, z;
  int i, itemp, iz, j, k, mx, nxres;
  // Doubles a until adding 1 is no longer exact, which happens at 2^53.
  do {
    a = st<T>(a + a);
    temp = st<T>(a + one);
    temp1 = st<T>(temp - a);
  } while (st<T>(temp1 - one) == zero);
  b = one;
  // The smallest doubled b that changes a shows the spacing of numbers there, which is the radix:
  // 2^53 + 2 differs from 2^53 by 2.
  do {
    b = st<T>(b + b);
    temp = st<T>(a + b);
    itemp = static_cast<int>(st<T>(temp - a));
  } while (itemp == 0);
  res->ibeta = itemp;
  beta = static_cast<T>(itemp);
  res->it = 0;
  b = one;
  do {
    ++res->it;
    b = st<T>(b * beta);
    temp = st<T>(b + one);
    temp1 = st<T>(temp - b);
  } while (st<T>(temp1 - one) == zero);
  res->irnd = 0;
  betah = st<T>(beta / two);
  temp = st<T>(a + betah);
  // Half a radix step added to a even and to an odd neighbour tells the rounding kinds apart. Here
  // the first sum falls back to a and the second moves up, giving irnd = 2.
  if (st<T>(temp - a) != zero) res->irnd = 1;
  tempa = st<T>(a + beta);
  temp = st<T>(tempa + betah);
  if (res->irnd == 0 && st<T>(temp - tempa) != zero) res->irnd = 2;
  res->negep = res->it + 3;
  betain = st<T>(one / beta);
  a = one;
  for (i = 1; i <= res->negep; ++i) a = st<T>(a * betain);
  b = a;
  // Starts three digits below the precision and climbs until 1 - a differs from 1, which ends at
  // negep = 53, made negative below. The machep loop does the same with 1 + a and ends at -52.
  for (;;) {
    temp = st<T>(one - a);
    if (st<T>(temp - one) != zero) break;
    a = st<T>(a * beta);
    --res->negep;
  }
  res->negep = -res->negep;
  res->epsneg = a;
  res->machep = -res->it - 3;
  a = b;
  for (;;) {
    temp = st<T>(one + a);
    if (st<T>(temp - one) != zero) break;
    a = st<T>(a * beta);
    ++res->machep;
  }
  res->eps = a;
  res->ngrd = 0;
  temp = st<T>(one + res->eps);
  if (res->irnd == 0 && st<T>(st<T>(temp * one) - one) != zero) res->ngrd = 1;
  i = 0;
  k = 1;
  z = betain;
  t = st<T>(one + res->eps);
  nxres = 0;
  // Squares 1/beta repeatedly until the result underflows or loses digits. y keeps the last good
  // power, beta^-k; here the loop ends with k = 512.
  for (;;) {
    y = z;
    z = st<T>(y * y);
    a = st<T>(z * one);
    temp = st<T>(z * t);
    if (st<T>(a + a) == zero || std::fabs(z) >= y) break;
    temp1 = st<T>(temp * betain);
    if (st<T>(temp1 * beta) == z) break;
    ++i;
    k += k;
  }
  if (res->ibeta != 10) {
    res->iexp = i + 1;
    mx = k + k;
  } else {
    res->iexp = 2;
    iz = res->ibeta;
    while (k >= iz) {
      iz *= res->ibeta;
      ++res->iexp;
    }
    mx = iz + iz - 1;
  }
  for (;;) {
    res->xmin = y;
    y = st<T>(y * betain);
    a = st<T>(y * one);
    temp = st<T>(y * t);
    if (st<T>(a + a) != zero && std::fabs(y) < res->xmin) {
      ++k;
      temp1 = st<T>(temp * betain);
      // temp carries one extra low digit. If that digit vanishes after scaling down and up again,
      // y is the smallest number of full precision and gradual underflow begins beneath it. This
      // stops at 2^-1022, and the 3 added to irnd records it.
      if (st<T>(temp1 * beta) == y && temp != y) {
        nxres = 3;
        res->xmin = y;
        break;
      }
    } else {
      break;
    }
  }
  res->minexp = -k;
  // Widens the exponent range when the squaring loop stopped short of it: 1024 becomes 2048, so
  // maxexp is first 1026 and the adjustments below bring it to 1024.
  if (mx <= k + k - 3 && res->ibeta != 10) {
    mx += mx;
    ++res->iexp;
  }
  res->maxexp = mx + res->minexp;
  res->irnd += nxres;
  if (res->irnd >= 2) res->maxexp -= 2;
  i = res->maxexp + res->minexp;
  if (res->ibeta == 2 && !i) --res->maxexp;
  if (i > 20) --res->maxexp;
  if (a != y) res->maxexp -= 2;
  res->xmax = st<T>(one - res->epsneg);
  if (st<T>(res->xmax * one) != res->xmax) res->xmax = st<T>(one - st<T>(beta * res->epsneg));
  // Starts well below the limit and scales up in the loop, so no step overflows: about 2^1019 is
  // doubled 5 times.
  res->xmax = st<T>(res->xmax / st<T>(st<T>(st<T>(res->xmin * beta) * beta) * beta));
  i = res->maxexp + res->minexp + 3;
  for (j = 1; j <= i; ++j) {
    if (res->ibeta == 2)
      res->xmax = st<T>(res->xmax + res->xmax);
    else
      res->xmax = st<T>(res->xmax * beta);
  }
}

template void machar<float>(MacharResult<float> *);
template void machar<double>(MacharResult<double> *);

// Lanczos series for the logarithm of gamma. Expects x > 0, as the last step divides by x and
// takes a logarithm.
double beta_lngamma_d(double x) {
  static const double cof[6] = {76.18009172947146,  -86.50532032941678,    24.01409824083091,
                                -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
  double y = x;
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = 1.000000000190015;
  // y is raised before each use, so the divisors are x + 1 to x + 6.
  for (double c : cof) ser += c / ++y;
  return -tmp + std::log(2.5066282746310007 * ser / x);
}

float beta_lngamma_f(float x) { return static_cast<float>(beta_lngamma_d(static_cast<double>(x))); }

// Combining logarithms before exp avoids overflow: gamma(200) exceeds a double, but beta_d(200,
// 200) needs only its logarithm.
double beta_d(double z, double w) { return std::exp(beta_lngamma_d(z) + beta_lngamma_d(w) - beta_lngamma_d(z + w)); }

// Each logarithm is rounded to float before the sum, so the result can differ from beta_d rounded
// to float.
float beta_f(float z, float w) {
  const float lz = beta_lngamma_f(z), lw = beta_lngamma_f(w), lzw = beta_lngamma_f(z + w);
  const float e = lz + lw - lzw;
  return static_cast<float>(std::exp(static_cast<double>(e)));
}

namespace {

// P_l^m for m >= 0; s is sqrt((1 - x)(1 + x)) in T.
template <class T> T legendre_pos(int l, int m, T x, T s) {
  // Builds P_m^m, including the alternating sign (-1)^m: for m = 2 the factors are -s and -3s,
  // giving 3s^2.
  T pmm = 1;
  if (m > 0) {
    T f = 1;
    for (int i = 1; i <= m; ++i) {
      pmm *= -f * s;
      f += 2;
    }
  }
  if (l == m) return pmm;
  T pmmp1 = x * static_cast<T>(2 * m + 1) * pmm;
  if (l == m + 1) return pmmp1;
  T pll = 0;
  // Raises the degree by one per turn from the two before it. For l = 2, m = 0, x = 0.5 it gives
  // (0.5 * 3 * 0.5 - 1) / 2 = -0.125.
  for (int ll = m + 2; ll <= l; ++ll) {
    pll = (x * static_cast<T>(2 * ll - 1) * pmmp1 - static_cast<T>(ll + m - 1) * pmm) / static_cast<T>(ll - m);
    pmm = pmmp1;
    pmmp1 = pll;
  }
  return pll;
}

template <class T> T legendre(int l, int m, T x) {
  if (l < 0) JIX_nr_error("Argument L must be greater than or equal to zero");
  if (m > l) JIX_nr_error("Argument M must be in the range [-L, L]");
  if (std::fabs(x) > 1) JIX_nr_error("Argument X must be in the range [-1, 1]");
  // Uses the positive order and divides by (l + am)! / (l - am)! factor by factor, so no factorial
  // is formed. For l = 2, m = -1 it divides by 3 and 2 and flips the sign. The inner call raises
  // the range error when am > l.
  if (m < 0) {
    const int am = -m;
    T p = legendre<T>(l, am, x);
    for (int f = l + am; f >= l - am + 1; --f) p /= static_cast<T>(f);
    return am % 2 ? -p : p;
  }
  const double xd = static_cast<double>(x);
  // The product form in double keeps the digits that 1 - x * x would lose near x = 1 or -1.
  const T s = static_cast<T>(std::sqrt((1.0 - xd) * (1.0 + xd)));
  return legendre_pos<T>(l, m, x, s);
}

}  // namespace

double legendre_d(int l, int m, double x) { return legendre<double>(l, m, x); }
float legendre_f(int l, int m, float x) { return legendre<float>(l, m, x); }

}  // namespace jix::nr
