// The property sheet's geometry at the headless back end's fixed metrics:
// the scroll-bar decision with its two passes, the panes, the natural size of
// sheets with and without components, XSIZE and YSIZE, the ten-row limit of
// the natural height, the name column's best fit, the divider and the wheel,
// and the size in characters and rows.
#include <string>

#include "widgets/wid_propsheet.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/propsheet/w_propsheet_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetLayout);

namespace ps = jix::propsheet;

class PropSheetLayout : public jixtest::WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    metrics();
    jixtest::compile_text_once(jixtest::kPropSheetTestClass);
    run("b = widget_base()");
  }
  static WIDGET_REC *sheet() { return var("s"); }
  static int rh() { return sheet()->area.propsheet.row_height; }
  // The metrics, read once the headless back end was chosen.
  int v = 0, s = 0, edge = 0;
  void metrics() {
    v = JIX_WinGetSystemMetrics(SM_CXVSCROLL);
    s = JIX_WinGetSystemMetrics(SM_CYHSCROLL);
    edge = JIX_WinGetSystemMetrics(SM_CXEDGE);
  }
};

TEST_F(PropSheetLayout, ScrollDecisionTakesTwoPassesAndOneColumnNeverScrollsSideways) {
  struct Case {
    int w, h, cw, rh;
    int64_t nc, nr;
    bool horizontal, vertical;
    int columns, rows;
  };
  const Case cases[] = {
      {100, 100, 50, 20, 2, 5, false, false, 2, 5},
      // Too many columns: the horizontal bar costs a row, then the vertical
      // bar a column.
      {100, 100, 50, 20, 3, 5, true, true, (100 - v) / 50, (100 - s) / 20},
      // The vertical bar first takes a column, which needs the horizontal
      // bar: only the second pass sees both.
      {100, 100, 50, 25, 2, 5, true, true, (100 - v) / 50, (100 - s) / 25},
      // One column: no horizontal bar however narrow.
      {100, 100, 200, 20, 1, 10, false, true, 0, 5},
      {100, 100, 200, 20, 1, 2, false, false, 0, 5},
  };
  for (const Case &c : cases) {
    ps::PaneRect r{0, 0, c.w, c.h};
    const ps::ScrollDecision d = ps::PropSheetScrollDecision(r, c.cw, c.rh, c.nc, c.nr);
    EXPECT_EQ(d.horizontal, c.horizontal) << c.nc << " " << c.rh;
    EXPECT_EQ(d.vertical, c.vertical) << c.nc << " " << c.rh;
    EXPECT_EQ(d.columns, c.columns) << c.nc << " " << c.rh;
    EXPECT_EQ(d.rows, c.rows) << c.nc << " " << c.rh;
    EXPECT_EQ(r.right, c.w - (c.vertical ? v : 0));
    EXPECT_EQ(r.bottom, c.h - (c.horizontal ? s : 0));
  }
}

TEST_F(PropSheetLayout, PanesColumnsAndClamping) {
  run("s = widget_propertysheet(b, /frame)");
  WIDGET_REC *w = sheet();
  w->frame = 3;
  ps::PropSheetNameWidth(w) = 80;
  const int a = 3 - JIX_WinGetSystemMetrics(SM_CXBORDER);
  const ps::Panes p = ps::PropSheetPanes(w, {0, 0, 300, 200});
  EXPECT_EQ(p.side, (ps::PaneRect{a, a + rh(), 80, 200 - a}));
  EXPECT_EQ(p.top, (ps::PaneRect{80, a, 300 - a, a + rh()}));
  EXPECT_EQ(p.grid, (ps::PaneRect{80, a + rh(), 300 - a, 200 - a}));
  // The column width: the whole area for one column, a share otherwise, at
  // least the value width, never more than the area.
  EXPECT_EQ(ps::PropSheetColumnWidth(220, 1, 100), 220);
  EXPECT_EQ(ps::PropSheetColumnWidth(220, 2, 100), 110);
  EXPECT_EQ(ps::PropSheetColumnWidth(220, 4, 100), 100);
  EXPECT_EQ(ps::PropSheetColumnWidth(80, 4, 100), 80);
  EXPECT_EQ(ps::PropSheetClampFirst(10, 8, 5), 5);
  EXPECT_EQ(ps::PropSheetClampFirst(10, 3, 5), 3);
  EXPECT_EQ(ps::PropSheetClampFirst(3, 2, 5), 0);
}

TEST_F(PropSheetLayout, ASheetWithoutComponentsIsWPlusEdgesPlusFourRowsWideAndTwoHigh) {
  run("s = widget_propertysheet(b)");
  ASSERT_GT(rh(), 0);
  JIX_WSI_ComputeSizePropertySheet(sheet());
  EXPECT_EQ(sheet()->width, 8 + 2 * edge + 4 * rh());
  EXPECT_EQ(sheet()->height, 2 * rh());
  // What the generic layer reports after layout agrees.
  EXPECT_EQ(number("g = widget_info(s, /geometry) & print, g.scr_ysize"), 2 * rh());
}

TEST_F(PropSheetLayout, YSizeCountsRowsBelowTheHeaderAndAtMostTenRowsCountNaturally) {
  run("c = obj_new('psl_comp', 12) & s = widget_propertysheet(b, value=c, ysize=3, /frame)");
  WIDGET_REC *w = sheet();
  w->frame = 2;
  JIX_WSI_ComputeSizePropertySheet(w);
  EXPECT_EQ(w->height, 4 * rh() + 4);
  ASSERT_GT(ps::PropSheetShownRows(w), 10);
  EXPECT_EQ(ps::PropSheetNaturalHeight(w), 11 * rh() + 4);
  run("d = obj_new('psl_comp', 2) & t = widget_propertysheet(b, value=d)");
  WIDGET_REC *small = var("t");
  EXPECT_EQ(ps::PropSheetNaturalHeight(small), (ps::PropSheetShownRows(small) + 1) * rh());
  // XSIZE is in characters of the font ("dog" measures 8 a character here).
  run("u = widget_propertysheet(b, value=d, xsize=30, ysize=5)");
  JIX_WSI_ComputeSizePropertySheet(var("u"));
  EXPECT_EQ(var("u")->width, 240);
}

TEST_F(PropSheetLayout, NaturalWidthHoldsTheNamesAndTheWidestValue) {
  run("c = obj_new('psl_comp', 2) & s = widget_propertysheet(b, value=c)");
  WIDGET_REC *w = sheet();
  int nw = 0, vw = 0;
  // "Description" (11) is the widest name shown: 88 + "W".
  const int names = ps::GetMaxPropertyNameWidth(w);
  EXPECT_GE(names, 8 * 10 + 8);
  const int natural = ps::PropSheetNaturalWidth(w, &nw, &vw);
  EXPECT_EQ(nw, names + 2 * edge);
  // Integer cells measure "-8888888888." (12 characters).
  EXPECT_EQ(vw, std::max(4 * rh(), 96));
  EXPECT_EQ(natural, nw + vw);
}

TEST_F(PropSheetLayout, BestFitGivesHalfTheWidthToTheNamesOnANarrowSheet) {
  run("c = obj_new('psl_comp', 3) & s = widget_propertysheet(b, value=c)");
  WIDGET_REC *w = sheet();
  w->width = 150;
  EXPECT_EQ(ps::BestFitNameColumn(w), 75);
  EXPECT_EQ(ps::PropSheetNameWidth(w), 75);
  w->width = 400;
  EXPECT_EQ(ps::BestFitNameColumn(w), ps::GetMaxPropertyNameWidth(w) + edge);
}

TEST_F(PropSheetLayout, DividerWithinFivePixelsInTheHeaderRowAndTheWheelStopsAtTheEnds) {
  run("s = widget_propertysheet(b)");
  WIDGET_REC *w = sheet();
  ps::PropSheetNameWidth(w) = 100;
  EXPECT_TRUE(ps::PropSheetOnDivider(w, 95, 0));
  EXPECT_TRUE(ps::PropSheetOnDivider(w, 105, rh()));
  EXPECT_FALSE(ps::PropSheetOnDivider(w, 106, 0));
  EXPECT_FALSE(ps::PropSheetOnDivider(w, 100, rh() + 1));
  struct Case {
    int64_t top;
    int delta;
    int64_t want;
  };
  // 20 rows of which 5 fit: the top row runs 0 .. 15.
  for (const Case c : {Case{3, 120, 2}, {3, -120, 4}, {0, 120, 0}, {15, -120, 15}, {0, 0, 0}, {14, -240, 15}})
    EXPECT_EQ(ps::PropSheetWheelTopRow(c.top, c.delta, 20, 5), c.want) << c.top << " " << c.delta;
}

TEST_F(PropSheetLayout, GeometryInCharactersTakesTheFrameAndTheBarsOff) {
  run("s = widget_propertysheet(b, /sunken_frame)");
  WIDGET_REC *w = sheet();
  EXPECT_EQ(w->frame, edge);
  float width = 8 * 20 + 2 * edge + v, height = 6 * rh() + 2 * edge;
  PropSheetGeometryInChars(w, &width, &height, true, false);
  EXPECT_FLOAT_EQ(width, 20.0f);
  EXPECT_FLOAT_EQ(height, 5.0f);
}

}  // namespace
