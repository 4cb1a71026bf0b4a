// Tab widgets and the print progress dialog on Qt's offscreen platform: a
// click on the third tab of the QTabBar maps the third page and queues
// WIDGET_TAB; the side locations take the West and East shapes; the page
// area lies beside the bar; Cancel of the progress dialog cancels the job.
#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/widget_window_fixture.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/controls/w_containers.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtTab);

// A statement with a number put in (through a buffer: g++ at -O3 reports
// false overlaps for literals joined to std::to_string).
std::string with_number(const char *format, int n) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

class QtTab : public jixtest::QtOffscreenTest {
 protected:
  static WIDGET_REC *var(const std::string &name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, " + name)));
  }
  static QTabBar *bar(const char *tab) {
    QWidget *w = ws::qt_widget(JIX_WinTabControl(var(tab)));
    return w ? w->findChild<QTabBar *>() : nullptr;
  }
  static std::vector<std::string> events() { return jixtest::taken_events(run); }
  void make(int location) {
    run(with_number(
            "b = widget_base() & t = widget_tab(b, location=%d) & p0 = widget_base(t, xsize=120, ysize=60) & "
            "p1 = widget_base(t) & p2 = widget_base(t, title='Third')",
            location)
            .c_str());
    run("widget_control, b, /realize");
  }
};

TEST_F(QtTab, ClickingTheThirdTabMapsItsPage) {
  make(0);
  QTabBar *b = bar("t");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->count(), 3);
  EXPECT_EQ(b->tabText(0).toStdString(), "Tab 0");
  EXPECT_EQ(b->tabText(2).toStdString(), "Third");
  EXPECT_EQ(b->shape(), QTabBar::RoundedNorth);
  events();
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->tabRect(2).center());
  EXPECT_EQ(b->currentIndex(), 2);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TAB 2"}));
  EXPECT_EQ(number("print, widget_info(p2, /map)"), 1);
  EXPECT_EQ(number("print, widget_info(p0, /map)"), 0);
  EXPECT_FALSE(ws::is_visible(var("p0")->top_window));
  EXPECT_EQ(number("print, widget_info(t, /tab_current)"), 2);
  // Set from the program: the bar follows and the page shows.
  run("widget_control, t, set_tab_current=0");
  EXPECT_EQ(b->currentIndex(), 0);
  EXPECT_EQ(number("print, widget_info(p0, /map)"), 1);
}

TEST_F(QtTab, SideLocationsTakeTheirShapesAndThePagesLieBesideTheBar) {
  struct Case {
    int location;
    QTabBar::Shape shape;
  };
  for (const Case &c :
       {Case{1, QTabBar::RoundedSouth}, Case{2, QTabBar::RoundedWest}, Case{3, QTabBar::RoundedEast}}) {
    SCOPED_TRACE(c.location);
    run("widget_control, /reset");
    make(c.location);
    QTabBar *b = bar("t");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->shape(), c.shape);
    QWidget *pages = ws::qt_widget(var("t")->client_window);
    ASSERT_NE(pages, nullptr);
    // The bar and the page area share the tab-control window without
    // overlapping, and the pages are not cut: the first page fits.
    EXPECT_FALSE(b->geometry().intersects(pages->geometry()));
    EXPECT_GE(pages->width(), 120);
    EXPECT_GE(pages->height(), 60);
  }
}

// The controls of a side bar's first page show inside the page area.
TEST_F(QtTab, APageOfASideBarShowsItsControls) {
  run("b = widget_base() & t = widget_tab(b, location=2, yoffset=80) & "
      "q0 = widget_base(t, title='Left A', xsize=150, ysize=200) & q1 = widget_base(t, title='Left B') & "
      "lq = widget_label(q0, value='Left page')");
  run("widget_control, b, /realize");
  QWidget *label = ws::qt_widget(var("lq")->top_window);
  QWidget *page = ws::qt_widget(var("q0")->top_window);
  QWidget *pages = ws::qt_widget(var("t")->client_window);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  EXPECT_TRUE(page->isVisible());
  EXPECT_TRUE(pages->isVisible());
  // The second page, made unmapped, stays hidden when the base shows.
  EXPECT_FALSE(ws::qt_widget(var("q1")->top_window)->isVisible());
  EXPECT_GE(pages->width(), 150);
  EXPECT_GE(pages->height(), 200);
  EXPECT_GT(label->width(), 0);
  EXPECT_GT(bar("t")->width(), 0);
  EXPECT_LE(bar("t")->geometry().right(), pages->x());
}

// Tab pressed in the tab bar goes on to the next widget when the tab
// widget's tab mode lets the focus out, and stays otherwise.
TEST_F(QtTab, TabLeavesTheBarWhenItsTabModeAllows) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    run("widget_control, /reset");
    run(with_number("b = widget_base(/column, tab_mode=1) & t = widget_tab(b, tab_mode=%d) & "
                    "p0 = widget_base(t, xsize=50, ysize=20) & x = widget_button(b, value='x')",
                    mode)
            .c_str());
    run("widget_control, b, /realize");
    QTabBar *b = bar("t");
    ASSERT_NE(b, nullptr);
    QWidget *top = ws::qt_widget(var("b")->top_window);
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    ws::set_focus(JIX_WinTabControl(var("t")));
    QTest::keyClick(b, Qt::Key_Tab);
    if (mode == 1)
      EXPECT_EQ(ws::focus_window(), var("x")->client_window);
    else
      EXPECT_NE(ws::focus_window(), var("x")->client_window);
  }
}

TEST_F(QtTab, CancelInTheProgressDialogCancelsTheJob) {
  ws::CreateParams p;
  p.class_name = "JIXPrintDialog";
  p.proc = JIX_WinPrintDlgProc;
  p.width = 200;
  p.height = 100;
  const ws::WindowId w = ws::create_window(p);
  ASSERT_NE(w, ws::kNoWindow);
  ASSERT_TRUE(ws::print_dialog_build(w, "JIX Print", {"Printing", "JIX graphics"}));
  QWidget *window = ws::qt_widget(w);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "JIX Print");
  auto *dialog = window->findChild<QProgressDialog *>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->labelText().toStdString().find("JIX graphics"), std::string::npos);
  EXPECT_EQ(JIX_WinPrintAbortProc(nullptr, 0), 1);
  auto *cancel = dialog->findChild<QPushButton *>();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text().toStdString(), "Cancel");
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(JIX_WinPrintAbortProc(nullptr, 0), 0);
  ws::destroy_window(w);
}

}  // namespace

namespace {

// FONT= of a tab widget draws and sizes its tab labels; the widgets on its
// pages keep the default font.
TEST_F(QtTab, TheTabLabelsAreInTheTabsFontAndThePagesKeepTheirs) {
  run("b = widget_base() & t = widget_tab(b, font='DejaVu Sans*BOLD*30') & p0 = widget_base(t, title='One') & "
      "l = widget_label(p0, value='Plain') & u = widget_tab(b) & q0 = widget_base(u, title='One') & "
      "same = widget_label(b, value='Same', font='DejaVu Sans*BOLD*30') & out = widget_label(b, value='Out') & "
      "widget_control, b, /realize");
  QTabBar *big = bar("t"), *plain = bar("u");
  ASSERT_TRUE(big && plain);
  EXPECT_EQ(big->font(), ws::qt_widget(var("same")->top_window)->font());
  EXPECT_TRUE(big->font().bold());
  EXPECT_GT(big->height(), plain->height() + 10);
  // The page lies below the taller bar.
  EXPECT_GE(ws::qt_widget(var("t")->client_window)->y(), big->height() - 2);
  QWidget *label = ws::qt_widget(var("l")->top_window);
  ASSERT_NE(label, nullptr);
  const QFontInfo in_page(label->font()), outside(ws::qt_widget(var("out")->top_window)->font());
  EXPECT_EQ(in_page.family(), outside.family());
  EXPECT_EQ(in_page.pixelSize(), outside.pixelSize());
  EXPECT_EQ(in_page.bold(), outside.bold());
  EXPECT_EQ(run("print, widget_info(l, /fontname) eq widget_info(out, /fontname)"), "   1\n");
}

}  // namespace
