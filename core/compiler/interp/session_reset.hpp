// The session reset of the executive: every subsystem back to its start-up
// state, in one fixed order, while reference counting is suspended.
#pragma once

#include "jix_export.h"

namespace jix {

// Resets the session (full: also the built-in routine trees, the message
// blocks and the modules). The caller has unwound to the main level.
void session_reset(bool full);
// The main program alone: its variables, compiled code and symbols, and the
// main frame's place (.rnew). The caller has unwound to the main level.
void session_reset_main_program();

}  // namespace jix

extern "C" {

// Deletes every variable of the current frame's routine, one slot each.
void JIX_MainVarsDelete(void);

}  // extern "C"
