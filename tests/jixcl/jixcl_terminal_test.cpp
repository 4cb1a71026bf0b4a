// The console front end on a pseudo-terminal: lines edited with the
// console line editor inside jixcl (the screen read back through the VT
// model), the interrupt key, interrupted reads, and the terminal's mode
// after jixcl ends, against the stand-in bridge layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstdio>
#include <memory>
#include <string>

#include "jixcl_run.hpp"
#include "support/pty.hpp"

namespace {

using namespace jixcltest;

const std::string kUp = "\x1b[A", kEnter = "\r", kBackspace = "\x7f", kCtrlC = "\x03";

class JixclTerminal : public ::testing::Test {
 protected:
  std::unique_ptr<jixtest::ProgramOnPty> start(Env more = {}) {
    auto t = std::make_unique<jixtest::ProgramOnPty>(std::vector<std::string>{JIX_TEST_JIXCL},
                                                     scratch_.env(std::move(more)));
    return t;
  }
  // Waits until the bridge layer has been asked for the text (false only
  // when that takes as long as a hang).
  bool logged(const std::string &text) {
    const auto end = std::chrono::steady_clock::now() + jixtest::PtyMaster::kHangLimit;
    for (;;) {
      if (scratch_.log_text().find(text) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  Scratch scratch_;
};

TEST_F(JixclTerminal, ARecalledStatementIsEditedAndRunInSessionZero) {
  auto t = start({{"FAKE_BML_HISTORY", "print, 11|print, 22"}});
  ASSERT_TRUE(t->started());
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  EXPECT_NE(t->output().find("\x1b]0;JIX\x07"), std::string::npos) << "the terminal's title";
  t->send(kUp);
  ASSERT_TRUE(t->wait_for_cursor_row("JIX> print, 22")) << "the newest seeded entry" << t->report();
  t->send(kUp);
  ASSERT_TRUE(t->wait_for_cursor_row("JIX> print, 11")) << t->report();
  t->send(kBackspace + "3");
  ASSERT_TRUE(t->wait_for_cursor_row("JIX> print, 13")) << t->report();
  t->send(kEnter);
  EXPECT_TRUE(logged("ExecuteString 1 print, 13")) << scratch_.log_text();
  t->send("fake:out d\xc3\xa9j\xc3\xa0" + kEnter);
  EXPECT_TRUE(t->wait_for_row("d\xc3\xa9j\xc3\xa0")) << t->report();
  t->send("fake:exit 0" + kEnter);
  EXPECT_EQ(t->wait_exit(), 0);
}

TEST_F(JixclTerminal, CtrlCWhileEditingCancelsTheLine) {
  auto t = start();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  t->send("junk");
  ASSERT_TRUE(t->wait_for_cursor_row("JIX> junk")) << t->report();
  const int row = t->screen().cursor_row();
  t->send(kCtrlC);
  ASSERT_TRUE(logged("Abort 1")) << scratch_.log_text();
  ASSERT_TRUE(t->wait_for_cursor_at("JIX>", 5)) << t->report();
  EXPECT_EQ(t->screen().row(row), "JIX>") << "the line is cleared" << t->report();
  EXPECT_EQ(t->screen().row(row + 1), "") << "an empty line after the abort" << t->report();
  EXPECT_EQ(t->screen().cursor_row(), row + 2) << t->report();
  EXPECT_EQ(scratch_.log_text().find("junk"), std::string::npos);
  t->send("fake:exit 0" + kEnter);
  EXPECT_EQ(t->wait_exit(), 0);
}

TEST_F(JixclTerminal, TheInterruptKeyDuringAStatementAbortsIt) {
  auto t = start();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  // The statement runs far longer than any abort takes on a loaded machine.
  t->send("fake:sleep 40000" + kEnter);
  ASSERT_TRUE(logged("ExecuteString 1 fake:sleep 40000"));
  const auto began = std::chrono::steady_clock::now();
  t->send(kCtrlC);  // the terminal is not being read: the key is the interrupt signal
  ASSERT_TRUE(logged("Abort 1")) << scratch_.log_text();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << "the statement ended early";
  t->send("fake:exit 0" + kEnter);
  EXPECT_EQ(t->wait_exit(), 0);
}

// The control thread ends the read (a signal while a line is edited): the
// line goes, and the prompt of the current session, "2:" and its own, is
// drawn again.
TEST_F(JixclTerminal, TheControlThreadEndsTheReadAndThePromptComesBack) {
  auto t = start();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  t->send(":2 jix" + kEnter);
  ASSERT_TRUE(t->wait_for_cursor_row("2:JIX>")) << t->report();
  t->send("abc");
  ASSERT_TRUE(t->wait_for_cursor_row("2:JIX> abc")) << t->report();
  kill(t->pid(), SIGINT);
  ASSERT_TRUE(logged("Abort 2")) << scratch_.log_text();
  ASSERT_TRUE(t->wait_for_cursor_at("2:JIX>", 7)) << t->report();
  t->send("fake:out after" + kEnter);
  EXPECT_TRUE(logged("ExecuteString 2 fake:out after")) << "the cancelled text was not sent" << scratch_.log_text();
  t->send(":0" + kEnter);
  t->send("fake:exit 0" + kEnter);
  EXPECT_EQ(t->wait_exit(), 0);
}

// A command of the current session that prints and ends while a line is
// edited: its first output takes the place of the prompt and the line, and
// its end interrupts the read (result 4), so that the prompt is drawn again.
TEST_F(JixclTerminal, ACommandThatPrintsInterruptsTheRead) {
  auto t = start();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  t->send(":2 jix" + kEnter);
  ASSERT_TRUE(t->wait_for_cursor_row("2:JIX>")) << t->report();
  const std::string go = (scratch_.root() / "go").string();
  t->send(":2 fake:waitfile " + go + ";;out printed" + kEnter);
  // The new, empty prompt on the next row (the row of the command is drawn
  // again as the editor takes it, and reads so for a moment).
  ASSERT_TRUE(t->wait_for_cursor_at(2, "2:JIX>", 7)) << t->report();
  t->send("xy");
  ASSERT_TRUE(t->wait_for_cursor_at(2, "2:JIX> xy", 9))
      << "the keys are read before the output comes" << t->report();
  std::fclose(std::fopen(go.c_str(), "w"));
  ASSERT_TRUE(t->wait_for_row("printed")) << t->report();
  ASSERT_TRUE(t->wait_for_cursor_at("2:JIX>", 7)) << t->report();
  t->send("fake:out z" + kEnter);
  EXPECT_TRUE(logged("ExecuteString 2 fake:out z"))
      << "what was typed before went with the prompt" << scratch_.log_text();
  t->send(":0" + kEnter + "fake:exit 0" + kEnter);
  EXPECT_EQ(t->wait_exit(), 0);
}

TEST_F(JixclTerminal, AReadOfTheCurrentSessionUsesTheEditor) {
  auto t = start();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
  t->send("fake:read Value? " + kEnter);
  ASSERT_TRUE(t->wait_for_cursor_row("Value?")) << t->report();
  t->send("42" + kEnter);
  EXPECT_TRUE(logged("AnswerReadIOLine 1 [42]")) << scratch_.log_text();
  ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << "the session's prompt is back" << t->report();
  t->send("fake:exit 0" + kEnter);
  EXPECT_EQ(t->wait_exit(), 0);
}

// However jixcl ends, the terminal has its mode back: after an EXIT typed
// at the prompt, and when session 0's connection breaks while the editor
// reads a line in its key-at-a-time mode.
TEST_F(JixclTerminal, TheTerminalModeIsRestoredWhenJixclEnds) {
  for (const std::string line : {"fake:exit 3", ":0 fake:sleep 300;;broken"}) {
    auto t = start();
    ASSERT_TRUE(t->wait_for_cursor_row("JIX>")) << t->report();
    const termios before = t->mode();
    EXPECT_FALSE(before.c_lflag & ICANON) << "a line is being read key by key";
    t->send(line + kEnter);
    EXPECT_EQ(t->wait_exit(), line == "fake:exit 3" ? 3 : 0) << line;
    const termios after = t->mode();
    EXPECT_TRUE(after.c_lflag & ICANON) << line;
    EXPECT_TRUE(after.c_lflag & ECHO) << line;
    EXPECT_TRUE(after.c_lflag & ISIG) << line;
  }
}

}  // namespace
