// The static methods of the built-in types: a method called on a value that
// is neither an object nor a structure (x.ROUND(), s.CHARAT(2)) is the
// built-in function JIX_<CLASS>::<METHOD> of the first class of the value's
// type that has it, the value passed as the first argument. Numbers look in
// JIX_NUMBER, strings in JIX_STRING, and every type last in JIX_VARIABLE.
//
// The number methods are the routines ROUND, CEIL, FLOOR, ISHFT, IMAGINARY
// and MEDIAN themselves, called with what the method call gives; SORT and
// CHARAT are the methods' own.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "image/median.hpp"
#include "math/math_fun.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"
#include "viz/array_routines.hpp"
#include "viz/convert.hpp"
#include "viz/static_methods.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace {

// Ascending order of two values of one type; NaN after every number, complex
// values by real part then imaginary part, strings by their bytes.
template <class T> bool before(const T &a, const T &b) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
  } else if constexpr (is_complex_v<T>) {
    if (a.r != b.r) return before(a.r, b.r);
    return before(a.i, b.i);
  } else if constexpr (std::is_same_v<T, JIX_STRING>) {
    const int n = std::min(a.slen, b.slen);
    const int c = n > 0 ? std::memcmp(string_cstr(a), string_cstr(b), size_t(n)) : 0;
    return c < 0 || (c == 0 && a.slen < b.slen);
  } else {
    return a < b;
  }
}

// JIX_VARIABLE::SORT(value): the values in ascending order, in the value's
// shape; a scalar comes back as it is. Equal values keep their order.
JIX_VPTR fn_variable_sort(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
  JIX_VPTR out = JIX_Gettmp();
  if (!(v->flags & JIX_VAR_ARRAY)) {
    JIX_VarCopy(v, out);
    return out;
  }
  JIX_Deltmp(out);
  out = nullptr;
  const JIX_ARRAY *a = v->value.arr;
  UCHAR *dst = reinterpret_cast<UCHAR *>(JIX_VarMakeTempFromTemplate(v, v->type, nullptr, &out, 0));
  with_type_code(v->type, [&](auto code) {
    using T = element_t<decltype(code)::value>;
    if constexpr (!std::is_void_v<T> && decltype(code)::value != JIX_TYP_STRUCT) {
      const T *src = reinterpret_cast<const T *>(a->data);
      std::vector<JIX_MEMINT> order(size_t(a->n_elts));
      std::iota(order.begin(), order.end(), JIX_MEMINT{0});
      std::stable_sort(order.begin(), order.end(),
                       [&](JIX_MEMINT i, JIX_MEMINT j) { return before(src[i], src[j]); });
      T *d = reinterpret_cast<T *>(dst);
      for (size_t k = 0; k < order.size(); ++k) std::memcpy(&d[k], &src[order[k]], sizeof(T));
    }
  });
  own_copied_elements(v->type, nullptr, dst, a->n_elts);
  return out;
}

// JIX_STRING::CHARAT(s, index): the character at index (from 0) of each
// string, an empty string where the string is shorter or index negative.
JIX_VPTR fn_string_charat(int, JIX_VPTR argv[], char *) {
  JIX_VPTR v = argv[0];
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  const JIX_LONG64 at = JIX_Long64Scalar(argv[1]);
  JIX_VPTR out = nullptr;
  const bool array = v->flags & JIX_VAR_ARRAY;
  const JIX_STRING *src = array ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data) : &v->value.str;
  const JIX_MEMINT n = array ? v->value.arr->n_elts : 1;
  JIX_STRING *dst;
  if (array) {
    dst = reinterpret_cast<JIX_STRING *>(JIX_VarMakeTempFromTemplate(v, JIX_TYP_STRING, nullptr, &out, 1));
  } else {
    out = JIX_Gettmp();
    out->type = JIX_TYP_STRING;
    out->flags |= JIX_VAR_DYNAMIC;
    out->value.str = JIX_STRING{};
    dst = &out->value.str;
  }
  for (JIX_MEMINT i = 0; i < n; ++i) {
    dst[i] = JIX_STRING{};
    if (at >= 0 && at < src[i].slen) {
      JIX_StrStoreStatic(&dst[i], 0, string_cstr(src[i]) + at, 1);
      JIX_StrDup(&dst[i], 1);
    }
  }
  return out;
}

JIX_SYSFUN_DEF2 g_functions[] = {
    {rtn_code(fn_variable_sort), const_cast<char *>("JIX_VARIABLE::SORT"), 1, 1, JIX_SYSFUN_DEF_F_STATIC, nullptr},
    {rtn_code(fn_string_charat), const_cast<char *>("JIX_STRING::CHARAT"), 2, 2, JIX_SYSFUN_DEF_F_STATIC, nullptr},
    {rtn_code(mathfun_round), const_cast<char *>("JIX_NUMBER::ROUND"), 1, 1, kRtnKeywords | JIX_SYSFUN_DEF_F_STATIC,
     nullptr},
    {rtn_code(mathfun_ceil), const_cast<char *>("JIX_NUMBER::CEIL"), 1, 1, kRtnKeywords | JIX_SYSFUN_DEF_F_STATIC,
     nullptr},
    {rtn_code(mathfun_floor), const_cast<char *>("JIX_NUMBER::FLOOR"), 1, 1, kRtnKeywords | JIX_SYSFUN_DEF_F_STATIC,
     nullptr},
    {rtn_code(mathfun_ishft), const_cast<char *>("JIX_NUMBER::ISHFT"), 2, 2, kRtnKeywords | JIX_SYSFUN_DEF_F_STATIC,
     nullptr},
    {rtn_code(mathfun_imaginary), const_cast<char *>("JIX_NUMBER::IMAGINARY"), 1, 1, JIX_SYSFUN_DEF_F_STATIC,
     nullptr},
    {rtn_code(fn_median), const_cast<char *>("JIX_NUMBER::MEDIAN"), 1, 2, kRtnKeywords | JIX_SYSFUN_DEF_F_STATIC,
     nullptr},
};

bool is_number_type(int type) {
  switch (type) {
    case JIX_TYP_UNDEF:
    case JIX_TYP_STRING:
    case JIX_TYP_STRUCT:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return false;
    default: return true;
  }
}

}  // namespace

JIX_SYSFUN_DEF2 *static_method_lookup(int type, const char *method) {
  const char *chain[2] = {nullptr, "JIX_VARIABLE"};
  if (type == JIX_TYP_STRING)
    chain[0] = "JIX_STRING";
  else if (is_number_type(type))
    chain[0] = "JIX_NUMBER";
  for (const char *cls : chain) {
    if (!cls) continue;
    std::string name = std::string(cls) + "::" + method;
    for (char &ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    JIX_SYSFUN_DEF2 *r = sysrtn_lookup(true, name.c_str());
    if (r && (r->flags & JIX_SYSFUN_DEF_F_STATIC)) return r;
  }
  return nullptr;
}

RoutineTable static_routine_table() { return {g_functions, {}}; }

}  // namespace jix
