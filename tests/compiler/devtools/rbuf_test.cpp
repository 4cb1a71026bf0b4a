/*
 * Exercises the command recall buffer: commands are added, then read back by number, by text, by
 * stepping, as a string array and from the history file. The buffer belongs to the process and
 * takes its size and its history at first use, so each test first moves to a process of its own,
 * where SetUp has already set a size of three and a new home folder. Numbers count from 1, the
 * newest command. The history is written by the exit handlers, which the tests call themselves to
 * look at the file afterwards.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "compiler/devtools/rbuf.hpp"
#include "jix_export.h"
#include "support/call.hpp"
#include "support/own_process.hpp"

namespace {

// One element for each piece of output, so a listing can be compared line by line; the flags, and
// with them the line ends, are ignored.
std::vector<std::string> g_out;
void capture(int, char *buf, int n) { g_out.emplace_back(buf, static_cast<size_t>(n)); }

// Each test runs in a process of its own: the buffer is made afresh with the
// size given through the environment, and the history lives under a private
// home.
class RecallBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    // In the process that only starts the lone run nothing is set up: home_ stays empty, and
    // TearDown then has nothing to remove.
    if (!jixtest::running_alone()) return;  // the test runs again alone
    // A new folder every time: a folder left by an earlier run could hold a
    // history that the buffer would load.
    std::string pattern = ::testing::TempDir() + "jix_rbuf_home_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    // The environment must be ready before the first recall call, which reads it.
    setenv("HOME", home_.c_str(), 1);
    setenv("JIX_RBUF_SIZE", "3", 1);
    JIX_ToutPush(capture);
  }
  void TearDown() override {
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  std::string history() const { return home_ + "/.jix/rbuf/history"; }
  // Reads up to the first NUL, so a hidden time stamp behind the command does not appear.
  static std::string text(const JIX_STRING *s) { return s ? std::string(s->s) : std::string("<null>"); }
  static void add(std::initializer_list<const char *> cmds) {
    for (const char *c : cmds) JIX_RbufAddCommand(c);
  }
  std::string home_;
};

// Feeds one command after another into the same buffer, so each row builds on the one before. A
// row that stores nothing must leave the newest command as it was.
TEST_F(RecallBuffer, StoresCommandsOnceAndWithoutPrompt) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    const char *command;
    int stored;
    const char *newest;
  } cases[] = {
      {"print, 1", 1, "print, 1"},
      {"print, 1", 0, "print, 1"},  // a repeat of the newest
      {"JIX>  x = 2", 1, "x = 2"},
      {"VORN>y = 3", 1, "y = 3"},
      {"JIX>   ", 0, "y = 3"},  // nothing but the prompt
      {"", 0, "y = 3"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(JIX_RbufAddCommand(c.command) != 0, c.stored != 0) << c.command;
    EXPECT_EQ(text(JIX_RbufFind(0, "1")), c.newest) << c.command;
  }
}

// With three slots, d overwrites a, so the walk back gives d, c, b. The step beyond b returns null
// and sets at_oldest without moving; the first step forward therefore gives b again, and the next
// one c. Depth 0 is the empty line in front of the newest command.
TEST_F(RecallBuffer, SteppingWalksTheRingAndStopsAtTheOldest) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"a", "b", "c", "d"});
  JIX_RbufReset();
  EXPECT_EQ(text(JIX_RbufRecall(-1)), "d");
  EXPECT_EQ(text(JIX_RbufRecall(-1)), "c");
  EXPECT_EQ(text(JIX_RbufRecall(-1)), "b");
  EXPECT_EQ(JIX_RbufRecall(-1), nullptr);
  EXPECT_EQ(JIX_RbufGetState()->at_oldest, 1);
  EXPECT_EQ(text(JIX_RbufRecall(+1)), "b");  // flag cleared, position kept
  EXPECT_EQ(JIX_RbufGetState()->at_oldest, 0);
  EXPECT_EQ(text(JIX_RbufRecall(+1)), "c");
  EXPECT_EQ(text(JIX_RbufRecall(+1)), "d");
  EXPECT_EQ(JIX_RbufRecall(+1), nullptr);  // back at the empty line
  EXPECT_EQ(JIX_RbufRecall(+1), nullptr);
  EXPECT_EQ(JIX_RbufGetState()->depth, 0);
}

// One command in three slots: the walk has to end at the unused slot, not after three steps, and
// the same step forward returns the command again.
TEST_F(RecallBuffer, SteppingStopsAtAnEmptySlot) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"only"});
  JIX_RbufReset();
  EXPECT_EQ(text(JIX_RbufRecall(-1)), "only");
  EXPECT_EQ(JIX_RbufRecall(-1), nullptr);
  EXPECT_EQ(text(JIX_RbufRecall(+1)), "only");
}

// The stamp is kept in the same string behind a NUL that stands in for its leading blank. For x =
// 1 that makes 5 + 33 = 38 characters in slen, though s->s reads as 5. Unhiding puts the blank
// back and hiding takes it out again.
TEST_F(RecallBuffer, TimeStampIsStoredHidden) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"x = 1"});
  JIX_STRING *s = JIX_RbufFind(0, "1");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->s, "x = 1");
  std::string stamp = JIX_RbufGetCurrentTimestamp();
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"( <!-- \d\d-[A-Z][a-z]{2}-\d{4} \d\d:\d\d:\d\d\.00 -->)")))
      << stamp;
  EXPECT_EQ(s->slen, static_cast<int>(5 + stamp.size()));
  JIX_Rbuf_Unhide_Timestamp(s);
  EXPECT_EQ(std::string(s->s), "x = 1" + stamp);
  JIX_Rbuf_Hide_Timestamp(s);
  EXPECT_STREQ(s->s, "x = 1");
}

// The first argument chooses the search: 1 by text, 0 by number. All three commands contain "a =
// ", and the newest one wins. Blanks around a number are accepted, and an empty text repeats the
// last number, here 2.
TEST_F(RecallBuffer, FindByTextAndByNumber) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"alpha = 1", "beta = 2", "gamma = 3"});
  EXPECT_EQ(text(JIX_RbufFind(1, "a = ")), "gamma = 3");
  EXPECT_EQ(text(JIX_RbufFind(1, "alp")), "alpha = 1");
  EXPECT_EQ(text(JIX_RbufFind(0, " 2 ")), "beta = 2");
  EXPECT_EQ(text(JIX_RbufFind(0, "")), "beta = 2");  // the remembered number

  struct Bad {
    int by_text;
    const char *text;
    int code;
  } bad[] = {
      {1, "delta", JIX_M_NOCMDMATCH}, {0, "0", JIX_M_BADCMDNO}, {0, "4", JIX_M_BADCMDNO}, {0, "2x", JIX_M_BADCMDNO}};
  // With three commands stored, 0 and 4 are both out of range, and 2x fails for what follows its
  // digit. A failure gives null and a message; it does not unwind.
  for (const auto &b : bad) {
    EXPECT_EQ(JIX_RbufFind(b.by_text, b.text), nullptr) << b.text;
    EXPECT_EQ(jixtest::last_message_code(), b.code) << b.text;
  }
}

TEST_F(RecallBuffer, ResizeKeepsTheNewestCommands) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"a", "b", "c"});
  // Shrinking from three to two drops a, the oldest, and keeps b and c.
  ASSERT_TRUE(jix::rbuf_resize(2));
  EXPECT_EQ(JIX_RbufGetState()->size, 2);
  EXPECT_EQ(JIX_RbufGetState()->next, 0);  // full: the next index wraps
  EXPECT_EQ(text(JIX_RbufFind(0, "1")), "c");
  EXPECT_EQ(text(JIX_RbufFind(0, "2")), "b");
  // Growing leaves room: b, c and d fill three of four slots, and the walk back ends at the empty
  // fourth.
  ASSERT_TRUE(jix::rbuf_resize(4));
  add({"d"});
  JIX_RbufReset();
  for (const char *want : {"d", "c", "b"}) EXPECT_EQ(text(JIX_RbufRecall(-1)), want);
  EXPECT_EQ(JIX_RbufRecall(-1), nullptr);
}

TEST_F(RecallBuffer, RecallCommandsListsNewestFirstPaddedWithEmptyStrings) {
  JIX_TEST_IN_OWN_PROCESS();
  auto run = [](bool timestamp) {
    jixtest::Call call("RECALL_COMMANDS");
    if (timestamp) call.kw("TIMESTAMP", call.own(JIX_GettmpInt(1)));
    JIX_VPTR r = call.fun(jix::recall_commands);
    std::vector<std::string> out;
    EXPECT_TRUE(r->flags & JIX_VAR_ARRAY);
    auto *s = reinterpret_cast<JIX_STRING *>(r->value.arr->data);
    // The pointer of a string of length 0 is not read.
    for (JIX_MEMINT i = 0; i < r->value.arr->n_elts; i++) out.emplace_back(s[i].slen ? s[i].s : "");
    return out;
  };
  // The array has as many elements as the buffer has slots, even before a command is stored.
  EXPECT_EQ(run(false), (std::vector<std::string>{"", "", ""}));
  add({"a", "b"});
  EXPECT_EQ(run(false), (std::vector<std::string>{"b", "a", ""}));
  auto stamped = run(true);
  EXPECT_EQ(stamped[0].rfind("b <!-- ", 0), 0u);
  EXPECT_NE(stamped[0].find(" -->"), std::string::npos);
}

TEST_F(RecallBuffer, HelpListing) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"a", "b"});
  // Drops whatever was printed before the listing. The numbers listed are the ones JIX_RbufFind
  // takes.
  g_out.clear();
  JIX_RbufList(0);
  EXPECT_EQ(g_out, (std::vector<std::string>{"Recall buffer length: 3", "1\tb", "2\ta"}));
}

TEST_F(RecallBuffer, HistoryIsWrittenAtExitNewestFirst) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"first", "second"});
  // Run here, inside the test, so that the file exists while the test can still read it.
  JIX_ExitRunHandlers();
  std::ifstream in(history());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("second <!-- ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("first <!-- ", 0), 0u);
  std::ifstream readme(home_ + "/.jix/rbuf/README");
  std::string title;
  std::getline(readme, title);
  EXPECT_EQ(title, "JIX Saved Command History");
}

TEST_F(RecallBuffer, HistoryIsLoadedOnFirstUse) {
  JIX_TEST_IN_OWN_PROCESS();
  ::mkdir((home_ + "/.jix").c_str(), 0755);
  ::mkdir((home_ + "/.jix/rbuf").c_str(), 0755);
  // Written before the first recall call, since that is when the file is loaded. The newest
  // command comes first, so with three slots the fourth line is the one left out. A line without a
  // stamp is accepted.
  std::ofstream(history()) << "newest <!-- 01-Jan-2024 10:00:00.00 -->\nolder\noldest\ndropped\n";
  JIX_RbufReset();
  EXPECT_EQ(text(JIX_RbufFind(0, "1")), "newest");
  EXPECT_EQ(text(JIX_RbufFind(0, "3")), "oldest");
  // Still the stamp that came with the newest line, although entry 3 was the last one found.
  EXPECT_STREQ(JIX_RbufGetCurrentTimestamp(), " <!-- 01-Jan-2024 10:00:00.00 -->");
  add({"new"});
  EXPECT_EQ(text(JIX_RbufFind(0, "3")), "older");  // the ring overwrote the oldest
}

TEST_F(RecallBuffer, ClearedBufferDeletesTheHistoryAtExit) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"a"});
  // Saves at once, so that there is a file for the exit handlers to delete.
  jix::rbuf_save_history();
  ASSERT_EQ(::access(history().c_str(), F_OK), 0);
  JIX_RbufClear();
  EXPECT_EQ(JIX_RbufFind(0, "1"), nullptr);
  JIX_ExitRunHandlers();
  EXPECT_NE(::access(history().c_str(), F_OK), 0);
}

// A command added after the clearing cancels the deletion: the file is written with b alone, and a
// does not return.
TEST_F(RecallBuffer, CommandAfterClearingWritesTheHistoryAgain) {
  JIX_TEST_IN_OWN_PROCESS();
  add({"a"});
  JIX_RbufClear();
  add({"b"});
  JIX_ExitRunHandlers();
  std::ifstream in(history());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line.rfind("b <!-- ", 0), 0u);
  EXPECT_FALSE(std::getline(in, line));
}

}  // namespace
