// Pointer tracking, the view of a scrolling draw widget, the scroll-bar
// handler of scroll frames and bases, and the copy of a draw widget to the
// clipboard, on the headless window system.
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/controls/wid_w_view.hpp"
#include "windows/layer/winsys_backend.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Tracking);
JIX_TEST_SUITE_IN_OWN_PROCESS(DrawView);
JIX_TEST_SUITE_IN_OWN_PROCESS(ScrollInfo);

using jixtest::WidgetWindowTest;
using Strings = std::vector<std::string>;

constexpr std::size_t kEnter = 12, kDrawType = 12, kDrawX = 16, kDrawY = 20;

class Tracking : public WidgetWindowTest {};

TEST_F(Tracking, LeaveComesBeforeEnterAndUntrackedWidgetsPostNothing) {
  run("b = widget_base(/row) & t1 = widget_base(b, /tracking_events) & t2 = widget_base(b, /tracking_events) & "
      "u = widget_base(b)");
  WIDGET_REC *b = record(1), *t1 = record(2), *t2 = record(3), *u = record(4);
  realize(b);
  SetTrackingWidget(nullptr);
  // The base procedure makes the window's widget the tracked one.
  send(t1->top_window, message(ws::MsgKind::kMouseMove));
  send(t1->top_window, message(ws::MsgKind::kMouseMove));  // within one widget: nothing
  send(t2->top_window, message(ws::MsgKind::kMouseMove));
  EXPECT_EQ(queued(b), (Strings{"3 2", "3 2", "3 3"}));
  EXPECT_EQ(field(b->ev_head, kEnter, 2), 1);
  EXPECT_EQ(field(b->ev_head->next, kEnter, 2), 0);  // t1 left
  EXPECT_EQ(field(b->ev_tail, kEnter, 2), 1);        // t2 entered
  run("widget_control, b, /clear_events");
  // Tracked to untracked: only the leave; untracked to tracked: only the enter.
  send(u->top_window, message(ws::MsgKind::kMouseMove));
  EXPECT_EQ(queued(b), (Strings{"3 3"}));
  EXPECT_EQ(field(b->ev_tail, kEnter, 2), 0);
  run("widget_control, b, /clear_events");
  send(t1->top_window, message(ws::MsgKind::kMouseMove));
  EXPECT_EQ(queued(b), (Strings{"3 2"}));
  // Onto the caption of the top-level base: the widget is left.
  run("widget_control, b, /clear_events");
  send(b->top_window, message(ws::MsgKind::kNcMouseMove));
  EXPECT_EQ(queued(b), (Strings{"3 2"}));
  EXPECT_EQ(field(b->ev_tail, kEnter, 2), 0);
  EXPECT_EQ(JIX_WinTrackingWidget(), nullptr);
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name), ev.enter"),
            "WIDGET_TRACKING       0\n");
}

TEST_F(Tracking, TheSlotSwitchesTrackingEventsOnAndOff) {
  run("b = widget_base()");
  WIDGET_REC *b = var("b");
  JIX_WSI_SetTrackingEvents(b, 1);
  EXPECT_TRUE(b->state & WSTATE_TRACKING);
  jix::wsi().SetTrackingEvents(b, 0);
  EXPECT_FALSE(b->state & WSTATE_TRACKING);
}

// A pointer move after the tracked widget was destroyed touches nothing of
// its record (the sanitizers see a read of a freed record).
TEST_F(Tracking, ADestroyedWidgetIsNoLongerTracked) {
  run("b = widget_base(/row) & t1 = widget_base(b, /tracking_events) & t2 = widget_base(b, /tracking_events)");
  WIDGET_REC *b = record(1), *t2 = record(3);
  realize(b);
  send(record(2)->top_window, message(ws::MsgKind::kMouseMove));
  ASSERT_EQ(JIX_WinTrackingWidget(), record(2));
  run("widget_control, t1, /destroy & widget_control, b, /clear_events");
  EXPECT_EQ(JIX_WinTrackingWidget(), nullptr);
  send(t2->top_window, message(ws::MsgKind::kMouseMove));
  EXPECT_EQ(queued(b), (Strings{"3 3"}));  // no leave for the destroyed one
  EXPECT_EQ(field(b->ev_tail, kEnter, 2), 1);
}

// A draw widget of 1000 x 1000 pixels seen through 200 x 200 in a scroll
// frame made as the realization of a scrolling draw widget makes it: the
// frame linked both ways with the drawing window, its bars set to the
// drawing's size and the view's.
class DrawView : public WidgetWindowTest {
 protected:
  WIDGET_REC *draw(const std::string &keywords) {
    run(("b = widget_base() & d = widget_draw(b, " + keywords + ")").c_str());
    WIDGET_REC *d = record(2);
    realize(record(1));
    ws::CreateParams p;
    p.class_name = "JIXScrollParent";
    p.parent = record(1)->client_window;
    p.width = d->x_scroll_size;
    p.height = d->y_scroll_size;
    p.proc = ScrollParentWndProc;
    frame = ws::create_window(p);
    EXPECT_NE(frame, ws::kNoWindow);
    JIX_WinPropSetLinkedWindow(frame, d->top_window);
    JIX_WinPropSetLinkedWindow(d->top_window, frame);
    // The drawing window lives in the frame (the layer has no re-parenting:
    // the test makes a drawing window of its own there).
    ws::CreateParams c;
    c.class_name = "JIXScrollClient";
    c.parent = frame;
    c.width = d->xsize;
    c.height = d->ysize;
    c.create_data = static_cast<std::int64_t>(d->id);
    c.proc = ScrollClientWndProc;
    const ws::WindowId old = d->top_window;
    drawing = ws::create_window(c);
    d->top_window = d->client_window = drawing;
    JIX_WinPropSetLinkedWindow(frame, drawing);
    JIX_WinPropSetLinkedWindow(drawing, frame);
    ws::destroy_window(old);
    ws::set_scroll_info(frame, ws::ScrollBar::kHorizontal, ws::ScrollInfo{0, d->xsize - 1, d->x_scroll_size, 0, 0});
    ws::set_scroll_info(frame, ws::ScrollBar::kVertical, ws::ScrollInfo{0, d->ysize - 1, d->y_scroll_size, 0, 0});
    JIX_WinUpdateScrollbarsNeeded(d);
    return d;
  }
  static std::vector<long> view(WIDGET_REC *d) {
    JIX_VPTR v = JIX_WSI_GetDrawView(d);
    const auto *p = reinterpret_cast<const JIX_LONG *>(v->value.arr->data);
    std::vector<long> out{p[0], p[1]};
    JIX_Deltmp(v);
    return out;
  }
  static int bar_pos(ws::WindowId w, ws::ScrollBar bar) {
    ws::ScrollInfo s;
    ws::scroll_info(w, bar, &s);
    return s.pos;
  }
  static ws::Message scroll(int code, bool vertical, int track = 0) {
    ws::Message m = message(ws::MsgKind::kScroll);
    m.code = code;
    m.vertical = vertical;
    m.x = track;
    return m;
  }
  ws::WindowId frame = ws::kNoWindow, drawing = ws::kNoWindow;
};

TEST_F(DrawView, SetAndGetDrawViewCountFromTheLowerLeftCorner) {
  WIDGET_REC *d = draw("xsize=1000, ysize=1000, x_scroll_size=200, y_scroll_size=200, /scroll");
  EXPECT_EQ(view(d), (std::vector<long>{0, 800}));  // the top of the drawing shows first
  JIX_WSI_SetDrawView(d, 100, 300);
  EXPECT_EQ(view(d), (std::vector<long>{100, 300}));
  EXPECT_EQ(bar_pos(frame, ws::ScrollBar::kHorizontal), 100);
  EXPECT_EQ(bar_pos(frame, ws::ScrollBar::kVertical), 500);  // from the top: 1000 - 200 - 300
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(drawing, &f));
  EXPECT_EQ(f.x, -100);  // the content moved with the bars
  EXPECT_EQ(f.y, -500);
  // Beyond the drawing: its upper-right corner.
  jix::wsi().SetDrawView(d, 5000, 5000);
  EXPECT_EQ(view(d), (std::vector<long>{800, 800}));
  ASSERT_TRUE(hl::window_facts(drawing, &f));
  EXPECT_EQ(f.x, -800);
  EXPECT_EQ(f.y, 0);
}

TEST_F(DrawView, AnUnrealizedOrUnscrolledDrawWidgetShowsTheOrigin) {
  run("b = widget_base() & d = widget_draw(b, xsize=300, ysize=300)");
  EXPECT_EQ(view(record(2)), (std::vector<long>{0, 0}));
  JIX_WSI_SetDrawView(record(2), 10, 10);  // nothing to move
  realize(record(1));
  EXPECT_EQ(view(record(2)), (std::vector<long>{0, 0}));  // no scroll frame
}

TEST_F(DrawView, ADrawingThatFitsItsViewOnlyGoesToTheFramesCorner) {
  WIDGET_REC *d = draw("xsize=100, ysize=100, x_scroll_size=200, y_scroll_size=200, /scroll");
  ws::move_window(drawing, -30, -40);
  JIX_WSI_SetDrawView(d, 50, 50);
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(drawing, &f));
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.y, 0);
  EXPECT_EQ(bar_pos(frame, ws::ScrollBar::kHorizontal), 0);
}

TEST_F(DrawView, TheScrollFrameMovesByLinePageAndThumbAndPostsViewportEvents) {
  WIDGET_REC *d = draw("xsize=1000, ysize=1000, x_scroll_size=200, y_scroll_size=200, /scroll, /viewport_events");
  WIDGET_REC *b = record(1);
  struct Step {
    int code;
    bool vertical;
    int track;
    int h, v;    // the bars afterwards
    bool event;  // a viewport event was posted
  };
  // The line step is max(range, page) / min(range, page) + 9 = 14.
  const Step steps[] = {
      {ws::kSbLineUp, true, 0, 0, 0, false},  // at the top already
      {ws::kSbLineDown, true, 0, 0, 14, true},
      {ws::kSbPageDown, true, 0, 0, 214, true},
      {ws::kSbPageUp, true, 0, 0, 14, true},
      {ws::kSbPageUp, true, 0, 0, 0, true},             // as far as the top
      {ws::kSbThumbTrack, false, 5000, 800, 0, false},  // dragging: clamped, no event yet
      {ws::kSbThumbPosition, false, 300, 300, 0, true},
      {ws::kSbLineDown, false, 0, 314, 0, true},
      {ws::kSbEndScroll, false, 0, 314, 0, false},
  };
  for (const Step &s : steps) {
    run("widget_control, b, /clear_events");
    send(frame, scroll(s.code, s.vertical, s.track));
    SCOPED_TRACE(s.code);
    EXPECT_EQ(bar_pos(frame, ws::ScrollBar::kHorizontal), s.h);
    EXPECT_EQ(bar_pos(frame, ws::ScrollBar::kVertical), s.v);
    hl::WindowFacts f;
    ASSERT_TRUE(hl::window_facts(drawing, &f));
    EXPECT_EQ(f.x, -s.h);
    EXPECT_EQ(f.y, -s.v);
    ASSERT_EQ(queued(b).size(), s.event ? 1u : 0u);
    if (s.event) {
      EXPECT_EQ(field(b->ev_tail, kDrawType, 2), 3);
      EXPECT_EQ(field(b->ev_tail, kDrawX, 4), s.h);
      EXPECT_EQ(field(b->ev_tail, kDrawY, 4), 999 - 200 - s.v + 1);  // the visible part's bottom row
    }
  }
  send(frame, scroll(ws::kSbLineDown, false));
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name), ev.type, ev.x, ev.y"),
            "WIDGET_DRAW       3         328         800\n");
  (void)d;
}

TEST_F(DrawView, WithAppScrollOnlyTheBarsMoveAndWithoutBarsNothing) {
  WIDGET_REC *d = draw("xsize=1000, ysize=1000, x_scroll_size=200, y_scroll_size=200, /app_scroll");
  send(frame, scroll(ws::kSbPageDown, true));
  EXPECT_EQ(bar_pos(frame, ws::ScrollBar::kVertical), 200);
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(drawing, &f));
  EXPECT_EQ(f.y, 0);                        // the program redraws the picture itself
  EXPECT_EQ(queued(record(1)).size(), 1u);  // APP_SCROLL gives viewport events
  // A view that no longer needs bars: the frame ignores its bars.
  d->x_scroll_size = d->xsize;
  d->y_scroll_size = d->ysize;
  EXPECT_EQ(JIX_WinUpdateScrollbarsNeeded(d), 1);  // they were needed
  EXPECT_EQ(JIX_WinUpdateScrollbarsNeeded(d), 0);
  send(frame, scroll(ws::kSbPageDown, true));
  EXPECT_EQ(bar_pos(frame, ws::ScrollBar::kVertical), 200);
}

TEST_F(DrawView, AScrollingBaseScrollsItsChildren) {
  run("b = widget_base(/column, /scroll, x_scroll_size=100, y_scroll_size=50) & "
      "l = widget_label(b, value='a label', scr_ysize=200)");
  WIDGET_REC *b = record(1), *l = record(2);
  realize(b);
  ws::set_scroll_info(b->top_window, ws::ScrollBar::kVertical, ws::ScrollInfo{0, 299, 50, 0, 0});
  // The label lies in the base's scroll client, which scrolling moves in
  // the base's window.
  ASSERT_NE(b->client_window, b->top_window);
  hl::WindowFacts before, after, client_before, client_after;
  ASSERT_TRUE(hl::window_facts(l->top_window, &before));
  ASSERT_TRUE(hl::window_facts(b->client_window, &client_before));
  send(b->top_window, scroll(ws::kSbPageDown, true));
  ASSERT_TRUE(hl::window_facts(l->top_window, &after));
  ASSERT_TRUE(hl::window_facts(b->client_window, &client_after));
  EXPECT_EQ(after.y + client_after.y, before.y + client_before.y - 50);
  EXPECT_EQ(bar_pos(b->top_window, ws::ScrollBar::kVertical), 50);
  EXPECT_TRUE(queued(b).empty());  // a base posts no viewport events
}

TEST_F(DrawView, TheCopyRequestNeedsCtrlAndCOverADrawWidget) {
  run("b = widget_base(/row) & d = widget_draw(b, graphics_level=2) & l = widget_label(b, value='x')");
  WIDGET_REC *b = record(1), *d = record(2), *l = record(3);
  realize(b);
  ws::Message move = message(ws::MsgKind::kMouseMove);
  send(d->top_window, move);
  EXPECT_EQ(CopyDrawWidgetToClipboard(b->top_window), 0);  // the keys are not held
  ws::Message key = message(ws::MsgKind::kKeyDown);
  key.vkey = ws::kVkControl;
  send(b->top_window, key);
  key.vkey = 'C';
  send(b->top_window, key);
  // Object graphics without a window object: handled, nothing to copy.
  EXPECT_EQ(CopyDrawWidgetToClipboard(b->top_window), 1);
  send(l->top_window, move);
  EXPECT_EQ(CopyDrawWidgetToClipboard(b->top_window), 0);  // a label is under the pointer
  ws::Message up = message(ws::MsgKind::kKeyUp);
  up.vkey = 'C';
  send(b->top_window, up);
  send(d->top_window, move);
  EXPECT_EQ(CopyDrawWidgetToClipboard(b->top_window), 0);
  EXPECT_FALSE(ws::key_down('C'));
  up.vkey = ws::kVkControl;
  send(b->top_window, up);
}

TEST(ScrollInfo, BarsKeepTheirPageAndPositionInTheRange) {
  const struct {
    jix::winsys::ScrollInfo in;
    int page, pos;
  } cases[] = {
      {{0, 99, 20, 90, 0}, 20, 80},   // the last position shows the end
      {{0, 99, 500, 10, 0}, 100, 0},  // a page larger than the range
      {{0, 99, 0, 150, 0}, 0, 99},    // no page: up to the maximum
      {{10, 20, 5, 2, 0}, 5, 10},     // below the minimum
  };
  for (const auto &c : cases) {
    const ws::ScrollInfo s = ws::clamped_scroll_info(c.in);
    EXPECT_EQ(s.page, c.page);
    EXPECT_EQ(s.pos, c.pos);
  }
}

}  // namespace
