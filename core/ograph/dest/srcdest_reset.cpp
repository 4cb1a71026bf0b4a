// The destinations' session-reset registration and the window cursors that a
// session reset frees.
#include "ograph/scene/classes.hpp"

namespace {

// Registered window cursors by name; made by the first registration. No
// window code registers a cursor yet, so the tree stays unmade.
JIX_RBTREE *g_cursors = nullptr;

}  // namespace

extern "C" {

// The destination class keeps no state across a session yet: nothing to
// register.
void JIX_igSrcDestRegisterReset(void) {}

void JIX_WinFreeCursors(void) {
  if (!g_cursors) return;
  JIX_RBtreeClear(g_cursors, nullptr, nullptr);
}

}  // extern "C"
