#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>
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

// The stack room of a thread comes from its own stack's bounds: a thread
// made with a small stack sees a stack of its own, nearly all of it left at
// its start, and the room shrinks by what its frames take.
namespace {

struct StackProbe {
  jix::StackRoom outer{}, inner{};
};

// Each level takes 4 KiB of the thread's stack itself (alloca: the
// sanitizer would move an array to a stack of its own).
[[gnu::noinline]] void probe_deeper(StackProbe &p, int levels) {
  auto *frame = static_cast<volatile char *>(__builtin_alloca(4096));
  frame[0] = static_cast<char>(levels);
  if (levels > 0)
    probe_deeper(p, levels - 1);
  else
    p.inner = jix::thread_stack_room();
  frame[1] = frame[0];
}

void *probe_thread(void *arg) {
  auto *p = static_cast<StackProbe *>(arg);
  p->outer = jix::thread_stack_room();
  probe_deeper(*p, 16);
  return nullptr;
}

}  // namespace

TEST(Thread, StackRoomIsReadFromTheCallingThreadsOwnStack) {
  const jix::StackRoom main_room = jix::thread_stack_room();
  ASSERT_NE(main_room.size, SIZE_MAX);
  EXPECT_LT(main_room.left, main_room.size);
  constexpr size_t kSize = size_t{512} << 10;
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kSize), 0);
  StackProbe p;
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, &attr, probe_thread, &p), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  // The system may hand the thread a larger stack it keeps from a thread
  // that has ended, never a smaller one; the main thread's frames are not
  // on it.
  EXPECT_GE(p.outer.size, kSize);
  EXPECT_LT(p.outer.left, p.outer.size);
  EXPECT_GT(p.outer.left, p.outer.size - kSize / 2);
  // Sixteen frames of 4 KiB and more lie between the two readings.
  EXPECT_GE(p.outer.left - p.inner.left, size_t{16} * 4096);
}
