// The key kinds of the red-black trees as one table of traits: the key's
// type, how a node holds it, its order and its base key, and the per-kind
// operations that the untyped entry points and HELP dispatch through.
#pragma once

#include <cmath>
#include <cstring>
#include <strings.h>

#include "runtime/names/rbtree.hpp"

namespace jix {

inline int sign_of(int v) { return (v > 0) - (v < 0); }

template <typename T> int compare_int(T a, T b) { return (a > b) - (a < b); }

// Floating keys: a NaN is never equal to anything. It sorts after every
// number, so that numbers inserted around NaN keys stay findable, and each
// NaN sorts after every earlier one, so every insertion of a NaN makes a new
// node and a search for a NaN finds nothing.
template <typename T> int compare_real(T a, T b) {
  if (a < b) return -1;
  if (a == b) return 0;
  if (a > b || std::isnan(a)) return 1;
  return -1;  // b is a NaN, a a number
}

inline int compare_ident(JIX_IDENT *a, JIX_IDENT *b) { return a == b ? 0 : sign_of(std::strcmp(a->name, b->name)); }
inline int compare_text(const char *a, const char *b) { return std::strcmp(a, b); }
inline int compare_text_nocase(const char *a, const char *b) { return strcasecmp(a, b); }
inline int compare_string(const JIX_STRING *a, const JIX_STRING *b) { return JIX_StrCmp(a, b); }

// The base key of a kind: what the head of a fresh or cleared tree holds.
JIX_RBTREE_KEYVAL base_key(JIX_RBTREE_KEY kind);
// Interns the empty identifier and the empty string constant, the base keys
// of identifier and JIX_STRING * trees.
void ensure_base_keys();

template <JIX_RBTREE_KEY K> struct KeyKind;

#define JIX_RBTREE_KIND_TRAITS(KIND, TYPE, FIELD, COMPARE) \
  template <> struct KeyKind<KIND> { \
    using type = TYPE; \
    static constexpr JIX_RBTREE_KEY kind = KIND; \
    static type get(const JIX_RBTREE_KEYVAL &k) { return k.FIELD; } \
    static void put(JIX_RBTREE_KEYVAL &k, type v) { \
      k.ul64 = 0; \
      k.FIELD = v; \
    } \
    static int cmp(type a, type b) { return COMPARE(a, b); } \
  };
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_IDENT, JIX_IDENT *, id, compare_ident)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_HVID, JIX_HVID, hvid, compare_int<JIX_HVID>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_UCHAR, UCHAR, uc, compare_int<UCHAR>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_INT, JIX_INT, i, compare_int<JIX_INT>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_LONG, JIX_LONG, l, compare_int<JIX_LONG>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_FLOAT, float, f, compare_real<float>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_DOUBLE, double, d, compare_real<double>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_STR, const char *, str, compare_text)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_CISTR, const char *, str, compare_text_nocase)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_UINT, JIX_UINT, ui, compare_int<JIX_UINT>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_ULONG, JIX_ULONG, ul, compare_int<JIX_ULONG>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_LONG64, JIX_LONG64, l64, compare_int<JIX_LONG64>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_ULONG64, JIX_ULONG64, ul64, compare_int<JIX_ULONG64>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_PRO_OFFSET, JIX_PRO_OFFSET, off, compare_int<JIX_PRO_OFFSET>)
JIX_RBTREE_KIND_TRAITS(JIX_RBTREE_KEY_STRING, const JIX_STRING *, s, compare_string)
#undef JIX_RBTREE_KIND_TRAITS

// The key as a traversal callback receives it: texts as char *.
inline char *callback_key(const char *s) { return const_cast<char *>(s); }
template <typename T> T callback_key(T v) { return v; }

// Calls f(node) for every node with a non-null value in key order (the head's
// left subtree, the head, its right subtree) until f returns false; returns
// false when f stopped the walk.
template <typename F> bool rbtree_walk_from(const JIX_RBTREE *t, const JIX_RBTREE_NODE *n, F &f) {
  if (n == &t->nil) return true;
  if (!rbtree_walk_from(t, n->left, f)) return false;
  if (n->value && !f(n)) return false;
  return rbtree_walk_from(t, n->right, f);
}

template <typename F> bool rbtree_walk(const JIX_RBTREE *t, F f) {
  const JIX_RBTREE_NODE *h = t->head;
  if (!rbtree_walk_from(t, h->left, f)) return false;
  if (h->value && !f(h)) return false;
  return rbtree_walk_from(t, h->right, f);
}

// What the untyped entry points and HELP need of each kind.
struct KindOps {
  JIX_RBTREE_KEY kind;
  const char *help_name;  // "identifier", "JIX_LONG", ...
  int help_type;          // the type whose default format HELP prints a number key with; STRING for texts
  int vector_type;        // the type of JIX_RBtreeKeyVector's result
  int (*insert)(JIX_RBTREE *t, const void *key, void *value, void **old_value, int action, JIX_ERRSTATE *errstate);
  void *(*search)(JIX_RBTREE *t, const void *key);
};

const KindOps &kind_ops(JIX_RBTREE_KEY kind);

}  // namespace jix
