// WATCHDOG, seconds: a test procedure (HELP, /ENABLE_TEST_SYSRTNS) that ends
// the process with status 1 after the given seconds unless it has ended
// before. Once armed it stays armed; later calls and seconds <= 0 do nothing.
#pragma once

#include "jix_export.h"

namespace jix {

void pro_watchdog(int argc, JIX_VPTR argv[]);

}  // namespace jix
