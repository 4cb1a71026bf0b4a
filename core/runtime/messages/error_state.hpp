// The process-wide error state: the fields of !ERROR_STATE, !ERR, the
// error-reported flag hosts read and clear, the last error reported and the
// traceback saved when it unwound. The system variables point at this
// storage; messages write it on the main thread only.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

constexpr int kTracebackMax = 100;
constexpr int kErrorMsgSize = JIX_MSG_TEXT_LEN + 1;        // text buffer behind MSG
constexpr int kErrorSysMsgSize = JIX_MSG_SYSTEXT_LEN + 1;  // text buffer behind SYS_MSG

// One saved frame of the traceback.
struct TracebackEntry {
  JIX_IDENT *routine;  // the frame's routine name
  JIX_STRING file;     // its source file; slen 0 when there is none
  int32_t line;        // below 1: no line known
};

// The fields of !ERROR_STATE in their order. The string fields point at the
// buffers below (or at static texts) and own nothing.
struct ErrorStateFields {
  JIX_STRING name;
  JIX_STRING block;
  JIX_LONG code;
  JIX_LONG sys_code[2];
  JIX_STRING sys_code_type;
  JIX_STRING msg;
  JIX_STRING sys_msg;
  JIX_STRING msg_prefix;
};

struct ErrorState {
  ErrorStateFields fields{};
  JIX_LONG err = 0;  // !ERR
  int reported = 0;  // set when an error was reported; hosts clear it
  // Set from initialisation option 0x100000: a message with MSG_RET does not
  // set the reported flag.
  bool ret_not_reported = false;
  char msg_text[kErrorMsgSize] = {};
  char sys_msg_text[kErrorSysMsgSize] = {};
  char prefix_text[kErrorSysMsgSize] = {};  // the text of !MSG_PREFIX
  // The last error reported on the main thread with an action other than
  // MSG_INFO, and its masked action word.
  JIX_ERRSTATE last{};
  uint32_t last_action = 0;
  TracebackEntry traceback[kTracebackMax] = {};
  int traceback_count = 0;
};

ErrorState &error_state();

// The CODE field of !ERROR_STATE (what JIX_ExecuteStr returns).
inline JIX_LONG error_state_code() { return error_state().fields.code; }
// !ERR.
inline void set_sysv_err(JIX_LONG value) { error_state().err = value; }

// Sets !MSG_PREFIX (cut to 512 characters); null or empty clears it.
void error_state_set_prefix(const char *text);

// Clears !ERROR_STATE but MSG_PREFIX (NAME and BLOCK name core entry 0 and the
// core block), the saved last error and the traceback. !ERR stays.
void error_state_reset(const char *core_name, const char *core_block_name);

// Records an error in !ERROR_STATE: code, entry and block names, the message
// text; the system-error fields are cleared.
void error_state_record(JIX_LONG code, const char *name, const char *block_name, const char *text);
// Records a system error: SYS_CODE[0], SYS_CODE_TYPE, and text appended to
// SYS_MSG (after a newline when SYS_MSG is not empty), within 512 characters.
void error_state_record_sys(JIX_LONG value, const char *kind_name, const char *text);

}  // namespace jix
