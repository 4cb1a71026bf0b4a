// Heap variables inside the core: the record pool, the table's statistics,
// the sources of roots that the garbage collector searches, the worker that
// PTR_VALID and OBJ_VALID share, and the sweep shared by HEAP_GC and
// HEAP_FREE.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "export/jix_heap.h"

namespace jix {

struct HeapTableStats {
  int64_t buckets = 0;
  int32_t threshold = 0;
  int64_t n_ptr = 0;
  int64_t n_obj = 0;
  int64_t n_total = 0;
};
HeapTableStats heap_table_stats();
JIX_LINKNODE_POOL &heap_record_pool();

// Variables that hold heap references outside the heap (frames, COMMON
// blocks, system variables, handles, widgets) are offered to the garbage
// collector by a root source: it calls visit for each of its variables.
using HeapRootVisit = void (*)(JIX_VPTR v);
using HeapRootSource = void (*)(HeapRootVisit visit);
void heap_add_root_source(HeapRootSource source);

// Searches v (data as for JIX_HeapVarSearch) and every heap variable
// reached from it for references of the kinds, with a work list in place
// of recursion: enter is called for each heap variable found and says
// whether its value is searched (false: already seen, or passed over).
using HeapReachEnter = bool (*)(JIX_HEAPVAR *hv, void *user);
void heap_search_reachable(int kinds, JIX_VPTR v, UCHAR *data, HeapReachEnter enter, void *user);

// PTR_VALID with kind JIX_HEAP_KIND_PTR, OBJ_VALID with JIX_HEAP_KIND_OBJ.
JIX_VPTR heap_valid(int argc, JIX_VPTR argv[], char *argk, int kind);

// A heap variable of type (JIX_TYP_PTR or JIX_TYP_OBJREF) that never goes
// by its reference count, taking over the value of the temporary tmp; tmp is
// released whether or not the heap variable could be made (then this
// unwinds).
JIX_HEAPVAR *heap_hold_temp(int type, JIX_VPTR tmp);

// Destructions nest: the value of a heap variable being destroyed may hold
// the last reference to another, whose value holds the last reference to a
// third, and so on down a linked list or a tree of any depth. A destruction
// runs at once while destructions nest less than a few dozen deep and the
// thread's stack has room; deeper, heap_release_later puts the heap
// variable (its automatic destruction already barred) on a list and the
// outermost destruction works the list off before it returns, so no chain
// costs more than a bounded depth of C stack.
//
// True when id was put on the list: the caller leaves it.
bool heap_release_later(JIX_HVID id);
// Runs destroy one level deeper; the outermost level then destroys the heap
// variables left on the list. An error of destroy (a CLEANUP method's)
// unwinds after the list has been worked off; of several, the first.
class HeapReleaseLevel {
 public:
  HeapReleaseLevel();
  ~HeapReleaseLevel();
  HeapReleaseLevel(const HeapReleaseLevel &) = delete;
  HeapReleaseLevel &operator=(const HeapReleaseLevel &) = delete;
};
void heap_release_finish(bool after_error);
template <class Destroy> void heap_release(Destroy &&destroy) {
  try {
    HeapReleaseLevel level;
    destroy();
  } catch (...) {
    heap_release_finish(true);
    throw;
  }
  heap_release_finish(false);
}

// The end of the process (JIX_Cleanup): the heap is not freed, but every
// object is given the session-reset functions of its class, as a session
// reset gives them, so that what it holds outside the core is released as
// its CLEANUP would (a file it writes is completed and closed). Reference
// counting is off meanwhile; runs once.
void heap_end_objects();

}  // namespace jix
