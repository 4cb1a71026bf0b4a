// Event dispatch: a modal base holds the other bases' button events while
// draw widgets go on receiving, nested XMANAGER calls make XMANAGER_BLOCK
// return, the managed bases are served round robin, VIZ_NOWAIT counts, an
// interrupt ends a wait, closed bases are destroyed by the engine, and the
// modal list keeps its order.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "widgets/widget_fixture.hpp"

namespace {

using jixtest::WidgetTest;
using jixtest::wsi_recording;

// The second procedure must be called xmanager, as the test is about nested calls of that name.
// Started with level 0 it calls itself once with level 1, so two calls are active when the inner
// one asks for an event with /xmanager_block.
const char *const kHandlers = R"(
pro disp_print, ev
  print, 'event of', ev.id, ev.select
end
pro xmanager, level
  if level lt 1 then xmanager, level + 1 $
  else begin
    ev = widget_event(/xmanager_block)
    print, 'returned ', tag_names(ev, /structure_name)
  endelse
end
)";

class Dispatch : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    jixtest::compile_text(kHandlers);
  }
  // A realized, managed top-level base.
  static void manage(JIX_ULONG id) {
    // The managed flag is set by hand, because no real manager procedure runs in these tests.
    jix::wsi().Realize(record(id));
    record(id)->state |= WSTATE_MANAGED;
  }
  // The fourth long follows ID, TOP and HANDLER and is the SELECT value that disp_print prints.
  // The tests use it to number their events.
  static void press(JIX_ULONG id, JIX_LONG select) { JIX_WidgetEventPost(record(id))->data.longs[3] = select; }
  static void draw_event(JIX_ULONG id, JIX_LONG x) {
    WIDGET_EVENT_NODE *n = JIX_WidgetEventPost(record(id));
    n->data.longs[4] = x;  // TYPE 0, a press
  }
};

TEST_F(Dispatch, AModalBaseHoldsOtherBasesButtonEventsWhileDrawWidgetsReceive) {
  // Identifiers are given in order of creation: a is 1, its button 2, its draw widget 3, the modal
  // base 4 and its button 5.
  run("a = widget_base() & a1 = widget_button(a) & a2 = widget_draw(a) & "
      "m = widget_base(/modal, group_leader=a) & m1 = widget_button(m)");
  manage(1);
  manage(4);
  JIX_WidgetModalListAdd(record(4));
  press(2, 1);
  draw_event(3, 7);
  press(5, 2);
  const char *next = "ev = widget_event(/nowait) & print, tag_names(ev, /structure_name), ev.id";
  // The event for button 2 was posted first but is passed over for 3 and 5. The third call finds
  // nothing to deliver although that event is still queued, and it comes out once the modal base
  // has left the list.
  EXPECT_EQ(run(next), "WIDGET_DRAW           3\n");
  EXPECT_EQ(run(next), "WIDGET_BUTTON           5\n");
  EXPECT_EQ(run(next), "WIDGET_NOEVENT           0\n");
  ASSERT_NE(record(1)->ev_head, nullptr);  // held
  JIX_WidgetModalListRemove(record(4));
  EXPECT_EQ(run(next), "WIDGET_BUTTON           2\n");
}

TEST_F(Dispatch, TwoNestedXmanagerCallsMakeXmanagerBlockReturn) {
  run("b = widget_base()");
  manage(1);
  EXPECT_EQ(JIX_WidgetManagedActive(2), 1);
  EXPECT_EQ(JIX_WidgetManagedActive(1), 1);
  // A managed base with an active command no longer counts when asked with 2, but still does when
  // asked with 1.
  record(1)->state |= WSTATE_ACTIVE_COMMAND;
  EXPECT_EQ(JIX_WidgetManagedActive(2), 0);
  EXPECT_EQ(JIX_WidgetManagedActive(1), 1);
  record(1)->state &= ~WSTATE_ACTIVE_COMMAND;
  // No event is posted, so the call returns only because two xmanager calls are nested. The empty
  // event shows that nothing was delivered.
  EXPECT_EQ(run("xmanager, 0"), "returned WIDGET_NOEVENT\n");
}

TEST_F(Dispatch, ManagedBasesAreServedRoundRobin) {
  run("b1 = widget_base(event_pro='disp_print') & c1 = widget_button(b1) & "
      "b2 = widget_base(event_pro='disp_print') & c2 = widget_button(b2) & "
      "b3 = widget_base(event_pro='disp_print') & c3 = widget_button(b3)");
  for (JIX_ULONG b : {1, 3, 5}) manage(b);
  // Each base has two events waiting. Emptying one base after another would print 2, 2, 4, 4, 6,
  // 6; taking one from each in turn gives 2, 4, 6 twice, all within a single widget_event call.
  for (JIX_LONG round : {1, 2})
    for (JIX_ULONG c : {2, 4, 6}) press(c, round);
  EXPECT_EQ(
      run("ev = widget_event(/nowait)"),
      "event of           2           1\nevent of           4           1\nevent of           6           1\n"
      "event of           2           2\nevent of           4           2\nevent of           6           2\n");
}

TEST_F(Dispatch, VizNowaitWithFiveEventsDeliversFourAndReturnsFour) {
  run("b = widget_base(event_pro='disp_print') & c = widget_button(b)");
  for (JIX_LONG i = 1; i <= 5; ++i) press(2, i);
  // Delivery stops once the count has passed the given 3, so four events are handled, the answer
  // is the INT 4 and the fifth stays queued.
  EXPECT_EQ(run("n = widget_event(b, viz_nowait=3) & help, n & print, n"),
            "event of           2           1\nevent of           2           2\nevent of           2           3\n"
            "event of           2           4\nN               INT       =        4\n       4\n");
  ASSERT_NE(record(1)->ev_head, nullptr);
  EXPECT_EQ(record(1)->ev_head->next, nullptr);
  // Nothing waiting: none delivered.
  run("ev = widget_event(b, /nowait)");
  EXPECT_EQ(run("print, widget_event(b, viz_nowait=2)"), "       0\n");
}

TEST_F(Dispatch, AnInterruptEndsAWaitWith102) {
  run("b = widget_base()");
  JIX_VARIABLE id{};
  id.type = JIX_TYP_LONG;
  id.value.l = 1;
  JIX_VPTR argv[1] = {&id};
  // The interrupt is raised before the call. The base has no events, so the wait could not end by
  // itself. The routine is called directly from C++ so that the unwinding can be caught here.
  JIX_BailOut(1);
  bool unwound = false;
  JIX_MessageResetSysvErrorState();
  try {
    JIX_widget_event(1, argv, nullptr);
  } catch (const jix::MessageUnwind &) {
    unwound = true;
  }
  EXPECT_TRUE(unwound);
  EXPECT_EQ(jix::error_state_code(), JIX_M_SIGINT);
  EXPECT_EQ(JIX_BailOut(0), 0);  // taken by the message
}

TEST_F(Dispatch, AClosedManagedBaseIsDestroyedByTheEngine) {
  run("b = widget_base() & c = widget_button(b)");
  manage(1);
  // The window system closes it while the engine waits.
  wsi_recording().on_process = [](int block) {
    // A call that does not block is a mere poll and changes nothing. The base is marked only when
    // the engine really waits, and once it has been destroyed the lookup finds nothing.
    if (!block) return 0;
    WIDGET_REC *b = JIX_WidgetHashFind(nullptr, 1);
    if (!b) return 0;
    b->state |= WSTATE_CLOSE_PENDING;
    return 1;
  };
  EXPECT_EQ(run("ev = widget_event() & print, tag_names(ev, /structure_name)"), "WIDGET_NOEVENT\n");
  EXPECT_EQ(record(1), nullptr);
  EXPECT_EQ(record(2), nullptr);
  EXPECT_EQ(wsi_recording().count("destroy 1"), 1);
  // With the ID given, a closed base is reported through BAD_ID.
  run("b = widget_base()");
  // Identifiers are not used again after a destroy: 1 and 2 are gone, and the new base is 3.
  manage(3);
  record(3)->state |= WSTATE_CLOSE_PENDING;
  EXPECT_EQ(run("ev = widget_event(b, bad_id=bad) & print, bad, tag_names(ev, /structure_name)"),
            "           3WIDGET_NOEVENT\n");
}

TEST_F(Dispatch, ManagedEventsPendingAndTheExposeTest) {
  run("b = widget_base() & d = widget_draw(b)");
  EXPECT_EQ(JIX_managed_events_pending(), 0);
  WIDGET_EVENT_NODE *n = JIX_WidgetEventPost(record(2));
  const JIX_INT expose = 4;
  // TYPE is a short integer right after the three longs ID, TOP and HANDLER, hence byte 12. It is
  // copied at its own size.
  std::memcpy(n->data.bytes + 12, &expose, sizeof expose);
  EXPECT_EQ(JIX_managed_events_pending(), 0);  // not managed
  EXPECT_EQ(JIX_WidgetDrawExposePending(), 0);
  manage(1);
  EXPECT_EQ(JIX_managed_events_pending(), 1);
  EXPECT_EQ(JIX_WidgetDrawExposePending(), 1);
  wsi_recording().calls.clear();
  run("ev = widget_event(/nowait)");
  EXPECT_EQ(JIX_managed_events_pending(), 0);
  EXPECT_EQ(wsi_recording().count("hourglass 0"), 2);  // the engine's and the test's
}

TEST_F(Dispatch, RemovingTheMiddleModalEntryKeepsTheOthersInOrder) {
  run("a = widget_base() & b = widget_base() & c = widget_base()");
  // Four additions leave three entries, as a base already in the list is not entered twice.
  for (JIX_ULONG id : {1, 2, 3, 2}) JIX_WidgetModalListAdd(record(id));
  ASSERT_EQ(jix::widget_modal_count(), 3);
  JIX_WidgetModalListRemove(record(2));
  ASSERT_EQ(jix::widget_modal_count(), 2);
  EXPECT_EQ(jix::widget_modal_entry(0), record(1));
  EXPECT_EQ(jix::widget_modal_entry(1), record(3));
  // A released record leaves the list.
  jix::wsi().Destroy(record(3));
  ASSERT_EQ(jix::widget_modal_count(), 1);
  EXPECT_EQ(jix::widget_modal_entry(0), record(1));
}

TEST_F(Dispatch, ErrorsOfWidgetEvent) {
  run("b = widget_base()");
  EXPECT_EQ(error_of("ev = widget_event(bad_id=x)"),
            "WIDGET_EVENT: BAD_ID keyword requires explicit Widget_Id plain argument.\n");
  EXPECT_EQ(error_of("ev = widget_event(77L, /nowait)"), "WIDGET_EVENT: Invalid widget identifier: 77.\n");
  EXPECT_EQ(error_of("ev = widget_event(1.0, /nowait)"),
            "WIDGET_EVENT: Argument must be of type LONG: <FLOAT    (      1.00000)>.\n");
  // In an array of identifiers the one that is not known, 12345, goes to BAD_ID and no error is
  // raised. The event returned has ID 0, so it is an empty one.
  EXPECT_EQ(run("ev = widget_event([b, 12345L], bad_id=bad, /nowait) & print, bad, ev.id"),
            "       12345           0\n");
}

}  // namespace
