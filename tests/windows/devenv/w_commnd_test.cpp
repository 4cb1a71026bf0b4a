// The front end's numbered settings and wait conditions: what each selector
// answers, the refusals that leave the caller's buffer alone, the wait bits,
// and the two requests (end the session, a help topic).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "compiler/interp/executive.hpp"
#include "jix_export.h"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_prop.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WinCommand);

class WinCommand : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    JIX_WinEventFlags = 0;
  }
};

std::string g_topic;
void note_topic(const char *topic) { g_topic = topic; }

}  // namespace

TEST_F(WinCommand, SetWaitAnswersThePreviousBitAndIgnoresUnknownTypes) {
  struct Case {
    int type, on, previous;
    JIX_ULONG word_after;
  };
  const Case steps[] = {
      {1, 1, 0, 0x10}, {1, 1, 0x10, 0x10}, {2, 1, 0, 0x11}, {3, 1, 0, 0x15},  {4, 1, 0, 0x15},
      {0, 1, 0, 0x15}, {1, 0, 0x10, 0x05}, {1, 0, 0, 0x05}, {2, 0, 0x1, 0x4}, {3, 0, 0x4, 0},
  };
  for (const Case &c : steps) {
    EXPECT_EQ(JIX_SetWait(c.type, c.on), c.previous) << c.type << "," << c.on;
    EXPECT_EQ(JIX_WinEventFlags, c.word_after) << c.type << "," << c.on;
  }
  // The other bits of the word are left as they are.
  JIX_WinEventFlags = 0x140;
  EXPECT_EQ(JIX_SetWait(2, 1), 0);
  EXPECT_EQ(JIX_WinEventFlags, 0x141u);
  EXPECT_EQ(JIX_WinCommandPending(), 0);
}

TEST_F(WinCommand, UnknownSelectorsAndNullBuffersAreRefusedAndTouchNothing) {
  // 36 and 42 are requests only (the settings groups: w_commnd_settings_test).
  for (int selector : {-1, 4, 17, 20, 36, 42, 99}) {
    std::uint64_t out = 0x5a5a5a5a5a5a5a5aull;
    EXPECT_EQ(JIX_GetValue(selector, &out, sizeof out), 0) << selector;
    EXPECT_EQ(out, 0x5a5a5a5a5a5a5a5aull) << selector;
  }
  for (int selector : {-1, 4, 18, 19, 27, 99}) {
    const std::uint64_t in = 1;
    EXPECT_EQ(JIX_SetValue(selector, &in), 0) << selector;
  }
  for (int selector : {0, 1, 2, 3, 13, 18, 19, 27, 33, 38})
    EXPECT_EQ(JIX_GetValue(selector, nullptr, 64), 0) << selector;
  for (int selector : {0, 1, 2, 3, 13, 33, 36, 38, 42}) EXPECT_EQ(JIX_SetValue(selector, nullptr), 0) << selector;
}

TEST_F(WinCommand, StoredSettingsComeBackThroughTheirSelectors) {
  // 0: the front end's accelerator table, kept as a handle.
  int table_stand_in = 0;
  void *handle = &table_stand_in, *back = nullptr;
  ASSERT_EQ(JIX_SetValue(0, &handle), 1);
  ASSERT_EQ(JIX_GetValue(0, &back, sizeof back), 1);
  EXPECT_EQ(back, handle);
  // 1: the line-reading state, the editor's own record.
  const int state = *JIX_RlineGetState() ^ JIX_RLINE_S_EVENTS;
  ASSERT_EQ(JIX_SetValue(1, &state), 1);
  EXPECT_EQ(*JIX_RlineGetState(), state);
  int state_back = 0;
  ASSERT_EQ(JIX_GetValue(1, &state_back, sizeof state_back), 1);
  EXPECT_EQ(state_back, state);
  // 2: lines, then columns.
  const std::int32_t size[2] = {40, 132};
  ASSERT_EQ(JIX_SetValue(2, size), 1);
  EXPECT_EQ(JIX_FileTermLines(), 40);
  EXPECT_EQ(JIX_FileTermColumns(), 132);
  std::int32_t size_back[2] = {0, 0};
  ASSERT_EQ(JIX_GetValue(2, size_back, sizeof size_back), 1);
  EXPECT_EQ(size_back[0], 40);
  EXPECT_EQ(size_back[1], 132);
  // 3: the wait and event word.
  const JIX_ULONG word = 0x151;
  ASSERT_EQ(JIX_SetValue(3, &word), 1);
  EXPECT_EQ(JIX_WinEventFlags, word);
  JIX_ULONG word_back = 0;
  ASSERT_EQ(JIX_GetValue(3, &word_back, sizeof word_back), 1);
  EXPECT_EQ(word_back, word);
}

TEST_F(WinCommand, TheBaseKeyIsCutToTheBufferWithItsNul) {
  EXPECT_STREQ(JIX_WinRegBaseKey(), "SOFTWARE\\Talwen\\JIX\\jix_8_5_1");
  std::int32_t length = 0;
  ASSERT_EQ(JIX_GetValue(19, &length, 0), 1);  // the size bounds 18 only
  EXPECT_EQ(length, 29);
  char ten[12];
  std::memset(ten, '#', sizeof ten);
  ASSERT_EQ(JIX_GetValue(18, ten, 10), 1);
  EXPECT_STREQ(ten, "SOFTWARE\\");
  EXPECT_EQ(ten[10], '#');
  char whole[64];
  ASSERT_EQ(JIX_GetValue(18, whole, sizeof whole), 1);
  EXPECT_STREQ(whole, JIX_WinRegBaseKey());
  EXPECT_EQ(JIX_GetValue(18, whole, 0), 0);
}

TEST_F(WinCommand, Selector27KeepsOnlyWindowsWithAPropertyRecord) {
  ASSERT_EQ(JIX_WinPropSetWidgetId(4711, 3), 1);
  jix::winsys::WindowId window = 4711;
  ASSERT_EQ(JIX_GetValue(27, &window, sizeof window), 1);
  EXPECT_EQ(window, 4711u);
  window = 4712;
  ASSERT_EQ(JIX_GetValue(27, &window, sizeof window), 1);
  EXPECT_EQ(window, jix::winsys::kNoWindow);
  EXPECT_EQ(JIX_WinPropFind(4712, 0), nullptr);  // asking made no record
}

TEST_F(WinCommand, AHelpTopicReachesTheHostAndWithoutOneNothingEscapes) {
  const char topic[] = "PLOT";
  JIX_MessageResetSysvErrorState();
  EXPECT_EQ(JIX_SetValue(42, topic), 1);  // no help viewer: reported, caught
  JIX_UicbRegHelpTopic(note_topic);
  EXPECT_EQ(JIX_SetValue(42, topic), 1);
  EXPECT_EQ(g_topic, "PLOT");
  JIX_UicbRegHelpTopic(nullptr);
}

TEST_F(WinCommand, EndingTheSessionReturnsToTheFrontEndWithTheSessionEnding) {
  const int one = 1;
  EXPECT_EQ(JIX_SetValue(36, &one), 1);  // EXIT's unwinding stops here
  EXPECT_EQ(jix::interp_state(), jix::kInterpExit);
  // The interrupt raised afterwards does not undo the exit.
  EXPECT_EQ(JIX_BailOut(0), 0);
  EXPECT_EQ(jix::interp_state(), jix::kInterpExit);
}
