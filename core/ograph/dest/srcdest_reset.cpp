// The destinations' session-reset registration and the window cursors that a
// session reset frees.
#include "ograph/dest/gdest.hpp"
#include "ograph/scene/classes.hpp"

namespace {

// Registered window cursors by name; made by the first registration. No
// window code registers a cursor yet, so the tree stays unmade.
JIX_RBTREE *g_cursors = nullptr;

}  // namespace

extern "C" {

// A session reset destroys the device of every destination; the objects
// themselves survive it.
void JIX_igSrcDestRegisterReset(void) {
  if (JIX_STRUCT_DEF *sdef = JIX_StructDefJIXGRSRCDEST()) JIX_ObjSetSessionResetFunc(sdef, JIX_igSrcDestDestroyDevice);
}

void JIX_WinFreeCursors(void) {
  if (!g_cursors) return;
  JIX_RBtreeClear(g_cursors, nullptr, nullptr);
}

}  // extern "C"
