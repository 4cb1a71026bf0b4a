// The loader of extension modules. Each module is described by a .dlm file
// beside its shareable library; the descriptions found along !DLM_PATH are
// read at start-up and each routine they name is registered as a stub. The
// first call of a stub loads the library, runs its JIX_Load (which registers
// the real routines over the stubs) and continues with the real routine.
//
// Description syntax, one directive per line, directive names in any case:
//   MODULE name              exactly one, before any routine or structure
//   DESCRIPTION text         VERSION text   SOURCE text   BUILD_DATE text
//   CHECKSUM value           CRC-32 (decimal, or hex with 0x) of every other
//                            line of the file, each with its line end
//   STRUCTURE name           GLOBAL_SYMBOLS   PRELOAD   RESIDENT
//   FUNCTION name min max [OBSOLETE] [KEYWORDS] [STATIC]
//   PROCEDURE name min max [OBSOLETE] [KEYWORDS] [STATIC]
// min and max are decimal numbers or JIX_MAX_ARRAY_DIM (8) or JIX_MAXPARAMS
// (65535). Blank lines are skipped.
// RESIDENT keeps the module's library loaded across a full session reset
// (for a library whose process-wide state, such as pointers handed to an
// outside library, must outlive the reset). The reset still forgets the
// module's routines, classes and message block and reads its description
// again, so the next call runs its JIX_Load once more, in the same loaded
// library: such a JIX_Load must do its process-wide set-up only once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jix_export.h"

extern "C" {

// The usable record of a routine whose record is a module stub (flag
// JIX_SYSFUN_DEF_F_DLM_STUB): loads the module and returns the real routine.
// A failed load raises "Dynamically loadable module failed to load: %s.", a
// routine the load did not define "Dynamically loadable module %s failed to
// define routine: %s." (both MSG_LONGJMP).
JIX_SYSFUN_DEF2 *JIX_DlmResolveRoutine(JIX_SYSFUN_DEF2 *def);
// The definition behind a module structure stub: loads the module (whose
// JIX_Load defines the structure) when it is not loaded. A module without
// its library raises "Dynamically loadable module is unavailable on this
// platform: %s.", a failed load "Dynamically loadable module failed to load:
// %s.", a structure the load did not define "Dynamically loadable module %s
// failed to define structure: %s." (all MSG_LONGJMP).
JIX_STRUCT_DEF *JIX_DlmResolveStructure(JIX_STRUCT_STUB *stub);
// Reads the description at path and registers the module and its stubs; 1
// when registered, 0 after reporting the failure with MSG_RET.
int JIX_DlmReadDescription(const char *path);
// Reads every description along the expanded !DLM_PATH (start-up, and
// whenever the path changes; a file read before is passed over) and loads
// the modules marked PRELOAD. The working directory is read only when the
// path names it.
void JIX_DlmInit(void);
// Session reset: calls JIX_ResetSession of every loaded module that has it.
void JIX_DlmResetSession(void);
// Full session reset, after the routine trees were emptied and the
// libraries unloaded: forgets every module and reads the descriptions again.
void JIX_DlmReloadAll(void);
// HELP, /DLM: the modules whose names match the count names (all when
// count is 0), alphabetically; names_only lists the names alone.
void JIX_DlmHelp(int count, JIX_STRING *names, int names_only, void *options);

}  // extern "C"

namespace jix {

// The value of !DLM_PATH: a path specification, elements separated by
// ':', "+dir" for the tree below dir, with the tokens of path expansion
// ("<JIX_DEFAULT>" and the others). Taken from the JIX_DLM_PATH preference
// at first use (the program's directory when that is empty).
const std::string &dlm_path();
void dlm_set_path(std::string_view path);
// The directories the last JIX_DlmInit found along the expanded path,
// separated by ':'.
const std::string &dlm_expanded_path();

// Reads a description with the given message action for its failures.
bool dlm_read_description(const char *path, int action);

// The CRC-32 that a CHECKSUM line gives.
uint32_t dlm_checksum(std::string_view text);

// A loadable module made from a .dlm file (JIX_DLM_MODULE).
struct DlmModule {
  std::string name;
  std::string description, version, source, build_date;
  std::string dlm_file;
  std::vector<std::string> structures;
  std::vector<JIX_SYSFUN_DEF2 *> routines;  // the stubs made for it
  bool global_symbols = false;
  bool preload = false;
  bool resident = false;  // RESIDENT: the library survives a full reset
  bool loaded = false;
  bool failed = false;  // its JIX_Load ran and failed
  std::string library;  // the library file that was loaded
};

// The registered module of that name (upper case), or null.
const DlmModule *dlm_find(std::string_view name);

// DLM_REGISTER, path [, path ...]: reads the descriptions; failures unwind.
void dlm_register(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
