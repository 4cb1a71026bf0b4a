// MAKE_DLL: builds a shareable library from C sources with the compile and
// link command templates of !MAKE_DLL, for LINKIMAGE, CALL_EXTERNAL and
// loadable modules.
//
// A template is a command line split into words at blanks; each word may hold
// the substitutions
//   %C  the C source file          %O  the object file
//   %L  the library made           %E  the file listing the exported names
//   %X  the extra flags (CC: EXTRA_CFLAGS, LD: EXTRA_LFLAGS), one word each
//   %Z  the folder of the exported C header (jix_export.h)
//   %%  a percent sign
// The commands run directly, not through a shell, so file names with blanks
// or shell characters stay single words.
#pragma once

#include <string>

#include "jix_export.h"

namespace jix {

extern const char kMakeDllCompilerName[];
extern const char kMakeDllCC[];
extern const char kMakeDllLD[];

// The folder MAKE_DLL builds in: the preference's value, else a folder of the
// user's own below the temporary directory.
std::string make_dll_compile_directory(const char *preference);

// MAKE_DLL, InputFiles [, OutputFile], ExportedNames
void make_dll_routine(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
