// The allocator family, permanent memory and link-node pools.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jix_export.h"
#include "runtime/memory/memory.hpp"
#include "runtime/messages/unwind.hpp"

namespace {

// Far more than any machine can give: every allocation of it is refused.
constexpr size_t kHuge = SIZE_MAX / 4;

TEST(Memory, BlocksAreAlignedAndRememberTheirSize) {
  for (size_t n : {0, 1, 7, 8, 15, 16, 17, 100, 4096}) {
    void *p = JIX_MemAllocQuiet(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    EXPECT_EQ(jix::mem_usable_size(p), n);
    auto gap = static_cast<unsigned char *>(p)[-1];
    EXPECT_GE(gap, 1);
    EXPECT_LE(gap, 16);
    JIX_MemFreeQuiet(p);
  }
}

TEST(Memory, StatisticsCountEveryBlockWithItsHeader) {
  jix::MemStats before = jix::mem_stats();
  void *a = JIX_MemAllocMSG_RET(0, "zero bytes");
  void *b = JIX_MemAllocMSG_RET(1000, "a thousand bytes");
  jix::MemStats mid = jix::mem_stats();
  EXPECT_EQ(mid.current - before.current, 24 + 1024);
  EXPECT_EQ(mid.num_alloc - before.num_alloc, 2);
  EXPECT_GE(mid.highwater, mid.current);
  JIX_MemFreeMSG_RET(a, "zero bytes");
  EXPECT_EQ(JIX_MemFreeErrstate(b, "a thousand bytes", MSG_RET, nullptr), 1);
  jix::MemStats after = jix::mem_stats();
  EXPECT_EQ(after.current, before.current);
  EXPECT_EQ(after.num_free - before.num_free, 2);
  EXPECT_GE(after.highwater, mid.current);
  jix::mem_reset_highwater();
  EXPECT_EQ(jix::mem_stats().highwater, after.current);
}

TEST(Memory, RefusedAllocationReportsItsPurpose) {
  JIX_ERRSTATE es;
  std::memset(&es, 0, sizeof es);
  // The first message of the process sets up the message tables: let that
  // happen before counting.
  JIX_MemAllocErrstate(kHuge, "warm-up", MSG_SUPPRESS, &es);
  jix::MemStats before = jix::mem_stats();
  EXPECT_EQ(JIX_MemAllocErrstate(kHuge, "my table", MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(es.global_code, JIX_M_CNTGETMEM);
  EXPECT_NE(std::string(es.msg).find("Unable to allocate memory: my table."), std::string::npos) << es.msg;
  EXPECT_EQ(es.sys_code_type, JIX_MSG_SYSCODE_ERRNO);
  jix::MemStats after = jix::mem_stats();
  EXPECT_EQ(after.current, before.current);
  EXPECT_EQ(after.num_alloc, before.num_alloc);
}

TEST(Memory, NullPurposeMeansNoMessage) {
  // Without a purpose text a refused JIX_MemAlloc returns null quietly, even
  // when the action asks to unwind.
  EXPECT_EQ(JIX_MemAlloc(kHuge, nullptr, MSG_LONGJMP), nullptr);
  EXPECT_EQ(JIX_MemAllocQuiet(kHuge), nullptr);
}

TEST(Memory, UnwindingVariantThrows) {
  EXPECT_THROW(JIX_MemAllocMSG_LONGJMP(kHuge, "huge"), jix::MessageUnwind);
  EXPECT_THROW(JIX_MemAlloc(kHuge, "huge", MSG_LONGJMP), jix::MessageUnwind);
}

TEST(Memory, NullPurposeStillHonoursTheCallersAction) {
  // A caller that asks to unwind must never get a silent null back.
  EXPECT_THROW(JIX_MemRealloc(nullptr, kHuge, nullptr, MSG_LONGJMP), jix::MessageUnwind);
  EXPECT_THROW(JIX_MemAllocPerm(200 + kHuge, nullptr, MSG_LONGJMP), jix::MessageUnwind);
}

TEST(Memory, Reallocation) {
  // A null block is a plain allocation.
  auto *p = static_cast<char *>(JIX_MemRealloc(nullptr, 10, "grow", MSG_RET));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "abcdefghij", 10);
  // Growing keeps the contents; shrinking keeps the prefix.
  p = static_cast<char *>(JIX_MemRealloc(p, 100, "grow", MSG_RET));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, "abcdefghij", 10), 0);
  p = static_cast<char *>(JIX_MemRealloc(p, 4, "shrink", MSG_RET));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  EXPECT_EQ(jix::mem_usable_size(p), 4u);
  // A failed reallocation leaves the old block valid.
  JIX_ERRSTATE es;
  EXPECT_EQ(JIX_MemReallocErrstate(p, kHuge, "too big", MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  // Size 0 frees the old block and returns null.
  jix::MemStats before = jix::mem_stats();
  EXPECT_EQ(JIX_MemRealloc(p, 0, "free", MSG_RET), nullptr);
  EXPECT_EQ(jix::mem_stats().num_free, before.num_free + 1);
}

// Permanent records are never freed: the runtime keeps them reachable for the
// life of the process, and the tests keep the ones they make reachable here.
void *volatile g_permanent = nullptr;

TEST(Memory, FreeingNullChangesNothing) {
  const jix::MemStats before = jix::mem_stats();
  JIX_MemFreeQuiet(nullptr);
  JIX_MemFree(nullptr, "nothing", MSG_LONGJMP);
  EXPECT_EQ(JIX_MemFreeErrstate(nullptr, "nothing", MSG_RET, nullptr), 1);
  const jix::MemStats after = jix::mem_stats();
  EXPECT_EQ(after.current, before.current);
  EXPECT_EQ(after.num_free, before.num_free);
}

TEST(Memory, PermanentRecordsAreCarvedFromChunks) {
  jix::MemStats before = jix::mem_stats();
  // The first small request may start a chunk; the next ones cost nothing.
  void *first = JIX_MemAllocPerm(8, "first", MSG_RET);
  ASSERT_NE(first, nullptr);
  jix::MemStats after_first = jix::mem_stats();
  EXPECT_LE(after_first.num_alloc - before.num_alloc, 1);
  auto *a = static_cast<UCHAR *>(JIX_MemAllocPerm(96, "carved", MSG_RET));
  auto *b = static_cast<UCHAR *>(JIX_MemAllocPerm(5, "carved", MSG_RET));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(b, a + 96);  // sizes round up to 8 and records follow each other
  EXPECT_EQ(jix::mem_stats().num_alloc, after_first.num_alloc);
  // 97..100 bytes round up to 104: an ordinary block.
  void *c = JIX_MemAllocPerm(97, "ordinary", MSG_RET);
  ASSERT_NE(c, nullptr);
  g_permanent = c;
  EXPECT_EQ(jix::mem_stats().num_alloc, after_first.num_alloc + 1);
  EXPECT_EQ(jix::mem_usable_size(c), 104u);
}

TEST(Memory, PermanentRequestBeyondTheChunkStartsANewOne) {
  // Fill the current chunk in 96-byte steps until a new one starts.
  jix::MemStats before = jix::mem_stats();
  UCHAR *prev = static_cast<UCHAR *>(JIX_MemAllocPerm(96, "fill", MSG_RET));
  int chunks = 0;
  for (int i = 0; i < 2000 && chunks == 0; i++) {
    auto *next = static_cast<UCHAR *>(JIX_MemAllocPerm(96, "fill", MSG_RET));
    if (next != prev + 96) {
      chunks++;
      g_permanent = prev;  // the last record of the full chunk
    }
    prev = next;
  }
  EXPECT_EQ(chunks, 1);
  EXPECT_GE(jix::mem_stats().num_alloc - before.num_alloc, 1);
}

struct Node {
  Node *link;
  int payload;
};

TEST(LinkNodePool, AllocatesInAddressOrderAndReusesLastFreed) {
  JIX_LINKNODE_POOL pool{0, nullptr};
  auto *a = static_cast<Node *>(JIX_LinkNodeAlloc(&pool, 4, sizeof(Node), "test nodes", MSG_RET, nullptr));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pool.n_nodes, 4);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&pool), 3);
  EXPECT_EQ(a->link, nullptr);
  auto *b = static_cast<Node *>(JIX_LinkNodeAlloc(&pool, 4, sizeof(Node), "test nodes", MSG_RET, nullptr));
  EXPECT_EQ(b, a + 1);
  b->payload = 42;
  JIX_LinkNodeFree(&pool, b, sizeof(Node));
  EXPECT_EQ(JIX_LinkNodeFreeLength(&pool), 3);
  auto *c = static_cast<Node *>(JIX_LinkNodeAlloc(&pool, 4, sizeof(Node), "test nodes", MSG_RET, nullptr));
  EXPECT_EQ(c, b);
  EXPECT_EQ(c->link, nullptr);
  EXPECT_EQ(c->payload, 42);  // only the link word is cleared
  // Exhausting the pool adds another batch of n.
  JIX_LinkNodeAlloc(&pool, 4, sizeof(Node), "test nodes", MSG_RET, nullptr);
  JIX_LinkNodeAlloc(&pool, 4, sizeof(Node), "test nodes", MSG_RET, nullptr);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&pool), 0);
  JIX_LinkNodeAlloc(&pool, 4, sizeof(Node), "test nodes", MSG_RET, nullptr);
  EXPECT_EQ(pool.n_nodes, 8);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&pool), 3);
}

TEST(LinkNodePool, PoolAddChainsNewNodesInFront) {
  JIX_LINKNODE_POOL pool{0, nullptr};
  void *first = JIX_LinkNodeAlloc(&pool, 2, sizeof(Node), "test nodes", MSG_RET, nullptr);
  JIX_LinkNodeFree(&pool, first, sizeof(Node));
  EXPECT_EQ(JIX_LinkNodePoolAdd(&pool, 3, sizeof(Node), "more nodes", MSG_RET, nullptr), 1);
  EXPECT_EQ(pool.n_nodes, 5);
  EXPECT_EQ(JIX_LinkNodeFreeLength(&pool), 5);
  // The three new nodes come first, then the older free list.
  auto *n1 = static_cast<Node *>(JIX_LinkNodeAlloc(&pool, 2, sizeof(Node), "x", MSG_RET, nullptr));
  auto *n2 = static_cast<Node *>(JIX_LinkNodeAlloc(&pool, 2, sizeof(Node), "x", MSG_RET, nullptr));
  auto *n3 = static_cast<Node *>(JIX_LinkNodeAlloc(&pool, 2, sizeof(Node), "x", MSG_RET, nullptr));
  EXPECT_EQ(n2, n1 + 1);
  EXPECT_EQ(n3, n1 + 2);
  EXPECT_EQ(JIX_LinkNodeAlloc(&pool, 2, sizeof(Node), "x", MSG_RET, nullptr), first);
}

TEST(LinkNodePool, FailedGrowthThrowsTheErrorWithTheCallersAction) {
  JIX_LINKNODE_POOL pool{0, nullptr};
  JIX_ERRSTATE es;
  std::memset(&es, 0, sizeof es);
  EXPECT_EQ(JIX_LinkNodeAlloc(&pool, 2, kHuge, "giant nodes", MSG_SUPPRESS, &es), nullptr);
  EXPECT_EQ(es.global_code, JIX_M_CNTGETMEM);
  EXPECT_EQ(pool.n_nodes, 0);
  EXPECT_THROW(JIX_LinkNodeAlloc(&pool, 2, kHuge, "giant nodes", MSG_LONGJMP, nullptr), jix::MessageUnwind);
  EXPECT_EQ(JIX_LinkNodePoolAdd(&pool, 2, kHuge, "giant nodes", MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(pool.free_list, nullptr);
}

}  // namespace

// ---- The MEMORY function ----

#include "support/call.hpp"

namespace {

JIX_VPTR memory_with(jixtest::Call &call, std::initializer_list<const char *> keywords) {
  for (const char *k : keywords) call.kw(k, call.own(JIX_GettmpInt(1)));
  return call.fun(jix::fn_memory);
}

TEST(MemoryFunction, NoSelectorGivesTheFourCountsAsAVector) {
  void *held = JIX_MemAllocMSG_RET(100, "held");
  jixtest::Call call("MEMORY");
  JIX_VPTR r = memory_with(call, {});
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(r->type, JIX_TYP_LONG);
  EXPECT_EQ(r->value.arr->n_elts, 4);
  auto *v = reinterpret_cast<JIX_LONG *>(r->value.arr->data);
  EXPECT_GT(v[0], 0);     // bytes in use
  EXPECT_GT(v[1], 0);     // allocations
  EXPECT_GE(v[1], v[2]);  // allocations >= frees
  EXPECT_GE(v[3], v[0]);  // high-water mark >= use
  JIX_MemFreeQuiet(held);
}

TEST(MemoryFunction, L64AlwaysGivesLong64) {
  jixtest::Call call("MEMORY");
  JIX_VPTR r = memory_with(call, {"L64"});
  EXPECT_EQ(r->type, JIX_TYP_LONG64);
  EXPECT_EQ(r->value.arr->n_elts, 4);
  jixtest::Call scalar("MEMORY");
  JIX_VPTR s = memory_with(scalar, {"NUM_ALLOC", "L64"});
  EXPECT_EQ(s->type, JIX_TYP_LONG64);
  EXPECT_FALSE(s->flags & JIX_VAR_ARRAY);
}

TEST(MemoryFunction, SingleSelectorsGiveScalars) {
  struct Case {
    const char *keyword;
    JIX_MEMINT jix::MemStats::*field;
  } cases[] = {{"CURRENT", &jix::MemStats::current},
               {"NUM_ALLOC", &jix::MemStats::num_alloc},
               {"NUM_FREE", &jix::MemStats::num_free}};
  for (const Case &c : cases) {
    jixtest::Call call("MEMORY");
    JIX_MEMINT expected = jix::mem_stats().*c.field;
    JIX_VPTR r = memory_with(call, {c.keyword});
    EXPECT_EQ(r->type, JIX_TYP_LONG) << c.keyword;
    EXPECT_EQ(r->value.l, expected) << c.keyword;
  }
}

TEST(MemoryFunction, HighwaterReportsThePeakSinceThePreviousCall) {
  JIX_MEMINT start = jix::mem_stats().current;
  JIX_MemFreeQuiet(JIX_MemAllocMSG_RET(1 << 20, "peak"));
  jixtest::Call first("MEMORY");
  EXPECT_GE(memory_with(first, {"HIGHWATER"})->value.l, start + (1 << 20));
  // Nothing allocated or freed in between: the second call reports the use
  // at the time of the first one.
  JIX_MEMINT now = jix::mem_stats().current;
  jixtest::Call second("MEMORY");
  EXPECT_EQ(memory_with(second, {"HIGHWATER"})->value.l, now);
}

TEST(MemoryFunction, TwoSelectorsConflict) {
  jixtest::Call call("MEMORY");
  int code = jixtest::raised_code([&] { memory_with(call, {"CURRENT", "HIGHWATER"}); });
  EXPECT_EQ(code, JIX_M_KEYWORD_CONFLICT);
}

// ---- The cache of large freed blocks ------------------------------------------

constexpr size_t kMB = size_t{1} << 20;

class BlockCache : public ::testing::Test {
 protected:
  void SetUp() override { jix::mem_cache_release(); }
  void TearDown() override { jix::mem_cache_release(); }
  static jix::MemCacheStats cache() { return jix::mem_cache_stats(); }
};

TEST_F(BlockCache, FreedLargeBlockIsReusedAndNotCountedAsInUse) {
  const jix::MemStats before = jix::mem_stats();
  void *p = JIX_MemAllocMSG_RET(40 * kMB, "large");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(jix::mem_stats().current - before.current, JIX_MEMINT(40 * kMB + 24));
  JIX_MemFreeQuiet(p);
  // Given up by the caller: no longer in use, though kept for reuse.
  EXPECT_EQ(jix::mem_stats().current, before.current);
  EXPECT_EQ(jix::mem_stats().num_free - before.num_free, 1);
  EXPECT_EQ(cache().blocks, 1u);
  EXPECT_GE(cache().bytes, 40 * kMB);

  // The same size again, or a little less, gets the same memory.
  void *q = JIX_MemAllocMSG_RET(40 * kMB - 4096, "large again");
  EXPECT_EQ(q, p);
  EXPECT_EQ(jix::mem_usable_size(q), 40 * kMB - 4096);
  EXPECT_EQ(cache().blocks, 0u);
  EXPECT_EQ(jix::mem_stats().num_alloc - before.num_alloc, 2);
  EXPECT_EQ(jix::mem_stats().current - before.current, JIX_MEMINT(40 * kMB - 4096 + 24));
  JIX_MemFreeQuiet(q);
  EXPECT_EQ(jix::mem_stats().current, before.current);
}

TEST_F(BlockCache, OnlyLargeBlocksThatFitWithLittleWaste) {
  // Blocks below 2 MB, which the C library keeps in its own heap, do not
  // enter the cache.
  JIX_MemFreeQuiet(JIX_MemAllocMSG_RET(1 * kMB, "smaller"));
  EXPECT_EQ(cache().blocks, 0u);
  // A request far below a cached block's size gets a block of its own.
  void *big = JIX_MemAllocMSG_RET(64 * kMB, "big");
  JIX_MemFreeQuiet(big);
  void *part = JIX_MemAllocMSG_RET(40 * kMB, "part");
  EXPECT_NE(part, big);
  EXPECT_EQ(cache().blocks, 1u);
  JIX_MemFreeQuiet(part);
  EXPECT_EQ(cache().blocks, 2u);
}

TEST_F(BlockCache, IsBoundedInCountAndBytes) {
  std::vector<void *> blocks;
  for (int i = 0; i < 7; ++i) blocks.push_back(JIX_MemAllocMSG_RET(40 * kMB, "many"));
  for (void *b : blocks) JIX_MemFreeQuiet(b);
  EXPECT_EQ(cache().blocks, 4u);
  EXPECT_LE(cache().bytes, 256 * kMB);
  // Larger blocks push older ones out to stay within the byte bound.
  void *a = JIX_MemAllocMSG_RET(120 * kMB, "a"), *b = JIX_MemAllocMSG_RET(120 * kMB, "b");
  JIX_MemFreeQuiet(a);
  JIX_MemFreeQuiet(b);
  EXPECT_LE(cache().bytes, 256 * kMB);
  EXPECT_GE(cache().bytes, 240 * kMB);
}

TEST_F(BlockCache, KeepsTwoBlocksOfTheLargestRecentSize) {
  // Blocks above 256 MB (10^8 FLOAT elements and more) are kept too, two of
  // them, so that a chain of operations on such arrays reuses its memory.
  void *a = JIX_MemAllocMSG_RET(400 * kMB, "a"), *b = JIX_MemAllocMSG_RET(400 * kMB, "b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  JIX_MemFreeQuiet(a);
  JIX_MemFreeQuiet(b);
  EXPECT_EQ(cache().blocks, 2u);
  void *c = JIX_MemAllocMSG_RET(400 * kMB, "c"), *d = JIX_MemAllocMSG_RET(400 * kMB, "d");
  EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
  EXPECT_EQ(cache().blocks, 0u);
  JIX_MemFreeQuiet(c);
  JIX_MemFreeQuiet(d);
  // A third large block pushes the oldest out: never more than two of them.
  JIX_MemFreeQuiet(JIX_MemAllocMSG_RET(400 * kMB, "e"));
  EXPECT_EQ(cache().blocks, 2u);
  EXPECT_LT(cache().bytes, 3 * 400 * kMB);
}

TEST_F(BlockCache, BlocksFromTwoMegabytesOnAreReused) {
  // The sizes of arrays of 10^6 FLOAT elements and a little more: the freed
  // block serves the next request of its size, and of any size that needs
  // as many 2 MB units.
  void *p = JIX_MemAllocMSG_RET(4000000, "array");
  JIX_MemFreeQuiet(p);
  EXPECT_EQ(cache().blocks, 1u);
  EXPECT_EQ(cache().bytes, 4 * kMB);
  void *q = JIX_MemAllocMSG_RET(2 * kMB + 100, "same units");
  EXPECT_EQ(q, p);
  JIX_MemFreeQuiet(q);
  void *r = JIX_MemAllocMSG_RET(2 * kMB - 100, "fewer units");
  EXPECT_NE(r, p);
  JIX_MemFreeQuiet(r);
}

TEST_F(BlockCache, BlocksOfTwoMegabytesAndMoreStartOnAHugePageBoundary) {
  for (size_t n : {size_t(2 * kMB), size_t(3 * kMB + 5), size_t(40 * kMB)}) {
    void *p = JIX_MemAllocMSG_RET(n, "aligned");
    ASSERT_NE(p, nullptr);
    // The caller's bytes follow the 24-byte header's 16 bytes at the start.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(p) - 16) % (2 * kMB), 0u) << n;
    EXPECT_EQ(jix::mem_usable_size(p), n);
    JIX_MemFreeQuiet(p);
  }
}

TEST_F(BlockCache, BlocksNoRequestWantsGoBack) {
  JIX_MemFreeQuiet(JIX_MemAllocMSG_RET(40 * kMB, "unused later"));
  ASSERT_EQ(cache().blocks, 1u);
  // Requests of another size pass the cached block over until it goes.
  for (int i = 0; i < 9; ++i) JIX_MemFreeQuiet(JIX_MemAllocMSG_RET(100 * kMB, "other size"));
  EXPECT_EQ(cache().blocks, 1u);
  EXPECT_LT(cache().bytes, 140 * kMB);
  jix::mem_cache_release();
  EXPECT_EQ(cache().blocks, 0u);
  EXPECT_EQ(cache().bytes, 0u);
}

TEST_F(BlockCache, ReallocationThroughTheCacheKeepsTheContents) {
  auto *p = static_cast<unsigned char *>(JIX_MemAllocMSG_RET(40 * kMB, "grow"));
  std::memset(p, 7, 40 * kMB);
  JIX_MemFreeQuiet(JIX_MemAllocMSG_RET(48 * kMB, "room"));
  auto *q = static_cast<unsigned char *>(JIX_MemRealloc(p, 45 * kMB, "grow", MSG_RET));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[0], 7);
  EXPECT_EQ(q[40 * kMB - 1], 7);
  JIX_MemFreeQuiet(q);
}


// ---- Texts carved from one block ----

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCarved = false;  // every text a block of its own there
#else
constexpr bool kCarved = true;
#endif

TEST(TextBlock, TheBlockGoesWithTheLastOfItsTextsInAnyOrder) {
  const jix::MemStats before = jix::mem_stats();
  std::vector<char *> texts;
  {
    jix::TextBlock block(3 + 5 + 1, 3, "test texts");
    for (const char *word : {"ab", "cdef", ""}) {
      char *t = block.take(std::strlen(word));
      std::memcpy(t, word, std::strlen(word) + 1);
      texts.push_back(t);
    }
  }
  EXPECT_STREQ(texts[1], "cdef");
  EXPECT_EQ(jix::mem_usable_size(texts[1]), 5u) << "a text's room is its length and terminator";
  const JIX_MEMINT held = jix::mem_stats().current;
  for (int i : {2, 0, 1}) {
    if (kCarved) {
      EXPECT_EQ(jix::mem_stats().current, held) << "the block stays while a text does";
    }
    JIX_MemFreeQuiet(texts[static_cast<size_t>(i)]);
  }
  const jix::MemStats after = jix::mem_stats();
  EXPECT_EQ(after.current, before.current);
  EXPECT_EQ(after.num_alloc - before.num_alloc, after.num_free - before.num_free);
  EXPECT_EQ(after.num_alloc - before.num_alloc, kCarved ? 4 : 3) << "the block and each text";
}

TEST(TextBlock, TextsBeyondTheRoomAndTheMakerAloneAreBlocksOfTheirOwn) {
  const jix::MemStats before = jix::mem_stats();
  char *inside = nullptr, *beyond = nullptr;
  {
    jix::TextBlock block(4, 1, "test texts");
    inside = block.take(3);
    beyond = block.take(10);  // no room left
    EXPECT_EQ(reinterpret_cast<uintptr_t>(beyond) % 16, 0u);
    EXPECT_EQ(jix::mem_usable_size(beyond), 11u);
  }
  JIX_MemFreeQuiet(beyond);
  JIX_MemFreeQuiet(inside);
  { jix::TextBlock unused(100, 10, "test texts"); }  // nothing taken: the block goes with its maker
  EXPECT_EQ(jix::mem_stats().current, before.current);
}

TEST(TextBlock, ATextIsAStringsTextAnywhere) {
  const jix::MemStats before = jix::mem_stats();
  JIX_STRING a{}, b{};
  {
    jix::TextBlock block(12, 2, "test texts");
    for (JIX_STRING *d : {&a, &b}) {
      char *t = block.take(5);
      std::memcpy(t, "hello", 6);
      *d = JIX_STRING{5, 1, t};
    }
  }
  JIX_STRING copy = a;
  JIX_StrDup(&copy, 1);
  EXPECT_NE(copy.s, a.s);
  EXPECT_STREQ(copy.s, "hello");
  JIX_StrEnsureLength(&a, 3);  // shorter: in place
  EXPECT_EQ(a.slen, 3);
  auto *grown = static_cast<char *>(JIX_MemRealloc(a.s, 64, "grown text", MSG_RET));
  EXPECT_EQ(std::memcmp(grown, "hello", 5), 0) << "a reallocation keeps a text's room";
  a.s = grown;
  // The block's last text goes on another thread.
  std::thread([&] { JIX_StrDelete(&b, 1); }).join();
  JIX_StrDelete(&a, 1);
  JIX_StrDelete(&copy, 1);
  EXPECT_EQ(jix::mem_stats().current, before.current);
}

}  // namespace
