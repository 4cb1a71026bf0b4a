#include "host/tpool.hpp"

#include <cfenv>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/prefs.hpp"
#include "host/thread.hpp"

namespace jix {
namespace {

thread_local bool t_in_kernel;  // set while running kernels: nested runs stay on their thread

// The per-thread work record of the pool: what one helper runs in one
// dispatch and what it hands back.
struct JIX_TPOOL_WORK {
  int fp_flags = 0;            // floating-point flags the slice raised
  std::exception_ptr failure;  // what the slice threw, if anything
};

// n - 1 helper threads asleep on start_cv, started by the first dispatch
// that splits (a session that never splits starts none). A dispatch sets the
// task, bumps the generation and broadcasts; helper i runs task index i
// (when below the task count) and the last one to finish signals done_cv.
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

  // Runs fn(ctx, i) for i in [0, count), count <= threads().
  void run(int count, void (*fn)(void *, int), void *ctx) {
    if (count > 1 && helpers_.empty()) start();
    {
      std::lock_guard<std::mutex> lock(m_);
      fn_ = fn;
      ctx_ = ctx;
      count_ = count;
      remaining_ = count - 1;
      generation_++;
    }
    if (count > 1) start_cv_.notify_all();
    JIX_TPOOL_WORK mine;
    run_one(0, mine);
    {
      std::unique_lock<std::mutex> lock(m_);
      done_cv_.wait(lock, [this] { return remaining_ == 0; });
    }
    // Hand the helpers' floating-point flags to the calling thread and
    // re-throw the first failure, now that every slice has ended.
    std::exception_ptr failure = mine.failure;
    for (int i = 1; i < count; ++i) {
      JIX_TPOOL_WORK &w = work_[static_cast<size_t>(i)];
      if (w.fp_flags) std::feraiseexcept(w.fp_flags);
      if (!failure) failure = w.failure;
      w = JIX_TPOOL_WORK{};
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void start() {
    // Each helper starts from the generation of now, so a dispatch made
    // before it first looks is not missed.
    std::uint64_t now = generation_;
    for (int i = 1; i < size_; ++i) helpers_.emplace_back([this, i, now] { helper(i, now); });
  }

  void stop() {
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
      w.failure = std::current_exception();
    }
  }

  void helper(int index, std::uint64_t seen) {
    t_in_kernel = true;  // a helper only ever runs kernels
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_);
        start_cv_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        if (index >= count_) continue;
      }
      JIX_TPOOL_WORK &w = work_[static_cast<size_t>(index)];
      std::feclearexcept(FE_ALL_EXCEPT);
      run_one(index, w);
      w.fp_flags = std::fetestexcept(FE_ALL_EXCEPT);
      std::lock_guard<std::mutex> lock(m_);
      if (--remaining_ == 0) done_cv_.notify_one();
    }
  }

  std::mutex m_;
  std::condition_variable start_cv_, done_cv_;
  std::vector<std::thread> helpers_;
  std::vector<JIX_TPOOL_WORK> work_{1};
  int size_ = 1;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  int count_ = 0;
  int remaining_ = 0;
  void (*fn_)(void *, int) = nullptr;
  void *ctx_ = nullptr;
};

Pool &pool() {
  static Pool p;
  return p;
}

CpuState g_cpu;
std::mutex g_dispatch;          // one dispatch at a time
std::vector<int> g_results;     // what JIX_ThreadPoolDoWork's work function returned, per record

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

}  // namespace

const CpuState &cpu_state() { return g_cpu; }

int tpool_nthreads() { return g_cpu.tpool_nthreads; }

void tpool_dispatch(int count, void (*fn)(void *ctx, int index), void *ctx) {
  if (refuse_count(count, MSG_LONGJMP, nullptr)) return;
  if (count == 1 || t_in_kernel) return run_serial(count, fn, ctx);
  std::unique_lock<std::mutex> busy(g_dispatch, std::try_to_lock);
  if (!busy.owns_lock()) return run_serial(count, fn, ctx);
  struct Guard {
    Guard() { t_in_kernel = true; }
    ~Guard() { t_in_kernel = false; }
  } guard;
  pool().run(count, fn, ctx);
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
  static JIX_KW_ITEM items[] = {
      JIX_TPOOL_KW_ENTRIES(Result, kw, 1),
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  int positional = JIX_KWProcessByOffset(argc, argv, argk, items, nullptr, 1, &r);
  if (r._jix_kw_free) JIX_KWFree();
  *settings = r.kw;
  return positional;
}

int JIX_ThreadPoolNThreads(void) { return tpool_nthreads(); }

void JIX_ThreadPoolInit(int nthreads) {
  if (nthreads < 1) nthreads = 1;
  std::lock_guard<std::mutex> busy(g_dispatch);
  pool().resize(nthreads);
  g_cpu.tpool_nthreads = nthreads;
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
