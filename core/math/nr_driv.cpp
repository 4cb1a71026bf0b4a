// Shared steps of the numerical-routine drivers.
#include "math/nr_driv.hpp"

#include <algorithm>
#include <cstring>

#include "runtime/values/copy.hpp"

namespace jix::nrdrv {

// Gives numerical-routine drivers their argument checks, their choice of computation type and
// their working arrays. Temporaries made here are registered with the caller's Temps object, which
// deletes what it still holds when it is destroyed. A driver that passes a result on must
// therefore release it first, as give does before it moves the value into the caller's variable.
void check_shape(JIX_VPTR v, i64 size_a, i64 size_b, int kind, const char *name, i64 *n, i64 *m) {
  JIX_EzCheckMatrixShape(v, size_a, size_b, kind, name, n, m);
}

int select_type(std::initializer_list<int> allowed, bool double_given, int double_value,
                std::initializer_list<JIX_VPTR> args, bool complex_result) {
  // The mask is indexed by type code, so codes in allowed must lie in 0..15.
  UCHAR mask[16] = {};
  for (int t : allowed) mask[t] = 1;
  std::vector<JIX_VPTR> argv(args);
  return ez_select_type(mask, double_given, double_value, complex_result, complex_result,
                        static_cast<int>(argv.size()), argv.data());
}

Temps::~Temps() {
  for (JIX_VPTR v : held_) JIX_Deltmp(v);
}
JIX_VPTR Temps::own(JIX_VPTR v) {
  held_.push_back(v);
  return v;
}
// Gives up ownership without deleting. Releasing before a delete or a move keeps the destructor
// from deleting the same variable again; a value that is not held passes through unchanged.
JIX_VPTR Temps::release(JIX_VPTR v) {
  held_.erase(std::remove(held_.begin(), held_.end(), v), held_.end());
  return v;
}
void Temps::drop(JIX_VPTR v) { JIX_Deltmp(release(v)); }

JIX_VPTR make_array(int type, std::initializer_list<JIX_MEMINT> dims, Temps &t) {
  JIX_MEMINT d[JIX_MAX_ARRAY_DIM];
  int n = 0;
  for (JIX_MEMINT x : dims) d[n++] = x;
  JIX_VPTR out = nullptr;
  JIX_MakeTempArray(type, n, d, JIX_ARR_FILL_ZERO, &out);
  return t.own(out);
}

JIX_VPTR transposed(JIX_VPTR v, Temps &t) {
  const JIX_ARRAY *a = v->value.arr;
  // A 1-D array counts as d0 by 1 and becomes 1 by d0. In a 2 by 3 array, element [1, 0] at offset
  // 1 moves to offset 3.
  const JIX_MEMINT d0 = a->dim[0], d1 = a->n_dim > 1 ? a->dim[1] : 1, elt = a->elt_len;
  JIX_VPTR out = make_array(v->type, {d1, d0}, t);
  const UCHAR *src = a->data;
  UCHAR *dst = out->value.arr->data;
  // Element [i, j] of v becomes element [j, i].
  for (JIX_MEMINT j = 0; j < d1; ++j)
    for (JIX_MEMINT i = 0; i < d0; ++i) std::memcpy(dst + (i * d1 + j) * elt, src + (j * d0 + i) * elt, elt);
  return out;
}

JIX_VPTR converted(JIX_VPTR v, int type, Temps &t) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  // A result that is v itself still belongs to the caller and must not be registered for deletion.
  return c == v ? v : t.own(c);
}

JIX_VPTR working_copy(JIX_VPTR v, int type, bool transpose, Temps &t) {
  JIX_VPTR c = converted(v, type, t);
  if (transpose) {
    JIX_VPTR r = transposed(c, t);
    if (c != v) t.drop(c);
    return r;
  }
  if (c != v) return c;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    JIX_VPTR out = JIX_Gettmp();
    out->type = v->type;
    out->value = v->value;  // a number: the value itself
    return t.own(out);
  }
  const JIX_ARRAY *a = v->value.arr;
  JIX_VPTR out = nullptr;
  JIX_MEMINT d[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < a->n_dim; ++i) d[i] = a->dim[i];
  std::memcpy(JIX_MakeTempArray(type, a->n_dim, d, JIX_ARR_FILL_NONE, &out), a->data,
              static_cast<size_t>(a->arr_len));
  return t.own(out);
}

void give(JIX_VPTR work, JIX_VPTR dst, Temps &t) { JIX_VarCopy(t.release(work), dst); }

// Tests the type and the range of the elements, so repeated indices pass.
void JIX_nr_CheckPermutation(JIX_VPTR v, i64 lo, i64 hi) {
  if (v->flags & JIX_VAR_FILE) JIX_MessageVarError(JIX_M_NOFILE, v, MSG_LONGJMP);
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->type != JIX_TYP_LONG64) JIX_MessageVarError(JIX_M_ISHFT_BADTYPE, v, MSG_LONGJMP);
  const i64 *p = data<i64>(v);
  for (JIX_MEMINT i = 0, n = v->value.arr->n_elts; i < n; ++i)
    if (p[i] < lo || p[i] > hi) JIX_MessageVarError(JIX_M_ILLGL_SUBS, v, MSG_LONGJMP);
}

}  // namespace jix::nrdrv

namespace jix::nrdrv {
const JIX_KW_ITEM kDoubleOnly[] = {JIX_NR_KW_DOUBLE(DoubleKw), JIX_NR_KW_END};
}  // namespace jix::nrdrv
