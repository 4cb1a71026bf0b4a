// The destination services that the draw traversal calls, on destinations
// built by hand (a JIXgrBuffer instance whose DIST is a recording table and
// whose DEV is its context, put on the list of live destinations): the
// device cache and its destruction across destinations, the drawing colour
// for both colour models, erasing, palette loading and the reload when a
// palette changes, making a destination's device, and acquisition.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ograph/dest/gdest.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "ograph/scene/attributes/palette.hpp"
#include "runtime/messages/error_state.hpp"
#include "runtime/memory/memory.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/ds_recording.hpp"
#include "support/statements.hpp"

namespace {

// The two RESTORE methods answer 1 and 0 so that a test can tell whether their result is handed
// back. The atom's DRAWSELF is empty, so what a draw of it records comes from the traversal around
// it, such as the setting of its colour.
const char *kClasses = R"(
function tdest_ok::restore
  return, 1
end
pro tdest_ok__define
  s = {tdest_ok, inherits JIXgrBuffer}
end
function tdest_no::restore
  return, 0
end
pro tdest_no__define
  s = {tdest_no, inherits JIXgrBuffer}
end
pro tdatom::drawself, dest, path
end
pro tdatom__define
  s = {tdatom, inherits JIXgrPolygon}
end
)";

// What the destroy functions and callbacks were called with.
struct Destroyed {
  // Compared by address, also after the context itself has been destroyed, so it must not be
  // followed.
  JIX_DS_CONTEXT *ctx;
  void *object;
};
// Lives longer than a test, so SetUp empties it; tests that check one step out of several also
// empty it before that step.
std::vector<Destroyed> g_destroyed;

// Stands in for a driver's destroy function and reports success. It must not look into the object,
// since the tests pass small numbers from object_no instead of addresses.
int destroy_object(JIX_DS_CONTEXT *ctx, void *object, int, JIX_ERRSTATE *) {
  g_destroyed.push_back({ctx, object});
  return 1;
}

// Used as an entry's predestroy callback: the answer 0 refuses the destruction. The entry's memory
// then stays with the test, which frees it with JIX_MemFree or lifts the veto.
int veto(JIX_GR_CACHE_ENTRY *, int, JIX_ERRSTATE *) { return 0; }

// The colour tables that SetColorTable was given, and to which context.
struct Table {
  JIX_DS_CONTEXT *ctx;
  // A copy of the three planes, red, green and blue, of 256 bytes each, so that a test can check
  // them after the call has returned.
  std::vector<UCHAR> planes;
  int n;
};
std::vector<Table> g_tables;
// Replaces the recording table's SetColorTable in tests that need the bytes themselves. It reads
// 768 bytes whatever n is, so entry i of plane k is found at 256 * k + i even for a palette of 3
// entries.
void keep_table(JIX_DS_CONTEXT *ctx, const UCHAR *planes, int n) {
  g_tables.push_back({ctx, std::vector<UCHAR>(planes, planes + 768), n});
}

// Makes a distinct pointer out of a number, to be compared and never followed. The number tells a
// test which entry was destroyed and in which order.
void *object_no(uintptr_t n) { return reinterpret_cast<void *>(n); }

// Fixture for destinations whose driver is one shared recording table. It keeps every destination
// and context it makes in made_ and contexts_, because the tests take devices away from objects,
// destroy objects and change the live list, and the cleanup must still find everything once.
class SrcDest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kClasses);
    g_destroyed.clear();
    g_tables.clear();
    rec_ = std::make_unique<jixtest::DsRecording>();
  }
  // The order matters. Caches are cleared while their contexts exist, since destroy functions are
  // given the context; contexts are destroyed while rec_ exists, since their table belongs to it.
  void TearDown() override {
    for (JIX_HVID id : made_) {
      if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) {
        // A test that stopped early may have left the flag set. A stale destination counts as
        // having no cache, so the entries would not be destroyed.
        hv->flags &= ~JIX_HV_STALE;
        JIX_igSrcDestCacheClear(hv);
        JIX_GR_SRCDEST_DATA *sd = jix::gr_srcdest_data(hv);
        auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(sd->dev);
        // Devices made by igSrcDestRestore are known only through the object, so they are
        // collected here. The search keeps a context that destination() already noted from being
        // destroyed twice.
        if (ctx && std::find(contexts_.begin(), contexts_.end(), ctx) == contexts_.end()) contexts_.push_back(ctx);
        // With both fields at 0 the object no longer refers to a context that the loop below
        // destroys.
        sd->dev = sd->dist = 0;
      }
      // Done for vanished objects too, because a node may be on the list without its object; the
      // next test expects to start with an empty list.
      jix::srcdest_list_unlink(id);
    }
    for (JIX_DS_CONTEXT *ctx : contexts_) JIX_DSDestroyContext(ctx, MSG_RET, nullptr);
    made_.clear();
    contexts_.clear();
    rec_.reset();
    StatementTest::TearDown();
  }

  static JIX_GR_SRCDEST_DATA *sd_of(const std::string &var) { return jix::gr_srcdest_data(hv_of(var)); }

  // A destination var of class cls whose DIST is the recording table and
  // whose DEV a default context of its own, pushed on the live list (so the
  // newest is the head). Every destination logs into the one recording.
  JIX_DS_CONTEXT *destination(const std::string &var, int color_model = 0, const char *cls = "JIXgrBuffer") {
    run((var + " = obj_new('" + cls + "')").c_str());
    const JIX_HVID id = id_of(var);
    // The device INIT made gives way to the recording one.
    JIX_igSrcDestDestroyDevice(JIX_HeapVarHashFind(id));
    // The context belongs to the fixture from here on, which is why a test that destroys the
    // object first sets DEV and DIST to 0.
    JIX_DS_CONTEXT *ctx = JIX_DSCreateContext(color_model, MSG_LONGJMP, nullptr);
    contexts_.push_back(ctx);
    ctx->table = rec_->table();
    ctx->color_model = color_model;
    JIX_GR_SRCDEST_DATA *sd = jix::gr_srcdest_data(JIX_HeapVarHashFind(id));
    // DIST and DEV are 64-bit integer fields that hold addresses, hence the casts through
    // uintptr_t here and back again in the tests.
    sd->dist = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(rec_->table()));
    sd->dev = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(ctx));
    sd->colormodel = color_model;
    EXPECT_EQ(jix::srcdest_list_push(id, MSG_LONGJMP, nullptr), 1);
    made_.push_back(id);
    return ctx;
  }
  // A destination var whose device the test makes through igSrcDestRestore.
  void bare_destination(const std::string &var, const char *cls = "JIXgrBuffer") {
    run((var + " = obj_new('" + cls + "')").c_str());
    JIX_igSrcDestDestroyDevice(hv_of(var));
    // Noted although it has no device yet, so that TearDown finds the one a test makes later. It
    // is not pushed on the live list; a successful igSrcDestRestore does that.
    made_.push_back(id_of(var));
  }
  // A palette var with the planes r, g, b (expressions).
  static void palette(const std::string &var, const std::string &r, const std::string &g, const std::string &b) {
    run((var + " = obj_new('JIXgrPalette', " + r + ", " + g + ", " + b + ")").c_str());
  }
  // No flag is set and the alpha byte stays 0, yet such a colour is drawn opaque: alpha counts
  // only with JIX_GR_COLOR_F_ALPHA.
  static JIX_GR_COLOR rgb(UCHAR r, UCHAR g, UCHAR b) {
    JIX_GR_COLOR c{};
    c.c.rgba[0] = r;
    c.c.rgba[1] = g;
    c.c.rgba[2] = b;
    return c;
  }
  static JIX_GR_COLOR index(UCHAR i) {
    JIX_GR_COLOR c{};
    c.flags = JIX_GR_COLOR_F_INDEX;
    c.c.index = i;
    return c;
  }

  std::unique_ptr<jixtest::DsRecording> rec_;
  // Identifiers and not pointers, because a test may destroy the object; TearDown looks each one
  // up and skips those that are gone.
  std::vector<JIX_HVID> made_;
  // Contexts to destroy at the end, also those whose destination has gone or had its DEV set to 0.
  std::vector<JIX_DS_CONTEXT *> contexts_;
};

// ---- Device cache ------------------------------------------------------------

TEST_F(SrcDest, EntriesOfOneBucketStayInKeyThenInsertionOrder) {
  destination("d");
  JIX_HEAPVAR *d = hv_of("d");
  // Key 1056 falls into the same bucket as key 5, since 1056 - 1051 = 5. The larger key goes in
  // first, so the order checked below cannot come from insertion alone.
  JIX_GR_CACHE_ENTRY *big =
      JIX_igSrcDestCacheInsert(d, 1056, object_no(1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *first =
      JIX_igSrcDestCacheInsert(d, 5, object_no(2), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *second =
      JIX_igSrcDestCacheInsert(d, 5, object_no(3), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  auto *cache = reinterpret_cast<JIX_GR_CACHE *>(sd_of("d")->caches);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->size, 1051);
  // Twice the number of buckets: the table grows when an insertion takes it past two entries a
  // bucket on average.
  EXPECT_EQ(cache->threshold, 2102);
  EXPECT_EQ(cache->count, 3);
  // All three in bucket 5: 5 (first), 5 (second), 1056.
  EXPECT_EQ(cache->buckets[5], first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->next, big);
  // A value that is neither null nor an entry, so the null expected next proves that the seek
  // wrote the predecessor.
  auto *previous = reinterpret_cast<JIX_GR_CACHE_ENTRY *>(object_no(9));
  EXPECT_EQ(JIX_igSrcDestCacheSeek(d, 5, nullptr, &previous), first);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(JIX_igSrcDestCacheSeekNext(5, first), second);
  // The chain goes on with key 1056, but the next entry has to have the same key, so the answer is
  // null.
  EXPECT_EQ(JIX_igSrcDestCacheSeekNext(5, second), nullptr);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(d, 1056, sd_of("d"), &previous), big);
  EXPECT_EQ(previous, second);
  // A key that is not there, in a used bucket and in an empty one.
  previous = first;
  // 2107 = 2 * 1051 + 5, so the search runs through the used bucket 5 without a match and must set
  // the predecessor back to null.
  EXPECT_EQ(JIX_igSrcDestCacheSeek(d, 2107, nullptr, &previous), nullptr);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(d, 6, nullptr, nullptr), nullptr);
  // Without a cache nothing is found and removing does nothing.
  destination("e");
  EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of("e"), 5, nullptr, &previous), nullptr);
  // The entry belongs to the cache of d. Removing it through a destination without a cache must
  // leave it linked there, as the unchanged count shows.
  igSrcDestCacheRemove(hv_of("e"), first, nullptr);
  EXPECT_EQ(cache->count, 3);
}

// Removing unlinks an entry without destroying its object or freeing its memory. The predecessor,
// when given, has to be the entry directly before it; with null the bucket is searched.
TEST_F(SrcDest, RemoveUnlinksWithOrWithoutThePredecessor) {
  destination("d");
  JIX_HEAPVAR *d = hv_of("d");
  JIX_GR_CACHE_ENTRY *e[3];
  for (int i = 0; i < 3; i++)
    e[i] = JIX_igSrcDestCacheInsert(d, 7, object_no(i + 1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  auto *cache = reinterpret_cast<JIX_GR_CACHE *>(sd_of("d")->caches);
  igSrcDestCacheRemove(d, e[1], nullptr);  // found by searching
  EXPECT_EQ(e[0]->next, e[2]);
  EXPECT_EQ(e[1]->next, nullptr);
  // The middle entry is out already, so the first one is now the direct predecessor of the last.
  igSrcDestCacheRemove(d, e[2], e[0]);
  igSrcDestCacheRemove(d, e[0], nullptr);  // the head
  EXPECT_EQ(cache->buckets[7], nullptr);
  EXPECT_EQ(cache->count, 0);
  // A removed entry is the caller's: reused, it keeps the owner's fields.
  e[1]->owner_word = 42;
  e[1]->owner_tag = 3;
  e[1]->predestroy = veto;
  EXPECT_EQ(JIX_igSrcDestCacheInsert(d, 8, object_no(5), destroy_object, e[1], MSG_LONGJMP, nullptr), e[1]);
  EXPECT_EQ(e[1]->owner_word, 42u);
  EXPECT_EQ(e[1]->owner_tag, 3);
  // The veto of the earlier use must not carry over, or the new object could not be destroyed.
  EXPECT_EQ(e[1]->predestroy, nullptr);
  EXPECT_EQ(e[1]->object, object_no(5));
  EXPECT_EQ(JIX_igSrcDestCacheSeek(d, 8, nullptr, nullptr), e[1]);
  // Removed entries are the test's to free. The middle one was put back into the table under key 8
  // and goes when TearDown clears the cache.
  for (JIX_GR_CACHE_ENTRY *x : {e[0], e[2]}) JIX_MemFree(x, "test", MSG_LONGJMP);
}

// The keys are multiples of 7, which spread evenly: 2102 of them put two into each of the 1051
// buckets, exactly the threshold. The table may not grow before the next insertion.
TEST_F(SrcDest, TableGrowsPastItsThresholdAndKeepsEveryEntry) {
  destination("d");
  JIX_HEAPVAR *d = hv_of("d");
  for (JIX_ULONG k = 1; k <= 2102; k++)
    JIX_igSrcDestCacheInsert(d, k * 7, object_no(k), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(reinterpret_cast<JIX_GR_CACHE *>(sd_of("d")->caches)->size, 1051);
  JIX_igSrcDestCacheInsert(d, 2103 * 7, object_no(2103), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  // The cache is read again from the destination after the growth instead of relying on an earlier
  // pointer.
  auto *cache = reinterpret_cast<JIX_GR_CACHE *>(sd_of("d")->caches);
  EXPECT_EQ(cache->size, 2137);
  EXPECT_EQ(cache->threshold, 4274);
  EXPECT_EQ(cache->count, 2103);
  for (JIX_ULONG k = 1; k <= 2103; k++) {
    JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(d, k * 7, nullptr, nullptr);
    ASSERT_NE(e, nullptr) << k;
    EXPECT_EQ(e->object, object_no(k));
  }
  // After the growth each entry must sit in the bucket of its key modulo the new size, with keys
  // rising along the chain; a seek depends on both.
  for (JIX_LONG b = 0; b < cache->size; b++)
    for (JIX_GR_CACHE_ENTRY *e = cache->buckets[b]; e; e = e->next) {
      EXPECT_EQ(e->key % 2137, static_cast<JIX_ULONG>(b));
      if (e->next) {
        EXPECT_LE(e->key, e->next->key);
      }
    }
}

TEST_F(SrcDest, LargestTableStopsGrowing) {
  destination("d");
  JIX_HEAPVAR *d = hv_of("d");
  JIX_igSrcDestCacheInsert(d, 3, object_no(1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  auto *cache = reinterpret_cast<JIX_GR_CACHE *>(sd_of("d")->caches);
  // Pretend the table has the largest size of the core's list: keys below
  // 1051 stay in the buckets that exist.
  int32_t largest = 1051;
  while (JIX_HashTableNextSize(largest) > largest) largest = JIX_HashTableNextSize(largest);
  // Only the number changes, the array still has 1051 buckets. Keys 3 and 4 are smaller than
  // either size, so their bucket numbers stay within the array.
  cache->size = largest;
  // One entry is in the table, so the second insertion passes this threshold and makes the cache
  // try to grow.
  cache->threshold = 1;
  JIX_igSrcDestCacheInsert(d, 4, object_no(2), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(reinterpret_cast<JIX_GR_CACHE *>(sd_of("d")->caches), cache);
  // The largest 32-bit value, so that later insertions do not try again to grow a table that has
  // no larger size.
  EXPECT_EQ(cache->threshold, 2147483647);
  EXPECT_EQ(cache->count, 2);
  // The true size has to be back before TearDown clears the cache, since that walks the buckets by
  // this number.
  cache->size = 1051;
}

TEST_F(SrcDest, FreeAndClearDestroyWithTheContextAndHonourVetoes) {
  JIX_DS_CONTEXT *ctx = destination("d");

  JIX_HEAPVAR *d = hv_of("d");
  // Taken before the first insertion, so the comparison after the clear covers the table as well
  // as its entries.
  const JIX_MEMINT before = jix::mem_stats().current;
  JIX_GR_CACHE_ENTRY *a =
      JIX_igSrcDestCacheInsert(d, 10, object_no(1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *kept =
      JIX_igSrcDestCacheInsert(d, 11, object_no(2), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  // 1062 = 1051 + 11 shares the bucket of the entry that will refuse destruction, so the clear has
  // to get past a veto within a chain and unlink it from a real successor.
  JIX_igSrcDestCacheInsert(d, 1062, object_no(3), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  // An entry without a destroy function: it is freed with the table and leaves no trace in
  // g_destroyed.
  JIX_igSrcDestCacheInsert(d, 12, object_no(4), nullptr, nullptr, MSG_LONGJMP, nullptr);
  // Free: a veto leaves the entry alone.
  igSrcDestCacheRemove(d, a, nullptr);
  a->predestroy = veto;
  EXPECT_EQ(JIX_igSrcDestCacheFree(d, a, MSG_LONGJMP, nullptr), 0);
  EXPECT_TRUE(g_destroyed.empty());
  a->predestroy = nullptr;
  EXPECT_EQ(JIX_igSrcDestCacheFree(d, a, MSG_LONGJMP, nullptr), 1);
  ASSERT_EQ(g_destroyed.size(), 1u);
  EXPECT_EQ(g_destroyed[0].ctx, ctx);
  EXPECT_EQ(g_destroyed[0].object, object_no(1));
  // Clear: every entry destroyed but the vetoed one, which is unlinked; the
  // table goes.
  kept->predestroy = veto;
  g_destroyed.clear();
  JIX_igSrcDestCacheClear(d);
  EXPECT_EQ(sd_of("d")->caches, 0);
  // Three entries were left: one vetoed, one without a destroy function, and object 3, the single
  // one reported.
  ASSERT_EQ(g_destroyed.size(), 1u);
  EXPECT_EQ(g_destroyed[0].object, object_no(3));
  EXPECT_EQ(kept->next, nullptr);
  // A vetoed entry is no longer reachable from the destination, so it has to be freed here for the
  // memory count to return to its start.
  JIX_MemFree(kept, "test", MSG_LONGJMP);
  EXPECT_EQ(jix::mem_stats().current, before);
  // The next insertion starts a new table.
  JIX_igSrcDestCacheInsert(d, 10, object_no(1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  EXPECT_EQ(reinterpret_cast<JIX_GR_CACHE *>(sd_of("d")->caches)->size, 1051);
}

// Each destination gets two entries with key 77 and one with key 78. The objects are numbered by
// destination, 11, 12 and 15 for the first, so the record of destroyed objects shows the order of
// destinations and of entries at once.
TEST_F(SrcDest, DestroyAllWalksTheLiveDestinationsNewestFirst) {
  JIX_DS_CONTEXT *c1 = destination("d1");
  JIX_DS_CONTEXT *c2 = destination("d2");
  JIX_DS_CONTEXT *c3 = destination("d3");
  destination("gone");
  const JIX_HVID gone = id_of("gone");
  for (const char *v : {"d1", "d2", "d3"}) {
    JIX_HEAPVAR *d = hv_of(v);
    const uintptr_t base = v[1] == '1' ? 10 : v[1] == '2' ? 20 : 30;
    JIX_igSrcDestCacheInsert(d, 77, object_no(base + 1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
    JIX_igSrcDestCacheInsert(d, 78, object_no(base + 5), destroy_object, nullptr, MSG_LONGJMP, nullptr);
    JIX_igSrcDestCacheInsert(d, 77, object_no(base + 2), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  }
  // CLEANUP takes a destination off the list; a node whose object went
  // without it is what the walk must drop. The context stays the fixture's.
  JIX_GR_SRCDEST_DATA *gone_sd = sd_of("gone");
  // The object is about to be destroyed, and its context is still in contexts_, to be destroyed by
  // TearDown.
  gone_sd->dev = gone_sd->dist = 0;
  run("obj_destroy, gone");
  ASSERT_EQ(JIX_HeapVarHashFind(gone), nullptr);
  // Puts the identifier of the dead object back at the head of the list, so the walk meets it
  // before any live destination.
  ASSERT_EQ(jix::srcdest_list_push(gone, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(jix::srcdest_list_ids().front(), gone);
  EXPECT_EQ(JIX_igSrcDestDestroyAll(77, MSG_LONGJMP, nullptr), 1);
  // The dead destination's node is dropped.
  EXPECT_EQ(jix::srcdest_list_ids(), (std::vector<JIX_HVID>{id_of("d3"), id_of("d2"), id_of("d1")}));
  std::vector<uintptr_t> objects;
  std::vector<JIX_DS_CONTEXT *> contexts;
  for (const Destroyed &x : g_destroyed) {
    objects.push_back(reinterpret_cast<uintptr_t>(x.object));
    contexts.push_back(x.ctx);
  }
  // Destinations come newest first, but the entries within one in the order of insertion: 31
  // before 32. Object 35, under key 78, is not touched.
  EXPECT_EQ(objects, (std::vector<uintptr_t>{31, 32, 21, 22, 11, 12}));
  EXPECT_EQ(contexts, (std::vector<JIX_DS_CONTEXT *>{c3, c3, c2, c2, c1, c1}));
  for (const char *v : {"d1", "d2", "d3"}) {
    EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of(v), 77, nullptr, nullptr), nullptr);
    EXPECT_NE(JIX_igSrcDestCacheSeek(hv_of(v), 78, nullptr, nullptr), nullptr);
  }
}

TEST_F(SrcDest, VetoStopsDestroyAllAtOnce) {
  destination("d1");
  destination("d2");
  JIX_igSrcDestCacheInsert(hv_of("d1"), 5, object_no(1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  JIX_GR_CACHE_ENTRY *v =
      JIX_igSrcDestCacheInsert(hv_of("d2"), 5, object_no(2), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  // The veto sits in the newer destination, which the walk visits first, so stopping there is
  // visible in the older one.
  v->predestroy = veto;
  EXPECT_EQ(JIX_igSrcDestDestroyAll(5, MSG_LONGJMP, nullptr), 0);
  EXPECT_TRUE(g_destroyed.empty());
  // The older destination keeps its entry; the vetoed one is out of its
  // table and its owner's.
  EXPECT_NE(JIX_igSrcDestCacheSeek(hv_of("d1"), 5, nullptr, nullptr), nullptr);
  EXPECT_EQ(JIX_igSrcDestCacheSeek(hv_of("d2"), 5, nullptr, nullptr), nullptr);
  JIX_MemFree(v, "test", MSG_LONGJMP);
}

TEST_F(SrcDest, RestoredDestinationHasNoCacheYet) {
  destination("d");
  JIX_HEAPVAR *d = hv_of("d");
  JIX_GR_SRCDEST_DATA *sd = sd_of("d");
  // Not the address of a cache. As long as the stale flag is set, seeking, destroying and clearing
  // must not follow it, and the clear sets it to 0.
  sd->caches = 0x1234;  // stale, from the process that saved it
  d->flags |= JIX_HV_STALE;
  EXPECT_EQ(JIX_igSrcDestCacheSeek(d, 5, nullptr, nullptr), nullptr);
  EXPECT_EQ(JIX_igSrcDestDestroyAll(5, MSG_LONGJMP, nullptr), 1);
  JIX_igSrcDestCacheClear(d);
  EXPECT_EQ(sd_of("d")->caches, 0);
  d->flags &= ~JIX_HV_STALE;
}

// ---- Drawing colour and erase --------------------------------------------------

TEST_F(SrcDest, SetColorMapsForEachColourModel) {
  // Entries: 0 black, 1 grey, 2 green, 3 red, 4 blue, 5 (250, 0, 0), 6 (0, 0, 250), 7 red.
  palette("p", "[0b, 128, 0, 255, 0, 250, 0, 255]", "[0b, 128, 255, 0, 0, 0, 0, 0]",
          "[0b, 128, 0, 0, 255, 0, 250, 0]");
  destination("drgb", 0);
  destination("dind", 1);
  jixtest::DsRecording &rec = *rec_;
  for (const char *v : {"drgb", "dind"}) {
    sd_of(v)->palette = id_of("p");
    // The table that index colours and nearest colours are looked up in comes from the context, so
    // the palette has to be loaded and not just named in the destination.
    JIX_igSrcDestLoadPalette(sd_of(v));
  }
  // The expected value for RGB is red + green * 256 + blue * 65536 + alpha * 16777216, kept in a
  // double, which holds every 32-bit number exactly. For an indexed device it is the entry's
  // number, and mode is 1.
  struct Case {
    const char *what;
    int model;
    JIX_GR_COLOR color;
    bool given;
    double value;
    double mode;
  };
  // Near blue (10, 5, 240) differs from entry 6 by 10, 5 and 10 and from entry 4 by 10, 5 and 15,
  // so entry 6 wins. Pure red is in entries 3 and 7, and the lower number is taken.
  const std::vector<Case> cases = {
      {"rgb on rgb, opaque", 0, rgb(10, 20, 30), true, 10 + 20 * 256 + 30 * 65536 + 255.0 * 16777216, 0},
      {"default on rgb: white", 0, {}, false, 4294967295.0, 0},
      {"index on rgb: its entry", 0, index(2), true, 255 * 256 + 255.0 * 16777216, 0},
      {"index beyond the table on rgb: black", 0, index(9), true, 255.0 * 16777216, 0},
      {"index on indexed", 1, index(6), true, 6, 1},
      {"default on indexed: 255", 1, {}, false, 255, 1},
      {"red on indexed: lowest of the ties", 1, rgb(255, 0, 0), true, 3, 1},
      {"near blue on indexed", 1, rgb(10, 5, 240), true, 6, 1},
      {"grey on indexed", 1, rgb(120, 130, 140), true, 1, 1},
  };
  for (const Case &c : cases) {
    rec.clear();
    JIX_igSrcDestSetColor(sd_of(c.model ? "dind" : "drgb"), c.given ? &c.color : nullptr);
    ASSERT_EQ(rec.names(), (std::vector<std::string>{"SetColor"})) << c.what;
    EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{c.value, c.mode})) << c.what;
  }
  // Alpha given with the colour is kept.
  JIX_GR_COLOR translucent = rgb(1, 2, 3);
  // With the flag the fourth byte replaces the opaque 255 that the cases above expect.
  translucent.flags = JIX_GR_COLOR_F_ALPHA;
  translucent.c.rgba[3] = 128;
  rec.clear();
  JIX_igSrcDestSetColor(sd_of("drgb"), &translucent);
  EXPECT_EQ(rec.calls()[0].args[0], 1 + 2 * 256 + 3 * 65536 + 128.0 * 16777216);
}

TEST_F(SrcDest, SetColorDoesNothingUnderTheLockOrWithoutATable) {
  JIX_DS_CONTEXT *ctx = destination("d", 1);
  jixtest::DsRecording &rec = *rec_;
  const JIX_GR_COLOR red = rgb(255, 0, 0);
  ctx->flags |= JIX_DS_CTX_F_COLOR_LOCK;
  JIX_igSrcDestSetColor(sd_of("d"), &red);
  JIX_igSrcDestSetColor(sd_of("d"), nullptr);
  EXPECT_EQ(rec.count("SetColor"), 0);
  ctx->flags &= ~JIX_DS_CTX_F_COLOR_LOCK;
  // A palette identifier that names no palette gives no lookup table.
  run("m = obj_new('JIXgrModel')");
  // Set directly in the context, since that is where the colour lookup finds its palette. The
  // identifier is of a live object, but of the wrong class.
  ctx->palette = static_cast<JIX_LONG>(id_of("m"));
  JIX_igSrcDestSetColor(sd_of("d"), &red);
  // An index colour on an RGB destination needs the table as well, so this covers the second way
  // of getting no colour.
  sd_of("d")->colormodel = 0;
  const JIX_GR_COLOR three = index(3);
  JIX_igSrcDestSetColor(sd_of("d"), &three);
  EXPECT_EQ(rec.count("SetColor"), 0);
  // Nor does a destination without a device.
  bare_destination("none");
  JIX_igSrcDestSetColor(sd_of("none"), &red);
  EXPECT_EQ(rec.count("SetColor"), 0);
}

TEST_F(SrcDest, NearestColourSearchesTheEntriesTheDeviceHolds) {
  // 300 entries: all white but entry 100 (200, 0, 0) and entry 280 pure red.
  run("r = replicate(255b, 300) & g = r & b = r & r[100] = 200 & g[100] = 0 & b[100] = 0");
  // An exact match for the colour asked for, but beyond the 256 entries the device holds. The
  // search must pass it over and settle for entry 100, which is off by 55 in red alone.
  run("r[280] = 255 & g[280] = 0 & b[280] = 0");
  palette("p", "r", "g", "b");
  destination("d", 1);
  jixtest::DsRecording &rec = *rec_;
  sd_of("d")->palette = id_of("p");
  JIX_igSrcDestLoadPalette(sd_of("d"));
  const JIX_GR_COLOR red = rgb(255, 0, 0);
  rec.clear();
  JIX_igSrcDestSetColor(sd_of("d"), &red);
  ASSERT_EQ(rec.count("SetColor"), 1);
  EXPECT_EQ(rec.calls()[0].args[0], 100);
}

TEST_F(SrcDest, EraseHandsOnRectangleAndDepthFlag) {
  destination("d");
  jixtest::DsRecording &rec = *rec_;
  const JIX_LONG rect[4] = {1, 2, 30, 40};
  JIX_igSrcDestErase(hv_of("d"), rect, 1);
  JIX_igSrcDestErase(hv_of("d"), rect, 0);
  ASSERT_EQ(rec.names(), (std::vector<std::string>{"Erase", "Erase"}));
  // The caller's rectangle is handed on by address, neither copied nor changed into another form.
  EXPECT_EQ(rec.calls()[0].ptrs[0], rect);
  EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{1}));
  EXPECT_EQ(rec.calls()[1].args, (std::vector<double>{0}));
  // A restored destination's device is not there yet.
  hv_of("d")->flags |= JIX_HV_STALE;
  JIX_igSrcDestErase(hv_of("d"), rect, 1);
  hv_of("d")->flags &= ~JIX_HV_STALE;
  EXPECT_EQ(rec.count("Erase"), 2);
}

// ---- Palette loading -------------------------------------------------------------

TEST_F(SrcDest, LoadPaletteGivesAnIndexedDeviceItsFirst256Entries) {
  // The byte ramp wraps, so entry 256 is 0 again and green starts over at 255; what the device is
  // given must be the first 256 entries.
  run("r = bindgen(300) & g = byte(255 - bindgen(300)) & b = replicate(7b, 300)");
  palette("big", "r", "g", "b");
  palette("small", "[1b, 2, 3]", "[4b, 5, 6]", "[7b, 8, 9]");
  JIX_DS_CONTEXT *ctx = destination("d", 1);
  jixtest::DsRecording &rec = *rec_;
  rec.table()->SetColorTable = keep_table;
  JIX_GR_SRCDEST_DATA *sd = sd_of("d");
  sd->palette = id_of("big");
  JIX_igSrcDestLoadPalette(sd);
  ASSERT_EQ(g_tables.size(), 1u);
  EXPECT_EQ(g_tables[0].n, 256);
  const std::vector<UCHAR> &planes = g_tables[0].planes;
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(planes[i], static_cast<UCHAR>(i));
    ASSERT_EQ(planes[256 + i], static_cast<UCHAR>(255 - i));
    ASSERT_EQ(planes[512 + i], 7);
  }
  EXPECT_EQ(ctx->palette, static_cast<JIX_LONG>(id_of("big")));
  // A serial number above 0 marks a palette that was really found; the next test expects 0 for an
  // identifier that names none.
  EXPECT_GT(ctx->palette_serial, 0);
  // A shorter palette: n entries and zeros after them.
  sd = sd_of("d");
  sd->palette = id_of("small");
  JIX_igSrcDestLoadPalette(sd);
  ASSERT_EQ(g_tables.size(), 2u);
  EXPECT_EQ(g_tables[1].n, 3);
  const std::vector<UCHAR> &small = g_tables[1].planes;
  EXPECT_EQ((std::vector<UCHAR>(small.begin(), small.begin() + 4)), (std::vector<UCHAR>{1, 2, 3, 0}));
  EXPECT_EQ((std::vector<UCHAR>(small.begin() + 256, small.begin() + 260)), (std::vector<UCHAR>{4, 5, 6, 0}));
  EXPECT_EQ((std::vector<UCHAR>(small.begin() + 512, small.begin() + 516)), (std::vector<UCHAR>{7, 8, 9, 0}));
  // The nine given values are all different from 0, so the count proves that the rest of each
  // plane is filled up with zeros.
  EXPECT_EQ(std::count(small.begin(), small.end(), 0), 768 - 9);
}

TEST_F(SrcDest, LoadPaletteOnRgbOrWithoutAPaletteLoadsNoTable) {
  palette("p", "[1b, 2]", "[3b, 4]", "[5b, 6]");
  JIX_DS_CONTEXT *ctx = destination("d", 0);
  jixtest::DsRecording &rec = *rec_;
  JIX_GR_SRCDEST_DATA *sd = sd_of("d");
  sd->palette = id_of("p");
  JIX_igSrcDestLoadPalette(sd);
  EXPECT_EQ(ctx->palette, static_cast<JIX_LONG>(id_of("p")));
  EXPECT_GT(ctx->palette_serial, 0);
  EXPECT_EQ(rec.count("SetColorTable"), 0);
  // No palette, a dead one, an object of another class: serial 0, no table.
  run("m = obj_new('JIXgrModel') & q = obj_new('JIXgrPalette') & dead = q & obj_destroy, q");
  // Now an indexed device, so that a missing table is due to the palette and not to the colour
  // model.
  sd_of("d")->colormodel = 1;
  for (const char *v : {"m", "dead"}) {
    const JIX_HVID id = id_of(v);
    sd = sd_of("d");
    sd->palette = id;
    JIX_igSrcDestLoadPalette(sd);
    // The identifier is noted even when it names no palette; the serial number 0 is what tells the
    // two cases apart.
    EXPECT_EQ(ctx->palette, static_cast<JIX_LONG>(id)) << v;
    EXPECT_EQ(ctx->palette_serial, 0) << v;
  }
  sd_of("d")->palette = 0;
  JIX_igSrcDestLoadPalette(sd_of("d"));
  EXPECT_EQ(ctx->palette, 0);
  EXPECT_EQ(rec.count("SetColorTable"), 0);
}

TEST_F(SrcDest, ChangedPaletteIsReloadedIntoTheDestinationsShowingIt) {
  palette("p", "bindgen(10)", "bindgen(10)", "bindgen(10)");
  palette("other", "[1b, 2]", "[3b, 4]", "[5b, 6]");
  JIX_DS_CONTEXT *ind = destination("dind", 1);
  JIX_DS_CONTEXT *rgb_ctx = destination("drgb", 0);
  destination("dother", 1);
  rec_->table()->SetColorTable = keep_table;
  // The palettes are only named in the destinations and not loaded. The first change to the
  // palette must therefore find its destinations by this field.
  sd_of("dind")->palette = id_of("p");
  sd_of("drgb")->palette = id_of("p");
  sd_of("dother")->palette = id_of("other");
  // Not on the list: never reloaded.
  JIX_DS_CONTEXT *off = destination("doff", 1);
  sd_of("doff")->palette = id_of("p");
  jix::srcdest_list_unlink(id_of("doff"));
  // Each statement changes the palette in another way, and each must lead to one reload. The last
  // also shortens it to 5 entries, so the number of entries handed to the device has to follow.
  for (const char *change :
       {"p->setproperty, GAMMA=2.0", "p->setproperty, BOTTOM_STRETCH=20", "p->setrgb, 9, 255, 0, 0",
        "p->setproperty, RED_VALUES=bindgen(5) * 2b, "
        "GREEN_VALUES=bindgen(5), BLUE_VALUES=bindgen(5)"}) {
    g_tables.clear();
    run(change);
    // Only the colour-index destination showing the palette loads a table.
    ASSERT_EQ(g_tables.size(), 1u) << change;
    EXPECT_EQ(g_tables[0].ctx, ind) << change;
    JIX_LONG n = 0;
    // The palette's own table packs its planes n entries apart while the device's are 256 apart,
    // so the planes are compared one by one.
    const UCHAR *lut = igPaletteGetLUT(hv_of("p"), &n, 0);
    EXPECT_EQ(g_tables[0].n, n) << change;
    for (int plane = 0; plane < 3; plane++)
      EXPECT_EQ(std::memcmp(g_tables[0].planes.data() + 256 * plane, lut + plane * n, static_cast<size_t>(n)), 0)
          << change;
    // The RGB destination notes the serial number too.
    EXPECT_EQ(ind->palette_serial, jix::gr_palette_of(id_of("p"))->serialnum) << change;
    EXPECT_EQ(rgb_ctx->palette_serial, ind->palette_serial) << change;
  }
  // It names the changed palette too, but off the live list it was never reached, so its context
  // still has none.
  EXPECT_EQ(off->palette, 0);
}

TEST_F(SrcDest, AtomColourGoesThroughTheDestinationsPalette) {
  palette("p", "[0b, 10, 20]", "[0b, 11, 21]", "[0b, 12, 22]");
  JIX_DS_CONTEXT *ctx = destination("d", 0);
  jixtest::DsRecording &rec = *rec_;
  sd_of("d")->palette = id_of("p");
  JIX_igSrcDestLoadPalette(sd_of("d"));
  EXPECT_EQ(run("a = obj_new('tdatom', COLOR=2)"), "");
  rec.clear();
  EXPECT_EQ(run("a->draw, d, 0"), "");
  ASSERT_GE(rec.count("SetColor"), 1);
  // Entry 2 of the destination's palette is (20, 21, 22), drawn opaque. The atom's colour is the
  // first one set, so later calls do not matter here.
  EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{20 + 21 * 256 + 22 * 65536 + 255.0 * 16777216, 0}));
  // An atom's own palette maps its index on an RGB destination.
  palette("own", "[0b, 100]", "[0b, 101]", "[0b, 102]");
  run("a->setproperty, COLOR=1, PALETTE=own");
  rec.clear();
  run("a->draw, d, 0");
  ASSERT_GE(rec.count("SetColor"), 1);
  EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{100 + 101 * 256 + 102 * 65536 + 255.0 * 16777216, 0}));
  // The atom's own palette served for the lookup alone; the destination still shows its own.
  EXPECT_EQ(ctx->palette, static_cast<JIX_LONG>(id_of("p")));
  // Under the colour lock the atom's colour is not set.
  ctx->flags |= JIX_DS_CTX_F_COLOR_LOCK;
  rec.clear();
  run("a->draw, d, 0");
  EXPECT_EQ(rec.count("SetColor"), 0);
}

// ---- Making the device -------------------------------------------------------------

JIX_DS_CONTEXT *no_context(int, int, JIX_ERRSTATE *) { return nullptr; }

// Covers both starting points: a restored object whose fields hold leftovers, which must be
// dropped without being followed, and a live one, whose device and cache must be taken down before
// the new device is made.
TEST_F(SrcDest, RestoreWithADriverMakesTheContextAndListsTheDestination) {
  jixtest::DsRecording &rec = *rec_;
  ASSERT_EQ(JIX_DSTableRegister(rec.table(), MSG_RET), 1);
  palette("p", "[1b, 2]", "[3b, 4]", "[5b, 6]");
  bare_destination("d");
  JIX_HEAPVAR *d = hv_of("d");
  JIX_GR_SRCDEST_DATA *sd = sd_of("d");
  sd->colormodel = 1;
  sd->ncolors = 200;
  sd->palette = id_of("p");
  d->flags |= JIX_HV_STALE;
  sd->dev = sd->dist = sd->caches = 0x5555;  // stale values
  EXPECT_EQ(igSrcDestRestore(d, "recording", 0, MSG_LONGJMP, nullptr), 1);
  sd = sd_of("d");
  // No DestroyContext appears, which shows that the stale DEV was not taken for a device.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"CreateContext"}));
  EXPECT_EQ(rec.calls()[0].args[0], 1);  // the colour model
  EXPECT_EQ(reinterpret_cast<JIX_DS_TABLE *>(sd->dist), rec.table());
  EXPECT_EQ(sd->caches, 0);
  auto *ctx = reinterpret_cast<JIX_DS_CONTEXT *>(sd->dev);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->table, rec.table());
  EXPECT_EQ(ctx->n_colors, 200);
  EXPECT_EQ(ctx->acquire_count, 0);
  EXPECT_EQ(ctx->owner, static_cast<JIX_LONG>(d->hvid));
  EXPECT_EQ(ctx->vector.options, 0u);
  EXPECT_EQ(ctx->vector.scale, 1.0f);
  EXPECT_FALSE(d->flags & JIX_HV_STALE);
  EXPECT_TRUE(hv_of("p")->flags & JIX_HV_NOAUTO);
  EXPECT_EQ(jix::srcdest_list_ids().front(), d->hvid);
  // Made again: the old device and its cache go, the destination stays on
  // the list once.
  JIX_igSrcDestCacheInsert(d, 9, object_no(1), destroy_object, nullptr, MSG_LONGJMP, nullptr);
  rec.clear();
  // The driver's name is given in capitals this time: the lookup does not depend on case.
  EXPECT_EQ(igSrcDestRestore(d, "RECORDING", 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"DestroyContext", "CreateContext"}));
  ASSERT_EQ(g_destroyed.size(), 1u);
  // The cached object was destroyed with the old context, so the cache has to go before that
  // context does.
  EXPECT_EQ(g_destroyed[0].ctx, ctx);
  EXPECT_EQ(sd_of("d")->caches, 0);
  std::vector<JIX_HVID> ids = jix::srcdest_list_ids();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), d->hvid), 1);
}

TEST_F(SrcDest, RestoreReportsAMissingDriverOrContextAsInformation) {
  JIX_DS_TABLE broken{};
  // Fills in the default functions, so that making the context is the one step that fails.
  JIX_DSMakeDefaultTable(&broken);
  broken.name = "NOCONTEXT";
  broken.CreateContext = no_context;
  ASSERT_EQ(JIX_DSTableRegister(&broken, MSG_RET), 1);
  bare_destination("d");
  struct Case {
    const char *driver;
    int code;
    const char *text;
  };
  for (const Case &c : {Case{"NOSUCH", JIX_M_SETPLOT_NO_DEV, "Graphics device not available: NOSUCH."},
                        Case{"NOCONTEXT", JIX_M_GR2_BADSRCDEST, "Unable to create device context: NOCONTEXT."}}) {
    // Emptied for each driver, so the message of the first case cannot satisfy the second.
    jixtest::captured().clear();
    JIX_MessageResetSysvErrorState();
    // Although MSG_LONGJMP is passed, a missing driver or context is not raised: the call returns
    // 0 and leaves the destination without a device and off the list.
    EXPECT_EQ(igSrcDestRestore(hv_of("d"), c.driver, 0, MSG_LONGJMP, nullptr), 0) << c.driver;
    EXPECT_NE(jixtest::captured().find(c.text), std::string::npos) << jixtest::captured();
    // Information only: no error is left behind.
    EXPECT_EQ(jix::error_state_code(), 0) << c.driver;
    JIX_GR_SRCDEST_DATA *sd = sd_of("d");
    EXPECT_EQ(sd->dist, 0);
    EXPECT_EQ(sd->dev, 0);
    const std::vector<JIX_HVID> ids = jix::srcdest_list_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id_of("d")), 0);
  }
}

TEST_F(SrcDest, RestoreWithoutADriverRunsTheRestoreMethod) {
  bare_destination("ok", "tdest_ok");
  bare_destination("no", "tdest_no");
  // The base class has no RESTORE method (the buffer has one of its own).
  bare_destination("plain", "JIXgrSrcDest");
  EXPECT_EQ(igSrcDestRestore(hv_of("ok"), nullptr, 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(igSrcDestRestore(hv_of("no"), nullptr, 0, MSG_LONGJMP, nullptr), 0);
  JIX_HEAPVAR *plain = hv_of("plain");
  // A class without the method is an internal error and does unwind, unlike a RESTORE that answers
  // 0.
  try {
    igSrcDestRestore(plain, nullptr, 0, MSG_LONGJMP, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const jix::MessageUnwind &) {
    EXPECT_EQ(jix::error_state_code(), JIX_M_INTERR);
    const JIX_STRING &m = jix::error_state().fields.msg;
    EXPECT_NE(
        std::string(m.s, static_cast<size_t>(m.slen)).find("unexpected missing RESTORE method in igSrcDestRestore"),
        std::string::npos);
  }
}

TEST_F(SrcDest, ListHoldsEachDestinationOnceAndFreesItsNodes) {
  const JIX_MEMINT before = jix::mem_stats().current;
  EXPECT_EQ(jix::srcdest_list_push(101, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(jix::srcdest_list_push(102, MSG_LONGJMP, nullptr), 1);
  // Pushing an identifier again succeeds but adds no node and does not move it to the front, so
  // 102 stays ahead of 101.
  EXPECT_EQ(jix::srcdest_list_push(101, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(jix::srcdest_list_ids(), (std::vector<JIX_HVID>{102, 101}));
  jix::srcdest_list_unlink(103);
  jix::srcdest_list_unlink(101);
  EXPECT_EQ(jix::srcdest_list_ids(), (std::vector<JIX_HVID>{102}));
  // Identifiers of no live object are dropped by the next destroy-all.
  EXPECT_EQ(JIX_igSrcDestDestroyAll(5, MSG_LONGJMP, nullptr), 1);
  EXPECT_TRUE(jix::srcdest_list_ids().empty());
  // Unlinked and dropped nodes are both freed, so the count is back at its start.
  EXPECT_EQ(jix::mem_stats().current, before);
}

// ---- Acquisition -----------------------------------------------------------------

int refuse_begin(JIX_DS_CONTEXT *, int, JIX_ERRSTATE *errstate) {
  // Fills in the caller's error state without printing or raising, as a driver does that leaves
  // the report to its caller.
  JIX_MessageSyscode2(JIX_M_GENERIC, JIX_MSG_SYSCODE_NONE, 0, MSG_SUPPRESS, errstate, "no rendering");
  return 0;
}

TEST_F(SrcDest, AcquireCountsAndCallsTheDriverAtTheOutermostLevel) {
  JIX_DS_CONTEXT *ctx = destination("d");
  jixtest::DsRecording &rec = *rec_;
  JIX_GR_SRCDEST_DATA *sd = sd_of("d");
  // Limits the comparison to the four calls of interest, so that anything else the driver is asked
  // for does not matter.
  const std::vector<std::string> keep = {"AcquireContext", "BeginRender", "EndRender", "ReleaseContext"};
  EXPECT_EQ(JIX_igSrcDestAcquire(sd, 1, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(JIX_igSrcDestAcquire(sd, 1, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(rec.names(keep), (std::vector<std::string>{"AcquireContext", "BeginRender"}));
  EXPECT_EQ(ctx->acquire_count, 2);
  // The count goes from 2 to 1, so the driver is not called; EndRender and ReleaseContext come
  // with the step from 1 to 0.
  EXPECT_EQ(JIX_igSrcDestAcquire(sd, 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(rec.names(keep).size(), 2u);
  EXPECT_EQ(JIX_igSrcDestAcquire(sd, 0, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(rec.names(keep),
            (std::vector<std::string>{"AcquireContext", "BeginRender", "EndRender", "ReleaseContext"}));
  EXPECT_EQ(ctx->acquire_count, 0);
  // An unbalanced release raises and leaves the count at 0, so the next
  // acquisition still reaches the driver.
  try {
    JIX_igSrcDestAcquire(sd, 0, MSG_LONGJMP, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const jix::MessageUnwind &) {
    EXPECT_EQ(jix::error_state_code(), JIX_M_GR2_BADACQUIRE);
  }
  // Had the count gone to -1, the next acquisition would bring it to 0 and not be taken for the
  // outermost one.
  EXPECT_EQ(ctx->acquire_count, 0);
  rec.clear();
  EXPECT_EQ(JIX_igSrcDestAcquire(sd, 1, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(rec.names(keep), (std::vector<std::string>{"AcquireContext", "BeginRender"}));
  EXPECT_EQ(JIX_igSrcDestAcquire(sd, 0, MSG_LONGJMP, nullptr), 1);
}

TEST_F(SrcDest, AcquireReleasesAgainWhenRenderingCannotBegin) {
  JIX_DS_CONTEXT *ctx = destination("d");
  jixtest::DsRecording &rec = *rec_;
  // Changes the table of this test's recording only, since SetUp makes a new one for each test.
  rec.table()->BeginRender = refuse_begin;
  JIX_ERRSTATE es{};
  EXPECT_EQ(JIX_igSrcDestAcquire(sd_of("d"), 1, MSG_SUPPRESS, &es), 0);
  EXPECT_EQ(rec.names({"AcquireContext", "ReleaseContext"}),
            (std::vector<std::string>{"AcquireContext", "ReleaseContext"}));
  // The failed acquisition leaves nothing to release, so a caller that gets 0 must not make the
  // matching call.
  EXPECT_EQ(ctx->acquire_count, 0);
  // Tiled output without a tile size starts with 2 x 2 tiles, none drawn.
  rec.table()->BeginRender = JIX_DSBeginRender;
  ctx->flags |= JIX_DS_CTX_F_TILED;
  EXPECT_EQ(JIX_igSrcDestAcquire(sd_of("d"), 1, MSG_LONGJMP, nullptr), 1);
  EXPECT_EQ(ctx->tile_size[0], 2);
  EXPECT_EQ(ctx->tile_size[1], 2);
  EXPECT_EQ(ctx->tile_index, -1);
  EXPECT_EQ(JIX_igSrcDestAcquire(sd_of("d"), 0, MSG_LONGJMP, nullptr), 1);
  // The outermost release sets the tile size back to 0, so the next tiled acquisition starts again
  // without one.
  EXPECT_EQ(ctx->tile_size[0], 0);
}

}  // namespace
