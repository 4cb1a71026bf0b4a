// Widget identifiers: the chained hash from IDs to records (chains sorted
// by descending ID, grown through the core's list of primes), the ID
// counter, the widgets' part of the garbage collector's search, and the
// reclamation of records that an error in a KILL_NOTIFY routine left behind.
#include <cstring>

#include "ograph/dest/window/win_dev.hpp"
#include "runtime/heap/heap.hpp"
#include "widgets/widgets.hpp"


namespace jix {

bool g_widget_kill_notify = false;

namespace {

constexpr int32_t kFirstSize = 421;
constexpr int32_t kNoThreshold = 0x7FFFFFFF;

struct Hash {
  WIDGET_REC **buckets = nullptr;
  int32_t size = 0;
  int32_t count = 0;
  int32_t threshold = 0;
  JIX_ULONG counter = 0;
  bool wrapped = false;
} g_hash;

WIDGET_REC **bucket_of(WIDGET_REC **buckets, int32_t size, JIX_ULONG id) {
  return &buckets[id % static_cast<JIX_ULONG>(size)];
}

// Inserts before the first entry whose ID is smaller: chains stay descending.
void insert_sorted(WIDGET_REC **buckets, int32_t size, WIDGET_REC *w) {
  WIDGET_REC **at = bucket_of(buckets, size, w->id);
  while (*at && (*at)->id > w->id) at = &(*at)->hash_next;
  w->hash_next = *at;
  *at = w;
}

WIDGET_REC *lookup(JIX_ULONG id) {
  if (!g_hash.buckets) return nullptr;
  WIDGET_REC *w = *bucket_of(g_hash.buckets, g_hash.size, id);
  while (w && w->id > id) w = w->hash_next;
  return w && w->id == id ? w : nullptr;
}

// Calls f on every variable of the widgets that may hold heap references:
// UVALUEs, and the object of a draw widget's object-graphics window (unless
// that window's flag 0x4 is set).
template <class F> void for_each_root(F f) {
  for (int32_t b = 0; b < g_hash.size; ++b)
    for (WIDGET_REC *w = g_hash.buckets[b]; w; w = w->hash_next) {
      if (w->type == WIDGET_T_DRAW && w->native.draw.object_window && w->native.draw.object_id &&
          !JIX_WindowDSTestFlag4(static_cast<JIX_WINDOW_CONTEXT *>(w->native.draw.object_window))) {
        JIX_VARIABLE ref{};
        ref.type = JIX_TYP_OBJREF;
        ref.value.hvid = w->native.draw.object_id;
        f(&ref);
      }
      if (w->uvalue.type != JIX_TYP_UNDEF) f(&w->uvalue);
    }
}

void offer_roots() {
  static bool offered = false;
  if (offered) return;
  heap_add_root_source([](HeapRootVisit visit) { for_each_root(visit); });
  offered = true;
}

// The next ID for a record: 1, 2, 3 ...; once the counter has wrapped, IDs
// still in use are skipped.
JIX_ULONG next_id() {
  int wraps = 0;
  for (;;) {
    if (++g_hash.counter == 0) {
      g_hash.counter = 1;
      g_hash.wrapped = true;
      if (++wraps == 2) JIX_Message(JIX_M_WIDGET_NOMOREIDS, MSG_LONGJMP);
    }
    if (!g_hash.wrapped || !lookup(g_hash.counter)) return g_hash.counter;
  }
}

// Frees a subtree without KILL_NOTIFY: children first.
void free_subtree(WIDGET_REC *w) {
  while (w->child) free_subtree(w->child);
  JIX_WidgetRecordFree(w, 1);
}

}  // namespace

WidgetHashStats widget_hash_stats() {
  return {reinterpret_cast<void **>(g_hash.buckets), g_hash.size, g_hash.count, g_hash.threshold};
}

void widget_id_counter_set(JIX_ULONG counter, bool wrapped) {
  g_hash.counter = counter;
  g_hash.wrapped = wrapped;
}

void widget_for_each(void (*f)(WIDGET_REC *w, void *data), void *data) {
  for (int32_t b = 0; b < g_hash.size; ++b)
    for (WIDGET_REC *w = g_hash.buckets[b]; w; w = w->hash_next) f(w, data);
}

}  // namespace jix

using namespace jix;

WIDGET_REC *JIX_WidgetHashFind(WIDGET_REC *record, JIX_ULONG id) {
  if (id) return lookup(id);
  if (!record) return nullptr;
  if (!g_hash.buckets) JIX_WidgetHashResize();
  record->id = next_id();
  insert_sorted(g_hash.buckets, g_hash.size, record);
  if (++g_hash.count > g_hash.threshold) JIX_WidgetHashResize();
  return record;
}

void JIX_WidgetHashResize(void) {
  if (!g_hash.buckets) {
    g_hash.buckets =
        static_cast<WIDGET_REC **>(JIX_MemAlloc(sizeof(WIDGET_REC *) * kFirstSize, "widget hash table", MSG_EXIT));
    std::memset(g_hash.buckets, 0, sizeof(WIDGET_REC *) * kFirstSize);
    g_hash.size = kFirstSize;
    g_hash.threshold = 2 * kFirstSize;
    offer_roots();
    return;
  }
  const int32_t size = JIX_HashTableNextSize(g_hash.size);
  if (size <= g_hash.size) {
    g_hash.threshold = kNoThreshold;
    return;
  }
  auto *fresh = static_cast<WIDGET_REC **>(JIX_MemAllocMSG_RET(sizeof(WIDGET_REC *) * size, "widget hash table"));
  if (!fresh) return;  // reported; the old table stays and the next insertion tries again
  std::memset(fresh, 0, sizeof(WIDGET_REC *) * size);
  for (int32_t b = 0; b < g_hash.size; ++b)
    for (WIDGET_REC *w = g_hash.buckets[b], *next; w; w = next) {
      next = w->hash_next;
      insert_sorted(fresh, size, w);
    }
  JIX_MemFree(g_hash.buckets, "old widget hash table", MSG_RET);
  g_hash.buckets = fresh;
  g_hash.size = size;
  g_hash.threshold = size <= kNoThreshold / 2 ? 2 * size : kNoThreshold;
}

void JIX_WidgetHashRemove(JIX_ULONG id) {
  WIDGET_REC **at = g_hash.buckets ? bucket_of(g_hash.buckets, g_hash.size, id) : nullptr;
  while (at && *at && (*at)->id > id) at = &(*at)->hash_next;
  if (!at || !*at || (*at)->id != id)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "attempt to delete nonexistent widget from hash table");
  WIDGET_REC *w = *at;
  *at = w->hash_next;
  w->hash_next = nullptr;
  --g_hash.count;
}

void JIX_WidgetResetIdCounter(void) {
  if (g_hash.count != 0) return;
  g_hash.counter = 0;
  g_hash.wrapped = false;
}

void JIX_WidgetHeapVarSearch(int kinds, JIX_HEAPVAR_SEARCH_CB callback) {
  for_each_root([&](JIX_VPTR v) {
    if (v->type != JIX_TYP_OBJREF || (kinds & JIX_HEAP_KIND_OBJ)) JIX_HeapVarSearch(kinds, v, nullptr, callback);
  });
}

void JIX_WidgetProcessDeferredDestroy(void) {
  if (!g_widget_kill_notify) return;
  g_widget_kill_notify = false;
  WidgetLock lock;
  for (int32_t b = 0; b < g_hash.size;) {
    WIDGET_REC **table = g_hash.buckets;
    WIDGET_REC *found = nullptr;
    for (WIDGET_REC *w = table[b]; w; w = w->hash_next)
      if ((w->state & WSTATE_DESTROYING) && !(w->parent->state & WSTATE_DESTROYING)) {
        found = w;
        break;
      }
    if (!found) {
      ++b;
      continue;
    }
    free_subtree(found);
    // The same bucket again, or the whole table when it was made anew.
    if (g_hash.buckets != table) b = 0;
  }
  JIX_WidgetGroupPurge();
}
