// The device cache of a destination: a chained hash table of the device
// objects made for the graphics drawn into it, keyed by the graphic's heap
// identifier. Chains are kept in ascending key order, entries of one key in
// the order of their insertion, so a seek stops at the first larger key and
// the entries of one graphic follow each other.
#include <cstring>

#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"

namespace jix {
namespace {

constexpr JIX_LONG kFirstSize = 1051;
constexpr JIX_LONG kNoGrowth = 2147483647;

JIX_GR_CACHE *cache_of(JIX_GR_SRCDEST_DATA *sd) {
  return reinterpret_cast<JIX_GR_CACHE *>(static_cast<uintptr_t>(sd->caches));
}

void set_cache(JIX_GR_SRCDEST_DATA *sd, JIX_GR_CACHE *cache) {
  sd->caches = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(cache));
}

// A table of size empty buckets in one block (header, then the heads).
JIX_GR_CACHE *new_table(JIX_LONG size, const char *purpose, int action, JIX_ERRSTATE *errstate) {
  const size_t bytes = sizeof(JIX_GR_CACHE) + static_cast<size_t>(size) * sizeof(JIX_GR_CACHE_ENTRY *);
  auto *t = static_cast<JIX_GR_CACHE *>(JIX_MemAllocErrstate(bytes, purpose, action, errstate));
  if (!t) return nullptr;
  std::memset(t, 0, bytes);
  t->buckets = reinterpret_cast<JIX_GR_CACHE_ENTRY **>(t + 1);
  t->size = size;
  t->threshold = 2 * size;
  return t;
}

// Links e into its chain after every entry whose key is not larger.
void link(JIX_GR_CACHE *t, JIX_GR_CACHE_ENTRY *e) {
  JIX_GR_CACHE_ENTRY **at = &t->buckets[e->key % static_cast<JIX_ULONG>(t->size)];
  while (*at && (*at)->key <= e->key) at = &(*at)->next;
  e->next = *at;
  *at = e;
}

void grow(JIX_GR_SRCDEST_DATA *sd, JIX_GR_CACHE *t, int action, JIX_ERRSTATE *errstate) {
  const int32_t size = JIX_HashTableNextSize(t->size);
  if (size <= t->size) {
    t->threshold = kNoGrowth;
    return;
  }
  JIX_GR_CACHE *grown = new_table(size, "Graphics Cache Hash Table Resize", action, errstate);
  if (!grown) return;  // the next insertion tries again
  for (JIX_LONG b = 0; b < t->size; b++) {
    JIX_GR_CACHE_ENTRY *e = t->buckets[b];
    while (e) {
      JIX_GR_CACHE_ENTRY *next = e->next;
      link(grown, e);
      e = next;
    }
  }
  grown->count = t->count;
  JIX_MemFree(t, "old graphics cache hash table", MSG_RET);
  set_cache(sd, grown);
}

}  // namespace

JIX_GR_CACHE *srcdest_cache(JIX_HEAPVAR *dest, JIX_GR_SRCDEST_DATA *sd) {
  return (dest->flags & JIX_HV_STALE) ? nullptr : cache_of(sd);
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_GR_CACHE_ENTRY *JIX_igSrcDestCacheInsert(JIX_HEAPVAR *dest, JIX_ULONG key, void *object,
                                             JIX_DS_DESTROY_FN destroy, JIX_GR_CACHE_ENTRY *entry, int action,
                                             JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_GR_CACHE *t = srcdest_cache(dest, sd);
  if (!t) {
    t = new_table(kFirstSize, "Graphics Cache Hash Table", action, errstate);
    if (!t) return nullptr;
    set_cache(sd, t);
  }
  if (!entry) {
    entry = static_cast<JIX_GR_CACHE_ENTRY *>(
        JIX_MemAllocErrstate(sizeof(JIX_GR_CACHE_ENTRY), "Graphics Cache", action, errstate));
    if (!entry) return nullptr;
    std::memset(entry, 0, sizeof *entry);
  }
  entry->key = key;
  entry->object = object;
  entry->destroy = destroy;
  entry->predestroy = nullptr;
  entry->update = nullptr;
  link(t, entry);
  if (++t->count > t->threshold) grow(sd, t, action, errstate);
  return entry;
}

JIX_GR_CACHE_ENTRY *JIX_igSrcDestCacheSeek(JIX_HEAPVAR *dest, JIX_ULONG key, JIX_GR_SRCDEST_DATA *sd,
                                           JIX_GR_CACHE_ENTRY **previous) {
  if (previous) *previous = nullptr;
  if (!sd) sd = gr_srcdest_data(dest);
  JIX_GR_CACHE *t = srcdest_cache(dest, sd);
  if (!t) return nullptr;
  JIX_GR_CACHE_ENTRY *before = nullptr;
  for (JIX_GR_CACHE_ENTRY *e = t->buckets[key % static_cast<JIX_ULONG>(t->size)]; e; before = e, e = e->next) {
    if (e->key < key) continue;
    if (e->key != key) break;
    if (previous) *previous = before;
    return e;
  }
  return nullptr;
}

JIX_GR_CACHE_ENTRY *JIX_igSrcDestCacheSeekNext(JIX_ULONG key, JIX_GR_CACHE_ENTRY *entry) {
  JIX_GR_CACHE_ENTRY *next = entry ? entry->next : nullptr;
  return next && next->key == key ? next : nullptr;
}

void igSrcDestCacheRemove(JIX_HEAPVAR *dest, JIX_GR_CACHE_ENTRY *entry, JIX_GR_CACHE_ENTRY *previous) {
  JIX_GR_CACHE *t = srcdest_cache(dest, gr_srcdest_data(dest));
  if (!t || !entry) return;
  JIX_GR_CACHE_ENTRY **at = previous ? &previous->next : &t->buckets[entry->key % static_cast<JIX_ULONG>(t->size)];
  if (!previous)
    while (*at && *at != entry) at = &(*at)->next;
  if (*at != entry) return;  // not in this cache
  *at = entry->next;
  entry->next = nullptr;
  t->count--;
}

int JIX_igSrcDestCacheFree(JIX_HEAPVAR *dest, JIX_GR_CACHE_ENTRY *entry, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  if (entry->predestroy && !entry->predestroy(entry, action, errstate)) return 0;
  if (entry->destroy) entry->destroy(srcdest_context(dest, gr_srcdest_data(dest)), entry->object, action, errstate);
  return JIX_MemFreeErrstate(entry, "SrcDest cache", action, errstate) ? 1 : 0;
}

void JIX_igSrcDestCacheClear(JIX_HEAPVAR *dest) {
  JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
  JIX_GR_CACHE *t = srcdest_cache(dest, sd);
  if (!t) {
    // A restored destination's pointer is stale and was never ours.
    set_cache(sd, nullptr);
    return;
  }
  JIX_DS_CONTEXT *ctx = srcdest_context(dest, sd);
  for (JIX_LONG b = 0; b < t->size; b++) {
    while (JIX_GR_CACHE_ENTRY *e = t->buckets[b]) {
      t->buckets[b] = e->next;
      e->next = nullptr;
      t->count--;
      if (e->predestroy && !e->predestroy(e, MSG_LONGJMP, nullptr)) continue;  // its owner keeps it
      if (e->destroy) e->destroy(ctx, e->object, MSG_LONGJMP, nullptr);
      JIX_MemFree(e, "SrcDest cache", MSG_LONGJMP);
    }
  }
  // The entries' destroy functions may have moved the instance data.
  sd = gr_srcdest_data(dest);
  set_cache(sd, nullptr);
  JIX_MemFree(t, "cache hash table", MSG_LONGJMP);
}

int JIX_igSrcDestDestroyAll(JIX_ULONG key, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  // The ids are taken first: a destroy function may not change the list,
  // but dead destinations are dropped as they are met.
  for (JIX_HVID id : srcdest_list_ids()) {
    JIX_HEAPVAR *dest = JIX_HeapVarHashFind(id);
    if (!dest) {
      srcdest_list_unlink(id);
      continue;
    }
    JIX_GR_CACHE_ENTRY *previous = nullptr;
    while (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, key, nullptr, &previous)) {
      igSrcDestCacheRemove(dest, e, previous);
      if (!JIX_igSrcDestCacheFree(dest, e, action, errstate)) return 0;
    }
  }
  return 1;
}

void JIX_igSrcDestUpdateAll(JIX_HEAPVAR *graphic, JIX_LONG value, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local{};
  if (!errstate) errstate = &local;
  const JIX_ULONG key = static_cast<JIX_ULONG>(graphic->hvid);
  // Dead destinations are passed over here; DestroyAll drops them.
  for (JIX_HVID id : srcdest_list_ids()) {
    JIX_HEAPVAR *dest = JIX_HeapVarHashFind(id);
    if (!dest) continue;
    JIX_GR_SRCDEST_DATA *sd = gr_srcdest_data(dest);
    for (JIX_GR_CACHE_ENTRY *e = JIX_igSrcDestCacheSeek(dest, key, sd, nullptr); e;
         e = JIX_igSrcDestCacheSeekNext(key, e))
      if (e->update) e->update(sd, e, graphic, value, errstate);
  }
}

}  // extern "C"
