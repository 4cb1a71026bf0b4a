// The HP plotter device seen through the files it writes: the page
// initialisation and the first vector, pens and line types, pen-down runs,
// labels and the control bytes they leave out, plotter fills, page ends
// with the sheet controls, the plotter on/off escapes, the file and a file
// that cannot be opened, the DEVICE keywords, and a render by an outside
// HP-GL reader against the Z device's picture of the same drawing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dgdevices/plotter/gr_hpgl.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/files.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace fs = std::filesystem;

namespace {

using jixtest::read_file;
using jixtest::shell;

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}

// What every page starts with under the default settings.
const std::string kXon = "\033.I81;;17:\033.N;19:\n";
const std::string kInit = "DF;RO90;IP;IW;SI 0.1430, 0.2467;";

class HpTest : public jixtest::StatementTest {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("gr_hpgl_test_" + std::to_string(getpid()));
  void SetUp() override {
    fs::create_directories(dir_);
    StatementTest::SetUp();
    run("set_plot, 'hp'");
    reset();
  }
  void TearDown() override {
    reset();
    fs::remove_all(dir_);
  }
  // The device as it starts: no file, the initial state and record.
  static void reset() {
    JIX_HPCloseFile(1);
    jix::hp_state() = jix::hp_default_state();
    JIX_DEVICE &d = dev();
    d.x_size = d.x_vsize = 7112;
    d.y_size = d.y_vsize = 5080;
    d.x_ch_size = 88;
    d.y_ch_size = 141;
    d.flags = 0x2212;
    d.polyfill = nullptr;
    d.aspect = 1.4f;
  }
  static JIX_HP_STATE &hp() { return jix::hp_state(); }
  static JIX_DEVICE &dev() { return jix::hp_device(); }
  fs::path path(const char *name) const { return dir_ / name; }
  void open(const char *name, const std::string &more = "") const {
    run(("device, filename='" + path(name).string() + "'" + more).c_str());
  }
  static void close() { run("device, /close_file"); }
  std::string text(const char *name) const { return read_file(path(name)); }
  // The file's text without its line ends.
  std::string flat(const char *name) const {
    std::string t = text(name), out;
    for (char c : t)
      if (c != '\n') out += c;
    return out;
  }
  static void draw(int x0, int y0, int x1, int y1, JIX_LONG color = 0, JIX_LONG style = 0) {
    jixtest::draw_vector(JIX_HPDraw, x0, y0, x1, y1, color, 0, style);
  }
  static int label(int x, int y, const char *s, float size = 1, float orientation = 0, float alignment = 0,
                   JIX_LONG color = 0) {
    JIX_GR_POINT at{};
    at.i.x = x;
    at.i.y = y;
    JIX_GR_ATTR attr{};
    attr.color = color;
    JIX_GR_TEXT_ATTR t{};
    t.size = size;
    t.orientation = orientation;
    t.alignment = alignment;
    std::string copy(s);
    return JIX_HPText(&at, &attr, &t, copy.data());
  }
};

// ---- Vectors ------------------------------------------------------------

// The first vector of a portrait page: the flow-control escape, the page
// initialisation, the default line type and pen 1, an absolute move to the
// point plus the offsets and the relative step; the page end puts the pen
// away.
TEST_F(HpTest, FirstVectorOfAPage) {
  open("first.hp");
  draw(0, 0, 100, 0);
  close();
  EXPECT_EQ(text("first.hp"), kXon + kInit + "LT;SP1;PA;PU127,4572;PR;PD100,0;SP0;\n");
}

// Pens follow the colour index clamped to 0 .. 8 (0 uses pen 1); line types
// follow the linestyle, with styles outside 0 .. 5 drawn solid. A setting
// equal to the last one is not written again.
TEST_F(HpTest, PensAndLineTypes) {
  struct Case {
    JIX_LONG color, style;
    const char *commands;
  };
  const Case cases[] = {
      {0, 0, "LT;SP1;"},    {12, 0, "SP8;"},    {3, 2, "LT2,1.5;SP3;"}, {3, 1, "LT1,.5;"}, {-4, 3, "LT4,4;SP1;"},
      {5, 4, "LT6,4;SP5;"}, {5, 5, "LT3,1.6;"}, {5, 9, "LT;"},          {5, 0, ""},
  };
  open("pens.hp", ", xon_xoff=0");
  std::string expected = kInit;
  int x = 0;
  for (const Case &c : cases) {
    draw(x, 0, x + 10, 10, c.color, c.style);
    if (x) expected += ";";
    expected += c.commands;
    expected += "PA;PU" + std::to_string(127 + x) + ",4572;PR;PD10,10";
    x += 100;
  }
  close();
  EXPECT_EQ(flat("pens.hp"), expected + ";SP0;");
}

// Connected vectors make one pen-down run, drawn in either direction; a
// gap, a new pen or line type, or the hundredth segment starts a new run;
// a vector of no length marks the page with a pen-down dot.
TEST_F(HpTest, PenDownRuns) {
  open("runs.hp");
  draw(0, 0, 10, 0);
  draw(10, 0, 10, 20);
  draw(0, 20, 10, 20);  // joined at its end: drawn backwards
  draw(50, 50, 60, 60);
  draw(60, 60, 70, 60, 2);
  draw(5, 5, 5, 5);
  close();
  const std::string t = flat("runs.hp");
  EXPECT_NE(t.find("PA;PU127,4572;PR;PD10,0,0,20,-10,0;PA;PU177,4622;PR;PD10,10;SP2;PA;PU187,4632;PR;PD10,0;"
                   "SP1;PA;PU132,4577;PR;PD;SP0;"),
            std::string::npos)
      << t;

  open("long.hp");
  for (int i = 0; i < 150; i++) draw(i, 0, i + 1, 0);
  close();
  const std::string l = text("long.hp");
  EXPECT_EQ(count(l, "PA;PU"), 2u) << l;
  EXPECT_NE(l.find("PA;PU227,4572;PR;PD1,0"), std::string::npos) << l;
  // Lines stay within the wrap column, each ending with the platform's LF.
  EXPECT_EQ(l.find('\r'), std::string::npos);
  std::istringstream lines(l);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 75u) << line;
}

// ---- Text ---------------------------------------------------------------

// A label at the point less the alignment share of its width along the
// direction, in its size and pen, ended by ETX; a size of 0 or less only
// measures the text.
TEST_F(HpTest, Labels) {
  open("text.hp");
  draw(0, 0, 1, 0);
  run("empty");
  const size_t before = text("text.hp").size();
  EXPECT_EQ(label(100, 100, "Hello", 0), 0);
  EXPECT_EQ(label(100, 100, "Hello", -2), static_cast<int>(2 * 4.25 * 88));
  run("empty");
  EXPECT_EQ(text("text.hp").size(), before);

  // Width 1.0 x 4.25 x 88 = 374; half of it along 90 degrees.
  EXPECT_EQ(label(1000, 200, "Hello", 1, 90, 0.5, 4), 374);
  EXPECT_EQ(label(0, 0, "Hi", 2), static_cast<int>(2 * 1.25 * 88));
  close();
  const std::string t = flat("text.hp");
  EXPECT_NE(t.find(";SP4;DI 0.00, 1.00;PA;PU1127,4585;LBHello\003SP1;SI 0.2860, 0.4935;DI 1.00, 0.00;"
                   "PA;PU127,4572;LBHi\003SP0;"),
            std::string::npos)
      << t;
  // A label ends its line.
  EXPECT_NE(text("text.hp").find("LBHello\003\n"), std::string::npos);
}

// A label is never cut by a line end nor ended early by a terminator of
// its own: the plotter would print the line end and take the rest of the
// text for commands.
TEST_F(HpTest, LongLabelsStayWhole) {
  open("long.hp");
  const std::string s(300, 'x');
  label(0, 0, s.c_str());
  close();
  EXPECT_NE(text("long.hp").find("LB" + s + "\003\n"), std::string::npos);
}

// Control bytes in a label's text are left out, the terminator among
// them; the width (and so the alignment) is that of the label written.
TEST_F(HpTest, LabelsDropControlBytes) {
  struct Case {
    const char *text;
    const char *label;
  };
  const Case cases[] = {
      {"ab\003PU0,0;", "abPU0,0;"}, {"line\r\nnext", "linenext"}, {"\033.Z;bell\007", ".Z;bell"},
      {"tab\tdel\177x", "tabdelx"}, {"\001\002\037", ""},         {"plain", "plain"},
  };
  open("ctl.hp", ", xon_xoff=0");
  for (const Case &c : cases) {
    const int n = static_cast<int>(std::string(c.label).size());
    EXPECT_EQ(label(1000, 0, c.text, 1, 0, 1), n ? static_cast<int>((n - 0.75) * 88) : 0) << c.label;
  }
  close();
  const std::string t = flat("ctl.hp");
  size_t at = 0;
  for (const Case &c : cases) {
    // Right-aligned: the move is back by the whole width of what is shown.
    const int n = static_cast<int>(std::string(c.label).size());
    const int w = n ? static_cast<int>((n - 0.75) * 88) : 0;
    const std::string want = "PA;PU" + std::to_string(1127 - w) + ",4572;LB" + c.label + "\003";
    const size_t found = t.find(want, at);
    ASSERT_NE(found, std::string::npos) << want << "\n" << t;
    at = found + want.size();
  }
  for (char b : t.substr(0, t.rfind("SP0;"))) {
    const auto u = static_cast<unsigned char>(b);
    EXPECT_TRUE(u >= 0x20 || u == 3) << t;
  }
}

// ---- Fills --------------------------------------------------------------

// POLYFILL=1 hands polygons to the plotter: line fills at the spacing and
// angle, solid fills otherwise, as a polygon of relative steps.
TEST_F(HpTest, PlotterFills) {
  EXPECT_EQ(dev().polyfill, nullptr);
  run("device, /polyfill");
  EXPECT_EQ(dev().polyfill, JIX_HPPolyfill);
  EXPECT_EQ(dev().flags, 0x2A32);
  open("fill.hp");
  int x[4] = {100, 300, 300, 100}, y[4] = {100, 100, 400, 400};
  JIX_GR_ATTR attr{};
  attr.color = 2;
  JIX_GR_POLY_ATTR poly{};
  poly.attr = &attr;
  poly.style = JIX_GR_FILL_LINES;
  poly.fill.lines.spacing = 50;
  poly.fill.lines.a.angle = static_cast<float>(M_PI / 4);
  JIX_HPPolyfill(x, y, 4, &poly);
  poly.style = JIX_GR_FILL_SOLID;
  JIX_HPPolyfill(x, y, 3, &poly);
  JIX_HPPolyfill(x, y, 1, &poly);  // nothing to fill
  close();
  const std::string t = flat("fill.hp");
  EXPECT_NE(t.find("SP2;LT;FT3,50,45.000000;PA;PU227,4672;PM0;PR;PD200,0,0,300,-200,0;PM2;FP;"
                   "FT1PA;PU227,4672;PM0;PR;PD200,0,0,300;PM2;FP;"),
            std::string::npos)
      << t;
  EXPECT_EQ(count(t, "FP;"), 2u);

  run("device, polyfill=0");
  EXPECT_EQ(dev().polyfill, nullptr);
  EXPECT_EQ(dev().flags, 0x2212);
}

// The POLYFILL routine through the plotter fill, and through the software
// fill (vectors 6 units apart) when it is off.
TEST_F(HpTest, PolyfillRoutine) {
  open("soft.hp");
  run("polyfill, [0.1, 0.5, 0.5], [0.1, 0.1, 0.5], /normal");
  close();
  EXPECT_EQ(count(text("soft.hp"), "FP;"), 0u);
  EXPECT_GT(count(text("soft.hp"), ","), 200u);
  run("device, /polyfill");
  open("hard.hp");
  run("polyfill, [0.1, 0.5, 0.5], [0.1, 0.1, 0.5], /normal, /line_fill, orientation=30, spacing=0.1");
  close();
  const std::string t = text("hard.hp");
  const size_t at = t.find("FT3,40,");
  ASSERT_NE(at, std::string::npos) << t;
  EXPECT_NEAR(std::strtod(t.c_str() + at + 7, nullptr), 30.0, 1e-5) << t;
}

// ---- Pages and the plotter controls --------------------------------------

// An ERASE after nothing drawn writes nothing and keeps the page number;
// EJECT=1 advances the sheet at each page end, EJECT=2 makes the plotter
// not ready before each later page.
TEST_F(HpTest, PageEnds) {
  open("pages.hp");
  run("erase");
  EXPECT_EQ(hp().page, 1);
  EXPECT_EQ(text("pages.hp"), "");
  draw(0, 0, 1, 1);
  run("erase");
  run("erase");
  EXPECT_EQ(hp().page, 2);
  run("device, eject=1");
  draw(0, 0, 1, 1);
  run("erase");
  run("device, eject=2");
  draw(0, 0, 1, 1);
  run("device, eject=7");
  EXPECT_EQ(hp().eject, 0);
  close();
  const std::string page = "LT;SP1;PA;PU127,4572;PR;PD1,1;SP0;\n";
  EXPECT_EQ(text("pages.hp"), kXon + kInit + page + kXon + kInit + page + "AF;\n" + kXon + "NR;\n" + kInit + page);
  EXPECT_EQ(hp().page, 1);
}

// With PLOTTER_ON_OFF the output between leave-graphics calls is bracketed
// by the on and off escapes; XON_XOFF=0 drops the flow-control escape.
TEST_F(HpTest, PlotterOnOffAndFlowControl) {
  run("device, /plotter_on_off, xon_xoff=0");
  open("onoff.hp");
  draw(0, 0, 1, 0);
  JIX_HPLeaveGraphics(0);
  draw(1, 0, 2, 0);
  JIX_HPLeaveGraphics(0);
  JIX_HPLeaveGraphics(0);
  close();
  EXPECT_EQ(text("onoff.hp"), "\033.Y;\n" + kInit +
                                  "LT;SP1;PA;PU127,4572;PR;PD1,0;\n\033.Z\n\033.Y;\n"
                                  "PA;PU128,4572;PR;PD1,0;\n\033.Z\n\033.Y;\nSP0;\n\033.Z\n");
}

// OUTPUT writes its text unchanged on a line of its own, on a started page.
TEST_F(HpTest, OutputText) {
  open("out.hp", ", xon_xoff=0");
  run("device, output='VS10;'");
  close();
  EXPECT_EQ(text("out.hp"), kInit + "\nVS10;\n");
}

// ---- The file -----------------------------------------------------------

// Drawing with no file open opens jix.hp in the working folder, on a unit
// programs cannot close while the device holds it; a new FILENAME ends the
// old file and reuses its unit.
TEST_F(HpTest, Files) {
  const fs::path here = fs::current_path();
  fs::current_path(dir_);
  run("plots, [0, 1], [0, 1], /normal");
  fs::current_path(here);
  EXPECT_EQ(hp().file_open, 1);
  EXPECT_EQ(dev().unit, hp().unit);
  const JIX_LONG unit = hp().unit;
  EXPECT_NE(run(("close, " + std::to_string(unit)).c_str()), "");
  EXPECT_EQ(hp().file_open, 1);
  open("second.hp");
  EXPECT_EQ(hp().unit, unit);
  EXPECT_NE(run("help, /device").find("    File: " + path("second.hp").string() + "\n"), std::string::npos);
  EXPECT_EQ(text("jix.hp").substr(text("jix.hp").size() - 5), "SP0;\n");
  close();
  EXPECT_EQ(dev().unit, 0);
  EXPECT_EQ(text("second.hp"), "");
  // At exit an open file is finished and its unit given back.
  open("exit.hp");
  draw(0, 0, 5, 5);
  JIX_HPExitHandler();
  EXPECT_EQ(hp().file_open, 0);
  EXPECT_EQ(hp().unit, 0);
  EXPECT_EQ(hp().page, 1);
  EXPECT_EQ(text("exit.hp").substr(text("exit.hp").size() - 5), "SP0;\n");
}

// A FILENAME that cannot be opened is reported as an input/output error
// after the old file was finished; the unit stays with the device, and the
// next FILENAME opens on it.
TEST_F(HpTest, FileThatCannotBeOpened) {
  open("before.hp", ", xon_xoff=0");
  draw(0, 0, 1, 0);
  const JIX_LONG unit = hp().unit;
  JIX_MessageResetSysvErrorState();
  run(("device, filename='" + path("no_such_folder/x.hp").string() + "'").c_str());
  EXPECT_NE(jixtest::last_message_code(), 0);
  EXPECT_EQ(hp().file_open, 0);
  EXPECT_EQ(dev().unit, 0);
  EXPECT_EQ(text("before.hp"), kInit + "LT;SP1;PA;PU127,4572;PR;PD1,0;SP0;\n");
  open("after.hp", ", xon_xoff=0");
  EXPECT_EQ(hp().file_open, 1);
  EXPECT_EQ(hp().unit, unit);
  draw(0, 0, 0, 1);
  close();
  EXPECT_EQ(text("after.hp"), kInit + "LT;SP1;PA;PU127,4572;PR;PD0,1;SP0;\n");
}

// ---- DEVICE keywords ------------------------------------------------------

TEST_F(HpTest, PageKeywords) {
  run("device, /landscape");
  EXPECT_EQ(hp().landscape, 1);
  EXPECT_EQ(hp().x_offset, 254);
  EXPECT_EQ(hp().y_offset, 508);
  EXPECT_EQ(dev().x_size, 9652);
  EXPECT_EQ(dev().y_vsize, 7112);
  EXPECT_FLOAT_EQ(dev().aspect, 9652.0f / 7112.0f);
  run("device, /portrait, /landscape");  // landscape wins
  EXPECT_EQ(hp().landscape, 1);
  run("device, /portrait");
  EXPECT_EQ(hp().landscape, 0);
  EXPECT_EQ(dev().x_vsize, 7112);
  run("device, /inches, xoffset=1, yoffset=0.5, xsize=4, ysize=3");
  EXPECT_EQ(hp().x_offset, 1016);
  EXPECT_EQ(hp().y_offset, 508);
  EXPECT_EQ(hp().x_size, 4064);
  EXPECT_EQ(dev().y_size, 3048);
  run("device, xsize=10, ysize=5.5");
  EXPECT_EQ(dev().x_size, 4000);
  EXPECT_EQ(dev().y_vsize, 2200);
  // Offsets beyond any plotter are held at a bound; a size beyond any
  // plotter, or of no plotter unit, is refused and the page keeps its size.
  run("device, xoffset=1e30, yoffset=-1e30, xsize=3e9");
  EXPECT_EQ(hp().x_offset, 1 << 28);
  EXPECT_EQ(hp().y_offset, -(1 << 28));
  EXPECT_EQ(dev().x_size, 4000);
  for (const char *size : {"xsize=0", "xsize=-5", "ysize=1e-4", "ysize=!values.f_nan"}) {
    JIX_MessageResetSysvErrorState();
    run((std::string("device, ") + size).c_str());
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_KEYWORD_BADVAL) << size;
    EXPECT_EQ(dev().x_size, 4000);
    EXPECT_EQ(dev().y_size, 2200);
  }
  run("device, /portrait");
  run("device, set_character_size=[100, 150]");
  EXPECT_EQ(dev().x_ch_size, 100);
  EXPECT_EQ(dev().y_ch_size, 150);
  open("land.hp", ", /landscape, xon_xoff=0");
  draw(0, 0, 1, 0);
  close();
  EXPECT_EQ(text("land.hp").substr(0, 33), "DF;RO0;IP;IW;SI 0.1625, 0.2625;LT");
}

// Vectors and plotter fills far off the page (an unclipped line across four
// thousand million units, a polygon ten thousand pages out) are cut to a
// box around the page before they are written: no point, and no move
// between two, comes near the integers' end, and hp2xx reads such a file.
// hp2xx fills a polygon scan line by scan line over the polygon's height, so
// the file it reads has far vectors and a fill that reaches the box's sides
// but is one unit high (a fill to the box's top takes it minutes).
TEST_F(HpTest, FarVectorsAndPolygonsAreCutToABoxAroundThePage) {
  open("far.hp", ", xon_xoff=0, /polyfill");
  run("plots, [-1e5, 1e5], [0.5, 0.5], /normal, /noclip, color=1");
  run("plots, [0.5, 0.5 + 1e4], [0.5, 0.5 - 1e4], /normal, /noclip, color=1");
  run("polyfill, [0.5, 1e4, -1e4], [0.3, 1e4, 1e4], /normal, color=1");
  close();
  const std::string t = flat("far.hp");
  long long most = 0;
  int numbers = 0;
  for (size_t at = 0; at < t.size();) {
    if (std::isdigit(static_cast<unsigned char>(t[at])) ||
        (t[at] == '-' && at + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[at + 1])))) {
      size_t used = 0;
      most = std::max(most, std::llabs(std::stoll(t.substr(at), &used)));
      numbers++;
      at += used;
    } else {
      at++;
    }
  }
  EXPECT_GT(numbers, 12);
  EXPECT_LT(most, 1LL << 29) << t;
  EXPECT_NE(t.find("PM2;FP;"), std::string::npos);

  open("read.hp", ", xon_xoff=0, /polyfill");
  run("plots, [-1e5, 1e5], [0.5, 0.5], /normal, /noclip, color=1");
  run("plots, [0.5, 0.5 + 1e4], [0.5, 0.5 - 1e4], /normal, /noclip, color=1");
  run("polyfill, [-1e4, 1e4, 1e4, -1e4], [0.3, 0.3, 0.3001, 0.3001], /normal, color=1");
  close();
  EXPECT_NE(flat("read.hp").find("PD134224840,0,0,"), std::string::npos) << flat("read.hp");
  std::string out;
  EXPECT_EQ(
      shell("hp2xx -q -m png -d 20 -f '" + path("read.png").string() + "' '" + path("read.hp").string() + "'", &out),
      0)
      << out;
}

// ---- Render -------------------------------------------------------------

// hp2xx renders what the device writes (vectors and a plotter fill) as the Z
// device draws the same, but for the line widths; a portrait page turns the
// plotter's axes, so the render shows the plot turned a quarter.
TEST_F(HpTest, RenderMatchesTheZDevice) {
  const char *drawing =
      "plots, [0.02, 0.98, 0.98, 0.02, 0.02], [0.02, 0.02, 0.98, 0.98, 0.02], /normal, color=0 & "
      "plots, [0.1, 0.9, 0.9], [0.1, 0.2, 0.8], /normal, color=0 & "
      "plots, [0.2, 0.2], [0.1, 0.9], /normal, color=0 & "
      "polyfill, [0.4, 0.7, 0.55], [0.3, 0.3, 0.6], /normal, color=0";
  open("render.hp", ", xon_xoff=0, /polyfill");
  run(drawing);
  close();
  jixtest::z_picture_of(drawing, path("z.raw"), 255, "hp");
  std::string out;
  ASSERT_EQ(
      shell("hp2xx -q -m png -d 100 -f '" + path("render.png").string() + "' '" + path("render.hp").string() + "'",
            &out),
      0)
      << out;
  ASSERT_EQ(shell(std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/gr_hpgl_check.py '" +
                      path("render.png").string() + "' '" + path("z.raw").string() + "' 640 480 turned",
                  &out),
            0)
      << out;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
