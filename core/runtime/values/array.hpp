// The ASSOC function, which makes file variables over a logical unit.
#pragma once

#include "jix_export.h"

namespace jix {

// ASSOC(Unit, Array_Structure [, Offset], /PACKED)
JIX_VPTR fn_assoc(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
