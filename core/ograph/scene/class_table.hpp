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

// The definition made for row `number` (1 to 47), null before start-up has
// defined it or for a number outside the table.
JIX_STRUCT_DEF *builtin_class_def(int number);

}  // namespace jix

// JIX_ObjDefineBuiltinClasses (export/jix_ogclass.h) defines every row's
// structure (and class) once; later calls do nothing.
