// The numerical module's shared declarations: the message block, the error
// glue (routine-name ring, set-up of the libraries' error handling, the
// error callbacks and the check after a library call), the error-name
// tables and the calls of the libraries' exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jix_export.h"
#include "jixnum_abi.h"

// Codes within the module's message block JIX_MBLK_IMSL.
constexpr int JIX_M_IMSL_LIBRARYERROR = 0;
constexpr int JIX_M_IMSL_ERROR = -1;
constexpr int JIX_M_IMSL_WRGNUMELEM = -2;

// Libraries, as JIX_ImslCheckError takes them.
constexpr int JIX_IMSL_LIB_STAT = 0;
constexpr int JIX_IMSL_LIB_MATH = 1;

// The module's message-block handle: null until JIX_Load defines the block.
extern JIX_MSG_BLOCK JIX_ImslMsgBlock;

// Error glue.
int JIX_ImslEnter(const char *name);
void JIX_ImslEnterName(const char *name);
void JIX_ImslLeave();
int64_t JIX_ImslCheckError(int library, int64_t *code_out, void *status_data, int leave);
extern "C" void JIX_ImslErrorCallbackMath(int64_t type, int64_t code, const char *routine, const char *text);
extern "C" void JIX_ImslErrorCallbackStat(int64_t type, int64_t code, const char *routine, const char *text);
void JIX_ImslReportError(int64_t type, int64_t code, const char *routine, const char *text, int library);
const char *JIX_ImslErrorName(int64_t code, int library);
int64_t JIX_ImslErrorCode(int64_t code, int library);

// Calls of an export with its typed list: the integer result, the pointer
// result, or the whole typed value.
int64_t JIX_ImslCallArgs(jixnum_export fn, const jixnum_list *list);
void *JIX_ImslCallArgsPointer(jixnum_export fn, const jixnum_list *list);
jixnum_value JIX_ImslCall(jixnum_export fn, const jixnum_list *list);

namespace imsl {

struct ErrorRow {
  const char *name;
  int64_t library_code;
  int64_t module_code;
};

// A library's error-name table (rows in order).
const ErrorRow *error_table(int library, size_t *rows);

// What the error glue holds, for tests and for the differential-equation
// routines that watch the last error code.
int64_t ring_index();
const char *ring_slot(int slot);
const char *ring_current();
bool libraries_set_up();
// Whether the running routine's library reported a serious error (types 4,
// 5, 7) since it entered: element loops stop there.
bool serious_error_pending();
int64_t &last_error_code();

}  // namespace imsl
