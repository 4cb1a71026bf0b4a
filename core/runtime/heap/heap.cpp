// Heap variables: the table of records keyed by identifier, identifiers,
// reference counts and automatic destruction, and the reachability search.
#include "runtime/heap/heap.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/memory/memory.hpp"
#include "host/thread.hpp"
#include "runtime/names/ident_table.hpp"
#include "runtime/heap/obj.hpp"
#include "runtime/names/rbtree.hpp"

namespace jix {
namespace {

// Keeps heap variables as pooled records in a hash table of chains and decides when each record
// goes away. JIX_HeapVarNew takes a record from the pool, gives it an identifier and links it;
// JIX_HeapVarDelete unlinks it, releases its value and gives the record back. Between the two, a
// reference count falling to zero, an explicit free or the mark and sweep of JIX_HeapGC leads to
// the deletion. Destructions that nest too deeply are put on a list and worked off by the
// outermost level. All of this shares g_heap and g_pool, and the table must exist before a record
// is linked, which ensure_table sees to.
constexpr int32_t kStartBuckets = 1051;
// Listing lines: each ends its line and is subject to paging.
constexpr int kLine = JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE;
// The smallest number of records the pool is enlarged by, here and in JIX_HeapVarPreAlloc.
constexpr JIX_MEMINT kRecordsPerBlock = 20;
constexpr const char *kRecordPurpose = "heap variable memory";

struct HeapTable {
  // Null until ensure_table runs; nbuckets is then still 0, so walks over all buckets do nothing.
  JIX_HEAPVAR **buckets = nullptr;
  int64_t nbuckets = 0;
  uint64_t bucket_magic = 0;  // of nbuckets, for bucket_of
  // The record count above which JIX_HeapVarNew calls grow.
  int32_t threshold = 0;
  int64_t n_ptr = 0;
  int64_t n_obj = 0;
  // Counts records of neither kind too, so it can exceed n_ptr + n_obj until
  // JIX_HeapVarUpdateCounts has been called for them.
  int64_t n_total = 0;
  // The identifier issued last; issue_id raises it before use, so the first one is 1 and 0 stays
  // free to mean null.
  JIX_HVID counter = 0;
  // Set once the counter has passed its maximum; from then on a new identifier may already be in
  // use and may be lower than existing ones.
  bool wrapped = false;
  // JIX_HeapVarNew reports the creation of the record with this identifier; 0 turns the report
  // off.
  JIX_HVID debug_id = 0;
  // While true, JIX_HeapIncrRefCount and JIX_HeapDecrRefCount return at once, so counts stand
  // still and no count triggers a destruction.
  bool suspended = false;
  // The state JIX_HeapRefCountSuspend puts back; there is one slot, so each suspend needs its
  // restore before the next suspend.
  bool saved_suspended = false;
};

HeapTable g_heap;
JIX_LINKNODE_POOL g_pool{};
std::vector<HeapRootSource> g_root_sources;

// The array is zeroed because a null entry is an empty chain. With an action that returns, a
// failed allocation gives null and the caller must test for it.
JIX_HEAPVAR **new_buckets(int64_t n, int action, const char *purpose) {
  size_t bytes = static_cast<size_t>(n) * sizeof(JIX_HEAPVAR *);
  auto **b = static_cast<JIX_HEAPVAR **>(JIX_MemAlloc(bytes, purpose, action));
  if (b) std::memset(b, 0, bytes);
  return b;
}

// id % n for 32-bit operands by a multiplication with n's magic number
// (its 64-bit reciprocal rounded up), which takes a few cycles where the
// division takes tens: every heap look-up goes through it.
uint64_t remainder_magic(int64_t n) { return UINT64_MAX / static_cast<uint64_t>(n) + 1; }
// bucket_of is exact only for 32-bit operands, and issue_id relies on the counter wrapping from
// 4294967295 to 0.
static_assert(sizeof(JIX_HVID) == 4, "identifiers are 32-bit");

// A new record: one given back to the pool, else the next of the pool's
// newest block. When that is used up the pool takes a block of an eighth
// more records than it has, so that a heap of many variables has them in
// few large blocks (from 2 MB on in huge pages: few page faults); its
// records are handed out in address order and touched only then.
struct FreshRecords {
  // The first record of the newest block not yet handed out; the block is used up when it equals
  // end.
  UCHAR *next = nullptr;
  UCHAR *end = nullptr;
} g_fresh;

// Returns raw memory that may hold the contents of an earlier record; JIX_HeapVarNew clears it.
// Records given back are used before fresh ones, and a new block is taken only when both have run
// out, so no remainder of a block is lost.
JIX_HEAPVAR *new_record(int action) {
  if (!g_pool.free_list && g_fresh.next == g_fresh.end) {
    // As many as the block's memory holds.
    const JIX_MEMINT n = static_cast<JIX_MEMINT>(
        mem_room_for(static_cast<size_t>(std::max(kRecordsPerBlock, g_pool.n_nodes / 8)) * sizeof(JIX_HEAPVAR)) /
        sizeof(JIX_HEAPVAR));
    // A failure to get the large block is kept silent, since the small allocation below is still
    // tried and reports by the caller's action.
    JIX_ERRSTATE quiet{};
    if (auto *block = static_cast<UCHAR *>(JIX_MemAllocPermErrstate(static_cast<size_t>(n) * sizeof(JIX_HEAPVAR),
                                                                    kRecordPurpose, MSG_SUPPRESS, &quiet))) {
      // The whole block counts as pool records at once, which is why JIX_HeapVarStatus adds the
      // unissued rest to the free ones.
      g_pool.n_nodes += n;
      g_fresh = FreshRecords{block, block + static_cast<size_t>(n) * sizeof(JIX_HEAPVAR)};
    }
  }
  // Reached with a free record to reuse, or with nothing left because the block could not be had.
  if (g_pool.free_list || g_fresh.next == g_fresh.end)
    return static_cast<JIX_HEAPVAR *>(
        JIX_LinkNodeAlloc(&g_pool, kRecordsPerBlock, sizeof(JIX_HEAPVAR), kRecordPurpose, action, nullptr));
  auto *hv = reinterpret_cast<JIX_HEAPVAR *>(g_fresh.next);
  g_fresh.next += sizeof(JIX_HEAPVAR);
  return hv;
}

// May be called any number of times. A failed allocation uses MSG_EXIT, so callers go on without
// testing for a table.
void ensure_table() {
  if (g_heap.buckets) return;
  g_heap.buckets = new_buckets(kStartBuckets, MSG_EXIT, "heap variable hash table");
  g_heap.nbuckets = kStartBuckets;
  g_heap.bucket_magic = remainder_magic(kStartBuckets);
  g_heap.threshold = 2 * kStartBuckets;
}

// Gives the bucket id % nbuckets, and needs a table. With 1051 buckets, identifiers 2, 1053 and
// 2104 all fall in bucket 2.
JIX_HEAPVAR **bucket_of(JIX_HVID id) {
  // The product is meant to overflow: the 64 bits kept are the fractional part of id / nbuckets,
  // and multiplying them by nbuckets brings the remainder into the upper half.
  const uint64_t low = g_heap.bucket_magic * id;
  const auto b =
      static_cast<uint64_t>((static_cast<unsigned __int128>(low) * static_cast<uint64_t>(g_heap.nbuckets)) >> 64);
  return &g_heap.buckets[b];
}

// The link in front of the first record whose identifier is not greater
// than id (chains descend).
JIX_HEAPVAR **chain_link(JIX_HEAPVAR **link, JIX_HVID id) {
  while (*link && (*link)->hvid > id) link = &(*link)->hash;
  // Points at a null link at the end of the chain, or at a record that may have a smaller
  // identifier, so callers looking for id must compare. The same link is where a new record with
  // that id belongs.
  return link;
}

// Moves all records to a larger bucket array. Only links change: record addresses stay valid,
// while addresses of links into the old array do not, which sweep allows for.
void grow() {
  int32_t size = JIX_HashTableNextSize(static_cast<int32_t>(g_heap.nbuckets));
  // No larger size is available, so the threshold is put out of the way and chains simply get
  // longer.
  if (size == g_heap.nbuckets) {
    g_heap.threshold = INT32_MAX;
    return;
  }
  JIX_HEAPVAR **fresh = new_buckets(size, MSG_RET, "heap variable hash table");
  if (!fresh) return;  // the next insertion tries again
  JIX_HEAPVAR **old = g_heap.buckets;
  const int64_t n_old = g_heap.nbuckets;
  // The array, its size and its magic number change together, because bucket_of reads all three in
  // the loop below.
  g_heap.buckets = fresh;
  g_heap.nbuckets = size;
  g_heap.bucket_magic = remainder_magic(size);
  for (int64_t b = 0; b < n_old; b++) {
    JIX_HEAPVAR *r = old[b];
    while (r) {
      // Taken before the record is relinked, since that overwrites its hash member.
      JIX_HEAPVAR *next = r->hash;
      // Inserting through chain_link keeps the new chain descending whatever order the old buckets
      // deliver.
      JIX_HEAPVAR **link = chain_link(bucket_of(r->hvid), r->hvid);
      r->hash = *link;
      *link = r;
      r = next;
    }
  }
  JIX_MemFreeMSG_INFO(old, "old heap variable hash table");
  // Two records per bucket on average: the first table of 1051 buckets has a threshold of 2102 and
  // grows with record 2103.
  g_heap.threshold = 2 * size;
}

// Reads the kind from the record's flags, so they must be set before a record is counted in and
// unchanged when it is counted out.
void count_record(JIX_HEAPVAR *hv, int delta) {
  if (hv->flags & JIX_HV_PTR) g_heap.n_ptr += delta;
  if (hv->flags & JIX_HV_OBJ) g_heap.n_obj += delta;
  g_heap.n_total += delta;
}

// Issues the next identifier; 0 when all are in use.
JIX_HVID issue_id() {
  // The first pass through zero may come from the middle of the range; only the second proves that
  // each identifier from 1 up has been tried.
  bool reached_zero = false;
  for (;;) {
    JIX_HVID id = ++g_heap.counter;
    if (id == 0) {
      g_heap.wrapped = true;
      if (reached_zero) return 0;
      reached_zero = true;
      continue;
    }
    // Before the first wrap no look-up is needed, as the counter has not yet repeated a value.
    if (g_heap.wrapped && JIX_HeapVarHashFind(id)) continue;
    return id;
  }
}

// A structure may hold references of both kinds in its tags, so it counts as both; types that
// cannot hold a reference give 0 and end a search.
int kinds_of_type(int type) {
  switch (type) {
    case JIX_TYP_STRUCT: return JIX_HEAP_KIND_PTR | JIX_HEAP_KIND_OBJ;
    case JIX_TYP_PTR: return JIX_HEAP_KIND_PTR;
    case JIX_TYP_OBJREF: return JIX_HEAP_KIND_OBJ;
    default: return 0;
  }
}

// The kind of the record itself, not of the value in it; 0 for a record with neither flag.
int record_kind(const JIX_HEAPVAR *hv) {
  return (hv->flags & JIX_HV_PTR) ? JIX_HEAP_KIND_PTR : (hv->flags & JIX_HV_OBJ) ? JIX_HEAP_KIND_OBJ : 0;
}

JIX_MEMINT elements_of(JIX_VPTR v) { return (v->flags & JIX_VAR_NOSCALAR_MASK) ? v->value.arr->n_elts : 1; }

// A scalar keeps its value inside the variable, so the address is valid only as long as the
// variable is.
UCHAR *data_of(JIX_VPTR v) {
  return (v->flags & JIX_VAR_NOSCALAR_MASK) ? v->value.arr->data : reinterpret_cast<UCHAR *>(&v->value);
}

// The identifiers of a pointer or object-reference value.
std::vector<JIX_HVID> ids_of(JIX_VPTR v) {
  const auto *ids = reinterpret_cast<const JIX_HVID *>(data_of(v));
  return std::vector<JIX_HVID>(ids, ids + elements_of(v));
}

// PTR_FREE of one identifier.
void ptr_free_one(JIX_HVID id) {
  // Identifiers with no record are passed over, so freeing the same one twice does nothing the
  // second time.
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
  if (!hv) return;
  if (hv->var.flags2 & 0x01) {
    // The value is on its way out as a routine's result: the frame code
    // frees the record when it releases the value.
    hv->var.flags2 |= 0x02;
    return;
  }
  // With this flag JIX_HeapDecrRefCount no longer selects the record when its count drops during
  // the deletion.
  hv->flags |= JIX_HV_NOAUTO;
  JIX_HeapVarDelete(id, nullptr, 0);
}

// ---- Destructions that nest ----

// The depth up to which a destruction runs at once, and the room it keeps
// on the thread's stack for a CLEANUP method (an interpreter frame) and
// for reporting an error.
constexpr int kReleaseDepth = 48;
// 512 KB, tested by heap_release_later before it lets a nested destruction run at once.
constexpr size_t kReleaseReserve = size_t{512} << 10;

// The number of HeapReleaseLevel objects alive; 0 means no destruction is under way.
int g_release_depth = 0;
// Destructions put off by heap_release_later. It holds identifiers, not record addresses, because
// a record may be gone by the time its turn comes.
std::vector<JIX_HVID> g_release_list;

// The destruction of a heap variable taken from the list.
void destroy_listed(JIX_HVID id) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id);
  // The record may have been deleted, or its destruction begun, since it was listed.
  if (!hv || (hv->flags & JIX_HV_DESTROYING)) return;
  if (!(hv->flags & JIX_HV_OBJ)) {
    ptr_free_one(id);
  } else if (hv->flags & kHeapHeld) {
    // A held object is not destroyed here; the flag records that its destruction is due.
    hv->flags |= kHeapDestroyHeld;
  } else {
    obj_destroy_record(id, nullptr, 0);
  }
}

// ---- Keyword records ----

struct KindKeywords {
  JIX_KW_RESULT_FIRST_FIELD;
  int obj;
  int ptr;
  int verbose;
};
const JIX_KW_ITEM kKindKeywords[] = {
    {"OBJ", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(KindKeywords, obj)},
    {"PTR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(KindKeywords, ptr)},
    {"VERBOSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(KindKeywords, verbose)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Naming neither kind selects both, so a plain call works on pointers and objects alike; OBJ alone
// selects objects only.
int kinds_from(const KindKeywords &kw) {
  int kinds = (kw.obj ? JIX_HEAP_KIND_OBJ : 0) | (kw.ptr ? JIX_HEAP_KIND_PTR : 0);
  return kinds ? kinds : (JIX_HEAP_KIND_PTR | JIX_HEAP_KIND_OBJ);
}

// ---- Garbage collection ----

// The search of heap_search_reachable under way.
struct Reach {
  // Returns whether the search goes on through the record; returning false for one already seen is
  // what ends a cycle.
  HeapReachEnter enter;
  void *user;
  // Values still to be searched. They are addresses inside records, so enter must not delete
  // records.
  std::vector<JIX_VPTR> work;
};
Reach *g_reach = nullptr;

// Receives the identifiers found in one value and carries the search into the records they name;
// null and dangling ones are skipped.
void reach_found(int kinds, JIX_MEMINT count, JIX_HVID *ids, JIX_VPTR *next) {
  Reach &r = *g_reach;
  for (JIX_MEMINT i = 0; i < count; i++) {
    JIX_HEAPVAR *hv = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
    // enter comes before the test of the type, so a record whose value holds no references, a
    // number for instance, is still entered and thus marked.
    if (!hv || !r.enter(hv, r.user) || !(kinds_of_type(hv->var.type) & kinds)) continue;
    // A single reference is handed back for JIX_HeapVarSearch to follow itself. Several cannot be,
    // so they wait in work for heap_search_reachable.
    if (count == 1 && next)
      *next = &hv->var;
    else
      r.work.push_back(&hv->var);
  }
}

constexpr int kAllKinds = JIX_HEAP_KIND_PTR | JIX_HEAP_KIND_OBJ;

// The collection's mark: each heap variable is entered once.
bool gc_enter(JIX_HEAPVAR *hv, void *) {
  if (hv->flags & JIX_HV_MARK) return false;
  hv->flags |= JIX_HV_MARK;
  return true;
}

void gc_mark_root(JIX_VPTR v) { heap_search_reachable(kAllKinds, v, nullptr, gc_enter, nullptr); }

// Marks the record directly, as no reference needs to lead to it, and then searches its value. It
// does so even when the record is marked already; gc_enter stops at whatever was reached before.
int gc_mark_excluded(JIX_HVID, void *value, void *) {
  auto *hv = static_cast<JIX_HEAPVAR *>(value);
  hv->flags |= JIX_HV_MARK;
  gc_mark_root(&hv->var);
  return 1;
}

int gc_mark_temporary(JIX_VPTR v, void *) {
  gc_mark_root(v);
  return 1;
}

// Frees every record of the kinds that the collection (free_marked false:
// records not reached) or HEAP_FREE (free_marked true: records marked by its
// walk) selects. Destruction may run CLEANUP, which may change the table, so
// the walk goes back to the head of the bucket, or to bucket 0 when the
// bucket array was replaced, after every deletion.
void sweep(int kinds, int verbose, bool free_marked) {
  // Records being destroyed, in their initialisation or exempt from automatic destruction are
  // passed over, even if selected.
  constexpr uint32_t kKeep = JIX_HV_DESTROYING | JIX_HV_NOAUTO | JIX_HV_IN_INIT;
  int64_t b = 0;
  while (b < g_heap.nbuckets) {
    // Kept for comparison after a deletion, which may have made the table grow.
    JIX_HEAPVAR **buckets = g_heap.buckets;
    JIX_HEAPVAR **link = &buckets[b];
    bool restart = false;
    while (JIX_HEAPVAR *hv = *link) {
      bool selected = free_marked ? (hv->flags & JIX_HV_FREEMARK) : !(hv->flags & JIX_HV_MARK);
      // A held record cannot go now, so its destruction is noted on it and the walk moves on.
      if (selected && (hv->flags & kHeapHeld) && (record_kind(hv) & kinds)) hv->flags |= kHeapDestroyHeld;
      if (!selected || (hv->flags & (kKeep | kHeapHeld)) || !(record_kind(hv) & kinds)) {
        link = &hv->hash;
        continue;
      }
      // link is still valid here because nothing has run since it was read; passing it saves the
      // deletion a search of the chain.
      heap_release([hv, link, verbose] {
        if (hv->flags & JIX_HV_PTR)
          JIX_HeapVarDelete(0, link, verbose);
        else
          obj_destroy_record(hv->hvid, link, verbose);
      });
      restart = true;
      break;
    }
    // The walk leaves a bucket only after a pass that deleted nothing in it. Each restart follows
    // a destruction, so passes do not repeat without progress.
    if (!restart) {
      b++;
    } else if (g_heap.buckets != buckets) {
      b = 0;
    }
  }
}

// f must not delete or link records, as the walk reads hash from the record after the call.
void for_each_record(void (*f)(JIX_HEAPVAR *)) {
  for (int64_t b = 0; b < g_heap.nbuckets; b++)
    for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash) f(hv);
}

// ---- Results shaped like an argument ----

// A zero-filled temporary of type with v's shape (a scalar for a scalar or
// undefined v); its data goes to *data.
JIX_VPTR result_like(JIX_VPTR v, int type, UCHAR **data) {
  JIX_VPTR out;
  // A file variable has its elements outside memory, so it too gets a scalar result.
  if (v && (v->flags & JIX_VAR_NOSCALAR_MASK) && !(v->flags & JIX_VAR_FILE)) {
    *data = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(type, v->value.arr->n_dim, v->value.arr->dim, 0, &out));
    return out;
  }
  out = JIX_Gettmp();
  out->type = static_cast<UCHAR>(type);
  *data = reinterpret_cast<UCHAR *>(&out->value);
  return out;
}

// Errors with MSG_LONGJMP do not return, so callers go on knowing the type fits.
void require_heap_type(JIX_VPTR v) {
  if (v->type != JIX_TYP_PTR && v->type != JIX_TYP_OBJREF)
    JIX_Message(JIX_M_REQHEAPVAR, MSG_LONGJMP, JIX_VarName(v));
}

}  // namespace

// Creates the table first, so the bucket count reported is not 0 in a session without heap
// variables.
HeapTableStats heap_table_stats() {
  ensure_table();
  return {g_heap.nbuckets, g_heap.threshold, g_heap.n_ptr, g_heap.n_obj, g_heap.n_total};
}

JIX_LINKNODE_POOL &heap_record_pool() { return g_pool; }

// Calls enter for the records reachable from v, including those reached through other records.
// data, if given, replaces the data of v alone; the values found later use their own.
void heap_search_reachable(int kinds, JIX_VPTR v, UCHAR *data, HeapReachEnter enter, void *user) {
  Reach reach{enter, user, {}};
  struct Scope {
    // Puts the outer search back even when an error leaves this one, so enter may itself start a
    // search.
    Reach *outer;
    ~Scope() { g_reach = outer; }
  } scope{std::exchange(g_reach, &reach)};
  JIX_HeapVarSearch(kinds, v, data, reach_found);
  while (!reach.work.empty()) {
    JIX_VPTR next = reach.work.back();
    // Removed before it is searched, since reach_found appends to the same vector.
    reach.work.pop_back();
    JIX_HeapVarSearch(kinds, next, nullptr, reach_found);
  }
}

// Returns true if the destruction was put on the list and the caller must leave the record alone,
// false if the caller is to destroy it now. At depth 47 with enough stack it runs at once; at
// depth 48 it is listed.
bool heap_release_later(JIX_HVID id) {
  // The outermost destruction always runs: no level above it would work
  // the list off.
  if (g_release_depth == 0 || (g_release_depth < kReleaseDepth && !thread_stack_short(kReleaseReserve)))
    return false;
  g_release_list.push_back(id);
  return true;
}

// Constructor and destructor keep the depth right when an error leaves a destruction.
HeapReleaseLevel::HeapReleaseLevel() { g_release_depth++; }
HeapReleaseLevel::~HeapReleaseLevel() { g_release_depth--; }

// Works the list off once no destruction is under way. An error in one entry does not stop the
// rest: the first is kept and raised at the end, unless after_error says that one is already on
// its way, in which case these are dropped.
void heap_release_finish(bool after_error) {
  // An inner level leaves the list to the outermost one; emptying it here would deepen the nesting
  // it exists to limit.
  if (g_release_depth != 0) return;
  std::exception_ptr first;
  // Last in, first out: a chain is taken down from where it was left, and
  // what that destruction leaves goes on the list again.
  while (!g_release_list.empty()) {
    const JIX_HVID id = g_release_list.back();
    g_release_list.pop_back();
    try {
      // Raises the depth to 1 for this entry, so deep destructions under it are listed again and
      // inner calls of this function return at once.
      HeapReleaseLevel level;
      destroy_listed(id);
    } catch (...) {
      if (!first && !after_error) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// Each source is called by JIX_HeapGC with gc_mark_root, which it applies to the variables it
// knows of. A heap variable reachable from an unregistered place only counts as garbage.
void heap_add_root_source(HeapRootSource source) { g_root_sources.push_back(source); }

// Serves three requests: without an argument it lists the identifiers of the kind, with CAST it
// turns values into references, and otherwise it tests the references given.
JIX_VPTR heap_valid(int argc, JIX_VPTR argv[], char *argk, int kind) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int cast;
    JIX_VPTR count;
    int get_id;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"CAST", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), cast)},
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), count)},
      {"GET_HEAP_IDENTIFIER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), get_id)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  ensure_table();
  const int type = kind == JIX_HEAP_KIND_PTR ? JIX_TYP_PTR : JIX_TYP_OBJREF;
  const uint32_t flag = kind == JIX_HEAP_KIND_PTR ? JIX_HV_PTR : JIX_HV_OBJ;
  // Taken once and used both as the length of the list and as COUNT, which is therefore the total
  // for the kind even when an argument is given.
  JIX_LONG64 n_kind = kind == JIX_HEAP_KIND_PTR ? g_heap.n_ptr : g_heap.n_obj;
  JIX_VPTR result = nullptr;
  UCHAR *data = nullptr;
  JIX_VPTR arg = argc ? plain[0] : nullptr;
  auto exists = [flag](JIX_HVID id) {
    JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
    return hv && (hv->flags & flag);
  };
  if (!arg) {
    // A vector cannot have 0 elements, so an empty heap gives one null reference.
    if (n_kind == 0) {
      result = JIX_Gettmp();
      result->type = static_cast<UCHAR>(type);
    } else {
      auto *ids = reinterpret_cast<JIX_HVID *>(JIX_MakeTempVector(type, n_kind, 0, &result));
      JIX_MEMINT k = 0;
      for (int64_t b = 0; b < g_heap.nbuckets; b++)
        for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash)
          if (hv->flags & flag) ids[k++] = hv->hvid;
      // The result is a holder of these references like any other, so they are counted.
      JIX_HeapIncrRefCount(ids, k);
    }
  } else if (kw.cast) {
    result = result_like(arg, type, &data);
    auto *out = reinterpret_cast<JIX_HVID *>(data);
    JIX_MEMINT n = elements_of(result);
    if (arg->type == type) {
      std::vector<JIX_HVID> ids = ids_of(arg);
      // Dangling references become null: identifiers 5 and 9 with 9 already freed give 5 and 0.
      for (JIX_MEMINT i = 0; i < n; i++) out[i] = exists(ids[i]) ? ids[i] : 0;
    } else if (arg->type != JIX_TYP_PTR && arg->type != JIX_TYP_OBJREF) {
      JIX_VPTR longs = JIX_VarTypeConvert(arg, JIX_TYP_LONG);
      const auto *values = reinterpret_cast<const JIX_LONG *>(data_of(longs));
      for (JIX_MEMINT i = 0; i < n; i++) {
        // Negative numbers become large identifiers, -1 becoming 4294967295, and are kept only if
        // such a record exists.
        auto id = static_cast<JIX_HVID>(values[i]);
        out[i] = exists(id) ? id : 0;
      }
      if (longs != arg) JIX_Deltmp(longs);
    }
    JIX_HeapIncrRefCount(out, n);
  } else {
    bool same = arg->type == type;
    // An argument of another type gives an empty list, so the zero-filled result reports each
    // element as not valid.
    std::vector<JIX_HVID> ids = same ? ids_of(arg) : std::vector<JIX_HVID>();
    result = result_like(arg, kw.get_id ? JIX_TYP_ULONG : JIX_TYP_BYTE, &data);
    for (size_t i = 0; i < ids.size(); i++) {
      bool ok = exists(ids[i]);
      if (kw.get_id)
        reinterpret_cast<JIX_ULONG *>(data)[i] = ok ? ids[i] : 0;
      else
        data[i] = ok ? 1 : 0;
    }
  }
  if (kw.count) JIX_StoreScalar(kw.count, JIX_TYP_LONG64, &n_kind);
  if (kw._jix_kw_free) JIX_KWFree();
  return result;
}

// Turns a temporary into a heap variable that is not destroyed automatically. The temporary is
// used up whether the call succeeds or raises an error, so the caller must not touch it again.
JIX_HEAPVAR *heap_hold_temp(int type, JIX_VPTR tmp) {
  JIX_HEAPVAR *hv = nullptr;
  try {
    // The contents move to the record without a copy, and only the emptied temporary is left to
    // give back.
    hv = JIX_HeapVarNew(type, tmp, JIX_HEAPVAR_NEW_STEAL | JIX_HEAPVAR_NEW_NOAUTO, MSG_LONGJMP);
  } catch (...) {
    JIX_Deltmp(tmp);
    throw;
  }
  JIX_Deltmp(tmp);
  return hv;
}

void heap_end_objects() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a call made from within a reset function returns at once.
  done = true;
  // The identifiers first: a reset function may delete heap variables.
  std::vector<JIX_HVID> objects;
  for (int64_t b = 0; b < g_heap.nbuckets; b++)
    for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash)
      if (hv->flags & JIX_HV_OBJ) objects.push_back(hv->hvid);
  if (objects.empty()) return;
  // With counting off, references dropped by one object's reset do not destroy another that is
  // still waiting for its own.
  JIX_HeapRefCountSuspend(0, 0);
  for (JIX_HVID id : objects) {
    try {
      // Looked up anew, since an earlier reset may have deleted this object.
      if (JIX_HEAPVAR *hv = JIX_HeapVarHashFind(id)) obj_session_reset(hv);
    } catch (...) {  // nothing stops the shutdown; the next object is ended all the same
    }
  }
  JIX_HeapRefCountSuspend(1, 0);
}

}  // namespace jix

using namespace jix;

extern "C" {

int32_t JIX_HashTableNextSize(int32_t n) { return hash_table_next_size(n); }

// Gives null for an identifier that is not in use, including 0, and before the table exists.
JIX_HEAPVAR *JIX_HeapVarHashFind(JIX_HVID hvid) {
  if (!g_heap.buckets) return nullptr;
  JIX_HEAPVAR *hv = *chain_link(bucket_of(hvid), hvid);
  // The link may stop at a smaller identifier: with 2104 and 2 in a chain, looking for 1053 stops
  // at 2.
  return hv && hv->hvid == hvid ? hv : nullptr;
}

// Creates a record holding value and returns it linked and counted. Null comes back only if the
// action lets a failed allocation or a lack of identifiers return.
JIX_HEAPVAR *JIX_HeapVarNew(int type, JIX_VPTR value, int flags, int action) {
  ensure_table();
  JIX_VPTR copied = nullptr;
  if (value && !(flags & JIX_HEAPVAR_NEW_STEAL) && (value->flags & JIX_VAR_DYNAMIC) &&
      !(value->flags & JIX_VAR_TEMP)) {
    // The copy is made before a record is taken, so an error while copying leaves no half-made
    // heap variable in the table.
    copied = JIX_Gettmp();
    JIX_VarCopy(value, copied);
    value = copied;
  }
  JIX_HEAPVAR *hv = new_record(action);
  if (!hv) {
    if (copied) JIX_Deltmp(copied);
    return nullptr;
  }
  // Clears what an earlier use of the record left in its flags, count and value.
  std::memset(hv, 0, sizeof *hv);
  hv->flags = type == JIX_TYP_PTR ? JIX_HV_PTR : type == JIX_TYP_OBJREF ? JIX_HV_OBJ : 0;
  if (flags & JIX_HEAPVAR_NEW_NOAUTO) hv->flags |= JIX_HV_NOAUTO;
  // The count of 1 stands for the reference the caller is about to store; with COUNT0 the caller
  // counts its references itself.
  hv->refcount = (flags & JIX_HEAPVAR_NEW_COUNT0) ? 0 : 1;
  hv->hvid = issue_id();
  if (!hv->hvid) {
    // The record is not linked yet, so giving it back to the pool is all there is to undo.
    JIX_LinkNodeFree(&g_pool, hv, sizeof *hv);
    if (copied) JIX_Deltmp(copied);
    JIX_Message(JIX_M_HEAPVAR_NOMOREIDS, action);
    return nullptr;
  }
  // Until the identifiers wrap, a new one is above all others: its record
  // heads its chain, with nothing to compare.
  JIX_HEAPVAR **link = g_heap.wrapped ? chain_link(bucket_of(hv->hvid), hv->hvid) : bucket_of(hv->hvid);
  hv->hash = *link;
  *link = hv;
  count_record(hv, 1);
  // Growing relinks this record too, but hv stays valid because records do not move.
  if (g_heap.n_total > g_heap.threshold) grow();
  if (value && value->type != JIX_TYP_UNDEF) {
    // With STEAL the data pass to the record and the source gives them up.
    JIX_VarCopy_strip(value, &hv->var, flags & JIX_HEAPVAR_NEW_STEAL);
  } else {
    // A missing or undefined value makes an undefined heap variable; its type is 0 already from
    // the clearing above.
    hv->var.flags = JIX_VAR_NULL;
  }
  if (copied) JIX_Deltmp(copied);
  if (g_heap.debug_id && hv->hvid == g_heap.debug_id)
    JIX_Message(JIX_M_NAMED_GENERIC, MSG_INFO, JIX_HeapVarName(hv->hvid, hv->flags & JIX_HV_PTR, 1));
  return hv;
}

// Takes either an identifier, in which case link is ignored, or 0 and the link that points at the
// record. Runs no CLEANUP: for objects that is the business of the callers.
void JIX_HeapVarDelete(JIX_HVID hvid, JIX_HEAPVAR **link, int verbose) {
  if (hvid) {
    link = g_heap.buckets ? chain_link(bucket_of(hvid), hvid) : nullptr;
    if (!link || !*link || (*link)->hvid != hvid)
      JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "attempt to delete nonexistent pointer from hash table");
  }
  // Unlinked before the value is released, because that may drop further references and change the
  // table; by then the record can no longer be found or deleted twice.
  JIX_HEAPVAR *hv = *link;
  *link = hv->hash;
  count_record(hv, -1);
  if (verbose) {
    // The name is taken now, after the unlink: an object shows no class.
    const std::string name = JIX_HeapVarName(hv->hvid, (hv->flags & JIX_HV_PTR) != 0, 1);
    JIX_HelpVar(JIX_TOUT_F_MORE, &hv->var, nullptr, nullptr, name.c_str(), nullptr);
  }
  JIX_Delvar(&hv->var);
  // Last, since the value lies inside the record.
  JIX_LinkNodeFree(&g_pool, hv, sizeof *hv);
}

// Compares addresses over the whole table, so it takes time in proportion to the heap. Null means
// that v is not itself the value of a heap variable.
JIX_HEAPVAR *JIX_HeapVarFromVar(JIX_VPTR v) {
  for (int64_t b = 0; b < g_heap.nbuckets; b++)
    for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash)
      if (&hv->var == v) return hv;
  return nullptr;
}

// Returns text in a shared buffer, so a caller that needs it beyond the next name must copy it, as
// JIX_HeapVarDelete does. Identifier 7 gives <PtrHeapVar7>, or <ObjHeapVar7(CAT)> for an object of
// class CAT.
char *JIX_HeapVarName(JIX_HVID hvid, int is_pointer, int look_up) {
  char *buf = JIX_VarNameBuffer();
  const size_t size = 1128;
  if (hvid == 0) {
    std::snprintf(buf, size, "%s", is_pointer ? "<NullPointer>" : "<NullObject>");
    return buf;
  }
  // Only objects need the record, for their class. Without look_up the name comes from the number
  // alone, which also works for dangling references.
  JIX_HEAPVAR *hv = (!is_pointer && look_up) ? JIX_HeapVarHashFind(hvid) : nullptr;
  if (is_pointer || (hv && (hv->flags & JIX_HV_PTR))) {
    std::snprintf(buf, size, "<PtrHeapVar%u>", hvid);
  } else if (hv && (hv->flags & JIX_HV_OBJ)) {
    const char *cls = obj_class_name(hv);
    if (cls)
      std::snprintf(buf, size, "<ObjHeapVar%u(%s)>", hvid, cls);
    else
      std::snprintf(buf, size, "<ObjHeapVar%u>", hvid);
  } else {
    if (hv) JIX_Message(JIX_M_INTERR, MSG_RET, "Object reference refers to non-object heap variable");
    std::snprintf(buf, size, "<ObjHeapVar%u>", hvid);
  }
  return buf;
}

// Returns the identifier in a scalar or one-element array of exactly the given type, and raises an
// error for anything else. The result may be 0 or dangling; JIX_HeapVarFindOrError tests for that.
JIX_HVID JIX_HeapVarScalar(int type, JIX_VPTR v) {
  if (type != JIX_TYP_PTR && type != JIX_TYP_OBJREF)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected type in JIX_HeapVarScalar()");
  if (v->type != type)
    JIX_Message(type == JIX_TYP_PTR ? JIX_M_REQPTR : JIX_M_REQOBJREF, MSG_LONGJMP, JIX_VarName(v));
  // Must come before the data are read, as a file variable has none in memory.
  if (v->flags & JIX_VAR_FILE) JIX_Message(JIX_M_NOFILE, MSG_LONGJMP, JIX_VarName(v));
  if (elements_of(v) != 1) JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, JIX_VarName(v));
  return *reinterpret_cast<JIX_HVID *>(data_of(v));
}

// Returns null after the message if action lets it return, so such callers must test the result.
JIX_HEAPVAR *JIX_HeapVarFindOrError(JIX_HVID hvid, int action) {
  JIX_HEAPVAR *hv = JIX_HeapVarHashFind(hvid);
  if (!hv) JIX_Message(JIX_M_PTR_BAD, action, JIX_HeapVarName(hvid, 1, 0));
  return hv;
}

JIX_MEMINT JIX_HeapVarNum(void) { return g_heap.n_total; }

// For a record created with neither kind whose flag has since been set. The total is left alone
// because JIX_HeapVarNew has already counted the record there.
JIX_MEMINT JIX_HeapVarUpdateCounts(JIX_HEAPVAR *hv) {
  if (hv->flags & JIX_HV_PTR) return ++g_heap.n_ptr;
  if (hv->flags & JIX_HV_OBJ) return ++g_heap.n_obj;
  return 0;
}

// n is the size the whole pool should reach, records in use included. A pool of 100 asked for 110
// gets 20 more, the least that is added.
void JIX_HeapVarPreAlloc(JIX_MEMINT n, int action) {
  if (g_pool.n_nodes >= n) return;
  JIX_LinkNodePoolAdd(&g_pool, std::max(n - g_pool.n_nodes, kRecordsPerBlock), sizeof(JIX_HEAPVAR),
                      "preallocating pointer record memory", action, nullptr);
}

// Visits records in the order of their identifiers, which the buckets do not give, by sorting them
// into a tree first. JIX_HeapGC uses and clears the same tree, so the callback must not start a
// collection or another such walk.
int JIX_HeapVarOrderedTraverse(JIX_HEAPVAR_TRAVERSE_CB callback, void *user) {
  JIX_RBTREE *tree = builtin_tree(BuiltinTree::HeapVarGCExclude);
  JIX_RBtreeClear(tree, nullptr, nullptr);
  for (int64_t b = 0; b < g_heap.nbuckets; b++)
    for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash)
      if (!JIX_RBtreeInsert_HVID(tree, hv->hvid, hv, nullptr, MSG_RET, nullptr)) {
        // If the tree cannot be completed, 0 is returned without a single call of the callback.
        JIX_RBtreeClear(tree, nullptr, nullptr);
        return 0;
      }
  struct Ctx {
    JIX_HEAPVAR_TRAVERSE_CB cb;
    void *user;
  } ctx{callback, user};
  int result = JIX_RBtreeTraverse_HVID(tree, &ctx, [](JIX_HVID, void *value, void *data) {
    auto *c = static_cast<Ctx *>(data);
    return c->cb(static_cast<JIX_HEAPVAR *>(value), c->user);
  });
  JIX_RBtreeClear(tree, nullptr, nullptr);
  return result;
}

// Null and dangling references are skipped, so a whole array can be passed as it is.
void JIX_HeapIncrRefCount(JIX_HVID *hvids, JIX_MEMINT n) {
  if (g_heap.suspended) return;
  for (JIX_MEMINT i = 0; i < n; i++)
    if (JIX_HEAPVAR *hv = hvids[i] ? JIX_HeapVarHashFind(hvids[i]) : nullptr) hv->refcount++;
}

// Lowers the count for each reference and destroys records that reach zero. A count going from 2
// to 1 only changes the number; from 1 to 0 the record goes at once, is listed, or is flagged if
// held.
void JIX_HeapDecrRefCount(JIX_HVID *hvids, JIX_MEMINT n) {
  if (g_heap.suspended) return;
  for (JIX_MEMINT i = 0; i < n; i++) {
    JIX_HVID id = hvids[i];
    JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
    if (!hv) continue;
    hv->refcount--;
    // A record with FREEMARK is left to the sweep of JIX_HeapFree, and one with NOAUTO to an
    // explicit free; their counts still fall, below zero if need be.
    if (hv->refcount > 0 || (hv->flags & (JIX_HV_FREEMARK | JIX_HV_NOAUTO))) continue;
    if (hv->refcount < 0)
      JIX_Message(JIX_M_HEAPVAR_NEGREFCOUNT, MSG_LONGJMP, JIX_HeapVarName(id, (hv->flags & JIX_HV_PTR) != 0, 1),
                  static_cast<int>(hv->refcount));
    // Keeps references dropped during the destruction, or while the record waits on the list, from
    // selecting it a second time.
    hv->flags |= JIX_HV_NOAUTO;
    if (hv->flags & kHeapHeld) {
      hv->flags |= kHeapDestroyHeld;
      continue;
    }
    if (heap_release_later(id)) continue;
    const bool object = (hv->flags & JIX_HV_OBJ) != 0;
    // Carries the identifier instead of hv, so the record is looked up when the destruction runs.
    heap_release([id, object] {
      if (object)
        obj_destroy_record(id, nullptr, 0);
      else
        ptr_free_one(id);
    });
  }
}

int JIX_HeapRefCount_IsEnabled(void) { return g_heap.suspended ? 0 : 1; }

// Called with restore 0 to stop counting and 1 to put back the earlier state. force_enable makes
// the later restore switch counting on whatever it was before.
void JIX_HeapRefCountSuspend(int restore, int force_enable) {
  if (restore) {
    g_heap.suspended = g_heap.saved_suspended;
    return;
  }
  g_heap.saved_suspended = force_enable ? false : g_heap.suspended;
  g_heap.suspended = true;
}

void JIX_HeapVarSearch(int kinds, JIX_VPTR v, UCHAR *data, JIX_HEAPVAR_SEARCH_CB callback) {
  // A work list in place of recursion: structure tags are queued, and a
  // single reference the callback hands back is searched next.
  struct Item {
    JIX_VPTR v;
    UCHAR *data;
  };
  std::vector<Item> work{{v, data}};
  while (!work.empty()) {
    Item item = work.back();
    work.pop_back();
    JIX_VPTR cur = item.v;
    // File variables have no data to look at, and types that cannot hold the wanted kinds end the
    // search here.
    if ((cur->flags & JIX_VAR_FILE) || !(kinds_of_type(cur->type) & kinds)) continue;
    // A structure tag describes only type and shape; its data lie in the structure, so their
    // address travels with the item.
    UCHAR *d = item.data ? item.data : data_of(cur);
    if (cur->type == JIX_TYP_STRUCT) {
      JIX_STRUCT_DEF *sdef = cur->value.s.sdef;
      const JIX_ARRAY *arr = cur->value.s.arr;
      int n_tags = JIX_StructNumTags(sdef);
      for (JIX_MEMINT e = 0; e < arr->n_elts; e++) {
        // Pushed from the last tag to the first, so that within an element the first tag is taken
        // from the stack first.
        for (int t = n_tags - 1; t >= 0; t--) {
          JIX_VPTR tag = nullptr;
          JIX_MEMINT offset = JIX_StructTagInfoByIndex(sdef, t, MSG_LONGJMP, &tag);
          // Element 2 of a structure 24 bytes long, with a tag at offset 8, has that tag's data at
          // byte 56.
          if (kinds_of_type(tag->type) & kinds) work.push_back({tag, d + e * arr->elt_len + offset});
        }
      }
      continue;
    }
    JIX_MEMINT count = elements_of(cur);
    auto *ids = reinterpret_cast<JIX_HVID *>(d);
    if (count == 1) {
      JIX_VPTR next = nullptr;
      callback(kinds, 1, ids, &next);
      // The value handed back is a whole variable, so it is searched with its own data.
      if (next) work.push_back({next, nullptr});
    } else {
      callback(kinds, count, ids, nullptr);
    }
  }
}

// The template gives type and shape while the data lie apart. Built-in variables and those without
// data are skipped.
void JIX_HeapVarSearchSysv(int kinds, JIX_SYSVAR *sysvar, JIX_HEAPVAR_SEARCH_CB callback) {
  JIX_VPTR tmpl = &sysvar->template_var;
  if ((sysvar->flags & JIX_SYSV_F_BUILTIN) || !sysvar->data || (tmpl->flags & JIX_VAR_FILE) ||
      !(kinds_of_type(tmpl->type) & kinds))
    return;
  JIX_HeapVarSearch(kinds, tmpl, static_cast<UCHAR *>(sysvar->data), callback);
}

// ---- Session reset ----

void JIX_HeapVarFreeAll(void) {
  // Empties each bucket from its head, with no regard to counts or NOAUTO. The bucket array and
  // the record pool are kept for the next session.
  for (int64_t b = 0; b < g_heap.nbuckets; b++) {
    while (JIX_HEAPVAR *hv = g_heap.buckets[b]) {
      if (hv->flags & JIX_HV_OBJ) obj_session_reset(hv);
      JIX_HeapVarDelete(0, &g_heap.buckets[b], 0);
    }
  }
  // The next heap variable is number 1 again, so listed identifiers must go too: they could name
  // new records.
  g_heap.counter = 0;
  g_heap.debug_id = 0;
  g_release_list.clear();
}

// ---- Routines ----

JIX_VPTR JIX_PtrNew(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int allocate;
    int no_copy;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"ALLOCATE_HEAP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), allocate)},
      {"NO_COPY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), no_copy)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  // With neither an argument nor ALLOCATE_HEAP the result stays a null pointer; ALLOCATE_HEAP
  // alone makes a pointer to an undefined variable.
  JIX_VPTR result = JIX_GettmpPtr(0);
  if (argc || kw.allocate) {
    JIX_HEAPVAR *hv;
    try {
      // NO_COPY moves the argument's data into the heap variable in place of copying them.
      hv = JIX_HeapVarNew(JIX_TYP_PTR, argc ? plain[0] : nullptr, kw.no_copy ? JIX_HEAPVAR_NEW_STEAL : 0,
                          MSG_LONGJMP);
    } catch (...) {
      JIX_Deltmp(result);
      throw;
    }
    result->value.hvid = hv->hvid;  // the creation count passes to the result
  }
  if (kw._jix_kw_free) JIX_KWFree();
  return result;
}

void JIX_PtrFree(int argc, JIX_VPTR argv[], char *) {
  // All arguments are checked before anything is freed, so a wrong one leaves the heap untouched.
  for (int a = 0; a < argc; a++)
    if (argv[a]->type != JIX_TYP_PTR) JIX_Message(JIX_M_REQPTR, MSG_LONGJMP, JIX_VarName(argv[a]));
  for (int a = 0; a < argc; a++) {
    // Freeing may release the very array that lists the identifiers.
    for (JIX_HVID id : ids_of(argv[a])) {
      // Freeing an earlier element may have destroyed this one, and an identifier may occur twice;
      // both are simply skipped.
      JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr;
      if (!hv) continue;
      // A value on its way out as a result is neither exempted nor listed: ptr_free_one only notes
      // the request on it.
      if (!(hv->var.flags2 & 0x01)) {
        hv->flags |= JIX_HV_NOAUTO;
        if (heap_release_later(id)) continue;
      }
      heap_release([id] { ptr_free_one(id); });
    }
  }
}

JIX_VPTR JIX_PtrValid(int argc, JIX_VPTR argv[], char *argk) {
  return heap_valid(argc, argv, argk, JIX_HEAP_KIND_PTR);
}

// Destroys records of the chosen kinds that cannot be reached. The search starts from records
// exempt from automatic destruction, from temporaries and from the registered sources, and follows
// both kinds even if only one is to be freed.
void JIX_HeapGC(int argc, JIX_VPTR argv[], char *argk) {
  KindKeywords kw;
  JIX_KWProcessByOffset(argc, argv, argk, kKindKeywords, nullptr, 1, &kw);
  const int kinds = kinds_from(kw);
  if (kw._jix_kw_free) JIX_KWFree();
  ensure_table();
  if (kw.verbose) JIX_ToutMoreReset();
  JIX_RBTREE *exclude = builtin_tree(BuiltinTree::HeapVarGCExclude);
  JIX_RBtreeClear(exclude, nullptr, nullptr);
  for (int64_t b = 0; b < g_heap.nbuckets; b++)
    for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash) {
      // Marks are left standing after a collection, so they are cleared at the start of the next.
      // The exempt records are only noted here, as marks set during this walk could be cleared
      // again in a later bucket.
      hv->flags &= ~JIX_HV_MARK;
      if (hv->flags & JIX_HV_NOAUTO) JIX_RBtreeInsert_HVID(exclude, hv->hvid, hv, nullptr, MSG_LONGJMP, nullptr);
    }
  JIX_RBtreeTraverse_HVID(exclude, nullptr, gc_mark_excluded);
  JIX_RBtreeClear(exclude, nullptr, nullptr);
  JIX_TmpvarForEach(gc_mark_temporary, nullptr);
  // Runs over a copy of the list, so a source may register another without disturbing the loop.
  for (HeapRootSource source : std::vector<HeapRootSource>(g_root_sources)) source(gc_mark_root);
  sweep(kinds, kw.verbose, false);
}

// Frees what can be reached from the argument: the walk first marks records with FREEMARK, then
// sweep destroys them, so nothing is deleted while the walk still reads it.
void JIX_HeapFree(int argc, JIX_VPTR argv[], char *argk) {
  KindKeywords kw;
  JIX_VPTR plain[1] = {nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kKindKeywords, plain, 1, &kw);
  const int kinds = kinds_from(kw);
  if (kw._jix_kw_free) JIX_KWFree();
  ensure_table();
  struct Item {
    JIX_VPTR tmpl;
    JIX_MEMINT count;
    UCHAR *data;
  };
  std::vector<Item> work;
  // Each record is walked once, which ends cycles such as a list whose last node points to its
  // first.
  std::unordered_set<JIX_HVID> visited;
  auto push_value = [&work](JIX_VPTR v) {
    if (!(v->flags & JIX_VAR_FILE) && kinds_of_type(v->type)) work.push_back({v, elements_of(v), data_of(v)});
  };
  push_value(plain[0]);
  while (!work.empty()) {
    Item item = work.back();
    work.pop_back();
    if (item.tmpl->type == JIX_TYP_STRUCT) {
      JIX_STRUCT_DEF *sdef = item.tmpl->value.s.sdef;
      JIX_MEMINT elt_len = item.tmpl->value.s.arr->elt_len;
      int n_tags = JIX_StructNumTags(sdef);
      for (JIX_MEMINT e = 0; e < item.count; e++)
        for (int t = 0; t < n_tags; t++) {
          JIX_VPTR tag = nullptr;
          JIX_MEMINT offset = JIX_StructTagInfoByIndex(sdef, t, MSG_LONGJMP, &tag);
          if (kinds_of_type(tag->type))
            work.push_back(
                {tag, (tag->flags & JIX_VAR_ARRAY) ? tag->value.arr->n_elts : 1, item.data + e * elt_len + offset});
        }
      continue;
    }
    const auto *ids = reinterpret_cast<const JIX_HVID *>(item.data);
    for (JIX_MEMINT i = 0; i < item.count; i++) {
      JIX_HEAPVAR *hv = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
      if (!hv || !visited.insert(ids[i]).second) continue;
      // Records of the other kind stay unmarked but are still followed: with OBJ alone, a pointer
      // to an object reference survives and the object is marked.
      if (record_kind(hv) & kinds) hv->flags |= JIX_HV_FREEMARK;
      // An object's instance data is not walked.
      if ((hv->flags & JIX_HV_PTR) && hv->var.type != JIX_TYP_UNDEF) push_value(&hv->var);
    }
  }
  try {
    sweep(kinds, kw.verbose, true);
  } catch (...) {
    // A mark left behind would keep JIX_HeapDecrRefCount from ever destroying the record, so it is
    // removed after an error as well.
    for_each_record([](JIX_HEAPVAR *hv) { hv->flags &= ~JIX_HV_FREEMARK; });
    throw;
  }
  // Marked records can outlive the sweep, for instance those with NOAUTO or held ones.
  for_each_record([](JIX_HEAPVAR *hv) { hv->flags &= ~JIX_HV_FREEMARK; });
}

JIX_VPTR JIX_HeapSave(int argc, JIX_VPTR argv[], char *) {
  JIX_VPTR ids = argv[0];
  require_heap_type(ids);
  // -1 means that no second argument was given: the state is reported but not changed.
  int set = -1;
  if (argc > 1) set = JIX_VarIsTrue(argv[1], JIX_VAR_ISTRUE_ARR_1ELT) ? 1 : 0;
  UCHAR *data = nullptr;
  std::vector<JIX_HVID> list = ids_of(ids);
  JIX_VPTR result = result_like(ids, JIX_TYP_BYTE, &data);
  for (size_t i = 0; i < list.size(); i++) {
    JIX_HEAPVAR *hv = list[i] ? JIX_HeapVarHashFind(list[i]) : nullptr;
    if (!hv) continue;
    // Reports the state before the change; null and dangling references keep the 0 of the fresh
    // result. An identifier listed twice while saving is switched off gives 1, then 0.
    data[i] = (hv->flags & JIX_HV_NOSAVE) ? 0 : 1;
    if (set == 1) hv->flags &= ~JIX_HV_NOSAVE;
    if (set == 0) hv->flags |= JIX_HV_NOSAVE;
  }
  return result;
}

void JIX_HeapNoSave(int, JIX_VPTR argv[], char *) {
  require_heap_type(argv[0]);
  for (JIX_HVID id : ids_of(argv[0]))
    if (JIX_HEAPVAR *hv = id ? JIX_HeapVarHashFind(id) : nullptr) hv->flags |= JIX_HV_NOSAVE;
}

// Without an argument it switches counting for the whole heap; with one it returns the counts of
// the records named and switches automatic destruction for these alone through NOAUTO. DISABLE
// wins if ENABLE is given too.
JIX_VPTR JIX_HeapRefcount(int argc, JIX_VPTR argv[], char *argk) {
  struct {
    JIX_KW_RESULT_FIRST_FIELD;
    int disable;
    int enable;
    JIX_VPTR is_enabled;
  } kw;
  static const JIX_KW_ITEM kw_pars[] = {
      {"DISABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), disable)},
      {"ENABLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), enable)},
      {"IS_ENABLED", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(decltype(kw), is_enabled)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[1] = {nullptr};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  JIX_VPTR result;
  if (!argc) {
    if (kw.disable)
      g_heap.suspended = true;
    else if (kw.enable)
      g_heap.suspended = false;
    result = JIX_GettmpLong(1);
    if (kw.is_enabled) {
      JIX_LONG on = g_heap.suspended ? 0 : 1;
      JIX_StoreScalar(kw.is_enabled, JIX_TYP_LONG, &on);
    }
  } else {
    JIX_VPTR arg = plain[0];
    // Plain numbers are accepted as identifiers, after a conversion whose temporary is given back
    // once the list is copied.
    JIX_VPTR ulongs =
        (arg->type == JIX_TYP_PTR || arg->type == JIX_TYP_OBJREF) ? arg : JIX_VarTypeConvert(arg, JIX_TYP_ULONG);
    std::vector<JIX_HVID> ids = ids_of(ulongs);
    if (ulongs != arg) JIX_Deltmp(ulongs);
    UCHAR *data = nullptr;
    result = result_like(arg, JIX_TYP_LONG, &data);
    auto *counts = reinterpret_cast<JIX_LONG *>(data);
    // Starts at 0, so references without a record are reported as not enabled, with a count of 0.
    std::vector<JIX_LONG> enabled(ids.size());
    for (size_t i = 0; i < ids.size(); i++) {
      JIX_HEAPVAR *hv = ids[i] ? JIX_HeapVarHashFind(ids[i]) : nullptr;
      if (!hv) continue;
      counts[i] = hv->refcount;
      if (kw.disable)
        hv->flags |= JIX_HV_NOAUTO;
      else if (kw.enable)
        hv->flags &= ~JIX_HV_NOAUTO;
      // Read after the change, so IS_ENABLED shows the new state.
      enabled[i] = (hv->flags & JIX_HV_NOAUTO) ? 0 : 1;
    }
    if (kw.is_enabled) {
      UCHAR *edata = nullptr;
      JIX_VPTR e = result_like(arg, JIX_TYP_LONG, &edata);
      std::memcpy(edata, enabled.data(), enabled.size() * sizeof(JIX_LONG));
      JIX_VarCopy(e, kw.is_enabled);
    }
  }
  if (kw._jix_kw_free) JIX_KWFree();
  return result;
}

void JIX_HeapDebug(int argc, JIX_VPTR argv[], char *) {
  // Without an argument the identifier becomes 0, which no record has, and the report in
  // JIX_HeapVarNew is off.
  g_heap.debug_id = argc ? static_cast<JIX_HVID>(JIX_LongScalar(argv[0])) : 0;
}

// ---- HELP ----

void JIX_HeapVarHelp(int brief, int argc) {
  ensure_table();
  JIX_ToutPrintf(kLine, "Heap Variables:");
  JIX_ToutPrintf(kLine, "    # Pointer: %I64d", static_cast<JIX_LONG64>(g_heap.n_ptr));
  JIX_ToutPrintf(kLine, "    # Object : %I64d", static_cast<JIX_LONG64>(g_heap.n_obj));
  if (brief && !argc) {
    // Summed in 64 bits: a heap of more than 2 GB must not wrap.
    JIX_LONG64 bytes = 0;
    for (int64_t b = 0; b < g_heap.nbuckets; b++)
      for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash) bytes += JIX_VarMemorySize(&hv->var);
    JIX_ToutPrintf(kLine, "    # Bytes Heap Memory:  %I64d", bytes);
    return;
  }
  if (g_heap.n_total) JIX_ToutPrintf(kLine, "");
  for (int64_t b = 0; b < g_heap.nbuckets; b++)
    for (JIX_HEAPVAR *hv = g_heap.buckets[b]; hv; hv = hv->hash) {
      // Stops the listing as soon as the user leaves the paging.
      if (JIX_ToutMoreQuit()) return;
      char label[65];
      std::snprintf(label, sizeof label, "<%sHeapVar%u>  refcount=%d", (hv->flags & JIX_HV_PTR) ? "Ptr" : "Obj",
                    hv->hvid, static_cast<int>(hv->refcount));
      JIX_HelpVar(JIX_TOUT_F_MORE, &hv->var, nullptr, nullptr, label, nullptr);
    }
}

// Works for any chained table whose records have the link to the next record as their first
// member, which is how it walks them without knowing their type.
void JIX_HashTableHelp(void **buckets, int32_t n, const char *name, JIX_HASHTABLE_COUNT_CB count_callback,
                       JIX_HASHTABLE_NAME_CB name_callback) {
  auto chain = [buckets](int32_t b) {
    int32_t len = 0;
    for (void *r = buckets[b]; r; r = *static_cast<void **>(r)) len++;
    return len;
  };
  JIX_ToutPrintf(kLine, "%s hash table:", name);
  int32_t entries = 0, shortest = INT32_MAX, longest = 0, empty = 0;
  for (int32_t b = 0; b < n; b++) {
    int32_t len = chain(b);
    entries += len;
    shortest = std::min(shortest, len);
    longest = std::max(longest, len);
    if (!len) empty++;
  }
  // Lets the owner of the table print its own figures and compare the entries found with those it
  // maintains.
  if (count_callback) count_callback(entries);
  JIX_ToutPrintf(kLine, "    Total # entries:  %d", entries);
  JIX_ToutPrintf(kLine, "    Shortest bucket chain:  %d", shortest);
  JIX_ToutPrintf(kLine, "    Longest bucket chain:  %d", longest);
  JIX_ToutPrintf(kLine, "    # of empty slots:  %d/%d  (%f%%)", empty, n,
                 static_cast<double>(100.0f * static_cast<float>(empty) / static_cast<float>(n)));
  // Having entries means that at least one bucket is not empty, so the divisor is not 0. Chains of
  // 0, 2, 1 and 0 records give 3 / 2, or 1.5.
  if (entries)
    JIX_ToutPrintf(kLine, "    Average non-empty bucket chain length:  %f",
                   static_cast<double>(static_cast<float>(entries) / static_cast<float>(n - empty)));
  JIX_ToutPrintf(kLine, "    %s hash table contents:", name);
  auto run_line = [](int32_t first, int32_t last, int32_t len) {
    if (first == last)
      JIX_ToutPrintf(kLine, "        [%d] %d", first, len);
    else
      JIX_ToutPrintf(kLine, "        [%d - %d] %d", first, last, len);
  };
  int32_t b = 0;
  while (b < n) {
    int32_t len = chain(b);
    // When names are wanted a filled bucket gets a line of its own, followed by its records; empty
    // buckets are still joined.
    if (name_callback && len) {
      JIX_ToutPrintf(kLine, "        [%d] %d", b, len);
      for (void *r = buckets[b]; r; r = *static_cast<void **>(r))
        JIX_ToutPrintf(kLine, "            >%s<", name_callback(r));
      b++;
    } else {
      // Neighbouring buckets with equal chain lengths share a line: lengths 0, 0, 0, 2 give [0 -
      // 2] 0 and then [3] 2.
      int32_t last = b;
      while (last + 1 < n && chain(last + 1) == len) last++;
      run_line(b, last, len);
      b = last + 1;
    }
    if (JIX_ToutMoreQuit()) return;
  }
}

void JIX_HeapVarStatus(void) {
  ensure_table();
  JIX_HashTableHelp(
      reinterpret_cast<void **>(g_heap.buckets), static_cast<int32_t>(g_heap.nbuckets), "Heap Variable",
      [](int32_t entries) {
        // Records of the newest block that were never handed out are not on the free list, so they
        // are added to it here.
        const JIX_MEMINT fresh = (g_fresh.end - g_fresh.next) / static_cast<JIX_MEMINT>(sizeof(JIX_HEAPVAR));
        JIX_ToutPrintf(kLine, "    Unused Heap Variable Structs:  %d/%d",
                       static_cast<int>(JIX_LinkNodeFreeLength(&g_pool) + fresh), static_cast<int>(g_pool.n_nodes));
        JIX_LINKNODE_POOL &methods = obj_method_pool();
        JIX_ToutPrintf(kLine, "    Unused Method Entry Structs:  %d/%d",
                       static_cast<int>(JIX_LinkNodeFreeLength(&methods)), static_cast<int>(methods.n_nodes));
        JIX_ToutPrintf(kLine, "    Maintained # heap variables: (%d, %d ptr, %d obj)",
                       static_cast<int>(g_heap.n_total), static_cast<int>(g_heap.n_ptr),
                       static_cast<int>(g_heap.n_obj));
        // The entries found in the chains must equal both the total and the sum of the two kinds,
        // so a record of neither kind also raises this error.
        if (entries != g_heap.n_ptr + g_heap.n_obj || entries != g_heap.n_total)
          JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "error in pointer hash table count");
        JIX_ToutPrintf(kLine, "    Resize threshold: %d", static_cast<int>(g_heap.threshold));
      },
      nullptr);
}

}  // extern "C"
