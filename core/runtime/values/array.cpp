// Array descriptors. JIX_MakeArray makes the 128-byte header and, for a
// variable, the data in the same block: header (ending with the guard word),
// data, padding to a multiple of 8, and a second guard word, so that a free
// finds writes past either end.
#include "runtime/values/array.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "export/jix_scalar.h"
#include "runtime/structs/struct.hpp"
#include "runtime/values/types.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Factors below this never overflow a signed 64-bit product of two; from it
// on the product is tested in double precision against 2^63.
constexpr JIX_MEMINT kOverflowFactor = 3037000448;  // 0xB504F300, just below sqrt(2^63)
constexpr double kTwoTo63 = 9223372036854775808.0;

// What an array that cannot be had asked for: its dimensions and its bytes.
std::string purpose(int n_dim, const JIX_MEMINT *dim, size_t bytes) {
  std::string text = "to make array of ";
  for (int i = 0; i < n_dim; ++i) text += (i ? " x " : "") + std::to_string(dim[i]);
  text += n_dim == 1 && dim[0] == 1 ? " element, " : " elements, ";
  return text + std::to_string(bytes) + " bytes";
}

// Reports a message that takes no variable with action into es (or raises it
// without es).
template <class... Args> void report(int code, int action, JIX_ERRSTATE *es, Args... args) {
  if (es)
    JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, action, es, args...);
  else
    JIX_Message(code, action, args...);
}

bool product_overflows(JIX_MEMINT product, JIX_MEMINT factor) {
  return std::max(product, factor) >= kOverflowFactor &&
         static_cast<double>(product) * static_cast<double>(factor) >= kTwoTo63;
}

bool check_dims(int n_dim, const JIX_MEMINT *dim, JIX_MEMINT elt_len, JIX_MEMINT *n_elts, JIX_MEMINT *arr_len,
                int action, JIX_ERRSTATE *es) {
  if (n_dim < 1 || n_dim > JIX_MAX_ARRAY_DIM) {
    report(JIX_M_BADARRDNUM, action, es, JIX_MAX_ARRAY_DIM);
    return false;
  }
  JIX_MEMINT product = 1;
  for (int i = n_dim - 1; i >= 0; --i) {
    if (dim[i] <= 0) {
      report(JIX_M_BADARRDIM, action, es);
      return false;
    }
    if (product_overflows(product, dim[i])) {
      report(JIX_M_ARRAY_TOOMANYELTS, action, es);
      return false;
    }
    product *= dim[i];
  }
  if (product_overflows(product, elt_len)) {
    report(JIX_M_ARRAY_TOOMANYELTS, action, es);
    return false;
  }
  *n_elts = product;
  *arr_len = product * elt_len;
  return true;
}

size_t round_up8(JIX_MEMINT n) { return static_cast<size_t>((static_cast<JIX_UMEMINT>(n) + 7) & ~JIX_UMEMINT{7}); }

JIX_ARRAY *make_array(int n_dim, JIX_MEMINT *dim, JIX_VPTR var, JIX_MEMINT elt_len, bool drop_ones, int action,
                      JIX_ERRSTATE *es) {
  UCHAR type = 0, flags = 0;
  if (var) {
    // A failure below leaves var undefined rather than with its old kind.
    type = var->type;
    flags = var->flags;
    var->type = JIX_TYP_UNDEF;
    var->flags = 0;
    var->flags2 = 0;
  }
  if (drop_ones)
    while (n_dim > 1 && n_dim <= JIX_MAX_ARRAY_DIM && dim[n_dim - 1] == 1) n_dim--;
  JIX_MEMINT n_elts, arr_len;
  if (!check_dims(n_dim, dim, elt_len, &n_elts, &arr_len, action, es)) return nullptr;
  size_t bytes = JIX_ARRAY_HEADER_LENGTH;
  if (var) bytes += round_up8(arr_len) + sizeof(JIX_ULONG64);
  auto *block = static_cast<UCHAR *>(JIX_MemAllocQuiet(bytes));
  if (!block) {
    const int err = errno;
    const std::string what = purpose(n_dim, dim, static_cast<size_t>(arr_len));
    JIX_MessageSyscode2(JIX_M_CNTGETMEM, JIX_MSG_SYSCODE_ERRNO, err, es ? action : MSG_LONGJMP, es, what.c_str());
    return nullptr;
  }
  auto *a = reinterpret_cast<JIX_ARRAY *>(block);
  a->guard = JIX_ARRAY_GUARD;
  a->data = nullptr;
  if (var) {
    a->data = block + JIX_ARRAY_HEADER_LENGTH;
    const JIX_ULONG64 guard = JIX_ARRAY_GUARD;
    std::memcpy(a->data + round_up8(arr_len), &guard, sizeof guard);
  }
  a->arr_len = arr_len;
  a->n_elts = n_elts;
  a->n_dim = static_cast<UCHAR>(n_dim);
  a->elt_len = elt_len;
  a->free_cb = nullptr;
  a->flags = 0;
  a->file_unit = 0;  // set by a file variable's maker only
  a->offset = 0;
  std::copy(dim, dim + n_dim, a->dim);
  std::fill(a->dim + n_dim, a->dim + JIX_MAX_ARRAY_DIM, JIX_MEMINT{1});
  if (var) {
    // Null heap identifiers and empty strings, so that the array can be
    // freed before its maker fills it.
    if (type_is_heap(type) || type == JIX_TYP_STRING) std::memset(a->data, 0, static_cast<size_t>(arr_len));
    var->value.arr = a;
    var->type = type;
    var->flags = static_cast<UCHAR>(flags | JIX_VAR_ARRAY | JIX_VAR_DYNAMIC);
  }
  return a;
}

// A descriptor without data for file variables and imported arrays, made for
// temporary t; t goes back to the pool when it cannot be made.
JIX_ARRAY *make_descriptor_for(JIX_VPTR t, int n_dim, JIX_MEMINT *dim, JIX_MEMINT elt_len) {
  try {
    return make_array(n_dim, dim, nullptr, elt_len, true, MSG_LONGJMP, nullptr);
  } catch (...) {
    JIX_Freetmp(t);
    throw;
  }
}

}  // namespace

JIX_VPTR fn_assoc(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int packed;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"PACKED", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), packed)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[3];
  argc = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  const int unit = JIX_LongScalar(plain[0]);
  JIX_VPTR model = plain[1];
  if (var_is_scalar(model)) var_error(JIX_M_NOSCALAR, model, MSG_LONGJMP);
  constexpr int kNoFileData = (1 << JIX_TYP_STRING) | (1 << JIX_TYP_PTR) | (1 << JIX_TYP_OBJREF);
  int found = 0;
  if (JIX_VarContainsType(model, kNoFileData, &found)) var_error(type_contains_msg(found), model, MSG_LONGJMP);
  JIX_FILEINT offset = 0;
  if (argc == 3) {
    offset = JIX_FILEINTScalar(plain[2]);
    if (offset < 0) var_error(JIX_M_NEGASSOCOFF, plain[2], MSG_LONGJMP);
  }
  JIX_VPTR t = JIX_Gettmp();
  t->type = model->type;
  constexpr int kAccessOpen = 1;
  try {
    JIX_FileEnsureStatus(MSG_IO_LONGJMP, unit, kAccessOpen);
  } catch (...) {
    JIX_Freetmp(t);
    throw;
  }
  const JIX_ARRAY *shape = model->value.arr;
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  std::copy(shape->dim, shape->dim + JIX_MAX_ARRAY_DIM, dims);
  JIX_ARRAY *a = make_descriptor_for(t, shape->n_dim, dims, shape->elt_len);
  a->flags = offset ? (JIX_ARR_FILE | JIX_ARR_FILE_OFFSET) : JIX_ARR_FILE;
  a->file_unit = static_cast<int16_t>(unit);
  a->data = reinterpret_cast<UCHAR *>(static_cast<JIX_PTRINT>(offset));
  a->offset = offset;
  t->value.arr = a;
  if (model->flags & JIX_VAR_STRUCT) {
    if (kw.packed) a->flags |= JIX_ARR_PACKED;
    t->flags |= JIX_VAR_STRUCT;
    t->value.s.sdef = model->value.s.sdef;
    struct_def_add_ref(t->value.s.sdef);
  }
  t->flags |= JIX_VAR_FILE | JIX_VAR_DYNAMIC;
  if (kw._jix_kw_free) JIX_KWFree();
  return t;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_ARRAY *JIX_MakeArray(int n_dim, JIX_MEMINT *dim, JIX_VPTR var, JIX_MEMINT elt_len) {
  return make_array(n_dim, dim, var, elt_len, true, MSG_LONGJMP, nullptr);
}

JIX_ARRAY *JIX_MakeArrayErrstate(int n_dim, JIX_MEMINT *dim, JIX_VPTR var, JIX_MEMINT elt_len, int drop_ones,
                                 int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  return make_array(n_dim, dim, var, elt_len, drop_ones != 0, action, errstate ? errstate : &local);
}

int JIX_ArrayCheckDims(int n_dim, JIX_MEMINT *dim, JIX_MEMINT elt_len, JIX_MEMINT *n_elts, JIX_MEMINT *arr_len) {
  return check_dims(n_dim, dim, elt_len, n_elts, arr_len, MSG_LONGJMP, nullptr);
}

int JIX_ArrayCheckDimsErrstate(int n_dim, JIX_MEMINT *dim, JIX_MEMINT elt_len, JIX_MEMINT *n_elts,
                               JIX_MEMINT *arr_len, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  return check_dims(n_dim, dim, elt_len, n_elts, arr_len, action, errstate ? errstate : &local);
}

JIX_VPTR JIX_ImportArray(int n_dim, JIX_MEMINT *dim, int type, UCHAR *data, JIX_ARRAY_FREE_CB free_cb,
                         JIX_STRUCT_DEF *sdef) {
  if (!type_code_valid(type) || type == JIX_TYP_UNDEF)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown type in JIX_ImportArray()");
  JIX_VPTR t = JIX_Gettmp();
  t->type = static_cast<UCHAR>(type);
  JIX_MEMINT elt_len = type == JIX_TYP_STRUCT ? struct_def_length(sdef) : type_size(type);
  JIX_ARRAY *a = make_descriptor_for(t, n_dim, dim, elt_len);
  a->flags = JIX_ARR_IMPORTED;
  a->data = data;
  a->free_cb = free_cb;
  t->value.arr = a;
  t->flags |= JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  if (type == JIX_TYP_STRUCT) {
    t->flags |= JIX_VAR_STRUCT;
    t->value.s.sdef = sdef;
    struct_def_add_ref(sdef);
  } else if (type_is_heap(type)) {
    JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(data), a->n_elts);
  }
  return t;
}

JIX_VPTR JIX_ImportNamedArray(const char *name, int n_dim, JIX_MEMINT *dim, int type, UCHAR *data,
                              JIX_ARRAY_FREE_CB free_cb, JIX_STRUCT_DEF *sdef) {
  JIX_VPTR v = JIX_FindNamedVariable(name, 1);
  if (!v) return nullptr;
  JIX_VarCopy(JIX_ImportArray(n_dim, dim, type, data, free_cb, sdef), v);
  return v;
}

void JIX_GetDimsFromArgs(int argc, JIX_VPTR argv[], int *n_dim, JIX_MEMINT *dim) {
  // The count is checked before anything is stored, for both forms: dim has
  // room for JIX_MAX_ARRAY_DIM entries and no more.
  if (argc == 1 && (argv[0]->flags & JIX_VAR_ARRAY)) {
    JIX_MEMINT n = argv[0]->value.arr->n_elts;
    if (n > JIX_MAX_ARRAY_DIM) JIX_Message(JIX_M_BADARRDNUM, MSG_LONGJMP, JIX_MAX_ARRAY_DIM);
    JIX_VPTR c = JIX_VarTypeConvert(argv[0], JIX_TYP_LONG64);
    std::memcpy(dim, c->value.arr->data, static_cast<size_t>(n) * sizeof(JIX_MEMINT));
    if (c != argv[0]) JIX_Deltmp(c);
    *n_dim = static_cast<int>(n);
    return;
  }
  if (argc < 1 || argc > JIX_MAX_ARRAY_DIM) JIX_Message(JIX_M_BADARRDNUM, MSG_LONGJMP, JIX_MAX_ARRAY_DIM);
  for (int i = 0; i < argc; ++i) dim[i] = JIX_MEMINTScalar(argv[i]);
  *n_dim = argc;
}

}  // extern "C"
