// AXIS on the recording device: the axis and side chosen by XAXIS, YAXIS and
// ZAXIS, the point it passes through in data, device or normal coordinates,
// the range it rescales from, SAVE writing the new scaling back (and
// nothing written without it), STYLE 4, a logarithmic axis redrawn from its
// stored decades, the character size of a multi-plot page and a TICKUNITS
// word that does not parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dgraphics/plots/axis_recorder.hpp"
#include "dgraphics/graphics.hpp"

namespace {

using namespace axistest;

class AxisRoutineTest : public AxisTest {
 protected:
  static bool drew(int x0, int y0, int x1, int y1) {
    for (const Line &l : lines())
      if (l.x0 == x0 && l.y0 == y0 && l.x1 == x1 && l.y1 == y1) return true;
    return false;
  }
};

TEST_F(AxisRoutineTest, AxisSideAndPoint) {
  struct Case {
    const char *statement;
    int x0, y0, x1, y1;  // the axis line
  };
  const Case cases[] = {
      {"axis", 100, 200, 900, 200},
      {"axis, xaxis=1", 100, 800, 900, 800},
      {"axis, yaxis=0", 100, 200, 100, 800},
      {"axis, yaxis=1", 900, 200, 900, 800},
      {"axis, yaxis=3", 900, 200, 900, 800},  // bit 0 decides the side
      {"axis, 0, 0, xaxis=0", 100, 200, 900, 200},
      {"axis, 5, 50, xaxis=0", 100, 500, 900, 500},  // through y = 50
      {"axis, 5, 50, yaxis=1", 500, 200, 500, 800},  // through x = 5
      {"axis, 250, 300, /device, yaxis=0", 250, 200, 250, 800},
      {"axis, 0.3, 0.6, /normal", 100, 600, 900, 600},
      {"axis, 5, 50, yaxis=1, zaxis=1", 500, 200, 500, 800},  // YAXIS before ZAXIS
  };
  for (const Case &c : cases) {
    ASSERT_EQ(axis(c.statement), "") << c.statement;
    EXPECT_TRUE(drew(c.x0, c.y0, c.x1, c.y1)) << c.statement;
  }
}

TEST_F(AxisRoutineTest, RescalesFromTheStoredRangeOrRange) {
  // The stored range 0 .. 100 of y: ticks 0, 20, ... 100 every 120 units.
  ASSERT_EQ(axis("axis, yaxis=1"), "");
  ASSERT_TRUE(text("0") && text("100"));
  EXPECT_EQ(text("100")->y, 800 - 14);
  ASSERT_EQ(axis("axis, yaxis=1, yrange=[0, 1]"), "");
  bool fractions = false;
  for (const Text &t : texts()) fractions = fractions || t.s.find('.') != std::string::npos;
  EXPECT_TRUE(fractions) << "the new range's labels";
  EXPECT_FALSE(text("100"));
}

TEST_F(AxisRoutineTest, SaveWritesTheNewScalingBack) {
  ASSERT_EQ(axis("axis, 8, 0, yaxis=1, yrange=[0, 1], ystyle=1"), "");
  EXPECT_DOUBLE_EQ(jix::gr_axis(1).crange[1], 100) << "without SAVE nothing is written";
  EXPECT_NEAR(jix::gr_axis(1).s[1], 0.006, 1e-9);

  ASSERT_EQ(axis("axis, 8, 0, yaxis=1, yrange=[0, 1], ystyle=1, /save"), "");
  const JIX_AXIS &y = jix::gr_axis(1);
  EXPECT_DOUBLE_EQ(y.crange[0], 0);
  EXPECT_DOUBLE_EQ(y.crange[1], 1);
  EXPECT_NEAR(y.s[0], 0.2, 1e-7);
  EXPECT_NEAR(y.s[1], 0.6, 1e-7);
  // The x window the point set for the drawing is put back first.
  EXPECT_FLOAT_EQ(jix::gr_axis(0).window[0], 0.1f);
  EXPECT_FLOAT_EQ(jix::gr_axis(0).window[1], 0.9f);
  // A later axis in data coordinates uses the saved scaling.
  ASSERT_EQ(axis("axis, 0, 0.5, xaxis=0"), "");
  EXPECT_TRUE(drew(100, 500, 900, 500));
}

TEST_F(AxisRoutineTest, SaveKeepsARangeWidenedToNiceTicks) {
  ASSERT_EQ(axis("axis, yaxis=1, yrange=[0, 0.93], /save"), "");
  EXPECT_DOUBLE_EQ(jix::gr_axis(1).crange[1], 1.0);
}

TEST_F(AxisRoutineTest, StyleFourDrawsNothing) {
  ASSERT_EQ(axis("axis, xstyle=4, xtitle='none'"), "");
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(texts().empty());
  ASSERT_EQ(axis("axis, yaxis=1, ystyle=4, /save, yrange=[0, 1]"), "");
  EXPECT_TRUE(lines().empty());
  EXPECT_DOUBLE_EQ(jix::gr_axis(1).crange[1], 1) << "SAVE still writes the scaling";
}

TEST_F(AxisRoutineTest, LogAxisRedrawsItsDecades) {
  run("!x.type = 1 & !x.crange = [0, 2] & !x.s = [0.1, 0.4]");
  ASSERT_EQ(axis("axis"), "");
  for (int x : {100, 500, 900}) EXPECT_TRUE(drew(x, 200, x, 212)) << x;
  EXPECT_TRUE(text("1") && text("10") && text("100"));
}

TEST_F(AxisRoutineTest, CharacterSizeOfAMultiPlotPage) {
  ASSERT_EQ(axis("axis, xrange=[0, 10], xticks=1, xstyle=1"), "");
  ASSERT_TRUE(text("0"));
  EXPECT_EQ(text("0")->y, 170);
  run("!p.multi = [0, 3, 1]");
  ASSERT_EQ(axis("axis, xrange=[0, 10], xticks=1, xstyle=1"), "");
  ASSERT_TRUE(text("0"));
  EXPECT_EQ(text("0")->y, 185) << "half-size characters";
}

TEST_F(AxisRoutineTest, BadTickUnitsIsReportedAndTheAxisDrawn) {
  const std::string out = axis("axis, xtickunits='Fortnights', xrange=[0, 10], xticks=2, xstyle=1");
  EXPECT_NE(out.find("Illegal keyword value for XTICKUNITS."), std::string::npos) << out;
  EXPECT_TRUE(drew(100, 200, 900, 200));
}

}  // namespace
