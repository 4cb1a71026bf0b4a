// A realized table on Qt's offscreen platform, whose grid is the grid
// component made with the table's line sizes (a table of 10^6 rows is
// asked only for the cells in view): clicks and keys on the view, its
// labels and in the cell editor give the same table events as the
// notifications the headless tables are given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/widget_window_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/w_grid.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtTable);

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
  // A realized table: its grid is the Qt grid component.
  jix::QtGrid *table(const std::string &keywords) {
    run(("b = widget_base() & t = widget_table(b, " + keywords + ") & widget_control, b, /realize").c_str());
    w_ = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
    auto *g = dynamic_cast<jix::QtGrid *>(JIX_WinTableGrid(w_));
    if (!g) return nullptr;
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
  // Counts the cells the table is asked for from now on, passing the
  // requests on to the table.
  struct Requests {
    void *owner = nullptr;
    std::set<std::pair<int, int>> cells;
  };
  void count_requests(jix::Grid *g) {
    requests_.owner = reinterpret_cast<void *>(static_cast<uintptr_t>(w_->id));
    g->set_notify(
        [](void *owner, jix::GridPart part, jix::GridNotification &r) {
          auto *seen = static_cast<Requests *>(owner);
          if (r.code == jix::GridCode::kPaint && part == jix::GridPart::kGrid) seen->cells.insert({r.column, r.row});
          jix::table_notify(seen->owner, part, r);
        },
        &requests_);
  }
  WIDGET_REC *w_ = nullptr;
  Requests requests_;
};

TEST_F(QtTable, TypingIntoACellAndReturn) {
  jix::QtGrid *g = table("value=[[12, 3], [4, 5]], /editable, /all_events");
  ASSERT_NE(g, nullptr) << "the realized table shows the grid component";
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
  ASSERT_NE(g, nullptr) << "the realized table shows the grid component";
  names();
  const QPoint at = g->view()->visualRect(g->view()->model()->index(2, 1)).center();
  QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  std::vector<std::string> n = names();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back(), "WIDGET_TABLE_CELL_SEL");
  EXPECT_EQ(run("widget_control, t, get_value=v & print, n_elements(v)"), "          16\n");
  EXPECT_EQ(g->view()->model()->index(2, 1).data().toString(), QStringLiteral("9"));
}

TEST_F(QtTable, TheTablesWindowHoldsTheGridWithItsLineSizes) {
  jix::QtGrid *g = table("value=[[1, 2, 3], [4, 5, 6]], column_widths=[50, 70], row_labels=['first', 'second']");
  ASSERT_NE(g, nullptr) << "the realized table shows the grid component";
  EXPECT_EQ(g->view()->model()->columnCount(), 3);
  EXPECT_EQ(g->view()->model()->rowCount(), 2);
  // Staged widths; the others the row-label width.
  const int rw = g->row_label_width();
  EXPECT_GT(rw, 0);
  EXPECT_EQ(g->column_width(0), 50);
  EXPECT_EQ(g->column_width(1), 70);
  EXPECT_EQ(g->column_width(2), rw);
  EXPECT_EQ(g->view()->model()->index(1, 2).data().toString(), QStringLiteral("6"));
  EXPECT_EQ(g->view()->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("second"));
  EXPECT_EQ(number("w = long(widget_info(t, /column_widths)) & print, w[0] + 1000L * w[1] + 1000000L * w[2]"),
            50 + 1000 * 70 + 1000000L * rw);
  // The slots act on the grid once it exists.
  run("widget_control, t, column_widths=[90], use_table_select=[2, 0, 2, 0]");
  EXPECT_EQ(g->column_width(2), 90);
  run("widget_control, t, row_heights=[31], use_table_select=[0, 1, 0, 1]");
  EXPECT_EQ(g->default_row_height(), 31);
  EXPECT_EQ(run("print, widget_info(t, /row_heights)"), "      31.0000      31.0000\n");
}

// The layer sizes a table's window to its labels and cells: a table whose
// scroll sizes take in its whole value shows every cell whole, with no
// scroll bar (the view's own frame took the last pixels of the last column
// and row, and the bars came in for them).
TEST_F(QtTable, ATableSizedToItsCellsShowsThemWholeWithoutScrollBars) {
  run("b = widget_base() & t = widget_table(b, value=indgen(4, 5), x_scroll_size=4, y_scroll_size=5) & "
      "widget_control, b, /realize");
  w_ = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
  auto *g = dynamic_cast<jix::QtGrid *>(JIX_WinTableGrid(w_));
  ASSERT_NE(g, nullptr);
  QApplication::processEvents();
  QTableView *view = g->view();
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view->verticalScrollBar()->isVisible());
  const QRect last = view->visualRect(view->model()->index(4, 3));
  EXPECT_TRUE(view->viewport()->rect().contains(last))
      << last.right() << "," << last.bottom() << " in " << view->viewport()->width() << "x"
      << view->viewport()->height();
}

TEST_F(QtTable, WithoutHeadersOnlyTheCellsShow) {
  jix::QtGrid *g = table("xsize=3, ysize=3, /no_row_headers, /no_column_headers");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->view()->verticalHeader()->isHidden());
  EXPECT_TRUE(g->view()->horizontalHeader()->isHidden());
  EXPECT_EQ(g->label_window(false), ws::kNoWindow);
  EXPECT_EQ(g->label_window(true), ws::kNoWindow);
}

TEST_F(QtTable, AMillionRowsAreAskedForOnlyInView) {
  run("v = bytarr(100, 1000000) & v[*, 500000] = 7");
  jix::QtGrid *g = table("value=v, scr_xsize=400, scr_ysize=300");
  run("v = 0");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->view()->model()->rowCount(), 1000000);
  EXPECT_EQ(g->view()->model()->columnCount(), 100);
  count_requests(g);
  g->view()->grab();
  ASSERT_FALSE(requests_.cells.empty());
  EXPECT_LT(requests_.cells.size(), 500u);
  for (const auto &[c, r] : requests_.cells) {
    EXPECT_LT(c, 20);
    EXPECT_LT(r, 60);
  }
  // Scrolled half way: the cells around the new top row, and no others.
  run("widget_control, t, set_table_view=[40, 500000]");
  requests_.cells.clear();
  QApplication::processEvents();
  g->view()->grab();
  ASSERT_FALSE(requests_.cells.empty());
  EXPECT_LT(requests_.cells.size(), 500u);
  for (const auto &[c, r] : requests_.cells) {
    EXPECT_GE(r, 500000 - 1);
    EXPECT_LT(r, 500000 + 60);
  }
  EXPECT_EQ(run("print, (widget_info(t, /table_view))[1]"), "      500000\n");
  EXPECT_EQ(g->view()->model()->index(500000, 99).data().toString(), QStringLiteral("7"));
}

TEST_F(QtTable, ALabelClickSelectsItsColumn) {
  jix::QtGrid *g = table("value=lindgen(4, 3), /all_events");
  ASSERT_NE(g, nullptr);
  names();
  QHeaderView *labels = g->view()->horizontalHeader();
  const QPoint at(labels->sectionViewportPosition(2) + labels->sectionSize(2) / 2, labels->height() / 2);
  QTest::mouseClick(labels->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(run("print, widget_info(t, /table_select)"), "           2           0           2           2\n");
  const std::vector<std::string> n = names();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back(), "WIDGET_TABLE_CELL_SEL");
  // Released far from the table: the drag is dropped.
  QTest::mousePress(labels->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  names();
  QTest::mouseRelease(labels->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(at.x(), -500));
  EXPECT_TRUE(names().empty());
}

}  // namespace

// The program destroys a table, or its top-level base, while one of its
// cells is edited (a Quit button pressed with the editor open): the editor
// goes with the table's windows and the process goes on.
TEST_F(QtTable, DestroyedWhileACellIsEdited) {
  for (const char *destroyed : {"b", "t"}) {
    SCOPED_TRACE(destroyed);
    jix::QtGrid *g = table("value=indgen(3, 3), /editable");
    ASSERT_NE(g, nullptr);
    run("widget_control, t, edit_cell=[1, 1]");
    ASSERT_NE(g->editor_window(), ws::kNoWindow) << "the cell editor is open";
    run((std::string("widget_control, ") + destroyed + ", /destroy").c_str());
    QApplication::processEvents();
    EXPECT_EQ(number("print, widget_info(t, /valid_id)"), 0);
    run("widget_control, b, /destroy");
  }
}

// Column widths on the grid: what the program sets reads back as set,
// however narrow, and is no user's resize (WIDGET_TABLE_COL_WIDTH is); a
// drag on a column divider is.
TEST_F(QtTable, ColumnWidthsAndTheUsersResizes) {
  jix::QtGrid *g = table("xsize=20, ysize=3, /all_events, /resizeable_columns");
  ASSERT_NE(g, nullptr);
  auto widths_events = [this] {
    int n = 0;
    for (const std::string &name : names()) n += name == "WIDGET_TABLE_COL_WIDTH";
    return n;
  };
  EXPECT_EQ(widths_events(), 0) << "realizing the table resized no column";
  run("widget_control, t, column_widths=[0, 5, 15, 40], use_table_select=[0, 0, 3, 0]");
  EXPECT_EQ(widths_events(), 0) << "the program's widths";
  EXPECT_EQ(run("print, fix((widget_info(t, /column_widths))[0:3])"), "       0       5      15      40\n");
  EXPECT_EQ(g->column_width(1), 5);
  run("widget_control, t, table_xsize=22");
  EXPECT_EQ(widths_events(), 0) << "the program's size";
}

// A drag on a column divider sizes the column and nothing else: the
// selection stays, and one WIDGET_TABLE_COL_WIDTH reports the new width
// when the button is released. Either side of the divider sizes the column
// left of it; a press in a label's middle still selects its column.
TEST_F(QtTable, DraggingAColumnDividerSizesItWithoutSelecting) {
  jix::QtGrid *g = table("value=lindgen(6, 4), /all_events, /resizeable_columns");
  ASSERT_NE(g, nullptr);
  QHeaderView *labels = g->view()->horizontalHeader();
  QWidget *port = labels->viewport();
  // The user's input on the labels: a press, moves and the release.
  auto drag = [&](QPoint from, int dx) {
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 3; ++step) {
      const QPointF to(from + QPoint(dx * step / 3, 0));
      QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(port, &move);
    }
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
    QApplication::processEvents();
  };
  auto events = [] {
    std::string out;
    for (const std::string &e : jixtest::taken_events(run)) out += (out.empty() ? "" : "|") + e;
    return out;
  };
  struct Case {
    const char *what;
    int column, offset, dx;  // the press: offset pixels from the column's right end
  };
  const Case cases[] = {
      {"left of the divider", 1, -1, 30},
      {"right of the divider", 1, 1, 25},
      {"narrowed", 3, 0, -20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    run("widget_control, t, set_table_select=[4, 1, 5, 2]");
    names();
    const int before = g->column_width(c.column);
    const int end = labels->sectionViewportPosition(c.column) + labels->sectionSize(c.column);
    drag(QPoint(end + c.offset, labels->height() / 2), c.dx);
    EXPECT_EQ(g->column_width(c.column), before + c.dx);
    EXPECT_EQ(run("print, widget_info(t, /table_select)"), "           4           1           5           2\n");
    EXPECT_EQ(events(),
              "WIDGET_TABLE_COL_WIDTH 7 " + std::to_string(c.column) + " " + std::to_string(before + c.dx));
    EXPECT_EQ(number("print, (widget_info(t, /column_widths))[" + std::to_string(c.column) + "]"), before + c.dx);
  }
  // The widths the user gave stay through the program's later changes of
  // the table's shape.
  const int sized = g->column_width(1);
  run("widget_control, t, insert_rows=1");
  run("widget_control, t, insert_columns=1, use_table_select=[0, 0, 0, 0]");
  EXPECT_EQ(g->column_width(2), sized) << "column 1 moved right by one";
  run("widget_control, t, delete_columns=1, use_table_select=[0, 0, 0, 0]");
  EXPECT_EQ(g->column_width(1), sized);
  run("widget_control, t, set_table_select=[4, 1, 5, 2]");
  // Pressed on a divider and let go where it was: no width changed.
  const int end = labels->sectionViewportPosition(2) + labels->sectionSize(2);
  names();
  drag(QPoint(end, labels->height() / 2), 0);
  EXPECT_EQ(events(), "");
  EXPECT_EQ(run("print, widget_info(t, /table_select)"), "           4           1           5           2\n");
  // A press in the middle of a label selects the column.
  const QPoint middle(labels->sectionViewportPosition(2) + labels->sectionSize(2) / 2, labels->height() / 2);
  QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, middle);
  EXPECT_EQ(run("print, widget_info(t, /table_select)"), "           2           0           2           4\n");
  // Columns that cannot be sized: a press on a divider selects as a label
  // press does.
  run("widget_control, b, /destroy");
  g = table("value=lindgen(6, 4), /all_events");
  ASSERT_NE(g, nullptr);
  labels = g->view()->horizontalHeader();
  const int fixed_end = labels->sectionViewportPosition(1) + labels->sectionSize(1);
  QTest::mouseClick(labels->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(fixed_end - 1, labels->height() / 2));
  EXPECT_EQ(run("print, widget_info(t, /table_select)"), "           1           0           1           3\n");
}

// Lines inserted before realization: the table still shows the lines its
// scroll sizes name, wholly, with a scroll bar along the inserted ones and
// room for it (the bar hid the last row, and a vertical bar came in for it).
TEST_F(QtTable, LinesInsertedBeforeRealizationKeepTheVisibleLinesWhole) {
  run("b = widget_base() & u = widget_table(b, value=indgen(6, 3), x_scroll_size=6, y_scroll_size=3) & "
      "p = widget_table(b, value=indgen(6, 3), x_scroll_size=6, y_scroll_size=3) & "
      "r = widget_table(b, value=indgen(6, 3), x_scroll_size=6, y_scroll_size=3) & "
      "widget_control, u, insert_columns=1, use_table_select=[0, 0, 0, 0] & "
      "widget_control, r, insert_rows=2 & widget_control, b, /realize");
  const long plain_w = number("print, (widget_info(p, /geometry)).scr_xsize");
  const long plain_h = number("print, (widget_info(p, /geometry)).scr_ysize");
  EXPECT_GT(plain_w, 6 * 20);
  struct Case {
    const char *name;
    int columns, rows;
    bool wider, taller;  // room for a vertical bar, a horizontal one
  };
  const Case cases[] = {{"u", 7, 3, false, true}, {"r", 6, 5, true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string geometry = std::string("(widget_info(") + c.name + ", /geometry))";
    const long width = number("print, " + geometry + ".scr_xsize");
    const long height = number("print, " + geometry + ".scr_ysize");
    EXPECT_EQ(width > plain_w, c.wider) << width << " beside " << plain_w;
    EXPECT_EQ(height > plain_h, c.taller) << height << " beside " << plain_h;
    WIDGET_REC *t = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + c.name)));
    ASSERT_NE(t, nullptr);
    auto *g = dynamic_cast<jix::QtGrid *>(JIX_WinTableGrid(t));
    ASSERT_NE(g, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(ws::qt_widget(t->top_window)->width(), width);
    QTableView *view = g->view();
    EXPECT_EQ(view->model()->columnCount(), c.columns);
    EXPECT_EQ(view->model()->rowCount(), c.rows);
    EXPECT_EQ(view->horizontalScrollBar()->isVisible(), c.taller) << "a bar along the columns";
    EXPECT_EQ(view->verticalScrollBar()->isVisible(), c.wider) << "a bar along the rows";
    // The six columns and three rows of the scroll sizes show whole.
    const QRect last = view->visualRect(view->model()->index(2, 5));
    EXPECT_TRUE(view->viewport()->rect().contains(last))
        << last.right() << "," << last.bottom() << " in " << view->viewport()->width() << "x"
        << view->viewport()->height();
  }
}

// A table whose lines change before realization shows as one made with
// them: the same window, the same picture once both hold the same value,
// a bar only along lines beyond the visible ones, and cells that fill the
// view to its edges (a bar's room without the bar was an empty band).
TEST_F(QtTable, ATableChangedBeforeRealizationShowsAsOneMadeWithItsLines) {
  struct Case {
    const char *made, *changes, *as_made, *value;
    bool across, down;  // a bar along the columns, along the rows
  };
  const std::string s = ", x_scroll_size=6, y_scroll_size=3";
  const Case cases[] = {
      {"value=indgen(6, 2)", "insert_rows=1", "value=indgen(6, 3)", "indgen(6, 3)", false, false},
      {"value=indgen(6, 2)", "insert_rows=1 & widget_control, t, insert_columns=1", "value=indgen(7, 3)",
       "indgen(7, 3)", true, false},
      {"value=indgen(5, 3)", "insert_columns=1", "value=indgen(6, 3)", "indgen(6, 3)", false, false},
      {"value=indgen(6, 3)", "insert_rows=2", "value=indgen(6, 5)", "indgen(6, 5)", false, true},
      {"value=indgen(6, 4)", "/delete_rows, use_table_select=[0, 3, 5, 3]", "value=indgen(6, 3)", "indgen(6, 3)",
       false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.made) + " then " + c.changes);
    run(("b = widget_base(/row) & t = widget_table(b, " + std::string(c.made) + s + ") & widget_control, t, " +
         c.changes + " & m = widget_table(b, " + c.as_made + s + ") & widget_control, b, /realize & " +
         "widget_control, t, set_value=" + c.value + " & widget_control, m, set_value=" + c.value)
            .c_str());
    QImage pictures[2];
    int k = 0;
    for (const char *name : {"t", "m"}) {
      WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
      ASSERT_NE(w, nullptr);
      auto *g = dynamic_cast<jix::QtGrid *>(JIX_WinTableGrid(w));
      ASSERT_NE(g, nullptr);
      QApplication::processEvents();
      QTableView *view = g->view();
      EXPECT_EQ(view->horizontalScrollBar()->isVisible(), c.across) << name;
      EXPECT_EQ(view->verticalScrollBar()->isVisible(), c.down) << name;
      // The last visible column and row end at the view's edges (a bar's
      // room without the bar is 14 pixels or more).
      const int right = view->columnViewportPosition(w->x_scroll_size - 1) + view->columnWidth(w->x_scroll_size - 1);
      const int bottom = view->rowViewportPosition(w->y_scroll_size - 1) + view->rowHeight(w->y_scroll_size - 1);
      EXPECT_LE(std::abs(view->viewport()->width() - right), 3) << name;
      EXPECT_LE(std::abs(view->viewport()->height() - bottom), 3) << name;
      pictures[k++] = ws::qt_widget(w->top_window)->grab().toImage();
    }
    EXPECT_EQ(pictures[0].size(), pictures[1].size());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the changed table looks otherwise than the one made so";
    run("widget_control, b, /destroy");
  }
}

// The default table of 3 x 3 without scroll sizes may scroll, but all its
// lines show: no bar, and no empty room for one; it looks as one whose
// scroll sizes name all its lines.
TEST_F(QtTable, ADefaultThreeByThreeTableHasNoEmptyBand) {
  run("b = widget_base(/row) & t = widget_table(b, xsize=3, ysize=3) & "
      "m = widget_table(b, xsize=3, ysize=3, x_scroll_size=3, y_scroll_size=3) & widget_control, b, /realize");
  QImage pictures[2];
  int k = 0;
  for (const char *name : {"t", "m"}) {
    WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
    ASSERT_NE(w, nullptr);
    auto *g = dynamic_cast<jix::QtGrid *>(JIX_WinTableGrid(w));
    ASSERT_NE(g, nullptr);
    QApplication::processEvents();
    QTableView *view = g->view();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << name;
    EXPECT_FALSE(view->verticalScrollBar()->isVisible()) << name;
    const int right = view->columnViewportPosition(2) + view->columnWidth(2);
    const int bottom = view->rowViewportPosition(2) + view->rowHeight(2);
    EXPECT_LE(std::abs(view->viewport()->width() - right), 3) << name;
    EXPECT_LE(std::abs(view->viewport()->height() - bottom), 3) << name;
    pictures[k++] = ws::qt_widget(w->top_window)->grab().toImage();
  }
  EXPECT_EQ(pictures[0].size(), pictures[1].size());
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

// A label's BACKGROUND_COLOR is its face, on the column and the row
// labels alike; a wholly selected line's label still shows the selection.
TEST_F(QtTable, LabelsAreDrawnOnTheirBackgroundColours) {
  jix::QtGrid *g = table("value=lindgen(4, 3)");
  ASSERT_NE(g, nullptr);
  run("widget_control, t, background_color=[0, 170, 0], use_table_select=[1, -1, 2, -1]");
  run("widget_control, t, background_color=[230, 140, 0], use_table_select=[-1, 1, -1, 2]");
  EXPECT_EQ(run("print, widget_info(t, /table_background_color, use_table_select=[2, -1, 2, -1])"),
            "   0 170   0\n");
  QApplication::processEvents();
  QHeaderView *columns = g->view()->horizontalHeader(), *rows = g->view()->verticalHeader();
  // A label's face, away from its text and edges.
  auto face = [](QHeaderView *labels, int section) {
    const QImage image = labels->viewport()->grab().toImage();
    const bool across = labels->orientation() == Qt::Horizontal;
    const int at = labels->sectionViewportPosition(section) + 4;
    return QColor(across ? image.pixel(at, labels->height() / 2) : image.pixel(3, at));
  };
  auto green = [](const QColor &c) { return c.green() - c.red() > 60 && c.green() - c.blue() > 60; };
  auto orange = [](const QColor &c) { return c.red() - c.blue() > 100 && c.green() - c.blue() > 50; };
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("column label " + std::to_string(k));
    EXPECT_EQ(green(face(columns, k)), k == 1 || k == 2) << face(columns, k).name().toStdString();
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("row label " + std::to_string(k));
    EXPECT_EQ(orange(face(rows, k)), k >= 1) << face(rows, k).name().toStdString();
  }
  // Column 2 wholly selected: its label in the selection's colours.
  const QPoint on_label(columns->sectionViewportPosition(2) + columns->sectionSize(2) / 2, columns->height() / 2);
  QTest::mouseClick(columns->viewport(), Qt::LeftButton, Qt::NoModifier, on_label);
  QApplication::processEvents();
  const QColor selected = face(columns, 2);
  EXPECT_GT(selected.blue() - selected.red(), 60) << selected.name().toStdString();
  EXPECT_TRUE(green(face(columns, 1)));
}

// What the grid draws of the cells' and labels' looks: a wholly selected
// column's label in the selection's colours, a label's FOREGROUND_COLOR, a
// cell's FONT.
TEST_F(QtTable, LabelsAndCellsAreDrawnInTheirLooksAndFonts) {
  jix::QtGrid *g = table("value=lindgen(4, 3), row_heights=[44]");
  ASSERT_NE(g, nullptr);
  run("widget_control, t, foreground_color=[220, 0, 0], use_table_select=[2, -1, 2, -1]");
  run("widget_control, t, font='DejaVu Sans*bold*32', use_table_select=[0, 1, 0, 1]");
  QHeaderView *labels = g->view()->horizontalHeader();
  const QPoint on_label(labels->sectionViewportPosition(1) + labels->sectionSize(1) / 2, labels->height() / 2);
  QTest::mouseClick(labels->viewport(), Qt::LeftButton, Qt::NoModifier, on_label);
  QApplication::processEvents();
  ASSERT_EQ(run("print, widget_info(t, /table_select)"), "           1           0           1           2\n");
  const QImage heads = labels->viewport()->grab().toImage();
  const QColor highlight = g->view()->palette().color(QPalette::Highlight);
  // A label's face, away from its text and edges.
  auto face = [&](int section) {
    return QColor(heads.pixel(labels->sectionViewportPosition(section) + 4, labels->height() / 2));
  };
  // The style shades a label's face from its colour: the selection's blue.
  ASSERT_GT(highlight.blue() - highlight.red(), 60);
  EXPECT_GT(face(1).blue() - face(1).red(), 60) << face(1).name().toStdString();
  EXPECT_LT(std::abs(face(0).blue() - face(0).red()), 20) << face(0).name().toStdString();
  // Red ink in the third label only.
  auto red_ink = [&](int section) {
    int n = 0;
    const int left = labels->sectionViewportPosition(section);
    for (int x = left; x < left + labels->sectionSize(section); ++x)
      for (int y = 0; y < heads.height(); ++y) {
        const QColor c(heads.pixel(x, y));
        n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
      }
    return n;
  };
  EXPECT_GT(red_ink(2), 3);
  EXPECT_EQ(red_ink(3), 0);
  // The cell in its font: its digit's ink is much taller than another's.
  const QImage cells = g->view()->viewport()->grab().toImage();
  auto ink_height = [&](int column, int row) {
    const QRect r = g->view()
                        ->visualRect(g->view()->model()->index(row, column))
                        .adjusted(2, 2, -2, -2)
                        .intersected(cells.rect());
    int top = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (QColor(cells.pixel(x, y)).value() < 100) {
          if (top < 0) top = y;
          bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
  };
  EXPECT_GT(ink_height(0, 1), 18);
  EXPECT_GT(ink_height(0, 1), 2 * ink_height(2, 1));
  EXPECT_GT(ink_height(2, 1), 0);
  // Its editor writes in that font.
  run("widget_control, t, /editable & widget_control, t, edit_cell=[0, 1]");
  ASSERT_NE(g->editor_window(), ws::kNoWindow);
  QLineEdit *line = ws::qt_widget(g->editor_window())->findChild<QLineEdit *>();
  ASSERT_NE(line, nullptr);
  EXPECT_GT(QFontInfo(line->font()).pixelSize(), 2 * QFontInfo(g->view()->font()).pixelSize()) << "32 pixels high";
  EXPECT_TRUE(line->font().bold());
}

// A table's lifetime, as a program repeats it: made with labels, colours
// and a font, realized, filled, a cell typed into and stored, lines
// inserted and deleted, a divider dragged, and destroyed, a few hundred
// times. Resident memory and processor time stay flat from round to round.
TEST_F(QtTable, ATableMadeUsedAndDestroyedHundredsOfTimesKeepsMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  auto once = [this] {
    jix::QtGrid *g = table(
        "value=findgen(8, 30), /editable, /all_events, /resizeable_columns, "
        "column_labels=string(indgen(8)), font='DejaVu Sans*14'");
    if (!g) return false;
    run("widget_control, t, background_color=[200, 220, 255], use_table_select=[-1, 0, -1, 29]");
    run("widget_control, t, set_value=randomu(seed, 8, 30), foreground_color=[0, 0, 160]");
    run("widget_control, t, edit_cell=[2, 3]");
    if (!g->editor_window()) return false;
    QLineEdit *line = ws::qt_widget(g->editor_window())->findChild<QLineEdit *>();
    if (!line) return false;
    QTest::keyClicks(line, "42.5");
    QTest::keyClick(line, Qt::Key_Return);
    QHeaderView *labels = g->view()->horizontalHeader();
    const QPoint at(labels->sectionViewportPosition(1) + labels->sectionSize(1), labels->height() / 2);
    QTest::mousePress(labels->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(9, 0)),
                     labels->viewport()->mapToGlobal(QPointF(at + QPoint(9, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(labels->viewport(), &move);
    QTest::mouseRelease(labels->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(9, 0));
    run("widget_control, t, insert_rows=2 & widget_control, t, /delete_columns, use_table_select=[0, 0, 0, 0]");
    g->view()->grab();
    // Column 2 is column 1 once column 0 went.
    const std::string got = run("widget_control, t, get_value=v & print, v[1, 3]");
    const bool stored = got == "      42.5000\n";
    if (!stored) ADD_FAILURE() << got;
    names();
    run("widget_control, b, /destroy");
    QApplication::processEvents();
    return stored;
  };
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(once()) << i;
  constexpr int kRounds = 3, kTimes = 100;
  long growth[kRounds];
  double seconds[kRounds];
  for (int round = 0; round < kRounds; ++round) {
    const long before = jixtest::resident_bytes();
    const std::clock_t started = std::clock();
    for (int i = 0; i < kTimes; ++i) ASSERT_TRUE(once()) << round << " " << i;
    seconds[round] = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
    growth[round] = jixtest::resident_bytes() - before;
  }
  // Memory: what a round leaves is noise, not a table's worth each time.
  EXPECT_LT(std::min({growth[0], growth[1], growth[2]}), 1L << 20)
      << growth[0] << " " << growth[1] << " " << growth[2] << " bytes a round of " << kTimes;
  EXPECT_LT(growth[2], 2L << 20) << growth[2] / kTimes << " bytes a table";
  // Processor time: the later rounds cost what the first did (the less of
  // the two, since a loaded machine's shared cores can slow one round).
  EXPECT_LT(std::min(seconds[1], seconds[2]), 2.0 * seconds[0] + 0.05)
      << seconds[0] << " s, then " << seconds[1] << " s and " << seconds[2] << " s";
}
