// Routine symbols. JIX_RoutineLookupVariable and JIX_RoutineAllocVarSlot are
// in jix_compiler.h; the record is JIX_SYMBOL.
//
// A routine's symbols are one list sorted by name (byte-wise over the
// interned upper-case names), linked by symbol offsets from the head in the
// PROBLK; deleted records wait on the routine's free list and are reused
// first. A new symbol is unbound (slot JIX_SYMBOL_NO_SLOT) until it gets a
// frame slot or a COMMON binding.
#pragma once

#include "jix_export.h"

namespace jix {

inline JIX_SYMBOL *routine_symbol(PROBLK *r, uint32_t offset) {
  return reinterpret_cast<JIX_SYMBOL *>(r->data_end - offset);
}

// Calls f(offset, symbol) for every symbol of the routine in name order.
template <class F> void for_each_symbol(PROBLK *r, F f) {
  for (uint32_t at = r->sym_head; at != 0; at = routine_symbol(r, at)->next) f(at, routine_symbol(r, at));
}

// JIX_RoutineLookupVariable with the walk of the sorted list begun after the
// symbol at offset after (0: at the head), which must be one of r's whose
// name sorts before name: a run of names in sorted order, each looked up
// after the one before, walks the list once.
uint32_t routine_lookup_variable_after(JIX_IDENT *name, PROBLK *r, uint32_t after, int create, int report);

// The pooling mode: while on, lookups in the routine being compiled
// consult and fill the CompilerSymbolOffsets tree first. Setting the mode
// empties that tree and the compiler's constant trees.
void JIX_CompilerResetTables(bool on);
bool symbol_pooling();

}  // namespace jix
