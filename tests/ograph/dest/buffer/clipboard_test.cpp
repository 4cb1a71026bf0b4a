// The clipboard destination on the headless back end's in-memory
// clipboard: the bitmap of a DRAW without keywords (read by Pillow), the
// EPS picture of the bitmap and vector EPS (rendered by ghostscript), the
// metafile (checked by the record dumper and emf2svg), and the colour table
// of an indexed export.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ograph/dest/buffer/gclipboard.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/headless/headless.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Clipboard);
JIX_TEST_SUITE_IN_OWN_PROCESS(ClipboardColourPlanes);

namespace fs = std::filesystem;
namespace ws = jix::winsys;
using jixtest::shell;

class Clipboard : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
    StatementTest::SetUp();
    dir_ = fs::temp_directory_path() / ("jix_clipboard_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    run("v = obj_new('JIXgrView', COLOR=[200, 40, 10], VIEWPLANE_RECT=[-1, -1, 2, 2])");
    run("m = obj_new('JIXgrModel') & v->add, m");
    run("m->add, obj_new('JIXgrPolygon', [-0.5, 0.5, 0], [-0.5, -0.5, 0.5], COLOR=[0, 0, 255])");
    run("m->add, obj_new('JIXgrText', 'f(x)', LOCATIONS=[-0.8, 0.7])");
    run("c = obj_new('JIXgrClipboard')");
  }
  void TearDown() override {
    if (IsSkipped()) return;
    run("obj_destroy, [c, v]");
    fs::remove_all(dir_);
  }
  // The form of the clipboard with that MIME type ("" when there is none),
  // written to a file of that name too.
  std::string form(const std::string &mime, const std::string &file) {
    for (const ws::ClipboardItem &i : ws::headless::clipboard_data())
      if (i.mime == mime) {
        std::ofstream(dir_ / file, std::ios::binary) << i.bytes;
        return i.bytes;
      }
    return std::string();
  }
  std::string mimes() {
    std::string out;
    for (const ws::ClipboardItem &i : ws::headless::clipboard_data()) out += i.mime + " ";
    return out;
  }
  fs::path dir_;
};

TEST_F(Clipboard, ADrawWithoutKeywordsPutsA640By480Bitmap) {
  EXPECT_EQ(run("c->draw, v"), "");
  ASSERT_NE(form("image/bmp", "c.bmp"), "") << mimes();
  EXPECT_NE(form("image/png", "c.png"), "");
  std::string out;
  ASSERT_EQ(shell("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + (dir_ / "c.bmp").string() +
                      "').convert('RGB'); print(im.size, im.getpixel((2, 2)), im.getpixel((320, 300)))\"",
                  &out),
            0)
      << out;
  EXPECT_EQ(out, "(640, 480) (200, 40, 10) (0, 0, 255)\n");
}

TEST_F(Clipboard, PostScriptOfTheBitmapAndVectorPostScriptAreTextForms) {
  for (const char *draw : {"c->draw, v, /POSTSCRIPT", "c->draw, v, /POSTSCRIPT, /VECTOR"}) {
    EXPECT_EQ(run(draw), "") << draw;
    const std::string eps = form("application/postscript", "c.eps");
    ASSERT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u) << draw << mimes();
    EXPECT_EQ(form("text/plain", "t.eps"), eps);
    std::string out;
    EXPECT_EQ(shell("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop -sDEVICE=png16m -sOutputFile=" +
                        (dir_ / "c.png").string() + " '" + (dir_ / "c.eps").string() + "'",
                    &out),
              0)
        << out;
    EXPECT_EQ(out, "") << draw;
  }
  // The vector document holds the polygon and the text.
  const std::string eps = form("application/postscript", "c.eps");
  EXPECT_NE(eps.find(" L CP F\n"), std::string::npos) << eps;
  EXPECT_NE(eps.find("(f\\(x\\))\n"), std::string::npos) << eps;
  std::string out;
  ASSERT_EQ(
      shell("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + (dir_ / "c.eps").string() + "'",
            &out),
      0);
  EXPECT_NE(out.find("f(x)"), std::string::npos) << out;
}

// The bounding box of either EPS holds the whole picture: at 100 pixels an
// inch, 199 x 99 pixels are 143.28 x 71.28 points, which a box of 143 x 71
// would cut when a reader crops to it; at 72 an inch the box is the picture.
TEST_F(Clipboard, TheEpsBoundingBoxHoldsThePicture) {
  struct Case {
    const char *resolution, *box;
  };
  for (const Case &c : {Case{"[0.0254, 0.0254]", "%%BoundingBox: 0 0 144 72\n"},
                        Case{"[2.54 / 72, 2.54 / 72]", "%%BoundingBox: 0 0 199 99\n"}})
    for (const char *vector : {"", ", /VECTOR"}) {
      const std::string file = (dir_ / "b.eps").string();
      run(("c->setproperty, DIMENSIONS=[199, 99], RESOLUTION=" + std::string(c.resolution)).c_str());
      EXPECT_EQ(run(("c->draw, v, /POSTSCRIPT" + std::string(vector) + ", FILENAME='" + file + "'").c_str()), "");
      const std::string eps = jixtest::read_file(file);
      EXPECT_NE(eps.find(c.box), std::string::npos) << c.resolution << vector << "\n" << eps.substr(0, 200);
      std::string out;
      ASSERT_EQ(shell("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox '" + file + "' 2>&1", &out), 0) << out;
      double box[4] = {0, 0, 0, 0};
      const size_t hires = out.find("%%HiResBoundingBox:");
      ASSERT_NE(hires, std::string::npos) << out;
      ASSERT_EQ(std::sscanf(out.c_str() + hires, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box[0], &box[1], &box[2],
                            &box[3]),
                4);
      long w = 0, h = 0;
      ASSERT_EQ(std::sscanf(c.box, "%%%%BoundingBox: 0 0 %ld %ld", &w, &h), 2);
      // Ghostscript counts every device pixel a fill touches: a hundredth.
      EXPECT_LE(box[2], w + 0.02) << out;
      EXPECT_LE(box[3], h + 0.02) << out;
      EXPECT_GT(box[2], w - 1.0) << out;
      EXPECT_GT(box[3], h - 1.0) << out;
    }
}

TEST_F(Clipboard, AVectorDrawWithoutPostScriptPutsAMetafile) {
  EXPECT_EQ(run("c->draw, v, /VECTOR"), "");
  ASSERT_NE(form("image/x-emf", "c.emf"), "") << mimes();
  std::string out;
  EXPECT_EQ(shell(std::string("/usr/bin/python3 ") + JIX_TEST_SOURCE_DIR + "/dgdevices/gr_wmf_dump.py '" +
                      (dir_ / "c.emf").string() + "'",
                  &out),
            0)
      << out;
  EXPECT_NE(out.find("POLYGON16"), std::string::npos) << out;
  EXPECT_NE(out.find("EXTTEXTOUTW"), std::string::npos) << out;
  EXPECT_EQ(
      shell("emf2svg-conv -i '" + (dir_ / "c.emf").string() + "' -o '" + (dir_ / "c.svg").string() + "'", &out), 0)
      << out;
}

TEST_F(Clipboard, AVectorDrawIntoAFileLeavesTheClipboardAndTheNextBitmapDrawWorks) {
  ws::clipboard_set_data({{"text/plain", "before"}});
  const std::string bad = (dir_ / "no" / "such.eps").string();
  EXPECT_NE(jixtest::StatementTest::code_of(("c->draw, v, /VECTOR, /POSTSCRIPT, FILENAME='" + bad + "'").c_str()),
            0);
  EXPECT_EQ(form("text/plain", "t.txt"), "before");
  run("c->draw, v");
  EXPECT_NE(form("image/bmp", "c.bmp"), "") << mimes();
}

TEST(ClipboardColourPlanes, AnIndexedExportHas256ColoursBlackBeyondThePalette) {
  const UCHAR planes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // red, green, blue of 3 entries
  const UCHAR *t = JIX_igExportColorPlanes(planes, 3);
  ASSERT_NE(t, nullptr);
  const std::vector<UCHAR> red(t, t + 256), green(t + 256, t + 512), blue(t + 512, t + 768);
  EXPECT_EQ(std::vector<UCHAR>(red.begin(), red.begin() + 3), (std::vector<UCHAR>{1, 2, 3}));
  EXPECT_EQ(std::vector<UCHAR>(green.begin(), green.begin() + 3), (std::vector<UCHAR>{4, 5, 6}));
  EXPECT_EQ(std::vector<UCHAR>(blue.begin(), blue.begin() + 3), (std::vector<UCHAR>{7, 8, 9}));
  for (int i = 3; i < 256; ++i) EXPECT_TRUE(red[i] == 0 && green[i] == 0 && blue[i] == 0) << i;
  EXPECT_EQ(JIX_igExportColorPlanes(nullptr, 3), nullptr);
}

}  // namespace
