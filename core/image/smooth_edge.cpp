// ROBERTS, SOBEL and PREWITT: one entry routine and, per filter, a table of
// kernels indexed by the argument's type code.
//
// A kernel's arithmetic follows the element type: BYTE images are worked as
// INT copies, INT and UINT in 32-bit integers, the other integer types in
// 64-bit ones (LONG64 and ULONG64 wrapping as two's complement), floating
// types in their own precision with square roots in double. Integer results
// are bounded above by their type's largest value, except the 64-bit types.
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>

#include "image/smooth.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Integer arithmetic: sums of W (int32_t or int64_t), 64-bit sums wrap.
template <class W> W wadd(W a, W b) {
  using U = std::make_unsigned_t<W>;
  return static_cast<W>(static_cast<U>(a) + static_cast<U>(b));
}
template <class W> W wsub(W a, W b) {
  using U = std::make_unsigned_t<W>;
  return static_cast<W>(static_cast<U>(a) - static_cast<U>(b));
}
template <class W> W wabs(W a) {
  using U = std::make_unsigned_t<W>;
  return a < 0 ? static_cast<W>(U(0) - static_cast<U>(a)) : a;
}

// The operations of one element type: the value read in the arithmetic's
// type, and the three results from differences and gradient sums.
template <class E, class W, bool Clamp> struct IntOps {
  using V = W;
  static V read(E e) { return static_cast<W>(e); }
  static V sub(V a, V b) { return wsub(a, b); }
  static V add(V a, V b) { return wadd(a, b); }
  static V twice(V a) { return wadd(a, a); }
  static E store(W v) {
    if constexpr (Clamp) {
      const W top = static_cast<W>(std::numeric_limits<E>::max());
      if (v > top) v = top;
    }
    return static_cast<E>(v);
  }
  static E roberts(V d1, V d2) { return store(wadd(wabs(d1), wabs(d2))); }
  static E sobel(V gx, V gy) { return store(wadd(wabs(gx), wabs(gy))); }
  static E prewitt(V gx, V gy) {
    const double x = static_cast<double>(gx), y = static_cast<double>(gy);
    const double r = std::trunc(std::sqrt(x * x + y * y));
    if constexpr (Clamp) {
      const double top = static_cast<double>(std::numeric_limits<E>::max());
      if (r > top) return std::numeric_limits<E>::max();
      return static_cast<E>(static_cast<W>(r));
    } else {
      // |Gx| and |Gy| are at most 2^63 here, so the root is below 2^64.
      return static_cast<E>(static_cast<uint64_t>(r));
    }
  }
};

template <class F> struct FloatOps {
  using V = F;
  static V read(F e) { return e; }
  static V sub(V a, V b) { return a - b; }
  static V add(V a, V b) { return a + b; }
  static V twice(V a) { return a + a; }
  static F roberts(V d1, V d2) { return std::fabs(d1) + std::fabs(d2); }
  static F sobel(V gx, V gy) { return std::fabs(gx) + std::fabs(gy); }
  static F prewitt(V gx, V gy) {
    const double x = gx, y = gy;
    return static_cast<F>(std::sqrt(x * x + y * y));
  }
};

// Complex data: parts of F; moduli with squares in F and roots in double.
template <class F> struct ComplexOps {
  using V = std::complex<F>;
  using E = std::complex<F>;
  static V read(E e) { return e; }
  static V sub(V a, V b) { return {a.real() - b.real(), a.imag() - b.imag()}; }
  static V add(V a, V b) { return {a.real() + b.real(), a.imag() + b.imag()}; }
  static V twice(V a) { return add(a, a); }
  static double modulus(V z) {
    const F sq = z.real() * z.real() + z.imag() * z.imag();
    return std::sqrt(static_cast<double>(sq));
  }
  static E roberts(V d1, V d2) { return {static_cast<F>(modulus(d1) + modulus(d2)), F(0)}; }
  static E sobel(V gx, V gy) { return {static_cast<F>(modulus(gx) + modulus(gy)), F(0)}; }
  // The real part of the principal square root of Gx^2 + Gy^2.
  static E prewitt(V gx, V gy) {
    const F re = gx.real() * gx.real() - gx.imag() * gx.imag() + gy.real() * gy.real() - gy.imag() * gy.imag();
    const F im = F(2) * gx.real() * gx.imag() + F(2) * gy.real() * gy.imag();
    const double m = std::fabs(static_cast<double>(re)), q = std::fabs(static_cast<double>(im));
    double t;
    if (m > q) {
      const double s = q / m;
      t = m * (1 + std::sqrt(1 + s * s)) / 2;
    } else {
      if (q == 0) return {F(0), F(0)};
      const double s = m / q;
      t = q * (s + std::sqrt(1 + s * s)) / 2;
    }
    const double r = std::sqrt(t);
    double v;
    if (r == 0)
      v = 0;
    else if (re >= 0)
      v = r;
    else
      v = q / (2 * r);
    return {static_cast<F>(v), F(0)};
  }
};

template <class Ops, class E> void roberts(const void *src, void *dst, JIX_MEMINT l0, JIX_MEMINT l1) {
  const E *a = static_cast<const E *>(src);
  E *r = static_cast<E *>(dst);
  for (JIX_MEMINT y = 0; y < l1; ++y) {
    E *row = r + y * l0;
    if (y == l1 - 1) {
      for (JIX_MEMINT x = 0; x < l0; ++x) row[x] = E{};
      break;
    }
    const E *p = a + y * l0, *q = p + l0;
    for (JIX_MEMINT x = 0; x + 1 < l0; ++x)
      row[x] = Ops::roberts(Ops::sub(Ops::read(p[x]), Ops::read(q[x + 1])),
                            Ops::sub(Ops::read(q[x]), Ops::read(p[x + 1])));
    row[l0 - 1] = E{};
  }
}

// SOBEL (Weighted) and PREWITT: the gradient sums of every inner element.
template <class Ops, class E, bool Sobel> void gradient(const void *src, void *dst, JIX_MEMINT l0, JIX_MEMINT l1) {
  const E *a = static_cast<const E *>(src);
  E *r = static_cast<E *>(dst);
  const bool inner = l0 >= 3 && l1 >= 3;
  for (JIX_MEMINT y = 0; y < l1; ++y) {
    E *row = r + y * l0;
    if (!inner || y == 0 || y == l1 - 1) {
      for (JIX_MEMINT x = 0; x < l0; ++x) row[x] = E{};
      continue;
    }
    const E *up = a + (y - 1) * l0, *mid = a + y * l0, *dn = a + (y + 1) * l0;
    row[0] = E{};
    for (JIX_MEMINT x = 1; x + 1 < l0; ++x) {
      using V = typename Ops::V;
      const V ml = Ops::read(mid[x - 1]), mr = Ops::read(mid[x + 1]);
      const V uc = Ops::read(up[x]), dc = Ops::read(dn[x]);
      const V wl = Sobel ? Ops::twice(ml) : ml, wr = Sobel ? Ops::twice(mr) : mr;
      const V wu = Sobel ? Ops::twice(uc) : uc, wd = Sobel ? Ops::twice(dc) : dc;
      const V gx = Ops::sub(Ops::add(Ops::add(Ops::read(up[x + 1]), wr), Ops::read(dn[x + 1])),
                            Ops::add(Ops::add(Ops::read(up[x - 1]), wl), Ops::read(dn[x - 1])));
      const V gy = Ops::sub(Ops::add(Ops::add(Ops::read(dn[x - 1]), wd), Ops::read(dn[x + 1])),
                            Ops::add(Ops::add(Ops::read(up[x - 1]), wu), Ops::read(up[x + 1])));
      row[x] = Sobel ? Ops::sobel(gx, gy) : Ops::prewitt(gx, gy);
    }
    row[l0 - 1] = E{};
  }
}

// The three kernels of an element type E worked with Ops.
template <class Ops, class E> struct Kernels {
  static constexpr EdgeKernelFn kRoberts = roberts<Ops, E>;
  static constexpr EdgeKernelFn kSobel = gradient<Ops, E, true>;
  static constexpr EdgeKernelFn kPrewitt = gradient<Ops, E, false>;
};

using KByte = Kernels<IntOps<int16_t, int32_t, false>, int16_t>;  // the INT copy
using KInt = Kernels<IntOps<int16_t, int32_t, true>, int16_t>;
using KUInt = Kernels<IntOps<uint16_t, int32_t, true>, uint16_t>;
using KLong = Kernels<IntOps<JIX_LONG, int64_t, true>, JIX_LONG>;
using KULong = Kernels<IntOps<JIX_ULONG, int64_t, true>, JIX_ULONG>;
using KLong64 = Kernels<IntOps<JIX_LONG64, int64_t, false>, JIX_LONG64>;
using KULong64 = Kernels<IntOps<JIX_ULONG64, int64_t, false>, JIX_ULONG64>;
using KFloat = Kernels<FloatOps<float>, float>;
using KDouble = Kernels<FloatOps<double>, double>;
using KComplex = Kernels<ComplexOps<float>, std::complex<float>>;
using KDComplex = Kernels<ComplexOps<double>, std::complex<double>>;

}  // namespace

#define JIX_EDGE_TABLE(slot) \
  { \
    nullptr, KByte::slot, KInt::slot, KLong::slot, KFloat::slot, KDouble::slot, KComplex::slot, nullptr, nullptr, \
        KDComplex::slot, nullptr, nullptr, KUInt::slot, KULong::slot, KLong64::slot, KULong64::slot \
  }

const EdgeKernelFn JIX_RobertsKernel[16] = JIX_EDGE_TABLE(kRoberts);
const EdgeKernelFn JIX_SobelKernel[16] = JIX_EDGE_TABLE(kSobel);
const EdgeKernelFn JIX_PrewittKernel[16] = JIX_EDGE_TABLE(kPrewitt);

#undef JIX_EDGE_TABLE

JIX_VPTR JIX_EdgeFilter(JIX_VPTR argv[], int filter) {
  JIX_VPTR image = argv[0];
  if (!(image->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(image, MSG_LONGJMP);
  JIX_VarEnsureSimple(image);
  if (image->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(image, MSG_LONGJMP);
  if (image->value.arr->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(image));
  const int type = image->type;
  nrdrv::Temps temps;
  JIX_VPTR source = image;
  if (type == JIX_TYP_BYTE) source = temps.own(JIX_VarTypeConvert(image, JIX_TYP_INT));
  JIX_VPTR result = nullptr;
  char *out = JIX_VarMakeTempFromTemplate(source, source->type, nullptr, &result, 0);
  temps.own(result);
  const EdgeKernelFn *table = filter == 1 ? JIX_RobertsKernel : filter == 2 ? JIX_SobelKernel : JIX_PrewittKernel;
  const JIX_ARRAY *a = source->value.arr;
  table[type](a->data, out, a->dim[0], a->dim[1]);
  return temps.release(result);
}

JIX_VPTR fn_roberts(int, JIX_VPTR argv[], char *) { return JIX_EdgeFilter(argv, 1); }
JIX_VPTR fn_sobel(int, JIX_VPTR argv[], char *) { return JIX_EdgeFilter(argv, 2); }
JIX_VPTR fn_prewitt(int, JIX_VPTR argv[], char *) { return JIX_EdgeFilter(argv, 3); }

}  // namespace jix
