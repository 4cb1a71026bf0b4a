// Red-black trees inside the core: the tree and node records, the typed
// insert/search/traverse forms of every key kind, the list of all trees, the
// built-in registries made at start-up, and the HELP listing of trees with
// the name-column layout that every HELP listing of names uses.
#pragma once

#include "jix_export.h"

// A key as a node holds it: the value itself, or the pointer for the text,
// identifier and descriptor kinds.
typedef union {
  JIX_IDENT *id;
  JIX_HVID hvid;
  UCHAR uc;
  JIX_INT i;
  JIX_LONG l;
  float f;
  double d;
  const char *str;
  JIX_UINT ui;
  JIX_ULONG ul;
  JIX_LONG64 l64;
  JIX_ULONG64 ul64;
  JIX_PRO_OFFSET off;
  const JIX_STRING *s;
} JIX_RBTREE_KEYVAL;

#define JIX_RBTREE_BLACK 0
#define JIX_RBTREE_RED 1

// A node; its first word is the link of the node pool while it is free.
typedef struct _jix_rbtree_node {
  struct _jix_rbtree_node *left;
  struct _jix_rbtree_node *right;
  JIX_RBTREE_KEYVAL key;
  void *value;
  int32_t color;
} JIX_RBTREE_NODE;

struct _jix_rbtree {
  JIX_RBTREE *next;      // list of all trees, newest first
  JIX_MEMINT n_nodes;    // nodes in use, the head included
  JIX_MEMINT n_entries;  // keys whose value is not null
  char name[JIX_RBTREE_NAME_LEN + 1];
  JIX_RBTREE_KEY kind;
  JIX_RBTREE_NODE *head;  // holds the kind's base key; smaller keys left, larger right
  JIX_RBTREE_NODE nil;    // every empty child; black, its children are itself
};

extern "C" {

// HELP name columns: state points to the current column (a 32-bit count that
// starts at 0). Both return JIX_ToutMoreContinue(), so that they serve as
// traversal callbacks that stop when the user quits paging.
int JIX_HelpPrintNameColumn(JIX_IDENT *ident, void *value, void *state);
int JIX_HelpPrintStringColumn(char *text, void *value, void *state);

// The test procedure RBTREE_ENSURE_FULL: tops both pools up to a full block
// of free records so that leak tests start alike.
void JIX_RBtreeEnsureFull(int argc, JIX_VPTR *argv, char *argk);

}  // extern "C"

namespace jix {

// Records added to the pools at a time: tree records and nodes.
constexpr JIX_MEMINT kRBtreeRecordsPerBlock = 25;
constexpr JIX_MEMINT kRBtreeNodesPerBlock = 250;

// The registries made by JIX_RBtreeInitAll, in their order: (id, name, kind).
#define JIX_RBTREE_BUILTIN_LIST(X) \
  X(CompilerConstants_BYTE, "CompilerConstants_BYTE", JIX_RBTREE_KEY_UCHAR) \
  X(CompilerConstants_INT, "CompilerConstants_INT", JIX_RBTREE_KEY_INT) \
  X(CompilerConstants_LONG, "CompilerConstants_LONG", JIX_RBTREE_KEY_LONG) \
  X(CompilerConstants_FLOAT, "CompilerConstants_FLOAT", JIX_RBTREE_KEY_FLOAT) \
  X(CompilerConstants_DOUBLE, "CompilerConstants_DOUBLE", JIX_RBTREE_KEY_DOUBLE) \
  X(CompilerConstants_STRING, "CompilerConstants_STRING", JIX_RBTREE_KEY_STR) \
  X(CompilerConstants_UINT, "CompilerConstants_UINT", JIX_RBTREE_KEY_UINT) \
  X(CompilerConstants_ULONG, "CompilerConstants_ULONG", JIX_RBTREE_KEY_ULONG) \
  X(CompilerConstants_LONG64, "CompilerConstants_LONG64", JIX_RBTREE_KEY_LONG64) \
  X(CompilerConstants_ULONG64, "CompilerConstants_ULONG64", JIX_RBTREE_KEY_ULONG64) \
  X(CommonBlocks, "CommonBlocks", JIX_RBTREE_KEY_IDENT) \
  X(CompilerSymbolOffsets, "CompilerSymbolOffsets", JIX_RBTREE_KEY_IDENT) \
  X(SharableLibraries, "SharableLibraries", JIX_RBTREE_KEY_IDENT) \
  X(CallExternalAutoGlue, "CallExternalAutoGlue", JIX_RBTREE_KEY_IDENT) \
  X(LoadableModules, "LoadableModules", JIX_RBTREE_KEY_IDENT) \
  X(GlobalStruct, "GlobalStruct", JIX_RBTREE_KEY_IDENT) \
  X(GR1GraphicsDevices, "GR1GraphicsDevices", JIX_RBTREE_KEY_IDENT) \
  X(LoadableGR1GraphicsDevices, "Loadable GR1GraphicsDevices", JIX_RBTREE_KEY_IDENT) \
  X(GR2GraphicsDevices, "GR2GraphicsDevices", JIX_RBTREE_KEY_IDENT) \
  X(HeapVarGCExclude, "HeapVarGCExclude", JIX_RBTREE_KEY_HVID) \
  X(MessageBlocks, "MessageBlocks", JIX_RBTREE_KEY_IDENT) \
  X(Objects, "Objects", JIX_RBTREE_KEY_IDENT) \
  X(ObjectBridgeDefinitions, "Object Bridge Definitions", JIX_RBTREE_KEY_IDENT) \
  X(PathSegmentFiles, "!PATH segment files", JIX_RBTREE_KEY_CISTR) \
  X(ProfilerModules, "Profiler Modules", JIX_RBTREE_KEY_IDENT) \
  X(SystemFunctions, "SystemFunctions", JIX_RBTREE_KEY_IDENT) \
  X(FakeSystemFunctions, "FakeSystemFunctions", JIX_RBTREE_KEY_IDENT) \
  X(SystemProcedures, "SystemProcedures", JIX_RBTREE_KEY_IDENT) \
  X(FakeSystemProcedures, "FakeSystemProcedures", JIX_RBTREE_KEY_IDENT) \
  X(UserFunctions, "UserFunctions", JIX_RBTREE_KEY_IDENT) \
  X(UserProcedures, "UserProcedures", JIX_RBTREE_KEY_IDENT) \
  X(SharedMemorySegments, "Shared Memory Segments", JIX_RBTREE_KEY_IDENT) \
  X(SystemVariables, "SystemVariables", JIX_RBTREE_KEY_IDENT)

enum class BuiltinTree : int {
#define JIX_RBTREE_BUILTIN_ENUM(id, name, kind) id,
  JIX_RBTREE_BUILTIN_LIST(JIX_RBTREE_BUILTIN_ENUM)
#undef JIX_RBTREE_BUILTIN_ENUM
      kCount
};

// A built-in registry, e.g. builtin_tree(BuiltinTree::SystemVariables); the
// registries are made on the first call of this or JIX_RBtreeInitAll.
JIX_RBTREE *builtin_tree(BuiltinTree which);

// The newest tree of the list of all trees (follow next for the others).
JIX_RBTREE *rbtree_list();

// The pools of tree records and nodes, for HELP's counts and the tests.
JIX_LINKNODE_POOL &rbtree_record_pool();
JIX_LINKNODE_POOL &rbtree_node_pool();

// The name HELP prints for a key kind ("identifier", "JIX_LONG", ...).
const char *rbtree_kind_name(JIX_RBTREE_KEY kind);

}  // namespace jix
