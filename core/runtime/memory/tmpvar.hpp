// The pool of temporary variables: nodes in permanent blocks of 140, a free
// list, the circular list of the current level's checked-out temporaries and
// the stack of pushed levels (one per call frame).
#pragma once

#include <cstring>

#include "jix_export.h"

namespace jix {

constexpr int kTmpvarBlockNodes = 140;

// Blocks the pool holds (0 before the first temporary or pool reset).
int tmpvar_block_count();
// Levels pushed and not yet popped.
int tmpvar_pushed_levels();

// Prints the HELP line of one variable (compiler/help.cpp): the report of a
// temporary left checked out names it.
void help_var_line(JIX_VPTR v);

// Ends a pushed level (node) whose temporaries are still wanted: they join
// the enclosing level, which node holds while the level is current, and the
// level is popped. (JIX_TmpvarPopLevel alone would free them with a report.)
void tmpvar_join_and_pop(JIX_TMPVAR_NODE *node);

// The node of a temporary variable (the variable is the node's first field).
[[gnu::always_inline]] inline JIX_TMPVAR_NODE *tmpvar_node(JIX_VPTR v) {
  return reinterpret_cast<JIX_TMPVAR_NODE *>(v);
}

// ---- Circular lists of nodes ------------------------------------------------

[[gnu::always_inline]] inline void tmpvar_list_make_empty(JIX_TMPVAR_NODE *h) { h->next = h->prev = h; }
[[gnu::always_inline]] inline bool tmpvar_list_is_empty(const JIX_TMPVAR_NODE *h) { return h->next == h; }

// The list steps are forced in line: the interpreter's loop, too large a
// function for the compiler's own choice, calls them on every call and
// return. The links are read into locals before any is written: read back
// through the nodes after a store, they would wait for that store.
[[gnu::always_inline]] inline void tmpvar_list_unlink(JIX_TMPVAR_NODE *n) {
  JIX_TMPVAR_NODE *prev = n->prev, *next = n->next;
  prev->next = next;
  next->prev = prev;
}

[[gnu::always_inline]] inline void tmpvar_list_insert_after(JIX_TMPVAR_NODE *n, JIX_TMPVAR_NODE *after) {
  JIX_TMPVAR_NODE *next = after->next;
  n->next = next;
  n->prev = after;
  next->prev = n;
  after->next = n;
}

// Moves every node of list `from` into the (empty) list headed by `to`.
[[gnu::always_inline]] inline void tmpvar_list_move(JIX_TMPVAR_NODE *from, JIX_TMPVAR_NODE *to) {
  JIX_TMPVAR_NODE *first = from->next, *last = from->prev;
  if (first == from) {
    tmpvar_list_make_empty(to);
    return;
  }
  to->next = first;
  to->prev = last;
  first->prev = to;
  last->next = to;
  tmpvar_list_make_empty(from);
}

// The first 8 bytes of a pushed level node's value link it to the next older
// pushed level.
[[gnu::always_inline]] inline JIX_TMPVAR_NODE *tmpvar_older_level(const JIX_TMPVAR_NODE *n) {
  JIX_TMPVAR_NODE *older;
  std::memcpy(&older, &n->var.value, sizeof older);
  return older;
}
[[gnu::always_inline]] inline void tmpvar_set_older_level(JIX_TMPVAR_NODE *n, JIX_TMPVAR_NODE *older) {
  std::memcpy(&n->var.value, &older, sizeof older);
}

// ---- Levels -------------------------------------------------------------------

// The current level's list of checked-out temporaries, the stack of pushed
// levels and the free nodes. The head has no links until the pool is first
// made.
struct TmpvarLevels {
  JIX_TMPVAR_NODE head{};
  JIX_TMPVAR_NODE *pushed = nullptr;  // newest pushed level
  int n_pushed = 0;
  JIX_TMPVAR_NODE *free_list = nullptr;  // singly linked through next
  JIX_TMPVAR_NODE *deferred = nullptr;   // newest deferred level (see tmpvar_defer_level)
};
extern TmpvarLevels g_tmpvar_levels;

// ---- Taking and giving back -------------------------------------------------

// A free node keeps type UNDEF and flags JIX_VAR_TEMP, so handing it out
// only clears the second flag byte and the value.
[[gnu::always_inline]] inline void tmpvar_make_free(JIX_TMPVAR_NODE *n) {
  n->var.type = JIX_TYP_UNDEF;
  n->var.flags = JIX_VAR_TEMP;
  n->next = g_tmpvar_levels.free_list;
  g_tmpvar_levels.free_list = n;
}

// The first free node into the current level (the free list is not empty).
[[gnu::always_inline]] inline JIX_VPTR tmpvar_take_free() {
  TmpvarLevels &t = g_tmpvar_levels;
  JIX_TMPVAR_NODE *n = t.free_list;
  t.free_list = n->next;
  tmpvar_list_insert_after(n, &t.head);
  n->var.flags2 = 0;
  std::memset(&n->var.value, 0, sizeof n->var.value);
  return &n->var;
}

// JIX_Gettmp and JIX_Freetmp in line, for the interpreter's scalar paths.
[[gnu::always_inline]] inline JIX_VPTR tmpvar_take() {
  if (!g_tmpvar_levels.free_list) [[unlikely]]
    return JIX_Gettmp();
  return tmpvar_take_free();
}
[[gnu::always_inline]] inline void tmpvar_give_back(JIX_VPTR v) {
  JIX_TMPVAR_NODE *n = reinterpret_cast<JIX_TMPVAR_NODE *>(v);
  tmpvar_list_unlink(n);
  tmpvar_make_free(n);
}

// ---- Deferred levels ------------------------------------------------------------
//
// A call that may well make no temporary of its own defers its level: the
// level is not pushed, and what the callee makes joins the current list in
// front of the newest temporary the levels below held at the call (the
// node's mark). Nothing but the frame's own code reaches the temporaries
// below, so they stay where they were, behind the mark, until the level
// ends. A level ends deferred when nothing but the callee's result is left
// in front of the mark. Whatever needs the levels as levels (pushing or
// popping one the usual way, releasing or counting the current level's
// temporaries, HELP) first pushes the deferred ones, oldest first, each
// holding what lies behind its mark. A deferred node has no next link; its
// previous link is the mark and its older-level link the next older
// deferred node.

// Pushes every deferred level (nothing when there is none).
void tmpvar_push_deferred();

[[gnu::always_inline]] inline void tmpvar_defer_level(JIX_TMPVAR_NODE *node) {
  TmpvarLevels &t = g_tmpvar_levels;
  node->next = nullptr;
  node->prev = t.head.next;  // null before the pool is made: nothing lies behind
  tmpvar_set_older_level(node, t.deferred);
  t.deferred = node;
}

// Ends the newest deferred level, node, when it holds nothing but `keep`
// (a temporary, or null); false, having done nothing, otherwise (node is
// not the newest deferred level, or other temporaries are left in it).
[[gnu::always_inline]] inline bool tmpvar_end_deferred(JIX_TMPVAR_NODE *node, JIX_TMPVAR_NODE *keep) {
  TmpvarLevels &t = g_tmpvar_levels;
  if (t.deferred != node) return false;
  JIX_TMPVAR_NODE *const first = t.head.next, *const mark = node->prev;
  if (first != mark && (first != keep || keep->next != mark)) return false;
  t.deferred = tmpvar_older_level(node);
  return true;
}

// JIX_TmpvarPushLevel, JIX_TmpvarPopLevel and JIX_TmpvarRelink for callers
// on the interpreter's call path: the usual cases without a call.
[[gnu::always_inline]] inline void tmpvar_push_level(JIX_TMPVAR_NODE *node) {
  TmpvarLevels &t = g_tmpvar_levels;
  if (!t.head.next || t.deferred) [[unlikely]] {
    JIX_TmpvarPushLevel(node);
    return;
  }
  tmpvar_list_move(&t.head, node);
  tmpvar_set_older_level(node, t.pushed);
  t.pushed = node;
  t.n_pushed++;
}

// The usual end of a call: the level ending holds nothing and node is the
// newest pushed level; false, having done nothing, otherwise.
[[gnu::always_inline]] inline bool tmpvar_pop_level_plain(JIX_TMPVAR_NODE *node) {
  TmpvarLevels &t = g_tmpvar_levels;
  if (!node || t.pushed != node || !tmpvar_list_is_empty(&t.head)) return false;
  t.pushed = tmpvar_older_level(node);
  t.n_pushed--;
  tmpvar_list_move(node, &t.head);
  return true;
}
// Anything else (leftovers to clean up, levels above) takes the full path.
inline void tmpvar_pop_level(JIX_TMPVAR_NODE *node) {
  if (!tmpvar_pop_level_plain(node)) [[unlikely]]
    JIX_TmpvarPopLevel(node);
}

[[gnu::always_inline]] inline void tmpvar_relink(JIX_TMPVAR_NODE *node, JIX_TMPVAR_NODE *after) {
  tmpvar_list_unlink(node);
  tmpvar_list_insert_after(node, after);
}

// Whether the current level holds no temporary (false before the pool is made).
[[gnu::always_inline]] inline bool tmpvar_level_empty() { return tmpvar_list_is_empty(&g_tmpvar_levels.head); }

}  // namespace jix
