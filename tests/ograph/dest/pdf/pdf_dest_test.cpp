// JIXgrPDF through the language: its properties and their units, pages of
// any size and orientation, the information entries, vector and image
// DRAWs whose pages poppler renders like a buffer's pixels, text in the
// WinAnsi encoding, uncompressed streams on request, and the refusals and
// errors. Every document is checked by qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/files.hpp"
#include "support/statements.hpp"
#include "support/own_process.hpp"

namespace {

using jixtest::shell;

class PdfDest : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("pdf_dest_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    unsetenv("JIX_DISABLE_PDF_COMPRESSION");
    run("obj_destroy, obj_valid()");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    StatementTest::TearDown();
  }
  std::string file(const char *name) const { return (dir_ / name).string(); }
  // Runs the statements, one a line, and fails on any message.
  void exec(const std::string &lines) {
    std::stringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      EXPECT_EQ(code_of(line.c_str()), 0) << line << "\n" << jixtest::captured();
    }
  }
  // Saves the document of o into name and checks it with qpdf.
  std::string save(const char *name) {
    const std::string path = file(name);
    exec("o->save, '" + path + "'");
    std::string out;
    EXPECT_EQ(shell("qpdf --check '" + path + "'", &out), 0) << out;
    return path;
  }
  static std::string tool(const std::string &cmd) {
    std::string out;
    EXPECT_EQ(shell(cmd, &out), 0) << cmd << "\n" << out;
    return out;
  }
  // A view with a grey background and a blue triangle, v.
  void scene() {
    exec(
        "v = obj_new('JIXgrView', COLOR=[230, 230, 230], VIEWPLANE_RECT=[-1, -1, 2, 2])\n"
        "m = obj_new('JIXgrModel')\n"
        "v->add, m\n"
        "m->add, obj_new('JIXgrPolygon', [-0.8, 0.8, 0], [-0.8, -0.8, 0.8], COLOR=[40, 80, 220])\n");
  }
  std::filesystem::path dir_;
};

TEST_F(PdfDest, PropertiesAndTheirUnits) {
  exec(
      "o = obj_new('JIXgrPDF')\n"
      "o->getproperty, DIMENSIONS=d, LOCATION=l, UNITS=u, IMAGE_DATA=img\n");
  EXPECT_EQ(run("print, d, l, u, size(img, /dimensions), format='(4f8.3, i3, 3i5)'"),
            "   8.000   6.000   0.250   2.500  1    3  576  432\n");
  // INIT only stores DIMENSIONS; SETPROPERTY resizes the frame buffer.
  exec(
      "p = obj_new('JIXgrPDF', DIMENSIONS=[4, 3])\n"
      "p->getproperty, DIMENSIONS=d, IMAGE_DATA=img\n");
  EXPECT_EQ(run("print, d, size(img, /dimensions), format='(2f8.3, 3i5)'"), "   4.000   3.000    3  576  432\n");
  exec(
      "p->setproperty, DIMENSIONS=[4, 3]\n"
      "p->getproperty, DIMENSIONS=d, IMAGE_DATA=img\n");
  EXPECT_EQ(run("print, d, size(img, /dimensions), format='(2f8.3, 3i5)'"), "   4.000   3.000    3  288  216\n");
  // UNITS=2 converts LOCATION and DIMENSIONS into centimetres.
  exec(
      "o->setproperty, UNITS=2\n"
      "o->getproperty, DIMENSIONS=d, LOCATION=l, UNITS=u\n");
  EXPECT_EQ(run("print, d, l, u, format='(4f8.3, i3)'"), "  20.320  15.240   0.635   6.350  2\n");
  // Bad values are refused, the others applied.
  EXPECT_EQ(code_of("o->setproperty, RESOLUTION=[0, 0.03], TITLE='kept'"), -864);
  EXPECT_EQ(code_of("o->setproperty, UNITS=3"), -124);
  EXPECT_EQ(code_of("o->setproperty, DIMENSIONS=[0, 1]"), -864);
  exec("o->getproperty, TITLE=t, AUTHOR=a\n");
  EXPECT_EQ(run("print, t, '|', a, '|'"), "kept||\n");
}

TEST_F(PdfDest, PagesAndInformation) {
  exec(
      "o = obj_new('JIXgrPDF', AUTHOR='An Author', CREATOR='The Creator', TITLE='A Title', SUBJECT='Some Subject', "
      "KEYWORDS='k1 k2')\n"
      "o->addpage\n"
      "o->addpage, DIMENSIONS=[8.5, 11], /LANDSCAPE\n"
      "o->addpage, DIMENSIONS=[2, 3]\n");
  const std::string path = save("pages.pdf");
  const std::string info = tool("pdfinfo -f 1 -l 3 '" + path + "'");
  for (const char *s : {"Author:          An Author", "Creator:         The Creator", "Title:           A Title",
                        "Subject:         Some Subject", "Keywords:        k1 k2", "Pages:           3",
                        "Page    1 size:  612 x 792 pts", "Page    1 rot:   0", "Page    2 size:  612 x 792 pts",
                        "Page    2 rot:   90", "Page    3 size:  144 x 216 pts"})
    EXPECT_NE(info.find(s), std::string::npos) << s << "\n" << info;
  exec("o->getproperty, AUTHOR=a, KEYWORDS=k\n");
  EXPECT_EQ(run("print, a, '|', k"), "An Author|k1 k2\n");
}

// DRAW and SAVE need a page: a document of none is no PDF a reader takes,
// so SAVE refuses it and leaves a file of that name as it was.
TEST_F(PdfDest, DrawAndSaveNeedAPage) {
  scene();
  const std::string path = file("kept.pdf");
  std::ofstream(path) << "kept";
  const std::string save = "o->save, '" + path + "'";
  exec("o = obj_new('JIXgrPDF')\n");
  EXPECT_EQ(code_of(save.c_str()), -604);
  EXPECT_EQ(code_of("o->draw, v"), -604);
  EXPECT_EQ(code_of(save.c_str()), -604);
  EXPECT_NE(jixtest::captured().find("PDF document contains no pages."), std::string::npos);
  EXPECT_EQ(jixtest::read_file(path), "kept");
  exec(
      "o->addpage\n"
      "o->draw, v\n"
      "o->clear\n");
  EXPECT_EQ(code_of("o->draw, v"), -604);
  EXPECT_EQ(code_of(save.c_str()), -604);
  EXPECT_EQ(jixtest::read_file(path), "kept");
  // With a page again the file is written, and poppler reads it.
  exec("o->addpage\n" + save + "\n");
  tool("qpdf --check '" + path + "'");
  EXPECT_NE(tool("pdfinfo '" + path + "'").find("Pages:           1\n"), std::string::npos);
}

TEST_F(PdfDest, RefusalsAndErrors) {
  exec("o = obj_new('JIXgrPDF')\n");
  EXPECT_EQ(code_of("x = o->read()"), -906);
  EXPECT_NE(jixtest::captured().find("Read not allowed on JIXgrPDF devices."), std::string::npos);
  EXPECT_EQ(code_of("o->erase"), -906);
  EXPECT_EQ(code_of("x = o->select(obj_new('JIXgrView'), [0, 0])"), -906);
  exec("o->addpage\n");
  // A name too long for the file layer is refused, not cut.
  EXPECT_EQ(code_of("o->save, string(replicate(65b, 1100))"), -307);
  // A file the library cannot open raises the library's error.
  EXPECT_EQ(code_of(("o->save, '" + file("no/such/dir/x.pdf") + "'").c_str()), -601);
}

// The page as poppler paints it and the same view drawn into a buffer agree
// away from edges, for vector and image DRAWs, upright and turned.
TEST_F(PdfDest, PagesLookLikeTheBuffer) {
  scene();
  exec(
      "b = obj_new('JIXgrBuffer', DIMENSIONS=[200, 150])\n"
      "b->draw, v\n"
      "b->getproperty, IMAGE_DATA=img\n");
  exec("openw, u, '" + file("buffer.rgb") + "', /get_lun\nwriteu, u, img\nfree_lun, u\n");
  // INIT only stores the size; SETPROPERTY makes the frame buffer that big.
  exec(
      "o = obj_new('JIXgrPDF', UNITS=0, LOCATION=[0, 0])\n"
      "o->setproperty, DIMENSIONS=[200, 150]\n"
      "o->addpage, DIMENSIONS=[200, 150]\n"
      "o->draw, v\n"
      "o->addpage, DIMENSIONS=[200, 150]\n"
      "o->draw, v, VECTOR=0\n");
  const std::string path = save("look.pdf");
  tool("pdftoppm -r 72 -png '" + path + "' '" + file("page") + "'");
  const std::string check =
      "from PIL import Image, ImageFilter\n"
      "import sys\n"
      "r = Image.frombytes('RGB', (200, 150), open('" +
      file("buffer.rgb") +
      "', 'rb').read()).transpose(Image.FLIP_TOP_BOTTOM)\n"
      "edges = r.convert('L').filter(ImageFilter.FIND_EDGES).filter(ImageFilter.MaxFilter(5))\n"
      "for n in (1, 2):\n"
      "  v = Image.open('" +
      file("page") +
      "-%d.png' % n).convert('RGB')\n"
      "  v.save('/tmp/jix_pdf_dest_page%d.png' % n)\n"
      "  assert v.size == r.size, v.size\n"
      "  bad = 0\n"
      "  for y in range(150):\n"
      "    for x in range(200):\n"
      "      if edges.getpixel((x, y)) > 0: continue\n"
      "      if max(abs(a - b) for a, b in zip(v.getpixel((x, y)), r.getpixel((x, y)))) > 8: bad += 1\n"
      "  print(bad)\n";
  std::ofstream(dir_ / "cmp.py") << check;
  EXPECT_EQ(tool("/usr/bin/python3 '" + file("cmp.py") + "'"), "0\n0\n");
}

TEST_F(PdfDest, UncompressedOnRequestAndWinAnsiText) {
  setenv("JIX_DISABLE_PDF_COMPRESSION", "1", 1);
  exec(
      "v = obj_new('JIXgrView', VIEWPLANE_RECT=[-1, -1, 2, 2])\n"
      "m = obj_new('JIXgrModel')\n"
      "v->add, m\n"
      "m->add, obj_new('JIXgrText', 'up' + string(173b) + 'arrow', LOCATIONS=[-0.8, 0], "
      "FONT=obj_new('JIXgrFont', 'Helvetica', SIZE=12))\n"
      "o = obj_new('JIXgrPDF')\n"
      "o->addpage\n"
      "o->draw, v\n");
  const std::string path = save("plain.pdf");
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str().find("/FlateDecode"), std::string::npos);
  EXPECT_NE(s.str().find(" Tj\n"), std::string::npos);
  const std::string text = tool("pdftotext '" + path + "' -");
  EXPECT_NE(text.find("up\u2191arrow"), std::string::npos) << text;
  unsetenv("JIX_DISABLE_PDF_COMPRESSION");
  exec("c = obj_new('JIXgrPDF')\nc->addpage\nc->draw, v\no = c\n");
  const std::string packed = save("packed.pdf");
  std::ifstream in2(packed, std::ios::binary);
  std::stringstream s2;
  s2 << in2.rdbuf();
  EXPECT_NE(s2.str().find("/FlateDecode"), std::string::npos);
}

}  // namespace

namespace {

// PDF documents made, drawn and destroyed one after another: the renderer's
// library leaves about half a megabyte behind for every context that drew
// in feedback mode when it is destroyed, so contexts are kept for the next
// document instead, and the process does not grow with every file.
TEST_F(PdfDest, DocumentsMadeOneAfterAnotherLeaveNothingGrowing) {
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  scene();
  const std::string loop =
      "for i = 0, 39 do begin & p = obj_new('JIXgrPDF') & p->addpage & p->draw, v & p->save, '" + file("many.pdf") +
      "' & obj_destroy, p & endfor";
  exec(loop + "\n");
  const long least = jixtest::least_growth([&] { exec(loop + "\n"); });
  EXPECT_LT(least, 2L << 20) << least / 40 << " bytes a document";
  tool("qpdf --check '" + file("many.pdf") + "'");
}

}  // namespace
