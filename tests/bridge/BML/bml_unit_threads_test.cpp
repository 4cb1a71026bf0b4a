// Worker threads and counting signals.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "bml_threads.hpp"

using bml::CThreadObject;
using bml::CThreadSyncObject;

namespace {

uint32_t returns_at_once(void *arg) {
  if (arg) static_cast<std::atomic<int> *>(arg)->fetch_add(1);
  return 7;
}

uint32_t waits_for_signal(void *arg) {
  static_cast<CThreadSyncObject *>(arg)->Wait(bml::kInfinite);
  return 1;
}

uint32_t throws(void *) { throw 42; }

TEST(BmlSyncObject, SignalsDoNotQueueAndEveryWaitClearsThem) {
  CThreadSyncObject s;
  ASSERT_EQ(s.Create(), 1u);
  EXPECT_EQ(s.Create(), 1u) << "a second Create keeps the object";
  s.Signal();
  s.Signal();
  s.Signal();
  EXPECT_EQ(s.IsSignaled(), 1u);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(s.Wait(5000), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500)) << "pending signal: no wait";
  EXPECT_EQ(s.IsSignaled(), 0u);
  EXPECT_EQ(s.Wait(50), 2u) << "three signals satisfy exactly one wait";
}

TEST(BmlSyncObject, SignalFromAnotherThreadEndsAWait) {
  CThreadSyncObject s;
  ASSERT_EQ(s.Create(), 1u);
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Signal();
  });
  EXPECT_EQ(s.Wait(bml::kInfinite), 1u);
  t.join();
  EXPECT_EQ(s.Reset(), 1u);
  EXPECT_EQ(s.Wait(20), 2u);
}

TEST(BmlSyncObject, OperationsOnAnObjectNeverCreatedOrDestroyedGiveZero) {
  CThreadSyncObject never;
  EXPECT_EQ(never.IsCreated(), 0u);
  EXPECT_EQ(never.Signal(), 0u);
  EXPECT_EQ(never.Wait(10), 0u);
  EXPECT_EQ(never.Reset(), 0u);
  CThreadSyncObject gone;
  ASSERT_EQ(gone.Create(), 1u);
  gone.Signal();
  gone.Destroy();
  EXPECT_EQ(gone.IsCreated(), 0u);
  EXPECT_EQ(gone.Wait(10), 0u) << "Destroy also forgets the pending count";
  EXPECT_EQ(gone.Create(), 1u) << "a destroyed object may be created again";
  EXPECT_EQ(gone.Wait(10), 2u);
}

TEST(BmlThreadObject, RefusedStarts) {
  std::atomic<int> runs{0};
  struct Case {
    const char *what;
    CThreadObject::RunFunction run;
    uint32_t reserved;
  };
  const Case cases[] = {{"reserved word not 0", &returns_at_once, 1}, {"null run function", nullptr, 0}};
  for (const Case &c : cases) {
    CThreadObject t;
    EXPECT_EQ(t.Start(c.run, &runs, c.reserved), 0u) << c.what;
    EXPECT_EQ(t.IsRunning(), 0u) << c.what;
    EXPECT_EQ(t.WaitForFinish(10), 0u) << c.what << ": no thread was started";
  }
  CThreadObject once;
  ASSERT_EQ(once.Start(&returns_at_once, &runs, 0), 1u);
  ASSERT_EQ(once.WaitForFinish(4000), 1u);
  EXPECT_EQ(once.Start(&returns_at_once, &runs, 0), 0u) << "a thread object is started at most once";
  EXPECT_EQ(runs.load(), 1);
}

TEST(BmlThreadObject, RunFunctionThatReturnsAtOnce) {
  std::atomic<int> runs{0};
  CThreadObject t;
  ASSERT_EQ(t.Start(&returns_at_once, &runs, 0), 1u);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(t.WaitForFinish(30000), 1u);
  EXPECT_EQ(t.IsFinished(), 1u);
  EXPECT_EQ(t.WaitForFinish(0), 1u) << "finished: 1 without waiting";
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
  EXPECT_EQ(t.IsRunning(), 1u) << "the running flag stays set after the end";
  EXPECT_EQ(runs.load(), 1);
}

TEST(BmlThreadObject, WaitForFinishTimesOutWhileTheRunFunctionWaits) {
  CThreadSyncObject go;
  ASSERT_EQ(go.Create(), 1u);
  CThreadObject t;
  ASSERT_EQ(t.Start(&waits_for_signal, &go, 0), 1u);
  EXPECT_EQ(t.WaitForFinish(50), 2u);
  EXPECT_EQ(t.IsFinished(), 0u);
  go.Signal();
  EXPECT_EQ(t.WaitForFinish(30000), 1u);
}

TEST(BmlThreadObject, DetachedThreadHasNoFinish) {
  std::atomic<int> runs{0};
  CThreadObject t;
  ASSERT_EQ(t.StartDetached(&returns_at_once, &runs, 0), 1u);
  EXPECT_EQ(t.WaitForFinish(100), 0u);
  t.Close();
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       runs.load() == 0 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(t.IsFinished(), 0u);
}

TEST(BmlThreadObject, AnExceptionEndsTheThreadWithoutFinish) {
  CThreadObject t;
  ASSERT_EQ(t.Start(&throws, nullptr, 0), 1u);
  EXPECT_EQ(t.WaitForFinish(200), 2u);
  EXPECT_EQ(t.IsFinished(), 0u);
}

}  // namespace
