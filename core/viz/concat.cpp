// Concatenation copies each value's blocks into the result: for every index
// of the dimensions after the joined one, the values' runs follow each other.

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/values/types.hpp"
#include "viz/binary.hpp"
#include "viz/convert.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

struct Dims {
  JIX_MEMINT d[JIX_MAX_ARRAY_DIM];
};

Dims dims_of(JIX_VPTR v) {
  Dims r;
  std::fill(std::begin(r.d), std::end(r.d), JIX_MEMINT(1));
  if (v->flags & JIX_VAR_ARRAY) std::copy(v->value.arr->dim, v->value.arr->dim + v->value.arr->n_dim, r.d);
  return r;
}

int rank_of(JIX_VPTR v) { return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_dim : 0; }

int element_type(int n, JIX_VPTR *values) {
  int type = values[0]->type;
  bool same = true;
  for (int i = 1; i < n; ++i) same = same && values[i]->type == type;
  if (same) return type;
  // A structure, a pointer or an object joins only values of its own kind:
  // the message names the first such value among others.
  for (int i = 0; i < n; ++i) {
    const int t = values[i]->type;
    if (t == JIX_TYP_STRUCT) JIX_MessageVarError(JIX_M_NOSTRUCT, values[i], MSG_LONGJMP);
    if (t == JIX_TYP_PTR) JIX_MessageVarError(JIX_M_NOPTR, values[i], MSG_LONGJMP);
    if (t == JIX_TYP_OBJREF) JIX_MessageVarError(JIX_M_NOOBJREF, values[i], MSG_LONGJMP);
  }
  for (int i = 1; i < n; ++i) type = binary_result_type(type, values[i]->type);
  return type;
}

// The definition the structures share: the same one, or anonymous ones
// that agree tag by tag (names, types, shapes); the first value's is the
// result's. Others conflict.
JIX_STRUCT_DEF *common_definition(int n, JIX_VPTR *values) {
  JIX_STRUCT_DEF *first = values[0]->value.s.sdef;
  for (int i = 1; i < n; ++i) {
    JIX_STRUCT_DEF *other = values[i]->value.s.sdef;
    if (other == first) continue;
    bool same = !first->id && !other->id && JIX_StructDefEqual(first, other);
    for (int t = 0; same && t < first->ntags; ++t) same = first->tags[t].id == other->tags[t].id;
    if (!same) {
      JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, first->id ? first->id->name : "<Anonymous>",
                  other->id ? other->id->name : "<Anonymous>");
    }
  }
  return first;
}

}  // namespace

}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_OperConcat(int n, JIX_VPTR *values, int level) {
  if (n < 1 || level < 0 || level > 2) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_OperConcat() - bad operands");
  for (int i = 0; i < n; ++i) {
    JIX_VPTR v = values[i];
    if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
    if (v->flags & JIX_VAR_FILE) JIX_VarEnsureSimple(v);
  }
  const int type = element_type(n, values);
  JIX_STRUCT_DEF *sdef = type == JIX_TYP_STRUCT ? common_definition(n, values) : nullptr;

  // The result's shape: the first value's, extended along the joined axis.
  int n_dim = level + 1;
  for (int i = 0; i < n; ++i) n_dim = std::max(n_dim, rank_of(values[i]));
  Dims result = dims_of(values[0]);
  result.d[level] = 0;
  std::vector<JIX_MEMINT> extent(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Dims d = dims_of(values[i]);
    for (int k = 0; k < n_dim; ++k)
      if (k != level && d.d[k] != result.d[k]) JIX_Message(JIX_M_CONARGMIS, MSG_LONGJMP);
    extent[size_t(i)] = d.d[level];
    result.d[level] += d.d[level];
  }
  JIX_MEMINT inner = 1, outer = 1;
  for (int k = 0; k < level; ++k) inner *= result.d[k];
  for (int k = level + 1; k < n_dim; ++k) outer *= result.d[k];

  JIX_VPTR out = nullptr;
  try {
    // A structure result starts zeroed: should a copy fail, what is freed
    // with it holds nothing yet.
    UCHAR *dst = sdef ? reinterpret_cast<UCHAR *>(JIX_MakeTempStruct(sdef, n_dim, result.d, &out, 1))
                      : static_cast<UCHAR *>(oper_temp(type, n_dim, result.d, &out));
    const JIX_MEMINT size = sdef ? sdef->length : type_size(type);
    JIX_MEMINT at = 0;
    for (JIX_MEMINT o = 0; o < outer; ++o) {
      for (int i = 0; i < n; ++i) {
        const JIX_MEMINT run = inner * extent[size_t(i)];
        const UCHAR *src = sdef ? values[i]->value.s.arr->data + o * run * size
                                : static_cast<const UCHAR *>(oper_data(values[i])) +
                                      o * run * type_size(values[i]->type);
        if (sdef) {
          // The elements' strings and references become the result's own.
          std::memcpy(dst + at * size, src, size_t(run * size));
          JIX_StructDupStrings(sdef, dst + at * size, run);
          JIX_StructHeapIncrRef(sdef, dst + at * size, run);
        } else if (type_is_heap(type)) {
          std::memcpy(dst + at * size, src, size_t(run * size));
          JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(dst + at * size), run);
        } else {
          convert(src, dst + at * size, run, values[i]->type, type, kConvertReport);
        }
        at += run;
      }
    }
  } catch (...) {
    if (out) JIX_Deltmp(out);
    throw;
  }
  return out;
}

}  // extern "C"
