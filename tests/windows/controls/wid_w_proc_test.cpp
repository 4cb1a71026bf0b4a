// The base window procedure on the headless window system: the close
// request and the window menu, moves, sizes and iconification, focus,
// Return and Escape, menu commands, context clicks, the size-move loop;
// widget timers in native periods; the shared routines.
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "dgdevices/fonts/win_fonts.hpp"
#include "windows/devenv/w_commnd.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(BaseProc);

using jixtest::WidgetWindowTest;
using Strings = std::vector<std::string>;

constexpr std::size_t kField1 = 12, kField2 = 16, kField3 = 20, kField4 = 24;

class BaseProc : public WidgetWindowTest {
 protected:
  static ws::Message sys(int command) {
    ws::Message m = message(ws::MsgKind::kSysCommand);
    m.command = command;
    return m;
  }
  static ws::Message key(int vkey) {
    ws::Message m = message(ws::MsgKind::kKeyDown);
    m.vkey = vkey;
    return m;
  }
};

TEST_F(BaseProc, ABaseThatCannotBeClosedIgnoresAltF4ButNotTheCloseMessage) {
  run("b = widget_base(tlb_frame_attr=8)");
  WIDGET_REC *b = record(1);
  realize(b);
  JIX_WinEventFlags = 0x1;
  send(b->top_window, sys(ws::kScClose));
  ASSERT_NE(record(1), nullptr);
  EXPECT_EQ(JIX_WinEventFlags, 0x1u);  // nothing happened
  send(b->top_window, message(ws::MsgKind::kClose));
  EXPECT_EQ(record(1), nullptr);
  EXPECT_EQ(JIX_WinEventFlags, 0xC0u);  // the wait ended, the close noted
  JIX_WinEventFlags = 0;
}

TEST_F(BaseProc, TheCloseRequestDefersWhatMustSeeTheBaseFirst) {
  const struct {
    const char *keywords;
    bool destroyed, pending;
    const char *event;
  } cases[] = {
      {"b = widget_base()", true, false, ""},
      {"b = widget_base(kill_notify='nosuch_cleanup')", false, true, ""},
      {"b = widget_base() & widget_control, b, /delay_destroy", false, true, ""},
      {"b = widget_base(/tlb_kill_request_events)", false, false, "kill request"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keywords);
    ASSERT_EQ(code_of(c.keywords), 0);
    WIDGET_REC *b = var("b");
    ASSERT_NE(b, nullptr);
    const JIX_ULONG id = b->id;
    realize(b);
    send(b->top_window, sys(ws::kScClose));  // Alt+F4 on a base that may be closed
    WIDGET_REC *after = record(id);
    EXPECT_EQ(after == nullptr, c.destroyed);
    if (after) {
      EXPECT_EQ((after->state & WSTATE_CLOSE_PENDING) != 0, c.pending);
      EXPECT_EQ((after->state & WSTATE_MAPPED) == 0, c.pending);  // unmapped while pending
      EXPECT_EQ(queued(after), c.event[0] ? Strings{"4 " + std::to_string(id)} : Strings{});
    }
    run("widget_control, /reset");
  }
}

TEST_F(BaseProc, AClosePendingBaseIsDestroyedByTheEventEngine) {
  jixtest::compile_text("pro wwp_cleanup, id\n  print, 'cleaned', id\nend\n");
  run("b = widget_base(kill_notify='wwp_cleanup') & widget_test_inject, b, 'realize' & "
      "widget_test_inject, b, 'manage'");
  // The close arrives while the event engine waits: the engine destroys the
  // base once the window procedure has left it closed-pending.
  hl::post(record(1)->top_window, message(ws::MsgKind::kClose));
  EXPECT_EQ(run("ev = widget_event(/nowait) & print, tag_names(ev, /structure_name)"),
            "cleaned           1\nWIDGET_NOEVENT\n");
  EXPECT_EQ(record(1), nullptr);
}

TEST_F(BaseProc, TwoSizesGiveOneEventWithTheLatestSize) {
  run("b = widget_base(/tlb_size_events) & x = widget_button(b, value='OK')");
  WIDGET_REC *b = record(1);
  JIX_WinNotifyEnabled = 1;
  realize(b);
  EXPECT_TRUE(queued(b).empty());  // realization's own sizes post nothing
  hl::user_resize(b->top_window, 300, 200);
  hl::user_resize(b->top_window, 320, 240);
  ASSERT_EQ(queued(b), (Strings{"0 1"}));
  EXPECT_EQ(field(b->ev_tail, kField1, 4), 320);
  EXPECT_EQ(field(b->ev_tail, kField2, 4), 240);
  EXPECT_EQ(b->xsize, 320);
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name), ev.x, ev.y"),
            "WIDGET_BASE         320         240\n");
  // With the notifications off (the layer sizing windows itself) no event.
  JIX_WinNotifyEnabled = 0;
  hl::user_resize(b->top_window, 100, 100);
  JIX_WinNotifyEnabled = 1;
  EXPECT_TRUE(queued(b).empty());
}

TEST_F(BaseProc, MovesAndIconificationBecomeTopLevelEvents) {
  run("b = widget_base(/tlb_move_events, /tlb_iconify_events)");
  WIDGET_REC *b = record(1);
  realize(b);
  ws::move_window(b->top_window, 70, 80);
  EXPECT_EQ(b->xoffset, 70);
  EXPECT_EQ(b->yoffset, 80);
  ws::iconify_window(b->top_window);
  ws::raise_window(b->top_window);  // restored
  ASSERT_EQ(queued(b), (Strings{"7 1", "8 1", "8 1"}));
  const WIDGET_EVENT_NODE *move = b->ev_head, *icon = move->next, *restore = icon->next;
  EXPECT_EQ(field(move, kField1, 4), 70);
  EXPECT_EQ(field(move, kField2, 4), 80);
  EXPECT_EQ(field(icon, kField1, 2), 1);
  EXPECT_EQ(field(restore, kField1, 2), 0);
  // A maximize out of the iconified state clears the mark without an event.
  run("widget_control, b, /clear_events");
  ws::iconify_window(b->top_window);
  ws::Message maximized = message(ws::MsgKind::kSize);
  maximized.size_kind = ws::kSizeMaximized;
  maximized.width = 500;
  maximized.height = 400;
  send(b->top_window, maximized);
  EXPECT_EQ(queued(b), (Strings{"8 1"}));
  EXPECT_EQ(b->native.base.iconified, 0);
}

TEST_F(BaseProc, FocusEventsOfBasesAndTheActivationOfTopLevelOnes) {
  run("b = widget_base(/kbrd_focus_events) & c = widget_base(b, /kbrd_focus_events) & d = widget_base(b)");
  WIDGET_REC *b = record(1), *c = record(2), *d = record(3);
  realize(b);
  send(c->top_window, message(ws::MsgKind::kFocusIn));
  send(c->top_window, message(ws::MsgKind::kFocusOut));
  send(d->top_window, message(ws::MsgKind::kFocusIn));  // not asked for
  ASSERT_EQ(queued(b), (Strings{"5 2", "5 2"}));
  EXPECT_EQ(field(b->ev_head, kField1, 2), 1);
  EXPECT_EQ(field(b->ev_tail, kField1, 2), 0);
  send(b->top_window, message(ws::MsgKind::kFocusIn));  // activation: on the global queue
  EXPECT_EQ(queued(&JIX_WidgetRootRec), (Strings{"5 1"}));
  EXPECT_EQ(run("ev = widget_event(/nowait) & print, tag_names(ev, /structure_name), ev.enter"),
            "WIDGET_KBRD_FOCUS       1\n");
}

TEST_F(BaseProc, EscapeDestroysATestGuiBaseWithoutACancelButtonAndReturnNeedsADefaultButton) {
  run("plain = widget_base() & gui = widget_base(/test_gui)");
  realize(record(1));
  realize(record(2));
  const int queued_before = hl::queued_messages();
  send(record(1)->top_window, key(ws::kVkReturn));
  send(record(1)->top_window, key(ws::kVkEscape));
  EXPECT_NE(record(1), nullptr);  // nothing happens
  EXPECT_EQ(hl::queued_messages(), queued_before);
  send(record(2)->top_window, key(ws::kVkReturn));
  EXPECT_NE(record(2), nullptr);
  send(record(2)->top_window, key(ws::kVkEscape));
  EXPECT_EQ(record(2), nullptr);
}

TEST_F(BaseProc, AMenuCommandIsFoundInTheMenuBarAndBelowTheBase) {
  run("b = widget_base(mbar=mb) & f = widget_button(mb, value='File', /menu) & "
      "o = widget_button(f, value='Open') & m = widget_button(b, value='Tools', /menu) & "
      "t = widget_button(m, value='Tool') & cm = widget_base(b, /context_menu) & "
      "e = widget_button(cm, value='Edit')");
  WIDGET_REC *b = record(1);
  realize(b);
  // The realization of the menus numbers their items from 1274.
  const struct {
    const char *name;
    int command;
  } entries[] = {{"o", 1274}, {"t", 1275}, {"e", 1276}};
  for (const auto &e : entries) {
    WIDGET_REC *w = record(static_cast<JIX_ULONG>(number(std::string("print, ").append(e.name))));
    ASSERT_NE(w, nullptr);
    if (w->top_window) ws::destroy_window(w->top_window);
    w->top_window = static_cast<uint64_t>(e.command);
    EXPECT_EQ(JIX_WinMenuCommand(w), e.command);
  }
  EXPECT_EQ(FindMenuBarEntry(b, 1274), record(static_cast<JIX_ULONG>(number("print, o"))));
  EXPECT_EQ(FindMenuBarEntry(b, 1275), nullptr);  // not in the menu bar
  for (const auto &e : entries) {
    SCOPED_TRACE(e.name);
    run("widget_control, b, /clear_events");
    ws::Message m = message(ws::MsgKind::kMenuCommand);
    m.command = e.command;
    send(b->top_window, m);
    const long id = number(std::string("print, ").append(e.name));
    ASSERT_EQ(queued(b), (Strings{"0 " + std::to_string(id)}));
    EXPECT_EQ(field(b->ev_tail, kField1, 4), 1);  // SELECT
  }
  run("widget_control, b, /clear_events");
  ws::Message unknown = message(ws::MsgKind::kMenuCommand);
  unknown.command = 1300;
  send(b->top_window, unknown);
  EXPECT_TRUE(queued(b).empty());
  EXPECT_EQ(JIX_WinMenuCommand(b), 0);  // a base is no menu entry
  // The entries' made-up identifiers are no windows to destroy.
  for (const auto &e : entries)
    record(static_cast<JIX_ULONG>(number(std::string("print, ").append(e.name))))->top_window = 0;
}

TEST_F(BaseProc, ARightReleaseWithContextEventsQueuesAContextEvent) {
  run("b = widget_base(/context_events) & c = widget_base(b)");
  WIDGET_REC *b = record(1);
  realize(b);
  ws::Message up = message(ws::MsgKind::kButtonUp);
  up.button = ws::kButtonRight;
  up.x = 12;
  up.y = 34;
  send(b->top_window, up);
  send(record(2)->top_window, up);  // not asked for
  up.button = ws::kButtonLeft;
  send(b->top_window, up);
  ASSERT_EQ(queued(b), (Strings{"6 1"}));
  EXPECT_EQ(field(b->ev_tail, kField1, 4), 12);
  EXPECT_EQ(field(b->ev_tail, kField2, 4), 34);
  EXPECT_EQ(field(b->ev_tail, kField3, 4), 0);
  EXPECT_EQ(field(b->ev_tail, kField4, 4), 0);
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name), ev.x, ev.y, ev.row"),
            "WIDGET_CONTEXT          12          34           0\n");
}

TEST_F(BaseProc, TheSizeMoveLoopMarksABaseThatDoesNotRedraw) {
  run("quiet = widget_base(/tlb_resize_nodraw) & busy = widget_base()");
  for (JIX_ULONG id : {1, 2}) realize(record(id));
  for (JIX_ULONG id : {1, 2}) send(record(id)->top_window, message(ws::MsgKind::kSizeMoveStart));
  EXPECT_TRUE(record(1)->state & WSTATE_SIZE_MOVE);
  EXPECT_FALSE(record(2)->state & WSTATE_SIZE_MOVE);
  send(record(1)->top_window, message(ws::MsgKind::kSizeMoveEnd));
  EXPECT_FALSE(record(1)->state & WSTATE_SIZE_MOVE);
}

TEST_F(BaseProc, MinimizeAndRestoreFromTheWindowMenuIconifyTheGroup) {
  run("l = widget_base() & m = widget_base(group_leader=l)");
  realize(record(1));
  realize(record(2));
  send(record(1)->top_window, sys(ws::kScMinimize));
  EXPECT_TRUE(ws::is_iconic(record(2)->top_window));
  send(record(1)->top_window, sys(ws::kScRestore));
  EXPECT_FALSE(ws::is_iconic(record(2)->top_window));
}

TEST_F(BaseProc, ReleasingTheFontAndTitle) {
  run("b = widget_base(title='A title')");
  WIDGET_REC *b = var("b");
  ASSERT_GT(b->title.slen, 0);
  b->font = reinterpret_cast<uint64_t>(JIX_WinCreateFontFromName("DejaVu Sans*12").release());
  FreeWidgetFontAndTitle(ws::kNoWindow, b);
  EXPECT_EQ(b->font, 0u);
  EXPECT_EQ(b->title.slen, 0);
  FreeWidgetFontAndTitle(ws::kNoWindow, nullptr);  // nothing
}

// A 200-second timer runs through native periods of at most 65535 ms and
// posts one WIDGET_TIMER event at the end (the periods are run by hand here).
TEST_F(BaseProc, ALongTimerRunsInChunksAndPostsOnce) {
  run("b = widget_base()");
  WIDGET_REC *b = var("b");
  JIX_WSI_SetTimer(b, 200);
  std::vector<int> rests{b->timer_rest};
  for (int i = 0; i < 3; ++i) {
    WidgetTimerProc(b->id);
    rests.push_back(b->timer_rest);
    EXPECT_TRUE(queued(b).empty());
  }
  // 200000 = 65535 + 65535 + 65535 + 3395.
  EXPECT_EQ(rests, (std::vector<int>{200000 - 65535, 200000 - 2 * 65535, 3395, 0}));
  WidgetTimerProc(b->id);
  EXPECT_EQ(queued(b), (Strings{"2 1"}));
  // A short timer posts at its first period's end.
  run("widget_control, b, /clear_events");
  jix::wsi().SetTimer(b, 0.05);
  EXPECT_EQ(b->timer_rest, 0);
  EXPECT_EQ(run("ev = widget_event(b) & print, tag_names(ev, /structure_name)"), "WIDGET_TIMER\n");
  // Armed again before it ran: one event, for the later one.
  jix::wsi().SetTimer(b, 0.05);
  jix::wsi().SetTimer(b, 0.1);
  EXPECT_EQ(run("ev = widget_event(b) & print, tag_names(ev, /structure_name)"), "WIDGET_TIMER\n");
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name)"), "WIDGET_NOEVENT\n");
  // A destroyed widget's timer goes with it.
  jix::wsi().SetTimer(b, 0.01);
  run("widget_control, b, /destroy");
  WidgetTimerProc(1);  // a period of a widget that is gone: nothing
}

}  // namespace
