// Clicks on a property sheet's cells and row headers on the headless window
// system: idle, current and editing cells with one select event for the
// first click, read-only rows that never edit, and the plain, toggle and
// range selections of MULTIPLE_PROPERTIES (modifiers ignored without it),
// applied to every component.
#include <string>
#include <vector>

#include "windows/propsheet/w_propsheet_fixture.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetRows);

namespace ps = jix::propsheet;

int g_edits = 0;

class PropSheetRows : public jixtest::WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    jixtest::compile_text_once(jixtest::kPropSheetTestClass);
    run("b = widget_base() & c = obj_new('psl_comp', 6) & d = obj_new('psl_comp', 6)");
    g_edits = 0;
    ps::editor_hooks().begin_edit = [](PROPERTY_INFO *) { ++g_edits; };
  }
  void TearDown() override {
    ps::editor_hooks() = ps::EditorHooks{};
    WidgetWindowTest::TearDown();
  }
  static WIDGET_REC *sheet() { return var("s"); }
  static int64_t index(int64_t shown) { return PropSheetRowToIndex(sheet(), shown); }
  static PROPERTY_INFO *at(int64_t column, int64_t shown) {
    return PropSheetCacheGetProperty(sheet()->area.propsheet.components, column, index(shown), 0);
  }
  // The shown rows selected in a component.
  static std::vector<int64_t> selected(int64_t column) {
    std::vector<int64_t> out;
    for (int64_t r = 0; at(column, r); ++r)
      if (at(column, r)->row_flags & ROW_SELECTED) out.push_back(r);
    return out;
  }
  static int events() {
    int n = 0;
    for (const WIDGET_EVENT_NODE *e = var("b")->ev_head; e; e = e->next) n += e->widget == sheet();
    return n;
  }
  static int64_t current_row() { return PropSheetIndexToRow(sheet(), sheet()->area.propsheet.cur_property); }
};

TEST_F(PropSheetRows, FirstClickMakesCurrentSecondEditsThirdReturnsWithOneEvent) {
  run("s = widget_propertysheet(b, value=[c, d], /editable)");
  PropSheetActivateCell(sheet(), 1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  EXPECT_EQ(sheet()->area.propsheet.cur_component, 1);
  EXPECT_EQ(current_row(), 2);
  EXPECT_EQ(sheet()->area.propsheet.cur_info, at(1, 2));
  EXPECT_EQ(selected(0), std::vector<int64_t>{2});
  EXPECT_EQ(selected(1), std::vector<int64_t>{2});
  EXPECT_EQ(events(), 1);
  PropSheetActivateCell(sheet(), 1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_EDITING);
  EXPECT_EQ(g_edits, 1);
  PropSheetActivateCell(sheet(), 1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  EXPECT_EQ(events(), 1);
  EXPECT_EQ(g_edits, 1);
  // Another cell: the former goes idle, the selection follows.
  PropSheetActivateCell(sheet(), 0, 4);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_IDLE);
  EXPECT_EQ(at(0, 4)->cell_state, CELL_CURRENT);
  EXPECT_EQ(selected(1), std::vector<int64_t>{4});
  EXPECT_EQ(events(), 2);
  // Nothing for a row or column that is not there.
  PropSheetActivateCell(sheet(), 5, 0);
  PropSheetActivateCell(sheet(), 0, 99);
  EXPECT_EQ(events(), 2);
}

TEST_F(PropSheetRows, AReadOnlySheetNeverEntersEditing) {
  run("s = widget_propertysheet(b, value=c, editable=0)");
  for (int k = 0; k < 3; ++k) {
    PropSheetActivateCell(sheet(), 0, 1);
    EXPECT_EQ(at(0, 1)->cell_state, CELL_CURRENT) << k;
  }
  EXPECT_EQ(g_edits, 0);
  EXPECT_EQ(events(), 1);
}

TEST_F(PropSheetRows, HeaderTogglesAndRangesWithMultipleProperties) {
  run("s = widget_propertysheet(b, value=[c, d], /multiple_properties)");
  PropSheetSideHeaderClick(sheet(), 1, 0);
  EXPECT_EQ(selected(0), std::vector<int64_t>{1});
  EXPECT_EQ(current_row(), 1);
  EXPECT_EQ(events(), 1);
  PropSheetSideHeaderClick(sheet(), 3, kPropSheetToggle);
  EXPECT_EQ(selected(0), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(selected(1), (std::vector<int64_t>{1, 3}));
  // A toggle leaves no current cell.
  EXPECT_EQ(sheet()->area.propsheet.cur_component, -1);
  EXPECT_EQ(at(0, 1)->cell_state, CELL_IDLE);
  EXPECT_EQ(events(), 2);
  // The range extends from the toggled row, and shrinks again.
  PropSheetSideHeaderClick(sheet(), 5, kPropSheetRange);
  EXPECT_EQ(selected(1), (std::vector<int64_t>{1, 3, 4, 5}));
  PropSheetSideHeaderClick(sheet(), 4, kPropSheetRange);
  EXPECT_EQ(selected(0), (std::vector<int64_t>{1, 3, 4}));
  EXPECT_EQ(events(), 4);
  // Both bits: as a plain click for the selection.
  PropSheetSideHeaderClick(sheet(), 2, kPropSheetToggle | kPropSheetRange);
  EXPECT_EQ(selected(0), std::vector<int64_t>{2});
  EXPECT_EQ(events(), 5);
}

TEST_F(PropSheetRows, WithoutMultiplePropertiesEveryHeaderClickIsPlain) {
  run("s = widget_propertysheet(b, value=[c, d])");
  PropSheetActivateCell(sheet(), 1, 0);
  PropSheetSideHeaderClick(sheet(), 3, kPropSheetToggle);
  EXPECT_EQ(selected(0), std::vector<int64_t>{3});
  // The cell of that row in the current column became current.
  EXPECT_EQ(sheet()->area.propsheet.cur_component, 1);
  EXPECT_EQ(current_row(), 3);
  EXPECT_EQ(at(1, 3)->cell_state, CELL_CURRENT);
  EXPECT_EQ(events(), 2);
  // The current row's header only resets the selection to it.
  PropSheetSideHeaderClick(sheet(), 3, kPropSheetRange);
  EXPECT_EQ(selected(1), std::vector<int64_t>{3});
  EXPECT_EQ(at(1, 3)->cell_state, CELL_CURRENT);
  EXPECT_EQ(events(), 2);
}

TEST_F(PropSheetRows, TheCellUnderThePointerIsFoundByWalkingTheShownCells) {
  // A headless grid of 3 columns of 60 and 8 rows of 20 in a 180 x 100
  // window without labels; the sheet's headers 50 wide and 20 high.
  jix::winsys::CreateParams p;
  p.width = 180;
  p.height = 100;
  p.visible = false;
  const jix::winsys::WindowId window = jix::winsys::create_window(p);
  ASSERT_NE(window, 0u);
  std::unique_ptr<jix::Grid> grid = jix::make_headless_grid(window, false, false);
  grid->set_size(3, 8);
  struct Case {
    int x, y;
    int64_t column, row;
  };
  const Case cases[] = {
      {50 + 1, 20 + 1, 0, 0},
      {50 + 61, 20 + 45, 1, 2},
      {50 + 179, 20 + 99, 2, 4},
      // On the headers or beyond the grid: not found.
      {10, 30, -1, 0},
      {60, 5, 0, -1},
      {50 + 181, 20 + 10, -1, 0},
  };
  for (const Case &c : cases) {
    int64_t column = 7, row = 7;
    PropSheetCellAtPoint(*grid, 50, 20, 180, 100, c.x, c.y, &column, &row);
    EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
  // Scrolled: the walk starts at the top row.
  grid->set_top_row(3);
  int64_t column = 0, row = 0;
  PropSheetCellAtPoint(*grid, 50, 20, 180, 100, 50 + 10, 20 + 25, &column, &row);
  EXPECT_EQ(row, 4);
  // A grid whose cells begin right of its own labels: a point on the labels
  // finds no column, and the walk ends.
  std::unique_ptr<jix::Grid> labelled = jix::make_headless_grid(window, false, true);
  labelled->set_size(2, 8);
  PropSheetCellAtPoint(*labelled, 50, 20, 180, 100, 50 + 10, 20 + 25, &column, &row);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(row, 1);
  jix::winsys::destroy_window(window);
}

}  // namespace
