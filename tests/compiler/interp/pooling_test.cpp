// Constant pooling in routines compiled from files: equal literals of a
// routine share one embedded constant (OP_CONSTREF to the earlier OP_CONST),
// and the shared constants give the same values as separate ones would.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "compiler/codegen/code.hpp"
#include "compiler/interp/problk.hpp"
#include "jix_export.h"
#include "support/statements.hpp"

namespace {

using jixtest::captured;

size_t count(const std::string &text, const std::string &word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Each line repeats a literal of one type, so that its second and later
// uses are references to the first.
struct Case {
  const char *statement;
  const char *printed;
};
const Case kCases[] = {
    {"print, 7 / 2, 7 mod 3, 2 ^ 10", "       3       1    1024\n"},
    {"print, 1.0 / 3, 1.0 + 1.0", "     0.333333      2.00000\n"},
    {"print, 2.5D * 2.5D", "       6.2500000\n"},
    {"print, 3B + 3B, 300S + 300S", "   6     600\n"},
    {"print, 70000L - 70000L, 40000U + 40000U", "           0   14464\n"},
    {"print, 4000000000UL - 4000000000UL, 5000000000LL + 5000000000LL", "           0           10000000000\n"},
    {"print, 9000000000000000000ULL / 9000000000000000000ULL", "                     1\n"},
    {"print, 'ab' + 'ab', '' + 'x' + ''", "ababx\n"},
    {"print, -0.0 + 0.0, 0.0 - 0.0", "      0.00000      0.00000\n"},
};

class Pooling : public jixtest::StatementTest {};

// A file with a procedure and a main program: every value printed by the
// pooled code equals the one printed by the same statement typed at the
// prompt (never pooled), and the routines really use OP_CONSTREF.
TEST_F(Pooling, FileRoutinesGiveTheValuesOfUnpooledCode) {
  const char *path = "pooling_values_test.pro";
  std::string expected;
  {
    std::ofstream f(path);
    f << "pro pooled_all\n";
    for (const Case &c : kCases) {
      f << "  " << c.statement << "\n";
      expected += c.printed;
    }
    f << "  for i = 0, 4, 2 do print, i\n";
    f << "end\n";
    f << "pooled_all\n";
    f << "for i = 0, 4, 2 do print, i, 2\n";
    f << "end\n";
  }
  expected += "       0\n       2\n       4\n";
  std::string out = run(".run pooling_values_test");
  std::remove(path);
  std::string main_part = "       0       2\n       2       2\n       4       2\n";
  EXPECT_NE(out.find("Compiled module: $MAIN$.\n" + expected + main_part), std::string::npos) << out;

  JIX_IDENT *name = JIX_IdentHash("POOLED_ALL", 0, 0, MSG_LONGJMP, nullptr);
  auto *pro = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(jix::user_procedures(), name));
  ASSERT_NE(pro, nullptr);
  std::string listing = jix::code_disassemble(pro);
  EXPECT_GE(count(listing, "CONSTREF"), 10u) << listing;
  EXPECT_GT(count(jix::code_disassemble(JIX_MainProgram()), "CONSTREF"), 0u);

  // The same statements at the prompt print the same.
  for (const Case &c : kCases) EXPECT_EQ(run(c.statement), c.printed) << c.statement;
}

// Pooling is per routine: a literal of the main program is not shared with
// the procedure compiled before it in the same file, and the procedure's
// references survive later compilations that reuse the pooling trees.
TEST_F(Pooling, ConstantsArePooledWithinOneRoutineOnly) {
  const char *path = "pooling_scope_test.pro";
  {
    std::ofstream f(path);
    f << "pro first_pool\n  print, 41 + 1, 41\nend\n"
      << "pro second_pool\n  print, 41 - 1, 41\nend\n"
      << "first_pool\nsecond_pool\nprint, 41, 41 * 2\nend\n";
  }
  std::string out = run(".run pooling_scope_test");
  std::remove(path);
  EXPECT_NE(out.find("      42      41\n      40      41\n      41      82\n"), std::string::npos) << out;
  for (const char *routine : {"FIRST_POOL", "SECOND_POOL"}) {
    JIX_IDENT *name = JIX_IdentHash(routine, 0, 0, MSG_LONGJMP, nullptr);
    auto *pro = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(jix::user_procedures(), name));
    ASSERT_NE(pro, nullptr) << routine;
    std::string listing = jix::code_disassemble(pro);
    EXPECT_EQ(count(listing, "CONSTREF"), 1u) << routine << "\n" << listing;
  }
  EXPECT_EQ(run("first_pool"), "      42      41\n");
}

}  // namespace
