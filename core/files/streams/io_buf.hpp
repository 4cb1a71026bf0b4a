// The two shared I/O buffers: the growable I/O buffer (line input, the
// transfer engine, path building) and the formatted-I/O scratch buffer. Each
// block has 3 bytes more than its usable size, for terminators.
#pragma once

#include "jix_export.h"

struct _jix_io_buffer {
  char *base;         // the block
  JIX_MEMINT length;  // bytes of text held
  char *cursor;       // the user's current place
  char *limit;        // base + size
  JIX_MEMINT size;    // usable bytes
};
typedef struct _jix_io_buffer JIX_IO_BUFFER;

extern "C" {

// Start-up: 32768 and 512 bytes; failure ends the process.
void JIX_IOBufInit(void);
// Gives the buffer a fresh block of size (+3) bytes; 1 when it has that size.
int JIX_IOBufSetSize(JIX_IO_BUFFER *buf, JIX_MEMINT size, const char *purpose, int action, JIX_ERRSTATE *es);
// Grows the buffer by doubling until it holds need bytes; the cursor and
// *extra keep their offsets. 1, or 0 with the buffer unchanged.
int JIX_IOBufGrow(JIX_IO_BUFFER *buf, JIX_MEMINT need, int keep, char **extra, const char *purpose, int action,
                  JIX_ERRSTATE *es);

}  // extern "C"

namespace jix {

constexpr JIX_MEMINT kIOBufStartSize = 32768;
constexpr JIX_MEMINT kIOScratchStartSize = 512;

JIX_IO_BUFFER &io_buffer();
JIX_IO_BUFFER &io_scratch_buffer();

// IOBUF_RESET: both buffers back to their start-up sizes.
void iobuf_reset(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
