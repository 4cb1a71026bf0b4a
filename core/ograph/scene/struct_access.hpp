// Small accessors the object-graphics classes share: a field of an ALL
// structure by tag index, a vector stored into an output variable, a type
// code in a tag list, and a pointer kept in a 64-bit instance field.
#pragma once

#include <cstdint>
#include <cstring>

#include "jix_export.h"

namespace jix {

// The field of tag index of the structure variable all, as a T.
template <class T> T *all_field(JIX_VPTR all, int index) {
  return reinterpret_cast<T *>(all->value.s.arr->data +
                               JIX_StructTagInfoByIndex(all->value.s.sdef, index, MSG_LONGJMP, nullptr));
}

// Stores the n values as a vector of type into out.
template <class T> void store_vector(JIX_VPTR out, int type, const T *values, JIX_MEMINT n) {
  JIX_VPTR tmp = nullptr;
  std::memcpy(JIX_MakeTempVector(type, n, 0, &tmp), values, static_cast<size_t>(n) * sizeof(T));
  JIX_VarCopy(tmp, out);
}

// A type code as the type member of a tag or keyword list.
inline void *type_code(int code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); }

// The pointer an instance keeps in a 64-bit integer field.
template <class T> T *pointer_of(JIX_LONG64 field) { return reinterpret_cast<T *>(static_cast<uintptr_t>(field)); }

}  // namespace jix
