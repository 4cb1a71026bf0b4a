// The procedures of sliders, texts, lists, droplists, comboboxes and labels
// on the headless window system: tables of messages posted to a realized
// widget's window and the events WIDGET_EVENT then returns.
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Controls);

using jixtest::WidgetWindowTest;
using Strings = std::vector<std::string>;
using K = ws::MsgKind;

class Controls : public WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    JIX_WinNotifyEnabled = 1;
  }
  // Makes and realizes the widgets; the window of the variable's widget.
  ws::WindowId make(const char *statements, const char *var) {
    EXPECT_EQ(code_of(statements), 0) << statements;
    realize(WidgetWindowTest::var("b"));
    WIDGET_REC *w = this->var(var);
    return w ? w->top_window : ws::kNoWindow;
  }
  static Strings events() { return jixtest::taken_events(run); }
  static ws::Message key(K kind, int vkey) {
    ws::Message m = message(kind);
    m.vkey = vkey;
    return m;
  }
  static ws::Message character(std::uint32_t ch, std::string text = {}) {
    ws::Message m = message(K::kChar);
    m.ch = ch;
    m.text = std::move(text);
    return m;
  }
  static ws::Message scroll(int code, int position = 0) {
    ws::Message m = message(K::kScroll);
    m.code = code;
    m.x = position;
    return m;
  }
  static ws::Message mouse(K kind, int x, int y = 5, int button = ws::kButtonLeft) {
    ws::Message m = message(kind);
    m.x = x;
    m.y = y;
    m.button = button;
    return m;
  }
  static ws::Message selection(K kind, int index) {
    ws::Message m = message(kind);
    m.index = index;
    return m;
  }
  // The VALUE and DRAG of the slider events the messages queue, as queued.
  Strings posted(ws::WindowId window, const std::vector<ws::Message> &messages) {
    run("widget_control, b, /clear_events");
    for (const ws::Message &m : messages) send(window, m);
    Strings out;
    for (const WIDGET_EVENT_NODE *n = var("b")->ev_head; n; n = n->next)
      out.push_back(std::to_string(field(n, 12, 4)) + " " + std::to_string(field(n, 16, 2)));
    return out;
  }
  // Sends the messages in order and gives the events that came of them.
  static Strings after(ws::WindowId window, const std::vector<ws::Message> &messages) {
    for (const ws::Message &m : messages) send(window, m);
    return events();
  }
};

// ---- Sliders -------------------------------------------------------------------------

TEST_F(Controls, SliderStepsPagesAndKeys) {
  const struct {
    const char *name;
    const char *slider;
    std::vector<ws::Message> messages;
    Strings events;
  } cases[] = {
      {"a page of 0 to 100", "minimum=0, maximum=100", {scroll(ws::kSbPageDown)}, {"WIDGET_SLIDER 10 0"}},
      {"a page of 0 to 15", "minimum=0, maximum=15", {scroll(ws::kSbPageDown)}, {"WIDGET_SLIDER 1 0"}},
      {"a line by SCROLL", "minimum=0, maximum=100, scroll=7", {scroll(ws::kSbLineDown)}, {"WIDGET_SLIDER 7 0"}},
      {"lines stop at the maximum",
       "minimum=0, maximum=100, value=98, scroll=5",
       {scroll(ws::kSbLineDown), scroll(ws::kSbLineDown)},
       {"WIDGET_SLIDER 100 0"}},
      {"and at the minimum",
       "minimum=-3, maximum=100, value=-1, scroll=5",
       {scroll(ws::kSbLineUp)},
       {"WIDGET_SLIDER -3 0"}},
      {"the end of a scroll changes nothing", "maximum=100, value=50", {scroll(ws::kSbEndScroll)}, {}},
      {"Right and Up move right",
       "maximum=100, value=50",
       {key(K::kKeyDown, ws::kVkRight), key(K::kKeyDown, ws::kVkUp)},
       {"WIDGET_SLIDER 51 0", "WIDGET_SLIDER 52 0"}},
      {"Left and Down move left",
       "maximum=100, value=50",
       {key(K::kKeyDown, ws::kVkLeft), key(K::kKeyDown, ws::kVkDown)},
       {"WIDGET_SLIDER 49 0", "WIDGET_SLIDER 48 0"}},
      {"Page Up raises the value",
       "maximum=100, value=50",
       {key(K::kKeyDown, ws::kVkPrior)},
       {"WIDGET_SLIDER 60 0"}},
      {"Home and End, reported also when unchanged",
       "minimum=5, maximum=100, value=5",
       {key(K::kKeyDown, ws::kVkHome), key(K::kKeyDown, ws::kVkEnd)},
       {"WIDGET_SLIDER 5 0", "WIDGET_SLIDER 100 0"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ws::WindowId s =
        make(("b = widget_base() & s = widget_slider(b, " + std::string(c.slider) + ")").c_str(), "s");
    ASSERT_NE(s, ws::kNoWindow);
    EXPECT_EQ(after(s, c.messages), c.events);
    run("widget_control, /reset");
  }
}

TEST_F(Controls, AVerticalSliderKeepsItsMaximumAtTheTop) {
  const ws::WindowId s = make("b = widget_base() & s = widget_slider(b, /vertical, maximum=20, value=10)", "s");
  WIDGET_REC *w = var("s");
  EXPECT_FALSE(SliderIsHorizontal(s));
  // As the realization holds them: the top end is the maximum. Up, Page Up
  // and Right (Left and Right exchanged) go toward it.
  w->native.slider.bar_start = 20;
  w->native.slider.bar_end = 0;
  EXPECT_EQ(after(s, {key(K::kKeyDown, ws::kVkUp), key(K::kKeyDown, ws::kVkPrior), key(K::kKeyDown, ws::kVkRight)}),
            (Strings{"WIDGET_SLIDER 11 0", "WIDGET_SLIDER 13 0", "WIDGET_SLIDER 14 0"}));
  EXPECT_EQ(after(s, {key(K::kKeyDown, ws::kVkHome)}), (Strings{"WIDGET_SLIDER 0 0"}));
  EXPECT_EQ(run("widget_control, s, get_value=v & print, v"), "           0\n");
  EXPECT_EQ(after(s, {key(K::kKeyDown, ws::kVkEnd)}), (Strings{"WIDGET_SLIDER 20 0"}));
  // The thumb's positions count from the top.
  EXPECT_EQ(after(s, {scroll(ws::kSbThumbPosition, 2500)}), (Strings{"WIDGET_SLIDER 15 0"}));
}

TEST_F(Controls, ADragWithoutDragReportsOnceAtItsEnd) {
  const ws::WindowId s = make("b = widget_base() & s = widget_slider(b, maximum=100)", "s");
  EXPECT_EQ(after(s, {scroll(ws::kSbThumbTrack, 2000), scroll(ws::kSbThumbTrack, 5000),
                      scroll(ws::kSbThumbPosition, 5000), scroll(ws::kSbEndScroll, 5000)}),
            (Strings{"WIDGET_SLIDER 50 0"}));
  EXPECT_EQ(run("widget_control, s, get_value=v & print, v"), "          50\n");
  // Dropped where it was: nothing.
  EXPECT_EQ(after(s, {scroll(ws::kSbThumbTrack, 5000), scroll(ws::kSbThumbPosition, 5000)}), Strings{});
  // The thumb shows the value the program sets.
  run("widget_control, s, set_value=25");
  ws::ScrollInfo bar;
  ASSERT_TRUE(ws::scroll_info(s, ws::ScrollBar::kHorizontal, &bar));
  EXPECT_EQ(bar.pos, 2500);
  EXPECT_EQ(bar.max, 10000);
}

TEST_F(Controls, ADragSliderDragsItsThumbAndReportsEveryChange) {
  const ws::WindowId s = make("b = widget_base() & s = widget_slider(b, maximum=100, /drag)", "s");
  int width = 0, height = 0;
  ws::client_size(s, &width, &height);
  const SliderGeometry g = SliderThumbGeometry(s);
  const int arrow = ws::style_metric(ws::StyleMetric::kScrollBarExtent);
  ASSERT_EQ(g.thumb_start, arrow);  // at the minimum
  ASSERT_EQ(g.thumb_end - g.thumb_start, 10);
  // A press beside the thumb is the bar's.
  EXPECT_EQ(after(s, {mouse(K::kButtonDown, width / 2), mouse(K::kMouseMove, width / 2 + 5),
                      mouse(K::kButtonUp, width / 2 + 5)}),
            Strings{});
  // The pointer halfway along the track puts the thumb at the middle.
  const int track = width - 2 * arrow - 10;
  const int grab_x = g.thumb_start + 4, half = grab_x + track / 2;
  EXPECT_EQ(posted(s, {mouse(K::kButtonDown, grab_x), mouse(K::kMouseMove, half), mouse(K::kMouseMove, half),
                       mouse(K::kButtonUp, half)}),
            (Strings{"50 1", "50 0"}));
  EXPECT_EQ(ws::focus_window(), s);
  // Thumb tracking of the bar itself: each changed position with DRAG 1,
  // the end also unchanged.
  EXPECT_EQ(posted(s, {scroll(ws::kSbThumbTrack, 6000), scroll(ws::kSbThumbTrack, 7000),
                       scroll(ws::kSbThumbTrack, 7000), scroll(ws::kSbThumbPosition, 7000)}),
            (Strings{"60 1", "70 1", "70 0"}));
  // WIDGET_EVENT takes the newest of a DRAG slider's events.
  EXPECT_EQ(after(s, {scroll(ws::kSbThumbTrack, 8000), scroll(ws::kSbThumbPosition, 8000)}),
            (Strings{"WIDGET_SLIDER 80 0"}));
}

// ---- Texts ------------------------------------------------------------------------------

TEST_F(Controls, TextEventsDescribeEachChangeBeforeItIsMade) {
  const struct {
    const char *name;
    const char *text;
    const char *value;
    int start, end;
    std::vector<ws::Message> messages;
    Strings events;
  } cases[] = {
      {"typing over a selection",
       "/all_events",
       "abcdefg",
       3,
       5,
       {character('x')},
       {"WIDGET_TEXT_DEL 2 3 2", "WIDGET_TEXT_CH 0 4 120"}},
      {"typing at the caret", "/all_events", "ab", 1, 1, {character('z')}, {"WIDGET_TEXT_CH 0 2 122"}},
      {"without ALL_EVENTS", "/editable", "ab", 1, 1, {character('z')}, {}},
      {"Backspace at 0", "/all_events", "ab", 0, 0, {character(ws::kVkBack)}, {}},
      {"Backspace after a character",
       "/all_events",
       "ab",
       2,
       2,
       {character(ws::kVkBack)},
       {"WIDGET_TEXT_DEL 2 1 1"}},
      {"Backspace over a selection",
       "/all_events",
       "abc",
       0,
       2,
       {character(ws::kVkBack)},
       {"WIDGET_TEXT_DEL 2 0 2"}},
      {"Delete at the end", "/all_events", "ab", 2, 2, {key(K::kKeyDown, ws::kVkDelete)}, {}},
      {"Delete before a character",
       "/all_events",
       "ab",
       0,
       0,
       {key(K::kKeyDown, ws::kVkDelete)},
       {"WIDGET_TEXT_DEL 2 0 1"}},
      {"Return in an editable line",
       "/editable",
       "abc",
       2,
       2,
       {character(ws::kVkReturn)},
       {"WIDGET_TEXT_CH 0 2 10"}},
      {"Return in an editable multi-line text",
       "/editable, ysize=3",
       "abc",
       2,
       2,
       {character(ws::kVkReturn)},
       {"WIDGET_TEXT_CH 0 4 10"}},
      {"Return in a text that is not editable", "", "abc", 2, 2, {character(ws::kVkReturn)}, {}},
      {"a paste", "/all_events", "ab", 1, 1, {character(22, "xyz")}, {"WIDGET_TEXT_STR 1 4 xyz"}},
      {"a paste over a selection",
       "/all_events",
       "abcd",
       1,
       3,
       {character(22, "Q")},
       {"WIDGET_TEXT_DEL 2 1 2", "WIDGET_TEXT_STR 1 2 Q"}},
      {"an empty clipboard", "/all_events", "ab", 1, 1, {character(22)}, {}},
      {"a cut", "/all_events", "abcd", 1, 3, {character(24)}, {"WIDGET_TEXT_DEL 2 1 2"}},
      {"a copy", "/all_events", "abcd", 1, 3, {character(3)}, {}},
      {"select all", "/all_events", "abcd", 1, 1, {character(1)}, {"WIDGET_TEXT_SEL 3 0 4"}},
      {"a SEL on every release",
       "/all_events",
       "abcd",
       1,
       2,
       {mouse(K::kButtonUp, 3), mouse(K::kButtonUp, 3)},
       {"WIDGET_TEXT_SEL 3 1 1", "WIDGET_TEXT_SEL 3 1 1"}},
      {"arrow keys report changed selections only",
       "/all_events",
       "abcd",
       2,
       2,
       {key(K::kKeyUp, ws::kVkLeft), key(K::kKeyUp, ws::kVkLeft), key(K::kKeyUp, 'A')},
       {"WIDGET_TEXT_SEL 3 2 0"}},
      {"offsets count bytes",
       "/all_events",
       "\xC3\xA9\xE4\xB8\xAD"
       "x",
       2,
       2,
       {character('y')},
       {"WIDGET_TEXT_CH 0 6 121"}},
      {"and a line break once",
       "/all_events, ysize=2",
       "ab\r\ncd",
       4,
       4,
       {character(ws::kVkBack)},
       {"WIDGET_TEXT_DEL 2 3 1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ws::WindowId t = make(
        ("b = widget_base() & t = widget_text(b" + std::string(c.text[0] ? ", " : "") + c.text + ")").c_str(), "t");
    ASSERT_NE(t, ws::kNoWindow);
    ws::set_control_text(t, c.value);
    ws::set_text_selection(t, c.start, c.end);
    EXPECT_EQ(after(t, c.messages), c.events);
    run("widget_control, /reset");
  }
}

TEST_F(Controls, ReturnInASingleLineNeverReachesTheControl) {
  const ws::WindowId single = make(
      "b = widget_base() & t = widget_text(b, /editable) & "
      "m = widget_text(b, /editable, ysize=4)",
      "t");
  const ws::WindowId multi = var("m")->top_window;
  ws::Message enter = character(ws::kVkReturn);
  enter.window = single;
  EXPECT_EQ(TextWndProc(single, enter), 0);
  enter.window = multi;
  EXPECT_NE(TextWndProc(multi, enter), 0);
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(Controls, TextFocusAndTracking) {
  const ws::WindowId t = make("b = widget_base() & t = widget_text(b, /kbrd_focus_events, /tracking_events)", "t");
  EXPECT_EQ(after(t, {message(K::kFocusIn), message(K::kFocusOut), mouse(K::kMouseMove, 2)}),
            (Strings{"WIDGET_KBRD_FOCUS 1", "WIDGET_KBRD_FOCUS 0", "WIDGET_TRACKING 1"}));
}

// ---- Lists, droplists, comboboxes, labels -------------------------------------------------

TEST_F(Controls, ListsReportSelectionsAndDoubleClicks) {
  const ws::WindowId l = make("b = widget_base() & l = widget_list(b, value=['a','b','c'])", "l");
  // A double click on an item not selected: its selection, then the double
  // click; on the selected item only the double click.
  ws::set_current_item(l, 1);
  EXPECT_EQ(after(l, {selection(K::kSelChange, 1), mouse(K::kDoubleClick, 2)}),
            (Strings{"WIDGET_LIST 1 1", "WIDGET_LIST 1 2"}));
  EXPECT_EQ(after(l, {mouse(K::kDoubleClick, 2)}), (Strings{"WIDGET_LIST 1 2"}));
  ws::set_current_item(l, -1);
  EXPECT_EQ(after(l, {mouse(K::kDoubleClick, 2), selection(K::kSelChange, -1)}), Strings{});
}

TEST_F(Controls, DroplistsReportTheChosenItem) {
  const ws::WindowId d = make("b = widget_base() & d = widget_droplist(b, value=['x','y'])", "d");
  EXPECT_EQ(after(d, {selection(K::kSelChange, 1), selection(K::kSelChange, -1)}), (Strings{"WIDGET_DROPLIST 1"}));
}

TEST_F(Controls, ComboboxListsReportAtCloseUpOrEveryItemWithListEvents) {
  const struct {
    const char *name;
    const char *keywords;
    Strings events;
  } cases[] = {
      {"without LIST_EVENTS", "", {"WIDGET_COMBOBOX 2 c"}},
      {"with LIST_EVENTS", ", /list_events", {"WIDGET_COMBOBOX 1 b", "WIDGET_COMBOBOX 2 c", "WIDGET_COMBOBOX 3 d"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ws::WindowId box =
        make(("b = widget_base() & c = widget_combobox(b, value=['a','b','c','d']" + std::string(c.keywords) + ")")
                 .c_str(),
             "c");
    ws::set_current_item(box, 2);
    EXPECT_EQ(after(box, {message(K::kDropDown), selection(K::kSelChange, 1), selection(K::kSelChange, 2),
                          selection(K::kSelChange, 3), message(K::kCloseUp)}),
              c.events);
    run("widget_control, /reset");
  }
}

TEST_F(Controls, TheSameComboboxItemIsReportedAgainOnlyAfterADropDown) {
  const ws::WindowId box = make("b = widget_base() & c = widget_combobox(b, value=['a','b','c'])", "c");
  EXPECT_EQ(after(box, {selection(K::kSelChange, 1), selection(K::kSelChange, 1)}),
            (Strings{"WIDGET_COMBOBOX 1 b"}));
  ws::set_current_item(box, 1);
  EXPECT_EQ(after(box, {message(K::kDropDown), message(K::kCloseUp)}), (Strings{"WIDGET_COMBOBOX 1 b"}));
}

TEST_F(Controls, TypedComboboxTextIsReportedOnReturnAndWhenTheFocusLeaves) {
  const ws::WindowId box = make("b = widget_base() & c = widget_combobox(b, value=['a','b'], /editable)", "c");
  ws::set_control_text(box, "abc");
  EXPECT_EQ(after(box, {character('a'), character('b'), character('c'), key(K::kKeyDown, ws::kVkReturn)}),
            (Strings{"WIDGET_COMBOBOX -1 abc"}));
  ws::Message enter = character(ws::kVkReturn);
  EXPECT_EQ(ComboboxWndProc(box, enter), 0);  // the edit field never sees it
  // Typed, then left: reported once, as the focus goes.
  ws::set_control_text(box, "xy");
  EXPECT_EQ(after(box, {character('x'), message(K::kFocusOut), message(K::kFocusOut)}),
            (Strings{"WIDGET_COMBOBOX -1 xy"}));
  // Nothing typed: the focus goes quietly.
  EXPECT_EQ(after(box, {message(K::kFocusIn), message(K::kFocusOut)}), Strings{});
}

TEST_F(Controls, LabelsTrackThePointerAndReportContextClicks) {
  const ws::WindowId l = make("b = widget_base() & l = widget_label(b, value='x', /tracking_events)", "l");
  var("l")->options |= WOPT_CONTEXT_EVENTS;  // no keyword of a label sets it
  EXPECT_EQ(after(l, {mouse(K::kMouseMove, 1), mouse(K::kButtonUp, 3, 4, ws::kButtonRight)}),
            (Strings{"WIDGET_TRACKING 1", "WIDGET_CONTEXT 3 4 0 0"}));
}

TEST_F(Controls, TheControlsTakePartInTabNavigationAndTestGuiEscape) {
  const ws::WindowId s = make(
      "b = widget_base(/test_gui, tab_mode=1) & s = widget_slider(b, tab_mode=1) & "
      "t = widget_text(b, tab_mode=1) & l = widget_list(b, value=['a'], tab_mode=1) & "
      "d = widget_droplist(b, value=['a'], tab_mode=1)",
      "s");
  const ws::WindowId t = var("t")->top_window, l = var("l")->top_window, d = var("d")->top_window;
  ws::set_focus(s);
  send(s, key(K::kKeyDown, ws::kVkTab));
  EXPECT_EQ(ws::focus_window(), t);
  send(t, character(ws::kVkTab));
  EXPECT_EQ(ws::focus_window(), l);
  send(l, key(K::kKeyDown, ws::kVkTab));
  EXPECT_EQ(ws::focus_window(), d);
  send(d, key(K::kKeyDown, ws::kVkEscape));
  EXPECT_EQ(record(1), nullptr);
}

}  // namespace
