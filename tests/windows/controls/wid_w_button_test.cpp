// Button procedures on the headless window system, as tables of messages
// and the WIDGET_BUTTON events they give; menu-item positions, menu buttons
// and context menus.
#include <algorithm>
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/controls/wid_w_button.hpp"
#include "windows/controls/wid_w_nav.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Buttons);

using jixtest::WidgetWindowTest;
using Strings = std::vector<std::string>;

constexpr std::size_t kSelect = 12;

class Buttons : public WidgetWindowTest {
 protected:
  void TearDown() override {
    JIX_WinNotifyEnabled = 1;
    hl::popups().clear();
    WidgetWindowTest::TearDown();
  }
  static WIDGET_REC *w(const char *var) {
    return record(static_cast<JIX_ULONG>(number(std::string("print, ").append(var))));
  }
  static ws::Message mouse(ws::MsgKind kind, int button = ws::kButtonLeft) {
    ws::Message m = message(kind);
    m.button = button;
    return m;
  }
  static ws::Message press() { return mouse(ws::MsgKind::kButtonDown); }
  static ws::Message release() { return mouse(ws::MsgKind::kButtonUp); }
  static ws::Message click() { return message(ws::MsgKind::kClick); }
  static ws::Message key(int vkey) {
    ws::Message m = message(ws::MsgKind::kKeyDown);
    m.vkey = vkey;
    return m;
  }
  // The button events queued on the top-level base: "name SELECT" each.
  static Strings selects(WIDGET_REC *tlb, std::initializer_list<const char *> names) {
    Strings out;
    for (const WIDGET_EVENT_NODE *n = tlb->ev_head; n; n = n->next) {
      std::string name = "?";
      for (const char *v : names)
        if (w(v) == n->widget) name = v;
      out.push_back(name + " " + std::to_string(field(n, kSelect, 4)));
    }
    return out;
  }
  // Delivers the messages to the variables' windows, in order, and gives
  // the events that came of them.
  Strings after(WIDGET_REC *tlb, const std::vector<std::pair<const char *, ws::Message>> &messages,
                std::initializer_list<const char *> names) {
    run("widget_control, b, /clear_events");
    for (const auto &[var, m] : messages) send(w(var)->top_window, m);
    return selects(tlb, names);
  }
};

TEST_F(Buttons, PushButtonsReportClicksOrPressesAndReleases) {
  run("b = widget_base(/row) & p = widget_button(b, value='p') & "
      "e = widget_button(b, value='e', /pushbutton_events)");
  WIDGET_REC *b = w("b");
  realize(b);
  const auto names = {"p", "e"};
  const struct {
    const char *name;
    std::vector<std::pair<const char *, ws::Message>> messages;
    Strings events;
  } cases[] = {
      {"a click", {{"p", press()}, {"p", release()}, {"p", click()}}, {"p 1"}},
      {"with push-button events", {{"e", press()}, {"e", release()}, {"e", click()}}, {"e 1", "e 0"}},
      {"the release after a double click", {{"p", mouse(ws::MsgKind::kDoubleClick)}, {"p", release()}}, {"p 1"}},
      {"a double click with push-button events",
       {{"e", mouse(ws::MsgKind::kDoubleClick)}, {"e", release()}},
       {"e 1", "e 0"}},
      {"Space with push-button events", {{"e", key(ws::kVkSpace)}}, {"e 1", "e 0"}},
      {"Space without", {{"p", key(ws::kVkSpace)}}, {}},
      {"the right button", {{"p", mouse(ws::MsgKind::kButtonDown, ws::kButtonRight)}}, {}},
  };
  for (const auto &c : cases) EXPECT_EQ(after(b, c.messages, names), c.events) << c.name;
  EXPECT_FALSE(w("p")->xflags & WA_BUTTON_DBLCLK);  // the release ended it
  // Changes the layer makes itself report nothing.
  run("widget_control, b, /clear_events");
  JIX_WinNotifyEnabled = 0;
  send(w("p")->top_window, click());
  send(w("e")->top_window, key(ws::kVkSpace));
  JIX_WinNotifyEnabled = 1;
  EXPECT_TRUE(selects(b, names).empty());
}

TEST_F(Buttons, ExclusiveAndNonExclusiveToggles) {
  run("b = widget_base(/row) & x = widget_base(b, /exclusive, /column) & r1 = widget_button(x, value='1') & "
      "r2 = widget_button(x, value='2') & r3 = widget_button(x, value='3', /no_release) & "
      "n = widget_base(b, /nonexclusive) & c1 = widget_button(n, value='c1') & "
      "c2 = widget_button(n, value='c2', /no_release)");
  WIDGET_REC *b = w("b");
  realize(b);
  const auto names = {"r1", "r2", "r3", "c1", "c2"};
  const struct {
    const char *name;
    const char *var;
    Strings events;
  } steps[] = {
      {"the first selection", "r1", {"r1 1"}},
      {"the selected button again", "r1", {}},
      {"another button", "r2", {"r1 0", "r2 1"}},
      {"into one without release", "r3", {"r2 0", "r3 1"}},
      {"out of one without release", "r1", {"r1 1"}},
      {"a check box set", "c1", {"c1 1"}},
      {"and cleared", "c1", {"c1 0"}},
      {"one without release set", "c2", {"c2 1"}},
      {"and cleared quietly", "c2", {}},
  };
  // A deselection is reported on the button that lost it, before the
  // selection.
  for (const auto &s : steps) EXPECT_EQ(after(b, {{s.var, click()}}, names), s.events) << s.name;
  EXPECT_TRUE(w("r1")->xflags & WA_BUTTON_SET);
  EXPECT_FALSE(w("r3")->xflags & WA_BUTTON_SET);
  // Only the checked button of the exclusive base is a tab stop.
  EXPECT_EQ(w("r1")->tab_mode, kTabIn | kTabOut);
  EXPECT_EQ(w("r2")->tab_mode, 0);
  // The arrow keys move between its buttons, wrapping.
  ws::set_focus(w("r1")->client_window);
  send(w("r1")->top_window, key(ws::kVkUp));
  EXPECT_EQ(ws::focus_window(), w("r3")->client_window);
  send(w("r3")->top_window, key(ws::kVkDown));
  EXPECT_EQ(ws::focus_window(), w("r1")->client_window);
}

TEST_F(Buttons, ContextEventsTrackingAndTestGuiEscape) {
  run("b = widget_base(/test_gui) & p = widget_button(b, value='p', /context_events, /tracking_events)");
  WIDGET_REC *b = w("b");
  realize(b);
  ws::Message right = mouse(ws::MsgKind::kButtonUp, ws::kButtonRight);
  right.x = 5;
  right.y = 6;
  send(w("p")->top_window, right);
  send(w("p")->top_window, message(ws::MsgKind::kMouseMove));
  // The context event and the tracking event (before the release when the
  // pointer came into the button with it).
  Strings got = queued(b);
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got, (Strings{"3 2", "6 2"}));
  send(w("p")->top_window, key(ws::kVkEscape));
  EXPECT_EQ(record(1), nullptr);
}

TEST_F(Buttons, MenuItemPositionsCountTheSeparators) {
  run("b = widget_base(mbar=mb) & f = widget_button(mb, value='File', /menu) & "
      "a = widget_button(f, value='a', /separator) & s = widget_button(f, value='s', /separator) & "
      "c = widget_button(f, value='c') & d = widget_button(f, value='d', /separator)");
  const struct {
    const char *var;
    int position;
    bool separator;
  } cases[] = {{"a", 0, false}, {"s", 2, true}, {"c", 3, false}, {"d", 5, true}};
  for (const auto &c : cases) {
    bool separator = false;
    EXPECT_EQ(JIX_WinMenuItemPosition(w(c.var), &separator), c.position) << c.var;
    EXPECT_EQ(separator, c.separator) << c.var;
  }
  // The items the menu shows: the first child's separator has no item.
  const std::vector<ws::MenuItem> items = JIX_WinBuildMenuItems(w("f"));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(items[0].separator);
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(items[2].text, "c");
  EXPECT_EQ(items[3].command, JIX_WinMenuCommand(w("d")));
  EXPECT_GE(items[0].command, kFirstMenuCommand);
  for (const char *v : {"a", "s", "c", "d"}) w(v)->top_window = 0;  // no windows behind the identifiers
}

TEST_F(Buttons, AContextMenuReportsTheChosenEntryAndNothingWhenClosed) {
  run("b = widget_base(xoffset=100, yoffset=50) & d = widget_draw(b, xsize=100, ysize=100) & "
      "cm = widget_base(b, /context_menu) & one = widget_button(cm, value='One') & "
      "sub = widget_button(cm, value='More', /menu) & two = widget_button(sub, value='Two')");
  WIDGET_REC *b = w("b");
  realize(b);
  hl::answer_popup(0);
  JIX_WSI_DisplayContextMenu(w("d"), 10, 20, w("cm"));
  EXPECT_TRUE(queued(b).empty());
  ASSERT_EQ(hl::popups().size(), 1u);
  const hl::PopupFacts &shown = hl::popups()[0];
  int ox = 0, oy = 0;
  ws::client_origin(w("d")->client_window, &ox, &oy);
  EXPECT_EQ(shown.x, ox + 10);
  EXPECT_EQ(shown.y, oy + 20);
  ASSERT_EQ(shown.items.size(), 2u);
  EXPECT_EQ(shown.items[0].text, "One");
  ASSERT_EQ(shown.items[1].submenu.size(), 1u);
  hl::answer_popup(JIX_WinMenuCommand(w("two")));
  jix::wsi().DisplayContextMenu(w("d"), 0, 0, w("cm"));
  ASSERT_EQ(queued(b), (Strings{"0 " + std::to_string(w("two")->id)}));
  EXPECT_EQ(field(b->ev_tail, kSelect, 4), 1);
  for (const char *v : {"one", "two"}) w(v)->top_window = 0;
}

TEST_F(Buttons, AMenuButtonPopsUpItsMenu) {
  run("b = widget_base() & m = widget_button(b, value='Tools', /menu) & t = widget_button(m, value='Tool')");
  WIDGET_REC *b = w("b");
  realize(b);
  const std::vector<ws::MenuItem> items = JIX_WinBuildMenuItems(w("m"));
  hl::answer_popup(items[0].command);
  send(w("m")->top_window, press());
  ASSERT_EQ(queued(b), (Strings{"0 " + std::to_string(w("t")->id)}));
  ASSERT_EQ(hl::popups().size(), 1u);
  EXPECT_EQ(hl::popups()[0].owner, w("m")->top_window);
  w("t")->top_window = 0;
}

}  // namespace
