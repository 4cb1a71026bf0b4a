// The grid component on Qt's offscreen platform, over a model of 10^6 rows
// and 10^3 columns: only visible cells are asked for, clicks and keys give
// the notification records the table's procedures take, the editor holds
// at most 255 characters, line sizes read back as set, and a redraw hold
// keeps the grid from painting until it is released.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/w_grid.hpp"
#include "windows/layer/winsys.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtGrid);

namespace ws = jix::winsys;
using jix::GridCode;
using jix::GridNotification;
using jix::GridPart;

// The notify callback fills this through its owner pointer. Paint requests go into a set, so a
// cell painted twice counts once, while the other notifications keep their order of arrival.
struct Seen {
  std::set<std::pair<int, int>> painted;  // cells asked for
  std::vector<GridNotification> records;  // every other notification of the grid
};

class QtGrid : public ::testing::Test {
 protected:
  // The environment has to be settled before active_system() is asked, since the choice holds for
  // the whole process. After a skip here GoogleTest still calls TearDown, with grid_ null.
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    ws::CreateParams p;
    p.width = 400;
    p.height = 300;
    p.visible = true;
    p.proc = [](ws::WindowId, const ws::Message &) -> long { return 1; };
    window_ = ws::create_window(p);
    ASSERT_NE(window_, ws::kNoWindow);
    grid_ = jix::make_qt_grid(window_, 1000, 1000000, true, true);
    ASSERT_NE(grid_, nullptr);
    grid_->set_notify(
        [](void *owner, GridPart part, GridNotification &r) {
          auto *seen = static_cast<Seen *>(owner);
          if (r.code == GridCode::kPaint) {
            // Requests for the labels are answered below but not recorded, so painted holds cells
            // of the grid part alone.
            if (part == GridPart::kGrid) seen->painted.insert({r.column, r.row});
            // The text is handed back through the record: column 2, row 1 reads "2,1".
            if (r.text) *r.text = std::to_string(r.column) + "," + std::to_string(r.row);
            return;
          }
          seen->records.push_back(r);
        },
        &seen_);
    // The view gets its size, and pending events are handled, before a test asks for cell
    // positions. Paint requests made here also land in seen_.
    view()->resize(400, 300);
    QApplication::processEvents();
  }
  void TearDown() override {
    // The grid was made inside window_, so it goes first, while that window still exists.
    grid_.reset();
    if (window_) ws::destroy_window(window_);
  }
  QTableView *view() { return grid_->view(); }
  // The arguments are column first, but Qt's index() takes the row first. The point is in viewport
  // coordinates, so clicks must be sent to the viewport.
  QPoint centre(int column, int row) { return view()->visualRect(view()->model()->index(row, column)).center(); }
  ws::WindowId window_ = ws::kNoWindow;
  std::unique_ptr<jix::QtGrid> grid_;
  Seen seen_;
};

TEST_F(QtGrid, OnlyVisibleCellsAreAskedFor) {
  seen_.painted.clear();
  // grab() renders the view before it returns, so the requests are already in painted on the next
  // line.
  view()->grab();
  ASSERT_FALSE(seen_.painted.empty());
  EXPECT_LT(seen_.painted.size(), 400u);
  for (const auto &[c, r] : seen_.painted) {
    EXPECT_LT(c, 20);
    EXPECT_LT(r, 40);
  }
  // A cell far out of view is still answered when the model is asked for it directly.
  EXPECT_EQ(view()->model()->index(999999, 999).data().toString(), QStringLiteral("999,999999"));
}

TEST_F(QtGrid, ClicksAndKeysGiveTheRecords) {
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2, 1));
  // Focus records come first; then the press.
  auto first = seen_.records.begin();
  while (first != seen_.records.end() && first->code == GridCode::kFocusIn) ++first;
  ASSERT_NE(first, seen_.records.end());
  // This refers into seen_.records, so it must not be used after the clear() below.
  const GridNotification &press = *first;
  EXPECT_EQ(press.code, GridCode::kMouse);
  EXPECT_EQ(press.button, 1);
  EXPECT_EQ(press.column, 2);
  EXPECT_EQ(press.row, 1);
  EXPECT_EQ(press.modifiers, 0x2u);
  bool current = false, release = false;
  for (const GridNotification &r : seen_.records) {
    if (r.code == GridCode::kCurrentChanged && r.column == 2 && r.row == 1) current = true;
    // A release comes as a kMouse record too, told from a press by button 0.
    if (r.code == GridCode::kMouse && r.button == 0) release = true;
  }
  EXPECT_TRUE(current);
  EXPECT_TRUE(release);
  seen_.records.clear();
  QTest::keyClick(view(), Qt::Key_A);
  ASSERT_FALSE(seen_.records.empty());
  EXPECT_EQ(seen_.records.size(), 1u) << "the character alone";
  EXPECT_EQ(seen_.records.front().code, GridCode::kChar);
  EXPECT_EQ(seen_.records.front().key, 'a');
  seen_.records.clear();
  QTest::keyClick(view(), Qt::Key_Tab);
  ASSERT_FALSE(seen_.records.empty());
  // Tab arrives as the negative of its character code 9, unlike 'a', which arrives as itself.
  EXPECT_EQ(seen_.records.front().key, -9);
}

TEST_F(QtGrid, TheEditorTakesAtMost255Characters) {
  grid_->start_edit('x', 1, 1);
  ASSERT_NE(grid_->editor_window(), ws::kNoWindow);
  QLineEdit *line = ws::qt_widget(grid_->editor_window())->findChild<QLineEdit *>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->maxLength(), 255);
  EXPECT_EQ(grid_->editor_text(), "x");
  // Without the clear, the "x" that opened the editor would count towards the limit. Of the 300
  // characters typed, 45 are dropped.
  line->clear();
  QTest::keyClicks(line, QString(300, QLatin1Char('b')));
  EXPECT_EQ(grid_->editor_text().size(), 255u);
  grid_->end_edit();
  EXPECT_EQ(grid_->editor_window(), ws::kNoWindow);
}

TEST_F(QtGrid, LineSizesAndTheCurrentCell) {
  grid_->set_column_width(3, 77);
  EXPECT_EQ(grid_->column_width(3), 77);
  grid_->set_default_row_height(22);
  EXPECT_EQ(grid_->default_row_height(), 22);
  grid_->set_current_column(5);
  grid_->set_current_row(7);
  EXPECT_EQ(grid_->current_column(), 5);
  EXPECT_EQ(grid_->current_row(), 7);
  grid_->set_top_row(100);
  EXPECT_EQ(grid_->top_row(), 100);
  jix::GridCell c;
  // Column -1 with row -1 names the corner where the two label strips meet.
  c.column = -1;
  c.row = -1;
  ASSERT_TRUE(grid_->cell(&c));
  EXPECT_EQ(c.right - c.left, view()->verticalHeader()->width()) << "the corner: the label column's width";
  EXPECT_EQ(c.bottom - c.top, view()->horizontalHeader()->height());
  c.column = grid_->first_visible_column();
  c.row = 100;
  ASSERT_TRUE(grid_->cell(&c));
  EXPECT_NEAR(c.right - c.left, grid_->column_width(c.column), 1) << "less the grid line";
  EXPECT_TRUE(c.visible) << "the top row";
  c.row = 99;
  // cell() succeeds for a row scrolled out of view as well; only the visible field tells the two
  // apart.
  ASSERT_TRUE(grid_->cell(&c));
  EXPECT_FALSE(c.visible) << "above the top row";
}

TEST_F(QtGrid, ARedrawHoldSuppressesPainting) {
  struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint) ++count;
      // Returning false lets the event go on to the view, so counting does not itself stop a
      // paint.
      return false;
    }
  } paints;
  view()->viewport()->installEventFilter(&paints);
  grid_->hold_redraw(true);
  grid_->redraw_cell(0, 0);
  view()->viewport()->repaint();
  QApplication::processEvents();
  EXPECT_EQ(paints.count, 0);
  grid_->hold_redraw(false);
  // The same repaint now has to be counted, which shows that the zero above came from the hold and
  // not from a filter that sees nothing.
  view()->viewport()->repaint();
  QApplication::processEvents();
  EXPECT_GT(paints.count, 0);
  view()->viewport()->removeEventFilter(&paints);
}

}  // namespace
