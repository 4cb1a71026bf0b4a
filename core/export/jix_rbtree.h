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

/* Traversal callback of an identifier tree: 0 stops the traversal. */
typedef int (*JIX_RBTREE_TRAVERSE_ID_CB)(JIX_IDENT *key, void *value, void *data);

/* A new empty tree, or null when no record could be had (reported with
   action and errstate). A null name gives "<UNKNOWN RBtree>". */
JIX_EXPORT JIX_RBTREE *JIX_RBtreeInit(const char *name, JIX_RBTREE_KEY kind, int action, JIX_ERRSTATE *errstate);
/* Stores value under key; the value it replaces (null for a new key) goes to
   *old_value when old_value is given. 1, or 0 when no node could be had. */
JIX_EXPORT int JIX_RBtreeInsert_ID(JIX_RBTREE *tree, JIX_IDENT *key, void *value, void **old_value, int action,
                                   JIX_ERRSTATE *errstate);
/* The value stored under key, or null. */
JIX_EXPORT void *JIX_RBtreeSearch_ID(JIX_RBTREE *tree, JIX_IDENT *key);
/* Calls cb for every entry in name order; returns 0 when cb stopped it, else
   the last result of cb (1 when nothing was visited). */
JIX_EXPORT int JIX_RBtreeTraverse_ID(JIX_RBTREE *tree, void *data, JIX_RBTREE_TRAVERSE_ID_CB cb);

JIX_END_DECLS

#endif /* JIX_EXPORT_RBTREE_H */
