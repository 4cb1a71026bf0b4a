// The matrix manager: products, inverses and point and direction transforms
// of random matrices against numpy in the row-vector convention, the
// aliasing rules, the scale-and-translate inverse and the singular cases,
// the two matrix stacks with their depth limits, the node pool, the
// perspective and orthographic matrices with their refusals, the combined
// matrix and the viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ograph/scene/matrix.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

#include "matrix_reference_table.inc"

// In the row-vector layout the translation sits in elements 12 to 14, so this array has zeros
// there. It also serves below as a factor that leaves the top's values as they are.
const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Each element within rel of the reference's largest magnitude.
void expect_near(const double *got, const double *want, int n, double rel, const char *what) {
  // Starting at 1 makes rel an absolute tolerance for small references, while larger ones widen
  // it. With a largest element of 50 and rel 1e-14 the tolerance is 5e-13. Every element shares
  // that one tolerance, so a tiny element next to a large one is held less tightly relative to its
  // own size.
  double scale = 1;
  for (int k = 0; k < n; ++k) scale = std::fmax(scale, std::fabs(want[k]));
  for (int k = 0; k < n; ++k) EXPECT_NEAR(got[k], want[k], rel * scale) << what << " element " << k;
}
// Widens the floats and reuses the double comparison, so the callers pass a rel near single
// precision, 1e-5 in these tests.
void expect_near(const float *got, const double *want, int n, double rel, const char *what) {
  std::vector<double> d(got, got + n);
  expect_near(d.data(), want, n, rel, what);
}

std::vector<float> to_float(const double *v, int n) { return std::vector<float>(v, v + n); }

// ---- Stateless operations ----

TEST(MatrixOps, ProductsMatchNumpyAndAllowAliasing) {
  for (const RefProduct &r : kProducts) {
    double c[16];
    JIX_MMMatMult_d(r.a, r.b, c);
    expect_near(c, r.ab, 16, 1e-14, "double product");

    double a[16], b[16];
    std::memcpy(a, r.a, sizeof a);
    std::memcpy(b, r.b, sizeof b);
    // The result overwrites a, so the product must not read an element of a after storing into it.
    // The bits must equal c, which was computed into separate storage. The first call destroyed a,
    // so it is reloaded before b takes its turn as the output; b is still intact then.
    JIX_MMMatMult_d(a, b, a);  // c is a
    EXPECT_EQ(0, std::memcmp(a, c, sizeof c));
    std::memcpy(a, r.a, sizeof a);
    JIX_MMMatMult_d(a, b, b);  // c is b
    EXPECT_EQ(0, std::memcmp(b, c, sizeof c));

    std::vector<float> fa = to_float(r.a, 16), fb = to_float(r.b, 16);
    float fc[16];
    JIX_MMMatMult(fa.data(), fb.data(), fc);
    expect_near(fc, r.ab, 16, 1e-5, "float product");
    // Separate copies serve as the aliased operands, because fa and fb are still needed as the
    // other factor of each call.
    std::vector<float> alias_a = fa, alias_b = fb;
    JIX_MMMatMult(alias_a.data(), fb.data(), alias_a.data());
    JIX_MMMatMult(fa.data(), alias_b.data(), alias_b.data());
    EXPECT_EQ(0, std::memcmp(alias_a.data(), fc, sizeof fc));
    EXPECT_EQ(0, std::memcmp(alias_b.data(), fc, sizeof fc));
  }
}

TEST(MatrixOps, InversesMatchNumpyInPlaceToo) {
  for (const RefInverse &r : kInverses) {
    double out[16];
    ASSERT_EQ(1, JIX_MMInvertMat_d(r.m, out));
    expect_near(out, r.inv, 16, 1e-12, "double inverse");
    double m[16];
    std::memcpy(m, r.m, sizeof m);
    // Inverting onto the input must give the same bits as inverting into separate storage, not
    // just a close result.
    ASSERT_EQ(1, JIX_MMInvertMat_d(m, m));
    EXPECT_EQ(0, std::memcmp(m, out, sizeof out));

    std::vector<float> fm = to_float(r.m, 16);
    float fout[16];
    ASSERT_EQ(1, JIX_MMInvertMat(fm.data(), fout));
    expect_near(fout, r.inv, 16, 1e-5, "float inverse");
    // The in-place call comes last because it destroys fm, which the call before it still needed.
    ASSERT_EQ(1, JIX_MMInvertMat(fm.data(), fm.data()));
    EXPECT_EQ(0, std::memcmp(fm.data(), fout, sizeof fout));
  }
}

TEST(MatrixOps, ScaleAndTranslateInverseTakesTheShortcut) {
  // Scales 2, 4, 8 and translation 1, 2, 3. The inverse has the reciprocal scales, and each
  // translation element becomes minus itself over its scale: -1/2, -2/4 and -3/8.
  const double m[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1};
  const double want[16] = {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -0.5, -0.5, -0.375, 1};
  double out[16];
  // Fills out with a recognisable pattern, so that an element the inverse fails to write, a zero
  // for instance, shows up as a mismatch below.
  std::memset(out, 0x7f, sizeof out);
  ASSERT_EQ(1, JIX_MMInvertMat_d(m, out));
  // Exact comparison is possible because the scales are powers of two: the reciprocals and the
  // quotients have exact binary values. The same holds for the float run below, which also works
  // in place.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(want[k], out[k]) << k;
  std::vector<float> fm = to_float(m, 16);
  ASSERT_EQ(1, JIX_MMInvertMat(fm.data(), fm.data()));
  for (int k = 0; k < 16; ++k) EXPECT_EQ(float(want[k]), fm[k]) << k;

  // The shortcut needs no determinant: tiny scales (det 1e-18, which the
  // general path calls nearly singular) still invert.
  const double tiny[16] = {1e-6, 0, 0, 0, 0, 1e-6, 0, 0, 0, 0, 1e-6, 0, 1, 1, 1, 1};
  ASSERT_EQ(1, JIX_MMInvertMat_d(tiny, out));
  // The reciprocal of 1e-6 is 1e6, and the translation of 1 becomes -1 * 1e6.
  EXPECT_DOUBLE_EQ(1e6, out[0]);
  EXPECT_DOUBLE_EQ(-1e6, out[12]);
  // Not a scale-and-translate matrix (m15 = 2): the general path gives the
  // same inverse.
  double general[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 2};
  // The determinant is 2 * 4 * 8 * 2 = 128, far from the singular limit, so the call returns 1. It
  // also runs in place.
  ASSERT_EQ(1, JIX_MMInvertMat_d(general, general));
  EXPECT_DOUBLE_EQ(0.5, general[0]);
  EXPECT_DOUBLE_EQ(0.5, general[15]);
}

TEST(MatrixOps, SingularAndNearlySingularInverses) {
  // Determinant exactly 0 (row 1 is twice row 0): 0, out holds a copy of m.
  const double singular[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 5, 7, 3, 0, 2, 9};
  double out[16];
  // The fill differs from the input, so the comparison after the call proves that the refused
  // inverse did write its copy of m.
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(0, JIX_MMInvertMat_d(singular, out));
  EXPECT_EQ(0, std::memcmp(out, singular, sizeof out));
  std::vector<float> fs = to_float(singular, 16);
  float fout[16];
  EXPECT_EQ(0, JIX_MMInvertMat(fs.data(), fout));
  EXPECT_EQ(0, std::memcmp(fout, fs.data(), sizeof fout));

  // |det| = 1e-16: 0, but out holds the scaled adjugate (here the inverse).
  const double tiny_det[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-16};
  // The return value of 0 alone does not tell what out holds: the exactly singular matrix above
  // gave a copy, this one gives 1 / 1e-16 = 1e16 in the last element. A caller must look at the
  // return value before using out.
  EXPECT_EQ(0, JIX_MMInvertMat_d(tiny_det, out));
  const double want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e16};
  for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(want[k], out[k]) << k;
  // Just above the limit the inverse is accepted.
  const double small_det[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e-14};
  // Together with the case before, this brackets the limit: a determinant of 1e-16 is refused and
  // one of 1e-14 passes. The exact threshold is not pinned here.
  EXPECT_EQ(1, JIX_MMInvertMat_d(small_det, out));
}

TEST(MatrixOps, PointAndVectorTransformsMatchNumpy) {
  for (const RefTransform &r : kTransforms) {
    double out[12];
    // The return value is the number of points, 4 here, each of three packed doubles. The last
    // argument is the no-divide switch: 0 divides by w', 1 leaves the transformed coordinates as
    // they are.
    EXPECT_EQ(4, JIX_MMPointMatMult_d(r.pts, out, 4, r.m, 0));
    expect_near(out, r.points, 12, 1e-14, "points");
    EXPECT_EQ(4, JIX_MMPointMatMult_d(r.pts, out, 4, r.m, 1));
    expect_near(out, r.points_nodiv, 12, 1e-14, "points, no divide");
    EXPECT_EQ(4, JIX_MMVectorMatMult_d(r.pts, out, 4, r.m, 1));
    expect_near(out, r.vectors, 12, 1e-14, "vectors");
    EXPECT_EQ(4, JIX_MMVectorMatMult_d(r.pts, out, 4, r.m, 0));
    expect_near(out, r.vectors_div, 12, 1e-12, "vectors, divided");

    // In place.
    double in_place[12];
    std::memcpy(in_place, r.pts, sizeof in_place);
    // Input and output are the same array, so all three coordinates of a point have to be read
    // before the first one is stored.
    JIX_MMPointMatMult_d(in_place, in_place, 4, r.m, 0);
    expect_near(in_place, r.points, 12, 1e-14, "points in place");

    std::vector<float> fm = to_float(r.m, 16), fp = to_float(r.pts, 12);
    float fout[12];
    EXPECT_EQ(4, JIX_MMPointMatMult(fp.data(), fout, 4, fm.data(), 0));
    expect_near(fout, r.points, 12, 1e-5, "float points");
    // The vectors go last because this call overwrites fp, which the point transform above still
    // reads.
    EXPECT_EQ(4, JIX_MMVectorMatMult(fp.data(), fp.data(), 4, fm.data(), 1));
    expect_near(fp.data(), r.vectors, 12, 1e-5, "float vectors in place");
  }
}

TEST(MatrixOps, DivideOnlyWithoutNoDivide) {
  // w' = 2 for the point (1, 1, 1): m3 + m7 + m11 + m15 = 2.
  double m[16];
  std::memcpy(m, kIdentity, sizeof m);
  // With the identity's zeros in elements 3, 7 and 11, w' is simply element 15, whatever the
  // point.
  m[15] = 2;
  m[12] = 4;  // x' = 1 + 4
  const double p[3] = {1, 1, 1};
  double out[3];
  JIX_MMPointMatMult_d(p, out, 1, m, 0);
  // x' is 1 + 4 = 5 and w' is 2, so x comes out as 2.5; y and z are 1 / 2. Without the divide, the
  // next call gives 5, 1 and 1. All these values are exact in binary, hence EXPECT_EQ.
  EXPECT_EQ(2.5, out[0]);
  EXPECT_EQ(0.5, out[1]);
  EXPECT_EQ(0.5, out[2]);
  JIX_MMPointMatMult_d(p, out, 1, m, 1);
  EXPECT_EQ(5, out[0]);
  EXPECT_EQ(1, out[1]);
  EXPECT_EQ(1, out[2]);
  // Directions ignore the translation.
  JIX_MMVectorMatMult_d(p, out, 1, m, 1);
  EXPECT_EQ(1, out[0]);
}

TEST(MatrixOps, IdentityIsBitForBit) {
  double d[16];
  float f[16];
  JIX_MMIdentity_d(d);
  JIX_MMIdentity(f);
  EXPECT_EQ(1, JIX_MMIsIdentity_d(d));
  EXPECT_EQ(1, JIX_MMIsIdentity(f));
  struct Case {
    int element;
    // Each case spoils one element of an identity. The value -0.0 compares equal to 0.0 as a
    // number, so only a test of the bits can turn it down; 1e-300 is a difference that no
    // tolerance would notice.
    double value;
  } cases[] = {{1, -0.0}, {0, std::numeric_limits<double>::quiet_NaN()}, {12, 1e-300}, {15, -1}};
  for (const Case &c : cases) {
    JIX_MMIdentity_d(d);
    JIX_MMIdentity(f);
    d[c.element] = c.value;
    f[c.element] = float(c.value);
    EXPECT_EQ(0, JIX_MMIsIdentity_d(d)) << c.element;
    // Narrowed to float, 1e-300 underflows to 0, so the float matrix is still an exact identity
    // and the refusal cannot be expected of it.
    if (c.value != 1e-300) {
      EXPECT_EQ(0, JIX_MMIsIdentity(f)) << c.element;
    }
  }
}

TEST(MatrixOps, TransposeAndCopy) {
  double d[16], copy[16];
  float f[16];
  // Each element holds its own index, so a misplaced element names the place it came from.
  // Integers up to 15 are exact in both types.
  for (int k = 0; k < 16; ++k) d[k] = f[k] = float(k);
  JIX_MMTranspose_d(d);
  JIX_MMTranspose(f);
  for (int k = 0; k < 16; ++k) {
    // Index k stands for row k / 4 and column k % 4, and the formula swaps them. Element 1 must
    // hold 4, and element 4 must hold 1.
    EXPECT_EQ(double((k % 4) * 4 + k / 4), d[k]) << k;
    EXPECT_EQ(float((k % 4) * 4 + k / 4), f[k]) << k;
  }
  JIX_MMCopyMatrix_d(d, copy);
  EXPECT_EQ(0, std::memcmp(d, copy, sizeof d));
  float fcopy[16];
  JIX_MMCopyMatrix(f, fcopy);
  EXPECT_EQ(0, std::memcmp(f, fcopy, sizeof f));
}

// ---- The matrix-stack record ----

class MatrixStack : public jixtest::StatementTest {
 protected:
  JIX_MM *mm = nullptr;
  void SetUp() override {
    StatementTest::SetUp();
    mm = JIX_MMCreate(MSG_LONGJMP, nullptr);
    ASSERT_NE(nullptr, mm);
  }
  void TearDown() override {
    // Some tests end with entries still pushed, and destroying the manager hands them back to the
    // pool that all managers share.
    if (mm) JIX_MMDestroy(mm, MSG_RET, nullptr);
  }
  // The pool outlives a single manager, so its length depends on the tests that ran before. The
  // tests therefore compare lengths before and after a step and do not expect fixed numbers.
  static JIX_MEMINT pool_free() { return JIX_LinkNodeFreeLength(JIX_MMNodePool()); }
  // The code of the message a call with MSG_RET gave, 0 for none.
  template <class F> static int reported(F &&f) {
    // Without the reset, a message from an earlier call would be taken for one from f.
    JIX_MessageResetSysvErrorState();
    f();
    return jixtest::last_message_code();
  }
};

TEST_F(MatrixStack, NewRecord) {
  EXPECT_EQ(JIX_MM_PROJECTION, mm->stack_select);
  EXPECT_EQ(&mm->projection, mm->current);
  for (JIX_MM_STACK *s : {&mm->projection, &mm->model_view}) {
    // The bottom entry lives inside the stack record and does not come from the pool. A new stack
    // therefore has depth 1 without having taken a node.
    EXPECT_EQ(&s->base, s->top);
    EXPECT_EQ(1, s->depth);
    EXPECT_EQ(nullptr, s->base.next);
    EXPECT_EQ(1, JIX_MMIsIdentity_d(s->base.matrix));
  }
  EXPECT_EQ(1, JIX_MMIsIdentity_d(mm->combined));
  // Both tops are identities, so their product is one too and the stored combined matrix is valid
  // from the start.
  EXPECT_EQ(0, mm->combined_stale);
  for (JIX_LONG v : mm->viewport) EXPECT_EQ(0, v);
  EXPECT_EQ(0, mm->half_size[0]);
  EXPECT_EQ(0, mm->centre[1]);
}

TEST_F(MatrixStack, DepthLimitsAndRefusals) {
  // The base entry counts toward the depth: 1 + 999 pushes give the limit of 1000.
  for (int k = 0; k < 999; ++k) {
    ASSERT_EQ(0, reported([&] { JIX_MMPush(mm, MSG_RET, nullptr); })) << k;
  }
  EXPECT_EQ(1000, mm->projection.depth);
  // Kept to show that the refused push below leaves the top entry in place as well as the depth.
  JIX_MM_NODE *top = mm->projection.top;
  EXPECT_EQ(JIX_M_GMTRX_STACKOVRFLOW, reported([&] { JIX_MMPush(mm, MSG_RET, nullptr); }));
  EXPECT_EQ(1000, mm->projection.depth);
  EXPECT_EQ(top, mm->projection.top);
  // The limit applies to each stack by itself; filling the projection stack takes nothing from the
  // other one.
  EXPECT_EQ(1, mm->model_view.depth);

  for (int k = 0; k < 999; ++k) JIX_MMPop(mm, MSG_RET, nullptr);
  EXPECT_EQ(1, mm->projection.depth);
  // After as many pops as pushes the top is the built-in base again. It cannot be popped, so a
  // stack is never empty.
  EXPECT_EQ(&mm->projection.base, mm->projection.top);
  EXPECT_EQ(JIX_M_GMTRX_STACKUNDFLOW, reported([&] { JIX_MMPop(mm, MSG_RET, nullptr); }));
  EXPECT_EQ(1, mm->projection.depth);
  // With MSG_LONGJMP the refusals unwind.
  EXPECT_EQ(JIX_M_GMTRX_STACKUNDFLOW, jixtest::raised_code([&] { JIX_MMPop(mm, MSG_LONGJMP, nullptr); }));
}

TEST_F(MatrixStack, OverflowIntoAnErrorState) {
  for (int k = 0; k < 999; ++k) JIX_MMPush(mm, MSG_RET, nullptr);
  JIX_ERRSTATE es{};
  JIX_MessageResetSysvErrorState();
  // MSG_SUPPRESS together with an error state stores the code in es, which the caller can raise
  // later, as the last line does.
  JIX_MMPush(mm, MSG_SUPPRESS, &es);
  EXPECT_EQ(JIX_M_GMTRX_STACKOVRFLOW, es.code);
  EXPECT_EQ(0, jixtest::last_message_code());  // recorded, not issued
  EXPECT_EQ(JIX_M_GMTRX_STACKOVRFLOW, jixtest::raised_code([&] { JIX_MessageThrowErrstate(MSG_LONGJMP, &es); }));
}

TEST_F(MatrixStack, StacksAreIndependent) {
  const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  JIX_MMSelectStack(mm, JIX_MM_MODELVIEW);
  EXPECT_EQ(&mm->model_view, mm->current);
  // The selected top is still the identity, so the product equals t exactly and the comparisons
  // below may use memcmp.
  JIX_MMMultMatrix(mm, t);
  JIX_MMSelectStack(mm, JIX_MM_PROJECTION);
  JIX_MMPush(mm, MSG_RET, nullptr);
  // Replaces just the top entry; the depth stays at 2 until the next push.
  JIX_MMLoadIdentity(mm);
  JIX_MMPush(mm, MSG_RET, nullptr);
  EXPECT_EQ(3, mm->projection.depth);
  EXPECT_EQ(1, mm->model_view.depth);
  EXPECT_EQ(0, std::memcmp(t, mm->model_view.top->matrix, sizeof t));
  JIX_MMPop(mm, MSG_RET, nullptr);
  JIX_MMPop(mm, MSG_RET, nullptr);
  EXPECT_EQ(1, mm->projection.depth);

  // Push duplicates the top; pop brings back the entry below unchanged.
  JIX_MMSelectStack(mm, JIX_MM_MODELVIEW);
  JIX_MMPush(mm, MSG_RET, nullptr);
  EXPECT_EQ(0, std::memcmp(t, mm->model_view.top->matrix, sizeof t));
  EXPECT_EQ(&mm->model_view.base, mm->model_view.top->next);
  // Spoils the duplicate. If push shared the matrix between the two entries, the pop below would
  // show an identity where t is expected.
  JIX_MMLoadIdentity(mm);
  JIX_MMPop(mm, MSG_RET, nullptr);
  EXPECT_EQ(0, std::memcmp(t, mm->model_view.top->matrix, sizeof t));
  EXPECT_EQ(1, JIX_MMIsIdentity_d(mm->projection.top->matrix));
}

TEST_F(MatrixStack, MultiplyActsBeforeTheTop) {
  // Translate, then scale: top = S.T, a point is scaled, then translated.
  const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  const float s[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
  JIX_MMSelectStack(mm, JIX_MM_MODELVIEW);
  JIX_MMMultMatrix(mm, t);
  EXPECT_EQ(mm, JIX_MMMultMatrixFloat(mm, s));
  const double p[3] = {1, 1, 1};
  double q[3];
  JIX_MMPointMatMult_d(p, q, 1, mm->model_view.top->matrix, 0);
  // The scale acts first: 1 * 2 + 10 = 12, 1 * 3 + 20 = 23 and 1 * 4 + 30 = 34. The opposite order
  // would give (1 + 10) * 2 = 22 for x.
  EXPECT_EQ(12, q[0]);
  EXPECT_EQ(23, q[1]);
  EXPECT_EQ(34, q[2]);
}

TEST_F(MatrixStack, StaleFlagFollowsTheTops) {
  struct Step {
    const char *what;
    void (*op)(JIX_MM *);
  } steps[] = {
      {"push", [](JIX_MM *m) { JIX_MMPush(m, MSG_RET, nullptr); }},
      {"pop", [](JIX_MM *m) { JIX_MMPop(m, MSG_RET, nullptr); }},
      {"load identity", [](JIX_MM *m) { JIX_MMLoadIdentity(m); }},
      {"multiply", [](JIX_MM *m) { JIX_MMMultMatrix(m, kIdentity); }},
      {"frustum", [](JIX_MM *m) { JIX_MMFrustum(m, -1, 1, -1, 1, 1, 10); }},
      {"ortho", [](JIX_MM *m) { JIX_MMOrtho(m, -1, 1, -1, 1, 1, 10); }},
  };
  // Fetching the combined matrix clears the flag before every step, so a set flag afterwards is
  // that step's doing. The push comes before the pop in the table so that the pop has an entry to
  // remove. Multiplying by the identity sets the flag too: the call counts, not a change of
  // values.
  for (const Step &s : steps) {
    JIX_MMGetCombined(mm);
    ASSERT_EQ(0, mm->combined_stale);
    s.op(mm);
    EXPECT_NE(0, mm->combined_stale) << s.what;
  }
  JIX_MMGetCombined(mm);
  // Neither the choice of stack nor the viewport enters the combined matrix, so it stays valid.
  JIX_MMSelectStack(mm, JIX_MM_MODELVIEW);
  JIX_MMSetViewport(mm, 0, 0, 10, 10);
  EXPECT_EQ(0, mm->combined_stale);
}

TEST_F(MatrixStack, EntriesComeFromTheSharedPool) {
  const JIX_MEMINT before = pool_free();
  JIX_MMPush(mm, MSG_RET, nullptr);
  // An empty pool grows by a block of 8 entries.
  const JIX_MEMINT expected_free = before == 0 ? kMMPoolBlock - 1 : before - 1;
  // With 3 free entries the push leaves 2. With none, a block of 8 is added and one of them is
  // used, which leaves 7.
  EXPECT_EQ(expected_free, pool_free());
  JIX_MMPop(mm, MSG_RET, nullptr);
  EXPECT_EQ(expected_free + 1, pool_free());

  // A second manager draws on the same entries; destroying a manager gives
  // back what is still pushed on either stack.
  JIX_MM *other = JIX_MMCreate(MSG_LONGJMP, nullptr);
  const JIX_MEMINT start = pool_free();
  for (int k = 0; k < 5; ++k) JIX_MMPush(other, MSG_RET, nullptr);
  JIX_MMSelectStack(other, JIX_MM_MODELVIEW);
  for (int k = 0; k < 7; ++k) JIX_MMPush(other, MSG_RET, nullptr);
  // Taken after 5 + 7 = 12 pushes on the two stacks of the other manager. Destroying it must
  // return all 12, whichever stack is selected at that time.
  const JIX_MEMINT pushed_free = pool_free();
  EXPECT_EQ(1, JIX_MMDestroy(other, MSG_RET, nullptr));
  EXPECT_EQ(pushed_free + 12, pool_free());
  EXPECT_GE(pool_free(), start);
  // Pushes after that allocate nothing new.
  const JIX_MEMINT free_now = pool_free();
  for (int k = 0; k < 12; ++k) JIX_MMPush(mm, MSG_RET, nullptr);
  // At least 12 entries are free at this point because the destroyed manager just returned that
  // many, so the count falls by exactly 12 and the pool does not grow.
  EXPECT_EQ(free_now - 12, pool_free());
}

TEST_F(MatrixStack, DegenerateBoundsAreRefusedInOrder) {
  struct Case {
    double l, r, b, t, n, f;
    int frustum_code, ortho_code;
  } cases[] = {
      {1, 1, 0, 0, 2, 2, JIX_M_GMTRX_LRFRUSTEQ, JIX_M_GMTRX_LRVWVOLEQ},  // all equal: left/right first
      {0, 1, 3, 3, 2, 2, JIX_M_GMTRX_TBFRUSTEQ, JIX_M_GMTRX_TPVWVOLEQ},
      {0, 1, 0, 1, 5, 5, JIX_M_GMTRX_NFFRUSTEQ, JIX_M_GMTRX_NFVWVOLEQ},
      {-2, -2, 0, 1, 1, 9, JIX_M_GMTRX_LRFRUSTEQ, JIX_M_GMTRX_LRVWVOLEQ},
  };
  double before[16];
  std::memcpy(before, mm->projection.top->matrix, sizeof before);
  for (const Case &c : cases) {
    // These calls take no message action: a refusal raises, and raised_code catches it. Where
    // several bounds coincide, the code shows which pair was checked first.
    EXPECT_EQ(c.frustum_code, jixtest::raised_code([&] { JIX_MMFrustum(mm, c.l, c.r, c.b, c.t, c.n, c.f); }));
    EXPECT_EQ(c.ortho_code, jixtest::raised_code([&] { JIX_MMOrtho(mm, c.l, c.r, c.b, c.t, c.n, c.f); }));
  }
  // Eight refusals later the top still has the same bits, so the bounds are checked before the
  // matrix is touched.
  EXPECT_EQ(0, std::memcmp(before, mm->projection.top->matrix, sizeof before));
}

TEST_F(MatrixStack, ProjectionsAndCombinedMatchNumpy) {
  for (const RefProjection &r : kProjections) {
    // A fresh manager for each case starts with identities on both stacks, so the top after one
    // call is the bare projection.
    JIX_MM *m = JIX_MMCreate(MSG_LONGJMP, nullptr);
    const double *b = r.bounds;
    if (r.ortho)
      JIX_MMOrtho(m, b[0], b[1], b[2], b[3], b[4], b[5]);
    else
      JIX_MMFrustum(m, b[0], b[1], b[2], b[3], b[4], b[5]);
    expect_near(m->projection.top->matrix, r.matrix, 16, 1e-15, r.ortho ? "ortho" : "frustum");
    JIX_MMSelectStack(m, JIX_MM_MODELVIEW);
    JIX_MMMultMatrix(m, r.model_view);

    std::vector<float> pts = to_float(r.pts, 12);
    float out[12];
    JIX_MMTransformPoints(m, pts.data(), 4, out);  // stale: recomputed first
    EXPECT_EQ(0, m->combined_stale);
    expect_near(out, r.projected, 12, 1e-5, "projected points");

    double combined[16];
    // With row vectors the point meets the left factor first, so the model-view matrix stands to
    // the left of the projection.
    JIX_MMMatMult_d(r.model_view, r.matrix, combined);
    // The returned pointer is the field inside the record, not a copy; its contents change when
    // the matrix is computed again.
    EXPECT_EQ(m->combined, JIX_MMGetCombined(m));
    expect_near(m->combined, combined, 16, 1e-14, "combined");
    JIX_MMDestroy(m, MSG_RET, nullptr);
  }
}

TEST_F(MatrixStack, Viewport) {
  JIX_MMSetViewport(mm, 10, 20, 101, 50);
  EXPECT_EQ(10, mm->viewport[0]);
  EXPECT_EQ(20, mm->viewport[1]);
  EXPECT_EQ(101, mm->viewport[2]);
  EXPECT_EQ(50, mm->viewport[3]);
  // An odd width keeps its half: 101 / 2 = 50.5. The centre is the corner plus the half size, 10 +
  // 50.5 = 60.5 and 20 + 25 = 45.
  EXPECT_EQ(50.5, mm->half_size[0]);
  EXPECT_EQ(25, mm->half_size[1]);
  EXPECT_EQ(60.5, mm->centre[0]);
  EXPECT_EQ(45, mm->centre[1]);
}

}  // namespace
