// The FFT kernels' two instances, the factor list, and the language function
// FFT: argument and keyword handling, conversion to complex of the chosen
// precision, centring, and the hand-over to the kernels.
#include "math/fft.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "host/tpool.hpp"
#include "math/fftn_inc.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "viz/array_routines.hpp"
#include "viz/unary.hpp"

namespace jix {

namespace fft_detail {
namespace {

// The pointer carries no type: kept_plan casts it back to the plan class it asked for, so two
// classes must never share a PlanKind with otherwise equal keys.
struct KeptPlan {
  PlanKey key;
  std::shared_ptr<const void> plan;
  size_t bytes;
  uint64_t used;  // the clock at its last use
};

// The mutex guards the other three fields. bytes is the sum of the kept plans' bytes, so whatever
// adds or removes a plan must adjust it under the same lock.
struct PlanCache {
  std::mutex m;
  std::vector<KeptPlan> plans;
  size_t bytes = 0;
  // A counter rather than a time: it goes up at each find or insertion, so the smallest used marks
  // the least recently used plan.
  uint64_t clock = 0;
};

PlanCache &plan_cache() {
  static PlanCache c;
  return c;
}

// A thread's scratch blocks; an empty one (null) keeps its slot number.
struct WorkBlock {
  void *p = nullptr;
  size_t size = 0;
  bool busy = false;
};

// The alignment must match the one work_take allocates with. The entry stays in the list, because
// slot numbers held by callers are indexes into it.
void free_block(WorkBlock &b) {
  ::operator delete (b.p, std::align_val_t{64});
  b.p = nullptr;
  b.size = 0;
}

struct WorkBlocks {
  std::vector<WorkBlock> list;
  ~WorkBlocks() {
    for (WorkBlock &b : list) free_block(b);
  }
};

// Being per thread, the list needs no lock, but a block must be given back on the thread that took
// it, since its slot means nothing in another thread's list.
thread_local WorkBlocks t_work;

// The plan kept under key, marked used; null when none is. c.m is held.
std::shared_ptr<const void> find_locked(PlanCache &c, const PlanKey &key) {
  for (KeptPlan &k : c.plans)
    if (k.key == key) {
      k.used = ++c.clock;
      return k.plan;
    }
  return nullptr;
}

}  // namespace

std::shared_ptr<const void> plan_cache_find(const PlanKey &key) {
  PlanCache &c = plan_cache();
  std::lock_guard<std::mutex> lock(c.m);
  return find_locked(c, key);
}

std::shared_ptr<const void> plan_cache_keep(const PlanKey &key, std::shared_ptr<const void> plan, size_t bytes) {
  // A plan over the whole budget could not fit even in an empty cache, so it is turned away before
  // anything is evicted for it.
  if (bytes > kKeptPlanBytes) return plan;
  std::vector<std::shared_ptr<const void>> dropped;  // released after the lock
  PlanCache &c = plan_cache();
  std::lock_guard<std::mutex> lock(c.m);
  // The key is looked up again because kept_plan builds its plan without the lock, and another
  // thread may have stored the same key since the miss.
  if (std::shared_ptr<const void> kept = find_locked(c, key)) return kept;
  // With 60 MiB kept, an 8 MiB plan would make 68, above the bound of 64, so the oldest plans go
  // until it fits. The loop ends at the latest with an empty cache.
  while (!c.plans.empty() && (c.plans.size() >= kKeptPlans || c.bytes + bytes > kKeptPlanBytes)) {
    auto oldest = std::min_element(c.plans.begin(), c.plans.end(),
                                   [](const KeptPlan &a, const KeptPlan &b) { return a.used < b.used; });
    c.bytes -= oldest->bytes;
    dropped.push_back(std::move(oldest->plan));
    c.plans.erase(oldest);
  }
  c.plans.push_back({key, plan, bytes, ++c.clock});
  c.bytes += bytes;
  return plan;
}

void plan_cache_clear() {
  // Declared before the lock, hence destroyed after it: the plans are freed once other threads can
  // use the cache again.
  std::vector<KeptPlan> dropped;
  PlanCache &c = plan_cache();
  std::lock_guard<std::mutex> lock(c.m);
  dropped.swap(c.plans);
  c.bytes = 0;
}

size_t plan_cache_count() {
  PlanCache &c = plan_cache();
  std::lock_guard<std::mutex> lock(c.m);
  return c.plans.size();
}

// Best fit among the free blocks: the smallest that is large enough. If none is, the largest of
// the too small ones is replaced, so the list grows only when no block is free.
void *work_take(size_t bytes, int *slot) {
  // Rounded up to whole 64-byte units: 100 bytes become 128.
  bytes = (bytes + 63) / 64 * 64;
  std::vector<WorkBlock> &list = t_work.list;
  int best = -1, spare = -1;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const WorkBlock &b = list[static_cast<size_t>(i)];
    if (b.busy) continue;
    if (b.size >= bytes) {
      if (best < 0 || b.size < list[static_cast<size_t>(best)].size) best = i;
    } else if (spare < 0 || b.size > list[static_cast<size_t>(spare)].size) {
      spare = i;
    }
  }
  if (best < 0) {
    // Allocated before the spare block is freed, so that a failed allocation leaves the list as it
    // was.
    void *p = ::operator new (bytes, std::align_val_t{64});
    if (spare >= 0) {
      free_block(list[static_cast<size_t>(spare)]);
      best = spare;
    } else {
      best = static_cast<int>(list.size());
      list.emplace_back();
    }
    list[static_cast<size_t>(best)].p = p;
    list[static_cast<size_t>(best)].size = bytes;
  }
  list[static_cast<size_t>(best)].busy = true;
  *slot = best;
  return list[static_cast<size_t>(best)].p;
}

void work_give(int slot) {
  std::vector<WorkBlock> &list = t_work.list;
  list[static_cast<size_t>(slot)].busy = false;
  size_t kept = 0;
  // Blocks still in use count towards the bound too, though only free ones can be released below.
  for (const WorkBlock &b : list) kept += b.size;
  // Beyond the bound, the largest free blocks go back to the system.
  while (kept > kKeptWorkBytes) {
    WorkBlock *largest = nullptr;
    for (WorkBlock &b : list)
      if (!b.busy && b.p && (!largest || b.size > largest->size)) largest = &b;
    // What remains is in use, so the thread stays above the bound until a later call finds a free
    // block.
    if (!largest) break;
    kept -= largest->size;
    free_block(*largest);
  }
}

}  // namespace fft_detail

void fftn_f(float *data, const JIX_MEMINT *dims, int ndims, int direction, int real_input, double scaling,
            JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector) {
  fft_detail::fftn<float>(data, data, dims, ndims, direction, real_input, scaling, slices, split_threshold,
                          selector);
}

void fftn_d(double *data, const JIX_MEMINT *dims, int ndims, int direction, int real_input, double scaling,
            JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector) {
  fft_detail::fftn<double>(data, data, dims, ndims, direction, real_input, scaling, slices, split_threshold,
                           selector);
}

void fftn_f_from(const float *src, float *dst, const JIX_MEMINT *dims, int ndims, int direction, int real_input,
                 double scaling, JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector) {
  fft_detail::fftn<float>(src, dst, dims, ndims, direction, real_input, scaling, slices, split_threshold, selector);
}

void fftn_d_from(const double *src, double *dst, const JIX_MEMINT *dims, int ndims, int direction, int real_input,
                 double scaling, JIX_FFT_SLICE *slices, JIX_MEMINT split_threshold, int selector) {
  fft_detail::fftn<double>(src, dst, dims, ndims, direction, real_input, scaling, slices, split_threshold, selector);
}

// For 72 the square loop takes 3 (9 divides 72, leaving 8), so kt is 1; the rest gives 4 and 2,
// and the mirrored 3 makes 3, 4, 2, 3. n must be at least 1, as 0 would stay divisible by 16
// forever.
int fft_factor(JIX_MEMINT n, int *kt, JIX_MEMINT *factors) {
  int m = 0;
  JIX_MEMINT k = n;
  while (k % 16 == 0) {
    factors[m++] = 4;
    k /= 16;
  }
  // Composite j need no test: by the time j is 9, the squares of 3 have been divided out.
  for (JIX_MEMINT j = 3; j * j <= k; j += 2)
    while (k % (j * j) == 0) {
      factors[m++] = j;
      k /= j * j;
    }
  *kt = m;
  if (k <= 4) {
    if (k != 1) factors[m++] = k;
  } else {
    // No factor 16 is left in k, so a single 4 can be taken here, and at most one 2 remains after
    // it.
    if (k % 4 == 0) {
      factors[m++] = 4;
      k /= 4;
    }
    // Each prime left occurs once, so one division per j is enough; a large prime k is reached
    // only when j equals it.
    for (JIX_MEMINT j = 2; j <= k; j = (j == 2) ? 3 : j + 2)
      if (k % j == 0) {
        factors[m++] = j;
        k /= j;
      }
  }
  for (int j = *kt - 1; j >= 0; --j) factors[m++] = factors[j];
  return m;
}

namespace {

struct FftKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int center;
  int dimension;
  int double_given;
  int use_double;
  int inverse;
  int overwrite;
  JIX_TPOOL_KW tp;
};

// DOUBLE alone also records that it was given, because DOUBLE=0 differs from leaving it out: it
// forces single precision even for double input.
const JIX_KW_ITEM kFftKw[] = {
    {"CENTER", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FftKw, center)},
    {"DIMENSION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FftKw, dimension)},
    {"DOUBLE", JIX_TYP_LONG, 1, JIX_KW_ZERO, JIX_KW_OFFSET(FftKw, double_given), JIX_KW_OFFSET(FftKw, use_double)},
    {"INVERSE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FftKw, inverse)},
    {"OVERWRITE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(FftKw, overwrite)},
    JIX_TPOOL_KW_ENTRIES(FftKw, tp, 1),
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Shifts the working array circularly by sign * floor(n / 2) along the
// selected dimensions (all for selector 0) and moves the result into it.
void center_shift(JIX_VPTR work, int selector, int sign) {
  const JIX_ARRAY *a = work->value.arr;
  JIX_VPTR amounts = nullptr;
  // Zero-filled, so dimensions that are not selected stay where they are. A length of 5 moves by 2
  // either way, so the shifts of a forward and an inverse transform cancel for odd lengths too.
  auto *s =
      reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempVector(JIX_TYP_LONG64, a->n_dim, JIX_ARR_FILL_ZERO, &amounts));
  for (int d = 0; d < a->n_dim; ++d)
    if (selector == 0 || selector == d + 1) s[d] = sign * (a->dim[d] / 2);
  JIX_VPTR args[2] = {work, amounts};
  JIX_VPTR shifted = fn_shift(2, args, nullptr);
  JIX_Deltmp(amounts);
  // The temporary flag is off during the copy and comes back only if it was set before, so work
  // keeps its status for the caller.
  const bool temp = work->flags & JIX_VAR_TEMP;
  work->flags &= static_cast<UCHAR>(~JIX_VAR_TEMP);
  JIX_VarCopy(shifted, work);
  if (temp) work->flags |= JIX_VAR_TEMP;
}

// The transform of work in place, or of src into work when src is given.
void run_kernel(const void *src, JIX_VPTR work, const JIX_MEMINT *dims, int ndims, int direction, int real,
                double scaling, JIX_FFT_SLICE *slices, JIX_MEMINT threshold, int selector) {
  void *data = work->value.arr->data;
  if (!src) src = data;
  if (work->type == JIX_TYP_DCOMPLEX)
    fftn_d_from(static_cast<const double *>(src), static_cast<double *>(data), dims, ndims, direction, real, scaling,
                slices, threshold, selector);
  else
    fftn_f_from(static_cast<const float *>(src), static_cast<float *>(data), dims, ndims, direction, real, scaling,
                slices, threshold, selector);
}

}  // namespace

JIX_VPTR fn_fft(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<FftKw> k;
  FftKw &kw = k.kw;
  argc = JIX_KWProcessByOffset(argc, argv, argk, kFftKw, nullptr, 1, &kw);
  JIX_VPTR v = argv[0];
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);

  int direction = -1;
  // INVERSE wins over the direction argument. Of the latter only the sign counts, and 0 means
  // inverse.
  if (kw.inverse)
    direction = 1;
  else if (argc > 1)
    direction = JIX_LongScalar(argv[1]) < 0 ? -1 : 1;

  const bool is_double = v->type == JIX_TYP_DOUBLE || v->type == JIX_TYP_DCOMPLEX;
  const int rtype = kw.double_given ? (kw.use_double ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX)
                                    : (is_double ? JIX_TYP_DCOMPLEX : JIX_TYP_COMPLEX);
  const int real = !(v->type == JIX_TYP_COMPLEX || v->type == JIX_TYP_DCOMPLEX);

  JIX_VPTR conv = v->type == rtype ? v : JIX_VarTypeConvert(v, rtype);
  JIX_VPTR work = conv;
  // An argument that may not be overwritten is transformed from where it
  // lies into the result (copied first only to be centred).
  const void *apart = nullptr;
  // A temporary, or an argument given with OVERWRITE, is transformed in its own storage; in the
  // latter case the returned variable can be the argument itself.
  if (!(conv->flags & JIX_VAR_TEMP) && !kw.overwrite) {
    if (kw.center && direction > 0) {
      work = JIX_Gettmp();
      JIX_VarCopy(conv, work);
    } else {
      oper_temp_like(rtype, conv, &work);
      apart = conv->value.arr->data;
    }
  }

  const int n_dim = work->value.arr->n_dim;
  if (kw.center && direction > 0) center_shift(work, kw.dimension, -1);
  if (kw.dimension < 0 || kw.dimension > n_dim) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "DIMENSION");

  // Fetched after the centring, which puts a new result into work.
  const JIX_ARRAY *arr = work->value.arr;
  std::array<JIX_FFT_SLICE, 8> local{};
  std::vector<JIX_FFT_SLICE> many;
  // The kernels shown here read nothing from the records; a non-null pointer merely permits
  // splitting.
  JIX_FFT_SLICE *slices = nullptr;
  JIX_MEMINT threshold = 0;
  const int threads = tpool_nthreads();
  if (threads >= 2 && JIX_ThreadPoolShouldSplit(arr->n_elts, &kw.tp)) {
    // A user minimum below the thread count is raised to it: 1 with 6 threads becomes 6.
    threshold = kw.tp.min_elts_given ? std::max<JIX_MEMINT>(kw.tp.min_elts, threads) : cpu_state().tpool_min_elts;
    if (threads <= 8) {
      slices = local.data();
    } else {
      many.resize(static_cast<size_t>(threads));
      slices = many.data();
    }
  }

  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  std::copy(arr->dim, arr->dim + n_dim, dims);
  const double scaling = direction < 0 ? -1.0 : 0.0;
  const int sel = kw.dimension;
  // The kernel's shortcut needs selector 0 and an even first length, so odd lengths go to
  // run_kernel. This branch reads work's own data and ignores apart, so the converted input must
  // already be there.
  if (real && sel >= 1 && dims[sel - 1] % 2 == 0) {
    // Each line along the dimension on its own, so that each takes the
    // real-input shortcut.
    const JIX_MEMINT n = dims[sel - 1];
    // inner is the distance between neighbours of a line. For dimensions 4, 6, 5 and DIMENSION 2,
    // inner is 4, n is 6 and outer is 5; the line at o = 1, i = 2 starts at element 26.
    JIX_MEMINT inner = 1;
    for (int d = 0; d < sel - 1; ++d) inner *= dims[d];
    const JIX_MEMINT outer = arr->n_elts / (inner * n);
    const JIX_MEMINT elt = arr->elt_len;
    UCHAR *base = arr->data;
    std::vector<UCHAR> line(sel == 1 ? 0 : static_cast<size_t>(n * elt));
    // Passed as a one-dimensional array, a line is scaled by its own n, just as the whole array
    // would be with this selector. The threshold is likewise compared with n, so short lines stay
    // on the calling thread even in a large array.
    auto transform_line = [&](UCHAR *at) {
      if (work->type == JIX_TYP_DCOMPLEX)
        fftn_d(reinterpret_cast<double *>(at), &n, 1, direction, 1, scaling, slices, threshold, 0);
      else
        fftn_f(reinterpret_cast<float *>(at), &n, 1, direction, 1, scaling, slices, threshold, 0);
    };
    for (JIX_MEMINT o = 0; o < outer; ++o)
      for (JIX_MEMINT i = 0; i < inner; ++i) {
        // An interrupt stops the lines here, the rest left undefined.
        if (interrupt_pending()) {
          // The break leaves only the inner loop; setting o to outer ends the outer one.
          o = outer;
          break;
        }
        UCHAR *start = base + (o * inner * n + i) * elt;
        if (sel == 1) {  // contiguous: transformed where it lies
          transform_line(start);
          continue;
        }
        // The kernel wants contiguous elements, so the line is gathered into the buffer and
        // scattered back after the transform.
        for (JIX_MEMINT j = 0; j < n; ++j)
          std::memcpy(&line[static_cast<size_t>(j * elt)], start + j * inner * elt, static_cast<size_t>(elt));
        transform_line(line.data());
        for (JIX_MEMINT j = 0; j < n; ++j)
          std::memcpy(start + j * inner * elt, &line[static_cast<size_t>(j * elt)], static_cast<size_t>(elt));
      }
  } else {
    run_kernel(apart, work, dims, n_dim, direction, real, scaling, slices, threshold, sel);
  }

  // Element 0, the zero frequency, ends up at index floor(n / 2): 4 for a length of 8, 2 for 5.
  // The inverse undid this shift before its transform.
  if (kw.center && direction < 0) center_shift(work, sel, 1);
  return work;
}

}  // namespace jix
