// A table's grid procedures and cell editor on the headless back end, as
// tables of notifications given to a realized table's grid: editing keys,
// the events of tables with ALL_EVENTS, Tab at the edges, clicks with and
// without DISJOINT_SELECTION, the wheel, and the editor's keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TableGrid);

namespace ws = jix::winsys;
using jix::GridCode;
using jix::GridNotification;
using jix::GridPart;

// The fixture makes a realized table by statements, then drives it at C++ level: notifications go
// in through grid_->notify, and the queued events come out of the table's top base. A test calls
// table() first, since w_ and grid_ are null until then. Another table() call points both at the
// new table.
class TableGrid : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    // The variable is set before the base fixture's SetUp, so nothing started there can find it
    // unset. The last argument, 1, replaces a value inherited from the environment.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    // A back end chosen earlier in the process stays chosen, whatever the variable says now.
    // Skipping here keeps the test body from running on it.
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
  }
  // A realized table: its record and grid.
  WIDGET_REC *table(const std::string &keywords) {
    // The keywords are pasted after a comma, so they must not be empty. The variables b and t stay
    // defined, and later run() calls in a test reach the table through t.
    run(("b = widget_base() & t = widget_table(b, " + keywords + ") & widget_control, b, /realize").c_str());
    w_ = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
    grid_ = JIX_WinTableGrid(w_);
    // This is an EXPECT because ASSERT macros return without a value and so do not compile in a
    // function that returns the record.
    EXPECT_NE(grid_, nullptr);
    return w_;
  }
  // Button 1 stands for a press and 0 for a release. Tests that need a pointer position or a text
  // buffer fill a GridNotification themselves, because this helper leaves those fields at their
  // defaults.
  void send(GridPart part, GridCode code, int64_t key = 0, int column = 0, int row = 0, int button = 0,
            uint32_t modifiers = 0) {
    GridNotification r;
    r.code = code;
    r.key = key;
    r.column = column;
    r.row = row;
    r.button = button;
    r.modifiers = modifiers;
    grid_->notify(part, r);
  }
  // Characters are passed as positive codes and other keys as negated ones: 'x' types an x, while
  // -9 is Tab and -27 is Escape.
  void key(int64_t k, uint32_t modifiers = 0) { send(GridPart::kGrid, GridCode::kChar, k, 0, 0, 0, modifiers); }
  // The order is that of a real click: press, change of the current cell, release. The selection
  // event is expected from the release, so leaving out the last step would leave a test without
  // it.
  void click(int c, int r, uint32_t modifiers = 0) {
    send(GridPart::kGrid, GridCode::kMouse, 0, c, r, 1, modifiers);
    send(GridPart::kGrid, GridCode::kCurrentChanged, 0, c, r, 0, modifiers);
    send(GridPart::kGrid, GridCode::kMouse, 0, c, r, 0, modifiers);
  }
  // The events queued since the last call: structure name and fields.
  struct Event {
    std::string name;
    JIX_LONG offset = 0, length = 0, x = 0, y = 0;
    int ch = 0;
  };
  // Each call empties the queue. Calling it before an action throws away earlier events, and
  // calling it afterwards gives just what the action caused.
  std::vector<Event> events() {
    std::vector<Event> out;
    WIDGET_REC *tlb = w_->top;
    while (WIDGET_EVENT_NODE *n = JIX_WidgetEventUnlink(tlb, nullptr, 0)) {
      Event e;
      e.name = jix::widget_event_struct_name(n, n->widget->type);
      // OFFSET lies at byte 16, after the header and a 2-byte type at byte 12 that is padded to a
      // 4-byte boundary. memcpy reads it without assuming that the byte buffer is aligned for a
      // LONG.
      std::memcpy(&e.offset, n->data.bytes + 16, 4);
      if (e.name == "WIDGET_TABLE_CH") {
        // CH is a single byte at 20, so X and Y start at the next 4-byte boundaries, 24 and 28.
        // LENGTH stays 0 for this event, as the structure has none.
        e.ch = n->data.bytes[20];
        std::memcpy(&e.x, n->data.bytes + 24, 4);
        std::memcpy(&e.y, n->data.bytes + 28, 4);
      } else {
        // Every other structure is read as if it held a length here. The number has that meaning
        // for text selections and deletions; for a cell selection, bytes 16 and 20 are the left
        // column and top row.
        std::memcpy(&e.length, n->data.bytes + 20, 4);
      }
      out.push_back(e);
      // The fields are copied out first, since the node is not used again once it has been turned
      // into a structure. That structure is a temporary and has to be released.
      JIX_Deltmp(JIX_WidgetEventToStruct(n, n->widget->type));
    }
    return out;
  }
  // This drains the queue as events() does, so some tests call it and ignore the result just to
  // discard what is pending.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Event &e : events()) out.push_back(e.name);
    return out;
  }
  WIDGET_REC *w_ = nullptr;
  jix::Grid *grid_ = nullptr;
};

TEST_F(TableGrid, TypedCharactersStartEditingAnEditableCell) {
  for (const char ch : {'.', '-', '+', '7'}) {
    // Each character gets a fresh table. An editor left open by the character before would
    // otherwise take part in the next round.
    table("value=[[1.5, 2], [3, 4]], /editable");
    key(ch);
    ASSERT_NE(grid_->editor_window(), ws::kNoWindow) << ch;
    // The text is exactly the typed character: the cell's old content is replaced by it, not
    // extended.
    EXPECT_EQ(grid_->editor_text(), std::string(1, ch)) << ch;
    EXPECT_TRUE(JIX_WinTableNative(w_).editing);
  }
}

TEST_F(TableGrid, KeysOnACellThatIsNotEditable) {
  table("value=intarr(3, 3), /all_events");
  key('x');
  // One key gives one event and opens no editor. X and Y are both -1 in the event, although the
  // table does have cells.
  const std::vector<Event> e = events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, "WIDGET_TABLE_CH");
  EXPECT_EQ(e[0].offset, 1);
  EXPECT_EQ(e[0].ch, 'x');
  EXPECT_EQ(e[0].x, -1);
  EXPECT_EQ(e[0].y, -1);
  EXPECT_EQ(grid_->editor_window(), ws::kNoWindow);
  // Escape, the paging keys, Home, End, the arrows and Delete do nothing.
  for (int k : {27, 33, 36, 40, 46}) key(-k);
  // events() was drained above, so an empty queue here shows that none of the five keys queued
  // anything.
  EXPECT_TRUE(events().empty());
  table("value=intarr(3, 3)");
  key('x');
  EXPECT_TRUE(events().empty()) << "without ALL_EVENTS";
}

TEST_F(TableGrid, TabStopsAtTheEdges) {
  table("value=intarr(3, 2)");
  struct Case {
    int from;
    uint32_t modifiers;
    int to;
  };
  // With columns 0 to 2, a plain Tab goes from 0 to 1 but stays on 2. Modifier bit 0x1 turns the
  // direction, so 1 goes to 0 and 0 stays. Tab neither wraps round nor moves to another row's
  // cell.
  const Case cases[] = {{0, 0, 1}, {2, 0, 2}, {1, 0x1, 0}, {0, 0x1, 0}};
  for (const Case &c : cases) {
    // The start column is set afresh for each case, so no case depends on where the one before
    // ended.
    grid_->set_current_column(c.from);
    key(-9, c.modifiers);
    EXPECT_EQ(grid_->current_column(), c.to) << c.from << " " << c.modifiers;
  }
}

TEST_F(TableGrid, CtrlClickAddsOnlyWithDisjointSelection) {
  for (const bool disjoint : {false, true}) {
    table(std::string("value=intarr(4, 4), /all_events") + (disjoint ? ", /disjoint_selection" : ""));
    click(1, 1);
    // Modifier bit 0x2 is the Ctrl of the test's name. The second click is on another row and
    // column, so an added cell can be told from a rectangle stretched between the two.
    click(3, 2, 0x2);
    const jix::Grid *g = grid_;
    (void)g;
    JIX_VPTR sel = JIX_WidgetTableGetSelection(w_);
    const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(sel->value.arr->data);
    // The values are copied before JIX_Deltmp releases the array that p points into.
    const std::vector<JIX_LONG> got(p, p + sel->value.arr->n_elts);
    JIX_Deltmp(sel);
    // The form of the result depends on the mode. A disjoint selection is a list of column and row
    // pairs, so both clicked cells appear. Otherwise it is left, top, right, bottom, and the
    // second click alone gives 3, 2, 3, 2.
    if (disjoint)
      EXPECT_EQ(got, (std::vector<JIX_LONG>{1, 1, 3, 2}));
    else
      EXPECT_EQ(got, (std::vector<JIX_LONG>{3, 2, 3, 2}));
    const std::vector<std::string> n = names();
    ASSERT_FALSE(n.empty());
    // Just the last event is checked, because with ALL_EVENTS the two clicks may queue others
    // before it.
    EXPECT_EQ(n.back(), "WIDGET_TABLE_CELL_SEL") << "one event on the release";
  }
}

TEST_F(TableGrid, TheWheelStaysWithinTheRows) {
  table("value=intarr(2, 30), scr_ysize=120");
  const int64_t limit = grid_->rows() - grid_->visible_rows();
  // If all 30 rows fitted into the window the limit would be 0, and the two checks below would
  // hold without any scrolling.
  ASSERT_GT(limit, 0);
  // A positive delta scrolls up, and 120 is one notch of the wheel. The table starts at row 0, so
  // this notch has nowhere to go.
  TableWheel(w_, grid_, 120);
  EXPECT_EQ(grid_->top_row(), 0) << "never above 0";
  // A hundred notches are far more than the 30 rows, so the top row has to be held at the limit
  // and not just happen to stop there.
  for (int i = 0; i < 100; ++i) TableWheel(w_, grid_, -120);
  EXPECT_EQ(grid_->top_row(), limit) << "never past rows - visible rows";
}

TEST_F(TableGrid, TypingOverACellWithAllEvents) {
  table("value=[[12, 3], [4, 5]], /editable, /all_events");
  key('7');
  const std::vector<Event> e = events();
  // Typing over a cell is reported as the three steps of a replacement: the old text "12" is
  // selected (offset 0, length 2), those two characters are deleted, and then the 7 is inserted.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].name, "WIDGET_TABLE_TEXT_SEL");
  EXPECT_EQ(e[0].offset, 0);
  EXPECT_EQ(e[0].length, 2);
  EXPECT_EQ(e[1].name, "WIDGET_TABLE_DEL");
  EXPECT_EQ(e[1].length, 2);
  EXPECT_EQ(e[2].name, "WIDGET_TABLE_CH");
  EXPECT_EQ(e[2].ch, '7');
  EXPECT_EQ(grid_->editor_text(), "7");
  // Return stores the text and reports CH 13.
  ws::Message m;
  m.kind = ws::MsgKind::kChar;
  m.ch = 13;
  // A result of 0 means that the key was dealt with here and is not passed on to the edit control.
  EXPECT_EQ(TableCellEditorKey(w_, grid_, m), 0);
  const std::vector<Event> done = events();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].ch, 13);
  // The first index is the column, so v[0, 0] is the cell that held 12. The number is an INT,
  // printed 8 characters wide.
  EXPECT_EQ(run("widget_control, t, get_value=v & print, v[0, 0]"), "       7\n");
}

TEST_F(TableGrid, ReturnStoresWithoutAllEventsAndRefusedTextIsReported) {
  table("value=[[12, 3], [4, 5]], /editable");
  send(GridPart::kGrid, GridCode::kDoubleClick, 0, 1, 1);
  ASSERT_NE(grid_->editor_window(), ws::kNoWindow);
  EXPECT_EQ(grid_->editor_text(), "5");
  // The text is put straight into the control, so no typing events come with it. The one event
  // found below must then come from Return, which is reported even without ALL_EVENTS.
  ws::set_control_text(grid_->editor_window(), "66");
  ws::Message m;
  m.kind = ws::MsgKind::kChar;
  m.ch = 13;
  TableCellEditorKey(w_, grid_, m);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_CH"}));
  EXPECT_EQ(run("widget_control, t, get_value=v & print, v[1, 1]"), "      66\n");
  table("value=[[12, 3], [4, 5]], /editable, /all_events");
  send(GridPart::kGrid, GridCode::kDoubleClick, 0, 0, 0);
  // Opening the editor queues events of its own under ALL_EVENTS. They are dropped here so that
  // the next check sees only the end of the edit.
  events();
  ws::set_control_text(grid_->editor_window(), "abc");
  // Here the edit ends without a key. "abc" cannot become an integer, so the text is refused with
  // one event and 12 stays in the cell.
  TableEndEdit(grid_, w_);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_INVALID_ENTRY"}));
  EXPECT_EQ(run("widget_control, t, get_value=v & print, v[0, 0]"), "      12\n") << "the cell keeps its value";
}

TEST_F(TableGrid, ArrowsInTheEditorReportANewSelectionOnce) {
  table("value=[['abcd']], /editable, /all_events");
  run("widget_control, t, edit_cell=[0, 0]");
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_TEXT_SEL"})) << "the select-all";
  ws::Message up;
  up.kind = ws::MsgKind::kKeyUp;
  up.vkey = ws::kVkRight;
  // The message goes directly to the key handler, so no arrow key moves the caret. The test places
  // it itself: start and end both 2, which is reported as offset 2 and length 0.
  ws::set_text_selection(grid_->editor_window(), 2, 2);
  TableCellEditorKey(w_, grid_, up);
  const std::vector<Event> e = events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].offset, 2);
  EXPECT_EQ(e[0].length, 0);
  // The handler compares with the selection it last reported. Without that, every release of an
  // arrow key would repeat the event even when the caret had not moved.
  TableCellEditorKey(w_, grid_, up);
  EXPECT_TRUE(events().empty()) << "the same selection again";
}

TEST_F(TableGrid, AColumnLabelClickSelectsTheWholeColumn) {
  table("value=intarr(4, 3), /all_events");
  // In the column labels the row is -1. The press and the release are sent without a change of the
  // current cell between them, unlike in click().
  send(GridPart::kColumnLabels, GridCode::kMouse, 0, 2, -1, 1);
  send(GridPart::kColumnLabels, GridCode::kMouse, 0, 2, -1, 0);
  JIX_VPTR sel = JIX_WidgetTableGetSelection(w_);
  const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(sel->value.arr->data);
  // The numbers are left, top, right, bottom. Column 2 of a table with 3 rows is therefore 2, 0,
  // 2, 2, with the rows counted from 0 to 2.
  EXPECT_EQ(std::vector<JIX_LONG>(p, p + 4), (std::vector<JIX_LONG>{2, 0, 2, 2}));
  JIX_Deltmp(sel);
  // A column is asked for with row -1 and a last argument of 0. The neighbouring column shows that
  // the selection did not spread.
  EXPECT_TRUE(JIX_WidgetTableIsLineSelected(w_, 2, -1, 0));
  EXPECT_FALSE(JIX_WidgetTableIsLineSelected(w_, 1, -1, 0));
  const std::vector<std::string> n = names();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back(), "WIDGET_TABLE_CELL_SEL");
}

TEST_F(TableGrid, EditCellAndTheEditorsTextSelection) {
  table("value=[['one', 'two']], /editable");
  run("widget_control, t, edit_cell=[1, 0]");
  ASSERT_NE(grid_->editor_window(), ws::kNoWindow);
  EXPECT_EQ(grid_->editor_text(), "two");
  EXPECT_EQ(grid_->current_column(), 1);
  // The two numbers are an offset and a length: one character from offset 1 of "two" is the "w"
  // read back below.
  run("widget_control, t, set_text_select=[1, 1]");
  EXPECT_EQ(run("widget_control, t, get_value=v, /use_text_select & print, v"), "w\n");
  // Opening a second cell ends the edit in column 1 first. Its text was not changed, so the value
  // printed at the end is still "one two".
  run("widget_control, t, edit_cell=[0, 0]");
  EXPECT_EQ(grid_->editor_text(), "one") << "the edit before ends";
  EXPECT_EQ(run("widget_control, t, get_value=v & print, v"), "one two\n");
}

TEST_F(TableGrid, TheEditorHoldsAtMost255Characters) {
  table("value=['x'], /editable");
  send(GridPart::kGrid, GridCode::kDoubleClick, 0, 0, 0);
  ws::set_control_text(grid_->editor_window(), std::string(255, 'a'));
  ws::Message m;
  m.kind = ws::MsgKind::kChar;
  m.ch = 'b';
  // With 255 characters present the key is swallowed, which the result 0 shows. With 254 the same
  // key gives another result, so the control may insert it as the 255th.
  EXPECT_EQ(TableCellEditorKey(w_, grid_, m), 0) << "the 256th character is not typed";
  ws::set_control_text(grid_->editor_window(), std::string(254, 'a'));
  EXPECT_NE(TableCellEditorKey(w_, grid_, m), 0);
}

TEST_F(TableGrid, RightClicksReportTheCellUnderThePointer) {
  // Labels 40 wide and 20 tall, cells 60 x 20.
  table("value=intarr(4, 4), /context_events");
  grid_->set_label_sizes(40, 20);
  grid_->set_default_row_height(20);
  // All sizes are set explicitly, so the pixel positions in the cases do not depend on the font or
  // the default widths.
  for (int c = 0; c < 4; ++c) grid_->set_column_width(c, 60);
  struct Case {
    int x, y;
    int64_t column, row;
  };
  // The cells start at x 40 and y 20. The first column reaches to x 100 inclusive (40 + 60), so
  // 101 is the first pixel of column 1. Rows divide differently: y 40 (20 + 20) already belongs to
  // row 1. A point over the labels gives -1 for the index it lacks, and the corner gives -1 for
  // both.
  const Case cases[] = {{10, 10, -1, -1}, {45, 25, 0, 0},  {100, 25, 0, 0}, {101, 25, 1, 0},
                        {45, 40, 0, 1},   {10, 50, -1, 1}, {150, 5, 1, -1}};
  for (const Case &c : cases) {
    int64_t column, row;
    TableCellFromPoint(w_, grid_, c.x, c.y, &column, &row);
    EXPECT_EQ(column, c.column) << c.x << ", " << c.y;
    EXPECT_EQ(row, c.row) << c.x << ", " << c.y;
  }
  EXPECT_TRUE(HandleRightUp(w_, grid_, 10, 10));
  WIDGET_EVENT_NODE *n = JIX_WidgetEventUnlink(w_->top, nullptr, 0);
  ASSERT_NE(n, nullptr);
  JIX_LONG rc[2];
  // ROW comes before COL in this event, at bytes 20 and 24, which is the reverse of the column and
  // row order used in the calls.
  std::memcpy(rc, n->data.bytes + 20, sizeof rc);
  EXPECT_EQ(rc[0], -1) << "ROW";
  EXPECT_EQ(rc[1], -1) << "COL";
  JIX_Deltmp(JIX_WidgetEventToStruct(n, n->widget->type));
  table("value=intarr(4, 4)");
  EXPECT_FALSE(HandleRightUp(w_, grid_, 10, 10)) << "without CONTEXT_EVENTS";
}

TEST_F(TableGrid, PaintDataOfCellsAndLabels) {
  table("value=[[1.5d, 2]], column_labels=['first', 'second'], /all_events");
  // The colour is given to the one cell at column 1, row 0, the cell painted below.
  run("widget_control, t, foreground_color=[10, 20, 30], use_table_select=[1, 0, 1, 0]");
  std::string text;
  GridNotification r;
  r.code = GridCode::kPaint;
  r.column = 1;
  r.row = 0;
  // The notification only points at the caller's string, and the table fills it in. The string has
  // to outlive each notify call that uses it.
  r.text = &text;
  grid_->notify(GridPart::kGrid, r);
  EXPECT_EQ(text, "2.0000000");
  // Red is in the lowest byte, green in the next and blue in the third.
  EXPECT_EQ(r.text_colour, 10u | 20u << 8 | 30u << 16);
  r.column = 1;
  // The same notification is used again with row 0 still in it. The label procedure writes -1 into
  // the row, as the check below shows.
  grid_->notify(GridPart::kColumnLabels, r);
  EXPECT_EQ(text, "second");
  EXPECT_EQ(r.row, -1);
  EXPECT_EQ(r.label_look, 1);
}

// The font a cell or label is drawn in: its own FONT, else the table's
// default font, else none (the grid's own); the label of a wholly selected
// column has the selected look, and a label its FOREGROUND_COLOR and
// BACKGROUND_COLOR.
TEST_F(TableGrid, PaintDataCarriesFontsAndLabelLooks) {
  table("value=lindgen(3, 3), font='DejaVu Sans*20'");
  // The three attributes go to overlapping ranges: column label 1 gets a background alone, while
  // label 2 gets both colours. A mix-up between neighbouring labels would therefore show in the
  // cases.
  run("widget_control, t, font='DejaVu Serif*bold*28', use_table_select=[1, 1, 1, 1]");
  run("widget_control, t, foreground_color=[200, 0, 0], use_table_select=[2, -1, 2, -1]");
  run("widget_control, t, background_color=[0, 0, 90], use_table_select=[1, -1, 2, -1]");
  run("widget_control, t, background_color=[0, 70, 0], use_table_select=[-1, 2, -1, 2]");
  struct Case {
    GridPart part;
    int column, row;
    int height;  // the font's character height
    bool bold;
    uint32_t text_colour, background;
  };
  constexpr uint32_t kNone = jix::kGridNoColour;
  // The expected colours are packed with red lowest, so [0, 0, 90] is 90 shifted by 16 and [0, 70,
  // 0] is 70 shifted by 8. Each coloured label has an uncoloured neighbour in the list.
  const Case cases[] = {
      {GridPart::kGrid, 1, 1, 28, true, kNone, kNone},              // the cell's own font
      {GridPart::kGrid, 0, 2, 20, false, kNone, kNone},             // the table's default font
      {GridPart::kColumnLabels, 2, -1, 20, false, 200, 90u << 16},  // a label's colours
      {GridPart::kColumnLabels, 1, -1, 20, false, kNone, 90u << 16},
      {GridPart::kColumnLabels, 0, -1, 20, false, kNone, kNone},
      {GridPart::kRowLabels, -1, 2, 20, false, kNone, 70u << 8},
      {GridPart::kRowLabels, -1, 1, 20, false, kNone, kNone},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + std::to_string(c.row));
    std::string text;
    GridNotification r;
    r.code = GridCode::kPaint;
    r.column = c.column;
    r.row = c.row;
    r.text = &text;
    // Both colours start as "none", so a colour the table does not set is still "none" afterwards
    // and cannot be a leftover.
    r.text_colour = r.background = kNone;
    grid_->notify(c.part, r);
    ASSERT_NE(r.font, nullptr);
    // The sign of the height is ignored, because a negative font height also denotes a character
    // height.
    EXPECT_EQ(std::abs(r.font->height), c.height);
    EXPECT_EQ(r.font->weight >= 700, c.bold);
    EXPECT_EQ(r.text_colour, c.text_colour);
    EXPECT_EQ(r.background, c.background);
  }
  EXPECT_EQ(run("print, widget_info(t, /table_font, use_table_select=[1, 1, 1, 1])"), "DejaVu Serif*bold*28\n");
  // Without any FONT: no font of the table's.
  table("value=lindgen(3, 3)");
  std::string text;
  GridNotification r;
  r.code = GridCode::kPaint;
  r.text = &text;
  grid_->notify(GridPart::kGrid, r);
  EXPECT_EQ(r.font, nullptr);
  // A column selected by its label: its label has the selected look.
  send(GridPart::kColumnLabels, GridCode::kMouse, 0, 1, -1, 1);
  send(GridPart::kColumnLabels, GridCode::kMouse, 0, 1, -1, 0);
  for (const int column : {0, 1}) {
    r.column = column;
    r.row = -1;
    grid_->notify(GridPart::kColumnLabels, r);
    EXPECT_EQ(r.label_look, column == 1 ? 2 : 1) << column;
  }
}

// Messages to the realized table's window: the scroll bars' thumbs, the
// wheel and the right button.
TEST_F(TableGrid, TheTablesWindowTracksTheThumbs) {
  table("value=intarr(6, 100), scr_ysize=120");
  const ws::WindowId window = w_->top_window;
  const int64_t span = grid_->rows() - grid_->visible_rows();
  ASSERT_GT(span, 0);
  ws::ScrollInfo bar;
  // The range of the bar is set to 200 by hand, so thumb positions are fractions of 200 and not
  // row numbers.
  bar.max = 200;
  ws::set_scroll_info(window, ws::ScrollBar::kVertical, bar);
  struct Case {
    int position;
    int64_t top;
  };
  // The top row is the span times position / 200. Position 200 reaches the last top row exactly,
  // and 67 gives a fraction that is cut off, not rounded.
  const Case cases[] = {{0, 0}, {100, span / 2}, {200, span}, {67, static_cast<int64_t>(span * (67.0 / 200))}};
  for (const Case &c : cases) {
    ws::Message m;
    m.kind = ws::MsgKind::kScroll;
    m.code = ws::kSbThumbTrack;
    m.vertical = true;
    m.x = c.position;
    EXPECT_EQ(jix::TableWndProc(window, m), 0);
    EXPECT_EQ(grid_->top_row(), c.top) << c.position;
  }
  ws::Message h;
  h.kind = ws::MsgKind::kScroll;
  h.code = ws::kSbThumbTrack;
  // Horizontally the position is the column itself and is not scaled. The message's vertical flag
  // is left at its default.
  h.x = 4;
  jix::TableWndProc(window, h);
  EXPECT_EQ(grid_->current_column(), 4) << "the horizontal thumb makes its column current";
  ws::Message other = h;
  other.code = ws::kSbLineDown;
  EXPECT_NE(jix::TableWndProc(window, other), 0) << "other scroll codes are the grid's";
  ws::Message wheel;
  wheel.kind = ws::MsgKind::kWheel;
  wheel.wheel = 120;
  const int64_t before = grid_->top_row();
  EXPECT_EQ(jix::TableWndProc(window, wheel), 0);
  // One notch up moves one row. The last thumb case left the top row about a third of the way
  // down, so there is room above.
  EXPECT_EQ(grid_->top_row(), before - 1);
}

TEST_F(TableGrid, ALabelDragReleasedAwayFromTheTableIsDropped) {
  table("value=intarr(4, 3), /all_events");
  grid_->set_label_sizes(40, 20);
  int width = 0, height = 0;
  ws::client_size(w_->top_window, &width, &height);
  // Column labels, row labels and cells, and the corner and the outside.
  struct Case {
    bool rows;
    int x, y;
    bool in;
  };
  // A column drag may end over the column labels or the cells, but not over the row labels, the
  // corner, or past an edge; x equal to the width is already outside. Row drags follow the same
  // rule with the axes exchanged.
  const Case cases[] = {{false, 45, 5, true},   {false, 45, 30, true},    {false, 10, 5, false},
                        {false, 10, 30, false}, {false, width, 5, false}, {false, 45, -1, false},
                        {true, 10, 30, true},   {true, 45, 30, true},     {true, 10, 5, false},
                        {true, 45, 5, false},   {true, 10, height, false}};
  for (const Case &c : cases)
    EXPECT_EQ(TablePointInLabelOrGrid(w_, grid_, c.rows, c.x, c.y), c.in) << c.rows << " " << c.x << ", " << c.y;
  auto label = [&](int button, int x, int y) {
    GridNotification r;
    r.code = GridCode::kMouse;
    r.column = 2;
    r.row = -1;
    r.button = button;
    // The release is judged by its position only if the notification says that it has one, so this
    // lambda sets at_point, which send() does not.
    r.at_point = true;
    r.x = x;
    r.y = y;
    grid_->notify(GridPart::kColumnLabels, r);
  };
  label(1, 50, 5);
  names();
  label(0, 10, 30);  // over the row labels
  EXPECT_TRUE(names().empty()) << "no selection event for a release outside";
  // There is no second press. The dropped release left the selection made by the first press in
  // place, and a release inside the table can still report it.
  label(0, 50, 5);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_CELL_SEL"}));
  EXPECT_TRUE(JIX_WidgetTableIsLineSelected(w_, 2, -1, 0));
}

TEST_F(TableGrid, CutAndPasteInTheEditor) {
  table("value=[['abcd']], /editable, /all_events");
  run("widget_control, t, edit_cell=[0, 0]");
  events();
  const ws::WindowId editor = grid_->editor_window();
  ASSERT_NE(editor, ws::kNoWindow);
  // This calls only the table's key handler, which queues events. The edit control never sees the
  // key, so the text stays "abcd" throughout, and a test may use the same selection twice.
  auto keydown = [&](int vkey, unsigned state) {
    ws::Message m;
    m.kind = ws::MsgKind::kKeyDown;
    m.vkey = vkey;
    m.key_state = state;
    return TableCellEditorKey(w_, grid_, m);
  };
  // Cut: Ctrl+X and Shift+Delete take the selection; nothing without one.
  ws::set_text_selection(editor, 1, 3);
  EXPECT_NE(keydown('X', ws::kStateControl), 0) << "the editor cuts";
  std::vector<Event> e = events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, "WIDGET_TABLE_DEL");
  EXPECT_EQ(e[0].offset, 1);
  EXPECT_EQ(e[0].length, 2);
  // The selection from 1 to 3 is still there, as the handler itself removes nothing. Shift+Delete
  // therefore reports a deletion again.
  keydown(ws::kVkDelete, ws::kStateShift);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_DEL"}));
  ws::set_text_selection(editor, 2, 2);
  keydown('X', ws::kStateControl);
  EXPECT_TRUE(events().empty()) << "an empty selection cuts nothing";
  // Paste: the selection goes, the text comes in at its start.
  ws::clipboard_set_data({{"text/plain", "xyz"}});
  ws::set_text_selection(editor, 0, 1);
  keydown('V', ws::kStateControl);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_TABLE_DEL", "WIDGET_TABLE_STR"}));
  ws::set_text_selection(editor, 0, 1);
  keydown('V', ws::kStateControl);
  // The events are read by a statement here because the Event structure has no field for STR. The
  // deletion is at 0 with length 1. The inserted text reports offset 3, the position after "xyz"
  // pasted at 0.
  EXPECT_EQ(run("ev = widget_event(t, /nowait) & print, tag_names(ev, /structure_name), ev.offset, ev.length & "
                "ev = widget_event(t, /nowait) & print, tag_names(ev, /structure_name), ev.offset, ' ', ev.str, "
                "ev.x, ev.y"),
            "WIDGET_TABLE_DEL           0           1\n"
            "WIDGET_TABLE_STR           3 xyz           0           0\n");
  ws::set_text_selection(editor, 1, 1);
  keydown(ws::kVkInsert, ws::kStateShift);
  e = events();
  ASSERT_EQ(e.size(), 1u) << "Shift+Insert pastes; nothing was selected";
  EXPECT_EQ(e[0].name, "WIDGET_TABLE_STR");
  // The paste starts at 1 and "xyz" has three characters, so the reported offset is 1 + 3.
  EXPECT_EQ(e[0].offset, 4);
  // The clipboard now holds an image type and no text, so there is nothing to paste and not even a
  // deletion may be reported.
  ws::clipboard_set_data({{"image/png", "x"}});
  keydown('V', ws::kStateControl);
  EXPECT_TRUE(events().empty()) << "no text on the clipboard";
}

TEST_F(TableGrid, TheEditorReportsTheCaretFocusAndRightClicks) {
  table("value=[['abc', 'd']], /editable, /all_events, /context_events");
  run("widget_control, t, edit_cell=[0, 0]");
  events();
  const ws::WindowId editor = grid_->editor_window();
  ws::set_text_selection(editor, 1, 1);
  EXPECT_EQ(jix::EditCaretCharIndex(editor), 1);
  ws::Message ch;
  ch.kind = ws::MsgKind::kChar;
  ch.ch = 'x';
  TableCellEditorKey(w_, grid_, ch);
  std::vector<Event> e = events();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].name, "WIDGET_TABLE_CH");
  // With an x typed at the caret, the event gives the position before the insertion, unlike a
  // paste, which gives the position after it.
  EXPECT_EQ(e[0].offset, 1) << "where the character goes";
  EXPECT_EQ(jix::EditCaretCharIndex(ws::kNoWindow), 0);
  // Focus changes reach the accelerators.
  ws::Message focus;
  focus.kind = ws::MsgKind::kFocusIn;
  // Focus and mouse messages go through the editor's whole window procedure, while the key tests
  // call the key handler alone.
  jix::TableCellEditorProc(editor, focus);
  EXPECT_TRUE(JIX_WinWidgetHasFocus(w_));
  focus.kind = ws::MsgKind::kFocusOut;
  jix::TableCellEditorProc(editor, focus);
  EXPECT_FALSE(JIX_WinWidgetHasFocus(w_));
  // A right click in the editor is the table's context event on its cell.
  ws::Message up;
  up.kind = ws::MsgKind::kButtonUp;
  up.button = ws::kButtonRight;
  up.x = up.y = 2;
  jix::TableCellEditorProc(editor, up);
  // The editor covers its cell, so without this forwarding a right click on a cell being edited
  // would not reach the table.
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_CONTEXT"}));
}

}  // namespace
