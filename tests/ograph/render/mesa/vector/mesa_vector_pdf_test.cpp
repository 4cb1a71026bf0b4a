// The PDF writer of vector output, through slots 125 and 126 onto a page of
// a libharu document: the page operations of lines, dashes, triangles, text
// and the resolution; shaded runs; standard and TrueType fonts seen by
// pdffonts; every document checked by qpdf and its pixels compared with
// the raster drawing of the same primitives.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dgdevices/fonts/tt_lookup.hpp"
#include "ograph/dest/pdf/gpdf_support.hpp"
#include "ograph/render/mesa/vector/mesa_vector_pdf.hpp"
#include "support/files.hpp"
#include "support/vector_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using jixtest::shell;

// Each test gets its own temporary directory, a font map file in it and at most one live libharu
// document. pdf() runs a drawing between BeginFeedback and EndFeedback, saves the result and
// returns the file's text for searches, while file_ keeps its path for the outside tools. A test
// that runs such a tool must therefore call pdf() first. TearDown undoes the font map setting and
// frees the last document before the directory is removed.
class MesaVectorPdf : public jixtest::VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    // Tests within one process reuse the name, which TearDown frees by removing the directory.
    dir_ = fs::temp_directory_path() / ("jix_vector_pdf_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Arial is found as the metric-compatible Liberation Sans.
    std::ofstream(dir_ / "ttfont.map")
        << "\"Arial\" /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf\n";
    // The unnamed stream above is closed at the end of its statement, so the map is complete on
    // disk before its path is handed over.
    jix::tt_set_font_map_path((dir_ / "ttfont.map").string());
  }
  void TearDown() override {
    jix::tt_set_font_map_path("");
    if (doc_) HPDF_Free(doc_);
    fs::remove_all(dir_);
    VectorTest::TearDown();
  }
  // Draws into a new uncompressed document of one 200 x 100 page, saves it
  // and checks it with qpdf; the file's text (its streams are plain).
  template <class Draw> std::string pdf(Draw draw) {
    // A test may call this more than once: the earlier document is freed here and doc.pdf is
    // overwritten, so file_ stands for the last drawing only.
    if (doc_) HPDF_Free(doc_);
    doc_ = HPDF_New(JIX_PdfErrorHandler, nullptr);
    // HPDF_New is given no user data because the document does not exist yet; it is filled in here
    // so that the error handler receives the document it is called for.
    doc_->error.user_data = doc_;
    HPDF_Page page = HPDF_AddPage(doc_);
    HPDF_Page_SetWidth(page, kWidth);
    HPDF_Page_SetHeight(page, kHeight);
    ctx()->vector.flags |= JIX_DS_VECTOR_F_PDF;
    ctx()->vector.pdf = doc_;
    JIX_DS_TABLE *t = ctx()->table;
    // Failures come back as a short text in place of the document, which then shows up in the
    // message of the search that misses its pattern.
    if (t->BeginFeedback(ctx(), MSG_RET, nullptr) != 1) return "(no feedback)";
    draw();
    JIX_ERRSTATE es{};
    if (t->EndFeedback(ctx(), nullptr, MSG_SUPPRESS, &es) != 1) return "(overflow)";
    jix::pdf_raise_pending();
    file_ = (dir_ / "doc.pdf").string();
    if (HPDF_SaveToFile(doc_, file_.c_str()) != HPDF_OK) return "(not saved)";
    std::string out;
    // An ASSERT cannot be used here, since it returns without a value and this function returns a
    // string.
    EXPECT_EQ(shell("qpdf --check '" + file_ + "'", &out), 0) << out;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping hits count too. The patterns
    // carry a space or a line end, as in " sh\n", to match whole operators.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  static void triangle(float r, float g, float b, float x0, float y0, float x1, float y1, float x2, float y2) {
    glColor3f(r, g, b);
    glBegin(GL_TRIANGLES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();
  }
  fs::path dir_;
  std::string file_;
  HPDF_Doc doc_ = nullptr;
};

TEST_F(MesaVectorPdf, LineEndsAreDrawnOutByHalfTheWidth) {
  const std::string content = pdf([] {
    marker(JIX_DS_MARK_THICK, {2});
    line(10, 10, 20, 10);
  });
  EXPECT_NE(content.find("2 w\n"), std::string::npos) << content;
  // Half of width 2 is 1, so the line from x = 10 to 20 starts at 9 and ends at 21. The end vertex
  // at 20 stays in the path as a point of its own.
  EXPECT_NE(content.find("9 10 m\n20 10 l\n21 10 l\nS\n"), std::string::npos) << content;
}

TEST_F(MesaVectorPdf, TheResolutionScalesThePageOnlyWhenNotOnePointAPixel) {
  EXPECT_EQ(count(pdf([] { line(10, 10, 20, 10); }), " cm\n"), 0);
  // The value is the size of a pixel, not a density: 2540 / 36 is twice 2540 / 72, the size that
  // needs no scaling, hence the factor 2 in the matrix.
  ctx()->x_resolution = ctx()->y_resolution = 2540.0 / 36;
  EXPECT_NE(pdf([] { line(10, 10, 20, 10); }).find("2 0 0 2 0 0 cm\n"), std::string::npos);
}

TEST_F(MesaVectorPdf, DashArraysOfLinePatterns) {
  // Runs are read from bit 0 upwards. 0x00FF is 8 on, 8 off; 0xFF00 begins with its gap, so it has
  // the same array with a phase of one run, and factor 3 turns 8 into 24 in both places. 0xFFFF
  // has no gap and gives the empty array, a solid line.
  const struct {
    int pattern, factor;
    const char *dash;
  } cases[] = {{0x00FF, 1, "[8 8 ] 0 d\n"},
               {0xFF00, 3, "[24 24 ] 24 d\n"},
               {0x0F0F, 1, "[4 4 4 4 ] 0 d\n"},
               {0xFFFF, 1, "[] 0 d\n"}};
  for (const auto &c : cases) {
    const std::string content = pdf([&] {
      marker(JIX_DS_MARK_LINESTYLE, {static_cast<float>(c.pattern), static_cast<float>(c.factor)});
      line(10, 10, 190, 90);
    });
    EXPECT_NE(content.find(c.dash), std::string::npos) << c.pattern << "\n" << content;
  }
}

TEST_F(MesaVectorPdf, ConsecutiveTrianglesShareOneShading) {
  const std::string two = pdf([] {
    triangle(1, 0, 0, 10, 10, 90, 10, 50, 90);
    triangle(0, 0, 1, 110, 10, 190, 10, 150, 90);
  });
  EXPECT_EQ(count(two, " sh\n"), 1) << two;
  const std::string split = pdf([] {
    triangle(1, 0, 0, 10, 10, 90, 10, 50, 90);
    // The line must be painted between the two triangles, so it ends the run and the second
    // triangle needs a shading of its own.
    line(10, 95, 190, 95);
    triangle(0, 0, 1, 110, 10, 190, 10, 150, 90);
  });
  EXPECT_EQ(count(split, " sh\n"), 2) << split;
}

TEST_F(MesaVectorPdf, StandardFontsAreNotEmbeddedAndArialIsEmbeddedOnce) {
  char path[1025];
  uint32_t face = 9;
  ASSERT_EQ(JIX_ttLocateFontFile("Arial", path, sizeof path, &face), 1);
  EXPECT_NE(std::string(path).find("LiberationSans"), std::string::npos) << path;
  EXPECT_EQ(JIX_ttLocateFontFile("Arial", path, 8, &face), 0);  // a path that does not fit
  const std::string content = pdf([this] {
    text({"Hello"}, "Helvetica", 12, 10, 60);
    text({"Arial one"}, "Arial", 12, 10, 40);
    text({"Times"}, "Times", 12, 10, 20);
    text({"Arial two"}, "Arial", 14, 100, 40);
  });
  // The font is selected once for each of the four texts, although the two Arial texts share one
  // font object, as the list from pdffonts shows below.
  EXPECT_EQ(count(content, " Tf\n"), 4) << content;
  std::string fonts;
  ASSERT_EQ(shell("pdffonts '" + file_ + "'", &fonts), 0) << fonts;
  // The trailing space ends the name, so that Helvetica-Bold, for instance, would not be counted.
  EXPECT_EQ(count(fonts, "Helvetica "), 1) << fonts;
  EXPECT_EQ(count(fonts, "Times-Roman "), 1) << fonts;
  EXPECT_EQ(count(fonts, "LiberationSans"), 1) << fonts;
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
  std::string text;
  ASSERT_EQ(shell("pdftotext '" + file_ + "' -", &text), 0);
  for (const char *s : {"Hello", "Arial one", "Times", "Arial two"})
    EXPECT_NE(text.find(s), std::string::npos) << text;
}

TEST_F(MesaVectorPdf, AnUnknownFontIsHelvetica) {
  // The returned text is not needed: the check reads the saved file through file_.
  pdf([this] { text({"x"}, "No Such Font At All", 12, 10, 60); });
  std::string fonts;
  ASSERT_EQ(shell("pdffonts '" + file_ + "'", &fonts), 0) << fonts;
  EXPECT_EQ(count(fonts, "Helvetica "), 1) << fonts;
}

TEST_F(MesaVectorPdf, PixelsMatchTheRaster) {
  // The scene is drawn twice, first into the PDF and then by the renderer, so both pictures come
  // from the same calls.
  auto scene = [] {
    marker(JIX_DS_MARK_ERASE, {0, 0, kWidth, kHeight, 0.9f, 0.9f, 0.9f});
    glBegin(GL_TRIANGLES);
    glColor3f(0.2f, 0.4f, 0.8f);
    glVertex2f(20, 10);
    glVertex2f(180, 10);
    glVertex2f(100, 90);
    glEnd();
    triangle(1, 0, 0, 30, 30, 60, 30, 60, 60);
    glColor3f(0, 0.5f, 0);
    marker(JIX_DS_MARK_THICK, {3});
    line(120, 50, 170, 50);
  };
  pdf(scene);
  std::string out;
  // At 72 dots per inch a point is a pixel, so the page becomes a 200 x 100 image. With
  // -singlefile no page number is added and the name is v.png.
  ASSERT_EQ(shell("pdftoppm -r 72 -png -singlefile '" + file_ + "' '" + (dir_ / "v").string() + "'", &out), 0)
      << out;
  // The same grey as the erase marker's, so the backgrounds can be compared as well.
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  scene();
  glFinish();
  // Four bytes a pixel keep each row a multiple of four, so the default pack alignment adds no
  // padding. Rows run from the bottom up, which is why the script flips the picture.
  std::vector<unsigned char> px(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  {
    std::ofstream raw(dir_ / "r.rgba", std::ios::binary);
    raw.write(reinterpret_cast<const char *>(px.data()), static_cast<std::streamsize>(px.size()));
  }
  // Pixels near an edge of the raster are left out: the edge mask is widened by two pixels each
  // way, as the two renderers may place and smooth borders differently. Elsewhere a pixel is bad
  // if a channel differs by more than 8.
  const std::string check =
      "from PIL import Image, ImageFilter\n"
      "v = Image.open('" +
      (dir_ / "v.png").string() +
      "').convert('RGB')\n"
      "r = Image.frombytes('RGBA', (200, 100), open('" +
      (dir_ / "r.rgba").string() +
      "', 'rb').read()).convert('RGB').transpose(Image.FLIP_TOP_BOTTOM)\n"
      "assert v.size == r.size, v.size\n"
      "v.save('" +
      (dir_ / "walk_v.png").string() + "'); r.save('" + (dir_ / "walk_r.png").string() +
      "')\n"
      "edges = r.convert('L').filter(ImageFilter.FIND_EDGES).filter(ImageFilter.MaxFilter(5))\n"
      "bad = 0\n"
      "for y in range(100):\n"
      "  for x in range(200):\n"
      "    if edges.getpixel((x, y)) > 0: continue\n"
      "    if max(abs(a - b) for a, b in zip(v.getpixel((x, y)), r.getpixel((x, y)))) > 8: bad += 1\n"
      "print(bad)\n";
  std::ofstream(dir_ / "cmp.py") << check;
  ASSERT_EQ(shell("/usr/bin/python3 '" + (dir_ / "cmp.py").string() + "'", &out), 0) << out;
  EXPECT_EQ(out, "0\n");
}

}  // namespace
