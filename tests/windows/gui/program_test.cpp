// Programs and the window system: without a display no window is made and
// the application object never exists; the start-up device follows the
// display test; an error a host callback raises inside a Qt handler reaches
// the program's CATCH while the window goes on answering.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <string>

#include "dgdevices/window/gr_win.hpp"
#include "runtime/messages/unwind.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(NoDisplayProgram);
JIX_TEST_SUITE_IN_OWN_PROCESS(UserDeviceProgram);
JIX_TEST_SUITE_IN_OWN_PROCESS(OffscreenProgram);

void no_display_environment() {
  unsetenv("JIX_WINDOW_SYSTEM");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("JIX_DEVICE");
}

class NoDisplayProgram : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    no_display_environment();
    StatementTest::SetUp();
  }
};

class OffscreenProgram : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    no_display_environment();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
  }
  void TearDown() override { JIX_WINResetSession(); }
};

int g_sent = 0;
void raising_host(unsigned, JIX_MEMINT, JIX_MEMINT) {
  ++g_sent;
  JIX_Message(JIX_M_GENERIC, MSG_LONGJMP, "the host refused the key");
}

}  // namespace

TEST_F(NoDisplayProgram, StartsOnZAndNeverMakesTheApplicationObject) {
  EXPECT_EQ(run("print, !d.name"), "Z\n");
  // A program that draws, but makes no window.
  run("plot, findgen(10) & tv, bytscl(dist(20)) & x = tvrd()");
  EXPECT_FALSE(ws::application_exists());
  run("set_plot, 'WIN'");
  EXPECT_EQ(code_of("window, 0"), JIX_M_GRAPHICS_CNTMKWINDOW);
  // The program goes on; pixmaps need no display.
  EXPECT_EQ(code_of("window, 3, /pixmap, xsize=20, ysize=10"), 0);
  EXPECT_EQ(run("print, !d.window, !d.x_size"), "           3          20\n");
  EXPECT_FALSE(ws::application_exists());
  JIX_WINResetSession();
}

class UserDeviceProgram : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    no_display_environment();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("JIX_DEVICE", "PS", 1);
    StatementTest::SetUp();
  }
  void TearDown() override { unsetenv("JIX_DEVICE"); }
};

TEST_F(UserDeviceProgram, AJixDeviceTheUserGaveStillWins) {
  ASSERT_TRUE(ws::display_available());
  EXPECT_EQ(run("print, !d.name"), "PS\n");
  EXPECT_FALSE(ws::application_exists());
}

TEST_F(OffscreenProgram, StartsOnWinAndTheLocaleStaysC) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(run("print, !d.name"), "WIN\n");
  EXPECT_FALSE(ws::application_exists());  // nothing drawn yet
  EXPECT_EQ(code_of("window, 0, xsize=40, ysize=30"), 0);
  EXPECT_TRUE(ws::application_exists());
  EXPECT_EQ(run("print, 1.5"), "      1.50000\n");
}

TEST_F(OffscreenProgram, AHostErrorInAQtHandlerReachesTheProgramsCatch) {
  g_sent = 0;
  JIX_UicbRegSendInputMessage(raising_host);
  ASSERT_EQ(code_of("window, 0, xsize=40, ysize=30"), 0);
  JIX_WIN_WINDOW *w = JIX_WINWindowFind(0, 0);
  ASSERT_NE(w, nullptr);
  QWidget *widget = ws::qt_widget(w->hwnd);
  ASSERT_NE(widget, nullptr);
  jixtest::compile_text(
      "pro win_catch_probe\n"
      "  catch, err\n"
      "  if err ne 0 then begin\n"
      "    catch, /cancel\n"
      "    print, 'caught', err\n"
      "    return\n"
      "  endif\n"
      "  wait, 2\n"
      "  print, 'not caught'\n"
      "end\n");
  // Typing in the graphics window goes to the host while WAIT runs Qt's loop.
  QTimer::singleShot(50, widget, [widget] { QTest::keyClick(widget, Qt::Key_A); });
  const std::string out = run("win_catch_probe");
  EXPECT_EQ(out, "caught          -1\n");
  EXPECT_EQ(g_sent, 1);
  // The window still answers: the next key reaches the host again.
  QTest::keyClick(widget, Qt::Key_B);
  EXPECT_EQ(g_sent, 2);
  EXPECT_THROW(ws::raise_pending(), jix::MessageUnwind);
  JIX_UicbRegSendInputMessage(nullptr);
  EXPECT_TRUE(ws::window_exists(w->hwnd));
}
