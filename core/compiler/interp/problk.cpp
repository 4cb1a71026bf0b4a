// Routine records: the pool, compile-time records, segments, the routine
// trees and the main program (see problk.hpp).
#include "compiler/interp/problk.hpp"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "compiler/codegen/code.hpp"
#include "host/uicb.hpp"
#include "runtime/names/rbtree.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {

namespace {

// Keeps a PROBLK for each routine and manages the memory behind it. A name first looked up becomes
// an empty pool record in the procedure or function tree; compilation resets a record and resizes
// its segments, and the walks at the end find routines by source file. JIX_PROBLK_F_OWN_SEGMENTS
// ties these together: it tells the free and resize paths whether the segments are separate
// allocations. The main program is a static record that sits in the procedure tree but never goes
// back to the pool.
JIX_LINKNODE_POOL g_pool{};
constexpr JIX_MEMINT kPoolBlock = 25;
PROBLK g_main{};  // $MAIN$

// Without the ownership flag the code lies inside the record's own allocation, so freeing
// code_block would free the middle of a block. With data_size 0 the data goes with the code
// allocation.
void free_own_segments(PROBLK *r) {
  if (!(r->flags & JIX_PROBLK_F_OWN_SEGMENTS)) return;
  JIX_MemFree(r->code_block, "routine memory segment", MSG_RET);
  if (r->data_size) JIX_MemFree(data_block(r), "routine data segment", MSG_RET);
}

}  // namespace

JIX_RBTREE *user_procedures() { return builtin_tree(BuiltinTree::UserProcedures); }
JIX_RBTREE *user_functions() { return builtin_tree(BuiltinTree::UserFunctions); }

std::vector<std::string> user_routine_names(JIX_RBTREE *tree, RoutineNames which) {
  struct Walk {
    std::vector<std::string> names;
    RoutineNames which;
  } w{{}, which};
  JIX_RBtreeTraverse_ID(tree, &w, [](JIX_IDENT *key, void *value, void *data) -> int {
    auto *w = static_cast<Walk *>(data);
    auto *r = static_cast<PROBLK *>(value);
    // A null record counts as not compiled. $MAIN$ is in the procedure tree and is listed like the
    // others, as unresolved while its code_len is 0.
    const bool compiled = r && r->code_len > 0;
    if (w->which == RoutineNames::All || (w->which == RoutineNames::Compiled) == compiled)
      w->names.push_back(key->name);
    return 1;
  });
  return w.names;
}

void main_program_init() {
  // The name doubles as the "already initialised" mark, so a second call does nothing.
  if (g_main.name) return;
  g_main.name = JIX_IdentHash("$MAIN$", 0, 0, MSG_EXIT, nullptr);
  g_main.code_block = static_cast<UCHAR *>(JIX_MemAlloc(kMainSegment, "main program area", MSG_EXIT));
  UCHAR *data = static_cast<UCHAR *>(JIX_MemAlloc(kMainSegment, "main program area", MSG_EXIT));
  g_main.code = g_main.code_block;
  g_main.code_size = kMainSegment;
  g_main.data_size = kMainSegment;
  g_main.data_end = data + kMainSegment;
  JIX_RoutineReset(&g_main);
  g_main.flags = JIX_PROBLK_F_OWN_SEGMENTS;
  JIX_RBtreeInsert_ID(user_procedures(), g_main.name, &g_main, nullptr, MSG_EXIT, nullptr);
}

void program_def_free(PROBLK *r) {
  if (!r) return;
  free_own_segments(r);
  // The record and its first code block are one allocation, so this frees both. Such a record must
  // not go to JIX_ProblkFree, which returns memory to the pool.
  JIX_MemFree(r, "old program block", MSG_RET);
}

}  // namespace jix

using namespace jix;

extern "C" {

PROBLK *JIX_ProblkAlloc(void) {
  auto *r =
      static_cast<PROBLK *>(JIX_LinkNodeAlloc(&g_pool, kPoolBlock, sizeof(PROBLK), "PROBLK", MSG_LONGJMP, nullptr));
  // Zeroing leaves the ownership flag clear and code_block null, so a record freed before its
  // first resize releases no segments.
  std::memset(r, 0, sizeof *r);
  return r;
}

void JIX_ProblkFree(PROBLK *r) {
  if (!r) return;
  free_own_segments(r);
  JIX_LinkNodeFree(&g_pool, r, sizeof(PROBLK));
}

PROBLK *JIX_ProgramDefNew(int n_params, int action, JIX_ERRSTATE *errstate) {
  // Up to 2048 parameters fit the 16384-byte minimum; 3000 need 24000. The product is taken in 64
  // bits so that a large count cannot overflow an int.
  int64_t block = std::max<int64_t>(kProgramDefBlock, static_cast<int64_t>(n_params) * 8);
  auto *r = static_cast<PROBLK *>(
      JIX_MemAllocErrstate(sizeof(PROBLK) + block, "creating new program definition", action, errstate));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->code_block = r->code = reinterpret_cast<UCHAR *>(r + 1);
  r->code_size = static_cast<int32_t>(block);
  // data_size stays 0, so data fills the same block downwards from its end while code grows up
  // from its start.
  r->data_end = r->code_block + block;
  return r;
}

void JIX_RoutineReset(PROBLK *r) {
  // The ownership bit describes the record's memory, not its compilation:
  // clearing it would leak the segments at the next resize or free.
  r->flags &= JIX_PROBLK_F_OWN_SEGMENTS;
  // Only lengths and counts are cleared; the segment pointers and sizes stay valid for the next
  // compilation. The flag mask above also drops JIX_PROBLK_F_FUNCTION.
  r->code_len = 0;
  r->n_vars = r->n_params = 0;
  r->stack_depth = r->stmt_stack_depth = 0;
  r->data_len = 0;
  r->sym_head = 0;
  r->loop_chain = 0;
  r->n_loops = 0;
  r->free_syms = 0;
  r->further = 0;
  r->source_time = 0;
  r->newest_srcline = -1;
}

int JIX_RoutineSegmentsResize(PROBLK *r, int32_t code_size, int32_t data_size, const char *purpose, int action,
                              JIX_ERRSTATE *errstate) {
  bool owned = r->flags & JIX_PROBLK_F_OWN_SEGMENTS;
  // A record that does not own its segments goes on even when the sizes are equal, because it
  // still has to move into allocations of its own.
  if (owned && r->code_size == code_size && r->data_size == data_size) return 1;
  // Data shares the code allocation when data_size is 0: both must fit.
  if (data_size == 0 && static_cast<int64_t>(own_code_len(r)) + r->data_len > code_size) {
    // For example, 10000 bytes of code and 7000 of data do not fit a shared 16384. The record is
    // unchanged at this point.
    JIX_Message(JIX_M_CODSECFUL, action);
    return 0;
  }
  // When only a separate data segment changes, the code stays where it is
  // (frames may be running it).
  const bool keep_code = owned && code_size == r->code_size && data_size > 0;
  UCHAR *code = r->code_block;
  if (!keep_code) {
    code = static_cast<UCHAR *>(JIX_MemAllocErrstate(code_size, purpose, action, errstate));
    if (!code) return 0;
  }
  bool code_is_block = r->code == r->code_block;
  // While a statement is compiled into a buffer, code_len counts the buffer's bytes, so the length
  // to copy from the segment is the saved one.
  size_t code_bytes = code_is_block ? r->code_len : r->saved_code_len;
  if (!keep_code && code_bytes) std::memcpy(code, r->code_block, code_bytes);  // a new record has no block yet
  UCHAR *data_end;
  if (data_size > 0) {
    auto *data = static_cast<UCHAR *>(JIX_MemAllocErrstate(data_size, "routine data buffer", action, errstate));
    if (!data) {
      // No field of the record is written until both allocations have succeeded, so a failure
      // leaves the old segments in use.
      if (!keep_code) JIX_MemFree(code, purpose, MSG_RET);
      return 0;
    }
    data_end = data + data_size;
  } else {
    data_end = code + code_size;
  }
  // Data is addressed backwards from data_end, so its bytes are aligned to the new end: 40 bytes
  // in use land in the last 40, and their offsets still hold.
  if (r->data_len) std::memmove(data_end - r->data_len, r->data_end - r->data_len, r->data_len);
  if (owned) {
    if (!keep_code) JIX_MemFree(r->code_block, "old routine memory segment", MSG_RET);
    // data_block works from the old data_size and data_end, so this must come before the two
    // assignments below.
    if (r->data_size) JIX_MemFree(data_block(r), "old routine data segment", MSG_RET);
  }
  r->data_size = data_size;
  r->data_end = data_end;
  if (keep_code) return 1;
  r->code_block = code;
  r->code_size = code_size;
  r->flags |= JIX_PROBLK_F_OWN_SEGMENTS;
  // During a statement compilation, code keeps pointing into the buffer and only code_block
  // changes.
  if (code_is_block) {
    r->code = code;
    r->stmt_capacity = 0;
  }
  return 1;
}

PROBLK *JIX_RoutineGetOrCreate(JIX_IDENT *name, JIX_RBTREE *tree) {
  if (auto *found = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(tree, name))) return found;
  PROBLK *r = JIX_ProblkAlloc();
  r->name = name;
  r->newest_srcline = -1;
  bool function = tree == user_functions();
  if (function) r->flags |= JIX_PROBLK_F_FUNCTION;
  try {
    JIX_RBtreeInsert_ID(tree, name, r, nullptr, MSG_LONGJMP, nullptr);
  } catch (const MessageUnwind &) {
    // The failed insertion left no tree entry to own the record, so it goes back to the pool
    // before the error travels on.
    JIX_ProblkFree(r);
    throw;
  }
  JIX_UicbNewJIXRoutine(name, 0, function ? 1 : 0);
  return r;
}

// Null means the routine has no source marker, while an empty string means the marker has no path.
// The result points into the stored path, so callers must not free it.
const char *JIX_RoutineSourceFile(PROBLK *r) {
  int32_t first = code_first_srcline(r);
  if (first < 0) return nullptr;
  JIX_STRING *path = code_srcline_path(r, first);
  return path && path->slen ? path->s : "";
}

uint64_t JIX_RoutineSourceTime(PROBLK *r) {
  const char *src = JIX_RoutineSourceFile(r);
  struct stat st {};
  if (!src || !*src || ::stat(src, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_mtime);
}

int JIX_RoutineForEachInFile(JIX_ROUTINE_IN_FILE_CB fn, const char *file) {
  struct Walk {
    JIX_ROUTINE_IN_FILE_CB fn;
    const char *file;
    bool matched = false;
    bool stopped = false;
  } w{fn, file};
  for (JIX_RBTREE *tree : {user_procedures(), user_functions()}) {
    if (w.stopped) break;
    JIX_RBtreeTraverse_ID(tree, &w, [](JIX_IDENT *name, void *value, void *data) -> int {
      auto *walk = static_cast<Walk *>(data);
      auto *r = static_cast<PROBLK *>(value);
      if (r == &g_main) return 1;
      const char *src = JIX_RoutineSourceFile(r);
      if (!src || std::strcmp(src, walk->file) != 0) return 1;
      // Set before the callback runs, so the result is 1 even when fn stops at the first match.
      walk->matched = true;
      if (walk->fn(name, r)) return 1;
      // Returning 0 ends only this tree's traversal; the flag keeps the loop from starting on the
      // functions.
      walk->stopped = true;
      return 0;
    });
  }
  return w.matched ? 1 : 0;
}

int JIX_IsFileCompiled(const char *path) {
  if (!path || !*path) return 0;
  struct Search {
    const char *path;
    bool found = false;
  } search{path};
  for (JIX_RBTREE *tree : {user_procedures(), user_functions()}) {
    JIX_RBtreeTraverse_ID(tree, &search, [](JIX_IDENT *, void *value, void *data) -> int {
      auto *s = static_cast<Search *>(data);
      const char *src = JIX_RoutineSourceFile(static_cast<PROBLK *>(value));
      // Each routine overwrites found, so the walk has to stop at the first match or a later
      // routine would clear it.
      s->found = src && strcasecmp(src, s->path) == 0;
      return s->found ? 0 : 1;
    });
    if (search.found) return 1;
  }
  return 0;
}

PROBLK *JIX_MainProgram(void) { return &g_main; }

void JIX_UserRoutinesFreeAll(void) {
  auto free_record = [](void *value, void *) {
    auto *r = static_cast<PROBLK *>(value);
    // g_main is static storage, and handing it to the pool would also free the segments it goes on
    // using.
    if (r != &g_main) JIX_ProblkFree(r);
  };
  JIX_RBtreeClear(user_functions(), free_record, nullptr);
  JIX_RBtreeClear(user_procedures(), free_record, nullptr);
  // Clearing the tree dropped the $MAIN$ entry too, so it is entered again, unless
  // main_program_init has not yet given it a name.
  if (g_main.name) JIX_RBtreeInsert_ID(user_procedures(), g_main.name, &g_main, nullptr, MSG_EXIT, nullptr);
}

}  // extern "C"
