// READ with no unit takes its lines from the executive's line reader; the
// host's read-line callback stands in for the keyboard here.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "jix_export.h"
#include "support/statements.hpp"

namespace {

std::deque<std::string> g_lines;
std::vector<std::string> g_prompts;  // the prompt in force at each read

int keyboard(int, int) {
  JIX_RLINE_HOST *h = JIX_RlineHost();
  g_prompts.emplace_back(h->prompt, static_cast<size_t>(h->prompt_len));
  if (g_lines.empty()) return 0;
  std::strcat(h->line, g_lines.front().c_str());
  g_lines.pop_front();
  return 1;
}

class ReadTerminal : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    JIX_UicbRegRlineFromKbrd(keyboard);
    g_prompts.clear();
  }
  void TearDown() override { JIX_UicbRegRlineFromKbrd(nullptr); }
  static std::string session(std::deque<std::string> lines, const char *statements) {
    g_lines = std::move(lines);
    return run(statements);
  }
};

TEST_F(ReadTerminal, ValuesComeFromTheLineReaderWithTheDefaultPrompt) {
  std::string out = session({"1, 2", "3,4"}, "x = lonarr(4) & read, x & print, x");
  EXPECT_EQ(out, "           1           2           3           4\n");
  EXPECT_EQ(g_prompts, (std::vector<std::string>{": ", ": "}));
}

TEST_F(ReadTerminal, NumberThenStringShareOneLine) {
  EXPECT_EQ(session({"5 hello"}, "x = 0 & s = '' & read, x, s & print, x & print, '[' + s + ']'"),
            "       5\n[ hello]\n");
}

TEST_F(ReadTerminal, PromptKeywordAndPromptExpression) {
  session({"7"}, "x = 0 & read, x, prompt='Value? '");
  session({"8"}, "y = 0 & read, 'Enter y: ', y");
  // The prompt expression is written by the statement, and the reader is
  // then asked with an empty prompt.
  EXPECT_EQ(g_prompts, (std::vector<std::string>{"Value? ", ""}));
  EXPECT_EQ(run("print, x, y"), "       7       8\n");
}

TEST_F(ReadTerminal, EndOfInputAndBadTextAreErrors) {
  std::string out = session({}, "x = 0 & read, x");
  EXPECT_NE(out.find("End of file"), std::string::npos) << out;
  out = session({"1 x"}, "x = lonarr(3) & read, x");
  EXPECT_NE(out.find("Input conversion error"), std::string::npos) << out;
}

}  // namespace
