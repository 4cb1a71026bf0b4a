// WHERE: the one-dimensional indices of the true elements of an array, and
// of the false ones. Two passes over the parts of the array: each part counts
// its true elements, then writes their indices from where the parts before
// it end, so the indices come out ascending and nothing but the results is
// allocated.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runtime/sysrtn.hpp"
#include "runtime/types.hpp"
#include "runtime/variable.hpp"
#include "viz/array_routines.hpp"
#include "viz/array_work.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// Nonzero numbers, complex values with a nonzero part, non-empty strings.
template <class T> inline bool is_true(const T &x) {
  if constexpr (is_complex_v<T>) return x.r != 0 || x.i != 0;
  else if constexpr (std::is_same_v<T, JIX_STRING>) return x.slen > 0;
  else return x != 0;
}

template <class T> JIX_MEMINT count_true(const T *x, JIX_MEMINT b, JIX_MEMINT e) {
  JIX_MEMINT n = 0;
  for (JIX_MEMINT i = b; i < e; ++i) n += is_true(x[i]);
  return n;
}

// The indices of the `want` true elements of [b, e) into out. Each index is
// written before it is known to be kept and the position moves on only for a
// true element; the loop ends at the last true element, so no write passes
// out[want - 1]. Runs of eight zero bytes are skipped whole.
template <class T, class Idx> void write_true(const T *x, JIX_MEMINT b, JIX_MEMINT e, JIX_MEMINT want, Idx *out) {
  JIX_MEMINT k = 0, i = b;
  while (k < want) {
    if constexpr (sizeof(T) == 1) {
      std::uint64_t eight;
      if (i + 8 <= e && (std::memcpy(&eight, x + i, 8), eight == 0)) {
        i += 8;
        continue;
      }
    }
    out[k] = static_cast<Idx>(i);
    k += is_true(x[i]);
    ++i;
  }
}

template <class T, class Idx> void write_both(const T *x, JIX_MEMINT b, JIX_MEMINT e, Idx *yes, Idx *no) {
  for (JIX_MEMINT i = b; i < e; ++i) {
    if (is_true(x[i])) *yes++ = static_cast<Idx>(i);
    else *no++ = static_cast<Idx>(i);
  }
}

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
  KwScope<WhereKw> k;
  JIX_VPTR plain[2] = {};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kWhereKw, plain, 1, &k.kw);
  const WhereKw &kw = k.kw;
  JIX_VPTR v = plain[0];
  require_values(v, true);
  for (JIX_VPTR out : {argc > 1 ? plain[1] : nullptr, kw.complement, kw.ncomplement})
    if (out) need_named(out);

  const JIX_MEMINT n = oper_count(v);
  const int itype = index_type(kw.l64 != 0, n);
  const int parts = pool_parts(n, type_size(v->type));
  const bool complement = kw.complement != nullptr;
  std::vector<JIX_MEMINT> counts(size_t(parts) + 1, 0);
  JIX_VPTR result = nullptr, rest = nullptr;
  with_type_code(v->type, [&](auto code) {
    using T = element_t<decltype(code)::value>;
    if constexpr (is_numeric_code_v<decltype(code)::value> || std::is_same_v<T, JIX_STRING>) {
      const T *x = static_cast<const T *>(oper_data(v));
      run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) { counts[size_t(p) + 1] = count_true(x, b, e); });
      for (int p = 0; p < parts; ++p) counts[size_t(p) + 1] += counts[size_t(p)];
      const JIX_MEMINT found = counts[size_t(parts)];
      with_index_type(itype, [&](auto idx) {
        using Idx = decltype(idx);
        void *yes = nullptr, *no = nullptr;
        result = index_result(itype, found, kw.null != 0, &yes);
        if (complement) rest = index_result(itype, n - found, kw.null != 0, &no);
        auto *y = static_cast<Idx *>(yes), *f = static_cast<Idx *>(no);
        run_parts(parts, n, [&](int p, JIX_MEMINT b, JIX_MEMINT e) {
          const JIX_MEMINT before = counts[size_t(p)], mine = counts[size_t(p) + 1] - before;
          if (complement) write_both(x, b, e, y + before, f + (b - before));
          else if (mine > 0) write_true(x, b, e, mine, y + before);
        });
      });
    }
  });
  const JIX_MEMINT found = counts[size_t(parts)];
  if (argc > 1) JIX_VarCopy(count_value(itype, found), plain[1]);
  if (rest) JIX_VarCopy(rest, kw.complement);
  if (kw.ncomplement) JIX_VarCopy(count_value(itype, n - found), kw.ncomplement);
  return result;
}

}  // namespace jix
