// A realized property sheet on the headless window system: its windows
// (sheet, grid, editors, popup owner) and the walk from a child window to
// the sheet; presses on the cells through the sheet window (current, one
// select event, editing when editable, back to current), row-header
// clicks with and without MULTIPLE_PROPERTIES, SET_VALUE's limits and
// refusals on the realized grid, a property hidden in one component and
// shown again (read again or not), REFRESH_PROPERTY of an unknown name, right clicks with and
// without CONTEXT_EVENTS, the divider and the wheel.
#include <string>
#include <vector>

#include "export/jix_unwind.hpp"
#include "support/own_process.hpp"
#include "widgets/wid_propsheet.hpp"
#include "windows/propsheet/w_propsheet_editor.hpp"
#include "windows/propsheet/w_propsheet_fixture.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"

// The window system is chosen once in a process: the suite runs in a
// process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetWindow);

namespace {

namespace ws = jix::winsys;
namespace ps = jix::propsheet;

class PropSheetWindow : public jixtest::PropSheetRealizedTest {
 protected:
  // The centre of a cell in the sheet window's coordinates.
  static void centre(int64_t column, int64_t row, int *x, int *y) {
    jix::GridCell cell;
    cell.column = column;
    cell.row = row;
    ASSERT_TRUE(GridGetCell(*native()->grid, &cell));
    int gx = 0, gy = 0, sx = 0, sy = 0;
    ws::client_origin(native()->grid_window, &gx, &gy);
    ws::client_origin(native()->sheet, &sx, &sy);
    *x = (cell.left + cell.right) / 2 + gx - sx;
    *y = (cell.top + cell.bottom) / 2 + gy - sy;
  }
  void press(int64_t column, int64_t row) {
    int x = 0, y = 0;
    centre(column, row, &x, &y);
    ws::Message m = message(ws::MsgKind::kButtonDown);
    m.button = ws::kButtonLeft;
    m.x = x;
    m.y = y;
    send(native()->sheet, m);
  }
  void header(int64_t row, uint32_t modifiers) {
    jix::GridNotification r;
    r.code = jix::GridCode::kMouse;
    r.button = 1;
    r.row = static_cast<int32_t>(row);
    r.column = -1;
    r.modifiers = modifiers;
    native()->grid->notify(jix::GridPart::kRowLabels, r);
    ws::raise_pending();
  }
  std::vector<int64_t> selected(int64_t column) {
    std::vector<int64_t> out;
    for (int64_t r = 0; at(column, r); ++r)
      if (at(column, r)->row_flags & ROW_SELECTED) out.push_back(r);
    return out;
  }
  static std::string editor_class(int64_t column, int64_t row) {
    PROPERTY_INFO *p = at(column, row);
    return p && p->editor ? ws::window_class(static_cast<ws::WindowId>(p->editor)) : std::string();
  }
  // The structure names of the events queued for the base, taken.
  static std::vector<std::string> events() {
    std::vector<std::string> out;
    WIDGET_REC *base = var("b");
    while (WIDGET_EVENT_NODE *e = JIX_WidgetEventUnlink(base, nullptr, 0)) {
      const char *name = jix::widget_event_struct_name(e, e->widget->type);
      out.push_back(name ? name : "?");
      JIX_Deltmp(JIX_WidgetEventToStruct(e, e->widget->type));
    }
    return out;
  }
};

TEST_F(PropSheetWindow, RealizedSheetHasItsWindowsAndEveryCellAnEditor) {
  make("");
  ps::SheetNative *n = native();
  ASSERT_NE(n, nullptr);
  WIDGET_REC *w = sheet();
  EXPECT_EQ(ws::window_class(w->top_window), "JIX_PropertySheetClass");
  EXPECT_EQ(ws::window_word(w->top_window), static_cast<int64_t>(w->id));
  EXPECT_EQ(w->client_window, n->grid_window);
  EXPECT_EQ(PropSheetFromWindow(w->top_window), w);
  EXPECT_EQ(PropSheetFromWindow(n->grid_window), nullptr);
  EXPECT_EQ(n->grid->columns(), 2);
  EXPECT_EQ(n->grid->rows(), 6);
  EXPECT_EQ(n->grid->default_row_height(), w->area.propsheet.row_height);
  for (int64_t c = 0; c < 2; ++c)
    for (int64_t r = 0; r < 6; ++r) {
      PROPERTY_INFO *row = at(c, r);
      ASSERT_NE(row->editor, 0u) << c << "," << r;
      const auto editor = static_cast<ws::WindowId>(row->editor);
      EXPECT_EQ(ws::window_class(editor), "JIX_PropertyEditClass");
      EXPECT_EQ(ws::parent_window(editor), n->grid_window);
      ws::WindowId found = 0;
      EXPECT_EQ(PropSheetWindowFromChild(editor, &found), w->top_window);
      EXPECT_EQ(found, editor);
      EXPECT_EQ(PropertyInfoFromWindow(editor), row);
    }
  // The grid's window is no editor: the walk passes it.
  ws::WindowId found = 1;
  EXPECT_EQ(PropSheetWindowFromChild(n->grid_window, &found), w->top_window);
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(PropSheetWindowFromChild(var("b")->top_window, nullptr), 0u);
  // The attributes by selector.
  EXPECT_EQ(PropSheetGetAttr(w->top_window, ps::kAttrRowHeight), w->area.propsheet.row_height);
  EXPECT_EQ(PropSheetGetAttr(w->top_window, ps::kAttrComponents),
            static_cast<int64_t>(reinterpret_cast<uintptr_t>(w->area.propsheet.components)));
  const auto owner = static_cast<ws::WindowId>(PropSheetGetAttr(w->top_window, ps::kAttrPopupOwner));
  ASSERT_NE(owner, 0u);
  EXPECT_EQ(ws::window_class(owner), "JIX_MagicClass");
  EXPECT_FALSE(ws::window_enabled(owner));
  EXPECT_FALSE(ws::is_visible(owner));
  EXPECT_EQ(PropSheetGetAttr(n->grid_window, ps::kAttrRowHeight), 0);  // no sheet: nothing
  PropSheetSetAttr(w->top_window, ps::kAttrPopupOwner, 0);
  EXPECT_FALSE(ws::window_exists(owner));
  EXPECT_TRUE(ps::PropertySheetClassesRegistered());
}

TEST_F(PropSheetWindow, PressesMakeCurrentThenEditThenReturnWithOneSelectEvent) {
  make(", /editable");
  press(1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  EXPECT_EQ(sheet()->area.propsheet.cur_component, 1);
  EXPECT_EQ(selected(0), std::vector<int64_t>{2});
  EXPECT_EQ(selected(1), std::vector<int64_t>{2});
  press(1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_EDITING);
  press(1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  EXPECT_EQ(events(), std::vector<std::string>{"WIDGET_PROPSHEET_SELECT"});
  // Editing that ends through the editor leaves the cell current.
  press(1, 2);
  ASSERT_EQ(at(1, 2)->cell_state, CELL_EDITING);
  PropertyEditDone(static_cast<ws::WindowId>(at(1, 2)->editor));
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  // A press outside every cell (the header row) changes nothing.
  ws::Message m = message(ws::MsgKind::kButtonDown);
  m.button = ws::kButtonLeft;
  m.x = 250;
  m.y = 2;
  send(native()->sheet, m);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  EXPECT_TRUE(events().empty());
}

TEST_F(PropSheetWindow, ReadOnlyCellsBecomeCurrentButNeverEdit) {
  for (const char *keywords : {", editable=0", ", sensitive=0"}) {
    SCOPED_TRACE(keywords);
    make(keywords);
    press(0, 1);
    press(0, 1);
    EXPECT_EQ(at(0, 1)->cell_state, CELL_CURRENT);
    run("widget_control, s, /destroy");
  }
}

TEST_F(PropSheetWindow, RowHeaderClicksSelectByModifiersOnlyWithMultipleProperties) {
  make(", /multiple_properties");
  header(1, 0);
  EXPECT_EQ(selected(0), std::vector<int64_t>{1});
  EXPECT_EQ(at(0, 1)->cell_state, CELL_CURRENT);  // the cell of the current column (0)
  header(3, 0x2);                                 // Ctrl: toggle
  EXPECT_EQ(selected(1), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(sheet()->area.propsheet.cur_info, nullptr);
  header(5, 0x1);  // Shift: range from the toggled row
  EXPECT_EQ(selected(0), (std::vector<int64_t>{1, 3, 4, 5}));
  run("widget_control, s, /destroy");
  make("");
  header(1, 0);
  header(4, 0x1);  // no MULTIPLE_PROPERTIES: a plain click
  EXPECT_EQ(selected(0), std::vector<int64_t>{4});
  EXPECT_EQ(at(0, 4)->cell_state, CELL_CURRENT);
}

TEST_F(PropSheetWindow, SetValueTakesUpToOneHundredObjectsOnTheRealizedGrid) {
  make("");
  run("many = objarr(101) & for i = 0, 100 do many[i] = obj_new('psw_text', 2)");
  EXPECT_EQ(code_of("widget_control, s, set_value=many[0:99]"), 0);
  EXPECT_EQ(native()->grid->columns(), 100);
  EXPECT_EQ(native()->grid->rows(), 2);
  EXPECT_EQ(editor_class(99, 1), "JIX_PropertyEditClass");
  EXPECT_EQ(code_of("widget_control, s, set_value=many"), -728);
  // Null references are skipped.
  EXPECT_EQ(code_of("widget_control, s, set_value=[obj_new(), c, obj_new(), d]"), 0);
  EXPECT_EQ(native()->grid->columns(), 2);
  EXPECT_EQ(native()->grid->rows(), 6);
  // Different property lists: refused, and the sheet is left empty.
  EXPECT_EQ(code_of("o = obj_new('psw_other') & widget_control, s, set_value=[c, o]"), -727);
  EXPECT_EQ(sheet()->area.propsheet.components, nullptr);
  EXPECT_EQ(native()->grid->columns(), 0);
  EXPECT_EQ(native()->grid->rows(), 0);
  run("obj_destroy, many & obj_destroy, o");
}

TEST_F(PropSheetWindow, PropertyHiddenInOneComponentShowsAnEmptyCellAndGetsItsEditorBack) {
  run("psw_hide, c, 'P2', 1");
  make("");
  EXPECT_EQ(native()->grid->rows(), 6);  // shown in d
  EXPECT_EQ(editor_class(0, 1), "JIX_PropertyEmptyClass");
  EXPECT_EQ(editor_class(1, 1), "JIX_PropertyEditClass");
  EXPECT_EQ(at(0, 1)->cell_type, 0);
  run("psw_hide, c, 'P2', 0 & widget_control, s, refresh_property='P2'");
  EXPECT_EQ(editor_class(0, 1), "JIX_PropertyEditClass");
  EXPECT_EQ(at(0, 1)->cell_type, CELL_STRING);
  // Hidden in both: the row goes with its editors.
  run("psw_hide, c, 'P2', 1 & psw_hide, d, 'P2', 1 & widget_control, s, refresh_property='P2'");
  EXPECT_EQ(native()->grid->rows(), 5);
  EXPECT_EQ(editor_class(0, 1), "JIX_PropertyEditClass");  // now P3's
  EXPECT_EQ(std::string(at(0, 1)->identifier), "P3");
}

TEST_F(PropSheetWindow, CellShownAgainWithoutBeingReadGetsItsEditorBack) {
  // Hidden in c alone by HIDE_ADVANCED_ONLY; shown again by turning that
  // off, which reads no property again.
  run("c->setpropertyattribute, 'P2', /ADVANCED_ONLY");
  make(", /hide_advanced_only");
  ASSERT_EQ(editor_class(0, 1), "JIX_PropertyEmptyClass");
  run("widget_control, s, hide_advanced_only=0");
  EXPECT_EQ(editor_class(0, 1), "JIX_PropertyEditClass");
  EXPECT_EQ(at(0, 1)->cell_type, CELL_STRING);
  EXPECT_EQ(PropertyInfoFromWindow(static_cast<ws::WindowId>(at(0, 1)->editor)), at(0, 1));
}

TEST_F(PropSheetWindow, RefreshThatHidesTheCurrentRowClearsTheCurrentCell) {
  make("");
  press(0, 1);
  ASSERT_EQ(sheet()->area.propsheet.cur_property, 1);
  run("psw_hide, c, 'P2', 1 & psw_hide, d, 'P2', 1 & widget_control, s, refresh_property='P2'");
  EXPECT_EQ(sheet()->area.propsheet.cur_property, -1);
  EXPECT_EQ(sheet()->area.propsheet.cur_info, nullptr);
}

TEST_F(PropSheetWindow, RefreshOfAnUnknownPropertyRaisesTheModelsError) {
  make("");
  EXPECT_NE(code_of("widget_control, s, refresh_property='NO_SUCH'"), 0);
  EXPECT_EQ(native()->grid->rows(), 6);
}

TEST_F(PropSheetWindow, RightClickQueuesAContextEventOnlyWithContextEvents) {
  for (const bool context : {false, true}) {
    SCOPED_TRACE(context);
    make(context ? ", /context_events" : "");
    const ws::WindowId editor = static_cast<ws::WindowId>(at(1, 3)->editor);
    EXPECT_EQ(PropSheetHandleRightUp(editor, 2, 3), context ? 1 : 0);
    if (!context) {
      EXPECT_TRUE(events().empty());
    } else {
      // X and Y in the sheet window's coordinates.
      int ex = 0, ey = 0, sx = 0, sy = 0;
      ws::client_origin(editor, &ex, &ey);
      ws::client_origin(native()->sheet, &sx, &sy);
      run("ev = widget_event(b, /nowait)");
      EXPECT_EQ(run("print, tag_names(ev, /structure_name)"), "WIDGET_CONTEXT\n");
      EXPECT_EQ(number("print, ev.x"), 2 + ex - sx);
      EXPECT_EQ(number("print, ev.y"), 3 + ey - sy);
      EXPECT_EQ(number("print, ev.row + ev.col"), 0);
    }
    run("widget_control, s, /destroy");
  }
  // Outside any sheet: the internal error.
  make("");
  EXPECT_THROW(PropSheetHandleRightUp(var("b")->top_window, 0, 0), jix::MessageUnwind);
}

TEST_F(PropSheetWindow, DividerFollowsThePointerAndColumnsFollowOnRelease) {
  make("");
  WIDGET_REC *w = sheet();
  const int nw = ps::PropSheetNameWidth(w);
  const int column = native()->grid->column_width(0);
  ws::Message m = message(ws::MsgKind::kButtonDown);
  m.button = ws::kButtonLeft;
  m.x = nw + 3;
  m.y = 2;
  send(native()->sheet, m);
  EXPECT_TRUE(native()->divider_drag);
  m = message(ws::MsgKind::kMouseMove);
  m.x = nw + 40;
  m.y = 2;
  send(native()->sheet, m);
  EXPECT_EQ(ps::PropSheetNameWidth(w), nw + 40);
  EXPECT_EQ(native()->grid->row_label_width(), nw + 40);
  EXPECT_EQ(native()->grid->column_width(0), column);  // not yet
  m = message(ws::MsgKind::kButtonUp);
  m.button = ws::kButtonLeft;
  send(native()->sheet, m);
  EXPECT_FALSE(native()->divider_drag);
  EXPECT_LT(native()->grid->column_width(0), column);
}

TEST_F(PropSheetWindow, WheelMovesOneRowAndStopsAtTheEnds) {
  run("e = obj_new('psw_text', 12) & f = obj_new('psw_text', 12)");
  run("s = widget_propertysheet(b, value=[e, f], scr_xsize=300, scr_ysize=100) & widget_control, b, /realize");
  jix::Grid &g = *native()->grid;
  const int64_t fit = g.visible_rows();
  ASSERT_LT(fit, 12);
  ws::Message m = message(ws::MsgKind::kWheel);
  m.wheel = 120;
  send(native()->sheet, m);
  EXPECT_EQ(g.top_row(), 0);  // at the top: nothing
  m.wheel = -360;             // one row whatever the delta
  send(native()->sheet, m);
  EXPECT_EQ(g.top_row(), 1);
  for (int i = 0; i < 20; ++i) send(native()->sheet, m);
  EXPECT_EQ(g.top_row(), 12 - fit);
  m.wheel = 120;
  send(native()->sheet, m);
  EXPECT_EQ(g.top_row(), 12 - fit - 1);
  run("obj_destroy, [e, f]");
}

}  // namespace
