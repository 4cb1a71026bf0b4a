// POLY_2D: argument checks, the row polynomials, the sampling kernels and
// the split of the result's rows over the thread pool.
//
// Coordinates are single precision throughout. An input coordinate below 0,
// at or past the dimension, or NaN, is outside: the element takes MISSING
// when it was given, else the input element at the nearest edge (NaN counts
// as below 0). Interpolated integer results are truncated toward zero and
// held to the type's range (a cubic overshoot, or a single-precision value
// rounded past the largest element, is stored as the range's end).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "host/tpool.hpp"
#include "image/geom.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using i128 = __int128;

// A polynomial of degree 19 has 20 coefficients, x^0 to x^19. The fixed arrays in RowCoord and
// warp rely on fn_poly_2d refusing higher degrees before a kernel runs.
constexpr int kMaxTerms = kPoly2DMaxDegree + 1;

// ---- Row polynomials ---------------------------------------------------------

// pw[i] = v^i for i = 0 .. n, each power the previous one times v in double
// precision, rounded to single precision.
void powers(double v, int n, float *pw) {
  // The power 0 is 1 even for v = 0, so the constant term survives in row 0.
  pw[0] = 1.0f;
  for (int i = 1; i <= n; ++i) pw[i] = static_cast<float>(static_cast<double>(pw[i - 1]) * v);
}

// out[n - i] = sum over j < n_outer and k <= n of
// coef[k + j(n+1) + i*stride] * outer[j] * inner[k], the lowest powers first.
void row_poly(const float *coef, int n, const float *outer, int n_outer, const float *inner, JIX_MEMINT stride,
              float *out) {
  // With n = 1, stride 2, a single outer factor of 1 and inner = {1, 3} (y = 3), coefficients {c0,
  // c1, c2, c3} give out[1] = c0 + 3 c1, the constant term, and out[0] = c2 + 3 c3, the factor of
  // x. Index i is thus the power of x, and out is filled from its end.
  for (int i = 0; i <= n; ++i) {
    float s = 0.0f;
    for (int j = 0; j < n_outer; ++j)
      for (int k = 0; k <= n; ++k) s += coef[k + j * (n + 1) + i * stride] * outer[j] * inner[k];
    out[n - i] = s;
  }
}

// One input coordinate along an output row: the row's polynomial in x,
// walked by forward differences or evaluated directly.
struct RowCoord {
  // A row uses only one of the two arrays, chosen in start() by whether there is a difference
  // table.
  float h[kMaxTerms];  // coefficients, highest power first (direct)
  float d[kMaxTerms];  // forward differences (by differences)
  int n = 0;
  const float *table = nullptr;
  float x = 0.0f;

  // Must run once per row before next(). The differences are taken at x = 0 and ignore x0, so a
  // table may be passed only when the row starts at 0; fn_poly_2d ensures this by forcing NODIFF
  // for a nonzero PIXEL_CENTER.
  void start(const float *hi, int degree, const float *diff, float x0) {
    n = degree;
    table = diff;
    x = x0;
    if (table)
      JIX_Poly2DToDifferences(hi, n, table, d);
    else
      std::copy(hi, hi + n + 1, h);
  }
  // Returns the value at the current column and steps to the following one, so it must be called
  // exactly once per output element.
  float next() {
    if (table) {
      const float v = d[0];
      // Ascending k matters: each difference must add the old value of the next one. For x^2 the
      // differences start as {0, 1, 2}, become {1, 3, 2} and then {4, 5, 2}, so the returned
      // values are 0, 1, 4.
      for (int k = 0; k < n; ++k) d[k] += d[k + 1];
      return v;
    }
    // Horner's scheme, which is why the coefficients are kept highest power first.
    float v = h[0];
    for (int i = 1; i <= n; ++i) v = v * x + h[i];
    x += 1.0f;
    return v;
  }
};

// ---- Samples -------------------------------------------------------------------

// The index of coordinate v along a dimension of n elements; false when v
// lies outside (the index is then the nearest end).
bool locate(float v, JIX_MEMINT n, JIX_MEMINT &i) {
  if (!(v >= 0.0f)) {  // below 0, or NaN
    i = 0;
    return false;
  }
  // Tested before the cast below, because converting an infinity or a huge float to an integer is
  // undefined. With n = 5, v = 4.7 is inside at index 4, while v = 5.0 is outside with the same
  // index.
  if (v >= static_cast<float>(n)) {
    i = n - 1;
    return false;
  }
  // v is not negative here, so the cast rounds down and v - i is the fraction toward the next
  // element.
  i = std::min(static_cast<JIX_MEMINT>(v), n - 1);
  return true;
}

// The value of a part P in the interpolation's arithmetic A, the exact
// difference b - a of two parts, and the part that stores a value.
template <class A, class P> A widen(P v) { return static_cast<A>(v); }
// The 128-bit subtraction keeps unsigned parts from wrapping and 64-bit parts from overflowing.
// Subtracting before rounding also keeps small steps between large values: 16777217 - 16777216 is
// 1 here, but 0 once both are single precision.
template <class A, class P> A difference(P a, P b) {
  if constexpr (std::is_integral_v<P>)
    return static_cast<A>(static_cast<i128>(b) - static_cast<i128>(a));
  else
    return static_cast<A>(b) - static_cast<A>(a);
}
template <class P, class A> P store(A v) {
  if constexpr (std::is_floating_point_v<P>) {
    return static_cast<P>(v);
  } else {
    // Converting NaN to an integer is undefined, so it is stored as 0.
    if (std::isnan(v)) return 0;
    const A t = std::trunc(v);
    // The range tests come before the cast and include equality, because the largest value of a
    // wide type may round up when converted to A: 2147483647 becomes 2147483648 in single
    // precision, which would no longer fit. For bytes, 255.9 gives 255, 270.3 gives 255 and -0.7
    // gives 0.
    if (t <= static_cast<A>(std::numeric_limits<P>::lowest())) return std::numeric_limits<P>::lowest();
    if (t >= static_cast<A>(std::numeric_limits<P>::max())) return std::numeric_limits<P>::max();
    return static_cast<P>(t);
  }
}

// One cubic convolution of four samples at fraction t with parameter a.
float cubic1(float fm1, float f0, float f1, float f2, float t, float a) {
  // The curve passes through f0 at t = 0 and f1 at t = 1 for any a, since the terms in a cancel
  // there. Between them it can overshoot: samples 0, 1, 1, 0 with a = -1 and t = 0.5 give 1.25.
  // With a = 0 the outer samples drop out and the result is a smooth blend of f0 and f1.
  const float c1 = a * (fm1 - f1);
  const float c2 = a * (2.0f * (f1 - fm1) + f2 - f0) + 3.0f * (f1 - f0);
  const float c3 = a * (f0 + fm1 - f1 - f2) + 2.0f * (f0 - f1);
  return ((c3 * t + c2) * t + c1) * t + f0;
}

// ---- The kernel ----------------------------------------------------------------

// P the part type of the element, K its parts (2 for complex types), Nd
// the dimension count.
template <class P, int K, int Interp, int Nd> void warp(const JIX_POLY2D_WORK &w) {
  using A = std::conditional_t<std::is_same_v<P, double>, double, float>;
  // The arithmetic type A above is double only for double parts; every other part type, 64-bit
  // integers included, is interpolated in single precision.
  const JIX_POLY2D_PARAMS &prm = *w.params;
  const int n = prm.degree;
  const JIX_MEMINT nx = prm.in_dims[0], ny = prm.in_dims[1], nz = Nd == 3 ? prm.in_dims[2] : 1;
  const JIX_MEMINT ox = prm.out_dims[0], oy = prm.out_dims[1];
  const P *in = reinterpret_cast<const P *>(w.in);
  P *out = reinterpret_cast<P *>(w.out);
  const float x0 = static_cast<float>(prm.pixel_center);
  const JIX_MEMINT plane_elts = nx * ny;
  // Offsets count parts, not elements, hence the factor K; adding k to one selects the real or
  // imaginary part.
  auto at = [&](JIX_MEMINT ix, JIX_MEMINT iy, JIX_MEMINT iz) { return (ix + nx * iy + plane_elts * iz) * K; };
  auto copy_element = [&](P *dst, const P *src) { std::copy(src, src + K, dst); };

  // The bilinear value of one part from its four neighbours' indices.
  auto bilinear = [&](JIX_MEMINT e00, JIX_MEMINT e10, JIX_MEMINT e01, JIX_MEMINT e11, A fx, A fy) {
    // Interpolates along x in both rows, then along y between them. Neighbours 10, 20 and 30, 40
    // with fx = 0.5 and fy = 0.25 give h0 = 15, h1 = 35 and the result 20.
    const A h0 = widen<A>(in[e00]) + difference<A>(in[e00], in[e10]) * fx;
    const A h1 = widen<A>(in[e01]) + difference<A>(in[e01], in[e11]) * fx;
    return h0 + (h1 - h0) * fy;
  };

  JIX_MEMINT row = w.row, plane = w.plane;
  float ypow[kMaxTerms], zpow[kMaxTerms], hx[kMaxTerms], hy[kMaxTerms], hz[kMaxTerms];
  RowCoord cx, cy, cz;
  for (JIX_MEMINT r = 0; r < w.rows; ++r) {
    // The powers come from the row index itself, not from the previous row, so a slice can start
    // at any row and give the same values as an unsplit run.
    powers(static_cast<double>(row) + prm.pixel_center, n, ypow);
    if constexpr (Nd == 2) {
      const float one = 1.0f;
      // In 2-D there is no outer variable: a single outer factor of 1 reduces row_poly to a sum
      // over the powers of y.
      row_poly(prm.p, n, &one, 1, ypow, n + 1, hx);
      row_poly(prm.q, n, &one, 1, ypow, n + 1, hy);
    } else {
      powers(static_cast<double>(plane) + prm.pixel_center, n, zpow);
      JIX_Poly2DRowCoeffs3D(prm.p, n, ypow, zpow, hx);
      JIX_Poly2DRowCoeffs3D(prm.q, n, ypow, zpow, hy);
      JIX_Poly2DRowCoeffs3D(prm.r, n, ypow, zpow, hz);
      cz.start(hz, n, prm.diff, x0);
    }
    // Restarting every row keeps the rounding error of the repeated additions from carrying over
    // into the next row.
    cx.start(hx, n, prm.diff, x0);
    cy.start(hy, n, prm.diff, x0);
    for (JIX_MEMINT c = 0; c < ox; ++c, out += K) {
      // All coordinates advance before the outside test, because an element that is skipped must
      // still move the differences on by one column.
      const float xi = cx.next(), yi = cy.next();
      const float zi = Nd == 3 ? cz.next() : 0.0f;
      JIX_MEMINT ix, iy, iz = 0;
      bool inside = locate(xi, nx, ix);
      // locate() stands before the && so that it runs even when x was already outside; the edge
      // copy below needs every index set.
      inside = locate(yi, ny, iy) && inside;
      if constexpr (Nd == 3) inside = locate(zi, nz, iz) && inside;
      if (!inside) {
        // Without MISSING, each coordinate is held to its own range: xi = -3 and yi = 2.6 copy the
        // element at column 0, row 2.
        if (prm.missing_given)
          std::memcpy(out, prm.missing, sizeof(P) * K);
        else
          copy_element(out, in + at(ix, iy, iz));
        continue;
      }
      if constexpr (Interp == 0) {
        copy_element(out, in + at(ix, iy, iz));
      } else if constexpr (Interp == 1) {
        const A fx = static_cast<A>(xi - static_cast<float>(ix));
        const A fy = static_cast<A>(yi - static_cast<float>(iy));
        // At the last column or row the neighbour is the element itself, so the value stays
        // constant there: with nx = 4, xi = 3.5 gives the value of column 3, and nothing is read
        // past the input.
        const JIX_MEMINT ix1 = ix + 1 < nx ? ix + 1 : ix, iy1 = iy + 1 < ny ? iy + 1 : iy;
        auto in_plane = [&](JIX_MEMINT z, int k) {
          return bilinear(at(ix, iy, z) + k, at(ix1, iy, z) + k, at(ix, iy1, z) + k, at(ix1, iy1, z) + k, fx, fy);
        };
        for (int k = 0; k < K; ++k) {
          A v = in_plane(iz, k);
          if constexpr (Nd == 3) {
            const A fz = static_cast<A>(zi - static_cast<float>(iz));
            // The same bilinear sample is taken in the next plane, or in the same plane again at
            // the last one, and blended by the z fraction.
            const A m = in_plane(iz + 1 < nz ? iz + 1 : iz, k);
            v = v + (m - v) * fz;
          }
          out[k] = store<P>(v);
        }
      } else if constexpr (K == 1 && Nd == 2) {
        // The constexpr condition leaves complex and 3-D instances without cubic code, so they
        // would write nothing for inside elements. fn_poly_2d refuses those combinations before a
        // kernel is chosen.
        const float fx = xi - static_cast<float>(ix), fy = yi - static_cast<float>(iy);
        // Indices past an edge repeat the edge element: ix = 0 in a wide input uses columns 0, 0,
        // 1, 2.
        const JIX_MEMINT cols[4] = {std::max<JIX_MEMINT>(ix - 1, 0), ix, std::min(ix + 1, nx - 1),
                                    std::min(ix + 2, nx - 1)};
        const JIX_MEMINT rows[4] = {std::max<JIX_MEMINT>(iy - 1, 0), iy, std::min(iy + 1, ny - 1),
                                    std::min(iy + 2, ny - 1)};
        float across[4];
        // Four convolutions along x, one per row, feed a single one along y. The intermediate
        // values stay in floating point, so truncation and range limits apply only once, in
        // store().
        for (int j = 0; j < 4; ++j) {
          const P *line = in + nx * rows[j];
          across[j] = cubic1(static_cast<float>(line[cols[0]]), static_cast<float>(line[cols[1]]),
                             static_cast<float>(line[cols[2]]), static_cast<float>(line[cols[3]]), fx, prm.cubic);
        }
        out[0] = store<P>(cubic1(across[0], across[1], across[2], across[3], fy, prm.cubic));
      }
    }
    // The row index counts within a plane because it is the y of the polynomials; passing the last
    // row moves on to the next z.
    if (++row == oy) {
      row = 0;
      ++plane;
    }
  }
}

// Calls f with a zero part value and the part count of an element type.
template <class F> void with_parts(int type, F &&f) {
  // The values passed to f carry only their types: the caller reads the part type and the part
  // count from them with decltype. For any other type code f is not called.
  switch (type) {
    case JIX_TYP_BYTE: f(UCHAR{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_INT: f(int16_t{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_LONG: f(JIX_LONG{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_FLOAT: f(float{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_DOUBLE: f(double{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_COMPLEX: f(float{}, std::integral_constant<int, 2>{}); break;
    case JIX_TYP_DCOMPLEX: f(double{}, std::integral_constant<int, 2>{}); break;
    case JIX_TYP_UINT: f(uint16_t{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_ULONG: f(JIX_ULONG{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_LONG64: f(JIX_LONG64{}, std::integral_constant<int, 1>{}); break;
    case JIX_TYP_ULONG64: f(JIX_ULONG64{}, std::integral_constant<int, 1>{}); break;
    default: break;
  }
}

// Turns the run-time element type and interpolation mode into one instance of warp, so that the
// element loop holds no such tests.
template <int Nd> int warp_slice(void *record) {
  const auto &w = *static_cast<const JIX_POLY2D_WORK *>(record);
  with_parts(w.params->type, [&](auto part, auto parts) {
    using P = decltype(part);
    constexpr int K = decltype(parts)::value;
    switch (w.params->interp) {
      case 0: warp<P, K, 0, Nd>(w); break;
      case 1: warp<P, K, 1, Nd>(w); break;
      // Reached only with mode 2, as fn_poly_2d rejects values outside 0 to 2.
      default: warp<P, K, 2, Nd>(w); break;
    }
  });
  return 0;
}

// ---- MISSING in the element type -----------------------------------------------

// Truncations toward zero that hold out-of-range values to the range (NaN: 0).
JIX_LONG64 trunc64(double v) {
  if (std::isnan(v)) return 0;
  // The limits are written as 2^63, which a double holds exactly; the largest 64-bit integer, 2^63
  // - 1, would be rounded.
  if (v >= 9223372036854775808.0) return std::numeric_limits<JIX_LONG64>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<JIX_LONG64>::min();
  return static_cast<JIX_LONG64>(v);
}
JIX_LONG trunc32(double v) {
  const JIX_LONG64 t = trunc64(v);
  return static_cast<JIX_LONG>(
      std::clamp<JIX_LONG64>(t, std::numeric_limits<JIX_LONG>::min(), std::numeric_limits<JIX_LONG>::max()));
}
JIX_ULONG64 trunc_u64(double v) {
  if (v >= 18446744073709551616.0) return std::numeric_limits<JIX_ULONG64>::max();
  // Values from 2^63 up to 2^64 fit only the unsigned type, so they must not pass through trunc64.
  // NaN fails both comparisons and becomes 0 below, while -1 wraps to 2^64 - 1.
  if (v >= 0) return static_cast<JIX_ULONG64>(v);
  return static_cast<JIX_ULONG64>(trunc64(v));  // negative values wrap
}

// Unlike store(), the narrow integer types keep the low bits instead of being held to their range:
// for a byte result 300 becomes 44 and -1 becomes 255. Complex types get a zero imaginary part.
void missing_value(float m, int type, UCHAR *out) {
  auto put = [out](auto v) { std::memcpy(out, &v, sizeof v); };
  switch (type) {
    case JIX_TYP_BYTE: put(static_cast<UCHAR>(trunc64(m))); break;
    case JIX_TYP_INT: put(static_cast<int16_t>(trunc32(m))); break;
    case JIX_TYP_LONG: put(trunc32(m)); break;
    case JIX_TYP_UINT: put(static_cast<uint16_t>(trunc64(m))); break;
    case JIX_TYP_ULONG: put(static_cast<JIX_ULONG>(trunc64(m))); break;
    case JIX_TYP_LONG64: put(trunc64(m)); break;
    case JIX_TYP_ULONG64: put(trunc_u64(m)); break;
    case JIX_TYP_FLOAT: put(m); break;
    case JIX_TYP_DOUBLE: put(static_cast<double>(m)); break;
    case JIX_TYP_COMPLEX: put(JIX_COMPLEX{m, 0.0f}); break;
    case JIX_TYP_DCOMPLEX: put(JIX_DCOMPLEX{static_cast<double>(m), 0.0}); break;
    default: break;
  }
}

// ---- Keywords ------------------------------------------------------------------

struct Poly2DKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int bilinear;
  int cubic_given;
  float cubic;
  int missing_given;
  float missing;
  int nearest;
  int nodiff;
  double pixel_center;
  JIX_TPOOL_KW tp;
};

// CUBIC and MISSING also record whether they were given, so that MISSING=0 can be told from no
// MISSING at all.
const JIX_KW_ITEM kPoly2DKw[] = {
    {"BILINEAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Poly2DKw, bilinear)},
    {"CUBIC", JIX_TYP_FLOAT, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Poly2DKw, cubic_given), JIX_KW_OFFSET(Poly2DKw, cubic)},
    {"MISSING", JIX_TYP_FLOAT, 1, JIX_KW_ZERO, JIX_KW_OFFSET(Poly2DKw, missing_given),
     JIX_KW_OFFSET(Poly2DKw, missing)},
    {"NEAREST", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Poly2DKw, nearest)},
    {"NODIFF", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Poly2DKw, nodiff)},
    {"PIXEL_CENTER", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Poly2DKw, pixel_center)},
    JIX_TPOOL_KW_ENTRIES(Poly2DKw, tp, 1),
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Array and each coefficient array: an array of a simple type, not a string.
void check_array(JIX_VPTR v) {
  // The array flag is tested first because the callers go on to read value.arr.
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
}

}  // namespace

void JIX_Poly2DDiffTable(int n, float *table) {
  // Row b starts after the 1 + 2 + ... + b values of the rows before it, at b(b+1)/2.
  auto row = [table](int b) { return table + b * (b + 1) / 2; };
  row(0)[0] = 1.0f;
  for (int b = 0; b < n; ++b) {
    const float *t = row(b);
    float *next = row(b + 1);
    next[0] = 0.0f;
    // Uses S(b+1, k) = k S(b, k) + S(b, k-1). Row b has no entry k = b + 1, and reading t[k] there
    // would run into the next row, hence the test. Row 3 comes out as 0, 1, 3, 1.
    for (int k = 1; k <= b + 1; ++k) next[k] = (k <= b ? static_cast<float>(k) * t[k] : 0.0f) + t[k - 1];
  }
  // The factorials are multiplied in only after the whole table is built, since the recurrence
  // needs the plain numbers. Row 3 then becomes 0, 1, 6, 6.
  for (int b = 0; b <= n; ++b) {
    float fact = 1.0f;
    for (int k = 0; k <= b; ++k) {
      if (k > 0) fact *= static_cast<float>(k);
      row(b)[k] *= fact;
    }
  }
}

// Each power x^b adds its coefficient times row b of the table. For n = 2, the coefficients {1, 0,
// 0} (x^2) give d = {0, 1, 2}. The output is cleared first, so d must not overlap coeffs.
void JIX_Poly2DToDifferences(const float *coeffs, int n, const float *table, float *d) {
  std::fill(d, d + n + 1, 0.0f);
  for (int b = 0; b <= n; ++b) {
    const float a = coeffs[n - b];
    const float *t = table + b * (b + 1) / 2;
    for (int k = 0; k <= b; ++k) d[k] += a * t[k];
  }
}

void JIX_Poly2DRowCoeffs3D(const float *coef, int n, const float *ypow, const float *zpow, float *out) {
  // The powers of z vary fastest in the coefficient array, then those of y, with (n+1)^2 values
  // for each power of x.
  row_poly(coef, n, ypow, n + 1, zpow, static_cast<JIX_MEMINT>(n + 1) * (n + 1), out);
}

int JIX_Poly2DWarp2D(void *work) { return warp_slice<2>(work); }
int JIX_Poly2DWarp3D(void *work) { return warp_slice<3>(work); }

JIX_VPTR fn_poly_2d(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<Poly2DKw> k;
  Poly2DKw &kw = k.kw;
  JIX_VPTR plain[8] = {};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kPoly2DKw, plain, 1, &kw);
  // The difference table describes a walk from x = 0 in steps of 1, so shifted coordinates need
  // direct evaluation.
  if (kw.pixel_center != 0.0 || std::isnan(kw.pixel_center)) kw.nodiff = 1;

  JIX_VPTR array = plain[0];
  check_array(array);
  const JIX_ARRAY *a = array->value.arr;
  const int nd = a->n_dim;
  if (nd != 2 && nd != 3) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(array));
  // A 3-D warp needs R as well; checking here comes before plain[3] is read.
  if (nd == 3 && argc < 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);

  nrdrv::Temps temps;
  const float *coef[3] = {nullptr, nullptr, nullptr};
  JIX_VPTR coef_var[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < nd; ++i) {
    check_array(plain[1 + i]);
    coef_var[i] = converted(plain[1 + i], JIX_TYP_FLOAT, temps);
    coef[i] = reinterpret_cast<const float *>(coef_var[i]->value.arr->data);
  }

  // The degree: the largest N with (N+1)^nd terms in P.
  auto terms_of = [nd](JIX_MEMINT m) { return nd == 2 ? m * m : m * m * m; };
  const JIX_MEMINT p_count = coef_var[0]->value.arr->n_elts;
  // m is N + 1, the number of powers per variable. A 2-D P of 10 elements gives m = 3 and degree
  // 2, and its tenth element is ignored. The loop may go one past the limit, to m = 21, so that
  // too large a P is refused below rather than cut down to degree 19.
  JIX_MEMINT m = 1;
  while (m <= kPoly2DMaxDegree + 1 && terms_of(m + 1) <= p_count) ++m;
  const int degree = static_cast<int>(m - 1);
  if (degree < 1 || degree > kPoly2DMaxDegree) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Polynomial degree");
  const JIX_MEMINT terms = terms_of(m);
  // P sets the degree; the other coefficient arrays may be longer, but not shorter, as the kernels
  // read this many terms from each.
  for (int i = 0; i < nd; ++i)
    if (coef_var[i]->value.arr->n_elts < terms) JIX_Message(JIX_M_POLY2D_COEFFSIZE, MSG_LONGJMP, nd);

  float *diff = nullptr;
  if (!kw.nodiff) {
    diff = nrdrv::scratch<float>((degree + 1) * (degree + 2) / 2, temps);
    JIX_Poly2DDiffTable(degree, diff);
  }

  const int type = array->type;
  // temps holds the result until the release at the end, because the checks below can still raise
  // an error.
  JIX_VPTR result = temps.own(JIX_Gettmp());
  result->type = static_cast<UCHAR>(type);
  const int interp_at = 1 + nd;
  // A positional Interp replaces BILINEAR, and a nonzero CUBIC takes precedence over both.
  int interp = kw.bilinear ? 1 : 0;
  if (argc > interp_at) interp = JIX_LongScalar(plain[interp_at]);
  float cubic = 0.0f;
  if (kw.cubic_given && kw.cubic != 0.0f) {
    interp = 2;
    // Any positive CUBIC selects -1, while a negative value is used as it is. Interp = 2 without
    // CUBIC leaves the parameter at 0.
    cubic = kw.cubic > 0.0f ? -1.0f : kw.cubic;
  } else if (interp < 0 || interp > 2) {
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Interpolation type");
  }
  if (interp == 2 && nd == 3) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(array));
  if (interp == 2 && (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX))
    JIX_Message(JIX_M_NOCOMPLEX, MSG_LONGJMP, "Cubic Interpolation");

  JIX_MEMINT out_dims[3] = {a->dim[0], a->dim[1], nd == 3 ? a->dim[2] : 1};
  // Counts the arguments after Interp: in a 2-D call with Array, P, Q, Interp, Dimx and Dimy, argc
  // is 6 and interp_at is 3, which gives 2. Either all dimensions are given or none; with none,
  // the result takes the input's size.
  const int given = argc > interp_at ? argc - interp_at - 1 : 0;
  if (given == nd) {
    for (int i = 0; i < nd; ++i) out_dims[i] = JIX_MEMINTScalar(plain[interp_at + 1 + i]);
  } else if (given != 0) {
    JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  }
  JIX_MakeArray(nd, out_dims, result, a->elt_len);
  // The result keeps every dimension for the kernels, even a trailing 1.
  const JIX_MEMINT in_dims[3] = {a->dim[0], a->dim[1], nd == 3 ? a->dim[2] : 1};

  JIX_POLY2D_PARAMS prm{};
  prm.interp = interp;
  prm.cubic = cubic;
  prm.nodiff = kw.nodiff;
  prm.pixel_center = kw.pixel_center;
  prm.missing_given = kw.missing_given;
  if (kw.missing_given) missing_value(kw.missing, type, prm.missing);
  // Only the terms in use are checked, so surplus elements may hold a NaN. One in use would spread
  // into the coordinates.
  for (int i = 0; i < nd; ++i)
    for (JIX_MEMINT e = terms; e-- > 0;)
      if (!JIX_finite(coef[i][e])) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Coefficient");
  prm.type = type;
  prm.degree = degree;
  // These pointers refer to arrays local to this function, so the kernels must be done before it
  // returns.
  prm.in_dims = in_dims;
  prm.out_dims = out_dims;
  prm.p = coef[0];
  prm.q = coef[1];
  prm.r = coef[2];
  prm.diff = diff;

  const JIX_TPOOL_WORKFN kernel = nd == 2 ? JIX_Poly2DWarp2D : JIX_Poly2DWarp3D;
  JIX_ARRAY *out = result->value.arr;
  // Rows are numbered through all planes, which lets a slice begin or end inside a plane.
  const JIX_MEMINT rows = out_dims[1] * out_dims[2];
  const JIX_MEMINT row_bytes = out_dims[0] * a->elt_len;
  JIX_POLY2D_WORK whole{0, 0, rows, a->data, out->data, &prm};
  const int threads = tpool_nthreads();
  int slices = 1;
  JIX_MEMINT per = rows;
  if (threads > 1 && JIX_ThreadPoolShouldSplit(out->n_elts, &kw.tp)) {
    // There are never more slices than rows at this point, as a row is the smallest unit of work.
    slices = static_cast<int>(std::min<JIX_MEMINT>(threads, rows));
    JIX_ThreadPoolSliceAlign(a->elt_len, out_dims[0], rows, &slices, &per);
    if (per <= 0) slices = 1;
  }
  if (slices <= 1) {
    kernel(&whole);
  } else {
    // Up to 8 records fit on the stack; a larger number uses scratch memory, which is handed to
    // temps.
    JIX_POLY2D_WORK local[8];
    JIX_VPTR rec_tmp = nullptr;
    auto *recs = reinterpret_cast<JIX_POLY2D_WORK *>(
        JIX_GetScratchOnThreshold(reinterpret_cast<char *>(local), 8, slices, sizeof(JIX_POLY2D_WORK), &rec_tmp));
    if (rec_tmp) temps.own(rec_tmp);
    for (int t = 0; t < slices; ++t) {
      // Splits the running row number into row and plane: with 10 rows per plane and per = 7,
      // slice 2 starts at row 14, which is row 4 of plane 1.
      const JIX_MEMINT first = t * per;
      recs[t] = whole;
      recs[t].row = first % out_dims[1];
      recs[t].plane = first / out_dims[1];
      // The last slice takes what is left: 20 rows in 3 slices of per = 7 are divided as 7, 7 and
      // 6.
      recs[t].rows = t == slices - 1 ? rows - first : per;
      recs[t].out = out->data + first * row_bytes;
    }
    JIX_ThreadPoolDoWork(kernel, slices, recs, sizeof(JIX_POLY2D_WORK), nullptr, MSG_LONGJMP, nullptr);
  }
  return temps.release(result);
}

}  // namespace jix
