// Loadable modules: what the routine registry asks of the module loader.
#pragma once

#include "jix_export.h"

extern "C" {

// The usable record of a routine whose record is a module stub (flag
// JIX_SYSFUN_DEF_F_DLM_STUB): loads the module and returns the real routine.
// The module loader is not part of the core yet, so this reports an internal
// error with MSG_LONGJMP.
JIX_SYSFUN_DEF2 *JIX_DlmResolveRoutine(JIX_SYSFUN_DEF2 *def);

}  // extern "C"
