// Helpers shared by the graphic atom base's source files.
#pragma once

#include "ograph/scene/graphic.hpp"
#include "runtime/names/ident.hpp"

namespace jix {

// 1 when obj is a live object whose class is or inherits which.
bool gr_has_class(JIX_HEAPVAR *obj, PredefIdent which);

// The field of an object's instance named tag, or null when its class has
// no such tag.
template <class T> T *gr_tag_field(JIX_HEAPVAR *obj, const char *tag) {
  JIX_STRUCT_DEF *sdef = obj->var.value.s.sdef;
  const JIX_MEMINT offset = JIX_StructTagInfoByName(sdef, tag, MSG_SUPPRESS, nullptr);
  return offset < 0 ? nullptr : reinterpret_cast<T *>(obj->var.value.s.arr->data + offset);
}

// Runs the RESTORE method of an object that carries the restored mark: 1 on
// success (or when no restore is pending), else 0.
int gr_restore_pending(JIX_HEAPVAR *obj);

}  // namespace jix
