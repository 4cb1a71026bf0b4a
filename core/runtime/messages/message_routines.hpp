// The language's own access to messages: MESSAGE, STRMESSAGE, DEFINE_MSGBLK
// and HELP's listing of the last message.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// MESSAGE [, text | values], BLOCK=, /CONTINUE, /INFORMATIONAL, /IOERROR,
// LEVEL=, NAME=, /NONAME, /NOPREFIX, /NOPRINT, /REISSUE_LAST,
// /RESET_ERROR_STATE, /TRACEBACK
void pro_message(int argc, JIX_VPTR argv[], char *argk);
// STRMESSAGE(code | name, /NAME, /BLOCK, /CODE)
JIX_VPTR fn_strmessage(int argc, JIX_VPTR argv[], char *argk);
// DEFINE_MSGBLK, block, names, formats, /IGNORE_DUPLICATE, PREFIX=
void pro_define_msgblk(int argc, JIX_VPTR argv[], char *argk);

// HELP's LAST_MESSAGE listing: the MSG and SYS_MSG texts of !ERROR_STATE and
// the saved traceback.
void JIX_HelpLastMessage();

// Every defined block in name order (the core block included).
std::vector<JIX_MBLK *> message_blocks_by_name();
// The unused and all records of the message-block pool.
void message_block_pool_counts(JIX_MEMINT *unused, JIX_MEMINT *total);
// The block of that name (the name as written), or null.
JIX_MBLK *message_block_find(const char *name, int length);

}  // namespace jix
