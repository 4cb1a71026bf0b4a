// Subscripted assignment: V[subscripts] = E stores E into the selected
// elements of V in place. V keeps its type, dimensions and structure
// definition; E is converted to fit (a boolean BYTE V takes E's truth
// values). Stores run on the calling thread in index order, so that the last
// of repeated indices wins.
#include "viz/assign.hpp"

#include <cstring>

#include "runtime/values/types.hpp"
#include "viz/gather.hpp"
#include "viz/subscript.hpp"

namespace jix {

namespace {

// Frees the converted copy of the value when one was made.
struct Converted {
  JIX_VPTR value;
  JIX_VPTR original;
  ~Converted() {
    if (value != original) JIX_Deltmp(value);
  }
};

}  // namespace

JIX_VPTR assign_fit_value(JIX_VPTR v, JIX_VPTR e) {
  if (e->flags & JIX_VAR_FILE) JIX_VarEnsureSimple(e);  // a file variable has no value in memory
  if (v->type == JIX_TYP_STRUCT) {
    const bool same = e->type == JIX_TYP_STRUCT &&
                      (e->value.s.sdef == v->value.s.sdef || JIX_StructDefEqual(e->value.s.sdef, v->value.s.sdef));
    if (!same) JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, JIX_VarName(v), JIX_VarName(e));
    return e;
  }
  if (v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN)) {
    JIX_VPTR argv[1] = {e};
    return JIX_boolean(1, argv, nullptr);
  }
  if (e->type != v->type) return JIX_VarTypeConvert(e, v->type);
  return e;
}

namespace {

// Element k of a row of count elements every step bytes, from one source
// element (each false) or from the next of a run: words of 1, 2, 4 and 8
// bytes move as words, other plain elements as bytes.
template <size_t W>
void store_row(UCHAR *dst, JIX_MEMINT step, JIX_MEMINT count, const UCHAR *src, bool each, JIX_MEMINT elt) {
  const size_t n = W ? W : static_cast<size_t>(elt);
  if (!each && step == static_cast<JIX_MEMINT>(n) && W == 1) {
    std::memset(dst, *src, static_cast<size_t>(count));
    return;
  }
  UCHAR word[W ? W : 1];
  if constexpr (W != 0) {
    std::memcpy(word, src, W);
    if (!each) {
      // One value: four stores a turn.
      JIX_MEMINT k = 0;
      for (; k + 4 <= count; k += 4, dst += 4 * step) {
        std::memcpy(dst, word, W);
        std::memcpy(dst + step, word, W);
        std::memcpy(dst + 2 * step, word, W);
        std::memcpy(dst + 3 * step, word, W);
      }
      for (; k < count; ++k, dst += step) std::memcpy(dst, word, W);
      return;
    }
  }
  for (JIX_MEMINT k = 0; k < count; ++k, dst += step) {
    const UCHAR *from = each ? src + k * static_cast<JIX_MEMINT>(n) : src;
    if constexpr (W != 0) {
      if (each) std::memcpy(word, from, W);
      std::memcpy(dst, word, W);
    } else {
      std::memmove(dst, from, n);
    }
  }
}

void store_plain_row(UCHAR *dst, JIX_MEMINT step, JIX_MEMINT count, const UCHAR *src, bool each, JIX_MEMINT elt) {
  switch (elt) {
    case 1: store_row<1>(dst, step, count, src, each, elt); return;
    case 2: store_row<2>(dst, step, count, src, each, elt); return;
    case 4: store_row<4>(dst, step, count, src, each, elt); return;
    case 8: store_row<8>(dst, step, count, src, each, elt); return;
    default: store_row<0>(dst, step, count, src, each, elt);
  }
}

}  // namespace

bool subscript_assign_ranges(JIX_VPTR v, JIX_VPTR value, JIX_VPTR *top, int n, int mask, int *consumed) {
  if (v->type == JIX_TYP_UNDEF || (v->flags & JIX_VAR_FILE)) return false;
  SubscriptDim d[JIX_SUBSCR_MAX];
  if (!subscript_ranges(v, top, n, mask, consumed, d)) return false;
  {
    Converted e{assign_fit_value(v, value), value};
    const VarData target = var_data(v);
    const VarData source = var_data(e.value);
    JIX_MEMINT m = 1;
    for (int k = 0; k < n; ++k) m *= d[k].count;
    if (source.n != 1 && source.n != m) JIX_Message(JIX_M_BAD_SUBS_ARRAY, MSG_LONGJMP, JIX_VarName(v));
    const bool each = source.n != 1;
    const JIX_MEMINT elt = target.elt_len;
    // In the order of the indices the general route would build.
    JIX_ARRAY one;
    const int type = v->type;
    JIX_STRUCT_DEF *sdef = var_sdef(v);
    const UCHAR *src = source.data;
    for_each_range_row(target.data, subscript_descriptor(v, &one, n), d, n,
                       [&](UCHAR *row, JIX_MEMINT step, JIX_MEMINT count) {
                         if (has_resources(type)) {
                           for (JIX_MEMINT k = 0; k < count; ++k, row += step)
                             store_elements(type, sdef, elt, row, each ? src + k * elt : src, 1);
                         } else {
                           store_plain_row(row, step, count, src, each, elt);
                         }
                         if (each) src += count * elt;
                       });
    if (type == JIX_TYP_STRING) v->flags |= JIX_VAR_DYNAMIC;
  }
  if (value->flags & JIX_VAR_TEMP) JIX_Deltmp(value);
  return true;
}

void subscript_assign_scalars(JIX_VPTR v, JIX_VPTR value, JIX_VPTR *top, int n, int *consumed) {
  JIX_MEMINT start[JIX_SUBSCR_MAX];
  const JIX_MEMINT element = subscript_scalar_element(v, top, n, start, consumed);
  const VarData target = var_data(v);
  JIX_SubscriptAssignList(v, value, start, n, target.data + element * target.elt_len);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_SubscriptAssign(JIX_VPTR v, JIX_VPTR index, JIX_VPTR value, int clip) {
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
  check_index_variable(index);

  {
    Converted e{assign_fit_value(v, value), value};
    const VarData target = var_data(v);
    const VarData source = var_data(e.value);
    const JIX_MEMINT m = index->value.arr->n_elts;
    if (source.n != 1 && source.n != m) JIX_Message(JIX_M_BAD_SUBS_ARRAY, MSG_LONGJMP, JIX_VarName(v));

    int error = 0;
    scatter_kernel_for(index->type, v->type)(v, target.data, target.elt_len, index, m, clip, target.n,
                                             strict_array_subscripts(), source.data, source.n == 1, &error);
    if (error) JIX_Message(JIX_M_ILLGL_ARRSUBS, MSG_LONGJMP, JIX_VarName(v));
  }
  if (value->flags & JIX_VAR_TEMP) JIX_Deltmp(value);
}

void JIX_SubscriptAssignList(JIX_VPTR v, JIX_VPTR value, JIX_MEMINT *start, int n, UCHAR *addr) {
  Converted e{assign_fit_value(v, value), value};
  const VarData target = var_data(v);
  const VarData source = var_data(e.value);
  const JIX_ARRAY *vdim = (v->flags & JIX_VAR_ARRAY) ? v->value.arr : nullptr;
  const JIX_ARRAY *edim = (e.value->flags & JIX_VAR_ARRAY) ? e.value->value.arr : nullptr;

  // Extent of the block and the byte step of V along each subscript.
  JIX_MEMINT extent[JIX_SUBSCR_MAX];
  JIX_MEMINT step[JIX_SUBSCR_MAX];
  JIX_MEMINT dim_bytes = target.elt_len;
  for (int k = 0; k < n; ++k) {
    JIX_MEMINT t, s;
    if (n == 1) {
      t = target.n;
      s = source.n;
    } else {
      t = vdim && k < vdim->n_dim ? vdim->dim[k] : 1;
      s = edim && k < edim->n_dim ? edim->dim[k] : 1;
    }
    if (start[k] < 0 || start[k] + s > t) JIX_Message(JIX_M_ILLGL_SUBS, MSG_LONGJMP, JIX_VarName(v));
    extent[k] = s;
    step[k] = dim_bytes;
    dim_bytes *= t;
  }

  const int type = v->type;
  JIX_STRUCT_DEF *sdef = var_sdef(v);
  if (n == 1) {
    store_elements(type, sdef, target.elt_len, addr, source.data, source.n);
    if (type == JIX_TYP_STRING) v->flags |= JIX_VAR_DYNAMIC;
    return;
  }
  // Row by row: a row is E's first dimension; an odometer over the other
  // subscripts moves the destination, the source simply advances a row.
  const JIX_MEMINT row_bytes = extent[0] * target.elt_len;
  const UCHAR *src = source.data;
  UCHAR *row = addr;
  JIX_MEMINT ctr[JIX_SUBSCR_MAX] = {};
  for (;;) {
    store_elements(type, sdef, target.elt_len, row, src, extent[0]);
    src += row_bytes;
    int k = 1;
    for (; k < n; ++k) {
      if (++ctr[k] < extent[k]) {
        row += step[k];
        break;
      }
      row -= step[k] * (extent[k] - 1);
      ctr[k] = 0;
    }
    if (k >= n) break;
  }
  if (type == JIX_TYP_STRING) v->flags |= JIX_VAR_DYNAMIC;
}

}  // extern "C"
