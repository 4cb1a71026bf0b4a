// The special functions and distributions end to end: the built module with
// the real numerical libraries, called as a wrapper would, against scipy's
// values (reference/make_sf_reference.py) in both precisions. The libraries'
// own tests hold the tight accuracy bounds; this one catches what the module
// could get wrong on the way (export, argument order, precision, result).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "jix_export.h"
#include "module_fixture.hpp"
#include "support/own_process.hpp"

namespace {

struct FunctionRow {
  const char *name;
  int alternative;
  int inputs;
  double x, y, z;
  double double_value;
  double single_value;
};

const FunctionRow kFunctions[] = {
#include "reference/sf_reference.inc"
};

struct StatementRow {
  const char *statement;
  int single;
  double value;
};

const StatementRow kScalars[] = {
#include "reference/sf_scalar_reference.inc"
};

class ModuleFunctions : public jixmodtest::SessionTest {
 protected:
  static void SetUpTestSuite() { start(JIX_IMSL_MODULE_DIR); }
  // Element i of a FLOAT or DOUBLE variable of the main level.
  static double element(const char *name, int i) {
    JIX_VPTR v = JIX_GetVarAddr(name);
    if (!v) return NAN;
    JIX_MEMINT n = 0;
    char *data = nullptr;
    JIX_VarGetData(v, &n, &data, 0);
    if (i >= n) return NAN;
    if (v->type == JIX_TYP_FLOAT) return reinterpret_cast<float *>(data)[i];
    if (v->type == JIX_TYP_DOUBLE) return reinterpret_cast<double *>(data)[i];
    return NAN;
  }
  static std::string literal(double v, bool single) {
    char buf[40];
    std::snprintf(buf, sizeof buf, single ? "%.9g" : "%.17g",
                  single ? static_cast<double>(static_cast<float>(v)) : v);
    // Doubles take the exponent letter d (or a d suffix), floats need a
    // decimal point or an exponent.
    bool has_point = false;
    for (char *c = buf; *c; ++c) {
      if (*c == '.' || *c == 'e') has_point = true;
      if (*c == 'e' && !single) *c = 'd';
    }
    std::string s = buf;
    if (single) return has_point ? s : s + ".0";
    return s.find('d') == std::string::npos ? s + "d" : s;
  }
  static void expect_close(double got, double want, bool single, const std::string &label) {
    const double tol = single ? 4 * 1.1920929e-7 * std::fabs(want) + 1e-37 : 1e-11 * std::fabs(want) + 1e-300;
    EXPECT_NEAR(got, want, tol) << label;
  }
};

TEST_F(ModuleFunctions, DispatcherRowsInBothPrecisions) {
  JIX_TEST_IN_OWN_PROCESS();
  for (const FunctionRow &r : kFunctions) {
    for (bool single : {false, true}) {
      const double in[3] = {r.x, r.y, r.z};
      std::string st = single ? "s = 7LL & res = fltarr(1) & MATHSTAT_135, 4L, s, ["
                              : "s = 7LL & res = dblarr(1) & MATHSTAT_135, 5L, s, [";
      st += literal(in[0], single) + "], 1LL, " + std::to_string(r.alternative) + ", '" + r.name + "', res";
      for (int k = 1; k < r.inputs; ++k) st += ", [" + literal(in[k], single) + "]";
      const std::string out = run(st);
      const std::string label = st + "\n" + out;
      EXPECT_EQ(out.find("IMSL Error"), std::string::npos) << label;
      expect_close(element("res", 0), single ? r.single_value : r.double_value, single, label);
    }
  }
}

TEST_F(ModuleFunctions, ScalarProceduresInBothPrecisions) {
  JIX_TEST_IN_OWN_PROCESS();
  for (const StatementRow &r : kScalars) {
    const std::string out = run(std::string("s = 7LL & ") + r.statement);
    const std::string label = std::string(r.statement) + "\n" + out;
    EXPECT_EQ(out.find("IMSL Error"), std::string::npos) << label;
    expect_close(element("r", 0), r.value, r.single != 0, label);
  }
}

TEST_F(ModuleFunctions, OverflowOfAnEarlyElementIsAFatalError) {
  JIX_TEST_IN_OWN_PROCESS();
  const std::string out = run("s = 7LL & rf = fltarr(2) & MATHSTAT_135, 4L, s, [100.0, 1.0], 2LL, 0, 'GAMMA', rf");
  EXPECT_NE(out.find("IMSL Error: IMSL_GAMMA: Fatal error: "), std::string::npos) << out;
  EXPECT_EQ(run("print, s"), run("print, 0LL"));
}

TEST_F(ModuleFunctions, PoissonOverAnArray) {
  JIX_TEST_IN_OWN_PROCESS();
  // scipy.stats.poisson.cdf([0, 1, 2, 10], [1, 1, 2.5, 3])
  const double want[4] = {0.36787944117144233, 0.7357588823428847, 0.5438131158833297, 0.9997076630493527};
  run("s = 7LL & r = dblarr(4) & MATHSTAT_172, 5L, s, [0LL, 1LL, 2LL, 10LL], [1d, 1d, 2.5d, 3d], 4LL, r");
  run("rf = fltarr(4) & MATHSTAT_172, 4L, s, [0LL, 1LL, 2LL, 10LL], [1.0, 1.0, 2.5, 3.0], 4LL, rf");
  for (int i = 0; i < 4; ++i) {
    expect_close(element("r", i), want[i], false, "double " + std::to_string(i));
    expect_close(element("rf", i), static_cast<float>(want[i]), true, "single " + std::to_string(i));
  }
}

}  // namespace
