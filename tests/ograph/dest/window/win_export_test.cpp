// Pictures exported as BMP and EPS files, read back by outside readers:
// Pillow and ImageMagick for the bitmaps (every width from 1 to 9, indexed
// and RGB), base64's Ascii85 decoder and ghostscript for the PostScript.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ograph/dest/window/gr_win_og.hpp"

namespace {

namespace fs = std::filesystem;

// Builds small pictures in memory, sends them through the image export and checks the result byte
// by byte or with an outside reader. The tests that use outside readers write a Python script
// holding the expected pixels, and its exit status is the verdict. Pictures are stored bottom row
// first while the readers list the top row first, so expected lists run from y = h - 1 down to 0.
// The fixture gives each test a scratch folder that is removed afterwards, so any script must run
// before the test body ends.
class WinExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // reuse the name, which works because TearDown empties it before the next SetUp.
    dir_ = fs::temp_directory_path() / ("jix_export_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  // Returns the raw status of std::system, which is 0 only when the script ran and exited with 0.
  // On POSIX an exit code of 1 comes back as 256, so callers compare with 0 and nothing else.
  static int python(const std::string &program) {
    const std::string file = fs::temp_directory_path() / ("jix_export_" + std::to_string(::getpid()) + ".py");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the interpreter opens it.
    std::ofstream(file) << program;
    const int rc = std::system(("/usr/bin/python3 " + file).c_str());
    fs::remove(file);
    return rc;
  }
  fs::path dir_;
};

// A test picture: pixel (x, y) of row y from the bottom, RGBA, and an
// indexed one over a palette of 256 entries.
std::vector<unsigned char> rgba_picture(int w, int h) {
  std::vector<unsigned char> p(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel without row padding: in a picture 5 wide, pixel (2, 1) starts at (1 * 5
      // + 2) * 4 = 28.
      unsigned char *q = &p[(static_cast<std::size_t>(y) * w + x) * 4];
      // Each channel has its own formula, so swapped channels or flipped rows change the result.
      // Pixel (2, 1) is 61, 72, 25. At the sizes used here no value passes 255, so the casts lose
      // nothing.
      q[0] = static_cast<unsigned char>(30 * x + 1);
      q[1] = static_cast<unsigned char>(70 * y + 2);
      q[2] = static_cast<unsigned char>(11 * x * y + 3);
      q[3] = 255;
    }
  return p;
}
// The palette is planar: 256 reds, then 256 greens, then 256 blues. Entry 7 is red 7, green 248,
// blue 49, stored at 7, 263 and 519.
std::vector<unsigned char> planes256() {
  std::vector<unsigned char> p(3 * 256);
  for (int i = 0; i < 256; ++i) {
    p[i] = static_cast<unsigned char>(i);
    p[256 + i] = static_cast<unsigned char>(255 - i);
    p[512 + i] = static_cast<unsigned char>((i * 7) & 255);
  }
  return p;
}

// Widths 1 to 9 go through each case of padding a row to a multiple of 4 bytes: in RGB, widths 1,
// 2, 3 and 4 need 1, 2, 3 and 0 extra bytes. The checks of all 18 files gather in one script, so
// Python starts once and the list it prints names each file and reader that disagreed.
TEST_F(WinExport, BitmapsOfEveryWidthReadBackWithPillowAndImageMagick) {
  const double resolution[2] = {2540.0 / 96, 2540.0 / 96};  // hundredths of a millimetre
  const std::vector<unsigned char> planes = planes256();
  std::ostringstream check;
  // The script's pal() repeats the formulas of planes256, so a change to one needs the same change
  // in the other.
  check << "import sys\nfrom PIL import Image\nimport subprocess\n"
           "def pal(i): return (i, 255 - i, (i * 7) & 255)\n"
           "bad = []\n";
  for (int indexed = 0; indexed < 2; ++indexed)
    for (int w = 1; w <= 9; ++w) {
      const int h = 3;
      std::vector<unsigned char> pixels;
      if (indexed) {
        // One byte a pixel with no padding between rows. The cast wraps: x = 8, y = 2 gives 296 +
        // 182 = 478, stored as 222.
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) pixels.push_back(static_cast<unsigned char>(37 * x + 91 * y));
      } else {
        pixels = rgba_picture(w, h);
      }
      const std::string file = path(
          std::string("p").append(std::to_string(indexed)).append("_").append(std::to_string(w)).append(".bmp"));
      JIX_WinExportImage(pixels.data(), w, h, indexed, indexed ? planes.data() : nullptr, 256, resolution,
                         file.c_str(), 0, 0);
      ASSERT_TRUE(fs::exists(file)) << file;
      // The expected top-down RGB rows.
      check << "want = [";
      for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
          if (indexed) {
            // The cast to int matters, since an unsigned char would be streamed as a character and
            // not as a number.
            check << "pal(" << static_cast<int>(pixels[static_cast<std::size_t>(y) * w + x]) << "),";
          } else {
            const unsigned char *q = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            check << "(" << int(q[0]) << "," << int(q[1]) << "," << int(q[2]) << "),";
          }
        }
      // Python accepts the comma left before the closing bracket. Converting to RGB resolves the
      // palette, so indexed and RGB files share one comparison. ImageMagick's raw bytes are
      // regrouped into triples by the three slices; if convert fails, its output is empty and
      // cannot equal the expected list.
      check << "]\n"
            << "im = Image.open('" << file << "')\n"
            << "if im.size != (" << w << ", " << h << ") or list(im.convert('RGB').getdata()) != want:\n"
            << "    bad.append(('pillow', '" << file << "'))\n"
            << "raw = subprocess.run(['convert', '" << file << "', 'rgb:-'], capture_output=True).stdout\n"
            << "if list(zip(raw[0::3], raw[1::3], raw[2::3])) != want:\n"
            << "    bad.append(('imagemagick', '" << file << "'))\n";
    }
  // An exception in the script also ends it with a non-zero status, so an unreadable file fails
  // the test too.
  check << "print(bad)\nsys.exit(1 if bad else 0)\n";
  EXPECT_EQ(python(check.str()), 0);
}

TEST_F(WinExport, BitmapLayout) {
  // The two values differ so that exchanged axes would show.
  const double resolution[2] = {1, 2};
  const std::vector<unsigned char> planes = planes256();
  // Five RGB pixels make a row of 16 bytes; five indexed ones 8, after a
  // table of 256 colours (1024 bytes) that says it holds 256.
  std::vector<unsigned char> rgba = rgba_picture(5, 2);
  std::string dib = JIX_WinMakeDIB(rgba.data(), 5, 2, 0, nullptr, 0, resolution);
  // A fatal check, because the reads below index the string at fixed offsets and need the full
  // length.
  ASSERT_EQ(dib.size(), 40u + 2 * 16u);
  // Reads a little-endian number: bytes A0 86 01 00 give 100000. Each byte goes through unsigned
  // char first, since a signed char of 0x80 or more would spread ones into the higher bits.
  auto u32 = [](const std::string &s, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(s[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(s[at + 3])) << 24;
  };
  EXPECT_EQ(u32(dib, 0), 40u);
  EXPECT_EQ(u32(dib, 4), 5u);
  EXPECT_EQ(u32(dib, 8), 2u);
  // The bit count is only 16 bits wide, so the mask drops the two bytes of the next field.
  EXPECT_EQ(u32(dib, 14) & 0xffff, 24u);
  // The image size field may be 0 when the pixels are uncompressed.
  EXPECT_EQ(u32(dib, 20), 0u);
  // 100 000 pixels a metre at 0.01 mm a pixel; 50 000 at 0.02 mm.
  EXPECT_EQ(u32(dib, 24), 100000u);
  EXPECT_EQ(u32(dib, 28), 50000u);
  std::vector<unsigned char> idx(10, 7);
  dib = JIX_WinMakeDIB(idx.data(), 5, 2, 1, planes.data(), 256, resolution);
  ASSERT_EQ(dib.size(), 40u + 1024u + 2 * 8u);
  EXPECT_EQ(u32(dib, 14) & 0xffff, 8u);
  EXPECT_EQ(u32(dib, 32), 256u);
  // Entry 7 of the table: blue, green, red, 0.
  EXPECT_EQ(u32(dib, 40 + 7 * 4), static_cast<unsigned>((49 << 0) | (248 << 8) | (7 << 16)));
  const std::string file = jix::win_bmp_file(dib);
  EXPECT_EQ(file.substr(0, 2), "BM");
  // The file header adds 14 bytes before the bitmap, so here the file has 14 + 1080 = 1094 bytes
  // and the pixels start at 1078.
  EXPECT_EQ(u32(file, 2), 14u + dib.size());
  EXPECT_EQ(u32(file, 10), 14u + 40u + 1024u);
}

// The Ascii85 data of an EPS text: the lines after its image operator up
// to the end mark "~>", without the line ends; empty without an end mark.
std::string a85_data(const std::string &eps) {
  const std::size_t end = eps.find("~>");
  // Searching backwards from the end mark finds the operator nearest the data, not an earlier
  // mention of the word. Without an end mark this searches the whole text, and the next line still
  // returns empty.
  const std::size_t image = eps.rfind("colorimage", end);
  if (end == std::string::npos || image == std::string::npos) return {};
  std::string data;
  for (std::size_t i = eps.find('\n', image) + 1; i < end; ++i)
    if (eps[i] != '\r' && eps[i] != '\n') data += eps[i];
  return data;
}

TEST_F(WinExport, EncapsulatedPostScriptData) {
  const double resolution[2] = {2540.0 / 96, 2540.0 / 96};  // hundredths of a millimetre
  std::vector<unsigned char> one = {200, 100, 50, 255};
  std::string eps = jix::win_eps_text(one.data(), 1, 1, 0, nullptr, 0, resolution, 0, "today");
  std::string data = a85_data(eps);
  // Three bytes give four characters, then the end mark.
  EXPECT_EQ(data.size(), 4u) << data;
  // The end mark must stand on the line right after the data.
  EXPECT_NE(eps.find(data + "\n~>"), std::string::npos);
  std::vector<unsigned char> black(4 * 4, 0);
  for (int i = 0; i < 4; ++i) black[i * 4 + 3] = 255;
  eps = jix::win_eps_text(black.data(), 4, 1, 0, nullptr, 0, resolution, 0, "today");
  data = a85_data(eps);
  // Four pixels of three colour bytes are 12 zero bytes; Ascii85 writes each group of four zero
  // bytes as a single z. Alpha is not part of the data.
  EXPECT_EQ(data, "zzz");
  std::ofstream(path("a.txt")) << a85_data(jix::win_eps_text(one.data(), 1, 1, 0, nullptr, 0, resolution, 0, "x"));
  // With 1 for the flag before the date text, a black pixel must decode to four bytes of 255
  // instead of three colour bytes.
  std::ofstream(path("k.txt")) << a85_data(jix::win_eps_text(black.data(), 1, 1, 0, nullptr, 0, resolution, 1, "x"));
  // a85_data has already removed the end mark, hence adobe=False.
  EXPECT_EQ(python("import base64, re, sys\n"
                   "def d(f): return base64.a85decode(re.sub(r'\\s', '', open(f).read()), adobe=False)\n"
                   "a, k = d('" +
                   path("a.txt") + "'), d('" + path("k.txt") +
                   "')\n"
                   "print(list(a), list(k))\n"
                   "sys.exit(0 if list(a) == [200, 100, 50] and list(k) == [255, 255, 255, 255] else 1)\n"),
            0);
}

// One pixel is one point wide and ghostscript renders at 72 dots an inch, so picture and output
// pixels match one to one and can be compared exactly. Changing the resolution or the -r option
// alone would bring in scaling.
TEST_F(WinExport, GhostscriptRendersTheEpsFileToThePicture) {
  const int w = 6, h = 4;
  const double resolution[2] = {2540.0 / 72, 2540.0 / 72};  // a pixel a point
  std::vector<unsigned char> rgba = rgba_picture(w, h);
  const std::string eps = path("p.eps"), png = path("p.png");
  JIX_WinExportImage(rgba.data(), w, h, 0, nullptr, 0, resolution, eps.c_str(), 1, 0);
  ASSERT_TRUE(fs::exists(eps));
  // -dEPSCrop makes the page as large as the bounding box; without it the size check against 6 by
  // 4 would meet a whole default page.
  const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -sOutputFile=" + png + " " +
                         eps + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(gs.c_str()), 0);
  std::ostringstream check;
  check << "import sys\nfrom PIL import Image\nim = Image.open('" << png << "').convert('RGB')\nwant = [";
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const unsigned char *q = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      check << "(" << int(q[0]) << "," << int(q[1]) << "," << int(q[2]) << "),";
    }
  check << "]\nprint(im.size, list(im.getdata())[:3], want[:3])\n"
        << "sys.exit(0 if im.size == (" << w << ", " << h << ") and list(im.getdata()) == want else 1)\n";
  EXPECT_EQ(python(check.str()), 0);
}

TEST_F(WinExport, AFileThatCannotBeMadeIsReportedAndNothingIsWritten) {
  const double resolution[2] = {2540.0 / 96, 2540.0 / 96};  // hundredths of a millimetre
  std::vector<unsigned char> rgba = rgba_picture(2, 2);
  // SetUp makes only the scratch folder, so the folders in this path do not exist and the file
  // cannot be opened.
  const std::string file = path("no/such/folder/p.bmp");
  JIX_WinExportImage(rgba.data(), 2, 2, 0, nullptr, 0, resolution, file.c_str(), 0, 0);
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
