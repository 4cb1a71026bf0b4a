#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/thread.hpp"
#include "jix_export.h"
#include "runtime/messages/error_state.hpp"

namespace {

TEST(Thread, AssertMainSwitchesAndRestores) {
  void *first = JIX_ThreadAssertMain(nullptr);
  (void)first;
  EXPECT_TRUE(JIX_ThreadIsMain());
  void *me = nullptr;
  int other_is_main = -1;
  std::thread t([&] {
    me = JIX_ThreadAssertMain(nullptr);  // the test thread's id comes back
    other_is_main = JIX_ThreadIsMain();
  });
  t.join();
  EXPECT_EQ(other_is_main, 1);
  EXPECT_FALSE(JIX_ThreadIsMain());
  JIX_ThreadAssertMain(me);
  EXPECT_TRUE(JIX_ThreadIsMain());
}

std::atomic<int> g_ran{0};
void body(void *arg) { g_ran += *static_cast<int *>(arg); }

TEST(Thread, CreateJoinAndSleep) {
  int value = 5;
  JIX_THREAD *t = JIX_ThreadCreate(body, &value, MSG_LONGJMP, nullptr);
  ASSERT_NE(t, nullptr);
  JIX_ThreadJoin(t);
  EXPECT_EQ(g_ran.load(), 5);
  auto start = std::chrono::steady_clock::now();
  JIX_ThreadSleep(20);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(Thread, RecursiveMutexExcludesOtherThreadsUntilAllLevelsAreReleased) {
  JIX_THREAD_MUTEX *m = JIX_ThreadMutexCreate();
  ASSERT_TRUE(JIX_ThreadMutexLock(m, 1, MSG_SUPPRESS, nullptr));
  ASSERT_TRUE(JIX_ThreadMutexLock(m, 1, MSG_SUPPRESS, nullptr));
  std::atomic<bool> got{false};
  std::thread t([&] {
    JIX_ThreadMutexLock(m, 1, MSG_SUPPRESS, nullptr);
    got = true;
    JIX_ThreadMutexUnlock(m, 0, MSG_SUPPRESS, nullptr);
  });
  JIX_ThreadMutexUnlock(m, 0, MSG_RET, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(got.load()) << "one level is still held";
  JIX_ThreadMutexUnlock(m, 1, MSG_RET, nullptr);
  t.join();
  EXPECT_TRUE(got.load());
  JIX_ThreadMutexDestroy(m);
}

TEST(Thread, UnlockingAMutexNotHeldIsReported) {
  JIX_THREAD_MUTEX *m = JIX_ThreadMutexCreate();
  JIX_ThreadMutexUnlock(m, 0, MSG_RET, nullptr);
  EXPECT_EQ(jix::error_state_code(), JIX_M_THR_INTERR);
  JIX_ThreadMutexUnlock(nullptr, 0, MSG_RET, nullptr);  // null locks nothing
  JIX_ThreadMutexDestroy(m);
}

TEST(Thread, CoreMutexReleaseAllCountsLevels) {
  jix::core_mutex_lock();
  jix::core_mutex_lock();
  EXPECT_EQ(jix::core_mutex_release_all(), 2);
  EXPECT_EQ(jix::core_mutex_release_all(), 0);
}

}  // namespace
