// The allocator family, permanent memory and link-node pools.
//
// Every block asks for size + 24 bytes: a 64-bit total, then an alignment
// gap of 1..16 bytes whose last byte holds its own length, then the caller's
// bytes, which start 16-byte aligned. A free finds the start from the gap
// byte just before the caller's pointer, so frees need no size, and the
// process-wide statistics count every block with its overhead.
//
// Blocks below 2 MB come from the C library. Blocks of 2 MB and more are
// mapped by the allocator itself: they start on a 2 MB boundary, span whole
// 2 MB units and are advised for the system's huge pages, so that the first
// touch of their memory faults in 2 MB at a time instead of 4 KiB.
//
// Such blocks do not go back on every free. A small cache keeps the last
// few, so that a loop of array expressions, which frees and makes blocks of
// one size over and over, reuses memory that is already mapped instead of
// having the system map, zero and fault in fresh pages each time. The cache
// is bounded: four blocks, and 256 MB in all or room for two blocks of the
// largest size freed lately, whichever is more; a cached block that several
// later large requests have passed over goes back, and so does the whole
// cache when a request is refused, and when a host says its work is done
// (JIX_MemReleaseCache). The statistics describe the blocks of the
// callers: a block counts as freed when it enters the cache and as allocated
// again when it leaves it for a caller, so MEMORY and HELP report what the
// program holds, not what the cache keeps.
#include "jix_export.h"
#include "runtime/memory/memory.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define JIX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define JIX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define JIX_POISON(p, n) ((void)(p), (void)(n))
#define JIX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace jix {
namespace {

constexpr size_t kHeaderOverhead = 24;
constexpr size_t kPermChunkSize = 128000;
constexpr size_t kPermMaxCarved = 100;  // aligned sizes above this are ordinary blocks
const char *const kUnknownUse = "<unknown use>";

MemStats g_stats;

// ---- The cache of large blocks ----------------------------------------------

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kCacheMinBlock = kHugePage;
constexpr size_t kCacheSlots = 4;
constexpr size_t kCacheMaxBytes = size_t{256} << 20;
constexpr unsigned kCacheMaxAge = 8;  // large requests a cached block may miss

// Blocks of kHugePage and more are mapped here, in whole 2 MB units from a
// 2 MB boundary (the C library's aligned blocks carry slack beyond what was
// asked, which the cache could not tell from room). Their size in units is
// kept in the alignment gap after the 64-bit total, which a block starting on
// such a boundary always has (8 bytes, of which the last holds the gap's
// length). Under the address sanitizer they come from the C library, whose
// blocks the leak checker reads for pointers.
size_t huge_units(size_t total) { return (total + kHugePage - 1) / kHugePage; }

void set_mapped_bytes(UCHAR *start, size_t bytes) {
  const uint32_t units = static_cast<uint32_t>(bytes / kHugePage);
  std::memcpy(start + 8, &units, sizeof units);
}
size_t mapped_bytes(const UCHAR *start) {
  uint32_t units;
  std::memcpy(&units, start + 8, sizeof units);
  return size_t{units} * kHugePage;
}

// Asks the system to back [start, start + bytes) with huge pages (a hint:
// nothing changes where the system has none).
void advise_huge_pages(void *start, size_t bytes) {
#ifdef MADV_HUGEPAGE
  madvise(start, bytes, MADV_HUGEPAGE);
#else
  (void)start, (void)bytes;
#endif
}

// bytes (whole 2 MB units) from a 2 MB boundary, advised for huge pages.
UCHAR *map_huge(size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  auto *start = static_cast<UCHAR *>(std::aligned_alloc(kHugePage, bytes));
#else
  void *m = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(m);
  const size_t head = (kHugePage - at % kHugePage) % kHugePage;
  auto *start = static_cast<UCHAR *>(m) + head;
  if (head) munmap(m, head);
  munmap(start + bytes, kHugePage - head);
#endif
  if (start) advise_huge_pages(start, bytes);
  return start;
}

void unmap_huge(UCHAR *start, size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  (void)bytes;
  std::free(start);
#else
  munmap(start, bytes);
#endif
}

// A block for total bytes (header included): from the C library below
// kHugePage, mapped from there on.
UCHAR *library_block(size_t total) {
  if (total < kHugePage) return static_cast<UCHAR *>(std::malloc(total));
  if (total > SIZE_MAX - 2 * kHugePage || huge_units(total) > UINT32_MAX) {
    errno = ENOMEM;  // more than any mapping can hold: the system's reason, as malloc would give it
    return nullptr;
  }
  const size_t bytes = huge_units(total) * kHugePage;
  UCHAR *start = map_huge(bytes);
  if (start) set_mapped_bytes(start, bytes);
  return start;
}

// Gives a block of total bytes back where library_block got it.
void release_block(UCHAR *start, size_t total) {
  if (total < kHugePage)
    std::free(start);
  else
    unmap_huge(start, mapped_bytes(start));
}

struct CachedBlock {
  UCHAR *start = nullptr;
  size_t capacity = 0;  // the bytes mapped
  unsigned age = 0;
};

struct BlockCache {
  std::array<CachedBlock, kCacheSlots> slot{};
  size_t count = 0;
  size_t bytes = 0;
  size_t recent_largest = 0;  // the largest block freed in the last large requests
  unsigned recent_age = 0;

  size_t byte_bound() const { return std::max(kCacheMaxBytes, 2 * recent_largest); }

  void drop(size_t i) {
    JIX_UNPOISON(slot[i].start, slot[i].capacity);
    unmap_huge(slot[i].start, slot[i].capacity);
    bytes -= slot[i].capacity;
    slot[i] = slot[--count];
    slot[count] = CachedBlock{};
  }

  // A cached block for total bytes, wasting at most an eighth of it, or null.
  // Blocks passed over grow older; the too old go back to the system.
  UCHAR *take(size_t total) {
    if (total < kCacheMinBlock) return nullptr;
    if (++recent_age > kCacheMaxAge) recent_largest = 0;
    if (count == 0) return nullptr;
    size_t best = count;
    for (size_t i = 0; i < count; ++i) {
      const size_t c = slot[i].capacity;
      const bool fits = c >= total && (c - total <= c / 8 || c == huge_units(total) * kHugePage);
      if (fits && (best == count || c < slot[best].capacity)) best = i;
    }
    UCHAR *found = nullptr;
    if (best < count) {
      found = slot[best].start;
      JIX_UNPOISON(found, slot[best].capacity);
      bytes -= slot[best].capacity;
      slot[best] = slot[--count];
      slot[count] = CachedBlock{};
    }
    for (size_t i = count; i-- > 0;)
      if (++slot[i].age > kCacheMaxAge) drop(i);
    return found;
  }

  // Keeps a freed block when it is large and fits the bounds (the oldest
  // blocks making room); false when the caller is to free it.
  bool put(UCHAR *start) {
    const size_t capacity = mapped_bytes(start);
    if (capacity >= recent_largest) {
      recent_largest = capacity;
      recent_age = 0;
    }
    if (capacity > byte_bound()) return false;
    while (count > 0 && (count == kCacheSlots || bytes + capacity > byte_bound())) {
      size_t oldest = 0;
      for (size_t i = 1; i < count; ++i)
        if (slot[i].age > slot[oldest].age) oldest = i;
      drop(oldest);
    }
    JIX_POISON(start, capacity);
    slot[count++] = CachedBlock{start, capacity, 0};
    bytes += capacity;
    return true;
  }

  void clear() {
    while (count > 0) drop(count - 1);
  }
} g_cache;

struct PermState {
  UCHAR *next = nullptr;
  size_t left = 0;
} g_perm;

// Reports a refused allocation of the given purpose with the caller's action.
void report_no_memory(const char *description, int action, JIX_ERRSTATE *errstate) {
  int err = errno;
  JIX_MessageSyscode2(JIX_M_CNTGETMEM, JIX_MSG_SYSCODE_ERRNO, err, action, errstate, description);
}

void *raw_alloc(size_t n) {
  if (n > SIZE_MAX - kHeaderOverhead) {
    errno = ENOMEM;
    return nullptr;
  }
  size_t total = n + kHeaderOverhead;
  auto *start = g_cache.take(total);
  if (!start) start = library_block(total);
  if (!start && g_cache.count > 0) {
    // What the cache holds may be what the system lacks.
    g_cache.clear();
    start = library_block(total);
  }
  if (!start) return nullptr;
  auto addr = reinterpret_cast<uintptr_t>(start);
  size_t gap = 16 - ((addr + 8) % 16);  // 1..16, never 0
  JIX_MEMINT stored = static_cast<JIX_MEMINT>(total);
  std::memcpy(start, &stored, sizeof stored);
  UCHAR *user = start + 8 + gap;
  user[-1] = static_cast<UCHAR>(gap);
  g_stats.current += stored;
  if (g_stats.current > g_stats.highwater) g_stats.highwater = g_stats.current;
  g_stats.num_alloc++;
  return user;
}

// ---- Texts carved from one block ------------------------------------------------
//
// A text block is an ordinary block whose data begins with a count of the
// texts it holds still in use, then the texts, each after a header of its
// own that a free finds as it finds a block's: a 64-bit word, negative
// (which no block total is), holding the text's room (31 bits) and its
// distance back to the block's data (32 bits), then a gap byte of 1. A free
// of a text counts it off; the last one frees the block.

constexpr size_t kTextHeader = 9;
constexpr JIX_MEMINT kTextMark = JIX_MEMINT{1} << 63;

JIX_MEMINT text_word(size_t room, size_t back) {
  return kTextMark | static_cast<JIX_MEMINT>(room << 32) | static_cast<JIX_MEMINT>(back);
}
size_t text_room(JIX_MEMINT word) { return static_cast<size_t>((static_cast<uint64_t>(word) >> 32) & 0x7FFFFFFF); }
size_t text_back(JIX_MEMINT word) { return static_cast<size_t>(static_cast<uint64_t>(word) & 0xFFFFFFFF); }

UCHAR *block_start(void *m) {
  auto *user = static_cast<UCHAR *>(m);
  auto gap = static_cast<signed char>(user[-1]);
  return user - gap - 8;
}

JIX_MEMINT block_total(void *m) {
  JIX_MEMINT total;
  std::memcpy(&total, block_start(m), sizeof total);
  return total < 0 ? static_cast<JIX_MEMINT>(text_room(total) + kHeaderOverhead) : total;
}

void raw_free(void *m);

// Counts one use of the block's texts off; the last one frees the block.
void text_block_release(UCHAR *data) {
  if (__atomic_sub_fetch(reinterpret_cast<JIX_MEMINT *>(data), 1, __ATOMIC_ACQ_REL) == 0) raw_free(data);
}

// A null block is nothing to free, as with free().
void raw_free(void *m) {
  if (!m) return;
  UCHAR *start = block_start(m);
  JIX_MEMINT total;
  std::memcpy(&total, start, sizeof total);
  if (total < 0) {
    g_stats.num_free++;
    text_block_release(start - text_back(total));
    return;
  }
  g_stats.current -= total;
  g_stats.num_free++;
  if (static_cast<size_t>(total) < kCacheMinBlock || !g_cache.put(start)) release_block(start, size_t(total));
}

}  // namespace

// Bytes of n pool nodes; a product that does not fit asks for more than any
// allocator gives, so the request fails instead of wrapping around.
size_t pool_bytes(JIX_MEMINT n, size_t node_size) {
  size_t bytes;
  if (n < 0 || __builtin_mul_overflow(static_cast<size_t>(n), node_size, &bytes)) return SIZE_MAX;
  return bytes;
}

MemStats mem_stats() { return g_stats; }

MemCacheStats mem_cache_stats() { return MemCacheStats{g_cache.count, g_cache.bytes}; }

void mem_cache_release() { g_cache.clear(); }

void mem_reset_highwater() { g_stats.highwater = g_stats.current; }

size_t mem_usable_size(void *m) { return static_cast<size_t>(block_total(m)) - kHeaderOverhead; }

size_t mem_room_for(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePage || bytes + kHeaderOverhead < kHugePage) return bytes;
  return huge_units(bytes + kHeaderOverhead) * kHugePage - kHeaderOverhead;
}

// Under the address sanitizer every text is a block of its own, so that
// the sanitizer sees each one's life.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCarveTexts = false;
#else
constexpr bool kCarveTexts = true;
#endif

TextBlock::TextBlock(size_t text_bytes, size_t count, const char *purpose) : purpose_(purpose) {
  const size_t bytes = sizeof(JIX_MEMINT) + text_bytes + count * kTextHeader;
  if (!kCarveTexts || bytes > 0x7FFFFFFF) return;  // each text its own block
  data_ = static_cast<UCHAR *>(JIX_MemAlloc(bytes, purpose, MSG_LONGJMP));
  const JIX_MEMINT hold = 1;  // the maker's own, given up at the end
  std::memcpy(data_, &hold, sizeof hold);
  next_ = data_ + sizeof hold;
  end_ = data_ + bytes;
}

TextBlock::~TextBlock() {
  if (data_) text_block_release(data_);
}

char *TextBlock::take(size_t length) {
  const size_t room = length + 1;
  if (!data_ || static_cast<size_t>(end_ - next_) < kTextHeader + room)
    return static_cast<char *>(JIX_MemAlloc(room, purpose_, MSG_LONGJMP));
  const JIX_MEMINT word = text_word(room, static_cast<size_t>(next_ - data_));
  std::memcpy(next_, &word, sizeof word);
  next_[8] = 1;  // the gap, as a block's
  char *text = reinterpret_cast<char *>(next_ + kTextHeader);
  next_ += kTextHeader + room;
  // Counted without a locked add: until the maker hands them on, its texts
  // are this thread's alone (the release at its end publishes the count).
  JIX_MEMINT in_use;
  std::memcpy(&in_use, data_, sizeof in_use);
  ++in_use;
  std::memcpy(data_, &in_use, sizeof in_use);
  g_stats.num_alloc++;
  return text;
}

}  // namespace jix

using jix::raw_alloc;
using jix::raw_free;
using jix::report_no_memory;

extern "C" {

void *JIX_MemAllocErrstate(size_t n, const char *description, int action, JIX_ERRSTATE *errstate) {
  void *p = raw_alloc(n);
  if (!p) report_no_memory(description, action, errstate);
  return p;
}

void *JIX_MemAlloc(size_t n, const char *description, int action) {
  void *p = raw_alloc(n);
  if (!p && description) report_no_memory(description, action, nullptr);
  return p;
}

void *JIX_MemAllocMSG_RET(size_t n, const char *description) {
  return JIX_MemAllocErrstate(n, description, MSG_RET, nullptr);
}

void *JIX_MemAllocMSG_LONGJMP(size_t n, const char *description) {
  return JIX_MemAllocErrstate(n, description, MSG_LONGJMP, nullptr);
}

void *JIX_MemAllocMSG_INFO(size_t n, const char *description) {
  return JIX_MemAllocErrstate(n, description, MSG_INFO, nullptr);
}

void *JIX_MemAllocQuiet(size_t n) { return raw_alloc(n); }

void *JIX_MemReallocErrstate(void *ptr, size_t n, const char *description, int action, JIX_ERRSTATE *errstate) {
  void *fresh = nullptr;
  if (n) fresh = JIX_MemAllocErrstate(n, description, action, errstate);
  if (ptr && fresh) {
    size_t old = jix::mem_usable_size(ptr);
    std::memcpy(fresh, ptr, n < old ? n : old);
  }
  if (!ptr || (n && !fresh)) return fresh;  // the old block stays as it was
  raw_free(ptr);
  return fresh;
}

void *JIX_MemRealloc(void *ptr, size_t n, const char *description, int action) {
  // A null purpose text still reports, under a generic purpose, with the
  // caller's own action: a caller that asked to unwind must not get a null
  // block back silently.
  if (!description) description = jix::kUnknownUse;
  return JIX_MemReallocErrstate(ptr, n, description, action, nullptr);
}

void JIX_MemFree(void *m, const char *, int) { raw_free(m); }
int JIX_MemFreeErrstate(void *m, const char *, int, JIX_ERRSTATE *) {
  raw_free(m);
  return 1;
}
void JIX_MemFreeMSG_RET(void *m, const char *) { raw_free(m); }
void JIX_MemFreeMSG_LONGJMP(void *m, const char *) { raw_free(m); }
void JIX_MemFreeMSG_INFO(void *m, const char *) { raw_free(m); }
void JIX_MemFreeQuiet(void *m) { raw_free(m); }

void JIX_MemReleaseCache(void) { jix::mem_cache_release(); }

void *JIX_MemAllocPermErrstate(size_t n, const char *description, int action, JIX_ERRSTATE *errstate) {
  if (n > SIZE_MAX - 7) return JIX_MemAllocErrstate(n, description, action, errstate);  // cannot succeed
  size_t aligned = (n + 7) & ~static_cast<size_t>(7);
  if (aligned > jix::kPermMaxCarved) return JIX_MemAllocErrstate(aligned, description, action, errstate);
  auto &perm = jix::g_perm;
  if (!perm.next || perm.left < aligned) {
    perm.next = nullptr;
    perm.left = 0;
    auto *chunk =
        static_cast<UCHAR *>(JIX_MemAllocErrstate(jix::kPermChunkSize, "Allocating small tables", action, errstate));
    if (!chunk) return nullptr;
    perm.next = chunk;
    perm.left = jix::kPermChunkSize;
  }
  UCHAR *result = perm.next;
  perm.next += aligned;
  perm.left -= aligned;
  return result;
}

void *JIX_MemAllocPerm(size_t n, const char *description, int action) {
  if (!description) description = jix::kUnknownUse;
  return JIX_MemAllocPermErrstate(n, description, action, nullptr);
}

namespace {
// Chains n nodes of one permanent block in address order; the last one links
// to tail.
void chain_nodes(UCHAR *block, JIX_MEMINT n, size_t node_size, void *tail) {
  for (JIX_MEMINT i = 0; i < n; i++) {
    UCHAR *node = block + static_cast<size_t>(i) * node_size;
    void *link = (i + 1 < n) ? static_cast<void *>(node + node_size) : tail;
    std::memcpy(node, &link, sizeof link);
  }
}
}  // namespace

void *JIX_LinkNodeAlloc(JIX_LINKNODE_POOL *pool, JIX_MEMINT n, size_t node_size, const char *description, int action,
                        JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  if (!errstate) {
    local.global_code = 0;
    errstate = &local;
  }
  if (!pool->free_list) {
    auto *block = static_cast<UCHAR *>(
        JIX_MemAllocPermErrstate(jix::pool_bytes(n, node_size), description, MSG_SUPPRESS, errstate));
    if (!block && n != 1) {
      n = 1;
      block = static_cast<UCHAR *>(JIX_MemAllocPermErrstate(node_size, description, MSG_SUPPRESS, errstate));
    }
    if (!block) {
      JIX_MessageThrowErrstate(action, errstate);
      return nullptr;
    }
    pool->n_nodes += n;
    chain_nodes(block, n, node_size, nullptr);
    pool->free_list = block;
  }
  void *node = pool->free_list;
  void *next;
  std::memcpy(&next, node, sizeof next);
  pool->free_list = next;
  void *null_link = nullptr;
  std::memcpy(node, &null_link, sizeof null_link);
  return node;
}

void JIX_LinkNodeFree(JIX_LINKNODE_POOL *pool, void *node, size_t) {
  std::memcpy(node, &pool->free_list, sizeof(void *));
  pool->free_list = node;
}

JIX_MEMINT JIX_LinkNodeFreeLength(JIX_LINKNODE_POOL *pool) {
  JIX_MEMINT count = 0;
  for (void *node = pool->free_list; node;) {
    count++;
    std::memcpy(&node, node, sizeof node);
  }
  return count;
}

int JIX_LinkNodePoolAdd(JIX_LINKNODE_POOL *pool, JIX_MEMINT n, size_t node_size, const char *description, int action,
                        JIX_ERRSTATE *errstate) {
  auto *block =
      static_cast<UCHAR *>(JIX_MemAllocPermErrstate(jix::pool_bytes(n, node_size), description, action, errstate));
  if (!block) return 0;
  pool->n_nodes += n;
  chain_nodes(block, n, node_size, pool->free_list);
  pool->free_list = block;
  return 1;
}

}  // extern "C"
