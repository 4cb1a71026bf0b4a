// The start of the GUI layer: which host callbacks it serves in the pump
// modes and in a console that reads its own command line, a host's modal box
// kept, the boxes and the bell through the window system, the second start
// doing nothing, the backing-store preference, the grey ramp, and the exit
// handler. The mode tests start the core themselves, so they need a process
// of their own (as ctest runs each test); elsewhere they are skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dgdevices/window/gr_win.hpp"
#include "host/uicb.hpp"
#include "jix_export.h"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/headless/headless.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_main.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(GuiStart);
JIX_TEST_SUITE_IN_OWN_PROCESS(GuiState);
JIX_TEST_SUITE_IN_OWN_PROCESS(GuiState8);

bool start(std::uint32_t options) {
  JIX_HOST_INIT init{options | JIX_INIT_QUIET, 0, nullptr, nullptr};
  return JIX_Initialize(&init) != 0;
}

// Each test starts the core: in a process of its own.
#define NEEDS_FRESH_CORE() \
  do { \
    JIX_TEST_IN_OWN_PROCESS(); \
    if (JIX_GetModeWord() != 0) GTEST_SKIP() << "the core was started in this process"; \
  } while (0)

void host_box(const char *, const char *, int, int) {}
void host_yield(int) {}

}  // namespace

TEST(GuiStart, ARuntimeIsServedThePumpTheBoxesAndTheBell) {
  NEEDS_FRESH_CORE();
  setenv("JIX_WINDOW_SYSTEM", "headless", 1);
  ASSERT_TRUE(start(JIX_INIT_RUNTIME));
  const JIX_UICB_TABLE &t = jix::uicb_table();
  EXPECT_EQ(t.Yield, JIX_WinYield);
  EXPECT_EQ(t.ModalMsg, JIX_WinModalMessageBox);
  EXPECT_EQ(t.RuntimeError, JIX_WinRuntimeErrorBox);
  EXPECT_EQ(t.RingBell, JIX_WinRingBell);
  EXPECT_EQ(JIX_WinNotifyEnabled, 1);
  EXPECT_FALSE(ws::application_exists());

  hl::message_boxes().clear();
  const int bells = hl::bells();
  JIX_UicbModalMsg("Title", "the text", 1, 1);
  JIX_UicbRuntimeError("it failed");
  JIX_UicbRingBell();
  ASSERT_EQ(hl::message_boxes().size(), 2u);
  EXPECT_EQ(hl::message_boxes()[0].title, "Title");
  EXPECT_EQ(hl::message_boxes()[0].text, "the text");
  EXPECT_EQ(hl::message_boxes()[0].icon, ws::BoxIcon::kWarning);
  EXPECT_FALSE(hl::message_boxes()[0].foreground);
  EXPECT_EQ(hl::message_boxes()[1].title, "Runtime Error");
  EXPECT_EQ(hl::message_boxes()[1].text, "it failed");
  EXPECT_EQ(hl::message_boxes()[1].icon, ws::BoxIcon::kError);
  EXPECT_TRUE(hl::message_boxes()[1].foreground);
  EXPECT_EQ(hl::bells(), bells + 1);

  // A second start registers nothing.
  JIX_UicbRegYield(host_yield);
  JIX_UicbRegModalMsg(host_box);
  JIX_WinInitMainWindow(nullptr);
  JIX_WinInitGUI();
  EXPECT_EQ(t.Yield, host_yield);
  EXPECT_EQ(t.ModalMsg, host_box);
}

TEST(GuiStart, AModalBoxTheHostRegisteredFirstStays) {
  NEEDS_FRESH_CORE();
  setenv("JIX_WINDOW_SYSTEM", "headless", 1);
  JIX_UicbRegModalMsg(host_box);
  ASSERT_TRUE(start(JIX_INIT_NOCMDLINE));
  EXPECT_EQ(jix::uicb_table().ModalMsg, host_box);
  EXPECT_EQ(jix::uicb_table().Yield, JIX_WinYield);
}

TEST(GuiStart, AConsoleReadingItsOwnCommandLineKeepsTheHostsCallbacks) {
  NEEDS_FRESH_CORE();
  setenv("JIX_WINDOW_SYSTEM", "headless", 1);
  ASSERT_TRUE(start(0));
  const JIX_UICB_TABLE &t = jix::uicb_table();
  EXPECT_EQ(t.Yield, nullptr);
  EXPECT_EQ(t.ModalMsg, nullptr);
  EXPECT_EQ(t.RuntimeError, nullptr);
  EXPECT_EQ(t.RingBell, nullptr);
  EXPECT_TRUE(jix::win_gui_initialised());
}

TEST(GuiStart, WithoutADisplayARuntimeHasThePumpButNoBoxes) {
  jixtest::unset_display();
  NEEDS_FRESH_CORE();
  if (ws::display_available()) GTEST_SKIP() << "a display is reachable";
  ASSERT_TRUE(start(JIX_INIT_RUNTIME));
  EXPECT_EQ(jix::uicb_table().Yield, JIX_WinYield);
  EXPECT_EQ(jix::uicb_table().ModalMsg, nullptr);
  // A box asked for anyway goes to standard error.
  testing::internal::CaptureStderr();
  JIX_WinModalMessageBox("T", "not lost", 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "T: not lost\n");
  JIX_WinYield(1);  // nothing to deliver, nothing to wait for
  EXPECT_FALSE(ws::application_exists());
}

namespace {

class GuiState : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", window_system(), 1);
    StatementTest::SetUp();
    if (ws::active_system() != expected()) GTEST_SKIP() << "another back end was chosen in this process";
  }
  virtual const char *window_system() const { return "headless"; }
  virtual ws::System expected() const { return ws::System::kHeadless; }
};

class GuiState8 : public GuiState {
 protected:
  const char *window_system() const override { return "headless8"; }
  ws::System expected() const override { return ws::System::kHeadless8; }
};

}  // namespace

TEST_F(GuiState, TheGreyRampHasAnEntryPerColourOfATrueColourDisplay) {
  const auto &ramp = jix::win_grey_ramp();
  ASSERT_EQ(ramp.size(), 256u);
  EXPECT_EQ(ramp[0], 0u);
  EXPECT_EQ(ramp[128], 0x7F7F7Fu);  // 127.5 cut
  EXPECT_EQ(ramp[255], 0xFEFEFEu);  // 255 / 256 of white
  EXPECT_EQ(JIX_WinInitPalette(nullptr), 1);
  EXPECT_EQ(jix::win_grey_ramp().size(), 256u);  // made once
}

TEST_F(GuiState8, TheGreyRampOfAPaletteDisplayLeavesOutTheReservedEntries) {
  const auto &ramp = jix::win_grey_ramp();
  ASSERT_EQ(ramp.size(), static_cast<std::size_t>(hl::kPaletteSize - hl::kHeadlessReserved));
  EXPECT_EQ(ramp[235], 0xFDFDFDu);  // 235 / 236 * 255 = 253.9
}

TEST_F(GuiState, TheBackingStorePreferenceIsTakenAtEveryCommit) {
  run("pref_set, 'JIX_GR_WIN_RETAIN', 2, /commit");
  EXPECT_EQ(jix::win_state().retain_default, 2);
  run("pref_set, 'JIX_GR_WIN_RETAIN', 0, /commit");
  EXPECT_EQ(jix::win_state().retain_default, 0);
  EXPECT_EQ(JIX_WinScreenRetainCommit(), 0);
}

TEST_F(GuiState, TheExitHandlerEndsWidgetsWindowsAndTheBusyCursor) {
  run("help, /enable_test_sysrtns, /undocumented");
  run("b = widget_base(title='T') & widget_test_inject, b, 'realize' & window, 3, xsize=20, ysize=20");
  ASSERT_NE(jix::win_window_count(), 0);
  ASSERT_NE(JIX_WidgetHashFind(nullptr, 1), nullptr);
  JIX_WinSetBusyCursor(1);
  JIX_WinExitHandler();
  EXPECT_EQ(JIX_WidgetHashFind(nullptr, 1), nullptr);
  EXPECT_EQ(jix::win_window_count(), 0);
  EXPECT_FALSE(ws::busy_cursor());
  EXPECT_EQ(JIX_WinBusyCursorWanted(), 0);
  EXPECT_FALSE(jix::win_gui_initialised());
  for (ws::WindowId w : hl::windows()) EXPECT_FALSE(ws::window_exists(w));
  JIX_WinInitGUI();  // the layer again, for what the process does next
  EXPECT_TRUE(jix::win_gui_initialised());
}
