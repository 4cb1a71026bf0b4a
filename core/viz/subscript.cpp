// The subscript engine: range and scalar subscripts copied straight into a
// new array, any subscript list turned into a LONG64 array of element
// indices (or byte offsets), and the arguments of objects' bracket-overload
// methods.
#include "viz/subscript.hpp"

#include <cstdlib>
#include <cstring>

#include "runtime/heap/obj.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"
#include "viz/gather.hpp"

namespace jix {

namespace {

constexpr const char *kGeneralBadMask = "JIX_SubscriptGeneral() - Bad subscript mask";
constexpr const char *kExtractBadMask = "JIX_SubscriptExtractRange() - Bad subscript mask";

bool is_temp(JIX_VPTR v) { return v->flags & JIX_VAR_TEMP; }

// The positions of each subscript's values from the first (deepest) one, and
// their total; a form code that never occurs is an internal error.
int value_offsets(int n, int mask, const char *who, int *offsets) {
  int total = 0;
  for (int k = 0; k < n; ++k) {
    const int used = subscript_form_values(subscript_form(mask, n, k));
    if (used < 0) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, who);
    offsets[k] = total;
    total += used;
  }
  return total;
}

// Frees the temporaries among the used stack values, except keep.
void free_used(JIX_VPTR *vals, int total, JIX_VPTR keep = nullptr) {
  for (int i = 0; i < total; ++i)
    if (vals[i] != keep && is_temp(vals[i])) JIX_Deltmp(vals[i]);
}

// Frees the used temporaries when the caller asked for consumption, and
// stores how many values were used.
void consume(int *consumed, JIX_VPTR *vals, int total, JIX_VPTR keep = nullptr) {
  if (!consumed) return;
  free_used(vals, total, keep);
  *consumed = total;
}

bool any_null(JIX_VPTR *vals, int total) {
  for (int i = 0; i < total; ++i)
    if (vals[i]->flags & JIX_VAR_NULL) return true;
  return false;
}

// Subscripts of a structure or file variable have no indices to read.
void refuse_struct_or_file(JIX_VPTR s) {
  if (s->type == JIX_TYP_STRUCT || (s->flags & (JIX_VAR_STRUCT | JIX_VAR_FILE)))
    JIX_Message(JIX_M_NO_STRUC_FILE, MSG_LONGJMP, JIX_VarName(s));
}

// An index array as something the typed readers take: itself when its type
// has a direct reading, else a LONG64 conversion (stored in *copy).
JIX_VPTR readable_index(JIX_VPTR index, JIX_VPTR *copy) {
  *copy = nullptr;
  if (index_type_is_direct(index->type)) return index;
  JIX_VPTR c = JIX_VarTypeConvert(index, JIX_TYP_LONG64);
  if (c != index) *copy = c;
  return c;
}

// Calls f(j, value) for every element j of a readable index array, from the
// last to the first, with the value bounded to [0, limit); false (stopping)
// at the first element that had to be bounded when strict.
template <class F> bool for_each_index_backward(JIX_VPTR index, JIX_MEMINT limit, bool strict, F &&f) {
  const JIX_MEMINT m = index->value.arr->n_elts;
  return with_index_type(index->type, [&](auto tag) {
    using I = decltype(tag);
    const I *idx = reinterpret_cast<const I *>(index->value.arr->data);
    for (JIX_MEMINT j = m - 1; j >= 0; --j) {
      JIX_MEMINT v;
      if (!index_bounded(idx[j], limit, &v) && strict) return false;
      f(j, v);
    }
    return true;
  });
}

[[noreturn]] void out_of_range_index(JIX_VPTR v) {
  JIX_Message(JIX_M_ILLGL_ARRSUBS, MSG_LONGJMP, JIX_VarName(v));
  std::abort();  // not reached: the message unwinds
}

// Pairwise mode: every subscript a single index array of one element count;
// element e addresses (v_0[e], v_1[e], ...).
JIX_VPTR general_pairwise(JIX_VPTR v, const JIX_ARRAY *arr, JIX_VPTR *vals, int n, int *consumed, JIX_MEMINT mult) {
  const JIX_MEMINT m = vals[0]->value.arr->n_elts;
  for (int k = 1; k < n; ++k)
    if (vals[k]->value.arr->n_elts != m) JIX_Message(JIX_M_BAD_ARRAY_SUBS, MSG_LONGJMP, JIX_VarName(v));

  JIX_VPTR copies[JIX_SUBSCR_MAX] = {};
  JIX_VPTR readable[JIX_SUBSCR_MAX];
  for (int k = 0; k < n; ++k) readable[k] = readable_index(vals[k], &copies[k]);

  JIX_VPTR result = readable[0];
  JIX_LONG64 *r;
  if (consumed && result->type == JIX_TYP_LONG64 && is_temp(result)) {
    r = reinterpret_cast<JIX_LONG64 *>(result->value.arr->data);  // overwritten in place
  } else {
    r = reinterpret_cast<JIX_LONG64 *>(JIX_VarMakeTempFromTemplate(vals[0], JIX_TYP_LONG64, nullptr, &result, 0));
  }

  const bool strict = strict_array_subscripts();
  for (int k = 0; k < n; ++k) {
    const JIX_MEMINT limit = subscript_limit(arr, n, k);
    const bool ok = k == 0 ? for_each_index_backward(readable[k], limit, strict,
                                                     [&](JIX_MEMINT e, JIX_MEMINT i) { r[e] = mult * i; })
                           : for_each_index_backward(readable[k], limit, strict,
                                                     [&](JIX_MEMINT e, JIX_MEMINT i) { r[e] += mult * i; });
    if (!ok) out_of_range_index(v);
    mult *= limit;
  }

  for (JIX_VPTR c : copies)
    if (c && c != result) JIX_Deltmp(c);
  consume(consumed, vals, n, result);
  return result;
}

// Copies count elements of elt bytes, the source advancing by step bytes.
void copy_strided(UCHAR *dst, const UCHAR *src, JIX_MEMINT count, JIX_MEMINT elt, JIX_MEMINT step) {
  auto run = [&](auto tag) {
    using E = decltype(tag);
    E *d = reinterpret_cast<E *>(dst);
    for (JIX_MEMINT k = 0; k < count; ++k, src += step) std::memcpy(d + k, src, sizeof(E));
  };
  switch (elt) {
    case 1: run(uint8_t{}); break;
    case 2: run(uint16_t{}); break;
    case 4: run(uint32_t{}); break;
    case 8: run(uint64_t{}); break;
    default:
      for (JIX_MEMINT k = 0; k < count; ++k, src += step, dst += elt)
        std::memcpy(dst, src, static_cast<size_t>(elt));
  }
}

// Result (k0, k1, ...) = source (start0 + k0*stride0, start1 + k1*stride1, ...),
// row by row.
void copy_block(UCHAR *out, const UCHAR *data, const JIX_ARRAY *arr, const SubscriptDim *d, int n) {
  const JIX_MEMINT elt = arr->elt_len;
  for_each_range_row(const_cast<UCHAR *>(data), arr, d, n, [&](const UCHAR *row, JIX_MEMINT step, JIX_MEMINT count) {
    if (step == elt)
      std::memcpy(out, row, static_cast<size_t>(count * elt));
    else
      copy_strided(out, row, count, elt, step);
    out += count * elt;
  });
}

// Reads one range bound as a memory-size integer.
JIX_MEMINT bound(JIX_VPTR v) { return JIX_MEMINTScalar(v); }

// Subscript k of n (its values at pv) against v's descriptor arr: an index
// array kept as it is, a range or scalar resolved, out of range reported.
void resolve_subscript(int form, JIX_VPTR *pv, const JIX_ARRAY *arr, int n, int k, JIX_VPTR v, SubscriptDim *d) {
  if (form == JIX_SUBSCR_EXPR && var_is_array(pv[0])) {
    if (pv[0]->flags & JIX_VAR_FILE) refuse_struct_or_file(pv[0]);  // no data in memory to read
    d->index = pv[0];
    d->count = pv[0]->value.arr->n_elts;
  } else if (!subscript_bounds(form, pv, subscript_limit(arr, n, k), v, d)) {
    JIX_Message(JIX_M_ILLGL_RANGE, MSG_LONGJMP, JIX_VarName(v));
  }
}

// The arguments of an object's bracket method for n subscripts (the last
// at top): a scalar or index subscript as it is, a range as a new LONG64
// temporary [first, last, stride] ('*' is [0, -1, 1], bounds as given),
// with made[k] set for those.
void overload_args(JIX_VPTR obj, int n, int mask, JIX_VPTR *top, int *consumed, JIX_LONG *made, JIX_VPTR *args) {
  int offsets[JIX_SUBSCR_MAX];
  const int total = value_offsets(n, mask, kExtractBadMask, offsets);
  JIX_VPTR *vals = top - total + 1;
  for (int k = n - 1; k >= 0; --k) {
    const int form = subscript_form(mask, n, k);
    JIX_VPTR *pv = vals + offsets[k];
    if (form == JIX_SUBSCR_EXPR) {
      args[k] = pv[0];
      continue;
    }
    const int used = subscript_form_values(form);
    JIX_LONG64 range[3] = {0, -1, 1};  // '*': the whole extent, passed raw
    if (used > 0) range[0] = JIX_MEMINTScalar(pv[0]);
    if (form == JIX_SUBSCR_RANGE || form == JIX_SUBSCR_RANGE_STRIDE) range[1] = JIX_MEMINTScalar(pv[1]);
    if (form == JIX_SUBSCR_RANGE_STRIDE || form == JIX_SUBSCR_FROM_STRIDE) range[2] = JIX_MEMINTScalar(pv[used - 1]);
    if (range[2] == 0) JIX_Message(JIX_M_ILLGL_STRIDE, MSG_LONGJMP, JIX_VarName(obj));
    if (consumed) free_used(pv, used);
    JIX_MEMINT three = 3;
    auto *r = reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempArray(JIX_TYP_LONG64, 1, &three, 1, &args[k]));
    std::memcpy(r, range, sizeof range);
    made[k] = 1;
  }
  if (consumed) *consumed = total;
}

}  // namespace

int subscript_form_values(int form) {
  static constexpr int kValues[8] = {1, 0, 2, 1, 3, 2, -1, -1};
  return kValues[form & 7];
}

JIX_ARRAY *subscript_descriptor(JIX_VPTR v, JIX_ARRAY *one, int n_dim) {
  if (var_is_array(v)) return v->value.arr;
  *one = JIX_ARRAY{};
  one->elt_len = type_size(v->type);
  one->arr_len = one->elt_len;
  one->n_elts = 1;
  one->data = reinterpret_cast<UCHAR *>(&v->value);
  one->n_dim = static_cast<UCHAR>(n_dim < 1 ? 1 : n_dim);
  for (auto &dim : one->dim) dim = 1;
  one->guard = JIX_ARRAY_GUARD;
  return one;
}

bool subscript_bounds(int form, JIX_VPTR *vals, JIX_MEMINT limit, JIX_VPTR var, SubscriptDim *d) {
  JIX_MEMINT start = 0, end = limit - 1, stride = 1;
  switch (form) {
    case JIX_SUBSCR_EXPR: start = end = bound(vals[0]); break;
    case JIX_SUBSCR_ALL: break;
    case JIX_SUBSCR_RANGE:
      start = bound(vals[0]);
      end = bound(vals[1]);
      break;
    case JIX_SUBSCR_FROM: start = bound(vals[0]); break;
    case JIX_SUBSCR_RANGE_STRIDE:
      start = bound(vals[0]);
      end = bound(vals[1]);
      stride = bound(vals[2]);
      break;
    default:  // JIX_SUBSCR_FROM_STRIDE
      start = bound(vals[0]);
      stride = bound(vals[1]);
      break;
  }
  if (stride == 0) JIX_Message(JIX_M_ILLGL_STRIDE, MSG_LONGJMP, JIX_VarName(var));
  // (Compared without negating the bound: the most negative one, which a
  // huge or NaN floating subscript becomes, has no negation.)
  if (start < 0 && start >= -limit) start += limit;
  if (end < 0 && end >= -limit) end += limit;
  const bool within = stride > 0 ? 0 <= start && start <= end && end < limit
                                 : 0 <= end && end <= start && start < limit;
  d->start = start;
  d->end = end;
  d->stride = stride;
  // (Counted only within the bounds, where the difference cannot overflow.)
  d->count = form == JIX_SUBSCR_EXPR ? 1 : within ? (end - start) / stride + 1 : 0;
  d->index = nullptr;
  return within;
}

bool subscript_ranges(JIX_VPTR v, JIX_VPTR *top, int n, int mask, int *consumed, SubscriptDim *d) {
  if (mask == 0) return false;
  int offsets[JIX_SUBSCR_MAX];
  const int total = value_offsets(n, mask, kGeneralBadMask, offsets);
  JIX_VPTR *vals = top - total + 1;
  if (any_null(vals, total)) return false;
  for (int k = 0; k < n; ++k)
    if (subscript_form(mask, n, k) == JIX_SUBSCR_EXPR && var_is_array(vals[offsets[k]])) return false;
  JIX_ARRAY one;
  const JIX_ARRAY *arr = subscript_descriptor(v, &one, n);
  for (int k = 0; k < n; ++k) resolve_subscript(subscript_form(mask, n, k), vals + offsets[k], arr, n, k, v, &d[k]);
  consume(consumed, vals, total);
  return true;
}

JIX_MEMINT subscript_scalar_element(JIX_VPTR v, JIX_VPTR *top, int n, JIX_MEMINT *start, int *consumed) {
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);  // its data is on a file
  JIX_VPTR *vals = top - n + 1;
  JIX_ARRAY one;
  const JIX_ARRAY *arr = subscript_descriptor(v, &one, n);
  JIX_MEMINT at[JIX_SUBSCR_MAX];
  // The last subscript is checked first, as for a range read.
  for (int k = n - 1; k >= 0; --k) {
    SubscriptDim d;
    if (!subscript_bounds(JIX_SUBSCR_EXPR, vals + k, subscript_limit(arr, n, k), v, &d))
      JIX_Message(JIX_M_BADARRSUB, MSG_LONGJMP, JIX_VarName(v), JIX_VarName(vals[k]));
    at[k] = d.start;
  }
  JIX_MEMINT element = 0, mult = 1;
  for (int k = 0; k < n; ++k) {
    element += at[k] * mult;
    mult *= subscript_limit(arr, n, k);
    if (start) start[k] = at[k];
  }
  consume(consumed, vals, n);
  return element;
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_SubscriptAnyArray(int n, int mask, JIX_VPTR *top) {
  if (mask) return 1;
  JIX_VPTR *vals = top - n + 1;
  for (int k = 0; k < n; ++k)
    if (var_is_array(vals[k])) return 1;
  return 0;
}

JIX_VPTR JIX_SubscriptGeneral(JIX_VPTR v, JIX_VPTR *top, int n, int mask, int *consumed, int byte_offsets) {
  int offsets[JIX_SUBSCR_MAX];
  const int total = value_offsets(n, mask, kGeneralBadMask, offsets);
  JIX_VPTR *vals = top - total + 1;
  JIX_ARRAY one;
  const JIX_ARRAY *arr = subscript_descriptor(v, &one, n);
  JIX_MEMINT mult = byte_offsets ? arr->elt_len : 1;

  if (mask == 0) {
    bool all_arrays = true;
    for (int k = 0; k < n; ++k) {
      refuse_struct_or_file(vals[k]);
      all_arrays = all_arrays && var_is_array(vals[k]);
    }
    if (all_arrays) return general_pairwise(v, arr, vals, n, consumed, mult);
  }
  if (any_null(vals, total)) {
    consume(consumed, vals, total);
    return nullptr;
  }

  SubscriptDim d[JIX_SUBSCR_MAX];
  JIX_MEMINT counts[JIX_SUBSCR_MAX];
  for (int k = 0; k < n; ++k) {
    resolve_subscript(subscript_form(mask, n, k), vals + offsets[k], arr, n, k, v, &d[k]);
    counts[k] = d[k].count;
  }

  JIX_VPTR result = nullptr;
  auto *r = reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempArray(JIX_TYP_LONG64, n, counts, 1, &result));
  // The Cartesian product, first subscript fastest, built in place: with c
  // entries present, entry j*c + l becomes entry l + mult*v(j), filled from
  // the end so that entries l are read before they are overwritten.
  r[0] = 0;
  JIX_MEMINT c = 1;
  const bool strict = strict_array_subscripts();
  for (int k = 0; k < n; ++k) {
    auto expand = [&](JIX_MEMINT j, JIX_MEMINT value) {
      const JIX_MEMINT add = mult * value;
      JIX_LONG64 *out = r + j * c;
      for (JIX_MEMINT l = c - 1; l >= 0; --l) out[l] = r[l] + add;
    };
    if (d[k].index) {
      JIX_VPTR copy;
      JIX_VPTR index = readable_index(d[k].index, &copy);
      const bool ok = for_each_index_backward(index, subscript_limit(arr, n, k), strict, expand);
      if (copy) JIX_Deltmp(copy);
      if (!ok) {
        JIX_Deltmp(result);
        out_of_range_index(v);
      }
    } else {
      for (JIX_MEMINT j = d[k].count - 1; j >= 0; --j) expand(j, d[k].start + j * d[k].stride);
    }
    c *= d[k].count;
    mult *= subscript_limit(arr, n, k);
  }
  consume(consumed, vals, total);
  return result;
}

JIX_VPTR JIX_SubscriptExtractRange(JIX_VPTR v, JIX_ARRAY *arr, UCHAR *data, int n, int mask, JIX_VPTR *top,
                                   int *consumed) {
  int offsets[JIX_SUBSCR_MAX];
  const int total = value_offsets(n, mask, kExtractBadMask, offsets);
  JIX_VPTR *vals = top - total + 1;
  if (any_null(vals, total)) {
    consume(consumed, vals, total);
    if (is_temp(v)) JIX_Deltmp(v);
    return JIX_GettmpNULL();
  }
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);  // its data is on a file

  SubscriptDim d[JIX_SUBSCR_MAX];
  for (int k = n - 1; k >= 0; --k) {
    const int form = subscript_form(mask, n, k);
    JIX_VPTR *pv = vals + offsets[k];
    if (form == JIX_SUBSCR_EXPR && var_is_array(pv[0])) {
      if (consumed) *consumed = 0;
      return nullptr;
    }
    if (!subscript_bounds(form, pv, subscript_limit(arr, n, k), v, &d[k])) {
      if (form == JIX_SUBSCR_EXPR) JIX_Message(JIX_M_BADARRSUB, MSG_LONGJMP, JIX_VarName(v), JIX_VarName(pv[0]));
      JIX_Message(JIX_M_ILLGL_RANGE, MSG_LONGJMP, JIX_VarName(v));
    }
  }
  consume(consumed, vals, total);

  JIX_MEMINT counts[JIX_SUBSCR_MAX];
  JIX_MEMINT n_out = 1;
  for (int k = 0; k < n; ++k) n_out *= (counts[k] = d[k].count);
  JIX_VPTR result = nullptr;
  JIX_STRUCT_DEF *sdef = var_sdef(v);
  auto *out = reinterpret_cast<UCHAR *>(sdef ? JIX_MakeTempStruct(sdef, n, counts, &result, 0)
                                             : JIX_MakeTempArray(v->type, n, counts, 1, &result));
  if (v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN)) result->flags |= JIX_VAR_BOOLEAN;
  copy_block(out, data, arr, d, n);
  own_copied_elements(v->type, sdef, out, n_out);
  if (v->type == JIX_TYP_STRING) result->flags |= JIX_VAR_DYNAMIC;
  if (is_temp(v)) JIX_Deltmp(v);
  return result;
}

void JIX_SubscriptOverloadArgs(JIX_VPTR obj, int n, int mask, JIX_VPTR *top, int *consumed, JIX_VPTR *is_range,
                               JIX_VPTR *args) {
  JIX_LONG flags[JIX_SUBSCR_MAX] = {};
  overload_args(obj, n, mask, top, consumed, flags, args);
  JIX_MEMINT count = n;
  auto *f = reinterpret_cast<JIX_LONG *>(JIX_MakeTempArray(JIX_TYP_LONG, 1, &count, 1, is_range));
  std::memcpy(f, flags, sizeof(JIX_LONG) * static_cast<size_t>(n));
}

JIX_VPTR JIX_SubscriptOverloadBrackets(JIX_VPTR obj, int n, int mask, JIX_VPTR *top, int *consumed, JIX_VPTR value) {
  // A bracket method of the core's own (a LIST's, a HASH's) takes its range
  // flags from a vector on the stack; any other (compiled, or a module's)
  // gets a temporary of its own, which it may keep or change.
  static JIX_IDENT *const left = JIX_IdentHash("_OVERLOADBRACKETSLEFTSIDE", 0, 0, MSG_LONGJMP, nullptr);
  static JIX_IDENT *const right = JIX_IdentHash("_OVERLOADBRACKETSRIGHTSIDE", 0, 0, MSG_LONGJMP, nullptr);
  JIX_IDENT *const method = value ? left : right;
  const JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, obj);
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  const JIX_SYSFUN_DEF2 *own = hv && (hv->flags & JIX_HV_OBJ) ? obj_builtin_method(hv, method, value == nullptr)
                                                              : nullptr;
  const bool builtin = own && (own->flags & JIX_SYSFUN_DEF_F_CORE);

  JIX_VPTR subs[JIX_SUBSCR_MAX];
  JIX_LONG made[JIX_SUBSCR_MAX] = {};
  overload_args(obj, n, mask, top, consumed, made, subs);
  BorrowedVector flags_here;
  JIX_VPTR is_range = flags_here.make(JIX_TYP_LONG, sizeof(JIX_LONG), made, n);
  if (!builtin) {
    JIX_MEMINT count = n;
    auto *f = reinterpret_cast<JIX_LONG *>(JIX_MakeTempArray(JIX_TYP_LONG, 1, &count, 1, &is_range));
    std::memcpy(f, made, sizeof(JIX_LONG) * static_cast<size_t>(n));
  }

  JIX_VPTR argv[JIX_SUBSCR_MAX + 3];
  int argc = 0;
  if (value) {
    argv[argc++] = obj;
    argv[argc++] = value;
  }
  argv[argc++] = is_range;
  for (int k = 0; k < n; ++k) argv[argc++] = subs[k];

  // The method must not free its arguments: their temporary flags are
  // cleared for the call and restored afterwards, also when it unwinds.
  struct TempFlags {
    JIX_VPTR *vars;
    int n;
    UCHAR saved[JIX_SUBSCR_MAX + 1];
    TempFlags(JIX_VPTR *v, int count) : vars(v), n(count) {
      for (int i = 0; i < n; ++i) {
        saved[i] = vars[i]->flags & JIX_VAR_TEMP;
        vars[i]->flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);
      }
    }
    ~TempFlags() {
      for (int i = 0; i < n; ++i) vars[i]->flags |= saved[i];
    }
  };
  // What this routine made goes also when the method unwinds; the values of
  // the statement are then left to the interpreter's cleanup.
  auto free_made = [&] {
    for (int k = 0; k < n; ++k)
      if (made[k]) JIX_Deltmp(subs[k]);
    if (!builtin) JIX_Deltmp(is_range);
  };
  JIX_VPTR result = value ? nullptr : JIX_Gettmp();
  try {
    TempFlags guard(argv + (value ? 2 : 0), n + 1);
    obj_call_method(method, id, result, argc, argv);
  } catch (...) {
    if (result) JIX_Deltmp(result);
    free_made();
    throw;
  }
  for (int k = 0; k < n; ++k)
    if (!made[k] && consumed && is_temp(subs[k])) JIX_Deltmp(subs[k]);
  free_made();
  if (value && is_temp(value)) JIX_Deltmp(value);
  return result;
}

}  // extern "C"
