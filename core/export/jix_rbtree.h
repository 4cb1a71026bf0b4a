/*
 * Red-black trees: ordered maps from a key of one of 15 kinds to a pointer
 * value. A null value means "no entry"; nodes are never removed one by one,
 * an entry is dropped by storing null. Identifier keys order by name, so a
 * traversal of a registry is alphabetical.
 */
#ifndef JIX_EXPORT_RBTREE_H
#define JIX_EXPORT_RBTREE_H

JIX_BEGIN_DECLS

/* Key kinds; the comment gives the type of the key as the typed forms take it. */
typedef enum {
  JIX_RBTREE_KEY_IDENT = 0,       /* JIX_IDENT *, ordered by name */
  JIX_RBTREE_KEY_HVID = 1,        /* JIX_HVID */
  JIX_RBTREE_KEY_UCHAR = 2,       /* UCHAR */
  JIX_RBTREE_KEY_INT = 3,         /* JIX_INT */
  JIX_RBTREE_KEY_LONG = 4,        /* JIX_LONG */
  JIX_RBTREE_KEY_FLOAT = 5,       /* float */
  JIX_RBTREE_KEY_DOUBLE = 6,      /* double */
  JIX_RBTREE_KEY_STR = 7,         /* const char *, zero-terminated */
  JIX_RBTREE_KEY_CISTR = 8,       /* const char *, compared ignoring case */
  JIX_RBTREE_KEY_UINT = 9,        /* JIX_UINT */
  JIX_RBTREE_KEY_ULONG = 10,      /* JIX_ULONG */
  JIX_RBTREE_KEY_LONG64 = 11,     /* JIX_LONG64 */
  JIX_RBTREE_KEY_ULONG64 = 12,    /* JIX_ULONG64 */
  JIX_RBTREE_KEY_PRO_OFFSET = 13, /* 32-bit code offset */
  JIX_RBTREE_KEY_STRING = 14      /* JIX_STRING * */
} JIX_RBTREE_KEY;
#define JIX_RBTREE_KEY_COUNT 15

/* Longest tree name kept. */
#define JIX_RBTREE_NAME_LEN 30

typedef struct _jix_rbtree JIX_RBTREE;

/* A position in compiled code, the key of the compiler's offset trees. */
typedef JIX_ULONG JIX_PRO_OFFSET;

/* Callback of JIX_RBtreeClear and JIX_RBtreeFree, called with every non-null value. */
typedef void (*JIX_RBTREE_CLEAR_CB)(void *value, void *data);

/* Traversal callbacks of the kinds that have a typed traversal: 0 stops the
   traversal. */
typedef int (*JIX_RBTREE_TRAVERSE_ID_CB)(JIX_IDENT *key, void *value, void *data);
typedef int (*JIX_RBTREE_TRAVERSE_HVID_CB)(JIX_HVID key, void *value, void *data);
typedef int (*JIX_RBTREE_TRAVERSE_INT_CB)(JIX_INT key, void *value, void *data);
typedef int (*JIX_RBTREE_TRAVERSE_LONG_CB)(JIX_LONG key, void *value, void *data);
typedef int (*JIX_RBTREE_TRAVERSE_CISTR_CB)(char *key, void *value, void *data);
typedef int (*JIX_RBTREE_TRAVERSE_PRO_OFFSET_CB)(JIX_PRO_OFFSET key, void *value, void *data);

/* A new empty tree, or null when no record could be had (reported with
   action and errstate). A null name gives "<UNKNOWN RBtree>". */
JIX_EXPORT JIX_RBTREE *JIX_RBtreeInit(const char *name, JIX_RBTREE_KEY kind, int action, JIX_ERRSTATE *errstate);
/* Makes the built-in registries once (later calls do nothing). */
JIX_EXPORT void JIX_RBtreeInitAll(void);
/* Calls callback (when given) with every non-null value and empties the
   tree; JIX_RBtreeFree also unlinks the tree and returns its records. */
JIX_EXPORT void JIX_RBtreeClear(JIX_RBTREE *tree, JIX_RBTREE_CLEAR_CB callback, void *data);
JIX_EXPORT void JIX_RBtreeFree(JIX_RBTREE *tree, JIX_RBTREE_CLEAR_CB callback, void *data);

/* Stores value under key, which points at a key of the tree's kind (a
   JIX_IDENT *, a JIX_LONG, ...); the value it replaces (null for a new key)
   goes to *old_value when old_value is given. 1, or 0 when no node could be
   had. The typed forms take the key by value. */
JIX_EXPORT int JIX_RBtreeInsert(JIX_RBTREE *tree, const void *key, void *value, void **old_value, int action,
                                JIX_ERRSTATE *errstate);
/* The value stored under the key, or null. */
JIX_EXPORT void *JIX_RBtreeSearch(JIX_RBTREE *tree, const void *key);
/* For identifier trees: the name is upper-cased and looked up without being added. */
JIX_EXPORT void *JIX_RBtreeSearchByName(JIX_RBTREE *tree, const char *name);

#define JIX_RBTREE_TYPED_DECL(SUFFIX, TYPE) \
  JIX_EXPORT int JIX_RBtreeInsert_##SUFFIX(JIX_RBTREE *tree, TYPE key, void *value, void **old_value, int action, \
                                           JIX_ERRSTATE *errstate); \
  JIX_EXPORT void *JIX_RBtreeSearch_##SUFFIX(JIX_RBTREE *tree, TYPE key);
JIX_RBTREE_TYPED_DECL(ID, JIX_IDENT *)
JIX_RBTREE_TYPED_DECL(HVID, JIX_HVID)
JIX_RBTREE_TYPED_DECL(UCHAR, UCHAR)
JIX_RBTREE_TYPED_DECL(INT, JIX_INT)
JIX_RBTREE_TYPED_DECL(LONG, JIX_LONG)
JIX_RBTREE_TYPED_DECL(FLOAT, float)
JIX_RBTREE_TYPED_DECL(DOUBLE, double)
JIX_RBTREE_TYPED_DECL(STR, const char *)
JIX_RBTREE_TYPED_DECL(CISTR, const char *)
JIX_RBTREE_TYPED_DECL(UINT, JIX_UINT)
JIX_RBTREE_TYPED_DECL(ULONG, JIX_ULONG)
JIX_RBTREE_TYPED_DECL(LONG64, JIX_LONG64)
JIX_RBTREE_TYPED_DECL(ULONG64, JIX_ULONG64)
JIX_RBTREE_TYPED_DECL(PRO_OFFSET, JIX_PRO_OFFSET)
JIX_RBTREE_TYPED_DECL(STRING, const JIX_STRING *)
#undef JIX_RBTREE_TYPED_DECL

/* Calls cb for every entry in key order; returns 0 when cb stopped it, else
   the last result of cb (1 when nothing was visited). */
JIX_EXPORT int JIX_RBtreeTraverse_ID(JIX_RBTREE *tree, void *data, JIX_RBTREE_TRAVERSE_ID_CB cb);
JIX_EXPORT int JIX_RBtreeTraverse_HVID(JIX_RBTREE *tree, void *data, JIX_RBTREE_TRAVERSE_HVID_CB cb);
JIX_EXPORT int JIX_RBtreeTraverse_INT(JIX_RBTREE *tree, void *data, JIX_RBTREE_TRAVERSE_INT_CB cb);
JIX_EXPORT int JIX_RBtreeTraverse_LONG(JIX_RBTREE *tree, void *data, JIX_RBTREE_TRAVERSE_LONG_CB cb);
JIX_EXPORT int JIX_RBtreeTraverse_CISTR(JIX_RBTREE *tree, void *data, JIX_RBTREE_TRAVERSE_CISTR_CB cb);
JIX_EXPORT int JIX_RBtreeTraverse_PRO_OFFSET(JIX_RBTREE *tree, void *data, JIX_RBTREE_TRAVERSE_PRO_OFFSET_CB cb);

/* Keys whose value is not null. */
JIX_EXPORT JIX_MEMINT JIX_RBtreeNumEntries(JIX_RBTREE *tree);
/* The keys of all entries in key order as a vector temporary of the kind's
   key-vector type (identifiers as non-owning strings of their names, texts as
   owned copies); a tree without entries gives a scalar zero (empty string). */
JIX_EXPORT JIX_VPTR JIX_RBtreeKeyVector(JIX_RBTREE *tree);

/* HELP's listing of the trees: without arguments every tree whose name
   matches pattern (ignoring case; null lists all), else for each STRING
   argument the trees of exactly that name. brief prints the header lines only. */
JIX_EXPORT void JIX_RBtreeHelp(int argc, JIX_VPTR *argv, const char *pattern, int brief);
JIX_EXPORT void JIX_RBtreeHelpInternal(JIX_RBTREE *tree, int brief);

JIX_END_DECLS

#endif /* JIX_EXPORT_RBTREE_H */
