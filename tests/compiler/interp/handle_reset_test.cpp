// A session reset frees every handle, the values they hold with them, and
// starts the identifiers again at 1.
#include <gtest/gtest.h>

#include <string>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

using jixtest::StatementTest;

using HandleReset = StatementTest;

TEST_F(HandleReset, ResetFreesHandlesAndTheirValues) {
  run("h = handle_create(value=ptr_new(3))");
  run("k = handle_create(h, value=ptr_new(4))");
  EXPECT_EQ(run("print, k"), "           2\n");
  EXPECT_EQ(JIX_HeapVarNum(), 2);
  run(".reset_session");
  EXPECT_EQ(JIX_HandleLookup(1, 0), nullptr);
  EXPECT_EQ(JIX_HandleLookup(2, 0), nullptr);
  EXPECT_EQ(JIX_HeapVarNum(), 0);
  EXPECT_EQ(run("print, handle_create()"), "           1\n");
}

}  // namespace
