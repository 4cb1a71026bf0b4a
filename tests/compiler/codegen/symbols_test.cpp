// Routine symbols: the sorted list, lookups that never grow the segment,
// growth of the shared and separate data segments, reuse of free records,
// frame slots and the pooling tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "jix_export.h"
#include "runtime/names/rbtree.hpp"

using namespace jix;

namespace {

JIX_IDENT *ident(const std::string &name) { return JIX_IdentHash(name.c_str(), 0, 0, MSG_LONGJMP, nullptr); }
// The name prefix followed by i; appended piece by piece: g++ 12 at -O3
// reports a false -Wrestrict for "V" + std::to_string(i).
JIX_IDENT *numbered(char prefix, int i) {
  std::string name(1, prefix);
  name += std::to_string(i);
  return ident(name);
}

struct Routine {
  PROBLK *r = JIX_ProgramDefNew(0, MSG_LONGJMP, nullptr);
  ~Routine() { program_def_free(r); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for_each_symbol(r, [&](uint32_t, JIX_SYMBOL *s) { out.push_back(s->name->name); });
    return out;
  }
};

TEST(Symbols, ListStaysSortedWhateverTheInsertionOrder) {
  Routine t;
  const char *order[] = {"M", "B", "Z", "A", "MM", "B_", "A"};
  std::vector<uint32_t> offsets;
  for (const char *n : order) offsets.push_back(JIX_RoutineLookupVariable(ident(n), t.r, 1, 1));
  EXPECT_EQ(t.names(), (std::vector<std::string>{"A", "B", "B_", "M", "MM", "Z"}));
  EXPECT_EQ(offsets[3], offsets[6]);  // A found again
  EXPECT_EQ(t.r->data_len, 6 * 24);
  for (uint32_t off : offsets) EXPECT_GE(off, 24u);
  JIX_SYMBOL *a = routine_symbol(t.r, offsets[3]);
  EXPECT_EQ(a->slot, JIX_SYMBOL_NO_SLOT);
  EXPECT_EQ(a->common, nullptr);
  EXPECT_EQ(JIX_RoutineLookupVariable(ident("NOPE"), t.r, 0, 1), 0u);
}

TEST(Symbols, SharedSegmentDoublesWhenCompilingIntoTheRoutine) {
  Routine t;
  for (int i = 0; i < 40; ++i) emit_op(t.r, OP_POP);
  int n = (kProgramDefBlock - 40) / 24;
  for (int i = 0; i < n; ++i) JIX_RoutineLookupVariable(numbered('V', i), t.r, 1, 1);
  EXPECT_EQ(t.r->code_size, kProgramDefBlock);
  // Looking up an existing name never grows.
  JIX_RoutineLookupVariable(ident("V0"), t.r, 1, 1);
  EXPECT_EQ(t.r->code_size, kProgramDefBlock);
  uint32_t off = JIX_RoutineLookupVariable(ident("ONE_MORE"), t.r, 1, 1);
  EXPECT_EQ(t.r->code_size, 2 * kProgramDefBlock);
  EXPECT_EQ(t.r->data_size, 0);
  EXPECT_STREQ(routine_symbol(t.r, off)->name->name, "ONE_MORE");
  EXPECT_EQ(t.names().size(), static_cast<size_t>(n + 1));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(t.r->code[i], OP_POP);
}

TEST(Symbols, StatementCompilationGrowsBy288Bytes) {
  Routine t;
  int n = kProgramDefBlock / 24;
  for (int i = 0; i < n; ++i) JIX_RoutineLookupVariable(numbered('S', i), t.r, 1, 1);
  UCHAR buffer[64];
  t.r->saved_code_len = t.r->code_len;
  t.r->code = buffer;
  t.r->stmt_capacity = sizeof buffer;
  JIX_RoutineLookupVariable(ident("TYPED"), t.r, 1, 1);
  EXPECT_EQ(t.r->code_size, kProgramDefBlock + 288);
  EXPECT_EQ(t.r->code, buffer);  // the statement buffer stays in use
  EXPECT_EQ(t.r->stmt_capacity, 64);
  t.r->code = t.r->code_block;
  t.r->stmt_capacity = 0;
}

TEST(Symbols, SeparateDataSegmentDoubles) {
  main_program_init();
  PROBLK *m = JIX_MainProgram();
  JIX_RoutineReset(m);
  int32_t before = m->data_size;
  // The code segment keeps the size an earlier main program grew it to.
  const int32_t code_before = m->code_size;
  EXPECT_GE(code_before, kMainSegment);
  for (int i = 0; i <= before / 24; ++i) JIX_RoutineLookupVariable(ident("MV" + std::to_string(i)), m, 1, 1);
  EXPECT_EQ(m->data_size, 2 * before);
  EXPECT_EQ(m->code_size, code_before);
  EXPECT_NE(JIX_RoutineLookupVariable(ident("MV0"), m, 0, 1), 0u);
  JIX_RoutineReset(m);
}

TEST(Symbols, FreeRecordsAreReusedFirst) {
  Routine t;
  uint32_t a = JIX_RoutineLookupVariable(ident("A"), t.r, 1, 1);
  uint32_t b = JIX_RoutineLookupVariable(ident("B"), t.r, 1, 1);
  // Unlink B onto the free list, as deleting a main-level variable does.
  routine_symbol(t.r, a)->next = 0;
  routine_symbol(t.r, b)->next = 0;
  t.r->free_syms = b;
  uint32_t c = JIX_RoutineLookupVariable(ident("C"), t.r, 1, 1);
  EXPECT_EQ(c, b);
  EXPECT_EQ(t.r->free_syms, 0u);
  EXPECT_EQ(t.r->data_len, 48);
  EXPECT_EQ(t.names(), (std::vector<std::string>{"A", "C"}));
}

TEST(Symbols, SlotsAreGivenOnceInOrder) {
  Routine t;
  uint32_t x = JIX_RoutineLookupVariable(ident("X"), t.r, 1, 1);
  uint32_t y = JIX_RoutineLookupVariable(ident("Y"), t.r, 1, 1);
  JIX_RoutineAllocVarSlot(y, t.r);
  JIX_RoutineAllocVarSlot(x, t.r);
  JIX_RoutineAllocVarSlot(y, t.r);
  EXPECT_EQ(routine_symbol(t.r, y)->slot, 0u);
  EXPECT_EQ(routine_symbol(t.r, x)->slot, 24u);
  EXPECT_EQ(t.r->n_vars, 2);
}

TEST(Symbols, PoolingTreeServesTheRoutineBeingCompiled) {
  Routine t;
  codegen_begin(t.r);
  JIX_CompilerResetTables(true);
  uint32_t p = JIX_RoutineLookupVariable(ident("POOLED"), t.r, 1, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(
                JIX_RBtreeSearch_ID(builtin_tree(BuiltinTree::CompilerSymbolOffsets), ident("POOLED"))),
            p);
  EXPECT_EQ(JIX_RoutineLookupVariable(ident("POOLED"), t.r, 0, 1), p);
  Routine other;  // not the routine being compiled: the tree is not used
  EXPECT_EQ(JIX_RoutineLookupVariable(ident("POOLED"), other.r, 0, 1), 0u);
  JIX_CompilerResetTables(false);
  EXPECT_EQ(JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::CompilerSymbolOffsets)), 0);
  codegen_end();
}

// Resetting the tables also forgets the pooled constants of the last
// compilation, whose offsets belong to its code.
TEST(Symbols, ResetTablesEmptiesTheConstantTrees) {
  JIX_RBTREE *longs = builtin_tree(BuiltinTree::CompilerConstants_LONG);
  static const JIX_LONG key = 42;
  JIX_RBtreeInsert(longs, &key, reinterpret_cast<void *>(static_cast<intptr_t>(9)), nullptr, MSG_LONGJMP, nullptr);
  ASSERT_EQ(JIX_RBtreeNumEntries(longs), 1);
  JIX_CompilerResetTables(true);
  EXPECT_EQ(JIX_RBtreeNumEntries(longs), 0);
  EXPECT_TRUE(symbol_pooling());
  JIX_CompilerResetTables(false);
  EXPECT_FALSE(symbol_pooling());
}

}  // namespace
