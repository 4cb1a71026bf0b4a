// The interactive-tools event queue by queueing records directly: the
// registry, the merging of motion, wheel, expose, resize and scroll bursts,
// delivery of every kind as a method call, the bad kind, the 15 records of
// one dispatch, windows destroyed before a take or during a flush, the
// session reset, and a locked queue fed from a second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ograph/roi/itevent.hpp"
#include "runtime/heap/obj.hpp"
#include "support/it_queue.hpp"
#include "support/statements.hpp"

namespace {

// A class whose event methods print their name and values.
const char *const kRecorder = R"(
pro rec__define
  s = {rec, n: 0L}
end
pro rec::OnMouseDown, x, y, b, m, c
  print, 'down', x, y, b, m, c, format='(A,5I6)'
end
pro rec::OnMouseUp, x, y, b
  print, 'up', x, y, b, format='(A,3I6)'
end
pro rec::OnMouseMotion, x, y, m
  print, 'motion', x, y, m, format='(A,3I6)'
end
pro rec::OnKeyboard, kind, ch, key, x, y, press, release, m
  print, 'key', kind, ch, key, x, y, press, release, m, size(ch, /TNAME), size(key, /TNAME), format='(A,8I6,2(1X,A))'
end
pro rec::OnExpose, x, y, w, h
  print, 'expose', x, y, w, h, format='(A,4I6)'
end
pro rec::OnResize, w, h
  print, 'resize', w, h, format='(A,2I6)'
end
pro rec::OnEnter
  print, 'enter'
end
pro rec::OnExit
  print, 'exit'
end
pro rec::OnScroll, x, y
  print, 'scroll', x, y, format='(A,2I6)'
end
pro rec::OnTimer
  self.n++
  print, 'timer'
end
pro rec::OnCallback, flag, text
  print, 'callback ', flag, ' ', text
end
pro rec::OnWheel, x, y, d, m
  print, 'wheel', x, y, d, m, size(m, /TNAME), format='(A,4I6,1X,A)'
end
pro rec::OnStart
  print, 'start'
end
pro rec::OnDone
  print, 'done'
end
pro rec::OnAbort
  print, 'abort'
end
pro rec::OnProgress, v
  print, 'progress', v, size(v, /TNAME), format='(A,F6.2,1X,A)'
end
; A handler that destroys its own window.
pro killer__define
  s = {killer, n: 0L}
end
pro killer::OnTimer
  print, 'killer timer'
  obj_destroy, self
end
)";

// Works on the event queue through the C entry points. window() makes and registers an object,
// queue() and its shorthands add records, and flush() or dispatch() returns what the handlers
// printed, which the tests compare with exact text.
class ItEvent : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kRecorder);
  }
  void TearDown() override {
    // Unregisters before the objects are freed, so no link outlives its object. The list may hold
    // windows a test has already unregistered or destroyed; a repeated unregister has to be
    // harmless for this loop to work.
    for (JIX_HVID id : made_) JIX_itEventUnregisterObject(id);
    run("heap_free, /OBJ");
  }
  // A new object of cls registered as a window.
  JIX_HVID window(const char *cls = "rec", int lock = 0) {
    // Each object stays referenced by a variable of its own.
    const std::string var = "obj" + std::to_string(made_.size());
    // The statement prints the heap identifier, and its captured text is parsed back into a
    // number. The variable name comes from the size of made_, which grows by one per call, so a
    // second window never overwrites the first one's only reference.
    const std::string out =
        run((var + " = obj_new('" + cls + "') & print, obj_valid(" + var + ", /GET_HEAP_IDENTIFIER)").c_str());
    const auto id = static_cast<JIX_HVID>(std::stol(out));
    EXPECT_NE(JIX_itEventRegisterObject(id, lock), nullptr);
    made_.push_back(id);
    return id;
  }
  // Queues a record of kind for window, filled by fill.
  template <class F> static void queue(JIX_HVID window, int kind, F fill) {
    // A window without a link gets no record. The assertion then leaves only this helper, and the
    // calling test carries on with nothing queued.
    JIX_IT_EVENT *r = JIX_itEventNewEventRecord(window);
    ASSERT_NE(r, nullptr);
    r->kind = kind;
    fill(*r);
    // The record is complete before this call and is not touched after it: with a locked queue
    // another thread may take it at once.
    JIX_itEventQueueEvent(window, r);
  }
  static void queue(JIX_HVID window, int kind) {
    queue(window, kind, [](JIX_IT_EVENT &) {});
  }
  // Only x varies; the other two values stay 2 and 1, so x in the printed line tells which of
  // several motions survived.
  static void motion(JIX_HVID w, int x) {
    queue(w, JIX_IT_EVENT_MOUSEMOTION, [x](JIX_IT_EVENT &e) { e.u.motion = {x, 2, 1}; });
  }
  // Merged exposes are expected to give the bounding rectangle. For (4,4,2,2), (0,8,1,1) and
  // (9,0,1,1) the smallest corner is 0, 0, the right edge is max(6, 1, 10) = 10 and the bottom
  // edge is max(6, 9, 1) = 9, hence "0 0 10 9".
  static void expose(JIX_HVID w, int x, int y, int width, int height) {
    queue(w, JIX_IT_EVENT_EXPOSE, [=](JIX_IT_EVENT &e) { e.u.expose = {x, y, width, height}; });
  }
  // What the deliveries print.
  static std::string flush(JIX_HVID w) {
    // Cleared first, so the result holds the output of this flush alone and can be compared as a
    // whole.
    jixtest::captured().clear();
    EXPECT_EQ(JIX_itEventFlushObject(w), 0);
    return jixtest::captured();
  }
  static std::string dispatch() {
    jixtest::captured().clear();
    JIX_itEventDispatchPending();
    return jixtest::captured();
  }
  // Counts occurrences of word, not lines. The two agree here because each timer handler prints
  // "timer" once.
  static int count_lines(const std::string &text, const std::string &word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  // Identifiers in order of creation, including windows that a test has since destroyed.
  std::vector<JIX_HVID> made_;
};

TEST_F(ItEvent, RegistryGivesOneLinkPerWindow) {
  const JIX_HVID w = window();
  JIX_IT_WINDOW_LINK *link = JIX_itEventRegisterObject(w, 0);
  // Registering again returns the existing link, and the request for a lock is ignored: the first
  // call decided that there is none.
  EXPECT_EQ(JIX_itEventRegisterObject(w, 1), link);
  EXPECT_EQ(link->lock, nullptr);
  EXPECT_EQ(JIX_itEventRegisterObject(0x7ffffff0u, 0), nullptr);
  EXPECT_EQ(JIX_itEventNewEventRecord(0x7ffffff0u), nullptr);
  // The newest registration comes first.
  const JIX_HVID v = window();
  EXPECT_EQ(jix::it_event_links()->object, v);
  JIX_itEventUnregisterObject(w);
  EXPECT_EQ(jix::it_event_link(w), nullptr);
  // The object still exists here; it is the missing link that makes the request for a record fail.
  EXPECT_EQ(JIX_itEventNewEventRecord(w), nullptr);
  JIX_itEventUnregisterObject(w);
}

TEST_F(ItEvent, MergingTable) {
  using Queue = void (*)(JIX_HVID);
  // The fill functions capture nothing, so they convert to plain function pointers and the table
  // can stay a simple array.
  struct Case {
    const char *name;
    Queue fill;
    const char *delivered;
  };
  const Case cases[] = {
      {"three motions deliver the last", [](JIX_HVID w) { motion(w, 1), motion(w, 2), motion(w, 3); },
       "motion     3     2     1\n"},
      {"motion, press, motion deliver the press and the second motion",
       [](JIX_HVID w) {
         // The first motion is dropped although a press lies between it and the later one. The
         // press keeps its place, so it is delivered before the motion to 7.
         motion(w, 1);
         queue(w, JIX_IT_EVENT_MOUSEDOWN, [](JIX_IT_EVENT &e) { e.u.mouse_down = {5, 6, 1, 2, 1}; });
         motion(w, 7);
       },
       "down     5     6     1     2     1\nmotion     7     2     1\n"},
      {"two wheels deliver the second with its own delta",
       [](JIX_HVID w) {
         queue(w, JIX_IT_EVENT_WHEEL, [](JIX_IT_EVENT &e) { e.u.wheel = {1, 2, 3, 0}; });
         // The delta must arrive as -1. Adding up the burst would give 3 - 1 = 2.
         queue(w, JIX_IT_EVENT_WHEEL, [](JIX_IT_EVENT &e) { e.u.wheel = {4, 5, -1, 8}; });
       },
       "wheel     4     5    -1     8 ULONG\n"},
      {"consecutive exposes merge", [](JIX_HVID w) { expose(w, 0, 0, 10, 10), expose(w, 5, 5, 10, 10); },
       "expose     0     0    15    15\n"},
      {"three exposes merge into one rectangle",
       [](JIX_HVID w) { expose(w, 4, 4, 2, 2), expose(w, 0, 8, 1, 1), expose(w, 9, 0, 1, 1); },
       "expose     0     0    10     9\n"},
      {"expose, motion, expose stay apart",
       [](JIX_HVID w) { expose(w, 0, 0, 10, 10), motion(w, 1), expose(w, 5, 5, 10, 10); },
       "expose     0     0    10    10\nmotion     1     2     1\nexpose     5     5    10    10\n"},
      {"resize, scroll, resize deliver the scroll and the second resize",
       [](JIX_HVID w) {
         queue(w, JIX_IT_EVENT_RESIZE, [](JIX_IT_EVENT &e) { e.u.resize = {10, 20}; });
         // The scroll between the two resizes is the only one, so it is delivered, while the first
         // resize gives way to the second.
         queue(w, JIX_IT_EVENT_SCROLL, [](JIX_IT_EVENT &e) { e.u.scroll = {3, 4}; });
         queue(w, JIX_IT_EVENT_RESIZE, [](JIX_IT_EVENT &e) { e.u.resize = {30, 40}; });
       },
       "scroll     3     4\nresize    30    40\n"},
      {"a scroll waits for the last scroll, even behind other kinds",
       [](JIX_HVID w) {
         queue(w, JIX_IT_EVENT_SCROLL, [](JIX_IT_EVENT &e) { e.u.scroll = {1, 1}; });
         queue(w, JIX_IT_EVENT_TIMER);
         queue(w, JIX_IT_EVENT_SCROLL, [](JIX_IT_EVENT &e) { e.u.scroll = {2, 2}; });
       },
       "timer\nscroll     2     2\n"},
      {"a motion is kept when the queue ends with another kind",
       [](JIX_HVID w) {
         motion(w, 1);
         // The counterpart of the motion cases above: with a release at the end of the queue, even
         // two adjacent motions are both delivered.
         motion(w, 2);
         queue(w, JIX_IT_EVENT_MOUSEUP, [](JIX_IT_EVENT &e) { e.u.mouse_up = {9, 9, 4}; });
       },
       "motion     1     2     1\nmotion     2     2     1\nup     9     9     4\n"},
  };
  for (const Case &c : cases) {
    // A new window for each case, so no record left by one case can merge with those of the next.
    const JIX_HVID w = window();
    c.fill(w);
    EXPECT_EQ(flush(w), c.delivered) << c.name;
    EXPECT_TRUE(jixtest::queued(w).empty()) << c.name;
  }
}

TEST_F(ItEvent, EveryKindReachesItsMethodWithItsValues) {
  const JIX_HVID w = window();
  // The values stand in the order of the handler's parameters; 'a' prints as 97 because the
  // character arrives as a BYTE, while the key arrives as a ULONG.
  queue(w, JIX_IT_EVENT_KEYBOARD, [](JIX_IT_EVENT &e) { e.u.keyboard = {1, 'a', 0, 3, 4, 1, 0, 2}; });
  queue(w, JIX_IT_EVENT_ENTER);
  queue(w, JIX_IT_EVENT_EXIT);
  queue(w, JIX_IT_EVENT_START);
  queue(w, JIX_IT_EVENT_DONE);
  queue(w, JIX_IT_EVENT_ABORT);
  queue(w, JIX_IT_EVENT_PROGRESS, [](JIX_IT_EVENT &e) { e.u.progress.value = 0.25; });
  queue(w, JIX_IT_EVENT_CALLBACK, [w](JIX_IT_EVENT &e) {
    e.u.callback.flag = 7;
    JIX_StrStore(&e.u.callback.text, "hello");
    // The producer's reference on the target, which the delivery releases.
    JIX_HVID id = w;
    JIX_HeapIncrRefCount(&id, 1);
  });
  const std::string out = flush(w);
  EXPECT_EQ(out,
            "key     1    97     0     3     4     1     0     2 BYTE ULONG\nenter\nexit\nstart\ndone\nabort\n"
            "progress  0.25 DOUBLE\ncallback    7 hello\n");
}

TEST_F(ItEvent, UnknownKindIsDiscardedWithItsMessage) {
  const JIX_HVID w = window();
  // No event method belongs to this kind. The timer queued behind it shows that a bad record does
  // not stop the flush.
  queue(w, 17);
  queue(w, JIX_IT_EVENT_TIMER);
  const std::string out = flush(w);
  EXPECT_NE(out.find("Invalid JIXitWindow event structure. Discarding."), std::string::npos) << out;
  EXPECT_NE(out.find("timer"), std::string::npos);
}

TEST_F(ItEvent, OneDispatchDeliversAtMostFifteen) {
  const JIX_HVID w = window();
  // Timers do not merge, so all 20 count: 15 go out in the first dispatch and 5 in the second.
  for (int i = 0; i < 20; ++i) queue(w, JIX_IT_EVENT_TIMER);
  // The answer is yes or no, not the number of waiting records: 1 with 20 queued.
  EXPECT_EQ(JIX_itEventPending(), 1);
  EXPECT_EQ(count_lines(dispatch(), "timer"), 15);
  EXPECT_EQ(jixtest::queued(w).size(), 5u);
  EXPECT_EQ(count_lines(dispatch(), "timer"), 5);
  EXPECT_EQ(JIX_itEventPending(), 0);
  EXPECT_EQ(dispatch(), "");
}

TEST_F(ItEvent, NewestWindowIsServedFirst) {
  const JIX_HVID older = window();
  const JIX_HVID newer = window();
  // The older window's record is queued first, yet it is delivered second: the order of the links
  // decides, not the time of queueing.
  queue(older, JIX_IT_EVENT_ENTER);
  queue(newer, JIX_IT_EVENT_EXIT);
  EXPECT_EQ(dispatch(), "exit\nenter\n");
}

TEST_F(ItEvent, HasEventSeesEveryWaitingKind) {
  const JIX_HVID w = window();
  EXPECT_EQ(JIX_itEventQueueHasEvent(w, JIX_IT_EVENT_TIMER), 0);
  queue(w, JIX_IT_EVENT_ENTER);
  queue(w, JIX_IT_EVENT_TIMER);
  // The timer waits behind another record, so the search has to look past the head of the queue.
  EXPECT_EQ(JIX_itEventQueueHasEvent(w, JIX_IT_EVENT_TIMER), 1);
  EXPECT_EQ(JIX_itEventQueueHasEvent(w, JIX_IT_EVENT_EXIT), 0);
  EXPECT_EQ(JIX_itEventQueueHasEvent(0x7ffffff0u, JIX_IT_EVENT_TIMER), 0);
}

TEST_F(ItEvent, DestroyedWindowIsUnregisteredAtItsNextTake) {
  const JIX_HVID gone = window();
  const JIX_HVID kept = window();
  queue(gone, JIX_IT_EVENT_TIMER);
  queue(gone, JIX_IT_EVENT_CALLBACK, [](JIX_IT_EVENT &e) { JIX_StrStore(&e.u.callback.text, "never read"); });
  queue(kept, JIX_IT_EVENT_ENTER);
  JIX_HVID id = gone;
  // Deletes the object without unregistering it, so its link and two records stay behind until a
  // dispatch comes across them.
  JIX_HeapVarDelete(id, nullptr, 0);
  // The pass that met the gone window counts; the kept one waits for the
  // next dispatch when it is found behind it.
  const std::string out = dispatch();
  EXPECT_EQ(jix::it_event_link(gone), nullptr);
  EXPECT_EQ(out.find("timer"), std::string::npos);
  EXPECT_NE(out.find("enter"), std::string::npos);
}

TEST_F(ItEvent, WindowDestroyedByItsHandlerDuringAFlush) {
  const JIX_HVID w = window("killer");
  for (int i = 0; i < 3; ++i) queue(w, JIX_IT_EVENT_TIMER);
  // The first timer destroys the window, so the other two records must be dropped without a call.
  // The flush still has to return 0, which flush() checks.
  EXPECT_EQ(flush(w), "killer timer\n");
  EXPECT_EQ(jix::it_event_link(w), nullptr);
  EXPECT_EQ(JIX_HeapVarHashFind(w), nullptr);
}

TEST_F(ItEvent, HandlerQueueingForItsOwnWindowIsServedBehindTheWaitingRecords) {
  const JIX_HVID w = window();
  queue(w, JIX_IT_EVENT_ENTER);
  queue(w, JIX_IT_EVENT_EXIT);
  JIX_IT_EVENT taken;
  JIX_IT_WINDOW_LINK *link = jix::it_event_link(w);
  // Taking and delivering are done as separate steps here, so a record can be queued between them,
  // as a handler would do while its own event is being delivered. The taken record is a copy cut
  // off from the list, hence the null next.
  ASSERT_EQ(JIX_itEventTakeNext(link, &taken), 1);
  EXPECT_EQ(taken.kind, JIX_IT_EVENT_ENTER);
  EXPECT_EQ(taken.next, nullptr);
  queue(w, JIX_IT_EVENT_START);
  jixtest::captured().clear();
  JIX_itEventDeliver(link, &taken);
  // The delivery of ENTER printed as well, but flush() clears that text, so only the order of the
  // two remaining records is compared.
  EXPECT_EQ(flush(w), "exit\nstart\n");
}

TEST_F(ItEvent, SessionResetForgetsTheQueuesOfWindows) {
  run(jixtest::it_library_path_statement().c_str());
  run("w = obj_new('JIXitWindow', /NO_REALIZE) & print, obj_valid(w)");
  const std::string out = run("print, obj_valid(w, /GET_HEAP_IDENTIFIER)");
  const auto id = static_cast<JIX_HVID>(std::stol(out));
  // The test never registers this window itself, so the link must come from creating the object.
  ASSERT_NE(jix::it_event_link(id), nullptr);
  jix::obj_session_reset(JIX_HeapVarHashFind(id));
  EXPECT_EQ(jix::it_event_link(id), nullptr);
}

TEST_F(ItEvent, LockedQueueFedFromASecondThread) {
  const JIX_HVID w = window("rec", 1);
  ASSERT_NE(jix::it_event_link(w)->lock, nullptr);
  constexpr int kRecords = 400;
  // The records are made here; the producer only queues them.
  std::vector<JIX_IT_EVENT *> records;
  for (int i = 0; i < kRecords; ++i) {
    records.push_back(JIX_itEventNewEventRecord(w));
    records.back()->kind = JIX_IT_EVENT_TIMER;
  }
  // Raised only after a record is in the queue. Once it reads 400, no record is still on its way,
  // and an empty queue then means that all were taken.
  std::atomic<int> queued{0};
  std::thread producer([&] {
    for (JIX_IT_EVENT *r : records) {
      JIX_itEventQueueEvent(w, r);
      queued.fetch_add(1);
    }
  });
  jixtest::captured().clear();
  int delivered = 0;
  // The main thread dispatches while the producer queues, then takes what
  // is left once it has finished.
  while (queued.load() < kRecords || JIX_itEventPending()) {
    // At most 15 timers go out per call, so 400 records need at least 27 passes. The captured text
    // is not cleared between passes, which makes the count a running total.
    JIX_itEventDispatchPending();
    delivered = count_lines(jixtest::captured(), "timer");
  }
  // The thread uses records and queued by reference, so it must end before they go out of scope;
  // destroying a thread that is still joinable would end the program.
  producer.join();
  JIX_itEventDispatchPending();
  delivered = count_lines(jixtest::captured(), "timer");
  // An exact match: a lost record would make the count too low, one delivered twice too high.
  EXPECT_EQ(delivered, kRecords);
}

}  // namespace
