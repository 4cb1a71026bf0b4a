// Fast Lomb normalised periodogram of unevenly sampled data: the samples are
// extirpolated onto a regular grid and two real FFTs of that grid give the
// trigonometric sums of every frequency at once. The FFTs here are a plain
// radix-2 complex transform and its real-data wrapper, apart from the
// mixed-radix kernels of the FFT routine.
#include <cmath>
#include <utility>

#include "linalg/linalg.hpp"

namespace jix::nr {
namespace {

// Extirpolation order, and (m - 1)! for the orders the table allows.
constexpr int kOrder = 4;
// Indexed by the order itself: entry 4 is 3! = 6. Entry 0 only pads the table.
constexpr i64 kFactorial[11] = {0, 1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};

// Largest count a size computed in floating point is allowed to reach.
constexpr double kMaxCount = 4.0e18;

// Converting a floating value outside the integer range is undefined, so the limits are tested
// before the cast. Fractions are cut off: 63.9 gives 63.
template <class T> i64 to_count(T v) {
  if (!(v >= 1)) return 0;  // also NaN
  if (!(static_cast<double>(v) < kMaxCount)) return static_cast<i64>(kMaxCount);
  return static_cast<i64>(v);
}

// The sine and the recurrence factor -2 sin^2(theta/2) of an FFT pass,
// evaluated in double and rounded to T.
template <class T> void twiddle(double theta, T *wpr, T *wpi) {
  // The half-angle form gives cos(theta) - 1 without subtracting two nearly equal numbers, which
  // would lose digits for the small angles of long passes.
  const T wtemp = static_cast<T>(std::sin(0.5 * theta));
  *wpr = static_cast<T>(-2) * wtemp * wtemp;
  *wpi = static_cast<T>(std::sin(theta));
}

}  // namespace

// Transforms nn complex values in place, stored as re, im pairs in data[1..2*nn]. nn must be a
// power of two, isign gives the sign of the exponent, and the result is not scaled.
template <class T> void fasper_fft(T *data, i64 nn, int isign) {
  const i64 n = nn << 1;
  i64 j = 1;
  for (i64 i = 1; i < n; i += 2) {
    // Swapping only when j is ahead of i exchanges each pair once; a second swap would undo the
    // first.
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    i64 m = nn;
    // Adds one to j with the carry running from the highest bit down, which yields bit-reversed
    // order. For nn = 4, i runs 1, 3, 5, 7 while j runs 1, 5, 3, 7, so the second and third values
    // trade places.
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // mmax is the distance between the two halves of a butterfly in elements of T, so 2 means one
  // complex value. It doubles each pass until the whole array is combined.
  for (i64 mmax = 2; n > mmax;) {
    const i64 istep = mmax << 1;
    T wpr, wpi;
    twiddle<T>(isign * (6.28318530717959 / static_cast<double>(mmax)), &wpr, &wpi);
    T wr = 1, wi = 0;
    for (i64 m = 1; m < mmax; m += 2) {
      for (i64 i = m; i <= n; i += istep) {
        const i64 k = i + mmax;
        const T tr = wr * data[k] - wi * data[k + 1];
        const T ti = wr * data[k + 1] + wi * data[k];
        data[k] = data[i] - tr;
        data[k + 1] = data[i + 1] - ti;
        data[i] += tr;
        data[i + 1] += ti;
      }
      // The old wr is kept because the update of wi needs it after wr has changed.
      const T wt = wr;
      wr = wt * wpr - wi * wpi + wr;
      wi = wi * wpr + wt * wpi + wi;
    }
    mmax = istep;
  }
}

// Treats n real values as n/2 complex ones, so n must be a power of two. Forward, the half-length
// FFT runs first and its bins are then separated; backward, the bins are recombined first and the
// FFT runs last. Forward followed by backward returns the data times n/2.
template <class T> void fasper_realfft(T *data, i64 n, int isign) {
  const T c1 = static_cast<T>(0.5);
  T c2;
  double theta = 3.141592653589793 / static_cast<double>(n >> 1);
  if (isign == 1) {
    c2 = static_cast<T>(-0.5);
    fasper_fft(data, n >> 1, 1);
  } else {
    c2 = static_cast<T>(0.5);
    theta = -theta;
  }
  T wpr, wpi;
  twiddle<T>(theta, &wpr, &wpi);
  T wr = 1 + wpr, wi = wpi;
  const i64 np3 = n + 3;
  // Each turn handles bin i - 1 together with its mirror n/2 - (i - 1). The middle bin n/4 is its
  // own mirror and would come out unchanged, so the loop stops before it.
  for (i64 i = 2; i <= (n >> 2); ++i) {
    const i64 i1 = i + i - 1, i2 = i1 + 1, i3 = np3 - i2, i4 = i3 + 1;
    const T h1r = c1 * (data[i1] + data[i3]);
    const T h1i = c1 * (data[i2] - data[i4]);
    const T h2r = -c2 * (data[i2] + data[i4]);
    const T h2i = c2 * (data[i1] - data[i3]);
    data[i1] = h1r + wr * h2r - wi * h2i;
    data[i2] = h1i + wr * h2i + wi * h2r;
    data[i3] = h1r - wr * h2r + wi * h2i;
    data[i4] = -h1i + wr * h2i + wi * h2r;
    const T wt = wr;
    wr = wt * wpr - wi * wpi + wr;
    wi = wi * wpr + wt * wpi + wi;
  }
  const T h1r = data[1];
  if (isign == 1) {
    // The zero-frequency and highest bins of real data are both purely real, so they share the
    // first pair. Bin k otherwise sits at data[2k+1] and data[2k+2].
    data[1] = h1r + data[2];
    data[2] = h1r - data[2];
  } else {
    data[1] = c1 * (h1r + data[2]);
    data[2] = c1 * (h1r - data[2]);
    fasper_fft(data, n >> 1, -1);
  }
}

// In exact arithmetic ep would be zero; what it collects is the rounding error of the mean, and
// the variance is corrected by it. Needs n >= 2, since n - 1 is a divisor.
template <class T> void fasper_moments(const T *data, i64 n, T *mean, T *variance) {
  T s = 0;
  for (i64 j = 1; j <= n; ++j) s += data[j];
  const T ave = s / static_cast<T>(n);
  T ep = 0, var = 0;
  for (i64 j = 1; j <= n; ++j) {
    const T d = data[j] - ave;
    ep += d;
    var += d * d;
  }
  *mean = ave;
  *variance = (var - ep * ep / static_cast<T>(n)) / static_cast<T>(n - 1);
}

template <class T> void spread(T y, T *yy, i64 n, T x, int m) {
  if (m > 10) JIX_nr_error("factorial table too small in spread");
  // A position on a grid point adds to that cell alone. Positions outside
  // the grid (and not-a-number) take the clamped interpolating branch, so
  // every update stays in yy[1..n].
  if (x >= 1 && x <= static_cast<T>(n)) {
    const i64 ix = static_cast<i64>(x);
    if (x == static_cast<T>(ix)) {
      yy[ix] += y;
      return;
    }
  }
  // Centres m cells around x: for m = 4 and x = 5.3, start is 4.3 and cells 4 to 7 are used. Near
  // either end the window slides back inside the grid, which requires n >= m.
  const T start = x - static_cast<T>(0.5) * static_cast<T>(m) + 1;
  const i64 top = n - m + 1;
  i64 ilo = 1;
  if (start >= static_cast<T>(top))
    ilo = top;
  else if (start >= 1)
    ilo = static_cast<i64>(start);
  const i64 ihi = ilo + m - 1;
  i64 nden = kFactorial[m];
  T fac = x - static_cast<T>(ilo);
  // fac is the product of the distances to all cells of the window, and each weight divides its
  // own distance out again. An exact hit on a cell would make that a division by zero, which is
  // why it returned earlier.
  for (i64 j = ilo + 1; j <= ihi; ++j) fac *= x - static_cast<T>(j);
  yy[ihi] += y * fac / (static_cast<T>(nden) * (x - static_cast<T>(ihi)));
  for (i64 j = ihi - 1; j >= ilo; --j) {
    // Steps the signed product of cell differences from one cell to the next. For m = 4 it runs 6,
    // -2, 2, -6. The division comes first and is exact, so integer arithmetic loses nothing.
    nden = (nden / (j + 1 - ilo)) * (j - ihi);
    yy[j] += y * fac / (static_cast<T>(nden) * (x - static_cast<T>(j)));
  }
}

template <class T> void fasper_sizes(i64 n, T ofac, T hifac, i64 *nout, i64 *ndim) {
  const T nn = static_cast<T>(n);
  *nout = to_count(static_cast<T>(0.5) * ofac * hifac * nn);
  // With n = 100, ofac = 4 and hifac = 1, nout is 200 and nfreqt is 1600; doubling from 64 stops
  // at 2048, so ndim is 4096. The power of two is what the FFT requires.
  const i64 nfreqt = to_count(ofac * hifac * nn * static_cast<T>(kOrder));
  i64 nfreq = 64;
  while (nfreq < nfreqt && nfreq < (i64{1} << 60)) nfreq <<= 1;
  *ndim = nfreq << 1;
}

// wk1 receives the samples less their mean and wk2 a unit weight per sample at twice its position,
// giving the sums of sin and cos at w and at 2w. The order of x does not matter. The workspaces
// are transformed in place and then overwritten with the results.
template <class T>
void fasper(const T *x, const T *y, i64 n, T ofac, T hifac, T *wk1, T *wk2, i64 nwk, i64 *nout, i64 *jmax, T *prob) {
  i64 ndim = 0;
  fasper_sizes(n, ofac, hifac, nout, &ndim);
  if (nwk < ndim) JIX_nr_error("workspaces too small in fasper");
  T ave, var;
  fasper_moments(y, n, &ave, &var);
  T xmin = x[1], xmax = xmin;
  for (i64 j = 2; j <= n; ++j) {
    if (x[j] < xmin) xmin = x[j];
    if (x[j] > xmax) xmax = x[j];
  }
  const T xdif = xmax - xmin;
  for (i64 j = 1; j <= ndim; ++j) wk1[j] = wk2[j] = 0;
  const T grid = static_cast<T>(ndim);
  // The record spans 1/ofac of the grid, for example 1024 of 4096 cells with ofac = 4, so
  // neighbouring bins lie 1 / (xdif * ofac) apart.
  const T fac = grid / (xdif * ofac);
  // Into [0, ndim): one subtraction when ofac >= 1; the exact remainder for
  // whatever lies further out.
  const auto reduce = [grid](T c) {
    if (c >= grid) c -= grid;
    if (c >= grid || c < 0) {
      c = std::fmod(c, grid);
      if (c < 0) c += grid;
    }
    return c;
  };
  for (i64 j = 1; j <= n; ++j) {
    const T ck = reduce((x[j] - xmin) * fac);
    const T ckk = reduce(2 * ck);
    spread(y[j] - ave, wk1, ndim, ck + 1, kOrder);
    spread(static_cast<T>(1), wk2, ndim, ckk + 1, kOrder);
  }
  fasper_realfft(wk1, ndim, 1);
  fasper_realfft(wk2, ndim, 1);
  const T df = 1 / (xdif * ofac);
  const T half = static_cast<T>(0.5);
  // Below any real power, so the first one is accepted. A NaN power never compares greater and is
  // passed over.
  T pmax = -1;
  for (i64 j = 1; j <= *nout; ++j) {
    // Bin j is read at 2j + 1 and 2j + 2 while results go to j, so writing never reaches a bin
    // still to be read.
    const i64 k = 2 * j + 1;
    const T hypo = std::sqrt(wk2[k] * wk2[k] + wk2[k + 1] * wk2[k + 1]);
    // Half-angle formulas turn cos and sin of 2wt into those of wt. cwt is taken as non-negative,
    // so swt carries the sign of the sine of 2wt.
    const T hc2wt = half * wk2[k] / hypo;
    const T hs2wt = half * wk2[k + 1] / hypo;
    const T cwt = std::sqrt(half + hc2wt);
    T swt = std::sqrt(half - hc2wt);
    if (hs2wt < 0) swt = -swt;
    // den is the sum of squared cosines, n/2 + hypo/2, and n - den is the matching sum of squared
    // sines.
    const T den = half * static_cast<T>(n) + hc2wt * wk2[k] + hs2wt * wk2[k + 1];
    const T c = cwt * wk1[k] + swt * wk1[k + 1];
    const T s = cwt * wk1[k + 1] - swt * wk1[k];
    const T cterm = c * c / den;
    const T sterm = s * s / (static_cast<T>(n) - den);
    wk1[j] = static_cast<T>(j) * df;
    wk2[j] = (cterm + sterm) / (2 * var);
    if (wk2[j] > pmax) {
      pmax = wk2[j];
      *jmax = j;
    }
  }
  const T expy = std::exp(-pmax);
  const T effm = 2 * static_cast<T>(*nout) / ofac;
  *prob = effm * expy;
  // The product is a good approximation only while small, and could exceed 1. With effm = 100 and
  // pmax = 5 it is about 0.67, and the full formula gives 0.49. Small values keep the product,
  // because 1 minus a number near 1 would lose digits.
  if (*prob > static_cast<T>(0.01)) *prob = 1 - std::pow(1 - expy, effm);
}

#define JIX_LOMB_INSTANTIATE(T) \
  template void fasper<T>(const T *, const T *, i64, T, T, T *, T *, i64, i64 *, i64 *, T *); \
  template void fasper_sizes<T>(i64, T, T, i64 *, i64 *); \
  template void spread<T>(T, T *, i64, T, int); \
  template void fasper_moments<T>(const T *, i64, T *, T *); \
  template void fasper_realfft<T>(T *, i64, int); \
  template void fasper_fft<T>(T *, i64, int);
JIX_LOMB_INSTANTIATE(float)
JIX_LOMB_INSTANTIATE(double)
#undef JIX_LOMB_INSTANTIATE

}  // namespace jix::nr
