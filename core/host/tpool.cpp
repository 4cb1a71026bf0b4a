#include "host/tpool.hpp"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "host/prefs.hpp"
#include "host/thread.hpp"

namespace jix {
namespace {

thread_local bool t_in_kernel;  // set while running kernels: nested runs stay on their thread

// The per-helper work record of the pool: what one helper hands back from
// the chunks it ran in one dispatch.
struct JIX_TPOOL_WORK {
  int fp_flags = 0;            // floating-point flags its chunks raised
  std::exception_ptr failure;  // the first thing one of its chunks threw
};

// n - 1 helper threads asleep on start_cv, started by the first dispatch
// that splits (a session that never splits starts none). A dispatch of
// `count` chunks publishes the task under a new generation and wakes as many
// helpers as may take part; every taker, the calling thread first, takes the
// next chunk index from one atomic counter until none is left, so a helper
// that is slow to wake, or is descheduled, holds back at most the chunk it
// holds. The counter carries the generation in its high half: a helper late
// for a dispatch that ended cannot take a chunk of the next one. The last
// chunk to finish signals done_cv.
class Pool {
 public:
  ~Pool() { stop(); }

  int threads() const { return size_; }

  // The pool's size from now on; helpers already running stop, and the
  // new ones start at the next split.
  void resize(int n) {
    if (n < 1) n = 1;
    if (n == size_) return;
    stop();
    size_ = n;
    work_.assign(static_cast<size_t>(n), JIX_TPOOL_WORK{});
  }

  // Runs fn(ctx, i) once for each i in [0, count) on at most `takers`
  // threads (the calling one included); chunk 0 runs on the calling thread.
  void run(int count, int takers, void (*fn)(void *, int), void *ctx) {
    if (!started_ && std::min({takers, count, size_}) > 1) start();
    const int helpers = std::min({takers, count, static_cast<int>(helpers_.size()) + 1}) - 1;
    std::uint32_t gen;
    {
      std::lock_guard<std::mutex> lock(m_);
      fn_ = fn;
      ctx_ = ctx;
      count_ = count;
      seats_ = helpers;
      gen = static_cast<std::uint32_t>(++generation_);
      done_.store(0, std::memory_order_relaxed);
      // Chunk 0 is the calling thread's: the counter starts at 1.
      next_.store(std::uint64_t{gen} << 32 | 1u, std::memory_order_release);
    }
    if (helpers == static_cast<int>(helpers_.size()))
      start_cv_.notify_all();
    else
      for (int i = 0; i < helpers; ++i) start_cv_.notify_one();
    JIX_TPOOL_WORK mine;
    int index = 0;
    int finished = 0;
    do {
      run_one(index, mine);
      ++finished;
    } while ((index = take(gen, count)) >= 0);
    if (done_.fetch_add(finished, std::memory_order_acq_rel) + finished != count) {
      std::unique_lock<std::mutex> lock(m_);
      done_cv_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == count; });
    }
    // Hand the helpers' floating-point flags to the calling thread and
    // re-throw the first failure, now that every chunk has ended.
    std::exception_ptr failure = mine.failure;
    for (size_t i = 1; i < work_.size(); ++i) {
      JIX_TPOOL_WORK &w = work_[i];
      if (w.fp_flags) std::feraiseexcept(w.fp_flags);
      if (!failure) failure = w.failure;
      w = JIX_TPOOL_WORK{};
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  // The next chunk index of generation gen, or -1 when none is left (or the
  // dispatch of gen is over).
  int take(std::uint32_t gen, int count) {
    std::uint64_t cur = next_.load(std::memory_order_acquire);
    for (;;) {
      if (static_cast<std::uint32_t>(cur >> 32) != gen) return -1;
      const auto index = static_cast<std::uint32_t>(cur);
      if (index >= static_cast<std::uint32_t>(count)) return -1;
      if (next_.compare_exchange_weak(cur, cur + 1, std::memory_order_acq_rel, std::memory_order_acquire))
        return static_cast<int>(index);
    }
  }

  // Starts the helpers. One the system cannot start (no memory for its
  // stack, the process's thread limit) is left out with those after it:
  // the pool runs on the helpers it has, or on the calling thread alone,
  // until its size is set again.
  void start() {
    started_ = true;
    // Each helper starts from the generation of now, so a dispatch made
    // before it first looks is not missed.
    std::uint64_t now = generation_;
    try {
      helpers_.reserve(static_cast<size_t>(size_ - 1));
      for (int i = 1; i < size_; ++i) helpers_.emplace_back([this, i, now] { helper(i, now); });
    } catch (const std::exception &) {
    }
  }

  void stop() {
    started_ = false;
    if (helpers_.empty()) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
    }
    start_cv_.notify_all();
    for (auto &t : helpers_) t.join();
    helpers_.clear();
    stopping_ = false;
  }

  void run_one(int index, JIX_TPOOL_WORK &w) {
    try {
      fn_(ctx_, index);
    } catch (...) {
      if (!w.failure) w.failure = std::current_exception();
    }
  }

  void helper(int slot, std::uint64_t seen) {
    t_in_kernel = true;  // a helper only ever runs kernels
    for (;;) {
      std::uint32_t gen;
      int count;
      {
        std::unique_lock<std::mutex> lock(m_);
        start_cv_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        if (seats_ <= 0) continue;  // enough takers for this dispatch already
        --seats_;
        gen = static_cast<std::uint32_t>(seen);
        count = count_;
      }
      JIX_TPOOL_WORK &w = work_[static_cast<size_t>(slot)];
      std::feclearexcept(FE_ALL_EXCEPT);
      int index;
      while ((index = take(gen, count)) >= 0) {
        run_one(index, w);
        // The flags go into the record before the chunk counts as done: the
        // caller reads the records once every chunk is.
        w.fp_flags |= std::fetestexcept(FE_ALL_EXCEPT);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
          std::lock_guard<std::mutex> lock(m_);
          done_cv_.notify_one();
        }
      }
    }
  }

  std::mutex m_;
  std::condition_variable start_cv_, done_cv_;
  std::vector<std::thread> helpers_;
  std::vector<JIX_TPOOL_WORK> work_{1};
  int size_ = 1;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  bool started_ = false;  // start() ran since the last stop, whatever it could start
  int count_ = 0;
  int seats_ = 0;                       // helpers that may still join the current dispatch
  std::atomic<std::uint64_t> next_{0};  // generation << 32 | next chunk index
  std::atomic<int> done_{0};            // chunks finished in the current dispatch
  void (*fn_)(void *, int) = nullptr;
  void *ctx_ = nullptr;
};

Pool &pool() {
  static Pool p;
  return p;
}

CpuState g_cpu;
std::mutex g_dispatch;       // one dispatch at a time
std::vector<int> g_results;  // what JIX_ThreadPoolDoWork's work function returned, per record

// Runs the tasks one after the other on the calling thread.
void run_serial(int count, void (*fn)(void *, int), void *ctx) {
  for (int i = 0; i < count; ++i) fn(ctx, i);
}

bool refuse_count(int count, int action, JIX_ERRSTATE *errstate) {
  if (count >= 1 && count <= tpool_nthreads()) return false;
  JIX_MessageSyscode2(JIX_M_TPOOL_TOOMANYTHR, JIX_MSG_SYSCODE_NONE, 0, action, errstate, count);
  return true;
}

// The pool preferences into !CPU and the pool's size.
void apply_prefs() {
  g_cpu.hw_ncpu = JIX_ThreadNumCPU();
  JIX_LONG n = JIX_PrefValueJIX_CPU_TPOOL_NTHREADS();
  JIX_ThreadPoolInit(n > 0 ? n : g_cpu.hw_ncpu);
  g_cpu.tpool_min_elts = JIX_PrefValueJIX_CPU_TPOOL_MIN_ELTS();
  g_cpu.tpool_max_elts = JIX_PrefValueJIX_CPU_TPOOL_MAX_ELTS();
}

void commit_nthreads() { apply_prefs(); }
void commit_min_elts() { g_cpu.tpool_min_elts = JIX_PrefValueJIX_CPU_TPOOL_MIN_ELTS(); }
void commit_max_elts() { g_cpu.tpool_max_elts = JIX_PrefValueJIX_CPU_TPOOL_MAX_ELTS(); }

// The most threads a memory-bound kernel takes. Measured on a 15-core
// machine (AVX2, one memory node): TOTAL of 10^8 FLOAT reads 18 GB/s on 4
// threads, 31 on 8, 54 on 12 and 55 on 15, MAX and a*2+1 gain as little
// past 12; under a competing load the dynamic chunks, not fewer threads,
// keep the pool from waiting, so the cap is where the gain ends: a fixed
// number, since the memory bus, not the size of the run, sets it (the size
// already bounds the threads by the bytes each must have).
constexpr int kMemoryTakers = 12;

std::vector<void (*)()> g_resize_hooks;  // called after every change of the thread count

// The distinct (package, core) pairs of the processors that appear in the
// topology of /sys, else in the "physical id" and "core id" lines of
// /proc/cpuinfo; 0 when neither tells.
int count_cores() {
  namespace fs = std::filesystem;
  std::set<std::pair<long, long>> cores;
  auto read_number = [](const fs::path &file, long *out) {
    std::ifstream in(file);
    return static_cast<bool>(in >> *out);
  };
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator("/sys/devices/system/cpu", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
      continue;
    long package = 0, core = 0;
    if (read_number(entry.path() / "topology" / "core_id", &core)) {
      read_number(entry.path() / "topology" / "physical_package_id", &package);
      cores.emplace(package, core);
    }
  }
  if (!cores.empty()) return static_cast<int>(cores.size());
  std::ifstream info("/proc/cpuinfo");
  long package = 0;
  for (std::string line; std::getline(info, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    const long value = std::strtol(line.c_str() + colon + 1, nullptr, 10);
    if (key == "physical id")
      package = value;
    else if (key == "core id")
      cores.emplace(package, value);
  }
  return static_cast<int>(cores.size());
}

}  // namespace

const CpuState &cpu_state() { return g_cpu; }

int host_physical_cores() {
  static const int cores = [] {
    const int n = count_cores();
    return n > 0 ? std::min(n, JIX_ThreadNumCPU()) : JIX_ThreadNumCPU();
  }();
  return cores;
}

int tpool_memory_takers() { return std::min(tpool_nthreads(), kMemoryTakers); }

void tpool_on_resize(void (*fn)()) {
  if (std::find(g_resize_hooks.begin(), g_resize_hooks.end(), fn) == g_resize_hooks.end())
    g_resize_hooks.push_back(fn);
}

int tpool_nthreads() { return g_cpu.tpool_nthreads; }

void tpool_dispatch(int count, void (*fn)(void *ctx, int index), void *ctx) {
  if (refuse_count(count, MSG_LONGJMP, nullptr)) return;
  tpool_share(count, count, fn, ctx);
}

void tpool_share(int chunks, int takers, void (*fn)(void *ctx, int index), void *ctx) {
  if (chunks <= 0) return;
  if (chunks == 1 || takers <= 1 || tpool_nthreads() < 2 || t_in_kernel) return run_serial(chunks, fn, ctx);
  std::unique_lock<std::mutex> busy(g_dispatch, std::try_to_lock);
  if (!busy.owns_lock()) return run_serial(chunks, fn, ctx);
  struct Guard {
    Guard() { t_in_kernel = true; }
    ~Guard() { t_in_kernel = false; }
  } guard;
  pool().run(chunks, takers, fn, ctx);
}

int tpool_chunk_count(JIX_MEMINT bytes, int takers) {
  if (takers <= 1) return 1;
  const JIX_MEMINT by_size = bytes / kTpoolChunkMinBytes;
  const JIX_MEMINT most = JIX_MEMINT{takers} * kTpoolChunksPerTaker;
  return static_cast<int>(std::clamp<JIX_MEMINT>(by_size, takers, most));
}

TpoolCut tpool_cut(JIX_MEMINT n_elts, JIX_MEMINT elt_size, int takers) {
  const int chunks = tpool_chunk_count(n_elts * elt_size, takers);
  if (const JIX_MEMINT slice = JIX_ThreadPoolSliceSize(n_elts, chunks, elt_size); slice > 0) return {chunks, slice};
  return {takers, JIX_ThreadPoolSliceSize(n_elts, takers, elt_size)};
}

JIX_MEMINT tpool_slice_for(JIX_MEMINT n_elts, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings) {
  int threads = tpool_nthreads();
  if (threads < 2 || t_in_kernel || !JIX_ThreadPoolShouldSplit(n_elts, settings)) return 0;
  return JIX_ThreadPoolSliceSize(n_elts, threads, elt_size);
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_ThreadPoolShouldSplit(JIX_MEMINT n, const JIX_TPOOL_KW *settings) {
  int threads = tpool_nthreads();
  if (threads < 2) return 0;
  if (settings && settings->nothread_given && settings->nothread) return 0;
  JIX_MEMINT min = g_cpu.tpool_min_elts;
  if (settings && settings->min_elts_given) min = settings->min_elts < threads ? threads : settings->min_elts;
  if (n < min) return 0;
  JIX_MEMINT max = g_cpu.tpool_max_elts;
  if (settings && settings->max_elts_given) max = settings->max_elts < 0 ? 0 : settings->max_elts;
  if (max != 0 && max < n) return 0;
  return 1;
}

JIX_MEMINT JIX_ThreadPoolSliceSize(JIX_MEMINT n, int threads, JIX_MEMINT elt_size) {
  if (threads < 1 || n <= 0) return 0;
  JIX_MEMINT granule = elt_size % 8 == 0 ? 1 : elt_size % 4 == 0 ? 2 : elt_size % 2 != 0 ? 8 : 4;
  JIX_MEMINT slice = n / threads;
  return slice - slice % granule;
}

void JIX_ThreadPoolSliceAlign(JIX_MEMINT elt_size, JIX_MEMINT per_index, JIX_MEMINT count, int *threads,
                              JIX_MEMINT *slice) {
  int c = *threads < 1 ? 1 : *threads;
  JIX_MEMINT k = count / c;
  if (elt_size < 8 && elt_size > 0 && per_index > 0) {
    while (c > 1) {
      while ((k * per_index * elt_size) % 8 != 0) k++;
      if (JIX_MEMINT{c - 1} * k < count) break;
      c--;
      k = count / c;
    }
  }
  *threads = c;
  *slice = k;
}

int JIX_ThreadPoolDoWork(JIX_TPOOL_WORKFN fn, int n_slices, void *first, JIX_MEMINT rec_size, JIX_VPTR hold,
                         int action, JIX_ERRSTATE *errstate) {
  // The records' holder goes in every case, also when the message below
  // unwinds, so a refused dispatch leaks nothing.
  struct Holder {
    JIX_VPTR v;
    ~Holder() {
      if (v) JIX_Deltmp(v);
    }
  } holder{hold};
  int count = n_slices == 0 ? tpool_nthreads() : n_slices;
  if (refuse_count(count, action, errstate)) return 0;
  g_results.assign(static_cast<size_t>(count), 0);
  struct Job {
    JIX_TPOOL_WORKFN fn;
    char *first;
    JIX_MEMINT size;
  } job{fn, static_cast<char *>(first), rec_size};
  tpool_for_each(count, [&job](int i) { g_results[static_cast<size_t>(i)] = job.fn(job.first + job.size * i); });
  return 1;
}

int JIX_ThreadPoolResult(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_results.size()) return 0;
  return g_results[static_cast<size_t>(index)];
}

int JIX_TPoolKWProcess(int argc, JIX_VPTR *argv, char *argk, JIX_TPOOL_KW *settings) {
  settings->nothread_given = settings->min_elts_given = settings->max_elts_given = 0;
  if (!argk) return argc;
  struct Result {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_TPOOL_KW kw;
  } r{};
  static JIX_KW_ITEM items[] = {JIX_TPOOL_KW_ENTRIES(Result, kw, 1), {nullptr, 0, 0, 0, nullptr, nullptr}};
  int positional = JIX_KWProcessByOffset(argc, argv, argk, items, nullptr, 1, &r);
  if (r._jix_kw_free) JIX_KWFree();
  *settings = r.kw;
  return positional;
}

int JIX_ThreadPoolNThreads(void) { return tpool_nthreads(); }

void JIX_ThreadPoolInit(int nthreads) {
  if (nthreads < 1) nthreads = 1;
  {
    std::lock_guard<std::mutex> busy(g_dispatch);
    pool().resize(nthreads);
    g_cpu.tpool_nthreads = nthreads;
  }
  for (auto *hook : g_resize_hooks) hook();
}

int JIX_ThreadNumCPU(void) {
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

void JIX_CpuInit(void) {
  JIX_ThreadInit();
  JIX_PrefRegCommitCBJIX_CPU_TPOOL_NTHREADS(commit_nthreads);
  JIX_PrefRegCommitCBJIX_CPU_TPOOL_MIN_ELTS(commit_min_elts);
  JIX_PrefRegCommitCBJIX_CPU_TPOOL_MAX_ELTS(commit_max_elts);
  apply_prefs();
}

void JIX_CpuResetFromPrefs(void) { apply_prefs(); }

}  // extern "C"
