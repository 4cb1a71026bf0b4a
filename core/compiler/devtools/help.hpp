// HELP: the inspection procedure and the services it shares with the other
// listings (the HELP line of a variable, the value description, the string
// cut, the compiled-routine listing, the call-stack traceback and
// description, the capture of HELP output). The exported members are in
// jix_compiler.h.
#pragma once

#include <string>

#include "jix_export.h"

namespace jix {

// The options every listing is called with.
struct HelpOptions {
  const char *pattern = nullptr;  // name pattern; null: none
  bool names_only = false;        // BRIEF without positional arguments
  int32_t column = 0;             // open name-column line (JIX_HelpPrintNameColumn state)
  bool full = false;              // FULL
  bool undocumented = false;      // UNDOCUMENTED
};

// Output flags of the HELP lines.
constexpr int kHelpMore = JIX_TOUT_F_MORE;                      // pageable
constexpr int kHelpLine = JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST;  // pageable, line ended
constexpr int kHelpFull = 0x100;                                // full precision

// HELP [, Expression...] with its keywords.
void help_routine(int argc, JIX_VPTR argv[], char *argk);

// The variable lines of argc arguments, or of every variable of the routine
// at call level `level` (0: the current frame).
void JIX_HelpVariables(int argc, JIX_VPTR *argv, int level, HelpOptions &options);

// The compiled routines: procedures and/or functions, in parameter or
// source-file mode.
void JIX_HelpRoutines(bool functions, bool procedures, bool source_files, HelpOptions &options);

// ROUTINE_NAMES(...), ROUTINE_INFO([Name]) and ROUTINE_FILEPATH([Name]).
JIX_VPTR fn_routine_names(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_routine_info(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_routine_filepath(int argc, JIX_VPTR argv[], char *argk);

// Listings of structure definitions and of system variables.
void JIX_HelpStructures(int argc, JIX_VPTR *argv, HelpOptions &options);
void JIX_HelpSystemVariables(HelpOptions &options);

// The source position of a frame's current statement: the path ("" when the
// routine has no source record) and the 16-bit line of its marker. False when
// the frame has no current statement.
bool frame_source_position(JIX_FRAME *f, const char **file, int *line);

// The name of a routine parameter in slot i: its keyword name for a keyword
// parameter, else the symbol bound to the slot ("" when none).
std::string routine_param_name(PROBLK *r, int i, bool *keyword);

}  // namespace jix
