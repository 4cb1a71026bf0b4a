// The wrapper table and the lists of a transaction.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "bml_table.hpp"

namespace {

TEST(BmlTable, WrapperConstructionAndLookups) {
  bml::WrapperTable t;
  ASSERT_EQ(bml::InsertWrapper(t, 20, "CLS", 0, nullptr), 1);
  ASSERT_EQ(bml::InsertWrapper(t, 21, nullptr, 1, "S1"), 1);
  ASSERT_EQ(bml::InsertWrapper(t, 22, "", 2, ""), 1);
  EXPECT_EQ(bml::InsertWrapper(t, 20, "OTHER", 1, "X"), 1);
  EXPECT_STREQ(bml::GetClassName(*bml::FindWrapper(t, 20)), "CLS") << "an existing record is kept";
  bml::CBmlWrapper *w22 = bml::FindWrapper(t, 22);
  EXPECT_EQ(w22->in_process, 1) << "bit 0 of the flag decides";
  EXPECT_EQ(w22->class_name, nullptr) << "empty texts are not copied";
  EXPECT_EQ(bml::FindWrapper(t, 20)->cursor, 8);
  bml::FindWrapper(t, 20)->hvid = 5;
  bml::FindWrapper(t, 21)->hvid = 5;
  EXPECT_EQ(bml::FindWrapperByHeapId(t, "", 5)->cookie, 20);
  EXPECT_EQ(bml::FindWrapperByHeapId(t, "S1", 5)->cookie, 21);
  bml::FindWrapper(t, 20)->hvid = 6;
  EXPECT_EQ(bml::FindWrapperByHeapId(t, nullptr, 5), nullptr) << "never an out-of-process wrapper";
  EXPECT_EQ(bml::FirstCookieOfSession(t, nullptr), 20);
  EXPECT_EQ(bml::FirstCookieOfSession(t, "S1"), 21);
  EXPECT_EQ(bml::FirstCookieOfSession(t, "S2"), 0);
  EXPECT_EQ(bml::SetVariableName(*w22, ""), 0);
  EXPECT_EQ(bml::SetVariableName(*w22, "BML$OBJ$3"), 1);
  w22->hvid = 3;
  bml::ClearVariableName(*w22);
  EXPECT_EQ(w22->object_variable, nullptr);
  EXPECT_EQ(w22->hvid, 0u);
  EXPECT_EQ(bml::EraseWrapper(t, 999), 1);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(bml::EraseWrapper(t, 21), 1);
  EXPECT_EQ(bml::FindWrapper(t, 21), nullptr);
  bml::ClearWrappers(t);
  EXPECT_TRUE(t.empty());
}

TEST(BmlTable, TrackedVariables) {
  bml::CBmlTransaction tr;
  int32_t index = -1;
  EXPECT_EQ(tr.AddTrackedVariable(&index, "", 0, 0, 0, 3, 0), 0);
  EXPECT_EQ(tr.has_entries, 1u) << "set by every addition";
  EXPECT_TRUE(tr.variables.empty());
  const std::string n63(63, 'a'), n64(64, 'b');
  ASSERT_EQ(tr.AddTrackedVariable(&index, n63.c_str(), 1, 0, 1, 3, 4), 1);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(tr.AddTrackedVariable(&index, n64.c_str(), 2, 1, 0, 11, 0), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(tr.variables[0]->name, tr.variables[0]->inline_name) << "63 characters: inline";
  EXPECT_NE(tr.variables[1]->name, tr.variables[1]->inline_name) << "64 characters: owned";
  EXPECT_EQ(std::string(tr.variables[1]->name), n64);
  EXPECT_EQ(tr.variables[1]->minus_one, -1);
  bml::TrackedVariable *e = nullptr;
  int32_t count = 0;
  ASSERT_EQ(tr.TrackedVariableAt(1, &e, &count), 1);
  EXPECT_EQ(e->arg_index, 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(tr.TrackedVariableAt(-1, &e, nullptr), 0);
  EXPECT_EQ(tr.TrackedVariableAt(2, &e, nullptr), 0);
  tr.ClearTransaction();
  EXPECT_EQ(tr.has_entries, 0u);
  EXPECT_EQ(tr.TrackedVariableAt(0, &e, nullptr), 0);
}

TEST(BmlTable, TrackedMemoryKeepsOrder) {
  bml::CBmlTransaction tr;
  void *blocks[4];
  for (void *&b : blocks) {
    b = std::malloc(8);
    ASSERT_EQ(tr.AddTrackedMemory(b, 1), 1);
  }
  EXPECT_EQ(tr.AddTrackedMemory(nullptr, 1), 0);
  EXPECT_EQ(tr.SetTrackedMemoryFlag(blocks[2], 1), 1);
  EXPECT_EQ(tr.GetTrackedMemoryFlag(blocks[2]), 1);
  EXPECT_EQ(tr.GetTrackedMemoryFlag(&tr), 0);
  EXPECT_EQ(tr.SetTrackedMemoryFlag(&tr, 1), 0);
  ASSERT_EQ(tr.RemoveTrackedMemory(blocks[1]), 1);
  EXPECT_EQ(tr.RemoveTrackedMemory(blocks[1]), 0) << "gone";
  ASSERT_EQ(tr.blocks.size(), 3u);
  EXPECT_EQ(tr.blocks[0]->block, blocks[0]);
  EXPECT_EQ(tr.blocks[1]->block, blocks[2]);
  EXPECT_EQ(tr.blocks[2]->block, blocks[3]);
  size_t pos = 9;
  ASSERT_NE(tr.FindTrackedMemory(blocks[3], &pos), nullptr);
  EXPECT_EQ(pos, 2u);
  tr.ClearTransaction();  // frees the rest (checked by the sanitizer build)
  EXPECT_TRUE(tr.blocks.empty());
}

}  // namespace
