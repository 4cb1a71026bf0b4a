// Error traps of compiled code: CATCH, ON_IOERROR and ON_ERROR, and the
// "Execution halted at:" report.
//
// When an error unwinds into an interpreter activation, the frames from the
// current one out to the activation's first frame are searched:
//   - an I/O error (MSG_IO_LONGJMP) in a frame with an ON_IOERROR target
//     resumes there;
//   - else the innermost frame with CATCH established receives the error
//     code in its CATCH variable and resumes after its CATCH statement;
//   - else, in a nested activation (a call from native code), the error goes
//     on to the next outer trap;
//   - else ON_ERROR decides where execution stops: the setting of the
//     innermost frame that called ON_ERROR (0 when none did): 0 in the frame
//     of the error, 1 at the main level, 2 in the caller of the frame that
//     called ON_ERROR, 3 in that frame. The traceback is printed after
//     "Execution halted at:".
// The frames above the resuming one are popped.
#pragma once

#include "jix_export.h"
#include "runtime/messages/unwind.hpp"

namespace jix {

struct TrapResume {
  JIX_FRAME *frame;  // where execution goes on (stops)
  UCHAR *pc;         // null: stopped (frame->resume says where)
  int32_t depth;     // stack entries above the frame's base
};

// The decision for an error that reached the activation whose first frame is
// first; false when the error must go on unwinding (after the activation's
// frames are popped).
bool trap_resolve(const MessageUnwind &u, JIX_FRAME *first, TrapResume &out);

// The code between begin and end is gone (a statement or an EXECUTE text
// that has ended, a main program that has finished): CATCH no longer
// resumes there, and ON_IOERROR targets there are cleared.
void traps_drop_in_code(const UCHAR *begin, const UCHAR *end);
// The variables between begin and end moved to to (a frame resized, its
// alternate store grown): CATCH variables among them follow.
void traps_variables_moved(const JIX_VARIABLE *begin, const JIX_VARIABLE *end, JIX_VARIABLE *to);
// The variable v no longer exists (DELVAR): a CATCH on it is cancelled.
void traps_variable_gone(JIX_VPTR v);

// Thrown (by DELVAR) to end the code running at the main level at once: the
// variable slots its instructions name have been renumbered. The activation
// releases the statement's temporaries and returns with no place to resume.
struct StatementEnd {};
void traps_statement_ended();

// Thrown by the call of a built-in function that returns with an interrupt
// pending (it stopped part way, its result undefined) and taken by the
// activation the call ran in: the statement stops where it is, its target
// untouched, and resumes from its start.
struct BuiltinInterrupted {};
// Releases the statement's temporaries and sets the current frame to resume
// at the statement's start; that position.
UCHAR *traps_builtin_interrupted();

// Installs the message layer's view of the frames.
void traps_install_hooks();

// CATCH, err [, /CANCEL] and ON_ERROR, n.
void catch_routine(int argc, JIX_VPTR argv[], char *argk);
void on_error_routine(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
