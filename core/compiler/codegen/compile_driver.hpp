// The compilation driver: compiling one statement into a code buffer (with
// the implied-print retry for typed lines), compiling the routines and the
// main program of a program file, saving compiled routines, and the input
// stack of batch files that the executive reads lines from.
//
// A compilation runs the parser over a scanner with the compile-error
// context installed (file, line, caret, error count) and its own trap, so
// that an error that unwinds out of the compilation counts as a failed
// compilation and goes no further.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/parse/scan.hpp"
#include "jix_export.h"

namespace jix {

// Statement modes.
constexpr int kStmtTyped = 1;       // a line typed at the prompt: implied printing is tried
constexpr int kStmtHandedOver = 2;  // a statement handed over by a host

// Room of the executive's statement code buffer.
constexpr int32_t kStatementCodeBuffer = 131072;

// The outcome of one parser run.
struct CompileResult {
  int status = 0;  // the parser's result: 1 compiled, 0 nothing or errors, -1 unwound
  int errors = 0;  // compile errors counted
};

// Runs the parser over scanner into target (codegen_begin is done here),
// reporting errors against file (null: typed input). quiet: errors are
// counted, not printed. On return codegen().routine is the routine that was
// compiled (a new compile-time record when a routine header was seen).
CompileResult compile_run(Scanner &scanner, PROBLK *target, const char *file, bool quiet, bool pooling);

// Compiles text as one statement of the current frame's routine into
// buffer (capacity bytes). more: where continuation lines come from (null:
// none). Returns the code size rounded up to 8, or 0 when the statement did
// not compile (errors reported). mode: kStmtTyped or kStmtHandedOver.
// quiet: the errors of a handed-over statement are not printed.
int32_t compile_statement(const std::string &text, UCHAR *buffer, int32_t capacity, int mode, const LineSource &more,
                          bool quiet = false);

// True when a typed line is a candidate for implied printing: a defined
// variable of the current routine (or a system variable) followed by the
// end of the line, ',', '.' or '[', that names no procedure.
bool JIX_CompImpliedPrintTest(const std::string &line);

// Compiles a program file: its routines are compiled and saved one after
// the other, statements outside them make the main program. 1 when a main
// program resulted, -1 when the main program failed to compile, 0 otherwise
// (no main program, or an error). A name without ".pro" is tried with it
// first, then as given.
// display: the name recorded for the file's routines and shown in their
// messages (null or empty: the full name of the file opened).
int compile_file(const char *name, const char *display = nullptr);

// True when the program file name (tried with ".pro" first) can be opened;
// else false after reporting why.
bool program_file_check(const char *name);

// Whether a compilation replaced a routine that was active, or made a main
// program while the session was stopped inside a routine (the session then
// goes back to the main level); the request is cleared.
bool compile_take_return_to_main();
// Frees the code of routines replaced while active, once the session is
// back at the main level.
void compile_release_retired();

// The listing of the lines compiled from program files: on the terminal, or
// into the named file (false after reporting when it cannot be opened).
// listing_end closes a listing file and turns listing off.
void listing_to_terminal();
bool listing_to_file(const char *name);
void listing_end();
// MSG_ATTR_MORE while the compilation is listed on the terminal.
int compile_message_attributes();

// Called by the parser as it meets a syntax error: during the first
// compilation of a typed line the rest of the compilation becomes quiet, as
// the line is then tried as an expression to print.
void compile_syntax_error_seen();

// Compiles the program file of a called routine that has no code: the
// lower-cased name + ".pro", looked for in the current directory and then
// along !PATH. The file's routines are compiled and saved until wanted (a
// function when function is set, else a procedure) is among them. False
// when no file was found or it did not define wanted with code.
bool JIX_CompileLibraryRoutine(PROBLK *wanted, bool function);
// True when a program file (lower case, ".pro") or a SAVE file (".sav") for
// the routine name is found in the current directory or along !PATH: what
// JIX_CompileLibraryRoutine would compile or restore.
bool JIX_CompSourceExists(const char *name);
// True when the file file_name opens as the compiler opens a program file:
// in the current directory, then along !PATH; path receives the name it
// opened under (the file is closed again).
bool JIX_CompSourcePathOnPath(const std::string &file_name, std::string &path);

// ---- Input stack ------------------------------------------------------------

// Pushes a batch file (up to 129 open files). False after reporting.
bool JIX_CompInputPush(const char *name);
// True while a batch file is open.
bool batch_open();
// The next line of the innermost batch file; at its end the file is closed
// and false is returned.
bool JIX_CompGetLine(std::string &line);
// Closes the innermost batch file; with none open, an internal error
// ("input stack underflow") unwinds.
void JIX_CompInputPop();
// Closes every open batch file.
void batch_close_all();

}  // namespace jix
