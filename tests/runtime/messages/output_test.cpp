/*
 * Checks how text travels from the print calls to the output function on top of a stack, and how
 * wrapped lines reach a unit. The stack tests push a capturing function and read the recorded
 * calls: pieces without a line end wait in a pending line until a flag or other output releases
 * them. The paging tests add units marked as terminals, with a file of keys in place of a
 * keyboard, and count lines and prompts. The last tests write through a control block that carries
 * the current column from call to call, then read the file back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/streams/stdunits.hpp"
#include "jix_export.h"
#include "runtime/messages/output.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/fresh_session.hpp"
#include "support/own_process.hpp"

namespace {

// The tests drive the output stack and the standard units without starting
// the core (the base entry alone, units made for a terminal): the suites run
// in a process of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(ToutStack);
JIX_TEST_SUITE_IN_OWN_PROCESS(ToutTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(PagingTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(PoutTest);
JIX_TEST_SUITE_IN_OWN_PROCESS(Pout);

// What an output function received: one entry per call.
struct Call {
  int flags;
  std::string text;
};
std::vector<Call> g_calls;

void capture(int flags, char *buf, int n) { g_calls.push_back({flags, std::string(buf, static_cast<size_t>(n))}); }
// A second function to tell stack entries apart: the added bit shows in the recorded flags which
// of the two was called, and its address differs when an entry is popped.
void other_capture(int flags, char *buf, int n) { capture(flags | 0x10000, buf, n); }

// The text as a terminal would show it: a line end after calls with flag 4.
std::string shown() {
  std::string s;
  // Only the line end after the text is turned into '\n'; a new-line-first flag that reached the
  // function would not show here.
  for (const Call &c : g_calls) s += c.text + ((c.flags & JIX_TOUT_F_NLPOST) ? "\n" : "");
  return s;
}

// A file whose contents stand for what was typed at the keyboard, or what a
// unit received.
FILE *file_with(const std::string &contents) {
  FILE *f = tmpfile();
  fwrite(contents.data(), 1, contents.size(), f);
  // Back to the start, so that the first read gets the first key.
  rewind(f);
  return f;
}

std::string file_contents(FILE *f) {
  // The file was being written, and a stream must be flushed or repositioned before it can be
  // read.
  fflush(f);
  rewind(f);
  std::string s;
  // An int, so that EOF stays distinct from a byte of value 255.
  int c;
  while ((c = fgetc(f)) != EOF) s += static_cast<char>(c);
  return s;
}

// Each test starts from the base entry alone and leaves it so.
class ToutStack : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    jixtest::pop_outputs();
    JIX_ToutMoreReset();  // a line an earlier test left pending goes
  }
  void TearDown() override { jixtest::pop_outputs(); }
};

class ToutTest : public ToutStack {
 protected:
  void SetUp() override {
    ToutStack::SetUp();
    JIX_ToutPush(capture);
  }
};

// The base entry shows nothing, and text sent to it is not kept for a function pushed later.
TEST_F(ToutStack, NothingIsShownUntilAHostPushes) {
  JIX_Tout(JIX_TOUT_F_NLPOST, "lost", 4);
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "lost %d", 2);
  JIX_ToutPush(capture);
  JIX_Tout(JIX_TOUT_F_NLPOST, "seen", 4);
  EXPECT_EQ(shown(), "seen\n");
}

TEST_F(ToutStack, FourPushesFitTheFifthIsRefused) {
  // The base entry counts as 1, so the pushes return 2 to 5. Another push returns 5 again and
  // changes nothing: the pop still finds other_capture, the fourth one pushed, on top.
  for (int depth = 2; depth <= 5; depth++) EXPECT_EQ(JIX_ToutPush(depth == 5 ? other_capture : capture), depth);
  EXPECT_EQ(JIX_ToutPushEx(capture, 1, 1), 5);
  EXPECT_EQ(JIX_ToutPop(), other_capture);
}

TEST_F(ToutStack, PoppingEntryZeroIsRefused) {
  JIX_ToutPush(capture);
  EXPECT_EQ(JIX_ToutPop(), capture);
  // Null tells that just the base entry is left. It stays in place, as the next push returning 2
  // shows.
  EXPECT_EQ(JIX_ToutPop(), nullptr);
  EXPECT_EQ(JIX_ToutPush(capture), 2);
}

// The second argument of JIX_ToutPushEx marks an entry for removal on error. Both entries pushed
// with 1 go, whatever their third argument is, and "x" arrives at capture with flags 0, without
// the bit other_capture adds.
TEST_F(ToutStack, ErrorPopsEntriesMarkedPopOnError) {
  JIX_ToutPush(capture);
  JIX_ToutPushEx(other_capture, 1, 0);
  JIX_ToutPushEx(other_capture, 1, 1);
  jix::tout_pop_on_error();
  JIX_Tout(0, "x", 1);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].flags, 0);
  // An entry without the flag stops the popping; entry 0 is never popped.
  jix::tout_pop_on_error();
  EXPECT_EQ(JIX_ToutPop(), capture);
  jix::tout_pop_on_error();
  EXPECT_EQ(JIX_ToutPop(), nullptr);
}

// Each call returns the number of characters it added, not the length of the line: 2 and 2 make
// the 4 pending. The function is called once, with the whole line, when the line end comes.
TEST_F(ToutTest, PrintfPiecesBuildOneLine) {
  EXPECT_EQ(JIX_ToutPrintf(0, "%s=", "a"), 2);
  EXPECT_EQ(JIX_ToutPrintf(0, "%d", 42), 2);
  EXPECT_EQ(JIX_ToutPendingLength(), 4);
  EXPECT_TRUE(g_calls.empty());
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, ";");
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].text, "a=42;");
  EXPECT_EQ(g_calls[0].flags, JIX_TOUT_F_NLPOST);
  EXPECT_EQ(JIX_ToutPendingLength(), 0);
}

TEST_F(ToutTest, PendingLineEndsInEachWay) {
  struct Case {
    const char *what;
    void (*then)();
    const char *shown;
  };
  // In the last case "cd" is itself left pending after ending "ab", so it is not among the text
  // shown.
  const Case cases[] = {
      {"flush flag writes without line end", [] { JIX_ToutPrintf(JIX_TOUT_F_FLUSH, "!"); }, "ab!"},
      {"plain output follows the pending text", [] { JIX_Tout(JIX_TOUT_F_NLPOST, "cd", 2); }, "abcd\n"},
      {"new-line flag ends it first", [] { JIX_Tout(JIX_TOUT_F_NLPRE | JIX_TOUT_F_NLPOST, "cd", 2); }, "ab\ncd\n"},
      {"printf with new-line flag ends it first", [] { JIX_ToutPrintf(JIX_TOUT_F_NLPRE, "cd"); }, "ab\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    JIX_ToutMoreReset();  // empties the pending line
    JIX_ToutPrintf(0, "ab");
    c.then();
    EXPECT_EQ(shown(), c.shown);
  }
}

// Four calls leave two records. The third has neither text nor a line end and is not passed on;
// the fourth goes to the base entry and so bypasses capture.
TEST_F(ToutTest, FlagsReachTheOutputFunction) {
  JIX_TEST_IN_OWN_PROCESS();
  JIX_Tout(JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST, "err", 3);
  JIX_Tout(JIX_TOUT_F_NLPOST, nullptr, 0);  // an empty line still ends
  JIX_Tout(0, "", 0);                       // nothing at all
  JIX_Tout(JIX_TOUT_F_BASE | JIX_TOUT_F_NLPOST, "to entry 0", 10);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].flags, JIX_TOUT_F_STDERR | JIX_TOUT_F_NLPOST);
  EXPECT_EQ(g_calls[1].text, "");
}

// The second call has room for 12767 of its 20000 characters and returns that number. The "y"
// finds no room, but its flag still sends the full line out.
TEST_F(ToutTest, PendingLineHoldsAtMost32767Bytes) {
  std::string big(20000, 'x');
  EXPECT_EQ(JIX_ToutPrintf(0, "%s", big.c_str()), 20000);
  EXPECT_EQ(JIX_ToutPrintf(0, "%s", big.c_str()), 32767 - 20000);
  EXPECT_EQ(JIX_ToutPendingLength(), 32767);
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "y");
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].text.size(), 32767u);
}

// ---- Paging -------------------------------------------------------------------

// Standard input and output as terminals: the keys come from a file.
class PagingTest : public ToutTest {
 protected:
  jixtest::KeepTerminalSize terminal_size_;
  void SetUp() override {
    ToutTest::SetUp();
    jix::term_set_size(24, 80);
  }
  void TearDown() override {
    // NeverPagedWithoutAllConditions sets this to 0, and later tests need paging on.
    jix::tout_sysv_more() = 1;
    ToutTest::TearDown();
  }
  // Pageable output asks for a key when these units are terminals, so all three get the flag
  // although they are plain files. When the keys run out, the prompt meets the end of the file.
  void terminal(const std::string &keys) {
    jix::unit_attach(jix::kUnitStdin, "<stdin>", file_with(keys), jix::kUnitTty, 0);
    jix::unit_attach(jix::kUnitStdout, "<stdout>", tmpfile(), jix::kUnitTty, 0);
    jix::unit_attach(jix::kUnitStderr, "<stderr>", tmpfile(), jix::kUnitTty, 0);
  }
  // Writes numbered pageable lines until the listing says stop; returns how many.
  int listing(int n) {
    // Clears the row count and any earlier quit; without it a listing after a "q" would stop
    // before its first line.
    JIX_ToutMoreReset();
    int i = 0;
    for (; i < n && JIX_ToutMoreContinue(); i++) JIX_ToutPrintf(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "line %d", i);
    return i;
  }
  int lines_shown() const {
    int n = 0;
    // Counts what reached the output function, so a line written after a quit but dropped is not
    // included. The search is tied to the start of the text.
    for (const Call &c : g_calls) n += c.text.rfind("line ", 0) == 0;
    return n;
  }
  int prompts() const {
    int n = 0;
    for (const Call &c : g_calls)
      n += c.text.find("< Press Spacebar to continue, ? for help >") != std::string::npos;
    return n;
  }
};

TEST_F(PagingTest, QuitAfterTheFirstPageStopsTheListing) {
  terminal("q");
  listing(30);
  EXPECT_EQ(lines_shown(), 21);  // 24 rows less 3
  EXPECT_EQ(prompts(), 1);
  EXPECT_EQ(JIX_ToutMoreQuit(), 1);
  // Further pageable output of the listing is dropped; other output is not.
  JIX_Tout(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "line dropped", 12);
  JIX_Tout(JIX_TOUT_F_NLPOST, "plain", 5);
  EXPECT_EQ(lines_shown(), 21);
  EXPECT_EQ(g_calls.back().text, "plain");
  // The next listing starts afresh.
  g_calls.clear();
  // Five lines fit on a page, so no key is needed and the empty input is never asked for one.
  terminal("");
  EXPECT_EQ(listing(5), 5);
}

TEST_F(PagingTest, AnswersMoveOnByPageOrLine) {
  struct Case {
    const char *keys;
    int shown;  // lines of a 50-line listing
    int prompts;
  };
  // A page is 21 lines. A space adds another page (21 + 21 = 42), and a line feed or carriage
  // return adds one line (21 + 3 = 24 after three). An unknown key shows no more lines but asks
  // again, and the end of the input acts like a quit.
  for (const Case &c :
       {Case{" q", 42, 2}, Case{"\nq", 22, 2}, Case{"\r\r\rq", 24, 4}, Case{"zq", 21, 2}, Case{"", 21, 1}}) {
    SCOPED_TRACE(c.keys);
    g_calls.clear();
    terminal(c.keys);
    listing(50);
    EXPECT_EQ(lines_shown(), c.shown);
    EXPECT_EQ(prompts(), c.prompts);
  }
}

TEST_F(PagingTest, PromptIndentFollowsTerminalWidth) {
  struct Case {
    int columns, indent;
  };
  // The prompt has 42 characters and is centred: (80 - 42) / 2 = 19. The indent is held between 1
  // and 64, so 300 columns give 64 and not 129, and a terminal narrower than the prompt still gets
  // 1.
  for (const Case &c : {Case{80, 19}, Case{170, 64}, Case{300, 64}, Case{45, 1}, Case{20, 1}}) {
    SCOPED_TRACE(c.columns);
    g_calls.clear();
    jix::term_set_size(24, c.columns);
    terminal("q");
    // Returns 0 for quit and, as the next test shows, 1 to go on.
    EXPECT_EQ(jix::tout_more_prompt(capture, JIX_TOUT_F_STDERR), 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].text,
              std::string(static_cast<size_t>(c.indent), ' ') + "< Press Spacebar to continue, ? for help >");
    EXPECT_EQ(g_calls[0].flags, JIX_TOUT_F_STDERR);
    // The prompt is erased by overwriting: back to the first column, as many blanks as indent and
    // prompt took, and back again, so the next line starts on a clean row.
    EXPECT_EQ(g_calls[1].text, "\r" + std::string(static_cast<size_t>(c.indent) + 42, ' ') + "\r");
  }
}

TEST_F(PagingTest, HelpKeyListsTheKeysAndAsksAgain) {
  terminal("? ");
  EXPECT_EQ(jix::tout_more_prompt(capture, 0), 1);
  EXPECT_EQ(prompts(), 2);
  std::string s = shown();
  EXPECT_NE(s.find("<space>\t\tDisplay next page of text.\n<return>\tDisplay next line of text.\nq or Q\t\tQuit\n"
                   "h, H, or ?\tDisplay this message.\n"),
            std::string::npos);
}

TEST_F(PagingTest, LongLinesCountByTerminalWidth) {
  terminal("q");
  JIX_ToutMoreReset();
  std::string wide(200, 'w');  // three rows at 80 columns
  // Seven lines of three rows fill the 21 rows of a page exactly. A full page does not prompt by
  // itself; the next pageable line does.
  for (int i = 0; i < 7; i++) JIX_Tout(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, wide.c_str(), 200);
  EXPECT_EQ(prompts(), 0);
  JIX_Tout(JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "x", 1);
  EXPECT_EQ(prompts(), 1);
}

TEST_F(PagingTest, FormFeedBreaksThePage) {
  terminal(" ");
  JIX_ToutMoreReset();
  JIX_Tout(JIX_TOUT_F_MORE | JIX_TOUT_F_FORMFEED | JIX_TOUT_F_NLPOST, "one\n\ftwo", 8);
  // The text is split at the form feed into the part before, a visible "^L", the prompt, its
  // erasure and the part after. The line-end flag belongs to the whole text, so it comes with the
  // last part and not the first.
  ASSERT_GE(g_calls.size(), 5u);
  EXPECT_EQ(g_calls[0].text, "one\n");
  EXPECT_EQ(g_calls[0].flags & JIX_TOUT_F_NLPOST, 0);
  EXPECT_EQ(g_calls[1].text, "^L");
  EXPECT_NE(g_calls[2].text.find("< Press Spacebar"), std::string::npos);
  EXPECT_EQ(g_calls.back().text, "two");
  EXPECT_NE(g_calls.back().flags & JIX_TOUT_F_NLPOST, 0);
  // Without flag 0x10 a form feed is just text.
  g_calls.clear();
  JIX_ToutMoreReset();
  JIX_Tout(JIX_TOUT_F_MORE, "a\fb", 3);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].text, "a\fb");
}

TEST_F(PagingTest, NeverPagedWithoutAllConditions) {
  struct Case {
    const char *what;
    void (*arrange)();
  };
  const Case cases[] = {
      {"!MORE is 0", [] { jix::tout_sysv_more() = 0; }},
      {"entry without paging", [] { JIX_ToutPushEx(capture, 0, 1); }},
      {"standard input not a terminal", [] { jix::unit_attach(jix::kUnitStdin, "<stdin>", file_with("q"), 0, 0); }},
      {"standard output not a terminal", [] { jix::unit_attach(jix::kUnitStdout, "<stdout>", tmpfile(), 0, 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    terminal("q");
    jix::tout_sysv_more() = 1;
    c.arrange();
    // The waiting "q" would end the listing at 21 lines if a prompt read it, so all 60 arriving
    // shows that none was made.
    EXPECT_EQ(listing(60), 60);
    EXPECT_EQ(lines_shown(), 60);
    EXPECT_EQ(prompts(), 0);
  }
}

TEST_F(PagingTest, StandardErrorTextPagesOnStandardErrorUnit) {
  terminal("q");
  // Standard output is no terminal here, yet the text pages: for output flagged for standard
  // error, that unit's terminal state decides.
  jix::unit_attach(jix::kUnitStdout, "<stdout>", tmpfile(), 0, 0);
  JIX_ToutMoreReset();
  for (int i = 0; i < 25; i++) JIX_Tout(JIX_TOUT_F_STDERR | JIX_TOUT_F_MORE | JIX_TOUT_F_NLPOST, "line e", 6);
  EXPECT_EQ(lines_shown(), 21);
}

// ---- Wrapped lines to a unit -------------------------------------------------

class PoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = tmpfile();
    jix::unit_attach(5, "out.txt", file_, 0, 0);
  }
  // Builds a control block for unit 5 that starts in column 0. The leading text is kept as a
  // pointer with its length, so it must outlive the block; the literals used here do.
  JIX_POUT_CNTL cntl(int32_t width, int32_t wrap, const char *leading = nullptr) {
    return JIX_POUT_CNTL{
        5,    0, wrap, const_cast<char *>(leading), leading ? static_cast<int32_t>(std::string(leading).size()) : 0,
        width};
  }
  std::string written() { return file_contents(file_); }
  FILE *file_ = nullptr;
};

TEST_F(PoutTest, WordsAreSeparatedAndWrapped) {
  JIX_POUT_CNTL c = cntl(80, 12);
  JIX_Pout(&c, 0, "%s", "alpha");
  JIX_Pout(&c, 0, "%d", 12345);
  // Five letters, the separating space and five digits. The next word would reach 16, beyond the
  // wrap column of 12, so it starts a new line and the space is not written.
  EXPECT_EQ(c.curcol, 11);
  JIX_Pout(&c, 0, "%s", "gamma");  // 11 + 5 passes the wrap column
  JIX_Pout(&c, JIX_POUT_F_NOSP | JIX_POUT_F_NOBREAK, "%s", "++");
  JIX_Pout(&c, JIX_POUT_F_EL, nullptr, "end");
  EXPECT_EQ(c.curcol, 0);
  EXPECT_EQ(written(), "alpha 12345\ngamma++ end\n");
}

TEST_F(PoutTest, LongTextIsCutIntoLinesWithTheLeadingText) {
  JIX_POUT_CNTL c = cntl(10, 10, "; ");
  // The first line holds 10 characters. Later ones begin with the leading text, which takes 2 of
  // the 10 columns and leaves 8, so the 21 letters are split as 10 + 8 + 3.
  JIX_Pout(&c, JIX_POUT_F_LEADING | JIX_POUT_F_ALWAYS_EL, nullptr, "abcdefghijklmnopqrstu");
  EXPECT_EQ(written(), "abcdefghij\n; klmnopqr\n; stu\n");
  EXPECT_EQ(c.curcol, 0);
}

TEST_F(PoutTest, StartAndEndFlagsMakeALineOfItsOwn) {
  JIX_POUT_CNTL c = cntl(80, 80);
  JIX_Pout(&c, 0, "%s", "before");
  JIX_Pout(&c, JIX_POUT_F_SL | JIX_POUT_F_EL, "%s", "own line");
  // The line before has already ended, so the start flag adds no empty line here.
  JIX_Pout(&c, JIX_POUT_F_SL | JIX_POUT_F_EL, "%s", "next");
  EXPECT_EQ(written(), "before\nown line\nnext\n");
}

// Seven characters of leading text in a width of 4 would leave no room for the text itself, so the
// lines are cut as if there were none.
TEST_F(PoutTest, LeadingTextNotShorterThanWidthIsNotUsed) {
  JIX_POUT_CNTL c = cntl(4, 4, "LEADING");
  JIX_Pout(&c, JIX_POUT_F_LEADING, nullptr, "abcdefgh");
  EXPECT_EQ(written(), "abcd\nefgh\n");
}

TEST_F(PoutTest, TextLongerThan65535IsWrittenWhole) {
  std::string big(70000, 'z');
  JIX_POUT_CNTL c = cntl(0, 1 << 30);
  // With a null format the text is the next argument and is taken as it stands, without the length
  // limit that formatted text has in the next test. A width of 0 means it is not cut into lines
  // either.
  JIX_Pout(&c, 0, nullptr, big.c_str());
  EXPECT_EQ(c.curcol, 70000);
  EXPECT_EQ(written(), big);
}

TEST_F(PoutTest, FormattedTextIsAtMost4095Characters) {
  std::string big(5000, 'f');
  JIX_POUT_CNTL c = cntl(0, 1 << 30);
  JIX_Pout(&c, 0, "%s", big.c_str());
  EXPECT_EQ(written().size(), 4095u);
}

TEST_F(PoutTest, FilePositionEndsThePendingLine) {
  JIX_POUT_CNTL c = cntl(80, 80);
  JIX_Pout(&c, 0, "%s", "abc");
  // Asking for the position first ends the open line, so the answer counts the line end and the
  // column returns to 0. Writing from position 1 then replaces "bc" and leaves the rest as it was.
  EXPECT_EQ(JIX_PoutFilePos(&c), 4);  // "abc" and the line end
  EXPECT_EQ(c.curcol, 0);
  JIX_PoutFileSetPos(&c, 1);
  JIX_PoutRaw(5, "XY", 2);
  EXPECT_EQ(written(), "aXY\n");
}

TEST(Pout, WriteToAClosedUnitUnwinds) {
  // The column starts at 3 rather than 0, so a change or a reset made before the exception would
  // be noticed.
  JIX_POUT_CNTL c{77, 3, 80, nullptr, 0, 80};
  EXPECT_THROW(JIX_Pout(&c, 0, "%s", "x"), jix::MessageUnwind);
  EXPECT_EQ(c.curcol, 3);  // nothing was written
  EXPECT_THROW(JIX_PoutRaw(200, "x", 1), jix::MessageUnwind);
}

}  // namespace
