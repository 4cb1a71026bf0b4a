// What the array routines TOTAL, WHERE, SORT, HISTOGRAM and REFORM share:
// the checks of their operands, the index type of their results, and the
// cutting of a run over the thread pool into parts.
#pragma once

#include <algorithm>

#include <type_traits>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

// Refuses what no array routine takes: an undefined value (-198), a file
// variable (-203), structures, pointers and object references (their
// "not allowed" messages); strings too unless allow_string.
inline void require_values(JIX_VPTR v, bool allow_string) {
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
  if (!allow_string && v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
}

// Index results (WHERE, SORT, HISTOGRAM's reverse indices) are LONG unless
// asked for in 64 bits or the array holds more elements than LONG counts.
inline int index_type(bool l64, JIX_MEMINT n) {
  return l64 || n > JIX_MEMINT{2147483647} ? JIX_TYP_LONG64 : JIX_TYP_LONG;
}

// Calls f with the C index type (JIX_LONG or JIX_LONG64) of an index type code.
template <class F> decltype(auto) with_index_type(int type, F &&f) {
  if (type == JIX_TYP_LONG64) return f(JIX_LONG64{});
  return f(JIX_LONG{});
}

// Calls f(elements, index) with the elements of v, a number or string
// value, and an index of the C type of the index type code itype.
template <class F> void with_elements_and_index(JIX_VPTR v, int itype, F &&f) {
  with_type_code(v->type, [&](auto code) {
    using T = element_t<decltype(code)::value>;
    if constexpr (is_numeric_code_v<decltype(code)::value> || std::is_same_v<T, JIX_STRING>) {
      const T *x = static_cast<const T *>(oper_data(v));
      with_index_type(itype, [&](auto idx) { f(x, idx); });
    }
  });
}

// The type code of an integer element type.
template <class T> constexpr int integer_type_code() {
  if constexpr (std::is_same_v<T, UCHAR>)
    return JIX_TYP_BYTE;
  else if constexpr (std::is_same_v<T, JIX_INT>)
    return JIX_TYP_INT;
  else if constexpr (std::is_same_v<T, JIX_UINT>)
    return JIX_TYP_UINT;
  else if constexpr (std::is_same_v<T, JIX_LONG>)
    return JIX_TYP_LONG;
  else if constexpr (std::is_same_v<T, JIX_ULONG>)
    return JIX_TYP_ULONG;
  else if constexpr (std::is_same_v<T, JIX_LONG64>)
    return JIX_TYP_LONG64;
  else
    return JIX_TYP_ULONG64;
}

// The number of parts a run over n items of item_bytes bytes each is cut
// into: 1 when the pool's split rule keeps it on the calling thread or when
// parts would be too short to pay for a thread's wake-up, otherwise at most
// one per pool thread.
inline int pool_parts(JIX_MEMINT n, JIX_MEMINT item_bytes) {
  if (tpool_slice_for(n, item_bytes, nullptr) <= 0) return 1;
  const JIX_MEMINT most = n * std::max<JIX_MEMINT>(item_bytes, 1) / kCheapSliceBytes;
  return static_cast<int>(std::clamp<JIX_MEMINT>(most, 1, tpool_nthreads()));
}

// How a memory-bound run that pool_parts cut into `parts` is shared: by at
// most tpool_memory_takers threads, over up to kTpoolChunksPerTaker pieces
// each (never more pieces than items), so that a thread the system
// deschedules holds back only a small piece.
struct MemorySplit {
  int takers, pieces;
};
inline MemorySplit memory_split(int parts, JIX_MEMINT items) {
  const int takers = std::min(parts, tpool_memory_takers());
  if (takers <= 1 || items <= 1) return {1, 1};
  return {takers, static_cast<int>(std::min<JIX_MEMINT>(items, JIX_MEMINT{takers} * kTpoolChunksPerTaker))};
}

// The first item of part i when n items are cut into parts nearly equal parts.
inline JIX_MEMINT part_begin(JIX_MEMINT n, int parts, int i) {
  return static_cast<JIX_MEMINT>(static_cast<__int128>(n) * i / parts);
}

// Working memory of n elements of T (not cleared), freed when it goes out of
// scope; a failure to get it raises the memory message.
template <class T> class Scratch {
 public:
  explicit Scratch(JIX_MEMINT n)
      : data_(n > 0 ? reinterpret_cast<T *>(JIX_GetScratch(&holder_, n, JIX_MEMINT(sizeof(T)))) : nullptr) {}
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  ~Scratch() {
    if (holder_) JIX_Deltmp(holder_);
  }
  T *data() const { return data_; }
  T &operator[](JIX_MEMINT i) const { return data_[i]; }

 private:
  JIX_VPTR holder_ = nullptr;
  T *data_;
};

// Runs fn(part, begin, end) once for each part of [0, n), on the pool when
// parts > 1: parts may outnumber the threads, and whichever thread is free
// takes the next part, so what a part computes must depend on its index and
// bounds alone. At most takers threads take part (0: all of the pool's).
template <class F> void run_parts(int parts, JIX_MEMINT n, F &&fn, int takers = 0) {
  if (parts <= 1) {
    fn(0, JIX_MEMINT{0}, n);
    return;
  }
  tpool_for_chunks(parts, takers > 0 ? takers : tpool_nthreads(),
                   [&](int i) { fn(i, part_begin(n, parts, i), part_begin(n, parts, i + 1)); });
}

}  // namespace jix
