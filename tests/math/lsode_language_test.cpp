// LSODE through the language against the integrator called directly on the
// same problem, and the state it leaves when the user's function fails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "compiler/codegen/compile_driver.hpp"
#include "jix_export.h"
#include "math/jix_ode.hpp"
#include "math/lsodar.hpp"
#include "support/call.hpp"
#include "support/statements.hpp"

namespace {

using jix::OdeInt;

// lst_fail creates its array before raising the error, so the unwinding has a local value to
// release. The test on x lets the integration get under way from 0 before it fails.
constexpr const char *kFunctions =
    "function lst_osc, x, y\n  return, [y[1], -y[0]]\nend\n"
    "function lst_fail, x, y\n  t = findgen(50)\n  if x gt 0.25 then message, 'no derivative'\n"
    "  return, -y\nend\n";

class Lsode : public jixtest::StatementTest {
 protected:
  // The functions are compiled before each test body, because LSODE is given them by name.
  void SetUp() override {
    StatementTest::SetUp();
    jixtest::compile_text_once(kFunctions);
  }
  static JIX_VPTR var(const char *name) { return JIX_GetVarAddr1(name, 1); }
  // The descriptor's length excludes the terminating zero, so "lst_osc" gives 7.
  static JIX_VPTR text(jixtest::Call &c, const char *s) {
    JIX_STRING str{static_cast<int32_t>(std::strlen(s)), 0, const_cast<char *>(s)};
    return c.own(JIX_GettmpJIXString(&str));
  }
};

// The same right-hand side as lst_osc. The two must stay arithmetically identical, because the
// results are compared for exact equality.
void oscillator(OdeInt *, double *, double *y, double *yd) {
  yd[0] = y[1];
  yd[1] = -y[0];
}

TEST_F(Lsode, ReproducesTheIntegratorExactly) {
  // The integrator directly, with LSODE's settings.
  OdeInt n = 2, itol = 1, itask = 1, istate = 1, iopt = 0, jt = 2, ng = 0, flags = 0;
  // The larger of the two workspace needs, one for each method: for n = 2 they are 22 + 18 + 4 =
  // 44 and 20 + 32 = 52, so lrw is 52 and liw is 22.
  OdeInt lrw = 22 + 9 * n + n * n > 20 + 16 * n ? 22 + 9 * n + n * n : 20 + 16 * n, liw = 20 + n;
  std::vector<double> y{0.25, 1.0}, rwork(static_cast<size_t>(lrw));
  std::vector<OdeInt> iwork(static_cast<size_t>(liw));
  // The integrator takes an end time while LSODE takes a step, so 3.5 here matches start 0.5 plus
  // step 3.0 below. Start values and tolerances must match too, or the steps would differ.
  double t = 0.5, tout = 3.5, rtol = 1e-7, atol = 1e-7;
  jix::lsodar(oscillator, &n, y.data(), &t, &tout, &itol, &rtol, &atol, &itask, &istate, &iopt, rwork.data(), &lrw,
              iwork.data(), &liw, nullptr, &jt, nullptr, &ng, &flags, 0);
  ASSERT_EQ(istate, 2);

  run("lst_y = [0.25d, 1d] & lst_s = 0");
  jixtest::Call call("LSODE");
  call.arg(var("LST_Y"))
      .arg(call.own(JIX_GettmpDouble(0.5)))
      .arg(call.own(JIX_GettmpDouble(3.0)))
      .arg(text(call, "lst_osc"))
      .arg(var("LST_S"));
  JIX_VPTR r = call.fun(jix::fn_lsode);
  const double *out = reinterpret_cast<const double *>(r->value.arr->data);
  EXPECT_EQ(out[0], y[0]);
  EXPECT_EQ(out[1], y[1]);
  // The status variable receives the integrator's istate, where 2 means success.
  EXPECT_EQ(JIX_LongScalar(var("LST_S")), 2);
  EXPECT_EQ(JIX_EzCallbackCurrent(), nullptr);
}

TEST_F(Lsode, AnErrorInTheFunctionUnwindsCleanly) {
  run("lst_y = [1d, 2d] & lst_s = 0");
  // Counted before the inner block and compared after it, so the arguments owned by the Call are
  // released by then and do not show up as leftovers.
  const int temps_before = JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP);
  {
    jixtest::Call call("LSODE");
    call.arg(var("LST_Y"))
        .arg(call.own(JIX_GettmpDouble(0)))
        .arg(call.own(JIX_GettmpDouble(1)))
        .arg(text(call, "lst_fail"))
        .arg(var("LST_S"));
    EXPECT_NE(jixtest::raised_code([&] { call.fun(jix::fn_lsode); }), 0);
  }
  EXPECT_EQ(JIX_EzCallbackCurrent(), nullptr) << "the previous record is current again";
  // The status variable is written even though the call ended in an error.
  EXPECT_EQ(JIX_LongScalar(var("LST_S")), -1);
  EXPECT_EQ(JIX_TmpvarControl(JIX_TMPVAR_CTL_NTEMP), temps_before) << "no temporary left behind";
  // The next integration starts afresh.
  run("lst_r = lsode(lst_y, 0, 0.1d, 'lst_osc', lst_s)");
  // lst_s still holds -1 from the failed call when this integration begins, and it must not hinder
  // the new start.
  EXPECT_EQ(JIX_LongScalar(var("LST_S")), 2);
}

}  // namespace
