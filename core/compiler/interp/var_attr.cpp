// Variable attributes: the names that may follow a dot on a value that is
// not a structure (x.LENGTH, x.NDIM, x.DIM, x.TNAME, x.TYPENAME, x.TYPECODE)
// and, where no tag of the name exists, on a structure or an object's
// instance data. Each gives a new temporary; none can be assigned.
#include <cstring>
#include <strings.h>

#include "compiler/interp/varnames.hpp"
#include "runtime/values/array_create.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

enum class Attr { None, Length, NDim, Dim, TName, TypeName, TypeCode };

Attr attribute_of(const JIX_IDENT *id) {
  static constexpr struct {
    const char *name;
    Attr attr;
  } kNames[] = {{"LENGTH", Attr::Length}, {"NDIM", Attr::NDim},         {"DIM", Attr::Dim},
                {"TNAME", Attr::TName},   {"TYPENAME", Attr::TypeName}, {"TYPECODE", Attr::TypeCode}};
  if (!id || !id->name) return Attr::None;
  for (const auto &n : kNames)
    if (strcasecmp(id->name, n.name) == 0) return n.attr;
  return Attr::None;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_InterpIsVarAttr(JIX_IDENT *id) { return attribute_of(id) != Attr::None; }

JIX_VPTR JIX_InterpVarAttrValue(JIX_VPTR v, JIX_IDENT *id) {
  const Attr attr = attribute_of(id);
  if (attr == Attr::None) return nullptr;
  if (attr == Attr::TypeName) return fn_typename(1, &v, nullptr);
  // The null value has no elements and no shape, as an undefined one.
  const bool empty = v->type == JIX_TYP_UNDEF || (v->flags & JIX_VAR_NULL);
  JIX_ARRAY *desc = empty || var_is_scalar(v) ? nullptr : v->value.arr;
  const int type = empty ? JIX_TYP_UNDEF : v->type;
  int kind = kSizeNElements;
  switch (attr) {
    case Attr::NDim: kind = kSizeNDimensions; break;
    case Attr::Dim: kind = kSizeDimensions; break;
    case Attr::TName: kind = kSizeTname; break;
    case Attr::TypeCode: kind = kSizeType; break;
    default: break;
  }
  return JIX_MakeSizeResult(kind, 0, type, v->flags, desc, nullptr);
}

}  // extern "C"
