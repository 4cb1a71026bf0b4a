// Releasing a wrapper while other threads call on it, as a threaded client
// does: a release either sees the call (-2001) or the call sees a released
// cookie (-1, "Cookie does not map to any known wrapper objects."), never
// anything freed under a call. JIX_TEST_ROUNDS and JIX_TEST_SECONDS make
// the runs longer (the figures of a full run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "jix_bml.h"

namespace {

constexpr const char *kReleased = "Cookie does not map to any known wrapper objects.";

int setting(const char *name, int fallback) {
  const char *text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

JIX_BML_OPTIONS control_options() {
  JIX_BML_OPTIONS o{};
  o.flags = JIX_BML_OPT_CONTROL;
  o.control = 1;
  return o;
}

// The session the released wrappers share, held for the whole test so that
// each round costs a wrapper and not a session.
class BaseSession {
 public:
  explicit BaseSession(const std::string &name) : name_(name) {
    JIX_BML_OPTIONS o = control_options();
    cookie_ = JIX_BML_CreateJIXProcess(name_.empty() ? nullptr : name_.c_str(), &o);
  }
  ~BaseSession() {
    if (cookie_ > 0) JIX_BML_DestroyJIXProcess(cookie_);
  }
  int32_t cookie() const { return cookie_; }
  // A wrapper of the session: registered in process; out of process a
  // wrapper of the session's name, which shares its server.
  int32_t Register() const {
    if (name_.empty()) return JIX_BML_RegisterWrapper("X", 0, nullptr);
    JIX_BML_OPTIONS o = control_options();
    return JIX_BML_CreateJIXProcess(name_.c_str(), &o);
  }

 private:
  std::string name_;
  int32_t cookie_ = 0;
};

// One call of a client on the wrapper: a statement, or a value set and read
// back.
int32_t call_once(int32_t cookie, bool values, int32_t n) {
  if (!values || n % 3 == 0) return JIX_BML_ExecuteString(cookie, "x = 1");
  JIX_VARIABLE v{};
  v.type = JIX_TYP_LONG;
  v.value.l = n;
  if (n % 3 == 1) return JIX_BML_SetJIXVariable(cookie, "y", &v);
  return JIX_BML_GetJIXVariable(cookie, "x") ? 0 : -1;
}

struct RaceCase {
  const char *label;
  bool out_of_process;
  bool destroy;  // DestroyJIXProcess in place of ReleaseWrapper
  bool values;   // Get and Set between the statements
};

class ReleaseRace : public ::testing::TestWithParam<RaceCase> {};

// A second thread calls on the wrapper until its cookie is released; this
// thread releases it after a few calls, retrying while a call runs.
TEST_P(ReleaseRace, ACallHoldsItsWrapperUntilItReturns) {
  const RaceCase c = GetParam();
  BaseSession base(c.out_of_process ? "race" + std::to_string(getpid()) : "");
  ASSERT_GT(base.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  const int rounds = setting("JIX_TEST_ROUNDS", c.out_of_process ? 20 : 100);
  int busy_seen = 0;
  for (int round = 0; round < rounds; ++round) {
    const int32_t w = base.Register();
    ASSERT_GT(w, 0) << JIX_BML_GetLastError(nullptr);
    std::atomic<int> calls{0};
    int32_t last = 0;
    std::string text;
    std::thread caller([&] {
      // The last call fails (the cookie is gone) and leaves its text: the
      // layer's last error is the process's, read before this thread's next
      // call could change it.
      for (int32_t n = 0;; ++n) {
        const int32_t r = call_once(w, c.values, n);
        calls.fetch_add(1);
        if (r != 0) {
          last = r;
          text = JIX_BML_GetLastError(nullptr);
          return;
        }
      }
    });
    while (calls.load() < 1 + round % 4) std::this_thread::yield();
    int32_t released;
    while ((released = c.destroy ? JIX_BML_DestroyJIXProcess(w) : JIX_BML_ReleaseWrapper(w)) == -2001) {
      ++busy_seen;
      std::this_thread::yield();
    }
    caller.join();
    ASSERT_EQ(released, 0) << "round " << round << ": " << JIX_BML_GetLastError(nullptr);
    ASSERT_EQ(last, -1) << "round " << round << ": " << text;
    ASSERT_EQ(text, kReleased) << "round " << round;
  }
  // The shared session goes on.
  EXPECT_EQ(JIX_BML_ExecuteString(base.cookie(), "z = 2"), 0) << JIX_BML_GetLastError(nullptr);
  std::printf("%s: %d rounds, %d releases refused while a call ran\n", c.label, rounds, busy_seen);
}

INSTANTIATE_TEST_SUITE_P(Clients, ReleaseRace,
                         ::testing::Values(RaceCase{"InProcessRelease", false, false, false},
                                           RaceCase{"InProcessDestroy", false, true, false},
                                           RaceCase{"InProcessValues", false, false, true},
                                           RaceCase{"OutOfProcessValues", true, false, true},
                                           RaceCase{"OutOfProcessDestroy", true, true, false}),
                         [](const ::testing::TestParamInfo<RaceCase> &info) { return info.param.label; });

// Eight threads call on, release and register again the wrappers of a few
// shared slots: every call gives 0, -1 (the cookie was released) or -2001
// (the wrapper is in use elsewhere), and the shared session stays usable.
class ReleaseStorm : public ::testing::TestWithParam<bool> {};

TEST_P(ReleaseStorm, EightThreadsReleaseAndRegisterSharedWrappers) {
  const bool out_of_process = GetParam();
  BaseSession base(out_of_process ? "storm" + std::to_string(getpid()) : "");
  ASSERT_GT(base.cookie(), 0) << JIX_BML_GetLastError(nullptr);
  constexpr int kSlots = 4, kThreads = 8;
  std::atomic<int32_t> slots[kSlots];
  for (auto &s : slots) {
    s = base.Register();
    ASSERT_GT(s.load(), 0) << JIX_BML_GetLastError(nullptr);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(setting("JIX_TEST_SECONDS", 3));
  std::atomic<long> calls{0}, done{0}, releases{0}, unexpected{0};
  std::atomic<int32_t> odd{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::minstd_rand pick(static_cast<unsigned>(t + 1));
      for (int32_t n = 0; std::chrono::steady_clock::now() < end; ++n) {
        std::atomic<int32_t> &slot = slots[pick() % kSlots];
        const int32_t w = slot.load();
        int32_t r;
        if (pick() % 8 == 0) {
          r = JIX_BML_ReleaseWrapper(w);
          if (r == 0) {
            releases.fetch_add(1);
            int32_t expected = w;
            const int32_t fresh = base.Register();
            if (fresh <= 0 || !slot.compare_exchange_strong(expected, fresh)) {
              if (fresh > 0) JIX_BML_ReleaseWrapper(fresh);
              if (fresh <= 0) odd = fresh;
            }
          }
        } else {
          r = call_once(w, true, n);
          calls.fetch_add(1);
          if (r == 0) done.fetch_add(1);
        }
        if (r != 0 && r != -1 && r != -2001) {
          unexpected.fetch_add(1);
          odd = r;
        }
      }
    });
  for (auto &t : threads) t.join();
  for (auto &s : slots) JIX_BML_ReleaseWrapper(s.load());
  std::printf("%s: %ld calls (%ld done) and %ld releases in %d threads\n",
              out_of_process ? "out of process" : "in process", calls.load(), done.load(), releases.load(),
              kThreads);
  EXPECT_EQ(unexpected.load(), 0) << "a result of " << odd.load();
  EXPECT_GT(releases.load(), 0);
  EXPECT_GT(done.load(), 0);
  EXPECT_EQ(JIX_BML_ExecuteString(base.cookie(), "z = 2"), 0) << JIX_BML_GetLastError(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Clients, ReleaseStorm, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? std::string("OutOfProcess") : std::string("InProcess");
                         });

}  // namespace
