// CONVOL against the references of convol_reference.py (every type, edge
// mode and CENTER setting), the sums of the unsigned types near their tops,
// the per-point rules of NAN, INVALID and NORMALIZE, and the split over the
// thread pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "image/convol.hpp"
#include "image/image_values.hpp"
#include "support/call.hpp"

namespace {

using imagetest::is_complex;
using imagetest::is_float;
using imagetest::kInf;
using imagetest::kNaN;
using imagetest::LD;
using imagetest::make;
using imagetest::same;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// One row of the table included below, which needs this type declared first. The spans only view
// their arrays, which have to outlive the row. edge is a keyword name or an empty string for no
// edge mode, and only the first n_dims entries of dims and kdims count.
struct ConvolCase {
  int type;
  const char *edge;
  int center;
  int n_dims;
  JIX_MEMINT dims[2], kdims[2];
  std::span<const LD> kernel;
  double scale, bias;
  std::span<const LD> data, expected;
};
#include "image/convol_reference_table.inc"

// The kernel keeps the array's type when is_float holds; 64-bit integers take LONG64 and the other
// types LONG. Unsigned arrays thus get a signed kernel, which allows the negative weights used
// below.
int kernel_type(int type) {
  if (is_float(type)) return type;
  return type == JIX_TYP_LONG64 || type == JIX_TYP_ULONG64 ? JIX_TYP_LONG64 : JIX_TYP_LONG;
}

// The largest difference allowed between a result and its double reference.
LD tolerance(int type) {
  // Single precision is tested first, because the is_float line would give it the tighter bound.
  // Integer results must match exactly.
  if (type == JIX_TYP_FLOAT || type == JIX_TYP_COMPLEX) return 1e-5L;
  if (is_float(type)) return 1e-12L;
  return 0;
}

TEST(Convol, MatchesTheReferenceForEveryTypeEdgeModeAndCentring) {
  for (const ConvolCase &c : kConvolCases) {
    Call call("CONVOL");
    const int kt = kernel_type(c.type);
    call.arg(make(call, c.type, {c.dims, c.dims + c.n_dims}, {c.data.begin(), c.data.end()}));
    call.arg(make(call, kt, {c.kdims, c.kdims + c.n_dims}, {c.kernel.begin(), c.kernel.end()}));
    JIX_VPTR scale = nullptr, bias = nullptr;
    if (is_float(c.type)) {
      scale = JIX_GettmpDouble(c.scale);
      bias = JIX_GettmpDouble(c.bias);
    } else {
      scale = JIX_GettmpLong(static_cast<JIX_LONG>(c.scale));
      bias = JIX_GettmpLong(static_cast<JIX_LONG>(c.bias));
    }
    call.arg(call.own(scale)).kw("BIAS", call.own(bias)).kw("CENTER", call.own(JIX_GettmpLong(c.center)));
    if (*c.edge) call.kw(c.edge, call.own(JIX_GettmpLong(1)));
    JIX_VPTR r = call.fun(jix::fn_convol);
    ASSERT_EQ(r->type, c.type);
    const std::vector<LD> got = values(r);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(same(got[i], c.expected[i], tolerance(c.type)))
          << "type " << c.type << " " << (*c.edge ? c.edge : "no edge") << " center " << c.center << " dims "
          << c.n_dims << " element " << i << ": " << static_cast<double>(got[i]) << " want "
          << static_cast<double>(c.expected[i]);
  }
}

// Runs CONVOL(array, kernel [, scale]) with the keywords given as {name, value}.
struct ConvolRun {
  // The methods append positional arguments in the order they are called, so arr comes first, then
  // ker, then scalar for the scale. Each returns the object, so a case reads as one chain and go()
  // runs CONVOL.
  Call call{"CONVOL"};
  JIX_VPTR result = nullptr;
  ConvolRun &arr(int type, std::vector<JIX_MEMINT> dims, const std::vector<LD> &v) {
    call.arg(make(call, type, dims, v));
    return *this;
  }
  ConvolRun &ker(int type, const std::vector<LD> &v) {
    // The kernel is one-dimensional. For a complex type v holds real and imaginary parts in turn,
    // so six values make three elements.
    call.arg(make(call, type, {static_cast<JIX_MEMINT>(v.size() / (is_complex(type) ? 2 : 1))}, v));
    return *this;
  }
  ConvolRun &scalar(JIX_VPTR v) {
    call.arg(call.own(v));
    return *this;
  }
  ConvolRun &kw(const char *name, JIX_VPTR v) {
    call.kw(name, call.own(v));
    return *this;
  }
  std::vector<LD> go() {
    result = call.fun(jix::fn_convol);
    return values(result);
  }
};

TEST(Convol, UnsignedSumsAreTakenUnsignedAndStored) {
  // A scale of 0 leaves the argument out. Three elements under a three-wide kernel have one
  // interior point, so the first and last results are the edge fill of 0.
  struct Case {
    const char *what;
    int type;
    std::vector<LD> data, kernel;
    LD scale;
    std::vector<LD> want;
  };
  // long double keeps 2^64 - 1 exact where its mantissa has 64 bits; a double would round it to
  // 2^64.
  const LD top32 = 4294967295.0L, top64 = 18446744073709551615.0L;
  // UINT treats its two ends differently: {10, 5, 0} with {1, -3, 1} sums to -5 and keeps the low
  // 16 bits, 65531, whereas 105000 is cut to 65535. A sum of -80000 stores -80000 + 2 * 65536 =
  // 51072. The means near the top need a wider sum: 65535 + 65534 + 65533 is 196602 before the
  // division by 3.
  const Case cases[] = {
      {"UINT sum of -1 stores 65535", JIX_TYP_UINT, {0, 1, 0}, {0, -1, 0}, 0, {0, 65535, 0}},
      {"UINT sum of -5 stores 65531", JIX_TYP_UINT, {0, 5, 0}, {0, -1, 0}, 0, {0, 65531, 0}},
      {"UINT negative sum keeps its low 16 bits", JIX_TYP_UINT, {10, 5, 0}, {1, -3, 1}, 0, {0, 65531, 0}},
      {"UINT negative quotient", JIX_TYP_UINT, {0, 5, 0}, {0, -1, 0}, 2, {0, 65534, 0}},
      {"UINT sum below -65536", JIX_TYP_UINT, {0, 40000, 0}, {0, -2, 0}, 0, {0, 51072, 0}},
      {"UINT sum above the top stores 65535", JIX_TYP_UINT, {35000, 35000, 35000}, {1, 1, 1}, 0, {0, 65535, 0}},
      {"UINT mean near the top", JIX_TYP_UINT, {65535, 65534, 65533}, {1, 1, 1}, 3, {0, 65534, 0}},
      {"ULONG mean near the top", JIX_TYP_ULONG, {top32, top32 - 1, top32 - 2}, {1, 1, 1}, 3, {0, top32 - 1, 0}},
      {"ULONG with a negative weight", JIX_TYP_ULONG, {top32, 4000000000.0L, 1}, {1, -1, 2}, 2, {0, 147483648, 0}},
      {"ULONG negative sum keeps its low 32 bits", JIX_TYP_ULONG, {0, 5, 0}, {0, -1, 0}, 0, {0, top32 - 4, 0}},
      {"ULONG64 negative sum keeps its low 64 bits", JIX_TYP_ULONG64, {0, 5, 0}, {0, -1, 0}, 2, {0, top64 - 1, 0}},
      {"BYTE clamps below", JIX_TYP_BYTE, {0, 5, 0}, {0, -1, 0}, 0, {0, 0, 0}},
      {"ULONG64 mean near the top", JIX_TYP_ULONG64, {top64, top64 - 1, top64 - 2}, {1, 1, 1}, 3, {0, top64 - 1, 0}},
      {"ULONG64 difference of tops", JIX_TYP_ULONG64, {top64, 7, top64 - 4}, {-1, 0, 1}, 0, {0, top64 - 3, 0}},
      {"LONG mean near the top",
       JIX_TYP_LONG,
       {2147483647, 2147483646, 2147483645},
       {1, 1, 1},
       3,
       {0, 2147483646, 0}},
      {"INT clamps below", JIX_TYP_INT, {-30000, -30000, -30000}, {1, 1, 1}, 0, {0, -32768, 0}},
      {"BYTE clamps above", JIX_TYP_BYTE, {200, 200, 200}, {1, 1, 1}, 0, {0, 255, 0}},
  };
  for (const Case &c : cases) {
    ConvolRun run;
    run.arr(c.type, {3}, c.data).ker(kernel_type(c.type), c.kernel);
    if (c.scale != 0) run.scalar(JIX_GettmpLong(static_cast<JIX_LONG>(c.scale)));
    EXPECT_EQ(run.go(), c.want) << c.what;
  }
}

// Without an edge keyword the edge points hold the bias cut to the
// element's low bits; the interior points are stored with the type's clamp.
TEST(Convol, FillValueIsTheBiasCutToTheElement) {
  // The bias is treated in two ways within one result. For BYTE and 300 the edges hold 300 - 256 =
  // 44, while the first interior point is 1 + 2 + 3 + 300 = 306 and clamps to 255. For UINT and -7
  // the edges hold 65536 - 7 = 65529, and the interior sums -1 and 2 store 65535 and 2.
  struct Case {
    const char *what;
    int type;
    JIX_LONG bias;
    std::vector<LD> want;
  };
  const Case cases[] = {
      {"BYTE 300: 44 at the edges, clamped inside", JIX_TYP_BYTE, 300, {44, 255, 255, 44}},
      {"BYTE -1", JIX_TYP_BYTE, -1, {255, 5, 8, 255}},
      {"INT 40000", JIX_TYP_INT, 40000, {-25536, 32767, 32767, -25536}},
      {"UINT -5: the sums 1 and 4 inside", JIX_TYP_UINT, -5, {65531, 1, 4, 65531}},
      {"UINT -7: a negative interior too", JIX_TYP_UINT, -7, {65529, 65535, 2, 65529}},
      {"UINT 70000", JIX_TYP_UINT, 70000, {4464, 65535, 65535, 4464}},
      {"ULONG -1", JIX_TYP_ULONG, -1, {4294967295.0L, 5, 8, 4294967295.0L}},
  };
  for (const Case &c : cases) {
    ConvolRun run;
    run.arr(c.type, {4}, {1, 2, 3, 4}).ker(JIX_TYP_LONG, {1, 1, 1}).kw("BIAS", JIX_GettmpLong(c.bias));
    EXPECT_EQ(run.go(), c.want) << c.what;
  }
  ConvolRun wide;
  wide.arr(JIX_TYP_ULONG64, {3}, {1, 2, 3}).ker(JIX_TYP_LONG64, {1, 1, 1}).kw("BIAS", JIX_GettmpLong64(-2));
  EXPECT_EQ(wide.go(), (std::vector<LD>{18446744073709551614.0L, 4, 18446744073709551614.0L}));
  ConvolRun real;
  real.arr(JIX_TYP_DOUBLE, {3}, {1, 2, 3}).ker(JIX_TYP_DOUBLE, {1, 1, 1}).kw("BIAS", JIX_GettmpDouble(-0.25));
  EXPECT_EQ(real.go(), (std::vector<LD>{-0.25, 5.75, -0.25}));
}

// UINT under every edge mode and under NORMALIZE, CENTER=0 and BIAS, against
// the sum formed here point by point: a negative sum keeps its low 16 bits,
// a sum above 65535 stores 65535.
TEST(Convol, UintEdgeModesAndKeywordsMatchADirectSum) {
  const std::vector<LD> data = {3, 65535, 0, 40000, 7, 1, 65000, 2};
  // The even width makes the centred window lopsided, from p - 2 to p + 1. Over 8 elements the
  // interior is then points 2 to 6, and without centring points 3 to 7.
  const std::vector<LD> kernel = {-2, 1, 0, -1};
  const JIX_MEMINT d = static_cast<JIX_MEMINT>(data.size()), w = static_cast<JIX_MEMINT>(kernel.size());
  struct Case {
    const char *edge;  // nullptr: none
    int center;
    bool normalize;
    JIX_LONG bias;
  };
  const Case cases[] = {{nullptr, 1, false, 0},        {"EDGE_TRUNCATE", 1, false, 0}, {"EDGE_WRAP", 1, false, 0},
                        {"EDGE_MIRROR", 1, false, 0},  {"EDGE_ZERO", 1, false, 0},     {"EDGE_ZERO", 0, false, 0},
                        {"EDGE_MIRROR", 0, false, -3}, {nullptr, 0, false, 9},         {"EDGE_WRAP", 1, true, 0},
                        {"EDGE_TRUNCATE", 0, true, 0}};
  for (const Case &c : cases) {
    ConvolRun run;
    run.arr(JIX_TYP_UINT, {d}, data).ker(JIX_TYP_LONG, kernel).kw("CENTER", JIX_GettmpLong(c.center));
    if (c.edge) run.kw(c.edge, JIX_GettmpLong(1));
    if (c.normalize) run.kw("NORMALIZE", JIX_GettmpLong(1));
    if (c.bias) run.kw("BIAS", JIX_GettmpLong(c.bias));
    // NORMALIZE: the scale is the sum of the magnitudes, the bias the
    // negative weights' share of 65535 over it.
    JIX_LONG64 scale = 0, bias = c.bias;
    // These weights give a scale of 2 + 1 + 0 + 1 = 4 and a share of (2 + 1) * 65535 = 196605, so
    // the bias is 196605 / 4 = 49151 in integer division.
    if (c.normalize) {
      JIX_LONG64 share = 0;
      for (LD k : kernel) {
        scale += static_cast<JIX_LONG64>(std::fabs(static_cast<double>(k)));
        if (k < 0) share += static_cast<JIX_LONG64>(-k) * 65535;
      }
      bias = share / scale;
    }
    const JIX_MEMINT half = c.center ? w / 2 : 0;
    std::vector<LD> want;
    for (JIX_MEMINT p = 0; p < d; ++p) {
      const bool interior = c.center ? (p >= w / 2 && p < d - (w - 1) / 2) : p >= w - 1;
      // Without an edge mode such points take the fill value. This also protects the string built
      // from c.edge below: an interior window stays inside the array, so a null edge does not get
      // that far.
      if (!interior && !c.edge) {
        want.push_back(static_cast<uint16_t>(bias));
        continue;
      }
      JIX_LONG64 sum = 0;
      for (JIX_MEMINT k = 0; k < w; ++k) {
        JIX_MEMINT i = c.center ? p + k - half : p - k;
        bool outside = false;
        if (i < 0 || i >= d) {
          const std::string e = c.edge;
          // One reflection or one wrap is enough because the kernel is shorter than the data. For
          // d = 8, index -2 becomes 0 by truncation, 1 by mirroring, which repeats the border
          // element, and 6 by wrapping; index 8 becomes 7, 7 and 0.
          if (e == "EDGE_ZERO")
            outside = true;
          else if (e == "EDGE_TRUNCATE")
            i = i < 0 ? 0 : d - 1;
          else if (e == "EDGE_MIRROR")
            i = i < 0 ? -i - 1 : 2 * d - i - 1;
          else
            i = i < 0 ? i + d : i - d;
        }
        if (!outside) sum += static_cast<JIX_LONG64>(kernel[k]) * static_cast<JIX_LONG64>(data[i]);
      }
      if (scale) sum /= scale;  // truncates toward zero
      sum += bias;
      // A large sum clamps and a negative one wraps. At p = 0 under EDGE_TRUNCATE with centring
      // the elements are 3, 3, 3 and 65535, the sum is -6 + 3 + 0 - 65535 = -65538, and its low 16
      // bits are 65534.
      want.push_back(sum > 65535 ? 65535 : static_cast<uint16_t>(sum));
    }
    EXPECT_EQ(run.go(), want) << (c.edge ? c.edge : "no edge") << " CENTER=" << c.center
                              << (c.normalize ? " NORMALIZE" : "") << " BIAS=" << c.bias;
  }
}

TEST(Convol, NanAndInvalidLeaveTheirElementsOut) {
  struct Case {
    const char *what;
    std::vector<LD> data;
    std::vector<const char *> keywords;  // each set to 1
    std::vector<LD> kernel;
    std::vector<LD> want;
  };
  const std::vector<LD> one_nan = {1, kNaN, 3, 4, 5};
  // At element 2 the NaN drops out and leaves 3 + 4 = 7, which NORMALIZE divides by the remaining
  // weight of 2 to give 3.5. At element 0 truncation repeats the 1 and gives (1 + 1) / 2 = 1,
  // while EDGE_ZERO counts the outside weight without a value and gives 1 / 2 = 0.5. In the last
  // row nothing drops out, and 0 * NaN is NaN.
  const Case cases[] = {
      {"without NAN the windows holding the NaN are NaN", one_nan, {}, {1, 1, 1}, {0, kNaN, kNaN, 12, 0}},
      {"NAN uses the other weights", one_nan, {"NAN"}, {1, 1, 1}, {0, 4, 7, 12, 0}},
      {"NAN with NORMALIZE renormalises", one_nan, {"NAN", "NORMALIZE"}, {1, 1, 1}, {0, 2, 3.5, 4, 0}},
      {"NAN and EDGE_TRUNCATE",
       one_nan,
       {"NAN", "EDGE_TRUNCATE", "NORMALIZE"},
       {1, 1, 1},
       {1, 2, 3.5, 4, 14.0L / 3}},
      {"EDGE_ZERO outside weights still count under NORMALIZE",
       one_nan,
       {"NAN", "EDGE_ZERO", "NORMALIZE"},
       {1, 1, 1},
       {0.5, 2, 3.5, 4, 3}},
      {"a NaN under a zero weight on the edge multiplies it, as in the interior",
       {kNaN, 2, 3, 4, 5},
       {"EDGE_WRAP"},
       {1, 0, 1},
       {kNaN, kNaN, 6, 8, kNaN}},
  };
  for (const Case &c : cases) {
    ConvolRun run;
    run.arr(JIX_TYP_DOUBLE, {5}, c.data).ker(JIX_TYP_DOUBLE, c.kernel);
    for (const char *k : c.keywords) run.kw(k, JIX_GettmpLong(1));
    const std::vector<LD> got = run.go();
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(same(got[i], c.want[i], 1e-15L))
          << c.what << " element " << i << ": " << static_cast<double>(got[i]);
  }
  // A window with no finite element takes MISSING.
  ConvolRun all_bad;
  all_bad.arr(JIX_TYP_FLOAT, {4}, {kNaN, kInf, -kInf, 1})
      .ker(JIX_TYP_FLOAT, {1, 1, 1})
      .kw("NAN", JIX_GettmpLong(1))
      .kw("MISSING", JIX_GettmpDouble(-9));
  // NAN leaves out infinities as well: element 1 sees NaN, +Inf and -Inf and takes -9, while
  // element 2 still has the 1. The edge points stay at 0 and do not take MISSING.
  EXPECT_EQ(all_bad.go(), (std::vector<LD>{0, -9, 1, 0}));
  // INVALID on LONG data.
  ConvolRun inv;
  inv.arr(JIX_TYP_LONG, {6}, {0, 0, 0, 6, 0, 3})
      .ker(JIX_TYP_LONG, {1, 1, 1})
      .kw("INVALID", JIX_GettmpLong(0))
      .kw("MISSING", JIX_GettmpLong(-1));
  EXPECT_EQ(inv.go(), (std::vector<LD>{0, -1, 6, 6, 9, 0}));
  // NAN is ignored for integer data.
  ConvolRun ints;
  ints.arr(JIX_TYP_INT, {3}, {1, 2, 3}).ker(JIX_TYP_LONG, {1, 1, 1}).kw("NAN", JIX_GettmpLong(1));
  EXPECT_EQ(ints.go(), (std::vector<LD>{0, 6, 0}));
}

// CONVOL by its definition, point by point, in the element type's own
// arithmetic: every kernel element in storage order, zero weights too, each
// index past a border mapped by the edge mode, NAN and INVALID leaving their
// elements out, NORMALIZE renormalising by the weights of the point.
struct Definition {
  // kdims may be shorter than dims; the dimensions it lacks count as 1. invalid matters only with
  // has_invalid set, and without missing_given a window with no valid element yields NaN.
  std::vector<JIX_MEMINT> dims, kdims;
  int edge = 0;  // the edge-mode word: 0, 1 truncate, 2 wrap, 4 zero, 8 mirror
  bool center = true, nan = false, normalize = false, has_invalid = false;
  double invalid = 0, missing = 0;
  bool missing_given = false;
};

// T is the element type, so sums are formed in its precision. The results are later compared with
// tolerance 0, which makes the order of the additions part of the definition.
template <class T>
std::vector<LD> by_definition(const Definition &d, const std::vector<LD> &data, const std::vector<LD> &kernel) {
  const size_t nd = d.dims.size();
  JIX_MEMINT n = 1, nk = 1;
  for (JIX_MEMINT v : d.dims) n *= v;
  for (JIX_MEMINT v : d.kdims) nk *= v;
  // Testing elements changes NORMALIZE: with it, the scale is gathered point by point from the
  // weights that count there; without it, the whole kernel gives one scale.
  const bool tested = d.nan || d.has_invalid;
  const T missing = d.missing_given ? static_cast<T>(d.missing) : std::numeric_limits<T>::quiet_NaN();
  std::vector<LD> out;
  for (JIX_MEMINT p = 0; p < n; ++p) {
    std::vector<JIX_MEMINT> at(nd);
    bool interior = true;
    // Splits the linear index into coordinates, the first dimension running fastest: for dims {5,
    // 4}, p = 7 gives {2, 1}.
    for (size_t j = 0, rest = static_cast<size_t>(p); j < nd; ++j) {
      at[j] = static_cast<JIX_MEMINT>(rest % static_cast<size_t>(d.dims[j]));
      rest /= static_cast<size_t>(d.dims[j]);
      const JIX_MEMINT w = j < d.kdims.size() ? d.kdims[j] : 1;
      // A width of 4 over 7 elements gives points 2 to 5 when centred and 3 to 6 otherwise. One
      // coordinate out of range makes the whole point an edge point.
      const JIX_MEMINT lo = d.center ? w / 2 : w - 1, hi = d.center ? d.dims[j] - (w - 1) / 2 : d.dims[j];
      if (at[j] < lo || at[j] >= hi) interior = false;
    }
    if (!interior && d.edge == 0) {
      out.push_back(0);
      continue;
    }
    T sum = 0, scale = 0;
    bool any = false;
    for (JIX_MEMINT e = 0; e < nk; ++e) {
      JIX_MEMINT src = 0, stride = 1;
      bool outside = false;
      for (size_t j = 0, rest = static_cast<size_t>(e); j < nd; ++j) {
        const JIX_MEMINT w = j < d.kdims.size() ? d.kdims[j] : 1;
        const auto k = static_cast<JIX_MEMINT>(rest % static_cast<size_t>(w));
        rest /= static_cast<size_t>(w);
        JIX_MEMINT i = d.center ? at[j] + k - w / 2 : at[j] - k;
        const JIX_MEMINT m = d.dims[j];
        if (i < 0 || i >= m) {
          if (d.edge == 4)
            outside = true;
          else if (d.edge == 1)
            i = i < 0 ? 0 : m - 1;
          else if (d.edge == 8)
            i = i < 0 ? -i - 1 : 2 * m - i - 1;
          else
            i = i < 0 ? i + m : i - m;
        }
        src += i * stride;
        stride *= m;
      }
      const T w = static_cast<T>(kernel[static_cast<size_t>(e)]);
      // Has to come before the data is read, because src was built from an index past the border.
      // The weight still joins the scale, but the point gains no valid element from it, so any
      // stays as it was.
      if (outside) {
        if (d.normalize && tested) scale += std::fabs(w);
        continue;
      }
      const T x = static_cast<T>(data[static_cast<size_t>(src)]);
      // A rejected element adds neither its product nor its weight, unlike one outside under
      // EDGE_ZERO. The comparison is made in T, so both sides are rounded alike.
      if ((d.nan && !std::isfinite(x)) || (d.has_invalid && x == static_cast<T>(d.invalid))) continue;
      // There is no shortcut for a zero weight: 0 * NaN and 0 * Inf are NaN and must show in the
      // sum.
      sum = sum + w * x;
      // Set for a zero weight too, so such a window yields 0 and not the missing value.
      any = true;
      if (d.normalize && tested) scale += std::fabs(w);
    }
    if (tested && !any) {
      out.push_back(missing);
      continue;
    }
    // The scale is 0 when only zero weights took part; the sum is then left undivided.
    if (d.normalize && tested && scale != 0) sum = sum / scale;
    if (d.normalize && !tested) {
      T all = 0;
      for (LD k : kernel) all += std::fabs(static_cast<T>(k));
      if (all != 0) sum = sum / all;
    }
    out.push_back(sum);
  }
  return out;
}

// Both passes under one rule (every weight multiplies its element), for
// every edge mode, both centrings and the keywords that test the elements,
// against the definition: NaN and infinities under zero weights, in the
// interior and at the edges, and windows whose only valid element lies under
// a zero weight (0, not MISSING).
TEST(Convol, EveryWeightMultipliesItsElementInBothPasses) {
  struct Shape {
    std::vector<JIX_MEMINT> dims, kdims;
    std::vector<LD> data, kernel;
  };
  // In the third shape, element 2 is a NaN between two 3s, so NAN leaves only elements under zero
  // weights and the answer is 0. 3 is also the INVALID value, and the all-zero fourth kernel
  // leaves NORMALIZE nothing to divide by.
  const Shape shapes[] = {
      {{7}, {3}, {kNaN, 1, 2, 3, kNaN, 5, 6}, {1, 0, 1}},
      {{7}, {4}, {1, kInf, 2, 3, 4, -kInf, 6}, {0, 2, 0, -1}},
      {{6}, {3}, {kNaN, 3, kNaN, 3, 3, kNaN}, {0, 1, 0}},
      {{6}, {3}, {1, kNaN, 2, 3, 4, 5}, {0, 0, 0}},
      {{5, 4},
       {3, 3},
       {kNaN, 1, 2, 3, 4, 5, 6, kInf, 8, 9, 10, 11, 3, 13, 14, kNaN, 16, 17, 18, 19},
       {0, 1, 0, 1, -4, 1, 0, 1, 0}},
  };
  // Parallel arrays: the word and the keyword at one index have to mean the same mode, since the
  // first drives the definition and the second the call.
  const int edges[] = {0, 1, 2, 4, 8};
  const char *edge_kw[] = {nullptr, "EDGE_TRUNCATE", "EDGE_WRAP", "EDGE_ZERO", "EDGE_MIRROR"};
  struct Keys {
    bool nan, normalize, invalid, missing;
  };
  const Keys keys[] = {{false, false, false, false}, {true, false, false, false}, {true, true, false, false},
                       {false, false, true, false},  {false, true, true, false},  {true, false, false, true},
                       {false, false, true, true}};
  for (int type : {JIX_TYP_FLOAT, JIX_TYP_DOUBLE})
    for (const Shape &sh : shapes)
      for (size_t e = 0; e < std::size(edges); ++e)
        for (int center : {1, 0})
          for (const Keys &k : keys) {
            Definition d;
            d.dims = sh.dims, d.kdims = sh.kdims, d.edge = edges[e], d.center = center != 0;
            d.nan = k.nan, d.normalize = k.normalize, d.has_invalid = k.invalid, d.invalid = 3;
            d.missing_given = k.missing, d.missing = -7;
            const std::vector<LD> want = type == JIX_TYP_FLOAT ? by_definition<float>(d, sh.data, sh.kernel)
                                                               : by_definition<double>(d, sh.data, sh.kernel);
            Call call("CONVOL");
            call.arg(make(call, type, sh.dims, sh.data)).arg(make(call, type, sh.kdims, sh.kernel));
            if (edge_kw[e]) call.kw(edge_kw[e], call.own(JIX_GettmpLong(1)));
            call.kw("CENTER", call.own(JIX_GettmpLong(center)));
            if (k.nan) call.kw("NAN", call.own(JIX_GettmpLong(1)));
            if (k.normalize) call.kw("NORMALIZE", call.own(JIX_GettmpLong(1)));
            if (k.invalid) call.kw("INVALID", call.own(JIX_GettmpDouble(3)));
            if (k.missing) call.kw("MISSING", call.own(JIX_GettmpDouble(-7)));
            const std::vector<LD> got = values(call.fun(jix::fn_convol));
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
              EXPECT_TRUE(same(got[i], want[i], 0))
                  << "type " << type << " dims " << sh.dims.size() << " kernel " << sh.kernel.size() << " "
                  << (edge_kw[e] ? edge_kw[e] : "no edge") << " CENTER=" << center << (k.nan ? " NAN" : "")
                  << (k.normalize ? " NORMALIZE" : "") << (k.invalid ? " INVALID=3" : "")
                  << (k.missing ? " MISSING=-7" : "") << " element " << i << ": " << static_cast<double>(got[i])
                  << ", by definition " << static_cast<double>(want[i]);
          }
  // Integer data: a window whose only valid element lies under a zero
  // weight is a valid contribution, in the interior and at the edges.
  ConvolRun inv;
  // Element 3 has its only valid value, 7, under the zero weight and gives 0. Element 5 sees zeros
  // alone, the last one repeated by truncation, and takes -1.
  inv.arr(JIX_TYP_LONG, {6}, {5, 0, 0, 7, 0, 0})
      .ker(JIX_TYP_LONG, {1, 0, 1})
      .kw("INVALID", JIX_GettmpLong(0))
      .kw("MISSING", JIX_GettmpLong(-1))
      .kw("EDGE_TRUNCATE", JIX_GettmpLong(1));
  EXPECT_EQ(inv.go(), (std::vector<LD>{5, 5, 7, 0, 7, -1}));
}

TEST(Convol, NormalizeOfByteAddsTheAutomaticBias) {
  ConvolRun run;
  // The scale is 1 + 0 + 1 = 2 and the bias 255 / 2 = 127, which the edge points hold. Element 2
  // gives (250 - 50) / 2 + 127 = 227, and element 3 gives (0 - 20) / 2 + 127 = 117.
  run.arr(JIX_TYP_BYTE, {5}, {10, 50, 20, 250, 0}).ker(JIX_TYP_LONG, {-1, 0, 1}).kw("NORMALIZE", JIX_GettmpLong(1));
  EXPECT_EQ(run.go(), (std::vector<LD>{127, 132, 227, 117, 127}));
  // Per point under INVALID: the weights left give the scale and the bias.
  ConvolRun inv;
  // Only element 2 changes. At element 3 the invalid 250 lies under the zero weight, so the scale
  // stays 2 and the result 117.
  inv.arr(JIX_TYP_BYTE, {5}, {10, 50, 20, 250, 0})
      .ker(JIX_TYP_LONG, {-1, 0, 1})
      .kw("NORMALIZE", JIX_GettmpLong(1))
      .kw("INVALID", JIX_GettmpLong(250));
  // centre 2: only the weight -1 over 50 is left: -50 / 1 + 255 / 1
  EXPECT_EQ(inv.go(), (std::vector<LD>{127, 132, 205, 117, 127}));
}

TEST(Convol, ComplexKernelsMultiplyAsComplexNumbers) {
  ConvolRun run;
  run.arr(JIX_TYP_COMPLEX, {3}, {1, 0, 0, 1, 2, 2}).ker(JIX_TYP_COMPLEX, {0, 1, 1, 0, 0, 0});
  // (0+i)(1) + (1)(i) at the centre: 2i; edges 0
  EXPECT_EQ(run.go(), (std::vector<LD>{0, 0, 0, 2, 0, 0}));
  ConvolRun norm;
  // With a width of 2 the centred window is p - 1 and p, so only element 0 is an edge. Element 2
  // gives i * (3 + 4i) / 5 = (-4 + 3i) / 5, that is -0.8 + 0.6i.
  norm.arr(JIX_TYP_DCOMPLEX, {3}, {1, 0, 0, 1, 2, 2})
      .ker(JIX_TYP_DCOMPLEX, {3, 4, 0, 0})
      .kw("NORMALIZE", JIX_GettmpLong(1));
  // scale |3+4i| = 5; the one weight reaches back one element; no bias, so the edge is 0
  const std::vector<LD> want = {0, 0, 0.6L, 0.8L, -0.8L, 0.6L};
  const std::vector<LD> got = norm.go();
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same(got[i], want[i], 1e-15L)) << i;
}

TEST(Convol, ArgumentErrors) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> adims, kdims;
    int code;
  };
  // The first row fails for the kernel's length, 4 against 3. In the second each width would fit,
  // so it is the number of dimensions, 2 against 3, that is refused.
  const Case cases[] = {
      {"kernel longer than the first dimension", {3, 4}, {4}, JIX_M_INCOMPAT_DIM},
      {"two-dimensional kernel for three dimensions", {3, 3, 3}, {2, 2}, JIX_M_INCOMPAT_DIM},
      {"kernel dimension too large", {3, 3}, {2, 4}, JIX_M_INCOMPAT_DIM},
  };
  for (const Case &c : cases) {
    Call call("CONVOL");
    auto count = [](const std::vector<JIX_MEMINT> &d) {
      JIX_MEMINT n = 1;
      for (JIX_MEMINT x : d) n *= x;
      return static_cast<size_t>(n);
    };
    call.arg(make(call, JIX_TYP_FLOAT, c.adims, std::vector<LD>(count(c.adims), 1)));
    call.arg(make(call, JIX_TYP_FLOAT, c.kdims, std::vector<LD>(count(c.kdims), 1)));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_convol); }), c.code) << c.what;
  }
  {
    Call call("CONVOL");
    call.arg(call.own(JIX_GettmpLong(1))).arg(make(call, JIX_TYP_LONG, {1}, {1}));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_convol); }), JIX_M_NOTARRAY);
  }
  {
    Call call("CONVOL");
    call.arg(make(call, JIX_TYP_LONG, {3}, {1, 2, 3})).arg(make(call, JIX_TYP_LONG, {1}, {1}));
    call.arg(make(call, JIX_TYP_LONG, {2}, {1, 2}));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_convol); }), JIX_M_NOT1ELT);
  }
  {
    Call call("CONVOL");
    call.arg(make(call, JIX_TYP_LONG, {3}, {1, 2, 3})).arg(make(call, JIX_TYP_LONG, {1}, {1}));
    call.kw("MISSING", make(call, JIX_TYP_LONG, {2}, {1, 2}));
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_convol); }), JIX_M_NOT1ELT);
  }
}

// The pool's split gives the bytes of one thread, for every type and edge
// mode, on many rows and on one long row.
TEST(Convol, SplitOverThePoolGivesTheSameBytes) {
  const int types[] = {JIX_TYP_BYTE,   JIX_TYP_INT,     JIX_TYP_LONG,     JIX_TYP_FLOAT,
                       JIX_TYP_DOUBLE, JIX_TYP_COMPLEX, JIX_TYP_DCOMPLEX, JIX_TYP_UINT,
                       JIX_TYP_ULONG,  JIX_TYP_LONG64,  JIX_TYP_ULONG64};
  const char *edges[] = {nullptr, "EDGE_TRUNCATE", "EDGE_WRAP", "EDGE_MIRROR", "EDGE_ZERO"};
  const std::vector<std::vector<JIX_MEMINT>> shapes = {{37, 29}, {1001}, {13, 7, 5}};
  // The fixed seed repeats the same data between runs. Values from 0 to 200 fit a BYTE, and
  // weights from -2 to 2 include zero and negative ones.
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> u(0, 200), wt(-2, 2);
  JIX_ThreadPoolInit(4);
  for (const auto &dims : shapes)
    for (int type : types)
      for (const char *edge : edges) {
        JIX_MEMINT n = 1;
        for (JIX_MEMINT d : dims) n *= d;
        std::vector<LD> data(static_cast<size_t>(n) * (is_complex(type) ? 2 : 1));
        for (auto &x : data) x = u(gen);
        std::vector<JIX_MEMINT> kdims = dims.size() == 1 ? std::vector<JIX_MEMINT>{6} : dims;
        for (auto &k : kdims) k = std::min<JIX_MEMINT>(k, dims.size() == 3 ? 3 : 5);
        JIX_MEMINT nk = 1;
        for (JIX_MEMINT d : kdims) nk *= d;
        std::vector<LD> kernel(static_cast<size_t>(nk) * (is_complex(type) ? 2 : 1));
        for (auto &x : kernel) x = wt(gen);
        std::vector<std::vector<UCHAR>> bytes;
        // The first pass may split; the second sets TPOOL_NOTHREAD and is the single-thread
        // reference.
        for (int nothread = 0; nothread < 2; ++nothread) {
          Call call("CONVOL");
          call.arg(make(call, type, dims, data)).arg(make(call, kernel_type(type), kdims, kernel));
          call.arg(call.own(JIX_GettmpLong(3)));
          if (edge) call.kw(edge, call.own(JIX_GettmpLong(1)));
          // A minimum of 1 makes arrays this small eligible for a split; under a large default
          // minimum both passes would stay on one thread and the comparison would show nothing.
          call.kw("TPOOL_MIN_ELTS", call.own(JIX_GettmpLong(1)));
          call.kw("TPOOL_NOTHREAD", call.own(JIX_GettmpLong(nothread)));
          JIX_VPTR r = call.fun(jix::fn_convol);
          // The bytes are copied while call is still in scope. Comparing raw storage is stricter
          // than comparing values, as it also tells 0 from -0.
          bytes.emplace_back(r->value.arr->data, r->value.arr->data + r->value.arr->arr_len);
        }
        EXPECT_EQ(bytes[0], bytes[1]) << "type " << type << " " << (edge ? edge : "no edge") << " dims "
                                      << dims.size();
      }
  // The pool size outlasts the test, so it is set to one thread for whatever runs next.
  JIX_ThreadPoolInit(1);
}

}  // namespace
