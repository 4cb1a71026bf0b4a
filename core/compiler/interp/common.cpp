// COMMON blocks: creation, binding of declared variables, the defining
// routine and the session reset (see common.hpp).
#include "compiler/interp/common.hpp"

#include <cstring>
#include <utility>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "runtime/names/rbtree.hpp"

namespace jix {

namespace {

JIX_RBTREE *blocks() { return builtin_tree(BuiltinTree::CommonBlocks); }

bool binds(PROBLK *r, const JIX_COMMON_BLOCK *b) {
  bool found = false;
  for_each_symbol(r, [&](uint32_t, JIX_SYMBOL *s) { found = found || s->common == b; });
  return found;
}

// Binds the symbol at offset to variable slot of block, or reports the
// conflict when it is bound otherwise.
void bind(PROBLK *r, uint32_t offset, JIX_COMMON_BLOCK *b, uint32_t slot) {
  JIX_SYMBOL *s = routine_symbol(r, offset);
  // A symbol with no slot takes the binding. Repeating the same block and slot is accepted
  // silently, but listing one name twice asks for two slots, so the second is reported and the
  // first binding stays.
  if (s->slot == JIX_SYMBOL_NO_SLOT) {
    s->common = b;
    s->slot = slot;
  } else if (s->common != b || s->slot != slot) {
    JIX_CompileError(JIX_M_SYMDEF, MSG_RET, s->name->name);
  }
}

struct DefinerSearch {
  JIX_COMMON_BLOCK *block;
  PROBLK *found;
};

// Tree callback: 1 goes on to the next routine, 0 stops at the first match. The main program is
// passed over even when it binds the block.
int definer_candidate(JIX_IDENT *, void *value, void *data) {
  auto *search = static_cast<DefinerSearch *>(data);
  auto *r = static_cast<PROBLK *>(value);
  if (r == JIX_MainProgram() || !binds(r, search->block)) return 1;
  search->found = r;
  return 0;
}

// The variables lie in the same allocation as the header, so their dynamic contents must be
// released before the block itself.
void free_block(void *value, void *) {
  auto *b = static_cast<JIX_COMMON_BLOCK *>(value);
  for (int32_t i = 0; i < b->n_vars; ++i)
    if (b->vars[i].flags & JIX_VAR_DYNAMIC) JIX_Delvar(&b->vars[i]);
  JIX_MemFree(b, "COMMON block", MSG_RET);
}

// The (name, slot) pairs of the definer's symbols bound to b.
std::vector<std::pair<JIX_IDENT *, uint32_t>> definer_bindings(JIX_COMMON_BLOCK *b) {
  std::vector<std::pair<JIX_IDENT *, uint32_t>> out;
  // This call also refreshes the definer field, which the scan below then relies on.
  if (!JIX_CommonBlockDefiner(b)) return out;
  for_each_symbol(b->definer, [&](uint32_t, JIX_SYMBOL *s) {
    if (s->common == b) out.emplace_back(s->name, s->slot);
  });
  return out;
}

}  // namespace

JIX_COMMON_BLOCK *common_block_bind_list(PROBLK *r, JIX_IDENT *block_name, JIX_IDENT *const *names, int n) {
  JIX_COMMON_BLOCK *b = JIX_CommonBlockGet(block_name, n, 1);
  if (!b) return nullptr;
  for (int i = 0; i < n; ++i) {
    uint32_t off = JIX_RoutineLookupVariable(names[i], r, 1, 1);
    // The slot is a byte offset, not an index: the third name (i = 2) gets 2 *
    // sizeof(JIX_VARIABLE). A conflict on one name does not stop the rest.
    bind(r, off, b, static_cast<uint32_t>(i) * sizeof(JIX_VARIABLE));
  }
  return b;
}

}  // namespace jix

using namespace jix;

extern "C" {

JIX_COMMON_BLOCK *JIX_CommonBlockGet(JIX_IDENT *name, int count, int create) {
  if (auto *b = static_cast<JIX_COMMON_BLOCK *>(JIX_RBtreeSearch_ID(blocks(), name))) {
    // A block keeps the size it was made with. With 3 variables, a list of 2 gets the block and
    // binds its first two, while a list of 5 is refused. Without create, count is not checked.
    if (create && b->n_vars < count) {
      JIX_CompileError(JIX_M_CANT_EXTEND_COMMON, MSG_RET, name->name);
      return nullptr;
    }
    return b;
  }
  if (!create || count < 0) return nullptr;
  size_t size = sizeof(JIX_COMMON_BLOCK) + sizeof(JIX_VARIABLE) * static_cast<size_t>(count);
  auto *b = static_cast<JIX_COMMON_BLOCK *>(JIX_MemAlloc(size, "COMMON block", MSG_RET));
  if (!b) return nullptr;
  // Zeroing leaves the definer null and the variables without the dynamic flag, so freeing an
  // unused block releases only its own memory.
  std::memset(b, 0, size);
  b->name = name;
  b->vars = reinterpret_cast<JIX_VARIABLE *>(b + 1);
  b->n_vars = count;
  if (!JIX_RBtreeInsert_ID(blocks(), name, b, nullptr, MSG_RET, nullptr)) {
    JIX_MemFree(b, "COMMON block", MSG_RET);
    return nullptr;
  }
  return b;
}

int JIX_CommonBlockDefiner(JIX_COMMON_BLOCK *b) {
  // A cached definer may have been recompiled without the block.
  if (b->definer && binds(b->definer, b)) return 1;
  DefinerSearch search{b, nullptr};
  // Functions are searched only when the walk over the procedures ran to its end without a match.
  if (JIX_RBtreeTraverse_ID(user_procedures(), &search, definer_candidate) != 0)
    JIX_RBtreeTraverse_ID(user_functions(), &search, definer_candidate);
  b->definer = search.found;
  return search.found != nullptr;
}

void JIX_CommonBlockBindAll(JIX_COMMON_BLOCK *b) {
  // The pairs are copied out first, so the lookups below run after the scan of the definer's
  // symbols has ended.
  auto bindings = definer_bindings(b);
  if (bindings.empty()) {
    JIX_CompileError(JIX_M_BAD_COMMON, MSG_RET, b->name->name);
    return;
  }
  PROBLK *r = codegen().routine;
  for (const auto &[name, slot] : bindings) bind(r, JIX_RoutineLookupVariable(name, r, 1, 1), b, slot);
}

void JIX_CommonBlockVarNames(JIX_COMMON_BLOCK *b, JIX_IDENT **names) {
  JIX_IDENT *unknown = JIX_IdentHash("<unknown>", 0, 0, MSG_LONGJMP, nullptr);
  // Slots that no symbol of the definer names keep this placeholder; names must have room for
  // n_vars entries.
  for (int32_t i = 0; i < b->n_vars; ++i) names[i] = unknown;
  for (const auto &[name, slot] : definer_bindings(b)) {
    uint32_t i = slot / sizeof(JIX_VARIABLE);
    if (i < static_cast<uint32_t>(b->n_vars)) names[i] = name;
  }
}

// Identifiers are compared by address, not by spelling. The answer is -1 also when no routine
// defines the block.
int JIX_CommonBlockVarIndex(JIX_COMMON_BLOCK *b, JIX_IDENT *name) {
  for (const auto &[n, slot] : definer_bindings(b))
    if (n == name) return static_cast<int>(slot / sizeof(JIX_VARIABLE));
  return -1;
}

void JIX_CommonBlockFreeAll(void) { JIX_RBtreeClear(blocks(), free_block, nullptr); }

}  // extern "C"
