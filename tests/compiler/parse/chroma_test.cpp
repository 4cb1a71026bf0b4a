// The names a host colours: the class of one word and the name lists by
// kind, with the callback's early stop and a search path of program files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

// Asks the host-facing JIX_Chroma calls about names that the tests first put in place: text is
// compiled or run as statements, files are written to a temporary folder, then the class of a word
// or the list of a kind is checked. The names helper turns the callback interface into a vector
// and checks the returned count on the way, so the tests can compare lists with
// JIX_ChromaIDQueryNum.
class Chroma : public jixtest::StatementTest {};

// A negative stop_after collects the whole list. With 5 the callback returns 1 for the first four
// names and 0 for the fifth, which is still kept, so five names come back.
std::vector<std::string> names(int kind, int stop_after = -1) {
  struct Collect {
    std::vector<std::string> names;
    int stop_after;
  } c{{}, stop_after};
  // The lambda captures nothing, so it converts to a plain function pointer; its state has to
  // travel through the context pointer.
  const int calls = JIX_ChromaIDQueryNames(kind, &c, [](void *context, int length, const char *name) -> int {
    auto *c = static_cast<Collect *>(context);
    c->names.emplace_back(name, static_cast<size_t>(length));
    return c->stop_after < 0 || static_cast<int>(c->names.size()) < c->stop_after;
  });
  // The result counts the calls made, including the one that asked to stop.
  EXPECT_EQ(calls, static_cast<int>(c.names.size()));
  return c.names;
}

bool has(const std::vector<std::string> &list, const char *name) {
  for (const std::string &n : list)
    if (n == name) return true;
  return false;
}

TEST_F(Chroma, WordClasses) {
  ASSERT_EQ(jixtest::compile_text("pro chroma_p\nend\nfunction chroma_f\n  return, 1\nend\n"), 0);
  run("chroma_known_var = 3");
  const struct {
    const char *word;
    int type;
  } cases[] = {
      {"IF", 1},       {"ENDWHILE", 1},         {"CONTINUE", 1},
      {"CHROMA_P", 2}, {"CHROMA_F", 3},         {"PRINT", 4},
      {"SIN", 5},      {"CHROMA_KNOWN_VAR", 6}, {"NO_SUCH_WORD_ANYWHERE_QQ", 0},
      {"", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(JIX_ChromaType(c.word), c.type) << c.word;
  // A routine only called so far has no code: it is no compiled routine.
  run("catch, e & if e eq 0 then chroma_never_defined");
  // The catch resumes after the failed call with e nonzero, so the call isn't tried again. The
  // name then has the class of CHROMA_KNOWN_VAR, not the 2 of a compiled procedure.
  EXPECT_EQ(JIX_ChromaType("CHROMA_NEVER_DEFINED"), 6);
  EXPECT_EQ(JIX_ChromaType(std::string(1001, 'A').c_str()), 0);
  EXPECT_EQ(JIX_ChromaType(nullptr), 0);
}

TEST_F(Chroma, ReservedWordsAndRoutineKinds) {
  EXPECT_EQ(JIX_ChromaIDQueryNum(JIX_CHROMA_RESERVED), 43);
  const std::vector<std::string> reserved = names(JIX_CHROMA_RESERVED);
  ASSERT_EQ(reserved.size(), 43u);
  EXPECT_EQ(reserved.front(), "AND");
  EXPECT_TRUE(has(reserved, "FORWARD_FUNCTION"));
  EXPECT_TRUE(has(reserved, "INHERITS"));
  // The order is by character code, where '_' comes after the capital letters.
  EXPECT_TRUE(std::is_sorted(reserved.begin(), reserved.end()));

  ASSERT_EQ(jixtest::compile_text("pro chroma_q\nend\nfunction chroma_g\n  return, 1\nend\n"), 0);
  EXPECT_TRUE(has(names(JIX_CHROMA_UPRO), "CHROMA_Q"));
  EXPECT_FALSE(has(names(JIX_CHROMA_UPRO), "CHROMA_G"));
  EXPECT_TRUE(has(names(JIX_CHROMA_UFUN), "CHROMA_G"));
  EXPECT_EQ(JIX_ChromaIDQueryNum(JIX_CHROMA_UFUN), static_cast<int>(names(JIX_CHROMA_UFUN).size()));

  const std::vector<std::string> pro = names(JIX_CHROMA_SPRO), fun = names(JIX_CHROMA_SFUN);
  EXPECT_TRUE(has(pro, "PRINT"));
  EXPECT_FALSE(has(pro, "SIN"));
  EXPECT_TRUE(has(fun, "SIN"));
  // The static methods of the built-in types are no words of a text.
  for (const std::string &n : fun) EXPECT_EQ(n.find(':'), std::string::npos) << n;
  EXPECT_EQ(JIX_ChromaIDQueryNum(JIX_CHROMA_SFUN), static_cast<int>(fun.size()));
}

TEST_F(Chroma, CallbackStopsTheListAndUnknownKindsAreEmpty) {
  EXPECT_EQ(names(JIX_CHROMA_RESERVED, 5).size(), 5u);
  // Kinds on either side of the known ones give an empty list and a count of 0, not an error.
  for (int kind : {-1, 6, 100}) {
    EXPECT_EQ(JIX_ChromaIDQueryNum(kind), 0) << kind;
    EXPECT_TRUE(names(kind).empty()) << kind;
  }
  EXPECT_EQ(JIX_ChromaIDQueryNames(JIX_CHROMA_RESERVED, nullptr, nullptr), 0);
}

TEST_F(Chroma, ProgramFilesAlongThePath) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/jix_chroma_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir(tmpl), second = dir / "more";
  std::filesystem::create_directory(second);
  for (const std::filesystem::path &file : {dir / "alpha.pro", dir / "Beta.pro", dir / "bad-name.pro",
                                            dir / "notes.txt", second / "alpha.pro", second / "gamma.pro"})
    std::ofstream(file) << "pro x\nend\n";
  run(("!path = '" + dir.string() + ":" + second.string() + "'").c_str());
  // Of the six files three names remain: alpha.pro lies in both folders but is listed once, Beta
  // is put in upper case, and bad-name.pro and notes.txt are left out, one for its hyphen and one
  // for its extension.
  const std::vector<std::string> found = names(JIX_CHROMA_PATH);
  EXPECT_EQ(found, (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
  EXPECT_EQ(JIX_ChromaIDQueryNum(JIX_CHROMA_PATH), 3);
  // An emptied path must show at once in the count, while the files still exist.
  run("!path = ''");
  EXPECT_EQ(JIX_ChromaIDQueryNum(JIX_CHROMA_PATH), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
