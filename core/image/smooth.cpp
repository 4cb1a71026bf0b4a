// SMOOTH: the width plan, the passes, and the line and plane kernels.
#include "image/smooth.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "compiler/interp/executive.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Lines smoothed between two looks for an interrupt, which stops SMOOTH
// there (the rest of the result is left undefined).
constexpr JIX_MEMINT kInterruptPoll = 256;

using i128 = __int128;
using u128 = unsigned __int128;

// The index that stands for j on a line of length len under the edge-mode
// word (j is at most len - 1 past an end); -1 for the zero rule's outside.
// Words other than wrap, zero and mirror truncate.
JIX_MEMINT edge_index(JIX_MEMINT j, JIX_MEMINT len, int edge) {
  if (j >= 0 && j < len) return j;
  switch (edge) {
    case 2: return j < 0 ? j + len : j - len;
    case 4: return -1;
    case 8: return j < 0 ? -j - 1 : 2 * len - j - 1;
    default: return j < 0 ? 0 : len - 1;
  }
}

// ---- Floating sums ------------------------------------------------------------

// The running sum of a window of one floating part. Under NAN only the
// valid values are summed and counted. Without it every value is in the
// window: the finite ones in s, the others counted by kind; the caller sums
// the window again when the last non-finite value has left (step and
// remove say so), so that it leaves no trace.
struct FSum {
  double s = 0;
  JIX_MEMINT n = 0;
  JIX_MEMINT nans = 0, pos_inf = 0, neg_inf = 0;

  JIX_MEMINT bad() const { return nans + pos_inf + neg_inf; }
  void count(double x, JIX_MEMINT by) {
    if (std::isnan(x))
      nans += by;
    else if (x > 0)
      pos_inf += by;
    else
      neg_inf += by;
  }
  template <class F> void add(F x, bool nan_mode, bool valid) {
    if (nan_mode) {
      if (valid) s += x, ++n;
    } else if (std::isfinite(x)) {
      s += x;
    } else {
      count(x, 1);
    }
  }
  // x entering and y leaving; true when the window must be summed again.
  template <class F> bool step(F x, bool x_valid, F y, bool y_valid, bool nan_mode) {
    if (nan_mode) {
      if (x_valid) s += x, ++n;
      if (y_valid) s -= y, --n;
      return false;
    }
    const JIX_MEMINT before = bad();
    if (!std::isfinite(x)) count(x, 1);
    if (!std::isfinite(y)) count(y, -1);
    if (before == 0 && bad() == 0) s += static_cast<double>(static_cast<F>(x - y));  // the element's precision
    return before > 0 && bad() == 0;
  }
  void merge(const FSum &o) {
    s += o.s;
    n += o.n;
    nans += o.nans;
    pos_inf += o.pos_inf;
    neg_inf += o.neg_inf;
  }
  // Takes o out again; true when the window must be summed again.
  bool remove(const FSum &o) {
    const JIX_MEMINT before = bad();
    s -= o.s;
    n -= o.n;
    nans -= o.nans;
    pos_inf -= o.pos_inf;
    neg_inf -= o.neg_inf;
    return before > 0 && bad() == 0;
  }
  // The mean over size values (without NAN) or over the valid ones.
  double mean(double size, bool nan_mode, double missing) const {
    if (nan_mode) return n == 0 ? missing : s / static_cast<double>(n);
    if (bad()) {
      if (nans || (pos_inf && neg_inf)) return std::numeric_limits<double>::quiet_NaN();
      return pos_inf ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    }
    return s / size;
  }
};

// ---- Line kernels -------------------------------------------------------------

// Integer line of E summed in A; edge 0 copies the ends.
template <class E, class A>
void line_int(const void *src, void *dst, void *buf, JIX_MEMINT len, JIX_MEMINT stride, JIX_MEMINT w, int, double,
              int edge, void *) {
  const E *s = static_cast<const E *>(src);
  E *d = static_cast<E *>(dst);
  E *b = static_cast<E *>(buf);
  for (JIX_MEMINT j = 0; j < len; ++j) b[j] = s[j * stride];
  const JIX_MEMINT n = w / 2;
  const JIX_MEMINT c0 = edge ? 0 : n, c1 = edge ? len - 1 : len - n - 1;
  if (!edge || w == 1)
    for (JIX_MEMINT j = 0; j < len; ++j) d[j * stride] = b[j];
  if (w == 1) return;
  auto val = [&](JIX_MEMINT j) -> A {
    const JIX_MEMINT i = edge_index(j, len, edge);
    return i < 0 ? A(0) : static_cast<A>(b[i]);
  };
  A sum = 0;
  for (JIX_MEMINT j = c0 - n; j <= c0 + n; ++j) sum += val(j);
  for (JIX_MEMINT c = c0; c <= c1; ++c) {
    d[c * stride] = static_cast<E>(sum / static_cast<A>(w));
    if (c < c1) sum = sum + val(c + n + 1) - val(c - n);
  }
}

// Floating line of part type F (a complex line is two of these).
template <class F>
void line_float(const void *src, void *dst, void *buf, JIX_MEMINT len, JIX_MEMINT stride, JIX_MEMINT w, int nan,
                double missing, int edge, void *) {
  const F *s = static_cast<const F *>(src);
  F *d = static_cast<F *>(dst);
  F *b = static_cast<F *>(buf);
  for (JIX_MEMINT j = 0; j < len; ++j) b[j] = s[j * stride];
  const bool nm = nan != 0;
  const JIX_MEMINT n = w / 2;
  const JIX_MEMINT c0 = edge ? 0 : n, c1 = edge ? len - 1 : len - n - 1;
  if (!edge || w == 1)
    for (JIX_MEMINT j = 0; j < len; ++j)
      d[j * stride] = (nm && !std::isfinite(b[j])) ? static_cast<F>(missing) : b[j];
  if (w == 1) return;
  auto val = [&](JIX_MEMINT j) -> F {
    const JIX_MEMINT i = edge_index(j, len, edge);
    return i < 0 ? F(0) : b[i];
  };
  auto window = [&](JIX_MEMINT c) {
    FSum acc;
    for (JIX_MEMINT j = c - n; j <= c + n; ++j) acc.add(val(j), nm, std::isfinite(val(j)));
    return acc;
  };
  FSum acc = window(c0);
  const double size = static_cast<double>(w);
  for (JIX_MEMINT c = c0; c <= c1; ++c) {
    d[c * stride] = static_cast<F>(acc.mean(size, nm, missing));
    if (c == c1) break;
    const F in = val(c + n + 1), out = val(c - n);
    if (acc.step(in, std::isfinite(in), out, std::isfinite(out), nm)) acc = window(c + 1);
  }
}

// A complex line: the real parts, then the imaginary parts, each as a line of
// its own.
template <class F>
void line_complex(const void *src, void *dst, void *buf, JIX_MEMINT len, JIX_MEMINT stride, JIX_MEMINT w, int nan,
                  double missing, int edge, void *spare) {
  const F *s = static_cast<const F *>(src);
  F *d = static_cast<F *>(dst);
  for (int part = 0; part < 2; ++part)
    line_float<F>(s + part, d + part, buf, len, 2 * stride, w, nan, missing, edge, spare);
}

// ---- Plane kernels --------------------------------------------------------

// Integer plane of E summed in A: every element under an edge rule, else the
// centres away from the border band, which is copied. Column sums run down
// the plane, the window sum along each row.
template <class E, class A>
void plane_int(const void *src, void *dst, void *sums, JIX_MEMINT len0, JIX_MEMINT len1, JIX_MEMINT w, JIX_MEMINT *,
               int, double, int edge, void *) {
  const E *s = static_cast<const E *>(src);
  E *d = static_cast<E *>(dst);
  A *col = static_cast<A *>(sums);
  const JIX_MEMINT n = w / 2;
  if (!edge || w == 1) std::memcpy(d, s, static_cast<size_t>(len0 * len1) * sizeof(E));
  if (w == 1) return;
  const JIX_MEMINT y0 = edge ? 0 : n, y1 = edge ? len1 - 1 : len1 - n - 1;
  const JIX_MEMINT x0 = edge ? 0 : n, x1 = edge ? len0 - 1 : len0 - n - 1;
  auto row_val = [&](JIX_MEMINT y, JIX_MEMINT x) -> A {
    const JIX_MEMINT r = edge_index(y, len1, edge);
    return r < 0 ? A(0) : static_cast<A>(s[r * len0 + x]);
  };
  auto col_val = [&](JIX_MEMINT x) -> A {
    const JIX_MEMINT c = edge_index(x, len0, edge);
    return c < 0 ? A(0) : col[c];
  };
  for (JIX_MEMINT x = 0; x < len0; ++x) {
    col[x] = 0;
    for (JIX_MEMINT y = y0 - n; y <= y0 + n; ++y) col[x] += row_val(y, x);
  }
  const A size = static_cast<A>(w * w);
  for (JIX_MEMINT y = y0; y <= y1; ++y) {
    if (y > y0)
      for (JIX_MEMINT x = 0; x < len0; ++x) col[x] = col[x] + row_val(y + n, x) - row_val(y - n - 1, x);
    A win = 0;
    for (JIX_MEMINT x = x0 - n; x <= x0 + n; ++x) win += col_val(x);
    E *row = d + y * len0;
    for (JIX_MEMINT x = x0; x <= x1; ++x) {
      row[x] = static_cast<E>(win / size);
      if (x < x1) win = win + col_val(x + n + 1) - col_val(x - n);
    }
  }
}

// Floating plane without an edge rule, of P parts of type F per element.
// Under NAN an element is valid when all its parts are finite.
template <class F, int P>
void plane_float(const void *src, void *dst, void *sums, JIX_MEMINT len0, JIX_MEMINT len1, JIX_MEMINT w,
                 JIX_MEMINT *, int nan, double missing, int, void *) {
  const F *s = static_cast<const F *>(src);
  F *d = static_cast<F *>(dst);
  FSum *col = static_cast<FSum *>(sums);  // P per column
  const bool nm = nan != 0;
  const JIX_MEMINT n = w / 2;
  auto valid = [&](JIX_MEMINT at) {
    for (int p = 0; p < P; ++p)
      if (!std::isfinite(s[at * P + p])) return false;
    return true;
  };
  auto copy = [&](JIX_MEMINT at) {
    const bool bad = nm && !valid(at);
    for (int p = 0; p < P; ++p) d[at * P + p] = bad ? static_cast<F>(missing) : s[at * P + p];
  };
  if (w == 1) {
    for (JIX_MEMINT at = 0; at < len0 * len1; ++at) copy(at);
    return;
  }
  auto column = [&](JIX_MEMINT x, JIX_MEMINT ytop, int p) {
    FSum c;
    for (JIX_MEMINT y = ytop; y < ytop + w; ++y) {
      const JIX_MEMINT at = y * len0 + x;
      c.add(s[at * P + p], nm, valid(at));
    }
    return c;
  };
  for (JIX_MEMINT x = 0; x < len0; ++x)
    for (int p = 0; p < P; ++p) col[x * P + p] = column(x, 0, p);
  for (JIX_MEMINT y = 0; y < n; ++y)
    for (JIX_MEMINT x = 0; x < len0; ++x) {
      copy(y * len0 + x);
      copy((len1 - 1 - y) * len0 + x);
    }
  const double size = static_cast<double>(w) * static_cast<double>(w);
  for (JIX_MEMINT y = n; y <= len1 - n - 1; ++y) {
    for (JIX_MEMINT x = 0; x < n; ++x) {
      copy(y * len0 + x);
      copy(y * len0 + len0 - 1 - x);
    }
    for (int p = 0; p < P; ++p) {
      auto window = [&](JIX_MEMINT first) {
        FSum win;
        for (JIX_MEMINT x = first; x < first + w - 1; ++x) win.merge(col[x * P + p]);
        return win;
      };
      FSum win = window(0);
      for (JIX_MEMINT x = n; x <= len0 - n - 1; ++x) {
        win.merge(col[(x + n) * P + p]);
        d[(y * len0 + x) * P + p] = static_cast<F>(win.mean(size, nm, missing));
        if (win.remove(col[(x - n) * P + p])) win = window(x - n + 1);
      }
    }
    if (y == len1 - n - 1) break;
    for (JIX_MEMINT x = 0; x < len0; ++x) {
      const JIX_MEMINT in = (y + n + 1) * len0 + x, out = (y - n) * len0 + x;
      const bool in_valid = valid(in), out_valid = valid(out);
      for (int p = 0; p < P; ++p)
        if (col[x * P + p].step(s[in * P + p], in_valid, s[out * P + p], out_valid, nm))
          col[x * P + p] = column(x, y - n + 1, p);
    }
  }
}

// A line kernel that ignores the edge-mode word (the ends are copied).
template <SmoothLineFn Line>
void line_no_edge(const void *src, void *dst, void *buf, JIX_MEMINT len, JIX_MEMINT stride, JIX_MEMINT w, int nan,
                  double missing, int, void *spare) {
  Line(src, dst, buf, len, stride, w, nan, missing, 0, spare);
}

// The line kernels of an element type.
struct LineKernels {
  SmoothLineFn plain, edge;
};
template <SmoothLineFn Line> constexpr LineKernels kLinePair{line_no_edge<Line>, Line};
template <class E, class A> constexpr LineKernels kIntLines = kLinePair<line_int<E, A>>;

const LineKernels kLines[16] = {
    {nullptr, nullptr},
    kIntLines<UCHAR, JIX_LONG64>,
    kIntLines<int16_t, JIX_LONG64>,
    kIntLines<JIX_LONG, JIX_LONG64>,
    kLinePair<line_float<float>>,
    kLinePair<line_float<double>>,
    kLinePair<line_complex<float>>,
    {nullptr, nullptr},
    {nullptr, nullptr},
    kLinePair<line_complex<double>>,
    {nullptr, nullptr},
    {nullptr, nullptr},
    kIntLines<uint16_t, JIX_LONG64>,
    kIntLines<JIX_ULONG, JIX_LONG64>,
    kIntLines<JIX_LONG64, i128>,
    kIntLines<JIX_ULONG64, u128>,
};

// Floating planes under an edge rule: the rows, then the columns in place,
// each as a line.
template <int Type>
void plane_separable(const void *src, void *dst, void *buf, JIX_MEMINT len0, JIX_MEMINT len1, JIX_MEMINT w,
                     JIX_MEMINT *, int nan, double missing, int edge, void *spare) {
  const SmoothLineFn line = kLines[Type].edge;
  const JIX_MEMINT esize = JIX_TypeSizeFunc(Type);
  const UCHAR *s = static_cast<const UCHAR *>(src);
  UCHAR *d = static_cast<UCHAR *>(dst);
  for (JIX_MEMINT y = 0; y < len1; ++y)
    line(s + y * len0 * esize, d + y * len0 * esize, buf, len0, 1, w, nan, missing, edge, spare);
  for (JIX_MEMINT x = 0; x < len0; ++x)
    line(d + x * esize, d + x * esize, buf, len1, len0, w, nan, missing, edge, spare);
}

// The plane kernels of an element type: no edge rule, truncate, other rules.
struct PlaneKernels {
  SmoothPlaneFn plain, truncate, other;
};
template <class E, class A> constexpr PlaneKernels kIntPlanes{plane_int<E, A>, plane_int<E, A>, plane_int<E, A>};
template <class F, int P, int Type>
constexpr PlaneKernels kFloatPlanes{plane_float<F, P>, plane_separable<Type>, plane_separable<Type>};

const PlaneKernels kPlanes[16] = {
    {nullptr, nullptr, nullptr},
    kIntPlanes<UCHAR, JIX_LONG64>,
    kIntPlanes<int16_t, JIX_LONG64>,
    kIntPlanes<JIX_LONG, JIX_LONG64>,
    kFloatPlanes<float, 1, JIX_TYP_FLOAT>,
    kFloatPlanes<double, 1, JIX_TYP_DOUBLE>,
    kFloatPlanes<float, 2, JIX_TYP_COMPLEX>,
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    kFloatPlanes<double, 2, JIX_TYP_DCOMPLEX>,
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    kIntPlanes<uint16_t, JIX_LONG64>,
    kIntPlanes<JIX_ULONG, JIX_LONG64>,
    kIntPlanes<JIX_LONG64, i128>,
    kIntPlanes<JIX_ULONG64, u128>,
};

bool is_floating(int type) {
  return type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE || type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX;
}

const JIX_KW_ITEM kSmoothKw[] = {
    {"EDGE_MIRROR", JIX_TYP_LONG, 1, JIX_KW_VALUE | 8, nullptr, JIX_KW_OFFSET(JIX_SMOOTH_KW, edge)},
    {"EDGE_TRUNCATE", JIX_TYP_LONG, 1, JIX_KW_VALUE | JIX_KW_ZERO | 1, nullptr, JIX_KW_OFFSET(JIX_SMOOTH_KW, edge)},
    {"EDGE_WRAP", JIX_TYP_LONG, 1, JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(JIX_SMOOTH_KW, edge)},
    {"EDGE_ZERO", JIX_TYP_LONG, 1, JIX_KW_VALUE | 4, nullptr, JIX_KW_OFFSET(JIX_SMOOTH_KW, edge)},
    {"MISSING", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(JIX_SMOOTH_KW, missing_given),
     JIX_KW_OFFSET(JIX_SMOOTH_KW, missing)},
    {"NAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(JIX_SMOOTH_KW, nan)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

}  // namespace

SmoothLineFn JIX_SmoothLine(int type) { return type >= 0 && type < 16 ? kLines[type].plain : nullptr; }
SmoothLineFn JIX_SmoothLineEdge(int type) { return type >= 0 && type < 16 ? kLines[type].edge : nullptr; }
SmoothPlaneFn JIX_SmoothPlane(int type) { return type >= 0 && type < 16 ? kPlanes[type].plain : nullptr; }
SmoothPlaneFn JIX_SmoothPlaneTruncate(int type) { return type >= 0 && type < 16 ? kPlanes[type].truncate : nullptr; }
SmoothPlaneFn JIX_SmoothPlaneEdge(int type) { return type >= 0 && type < 16 ? kPlanes[type].other : nullptr; }
SmoothPlaneFn JIX_SmoothPlaneSeparable(int type) { return is_floating(type) ? kPlanes[type].truncate : nullptr; }

JIX_VPTR fn_smooth(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<JIX_SMOOTH_KW> k;
  JIX_SMOOTH_KW &kw = k.kw;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, kSmoothKw, plain, 1, &kw);
  JIX_VPTR array = plain[0];
  JIX_VPTR width = plain[1];
  JIX_VarEnsureSimple(array);
  if (!(array->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(array, MSG_LONGJMP);
  if (array->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(array, MSG_LONGJMP);
  const double missing = kw.missing_given ? kw.missing : JIX_SysvValuesGetDouble(1);
  const int type = array->type;
  const int nan = is_floating(type) ? kw.nan : 0;

  nrdrv::Temps temps;
  JIX_VPTR result = temps.own(JIX_Gettmp());
  result->type = array->type;

  const JIX_ARRAY *a = array->value.arr;
  const int nd = a->n_dim;
  JIX_VPTR wconv = width->type == JIX_TYP_LONG64 ? width : temps.own(JIX_VarTypeConvert(width, JIX_TYP_LONG64));
  JIX_MEMINT c = 0;
  char *wdata = nullptr;
  JIX_VarGetData(wconv, &c, &wdata, 1);
  if ((wconv->flags & JIX_VAR_ARRAY) && c != nd)
    JIX_Message(JIX_M_COUNT_MISMATCH, MSG_LONGJMP, "Array dimensions", "Width dimensions");
  const auto *wv = reinterpret_cast<const JIX_LONG64 *>(wdata);
  JIX_MEMINT widths[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < nd; ++i) {
    JIX_LONG64 w = (c == 1 ? wv[0] : wv[i]) | 1;
    if (c == 1 && a->dim[i] == 1) w = 1;
    if (w < 1 || w > a->dim[i]) JIX_MessageVarError(JIX_M_SMOOTH_BADWIDTH, width, MSG_LONGJMP);
    widths[i] = w;
  }
  if (wconv != width) temps.drop(wconv);

  JIX_MakeArray(nd, const_cast<JIX_MEMINT *>(a->dim), result, a->elt_len);
  JIX_MEMINT kl[JIX_MAX_ARRAY_DIM], wk[JIX_MAX_ARRAY_DIM];
  int m = 0;
  JIX_MEMINT longest = 1;
  for (int i = 0; i < nd; ++i)
    if (a->dim[i] > 1) {
      kl[m] = a->dim[i];
      wk[m] = widths[i];
      longest = std::max(longest, a->dim[i]);
      ++m;
    }
  const bool planes = m >= 2 && wk[0] == wk[1];
  JIX_VPTR v1 = nullptr, v2 = nullptr;
  void *line_buf = JIX_GetScratch(&v1, longest, 16);
  temps.own(v1);
  void *sums = nullptr;
  if (planes) {
    sums = JIX_GetScratch(&v2, std::max(kl[0], kl[1]), kSmoothSumBytes);
    temps.own(v2);
  }

  const JIX_MEMINT esize = a->elt_len;
  const JIX_MEMINT total = a->n_elts;
  const UCHAR *src = a->data;
  UCHAR *dst = result->value.arr->data;
  const SmoothLineFn line = kw.edge ? JIX_SmoothLineEdge(type) : JIX_SmoothLine(type);
  int next;
  if (planes) {
    const SmoothPlaneFn plane = kw.edge == 0   ? JIX_SmoothPlane(type)
                                : kw.edge == 1 ? JIX_SmoothPlaneTruncate(type)
                                               : JIX_SmoothPlaneEdge(type);
    const JIX_MEMINT size = kl[0] * kl[1];
    for (JIX_MEMINT p = 0; p < total / size && !interrupt_pending(); ++p)
      plane(src + p * size * esize, dst + p * size * esize, sums, kl[0], kl[1], wk[0], nullptr, nan, missing,
            kw.edge, line_buf);
    next = 2;
  } else {
    const JIX_MEMINT len = m ? kl[0] : 1, w = m ? wk[0] : 1;
    for (JIX_MEMINT j = 0; j < total / len; ++j) {
      if (j % kInterruptPoll == 0 && interrupt_pending()) break;
      line(src + j * len * esize, dst + j * len * esize, line_buf, len, 1, w, nan, missing, kw.edge, nullptr);
    }
    next = 1;
  }
  JIX_MEMINT inner = 1;
  for (int i = 0; i < next && i < m; ++i) inner *= kl[i];
  for (int k2 = next; k2 < m; ++k2) {
    const JIX_MEMINT len = kl[k2];
    const JIX_MEMINT outer = total / (inner * len);
    for (JIX_MEMINT q = 0; q < outer * inner; ++q) {
      if (q % kInterruptPoll == 0 && interrupt_pending()) break;
      const JIX_MEMINT o = q / inner, i = q % inner;
      UCHAR *at = dst + (o * inner * len + i) * esize;
      line(at, at, line_buf, len, inner, wk[k2], nan, missing, kw.edge, nullptr);
    }
    inner *= len;
  }
  return temps.release(result);
}

}  // namespace jix
