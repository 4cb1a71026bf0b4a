// The table model through the recording window-system table: shapes and
// cells of the value, labels, ranges and colours; the selection and its
// TABLE_SELECT form; cell attributes, blank cells and line sizes (also
// after lines are inserted); cell text both ways; the creation metrics.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "widgets/wid_tbl.hpp"
#include "widgets/widget_fixture.hpp"
#include "windows/table/wid_w_cb_table.hpp"

namespace {

using jixtest::WidgetTest;

// Statements change the table, and the tests then read the record and its model directly to see
// what was stored. Unlike in the grid tests, the tables here are made without /realize. The
// variable t names the newest table, so statements after a second table() call act on that one.
class Table : public WidgetTest {
 protected:
  // The comma is added only with keywords, because an empty argument after it would not be a valid
  // call.
  static WIDGET_REC *table(const std::string &keywords) {
    run("tb = widget_base()");
    run(("t = widget_table(tb" + (keywords.empty() ? "" : ", " + keywords) + ")").c_str());
    return record(static_cast<JIX_ULONG>(number("print, t")));
  }
  // This is a reference to the live model, not a copy, so it shows changes made by later
  // statements.
  static TableModel &model(WIDGET_REC *w) { return JIX_WidgetTable(w); }
  // A LONG result as a vector.
  static std::vector<JIX_LONG> longs(JIX_VPTR v) {
    std::vector<JIX_LONG> out;
    if (!(v->flags & JIX_VAR_ARRAY)) return {v->value.l};
    const JIX_LONG *p = reinterpret_cast<const JIX_LONG *>(v->value.arr->data);
    // The elements are copied before the temporary is released, since p points into its data.
    out.assign(p, p + v->value.arr->n_elts);
    JIX_Deltmp(v);
    return out;
  }
  static std::vector<JIX_LONG> selection(WIDGET_REC *w) { return longs(JIX_WidgetTableGetSelection(w)); }
  static std::vector<int> bytes(JIX_VPTR v) {
    std::vector<int> out;
    if (!(v->flags & JIX_VAR_ARRAY)) {
      // A scalar result comes back as a vector of one, so a test can compare both forms in the
      // same way.
      out = {v->value.c};
    } else {
      for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; ++i) out.push_back(v->value.arr->data[i]);
    }
    JIX_Deltmp(v);
    return out;
  }
  // The index c is a column, or a row when rows is true. The text is returned as a string because
  // the buffer ends with the call.
  static std::string label(WIDGET_REC *w, int64_t c, bool rows = false) {
    char buffer[64];
    if (rows)
      JIX_WidgetTableRowLabel(w, c, buffer, sizeof buffer);
    else
      JIX_WidgetTableColumnLabel(w, c, buffer, sizeof buffer);
    return buffer;
  }
  // The display text follows the cell's format and the edit text does not, so the two can differ
  // for one cell.
  static std::string text(WIDGET_REC *w, int64_t c, int64_t r, bool edit = false) {
    char buffer[256];
    TABLE_INFO *info = &JIX_WidgetTable(w).info;
    if (edit)
      JIX_WidgetTableGetCellEditText(w, info, c, r, buffer, sizeof buffer);
    else
      JIX_WidgetTableGetCellText(w, info, c, r, buffer, sizeof buffer);
    return buffer;
  }
};

// ---- The value and its shape ------------------------------------------------------

TEST_F(Table, StructureVectorsReadByRowsOrByColumns) {
  run("s = replicate({a: 0L, b: 0.0, c: 0d}, 4) & s.b = [10, 11, 12, 13]");
  WIDGET_REC *rm = table("value=s");
  // Four structures of three tags are 3 columns by 4 rows when each row is a structure, and 4 by 3
  // with /column_major.
  int64_t c, r;
  JIX_WidgetTableGetDims(&model(rm).info, &c, &r);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(r, 4);
  WIDGET_REC *cm = table("value=s, /column_major");
  JIX_WidgetTableGetDims(&model(cm).info, &c, &r);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(r, 3);
  int type;
  // In the column-major table, column 2 is the third structure and row 1 its tag b. b was set to
  // 10, 11, 12, 13, so the cell holds 12.
  void *cell = JIX_WidgetTableCellAddress(&model(cm).info, 2, 1, &type);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(type, JIX_TYP_FLOAT) << "tag 1 of element 2";
  EXPECT_EQ(*static_cast<float *>(cell), 12.0f);
  EXPECT_EQ(JIX_WidgetTableCellAddress(&model(cm).info, 4, 0, &type), nullptr) << "past the elements";
  // The first table has 4 rows, so row 4 is one past the last. A null address is the answer for a
  // cell outside the value.
  EXPECT_EQ(JIX_WidgetTableCellAddress(&model(rm).info, 0, 4, &type), nullptr);
}

TEST_F(Table, LabelsAreIndicesEmptyOrFromAVector) {
  WIDGET_REC *plain = table("xsize=3");
  EXPECT_EQ(label(plain, 0), "0");
  EXPECT_EQ(label(plain, 2), "2");
  // No ysize was given, so the table has the default 6 rows and row 5 is the last.
  EXPECT_EQ(label(plain, 5, true), "5");
  WIDGET_REC *empty = table("xsize=3, column_labels=''");
  EXPECT_EQ(label(empty, 1), "");
  WIDGET_REC *shorter = table("xsize=3, column_labels=['a', 'b'], row_labels=['r0']");
  EXPECT_EQ(label(shorter, 1), "b");
  // Once a label vector is given, lines beyond its end get an empty label and do not fall back to
  // their index.
  EXPECT_EQ(label(shorter, 2), "") << "past the vector";
  EXPECT_EQ(label(shorter, 0, true), "r0");
  EXPECT_EQ(label(shorter, 1, true), "");
}

TEST_F(Table, LabelsMoveWithTheirLinesAndGoWithTheLastColumn) {
  WIDGET_REC *w = table("value=lindgen(2, 4), row_labels=['r0', 'r1', 'r2', 'r3'], column_labels=['a', 'b']");
  // The new row goes in before row 3, so it takes index 3 and the old row moves to 4 together with
  // its label.
  run("widget_control, t, insert_rows=1, use_table_select=[0, 3, 0, 3]");
  EXPECT_EQ(label(w, 3, true), "") << "the new row";
  EXPECT_EQ(label(w, 4, true), "r3") << "the old row 3";
  // The range covers columns 0 and 1, which are all there are. With no column left the label
  // vector goes too, so the label asked for below is the plain index again.
  run("widget_control, t, /delete_columns, use_table_select=[0, 0, 1, 0]");
  EXPECT_EQ(w->xsize, 0);
  EXPECT_FALSE(model(w).has_column_labels) << "the label vector is released";
  EXPECT_EQ(label(w, 0), "0");
}

TEST_F(Table, RangesColoursAndTheFirstKey) {
  WIDGET_REC *w = table("");
  // A key is row * columns + column + 1, so the first cell has 1. For column 2, row 1 of a table
  // with 6 columns that is 6 + 2 + 1 = 9. The column count is part of the key, so keys must be
  // worked out again when columns come or go.
  EXPECT_EQ(JIX_WidgetTableCellKey(6, 0, 0), 1);
  EXPECT_EQ(JIX_WidgetTableCellKey(6, 2, 1), 9);
  // The range begins in the label column and row, which cannot be deleted, though the direct call
  // below accepts it when labels are permitted.
  EXPECT_EQ(error_of("widget_control, t, /delete_columns, use_table_select=[-1, -1, 0, 0]"),
            "WIDGET_CONTROL: USE_TABLE_SELECT value out of range.\n");
  JIX_WidgetTableCheckRange(w, -1, -1, 0, 0, 1, 1, 1, 0);  // the label column: allowed
  EXPECT_EQ(error_of("x = widget_table(widget_base(), foreground_color=[1, 2])"),
            "WIDGET_TABLE: Table grid color attribute has the wrong dimensions.\n");
  EXPECT_EQ(error_of("x = widget_table(widget_base(), foreground_color='red')"),
            "WIDGET_TABLE: Table grid color not numeric.\n");
  EXPECT_EQ(error_of("widget_control, t, background_color=bytarr(4)"),
            "WIDGET_CONTROL: Table grid color attribute has the wrong dimensions.\n");
}

// ---- Selection --------------------------------------------------------------------

TEST_F(Table, RectangularSelection) {
  WIDGET_REC *w = table("xsize=5, ysize=6");
  EXPECT_EQ(selection(w), (std::vector<JIX_LONG>{0, 0, 0, 0})) << "a fresh table";
  struct Case {
    const char *value;
    // Both forms of a case share this field: a filled vector is the selection expected afterwards,
    // and an empty one means that the statement must fail.
    std::vector<JIX_LONG> after;  // empty: refused
  };
  // A left column of -1 selects whole rows, so rows 2 to 4 become 0, 2, 4, 4 with 5 columns. A
  // left column greater than the right is refused, as is column 5, one past the last. Four times
  // -1 is accepted and read back unchanged.
  const Case cases[] = {
      {"[0, 1, 2, 3]", {0, 1, 2, 3}},  {"[2, 1, 0, 3]", {}}, {"[-1, -1, -1, -1]", {-1, -1, -1, -1}},
      {"[-1, 2, 0, 4]", {0, 2, 4, 4}}, {"[0, 0, 5, 0]", {}}, {"[3, 4, 3, 4]", {3, 4, 3, 4}},
  };
  for (const Case &c : cases) {
    const std::string statement = std::string("widget_control, t, set_table_select=") + c.value;
    const std::string err = error_of(statement.c_str());
    if (c.after.empty()) {
      EXPECT_EQ(err, "WIDGET_CONTROL: USE_TABLE_SELECT value out of range.\n") << c.value;
    } else {
      EXPECT_EQ(err, "") << c.value;
      EXPECT_EQ(selection(w), c.after) << c.value;
    }
  }
  run("widget_control, t, set_table_select=[-1, 2, 0, 4]");
  // Here a row is asked for: the column is -1 and the last argument is 1. Only rows 2, 3 and 4 may
  // answer yes.
  for (int r = 0; r < 6; ++r) EXPECT_EQ(JIX_WidgetTableIsLineSelected(w, -1, r, 1), r >= 2 && r <= 4) << r;
  EXPECT_NE(error_of("widget_control, t, set_table_select=[1, 2]").find("LONG array of length 4"),
            std::string::npos);
}

TEST_F(Table, DisjointSelectionListsCellsInKeyOrder) {
  WIDGET_REC *w = table("xsize=5, ysize=5, /disjoint_selection");
  struct Case {
    const char *value;
    std::vector<JIX_LONG> listed;
  };
  // With 5 columns, cell [3, 0] has key 4 and [1, 1] has key 7, so the order given does not matter
  // and the repeated pair appears once. In the second case the pair [-1, -1] clears what came
  // before it, and just [2, 2] and [0, 4] remain.
  const Case cases[] = {
      {"[[1, 1], [3, 0], [1, 1]]", {3, 0, 1, 1}},
      {"[[1, 1], [-1, -1], [2, 2], [0, 4]]", {2, 2, 0, 4}},
      {"[2, 3]", {2, 3}},
      {"[-1, -1]", {-1, -1}},
  };
  for (const Case &c : cases) {
    run((std::string("widget_control, t, set_table_select=") + c.value).c_str());
    EXPECT_EQ(selection(w), c.listed) << c.value;
  }
  EXPECT_NE(error_of("widget_control, t, set_table_select=[1, 2, 3]").find("(2,N)"), std::string::npos);
  JIX_VPTR one = JIX_WidgetTableGetSelection(w);
  // A single pair has one dimension and not the (2, 1) form, so code that reads the result cannot
  // count on two dimensions.
  EXPECT_EQ(one->value.arr->n_dim, 1) << "one pair is a vector";
  JIX_Deltmp(one);
}

TEST_F(Table, DeselectEventsOnlyWithDisjointSelection) {
  for (const bool disjoint : {false, true}) {
    WIDGET_REC *w = table(disjoint ? "/all_events, /disjoint_selection" : "/all_events");
    TABLE_SELECTION &s = model(w).selection;
    // The selection starts at column 1, row 2, and the last argument, 1, asks for deselecting.
    // Extending it to column 3 gives the rectangle 1, 2, 3, 2 expected in the event.
    JIX_WidgetTableSelectionBegin(w, &s, 1, 2, 1);
    JIX_WidgetTableSelectionExtend(w, &s, 3, 2);
    JIX_WidgetTableQueueSelEvent(w);
    // The tail is the newest event, so events queued before it do not matter.
    const WIDGET_EVENT_NODE *e = w->top->ev_tail;
    ASSERT_NE(e, nullptr);
    JIX_INT kind;
    JIX_LONG sel[4];
    // The type is 2 bytes at offset 12, and the four LONGs follow from 16 after the padding.
    std::memcpy(&kind, e->data.bytes + 12, sizeof kind);
    std::memcpy(sel, e->data.bytes + 16, sizeof sel);
    EXPECT_EQ(jix::widget_event_struct_name(e, WIDGET_T_TABLE),
              std::string(disjoint ? "WIDGET_TABLE_CELL_DESEL" : "WIDGET_TABLE_CELL_SEL"));
    EXPECT_EQ(std::vector<JIX_LONG>(sel, sel + 4), (std::vector<JIX_LONG>{1, 2, 3, 2}));
    EXPECT_FALSE(JIX_WidgetTableIsCellSelected(w, &s, 2, 2)) << "deselecting";
  }
}

// ---- Attributes, blank cells, line sizes --------------------------------------------

TEST_F(Table, ColoursEditabilityAndLabelColours) {
  WIDGET_REC *w = table("xsize=3, ysize=3");
  // Without USE_TABLE_SELECT the attribute goes to the whole table, not to the current selection.
  run("widget_control, t, foreground_color=[255, 0, 0]");
  EXPECT_EQ(bytes(JIX_WidgetTableGetCellAttributes(w, 1, nullptr)), (std::vector<int>{255, 0, 0}));
  run("widget_control, t, foreground_color=[[1, 2, 3], [4, 5, 6]], use_table_select=[0, 0, 1, 1]");
  // The two colours are dealt out row by row and start again when they run out, so the four cells
  // take colours 1, 2, 1, 2. Each column of the block thus ends up with one colour.
  const std::vector<int> want[] = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}};
  const int cells[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    const TABLE_CELL_ATTR *a = JIX_WinTableCellAttributes(&model(w).grid, cells[i][0], cells[i][1]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::vector<int>(a->foreground, a->foreground + 3), want[i]) << i;
  }
  // When all cells agree the result is one scalar, and when they differ it is an array with one
  // element for each cell.
  EXPECT_EQ(bytes(JIX_WidgetTableGetCellAttributes(w, 4, nullptr)), (std::vector<int>{0})) << "all agree";
  run("widget_control, t, editable=1, use_table_select=[1, 1, 1, 1]");
  JIX_VPTR editable = JIX_WidgetTableGetCellAttributes(w, 4, nullptr);
  ASSERT_TRUE(editable->flags & JIX_VAR_ARRAY);
  EXPECT_EQ(editable->value.arr->n_elts, 9);
  // Cell [1, 1] of a table with 3 columns is element 1 * 3 + 1 = 4.
  EXPECT_EQ(editable->value.arr->data[4], 1);
  JIX_Deltmp(editable);
  // The row labels take a foreground and a background, and are never
  // editable.
  run("widget_control, t, foreground_color=[9, 8, 7], background_color=[1, 2, 3], editable=1, "
      "use_table_select=[-1, 0, -1, 2]");
  for (int r = 0; r < 3; ++r) {
    const TABLE_CELL_ATTR *a = JIX_WinTableCellAttributes(&model(w).grid, -1, r);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->flags & TABLE_ATTR_FOREGROUND) << "row label " << r;
    EXPECT_EQ(std::vector<int>(a->foreground, a->foreground + 3), (std::vector<int>{9, 8, 7})) << r;
    EXPECT_TRUE(a->flags & TABLE_ATTR_BACKGROUND) << "row label " << r;
    EXPECT_EQ(std::vector<int>(a->background, a->background + 3), (std::vector<int>{1, 2, 3})) << r;
    // The statement sets editable=1 together with the colours. The colours must arrive and the
    // flag must not.
    EXPECT_FALSE(a->flags & TABLE_ATTR_EDITABLE) << "row label " << r;
  }
  // Cell [0, 0] has had only a foreground so far, so a background flag here would mean that the
  // label colours had spilled into the first column.
  EXPECT_FALSE(JIX_WinTableCellAttributes(&model(w).grid, 0, 0)->flags & TABLE_ATTR_BACKGROUND);
}

TEST_F(Table, BlankCellsAndTheirKeysAfterColumnsChange) {
  WIDGET_REC *w = table("xsize=3, ysize=3");
  run("widget_control, t, table_blank=1");
  EXPECT_TRUE(JIX_WidgetTableIsBlankCell(w, 2, 2));
  run("widget_control, t, table_blank=0");
  EXPECT_FALSE(JIX_WidgetTableIsBlankCell(w, 2, 2));
  // One blank cell stays that cell when columns come and go, at the right
  // edge or inside.
  run("widget_control, t, table_blank=1, use_table_select=[1, 1, 1, 1]");
  run("widget_control, t, insert_columns=1");
  EXPECT_TRUE(JIX_WidgetTableIsBlankCell(w, 1, 1));
  // With 4 columns the same cell needs key 6. An old key of 5 would now mean column 0, row 1,
  // which is why that cell is checked.
  EXPECT_FALSE(JIX_WidgetTableIsBlankCell(w, 0, 1)) << "found at another cell";
  run("widget_control, t, /delete_columns, use_table_select=[3, 0, 3, 0]");
  EXPECT_TRUE(JIX_WidgetTableIsBlankCell(w, 1, 1));
  // Back at 3 columns, a key left at 6 would mean column 2, row 1, so this check covers the
  // opposite direction.
  EXPECT_FALSE(JIX_WidgetTableIsBlankCell(w, 2, 1));
  // So does a committed disjoint selection.
  WIDGET_REC *d = table("xsize=3, ysize=3, /disjoint_selection");
  run("widget_control, t, set_table_select=[[2, 1], [0, 0]]");
  run("widget_control, t, insert_columns=2");
  // The pair [2, 1] had key 6 with 3 columns and has 8 with 5. The pairs stay in key order, so [0,
  // 0] is listed first.
  EXPECT_EQ(selection(d), (std::vector<JIX_LONG>{0, 0, 2, 1}));
}

TEST_F(Table, LineSizesAndShortVectors) {
  WIDGET_REC *w = table("xsize=6, ysize=6");
  // The range has four columns but the vector two widths, so columns 2 and 3 are set, and 4 and 5
  // keep the default.
  run("widget_control, t, column_widths=[50, 60], use_table_select=[2, 0, 5, 0]");
  const std::vector<JIX_LONG> widths = longs(JIX_WidgetTableGetColumnWidths(w, nullptr));
  ASSERT_EQ(widths.size(), 6u);
  EXPECT_EQ(widths[2], 50);
  EXPECT_EQ(widths[3], 60);
  EXPECT_EQ(widths[4], widths[0]) << "past the vector: the default";
  run("widget_control, t, column_widths=0, row_heights=0");
  // Zero means different things for the two kinds of line: a column may have width 0, but a row
  // height of 0 is raised to 1.
  for (JIX_LONG v : longs(JIX_WidgetTableGetColumnWidths(w, nullptr))) EXPECT_EQ(v, 0);
  for (JIX_LONG v : longs(JIX_WidgetTableGetRowHeights(w, nullptr))) EXPECT_EQ(v, 1);
  run("widget_control, t, row_heights=[20, 30], use_table_select=[0, 3, 0, 4]");
  const std::vector<JIX_LONG> heights = longs(JIX_WidgetTableGetRowHeights(w, nullptr));
  EXPECT_EQ(heights[3], 20);
  EXPECT_EQ(heights[4], 30);
  // A list longer than the widths and an alignment shorter than the cells:
  // the lines and cells past the end keep their setting.
  WIDGET_REC *d = table("xsize=3, ysize=3, /disjoint_selection");
  // The selection names columns 0 and 2, and there is one width, so column 2 must keep its own.
  run("widget_control, t, column_widths=[70], use_table_select=[[0, 0], [2, 0]]");
  const std::vector<JIX_LONG> dw = longs(JIX_WidgetTableGetColumnWidths(d, nullptr));
  EXPECT_EQ(dw[0], 70);
  EXPECT_NE(dw[2], 70);
  // The two values go to the first two cells of row 0. They do not repeat as the colours do, so
  // the last cell has no alignment flag at all.
  run("widget_control, t, alignment=[1, 2]");
  const TABLE_ATTR_GRID &g = model(d).grid;
  EXPECT_EQ(JIX_WinTableCellAttributes(const_cast<TABLE_ATTR_GRID *>(&g), 1, 0)->alignment, 2);
  EXPECT_FALSE(JIX_WinTableCellAttributes(const_cast<TABLE_ATTR_GRID *>(&g), 2, 2)->flags & TABLE_ATTR_ALIGNMENT);
}

TEST_F(Table, InsertedCellsTakeTheTableFontAndTheGridGrows) {
  WIDGET_REC *w = table("xsize=2, ysize=2, font='Courier*12'");
  run("widget_control, t, insert_columns=1");
  // The attribute grid has one line more than the table each way, for the labels: 2 + 1 + 1
  // columns and 2 + 1 rows.
  EXPECT_EQ(model(w).grid.columns, 4);
  EXPECT_EQ(model(w).grid.rows, 3);
  JIX_VPTR font = JIX_WidgetTableGetCellAttributes(w, 8, nullptr);
  // The font reads back as a single string only if every cell agrees, so an inserted cell without
  // the table's font would show here.
  EXPECT_EQ(std::string(JIX_VarGetString(font)), "Courier*12");
  JIX_Deltmp(font);
  // A grid first made by an insertion ends with (columns + 1) x (rows + 1).
  WIDGET_REC *fresh = table("xsize=2, ysize=2");
  // No attribute has been set, so there is no grid yet. The insertion has to make one and size it
  // for the table as it is afterwards: 3 by 6, which is 18 cells.
  ASSERT_FALSE(model(fresh).has_grid);
  run("widget_control, t, insert_rows=3");
  EXPECT_EQ(model(fresh).grid.columns, 3);
  EXPECT_EQ(model(fresh).grid.rows, 6);
  EXPECT_EQ(model(fresh).grid.cells.size(), 18u);
}

// ---- Cell text ------------------------------------------------------------------------

TEST_F(Table, DisplayTextByType) {
  struct Case {
    const char *value;
    const char *shown;
  };
  // Infinity is spelled differently by type: the float gives Inf, the double Infinity with its
  // sign. A string keeps its leading blanks, while numbers are shown without padding.
  const Case cases[] = {
      {"42L", "42"},
      {"1.5", "1.50000"},
      {"0.1d", "0.10000000"},
      {"!values.f_infinity", "Inf"},
      {"-!values.d_infinity", "-Infinity"},
      {"'  ab'", "  ab"},
      {"200b", "200"},
      {"-3LL", "-3"},
  };
  for (const Case &c : cases) {
    WIDGET_REC *w = table(std::string("value=[") + c.value + "]");
    EXPECT_EQ(text(w, 0, 0), c.shown) << c.value;
  }
}

TEST_F(Table, EnteredTextByType) {
  struct Case {
    const char *table;
    const char *entered;
    int taken;
    const char *after;  // the cell's edit text afterwards
  };
  // Leading blanks and a comma are skipped before a number. Values too large for the type wrap:
  // 300 in a byte is 300 - 256 = 44, and 70000 in a 16-bit integer is 70000 - 65536 = 4464. Empty
  // text is accepted as 0, but "abc" is refused and leaves 5. Strings are stored with their
  // blanks.
  const Case cases[] = {
      {"[5]", "  ,17", 1, "17"},  {"[5]", "abc", 0, "5"},      {"[5]", "", 1, "0"},
      {"[5b]", "300", 1, "44"},   {"[5]", "70000", 1, "4464"}, {"[5d]", "1.5d3", 1, "1500.0000"},
      {"['x']", " y ", 1, " y "}, {"[5LL]", "-3", 1, "-3"},
  };
  for (const Case &c : cases) {
    WIDGET_REC *w = table(std::string("value=") + c.table);
    const int r = JIX_WidgetTableSetCellText(w, &model(w).info, 0, 0, c.entered);
    // Only zero or not zero is compared, so the result is a success flag here and its exact value
    // is not fixed.
    EXPECT_EQ(r != 0, c.taken != 0) << c.table << " " << c.entered;
    EXPECT_EQ(text(w, 0, 0, true), c.after) << c.table << " " << c.entered;
  }
}

TEST_F(Table, FormatsApplyToDisplayOnly) {
  WIDGET_REC *w = table("value=[3.14159d], format='(F6.2)'");
  EXPECT_EQ(text(w, 0, 0), "3.14");
  EXPECT_EQ(text(w, 0, 0, true), "3.1415900");
  // The formats cover 2 by 2 cells of a 3 by 3 table. Cell [1, 1] holds 4 and is inside; cell [2,
  // 1] holds 5 and is outside.
  WIDGET_REC *g = table("value=dindgen(3, 3), format=replicate('(F5.1)', 2, 2)");
  EXPECT_EQ(text(g, 1, 1), "4.0");
  EXPECT_EQ(text(g, 2, 1), "5.0000000") << "past the format array: the default";
  // Setting the format of one cell works for this table because its formats are an array. The next
  // table has a single format string, and there the same statement is refused.
  EXPECT_EQ(error_of("widget_control, t, format='(I3)', use_table_select=[0, 0, 0, 0]"), "");
  WIDGET_REC *s = table("value=dindgen(2, 2), format='(F5.1)'");
  (void)s;
  EXPECT_EQ(error_of("widget_control, t, format='(I3)', use_table_select=[0, 0, 0, 0]"),
            "WIDGET_CONTROL: Unable to set format for table widget.\n");
  run("widget_control, t, table_blank=1, use_table_select=[1, 1, 1, 1]");
  // A blank cell gives no text for display or editing, although the value still has an element
  // there.
  EXPECT_EQ(text(s, 1, 1), "");
  EXPECT_EQ(text(s, 1, 1, true), "");
}

// ---- Creation ---------------------------------------------------------------------------

TEST_F(Table, CreationSizesScrollBarsAndRowHeights) {
  struct Case {
    const char *keywords;
    int xsize, ysize, x_visible, y_visible, bars;
  };
  // Sizes come from the value, or are 6 by default. A scroll size given without a size also sets
  // the size, as y_scroll_size=3 gives 3 rows. The state is 0 when the visible sizes are given and
  // equal the full ones, and 0x4 when x_scroll_size alone is given.
  const Case cases[] = {
      {"", 6, 6, 6, 6, 0xC},
      {"value=intarr(20, 100)", 20, 100, 20, 100, 0xC},
      {"xsize=10, x_scroll_size=4", 10, 6, 4, 6, 0x4},
      {"xsize=10, x_scroll_size=4, y_scroll_size=3", 10, 3, 4, 3, 0xC},
      {"xsize=10, ysize=10, x_scroll_size=10, y_scroll_size=10", 10, 10, 10, 10, 0},
  };
  for (const Case &c : cases) {
    WIDGET_REC *w = table(c.keywords);
    EXPECT_EQ(w->xsize, c.xsize) << c.keywords;
    EXPECT_EQ(w->ysize, c.ysize) << c.keywords;
    EXPECT_EQ(w->x_scroll_size, c.x_visible) << c.keywords;
    EXPECT_EQ(w->y_scroll_size, c.y_visible) << c.keywords;
    EXPECT_EQ(model(w).native_state, c.bars) << c.keywords;
  }
  int64_t count, visible;
  // With no visible count asked for, the room decides: 900 / 77 gives 11 whole lines out of 200.
  // In the call below the request for 200 is taken as it is, though so many do not fit.
  jix::table_visible_counts(0, 200, 0, false, 77, 900, &count, &visible);
  EXPECT_EQ(count, 200);
  EXPECT_EQ(visible, 11);
  jix::table_visible_counts(200, 200, 0, false, 77, 900, &count, &visible);
  EXPECT_EQ(visible, 200);
  // The first result is 16 + 2 = 18, where the sum used in the next line would give only 8 + 8 - 4
  // = 12. With 20 that sum is 24, and it exceeds 18.
  EXPECT_EQ(jix::table_row_height(8, 16, 2), 18);
  EXPECT_EQ(jix::table_row_height(20, 16, 2), 20 + 8 - 4);
}

}  // namespace
