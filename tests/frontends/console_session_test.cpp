// The line editor of the jix command line at a terminal: the real program
// runs on a pseudo-terminal, keys are typed, and the screen it draws is
// read back. Every session has a home folder of its own, where the command
// history is kept between sessions.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/pty.hpp"
#include "support/own_process.hpp"

namespace {

// Keys as a terminal sends them.
const std::string kLeft = "\x1b[D", kRight = "\x1b[C", kUp = "\x1b[A", kDown = "\x1b[B";
const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kInsert = "\x1b[2~", kDelete = "\x1b[3~";
const std::string kCtrlLeft = "\x1b[1;5D", kCtrlRight = "\x1b[1;5C";
const std::string kTab = "\t", kEnter = "\r", kCtrlC = "\x03";

std::string times(int n, const std::string &key) {
  std::string out;
  for (int i = 0; i < n; i++) out += key;
  return out;
}

class ConsoleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "jix_console_home_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::unique_ptr<jixtest::ProgramOnPty> start(int width = 80) {
    return start_program({JIX_TEST_PROGRAM, "-quiet"}, width);
  }
  std::unique_ptr<jixtest::ProgramOnPty> start_program(const std::vector<std::string> &argv, int width = 80) {
    auto t = std::make_unique<jixtest::ProgramOnPty>(
        argv, std::vector<std::pair<std::string, std::string>>{{"HOME", home_}}, width, 24);
    return t;
  }
  // Sends the keys of a step one group after the other, as typed, with a
  // pause between groups long enough for an Esc on its own to count as the
  // Esc key.
  static void keys(jixtest::ProgramOnPty &t, const std::vector<std::string> &groups) {
    for (const std::string &g : groups) {
      t.send(g);
      t.settle(150);
    }
  }
  // Enters the lines at one prompt after the other and waits for the
  // prompt after the last.
  static void enter_lines(jixtest::ProgramOnPty &t, std::initializer_list<const char *> lines) {
    for (const char *line : lines) {
      ASSERT_TRUE(t.wait_for("JIX> ")) << t.report();
      t.send(std::string(line) + kEnter);
    }
    ASSERT_TRUE(t.wait_for("JIX> ")) << t.report();
  }
  // Presses each key and reads the row the cursor is on afterwards.
  struct Step {
    std::string key;
    const char *row;
  };
  static void expect_rows(jixtest::ProgramOnPty &t, const std::vector<Step> &steps) {
    for (const Step &s : steps) {
      t.send(s.key);
      t.settle(100);
      EXPECT_TRUE(t.wait_for_cursor_row(s.row)) << s.row << t.report();
    }
  }
  std::string home_;
};

// A typed line is taken whole up to the longest the executive takes; a
// longer one is refused with a word and not run, never run cut.
TEST_F(ConsoleSession, ATypedLineTooLongIsRefusedWhole) {
  auto t = start();
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t->wait_for("JIX> ")) << t->report();
  // Typed in pieces, the echo read between them, so that neither side waits
  // on a full terminal buffer.
  const std::string line = "x = 5" + std::string(40000, ' ') + "+ 1" + kEnter;
  for (size_t at = 0; at < line.size(); at += 256) {
    t->send(line.substr(at, 256));
    t->settle(5);
  }
  ASSERT_TRUE(t->wait_for("% Line too long (40008 characters, at most 32767): not run.")) << t->report();
  ASSERT_TRUE(t->wait_for("JIX> ")) << t->report();
  t->send("x = 5" + std::string(3000, ' ') + "+ 1" + kEnter);
  ASSERT_TRUE(t->wait_for("JIX> ")) << t->report();
  t->send(std::string("print, x * 100") + kEnter);
  EXPECT_TRUE(t->wait_for("     600")) << t->report();
}

// Each case types a statement, edits it with the keys and enters it; the
// statement prints its text in capitals, so the printed row never matches
// what was echoed.
TEST_F(ConsoleSession, EditingKeysChangeTheLineWhereTheCursorIs) {
  struct Case {
    const char *what;
    std::vector<std::string> keys;
    const char *printed;
  } cases[] = {
      {"insert in the middle", {"print, strupcase('ac')", times(3, kLeft), "b" + kEnter}, "ABC"},
      {"Home and End", {"rint, strupcase('d1')", kHome, "p", kEnd, kEnter}, "D1"},
      {"Home and End, VT220 forms", {"rint, strupcase('d2", "\x1b[1~", "p", "\x1b[4~", "')" + kEnter}, "D2"},
      {"Home, End and Left, SS3 forms",
       {"rint, strupcase('d3x')", "\x1bOH", "p", "\x1bOF", times(2, "\x1bOD"), "\x7f" + kEnter},
       "D3"},
      {"Ctrl+A and Ctrl+E", {"rint, strupcase('d4", "\x01", "p", "\x05", "')" + kEnter}, "D4"},
      {"Right", {"print, strupcase('rt')", kHome, times(19, kRight), "x" + kEnter}, "RXT"},
      {"Delete", {"print, strupcase('dxel')", times(5, kLeft), kDelete, kEnter}, "DEL"},
      {"Delete at the line end does nothing", {"print, strupcase('de2')", kDelete, kEnter}, "DE2"},
      {"Backspace (DEL)", {"print, strupcase('bxs')", times(3, kLeft), "\x7f" + kEnter}, "BS"},
      {"Backspace (Ctrl+H)", {"print, strupcase('ch2x", "\x08", "')" + kEnter}, "CH2"},
      {"Backspace at the line start does nothing", {"print, strupcase('bs2')", kHome, "\x7f" + kEnter}, "BS2"},
      {"overwrite", {"print, strupcase('ovxx')", times(4, kLeft), kInsert, "er", kInsert, kEnter}, "OVER"},
      {"Ctrl+Left to the last word start", {"print, strupcase('a.b')", kCtrlLeft, "x" + kEnter}, "A.XB"},
      {"Ctrl+Left, older form", {"print, strupcase('c.d')", "\x1b[5D", "x" + kEnter}, "C.XD"},
      {"Ctrl+Right to the next word start",
       {"print, strupcase('w')", kHome, kCtrlRight, kCtrlRight, "x" + kEnter},
       "XW"},
      {"Ctrl+K deletes to the end", {"print, strupcase('ck')junk", times(4, kLeft), "\x0b" + kEnter}, "CK"},
      {"Ctrl+U deletes to the start",
       {"junk print, strupcase('cu')", kHome, times(5, kRight), "\x15" + kEnter},
       "CU"},
      {"Ctrl+W deletes the word before", {"print, strupcase('cw') junk", "\x17" + kEnter}, "CW"},
      {"Esc on its own clears the line", {"junk", "\x1b", "print, strupcase('esc')" + kEnter}, "ESC"},
      {"a character of two bytes moves as one",
       {"print, strupcase('\xc3\xa9')", times(3, kLeft), "x" + kEnter},
       "X\xc3\xa9"},
      {"a character of two bytes is deleted as one",
       {"x = 'u\xc3\xa9v'", times(2, kLeft), "\x7f" + kEnter,
        "print, strupcase(x) + strtrim(strlen(x), 2)" + kEnter},
       "UV2"},
  };
  auto t = start();
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  for (const Case &c : cases) {
    ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << c.what << t->report();
    keys(*t, c.keys);
    EXPECT_TRUE(t->wait_for_row(c.printed)) << c.what << t->report();
  }
}

TEST_F(ConsoleSession, UpAndDownBrowseTheHistory) {
  auto t = start();
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  enter_lines(*t, {"print, 'one'", "print, 'two'"});
  expect_rows(*t, {
                      {kUp, "JIX> print, 'two'"},
                      {kUp, "JIX> print, 'one'"},
                      {kUp, "JIX> print, 'one'"},    // nothing older: the oldest stays,
                      {kDown, "JIX> print, 'one'"},  // and the step back from there shows it again
                      {kDown, "JIX> print, 'two'"},
                      {kDown, "JIX>"},  // past the newest: an empty line
                      {kDown, "JIX>"},
                      {"\x1bOA", "JIX> print, 'two'"},
                  });
  // A recalled line is edited like a typed one.
  keys(*t, {"\x15print, strupcase('three')", kEnter});
  EXPECT_TRUE(t->wait_for_row("THREE")) << t->report();
}

// Tab completes the line from the history entries that start with it (in
// any case): the first Tab takes the oldest entry, each further one the
// next older entry, wrapping round to the newest.
TEST_F(ConsoleSession, TabCompletesFromTheHistoryByPrefix) {
  auto t = start();
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  enter_lines(*t, {"print, 'alpha'", "x = 1", "print, 'beta'"});
  expect_rows(*t, {
                      {"PR", "JIX> PR"},
                      {kTab, "JIX> print, 'alpha'"},
                      {kTab, "JIX> print, 'beta'"},
                      {kTab, "JIX> print, 'alpha'"},
                      {"\x15x =", "JIX> x ="},
                      {kTab, "JIX> x = 1"},
                      {kTab, "JIX> x = 1"},  // the only match, found again
                      {"\x15zz", "JIX> zz"},
                      {kTab, "JIX> zz"},  // no match: the line stays
                  });
}

// A line longer than the terminal is wide goes on in the next row; the
// cursor keys and the editing go back and forth across the row boundary.
TEST_F(ConsoleSession, ALongLineWrapsAndIsEditedAcrossTheWrap) {
  const int width = 40;
  auto t = start(width);
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  const std::string as(40, 'a');
  std::string line = "rint, strupcase('" + as + "')";
  keys(*t, {line, kHome, "p"});
  line = "p" + line;
  const std::string shown = "JIX> " + line;
  ASSERT_TRUE(t->wait_for_row(shown.substr(0, width))) << t->report();
  EXPECT_TRUE(t->wait_for_row(shown.substr(width))) << t->report();
  // From the start of the second row back over the boundary: insert at the
  // last cell of the first row, then delete the first character of the
  // second.
  const int index_at_row_two = width - 5;  // the line's character in column 0 of row two
  keys(*t, {kHome, times(index_at_row_two, kRight), kLeft, "b", kRight, "\x7f"});
  // insert(at, 1, c): g++ 12 at -O3 reports a false -Wrestrict for insert(at, "b").
  line.insert(static_cast<size_t>(index_at_row_two - 1), 1, 'b');
  line.erase(static_cast<size_t>(index_at_row_two), 1);
  const std::string edited = "JIX> " + line;
  EXPECT_TRUE(t->wait_for_row(edited.substr(0, width))) << t->report();
  EXPECT_TRUE(t->wait_for_row(edited.substr(width))) << t->report();
  // End reaches the end of the whole line.
  keys(*t, {kEnd, kEnter});
  const int first_a = 18;  // index of the first a in the line
  std::string printed = as;
  printed.insert(static_cast<size_t>(index_at_row_two - 1 - first_a), 1, 'B');
  printed.erase(static_cast<size_t>(index_at_row_two - first_a), 1);
  for (char &c : printed) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(t->wait_for_row(printed)) << t->report();
}

TEST_F(ConsoleSession, CtrlCAtThePromptClearsTheLine) {
  auto t = start();
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  keys(*t, {"print, strupcase('junk')"});
  ASSERT_TRUE(t->wait_for_cursor_row("JIX> print, strupcase('junk')")) << t->report();
  t->send(kCtrlC);
  // The line is wiped where it was, and a new prompt comes below it.
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  EXPECT_EQ(t->screen().row(t->screen().cursor_row() - 1), "JIX>") << t->report();
  keys(*t, {"print, strupcase('after')" + kEnter});
  EXPECT_TRUE(t->wait_for_row("AFTER")) << t->report();
  EXPECT_EQ(t->output().find("JUNK"), std::string::npos) << t->report();
}

// Keys given a meaning with DEFINE_KEY act at the prompt: a function key
// that types a statement and enters it, and a control key bound to an
// editing action.
TEST_F(ConsoleSession, KeysDefinedWithDefineKeyActAtThePrompt) {
  auto t = start();
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  keys(*t, {"define_key, 'F5', \"print, strupcase('from f5')\", /terminate" + kEnter});
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  t->send("\x1b[15~");
  EXPECT_TRUE(t->wait_for_row("FROM F5")) << t->report();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  keys(*t, {"define_key, '^Y', /control, /start_of_line" + kEnter});
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  keys(*t, {"rint, strupcase('cy')", "\x19", "p" + kEnter});
  EXPECT_TRUE(t->wait_for_row("CY")) << t->report();
  // Tab given a text of its own inserts it instead of completing.
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  keys(*t, {"define_key, 'TAB', 'tb', /control" + kEnter});
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  keys(*t, {"print, strupcase('", kTab, "')" + kEnter});
  EXPECT_TRUE(t->wait_for_row("TB")) << t->report();
}

// The terminal is key-at-a-time only while a line is edited: a statement,
// a spawned program and whatever runs after jix find it as it was.
TEST_F(ConsoleSession, TerminalModeIsRestoredForSpawnAndAfterExit) {
  auto t =
      start_program({"/bin/sh", "-c", std::string("'") + JIX_TEST_PROGRAM + "' -quiet; stty -a; echo after-jix"});
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  const termios editing = t->mode();
  EXPECT_EQ(editing.c_lflag & (ICANON | ECHO), 0u);
  keys(*t, {"spawn, 'stty -a'" + kEnter});
  ASSERT_TRUE(t->wait_for("speed")) << t->report();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  const std::string spawned = t->output();
  EXPECT_NE(spawned.find(" icanon"), std::string::npos) << t->report();
  EXPECT_NE(spawned.find(" echo "), std::string::npos) << t->report();
  EXPECT_EQ(spawned.find("-icanon"), std::string::npos) << t->report();
  // Editing goes on after the spawned program.
  keys(*t, {"print, strupcase('ac')", kLeft, kLeft, kLeft, "b" + kEnter});
  EXPECT_TRUE(t->wait_for_row("ABC")) << t->report();
  keys(*t, {"exit" + kEnter});
  ASSERT_TRUE(t->wait_for("after-jix")) << t->report();
  const std::string after = t->output().substr(spawned.size());
  EXPECT_NE(after.find(" icanon"), std::string::npos) << t->report();
  EXPECT_EQ(after.find("-icanon"), std::string::npos) << t->report();
  EXPECT_EQ(after.find("-echo "), std::string::npos) << t->report();
}

// Ended by a signal at the prompt, jix leaves the terminal as it found it.
TEST_F(ConsoleSession, TerminalModeIsRestoredWhenEndedAtThePrompt) {
  auto t = start();
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  const termios before = t->mode();
  ASSERT_EQ(before.c_lflag & ICANON, 0u);
  kill(t->pid(), SIGTERM);
  EXPECT_EQ(t->wait_exit(), -1);
  const termios after = t->mode();
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
}

TEST_F(ConsoleSession, HistorySurvivesARestart) {
  {
    auto t = start();
    if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
    ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
    keys(*t, {"print, strupcase('kept')" + kEnter});
    ASSERT_TRUE(t->wait_for_row("KEPT")) << t->report();
    keys(*t, {"exit" + kEnter});
    ASSERT_EQ(t->wait_exit(), 0) << t->report();
  }
  auto t = start();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  t->send(kUp);
  ASSERT_TRUE(t->wait_for_cursor_row("JIX> print, strupcase('kept')")) << t->report();
  t->send(kEnter);
  EXPECT_TRUE(t->wait_for_row("KEPT")) << t->report();
}

// Events for a managed widget that arrive while a line is being typed are
// processed at once (the reader answers "process events"); the line typed
// so far comes back and is entered as it stands.
TEST_F(ConsoleSession, WidgetEventsAreProcessedWhileALineIsTyped) {
  std::ofstream(home_ + "/console_event_handler.pro") << "pro console_event_handler, ev\n"
                                                         "  if ev.id eq ev.top then print, 'handled top'\n"
                                                         "end\n";
  auto t = std::make_unique<jixtest::ProgramOnPty>(
      std::vector<std::string>{JIX_TEST_PROGRAM, "-quiet"},
      std::vector<std::pair<std::string, std::string>>{
          {"HOME", home_}, {"JIX_WINDOW_SYSTEM", "headless"}, {"JIX_PATH", home_}},
      80, 24);
  if (!t->started()) JIX_SKIP_FOR_MACHINE() << "no pseudo-terminal on this machine";
  enter_lines(*t, {"help, /enable_test_sysrtns, /undocumented",
                   "b = widget_base(event_pro='console_event_handler', /tlb_kill_request_events)",
                   "widget_test_inject, b, 'realize' & widget_test_inject, b, 'manage'",
                   "widget_test_inject, b, 'close', 500"});
  t->send("print, 'kept'");
  ASSERT_TRUE(t->wait_for_row("handled top")) << t->report();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX> print, 'kept'")) << t->report();
  t->send(" + ' line'" + kEnter);
  EXPECT_TRUE(t->wait_for_row("kept line")) << t->report();
  // Without typing: the handler runs and the empty prompt comes back.
  enter_lines(*t, {"widget_test_inject, b, 'close', 200"});
  ASSERT_TRUE(t->wait_for("handled top")) << t->report();
  t->send("print, 'after'" + kEnter);
  EXPECT_TRUE(t->wait_for_row("after")) << t->report();
}

}  // namespace
