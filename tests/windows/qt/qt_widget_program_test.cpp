// Widget programs on Qt's offscreen platform: the first realization makes
// the application object and leaves the program's locale alone; an error a
// widget window's procedure raises inside a Qt handler (a KILL_NOTIFY
// routine run by Escape on a TEST_GUI base) reaches the program's CATCH once
// Qt's loop has returned, and the toolkit's objects go on working.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(OffscreenWidgets);

class OffscreenWidgets : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
  }
  void TearDown() override { run("widget_control, /reset"); }
};

TEST_F(OffscreenWidgets, TheFirstRealizationKeepsTheProgramsLocale) {
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  run("b = widget_base(/column) & x = widget_button(b, value='OK')");
  EXPECT_FALSE(ws::application_exists());  // nothing realized yet
  ASSERT_EQ(code_of("widget_control, b, /realize"), 0);
  EXPECT_TRUE(ws::application_exists());
  EXPECT_EQ(run("print, 1.5"), "      1.50000\n");
  unsetenv("LC_ALL");
}

TEST_F(OffscreenWidgets, AKillNotifyErrorFromEscapeReachesTheProgramsCatch) {
  jixtest::compile_text(
      "pro qt_kill_raiser, id\n"
      "  message, 'the cleanup failed'\n"
      "end\n"
      "pro qt_escape_probe\n"
      "  catch, err\n"
      "  if err ne 0 then begin\n"
      "    catch, /cancel\n"
      "    print, 'caught: ', !error_state.msg\n"
      "    return\n"
      "  endif\n"
      "  wait, 2\n"
      "  print, 'not caught'\n"
      "end\n");
  run("b = widget_base(/test_gui, kill_notify='qt_kill_raiser') & other = widget_base() & "
      "widget_control, b, /realize & widget_control, other, /realize");
  WIDGET_REC *b = JIX_WidgetHashFind(nullptr, 1), *other = JIX_WidgetHashFind(nullptr, 2);
  ASSERT_NE(b, nullptr);
  QWidget *window = ws::qt_widget(b->top_window);
  ASSERT_NE(window, nullptr);
  const ws::WindowId other_window = other->top_window;
  QTimer::singleShot(50, window, [window] { QTest::keyClick(window, Qt::Key_Escape); });
  // Reported where it was raised, inside Qt's handler, and caught once the
  // wait has returned.
  EXPECT_EQ(run("qt_escape_probe"),
            "% QT_KILL_RAISER: the cleanup failed\ncaught: QT_KILL_RAISER: the cleanup failed\n");
  // The toolkit goes on: the other base's window still takes messages.
  QWidget *still = ws::qt_widget(other_window);
  ASSERT_NE(still, nullptr);
  QTest::keyClick(still, Qt::Key_Escape);  // no TEST_GUI: nothing
  EXPECT_NE(JIX_WidgetHashFind(nullptr, 2), nullptr);
  EXPECT_TRUE(ws::window_exists(other_window));
}

}  // namespace
