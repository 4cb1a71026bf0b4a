// The PCL device seen through the files it writes: the byte stream of a
// page, the three encodings rebuilt by an outside reader (with PackBits
// checked by Pillow's TIFF decoder), portrait and landscape rows, colour
// planes and dashed lines in them, the colour-correction table against
// numpy and scipy, plots and images against the Z device, the orientation
// keywords, and the row compression's limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dgdevices/plotter/gr_pcl.hpp"
#include "dgdevices/z/gr_z.hpp"
#include "support/call.hpp"
#include "support/files.hpp"
#include "support/statements.hpp"

namespace fs = std::filesystem;

namespace {

using jixtest::read_file;

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// One plane of one page as the outside reader rebuilt it.
struct Plane {
  int page = 0, plane = 0, x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<UCHAR> bytes;
  // The byte of the page at dot row y and byte column starting at dot x.
  UCHAR at(int x, int y) const {
    if (y < y0 || y >= y0 + height || x < x0) return 0;
    const int b = (x - x0) / 8;
    return b < width ? bytes[static_cast<size_t>(y - y0) * static_cast<size_t>(width) + static_cast<size_t>(b)] : 0;
  }
};
struct Decoded {
  std::vector<Plane> planes;
  int methods[3] = {0, 0, 0};
  int pillow_ok = 0, packed = 0;
};

// Runs the reader on a file; fails the test when it refuses the file.
Decoded decode(const fs::path &file) {
  Decoded d;
  const fs::path out = file.string() + ".planes";
  const std::string cmd = std::string("/usr/bin/python3 '") + JIX_TEST_SOURCE_DIR +
                          "/dgdevices/gr_pcl_decode.py' '" + file.string() + "' '" + out.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string data = read_file(out);
  size_t at = 0;
  const auto word = [&](int32_t &v) {
    if (at + 4 > data.size()) return false;
    std::memcpy(&v, data.data() + at, 4);
    at += 4;
    return true;
  };
  while (data.size() - at > 20) {
    Plane p;
    int32_t f[6] = {0, 0, 0, 0, 0, 0};
    for (int32_t &v : f) word(v);
    p.page = f[0];
    p.plane = f[1];
    p.x0 = f[2];
    p.y0 = f[3];
    p.width = f[4];
    p.height = f[5];
    const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    if (at + n > data.size()) {
      ADD_FAILURE() << "short plane record";
      break;
    }
    p.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    d.planes.push_back(std::move(p));
  }
  int32_t v = 0;
  for (int &m : d.methods) m = word(v) ? v : -1;
  d.pillow_ok = word(v) ? v : -1;
  d.packed = word(v) ? v : -1;
  return d;
}

// The bytes of a BYTE array variable of the main level.
std::vector<UCHAR> byte_variable(const char *name) {
  JIX_VPTR v = JIX_GetVarAddr(name);
  EXPECT_NE(v, nullptr) << name;
  if (!v) return {};
  JIX_MEMINT n = 0;
  char *data = nullptr;
  JIX_VarGetData(v, &n, &data, 1);
  return std::vector<UCHAR>(data, data + n);
}

class PclTest : public jixtest::StatementTest {
 protected:
  fs::path dir_ = fs::temp_directory_path() / ("gr_pcl_test_" + std::to_string(getpid()));
  void SetUp() override {
    fs::create_directories(dir_);
    StatementTest::SetUp();
    run("set_plot, 'pcl'");
    // The device as it starts: a portrait page at 300 dots per inch.
    run("device, /close_file, /landscape");
    run("device, /portrait, resolution=300, optimize=0, color=0, /floyd");
    dev().n_colors = dev().table_size = 256;
    run("tvlct, bindgen(256), bindgen(256), bindgen(256)");
    jix::pcl_default_lut(pcl().lut);
  }
  void TearDown() override {
    run("device, /close_file");
    fs::remove_all(dir_);
  }
  static JIX_PCL_STATE &pcl() { return jix::pcl_state(); }
  static JIX_DEVICE &dev() { return jix::pcl_device(); }
  fs::path path(const char *name) const { return dir_ / name; }
  void open(const char *name, const std::string &more = "") {
    run(("device, filename='" + path(name).string() + "'" + more).c_str());
  }
  static void close() { run("device, /close_file"); }

  // The frame buffer (or the three planes) of the page being drawn.
  static std::vector<std::vector<UCHAR>> snapshot() {
    const JIX_PCL_STATE &s = pcl();
    const size_t n = static_cast<size_t>(s.raster.height) * static_cast<size_t>(s.raster.bytes_per_line);
    std::vector<std::vector<UCHAR>> out;
    if (s.color) {
      for (const UCHAR *p : s.planes) out.emplace_back(p, p + n);
    } else {
      out.emplace_back(s.raster.data, s.raster.data + n);
    }
    return out;
  }

  // Expects the rebuilt planes of page `page` to show the frame buffer: the
  // top row first in portrait; in landscape page row r is frame-buffer
  // column r with its bits from frame-buffer row 0 up.
  static void expect_page(const Decoded &d, int page, const std::vector<std::vector<UCHAR>> &frames) {
    const JIX_PCL_STATE &s = pcl();
    const JIX_RASTER &r = s.raster;
    const int ox = s.x_offset * s.resolution / 300, oy = s.y_offset * s.resolution / 300;
    const int rows = s.landscape ? r.width : r.height;
    const int bytes = s.landscape ? (r.height + 7) / 8 : r.bytes_per_line;
    for (size_t q = 0; q < frames.size(); ++q) {
      const Plane *plane = nullptr;
      for (const Plane &p : d.planes)
        if (p.page == page && p.plane == static_cast<int>(q)) plane = &p;
      ASSERT_NE(plane, nullptr) << "page " << page << " plane " << q;
      const std::vector<UCHAR> &f = frames[q];
      const auto bit = [&](int x, int y) {
        return (f[static_cast<size_t>(y) * static_cast<size_t>(r.bytes_per_line) + static_cast<size_t>(x / 8)] &
                r.bit_mask[x & 7]) != 0;
      };
      int wrong = 0;
      for (int t = 0; t < rows && wrong < 5; ++t)
        for (int b = 0; b < bytes && wrong < 5; ++b) {
          UCHAR want = 0;
          if (!s.landscape) {
            want = f[static_cast<size_t>(r.height - 1 - t) * static_cast<size_t>(r.bytes_per_line) +
                     static_cast<size_t>(b)];
          } else {
            for (int k = 0; k < 8; ++k)
              if (8 * b + k < r.height && bit(t, 8 * b + k)) want |= r.bit_mask[k];
          }
          const UCHAR got = plane->at(ox + 8 * b, oy + t);
          if (got != want) {
            ++wrong;
            ADD_FAILURE() << "plane " << q << " row " << t << " byte " << b << ": " << int{got} << " for "
                          << int{want};
          }
        }
      EXPECT_LE(plane->y0 + plane->height, oy + rows) << "rows below the page";
    }
  }

  // A picture with lines, a filled box, a noisy image and long blank runs:
  // rows that suit each of the three compression methods.
  static void draw_picture() {
    run("plot, findgen(50), /noerase");
    run("polyfill, [0.6, 0.95, 0.95, 0.6], [0.1, 0.1, 0.5, 0.5], /normal");
    run("tv, byte(randomu(7L, 300, 150) * 256), 300, 900");
    run("tv, replicate(0b, 40, 40), 1200, 200");
  }
};

// One line on a default page: the exact head, 1500 plain rows and the end,
// and the reader sees the frame buffer.
TEST_F(PclTest, OneLineMakesTheDefaultPage) {
  open("line.pcl");
  run("plots, [0.1, 0.9], [0.2, 0.7], /normal");
  const auto frames = snapshot();
  close();
  const std::string text = read_file(path("line.pcl"));
  const std::string head = "\033E\033*t300R\0339\033&l0E\033*p150x300Y\033*r1A";
  ASSERT_GE(text.size(), head.size());
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - 6), "\033*rB\033E");
  EXPECT_EQ(count_of(text, "\033*b"), 1500u);
  EXPECT_EQ(count_of(text, "\033E"), 2u);
  // The top row is blank and goes first.
  EXPECT_EQ(text.substr(head.size(), 5), "\033*b0W");
  Decoded d = decode(path("line.pcl"));
  expect_page(d, 0, frames);
  EXPECT_EQ(d.methods[0], 1500);
}

// Closing, erasing or switching files with nothing drawn writes nothing.
TEST_F(PclTest, NothingDrawnWritesNoPage) {
  open("empty.pcl");
  run("erase");
  open("empty2.pcl");
  EXPECT_EQ(fs::file_size(path("empty.pcl")), 0u);
  close();
  EXPECT_EQ(fs::file_size(path("empty2.pcl")), 0u);
  EXPECT_EQ(dev().unit, 0);
  EXPECT_EQ(pcl().page, 0u);
}

// Every encoding in both orientations rebuilds the frame buffer exactly;
// the compressed one uses all three methods, and Pillow reads its PackBits
// rows as the reader does.
TEST_F(PclTest, EncodingsRebuildThePage) {
  struct Case {
    int optimize;
    bool landscape;
  };
  const Case cases[] = {{0, false}, {1, false}, {2, false}, {0, true}, {1, true}, {2, true}};
  for (const Case &c : cases) {
    std::ostringstream file, keywords;
    file << "enc" << c.optimize << (c.landscape ? "l" : "p") << ".pcl";
    keywords << ", optimize=" << c.optimize << (c.landscape ? ", /landscape" : ", /portrait");
    SCOPED_TRACE(keywords.str());
    const std::string name = file.str();
    open(name.c_str(), keywords.str());
    ASSERT_EQ(pcl().landscape, c.landscape ? 1 : 0);
    draw_picture();
    const auto frames = snapshot();
    close();
    Decoded d = decode(path(name.c_str()));
    expect_page(d, 0, frames);
    const std::string text = read_file(path(name.c_str()));
    if (c.optimize == 1) {
      for (int m : d.methods) EXPECT_GT(m, 0);
      EXPECT_GT(d.packed, 0);
      EXPECT_EQ(d.pillow_ok, d.packed);
    }
    if (c.optimize == 2) {
      // Positioned segments: no compression commands, blank rows skipped.
      EXPECT_EQ(d.methods[1] + d.methods[2], 0);
      EXPECT_EQ(count_of(text, "\033*b0W"), 0u);
      EXPECT_EQ(count_of(text, "\033*r1A\033*b"), count_of(text, "\033*rB"));
      EXPECT_EQ(text.substr(text.size() - 6), "\033*rB\033E");
    }
  }
}

// A row of 263 bytes of 0xAA 0xAA 0x55 0x55 needs 132 runs in either
// packed form and goes out plain; a blank row after it is a bare count.
TEST_F(PclTest, RowTooBusyToPackGoesOutPlain) {
  std::vector<UCHAR> row(263);
  for (size_t i = 0; i < row.size(); ++i) row[i] = (i / 2) % 2 ? 0x55 : 0xAA;
  std::vector<UCHAR> packed;
  EXPECT_FALSE(jix::pcl_pack_row(row.data(), 263, 1, packed));
  EXPECT_FALSE(jix::pcl_pack_row(row.data(), 263, 2, packed));
  // 254 bytes (127 runs) still pack.
  EXPECT_TRUE(jix::pcl_pack_row(row.data(), 254, 1, packed));
  EXPECT_EQ(packed.size(), 254u);
  EXPECT_TRUE(jix::pcl_pack_row(row.data(), 254, 2, packed));

  open("busy.pcl", ", optimize=1");
  JIX_PCLEnsurePage();
  JIX_RASTER &r = pcl().raster;
  std::memcpy(r.data + static_cast<size_t>(r.height - 1) * static_cast<size_t>(r.bytes_per_line), row.data(), 263);
  pcl().page_used = 1;
  close();
  const std::string text = read_file(path("busy.pcl"));
  const std::string head = "\033E\033*t300R\0339\033&l0E\033*p150x300Y\033*r1A\033*b0M\033*b263W";
  ASSERT_GT(text.size(), head.size() + 263);
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(head.size() + 263, 5), "\033*b0W");
}

// Encoding 2 sends the runs of a row as positioned segments: a run less
// than 29 bytes after the start of the segment before joins it, and a row
// whose segments would cost more than itself goes whole.
TEST_F(PclTest, SimpleEncodingSegments) {
  open("segments.pcl", ", optimize=2");
  JIX_PCLEnsurePage();
  JIX_RASTER &r = pcl().raster;
  UCHAR *top = r.data + static_cast<size_t>(r.height - 1) * static_cast<size_t>(r.bytes_per_line);
  UCHAR *next = top - r.bytes_per_line;
  top[10] = top[11] = top[12] = 0xFF;
  top[100] = 0x0F;
  top[120] = 0x01;
  next[0] = 0x80;
  next[30] = 0x01;
  pcl().page_used = 1;
  close();
  const std::string text = read_file(path("segments.pcl"));
  std::string want = "\033E\033*t300R\0339\033&l0E";
  want += "\033*p230x300Y\033*r1A\033*b3W\xFF\xFF\xFF\033*rB";
  want += "\033*p950x300Y\033*r1A\033*b21W\x0F";
  want += std::string(19, '\0') + "\x01\033*rB";
  want += "\033*p150x301Y\033*r1A\033*b31W\x80";
  want += std::string(29, '\0');
  want += "\x01\033*rB";
  want += "\033E";
  EXPECT_EQ(text, want);
}

// A blank first row under encoding 1 sets method 0 and sends no data.
TEST_F(PclTest, BlankFirstRowSetsMethodZero) {
  open("blank.pcl", ", optimize=1");
  run("plots, [100, 200], [10, 10], /device");
  close();
  const std::string text = read_file(path("blank.pcl"));
  const std::string head = "\033E\033*t300R\0339\033&l0E\033*p150x300Y\033*r1A";
  EXPECT_EQ(text.substr(head.size(), 10), "\033*b0M\033*b0W");
}

// Pages are separated by a reset only at their ends; each page is whole.
TEST_F(PclTest, ErasedPagesFollowEachOther) {
  open("pages.pcl");
  run("plots, [0.1, 0.9], [0.1, 0.9], /normal");
  const auto first = snapshot();
  run("erase");
  EXPECT_EQ(pcl().page, 2u);
  run("plots, [0.1, 0.9], [0.9, 0.1], /normal");
  const auto second = snapshot();
  close();
  const std::string text = read_file(path("pages.pcl"));
  EXPECT_EQ(count_of(text, "\033E"), 3u);
  EXPECT_EQ(count_of(text, "\033*rB\033E"), 2u);
  Decoded d = decode(path("pages.pcl"));
  expect_page(d, 0, first);
  expect_page(d, 1, second);
}

// Colour pages: the CMY set-up, three planes per row (V, V, W), compressed
// also under encoding 2, and the planes as drawn.
TEST_F(PclTest, ColorPagesCarryThreePlanes) {
  run("tvlct, [255, 0, 255, 0], [0, 255, 255, 0], [255, 255, 0, 0], 1");
  open("color.pcl", ", /color, optimize=2");
  EXPECT_EQ(dev().n_colors, 256);
  run("plots, [0.1, 0.9], [0.1, 0.9], /normal, color=1, thick=5");
  run("polyfill, [0.2, 0.4, 0.4], [0.6, 0.6, 0.9], /normal, color=2");
  run("plots, [0.5, 0.9], [0.2, 0.2], /normal, color=3");
  run("tv, bindgen(200, 100), 700, 1000");
  const auto frames = snapshot();
  close();
  const std::string text = read_file(path("color.pcl"));
  EXPECT_NE(text.find("\033*p150x300Y\033&l0C\033*r-3U\033*r1A"), std::string::npos);
  Decoded d = decode(path("color.pcl"));
  ASSERT_EQ(d.planes.size(), 3u);
  expect_page(d, 0, frames);
  EXPECT_EQ(d.methods[0] + d.methods[1] + d.methods[2], 3 * 1500);
  EXPECT_GT(d.methods[1] + d.methods[2], 0);
  EXPECT_EQ(d.pillow_ok, d.packed);
  // Turning colour off takes the device to two colours; on again, 256.
  run("device, color=0");
  EXPECT_EQ(dev().n_colors, 2);
  EXPECT_EQ(dev().table_size, 2);
  run("device, color=1");
  EXPECT_EQ(dev().n_colors, 256);
}

// Colour indices outside 0..255 take the nearest entry of the colour map.
TEST_F(PclTest, ColorIndicesClamp) {
  run("tvlct, [0, 255], [255, 255], [255, 0], 0");  // 0: cyan ink only, 1: yellow only
  run("tvlct, [255], [255], [0], 255");             // 255: yellow only
  open("clamp.pcl", ", /color");
  struct Case {
    JIX_LONG color;
    int plane;  // the one plane with ink
  };
  const Case cases[] = {{-7, 0}, {-100000, 0}, {256, 2}, {1000000, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.color);
    JIX_GR_POINT a{}, b{};
    a.i.x = 10;
    a.i.y = 20;
    b.i.x = 60;
    b.i.y = 20;
    JIX_GR_ATTR attr{};
    attr.color = c.color;
    JIX_PCLDraw(&a, &b, &attr);
    int x[4] = {100, 150, 150, 100}, y[4] = {100, 100, 150, 150};
    JIX_GR_POLY_ATTR poly{};
    poly.attr = &attr;
    JIX_PCLPolyfill(x, y, 4, &poly);
    const auto frames = snapshot();
    const size_t bpl = static_cast<size_t>(pcl().raster.bytes_per_line);
    for (int q = 0; q < 3; ++q) {
      EXPECT_EQ(frames[static_cast<size_t>(q)][20 * bpl + 3] != 0, q == c.plane) << "line, plane " << q;
      EXPECT_EQ(frames[static_cast<size_t>(q)][120 * bpl + 15] != 0, q == c.plane) << "fill, plane " << q;
    }
    run("erase");
  }
}

// A dashed line carries its dashes on from the line before it; in colour
// its three planes still get the same dashes, thin or thick, set where the
// colour has ink of the plane and cleared where it has none.
TEST_F(PclTest, DashedColorLinesKeepThePlanesInStep) {
  run("tvlct, [255, 255, 0], [0, 255, 255], [0, 255, 0], 1");  // 1 red, 2 white, 3 green
  open("dashes.pcl", ", /color");
  run("polyfill, [0, 2099, 2099, 0], [800, 800, 1400, 1400], /device, color=3");
  struct Case {
    const char *plot;
    int row;   // the frame-buffer row of the line
    bool red;  // else white over green
  };
  const Case cases[] = {
      {"plots, [200, 1900], [300, 300], /device, color=1, linestyle=2", 300, true},
      {"plots, [200, 1900], [450, 450], /device, color=1, linestyle=3, thick=6", 450, true},
      {"plots, [200, 1900], [600, 600], /device, color=1, linestyle=1", 600, true},
      {"plots, [200, 1900], [1100, 1100], /device, color=2, linestyle=2", 1100, false},
      {"plots, [200, 1900], [1300, 1300], /device, color=2, linestyle=5, thick=4", 1300, false},
  };
  for (const Case &c : cases) run(c.plot);
  const auto frames = snapshot();
  close();
  const size_t bpl = static_cast<size_t>(pcl().raster.bytes_per_line);
  const auto row = [&](int q, int y) {
    const auto at = frames[static_cast<size_t>(q)].begin() +
                    static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * bpl);
    return std::vector<UCHAR>(at, at + static_cast<std::ptrdiff_t>(bpl));
  };
  const auto ink = [](const std::vector<UCHAR> &r) {
    int n = 0;
    for (size_t k = 25; k < 237; ++k) n += __builtin_popcount(r[k]);  // dots 200 .. 1895
    return n;
  };
  constexpr int kDots = 212 * 8;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.plot);
    const std::vector<UCHAR> r = row(0, c.row), g = row(1, c.row), b = row(2, c.row);
    if (c.red) {
      // Red ink is no cyan: the green and blue planes carry the dashes.
      EXPECT_EQ(g, b);
      EXPECT_EQ(ink(r), 0);
      EXPECT_GT(ink(g), kDots / 10);
      EXPECT_LT(ink(g), kDots * 9 / 10);
    } else {
      // White on green: the dashes clear the red and blue planes alike.
      EXPECT_EQ(r, b);
      EXPECT_EQ(ink(g), 0);
      EXPECT_GT(kDots - ink(r), kDots / 10);
      EXPECT_LT(kDots - ink(r), kDots * 9 / 10);
    }
  }
  expect_page(decode(path("dashes.pcl")), 0, frames);
}

// The colour table: the six given nodes come back exact, a program's table
// replaces it, and a table of the wrong size is refused.
TEST_F(PclTest, ColorCorrection) {
  struct Node {
    int r, g, b;
    int out[3];
  };
  const Node nodes[] = {{0, 0, 0, {165, 133, 133}},     {255, 255, 255, {255, 255, 255}},
                        {255, 0, 0, {255, 168, 104}},   {0, 255, 0, {208, 255, 159}},
                        {0, 0, 255, {152, 189, 255}},   {128, 128, 128, {218, 216, 206}},
                        {0, 255, 255, {208, 255, 255}}, {255, 255, 0, {255, 255, 159}}};
  for (const Node &n : nodes) {
    UCHAR out[3] = {0, 0, 0};
    JIX_PCLColorCorrect(n.r, n.g, n.b, out);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], n.out[k]) << n.r << " " << n.g << " " << n.b << " [" << k << "]";
  }
  // Between nodes the lookup is monotone along the grey axis.
  int last = 0;
  for (int v = 0; v <= 255; ++v) {
    UCHAR out[3] = {0, 0, 0};
    JIX_PCLColorCorrect(v, v, v, out);
    EXPECT_GE(out[0], last) << v;
    last = out[0];
  }
  run("device, set_colormap=replicate(7b, 14739)");
  UCHAR out[3] = {0, 0, 0};
  JIX_PCLColorCorrect(30, 200, 99, out);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[2], 7);
  JIX_MessageResetSysvErrorState();
  run("device, set_colormap=bytarr(100)");
  EXPECT_NE(jixtest::last_message_code(), 0);
  JIX_PCLColorCorrect(30, 200, 99, out);
  EXPECT_EQ(out[1], 7);
}

// The built-in table is the one rebuilt by numpy from its corners and mid
// grey, and the lookup between its nodes is scipy's trilinear
// interpolation of it, give or take the rounding of the integer steps.
TEST_F(PclTest, ColorCorrectionMatchesTrilinearInterpolation) {
  {
    std::ofstream lut(path("lut.bin"), std::ios::binary);
    lut.write(reinterpret_cast<const char *>(pcl().lut), JIX_PCL_LUT_SIZE);
  }
  std::vector<int32_t> samples;
  const auto sample = [&](int r, int g, int b) {
    UCHAR out[3] = {0, 0, 0};
    JIX_PCLColorCorrect(r, g, b, out);
    samples.insert(samples.end(), {r, g, b, out[0], out[1], out[2]});
  };
  const int edges[] = {0, 1, 15, 16, 17, 127, 128, 129, 239, 240, 241, 254, 255};
  for (int r : edges)
    for (int g : edges)
      for (int b : edges) sample(r, g, b);
  uint32_t seed = 12345;
  for (int n = 0; n < 3000; ++n) {
    int c[3];
    for (int &v : c) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<int>(seed >> 24);
    }
    sample(c[0], c[1], c[2]);
  }
  {
    std::ofstream out(path("samples.bin"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(int32_t)));
  }
  const std::string cmd = std::string("/usr/bin/python3 '") + JIX_TEST_SOURCE_DIR +
                          "/dgdevices/gr_pcl_lut_check.py' '" + path("lut.bin").string() + "' '" +
                          path("samples.bin").string() + "' > '" + path("check.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(read_file(path("check.txt")), "ok\n");
}

// An image on the page is the image dithered by the raster's method, as
// the same picture read back from the Z device and dithered shows; in
// colour each plane is the corrected component dithered.
TEST_F(PclTest, ImagesMatchTheZDevice) {
  const char *image =
      "img = byte((findgen(320) # replicate(0.5, 200)) + (replicate(0.4, 320) # findgen(200)) + "
      "randomu(3L, 320, 200) * 20)";
  run(image);
  run("set_plot, 'z'");
  JIX_ZResetSession();
  run("device, set_resolution=[2100, 1500]");
  run("tv, img, 400, 500");
  run("zimg = tvrd(400, 500, 320, 200)");
  run("set_plot, 'pcl'");
  for (const char *method : {"/floyd", "/ordered", "threshold=90"}) {
    SCOPED_TRACE(method);
    open("image.pcl", std::string(", ") + method);
    run("tv, img, 400, 500");
    const auto frames = snapshot();
    close();
    // The Z picture dithered into a raster of the device's own kind.
    std::vector<UCHAR> pixels = byte_variable("zimg");
    ASSERT_EQ(pixels.size(), 320u * 200u);
    JIX_RASTER r = pcl().raster;
    std::vector<UCHAR> bits(static_cast<size_t>(r.height) * static_cast<size_t>(r.bytes_per_line));
    r.data = bits.data();
    JIX_Dither(pixels.data(), 320, 200, &r, 400, 500, nullptr);
    EXPECT_EQ(bits, frames[0]);
    expect_page(decode(path("image.pcl")), 0, {bits});
  }
  // Colour: plane k holds the dithered corrected component k.
  run("tvlct, bindgen(256), reverse(bindgen(256)), byte((indgen(256) * 3) mod 256)");
  open("cimage.pcl", ", /color, /floyd");
  run("tv, img, 400, 500");
  const auto frames = snapshot();
  close();
  const UCHAR *map = JIX_ColorMapAddr();
  const std::vector<UCHAR> img = byte_variable("img");
  ASSERT_EQ(img.size(), 320u * 200u);
  for (int k = 0; k < 3; ++k) {
    std::vector<UCHAR> comp(320 * 200);
    for (size_t i = 0; i < comp.size(); ++i) {
      const UCHAR c = img[i];
      UCHAR out[3] = {0, 0, 0};
      JIX_PCLColorCorrect(map[c], map[256 + c], map[512 + c], out);
      comp[i] = out[k];
    }
    JIX_RASTER r = pcl().raster;
    std::vector<UCHAR> bits(static_cast<size_t>(r.height) * static_cast<size_t>(r.bytes_per_line));
    r.data = bits.data();
    JIX_Dither(comp.data(), 320, 200, &r, 400, 500, nullptr);
    EXPECT_EQ(bits, frames[static_cast<size_t>(k)]) << "plane " << k;
  }
}

// A plot on the page is the plot the Z device draws at the same size and
// character size, read back and put through the dithering.
TEST_F(PclTest, PlotMatchesTheZDevice) {
  const char *plot = "plot, sin(findgen(200) / 12) * exp(-findgen(200) / 150), title='Decay', xtitle='t'";
  run("set_plot, 'z'");
  JIX_ZResetSession();
  run("device, set_resolution=[2100, 1500], set_character_size=[26, 42]");
  run("erase");
  EXPECT_EQ(run(plot), "");
  run("zimg = tvrd()");
  JIX_ZResetSession();
  run("set_plot, 'pcl'");
  open("plot.pcl", ", optimize=1");
  EXPECT_EQ(run(plot), "");
  ASSERT_NE(pcl().raster.data, nullptr);
  const auto frames = snapshot();
  close();
  std::vector<UCHAR> pixels = byte_variable("zimg");
  ASSERT_EQ(pixels.size(), 2100u * 1500u);
  // Drawn Z pixels (any colour but the background) become ink.
  JIX_RASTER r = pcl().raster;
  std::vector<UCHAR> bits(static_cast<size_t>(r.height) * static_cast<size_t>(r.bytes_per_line));
  r.data = bits.data();
  r.flags = 0;
  r.dither_method = JIX_DITHER_THRESHOLD;
  r.threshold = 1;
  JIX_Dither(pixels.data(), 2100, 1500, &r, 0, 0, nullptr);
  size_t ink = 0;
  for (UCHAR b : bits) ink += static_cast<size_t>(__builtin_popcount(b));
  EXPECT_GT(ink, 5000u);
  EXPECT_EQ(bits, frames[0]);
  expect_page(decode(path("plot.pcl")), 0, {bits});
}

// An orientation keyword ends the page and turns it only when the
// orientation changes, by its value: LANDSCAPE=0 asks for portrait and
// PORTRAIT=0 for landscape.
TEST_F(PclTest, OrientationByValue) {
  struct Step {
    const char *keywords;
    int landscape;
    unsigned page;  // after the step
  };
  const Step steps[] = {
      {"/landscape", 1, 2},
      {"/landscape", 1, 2},
      {"landscape=0", 0, 3},
      {"landscape=0", 0, 3},
      {"portrait=0", 1, 4},
      {"/portrait", 0, 5},
      {"portrait=1", 0, 5},
      {"/portrait, /landscape", 1, 6},
      {"landscape=0, portrait=0", 0, 7},
  };
  open("turns.pcl");
  for (const Step &st : steps) {
    SCOPED_TRACE(st.keywords);
    run("plots, [0.1, 0.9], [0.1, 0.9], /normal");
    run((std::string("device, ") + st.keywords).c_str());
    EXPECT_EQ(pcl().landscape, st.landscape);
    EXPECT_EQ(pcl().page, st.page);
    EXPECT_EQ(dev().x_size, st.landscape ? 2850 : 2100);
    EXPECT_EQ(dev().y_size, st.landscape ? 2100 : 1500);
    EXPECT_EQ(pcl().y_offset, st.landscape ? 150 : 300);
  }
  close();
  // Six pages, each ended by the turn that followed its drawing.
  EXPECT_EQ(count_of(read_file(path("turns.pcl")), "\033*rB\033E"), 6u);
}

// Offsets beyond any page are held at a bound instead of overflowing the
// page arithmetic; sizes beyond any page, or of no dot, are refused and the
// page keeps its size.
TEST_F(PclTest, HugeSizesAreRefusedAndOffsetsBounded) {
  JIX_MessageResetSysvErrorState();
  run("device, xsize=1e30, ysize=3e9, xoffset=-1e30, yoffset=1e12, /pixels");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(dev().x_size, 2100);
  EXPECT_EQ(dev().y_vsize, 1500);
  EXPECT_EQ(pcl().raster.bytes_per_line, (2100 + 7) / 8);
  EXPECT_EQ(pcl().x_offset, -(1 << 24));
  EXPECT_EQ(pcl().y_offset, 1 << 24);
  EXPECT_NE(run("help, /device").find("(-16777216, 16777216) pixels."), std::string::npos);
  for (const char *size : {"xsize=-5", "ysize=-1, /inches", "xsize=0.5, /pixels", "ysize=!values.f_nan"}) {
    JIX_MessageResetSysvErrorState();
    run((std::string("device, ") + size).c_str());
    EXPECT_EQ(jixtest::last_message_code(), JIX_M_KEYWORD_BADVAL) << size;
    EXPECT_EQ(dev().x_size, 2100);
    EXPECT_EQ(dev().y_size, 1500);
  }
  run("device, xsize=2100, ysize=1500, xoffset=150, yoffset=300, /pixels");
  EXPECT_EQ(dev().x_size, 2100);
  EXPECT_EQ(pcl().x_offset, 150);
}

// An image that does not fit on the page is refused by the dithering.
TEST_F(PclTest, ImageOffThePageIsRefused) {
  open("off.pcl");
  JIX_MessageResetSysvErrorState();
  run("tv, bytarr(100, 100), 2050, 10");
  EXPECT_EQ(jixtest::last_message_code(), JIX_M_BADARGVAL);
}

}  // namespace
