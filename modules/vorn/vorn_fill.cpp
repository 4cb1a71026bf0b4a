// Pattern fill of 8-bit and 24-bit images, and one row of an area-weighted
// resize.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn_module.hpp"

namespace jixvorn {

namespace {

// Paints images by replacing each source pixel with a small pattern of offsets chosen by its
// value, and computes one output row of an image shrunk by weighted averaging. Both fills check
// their arguments in fill_tables(), clear the target and then let spread() write it, once for
// 8-bit output and once per colour plane for 24-bit. The resize entry point checks sizes and type,
// then hands a Resize record to the resize_row() instance for the source's element type, which
// builds the column weights anew for each output element in the caller's scratch array.
struct FillTables {
  const UCHAR *source;
  const int32_t *codes, *offsets, *counts;
  int64_t n;
};

// Checks arguments 1 and 3 to 7, common to both fills; target_factor is the
// number of planes of argument 2.
FillTables fill_tables(JIX_VPTR argv[], int64_t planes, UCHAR **target) {
  FillTables t{};
  t.n = static_cast<int64_t>(long_arg(argv[6])) * long_arg(argv[5]);
  // A negative product counts as an empty image, so the size checks below never see a negative
  // length.
  int64_t n = std::max<int64_t>(t.n, 0);
  t.source = array_of<UCHAR>(argv[0], 1, JIX_TYP_BYTE, n, "n");
  *target = array_of<UCHAR>(argv[1], 2, JIX_TYP_BYTE, planes * n, planes == 1 ? "n" : "3*n");
  t.codes = array_of<int32_t>(argv[2], 3, JIX_TYP_LONG, 256, "256");
  int32_t largest = 0;
  // The largest code decides how long the two pattern tables must be, so codes has to be checked
  // and read first. It starts at 0, so negative codes ask for no table space.
  for (int v = 0; v < 256; ++v) largest = std::max(largest, t.codes[v]);
  t.offsets = array_of<int32_t>(argv[3], 4, JIX_TYP_LONG, 9 * int64_t{largest}, "9*(largest code)");
  t.counts = array_of<int32_t>(argv[4], 5, JIX_TYP_LONG, largest, "(largest code)");
  return t;
}

// Spreads each pixel's value (through map) over its code's pattern into
// target. Targets outside the image are skipped; a count is limited to the
// nine offsets its code owns.
template <class Map> void spread(const FillTables &t, UCHAR *target, Map map) {
  const int64_t n = t.n;
  for (int64_t i = 0; i < n; ++i) {
    UCHAR v = t.source[i];
    int32_t c = t.codes[v];
    // Code 0 copies the pixel to its own place, a positive code spreads it, and a negative one
    // writes nothing.
    if (c == 0) {
      target[i] = map(v);
    } else if (c > 0) {
      // Codes count from 1 and own nine offsets each, so code 3 uses offsets 18 to 26 and
      // counts[2].
      const int32_t *off = t.offsets + 9 * int64_t{c - 1};
      int32_t count = std::clamp(t.counts[c - 1], 0, 9);
      UCHAR out = map(v);
      for (int32_t j = 0; j < count; ++j) {
        int64_t k = i + off[j];
        // Patterns may overlap, and the pixel that comes later in the source then wins.
        if (k >= 0 && k < n) target[k] = out;
      }
    }
  }
}

}  // namespace

void VORN_ND_FILL_IMAGE_8BIT(int, JIX_VPTR argv[], char *) {
  UCHAR *target = nullptr;
  FillTables t = fill_tables(argv, 1, &target);
  if (t.n <= 0) return;
  // spread() writes only the places its patterns reach; the others must already be zero.
  std::memset(target, 0, static_cast<size_t>(t.n));
  spread(t, target, [](UCHAR v) { return v; });
}

void VORN_ND_FILL_IMAGE_24BIT(int, JIX_VPTR argv[], char *) {
  UCHAR *target = nullptr;
  FillTables t = fill_tables(argv, 3, &target);
  const UCHAR *table[3];
  // These tables are checked even when the image is empty, because the early return comes after
  // them.
  for (int p = 0; p < 3; ++p) table[p] = array_of<UCHAR>(argv[7 + p], 8 + p, JIX_TYP_BYTE, 256, "256");
  if (t.n <= 0) return;
  std::memset(target, 0, static_cast<size_t>(3 * t.n));
  // The planes lie one after another, n bytes each. The same patterns are drawn in each plane and
  // only the colour table differs.
  for (int p = 0; p < 3; ++p) {
    const UCHAR *map = table[p];
    spread(t, target + p * t.n, [map](UCHAR v) { return map[v]; });
  }
}

// ---- VORN_RESIZE_WITH_AGGREGATE --------------------------------------------------

namespace {

// The overloads for the two complex types are preferred to this template, so the remaining types
// convert as a whole.
template <class T> double real_of(const T &x) { return static_cast<double>(x); }
inline double real_of(const JIX_COMPLEX &x) { return x.r; }
inline double real_of(const JIX_DCOMPLEX &x) { return x.r; }
template <class T> double imag_of(const T &) { return 0; }
inline double imag_of(const JIX_COMPLEX &x) { return x.i; }
inline double imag_of(const JIX_DCOMPLEX &x) { return x.i; }

struct Resize {
  double *results, *weights;
  const double *row_weights;
  int32_t C, K, Q, R;
  double F;
};

template <class T, bool Complex> void resize_row(const Resize &z, const T *x) {
  double pos = 0.0;
  double *out = z.results;
  for (int32_t k = 0; k < z.K; ++k) {
    double *w = z.weights;
    for (int32_t q = 0; q < z.Q; ++q) w[q] = 0;
    double f = std::floor(pos);
    // The share of the first column that lies right of pos. With F = 2.5 and k = 1, pos is 2.5, f
    // is 2 and g is 0.5; the weights become 0.5, 1 and 1, and after division by F 0.2, 0.4 and
    // 0.4, which add up to 1.
    double g = 1 - (pos - f);
    w[0] = g;
    int64_t j = 1;
    while (z.F - g > 1) {
      w[j++] = 1;
      g = g + 1;
    }
    w[j] = z.F - g;
    for (int32_t q = 0; q < z.Q; ++q) w[q] /= z.F;
    int32_t t = static_cast<int32_t>(f);
    // The window of Q columns is cut at the end of the row. With C = 5, t = 4 and Q = 4, last is 4
    // and m is 1, so only one column is read.
    int64_t last = std::min<int64_t>(int64_t{t} + z.Q - 1, int64_t{z.C} - 1);
    int64_t m = last - t + 1;
    int64_t first = t < 0 ? -int64_t{t} : 0;  // columns left of the row are not read
    double sum_r = 0, sum_i = 0;
    for (int32_t r = 0; r < z.R; ++r) {
      const int64_t base = int64_t{r} * z.C + t;
      double ar = 0, ai = 0;
      for (int64_t i = first; i < m; ++i) {
        ar += w[i] * real_of(x[base + i]);
        if constexpr (Complex) ai += w[i] * imag_of(x[base + i]);
      }
      // Each source row is summed across the columns first and then scaled by its own weight.
      sum_r += z.row_weights[r] * ar;
      if constexpr (Complex) sum_i += z.row_weights[r] * ai;
    }
    *out++ = sum_r;
    // Complex results are stored as neighbouring pairs of real and imaginary part, hence the 2*K
    // doubles required of argument 2.
    if constexpr (Complex) *out++ = sum_i;
    pos += z.F;
  }
}

}  // namespace

void VORN_RESIZE_WITH_AGGREGATE(int, JIX_VPTR argv[], char *) {
  JIX_MEMINT n_src = 0;
  char *src = nullptr;
  JIX_VarGetData(argv[0], &n_src, &src, 1);
  int type = argv[0]->type;
  switch (type) {
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_LONG:
    case JIX_TYP_FLOAT:
    case JIX_TYP_DOUBLE:
    case JIX_TYP_COMPLEX:
    case JIX_TYP_DCOMPLEX:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    case JIX_TYP_ULONG64: break;
    default: JIX_Message(JIX_M_NAMED_GENERIC, MSG_LONGJMP, "unexpected type");
  }
  Resize z{};
  z.C = long_arg(argv[4]);
  z.K = long_arg(argv[5]);
  z.Q = long_arg(argv[6]);
  z.R = long_arg(argv[7]);
  z.F = double_arg(argv[8]);
  const bool complex = type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX;
  // Negative dimensions count as 0 in the size checks, and widening to 64 bits keeps R*C from
  // overflowing.
  const int64_t K = std::max<int32_t>(z.K, 0), R = std::max<int32_t>(z.R, 0), C = std::max<int32_t>(z.C, 0);
  if (R > 0 && C > 0 && n_src < R * C) fail("Error: Argument 1 must be an array of at least R*C elements.");
  z.results = array_of<double>(argv[1], 2, JIX_TYP_DOUBLE, complex ? 2 * K : K, complex ? "2*K" : "K");
  // Weights are written up to index ceil(F) (at least index 1).
  double top = std::isfinite(z.F) ? std::max(std::ceil(z.F), 1.0) + 1 : (std::isnan(z.F) ? 2.0 : HUGE_VAL);
  // For F = 2.5 the highest weight index is 3, so at least 4 elements are needed, or Q if that is
  // larger, as the first Q are cleared each time.
  double need = std::max<double>(z.Q, top);
  // An infinite F would make the conversion to int64_t undefined, so the size is capped at a huge
  // but representable value.
  if (!(need <= static_cast<double>(INT64_MAX / 2))) need = static_cast<double>(INT64_MAX / 2);
  z.weights = array_of<double>(argv[2], 3, JIX_TYP_DOUBLE, static_cast<int64_t>(need), "max(Q, ceil(F)+1)");
  z.row_weights = array_of<double>(argv[3], 4, JIX_TYP_DOUBLE, R, "R");
  if (z.K <= 0) return;
  switch (type) {
    case JIX_TYP_BYTE: resize_row<UCHAR, false>(z, reinterpret_cast<const UCHAR *>(src)); break;
    case JIX_TYP_INT: resize_row<JIX_INT, false>(z, reinterpret_cast<const JIX_INT *>(src)); break;
    case JIX_TYP_LONG: resize_row<JIX_LONG, false>(z, reinterpret_cast<const JIX_LONG *>(src)); break;
    case JIX_TYP_FLOAT: resize_row<float, false>(z, reinterpret_cast<const float *>(src)); break;
    case JIX_TYP_DOUBLE: resize_row<double, false>(z, reinterpret_cast<const double *>(src)); break;
    case JIX_TYP_COMPLEX: resize_row<JIX_COMPLEX, true>(z, reinterpret_cast<const JIX_COMPLEX *>(src)); break;
    case JIX_TYP_DCOMPLEX: resize_row<JIX_DCOMPLEX, true>(z, reinterpret_cast<const JIX_DCOMPLEX *>(src)); break;
    case JIX_TYP_UINT: resize_row<JIX_UINT, false>(z, reinterpret_cast<const JIX_UINT *>(src)); break;
    case JIX_TYP_ULONG: resize_row<JIX_ULONG, false>(z, reinterpret_cast<const JIX_ULONG *>(src)); break;
    case JIX_TYP_LONG64: resize_row<JIX_LONG64, false>(z, reinterpret_cast<const JIX_LONG64 *>(src)); break;
    case JIX_TYP_ULONG64: resize_row<JIX_ULONG64, false>(z, reinterpret_cast<const JIX_ULONG64 *>(src)); break;
    default: break;
  }
}

}  // namespace jixvorn
