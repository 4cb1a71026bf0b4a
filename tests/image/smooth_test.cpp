// SMOOTH against the references of smooth_reference.py (every type, edge
// mode, width plan and NAN setting), the kernels' tables, and the argument
// errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "image/image_values.hpp"
#include "image/smooth.hpp"
#include "support/call.hpp"

namespace {

using imagetest::kInf;
using imagetest::kNaN;
using imagetest::LD;
using imagetest::make;
using imagetest::same;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// Only the first n_dims dimensions and n_width widths are used. An empty edges string means no
// edge keyword, and a nonzero nan turns on both NAN and MISSING.
struct SmoothCase {
  int type;
  const char *edges;  // keywords joined by '|'
  int nan;
  int n_dims;
  JIX_MEMINT dims[3];
  int n_width;
  JIX_LONG64 width[3];
  std::span<const LD> data, expected;
};
#include "image/smooth_reference_table.inc"

// A single width is passed as a scalar, several as a LONG64 vector with one element each. The
// count is not checked against the dimensions here, which lets the error test pass two widths for
// three dimensions.
JIX_VPTR width_of(Call &call, const std::vector<JIX_LONG64> &w) {
  if (w.size() == 1) return call.own(JIX_GettmpLong64(w[0]));
  std::vector<LD> v(w.begin(), w.end());
  return make(call, JIX_TYP_LONG64, {static_cast<JIX_MEMINT>(w.size())}, v);
}

// Integer results must match exactly, since their means are truncated to whole numbers. The
// complex types take the tolerance of the floating type they are built from.
LD tolerance(int type) {
  if (type == JIX_TYP_FLOAT || type == JIX_TYP_COMPLEX) return 1e-6L;
  if (type == JIX_TYP_DOUBLE || type == JIX_TYP_DCOMPLEX) return 1e-13L;
  return 0;
}

// The arguments are added to whatever the Call already holds, so a test can put a keyword of its
// own in first, as MissingWithoutNanChangesNothing does.
JIX_VPTR smooth(Call &call, int type, const std::vector<JIX_MEMINT> &dims, const std::vector<LD> &data,
                const std::vector<JIX_LONG64> &width, const std::string &edges, int nan) {
  call.arg(make(call, type, dims, data)).arg(width_of(call, width));
  std::stringstream list(edges);
  std::string name;
  // Splitting at the bars sets one keyword per name: "EDGE_WRAP|EDGE_MIRROR" sets two. An empty
  // string sets none.
  while (std::getline(list, name, '|'))
    if (!name.empty()) call.kw(name.c_str(), call.own(JIX_GettmpLong(1)));
  // MISSING given as NaN: the !VALUES default is made by the interpreter's start-up
  if (nan) call.kw("NAN", call.own(JIX_GettmpLong(1))).kw("MISSING", call.own(JIX_GettmpDouble(std::nan(""))));
  return call.fun(jix::fn_smooth);
}

TEST(Smooth, MatchesTheReferenceForEveryTypeEdgeModeAndWidthPlan) {
  for (const SmoothCase &c : kSmoothCases) {
    Call call("SMOOTH");
    JIX_VPTR r = smooth(call, c.type, {c.dims, c.dims + c.n_dims}, {c.data.begin(), c.data.end()},
                        {c.width, c.width + c.n_width}, c.edges, c.nan);
    ASSERT_EQ(r->type, c.type);
    const std::vector<LD> got = values(r);
    ASSERT_EQ(got.size(), c.expected.size());
    // The comparison goes through same because a NaN never equals a NaN under ==, and the expected
    // values can hold one.
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(same(got[i], c.expected[i], tolerance(c.type)))
          << "type " << c.type << " " << (*c.edges ? c.edges : "no edge") << " NAN " << c.nan << " dims " << c.n_dims
          << " width " << c.width[0] << " element " << i << ": " << static_cast<double>(got[i]) << " want "
          << static_cast<double>(c.expected[i]);
  }
}

TEST(Smooth, LinesOfTheWidthRules) {
  struct Case {
    const char *what;
    int type;
    std::vector<LD> data;
    JIX_LONG64 width;
    const char *edges;
    std::vector<LD> want;
  };
  // With width 3 the inner means are 12/3 = 4, 19/3 cut to 6 and 13/3 cut to 4. The first element
  // then shows the edge rule: copied it is 1, with the end value repeated (1+1+9)/3 gives 3,
  // wrapped (3+1+9)/3 gives 4, and with a zero outside (0+1+9)/3 gives 3.
  const std::vector<LD> line = {1, 9, 2, 8, 3};
  // EDGE_MIRROR repeats the end element before going back inwards: at width 5 the second mean is
  // (1+1+9+2+8)/5, cut to 4, where a reflection without the repeat would give 29/5, cut to 5.
  // Width 5 on length 5 leaves a single full window, 23/5 cut to 4. In the rows near the top of a
  // type the sum of three elements exceeds the type, so it must be held wider or split.
  const Case cases[] = {
      {"no edge keyword", JIX_TYP_LONG, line, 3, "", {1, 4, 6, 4, 3}},
      {"EDGE_TRUNCATE", JIX_TYP_LONG, line, 3, "EDGE_TRUNCATE", {3, 4, 6, 4, 4}},
      {"EDGE_WRAP", JIX_TYP_LONG, line, 3, "EDGE_WRAP", {4, 4, 6, 4, 4}},
      {"EDGE_ZERO", JIX_TYP_LONG, line, 3, "EDGE_ZERO", {3, 4, 6, 4, 3}},
      {"EDGE_MIRROR width 5", JIX_TYP_LONG, line, 5, "EDGE_MIRROR", {4, 4, 4, 5, 4}},
      {"EDGE_TRUNCATE width 5", JIX_TYP_LONG, line, 5, "EDGE_TRUNCATE", {2, 4, 4, 5, 3}},
      {"EDGE_WRAP with EDGE_MIRROR truncates", JIX_TYP_LONG, line, 3, "EDGE_WRAP|EDGE_MIRROR", {3, 4, 6, 4, 4}},
      {"width 2 is width 3", JIX_TYP_LONG, line, 2, "", {1, 4, 6, 4, 3}},
      {"width 0 copies", JIX_TYP_LONG, line, 0, "", line},
      {"width 5 on length 5", JIX_TYP_LONG, line, 5, "", {1, 9, 4, 8, 3}},
      {"means truncate toward zero", JIX_TYP_INT, {-1, -1, 0}, 3, "", {-1, 0, 0}},
      {"no wrap near the top of LONG",
       JIX_TYP_LONG,
       {2147483647, 2147483647, 2147483646},
       3,
       "EDGE_TRUNCATE",
       {2147483647, 2147483646, 2147483646}},
      {"no wrap near the top of ULONG64",
       JIX_TYP_ULONG64,
       {18446744073709551615.0L, 18446744073709551615.0L, 18446744073709551612.0L},
       3,
       "",
       {18446744073709551615.0L, 18446744073709551614.0L, 18446744073709551612.0L}},
  };
  for (const Case &c : cases) {
    Call call("SMOOTH");
    JIX_VPTR r = smooth(call, c.type, {static_cast<JIX_MEMINT>(c.data.size())}, c.data, {c.width}, c.edges, 0);
    EXPECT_EQ(values(r), c.want) << c.what;
  }
}

TEST(Smooth, NonFiniteValuesReachOnlyTheWindowsHoldingThem) {
  struct Case {
    const char *what;
    std::vector<LD> data;
    int nan;
    std::vector<LD> want;
  };
  // Once a NaN has entered a running sum, subtracting it does not take it out again, so the finite
  // values right after the bad windows are the real test. Opposite infinities in one window give
  // NaN, while the window holding only -Inf stays -Inf. With NAN set, the divisor is the number of
  // finite elements: around the NaN, (2+4)/2 = 3.
  const Case cases[] = {
      {"a NaN", {1, 2, kNaN, 4, 5, 6, 7}, 0, {1, kNaN, kNaN, kNaN, 5, 6, 7}},
      {"an infinity", {1, 2, kInf, 4, 5, 6, 7}, 0, {1, kInf, kInf, kInf, 5, 6, 7}},
      {"both infinities", {1, kInf, -kInf, 4, 5, 6, 7}, 0, {1, kNaN, kNaN, -kInf, 5, 6, 7}},
      {"NAN averages the finite neighbours", {1, 2, kNaN, 4, 5, 6, 7}, 1, {1, 1.5, 3, 4.5, 5, 6, 7}},
      {"NAN: no finite value gives MISSING", {1, kNaN, kInf, -kInf, 5, 6, 7}, 1, {1, 1, kNaN, 5, 5.5, 6, 7}},
  };
  for (const Case &c : cases)
    for (int type : {JIX_TYP_FLOAT, JIX_TYP_DOUBLE}) {
      Call call("SMOOTH");
      const std::vector<LD> got = values(smooth(call, type, {7}, c.data, {3}, "", c.nan));
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same(got[i], c.want[i], 1e-6L))
            << c.what << " type " << type << " element " << i << ": " << static_cast<double>(got[i]);
    }
  // Planes: the NaN column spoils only the windows over it.
  std::vector<LD> plane(25, 1);
  plane[7] = kNaN;  // row 1, column 2
  Call call("SMOOTH");
  const std::vector<LD> got = values(smooth(call, JIX_TYP_FLOAT, {5, 5}, plane, {3}, "", 0));
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) {
      // The bad pixel lies in the windows centred on rows 0 to 2 and columns 1 to 3. Within these
      // loops the column tests always hold, so rows 1 and 2 must be NaN and row 3 finite. The
      // border is left out because it is copied when no edge keyword is given.
      const bool near = y <= 2 && x >= 1 && x <= 3;
      EXPECT_EQ(std::isnan(got[static_cast<size_t>(y * 5 + x)]), near) << y << ", " << x;
    }
}

TEST(Smooth, MissingWithoutNanChangesNothing) {
  Call a("SMOOTH"), b("SMOOTH");
  const std::vector<LD> data = {1, kNaN, 3, 4, 5};
  JIX_VPTR plain = smooth(a, JIX_TYP_DOUBLE, {5}, data, {3}, "", 0);
  // MISSING is set here because smooth adds it only together with NAN, and the case needs it
  // alone. Had -1 been used, it would show in the windows around the NaN.
  b.kw("MISSING", b.own(JIX_GettmpDouble(-1)));
  JIX_VPTR with = smooth(b, JIX_TYP_DOUBLE, {5}, data, {3}, "", 0);
  // The bytes are compared because both results contain NaNs, which would make an element
  // comparison fail.
  EXPECT_EQ(std::memcmp(plain->value.arr->data, with->value.arr->data, 5 * sizeof(double)), 0);
}

TEST(Smooth, KernelTablesHoldEveryNumericType) {
  for (int t = 0; t < 16; ++t) {
    // The undefined, string, structure, pointer and object types must give null from all five
    // tables, so a lookup by type also tells whether smoothing is possible.
    const bool numeric = t != JIX_TYP_UNDEF && t != JIX_TYP_STRING && t != JIX_TYP_STRUCT && t != JIX_TYP_PTR &&
                         t != JIX_TYP_OBJREF;
    EXPECT_EQ(jix::JIX_SmoothLine(t) != nullptr, numeric) << t;
    EXPECT_EQ(jix::JIX_SmoothLineEdge(t) != nullptr, numeric) << t;
    EXPECT_EQ(jix::JIX_SmoothPlane(t) != nullptr, numeric) << t;
    EXPECT_EQ(jix::JIX_SmoothPlaneTruncate(t) != nullptr, numeric) << t;
    EXPECT_EQ(jix::JIX_SmoothPlaneEdge(t) != nullptr, numeric) << t;
  }
  // The floating types share the separable member under every edge rule.
  EXPECT_EQ(jix::JIX_SmoothPlaneTruncate(JIX_TYP_FLOAT), jix::JIX_SmoothPlaneSeparable(JIX_TYP_FLOAT));
  EXPECT_EQ(jix::JIX_SmoothPlaneEdge(JIX_TYP_DCOMPLEX), jix::JIX_SmoothPlaneSeparable(JIX_TYP_DCOMPLEX));
  // LONG has no separable kernel. Its planes go through the other tables, and a caller must not
  // use this one without testing for null.
  EXPECT_EQ(jix::JIX_SmoothPlaneSeparable(JIX_TYP_LONG), nullptr);
}

TEST(Smooth, ArgumentErrors) {
  struct Case {
    const char *what;
    std::vector<JIX_MEMINT> dims;
    std::vector<JIX_LONG64> width;
    int code;
  };
  // An even width counts as the next odd one, as 2 counts as 3 above, so 4 becomes 5 and no longer
  // fits a length of 4. A width must fit each dimension, so {1, 7} is refused although 3 fits the
  // 7.
  const Case cases[] = {
      {"width 4 on length 4", {4}, {4}, JIX_M_SMOOTH_BADWIDTH},
      {"negative width", {4}, {-3}, JIX_M_SMOOTH_BADWIDTH},
      {"width 3 on a dimension of 1", {1, 7}, {3, 3}, JIX_M_SMOOTH_BADWIDTH},
      {"two widths for three dimensions", {3, 3, 3}, {3, 3}, JIX_M_COUNT_MISMATCH},
      {"negative second width", {3, 3}, {3, -1}, JIX_M_SMOOTH_BADWIDTH},
  };
  for (const Case &c : cases) {
    Call call("SMOOTH");
    JIX_MEMINT n = 1;
    for (JIX_MEMINT d : c.dims) n *= d;
    call.arg(make(call, JIX_TYP_BYTE, c.dims, std::vector<LD>(static_cast<size_t>(n), 1)));
    call.arg(width_of(call, c.width));
    // Only the call itself is inside the lambda, so an error raised while the arguments are built
    // cannot pass for the expected one.
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_smooth); }), c.code) << c.what;
  }
  Call scalar("SMOOTH");
  scalar.arg(scalar.own(JIX_GettmpLong(3))).arg(scalar.own(JIX_GettmpLong(3)));
  EXPECT_EQ(raised_code([&] { scalar.fun(jix::fn_smooth); }), JIX_M_NOTARRAY);
}

}  // namespace
