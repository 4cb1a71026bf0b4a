// COMMON blocks: declared lists, refused extension, conflicts with other
// bindings, the defining routine (never the main program), binding a whole
// block, variable names and indices, and the session reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/common.hpp"
#include "compiler/interp/problk.hpp"
#include "compiler/codegen/symbols.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"
#include "runtime/memory/memory.hpp"
#include "runtime/names/rbtree.hpp"

using namespace jix;

namespace {

JIX_IDENT *ident(const char *name) { return JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr); }

// A saved procedure of that name with the given COMMON declaration.
PROBLK *procedure(const char *name, const char *block, std::vector<JIX_IDENT *> vars) {
  // The record is fetched by name or created, so reusing a name within a test returns the same
  // routine instead of a second one.
  PROBLK *r = JIX_RoutineGetOrCreate(ident(name), user_procedures());
  JIX_RoutineSegmentsResize(r, 256, 256, "test routine", MSG_LONGJMP, nullptr);
  // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
  // returns a value; a failed bind is reported and the caller still gets the record.
  EXPECT_NE(common_block_bind_list(r, ident(block), vars.data(), static_cast<int>(vars.size())), nullptr);
  return r;
}

JIX_SYMBOL *symbol(PROBLK *r, const char *name) {
  return routine_symbol(r, JIX_RoutineLookupVariable(ident(name), r, 0, 0));
}

// Each test gets a fresh routine with code generation open on it. JIX_CommonBlockBindAll takes no
// routine argument, and its symbols turn up in this one.
struct Fixture : ::testing::Test {
  PROBLK *compiling = nullptr;
  void SetUp() override {
    main_program_init();
    compiling = JIX_ProgramDefNew(0, MSG_LONGJMP, nullptr);
    codegen_begin(compiling);
  }
  // Code generation is closed before the record it was opened on is freed.
  void TearDown() override {
    codegen_end();
    program_def_free(compiling);
    // As a session reset does: the blocks, then the routines that bound
    // them (a routine kept would name a freed block, which a later block
    // can take the place of).
    JIX_CommonBlockFreeAll();
    JIX_UserRoutinesFreeAll();
  }
};

using Common = Fixture;

// Names are local to each routine and only position counts. Slots step by 24 per variable: P_FIRST
// has A at 0 and B at 24, so X, first in the other list, lands on 0. A shorter list is accepted,
// while three names against two variables give a null block and an error.
TEST_F(Common, SecondRoutineSharesByPositionAndCannotExtend) {
  PROBLK *first = procedure("P_FIRST", "BLK", {ident("A"), ident("B")});
  JIX_COMMON_BLOCK *b = JIX_CommonBlockGet(ident("BLK"), 0, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->n_vars, 2);
  EXPECT_EQ(symbol(first, "B")->slot, 24u);
  JIX_IDENT *x = ident("X");
  EXPECT_EQ(common_block_bind_list(compiling, ident("BLK"), &x, 1), b);
  EXPECT_EQ(symbol(compiling, "X")->common, b);
  EXPECT_EQ(symbol(compiling, "X")->slot, 0u);  // the block's first variable, A
  JIX_IDENT *three[] = {ident("A"), ident("B"), ident("C")};
  EXPECT_EQ(common_block_bind_list(compiling, ident("BLK"), three, 3), nullptr);
  EXPECT_EQ(error_state_code(), JIX_M_CANT_EXTEND_COMMON);
}

TEST_F(Common, ParameterListedInCommonIsAConflict) {
  uint32_t p = JIX_RoutineLookupVariable(ident("P"), compiling, 1, 1);
  JIX_RoutineAllocVarSlot(p, compiling);  // parameter in slot 0
  compiling->n_params = 1;
  JIX_IDENT *list[] = {ident("P")};
  // Cleared so that the code checked below can only come from this bind, not from an earlier
  // error.
  error_state().fields.code = 0;
  common_block_bind_list(compiling, ident("PBLK"), list, 1);
  EXPECT_EQ(error_state_code(), JIX_M_SYMDEF);
  EXPECT_EQ(symbol(compiling, "P")->common, nullptr);
}

TEST_F(Common, BindAllUsesTheDefinersNames) {
  procedure("P_DEF", "WHOLE", {ident("U"), ident("V")});
  JIX_COMMON_BLOCK *b = JIX_CommonBlockGet(ident("WHOLE"), 0, 0);
  // P_DEF is the definer, so its names U and V appear as symbols in the routine being compiled,
  // which never listed them.
  JIX_CommonBlockBindAll(b);
  EXPECT_EQ(symbol(compiling, "U")->slot, 0u);
  EXPECT_EQ(symbol(compiling, "V")->slot, 24u);
  EXPECT_EQ(symbol(compiling, "V")->common, b);
  JIX_IDENT *names[2];
  JIX_CommonBlockVarNames(b, names);
  EXPECT_STREQ(names[0]->name, "U");
  EXPECT_STREQ(names[1]->name, "V");
  EXPECT_EQ(JIX_CommonBlockVarIndex(b, ident("V")), 1);
  EXPECT_EQ(JIX_CommonBlockVarIndex(b, ident("W")), -1);
}

TEST_F(Common, MainProgramIsNeverTheDefiner) {
  JIX_IDENT *list[] = {ident("M1"), ident("M2")};
  PROBLK *m = JIX_MainProgram();
  // Starts from an empty main program, whose record the fixture does not recreate as it does the
  // compiled routine.
  JIX_RoutineReset(m);
  JIX_COMMON_BLOCK *b = common_block_bind_list(m, ident("MAINONLY"), list, 2);
  ASSERT_NE(b, nullptr);
  // The block exists with two variables, yet has no definer. Binding it whole therefore fails, and
  // its names read as a placeholder.
  EXPECT_EQ(JIX_CommonBlockDefiner(b), 0);
  error_state().fields.code = 0;
  JIX_CommonBlockBindAll(b);
  EXPECT_EQ(error_state_code(), JIX_M_BAD_COMMON);
  JIX_IDENT *names[2];
  JIX_CommonBlockVarNames(b, names);
  EXPECT_STREQ(names[1]->name, "<unknown>");
  // Drops the main program's binding before TearDown frees the block it refers to.
  JIX_RoutineReset(m);
}

TEST_F(Common, RecompiledDefinerIsDroppedFromTheCache) {
  PROBLK *d = procedure("P_CACHE", "CACHED", {ident("K")});
  JIX_COMMON_BLOCK *b = JIX_CommonBlockGet(ident("CACHED"), 0, 0);
  ASSERT_EQ(JIX_CommonBlockDefiner(b), 1);
  EXPECT_EQ(b->definer, d);
  JIX_RoutineReset(d);  // recompiled without the block
  // This call does the recheck: it finds that the cached routine no longer declares the block and
  // clears the field, so the field is read after it.
  EXPECT_EQ(JIX_CommonBlockDefiner(b), 0);
  EXPECT_EQ(b->definer, nullptr);
}

TEST_F(Common, SessionResetFreesBlocksAndTheirValues) {
  // Blocks go first so that the baseline counts none of them.
  JIX_CommonBlockFreeAll();
  JIX_MEMINT before = mem_stats().current;
  JIX_IDENT *list[] = {ident("S")};
  JIX_COMMON_BLOCK *b = common_block_bind_list(compiling, ident("HOLDS"), list, 1);
  ASSERT_NE(b, nullptr);
  b->vars[0].type = JIX_TYP_STRING;
  b->vars[0].flags = JIX_VAR_DYNAMIC;
  JIX_StrStore(&b->vars[0].value.str, "a string that the block owns");
  // Shows that the string was counted; without this, the equality after the reset could hold with
  // nothing freed.
  EXPECT_GT(mem_stats().current, before);
  // TearDown calls this again, so it must also work with no blocks left.
  JIX_CommonBlockFreeAll();
  EXPECT_EQ(mem_stats().current, before);
  EXPECT_EQ(JIX_CommonBlockGet(ident("HOLDS"), 0, 0), nullptr);
  EXPECT_EQ(JIX_RBtreeNumEntries(builtin_tree(BuiltinTree::CommonBlocks)), 0);
}

}  // namespace
