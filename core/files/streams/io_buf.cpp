/*
 * Owns the two shared I/O buffers and changes their size. Both start with no block, get one at
 * start-up and can be set back to their starting sizes later. Setting a size discards the text,
 * while growing can keep it and moves the caller's pointers to the new block. Pointers into a
 * buffer are therefore stale after either call unless they are the cursor or the one passed as
 * extra.
 */
#include "files/streams/io_buf.hpp"

namespace jix {
namespace {

constexpr JIX_MEMINT kMaxSize = 2147483647;
constexpr JIX_MEMINT kExtra = 3;  // room for terminators after the usable size

JIX_IO_BUFFER g_io{};
JIX_IO_BUFFER g_scratch{};

void set_block(JIX_IO_BUFFER *buf, char *block, JIX_MEMINT size) {
  buf->base = block;
  buf->size = size;
  buf->limit = block + size;
}

}  // namespace

JIX_IO_BUFFER &io_buffer() { return g_io; }
JIX_IO_BUFFER &io_scratch_buffer() { return g_scratch; }

void iobuf_reset(int, JIX_VPTR *, char *) {
  JIX_IOBufSetSize(&g_io, kIOBufStartSize, "unable to reset I/O buffer", MSG_RET, nullptr);
  JIX_IOBufSetSize(&g_scratch, kIOScratchStartSize, "unable to reset formatted I/O scratch buffer", MSG_RET,
                   nullptr);
}

}  // namespace jix

using namespace jix;

void JIX_IOBufInit(void) {
  JIX_IOBufSetSize(&g_io, kIOBufStartSize, "unable to allocate I/O buffer", MSG_EXIT, nullptr);
  JIX_IOBufSetSize(&g_scratch, kIOScratchStartSize, "unable to allocate formatted I/O scratch buffer", MSG_EXIT,
                   nullptr);
}

int JIX_IOBufSetSize(JIX_IO_BUFFER *buf, JIX_MEMINT size, const char *purpose, int action, JIX_ERRSTATE *es) {
  // A block that already has this size is left alone, with its text, length and cursor unchanged.
  if (buf->base && buf->size == size) return 1;
  // The new block is obtained before the old one is freed, so a failed allocation leaves the
  // buffer usable as it was.
  auto *block = static_cast<char *>(JIX_MemAllocErrstate(static_cast<size_t>(size + kExtra), purpose, action, es));
  if (!block) return 0;
  if (buf->base) JIX_MemFreeMSG_INFO(buf->base, "previous I/O buffer");
  set_block(buf, block, size);
  buf->cursor = block;
  buf->length = 0;
  block[0] = '\0';
  return 1;
}

int JIX_IOBufGrow(JIX_IO_BUFFER *buf, JIX_MEMINT need, int keep, char **extra, const char *purpose, int action,
                  JIX_ERRSTATE *es) {
  if (need > kMaxSize || buf->size > kMaxSize - 1) {
    JIX_MessageSyscode2(JIX_M_IO_BUFTOOBIG, JIX_MSG_SYSCODE_NONE, 0, action, es, kMaxSize);
    return 0;
  }
  // At least one doubling takes place: from 32768 with need 100000 the size goes to 65536 and then
  // 131072. A buffer without a size starts at 512.
  JIX_MEMINT size = buf->size > 0 ? buf->size * 2 : kIOScratchStartSize;
  while (size < need) size *= 2;
  if (size > kMaxSize - 1) size = kMaxSize;
  // Offsets are taken now because the old addresses mean nothing once the block has moved.
  JIX_MEMINT cursor_off = buf->cursor ? buf->cursor - buf->base : 0;
  JIX_MEMINT extra_off = extra && *extra ? *extra - buf->base : 0;
  char *block;
  if (keep) {
    block = static_cast<char *>(
        JIX_MemReallocErrstate(buf->base, static_cast<size_t>(size + kExtra), purpose, action, es));
    if (!block) return 0;
  } else {
    // Without keep the old text is not copied, though the cursor still gets its old offset.
    block = static_cast<char *>(JIX_MemAllocErrstate(static_cast<size_t>(size + kExtra), purpose, action, es));
    if (!block) return 0;
    if (buf->base) JIX_MemFreeMSG_INFO(buf->base, "freeing Input/Output buffer");
  }
  set_block(buf, block, size);
  buf->cursor = block + cursor_off;
  if (extra && *extra) *extra = block + extra_off;
  return 1;
}
