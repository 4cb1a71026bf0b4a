// Drops from other programs on the headless back end: draw and tree widgets
// with DROP_EVENTS become drop targets (at creation and through
// WIDGET_CONTROL), WIDGET_INFO's DRAG_TYPES and DRAG_DATA read the last
// drag's offer by clipboard-format names, a drop queues WIDGET_DROP (on a
// draw widget with Y from the bottom, on a tree on the node under the
// point), and widgets that take no outside drops answer nothing.
#include <string>
#include <vector>

#include "widgets/widget_fixture.hpp"
#include "windows/tree/w_dragdrop.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/layer/winsys_drop.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(DragDrop);
JIX_TEST_SUITE_IN_OWN_PROCESS(DragDropWithoutDisplay);
JIX_TEST_SUITE_IN_OWN_PROCESS(DragDropNames);

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

const std::vector<ws::ClipboardItem> kTwoFiles = {
    {"text/uri-list", "# dragged\r\nfile:///tmp/a%20b.txt\r\nfile://localhost/tmp/c.dat\r\nhttp://x/y\r\n"},
    {"application/x-jix-test", std::string("\x01\x02\x00\x7f", 4)},
};

class DragDrop : public jixtest::WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    run("b = widget_base(/column)");
  }
  static ws::WindowId window(const char *variable) { return JIX_WinWidgetDragWindow(var(variable)); }
  static std::string print(const std::string &expr) {
    std::string out = run(("print, " + expr).c_str());
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out.substr(std::min(out.find_first_not_of(' '), out.size()));
  }
};

TEST_F(DragDrop, FilesDraggedOverADrawWidgetAreNamedAndReadByFormat) {
  run("d = widget_draw(b, xsize=100, ysize=80, drop_events=2) & widget_control, b, /realize");
  const ws::WindowId w = window("d");
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(hl::is_drop_target(w));
  EXPECT_EQ(hl::drag(w, ws::DragStep::kEnter, 10, 10, kTwoFiles), 1);
  EXPECT_EQ(hl::drag(w, ws::DragStep::kOver, 12, 12), 1);
  EXPECT_EQ(print("widget_info(d, /drag_types)"), "CF_HDROP application/x-jix-test");
  EXPECT_EQ(print("n_elements(widget_info(d, drag_data='CF_HDROP'))"), "2");
  EXPECT_EQ(print("(widget_info(d, drag_data='CF_HDROP'))[0]"), "/tmp/a b.txt");
  EXPECT_EQ(print("(widget_info(d, drag_data='CF_HDROP'))[1]"), "/tmp/c.dat");
  // Names are compared exactly; no text was offered.
  for (const char *name : {"CF_TEXT", "cf_hdrop", "ESRI Names", "text/uri-list"})
    EXPECT_EQ(print(std::string("widget_info(d, drag_data='") + name + "')"), "-1") << name;
  EXPECT_EQ(print("size(widget_info(d, drag_data='application/x-jix-test'), /type)"), "1");
  EXPECT_EQ(print("fix(widget_info(d, drag_data='application/x-jix-test'))"), "1       2       0     127");
}

TEST_F(DragDrop, TextIsCfTextAndADropQueuesWidgetDropInDrawCoordinates) {
  run("d = widget_draw(b, xsize=100, ysize=80, drop_events=3) & widget_control, b, /realize");
  const ws::WindowId w = window("d");
  int ox = 0, oy = 0;
  ws::client_origin(w, &ox, &oy);
  ASSERT_EQ(hl::drag(w, ws::DragStep::kEnter, ox + 5, oy + 6, {{"text/plain", "hello there"}}), 1);
  EXPECT_EQ(print("widget_info(d, /drag_types)"), "CF_TEXT");
  EXPECT_EQ(print("widget_info(d, drag_data='CF_TEXT')"), "hello there");
  EXPECT_EQ(print("widget_info(d, drag_data='CF_HDROP')"), "-1");
  EXPECT_EQ(hl::drag(w, ws::DragStep::kDrop, ox + 7, oy + 9, {}, ws::kStateShift), 1);
  const std::vector<std::string> events = jixtest::taken_events(run);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "WIDGET_DROP 0 1 7 70 1");  // y from the bottom
  // The offer stays readable after the drop, until the next drag.
  EXPECT_EQ(print("widget_info(d, drag_data='CF_TEXT')"), "hello there");
}

TEST_F(DragDrop, OnlyOutsideDropsAreWelcomedAndTurningThemOffEndsTheTarget) {
  run("d = widget_draw(b, xsize=50, ysize=50, drop_events=1) & widget_control, b, /realize");
  const ws::WindowId w = window("d");
  // Drops of trees only: never registered with the window system.
  EXPECT_FALSE(hl::is_drop_target(w));
  EXPECT_EQ(hl::drag(w, ws::DragStep::kEnter, 1, 1, kTwoFiles), -1);
  run("widget_control, d, set_drop_events=2");
  EXPECT_TRUE(hl::is_drop_target(w));
  EXPECT_NE(var("d")->state & WSTATE_DROP_TARGET, 0u);
  EXPECT_EQ(hl::drag(w, ws::DragStep::kEnter, 1, 1, kTwoFiles), 1);
  run("widget_control, d, set_drop_events=0");
  EXPECT_FALSE(hl::is_drop_target(w));
  EXPECT_EQ(var("d")->state & WSTATE_DROP_TARGET, 0u);
  EXPECT_TRUE(jixtest::taken_events(run).empty());
}

TEST_F(DragDrop, ADropOnATreeLandsOnTheNodeUnderItAndAListHasNoDragWindow) {
  run("t = widget_tree(b, drop_events=2) & a = widget_tree(t, value='a') & f = widget_tree(t, value='f', /folder) & "
      "c = widget_tree(t, value='c') & l = widget_list(b, value=['a']) & widget_control, b, /realize");
  const ws::WindowId w = window("t");
  ASSERT_NE(w, 0u);
  EXPECT_EQ(window("a"), w);
  EXPECT_EQ(hl::drag(w, ws::DragStep::kEnter, 1, 1, kTwoFiles), 1);
  EXPECT_EQ(print("widget_info(a, /drag_types)"), "CF_HDROP application/x-jix-test");
  EXPECT_EQ(print("widget_info(l, /drag_types)"), "");
  EXPECT_EQ(print("widget_info(l, drag_data='CF_HDROP')"), "-1");
  int ox = 0, oy = 0;
  ws::client_origin(w, &ox, &oy);
  // The rows are a, f, c; the empty area below them is the tree's. Leaves
  // take drops above and below, the closed folder also on it, the empty
  // area only on it.
  struct Case {
    int y;
    unsigned key_state;
    const char *target;
    int position, modifiers;
  } cases[] = {
      {1, 0, "a", 1, 0},
      {kTreeRowHeight + 8, ws::kStateControl, "f", 2, 2},
      {2 * kTreeRowHeight + 14, 0, "c", 4, 0},
      {5 * kTreeRowHeight, ws::kStateShift, "t", 2, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.target);
    ASSERT_EQ(hl::drag(w, ws::DragStep::kEnter, ox + 30, oy + k.y, kTwoFiles), 1);
    EXPECT_EQ(hl::drag(w, ws::DragStep::kOver, ox + 30, oy + k.y), 1);
    EXPECT_EQ(hl::drag(w, ws::DragStep::kDrop, ox + 30, oy + k.y, {}, k.key_state), 1);
    run("ev = widget_event(b, /nowait)");
    EXPECT_EQ(
        print("strjoin(strtrim(string([ev.id eq " + std::string(k.target) +
              ", ev.drag_id, ev.position, ev.x, ev.y, ev.modifiers]), 2), ' ')"),
        "1 0 " + std::to_string(k.position) + " 30 " + std::to_string(k.y) + " " + std::to_string(k.modifiers));
    EXPECT_TRUE(jixtest::taken_events(run).empty());
  }
}

// Without a display no window takes drops from other programs: turning
// them on is refused and the widget stays unregistered.
class DragDropWithoutDisplay : public jixtest::WidgetTest {
 protected:
  void SetUp() override {
    jixtest::unset_display();
    WidgetTest::SetUp();
  }
};

TEST_F(DragDropWithoutDisplay, RegistrationIsRefusedWithTheLibraryText) {
  if (ws::active_system() != ws::System::kNone) GTEST_SKIP() << "a display is reachable";
  run("b = widget_base() & d = widget_draw(b)");
  const std::string said = run("widget_control, d, set_drop_events=2");
  EXPECT_NE(said.find("Unable to load OLE drag and drop library."), std::string::npos) << said;
  EXPECT_EQ(JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, d")))->state & WSTATE_DROP_TARGET, 0u);
  EXPECT_EQ(number("print, widget_info(d, /drag_types) eq ''"), 1);
}

TEST(DragDropNames, UriListsGiveLocalPathsOnly) {
  EXPECT_EQ(JIX_WinUriListPaths("file:///a/b\nfile:/c%2Fd\nfile://host/x\nftp://y\n#c\n\nFILE:///E%41"),
            (std::vector<std::string>{"/a/b", "/c/d", "/EA"}));
  EXPECT_EQ(JIX_WinDragTypeNames({{"text/plain", "x"}, {"image/png", "y"}, {"text/uri-list", "z"}}),
            (std::vector<std::string>{"CF_HDROP", "CF_TEXT", "image/png"}));
  EXPECT_TRUE(JIX_WinDragTypeNames({}).empty());
}

}  // namespace
