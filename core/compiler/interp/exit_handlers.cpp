// The exit-handler list: functions run once at shutdown, newest first.
#include "files/replace_file.hpp"
#include "jix_export.h"
#include "runtime/messages/unwind.hpp"

namespace {

JIX_LINKNODE_POOL g_pool{};
JIX_EXIT_NODE *g_list = nullptr;

constexpr JIX_MEMINT kNodesPerBlock = 10;
constexpr const char kPurpose[] = "exit handler registration";

}  // namespace

static_assert(sizeof(JIX_EXIT_NODE) == 16, "an exit-handler record is 16 bytes");

extern "C" {

JIX_EXIT_NODE *JIX_ExitRegister(JIX_EXIT_HANDLER handler) {
  for (JIX_EXIT_NODE *n = g_list; n; n = n->next)
    if (n->handler == handler) return n;
  auto *node = static_cast<JIX_EXIT_NODE *>(
      JIX_LinkNodeAlloc(&g_pool, kNodesPerBlock, sizeof(JIX_EXIT_NODE), kPurpose, MSG_RET, nullptr));
  if (!node) return nullptr;
  node->handler = handler;
  node->next = g_list;
  g_list = node;
  return node;
}

void JIX_ExitUnregister(JIX_EXIT_HANDLER handler) {
  for (JIX_EXIT_NODE **link = &g_list; *link; link = &(*link)->next) {
    if ((*link)->handler == handler) {
      JIX_EXIT_NODE *node = *link;
      *link = node->next;
      JIX_LinkNodeFree(&g_pool, node, sizeof(JIX_EXIT_NODE));
      return;
    }
  }
}

void JIX_ExitRunHandlers(void) {
  // A handler may register another one; it is taken in the next round.
  // Each handler is its own error trap: an error it raises (a device file
  // that cannot take its last page on a full disk) has been reported where
  // it was raised, and the other handlers still run. Nothing may leave
  // here: this runs from the run-time library's exit too.
  while (JIX_EXIT_NODE *node = g_list) {
    g_list = node->next;
    JIX_EXIT_HANDLER handler = node->handler;
    JIX_LinkNodeFree(&g_pool, node, sizeof(JIX_EXIT_NODE));
    try {
      handler();
    } catch (const jix::MessageUnwind &) {
    }
  }
  // The handlers closed (and put in place) the files that were finished;
  // a new file still unfinished now is given up, the old one staying.
  jix::replace_abandon_all();
}

}  // extern "C"
