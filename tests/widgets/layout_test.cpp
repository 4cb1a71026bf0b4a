// Layout of bases: columns stretch their children to the widest, rows split
// into groups, GRID_LAYOUT gives every child the largest width, alignment,
// bulletin boards, and the cases that keep sizes (no children, menu bars,
// draw widgets, 16-bit limits). Natural sizes are the children's SCR_XSIZE
// and SCR_YSIZE (the recording table's compute-size slots); pads 3, space 2.
#include <string>

#include "widgets/widget_fixture.hpp"

namespace {

using jixtest::WidgetTest;
using jixtest::wsi_recording;

// Makes widgets with known natural sizes, runs the layout and compares the records. Every expected
// number follows from the pad and space set here, so a change to either changes nearly all of
// them.
class Layout : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    wsi_recording().pad = 3;
    wsi_recording().space = 2;
  }
  // Gives position, then size: "3,25 60x20" is x 3, y 25, 60 wide and 20 high. The values are
  // relative to the parent, as the nested cases show.
  static std::string geometry(JIX_ULONG id) {
    WIDGET_REC *w = record(id);
    return std::to_string(w->x) + "," + std::to_string(w->y) + " " + std::to_string(w->width) + "x" +
           std::to_string(w->height);
  }
};

TEST_F(Layout, AColumnStretchesEveryChildToTheWidest) {
  run("b = widget_base(column=1) & for i = 0, 2 do x = widget_button(b, scr_xsize=([40, 60, 50])[i], scr_ysize=20)");
  JIX_WidgetLayout(record(1));
  EXPECT_EQ(geometry(2), "3,3 60x20");
  // The pad of 3, the first child's 20 and the space of 2 give y 25; the third child follows at
  // 47, and 47 + 20 + 3 is the base's height of 70.
  EXPECT_EQ(geometry(3), "3,25 60x20");
  EXPECT_EQ(geometry(4), "3,47 60x20");
  EXPECT_EQ(geometry(1), "0,0 66x70");  // 60 plus twice the pad
  EXPECT_TRUE(record(3)->state & WSTATE_LAID_OUT);
  EXPECT_TRUE(record(1)->state & WSTATE_LAID_OUT);
}

TEST_F(Layout, TwoRowsOfFiveChildrenHoldThreeAndTwo) {
  // Natural heights run from 11 to 15, so each row has a different tallest child.
  run("b = widget_base(row=2) & for i = 1, 5 do x = widget_button(b, scr_xsize=10 * i, scr_ysize=10 + i)");
  JIX_WidgetLayout(record(1));
  // Row one: 10, 20, 30 wide, as tall as its tallest (13); row two below.
  EXPECT_EQ(geometry(2), "3,3 10x13");
  EXPECT_EQ(geometry(3), "15,3 20x13");
  EXPECT_EQ(geometry(4), "37,3 30x13");
  // The second row starts at 3 + 13 + 2 = 18. It is also the wider one: 45 + 50 + 3 gives the base
  // its 98.
  EXPECT_EQ(geometry(5), "3,18 40x15");
  EXPECT_EQ(geometry(6), "45,18 50x15");
  EXPECT_EQ(geometry(1), "0,0 98x36");
}

TEST_F(Layout, GridLayoutGivesEveryChildButDrawWidgetsTheLargestWidth) {
  run("b = widget_base(row=1, /grid_layout) & x = widget_button(b, scr_xsize=30, scr_ysize=10) & "
      "y = widget_button(b, scr_xsize=50, scr_ysize=10) & d = widget_draw(b, scr_xsize=20, scr_ysize=10)");
  JIX_WidgetLayout(record(1));
  EXPECT_EQ(geometry(2), "3,3 50x10");
  EXPECT_EQ(geometry(3), "55,3 50x10");
  EXPECT_EQ(geometry(4), "107,3 20x10");
  // The draw widget stays 20 wide but still takes a cell of 50: 3 + 50 + 2 + 50 + 2 + 50 + 3 =
  // 160, where its own width would give only 130.
  EXPECT_EQ(geometry(1), "0,0 160x16");
}

TEST_F(Layout, AlignmentWithinAColumn) {
  run("b = widget_base(/column, /base_align_right) & w = widget_button(b, scr_xsize=80, scr_ysize=10) & "
      "r = widget_button(b, scr_xsize=20, scr_ysize=10) & c = widget_button(b, scr_xsize=21, scr_ysize=10, "
      "/align_center) & l = widget_button(b, scr_xsize=20, scr_ysize=10, /align_left)");
  JIX_WidgetLayout(record(1));
  // The column is 80 wide, as its first button, so right alignment puts x at 3 + 80 - 20 = 63.
  EXPECT_EQ(geometry(3), "63,15 20x10");  // the base's right alignment
  // The half is cut off in the division, and the pad is added: 3 + 29 = 32.
  EXPECT_EQ(geometry(4), "32,27 21x10");  // its own centre wins: (80 - 21) / 2 = 29
  EXPECT_EQ(geometry(5), "3,39 20x10");
}

TEST_F(Layout, ALabelAcrossARowIsCentredWhateverItsAlignment) {
  run("b = widget_base(/row) & x = widget_button(b, scr_xsize=10, scr_ysize=40) & "
      "l = widget_label(b, scr_xsize=10, scr_ysize=10, /align_top) & t = widget_button(b, scr_xsize=10, "
      "scr_ysize=10, /align_top)");
  JIX_WidgetLayout(record(1));
  // The row is 40 high, so the centred label lies at 3 + (40 - 10) / 2 = 18, while the button with
  // the same keyword stays at the top.
  EXPECT_EQ(geometry(3), "15,18 10x10");
  EXPECT_EQ(geometry(4), "27,3 10x10");
}

TEST_F(Layout, ABaseWithoutChildrenKeepsItsSizeAndDrawWidgetsKeepTheirs) {
  run("b = widget_base(/column) & e = widget_base(b, /row) & d = widget_draw(b, scr_xsize=20, scr_ysize=5) & "
      "x = widget_button(b, scr_xsize=50, scr_ysize=5)");
  // The empty base has no children to take a size from, so one is set directly in its record to
  // see that the layout leaves it alone.
  record(2)->width = 7;
  record(2)->height = 9;
  JIX_WidgetLayout(record(1));
  EXPECT_EQ(geometry(2), "3,3 7x9");  // not stretched
  EXPECT_EQ(geometry(3), "3,14 20x5");
  EXPECT_EQ(geometry(4), "3,21 50x5");
}

TEST_F(Layout, TheMenuBarIsNotPlaced) {
  // The bar and its File button take ids 2 and 3, which makes the placed button record 4.
  run("b = widget_base(/column, mbar=bar) & f = widget_button(bar, value='File', /menu) & "
      "x = widget_button(b, scr_xsize=30, scr_ysize=10)");
  JIX_WidgetLayout(record(1));
  EXPECT_EQ(geometry(4), "3,3 30x10");
  EXPECT_EQ(record(2)->x, 0);  // the bar
  EXPECT_EQ(record(2)->y, 0);
  EXPECT_EQ(geometry(1), "0,0 36x16");
}

// The base grows to the farthest edges without any pad: 50 + 10 = 60 across from the second
// button, and 0 + 40 down, which beats 20 + 5.
TEST_F(Layout, ABulletinBoardLeavesItsChildrenAtTheirOffsets) {
  run("b = widget_base() & x = widget_button(b, xoffset=10, yoffset=20, scr_xsize=30, scr_ysize=5) & "
      "y = widget_button(b, xoffset=50, scr_xsize=10, scr_ysize=40)");
  JIX_WidgetLayout(record(1));
  EXPECT_EQ(geometry(2), "10,20 30x5");
  EXPECT_EQ(geometry(3), "50,0 10x40");
  EXPECT_EQ(geometry(1), "0,0 60x40");
}

TEST_F(Layout, NestedBasesAreLaidOutFirstAndSizesSaturate) {
  run("b = widget_base(/row) & c = widget_base(b, /column) & x = widget_button(c, scr_xsize=20, scr_ysize=10) & "
      "y = widget_button(c, scr_xsize=20, scr_ysize=10)");
  JIX_WidgetLayout(record(3));  // a widget inside: its bases up to the top
  // The inner column needs 3 + 20 + 3 = 26 by 3 + 10 + 2 + 10 + 3 = 28, and the outer row adds its
  // own pads to that. The inner size must be settled before the outer one can be.
  EXPECT_EQ(geometry(2), "3,3 26x28");
  EXPECT_EQ(geometry(1), "0,0 32x34");
  // Three widths of 20000 with pads and spaces come to 60010, beyond a signed 16-bit size, so the
  // width stops at 32767 and does not wrap round to a negative one.
  run("r = widget_base(/row) & for i = 0, 2 do x = widget_button(r, scr_xsize=20000, scr_ysize=1)");
  JIX_WidgetLayout(record(5));
  EXPECT_EQ(record(5)->width, 32767);
}

}  // namespace
