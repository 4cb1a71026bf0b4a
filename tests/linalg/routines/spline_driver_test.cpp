// SPL_INIT, SPL_INTERP and WTN from the language: types, keywords, shapes
// and the messages for bad input.
#include <gtest/gtest.h>

#include <string>

#include "support/statements.hpp"

namespace {

// Runs language statements and compares what they print with the expected text. SetUp defines the
// variables that the tables in every test refer to: x, y and c for the splines, v and a for the
// wavelets. The cases of a table run in order, and one may assign variables of its own, so a new
// case should not reuse the shared names for other values. Result tests compare the whole output,
// message tests only its beginning.
class SplineWaveletDriver : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // Nine points of the sine on 0 to 2. c is built with the true end slopes, cos(0) = 1 and
    // cos(2), which is what lets the interpolation come within 2e-5.
    run("x = findgen(9) * 0.25 & y = sin(x) & c = spl_init(x, y, yp0=1.0, ypn_1=cos(2.0))");
    // v is the ramp 0 to 7; a is an 8 x 16 array of random numbers from seed 5.
    run("v = findgen(8) & a = randomu(5, 8, 16)");
  }
};

TEST_F(SplineWaveletDriver, SplineResults) {
  struct Case {
    const char *statement, *want;
  };
  // Without end slopes the second derivatives at both ends are 0. yp0 and yp1 must give the same
  // result, and leaving out the far slope must change it. Interpolating at the knots returns the
  // given values, and the result takes the shape of the last argument.
  const Case cases[] = {
      {"y2 = spl_init(x, y) & print, y2[0], y2[8]", "      0.00000      0.00000\n"},
      {"print, size(spl_init(x, y), /type), size(spl_init(x, y, /double), /type), size(spl_init(double(x), y), "
       "/type)",
       "           4           5           5\n"},
      {"t = [0.1, 0.6, 1.3, 1.9] & print, max(abs(spl_interp(x, y, c, t) - sin(t))) lt 2e-5", "   1\n"},
      {"print, max(abs(spl_init(x, y, yp1=1.0, ypn_1=cos(2.0)) - c)) eq 0", "   1\n"},
      {"print, max(abs(spl_init(x, y, yp0=1.0) - c)) gt 0", "   1\n"},
      {"print, spl_interp([0.0, 1, 2], [0.0, 1, 4], spl_init([0.0, 1, 2], [0.0, 1, 4]), [0.0, 1, 2])",
       "      0.00000      1.00000      4.00000\n"},
      {"print, size(spl_interp(x, y, c, [[0.5, 1], [1.5, 2]]), /dimensions)", "           2           2\n"},
      {"print, size(spl_interp(x, y, c, 0.5, /double), /type)", "           5\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.statement), c.want) << c.statement;
}

TEST_F(SplineWaveletDriver, SplineMessages) {
  struct Case {
    const char *statement, *want;
  };
  // The last case repeats an abscissa, 1 and 1, which leaves an interval of zero width to divide
  // by. c[0:7] has 8 elements against 9 in x and y.
  const Case cases[] = {
      {"r = spl_init([1.0], [2.0])", "% SPL_INIT: Array <FLOAT     Array[1]> does not have enough elements.\n"},
      {"r = spl_init([1.0, 2, 3], [2.0, 3])",
       "% SPL_INIT: Array <FLOAT     Array[2]> does not have enough elements.\n"},
      {"r = spl_interp(x, y, c[0:7], 0.5)",
       "% SPL_INTERP: Arguments XA, YA, and Y2A must have the same number of elements.\n"},
      {"r = spl_interp([0.0, 1, 1], [0.0, 1, 2], [0.0, 0, 0], 1.0)",
       "% SPL_INTERP: Bad xa input to routine splint.\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.statement).substr(0, std::string(c.want).size()), c.want);
}

TEST_F(SplineWaveletDriver, WaveletResults) {
  struct Case {
    const char *statement, *want;
  };
  // A ramp has no 4-coefficient details except where the filter wraps from 7 back to 0, hence
  // three zeros and -2.8284. The squares printed add up to 140, as do those of 0 to 7. Four
  // elements are too short and come back unchanged. The input survives the call unless /overwrite
  // is given.
  const Case cases[] = {
      {"print, wtn(v, 4), format='(8f9.4)'",
       "   3.9019  10.0981   0.3660  -3.8301   0.0000   0.0000   0.0000  -2.8284\n"},
      {"print, max(abs(wtn(wtn(v, 4), 4, /inverse) - v)) lt 1e-5", "   1\n"},
      {"print, wtn([1.0, 2, 3, 4], 4)", "      1.00000      2.00000      3.00000      4.00000\n"},
      {"print, max(abs(wtn(wtn(a, 12), 12, /inverse) - a)) lt 1e-5, max(abs(wtn(wtn(a, 20), 20, /inverse) - a)) lt "
       "1e-5",
       "   1   1\n"},
      {"print, size(wtn(a, 4, /column), /dimensions)", "           8          16\n"},
      {"print, max(abs(wtn(wtn(a, 4, /column), 4, /column, /inverse) - a)) lt 1e-5", "   1\n"},
      {"print, max(abs(wtn(a, 4, /column) - wtn(a, 4))) gt 0", "   1\n"},
      {"print, size(wtn(a, 4, /double), /type), size(wtn(double(a), 4), /type)", "           5           5\n"},
      {"print, size(wtn(fltarr(8, 2) + 1, 4), /dimensions)", "           8           2\n"},
      {"r = wtn(v, 4) & print, max(abs(v - findgen(8))) eq 0", "   1\n"},
      {"b = v & r = wtn(b, 4, /overwrite) & print, max(abs(b - wtn(v, 4))) eq 0", "   1\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.statement), c.want) << c.statement;
}

TEST_F(SplineWaveletDriver, WaveletMessages) {
  struct Case {
    const char *statement, *want;
  };
  // One bad dimension is enough: 6 is refused although 8 is a power of 2.
  const Case cases[] = {
      {"r = wtn(fltarr(6, 8), 4)", "% WTN: Dimensions of array must be powers of 2: <FLOAT     Array[6, 8]>.\n"},
      {"r = wtn(v, 6)", "% WTN: Allowed number of coefficients is 4, 12, or 20: 6.\n"},
      {"r = wtn(3.0, 4)", "% WTN: Expression must be an array in this context: <FLOAT    (      3.00000)>.\n"},
  };
  // Only the first characters are compared, so any text after the message is ignored.
  for (const Case &c : cases) EXPECT_EQ(run(c.statement).substr(0, std::string(c.want).size()), c.want);
}

}  // namespace
