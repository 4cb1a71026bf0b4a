// Natural sizes at fixed metrics: widgets made in the language on the
// headless back end, measured with a font whose average character is 7
// pixels wide and in which every text measures 15 x 16 (a title 50 wide);
// the base-layout record's pads; menu bars that wrap; the viewport and
// client rectangles of scrolling bases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "windows/native/w_geometry.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/native/w_size.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(NaturalSize);
JIX_TEST_SUITE_IN_OWN_PROCESS(MenuBarRows);
JIX_TEST_SUITE_IN_OWN_PROCESS(FrameAllowance);
JIX_TEST_SUITE_IN_OWN_PROCESS(BaseIcons);
JIX_TEST_SUITE_IN_OWN_PROCESS(RealizedSizes);
JIX_TEST_SUITE_IN_OWN_PROCESS(SizesInGeometry);

jix::SizeMetrics fixed_metrics() {
  jix::SizeMetrics m;
  m.ave_width = 7;
  m.line_height = 16;
  m.external_leading = 1;
  m.zero_width = 7;
  m.row_height = 20;
  m.vscroll = 16;
  m.hscroll = 17;
  m.cxborder = m.cyborder = 1;
  m.cxedge = m.cyedge = 2;
  m.check_width = 13;
  m.radio_width = 12;
  m.measure = [](const char *text, int *w, int *h) {
    *w = std::strcmp(text, "Title") == 0 ? 50 : 15;
    *h = 16;
  };
  return m;
}

class NaturalSize : public jixtest::WidgetWindowTest {
 protected:
  // Makes the widget in base b (the statement assigns w) and measures it.
  WIDGET_REC *measured(const std::string &base, const std::string &widget) {
    run(("b = widget_base(" + base + ") & w = " + widget).c_str());
    WIDGET_REC *w = var("w");
    jix::natural_size(w, fixed_metrics());
    return w;
  }
  void TearDown() override {
    run("widget_control, b, /destroy");
    WidgetWindowTest::TearDown();
  }
};

TEST_F(NaturalSize, EachTypeAtFixedMetrics) {
  struct Case {
    const char *base, *widget;
    int width, height;
  };
  const Case cases[] = {
      // 15 + 3 x 7 wide, trunc(16 x 1.75) high.
      {"", "widget_button(b, value='abc')", 36, 28},
      {"", "widget_button(b, value='abc', frame=1)", 38, 30},
      // Without a value the text "Button" is measured.
      {"", "widget_button(b)", 36, 28},
      {"", "widget_button(b, value='abc', xsize=80, ysize=30)", 80, 30},
      // A radio button adds its indicator after XSIZE, a check box its own.
      {"/exclusive", "widget_button(b, value='abc')", 48, 28},
      {"/exclusive", "widget_button(b, value='abc', xsize=80)", 92, 28},
      {"/nonexclusive", "widget_button(b, value='abc')", 49, 28},
      // A bitmap is 6 larger each way, also in an exclusive base.
      {"/exclusive", "widget_button(b, value=bytarr(10, 8, 3))", 16, 14},
      {"", "widget_label(b, value='x')", 15, 16},
      {"", "widget_label(b, value='x', /sunken_frame)", 19, 20},
      {"", "widget_label(b, value='x', /sunken_frame, frame=1)", 21, 22},
      // 10 x 7 + bar + 2 borders + 4; two lines and the borders.
      {"", "widget_list(b, xsize=10)", 92, 34},
      {"", "widget_list(b, value=['a', 'b'], ysize=4)", 37, 66},
      {"", "widget_list(b, scr_xsize=50, scr_ysize=40)", 50, 40},
      // Without items 20 average widths.
      {"", "widget_list(b)", 162, 34},
      // A vertical slider with a short title is raised to 100 high; its
      // width: bar + max(title, values) + 2.
      {"", "widget_slider(b, /vertical, title='t')", 33, 100},
      {"", "widget_slider(b, title='t')", 100, 17 + 17 + 16},
      {"", "widget_slider(b, /suppress_value)", 100, 17},
      // XSIZE 200 with a 50-wide title; the row height and two edges.
      {"", "widget_droplist(b, xsize=200, title='Title')", 200, 24},
      {"", "widget_droplist(b, value=['a', 'bb'])", 15 + 16 + 7 + 2, 24},
      {"", "widget_combobox(b, scr_ysize=40)", 70 + 7 + 16 + 2, 40},
      {"", "widget_combobox(b, value=['a'], xsize=90)", 90, 24},
      // (20 + 1) x 7 + 2 edges; one line + row height − trunc(16 x 0.75).
      {"", "widget_text(b, xsize=20)", 151, 24},
      {"", "widget_text(b, xsize=20, ysize=3)", 151, 3 * 17 + 8},
      {"", "widget_text(b, /scroll)", 140 + 4 + 16, 24 + 17},
      {"", "widget_text(b, scr_xsize=120, scr_ysize=40)", 120, 40},
      {"", "widget_tree(b)", 200, 200},
      {"", "widget_tree(b, xsize=50, scr_ysize=60)", 50, 60},
      {"", "widget_draw(b, xsize=300, ysize=200)", 300, 200},
      // A scrolling draw widget grows by the bars its viewport needs.
      {"", "widget_draw(b, xsize=300, ysize=200, x_scroll_size=100, y_scroll_size=100)", 116, 117},
      {"", "widget_draw(b, xsize=300, ysize=200, x_scroll_size=100, y_scroll_size=300)", 100, 317},
  };
  for (const Case &c : cases) {
    const WIDGET_REC *w = measured(c.base, c.widget);
    EXPECT_EQ(w->width, c.width) << c.base << " " << c.widget;
    EXPECT_EQ(w->height, c.height) << c.base << " " << c.widget;
    run("widget_control, b, /destroy");
  }
  run("b = widget_base()");
}

TEST_F(NaturalSize, AScrollingDrawViewportGivenOnTheScreenMakesRoomForItsBarsOnce) {
  WIDGET_REC *w =
      measured("", "widget_draw(b, xsize=300, ysize=200, scr_xsize=100, scr_ysize=150, frame=1, /scroll)");
  // 100 x 150 less the border and the bars the scroll area needs both ways.
  EXPECT_EQ(w->width, 100);
  EXPECT_EQ(w->height, 150);
  const int x = w->x_scroll_size, y = w->y_scroll_size;
  EXPECT_EQ(x, 100 - 2 - 16);
  EXPECT_EQ(y, 150 - 2 - 17);
  // Laid out again: the same viewport.
  jix::natural_size(w, fixed_metrics());
  EXPECT_EQ(w->x_scroll_size, x);
  EXPECT_EQ(w->y_scroll_size, y);
  // Only a height on the screen: the width is not taken off twice.
  run("widget_control, b, /destroy");
  w = measured("", "widget_draw(b, xsize=300, ysize=200, x_scroll_size=120, scr_ysize=150, frame=1, /scroll)");
  const int again = w->x_scroll_size;
  jix::natural_size(w, fixed_metrics());
  jix::natural_size(w, fixed_metrics());
  EXPECT_EQ(w->x_scroll_size, again);
}

TEST_F(NaturalSize, AStubIsThreeHundredSquare) {
  WIDGET_REC stub{};
  stub.type = WIDGET_T_STUB;
  stub.xoffset = stub.yoffset = -1;
  jix::natural_size(&stub, fixed_metrics());
  EXPECT_EQ(stub.width, 300);
  EXPECT_EQ(stub.height, 300);
  run("b = widget_base()");
}

TEST_F(NaturalSize, ATextGivenXsizeKeepsItsMeasuredScreenSize) {
  WIDGET_REC *w = measured("", "widget_text(b, xsize=20)");
  EXPECT_EQ(w->scr_xsize, 151);
  EXPECT_EQ(w->scr_ysize, 0);
  // A second measurement starts from it and gives the same.
  jix::natural_size(w, fixed_metrics());
  EXPECT_EQ(w->width, 151);
}

TEST_F(NaturalSize, ADroplistListIsWhatTheTitleLeaves) {
  WIDGET_REC *w = measured("", "widget_droplist(b, xsize=200, title='Title')");
  const jix::DroplistParts p = jix::droplist_parts(w, fixed_metrics());
  EXPECT_EQ(p.title_width, 50 + 7);
  EXPECT_EQ(p.list_width, 150 - 7);
}

TEST_F(NaturalSize, OffsetsAreNeverNegative) {
  WIDGET_REC *w = measured("", "widget_button(b, value='a', xoffset=-5, yoffset=7)");
  EXPECT_EQ(w->x, 0);
  EXPECT_EQ(w->y, 7);
}

TEST_F(NaturalSize, BasePadsAndSpacing) {
  struct Case {
    const char *keywords;
    int xpad, ypad, space;
  };
  const Case cases[] = {
      {"/column", 3, 3, 2},
      {"/column, xpad=0, ypad=0, space=0", 0, 0, 0},
      {"/column, xpad=5, ypad=1, space=4", 8, 4, 6},
  };
  for (const Case &c : cases) {
    run(("b = widget_base(" + std::string(c.keywords) + ")").c_str());
    WIDGET_BASE_LAYOUT lp{};
    jix::base_layout(var("b"), &lp);
    EXPECT_EQ(lp.xpad, c.xpad) << c.keywords;
    EXPECT_EQ(lp.ypad, c.ypad) << c.keywords;
    EXPECT_EQ(lp.space, c.space) << c.keywords;
    run("widget_control, b, /destroy");
  }
  run("b = widget_base()");
}

TEST_F(NaturalSize, FixedExtentOfRowAndColumnBases) {
  struct Case {
    const char *keywords;
    int extent;
  };
  const Case cases[] = {
      // YSIZE less both pads; SCR_YSIZE through the client.
      {"/row, ysize=100", 94},
      {"/row, scr_ysize=80", 74},
      {"/column, xsize=60, xpad=2", 50},
      {"/column, scr_xsize=60, /scroll", 0},
      {"", 0},
  };
  for (const Case &c : cases) {
    run(("b = widget_base(" + std::string(c.keywords) + ")").c_str());
    WIDGET_BASE_LAYOUT lp{};
    jix::base_layout(var("b"), &lp);
    EXPECT_EQ(lp.fixed_extent, c.extent) << c.keywords;
    run("widget_control, b, /destroy");
  }
  run("b = widget_base()");
}

TEST(MenuBarRows, WrapsAddingARowPerItemThatDoesNotFit) {
  struct Case {
    int widths[4];
    int count, width, height;
  };
  const Case cases[] = {
      {{}, 0, 100, 0},
      // 2 x 3 + 30 + 12 + 3 = 51 fits in 100.
      {{30}, 1, 100, 20},
      {{30, 30}, 2, 100, 20},
      // The third item brings the running width to 6 + 3 x 42 + 3 > 100.
      {{30, 30, 30}, 3, 100, 40},
      // Each item alone is too wide: one row more per item.
      {{200, 200}, 2, 100, 60},
  };
  for (const Case &c : cases)
    EXPECT_EQ(jix::menu_bar_rows_height(c.widths, c.count, c.width, 3, 20), c.height) << c.count << " " << c.width;
}

TEST_F(NaturalSize, AMenuBarOfTheHeadlessFontWraps) {
  run("b = widget_base(mbar=m) & f = widget_button(m, value='File', /menu) & "
      "e = widget_button(m, value='Edit', /menu) & h = widget_button(m, value='Help', /menu)");
  const WIDGET_REC *bar = var("m");
  const int row = JIX_WinGetSystemMetrics(SM_CYMENU);
  EXPECT_EQ(row, 20);
  // "File" is 32 wide, " " 8: 16 + 3 x (32 + 32) = 208 with the space.
  EXPECT_EQ(JIX_WinMenuBarHeight(bar, 300), row);
  // 8 + 16 + 2 x 64 > 150: the second item begins a row, and the third
  // (80 + 64 more) another.
  EXPECT_EQ(JIX_WinMenuBarHeight(bar, 150), 3 * row);
  EXPECT_EQ(JIX_WinMenuBarHeight(bar, 10), 4 * row);
}

TEST_F(NaturalSize, ViewportAndClientOfAScrollingBase) {
  run("b = widget_base(/scroll, x_scroll_size=400, y_scroll_size=300) & l = widget_label(b, xsize=500, ysize=600)");
  run("widget_control, b, /realize");
  WIDGET_REC *b = var("b");
  const int bar = JIX_WinGetSystemMetrics(SM_CXVSCROLL);
  const JIX_WIN_RECT client{0, 0, 400, 300};
  JIX_WIN_RECT outer{};
  JIX_WinWidgetViewportRect(&client, b, &outer);
  // The children need more both ways: both bars.
  EXPECT_EQ(outer.right, 400 + bar);
  EXPECT_EQ(outer.bottom, 300 + bar);
  EXPECT_TRUE(b->native.base.size_given & jix::kSizeHorizontalBar);
  EXPECT_TRUE(b->native.base.size_given & jix::kSizeVerticalBar);
  // A client as large as the children needs none.
  const JIX_WIN_RECT all{0, 0, b->xsize, b->ysize};
  JIX_WinWidgetViewportRect(&all, b, &outer);
  EXPECT_EQ(outer.right, b->xsize);
  EXPECT_FALSE(b->native.base.size_given & (jix::kSizeHorizontalBar | jix::kSizeVerticalBar));
  // The client of an outer rectangle loses no bars (a top-level window has
  // no frame of ours).
  JIX_WIN_RECT o{10, 10, 110, 60}, c{};
  JIX_WinOuterToClient(&o, b, &c);
  EXPECT_EQ(o.left, 0);
  EXPECT_EQ(c.right, 100);
  EXPECT_EQ(c.bottom, 50);
}

TEST(FrameAllowance, OnlyABorderOfOursCounts) {
  int w = -1, h = -1;
  JIX_WinFrameAllowance(0x00C00000 | 0x00040000, &w, &h);  // caption, sizing frame
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  JIX_WinFrameAllowance(0x40000000 | 0x00800000, &w, &h);  // a bordered child
  EXPECT_EQ(w, 2 * JIX_WinGetSystemMetrics(SM_CXBORDER));
  EXPECT_EQ(h, 2 * JIX_WinGetSystemMetrics(SM_CYBORDER));
}

TEST_F(NaturalSize, TextSizesOfAPrefixAndOfNoText) {
  int w = -1, h = -1;
  JIX_WinTextSize(nullptr, "abcdef", 2, &w, &h);
  EXPECT_EQ(w, JIX_WinTextWidth(nullptr, "ab", -1));
  EXPECT_GT(h, 0);
  JIX_WinTextSize(nullptr, nullptr, 3, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(JIX_WinTextWidth(nullptr, nullptr, -1), 0);
  run("b = widget_base()");
}

TEST_F(NaturalSize, HeadlessMetricsAreFixed) {
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CYMENU), 20);
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CXMENUCHECK), 13);
  EXPECT_EQ(JIX_WinCheckIndicatorWidth(true), 12);
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CXSMICON), 16);
  run("b = widget_base()");
}

}  // namespace

namespace {

class BaseIcons : public jixtest::WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("jix_base_icons_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    WidgetWindowTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(BaseIcons, ATopLevelBaseShowsItsPickedIcons) {
  run("b = widget_base(bitmap=bytarr(24, 24, 3)) & n = widget_base() & widget_control, b, /realize & "
      "widget_control, n, /realize");
  jix::winsys::headless::WindowFacts f;
  ASSERT_TRUE(jix::winsys::headless::window_facts(var("b")->top_window, &f));
  // One picture: the nearest to 16 and to 32 is the same icon.
  EXPECT_EQ(f.icon_widths, std::vector<int>{24});
  ASSERT_TRUE(jix::winsys::headless::window_facts(var("n")->top_window, &f));
  EXPECT_TRUE(f.icon_widths.empty());
  run("widget_control, b, /destroy & widget_control, n, /destroy");
}

TEST_F(BaseIcons, AnIconFileOfSeveralSizesGivesTheSmallAndTheLargeOne) {
  // Written by an outside writer (PIL): 48, 32 and 16 pixels.
  const std::string ico = (dir_ / "three.ico").string();
  const std::string script = "from PIL import Image\nImage.new('RGB', (48, 48), (9, 99, 199)).save('" + ico +
                             "', format='ICO', sizes=[(48, 48), (32, 32), (16, 16)], bitmap_format='bmp')\n";
  const std::string file = (dir_ / "make.py").string();
  if (FILE *f = std::fopen(file.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  if (std::system(("/usr/bin/python3 " + file + " 2>/dev/null").c_str()) != 0)
    FAIL() << "PIL is not installed (scripts/setup.sh installs it)";
  run(("b = widget_base(bitmap='" + ico + "') & widget_control, b, /realize").c_str());
  jix::winsys::headless::WindowFacts f;
  ASSERT_TRUE(jix::winsys::headless::window_facts(var("b")->top_window, &f));
  // The icons nearest SM_CXSMICON and SM_CXICON, small first.
  EXPECT_EQ(f.icon_widths, (std::vector<int>{16, 32}));
  run("widget_control, b, /destroy");
}

}  // namespace

namespace {

class RealizedSizes : public jixtest::WidgetWindowTest {};

TEST_F(RealizedSizes, ARealizedButtonKeepsItsWindowsSizeUnlessItResizesDynamically) {
  run("t = widget_base(/column) & a = widget_button(t, value='aaaaaaaaaaaaaaaaaaaa') & "
      "b = widget_button(t, value='b') & d = widget_button(t, value='d', /dynamic_resize) & "
      "widget_control, t, /realize");
  const int wide = var("b")->width;
  EXPECT_EQ(var("d")->width, wide);  // both stretched to the column
  run("widget_control, a, /destroy");
  EXPECT_EQ(var("b")->width, wide);
  run("widget_control, b, /destroy");
  // Only d is left, and measures itself again: one letter and 3 averages.
  EXPECT_EQ(var("d")->width, 8 + 3 * 8);
  run("widget_control, t, /destroy");
}

}  // namespace

namespace {

enum { kXsize = 2, kYsize = 3, kScrXsize = 4, kScrYsize = 5 };

class SizesInGeometry : public jixtest::WidgetWindowTest {
 protected:
  void geometry(const char *name, float *g) { JIX_WSI_GetGeometry(var(name), g); }
};

TEST_F(SizesInGeometry, ATextReportsTheCharactersItWasAskedFor) {
  struct Case {
    const char *keywords;
    float xsize, ysize;
  };
  const Case cases[] = {
      // YSIZE is the height over the line height, bars included.
      {"xsize=20", 20, 1},
      {"xsize=20, /scroll", 20, 2},
      {"xsize=7, ysize=3", 7, 3},
      {"xsize=1", 1, 1},
  };
  for (const Case &c : cases) {
    run(("b = widget_base() & t = widget_text(b, " + std::string(c.keywords) + ")").c_str());
    float g[12] = {};
    geometry("t", g);
    EXPECT_EQ(g[kXsize], c.xsize) << c.keywords;
    EXPECT_EQ(g[kYsize], c.ysize) << c.keywords;
    run("widget_control, b, /destroy");
  }
}

TEST_F(SizesInGeometry, AScrollingBaseReportsItsOuterSize) {
  run("b = widget_base(/scroll, x_scroll_size=100, y_scroll_size=80) & l = widget_label(b, xsize=300, ysize=200)");
  float g[12] = {};
  geometry("b", g);
  const int bar = JIX_WinGetSystemMetrics(SM_CXVSCROLL);
  // The viewport with both bars; XSIZE and YSIZE the area scrolled over.
  EXPECT_EQ(g[kScrXsize], 100 + bar);
  EXPECT_EQ(g[kScrYsize], 80 + bar);
  EXPECT_EQ(g[kXsize], 300);
  EXPECT_EQ(g[kYsize], 200);
  // A new scroll size keeps the bars beside it.
  run("widget_control, b, xsize=150");
  geometry("b", g);
  EXPECT_EQ(g[kScrXsize], 150 + bar);
  run("widget_control, b, /destroy");
}

TEST_F(SizesInGeometry, ARealizedTabReportsItsPageArea) {
  run("b = widget_base() & t = widget_tab(b) & p = widget_base(t, xsize=120, ysize=90, title='one') & "
      "widget_control, b, /realize");
  float g[12] = {};
  geometry("t", g);
  WIDGET_REC *t = var("t");
  // The tab bar along the top is not part of the page area.
  EXPECT_EQ(g[kScrXsize], t->width);
  EXPECT_EQ(g[kXsize], t->width);
  EXPECT_LT(g[kYsize], t->height);
  EXPECT_GE(g[kYsize], 90);
  run("widget_control, b, /destroy");
}

TEST_F(SizesInGeometry, ATableBelowItsRowsGetsAVerticalBar) {
  for (int scr : {50, 60}) {
    run(("b = widget_base() & t = widget_table(b, xsize=2, ysize=3, row_heights=[20], scr_ysize=" +
         std::to_string(scr) + ")")
            .c_str());
    WIDGET_REC *t = var("t");
    JIX_WSI_ComputeSizeNatural(t);
    EXPECT_EQ(t->height, scr);
    EXPECT_EQ((static_cast<uint32_t>(t->win_style) & 0x200000u) != 0, scr == 50) << scr;
    run("widget_control, b, /destroy");
  }
}

}  // namespace
