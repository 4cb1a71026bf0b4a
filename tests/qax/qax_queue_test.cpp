// Commands and the command queue, without an interpreter: the queue's
// policies (replace, atomic groups, refused puts), completion of commands and
// the detached value copies.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_int.hpp"

namespace {

// A queue of its own for each test, freed with the commands still in it.
struct Queue {
  QAX_QUEUE *q = QAX_QueueCreate();
  ~Queue() { QAX_QueueDestroy(q); }
};

QAX_COMMAND *statement(const char *text, uint32_t flags = 0, uint32_t tid = 1) {
  QAX_COMMAND *c = QAX_CommandCreate(flags);
  QAX_CommandInitExecute(c, text);
  c->originPid = 1;
  c->originTid = tid;
  return c;
}

QAX_COMMAND *lock_cmd(uint32_t tid) {
  QAX_COMMAND *c = QAX_CommandCreate(QAX_CF_SYNC);
  QAX_CommandInitAtomicLock(c);
  c->originPid = 1;
  c->originTid = tid;
  return c;
}

QAX_COMMAND *unlock_cmd(uint32_t tid) {
  QAX_COMMAND *c = QAX_CommandCreate(0);
  QAX_CommandInitAtomicUnlock(c);
  c->originPid = 1;
  c->originTid = tid;
  return c;
}

// The queue from head to tail: statements by their text, other commands by
// a tag.
std::vector<std::string> contents(QAX_QUEUE *q) {
  std::vector<std::string> out;
  for (QAX_COMMAND *c = q->head; c; c = c->next) {
    switch (c->type) {
      case QAX_CT_EXECUTE: out.emplace_back(c->w1.text); break;
      case QAX_CT_ATOMIC_LOCK: out.push_back(std::string("LOCK").append(std::to_string(c->w2.depth))); break;
      case QAX_CT_ATOMIC_UNLOCK: out.emplace_back(c->w1.lock ? "UNLOCK" : "UNLOCK-NULL"); break;
      case QAX_CT_NONE: out.emplace_back("NONE"); break;
      default: out.push_back(std::string("T").append(std::to_string(c->type))); break;
    }
  }
  return out;
}

// Takes as the interpreter would (lock and unlock hooks run, statements are
// completed), until the queue is empty, a lock blocks or the head is of the
// type to stop at; the statements in the order they ran.
std::vector<std::string> drain(QAX_QUEUE *q, uint32_t stop_at = ~0u) {
  std::vector<std::string> ran;
  while (q->head && q->head->type != stop_at) {
    QAX_COMMAND *c = QAX_QueueTake(q);
    if (!c) break;
    if (c->type == QAX_CT_ATOMIC_LOCK && c->w2.depth > 0) {
      // The interpreter would wait here; once it lets go, the lock is the
      // queue's again.
      c->hold.store(0);
      break;
    }
    if (c->type == QAX_CT_EXECUTE) ran.emplace_back(c->w1.text);
    if (c->type == QAX_CT_ATOMIC_LOCK || c->type == QAX_CT_ATOMIC_UNLOCK)
      c->execute(c);
    else
      QAX_CommandFree(c);
  }
  return ran;
}

TEST(QaxQueue, ReplacingPutNullifiesTheFirstOfItsType) {
  Queue q;
  QAX_COMMAND *first = QAX_CommandCreate(QAX_CF_REPLACE);
  QAX_CommandInitSetTTYSize(first, 30, 80);
  QAX_QueuePut(q.q, first);
  QAX_QueuePut(q.q, statement("x = 1"));
  QAX_COMMAND *second = QAX_CommandCreate(QAX_CF_REPLACE);
  QAX_CommandInitSetTTYSize(second, 40, 100);
  QAX_QueuePut(q.q, second);
  EXPECT_EQ(contents(q.q), (std::vector<std::string>{"NONE", "x = 1", "T5"}));
  EXPECT_EQ(first->execute, nullptr) << "a nullified command has no hook left";
  EXPECT_EQ(second->w1.size[0], 40u);
}

// The edge cases of atomic groups as a table: the puts in order (A and B are
// two requesters), then what is queued, then what runs before the first lock
// still in effect blocks the interpreter.
struct GroupCase {
  const char *name;
  std::vector<std::string> puts;  // "A:text", "B:text", "A:lock", "A:unlock"
  std::vector<std::string> queued;
  std::vector<std::string> ran;
};

void PrintTo(const GroupCase &c, std::ostream *os) { *os << c.name; }

class QaxGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(QaxGroups, RunInGroupOrder) {
  const GroupCase &gc = GetParam();
  Queue q;
  for (const std::string &p : gc.puts) {
    uint32_t tid = p[0] == 'A' ? 1 : 2;
    std::string what = p.substr(2);
    if (what == "lock")
      QAX_QueuePut(q.q, lock_cmd(tid));
    else if (what == "unlock")
      QAX_QueuePut(q.q, unlock_cmd(tid));
    else
      QAX_QueuePut(q.q, statement(what.c_str(), 0, tid));
  }
  EXPECT_EQ(contents(q.q), gc.queued);
  EXPECT_EQ(drain(q.q), gc.ran);
}

INSTANTIATE_TEST_SUITE_P(Cases, QaxGroups,
                         ::testing::Values(GroupCase{"OtherRequesterWaitsForTheGroup",
                                                     {"A:lock", "B:b1", "A:a1", "A:a2", "A:unlock"},
                                                     {"a1", "a2", "UNLOCK", "LOCK1", "b1"},
                                                     {"a1", "a2", "b1"}},
                                           GroupCase{"NestedLockNeedsTwoUnlocks",
                                                     {"A:lock", "A:lock", "B:b1", "A:a1", "A:unlock"},
                                                     {"NONE", "a1", "UNLOCK", "LOCK2", "b1"},
                                                     {"a1"}},
                                           GroupCase{"NestedLockReleasedBySecondUnlock",
                                                     {"A:lock", "A:lock", "B:b1", "A:a1", "A:unlock", "A:unlock"},
                                                     {"NONE", "a1", "UNLOCK", "UNLOCK", "LOCK2", "b1"},
                                                     {"a1", "b1"}},
                                           GroupCase{"UnlockWithoutGroupChangesNothing",
                                                     {"B:b1", "A:unlock", "B:b2"},
                                                     {"b1", "UNLOCK-NULL", "b2"},
                                                     {"b1", "b2"}},
                                           GroupCase{"EarlierCommandsRunBeforeTheGroup",
                                                     {"B:b0", "A:lock", "A:a1", "B:b1", "A:unlock"},
                                                     {"b0", "a1", "UNLOCK", "LOCK1", "b1"},
                                                     {"b0", "a1", "b1"}}),
                         [](const ::testing::TestParamInfo<GroupCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(QaxQueue, TakeLeavesAnActiveLockAtTheHead) {
  Queue q;
  QAX_COMMAND *lock = lock_cmd(1);
  QAX_QueuePut(q.q, lock);
  QAX_QueuePut(q.q, statement("later", 0, 2));
  EXPECT_EQ(QAX_QueueTake(q.q), lock);
  EXPECT_EQ(QAX_QueueTake(q.q), lock) << "the lock stays until its depth is 0";
  EXPECT_EQ(contents(q.q), (std::vector<std::string>{"LOCK1", "later"}));
  EXPECT_EQ(QAX_QueueIsEmpty(q.q), 0);
  lock->hold.store(0);  // as the interpreter does when it lets go
}

TEST(QaxQueue, AtomicPutWakesTheBlockedLockHook) {
  Queue q;
  QAX_COMMAND *lock = lock_cmd(1);
  QAX_QueuePut(q.q, lock);
  ASSERT_EQ(QAX_QueueTake(q.q), lock);
  // The interpreter blocks in the lock's hook until the group's next command
  // arrives.
  std::thread interp([&] { lock->execute(lock); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  QAX_QueuePut(q.q, statement("a1", 0, 1));
  interp.join();
  EXPECT_EQ(contents(q.q), (std::vector<std::string>{"a1", "LOCK1"}));
}

// The interpreter has taken a group's unlock from the head but not yet run
// its hook when a stop empties the queue (or the queue is destroyed): the
// lock still queued behind the unlock goes with the queue, and the hook run
// afterwards must not reach it (the sanitizer build checks that, and that
// the lock is freed exactly once). The queue then serves a new group.
TEST(QaxQueue, EmptyingBetweenTakingAnUnlockAndRunningItLeavesNoDanglingLock) {
  struct Case {
    const char *name;
    int locks;  // nested opens of the group
    bool destroy;
  };
  const Case cases[] = {{"open once", 1, false}, {"opened twice", 2, false}, {"queue destroyed", 1, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    QAX_QUEUE *q = QAX_QueueCreate();
    for (int i = 0; i < k.locks; ++i) QAX_QueuePut(q, lock_cmd(1));
    QAX_QueuePut(q, statement("b1", 0, 2));
    QAX_QueuePut(q, statement("a1", 0, 1));
    QAX_QueuePut(q, unlock_cmd(1));
    EXPECT_EQ(drain(q, QAX_CT_ATOMIC_UNLOCK), std::vector<std::string>{"a1"});
    QAX_COMMAND *unlock = QAX_QueueTake(q);
    ASSERT_NE(unlock, nullptr);
    ASSERT_EQ(unlock->type, QAX_CT_ATOMIC_UNLOCK);
    const std::string lock_left = std::string("LOCK").append(std::to_string(k.locks - 1));
    EXPECT_EQ(contents(q), (std::vector<std::string>{lock_left, "b1"})) << "the take closed one level";
    if (k.destroy) {
      QAX_QueueDestroy(q);
      q = nullptr;
    } else {
      QAX_QueueEmpty(q);
    }
    unlock->execute(unlock);
    if (!q) continue;
    EXPECT_EQ(QAX_QueueIsEmpty(q), 1);
    QAX_QueuePut(q, lock_cmd(1));
    QAX_QueuePut(q, statement("b2", 0, 2));
    QAX_QueuePut(q, statement("a2", 0, 1));
    QAX_QueuePut(q, unlock_cmd(1));
    EXPECT_EQ(contents(q), (std::vector<std::string>{"a2", "UNLOCK", "LOCK1", "b2"}));
    EXPECT_EQ(drain(q), (std::vector<std::string>{"a2", "b2"}));
    QAX_QueueDestroy(q);
  }
}

// The interpreter's loop takes a group's lock, whose hook lets go at once
// (a command of the group was put meanwhile), and returns for window input
// before it takes again. The lock stays queued, the queue's own. A report
// made now (a timer or a window event stopping at a breakpoint) whose
// callback stops the session must find no active command that the stop has
// freed under it.
QAX_QUEUE *g_report_queue = nullptr;
int g_wake_fd = -1;

TEST(QaxQueue, ALockLetGoIsNoLongerTheActiveCommand) {
  g_wake_fd = ::eventfd(1, EFD_CLOEXEC);  // window input is waiting
  ASSERT_GE(g_wake_fd, 0);
  Queue q;
  QAX_QUEUE *saved_queue = qaxLocalQueue.exchange(q.q);
  auto *saved_wake = qaxGuiWakeFd;
  auto *saved_refresh = qaxSnapshotRefreshHook;
  qaxGuiWakeFd = [] { return g_wake_fd; };
  g_report_queue = q.q;
  qaxSnapshotRefreshHook = [](const char *, int, const char *) { QAX_QueueEmpty(g_report_queue); };

  QAX_COMMAND *lock = lock_cmd(1);
  QAX_QueuePut(q.q, lock);
  QAXCommandIsSynchronous(lock);  // as a put of its group wakes it
  char line[64] = "";
  EXPECT_FALSE(QAX_FireCommandStarted(line, sizeof line, 1)) << "returns for the window input";
  EXPECT_EQ(contents(q.q), std::vector<std::string>{"LOCK1"}) << "the lock was taken and let go";
  EXPECT_EQ(qaxCurrentCommand(), nullptr);
  QAX_HandleDebugSend("QAXQ_ROUTINE", 12, "/tmp/qaxq_routine.pro");
  EXPECT_EQ(QAX_QueueIsEmpty(q.q), 1) << "the report's callback stopped the session";

  qaxSnapshotRefreshHook = saved_refresh;
  qaxGuiWakeFd = saved_wake;
  ::close(g_wake_fd);
  qaxLocalQueue.store(saved_queue);
}

TEST(QaxQueue, UnlockWithoutGroupIsReportedWithTheStageCaption) {
  Queue q;
  const int saved = qaxDebug;
  qaxDebug = 2;
  ::testing::internal::CaptureStderr();
  QAX_QueuePut(q.q, unlock_cmd(1));
  std::string err = ::testing::internal::GetCapturedStderr();
  qaxDebug = saved;
  EXPECT_NE(err.find("QAX_QueuePut(): Normal put: Atomic unlock: NULL lock."), std::string::npos) << err;
  // Without the debug bit nothing is shown.
  ::testing::internal::CaptureStderr();
  QAX_QueuePut(q.q, unlock_cmd(1));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(drain(q.q), std::vector<std::string>{});
  EXPECT_EQ(QAX_QueueIsEmpty(q.q), 1);
}

TEST(QaxQueue, ClosedPutsWakeSynchronousCallersAtOnce) {
  Queue q;
  q.q->state &= ~static_cast<uint32_t>(QAX_QUEUE_PUT_OPEN);
  QAX_COMMAND *c = QAX_CommandCreate(QAX_CF_SYNC);
  QAX_CommandInitGetVar(c, "X");
  c->mutex.lock();
  QAX_QueuePut(q.q, c);
  ASSERT_TRUE(c->refused);
  EXPECT_EQ(QAX_CommandWait(c), 1) << "the caller wakes without the interpreter";
  EXPECT_EQ(c->w2.var, nullptr);
  c->mutex.unlock();
  QAX_CommandFree(c);
  EXPECT_EQ(QAX_QueueIsEmpty(q.q), 1);
}

TEST(QaxQueue, EmptyingCompletesSynchronousCommands) {
  Queue q;
  std::vector<std::thread> callers;
  std::atomic<int> woken{0};
  for (int i = 0; i < 3; ++i)
    callers.emplace_back([&] {
      QAX_COMMAND *c = QAX_CommandCreate(QAX_CF_SYNC);
      QAX_CommandInitExecute(c, "wait");
      c->mutex.lock();
      QAX_QueuePut(q.q, c);
      QAX_CommandWait(c);
      ++woken;
      c->mutex.unlock();
    });
  while (contents(q.q).size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  QAX_QueueEmpty(q.q);
  for (std::thread &t : callers) t.join();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_EQ(QAX_QueueIsEmpty(q.q), 1);
  EXPECT_EQ(q.q->notEmpty.set, false);
}

TEST(QaxQueue, NotEmptyEventFollowsTheQueue) {
  Queue q;
  EXPECT_FALSE(q.q->notEmpty.set);
  QAX_QueuePut(q.q, statement("a"));
  QAX_QueuePut(q.q, statement("b"));
  EXPECT_TRUE(q.q->notEmpty.set);
  QAX_CommandFree(QAX_QueueTake(q.q));
  EXPECT_TRUE(q.q->notEmpty.set);
  QAX_CommandFree(QAX_QueueTake(q.q));
  EXPECT_FALSE(q.q->notEmpty.set) << "reset when a take leaves the queue empty";
  EXPECT_EQ(QAX_QueueTake(q.q), nullptr);
}

TEST(QaxSyncLock, SignalBeforeWaitCountsOnce) {
  QAX_SYNC_LOCK lock = nullptr;
  ASSERT_EQ(QAX_SyncLockInitPlain(&lock), 1);
  QAX_SyncLockSignalPlain(&lock);
  QAX_SyncLockSignalPlain(&lock);
  EXPECT_EQ(QAX_SyncLockWait(&lock), 1);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    QAX_SyncLockWait(&lock);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned.load()) << "two signals before one wait count as one";
  QAX_SyncLockSignalPlain(&lock);
  waiter.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(QAX_SyncLockDestroyPlain(&lock), 1);
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(QAX_SyncLockWait(&lock), 0) << "a destroyed lock is refused";
}

TEST(QaxHelpers, StrDup) {
  char *empty = qaxStrDup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  std::free(empty);
  EXPECT_EQ(qaxStrDup(nullptr), nullptr);
}

// ---- Value copies ------------------------------------------------------------

TEST(QaxVarCopy, StringAndArrayAreDetached) {
  char text[] = "hello";
  JIX_VARIABLE s{};
  s.type = JIX_TYP_STRING;
  s.value.str.slen = 5;
  s.value.str.s = text;
  JIX_VARIABLE *sc = qaxVarCopy(&s);
  text[0] = 'J';
  ASSERT_NE(sc, nullptr);
  EXPECT_NE(sc->value.str.s, text);
  EXPECT_EQ(std::string(sc->value.str.s, 5), "hello");
  EXPECT_TRUE(sc->flags & JIX_VAR_TEMP);
  qaxVarFree(sc);

  float data[10];
  for (int i = 0; i < 10; ++i) data[i] = static_cast<float>(i);
  JIX_ARRAY arr{};
  arr.elt_len = 4;
  arr.arr_len = 40;
  arr.n_elts = 10;
  arr.n_dim = 1;
  arr.dim[0] = 10;
  arr.data = reinterpret_cast<UCHAR *>(data);
  JIX_VARIABLE a{};
  a.type = JIX_TYP_FLOAT;
  a.flags = JIX_VAR_ARRAY | JIX_VAR_DYNAMIC;
  a.value.arr = &arr;
  JIX_VARIABLE *ac = qaxVarCopy(&a);
  data[3] = -1.0f;
  arr.n_elts = 99;
  ASSERT_NE(ac, nullptr);
  EXPECT_NE(ac->value.arr, &arr);
  EXPECT_EQ(ac->value.arr->n_elts, 10);
  EXPECT_EQ(reinterpret_cast<float *>(ac->value.arr->data)[3], 3.0f);
  qaxVarFree(ac);

  // A null source and an empty string carry no memory of their own.
  JIX_VARIABLE *undef = qaxVarCopy(nullptr);
  EXPECT_EQ(undef->type, JIX_TYP_UNDEF);
  qaxVarFree(undef);
  JIX_VARIABLE e{};
  e.type = JIX_TYP_STRING;
  JIX_VARIABLE *ec = qaxVarCopy(&e);
  EXPECT_EQ(ec->value.str.s, nullptr);
  qaxVarFree(ec);
}

}  // namespace

// A lock call that fails reports the system error and then, when the caller
// gave a format, the caller's own formatted words under the same caption.
TEST(QaxSyncLock, FailedCallsShowTheCallersMessage) {
  struct Case {
    const char *caption;
    void (*call)(const char *format);
  };
  static QAX_SYNC_LOCK missing = nullptr;
  const Case cases[] = {
      {"QAX_SyncLockInit()", [](const char *f) { QAX_SyncLockInit(nullptr, f, 7); }},
      {"QAX_SyncLockDestroy()", [](const char *f) { QAX_SyncLockDestroy(&missing, f, 7); }},
      {"QAX_SyncLockWait()", [](const char *f) { EXPECT_EQ(QAX_SyncLockWaitMsg(&missing, f, 7), 0); }},
      {"QAX_SyncLockSignal()", [](const char *f) { QAX_SyncLockSignal(&missing, f, 7); }},
  };
  auto lines = [](const std::string &text) { return std::count(text.begin(), text.end(), '\n'); };
  const int saved = qaxDebug;
  qaxDebug = 2;
  for (const Case &k : cases) {
    ::testing::internal::CaptureStderr();
    k.call(nullptr);
    const std::string plain = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(plain, "") << k.caption << ": the system error is reported";
    ::testing::internal::CaptureStderr();
    k.call("lock number %d");
    const std::string worded = ::testing::internal::GetCapturedStderr();
    const std::string own = std::string(k.caption) + ": lock number 7\n";
    EXPECT_EQ(plain.find("lock number"), std::string::npos) << plain;
    ASSERT_GE(worded.size(), own.size()) << worded;
    EXPECT_EQ(worded.substr(worded.size() - own.size()), own) << "the caller's words come last: " << worded;
    EXPECT_EQ(lines(worded), lines(plain) + 1) << worded;
  }
  qaxDebug = saved;
  EXPECT_EQ(missing, nullptr);
}
