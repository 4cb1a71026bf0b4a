// A table on Qt's offscreen platform with the grid component in place of
// its grid: clicks and keys on the view and in the cell editor give the
// same table events as the notifications the headless tables are given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/w_grid.hpp"
#include "windows/wid_w_cb_table.hpp"
#include "windows/wid_w_grid.hpp"
#include "windows/winsys.hpp"

namespace {

namespace ws = jix::winsys;

class QtTable : public jixtest::StatementTest {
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
  // A realized table whose grid is the Qt grid component.
  jix::QtGrid *table(const std::string &keywords) {
    run(("b = widget_base() & t = widget_table(b, " + keywords + ") & widget_control, b, /realize").c_str());
    w_ = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
    jix::TableNative &n = JIX_WinTableNative(w_);
    auto grid = jix::make_qt_grid(w_->client_window, w_->xsize, w_->ysize, true, true);
    jix::QtGrid *g = grid.get();
    n.grid = std::move(grid);
    jix::table_realized(w_);
    g->view()->resize(400, 300);
    QApplication::processEvents();
    return g;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    while (WIDGET_EVENT_NODE *e = JIX_WidgetEventUnlink(w_->top, nullptr, 0)) {
      const char *name = jix::widget_event_struct_name(e, e->widget->type);
      out.push_back(name ? name : "?");
      JIX_Deltmp(JIX_WidgetEventToStruct(e, e->widget->type));
    }
    return out;
  }
  WIDGET_REC *w_ = nullptr;
};

TEST_F(QtTable, TypingIntoACellAndReturn) {
  jix::QtGrid *g = table("value=[[12, 3], [4, 5]], /editable, /all_events");
  names();
  QTest::keyClick(g->view(), Qt::Key_7);
  ASSERT_NE(g->editor_window(), ws::kNoWindow);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_TEXT_SEL", "WIDGET_TABLE_DEL", "WIDGET_TABLE_CH"}));
  QLineEdit *line = ws::qt_widget(g->editor_window())->findChild<QLineEdit *>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("7"));
  QTest::keyClick(line, Qt::Key_8);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_CH"}));
  EXPECT_EQ(g->editor_text(), "78");
  QTest::keyClick(line, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_CH"})) << "CH 13";
  EXPECT_EQ(g->editor_window(), ws::kNoWindow);
  EXPECT_EQ(run("widget_control, t, get_value=v & print, v[0, 0]"), "      78\n");
}

TEST_F(QtTable, ClicksSelectAndPaintTheCells) {
  jix::QtGrid *g = table("value=lindgen(4, 4), /all_events, /disjoint_selection");
  names();
  const QPoint at = g->view()->visualRect(g->view()->model()->index(2, 1)).center();
  QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  std::vector<std::string> n = names();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back(), "WIDGET_TABLE_CELL_SEL");
  EXPECT_EQ(run("widget_control, t, get_value=v & print, n_elements(v)"), "          16\n");
  EXPECT_EQ(g->view()->model()->index(2, 1).data().toString(), QStringLiteral("9"));
}

}  // namespace
