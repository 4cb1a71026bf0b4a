// Widget creation: the refusals with their messages (none of which leaves a
// record), units, sizes, NO_COPY, alignment, the kinds of buttons, trees,
// menu bars, and a NOTIFY_REALIZE routine that creates widgets while its
// own creation is not finished.
#include <string>

#include "widgets/widget_fixture.hpp"

namespace {

using jixtest::WidgetTest;

// The tests find records by number: in each test the widgets are numbered from 1 in the order of
// their creation, and a refused creation uses up no number. Adding a widget to a statement shifts
// the numbers of all that follow it.
class Creation : public WidgetTest {
 protected:
  static int live() { return jix::widget_hash_stats().records; }
  static uint64_t options(JIX_ULONG id) { return record(id)->options; }
};

TEST_F(Creation, RefusalsGiveTheirMessagesAndLeaveNoRecord) {
  // These are the parents that the rows need: l cannot take children, n is a tree node that is not
  // a folder, and bar is a menu bar. The variable five lets a message name a variable, where a
  // plain constant is shown by its type and value.
  run("b = widget_base() & row = widget_base(/row) & l = widget_label(b) & t = widget_tree(b) & "
      "n = widget_tree(t) & mb = widget_base(mbar=bar) & five = 5");
  struct Case {
    const char *statement;
    const char *message;
  };
  // Rows that differ little show where a rule applies. The slider's value 11 is refused for a
  // range given as 10 to 0, while the next test accepts 5 for the same range. MODAL needs a group
  // leader, but is refused on a base with a parent even when a leader is given. The last row has
  // no routine name in front, as its message names the routine at the end.
  const Case cases[] = {
      {"w = widget_base(/row, /column)", "WIDGET_BASE: Conflicting keywords."},
      {"w = widget_base(/exclusive, /nonexclusive)", "WIDGET_BASE: Conflicting keywords."},
      {"w = widget_base(/modal)", "WIDGET_BASE: MODAL top level bases must have a group leader specified."},
      {"w = widget_base(/floating)", "WIDGET_BASE: FLOATING top level bases must have a group leader specified."},
      {"w = widget_base(/modal, group_leader=b, /scroll)", "WIDGET_BASE: Modal windows do not allow a scrollbar."},
      {"w = widget_base(/modal, group_leader=b, mbar=m)", "WIDGET_BASE: Only top level bases allow a menubar."},
      {"w = widget_base(b, /modal, group_leader=b)", "WIDGET_BASE: Only top level bases allow modality keywords."},
      {"w = widget_base(b, mbar=m)", "WIDGET_BASE: Only top level bases allow a menubar."},
      {"w = widget_base(app_mbar=a, mbar=m)",
       "WIDGET_BASE: Top level bases cannot have both the APP_MBAR and MBAR keywords set."},
      {"w = widget_base(b, bitmap='icon.bmp')", "WIDGET_BASE: Only top level bases can have icons."},
      {"w = widget_base(bitmap=bytarr(4, 4, 2))",
       "WIDGET_BASE: Top level base icons must be specified by a string, an array of strings or an [N,N,3] byte "
       "array."},
      {"w = widget_base(b, /tlb_kill_request_events)",
       "WIDGET_BASE: Only top level bases allow the TLB_KILL_REQUEST_EVENT keyword."},
      {"w = widget_base(/context_menu)", "WIDGET_BASE: Incorrect number of arguments."},
      {"w = widget_base(ysize=-1)", "WIDGET_BASE: Illegal keyword value for YSIZE."},
      {"w = widget_draw(b, scr_xsize=-5)", "WIDGET_DRAW: Illegal keyword value for SCR_XSIZE."},
      {"w = widget_base(group_leader=99)", "WIDGET_BASE: Invalid widget identifier: 99."},
      {"w = widget_button(b, /kbrd_focus_events)",
       "WIDGET_BUTTON: KBRD_FOCUS_EVENTS keyword does not apply to specified widget type."},
      {"w = widget_button(b, value=5)", "WIDGET_BUTTON: Value must be string or byte."},
      {"w = widget_button(b, value=bytarr(4))",
       "WIDGET_BUTTON: Array <BYTE      Array[4]> must be [X,Y], [X,Y,3] or [X,Y,4]."},
      {"w = widget_button(b, value='x', image=bytarr(4, 4))",
       "WIDGET_BUTTON: Invalid bitmap array. Bitmap array must have dimensions of [M,N,3] or [M,N,4]."},
      {"w = widget_button(bar, value=bytarr(2, 8))", "WIDGET_BUTTON: Menu bars items cannot be images."},
      {"w = widget_button(b, /checked_menu)", "WIDGET_BUTTON: Parent is of incorrect type."},
      {"w = widget_slider(b, minimum=10, maximum=0, value=11)",
       "WIDGET_SLIDER: VALUE keyword out of allowed range (min <= value <= max)."},
      {"w = widget_slider(b, minimum=3, maximum=3)",
       "WIDGET_SLIDER: Slider maximum must be different from minimum."},
      {"w = widget_combobox(b, value=['a', ''])",
       "WIDGET_COMBOBOX: Null string not allowed in this context: COMBOBOX."},
      {"w = widget_text(b, value=5)",
       "WIDGET_TEXT: String expression required in this context: <INT      (       5)>."},
      {"w = widget_label(b, value=['a', 'b'])",
       "WIDGET_LABEL: Expression must be a scalar in this context: <STRING    Array[2]>."},
      {"w = widget_table(b, value=fltarr(2, 2, 2))", "WIDGET_TABLE: Value has greater than 2 dimensions."},
      {"w = widget_table(b, value=replicate({a: 1}, 2, 2))",
       "WIDGET_TABLE: Multi dimensional arrays of structures not allowed."},
      {"w = widget_table(b, value=replicate({a: [1, 2]}, 2))",
       "WIDGET_TABLE: Structures cannot include arrays or other structures."},
      {"w = widget_table(b, value=fltarr(2, 2), /column_major)",
       "WIDGET_TABLE: The COLUMN_MAJOR keyword can only be used on structure values."},
      {"w = widget_table(b, alignment='left')", "WIDGET_TABLE: Table grid alignment not numeric."},
      {"w = widget_table(b, column_labels='x')",
       "WIDGET_TABLE: Table header labels not a null string or a string array."},
      {"w = widget_table(b, column_widths='wide')", "WIDGET_TABLE: Table grid dimensions not numeric."},
      {"w = widget_table(b, editable=bytarr(2, 2, 2))",
       "WIDGET_TABLE: The EDITABLE keyword must be a scalar, vector or 2D array of type byte (or numeric)."},
      {"w = widget_text(b, font=5)", "WIDGET_TEXT: The FONT keyword must be of type string."},
      {"w = widget_button(l)", "WIDGET_BUTTON: Parent is of incorrect type."},
      {"w = widget_button(b, value='x', xoffset=1) & w = widget_text(w)",
       "WIDGET_TEXT: Parent is of incorrect type."},
      {"w = widget_tree(n)", "WIDGET_TREE: Parent tree widget is not a folder."},
      {"w = widget_tree(b, bitmap=1)",
       "WIDGET_TREE: Invalid bitmap array. Bitmap array must have dimensions of [M,N,3] or [M,N,4]."},
      {"w = widget_propertysheet(b, value=five)",
       "WIDGET_PROPERTYSHEET: Object reference type required in this context: FIVE."},
      {"w = widget_activex(b, five)", "WIDGET_ACTIVEX: String expression required in this context: FIVE."},
      {"w = widget_label(row, value='a', /draggable)", "Keyword DRAGGABLE not allowed in call to: WIDGET_LABEL"},
  };
  for (const Case &c : cases) {
    // The count is taken anew for each row, because the widgets made above stay alive and the
    // compound row adds a button that stays too. A refused statement may add no record; the one
    // with an ampersand may add one.
    const int before = live();
    EXPECT_EQ(error_of(c.statement), std::string(c.message) + "\n") << c.statement;
    // The button of the compound statement is its first half's.
    EXPECT_LE(live() - before, std::string(c.statement).find('&') == std::string::npos ? 0 : 1) << c.statement;
  }
}

TEST_F(Creation, AcceptedValuesAndTheStoredSizes) {
  run("b = widget_base()");
  // MINIMUM may be greater than MAXIMUM: 10 to 0 is a reversed range, and 5 lies within it.
  EXPECT_EQ(code_of("s = widget_slider(b, minimum=10, maximum=0, value=5)"), 0);
  EXPECT_EQ(code_of("s = widget_slider(b, minimum=-5, maximum=5)"), 0);
  // UNITS=1: inches, 25.4 mm of 96 / 25.4 pixels each.
  WIDGET_REC *w = made("widget_base(xsize=2, ysize=0.5, units=1, xoffset=1)");
  // At 96 pixels an inch, 2 inches are 192 and 0.5 are 48. UNITS applies to the offset as well, so
  // 1 inch becomes 96.
  EXPECT_EQ(w->xsize, 192);
  EXPECT_EQ(w->ysize, 48);
  EXPECT_EQ(w->xoffset, 96);
  w = made("widget_base(xsize=2, units=2)");  // centimetres
  // 20 mm at 96 / 25.4 pixels each are 75.59, and the fraction is dropped, not rounded.
  EXPECT_EQ(w->xsize, 75);
  // A text widget's XSIZE is in characters, never converted.
  w = made("widget_text(b, xsize=2, units=1)");
  EXPECT_EQ(w->xsize, 2);
  w = made("widget_list(b, ysize=3.7, units=1)");
  // A list's YSIZE is not converted either. Only its fraction is dropped, so 3.7 becomes 3; taken
  // as inches it would be 355.
  EXPECT_EQ(w->ysize, 3);
}

TEST_F(Creation, NoCopyMovesTheUserValue) {
  // The array moves into the record and u is left undefined. Without NO_COPY, as in the second
  // base, the variable keeps its value and the record holds one too.
  EXPECT_EQ(run("u = findgen(3) & b = widget_base(uvalue=u, /no_copy) & help, u"),
            "U               UNDEFINED = <Undefined>\n");
  EXPECT_EQ(record(1)->uvalue.type, JIX_TYP_FLOAT);
  EXPECT_EQ(run("u = 'kept' & b = widget_base(uvalue=u) & print, u"), "kept\n");
  EXPECT_EQ(record(2)->uvalue.type, JIX_TYP_STRING);
}

TEST_F(Creation, AlignmentBitsAndTheCentredLabel) {
  // In order of creation, row is 1, l is 2, l2 is 3, c is 4, l3 is 5 and bb is 6.
  run("row = widget_base(/row) & l = widget_label(row, value='x') & l2 = widget_label(row, /align_left) & "
      "c = widget_base(/column, /base_align_right) & l3 = widget_label(c) & bb = widget_button(c, /align_center)");
  EXPECT_TRUE(options(1) & WOPT_ROW_COLUMN);
  // A label in a row is centred when it asks for nothing.
  EXPECT_TRUE(options(2) & WOPT_ALIGN_CENTER);
  // The mask takes in all three alignment bits, so this also shows that ALIGN_LEFT replaces the
  // default centring and is not added to it.
  EXPECT_EQ(options(3) & (WOPT_ALIGN_LEFT | WOPT_ALIGN_CENTER | WOPT_ALIGN_RIGHT), WOPT_ALIGN_LEFT);
  EXPECT_TRUE(options(4) & WOPT_BASE_ALIGN_RIGHT);
  // Under a base with BASE_ALIGN_RIGHT the label gets no alignment bit of its own. A default
  // centring here would hide the choice of the base.
  EXPECT_EQ(options(5) & (WOPT_ALIGN_LEFT | WOPT_ALIGN_CENTER | WOPT_ALIGN_RIGHT), 0u);
  EXPECT_TRUE(options(6) & WOPT_ALIGN_CENTER);
  // A bulletin board base: no row or column, pads and space left to the layout.
  WIDGET_REC *w = made("widget_base()");
  EXPECT_FALSE(w->options & WOPT_ROW_COLUMN);
  EXPECT_EQ(w->native.base.xpad, -1);
  // Exclusive alone is a column of one.
  w = made("widget_base(/exclusive)");
  EXPECT_EQ(w->native.base.base_kind, 0x6);
  EXPECT_EQ(w->native.base.line_count, 1);
}

TEST_F(Creation, ButtonsInExclusiveBasesMenuBarsAndMenus) {
  // In order of creation, x is 1, t is 2, b is 3, bar is 4, m is 5 and i is 6; MBAR makes its
  // widget together with the base, so it takes the number after it.
  run("x = widget_base(/exclusive) & t = widget_button(x, value='on', /frame) & "
      "b = widget_base(mbar=bar) & m = widget_button(bar, value='File', /menu) & i = widget_button(m, "
      "value='Open')");
  WIDGET_REC *toggle = record(2);
  // FRAME was given, but a button in an exclusive base is stored without a frame.
  EXPECT_EQ(toggle->frame_style, 0);
  EXPECT_EQ(jix::widget_create_args().u.button.kind, 2);  // the last one, a menu item
  WIDGET_REC *bar = record(4);
  EXPECT_TRUE(bar->options & WOPT_MENUBAR);
  // The menu bar is a record of its own, a child of the base, and its identifier is returned in
  // the variable given to MBAR.
  EXPECT_EQ(bar->parent, record(3));
  EXPECT_EQ(number("print, bar"), 4);
  // Both the button that opens the menu and the entry inside it carry the menu state.
  EXPECT_TRUE(record(5)->state & WSTATE_MENU);
  EXPECT_TRUE(record(6)->state & WSTATE_MENU);
  EXPECT_EQ(error_of("w = widget_label(bar)"), "WIDGET_LABEL: Parent is of incorrect type.\n");
  EXPECT_EQ(error_of("w = widget_label(m)"), "WIDGET_LABEL: Parent is of incorrect type.\n");
  // A context menu takes buttons only.
  run("cm = widget_base(b, /context_menu) & cb = widget_button(cm, value='Cut')");
  // The two refused labels used up no identifiers, so the context menu is 7 and its button 8.
  EXPECT_TRUE(record(7)->options & WOPT_CONTEXT_MENU);
  // The parent is marked as well as the menu, so it can be seen from b alone that it has one.
  EXPECT_TRUE(record(3)->options & WOPT_HAS_CONTEXT_MENU);
  EXPECT_TRUE(record(8)->state & WSTATE_MENU);
  EXPECT_EQ(error_of("w = widget_text(cm)"), "WIDGET_TEXT: Parent is of incorrect type.\n");
  // The inner call runs first and makes a text widget, which is accepted as the parent of a
  // context menu just as a base is.
  EXPECT_EQ(code_of("ct = widget_base(widget_text(b), /context_menu)"), 0);
}

TEST_F(Creation, TreesFoldersAndCheckBoxes) {
  // In order of creation, b is 1, t is 2, f is 3, leaf is 4 and first is 5.
  run("b = widget_base() & t = widget_tree(b, /checkbox) & f = widget_tree(t, /folder, /expanded) & "
      "leaf = widget_tree(f, /checked) & first = widget_tree(f, /top)");
  // The tree under the base counts as a folder without the keyword, which is why it can take
  // nodes. A node needs FOLDER for that, and the leaf has not got it.
  EXPECT_TRUE(record(2)->options & WOPT_TREE_FOLDER);
  EXPECT_TRUE(record(3)->options & WOPT_TREE_FOLDER);
  EXPECT_EQ(record(3)->native.tree.node_flags, 3);
  EXPECT_FALSE(record(4)->options & WOPT_TREE_FOLDER);
  EXPECT_EQ(record(4)->area.tree.checkbox, 1);  // inherited from the tree
  // A checked node has state 2 and one made without CHECKED has 1, so the field must not be tested
  // as a plain true or false.
  EXPECT_EQ(record(4)->area.tree.check_state, 2);
  EXPECT_EQ(record(5)->area.tree.check_state, 1);
  // The child field points to the first child. The node made last is found there, ahead of the
  // leaf that was made before it.
  EXPECT_EQ(record(3)->child, record(5));  // TOP put it first
  // The root is the tree under the base, not the direct parent, which for this node is folder 3.
  EXPECT_EQ(record(5)->native.tree.root, record(2));
}

TEST_F(Creation, StubsCallNoCreateSlotAndTakeOffsetsAndSizes) {
  run("b = widget_base() & s = widget_stub(b, xoffset=-4, yoffset=7, xsize=30, ysize=40)");
  WIDGET_REC *s = record(2);
  EXPECT_EQ(s->type, WIDGET_T_STUB);
  // A stub follows the rule for children: its negative offset is stored as 0, while the positive
  // one is kept.
  EXPECT_EQ(s->xoffset, 0);
  EXPECT_EQ(s->yoffset, 7);
  EXPECT_EQ(s->xsize, 30);
  EXPECT_EQ(s->ysize, 40);
  // A new stub has no window until its identifiers are set below.
  EXPECT_EQ(s->top_window, 0u);
  JIX_WidgetSetStubIds(s, 0x11, 0x22);
  uint32_t top = 0, bottom = 0;
  JIX_WidgetGetStubIds(s, &top, &bottom);
  EXPECT_EQ(top, 0x11u);
  EXPECT_EQ(bottom, 0x22u);
  EXPECT_EQ(JIX_WidgetStubLookup(2), s);
  // The call takes the stub's own identifier and returns the top window set for it, 0x11. An
  // identifier with no widget gives 0, not an error.
  EXPECT_EQ(JIX_WidgetStubGetParent(2, nullptr), 0x11u);
  EXPECT_EQ(JIX_WidgetStubGetParent(9, nullptr), 0u);
  // The event is queued on the stub, and the WIDGET_EVENT call below then takes it off without
  // waiting. Its 42 arrives in the VALUE field of a WIDGET_STUB structure.
  WIDGET_EVENT_NODE *n = JIX_WidgetIssueStubEvent(s, 42);
  EXPECT_EQ(n->widget, s);
  EXPECT_EQ(run("ev = widget_event(s, /nowait) & print, tag_names(ev, /structure_name), ev.value"),
            "WIDGET_STUB          42\n");
  // The lock is taken and given back in a pair, so that no later test starts with it held.
  JIX_WidgetStubLock(1);
  JIX_WidgetStubLock(0);
}

TEST_F(Creation, CallbacksUvaluesAndUnames) {
  run("b = widget_base(event_pro='my_pro', event_func='my_func', kill_notify='k', func_get_value='g', "
      "pro_set_value='p', uname='Base One')");
  WIDGET_REC *b = record(1);
  // Both event keywords write the same entry, so only the function is left. Routine names are
  // stored in upper case, while the UNAME below keeps its case and its space.
  EXPECT_STREQ(b->callbacks[WIDGET_CB_EVENT]->name->name, "MY_FUNC");  // the later one wins
  EXPECT_EQ(b->callbacks[WIDGET_CB_EVENT]->is_function, 1);
  EXPECT_STREQ(b->callbacks[WIDGET_CB_KILL_NOTIFY]->name->name, "K");
  // The keyword decides whether the entry is a function or a procedure: FUNC_GET_VALUE stores 1
  // and PRO_SET_VALUE 0.
  EXPECT_EQ(b->callbacks[WIDGET_CB_FUNC_GET_VALUE]->is_function, 1);
  EXPECT_EQ(b->callbacks[WIDGET_CB_PRO_SET_VALUE]->is_function, 0);
  EXPECT_EQ(std::string(b->uname.s, static_cast<size_t>(b->uname.slen)), "Base One");
}

// The routine ignores the identifier it is passed and makes a top level base. TRACKING_EVENTS is
// an option that the outer label does not have, so a mix of the two creations shows up in the
// flags.
const char *const kMaker = R"(
pro cre_make_more, id
  made = widget_base(/tracking_events)
end
)";

TEST_F(Creation, ANotifyRealizeRoutineThatCreatesWidgetsLeavesTheOuterCreationIntact) {
  jixtest::compile_text(kMaker);
  run("b = widget_base(/column)");
  // The base is realized beforehand, so a label added to it is realized at once and its
  // NOTIFY_REALIZE routine runs before WIDGET_LABEL returns.
  jix::wsi().Realize(record(1));
  // The routine runs inside the creation of 2 and creates 3 meanwhile.
  run("s = widget_label(b, notify_realize='cre_make_more', scr_xsize=70, /dynamic_resize)");
  WIDGET_REC *label = record(2);
  // Both records must exist before their fields are read; a null pointer here would end the whole
  // test program.
  ASSERT_NE(label, nullptr);
  ASSERT_NE(record(3), nullptr);
  // The arguments of a creation are staged in a shared structure, which the inner creation fills
  // in its turn. The checks go both ways: the label keeps its own resize flag and its size of 70,
  // and the inner base has its tracking flag but not the label's resize flag.
  EXPECT_TRUE(label->state & WSTATE_DYNAMIC_RESIZE);
  EXPECT_EQ(label->scr_xsize, 70);
  EXPECT_FALSE(record(3)->state & WSTATE_DYNAMIC_RESIZE);
  EXPECT_TRUE(record(3)->state & WSTATE_TRACKING);
}

}  // namespace
