// What the stream kinds share: the descriptor slots that the socket kind
// takes from the system kind, and the standard units' set-up.
#pragma once

#include "files/streams/sfile.hpp"

namespace jix {

int fd_close(JIX_SFILE *s, int *exit_status, int action, JIX_ERRSTATE *es);
int fd_stat(JIX_SFILE *s, JIX_SFILE_STAT *st, int action, JIX_ERRSTATE *es);
JIX_FILEINT fd_seek(JIX_SFILE *s, JIX_FILEINT offset, int whence, int action, JIX_ERRSTATE *es);
JIX_FILEINT fd_tell(JIX_SFILE *s, int action, JIX_ERRSTATE *es);
int fd_truncate(JIX_SFILE *s, int action, JIX_ERRSTATE *es);

// Units 0, -1 and -2: the GUI attribute (their text goes through the host),
// Tty when the process's standard stream is a terminal; nothing is opened.
void gui_standard_unit(JIX_SFILE *s);

}  // namespace jix
