// The executive as start-up and shutdown see it: the interpreter state, the
// start-up batch file, and the command loop entry.
#pragma once

#include <cstdint>
#include <string>

#include "jix_export.h"

namespace jix {

// Interpreter state values.
constexpr int16_t kInterpRunning = 0;
constexpr int16_t kInterpInterrupt = 1;
constexpr int16_t kInterpExit = 4;

// The interpreter state; set to 1 from any thread by JIX_BailOut.
int16_t interp_state();
void set_interp_state(int16_t state);

// The start-up batch file noted for the executive (empty when none).
const std::string &executive_startup_file();

}  // namespace jix

extern "C" {

// Executive modes.
#define JIX_EXEC_INTERACTIVE 1
#define JIX_EXEC_STATEMENTS 2
#define JIX_EXEC_CALLBACK 3

// The command loop. The compiler and interpreter are not part of the core
// yet, so it reports an internal error and returns JIX_M_INTERR for every
// mode: no statement is ever claimed to have run.
int JIX_Executive(int mode, int count, char **strings);

// Notes the start-up batch file that the executive runs once first.
void JIX_ExecutiveSetStartupFile(const char *name);

}  // extern "C"
