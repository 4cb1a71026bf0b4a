// Asynchronous commands, aborts, and client threads meeting on the shared
// in-process session.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bml.hpp"
#include "bml_inproc.hpp"
#include "jix_bml.h"

namespace {

using namespace std::chrono_literals;

// A command's status once it is neither queued nor until_not; the last one
// seen when that takes as long as a hang.
int32_t wait_status(int32_t cookie, int32_t command, int32_t until_not = 1) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  int32_t status = -1;
  for (;;) {
    if (JIX_BML_ACM_GetStatus(cookie, command, &status) != 0) return -100;
    if (status != 0 && status != until_not) return status;
    if (std::chrono::steady_clock::now() >= end) return status;
    std::this_thread::sleep_for(10ms);
  }
}

class BmlAsync : public ::testing::Test {
 protected:
  void SetUp() override {
    cookie_ = JIX_BML_CreateJIXProcess(nullptr, nullptr);
    ASSERT_GT(cookie_, 0) << JIX_BML_GetLastError(nullptr);
  }
  void TearDown() override {
    if (cookie_ > 0) JIX_BML_ReleaseWrapper(cookie_);
  }
  int32_t cookie_ = 0;
};

TEST_F(BmlAsync, StatusesCookiesAndErrors) {
  int32_t cmd = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "wait, 0.3 & bml_async = 1", &cmd), 0)
      << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(cmd, 704512);
  int32_t status = -1;
  ASSERT_EQ(JIX_BML_ACM_GetStatus(cookie_, cmd, &status), 0);
  EXPECT_EQ(status, 1) << "running as soon as the call returns";
  EXPECT_EQ(JIX_BML_BeginTransaction(cookie_), -2001) << "the command holds the session";
  EXPECT_EQ(wait_status(cookie_, cmd), 2);
  int32_t code = 99;
  EXPECT_STREQ(JIX_BML_ACM_GetLastError(cookie_, cmd, &code), "");
  EXPECT_EQ(code, 0);

  int32_t failing = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "bml_no_such_routine_q, 1", &failing), 0);
  EXPECT_EQ(failing, 704513);
  EXPECT_EQ(wait_status(cookie_, failing), 3);
  const std::string msg = JIX_BML_ACM_GetLastError(cookie_, failing, &code);
  EXPECT_LT(code, 0);
  EXPECT_NE(msg.find("BML_NO_SUCH_ROUTINE_Q"), std::string::npos) << msg;
  EXPECT_EQ(JIX_BML_ACM_GetStatus(cookie_, cmd, &status), -1) << "the previous command's cookie";
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr),
               "The specified asynchronous command cookie does not match the ACM cmd "
               "cookie tracked by the current JIX session.");

  // A transaction holds the session: the command is refused until it ends.
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  int32_t refused = 0;
  EXPECT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "x = 1", &refused), -2001);
  EXPECT_EQ(refused, -1);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  EXPECT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "x = 1", &refused), 0);
  EXPECT_EQ(wait_status(cookie_, refused), 2);

  EXPECT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "", &refused), -1);
  EXPECT_STREQ(JIX_BML_GetLastError(nullptr), "Parameters are invalid or NULL for asynchronous command.");
  EXPECT_EQ(JIX_BML_ACM_ExecuteString(4242, "x=1", &refused), -1);
}

TEST_F(BmlAsync, AbortOfARunningCommandReturnsAfterTheWorker) {
  int32_t cmd = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "while 1 do bml_spin = 1", &cmd), 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(JIX_BML_ACM_Abort(cookie_, cmd + 1), -1) << "cookie mismatch";
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(JIX_BML_ACM_Abort(cookie_, cmd), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 30s) << "the loop did not stop";
  bml::CBmlSession *s = bml::CJixBmlInstance().Sessions().FindSession(*bml::CJixBmlInstance().Find(cookie_));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->executing.load(), 0u) << "the worker has finished the statement";
  int32_t status = -1;
  ASSERT_EQ(JIX_BML_ACM_GetStatus(cookie_, cmd, &status), 0);
  EXPECT_EQ(status, 4);
  EXPECT_STREQ(JIX_BML_ACM_GetLastError(cookie_, cmd, nullptr), "Command aborted.");
  EXPECT_EQ(JIX_BML_ACM_Abort(cookie_, cmd), -2004) << "nobody holds the session now";
  // The session goes on.
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "bml_after = 2"), 0) << JIX_BML_GetLastError(nullptr);
}

TEST_F(BmlAsync, AbortOwnerRules) {
  const int32_t other = JIX_BML_RegisterWrapper("X", 0, nullptr);
  ASSERT_GT(other, 0);
  int32_t code = 0;
  EXPECT_EQ(JIX_BML_Abort(cookie_), -2004);
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "There is no JIX activity to abort.");
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  EXPECT_EQ(JIX_BML_Abort(other), -2003);
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "Current object not allowed to abort another object's JIX activity.");
  EXPECT_EQ(code, -2003);
  EXPECT_EQ(JIX_BML_Abort(4242), -1);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  JIX_BML_ReleaseWrapper(other);
}

// A transaction held with nothing running has no statement to come: the
// Abort gives -2004 at once and leaves nothing pending for the holder's next
// statement.
TEST_F(BmlAsync, AbortOfAnIdleHeldSessionGivesNothingToAbortAtOnce) {
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  std::atomic<int32_t> returned{1};
  std::thread aborter([&] { returned = JIX_BML_Abort(cookie_); });
  for (const auto end = std::chrono::steady_clock::now() + 5s;
       returned == 1 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(returned.load(), -2004) << "the Abort returned at once";
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "bml_fine = 1"), 0) << "no abort is left pending";
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
  aborter.join();
}

TEST_F(BmlAsync, AbortOfAStatementRunningOnAnotherThread) {
  ASSERT_EQ(JIX_BML_BeginTransaction(cookie_), 0);
  std::atomic<int32_t> result{1};
  std::thread runner([&] { result = JIX_BML_ExecuteString(cookie_, "while 1 do bml_spin = 1"); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(JIX_BML_Abort(cookie_), 0);
  runner.join();
  EXPECT_EQ(result.load(), -2002);
  ASSERT_EQ(JIX_BML_EndTransaction(cookie_), 0);
}

struct DoneLog {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<int32_t, int32_t>> calls;  // command, status
  std::vector<int32_t> cookies;                    // the wrapper's cookie of each
  std::thread::id thread;
  int32_t queued = 0;
  bool chain = false;
};

void on_done(int32_t cookie, int32_t command, int32_t status, int32_t, const char *, void *user) {
  auto *log = static_cast<DoneLog *>(user);
  bool chain;
  {
    std::lock_guard<std::mutex> g(log->m);
    log->calls.emplace_back(command, status);
    log->cookies.push_back(cookie);
    log->thread = std::this_thread::get_id();
    chain = log->chain;
    log->chain = false;
  }
  if (chain) {
    // A new command queued from inside the callback.
    JIX_BML_ACM_RegisterCmdDoneCallback(cookie, &on_done, user);
    int32_t next = 0;
    const int32_t r = JIX_BML_ACM_ExecuteString(cookie, "bml_chained = 1", &next);
    std::lock_guard<std::mutex> g(log->m);
    log->queued = r == 0 ? next : -1;
  }
  log->cv.notify_all();
}

TEST_F(BmlAsync, DoneCallbackOnTheWorkerThread) {
  DoneLog log;
  int32_t cmd = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "wait, 0.05", &cmd), 0);
  JIX_BML_ACM_RegisterCmdDoneCallback(cookie_, &on_done, &log);
  EXPECT_EQ(wait_status(cookie_, cmd), 2);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(log.calls.empty()) << "registered after the command was queued";

  log.chain = true;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "wait, 0.05", &cmd), 0);
  std::unique_lock<std::mutex> g(log.m);
  ASSERT_TRUE(log.cv.wait_for(g, 30s, [&] { return log.calls.size() >= 2; }));
  EXPECT_EQ(log.calls[0], std::make_pair(cmd, 2));
  EXPECT_NE(log.thread, std::this_thread::get_id());
  EXPECT_EQ(log.queued, cmd + 1);
  EXPECT_EQ(log.calls[1], std::make_pair(cmd + 1, 2));
}

// Destroying the wrapper ends its running command; the done callback is told
// whose command it was, though the wrapper no longer holds the session.
TEST_F(BmlAsync, DestroyingTheWrapperEndsItsCommandAndTheCallbackGetsItsCookie) {
  DoneLog log;
  JIX_BML_ACM_RegisterCmdDoneCallback(cookie_, &on_done, &log);
  int32_t cmd = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "while 1 do bml_spin = 1", &cmd), 0);
  std::this_thread::sleep_for(100ms);
  const int32_t cookie = cookie_;
  EXPECT_EQ(JIX_BML_DestroyJIXProcess(cookie), 0);
  cookie_ = 0;
  std::unique_lock<std::mutex> g(log.m);
  ASSERT_TRUE(log.cv.wait_for(g, 30s, [&] { return !log.calls.empty(); }));
  EXPECT_EQ(log.calls[0], std::make_pair(cmd, 4));
  EXPECT_EQ(log.cookies[0], cookie);
}

TEST_F(BmlAsync, ReleaseWhileACommandRuns) {
  int32_t cmd = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(cookie_, "wait, 0.3 & bml_slow = 1", &cmd), 0);
  const int32_t second = JIX_BML_RegisterWrapper("X", 0, nullptr);
  ASSERT_GT(second, 0);
  // The session lives on through the second wrapper. The command ran
  // through the first one's access object: the release interrupts it and
  // returns only after the worker has returned.
  bml::CJixBml &b = bml::CJixBmlInstance();
  bml::CBmlSession *s = b.Sessions().FindSession(*b.Find(second));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(JIX_BML_ReleaseWrapper(cookie_), 0);
  cookie_ = 0;
  EXPECT_EQ(s->executing.load(), 0u);
  EXPECT_EQ(s->worker, nullptr) << "the worker went with the access object";
  EXPECT_EQ(s->access, nullptr);
  ASSERT_EQ(JIX_BML_StartJIXInstance(second), 0) << JIX_BML_GetLastError(nullptr);
  EXPECT_EQ(JIX_BML_ExecuteString(second, "bml_after_release = 1"), 0) << JIX_BML_GetLastError(nullptr);
  int32_t again = 0;
  ASSERT_EQ(JIX_BML_ACM_ExecuteString(second, "while 1 do bml_spin = 1", &again), 0);
  std::this_thread::sleep_for(100ms);
  // The last wrapper goes while a command runs: the command is interrupted
  // and the worker waited for before the record is destroyed.
  EXPECT_EQ(JIX_BML_ReleaseWrapper(second), 0);
}

// An in-process access whose statements wait at a gate before they start,
// as a worker thread the scheduler holds back does.
class GatedInProc : public bml::CJixInProc {
 public:
  int32_t ExecuteString(const char *statement, int32_t mode, void *out) override {
    {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait(l, [&] { return open_; });
    }
    return CJixInProc::ExecuteString(statement, mode, out);
  }
  void Close() {
    std::lock_guard<std::mutex> l(m_);
    open_ = false;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> l(m_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = true;
};

// Queues a long counting loop on a session over access with its gate
// closed, opens the gate 200 ms later from another thread while the worker
// is stopped, and checks the stop interrupted the loop, at or before its
// first step.
void StopAGatedCommand(GatedInProc &access) {
  ASSERT_EQ(access.Initialize(nullptr, nullptr), 1);
  ASSERT_EQ(access.ExecuteString("bml_gate_i = -1LL", 1, nullptr), 0);
  bml::CBmlLock lock;
  ASSERT_TRUE(lock.Create());
  {
    bml::CBmlSession session(nullptr, &access, &lock);
    access.Close();
    int32_t cmd = 0;
    ASSERT_EQ(session.QueueCommand("for bml_gate_i = 0LL, 300000000LL do bml_gate_x = 1", &cmd), 0);
    std::thread opener([&] {
      std::this_thread::sleep_for(200ms);
      access.Open();
    });
    session.StopWorker();
    opener.join();
  }
  lock.Destroy();
  JIX_VARIABLE *i = access.GetVariable("BML_GATE_I", 0, 0);
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->type, JIX_TYP_LONG64);
  // -1: the interrupt came before the loop's first step.
  EXPECT_GE(i->value.l64, -1);
  EXPECT_LT(i->value.l64, 300000000LL) << "the command ran to its end";
}

// A command queued after a statement that ran to its end, and stopped before
// its worker has started it: the abort waits for it to start and interrupts
// it. (The earlier statement's end was taken for this one's: the abort went
// back at once, and the release then waited for the whole command.)
TEST_F(BmlAsync, AStopBeforeTheQueuedStatementStartsInterruptsIt) {
  GatedInProc access;
  StopAGatedCommand(access);
}

// The same stop from the release of the wrapper that queued the command:
// its abort no longer finds the session held by that wrapper and gives up on
// a statement not begun. (The release then waited for the whole command.)
TEST_F(BmlAsync, AStopByAReleasedWrapperInterruptsTheStatementStartedLater) {
  GatedInProc access;
  access.SetHoldCheck([] { return false; });
  StopAGatedCommand(access);
}

// An access whose statement counts as started before the interpreter has
// begun it, as when the worker is held back between the two.
class LateStartInProc : public GatedInProc {
 public:
  int32_t ExecuteString(const char *statement, int32_t mode, void *out) override {
    state_ = 1;
    return GatedInProc::ExecuteString(statement, mode, out);
  }
};

TEST_F(BmlAsync, AStopAsTheStatementStartsInterruptsIt) {
  // The interrupt is asked for while the statement counts as started but
  // the interpreter has not begun it (and so would clear the request).
  LateStartInProc access;
  StopAGatedCommand(access);
}

TEST(BmlThreadsMeeting, EightClientsTakeTurns) {
  const int32_t first = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(first, 0) << JIX_BML_GetLastError(nullptr);
  constexpr int kThreads = 8;
  std::atomic<int> ran{0}, busy{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const int32_t c = JIX_BML_RegisterWrapper("X", 0, nullptr);
      if (c <= 0) {
        ++wrong;
        return;
      }
      const std::string name = "BML_T" + std::to_string(t);
      for (int k = 0; k < 40; ++k) {
        const int32_t r = JIX_BML_BeginTransaction(c);
        if (r == -2001) {
          ++busy;
          std::this_thread::yield();
          continue;
        }
        if (r != 0) {
          ++wrong;
          continue;
        }
        const std::string st = name + " = " + std::to_string(k);
        if (JIX_BML_ExecuteString(c, st.c_str()) != 0) ++wrong;
        JIX_VARIABLE *v = JIX_BML_GetJIXVariable(c, name.c_str());
        if (!v || v->value.i != k) ++wrong;
        ++ran;
        JIX_BML_EndTransaction(c);
      }
      JIX_BML_ReleaseWrapper(c);
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(ran.load(), 0);
  EXPECT_EQ(ran.load() + busy.load(), kThreads * 40);
  JIX_BML_ReleaseWrapper(first);
}


// ---- Releasing a wrapper whose call runs on another thread -------------------

// A release or a destruction of the wrapper while its call runs on another
// thread is refused as busy at once, in process and out of process, inside
// a transaction or not; the call ends as it would have, and the release
// goes through afterwards. Out of process the release used to issue its
// unmapping statement into the running command and hang both threads for
// good; in process it destroyed the access object under the running call.
struct ReleaseCase {
  const char *session;  // empty: in process
  bool transaction;
  bool destroy;  // JIX_BML_DestroyJIXProcess, else JIX_BML_ReleaseWrapper
};

void PrintTo(const ReleaseCase &c, std::ostream *os) {
  *os << (*c.session ? "out of process" : "in process") << (c.transaction ? ", in a transaction" : "")
      << (c.destroy ? ", destroyed" : ", released");
}

class ReleaseDuringACall : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseDuringACall, IsRefusedAsBusyAndNeverBlocks) {
  const ReleaseCase &c = GetParam();
  alarm(20);  // a hang ends the test program
  const std::string session = *c.session ? c.session + std::to_string(getpid()) : "";
  const int32_t cookie = JIX_BML_CreateJIXProcess(*c.session ? session.c_str() : nullptr, nullptr);
  ASSERT_GT(cookie, 0) << JIX_BML_GetLastError(nullptr);
  auto release = [&] { return c.destroy ? JIX_BML_DestroyJIXProcess(cookie) : JIX_BML_ReleaseWrapper(cookie); };
  std::atomic<int> started{0};
  auto call = std::async(std::launch::async, [&] {
    if (c.transaction && JIX_BML_BeginTransaction(cookie) != 0) return -99;
    started = 1;
    const int32_t r = JIX_BML_ExecuteString(cookie, "wait, 1.2 & bml_lc = 1");
    if (c.transaction) JIX_BML_EndTransaction(cookie);
    return static_cast<int>(r);
  });
  while (!started) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(300ms);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(release(), -2001);
  int32_t code = 0;
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "The object's associated JIX process is currently busy.");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "refused at once";
  EXPECT_EQ(call.get(), 0) << "the call ends as it would have";
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(JIX_BML_ExecuteString(cookie, "bml_after = 1"), -1) << "the cookie has gone";
  alarm(0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReleaseDuringACall,
                         ::testing::Values(ReleaseCase{"", false, false}, ReleaseCase{"", true, true},
                                           ReleaseCase{"release", false, true}, ReleaseCase{"release", true, false},
                                           ReleaseCase{"release", false, false}),
                         [](const ::testing::TestParamInfo<ReleaseCase> &info) {
                           return std::string(*info.param.session ? "OutOfProcess" : "InProcess") +
                                  (info.param.transaction ? "InATransaction" : "") +
                                  (info.param.destroy ? "Destroy" : "Release");
                         });

// A call of another wrapper of the session does not hold this one's
// release; a wrapper released while it held a transaction leaves the
// session free for the others.
TEST(ReleaseOfAWrapper, OthersGoOnAndATransactionEndsWithIt) {
  const int32_t holder = JIX_BML_CreateJIXProcess(nullptr, nullptr);
  ASSERT_GT(holder, 0) << JIX_BML_GetLastError(nullptr);
  const int32_t other = JIX_BML_RegisterWrapper("X", 0, nullptr);
  const int32_t third = JIX_BML_RegisterWrapper("X", 0, nullptr);
  ASSERT_GT(other, 0);
  ASSERT_GT(third, 0);
  auto call = std::async(std::launch::async, [&] { return JIX_BML_ExecuteString(other, "wait, 0.5"); });
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(JIX_BML_ReleaseWrapper(third), 0) << "another wrapper's call";
  EXPECT_EQ(call.get(), 0);
  ASSERT_EQ(JIX_BML_BeginTransaction(holder), 0);
  EXPECT_EQ(JIX_BML_ReleaseWrapper(holder), 0);
  EXPECT_EQ(JIX_BML_BeginTransaction(other), 0) << "the released wrapper's transaction is over";
  EXPECT_EQ(JIX_BML_EndTransaction(other), 0);
  JIX_BML_ReleaseWrapper(other);
}

// Abort reaches a call that runs on another thread without a transaction:
// the wrapper's own call is interrupted, another wrapper's is not its to
// abort. (It used to answer "There is no JIX activity to abort." while
// the call ran.)
TEST_F(BmlAsync, AbortOfACallRunningWithoutATransaction) {
  alarm(20);  // a call that is never interrupted ends the test program
  const int32_t other = JIX_BML_RegisterWrapper("X", 0, nullptr);
  ASSERT_GT(other, 0);
  std::atomic<int32_t> result{1};
  std::thread runner([&] { result = JIX_BML_ExecuteString(cookie_, "while 1 do bml_spin = 1"); });
  std::this_thread::sleep_for(200ms);
  int32_t code = 0;
  EXPECT_EQ(JIX_BML_Abort(other), -2003);
  EXPECT_STREQ(JIX_BML_GetLastError(&code), "Current object not allowed to abort another object's JIX activity.");
  EXPECT_EQ(JIX_BML_Abort(cookie_), 0);
  runner.join();
  EXPECT_EQ(result.load(), -2002);
  EXPECT_EQ(JIX_BML_Abort(cookie_), -2004) << "nothing runs any more";
  EXPECT_EQ(JIX_BML_ExecuteString(cookie_, "bml_fine = 1"), 0);
  JIX_BML_ReleaseWrapper(other);
  alarm(0);
}

}  // namespace
