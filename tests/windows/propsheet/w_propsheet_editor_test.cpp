// The property sheet's editors as windows on the headless window system:
// the text editor commits on leaving and opens a read-only popup for a
// read-only row, the number field's key filter and commit, spin buttons
// driven by their timer's own messages, the trackbar's range, the list
// popup's keys, the fill popup's place at the screen's edge and the colour
// picker whose error waits at the layer's catch point.
#include <string>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/propsheet/w_propsheet_editor.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/propsheet/w_propsheet_editor_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetEditorWindows);

namespace ps = jix::propsheet;
namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;


// The spin timer's requests: the delays asked for, and cancellations.
std::vector<int> g_armed;
// Counts cancel calls. Both records are at namespace scope because the hooks that SetUp installs
// are lambdas without captures; SetUp clears them, so no test sees another's calls.
int g_cancelled = 0;

// Each test plays the grid's part itself. The sheet s supplies the rows and receives the change
// events, while the editors are made by hand as children of the plain window grid_, with the
// hidden owner_ as owner of their popups. A test sets the row's cell state, places the editor,
// posts messages to its controls, pumps them, and then reads the row, the windows and the base's
// event queue.
class PropSheetEditorWindows : public jixtest::WidgetWindowTest {
 protected:
  // A skip in the base class's SetUp does not end this function, so it has to be asked for before
  // any script or window is used. The class text must be compiled before obj_new names it.
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    jixtest::compile_text_once(jixtest::kPropSheetEditorClass);
    run("b = widget_base() & c = obj_new('pse_comp') & s = widget_propertysheet(b, value=c, /editable)");
    ws::CreateParams p;
    p.width = 400;
    p.height = 300;
    grid_ = ws::create_window(p);
    ws::CreateParams o;
    o.visible = false;
    owner_ = ws::create_window(o);
    g_armed.clear();
    g_cancelled = 0;
    // With these hooks in place no real timer is started: the requested delay is just recorded,
    // and a test posts kTimer itself. The spin steps therefore depend on the messages posted and
    // not on the clock.
    ps::editor_timer_calls().arm = [](ws::WindowId, int ms) { g_armed.push_back(ms); };
    ps::editor_timer_calls().cancel = [](ws::WindowId) { ++g_cancelled; };
  }
  // The windows go first and their remaining messages are pumped while the recording hooks are
  // still in place. A test that destroys the grid itself must set grid_ to 0, or a stale id would
  // be destroyed here.
  void TearDown() override {
    if (!IsSkipped()) {
      ws::destroy_window(grid_);
      ws::destroy_window(owner_);
      pump();
    }
    // The hooks and the held button are state outside the fixture object, so they are put back
    // even for a skipped test. A failed ASSERT can leave a test while the left button is still
    // marked as held.
    ps::editor_timer_calls() = ps::EditorTimerCalls{};
    hl::set_held(0);
    WidgetWindowTest::TearDown();
  }
  static WIDGET_REC *sheet() { return var("s"); }
  // Looks in the list of component 0, the one object the sheet shows. The pointer is to the
  // sheet's own row, so what a test sets through it is what the editor reads.
  static PROPERTY_INFO *row(const char *identifier) {
    return PropertyListFind(PropSheetCacheListGet(sheet()->area.propsheet.components, 0)->properties, identifier,
                            nullptr);
  }
  // The editor of the cell type for the row, placed on a cell and shown.
  ps::PropertyEditor *editor(const char *identifier, int cell_type, ws::Rect cell = {10, 20, 120, 20}) {
    PROPERTY_INFO *r = row(identifier);
    EXPECT_NE(r, nullptr);
    ps::EditorContext c;
    c.sheet = sheet();
    c.row = r;
    c.parent = grid_;
    c.popup_owner = owner_;
    ps::PropertyEditor *e = ps::MakePropertyEditor(cell_type, c);
    EXPECT_NE(e, nullptr);
    // A function that returns a value cannot use ASSERT, and EXPECT carries on, so the null is
    // handed back and each test asserts on it.
    if (!e) return nullptr;
    // The row records its editor's window as soon as the editor is made; destroying the editor
    // sets this back to 0.
    EXPECT_EQ(r->editor, e->window());
    // The value is read from the row here, so a test that needs another starting value sets it
    // before calling editor(). The later place(nullptr) calls lay the controls out again after a
    // change of cell state, without giving a new rectangle.
    e->show_value();
    e->show(true);
    e->place(&cell);
    return e;
  }
  // The colour row's editor, current and placed; with a picker of the
  // program's own that chooses picked (an RGB triple) when given.
  ps::PropertyEditor *current_colour_editor(const char *picked = nullptr) {
    // The triple is pasted into the source as script text: "[10, 20, 30]" gives a function whose
    // body is "return, [10, 20, 30]". Without it nothing is compiled, which the test of the
    // undefined picker relies on.
    if (picked)
      jixtest::compile_text(std::string("function propsheet_colorpicker, x, y, base\n  return, ") + picked +
                            "\nend\n");
    ps::PropertyEditor *e = editor("COL", CELL_COLOR);
    if (!e) return nullptr;
    // The state has to change before the second place: the drop button gets room when the row is
    // current, and an idle row hides it.
    SetCellState(sheet(), row("COL"), CELL_CURRENT);
    e->place(nullptr);
    return e;
  }
  // Runs until the queue is empty, including messages queued by the handling of others. An
  // exception thrown by a handler leaves this loop, and a later call goes on with what is left.
  static void pump() {
    while (ws::pump_messages()) {
    }
  }
  // A message straight to an editor's window; the procedure's answer.
  static long deliver(ps::PropertyEditor *e, ws::WindowId w, ws::Message m) {
    // Skips the queue so that the answer can be checked: 0 means the editor consumed the message,
    // anything else lets the control have it.
    m.window = w;
    return e->handle(w, m);
  }
  // Takes the character code, not the key. A control combination arrives as a control character,
  // so Ctrl+V is 22 (V is the 22nd letter) with kStateControl set.
  static ws::Message key_char(std::uint32_t ch, unsigned state = 0) {
    ws::Message m = message(ws::MsgKind::kChar);
    m.ch = ch;
    m.key_state = state;
    return m;
  }
  static ws::Message key_down(int vkey) {
    ws::Message m = message(ws::MsgKind::kKeyDown);
    m.vkey = vkey;
    return m;
  }
  // The default point (2, 2) lies inside even the small buttons. The held-button state is left
  // unset, so a kMouseMove made here counts as a move with no button down until key_state is
  // filled in.
  static ws::Message mouse(ws::MsgKind kind, int x = 2, int y = 2) {
    ws::Message m = message(kind);
    m.button = ws::kButtonLeft;
    m.x = x;
    m.y = y;
    return m;
  }
  // Change events queued for the sheet.
  static int changes() {
    // Counts without taking anything off the queue, so the number grows through a test. Tests that
    // loop over cases either drain the queue first or compare with an earlier count.
    int n = 0;
    for (const WIDGET_EVENT_NODE *e = var("b")->ev_head; e; e = e->next) n += e->widget == sheet();
    return n;
  }
  static ws::WindowId owner_of(ws::WindowId popup) {
    hl::WindowFacts f;
    hl::window_facts(popup, &f);
    return f.owner_window;
  }
  ws::WindowId grid_ = 0, owner_ = 0;
};

TEST_F(PropSheetEditorWindows, ClassNamesAndTheRegistryOfWindows) {
  ps::PropertyEditor *e = editor("STR", CELL_STRING);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ws::window_class(e->window()), "JIX_PropertyEditClass");
  EXPECT_EQ(ws::parent_window(e->window()), grid_);
  // The lookup also works from a child control, not just from the editor's outer window; a window
  // that belongs to no editor gives null.
  EXPECT_EQ(ps::PropertyEditorFromWindow(e->control(ps::kCtlEdit)), e);
  EXPECT_EQ(ps::PropertyEditorFromWindow(grid_), nullptr);
  for (int t = 0; t <= CELL_USERDEF; ++t) EXPECT_NE(ps::PropertyEditorClassName(t), nullptr) << t;
  // The headless pictures hold no texts.
  std::uint32_t pixel = 0xFFFFFF;
  EXPECT_FALSE(ws::draw_text(&pixel, 1, 1, 0, 0, "x", 0, nullptr));
  // The class name is matched without regard to case. The empty class in the next check is not
  // counted as an editor.
  EXPECT_TRUE(ps::IsPropertyEditorClass("jix_propertynumberclass"));
  EXPECT_FALSE(ps::IsPropertyEditorClass("JIX_PropertyEmptyClass"));
  EXPECT_TRUE(ps::IsPropertyPopupClass("JIX_PropertyFillComboPopupClass"));
  // A cell type without an editor yields null instead of some default editor, so callers have to
  // check.
  EXPECT_EQ(ps::MakePropertyEditor(13, {sheet(), row("STR"), grid_, owner_, 0}), nullptr);
  // The editor goes with its window, and the row forgets it.
  const ws::WindowId edit = e->control(ps::kCtlEdit);
  // The edit control's id was saved beforehand because e must not be used after this call. The id
  // itself may still be looked up, and must now find nothing.
  ps::DestroyPropertyEditor(e);
  EXPECT_EQ(ps::PropertyEditorFromWindow(edit), nullptr);
  EXPECT_EQ(row("STR")->editor, 0u);
}

TEST_F(PropSheetEditorWindows, TextCommitsOnLeavingWithOneChangeAndEndsEditing) {
  ps::PropertyEditor *e = editor("STR", CELL_STRING);
  ASSERT_NE(e, nullptr);
  const ws::WindowId edit = e->control(ps::kCtlEdit);
  EXPECT_EQ(ws::control_text(edit), "hello");
  SetCellState(sheet(), row("STR"), CELL_EDITING);
  ws::set_focus(edit);
  ws::set_control_text(edit, "world");
  // Enter gives the focus to the grid and is consumed: the field is left.
  EXPECT_EQ(deliver(e, edit, key_down(ws::kVkReturn)), 0);
  // One press of Enter gives a key-down and then a character message. Both must be consumed, or
  // the control would still receive the carriage return after the field was left.
  EXPECT_EQ(deliver(e, edit, key_char('\r')), 0);
  EXPECT_EQ(ws::focus_window(), grid_);
  pump();
  char text[64];
  EXPECT_STREQ(PropertyInfoGetString(row("STR"), text, sizeof text), "world");
  // Two messages for Enter and one loss of focus still add up to a single event, and the row falls
  // back from editing to current.
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(row("STR")->cell_state, CELL_CURRENT);
}

TEST_F(PropSheetEditorWindows, ALineFeedShowsTheButtonAndTheReadOnlyRowsPopupIsReadOnly) {
  // Set before the editor is made, since editor() shows the value at once. The line feed is what
  // makes the drop button appear once the row is current.
  PropertyInfoSetString(row("STR"), "one\ntwo");
  ps::PropertyEditor *e = editor("STR", CELL_STRING);
  ASSERT_NE(e, nullptr);
  const ws::WindowId button = e->control(ps::kCtlDropButton);
  EXPECT_FALSE(ws::is_visible(button));  // idle: no room for it
  SetCellState(sheet(), row("STR"), CELL_CURRENT);
  e->place(nullptr);
  ASSERT_TRUE(ws::is_visible(button));
  int w = 0, h = 0;
  ws::client_size(button, &w, &h);
  // The button is a square with sides of the cell's height, here 20.
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 20);
  // A read-only sheet: the popup opened by the button does not take typing.
  run("widget_control, s, editable=0");
  hl::post(button, mouse(ws::MsgKind::kButtonDown));
  hl::post(button, mouse(ws::MsgKind::kButtonUp));
  pump();
  ASSERT_NE(e->popup(), 0u);
  EXPECT_EQ(ws::window_class(e->popup()), "JIX_PropertyEditPopupClass");
  // The popup belongs to owner_ and is not a child of the grid, so it is not confined to the
  // grid's area.
  EXPECT_EQ(owner_of(e->popup()), owner_);
  const ws::WindowId text = e->popup_control(ps::kCtlEdit);
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(text, &f));
  EXPECT_EQ(f.control.kind, ws::ControlKind::kTextEdit);
  EXPECT_FALSE(f.control.editable);
  EXPECT_EQ(ws::control_text(text), "one\ntwo");
  EXPECT_EQ(ws::focus_window(), text);
  // Leaving it closes it.
  ws::set_focus(grid_);
  pump();
  EXPECT_EQ(e->popup(), 0u);
}

TEST_F(PropSheetEditorWindows, TheTextPopupsLinesBecomeTheValueAsTheyAreTyped) {
  ps::PropertyEditor *e = editor("STR", CELL_STRING);
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), row("STR"), CELL_CURRENT);
  // Setting the text does not by itself make the editor look at it; the character message posted
  // next does, and it then finds the line feed.
  ws::set_control_text(e->control(ps::kCtlEdit), "a\nb");
  hl::post(e->control(ps::kCtlEdit), key_char('b'));  // the field's change: the button shows
  pump();
  const ws::WindowId button = e->control(ps::kCtlDropButton);
  ASSERT_TRUE(ws::is_visible(button));
  hl::post(button, mouse(ws::MsgKind::kButtonDown));
  hl::post(button, mouse(ws::MsgKind::kButtonUp));
  pump();
  const ws::WindowId text = e->popup_control(ps::kCtlEdit);
  ASSERT_NE(text, 0u);
  // The control breaks its lines with CR LF; the value with LF.
  ws::set_control_text(text, "x\r\ny");
  // The character only prompts the editor to read the text again. It is not added: the value
  // expected is "x\ny", not "x\nyy".
  hl::post(text, key_char('y'));
  pump();
  char value[64];
  EXPECT_STREQ(PropertyInfoGetString(row("STR"), value, sizeof value), "x\ny");
  // The field in the cell follows the popup while typing goes on, before the popup is closed.
  EXPECT_EQ(ws::control_text(e->control(ps::kCtlEdit)), "x\ny");
  ws::set_focus(grid_);
  pump();
  EXPECT_EQ(e->popup(), 0u);
  // The value was stored while typing, but the event is queued once for the whole edit.
  EXPECT_EQ(changes(), 1);
}

TEST_F(PropSheetEditorWindows, NumberKeysAreFilteredAndTheTextCommittedOnLeaving) {
  ps::PropertyEditor *e = editor("N", CELL_NUMBER);
  ASSERT_NE(e, nullptr);
  const ws::WindowId edit = e->control(ps::kCtlNumberEdit);
  EXPECT_EQ(ws::control_text(edit), "7");
  for (char c : std::string("abc")) EXPECT_EQ(deliver(e, edit, key_char(c)), 0) << c;
  // The filter works on single characters, so 'e' passes because it can be part of an exponent.
  // Whether the whole text is a number is decided on leaving.
  for (char c : std::string("1e3")) EXPECT_NE(deliver(e, edit, key_char(c)), 0) << c;
  // Ctrl+V passes whatever the clipboard holds.
  EXPECT_NE(deliver(e, edit, key_char(22, ws::kStateControl)), 0);
  ws::set_focus(edit);
  ws::set_control_text(edit, "1e3");
  ws::set_focus(grid_);
  pump();
  EXPECT_EQ(PropertyInfoGetInteger(row("N")), 1000);
  // The field is rewritten from the stored value: "1e3" becomes the integer 1000 and is shown as
  // "1000".
  EXPECT_EQ(ws::control_text(edit), "1000");
  EXPECT_EQ(changes(), 1);
  // Pasted text that does not parse is dropped: the old value, no event.
  ws::set_focus(edit);
  ws::set_control_text(edit, "abc");
  ws::set_focus(grid_);
  pump();
  EXPECT_EQ(PropertyInfoGetInteger(row("N")), 1000);
  EXPECT_EQ(ws::control_text(edit), "1000");
  // The 1 is the event of the earlier commit, still in the queue; the rejected text added none.
  EXPECT_EQ(changes(), 1);
}

TEST_F(PropSheetEditorWindows, AFloatShowsFourteenDigits) {
  ps::PropertyEditor *e = editor("X", CELL_NUMBER);
  ASSERT_NE(e, nullptr);
  // 1/3 does not end, so the text shows the limit itself: fourteen threes after the point, without
  // the further digits a double could give.
  EXPECT_EQ(ws::control_text(e->control(ps::kCtlNumberEdit)), "0.33333333333333");
}

TEST_F(PropSheetEditorWindows, SpinButtonsStepAtOnceThenAfter600ThenEvery25WithOneEventAtRelease) {
  PROPERTY_INFO *r = row("N");
  r->cell_type = CELL_NUMBER_STEP;  // a stepped row: the range holds
  PropertyInfoSetIntRange(r, 0, 100, 1);
  ps::PropertyEditor *e = editor("N", CELL_NUMBER_STEP);
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), r, CELL_CURRENT);
  e->place(nullptr);
  const ws::WindowId up = e->control(ps::kCtlSpinUp), down = e->control(ps::kCtlSpinDown);
  ASSERT_TRUE(ws::is_visible(up));
  int w = 0, hu = 0, hd = 0;
  ws::client_size(up, &w, &hu);
  ws::client_size(down, &w, &hd);
  // The two spin buttons share the height of the cell between them, so together they fill its 20
  // pixels with neither gap nor overlap.
  EXPECT_EQ(hu + hd, 20);
  // The press alone steps 7 to 8 and asks for a delay of 600. Each timer message then steps once
  // and asks for 25: 8 to 9, 9 to 10, which gives the list 600, 25, 25.
  hl::post(up, mouse(ws::MsgKind::kButtonDown));
  pump();
  EXPECT_EQ(PropertyInfoGetInteger(r), 8);
  EXPECT_EQ(g_armed, std::vector<int>{600});
  hl::post(up, message(ws::MsgKind::kTimer));
  hl::post(up, message(ws::MsgKind::kTimer));
  pump();
  EXPECT_EQ(PropertyInfoGetInteger(r), 10);
  EXPECT_EQ(g_armed, (std::vector<int>{600, 25, 25}));
  EXPECT_EQ(changes(), 0);
  hl::post(up, mouse(ws::MsgKind::kButtonUp));
  pump();
  // The value changed three times, yet the program hears of it once, when the button is released.
  EXPECT_EQ(changes(), 1);
  EXPECT_GE(g_cancelled, 1);
  EXPECT_EQ(ws::control_text(e->control(ps::kCtlNumberEdit)), "10");
  // A timer after the release steps no more.
  hl::post(up, message(ws::MsgKind::kTimer));
  pump();
  EXPECT_EQ(PropertyInfoGetInteger(r), 10);
  // The down button, and the range's end.
  PropertyInfoSetInteger(r, 0);
  hl::post(down, mouse(ws::MsgKind::kButtonDown));
  hl::post(down, mouse(ws::MsgKind::kButtonUp));
  pump();
  // One step down from 0 would give -1, below the range 0 to 100, so the value stays at 0.
  EXPECT_EQ(PropertyInfoGetInteger(r), 0);
}

TEST_F(PropSheetEditorWindows, TheTrackbarHas101PositionsAndAPageOf10) {
  struct Case {
    const char *identifier;
    double min, max, step;
  };
  for (const Case &c : {Case{"N", 0, 100, 1}, Case{"X", 0, 1, 0.01}}) {
    SCOPED_TRACE(c.identifier);
    PROPERTY_INFO *r = row(c.identifier);
    // Integer and float rows keep their ranges through different calls, and the row's own type
    // decides which applies.
    if (r->prop_type == PROPTYPE_INTEGER)
      PropertyInfoSetIntRange(r, 0, 100, 1);
    else
      PropertyInfoSetRange(r, c.min, c.max, c.step);
    ps::PropertyEditor *e = editor(c.identifier, CELL_NUMBER_RANGE);
    ASSERT_NE(e, nullptr);
    SetCellState(sheet(), r, CELL_CURRENT);
    e->place(nullptr);
    const ws::WindowId button = e->control(ps::kCtlDropButton);
    ASSERT_TRUE(ws::is_visible(button));
    hl::post(button, mouse(ws::MsgKind::kButtonDown));
    hl::post(button, mouse(ws::MsgKind::kButtonUp));
    pump();
    ASSERT_NE(e->popup(), 0u);
    const ws::WindowId bar = e->popup_control(ps::kCtlTrackbar);
    EXPECT_EQ(ws::control_kind(bar), ws::ControlKind::kTrackbar);
    EXPECT_EQ(ws::focus_window(), bar);
    ws::ScrollInfo s;
    ASSERT_TRUE(ws::scroll_info(bar, ws::ScrollBar::kHorizontal, &s));
    // The bar has the same positions whatever the row's range is; a position stands for a
    // hundredth of that range. Position 50 is therefore 50 in the range 0 to 100 and 0.5 in the
    // range 0 to 1.
    EXPECT_EQ(s.min, 0);
    EXPECT_EQ(s.max, 100);
    EXPECT_EQ(s.page, 10);
    // Dragging moves the value; the end of the action queues the change.
    const int before = changes();
    ws::Message m = message(ws::MsgKind::kScroll);
    m.code = ws::kSbThumbTrack;
    m.x = 50;
    hl::post(bar, m);
    pump();
    EXPECT_EQ(changes(), before);
    m.code = ws::kSbEndScroll;
    hl::post(bar, m);
    pump();
    EXPECT_EQ(changes(), before + 1);
    if (r->prop_type == PROPTYPE_INTEGER)
      EXPECT_EQ(PropertyInfoGetInteger(r), 50);
    else
      EXPECT_DOUBLE_EQ(PropertyInfoGetDouble(r), 0.5);
    ws::set_focus(grid_);
    pump();
    EXPECT_EQ(e->popup(), 0u);
    // The editor is destroyed within the loop so that the next case starts with one editor in the
    // grid.
    ps::DestroyPropertyEditor(e);
  }
}

TEST_F(PropSheetEditorWindows, EscInAnEnumListClosesWithoutAnEventEnterAndAClickQueueOne) {
  PROPERTY_INFO *r = row("CH");
  struct Case {
    const char *name;
    int vkey;  // 0: a click on item 2
    int events;
    int value;
  };
  for (const Case &c :
       {Case{"esc", ws::kVkEscape, 0, 1}, Case{"enter", ws::kVkReturn, 1, 1}, Case{"click", 0, 1, 2}}) {
    SCOPED_TRACE(c.name);
    PropertyInfoSetEnumIndex(r, 0);
    // Takes the events left by the previous case, so that changes() below counts this case alone.
    run("void = widget_event(b, /nowait)");
    while (var("b")->ev_head) run("void = widget_event(b, /nowait)");
    ps::PropertyEditor *e = editor("CH", CELL_ENUMLIST);
    ASSERT_NE(e, nullptr);
    SetCellState(sheet(), r, CELL_EDITING);
    // Opens the popup straight away, with no click on a button needed; the row must be in the
    // editing state first.
    e->begin_edit();
    ASSERT_NE(e->popup(), 0u);
    const ws::WindowId list = e->popup_control(ps::kCtlList);
    EXPECT_EQ(ws::control_items(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ws::current_item(list), 0);
    if (c.vkey) {
      // Down moves the choice at once, without an event.
      hl::post(list, key_down(ws::kVkDown));
      hl::post(list, key_down(c.vkey));
    } else {
      ws::Message m = message(ws::MsgKind::kSelChange);
      m.index = 2;
      hl::post(list, m);
    }
    pump();
    EXPECT_EQ(e->popup(), 0u);
    EXPECT_EQ(changes(), c.events);
    // Esc does not undo: Down had already stored item 1, and Esc closes the list and leaves it
    // there with no event. Enter keeps the same 1 and queues the event.
    EXPECT_EQ(PropertyInfoGetEnumIndex(r), c.value);
    EXPECT_EQ(r->cell_state, CELL_CURRENT);
    ps::DestroyPropertyEditor(e);
  }
}

TEST_F(PropSheetEditorWindows, TheFillPopupOpensBelowRightAlignedEvenAtTheScreensEdge) {
  // A grid at the screen's right edge and bottom.
  ws::move_window(grid_, hl::kScreenWidth - 400, hl::kScreenHeight - 60);
  ps::PropertyEditor *e = editor("FP", CELL_FILLPATTERN, {280, 20, 120, 20});
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), row("FP"), CELL_EDITING);
  e->begin_edit();
  ASSERT_NE(e->popup(), 0u);
  int x = 0, y = 0, w = 0, h = 0, ex = 0, ey = 0;
  ws::client_origin(e->popup(), &x, &y);
  ws::client_size(e->popup(), &w, &h);
  ws::client_origin(e->window(), &ex, &ey);
  // The right edges meet: the popup is 116 wide and the cell 120, so the popup starts 4 pixels to
  // the right of the cell's left edge.
  EXPECT_EQ(w, 116);
  EXPECT_EQ(h, 152);
  EXPECT_EQ(x + w, ex + 120);
  EXPECT_EQ(y, ey + 20);
  EXPECT_GT(y + h, hl::kScreenHeight);  // not kept on the screen
  // A click on pattern 5 chooses it.
  std::vector<ws::WindowId> patterns;
  for (ws::WindowId c : hl::windows())
    if (ws::parent_window(c) == e->popup()) patterns.push_back(c);
  // The patterns are the popup's child windows, one for each choice. Taking the sixth as pattern 5
  // relies on the window list giving them in the order of their numbers.
  ASSERT_EQ(patterns.size(), 12u);
  hl::post(patterns[5], mouse(ws::MsgKind::kButtonUp));
  pump();
  // Starts from values that cannot pass the checks, so outputs left unset would show as a failure.
  int kind = -1, a = -1, b = 0, c = 0;
  PropertyInfoGetFill(row("FP"), &kind, &a, &b, &c);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(e->popup(), 0u);
}

TEST_F(PropSheetEditorWindows, TheColourPickersResultIsStoredWithOneChange) {
  ps::PropertyEditor *e = current_colour_editor("[10, 20, 30]");
  ASSERT_NE(e, nullptr);
  const ws::WindowId button = e->control(ps::kCtlDropButton);
  hl::post(button, mouse(ws::MsgKind::kButtonDown));
  hl::post(button, mouse(ws::MsgKind::kButtonUp));
  pump();
  // Red is in the lowest byte, then green, then blue: 10 + 5120 + 1966080 = 1971210. The order in
  // the text is the same as in the triple.
  EXPECT_EQ(PropertyInfoGetColor(row("COL")), 10u + 256u * 20u + 65536u * 30u);
  EXPECT_EQ(ws::control_text(e->control(ps::kCtlStatic)), "(10,20,30)");
  EXPECT_EQ(changes(), 1);
}

// A drop button held when its sheet is shut out (a modal base opened by
// the press) lets the pointer go, since its release will not reach it;
// enabled again, a click edits as before.
TEST_F(PropSheetEditorWindows, AButtonHeldWhenTheSheetIsShutOutLetsThePointerGo) {
  ps::PropertyEditor *e = current_colour_editor("[40, 50, 60]");
  ASSERT_NE(e, nullptr);
  const ws::WindowId button = e->control(ps::kCtlDropButton);
  hl::post(button, mouse(ws::MsgKind::kButtonDown));
  pump();
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(button, &f));
  ASSERT_TRUE(f.captured);
  // The grid is disabled, not the button, so the editor has to react to its parent being shut out.
  // There is no pump before the check: the pointer must be free as soon as this call returns.
  ws::set_window_enabled(grid_, false);
  ASSERT_TRUE(hl::window_facts(button, &f));
  EXPECT_FALSE(f.captured);
  ws::set_window_enabled(grid_, true);
  hl::post(button, mouse(ws::MsgKind::kButtonDown));
  hl::post(button, mouse(ws::MsgKind::kButtonUp));
  pump();
  EXPECT_EQ(PropertyInfoGetColor(row("COL")), 40u + 256u * 50u + 65536u * 60u);
  ASSERT_TRUE(hl::window_facts(button, &f));
  EXPECT_FALSE(f.captured);
}

// Each test runs in a process of its own: here no picker is defined.
TEST_F(PropSheetEditorWindows, AnUndefinedPickersErrorWaitsAtTheCatchPointAndIsRaisedOnceInCoreCode) {
  const std::uint32_t before = PropertyInfoGetColor(row("COL"));
  ps::PropertyEditor *e = current_colour_editor();
  ASSERT_NE(e, nullptr);
  const ws::WindowId b2 = e->control(ps::kCtlDropButton);
  hl::post(b2, mouse(ws::MsgKind::kButtonDown));
  hl::post(b2, mouse(ws::MsgKind::kButtonUp));
  int raised = 0;
  // The first error must leave pump() as an exception, and the remaining rounds show that it is
  // not raised a second time.
  for (int i = 0; i < 5; ++i) {
    try {
      pump();
    } catch (const jix::MessageUnwind &) {
      ++raised;
    }
  }
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(PropertyInfoGetColor(row("COL")), before);
  EXPECT_EQ(row("COL")->cell_state, CELL_CURRENT);
  // The exception must not take the editor down with it: the button still leads to its editor, the
  // row is current again and the colour is unchanged.
  EXPECT_NE(ps::PropertyEditorFromWindow(b2), nullptr);
}

TEST_F(PropSheetEditorWindows, ASymbolListNearTheBottomOpensAboveAndKeysMoveTheChoice) {
  ws::move_window(grid_, 100, hl::kScreenHeight - 60);
  PROPERTY_INFO *r = row("SYM");
  PropertyInfoSetSymbol(r, 3);
  ps::PropertyEditor *e = editor("SYM", CELL_SYMBOL, {0, 20, 160, 20});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ws::window_class(e->window()), "JIX_PropertyDrawComboClass");
  SetCellState(sheet(), r, CELL_EDITING);
  e->begin_edit();
  ASSERT_NE(e->popup(), 0u);
  int x = 0, y = 0, w = 0, h = 0, ex = 0, ey = 0;
  ws::client_origin(e->popup(), &x, &y);
  ws::client_size(e->popup(), &w, &h);
  ws::client_origin(e->window(), &ex, &ey);
  // The fill popup runs off the screen instead of moving, but a list opens upwards when there is
  // more room above, its bottom edge touching the top of the cell.
  EXPECT_EQ(y + h, ey);  // above the cell: more room there
  EXPECT_EQ(h, 88);      // 5.5 rows of 16
  hl::post(e->popup_control(ps::kCtlList), key_down(ws::kVkDown));
  pump();
  // The key stores the next symbol at once, 3 to 4; the event waits for Enter.
  EXPECT_EQ(PropertyInfoGetSymbol(r), 4);
  EXPECT_EQ(changes(), 0);
  hl::post(e->popup_control(ps::kCtlList), key_down(ws::kVkReturn));
  pump();
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(e->popup(), 0u);
  EXPECT_EQ(r->cell_state, CELL_CURRENT);
}

TEST_F(PropSheetEditorWindows, ACustomEditorHandsTheEditToTheProgram) {
  PROPERTY_INFO *r = row("UD");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cell_type, CELL_USERDEF);
  ps::PropertyEditor *e = editor("UD", CELL_USERDEF);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ws::window_class(e->window()), "JIX_PropertyCustomEditClass");
  SetCellState(sheet(), r, CELL_EDITING);
  // There is no popup here: starting the edit queues the change event and ends the editing state,
  // and the program does the rest.
  e->begin_edit();
  pump();
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(r->cell_state, CELL_CURRENT);
}

TEST_F(PropSheetEditorWindows, TheGridGoingTakesItsEditorsAndTheirPopupsWithoutTouchingTheRows) {
  PropertyInfoSetString(row("STR"), "one\ntwo");
  ps::PropertyEditor *e = editor("STR", CELL_STRING);
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), row("STR"), CELL_CURRENT);
  e->place(nullptr);
  const ws::WindowId button = e->control(ps::kCtlDropButton), edit = e->control(ps::kCtlEdit);
  hl::post(button, mouse(ws::MsgKind::kButtonDown));
  hl::post(button, mouse(ws::MsgKind::kButtonUp));
  pump();
  // The popup's id is kept because e cannot be asked once the grid has taken it along.
  const ws::WindowId popup = e->popup();
  ASSERT_NE(popup, 0u);
  const int before = changes();
  // The sheet's rows may be gone before its windows: nothing reads them now.
  row("STR")->editor = 12345;
  // The popup is owned by owner_, which stays, so it closes because its editor goes and not
  // because its owner does.
  ws::destroy_window(grid_);
  grid_ = 0;
  pump();
  EXPECT_FALSE(ws::window_exists(popup));
  EXPECT_EQ(ps::PropertyEditorFromWindow(edit), nullptr);
  EXPECT_EQ(ps::PropertyEditorFromWindow(popup), nullptr);
  EXPECT_EQ(changes(), before);
  // A made-up id that has to survive: an editor destroyed directly clears this field, but one that
  // goes with its grid must leave the row alone. It is reset afterwards so that nothing takes it
  // for a real window.
  EXPECT_EQ(row("STR")->editor, 12345u);
  row("STR")->editor = 0;
}

TEST_F(PropSheetEditorWindows, APressMovedIntoTheLineStyleListSelectsUnderThePointer) {
  PROPERTY_INFO *r = row("LS");
  PropertyInfoSetLinestyle(r, 0);
  ps::PropertyEditor *e = editor("LS", CELL_LINESTYLE);
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), r, CELL_EDITING);
  e->begin_edit();
  ASSERT_NE(e->popup(), 0u);
  int w = 0, h = 0;
  ws::client_size(e->popup_control(ps::kCtlList), &w, &h);
  // 7.5 rows would be 120 pixels, but the seven styles need 7 * 16 = 112, so the list shrinks to
  // its items.
  EXPECT_EQ(h, 112);  // all 7 styles (7.5 rows asked for), 16 each
  // A move without the button held does nothing.
  ws::Message m = mouse(ws::MsgKind::kMouseMove, 5, 3 * 16 + 4);
  hl::post(e->popup_control(ps::kCtlList), m);
  pump();
  EXPECT_NE(e->popup(), 0u);
  // With the button held it marks the item under the pointer; the release
  // over it chooses it.
  m.key_state = ws::kStateLeft;
  hl::post(e->popup_control(ps::kCtlList), m);
  pump();
  EXPECT_EQ(PropertyInfoGetLinestyle(r), 0);
  EXPECT_NE(e->popup(), 0u);
  // The point is y = 3 * 16 + 4 = 52, and 52 / 16 rounds down to 3, so the release chooses style
  // 3.
  ws::Message up = mouse(ws::MsgKind::kButtonUp, 5, 3 * 16 + 4);
  hl::post(e->popup_control(ps::kCtlList), up);
  pump();
  EXPECT_EQ(PropertyInfoGetLinestyle(r), 3);
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(e->popup(), 0u);
}

TEST_F(PropSheetEditorWindows, ASampleListLongerThanItsPopupScrollsByItsBar) {
  // The line styles all fit: no bar.
  ps::PropertyEditor *ls = editor("LS", CELL_LINESTYLE);
  ASSERT_NE(ls, nullptr);
  SetCellState(sheet(), row("LS"), CELL_EDITING);
  ls->begin_edit();
  ASSERT_NE(ls->popup(), 0u);
  EXPECT_EQ(ls->popup_control(ps::kCtlListBar), 0u);
  ps::DestroyPropertyEditor(ls);

  PROPERTY_INFO *r = row("SYM");
  PropertyInfoSetSymbol(r, 0);
  ps::PropertyEditor *e = editor("SYM", CELL_SYMBOL, {0, 20, 160, 20});
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), r, CELL_EDITING);
  e->begin_edit();
  ASSERT_NE(e->popup(), 0u);
  const ws::WindowId list = e->popup_control(ps::kCtlList), bar = e->popup_control(ps::kCtlListBar);
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(ws::parent_window(bar), list);
  int lw = 0, lh = 0, bx = 0, by = 0, lx = 0, ly = 0, bw = 0, bh = 0;
  ws::client_size(list, &lw, &lh);
  ws::client_size(bar, &bw, &bh);
  ws::client_origin(list, &lx, &ly);
  ws::client_origin(bar, &bx, &by);
  EXPECT_EQ(bw, JIX_WinGetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(bx - lx + bw, lw);  // at the right edge, the list's height
  EXPECT_EQ(bh, lh);
  const auto position = [bar] {
    ws::ScrollInfo s;
    ws::scroll_info(bar, ws::ScrollBar::kVertical, &s);
    return s;
  };
  // Positions 0 to 26 stand for 27 symbols. The page counts whole items, 88 / 16 = 5.5 giving 5,
  // so the last position that still fills the list is 26 - 5 + 1 = 22.
  EXPECT_EQ(position().max, 26);
  EXPECT_EQ(position().page, 5);  // 88 pixels of 16-pixel items
  EXPECT_EQ(position().pos, 0);
  struct Case {
    const char *name;
    int code, x;  // a bar action, or code -1: a wheel notch (x the delta), -2: a key
    int pos;
  };
  // The cases build on each other and their order matters: 0, 1, then a page of 5 to 6, thumb to
  // 10, 9, the end at 22, and back. In the last, five Down keys take the choice from 0 to 5;
  // positions 0 to 4 were in view, so the list scrolls by one.
  const Case cases[] = {
      {"line down", ws::kSbLineDown, 0, 1},
      {"page down", ws::kSbPageDown, 0, 6},
      {"thumb", ws::kSbThumbTrack, 10, 10},
      {"line up", ws::kSbLineUp, 0, 9},
      {"bottom", ws::kSbBottom, 0, 22},
      {"past the end", ws::kSbLineDown, 0, 22},
      {"wheel up", -1, 120, 21},
      {"top", ws::kSbTop, 0, 0},
      {"wheel at the top", -1, 120, 0},
      {"keys past the shown items", -2, ws::kVkDown, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.code == -1) {
      ws::Message m = message(ws::MsgKind::kWheel);
      m.wheel = c.x;
      hl::post(list, m);
    } else if (c.code == -2) {
      for (int i = 0; i < 5; ++i) hl::post(list, key_down(c.x));
    } else {
      ws::Message m = message(ws::MsgKind::kScroll);
      m.code = c.code;
      m.x = c.x;
      m.vertical = true;
      hl::post(bar, m);
    }
    pump();
    EXPECT_EQ(position().pos, c.pos);
  }
  // Scrolling by bar or wheel leaves the choice alone: it is still 0 when the keys begin, so five
  // of them give 5.
  EXPECT_EQ(PropertyInfoGetSymbol(r), 5);
  EXPECT_NE(e->popup(), 0u);
}

TEST_F(PropSheetEditorWindows, APressThatOpenedAListChoosesTheItemMarkedWhenReleasedInIt) {
  struct Case {
    const char *name;
    int cell_type;
    const char *identifier;
    int release_y;  // -1: outside the list
    int value;      // the value afterwards (the one before: 0; the last item marked: 2)
    int events;
    bool open;  // the popup still open
  };
  // In the first case the pointer is released at y = 20, over item 1, yet 2 is expected: an enum
  // list takes the item marked by the last move, not the one under the release. The line-style
  // release at y = 36 is over item 2 itself.
  const Case cases[] = {
      {"enum, inside", CELL_ENUMLIST, "CH", 16 + 4, 2, 1, false},
      {"enum, outside", CELL_ENUMLIST, "CH", -1, 0, 0, true},
      {"line style, inside", CELL_LINESTYLE, "LS", 2 * 16 + 4, 2, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PROPERTY_INFO *r = row(c.identifier);
    if (c.cell_type == CELL_ENUMLIST)
      PropertyInfoSetEnumIndex(r, 0);
    else
      PropertyInfoSetLinestyle(r, 0);
    const auto value = [&] {
      return c.cell_type == CELL_ENUMLIST ? PropertyInfoGetEnumIndex(r) : PropertyInfoGetLinestyle(r);
    };
    run("void = widget_event(b, /nowait)");
    while (var("b")->ev_head) run("void = widget_event(b, /nowait)");
    ps::PropertyEditor *e = editor(c.identifier, c.cell_type);
    ASSERT_NE(e, nullptr);
    SetCellState(sheet(), r, CELL_EDITING);
    // Must be set before begin_edit, which then captures the pointer for the list so that the
    // moves and the release of the same press reach it.
    hl::set_held(ws::kStateLeft);  // the press that began editing is held
    e->begin_edit();
    ASSERT_NE(e->popup(), 0u);
    const ws::WindowId list = e->popup_control(ps::kCtlList);
    hl::WindowFacts f;
    ASSERT_TRUE(hl::window_facts(list, &f));
    EXPECT_TRUE(f.captured);
    // The moves mark the item under the pointer; nothing is chosen yet.
    for (int y : {4, 16 + 4, 2 * 16 + 4}) {
      // The three points, y = 4, 20 and 36, fall on items 0, 1 and 2 in turn, so item 2 is the one
      // marked at the end.
      ws::Message m = message(ws::MsgKind::kMouseMove);
      m.x = 5;
      m.y = y;
      m.key_state = ws::kStateLeft;
      hl::post(list, m);
    }
    pump();
    EXPECT_EQ(value(), 0);
    EXPECT_EQ(changes(), 0);
    ASSERT_NE(e->popup(), 0u);
    if (c.cell_type == CELL_ENUMLIST) {
      EXPECT_EQ(ws::current_item(list), 2);
    }
    hl::set_held(0);
    ws::Message up = message(ws::MsgKind::kButtonUp);
    up.button = ws::kButtonLeft;
    // x = -10 is left of the list. The list receives this release because it holds the pointer; it
    // chooses nothing and the popup stays open for a further click.
    up.x = c.release_y < 0 ? -10 : 5;
    up.y = c.release_y < 0 ? 4 : c.release_y;
    hl::post(list, up);
    pump();
    EXPECT_EQ(value(), c.value);
    EXPECT_EQ(changes(), c.events);
    EXPECT_EQ(e->popup() != 0u, c.open);
    if (e->popup()) {
      ASSERT_TRUE(hl::window_facts(list, &f));
      // Though the popup stays open, the capture must end with the press, or the list would go on
      // taking the mouse from other windows.
      EXPECT_FALSE(f.captured);
    }
    ps::DestroyPropertyEditor(e);
  }
}

}  // namespace
