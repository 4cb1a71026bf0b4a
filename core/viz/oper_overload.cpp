// The overload seam. Objects, classes and method calls belong to the object
// system; until it is part of the library no variable refers to a live
// object, so no value overloads an operator, and a method call that is
// reached anyway fails loudly.
#include "viz/oper_overload.hpp"

#include <array>
#include <string>
#include <utility>

namespace jix {

namespace {

constexpr std::array<std::pair<int, const char *>, 19> kBinaryMethods{{
    {JIX_BINOP_ADD, "_OVERLOADPLUS"},
    {JIX_BINOP_SUB, "_OVERLOADMINUS"},
    {JIX_BINOP_MUL, "_OVERLOADASTERISK"},
    {JIX_BINOP_DIV, "_OVERLOADSLASH"},
    {JIX_BINOP_MIN, "_OVERLOADLESSTHAN"},
    {JIX_BINOP_MAX, "_OVERLOADGREATERTHAN"},
    {JIX_BINOP_POW, "_OVERLOADCARET"},
    {JIX_BINOP_MOD, "_OVERLOADMOD"},
    {JIX_BINOP_AND, "_OVERLOADAND"},
    {JIX_BINOP_OR, "_OVERLOADOR"},
    {JIX_BINOP_XOR, "_OVERLOADXOR"},
    {JIX_BINOP_EQ, "_OVERLOADEQ"},
    {JIX_BINOP_NE, "_OVERLOADNE"},
    {JIX_BINOP_LE, "_OVERLOADLE"},
    {JIX_BINOP_LT, "_OVERLOADLT"},
    {JIX_BINOP_GE, "_OVERLOADGE"},
    {JIX_BINOP_GT, "_OVERLOADGT"},
    {JIX_BINOP_MATMUL, "_OVERLOADPOUND"},
    {JIX_BINOP_MATMUL2, "_OVERLOADPOUNDPOUND"},
}};

}  // namespace

const char *binary_overload_method(int op) {
  for (const auto &[code, name] : kBinaryMethods)
    if (code == op) return name;
  return nullptr;
}

JIX_VPTR binary_overload(int op, JIX_VPTR left, JIX_VPTR right) {
  const char *method = binary_overload_method(op);
  if (!method) return nullptr;
  JIX_VPTR self = JIX_OperIsOverloadObject(left) ? left : JIX_OperIsOverloadObject(right) ? right : nullptr;
  if (!self) return nullptr;
  JIX_VPTR args[2] = {left, right};
  JIX_VPTR result = JIX_Gettmp();
  try {
    JIX_OperCallOverloadMethod(method, self, result, 2, args);
  } catch (...) {
    JIX_Deltmp(result);
    throw;
  }
  return result;
}

}  // namespace jix

extern "C" {

int JIX_OperIsOverloadObject(JIX_VPTR v) {
  // A live object of a JIX_OBJECT class is one the object system made; with
  // no object system in the library, no identifier names one.
  (void)v;
  return 0;
}

void JIX_OperCallOverloadMethod(const char *method, JIX_VPTR, JIX_VPTR, int, JIX_VPTR *) {
  std::string text = "JIX_OperCallOverloadMethod() - object methods are not available (";
  text += method ? method : "";
  text += ")";
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, text.c_str());
}

}  // extern "C"
