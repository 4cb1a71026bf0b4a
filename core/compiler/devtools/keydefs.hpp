// Key definitions of the console line editor: 32 control keys, a list of
// named function keys and a list of escape sequences mapped to them, as
// shipped and as DEFINE_KEY changes them. The exported side is JIX_KeyDef*
// in export/jix_compiler.h.
#pragma once

#include "jix_export.h"

namespace jix {

// The name HELP prints for an action code (-1 .. -22); null outside.
const char *keydef_action_name(int action);

// DEFINE_KEY, key [, value].
void define_key(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
