// The plotting routines' set-up and page layout, driven as a plotting
// routine drives them (set-up, keywords, set-up, layout, write-back) on a
// recording device of 640 x 512 units with 8 x 16 characters: the !P.MULTI
// countdown and the erase of a new page, the cell order, the character
// size rule, POSITION (in device units too), !P.POSITION and !P.REGION,
// clamping into the page, the clip box, the z of a plot, what reaches the
// system variables, and the keyword table itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"
#include "support/recording_device.hpp"
#include "support/statements.hpp"

namespace {

using Log = std::vector<std::string>;

Log &calls() { return jixtest::recording().log; }

constexpr int kXSize = 640;
constexpr int kYSize = 512;
constexpr int kXChar = 8;
constexpr int kYChar = 16;

jixtest::RecorderOptions recorder_options() {
  return jixtest::recorder_of_size(kXSize, kYSize, kXChar, kYChar, 40, jixtest::kRecordDraw | jixtest::kRecordErase);
}

JIX_DEVICE &recorder() { return jixtest::recorder_record("LAYOUTREC"); }

// How the stand-in routine runs: its keyword bit and new-plot flag, and
// whether it lays out the page.
struct Routine {
  int mask = JIX_PLOT_KW_PLOT;
  int new_plot = 1;
  bool layout = true;
  int titles = -1;  // JIX_PlotTitles' three_d after the layout, -1 none
};
Routine g_routine;

// A plotting routine without the axes and the data.
void plot_like(int argc, JIX_VPTR *argv, char *argk) {
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, g_routine.new_plot, 1);
  int kw_free = 0;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc + 1));
  JIX_KWProcessByAddr(argc, argv, argk, JIX_PlotKeywords, plain.data(), g_routine.mask, &kw_free);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, g_routine.new_plot, 1);
  if (g_routine.layout) JIX_PlotLayout();
  if (g_routine.titles >= 0) JIX_PlotTitles(g_routine.titles);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, g_routine.new_plot, 1);
  if (kw_free) JIX_KWFree();
}

struct Box {
  float x0, y0, x1, y1;
};

Box window_of(const JIX_AXIS &x, const JIX_AXIS &y) { return {x.window[0], y.window[0], x.window[1], y.window[1]}; }
Box region_of(const JIX_AXIS &x, const JIX_AXIS &y) { return {x.region[0], y.region[0], x.region[1], y.region[1]}; }

void expect_box(const Box &got, const Box &want, const char *what, float tol = 1e-5f) {
  EXPECT_NEAR(got.x0, want.x0, tol) << what << " x0";
  EXPECT_NEAR(got.y0, want.y0, tol) << what << " y0";
  EXPECT_NEAR(got.x1, want.x1, tol) << what << " x1";
  EXPECT_NEAR(got.y1, want.y1, tol) << what << " y1";
}

class PlotLayoutTest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_NE(jixtest::recording_device("LAYOUTREC", recorder_options()), nullptr);
    ASSERT_TRUE(JIX_SetPlotSelect("LAYOUTREC", MSG_RET));
    // Plain cells: no margins unless a test sets them. Whatever else a test
    // sets goes back to its start-up value, so each test sees the same
    // system variables whatever ran before it in the process.
    run("!x.margin = [0, 0] & !y.margin = [0, 0] & !x.omargin = [0, 0] & !y.omargin = [0, 0]");
    run("!p.multi = 0 & !p.noerase = 0 & !p.charsize = 0 & !p.position = 0 & !p.region = 0 & !p.font = -1");
    run("!p.background = 0 & !p.channel = 0 & !p.title = '' & !p.subtitle = ''");
    run("!x.title = '' & !x.ticks = 0 & !x.type = 0 & !y.type = 0");
    g_routine = Routine{};
    jixtest::recording().clear();
  }
  void TearDown() override { JIX_GrLeaveGraphics(0); }

  // Runs the stand-in routine once with the keywords; the code of the
  // message it raised, 0 when none.
  static int plot(jixtest::Call &call) {
    return jixtest::raised_code([&] { call.pro(plot_like); });
  }
  static int plot() {
    jixtest::Call call("PLOT");
    return plot(call);
  }

  static JIX_PLOT_COM &sys() { return *JIX_PlotComAddr(); }
  static Box window() { return window_of(jix::gr_axis(0), jix::gr_axis(1)); }
  static Box region() { return region_of(jix::gr_axis(0), jix::gr_axis(1)); }
};

TEST_F(PlotLayoutTest, MultiFillsCellsRowByRowAndCountsDown) {
  run("!p.multi = [0, 2, 2]");
  // Top-left, top-right, bottom-left, bottom-right; the fifth starts a new
  // page at the top left.
  const Box cells[] = {
      {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}};
  const int counters[] = {3, 2, 1, 0, 3};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("plot " + std::to_string(i + 1));
    calls().clear();
    ASSERT_EQ(plot(), 0);
    expect_box(region(), cells[i], "region");
    // The window lies 5e-6 above the cell at both ends.
    const Box &c = cells[i];
    expect_box(window(), {c.x0 + 5e-6f, c.y0 + 5e-6f, c.x1 + 5e-6f, c.y1 + 5e-6f}, "window", 1e-6f);
    EXPECT_EQ(sys().multi[0], counters[i]);
    EXPECT_EQ(calls(), (i == 0 || i == 4) ? Log{"erase c0 ch0"} : Log{});
  }
}

TEST_F(PlotLayoutTest, MultiColumnMajorFillsColumnByColumn) {
  run("!p.multi = [0, 2, 2, 0, 1]");
  const Box cells[] = {{0, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 1, 1}, {0.5f, 0, 1, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("plot " + std::to_string(i + 1));
    ASSERT_EQ(plot(), 0);
    expect_box(region(), cells[i], "region");
    EXPECT_EQ(sys().multi[0], 3 - i);
  }
}

// Counts of columns, rows and layers beyond 1024 (whose product would not
// fit an int) lay the page out as 1024 of them; the counts in !P.MULTI stay
// as given, and the page counter counts down from 1024 x 1024 cells.
TEST_F(PlotLayoutTest, MultiCountsBeyond1024AreLaidOutAs1024) {
  struct Case {
    const char *multi, *as;
    JIX_LONG cells;
  } cases[] = {
      {"[0, 65536, 65536]", "[0, 1024, 1024]", 1024 * 1024},
      {"[0, 2147483647L, 3, 2147483647L]", "[0, 1024, 3, 1024]", 1024 * 3 * 1024},
      {"[0, -2147483647L-1, 5000, 0, 1]", "[0, 1, 1024, 0, 1]", 1024},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.multi);
    for (int second : {0, 1}) {
      run((std::string("!p.multi = ") + c.as).c_str());
      for (int k = 0; k <= second; ++k) ASSERT_EQ(plot(), 0);
      const Box want_window = window(), want_region = region();
      run((std::string("!p.multi = ") + c.multi).c_str());
      for (int k = 0; k <= second; ++k) ASSERT_EQ(plot(), 0);
      expect_box(window(), want_window, "window", 0);
      expect_box(region(), want_region, "region", 0);
      EXPECT_EQ(sys().multi[0], c.cells - 1 - second);
    }
  }
  EXPECT_EQ(sys().multi[1], -2147483647 - 1);
  EXPECT_EQ(sys().multi[2], 5000);
}

TEST_F(PlotLayoutTest, SinglePageErasesEveryPlotInsideTheOuterMargins) {
  run("!p.multi = 0 & !p.background = 7 & !p.channel = 2 & !x.omargin = [2, 4] & !y.omargin = [1, 3]");
  const float cx = 8.0f / kXSize, cy = 16.0f / kYSize;
  for (int i = 0; i < 2; ++i) {
    calls().clear();
    ASSERT_EQ(plot(), 0);
    EXPECT_EQ(calls(), Log{"erase c7 ch2"});
    EXPECT_EQ(sys().multi[0], 0);
    expect_box(region(), {2 * cx, cy, 1 - 4 * cx, 1 - 3 * cy}, "region");
  }
}

TEST_F(PlotLayoutTest, NoEraseDrawsIntoTheFirstCellAndLeavesTheCounter) {
  for (const char *how : {"keyword", "!p.noerase"}) {
    SCOPED_TRACE(how);
    run("!p.multi = [0, 2, 2]");
    calls().clear();
    jixtest::Call call("PLOT");
    JIX_LONG one = 1;
    JIX_VARIABLE flag = jixtest::scalar(JIX_TYP_LONG, one);
    if (std::strcmp(how, "keyword") == 0)
      call.kw("NOERASE", &flag);
    else
      run("!p.noerase = 1");
    ASSERT_EQ(plot(call), 0);
    EXPECT_EQ(calls(), Log{});
    EXPECT_EQ(sys().multi[0], 0);
    expect_box(region(), {0, 0.5f, 0.5f, 1}, "region");
  }
}

TEST_F(PlotLayoutTest, CharacterSize) {
  struct Case {
    const char *setting;
    float charsize;  // what the layout uses
  };
  const Case cases[] = {
      {"!p.multi = 0 & !p.charsize = 0", 1.0f},         {"!p.multi = 0 & !p.charsize = -3", 1.0f},
      {"!p.multi = 0 & !p.charsize = 2", 2.0f},         {"!p.multi = [0, 3, 1] & !p.charsize = 1", 0.5f},
      {"!p.multi = [0, 1, 3] & !p.charsize = 0", 0.5f}, {"!p.multi = [0, 2, 2] & !p.charsize = 1", 1.0f},
      {"!p.multi = [0, 3, 3] & !p.charsize = 4", 2.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    run(c.setting);
    ASSERT_EQ(plot(), 0);
    const JIX_PLOT_STATE &s = jix::plot_state();
    EXPECT_FLOAT_EQ(s.plot.charsize, c.charsize);
    EXPECT_FLOAT_EQ(s.char_size[0], kXChar * c.charsize / kXSize);
    EXPECT_FLOAT_EQ(s.char_size[1], kYChar * c.charsize / kYSize);
    EXPECT_EQ(s.char_size[2], 0);
  }
  // The working copy only: !P.CHARSIZE keeps what was set.
  EXPECT_FLOAT_EQ(sys().charsize, 4.0f);
}

TEST_F(PlotLayoutTest, PositionKeyword) {
  run("!x.margin = [10, 3] & !y.margin = [4, 2] & !p.multi = [0, 2, 2]");
  const float cx = 8.0f / kXSize, cy = 16.0f / kYSize;
  struct Case {
    std::vector<float> position;
    bool device;
    Box window;
  };
  const Case cases[] = {
      {{0.2f, 0.25f, 0.8f, 0.75f}, false, {0.2f, 0.25f, 0.8f, 0.75f}},
      // Device units are divided by the visible size.
      {{128, 102.4f, 320, 256}, true, {0.2f, 0.2f, 0.5f, 0.5f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.device ? "device" : "normal");
    std::vector<float> values = c.position;
    jixtest::ArrayValue position(JIX_TYP_FLOAT, values.data(), static_cast<JIX_MEMINT>(values.size()), 4);
    JIX_VARIABLE one = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{1});
    jixtest::Call call("PLOT");
    call.kw("POSITION", position.var());
    if (c.device) call.kw("DEVICE", &one);
    ASSERT_EQ(plot(call), 0);
    expect_box(window(), c.window, "window");
    const Box &w = c.window;
    expect_box(region(), {w.x0 - 10 * cx, w.y0 - 4 * cy, w.x1 + 3 * cx, w.y1 + 2 * cy}, "region");
    // The clip box is the window in device units.
    const JIX_LONG *clip = sys().clip;
    EXPECT_EQ(clip[0], static_cast<JIX_LONG>(jix::gr_axis(0).window[0] * kXSize));
    EXPECT_EQ(clip[1], static_cast<JIX_LONG>(jix::gr_axis(1).window[0] * kYSize));
    EXPECT_EQ(clip[2], static_cast<JIX_LONG>(jix::gr_axis(0).window[1] * kXSize));
    EXPECT_EQ(clip[3], static_cast<JIX_LONG>(jix::gr_axis(1).window[1] * kYSize));
    EXPECT_EQ(clip[4], 0);
    EXPECT_EQ(clip[5], 1000);
    EXPECT_EQ(std::vector<JIX_LONG>(clip, clip + 6),
              std::vector<JIX_LONG>(jix::plot_state().plot.clip, jix::plot_state().plot.clip + 6));
  }
  // A given position still counts the page down.
  EXPECT_EQ(sys().multi[0], 2);
}

TEST_F(PlotLayoutTest, SystemPositionAndRegion) {
  run("!x.margin = [10, 3] & !y.margin = [4, 2]");
  const float cx = 8.0f / kXSize, cy = 16.0f / kYSize;
  run("!p.position = [0.3, 0.2, 0.7, 0.6]");
  ASSERT_EQ(plot(), 0);
  expect_box(window(), {0.3f, 0.2f, 0.7f, 0.6f}, "window from !p.position");
  // !P.POSITION wins over !P.REGION; without it the region holds the plot
  // inside its margins.
  run("!p.position = 0 & !p.region = [0.1, 0.2, 0.9, 0.8]");
  ASSERT_EQ(plot(), 0);
  expect_box(window(), {0.1f + 10 * cx, 0.2f + 4 * cy, 0.9f - 3 * cx, 0.8f - 2 * cy}, "window from !p.region");
  expect_box(region(), {0.1f, 0.2f, 0.9f, 0.8f}, "region from !p.region");
}

TEST_F(PlotLayoutTest, WindowAndRegionAreHeldOnThePage) {
  struct Case {
    float x1;       // upper x of the POSITION
    float window1;  // the window's upper x after the layout
  };
  // 1.001 given as a float lies past 1.001; values up to it stay.
  const Case cases[] = {{0.9f, 0.9f}, {1.0005f, 1.0005f}, {1.001f, 0.99999f}, {1.5f, 0.99999f}};
  run("!x.margin = [10, 3]");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x1);
    float values[] = {0.01f, 0.1f, c.x1, 0.9f};
    jixtest::ArrayValue position(JIX_TYP_FLOAT, values, 4, 4);
    jixtest::Call call("PLOT");
    call.kw("POSITION", position.var());
    ASSERT_EQ(plot(call), 0);
    const JIX_AXIS &x = jix::gr_axis(0);
    EXPECT_FLOAT_EQ(x.window[1], c.window1);
    // The margins reach past both edges of the page.
    EXPECT_EQ(x.region[0], 0.0f);
    EXPECT_FLOAT_EQ(x.region[1], c.x1 + 3 * 8.0f / kXSize > 1.001 ? 0.99999f : c.x1 + 3 * 8.0f / kXSize);
    EXPECT_FLOAT_EQ(x.window[0], 0.01f);
  }
  // Margins wider than the cell.
  run("!x.margin = [50, 50] & !p.multi = [0, 2, 1]");
  ASSERT_EQ(plot(), 0);
  const JIX_AXIS &x = jix::gr_axis(0);
  EXPECT_FLOAT_EQ(x.window[0], 50 * 8.0f / kXSize + 5e-6f);
  EXPECT_EQ(x.window[1], 0.0f);
  ASSERT_EQ(plot(), 0);
  EXPECT_FLOAT_EQ(x.window[0], 0.99999f);
}

TEST_F(PlotLayoutTest, ShortPositionIsRefusedAndNoPositionLeaksIntoTheNext) {
  float six[] = {0.1f, 0.1f, 0.9f, 0.9f, 0.2f, 0.3f};
  float four[] = {0.1f, 0.1f, 0.9f, 0.9f};
  float two[] = {0.2f, 0.2f};
  {
    jixtest::ArrayValue position(JIX_TYP_FLOAT, six, 6, 4);
    jixtest::Call call("PLOT");
    call.kw("POSITION", position.var());
    ASSERT_EQ(plot(call), 0);
    EXPECT_FLOAT_EQ(jix::gr_axis(2).window[0], 0.2f);
    EXPECT_FLOAT_EQ(jix::gr_axis(2).window[1], 0.3f);
  }
  {
    // The corners past the values given are cleared.
    g_routine.layout = false;
    jixtest::ArrayValue position(JIX_TYP_FLOAT, four, 4, 4);
    jixtest::Call call("PLOT");
    call.kw("POSITION", position.var());
    ASSERT_EQ(plot(call), 0);
    EXPECT_EQ(jix::plot_state().position[4], 0.0f);
    EXPECT_EQ(jix::plot_state().position[5], 0.0f);
    g_routine.layout = true;
  }
  run("!p.multi = [0, 2, 2]");
  run("message, /reset");
  calls().clear();
  jixtest::ArrayValue position(JIX_TYP_FLOAT, two, 2, 4);
  jixtest::Call call("PLOT");
  call.kw("POSITION", position.var());
  EXPECT_EQ(plot(call), JIX_M_KEYWORD_BADVAL);
  const JIX_STRING &text = jix::error_state().fields.msg;
  const std::string msg(text.s ? text.s : "", static_cast<size_t>(text.slen));
  EXPECT_NE(msg.find("Illegal keyword value for POSITION."), std::string::npos) << msg;
  // Refused before the page moves.
  EXPECT_EQ(sys().multi[0], 0);
  EXPECT_EQ(calls(), Log{});
}

TEST_F(PlotLayoutTest, ZOfThePlot) {
  JIX_VARIABLE half = jixtest::scalar(JIX_TYP_FLOAT, 0.5f);
  {
    jixtest::Call call("PLOT");
    call.kw("ZVALUE", &half);
    ASSERT_EQ(plot(call), 0);
  }
  EXPECT_FLOAT_EQ(jix::gr_plot_zvalue(), 0.5f);
  // The cell takes the plot's z as its lower end.
  EXPECT_FLOAT_EQ(jix::gr_axis(2).region[0], 0.5f);
  // An overplot keeps it; a new plot starts again at 0.
  g_routine = Routine{JIX_PLOT_KW_OPLOT, 0, false};
  ASSERT_EQ(plot(), 0);
  EXPECT_FLOAT_EQ(jix::gr_plot_zvalue(), 0.5f);
  g_routine = Routine{};
  ASSERT_EQ(plot(), 0);
  EXPECT_EQ(jix::gr_plot_zvalue(), 0.0f);

  // With a position and ZVALUE both z ends are the z given.
  float values[] = {0.1f, 0.1f, 0.9f, 0.9f};
  jixtest::ArrayValue position(JIX_TYP_FLOAT, values, 4, 4);
  jixtest::Call call("PLOT");
  call.kw("POSITION", position.var()).kw("ZVALUE", &half);
  ASSERT_EQ(plot(call), 0);
  EXPECT_FLOAT_EQ(jix::gr_axis(2).window[0], 0.5f);
  EXPECT_FLOAT_EQ(jix::gr_axis(2).window[1], 0.5f);
  EXPECT_EQ(sys().clip[4], 500);

  // Layers of a page step z up.
  run("!p.multi = [0, 1, 1, 2]");
  ASSERT_EQ(plot(), 0);
  EXPECT_EQ(jix::gr_plot_zvalue(), 0.0f);
  ASSERT_EQ(plot(), 0);
  EXPECT_FLOAT_EQ(jix::gr_plot_zvalue(), 0.5f);
}

TEST_F(PlotLayoutTest, OnlyTheScalingReachesTheSystemVariables) {
  run("!x.ticks = 3 & !x.type = 1 & !y.type = 1");
  const float charsize = sys().charsize;
  JIX_VARIABLE five = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{5});
  JIX_VARIABLE zero = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{0});
  JIX_VARIABLE size = jixtest::scalar(JIX_TYP_FLOAT, 3.0f);
  jixtest::Call call("PLOT");
  call.kw("XTICKS", &five).kw("CHARSIZE", &size).kw("YLOG", &zero);
  ASSERT_EQ(plot(call), 0);
  const JIX_PLOT_STATE &s = jix::plot_state();
  EXPECT_EQ(s.axis[0].ticks, 5);
  EXPECT_FLOAT_EQ(s.plot.charsize, 3.0f);
  EXPECT_EQ(jix::gr_axis(0).ticks, 3);
  EXPECT_FLOAT_EQ(sys().charsize, charsize);
  // A new plot is linear unless [XYZ]LOG or [XYZ]TYPE says otherwise, and
  // the type is written back.
  EXPECT_EQ(jix::gr_axis(0).type, 0);
  EXPECT_EQ(jix::gr_axis(1).type, 0);
  // The attribute record draws solid and thin through the working axes.
  EXPECT_EQ(s.attr.thick, 1.0f);
  EXPECT_EQ(s.attr.linestyle, 0);
  EXPECT_EQ(s.attr.x_axis, &s.axis[0]);
  EXPECT_EQ(s.attr.z_axis, &s.axis[2]);
  EXPECT_EQ(s.attr.clip, s.plot.clip);

  // A call that is not a new plot (AXIS) keeps the system variable's type
  // unless its keywords set one.
  run("!x.type = 1 & !y.type = 1");
  g_routine = Routine{JIX_PLOT_KW_AXIS, 0, false};
  jixtest::Call axis("AXIS");
  axis.kw("YLOG", &zero);
  ASSERT_EQ(plot(axis), 0);
  EXPECT_EQ(s.axis[0].type, 1);
  EXPECT_EQ(s.axis[1].type, 0);
}

TEST_F(PlotLayoutTest, KeywordTable) {
  int n = 0;
  const JIX_KW_ITEM *previous = nullptr;
  for (const JIX_KW_ITEM *e = JIX_PlotKeywords + 1; e->keyword; ++e, ++n) {
    if (previous) {
      EXPECT_LT(std::strcmp(previous->keyword, e->keyword), 0) << e->keyword;
    }
    previous = e;
  }
  // No end marker inside the table: the walk reaches every entry.
  EXPECT_EQ(n, JIX_PlotKeywordCount);
  EXPECT_STREQ(JIX_PlotKeywords[0].keyword, "");
  // Which routines take which keyword is checked from the language
  // (tests/pro/dgraphics/plot_keyword_routines.pro).
}

TEST_F(PlotLayoutTest, KeywordsFillTheWorkingState) {
  g_routine.layout = false;
  g_routine.mask = JIX_PLOT_KW_CONTOUR;
  JIX_VARIABLE one = jixtest::scalar(JIX_TYP_LONG, JIX_LONG{1});
  jixtest::Call call("CONTOUR");
  call.kw("FILL", &one).kw("CLOSED", &one).kw("NORMAL", &one).kw("ISOTROPIC", &one).kw("NOERASE", &one);
  ASSERT_EQ(plot(call), 0);
  const JIX_PLOT_STATE &s = jix::plot_state();
  EXPECT_EQ(s.contour_flags, 0x08 | 0x10);
  EXPECT_EQ(s.closed_given, 1);
  EXPECT_EQ(s.coord_system, JIX_COORD_NORMAL);
  EXPECT_EQ(s.plot_flags, JIX_PLOT_ISOTROPIC | JIX_PLOT_NOERASE);
  // The option word and the coordinate system start afresh at every call.
  jixtest::Call again("CONTOUR");
  again.kw("FOLLOW", &one);
  ASSERT_EQ(plot(again), 0);
  EXPECT_EQ(s.contour_flags, 0x01);
  EXPECT_EQ(s.closed_given, 0);
  EXPECT_EQ(s.coord_system, JIX_COORD_DATA);
  EXPECT_EQ(s.plot_flags, 0);
  // OPLOT refuses what only the new plots take.
  g_routine.mask = JIX_PLOT_KW_OPLOT;
  jixtest::Call oplot("OPLOT");
  oplot.kw("TITLE", &one);
  EXPECT_EQ(plot(oplot), JIX_M_KEYWORD_BAD);
}

}  // namespace

namespace {

// The titles through a device text slot: each call as "x,y size a(lignment)
// t(ext axes) 'text'", size and alignment times 100.
TEST_F(PlotLayoutTest, TitlesAboveAndBelowTheWindow) {
  recorder().text = [](JIX_GR_POINT *at, JIX_GR_ATTR *attr, JIX_GR_TEXT_ATTR *ta, char *text) {
    calls().push_back(std::to_string(at->i.x) + "," + std::to_string(at->i.y) + " s" +
                      std::to_string(static_cast<int>(ta->size * 100)) + " a" +
                      std::to_string(static_cast<int>(ta->alignment * 100)) + " t" + std::to_string(ta->text_axes) +
                      (attr->clip ? " clipped" : "") + " '" + text + "'");
    return 0;
  };
  struct Case {
    const char *setup;
    int three_d;
    Log expect;
  };
  // The window is 0.2 to 0.8 of the page; a character is 16 / 512 high.
  const Case cases[] = {
      {"!p.title = 'T' & !p.subtitle = 'S'", 0, {"320,419 s125 a50 t0 'T'", "320,38 s100 a50 t0 'S'"}},
      // A title of two lines starts higher, its lines 1.25 characters
      // apart; an X title of two lines pushes the subtitle down by one line.
      {"!p.title = 'T!C2' & !p.subtitle = 'S' & !x.title = 'a!Cb'",
       0,
       {"320,443 s125 a50 t0 'T'", "320,423 s125 a50 t0 '2'", "320,22 s100 a50 t0 'S'"}},
      // Below the page: integer device units round toward zero.
      {"!p.title = '' & !p.subtitle = 'S' & !p.charsize = 2", 0, {"320,-25 s200 a50 t0 'S'"}},
      // In 3-D the titles lie in the x-z plane.
      {"!p.title = 'T'", 1, {"320,419 s125 a50 t1 'T'"}},
  };
  for (const Case &c : cases) {
    run("!p.font = 0 & !p.title = '' & !p.subtitle = '' & !x.title = '' & !p.charsize = 0");
    run(c.setup);
    g_routine = Routine{};
    g_routine.titles = c.three_d;
    float values[] = {0.2f, 0.2f, 0.8f, 0.8f};
    jixtest::ArrayValue position(JIX_TYP_FLOAT, values, 4, 4);
    jixtest::Call call("PLOT");
    call.kw("POSITION", position.var());
    calls().clear();
    ASSERT_EQ(plot(call), 0) << c.setup;
    Log texts;
    for (const std::string &line : calls())
      if (line.rfind("erase", 0) != 0) texts.push_back(line);
    EXPECT_EQ(texts, c.expect) << c.setup;
  }
  run("!p.font = -1 & !p.title = '' & !p.subtitle = '' & !x.title = '' & !p.charsize = 0");
  recorder().text = nullptr;
}

}  // namespace
