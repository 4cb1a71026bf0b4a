// Red-black trees: creation, clearing and freeing, top-down insertion,
// search and in-order traversal for the 15 key kinds, and the built-in
// registries.
//
// Each tree has a head node that holds the kind's base key (the empty name,
// the empty text, zero): keys before it live in the head's left subtree,
// keys after it in the right one, so both subtrees are ordinary red-black
// trees under the head. Insertion is top-down: on the way down every node
// with two red children is split by a colour flip, and a red parent is
// repaired by one or two rotations; nothing is ever deleted, an entry is
// dropped by storing a null value. Records and nodes come from link-node
// pools, so insertion normally costs no allocator call.
#include "runtime/names/rbtree.hpp"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "jix_export.h"
#include "runtime/names/rbtree_kinds.hpp"
#include "runtime/values/types.hpp"

namespace jix {
namespace {

const char *const kTreePurpose = "RB tree initialization";
const char *const kNodePurpose = "RB tree node alloc";

JIX_LINKNODE_POOL g_tree_pool;
JIX_LINKNODE_POOL g_node_pool;
JIX_RBTREE *g_trees;  // the list of all trees, newest first

bool g_builtin_done;
JIX_RBTREE *g_builtin[static_cast<int>(BuiltinTree::kCount)];

JIX_RBTREE_NODE *new_node(int action, JIX_ERRSTATE *errstate) {
  return static_cast<JIX_RBTREE_NODE *>(JIX_LinkNodeAlloc(&g_node_pool, kRBtreeNodesPerBlock,
                                                          sizeof(JIX_RBTREE_NODE), kNodePurpose, action, errstate));
}

void free_node(JIX_RBTREE_NODE *node) { JIX_LinkNodeFree(&g_node_pool, node, sizeof *node); }

void reset(JIX_RBTREE *t) {
  t->n_nodes = 1;
  t->n_entries = 0;
  t->nil.left = t->nil.right = &t->nil;
  t->nil.color = JIX_RBTREE_BLACK;
  t->nil.value = nullptr;
  t->head->key = base_key(t->kind);
  t->head->value = nullptr;
  t->head->color = JIX_RBTREE_BLACK;
  t->head->left = t->head->right = &t->nil;
}

// Returns the nodes of a subtree to the pool, children first, passing each
// non-null value to the callback.
void release(JIX_RBTREE *t, JIX_RBTREE_NODE *n, JIX_RBTREE_CLEAR_CB cb, void *data) {
  if (n == &t->nil) return;
  release(t, n->left, cb, data);
  release(t, n->right, cb, data);
  if (cb && n->value) cb(n->value, data);
  free_node(n);
}

void unlink(JIX_RBTREE *t) {
  for (JIX_RBTREE **p = &g_trees; *p; p = &(*p)->next) {
    if (*p == t) {
      *p = t->next;
      return;
    }
  }
}

// The top-down insertion of one kind; K::cmp orders the sought key against
// a node's key (negative, 0 or positive), which also picks every direction.
template <typename K> class Inserter {
 public:
  using T = typename K::type;

  Inserter(JIX_RBTREE *t, T v) : t_(t), v_(v) {}

  int run(void *value, void **old_value, int action, JIX_ERRSTATE *errstate) {
    JIX_RBTREE_NODE *nil = &t_->nil;
    x_ = p_ = g_ = gg_ = t_->head;
    while (x_ != nil) {
      int c = cmp(x_);
      if (c == 0) return replace(x_, value, old_value);
      gg_ = g_;
      g_ = p_;
      p_ = x_;
      x_ = c < 0 ? x_->left : x_->right;
      if (x_->left->color == JIX_RBTREE_RED && x_->right->color == JIX_RBTREE_RED) split();
    }
    JIX_RBTREE_NODE *n = new_node(action, errstate);
    if (!n) return 0;  // the splits made on the way down left a valid tree
    K::put(n->key, v_);
    n->value = value;
    n->left = n->right = nil;
    (cmp(p_) < 0 ? p_->left : p_->right) = n;
    x_ = n;
    split();
    t_->n_nodes++;
    if (value) t_->n_entries++;
    if (old_value) *old_value = nullptr;
    return 1;
  }

 private:
  int cmp(const JIX_RBTREE_NODE *n) const { return K::cmp(v_, K::get(n->key)); }

  JIX_RBTREE_NODE *&child_toward(JIX_RBTREE_NODE *y) const { return cmp(y) < 0 ? y->left : y->right; }

  int replace(JIX_RBTREE_NODE *n, void *value, void **old_value) {
    void *old = n->value;
    if (!old && value) t_->n_entries++;
    if (old && !value) t_->n_entries--;
    n->value = value;
    if (old_value) *old_value = old;
    return 1;
  }

  // Rotates the child of y on the sought key's side with its own child on
  // that side; returns the node that takes the child's place.
  JIX_RBTREE_NODE *rotate(JIX_RBTREE_NODE *y) {
    JIX_RBTREE_NODE *c = child_toward(y);
    JIX_RBTREE_NODE *gc;
    if (cmp(c) < 0) {
      gc = c->left;
      c->left = gc->right;
      gc->right = c;
    } else {
      gc = c->right;
      c->right = gc->left;
      gc->left = c;
    }
    child_toward(y) = gc;
    return gc;
  }

  void split() {
    x_->color = JIX_RBTREE_RED;
    x_->left->color = JIX_RBTREE_BLACK;
    x_->right->color = JIX_RBTREE_BLACK;
    if (p_->color == JIX_RBTREE_RED) {
      g_->color = JIX_RBTREE_RED;
      if ((cmp(g_) < 0) != (cmp(p_) < 0)) p_ = rotate(g_);
      x_ = rotate(gg_);
      x_->color = JIX_RBTREE_BLACK;
    }
    // Both subtrees of the head are trees of their own: their roots stay
    // black, so a red parent is never a child of the head and the head is
    // never recoloured or rotated.
    t_->head->right->color = JIX_RBTREE_BLACK;
    t_->head->left->color = JIX_RBTREE_BLACK;
    t_->nil.color = JIX_RBTREE_BLACK;
  }

  JIX_RBTREE *t_;
  T v_;
  JIX_RBTREE_NODE *x_ = nullptr, *p_ = nullptr, *g_ = nullptr, *gg_ = nullptr;
};

// A key of another kind than the tree's would be compared as the wrong type.
void check_kind(const JIX_RBTREE *t, JIX_RBTREE_KEY kind) {
  if (t->kind != kind) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "red-black tree used with a key of another kind");
}

}  // namespace

template <typename K>
int rbtree_insert(JIX_RBTREE *t, typename K::type key, void *value, void **old_value, int action,
                  JIX_ERRSTATE *errstate) {
  check_kind(t, K::kind);
  return Inserter<K>(t, key).run(value, old_value, action, errstate);
}

template <typename K> JIX_RBTREE_NODE *rbtree_find(JIX_RBTREE *t, typename K::type key) {
  check_kind(t, K::kind);
  // The walk ends at the nil node; a NaN key, equal to nothing, ends there too.
  for (JIX_RBTREE_NODE *x = t->head; x != &t->nil;) {
    int c = K::cmp(key, K::get(x->key));
    if (c == 0) return x;
    x = c < 0 ? x->left : x->right;
  }
  return nullptr;
}

template <typename K> void *rbtree_search(JIX_RBTREE *t, typename K::type key) {
  JIX_RBTREE_NODE *n = rbtree_find<K>(t, key);
  return n ? n->value : nullptr;
}

namespace {

JIX_IDENT *g_empty_ident;
const JIX_STRING *g_empty_string;

template <typename K>
int insert_untyped(JIX_RBTREE *t, const void *key, void *value, void **old_value, int action,
                   JIX_ERRSTATE *errstate) {
  typename K::type k;
  std::memcpy(&k, key, sizeof k);
  return rbtree_insert<K>(t, k, value, old_value, action, errstate);
}

template <typename K> void *search_untyped(JIX_RBTREE *t, const void *key) {
  typename K::type k;
  std::memcpy(&k, key, sizeof k);
  return rbtree_search<K>(t, k);
}

template <JIX_RBTREE_KEY K> constexpr KindOps ops(const char *help_name, int help_type, int vector_type) {
  return {K, help_name, help_type, vector_type, insert_untyped<KeyKind<K>>, search_untyped<KeyKind<K>>};
}

// Indexed by kind.
constexpr KindOps kKindOps[JIX_RBTREE_KEY_COUNT] = {
    ops<JIX_RBTREE_KEY_IDENT>("identifier", JIX_TYP_STRING, JIX_TYP_STRING),
    ops<JIX_RBTREE_KEY_HVID>("JIX_HVID", JIX_TYP_PTR, JIX_TYP_ULONG),
    ops<JIX_RBTREE_KEY_UCHAR>("UCHAR", JIX_TYP_BYTE, JIX_TYP_BYTE),
    ops<JIX_RBTREE_KEY_INT>("JIX_INT", JIX_TYP_INT, JIX_TYP_INT),
    ops<JIX_RBTREE_KEY_LONG>("JIX_LONG", JIX_TYP_LONG, JIX_TYP_LONG),
    ops<JIX_RBTREE_KEY_FLOAT>("float", JIX_TYP_FLOAT, JIX_TYP_FLOAT),
    ops<JIX_RBTREE_KEY_DOUBLE>("double", JIX_TYP_DOUBLE, JIX_TYP_DOUBLE),
    ops<JIX_RBTREE_KEY_STR>("string", JIX_TYP_STRING, JIX_TYP_STRING),
    ops<JIX_RBTREE_KEY_CISTR>("case insensitive string", JIX_TYP_STRING, JIX_TYP_STRING),
    ops<JIX_RBTREE_KEY_UINT>("JIX_UINT", JIX_TYP_UINT, JIX_TYP_UINT),
    ops<JIX_RBTREE_KEY_ULONG>("JIX_ULONG", JIX_TYP_ULONG, JIX_TYP_ULONG),
    ops<JIX_RBTREE_KEY_LONG64>("JIX_LONG64", JIX_TYP_LONG64, JIX_TYP_LONG64),
    ops<JIX_RBTREE_KEY_ULONG64>("JIX_ULONG64", JIX_TYP_ULONG64, JIX_TYP_ULONG64),
    ops<JIX_RBTREE_KEY_PRO_OFFSET>("JIX_PRO_OFFSET", JIX_TYP_ULONG, JIX_TYP_ULONG),
    ops<JIX_RBTREE_KEY_STRING>("JIX_STRING *", JIX_TYP_STRING, JIX_TYP_STRING),
};

constexpr bool ops_in_kind_order() {
  for (int i = 0; i < JIX_RBTREE_KEY_COUNT; i++)
    if (kKindOps[i].kind != i) return false;
  return true;
}
static_assert(ops_in_kind_order(), "the kind table is indexed by kind");

}  // namespace

const KindOps &kind_ops(JIX_RBTREE_KEY kind) { return kKindOps[kind]; }

const char *rbtree_kind_name(JIX_RBTREE_KEY kind) { return kKindOps[kind].help_name; }

void ensure_base_keys() {
  if (!g_empty_ident) g_empty_ident = JIX_IdentHash("", 0, JIX_IDENT_F_NOCOPY, MSG_EXIT, nullptr);
  if (!g_empty_string) g_empty_string = JIX_StrConstIntern("", 0, 0, MSG_EXIT, nullptr);
}

JIX_RBTREE_KEYVAL base_key(JIX_RBTREE_KEY kind) {
  JIX_RBTREE_KEYVAL k;
  k.ul64 = 0;
  switch (kind) {
    case JIX_RBTREE_KEY_IDENT:
      ensure_base_keys();
      k.id = g_empty_ident;
      break;
    case JIX_RBTREE_KEY_STR:
    case JIX_RBTREE_KEY_CISTR: k.str = ""; break;
    case JIX_RBTREE_KEY_STRING:
      ensure_base_keys();
      k.s = g_empty_string;
      break;
    default: break;  // numbers: zero
  }
  return k;
}

JIX_RBTREE *builtin_tree(BuiltinTree which) {
  JIX_RBtreeInitAll();
  return g_builtin[static_cast<int>(which)];
}

JIX_RBTREE *rbtree_list() { return g_trees; }
JIX_LINKNODE_POOL &rbtree_record_pool() { return g_tree_pool; }
JIX_LINKNODE_POOL &rbtree_node_pool() { return g_node_pool; }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_RBTREE *JIX_RBtreeInit(const char *name, JIX_RBTREE_KEY kind, int action, JIX_ERRSTATE *errstate) {
  if (static_cast<unsigned>(kind) >= JIX_RBTREE_KEY_COUNT) {
    JIX_Message(JIX_M_INTERR, action, "red-black tree with an unknown key kind");
    return nullptr;
  }
  auto *t = static_cast<JIX_RBTREE *>(
      JIX_LinkNodeAlloc(&g_tree_pool, kRBtreeRecordsPerBlock, sizeof(JIX_RBTREE), kTreePurpose, action, errstate));
  if (!t) return nullptr;
  JIX_StrBase_strlcpy(t->name, name ? name : "<UNKNOWN RBtree>", sizeof t->name);
  t->kind = kind;
  t->head = nullptr;
  try {
    t->head = new_node(action, errstate);
  } catch (...) {
    JIX_LinkNodeFree(&g_tree_pool, t, sizeof *t);
    throw;
  }
  if (!t->head) {
    JIX_LinkNodeFree(&g_tree_pool, t, sizeof *t);
    return nullptr;
  }
  reset(t);
  t->next = g_trees;
  g_trees = t;
  return t;
}

void JIX_RBtreeInitAll(void) {
  if (g_builtin_done) return;
  g_builtin_done = true;
  ensure_base_keys();
  int i = 0;
#define JIX_RBTREE_BUILTIN_MAKE(id, name, kind) g_builtin[i++] = JIX_RBtreeInit(name, kind, MSG_EXIT, nullptr);
  JIX_RBTREE_BUILTIN_LIST(JIX_RBTREE_BUILTIN_MAKE)
#undef JIX_RBTREE_BUILTIN_MAKE
}

void JIX_RBtreeClear(JIX_RBTREE *tree, JIX_RBTREE_CLEAR_CB callback, void *data) {
  release(tree, tree->head->left, callback, data);
  release(tree, tree->head->right, callback, data);
  if (callback && tree->head->value) callback(tree->head->value, data);
  reset(tree);
}

void JIX_RBtreeFree(JIX_RBTREE *tree, JIX_RBTREE_CLEAR_CB callback, void *data) {
  unlink(tree);
  JIX_RBtreeClear(tree, callback, data);
  free_node(tree->head);
  JIX_LinkNodeFree(&g_tree_pool, tree, sizeof *tree);
}

int JIX_RBtreeInsert(JIX_RBTREE *tree, const void *key, void *value, void **old_value, int action,
                     JIX_ERRSTATE *errstate) {
  return kind_ops(tree->kind).insert(tree, key, value, old_value, action, errstate);
}

void *JIX_RBtreeSearch(JIX_RBTREE *tree, const void *key) { return kind_ops(tree->kind).search(tree, key); }

void *JIX_RBtreeSearchByName(JIX_RBTREE *tree, const char *name) {
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE | JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  return id ? JIX_RBtreeSearch_ID(tree, id) : nullptr;
}

#define JIX_RBTREE_TYPED_DEF(SUFFIX, KIND) \
  int JIX_RBtreeInsert_##SUFFIX(JIX_RBTREE *tree, KeyKind<KIND>::type key, void *value, void **old_value, \
                                int action, JIX_ERRSTATE *errstate) { \
    return rbtree_insert<KeyKind<KIND>>(tree, key, value, old_value, action, errstate); \
  } \
  void *JIX_RBtreeSearch_##SUFFIX(JIX_RBTREE *tree, KeyKind<KIND>::type key) { \
    return rbtree_search<KeyKind<KIND>>(tree, key); \
  }
JIX_RBTREE_TYPED_DEF(ID, JIX_RBTREE_KEY_IDENT)
JIX_RBTREE_TYPED_DEF(HVID, JIX_RBTREE_KEY_HVID)
JIX_RBTREE_TYPED_DEF(UCHAR, JIX_RBTREE_KEY_UCHAR)
JIX_RBTREE_TYPED_DEF(INT, JIX_RBTREE_KEY_INT)
JIX_RBTREE_TYPED_DEF(LONG, JIX_RBTREE_KEY_LONG)
JIX_RBTREE_TYPED_DEF(FLOAT, JIX_RBTREE_KEY_FLOAT)
JIX_RBTREE_TYPED_DEF(DOUBLE, JIX_RBTREE_KEY_DOUBLE)
JIX_RBTREE_TYPED_DEF(STR, JIX_RBTREE_KEY_STR)
JIX_RBTREE_TYPED_DEF(CISTR, JIX_RBTREE_KEY_CISTR)
JIX_RBTREE_TYPED_DEF(UINT, JIX_RBTREE_KEY_UINT)
JIX_RBTREE_TYPED_DEF(ULONG, JIX_RBTREE_KEY_ULONG)
JIX_RBTREE_TYPED_DEF(LONG64, JIX_RBTREE_KEY_LONG64)
JIX_RBTREE_TYPED_DEF(ULONG64, JIX_RBTREE_KEY_ULONG64)
JIX_RBTREE_TYPED_DEF(PRO_OFFSET, JIX_RBTREE_KEY_PRO_OFFSET)
JIX_RBTREE_TYPED_DEF(STRING, JIX_RBTREE_KEY_STRING)
#undef JIX_RBTREE_TYPED_DEF

#define JIX_RBTREE_TRAVERSE_DEF(SUFFIX, KIND, CB) \
  int JIX_RBtreeTraverse_##SUFFIX(JIX_RBTREE *tree, void *data, CB cb) { \
    check_kind(tree, KIND); \
    int result = 1; \
    rbtree_walk(tree, [&](const JIX_RBTREE_NODE *n) { \
      result = cb(callback_key(KeyKind<KIND>::get(n->key)), n->value, data); \
      return result != 0; \
    }); \
    return result; \
  }
JIX_RBTREE_TRAVERSE_DEF(ID, JIX_RBTREE_KEY_IDENT, JIX_RBTREE_TRAVERSE_ID_CB)
JIX_RBTREE_TRAVERSE_DEF(HVID, JIX_RBTREE_KEY_HVID, JIX_RBTREE_TRAVERSE_HVID_CB)
JIX_RBTREE_TRAVERSE_DEF(INT, JIX_RBTREE_KEY_INT, JIX_RBTREE_TRAVERSE_INT_CB)
JIX_RBTREE_TRAVERSE_DEF(LONG, JIX_RBTREE_KEY_LONG, JIX_RBTREE_TRAVERSE_LONG_CB)
JIX_RBTREE_TRAVERSE_DEF(CISTR, JIX_RBTREE_KEY_CISTR, JIX_RBTREE_TRAVERSE_CISTR_CB)
JIX_RBTREE_TRAVERSE_DEF(PRO_OFFSET, JIX_RBTREE_KEY_PRO_OFFSET, JIX_RBTREE_TRAVERSE_PRO_OFFSET_CB)
#undef JIX_RBTREE_TRAVERSE_DEF

JIX_MEMINT JIX_RBtreeNumEntries(JIX_RBTREE *tree) { return tree->n_entries; }

JIX_VPTR JIX_RBtreeKeyVector(JIX_RBTREE *tree) {
  const KindOps &ops = kind_ops(tree->kind);
  if (tree->n_entries == 0) {
    JIX_VPTR v = JIX_Gettmp();  // zero of the type; for STRING the empty string
    v->type = static_cast<UCHAR>(ops.vector_type);
    return v;
  }
  JIX_VPTR v = nullptr;
  JIX_MEMINT n = tree->n_entries;
  char *data = JIX_MakeTempArray(ops.vector_type, 1, &n, 0, &v);
  JIX_MEMINT i = 0;
  rbtree_walk(tree, [&](const JIX_RBTREE_NODE *node) {
    const JIX_RBTREE_KEYVAL &k = node->key;
    auto *str = reinterpret_cast<JIX_STRING *>(data) + i;
    switch (tree->kind) {
      case JIX_RBTREE_KEY_IDENT: JIX_StrFromIdent(str, k.id); break;
      case JIX_RBTREE_KEY_STR:
      case JIX_RBTREE_KEY_CISTR: JIX_StrStore(str, k.str); break;
      case JIX_RBTREE_KEY_STRING:
        *str = *k.s;
        JIX_StrDup(str, 1);
        break;
      default: {
        // A number in its own type: the first bytes of the key word, which
        // is how a node holds every numeric key.
        size_t size = static_cast<size_t>(type_size(ops.vector_type));
        std::memcpy(data + static_cast<size_t>(i) * size, &k, size);
        break;
      }
    }
    i++;
    return true;
  });
  return v;
}

}  // extern "C"
