// The named structures the core defines at start-up: records that built-in
// routines return, the roots of the built-in classes and the structures of
// the structure system variables. All are permanent.
#pragma once

#include "jix_export.h"

namespace jix {

// Makes every start-up definition once, in an order where each one only
// inherits from earlier ones; later calls do nothing. Runs before the system
// variables are entered.
void builtin_structs_init();

}  // namespace jix
