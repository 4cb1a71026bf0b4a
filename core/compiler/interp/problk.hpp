// Routine records. The record (PROBLK) and its exported operations are in
// jix_compiler.h:
//   JIX_ProblkAlloc / JIX_ProblkFree   permanent pool records (25 a block, "PROBLK")
//   JIX_ProgramDefNew                  compile-time record, one allocation with its code
//   JIX_RoutineReset                   clear for compilation (keeps the segments)
//   JIX_RoutineSegmentsResize          own code/data segments of given sizes
//   JIX_RoutineGetOrCreate             find or create by name in a routine tree
//   JIX_RoutineSourceFile              path of the first source-file marker
//   JIX_MainProgram                    $MAIN$
// and, declared below, the source-file services of the routine trees.
//
// Segments. The code grows up from code_block; the data segment is addressed
// backwards from data_end. With data_size 0 the data lies at the end of the
// code allocation (data_end = code_block + code_size), else in an allocation
// of its own ending at data_end. While one statement is compiled into a
// buffer, code points into that buffer, stmt_capacity is its room and
// saved_code_len keeps the routine's own code length.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

constexpr int32_t kProgramDefBlock = 16384;  // code-and-data block of a compile-time record
constexpr int32_t kMainSegment = 16384;      // each of $MAIN$'s segments

// The routine trees.
JIX_RBTREE *user_procedures();
JIX_RBTREE *user_functions();

// The names in a routine tree, in its order: every routine, those only
// called so far (no code yet), or the compiled ones.
enum class RoutineNames { All, Unresolved, Compiled };
std::vector<std::string> user_routine_names(JIX_RBTREE *tree, RoutineNames which);

// Start-up: makes $MAIN$ with its segments ("main program area") and enters
// it in UserProcedures.
void main_program_init();

// Frees a compile-time record from JIX_ProgramDefNew, with any segments it
// came to own.
void program_def_free(PROBLK *r);

// True while a statement is being compiled into a buffer.
inline bool compiling_statement(const PROBLK *r) { return r->stmt_capacity != 0; }
// Code the routine keeps in its own segment (its saved length while a
// statement is compiled elsewhere).
inline int32_t own_code_len(const PROBLK *r) { return compiling_statement(r) ? r->saved_code_len : r->code_len; }
// Start of the separate data allocation (data_size > 0 only).
inline UCHAR *data_block(const PROBLK *r) { return r->data_end - r->data_size; }

}  // namespace jix

extern "C" {

// Modification time of the file the routine was compiled from; 0 when it has
// none or the file cannot be read.
uint64_t JIX_RoutineSourceTime(PROBLK *r);
// Calls fn(name, routine) for each routine of UserProcedures and then
// UserFunctions, $MAIN$ aside, compiled from the file named file (compared
// exactly), until fn returns 0. 1 when any routine matched.
typedef int (*JIX_ROUTINE_IN_FILE_CB)(JIX_IDENT *name, PROBLK *routine);
int JIX_RoutineForEachInFile(JIX_ROUTINE_IN_FILE_CB fn, const char *file);
// 1 when a routine of UserProcedures, or else of UserFunctions, was compiled
// from the file path (case ignored); 0 for a null or empty path.
int JIX_IsFileCompiled(const char *path);

}  // extern "C"
