// Atomic groups of a LOCAL session under load: the requester's statements,
// reads and give-backs inside a group whose lock does not wait, as the
// preference reader makes them, from one thread and from several, while the
// interpreter runs on a thread of the test process.
//
// A group's lock stays at the head of the queue while the interpreter waits
// on it; a stop that comes while a group is still open (its unlock not yet
// run) empties the queue under the waiting interpreter. Every run starts a
// fresh interpreter and stops it; CTest runs the program several times.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jix_qax_int.hpp"
#include "support/own_process.hpp"

namespace {

using namespace std::chrono_literals;

std::mutex g_mutex;
std::condition_variable g_cv;
bool g_ready = false;
int g_key = -1;
std::thread g_interp;

void on_ready(int) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_ready = true;
  g_cv.notify_all();
}

void init(int key, int, char **) { QAX_RegServerReady(key, on_ready); }

int engine() {
  if (g_key != -1) return g_key;
  g_key = QAX_Create(init, 0, nullptr);
  g_interp = std::thread([] { QAX_Start(g_key); });
  std::unique_lock<std::mutex> g(g_mutex);
  g_cv.wait_for(g, 20s, [] { return g_ready; });
  return g_key;
}

std::string text_of(JIX_VARIABLE *v) {
  if (!v || v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_ARRAY)) return "?";
  return v->value.str.slen > 0 && v->value.str.s
             ? std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen))
             : std::string();
}

// One group as the preference reader makes it, every variable given back
// at once. The values read, in order.
std::vector<std::string> group(int key, const std::string &variable, int reads) {
  std::vector<std::string> seen;
  QAX_AtomicLock(key, 0);
  for (int i = 0; i < reads; ++i) {
    const std::string statement = variable + " = strtrim(" + std::to_string(i) + ",2)";
    QAX_ExecuteString(key, statement.c_str(), QAX_CF_HIDDEN);
    JIX_VARIABLE *v = QAX_GetVar(key, variable.c_str());
    seen.push_back(text_of(v));
    QAX_Deltmp(key, v);
  }
  QAX_ExecuteString(key, ("DELVAR, " + variable).c_str(), QAX_CF_HIDDEN);
  QAX_AtomicUnlock(key);
  return seen;
}

// The preference reader's own statements, every read given back.
int preference_group(int key) {
  static const char *const names[] = {"JIX_PATH",  "JIX_DEVICE",    "JIX_DLM_PATH", "JIX_EXCEPT",      "JIX_PROMPT",
                                      "JIX_QUIET", "JIX_RBUF_SIZE", "JIX_TMPDIR",   "JIX_GR_WIN_WIDTH"};
  int complete = 0;
  QAX_AtomicLock(key, 0);
  for (const char *name : names) {
    const std::string statement = std::string("qaxs_pref = strtrim(pref_get('") + name + "'),1)";
    QAX_ExecuteString(key, statement.c_str(), QAX_CF_HIDDEN);
    JIX_VARIABLE *v = QAX_GetVar(key, "qaxs_pref");
    if (v && v->type == JIX_TYP_STRING) ++complete;
    QAX_Deltmp(key, v);
  }
  QAX_ExecuteString(key, "DELVAR, qaxs_pref", QAX_CF_HIDDEN);
  QAX_AtomicUnlock(key);
  return complete;
}

std::vector<std::string> expected(int reads) {
  std::vector<std::string> out;
  for (int i = 0; i < reads; ++i) out.push_back(std::to_string(i));
  return out;
}

TEST(QaxGroupStress, PreferenceReadsGivingEveryValueBack) {
  const int key = engine();
  ASSERT_GE(key, 0);
  for (int round = 0; round < 30; ++round) ASSERT_EQ(preference_group(key), 9) << "round " << round;
}

TEST(QaxGroupStress, ReadAndGiveBackInsideGroupsFromOneThread) {
  const int key = engine();
  ASSERT_GE(key, 0);
  for (int round = 0; round < 200; ++round) ASSERT_EQ(group(key, "qaxs_one", 5), expected(5)) << "round " << round;
  // The session goes on after the groups.
  QAX_ExecuteString(key, "qaxs_after = 'after'", QAX_CF_SYNC);
  JIX_VARIABLE *after = QAX_GetVar(key, "qaxs_after");
  EXPECT_EQ(text_of(after), "after");
  QAX_Deltmp(key, after);
}

TEST(QaxGroupStress, GroupsOfSeveralThreadsInterleaveWhole) {
  const int key = engine();
  ASSERT_GE(key, 0);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const std::string variable = "qaxs_thread" + std::to_string(t);
      for (int round = 0; round < 50; ++round)
        if (group(key, variable, 4) != expected(4)) ++failures;
    });
  // Statements of a thread without a group run between the groups.
  for (int i = 0; i < 100; ++i) QAX_ExecuteString(key, "qaxs_free = 1", i % 10 ? 0 : QAX_CF_SYNC);
  for (std::thread &th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

// A group that starts while a statement of the same thread is still queued:
// the lock goes behind it and the group's commands between the two.
TEST(QaxGroupStress, AGroupRightAfterAStatementOfTheSameThread) {
  const int key = engine();
  ASSERT_GE(key, 0);
  for (int round = 0; round < 200; ++round) {
    QAX_ExecuteString(key, "qaxs_before = 1", 0);
    ASSERT_EQ(group(key, "qaxs_two", 2), expected(2)) << "round " << round;
  }
}

// The queue alone, with a thread in the interpreter's place: a queue
// emptied while that thread waits on a lock taken from its head, and one
// emptied after the thread has let go of the lock. The lock is freed once,
// after its last waiter has woken (the sanitizer build checks both, and
// that nothing is left behind).
TEST(QaxGroupStress, EmptyingTheQueueUnderAWaitingLockFreesItOnce) {
  for (const bool waiting : {true, false}) {
    QAX_QUEUE *q = QAX_QueueCreate();
    QAX_COMMAND *lock = QAX_CommandCreate(QAX_CF_SYNC);
    QAX_CommandInitAtomicLock(lock);
    QAX_QueuePut(q, lock);
    std::atomic<bool> taken{false}, woke{false};
    std::thread interpreter([&] {
      QAX_COMMAND *c = QAX_QueueTake(q);
      taken = true;
      if (c != lock) return;
      c->execute(c);
      woke = true;
    });
    for (int i = 0; i < 2000 && !taken; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(QAX_QueueIsEmpty(q), 0) << "the lock is taken and stays queued";
    if (!waiting) {
      // A command of the group wakes the waiter, which lets go of the lock.
      QAX_COMMAND *other = QAX_CommandCreate(0);
      QAX_CommandInitSetTTYSize(other, 24, 80);
      QAX_QueuePut(q, other);
      for (int i = 0; i < 2000 && !woke; ++i) std::this_thread::sleep_for(1ms);
      EXPECT_TRUE(woke.load());
    } else {
      std::this_thread::sleep_for(20ms);
      EXPECT_FALSE(woke.load()) << "the lock keeps the thread waiting";
    }
    QAX_QueueEmpty(q);
    interpreter.join();
    EXPECT_TRUE(woke.load()) << (waiting ? "waiting" : "let go");
    EXPECT_EQ(QAX_QueueIsEmpty(q), 1);
    QAX_QueueDestroy(q);
  }
}

// Last: the session stops while a group of this thread is open, the
// interpreter waiting on the group's lock. The stop empties the queue and
// the interpreter wakes, leaves the group and ends.
TEST(QaxGroupStress, StopInsideAnOpenGroupEndsTheInterpreter) {
  const int key = engine();
  ASSERT_GE(key, 0);
  QAX_AtomicLock(key, 0);
  QAX_ExecuteString(key, "qaxs_open = 1", QAX_CF_SYNC);
  std::this_thread::sleep_for(50ms);  // back at the lock, waiting on it
  QAX_ExecuteString(key, "qaxs_queued = 2", 0);
  QAX_Stop(key);
  g_interp.join();
  g_key = -2;
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int result = jixtest::run_tests();
  if (g_key >= 0) {
    QAX_Stop(g_key);
    g_interp.join();
  }
  return result;
}
