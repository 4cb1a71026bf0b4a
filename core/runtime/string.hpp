// Internal helpers of the string descriptors.
#pragma once

#include "jix_export.h"

namespace jix {

// The text of a descriptor as a zero-terminated string; the empty string
// (slen 0, whose s is never read) gives "".
const char *text_of(const JIX_STRING &d);

}  // namespace jix
