/*
 * Exercises the thread pool from outside: when a run is split, how it is cut into slices or
 * chunks, which threads take them, and what comes back to the caller as results, floating-point
 * flags or exceptions. The pool is process-wide state, so a test that depends on the thread count
 * calls JIX_ThreadPoolInit first. Bodies record what happened in counters, thread ids or ranges,
 * and the checks read these once the call has returned. Shared records are atomic or under a
 * mutex, or else each body writes only its own elements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <cfenv>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "host/tpool.hpp"
#include "jix_export.h"
#include "runtime/messages/unwind.hpp"

namespace {

// nothread has three states: negative leaves the keyword out, 0 gives it switched off, positive
// gives it switched on. A max of 0 still counts as given by default, and the split-rule cases show
// it acts as no upper limit.
JIX_TPOOL_KW settings(int nothread, JIX_MEMINT min, JIX_MEMINT max, bool min_given = true, bool max_given = true) {
  JIX_TPOOL_KW kw{};
  kw.nothread_given = nothread >= 0;
  kw.nothread = nothread > 0;
  kw.min_elts_given = min_given;
  kw.min_elts = min;
  kw.max_elts_given = max_given;
  kw.max_elts = max;
  return kw;
}

// A real kernel: y = sqrt(x) * 3 + i over disjoint slices.
std::vector<double> run_kernel(int threads, JIX_MEMINT n, const JIX_TPOOL_KW *kw, bool *split) {
  JIX_ThreadPoolInit(threads);
  // y starts at -1, which the kernel cannot produce since sqrt(x) * 3 + i is at least 0, so an
  // element that one of the runs left unwritten shows up in the comparison.
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n), -1);
  for (JIX_MEMINT i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<double>(i) * 0.5;
  *split = jix::tpool_run(n, sizeof(double), kw, [&](JIX_MEMINT b, JIX_MEMINT e) {
    for (JIX_MEMINT i = b; i < e; ++i) y[static_cast<size_t>(i)] = std::sqrt(x[static_cast<size_t>(i)]) * 3 + i;
  });
  return y;
}

TEST(ThreadPool, SameResultWithOneAndManyThreads) {
  bool split1 = true, split4 = false;
  JIX_TPOOL_KW kw = settings(-1, 10, 0);
  std::vector<double> one = run_kernel(1, 100003, &kw, &split1);
  std::vector<double> many = run_kernel(4, 100003, &kw, &split4);
  EXPECT_FALSE(split1);
  EXPECT_TRUE(split4);
  // Exact equality of doubles is right here: an element depends on its own index alone, so the
  // place of the cuts cannot change its rounding.
  EXPECT_EQ(one, many);
}

TEST(ThreadPool, SlicesAreDisjointAndCoverEverything) {
  JIX_ThreadPoolInit(3);
  JIX_TPOOL_KW kw = settings(-1, 1, 0);
  std::vector<int> hits(1001, 0);
  std::vector<std::pair<JIX_MEMINT, JIX_MEMINT>> slices(3);
  std::set<std::thread::id> ids;
  std::mutex m;
  ASSERT_TRUE(jix::tpool_run(1001, 1, &kw, [&](JIX_MEMINT b, JIX_MEMINT e) {
    for (JIX_MEMINT i = b; i < e; ++i) hits[static_cast<size_t>(i)]++;
    std::lock_guard<std::mutex> lock(m);
    ids.insert(std::this_thread::get_id());
  }));
  for (int h : hits) ASSERT_EQ(h, 1);
  // Free threads take the next chunk: which threads ran them is not fixed.
  EXPECT_GE(ids.size(), 1u);
  EXPECT_LE(ids.size(), 3u);
}

TEST(ThreadPool, SplitRule) {
  JIX_ThreadPoolInit(4);
  // Each row gives a length, the settings and the answer expected from a pool of 4. Both limits
  // are inclusive: 100 splits at a minimum of 100, and 500 splits at a maximum of 500. A minimum
  // of 1 is raised to 4, so a length of 3 stays whole.
  struct Case {
    const char *what;
    JIX_MEMINT n;
    JIX_TPOOL_KW kw;
    int expect;
  } cases[] = {
      {"at the minimum", 100, settings(-1, 100, 0), 1},
      {"below the minimum", 99, settings(-1, 100, 0), 0},
      {"minimum raised to the thread count", 3, settings(-1, 1, 0), 0},
      {"at the maximum", 500, settings(-1, 10, 500), 1},
      {"above the maximum", 501, settings(-1, 10, 500), 0},
      {"negative maximum is no maximum", 1000000, settings(-1, 10, -5), 1},
      {"TPOOL_NOTHREAD", 1000, settings(1, 10, 0), 0},
      {"TPOOL_NOTHREAD=0", 1000, settings(0, 10, 0), 1},
  };
  for (const Case &c : cases) EXPECT_EQ(JIX_ThreadPoolShouldSplit(c.n, &c.kw), c.expect) << c.what;
  // Without settings the !CPU defaults hold (minimum 100000 by default).
  EXPECT_EQ(JIX_ThreadPoolShouldSplit(jix::cpu_state().tpool_min_elts - 1, nullptr), 0);
  EXPECT_EQ(JIX_ThreadPoolShouldSplit(jix::cpu_state().tpool_min_elts + 1, nullptr), 1);
  JIX_ThreadPoolInit(1);
  JIX_TPOOL_KW kw = settings(-1, 1, 0);
  EXPECT_EQ(JIX_ThreadPoolShouldSplit(1000000, &kw), 0) << "one thread never splits";
}

TEST(ThreadPool, SliceSizeKeepsSlicesEightByteAligned) {
  // The even share is rounded down until slice times element size is a multiple of 8 bytes. 100
  // elements on 3 threads give 33: with 8-byte elements that is 264 bytes and stands, with 4-byte
  // ones it is 132 and drops to 32. Seven 1-byte elements on 2 threads give 3, which rounds down
  // to 0.
  struct Case {
    JIX_MEMINT n;
    int threads;
    JIX_MEMINT elt;
    JIX_MEMINT expect;
  } cases[] = {
      {100, 3, 8, 33},  {100, 3, 4, 32}, {100, 3, 2, 32}, {100, 3, 1, 32}, {100, 3, 16, 33},
      {100, 3, 12, 32}, {100, 3, 3, 32}, {7, 2, 1, 0},    {0, 4, 8, 0},
  };
  for (const Case &c : cases) {
    JIX_MEMINT s = JIX_ThreadPoolSliceSize(c.n, c.threads, c.elt);
    EXPECT_EQ(s, c.expect) << c.n << " " << c.threads << " " << c.elt;
    EXPECT_EQ((s * c.elt) % 8, 0);
  }
}

TEST(ThreadPool, SliceAlignDropsThreadsThatWouldGetNothing) {
  int threads = 4;
  JIX_MEMINT slice = 0;
  // Four threads would get two or three one-byte elements each, and alignment widens the slice to
  // 8. Two slices, of 8 and 2, then cover the 10 elements; a third would start at 16, past the
  // end, so threads drops to 2.
  JIX_ThreadPoolSliceAlign(1, 1, 10, &threads, &slice);
  EXPECT_EQ((slice * 1) % 8, 0);
  EXPECT_LT(JIX_MEMINT{threads - 1} * slice, 10);
  EXPECT_EQ(threads, 2);
  EXPECT_EQ(slice, 8);
}

// Global because the callback receives nothing but its record pointer. Each record counts in its
// own slot, so plain ints do. The first test relies on static zero initialisation, the next clears
// the array itself.
int g_seen[8];
int work(void *rec) {
  int *r = static_cast<int *>(rec);
  g_seen[*r]++;
  return *r * 10;
}

TEST(ThreadPool, DoWorkRunsEachRecordOnceAndKeepsResults) {
  JIX_ThreadPoolInit(4);
  int recs[4] = {0, 1, 2, 3};
  ASSERT_EQ(JIX_ThreadPoolDoWork(work, 0, recs, sizeof(int), nullptr, MSG_LONGJMP, nullptr), 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_seen[i], 1);
    EXPECT_EQ(JIX_ThreadPoolResult(i), i * 10);
  }
}

TEST(ThreadPool, TooManySlicesAreRefused) {
  JIX_ThreadPoolInit(2);
  std::fill(std::begin(g_seen), std::end(g_seen), 0);
  int recs[3] = {0, 1, 2};
  // Three records do not fit a pool of 2. The action argument decides how that is reported:
  // MSG_RET returns 0, with record 0 not run, and MSG_LONGJMP throws MessageUnwind.
  EXPECT_EQ(JIX_ThreadPoolDoWork(work, 3, recs, sizeof(int), nullptr, MSG_RET, nullptr), 0);
  EXPECT_EQ(g_seen[0], 0);
  EXPECT_THROW(JIX_ThreadPoolDoWork(work, 3, recs, sizeof(int), nullptr, MSG_LONGJMP, nullptr), jix::MessageUnwind);
}

TEST(ThreadPool, WorkerFloatingPointFlagsReachTheCaller) {
  JIX_ThreadPoolInit(2);
  // Floating-point flags belong to a thread. Clearing the caller's first means that a flag seen at
  // the end was raised during this run.
  std::feclearexcept(FE_ALL_EXCEPT);
  jix::tpool_for_each(2, [](int i) {
    // volatile keeps the division from being folded at compile time, which would raise no flag at
    // run time.
    volatile double zero = 0.0;
    if (i == 1) {
      volatile double r = 1.0 / zero;
      (void)r;
    }
  });
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
}

TEST(ThreadPool, KernelExceptionIsRethrownOnTheCaller) {
  JIX_ThreadPoolInit(3);
  EXPECT_THROW(jix::tpool_for_each(3,
                                   [](int i) {
                                     // An exception escaping a helper's thread function would end
                                     // the process through std::terminate, so the pool has to
                                     // catch it there and throw it again on the caller.
                                     if (i == 2) throw std::runtime_error("slice failed");
                                   }),
               std::runtime_error);
  // The pool still works afterwards.
  int sum = 0;
  std::mutex m;
  jix::tpool_for_each(3, [&](int i) {
    std::lock_guard<std::mutex> lock(m);
    sum += i;
  });
  EXPECT_EQ(sum, 3);
}

TEST(ThreadPool, NestedRunStaysOnItsThread) {
  JIX_ThreadPoolInit(2);
  JIX_TPOOL_KW kw = settings(-1, 1, 0);
  std::vector<int> out(64, 0);
  // Each outer slice owns 32 elements of out: slice 1 writes 32 to 63. With a minimum of 1 the
  // inner length of 32 would qualify for a split, so the false result comes from the nesting.
  jix::tpool_for_each(2, [&](int i) {
    bool split = jix::tpool_run(32, 4, &kw, [&](JIX_MEMINT b, JIX_MEMINT e) {
      for (JIX_MEMINT k = b; k < e; ++k) out[static_cast<size_t>(i * 32 + k)]++;
    });
    EXPECT_FALSE(split);
  });
  for (int v : out) EXPECT_EQ(v, 1);
}

TEST(ThreadPool, KeywordsFillTheSettings) {
  JIX_VPTR argv[3] = {JIX_GettmpLong(7), JIX_GettmpLong(1), JIX_GettmpLong64(500)};
  // The names run parallel to argv, each closed by a NUL. The two named values become settings,
  // TPOOL_MIN filling min_elts, and the return value 1 counts the argument that stays positional.
  char argk[] = "\0TPOOL_NOTHREAD\0TPOOL_MIN\0";
  JIX_TPOOL_KW kw{};
  EXPECT_EQ(JIX_TPoolKWProcess(3, argv, argk, &kw), 1);
  EXPECT_EQ(kw.nothread_given, 1);
  EXPECT_EQ(kw.nothread, 1);
  EXPECT_EQ(kw.min_elts_given, 1);
  EXPECT_EQ(kw.min_elts, 500);
  EXPECT_EQ(kw.max_elts_given, 0);
  kw.min_elts_given = 1;
  EXPECT_EQ(JIX_TPoolKWProcess(2, argv, nullptr, &kw), 2);
  EXPECT_EQ(kw.min_elts_given, 0);
}

TEST(ThreadPool, IdleHelpersDoNotSpin) {
  JIX_ThreadPoolInit(4);
  jix::tpool_for_each(4, [](int) {});  // the helpers are up and waiting
  // clock() measures the processor time of the whole process, helpers included. Three helpers
  // spinning through the 200 ms sleep could use about 0.6 s, far above the limit of 0.05 s.
  std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  double cpu_seconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu_seconds, 0.05);
}

// Waits (at most 10 s) until done reaches want; false on time-out.
bool wait_for(const std::atomic<int> &done, int want) {
  // The limit turns chunks that never arrive into a failed check instead of a hang, and the steady
  // clock is not moved by changes to the system time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (done.load() < want)
    if (std::chrono::steady_clock::now() > until)
      return false;
    else
      std::this_thread::yield();
  return true;
}

TEST(ThreadPoolChunks, EveryChunkRunsOnceWhateverTheThreadsAndTakers) {
  const std::thread::id caller = std::this_thread::get_id();
  for (int threads : {1, 2, 3, 7, 15}) {
    JIX_ThreadPoolInit(threads);
    for (int chunks : {1, 2, 3, 15, 16, 121, 1000}) {
      for (int takers : {1, 2, 3, 15, 99}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(chunks));
        std::mutex m;
        std::set<std::thread::id> ids;
        bool zero_on_caller = false;
        jix::tpool_for_chunks(chunks, takers, [&](int i) {
          runs[static_cast<size_t>(i)]++;
          std::lock_guard<std::mutex> lock(m);
          ids.insert(std::this_thread::get_id());
          if (i == 0) zero_on_caller = std::this_thread::get_id() == caller;
        });
        const std::string what = std::to_string(threads) + " threads, " + std::to_string(chunks) + " chunks, " +
                                 std::to_string(takers) + " takers";
        for (auto &r : runs) ASSERT_EQ(r.load(), 1) << what;
        EXPECT_TRUE(zero_on_caller) << what;
        // The smallest of the three counts bounds the distinct threads: 15 threads, 3 takers and
        // 121 chunks allow at most 3.
        EXPECT_LE(ids.size(), static_cast<size_t>(std::max(1, std::min({threads, takers, chunks})))) << what;
      }
    }
  }
}

// The calling thread is held on chunk 0 until every other chunk is done:
// a helper must take chunk after chunk, not one share.
TEST(ThreadPoolChunks, FreeThreadsTakeTheNextChunk) {
  JIX_ThreadPoolInit(2);
  constexpr int kChunks = 50;
  std::atomic<int> done{0};
  bool waited = false;
  jix::tpool_for_chunks(kChunks, 2, [&](int i) {
    if (i == 0) {
      // With the caller held here, the one helper has to run the other 49 chunks. Under a fixed
      // half share it would stop near 25, the wait would time out and waited would stay false.
      waited = wait_for(done, kChunks - 1);
      return;
    }
    done++;
  });
  EXPECT_TRUE(waited);
  EXPECT_EQ(done.load(), kChunks - 1);
}

// A helper held on its first chunk (as if descheduled) holds back only that
// chunk: the calling thread runs all the others meanwhile.
TEST(ThreadPoolChunks, AHeldHelperHoldsBackOnlyItsChunk) {
  JIX_ThreadPoolInit(4);
  constexpr int kChunks = 64;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> done{0}, held{0};
  std::atomic<bool> all_others_done{false};
  jix::tpool_for_chunks(kChunks, 4, [&](int) {
    // exchange returns 0 to just one helper, so a single chunk is held. The caller never reaches
    // the exchange, because the thread test comes first.
    if (std::this_thread::get_id() != caller && held.exchange(1) == 0) {
      all_others_done = wait_for(done, kChunks - 1);
      return;
    }
    done++;
  });
  // The caller may finish the run before a helper takes anything. Then nothing was held, and the
  // count below is 64 + 0 rather than 63 + 1.
  if (held.load()) {
    EXPECT_TRUE(all_others_done.load());
  }
  EXPECT_EQ(done.load() + held.load(), kChunks);
}

TEST(ThreadPoolChunks, FailuresAndFlagsOfAnyChunkReachTheCaller) {
  JIX_ThreadPoolInit(3);
  constexpr int kChunks = 40;
  std::atomic<int> runs{0};
  // Chunk 0 waits for the others, so they run on the helpers.
  auto body = [&](int i, int bad) {
    if (i == 0) {
      wait_for(runs, kChunks - 1);
      return;
    }
    if (i == bad) {
      // The failing chunk counts itself before it throws, otherwise chunk 0 would wait for 39 and
      // see only 38 until the time-out.
      runs++;
      throw std::runtime_error("chunk failed");
    }
    runs++;
  };
  EXPECT_THROW(jix::tpool_for_chunks(kChunks, 3, [&](int i) { body(i, 29); }), std::runtime_error);
  EXPECT_EQ(runs.load(), kChunks - 1) << "the other chunks still run";

  runs = 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  jix::tpool_for_chunks(kChunks, 3, [&](int i) {
    if (i == 0) {
      wait_for(runs, kChunks - 1);
      return;
    }
    if (i == 17) {
      volatile double zero = 0.0;
      volatile double r = 1.0 / zero;
      (void)r;
    }
    runs++;
  });
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  std::feclearexcept(FE_ALL_EXCEPT);

  // The pool still works afterwards.
  std::atomic<int> sum{0};
  jix::tpool_for_chunks(10, 3, [&](int i) { sum += i; });
  EXPECT_EQ(sum.load(), 45);
}

TEST(ThreadPoolChunks, NestedRunsStayOnTheirThread) {
  JIX_ThreadPoolInit(4);
  JIX_TPOOL_KW kw = settings(-1, 1, 0);
  std::atomic<int> moved{0}, split{0};
  std::vector<std::atomic<int>> hits(32 * 100);
  jix::tpool_for_chunks(32, 4, [&](int i) {
    const std::thread::id me = std::this_thread::get_id();
    jix::tpool_for_chunks(8, 4, [&](int) {
      if (std::this_thread::get_id() != me) moved++;
    });
    split += jix::tpool_run(100, 8, &kw, [&](JIX_MEMINT b, JIX_MEMINT e) {
      if (std::this_thread::get_id() != me) moved++;
      for (JIX_MEMINT k = b; k < e; ++k) hits[static_cast<size_t>(i * 100 + k)]++;
    });
  });
  EXPECT_EQ(moved.load(), 0);
  EXPECT_EQ(split.load(), 0);
  for (auto &h : hits) ASSERT_EQ(h.load(), 1);
}

TEST(ThreadPoolChunks, RunCutsMoreChunksThanThreads) {
  JIX_ThreadPoolInit(3);
  JIX_TPOOL_KW kw = settings(-1, 1, 0);
  const JIX_MEMINT n = 10000003;  // 80 MB of doubles: the most chunks per thread
  std::mutex m;
  std::vector<std::pair<JIX_MEMINT, JIX_MEMINT>> ranges;
  ASSERT_TRUE(jix::tpool_run(n, 8, &kw, [&](JIX_MEMINT b, JIX_MEMINT e) {
    std::lock_guard<std::mutex> lock(m);
    ranges.emplace_back(b, e);
  }));
  // Chunks finish in no fixed order. Sorted by start, each has to begin where the one before
  // ended, which rules out gaps and overlaps.
  std::sort(ranges.begin(), ranges.end());
  EXPECT_EQ(ranges.size(), static_cast<size_t>(3 * jix::kTpoolChunksPerTaker));
  JIX_MEMINT next = 0;
  for (auto [b, e] : ranges) {
    EXPECT_EQ(b, next);
    EXPECT_LT(b, e);
    next = e;
  }
  EXPECT_EQ(next, n);
}

TEST(ThreadPoolChunks, ChunkCountGrowsWithTheRunUpToItsBound) {
  // The count is at least one per taker, then one per kTpoolChunkMinBytes of data, up to
  // kTpoolChunksPerTaker per taker. With 4 takers, 1000 bytes give 4 and ten minimum sizes give
  // 10.
  struct Case {
    JIX_MEMINT bytes;
    int takers;
    int expect;
  } cases[] = {
      {1, 1, 1},
      {1000, 4, 4},                                                         // short: one chunk per thread
      {jix::kTpoolChunkMinBytes * 10, 4, 10},                               // by size
      {jix::kTpoolChunkMinBytes * 1000, 4, 4 * jix::kTpoolChunksPerTaker},  // bounded per thread
  };
  for (const Case &c : cases) EXPECT_EQ(jix::tpool_chunk_count(c.bytes, c.takers), c.expect) << c.bytes;
}

TEST(ThreadPoolChunks, DoWorkRunsEachRecordOnceUnderRepeatedDispatches) {
  JIX_ThreadPoolInit(7);
  std::vector<int> recs(7);
  for (int i = 0; i < 7; ++i) recs[static_cast<size_t>(i)] = i;
  for (int round = 0; round < 200; ++round) {
    // static lets the lambda use the counters without a capture, and only a lambda without
    // captures converts to a plain function pointer. The values last between rounds, hence the
    // reset.
    static std::atomic<int> seen[7];
    for (auto &s : seen) s = 0;
    auto fn = [](void *rec) {
      const int i = *static_cast<int *>(rec);
      seen[i]++;
      return i + 1;
    };
    // The count goes from 1 to 7 and starts over, so a round of 1 follows a round of 7, and
    // records beyond n must then stay untouched.
    const int n = round % 7 + 1;
    ASSERT_EQ(JIX_ThreadPoolDoWork(fn, n, recs.data(), sizeof(int), nullptr, MSG_LONGJMP, nullptr), 1);
    for (int i = 0; i < 7; ++i) {
      ASSERT_EQ(seen[i].load(), i < n ? 1 : 0) << round;
      if (i < n) {
        ASSERT_EQ(JIX_ThreadPoolResult(i), i + 1);
      }
    }
  }
}

TEST(ThreadPoolChunks, MemoryBoundKernelsTakeFewerThreads) {
  JIX_ThreadPoolInit(15);
  EXPECT_GE(jix::tpool_memory_takers(), 2);
  EXPECT_LT(jix::tpool_memory_takers(), 15);
  JIX_ThreadPoolInit(3);
  EXPECT_EQ(jix::tpool_memory_takers(), 3);
  JIX_ThreadPoolInit(1);
  EXPECT_EQ(jix::tpool_memory_takers(), 1);
}

TEST(ThreadPoolChunks, PhysicalCoresAreCountedOnce) {
  const int cores = jix::host_physical_cores();
  EXPECT_GE(cores, 1);
  EXPECT_LE(cores, JIX_ThreadNumCPU());
  // Core ids can repeat from one package to the next, so the pair names a core. Hardware threads
  // of one core give the same pair and count once.
  std::set<std::string> distinct;
  for (int cpu = 0; cpu < JIX_ThreadNumCPU(); ++cpu) {
    const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    std::ifstream core(dir + "core_id"), package(dir + "physical_package_id");
    std::string c, p;
    if (core >> c) {
      package >> p;
      distinct.insert(p + "/" + c);
    }
  }
  if (!distinct.empty()) {
    EXPECT_EQ(cores, static_cast<int>(distinct.size()));
  }
}

}  // namespace
