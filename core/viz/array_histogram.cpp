// HISTOGRAM: the number of elements in each of a run of equal bins, the
// language routine and the core's JIX_histogram alike.
//
// Element v counts in bin floor((v - MIN) / BINSIZE) when MIN <= v <= MAX;
// an element at MAX past the last bin's start counts in the last bin. For
// integer input MIN, MAX and BINSIZE are values of the input's type and the
// bins are computed exactly; for floating input they are DOUBLE. BYTE, INT
// and UINT elements find their bin in a table made once per call.
//
// Each part of the array counts into a histogram of its own on the thread
// pool; the reverse indices are written in a second pass, each part from
// where the earlier parts' elements of a bin end, so they come out ascending
// and nothing but the results and one histogram per part is allocated.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"
#include "viz/array_routines.hpp"
#include "viz/array_work.hpp"
#include "viz/convert.hpp"
#include "viz/scalar.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// The type the bins of elements T are computed in.
template <class T>
using bin_value_t = std::conditional_t<std::is_floating_point_v<T>, double,
                                       std::conditional_t<std::is_same_v<T, JIX_ULONG64>, JIX_ULONG64, JIX_LONG64>>;

template <class T> inline bool nan_value(const T &x) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isnan(x);
  else
    return false;
}

// The bins of one call. Integer bins are computed in unsigned 64 bits:
// v - MIN is never negative for a counted element.
template <class T> struct Bins {
  using W = bin_value_t<T>;
  using Size = std::conditional_t<std::is_floating_point_v<T>, double, JIX_ULONG64>;
  W min, max;
  Size binsize;  // a floating 0: every element counted is in bin 0
  JIX_MEMINT nbins;

  // The bin of v, or -1 when v is not counted.
  JIX_MEMINT of(const T &x) const {
    const W v = W(x);
    if (nan_value(x) || !(v >= min && v <= max)) return -1;
    JIX_MEMINT b;
    if constexpr (std::is_floating_point_v<W>)
      b = binsize > 0 ? JIX_MEMINT(std::floor((v - min) / binsize)) : 0;
    else
      b = JIX_MEMINT((JIX_ULONG64(v) - JIX_ULONG64(min)) / binsize);
    return std::min(b, nbins - 1);
  }

  // Where bin k starts.
  W start(JIX_MEMINT k) const {
    if constexpr (std::is_floating_point_v<W>)
      return min + double(k) * binsize;
    else
      return clamped(__int128(min) + __int128(k) * __int128(binsize));
  }

  // An integer beyond W's range as the end of the range it passes.
  static W clamped(__int128 w) {
    return W(std::clamp<__int128>(w, std::numeric_limits<W>::min(), std::numeric_limits<W>::max()));
  }
};

// Finds the bin of element i: through a table of every value for the types
// of one and two bytes, else by computing it.
template <class T> class BinFinder {
 public:
  explicit BinFinder(const Bins<T> &bins) : bins_(bins) {
    if constexpr (kTable) {
      table_.resize(size_t(std::numeric_limits<T>::max()) - size_t(std::numeric_limits<T>::min()) + 1);
      for (size_t k = 0; k < table_.size(); ++k)
        table_[k] = static_cast<std::int32_t>(bins.of(T(JIX_LONG64(k) + std::numeric_limits<T>::min())));
    }
  }
  JIX_MEMINT operator()(const T &x) const {
    if constexpr (kTable)
      return table_[size_t(JIX_LONG64(x) - std::numeric_limits<T>::min())];
    else
      return bins_.of(x);
  }

 private:
  static constexpr bool kTable = std::is_integral_v<T> && sizeof(T) <= 2;
  Bins<T> bins_;
  std::vector<std::int32_t> table_;
};

// The value of keyword value kv as the bin type of T, taken in the input's
// type first for integer input.
template <class T> bin_value_t<T> keyword_value(JIX_VPTR kv, const char *name) {
  if constexpr (std::is_floating_point_v<T>) {
    double d;
    scalar_to(kv, JIX_TYP_DOUBLE, &d, name);
    return d;
  } else {
    T t;
    scalar_to(kv, integer_type_code<T>(), &t, name);
    return bin_value_t<T>(t);
  }
}

// A bin value as an element of T: integers beyond T's range stop at its ends.
template <class T> T as_element(bin_value_t<T> w) {
  if constexpr (std::is_floating_point_v<T>) {
    return T(w);
  } else {
    using L = std::numeric_limits<T>;
    if (w > bin_value_t<T>(L::max())) return L::max();
    if constexpr (std::is_signed_v<bin_value_t<T>>)
      if (w < bin_value_t<T>(L::min())) return L::min();
    return T(w);
  }
}

struct HistKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR binsize;
  JIX_VPTR input;
  int l64;
  JIX_VPTR locations;
  JIX_VPTR max;
  JIX_VPTR min;
  int nan;
  int nbins_given;
  JIX_LONG64 nbins;
  JIX_VPTR omax;
  JIX_VPTR omin;
  JIX_VPTR reverse_indices;
};

const JIX_KW_ITEM kHistKw[] = {
    {"BINSIZE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, binsize)},
    {"INPUT", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, input)},
    {"L64", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, l64)},
    {"LOCATIONS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, locations)},
    {"MAX", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, max)},
    {"MIN", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, min)},
    {"NAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, nan)},
    {"NBINS", JIX_TYP_LONG64, 1, JIX_KW_ZERO, JIX_KW_OFFSET(HistKw, nbins_given), JIX_KW_OFFSET(HistKw, nbins)},
    {"OMAX", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, omax)},
    {"OMIN", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, omin)},
    {"REVERSE_INDICES", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(HistKw, reverse_indices)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The smallest and largest elements that are not NaN; both 0 when there are none.
template <class T> void data_range(const T *x, JIX_MEMINT n, T *lo, T *hi) {
  const int parts = pool_parts(n, JIX_MEMINT(sizeof(T)));
  std::vector<T> los(static_cast<size_t>(parts)), his(static_cast<size_t>(parts));
  std::vector<char> any(size_t(parts), 0);
  run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
    T l{}, h{};
    bool seen = false;
    for (JIX_MEMINT i = b; i < e; ++i) {
      if (nan_value(x[i])) continue;
      if (!seen) l = h = x[i], seen = true;
      l = x[i] < l ? x[i] : l;
      h = x[i] > h ? x[i] : h;
    }
    los[size_t(p)] = l, his[size_t(p)] = h, any[size_t(p)] = seen;
  });
  bool seen = false;
  *lo = *hi = T{};
  for (int p = 0; p < parts; ++p) {
    if (!any[size_t(p)]) continue;
    if (!seen || los[size_t(p)] < *lo) *lo = los[size_t(p)];
    if (!seen || his[size_t(p)] > *hi) *hi = his[size_t(p)];
    seen = true;
  }
}

// The bins the keywords and the data define.
template <class T> Bins<T> bins_of(const T *x, JIX_MEMINT n, const HistKw &kw) {
  using W = bin_value_t<T>;
  constexpr bool floating = std::is_floating_point_v<W>;
  if (kw.binsize && kw.nbins_given && kw.max) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  if (kw.nbins_given && kw.nbins < 1) JIX_Message(JIX_M_HISTO_BADBIN, MSG_LONGJMP);
  T lo{}, hi{};
  if (!kw.min || !kw.max) data_range(x, n, &lo, &hi);
  Bins<T> b{};
  b.min = kw.min ? keyword_value<T>(kw.min, "MIN") : W(lo);
  b.max = kw.max ? keyword_value<T>(kw.max, "MAX") : W(hi);
  if (kw.binsize) {
    const W size = keyword_value<T>(kw.binsize, "BINSIZE");
    if (!(size > 0)) JIX_Message(JIX_M_HISTO_BADBIN, MSG_LONGJMP);
    b.binsize = typename Bins<T>::Size(size);
  }
  double count;  // of bins, as a double so that a vast range is caught
  if (kw.nbins_given && kw.binsize) {
    // MAX is where the bins end, or the end of W's range.
    if constexpr (floating)
      b.max = b.min + double(kw.nbins) * b.binsize;
    else
      b.max = Bins<T>::clamped(__int128(b.min) + __int128(kw.nbins) * __int128(b.binsize));
    count = double(kw.nbins);
  } else if (kw.nbins_given) {
    // The bins span MIN to MAX, the last one starting at MAX.
    if (!(b.max >= b.min)) JIX_Message(JIX_M_HISTO_BADBIN, MSG_LONGJMP);
    count = double(kw.nbins);
    if constexpr (floating) {
      b.binsize = kw.nbins > 1 ? (b.max - b.min) / double(kw.nbins - 1) : b.max - b.min;
    } else {
      const JIX_ULONG64 span = JIX_ULONG64(b.max) - JIX_ULONG64(b.min);
      if (kw.nbins > 1)
        b.binsize = std::max<JIX_ULONG64>(span / JIX_ULONG64(kw.nbins - 1), 1);
      else
        b.binsize = span == ~JIX_ULONG64(0) ? span : span + 1;
    }
  } else {
    if (!kw.binsize) b.binsize = 1;
    if (!(b.max >= b.min)) JIX_Message(JIX_M_HISTO_BADBIN, MSG_LONGJMP);
    if constexpr (floating)
      count = std::floor((b.max - b.min) / b.binsize) + 1;
    else
      count = double((JIX_ULONG64(b.max) - JIX_ULONG64(b.min)) / b.binsize) + 1;
  }
  if (!(b.max >= b.min)) JIX_Message(JIX_M_HISTO_BADBIN, MSG_LONGJMP);
  if (!(count <= double(JIX_MEMINT{1} << 48))) JIX_Message(JIX_M_ARRAY_TOOMANYELTS, MSG_LONGJMP);
  b.nbins = JIX_MEMINT(count);
  return b;
}

// A temporary of n values of type code holding f(i).
template <class F> JIX_VPTR vector_of(int code, JIX_MEMINT n, F &&f) {
  JIX_VPTR out = nullptr;
  void *d = oper_temp(code, 1, &n, &out);
  with_type_code(code, [&](auto c) {
    using E = element_t<decltype(c)::value>;
    if constexpr (std::is_arithmetic_v<E>)
      for (JIX_MEMINT i = 0; i < n; ++i) static_cast<E *>(d)[i] = static_cast<E>(f(i));
  });
  return out;
}

template <class T> JIX_VPTR histogram_of(int type, const T *x, JIX_MEMINT n, const HistKw &kw) {
  const Bins<T> bins = bins_of(x, n, kw);
  const JIX_MEMINT nbins = bins.nbins;
  const BinFinder<T> bin(bins);
  // One histogram per part, fewer parts when the bins outnumber the elements.
  const int parts = static_cast<int>(
      std::min<JIX_MEMINT>(pool_parts(n, JIX_MEMINT(sizeof(T))), std::max<JIX_MEMINT>(1, n / nbins)));
  Scratch<JIX_MEMINT> part_counts(JIX_MEMINT(parts) * nbins);
  std::vector<JIX_MEMINT> nan_seen(size_t(parts), 0);
  run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
    JIX_MEMINT *h = &part_counts[JIX_MEMINT(p) * nbins];
    std::fill(h, h + nbins, JIX_MEMINT(0));
    JIX_MEMINT nans = 0;
    for (JIX_MEMINT i = b; i < e; ++i) {
      const JIX_MEMINT k = bin(x[i]);
      if (k >= 0) h[k]++;
      nans += nan_value(x[i]);
    }
    nan_seen[size_t(p)] = nans;
  });
  // Without /NAN a NaN element is an illegal operand, reported as the
  // operators report one.
  if (!kw.nan && std::any_of(nan_seen.begin(), nan_seen.end(), [](JIX_MEMINT c) { return c > 0; }))
    std::feraiseexcept(FE_INVALID);

  std::vector<JIX_MEMINT> total(size_t(nbins), 0);
  for (int p = 0; p < parts; ++p)
    for (JIX_MEMINT k = 0; k < nbins; ++k) total[size_t(k)] += part_counts[JIX_MEMINT(p) * nbins + k];
  JIX_MEMINT counted = 0;
  for (JIX_MEMINT c : total) counted += c;

  if (kw.input) {
    JIX_VPTR in = kw.input;
    require_values(in, false);
    if (oper_count(in) != nbins) JIX_Message(JIX_M_VECTOR_WRONGLEN, MSG_LONGJMP, int(nbins), JIX_VarName(in));
  }
  const int ctype = index_type(kw.l64 != 0, n);
  JIX_VPTR result = vector_of(ctype, nbins, [&](JIX_MEMINT k) { return total[size_t(k)]; });
  if (kw.input) {
    JIX_VPTR added = JIX_VarTypeConvert(kw.input, JIX_TYP_LONG64);
    const auto *a = static_cast<const JIX_LONG64 *>(oper_data(added));
    with_index_type(ctype, [&](auto idx) {
      using C = decltype(idx);
      auto *r = static_cast<C *>(oper_data(result));
      for (JIX_MEMINT k = 0; k < nbins; ++k) r[k] = static_cast<C>(r[k] + a[k]);
    });
    if (added != kw.input) JIX_Deltmp(added);
  }

  if (kw.reverse_indices) {
    const JIX_MEMINT len = nbins + 1 + counted;
    const int rtype = index_type(kw.l64 != 0, std::max(n, len));
    // Part p's elements of bin k go after the earlier parts' elements of k.
    JIX_MEMINT at = nbins + 1;
    for (JIX_MEMINT k = 0; k < nbins; ++k)
      for (int p = 0; p < parts; ++p) {
        const JIX_MEMINT c = part_counts[JIX_MEMINT(p) * nbins + k];
        part_counts[JIX_MEMINT(p) * nbins + k] = at;
        at += c;
      }
    JIX_VPTR r = nullptr;
    JIX_MEMINT rlen = len;
    void *rd = oper_temp(rtype, 1, &rlen, &r);
    with_index_type(rtype, [&](auto idx) {
      using R = decltype(idx);
      R *out = static_cast<R *>(rd);
      JIX_MEMINT start = nbins + 1;
      for (JIX_MEMINT k = 0; k <= nbins; ++k) {
        out[k] = static_cast<R>(start);
        if (k < nbins) start += total[size_t(k)];
      }
      run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
        JIX_MEMINT *o = &part_counts[JIX_MEMINT(p) * nbins];
        for (JIX_MEMINT i = b; i < e; ++i) {
          const JIX_MEMINT k = bin(x[i]);
          if (k >= 0) out[o[k]++] = static_cast<R>(i);
        }
      });
    });
    JIX_VarCopy(r, kw.reverse_indices);
  }
  if (kw.locations) {
    JIX_VPTR loc = vector_of(type, nbins, [&](JIX_MEMINT k) { return as_element<T>(bins.start(k)); });
    JIX_VarCopy(loc, kw.locations);
  }
  T lo = as_element<T>(bins.min), hi = as_element<T>(bins.max);
  if (kw.omin) JIX_StoreScalar(kw.omin, type, &lo);
  if (kw.omax) JIX_StoreScalar(kw.omax, type, &hi);
  return result;
}

}  // namespace

JIX_VPTR fn_histogram(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n_plain] = KwArgs<HistKw>(argc, argv, argk, kHistKw, 1);
  if (n_plain != 1) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  JIX_VPTR v = plain[0];
  require_values(v, false);
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->type == JIX_TYP_COMPLEX || v->type == JIX_TYP_DCOMPLEX) JIX_MessageVE_NOCOMPLEX(v, MSG_LONGJMP);
  for (JIX_VPTR out : {kw.locations, kw.omin, kw.omax, kw.reverse_indices})
    if (out) need_named(out);
  return with_type_code(v->type, [&, &kw = kw](auto code) -> JIX_VPTR {
    using T = element_t<decltype(code)::value>;
    if constexpr (is_numeric_code_v<decltype(code)::value> && !is_complex_v<T>)
      return histogram_of(v->type, reinterpret_cast<const T *>(v->value.arr->data), v->value.arr->n_elts, kw);
    else
      return nullptr;  // refused above
  });
}

}  // namespace jix
