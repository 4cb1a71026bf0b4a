// WHERE: the one-dimensional indices of the true elements of an array, and
// of the false ones. Two passes over the parts of the array: each part counts
// its true elements, keeping the indices of its first ones, then writes them
// from where the parts before it end and finds the rest again, so the
// indices come out ascending; a sparse selection is read once, and nothing
// is allocated beyond the results and a fixed room per part. BYTE elements,
// the comparisons' results, are read eight at a time.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"
#include "viz/array_routines.hpp"
#include "viz/array_work.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// Nonzero numbers, complex values with a nonzero part, non-empty strings.
template <class T> inline bool is_true(const T &x) {
  if constexpr (is_complex_v<T>)
    return x.r != 0 || x.i != 0;
  else if constexpr (std::is_same_v<T, JIX_STRING>)
    return x.slen > 0;
  else
    return x != 0;
}

// The high bit of each nonzero byte of a word of bytes.
inline std::uint64_t nonzero_bytes(std::uint64_t w) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  return (((w & low7) + low7) | w) & ~low7;
}
inline JIX_MEMINT bits_set(std::uint64_t high_bits) {  // of a nonzero_bytes mask
  return JIX_MEMINT(((high_bits >> 7) * 0x0101010101010101ull) >> 56);
}
inline std::uint64_t word_at(const void *p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Bytes go eight at a time, as words.
template <class T> JIX_MEMINT count_true(const T *x, JIX_MEMINT b, JIX_MEMINT e) {
  JIX_MEMINT n = 0, i = b;
  if constexpr (sizeof(T) == 1)
    for (; i + 8 <= e; i += 8) n += bits_set(nonzero_bytes(word_at(x + i)));
  for (; i < e; ++i) n += is_true(x[i]);
  return n;
}

// The indices of the true bytes from i on, eight bytes at a time, while
// eight more fit before yes_end: every byte of a word with a true one has
// its index written and the next place moves on only past a true one, so
// the work does not depend on where in the word the true bytes lie. i and
// yes move on to where it stopped.
// For each pattern of true bytes in eight, the positions of the true ones
// in order (padded with 0), and their count.
struct BytePatterns {
  alignas(16) JIX_LONG at[256][8] = {};
  UCHAR count[256] = {};
  constexpr BytePatterns() {
    for (int m = 0; m < 256; ++m)
      for (int j = 0; j < 8; ++j)
        if (m & (1 << j)) at[m][count[m]++] = j;
  }
};
constexpr BytePatterns kBytePatterns;

template <class T, class Idx>
void write_true_bytes(const T *x, JIX_MEMINT &i_io, JIX_MEMINT e, Idx *&yes_io, const Idx *yes_end) {
  if constexpr (sizeof(T) == 1) {
    JIX_MEMINT i = i_io;
    Idx *yes = yes_io;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Idx, JIX_LONG>) {
      // Sixteen bytes a turn: the positions of a pattern of eight come
      // from the table, as two vectors of four, at the next place.
      const __m128i zero = _mm_setzero_si128();
      for (; i + 16 <= e && yes_end - yes >= 16 && i + 16 <= JIX_MEMINT{2147483647}; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + i));
        const unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & 0xFFFF;
        if (!mask) continue;  // a sparse selection passes most of them over
        for (unsigned half = 0; half < 2; ++half) {
          const unsigned m = (mask >> (8 * half)) & 0xFF;
          const __m128i base = _mm_set1_epi32(static_cast<int>(i + 8 * half));
          const auto *at = reinterpret_cast<const __m128i *>(kBytePatterns.at[m]);
          _mm_storeu_si128(reinterpret_cast<__m128i *>(yes), _mm_add_epi32(_mm_load_si128(at), base));
          _mm_storeu_si128(reinterpret_cast<__m128i *>(yes + 4), _mm_add_epi32(_mm_load_si128(at + 1), base));
          yes += kBytePatterns.count[m];
        }
      }
    }
#endif
    for (; i + 8 <= e && yes_end - yes >= 8; i += 8) {
      const std::uint64_t t = nonzero_bytes(word_at(x + i)) >> 7;
      if (!t) continue;
      const auto at = static_cast<Idx>(i);
      for (int j = 0; j < 8; ++j) {
        yes[0] = at + j;
        yes += (t >> (8 * j)) & 1;
      }
    }
    i_io = i;
    yes_io = yes;
  }
}

// The indices of the true elements of [b, e) into yes and, when no is not
// null, those of the false ones into no; yes_end bounds what the true ones
// take.
template <class T, class Idx>
void write_indices(const T *x, JIX_MEMINT b, JIX_MEMINT e, Idx *yes, Idx *no, const Idx *yes_end) {
  JIX_MEMINT i = b;
  if constexpr (sizeof(T) == 1)
    if (!no) write_true_bytes(x, i, e, yes, yes_end);
  if constexpr (sizeof(T) == 1) {
    constexpr std::uint64_t high = 0x8080808080808080ull;
    for (; i + 8 <= e; i += 8) {
      const std::uint64_t t = nonzero_bytes(word_at(x + i));
      for (std::uint64_t m = t; m; m &= m - 1) *yes++ = static_cast<Idx>(i + (__builtin_ctzll(m) >> 3));
      if (no)
        for (std::uint64_t m = ~t & high; m; m &= m - 1) *no++ = static_cast<Idx>(i + (__builtin_ctzll(m) >> 3));
    }
  }
  for (; i < e; ++i) {
    if (is_true(x[i]))
      *yes++ = static_cast<Idx>(i);
    else if (no)
      *no++ = static_cast<Idx>(i);
  }
}

// The first pass of a part without the complement: the indices of its first
// true elements go to buf while they fit in room, the rest are only counted.
// Returns the count; *kept is how many went to buf, *resume the first element
// whose index was not looked for. A sparse selection so reads the array once.
// (Its loops run faster or slower by a tenth as the code around them moves
// it: it starts on a cache line of its own.)
template <class T, class Idx>
[[gnu::aligned(64)]] JIX_MEMINT scan_true(const T *x, JIX_MEMINT b, JIX_MEMINT e, Idx *buf, JIX_MEMINT room,
                                          JIX_MEMINT *kept, JIX_MEMINT *resume) {
  JIX_MEMINT i = b, k = 0;
  if constexpr (sizeof(T) == 1) {
    Idx *next = buf;
    write_true_bytes(x, i, e, next, buf + room);
    k = next - buf;
  }
  for (; i < e && k < room; ++i)
    if (is_true(x[i])) buf[k++] = static_cast<Idx>(i);
  *kept = k;
  *resume = i;
  return k + count_true(x, i, e);
}

// The room of all parts together for the indices found in the first pass.
constexpr JIX_MEMINT kKeptRoom = JIX_MEMINT{1} << 21;

struct WhereKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR complement;
  JIX_VPTR ncomplement;
  int l64;
  int null;
};

const JIX_KW_ITEM kWhereKw[] = {
    {"COMPLEMENT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WhereKw, complement)},
    {"L64", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WhereKw, l64)},
    {"NCOMPLEMENT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WhereKw, ncomplement)},
    {"NULL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(WhereKw, null)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// A count as the index type: LONG or LONG64.
JIX_VPTR count_value(int itype, JIX_MEMINT n) {
  return itype == JIX_TYP_LONG64 ? JIX_GettmpLong64(n) : JIX_GettmpLong(static_cast<JIX_LONG>(n));
}

// An index vector of n elements, or for none the scalar -1 (!NULL with
// null); *data receives its elements.
JIX_VPTR index_result(int itype, JIX_MEMINT n, bool null, void **data) {
  *data = nullptr;
  if (n == 0) return null ? JIX_GettmpNULL() : count_value(itype, -1);
  JIX_VPTR out = nullptr;
  *data = oper_temp(itype, 1, &n, &out);
  return out;
}

}  // namespace

JIX_VPTR fn_where(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, nplain] = KwArgs<WhereKw>(argc, argv, argk, kWhereKw, 1, 2);
  JIX_VPTR v = plain[0];
  require_values(v, true);
  for (JIX_VPTR out : {nplain > 1 ? plain[1] : nullptr, kw.complement, kw.ncomplement})
    if (out) need_named(out);

  const JIX_MEMINT n = oper_count(v);
  const int itype = index_type(kw.l64 != 0, n);
  const int parts = pool_parts(n, type_size(v->type));
  const bool complement = kw.complement != nullptr;
  // Per part: the count of true elements (then where the part's indices
  // start), how many indices the first pass kept and where it stopped.
  std::vector<JIX_MEMINT> counts(size_t(parts) + 1, 0);
  std::vector<JIX_MEMINT> kept(static_cast<size_t>(parts)), resume(static_cast<size_t>(parts));
  JIX_VPTR result = nullptr, rest = nullptr;
  with_elements_and_index(v, itype, [&, &kw = kw](const auto *x, auto idx) {
    using Idx = decltype(idx);
    const JIX_MEMINT room = complement ? 0 : std::min(kKeptRoom / parts, n / parts + 1);
    Scratch<Idx> first(room * parts);
    run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
      const size_t q = size_t(p);
      if (complement)
        counts[q + 1] = count_true(x, b, e);
      else
        counts[q + 1] = scan_true(x, b, e, first.data() + room * p, room, &kept[q], &resume[q]);
    });
    for (int p = 0; p < parts; ++p) counts[size_t(p) + 1] += counts[size_t(p)];
    const JIX_MEMINT found = counts[size_t(parts)];
    void *yes = nullptr, *no = nullptr;
    result = index_result(itype, found, kw.null != 0, &yes);
    if (complement) rest = index_result(itype, n - found, kw.null != 0, &no);
    auto *y = static_cast<Idx *>(yes), *f = static_cast<Idx *>(no);
    run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
      const size_t q = size_t(p);
      const JIX_MEMINT before = counts[q], mine = counts[q + 1] - before;
      if (complement) {
        write_indices(x, b, e, y + before, f ? f + (b - before) : nullptr, y + before + mine);
      } else if (mine > 0) {
        std::copy_n(first.data() + room * p, kept[q], y + before);
        if (mine > kept[q])
          write_indices(x, resume[q], e, y + before + kept[q], static_cast<Idx *>(nullptr), y + before + mine);
      }
    });
  });
  const JIX_MEMINT found = counts[size_t(parts)];
  if (nplain > 1) JIX_VarCopy(count_value(itype, found), plain[1]);
  if (rest) JIX_VarCopy(rest, kw.complement);
  if (kw.ncomplement) JIX_VarCopy(count_value(itype, n - found), kw.ncomplement);
  return result;
}

}  // namespace jix
