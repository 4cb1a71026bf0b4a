// The property sheet's editors apart from their windows: the number text
// (64-bit integers, 14 digits), the key filter, the commit on leaving, spin
// steps that count instead of adding, trackbar positions and pages, button
// triangles, and the placement of text and list popups on the monitor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "windows/propsheet/w_propsheet_edit.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetEditors);

namespace ps = jix::propsheet;
namespace ws = jix::winsys;

class PropSheetEditors : public ::testing::Test {
 protected:
  void SetUp() override { setenv("JIX_WINDOW_SYSTEM", "headless", 1); }
  // A number row of the type and cell type with a range.
  static PROPERTY_INFO number(int prop_type, int cell_type, double min = 0, double max = 0, double step = 0) {
    PROPERTY_INFO row{};
    row.prop_type = prop_type;
    row.cell_type = cell_type;
    row.value.kind = cell_type;
    if (prop_type == PROPTYPE_INTEGER)
      PropertyInfoSetIntRange(&row, static_cast<JIX_LONG64>(min), static_cast<JIX_LONG64>(max),
                              static_cast<JIX_LONG64>(step));
    else
      PropertyInfoSetRange(&row, min, max, step);
    return row;
  }
  static std::vector<ws::Monitor> screen(int width, int height) {
    ws::Monitor m;
    m.geometry = {0, 0, width, height};
    m.work_area = m.geometry;
    return {m};
  }
};

TEST_F(PropSheetEditors, NumbersShowAs64BitIntegersOrFourteenDigits) {
  PROPERTY_INFO i = number(PROPTYPE_INTEGER, CELL_NUMBER);
  PropertyInfoSetInteger(&i, 9007199254740993LL);
  EXPECT_EQ(ps::NumberDraw(&i), "9007199254740993");
  PropertyInfoSetInteger(&i, -5);
  EXPECT_EQ(ps::NumberDraw(&i), "-5");
  PROPERTY_INFO f = number(PROPTYPE_FLOAT, CELL_NUMBER);
  PropertyInfoSetDouble(&f, 1.0 / 3.0);
  EXPECT_EQ(ps::NumberDraw(&f), "0.33333333333333");
  PropertyInfoSetDouble(&f, 1e20);
  EXPECT_EQ(ps::NumberDraw(&f), "1e+20");
  f.flags |= PD_UNDEFINED;
  EXPECT_EQ(ps::NumberDraw(&f), "");
}

TEST_F(PropSheetEditors, TheKeyFilterAndTheCommitOnLeaving) {
  for (char c : std::string("0123456789+-.dDeE\b")) EXPECT_TRUE(ps::PropertyNumberKeyPasses(c, false)) << c;
  for (char c : std::string("abcxX ,/")) EXPECT_FALSE(ps::PropertyNumberKeyPasses(c, false)) << c;
  // Ctrl+V (and anything with Ctrl) passes: pasted text is only checked on leaving.
  EXPECT_TRUE(ps::PropertyNumberKeyPasses(22, true));
  EXPECT_TRUE(ps::PropertyNumberKeyPasses('a', true));
  PROPERTY_INFO i = number(PROPTYPE_INTEGER, CELL_NUMBER);
  PropertyInfoSetInteger(&i, 7);
  EXPECT_TRUE(ps::PropertyNumberCommit(&i, "1e3"));
  EXPECT_EQ(PropertyInfoGetInteger(&i), 1000);
  EXPECT_FALSE(ps::PropertyNumberCommit(&i, "abc"));
  EXPECT_EQ(PropertyInfoGetInteger(&i), 1000);
  EXPECT_EQ(ps::NumberDraw(&i), "1000");
  PROPERTY_INFO f = number(PROPTYPE_FLOAT, CELL_NUMBER_RANGE, 0, 10, 0);
  EXPECT_TRUE(ps::PropertyNumberCommit(&f, "25"));
  EXPECT_EQ(PropertyInfoGetDouble(&f), 10.0);
  // Leaving a FLOAT cell that still shows its value's 14 digits keeps the
  // value to the last bit; any other text is parsed.
  PROPERTY_INFO third = number(PROPTYPE_FLOAT, CELL_NUMBER);
  PropertyInfoSetDouble(&third, 1.0 / 3);
  ASSERT_EQ(ps::NumberDraw(&third), "0.33333333333333");
  EXPECT_TRUE(ps::PropertyNumberCommit(&third, ps::NumberDraw(&third)));
  EXPECT_EQ(PropertyInfoGetDouble(&third), 1.0 / 3);
  EXPECT_TRUE(ps::PropertyNumberCommit(&third, "0.333333333333333"));
  EXPECT_EQ(PropertyInfoGetDouble(&third), 0.333333333333333);
  EXPECT_FALSE(ps::PropertyNumberCommit(&third, "1e400"));
  EXPECT_EQ(PropertyInfoGetDouble(&third), 0.333333333333333);
}

TEST_F(PropSheetEditors, SpinStepsCountFromTheFirstAndStopAtTheRange) {
  PROPERTY_INFO f = number(PROPTYPE_FLOAT, CELL_NUMBER_RANGE, 0, 2, 0.1);
  double added = 0;
  for (int k = 0; k < 10; ++k) {
    ps::PropertyNumberStep(&f, true, k == 0);
    added += 0.1;
  }
  EXPECT_EQ(PropertyInfoGetDouble(&f), 1.0);
  ASSERT_NE(added, 1.0);  // what adding would have given
  ps::PropertyNumberStep(&f, false, true);
  EXPECT_DOUBLE_EQ(PropertyInfoGetDouble(&f), 0.9);
  PROPERTY_INFO i = number(PROPTYPE_INTEGER, CELL_NUMBER_RANGE, 0, 10, 1);
  PropertyInfoSetInteger(&i, 9);
  ps::PropertyNumberStep(&i, true, true);
  ps::PropertyNumberStep(&i, true, false);
  EXPECT_EQ(PropertyInfoGetInteger(&i), 10);
  EXPECT_EQ(ps::kSpinFirstDelayMs, 600);
  EXPECT_EQ(ps::kSpinRepeatMs, 25);
}

TEST_F(PropSheetEditors, TrackbarsHaveAPositionPerStepAndAPageOfATenth) {
  PROPERTY_INFO i = number(PROPTYPE_INTEGER, CELL_NUMBER_STEP, 0, 100, 1);
  PropertyInfoSetInteger(&i, 30);
  ps::TrackRange t = ps::PropertyTrackRange(&i);
  EXPECT_EQ(t.maximum, 100);
  EXPECT_EQ(t.position, 30);
  EXPECT_EQ(t.page, 10);
  PROPERTY_INFO f = number(PROPTYPE_FLOAT, CELL_NUMBER_STEP, 0, 1, 0.01);
  PropertyInfoSetDouble(&f, 0.29);
  t = ps::PropertyTrackRange(&f);
  EXPECT_EQ(t.maximum, 100);
  EXPECT_EQ(t.position, 29);
  EXPECT_EQ(t.page, 10);
  ps::PropertyTrackStore(&f, 37);
  EXPECT_DOUBLE_EQ(PropertyInfoGetDouble(&f), 0.37);
  ps::PropertyTrackStore(&i, 250);
  EXPECT_EQ(PropertyInfoGetInteger(&i), 100);
  // An undefined value starts the thumb in the middle.
  i.flags |= PD_UNDEFINED;
  EXPECT_EQ(ps::PropertyTrackRange(&i).position, 50);
}

TEST_F(PropSheetEditors, ButtonTrianglesPointTheirWay) {
  using P = ps::GlyphPoint;
  // A 20 x 16 button: unit 2, centre (10, 8).
  EXPECT_EQ(ps::PropertyButtonGlyph(20, 16, 0), (std::array<P, 3>{P{10, 6}, P{14, 10}, P{6, 10}}));
  EXPECT_EQ(ps::PropertyButtonGlyph(20, 16, 1), (std::array<P, 3>{P{10, 10}, P{6, 6}, P{14, 6}}));
  EXPECT_EQ(ps::PropertyButtonGlyph(20, 16, 2), (std::array<P, 3>{P{8, 8}, P{12, 4}, P{12, 12}}));
  EXPECT_EQ(ps::PropertyButtonGlyph(20, 16, 3), (std::array<P, 3>{P{12, 8}, P{8, 12}, P{8, 4}}));
}

TEST_F(PropSheetEditors, TextPopupsOpenBelowRightAlignedAndStayOnTheMonitor) {
  const auto mon = screen(1280, 1024);
  struct Case {
    ps::PopupRect editor;
    int width, height;
    ps::PopupRect want;
  };
  const Case cases[] = {
      {{300, 100, 400, 120}, 200, 80, {200, 120, 400, 200}},
      // Near the bottom with more room above: directly above.
      {{300, 1000, 400, 1020}, 200, 80, {200, 920, 400, 1000}},
      // At the left edge: shifted right onto the monitor.
      {{0, 100, 40, 120}, 150, 50, {0, 120, 150, 170}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ps::PropertyPopupKeepOnMonitor(c.editor, {0, 0, c.width, c.height}, mon, 0), c.want)
        << c.editor.left << "," << c.editor.top;
  // Without monitor information: below and right-aligned, wherever that is.
  EXPECT_EQ(ps::PropertyPopupKeepOnMonitor({0, 1000, 40, 1020}, {0, 0, 150, 50}, {}, 0),
            (ps::PopupRect{-110, 1020, 40, 1070}));
}

TEST_F(PropSheetEditors, ListPopupsTurnToTheRoomierSideAndShrinkRowByRow) {
  ps::ListPopupFacts f;
  f.items = 27;
  f.item_height = 40;
  f.frame_width = f.frame_height = 2;
  f.content_width = 60;
  f.popup = {100, 160, 200, 170};
  // 300 pixels high, the cell from 140 to 160: 140 above, 139 below.
  std::vector<double> tried;
  ps::ListPopupSize s = ps::PropertyListPopupPlace(f, 5.5, 20, screen(1280, 300), 0, &tried);
  EXPECT_EQ(tried, (std::vector<double>{5.5, 5.5, 4.5, 3.5}));
  EXPECT_EQ(s.outer_height, 142);
  EXPECT_EQ(s.y, 140 - 142);
  // More room below: stays below, shrinking until it fits.
  f.popup = {100, 100, 200, 110};
  tried.clear();
  s = ps::PropertyListPopupPlace(f, 5.5, 20, screen(1280, 300), 0, &tried);
  EXPECT_EQ(tried, (std::vector<double>{5.5, 5.5, 4.5}));
  EXPECT_EQ(s.y, 100);
  EXPECT_EQ(s.outer_height, 182);
  // Right-aligned with the popup made at the cell, at least the popup's width + 1.
  EXPECT_EQ(s.outer_width, 103);
  EXPECT_EQ(s.x, 200 - 103);
  // Items wider than the list: a horizontal bar below them.
  f.content_width = 300;
  f.item_height = 16;
  s = ps::PropertyListPopupSize(f, 5.5);
  EXPECT_EQ(s.list_width, 240);
  EXPECT_EQ(s.horizontal_extent, 300);
  EXPECT_EQ(s.list_height, 88 + 16);
  // Without a width handler nothing is sized.
  f.content_width = 0;
  EXPECT_FALSE(ps::PropertyListPopupSize(f, 5.5).sized);
}

}  // namespace
