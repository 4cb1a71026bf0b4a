// The METAFILE device seen through the files it writes: the header and the
// reference screen, polylines with their last pixel, pens by colour and
// width, dashes carried across calls, fills, images, text, erase, the
// DEVICE keywords, fonts by name, and the picture as an outside reader
// (emf2svg) converts it. Every file is checked record by record by
// gr_wmf_dump.py.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dgdevices/metafile/gr_wmf.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/files.hpp"
#include "support/statements.hpp"

namespace fs = std::filesystem;

namespace {

using jixtest::lines_of;
using jixtest::read_file;
using jixtest::shell;

uint32_t u32(const std::string &b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The records of a metafile's bytes after the header: type and bytes.
std::vector<std::pair<uint32_t, std::string>> records(const std::string &b) {
  std::vector<std::pair<uint32_t, std::string>> out;
  for (size_t at = u32(b, 4); at + 8 <= b.size();) {
    const uint32_t size = u32(b, at + 4);
    if (size < 8) break;
    out.emplace_back(u32(b, at), b.substr(at, size));
    at += size;
  }
  return out;
}

class MetafileTest : public jixtest::StatementTest {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("gr_wmf_test_" + std::to_string(getpid()));
  void SetUp() override {
    fs::create_directories(dir_);
    StatementTest::SetUp();
    run("set_plot, 'metafile'");
    jix::metafile_reset();
    jix::metafile_state().file_name = path("out.emf").string();
  }
  void TearDown() override {
    jix::metafile_reset();
    fs::remove_all(dir_);
  }
  static std::string run(const std::string &statement) { return StatementTest::run(statement.c_str()); }
  static JIX_METAFILE_STATE &mf() { return jix::metafile_state(); }
  static JIX_DEVICE &dev() { return jix::metafile_device(); }
  fs::path path(const char *name) const { return dir_ / name; }
  static void draw(int x0, int y0, int x1, int y1, JIX_LONG color = 0, float thick = 1, JIX_LONG style = 0) {
    jixtest::draw_vector(JIX_METAFILEDraw, x0, y0, x1, y1, color, thick, style);
  }
  // The dumper's lines for a file; the test fails when the dumper refuses it.
  std::vector<std::string> dump(const fs::path &file) const {
    std::string out;
    const int rc = shell(
        std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/gr_wmf_dump.py '" + file.string() + "'",
        &out);
    EXPECT_EQ(rc, 0) << out;
    return lines_of(out);
  }
  // Closes the metafile and returns its records' lines without the header
  // and the end record.
  std::vector<std::string> closed_records() {
    jix::metafile_close();
    std::vector<std::string> l = dump(path("out.emf"));
    if (l.size() < 2) return {};
    return std::vector<std::string>(l.begin() + 1, l.end() - 1);
  }
};

using Lines = std::vector<std::string>;

TEST_F(MetafileTest, ReferenceScreenGivesSizesAndHeader) {
  EXPECT_EQ(dev().x_size, 657);
  EXPECT_EQ(dev().y_size, 469);
  EXPECT_EQ(dev().x_vsize, 657);
  EXPECT_FLOAT_EQ(dev().x_px_cm, 1920.0f / 508.0f * 10.0f);
  EXPECT_FLOAT_EQ(dev().aspect, 17.78f / 12.7f);
  EXPECT_EQ(dev().n_colors, 256);
  EXPECT_EQ(dev().flags, 0x40234);
  EXPECT_GT(dev().x_ch_size, 0);
  EXPECT_GT(dev().y_ch_size, 0);
  draw(0, 0, 10, 0);
  jix::metafile_close();
  const Lines l = dump(path("out.emf"));
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0],
            "HEADER bounds=0,0,656,468 frame=0,0,17780,12700 device=1920,1080 mm=508,286 um=508000,286000 "
            "description=Talwen, Inc., JIX|Metafile Graphic");
  EXPECT_EQ(l.back(), "EOF");
  EXPECT_FALSE(mf().dc.is_open());
}

// Vectors through the draw slot, then what the metafile holds.
struct VectorCase {
  const char *name;
  std::vector<std::vector<int>> vectors;  // x0, y0, x1, y1 [, colour]
  Lines expected;
};

TEST_F(MetafileTest, VectorsBecomePolylinesWithTheirLastPixel) {
  const VectorCase cases[] = {
      {"two joined vectors: one polyline of three points and the last pixel",
       {{0, 0, 10, 0}, {10, 0, 10, 10}},
       {"SELECTOBJECT stock7", "POLYLINE 0,468 10,468 10,458", "SETPIXELV 10,458 000000", "SELECTOBJECT stock7"}},
      {"a closed square: no extra pixel",
       {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}},
       {"SELECTOBJECT stock7", "POLYLINE 0,468 10,468 10,458 0,458 0,468", "SELECTOBJECT stock7"}},
      {"a vector that ends where the polyline ends continues it from its end",
       {{0, 0, 5, 0}, {9, 4, 5, 0}},
       {"SELECTOBJECT stock7", "POLYLINE 0,468 5,468 9,464", "SETPIXELV 9,464 000000", "SELECTOBJECT stock7"}},
      {"a vector elsewhere starts a new polyline",
       {{0, 0, 5, 0}, {20, 20, 30, 20}},
       {"SELECTOBJECT stock7", "POLYLINE 0,468 5,468", "SETPIXELV 5,468 000000", "SELECTOBJECT stock7",
        "SELECTOBJECT stock7", "POLYLINE 20,448 30,448", "SETPIXELV 30,448 000000", "SELECTOBJECT stock7"}},
      {"a point is one pixel in the pen's colour; again at the polyline's end it adds nothing",
       {{3, 3, 3, 3}, {0, 0, 4, 0}, {4, 0, 4, 0}},
       {"SELECTOBJECT stock7", "SETPIXELV 3,465 000000", "SELECTOBJECT stock7", "SELECTOBJECT stock7",
        "POLYLINE 0,468 4,468", "SETPIXELV 4,468 000000", "SELECTOBJECT stock7"}},
      {"a new colour draws what is pending and replaces the pen",
       {{0, 0, 5, 0, 0}, {5, 0, 9, 0, 200}, {9, 0, 9, 9, 0}},
       {"SELECTOBJECT stock7", "POLYLINE 0,468 5,468", "SETPIXELV 5,468 000000", "SELECTOBJECT stock7",
        "CREATEPEN 1 style=0 width=1 c8c8c8", "SELECTOBJECT 1", "POLYLINE 5,468 9,468", "SETPIXELV 9,468 c8c8c8",
        "SELECTOBJECT stock7", "DELETEOBJECT 1", "CREATEPEN 1 style=0 width=1 000000", "SELECTOBJECT 1",
        "POLYLINE 9,468 9,459", "SETPIXELV 9,459 000000", "SELECTOBJECT stock7"}},
  };
  for (const VectorCase &c : cases) {
    SCOPED_TRACE(c.name);
    jix::metafile_reset();
    mf().file_name = path("out.emf").string();
    for (const std::vector<int> &v : c.vectors) draw(v[0], v[1], v[2], v[3], v.size() > 4 ? v[4] : 0);
    EXPECT_EQ(closed_records(), c.expected);
  }
}

TEST_F(MetafileTest, PenWidthIsRoundedAndKeptInOneToOneHundred) {
  const struct {
    float thick;
    int width;
  } cases[] = {{0.2f, 1}, {1.4f, 1}, {1.5f, 2}, {-3.0f, 1}, {250.0f, 100}, {99.6f, 100}, {NAN, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.thick);
    jix::metafile_reset();
    mf().file_name = path("out.emf").string();
    draw(0, 0, 10, 0, 5, c.thick);
    const Lines l = closed_records();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l[0], "CREATEPEN 1 style=0 width=" + std::to_string(c.width) + " 050505");
  }
  // The pen stays while colour and width stay, across polylines.
  jix::metafile_reset();
  mf().file_name = path("out.emf").string();
  draw(0, 0, 10, 0, 5, 3);
  draw(20, 0, 30, 0, 5, 3.2f);
  const Lines l = closed_records();
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string &s) { return s.rfind("CREATEPEN", 0) == 0; }), 1);
}

TEST_F(MetafileTest, DashesCarryOverAcrossSegmentsAndCalls) {
  // Line style 2 is 14 drawn, 14 skipped: a 20-pixel vector draws 14 and
  // skips 6, and the next dashed segment begins with the 8 left to skip.
  draw(0, 0, 20, 0, 0, 1, 2);
  JIX_METAFILEEmpty();
  draw(0, 10, 20, 10, 0, 1, 2);
  EXPECT_EQ(closed_records(), (Lines{"SELECTOBJECT stock7", "MOVETOEX 0,468", "LINETO 14,468", "MOVETOEX 20,468",
                                     "SELECTOBJECT stock7", "SELECTOBJECT stock7", "MOVETOEX 0,458",
                                     "MOVETOEX 8,458", "LINETO 20,458", "SELECTOBJECT stock7"}));
  EXPECT_EQ(mf().dash[2].element, 0);
  EXPECT_DOUBLE_EQ(mf().dash[2].left, 2.0);

  // A diagonal: the steps end at their points rounded, style 1 is 2 and 8.
  jix::metafile_reset();
  mf().file_name = path("out.emf").string();
  draw(0, 0, 6, 8, 0, 1, 1);  // length 10
  EXPECT_EQ(closed_records(), (Lines{"SELECTOBJECT stock7", "MOVETOEX 0,468", "LINETO 1,466", "MOVETOEX 6,460",
                                     "SELECTOBJECT stock7"}));

  // A change of line style draws the pending points in the old style first;
  // styles outside 0 .. 5 count as the nearest.
  jix::metafile_reset();
  mf().file_name = path("out.emf").string();
  draw(0, 0, 4, 0, 0, 1, 0);
  draw(4, 0, 8, 0, 0, 1, 9);
  EXPECT_EQ(closed_records(),
            (Lines{"SELECTOBJECT stock7", "POLYLINE 0,468 4,468", "SETPIXELV 4,468 000000", "SELECTOBJECT stock7",
                   "SELECTOBJECT stock7", "MOVETOEX 4,468", "LINETO 8,468", "SELECTOBJECT stock7"}));
  EXPECT_EQ(mf().linestyle, 5);
}

TEST_F(MetafileTest, PendingPointsAreDrawnEvery256) {
  for (int i = 0; i < 300; i++) draw(i, 0, i + 1, 0);
  const Lines l = closed_records();
  std::vector<size_t> counts;
  for (const std::string &s : l)
    if (s.rfind("POLYLINE", 0) == 0) counts.push_back(static_cast<size_t>(std::count(s.begin(), s.end(), ' ')));
  EXPECT_EQ(counts, (std::vector<size_t>{256, 46}));
}

TEST_F(MetafileTest, PolygonsFillWithSolidAndPatternBrushes) {
  int x[] = {0, 10, 10};
  int y[] = {0, 0, 10};
  JIX_GR_ATTR attr{};
  attr.color = 7;
  JIX_GR_POLY_ATTR poly{};
  poly.attr = &attr;
  JIX_METAFILEPolyfill(x, y, 3, &poly);
  UCHAR pattern[6] = {1, 2, 3, 4, 5, 6};
  poly.style = JIX_GR_FILL_PATTERN;
  poly.fill.pattern = pattern;
  poly.geom.size.width = 3;
  poly.geom.size.height = 2;
  JIX_METAFILEPolyfill(x, y, 3, &poly);
  const Lines l = closed_records();
  EXPECT_EQ(l, (Lines{"CREATEPEN 1 style=5 width=1 000000", "SELECTOBJECT 1", "CREATEBRUSHINDIRECT 2 style=0 070707",
                      "SELECTOBJECT 2", "POLYGON 0,468 10,468 10,458", "SELECTOBJECT stock7", "SELECTOBJECT stock0",
                      "DELETEOBJECT 2", "DELETEOBJECT 1", "CREATEPEN 1 style=5 width=1 000000", "SELECTOBJECT 1",
                      "CREATEDIBPATTERNBRUSHPT 2 3x2 bits=8", "SELECTOBJECT 2", "POLYGON 0,468 10,468 10,458",
                      "SELECTOBJECT stock7", "SELECTOBJECT stock0", "DELETEOBJECT 2", "DELETEOBJECT 1"}));
  // The pattern's rows, padded to 4 bytes, after the grey palette.
  const std::string b = read_file(path("out.emf"));
  for (const auto &[type, r] : records(b)) {
    if (type != jix::emf::kCreateDIBPatternBrushPt) continue;
    EXPECT_EQ(r.substr(u32(r, 24), 8), std::string("\1\2\3\0\4\5\6\0", 8));
    EXPECT_EQ(r.substr(u32(r, 16) + 40 + 4 * 200, 4), std::string("\xc8\xc8\xc8\0", 4));
  }
  // A polygon of one point cannot be drawn: its objects are still released.
  mf().file_name = path("bad.emf").string();
  const size_t objects = jix::emf::object_count();
  poly.style = JIX_GR_FILL_SOLID;
  bool raised = false;
  try {
    JIX_METAFILEPolyfill(x, y, 1, &poly);
  } catch (...) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(jix::emf::object_count(), objects);
}

TEST_F(MetafileTest, ImagesBecomeBitmapsInDataOrder) {
  // 8-bit, rows bottom up, the colour table as palette.
  UCHAR grey[6] = {10, 20, 30, 40, 50, 60};
  JIX_GR_TV_ATTR tv{};
  tv.pixel_stride = 1;
  tv.line_stride = 3;
  JIX_METAFILEPixels(grey, 5, 7, 3, 2, 1, &tv);
  // True colour, pixel-interleaved, rows top down, drawn at 6 x 4.
  UCHAR rgb[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3};
  JIX_GR_TV_ATTR tc{};
  tc.true_ = 1;
  tc.pixel_stride = 3;
  tc.line_stride = 6;
  tc.order = 1;
  tc.xsize_given = tc.ysize_given = 1;
  tc.xsize = 6;
  tc.ysize = 4;
  JIX_METAFILEPixels(rgb, 0, 0, 2, 2, 1, &tc);
  EXPECT_EQ(closed_records(),
            (Lines{"STRETCHDIBITS 5,460 3x2 from 3x2 bits=8", "STRETCHDIBITS 0,465 6x4 from 2x-2 bits=24"}));
  const std::string b = read_file(path("out.emf"));
  std::vector<std::string> bits;
  for (const auto &[type, r] : records(b))
    if (type == jix::emf::kStretchDIBits) bits.push_back(r.substr(u32(r, 56), u32(r, 60)));
  ASSERT_EQ(bits.size(), 2u);
  EXPECT_EQ(bits[0], std::string("\x0a\x14\x1e\0\x28\x32\x3c\0", 8));
  EXPECT_EQ(bits[1], std::string("\0\0\xff\0\xff\0\0\0"
                                 "\xff\0\0\3\2\1\0\0",
                                 16));
}

// An image's edges are worked out in 64 bits: a place and a size whose top
// edge (Y_SIZE - y - height) or far corner leaves the file's 32-bit
// coordinates is refused with -632 and writes nothing; one far off the
// picture but within them is written as given.
TEST_F(MetafileTest, ImagesWhoseEdgesLeaveTheFilesCoordinatesAreRefused) {
  UCHAR grey[4] = {1, 2, 3, 4};
  struct Case {
    const char *what;
    int x, y;
    JIX_LONG xsize, ysize;  // 0: the image's own
  } cases[] = {
      {"top edge below the range", 65536, 1509380393, 0, 1622669476},
      {"top edge above the range", 0, INT32_MIN, 0, 0},
      {"right edge past the range", 2147483000, 0, 1000, 0},
      {"bottom edge past the range", 0, -2147483600, 0, 1000},
  };
  for (const Case &c : cases) {
    JIX_GR_TV_ATTR tv{};
    tv.pixel_stride = 1;
    tv.line_stride = 2;
    tv.xsize_given = c.xsize != 0;
    tv.xsize = c.xsize;
    tv.ysize_given = c.ysize != 0;
    tv.ysize = c.ysize;
    EXPECT_EQ(jixtest::raised_code([&] { JIX_METAFILEPixels(grey, c.x, c.y, 2, 2, 1, &tv); }), JIX_M_WIN_TVERR)
        << c.what;
  }
  JIX_GR_TV_ATTR tv{};
  tv.pixel_stride = 1;
  tv.line_stride = 2;
  JIX_METAFILEPixels(grey, -2000000000, 2000000000, 2, 2, 1, &tv);
  EXPECT_EQ(closed_records(), Lines{"STRETCHDIBITS -2000000000,-1999999533 2x2 from 2x2 bits=8"});
}

TEST_F(MetafileTest, EraseFillsThePictureInTheBackground) {
  JIX_GR_ATTR attr{};
  attr.color = 255;
  JIX_METAFILEErase(&attr);
  EXPECT_EQ(closed_records(), (Lines{"SETBKCOLOR ffffff", "CREATEBRUSHINDIRECT 1 style=0 ffffff", "SELECTOBJECT 1",
                                     "SELECTOBJECT stock8", "RECTANGLE 0,0,658,470", "SELECTOBJECT stock7",
                                     "SELECTOBJECT stock0", "DELETEOBJECT 1"}));
}

TEST_F(MetafileTest, ColourTableAndTrueColour) {
  run("tvlct, [255, 0], [0, 128], [0, 64], 10");
  draw(0, 0, 5, 0, 10);
  draw(0, 5, 5, 5, 11);
  draw(0, 9, 5, 9, 300);  // beyond the table: its last entry
  run("device, /true_color");
  EXPECT_EQ(dev().n_colors, 16777216);
  draw(0, 20, 5, 20, 0x123456);
  const Lines l = closed_records();
  Lines pens;
  for (const std::string &s : l)
    if (s.rfind("CREATEPEN", 0) == 0) pens.push_back(s.substr(s.size() - 6));
  // A true colour is the value itself.
  EXPECT_EQ(pens, (Lines{"0000ff", "408000", "ffffff", "123456"}));
}

TEST_F(MetafileTest, TrueColourStaysUntilChanged) {
  run("device, /true_color");
  run("device");
  run("device, filename='" + path("x.emf").string() + "'");
  EXPECT_EQ(mf().true_color, 1);
  EXPECT_EQ(dev().n_colors, 16777216);
  run("device, index_color=1");
  EXPECT_EQ(mf().true_color, 1);
  run("device, true_color=0");
  EXPECT_EQ(mf().true_color, 0);
  EXPECT_EQ(dev().n_colors, 256);
}

TEST_F(MetafileTest, TextInTheDeviceFont) {
  JIX_GR_POINT at{};
  at.i.x = 100;
  at.i.y = 200;
  JIX_GR_ATTR attr{};
  attr.color = 0;
  JIX_GR_TEXT_ATTR ta{};
  ta.alignment = 0.5f;
  char text[] = "Hello";
  const int w = JIX_METAFILEText(&at, &attr, &ta, text);
  EXPECT_GT(w, 20);
  const Lines l = closed_records();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "EXTCREATEFONTINDIRECTW 1 height=-13 weight=400 italic=0 face=" + mf().face_name);
  EXPECT_EQ(l[1], "SELECTOBJECT 1");
  EXPECT_EQ(l[2], "SETTEXTALIGN 24");
  EXPECT_EQ(l[3], "SETTEXTCOLOR 000000");
  // Centred: the start is half the width to the left; the advances add up
  // to the width.
  const std::string start = "EXTTEXTOUTW " + std::to_string(static_cast<int>(100 - 0.5 * w)) + ",268 'Hello' dx=";
  ASSERT_EQ(l[4].rfind(start, 0), 0u) << l[4];
  int sum = 0;
  std::istringstream dx(l[4].substr(start.size()));
  for (std::string v; std::getline(dx, v, ',');) sum += std::stoi(v);
  EXPECT_EQ(sum, w);
  EXPECT_EQ(l[5], "SELECTOBJECT stock13");

  // FreeType through another library measures the same face alike.
  std::string out;
  ASSERT_EQ(shell("fc-match -f '%{file}' '" + mf().face_name + "'", &out), 0) << out;
  std::string measured;
  ASSERT_EQ(shell("/usr/bin/python3 -c \"from PIL import ImageFont; "
                  "print(round(ImageFont.truetype('" +
                      out + "', 13).getlength('Hello')))\"",
                  &measured),
            0)
      << measured;
  EXPECT_NEAR(std::stoi(measured), w, 1);
}

TEST_F(MetafileTest, FontsByName) {
  const std::string face = mf().face_name;
  EXPECT_FALSE(face.empty());
  run("device, font='DejaVu Serif*Bold*Italic*20'");
  EXPECT_EQ(mf().face_name, "DejaVu Serif");
  ASSERT_TRUE(mf().font);
  EXPECT_EQ(mf().font->height, 20);
  EXPECT_EQ(mf().font->weight, 700);
  EXPECT_EQ(mf().font->italic, 1);
  EXPECT_EQ(dev().y_ch_size, mf().font->char_height);
  EXPECT_GT(dev().y_ch_size, 20);
  // A font that does not exist is reported and the current one stays.
  const std::string msg = run("device, font='No Such Face*12'");
  EXPECT_NE(msg.find("Requested font does not exist: No Such Face*12."), std::string::npos) << msg;
  EXPECT_EQ(mf().face_name, "DejaVu Serif");
  ASSERT_TRUE(mf().font);
  EXPECT_EQ(mf().font->height, 20);
  // A modifier the font names do not have is refused and the current font
  // stays.
  const std::string mod = run("device, set_font='DejaVu Sans*Wobbly*14'");
  EXPECT_NE(mod.find("invalid font modifier"), std::string::npos) << mod;
  EXPECT_EQ(mf().face_name, "DejaVu Serif");
  run("device, set_font='DejaVu Sans*14'");
  EXPECT_EQ(mf().face_name, "DejaVu Sans");
  EXPECT_EQ(mf().font->height, 14);
  run("device, get_current_font=f");
  EXPECT_EQ(run("print, f"), "DejaVu Sans\n");
  // Lists by pattern the faces fontconfig's own lister finds.
  std::string listed;
  ASSERT_EQ(shell("fc-list : family | /usr/bin/python3 -c \"import sys, fnmatch; "
                  "print(sorted({f for l in sys.stdin for f in l.strip().split(',') "
                  "if 'DejaVu S' in f and f.lower() != 'marlett'}, key=str.lower))\"",
                  &listed),
            0)
      << listed;
  // The part before the '*' is looked for in the face names, case counting.
  run("device, font='DejaVu S*', get_fontnames=names, get_fontnum=n");
  EXPECT_EQ(run("print, '[' + strjoin(\"'\" + names + \"'\", ', ') + ']'"), listed);
  EXPECT_EQ(run("print, n eq n_elements(names)"), "   1\n");
  run("device, font='no such*', get_fontnames=names, get_fontnum=n");
  EXPECT_EQ(run("print, n, '<' + names + '>'"), "           0<>\n");
  // TrueType names go to the TrueType engine, which knows the font map's
  // names and refuses others.
  const std::string tt = run("device, font='No Such TrueType', /tt_font");
  EXPECT_NE(tt.find("Requested font does not exist: No Such TrueType."), std::string::npos) << tt;
  EXPECT_TRUE(mf().tt_font_name.empty());
  EXPECT_EQ(run("device, font='Helvetica', /tt_font"), "");
  EXPECT_EQ(mf().tt_font_name, "Helvetica");
}

TEST_F(MetafileTest, SizesReopenTheMetafile) {
  draw(0, 0, 10, 0);
  run("device, xsize=10");
  // A new metafile at 10 cm is open at once; nothing pending went into it.
  EXPECT_TRUE(mf().dc.is_open());
  EXPECT_TRUE(mf().pending.empty());
  EXPECT_EQ(dev().x_size, 370);
  EXPECT_EQ(dev().y_size, 469);
  EXPECT_FLOAT_EQ(dev().aspect, 10.0f / 12.7f);
  run("device, /close_file");
  const Lines l = dump(path("out.emf"));
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].substr(0, 46), "HEADER bounds=0,0,369,468 frame=0,0,10000,1270");
  run("device, /inches, xsize=2, ysize=1");
  EXPECT_EQ(dev().x_size, static_cast<JIX_LONG>(37 * (2 * 2.54f)));
  EXPECT_EQ(dev().y_size, static_cast<JIX_LONG>(37 * 2.54f));
  for (const char *bad : {"device, xsize=0", "device, ysize=-1"}) {
    const std::string m = run(bad);
    EXPECT_NE(m.find("value. Values must be greater than 0."), std::string::npos) << m;
  }
  // SET_CHARACTER_SIZE holds after the sizes of the same call.
  run("device, xsize=12, set_character_size=[9, 15]");
  EXPECT_EQ(dev().x_ch_size, 9);
  EXPECT_EQ(dev().y_ch_size, 15);
}

// A size whose frame (in hundredths of a millimetre) the header cannot hold
// is refused with -124, one of no pixel with the size message, and the
// picture keeps its size: !D.X_SIZE wrapped to -2147483648 and the header
// was malformed.
TEST_F(MetafileTest, SizesPastTheHeaderAreRefused) {
  struct Case {
    const char *keywords;
    int code;
  } cases[] = {
      {"xsize=1e30", JIX_M_KEYWORD_BADVAL},         {"ysize=3e6", JIX_M_KEYWORD_BADVAL},
      {"xsize=1e6, /inches", JIX_M_KEYWORD_BADVAL}, {"xsize=!values.f_nan", JIX_M_GR1_MF_BADXSIZE},
      {"ysize=1e-3", JIX_M_GR1_MF_BADYSIZE},        {"xsize=-!values.f_infinity", JIX_M_GR1_MF_BADXSIZE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(code_of(("device, " + std::string(c.keywords)).c_str()), c.code) << c.keywords;
    EXPECT_EQ(dev().x_size, 657);
    EXPECT_EQ(dev().y_size, 469);
  }
  draw(0, 0, 10, 0);
  jix::metafile_close();
  const Lines l = dump(path("out.emf"));
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0].substr(0, 48), "HEADER bounds=0,0,656,468 frame=0,0,17780,12700 ");
}

// Vectors and polygons far off the picture (unclipped, across four thousand
// million pixels, or ten thousand pictures out) are cut to a box around it:
// every point written, turned upside down, stays well within an int, the
// dumper reads every record and emf2svg converts the file.
TEST_F(MetafileTest, FarCoordinatesAreCutToABoxAroundThePicture) {
  run("plots, [-1e5, 1e5], [0.5, 0.5], /normal, /noclip");
  run("plots, [0.5, 0.5], [-1e5, 1e5], /normal, /noclip");
  run("polyfill, [0.5, 1e4, -1e4], [0.3, 1e4, 1e4], /normal");
  jix::metafile_close();
  int points = 0;
  for (const std::string &line : dump(path("out.emf"))) {
    if (line.rfind("POLYLINE ", 0) != 0 && line.rfind("POLYGON ", 0) != 0) continue;
    std::istringstream s(line.substr(line.find(' ') + 1));
    for (long long x, y; s >> x && s.ignore(1) && s >> y; points++) {
      EXPECT_LE(std::llabs(x), (1LL << 22) + 657) << line;
      EXPECT_LE(std::llabs(y), (1LL << 22) + 469) << line;
    }
  }
  EXPECT_GE(points, 7);
  std::string out;
  EXPECT_EQ(shell("emf2svg-conv -i '" + path("out.emf").string() + "' -o '" + path("out.svg").string() + "'", &out),
            0)
      << out;
}

TEST_F(MetafileTest, FilenameClosesTheOpenFile) {
  draw(0, 0, 10, 0);
  run("device, filename='" + path("second.emf").string() + "'");
  EXPECT_FALSE(mf().dc.is_open());
  EXPECT_EQ(dump(path("out.emf")).size(), 6u);
  draw(0, 0, 10, 0);
  run("device, /close_file");
  EXPECT_EQ(dump(path("second.emf")).size(), 6u);
  // A file that cannot be made.
  const std::string m =
      run("device, filename='" + path("no/such/dir.emf").string() + "' & plots, [0, 1], [0, 1], /device");
  EXPECT_NE(m.find("Error opening metafile: " + path("no/such/dir.emf").string()), std::string::npos) << m;
  // Erase without a metafile to draw in does nothing.
  EXPECT_EQ(run("erase"), "");
  EXPECT_FALSE(mf().dc.is_open());
  // A file whose writing fails is reported when it is closed, not taken
  // for written.
  run("device, filename='/dev/full' & plots, [0, 1], [0, 1], /device");
  const std::string c = run("device, /close_file");
  EXPECT_NE(c.find("Error closing metafile: /dev/full"), std::string::npos) << c;
  EXPECT_FALSE(mf().dc.is_open());
}

// A session that ends with the metafile open still writes it whole.
TEST_F(MetafileTest, ExitWritesTheOpenMetafile) {
  {
    std::ofstream f(path("exit.pro"));
    f << "set_plot, 'metafile'\ndevice, filename='exit.emf'\nplots, [0, 10], [0, 0], /device\nend\n";
  }
  std::string out;
  ASSERT_EQ(
      shell("cd '" + dir_.string() + "' && timeout 30 '" + JIX_TEST_PROGRAM + "' -quiet exit.pro </dev/null", &out),
      0)
      << out;
  const Lines l = dump(path("exit.emf"));
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[2], "POLYLINE 0,468 10,468");
}

TEST_F(MetafileTest, HelpOpensTheMetafileAndReports) {
  const std::string h = run("help, /device");
  EXPECT_TRUE(mf().dc.is_open());
  EXPECT_NE(h.find("    Filename : " + path("out.emf").string() + "\n"), std::string::npos) << h;
  EXPECT_NE(h.find("    Resolution: 96 dots per inch\n"), std::string::npos) << h;
  EXPECT_NE(h.find("    Current Font: " + mf().face_name + ",\tCurrent TrueType Font: <default>\n"),
            std::string::npos)
      << h;
  EXPECT_NE(h.find("    Size (X,Y): (17.78,12.7) cm., (7,5) in.\n"), std::string::npos) << h;
}

// A plot read by an outside converter: the SVG's shapes in their colours
// and places.
TEST_F(MetafileTest, OutsideReaderDrawsThePicture) {
  run("tvlct, [255, 0, 0], [0, 0, 255], [0, 255, 0], 1");
  run("erase, 0");
  run("plots, [10, 100, 100], [10, 10, 100], /device, color=1");
  run("polyfill, [200, 300, 300], [50, 50, 150], /device, color=2");
  run("xyouts, 300, 300, 'JIX', /device, font=0, color=3");
  run("tv, bindgen(3, 2) * 40b, 30, 40");
  jix::metafile_close();
  std::string out;
  const fs::path svg = path("out.svg");
  ASSERT_EQ(shell("emf2svg-conv -i '" + path("out.emf").string() + "' -o '" + svg.string() + "'", &out), 0) << out;
  ASSERT_EQ(shell(std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/gr_wmf_dump.py --svg '" +
                      svg.string() + "'",
                  &out),
            0)
      << out;
  const Lines l = lines_of(out);
  auto has = [&l](const std::string &s) { return std::find(l.begin(), l.end(), s) != l.end(); };
  // The picture's size is its inclusive bounds' extent.
  EXPECT_TRUE(has("size 656 468")) << out;
  EXPECT_TRUE(has("fill #000000 rect 0 0")) << out;
  EXPECT_TRUE(has("stroke #ff0000 line 10,458 100,458 100,368")) << out;
  EXPECT_TRUE(has("fill #0000ff polygon 200,418 300,418 300,318")) << out;
  EXPECT_TRUE(has("text #00ff00 300,168 JIX")) << out;
  // The image's first row of data is its bottom row.
  EXPECT_TRUE(has("image 30,427 3x2 top=120,160,200 bottom=0,40,80")) << out;
}

// An office program places the metafile on a page of its own: the parts keep
// their sizes and places relative to each other.
TEST_F(MetafileTest, OfficeImport) {
  if (shell("command -v soffice && command -v pdftoppm") != 0)
    FAIL() << "soffice or pdftoppm is not on PATH (scripts/setup.sh installs them)";
  run("erase, 255");
  run("polyfill, [60, 260, 260, 60], [50, 50, 300, 300], /device, color=0");
  run("plots, [360, 560], [400, 400], /device, color=0");
  jix::metafile_close();
  std::string out;
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && timeout 300 soffice -env:UserInstallation=file://" + dir_.string() +
                      "/profile --headless --convert-to pdf out.emf",
                  &out),
            0)
      << out;
  ASSERT_TRUE(fs::exists(path("out.pdf"))) << out;
  ASSERT_EQ(shell("pdftoppm -r 72 -gray '" + path("out.pdf").string() + "' '" + path("page").string() + "'", &out),
            0)
      << out;
  ASSERT_EQ(shell(std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/gr_wmf_dump.py --page '" +
                      path("page-1.pgm").string() + "'",
                  &out),
            0)
      << out;
  // The filled box (200 x 250 pixels) and, to its right and above it, the
  // line of 200 pixels.
  const Lines l = lines_of(out);
  ASSERT_EQ(l.size(), 2u) << out;
  int box[4], line[4];
  ASSERT_EQ(std::sscanf(l[0].c_str(), "box %d %d %d %d", &box[0], &box[1], &box[2], &box[3]), 4) << out;
  ASSERT_EQ(std::sscanf(l[1].c_str(), "box %d %d %d %d", &line[0], &line[1], &line[2], &line[3]), 4) << out;
  const double scale = (box[2] - box[0] + 1) / 200.0;  // page pixels per metafile pixel
  ASSERT_GT(scale, 0.2) << out;
  const double tolerance = 2.5;  // page pixels
  EXPECT_NEAR(box[3] - box[1] + 1, 250 * scale, tolerance) << out;
  EXPECT_LE(line[3] - line[1], 2) << out;
  EXPECT_NEAR(line[2] - line[0] + 1, 200 * scale, tolerance) << out;
  EXPECT_NEAR(line[0] - box[0], 300 * scale, tolerance) << out;
  EXPECT_NEAR(box[1] - line[1], 100 * scale, tolerance) << out;
}

}  // namespace
