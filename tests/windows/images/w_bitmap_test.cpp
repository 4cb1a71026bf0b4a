// Button images: BMP files of 1, 4, 8, 24 and 32 bits (fixtures written by
// ImageMagick, tests/fixtures/bitmaps/README), the palette files' window and
// 3-D colours, the search for a bitmap file (current folder, !PATH, the
// resource folder; extensions; a name beginning with ";"; candidates too
// long for a path), the greyed copies, the BYTE images, and bitmap buttons
// made by WIDGET_BUTTON, with -707 for a file that is not there.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/paths/path.hpp"
#include "widgets/widget_fixture.hpp"
#include "windows/images/w_bitmap.hpp"
#include "support/own_process.hpp"

namespace fs = std::filesystem;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(BitmapFiles);
JIX_TEST_SUITE_IN_OWN_PROCESS(BitmapGreying);
JIX_TEST_SUITE_IN_OWN_PROCESS(ByteImages);
JIX_TEST_SUITE_IN_OWN_PROCESS(BitmapSearch);

const fs::path kFixtures = fs::path(JIX_TEST_SOURCE_DIR) / "fixtures" / "bitmaps";

struct Bitmap {
  WIDGET_BITMAP *b = nullptr;
  explicit Bitmap(WIDGET_BITMAP *bitmap) : b(bitmap) {}
  ~Bitmap() { JIX_WinBitmapFree(b); }
  Bitmap(const Bitmap &) = delete;
  Bitmap &operator=(const Bitmap &) = delete;
  uint32_t at(int x, int y) const { return b->pixels[y * b->width + x]; }
};

// The rows of a bitmap, top first, as 0xAARRGGBB words.
std::vector<std::vector<uint32_t>> rows(const WIDGET_BITMAP *b) {
  std::vector<std::vector<uint32_t>> out;
  for (int y = 0; y < b->height; ++y) out.emplace_back(b->pixels + y * b->width, b->pixels + (y + 1) * b->width);
  return out;
}

class BitmapFiles : public ::testing::Test {
 protected:
  // The headless back end's fixed window and button colours.
  void SetUp() override { setenv("JIX_WINDOW_SYSTEM", "headless", 1); }
};

TEST_F(BitmapFiles, EachDepthReadsToItsPixelsAndPaletteFilesTakeTheWindowAndButtonColours) {
  using Rows = std::vector<std::vector<uint32_t>>;
  const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
  struct Case {
    const char *file;
    int bits;
    Rows pixels;
  };
  const Case cases[] = {
      // Odd width: rows padded to four bytes; bottom-up in the file.
      {"rgb24.bmp", 24, {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {W, K, 0xFF808080}}},
      // The first pixel of the file (bottom left, 0x102030) shows the
      // window colour wherever it is used; the greys 0xC0, 0x80 and 0xDF
      // the button face, shadow and light edge; other colours stay.
      {"pal8.bmp",
       8,
       {{0xFFF0F0F0, 0xFFA0A0A0, 0xFFE3E3E3, 0xFFFF0000, 0xFF00FF00},
        {0xFF0000FF, 0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C},
        {0xFF0D0E0F, 0xFF101112, 0xFF131415, 0xFF161718, 0xFF191A1B},
        {W, 0xFF1C1D1E, 0xFF1F2021, 0xFF222324, W}}},
      // Here the first pixel is red: red turns into the window colour.
      {"pal4.bmp", 4, {{0xFF102030, 0xFFF0F0F0, 0xFFA0A0A0}, {W, 0xFF102030, 0xFFE3E3E3}}},
      // Nine pixels: a row of two bytes, padded to four.
      {"mono1.bmp", 1, {{K, W, W, K, W, W, W, W, K}, {W, K, K, W, K, K, K, K, W}}},
      // A V5 header with bit fields and an alpha mask.
      {"argb32.bmp", 32, {{0xFFFFFFFF, 0x00000000}, {0x00FFFFFF, 0xFF000000}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    int32_t width = -1, height = -1;
    Bitmap b(LoadBitmapFile((kFixtures / c.file).c_str(), &width, &height));
    ASSERT_NE(b.b, nullptr);
    EXPECT_EQ(b.b->bits, c.bits);
    EXPECT_EQ(width, static_cast<int32_t>(c.pixels[0].size()));
    EXPECT_EQ(height, static_cast<int32_t>(c.pixels.size()));
    EXPECT_EQ(rows(b.b), c.pixels);
  }
}

TEST_F(BitmapFiles, DamagedAndUnsupportedFilesGiveNothingAndASizeOfZero) {
  std::ifstream in(kFixtures / "rgb24.bmp", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 54u);
  auto with = [&](size_t at, const std::string &bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // A 58-byte 1 × 1 file of 32 bits with bit fields and a 44-byte header:
  // its masks would lie at bytes 54 to 65, past its end.
  auto bit_fields_44 = [](uint32_t pixels_at) {
    auto le = [](uint32_t v, int n) {
      std::string b;
      for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
      return b;
    };
    return "BM" + le(58, 4) + le(0, 4) + le(pixels_at, 4) + le(44, 4) + le(1, 4) + le(1, 4) + le(1, 2) + le(32, 2) +
           le(3, 4) + std::string(24, '\0');
  };
  struct Case {
    const char *what;
    std::string bytes;
  };
  const Case cases[] = {
      {"bit-field masks past the end, pixel inside", bit_fields_44(54)},
      {"bit-field masks and pixel past the end", bit_fields_44(58)},
      {"not a BMP", with(0, "PN")},
      {"rows cut off", good.substr(0, good.size() - 4)},
      {"header only", good.substr(0, 30)},
      {"run-length compressed", with(30, std::string("\x01\0\0\0", 4))},
      {"16 bits a pixel", with(28, std::string("\x10\0", 2))},
      {"zero width", with(18, std::string("\0\0\0\0", 4))},
      {"pixel data past the end", with(10, std::string("\xff\xff\0\0", 4))},
      {"a huge size", with(18, std::string("\xff\xff\0\0", 4))},
  };
  const fs::path file = fs::temp_directory_path() / ("jix_bmp_" + std::to_string(getpid()) + ".bmp");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::binary) << c.bytes;
    int32_t width = -1, height = -1;
    EXPECT_EQ(LoadBitmapFile(file.c_str(), &width, &height), nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
  fs::remove(file);
  int32_t width = -1, height = -1;
  EXPECT_EQ(LoadBitmapFile("/nonexistent/x.bmp", &width, &height), nullptr);
  EXPECT_EQ(width, 0);
}

// ---- Greying --------------------------------------------------------------------

TEST(BitmapGreying, GreyLevelsLieBetween127And255AndThirtyTwoBitsKeepAlphaPremultiplied) {
  Bitmap src(nullptr);
  {
    int32_t w, h;
    src.b = LoadBitmapFile((kFixtures / "rgb24.bmp").c_str(), &w, &h);
  }
  ASSERT_NE(src.b, nullptr);
  Bitmap g24(MakeGreyedBitmap(src.b));
  ASSERT_NE(g24.b, nullptr);
  EXPECT_EQ(g24.b->bits, 24);
  // red: 0.3 × 255 = 76 → (76 + 255) / 2; green: 150 → 202; blue: 28 → 141;
  // white stays 255, black becomes 127, grey 128: 127 → 191.
  const uint32_t expected[2][3] = {{165, 202, 141}, {255, 127, 191}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const uint32_t g = expected[y][x];
      EXPECT_EQ(g24.at(x, y), 0xFF000000 | g << 16 | g << 8 | g) << x << "," << y;
    }
  EXPECT_EQ(GreyBitmap32(src.b), nullptr) << "a 24-bit source has no alpha to keep";

  int32_t w, h;
  Bitmap argb(LoadBitmapFile((kFixtures / "argb32.bmp").c_str(), &w, &h));
  ASSERT_NE(argb.b, nullptr);
  Bitmap g32(MakeGreyedBitmap(argb.b));
  ASSERT_NE(g32.b, nullptr);
  EXPECT_EQ(g32.b->bits, 32);
  EXPECT_EQ(g32.at(0, 0), 0xFFFFFFFFu);  // opaque white: the opaque grey 255
  EXPECT_EQ(g32.at(1, 0), 0x00000000u);  // transparent black: fully transparent black
  EXPECT_EQ(g32.at(0, 1), 0x00000000u);  // transparent white: premultiplied to 0
  EXPECT_EQ(g32.at(1, 1), 0xFF7F7F7Fu);  // opaque black: 127
  EXPECT_EQ(MakeGreyedBitmap(nullptr), nullptr);
}

// ---- BYTE images ---------------------------------------------------------------------

class ByteImages : public jixtest::StatementTest {
 protected:
  static JIX_VPTR bytes(std::initializer_list<JIX_MEMINT> dims, std::initializer_list<int> values) {
    std::vector<JIX_MEMINT> d(dims);
    JIX_VPTR v = nullptr;
    auto *p = reinterpret_cast<UCHAR *>(
        JIX_MakeTempArray(JIX_TYP_BYTE, static_cast<int>(d.size()), d.data(), JIX_ARR_FILL_ZERO, &v));
    int i = 0;
    for (int x : values) p[i++] = static_cast<UCHAR>(x);
    return v;
  }
};

TEST_F(ByteImages, PackedBitsColourPlanesAndTheFirstColourOfAMenuImage) {
  // [2, 2]: bit 0 the leftmost pixel, a set bit black, the first row the top;
  // ten pixels wide (six of the second byte left out).
  JIX_VPTR packed = bytes({2, 2}, {0x01, 0x02, 0xFE, 0x00});
  Bitmap mono(JIX_WinBitmapFromBytes(packed, 10, 2));
  ASSERT_NE(mono.b, nullptr);
  EXPECT_EQ(mono.b->bits, 1);
  ASSERT_EQ(mono.b->width, 10);
  const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
  EXPECT_EQ(rows(mono.b),
            (std::vector<std::vector<uint32_t>>{{K, W, W, W, W, W, W, W, W, K}, {W, K, K, K, K, K, K, K, W, W}}));
  JIX_Deltmp(packed);

  // [2, 2, 3]: planes red, green, blue; the first row of the array the
  // bottom one.
  JIX_VPTR rgb = bytes({2, 2, 3}, {10, 20, 30, 40, /*green*/ 10, 0, 0, 0, /*blue*/ 10, 0, 0, 99});
  Bitmap colour(JIX_WinBitmapFromBytes(rgb, 0, 0));
  ASSERT_NE(colour.b, nullptr);
  EXPECT_EQ(colour.b->bits, 24);
  EXPECT_EQ(colour.at(0, 1), 0xFF0A0A0Au);
  EXPECT_EQ(colour.at(1, 0), 0xFF280063u);
  // As a menu image: the first pixel's colour becomes transparent.
  Bitmap menu(JIX_WinDibFromRGB(rgb));
  ASSERT_NE(menu.b, nullptr);
  EXPECT_EQ(menu.b->bits, 32);
  EXPECT_EQ(menu.at(0, 1), 0x000A0A0Au);
  EXPECT_EQ(menu.at(1, 1), 0xFF140000u);
  EXPECT_EQ(JIX_WinDibFromRGBA(rgb), nullptr);
  JIX_Deltmp(rgb);

  JIX_VPTR rgba = bytes({1, 1, 4}, {1, 2, 3, 128});
  Bitmap alpha(JIX_WinDibFromRGBA(rgba));
  ASSERT_NE(alpha.b, nullptr);
  EXPECT_EQ(alpha.at(0, 0), 0x80010203u);
  JIX_Deltmp(rgba);
  JIX_VPTR flat = bytes({4}, {1, 2, 3, 4});
  EXPECT_EQ(JIX_WinBitmapFromBytes(flat, 4, 1), nullptr);
  JIX_Deltmp(flat);
}

// ---- The search for a file ------------------------------------------------------

// A folder tree of its own: cwd/, path1/, path2/ and dist/resource/bitmaps/,
// with the current folder, !PATH and !DIR pointed at them.
class BitmapSearch : public jixtest::WidgetTest {
 protected:
  fs::path root, old_cwd;
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    WidgetTest::SetUp();
    root = fs::temp_directory_path() / ("jix_bmpsearch_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char *d : {"cwd", "path1", "path2", "dist/resource/bitmaps"}) fs::create_directories(root / d);
    old_cwd = fs::current_path();
    fs::current_path(root / "cwd");
    jix::sysvar_store_text("!PATH", (root / "path1").string() + ":" + (root / "path2").string());
    jix::sysvar_store_text("!DIR", (root / "dist").string());
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    fs::remove_all(root);
    WidgetTest::TearDown();
  }
  // A copy of a fixture, whose pixel size tells which one was found.
  void put(const char *fixture, const fs::path &where) {
    fs::create_directories(where.parent_path());
    fs::copy_file(kFixtures / fixture, where, fs::copy_options::overwrite_existing);
  }
  // The width of what FindBitmapFile finds, 0 for nothing.
  static int found(const char *name) {
    int32_t w = 0, h = 0;
    Bitmap b(FindBitmapFile(name, &w, &h));
    return b.b ? w : 0;
  }
  std::string rel(const std::string &p) const { return p.substr(root.string().size()); }
};

TEST_F(BitmapSearch, TheCurrentFolderComesFirstThenEachPathFolderThenTheResourceFolder) {
  put("argb32.bmp", root / "dist/resource/bitmaps/open.bmp");  // 2 wide
  EXPECT_EQ(found("open"), 2);
  put("rgb24.bmp", root / "path2/open.BMP");  // 3 wide
  EXPECT_EQ(found("open"), 3);
  put("pal8.bmp", root / "path1/open.bmp");  // 5 wide
  EXPECT_EQ(found("open"), 5);
  put("mono1.bmp", root / "cwd/open.bmp");  // 9 wide
  EXPECT_EQ(found("open"), 9);
  EXPECT_EQ(found("nosuch"), 0);
  EXPECT_EQ(found(""), 0);
  EXPECT_EQ(found(nullptr), 0);
  // A file that is no bitmap is passed over.
  std::ofstream(root / "cwd/open") << "not a bitmap";
  EXPECT_EQ(found("open"), 9);
}

TEST_F(BitmapSearch, ExtensionsAreAddedOnlyToNamesWithoutOneAndASemicolonNameIsTriedAsGiven) {
  struct Case {
    const char *name;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      {"open",
       {"open", "open.bmp", "open.BMP", "/path1/open", "/path1/open.bmp", "/path1/open.BMP", "/path2/open",
        "/path2/open.bmp", "/path2/open.BMP", "/dist/resource/bitmaps/open", "/dist/resource/bitmaps/open.bmp",
        "/dist/resource/bitmaps/open.BMP"}},
      {"a.bmp.old", {"a.bmp.old", "/path1/a.bmp.old", "/path2/a.bmp.old", "/dist/resource/bitmaps/a.bmp.old"}},
      {"B.BMP", {"B.BMP", "/path1/B.BMP", "/path2/B.BMP", "/dist/resource/bitmaps/B.BMP"}},
      {"x.Bmp",
       {"x.Bmp", "x.Bmp.bmp", "x.Bmp.BMP", "/path1/x.Bmp", "/path1/x.Bmp.bmp", "/path1/x.Bmp.BMP", "/path2/x.Bmp",
        "/path2/x.Bmp.bmp", "/path2/x.Bmp.BMP", "/dist/resource/bitmaps/x.Bmp", "/dist/resource/bitmaps/x.Bmp.bmp",
        "/dist/resource/bitmaps/x.Bmp.BMP"}},
      {";odd", {";odd", ";odd.bmp", ";odd.BMP"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> got;
    for (const std::string &p : jix::bitmap_file_candidates(c.name))
      got.push_back(p.rfind(root.string(), 0) == 0 ? rel(p) : p);
    EXPECT_EQ(got, c.candidates) << c.name;
  }
  put("rgb24.bmp", root / "path1/;odd.bmp");
  EXPECT_EQ(found(";odd"), 0);
  put("rgb24.bmp", root / "cwd/;odd.bmp");
  EXPECT_EQ(found(";odd"), 3);
}

TEST_F(BitmapSearch, ACandidateTooLongForAPathIsSkippedNotCut) {
  // A !PATH folder whose name with the file name "ab.bmp" is 1026
  // characters long: cut at 1024 that would name "ab.b" in the same folder.
  fs::path deep = root;
  const size_t want = static_cast<size_t>(jix::kPathMax) - 4;  // the folder with its '/'
  while (deep.string().size() + 1 < want) {
    const size_t room = want - deep.string().size() - 2;  // one '/' before, one after
    deep /= std::string(std::min<size_t>(room, 200), 'd');
  }
  ASSERT_EQ(deep.string().size() + 1, want);
  fs::create_directories(deep);
  put("rgb24.bmp", deep / "ab.b");
  jix::sysvar_store_text("!PATH", deep.string());
  EXPECT_EQ(found("ab.bmp"), 0);
  for (const std::string &p : jix::bitmap_file_candidates("ab.bmp"))
    EXPECT_LE(p.size(), static_cast<size_t>(jix::kPathMax));
  // The file's own name fits, and is found there.
  EXPECT_EQ(found("ab.b"), 3);
}

// ---- Bitmap buttons ---------------------------------------------------------------

TEST_F(BitmapSearch, ABitmapButtonHoldsItsBitmapsAndAMissingFileGivesATextButtonWith707) {
  put("rgb24.bmp", root / "cwd/open.bmp");
  run("b = widget_base()");
  WIDGET_REC *w = made("widget_button(b, value='open', /bitmap)");
  ASSERT_NE(w, nullptr);
  const auto &n = w->native.button;
  EXPECT_EQ(n.value_kind, 2);
  EXPECT_TRUE(w->options & WOPT_BITMAP);
  EXPECT_EQ(w->win_style & 0xB, 0xB);
  ASSERT_NE(n.bitmap, nullptr);
  ASSERT_NE(n.bitmap_greyed, nullptr);
  EXPECT_EQ(n.bitmap_width, 3);
  EXPECT_EQ(n.bitmap_height, 2);
  EXPECT_EQ(JIX_WinBitmapPixel(n.bitmap_greyed, 1, 1), 0x7F7F7Fu);

  const std::string out = run("w = widget_button(b, value='nosuch', /bitmap) & print, w gt 0");
  EXPECT_NE(out.find("WIDGET_BUTTON: Can't open bitmap file: nosuch"), std::string::npos) << out;
  EXPECT_NE(out.find("1"), std::string::npos) << "creation goes on";
  WIDGET_REC *text = record(static_cast<JIX_ULONG>(number("print, w")));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->native.button.value_kind, 1);
  EXPECT_FALSE(text->options & WOPT_BITMAP);
  EXPECT_EQ(text->win_style & 0xB, 0);
  EXPECT_EQ(text->native.button.bitmap, nullptr);
  JIX_VPTR label = text->native.button.value_var;
  ASSERT_NE(label, nullptr);
  ASSERT_EQ(label->type, JIX_TYP_STRING);
  EXPECT_EQ(std::string(label->value.str.s, label->value.str.slen), "nosuch");
}

TEST_F(BitmapSearch, ByteValuesAndMenuImagesAreMadeAtCreation) {
  run("b = widget_base(mbar=bar) & m = widget_button(bar, value='File', /menu)");
  WIDGET_REC *packed = made("widget_button(b, value=bytarr(2, 3) + 1b, x_bitmap_extra=3)");
  ASSERT_NE(packed->native.button.bitmap, nullptr);
  EXPECT_EQ(packed->native.button.bitmap->width, 13);
  EXPECT_EQ(packed->native.button.bitmap->height, 3);
  EXPECT_NE(packed->native.button.bitmap_greyed, nullptr);
  WIDGET_REC *entry = made("widget_button(m, value='Open', image=bytarr(16, 16, 3))");
  ASSERT_NE(entry->native.button.menu_image, nullptr);
  EXPECT_EQ(entry->native.button.menu_image->width, 16);
  SetButtonBitmap(entry, nullptr);
  EXPECT_EQ(entry->native.button.menu_image, nullptr);
}

}  // namespace
