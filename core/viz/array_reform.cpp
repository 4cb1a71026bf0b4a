// REFORM: the same elements under new dimensions. An expression's array is
// given its new dimensions where it lies, and so is a named variable's with
// /OVERWRITE; otherwise the elements are copied into a new array.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/routines/sysrtn.hpp"
#include "viz/array_routines.hpp"
#include "viz/array_work.hpp"

namespace jix {

namespace {

struct ReformKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int overwrite;
};

const JIX_KW_ITEM kReformKw[] = {
    {"OVERWRITE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ReformKw, overwrite)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The new dimensions of v: the arguments' (one array or one per argument),
// whose product must be v's element count, or without arguments v's own
// less those of size 1.
int new_dims(JIX_VPTR v, int argc, JIX_VPTR argv[], JIX_MEMINT *dim) {
  const JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  int nd = 0;
  if (argc == 0) {
    if (v->flags & JIX_VAR_ARRAY)
      for (int i = 0; i < v->value.arr->n_dim; ++i)
        if (v->value.arr->dim[i] != 1) dim[nd++] = v->value.arr->dim[i];
    if (nd == 0) dim[nd++] = 1;
    return nd;
  }
  JIX_GetDimsFromArgs(argc, argv, &nd, dim);
  JIX_MEMINT product = 1;
  for (int i = 0; i < nd; ++i) {
    if (dim[i] < 1) JIX_Message(JIX_M_BADARRDIM, MSG_LONGJMP);
    if (__builtin_mul_overflow(product, dim[i], &product)) product = -1;
    if (product < 0) break;
  }
  if (product != n) JIX_Message(JIX_M_REFORM_BAD_SUBS, MSG_LONGJMP, JIX_VarName(v));
  return nd;
}

}  // namespace

JIX_VPTR fn_reform(int argc, JIX_VPTR argv[], char *argk) {
  auto &&[kw, plain, n_plain] = KwArgs<ReformKw>(argc, argv, argk, kReformKw, 1, 1);
  JIX_VPTR v = plain[0];
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM];
  const int nd = new_dims(v, n_plain - 1, plain.data() + 1, dim);

  // In place: an expression, or a named variable under /OVERWRITE.
  const bool named = !(v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY));
  JIX_VPTR out = nullptr;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    out = JIX_VarScalarToArray(v, kw.overwrite && named);
  } else if (!named && (v->flags & JIX_VAR_TEMP)) {
    out = v;
  } else if (kw.overwrite && named) {
    out = v;
  } else {
    const JIX_ARRAY *a = v->value.arr;
    JIX_STRUCT_DEF *sdef = v->type == JIX_TYP_STRUCT ? v->value.s.sdef : nullptr;
    char *data = JIX_VarMakeTempFromTemplate(v, v->type, sdef, &out, 0);
    std::memcpy(data, a->data, size_t(a->arr_len));
    own_copied_elements(v->type, sdef, data, a->n_elts);
  }
  JIX_ARRAY *a = out->value.arr;
  a->n_dim = static_cast<UCHAR>(nd);
  for (int i = 0; i < JIX_MAX_ARRAY_DIM; ++i) a->dim[i] = i < nd ? dim[i] : 1;
  return out;
}

}  // namespace jix
