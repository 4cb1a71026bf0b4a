// Dragging tree nodes on the headless window system, with injected mouse
// and key messages on the tree's window (rows of 16 pixels): the drop
// position from the part of a row released over, the tree's empty area,
// Escape, the copy marker, a failing DRAG_NOTIFY routine, drops from
// outside on trees and draw widgets, and the auto-scroll intervals on a
// fake clock.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/tree/wid_w_cb_tree.hpp"
#include "windows/native/wid_w_i.hpp"
#include "windows/tree/wid_w_tree_dnd.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TreeDrag);

using jixtest::WidgetWindowTest;
using Strings = std::vector<std::string>;

const char *const kNotify =
    "function dnd_all, dest, source, modifiers, default\n  return, 7\nend\n"
    "function dnd_on, dest, source, modifiers, default\n  return, 2\nend\n"
    "function dnd_copy, dest, source, modifiers, default\n  return, 2 or 8\nend\n"
    "function dnd_fail, dest, source, modifiers, default\n  message, 'refused'\n  return, 7\nend\n";

class TreeDrag : public WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    jixtest::compile_text_once(kNotify);
  }
  // Five draggable leaves under a tree with DROP_EVENTS and the notify
  // routine given.
  void make(const std::string &notify, const std::string &drop = "1") {
    run("b = widget_base()");
    run(("t = widget_tree(b, /draggable, drop_events=" + drop +
         (notify.empty() ? "" : ", drag_notify='" + notify + "'") + ")")
            .c_str());
    for (int i = 0; i < 5; ++i) {
      // Written into a buffer: g++ 12 at -O3 reports a false overlap for
      // "n" + std::to_string(i).
      char statement[64];
      std::snprintf(statement, sizeof statement, "n%d = widget_tree(t, value='node')", i);
      run(statement);
    }
    realize(var("b"));
    tree = var("t");
  }
  void mouse(ws::MsgKind kind, int x, int y, unsigned state) {
    ws::Message m = message(kind);
    m.button = ws::kButtonLeft;
    m.x = x;
    m.y = y;
    m.key_state = state;
    send(tree->top_window, m);
  }
  // Presses on row `from`, moves to y and releases there.
  void drag_to(int from, int y, bool release = true) {
    mouse(ws::MsgKind::kButtonDown, 40, from * kTreeRowHeight + 8, ws::kStateLeft);
    mouse(ws::MsgKind::kMouseMove, 40, from * kTreeRowHeight + 8 + kTreeDragThreshold + 1, ws::kStateLeft);
    mouse(ws::MsgKind::kMouseMove, 40, y, ws::kStateLeft);
    if (release) mouse(ws::MsgKind::kButtonUp, 40, y, 0);
  }
  // The WIDGET_DROP events taken off the base's queue.
  Strings drops() {
    Strings out;
    for (const std::string &e : jixtest::taken_events(&run_statement))
      if (e.rfind("WIDGET_DROP", 0) == 0) out.push_back(e);
    return out;
  }
  std::string id(const char *name) { return std::to_string(var(name)->id); }
  WIDGET_REC *tree = nullptr;
};

TEST_F(TreeDrag, TheDropPositionFollowsThePartOfTheRowReleasedOver) {
  make("dnd_all");
  const int top = 3 * kTreeRowHeight;
  struct Case {
    int offset;
    const char *position;
  } cases[] = {{1, "1"}, {8, "2"}, {14, "4"}};
  for (const Case &c : cases) {
    drag_to(0, top + c.offset);
    EXPECT_FALSE(jix::tree_dragging());
    const std::string source = id("t");
    EXPECT_EQ(drops(),
              (Strings{"WIDGET_DROP " + source + " " + c.position + " 40 " + std::to_string(top + c.offset) + " 0"}))
        << c.offset;
  }
}

TEST_F(TreeDrag, OnlyOnAllowedGivesTwoEverywhereAndTheEmptyAreaIsTheTreesOwn) {
  make("dnd_on");
  for (int offset : {1, 8, 14}) {
    drag_to(0, 2 * kTreeRowHeight + offset);
    const Strings d = drops();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find(" 2 40 "), std::string::npos) << d[0];
  }
  // Below the last row: the event is the tree's.
  drag_to(0, 5 * kTreeRowHeight + 8, false);
  EXPECT_EQ(JIX_WinDragState().target, tree);
  mouse(ws::MsgKind::kButtonUp, 40, 5 * kTreeRowHeight + 8, 0);
  ASSERT_NE(tree->top->ev_tail, nullptr);
  EXPECT_EQ(tree->top->ev_tail->widget, tree);
  EXPECT_EQ(drops().size(), 1u);
}

TEST_F(TreeDrag, EscapeEndsTheDragWithoutAnEventAndTheMarksGo) {
  make("dnd_all");
  drag_to(0, 3 * kTreeRowHeight + 1, false);
  bool after = true;
  EXPECT_EQ(jix::tree_insert_mark(tree, &after), var("n3"));
  EXPECT_FALSE(after);
  ws::Message esc = message(ws::MsgKind::kKeyDown);
  esc.vkey = ws::kVkEscape;
  send(tree->top_window, esc);
  EXPECT_FALSE(jix::tree_dragging());
  EXPECT_EQ(jix::tree_insert_mark(tree, nullptr), nullptr);
  mouse(ws::MsgKind::kButtonUp, 40, 3 * kTreeRowHeight + 1, 0);
  EXPECT_TRUE(drops().empty());
  // The selection's looks are back.
  EXPECT_EQ(var("n0")->native.tree.selected, 1);
}

TEST_F(TreeDrag, ACopyAnswerShowsTheMarkerAndAFailingRoutineEndsTheDrag) {
  make("dnd_copy");
  drag_to(0, 2 * kTreeRowHeight + 8, false);
  EXPECT_TRUE(JIX_WinDragState().flags & 0x2);
  EXPECT_EQ(jix::tree_drop_highlight(tree), var("n2"));
  mouse(ws::MsgKind::kButtonUp, 40, 2 * kTreeRowHeight + 8, 0);
  EXPECT_FALSE(JIX_WinDragState().flags & 0x2);
  EXPECT_EQ(drops().size(), 1u);
  // The routine's error ends the drag and goes on unwinding.
  run("widget_control, t, set_drag_notify='dnd_fail'");
  bool unwound = false;
  try {
    drag_to(0, 2 * kTreeRowHeight + 8, false);
  } catch (...) {
    unwound = true;
  }
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(jix::tree_dragging());
}

TEST_F(TreeDrag, TheDraggedRowFollowsThePointerAndShowsTheCopyMarker) {
  struct Case {
    const char *notify;
    bool marker;
  };
  for (const Case &c : {Case{"dnd_all", false}, Case{"dnd_copy", true}}) {
    make(c.notify);
    int label[4] = {};
    ASSERT_TRUE(TreeLabelRect(tree, var("n0"), label));
    const int row_height = label[3] - label[1];
    drag_to(0, 3 * kTreeRowHeight + 8, false);
    const ws::WindowId image = jix::tree_drag_image_window();
    ASSERT_NE(image, ws::kNoWindow) << c.notify;
    EXPECT_EQ(ws::window_class(image), "JIXDragImage");
    ws::headless::WindowFacts facts;
    ASSERT_TRUE(ws::headless::window_facts(image, &facts));
    EXPECT_EQ(facts.role, ws::CreateParams::Role::kDragImage);
    EXPECT_EQ(facts.parent, ws::kNoWindow);
    EXPECT_TRUE(facts.visible);
    // Its hot spot (left edge, half the row down) lies just left of the
    // pointer, and it moves with it.
    int tx = 0, ty = 0, ix = 0, iy = 0;
    ASSERT_TRUE(ws::client_origin(tree->top_window, &tx, &ty));
    for (int y : {3 * kTreeRowHeight + 8, 4 * kTreeRowHeight + 2}) {
      mouse(ws::MsgKind::kMouseMove, 40, y, ws::kStateLeft);
      ASSERT_TRUE(ws::client_origin(image, &ix, &iy));
      EXPECT_EQ(ix, tx + 41) << c.notify;
      EXPECT_EQ(iy, ty + y - row_height / 2) << c.notify;
    }
    // The marker's plus sign in the middle of its frame, 12 right of and 18
    // below the hot spot.
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(ws::headless::presented_image(image, &pixels, &w, &h));
    const int mx = 12 + 5, my = row_height / 2 + 18 + 5;
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; };
    if (c.marker) {
      ASSERT_GT(h, my);
      ASSERT_GT(w, mx);
      EXPECT_EQ(at(mx, my), 0u);
      EXPECT_EQ(at(mx - 3, my - 3), 0xFFFFFFu);  // the face inside the frame
      EXPECT_EQ(at(mx - 5, my - 5), 0u);         // the frame
    } else {
      // Only the row.
      EXPECT_EQ(h, row_height);
    }
    mouse(ws::MsgKind::kButtonUp, 40, 4 * kTreeRowHeight + 2, 0);
    EXPECT_EQ(jix::tree_drag_image_window(), ws::kNoWindow);
    EXPECT_FALSE(ws::window_exists(image));
    run("widget_control, b, /destroy");
  }
}

TEST_F(TreeDrag, OutsideDropsNeedTheirBitAndDrawWidgetsCountYFromTheBottom) {
  make("", "1");
  // A tree taking drops from inside only.
  int ox = 0, oy = 0;
  ws::client_origin(tree->top_window, &ox, &oy);
  const auto point = [](int x, int y) { return static_cast<int64_t>(static_cast<uint32_t>(x)) | int64_t{y} << 32; };
  TreeDropTargetCallback(tree->top_window, 2, 0);
  TreeDropTargetCallback(tree->top_window, 3, point(ox + 40, oy + 24));
  TreeDropTargetCallback(tree->top_window, 5, point(ox + 40, oy + 24));
  EXPECT_TRUE(drops().empty());
  // A draw widget taking drops from outside.
  run("d = widget_draw(b, xsize=100, ysize=80, drop_events=2) & widget_control, b, /realize");
  WIDGET_REC *d = var("d");
  ASSERT_NE(d->top_window, 0u);
  int dw = 0, dh = 0;
  ws::client_origin(d->top_window, &ox, &oy);
  ws::client_size(d->top_window, &dw, &dh);
  TreeDropTargetCallback(d->top_window, 2, 0);
  TreeDropTargetCallback(d->top_window, 3, point(ox + 10, oy + 5));
  TreeDropTargetCallback(d->top_window, 5, point(ox + 10, oy + 5));
  EXPECT_EQ(drops(), (Strings{"WIDGET_DROP 0 1 10 " + std::to_string(dh - 5 - 1) + " 0"}));
}

std::vector<int> &intervals() {
  static std::vector<int> v;
  return v;
}

TEST_F(TreeDrag, AutoScrollHalvesItsIntervalDownTo25AndStopsInTheMiddle) {
  make("dnd_all");
  intervals().clear();
  jix::tree_set_auto_scroll_timer([](WIDGET_REC *, int ms) { intervals().push_back(ms); }, [](WIDGET_REC *) {});
  ws::ScrollInfo bar;
  bar.max = 40;
  bar.page = 5;
  bar.pos = bar.track = 20;
  ws::set_scroll_info(tree->top_window, ws::ScrollBar::kVertical, bar);
  int ox = 0, oy = 0;
  ws::client_origin(tree->top_window, &ox, &oy);
  ws::headless::set_pointer(ox + 40, oy + 2);
  drag_to(1, 2, false);
  EXPECT_EQ(jix::tree_auto_scroll_period(tree), -1000);
  for (int i = 0; i < 7; ++i) TreeAutoScrollProc(tree);
  EXPECT_EQ(intervals(), (std::vector<int>{1000, 500, 250, 125, 62, 31, 25, 25}));
  ws::ScrollInfo now;
  ws::scroll_info(tree->top_window, ws::ScrollBar::kVertical, &now);
  EXPECT_EQ(now.pos, 13);  // one item a tick, upwards
  // Back in the middle: no more scrolling.
  mouse(ws::MsgKind::kMouseMove, 40, 60, ws::kStateLeft);
  EXPECT_EQ(jix::tree_auto_scroll_period(tree), 0);
  mouse(ws::MsgKind::kButtonUp, 40, 60, 0);
  jix::tree_set_auto_scroll_timer(nullptr, nullptr);
}

}  // namespace
