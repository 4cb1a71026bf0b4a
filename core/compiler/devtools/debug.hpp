// The debugger: the table of 1000 breakpoints placed on statement markers,
// the protocol the interpreter follows at a breakpoint marker, the BREAKPOINT
// procedure and the stepping requests of the executive. The exported JIX_Debug*
// functions, the breakpoint protocol among them, are in jix_compiler.h.
#pragma once

#include "jix_export.h"

namespace jix {

constexpr int kBreakpointCount = 1000;

// BREAKPOINT [, File, Line] | [, Index] with SET, CLEAR, ENABLE, DISABLE,
// AFTER, ONCE, ON_RECOMPILE, CONDITION.
void breakpoint_routine(int argc, JIX_VPTR argv[], char *argk);

// Stepping requested by the executive: stop at the next statement of any
// frame (Into), of a frame no deeper than `frame` (Over), or of a frame
// above `frame` (Out). None clears the request.
enum class StepMode { None, Into, Over, Out };
void debug_step_request(StepMode mode, int count, JIX_FRAME *frame);
// At a statement marker with the interpreter state "step": true when the
// statement is where the request stops (the request is then done).
bool debug_step_stops_here(JIX_FRAME *f);
bool debug_step_pending();

// The statement where a stopped frame stopped, kept while typed statements
// run in it (null: none).
void debug_set_suspended(JIX_FRAME *f, UCHAR *marker);
UCHAR *debug_suspended_marker(JIX_FRAME *f);

// The interpreter's duty at a breakpoint marker of routine r at code offset:
// true when execution stops there. run_condition compiles and runs the
// condition statement in the current frame and gives its status (1: ran
// without error).
template <class Run> bool debug_breakpoint_reached(PROBLK *r, int32_t offset, Run run_condition);

}  // namespace jix


namespace jix {

template <class Run> bool debug_breakpoint_reached(PROBLK *r, int32_t offset, Run run_condition) {
  int pending = 0, none = 0;
  JIX_VPTR cond = JIX_DebugBreakpointQuery(r, offset, &pending, &none);
  int status = 1;
  if (cond) {
    status = run_condition(cond);
    JIX_Deltmp(cond);
    JIX_DebugBreakpointConditionDone(r, offset);
    cond = JIX_DebugBreakpointQuery(r, offset, &pending, &none);
    if (cond) JIX_Deltmp(cond);
  }
  if (none) return false;
  if (pending) {
    JIX_SYSVAR *sv = JIX_SysvarLookup(JIX_IdentHash("!BREAKPOINT_CONDITION", 0, 0, MSG_LONGJMP, nullptr));
    JIX_VPTR v = sv ? JIX_SysvarGet(sv) : nullptr;
    bool yes = v && v->type == JIX_TYP_LONG && v->value.l != 0;
    if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
    if (status != 1 || !yes) return false;
  }
  return JIX_DebugBreakpointHit(r, offset) != 0;
}

}  // namespace jix
