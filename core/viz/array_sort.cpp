// SORT: the indices that put an array in ascending order, equal elements in
// their original order.
//
// Numbers are sorted by a least-significant-digit radix sort on keys: each
// element becomes an unsigned integer that orders as the element does (sign
// bits turned, NaN above everything, complex values by their modulus). A
// first pass counts every byte digit of every part's keys; digits that are
// the same in all keys are skipped; each remaining digit is a stable
// scatter, part by part from the offsets the counts give, on the thread
// pool. Strings are merge-sorted: each part with a stable sort, then runs
// merged pairwise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "viz/array_routines.hpp"
#include "viz/array_work.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

constexpr JIX_MEMINT kSmallSort = 256;  // below this a comparison sort is quicker

// The key of a floating value: NaN above all, -0 with +0, negative values
// below positive ones, each in order.
template <class K, class F> K float_key(F f) {
  constexpr K top = K(1) << (8 * sizeof(K) - 1);
  if (std::isnan(f)) return ~K(0);
  if (f == 0) f = 0;
  K bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (bits & top) ? K(~bits) : K(bits | top);
}

// The modulus by which complex values sort; NaN when either part is NaN.
template <class C> double modulus_of(const C &z) {
  if (std::isnan(z.r) || std::isnan(z.i)) return std::nan("");
  if constexpr (sizeof(z.r) == 4)
    return std::sqrt(double(z.r) * z.r + double(z.i) * z.i);
  else
    return std::hypot(z.r, z.i);
}

template <class T> auto sort_key(const T &x) {
  if constexpr (std::is_same_v<T, UCHAR> || std::is_same_v<T, JIX_UINT> || std::is_same_v<T, JIX_ULONG> ||
                std::is_same_v<T, JIX_ULONG64>) {
    return x;
  } else if constexpr (std::is_integral_v<T>) {
    using K = std::make_unsigned_t<T>;
    return K(K(x) ^ (K(1) << (8 * sizeof(K) - 1)));
  } else if constexpr (std::is_same_v<T, float>) {
    return float_key<std::uint32_t>(x);
  } else if constexpr (std::is_same_v<T, double>) {
    return float_key<std::uint64_t>(x);
  } else {
    return float_key<std::uint64_t>(modulus_of(x));
  }
}

// Sorts the indices [0, n) of the keys key_of(i) into out, stably.
template <class K, class Idx, class KeyOf> void radix_sort(JIX_MEMINT n, const KeyOf &key_of, Idx *out) {
  constexpr int kDigits = int(sizeof(K));
  constexpr JIX_MEMINT kRadix = 256;
  if (n < kSmallSort) {
    std::iota(out, out + n, Idx(0));
    std::stable_sort(out, out + n, [&](Idx a, Idx b) { return key_of(a) < key_of(b); });
    return;
  }
  const int parts = pool_parts(n, 4 * JIX_MEMINT(sizeof(K) + sizeof(Idx)));
  // Every digit's counts per part, from the keys in their first order.
  Scratch<JIX_MEMINT> first_counts(JIX_MEMINT(parts) * kDigits * kRadix);
  run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
    JIX_MEMINT *h = &first_counts[JIX_MEMINT(p) * kDigits * kRadix];
    std::fill(h, h + kDigits * kRadix, JIX_MEMINT(0));
    for (JIX_MEMINT i = b; i < e; ++i) {
      const K k = key_of(i);
      for (int d = 0; d < kDigits; ++d) h[d * kRadix + ((k >> (8 * d)) & 0xFF)]++;
    }
  });
  int digits[kDigits];
  int passes = 0;
  for (int d = 0; d < kDigits; ++d) {
    bool constant = false;
    for (JIX_MEMINT b = 0; b < kRadix && !constant; ++b) {
      JIX_MEMINT c = 0;
      for (int p = 0; p < parts; ++p) c += first_counts[(JIX_MEMINT(p) * kDigits + d) * kRadix + b];
      constant = c == n;
    }
    if (!constant) digits[passes++] = d;
  }
  if (passes == 0) {
    std::iota(out, out + n, Idx(0));
    return;
  }

  // Keys and indices between passes, in two pairs of buffers taken in turn;
  // the last pass writes the indices alone, into out.
  Scratch<K> keys_a(passes > 1 ? n : 0), keys_b(passes > 2 ? n : 0);
  Scratch<Idx> idx_a(passes > 1 ? n : 0), idx_b(passes > 2 ? n : 0);
  std::vector<JIX_MEMINT> counts(size_t(parts) * kRadix), offsets(size_t(parts) * kRadix);
  const K *src_k = nullptr;
  const Idx *src_i = nullptr;
  for (int pass = 0; pass < passes; ++pass) {
    // An interrupt ends the sort between passes: the indices are left in
    // their first order (still indices of the array), not sorted.
    if (interrupt_pending()) {
      std::iota(out, out + n, Idx(0));
      return;
    }
    const int shift = 8 * digits[pass];
    const bool last = pass == passes - 1;
    K *dst_k = last ? nullptr : (pass % 2 == 0 ? keys_a.data() : keys_b.data());
    Idx *dst_i = last ? out : (pass % 2 == 0 ? idx_a.data() : idx_b.data());
    auto key_at = [&](JIX_MEMINT i) -> K { return src_k ? src_k[i] : key_of(i); };
    if (pass == 0) {
      for (int p = 0; p < parts; ++p)
        std::copy_n(&first_counts[(JIX_MEMINT(p) * kDigits + digits[0]) * kRadix], kRadix,
                    &counts[size_t(p) * kRadix]);
    } else {
      run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
        JIX_MEMINT *h = &counts[size_t(p) * kRadix];
        std::fill(h, h + kRadix, JIX_MEMINT(0));
        for (JIX_MEMINT i = b; i < e; ++i) h[(src_k[i] >> shift) & 0xFF]++;
      });
    }
    // Part p's elements of digit value b go after all smaller digit values
    // and after the earlier parts' elements of value b.
    JIX_MEMINT at = 0;
    for (JIX_MEMINT b = 0; b < kRadix; ++b)
      for (int p = 0; p < parts; ++p) {
        offsets[size_t(p) * kRadix + size_t(b)] = at;
        at += counts[size_t(p) * kRadix + size_t(b)];
      }
    run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
      JIX_MEMINT *o = &offsets[size_t(p) * kRadix];
      for (JIX_MEMINT i = b; i < e; ++i) {
        const K k = key_at(i);
        const JIX_MEMINT to = o[(k >> shift) & 0xFF]++;
        dst_i[to] = src_i ? src_i[i] : Idx(i);
        if (dst_k) dst_k[to] = k;
      }
    });
    src_k = dst_k;
    src_i = dst_i;
  }
}

// Strings in the order of their bytes, a shorter string before a longer one
// it begins.
bool string_before(const JIX_STRING &a, const JIX_STRING &b) {
  const int n = std::min(a.slen, b.slen);
  const int c = n > 0 ? std::memcmp(string_cstr(a), string_cstr(b), size_t(n)) : 0;
  return c < 0 || (c == 0 && a.slen < b.slen);
}

template <class Idx> void merge_sort_strings(const JIX_STRING *s, JIX_MEMINT n, Idx *out) {
  auto less = [s](Idx a, Idx b) { return string_before(s[a], s[b]); };
  std::iota(out, out + n, Idx(0));
  const int parts = n < kSmallSort ? 1 : pool_parts(n, 64);
  run_parts(parts, n, [&](int, JIX_MEMINT b, JIX_MEMINT e) { std::stable_sort(out + b, out + e, less); });
  if (parts == 1) return;
  // Runs merged pairwise until one is left; std::merge takes the first run's
  // element of two equal ones, which keeps the sort stable.
  Scratch<Idx> other(n);
  std::vector<JIX_MEMINT> bounds;
  for (int p = 0; p <= parts; ++p) bounds.push_back(part_begin(n, parts, p));
  Idx *from = out, *to = other.data();
  while (bounds.size() > 2) {
    if (interrupt_pending()) return;  // between rounds, as the numbers' passes
    const int runs = int(bounds.size()) - 1, pairs = (runs + 1) / 2;
    run_parts(pairs, pairs, [&](int, JIX_MEMINT b, JIX_MEMINT e) {
      for (JIX_MEMINT k = b; k < e; ++k) {
        const JIX_MEMINT lo = bounds[size_t(2 * k)], mid = bounds[size_t(std::min<JIX_MEMINT>(2 * k + 1, runs))],
                         hi = bounds[size_t(std::min<JIX_MEMINT>(2 * k + 2, runs))];
        std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, less);
      }
    });
    std::vector<JIX_MEMINT> merged;
    for (size_t i = 0; i < bounds.size(); i += 2) merged.push_back(bounds[i]);
    if (merged.back() != n) merged.push_back(n);
    bounds.swap(merged);
    std::swap(from, to);
  }
  if (from != out) std::copy(from, from + n, out);
}

struct SortKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int l64;
};

const JIX_KW_ITEM kSortKw[] = {{"L64", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SortKw, l64)},
                               {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

JIX_VPTR fn_sort(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<SortKw>(argc, argv, argk, kSortKw, 1, 1);
  JIX_VPTR v = plain[0];
  require_values(v, true);
  JIX_MEMINT n = oper_count(v);
  const int itype = index_type(kw.l64 != 0, n);
  JIX_VPTR out = nullptr;
  void *dst = oper_temp(itype, 1, &n, &out);
  with_elements_and_index(v, itype, [&](const auto *x, auto idx) {
    using T = std::remove_cv_t<std::remove_pointer_t<decltype(x)>>;
    using Idx = decltype(idx);
    if constexpr (std::is_same_v<T, JIX_STRING>) {
      merge_sort_strings(x, n, static_cast<Idx *>(dst));
    } else {
      using K = decltype(sort_key(x[0]));
      radix_sort<K>(
          n, [x](JIX_MEMINT i) { return sort_key(x[i]); }, static_cast<Idx *>(dst));
    }
  });
  return out;
}

}  // namespace jix
