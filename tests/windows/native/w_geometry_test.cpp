// GEOMETRY of each widget type at the headless back end's fixed metrics
// (characters 8 pixels wide, lines 16 high, scroll bars 16, edges 2,
// borders 1), SYSTEM_COLORS from the palette, and the size and offset
// changes of WIDGET_CONTROL on realized and unrealized widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include <string>

#include "windows/native/w_geometry.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Geometry);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtGeometry);

enum {
  kXoffset,
  kYoffset,
  kXsize,
  kYsize,
  kScrXsize,
  kScrYsize,
  kDrawXsize,
  kDrawYsize,
  kMargin,
  kXpad,
  kYpad,
  kSpace
};

class Geometry : public jixtest::WidgetWindowTest {
 protected:
  // The geometry of the widget the variable holds, in pixels.
  static void geometry(const char *name, float *g) { JIX_WSI_GetGeometry(var(name), g); }
};

TEST_F(Geometry, BasesReportTheirPadsAndSpaceOnlyWithARowOrColumnLayout) {
  struct Case {
    const char *keywords;
    float xpad, ypad, space;
  };
  const Case cases[] = {
      {"", 0, 0, 0},
      {"/column", 3, 3, 2},
      {"column=3", 3, 3, 2},
      {"/column, xpad=5, space=1", 5, 3, 1},
      {"/row, ypad=0", 3, 0, 2},
  };
  for (const Case &c : cases) {
    run(("g = widget_base(" + std::string(c.keywords) + ") & x = widget_label(g, value='x')").c_str());
    float g[12] = {};
    geometry("g", g);
    EXPECT_EQ(g[kXpad], c.xpad) << c.keywords;
    EXPECT_EQ(g[kYpad], c.ypad) << c.keywords;
    EXPECT_EQ(g[kSpace], c.space) << c.keywords;
    run("widget_control, g, /destroy");
  }
}

TEST_F(Geometry, TextAndListSizesAreCharactersAndLinesOfTheirFont) {
  struct Case {
    const char *widget;
    float xsize, ysize, margin;
  };
  const Case cases[] = {
      // (200 − 2 × 2) / 8 zeros less the one a text's width adds, and 40 /
      // 16; a text's margin is its edge.
      {"widget_text(b, scr_xsize=200, scr_ysize=40)", 23, 2, 2},
      // With SCROLL less the bar too: (200 − 4 − 16) / 8 − 1.
      {"widget_text(b, scr_xsize=200, scr_ysize=40, /scroll)", 21, 2, 2},
      // A frame adds no border to a text's size, only to its margin.
      {"widget_text(b, scr_xsize=200, scr_ysize=40, /frame)", 23, 2, 3},
      // (200 − 16 − 2 − 4) / 8 and 80 / 16.
      {"widget_list(b, scr_xsize=200, scr_ysize=80)", 22, 5, 0},
  };
  for (const Case &c : cases) {
    run(("b = widget_base() & w = " + std::string(c.widget)).c_str());
    float g[12] = {};
    geometry("w", g);
    EXPECT_EQ(g[kXsize], c.xsize) << c.widget;
    EXPECT_EQ(g[kYsize], c.ysize) << c.widget;
    EXPECT_EQ(g[kMargin], c.margin) << c.widget;
    EXPECT_EQ(g[kScrXsize], 200.0f) << c.widget;
    run("widget_control, b, /destroy");
  }
}

TEST_F(Geometry, LabelsDrawWidgetsAndButtons) {
  run("b = widget_base(/column) & plain = widget_label(b, value='abc') & "
      "sunken = widget_label(b, value='abc', /sunken_frame) & "
      "both = widget_label(b, value='abc', /sunken_frame, /frame) & "
      "d = widget_draw(b, xsize=500, ysize=400, x_scroll_size=200, y_scroll_size=100) & "
      "p = widget_draw(b, xsize=120, ysize=80) & bt = widget_button(b, value='OK', xsize=70)");
  float g[12] = {};
  geometry("plain", g);
  EXPECT_EQ(g[kMargin], 0);
  geometry("sunken", g);
  EXPECT_EQ(g[kMargin], 2);
  geometry("both", g);
  EXPECT_EQ(g[kMargin], 3);
  geometry("d", g);
  EXPECT_EQ(g[kXsize], 200);
  EXPECT_EQ(g[kYsize], 100);
  EXPECT_EQ(g[kDrawXsize], 500);
  EXPECT_EQ(g[kDrawYsize], 400);
  geometry("p", g);
  EXPECT_EQ(g[kXsize], 120);
  EXPECT_EQ(g[kDrawXsize], 120);
  EXPECT_EQ(g[kScrXsize], 120);
  geometry("bt", g);
  EXPECT_EQ(g[kXsize], 70);
  EXPECT_EQ(g[kDrawXsize], 0);
}

TEST_F(Geometry, SystemColorsComeFromThePaletteByTheirRoles) {
  JIX_INT c[75] = {};
  JIX_WSI_GetSystemColors(nullptr, c);
  struct Case {
    int tag;
    std::uint32_t rgb;
  };
  // The headless palette: white input fields, light grey faces.
  const Case cases[] = {
      {22, 0xFFFFFF},  // WINDOW_BK
      {1, 0xF0F0F0},   // FACE_3D
      {4, 0xA0A0A0},   // SHADOW_3D
      {7, 0xA0A0A0},   // APP_WORKSPACE
      {2, 0xFFFFFF},   // LIGHT_EDGE_3D
      {3, 0xE3E3E3},   // LIGHT_3D
      {24, 0x000000},  // WINDOW_TEXT
  };
  for (const Case &k : cases) {
    EXPECT_EQ(c[3 * k.tag], static_cast<JIX_INT>(k.rgb >> 16)) << k.tag;
    EXPECT_EQ(c[3 * k.tag + 1], static_cast<JIX_INT>((k.rgb >> 8) & 0xFF)) << k.tag;
    EXPECT_EQ(c[3 * k.tag + 2], static_cast<JIX_INT>(k.rgb & 0xFF)) << k.tag;
  }
  EXPECT_EQ(JIX_WinGetSysColor(COLOR_WINDOW), 0xFFFFFFu);
  EXPECT_EQ(JIX_WinGetSysColor(COLOR_BTNFACE), 0xF0F0F0u);
  EXPECT_EQ(JIX_WinGetSysColor(99), 0u);
}

TEST_F(Geometry, ScreenSizeOfAButtonIsItsSizeAndOfATextItsScreenSize) {
  run("b = widget_base(/row) & bt = widget_button(b, value='OK') & t = widget_text(b) & "
      "widget_control, b, /realize");
  run("widget_control, bt, scr_xsize=77 & widget_control, t, scr_xsize=150");
  EXPECT_EQ(var("bt")->xsize, 77);
  EXPECT_EQ(var("bt")->scr_xsize, 0);
  EXPECT_EQ(var("bt")->width, 77);
  EXPECT_EQ(var("t")->scr_xsize, 150);
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(var("t")->top_window, &w, &h));
  EXPECT_EQ(w, 150);
  ASSERT_TRUE(ws::client_size(var("bt")->top_window, &w, &h));
  EXPECT_EQ(w, 77);
}

// XSIZE of a table is its column count, not a scroll size: before
// realization it then shows as many columns as one made with XSIZE=3.
TEST_F(Geometry, XsizeOfATableIsItsColumnCount) {
  run("b = widget_base() & t = widget_table(b, xsize=6, ysize=4, x_scroll_size=2) & "
      "m = widget_table(b, xsize=3, ysize=4, x_scroll_size=2)");
  run("widget_control, t, xsize=3");
  EXPECT_EQ(var("t")->xsize, 3);
  EXPECT_EQ(var("t")->x_scroll_size, var("m")->x_scroll_size);
  EXPECT_EQ(var("t")->x_scroll_size, 2);
}

TEST_F(Geometry, DrawSizesChangeTheVisibleSizeOnlyWithoutScrolling) {
  run("b = widget_base(/column) & p = widget_draw(b, xsize=100, ysize=100) & "
      "s = widget_draw(b, xsize=300, ysize=300, x_scroll_size=100, y_scroll_size=100) & "
      "widget_control, b, /realize");
  run("widget_control, p, draw_xsize=250 & widget_control, s, draw_xsize=400");
  EXPECT_EQ(var("p")->width, 250);
  EXPECT_EQ(var("s")->xsize, 400);
  EXPECT_EQ(var("s")->x_scroll_size, 100);
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(var("p")->top_window, &w, &h));
  EXPECT_EQ(w, 250);
  // XSIZE of a non-scrolling draw widget is its visible size as well.
  run("widget_control, p, xsize=180");
  EXPECT_EQ(var("p")->width, 180);
}

TEST_F(Geometry, TheOffsetOfARealizedTopLevelBaseMovesItsWindow) {
  run("b = widget_base(xoffset=10, yoffset=20) & l = widget_label(b, value='x') & widget_control, b, /realize");
  run("widget_control, b, xoffset=140");
  WIDGET_REC *b = var("b");
  EXPECT_EQ(b->xoffset, 140);
  EXPECT_EQ(b->x, 140);
  int x = 0, y = 0;
  ASSERT_TRUE(ws::client_origin(b->top_window, &x, &y));
  EXPECT_EQ(x, 140);
  float g[12] = {};
  geometry("b", g);
  EXPECT_EQ(g[kXoffset], 140);
}

TEST_F(Geometry, PixelsPerMillimetreFollowTheScreensDotsPerInch) {
  float x = 0, y = 0;
  JIX_WSI_GetPixelsPerMM(nullptr, &x, &y);
  EXPECT_FLOAT_EQ(x, static_cast<float>(96 / 25.4));
  EXPECT_FLOAT_EQ(y, static_cast<float>(96 / 25.4));
}

}  // namespace

namespace {

class QtGeometry : public jixtest::QtOffscreenTest {};

TEST_F(QtGeometry, SystemColorsAreThePalettesRolesInTheirGroups) {
  // The application object exists once a base is realized.
  ASSERT_EQ(code_of("b = widget_base() & widget_control, b, /realize"), 0);
  const QPalette p = QApplication::palette();
  const auto rgb = [](const QColor &c) { return static_cast<std::uint32_t>(c.rgb()) & 0xFFFFFFu; };
  struct Case {
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
  };
  const Case cases[] = {
      {COLOR_WINDOW, QPalette::Active, QPalette::Base},
      {COLOR_BTNFACE, QPalette::Active, QPalette::Button},
      {COLOR_3DDKSHADOW, QPalette::Active, QPalette::Shadow},
      {COLOR_GRAYTEXT, QPalette::Disabled, QPalette::Text},
      {COLOR_INACTIVECAPTION, QPalette::Inactive, QPalette::Highlight},
      {COLOR_INACTIVECAPTIONTEXT, QPalette::Inactive, QPalette::HighlightedText},
      {COLOR_INFOBK, QPalette::Active, QPalette::ToolTipBase},
      {COLOR_MENUTEXT, QPalette::Active, QPalette::WindowText},
      {COLOR_APPWORKSPACE, QPalette::Active, QPalette::Dark},
  };
  for (const Case &c : cases) EXPECT_EQ(JIX_WinGetSysColor(c.index), rgb(p.color(c.group, c.role))) << c.index;
  // The default palette's input fields are white.
  JIX_INT colors[75] = {};
  JIX_WSI_GetSystemColors(nullptr, colors);
  EXPECT_EQ(colors[3 * 22], 255);
  EXPECT_EQ(colors[3 * 22 + 1], 255);
  EXPECT_EQ(colors[3 * 22 + 2], 255);
}

}  // namespace
