// Floating-point exception status inside the core (the exported interface is
// export/jix_except.h).
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

// The value of !EXCEPT: 0 no report, 1 report when execution returns to the
// prompt, 2 report after every statement. Before the system variable exists
// it is the EXCEPT preference, where !EXCEPT takes its first value from.
int except_level();
// True exactly while !EXCEPT is 2: the interpreter checks after every
// statement, with report and traceback.
inline bool except_report_each_statement() { return except_level() == 2; }

// The sticky status and the control word last installed.
uint32_t except_sticky();
uint32_t except_control_word();

}  // namespace jix
