// The instance-data fields that native classes (HASH, the containers) read
// on every operation, found by their interned names once per structure
// definition instead of by name at each operation.
#pragma once

#include "jix_export.h"

namespace jix {

// The upper-case identifier of a tag name, interned once per name by the
// caller (keep it in a static).
JIX_IDENT *field_ident(const char *name);

// The offsets of the n tags (at most 8) named in the structure definition,
// into offset. The definition's tag indices are remembered per definition
// and list of names, and are checked against the names at every use, so a
// definition freed and another made at its address is never misread. A
// missing tag is reported as the structure code reports it (MSG_LONGJMP).
void field_offsets(JIX_STRUCT_DEF *sdef, JIX_IDENT *const *names, int n, JIX_MEMINT *offset);

}  // namespace jix
