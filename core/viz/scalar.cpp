// The scalar accessors and the value checks they share with keyword
// processing.
#include "viz/scalar.hpp"

#include "runtime/values/types.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

// The text that names v in a message: the caller's, else the variable's name
// (looked up only when a message needs it).
const char *name_for(const JIX_VARIABLE *v, const char *name) {
  return name ? name : JIX_VarName(const_cast<JIX_VARIABLE *>(v));
}

// Left without a definition on purpose of type checking: scalar_of for a type with no
// specialization below does not build.
template <class T> constexpr int code_of();
template <> constexpr int code_of<JIX_LONG>() { return JIX_TYP_LONG; }
template <> constexpr int code_of<JIX_ULONG>() { return JIX_TYP_ULONG; }
template <> constexpr int code_of<JIX_LONG64>() { return JIX_TYP_LONG64; }
template <> constexpr int code_of<double>() { return JIX_TYP_DOUBLE; }

// The null name makes a failed check name the variable itself. value is set only by scalar_to, so
// the return relies on failed checks jumping away instead of coming back.
template <class T> T scalar_of(JIX_VPTR v) {
  T value;
  scalar_to(v, code_of<T>(), &value, nullptr);
  return value;
}

}  // namespace

ValueElements value_elements(const JIX_VARIABLE *v, const char *name) {
  // Tested by flag before the type switch, so a file variable is refused whatever its type code.
  if (v->flags & JIX_VAR_FILE) JIX_Message(JIX_M_NOFILE, MSG_LONGJMP, name_for(v, name));
  switch (v->type) {
    case JIX_TYP_UNDEF: JIX_Message(JIX_M_UNDEFVAR, MSG_LONGJMP, name_for(v, name)); break;
    case JIX_TYP_STRUCT: JIX_Message(JIX_M_STRUCTCONV, MSG_LONGJMP, "from"); break;
    case JIX_TYP_PTR: JIX_Message(JIX_M_CNTCONVFROMPTR, MSG_LONGJMP); break;
    case JIX_TYP_OBJREF: JIX_Message(JIX_M_CNTCONVFROMOBJREF, MSG_LONGJMP); break;
    default: break;
  }
  // Nothing is copied: data points into the array's storage or, for a scalar, into v itself, so
  // the result must not outlive either.
  if (v->flags & JIX_VAR_ARRAY) return {v->type, v->value.arr->n_elts, v->value.arr->data};
  return {v->type, 1, &v->value};
}

// dst needs room for e.n elements of type `to`.
void convert_elements(const ValueElements &e, int to, void *dst) {
  convert(e.data, dst, e.n, e.type, to, kConvertReport);
}

void scalar_to(const JIX_VARIABLE *v, int to, void *dst, const char *name) {
  ValueElements e = value_elements(v, name);
  // Must precede the conversion, since dst holds one value: a 3-element array would write three.
  // The type checks have already run, so a 3-element structure array reports JIX_M_STRUCTCONV, not
  // the count.
  if (e.n != 1) JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, name_for(v, name));
  convert_elements(e, to, dst);
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_EXPORT JIX_LONG JIX_LongScalar(JIX_VPTR v) { return scalar_of<JIX_LONG>(v); }
JIX_EXPORT JIX_ULONG JIX_ULongScalar(JIX_VPTR v) { return scalar_of<JIX_ULONG>(v); }
JIX_EXPORT JIX_LONG64 JIX_Long64Scalar(JIX_VPTR v) { return scalar_of<JIX_LONG64>(v); }
JIX_EXPORT double JIX_DoubleScalar(JIX_VPTR v) { return scalar_of<double>(v); }
// Read as LONG64, then converted to JIX_MEMINT by the return.
JIX_EXPORT JIX_MEMINT JIX_MEMINTScalar(JIX_VPTR v) { return scalar_of<JIX_LONG64>(v); }
JIX_EXPORT JIX_FILEINT JIX_FILEINTScalar(JIX_VPTR v) { return scalar_of<JIX_LONG64>(v); }

}  // extern "C"
