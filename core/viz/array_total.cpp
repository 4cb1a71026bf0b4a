// TOTAL: the sum of an array's elements, of all of them or along one
// dimension, or their running sums.
//
// Floating sums are pairwise: a block of kBlock elements is summed in kLanes
// interleaved partial sums that are then added pairwise, blocks are added
// pairwise up to a chunk of kChunk elements, and the chunk sums pairwise
// again, so that the rounding error grows with the logarithm of the count.
// The chunks are what the thread pool shares out; their sums are kept apart
// and added in the same order whatever the split, so the result depends on
// the data alone, never on the number of threads. Along a dimension other
// than the first the same holds for rows: runs of kRowBlock rows are added
// in order and the runs pairwise, column by column.
//
// Integer input of up to 32 bits summed into FLOAT or DOUBLE is summed
// exactly and rounded once; integer results (/INTEGER, /PRESERVE_TYPE) wrap
// as the operators do. Running sums (/CUMULATIVE) are sequential.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runtime/routines/sysrtn.hpp"
#include "viz/array_routines.hpp"
#include "viz/array_work.hpp"
#include "viz/convert.hpp"
#include "viz/simd/reduce_simd.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

constexpr JIX_MEMINT kLanes = kSumLanes;
constexpr JIX_MEMINT kBlock = kSumBlock;
constexpr JIX_MEMINT kChunk = 16384;
constexpr JIX_MEMINT kRowBlock = 8;
constexpr JIX_MEMINT kTile = 256;  // columns summed together along a later dimension

// A complex accumulator.
template <class P> struct Pair { P r, i; };
template <class P> inline Pair<P> operator+(Pair<P> a, Pair<P> b) { return {a.r + b.r, a.i + b.i}; }

template <class Out, class V> inline Out to_out(const V &v) {
  if constexpr (is_complex_v<Out>) {
    using P = decltype(Out{}.r);
    return Out{P(v.r), P(v.i)};
  } else {
    return static_cast<Out>(v);
  }
}

// Whether a value is finite, from its exponent bits: a comparison with NaN
// would raise the invalid-operand flag.
template <class F> inline bool finite_bits(F f) {
  using Bits = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  constexpr Bits exponent = sizeof(F) == 4 ? Bits(0x7F800000u) : Bits(0x7FF0000000000000ull);
  Bits b;
  std::memcpy(&b, &f, sizeof b);
  return (b & exponent) != exponent;
}
template <class T> inline bool finite_value(const T &x) {
  if constexpr (is_complex_v<T>)
    return finite_bits(x.r) && finite_bits(x.i);
  else if constexpr (std::is_floating_point_v<T>)
    return finite_bits(x);
  else
    return true;
}

// ---- The pairwise tree ---------------------------------------------------------

// The block kernel: at most kBlock values at(begin) ... at(begin + n - 1),
// summed in kLanes partial sums (value k goes to lane k mod kLanes), which
// are then added pairwise.
template <class Acc, class At> Acc block_sum(const At &at, JIX_MEMINT begin, JIX_MEMINT n) {
  Acc lane[kLanes] = {};
  JIX_MEMINT i = 0;
  for (; i + kLanes <= n; i += kLanes) {
#pragma GCC unroll 16
    for (JIX_MEMINT l = 0; l < kLanes; ++l) lane[l] = lane[l] + at(begin + i + l);
  }
  for (JIX_MEMINT l = 0; i + l < n; ++l) lane[l] = lane[l] + at(begin + i + l);
  for (JIX_MEMINT w = kLanes / 2; w > 0; w /= 2)
    for (JIX_MEMINT l = 0; l < w; ++l) lane[l] = lane[l] + lane[l + w];
  return lane[0];
}

// Whether the values of at are contiguous FLOAT or DOUBLE values summed in
// their own type, which the vector kernel takes (with the same additions in
// the same order as block_sum and tree_sum).
template <class Acc, class At> constexpr bool plain_values() {
  if constexpr (requires { At::kPlain; })
    return At::kPlain && (std::is_same_v<Acc, float> || std::is_same_v<Acc, double>);
  else
    return false;
}

// n values from begin: blocks, halved by block count and added pairwise.
template <class Acc, class At> Acc tree_sum(const At &at, JIX_MEMINT begin, JIX_MEMINT n) {
  if constexpr (plain_values<Acc, At>()) return simd_tree_sum(at.p + begin, n);
  if (n <= kBlock) return block_sum<Acc>(at, begin, n);
  const JIX_MEMINT left = (n + kBlock - 1) / kBlock / 2 * kBlock;
  return tree_sum<Acc>(at, begin, left) + tree_sum<Acc>(at, begin + left, n - left);
}

// The values of the chunk sums.
template <class Acc> struct Sums {
  static constexpr bool kPlain = true;
  const Acc *p;
  Acc operator()(JIX_MEMINT i) const { return p[i]; }
};

// The pairwise sum of n values: the chunk sums (cut into parts on the
// pool), then the pairwise sum of those.
template <class Acc, class At> Acc pairwise_sum(const At &at, JIX_MEMINT n, int parts) {
  if (n <= kChunk) return tree_sum<Acc>(at, 0, n);
  const JIX_MEMINT chunks = (n + kChunk - 1) / kChunk;
  std::vector<Acc> sums(static_cast<size_t>(chunks));
  const MemorySplit split = memory_split(parts, chunks);
  run_parts(
      split.pieces, chunks,
      [&](int, JIX_MEMINT b, JIX_MEMINT e) {
        for (JIX_MEMINT c = b; c < e; ++c)
          sums[size_t(c)] = tree_sum<Acc>(at, c * kChunk, std::min(kChunk, n - c * kChunk));
      },
      split.takers);
  return pairwise_sum<Acc>(Sums<Acc>{sums.data()}, chunks, 1);
}

// ---- How each kind of sum accumulates ---------------------------------------
//
// A sum policy gives load (one element as the accumulator), line_total (the
// total of n contiguous elements, as its Total type), rows_total (the totals
// of w columns over rows rows stride elements apart, into out) and the
// running type Acc of running sums.

// Floating sums in Acc (a real type, or a Pair for complex values), pairwise;
// with SkipNonFinite NaN and infinite elements count as 0.
template <class T, class A, bool SkipNonFinite> struct FloatSum {
  using Acc = A;
  using Total = A;

  static Acc load(const T &x) {
    if constexpr (SkipNonFinite)
      if (!finite_value(x)) return Acc{};
    if constexpr (is_complex_v<T>) {
      using P = decltype(Acc{}.r);
      return Acc{P(x.r), P(x.i)};
    } else {
      return Acc(x);
    }
  }

  struct Elements {
    static constexpr bool kPlain = !SkipNonFinite && std::is_same_v<T, A>;
    const T *p;
    Acc operator()(JIX_MEMINT i) const { return load(p[i]); }
  };

  static Total line_total(const T *p, JIX_MEMINT n, int parts) { return pairwise_sum<Acc>(Elements{p}, n, parts); }

  // Rows [0, rows) of the w columns at p, each row stride elements after the
  // one before, into dst; scratch holds w values per level of the halving.
  static void rows_tree(const T *p, JIX_MEMINT rows, JIX_MEMINT stride, JIX_MEMINT w, Acc *dst, Acc *scratch) {
    if (rows <= kRowBlock) {
      for (JIX_MEMINT j = 0; j < w; ++j) dst[j] = load(p[j]);
      for (JIX_MEMINT r = 1; r < rows; ++r) {
        const T *row = p + r * stride;
        for (JIX_MEMINT j = 0; j < w; ++j) dst[j] = dst[j] + load(row[j]);
      }
      return;
    }
    const JIX_MEMINT half = rows / 2;
    rows_tree(p, half, stride, w, dst, scratch + w);
    rows_tree(p + half * stride, rows - half, stride, w, scratch, scratch + w);
    for (JIX_MEMINT j = 0; j < w; ++j) dst[j] = dst[j] + scratch[j];
  }

  template <class Out>
  static void rows_total(const T *p, JIX_MEMINT rows, JIX_MEMINT stride, JIX_MEMINT w, Out *out) {
    int levels = 2;
    for (JIX_MEMINT r = rows; r > kRowBlock; r = r - r / 2) ++levels;
    std::vector<Acc> work(size_t(w) * size_t(levels + 1));
    rows_tree(p, rows, stride, w, work.data(), work.data() + w);
    for (JIX_MEMINT j = 0; j < w; ++j) out[j] = to_out<Out>(work[size_t(j)]);
  }
};

// Integer sums, in any order: each chunk in Acc, the chunks in Total. Exact
// sums use a signed or unsigned 64-bit Acc and a 128-bit Total; wrapping
// sums use unsigned 64 bits for both and keep the low bits. Floating and
// complex elements (/INTEGER) are first converted as the language converts
// them to LONG64, NaN and infinities counting as 0 with SkipNonFinite.
template <class T, class A, class Tot, bool SkipNonFinite> struct IntSum {
  using Acc = A;
  using Total = Tot;

  static Acc load(const T &x) {
    if constexpr (std::is_integral_v<T>) {
      return Acc(x);
    } else {
      if constexpr (SkipNonFinite)
        if (!finite_value(x)) return Acc(0);
      return Acc(convert_value<JIX_LONG64>(x));
    }
  }

  static Total line_total(const T *p, JIX_MEMINT n, int parts) {
    // Integer sums are exact or wrap, so the pieces may be of any length.
    const MemorySplit split = memory_split(parts, (n + kChunk - 1) / kChunk);
    std::vector<Total> part_totals(size_t(split.pieces), Total(0));
    run_parts(
        split.pieces, n,
        [&](int k, JIX_MEMINT b, JIX_MEMINT e) {
          Total t = 0;
          for (JIX_MEMINT c = b; c < e; c += kChunk) {
            const JIX_MEMINT ce = std::min(e, c + kChunk);
            Acc a = 0;
            for (JIX_MEMINT i = c; i < ce; ++i) a += load(p[i]);
            t += Total(a);
          }
          part_totals[size_t(k)] = t;
        },
        split.takers);
    Total t = 0;
    for (Total s : part_totals) t += s;
    return t;
  }

  template <class Out>
  static void rows_total(const T *p, JIX_MEMINT rows, JIX_MEMINT stride, JIX_MEMINT w, Out *out) {
    std::vector<Total> acc(size_t(w), Total(0));
    for (JIX_MEMINT r = 0; r < rows; ++r) {
      const T *row = p + r * stride;
      for (JIX_MEMINT j = 0; j < w; ++j) acc[size_t(j)] += Total(load(row[j]));
    }
    for (JIX_MEMINT j = 0; j < w; ++j) out[j] = to_out<Out>(acc[size_t(j)]);
  }
};

// ---- The shapes ----------------------------------------------------------------

// The array seen as outer blocks of len rows of inner elements; the sum runs
// over the rows.
struct Shape {
  JIX_MEMINT outer, len, inner;
};

template <class Sum, class Out, class T> void total_kernel(const T *x, const Shape &s, Out *out) {
  const JIX_MEMINT n = s.outer * s.len * s.inner;
  const int parts = pool_parts(n, JIX_MEMINT(sizeof(T)));
  if (s.inner == 1) {
    if (s.outer < parts) {
      const int line_parts = pool_parts(s.len, JIX_MEMINT(sizeof(T)));
      for (JIX_MEMINT o = 0; o < s.outer; ++o)
        out[o] = to_out<Out>(Sum::line_total(x + o * s.len, s.len, line_parts));
      return;
    }
    run_parts(parts, s.outer, [&](int, JIX_MEMINT b, JIX_MEMINT e) {
      for (JIX_MEMINT o = b; o < e; ++o) out[o] = to_out<Out>(Sum::line_total(x + o * s.len, s.len, 1));
    });
    return;
  }
  const JIX_MEMINT tiles = (s.inner + kTile - 1) / kTile;
  run_parts(std::min<JIX_MEMINT>(parts, s.outer * tiles), s.outer * tiles, [&](int, JIX_MEMINT b, JIX_MEMINT e) {
    for (JIX_MEMINT k = b; k < e; ++k) {
      const JIX_MEMINT o = k / tiles, j0 = k % tiles * kTile, w = std::min(kTile, s.inner - j0);
      Sum::rows_total(x + o * s.len * s.inner + j0, s.len, s.inner, w, out + o * s.inner + j0);
    }
  });
}

// Running sums along the rows, in the order of the rows, out in the shape of x.
template <class Sum, class Out, class T> void running_kernel(const T *x, const Shape &s, Out *out) {
  using Acc = typename Sum::Acc;
  const JIX_MEMINT n = s.outer * s.len * s.inner;
  const JIX_MEMINT w = std::min(kTile, s.inner), tiles = (s.inner + kTile - 1) / kTile;
  const int parts = static_cast<int>(std::min<JIX_MEMINT>(pool_parts(n, JIX_MEMINT(sizeof(T))), s.outer * tiles));
  run_parts(parts, s.outer * tiles, [&](int, JIX_MEMINT b, JIX_MEMINT e) {
    std::vector<Acc> acc(static_cast<size_t>(w));
    for (JIX_MEMINT k = b; k < e; ++k) {
      const JIX_MEMINT o = k / tiles, j0 = k % tiles * kTile, cols = std::min(kTile, s.inner - j0);
      const JIX_MEMINT first = o * s.len * s.inner + j0;
      std::fill(acc.begin(), acc.end(), Acc{});
      for (JIX_MEMINT r = 0; r < s.len; ++r) {
        const T *row = x + first + r * s.inner;
        Out *dst = out + first + r * s.inner;
        for (JIX_MEMINT j = 0; j < cols; ++j) {
          acc[size_t(j)] = acc[size_t(j)] + Sum::load(row[j]);
          dst[j] = to_out<Out>(acc[size_t(j)]);
        }
      }
    }
  });
}

// ---- The routine -------------------------------------------------------------

enum class Want { Natural, Double, Integer, Preserve };

struct TotalKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int cumulative;
  int use_double;
  int integer;
  int nan;
  int preserve;
};

const JIX_KW_ITEM kTotalKw[] = {
    {"CUMULATIVE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TotalKw, cumulative)},
    {"DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TotalKw, use_double)},
    {"INTEGER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TotalKw, integer)},
    {"NAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TotalKw, nan)},
    {"PRESERVE_TYPE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(TotalKw, preserve)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// What one call computes, for the kernels.
struct TotalCall {
  const void *data;
  Shape shape;
  bool cumulative;
  int n_dim;  // of the result: 0 for a scalar
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
};

template <class Sum, int OutCode, class T> JIX_VPTR run_total(const T *x, const TotalCall &c) {
  using Out = element_t<OutCode>;
  JIX_VPTR out = nullptr;
  Out *dst = static_cast<Out *>(oper_temp(OutCode, c.n_dim, c.dim, &out));
  if (c.cumulative)
    running_kernel<Sum, Out>(x, c.shape, dst);
  else
    total_kernel<Sum, Out>(x, c.shape, dst);
  return out;
}

// The sum policy and result type for elements T under the keywords.
template <class T> JIX_VPTR total_of(const T *x, const TotalCall &c, Want want, bool nan) {
  using U64 = JIX_ULONG64;
  if constexpr (is_complex_v<T>) {
    if (want == Want::Integer)
      return nan ? run_total<IntSum<T, U64, U64, true>, JIX_TYP_LONG64>(x, c)
                 : run_total<IntSum<T, U64, U64, false>, JIX_TYP_LONG64>(x, c);
    if (want == Want::Double || std::is_same_v<T, JIX_DCOMPLEX>)
      return nan ? run_total<FloatSum<T, Pair<double>, true>, JIX_TYP_DCOMPLEX>(x, c)
                 : run_total<FloatSum<T, Pair<double>, false>, JIX_TYP_DCOMPLEX>(x, c);
    return nan ? run_total<FloatSum<T, Pair<float>, true>, JIX_TYP_COMPLEX>(x, c)
               : run_total<FloatSum<T, Pair<float>, false>, JIX_TYP_COMPLEX>(x, c);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (want == Want::Integer)
      return nan ? run_total<IntSum<T, U64, U64, true>, JIX_TYP_LONG64>(x, c)
                 : run_total<IntSum<T, U64, U64, false>, JIX_TYP_LONG64>(x, c);
    if (want == Want::Double || std::is_same_v<T, double>)
      return nan ? run_total<FloatSum<T, double, true>, JIX_TYP_DOUBLE>(x, c)
                 : run_total<FloatSum<T, double, false>, JIX_TYP_DOUBLE>(x, c);
    return nan ? run_total<FloatSum<T, float, true>, JIX_TYP_FLOAT>(x, c)
               : run_total<FloatSum<T, float, false>, JIX_TYP_FLOAT>(x, c);
  } else {
    constexpr bool wide = sizeof(T) == 8;
    using Wrap = IntSum<T, U64, U64, false>;
    if (want == Want::Integer)
      return run_total < Wrap, std::is_same_v<T, JIX_ULONG64> ? JIX_TYP_ULONG64 : JIX_TYP_LONG64 > (x, c);
    if (want == Want::Preserve) return run_total<Wrap, integer_type_code<T>()>(x, c);
    if constexpr (wide) {
      return run_total<FloatSum<T, double, false>, JIX_TYP_DOUBLE>(x, c);
    } else {
      using Exact = IntSum<T, std::conditional_t<std::is_signed_v<T>, JIX_LONG64, U64>, __int128, false>;
      if (want == Want::Double) return run_total<Exact, JIX_TYP_DOUBLE>(x, c);
      return run_total<Exact, JIX_TYP_FLOAT>(x, c);
    }
  }
}

}  // namespace

JIX_VPTR fn_total(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<TotalKw>(argc, argv, argk, kTotalKw, 1, 2);
  JIX_VPTR v = plain[0];
  require_values(v, false);
  if ((kw.use_double != 0) + (kw.integer != 0) + (kw.preserve != 0) > 1)
    JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  const Want want = kw.use_double ? Want::Double
                    : kw.integer  ? Want::Integer
                    : kw.preserve ? Want::Preserve
                                  : Want::Natural;

  // A scalar is a one-element vector.
  const bool array = v->flags & JIX_VAR_ARRAY;
  const int rank = array ? v->value.arr->n_dim : 1;
  const JIX_MEMINT one = 1;
  const JIX_MEMINT *dims = array ? v->value.arr->dim : &one;
  const JIX_MEMINT n = oper_count(v);
  JIX_LONG64 along = 0;
  if (nplain > 1) {
    along = JIX_Long64Scalar(plain[1]);
    if (along < 0 || along > rank) JIX_Message(JIX_M_TOTAL_DIMARG, MSG_LONGJMP, rank);
  }

  TotalCall c{};
  c.data = oper_data(v);
  c.cumulative = kw.cumulative != 0;
  if (along == 0) {
    c.shape = {1, n, 1};
  } else {
    const int d = static_cast<int>(along) - 1;
    JIX_MEMINT inner = 1;
    for (int i = 0; i < d; ++i) inner *= dims[i];
    c.shape = {n / (inner * dims[d]), dims[d], inner};
  }
  if (c.cumulative) {
    c.n_dim = array ? rank : 0;
    std::copy(dims, dims + c.n_dim, c.dim);
  } else if (along != 0) {
    for (int i = 0; i < rank; ++i)
      if (i != along - 1) c.dim[c.n_dim++] = dims[i];
  }

  const bool nan = kw.nan != 0;
  return with_type_code(v->type, [&](auto code) -> JIX_VPTR {
    using T = element_t<decltype(code)::value>;
    if constexpr (is_numeric_code_v<decltype(code)::value>)
      return total_of(static_cast<const T *>(c.data), c, want, nan);
    else
      return nullptr;  // refused above
  });
}

}  // namespace jix
