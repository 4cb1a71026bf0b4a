// The registry of message blocks, names to codes, the error traps and the
// session reset of messages.
#include <cstring>

#include "runtime/messages/message.hpp"
#include "runtime/names/rbtree.hpp"

namespace jix {
namespace {

constexpr const char kCoreName[] = "JIX_MBLK_CORE";
constexpr const char kBlockPurpose[] = "message block";
constexpr const char kUserBlockPurpose[] = "user level message block";
constexpr JIX_MEMINT kBlockPoolChunk = 25;

struct Registry {
  JIX_RBTREE *tree = nullptr;
  JIX_LINKNODE_POOL pool{};
  JIX_MBLK *core = nullptr;
  int32_t total = 0;  // the base of the next block
};
Registry g_reg;

// The core block's record is static so that defining it cannot fail or
// recurse through the messages of the services it uses.
JIX_MBLK g_core_record;

void free_user_entries(JIX_MSG_ENTRY *entries, bool user) {
  if (user && entries) JIX_MemFree(entries, kUserBlockPurpose, MSG_RET);
}

bool ensure_tree(int) {
  if (!g_reg.tree) g_reg.tree = builtin_tree(BuiltinTree::MessageBlocks);
  return g_reg.tree != nullptr;
}

}  // namespace

void message_block_pool_counts(JIX_MEMINT *unused, JIX_MEMINT *total) {
  *unused = JIX_LinkNodeFreeLength(&g_reg.pool);
  *total = g_reg.pool.n_nodes;
}

JIX_MBLK *message_core_block() {
  if (g_reg.core) return g_reg.core;
  g_core_record = JIX_MBLK{nullptr, 0, core_message_rows(), JIX_M_CORE_COUNT, 0};
  g_reg.core = &g_core_record;
  g_reg.total = JIX_M_CORE_COUNT;
  return g_reg.core;
}

namespace {

// Names the core block and enters it in the tree. Done when the registry is
// first needed as a registry, so that issuing messages allocates nothing.
bool ensure_registry(int action) {
  message_core_block();
  if (!g_core_record.name) g_core_record.name = JIX_IdentHash(kCoreName, 0, 0, action, nullptr);
  if (!g_core_record.name || !ensure_tree(action)) return false;
  if (!JIX_RBtreeSearch_ID(g_reg.tree, g_core_record.name))
    return JIX_RBtreeInsert_ID(g_reg.tree, g_core_record.name, &g_core_record, nullptr, action, nullptr) != 0;
  return true;
}

}  // namespace

const char *message_block_name(const JIX_MBLK *block) {
  if (!block) return "";
  if (block->name) return block->name->name;
  return block == &g_core_record ? kCoreName : "";
}

JIX_MBLK *message_define_block(const char *name, JIX_MEMINT n, JIX_MSG_ENTRY *entries, bool user, int action) {
  JIX_IDENT *id = ensure_registry(action) ? JIX_IdentHash(name, 0, 0, action, nullptr) : nullptr;
  if (!id) {
    free_user_entries(entries, user);
    return nullptr;
  }
  if (JIX_RBtreeSearch_ID(g_reg.tree, id)) {
    free_user_entries(entries, user);
    JIX_Message(JIX_M_MSGBLK_DUP, action, id->name);
    return nullptr;
  }
  auto *b = static_cast<JIX_MBLK *>(
      JIX_LinkNodeAlloc(&g_reg.pool, kBlockPoolChunk, sizeof(JIX_MBLK), kBlockPurpose, MSG_SUPPRESS, nullptr));
  if (!b || !JIX_RBtreeInsert_ID(g_reg.tree, id, b, nullptr, MSG_SUPPRESS, nullptr)) {
    if (b) JIX_LinkNodeFree(&g_reg.pool, b, sizeof(JIX_MBLK));
    free_user_entries(entries, user);
    JIX_Message(JIX_M_CNTGETMEM, action, kUserBlockPurpose);
    return nullptr;
  }
  *b = JIX_MBLK{id, g_reg.total, entries, n, user ? 1 : 0};
  g_reg.total += static_cast<int32_t>(n);
  return b;
}

int message_name_to_code(JIX_MBLK *block, const char *name, int action) {
  if (!block) block = message_core_block();
  for (JIX_MEMINT i = 0; i < block->n_entries; ++i) {
    const char *entry = block->entries[i].name;
    if (entry && name && std::strcmp(entry, name) == 0) return static_cast<int>(-i);
  }
  if ((action & MSG_ACTION_MASK) != MSG_SUPPRESS)
    JIX_Message(JIX_M_MSGBLK_NOERR, action, message_block_name(block), name ? name : "");
  return 0;
}

// ---- Error traps ----

namespace {
ErrorTrapRecord *g_trap = nullptr;
}

ErrorTrap::ErrorTrap() : record_{g_trap} { g_trap = &record_; }
ErrorTrap::~ErrorTrap() { g_trap = record_.previous; }

}  // namespace jix

using namespace jix;

extern "C" {

JIX_MSG_BLOCK JIX_MessageDefineBlock(const char *name, JIX_MEMINT n, JIX_MSG_ENTRY *entries) {
  return message_define_block(name, n, entries, false, MSG_RET);
}

int JIX_MessageNameToCode(JIX_MSG_BLOCK block, const char *name) {
  return message_name_to_code(block, name, MSG_SUPPRESS);
}

JIX_ERROR_TRAP *JIX_MessageSJE(JIX_ERROR_TRAP *trap) {
  g_trap = trap;
  return trap;
}

JIX_ERROR_TRAP *JIX_MessageGJE(void) { return g_trap; }

void JIX_MessageResetSysvErrorState(void) {
  JIX_MBLK *core = message_core_block();
  error_state_reset(core->entries[0].name, message_block_name(core));
}

void JIX_MessageResetSession(void) {
  JIX_MessageResetSysvErrorState();
  JIX_MBLK *core = message_core_block();
  if (g_reg.tree) {
    // Every block but the core block goes: its tree entry is dropped (a null
    // value) and its record returns to the pool.
    struct Visit {
      static int cb(JIX_IDENT *key, void *value, void *data) {
        auto *b = static_cast<JIX_MBLK *>(value);
        if (b && b != static_cast<JIX_MBLK *>(data)) {
          JIX_RBtreeInsert_ID(g_reg.tree, key, nullptr, nullptr, MSG_RET, nullptr);
          free_user_entries(b->entries, b->user != 0);
          JIX_LinkNodeFree(&g_reg.pool, b, sizeof(JIX_MBLK));
        }
        return 1;
      }
    };
    JIX_RBtreeTraverse_ID(g_reg.tree, core, Visit::cb);
  }
  g_reg.total = static_cast<int32_t>(core->n_entries);
}

}  // extern "C"
