// CONVOL: argument checks, the compacted kernel, the per-type interior
// kernels, the edge pass and the split of the interior over the thread pool.
//
// Sums: BYTE, INT, UINT, LONG and ULONG data are summed in signed 64-bit
// integers (the data read with their own signedness), so the clamps of BYTE,
// INT and UINT see the true sum and the stored value of LONG and ULONG is the
// low 32 bits of the true quotient; LONG64 sums wrap in 64 bits; ULONG64 data
// are summed in 128 bits. Floating types sum in their own precision. BYTE and
// INT results are clamped to the type's range; UINT results only from above,
// a negative sum keeping its low 16 bits.
#include "image/convol.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "host/tpool.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Wrapping integer arithmetic (two's complement), free of overflow traps.
template <class A> struct Unsigned;
template <> struct Unsigned<JIX_LONG64> { using type = JIX_ULONG64; };
template <> struct Unsigned<i128> { using type = u128; };
template <class A> A wrap_add(A a, A b) {
  using U = typename Unsigned<A>::type;
  return static_cast<A>(static_cast<U>(a) + static_cast<U>(b));
}
template <class A> A wrap_mul(A a, A b) {
  using U = typename Unsigned<A>::type;
  return static_cast<A>(static_cast<U>(a) * static_cast<U>(b));
}
// Quotient truncated toward zero; b is nonzero. The one quotient that
// overflows (the smallest value by -1) wraps.
template <class A> A trunc_div(A a, A b) {
  using U = typename Unsigned<A>::type;
  if (b == -1) return static_cast<A>(U(0) - static_cast<U>(a));
  return a / b;
}

// ---- Element operations, one set per element type ------------------------

// No lower clamp: a sum below the element's range keeps its low bits.
constexpr JIX_LONG64 kNoLowClamp = std::numeric_limits<JIX_LONG64>::min();

// Integer elements: E the element, W the weight (kernel type), A the sum.
// Lo/Hi clamp the stored value when Clamp is set (Lo only when it is not
// kNoLowClamp); whatever is not clamped stores the low bits of the sum. Unit
// is the automatic bias unit of NORMALIZE (0: none).
template <class E, class W, class A, bool Clamp, JIX_LONG64 Lo, JIX_LONG64 Hi, int Unit> struct IntOps {
  using Elt = E;
  using Wt = W;
  using Acc = A;
  static constexpr int kUnit = Unit;
  static bool is_zero(W w) { return w == 0; }
  static Acc zero() { return 0; }
  static Acc madd(Acc s, W w, E x) { return wrap_add(s, wrap_mul(static_cast<A>(x), static_cast<A>(w))); }
  static bool nonzero(W scale) { return scale != 0; }
  static Acc divide(Acc s, W scale) { return trunc_div(s, static_cast<A>(scale)); }
  static Acc divide_acc(Acc s, Acc scale) { return trunc_div(s, scale); }
  static Acc add_bias(Acc s, W b) { return wrap_add(s, static_cast<A>(b)); }
  static Acc add_acc(Acc s, Acc b) { return wrap_add(s, b); }
  static E store(Acc s) {
    if constexpr (Clamp) {
      if constexpr (Lo != kNoLowClamp)
        if (s < static_cast<A>(Lo)) return static_cast<E>(Lo);
      if (s > static_cast<A>(Hi)) return static_cast<E>(Hi);
    }
    return static_cast<E>(s);  // the low bits
  }
  // A weight-type value stored as it is: the low bits, never clamped.
  static E low_bits(W w) { return static_cast<E>(w); }
  static bool finite(E) { return true; }
  static bool same(E a, E b) { return a == b; }
  static W magnitude(W w) {
    using UW = std::make_unsigned_t<W>;
    return w < 0 ? static_cast<W>(UW(0) - static_cast<UW>(w)) : w;
  }
  static W add_weight(W a, W b) {
    using UW = std::make_unsigned_t<W>;
    return static_cast<W>(static_cast<UW>(a) + static_cast<UW>(b));
  }
  static Acc wacc(W w) { return static_cast<A>(w); }
  // The automatic-bias share of a weight: -w * Unit for w < 0.
  static Acc bias_share(W w) {
    return (Unit && w < 0) ? wrap_mul(static_cast<A>(magnitude(w)), static_cast<A>(Unit)) : A(0);
  }
};

template <class F> struct FloatOps {
  using Elt = F;
  using Wt = F;
  using Acc = F;
  static constexpr int kUnit = 0;
  static bool is_zero(F w) { return w == 0; }
  static Acc zero() { return 0; }
  static Acc madd(Acc s, F w, F x) { return s + w * x; }
  static bool nonzero(F scale) { return scale != 0; }  // a NaN scale divides
  static Acc divide(Acc s, F scale) { return s / scale; }
  static Acc divide_acc(Acc s, Acc scale) { return s / scale; }
  static Acc add_bias(Acc s, F b) { return s + b; }
  static Acc add_acc(Acc s, Acc b) { return s + b; }
  static F store(Acc s) { return s; }
  static F low_bits(F w) { return w; }
  static bool finite(F x) { return std::isfinite(x); }
  static bool same(F a, F b) { return a == b; }
  static F magnitude(F w) { return std::fabs(w); }
  static F add_weight(F a, F b) { return a + b; }
  static Acc wacc(F w) { return w; }
  static Acc bias_share(F) { return 0; }
};

// Complex elements: C the element (and weight) record of part type F. The
// scale is used by its real part; a weight's magnitude is its modulus.
template <class C, class F> struct ComplexOps {
  using Elt = C;
  using Wt = C;
  using Acc = C;
  static constexpr int kUnit = 0;
  static bool is_zero(C w) { return w.r == 0 && w.i == 0; }
  static Acc zero() { return C{0, 0}; }
  static Acc madd(Acc s, C w, C x) { return C{s.r + (w.r * x.r - w.i * x.i), s.i + (w.r * x.i + w.i * x.r)}; }
  static bool nonzero(C scale) { return scale.r != 0; }
  static Acc divide(Acc s, C scale) { return C{s.r / scale.r, s.i / scale.r}; }
  static Acc divide_acc(Acc s, Acc scale) { return divide(s, scale); }
  static Acc add_bias(Acc s, C b) { return C{s.r + b.r, s.i + b.i}; }
  static Acc add_acc(Acc s, Acc b) { return add_bias(s, b); }
  static C store(Acc s) { return s; }
  static C low_bits(C w) { return w; }
  static bool finite(C x) { return std::isfinite(x.r) && std::isfinite(x.i); }
  static bool same(C a, C b) { return a.r == b.r && a.i == b.i; }
  static C magnitude(C w) { return C{static_cast<F>(std::sqrt(w.r * w.r + w.i * w.i)), 0}; }
  static C add_weight(C a, C b) { return C{a.r + b.r, a.i + b.i}; }
  static Acc wacc(C w) { return w; }
  static Acc bias_share(C) { return zero(); }
};

using ByteOps = IntOps<UCHAR, JIX_LONG, JIX_LONG64, true, 0, 255, 255>;
using IntOps16 = IntOps<int16_t, JIX_LONG, JIX_LONG64, true, -32768, 32767, 0>;
using UIntOps = IntOps<uint16_t, JIX_LONG, JIX_LONG64, true, kNoLowClamp, 65535, 65535>;
using LongOps = IntOps<JIX_LONG, JIX_LONG, JIX_LONG64, false, 0, 0, 0>;
using ULongOps = IntOps<JIX_ULONG, JIX_LONG, JIX_LONG64, false, 0, 0, 0>;
using Long64Ops = IntOps<JIX_LONG64, JIX_LONG64, JIX_LONG64, false, 0, 0, 0>;
using ULong64Ops = IntOps<JIX_ULONG64, JIX_LONG64, i128, false, 0, 0, 0>;
using FloatOpsF = FloatOps<float>;
using DoubleOps = FloatOps<double>;
using ComplexOpsF = ComplexOps<JIX_COMPLEX, float>;
using DComplexOps = ComplexOps<JIX_DCOMPLEX, double>;

// Calls f with a value of the operations type of the element type.
template <class F> void with_ops(int type, F &&f) {
  switch (type) {
    case JIX_TYP_BYTE: f(ByteOps{}); break;
    case JIX_TYP_INT: f(IntOps16{}); break;
    case JIX_TYP_LONG: f(LongOps{}); break;
    case JIX_TYP_FLOAT: f(FloatOpsF{}); break;
    case JIX_TYP_DOUBLE: f(DoubleOps{}); break;
    case JIX_TYP_COMPLEX: f(ComplexOpsF{}); break;
    case JIX_TYP_DCOMPLEX: f(DComplexOps{}); break;
    case JIX_TYP_UINT: f(UIntOps{}); break;
    case JIX_TYP_ULONG: f(ULongOps{}); break;
    case JIX_TYP_LONG64: f(Long64Ops{}); break;
    case JIX_TYP_ULONG64: f(ULong64Ops{}); break;
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected type in CONVOL");
  }
}

template <class T> T load(const UCHAR *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// ---- One point --------------------------------------------------------------

// The settings every point of a call shares.
template <class Op> struct PointRule {
  using E = typename Op::Elt;
  using W = typename Op::Wt;
  using A = typename Op::Acc;
  W scale;
  E missing;
  E invalid;
  W bias;
  bool has_invalid, has_bias, nan, renormalize, tested;

  PointRule(const UCHAR *scale_p, const UCHAR *missing_p, const UCHAR *invalid_p, const UCHAR *bias_p, int nan_flag,
            int renorm)
      : scale(load<W>(scale_p)),
        missing(load<E>(missing_p)),
        invalid(invalid_p ? load<E>(invalid_p) : E{}),
        bias(bias_p ? load<W>(bias_p) : W{}),
        has_invalid(invalid_p != nullptr),
        has_bias(bias_p != nullptr),
        nan(nan_flag != 0),
        renormalize(renorm != 0),
        tested(nan_flag != 0 || invalid_p != nullptr) {}

  bool valid(E x) const { return !(nan && !Op::finite(x)) && !(has_invalid && Op::same(x, invalid)); }

  // The value of a point whose weighted sum is s, without tests.
  E finish_plain(A s) const {
    if (Op::nonzero(scale)) s = Op::divide(s, scale);
    if (has_bias) s = Op::add_bias(s, bias);
    return Op::store(s);
  }
  // The fill value of edge points when no edge keyword is set: the bias as
  // it is, cut to the element's low bits for the integer types.
  E fill() const { return has_bias ? Op::low_bits(bias) : Op::low_bits(W{}); }
};

// The running state of one point under INVALID or NAN (or in the edge pass).
template <class Op> struct PointSum {
  using E = typename Op::Elt;
  using W = typename Op::Wt;
  using A = typename Op::Acc;
  A sum = Op::zero();
  W scale{};
  A bias = A{};
  bool any = false;

  // A weight whose source element takes part.
  void take(const PointRule<Op> &r, W w, E x) {
    sum = Op::madd(sum, w, x);
    any = true;
    weigh(r, w);
  }
  // A weight's share of the point's own scale and bias.
  void weigh(const PointRule<Op> &r, W w) {
    if (!r.renormalize) return;
    scale = Op::add_weight(scale, Op::magnitude(w));
    if constexpr (Op::kUnit != 0) bias = Op::add_acc(bias, Op::bias_share(w));
  }
  E finish(const PointRule<Op> &r) const {
    if (r.tested && !any) return r.missing;
    if (!r.tested) return r.finish_plain(sum);
    A s = sum;
    if (r.renormalize) {
      if (Op::nonzero(scale)) s = Op::divide(s, scale);
      if constexpr (Op::kUnit != 0) {
        A b = Op::nonzero(scale) ? Op::divide_acc(bias, Op::wacc(scale)) : bias;
        return Op::store(Op::add_acc(s, b));
      }
    } else if (Op::nonzero(r.scale)) {
      s = Op::divide(s, r.scale);
    }
    if (r.has_bias) s = Op::add_bias(s, r.bias);
    return Op::store(s);
  }
};

// ---- The interior kernels -------------------------------------------------

template <class Op> int convol_interior(void *record) {
  using E = typename Op::Elt;
  using W = typename Op::Wt;
  using A = typename Op::Acc;
  auto &wk = *static_cast<JIX_CONVOL_WORK *>(record);
  const PointRule<Op> rule(wk.scale, wk.missing, wk.invalid, wk.bias, wk.nan, wk.renormalize);
  const E fill = rule.fill();
  const JIX_MEMINT nw = wk.n_weights, n_all = wk.n_all;
  const W *weights = reinterpret_cast<const W *>(wk.weights);
  const W *all_weights = reinterpret_cast<const W *>(wk.all_weights);
  const JIX_MEMINT *off = wk.offsets, *all_off = wk.all_offsets;
  JIX_MEMINT pos[8];
  std::copy(wk.pos, wk.pos + 8, pos);
  const JIX_MEMINT lead = wk.lead_bytes / static_cast<JIX_MEMINT>(sizeof(E));
  const JIX_MEMINT trail = wk.trail_bytes / static_cast<JIX_MEMINT>(sizeof(E));
  const JIX_MEMINT row_elts = wk.row_bytes / static_cast<JIX_MEMINT>(sizeof(E));
  UCHAR *src = wk.src;
  UCHAR *dst = wk.dst;

  auto fill_run = [&](UCHAR *at, JIX_MEMINT n) {
    if (wk.edge != 0) return;
    for (JIX_MEMINT i = 0; i < n; ++i) std::memcpy(at + i * sizeof(E), &fill, sizeof(E));
  };
  auto point = [&](const UCHAR *at) -> E {
    if (!rule.tested) {
      A s = Op::zero();
      for (JIX_MEMINT k = 0; k < nw; ++k) s = Op::madd(s, weights[k], load<E>(at + off[k]));
      return rule.finish_plain(s);
    }
    PointSum<Op> ps;
    for (JIX_MEMINT k = 0; k < nw; ++k) {
      const E x = load<E>(at + off[k]);
      if (rule.valid(x)) ps.take(rule, weights[k], x);
    }
    // No valid element under a non-zero weight: one under a zero weight
    // still makes the point a valid contribution (its sum stays 0).
    for (JIX_MEMINT k = 0; !ps.any && k < n_all; ++k)
      if (Op::is_zero(all_weights[k]) && rule.valid(load<E>(at + all_off[k]))) ps.any = true;
    return ps.finish(rule);
  };

  for (JIX_MEMINT r = 0; r < wk.rows; ++r) {
    bool edge_row = false;
    for (int j = 1; j < wk.k_ndim; ++j)
      if (pos[j] < wk.lo[j] || pos[j] >= wk.hi[j]) edge_row = true;
    if (edge_row) {
      fill_run(dst, row_elts);
    } else {
      fill_run(dst, lead);
      UCHAR *out = dst + lead * sizeof(E);
      const UCHAR *in = src + lead * sizeof(E);
      for (JIX_MEMINT i = 0; i < wk.interior; ++i) {
        const E v = point(in + i * sizeof(E));
        std::memcpy(out + i * sizeof(E), &v, sizeof(E));
      }
      fill_run(out + wk.interior * sizeof(E), trail);
    }
    src += wk.row_bytes;
    dst += wk.row_bytes;
    for (int j = 1; j < 8; ++j) {
      if (++pos[j] < wk.dims[j]) break;
      pos[j] = 0;
    }
    // An interrupt stops the rows here (on the pool's threads too); the
    // rest of the result is left undefined.
    if (interrupt_pending()) break;
  }
  return 1;
}

// ---- The edge pass ----------------------------------------------------------

template <class Op>
void convol_edges(JIX_VPTR array, JIX_VPTR result, JIX_VPTR kernel, const PointRule<Op> &rule, int edge,
                  int center) {
  using E = typename Op::Elt;
  using W = typename Op::Wt;
  const JIX_ARRAY *a = array->value.arr;
  const JIX_ARRAY *k = kernel->value.arr;
  const int nd = a->n_dim;
  JIX_MEMINT dims[8], kdims[8], half[8], lo[8], hi[8], stride[8];
  for (int j = 0; j < 8; ++j) {
    dims[j] = j < nd ? a->dim[j] : 1;
    kdims[j] = j < k->n_dim ? k->dim[j] : 1;
    half[j] = center ? kdims[j] / 2 : 0;
    lo[j] = center ? kdims[j] / 2 : kdims[j] - 1;
    hi[j] = center ? dims[j] - (kdims[j] - 1) / 2 : dims[j];
    stride[j] = j == 0 ? 1 : stride[j - 1] * dims[j - 1];
  }
  // Every weight, zero weights too, with its index along each kernel dimension.
  std::vector<W> weights;
  std::vector<std::array<JIX_MEMINT, 8>> kidx;
  const W *kv = reinterpret_cast<const W *>(k->data);
  std::array<JIX_MEMINT, 8> idx{};
  for (JIX_MEMINT e = 0; e < k->n_elts; ++e) {
    weights.push_back(kv[e]);
    kidx.push_back(idx);
    for (int j = 0; j < 8; ++j) {
      if (++idx[j] < kdims[j]) break;
      idx[j] = 0;
    }
  }
  const auto *in = reinterpret_cast<const E *>(a->data);
  auto *out = reinterpret_cast<E *>(result->value.arr->data);

  auto compute = [&](const JIX_MEMINT *p) -> E {
    PointSum<Op> ps;
    for (size_t w = 0; w < weights.size(); ++w) {
      JIX_MEMINT at = 0;
      bool outside = false;
      for (int j = 0; j < nd; ++j) {
        JIX_MEMINT i = center ? p[j] + kidx[w][j] - half[j] : p[j] - kidx[w][j];
        if (i < 0 || i >= dims[j]) {
          switch (edge) {
            case 4: outside = true; break;
            case 1: i = i < 0 ? 0 : dims[j] - 1; break;
            case 8: i = i < 0 ? -i - 1 : 2 * dims[j] - i - 1; break;
            default: i = i < 0 ? i + dims[j] : i - dims[j]; break;
          }
        }
        at += i * stride[j];
      }
      if (outside) {
        ps.weigh(rule, weights[w]);
        continue;
      }
      const E x = in[at];
      if (!rule.tested || rule.valid(x)) ps.take(rule, weights[w], x);
    }
    return ps.finish(rule);
  };

  // Rows whose indices along dimensions 1 and up are all interior hold edge
  // points only before lo[0] and from hi[0]; other rows are edge points throughout.
  JIX_MEMINT p[8] = {0};
  const JIX_MEMINT rows = a->n_elts / dims[0];
  for (JIX_MEMINT r = 0; r < rows; ++r) {
    bool edge_row = false;
    for (int j = 1; j < nd; ++j)
      if (p[j] < lo[j] || p[j] >= hi[j]) edge_row = true;
    E *row = out + r * dims[0];
    for (JIX_MEMINT i = 0; i < dims[0]; ++i) {
      if (!edge_row && i == lo[0]) i = std::max(lo[0], hi[0]);
      if (i >= dims[0]) break;
      p[0] = i;
      row[i] = compute(p);
    }
    for (int j = 1; j < 8; ++j) {
      if (++p[j] < dims[j]) break;
      p[j] = 0;
    }
  }
}

// ---- Keywords ---------------------------------------------------------------

struct ConvolKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR bias;
  int center;
  int edge;
  JIX_VPTR invalid;
  JIX_VPTR missing;
  int nan;
  int normalize;
  JIX_TPOOL_KW tp;
};

const JIX_KW_ITEM kConvolKw[] = {
    {"BIAS", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConvolKw, bias)},
    {"CENTER", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(ConvolKw, center)},
    {"EDGE_MIRROR", JIX_TYP_LONG, 1, JIX_KW_VALUE | 8, nullptr, JIX_KW_OFFSET(ConvolKw, edge)},
    {"EDGE_TRUNCATE", JIX_TYP_LONG, 1, JIX_KW_VALUE | JIX_KW_ZERO | 1, nullptr, JIX_KW_OFFSET(ConvolKw, edge)},
    {"EDGE_WRAP", JIX_TYP_LONG, 1, JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(ConvolKw, edge)},
    {"EDGE_ZERO", JIX_TYP_LONG, 1, JIX_KW_VALUE | 4, nullptr, JIX_KW_OFFSET(ConvolKw, edge)},
    {"INVALID", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConvolKw, invalid)},
    {"MISSING", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConvolKw, missing)},
    {"NAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConvolKw, nan)},
    {"NORMALIZE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ConvolKw, normalize)},
    JIX_TPOOL_KW_ENTRIES(ConvolKw, tp, 1),
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The one value of v converted to type into out (16 bytes); -189 naming v
// when it holds more than one element.
void one_value(JIX_VPTR v, int type, UCHAR *out, nrdrv::Temps &temps) {
  JIX_VPTR c = v->type == type ? v : temps.own(JIX_VarTypeConvert(v, type));
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(c, &n, &data, 1);
  if (n != 1) JIX_MessageVarError(JIX_M_NOT1ELT, v, MSG_LONGJMP);
  std::memcpy(out, data, static_cast<size_t>(JIX_TypeSizeFunc(type)));
}

const JIX_TPOOL_WORKFN kInterior[16] = {nullptr,         JIX_ConvolByte,     JIX_ConvolInt,     JIX_ConvolLong,
                                        JIX_ConvolFloat, JIX_ConvolDouble,   JIX_ConvolComplex, nullptr,
                                        nullptr,         JIX_ConvolDComplex, nullptr,           nullptr,
                                        JIX_ConvolUInt,  JIX_ConvolULong,    JIX_ConvolLong64,  JIX_ConvolULong64};

bool is_floating(int type) {
  return type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE || type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX;
}

// True when the parts (bit patterns U, exponent field mask) hold a NaN or
// an infinity; blocks without an early exit, so that the test runs on
// vectors.
template <class U> bool any_not_finite(const UCHAR *data, JIX_MEMINT n, U mask) {
  constexpr JIX_MEMINT kBlock = 1024;
  for (JIX_MEMINT b = 0; b < n; b += kBlock) {
    U block[kBlock];
    const JIX_MEMINT m = std::min(kBlock, n - b);
    std::memcpy(block, data + b * JIX_MEMINT(sizeof(U)), static_cast<size_t>(m) * sizeof(U));
    int found = 0;
    for (JIX_MEMINT i = 0; i < m; ++i) found |= (block[i] & mask) == mask;
    if (found) return true;
  }
  return false;
}

bool any_not_finite(const JIX_ARRAY *a, int type) {
  const JIX_MEMINT parts = (type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX) ? 2 : 1;
  if (type == JIX_TYP_FLOAT || type == JIX_TYP_COMPLEX)
    return any_not_finite<uint32_t>(a->data, a->n_elts * parts, 0x7f800000u);
  return any_not_finite<uint64_t>(a->data, a->n_elts * parts, 0x7ff0000000000000u);
}

}  // namespace

int JIX_ConvolByte(void *w) { return convol_interior<ByteOps>(w); }
int JIX_ConvolInt(void *w) { return convol_interior<IntOps16>(w); }
int JIX_ConvolLong(void *w) { return convol_interior<LongOps>(w); }
int JIX_ConvolFloat(void *w) { return convol_interior<FloatOpsF>(w); }
int JIX_ConvolDouble(void *w) { return convol_interior<DoubleOps>(w); }
int JIX_ConvolComplex(void *w) { return convol_interior<ComplexOpsF>(w); }
int JIX_ConvolDComplex(void *w) { return convol_interior<DComplexOps>(w); }
int JIX_ConvolUInt(void *w) { return convol_interior<UIntOps>(w); }
int JIX_ConvolULong(void *w) { return convol_interior<ULongOps>(w); }
int JIX_ConvolLong64(void *w) { return convol_interior<Long64Ops>(w); }
int JIX_ConvolULong64(void *w) { return convol_interior<ULong64Ops>(w); }

int convol_kernel_type(int type) {
  switch (type) {
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: return JIX_TYP_LONG64;
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_DCOMPLEX: return type;
    default: return JIX_TYP_LONG;
  }
}

void JIX_ConvolEdges(JIX_VPTR array, JIX_VPTR result, JIX_VPTR kernel, const UCHAR *scale, int type, int edge,
                     int center, int nan, int renormalize, const UCHAR *missing, const UCHAR *invalid,
                     const UCHAR *bias) {
  with_ops(type, [&](auto op) {
    using Op = decltype(op);
    const PointRule<Op> rule(scale, missing, invalid, bias, nan, renormalize);
    convol_edges<Op>(array, result, kernel, rule, edge, center);
  });
}

JIX_VPTR fn_convol(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<ConvolKw> k;
  ConvolKw &kw = k.kw;
  kw.center = 1;
  JIX_VPTR plain[3] = {nullptr, nullptr, nullptr};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kConvolKw, plain, 3, &kw);
  JIX_VPTR array = plain[0];
  JIX_VPTR kernel_arg = plain[1];
  if (!(array->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(array, MSG_LONGJMP);
  if (!(kernel_arg->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kernel_arg, MSG_LONGJMP);
  JIX_VarEnsureSimple(array);
  if (array->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(array, MSG_LONGJMP);

  const int type = array->type;
  const int ktype = convol_kernel_type(type);
  const int nan = is_floating(type) ? kw.nan : 0;
  nrdrv::Temps temps;
  JIX_VPTR kernel = kernel_arg->type == ktype ? kernel_arg : temps.own(JIX_VarTypeConvert(kernel_arg, ktype));

  const JIX_ARRAY *a = array->value.arr;
  const JIX_ARRAY *ka = kernel->value.arr;
  bool fits = ka->n_dim == 1 ? ka->n_elts <= a->dim[0] : ka->n_dim == a->n_dim;
  for (int j = 0; fits && ka->n_dim > 1 && j < ka->n_dim; ++j) fits = ka->dim[j] <= a->dim[j];
  if (!fits) JIX_Message(JIX_M_INCOMPAT_DIM, MSG_LONGJMP, "Array and Kernel");

  JIX_CONVOL_WORK proto{};
  if (argc >= 3 && !kw.normalize) one_value(plain[2], ktype, proto.scale, temps);
  alignas(16) UCHAR missing[16] = {0};
  alignas(16) UCHAR invalid[16] = {0};
  alignas(16) UCHAR bias[16] = {0};
  if (kw.missing) {
    one_value(kw.missing, type, missing, temps);
  } else if (type == JIX_TYP_FLOAT || type == JIX_TYP_COMPLEX) {
    const float q[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    std::memcpy(missing, q, sizeof q);
  } else if (type == JIX_TYP_DOUBLE || type == JIX_TYP_DCOMPLEX) {
    const double q[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    std::memcpy(missing, q, sizeof q);
  }
  if (kw.invalid) one_value(kw.invalid, type, invalid, temps);
  bool has_bias = false;
  if (kw.normalize) {
    has_bias = type == JIX_TYP_BYTE || type == JIX_TYP_UINT;
  } else if (kw.bias) {
    one_value(kw.bias, ktype, bias, temps);
    has_bias = true;
  }

  JIX_VPTR result = nullptr;
  UCHAR *out = reinterpret_cast<UCHAR *>(
      JIX_MakeTempArray(type, a->n_dim, const_cast<JIX_MEMINT *>(a->dim), JIX_ARR_FILL_NONE, &result));
  temps.own(result);

  // The compacted kernel: the kept values in the kernel type, and from 16 bytes
  // per kernel element on their byte offsets.
  const JIX_MEMINT esize = a->elt_len;
  JIX_MEMINT dims[8], lo[8], hi[8];
  JIX_MEMINT stride = esize, strides[8];
  for (int j = 0; j < 8; ++j) {
    dims[j] = j < a->n_dim ? a->dim[j] : 1;
    const JIX_MEMINT w = j < ka->n_dim ? ka->dim[j] : 1;
    lo[j] = kw.center ? w / 2 : w - 1;
    hi[j] = kw.center ? dims[j] - (w - 1) / 2 : dims[j];
    strides[j] = stride;
    stride *= dims[j];
  }
  JIX_VPTR compact_tmp = nullptr;
  // The kept (non-zero) weights and their offsets, then every weight and its
  // offset, each list in the kernel's order.
  UCHAR *compact = reinterpret_cast<UCHAR *>(JIX_GetScratch(&compact_tmp, ka->n_elts, 48));
  temps.own(compact_tmp);
  auto *offsets = reinterpret_cast<JIX_MEMINT *>(compact + 16 * ka->n_elts);
  UCHAR *all_values = compact + 24 * ka->n_elts;
  auto *all_offsets = reinterpret_cast<JIX_MEMINT *>(compact + 40 * ka->n_elts);
  JIX_MEMINT kept = 0;
  with_ops(type, [&](auto op) {
    using Op = decltype(op);
    using W = typename Op::Wt;
    using A = typename Op::Acc;
    const W *kv = reinterpret_cast<const W *>(ka->data);
    W *values = reinterpret_cast<W *>(compact), *every = reinterpret_cast<W *>(all_values);
    W scale = load<W>(proto.scale);
    if (kw.normalize) scale = W{};
    A auto_bias = A{};
    JIX_MEMINT idx[8] = {0};
    for (JIX_MEMINT e = 0; e < ka->n_elts; ++e) {
      JIX_MEMINT off = 0;
      for (int j = 0; j < ka->n_dim; ++j) {
        const JIX_MEMINT w = ka->dim[j];
        off += (kw.center ? idx[j] - w / 2 : -idx[j]) * strides[j];
      }
      every[e] = kv[e];
      all_offsets[e] = off;
      if (!Op::is_zero(kv[e])) {
        values[kept] = kv[e];
        offsets[kept] = off;
        ++kept;
        if (kw.normalize) {
          scale = Op::add_weight(scale, Op::magnitude(kv[e]));
          if constexpr (Op::kUnit != 0) auto_bias = Op::add_acc(auto_bias, Op::bias_share(kv[e]));
        }
      }
      for (int j = 0; j < ka->n_dim; ++j) {
        if (++idx[j] < ka->dim[j]) break;
        idx[j] = 0;
      }
    }
    std::memcpy(proto.scale, &scale, sizeof scale);
    if constexpr (Op::kUnit != 0) {
      if (kw.normalize) {
        if (Op::nonzero(scale)) auto_bias = Op::divide(auto_bias, scale);
        const W b = static_cast<W>(auto_bias);
        std::memcpy(bias, &b, sizeof b);
      }
    }
  });
  const int renormalize = (kw.normalize && (kw.invalid || nan)) ? 1 : 0;

  if (kw.edge != 0)
    JIX_ConvolEdges(array, result, kernel, proto.scale, type, kw.edge, kw.center, nan, renormalize, missing,
                    kw.invalid ? invalid : nullptr, has_bias ? bias : nullptr);

  proto.weights = compact;
  proto.k_ndim = ka->n_dim;
  proto.offsets = offsets;
  proto.n_weights = kept;
  if (kept < ka->n_elts) {
    if (is_floating(type) && !nan && any_not_finite(a, type)) {
      // A NaN or an infinity that takes part may meet a zero weight: every
      // weight takes part.
      proto.weights = all_values;
      proto.offsets = all_offsets;
      proto.n_weights = ka->n_elts;
    } else if (nan || kw.invalid) {
      proto.all_weights = all_values;
      proto.all_offsets = all_offsets;
      proto.n_all = ka->n_elts;
    }
  }
  proto.dims = dims;
  proto.lo = lo;
  proto.hi = hi;
  proto.row_bytes = dims[0] * esize;
  proto.lead_bytes = lo[0] * esize;
  proto.trail_bytes = (dims[0] - hi[0]) * esize;
  proto.interior = hi[0] - lo[0];
  proto.nan = nan;
  proto.edge = kw.edge;
  proto.renormalize = renormalize;
  std::memcpy(proto.missing, missing, sizeof missing);
  proto.invalid = kw.invalid ? invalid : nullptr;
  proto.bias = has_bias ? bias : nullptr;

  const JIX_TPOOL_WORKFN interior = kInterior[type];
  const JIX_MEMINT rows = a->n_elts / dims[0];
  const JIX_MEMINT units = rows > 1 ? rows : proto.interior;
  const int threads = tpool_nthreads();
  JIX_MEMINT work = ka->n_elts > std::numeric_limits<JIX_MEMINT>::max() / a->n_elts
                        ? std::numeric_limits<JIX_MEMINT>::max()
                        : ka->n_elts * a->n_elts;
  int slices = 1;
  JIX_MEMINT per = 0;
  if (threads > 1 && JIX_ThreadPoolShouldSplit(work, &kw.tp)) {
    slices = static_cast<int>(std::min<JIX_MEMINT>(threads, units));
    per = slices > 1 ? JIX_ThreadPoolSliceSize(units, slices, esize) : 0;
    if (per <= 0) slices = 1;
  }

  UCHAR *in = a->data;
  if (slices == 1) {
    JIX_CONVOL_WORK one = proto;
    one.src = in;
    one.dst = out;
    one.rows = rows;
    interior(&one);
  } else {
    std::array<JIX_CONVOL_WORK, 8> local;
    JIX_VPTR rec_tmp = nullptr;
    auto *recs = reinterpret_cast<JIX_CONVOL_WORK *>(JIX_GetScratchOnThreshold(
        reinterpret_cast<char *>(local.data()), 8, slices, sizeof(JIX_CONVOL_WORK), &rec_tmp));
    if (rec_tmp) temps.own(rec_tmp);
    for (int t = 0; t < slices; ++t) {
      JIX_CONVOL_WORK &r = recs[t];
      r = proto;
      const JIX_MEMINT first = t * per;
      const JIX_MEMINT count = t == slices - 1 ? units - first : per;
      if (rows > 1) {
        r.src = in + first * proto.row_bytes;
        r.dst = out + first * proto.row_bytes;
        r.rows = count;
        JIX_MEMINT rest = first;
        for (int j = 1; j < 8; ++j) {
          r.pos[j] = rest % dims[j];
          rest /= dims[j];
        }
      } else {
        r.src = in + (lo[0] + first) * esize;
        r.dst = out + (lo[0] + first) * esize;
        r.rows = 1;
        r.interior = count;
        r.lead_bytes = r.trail_bytes = 0;
      }
    }
    // A single row's edges are filled here, around the interior slices.
    JIX_CONVOL_WORK edges = proto;
    edges.interior = 0;
    edges.src = in;
    edges.dst = out;
    edges.rows = 1;
    edges.trail_bytes = 0;
    if (rows == 1 && proto.edge == 0 && proto.lead_bytes > 0) interior(&edges);
    JIX_ThreadPoolDoWork(interior, slices, recs, sizeof(JIX_CONVOL_WORK), nullptr, MSG_LONGJMP, nullptr);
    edges.lead_bytes = 0;
    edges.trail_bytes = proto.trail_bytes;
    edges.src = in + hi[0] * esize;
    edges.dst = out + hi[0] * esize;
    if (rows == 1 && proto.edge == 0 && proto.trail_bytes > 0) interior(&edges);
  }
  return temps.release(result);
}

}  // namespace jix
