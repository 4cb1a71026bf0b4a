// The headless window system's test procedure (registered by HELP,
// /ENABLE_TEST_SYSRTNS).
#pragma once

#include "jix_export.h"

namespace jix {

// WIN_TEST_EVENT, kind, index, x, y [, detail [, state [, delay]]]
void pro_win_test_event(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
