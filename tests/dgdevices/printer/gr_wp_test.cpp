// The PRINTER device. Its drawing is seen through a recording printer
// context (pixels, dashes, pages, failures); its jobs and PDF files through a
// private print server started for each test, whose job files and the PDF
// written to a file are rendered by ghostscript and compared with the same
// picture drawn on the Z device.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dgdevices/fonts/tt_cache.hpp"
#include "dgdevices/printer/gr_wp.hpp"
#include "dgdevices/print_server.hpp"
#include "dgdevices/printer_recording.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "dgraphics/graphics.hpp"
#include "support/call.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace fs = std::filesystem;

namespace {

using jixtest::read_file;

using jixtest::at_point;
using jixtest::cat;
using jixtest::ContextLog;
using jixtest::hex;
using jixtest::RecordingContext;

JIX_PRINTER_STATE &printer() { return jix::printer_state(); }

// The PRINTER device on a recording context: no print server is reachable,
// so the device has only the context given as the printer set-up dialog
// gives one, before the device is selected.
class PrinterFakeTest : public jixtest::StatementTest {
 protected:
  ContextLog log_;
  void SetUp() override {
    setenv("CUPS_SERVER", "/nonexistent/jix-no-server.sock", 1);
    StatementTest::SetUp();
    JIX_PrinterSetDC(std::make_unique<RecordingContext>(log_), nullptr, nullptr, nullptr);
    run("set_plot, 'printer'");
    ASSERT_EQ(run("print, !d.name"), "PRINTER\n");
    // Device units are printer pixels on the 8 x 10 inch page.
    ASSERT_EQ(printer().width_units, 4800);
    log_.clear();
  }
  // The context records into this test's log: it goes with the test, before
  // the exit handler could end its document.
  void TearDown() override {
    printer().dc.reset();
    printer().flags = 0;
    printer().points.clear();
    // The device's state is the process's: its TrueType font goes too.
    if (printer().tt_context) JIX_ttFontContextFree(static_cast<JIX_TT_FONT_CONTEXT *>(printer().tt_context));
    printer().tt_context = nullptr;
    printer().tt_font_name.clear();
  }
  // The printer pixel of device point (x, y).
  static JIX_PRINTER_POINT px(int x, int y) {
    const JIX_PRINTER_STATE &s = printer();
    return {static_cast<int32_t>(x + s.x_off), static_cast<int32_t>(s.height_units - y - 1 - s.y_off)};
  }
  static std::string at(int x, int y) { return at_point(px(x, y)); }
};

// Without a server and without a context given, selecting the device fails
// with the current device kept, as often as it is asked; an operation that
// reaches the device's slots without a printer needs one.
TEST_F(PrinterFakeTest, WithoutAServerSelectingFailsAndEveryOperationNeedsAContext) {
  // A fresh process state: the context the fixture gave is taken away, and
  // the record is registered again.
  run("set_plot, 'z'");
  printer().dc.reset();
  printer().flags = 0;
  JIX_AddDevice(&jix::printer_device(), MSG_LONGJMP);
  EXPECT_FALSE(printer().flags & JIX_PRINTER_F_CONTEXT);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(code_of("set_plot, 'printer'"), JIX_M_GR1_PRT_OPENERR);
    EXPECT_EQ(run("print, !d.name"), "Z\n");
  }
  JIX_PRINTERHelp(0, nullptr);
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR2_PRT_CREERR);
  for (void (*call)() : {+[] { JIX_PRINTERDevice(0, nullptr, nullptr); }, +[] { JIX_PrinterStartPage(); }}) {
    EXPECT_THROW(call(), jix::MessageUnwind);
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR2_PRT_CREERR);
  }
}

TEST_F(PrinterFakeTest, VectorsJoinIntoOnePolylineAndOpenOnesGetTheirLastPixel) {
  run("plots, [100, 200, 200], [100, 100, 300], /device");
  run("plots, [100, 150], [100, 120], /device");  // starts elsewhere: a new polyline
  run("empty");
  const std::vector<std::string> expected = {
      "polyline " + at(100, 100) + " " + at(200, 100) + " " + at(200, 300) + " c000000 w1",
      "pixel " + at(200, 300) + " c000000",
      "polyline " + at(100, 100) + " " + at(150, 120) + " c000000 w1",
      "pixel " + at(150, 120) + " c000000",
  };
  EXPECT_EQ(log_.drawing(), expected);
  // A closed polyline: no extra pixel.
  log_.clear();
  run("plots, [10, 50, 50, 10], [10, 10, 50, 10], /device");
  run("empty");
  EXPECT_EQ(log_.drawing(), (std::vector<std::string>{"polyline " + at(10, 10) + " " + at(50, 10) + " " +
                                                      at(50, 50) + " " + at(10, 10) + " c000000 w1"}));
}

TEST_F(PrinterFakeTest, AVectorJoinsReversedAndAPointLeavesTheBufferAlone) {
  run("plots, [100, 200], [100, 100], /device");
  run("plots, [300, 200], [100, 100], /device");  // ends where the buffer ends
  run("plots, [77, 77], [88, 88], /device");      // one point
  run("plots, [300, 300], [100, 100], /device");  // the buffer's last point
  run("empty");
  const std::vector<std::string> expected = {
      "pixel " + at(77, 88) + " c000000",
      "polyline " + at(100, 100) + " " + at(200, 100) + " " + at(300, 100) + " c000000 w1",
      "pixel " + at(300, 100) + " c000000",
  };
  EXPECT_EQ(log_.drawing(), expected);
}

TEST_F(PrinterFakeTest, ColourWidthOrStyleChangesAndFullBuffersStartNewPolylines) {
  run("plots, [0, 10], [0, 0], /device, color=3");
  run("plots, [10, 20], [0, 0], /device, color=3, thick=2.6");
  run("plots, [20, 30], [0, 0], /device, color=3, thick=2.6");
  run("empty");
  const std::vector<std::string> d = log_.drawing();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0], "polyline " + at(0, 0) + " " + at(10, 0) + " c030303 w1");
  EXPECT_EQ(d[2], "polyline " + at(10, 0) + " " + at(20, 0) + " " + at(30, 0) + " c030303 w3");
  // 300 joined vectors: the buffer holds 256 points at most.
  log_.clear();
  run("plots, findgen(301), replicate(5, 301), /device");
  run("empty");
  const std::vector<std::string> lines = log_.drawing();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ' '), 256 + 2);
}

TEST_F(PrinterFakeTest, DashesContinueAcrossVectorsPolylinesAndPages) {
  // Style 1 is 2 pixels drawn and 8 skipped.
  const JIX_PRINTER_POINT o = px(100, 100);
  const auto x = [&](int dx) { return at_point({o.x + dx, o.y}); };
  run("plots, [100, 105], [100, 100], /device, linestyle=1");
  run("plots, [105, 112], [100, 100], /device, linestyle=1");
  run("empty");
  std::vector<std::string> expected = {"move " + x(0), "line " + x(2), "move " + x(5), "move " + x(10),
                                       "line " + x(12)};
  EXPECT_EQ(log_.drawing(), expected);
  // The next line starts where the pattern stands: 0 of the next gap used.
  log_.clear();
  run("erase");
  run("plots, [100, 111], [100, 100], /device, linestyle=1");
  run("empty");
  expected = {"move " + x(0), "move " + x(8), "line " + x(10), "move " + x(11)};
  EXPECT_EQ(log_.drawing(), expected);
  EXPECT_EQ(jix::printer_dash_state()[1].index, 1);
  EXPECT_DOUBLE_EQ(jix::printer_dash_state()[1].left, 7.0);
}

TEST_F(PrinterFakeTest, EraseStartsTheNextPageOnlyOnceSomethingWasDrawn) {
  run("erase");
  EXPECT_TRUE(log_.calls.empty());
  run("plots, [0, 10], [0, 0], /device");
  run("erase");
  run("plots, [0, 10], [5, 5], /device");
  run("device, /close_document");
  ASSERT_EQ(log_.calls.size(), 10u);
  const std::vector<std::string> expected = {"start_document JIXGr1Document",
                                             "start_page",
                                             log_.calls[2],
                                             log_.calls[3],
                                             "end_page",
                                             "start_page",
                                             log_.calls[6],
                                             log_.calls[7],
                                             "end_page",
                                             "end_document"};
  EXPECT_EQ(log_.calls, expected);
  EXPECT_FALSE(printer().flags & (JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_PAGE));
}

TEST_F(PrinterFakeTest, APageThatCannotEndIsRaisedAndTheDocumentStaysOpen) {
  run("plots, [0, 10], [0, 0], /device");
  log_.fail_end_page = true;
  for (const char *statement : {"erase", "device, /close_document"}) {
    run(statement);
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR2_PRT_ENDPGERR) << statement;
    EXPECT_TRUE(printer().flags & JIX_PRINTER_F_DOCUMENT) << statement;
  }
  // A new context from the set-up dialog: the failure is raised and the
  // old context keeps its document.
  ContextLog other;
  JIX_PRINTER_CONTEXT *before = printer().dc.get();
  EXPECT_EQ(jixtest::raised_code(
                [&] { JIX_PrinterSetDC(std::make_unique<RecordingContext>(other), nullptr, nullptr, nullptr); }),
            JIX_M_GR2_PRT_ENDPGERR);
  EXPECT_EQ(printer().dc.get(), before);
  EXPECT_TRUE(printer().flags & JIX_PRINTER_F_DOCUMENT);
  // Once the page ends, the new context takes over after the job.
  log_.fail_end_page = false;
  JIX_PrinterSetDC(std::make_unique<RecordingContext>(other), nullptr, nullptr, "/tmp/out.pdf");
  EXPECT_EQ(log_.calls.back(), "end_document");
  EXPECT_EQ(printer().flags & (JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_TO_FILE), JIX_PRINTER_F_TO_FILE);
  run("plots, [0, 10], [0, 0], /device");
  EXPECT_EQ(other.calls.front(), "start_document JIXGr1Document /tmp/out.pdf");
}

TEST_F(PrinterFakeTest, FailuresToStartAPageCloseTheDocument) {
  log_.fail_start_page = true;
  run("plots, [0, 10], [0, 0], /device");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR1_PRT_STRPAGEDOC);
  EXPECT_FALSE(printer().flags & JIX_PRINTER_F_DOCUMENT);
  log_.fail_start_page = false;
  run("plots, [0, 10], [0, 0], /device");
  log_.fail_start_page = true;
  run("erase");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR2_PRT_STRPGERR);
  EXPECT_FALSE(printer().flags & (JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_PAGE));
  EXPECT_EQ(log_.calls.back(), "end_document");
}

TEST_F(PrinterFakeTest, ScaleAndOrientationEndThePageOrCloseTheDocument) {
  run("plots, [0, 10], [0, 0], /device");
  run("device, scale_factor=2");
  EXPECT_EQ(log_.calls.back(), "end_page");
  EXPECT_EQ(printer().flags & (JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_PAGE), JIX_PRINTER_F_DOCUMENT);
  run("plots, [0, 10], [0, 0], /device");
  EXPECT_EQ(log_.calls.back(), "start_page");
  struct Case {
    const char *statement;
    int code;
  };
  for (const Case &c : {Case{"device, scale_factor=1", JIX_M_GR1_PRT_ENDPAGEDOC},
                        Case{"device, /landscape", JIX_M_GR1_PRT_STRPAGEDOC}}) {
    log_.fail_end_page = false;
    run("plots, [0, 10], [0, 0], /device");
    log_.fail_end_page = true;
    run(c.statement);
    EXPECT_EQ(jixtest::last_message_code(), c.code) << c.statement;
    EXPECT_FALSE(printer().flags & (JIX_PRINTER_F_DOCUMENT | JIX_PRINTER_F_PAGE)) << c.statement;
    EXPECT_EQ(log_.calls.back(), "end_document") << c.statement;
  }
}

TEST_F(PrinterFakeTest, SessionResetEndsTheDocumentAndSetPlotKeepsIt) {
  run("plots, [0, 10], [0, 0], /device");
  run("set_plot, 'z'");
  EXPECT_TRUE(printer().flags & JIX_PRINTER_F_DOCUMENT);
  EXPECT_EQ(std::count(log_.calls.begin(), log_.calls.end(), "end_document"), 0);
  run("set_plot, 'printer'");
  run("plots, [0, 10], [5, 5], /device");
  JIX_GraphicsResetSession();
  EXPECT_EQ(log_.calls.back(), "end_document");
  EXPECT_FALSE(printer().flags & JIX_PRINTER_F_DOCUMENT);
  EXPECT_EQ(std::count(log_.calls.begin(), log_.calls.end(), "start_document JIXGr1Document"), 1);
}

TEST_F(PrinterFakeTest, ColourReferencesClampAndResolveThroughThePalette) {
  struct Case {
    int32_t true_color;
    JIX_LONG value;
    int32_t ref;
  };
  for (const Case &c : {Case{0, -5, 0x1000000}, Case{0, -65536, 0x1000000}, Case{0, 300, 0x10000FF},
                        Case{0, 17, 0x1000011}, Case{1, 0x123456, 0x123456}, Case{1, -1, 0xFFFFFF}}) {
    printer().flags = c.true_color ? printer().flags | JIX_PRINTER_F_TRUE_COLOR
                                   : printer().flags & ~JIX_PRINTER_F_TRUE_COLOR;
    EXPECT_EQ(JIX_PrinterColorRef(c.value), c.ref) << c.value;
  }
  printer().flags &= ~JIX_PRINTER_F_TRUE_COLOR;
  run("tvlct, [255], [0], [0], 0");
  run("plots, [0, 10], [0, 0], /device, color=-7");
  run("empty");
  EXPECT_NE(log_.drawing()[0].find("c0000FF"), std::string::npos) << log_.drawing()[0];
}

TEST_F(PrinterFakeTest, LoadingColoursReplacesOnlyThoseEntries) {
  JIX_PRINTERLoadColors(0, 256);
  const std::array<uint32_t, 256> before = printer().palette;
  run("tvlct, replicate(200b, 10), bytarr(10), bytarr(10), 10");
  for (int i = 0; i < 256; ++i) {
    if (i >= 10 && i < 20)
      EXPECT_EQ(printer().palette[i], 200u) << i;
    else
      EXPECT_EQ(printer().palette[i], before[i]) << i;
  }
  // Out-of-range requests do nothing.
  JIX_PRINTERLoadColors(-3, 10);
  JIX_PRINTERLoadColors(300, 10);
  JIX_PRINTERLoadColors(250, 0);
  EXPECT_EQ(printer().palette[0], before[0]);
}

TEST_F(PrinterFakeTest, PolygonsFillWithSolidAndPatternBrushes) {
  run("polyfill, [10, 60, 60], [10, 10, 40], /device, color=5");
  EXPECT_EQ(log_.drawing().back(), "fill " + at(10, 10) + " " + at(60, 10) + " " + at(60, 40) + " c050505");
  // A 2 x 2 pattern: its first row is the bottom one, indices limited to the
  // device's colours.
  run("tvlct, [1, 2, 3], [0, 0, 0], [0, 0, 0], 0");
  run("polyfill, [10, 60, 60], [10, 10, 40], /device, pattern=[[0b, 1b], [2b, 255b]]");
  ASSERT_EQ(log_.brushes.size(), 2u);
  const JIX_PRINTER_BRUSH &b = log_.brushes.back();
  ASSERT_EQ(b.pattern.size(), 4u);
  EXPECT_EQ(b.pattern[0], jix::printer_rgb(0x1000002));  // top left: row 1, column 0
  EXPECT_EQ(b.pattern[2], 1u);                           // bottom left: index 0
  log_.fail_fill = true;
  run("polyfill, [10, 60, 60], [10, 10, 40], /device");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR1_PRT_POLYERR);
}

TEST_F(PrinterFakeTest, ImagesAreScaledIntoPlaceOrRefused) {
  run("tv, bindgen(4, 2), 100, 200, /device");
  const JIX_PRINTER_STATE &s = printer();
  const int left = static_cast<int>(100 + s.x_off), top = static_cast<int>(s.height_units - 200 - s.y_off - 2);
  ASSERT_FALSE(log_.drawing().empty());
  EXPECT_EQ(log_.drawing().back(), "image " + std::to_string(left) + "," + std::to_string(top) + " 4x2");
  // The image's first row is the picture's bottom row.
  const JIX_PRINTER_IMAGE &im = log_.images.back();
  EXPECT_EQ(im.pixels[0], jix::printer_rgb(0x1000004));
  EXPECT_EQ(im.pixels[4], jix::printer_rgb(0x1000000));
  log_.stretch = false;
  JIX_PrinterSetDC(std::make_unique<RecordingContext>(log_), nullptr, nullptr, nullptr);
  const std::string out = run("tv, bindgen(4, 2)");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GRAPHICS_NOOP);
  EXPECT_NE(out.find("TV not supported for PRINTER device."), std::string::npos) << out;
}

// A place or a size that the printer's 32-bit coordinates cannot hold (the
// device's range times the scale factor) is refused with -632 and draws
// nothing; one far off the page but within them is drawn.
TEST_F(PrinterFakeTest, ImagesBeyondThePrintersCoordinatesAreRefused) {
  run("device, scale_factor=2");
  for (const char *statement :
       {"tv, bindgen(4, 2), 2000000000, 0, /device", "tv, bindgen(4, 2), 0, -2000000000, /device",
        "tv, bindgen(4, 2), 0, 0, xsize=2000000000, /device"}) {
    const size_t images = log_.images.size();
    EXPECT_EQ(code_of(statement), JIX_M_WIN_TVERR) << statement;
    EXPECT_EQ(log_.images.size(), images) << statement;
  }
  EXPECT_EQ(code_of("tv, bindgen(4, 2), 1000000000, -1000000000, /device"), 0);
  ASSERT_FALSE(log_.drawing().empty());
  const int left = static_cast<int>((1000000000 + static_cast<double>(printer().x_off)) * 2);
  EXPECT_EQ(log_.drawing().back().rfind("image " + std::to_string(left) + ",", 0), 0u) << log_.drawing().back();
}

TEST_F(PrinterFakeTest, TextWidthsAreInDeviceUnits) {
  JIX_GR_POINT at{};
  at.i.x = 1000;
  at.i.y = 500;
  JIX_GR_ATTR attr{};
  JIX_GR_TEXT_ATTR ta{};
  ta.alignment = 0.5f;
  char text[] = "abcd";  // 40 printer pixels
  EXPECT_EQ(JIX_PRINTERText(&at, &attr, &ta, text), 40);
  run("device, scale_factor=2");
  ASSERT_FLOAT_EQ(printer().scale, 2.0f);
  log_.clear();
  EXPECT_EQ(JIX_PRINTERText(&at, &attr, &ta, text), 20);
  const JIX_PRINTER_STATE &s = printer();
  const int x = static_cast<int>((1000 + s.x_off - 0.5 * 20) * 2);
  const int y = static_cast<int>((s.height_units - 500 - 1 - s.y_off) * 2);
  EXPECT_EQ(log_.drawing().back(), "text " + std::to_string(x) + "," + std::to_string(y) + " 'abcd'");
  // Without a device font there is no text.
  printer().font.reset();
  EXPECT_EQ(jixtest::raised_code([&] { JIX_PRINTERText(&at, &attr, &ta, text); }), JIX_M_GR1_PRT_NOHDWRFONT);
}

TEST_F(PrinterFakeTest, FontKeywordsSelectListAndReport) {
  const JIX_DEVICE &d = jix::printer_device();
  const JIX_LONG default_height = d.y_ch_size;
  run("device, font='DejaVu Serif*Bold*26', get_current_font=f");
  EXPECT_EQ(printer().font_name, "DejaVu Serif");
  EXPECT_EQ(run("print, f"), "DejaVu Serif\n");
  // Twice the default height of 13 pixels on the 96-dpi screen.
  EXPECT_NEAR(static_cast<double>(d.y_ch_size) / static_cast<double>(default_height), 2.0, 0.1);
  EXPECT_EQ(printer().printer_font.weight, 700);
  EXPECT_NEAR(printer().printer_font.height, 26 * 600 / 96.0, 1e-9);
  run("device, font='DejaVu*', get_fontnum=n, get_fontnames=names");
  EXPECT_EQ(printer().font_name, "DejaVu Serif");  // listing selects nothing
  EXPECT_NE(run("print, n gt 0, (where(names eq 'DejaVu Sans'))[0] ge 0"), "           0           0\n");
  // A face that is not installed leaves no device font, and no text.
  run("device, font='NoSuchFaceAtAll*12'");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_CNTLDFONT);
  EXPECT_FALSE(printer().font);
  run("xyouts, 0.5, 0.5, 'text', /normal, font=0");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR1_PRT_NOHDWRFONT);
  // TrueType names go to the TrueType context, which knows the font map's
  // names and refuses others.
  for (const char *statement : {"device, /tt_font, set_font=''", "device, /tt_font, set_font='No Such TrueType'"}) {
    run(statement);
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_CNTLDFONT) << statement;
  }
  EXPECT_EQ(run("device, /tt_font, get_current_font=t & print, t eq ''"), "   1\n");
  run("device, /tt_font, set_font='Helvetica'");
  EXPECT_EQ(run("device, /tt_font, get_current_font=t & print, t"), "Helvetica\n");
}

TEST_F(PrinterFakeTest, OrientationRequestsAndTheGeometryTheyReset) {
  struct Case {
    const char *keywords;
    bool landscape;
    int resets;  // of the context
  };
  const Case cases[] = {
      {"landscape=0", false, 0}, {"portrait=0", true, 1}, {"/landscape", true, 0},
      {"portrait=1", false, 1},  {"/portrait", false, 0}, {"/portrait, /landscape", true, 1},
  };
  for (const Case &c : cases) {
    log_.resets = 0;
    run((std::string("device, ") + c.keywords).c_str());
    EXPECT_EQ((printer().flags & JIX_PRINTER_F_LANDSCAPE) != 0, c.landscape) << c.keywords;
    EXPECT_EQ(log_.resets, c.resets) << c.keywords;
  }
  EXPECT_STREQ(JIX_PrinterGetDevMode()->get("orientation-requested"), "4");
  // Landscape: 9.5 x 7 inches at 0.75 inch from the left and bottom.
  const JIX_DEVICE &d = jix::printer_device();
  EXPECT_EQ(printer().width_units, 6000);
  EXPECT_EQ(d.x_size, static_cast<JIX_LONG>(24.13f * d.x_px_cm));
  EXPECT_NEAR(printer().y_off, 450, 0.01);
  log_.fail_reset = true;
  run("device, /portrait");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_GR1_PRT_PAGEORIEN);
}

TEST_F(PrinterFakeTest, SizesOffsetsScaleAndPageSize) {
  const JIX_DEVICE &d = jix::printer_device();
  run("device, get_page_size=page_size");
  EXPECT_EQ(run("print, page_size"), "        4800        6000\n");
  EXPECT_NEAR(d.x_px_cm, 600 / 2.54, 1e-3);
  run("device, xsize=10, ysize=2, /inches, xoffset=1");
  EXPECT_EQ(d.x_size, 6000);
  EXPECT_EQ(d.y_vsize, 1200);
  EXPECT_NEAR(printer().x_off, 600, 0.01);
  run("device, xsize=100, /device, /inches");
  EXPECT_EQ(d.x_size, 100);
  // A size of no device unit, or past the integers, is refused and the page
  // keeps its size (1e30 made a size past the integers).
  for (const char *bad : {"xsize=1e30", "ysize=-2", "xsize=0", "ysize=!values.f_nan", "xsize=0.5, /device"}) {
    EXPECT_EQ(code_of((std::string("device, ") + bad).c_str()), JIX_M_KEYWORD_BADVAL) << bad;
    EXPECT_EQ(d.x_size, 100);
    EXPECT_EQ(d.y_vsize, 1200);
  }
  // SCALE_FACTOR recomputes everything: the default 7 inches come back,
  // in device units of half the printer pixels' number.
  run("device, scale_factor=2");
  run("device, get_page_size=page_size");
  EXPECT_EQ(run("print, page_size"), "        2400        3000\n");
  EXPECT_EQ(d.x_size, static_cast<JIX_LONG>(17.78f * d.x_px_cm));
  EXPECT_NEAR(d.x_size, 2100, 1);
  EXPECT_EQ(run("help, /device").find("    Scale Factor: 2\n") != std::string::npos, true);
}

TEST_F(PrinterFakeTest, HelpReportsTheDevice) {
  JIX_PrinterSetDC(std::make_unique<RecordingContext>(log_), nullptr, nullptr, "/tmp/x.pdf");
  const std::string out = run("help, /device");
  const std::string expected =
      "    Filename : /tmp/x.pdf\n"
      "    Orientation: Portrait\n"
      "    Scale Factor: 1\n"
      "    Resolution: 600 dots per inch\n"
      "    Current Font: " +
      printer().font_name +
      ",\tCurrent TrueType Font: <default>\n"
      "    Size (X,Y): (17.78,12.7) cm., (7,5) in.\n"
      "    Offset (X,Y): (1.905,12.7) cm., (0.75,5) in.\n";
  ASSERT_GE(out.size(), expected.size());
  EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
}

TEST_F(PrinterFakeTest, SettingsHandlesPassToTheDevice) {
  // Handed over as a dialog hands its handles over.
  auto owned_settings = std::make_unique<JIX_PRINTER_SETTINGS>();
  auto owned_names = std::make_unique<JIX_PRINTER_NAMES>(JIX_PRINTER_NAMES{"q", ""});
  JIX_PRINTER_SETTINGS *s = owned_settings.get();
  JIX_PRINTER_NAMES *n = owned_names.get();
  s->set("orientation-requested", "4");
  JIX_PrinterApplyDevMode(owned_settings.release(), owned_names.release());
  EXPECT_EQ(JIX_PrinterGetDevMode(), s);
  EXPECT_EQ(JIX_PrinterGetDevNames(), n);
  EXPECT_TRUE(printer().flags & JIX_PRINTER_F_LANDSCAPE);
  JIX_PrinterSetDevMode(s);  // the same handle stays
  EXPECT_EQ(JIX_PrinterGetDevMode(), s);
  log_.fail_reset = true;
  auto other = std::make_unique<JIX_PRINTER_SETTINGS>();
  EXPECT_EQ(jixtest::raised_code([&] { JIX_PrinterApplyDevMode(other.get(), nullptr); }), JIX_M_GR1_PRT_RESETFAIL);
  EXPECT_EQ(JIX_PrinterGetDevMode(), s);
}

// ---- The private print server -------------------------------------------------

using jixtest::Grey;
using jixtest::PrintServer;
using jixtest::read_pgm;

// Page `page` (from 1) of a PDF as ghostscript renders it at dpi.
Grey render(const fs::path &pdf, int dpi, int page = 1) {
  const fs::path out = pdf.string() + "." + std::to_string(page) + ".pgm";
  const std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r" + std::to_string(dpi) +
                          " -dFirstPage=" + std::to_string(page) + " -dLastPage=" + std::to_string(page) +
                          " -sOutputFile='" + out.string() + "' '" + pdf.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return read_pgm(out);
}

int page_count(const fs::path &pdf) {
  const std::string text = read_file(pdf);
  int n = 0;
  for (size_t at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1))
    if (text.compare(at, 12, "/Type /Pages") != 0) ++n;
  return n;
}

// The share of ink pixels of a that have ink of b within 2 pixels.
double covered(const std::vector<bool> &a, const std::vector<bool> &b, int w, int h) {
  int ink = 0, hit = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!a[static_cast<size_t>(y * w + x)]) continue;
      ++ink;
      bool found = false;
      for (int dy = -2; dy <= 2 && !found; ++dy)
        for (int dx = -2; dx <= 2 && !found; ++dx) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && v >= 0 && u < w && v < h && b[static_cast<size_t>(v * w + u)];
        }
      hit += found;
    }
  return ink ? static_cast<double>(hit) / ink : 0.0;
}

// The picture the comparisons draw: data lines, a filled triangle and a
// closed polyline; no text, no dashes and no thick lines, whose sizes are in
// the devices' own pixels.
constexpr const char *kPicture =
    "plot, sin(findgen(100) / 8), xstyle=5, ystyle=5, position=[0.05, 0.05, 0.95, 0.95] & "
    "oplot, cos(findgen(100) / 8) & "
    "polyfill, [0.2, 0.4, 0.3], [0.2, 0.2, 0.45], /normal & "
    "plots, [0.6, 0.9, 0.9, 0.6], [0.1, 0.1, 0.4, 0.1], /normal";

// Compares the picture area of a printed Letter page (0.25 inch side and
// 0.5 inch top margins, the picture 0.75 inch in and 7 x 5 inches) at 100
// dpi with the same picture on a 700 x 500 Z buffer.
void expect_same_as_z(const Grey &page, int left = 100, int top = 50) {
  ASSERT_EQ(page.width, 850);
  ASSERT_EQ(page.height, 1100);
  constexpr int w = 700, h = 500;
  std::vector<bool> printed(w * h), z(w * h);
  int printed_ink = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) printed_ink += printed[y * w + x] = page.at(left + x, top + y) < 128;
  // Nothing outside the picture.
  int outside = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if ((x < left - 2 || x >= left + w + 2 || y < top - 2 || y >= top + h + 2) && page.at(x, y) < 128) ++outside;
  EXPECT_EQ(outside, 0);
  JIX_ExecuteStr("set_plot, 'z'");
  JIX_ZResetSession();
  JIX_ExecuteStr("device, set_resolution=[700, 500]");
  JIX_ExecuteStr(kPicture);
  const UCHAR *pixels = jix::z_state().pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) z[y * w + x] = pixels[(h - 1 - y) * w + x] != 0;
  EXPECT_GT(printed_ink, 3000);
  EXPECT_GT(covered(printed, z, w, h), 0.97);
  EXPECT_GT(covered(z, printed, w, h), 0.97);
}

// Each test starts a print server of its own, and the device keeps the
// context it made on the first: each test runs in a process of its own.
class PrinterServerTest : public jixtest::StatementTest {
 protected:
  std::unique_ptr<PrintServer> server_;
  virtual const char *paper() const { return "Letter"; }
  void SetUp() override {
    if (!jixtest::running_alone()) return;  // the test runs again alone
    server_ = std::make_unique<PrintServer>(paper());
    if (server_->status() == 77) FAIL() << "cupsd is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(server_->status(), 0) << "the private print server did not start";
    StatementTest::SetUp();
  }
};

TEST_F(PrinterServerTest, APlotPrintsAsOneJobThatShowsTheZPicture) {
  JIX_TEST_IN_OWN_PROCESS();
  run("set_plot, 'printer'");
  ASSERT_TRUE(printer().flags & JIX_PRINTER_F_CONTEXT);
  EXPECT_EQ(JIX_PrinterGetDevNames()->name, "jixtest");
  EXPECT_STREQ(JIX_PrinterGetDevMode()->get("media"), "na_letter_8.5x11in");
  // Letter with 1/4 inch sides and 1/2 inch top and bottom: 8 x 10 inches.
  EXPECT_EQ(run("device, get_page_size=p & print, p"), "        4800        6000\n");
  run(kPicture);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(server_->dir() / "out" / "job-1")) << "the job went before the document ended";
  run("device, /close_document");
  const fs::path job = server_->job(1);
  ASSERT_FALSE(job.empty()) << "no job arrived";
  EXPECT_EQ(read_file(job).substr(0, 5), "%PDF-");
  EXPECT_EQ(page_count(job), 1);
  const std::string options = read_file(job.string() + ".options");
  EXPECT_EQ(options.substr(0, options.find('\n')), "JIXGr1Document");
  expect_same_as_z(render(job, 100));
}

TEST_F(PrinterServerTest, TheDocumentGoesToAFileWithOnePagePerErase) {
  JIX_TEST_IN_OWN_PROCESS();
  run("set_plot, 'printer'");
  ASSERT_TRUE(printer().flags & JIX_PRINTER_F_CONTEXT);
  std::unique_ptr<JIX_PRINTER_SETTINGS> settings;
  std::unique_ptr<JIX_PRINTER_NAMES> names;
  JIX_PRINTER_CONTEXT_PTR dc = jix::printer_default_context(&settings, &names);
  ASSERT_TRUE(dc);
  const fs::path file = server_->dir() / "out.pdf";
  JIX_PrinterSetDC(std::move(dc), settings.release(), names.release(), file.c_str());
  EXPECT_EQ(run("help, /device").find("    Filename : " + file.string() + "\n") != std::string::npos, true);
  run(kPicture);
  run("device, landscape=0");  // portrait already: the page stays
  run(kPicture);               // its erase starts the second page
  run("device, /landscape");   // ends the page
  run("plots, [0, 0.5], [0, 0.5], /normal");
  run("device, /close_document");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(page_count(file), 3);
  expect_same_as_z(render(file, 100, 1));
  expect_same_as_z(render(file, 100, 2));
  const Grey landscape = render(file, 100, 3);
  EXPECT_EQ(landscape.width, 1100);
  EXPECT_EQ(landscape.height, 850);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(server_->dir() / "out" / "job-1"));
}

TEST_F(PrinterServerTest, ExitEndsTheOpenDocumentSoTheJobPrints) {
  JIX_TEST_IN_OWN_PROCESS();
  const fs::path script = server_->dir() / "exit_test.pro";
  {
    std::ofstream f(script);
    f << "set_plot, 'printer'\nplots, [0, 0.5], [0, 0.5], /normal\nexit\n";
  }
  const std::string cmd = std::string("'") + JIX_TEST_PROGRAM + "' -quiet '" + script.string() + "' </dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const fs::path job = server_->job(1);
  ASSERT_FALSE(job.empty()) << "exit lost the open document";
  EXPECT_EQ(page_count(job), 1);
}

TEST_F(PrinterServerTest, ASecondSettingsPaperChangesTheGeometry) {
  JIX_TEST_IN_OWN_PROCESS();
  run("set_plot, 'printer'");
  ASSERT_TRUE(printer().flags & JIX_PRINTER_F_CONTEXT);
  auto a4 = std::make_unique<JIX_PRINTER_SETTINGS>();
  a4->set("media", "iso_a4_210x297mm");
  a4->set("copies", "2");
  JIX_PrinterApplyDevMode(a4.release(), nullptr);
  // The server's A4 (595 x 842 points) less 1/4 inch each side and 1/2 inch
  // top and bottom, in hundredths of millimetres.
  const int w = static_cast<int>((20990 - 1270) / 2540.0 * 600), h = static_cast<int>((29704 - 2540) / 2540.0 * 600);
  EXPECT_EQ(printer().width_units, w);
  EXPECT_EQ(printer().height_units, h);
  run("plots, [0, 0.5], [0, 0.5], /normal");
  run("device, /close_document");
  const fs::path job = server_->job(1);
  ASSERT_FALSE(job.empty());
  const std::string options = read_file(job.string() + ".options");
  EXPECT_TRUE(options.find("PageSize=A4") != std::string::npos || options.find("media=iso_a4") != std::string::npos)
      << options;
  const Grey page = render(job, 72);
  EXPECT_NEAR(page.width, 595, 1);
  EXPECT_NEAR(page.height, 842, 1);
  // A paper nobody knows is refused, and the handle stays the caller's.
  auto bad = std::make_unique<JIX_PRINTER_SETTINGS>();
  bad->set("media", "no_such_paper");
  EXPECT_EQ(jixtest::raised_code([&] { JIX_PrinterApplyDevMode(bad.get(), nullptr); }), JIX_M_GR1_PRT_RESETFAIL);
  EXPECT_NE(JIX_PrinterGetDevMode(), bad.get());
}

// A raw queue knows no papers: the destination's paper is US letter, all of
// it printable.
class PrinterRawQueueTest : public PrinterServerTest {
 protected:
  const char *paper() const override { return "raw"; }
};

TEST_F(PrinterRawQueueTest, PrintsOnLetterWithoutMargins) {
  JIX_TEST_IN_OWN_PROCESS();
  run("set_plot, 'printer'");
  ASSERT_TRUE(printer().flags & JIX_PRINTER_F_CONTEXT);
  EXPECT_EQ(run("device, get_page_size=p & print, p"), "        5100        6600\n");
  run("plots, [0, 1], [0, 1], /normal");
  run("device, /close_document");
  const fs::path job = server_->job(1);
  ASSERT_FALSE(job.empty());
  const Grey page = render(job, 72);
  EXPECT_EQ(page.width, 612);
  EXPECT_EQ(page.height, 792);
}

}  // namespace
