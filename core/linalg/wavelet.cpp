// Discrete wavelet transform of arrays of any number of dimensions with
// Daubechies filters of 4, 12 or 20 coefficients, by the pyramid algorithm.
//
// The general filter is module state, one per precision, set by pwtset and
// read by the filter step until the next set-up: one transform at a time.
#include "linalg/wavelet.hpp"

namespace jix::nr {
namespace {

constexpr double kD4[4] = {0.4829629131445341, 0.8365163037378079, 0.2241438680420134, -0.1294095225512604};
constexpr double kD12[12] = {0.111540743350,  0.494623890398,  0.751133908021, 0.315250351709,
                             -0.226264693965, -0.129766867567, 0.097501605587, 0.027522865530,
                             -0.031582039318, 0.000553842201,  0.004777257511, -0.001077301085};
constexpr double kD20[20] = {0.026670057901,  0.188176800078,  0.527201188932,  0.688459039454,  0.281172343661,
                             -0.249846424327, -0.195946274377, 0.127369340336,  0.093057364604,  -0.071394147166,
                             -0.029457536822, 0.033212674059,  0.003606553567,  -0.010733175483, 0.001395351747,
                             0.001992405295,  -0.000685856695, -0.000116466855, 0.000093588670,  -0.000013264203};

// Converts the coefficients to T at compile time, so the filter loops never mix precisions and
// Filter can point into storage that lasts for the whole program.
template <class T> struct Tables {
  T d4[4], d12[12], d20[20];
  constexpr Tables() : d4{}, d12{}, d20{} {
    for (int i = 0; i < 4; ++i) d4[i] = static_cast<T>(kD4[i]);
    for (int i = 0; i < 12; ++i) d12[i] = static_cast<T>(kD12[i]);
    for (int i = 0; i < 20; ++i) d20[i] = static_cast<T>(kD20[i]);
  }
};
template <class T> constexpr Tables<T> kTables{};

template <class T> struct Filter {
  int ncof = 0;
  i64 ioff = 0, joff = 0;
  const T *cc = nullptr;  // 1-based into the built-in table
  T cr[21] = {};          // 1-based
};
template <class T> Filter<T> g_filter;

}  // namespace

// Must run before wavelet_filter_step in the same precision: until then ncof is 0, and a step
// would replace the data with zeros.
template <class T> void pwtset(int n) {
  Filter<T> &f = g_filter<T>;
  const T *table = nullptr;
  switch (n) {
    case 4: table = kTables<T>.d4; break;
    case 12: table = kTables<T>.d12; break;
    case 20: table = kTables<T>.d20; break;
    default:
      JIX_nr_error(sizeof(T) == 4 ? "unimplemented value n in pwtset_f" : "unimplemented value n in pwtset_d");
  }
  f.ncof = n;
  f.cc = table - 1;
  T sig = -1;
  for (int k = 1; k <= n; ++k) {
    // The detail filter is the smoothing filter reversed with alternating signs: for n = 4,
    // cr[1..4] is cc[4], -cc[3], cc[2], -cc[1].
    f.cr[n + 1 - k] = sig * f.cc[k];
    sig = -sig;
  }
  // Centres the filter on its pair: 4 coefficients cover a[i..i+3], 12 cover a[i-4..i+7], both
  // wrapping around the array.
  f.ioff = f.joff = -(n >> 1);
}

// The forward step puts smooth values in the first half and details in the second. The filter is
// orthogonal to rounding, so the inverse simply applies the transposed matrix.
template <class T> void wavelet_d4_step(T *a, i64 n, int isign) {
  if (n < 4) return;
  const T c0 = kTables<T>.d4[0], c1 = kTables<T>.d4[1], c2 = kTables<T>.d4[2], c3 = kTables<T>.d4[3];
  T *w = vec<T>(1, n);
  const i64 nh = n >> 1;
  if (isign >= 0) {
    i64 i = 1;
    for (i64 j = 1; j <= n - 3; j += 2, ++i) {
      w[i] = c0 * a[j] + c1 * a[j + 1] + c2 * a[j + 2] + c3 * a[j + 3];
      w[i + nh] = c3 * a[j] - c2 * a[j + 1] + c1 * a[j + 2] - c0 * a[j + 3];
    }
    // The last pair wraps around to a[1] and a[2], treating the data as periodic.
    w[nh] = c0 * a[n - 1] + c1 * a[n] + c2 * a[1] + c3 * a[2];
    w[n] = c3 * a[n - 1] - c2 * a[n] + c1 * a[1] - c0 * a[2];
  } else {
    // The first output pair takes the wrapped terms, from the ends of both halves.
    w[1] = c2 * a[nh] + c1 * a[n] + c0 * a[1] + c3 * a[nh + 1];
    w[2] = c3 * a[nh] - c0 * a[n] + c1 * a[1] - c2 * a[nh + 1];
    for (i64 i = 1; i <= nh - 1; ++i) {
      w[2 * i + 1] = c2 * a[i] + c1 * a[i + nh] + c0 * a[i + 1] + c3 * a[i + nh + 1];
      w[2 * i + 2] = c3 * a[i] - c0 * a[i + nh] + c1 * a[i + 1] - c2 * a[i + nh + 1];
    }
  }
  for (i64 i = 1; i <= n; ++i) a[i] = w[i];
  free_vec(w, 1);
}

template <class T> void wavelet_filter_step(T *a, i64 n, int isign) {
  if (n < 4) return;
  const Filter<T> &f = g_filter<T>;
  T *w = vec<T>(1, n);
  // Needed because both directions accumulate with +=, and the inverse adds to the same element
  // from several passes.
  for (i64 i = 1; i <= n; ++i) w[i] = 0;
  // Adding nmod, a multiple of n, keeps the index positive, and the mask with n - 1 then acts as a
  // remainder, which holds only for powers of 2. With n = 8, 12 coefficients and i = k = 1, 1 + 96
  // - 6 + 1 = 92 masks to 4, so a[5] is read.
  const i64 nmod = static_cast<i64>(f.ncof) * n, m1 = n - 1, nh = n >> 1;
  for (i64 i = 1, ii = 1; i <= n; i += 2, ++ii) {
    const i64 ni = i + nmod + f.ioff, nj = i + nmod + f.joff;
    if (isign >= 0) {
      T s = 0, d = 0;
      for (int k = 1; k <= f.ncof; ++k) {
        s += f.cc[k] * a[(m1 & (ni + k)) + 1];
        d += f.cr[k] * a[(m1 & (nj + k)) + 1];
      }
      w[ii] += s;
      w[ii + nh] += d;
    } else {
      // The transpose of the forward step: each smooth and detail value is spread over the
      // elements it was gathered from.
      const T ai = a[ii], ai1 = a[ii + nh];
      for (int k = 1; k <= f.ncof; ++k) {
        w[(m1 & (ni + k)) + 1] += f.cc[k] * ai;
        w[(m1 & (nj + k)) + 1] += f.cr[k] * ai1;
      }
    }
  }
  for (i64 i = 1; i <= n; ++i) a[i] = w[i];
  free_vec(w, 1);
}

template <class T> void wtn(T *a, const i64 *nn, int ndim, int isign, WaveletStep<T> step) {
  i64 ntot = 1;
  for (int i = 1; i <= ndim; ++i) ntot *= nn[i];
  if (ntot <= 0) return;
  T *w = vec<T>(1, ntot);
  i64 nprev = 1;
  for (int idim = 1; idim <= ndim; ++idim) {
    // nprev is the stride along this dimension and nnew the size of a block containing it, the
    // first dimension varying fastest. For nn = (8, 16) the second dimension gathers a[i1], a[i1 +
    // 8], and so on.
    const i64 n = nn[idim], nnew = n * nprev;
    // Dimensions of length 4 or less are left untransformed, but still count towards the stride.
    if (n > 4) {
      for (i64 i2 = 0; i2 < ntot; i2 += nnew) {
        for (i64 i1 = 1; i1 <= nprev; ++i1) {
          for (i64 i3 = i1 + i2, k = 1; k <= n; ++k, i3 += nprev) w[k] = a[i3];
          if (isign >= 0) {
            // Each level works on the smooth half left by the one before: n = 16 runs 16, 8, 4.
            // The inverse must undo them in the opposite order.
            for (i64 nt = n; nt >= 4; nt >>= 1) step(w, nt, isign);
          } else {
            for (i64 nt = 4; nt <= n; nt <<= 1) step(w, nt, isign);
          }
          for (i64 i3 = i1 + i2, k = 1; k <= n; ++k, i3 += nprev) a[i3] = w[k];
        }
      }
    }
    nprev = nnew;
  }
  free_vec(w, 1);
}

#define JIX_NR_WAVELET(T) \
  template void pwtset<T>(int); \
  template void wavelet_d4_step<T>(T *, i64, int); \
  template void wavelet_filter_step<T>(T *, i64, int); \
  template void wtn<T>(T *, const i64 *, int, int, WaveletStep<T>);
JIX_NR_WAVELET(float)
JIX_NR_WAVELET(double)
#undef JIX_NR_WAVELET

}  // namespace jix::nr
