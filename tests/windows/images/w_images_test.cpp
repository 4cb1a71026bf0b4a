// Icons of top-level bases and the picture helpers, on the headless window
// system: icon files written by an outside writer (PIL) give a large and a
// small icon, bitmap files one, a missing file the warning; picking the
// nearest size; bitmaps read back bottom row first; PNG images of icon
// files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "windows/widget_window_fixture.hpp"
#include "windows/images/w_bitmap.hpp"
#include "windows/images/w_images.hpp"
#include "support/own_process.hpp"

namespace fs = std::filesystem;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Icons);

using jixtest::WidgetWindowTest;

class Icons : public WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    dir_ = fs::temp_directory_path() / ("jix_icons_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    WidgetWindowTest::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Writes the fixtures with PIL: a two-size icon file and a bitmap file;
  // false when PIL is missing.
  bool write_fixtures() {
    const std::string script =
        "from PIL import Image\n"
        "im = Image.new('RGB', (48, 48), (200, 10, 10))\n"
        "im.putpixel((0, 47), (1, 2, 3))\n"
        "im.save('" +
        (dir_ / "two.ico").string() +
        "', format='ICO', sizes=[(32, 32), (16, 16)], bitmap_format='bmp')\n"
        "bm = Image.new('RGB', (20, 10), (0, 255, 0))\n"
        "bm.putpixel((0, 9), (9, 9, 9))\n"
        "bm.save('" +
        (dir_ / "one.bmp").string() + "')\n";
    const std::string file = (dir_ / "make.py").string();
    if (FILE *f = std::fopen(file.c_str(), "w")) {
      std::fputs(script.c_str(), f);
      std::fclose(f);
    }
    return std::system(("/usr/bin/python3 " + file + " 2>/dev/null").c_str()) == 0;
  }
  std::string path(const char *name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Icons, IconAndBitmapFilesGiveTheirIconsAndAMissingFileWarns) {
  if (!write_fixtures()) FAIL() << "PIL is not installed (scripts/setup.sh installs it)";
  const std::string out = run(("b = widget_base(bitmap=['" + path("two.ico") + "', '" + path("one.bmp") + "', '" +
                               path("missing.ico") + "'], /mask)")
                                  .c_str());
  EXPECT_NE(out.find("could not create icon from file:"), std::string::npos) << out;
  EXPECT_NE(out.find(path("missing.ico")), std::string::npos) << out;
  const auto *list = static_cast<const JIX_WIN_ICON_LIST *>(var("b")->native.base.icons);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->icons[0]->width, 32);
  EXPECT_EQ(list->icons[1]->width, 16);
  EXPECT_EQ(list->icons[0]->pixels[5 * 32 + 5], 0xFFC80A0Au);
  // The bitmap's icon: its bottom-left colour transparent with MASK.
  const WIDGET_BITMAP *bmp = list->icons[2];
  EXPECT_EQ(bmp->width, 20);
  EXPECT_EQ(bmp->pixels[9 * 20 + 0], 0u);
  EXPECT_EQ(bmp->pixels[0], 0xFF00FF00u);
  // Quiet output hides the warning.
  EXPECT_EQ(run(("!quiet = 1 & b2 = widget_base(bitmap='" + path("missing.ico") + "') & !quiet = 0").c_str()), "");
  // A group member takes a copy of its leader's list.
  run("b3 = widget_base(group_leader=b)");
  const auto *copy = static_cast<const JIX_WIN_ICON_LIST *>(var("b3")->native.base.icons);
  if (copy) {
    EXPECT_EQ(copy->count, 3);
    EXPECT_NE(copy->icons[0], list->icons[0]);
  }
}

// Icon files whose large image is stored as PNG (as PIL writes 256 × 256
// images): beside bitmap images, and alone (then scaled to both sizes).
// The PNG image's transparency is kept; a damaged PNG image is skipped as a
// damaged bitmap image is.
TEST_F(Icons, PngImagesOfIconFilesAreRead) {
  const std::string script =
      "from PIL import Image\n"
      "import struct\n"
      "im = Image.new('RGBA', (256, 256), (10, 20, 200, 255))\n"
      "for x in range(128):\n"
      "  for y in range(256):\n"
      "    im.putpixel((x, y), (250, 120, 0, 255))\n"
      "for x in range(240, 256):\n"
      "  for y in range(16):\n"
      "    im.putpixel((x, y), (0, 0, 0, 0))\n"
      "im.save('" +
      path("png.ico") +
      "', format='ICO', sizes=[(256, 256)])\n"
      "im.save('" +
      path("png32.ico") +
      "', format='ICO', sizes=[(32, 32)])\n"
      "im.save('" +
      path("bmp.ico") +
      "', format='ICO', sizes=[(16, 16)], bitmap_format='bmp')\n"
      // PIL writes one kind a file: the PNG entry joins the bitmap ones.
      "def entries(name):\n"
      "  d = open(name, 'rb').read()\n"
      "  out = []\n"
      "  for k in range(struct.unpack_from('<H', d, 4)[0]):\n"
      "    e = d[6 + 16 * k:22 + 16 * k]\n"
      "    size, at = struct.unpack_from('<II', e, 8)\n"
      "    out.append((e[:8], d[at:at + size]))\n"
      "  return out\n"
      "es = entries('" +
      path("png.ico") + "') + entries('" + path("png32.ico") + "') + entries('" + path("bmp.ico") +
      "')\n"
      "head = struct.pack('<HHH', 0, 1, len(es))\n"
      "at = 6 + 16 * len(es)\n"
      "body = b''\n"
      "for e, data in es:\n"
      "  head += e + struct.pack('<II', len(data), at + len(body))\n"
      "  body += data\n"
      "open('" +
      path("mixed.ico") +
      "', 'wb').write(head + body)\n"
      "d = bytearray(open('" +
      path("png.ico") +
      "', 'rb').read())\n"
      "at = struct.unpack_from('<I', d, 18)[0]\n"
      "d[at + 40:at + 60] = bytes(20)\n"
      "open('" +
      path("broken.ico") +
      "', 'wb').write(d)\n"
      "print(open('" +
      path("mixed.ico") + "', 'rb').read().count(b'\\x89PNG'), open('" + path("png.ico") +
      "', 'rb').read().count(b'\\x89PNG'))\n";
  const std::string file = path("make_png.py");
  if (FILE *f = std::fopen(file.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  FILE *p = popen(("/usr/bin/python3 " + file + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char said[64] = {};
  const bool read = std::fgets(said, sizeof said, p) != nullptr;
  if (pclose(p) != 0 || !read) FAIL() << "PIL is not installed (scripts/setup.sh installs it)";
  // The fixtures hold what the test is about: one PNG image in each file.
  ASSERT_EQ(std::string(said), "2 1\n");

  const auto icons = [&](const char *name) {
    run(("b = widget_base(bitmap='" + path(name) + "')").c_str());
    return static_cast<const JIX_WIN_ICON_LIST *>(var("b")->native.base.icons);
  };
  // Beside a bitmap: the large icon is the 32 × 32 PNG image (its
  // transparent corner kept), the small one the 16 × 16 bitmap.
  const JIX_WIN_ICON_LIST *mixed = icons("mixed.ico");
  ASSERT_NE(mixed, nullptr);
  ASSERT_EQ(mixed->count, 2);
  ASSERT_EQ(mixed->icons[0]->width, 32);
  ASSERT_EQ(mixed->icons[1]->width, 16);
  EXPECT_EQ(mixed->icons[0]->pixels[16 * 32 + 1], 0xFFFA7800u);
  EXPECT_EQ(mixed->icons[0]->pixels[31] >> 24, 0u);
  EXPECT_EQ(mixed->icons[1]->pixels[8 * 16 + 14] & 0xFFFFFF, 0x0A14C8u);
  // The PNG image alone gives both sizes: the left half orange, the right
  // blue, the top-right corner transparent.
  const JIX_WIN_ICON_LIST *png = icons("png.ico");
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(png->count, 2);
  for (int k = 0; k < 2; ++k) {
    const WIDGET_BITMAP *icon = png->icons[k];
    const int n = k == 0 ? 32 : 16;
    SCOPED_TRACE(n);
    ASSERT_EQ(icon->width, n);
    ASSERT_EQ(icon->height, n);
    EXPECT_EQ(icon->pixels[static_cast<size_t>(n / 2) * n + 1], 0xFFFA7800u);
    EXPECT_EQ(icon->pixels[static_cast<size_t>(n / 2) * n + n - 2], 0xFF0A14C8u);
    EXPECT_EQ(icon->pixels[n - 1] >> 24, 0u);
  }
  // A damaged PNG image: no icon, and the warning.
  const std::string out = run(("b = widget_base(bitmap='" + path("broken.ico") + "')").c_str());
  EXPECT_NE(out.find("could not create icon from file:"), std::string::npos) << out;
  const auto *none = static_cast<const JIX_WIN_ICON_LIST *>(var("b")->native.base.icons);
  EXPECT_TRUE(!none || none->count == 0);
}

TEST_F(Icons, PickingTheNearestWidthStopsAtAnExactOne) {
  run("b = widget_base()");
  WIDGET_REC *b = var("b");
  struct Case {
    int widths[2];
    int pick, expected;
  } cases[] = {{{32, 16}, 16, 16}, {{32, 48}, 16, 32}, {{48, 32}, 40, 48}, {{16, 32}, 100, 32}};
  for (const Case &c : cases) {
    JIX_WinFreeIconList(b);
    JIX_WIN_ICON_LIST *list = JIX_WinNewIconList(1);
    for (int w : c.widths) {
      run(("img = bytarr(" + std::to_string(w) + ", 8, 3)").c_str());
      JIX_VPTR img = JIX_GetVarAddr(const_cast<char *>("img"));
      WIDGET_BITMAP *dib = JIX_WinDib24FromRGB(img);
      JIX_WinIconListAdd(list, JIX_WinIconFromBitmap(dib, 0));  // a copy: the picture stays ours
      JIX_WinBitmapFree(dib);
    }
    b->native.base.icons = list;
    const WIDGET_BITMAP *icon = JIX_WinPickIcon(b, c.pick);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, c.expected) << c.widths[0] << " " << c.widths[1] << " for " << c.pick;
  }
  JIX_WinFreeIconList(b);
  EXPECT_EQ(JIX_WinPickIcon(b, 16), nullptr);
}

TEST_F(Icons, BitmapsReadBackBottomRowFirstAndMasksSplitColours) {
  run("p = bytarr(3, 2, 3) & p[*, *, 0] = [[1, 2, 3], [4, 5, 6]] & p[*, *, 2] = 9");
  JIX_VPTR p = JIX_GetVarAddr(const_cast<char *>("p"));
  WIDGET_BITMAP *b = JIX_WinDib24FromRGB(p);
  ASSERT_NE(b, nullptr);
  UCHAR out[18] = {};
  EXPECT_EQ(JIX_WinBitmapReadRGB(b, 0, 0, out), 18u);
  const UCHAR red[6] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out[i], red[i]) << i;
    EXPECT_EQ(out[12 + i], 9) << i;
  }
  // A 2 × 1 block of the bottom-left corner.
  UCHAR block[6] = {};
  EXPECT_EQ(JIX_WinBitmapReadRGB(b, 2, 1, block), 6u);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[1], 2);
  // Mask and colour of pixels of the transparent colour.
  const uint32_t transparent = 0x010009;
  WIDGET_BITMAP *mask = nullptr, *colour = nullptr;
  ASSERT_TRUE(JIX_WinIconMaskBitmaps(b, &transparent, &mask, &colour));
  // The bottom-left pixel (1, 0, 9) is the last row's first.
  EXPECT_EQ(mask->pixels[3] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(colour->pixels[3] & 0xFFFFFF, 0u);
  EXPECT_EQ(mask->pixels[4] & 0xFFFFFF, 0u);
  EXPECT_EQ(colour->pixels[4] & 0xFFFFFF, 0x020009u);
  JIX_WinBitmapFree(mask);
  JIX_WinBitmapFree(colour);
  EXPECT_EQ(JIX_WinDib24FromRGB(nullptr), nullptr);
  JIX_WinBitmapFree(b);
}

}  // namespace
