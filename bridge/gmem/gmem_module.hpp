// The extension module: its message block and its five routines.
#pragma once

#include "jix_export.h"

namespace gmem {

// Codes of the module's block JIX_MBLK_GMEM.
enum : int {
  kMsgInitFail = 0,
  kMsgError = -1,
  kMsgWriteVar = -2,
  kMsgReadVar = -3,
  kMsgBmlCallObjMethod = -4,
};

// Issues a message of the block with MSG_LONGJMP and the text as its
// argument; does not return.
[[noreturn]] void Fail(int code, const char *text);

// The routine tables that JIX_Load registers.
extern JIX_SYSFUN_DEF2 kFunctions[1];
extern JIX_SYSFUN_DEF2 kProcedures[4];

}  // namespace gmem
