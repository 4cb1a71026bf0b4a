// Widget events: the structure each queued node becomes, SEND_EVENT's
// checks, the removal of a subtree's events, superseding of motion and move
// events, and nodes taken again from the pool.
#include <cstring>
#include <string>

#include "widgets/widget_fixture.hpp"

namespace {

using jixtest::WidgetTest;

// Adds nothing to the fixture. Widget ids count from 1 in creation order, so record(3) is the
// third widget made by a test's run() line, and changing that order changes which record a check
// reads.
class Events : public WidgetTest {};

// Kind 0 is an ordinary widget event, whose name follows from the widget type and, for text,
// table, tree and property sheet, from the subtype as well. The rows with another kind give the
// name of that kind. A null name marks a pair that has no structure, such as text subtype 4, one
// past the last text subtype.
TEST_F(Events, EachKindAndTypeBecomesItsNamedStructure) {
  struct Case {
    int type, kind, subtype;
    const char *name;
  };
  const Case cases[] = {
      {WIDGET_T_BASE, 0, 0, "WIDGET_BASE"},
      {WIDGET_T_BUTTON, 0, 0, "WIDGET_BUTTON"},
      {WIDGET_T_SLIDER, 0, 0, "WIDGET_SLIDER"},
      {WIDGET_T_DRAW, 0, 4, "WIDGET_DRAW"},
      {WIDGET_T_LIST, 0, 0, "WIDGET_LIST"},
      {WIDGET_T_STUB, 0, 0, "WIDGET_STUB"},
      {WIDGET_T_DROPLIST, 0, 0, "WIDGET_DROPLIST"},
      {WIDGET_T_TAB, 0, 0, "WIDGET_TAB"},
      {WIDGET_T_COMBOBOX, 0, 0, "WIDGET_COMBOBOX"},
      {WIDGET_T_TEXT, 0, 0, "WIDGET_TEXT_CH"},
      {WIDGET_T_TEXT, 0, 1, "WIDGET_TEXT_STR"},
      {WIDGET_T_TEXT, 0, 2, "WIDGET_TEXT_DEL"},
      {WIDGET_T_TEXT, 0, 3, "WIDGET_TEXT_SEL"},
      {WIDGET_T_TEXT, 0, 4, nullptr},
      {WIDGET_T_TABLE, 0, 0, "WIDGET_TABLE_CH"},
      {WIDGET_T_TABLE, 0, 3, "WIDGET_TABLE_TEXT_SEL"},
      {WIDGET_T_TABLE, 0, 5, "WIDGET_TABLE_PASTE"},
      {WIDGET_T_TABLE, 0, 8, "WIDGET_TABLE_INVALID_ENTRY"},
      {WIDGET_T_TABLE, 0, 9, "WIDGET_TABLE_CELL_DESEL"},
      {WIDGET_T_TABLE, 0, 10, nullptr},
      {WIDGET_T_TREE, 0, 0, "WIDGET_TREE_SEL"},
      {WIDGET_T_TREE, 0, 2, "WIDGET_TREE_CHECKED"},
      {WIDGET_T_PROPERTYSHEET, 0, 0, "WIDGET_PROPSHEET_CHANGE"},
      {WIDGET_T_PROPERTYSHEET, 0, 1, "WIDGET_PROPSHEET_SELECT"},
      {WIDGET_T_LABEL, 0, 0, nullptr},
      {WIDGET_T_ACTIVEX, 0, 0, nullptr},
      {WIDGET_T_BUTTON, 2, 0, "WIDGET_TIMER"},
      {WIDGET_T_DRAW, 3, 0, "WIDGET_TRACKING"},
      {WIDGET_T_BASE, 4, 0, "WIDGET_KILL_REQUEST"},
      {WIDGET_T_TEXT, 5, 0, "WIDGET_KBRD_FOCUS"},
      {WIDGET_T_TABLE, 6, 0, "WIDGET_CONTEXT"},
      {WIDGET_T_BASE, 7, 0, "WIDGET_TLB_MOVE"},
      {WIDGET_T_BASE, 8, 0, "WIDGET_TLB_ICONIFY"},
      {WIDGET_T_DRAW, 9, 0, "WIDGET_DROP"},
  };
  for (const Case &c : cases) {
    // A new zeroed node for each row, so no subtype bytes are left from the row before.
    WIDGET_EVENT_NODE node{};
    node.kind = c.kind;
    const JIX_INT t = static_cast<JIX_INT>(c.subtype);
    // Byte 12 follows the three longs ID, TOP and HANDLER, so it is where the first field of the
    // event's own begins. The subtype is a JIX_INT there, narrower than a long, and is copied
    // bytewise with its own size.
    std::memcpy(node.data.bytes + 12, &t, sizeof t);
    const char *name = jix::widget_event_struct_name(&node, c.type);
    if (!c.name) {
      EXPECT_EQ(name, nullptr) << c.type << " " << c.subtype;
    } else {
      // An ASSERT and not an EXPECT, because the name is next compared as a string and looked up,
      // which a null pointer would not survive.
      ASSERT_NE(name, nullptr) << c.name;
      EXPECT_STREQ(name, c.name);
      // Every name is a structure defined at start-up, at most 48 bytes long.
      JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr(name);
      // The structure has to fit into the fixed data area of a node; a longer one would not have
      // room for its last fields.
      EXPECT_LE(sdef->length, WIDGET_EVENT_DATA_LENGTH) << name;
    }
  }
  // With no node at all the answer is still a name, the one for an empty queue, and not null.
  EXPECT_STREQ(jix::widget_event_struct_name(nullptr, 0), "WIDGET_NOEVENT");
  // This structure fills the limit exactly, so no field can be added to it without making the data
  // area longer.
  EXPECT_EQ(JIX_StructGetNamedDefByStr("WIDGET_PROPSHEET_CHANGE")->length, 48);
  EXPECT_EQ(JIX_StructGetNamedDefByStr("WIDGET_SYSTEM_COLORS")->ntags, 25);
}

// Posts by hand what a window system would report, then reads it back through the language. The
// post returns the node already linked into the queue, so its data is filled in place afterwards.
TEST_F(Events, AQueuedEventBecomesItsStructureWithIdTopAndHandler) {
  run("b = widget_base() & c = widget_base(b) & d = widget_text(c)");
  WIDGET_EVENT_NODE *n = JIX_WidgetEventPost(record(3));
  // For a text widget subtype 2 selects WIDGET_TEXT_DEL, and that choice is what makes the longs
  // at 4 and 5 come out as OFFSET and LENGTH.
  const JIX_INT type = 2;  // a deletion
  std::memcpy(n->data.bytes + 12, &type, sizeof type);
  n->data.longs[4] = 7;  // OFFSET
  n->data.longs[5] = 3;  // LENGTH
  // The queue hangs on the top-level base, whichever widget below it the event belongs to. The
  // widget itself only keeps a pointer to its own newest node, and both must be cleared when the
  // event is taken.
  EXPECT_EQ(record(1)->ev_head, n);
  EXPECT_EQ(record(3)->ev_tail, n);  // the text widget's newest event
  // The test never writes the first three longs: ID 3 and TOP 1 come from the widget the node was
  // posted for. HANDLER is 0 as the event is fetched directly.
  EXPECT_EQ(run("ev = widget_event(d, /nowait) & print, tag_names(ev, /structure_name), ev.id, ev.top, ev.handler, "
                "ev.type, ev.offset, ev.length"),
            "WIDGET_TEXT_DEL           3           1           0       2           7           3\n");
  EXPECT_EQ(record(1)->ev_head, nullptr);
  EXPECT_EQ(record(3)->ev_tail, nullptr);
  // Taken: the node is back in its pool.
  const jix::WidgetPoolCounts c = jix::widget_event_pool_counts();
  // Comparing free with total holds for any number of blocks in the pool, since it only asks that
  // no node is in use.
  EXPECT_EQ(c.free, c.total);
}

// The three leading fields are checked for presence and for type, but their values are replaced;
// fields after them are the sender's own and pass through.
TEST_F(Events, SendEventTakesAStructureThatBeginsWithLongIdTopAndHandler) {
  run("b = widget_base() & c = widget_button(b)");
  // The 9s are placeholders: the event comes out with ID 2, TOP 1 and HANDLER 0, while X keeps its
  // 5.
  EXPECT_EQ(code_of("widget_test_inject, c, 'event', 1, {id: 9L, top: 9L, handler: 9L, x: 5}"), 0);
  EXPECT_EQ(run("ev = widget_event(c, /nowait) & print, ev.id, ev.top, ev.handler, ev.x"),
            "           2           1           0       5\n");
  // HANDLER is written 0 without the L, which makes it an INT, so the structure is refused
  // although all three names are there.
  EXPECT_EQ(error_of("widget_test_inject, c, 'event', 1, {id: 0L, top: 0L, handler: 0}"),
            "WIDGET_TEST_INJECT: Invalid SEND_EVENT value.\n");
  EXPECT_EQ(error_of("widget_test_inject, c, 'event', 1, {id: 0L, top: 0L}"),
            "WIDGET_TEST_INJECT: Invalid SEND_EVENT value.\n");
  EXPECT_EQ(error_of("widget_test_inject, c, 'event', 1, 5"),
            "Expression must be a structure in this context: <INT      (       5)>.\n");
  // A refused value must leave nothing behind in the queue.
  EXPECT_EQ(record(1)->ev_head, nullptr);
}

TEST_F(Events, FlushingASubtreeKeepsTheSiblingsEventsInOrder) {
  run("b = widget_base() & c = widget_base(b) & d = widget_button(c) & e = widget_button(b)");
  // The place in this list is stored in the event, so the survivors can be told apart. Widget 4
  // gets 1, 3 and 5; widgets 2 and 3, the subtree to go, get 0, 2 and 4. The nodes to remove
  // therefore include the head and alternate with those that stay.
  const JIX_ULONG order[] = {3, 4, 2, 4, 3, 4};
  for (int i = 0; i < 6; ++i) JIX_WidgetEventPost(record(order[i]))->data.longs[3] = i;
  // Destroying widget 2 must also drop the events of its child 3, which sit in the same queue of
  // the top-level base.
  jix::wsi().Destroy(record(2));
  std::string seen;
  for (WIDGET_EVENT_NODE *n = record(1)->ev_head; n; n = n->next)
    seen += std::to_string(n->widget->id) + ":" + std::to_string(n->data.longs[3]) + " ";
  EXPECT_EQ(seen, "4:1 4:3 4:5 ");
  // The last node survives, so the base's tail and the sibling's own tail must still both point to
  // it.
  EXPECT_EQ(record(1)->ev_tail->data.longs[3], 5);
  EXPECT_EQ(record(4)->ev_tail, record(1)->ev_tail);
}

TEST_F(Events, MotionEventsOfADrawWidgetAreDeliveredAsTheLatestWhilePressesAllArrive) {
  run("b = widget_base() & d = widget_draw(b, /motion_events, /button_events)");
  // Press, press, motion, motion, motion (TYPE 0 press, 2 motion).
  const int types[] = {0, 0, 2, 2, 2};
  // X runs from 1 to 5, so the output shows which of the events came through.
  for (int i = 0; i < 5; ++i) {
    WIDGET_EVENT_NODE *n = JIX_WidgetEventPost(record(2));
    const JIX_INT t = static_cast<JIX_INT>(types[i]);
    std::memcpy(n->data.bytes + 12, &t, sizeof t);
    n->data.longs[4] = i + 1;  // X
  }
  std::string seen;
  // Three reads empty a queue of five: the presses with X 1 and 2 each arrive, then the motions
  // with X 3 and 4 give way to the one with X 5.
  for (int i = 0; i < 3; ++i) seen += run("ev = widget_event(d, /nowait) & print, ev.type, ev.x");
  EXPECT_EQ(seen, "       0           1\n       0           2\n       2           5\n");
  EXPECT_EQ(record(1)->ev_head, nullptr);
}

// Superseding happens on delivery, not on posting: all three moves stay in the queue until one is
// asked for.
TEST_F(Events, EveryMoveIsQueuedAndOnlyTheLatestIsDelivered) {
  run("b = widget_base(/tlb_move_events)");
  WIDGET_EVENT_NODE *first = nullptr;
  for (int i = 1; i <= 3; ++i) {
    WIDGET_EVENT_NODE *n = JIX_WidgetEventPost(record(1));
    n->kind = WIDGET_EV_TLB_MOVE;
    n->data.longs[3] = 10 * i;
    n->data.longs[4] = i;
    if (!first) first = n;
  }
  // The search hands back the oldest queued move, not the newest, and adds no node when there is
  // one.
  EXPECT_EQ(JIX_WidgetEventFindOrPost(record(1), WIDGET_EV_TLB_MOVE), first);
  // X 30 and Y 3 are the third move's values; the first two are dropped by the same read.
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name), ev.x, ev.y"),
            "WIDGET_TLB_MOVE          30           3\n");
  EXPECT_EQ(record(1)->ev_head, nullptr);
}

TEST_F(Events, ANodeTakenAgainFromThePoolStartsEmpty) {
  run("b = widget_base() & t = widget_text(b)");
  // A string event, taken: its text went into the structure.
  run("widget_test_inject, t, 'event', 0, {widget_text_str, 0L, 0L, 0L, 1, 4L, 'abc'}");
  EXPECT_EQ(run("ev = widget_event(t, /nowait) & print, ev.str, ev.offset"), "abc           4\n");
  run("ev = 0");
  // The same node again, posted without a string: no stale text.
  WIDGET_EVENT_NODE *n = JIX_WidgetEventPost(record(2));
  // Subtype 1 makes this a WIDGET_TEXT_STR, so STR is read from a node for which no string was
  // given.
  const JIX_INT type = 1;
  std::memcpy(n->data.bytes + 12, &type, sizeof type);
  EXPECT_EQ(jix::widget_event_pool_counts().total, 25);
  // The brackets make an empty string visible, and OFFSET 0 shows that the 4 of the first event is
  // gone too.
  EXPECT_EQ(run("ev = widget_event(t, /nowait) & print, '[' + ev.str + ']', ev.offset"), "[]           0\n");
}

TEST_F(Events, FreeingAUserEventFreesItsValue) {
  run("b = widget_base() & s = {id: 0L, top: 0L, handler: 0L, text: 'a long enough text'}");
  // The pool's first block is made before the count is taken.
  JIX_WidgetEventFreeRange(JIX_WidgetEventNew(), nullptr);
  // Taken after s exists, so the variable's own memory is in both figures and only what the queued
  // event holds can make a difference.
  const int64_t before = number("print, memory(/current)");
  run("widget_test_inject, b, 'event', 1, s");
  // The event is never delivered: the flush alone has to release the value it carries.
  JIX_WidgetFlushEvents(record(1));
  EXPECT_EQ(number("print, memory(/current)"), before);
}

}  // namespace
