// Internal side of messages: the core block's rows, the error trap that
// unwinding messages throw to, and the hooks through which the interpreter,
// the compiler and the system variables give messages what they need.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "jix_export.h"
#include "runtime/messages/error_state.hpp"

namespace jix {

// Internal attribute bits of the action word.
constexpr int kMsgAttrNameFromArg = 0x1000000;  // "%N" takes the name from the first argument
constexpr int kMsgAttrNoName = 0x2000000;       // no routine name for "%N"
constexpr int kMsgAttrRethrow = 0x4000000;      // the saved last error is thrown again
constexpr uint32_t kMsgLastErrorMask = 0x38FFFF;

// The 1005 rows of the core block.
JIX_MSG_ENTRY *core_message_rows();

// The core block, defined on first need; the process ends when it cannot be.
JIX_MBLK *message_core_block();
// A block's name text ("" for none).
const char *message_block_name(const JIX_MBLK *block);

// An error trap: the innermost one is where MSG_LONGJMP and MSG_IO_LONGJMP
// unwind to. Each trap links the one it replaced.
using ErrorTrapRecord = JIX_ERROR_TRAP;

// Installs itself as the innermost trap and puts the previous one back when
// it goes out of scope. Catch MessageUnwind around the code it guards.
class ErrorTrap {
 public:
  ErrorTrap();
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap &) = delete;
  ErrorTrap &operator=(const ErrorTrap &) = delete;

 private:
  ErrorTrapRecord record_;
};

// One call frame as messages see it, from the current frame toward the main
// level.
struct MessageFrame {
  bool on_ioerror;     // an ON_IOERROR target is set
  bool nested_first;   // first frame of a nested interpreter activation
  bool in_execute;     // an EXECUTE call of this frame is active
  bool execute_quiet;  // ... with quiet execution
  bool catch_active;   // a CATCH is established
  JIX_IDENT *routine;
  JIX_STRING file;
  int32_t line;
};

// The compiler's state that a compile error reports.
struct CompileErrorContext {
  const char *source_line;  // the current source line, or null
  int position;             // the scan position's distance from its start
  const char *file;         // null: no file known; "" counts as known
  int line;
  const char *eof_file;  // for -252: the file whose end was reached, and its line
  int eof_line;
  int error_count;           // counted here; 25 stop the compilation
  int attributes;            // 0x10000 while EXECUTE compiles quietly
  bool listing_to_terminal;  // a compilation listing goes to the terminal
};

// What the interpreter, the compiler and the system variables install. Every
// member may be null: then no frame exists, nothing is quiet, and compile
// errors carry no source position and are not counted.
struct MessageHooks {
  // Fills up to max frames from the current one toward the main level and
  // returns how many.
  int (*frames)(MessageFrame *out, int max) = nullptr;
  // The value of !QUIET.
  int (*quiet)() = nullptr;
  CompileErrorContext *compile = nullptr;
  // Called on the main thread before an unwinding message is thrown (the
  // widget layer clears the busy cursor); must not raise.
  void (*unwinding)() = nullptr;
};
MessageHooks &message_hooks();
// Sets what runs on the main thread before a message (other than
// MSG_SUPPRESS) is formatted: direct graphics hands the terminal back from a
// graphics state, its leave hook staying armed. Direct graphics sets it when
// the library loads; it is kept apart from the hooks above, which tests
// replace.
void message_set_leave_graphics(void (*hook)());


// Formats a message of block (null: the core block) into errstate (null: a
// record of the call's own) and throws it with the action; a note, when
// given, is its second line (message_with_note).
void issue(JIX_MBLK *block, int code, int sys_kind, int sys_value, int action, JIX_ERRSTATE *errstate, va_list args,
           const char *note = nullptr);
// Performs an error-state record: prints, records and acts on it.
void throw_errstate(int action, JIX_ERRSTATE *errstate);
// Issues a core message with a second line saying why, printed under it as a
// system text is; the error state records the message alone.
void message_with_note(const char *note, int code, int action, ...);

// The block code of a message name in block (null: the core block); 0 when
// unknown, reported as -423 with the action unless it is MSG_SUPPRESS.
int message_name_to_code(JIX_MBLK *block, const char *name, int action);

// Defines a block (user: entries and texts belong to it, freed with it).
JIX_MBLK *message_define_block(const char *name, JIX_MEMINT n, JIX_MSG_ENTRY *entries, bool user, int action);

// The file text of a core or block message (JIX_MessageFileNameFromBlock).
char *message_file_text(JIX_MBLK *block, int code, int unit, const char *file, char *buf);

// The text function of a system-error kind: at most size - 1 characters.
void message_system_text(int kind, int value, char *buf, size_t size);

// The routine-name prefix and line width that formatting and printing use.
int message_line_width();

}  // namespace jix
