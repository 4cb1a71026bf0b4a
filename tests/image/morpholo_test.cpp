// DILATE and ERODE against the references of morpholo_reference.py (binary
// and grey modes, VALUES, THRESHOLD, CONSTRAINED, origins, one to three
// dimensions), the result types, and the argument errors.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "image/image_values.hpp"
#include "image/morpholo.hpp"
#include "support/call.hpp"

namespace {

using imagetest::LD;
using imagetest::make;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// Runs fn_dilate and fn_erode on an image and a structure and compares the result's type and
// elements with known answers. The included table supplies kMorphCases, and the first test turns
// each row into positional arguments and keywords, leaving out options that are zero or empty. The
// small images repeat the main behaviours with results that can be traced by hand. Further tests
// cover how keywords choose the result type, how CONSTRAINED treats the background, and which
// arguments are refused.
struct MorphCase {
  int erode;
  int image_type;
  int gray;
  int constrained;
  // Passed only together with constrained; otherwise it has no effect on the call.
  int background;
  // 0 leaves THRESHOLD out.
  int threshold;
  int result_kw;  // UINT or ULONG keyword, 0: neither
  int result_type;
  int n_dims;
  JIX_MEMINT dims[3];
  int n_sdims;
  JIX_MEMINT sdims[3];
  // Number of origin entries passed after the structure; 0 passes none.
  int n_origin;
  JIX_LONG64 origin[3];
  // An empty values span means that VALUES is not given; otherwise it has one entry per structure
  // element, since it is built with sdims.
  std::span<const JIX_LONG64> image, structure, values, expected;
};
#include "image/morpholo_reference_table.inc"

// Converts table data to the element type that make() takes and values() returns, so inputs and
// expected results go through the same conversion.
std::vector<LD> lds(std::span<const JIX_LONG64> v) { return {v.begin(), v.end()}; }

JIX_VPTR long_kw(Call &call, JIX_LONG v) { return call.own(JIX_GettmpLong(v)); }

TEST(Morph, MatchesTheReferenceForEveryMode) {
  for (size_t n = 0; n < std::size(kMorphCases); ++n) {
    const MorphCase &c = kMorphCases[n];
    Call call(c.erode ? "ERODE" : "DILATE");
    call.arg(make(call, c.image_type, {c.dims, c.dims + c.n_dims}, lds(c.image)));
    call.arg(make(call, JIX_TYP_INT, {c.sdims, c.sdims + c.n_sdims}, lds(c.structure)));
    // Origins are positional, so they have to follow the image and the structure.
    for (int j = 0; j < c.n_origin; ++j) call.arg(call.own(JIX_GettmpLong64(c.origin[j])));
    if (c.gray) call.kw("GRAY", long_kw(call, 1));
    if (c.constrained) call.kw("CONSTRAINED", long_kw(call, 1)).kw("BACKGROUND", long_kw(call, c.background));
    if (c.threshold) call.kw("THRESHOLD", long_kw(call, c.threshold));
    if (c.result_kw) call.kw(c.result_kw == JIX_TYP_UINT ? "UINT" : "ULONG", long_kw(call, 1));
    if (!c.values.empty())
      call.kw("VALUES", make(call, JIX_TYP_LONG, {c.sdims, c.sdims + c.n_sdims}, lds(c.values)));
    JIX_VPTR r = call.fun(c.erode ? jix::fn_erode : jix::fn_dilate);
    // Checked apart from the elements, because values() returns LD whatever the result type and
    // would hide a wrong one.
    ASSERT_EQ(r->type, c.result_type) << "case " << n;
    ASSERT_EQ(values(r), lds(c.expected)) << "case " << n;
  }
}

// The small cases of the behaviour, written out.
struct Small {
  const char *what;
  bool erode;
  std::vector<JIX_MEMINT> dims;
  std::vector<LD> image;
  std::vector<JIX_MEMINT> sdims;
  std::vector<LD> structure;
  // Empty passes no origin. An entry of 0 is passed as a real argument and means something else,
  // as the "X0 0" case shows.
  std::vector<JIX_LONG64> origin;
  std::vector<std::pair<const char *, JIX_LONG>> keywords;
  std::vector<LD> want;
};

// Makes a 5 x 5 image with a single 1 at index row * 5 + column: 12 is the centre, 0 a corner.
std::vector<LD> centre_dot(JIX_MEMINT at) {
  std::vector<LD> v(25, 0);
  v[static_cast<size_t>(at)] = 1;
  return v;
}

TEST(Morph, TheBehaviourOnSmallImages) {
  const std::vector<LD> ones9(9, 1);
  // block and inner both end up with ones in rows and columns 1 to 3: the dot grown by one step,
  // and the full image shrunk by one.
  std::vector<LD> block(25, 0), inner(25, 0);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) block[y * 5 + x] = 1;
  std::vector<LD> all_ones(25, 1);
  std::vector<LD> one_zero = all_ones;
  // Element 6 is row 1, column 1. It lies under the 3 x 3 structure for four of the nine inner
  // points, which a plain erosion would clear; THRESHOLD 1 allows one zero, so all nine stay set.
  one_zero[6] = 0;
  std::vector<LD> eroded_one_zero(25, 0), eroded_none(25, 0);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) eroded_one_zero[y * 5 + x] = 1, inner[y * 5 + x] = 1;
  // For "X0 0" the source at 2 sets 2, 3 and 4. With THRESHOLD 2 a point needs more than two hits:
  // point 2 is reached from 1, 2 and 3, but point 4 only from 3 and 5. With origin -1 structure
  // element j lands at source + j + 1, so sources 0 and 1 set 1 to 3.
  const Small cases[] = {
      {"a centre dot grows into a 3 x 3 block", false, {5, 5}, centre_dot(12), {3, 3}, ones9, {}, {}, block},
      {"a dot on a corner is outside the region",
       false,
       {5, 5},
       centre_dot(0),
       {3, 3},
       ones9,
       {},
       {},
       std::vector<LD>(25, 0)},
      {"a block of ones erodes to its inner points", true, {5, 5}, all_ones, {3, 3}, ones9, {}, {}, inner},
      {"THRESHOLD 1 keeps a point with one zero near it",
       true,
       {5, 5},
       one_zero,
       {3, 3},
       ones9,
       {},
       {{"THRESHOLD", 1}},
       eroded_one_zero},
      {"X0 0 dilates toward higher indices",
       false,
       {6},
       {0, 0, 1, 0, 0, 0},
       {3},
       {1, 1, 1},
       {0},
       {},
       {0, 0, 1, 1, 1, 0}},
      {"DILATE THRESHOLD 2 sets points hit by three sources",
       false,
       {7},
       {0, 1, 1, 1, 0, 1, 0},
       {3},
       {1, 1, 1},
       {},
       {{"THRESHOLD", 2}},
       {0, 0, 1, 0, 0, 0, 0}},
      {"a negative origin shifts the region",
       false,
       {6},
       {1, 1, 0, 0, 0, 0},
       {2},
       {1, 1},
       {-1},
       {},
       {0, 1, 1, 1, 0, 0}},
  };
  for (const Small &c : cases) {
    Call call(c.erode ? "ERODE" : "DILATE");
    call.arg(make(call, JIX_TYP_BYTE, c.dims, c.image)).arg(make(call, JIX_TYP_BYTE, c.sdims, c.structure));
    // Looping over the list, without testing the value, is what lets an origin of 0 through.
    for (JIX_LONG64 o : c.origin) call.arg(call.own(JIX_GettmpLong64(o)));
    for (const auto &[name, v] : c.keywords) call.kw(name, long_kw(call, v));
    EXPECT_EQ(values(call.fun(c.erode ? jix::fn_erode : jix::fn_dilate)), c.want) << c.what;
  }
}

TEST(Morph, GreyResultTypes) {
  struct Case {
    int image_type;
    std::vector<const char *> keywords;
    int want;
  };
  // Without a type keyword grey mode gives BYTE, and ULONG wins when UINT is given too. In binary
  // mode neither ULONG nor PRESERVE_TYPE changes the type.
  const Case cases[] = {
      {JIX_TYP_INT, {"GRAY"}, JIX_TYP_BYTE},
      {JIX_TYP_INT, {"GRAY", "UINT"}, JIX_TYP_UINT},
      {JIX_TYP_INT, {"GRAY", "UINT", "ULONG"}, JIX_TYP_ULONG},
      {JIX_TYP_UINT, {"GRAY", "PRESERVE_TYPE"}, JIX_TYP_UINT},
      {JIX_TYP_ULONG, {"PRESERVE_TYPE"}, JIX_TYP_BYTE},  // binary mode stays BYTE
      {JIX_TYP_LONG, {"ULONG"}, JIX_TYP_BYTE},
  };
  for (const Case &c : cases)
    for (auto fn : {jix::fn_dilate, jix::fn_erode}) {
      Call call("DILATE");
      call.arg(make(call, c.image_type, {5}, {1, 2, 3, 4, 5})).arg(make(call, JIX_TYP_BYTE, {3}, {1, 1, 1}));
      for (const char *k : c.keywords) call.kw(k, long_kw(call, 1));
      // The message calls back() on the keyword list, so every case needs at least one keyword.
      EXPECT_EQ(call.fun(fn)->type, c.want) << "image " << c.image_type << " " << c.keywords.back();
    }
  // values past the result type keep their low bits, after the maximum is taken over the full values
  Call wide("DILATE");
  // The maximum around points 0 to 2 is 300, stored in a BYTE as 300 - 256 = 44. Had the values
  // been cut to bytes first, points 1 and 2 would hold 100, the larger of 44 and 100.
  wide.arg(make(wide, JIX_TYP_LONG, {5}, {0, 300, 100, 0, 0})).arg(make(wide, JIX_TYP_BYTE, {3}, {1, 1, 1}));
  wide.kw("GRAY", long_kw(wide, 1));
  EXPECT_EQ(values(wide.fun(jix::fn_dilate)), (std::vector<LD>{44, 44, 44, 100, 0}));
}

TEST(Morph, ConstrainedDilationKeepsTheBackgroundUntouched) {
  Call call("DILATE");
  call.arg(make(call, JIX_TYP_UINT, {5}, {5, 9, 5, 5, 5})).arg(make(call, JIX_TYP_BYTE, {3}, {1, 1, 1}));
  // GRAY is not passed, yet the result keeps UINT and grey values: CONSTRAINED is enough to leave
  // binary mode.
  call.kw("CONSTRAINED", long_kw(call, 1)).kw("BACKGROUND", long_kw(call, 5)).kw("PRESERVE_TYPE", long_kw(call, 1));
  JIX_VPTR r = call.fun(jix::fn_dilate);
  EXPECT_EQ(r->type, JIX_TYP_UINT);
  // Pixels equal to BACKGROUND do not spread. The 9 at index 1 reaches 0 to 2, and the last two
  // points, reached by no other value, stay 5.
  EXPECT_EQ(values(r), (std::vector<LD>{9, 9, 9, 5, 5}));
  // A structure without any set element reaches no point, so the whole result is BACKGROUND, here
  // 7, although no image pixel has that value.
  Call empty("DILATE");
  empty.arg(make(empty, JIX_TYP_BYTE, {5}, {1, 2, 3, 4, 5})).arg(make(empty, JIX_TYP_BYTE, {3}, {0, 0, 0}));
  empty.kw("CONSTRAINED", long_kw(empty, 1)).kw("BACKGROUND", long_kw(empty, 7));
  EXPECT_EQ(values(empty.fun(jix::fn_dilate)), std::vector<LD>(5, 7));
}

TEST(Morph, RefusedArguments) {
  struct Case {
    const char *what;
    bool erode;
    int image_type;
    std::vector<JIX_MEMINT> dims, sdims;
    std::vector<const char *> keywords;
    int n_values;  // VALUES elements, -1: none, 0: a scalar
    int code;
  };
  // The 5 x 2 image takes the 3 x 3 structure in its first dimension but not in its second, which
  // is enough to refuse it. CONSTRAINED and BACKGROUND are accepted by DILATE, as the test above
  // shows, and are unknown keywords to ERODE.
  const Case cases[] = {
      {"PRESERVE_TYPE with an INT image",
       false,
       JIX_TYP_INT,
       {5},
       {3},
       {"GRAY", "PRESERVE_TYPE"},
       -1,
       JIX_M_MORPH_BADPT},
      {"PRESERVE_TYPE in binary mode too", true, JIX_TYP_FLOAT, {5}, {3}, {"PRESERVE_TYPE"}, -1, JIX_M_MORPH_BADPT},
      {"four dimensions", false, JIX_TYP_BYTE, {3, 3, 3, 3}, {3}, {}, -1, JIX_M_ARRAY_BADDIMS},
      {"a structure of more dimensions", true, JIX_TYP_BYTE, {5}, {3, 3}, {}, -1, JIX_M_INCOMPAT_DIM},
      {"a structure larger than the image", false, JIX_TYP_BYTE, {5, 2}, {3, 3}, {}, -1, JIX_M_MORPH_BADDIM},
      {"VALUES of another size", false, JIX_TYP_BYTE, {5}, {3}, {}, 2, JIX_M_MORPH_SAME},
      {"VALUES not an array", true, JIX_TYP_BYTE, {5}, {3}, {}, 0, JIX_M_NOTARRAY},
      {"CONSTRAINED given to ERODE", true, JIX_TYP_BYTE, {5}, {3}, {"CONSTRAINED"}, -1, JIX_M_KEYWORD_BAD},
      {"BACKGROUND given to ERODE", true, JIX_TYP_BYTE, {5}, {3}, {"BACKGROUND"}, -1, JIX_M_KEYWORD_BAD},
  };
  for (const Case &c : cases) {
    Call call(c.erode ? "ERODE" : "DILATE");
    JIX_MEMINT n = 1, ns = 1;
    for (JIX_MEMINT d : c.dims) n *= d;
    for (JIX_MEMINT d : c.sdims) ns *= d;
    call.arg(make(call, c.image_type, c.dims, std::vector<LD>(static_cast<size_t>(n), 1)));
    call.arg(make(call, JIX_TYP_BYTE, c.sdims, std::vector<LD>(static_cast<size_t>(ns), 1)));
    for (const char *k : c.keywords) call.kw(k, long_kw(call, 1));
    if (c.n_values == 0) call.kw("VALUES", long_kw(call, 1));
    // The data always has two elements, so a positive n_values has to be 2.
    if (c.n_values > 0) call.kw("VALUES", make(call, JIX_TYP_LONG, {c.n_values}, std::vector<LD>(2, 1)));
    EXPECT_EQ(raised_code([&] { call.fun(c.erode ? jix::fn_erode : jix::fn_dilate); }), c.code) << c.what;
  }
  // The first pass makes the image a scalar, the second the structure; each must be an array.
  for (int which = 0; which < 2; ++which) {
    Call call("DILATE");
    JIX_VPTR arr = make(call, JIX_TYP_BYTE, {3}, {1, 1, 1});
    JIX_VPTR scalar = call.own(JIX_GettmpLong(1));
    call.arg(which ? arr : scalar).arg(which ? scalar : arr);
    EXPECT_EQ(raised_code([&] { call.fun(jix::fn_dilate); }), JIX_M_NOTARRAY) << which;
  }
}

}  // namespace
