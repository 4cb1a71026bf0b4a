// The type table: one row per type code with the type's name, its name padded
// for column output, its element size, its default output format and whether
// it is "simple" (anything but STRUCT, POINTER and OBJREF). Every per-type
// fact of this kind in the core is read from here.
#pragma once

#include <array>

#include "jix_export.h"

namespace jix {

struct TypeInfo {
  const char *name;         // "BYTE", "UNDEFINED", ...
  const char *padded_name;  // blank-padded to 9 characters ("UNDEFINED" as it is)
  JIX_MEMINT size;          // bytes per element; STRUCT 0 (the definition's length)
  const char *format;       // default output format; STRUCT has none ("")
  bool simple;
};

extern const std::array<TypeInfo, JIX_NUM_TYPES> kTypeTable;

inline bool type_code_valid(int type) { return type >= 0 && type <= JIX_MAX_TYPE; }

// The row of a valid type code (callers check with type_code_valid first).
inline const TypeInfo &type_info(int type) { return kTypeTable[static_cast<size_t>(type)]; }

inline JIX_MEMINT type_size(int type) { return type_info(type).size; }
inline bool type_is_simple(int type) { return type_info(type).simple; }
inline bool type_is_heap(int type) { return type == JIX_TYP_PTR || type == JIX_TYP_OBJREF; }

}  // namespace jix
