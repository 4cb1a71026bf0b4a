// The CGM device seen through the metafiles it writes: element headers and
// parameters of the binary encoding (read back by an outside reader), the
// clear-text encoding against a golden file, NCAR records, partitioned
// parameter lists, cell arrays, colours, the DEVICE keywords and the picture
// against the Z device, drawn by our reader and by an office suite's import.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dgdevices/plotter/gr_cgm.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/call.hpp"
#include "support/device.hpp"
#include "support/files.hpp"
#include "support/statements.hpp"
#include "support/z_device.hpp"

namespace fs = std::filesystem;

namespace {

using jixtest::lines_of;
using jixtest::read_file;
using jixtest::shell;

std::string tool(const char *script) {
  return std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/" + script;
}

// The outside reader's view of a file: `mode` is list, ncar, records or text.
std::vector<std::string> read_back(const char *mode, const fs::path &file) {
  std::string out;
  const int rc = shell(tool("gr_cgm_read.py ") + mode + " '" + file.string() + "'", &out);
  EXPECT_EQ(rc, 0) << out;
  return lines_of(out);
}

// The lines of `all` from the first that starts with `from` on, `count` of them.
std::vector<std::string> slice(const std::vector<std::string> &all, const std::string &from, size_t count) {
  for (size_t i = 0; i < all.size(); i++)
    if (all[i].rfind(from, 0) == 0)
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i),
                                      all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + count)));
  return {};
}

uint16_t be16(const std::string &data, size_t at) {
  return static_cast<uint16_t>((static_cast<UCHAR>(data[at]) << 8) | static_cast<UCHAR>(data[at + 1]));
}

class CgmTest : public jixtest::StatementTest {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("gr_cgm_test_" + std::to_string(getpid()));
  void SetUp() override {
    fs::create_directories(dir_);
    StatementTest::SetUp();
    run("set_plot, 'cgm'");
    reset();
  }
  void TearDown() override {
    reset();
    fs::remove_all(dir_);
  }
  // The device as it starts: no file, binary encoding, no colour map.
  static void reset() {
    JIX_CGMCloseFile(1);
    JIX_CGM_STATE &s = jix::cgm_state();
    const UCHAR registered = s.exit_registered;
    s = jix::cgm_default_state();
    s.exit_registered = registered;
    JIX_DEVICE &d = jix::cgm_device();
    d.n_colors = d.table_size = 256;
    d.x_ch_size = 546;
    d.y_ch_size = 728;
  }
  static JIX_CGM_STATE &cgm() { return jix::cgm_state(); }
  fs::path path(const char *name) const { return dir_ / name; }
  void open(const char *name, const std::string &more = "") {
    run(("device, filename='" + path(name).string() + "'" + more).c_str());
  }
  static void close() { run("device, /close_file"); }
  static void draw(int x0, int y0, int x1, int y1, JIX_LONG color = 1, JIX_LONG style = 0, float thick = 0) {
    jixtest::draw_vector(JIX_CGMDraw, x0, y0, x1, y1, color, thick, style);
  }
  static int text(int x, int y, const char *s, float size = 1, float orientation = 0, float alignment = 0) {
    JIX_GR_POINT at{};
    at.i.x = x;
    at.i.y = y;
    JIX_GR_ATTR attr{};
    attr.color = 1;
    JIX_GR_TEXT_ATTR ta{};
    ta.size = size;
    ta.orientation = orientation;
    ta.alignment = alignment;
    std::string copy(s);
    return JIX_CGMText(&at, &attr, &ta, copy.data());
  }
  static void polygon(std::vector<int> x, std::vector<int> y, JIX_LONG color = 1) {
    JIX_GR_ATTR attr{};
    attr.color = color;
    JIX_GR_POLY_ATTR poly{};
    poly.attr = &attr;
    JIX_CGMPolyfill(x.data(), y.data(), static_cast<int>(x.size()), &poly);
  }
};

// ---- Binary elements ----------------------------------------------------

// The metafile and picture frame around a polyline of 8 points, with the
// long-form header of its 32 parameter bytes.
TEST_F(CgmTest, BinaryFrameAndLongLine) {
  open("line.cgm");
  for (int i = 0; i < 7; i++) draw(100 * i, 10 * i, 100 * (i + 1), 10 * (i + 1));
  close();
  const std::vector<std::string> expected = {
      "0 1 2: ''",
      "1 1 2: 1",
      "1 2 22: 'JIX Graphics Metafile'",
      "1 11 6: 1 -1 0",
      "1 9 1: 255",
      "0 3 2: ''",
      "2 7 3: 0 0 0",
      "0 4 0: ",
      "5 22 2: 1",
      "5 3 4: 1",
      "4 1 32: 0 0 100 10 200 20 300 30 400 40 500 50 600 60 700 70",
      "0 5 0: ",
      "0 2 0: ",
  };
  EXPECT_EQ(read_back("list", path("line.cgm")), expected);
  const std::string data = read_file(path("line.cgm"));
  const size_t at = data.find(std::string("\x40\x3F\x00\x20", 4));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(be16(data, at + 4), 0);  // first point
}

// Attributes are written when they change, each flushing the polyline
// pending; joined vectors continue from either end.
TEST_F(CgmTest, AttributesAndPolylineJoins) {
  open("attr.cgm");
  draw(0, 0, 10, 0);
  draw(10, 0, 10, 10);   // continues from the last point
  draw(20, 10, 10, 10);  // its second point is the last one
  draw(50, 50, 60, 60);  // a break
  draw(60, 60, 70, 60, 0);
  draw(70, 60, 80, 60, 0, 2, 3.5f);
  draw(-10, 40000, 5, 5, 0, 9, 3.5f);  // clamped; linestyle 9 counts as 0
  close();
  const std::vector<std::string> expected = {
      "5 3 4: 1",
      "4 1 16: 0 0 10 0 10 10 20 10",
      "4 1 8: 50 50 60 60",
      "5 4 1: 0",
      "4 1 8: 60 60 70 60",
      "5 2 2: 2",
      "5 3 4: 3.5",
      "4 1 8: 70 60 80 60",
      "5 2 2: 1",
      "4 1 8: 0 32767 5 5",
      "0 5 0: ",
  };
  EXPECT_EQ(slice(read_back("list", path("attr.cgm")), "5 3 4", 11), expected);
}

// A line width past the binary encoding's 16.16 fixed point is held to its
// largest (its whole part went into a 16-bit word from an int it did not
// fit); the clear-text encoding writes it whole.
TEST_F(CgmTest, LineWidthsPastTheFixedPointAreHeld) {
  open("wide.cgm");
  draw(0, 0, 10, 0, 0, 0, 1e30f);
  draw(20, 0, 30, 0, 0, 0, 70000.0f);
  close();
  EXPECT_EQ(slice(read_back("list", path("wide.cgm")), "5 3 4", 4),
            (std::vector<std::string>{"5 3 4: 32767", "4 1 8: 0 0 10 0", "5 3 4: 32767", "4 1 8: 20 0 30 0"}));
  run("device, /text");
  open("wide.txt");
  draw(0, 0, 10, 0, 0, 0, 1e30f);
  close();
  EXPECT_NE(read_file(path("wide.txt")).find("1000000015047466219876688855040.000000"), std::string::npos);
}

// 256 pending points are written as one polyline before the next.
TEST_F(CgmTest, PolylineOf256PointsIsFlushed) {
  open("long.cgm");
  for (int i = 0; i < 300; i++) draw(i, 0, i + 1, 0);
  close();
  std::vector<std::string> heads;
  for (const std::string &l : read_back("list", path("long.cgm")))
    if (l.rfind("4 1 ", 0) == 0) heads.push_back(l.substr(0, l.find(':')));
  EXPECT_EQ(heads, (std::vector<std::string>{"4 1 1024", "4 1 184"}));
}

// Text attributes and TEXT elements: 24 characters make 31 bytes and a pad,
// 300 characters the long string form; the width is n * 546 * size.
TEST_F(CgmTest, TextElements) {
  open("text.cgm");
  EXPECT_EQ(text(100, 200, "abcdefghijklmnopqrstuvwx", 1.5f, 90, 0.5f), static_cast<int>(24 * 546 * 1.5f));
  const std::string long_text(300, 'z');
  EXPECT_EQ(text(-5, 99999, long_text.c_str(), 1.5f, 90, 0.5f), 300 * 546 * 1.5);
  text(0, 0, "r", 1, 0, 1);
  close();
  const std::vector<std::string> got = read_back("list", path("text.cgm"));
  const std::vector<std::string> expected = {
      "5 15 2: 1092",
      "5 16 8: -1000 0 0 1000",
      "5 18 12: 2 0 0 0",
      "4 4 31: 100 200 1 'abcdefghijklmnopqrstuvwx'",
      "4 4 309: 0 32767 1 '" + long_text + "'",
      "5 15 2: 728",
      "5 16 8: 0 1000 1000 0",
      "5 18 12: 3 0 0 0",
      "4 4 8: 0 0 1 'r'",
  };
  EXPECT_EQ(slice(got, "5 15", 9), expected);
  const std::string data = read_file(path("text.cgm"));
  const size_t at = data.find("abcdefghijklmnopqrstuvwx");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(data[at + 24], '\0');                          // the pad byte
  EXPECT_EQ(be16(data, at + 25), 0x4000 | (4 << 5) | 31);  // the next TEXT
}

// A polygon's coordinates are clamped to the page like vector ends; a
// polygon of 10000 points is a partitioned list of 40000 bytes.
TEST_F(CgmTest, PolygonsClampAndPartition) {
  open("poly.cgm");
  polygon({-5, 40000, 70000}, {-70000, 100, 32768}, 0);
  std::vector<int> x, y;
  for (int i = 0; i < 10000; i++) {
    x.push_back(i);
    y.push_back(i % 7);
  }
  polygon(x, y);
  close();
  const std::vector<std::string> got = read_back("list", path("poly.cgm"));
  const std::vector<std::string> head = {"5 23 1: 0", "4 7 12: 0 0 32767 100 32767 32767", "5 23 1: 1"};
  EXPECT_EQ(slice(got, "5 23", 3), head);
  const std::vector<std::string> big = slice(got, "4 7 40000:", 1);
  ASSERT_EQ(big.size(), 1u);
  std::istringstream s(big[0].substr(11));
  std::vector<int> v;
  for (int t; s >> t;) v.push_back(t);
  ASSERT_EQ(v.size(), 20000u);
  for (int i = 0; i < 10000; i += 997) {
    EXPECT_EQ(v[static_cast<size_t>(2 * i)], i);
    EXPECT_EQ(v[static_cast<size_t>(2 * i + 1)], i % 7);
  }
  // The partition words: 32766 bytes with the continuation bit, then the rest.
  const std::string data = read_file(path("poly.cgm"));
  const size_t at = data.find(std::string("\x40\xFF\xFF\xFE", 4));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(be16(data, at + 4 + 32766), 40000 - 32766);
}

// A list of exactly two full partitions ends with a partition of 32766
// bytes, not with an empty one that would leave half the points behind.
TEST_F(CgmTest, ListOfWholePartitions) {
  open("whole.cgm");
  std::vector<int> x(16383, 7), y(16383, 9);  // 65532 = 2 * 32766 bytes
  polygon(x, y);
  close();
  const std::vector<std::string> got = read_back("list", path("whole.cgm"));
  const std::vector<std::string> big = slice(got, "4 7 65532:", 1);
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(slice(got, "0 5 0", 2), (std::vector<std::string>{"0 5 0: ", "0 2 0: "}));
  const std::string data = read_file(path("whole.cgm"));
  const size_t at = data.find(std::string("\x40\xFF\xFF\xFE", 4));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(be16(data, at + 4 + 32766), 32766);
}

// Cell arrays declare their own column count; odd rows end with a zero byte;
// ORDER 1 starts at the top.
TEST_F(CgmTest, CellArrays) {
  run("tvlct, indgen(256), indgen(256), indgen(256)");
  open("cells.cgm");
  UCHAR image[6] = {1, 2, 3, 4, 5, 6};
  JIX_GR_TV_ATTR tv{};
  tv.xsize_given = tv.ysize_given = 1;
  tv.xsize = 300;
  tv.ysize = 200;
  JIX_CGMPixels(image, 10, 20, 3, 2, 1, &tv);
  tv.order = 1;
  UCHAR even[4] = {7, 8, 9, 10};
  JIX_CGMPixels(even, 10, 20, 2, 2, 1, &tv);
  close();
  const std::vector<std::string> expected = {
      "4 9 28: 10 20 309 219 309 20 3 2 0 1 | 01020300 04050600",
      "4 9 24: 10 219 309 20 309 219 2 2 0 1 | 0708 090a",
  };
  EXPECT_EQ(slice(read_back("list", path("cells.cgm")), "4 9", 2), expected);
}

TEST_F(CgmTest, CellArrayPlacementIsChecked) {
  run("tvlct, indgen(256), indgen(256), indgen(256)");
  open("bad.cgm");
  UCHAR image[4] = {};
  JIX_GR_TV_ATTR tv{};
  struct Case {
    int x, y;
    JIX_LONG xsize, ysize;
    const char *what;
  };
  const Case cases[] = {
      {-1, 0, 2, 2, "X"}, {0, 32768, 2, 2, "Y"}, {32767, 0, 2, 2, "XSIZE"}, {0, 32000, 2, 800, "YSIZE"}};
  for (const Case &c : cases) {
    tv.xsize_given = tv.ysize_given = 1;
    tv.xsize = c.xsize;
    tv.ysize = c.ysize;
    JIX_MessageResetSysvErrorState();
    EXPECT_EQ(jixtest::raised_code([&] { JIX_CGMPixels(image, c.x, c.y, 2, 2, 1, &tv); }), JIX_M_BADARGVAL)
        << c.what;
    EXPECT_NE(std::string(jix::error_state().msg_text).find(std::string("Value of ") + c.what + " is"),
              std::string::npos)
        << c.what;
  }
}

// ---- Colours ------------------------------------------------------------

// Before any colour map, indexes of 2 and more become 1 with one warning;
// afterwards the table goes out and indexes stay.
TEST_F(CgmTest, ColourMapWarningAndTables) {
  open("colours.cgm");
  JIX_MessageResetSysvErrorState();
  draw(0, 0, 1, 1, 5);
  EXPECT_EQ(jix::error_state_code(), JIX_M_CGM_NOCOLORMAP);
  JIX_MessageResetSysvErrorState();
  draw(2, 2, 3, 3, 7);
  EXPECT_EQ(jix::error_state_code(), 0);
  run("tvlct, [10, 20], [30, 40], [50, 60], 3");
  draw(2, 2, 3, 3, 300);
  run("erase, 4");
  draw(0, 0, 1, 1, 1);
  close();
  const std::vector<std::string> got = read_back("list", path("colours.cgm"));
  EXPECT_EQ(slice(got, "4 1 ", 2), (std::vector<std::string>{"4 1 8: 0 0 1 1", "4 1 8: 2 2 3 3"}));
  EXPECT_EQ(slice(got, "5 34", 3),
            (std::vector<std::string>{"5 34 4: 3 10 30 50", "5 34 4: 4 20 40 60", "5 4 1: 255"}));
  // The next picture's background is entry 4, and it starts with the whole table.
  EXPECT_EQ(slice(got, "2 7", 1), std::vector<std::string>{"2 7 3: 0 0 0"});
  size_t pictures = 0, entries = 0;
  for (const std::string &l : got) {
    if (l.rfind("2 7 3:", 0) == 0 && ++pictures == 2) {
      EXPECT_EQ(l, "2 7 3: 20 40 60");
    }
    if (l.rfind("5 34 4:", 0) == 0) entries++;
  }
  EXPECT_EQ(pictures, 2u);
  EXPECT_EQ(entries, 2u + 256u);
}

// ---- Clear text ---------------------------------------------------------

// A small drawing in clear text, against the golden file, and read back.
TEST_F(CgmTest, ClearTextGolden) {
  open("clear.cgm", ", /text");
  run("plots, [0.1, 0.5, 0.9], [0.1, 0.9, 0.1], /normal, color=1, thick=2");
  run("plots, findgen(16) / 16, (findgen(16) mod 3) / 3, /normal, color=0");  // wraps at column 75
  run("xyouts, 0.5, 0.5, 'say \"hi\"', /normal, font=0, alignment=0.5, charsize=2");
  run("polyfill, [0.2, 0.3, 0.3], [0.2, 0.2, 0.3], /normal, color=0");
  run("tvlct, [255], [0], [0], 1");
  run("tv, bindgen(3, 2), 100, 100, xsize=300, ysize=200, /device");
  run("erase");
  close();
  const std::string got = read_file(path("clear.cgm"));
  const fs::path golden = fs::path(JIX_TEST_SOURCE_DIR) / "dgdevices/golden/cgm_clear_text.txt";
  if (std::getenv("JIX_REGENERATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, read_file(golden));
  const std::vector<std::string> elements = read_back("text", path("clear.cgm"));
  ASSERT_GE(elements.size(), 10u);
  EXPECT_EQ(elements[0], "BEGMF ''");
  EXPECT_EQ(elements[2], "MFDESC \"JIX Graphics Metafile\"");
  EXPECT_EQ(elements[3], "MFELEMLIST drawingplus");
  EXPECT_EQ(slice(elements, "TEXT ", 1), std::vector<std::string>{"TEXT 16384 16384 FINAL \"say \"\"hi\"\"\""});
  EXPECT_EQ(slice(elements, "TEXTALIGN", 1), std::vector<std::string>{"TEXTALIGN CTR BOTTOM 0 0"});
  EXPECT_EQ(slice(elements, "CELLARRAY", 1),
            std::vector<std::string>{"CELLARRAY 100 100 399 299 399 100 3 2 0 1 0 1 2 3 4 5"});
  EXPECT_EQ(elements.back(), "ENDMF");
}

// The width of a clear-text TEXT counts the prepared string, a doubled quote
// twice.
TEST_F(CgmTest, ClearTextWidthCountsDoubledQuotes) {
  open("width.cgm", ", /text");
  EXPECT_EQ(text(10, 20, "a\"b", 2), static_cast<int>(4 * 546 * 2.0f));
  close();
  EXPECT_EQ(slice(read_back("text", path("width.cgm")), "TEXT ", 1),
            std::vector<std::string>{"TEXT 10 20 FINAL \"a\"\"b\""});
}

// ---- NCAR records -------------------------------------------------------

// NCAR records hold the binary stream: a 2000-byte element runs on into the
// next record, and stripping the record headers gives the binary file again.
TEST_F(CgmTest, NcarRecords) {
  std::vector<int> x, y;
  for (int i = 0; i < 500; i++) {
    x.push_back(3 * i);
    y.push_back(i);
  }
  const auto drawing = [&] {
    draw(0, 0, 100, 100);
    polygon(x, y);
    run("erase");
    draw(5, 5, 6, 6);
    for (int i = 0; i < 200; i++) draw(10 * i, 0, 10 * i + 5, 5);  // 10-byte elements
  };
  open("bin.cgm");
  drawing();
  close();
  open("ncar.cgm", ", /ncar");
  drawing();
  close();
  const std::string data = read_file(path("ncar.cgm"));
  ASSERT_EQ(data.size() % JIX_CGM_RECORD_SIZE, 0u);
  EXPECT_EQ(read_back("ncar", path("ncar.cgm")), read_back("list", path("bin.cgm")));
  const std::vector<std::string> records = read_back("records", path("ncar.cgm"));
  // The head; the first picture (its polygon runs over); the rest of it; the
  // second picture, whose small elements do not straddle records (22 bytes of
  // picture start, then 141 lines of 10 bytes); the rest with the end.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].substr(records[0].size() - 6), "0x3400");
  EXPECT_EQ(records[1], "1436 0x3800");
  EXPECT_EQ(records[2].substr(records[2].size() - 6), "0x3000");
  EXPECT_EQ(records[3], "1432 0x3800");
  EXPECT_EQ(records[4], std::to_string((201 - 141) * 10 + 2 + 2) + " 0x3200");
}

// ---- Keywords, HELP -----------------------------------------------------

TEST_F(CgmTest, DeviceKeywords) {
  EXPECT_EQ(code_of("device, encoding=4"), JIX_M_BADARGVAL);
  EXPECT_EQ(cgm().encoding, JIX_CGM_BINARY);
  run("device, /text");
  EXPECT_EQ(cgm().encoding, JIX_CGM_TEXT);
  open("k.cgm");
  EXPECT_EQ(code_of("device, encoding=1"), JIX_M_CGM_CNTCNGOFILENCOD);
  EXPECT_EQ(code_of("device, colors=1"), JIX_M_BADARGVAL);
  run("device, colors=16, set_character_size=[100, 200]");
  EXPECT_EQ(jix::cgm_device().n_colors, 16);
  EXPECT_EQ(jix::cgm_device().table_size, 16);
  EXPECT_EQ(JIX_PlotComAddr()->color, 15);
  EXPECT_EQ(jix::cgm_device().y_ch_size, 200);
  EXPECT_NE(jix::cgm_device().unit, 0);
  close();
  EXPECT_EQ(jix::cgm_device().unit, 0);
  run("device, /binary");
  EXPECT_EQ(cgm().encoding, JIX_CGM_BINARY);
  JIX_PlotComAddr()->color = 255;
}

// A new FILENAME finishes the open file; drawing without a file opens jix.cgm.
TEST_F(CgmTest, FilesAreFinished) {
  open("first.cgm");
  draw(0, 0, 1, 1);
  open("second.cgm");
  close();
  EXPECT_EQ(read_back("list", path("first.cgm")).back(), "0 2 0: ");
  EXPECT_EQ(read_back("list", path("second.cgm")).size(), 6u);
  draw(0, 0, 1, 1);
  run("empty");
  JIX_FILE_STAT stat{};
  JIX_FileStat(static_cast<int>(cgm().unit), &stat);
  ASSERT_NE(stat.name, nullptr);
  const fs::path opened = stat.name;
  EXPECT_EQ(opened.filename(), "jix.cgm");
  EXPECT_GT(fs::file_size(opened), 0u);
  close();
  EXPECT_EQ(read_back("list", opened).back(), "0 2 0: ");
  fs::remove(opened);
}

// A FILENAME that cannot be opened still finishes the open file, and the
// unit it had serves the next file instead of being lost.
TEST_F(CgmTest, FailedFilenameKeepsTheUnit) {
  open("kept.cgm");
  draw(0, 0, 1, 1);
  const JIX_LONG unit = cgm().unit;
  EXPECT_NE(code_of(("device, filename='" + (dir_ / "no_such_dir" / "x.cgm").string() + "'").c_str()), 0);
  EXPECT_EQ(cgm().file_open, 0);
  EXPECT_EQ(read_back("list", path("kept.cgm")).back(), "0 2 0: ");
  open("next.cgm");
  EXPECT_EQ(cgm().unit, unit);
  close();
  EXPECT_EQ(read_back("list", path("next.cgm")).size(), 6u);
}

// ---- Pictures -----------------------------------------------------------

// The picture a binary file describes matches the Z device's picture of the
// same drawing.
TEST_F(CgmTest, RenderMatchesTheZDevice) {
  const char *drawing =
      "plots, [0.1, 0.9, 0.9], [0.1, 0.2, 0.8], /normal, color=0 & "
      "plots, [0.2, 0.2], [0.1, 0.9], /normal, color=0 & "
      "polyfill, [0.4, 0.7, 0.55], [0.3, 0.3, 0.6], /normal, color=0 & "
      "polyfill, [0.05, 0.3, 0.3, 0.05], [0.7, 0.7, 0.95, 0.95], /normal, color=0";
  open("render.cgm");
  run(drawing);
  close();
  jixtest::z_picture_of(drawing, path("z.raw"), 255, "cgm");
  std::string out;
  ASSERT_EQ(shell(tool("gr_cgm_read.py render '") + path("render.cgm").string() + "' 640 480 '" +
                      path("render.png").string() + "'",
                  &out),
            0)
      << out;
  ASSERT_EQ(shell(tool("gr_ps_check.py compare '") + path("render.png").string() + "' '" + path("z.raw").string() +
                      "' 640 480",
                  &out),
            0)
      << out;
  EXPECT_EQ(out, "ok\n");
}

// An office suite imports the binary file and draws the picture the Z device
// draws. Its importer reads 8-bit colour indexes as signed and takes a
// missing VDC EXTENT as 0 .. 1, so it is handed a copy with MAXIMUM COLOUR
// INDEX 127 and the default integer extent stated (gr_cgm_read.py office);
// the page shows the top three quarters of the square extent.
TEST_F(CgmTest, OfficeImport) {
  if (shell("command -v soffice && command -v pdftoppm") != 0)
    FAIL() << "soffice or pdftoppm is not on PATH (scripts/setup.sh installs them)";
  const char *drawing =
      "plots, [0.1, 0.9, 0.9], [0.4, 0.5, 0.95], /normal, color=1 & "
      "plots, [0.2, 0.2], [0.35, 0.95], /normal, color=1 & "
      "polyfill, [0.4, 0.7, 0.55], [0.4, 0.4, 0.7], /normal, color=1 & "
      "polyfill, [0.05, 0.3, 0.3, 0.05], [0.75, 0.75, 0.95, 0.95], /normal, color=1";
  // No colour table is loaded: the importer's own paints the page with entry
  // 0 and draws entry 1 in a contrasting colour.
  open("office.cgm");
  run(drawing);
  close();
  jixtest::z_picture_of(drawing, path("z.raw"), 0, "cgm");
  std::string out;
  ASSERT_EQ(shell(tool("gr_cgm_read.py office '") + path("office.cgm").string() + "' '" +
                      path("imported.cgm").string() + "'",
                  &out),
            0)
      << out;
  ASSERT_EQ(shell("cd '" + dir_.string() + "' && timeout 300 soffice -env:UserInstallation=file://" + dir_.string() +
                      "/profile --headless --convert-to pdf imported.cgm",
                  &out),
            0)
      << out;
  ASSERT_TRUE(fs::exists(path("imported.pdf"))) << out;
  ASSERT_EQ(shell(tool("gr_cgm_read.py page '") + path("imported.pdf").string() + "' '" + path("z.raw").string() +
                      "' 640 480",
                  &out),
            0)
      << out;
  EXPECT_EQ(out, "ok\n");
}

}  // namespace
