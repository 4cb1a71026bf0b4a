// WIDGET_CONTROL's keywords of particular widget types through the
// recording window-system table, with the type slots it calls noted: which
// slot each keyword reaches and with what, what is ignored, the event-bit
// words, the table's staging and its USE_TABLE_SELECT forms.
#include <string>
#include <vector>

#include "widgets/wid_tbl.hpp"
#include "widgets/widget_fixture.hpp"

namespace {

using jixtest::note;
using jixtest::WidgetTest;
using jixtest::wsi_recording;

std::string n(int v) { return std::to_string(v); }

// Puts noting lambdas over the slots that the recording table leaves alone, so a test can compare
// plain strings such as "tab current 1" instead of window state. The lambdas capture nothing,
// which lets them convert to the table's function pointers.
class TypeKeywords : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // The base SetUp has to run first: it installs a fresh recording table, which would replace
    // slots set before it. The cast is needed because wsi() hands out the live table as const.
    JIX_WSI_TABLE &t = const_cast<JIX_WSI_TABLE &>(jix::wsi());
    saved_ = t;
    t.SetTabCurrent = [](WIDGET_REC *, int i) { note("tab current " + n(i)); };
    t.SetDroplistSelect = [](WIDGET_REC *, int i) { note("droplist select " + n(i)); };
    // Only the presence of an image is noted, so a null pointer ("none") can be told from a bitmap
    // without comparing pixels.
    t.SetTreeBitmap = [](WIDGET_REC *, JIX_VPTR b) { note(b ? "tree bitmap image" : "tree bitmap none"); };
    t.SetDrawView = [](WIDGET_REC *, int x, int y) { note("draw view " + n(x) + " " + n(y)); };
    t.SetDrawEvents = [](WIDGET_REC *, int) { note("draw events"); };
    t.SetTextSelect = [](WIDGET_REC *, int o, int l) { note("text select " + n(o) + " " + n(l)); };
    t.TableSetView = [](WIDGET_REC *, int c, int r) { note("table view " + n(c) + " " + n(r)); };
    t.SetDefaultCancel = [](WIDGET_REC *, JIX_ULONG d, JIX_ULONG c) {
      note("default cancel " + std::to_string(d) + " " + std::to_string(c));
    };
    t.ComboboxAddItem = [](WIDGET_REC *, JIX_STRING *item, int i) {
      // The text is built from pointer and slen, so it does not depend on a terminating zero.
      note("combobox add " + std::string(item->s, static_cast<size_t>(item->slen)) + " " + n(i));
    };
    wsi_recording().calls.clear();
  }
  void TearDown() override {
    // Puts the whole table back in one assignment, so no slot set here lasts into a later test.
    const_cast<JIX_WSI_TABLE &>(jix::wsi()) = saved_;
    WidgetTest::TearDown();
  }
  // Runs one statement and returns the calls it made, in order. Clearing first drops what earlier
  // statements noted; the "process" entries are left out because event processing is noted in the
  // same list but is not a slot under test.
  static std::vector<std::string> slots_after(const char *statement) {
    wsi_recording().calls.clear();
    run(statement);
    std::vector<std::string> out;
    for (const std::string &c : wsi_recording().calls)
      if (c.rfind("process", 0) != 0) out.push_back(c);
    return out;
  }
  JIX_WSI_TABLE saved_{};
};

TEST_F(TypeKeywords, EachKeywordReachesItsSlot) {
  // The variables stay defined in the session, so the cases below can use them. Here tr is the
  // root tree and nd a node in it, a difference SET_TREE_BITMAP depends on.
  run("b = widget_base() & tab = widget_tab(b) & d = widget_droplist(b, value=['a', 'b']) & "
      "dr = widget_draw(b) & tx = widget_text(b) & tr = widget_tree(b) & nd = widget_tree(tr, value='n') & "
      "tb = widget_table(b) & cb = widget_combobox(b, value=['x'])");
  struct Case {
    const char *statement;
    std::vector<std::string> slots;
  };
  // An empty list means that the keyword is accepted but reaches no slot, as with index -1 or a
  // bitmap on the root tree. Short arrays are filled up: a draw view of [5] repeats the 5 for y, a
  // text select of [3] gets length 0. Negative text offsets and table columns become 0, and an
  // added item without COMBOBOX_INDEX is passed with -1.
  const Case cases[] = {
      {"widget_control, tab, set_tab_current=-1", {}},
      {"widget_control, tab, set_tab_current=1", {"tab current 1"}},
      {"widget_control, d, set_droplist_select=-1", {}},
      {"widget_control, d, set_droplist_select=1", {"droplist select 1"}},
      {"widget_control, nd, set_tree_bitmap=0", {"tree bitmap none"}},
      {"widget_control, tr, set_tree_bitmap=0", {}},
      {"widget_control, dr, set_draw_view=[5]", {"draw view 5 5"}},
      {"widget_control, dr, set_draw_view=[5, 7]", {"draw view 5 7"}},
      {"widget_control, tx, set_text_select=[3]", {"text select 3 0"}},
      {"widget_control, tx, set_text_select=[-3, 2]", {"text select 0 2"}},
      {"widget_control, tb, set_table_view=[-2, 4]", {"table view 0 4"}},
      {"widget_control, b, default_button=tab", {}},
      {"widget_control, cb, combobox_additem='y'", {"combobox add y -1"}},
      {"widget_control, cb, combobox_additem='z', combobox_index=0", {"combobox add z 0"}},
  };
  for (const Case &c : cases) EXPECT_EQ(slots_after(c.statement), c.slots) << c.statement;
  run("l = widget_list(b, value=['a', 'b'])");
  EXPECT_NE(error_of("widget_control, l, set_list_select='a'").find("Argument must be of type numeric"),
            std::string::npos);
  // An empty item is refused with an error, not ignored; error_of joins the wrapped message into
  // one line and ends it with a newline.
  EXPECT_EQ(error_of("widget_control, cb, combobox_additem=''"),
            "WIDGET_CONTROL: Null string not allowed in this context: COMBOBOX.\n");
}

TEST_F(TypeKeywords, TreeBitmapsAndTheMaskSetting) {
  run("b = widget_base() & tr = widget_tree(b) & nd = widget_tree(tr, value='n')");
  WIDGET_REC *node = record(static_cast<JIX_ULONG>(number("print, nd")));
  // Sets the mask bit first, so that the next statement, which leaves SET_MASK out, has something
  // to clear.
  run("widget_control, nd, set_tree_bitmap=bytarr(16, 16, 3), /set_mask");
  EXPECT_TRUE(node->options & WOPT_MASK);
  EXPECT_EQ(slots_after("widget_control, nd, set_tree_bitmap=bytarr(16, 16, 3)"),
            (std::vector<std::string>{"tree bitmap image"}));
  EXPECT_FALSE(node->options & WOPT_MASK) << "SET_MASK absent clears it";
  const std::string bad =
      "WIDGET_CONTROL: Invalid bitmap array. Bitmap array must have dimensions of [M,N,3] or "
      "[M,N,4].\n";
  // A scalar 0 removes the bitmap, but a scalar 1 is no image and fails like an array of two
  // dimensions.
  EXPECT_EQ(error_of("widget_control, nd, set_tree_bitmap=1"), bad);
  EXPECT_EQ(error_of("widget_control, nd, set_tree_bitmap=bytarr(4, 4)"), bad);
}

TEST_F(TypeKeywords, DrawEventWords) {
  run("b = widget_base() & dr = widget_draw(b)");
  WIDGET_REC *w = record(static_cast<JIX_ULONG>(number("print, dr")));
  struct Case {
    int keyboard;
    bool first, second;
  };
  // The order matters because each case starts from the bits of the one before: going from 1 to 2
  // must clear the first bit as well as set the second. The value 3 sets neither bit, not both,
  // and 0 clears what the last 1 set.
  const Case cases[] = {{1, true, false}, {2, false, true}, {3, false, false}, {1, true, false}, {0, false, false}};
  for (const Case &c : cases) {
    run(("widget_control, dr, draw_keyboard_events=" + n(c.keyboard)).c_str());
    EXPECT_EQ((w->options & WOPT_KEYBOARD_EVENTS) != 0, c.first) << c.keyboard;
    EXPECT_EQ((w->options & WOPT_KEYBOARD_EVENTS_2) != 0, c.second) << c.keyboard;
  }
  // The first statement sets the bit; the second asks for the same word again and so must not
  // reach SetDrawEvents.
  run("widget_control, dr, /draw_motion_events");
  EXPECT_EQ(slots_after("widget_control, dr, /draw_motion_events"), std::vector<std::string>{})
      << "an unchanged word is not sent";
  EXPECT_TRUE(w->options & WOPT_MOTION_EVENTS);
}

TEST_F(TypeKeywords, DefaultButtonOnAModalBase) {
  run("l = widget_base() & m = widget_base(/modal, group_leader=l) & bt = widget_button(m, value='ok')");
  const std::string id = std::to_string(number("print, bt"));
  // Only a default button is given, so the cancel ID arrives as 0. The same keyword on a plain
  // base, given a tab, reached no slot above.
  EXPECT_EQ(slots_after("widget_control, m, default_button=bt"),
            (std::vector<std::string>{"default cancel " + id + " 0"}));
}

TEST_F(TypeKeywords, TableSelectionFormsAndStaging) {
  run("b = widget_base() & t = widget_table(b, value=lindgen(4, 4))");
  WIDGET_REC *w = record(static_cast<JIX_ULONG>(number("print, t")));
  // Columns 1 to 2 and rows 1 to 2 are selected, 2 x 2 cells, which is why the scalar
  // USE_TABLE_SELECT=1 below reads 4 elements.
  run("widget_control, t, set_table_select=[1, 1, 2, 2]");
  run("widget_control, t, get_value=v, use_table_select=1");
  EXPECT_EQ(number("print, n_elements(v)"), 4) << "the current selection";
  EXPECT_EQ(error_of("widget_control, t, get_value=v, use_table_select=[1, 2]"),
            "Array must have dimensions of (4): <INT       Array[2]>.\n");
  EXPECT_NE(error_of("widget_control, t, get_value=v, use_table_select='x'").find("LONG array of 4 elements"),
            std::string::npos);
  // With XSIZE (in columns) the colours are only staged for new cells: the
  // cells there keep theirs, the new column takes them, as does an inserted
  // one.
  run("widget_control, t, foreground_color=[1, 2, 3], alignment=2, xsize=5");
  EXPECT_EQ(w->xsize, 5);
  TableModel &m = JIX_WidgetTable(w);
  const TABLE_CELL_ATTR *a = JIX_WinTableCellAttributes(&m.grid, 0, 0);
  ASSERT_NE(a, nullptr);
  // ALIGNMENT in the same statement is not held back: the old cell at column 0, row 0 has the new
  // alignment but no foreground colour.
  EXPECT_FALSE(a->flags & TABLE_ATTR_FOREGROUND);
  EXPECT_EQ(a->alignment, 2);
  // Column 4, row 3 is the last cell of the column that growing from 4 to 5 columns added.
  EXPECT_TRUE(JIX_WinTableCellAttributes(&m.grid, 4, 3)->flags & TABLE_ATTR_FOREGROUND);
  run("widget_control, t, background_color=[1, 2, 3], insert_columns=1");
  // The insertion puts the new column at the end, index 5, so the width has to be right before
  // that cell is looked up.
  ASSERT_EQ(w->xsize, 6);
  const TABLE_CELL_ATTR *added = JIX_WinTableCellAttributes(&m.grid, 5, 0);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->flags & TABLE_ATTR_BACKGROUND) << "the new column takes the staged colour";
  EXPECT_FALSE(JIX_WinTableCellAttributes(&m.grid, 0, 0)->flags & TABLE_ATTR_BACKGROUND);
  EXPECT_EQ(error_of("widget_control, t, column_labels='x'"),
            "WIDGET_CONTROL: Table header labels not a null string or a string array.\n");
  EXPECT_EQ(error_of("widget_control, t, alignment='x'"), "WIDGET_CONTROL: Table grid alignment not numeric.\n");
}

}  // namespace
