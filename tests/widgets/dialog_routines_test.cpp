// The dialog routines beside their dialogs: WIDGET_DISPLAYCONTEXTMENU's
// coordinates as the context-menu slot receives them, the widget variable
// records, the answers without a display, and the message box and file
// dialog of the Qt back end on the offscreen platform, driven by a timer
// that finds the open dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/statements.hpp"
#include "widget_fixture.hpp"
#include "windows/w_dialogs.hpp"
#include "windows/winsys.hpp"

namespace ws = jix::winsys;

namespace {

class ContextMenuCall : public jixtest::WidgetTest {
 protected:
  void SetUp() override {
    JIX_WSI_TABLE t = jixtest::recording_table();
    t.DisplayContextMenu = [](WIDGET_REC *w, int x, int y, WIDGET_REC *menu) {
      jixtest::note("context " + std::to_string(w->id) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(menu->id));
    };
    jixtest::wsi_recording() = jixtest::WidgetRecording{};
    jix::widget_install_table(t);
    StatementTest::SetUp();
    run("help, /enable_test_sysrtns, /undocumented");
  }
};

TEST_F(ContextMenuCall, ADrawWidgetCountsYFromTheBottomOfItsDrawing) {
  run("b = widget_base() & d = widget_draw(b, xsize=100, ysize=100) & m = widget_base(b, /context_menu) & "
      "x = widget_button(b, value='x')");
  const std::string d = run("print, d, format='(i0)'"), m = run("print, m, format='(i0)'");
  const std::string x = run("print, x, format='(i0)'");
  run("widget_displaycontextmenu, d, 5, 0, m & widget_displaycontextmenu, d, 5, 99, m & "
      "widget_displaycontextmenu, x, 5, 0, m & widget_displaycontextmenu, d, 5, 0, b");
  auto trim = [](std::string s) { return s.substr(0, s.size() - 1); };
  const std::vector<std::string> expected = {"context " + trim(d) + " 5 99 " + trim(m),
                                             "context " + trim(d) + " 5 0 " + trim(m),
                                             "context " + trim(x) + " 5 0 " + trim(m)};
  std::vector<std::string> calls;
  for (const std::string &c : jixtest::wsi_recording().calls)
    if (c.rfind("context", 0) == 0) calls.push_back(c);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(error_of("widget_displaycontextmenu, 99999, 0, 0, m"), "WIDGET_DISPLAYCONTEXTMENU: Invalid widget identifier: 99999.\n");
}

TEST_F(ContextMenuCall, WidgetVariableRecordsComeZeroedAndGoBackCleared) {
  JIX_VPTR v = JIX_WidgetVarNew();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, JIX_TYP_UNDEF);
  JIX_VarCopy(JIX_StrToSTRING("held"), v);
  JIX_WidgetVarFree(&v);
  EXPECT_EQ(v, nullptr);
  JIX_WidgetVarFree(&v);  // nothing
  JIX_WidgetVarFree(nullptr);
}

class NoDisplayDialogs : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    for (const char *v : {"JIX_WINDOW_SYSTEM", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kNone) GTEST_SKIP() << "another back end was chosen in this process";
  }
};

TEST_F(NoDisplayDialogs, TheDialogsTakeTheirFailurePaths) {
  EXPECT_EQ(run("r = dialog_message('x', /question) & print, strlen(r)"), "           0\n");
  for (const char *call : {"r = dialog_pickfile(get_path=p)", "r = dialog_pickfile(/directory)"}) {
    EXPECT_EQ(code_of(call), JIX_M_WIDGET_CNTPICKFILE) << call;
    EXPECT_STREQ(jix::error_state().msg_text, "DIALOG_PICKFILE: Unable to create PICKFILE dialog.") << call;
  }
  EXPECT_FALSE(ws::application_exists());
}

// ---- The Qt dialogs, offscreen -------------------------------------------------

class QtDialogs : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    ws::screen_facts(&facts_, true);  // makes the application object
  }
  // Runs drive on the modal dialog once it is open (polled by a timer).
  static void when_open(std::function<void(QWidget *)> drive) {
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
      if (QWidget *w = QApplication::activeModalWidget()) {
        timer->stop();
        timer->deleteLater();
        drive(w);
      }
    });
    timer->start();
  }
  ws::ScreenFacts facts_;
};

TEST_F(QtDialogs, AQuestionWithCancelHasThreeButtonsAndEscapeAndReturnAnswer) {
  int buttons = 0;
  when_open([&](QWidget *w) {
    buttons = static_cast<int>(w->findChildren<QPushButton *>().size());
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(run("print, dialog_message('x', /question, /cancel)"), "Cancel\n");
  EXPECT_EQ(buttons, 3);
  when_open([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
  EXPECT_EQ(run("print, dialog_message('x', /question, /cancel)"), "Yes\n");
  when_open([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
  EXPECT_EQ(run("print, dialog_message('x', /question, /default_no)"), "No\n");
}

TEST_F(QtDialogs, TheFileDialogGivesFullPathsAndTheDirectory) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("jix_pick_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const char *name : {"a.txt", "b.txt"}) std::ofstream(dir / name) << "x";
  const std::string d = dir.string();
  when_open([](QWidget *w) {
    auto *name = w->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("new.txt");
    QTest::keyClick(name, Qt::Key_Return);
  });
  EXPECT_EQ(run(("r = dialog_pickfile(path='" + d + "', /write, get_path=p) & print, r & print, p").c_str()),
            d + "/new.txt\n" + d + "/\n");
  when_open([](QWidget *w) {
    auto *name = w->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("\"a.txt\" \"b.txt\"");
    QTest::keyClick(name, Qt::Key_Return);
  });
  EXPECT_EQ(run(("r = dialog_pickfile(path='" + d + "', /multiple_files) & print, r, format='(a)'").c_str()),
            d + "/a.txt\n" + d + "/b.txt\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
