// The language function INTERPOLATE: keywords, the location arguments
// converted to double, the result's shape and type, and the split of the
// kernels' work over the thread pool.
#include "math/interpol.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "host/tpool.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/types.hpp"
#include "viz/convert.hpp"

namespace jix {
namespace {

// MISSING and OUTSIDE fill the same two fields, so the code below treats them as one keyword.
// CUBIC and MISSING also have a "set" field, because zero is a meaningful value for them; DOUBLE
// and GRID simply read as zero when absent.
const JIX_KW_ITEM kInterpKw[] = {{"CUBIC", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(JIX_INTERP_WORK, cubic_set),
                                  JIX_KW_OFFSET(JIX_INTERP_WORK, cubic)},
                                 {"DOUBLE", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(JIX_INTERP_WORK, use_double)},
                                 {"GRID", JIX_TYP_LONG, 1, 0, nullptr, JIX_KW_OFFSET(JIX_INTERP_WORK, grid)},
                                 {"MISSING", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(JIX_INTERP_WORK, missing_set),
                                  JIX_KW_OFFSET(JIX_INTERP_WORK, missing)},
                                 {"OUTSIDE", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(JIX_INTERP_WORK, missing_set),
                                  JIX_KW_OFFSET(JIX_INTERP_WORK, missing)},
                                 JIX_TPOOL_KW_ENTRIES(JIX_INTERP_WORK, tpool, 1),
                                 {nullptr, 0, 0, 0, nullptr, nullptr}};

// Three-dimensional calls made with CUBIC, for the once-only warning.
long g_cubic_3d_calls = 0;

// The DOUBLE copies of the location arguments, freed however the call ends.
struct LocationCopies {
  std::array<JIX_VPTR, 4> made{};
  ~LocationCopies() {
    for (JIX_VPTR v : made)
      if (v) JIX_Deltmp(v);
  }
};

// The location argument as DOUBLE: directly, or rounded to FLOAT first.
JIX_VPTR location_as_double(JIX_VPTR v, bool use_double) {
  // Rounding through FLOAT makes the kernels see single precision values even though they read
  // doubles: 0.1 arrives as about 0.100000001.
  if (use_double) return JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  JIX_VPTR f = JIX_VarTypeConvert(v, JIX_TYP_FLOAT);
  JIX_VPTR d = JIX_VarTypeConvert(f, JIX_TYP_DOUBLE);
  // Drop only the intermediate: f can be the caller's own variable, and must survive if it is also
  // the value returned.
  if (f != v && f != d) JIX_Deltmp(f);
  return d;
}

using KernelFn = int (*)(JIX_INTERP_WORK *);

}  // namespace

}  // namespace jix

extern "C" JIX_VPTR JIX_interpolate(int argc, JIX_VPTR argv[], char *argk) {
  using namespace jix;
  JIX_INTERP_WORK w;
  std::memset(&w, 0, sizeof w);
  KwFree release{w.kw_free};
  const int n = JIX_KWProcessByOffset(argc, argv, argk, kInterpKw, nullptr, 1, &w);
  const int k = n - 1;
  // Zero turns cubic off, a positive value becomes -1.0 (so CUBIC=1 gives -1.0), and a negative
  // one passes through as given.
  if (w.cubic_set) {
    if (w.cubic == 0)
      w.cubic_set = 0;
    else if (w.cubic > 0)
      w.cubic = -1.0;
  }
  JIX_VPTR p = argv[0];
  if (!(p->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(p, MSG_LONGJMP);
  const JIX_ARRAY *pa = p->value.arr;
  // The last k dimensions of P are interpolated and the first f are carried along. With P of
  // [3,10,20] and two locations, f is 1, lead is 3 and p_dims points at 10, 20.
  const int f = pa->n_dim - k;
  if (f < 0) JIX_Message(JIX_M_INTERP_BADPARM, MSG_LONGJMP);
  w.lead = 1;
  for (int d = 0; d < f; ++d) w.lead *= pa->dim[d];
  w.p_dims = const_cast<JIX_MEMINT *>(pa->dim + f);
  w.p_type = p->type;
  // The keyword value arrives as a double in the same buffer that must end up holding P's type, so
  // it is copied out and the buffer cleared before converting back into it.
  if (w.missing_set) {
    double m = 0;
    std::memcpy(&m, w.missing, sizeof m);
    std::memset(w.missing, 0, sizeof w.missing);
    convert(&m, w.missing, 1, JIX_TYP_DOUBLE, p->type, kConvertReport);
  }

  LocationCopies copies;
  double **loc[3] = {&w.loc_x, &w.loc_y, &w.loc_z};
  for (int i = 0; i < n; ++i) {
    JIX_VPTR a = argv[i];
    if ((a->flags & JIX_VAR_FILE) || !type_is_simple(a->type)) JIX_VarEnsureSimple(a);
    if (a->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(a, MSG_LONGJMP);
    if (i == 0) {
      // No kernel reads text.
      if (a->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(a, MSG_LONGJMP);
      continue;
    }
    JIX_VPTR d = location_as_double(a, w.use_double != 0);
    // Record only real copies; when no conversion was needed, d is the caller's argument and must
    // not be deleted.
    if (d != a) copies.made[static_cast<size_t>(i)] = d;
    JIX_MEMINT count = 0;
    char *data = nullptr;
    JIX_VarGetData(d, &count, &data, 1);
    *loc[i - 1] = reinterpret_cast<double *>(data);
    w.loc_end[i - 1] = count;
    // Without GRID the locations are matched point by point, so Y and Z need as many elements as
    // X.
    if (i > 1 && !w.grid && count != w.loc_end[0]) JIX_Message(JIX_M_INTERP_COORDARRLEN, MSG_LONGJMP);
  }
  // Axes without an argument count as 1, keeping the products below correct.
  for (int i = k; i < 3; ++i) w.loc_end[i] = 1;

  // The result: P's type, P's leading dimensions, then the grid's counts or
  // X's own shape.
  w.p_data = pa->data;
  JIX_VPTR result = JIX_Gettmp();
  result->type = static_cast<UCHAR>(p->type);
  JIX_MEMINT dims[2 * JIX_MAX_ARRAY_DIM];
  int nd = 0;
  for (int d = 0; d < f; ++d) dims[nd++] = pa->dim[d];
  const JIX_VPTR x = argv[1];
  const bool grid = w.grid && pa->n_dim > 1;
  if (grid) {
    for (int i = 0; i < k; ++i) dims[nd++] = w.loc_end[i];
  } else if (w.loc_end[0] > 1) {
    if (x->flags & JIX_VAR_ARRAY)
      for (int d = 0; d < x->value.arr->n_dim; ++d) dims[nd++] = x->value.arr->dim[d];
    else
      dims[nd++] = 1;
  }
  const JIX_MEMINT elt = JIX_TypeSizeFunc(p->type);
  // A lone value is stored in the result variable itself; a grid gets an array even with one
  // element.
  if (!grid && w.loc_end[0] * w.lead == 1) {
    w.out = &result->value;
  } else {
    if (nd > JIX_MAX_ARRAY_DIM) {
      JIX_Deltmp(result);
      JIX_Message(JIX_M_BADARRDNUM, MSG_LONGJMP, JIX_MAX_ARRAY_DIM);
    }
    w.out = JIX_MakeArray(nd, dims, result, elt)->data;
  }
  // Point-by-point calls have X's count of points, not a product. This has to follow the length
  // check, which compares the original counts.
  if (!w.grid) w.loc_end[1] = w.loc_end[2] = 1;

  if (k == 3 && w.cubic_set) {
    if (g_cubic_3d_calls == 0) JIX_Message(JIX_M_INTERP_NO_CUBIC_3D, MSG_RET);
    ++g_cubic_3d_calls;
  }

  const KernelFn kernel = k == 1 ? interpolate_1d : k == 2 ? interpolate_2d : interpolate_3d;
  const int axis = k - 1;  // the split axis: the last location axis
  const JIX_MEMINT total = w.loc_end[0] * w.loc_end[1] * w.loc_end[2] * w.lead;
  int threads = std::min<JIX_MEMINT>(tpool_nthreads(), w.loc_end[axis]);
  // A slice left at zero selects the serial path below.
  JIX_MEMINT slice = 0;
  if (threads > 1 && JIX_ThreadPoolShouldSplit(total, &w.tpool))
    JIX_ThreadPoolSliceAlign(elt, w.lead, w.loc_end[axis], &threads, &slice);
  else
    threads = 1;
  if (threads <= 1 || slice <= 0) {
    kernel(&w);
    return result;
  }
  // For 4-byte elements, lead 3 and a 10 by 20 grid, step is 3 * 4 * 10 = 120 bytes; with slices
  // of 5, record 2 starts 1200 bytes in.
  JIX_MEMINT step = w.lead * elt;  // bytes per index of the split axis
  for (int a = 0; a < axis; ++a) step *= w.loc_end[a];
  std::array<JIX_INTERP_WORK, 8> local;
  std::vector<JIX_INTERP_WORK> many;
  JIX_INTERP_WORK *recs = local.data();
  if (threads > 8) {
    many.resize(static_cast<size_t>(threads));
    recs = many.data();
  }
  const JIX_MEMINT axis_count = w.loc_end[axis];
  for (int i = 0; i < threads; ++i) {
    JIX_INTERP_WORK &r = recs[i];
    // Records share the input pointers but have their own range and output position.
    r = w;
    r.loc_start[axis] = i * slice;
    r.loc_end[axis] = r.loc_start[axis] + slice;
    r.out = static_cast<UCHAR *>(w.out) + i * slice * step;
  }
  // The last record absorbs the difference: 23 indices in 4 slices of 5 leave it 5 + 3 = 8. Slices
  // of 6 overshoot by one, so it is shortened to 5.
  recs[threads - 1].loc_end[axis] += axis_count - threads * slice;
  tpool_for_each(threads, [&](int i) { kernel(&recs[i]); });
  return result;
}
