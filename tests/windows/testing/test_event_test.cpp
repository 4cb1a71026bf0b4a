// WIN_TEST_EVENT (HELP, /ENABLE_TEST_SYSRTNS) on the headless window system:
// a press queued to arrive later ends a cursor wait; errors for a missing
// window or another back end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dgdevices/window/gr_win.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/headless/headless.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TestEvent);

class TestEvent : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    run("set_plot, 'WIN'");
    run("help, /enable_test_sysrtns, /undocumented");
  }
  void TearDown() override { JIX_WINResetSession(); }
};

}  // namespace

TEST_F(TestEvent, ADelayedPressEndsACursorWait) {
  ASSERT_EQ(code_of("window, 0, xsize=100, ysize=80"), 0);
  ASSERT_EQ(code_of("win_test_event, 'press', 0, 10, 20, 1, 1, 150"), 0);
  EXPECT_EQ(jix::winsys::headless::queued_messages() > 0, true);
  EXPECT_EQ(run("cursor, x, y, /down, /device & print, x, y, !mouse.button"),
            "          10          59           1\n");
}

TEST_F(TestEvent, ResizeAndErrors) {
  ASSERT_EQ(code_of("window, 2, xsize=50, ysize=40"), 0);
  ASSERT_EQ(code_of("win_test_event, 'RESIZE', 2, 70, 40"), 0);
  EXPECT_EQ(run("print, !d.x_size, !d.y_size"), "          70          40\n");
  EXPECT_NE(code_of("win_test_event, 'press', 5, 1, 1"), 0);  // no window 5
  EXPECT_NE(code_of("win_test_event, 'squeeze', 2, 1, 1"), 0);
}
