// The overload seam: objects whose class inherits JIX_OBJECT take part in
// the operators, which call their methods named after the operators.
#include "viz/oper_overload.hpp"

#include <array>
#include <utility>

namespace jix {

namespace {

// MIN and MAX take the LESSTHAN and GREATERTHAN names; the relational operators use LT and GT. The
// array size must match the rows: a larger one would add entries of code 0 with a null name.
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

// The live object of an overloading object reference, else null.
JIX_HEAPVAR *overload_object(JIX_VPTR v) {
  if (v->type != JIX_TYP_OBJREF || (v->flags & JIX_VAR_FILE)) return nullptr;
  // A one-element array counts as a scalar reference; its identifier then lies in the data block,
  // not in the variable.
  if ((v->flags & JIX_VAR_ARRAY) && v->value.arr->n_elts != 1) return nullptr;
  JIX_HVID id = (v->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<JIX_HVID *>(v->value.arr->data) : v->value.hvid;
  // Identifier 0 is the null reference and is not looked up; an identifier without a heap variable
  // also ends in null.
  JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
  if (!hv || !(hv->flags & JIX_HV_OBJ) || hv->var.type != JIX_TYP_STRUCT) return nullptr;
  JIX_OBJ_DEF *cls = hv->var.value.s.sdef ? hv->var.value.s.sdef->object : nullptr;
  return cls && JIX_ObjContainsClassByStr(cls, "JIX_OBJECT", 0, 0, MSG_RET) ? hv : nullptr;
}

}  // namespace

// False for operands that are not overloading objects, before the method name is hashed.
bool overload_defines(JIX_VPTR v, const char *method, bool function) {
  JIX_HEAPVAR *hv = overload_object(v);
  if (!hv) return false;
  JIX_IDENT *name = JIX_IdentHash(method, 0, 0, MSG_LONGJMP, nullptr);
  return JIX_ObjFindMethod(hv->var.value.s.sdef->object, function ? 1 : 0, name, 0, &hv->var) != nullptr;
}

const char *binary_overload_method(int op) {
  for (const auto &[code, name] : kBinaryMethods)
    if (code == op) return name;
  return nullptr;
}

// The left operand wins when both define the method. The arguments keep their written order
// whichever is self: for 2 - obj, obj's _OVERLOADMINUS receives (2, obj). Null means that no
// overload applies; otherwise the caller owns the returned temporary.
JIX_VPTR binary_overload(int op, JIX_VPTR left, JIX_VPTR right) {
  if (left->type != JIX_TYP_OBJREF && right->type != JIX_TYP_OBJREF) return nullptr;
  const char *method = binary_overload_method(op);
  if (!method) return nullptr;
  JIX_VPTR self = overload_defines(left, method) ? left : overload_defines(right, method) ? right : nullptr;
  if (!self) return nullptr;
  JIX_VPTR args[2] = {left, right};
  JIX_VPTR result = JIX_Gettmp();
  // A method that raises would leave the temporary behind, so it is released before the error goes
  // on.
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

// Tests the class only: 1 does not mean that a given operator's method exists.
int JIX_OperIsOverloadObject(JIX_VPTR v) { return jix::overload_object(v) ? 1 : 0; }

void JIX_OperCallOverloadMethod(const char *method, JIX_VPTR self, JIX_VPTR result, int argc, JIX_VPTR *argv) {
  JIX_HVID id = JIX_HeapVarScalar(JIX_TYP_OBJREF, self);
  JIX_ObjCallMethodByString(method, id, result, argc, argv, nullptr);
}

}  // extern "C"
