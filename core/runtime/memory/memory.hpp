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

// MEMORY([/CURRENT | /NUM_ALLOC | /NUM_FREE | /HIGHWATER | /STRUCTURE] [, /L64])
JIX_VPTR fn_memory(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
