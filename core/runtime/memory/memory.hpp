// Internal view of the allocator: its statistics, for the MEMORY function,
// HELP's MEMORY listing and the tests.
#pragma once

#include <cstddef>

#include "jix_export.h"

namespace jix {

struct MemStats {
  JIX_MEMINT current = 0;    // bytes in use, each block with its 24-byte header
  JIX_MEMINT highwater = 0;  // peak of current since the last report
  JIX_MEMINT num_alloc = 0;
  JIX_MEMINT num_free = 0;
};

MemStats mem_stats();

// The cache of large freed blocks kept for reuse (not counted as in use).
struct MemCacheStats {
  size_t blocks = 0;
  size_t bytes = 0;  // what the C library gave for them
};
MemCacheStats mem_cache_stats();
// Gives every cached block back to the C library.
void mem_cache_release();
// Reports set the high-water mark back to the current use, so that each report
// shows the peak since the previous one.
void mem_reset_highwater();
// Bytes the caller asked for when the block was made.
size_t mem_usable_size(void *block);
// The bytes a block asked for with bytes (at least that) can use at no
// cost in memory: a block mapped in whole huge pages, its last page's rest.
size_t mem_room_for(size_t bytes);

// Texts made together (the tokens of a text, ...) in one allocation: each
// text is freed on its own (JIX_MemFree, as any text of a JIX_STRING), and
// the allocation goes with the last of them. text_bytes is the room of all
// the texts, their terminators included, and count their number; a text
// beyond that, or every text when the room is too large to carve, is a
// block of its own. A refused allocation unwinds with purpose.
class TextBlock {
 public:
  TextBlock(size_t text_bytes, size_t count, const char *purpose);
  ~TextBlock();
  TextBlock(const TextBlock &) = delete;
  TextBlock &operator=(const TextBlock &) = delete;
  // Room for a text of length bytes and its terminator.
  char *take(size_t length);

 private:
  const char *purpose_;
  UCHAR *data_ = nullptr;
  UCHAR *next_ = nullptr;
  UCHAR *end_ = nullptr;
};

// MEMORY([/CURRENT | /NUM_ALLOC | /NUM_FREE | /HIGHWATER | /STRUCTURE] [, /L64])
JIX_VPTR fn_memory(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
