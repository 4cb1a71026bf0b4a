// The start-up definitions of the built-in graphics, interactive-tools and
// region classes.
#pragma once

#include <span>

#include "jix_export.h"

namespace jix {

struct BuiltinClassRow {
  int number;                // place in the full start-up list
  const char *name;          // structure name, upper case
  int flags;                 // definition flags (JIX_STRUCT_F_*)
  bool is_class;             // false: a plain structure
  JIX_STRUCT_TAG_DEF *tags;  // tag list, ending at a null name
};

// The rows in definition order.
std::span<const BuiltinClassRow> builtin_class_rows();

}  // namespace jix

// Defines every row's structure (and class) once; later calls do nothing.
void JIX_ObjDefineBuiltinClasses(void);
