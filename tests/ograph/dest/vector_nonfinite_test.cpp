// Vector files of a view whose text, image, polyline and polygons have
// non-finite coordinates: each stays valid for its outside reader (qpdf and
// poppler, ghostscript, Coin's VRML reader), keeps everything drawn after
// those items, and leaves out of a primitive what the renderer leaves out
// of a buffer: the text and image at no finite place, and the segments and
// triangles that touch a non-finite vertex.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(NonFiniteVector);

namespace fs = std::filesystem;
namespace ws = jix::winsys;
using jixtest::shell;

class NonFiniteVector : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    setenv("JIX_WINDOW_SYSTEM", "headless", 1);
    if (ws::active_system() != ws::System::kHeadless) GTEST_SKIP() << "another back end was chosen in this process";
    StatementTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("vector_nonfinite_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // On black: a red polyline with its third vertex at NaN, a green
    // pentagon with its third vertex at NaN, texts at NaN and at infinity,
    // an image at NaN and one at a place, and then a text that must stay.
    for (const char *line :
         {"nan = !values.f_nan & inf = !values.f_infinity",
          "v = obj_new('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 0])",
          "m = obj_new('JIXgrModel') & v->add, m",
          "m->add, obj_new('JIXgrText', 'nan', LOCATIONS=[nan, 0.5], COLOR=[255, 255, 255])",
          "m->add, obj_new('JIXgrText', 'inf', LOCATIONS=[0.5, inf], COLOR=[255, 255, 255])",
          "m->add, obj_new('JIXgrPolyline', [0.1, 0.5, nan, 0.9], [0.1, 0.9, 0.5, 0.1], COLOR=[255, 0, 0])",
          "m->add, obj_new('JIXgrPolygon', [0.6, 0.8, nan, 0.8, 0.6], [0.6, 0.6, 0.7, 0.8, 0.8], COLOR=[0, 255, 0])",
          "m->add, obj_new('JIXgrImage', bytarr(3, 4, 4) + 90b, LOCATION=[nan, 0.1], DIMENSIONS=[0.2, 0.2])",
          "m->add, obj_new('JIXgrImage', bytarr(3, 4, 4) + 90b, LOCATION=[0.6, 0.1], DIMENSIONS=[0.2, 0.2])",
          "m->add, obj_new('JIXgrText', 'kept', LOCATIONS=[0.1, 0.3], COLOR=[255, 255, 255])"})
      ASSERT_EQ(code_of(line), 0) << line << jixtest::captured();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    run("obj_destroy, obj_valid()");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    StatementTest::TearDown();
  }
  std::string file(const char *name) const { return (dir_ / name).string(); }
  // Output of a command that must succeed.
  static std::string tool(const std::string &cmd) {
    std::string out;
    EXPECT_EQ(shell(cmd + " 2>&1", &out), 0) << cmd << "\n" << out;
    return out;
  }
  // Runs the statement and fails on any message but the notice of the
  // arithmetic on NaN, which a buffer's DRAW of the view gives as well.
  static void expect_done(const std::string &statement) {
    const std::string out = run(statement.c_str());
    EXPECT_TRUE(out.empty() || out == "% Program caused arithmetic error: Floating illegal operand\n")
        << statement << "\n"
        << out;
  }
  // True when the text holds a number that is no number.
  static bool has_non_finite(const std::string &text) {
    return std::regex_search(text, std::regex(R"((^|[\s\[(,-])(nan|inf)\b)", std::regex::icase));
  }
  fs::path dir_;
};

// The page as poppler paints it and the view drawn into a buffer agree away
// from edges and from the text (the fonts differ); qpdf finds nothing, and
// the text after the non-finite ones is on the page.
TEST_F(NonFiniteVector, PdfIsValidAndItsPageLooksLikeTheBuffer) {
  setenv("JIX_DISABLE_PDF_COMPRESSION", "1", 1);
  expect_done("b = obj_new('JIXgrBuffer', DIMENSIONS=[200, 200]) & b->draw, v & b->getproperty, IMAGE_DATA=img");
  ASSERT_EQ(code_of(("openw, u, '" + file("buffer.rgb") + "', /get_lun & writeu, u, img & free_lun, u").c_str()), 0);
  const std::string pdf = file("n.pdf");
  expect_done(
      "o = obj_new('JIXgrPDF', UNITS=0, LOCATION=[0, 0]) & o->setproperty, DIMENSIONS=[200, 200] & "
      "o->addpage, DIMENSIONS=[200, 200] & o->draw, v & o->save, '" +
      pdf + "'");
  unsetenv("JIX_DISABLE_PDF_COMPRESSION");
  const std::string check = tool("qpdf --check '" + pdf + "'");
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  EXPECT_FALSE(has_non_finite(jixtest::read_file(pdf)));
  EXPECT_EQ(tool("pdftotext '" + pdf + "' -"), "kept\n\n\f");
  tool("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + file("page") + "'");
  const std::string cmp =
      "from PIL import Image, ImageFilter\n"
      "r = Image.frombytes('RGB', (200, 200), open('" +
      file("buffer.rgb") +
      "', 'rb').read()).transpose(Image.FLIP_TOP_BOTTOM)\n"
      "edges = r.convert('L').filter(ImageFilter.FIND_EDGES).filter(ImageFilter.MaxFilter(5))\n"
      "p = Image.open('" +
      file("page.png") +
      "').convert('RGB')\n"
      "assert p.size == r.size, p.size\n"
      "bad = lit = 0\n"
      "for y in range(200):\n"
      "  for x in range(200):\n"
      "    if edges.getpixel((x, y)) > 0 or (10 <= x < 70 and 120 <= y < 148): continue\n"
      "    a, b = p.getpixel((x, y)), r.getpixel((x, y))\n"
      "    lit += max(b) > 0\n"
      "    bad += max(abs(i - j) for i, j in zip(a, b)) > 8\n"
      "print(bad, lit > 900)\n";
  std::ofstream(dir_ / "cmp.py") << cmp;
  EXPECT_EQ(tool("/usr/bin/python3 '" + file("cmp.py") + "'"), "0 True\n");
}

// Ghostscript runs the whole EPS without an error and finds the text that
// follows the non-finite ones.
TEST_F(NonFiniteVector, EpsRunsInGhostscript) {
  const std::string eps = file("n.eps");
  expect_done(
      "c = obj_new('JIXgrClipboard', DIMENSIONS=[200, 200]) & "
      "c->draw, v, /POSTSCRIPT, /VECTOR, FILENAME='" +
      eps + "'");
  const std::string text = jixtest::read_file(eps);
  EXPECT_FALSE(has_non_finite(text)) << text;
  EXPECT_EQ(tool("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage '" + eps + "'"), "");
  EXPECT_NE(tool("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + eps + "'").find("kept"),
            std::string::npos);
}

// Coin reads the world; the polyline keeps its one finite segment and the
// pentagon the one triangle of its fan that does not touch the NaN vertex,
// as a buffer draws them.
TEST_F(NonFiniteVector, VrmlIsReadByCoinAndLosesOnlyWhatTouchesTheNonFinitePoints) {
  const std::string wrl = file("n.wrl");
  expect_done("r = obj_new('JIXgrVRML', FILENAME='" + wrl + "') & r->draw, v & obj_destroy, r");
  const std::string text = jixtest::read_file(wrl);
  EXPECT_FALSE(has_non_finite(text)) << text;
  tool(std::string("ASAN_OPTIONS=detect_leaks=0 ") + JIX_TEST_VRML_READER + " '" + wrl + "'");
  EXPECT_NE(text.find("geometry IndexedLineSet {\n\t\tcoordIndex [\n\t\t\t0,1,-1,\n\t\t\t]\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("coordIndex [\n\t\t\t0,3,4,-1,\n"), std::string::npos) << text;
  // One image: the one at a place.
  size_t images = 0;
  for (size_t at = 0; (at = text.find("image 4 4 3\n", at)) != std::string::npos; ++at) ++images;
  EXPECT_EQ(images, 1u) << text;
}

// A polygon drawn as its outline and one drawn as points keep their
// finite part, and Coin reads them.
TEST_F(NonFiniteVector, VrmlOfAPolygonOutlineAndPointsKeepsTheFinitePart) {
  const std::string wrl = file("o.wrl");
  ASSERT_EQ(
      code_of("m->add, obj_new('JIXgrPolygon', [0.1, 0.3, nan, 0.3, 0.1], [0.6, 0.6, 0.7, 0.8, 0.8], STYLE=1)"), 0);
  ASSERT_EQ(code_of("m->add, obj_new('JIXgrPolygon', [0.1, 0.3, nan], [0.1, 0.1, 0.2], STYLE=0)"), 0);
  expect_done("r = obj_new('JIXgrVRML', FILENAME='" + wrl + "') & r->draw, v & obj_destroy, r");
  const std::string text = jixtest::read_file(wrl);
  EXPECT_FALSE(has_non_finite(text)) << text;
  tool(std::string("ASAN_OPTIONS=detect_leaks=0 ") + JIX_TEST_VRML_READER + " '" + wrl + "'");
}

}  // namespace
