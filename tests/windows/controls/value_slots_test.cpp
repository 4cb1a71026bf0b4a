// The widgets' values in their controls: the UTF-16 positions of the
// toolkit against the core's UTF-8 bytes, the control contents of both back
// ends, the fillers of texts and combo boxes on realized widgets (caret,
// repaints, open-list heights), and a table's cell editor through its grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/headless/headless.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/layer/text_offsets.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/controls/wid_w_value.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TextOffsets);
JIX_TEST_SUITE_IN_OWN_PROCESS(ControlContents);
JIX_TEST_SUITE_IN_OWN_PROCESS(HeadlessValues);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtControlContents);

// "a", "é" (2 bytes), "中" (3), an emoji (4 bytes, 2 units), CR-LF (one
// unit), "b".
const std::string kMixed = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\r\nb";

// Checks that the two conversions are inverse at each character boundary. The emoji, for example,
// runs from unit 3 to 5 and from byte 6 to 10, and the CR-LF after it from unit 5 to 6 and byte 10
// to 12.
TEST(TextOffsets, ConvertExactlyBothWays) {
  struct Case {
    long units;
    std::size_t bytes;
  };
  // Every boundary of the text, in both counts.
  const Case boundaries[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {5, 10}, {6, 12}, {7, 13}};
  for (const Case &c : boundaries) {
    EXPECT_EQ(jix::utf16_to_byte_offset(kMixed, c.units), c.bytes) << c.units;
    EXPECT_EQ(jix::byte_to_utf16_offset(kMixed, c.bytes), c.units) << c.bytes;
  }
  // The length is the unit count of the last boundary, 7, although the text has 13 bytes.
  EXPECT_EQ(jix::utf16_length(kMixed), 7);
}

// Offsets that fall within a character go back to its start, and those outside the text go to the
// nearer end: 99 gives 13 bytes, -3 gives 0. In the last check the lone 0xFF, the "a" and both
// bytes of the cut sequence count one unit each, 4 in all. That literal is split because "a" is a
// hex digit and would otherwise join the escape before it.
TEST(TextOffsets, InsideACharacterOrALineBreakCountsTheBoundaryBefore) {
  EXPECT_EQ(jix::byte_to_utf16_offset(kMixed, 2), 1);   // inside "é"
  EXPECT_EQ(jix::byte_to_utf16_offset(kMixed, 8), 3);   // inside the emoji
  EXPECT_EQ(jix::byte_to_utf16_offset(kMixed, 11), 5);  // between CR and LF
  EXPECT_EQ(jix::utf16_to_byte_offset(kMixed, 4), 6u);  // between the emoji's two units
  EXPECT_EQ(jix::utf16_to_byte_offset(kMixed, 99), kMixed.size());
  EXPECT_EQ(jix::utf16_to_byte_offset(kMixed, -3), 0u);
  // A byte that is not UTF-8 counts one unit; a cut sequence too.
  EXPECT_EQ(jix::utf16_length("\xFF"
                              "a\xE4\xB8"),
            4);
}

TEST(ControlContents, ReplacingTheSelectionLeavesTheCaretAfterTheText) {
  ws::ControlContents c;
  c.set_text("ab" + kMixed);
  // The leading "ab" moves the positions of kMixed by 2, so "中" is unit 4 and the emoji units 5
  // and 6; the end, 7, is not included.
  c.select(4, 7);  // "中" and the emoji
  c.replace("XY");
  EXPECT_EQ(c.text,
            "ab"
            "a\xC3\xA9"
            "XY"
            "\r\nb");
  // The caret is the old start plus the units put in, 4 + 2, with start and end equal.
  EXPECT_EQ(c.sel_start, 6);
  EXPECT_EQ(c.sel_end, 6);
  // A selection of -1, -1 puts the caret at the end of the text, counted in units.
  c.select(-1, -1);
  EXPECT_EQ(c.sel_start, static_cast<int>(jix::utf16_length(c.text)));
  // Start and end are swapped, so sel_start never exceeds sel_end here.
  c.select(5, 2);  // given backwards
  EXPECT_EQ(c.sel_start, 2);
  EXPECT_EQ(c.sel_end, 5);
}

// Runs statements against the headless back end, whose control contents can be read directly.
class HeadlessValues : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    // Set before the session starts, because the window system is chosen once in a process; if it
    // was already chosen otherwise, the test is skipped rather than run on the wrong back end.
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
  }
  static WIDGET_REC *record(const char *name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number((std::string("print, ") + name).c_str())));
  }
  // Finds the contents by the widget's window, so the widget must have been realized. A missing
  // control fails the expectation and yields empty contents, which lets the test go on without a
  // null pointer.
  static const ws::ControlContents &contents(WIDGET_REC *w) {
    const ws::ControlContents *c = hl::control_contents(w->top_window);
    EXPECT_NE(c, nullptr);
    static const ws::ControlContents none;
    return c ? *c : none;
  }
};

TEST_F(HeadlessValues, TextFillsKeepTheCaretAtTheStartOfWhatWasPutAndRepaintOnce) {
  run("b = widget_base() & t = widget_text(b, value=['one', 'two'], ysize=3) & widget_control, b, /realize");
  WIDGET_REC *t = record("t");
  EXPECT_EQ(contents(t).text, "one\r\ntwo\r\n");
  // Realizing may already have counted repaints, so only the increase caused by the append is
  // checked.
  const int repaints = contents(t).repaints;
  run("widget_control, t, set_value=['three'], /append");
  EXPECT_EQ(contents(t).text, "one\r\ntwo\r\nthree\r\n");
  // The position is in units with CR-LF as one: 3 + 1 for "one" and 3 + 1 for "two" make 8, where
  // the byte offset would be 10.
  EXPECT_EQ(contents(t).sel_start, 8);  // after "one", "two" and their line breaks
  EXPECT_EQ(contents(t).sel_end, 8);
  EXPECT_EQ(contents(t).repaints, repaints + 1);
  EXPECT_EQ(contents(t).redraw_off, 0);
  // The value variable holds the last value given, the control everything.
  EXPECT_EQ(run("widget_control, t, get_value=v & print, n_elements(v), v[2]"), "           3three\n");
}

TEST_F(HeadlessValues, UseTextSelectReadsAndReplacesTheSelection) {
  run("b = widget_base() & t = widget_text(b, value='hello world') & widget_control, b, /realize");
  WIDGET_REC *t = record("t");
  // Units 6 to 11 cover "world", the end not included.
  ws::set_text_selection(t->top_window, 6, 11);
  EXPECT_EQ(run("widget_control, t, get_value=v, /use_text_select & print, v"), "world\n");
  run("widget_control, t, set_value='there', /use_text_select");
  EXPECT_EQ(contents(t).text, "hello there");
  // SET_VALUE leaves the caret at the start of the new text, unlike ControlContents::replace,
  // which leaves it after.
  EXPECT_EQ(contents(t).sel_start, 6);
  // A selection past a multi-byte character is converted to bytes.
  run("widget_control, t, set_value=string([195b, 169b]) + 'xyz'");
  // The text is "éxyz", so units 1 to 3 are bytes 2 to 4, "xy". Taken as byte offsets they would
  // start in the middle of "é".
  ws::set_text_selection(t->top_window, 1, 3);
  EXPECT_EQ(run("widget_control, t, get_value=v, /use_text_select & print, v"), "xy\n");
}

TEST_F(HeadlessValues, OpenListsOfDroplistsAndComboboxes) {
  // Items 16 pixels, the selection field 20, borders 2: an open list of n
  // rows is 16 n + 24 + 4 pixels.
  run("b = widget_base() & d = widget_droplist(b, value=['a', 'b', 'c']) & "
      "c3 = widget_combobox(b, value=['a', 'b', 'c']) & c50 = widget_combobox(b, value=string(indgen(50))) & "
      "widget_control, b, /realize");
  struct Case {
    const char *name;
    int rows;
  };
  // The droplist opens as many rows as it has items, 3. The combo box with 3 items still opens 10
  // rows and the one with 50 stops at 20, which gives heights of 76, 188 and 348 pixels.
  for (const Case &c : {Case{"d", 3}, Case{"c3", 10}, Case{"c50", 20}}) {
    WIDGET_REC *w = record(c.name);
    EXPECT_EQ(w->native.list.dropdown_height, 16 * c.rows + 28) << c.name;
    EXPECT_EQ(contents(w).dropdown_rows, c.rows) << c.name;
    EXPECT_EQ(contents(w).current, 0) << c.name;
  }
  // With 12 items, between those two limits, the rows follow the count again: 16 * 12 + 28 = 220.
  // The new value replaces the old items, so the count is 12 and not 15.
  run("widget_control, c3, set_value=string(indgen(12))");
  EXPECT_EQ(record("c3")->native.list.dropdown_height, 16 * 12 + 28);
  EXPECT_EQ(record("c3")->native.list.item_count, 12);
  EXPECT_EQ(run("widget_control, c3, get_value=v & print, n_elements(v), v[11]"), "          12      11\n");
}

TEST_F(HeadlessValues, TheCellEditorOfATableThroughItsGrid) {
  run("b = widget_base() & t = widget_table(b, xsize=3, ysize=3) & widget_control, b, /realize");
  WIDGET_REC *t = record("t");
  jix::TableNative &n = JIX_WinTableNative(t);
  ASSERT_NE(n.grid, nullptr);
  EXPECT_NE(n.grid->label_window(false), ws::kNoWindow);
  // Not editing: the selected text is empty and SET_VALUE changes nothing.
  EXPECT_EQ(run("widget_control, t, get_value=v, /use_text_select & print, n_elements(v), strlen(v)"),
            "           1           0\n");
  // Opens the editor directly on the grid with "q" as its first character. The editing state is
  // kept apart from the grid, in the native record, so the next lines set it by hand for the
  // keywords to find the open cell.
  n.grid->start_edit('q', 1, 2);
  n.editing = true;
  n.edit_col = 1;
  n.edit_row = 2;
  // Kept from before the cancel, so that the test can check afterwards that this very window is
  // gone.
  const ws::WindowId editor = n.grid->editor_window();
  ASSERT_NE(editor, ws::kNoWindow);
  run("widget_control, t, set_value=['uick'], /use_text_select");
  // The value went in at the caret after the "q" and did not replace the editor's text.
  EXPECT_EQ(n.grid->editor_text(), "quick");
  // Units 1 to 4 of "quick" are "uic".
  ws::set_text_selection(editor, 1, 4);
  EXPECT_EQ(run("widget_control, t, get_value=v, /use_text_select & print, v"), "uic\n");
  // Cancelling ends the edit as a whole: the flag is cleared, column and row go back to -1 and the
  // editor window is destroyed. USE_TEXT_SELECT then reads an empty string again, as before the
  // edit.
  TableCancelEdit(n.grid.get(), t);
  EXPECT_FALSE(n.editing);
  EXPECT_EQ(n.edit_col, -1);
  EXPECT_EQ(n.edit_row, -1);
  EXPECT_FALSE(ws::window_exists(editor));
  EXPECT_EQ(run("widget_control, t, get_value=v, /use_text_select & print, strlen(v)"), "           0\n");
  TableCancelEdit(n.grid.get(), t);  // nothing to cancel
}

TEST_F(HeadlessValues, RealizedLabelsButtonsAndListsShowTheirValues) {
  run("b = widget_base() & l = widget_label(b, value='old') & x = widget_button(b) & "
      "li = widget_list(b, value=['p', 'q']) & widget_control, b, /realize");
  // A button created without a value shows this default text.
  EXPECT_EQ(contents(record("x")).text, "Button");
  EXPECT_EQ(contents(record("li")).items, (std::vector<std::string>{"p", "q"}));
  // The widgets are realized by now, so each new value has to reach the existing control; the
  // list's one item replaces both old ones.
  run("widget_control, l, set_value='new' & widget_control, x, set_value='Go' & "
      "widget_control, li, set_value=['r']");
  EXPECT_EQ(contents(record("l")).text, "new");
  EXPECT_EQ(run("widget_control, l, get_value=v & print, v"), "new\n");
  EXPECT_EQ(contents(record("x")).text, "Go");
  EXPECT_EQ(contents(record("li")).items, (std::vector<std::string>{"r"}));
}

TEST_F(HeadlessValues, AToggleOfAnExclusiveBaseStaysARadioButton) {
  run("b = widget_base() & ex = widget_base(b, /exclusive) & r = widget_button(ex, value='one') & "
      "widget_control, r, set_value='x'");
  // The low four bits of the style must survive SET_VALUE both before realization, as here, and
  // after it, below.
  EXPECT_EQ(record("r")->win_style & 0xF, 0x9);
  run("widget_control, b, /realize & widget_control, r, set_value='y'");
  EXPECT_EQ(record("r")->win_style & 0xF, 0x9);
  EXPECT_EQ(contents(record("r")).text, "y");
}

// Tests the Qt back end's control functions on a bare window, without a session or widget records.
class QtControlContents : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable must be absent when active_system() makes its choice, and the offscreen
    // platform lets Qt run without a display.
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    ws::CreateParams p;
    p.width = 200;
    p.height = 100;
    p.visible = false;
    p.proc = [](ws::WindowId, const ws::Message &) -> long { return 1; };
    window_ = ws::create_window(p);
    ASSERT_NE(window_, ws::kNoWindow);
  }
  void TearDown() override {
    // TearDown also runs after a skip or a failed creation, when there is no window to destroy.
    if (window_) ws::destroy_window(window_);
  }
  QWidget *widget() { return ws::qt_widget(window_); }
  ws::WindowId window_ = ws::kNoWindow;
};

TEST_F(QtControlContents, APlainTextEditTakesCoreTextAndGivesUtf16PositionsBack) {
  // The edit is made a child of the window's widget, which is how the calls on window_ below come
  // to work on it; the parent also owns it.
  auto *edit = new QPlainTextEdit(widget());
  ws::set_control_text(window_, kMixed);
  // Qt holds the line break as a single "\n"; reading the text back through control_text gives
  // CR-LF again.
  EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\nb"));
  EXPECT_EQ(ws::control_text(window_), kMixed);
  ws::set_text_selection(window_, 3, 5);  // the emoji
  int s = 0, e = 0;
  ASSERT_TRUE(ws::text_selection(window_, &s, &e));
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 5);
  EXPECT_EQ(edit->textCursor().selectedText(), QString::fromUtf8("\xF0\x9F\x98\x80"));
  // Shows how a toolkit selection is cut out of core text: units 3 and 5 become bytes 6 and 10,
  // the four bytes of the emoji.
  const std::size_t from = jix::utf16_to_byte_offset(kMixed, s), to = jix::utf16_to_byte_offset(kMixed, e);
  EXPECT_EQ(kMixed.substr(from, to - from), "\xF0\x9F\x98\x80");
  ws::replace_selection(window_, "!");
  EXPECT_EQ(ws::control_text(window_), "a\xC3\xA9\xE4\xB8\xAD!\r\nb");
  ASSERT_TRUE(ws::text_selection(window_, &s, &e));
  // One unit replaced the emoji at unit 3, so the caret stands at 4.
  EXPECT_EQ(s, 4);
}

TEST_F(QtControlContents, ALineEditAndAWindowWithoutAControl) {
  auto *line = new QLineEdit(widget());
  ws::set_control_text(window_,
                       "\xE4\xB8\xAD"
                       "abc");
  // "中" is one unit but three bytes, so units 1 to 3 select "ab".
  ws::set_text_selection(window_, 1, 3);
  EXPECT_EQ(line->selectedText(), QStringLiteral("ab"));
  ws::replace_selection(window_, "Z");
  EXPECT_EQ(line->text(), QString::fromUtf8("\xE4\xB8\xAD"
                                            "Zc"));
  // Deleting the child takes it out of the window's widget, so the calls below meet a window
  // without a control.
  delete line;
  // With no Qt control the window keeps the contents itself.
  ws::set_control_text(window_, "kept");
  EXPECT_EQ(ws::control_text(window_), "kept");
  ws::set_control_items(window_, {"a", "b"});
  ws::set_current_item(window_, 1);
  EXPECT_EQ(ws::control_items(window_).size(), 2u);
  EXPECT_EQ(ws::current_item(window_), 1);
}

}  // namespace
