// The INTERPOLATE kernels: placing locations on the axes, the outside
// locations, and the linear, bilinear, trilinear and cubic-convolution
// arithmetic per element type. Complex samples are interpolated part by part,
// so the kernels see them as twice as many elements of the part type.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "math/interpol.hpp"

namespace jix {

float cubic_conv_f(float p0, float p1, float p2, float p3, float t, float a) {
  float c1 = a * (p0 - p2);
  float c2 = a * (2 * (p2 - p0) + p3 - p1) + 3 * (p2 - p1);
  float c3 = a * (p0 + p1 - p2 - p3) + 2 * (p1 - p2);
  return p1 + t * (c1 + t * (c2 + t * c3));
}

double cubic_conv_d(double p0, double p1, double p2, double p3, double t, double a) {
  double c1 = a * (p0 - p2);
  double c2 = a * (2 * (p2 - p0) + p3 - p1) + 3 * (p2 - p1);
  double c3 = a * (p0 + p1 - p2 - p3) + 2 * (p1 - p2);
  return p1 + t * (c1 + t * (c2 + t * c3));
}

namespace {

// Where a location lies on one axis.
struct Place {
  JIX_MEMINT i;  // lower index
  double f;      // fraction
  bool out;      // outside the array
};

// One location axis: between n - 1 and n still counts as inside, holding
// the last sample.
inline Place place_1d(double u, JIX_MEMINT n) {
  if (!(u >= 0)) return {0, 0, true};
  if (u < static_cast<double>(n - 1)) {
    auto i = static_cast<JIX_MEMINT>(u);
    return {i, u - static_cast<double>(i), false};
  }
  if (u < static_cast<double>(n)) return {n - 1, 0, false};
  return {n - 1, 0, true};
}

// Two and three location axes: anything above n - 1 is outside.
inline Place place_nd(double u, JIX_MEMINT n) {
  if (!(u >= 0)) return {0, 0, true};
  if (u <= static_cast<double>(n - 1)) {
    auto i = static_cast<JIX_MEMINT>(u);
    return {i, u - static_cast<double>(i), false};
  }
  return {n - 1, 0, true};
}

inline JIX_MEMINT clamp_index(JIX_MEMINT i, JIX_MEMINT n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// A double converted to a 64-bit integer toward zero, held inside its range.
inline int64_t to_i64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// The arithmetic of one part type P.
template <class P> struct Arith {
  static constexpr bool is_float = std::is_same_v<P, float>;
  static constexpr bool is_double = std::is_same_v<P, double>;
  static constexpr bool wide = std::is_same_v<P, int64_t> || std::is_same_v<P, uint64_t>;

  // a - b as a double: exact integers, single-precision floats (not the
  // 64-bit types: dl below).
  static double d(P a, P b) {
    if constexpr (is_float || is_double)
      return static_cast<double>(static_cast<P>(a - b));
    else
      return static_cast<double>(static_cast<int64_t>(a) - static_cast<int64_t>(b));
  }
  // s11 - s10 - s01 + s00 (not used by the 64-bit types).
  static double cross(P s00, P s10, P s01, P s11) {
    if constexpr (is_float) {
      return static_cast<double>(static_cast<float>(s11 - s10) + static_cast<float>(s00 - s01));
    } else if constexpr (is_double) {
      return s11 - s10 - s01 + s00;
    } else {
      return static_cast<double>(static_cast<int64_t>(s11) - s10 - s01 + s00);
    }
  }
  // A value computed in double stored as P (truncation toward zero).
  static P store(double v) {
    if constexpr (is_float || is_double)
      return static_cast<P>(v);
    else
      return static_cast<P>(to_i64(v));
  }
  // The 64-bit types: a - b exactly (it lies within 2^64 of 0, so a long
  // double holds it whole), and increments in long double, so that no part
  // of a 64-bit value is lost.
  static long double dl(P a, P b) {
    if constexpr (std::is_same_v<P, uint64_t>)
      return a >= b ? static_cast<long double>(a - b) : -static_cast<long double>(b - a);
    else
      return static_cast<long double>(static_cast<__int128>(a) - static_cast<__int128>(b));
  }
  // s0 plus the floored increment, modulo 2^64. The increment lies within
  // 2^64 of 0 (the value lies between the samples); a rounding beyond that
  // is held at it.
  static P add_floor(P s0, long double inc) {
    constexpr long double kTwo64 = 18446744073709551616.0L;
    const long double f = std::floor(inc);
    uint64_t step = 0;
    if (f >= 0)
      step = f < kTwo64 ? static_cast<uint64_t>(f) : UINT64_MAX;
    else if (f < 0)
      step = uint64_t{0} - (-f < kTwo64 ? static_cast<uint64_t>(-f) : UINT64_MAX);
    return static_cast<P>(static_cast<uint64_t>(s0) + step);
  }

  // Linear along one axis. The 64-bit types exactly: s0 + floor((s1 - s0)
  // t) with t = M 2^-k (M below 2^53) is s0 + ((s1 - s0) M >> k), the
  // product held in 128 bits.
  static P lerp(P s0, P s1, double t) {
    if constexpr (wide) {
      if (t == 0) return s0;
      int e = 0;
      const auto mant = static_cast<__int128>(std::ldexp(std::frexp(t, &e), 53));  // t = mant 2^(e - 53)
      const __int128 diff = static_cast<__int128>(s1) - static_cast<__int128>(s0), prod = diff * mant;
      const int shift = 53 - e;  // t < 1: e <= 0
      const __int128 step = shift >= 127 ? (prod < 0 ? -1 : 0) : prod >> shift;
      return static_cast<P>(static_cast<uint64_t>(s0) + static_cast<uint64_t>(step));
    } else {
      return store(static_cast<double>(s0) + d(s1, s0) * t);
    }
  }

  // The bilinear value in double (not 64-bit types) by the four cases.
  static double bilinear(const P *s, JIX_MEMINT dx, JIX_MEMINT dy, double fx, double fy) {
    P s00 = s[0];
    if (fx == 0 && fy == 0) return static_cast<double>(s00);
    if (fx == 0) return static_cast<double>(s00) + d(s[dy], s00) * fy;
    if (fy == 0) return static_cast<double>(s00) + d(s[dx], s00) * fx;
    P s10 = s[dx], s01 = s[dy], s11 = s[dx + dy];
    return static_cast<double>(s00) + d(s10, s00) * fx + d(s01, s00) * fy + cross(s00, s10, s01, s11) * fx * fy;
  }
  // The bilinear increment over s[0] (64-bit types).
  static long double bilinear_inc(const P *s, JIX_MEMINT dx, JIX_MEMINT dy, long double fx, long double fy) {
    P s00 = s[0];
    if (fx == 0 && fy == 0) return 0;
    if (fx == 0) return dl(s[dy], s00) * fy;
    if (fy == 0) return dl(s[dx], s00) * fx;
    P s10 = s[dx], s01 = s[dy], s11 = s[dx + dy];
    return dl(s10, s00) * fx + dl(s01, s00) * (1 - fx) * fy + dl(s11, s10) * fx * fy;
  }
  static P bilerp(const P *s, JIX_MEMINT dx, JIX_MEMINT dy, double fx, double fy) {
    if constexpr (wide) {
      if (fx == 0 && fy == 0) return s[0];
      return add_floor(s[0], bilinear_inc(s, dx, dy, fx, fy));
    } else {
      if (fx == 0 && fy == 0) return s[0];
      return store(bilinear(s, dx, dy, fx, fy));
    }
  }
  static P trilerp(const P *s, JIX_MEMINT dx, JIX_MEMINT dy, JIX_MEMINT dz, double fx, double fy, double fz) {
    if constexpr (wide) {
      const long double ia = bilinear_inc(s, dx, dy, fx, fy), z = fz;
      if (fz == 0) return add_floor(s[0], ia);
      const long double ib = bilinear_inc(s + dz, dx, dy, fx, fy);
      return add_floor(s[0], (1 - z) * ia + z * ib + z * dl(s[dz], s[0]));
    } else {
      double a = bilinear(s, dx, dy, fx, fy);
      if (fz == 0) return store(a);
      double b = bilinear(s + dz, dx, dy, fx, fy);
      return store((1 - fz) * a + fz * b);
    }
  }

  // Cubic convolution: every type but double in single precision.
  using Work = std::conditional_t<is_double, double, float>;
  static Work step(Work p0, Work p1, Work p2, Work p3, Work t, Work a) {
    if constexpr (is_double)
      return cubic_conv_d(p0, p1, p2, p3, t, a);
    else
      return cubic_conv_f(p0, p1, p2, p3, t, a);
  }
  static P cubic_store(Work v) {
    if constexpr (is_float || is_double) {
      return v;
    } else if constexpr (std::is_same_v<P, uint8_t>) {
      int64_t i = to_i64(v);
      return static_cast<P>(i < 0 ? 0 : (i > 255 ? 255 : i));
    } else if constexpr (std::is_same_v<P, uint16_t>) {
      int64_t i = to_i64(v);
      return static_cast<P>(i < 0 ? 0 : (i > 65535 ? 65535 : i));
    } else if constexpr (std::is_same_v<P, uint32_t>) {
      int64_t i = to_i64(v);
      return static_cast<P>(i < 0 ? 0 : (i > 4294967295LL ? 4294967295LL : i));
    } else if constexpr (std::is_same_v<P, uint64_t>) {
      double x = std::trunc(static_cast<double>(v));
      if (!(x > 0)) return 0;
      if (x >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
      return static_cast<uint64_t>(x);
    } else {
      // INT, LONG, LONG64: truncated, stored without clamping.
      return static_cast<P>(to_i64(v));
    }
  }
};

// The per-call view of a record: element counts in parts.
struct View {
  JIX_MEMINT lead;    // parts per sample
  JIX_MEMINT elt;     // bytes per element of P
  JIX_MEMINT copies;  // elements per sample (for MISSING)
};

inline void fill_missing(JIX_INTERP_WORK *w, const View &v) {
  auto *o = static_cast<unsigned char *>(w->out);
  for (JIX_MEMINT e = 0; e < v.copies; ++e) std::memcpy(o + e * v.elt, w->missing, static_cast<size_t>(v.elt));
  w->out = o + v.copies * v.elt;
}

template <class P> void kernel_1d(JIX_INTERP_WORK *w, const View &v) {
  using A = Arith<P>;
  const P *p = static_cast<const P *>(w->p_data);
  const JIX_MEMINT n = w->p_dims[0], lead = v.lead;
  const bool cubic = w->cubic_set != 0;
  for (JIX_MEMINT i = w->loc_start[0]; i < w->loc_end[0]; ++i) {
    Place pl = place_1d(w->loc_x[i], n);
    if (pl.out && w->missing_set) {
      fill_missing(w, v);
      continue;
    }
    P *o = static_cast<P *>(w->out);
    if (cubic) {
      using Wk = typename A::Work;
      const Wk t = static_cast<Wk>(pl.f), a = static_cast<Wk>(w->cubic);
      const P *q0 = p + clamp_index(pl.i - 1, n) * lead, *q1 = p + pl.i * lead;
      const P *q2 = p + clamp_index(pl.i + 1, n) * lead, *q3 = p + clamp_index(pl.i + 2, n) * lead;
      for (JIX_MEMINT e = 0; e < lead; ++e)
        o[e] = A::cubic_store(A::step(static_cast<Wk>(q0[e]), static_cast<Wk>(q1[e]), static_cast<Wk>(q2[e]),
                                      static_cast<Wk>(q3[e]), t, a));
    } else {
      const JIX_MEMINT i1 = (pl.f != 0 || (!pl.out && pl.i < n - 1)) ? pl.i + 1 : pl.i;
      const P *s0 = p + pl.i * lead, *s1 = p + i1 * lead;
      for (JIX_MEMINT e = 0; e < lead; ++e) o[e] = A::lerp(s0[e], s1[e], pl.f);
    }
    w->out = o + lead;
  }
}

template <class P> void kernel_2d(JIX_INTERP_WORK *w, const View &v) {
  using A = Arith<P>;
  const P *p = static_cast<const P *>(w->p_data);
  const JIX_MEMINT nx = w->p_dims[0], ny = w->p_dims[1], lead = v.lead;
  const JIX_MEMINT dx = lead, dy = nx * lead;
  const bool grid = w->grid != 0;
  const bool cubic = w->cubic_set != 0;
  for (JIX_MEMINT j = w->loc_start[1]; j < w->loc_end[1]; ++j) {
    Place py{};
    if (grid) py = place_nd(w->loc_y[j], ny);
    for (JIX_MEMINT i = 0; i < w->loc_end[0]; ++i) {
      if (!grid) py = place_nd(w->loc_y[i], ny);
      if (py.out && w->missing_set) {
        fill_missing(w, v);
        continue;
      }
      Place px = place_nd(w->loc_x[i], nx);
      if (px.out && w->missing_set) {
        fill_missing(w, v);
        continue;
      }
      P *o = static_cast<P *>(w->out);
      if (cubic) {
        using Wk = typename A::Work;
        const Wk tx = static_cast<Wk>(px.f), ty = static_cast<Wk>(py.f), a = static_cast<Wk>(w->cubic);
        JIX_MEMINT cx[4], ry[4];
        for (int k = 0; k < 4; ++k) {
          cx[k] = clamp_index(px.i - 1 + k, nx) * dx;
          ry[k] = clamp_index(py.i - 1 + k, ny) * dy;
        }
        for (JIX_MEMINT e = 0; e < lead; ++e) {
          Wk r[4];
          for (int k = 0; k < 4; ++k) {
            const P *row = p + ry[k] + e;
            r[k] = A::step(static_cast<Wk>(row[cx[0]]), static_cast<Wk>(row[cx[1]]), static_cast<Wk>(row[cx[2]]),
                           static_cast<Wk>(row[cx[3]]), tx, a);
          }
          o[e] = A::cubic_store(A::step(r[0], r[1], r[2], r[3], ty, a));
        }
      } else {
        const P *s = p + py.i * dy + px.i * dx;
        for (JIX_MEMINT e = 0; e < lead; ++e) o[e] = A::bilerp(s + e, dx, dy, px.f, py.f);
      }
      w->out = o + lead;
    }
  }
}

template <class P> void kernel_3d(JIX_INTERP_WORK *w, const View &v) {
  using A = Arith<P>;
  const P *p = static_cast<const P *>(w->p_data);
  const JIX_MEMINT nx = w->p_dims[0], ny = w->p_dims[1], nz = w->p_dims[2], lead = v.lead;
  const JIX_MEMINT dx = lead, dy = nx * lead, dz = nx * ny * lead;
  const bool grid = w->grid != 0;
  for (JIX_MEMINT m = w->loc_start[2]; m < w->loc_end[2]; ++m) {
    Place pz{};
    if (grid) pz = place_nd(w->loc_z[m], nz);
    for (JIX_MEMINT j = 0; j < w->loc_end[1]; ++j) {
      Place py{};
      if (grid) py = place_nd(w->loc_y[j], ny);
      for (JIX_MEMINT i = 0; i < w->loc_end[0]; ++i) {
        if (!grid) {
          pz = place_nd(w->loc_z[i], nz);
          py = place_nd(w->loc_y[i], ny);
        }
        if ((pz.out || py.out) && w->missing_set) {
          fill_missing(w, v);
          continue;
        }
        Place px = place_nd(w->loc_x[i], nx);
        if (px.out && w->missing_set) {
          fill_missing(w, v);
          continue;
        }
        P *o = static_cast<P *>(w->out);
        const P *s = p + pz.i * dz + py.i * dy + px.i * dx;
        for (JIX_MEMINT e = 0; e < lead; ++e) o[e] = A::trilerp(s + e, dx, dy, dz, px.f, py.f, pz.f);
        w->out = o + lead;
      }
    }
  }
}

using Kernel = void (*)(JIX_INTERP_WORK *, const View &);

// Per type code: the kernel over the part type and the parts per element
// (2 for the complex types). Null entries take no arithmetic.
struct Entry {
  Kernel k1, k2, k3;
  int parts;
};
template <class P> constexpr Entry entry(int parts) { return {kernel_1d<P>, kernel_2d<P>, kernel_3d<P>, parts}; }

const std::array<Entry, 16> kKernels = {{
    {nullptr, nullptr, nullptr, 0},  // UNDEFINED
    entry<uint8_t>(1),               // BYTE
    entry<int16_t>(1),               // INT
    entry<int32_t>(1),               // LONG
    entry<float>(1),                 // FLOAT
    entry<double>(1),                // DOUBLE
    entry<float>(2),                 // COMPLEX
    {nullptr, nullptr, nullptr, 0},  // STRING
    {nullptr, nullptr, nullptr, 0},  // STRUCT
    entry<double>(2),                // DCOMPLEX
    {nullptr, nullptr, nullptr, 0},  // PTR
    {nullptr, nullptr, nullptr, 0},  // OBJREF
    entry<uint16_t>(1),              // UINT
    entry<uint32_t>(1),              // ULONG
    entry<int64_t>(1),               // LONG64
    entry<uint64_t>(1),              // ULONG64
}};

View view_of(const JIX_INTERP_WORK *w, const Entry &e) {
  return {w->lead * e.parts, JIX_TypeSizeFunc(w->p_type), w->lead};
}

int run(JIX_INTERP_WORK *w, int axes) {
  if (w->p_type < 0 || w->p_type > 15) return 0;
  const Entry &e = kKernels[static_cast<size_t>(w->p_type)];
  Kernel k = axes == 1 ? e.k1 : axes == 2 ? e.k2 : e.k3;
  if (k) k(w, view_of(w, e));
  return 0;
}

}  // namespace

int interpolate_1d(JIX_INTERP_WORK *w) { return run(w, 1); }
int interpolate_2d(JIX_INTERP_WORK *w) { return run(w, 2); }
int interpolate_3d(JIX_INTERP_WORK *w) {
  // The three-dimensional kernel reads linearly only.
  JIX_INTERP_WORK copy = *w;
  copy.cubic_set = 0;
  run(&copy, 3);
  w->out = copy.out;
  return 0;
}

}  // namespace jix
