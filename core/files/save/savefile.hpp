// The JIX_SAVEFILE class: a SAVE file opened once and indexed record by
// record, whose items are then listed and restored one at a time. The
// engine (JIX_SRExec, operations 2 and 3) fills and uses the state below;
// the class's methods are in files/save/savefile.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// Item kinds: also the categories of NAMES and RESTORE.
enum SaveFileKind : int {
  kSfCommon = 0,
  kSfVariable = 1,
  kSfSysvar = 2,
  kSfProcedure = 3,
  kSfFunction = 4,
  kSfStructdef = 5,
  kSfHeap = 6,
  kSfKinds = 8,
};

// The class's memory pools (link-node pools of 10 nodes per allocation,
// listed by HELP): states, item nodes of the item trees, and the nodes of
// the items' name lists.
enum class SfPool { State, Item, ItemList };
constexpr size_t kSfItemNodeBytes = 256;
constexpr size_t kSfListNodeBytes = 64;
JIX_LINKNODE_POOL &savefile_pool(SfPool which);
void *savefile_pool_alloc(SfPool which, size_t node_bytes);
void savefile_pool_free(SfPool which, void *node, size_t node_bytes);

// A container allocator whose single nodes come from one of the pools.
template <class T, SfPool P> struct SfPoolAllocator {
  using value_type = T;
  static constexpr size_t kNodeBytes = P == SfPool::Item ? kSfItemNodeBytes : kSfListNodeBytes;
  template <class U> struct rebind { using other = SfPoolAllocator<U, P>; };
  SfPoolAllocator() = default;
  template <class U> SfPoolAllocator(const SfPoolAllocator<U, P> &) {}
  T *allocate(size_t n) {
    static_assert(sizeof(T) <= kNodeBytes && alignof(T) <= 8, "node too large for its pool");
    if (n != 1) return std::allocator<T>().allocate(n);
    return static_cast<T *>(savefile_pool_alloc(P, kNodeBytes));
  }
  void deallocate(T *p, size_t n) {
    if (n != 1) return std::allocator<T>().deallocate(p, n);
    savefile_pool_free(P, p, kNodeBytes);
  }
  template <class U> bool operator==(const SfPoolAllocator<U, P> &) const { return true; }
};

// An item's list of names (COMMON variables, needed structures).
using SfNameList = std::list<std::string, SfPoolAllocator<std::string, SfPool::ItemList>>;
template <class K, class V>
using SfItemTree = std::map<K, V, std::less<K>, SfPoolAllocator<std::pair<const K, V>, SfPool::Item>>;

// One indexed record.
struct JIX_SAVEFILE_ITEM {
  JIX_FILEINT offset = 0;     // the record's header
  UCHAR type = 0, flags = 0;  // variables and heap variables
  int n_dim = 0;
  JIX_MEMINT dim[JIX_MAX_ARRAY_DIM] = {};
  std::string struct_name;  // a named structure value's definition
  SfNameList names;         // COMMON: its variables; others: the named structures needed
  JIX_HVID new_id = 0;      // heap variables: the one made in this session
  bool restored = false;
  bool object = false;
};

// The file's own definitions of structures that are read converted into the
// session's, by name. The map holds the creator's reference of each (they
// are anonymous) and gives it back when it goes.
struct RelaxedDefs : std::map<JIX_IDENT *, JIX_STRUCT_DEF *> {
  // Anonymous definitions made while reading (the session's and the file's
  // of a converted one): the reference they are made with is dropped at the
  // end, when the values and enclosing definitions hold their own.
  std::vector<JIX_STRUCT_DEF *> unnamed;
  RelaxedDefs() = default;
  RelaxedDefs(const RelaxedDefs &) = delete;
  RelaxedDefs &operator=(const RelaxedDefs &) = delete;
  ~RelaxedDefs() {
    for (auto &kv : *this) JIX_StructDefRelease(kv.second, MSG_RET, nullptr);
    for (JIX_STRUCT_DEF *def : unnamed) JIX_StructDefRelease(def, MSG_RET, nullptr);
  }
  void put(JIX_IDENT *name, JIX_STRUCT_DEF *def) {
    auto [it, added] = emplace(name, def);
    if (added) return;
    JIX_StructDefRelease(it->second, MSG_RET, nullptr);
    it->second = def;
  }
};

struct JIX_SAVEFILE_STATE {
  JIX_HVID object = 0;
  int64_t file_time = 0;
  std::string file_type, file_name, description, user, host, date, arch, os, release;
  // Kinds 0 to 5 keyed by name (in name order), heap variables by stored identifier.
  std::array<SfItemTree<std::string, JIX_SAVEFILE_ITEM>, 6> named;
  SfItemTree<JIX_HVID, JIX_SAVEFILE_ITEM> heap;
  std::array<bool, kSfKinds> made{};  // a tree of that kind was made
  std::vector<JIX_HVID> pending;      // heap items waiting to be restored, newest first
  // Definitions read from the file that conflicted with the session's
  // (relaxed rules): later records read their data with them.
  RelaxedDefs relaxed_defs;
  int64_t pointer_count = 0;
  int unit = 0;
  int32_t version = 0;
  bool relaxed = false, promote64 = false;
  int32_t seed1 = 0, seed2 = 0;
};

// The state of an object, null when it has none.
JIX_SAVEFILE_STATE *savefile_state(JIX_HVID object);
// Makes an empty state for the object (replacing none).
JIX_SAVEFILE_STATE &savefile_state_make(JIX_HVID object);
// Frees the object's state, closing its unit.
void savefile_state_free(JIX_HVID object);
// Every object's state, by identifier.
void savefile_each_state(const std::function<void(const JIX_SAVEFILE_STATE &)> &fn);

}  // namespace jix

extern "C" {
// Makes the object-state registry and registers the class's session-reset
// callback; safe to call again.
void JIX_SRInitTrees(void);
// The methods: functions INIT, CONTENTS, NAMES and SIZE, procedures CLEANUP and
// RESTORE (the object is the first argument).
JIX_VPTR JIX_SavefileInit(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_SavefileContents(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_SavefileNames(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR JIX_SavefileSize(int argc, JIX_VPTR argv[], char *argk);
void JIX_SavefileCleanup(int argc, JIX_VPTR argv[], char *argk);
void JIX_SavefileRestore(int argc, JIX_VPTR argv[], char *argk);
}
