// The multi-dimensional FFT kernel, written once over the part type T (float
// or double) and instantiated as fftn_f and fftn_d in fft.cpp.
//
// Each transformed dimension is cut into lines; a batch of B lines
// interleaved (columns that lie next to each other in memory, read and
// written where they lie; rows a few at a time, interleaved in a scratch
// block) is transformed by a self-sorting mixed-radix sweep: one pass per
// factor of the length (special passes for 2, 3, 4 and 5, a direct pass for
// any other prime below kChirpMinPrime, a convolution through power-of-two
// transforms for a larger one), ping-ponging between scratch lines, the
// first pass reading the lines and the last writing the result in natural
// order without a permutation step. Rotations are tabulated once per plan
// from a two-level table of exp(2 pi i j / n) whose entries come from
// sin and cos of exact arguments, so every rotation is within an ulp or so;
// the plans of the lengths used last are kept, with the work lines, for the
// next transforms.
// Real input over all dimensions takes a half-length complex transform and
// an unpacking step. Long contiguous lines are split in four steps (columns,
// rotation, rows, transpose) so that no sweep runs over the whole line.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "host/tpool.hpp"
#include "math/fft.hpp"
#include "viz/simd/simd.hpp"

namespace jix::fft_detail {

template <class T> struct Cx { T re, im; };

// exp(sign * 2 pi i j / n) for any j, from two tables of about sqrt(n)
// entries each: w(j) = hi[j / B] * lo[j % B], both computed with sin/cos.
class Rotations {
 public:
  Rotations(JIX_MEMINT n, int sign) : n_(n) {
    b_ = std::max<JIX_MEMINT>(1, static_cast<JIX_MEMINT>(std::sqrt(static_cast<double>(n))));
    JIX_MEMINT nh = n / b_ + 1;
    lo_.resize(static_cast<size_t>(b_));
    hi_.resize(static_cast<size_t>(nh));
    for (JIX_MEMINT j = 0; j < b_; ++j) lo_[static_cast<size_t>(j)] = exact(j, sign);
    for (JIX_MEMINT j = 0; j < nh; ++j) hi_[static_cast<size_t>(j)] = exact(j * b_, sign);
  }
  Cx<double> at(JIX_MEMINT j) const {
    j %= n_;
    const Cx<double> &h = hi_[static_cast<size_t>(j / b_)];
    const Cx<double> &l = lo_[static_cast<size_t>(j % b_)];
    return {h.re * l.re - h.im * l.im, h.re * l.im + h.im * l.re};
  }
  size_t bytes() const { return (lo_.size() + hi_.size()) * sizeof(Cx<double>); }

 private:
  // The rotation by j/n of a turn, folded into the first octant so that the
  // argument of sin and cos is small and exact to the last bit.
  Cx<double> exact(JIX_MEMINT j, int sign) const {
    j %= n_;
    // j / n of a turn = (q + r / n) quarter turns, r / n in [0, 1).
    const JIX_MEMINT q = (4 * j) / n_, r = 4 * j - q * n_;
    const long double half_pi = 1.57079632679489661923132169163975144L;
    double c, s;
    if (2 * r <= n_) {
      long double a = half_pi * static_cast<long double>(r) / static_cast<long double>(n_);
      c = static_cast<double>(std::cos(a));
      s = static_cast<double>(std::sin(a));
    } else {
      long double a = half_pi * static_cast<long double>(n_ - r) / static_cast<long double>(n_);
      c = static_cast<double>(std::sin(a));
      s = static_cast<double>(std::cos(a));
    }
    // Turn by q quarter turns exactly.
    for (JIX_MEMINT i = 0; i < q; ++i) {
      double t = c;
      c = -s;
      s = t;
    }
    return {c, sign < 0 ? -s : s};
  }
  JIX_MEMINT n_, b_;
  std::vector<Cx<double>> lo_, hi_;
};

// The factors of a line length in the order the sweep takes them.
inline std::vector<JIX_MEMINT> sweep_factors(JIX_MEMINT n) {
  std::vector<JIX_MEMINT> f;
  while (n % 4 == 0) {
    f.push_back(4);
    n /= 4;
  }
  if (n % 2 == 0) {
    f.push_back(2);
    n /= 2;
  }
  for (JIX_MEMINT p = 3; p * p <= n; p += 2)
    while (n % p == 0) {
      f.push_back(p);
      n /= p;
    }
  if (n > 1) f.push_back(n);
  return f;
}

// ---- Butterflies over runs of neighbouring elements -------------------------
//
// Every pass spends most of a transform in the loop over u, the elements a
// group shares its rotation with; the kernels run it on vectors of 32 bytes
// (two DOUBLE or four COMPLEX elements), with the same products and sums as
// one element at a time, so every path gives the same bits. The code is
// compiled three times: for the baseline processor, with AVX2, and as the
// element loop alone, the reference the vector forms are held to; the
// instruction set the vector kernels use picks one (simd_level).

// The vectors never cross a call that is not inlined (g++ reports the
// helpers' vector arguments at the end of the file, so the note stays off).
#pragma GCC diagnostic ignored "-Wpsabi"

template <class T> struct VecOf;
template <> struct VecOf<double> {
  typedef double type __attribute__((vector_size(32)));
  typedef double pair __attribute__((vector_size(32)));  // two elements
};
template <> struct VecOf<float> {
  typedef float type __attribute__((vector_size(32)));
  typedef float pair __attribute__((vector_size(16)));
};
template <class T> using Vec32 = typename VecOf<T>::type;
// Two complex elements of part type T.
template <class T> using Pair = typename VecOf<T>::pair;
typedef double Wide __attribute__((vector_size(32)));  // two elements in double

// The elements of a radix-r group at u: x[q] for q < r read, y[k] written.
// Output 0 is multiplied by s0 when that is not 1 (the scaling folded into
// a last pass, whose rotations w then carry it too).
template <class T> struct Span {
  const Cx<T> *x[5];
  Cx<T> *y[5];
  Cx<T> w[4];  // the rotations of outputs 1..r-1
  T s0 = 1;
};

// A group of the general pass of odd prime radix r: input q at x + q xstep,
// output k at y + k ystep, the rotations tw[k - 1], the cosines and sines of
// k/r of a turn in cs, and room for odd_work_vectors(r) vectors in work.
template <class T> struct OddSpan {
  const Cx<T> *x;
  JIX_MEMINT xstep;
  Cx<T> *y;
  JIX_MEMINT ystep;
  const Cx<T> *tw;
  JIX_MEMINT r;
  const double *cs;
  Wide *work;
  T s0 = 1;  // the scale of output 0 (see Span)
  // The tables of odd_single_body: rot[e] = rot[e + r - 1] = (c, s, c, s)
  // of rotation g^e mod r; lg[i] = log i as a byte offset into rot; order:
  // the outputs 1 .. h by their logarithms.
  const Wide *rot;
  const JIX_MEMINT *lg, *order;
};

template <class V, class E> [[gnu::always_inline]] inline V vload_as(const E *p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V, class E> [[gnu::always_inline]] inline void vstore_as(E *p, V v) { std::memcpy(p, &v, sizeof v); }
template <class T> [[gnu::always_inline]] inline Vec32<T> vload(const Cx<T> *p) { return vload_as<Vec32<T>>(p); }
template <class T> [[gnu::always_inline]] inline void vstore(Cx<T> *p, Vec32<T> v) { vstore_as(p, v); }
// (re, im) pairs swapped to (im, re).
template <class V> [[gnu::always_inline]] inline V vswap_v(V v) {
  if constexpr (sizeof v / sizeof v[0] == 4) {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2);
  } else {
    return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
  }
}
template <class T> [[gnu::always_inline]] inline Vec32<T> vswap(Vec32<T> v) { return vswap_v(v); }
template <class V, class E> [[gnu::always_inline]] inline V vpair_v(E a, E b) {
  V v;
  for (size_t i = 0; i < sizeof v / sizeof(E); i += 2) v[i] = a, v[i + 1] = b;
  return v;
}
template <class T> [[gnu::always_inline]] inline Vec32<T> vpair(T a, T b) { return vpair_v<Vec32<T>>(a, b); }
// a times the rotation w, given as (w.re, w.re) and (-w.im, w.im) pairs.
template <class V> [[gnu::always_inline]] inline V vrot_v(V a, V wr, V wi) { return a * wr + vswap_v(a) * wi; }
template <class T> [[gnu::always_inline]] inline Vec32<T> vrot(Vec32<T> a, Vec32<T> wr, Vec32<T> wi) {
  return vrot_v(a, wr, wi);
}

template <class T> [[gnu::always_inline]] inline Cx<T> cmul(Cx<T> a, Cx<T> w) {
  return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}

// Output 0 of a group, times s0 when scaled.
template <class V> [[gnu::always_inline]] inline V out0_v(V v, V f, bool scaled) { return scaled ? v * f : v; }
template <class T> [[gnu::always_inline]] inline Cx<T> out0(Cx<T> v, T s0, bool scaled) {
  return scaled ? Cx<T>{v.re * s0, v.im * s0} : v;
}

template <class T, bool kVec>
[[gnu::always_inline]] inline void radix2_span_body(const Span<T> &g, JIX_MEMINT u0, JIX_MEMINT u1) {
  constexpr JIX_MEMINT kStep = sizeof(Vec32<T>) / sizeof(Cx<T>);
  const T s0 = g.s0;
  const bool scaled = s0 != 1;
  JIX_MEMINT u = u0;
  // The vectors are set up only for a run long enough to use them (the
  // first pass of a single line runs one element per group).
  if constexpr (kVec)
    if (u1 - u0 >= kStep) {
      const Vec32<T> wr = vpair(g.w[0].re, g.w[0].re), wi = vpair(-g.w[0].im, g.w[0].im);
      const Cx<T> *const x0 = g.x[0], *const x1 = g.x[1];  // held apart from g, as in radix 4
      Cx<T> *const y0 = g.y[0], *const y1 = g.y[1];
      const Vec32<T> f0 = vpair(s0, s0);
      for (; u + kStep <= u1; u += kStep) {
        const Vec32<T> a = vload(x0 + u), c = vload(x1 + u);
        vstore(y0 + u, out0_v(a + c, f0, scaled));
        vstore(y1 + u, vrot<T>(a - c, wr, wi));
      }
    }
  for (; u < u1; ++u) {
    const Cx<T> a = g.x[0][u], c = g.x[1][u], d = {a.re - c.re, a.im - c.im}, w = g.w[0];
    g.y[0][u] = out0<T>({a.re + c.re, a.im + c.im}, s0, scaled);
    g.y[1][u] = {d.re * w.re - d.im * w.im, d.re * w.im + d.im * w.re};
  }
}

template <class T, bool kVec>
[[gnu::always_inline]] inline void radix4_span_body(const Span<T> &g, T sg, JIX_MEMINT u0, JIX_MEMINT u1) {
  constexpr JIX_MEMINT kStep = sizeof(Vec32<T>) / sizeof(Cx<T>);
  const T s0 = g.s0;
  const bool scaled = s0 != 1;
  JIX_MEMINT u = u0;
  if constexpr (kVec)
    if (u1 - u0 >= kStep) {
      Vec32<T> wr[3], wi[3];
      for (int k = 0; k < 3; ++k) wr[k] = vpair(g.w[k].re, g.w[k].re), wi[k] = vpair(-g.w[k].im, g.w[k].im);
      const Vec32<T> turn = vpair(-sg, sg);  // sign * i
      const Vec32<T> f0 = vpair(s0, s0);
      // The pointers held apart from g, which the stores might otherwise reach.
      const Cx<T> *const x0 = g.x[0], *const x1 = g.x[1], *const x2 = g.x[2], *const x3 = g.x[3];
      Cx<T> *const y0 = g.y[0], *const y1 = g.y[1], *const y2 = g.y[2], *const y3 = g.y[3];
      for (; u + kStep <= u1; u += kStep) {
        const Vec32<T> a0 = vload(x0 + u), a1 = vload(x1 + u), a2 = vload(x2 + u), a3 = vload(x3 + u);
        const Vec32<T> s02 = a0 + a2, d02 = a0 - a2, s13 = a1 + a3, j = vswap<T>(a1 - a3) * turn;
        vstore(y0 + u, out0_v(s02 + s13, f0, scaled));
        vstore(y1 + u, vrot<T>(d02 + j, wr[0], wi[0]));
        vstore(y2 + u, vrot<T>(s02 - s13, wr[1], wi[1]));
        vstore(y3 + u, vrot<T>(d02 - j, wr[2], wi[2]));
      }
    }
  for (; u < u1; ++u) {
    Cx<T> a0 = g.x[0][u], a1 = g.x[1][u], a2 = g.x[2][u], a3 = g.x[3][u];
    T s02r = a0.re + a2.re, s02i = a0.im + a2.im, d02r = a0.re - a2.re, d02i = a0.im - a2.im;
    T s13r = a1.re + a3.re, s13i = a1.im + a3.im, d13r = a1.re - a3.re, d13i = a1.im - a3.im;
    T jr = -sg * d13i, ji = sg * d13r;  // sign * i * (a1 - a3)
    g.y[0][u] = out0<T>({s02r + s13r, s02i + s13i}, s0, scaled);
    g.y[1][u] = cmul<T>({d02r + jr, d02i + ji}, g.w[0]);
    g.y[2][u] = cmul<T>({s02r - s13r, s02i - s13i}, g.w[1]);
    g.y[3][u] = cmul<T>({d02r - jr, d02i - ji}, g.w[2]);
  }
}

// Radix 3 with s60 = sign * sin(60 degrees): X0 = a0 + (a1 + a2),
// t = a0 - (a1 + a2) / 2, d = s60 (a1 - a2), X1 = t + i d, X2 = t - i d.
template <class T, bool kVec>
[[gnu::always_inline]] inline void radix3_span_body(const Span<T> &g, T s60, JIX_MEMINT u0, JIX_MEMINT u1) {
  constexpr JIX_MEMINT kStep = sizeof(Vec32<T>) / sizeof(Cx<T>);
  const T s0 = g.s0;
  const bool scaled = s0 != 1;
  JIX_MEMINT u = u0;
  if constexpr (kVec)
    if (u1 - u0 >= kStep) {
      const Vec32<T> f0 = vpair(s0, s0);
      Vec32<T> wr[2], wi[2];
      for (int k = 0; k < 2; ++k) wr[k] = vpair(g.w[k].re, g.w[k].re), wi[k] = vpair(-g.w[k].im, g.w[k].im);
      const Vec32<T> half = vpair(T(0.5), T(0.5)), sv = vpair(s60, s60), flip = vpair(T(-1), T(1));
      const Cx<T> *const x0 = g.x[0], *const x1 = g.x[1], *const x2 = g.x[2];  // held apart from g
      Cx<T> *const y0 = g.y[0], *const y1 = g.y[1], *const y2 = g.y[2];
      for (; u + kStep <= u1; u += kStep) {
        const Vec32<T> a0 = vload(x0 + u), a1 = vload(x1 + u), a2 = vload(x2 + u);
        const Vec32<T> s = a1 + a2, t = a0 - half * s, id = vswap<T>(sv * (a1 - a2)) * flip;  // i d
        vstore(y0 + u, out0_v(a0 + s, f0, scaled));
        vstore(y1 + u, vrot<T>(t + id, wr[0], wi[0]));
        vstore(y2 + u, vrot<T>(t - id, wr[1], wi[1]));
      }
    }
  for (; u < u1; ++u) {
    Cx<T> a0 = g.x[0][u], a1 = g.x[1][u], a2 = g.x[2][u];
    T sr = a1.re + a2.re, si = a1.im + a2.im;
    T tr = a0.re - static_cast<T>(0.5) * sr, ti = a0.im - static_cast<T>(0.5) * si;
    T dr = s60 * (a1.re - a2.re), di = s60 * (a1.im - a2.im);
    g.y[0][u] = out0<T>({a0.re + sr, a0.im + si}, s0, scaled);
    g.y[1][u] = cmul<T>({tr - di, ti + dr}, g.w[0]);
    g.y[2][u] = cmul<T>({tr + di, ti - dr}, g.w[1]);
  }
}

// The constants of the radix-5 pass: cos 72, cos 36, sign * sin 72 and
// sign * sin 36 degrees.
template <class T> struct Radix5 { T c72, c36, s72, s36; };

template <class T, bool kVec>
[[gnu::always_inline]] inline void radix5_span_body(const Span<T> &g, Radix5<T> c, JIX_MEMINT u0, JIX_MEMINT u1) {
  constexpr JIX_MEMINT kStep = sizeof(Vec32<T>) / sizeof(Cx<T>);
  const T s0 = g.s0;
  const bool scaled = s0 != 1;
  JIX_MEMINT u = u0;
  if constexpr (kVec)
    if (u1 - u0 >= kStep) {
      const Vec32<T> f0 = vpair(s0, s0);
      Vec32<T> wr[4], wi[4];
      for (int k = 0; k < 4; ++k) wr[k] = vpair(g.w[k].re, g.w[k].re), wi[k] = vpair(-g.w[k].im, g.w[k].im);
      const Vec32<T> c72 = vpair(c.c72, c.c72), c36 = vpair(c.c36, c.c36), s72 = vpair(c.s72, c.s72),
                     s36 = vpair(c.s36, c.s36), flip = vpair(T(-1), T(1));
      const Cx<T> *const x0 = g.x[0], *const x1 = g.x[1], *const x2 = g.x[2], *const x3 = g.x[3],
                         *const x4 = g.x[4];  // held apart from g
      Cx<T> *const y0 = g.y[0], *const y1 = g.y[1], *const y2 = g.y[2], *const y3 = g.y[3], *const y4 = g.y[4];
      for (; u + kStep <= u1; u += kStep) {
        const Vec32<T> a0 = vload(x0 + u), a1 = vload(x1 + u), a2 = vload(x2 + u), a3 = vload(x3 + u),
                       a4 = vload(x4 + u);
        const Vec32<T> s14 = a1 + a4, d14 = a1 - a4, s23 = a2 + a3, d23 = a2 - a3;
        const Vec32<T> e1 = a0 + c72 * s14 - c36 * s23, f1 = vswap<T>(s72 * d14 + s36 * d23) * flip;  // i f1
        const Vec32<T> e2 = a0 - c36 * s14 + c72 * s23, f2 = vswap<T>(s36 * d14 - s72 * d23) * flip;  // i f2
        vstore(y0 + u, out0_v(a0 + s14 + s23, f0, scaled));
        vstore(y1 + u, vrot<T>(e1 + f1, wr[0], wi[0]));
        vstore(y4 + u, vrot<T>(e1 - f1, wr[3], wi[3]));
        vstore(y2 + u, vrot<T>(e2 + f2, wr[1], wi[1]));
        vstore(y3 + u, vrot<T>(e2 - f2, wr[2], wi[2]));
      }
    }
  for (; u < u1; ++u) {
    Cx<T> a0 = g.x[0][u], a1 = g.x[1][u], a2 = g.x[2][u], a3 = g.x[3][u], a4 = g.x[4][u];
    T s14r = a1.re + a4.re, s14i = a1.im + a4.im, d14r = a1.re - a4.re, d14i = a1.im - a4.im;
    T s23r = a2.re + a3.re, s23i = a2.im + a3.im, d23r = a2.re - a3.re, d23i = a2.im - a3.im;
    T e1r = a0.re + c.c72 * s14r - c.c36 * s23r, e1i = a0.im + c.c72 * s14i - c.c36 * s23i;
    T f1r = c.s72 * d14r + c.s36 * d23r, f1i = c.s72 * d14i + c.s36 * d23i;
    T e2r = a0.re - c.c36 * s14r + c.c72 * s23r, e2i = a0.im - c.c36 * s14i + c.c72 * s23i;
    T f2r = c.s36 * d14r - c.s72 * d23r, f2i = c.s36 * d14i - c.s72 * d23i;
    g.y[0][u] = out0<T>({a0.re + s14r + s23r, a0.im + s14i + s23i}, s0, scaled);
    g.y[1][u] = cmul<T>({e1r - f1i, e1i + f1r}, g.w[0]);
    g.y[4][u] = cmul<T>({e1r + f1i, e1i - f1r}, g.w[3]);
    g.y[2][u] = cmul<T>({e2r - f2i, e2i + f2r}, g.w[1]);
    g.y[3][u] = cmul<T>({e2r + f2i, e2i - f2r}, g.w[2]);
  }
}

// Two elements at p, widened to double.
template <class T> [[gnu::always_inline]] inline Wide wide_load(const Cx<T> *p) {
  if constexpr (sizeof(T) == 8)
    return vload_as<Wide>(p);
  else
    return __builtin_convertvector(vload_as<Pair<T>>(p), Wide);
}

// The outputs of one element that odd_single_body sums at once.
constexpr int kOddOutputs = 8;

// The vectors of work an odd pass of prime r needs: the pairs' sums and
// differences of two elements (2 (h + 1)), or of one element (h + 1).
constexpr JIX_MEMINT odd_work_vectors(JIX_MEMINT r) { return 2 * ((r - 1) / 2 + 1); }

// A generator of the multiplicative group of the residues mod the prime r.
inline JIX_MEMINT primitive_root(JIX_MEMINT r) {
  std::vector<JIX_MEMINT> primes;  // of r - 1
  JIX_MEMINT m = r - 1;
  for (JIX_MEMINT f = 2; f * f <= m; ++f)
    if (m % f == 0) {
      primes.push_back(f);
      while (m % f == 0) m /= f;
    }
  if (m > 1) primes.push_back(m);
  auto power = [r](JIX_MEMINT b, JIX_MEMINT e) {
    unsigned __int128 x = 1, y = static_cast<unsigned __int128>(b);
    for (; e > 0; e >>= 1, y = y * y % static_cast<unsigned __int128>(r))
      if (e & 1) x = x * y % static_cast<unsigned __int128>(r);
    return static_cast<JIX_MEMINT>(x);
  };
  for (JIX_MEMINT g = 2;; ++g) {
    bool generates = true;
    for (JIX_MEMINT f : primes) generates = generates && power(g, (r - 1) / f) != 1;
    if (generates) return g;
  }
}

// The tables of an odd pass of prime r that odd_single_body reads (see
// OddSpan), from its cosines and sines cs, made once per plan.
struct OddTables {
  std::vector<JIX_MEMINT> lg, order;

  OddTables() = default;
  OddTables(JIX_MEMINT r, const double *cs)
      : lg(static_cast<size_t>(r)), order(static_cast<size_t>((r - 1) / 2)), rot_(8 * static_cast<size_t>(r)) {
    const JIX_MEMINT h = (r - 1) / 2;
    Wide *rot = this->rot();
    const auto gen = static_cast<uint64_t>(primitive_root(r)), mod = static_cast<uint64_t>(r);
    uint64_t i = 1;
    size_t outputs = 0;
    for (JIX_MEMINT e = 0; e < r - 1; ++e) {
      rot[e] = rot[e + r - 1] = Wide{cs[2 * i], cs[2 * i + 1], cs[2 * i], cs[2 * i + 1]};
      lg[i] = e * JIX_MEMINT(sizeof(Wide));
      if (i <= static_cast<uint64_t>(h)) order[outputs++] = static_cast<JIX_MEMINT>(i);
      i = mod <= UINT32_MAX ? i * gen % mod : static_cast<uint64_t>(static_cast<unsigned __int128>(i) * gen % mod);
    }
  }
  // The rotations, on a vector boundary within their storage.
  Wide *rot() const {
    auto at = reinterpret_cast<uintptr_t>(rot_.data());
    return reinterpret_cast<Wide *>((at + sizeof(Wide) - 1) / sizeof(Wide) * sizeof(Wide));
  }
  size_t bytes() const { return (rot_.size() + lg.size() + order.size()) * 8; }

 private:
  // 2 (r - 1) vectors of four doubles and room to align them.
  std::vector<double> rot_;
};

// Outputs k[0 .. K) of element u and their mirrors r - k[j], from the
// pairs' sums and differences sd, the rotations by exponent rot and the
// logarithms lg (byte offsets into rot) of odd_single_body.
template <class T, int K>
[[gnu::always_inline]] inline void odd_outputs(const OddSpan<T> &g, JIX_MEMINT u, const JIX_MEMINT *k,
                                               const Wide *sd, const Wide *rot, const JIX_MEMINT *lg, Wide start) {
  const JIX_MEMINT r = g.r, h = (r - 1) / 2;
  Wide acc[K];
  const char *row[K];  // rot at log k[j]
  // The loops over j unrolled, so that the sums stay in registers.
#pragma GCC unroll 8
  for (int j = 0; j < K; ++j) acc[j] = start, row[j] = reinterpret_cast<const char *>(rot) + lg[k[j]];
  for (JIX_MEMINT q = 1; q <= h; ++q) {
    const Wide s = sd[q];
    const JIX_MEMINT at = lg[q];
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) acc[j] += *reinterpret_cast<const Wide *>(row[j] + at) * s;
  }
  for (int j = 0; j < K; ++j) {
    const double er = acc[j][0], fr = acc[j][1], ei = acc[j][2], fi = acc[j][3];
    // X_k = e + i f, X_{r-k} = e - i f
    const Cx<T> xk = {static_cast<T>(er - fi), static_cast<T>(ei + fr)};
    const Cx<T> xr = {static_cast<T>(er + fi), static_cast<T>(ei - fr)};
    g.y[k[j] * g.ystep + u] = cmul(xk, g.tw[k[j] - 1]);
    g.y[(r - k[j]) * g.ystep + u] = cmul(xr, g.tw[r - k[j] - 1]);
  }
}

// Element u of a pass of any other prime r, as the element loop of
// odd_span_body below computes it: the loop's four sums of an output (e re,
// f re, e im, f im) are the lanes of one vector, and kOddOutputs outputs are
// summed at once. Each lane adds the same products in the same order as the
// loop, so the bits are the loop's; only the chains of dependent additions
// no longer wait on each other (a line of a prime length is one element
// wide, and its sums are most of its time). Rotation k q mod r of output k
// at pair q is found without a remainder: with a generator g of the nonzero
// residues mod r, k q = g^(log k + log q), and a table of the rotations by
// exponent, twice over, is read at log k + log q. The outputs go in the
// order of their logarithms, so that the rotations a group of them reads at
// one pair lie close together.
template <class T> [[gnu::always_inline]] inline void odd_single_body(const OddSpan<T> &g, JIX_MEMINT u) {
  const JIX_MEMINT r = g.r, h = (r - 1) / 2;
  // sd[q] = (sum re, difference re, sum im, difference im) of pair q.
  Wide *sd = g.work;
  const Wide *rot = g.rot;
  const JIX_MEMINT *lg = g.lg, *order = g.order;
  const Cx<T> a0 = g.x[u];
  double x0r = a0.re, x0i = a0.im;
  for (JIX_MEMINT q = 1; q <= h; ++q) {
    const Cx<T> aq = g.x[q * g.xstep + u], ar = g.x[(r - q) * g.xstep + u];
    sd[q] = Wide{static_cast<double>(aq.re) + ar.re, static_cast<double>(aq.re) - ar.re,
                 static_cast<double>(aq.im) + ar.im, static_cast<double>(aq.im) - ar.im};
    x0r += sd[q][0];
    x0i += sd[q][2];
  }
  g.y[u] = out0<T>({static_cast<T>(x0r), static_cast<T>(x0i)}, g.s0, g.s0 != 1);
  const Wide start = {static_cast<double>(a0.re), 0, static_cast<double>(a0.im), 0};
  JIX_MEMINT b = 0;
  for (; b + kOddOutputs <= h; b += kOddOutputs) odd_outputs<T, kOddOutputs>(g, u, order + b, sd, rot, lg, start);
  for (; b < h; ++b) odd_outputs<T, 1>(g, u, order + b, sd, rot, lg, start);
}

// Any other prime r: the direct sum over the symmetric pairs, accumulated in
// double precision, each output rounded to T and rotated in T.
template <class T, bool kVec>
[[gnu::always_inline]] inline void odd_span_body(const OddSpan<T> &span, JIX_MEMINT u0, JIX_MEMINT u1) {
  const OddSpan<T> g = span;  // held apart from the stores
  const JIX_MEMINT r = g.r, h = (r - 1) / 2;
  const double *cs = g.cs;
  JIX_MEMINT u = u0;
  if constexpr (kVec) {
    // Two elements at a time: the sums and differences of the pairs as
    // vectors of two elements in double.
    Wide *sum = g.work, *dif = sum + h + 1;
    const Wide flip = vpair_v<Wide>(-1.0, 1.0);
    for (; u + 2 <= u1; u += 2) {
      const Wide a0 = wide_load(g.x + u);
      Wide x0 = a0;
      for (JIX_MEMINT q = 1; q <= h; ++q) {
        const Wide aq = wide_load(g.x + q * g.xstep + u), ar = wide_load(g.x + (r - q) * g.xstep + u);
        sum[q] = aq + ar;
        dif[q] = aq - ar;
        x0 += sum[q];
      }
      auto put = [&](JIX_MEMINT k, Wide v) {
        Pair<T> t;
        if constexpr (sizeof(T) == 8)
          t = v;
        else
          t = __builtin_convertvector(v, Pair<T>);
        if (k > 0) {
          const Cx<T> w = g.tw[k - 1];
          t = vrot_v(t, vpair_v<Pair<T>>(w.re, w.re), vpair_v<Pair<T>>(-w.im, w.im));
        } else if (g.s0 != 1) {
          t = t * vpair_v<Pair<T>>(g.s0, g.s0);
        }
        vstore_as(g.y + k * g.ystep + u, t);
      };
      put(0, x0);
      for (JIX_MEMINT k = 1; k <= h; ++k) {
        Wide e = a0, f = {0, 0, 0, 0};
        JIX_MEMINT idx = 0;
        for (JIX_MEMINT q = 1; q <= h; ++q) {
          idx += k;
          if (idx >= r) idx -= r;
          const double c = cs[2 * idx], s = cs[2 * idx + 1];
          e += vpair_v<Wide>(c, c) * sum[q];
          f += vpair_v<Wide>(s, s) * dif[q];
        }
        const Wide jf = vswap_v(f) * flip;  // i f
        put(k, e + jf);
        put(r - k, e - jf);
      }
    }
    if (u < u1) {
      odd_single_body(g, u);
      return;
    }
  }
  double *sum = reinterpret_cast<double *>(g.work), *dif = sum + 2 * (h + 1);
  for (; u < u1; ++u) {
    const Cx<T> a0 = g.x[u];
    double x0r = a0.re, x0i = a0.im;
    for (JIX_MEMINT q = 1; q <= h; ++q) {
      Cx<T> aq = g.x[q * g.xstep + u], ar = g.x[(r - q) * g.xstep + u];
      sum[2 * q] = static_cast<double>(aq.re) + ar.re;
      sum[2 * q + 1] = static_cast<double>(aq.im) + ar.im;
      dif[2 * q] = static_cast<double>(aq.re) - ar.re;
      dif[2 * q + 1] = static_cast<double>(aq.im) - ar.im;
      x0r += sum[2 * q];
      x0i += sum[2 * q + 1];
    }
    g.y[u] = out0<T>({static_cast<T>(x0r), static_cast<T>(x0i)}, g.s0, g.s0 != 1);
    for (JIX_MEMINT k = 1; k <= h; ++k) {
      double er = a0.re, ei = a0.im, fr = 0, fi = 0;
      JIX_MEMINT idx = 0;
      for (JIX_MEMINT q = 1; q <= h; ++q) {
        idx += k;
        if (idx >= r) idx -= r;
        double c = cs[2 * idx], s = cs[2 * idx + 1];
        er += c * sum[2 * q];
        ei += c * sum[2 * q + 1];
        fr += s * dif[2 * q];
        fi += s * dif[2 * q + 1];
      }
      // X_k = e + i f, X_{r-k} = e - i f
      Cx<T> xk = {static_cast<T>(er - fi), static_cast<T>(ei + fr)};
      Cx<T> xr = {static_cast<T>(er + fi), static_cast<T>(ei - fr)};
      g.y[k * g.ystep + u] = cmul(xk, g.tw[k - 1]);
      g.y[(r - k) * g.ystep + u] = cmul(xr, g.tw[r - k - 1]);
    }
  }
}

// ---- The moves of the four-step transform, on the same vectors ------------

// out[c * os + r] = in[r * is + c] scale for r < R, c < C (scale 1: a plain
// copy): a transposition in tiles of a cache line square, so that the rows
// on the long side, far apart in memory, are read or written a whole cache
// line at a time. It interleaves B rows of n elements into a block (element
// j of row u at j * B + u) and spreads such a block back into its rows.
template <class T, bool kVec>
[[gnu::always_inline]] inline void transpose_body(const Cx<T> *in, JIX_MEMINT is, Cx<T> *out, JIX_MEMINT os,
                                                  JIX_MEMINT R, JIX_MEMINT C, T scale) {
  constexpr JIX_MEMINT U = sizeof(Vec32<T>) / sizeof(Cx<T>), K = 64 / sizeof(Cx<T>);
  auto one = [&](JIX_MEMINT r, JIX_MEMINT c) {
    const Cx<T> v = in[r * is + c];
    out[c * os + r] = scale == 1 ? v : Cx<T>{v.re * scale, v.im * scale};
  };
  // A U x U block, the elements moved as whole lanes.
  auto block = [&](const Cx<T> *i0, Cx<T> *o0) {
    Vec32<T> col[U];
    if constexpr (sizeof(T) == 8) {
      const Vec32<T> r0 = vload(i0), r1 = vload(i0 + is);
      col[0] = __builtin_shufflevector(r0, r1, 0, 1, 4, 5);
      col[1] = __builtin_shufflevector(r0, r1, 2, 3, 6, 7);
    } else {  // each element one 64-bit lane
      const Wide r0 = vload_as<Wide>(i0), r1 = vload_as<Wide>(i0 + is), r2 = vload_as<Wide>(i0 + 2 * is),
                 r3 = vload_as<Wide>(i0 + 3 * is);
      const Wide t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6), t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
      const Wide t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6), t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
      const Wide c[4] = {__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 0, 1, 4, 5),
                         __builtin_shufflevector(t0, t2, 2, 3, 6, 7), __builtin_shufflevector(t1, t3, 2, 3, 6, 7)};
      for (JIX_MEMINT k = 0; k < 4; ++k) std::memcpy(&col[k], &c[k], sizeof(Wide));
    }
    const Vec32<T> f = vpair(scale, scale);
    for (JIX_MEMINT k = 0; k < U; ++k) vstore(o0 + k * os, scale == 1 ? col[k] : col[k] * f);
  };
  for (JIX_MEMINT c0 = 0; c0 < C; c0 += K)
    for (JIX_MEMINT r0 = 0; r0 < R; r0 += K) {
      const JIX_MEMINT r1 = std::min(R, r0 + K), c1 = std::min(C, c0 + K);
      JIX_MEMINT r = r0;
      if constexpr (kVec)
        for (; r + U <= r1; r += U) {
          JIX_MEMINT c = c0;
          for (; c + U <= c1; c += U) block(in + r * is + c, out + c * os + r);
          for (; c < c1; ++c)
            for (JIX_MEMINT k = 0; k < U; ++k) one(r + k, c);
        }
      for (; r < r1; ++r)
        for (JIX_MEMINT c = c0; c < c1; ++c) one(r, c);
    }
}

// out[u] = in[u] w_u for u < B, w_u = base step[u] formed in double.
template <class T, bool kVec>
[[gnu::always_inline]] inline void rotate_run_body(const Cx<T> *in, Cx<T> *out, const Cx<double> *step,
                                                   Cx<double> base, JIX_MEMINT B) {
  JIX_MEMINT u = 0;
  if constexpr (kVec && sizeof(T) == 8) {
    const Vec32<double> br = vpair(base.re, base.re), bi = vpair(-base.im, base.im), flip = vpair(-1.0, 1.0);
    for (; u + 2 <= B; u += 2) {
      const Vec32<double> w = vrot<double>(vload(step + u), br, bi);
      const Vec32<double> v = vload(in + u);
      vstore(out + u, v * __builtin_shufflevector(w, w, 0, 0, 2, 2) +
                          vswap<double>(v) * (__builtin_shufflevector(w, w, 1, 1, 3, 3) * flip));
    }
  }
  for (; u < B; ++u) {
    const Cx<double> w = {base.re * step[u].re - base.im * step[u].im, base.re * step[u].im + base.im * step[u].re};
    const Cx<T> v = in[u];
    out[u] = {static_cast<T>(v.re * w.re - v.im * w.im), static_cast<T>(v.re * w.im + v.im * w.re)};
  }
}

// out[u] = in[u] scale for u < B.
template <class T, bool kVec>
[[gnu::always_inline]] inline void scale_run_body(const Cx<T> *in, Cx<T> *out, T scale, JIX_MEMINT B) {
  constexpr JIX_MEMINT kStep = sizeof(Vec32<T>) / sizeof(Cx<T>);
  const Vec32<T> f = vpair(scale, scale);
  JIX_MEMINT u = 0;
  if constexpr (kVec)
    for (; u + kStep <= B; u += kStep) vstore(out + u, vload(in + u) * f);
  for (; u < B; ++u) out[u] = {in[u].re * scale, in[u].im * scale};
}

// Each kernel three times: for the baseline processor, with AVX2, and as
// the element loop alone (the reference).
#define JIX_FFT_KERNEL(name, params, args) \
  template <class T> void name params { name##_body<T, true> args; } \
  template <class T> [[gnu::target("avx2")]] void name##_avx2 params { name##_body<T, true> args; } \
  template <class T> void name##_ref params { name##_body<T, false> args; }
JIX_FFT_KERNEL(radix2_span, (const Span<T> &g, JIX_MEMINT u0, JIX_MEMINT u1), (g, u0, u1))
JIX_FFT_KERNEL(radix3_span, (const Span<T> &g, T s60, JIX_MEMINT u0, JIX_MEMINT u1), (g, s60, u0, u1))
JIX_FFT_KERNEL(radix4_span, (const Span<T> &g, T sg, JIX_MEMINT u0, JIX_MEMINT u1), (g, sg, u0, u1))
JIX_FFT_KERNEL(radix5_span, (const Span<T> &g, Radix5<T> c, JIX_MEMINT u0, JIX_MEMINT u1), (g, c, u0, u1))
JIX_FFT_KERNEL(odd_span, (const OddSpan<T> &g, JIX_MEMINT u0, JIX_MEMINT u1), (g, u0, u1))
JIX_FFT_KERNEL(transpose,
               (const Cx<T> *in, JIX_MEMINT is, Cx<T> *out, JIX_MEMINT os, JIX_MEMINT R, JIX_MEMINT C, T scale),
               (in, is, out, os, R, C, scale))
JIX_FFT_KERNEL(rotate_run, (const Cx<T> *in, Cx<T> *out, const Cx<double> *step, Cx<double> base, JIX_MEMINT B),
               (in, out, step, base, B))
JIX_FFT_KERNEL(scale_run, (const Cx<T> *in, Cx<T> *out, T scale, JIX_MEMINT B), (in, out, scale, B))
#undef JIX_FFT_KERNEL

// One set of kernels.
template <class T> struct Kernels {
  void (*radix2)(const Span<T> &, JIX_MEMINT, JIX_MEMINT);
  void (*radix3)(const Span<T> &, T, JIX_MEMINT, JIX_MEMINT);
  void (*radix4)(const Span<T> &, T, JIX_MEMINT, JIX_MEMINT);
  void (*radix5)(const Span<T> &, Radix5<T>, JIX_MEMINT, JIX_MEMINT);
  void (*odd)(const OddSpan<T> &, JIX_MEMINT, JIX_MEMINT);
  void (*transpose)(const Cx<T> *, JIX_MEMINT, Cx<T> *, JIX_MEMINT, JIX_MEMINT, JIX_MEMINT, T);
  void (*rotate_run)(const Cx<T> *, Cx<T> *, const Cx<double> *, Cx<double>, JIX_MEMINT);
  void (*scale_run)(const Cx<T> *, Cx<T> *, T, JIX_MEMINT);
};
// Every member named, in the order declared: a missing, misplaced or
// misnamed entry does not compile.
#define JIX_FFT_KERNELS(suffix) \
  { \
    .radix2 = radix2_span##suffix<T>, .radix3 = radix3_span##suffix<T>, .radix4 = radix4_span##suffix<T>, \
    .radix5 = radix5_span##suffix<T>, .odd = odd_span##suffix<T>, .transpose = transpose##suffix<T>, \
    .rotate_run = rotate_run##suffix<T>, .scale_run = scale_run##suffix<T> \
  }
template <class T> inline constexpr Kernels<T> kBaselineKernels = JIX_FFT_KERNELS();
template <class T> inline constexpr Kernels<T> kAvx2Kernels = JIX_FFT_KERNELS(_avx2);
// The element loops alone.
template <class T> inline constexpr Kernels<T> kElementKernels = JIX_FFT_KERNELS(_ref);
#undef JIX_FFT_KERNELS

// The kernels the transforms run: those of the instruction set the vector
// kernels use (the processor's widest, or the one a test chose).
template <class T> const Kernels<T> &kernels() {
  switch (simd_level()) {
    case SimdLevel::kAvx2: return kAvx2Kernels<T>;
    case SimdLevel::kBaseline: return kBaselineKernels<T>;
    case SimdLevel::kNone: break;
  }
  return kElementKernels<T>;
}

template <class T> class ChirpPlan;

// ---- Plans and work memory kept from one transform to the next -------------

// What a kept plan is of: the passes of a line, a four-step split of a long
// line, or the rotations that unpack a transform of real input.
enum class PlanKind { kLine, kFourStep, kUnpack };

struct PlanKey {
  PlanKind kind;
  int part_bytes;  // 4 or 8: the precision the plan serves
  JIX_MEMINT n;
  int sign;
  bool operator==(const PlanKey &) const = default;
};

// The plans of the lengths transformed most recently, shared by every
// thread: at most kKeptPlans of them and kKeptPlanBytes together, the least
// recently used going first; a larger plan is made for its transform and
// not kept. A transform holds its plans by shared pointer, so one that
// leaves the cache meanwhile lives until that transform ends.
inline constexpr size_t kKeptPlans = 16;
inline constexpr size_t kKeptPlanBytes = size_t{64} << 20;
std::shared_ptr<const void> plan_cache_find(const PlanKey &key);
// Keeps plan (of about `bytes` bytes) under key and returns the plan kept
// under key: plan, or the one another thread kept there first.
std::shared_ptr<const void> plan_cache_keep(const PlanKey &key, std::shared_ptr<const void> plan, size_t bytes);
// Empties the cache, and tells how many plans it holds (for the tests).
void plan_cache_clear();
size_t plan_cache_count();

// The plan of key, from the cache or made by make() (a shared pointer to a
// plan with a bytes() member) and kept.
template <class P, class Make> std::shared_ptr<const P> kept_plan(const PlanKey &key, Make &&make) {
  if (std::shared_ptr<const void> p = plan_cache_find(key)) return std::static_pointer_cast<const P>(p);
  std::shared_ptr<const P> fresh = make();
  return std::static_pointer_cast<const P>(plan_cache_keep(key, fresh, fresh->bytes()));
}

// Scratch memory of the calling thread (the pool's threads each have their
// own), kept for the next transform up to kKeptWorkBytes a thread, so that
// repeated transforms find their work lines in memory already faulted in
// instead of asking the system for fresh pages every time. work_take gives
// at least `bytes` bytes on a 64-byte boundary, not cleared, and the slot
// to give them back by.
inline constexpr size_t kKeptWorkBytes = size_t{32} << 20;
void *work_take(size_t bytes, int *slot);
void work_give(int slot);

// count elements of E from the calling thread's scratch memory while it lives.
template <class E> class Work {
 public:
  explicit Work(JIX_MEMINT count)
      : p_(static_cast<E *>(work_take(static_cast<size_t>(std::max<JIX_MEMINT>(count, 1)) * sizeof(E), &slot_))) {}
  ~Work() { work_give(slot_); }
  Work(const Work &) = delete;
  Work &operator=(const Work &) = delete;
  E *get() const { return p_; }

 private:
  int slot_ = -1;
  E *p_;
};

// fn(lo, hi) over [0, total): split into at most `chunks` pieces taken by
// the pool's threads as each comes free when threads > 1, else at once on
// the calling thread. Which thread computes a piece never changes what it
// computes.
template <class Fn> void split_range(JIX_MEMINT total, int threads, JIX_MEMINT chunks, Fn &&fn) {
  const JIX_MEMINT c = std::min(total, chunks);
  if (threads < 2 || c < 2) {
    fn(JIX_MEMINT{0}, total);
    return;
  }
  const int n = static_cast<int>(c);
  tpool_for_chunks(n, threads, [&](int i) { fn(total * i / n, total * (i + 1) / n); });
}

// Pieces per thread of a split pass: enough that a thread the system
// deschedules holds back little of it.
inline constexpr JIX_MEMINT kPiecesPerThread = 4;

// Primes from this one on are transformed by a convolution (ChirpPlan) in
// place of the direct sums of the general pass, whose cost grows as r^2
// against M log2 M. Measured on one thread: lines of a prime length side by
// side are faster so from about 200 on (2.3 times at 401, 5 times at 1009);
// a single line, which also pays for the convolution's plan, from about
// 1000 on (1.6 times slower at 401, 2.5 times faster at 2003).
constexpr JIX_MEMINT kChirpMinPrime = 400;

// The plan of one line length and direction: the factors and, per pass, the
// rotations w^(p k) for p < m, 1 <= k < r.
template <class T> class LinePlan {
 public:
  LinePlan(JIX_MEMINT n, int sign) : n_(n), sign_(sign) {
    factors_ = sweep_factors(n);
    Rotations rot(n, sign);
    JIX_MEMINT len = n, stride = 1;
    for (JIX_MEMINT r : factors_) {
      Pass ps;
      ps.r = r;
      ps.m = len / r;
      ps.s = stride;
      // The rotations of a last pass (m = 1) are all 1; a convolution pass
      // goes without them.
      if (!(r >= kChirpMinPrime && ps.m == 1)) ps.tw.resize(static_cast<size_t>(ps.m * (r - 1)));
      for (JIX_MEMINT p = 0; p < ps.m && !ps.tw.empty(); ++p)
        for (JIX_MEMINT k = 1; k < r; ++k) {
          Cx<double> w = rot.at(p * k * stride);
          ps.tw[static_cast<size_t>(p * (r - 1) + k - 1)] = {static_cast<T>(w.re), static_cast<T>(w.im)};
        }
      if (r >= kChirpMinPrime) {
        ps.chirp = std::make_shared<const ChirpPlan<T>>(r, sign);
      } else if (r > 5) {
        Rotations pr(r, sign);
        ps.cs.resize(static_cast<size_t>(2 * r));
        for (JIX_MEMINT q = 0; q < r; ++q) {
          Cx<double> w = pr.at(q);
          ps.cs[static_cast<size_t>(2 * q)] = w.re;
          ps.cs[static_cast<size_t>(2 * q + 1)] = w.im;
        }
        ps.odd = OddTables(r, ps.cs.data());
      }
      passes_.push_back(std::move(ps));
      len /= r;
      stride *= r;
    }
  }

  JIX_MEMINT length() const { return n_; }

  // The memory the plan holds, about.
  size_t bytes() const {
    size_t b = sizeof *this;
    for (const Pass &ps : passes_)
      b += ps.tw.size() * sizeof(Cx<T>) + ps.cs.size() * sizeof(double) + ps.odd.bytes() +
           (ps.chirp ? ps.chirp->bytes() : 0);
    return b;
  }

  // Transforms B interleaved lines in a (element (j, b) at j * B + b), with b
  // a scratch area of the same size; the result is left in a. threads > 1
  // splits every pass over the pool.
  void run(Cx<T> *a, Cx<T> *b, JIX_MEMINT B, int threads) const {
    Cx<T> *x = run_to(a, b, B, threads);
    if (x != a) std::memcpy(a, x, static_cast<size_t>(n_ * B) * sizeof(Cx<T>));
  }

  // B interleaved lines from in (element (j, b) at in[j * in_stride + b])
  // to out (at out[j * out_stride + b]), every element times scale, with a
  // and b as scratch lines; out may be in itself. The last pass writes
  // straight into out, the scaling folded into it; only a single pass over
  // lines transformed in place goes through a scratch line, the scaling
  // folded into the move out of it. threads > 1 splits every pass over the
  // pool.
  void run_lines(const Cx<T> *in, JIX_MEMINT in_stride, Cx<T> *out, JIX_MEMINT out_stride, JIX_MEMINT B, Cx<T> *a,
                 Cx<T> *b, T scale, int threads = 1) const {
    const size_t count = passes_.size();
    const Cx<T> *from = in;
    Cx<T> *to = a, *other = b;
    for (size_t i = 0; i < count; ++i) {
      const Pass &ps = passes_[i];
      const JIX_MEMINT sB = ps.s * B, sx = i == 0 ? in_stride : sB;
      if (i + 1 == count && (count > 1 || in != out)) {  // the last pass (m = 1), into out
        if (out_stride == B)
          sweep(ps, from, sx, out, sB, threads, scale);
        else  // output j + s k at out + (j + s k) out_stride, for each j < s
          for (JIX_MEMINT j = 0; j < ps.s; ++j)
            sweep(ps, from, sx, out + j * (out_stride - B), ps.s * out_stride, threads, scale, j * B, j * B + B);
        return;
      }
      sweep(ps, from, sx, to, sB, threads, T(1));
      from = to;
      std::swap(to, other);
    }
    const auto scale_run = kernels<T>().scale_run;
    for (JIX_MEMINT j = 0; j < n_; ++j) {
      if (scale == 1)
        std::memcpy(out + j * out_stride, from + j * B, static_cast<size_t>(B) * sizeof(Cx<T>));
      else
        scale_run(from + j * B, out + j * out_stride, scale, B);
    }
  }

  // As run, leaving the result in a or b: the one returned. With in given,
  // the first pass reads the lines from there instead of from a, element
  // (j, b) at in[j * in_stride + b], so that a gather is not needed.
  Cx<T> *run_to(Cx<T> *a, Cx<T> *b, JIX_MEMINT B, int threads, const Cx<T> *in = nullptr,
                JIX_MEMINT in_stride = 0) const {
    Cx<T> *x = a, *y = b;
    const Cx<T> *from = in ? in : a;
    for (const Pass &ps : passes_) {
      const JIX_MEMINT sB = ps.s * B;
      sweep(ps, from, from == x ? sB : in_stride, y, sB, threads, T(1));
      std::swap(x, y);
      from = x;
    }
    for (JIX_MEMINT j = 0; from != x && j < n_; ++j)  // no pass (length 1)
      std::copy(from + j * in_stride, from + j * in_stride + B, x + j * B);
    return x;
  }

 private:
  struct Pass {
    JIX_MEMINT r = 0, m = 0, s = 0;
    std::vector<Cx<T>> tw;
    std::vector<double> cs;                     // cos, sin of q/r of a turn (general pass)
    OddTables odd;                              // the general pass's tables for one element
    std::shared_ptr<const ChirpPlan<T>> chirp;  // a large prime's convolution
  };

  // One whole pass over the elements u in [u0, u1) of its groups (all of
  // them when u1 is 0), from x to y, its outputs times scale (a last pass
  // only). With threads > 1 the groups, or the runs of elements they share
  // where the groups are fewer, are dealt out to the pool in pieces; a
  // convolution pass of a few lines too few to go round splits each line's
  // transforms over the pool instead.
  void sweep(const Pass &ps, const Cx<T> *x, JIX_MEMINT sx, Cx<T> *y, JIX_MEMINT sB, int threads, T scale,
             JIX_MEMINT u0 = 0, JIX_MEMINT u1 = 0) const {
    if (u1 == 0) u1 = sB;
    const bool by_p = ps.m >= u1 - u0;
    const JIX_MEMINT total = by_p ? ps.m : u1 - u0;
    if (threads > 1 && ps.chirp && (total == 1 || total * 4 <= threads)) {
      pass(ps, x, sx, y, sB, 0, ps.m, u0, u1, threads, scale);
      return;
    }
    split_range(total, threads, threads * kPiecesPerThread, [&](JIX_MEMINT lo, JIX_MEMINT hi) {
      if (by_p)
        pass(ps, x, sx, y, sB, lo, hi, u0, u1, 1, scale);
      else
        pass(ps, x, sx, y, sB, 0, ps.m, u0 + lo, u0 + hi, 1, scale);
    });
  }

  // One pass over p in [p0, p1), u in [u0, u1): the r inputs x[sx (p + j m)
  // + u] go, transformed and rotated, to y[sB (r p + k) + u], times scale
  // (a last pass only: its rotations are all 1, so that the scaled rotation
  // (scale, w.im) gives the bits of the rotation followed by the scaling).
  // threads > 1 lets a convolution pass split each group's work over the
  // pool.
  void pass(const Pass &ps, const Cx<T> *x, JIX_MEMINT sx, Cx<T> *y, JIX_MEMINT sB, JIX_MEMINT p0, JIX_MEMINT p1,
            JIX_MEMINT u0, JIX_MEMINT u1, int threads = 1, T scale = 1) const {
    if (ps.chirp) {
      for (JIX_MEMINT p = p0; p < p1 && !interrupt_pending(); ++p)
        ps.chirp->run(x + sx * p, sx * ps.m, y + sB * ps.r * p, sB,
                      ps.tw.empty() ? nullptr : &ps.tw[static_cast<size_t>((ps.r - 1) * p)], u0, u1, threads, scale);
      return;
    }
    switch (ps.r) {
      case 2: pass2(ps, x, sx, y, sB, p0, p1, u0, u1, scale); break;
      case 3: pass3(ps, x, sx, y, sB, p0, p1, u0, u1, scale); break;
      case 4: pass4(ps, x, sx, y, sB, p0, p1, u0, u1, scale); break;
      case 5: pass5(ps, x, sx, y, sB, p0, p1, u0, u1, scale); break;
      default: pass_odd(ps, x, sx, y, sB, p0, p1, u0, u1, scale); break;
    }
  }

  // The rotation k of group p, with a last pass's scale.
  static Cx<T> rotation(const Pass &ps, JIX_MEMINT p, int k, T scale) {
    const Cx<T> w = ps.tw[static_cast<size_t>((ps.r - 1) * p + k)];
    return scale == 1 ? w : Cx<T>{w.re * scale, w.im};
  }

  void pass2(const Pass &ps, const Cx<T> *x, JIX_MEMINT sx, Cx<T> *y, JIX_MEMINT sB, JIX_MEMINT p0, JIX_MEMINT p1,
             JIX_MEMINT u0, JIX_MEMINT u1, T scale) const {
    const JIX_MEMINT m = ps.m;
    const auto run = kernels<T>().radix2;
    for (JIX_MEMINT p = p0; p < p1; ++p) {
      Span<T> g;
      g.x[0] = x + sx * p, g.x[1] = x + sx * (p + m);
      g.y[0] = y + sB * 2 * p, g.y[1] = g.y[0] + sB;
      g.w[0] = rotation(ps, p, 0, scale);
      g.s0 = scale;
      run(g, u0, u1);
    }
  }

  void pass4(const Pass &ps, const Cx<T> *x, JIX_MEMINT sx, Cx<T> *y, JIX_MEMINT sB, JIX_MEMINT p0, JIX_MEMINT p1,
             JIX_MEMINT u0, JIX_MEMINT u1, T scale) const {
    const JIX_MEMINT m = ps.m;
    const T sg = static_cast<T>(sign_);
    const auto run = kernels<T>().radix4;
    for (JIX_MEMINT p = p0; p < p1; ++p) {
      Span<T> g;
      for (int q = 0; q < 4; ++q) g.x[q] = x + sx * (p + q * m), g.y[q] = y + sB * (4 * p + q);
      for (int k = 0; k < 3; ++k) g.w[k] = rotation(ps, p, k, scale);
      g.s0 = scale;
      run(g, sg, u0, u1);
    }
  }

  void pass3(const Pass &ps, const Cx<T> *x, JIX_MEMINT sx, Cx<T> *y, JIX_MEMINT sB, JIX_MEMINT p0, JIX_MEMINT p1,
             JIX_MEMINT u0, JIX_MEMINT u1, T scale) const {
    const JIX_MEMINT m = ps.m;
    const T s60 = static_cast<T>(sign_ > 0 ? 0.8660254037844386 : -0.8660254037844386);
    const auto run = kernels<T>().radix3;
    for (JIX_MEMINT p = p0; p < p1; ++p) {
      Span<T> g;
      for (int q = 0; q < 3; ++q) g.x[q] = x + sx * (p + q * m), g.y[q] = y + sB * (3 * p + q);
      for (int k = 0; k < 2; ++k) g.w[k] = rotation(ps, p, k, scale);
      g.s0 = scale;
      run(g, s60, u0, u1);
    }
  }

  void pass5(const Pass &ps, const Cx<T> *x, JIX_MEMINT sx, Cx<T> *y, JIX_MEMINT sB, JIX_MEMINT p0, JIX_MEMINT p1,
             JIX_MEMINT u0, JIX_MEMINT u1, T scale) const {
    const JIX_MEMINT m = ps.m;
    Radix5<T> c;
    c.c72 = static_cast<T>(0.30901699437494745), c.c36 = static_cast<T>(0.8090169943749473);
    c.s72 = static_cast<T>(sign_ > 0 ? 0.9510565162951535 : -0.9510565162951535);
    c.s36 = c.s72 * static_cast<T>(0.6180339887498949);
    const auto run = kernels<T>().radix5;
    for (JIX_MEMINT p = p0; p < p1; ++p) {
      Span<T> g;
      for (int q = 0; q < 5; ++q) g.x[q] = x + sx * (p + q * m), g.y[q] = y + sB * (5 * p + q);
      for (int k = 0; k < 4; ++k) g.w[k] = rotation(ps, p, k, scale);
      g.s0 = scale;
      run(g, c, u0, u1);
    }
  }

  // Any other prime r (the sums in double precision; see odd_span_body).
  void pass_odd(const Pass &ps, const Cx<T> *x, JIX_MEMINT sx, Cx<T> *y, JIX_MEMINT sB, JIX_MEMINT p0, JIX_MEMINT p1,
                JIX_MEMINT u0, JIX_MEMINT u1, T scale) const {
    const JIX_MEMINT m = ps.m, r = ps.r;
    // odd_work_vectors(r) vectors, on a vector boundary (the work memory's
    // 64 bytes), and a last pass's scaled rotations after them.
    const JIX_MEMINT vectors = odd_work_vectors(r);
    const Work<Wide> room(vectors + (r * static_cast<JIX_MEMINT>(sizeof(Cx<T>)) + 31) / 32);
    auto *scaled = reinterpret_cast<Cx<T> *>(room.get() + vectors);
    const auto run = kernels<T>().odd;
    OddSpan<T> g;
    g.xstep = sx * m, g.ystep = sB, g.r = r, g.cs = ps.cs.data(), g.work = room.get(), g.s0 = scale;
    g.rot = ps.odd.rot(), g.lg = ps.odd.lg.data(), g.order = ps.odd.order.data();
    for (JIX_MEMINT p = p0; p < p1; ++p) {
      g.x = x + sx * p, g.y = y + sB * r * p, g.tw = &ps.tw[static_cast<size_t>((r - 1) * p)];
      if (scale != 1) {
        for (JIX_MEMINT k = 0; k + 1 < r; ++k) scaled[k] = rotation(ps, p, static_cast<int>(k), scale);
        g.tw = scaled;
      }
      run(g, u0, u1);
    }
  }

  JIX_MEMINT n_;
  int sign_;
  std::vector<JIX_MEMINT> factors_;
  std::vector<Pass> passes_;
};

// Contiguous lines at least this long are transformed in four steps so that
// every sweep works on pieces that stay in cache.
constexpr JIX_MEMINT kFourStepMin = JIX_MEMINT{1} << 15;

// The column count of a four-step split of n: the largest divisor of n not
// above sqrt(n), or 0 when that is too small for the split to pay.
inline JIX_MEMINT four_step_split(JIX_MEMINT n) {
  if (n < kFourStepMin) return 0;
  JIX_MEMINT d = static_cast<JIX_MEMINT>(std::sqrt(static_cast<double>(n)));
  while (d > 1 && n % d != 0) --d;
  return d >= 32 ? d : 0;
}

// The transform of contiguous lines of n = n1 * n2 elements, from src into
// dst, every element multiplied by scale. With j = j1 + n1 j2 and
// k = k2 + n2 k1:
//   step 1: for each j1, y[j1 + n1 k2] = w^(j1 k2) sum over j2 of
//           src[j1 + n1 j2] w2^(j2 k2)                 (n1 lines of n2)
//   step 2: dst[k2 + n2 k1] = sum over j1 of y[j1 + n1 k2] w1^(j1 k1)
//                                                      (n2 lines of n1)
// Both steps take kBatch neighbouring lines at once, transformed in a
// scratch pair that stays in cache (the first step's first pass reads its
// lines where they lie; the second step interleaves its rows first), so that
// every read and write of the line moves whole runs of kBatch elements; the
// rotation of step 1 is applied as its results go out and the scaling as
// step 2's do. y is work, which may be src itself (then src is overwritten)
// but not dst. Each rotation w^(j1 k2) is the product of two correctly
// rounded values, as the line passes' own are. The plans and rotations are
// made once, for every line of the length.
template <class T> class FourStep {
 public:
  static constexpr JIX_MEMINT kBatch = 16;

  FourStep(JIX_MEMINT n, JIX_MEMINT n1, int sign)
      : n_(n), n1_(n1), n2_(n / n1), rot_(n, sign), plan1_(n2_, sign), plan2_(n1_, sign) {
    // w^(b k2) for b < kBatch, the steps within a batch of step 1.
    step_.resize(static_cast<size_t>(n2_ * kBatch));
    for (JIX_MEMINT k2 = 0; k2 < n2_; ++k2)
      for (JIX_MEMINT b = 0; b < kBatch; ++b) step_[static_cast<size_t>(k2 * kBatch + b)] = rot_.at(b * k2);
  }

  // One line from src into dst through work (see above); an interrupt stops
  // it part way, the rest left undefined.
  void run(const Cx<T> *src, Cx<T> *dst, Cx<T> *work, int threads, T scale) const {
    const JIX_MEMINT n1 = n1_, n2 = n2_;
    auto run_batches = [&](JIX_MEMINT count, auto &&batch) {
      const JIX_MEMINT batches = (count + kBatch - 1) / kBatch;
      split_range(batches, threads, threads * kPiecesPerThread, [&](JIX_MEMINT t0, JIX_MEMINT t1) {
        const Work<Cx<T>> a(kBatch * std::max(n1, n2)), b(kBatch * std::max(n1, n2));
        for (JIX_MEMINT t = t0; t < t1 && !interrupt_pending(); ++t)
          batch(t * kBatch, std::min(kBatch, count - t * kBatch), a.get(), b.get());
      });
    };

    const Kernels<T> &kern = kernels<T>();
    run_batches(n1, [&](JIX_MEMINT c0, JIX_MEMINT B, Cx<T> *a, Cx<T> *b) {
      const Cx<T> *r = plan1_.run_to(a, b, B, 1, src + c0, n1);  // reads the runs where they lie
      for (JIX_MEMINT k2 = 0; k2 < n2; ++k2)
        kern.rotate_run(r + k2 * B, work + c0 + n1 * k2, &step_[static_cast<size_t>(k2 * kBatch)], rot_.at(c0 * k2),
                        B);
    });
    run_batches(n2, [&](JIX_MEMINT g0, JIX_MEMINT B, Cx<T> *a, Cx<T> *b) {
      kern.transpose(work + n1 * g0, n1, a, B, B, n1, T(1));  // B rows of n1 interleaved
      const Cx<T> *r = plan2_.run_to(a, b, B, 1);
      for (JIX_MEMINT k1 = 0; k1 < n1; ++k1) kern.scale_run(r + k1 * B, dst + g0 + n2 * k1, scale, B);
    });
  }

  JIX_MEMINT length() const { return n_; }

  size_t bytes() const {
    return sizeof *this + rot_.bytes() + plan1_.bytes() + plan2_.bytes() + step_.size() * sizeof(Cx<double>);
  }

 private:
  JIX_MEMINT n_, n1_, n2_;
  Rotations rot_;
  LinePlan<T> plan1_, plan2_;
  std::vector<Cx<double>> step_;
};

// A pass of a large prime r as a cyclic convolution of the power-of-two
// length M >= 2r - 1: with the chirp c_j = exp(sign pi i j^2 / r), j k =
// (j^2 + k^2 - (k - j)^2) / 2 gives
//   X_k = c_k sum over j of (x_j c_j) conj(c_(k-j)),
// the convolution of a_j = x_j c_j (0 from r on) with b_m = b_(M-m) =
// conj(c_m) for m < r (0 between), done as conj(F(conj(F(a) F(b) / M))) with
// F the forward transform of length M through the power-of-two passes (in
// four steps where M is long), in double precision whatever T. The chirp's
// angles come from j^2 mod 2r, exact, so every factor is within an ulp or
// so; F(b) / M is made once per plan.
template <class T> class ChirpPlan {
 public:
  ChirpPlan(JIX_MEMINT r, int sign) : r_(r), m_(1) {
    while (m_ < 2 * r - 1) m_ *= 2;
    if (const JIX_MEMINT n1 = four_step_split(m_))
      long_ = std::make_unique<const FourStep<double>>(m_, n1, -1);
    else
      lines_ = std::make_unique<const LinePlan<double>>(m_, -1);
    const Rotations rot(2 * r, sign);
    chirp_.resize(static_cast<size_t>(r));
    for (JIX_MEMINT j = 0, sq = 0; j < r; ++j) {  // sq = j^2 mod 2r
      chirp_[static_cast<size_t>(j)] = rot.at(sq);
      sq += 2 * j + 1;
      if (sq >= 2 * r) sq -= 2 * r;
    }
    auto b = std::make_unique<Cx<double>[]>(static_cast<size_t>(m_));
    auto s = std::make_unique_for_overwrite<Cx<double>[]>(static_cast<size_t>(m_));
    b[0] = chirp_[0];
    for (JIX_MEMINT m = 1; m < r; ++m) {
      const Cx<double> c = chirp_[static_cast<size_t>(m)];
      b[static_cast<size_t>(m)] = b[static_cast<size_t>(m_ - m)] = {c.re, -c.im};
    }
    Cx<double> *f = forward(b.get(), s.get(), 1, 1);
    const double inv = 1.0 / static_cast<double>(m_);  // exact: M is a power of two
    for (JIX_MEMINT k = 0; k < m_; ++k) f[k] = {f[k].re * inv, f[k].im * inv};
    kernel_ = f == b.get() ? std::move(b) : std::move(s);
  }

  size_t bytes() const {
    return sizeof *this + (chirp_.size() + static_cast<size_t>(m_)) * sizeof(Cx<double>) +
           (long_ ? long_->bytes() : lines_->bytes());
  }

  // One group: the inputs x[j xstep + u] for j < r and u in [u0, u1) go,
  // transformed, to y[k ystep + u], output k >= 1 rotated by tw[k - 1] in T
  // as the other passes do (tw null: no rotation, a last pass: every output
  // then times scale). threads > 1 splits each transform and the products
  // around them over the pool. An interrupt stops it between lines and
  // steps, the rest left undefined.
  void run(const Cx<T> *x, JIX_MEMINT xstep, Cx<T> *y, JIX_MEMINT ystep, const Cx<T> *tw, JIX_MEMINT u0,
           JIX_MEMINT u1, int threads, T scale = 1) const {
    // Short transforms take a few lines interleaved, so that the passes run
    // over vectors of them; long ones one line at a time.
    const JIX_MEMINT lanes = std::min<JIX_MEMINT>(long_ ? 1 : kLanes, u1 - u0), r = r_, M = m_;
    if (lanes < 1) return;
    const Work<Cx<double>> a_work(M * lanes), s_work(M * lanes);
    Cx<double> *const a = a_work.get(), *const s = s_work.get();
    const Cx<double> *c = chirp_.data(), *kern = kernel_.get();
    // The products element by element, split over the pool with the transforms.
    const JIX_MEMINT pieces = threads * kPiecesPerThread;
    for (JIX_MEMINT v0 = u0; v0 < u1 && !interrupt_pending(); v0 += lanes) {
      const JIX_MEMINT B = std::min(lanes, u1 - v0);
      split_range(M, threads, pieces, [&](JIX_MEMINT k0, JIX_MEMINT k1) {
        for (JIX_MEMINT j = k0; j < std::min(k1, r); ++j)
          for (JIX_MEMINT v = 0; v < B; ++v) {
            const Cx<T> e = x[j * xstep + v0 + v];
            a[j * B + v] = cmul(Cx<double>{e.re, e.im}, c[j]);
          }
        if (k1 > r) std::fill(a + std::max(k0, r) * B, a + k1 * B, Cx<double>{0, 0});
      });
      Cx<double> *f = forward(a, s, B, threads), *g = f == a ? s : a;
      split_range(M, threads, pieces, [&](JIX_MEMINT k0, JIX_MEMINT k1) {
        for (JIX_MEMINT k = k0; k < k1; ++k)
          for (JIX_MEMINT v = 0; v < B; ++v) {
            const Cx<double> q = cmul(f[k * B + v], kern[k]);
            g[k * B + v] = {q.re, -q.im};
          }
      });
      if (interrupt_pending()) return;
      const Cx<double> *h = forward(g, f, B, threads);
      split_range(r, threads, pieces, [&](JIX_MEMINT k0, JIX_MEMINT k1) {
        for (JIX_MEMINT k = k0; k < k1; ++k)
          for (JIX_MEMINT v = 0; v < B; ++v) {
            const Cx<double> q = h[k * B + v], o = cmul(Cx<double>{q.re, -q.im}, c[k]);
            Cx<T> t = {static_cast<T>(o.re), static_cast<T>(o.im)};
            if (k > 0 && tw) t = cmul(t, tw[k - 1]);
            if (scale != 1) t = {t.re * scale, t.im * scale};
            y[k * ystep + v0 + v] = t;
          }
      });
    }
  }

 private:
  static constexpr JIX_MEMINT kLanes = 8;

  // The forward transform of B lines interleaved in a (one line in four
  // steps), s a scratch area as large; returns the one holding the result.
  Cx<double> *forward(Cx<double> *a, Cx<double> *s, JIX_MEMINT B, int threads) const {
    if (!long_) return lines_->run_to(a, s, B, threads);
    long_->run(a, s, a, threads, 1.0);
    return s;
  }

  JIX_MEMINT r_, m_;
  std::unique_ptr<const FourStep<double>> long_;
  std::unique_ptr<const LinePlan<double>> lines_;
  std::vector<Cx<double>> chirp_;
  std::unique_ptr<Cx<double>[]> kernel_;
};

template <class T> std::shared_ptr<const LinePlan<T>> line_plan(JIX_MEMINT n, int sign) {
  return kept_plan<LinePlan<T>>({PlanKind::kLine, sizeof(T), n, sign},
                                [&] { return std::make_shared<const LinePlan<T>>(n, sign); });
}

template <class T> std::shared_ptr<const FourStep<T>> four_step_plan(JIX_MEMINT n, JIX_MEMINT n1, int sign) {
  return kept_plan<FourStep<T>>({PlanKind::kFourStep, sizeof(T), n, sign},
                                [&] { return std::make_shared<const FourStep<T>>(n, n1, sign); });
}

// count contiguous lines of the plan's length n, from src into data, every
// element multiplied by scale: a few rows at a time interleaved into a
// scratch block, so that every pass runs over vectors of neighbouring rows,
// and spread back into their rows.
template <class T>
void transform_rows(const LinePlan<T> &plan, const Cx<T> *src, Cx<T> *data, JIX_MEMINT count, int threads, T scale) {
  const JIX_MEMINT n = plan.length(), rows = 128 / sizeof(Cx<T>);
  const JIX_MEMINT blocks = (count + rows - 1) / rows;
  const Kernels<T> &kern = kernels<T>();
  split_range(blocks, threads, threads * kPiecesPerThread, [&](JIX_MEMINT t0, JIX_MEMINT t1) {
    const Work<Cx<T>> c(n * rows), a(n * rows), b(n * rows);
    for (JIX_MEMINT t = t0; t < t1 && !interrupt_pending(); ++t) {
      const JIX_MEMINT r0 = t * rows, B = std::min(rows, count - r0);
      kern.transpose(src + r0 * n, n, c.get(), B, B, n, T(1));  // interleaved
      plan.run_lines(c.get(), B, c.get(), B, B, a.get(), b.get(), T(1));
      kern.transpose(c.get(), B, data + r0 * n, n, n, B, scale);  // spread back
    }
  });
}

// Lines of one dimension, from src into data (the same array or apart):
// count lines of length n that start stride apart in blocks: outer blocks of
// stride * n elements, each holding stride lines of step stride; every
// element of the result is multiplied by scale.
template <class T>
void transform_dimension(const Cx<T> *src, Cx<T> *data, JIX_MEMINT nt, JIX_MEMINT n, JIX_MEMINT stride, int sign,
                         int threads, T scale = 1) {
  if (n < 2) {  // the half-length line of a real pair: nothing to transform, but the scaling holds
    if (scale != 1)
      kernels<T>().scale_run(src, data, scale, nt);
    else if (src != data)
      std::copy(src, src + nt, data);
    return;
  }
  if (stride == 1) {
    if (const JIX_MEMINT n1 = four_step_split(n)) {
      const Work<Cx<T>> work(n);
      const std::shared_ptr<const FourStep<T>> split = four_step_plan<T>(n, n1, sign);
      for (JIX_MEMINT o = 0; o < nt / n && !interrupt_pending(); ++o)
        split->run(src + o * n, data + o * n, work.get(), threads, scale);
      return;
    }
  }
  const std::shared_ptr<const LinePlan<T>> kept = line_plan<T>(n, sign);
  const LinePlan<T> &plan = *kept;
  const JIX_MEMINT outer = nt / (n * stride);
  // Lines that lie side by side are done together (interleaved) so that
  // reads and writes move whole cache lines.
  const JIX_MEMINT batch = stride == 1 ? 1 : std::min<JIX_MEMINT>(stride, 256 / sizeof(Cx<T>));
  const JIX_MEMINT blocks_per_outer = (stride + batch - 1) / batch;
  const JIX_MEMINT tasks = outer * blocks_per_outer;
  if (stride == 1 && outer >= 2 && !(threads > 1 && outer < threads)) {
    transform_rows(plan, src, data, outer, threads, scale);
    return;
  }

  auto do_tasks = [&](JIX_MEMINT t0, JIX_MEMINT t1, int inner) {
    const Work<Cx<T>> a(n * batch), b(n * batch);
    for (JIX_MEMINT t = t0; t < t1 && !interrupt_pending(); ++t) {
      JIX_MEMINT o = t / blocks_per_outer, u0 = (t % blocks_per_outer) * batch;
      JIX_MEMINT B = std::min(batch, stride - u0);
      const JIX_MEMINT at = o * stride * n + u0;
      plan.run_lines(src + at, stride, data + at, stride, B, a.get(), b.get(), scale, inner);
    }
  };

  if (threads > 1 && tasks < threads) {
    // Too few lines to go round: each pass split over the pool instead.
    do_tasks(0, tasks, threads);
  } else {
    split_range(tasks, threads, threads * kPiecesPerThread,
                [&](JIX_MEMINT t0, JIX_MEMINT t1) { do_tasks(t0, t1, 1); });
  }
}

// The rotations w^k (k < n1) that unpack a transform of real input of
// length n1 along the first dimension.
class UnpackPlan {
 public:
  UnpackPlan(JIX_MEMINT n1, int sign) : w_(static_cast<size_t>(n1)) {
    Rotations rot(n1, sign);
    for (JIX_MEMINT k = 0; k < n1; ++k) w_[static_cast<size_t>(k)] = rot.at(k);
  }
  const Cx<double> *rotations() const { return w_.data(); }
  size_t bytes() const { return sizeof *this + w_.size() * sizeof(Cx<double>); }

 private:
  std::vector<Cx<double>> w_;
};

// Unpacks the half-length transform of real data (packed as z[k] = x[2k] +
// i x[2k+1] along the first dimension, n1 = 2m) into the full transform. The
// packed rows of m elements stand at the start of the array; rows are the
// nt / n1 lines along the first dimension, the conjugate row r' having every
// other index negated modulo its length.
template <class T> void real_unpack(Cx<T> *data, const std::vector<JIX_MEMINT> &kept, int sign) {
  const JIX_MEMINT n1 = kept[0], m = n1 / 2;
  JIX_MEMINT rows = 1;
  for (size_t d = 1; d < kept.size(); ++d) rows *= kept[d];
  // Spread the packed rows to the starts of their full rows, last first.
  for (JIX_MEMINT r = rows - 1; r > 0; --r)
    std::memmove(data + r * n1, data + r * m, static_cast<size_t>(m) * sizeof(Cx<T>));
  const std::shared_ptr<const UnpackPlan> plan = kept_plan<UnpackPlan>(
      {PlanKind::kUnpack, sizeof(double), n1, sign}, [&] { return std::make_shared<const UnpackPlan>(n1, sign); });
  const Cx<double> *w = plan->rotations();
  const Work<Cx<T>> zr_work(m), zc_work(m);
  Cx<T> *const zr = zr_work.get(), *const zc = zc_work.get();
  std::vector<JIX_MEMINT> idx(kept.size(), 0);
  auto conj_row = [&](JIX_MEMINT) {
    JIX_MEMINT rc = 0, mul = 1;
    for (size_t d = 1; d < kept.size(); ++d) {
      JIX_MEMINT i = idx[d] == 0 ? 0 : kept[d] - idx[d];
      rc += i * mul;
      mul *= kept[d];
    }
    return rc;
  };
  auto unpack_row = [&](Cx<T> *out, const Cx<T> *z, const Cx<T> *zconj) {
    for (JIX_MEMINT k = 0; k < n1; ++k) {
      JIX_MEMINT km = k % m, kc = (m - km) % m;
      double ar = z[km].re, ai = z[km].im;
      double br = zconj[kc].re, bi = -static_cast<double>(zconj[kc].im);  // conj
      double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
      // O = -i/2 (a - b)
      double orr = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
      const Cx<double> &wk = w[k];
      out[k] = {static_cast<T>(er + wk.re * orr - wk.im * oi), static_cast<T>(ei + wk.re * oi + wk.im * orr)};
    }
  };
  for (JIX_MEMINT r = 0; r < rows; ++r) {
    JIX_MEMINT rc = conj_row(r);
    if (rc >= r) {
      std::memcpy(zr, data + r * n1, static_cast<size_t>(m) * sizeof(Cx<T>));
      std::memcpy(zc, data + rc * n1, static_cast<size_t>(m) * sizeof(Cx<T>));
      unpack_row(data + r * n1, zr, zc);
      if (rc != r) unpack_row(data + rc * n1, zc, zr);
    }
    for (size_t d = 1; d < kept.size(); ++d) {
      if (++idx[d] < kept[d]) break;
      idx[d] = 0;
    }
  }
}

// The transform of src into raw (the same array, or one apart that src does
// not overlap), as fftn_f and fftn_d describe.
template <class T>
void fftn(const T *src, T *raw, const JIX_MEMINT *dims, int ndims, int direction, int real_input, double scaling,
          JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector) {
  Cx<T> *data = reinterpret_cast<Cx<T> *>(raw);
  const Cx<T> *from = reinterpret_cast<const Cx<T> *>(src);
  const int sign = direction < 0 ? -1 : 1;
  std::vector<JIX_MEMINT> kept;
  std::vector<int> position;
  JIX_MEMINT nt = 1, big_n = 1;
  for (int d = 0; d < ndims; ++d) {
    if (dims[d] <= 1) continue;
    kept.push_back(dims[d]);
    position.push_back(d + 1);
    nt *= dims[d];
    if (selector == 0 || selector == d + 1) big_n *= dims[d];
  }
  if (nt < 2) {
    if (src != raw) std::copy(src, src + 2 * nt, raw);
    return;
  }

  int threads = 1;
  if (slices && nt >= split_threshold) threads = std::max(1, tpool_nthreads());

  // Real input over all dimensions with an even first length: pack pairs of
  // reals into one complex element and transform half as much.
  const bool shortcut = real_input && selector == 0 && kept[0] % 2 == 0;
  if (shortcut) {
    for (JIX_MEMINT k = 0; k < nt / 2; ++k) {
      T re0 = src[4 * k], re1 = src[4 * k + 2];
      raw[2 * k] = re0;
      raw[2 * k + 1] = re1;
    }
    from = data;
    kept[0] /= 2;
    nt /= 2;
  }

  // The scaling factor, multiplied in as the lines of the last transformed
  // dimension go out.
  T factor = 1;
  if (scaling != 0 && scaling != 1) {
    double s = scaling;
    if (s < 0) s = s < -1 ? std::sqrt(static_cast<double>(big_n)) : static_cast<double>(big_n);
    if constexpr (sizeof(T) == sizeof(float))
      factor = static_cast<float>(1.0 / static_cast<double>(static_cast<float>(s)));
    else
      factor = 1.0 / s;
  }
  // The last transformed dimension takes the scaling as its lines go out.
  size_t last = kept.size();
  for (size_t i = 0; i < kept.size(); ++i)
    if (selector == 0 || selector == position[i]) last = i;

  JIX_MEMINT nspan = 1;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (selector == 0 || selector == position[i]) {
      if (interrupt_pending()) return;  // the rest left undefined
      transform_dimension(from, data, nt, kept[i], nspan, sign, threads, i == last ? factor : T(1));
      from = data;
    }
    nspan *= kept[i];
  }
  if (from != data) std::copy(from, from + nt, data);  // nothing was transformed

  if (factor != 1 && last == kept.size())
    for (JIX_MEMINT i = 0; i < 2 * nt; ++i) raw[i] *= factor;

  if (shortcut) {
    kept[0] *= 2;
    real_unpack(data, kept, sign);
  }
}

}  // namespace jix::fft_detail
