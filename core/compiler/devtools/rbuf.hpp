// The command recall buffer: a ring of the last commands typed, each stored
// with a hidden time stamp, that the host's line editor steps through, HELP
// and RECALL_COMMANDS list, and that is kept between sessions in the history
// file <home>/.jix/rbuf/history (written at exit, newest command first).
// The exported side is JIX_Rbuf* in export/jix_compiler.h.
#pragma once

#include <string>

#include "jix_export.h"

namespace jix {

// The folder of the history file; made (with its README) when create is set.
// Empty when it cannot be named, or does not exist and cannot be made.
std::string rbuf_user_dir(bool create);

// The history-saving exit handler (run at shutdown once the buffer exists).
void rbuf_save_history();

// Resizes the buffer to n slots (0 is ignored); false when the new slots
// cannot be allocated (the old buffer stays).
bool rbuf_resize(int n);

// "dd-Mmm-yyyy hh:mm:ss.00" of now: the time stamp of a recalled command
// and the value of !STIME.
std::string JIX_RbufTimestamp();

// RECALL_COMMANDS([/TIMESTAMP]).
JIX_VPTR recall_commands(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
