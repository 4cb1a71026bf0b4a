// Temporaries. Taking and returning one moves a few pointers; blocks of 140
// nodes come from permanent memory and are never freed. A free node keeps
// type UNDEFINED and flags JIX_VAR_TEMP, so handing it out only clears the
// second flag byte and the value.
#include "runtime/memory/tmpvar.hpp"

#include <cstring>

#include "runtime/values/types.hpp"

namespace jix {
namespace {

struct TmpBlock {
  TmpBlock *next;
  JIX_TMPVAR_NODE nodes[kTmpvarBlockNodes];
};

struct Pool {
  TmpBlock *blocks = nullptr;  // newest first; the static block is the last
  int n_blocks = 0;
};

TmpBlock g_first_block;
Pool g_pool;

const char *const kPurpose = "temporary variables";

void make_free(JIX_TMPVAR_NODE *n) { tmpvar_make_free(n); }

void thread_block(TmpBlock *b) {
  for (int i = kTmpvarBlockNodes - 1; i >= 0; --i) make_free(&b->nodes[i]);
}

// Makes the pool anew: every node free, no level pushed. The first making
// of it keeps the deferred levels, which hold nothing yet.
void pool_reset(bool first) {
  g_tmpvar_levels.free_list = nullptr;
  if (!g_pool.blocks) {
    g_first_block.next = nullptr;
    g_pool.blocks = &g_first_block;
    g_pool.n_blocks = 1;
  }
  for (TmpBlock *b = g_pool.blocks; b; b = b->next) thread_block(b);
  tmpvar_list_make_empty(&g_tmpvar_levels.head);
  g_tmpvar_levels.pushed = nullptr;
  g_tmpvar_levels.n_pushed = 0;
  if (!first) g_tmpvar_levels.deferred = nullptr;
}

// Makes sure the free list has a node; false after reporting a failed growth.
bool ensure_free(int action, JIX_ERRSTATE *errstate) {
  if (g_tmpvar_levels.free_list) return true;
  if (!g_pool.blocks) {
    pool_reset(true);
    return true;
  }
  auto *b = static_cast<TmpBlock *>(JIX_MemAllocPermErrstate(sizeof(TmpBlock), kPurpose, action, errstate));
  if (!b) return false;
  b->next = g_pool.blocks;
  g_pool.blocks = b;
  g_pool.n_blocks++;
  thread_block(b);
  return true;
}

// The level operations need the current level's list head, which the first
// pool reset makes.
void ensure_pool() {
  if (!g_pool.blocks) pool_reset(true);
}

JIX_VPTR take(int action, JIX_ERRSTATE *errstate) {
  if (!ensure_free(action, errstate)) return nullptr;
  return tmpvar_take_free();
}

void give_back(JIX_VPTR v) { tmpvar_give_back(v); }

// Releases the leftover temporaries of the list headed by h after a level
// ends without them having been freed. The first list of a pop that holds a
// temporary reports it, once. The nodes go back to no list; the next pool
// reset reclaims them.
void clean_up(JIX_TMPVAR_NODE *h, bool &reported) {
  if (tmpvar_list_is_empty(h)) return;
  JIX_TMPVAR_NODE *first = h->next;
  JIX_TMPVAR_NODE *last = h->prev;
  tmpvar_list_make_empty(h);  // detached first, so that a failure below leaves no half list
  if (!reported && (first->var.flags & JIX_VAR_TEMP)) {
    reported = true;
    JIX_Message(JIX_M_TMPCLEANUP, MSG_RET);
    help_var_line(&first->var);
  }
  for (JIX_TMPVAR_NODE *n = first;;) {
    JIX_TMPVAR_NODE *next = n->next;
    bool at_end = n == last;
    // A node outside every list must stay harmless to unlink.
    n->next = n->prev = n;
    JIX_VARIABLE &v = n->var;
    if (v.flags & JIX_VAR_DYNAMIC) {
      JIX_Delvar(&v);
    } else if (type_is_heap(v.type)) {
      JIX_HeapDecrRefCount(&v.value.hvid, 1);
    }
    if (at_end) break;
    n = next;
  }
}

template <class Fn> bool for_each_in(JIX_TMPVAR_NODE *h, Fn &&fn) {
  for (JIX_TMPVAR_NODE *n = h->next; n != h;) {
    JIX_TMPVAR_NODE *next = n->next;  // fn may free the node
    if (!fn(&n->var)) return false;
    n = next;
  }
  return true;
}

// Op 2 and op 4 of JIX_TmpvarControl: releases and returns every temporary
// of the current level, with its HELP line first when asked.
int release_current(bool help) {
  int count = 0;
  while (!tmpvar_list_is_empty(&g_tmpvar_levels.head)) {
    JIX_VPTR v = &g_tmpvar_levels.head.next->var;
    if (help) help_var_line(v);
    JIX_Deltmp(v);
    count++;
  }
  return count;
}

}  // namespace

TmpvarLevels g_tmpvar_levels;

void tmpvar_push_deferred() {
  TmpvarLevels &t = g_tmpvar_levels;
  if (!t.deferred) return;
  ensure_pool();
  // Oldest first: the chain is turned round through the same links.
  JIX_TMPVAR_NODE *oldest = nullptr;
  for (JIX_TMPVAR_NODE *n = t.deferred; n;) {
    JIX_TMPVAR_NODE *older = tmpvar_older_level(n);
    tmpvar_set_older_level(n, oldest);
    oldest = n;
    n = older;
  }
  t.deferred = nullptr;
  // A mark met again (a level deferred while the one below held nothing
  // of its own) has already gone with the level below: nothing lies behind.
  JIX_TMPVAR_NODE *taken = &t.head;
  for (JIX_TMPVAR_NODE *n = oldest; n;) {
    JIX_TMPVAR_NODE *const newer = tmpvar_older_level(n);
    JIX_TMPVAR_NODE *const mark = n->prev ? n->prev : &t.head;
    if (mark == &t.head || mark == taken) {
      tmpvar_list_make_empty(n);
    } else {
      // mark .. the list's last node move into n.
      JIX_TMPVAR_NODE *const before = mark->prev, *const last = t.head.prev;
      n->next = mark;
      n->prev = last;
      mark->prev = n;
      last->next = n;
      before->next = &t.head;
      t.head.prev = before;
      taken = mark;
    }
    tmpvar_set_older_level(n, t.pushed);
    t.pushed = n;
    t.n_pushed++;
    n = newer;
  }
}

void tmpvar_join_and_pop(JIX_TMPVAR_NODE *node) {
  ensure_pool();
  tmpvar_push_deferred();
  while (!tmpvar_list_is_empty(&g_tmpvar_levels.head)) {
    JIX_TMPVAR_NODE *n = g_tmpvar_levels.head.next;
    tmpvar_list_unlink(n);
    tmpvar_list_insert_after(n, node);
  }
  JIX_TmpvarPopLevel(node);
}

int tmpvar_block_count() { return g_pool.n_blocks; }
int tmpvar_pushed_levels() {
  tmpvar_push_deferred();
  return g_tmpvar_levels.n_pushed;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_Gettmp(void) { return take(MSG_LONGJMP, nullptr); }

JIX_VPTR JIX_GettmpErrstate(int action, JIX_ERRSTATE *errstate) { return take(action, errstate); }

#define JIX_GETTMP_SCALAR(fname, ctype, code, field) \
  JIX_VPTR fname(ctype value) { \
    JIX_VPTR v = JIX_Gettmp(); \
    v->type = code; \
    v->value.field = value; \
    return v; \
  }

JIX_GETTMP_SCALAR(JIX_GettmpByte, UCHAR, JIX_TYP_BYTE, c)
JIX_GETTMP_SCALAR(JIX_GettmpInt, JIX_INT, JIX_TYP_INT, i)
JIX_GETTMP_SCALAR(JIX_GettmpUInt, JIX_UINT, JIX_TYP_UINT, ui)
JIX_GETTMP_SCALAR(JIX_GettmpLong, JIX_LONG, JIX_TYP_LONG, l)
JIX_GETTMP_SCALAR(JIX_GettmpULong, JIX_ULONG, JIX_TYP_ULONG, ul)
JIX_GETTMP_SCALAR(JIX_GettmpLong64, JIX_LONG64, JIX_TYP_LONG64, l64)
JIX_GETTMP_SCALAR(JIX_GettmpULong64, JIX_ULONG64, JIX_TYP_ULONG64, ul64)
JIX_GETTMP_SCALAR(JIX_GettmpFloat, float, JIX_TYP_FLOAT, f)
JIX_GETTMP_SCALAR(JIX_GettmpDouble, double, JIX_TYP_DOUBLE, d)
#undef JIX_GETTMP_SCALAR

static JIX_VPTR gettmp_heap(int type, JIX_HVID value) {
  JIX_VPTR v = JIX_Gettmp();
  v->value.hvid = value;
  JIX_HeapIncrRefCount(&v->value.hvid, 1);
  v->type = static_cast<UCHAR>(type);  // typed only once it holds its reference
  return v;
}

JIX_VPTR JIX_GettmpPtr(JIX_HVID value) { return gettmp_heap(JIX_TYP_PTR, value); }
JIX_VPTR JIX_GettmpObjRef(JIX_HVID value) { return gettmp_heap(JIX_TYP_OBJREF, value); }

JIX_VPTR JIX_GettmpJIXString(JIX_STRING *str) {
  JIX_VPTR v = JIX_Gettmp();
  v->value.str = *str;
  JIX_StrDup(&v->value.str, 1);
  v->type = JIX_TYP_STRING;
  v->flags |= JIX_VAR_DYNAMIC;
  return v;
}

JIX_VPTR JIX_GettmpMEMINT(JIX_MEMINT value) {
  if (static_cast<JIX_UMEMINT>(value) < (JIX_UMEMINT{1} << 31)) return JIX_GettmpLong(static_cast<JIX_LONG>(value));
  return JIX_GettmpLong64(value);
}

JIX_VPTR JIX_GettmpFILEINT(JIX_FILEINT value) { return JIX_GettmpMEMINT(value); }

JIX_VPTR JIX_GettmpNULL(void) {
  JIX_VPTR v = JIX_Gettmp();
  v->flags |= JIX_VAR_NULL;
  return v;
}

void JIX_Deltmp(JIX_VPTR v) {
  JIX_Delvar(v);
  give_back(v);
}

int JIX_DeltmpErrstate(JIX_VPTR v, int action, JIX_ERRSTATE *errstate) {
  if (((v->flags & JIX_VAR_DYNAMIC) || type_is_heap(v->type)) && !JIX_DelvarErrstate(v, action, errstate)) return 0;
  give_back(v);
  return 1;
}

void JIX_Freetmp(JIX_VPTR v) { give_back(v); }

void JIX_TmpvarPushLevel(JIX_TMPVAR_NODE *node) {
  ensure_pool();
  tmpvar_push_deferred();
  tmpvar_push_level(node);
}

void JIX_TmpvarPopLevel(JIX_TMPVAR_NODE *target) {
  tmpvar_push_deferred();
  if (tmpvar_pop_level_plain(target)) return;  // (a pushed level implies a made pool)
  ensure_pool();
  bool reported = false;
  clean_up(&g_tmpvar_levels.head, reported);
  while (JIX_TMPVAR_NODE *n = g_tmpvar_levels.pushed) {
    g_tmpvar_levels.pushed = tmpvar_older_level(n);
    g_tmpvar_levels.n_pushed--;
    if (n == target) {
      tmpvar_list_move(n, &g_tmpvar_levels.head);
      return;
    }
    clean_up(n, reported);
  }
}

void JIX_TmpvarRelink(JIX_TMPVAR_NODE *node, JIX_TMPVAR_NODE *after) { tmpvar_relink(node, after); }

int JIX_TmpvarControl(int op) {
  // Releasing an empty level (every frame pop does it) touches nothing; an
  // unmade pool has no links yet and takes the full path.
  if (op == JIX_TMPVAR_CTL_RELEASE && tmpvar_list_is_empty(&g_tmpvar_levels.head)) return 0;
  ensure_pool();
  tmpvar_push_deferred();  // the current level is the newest one's
  int count = 0;
  switch (op) {
    case JIX_TMPVAR_CTL_NFREE:
      for (JIX_TMPVAR_NODE *n = g_tmpvar_levels.free_list; n; n = n->next) count++;
      return count;
    case JIX_TMPVAR_CTL_RELEASE: return release_current(false);
    case JIX_TMPVAR_CTL_NTEMP:
      for_each_in(&g_tmpvar_levels.head, [&](JIX_VPTR v) {
        if (v->flags & JIX_VAR_TEMP) count++;
        return true;
      });
      return count;
    case JIX_TMPVAR_CTL_HELPFREE: return release_current(true);
    default: return 0;
  }
}

void JIX_TmpvarPoolReset(void) { pool_reset(false); }

void JIX_TmpvarForEach(JIX_TMPVAR_FOREACH_FN fn, void *data) {
  if (!g_pool.blocks) return;
  auto call = [&](JIX_VPTR v) { return fn(v, data) != 0; };
  if (!for_each_in(&g_tmpvar_levels.head, call)) return;
  for (JIX_TMPVAR_NODE *lvl = g_tmpvar_levels.pushed; lvl; lvl = tmpvar_older_level(lvl))
    if (!for_each_in(lvl, call)) return;
}

void JIX_TmpvarHelp(void) {
  ensure_pool();
  tmpvar_push_deferred();
  constexpr int kLine = JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST;
  auto level = [&](const char *which, JIX_TMPVAR_NODE *h) {
    // The text prints the level's address as a 32-bit ULONG: its low half.
    JIX_ToutPrintf(kLine, "        %s level: %lx", which, static_cast<JIX_ULONG>(reinterpret_cast<uintptr_t>(h)));
    if (JIX_ToutMoreQuit()) return false;
    return for_each_in(h, [](JIX_VPTR v) {
      help_var_line(v);
      return !JIX_ToutMoreQuit();
    });
  };
  JIX_ToutPrintf(kLine, "Free Temporary Variables: %d/%d", JIX_TmpvarControl(JIX_TMPVAR_CTL_NFREE),
                 kTmpvarBlockNodes * g_pool.n_blocks);
  if (JIX_ToutMoreQuit()) return;
  JIX_ToutPrintf(kLine, "Block Allocation: %d", g_pool.n_blocks);
  if (JIX_ToutMoreQuit()) return;
  JIX_ToutPrintf(kLine, "Pushed Levels: %d", g_tmpvar_levels.n_pushed);
  if (JIX_ToutMoreQuit()) return;
  JIX_ToutPrintf(kLine, "Contents of levels:");
  if (JIX_ToutMoreQuit()) return;
  if (!level("Inner", &g_tmpvar_levels.head)) return;
  for (JIX_TMPVAR_NODE *lvl = g_tmpvar_levels.pushed; lvl; lvl = tmpvar_older_level(lvl))
    if (!level("Nested", lvl)) return;
}

}  // extern "C"

extern "C" {

char *JIX_GetScratch(JIX_VPTR *v, JIX_MEMINT n, JIX_MEMINT elt_len) {
  JIX_VPTR t = JIX_Gettmp();
  t->type = JIX_TYP_BYTE;
  JIX_ARRAY *a;
  try {
    a = JIX_MakeArray(1, &n, t, elt_len);
  } catch (...) {
    JIX_Freetmp(t);
    throw;
  }
  *v = t;
  return reinterpret_cast<char *>(a->data);
}

char *JIX_GetScratchErrstate(JIX_VPTR *v, JIX_MEMINT n, JIX_MEMINT elt_len, int action, JIX_ERRSTATE *errstate) {
  JIX_ERRSTATE local;
  if (!errstate) errstate = &local;
  JIX_VPTR t = JIX_GettmpErrstate(action, errstate);
  *v = t;
  if (!t) return nullptr;
  t->type = JIX_TYP_BYTE;
  JIX_ARRAY *a = JIX_MakeArrayErrstate(1, &n, t, elt_len, 1, action, errstate);
  if (!a) {
    JIX_Freetmp(t);
    *v = nullptr;
    return nullptr;
  }
  return reinterpret_cast<char *>(a->data);
}

char *JIX_GetScratchOnThreshold(char *buf, JIX_MEMINT buf_n, JIX_MEMINT n, JIX_MEMINT elt_len, JIX_VPTR *v) {
  if (n <= buf_n) {
    *v = nullptr;
    return buf;
  }
  return JIX_GetScratch(v, n, elt_len);
}

char *JIX_GetScratchOnThresholdErrstate(char *buf, JIX_MEMINT buf_n, JIX_MEMINT n, JIX_MEMINT elt_len, JIX_VPTR *v,
                                        int action, JIX_ERRSTATE *errstate) {
  if (n <= buf_n) {
    *v = nullptr;
    return buf;
  }
  return JIX_GetScratchErrstate(v, n, elt_len, action, errstate);
}

}  // extern "C"
