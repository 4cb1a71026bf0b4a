// Routine symbols: sorted lookup and insertion, data-segment growth and frame
// slots (see symbols.hpp).
#include "compiler/codegen/symbols.hpp"

#include <cstring>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/codegen/gen_state.hpp"
#include "compiler/interp/problk.hpp"
#include "runtime/names/rbtree.hpp"

namespace jix {

namespace {

constexpr int32_t kSymbolSize = sizeof(JIX_SYMBOL);
constexpr int32_t kStatementDataGrowth = 288;
bool g_pooling = false;

JIX_RBTREE *offsets_tree() { return builtin_tree(BuiltinTree::CompilerSymbolOffsets); }

bool has_room(const PROBLK *r) {
  int64_t want = static_cast<int64_t>(r->data_len) + kSymbolSize;
  if (r->data_size > 0) return want <= r->data_size;
  return own_code_len(r) + want <= r->code_size;
}

// True when a frame on the stack runs r (or is stopped in it, or waits in
// it for a call to return): r's code holds those frames' places and the
// constants the interpreter is using, so it must not move.
bool has_frame(const PROBLK *r) {
  for (const JIX_FRAME *f = current_frame(); f; f = f->caller)
    if (f->routine == r) return true;
  return false;
}

// Enlarges the data segment for one more record; false after reporting
// "Program data area full." (unwinding when report is set). The data of a
// routine that has a frame goes to a segment of its own, so that its code
// stays where it is (a variable made in a running routine through
// SCOPE_VARFETCH or EXECUTE).
bool grow(PROBLK *r, bool report) {
  int64_t code = r->code_size, data = 0;
  if (r->data_size > 0)
    data = 2 * static_cast<int64_t>(r->data_size);
  else if (has_frame(r))
    data = 2 * (static_cast<int64_t>(r->data_len) + kSymbolSize);
  else
    code = compiling_statement(r) ? code + kStatementDataGrowth : 2 * code;
  JIX_ERRSTATE es;
  if (code <= INT32_MAX && data <= INT32_MAX &&
      JIX_RoutineSegmentsResize(r, static_cast<int32_t>(code), static_cast<int32_t>(data),
                                "add new variable to routine", MSG_SUPPRESS, &es))
    return true;
  if (report) JIX_Message(JIX_M_DATSECFUL, MSG_LONGJMP);
  return false;
}

}  // namespace

void JIX_CompilerResetTables(bool on) {
  g_pooling = on;
  JIX_RBtreeClear(offsets_tree(), nullptr, nullptr);
  gen_pooling_restart();
}

bool symbol_pooling() { return g_pooling; }

}  // namespace jix

using namespace jix;

extern "C" {

uint32_t JIX_RoutineLookupVariable(JIX_IDENT *name, PROBLK *r, int create, int report) {
  return routine_lookup_variable_after(name, r, 0, create, report);
}

}  // extern "C"

uint32_t jix::routine_lookup_variable_after(JIX_IDENT *name, PROBLK *r, uint32_t after, int create, int report) {
  bool pooled = g_pooling && r == codegen().routine;
  if (pooled)
    if (void *hit = JIX_RBtreeSearch_ID(offsets_tree(), name))
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hit));
  for (;;) {
    uint32_t prev = after, at = after ? routine_symbol(r, after)->next : r->sym_head;
    while (at != 0) {
      JIX_SYMBOL *s = routine_symbol(r, at);
      int c = s->name == name ? 0 : std::strcmp(s->name->name, name->name);
      if (c == 0) return at;
      if (c > 0) break;
      prev = at;
      at = s->next;
    }
    if (!create) return 0;
    uint32_t off;
    if (r->free_syms != 0) {
      off = r->free_syms;
      r->free_syms = routine_symbol(r, off)->next;
    } else if (has_room(r)) {
      r->data_len += kSymbolSize;
      off = static_cast<uint32_t>(r->data_len);
    } else {
      if (!grow(r, report)) return 0;
      continue;  // the segment moved: walk again
    }
    JIX_SYMBOL *s = routine_symbol(r, off);
    s->name = name;
    s->common = nullptr;
    s->slot = JIX_SYMBOL_NO_SLOT;
    s->next = at;
    if (prev)
      routine_symbol(r, prev)->next = off;
    else
      r->sym_head = off;
    if (pooled)
      JIX_RBtreeInsert_ID(offsets_tree(), name, reinterpret_cast<void *>(uintptr_t{off}), nullptr, MSG_LONGJMP,
                          nullptr);
    return off;
  }
}

extern "C" {

void JIX_RoutineAllocVarSlot(uint32_t symbol, PROBLK *r) {
  JIX_SYMBOL *s = routine_symbol(r, symbol);
  if (s->slot != JIX_SYMBOL_NO_SLOT) return;
  s->common = nullptr;
  s->slot = static_cast<uint32_t>(r->n_vars) * sizeof(JIX_VARIABLE);
  ++r->n_vars;
  // A routine's frames are built with all its slots; making the new slot
  // exist in a frame that is already running is the frame code's part
  // (JIX_MainFrameAddPendingVars, JIX_FrameAltLocal).
}

}  // extern "C"
