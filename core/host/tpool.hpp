// The thread pool: the one way element kernels run on several threads.
//
// The pool has n threads counting the calling (main) thread: n - 1 helper
// threads that sleep on a condition variable, are started together by a
// broadcast and report back through a done signal. Nothing spins.
//
// HOW A KERNEL USES IT (C++)
//
//   A kernel is a function of a half-open element range [begin, end) that
//   touches only those elements of its output (it may read anything shared):
//
//     jix::tpool_run(n_elts, elt_size, settings,
//                    [&](JIX_MEMINT begin, JIX_MEMINT end) {
//                      for (JIX_MEMINT i = begin; i < end; ++i) dst[i] = f(src[i]);
//                    });
//
//   n_elts   number of elements of the run;
//   elt_size byte length of one element of the output (the slices are cut so
//            that each one starts 8-byte aligned for it);
//   settings the call's JIX_TPOOL_KW (from JIX_TPoolKWProcess or a keyword
//            table's TPOOL_* entries), or null for the system-wide !CPU ones.
//
//   tpool_run decides with the split rule (below); when it does not split it
//   calls kernel(0, n_elts) once on the calling thread. When it splits, slice
//   i is [i*s, (i+1)*s) with s = JIX_ThreadPoolSliceSize(n, threads,
//   elt_size), the last slice also taking the remainder; the calling thread
//   runs slice 0 itself and returns when every slice is done. It returns true
//   when the run was split. A kernel must not take or free temporaries, print
//   or raise messages (it may run on a helper thread); if it throws anyway the
//   first exception is re-thrown on the calling thread after all slices end.
//   Floating-point exception flags raised by the kernel on helper threads are
//   raised again on the calling thread, so a later math-error check sees them.
//
//   Work that is not cut by elements (rows of an image, ...) uses
//   tpool_for_each(count, fn(index)) after choosing its own slices (for
//   instance with JIX_ThreadPoolSliceAlign); count must not exceed the pool's
//   thread count.
//
// THE SPLIT RULE (JIX_ThreadPoolShouldSplit)
//
//   No split when the pool has fewer than 2 threads or TPOOL_NOTHREAD was
//   given nonzero; else none when n is below the minimum (the call's
//   TPOOL_MIN_ELTS raised to at least the thread count when given, else
//   !CPU.TPOOL_MIN_ELTS); else none when the maximum (the call's
//   TPOOL_MAX_ELTS, negative read as 0, when given, else !CPU.TPOOL_MAX_ELTS)
//   is nonzero and below n; else split.
//
// THE C FORM (core/export/jix_services.h), for modules and C-style callers:
//   JIX_ThreadPoolShouldSplit, JIX_ThreadPoolSliceSize, JIX_ThreadPoolSliceAlign,
//   JIX_ThreadPoolDoWork (a work function over caller-made records, one per
//   thread), JIX_TPoolKWProcess, JIX_ThreadPoolNThreads.
//
// All entries are called on the main thread. A run started from inside a
// kernel (nested) is not split: it runs on the thread that asks.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "jix_export.h"

namespace jix {

// The record behind !CPU, kept by the pool; the system variable shows it.
struct CpuState {
  JIX_LONG hw_vector = 0;       // processor vector unit present (0 here)
  JIX_LONG vector_enable = 0;   // vector unit use enabled
  JIX_LONG hw_ncpu = 1;         // processors of the machine
  JIX_LONG tpool_nthreads = 1;  // threads of the pool, the calling one included
  JIX_MEMINT tpool_min_elts = 0;
  JIX_MEMINT tpool_max_elts = 0;  // 0: no maximum
};

// The current !CPU settings.
const CpuState &cpu_state();

// The pool's thread count (!CPU.TPOOL_NTHREADS).
int tpool_nthreads();

// Calls fn(ctx, i) for i in [0, count): i = 0 on the calling thread, the
// others on helper threads; returns when all are done. count above the
// thread count is refused with JIX_M_TPOOL_TOOMANYTHR (MSG_LONGJMP).
void tpool_dispatch(int count, void (*fn)(void *ctx, int index), void *ctx);

// Calls fn(i) for i in [0, count) as tpool_dispatch does.
template <class Fn> void tpool_for_each(int count, Fn &&fn) {
  using F = std::remove_reference_t<Fn>;
  tpool_dispatch(count, [](void *ctx, int i) { (*static_cast<F *>(ctx))(i); },
                 const_cast<void *>(static_cast<const void *>(&fn)));
}

// The slice length tpool_run would use for n elements under settings; 0 when
// the run stays on the calling thread.
JIX_MEMINT tpool_slice_for(JIX_MEMINT n_elts, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings);

// Runs kernel(begin, end) over [0, n_elts), split over the pool when the
// split rule agrees (see the top of this file). True when split.
template <class Kernel>
bool tpool_run(JIX_MEMINT n_elts, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings, Kernel &&kernel) {
  JIX_MEMINT slice = tpool_slice_for(n_elts, elt_size, settings);
  if (slice <= 0) {
    kernel(JIX_MEMINT{0}, n_elts);
    return false;
  }
  int threads = tpool_nthreads();
  tpool_for_each(threads, [&](int i) {
    JIX_MEMINT begin = slice * i;
    JIX_MEMINT end = (i == threads - 1) ? n_elts : begin + slice;
    kernel(begin, end);
  });
  return true;
}

}  // namespace jix
