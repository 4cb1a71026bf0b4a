// The thread pool: the one way element kernels run on several threads.
//
// The pool has n threads counting the calling (main) thread: n - 1 helper
// threads that sleep on a condition variable, are woken for a dispatch (as
// many as may take part) and report back through a done signal. Nothing
// spins.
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
//   calls kernel(0, n_elts) once on the calling thread. When it splits, the
//   run is cut into more chunks than threads (tpool_chunk_count), each
//   [i*s, (i+1)*s) with s = JIX_ThreadPoolSliceSize(n, chunks, elt_size),
//   the last chunk also taking the remainder; the threads, the calling one
//   first, take the next chunk not yet taken until none is left, so a helper
//   that the system deschedules holds back only the chunk it holds, not a
//   whole thread's share. It returns when every chunk is done, true when the
//   run was split. A kernel must not take or free temporaries, print
//   or raise messages (it may run on a helper thread); if it throws anyway the
//   first exception is re-thrown on the calling thread after all chunks end.
//   Floating-point exception flags raised by the kernel on helper threads are
//   raised again on the calling thread, so a later math-error check sees them.
//
//   Which thread runs which chunk, and how many chunks one thread runs, is
//   not fixed: a reduction that combines partial results stores them per
//   chunk index and combines them in index order, with chunk boundaries that
//   do not depend on the thread count, so that its result never does.
//
//   Work that is not cut by elements (rows of an image, ...) uses
//   tpool_for_each(count, fn(index)) after choosing its own slices (for
//   instance with JIX_ThreadPoolSliceAlign); count must not exceed the pool's
//   thread count. tpool_for_chunks(chunks, takers, fn(index)) takes any
//   number of chunks and lets at most `takers` threads share them (memory-
//   bound kernels stop gaining once the memory bus is full:
//   tpool_memory_takers).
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
//   JIX_ThreadPoolDoWork (a work function over caller-made records, at most
//   one per thread; each record runs once, record 0 on the calling thread,
//   the others on whichever thread takes them first), JIX_TPoolKWProcess,
//   JIX_ThreadPoolNThreads.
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

// Calls fn(ctx, i) once for each i in [0, count): i = 0 on the calling
// thread, the others on whichever thread takes them first (the calling one
// too); returns when all are done. count above the thread count is refused
// with JIX_M_TPOOL_TOOMANYTHR (MSG_LONGJMP).
void tpool_dispatch(int count, void (*fn)(void *ctx, int index), void *ctx);

// Calls fn(ctx, i) once for each i in [0, chunks) on at most `takers`
// threads (the calling one included, which runs chunk 0): any number of
// chunks, taken one after the other by whichever thread is free. Runs them
// in order on the calling thread when nested, when takers or the pool's
// thread count is below 2, or while another dispatch is running.
void tpool_share(int chunks, int takers, void (*fn)(void *ctx, int index), void *ctx);

// Calls fn(i) for i in [0, count) as tpool_dispatch does.
template <class Fn> void tpool_for_each(int count, Fn &&fn) {
  using F = std::remove_reference_t<Fn>;
  tpool_dispatch(
      count, [](void *ctx, int i) { (*static_cast<F *>(ctx))(i); },
      const_cast<void *>(static_cast<const void *>(&fn)));
}

// Calls fn(i) for i in [0, chunks) as tpool_share does.
template <class Fn> void tpool_for_chunks(int chunks, int takers, Fn &&fn) {
  using F = std::remove_reference_t<Fn>;
  tpool_share(
      chunks, takers, [](void *ctx, int i) { (*static_cast<F *>(ctx))(i); },
      const_cast<void *>(static_cast<const void *>(&fn)));
}

// Chunks of a split run: at least this many bytes each (a chunk costs one
// atomic step and the kernel's start-up), and up to this many per thread
// that takes part (enough that a descheduled thread's chunk is a small part
// of the run).
inline constexpr JIX_MEMINT kTpoolChunkMinBytes = JIX_MEMINT{256} << 10;
inline constexpr int kTpoolChunksPerTaker = 8;

// The number of chunks a split run over `bytes` bytes of output is cut
// into when `takers` threads share it: between takers and
// takers * kTpoolChunksPerTaker, chunks of kTpoolChunkMinBytes or more
// where the run is long enough.
int tpool_chunk_count(JIX_MEMINT bytes, int takers);

// How a split run of n_elts elements is cut for `takers` threads:
// tpool_chunk_count chunks of `slice` elements each (the last one also
// taking the remainder), or one chunk per taker when those would be shorter
// than JIX_ThreadPoolSliceSize's granule; slice 0 when even that is.
struct TpoolCut {
  int chunks;
  JIX_MEMINT slice;
};
TpoolCut tpool_cut(JIX_MEMINT n_elts, JIX_MEMINT elt_size, int takers);

// The most threads a memory-bound kernel (a few instructions per element:
// sums, extremes, a*2+1) is shared by: beyond them the memory bus is full
// and more threads only add wake-ups and the risk of waiting for one the
// system has descheduled.
int tpool_memory_takers();

// The machine's physical cores (processors that share a core count once),
// from the processor topology; the processor count when it cannot be read.
int host_physical_cores();

// Calls fn() after every setting of the pool's thread count
// (JIX_ThreadPoolInit: start-up, the JIX_CPU_TPOOL_NTHREADS preference, a
// session reset); fn is kept for the session.
void tpool_on_resize(void (*fn)());

// The slice length tpool_run would use for n elements under settings; 0 when
// the run stays on the calling thread.
JIX_MEMINT tpool_slice_for(JIX_MEMINT n_elts, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings);

// Runs kernel(begin, end) over [0, n_elts), split over the pool when the
// split rule agrees (see the top of this file). True when split.
template <class Kernel>
bool tpool_run(JIX_MEMINT n_elts, JIX_MEMINT elt_size, const JIX_TPOOL_KW *settings, Kernel &&kernel) {
  if (tpool_slice_for(n_elts, elt_size, settings) <= 0) {
    kernel(JIX_MEMINT{0}, n_elts);
    return false;
  }
  const int threads = tpool_nthreads();
  const TpoolCut cut = tpool_cut(n_elts, elt_size, threads);  // slice > 0: tpool_slice_for's is
  tpool_for_chunks(cut.chunks, threads, [&](int i) {
    JIX_MEMINT begin = cut.slice * i;
    JIX_MEMINT end = (i == cut.chunks - 1) ? n_elts : begin + cut.slice;
    kernel(begin, end);
  });
  return true;
}

}  // namespace jix
