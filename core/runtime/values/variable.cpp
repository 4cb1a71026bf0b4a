// Variable services: freeing a variable's value, access to its data and
// string contents, type checks and their messages, truth values, shapes,
// whole-variable conversion and TEMPORARY.
#include "runtime/values/variable.hpp"

#include <array>
#include <cstring>
#include <string>

#include "export/jix_scalar.h"
#include "runtime/memory/tmpvar.hpp"
#include "runtime/values/convert.hpp"
#include "runtime/values/types.hpp"
#include "viz/convert.hpp"
#include "viz/oper_overload.hpp"

namespace jix {
namespace {

constexpr int kMaxIdentLength = 1000;
// Longer than the identifier limit, so a text of 1500 characters is quoted whole in the too-long
// message, while one of 3000 is cut to 1948.
constexpr size_t kMaxQuotedLength = 1948;

// Message of a type that is not allowed, and of a value that contains it, by
// type code.
const std::array<int, JIX_NUM_TYPES> kNotAllowed = {JIX_M_UNDEFVAR, JIX_M_NOINT,     JIX_M_NOINT,     JIX_M_NOINT,
                                                    JIX_M_NOFLOAT,  JIX_M_NOFLOAT,   JIX_M_NOCOMPLEX, JIX_M_NOSTRING,
                                                    JIX_M_NOSTRUCT, JIX_M_NOCOMPLEX, JIX_M_NOPTR,     JIX_M_NOOBJREF,
                                                    JIX_M_NOINT,    JIX_M_NOINT,     JIX_M_NOINT,     JIX_M_NOINT};
const std::array<int, JIX_NUM_TYPES> kContains = {
    JIX_M_UNDEFVAR,    JIX_M_NOCON_INT,     JIX_M_NOCON_INT,     JIX_M_NOCON_INT,
    JIX_M_NOCON_FLOAT, JIX_M_NOCON_FLOAT,   JIX_M_NOCON_COMPLEX, JIX_M_NOCON_STRING,
    JIX_M_NOSTRUCT,    JIX_M_NOCON_COMPLEX, JIX_M_NOCON_PTR,     JIX_M_NOCON_OBJREF,
    JIX_M_NOINT,       JIX_M_NOINT,         JIX_M_NOINT,         JIX_M_NOINT};

bool is_file(const JIX_VARIABLE *v) { return v->flags & JIX_VAR_FILE; }

void check_defined(JIX_VPTR v) {
  if (v->type == JIX_TYP_UNDEF) var_error(JIX_M_UNDEFVAR, v, MSG_LONGJMP);
}

// A scalar or a one-element array; file variables and longer arrays raise.
void check_one_element(JIX_VPTR v) {
  if (is_file(v)) var_error(JIX_M_NOFILE, v, MSG_LONGJMP);
  if ((v->flags & JIX_VAR_ARRAY) && v->value.arr->n_elts != 1) var_error(JIX_M_NOT1ELT, v, MSG_LONGJMP);
}

// Does not look at the type, so callers establish that v is a STRING first. The result points into
// v or its array and lasts no longer than that value.
JIX_STRING *first_string(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(v->value.arr->data) : &v->value.str;
}

// A scalar's bytes lie inside the variable itself, so this pointer goes stale when the variable is
// reassigned or freed, not only when an array is released.
UCHAR *value_data(JIX_VPTR v) {
  return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
}

JIX_MEMINT element_count(JIX_VPTR v) { return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1; }

// The first tag template (searched depth first) of a definition whose type is
// in mask; structure tags themselves match when mask asks for structures.
bool struct_contains(JIX_STRUCT_DEF *sdef, int mask, int *type);

// The mask has one bit per type code: STRING is row 7 of the type table, so its bit is 1 << 7 =
// 128. A structure is searched only when the mask does not ask for structures; otherwise it
// matches at once. The found type is written on a match only, and type may be null.
bool contains(JIX_VPTR v, int mask, int *type) {
  if (v->type == JIX_TYP_STRUCT && !(mask & JIX_VAR_CONTAINS_STRUCT))
    return struct_contains(v->value.s.sdef, mask, type);
  if (!(mask & (1 << v->type))) return false;
  if (type) *type = v->type;
  return true;
}

// Works in turn with contains(): a tag that is itself a structure comes back here with its own
// definition, so nested tags are searched before the next tag of this level.
bool struct_contains(JIX_STRUCT_DEF *sdef, int mask, int *type) {
  int n = JIX_StructNumTags(sdef);
  for (int i = 0; i < n; ++i) {
    JIX_VPTR tag = nullptr;
    JIX_StructTagInfoByIndex(sdef, i, MSG_LONGJMP, &tag);
    if (contains(tag, mask, type)) return true;
  }
  return false;
}

// Checks a descriptor's guard words before anything of it is released.
bool guards_intact(const JIX_ARRAY *a, bool trailing) {
  if (a->guard != JIX_ARRAY_GUARD) return false;
  if (!trailing) return true;
  JIX_ULONG64 tail;
  // The trailing guard sits at the next multiple of 8 after the data: an arr_len of 13 gives (13 +
  // 7) & ~7 = 16, and 16 stays 16. It is read with memcpy, which needs no alignment of the data
  // pointer.
  auto rounded = static_cast<size_t>((static_cast<JIX_UMEMINT>(a->arr_len) + 7) & ~JIX_UMEMINT{7});
  std::memcpy(&tail, a->data + rounded, sizeof tail);
  return tail == JIX_ARRAY_GUARD;
}

// The steps of JIX_Delvar and JIX_DelvarErrstate. With es, each failure is
// reported with MSG_SUPPRESS into es and the remaining steps still run;
// false when any failed.
bool delvar(JIX_VPTR v, JIX_ERRSTATE *es) {
  bool ok = true;
  const int action = es ? MSG_SUPPRESS : MSG_LONGJMP;
  // References are dropped while the value is still in place, because the identifiers are read
  // from it. A file variable of heap type is refused before anything has changed. Heap identifiers
  // inside structures are handled further down, where the definition is at hand.
  if (type_is_heap(v->type)) {
    if (is_file(v)) {
      var_error_errstate(JIX_M_NOFILE, v, action, es);
      return false;
    }
    if (v->flags & JIX_VAR_ARRAY)
      JIX_HeapDecrRefCount(reinterpret_cast<JIX_HVID *>(v->value.arr->data), v->value.arr->n_elts);
    else
      JIX_HeapDecrRefCount(&v->value.hvid, 1);
  }
  // The value is saved and the variable made undefined before any memory is released. If a later
  // step jumps out with an error, v no longer presents itself as owner of memory that may be
  // partly freed.
  const UCHAR flags = v->flags;
  const int type = v->type;
  const JIX_ALLTYPES value = v->value;
  v->type = JIX_TYP_UNDEF;
  v->flags = 0;
  v->flags2 = 0;
  // Without JIX_VAR_DYNAMIC the variable owns no memory, so plain numeric scalars and borrowed
  // arrays end here. Code that stores an owned string or array must set the flag, or its memory is
  // never released.
  if (!(flags & JIX_VAR_DYNAMIC)) return true;

  JIX_STRUCT_DEF *sdef = (flags & JIX_VAR_STRUCT) ? value.s.sdef : nullptr;
  // Only the definition and the descriptor are released for a file variable. Its descriptor is
  // checked by the leading guard alone, as there is no data block in memory to follow to a
  // trailing one.
  if (flags & JIX_VAR_FILE) {
    if (sdef && !JIX_StructDefRelease(sdef, action, es)) ok = false;
    if (value.arr->guard != JIX_ARRAY_GUARD) {
      var_error_errstate(JIX_M_ARRDSCBAD, v, action, es);
      return false;
    }
    return JIX_MemFreeErrstate(value.arr, "from file variable descriptor", action, es) && ok;
  }
  if (flags & JIX_VAR_ARRAY) {
    JIX_ARRAY *a = value.arr;
    // The trailing guard is expected only behind data that was not imported; memory supplied from
    // outside need not have one.
    if (!guards_intact(a, !(a->flags & JIX_ARR_IMPORTED))) {
      var_error_errstate(JIX_M_ARRDSCBAD, v, action, es);
      return false;
    }
    // These fields are copied out because the descriptor is freed before the callback runs, and
    // the callback still needs the data pointer and its user data.
    UCHAR *data = a->data;
    const JIX_MEMINT n = a->n_elts;
    const JIX_ARRAY_FREE_CB cb = a->free_cb;
    const bool userdata_form = a->flags & JIX_ARR_CB_USERDATA;
    const JIX_FILEINT userdata = a->offset;
    // The definition goes last: the two calls before it use it to find the heap identifiers and
    // strings within each element.
    if (sdef) {
      JIX_StructHeapDecrRef(sdef, data, n);
      if (!JIX_StructFreeStrings(sdef, data, n, action, es)) ok = false;
      if (!JIX_StructDefRelease(sdef, action, es)) ok = false;
    } else if (type == JIX_TYP_STRING) {
      if (!JIX_StrDeleteErrstate(reinterpret_cast<JIX_STRING *>(data), n, action, es)) ok = false;
    }
    if (!JIX_MemFreeErrstate(a, "from array descriptor", action, es)) ok = false;
    if (data && cb) {
      // The flag tells which of two signatures the stored pointer really has. In the user-data
      // form the offset field carries the user data, and the callback has no way to report
      // failure.
      if (userdata_form) {
        reinterpret_cast<JIX_ARRAY_FREE_CB_USERDATA>(reinterpret_cast<void (*)()>(cb))(data, userdata);
      } else {
        // Starts as success, so a callback that never touches it counts as having succeeded.
        int cb_ok = 1;
        cb(data, &cb_ok, action, es);
        if (!cb_ok) ok = false;
      }
    }
    return ok;
  }
  if (type == JIX_TYP_STRING) {
    JIX_STRING str = value.str;
    if (!JIX_StrDeleteErrstate(&str, 1, action, es)) ok = false;
  }
  return ok;
}

// The truth of one element of the given type at data.
int element_is_true(JIX_VPTR v, int type, const UCHAR *data, int kind) {
  // By default an integer is true when its lowest bit is set, so 2 is false and 3 is true; with
  // JIX_VAR_ISTRUE_INT any nonzero value is true, and 2 becomes true as well. Floating, complex,
  // string and pointer values ignore this flag.
  const bool int_rule = kind & JIX_VAR_ISTRUE_INT;
  auto integer = [&](auto x) { return int_rule ? x != 0 : (x & 1) != 0; };
  // The argument only supplies the type to read; its value is overwritten.
  auto load = [&](auto x) {
    std::memcpy(&x, data, sizeof x);
    return x;
  };
  switch (type) {
    case JIX_TYP_UNDEF:
      if (kind & JIX_VAR_ISTRUE_UNDEF_ERR) var_error(JIX_M_UNDEFVAR, v, MSG_LONGJMP);
      return 0;
    case JIX_TYP_BYTE: return integer(load(UCHAR{}));
    case JIX_TYP_INT: return integer(load(JIX_INT{}));
    case JIX_TYP_UINT: return integer(load(JIX_UINT{}));
    case JIX_TYP_LONG: return integer(load(JIX_LONG{}));
    case JIX_TYP_ULONG: return integer(load(JIX_ULONG{}));
    case JIX_TYP_LONG64: return integer(load(JIX_LONG64{}));
    case JIX_TYP_ULONG64: return integer(load(JIX_ULONG64{}));
    case JIX_TYP_FLOAT: return load(0.0f) != 0.0f;  // a NaN is unequal to zero: true
    case JIX_TYP_DOUBLE: return load(0.0) != 0.0;
    case JIX_TYP_COMPLEX: {
      auto c = load(JIX_COMPLEX{});
      return c.r != 0.0f || c.i != 0.0f;
    }
    case JIX_TYP_DCOMPLEX: {
      auto c = load(JIX_DCOMPLEX{});
      return c.r != 0.0 || c.i != 0.0;
    }
    // Only the length counts, so the text "0" is true.
    case JIX_TYP_STRING: return load(JIX_STRING{}).slen != 0;
    case JIX_TYP_STRUCT: var_error(JIX_M_NOSTRUCT, v, MSG_LONGJMP); return 0;
    case JIX_TYP_PTR: return load(JIX_HVID{}) != 0;
    // The null object is false without any method being called, and an object whose class has no
    // overload is true. Otherwise the method's result decides; it must be simple, and it is read
    // before its temporary is deleted.
    case JIX_TYP_OBJREF: {
      if (load(JIX_HVID{}) == 0) return 0;
      if (!overload_defines(v, "_OVERLOADISTRUE")) return 1;
      JIX_VPTR result = JIX_GettmpInt(0);
      JIX_OperCallOverloadMethod("_OVERLOADISTRUE", v, result, 0, nullptr);
      JIX_VarEnsureSimple(result);
      int truth = JIX_LongScalar(result) != 0;
      JIX_Deltmp(result);
      return truth;
    }
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown type in JIX_VarIsTrue()"); return 0;
  }
}

// A new temporary of type holding v converted (v is defined and simple);
// null after an allocation failure reported with action into es.
JIX_VPTR convert_into(JIX_VPTR v, int type, int mode, int action, JIX_ERRSTATE *es) {
  if (!type_code_valid(type)) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Unknown target type in JIX_VarTypeConvert()");
  JIX_VPTR t = es ? JIX_GettmpErrstate(action, es) : JIX_Gettmp();
  if (!t) return nullptr;
  t->type = static_cast<UCHAR>(type);
  if (v->flags & JIX_VAR_ARRAY) {
    JIX_ARRAY *src = v->value.arr;
    JIX_ARRAY *dst = es ? JIX_MakeArrayErrstate(src->n_dim, src->dim, t, type_size(type), 1, action, es)
                        : JIX_MakeArray(src->n_dim, src->dim, t, type_size(type));
    if (!dst) {
      // The temporary was already taken, so it is handed back before the failure is passed on.
      JIX_Freetmp(t);
      return nullptr;
    }
    JIX_ConvertElementsSplit(src->data, dst->data, src->n_elts, v->type, type, mode, nullptr);
  } else {
    JIX_ConvertElementsSplit(&v->value, &t->value, 1, v->type, type, mode, nullptr);
    // The converted text belongs to the temporary; without this flag delvar() would return early
    // and leave the text allocated.
    if (type == JIX_TYP_STRING) t->flags |= JIX_VAR_DYNAMIC;
  }
  return t;
}

// A BYTE marked boolean counts as different even when BYTE is asked for, so it is converted and
// not handed back as it is.
bool needs_conversion(JIX_VPTR v, int type) {
  return v->type != type || (v->type == JIX_TYP_BYTE && (v->flags & JIX_VAR_BOOLEAN));
}

}  // namespace

void var_error(int code, JIX_VPTR v, int action) { JIX_Message(code, action, JIX_VarName(v)); }

// A null errstate falls back to the plain message call, which lets delvar() use this one function
// for both of its modes.
void var_error_errstate(int code, JIX_VPTR v, int action, JIX_ERRSTATE *errstate) {
  if (!errstate) {
    var_error(code, v, action);
    return;
  }
  JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, action, errstate, JIX_VarName(v));
}

int type_not_allowed_msg(int type) { return kNotAllowed[static_cast<size_t>(type)]; }
int type_contains_msg(int type) { return kContains[static_cast<size_t>(type)]; }

// Moves the value instead of copying it: the temporary takes over the data pointer and v is left
// undefined. A value that is already temporary is returned unchanged. An undefined argument is
// returned itself, marked JIX_VAR_NULL, which JIX_VarIsTrue treats as false.
JIX_VPTR fn_temporary(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->flags & JIX_VAR_TEMP) return v;
  if (v->type == JIX_TYP_UNDEF) {
    v->flags |= JIX_VAR_NULL;
    return v;
  }
  if (is_file(v)) var_error(JIX_M_NOFILE, v, MSG_LONGJMP);
  JIX_VPTR t = JIX_Gettmp();
  *t = *v;
  t->flags = static_cast<UCHAR>((v->flags & ~JIX_VAR_READONLY) | JIX_VAR_TEMP);
  // v must give up everything but its read-only mark. If it kept JIX_VAR_DYNAMIC and the pointer,
  // the same memory would be released once through the temporary and again through v.
  v->type = JIX_TYP_UNDEF;
  v->flags &= JIX_VAR_READONLY;
  std::memset(&v->value, 0, sizeof v->value);
  return t;
}

// Wraps the caller's memory as a one-dimensional array without copying it: 5 elements of 4 bytes
// give an arr_len of 20. Neither JIX_VAR_DYNAMIC nor a free callback is set, so JIX_Delvar leaves
// the memory alone. The returned variable lives inside this object, and both the object and the
// data must outlast its use.
JIX_VPTR BorrowedVector::make(int type, JIX_MEMINT elt_len, void *data, JIX_MEMINT n) {
  arr = JIX_ARRAY{};
  arr.elt_len = elt_len;
  arr.n_elts = n;
  arr.arr_len = n * elt_len;
  arr.data = static_cast<UCHAR *>(data);
  arr.n_dim = 1;
  for (auto &d : arr.dim) d = 1;
  arr.dim[0] = n;
  arr.guard = JIX_ARRAY_GUARD;
  var = JIX_VARIABLE{};
  var.type = static_cast<UCHAR>(type);
  var.flags = JIX_VAR_ARRAY;
  var.value.arr = &arr;
  return &var;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_Delvar(JIX_VPTR v) { delvar(v, nullptr); }

// Failures are gathered in a local record, so the remaining release steps can still run. The
// caller's record is filled before the throw, because with a jumping action control does not come
// back here. On success it is left untouched.
int JIX_DelvarErrstate(JIX_VPTR v, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  std::memset(&local, 0, sizeof local);
  if (delvar(v, &local)) return 1;
  if (errstate) *errstate = local;
  JIX_MessageThrowErrstate(action, &local);
  return 0;
}

// With ensure_simple zero, structures, pointers and object references pass too, and only undefined
// and file variables are refused. For a scalar, n is 1 and data points into v itself.
void JIX_VarGetData(JIX_VPTR v, JIX_MEMINT *n, char **data, int ensure_simple) {
  check_defined(v);
  if (ensure_simple) {
    if (is_file(v) || !type_is_simple(v->type)) JIX_VarEnsureSimple(v);
  } else if (is_file(v)) {
    var_error(JIX_M_NOFILE, v, MSG_LONGJMP);
  }
  *n = element_count(v);
  *data = reinterpret_cast<char *>(value_data(v));
}

char *JIX_VarGetString(JIX_VPTR v) {
  check_one_element(v);
  if (v->type != JIX_TYP_STRING) var_error(JIX_M_REQSTR, v, MSG_LONGJMP);
  JIX_STRING *s = first_string(v);
  static char empty[] = "";
  // A zero-length string yields the shared static buffer, whatever its descriptor's pointer holds.
  // Callers must neither free nor write to the result.
  return s->slen ? s->s : empty;
}

// When v is already a string, *tmp is v itself, so a caller must compare the two before deleting
// *tmp. Passing a null tmp means that no conversion is wanted, and any other type then raises.
JIX_STRING *JIX_VarGet1EltStringDesc(JIX_VPTR v, JIX_VPTR *tmp, int ensure_simple) {
  check_one_element(v);
  if (v->type == JIX_TYP_STRING) {
    if (tmp) *tmp = v;
    return first_string(v);
  }
  if (!tmp) var_error(JIX_M_REQSTR, v, MSG_LONGJMP);
  *tmp = string_default_format(v, ensure_simple);
  return first_string(*tmp);
}

JIX_IDENT *JIX_VarGetIdent(JIX_VPTR v, int msg) {
  check_one_element(v);
  if (v->type != JIX_TYP_STRING) var_error(JIX_M_REQSTR, v, MSG_LONGJMP);
  JIX_STRING *s = first_string(v);
  if (s->slen == 0) var_error(JIX_M_NULLSTR, v, MSG_LONGJMP);
  if (s->slen > kMaxIdentLength) {
    // The text is quoted in the message, cut to what the message has room for.
    std::string text(s->s, std::min(static_cast<size_t>(s->slen), kMaxQuotedLength));
    JIX_Message(JIX_M_STRING_TOO_LONG, MSG_LONGJMP, text.c_str());
  }
  // A nonzero msg asks for an existing identifier and is itself the message raised when there is
  // none. With msg zero the result of the hash call is handed back as it is, null included.
  int flags = JIX_IDENT_F_UPCASE | (msg ? JIX_IDENT_F_LOOKUP : 0);
  JIX_IDENT *id = JIX_IdentHash(s->s, s->slen, flags, MSG_LONGJMP, nullptr);
  if (!id && msg) JIX_Message(msg, MSG_LONGJMP, s->s);
  return id;
}

int JIX_VarContainsType(JIX_VPTR v, int mask, int *type) {
  // The code is checked first because contains() shifts by it, and callers index the message
  // tables with the type found.
  if (!type_code_valid(v->type)) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "Unknown type in JIX_VarContainsType()");
    return 0;
  }
  return contains(v, mask, type);
}

// A file variable of a type that is not simple gets both messages: the file one is issued with
// MSG_RET so that control reaches the type one, which jumps.
void JIX_VarEnsureSimple(JIX_VPTR v) {
  const bool simple = type_is_simple(v->type);
  if (is_file(v)) var_error(JIX_M_NOFILE, v, simple ? MSG_LONGJMP : MSG_RET);
  if (!simple) var_error(type_not_allowed_msg(v->type), v, MSG_LONGJMP);
}

// Reports one failure at most, the type before the file check, unlike JIX_VarEnsureSimple, which
// may issue both.
int JIX_VarEnsureSimpleErrstate(JIX_VPTR v, int action, JIX_ERRSTATE *errstate) {
  if (!type_is_simple(v->type)) {
    var_error_errstate(type_not_allowed_msg(v->type), v, action, errstate);
    return 0;
  }
  if (is_file(v)) {
    var_error_errstate(JIX_M_NOFILE, v, action, errstate);
    return 0;
  }
  return 1;
}

// The mask names the types that are refused, not those accepted. Failures are collected first so
// that each can be reported: all but the last use MSG_RET and the last jumps. A temporary that
// fails both need_named and a type test thus gives the expression message, then the type message.
void JIX_VarEnsureAllowed(JIX_VPTR v, int mask, int search_struct, int need_named, int no_file) {
  int codes[3];
  int n = 0;
  if (need_named && (v->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP))) codes[n++] = JIX_M_NOEXPR;
  if (no_file && is_file(v)) codes[n++] = JIX_M_NOFILE;
  if (search_struct) {
    int type = 0;
    if (JIX_VarContainsType(v, mask, &type)) codes[n++] = type_contains_msg(type);
  } else if (mask & (1 << v->type)) {
    codes[n++] = type_not_allowed_msg(v->type);
  }
  for (int i = 0; i < n; ++i) var_error(codes[i], v, i == n - 1 ? MSG_LONGJMP : MSG_RET);
}

char *JIX_VarMakeTempFromTemplate(JIX_VPTR template_var, int type, JIX_STRUCT_DEF *sdef, JIX_VPTR *out, int zero) {
  if (type == JIX_TYP_STRUCT) {
    // A definition passed in wins over the template's own, so the result can take the template's
    // dimensions with another structure.
    if (!sdef && template_var->type == JIX_TYP_STRUCT) sdef = template_var->value.s.sdef;
    if (!sdef) {
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP,
                  "structure result without a definition in JIX_VarMakeTempFromTemplate()");
    }
    // Strings and heap identifiers must start out empty and null.
    constexpr int kRefs = (1 << JIX_TYP_STRING) | (1 << JIX_TYP_PTR) | (1 << JIX_TYP_OBJREF);
    if (struct_contains(sdef, kRefs, nullptr)) zero = 1;
    if (template_var->flags & JIX_VAR_ARRAY) {
      JIX_ARRAY *a = template_var->value.arr;
      return JIX_MakeTempStruct(sdef, a->n_dim, a->dim, out, zero);
    }
    // A structure result for a template that is not an array is made as a structure array of one
    // element.
    JIX_MEMINT one = 1;
    return JIX_MakeTempStruct(sdef, 1, &one, out, zero);
  }
  if (template_var->flags & JIX_VAR_ARRAY) {
    JIX_ARRAY *a = template_var->value.arr;
    return JIX_MakeTempArray(type, a->n_dim, a->dim, zero ? JIX_ARR_FILL_ZERO : JIX_ARR_FILL_NONE, out);
  }
  // Scalars: a fresh temporary's value is already zero.
  JIX_VPTR t = JIX_Gettmp();
  t->type = static_cast<UCHAR>(type);
  // Marks the string as owned, so that text stored through the returned pointer is released with
  // the temporary.
  if (type == JIX_TYP_STRING) t->flags |= JIX_VAR_DYNAMIC;
  *out = t;
  return reinterpret_cast<char *>(&t->value);
}

// For strings the text is added to the descriptors, with one byte for the terminator: "abc" adds 4
// bytes and an empty string none. A file variable counts as 0.
JIX_MEMINT JIX_VarMemorySize(JIX_VPTR v) {
  if (is_file(v)) return 0;
  JIX_MEMINT bytes = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->arr_len : type_size(v->type);
  if (v->type == JIX_TYP_STRING) {
    const JIX_STRING *s = first_string(v);
    for (JIX_MEMINT i = 0, n = element_count(v); i < n; ++i)
      if (s[i].slen) bytes += JIX_MEMINT{s[i].slen} + 1;
  }
  return bytes;
}

int JIX_VarIsTrue(JIX_VPTR v, int kind) {
  const UCHAR *data = reinterpret_cast<const UCHAR *>(&v->value);
  if (!var_is_scalar(v)) {
    // The low byte of kind chooses how a value that is not a scalar is treated, and the remaining
    // bits carry the rules for element_is_true(). Only the one-element cases break out of the
    // switch, so below it the array has exactly one element.
    switch (kind & 0xFF) {
      case JIX_VAR_ISTRUE_ARR_ERROR: var_error(JIX_M_NOTSCALAR, v, MSG_LONGJMP); return 0;
      case JIX_VAR_ISTRUE_ARR_TRUE: return 1;
      case JIX_VAR_ISTRUE_ARR_FALSE: return 0;
      case JIX_VAR_ISTRUE_ARR_1ELT: check_one_element(v); break;
      case JIX_VAR_ISTRUE_ARR_1ELT_ELSE_TRUE:
        // The file and structure tests come before the element count, so the count is read only
        // for an ordinary array.
        if (is_file(v) || v->type == JIX_TYP_STRUCT || v->value.arr->n_elts != 1) return 1;
        break;
      default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected array option in JIX_VarIsTrue()"); return 0;
    }
    data = v->value.arr->data;
  }
  // Tested before the type, so an undefined value marked by fn_temporary() is false even when kind
  // asks for undefined values to raise.
  if (v->flags & JIX_VAR_NULL) return 0;
  return element_is_true(v, v->type, data, kind);
}

JIX_VPTR JIX_VarScalarToArray(JIX_VPTR v, int in_place) {
  if (v->flags & JIX_VAR_ARRAY) return v;
  if (is_file(v)) var_error(JIX_M_NOFILE, v, MSG_LONGJMP);
  check_defined(v);
  JIX_VPTR t = JIX_Gettmp();
  t->type = v->type;
  JIX_MEMINT one = 1;
  JIX_ARRAY *a = JIX_MakeArray(1, &one, t, type_size(v->type));
  std::memcpy(a->data, &v->value, static_cast<size_t>(a->elt_len));
  // The memcpy above copied only the descriptor, so both values share one text until JIX_StrDup
  // gives the array its own. Heap identifiers likewise need one more reference, or freeing either
  // value would take away the other's.
  if (v->type == JIX_TYP_STRING) JIX_StrDup(reinterpret_cast<JIX_STRING *>(a->data), 1);
  if (type_is_heap(v->type)) JIX_HeapIncrRefCount(reinterpret_cast<JIX_HVID *>(a->data), 1);
  // JIX_VarCopy moves the temporary into v and frees it, so t must not be used afterwards. A
  // read-only or temporary v is not overwritten even when in_place is set; the caller gets the new
  // array and must use the return value.
  if (in_place && !(v->flags & (JIX_VAR_READONLY | JIX_VAR_TEMP))) {
    JIX_VarCopy(t, v);
    return v;
  }
  return t;
}

// Arrays match only with the same number of dimensions and equal extents, so [3] and [3,1] differ
// although both hold 3 elements. A scalar never matches an array. Structures must also share a
// definition or have equal ones; other types are not compared.
int JIX_VarSameShape(JIX_VPTR a, JIX_VPTR b, const char *text, int report) {
  if (is_file(a)) var_error(JIX_M_NOFILE, a, MSG_LONGJMP);
  bool same = (a->flags & JIX_VAR_NOSCALAR_MASK) == (b->flags & JIX_VAR_NOSCALAR_MASK);
  if (same && (a->flags & JIX_VAR_ARRAY)) {
    const JIX_ARRAY *x = a->value.arr;
    const JIX_ARRAY *y = b->value.arr;
    same = x->n_dim == y->n_dim && std::memcmp(x->dim, y->dim, sizeof(JIX_MEMINT) * x->n_dim) == 0;
  }
  if (same && (a->flags & JIX_VAR_STRUCT))
    same = a->value.s.sdef == b->value.s.sdef || JIX_StructDefEqual(a->value.s.sdef, b->value.s.sdef);
  if (!same && report) JIX_Message(JIX_M_CONF_STRUCT, MSG_LONGJMP, JIX_VarName(a), text);
  return same;
}

// The first dimension varies fastest. With dimensions 3 by 4, index 7 gives 7 % 3 = 1, then 7 / 3
// = 2 and 2 % 4 = 2, so the subscripts are 1 and 2. A scalar accepts index 0 only, reports no
// dimensions and leaves subscripts unwritten. An empty array returns 0 before any division.
int JIX_VarArrayIndicesFrom1D(JIX_VPTR v, JIX_MEMINT index, int *n_dim, JIX_MEMINT *subscripts) {
  if (index < 0 || index >= element_count(v)) return 0;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    *n_dim = 0;
    return 1;
  }
  const JIX_ARRAY *a = v->value.arr;
  *n_dim = a->n_dim;
  for (int i = 0; i < a->n_dim; ++i) {
    subscripts[i] = index % a->dim[i];
    index /= a->dim[i];
  }
  return 1;
}

JIX_VPTR JIX_VarTypeConvert(JIX_VPTR v, int type) { return jix::type_convert(v, type, nullptr); }

// Returns v itself when nothing has to change, so a caller may delete the result only if it
// differs from v. Null means that the failure was reported through action and errstate.
JIX_VPTR JIX_VarTypeConvertErrstate(JIX_VPTR v, int type, int action, JIX_ERRSTATE *errstate) {
  if (v->type == JIX_TYP_UNDEF) {
    var_error_errstate(JIX_M_UNDEFVAR, v, action, errstate);
    return nullptr;
  }
  if (!JIX_VarEnsureSimpleErrstate(v, action, errstate)) return nullptr;
  if (!needs_conversion(v, type)) return v;
  JIX_ERRSTATE local;
  return convert_into(v, type, 0, action, errstate ? errstate : &local);
}

// Where the checked versions raise for an unsuitable source or target type, this one returns v
// unchanged, so callers must test the type of what they get back.
JIX_VPTR JIX_VarTypeConvertNoCheck(JIX_VPTR v, int type) {
  if (v->type == JIX_TYP_UNDEF || is_file(v) || !type_is_simple(v->type) || !type_code_valid(type) ||
      !type_is_simple(type) || !needs_conversion(v, type))
    return v;
  constexpr int kSilent = 2;
  return convert_into(v, type, kSilent, MSG_LONGJMP, nullptr);
}

}  // extern "C"

extern "C" {

// A value typed as text by a host's variable editor, stored into a value of
// the given type at dest (a STRING's descriptor gets its own copy and the
// old text is freed). An empty text gives zero. 1 on success, 0 when the
// type cannot be edited as text or the text does not convert.
int JIX_ConvertFromIDEString(const char *text, int flags, int type, void *dest) {
  (void)flags;
  if (!dest || !type_code_valid(type) || !type_is_simple(type)) return 0;
  if (!text) text = "";
  JIX_ERRSTATE es{};
  if (type == JIX_TYP_STRING)
    return JIX_StrStoreErrstate(static_cast<JIX_STRING *>(dest), 1, text, nullptr, MSG_RET, &es) ? 1 : 0;
  const size_t size = static_cast<size_t>(JIX_TypeSizeFunc(type));
  if (!*text) {
    std::memset(dest, 0, size);
    return 1;
  }
  JIX_VPTR src = JIX_StrToSTRING(text);
  if (!src) return 0;
  JIX_VPTR cvt = JIX_VarTypeConvertErrstate(src, type, MSG_RET, &es);
  int ok = 0;
  // A conversion reported with MSG_RET can still produce a value, so the error code is tested
  // besides the pointer. On failure dest keeps its old contents.
  if (cvt && es.global_code == 0 && cvt->type == type) {
    std::memcpy(dest, &cvt->value, size);
    ok = 1;
  }
  // The converter may return src itself, which must not be deleted twice.
  if (cvt && cvt != src) JIX_Deltmp(cvt);
  JIX_Deltmp(src);
  return ok;
}

}  // extern "C"
