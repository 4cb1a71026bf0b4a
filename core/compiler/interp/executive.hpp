// The executive as start-up and shutdown see it: the interpreter state, the
// start-up batch file, and the command loop entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "jix_export.h"

namespace jix {

// Interpreter state values.
constexpr int16_t kInterpRunning = 0;
constexpr int16_t kInterpInterrupt = 1;
constexpr int16_t kInterpStep = 2;    // stepping: statement markers ask the debugger
constexpr int16_t kInterpDelvar = 3;  // DELVAR ended the main program; as 0 for the executive
constexpr int16_t kInterpExit = 4;
constexpr int16_t kInterpTrace = 5;      // each statement's position goes to the host's debugger
constexpr int16_t kInterpReset = 7;      // reset the session at the next command
constexpr int16_t kInterpFullReset = 8;  // full reset at the next command

// The interpreter state; set to 1 from any thread by JIX_BailOut.
int16_t interp_state();
// The state word itself, for the interpreter's statement-start test.
const std::atomic<int16_t> &interp_state_word();
// Asks the running program to stop at its next statement, as the interrupt
// key does: safe in a signal handler and from any thread. Only a running,
// stepping or tracing state (or the end of the main program by DELVAR, which
// the executive takes as running) becomes an interrupt: an exit or a reset
// asked for stays, so that a request arriving late from another thread never
// undoes an EXIT that is under way. Returns whether an interrupt is pending.
bool request_interrupt();
void set_interp_state(int16_t state);
// Whether an interrupt is pending: one load, for the loops of a long built-in
// routine to read between rows or blocks, on any thread (the pool's too).
// Such a loop stops there and leaves what it computes undefined; the
// interpreter then stops with "Interrupted at:": at the statement that
// called a function, whose value is dropped (the statement's target keeps
// its value), and after a procedure at the statement that follows.
inline bool interrupt_pending() { return interp_state_word().load(std::memory_order_relaxed) == kInterpInterrupt; }

// The start-up batch file noted for the executive (empty when none).
const std::string &executive_startup_file();

// The procedure EXIT [, /NO_CONFIRM] [, STATUS=n]: ends the session. The
// executive leaves (state 4) and the process exit status becomes n.
void exit_routine(int argc, JIX_VPTR argv[], char *argk);

// The procedure DELVAR, v1, ..., vn: at the main level, deletes the named
// variables (values and symbols) and renumbers the remaining slots; a main
// program present is emptied (it names the old slots), and the code running
// at the main level ends.
void delvar_routine(int argc, JIX_VPTR argv[], char *argk);

// A called routine r has no code: its program file is compiled now (see
// JIX_CompileLibraryRoutine); when that gives it none, the undefined-routine
// message unwinds.
void resolve_undefined_routine(PROBLK *r, bool function);

}  // namespace jix

extern "C" {

// Executive modes.
#define JIX_EXEC_INTERACTIVE 1
#define JIX_EXEC_STATEMENTS 2
#define JIX_EXEC_CALLBACK 3

// The command loop. Mode 1 (interactive): the count strings are program
// files from the command line, each compiled (its routines saved, its main
// program run) before lines are read from the terminal; returns 0 when the
// input ends or EXIT runs. Mode 2: runs the count strings as statements and
// returns the code of !ERROR_STATE. Mode 3: runs the compiled code at
// strings[0] in the current frame and returns 0.
int JIX_Executive(int mode, int count, char **strings);

// Notes the start-up batch file that the executive runs once first.
void JIX_ExecutiveSetStartupFile(const char *name);

// The interpreter state bits of JIX_GetInterpreterState.
#define JIX_INTERP_STATE_RESUME 0x1        /* the current frame has a resume position */
#define JIX_INTERP_STATE_WAITING 0x2       /* waiting for a typed line */
#define JIX_INTERP_STATE_IN_ROUTINE 0x4    /* the current frame has a caller */
#define JIX_INTERP_STATE_EVENTS 0x8        /* waiting, and host events may be processed */
#define JIX_INTERP_STATE_MAIN_PROGRAM 0x10 /* a main program is present */
// Events may be processed while waiting when !DEBUG_PROCESS_EVENTS is
// nonzero or at the main level.
int JIX_GetInterpreterState(void);
// 0 without a main program; else 1 for a null file, or when the main
// program was compiled from file (case ignored).
int JIX_IsMainProg(const char *file);

}  // extern "C"
