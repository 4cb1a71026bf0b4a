// The profiler and code coverage: PROFILER, CODE_COVERAGE and the hook the
// interpreter calls when a marked routine is entered and left.
#pragma once

#include "jix_export.h"

namespace jix {

// PROFILER [, routines] with CLEAR, CODE_COVERAGE, DATA, FILENAME, OUTPUT,
// REPORT, RESET and SYSTEM.
void profiler_routine(int argc, JIX_VPTR argv[], char *argk);
// CODE_COVERAGE(routine) with CLEAR, EXECUTED, FUNCTION, INCLUDE_END,
// NLINES, QUIET and STRING.
JIX_VPTR fn_code_coverage(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {
typedef void (*JIX_PRF_REPORT_CB)(const char *name, int calls, double total, double self, int system);
// Marks (on) or unmarks the named routine, or every routine of the kind
// (system: built-in routines) when name is null.
void JIX_prf_profiler(const char *name, int on, int system);
void JIX_prf_reset_profiler(void);
void JIX_prf_report_profile(JIX_PRF_REPORT_CB callback);
void JIX_ProfilerHook(JIX_IDENT *name, int system, int entering);
int JIX_ProfilerRecordCount(void);
int JIX_ProfilerRecordGet(int n, const char **name, int *calls, double *total, double *self, int *system);
}
