// The PostScript device seen through the files it writes: the document
// structure (checked by text and by Ghostscript), paths and colours, page
// ends, the two previews with the binary header, the prolog check, the
// DEVICE keywords and the render against the Z device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dgdevices/ps/gr_ps.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/device.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace fs = std::filesystem;

namespace {

using jixtest::read_file;
using jixtest::shell;

// PostScript files end their lines with CR LF.
std::vector<std::string> lines_of(const std::string &text) { return jixtest::lines_of(text, "\n"); }

std::vector<std::string> tokens_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string t; s >> t;) out.push_back(t);
  return out;
}

int ghostscript(const std::string &args, const fs::path &file, std::string *output = nullptr) {
  return shell("gs -dSAFER -dBATCH -dNOPAUSE -q " + args + " '" + file.string() + "'", output);
}

// Ghostscript parses the file without a word.
void expect_clean_parse(const fs::path &file) {
  std::string out;
  EXPECT_EQ(ghostscript("-sDEVICE=nullpage", file, &out), 0) << out;
  EXPECT_EQ(out, "") << file;
}

// The box of what the file draws, as Ghostscript measures it, is `box` to
// within `slack` points.
void expect_drawn_box(const fs::path &file, const std::array<double, 4> &box, double slack = 1.0) {
  std::string out;
  ASSERT_EQ(ghostscript("-sDEVICE=bbox", file, &out), 0) << out;
  size_t at = out.find("%%HiResBoundingBox:");
  ASSERT_NE(at, std::string::npos) << out;
  std::array<double, 4> got{};
  ASSERT_EQ(
      std::sscanf(out.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &got[0], &got[1], &got[2], &got[3]), 4);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(got[static_cast<size_t>(i)], box[static_cast<size_t>(i)], slack) << out;
}

std::string checker() {
  return std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/gr_ps_check.py ";
}

class PsTest : public jixtest::StatementTest {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("gr_ps_test_" + std::to_string(getpid()));
  void SetUp() override {
    fs::create_directories(dir_);
    StatementTest::SetUp();
    run("set_plot, 'ps'");
    JIX_PSResetSession();
  }
  // Every document a test wrote, finished by the reset, parses cleanly.
  void TearDown() override {
    JIX_PSResetSession();
    for (const auto &entry : fs::recursive_directory_iterator(dir_)) {
      const fs::path &p = entry.path();
      if (p.extension() == ".ps" || p.extension() == ".eps") expect_clean_parse(p);
    }
    fs::remove_all(dir_);
  }
  static JIX_PS_STATE &ps() { return jix::ps_state(); }
  static JIX_DEVICE &dev() { return jix::ps_device(); }
  fs::path path(const char *name) const { return dir_ / name; }
  void open(const char *name, const std::string &more = "") {
    run(("device, filename='" + path(name).string() + "'" + more).c_str());
  }
  static void close() { run("device, /close_file"); }
  // The tokens between the page set-up and the page trailer of the first page.
  std::vector<std::string> page_tokens(const char *name) const {
    std::string text = read_file(path(name));
    const std::string setup_end = "%%EndPageSetup\n";
    size_t from = text.find(setup_end);
    size_t to = text.find("%%PageTrailer");
    if (from == std::string::npos || to == std::string::npos) return {};
    from += setup_end.size();
    return tokens_of(text.substr(from, to - from));
  }
  static void draw(int x0, int y0, int x1, int y1, JIX_LONG color = 0, JIX_LONG style = 0, float thick = 0) {
    jixtest::draw_vector(JIX_PSDraw, x0, y0, x1, y1, color, thick, style);
  }
};

// The DSC lines of a default portrait document, and what Ghostscript makes
// of it: a clean parse and the drawn frame inside the page box.
TEST_F(PsTest, PortraitDocumentStructure) {
  open("page.ps");
  run("plots, [0, 1, 1, 0, 0], [0, 0, 1, 1, 0], /normal");
  close();
  std::vector<std::string> dsc;
  bool creator = false, date = false;
  for (const std::string &l : lines_of(read_file(path("page.ps")))) {
    if (l.rfind("%%Creator: ", 0) == 0)
      creator = true;
    else if (l.rfind("%%CreationDate: ", 0) == 0)
      date = true;
    else if (l.rfind("%%", 0) == 0 || l.rfind("%!", 0) == 0 || l == "save" || l == "restore" || l == "showpage" ||
             l == "end" || l.rfind("$JIX_DICT begin", 0) == 0 || l == "%v 5" ||
             (l.size() > 8 && l.compare(l.size() - 8, 8, " STDFONT") == 0))
      dsc.push_back(l);
  }
  EXPECT_TRUE(creator);
  EXPECT_TRUE(date);
  const std::vector<std::string> expected = {
      "%!PS-Adobe-3.0",
      "%%BoundingBox: 54 360 558 720",
      "%%Title: Graphics produced by JIX",
      "%%DocumentData: Clean7bit",
      "%%LanguageLevel: 1",
      "%%PageOrder: Ascend",
      "%%Pages: (atend)",
      "%%DocumentNeededResources: (atend)",
      "%%EndComments",
      "%%BeginProlog",
      "save",
      "%v 5",
      "%%EndProlog",
      "%%Page: 0 1",
      "%%PageResources: (atend)",
      "%%PageOrientation: Portrait",
      "%%PageBoundingBox: 54 360 558 720",
      "%%BeginPageSetup",
      "save",
      "$JIX_DICT begin 54 360 translate 0.0283465 dup scale MITERLIMIT",
      "%%IncludeResource: font Helvetica",
      "423.333 /Helvetica STDFONT",
      "%%EndPageSetup",
      "%%PageTrailer",
      "end",
      "restore",
      "showpage",
      "%%PageResources: font Helvetica",
      "%%Trailer",
      "restore",
      "%%Pages: 1",
      "%%DocumentNeededResources: font Helvetica",
      "%%EOF",
  };
  EXPECT_EQ(dsc, expected);
  expect_clean_parse(path("page.ps"));
  expect_drawn_box(path("page.ps"), {54, 360, 558, 720});
}

// Encapsulated output: its own box at the origin, no page save, restore or
// showpage; landscape pages turn and carry their box.
TEST_F(PsTest, EncapsulatedAndLandscapeBoxes) {
  open("eps.ps", ", /encapsulated");
  run("plots, [0, 1, 1, 0, 0], [0, 0, 1, 1, 0], /normal");
  close();
  std::string text = read_file(path("eps.ps"));
  std::vector<std::string> lines = lines_of(text);
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
  EXPECT_EQ(lines[1], "%%BoundingBox: 0 0 504 360");
  for (const char *absent : {"save", "restore", "showpage"})
    EXPECT_EQ(std::find(lines.begin(), lines.end(), absent), lines.end()) << absent;
  expect_drawn_box(path("eps.ps"), {0, 0, 504, 360});

  open("land.ps", ", encapsulated=0, /landscape");
  run("plots, [0, 1, 1, 0, 0], [0, 0, 1, 1, 0], /normal");
  close();
  text = read_file(path("land.ps"));
  EXPECT_NE(text.find("%%BoundingBox: 54 54 558 738\n"), std::string::npos);
  EXPECT_NE(text.find("%%PageOrientation: Landscape\n"), std::string::npos);
  EXPECT_NE(text.find("$JIX_DICT begin 54 738 translate 0.0283465 dup scale 270 rotate MITERLIMIT\n"),
            std::string::npos);
  expect_drawn_box(path("land.ps"), {54, 54, 558, 738});
}

// A path runs on while the vectors join; it is stroked after 750 segments,
// when the pen changes, and a vector that joins at its end point is drawn
// backwards. A vector of no length is a dot: its move and "Z".
TEST_F(PsTest, PathsJoinBreakAndDot) {
  open("paths.ps");
  for (int i = 0; i < 751; i++) draw(i, 0, i + 1, 0);
  draw(800, 10, 751, 0);         // joins at its end point
  draw(800, 10, 900, 10, 0, 2);  // new line style
  draw(5, 5, 5, 5, 0, 2);        // a dot
  JIX_PSEndPath();
  close();
  std::vector<std::string> t = page_tokens("paths.ps");
  ASSERT_GE(t.size(), 8u);
  // Thickness 0 draws at width 1, written in tenths.
  std::vector<std::string> head(t.begin(), t.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"10", "setlinewidth", "L0", "0.000", "K", "0", "0", "M"}));
  std::ostringstream rest;
  for (size_t i = 8; i < t.size(); i++) rest << t[i] << ' ';
  std::string r = rest.str();
  std::string first_path;
  for (int i = 0; i < 750; i++) first_path += "1 0 R ";
  EXPECT_EQ(r.find(first_path + "D 750 0 M 1 0 R 49 10 R D L2 800 10 M 100 0 R D 5 5 M Z "), 0u) << r;
  // Lines stay within 76 characters.
  for (const std::string &l : lines_of(read_file(path("paths.ps")))) EXPECT_LE(l.size(), 76u) << l;
}

// Files byte for byte as the device wrote them when every token went
// through JIX_Pout on its own (golden/), but for the creation lines; the
// program's own PRINTF lines to the device's unit fall among the tokens
// where it made them, also inside an open path. Ghostscript reads each file
// cleanly (TearDown).
TEST_F(PsTest, PathTextIsTheReferenceFile) {
  struct Case {
    const char *file;
    std::vector<const char *> statements;
  };
  const Case cases[] = {
      // Fractional, negative and huge coordinates, paths broken by pen
      // changes, text, a line of OUTPUT and a long polygon in the middle of
      // paths, and a second page.
      {"ps_paths.ps",
       {
           "x = findgen(2001) / 7. - 150.",
           "plot, x, sin(x / 9.) * 1e4 - 3e3, xstyle=1, title='Paths'",
           "oplot, x, -x * x / 10., color=128, linestyle=2, thick=3",
           "plots, [-1e6, 1e6, 2e6], [0.1, 0.9, -3e5], /normal, /noclip",
           "plots, [0.25, 0.75, 0.75], [0.5, 0.5, 0.25], /normal, color=200",
           "xyouts, 0.5, 0.55, 'mid!Upath', /normal, font=0",
           "device, output='% a line of its own'",
           "t = findgen(900) / 900. * 2 * !pi",
           "polyfill, 0.5 + 0.3 * cos(t), 0.5 + 0.2 * sin(3 * t), /normal, color=90",
           "plots, [0.125, 0.125], [0.75, 0.75], /normal",
           "erase",
           "plot, findgen(40) * 1.5e7 - 2e8, psym=-4, /ynozero",
           "plots, [0.9, 0.1, 0.9], [0.05, 0.95, 0.05], /normal, /noclip, thick=0.5",
       }},
      // PRINTF to the unit after a long line of a plot that stays open, after
      // a path continued by PLOTS, after a fill, between pages and in a path
      // of symbols.
      {"ps_printf_path.ps",
       {
           "x = findgen(3000) / 10.",
           "plot, x, sin(x) * 1e3 + x * 20, title='Notes'",
           "printf, !d.unit, '% note 1: the line of the plot is open'",
           "oplot, x, cos(x / 3.) * 5e2 + 1e3, color=150",
           "printf, !d.unit, '% note ' + strtrim(2, 2) + ': ' + string(!pi, format='(F6.3)')",
           "plots, 0.5, 0.5, /normal",
           "plots, [0.6, 0.7, 0.2], [0.6, 0.2, 0.3], /normal, /continue",
           "printf, !d.unit, '% note 3'",
           "plots, [0.25, 0.3], [0.8, 0.85], /normal, /continue",
           "t = findgen(400) / 400. * 2 * !pi",
           "polyfill, 0.5 + 0.3 * cos(t), 0.5 + 0.2 * sin(3 * t), /normal, color=90",
           "printf, !d.unit, '% note 4 after a fill'",
           "erase",
           "printf, !d.unit, '% note 5 between pages'",
           "plot, findgen(50), psym=-4",
           "printf, !d.unit, '% note 6'",
       }},
  };
  const auto body = [](const std::string &text) {
    std::vector<std::string> kept;
    for (const std::string &l : lines_of(text))
      if (l.rfind("%%Creator: ", 0) != 0 && l.rfind("%%CreationDate: ", 0) != 0) kept.push_back(l);
    return kept;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    open(c.file);
    for (const char *statement : c.statements) EXPECT_EQ(code_of(statement), 0) << statement;
    close();
    const std::vector<std::string> got = body(read_file(path(c.file)));
    const std::vector<std::string> want =
        body(read_file(fs::path(JIX_TEST_SOURCE_DIR) / "dgdevices" / "golden" / c.file));
    ASSERT_GT(want.size(), 500u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

// EMPTY writes the open path's tokens so far out to the file; later vectors
// continue the same path.
TEST_F(PsTest, EmptyWritesTheOpenPath) {
  open("empty.ps");
  for (int i = 0; i < 20; i++) draw(i, 0, i + 1, 0);
  run("empty");
  std::string text = read_file(path("empty.ps"));
  size_t vertices = 0;
  for (size_t at = text.find("1 0 R"); at != std::string::npos; at = text.find("1 0 R", at + 1)) vertices++;
  EXPECT_EQ(vertices, 20u);
  EXPECT_EQ(text.substr(text.size() - 5), "1 0 R");
  EXPECT_EQ(ps().segments, 20);
  draw(20, 0, 21, 5);
  close();
  std::vector<std::string> t = page_tokens("empty.ps");
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(t.end() - 4, t.end()), (std::vector<std::string>{"1", "5", "R", "D"}));
}

// Colours by output model: grey levels of indices (limited to 255) or of
// decomposed values, RGB through the colour map, CMYK with black drawn as
// four full components; a colour-map load makes the next drawing write the
// colour again.
TEST_F(PsTest, ColoursByOutputModel) {
  run("tvlct, 255, 128, 0, 5");
  struct Case {
    JIX_LONG color, cmyk, decomposed, value;
    const char *expected;
  } cases[] = {
      {0, 0, 0, 300, "1.000 K"},
      {0, 0, 0, 51, "0.200 K"},
      {0, 0, 1, 0x00FF00, "0.590 K"},
      {1, 0, 0, 5, "1.000 0.502 0.000 setrgbcolor"},
      {1, 0, 1, 0xFF0000, "0.000 0.000 1.000 setrgbcolor"},
      {1, 1, 1, 0, "1.000 1.000 1.000 1.000 setcmykcolor"},
      {1, 1, 1, 0x0000FF, "0.000 1.000 1.000 0.000 setcmykcolor"},
      {1, 1, 1, 0x808080, "0.000 0.000 0.000 0.498 setcmykcolor"},
  };
  for (const Case &c : cases) {
    JIX_PSResetSession();
    open("colour.ps");
    ps().color = c.color;
    ps().cmyk = c.cmyk;
    ps().decomposed = c.decomposed;
    JIX_PSBeginPage();
    JIX_PSSetColor(c.value);
    JIX_PSSetColor(c.value);  // unchanged: nothing
    JIX_PSLoadColors(0, 256);
    JIX_PSSetColor(c.value);
    JIX_PoutFilePos(&ps().out);
    std::string text = read_file(path("colour.ps"));
    std::string body = text.substr(text.find("%%EndPageSetup\n") + 15);
    EXPECT_EQ(body, std::string(c.expected) + " " + c.expected + "\n") << c.expected;
  }
}

// Page ends: an erase with nothing drawn adds no page; each drawn page is
// numbered and counted at the end.
TEST_F(PsTest, ErasesWithoutDrawingAddNoPage) {
  open("pages.ps");
  run("plots, [0, 1], [0, 1], /normal");
  run("erase");
  run("erase");
  run("plots, [0, 1], [1, 0], /normal");
  run("erase");
  run("erase");
  close();
  std::string text = read_file(path("pages.ps"));
  EXPECT_NE(text.find("%%Page: 0 1\n"), std::string::npos);
  EXPECT_NE(text.find("%%Page: 1 2\n"), std::string::npos);
  EXPECT_EQ(text.find("%%Page: 2 3"), std::string::npos);
  EXPECT_NE(text.find("%%Pages: 2\n"), std::string::npos);
  expect_clean_parse(path("pages.ps"));
}

// Drawing with no file open opens jix.ps in the working folder, which
// programs cannot close while the device holds it.
TEST_F(PsTest, DrawingWithoutAFileOpensJixPs) {
  const fs::path here = fs::current_path();
  fs::current_path(dir_);
  run("plots, [0, 1], [0, 1], /normal");
  EXPECT_EQ(dev().unit, ps().unit);
  EXPECT_NE(run(("close, " + std::to_string(ps().unit)).c_str()), "");
  EXPECT_EQ(ps().file_open, 1);
  close();
  fs::current_path(here);
  std::string text = read_file(path("jix.ps"));
  EXPECT_EQ(text.substr(0, 15), "%!PS-Adobe-3.0\n");
  EXPECT_EQ(text.substr(text.size() - 6), "%%EOF\n");
}

// With user comments asked for, the header names the user, the host and
// the working folder; a long folder runs on in lines led by "%%      ".
// The preference is read at start-up: the test runs in a process of its own.
class PsCommentsTest : public PsTest {
 protected:
  void SetUp() override {
    if (jixtest::running_alone()) setenv("JIX_DATAFILE_USER_COMMENTS", "1", 1);
    PsTest::SetUp();
  }
};

TEST_F(PsCommentsTest, ForLineWrapsTheWorkingFolder) {
  JIX_TEST_IN_OWN_PROCESS();
  const fs::path deep = dir_ / std::string(200, 'd') / std::string(100, 'e');
  fs::create_directories(deep);
  const fs::path here = fs::current_path();
  fs::current_path(deep);
  JIX_USER_INFO info;
  JIX_GetUserInfo(&info);
  open("for.ps");
  run("plots, [0, 1], [0, 1], /normal");
  close();
  fs::current_path(here);
  std::vector<std::string> lines = lines_of(read_file(path("for.ps")));
  auto at =
      std::find_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("%%For: ", 0) == 0; });
  ASSERT_NE(at, lines.end());
  const std::string head = std::string("%%For: ") + info.logname + "@" + info.host + ", ";
  const std::string whole = head + info.wd;
  ASSERT_GT(whole.size(), 256u);
  EXPECT_EQ(*at, whole.substr(0, 256));
  ASSERT_NE(at + 1, lines.end());
  EXPECT_EQ(at[1], "%%      " + whole.substr(256));
  EXPECT_EQ(at[2].rfind("%%Creator: ", 0), 0u);
}

// The hex-line preview: 128 x 128 at 8 bits is 328 lines of placeholders,
// the last of 68 digits, replaced in place by the picture at the page end.
TEST_F(PsTest, HexPreviewLines) {
  open("epsi.ps", ", /encapsulated, preview=1");
  run("plots, [0, 1], [0, 1], /normal");
  run("polyfill, [0.5, 0.9, 0.9], [0.1, 0.1, 0.5], /normal");
  JIX_PoutFilePos(&ps().out);
  auto preview = [](const std::string &text) {
    std::vector<std::string> lines = lines_of(text), hex;
    auto at = std::find(lines.begin(), lines.end(), "%%BeginPreview: 128 128 8 328");
    if (at == lines.end()) return hex;
    for (++at; at != lines.end() && *at != "%%EndPreview"; ++at) hex.push_back(*at);
    return hex;
  };
  std::vector<std::string> before = preview(read_file(path("epsi.ps")));
  ASSERT_EQ(before.size(), 328u);
  std::string zeros68(69, '0'), zeros100(101, '0');
  zeros68[0] = zeros100[0] = '%';
  EXPECT_EQ(before.back(), zeros68);
  EXPECT_EQ(before.front(), zeros100);
  close();
  std::string text = read_file(path("epsi.ps"));
  std::vector<std::string> after = preview(text);
  ASSERT_EQ(after.size(), 328u);
  EXPECT_EQ(after.back().size(), 69u);
  // Rows from the top: the diagonal's top end is at the right of the first
  // row, the triangle fills the lower right.
  std::string digits;
  for (const std::string &l : after) digits += l.substr(1);
  ASSERT_EQ(digits.size(), 2u * 128 * 128);
  auto pixel = [&digits](int x, int y) { return digits.substr(static_cast<size_t>(2 * ((127 - y) * 128 + x)), 2); };
  EXPECT_EQ(pixel(127, 127), "ff");
  EXPECT_EQ(pixel(64, 64), "ff");
  EXPECT_EQ(pixel(10, 100), "00");
  EXPECT_EQ(pixel(110, 30), "ff");  // inside the triangle, drawn in 255 - colour 0
  expect_clean_parse(path("epsi.ps"));
}

// A drawing area of no width still takes vectors and fills into the preview.
TEST_F(PsTest, PreviewOfADrawingAreaOfNoSize) {
  open("flat.ps", ", /encapsulated, preview=1, xsize=0");
  draw(0, 0, 100, 100);
  int x[3] = {0, 10, 5}, y[3] = {0, 0, 10};
  JIX_GR_ATTR attr{};
  JIX_GR_POLY_ATTR poly{};
  poly.attr = &attr;
  JIX_PSPolyfill(x, y, 3, &poly);
  close();
  EXPECT_NE(read_file(path("flat.ps")).find("%%EOF"), std::string::npos);
}

// PREVIEW=2: the binary header in front, the PostScript from byte 30 on and
// a TIFF image behind it that Pillow opens.
TEST_F(PsTest, BinaryHeaderAndTiffPreview) {
  open("epsf.eps", ", /encapsulated, preview=2, pre_depth=1, pre_xsize=1, pre_ysize=0.5, /inches");
  run("plots, [0, 1], [0, 1], /normal");
  close();
  std::string bytes = read_file(path("epsf.eps"));
  ASSERT_GE(bytes.size(), 30u);
  EXPECT_EQ(bytes.substr(0, 4), "\xC5\xD0\xD3\xC6");
  EXPECT_EQ(bytes.substr(30, 23), "%!PS-Adobe-3.0 EPSF-3.0");
  std::string out;
  ASSERT_EQ(shell(checker() + "header '" + path("epsf.eps").string() + "'", &out), 0) << out;
  // PostScript at 30 up to the TIFF, no metafile, a 72 x 36 image of 1 bit.
  size_t tiff_at = bytes.find("II*");
  EXPECT_EQ(out, "ps 30 " + std::to_string(tiff_at - 30) + " wmf 0 0 tiff " + std::to_string(tiff_at) + " " +
                     std::to_string(bytes.size() - tiff_at) + " image 72x36 1 72.0\n");
  expect_clean_parse(path("epsf.eps"));
}

// The preview messages: without encapsulated output there is no preview at
// all; on a second page the message comes once and the first page's preview
// stays.
TEST_F(PsTest, PreviewMessagesLeaveThePreviewOut) {
  open("plain.ps", ", preview=1");
  EXPECT_EQ(code_of("plots, [0, 1], [0, 1], /normal"), JIX_M_PS_PRENEEDSENCAP);
  close();
  EXPECT_EQ(read_file(path("plain.ps")).find("%%BeginPreview"), std::string::npos);

  open("two.ps", ", /encapsulated, preview=1");
  run("plots, [0, 1], [0, 1], /normal");
  run("erase");
  std::string first = read_file(path("two.ps"));
  EXPECT_EQ(code_of("plots, [0, 1], [1, 0], /normal"), 0);
  EXPECT_EQ(code_of("erase"), JIX_M_PS_PRENOMULTPAG);
  EXPECT_EQ(code_of("plots, [0, 1], [0.5, 0.5], /normal & erase"), 0);
  close();
  std::string both = read_file(path("two.ps"));
  size_t from = first.find("%%BeginPreview"), to = first.find("%%EndPreview");
  EXPECT_EQ(both.substr(from, to - from), first.substr(from, to - from));
}

// Polygons: the path, its fill and the warning for many vertices, given once
// per file.
TEST_F(PsTest, PolygonsAndTheirVertexWarning) {
  open("poly.ps");
  int x[3] = {100, 300, 200}, y[3] = {100, 100, 400};
  JIX_GR_ATTR attr{};
  attr.color = 128;
  JIX_GR_POLY_ATTR poly{};
  poly.attr = &attr;
  JIX_PSPolyfill(x, y, 3, &poly);
  std::vector<int> bx(751), by(751);
  for (int i = 0; i < 751; i++) {
    bx[static_cast<size_t>(i)] = 1000 + i;
    by[static_cast<size_t>(i)] = i % 2 ? 2000 : 1000;
  }
  const std::string warning = "Number of Polygon vertices exceeds limit for some PostScript printers.";
  jixtest::captured().clear();
  JIX_PSPolyfill(bx.data(), by.data(), 751, &poly);
  EXPECT_NE(jixtest::captured().find(warning), std::string::npos) << jixtest::captured();
  jixtest::captured().clear();
  JIX_PSPolyfill(bx.data(), by.data(), 751, &poly);
  EXPECT_EQ(jixtest::captured(), "");
  close();
  std::vector<std::string> t = page_tokens("poly.ps");
  std::vector<std::string> head(t.begin(), t.begin() + 10);
  EXPECT_EQ(head, (std::vector<std::string>{"0.502", "K", "100", "100", "M", "200", "0", "R", "-100", "300"}));
  EXPECT_EQ(t[10], "R");
  EXPECT_EQ(t[11], "F");
}

// DEVICE, OUTPUT writes its text as a line of its own on the page.
TEST_F(PsTest, OutputKeywordWritesALine) {
  open("output.ps");
  run("plots, [0, 1], [0, 1], /normal");
  run("device, output='% hello there'");
  close();
  std::string text = read_file(path("output.ps"));
  EXPECT_NE(text.find("\n% hello there\n"), std::string::npos);
}

// A session reset finishes an open document instead of leaving it without
// its trailer and its unit taken for good.
TEST_F(PsTest, SessionResetFinishesTheOpenFile) {
  open("reset.ps");
  run("plots, [0, 1], [0, 1], /normal");
  int unit = static_cast<int>(ps().unit);
  JIX_PSResetSession();
  EXPECT_EQ(ps().file_open, 0);
  EXPECT_EQ(dev().unit, 0);
  std::string text = read_file(path("reset.ps"));
  EXPECT_EQ(text.substr(text.size() - 6), "%%EOF\n");
  JIX_FILE_STAT st{};
  JIX_FileStat(unit, &st);
  EXPECT_EQ(st.name, nullptr);
}

// .reset_session puts the page and the device record back together: the
// size, character size and colour count a program gave with DEVICE go with
// the rest of its settings, so the next document's box and what is drawn on
// it agree.
TEST_F(PsTest, SessionResetPutsTheDeviceRecordBackWithThePage) {
  run("device, xsize=2, ysize=1, /inches, set_character_size=[100, 200], /decomposed");
  ASSERT_EQ(run("print, !d.x_size, !d.y_size, !d.x_ch_size, !d.y_ch_size, !d.n_colors"),
            "        5080        2540         100         200    16777216\n");
  JIX_ExecuteStr(".reset_session");
  run("set_plot, 'ps'");
  EXPECT_EQ(run("print, !d.x_size, !d.y_size, !d.x_ch_size, !d.y_ch_size, !d.n_colors"),
            "       17780       12700         222         352         256\n");
  EXPECT_NE(run("help, /device").find("Size (X,Y): (17.78,12.7) cm., (7,5) in.\n"), std::string::npos);
  open("after_reset.ps");
  run("plots, [0, 1, 1, 0, 0], [0, 0, 1, 1, 0], /normal");
  close();
  EXPECT_NE(read_file(path("after_reset.ps")).find("%%BoundingBox: 54 360 558 720\n"), std::string::npos);
  expect_drawn_box(path("after_reset.ps"), {54, 360, 558, 720});
}

// The keywords' effects on the device record and the state.
TEST_F(PsTest, KeywordEffects) {
  run("device, font_size=24");
  EXPECT_EQ(dev().x_ch_size, 444);
  EXPECT_EQ(dev().y_ch_size, 705);
  run("device, xsize=10, yoffset=3");
  run("device, /landscape");
  EXPECT_EQ(ps().y_offset, 738);
  EXPECT_EQ(ps().x_offset, 54);
  EXPECT_EQ(dev().x_size, 24130);
  EXPECT_EQ(dev().y_vsize, 17780);
  EXPECT_FLOAT_EQ(dev().aspect, 24130.0f / 17780.0f);
  run("device, /landscape, xsize=5");
  EXPECT_EQ(dev().x_size, 5000);
  run("device, /portrait, xsize=2, yoffset=1, /inches");
  EXPECT_EQ(dev().x_size, 5080);
  EXPECT_EQ(ps().y_offset, 72);
  run("device, bits_per_pixel=3");
  EXPECT_EQ(ps().bits_per_pixel, 4);
  run("device, bits_per_pixel=0");
  EXPECT_EQ(ps().bits_per_pixel, 1);
  EXPECT_EQ(code_of("device, pre_depth=4"), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(ps().preview_depth, 8);
  run("device, pre_depth=1, pre_xsize=1, /inches");
  EXPECT_EQ(ps().preview_raster.width, 72);
  EXPECT_EQ(ps().preview_raster.bytes_per_line, 9);
  EXPECT_EQ(ps().preview_raster.height, 128);
  run("device, pre_resolution=144");
  EXPECT_EQ(ps().preview_raster.width, 144);
  EXPECT_EQ(ps().preview_raster.height, 256);
  EXPECT_EQ(code_of("device, pre_resolution=0"), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(code_of("device, language_level=3"), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(ps().language_level, 2);
  run("device, language_level=1, /cmyk");
  EXPECT_EQ(ps().language_level, 2);
  run("device, /decomposed, get_decomposed=d & print, d");
  EXPECT_EQ(dev().n_colors, 16777216);
  EXPECT_EQ(run("device, decomposed=0, get_decomposed=d & print, d, size(d, /type)"), "           0           3\n");
  EXPECT_EQ(dev().n_colors, 256);
  run("device, set_character_size=[100, 200]");
  EXPECT_EQ(dev().x_ch_size, 100);
  EXPECT_EQ(dev().y_ch_size, 200);
  run("device, scale_factor=0.5");
  EXPECT_FLOAT_EQ(ps().scale_factor, 0.5f);
}

// Values the page cannot take are refused with -124 and leave the page as
// it was: sizes of no device unit or past the integers, offsets past any
// paper, and scales that make no page. The document then carries the
// default box, which Ghostscript reads (and every file is parsed again by
// the fixture).
TEST_F(PsTest, SizesOffsetsAndScalesThePageCannotTakeAreRefused) {
  for (const char *bad :
       {"xsize=0", "xsize=-3", "ysize=1e9", "xsize=1e-4", "ysize=!values.f_nan",
        "xsize=5, /inches,"
        " ysize=1e7",
        "xoffset=1e30", "yoffset=-1e9, /inches", "scale_factor=-1", "scale_factor=!values.f_infinity"}) {
    SCOPED_TRACE(bad);
    const bool ok_x = std::string(bad).rfind("xsize=5", 0) == 0;
    EXPECT_EQ(code_of((std::string("device, ") + bad).c_str()), JIX_M_KEYWORD_BADVAL);
    EXPECT_EQ(dev().x_size, ok_x ? 12700 : 17780);
    EXPECT_EQ(dev().y_vsize, 12700);
    EXPECT_EQ(ps().x_offset, 54);
    EXPECT_EQ(ps().y_offset, 360);
    EXPECT_FLOAT_EQ(ps().scale_factor, 1.0f);
    run("device, xsize=17.78");
  }
  open("box.ps");
  run("plots, [0, 1, 1, 0, 0], [0, 0, 1, 1, 0], /normal");
  close();
  EXPECT_NE(read_file(path("box.ps")).find("%%BoundingBox: 54 360 558 720\n"), std::string::npos);
  expect_drawn_box(path("box.ps"), {54, 360, 558, 720});
}

// A call that a later keyword stops leaves the image depth rounded (the
// images shift by it), and a font size whose characters the integers cannot
// hold is refused with the character size as it was.
TEST_F(PsTest, RefusedCallsLeaveTheDepthAndCharacterSizeUsable) {
  EXPECT_EQ(code_of("device, bits_per_pixel=1000, font_index=99"), JIX_M_PS_BADFONTIDX);
  EXPECT_EQ(ps().bits_per_pixel, 8);
  EXPECT_EQ(code_of("device, bits_per_pixel=-75, font_index=2"), JIX_M_PS_BADFONTIDX);
  EXPECT_EQ(ps().bits_per_pixel, 1);
  for (const char *bad : {"device, font_size=1e30", "device, font_size=-3e9", "device, font_size=!values.f_nan"}) {
    EXPECT_EQ(code_of(bad), JIX_M_KEYWORD_BADVAL) << bad;
    EXPECT_EQ(dev().x_ch_size, 222);
    EXPECT_EQ(dev().y_ch_size, 352);
  }
  open("depth.ps");
  run("tv, bindgen(16, 4)");
  close();
}

// A preview whose lines would need more bits, or whose whole more bytes,
// than an int counts (PRE_RESOLUTION=1e9 wrapped the bytes per line) is
// refused with -124 and the preview stays as it was; the document is then
// written with it.
TEST_F(PsTest, PreviewsBeyondTheIntegersAreRefused) {
  open("pre.eps", ", /encapsulated, preview=1");
  for (const char *bad : {"pre_resolution=1000000000", "pre_xsize=1e9", "pre_ysize=-1", "pre_xsize=!values.f_nan",
                          "pre_resolution=400000000, pre_depth=1", "pre_xsize=5000, pre_ysize=5000, /inches"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(code_of((std::string("device, ") + bad).c_str()), JIX_M_KEYWORD_BADVAL);
    const JIX_RASTER &r = ps().preview_raster;
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 128);
    EXPECT_EQ(r.bytes_per_line, 128);
    EXPECT_EQ(ps().preview_resolution, 72);
    EXPECT_EQ(ps().preview_depth, 8);
  }
  run("plots, [0, 1], [0, 1], /normal");
  close();
  EXPECT_NE(read_file(path("pre.eps")).find("%%BeginPreview: 128 128 8 328"), std::string::npos);
}

// Coordinates far off the page (a polygon reaching ten thousand pages out,
// unclipped lines, one across four thousand million units) are cut to a
// box around the page before they are written: every point of the path
// lies within it, no relative move wraps, and Ghostscript draws what the Z
// device draws.
TEST_F(PsTest, FarCoordinatesAreCutToABoxAroundThePage) {
  const char *drawing =
      "polyfill, [0.5, 1e4, -1e4], [0.3, 1e4, 1e4], /normal, color=0 & "
      "plots, [-1e5, 1e5], [0.1, 0.1], /normal, /noclip, color=0 & "
      "plots, [0.9, 0.9 + 1e4], [0.9, 0.9 - 1e4], /normal, /noclip, color=0";
  open("far.ps", ", /encapsulated, xsize=640/72., ysize=480/72., /inches");
  run(drawing);
  close();
  const double reach = 1 << 22;
  const std::vector<std::string> t = page_tokens("far.ps");
  long long x = 0, y = 0;
  int points = 0;
  for (size_t i = 2; i < t.size(); i++) {
    if (t[i] != "M" && t[i] != "R") continue;
    const long long a = std::stoll(t[i - 2]), b = std::stoll(t[i - 1]);
    x = t[i] == "M" ? a : x + a;
    y = t[i] == "M" ? b : y + b;
    EXPECT_GE(x, -reach);
    EXPECT_LE(x, dev().x_size + reach);
    EXPECT_GE(y, -reach);
    EXPECT_LE(y, dev().y_size + reach);
    points++;
  }
  EXPECT_GE(points, 7);
  jixtest::z_picture_of(drawing, path("z.raw"), 255, "ps");
  std::string out;
  ASSERT_EQ(
      ghostscript("-sDEVICE=png16m -r72 -g640x480 -o '" + path("far.png").string() + "'", path("far.ps"), &out), 0)
      << out;
  ASSERT_EQ(
      shell(checker() + "compare '" + path("far.png").string() + "' '" + path("z.raw").string() + "' 640 480", &out),
      0)
      << out;
  EXPECT_EQ(out, "ok\n");
  JIX_ZResetSession();
}

// Font families, styles and names.
TEST_F(PsTest, FontSelection) {
  const JIX_PS_FONT *fonts = jix::ps_fonts();
  auto current = [&fonts] { return fonts[ps().font].name; };
  EXPECT_EQ(code_of("device, /courier, /helvetica"), JIX_M_KEYWORD_EXCLUSIVE);
  EXPECT_EQ(current(), "Helvetica");
  run("device, /bold");
  EXPECT_EQ(current(), "Helvetica-Bold");
  EXPECT_EQ(run("device, /times, /oblique"), "% Requested PostScript font does not exist. Using Times-Roman.\n");
  EXPECT_EQ(current(), "Times-Roman");
  struct Case {
    int family, style;
    const char *font;
  } cases[] = {{1, 5, "Courier-BoldOblique"},
               {2, 21, "Helvetica-Narrow-BoldOblique"},
               {4, 6, "NewCenturySchlbk-BoldItalic"},
               {5, 34, "Bookman-DemiItalic"},
               {7, 65, "AvantGarde-BookOblique"},
               {8, 130, "ZapfChancery-MediumItalic"},
               {9, 2, "Palatino-Italic"},
               {10, 0, "ZapfDingbats"},
               {6, 4, "Symbol"},
               {11, 0, "Helvetica"},
               {0, 0, "<Undefined-User-Font>"}};
  for (const Case &c : cases) EXPECT_EQ(fonts[JIX_PSFontFromFamily(c.family, c.style)].name, c.font) << c.font;
  run("device, /avantgarde, /demi, /oblique");
  EXPECT_EQ(current(), "AvantGarde-DemiOblique");
  run("device, set_font='my-own-font'");
  EXPECT_EQ(fonts[35].name, "my-own-font");
  EXPECT_EQ(current(), "my-own-font");
  EXPECT_EQ(ps().font_map[17], 36);
  run("device, set_font='TIMES-BOLD'");
  EXPECT_EQ(current(), "Times-Bold");
  // A mapped font is only mapped; with a font size it is selected as well.
  run("device, /courier, font_index=4");
  EXPECT_EQ(fonts[ps().font_map[1]].name, "Courier");
  EXPECT_EQ(current(), "Times-Bold");
  run("device, /palatino, font_index=5, font_size=10");
  EXPECT_EQ(fonts[ps().font_map[2]].name, "Palatino-Roman");
  EXPECT_EQ(current(), "Palatino-Roman");
  EXPECT_EQ(code_of("device, font_index=21"), JIX_M_PS_BADFONTIDX);
  EXPECT_EQ(code_of("device, set_font='', /tt_font"), JIX_M_CNTLDFONT);
}

// The font chosen on the open page goes into the file with its resource
// line, and the page and document trailers list every font used.
TEST_F(PsTest, FontsOnThePageAreListed) {
  open("fonts.ps");
  run("plots, [0, 1], [0, 1], /normal");
  run("device, /times, /bold, /isolatin1");
  close();
  std::string text = read_file(path("fonts.ps"));
  EXPECT_NE(text.find("%%IncludeResource: font Times-Bold\n423.333 /Times-Bold ISOFONT"), std::string::npos);
  EXPECT_NE(text.find("%%PageResources: font Helvetica\n%%+ font Times-Bold\n"), std::string::npos);
  EXPECT_NE(text.find("%%DocumentNeededResources: font Helvetica\n%%+ font Times-Bold\n"), std::string::npos);
  expect_clean_parse(path("fonts.ps"));
}

// Every procedure of the prolog runs in Ghostscript as the device calls it:
// the line styles, wide lines, dots, both font encodings and the text
// moves; a dot alone marks the page.
TEST_F(PsTest, PrologProceduresRunInGhostscript) {
  open("prolog.ps");
  for (int style = 0; style <= 6; style++) draw(1000, 1000 + 1000 * style, 15000, 1000 + 1000 * style, 0, style, 3);
  draw(16000, 6000, 16000, 6000);
  JIX_PSEndPath();
  run("device, /times, /isolatin1");
  run("device, output='gsave 2000 9000 M CP 500 0 N (a\\351) show X 9500 M (b) show M 423 ISOBULLET grestore'");
  run("device, isolatin1=0, /courier");
  run("device, output='2000 11000 M (c) show'");
  close();
  expect_clean_parse(path("prolog.ps"));

  open("dot.ps", ", /encapsulated");
  draw(8890, 6350, 8890, 6350, 0, 0, 20);
  close();
  // A round dot 200 units (5.7 points) across at the centre (252, 180).
  expect_drawn_box(path("dot.ps"), {252 - 2.8, 180 - 2.8, 252 + 2.8, 180 + 2.8});
}

// With ISO Latin-1 on, HELP reads the font map first and reports.
TEST_F(PsTest, HelpReadsTheFontMapForIsoLatin1) {
  EXPECT_EQ(code_of("help, /device"), 0);
  EXPECT_NE(jixtest::captured().find("Font Encoding: AdobeStandard"), std::string::npos);
  run("device, /isolatin1");
  EXPECT_EQ(code_of("help, /device"), 0);
  EXPECT_NE(jixtest::captured().find("Font Encoding: ISOLatin1"), std::string::npos);
  EXPECT_NE(jixtest::captured().find("Font Mapping:"), std::string::npos);
}

// Vectors and fills rendered by Ghostscript at 72 dots per inch on a page of
// 640 x 480 points light the pixels the Z device lights for the same drawing,
// but for anti-aliasing at the edges.
TEST_F(PsTest, RenderMatchesTheZDevice) {
  const char *drawing =
      "plots, [0.1, 0.9, 0.9], [0.1, 0.2, 0.8], /normal, color=0 & "
      "plots, [0.2, 0.2], [0.1, 0.9], /normal, color=0 & "
      "polyfill, [0.4, 0.7, 0.55], [0.3, 0.3, 0.6], /normal, color=0 & "
      "polyfill, [0.05, 0.3, 0.3, 0.05], [0.7, 0.7, 0.95, 0.95], /normal, color=0";
  open("render.ps", ", /encapsulated, xsize=640/72., ysize=480/72., /inches");
  run(drawing);
  close();
  ASSERT_EQ(dev().x_size, 22577);
  jixtest::z_picture_of(drawing, path("z.raw"), 255, "ps");
  std::string out;
  ASSERT_EQ(ghostscript("-sDEVICE=png16m -r72 -g640x480 -o '" + path("render.png").string() + "'", path("render.ps"),
                        &out),
            0)
      << out;
  ASSERT_EQ(
      shell(checker() + "compare '" + path("render.png").string() + "' '" + path("z.raw").string() + "' 640 480",
            &out),
      0)
      << out;
  EXPECT_EQ(out, "ok\n");
  JIX_ZResetSession();
}

// ---- Text ---------------------------------------------------------------

// Hardware text at a normal position through XYOUTS.
std::string xyouts(const std::string &text, const std::string &more = "") {
  return "xyouts, 0.1, 0.5, '" + text + "', /normal, font=0" + more;
}

// The width of character `code` in the installed URW metrics `base`.
int urw_width(const char *base, int code) {
  std::ifstream f(std::string("/usr/share/fonts/type1/urw-base35/") + base + ".afm");
  const std::string head = "C " + std::to_string(code) + " ;";
  for (std::string line; std::getline(f, line);) {
    int w = 0;
    if (line.rfind(head, 0) == 0 && std::sscanf(line.c_str() + head.size(), " WX %d", &w) == 1) return w;
  }
  return -1;
}

// What Ghostscript shows of a file, as text.
std::string shown_text(const fs::path &file) {
  std::string out;
  EXPECT_EQ(ghostscript("-sDEVICE=txtwrite -sOutputFile=-", file, &out), 0) << out;
  return out;
}

// Strings, escapes, level moves and font changes in the page, and what
// Ghostscript shows of them.
TEST_F(PsTest, TextTokens) {
  open("text.ps");
  run(xyouts("a(b)c \\ " + std::string(1, '\351')).c_str());
  run(xyouts("x!Ub!N").c_str());
  run(xyouts("!7abc").c_str());
  run(xyouts("def").c_str());
  close();
  const std::string page = read_file(path("text.ps"));
  EXPECT_NE(page.find("M\n(a\\(b\\)c \\\\ \\351) show grestore"), std::string::npos) << page;
  // !U: the string ends, the point moves up 0.8 of the digit height (723
  // units of Helvetica) and the font shrinks to 0.62.
  char up[64];
  std::snprintf(up, sizeof(up), "(x) show X %g M", 0.8 * 723 * 12 * 0.028346456692913385);
  EXPECT_NE(page.find(up), std::string::npos) << page;
  EXPECT_NE(page.find("262.467 /Helvetica STDFONT\n(b) show grestore"), std::string::npos) << page;
  // !7 is Times-Roman, which stays current for the next text.
  EXPECT_NE(page.find("423.333 /Times-Roman STDFONT\n(abc) show grestore"), std::string::npos) << page;
  EXPECT_EQ(ps().font, 25);
  EXPECT_NE(page.find("/Times-Roman STDFONT gsave"), std::string::npos) << page;
  EXPECT_NE(page.find("translate 0 0 M\n(def) show grestore"), std::string::npos) << page;
  const std::string shown = shown_text(path("text.ps"));
  for (const char *s : {"a(b)c \\", "x", "b", "abc", "def"}) EXPECT_NE(shown.find(s), std::string::npos) << shown;
}

// Rotation, size and alignment wrap the text; the result is the width at
// the size given.
TEST_F(PsTest, TextPlacementAndWidth) {
  open("place.ps");
  JIX_GR_POINT at{};
  at.i.x = 1000;
  at.i.y = 2000;
  JIX_GR_ATTR attr{};
  JIX_GR_TEXT_ATTR ta{0, 0, 2.0f, 30.0f, 0.5f};
  char cl[] = "Cl";
  const double w = JIX_PSTextWidth(cl);
  EXPECT_NEAR(w, 944 * 12 * 2540.0 / 72 / 1000, 1e-9);
  EXPECT_NEAR(w, 399.6, 0.05);
  EXPECT_EQ(JIX_PSText(&at, &attr, &ta, cl), static_cast<int>(2 * w));
  close();
  const std::vector<std::string> t = page_tokens("place.ps");
  const std::string joined = [&t] {
    std::string j;
    for (const std::string &s : t) j += s + " ";
    return j;
  }();
  char want[128];
  std::snprintf(want, sizeof(want),
                "gsave 1000 2000 translate 0 0 M 30 rotate 2 dup scale %g 0 N (Cl) show grestore", -w * 0.5);
  EXPECT_NE(joined.find(want), std::string::npos) << joined;
}

// The generated metrics are the installed URW widths, in the standard and
// in the ISO Latin-1 coding.
TEST_F(PsTest, MetricsMatchTheUrwFiles) {
  struct Case {
    int font;
    const char *base;
    int code;
  } cases[] = {{2, "NimbusSans-Regular", 'C'},    {2, "NimbusSans-Regular", 'l'}, {25, "NimbusRoman-Regular", 'W'},
               {30, "NimbusMonoPS-Regular", 'i'}, {11, "StandardSymbolsPS", 'a'}, {34, "D050000L", 'a'}};
  for (const Case &c : cases) {
    JIX_PSLoadMetrics(c.font);
    EXPECT_EQ(ps().widths[c.code], urw_width(c.base, c.code)) << c.base << " " << c.code;
    EXPECT_GT(ps().widths[c.code], 0);
  }
  JIX_PSLoadMetrics(2);
  EXPECT_EQ(ps().digit_height, 723);
  EXPECT_EQ(ps().widths[233], 778);  // Oslash in the standard coding
  run("device, /isolatin1");
  JIX_PSLoadMetrics(2);
  EXPECT_EQ(ps().widths[233], 556);  // eacute in ISO Latin-1
  EXPECT_EQ(ps().widths['C'], 722);
  EXPECT_EQ(ps().digit_height, 723);
}

// The pieces of text commands: what each consumes and gives.
TEST_F(PsTest, TextCommandPieces) {
  struct Case {
    const char *text;
    int consumed, run, kind, command, arg;
  } cases[] = {
      {"abc!D", 0, 3, 0, 0, 0}, {"(x", 0, 1, 1, 0, 0},   {"\\", 0, 1, 1, 0, 0},   {"!!x", 1, 1, 0, 0, 0},
      {"!a", 2, 0, 0, 1, 0},    {"!u", 2, 0, 0, 1, 5},   {"!L", 2, 0, 0, 1, 3},   {"!E", 2, 0, 0, 2, 0},
      {"!i", 2, 0, 0, 2, 1},    {"!G", 2, 0, 0, 3, 30},  {"!W", 2, 0, 0, 3, 22},  {"!MX", 3, 0, 2, 0, 0},
      {"!S", 2, 0, 0, 4, 0},    {"!r", 2, 0, 0, 5, 0},   {"!X", 2, 0, 0, 6, 0},   {"!3", 2, 0, 0, 3, 2},
      {"!9", 2, 0, 0, 3, 11},   {"!12", 3, 0, 0, 3, 22}, {"!20", 3, 0, 0, 3, 35}, {"!21", 1, 0, 0, 0, 0},
      {"!0", 1, 0, 0, 0, 0},    {"!1x", 1, 0, 0, 0, 0},  {"!", 1, 0, 0, 0, 0},    {"!Q", 1, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    JIX_PS_TEXT_CMD cmd{};
    UCHAR one = 0;
    JIX_PSParseTextCommand(c.text, &cmd, 0, &one);
    EXPECT_EQ(cmd.consumed, c.consumed) << c.text;
    EXPECT_EQ(cmd.run, c.run) << c.text;
    EXPECT_EQ(cmd.kind, c.kind) << c.text;
    EXPECT_EQ(cmd.command, c.command) << c.text;
    EXPECT_EQ(cmd.arg, c.arg) << c.text;
  }
  // !M: the Symbol font for one character, then back to the entry font.
  UCHAR one = 0;
  JIX_PS_TEXT_CMD cmd{};
  JIX_PSParseTextCommand("!Mab", &cmd, 0, &one);
  EXPECT_EQ(cmd.command, JIX_PS_CMD_FONT);
  EXPECT_EQ(cmd.arg, 11);
  JIX_PSParseTextCommand("ab", &cmd, 0, &one);
  EXPECT_EQ(cmd.run, 1);
  JIX_PSParseTextCommand("b", &cmd, 0, &one);
  EXPECT_EQ(cmd.command, JIX_PS_CMD_ENTRY_FONT);
  EXPECT_EQ(cmd.consumed + cmd.run, 0);
  JIX_PSParseTextCommand("b", &cmd, 0, &one);
  EXPECT_EQ(cmd.run, 1);
  EXPECT_EQ(one, 0);
  const char *p = "  -42x";
  EXPECT_EQ(JIX_PSParseInt(&p), -42);
  EXPECT_STREQ(p, "x");
}

// !M gives one character in Symbol, measured with Symbol's width and the
// rest with the entry font's; an invalid command prints as text and is
// reported once.
TEST_F(PsTest, OneSymbolCharacterAndInvalidCommands) {
  open("symbol.ps");
  const double unit = 12 * 2540.0 / 72 / 1000;
  char mab[] = "!Mab";
  EXPECT_NEAR(JIX_PSTextWidth(mab), (631 + 556) * unit, 1e-9);
  // After !M the entry font applies again, whatever font came before.
  char mixed[] = "!7!Mab";
  EXPECT_NEAR(JIX_PSTextWidth(mixed), (631 + 556) * unit, 1e-9);
  EXPECT_EQ(run(xyouts("!Mab").c_str()), "");
  EXPECT_EQ(run(xyouts("!0x").c_str()), "% XYOUTS: Invalid graphtext command: ...!0x\n");
  close();
  const std::string page = read_file(path("symbol.ps"));
  EXPECT_NE(
      page.find("/Symbol STDFONT\n(a) show\n%%IncludeResource: font Helvetica\n423.333 /Helvetica STDFONT\n(b)"),
      std::string::npos)
      << page;
  EXPECT_NE(page.find("(0x) show"), std::string::npos) << page;
}

// Unbalanced saves and fonts without metrics stop the text before it
// writes anything; balanced saves leave nothing on the stack.
TEST_F(PsTest, TextErrorsWriteNothing) {
  open("errors.ps");
  EXPECT_EQ(code_of(xyouts("!S!S!S!S!S!S!S!Sx").c_str()), JIX_M_PS_TOOMANYSAV);
  EXPECT_EQ(code_of(xyouts("!R").c_str()), JIX_M_PS_RWITHOUTS);
  EXPECT_NE(jixtest::captured().find("Restore command has no matching previous save: ...!R"), std::string::npos);
  run("device, set_font='No-Such-Font'");
  EXPECT_EQ(code_of(xyouts("x").c_str()), JIX_M_PS_NOSUCHAFM);
  EXPECT_NE(jixtest::captured().find("Unable to find PostScript font metric file: No-Such-Font."),
            std::string::npos);
  run("device, /helvetica");
  run(xyouts("!Sab!Rc!S!Ude").c_str());
  close();
  const std::vector<std::string> t = page_tokens("errors.ps");
  EXPECT_EQ(std::count(t.begin(), t.end(), "gsave"), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "grestore"), 1);
  const std::string page = read_file(path("errors.ps"));
  EXPECT_NE(page.find("CP\n(ab) show M\n(c) show CP"), std::string::npos) << page;
  EXPECT_NE(page.find("(de) show pop pop grestore"), std::string::npos) << page;
}

// A long text goes on over several lines of the file as one string.
TEST_F(PsTest, LongTextIsOneString) {
  open("long.ps");
  std::string text;
  for (int i = 0; i < 60; i++) {
    text += 'w';
    text += std::to_string(i % 10);
    text += '\351';
  }
  run(("device, font_size=2 & " + xyouts(text)).c_str());
  close();
  for (const std::string &line : lines_of(read_file(path("long.ps")))) EXPECT_LE(line.size(), 256u);
  std::string plain;
  for (int i = 0; i < 60; i++) {
    plain += 'w';
    plain += std::to_string(i % 10);
    plain += "\303\230";
  }
  EXPECT_NE(shown_text(path("long.ps")).find(plain), std::string::npos);
}

// ---- Images and patterns ---------------------------------------------------

// The sample data of the n-th image of a file, decoded.
std::string image_data(const fs::path &file, int n = 0) {
  std::string out;
  EXPECT_EQ(shell(checker() + "a85 '" + file.string() + "' " + std::to_string(n), &out), 0) << out;
  return out.substr(0, out.find('\n'));
}

// Grey images: the packing of samples, the ASCII85 groups, the order and
// the size.
TEST_F(PsTest, GreyImageData) {
  open("grey.ps");
  run("tv, [0b, 80b, 160b]");                                               // 3 x 1 at 4 bits: 12 bits padded to 16
  run("device, bits_per_pixel=8 & tv, bytarr(4)");                          // one zero group
  run("tv, bindgen(3, 2) * 40b, 1000, 2000, /order, xsize=2000, /device");  // top down, 2000 x 1333
  run("tv, bytarr(10, 10) + 7b, xsize=2000, /device");
  close();
  const std::string page = read_file(path("grey.ps"));
  EXPECT_NE(page.find("3 1 4 [3 0 0 1 0 0]\ncurrentfile /ASCII85Decode filter image\n\"eY~>\ngrestore"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("4 1 8 [4 0 0 1 0 0]\ncurrentfile /ASCII85Decode filter image\nz~>\n"), std::string::npos)
      << page;
  EXPECT_NE(page.find("gsave 1000 2000 translate 2000 1333.33 scale 3 2 8 [3 0 0 -2 0 2]"), std::string::npos)
      << page;
  EXPECT_NE(page.find("2000 2000 scale 10 10 8 [10 0 0 10 0 0]"), std::string::npos) << page;
  EXPECT_EQ(image_data(path("grey.ps"), 0), "05a0");
  EXPECT_EQ(image_data(path("grey.ps"), 1), "00000000");
  EXPECT_EQ(image_data(path("grey.ps"), 2), "00285078a0c8");
  std::string sevens;
  for (int i = 0; i < 100; i++) sevens += "07";
  EXPECT_EQ(image_data(path("grey.ps"), 3), sevens);
  EXPECT_EQ(code_of("tv, bytarr(2, 2), 0, 0, 1"), JIX_M_BADARGVAL);
  EXPECT_NE(jixtest::captured().find("CHANNEL (use TRUE instead)"), std::string::npos);
}

// A colour table loaded for a test, the grey ramp again at its end.
struct RampColourTable {
  RampColourTable() { JIX_ExecuteStr("tvlct, bindgen(256), 255b - bindgen(256), bindgen(256) / 2b"); }
  ~RampColourTable() { JIX_ExecuteStr("tvlct, bindgen(256), bindgen(256), bindgen(256)"); }
};

// Indexed colour: the colour table in the file, packed by the sample depth.
TEST_F(PsTest, ColourTableImages) {
  const RampColourTable table;
  open("table.ps", ", /color, bits_per_pixel=8");
  run("tv, bindgen(5)");
  run("device, bits_per_pixel=1 & tv, [0b, 255b, 0b]");
  run("device, bits_per_pixel=8, /cmyk & tv, [0b, 255b]");
  close();
  const std::string page = read_file(path("table.ps"));
  const size_t first = page.find("/COLORTAB <");
  ASSERT_NE(first, std::string::npos);
  const std::vector<std::string> t = tokens_of(page.substr(first + 11, page.find("> def", first) - first - 11));
  ASSERT_EQ(t.size(), 256u);
  for (int v : {0, 1, 128, 255}) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%02x%02x%02x", v, 255 - v, v / 2);
    EXPECT_EQ(t[static_cast<size_t>(v)], hex) << v;
  }
  EXPECT_NE(page.find("3 mul 3 getinterval } false 3 colorimage"), std::string::npos);
  // One bit: an entry packs eight indexes of one bit (0 or 128), each
  // becoming a triple of one-bit colours.
  const size_t second = page.find("/COLORTAB <", first + 1);
  ASSERT_NE(second, std::string::npos);
  const std::vector<std::string> t1 = tokens_of(page.substr(second + 11, page.find("> def", second) - second - 11));
  ASSERT_EQ(t1.size(), 256u);
  EXPECT_EQ(t1[0], "492492");     // index 0 eight times: red 0, green 1, blue 0
  EXPECT_EQ(t1[0xFF], "924924");  // index 128 eight times: red 1, green 0, blue 0
  EXPECT_EQ(t1[0x80], "892492");  // index 128, then index 0 seven times
  EXPECT_NE(page.find("8 1 1 [3 0 0 1 0 0]"), std::string::npos) << page;
  EXPECT_NE(page.find("4 mul 4 getinterval } false 4 colorimage"), std::string::npos);
}

// Images rendered by Ghostscript show the source's colours: grey, an
// indexed image through the colour table, and a true-colour image.
TEST_F(PsTest, ImagesRenderAsTheSource) {
  const int w = 4, h = 3, k = 10;  // 10 points per image pixel at 72 dpi
  const std::string size = ", /encapsulated, xsize=" + std::to_string(w * k) +
                           "/72., ysize=" + std::to_string(h * k) + "/72., /inches, bits_per_pixel=8";
  const RampColourTable table;
  // The expected colour of pixel value v: the grey value, the table's
  // entry v, or the table's entries of the three channels (v, 255 - v, v / 3).
  struct Case {
    const char *name, *device, *tv;
    int (*red)(int), (*green)(int), (*blue)(int);
  } cases[] = {
      {"grey.eps", "", "tv, img, /order", [](int v) { return v; }, [](int v) { return v; }, [](int v) { return v; }},
      {"indexed.eps", ", /color", "tv, img, /order", [](int v) { return v; }, [](int v) { return 255 - v; },
       [](int v) { return v / 2; }},
      {"true.eps", ", /color", "tv, [[[img]], [[255b - img]], [[img / 3b]]], true=3, /order",
       [](int v) { return v; }, [](int v) { return v; }, [](int v) { return v / 3 / 2; }},
  };
  run("img = bindgen(4, 3) * 20b + 10b");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    open(c.name, size + c.device);
    run(c.tv);
    close();
    std::string raw;
    for (int i = 0; i < w * h; i++)
      for (int x : {c.red(i * 20 + 10), c.green(i * 20 + 10), c.blue(i * 20 + 10)}) raw += static_cast<char>(x);
    const fs::path expected = path("expected.raw"), png = path("render.png");
    std::ofstream(expected, std::ios::binary) << raw;
    std::string out;
    ASSERT_EQ(ghostscript("-sDEVICE=png16m -r72 -g40x30 -o '" + png.string() + "'", path(c.name), &out), 0) << out;
    ASSERT_EQ(shell(checker() + "image '" + png.string() + "' '" + expected.string() + "' 4 3 10", &out), 0) << out;
    EXPECT_EQ(out, "ok\n");
  }
}

// At language level 2 a pattern fill becomes a tiling pattern; at level 1
// it is solid.
TEST_F(PsTest, PatternFills) {
  const char *fill =
      "polyfill, [0.1, 0.5, 0.5], [0.1, 0.1, 0.5], /normal, color=3, pattern=[[0b, 255b], [255b, 0b]]";
  open("level1.ps");
  run(fill);
  close();
  EXPECT_EQ(read_file(path("level1.ps")).find("JIXPattern"), std::string::npos);
  open("grey2.ps", ", language_level=2");
  run(fill);
  close();
  std::string page = read_file(path("grey2.ps"));
  EXPECT_NE(page.find("/DeviceGray setcolorspace\n<</PaintType 1 /PatternType 1 /TilingType 1 /BBox [0 0 2 2]\n"
                      "  /XStep 2 /YStep 2\n/J <\n0ff0\n> def\n  /PaintProc {\nbegin 2 2 4 matrix {J} image\n"
                      "    end}\n>> matrix makepattern /JIXPattern exch def\nJIXPattern setpattern\n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("F\n0.012 K"), std::string::npos) << page;
  open("rgb2.ps", ", language_level=2, /color");
  run(fill);
  close();
  page = read_file(path("rgb2.ps"));
  EXPECT_NE(page.find("/RPATTERN <\n00ffff00\n> def\n/GPATTERN <"), std::string::npos) << page;
  EXPECT_NE(page.find("{RPATTERN} {GPATTERN} {BPATTERN} true 3 colorimage"), std::string::npos) << page;
  open("cmyk2.ps", ", /cmyk, /color");
  run(fill);
  close();
  page = read_file(path("cmyk2.ps"));
  EXPECT_NE(page.find("/KPATTERN <\nff0000ff\n> def"), std::string::npos) << page;
  EXPECT_NE(page.find("{CPATTERN} {MPATTERN} {YPATTERN} {KPATTERN} true 4 colorimage"), std::string::npos) << page;
}

// A prolog of another version is refused before any of it reaches the file.
// The distribution folder is read at start-up: the test runs in a process
// of its own.
class PsPrologTest : public ::testing::Test {
 protected:
  fs::path dist_ = fs::temp_directory_path() / ("gr_ps_prolog_" + std::to_string(getpid()));
  void TearDown() override {
    if (!jixtest::running_alone()) return;
    JIX_PSResetSession();
    fs::remove_all(dist_);
  }
};

TEST_F(PsPrologTest, VersionIsCheckedBeforeCopying) {
  JIX_TEST_IN_OWN_PROCESS();
  fs::create_directories(dist_ / "resource" / "fonts" / "ps");
  std::ofstream(dist_ / "resource" / "fonts" / "ps" / "prolog.ps") << "/ONE { } def\n%v 4\n/TWO { } def\n";
  setenv("JIX_DIR", dist_.c_str(), 1);
  JIX_HOST_INIT init{JIX_INIT_QUIET, 0, nullptr, nullptr};
  ASSERT_TRUE(JIX_Initialize(&init));
  JIX_ToutPush(jixtest::capture);
  JIX_ExecuteStr("set_plot, 'ps'");
  const std::string file = (dist_ / "bad.ps").string();
  JIX_ExecuteStr(("device, filename='" + file + "'").c_str());
  JIX_MessageResetSysvErrorState();
  JIX_ExecuteStr("plots, [0, 1], [0, 1], /normal");
  EXPECT_EQ(jix::error_state_code(), JIX_M_PS_BADPROLOG);
  EXPECT_NE(jixtest::captured().find("PostScript Prolog file version mismatch."), std::string::npos);
  JIX_PoutFilePos(&jix::ps_state().out);
  std::string text = read_file(file);
  EXPECT_NE(text.find("%%BeginProlog\nsave\n"), std::string::npos);
  EXPECT_EQ(text.find("ONE"), std::string::npos);
  EXPECT_EQ(text.find("%v"), std::string::npos);
}

}  // namespace
