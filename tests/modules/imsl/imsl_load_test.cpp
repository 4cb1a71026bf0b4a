// Loading and registration, with the module's objects linked in: the
// structures, the message block, the argument counts of every procedure as
// the description file gives them, keywords, the second JIX_Load, stubs.
#include <fstream>
#include <sstream>

#include "imsl_fixture.hpp"

namespace {

using imsltest::Session;

class Load : public Session {};

TEST_F(Load, SparseElementStructures) {
  struct Case {
    const char *name;
    int value_type;
    JIX_MEMINT length;
  };
  const Case cases[] = {{"IMSL_F_SP_ELEM", JIX_TYP_FLOAT, 24},
                        {"IMSL_D_SP_ELEM", JIX_TYP_DOUBLE, 24},
                        {"IMSL_C_SP_ELEM", JIX_TYP_COMPLEX, 24},
                        {"IMSL_Z_SP_ELEM", JIX_TYP_DCOMPLEX, 32}};
  for (const Case &c : cases) {
    JIX_STRUCT_DEF *def = JIX_StructGetNamedDefByStr(c.name);
    ASSERT_NE(def, nullptr) << c.name;
    ASSERT_EQ(def->ntags, 3) << c.name;
    EXPECT_EQ(def->length, c.length) << c.name;
    EXPECT_EQ(def->tags[0].id, JIX_StructTagIdentHash("ROW")) << c.name;
    EXPECT_EQ(def->tags[1].id, JIX_StructTagIdentHash("COL")) << c.name;
    EXPECT_EQ(def->tags[2].id, JIX_StructTagIdentHash("VAL")) << c.name;
    EXPECT_EQ(def->tags[0].var.type, JIX_TYP_LONG64) << c.name;
    EXPECT_EQ(def->tags[1].var.type, JIX_TYP_LONG64) << c.name;
    EXPECT_EQ(def->tags[2].var.type, c.value_type) << c.name;
  }
  EXPECT_EQ(run("a = {IMSL_D_SP_ELEM} & print, tag_names(a)"), run("print, ['ROW', 'COL', 'VAL']"));
}

// Every procedure of the description: one argument too few or too many is
// refused by the interpreter before the module runs; so is a keyword.
TEST_F(Load, ArgumentCountsAgreeWithTheDescription) {
  std::ifstream dlm(JIX_IMSL_DLM_FILE);
  ASSERT_TRUE(dlm.good()) << JIX_IMSL_DLM_FILE;
  std::string line;
  int procedures = 0;
  while (std::getline(dlm, line)) {
    std::istringstream in(line);
    std::string word, name;
    int lo = 0, hi = 0;
    in >> word;
    if (word != "PROCEDURE") continue;
    in >> name >> lo >> hi;
    ++procedures;
    auto call = [&](int n, const std::string &extra) {
      std::string s = name;
      for (int i = 0; i < n; ++i) s += ", u";
      return s + extra;
    };
    imslrec::reset();
    // Both are compile-time refusals (messages -108 and -117).
    const std::string wrong_count = name + ": Incorrect number of arguments.";
    if (lo > 0) {
      EXPECT_NE(run(call(lo - 1, "")).find(wrong_count), std::string::npos) << name << " with " << lo - 1;
    }
    EXPECT_NE(run(call(hi + 1, "")).find(wrong_count), std::string::npos) << name << " with " << hi + 1;
    EXPECT_NE(run(call(lo, ", key=1")).find("Keyword parameters not allowed in call."), std::string::npos)
        << name << " with a keyword";
    EXPECT_TRUE(imslrec::calls().empty()) << name;
  }
  EXPECT_EQ(procedures, 149);
}

TEST_F(Load, DispatcherTakesSevenToNineArguments) {
  run("s = 7LL & x = [1d] & r = dblarr(1) & y = [1d] & z = [1d]");
  for (const char *extra : {"", ", y", ", y, z"}) {
    EXPECT_EQ(error_code(std::string("MATHSTAT_135, 5L, s, x, 1LL, 0, 'ERF', r") + extra), 0) << extra;
    EXPECT_EQ(run("print, s"), run("print, 0LL")) << extra;
  }
}

TEST_F(Load, SecondLoadIsRefused) {
  const std::string out = [] {
    imsltest::captured().clear();
    EXPECT_EQ(JIX_Load(), 0);
    return imsltest::captured();
  }();
  EXPECT_NE(out.find("Attempt to install an existing message block: JIX_MBLK_IMSL."), std::string::npos) << out;
  // The module goes on working with the block it has.
  const std::string refused =
      run("s = 7LL & x = [1d, 2d] & y = dblarr(3) & MATHSTAT_135, 5L, s, x, 3LL, 0, 'ERF', y");
  EXPECT_NE(refused.find("IMSL Error: ERF: argument 2 has fewer elements than the count asks."), std::string::npos)
      << refused;
}

}  // namespace
