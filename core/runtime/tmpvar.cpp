// Temporaries. Taking and returning one moves a few pointers; blocks of 140
// nodes come from permanent memory and are never freed. A free node keeps
// type UNDEFINED and flags JIX_VAR_TEMP, so handing it out only clears the
// second flag byte and the value.
#include "runtime/tmpvar.hpp"

#include <cstring>

#include "runtime/pending_services.hpp"
#include "runtime/types.hpp"

namespace jix {
namespace {

struct TmpBlock {
  TmpBlock *next;
  JIX_TMPVAR_NODE nodes[kTmpvarBlockNodes];
};

struct Pool {
  TmpBlock *blocks = nullptr;  // newest first; the static block is the last
  int n_blocks = 0;
  JIX_TMPVAR_NODE *free_list = nullptr;  // singly linked through next
  JIX_TMPVAR_NODE head{};                // heads the current level's circular list
  JIX_TMPVAR_NODE *pushed = nullptr;     // newest pushed level
  int n_pushed = 0;
};

TmpBlock g_first_block;
Pool g_pool;

const char *const kPurpose = "temporary variables";

void list_make_empty(JIX_TMPVAR_NODE *h) { h->next = h->prev = h; }
bool list_is_empty(const JIX_TMPVAR_NODE *h) { return h->next == h; }

void list_unlink(JIX_TMPVAR_NODE *n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
}

void list_insert_after(JIX_TMPVAR_NODE *n, JIX_TMPVAR_NODE *after) {
  n->next = after->next;
  n->prev = after;
  after->next->prev = n;
  after->next = n;
}

// Moves every node of list `from` into the (empty) list headed by `to`.
void list_move(JIX_TMPVAR_NODE *from, JIX_TMPVAR_NODE *to) {
  if (list_is_empty(from)) {
    list_make_empty(to);
    return;
  }
  to->next = from->next;
  to->prev = from->prev;
  to->next->prev = to;
  to->prev->next = to;
  list_make_empty(from);
}

// The first 8 bytes of a pushed level node's value link it to the next older
// pushed level.
JIX_TMPVAR_NODE *older_level(const JIX_TMPVAR_NODE *n) {
  JIX_TMPVAR_NODE *older;
  std::memcpy(&older, &n->var.value, sizeof older);
  return older;
}
void set_older_level(JIX_TMPVAR_NODE *n, JIX_TMPVAR_NODE *older) { std::memcpy(&n->var.value, &older, sizeof older); }

void make_free(JIX_TMPVAR_NODE *n) {
  n->var.type = JIX_TYP_UNDEF;
  n->var.flags = JIX_VAR_TEMP;
  n->next = g_pool.free_list;
  g_pool.free_list = n;
}

void thread_block(TmpBlock *b) {
  for (int i = kTmpvarBlockNodes - 1; i >= 0; --i) make_free(&b->nodes[i]);
}

void pool_reset() {
  g_pool.free_list = nullptr;
  if (!g_pool.blocks) {
    g_first_block.next = nullptr;
    g_pool.blocks = &g_first_block;
    g_pool.n_blocks = 1;
  }
  for (TmpBlock *b = g_pool.blocks; b; b = b->next) thread_block(b);
  list_make_empty(&g_pool.head);
  g_pool.pushed = nullptr;
  g_pool.n_pushed = 0;
}

// Makes sure the free list has a node; false after reporting a failed growth.
bool ensure_free(int action, JIX_ERRSTATE *errstate) {
  if (g_pool.free_list) return true;
  if (!g_pool.blocks) {
    pool_reset();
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
  if (!g_pool.blocks) pool_reset();
}

JIX_VPTR take(int action, JIX_ERRSTATE *errstate) {
  if (!ensure_free(action, errstate)) return nullptr;
  JIX_TMPVAR_NODE *n = g_pool.free_list;
  g_pool.free_list = n->next;
  list_insert_after(n, &g_pool.head);
  n->var.flags2 = 0;
  std::memset(&n->var.value, 0, sizeof n->var.value);
  return &n->var;
}

void give_back(JIX_VPTR v) {
  JIX_TMPVAR_NODE *n = tmpvar_node(v);
  list_unlink(n);
  make_free(n);
}

// Releases the leftover temporaries of the list headed by h after a level
// ends without them having been freed. The first list of a pop that holds a
// temporary reports it, once. The nodes go back to no list; the next pool
// reset reclaims them.
void clean_up(JIX_TMPVAR_NODE *h, bool &reported) {
  if (list_is_empty(h)) return;
  JIX_TMPVAR_NODE *first = h->next;
  JIX_TMPVAR_NODE *last = h->prev;
  list_make_empty(h);  // detached first, so that a failure below leaves no half list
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

template <class Fn>
bool for_each_in(JIX_TMPVAR_NODE *h, Fn &&fn) {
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
  while (!list_is_empty(&g_pool.head)) {
    JIX_VPTR v = &g_pool.head.next->var;
    if (help) help_var_line(v);
    JIX_Deltmp(v);
    count++;
  }
  return count;
}

}  // namespace

void tmpvar_join_and_pop(JIX_TMPVAR_NODE *node) {
  ensure_pool();
  while (!list_is_empty(&g_pool.head)) {
    JIX_TMPVAR_NODE *n = g_pool.head.next;
    list_unlink(n);
    list_insert_after(n, node);
  }
  JIX_TmpvarPopLevel(node);
}

int tmpvar_block_count() { return g_pool.n_blocks; }
int tmpvar_pushed_levels() { return g_pool.n_pushed; }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_VPTR JIX_Gettmp(void) { return take(MSG_LONGJMP, nullptr); }

JIX_VPTR JIX_GettmpErrstate(int action, JIX_ERRSTATE *errstate) { return take(action, errstate); }

#define JIX_GETTMP_SCALAR(fname, ctype, code, field) \
  JIX_VPTR fname(ctype value) {                       \
    JIX_VPTR v = JIX_Gettmp();                        \
    v->type = code;                                   \
    v->value.field = value;                           \
    return v;                                         \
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
  list_move(&g_pool.head, node);
  set_older_level(node, g_pool.pushed);
  g_pool.pushed = node;
  g_pool.n_pushed++;
}

void JIX_TmpvarPopLevel(JIX_TMPVAR_NODE *target) {
  // The usual end of a call: the level ending holds nothing and the target
  // is the newest pushed level. (A pushed level implies a made pool.)
  if (target && g_pool.pushed == target && list_is_empty(&g_pool.head)) [[likely]] {
    g_pool.pushed = older_level(target);
    g_pool.n_pushed--;
    list_move(target, &g_pool.head);
    return;
  }
  ensure_pool();
  bool reported = false;
  clean_up(&g_pool.head, reported);
  while (JIX_TMPVAR_NODE *n = g_pool.pushed) {
    g_pool.pushed = older_level(n);
    g_pool.n_pushed--;
    if (n == target) {
      list_move(n, &g_pool.head);
      return;
    }
    clean_up(n, reported);
  }
}

void JIX_TmpvarRelink(JIX_TMPVAR_NODE *node, JIX_TMPVAR_NODE *after) {
  list_unlink(node);
  list_insert_after(node, after);
}

int JIX_TmpvarControl(int op) {
  // Releasing an empty level (every frame pop does it) touches nothing; an
  // unmade pool has no links yet and takes the full path.
  if (op == JIX_TMPVAR_CTL_RELEASE && list_is_empty(&g_pool.head)) return 0;
  ensure_pool();
  int count = 0;
  switch (op) {
    case JIX_TMPVAR_CTL_NFREE:
      for (JIX_TMPVAR_NODE *n = g_pool.free_list; n; n = n->next) count++;
      return count;
    case JIX_TMPVAR_CTL_RELEASE:
      return release_current(false);
    case JIX_TMPVAR_CTL_NTEMP:
      for_each_in(&g_pool.head, [&](JIX_VPTR v) {
        if (v->flags & JIX_VAR_TEMP) count++;
        return true;
      });
      return count;
    case JIX_TMPVAR_CTL_HELPFREE:
      return release_current(true);
    default:
      return 0;
  }
}

void JIX_TmpvarPoolReset(void) { pool_reset(); }

void JIX_TmpvarForEach(JIX_TMPVAR_FOREACH_FN fn, void *data) {
  if (!g_pool.blocks) return;
  auto call = [&](JIX_VPTR v) { return fn(v, data) != 0; };
  if (!for_each_in(&g_pool.head, call)) return;
  for (JIX_TMPVAR_NODE *lvl = g_pool.pushed; lvl; lvl = older_level(lvl))
    if (!for_each_in(lvl, call)) return;
}

void JIX_TmpvarHelp(void) {
  ensure_pool();
  constexpr int kLine = JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST;
  auto level = [&](const char *which, JIX_TMPVAR_NODE *h) {
    // The text prints the level's address as a 32-bit ULONG: its low half.
    JIX_ToutPrintf(kLine, "        %s level: %lx", which,
                   static_cast<JIX_ULONG>(reinterpret_cast<uintptr_t>(h)));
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
  JIX_ToutPrintf(kLine, "Pushed Levels: %d", g_pool.n_pushed);
  if (JIX_ToutMoreQuit()) return;
  JIX_ToutPrintf(kLine, "Contents of levels:");
  if (JIX_ToutMoreQuit()) return;
  if (!level("Inner", &g_pool.head)) return;
  for (JIX_TMPVAR_NODE *lvl = g_pool.pushed; lvl; lvl = older_level(lvl))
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
