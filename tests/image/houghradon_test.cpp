// HOUGH and RADON against the transcription of the grid and the kernels in
// houghradon_reference.py (forward and back projection, both precisions,
// nearest and linear sampling), the grid defaults, single points and
// constant images worked by hand, conservation per angle, the complex
// planes, the line walk's trimmed ends, the types, an interrupt, and the
// refused arguments (which leave the caller's THETA and RHO alone).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "image/houghradon.hpp"
#include "image/image_values.hpp"
#include "support/call.hpp"

namespace {

using imagetest::kNaN;
using imagetest::LD;
using imagetest::make;
using imagetest::same;
using imagetest::values;
using jixtest::Call;
using jixtest::raised_code;

// The routine codes of the reference table, also used to loop over both routines.
constexpr int kHough = 1, kRadon = 2;

// n0 and n1 are the dimensions of the argument, r0 and r1 those of the result; a transform is
// [NTHETA, NRHO] on either side. rho and theta are passed in for a back projection only, since a
// forward transform builds its own grid. dbl selects the precision of the result and of that grid.
struct HoughRadonCase {
  int routine, back, type, dbl;
  LD kw[11];  // DX, DY, DRHO, XMIN, YMIN, RMIN, NRHO, NX, NY, GRAY, LINEAR; NaN: not given
  JIX_MEMINT n0, n1;
  const LD *arg;
  JIX_MEMINT r0, r1;
  const LD *rho, *theta;
  JIX_MEMINT nrho, ntheta;
  const LD *want;
};
#include "image/houghradon_reference_table.inc"

JIX_SYSRTN_FUN routine_of(int routine) { return routine == kHough ? jix::fn_hough : jix::fn_radon; }
const char *name_of(int routine) { return routine == kHough ? "HOUGH" : "RADON"; }

// The keyword value is a temporary owned by the Call, so nothing has to be released by hand.
// long_kw drops any fraction.
JIX_VPTR long_kw(Call &call, LD v) { return call.own(JIX_GettmpLong(static_cast<JIX_LONG>(v))); }
JIX_VPTR double_kw(Call &call, LD v) { return call.own(JIX_GettmpDouble(static_cast<double>(v))); }

// dst (a variable of the test) receives an INT vector of the values.
void assign_int(JIX_VARIABLE &dst, const std::vector<LD> &v) {
  // INT is deliberately not a type the routines return for RHO and THETA, so the type of the
  // variable afterwards tells whether it was converted. The values must fit 16 bits. The test that
  // owns dst releases it with JIX_Delvar.
  JIX_VPTR tmp = nullptr;
  auto *d = reinterpret_cast<int16_t *>(
      JIX_MakeTempVector(JIX_TYP_INT, static_cast<JIX_MEMINT>(v.size()), JIX_ARR_FILL_ZERO, &tmp));
  for (size_t i = 0; i < v.size(); ++i) d[i] = static_cast<int16_t>(v[i]);
  JIX_VarCopy(tmp, &dst);
}

std::vector<LD> vec(const LD *p, JIX_MEMINT n) { return std::vector<LD>(p, p + n); }

// Element (k, m) of a [NTHETA, NRHO] transform (or (i, j) of an image).
LD at(const std::vector<LD> &v, JIX_MEMINT n0, JIX_MEMINT a, JIX_MEMINT b) {
  // The first subscript runs fastest, so neighbouring angles of one ρ bin are adjacent and
  // successive bins lie n0 apart.
  return v[static_cast<size_t>(a + b * n0)];
}

TEST(HoughRadon, MatchesTheKernelTranscription) {
  // The names stand in the order of HoughRadonCase::kw, and the position also decides the type
  // passed: the first six are real, those from NRHO on are LONG.
  static const char *const kNames[] = {"DX",   "DY", "DRHO", "XMIN", "YMIN",  "RMIN",
                                       "NRHO", "NX", "NY",   "GRAY", "LINEAR"};
  for (const HoughRadonCase &c : kHoughRadonCases) {
    Call call(name_of(c.routine));
    call.arg(make(call, c.type, {c.n0, c.n1}, vec(c.arg, c.n0 * c.n1)));
    for (int i = 0; i < 11; ++i) {
      // NaN marks a keyword that was not given, because 0 is a meaningful value for most of them.
      if (std::isnan(c.kw[i])) continue;
      const bool integer = i >= 6;
      call.kw(kNames[i], integer ? long_kw(call, c.kw[i]) : double_kw(call, c.kw[i]));
    }
    JIX_VARIABLE rho{}, theta{};
    const int real = c.dbl ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT;
    // A back projection reads RHO and THETA, so they are given in the precision of the result. A
    // forward transform writes them, so empty variables are passed and examined after the call.
    if (c.back) {
      call.kw("BACKPROJECT", long_kw(call, 1));
      call.kw("RHO", make(call, real, {c.nrho}, vec(c.rho, c.nrho)));
      call.kw("THETA", make(call, real, {c.ntheta}, vec(c.theta, c.ntheta)));
    } else {
      call.kw("DOUBLE", long_kw(call, c.dbl));
      call.kw("RHO", &rho).kw("THETA", &theta);
    }
    JIX_VPTR r = call.fun(routine_of(c.routine));
    std::ostringstream what;
    what << name_of(c.routine) << (c.back ? " back projection" : "") << " of a " << c.n0 << " x " << c.n1
         << " array of type " << c.type << ", DOUBLE " << c.dbl;
    ASSERT_EQ(r->type, real) << what.str();
    ASSERT_EQ(r->value.arr->dim[0], c.r0) << what.str();
    ASSERT_EQ(r->value.arr->dim[1], c.r1) << what.str();
    const std::vector<LD> got = values(r);
    const LD tol = c.dbl ? 1e-12L : 2e-6L;
    // Counts the mismatches. The count rises only where same() fails, and just the first five are
    // printed, so one wrong kernel does not flood the log with thousands of lines.
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (!same(got[i], c.want[i], tol) && wrong++ < 5)
        ADD_FAILURE() << what.str() << ": element " << i << " is " << got[i] << ", want " << c.want[i];
    if (!c.back) {
      EXPECT_EQ(rho.type, real);
      EXPECT_EQ(theta.type, real);
      // RHO describes the second dimension of the transform and THETA the first, so their lengths
      // have to match r1 and r0.
      EXPECT_EQ(values(&rho).size(), static_cast<size_t>(c.r1));
      EXPECT_EQ(values(&theta).size(), static_cast<size_t>(c.r0));
    }
    // The routine stores arrays in these variables, and they belong to the test, not to the Call.
    // After a back projection they are still undefined, and the call is made all the same.
    JIX_Delvar(&rho);
    JIX_Delvar(&theta);
  }
}

// The grid a forward transform settles: RHO and THETA as the caller gets them.
struct Grid {
  JIX_MEMINT ntheta = 0, nrho = 0;
  std::vector<LD> rho, theta, result;
};

// An empty image stands for zeros of the given size, which is enough when only the grid matters.
// Everything is copied into the Grid before the variables are deleted and the Call ends, so the
// caller has nothing to release.
Grid forward(int routine, int type, JIX_MEMINT nx, JIX_MEMINT ny, const std::vector<LD> &image = {}) {
  Call call(name_of(routine));
  std::vector<LD> v = image.empty() ? std::vector<LD>(static_cast<size_t>(nx * ny), 0) : image;
  JIX_VARIABLE rho{}, theta{};
  call.arg(make(call, type, {nx, ny}, v)).kw("RHO", &rho).kw("THETA", &theta);
  JIX_VPTR r = call.fun(routine_of(routine));
  Grid g;
  g.ntheta = r->value.arr->dim[0];
  g.nrho = r->value.arr->dim[1];
  g.rho = values(&rho);
  g.theta = values(&theta);
  g.result = values(r);
  JIX_Delvar(&rho);
  JIX_Delvar(&theta);
  return g;
}

TEST(HoughRadon, GridDefaults) {
  struct Case {
    int routine, type;
    JIX_MEMINT nx, ny, nrho, ntheta;
    LD rmin, drho;
  };
  // For 100 x 100 the half diagonal is 49.5 * sqrt(2) = 70.004. HOUGH with spacing 1 has RMIN -71
  // and 2 * 71 + 1 = 143 bins, and pi * 70.004 = 219.9 goes with 220 angles. For RADON at 64 x 32
  // the half diagonal is 35.107, or 49.65 spacings of 0.7071; rounded up to 50 that gives RMIN -50
  // * 0.7071 = -35.355 and 101 bins.
  const Case cases[] = {
      {kHough, JIX_TYP_FLOAT, 100, 100, 143, 220, -71, 1},
      {kRadon, JIX_TYP_DOUBLE, 100, 100, 199, 315, -70.00357133746822L, 0.7071067811865476L},
      {kHough, JIX_TYP_FLOAT, 64, 32, 73, 111, -36, 1},
      {kRadon, JIX_TYP_FLOAT, 64, 32, 101, 159, -35.355339f, 0.70710677f},
      {kHough, JIX_TYP_FLOAT, 101, 101, 143, 223, -71, 1},
  };
  for (const Case &c : cases) {
    const Grid g = forward(c.routine, c.type, c.nx, c.ny);
    const char *what = name_of(c.routine);
    EXPECT_EQ(g.nrho, c.nrho) << what << " " << c.nx << " x " << c.ny;
    EXPECT_EQ(g.ntheta, c.ntheta) << what << " " << c.nx << " x " << c.ny;
    ASSERT_EQ(g.rho.size(), static_cast<size_t>(c.nrho));
    ASSERT_EQ(g.theta.size(), static_cast<size_t>(c.ntheta));
    EXPECT_TRUE(same(g.rho[0], c.rmin, 1e-7L)) << what << " RMIN " << g.rho[0];
    EXPECT_TRUE(same(g.rho[1] - g.rho[0], c.drho, 1e-6L)) << what << " DRHO " << g.rho[1] - g.rho[0];
    EXPECT_EQ(g.theta[0], 0);
    // The angles start at 0 in steps of pi / NTHETA, so pi itself, which would repeat the lines of
    // angle 0, is not reached.
    EXPECT_TRUE(same(g.theta[1], static_cast<LD>(M_PI) / c.ntheta, 1e-6L));
  }
}

// The back projection of a forward grid without NX and NY: ρmax read from
// RHO in its own precision.
TEST(HoughRadon, BackProjectionSizeDefaults) {
  struct Case {
    int routine, type;
    JIX_MEMINT side;
  };
  // HOUGH has ρmax 71, and 2 * 71 / sqrt(2) = 100.4 leaves room for 101 positions. For RADON the
  // same quotient falls right at 99, so rounding decides: double precision gives 100 positions and
  // single precision 99. This is why the precision of RHO matters.
  const Case cases[] = {{kHough, JIX_TYP_FLOAT, 101}, {kRadon, JIX_TYP_FLOAT, 99}, {kRadon, JIX_TYP_DOUBLE, 100}};
  for (const Case &c : cases) {
    // The image is all zeros here; only the shape of the transform and its RHO and THETA influence
    // the size under test.
    const Grid g = forward(c.routine, c.type, 100, 100);
    Call call(name_of(c.routine));
    call.arg(make(call, c.type, {g.ntheta, g.nrho}, g.result))
        .kw("BACKPROJECT", long_kw(call, 1))
        .kw("RHO", make(call, c.type, {g.nrho}, g.rho))
        .kw("THETA", make(call, c.type, {g.ntheta}, g.theta));
    JIX_VPTR r = call.fun(routine_of(c.routine));
    EXPECT_EQ(r->value.arr->dim[0], c.side) << name_of(c.routine) << " type " << c.type;
    EXPECT_EQ(r->value.arr->dim[1], c.side) << name_of(c.routine) << " type " << c.type;
  }
}

// HOUGH of a single point: at every angle one vote, in the nearest ρ bin.
TEST(HoughRadon, SinglePointVotesInTheNearestBin) {
  struct Case {
    JIX_MEMINT n, i, j;
    LD value;
    bool gray;
  };
  // The 101 image has its centre on a pixel, the 100 image between pixels, and two cases lie in
  // opposite corners. Without GRAY a value of -2 or 3 still votes 1; with GRAY it votes its own
  // value. The last value, 1e-7, is too small to vote.
  const Case cases[] = {{101, 50, 50, 1, false}, {101, 50, 50, 5, true}, {100, 13, 71, -2, false},
                        {100, 13, 71, -2, true}, {100, 99, 0, 3, false}, {100, 0, 99, 1e-7L, false}};
  for (const Case &c : cases) {
    std::vector<LD> image(static_cast<size_t>(c.n * c.n), 0);
    image[static_cast<size_t>(c.i + c.j * c.n)] = c.value;
    Call call("HOUGH");
    JIX_VARIABLE rho{}, theta{};
    call.arg(make(call, JIX_TYP_DOUBLE, {c.n, c.n}, image)).kw("RHO", &rho).kw("THETA", &theta);
    if (c.gray) call.kw("GRAY", long_kw(call, 1));
    const std::vector<LD> got = values(call.fun(jix::fn_hough));
    const std::vector<LD> r = values(&rho), t = values(&theta);
    const JIX_MEMINT nt = static_cast<JIX_MEMINT>(t.size()), nr = static_cast<JIX_MEMINT>(r.size());
    // The image is square, so the same offset serves for x and y. For 100 pixels it is -49.5.
    const LD xmin = -(c.n - 1) / 2.0L, drho = r[1] - r[0];
    const bool votes = std::fabs(c.value) > 1e-6L;
    const LD weight = c.gray ? c.value : 1;
    for (JIX_MEMINT k = 0; k < nt; ++k) {
      // The position of the point along ρ in units of bins. Adding 0.5 before the floor selects
      // the nearest bin: the centre of the 101 image has ρ = 0, so u = 71 + 0.5 and m = 71 at
      // every angle.
      const LD u = ((c.i + xmin) * std::cos(t[static_cast<size_t>(k)]) +
                    (c.j + xmin) * std::sin(t[static_cast<size_t>(k)]) - r[0]) /
                       drho +
                   0.5L;
      const JIX_MEMINT m = static_cast<JIX_MEMINT>(std::floor(u));
      // When u is almost an integer, the point lies halfway between two bins and rounding may send
      // the vote to either. The bins around m are then left unchecked; the others must still be 0.
      const bool near_edge = std::fabs(u - std::round(u)) < 1e-9L;
      for (JIX_MEMINT b = 0; b < nr; ++b) {
        const LD v = at(got, nt, k, b);
        if (near_edge && (b == m || b == m - 1 || b == m + 1)) continue;
        EXPECT_EQ(v, votes && b == m ? weight : 0) << c.i << ", " << c.j << ": angle " << k << " bin " << b;
      }
    }
    if (c.n == 101) {
      // The centre case is never left to the skip above, so the vote in bin 71 is checked at each
      // angle.
      for (JIX_MEMINT k = 0; k < nt; ++k) EXPECT_EQ(at(got, nt, k, 71), weight);
    }
    JIX_Delvar(&rho);
    JIX_Delvar(&theta);
  }
}

// RADON of ones at θ = 0: one element per row along each column.
TEST(HoughRadon, RadonOfOnesAtThetaZero) {
  for (int linear : {0, 1}) {
    for (int gray : {0, 1}) {
      Call call("RADON");
      JIX_VARIABLE rho{}, theta{};
      // With ones in the image GRAY makes no difference, so all four combinations share one
      // expected value.
      call.arg(make(call, JIX_TYP_FLOAT, {100, 100}, std::vector<LD>(10000, 1)))
          .kw("RHO", &rho)
          .kw("THETA", &theta)
          .kw("LINEAR", long_kw(call, linear))
          .kw("GRAY", long_kw(call, gray));
      JIX_VPTR result = call.fun(jix::fn_radon);
      const std::vector<LD> got = values(result), r = values(&rho);
      const JIX_MEMINT nt = result->value.arr->dim[0];
      // At θ = 0 the sample position along x is ρ + 49.5. The nearest pixel exists for ρ from -50
      // up to but not including 50. LINEAR also needs the neighbour to the right, which narrows
      // the range to -49.5 up to 49.5. Inside it a line crosses 100 rows of ones.
      const LD lo = linear ? -49.5L : -50, hi = linear ? 49.5L : 50;
      for (size_t m = 0; m < r.size(); ++m) {
        const bool inside = r[m] >= lo && r[m] < hi;
        EXPECT_EQ(at(got, nt, 0, static_cast<JIX_MEMINT>(m)), inside ? 100 : 0)
            << "LINEAR " << linear << " GRAY " << gray << " rho " << r[m];
      }
      JIX_Delvar(&rho);
      JIX_Delvar(&theta);
    }
  }
}

// HOUGH with GRAY counts every element once per angle; RADON's integral over
// ρ approaches the image's integral for a blob well inside the grid.
TEST(HoughRadon, IntegralsPerAngle) {
  const JIX_MEMINT n = 40;
  std::vector<LD> blob(static_cast<size_t>(n * n));
  LD total = 0, voting = 0;
  for (JIX_MEMINT j = 0; j < n; ++j)
    for (JIX_MEMINT i = 0; i < n; ++i) {
      // Squared distance from the centre of the 40 x 40 image. In the corners it reaches 760.5,
      // and exp(-19) is about 6e-9, below the 1e-6 a HOUGH vote needs.
      const LD d2 = (i - 19.5L) * (i - 19.5L) + (j - 19.5L) * (j - 19.5L);
      const LD v = std::exp(-d2 / 40);
      blob[static_cast<size_t>(i + j * n)] = v;
      total += v;
      if (v > 1e-6L) voting += v;  // the corners are too small to vote
    }
  struct Case {
    int routine, linear;
    LD want, tol;
  };
  // HOUGH moves each voting element into exactly one bin per angle, so its sum is exact up to
  // rounding. RADON approximates an integral by samples, so its tolerances are wider, and nearest
  // sampling needs more than LINEAR.
  const Case cases[] = {{kHough, 0, voting, 1e-12L}, {kRadon, 1, total, 0.002L}, {kRadon, 0, total, 0.03L}};
  for (const Case &c : cases) {
    Call call(name_of(c.routine));
    JIX_VARIABLE rho{};
    call.arg(make(call, JIX_TYP_DOUBLE, {n, n}, blob)).kw("RHO", &rho).kw("GRAY", long_kw(call, 1));
    if (c.linear) call.kw("LINEAR", long_kw(call, 1));
    JIX_VPTR result = call.fun(routine_of(c.routine));
    const std::vector<LD> got = values(result), r = values(&rho);
    const JIX_MEMINT nt = result->value.arr->dim[0], nr = result->value.arr->dim[1];
    // The RADON sum becomes an integral once it is multiplied by the ρ spacing. HOUGH counts
    // elements, so its factor is 1.
    const LD drho = c.routine == kHough ? 1 : r[1] - r[0];
    for (JIX_MEMINT k = 0; k < nt; ++k) {
      LD sum = 0;
      for (JIX_MEMINT m = 0; m < nr; ++m) sum += at(got, nt, k, m);
      EXPECT_TRUE(same(sum * drho, c.want, c.tol)) << name_of(c.routine) << " LINEAR " << c.linear << " angle " << k
                                                   << ": " << sum * drho << " for " << c.want;
    }
    JIX_Delvar(&rho);
  }
}

// A complex argument is two real planes: each equals the FLOAT transform of
// its part, forward and back.
TEST(HoughRadon, ComplexPlanesAreRealTransforms) {
  // A fixed seed, so that a failure can be repeated.
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int routine : {kHough, kRadon})
    for (int back : {0, 1})
      for (bool zero_imaginary : {true, false}) {
        // For a back projection this supplies the grid and, through it, the shape of the argument.
        // The forward runs take the 9 x 7 image shape.
        const Grid g = forward(routine, JIX_TYP_FLOAT, 9, 7);
        const JIX_MEMINT n0 = back ? g.ntheta : 9, n1 = back ? g.nrho : 7;
        std::vector<LD> re(static_cast<size_t>(n0 * n1)), im(re.size()), both;
        for (size_t i = 0; i < re.size(); ++i) {
          // The zeros of the two planes fall at different places: element 0 is zero in the real
          // part alone, element 1 in the imaginary part alone. A plane that skipped elements by
          // looking at the other one would show up. The casts to float keep the values exact in
          // FLOAT and COMPLEX arrays.
          re[i] = i % 3 ? static_cast<float>(u(gen)) : 0;
          im[i] = zero_imaginary || i % 2 ? 0 : static_cast<float>(u(gen));
          both.push_back(re[i]);
          both.push_back(im[i]);
        }
        // Runs the same shape and grid for either type, so the array type and its values are the
        // only difference between the runs compared.
        const auto run = [&](int type, const std::vector<LD> &v) {
          Call call(name_of(routine));
          call.arg(make(call, type, {n0, n1}, v));
          if (back)
            call.kw("BACKPROJECT", long_kw(call, 1))
                .kw("RHO", make(call, JIX_TYP_FLOAT, {g.nrho}, g.rho))
                .kw("THETA", make(call, JIX_TYP_FLOAT, {g.ntheta}, g.theta));
          JIX_VPTR r = call.fun(routine_of(routine));
          EXPECT_EQ(r->type, type);
          return values(r);
        };
        const std::vector<LD> c = run(JIX_TYP_COMPLEX, both), fr = run(JIX_TYP_FLOAT, re),
                              fi = run(JIX_TYP_FLOAT, im);
        ASSERT_EQ(c.size(), 2 * fr.size());
        for (size_t i = 0; i < fr.size(); ++i) {
          // Compared without tolerance: each plane has to go through the same arithmetic as a real
          // array, not merely come close to it.
          EXPECT_EQ(c[2 * i], fr[i]) << name_of(routine) << " back " << back << " element " << i;
          EXPECT_EQ(c[2 * i + 1], fi[i]) << name_of(routine) << " back " << back << " element " << i;
          if (zero_imaginary) {
            EXPECT_EQ(c[2 * i + 1], 0);
          }
        }
      }
}

TEST(HoughRadon, BackProjectionsOfOneBin) {
  const Grid g = forward(kHough, JIX_TYP_FLOAT, 101, 101);
  // The grid starts at -71 with spacing 1, so bin 71 is ρ = 0. The index used below rests on this.
  ASSERT_EQ(g.rho[71], 0);
  for (LD value : {LD{4}, LD{1e-7L}}) {
    // HOUGH: the bin θ = 0, ρ = 0 is the column x = 0.
    std::vector<LD> tr(static_cast<size_t>(g.ntheta * g.nrho), 0);
    // Angle 0 of bin 71: the angle runs fastest, so the offset is 0 + 71 * NTHETA.
    tr[static_cast<size_t>(71 * g.ntheta)] = value;
    Call call("HOUGH");
    call.arg(make(call, JIX_TYP_FLOAT, {g.ntheta, g.nrho}, tr))
        .kw("BACKPROJECT", long_kw(call, 1))
        .kw("RHO", make(call, JIX_TYP_FLOAT, {g.nrho}, g.rho))
        .kw("THETA", make(call, JIX_TYP_FLOAT, {g.ntheta}, g.theta));
    const std::vector<LD> img = values(call.fun(jix::fn_hough));
    ASSERT_EQ(img.size(), 101u * 101u);
    for (JIX_MEMINT j = 0; j < 101; ++j)
      for (JIX_MEMINT i = 0; i < 101; ++i)
        EXPECT_EQ(at(img, 101, i, j), i == 50 && value > 1e-6L ? value : 0) << i << ", " << j;
  }
  // RADON: a pixel receives the theta spacing when its distance lies in the
  // bin's [ρ, ρ + DRHO), for LINEAR zero.
  const Grid r = forward(kRadon, JIX_TYP_DOUBLE, 30, 30);
  // The first angle, one in between and one close to pi, where the cosine is negative.
  for (JIX_MEMINT k : {JIX_MEMINT{0}, JIX_MEMINT{17}, r.ntheta - 5}) {
    // nrho / 2 is the middle bin, so this one lies three spacings away from ρ = 0 and the sign of
    // the distance matters.
    const JIX_MEMINT m = r.nrho / 2 + 3;
    std::vector<LD> tr(static_cast<size_t>(r.ntheta * r.nrho), 0);
    tr[static_cast<size_t>(k + m * r.ntheta)] = 1;
    Call call("RADON");
    call.arg(make(call, JIX_TYP_DOUBLE, {r.ntheta, r.nrho}, tr))
        .kw("BACKPROJECT", long_kw(call, 1))
        .kw("RHO", make(call, JIX_TYP_DOUBLE, {r.nrho}, r.rho))
        .kw("THETA", make(call, JIX_TYP_DOUBLE, {r.ntheta}, r.theta))
        .kw("NX", long_kw(call, 30))
        .kw("NY", long_kw(call, 30));
    const std::vector<LD> img = values(call.fun(jix::fn_radon));
    const LD spacing = r.theta[1] - r.theta[0], drho = r.rho[1] - r.rho[0];
    int lit = 0;
    for (JIX_MEMINT j = 0; j < 30; ++j)
      for (JIX_MEMINT i = 0; i < 30; ++i) {
        const LD d = (i - 14.5L) * std::cos(r.theta[static_cast<size_t>(k)]) +
                     (j - 14.5L) * std::sin(r.theta[static_cast<size_t>(k)]);
        // The distance in units of bins, counted from the start of bin m: 0 is its lower edge and
        // 1 the start of the next bin.
        const LD t = (d - r.rho[0]) / drho - m;
        // A pixel this close to an edge may be rounded into either bin, so it proves nothing.
        if (std::fabs(t) < 1e-9L || std::fabs(t - 1) < 1e-9L) continue;  // on a bin edge
        const bool inside = t > 0 && t < 1;
        lit += inside;
        EXPECT_TRUE(same(at(img, 30, i, j), inside ? spacing : 0, 1e-12L))
            << "angle " << k << " at " << i << ", " << j;
      }
    // Without this, a bin whose strip misses the image would pass with an empty result.
    EXPECT_GT(lit, 0);
  }
}

// Every walked position lies inside the image, for both widths, however the
// rounding falls; and at most one position is dropped at either end of the
// range the end quotients give.
TEST(HoughRadon, LineWalkStaysInside) {
  std::mt19937 gen(131);
  std::uniform_real_distribution<double> pos(-30, 60), slope(-3, 3);
  int trimmed = 0;
  for (int n = 0; n < 20000; ++n) {
    // Every other line starts far outside (the minor position of a large
    // image), where single precision rounds the start by a large step.
    const bool far_start = n % 2 == 0;
    // The short lines run through sizes down to a single position. The long ones need ten million
    // steps because they begin so far outside.
    const JIX_MEMINT nmin = 1 + n % 37, nmaj = far_start ? 10000000 : 1 + n % 23;
    // 0 reads one element per position, 1 also reads the next one. Taking n / 2 keeps the width
    // independent of far_start, which follows the parity of n, so all four combinations occur.
    const int width = n / 2 % 2;
    // Every seventh short line runs level, which the range has to handle without dividing by the
    // slope.
    float p0f = static_cast<float>(pos(gen)), sf = static_cast<float>(n % 7 == 0 ? 0 : slope(gen));
    if (far_start) {
      p0f = static_cast<float>(pos(gen) * 20000);
      // The slope points back towards the image and is at least 0.5 steep. The start is at most
      // 1.2 million away, so the line arrives within 2.4 million steps, well inside nmaj.
      sf = static_cast<float>(p0f < 0 ? 0.5 + std::fabs(slope(gen)) : -0.5 - std::fabs(slope(gen)));
    }
    for (bool single : {true, false}) {
      // The argument type picks the precision. The double call gets the same float values, so any
      // difference between the two comes from the arithmetic and not from the input.
      const jix::JIX_HOUGHRADON_LINE line =
          single
              ? jix::JIX_HoughRadonLineRange(p0f, sf, nmin, nmaj, width)
              : jix::JIX_HoughRadonLineRange(static_cast<double>(p0f), static_cast<double>(sf), nmin, nmaj, width);
      ASSERT_GE(line.lo, 0);
      ASSERT_LE(line.hi, nmaj);
      // Walks as a kernel does: the position starts at line.p for q = lo and grows by step, so
      // rounding adds up along the way and is part of what is tested.
      double p = line.p;
      for (JIX_MEMINT q = line.lo; q < line.hi; ++q) {
        const JIX_MEMINT r = static_cast<JIX_MEMINT>(p);
        // r + width is the furthest element read, so it has to stay below nmin as well.
        ASSERT_TRUE(r >= 0 && r + width < nmin) << "p0 " << p0f << " slope " << sf << " q " << q << " r " << r;
        p += line.step;
      }
      // The range the end quotients give: the walk keeps it, or drops
      // one position at an end that rounding brought outside.
      JIX_MEMINT lo = 0, hi = 0;
      // The distance from the start to the upper limit. In single precision the subtraction is
      // rounded to float first, as for a float line, because near a start of a million that
      // changes the quotient.
      const double far = single ? static_cast<double>(static_cast<float>(nmin - width) - p0f)
                                : static_cast<double>(nmin - width) - static_cast<double>(p0f);
      if (sf > 1e-6) {
        // Positions must lie at least 1e-6 inside both limits. With p0 = -2.5, slope 0.5, nmin 10
        // and width 0, lo is ceil(5.000002) = 6 and hi is floor(24.999998) + 1 = 25. Step 5 would
        // land on 0 itself, inside the margin, and is left out.
        lo = static_cast<JIX_MEMINT>(std::ceil((1e-6 - p0f) / sf));
        hi = static_cast<JIX_MEMINT>(std::floor((far - 1e-6) / sf)) + 1;
      } else if (sf < -1e-6) {
        // A falling line enters through the upper limit and leaves through 0, so the two quotients
        // change places.
        lo = static_cast<JIX_MEMINT>(std::ceil((far - 1e-6) / sf));
        hi = static_cast<JIX_MEMINT>(std::floor((1e-6 - p0f) / sf)) + 1;
      } else if (p0f >= 0 && p0f + width < nmin) {
        hi = nmaj;
      }
      // The quotients know nothing of the length of the line, so they are cut to its steps, 0 to
      // nmaj.
      lo = std::max<JIX_MEMINT>(lo, 0);
      hi = std::min(hi, nmaj);
      // An empty range has no meaningful ends to compare; it is acceptable only if the quotients
      // left at most one position, which trimming may have removed.
      if (line.hi > line.lo) {
        EXPECT_TRUE(line.lo - lo <= 1 && hi - line.hi <= 1 && line.lo >= lo && line.hi <= hi)
            << "p0 " << p0f << " slope " << sf << ": [" << line.lo << ", " << line.hi << ") of [" << lo << ", " << hi
            << ")";
        trimmed += line.lo != lo || line.hi != hi;
      } else {
        EXPECT_LE(hi - lo, 1) << "p0 " << p0f << " slope " << sf;
      }
    }
  }
  EXPECT_GT(trimmed, 0);  // rounding did bring positions outside
}

TEST(HoughRadon, TypesOfTheResult) {
  struct Case {
    int routine, type, dbl;  // dbl -1: not given
    int want;
  };
  // Without DOUBLE the result follows the precision of the argument: DOUBLE stays DOUBLE, and
  // integers become FLOAT. A given DOUBLE overrides this both ways, so DOUBLE=0 turns DCOMPLEX
  // into COMPLEX and DOUBLE=1 turns BYTE into DOUBLE. Complex input stays complex throughout.
  const Case cases[] = {
      {kHough, JIX_TYP_DOUBLE, 0, JIX_TYP_FLOAT},     {kRadon, JIX_TYP_BYTE, 1, JIX_TYP_DOUBLE},
      {kHough, JIX_TYP_BYTE, -1, JIX_TYP_FLOAT},      {kRadon, JIX_TYP_COMPLEX, -1, JIX_TYP_COMPLEX},
      {kHough, JIX_TYP_COMPLEX, 1, JIX_TYP_DCOMPLEX}, {kRadon, JIX_TYP_DCOMPLEX, 0, JIX_TYP_COMPLEX},
      {kHough, JIX_TYP_LONG, -1, JIX_TYP_FLOAT},      {kRadon, JIX_TYP_LONG64, -1, JIX_TYP_FLOAT},
      {kRadon, JIX_TYP_DOUBLE, -1, JIX_TYP_DOUBLE},   {kHough, JIX_TYP_INT, 1, JIX_TYP_DOUBLE},
  };
  for (const Case &c : cases) {
    Call call(name_of(c.routine));
    const JIX_MEMINT elts = imagetest::is_complex(c.type) ? 2 : 1;
    std::vector<LD> v(static_cast<size_t>(12 * elts), 0);
    v[4] = 3;
    call.arg(make(call, c.type, {4, 3}, v));
    if (c.dbl >= 0) call.kw("DOUBLE", long_kw(call, c.dbl));
    EXPECT_EQ(call.fun(routine_of(c.routine))->type, c.want) << name_of(c.routine) << " of type " << c.type;
  }
}

TEST(HoughRadon, ThetaGivenIsUsedAndComesBackConverted) {
  Call call("HOUGH");
  JIX_VARIABLE theta{}, rho{};
  // Three unevenly spaced angles, unlike any default grid. THETA takes precedence over the NTHETA
  // of 40 below, so the result has three angles.
  assign_int(theta, {0, 1, 3});
  // Two values that must not survive: RHO is an output in the forward direction, whatever it holds
  // before.
  assign_int(rho, {7, 8});
  call.arg(make(call, JIX_TYP_FLOAT, {5, 5}, std::vector<LD>(25, 1)))
      .kw("THETA", &theta)
      .kw("RHO", &rho)
      .kw("NTHETA", long_kw(call, 40));
  JIX_VPTR r = call.fun(jix::fn_hough);
  EXPECT_EQ(r->value.arr->dim[0], 3);
  EXPECT_EQ(theta.type, JIX_TYP_FLOAT);
  EXPECT_EQ(values(&theta), (std::vector<LD>{0, 1, 3}));
  EXPECT_EQ(rho.type, JIX_TYP_FLOAT);  // always rebuilt
  EXPECT_EQ(values(&rho).size(), static_cast<size_t>(r->value.arr->dim[1]));
  JIX_Delvar(&theta);
  JIX_Delvar(&rho);
}

TEST(HoughRadon, InterruptKeepsTheFinishedRows) {
  std::vector<LD> image(25, 0);
  image[2] = 1;       // row 0
  image[2 + 15] = 1;  // row 3
  Call call("HOUGH");
  call.arg(make(call, JIX_TYP_FLOAT, {5, 5}, image));
  // Raises the interrupt before the call, so it is already pending when the routine starts. The
  // routine finishes the row it is on and returns what it has instead of raising an error.
  JIX_BailOut(1);
  JIX_VPTR r = call.fun(jix::fn_hough);
  // The interrupt state is global, so it is cleared at once, before anything else can run into it.
  jix::set_interp_state(jix::kInterpRunning);
  LD sum = 0;
  for (LD v : values(r)) sum += v;
  // Both points together would give two votes per angle, so a sum of 2 * NTHETA would mean that
  // the row 3 point was reached as well.
  EXPECT_EQ(sum, r->value.arr->dim[0]);  // one vote per angle: row 0 only
}

TEST(HoughRadon, RefusedArguments) {
  struct Case {
    const char *what;
    int routine;
    std::vector<JIX_MEMINT> dims;  // empty: a scalar
    bool back, give_rho, give_theta, rho_defined;
    JIX_MEMINT nrho, ntheta;  // of the RHO and THETA given
    int code;
  };
  // The accepted shape for these back projections is [NTHETA, NRHO] = [4, 5]. The swapped case has
  // the right number of elements in the wrong order, and the last one agrees in shape but has a
  // single angle, which leaves the angle spacing undefined.
  const Case cases[] = {
      {"a scalar", kHough, {}, false, false, false, false, 0, 0, JIX_M_NOTARRAY},
      {"a vector", kRadon, {6}, false, false, false, false, 0, 0, JIX_M_ARRAY_MUSTBEND},
      {"three dimensions", kHough, {3, 3, 3}, false, false, false, false, 0, 0, JIX_M_ARRAY_MUSTBEND},
      {"THETA but no RHO", kHough, {4, 5}, true, false, true, false, 0, 4, JIX_M_HOUGHRADON_BACKMISS},
      {"RHO but no THETA", kRadon, {4, 5}, true, true, false, true, 5, 0, JIX_M_HOUGHRADON_BACKMISS},
      {"an undefined RHO", kRadon, {4, 5}, true, true, true, false, 5, 4, JIX_M_HOUGHRADON_INCOMPAT},
      {"[NRHO, NTHETA]", kHough, {5, 4}, true, true, true, true, 5, 4, JIX_M_HOUGHRADON_INCOMPAT},
      {"one THETA", kRadon, {1, 5}, true, true, true, true, 5, 1, JIX_M_HOUGHRADON_INCOMPAT},
  };
  for (const Case &c : cases) {
    Call call(name_of(c.routine));
    if (c.dims.empty()) {
      call.arg(call.own(JIX_GettmpFloat(1)));
    } else {
      JIX_MEMINT n = 1;
      for (JIX_MEMINT d : c.dims) n *= d;
      call.arg(make(call, JIX_TYP_FLOAT, c.dims, std::vector<LD>(static_cast<size_t>(n), 1)));
    }
    JIX_VARIABLE rho{}, theta{};
    if (c.rho_defined) assign_int(rho, std::vector<LD>(static_cast<size_t>(c.nrho), 0));
    // THETA is defined even where it is not passed, with at least one element, so its type can be
    // checked after each case.
    assign_int(theta, std::vector<LD>(static_cast<size_t>(std::max<JIX_MEMINT>(c.ntheta, 1)), 0));
    if (c.back) call.kw("BACKPROJECT", long_kw(call, 1));
    if (c.give_rho) call.kw("RHO", &rho);
    if (c.give_theta) call.kw("THETA", &theta);
    // The checks on the types below depend on the refusal coming before any conversion to FLOAT.
    EXPECT_EQ(raised_code([&] { call.fun(routine_of(c.routine)); }), c.code) << c.what;
    // Nothing is converted in the caller's variables when the call is refused.
    EXPECT_EQ(theta.type, JIX_TYP_INT) << c.what;
    if (c.rho_defined) {
      EXPECT_EQ(rho.type, JIX_TYP_INT) << c.what;
    }
    JIX_Delvar(&rho);
    JIX_Delvar(&theta);
  }
  Call call("HOUGH");
  call.arg(make(call, JIX_TYP_FLOAT, {4, 4}, std::vector<LD>(16, 1))).kw("LINEAR", long_kw(call, 1));
  // LINEAR belongs to RADON. Which code HOUGH raises for it is left open here; it only has to be
  // an error.
  EXPECT_NE(raised_code([&] { call.fun(jix::fn_hough); }), 0);
}

// A one-element RHO leaves the ρ spacing undefined: refused, though the
// transform's shape agrees.
TEST(HoughRadon, RefusedOneElementRho) {
  Call call("RADON");
  JIX_VARIABLE rho{}, theta{};
  assign_int(rho, {3});
  assign_int(theta, {0, 1, 2, 3});
  // A [4, 1] array, its trailing dimension kept.
  JIX_VPTR tr = call.own(JIX_Gettmp());
  // Four angles and one ρ, in agreement with the THETA and RHO above, so the shape gives no reason
  // to refuse.
  JIX_MEMINT dims[2] = {4, 1};
  // Errors from the allocation leave by longjmp, so no null check follows. The element size is
  // that of the FLOAT type set on the next line.
  JIX_MakeArrayErrstate(2, dims, tr, sizeof(float), 0, MSG_LONGJMP, nullptr);
  tr->type = JIX_TYP_FLOAT;
  call.arg(tr).kw("BACKPROJECT", long_kw(call, 1)).kw("RHO", &rho).kw("THETA", &theta);
  // Were the trailing dimension of 1 dropped, the call would be refused for being a vector and the
  // test would miss its point.
  ASSERT_EQ(tr->value.arr->n_dim, 2);
  EXPECT_EQ(raised_code([&] { call.fun(jix::fn_radon); }), JIX_M_HOUGHRADON_INCOMPAT);
  EXPECT_EQ(rho.type, JIX_TYP_INT);
  JIX_Delvar(&rho);
  JIX_Delvar(&theta);
}

}  // namespace
