// The EPS writer of vector output, through slots 125 to 129 with the text
// memory: exact text for the header, scale, fonts, strings, dashes, shading
// and base-85 images, and every document read by ghostscript (rendered,
// its bounding box measured, its texts extracted, its pixels compared with
// the raster drawing of the same primitives).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/vector_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using jixtest::lines_of;
using jixtest::shell;

// Documents come from the base fixture's eps() as strings, so the tests compare exact text first
// and then hand the same string to ghostscript. gs() writes it to doc.eps and runs one device on
// it, renders() builds on that to demand a run without errors or messages, and body() cuts out the
// drawing's own part. The files share one directory per process, so a later run overwrites an
// earlier doc.eps.
class MesaVectorPs : public jixtest::VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    dir_ = fs::temp_directory_path() / ("jix_vector_ps_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    VectorTest::TearDown();
  }
  // Writes the document and runs ghostscript on it; its exit status.
  int gs(const std::string &doc, const std::string &args, std::string *out) {
    const fs::path file = dir_ / "doc.eps";
    // The unnamed stream is closed at the end of the statement, so ghostscript reads a complete
    // file.
    std::ofstream(file, std::ios::binary) << doc;
    // With -dEPSCrop the page is cut to the document's bounding box, so the size of a rendered
    // image follows from the box that was written. The caller's options must precede the file name
    // to apply to it.
    return shell("gs -q -dBATCH -dNOPAUSE -dSAFER -dEPSCrop " + args + " '" + file.string() + "'", out);
  }
  // The document renders without error.
  void renders(const std::string &doc) {
    std::string out;
    EXPECT_EQ(gs(doc, "-sDEVICE=png16m -sOutputFile=" + (dir_ / "doc.png").string(), &out), 0) << out << doc;
    // Ghostscript can print a warning and still exit with 0, so silence is required as well.
    EXPECT_EQ(out, "") << doc;
  }
  static int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The body between "gsave" and "end".
  static std::string body(const std::string &doc) {
    // The markers include their line ends, so a "grestore" that closes an image is not taken for
    // the end of the body unless "end" stands right before it. An empty drawing gives an empty
    // string, which differs from the text returned when a marker is absent.
    const size_t from = doc.find("\ngsave\n");
    const size_t to = doc.find("end\ngrestore\n");
    if (from == std::string::npos || to == std::string::npos) return "(no body)";
    const size_t start = from + std::strlen("\ngsave\n");
    return doc.substr(start, to - start);
  }
  fs::path dir_;
};

TEST_F(MesaVectorPs, AnEmptyDrawingIsACompleteDocumentWithAnEmptyBody) {
  const std::string doc = eps([] {});
  const std::vector<std::string> lines = lines_of(doc, "\n");
  // This has to stop the test, because the lines are indexed below.
  ASSERT_GE(lines.size(), 8u) << doc;
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
  // A search backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the rest of the line open.
  EXPECT_EQ(lines[1].rfind("%%Creator: JIX ", 0), 0u);
  // The date changes from run to run, so only its length of 24 characters is checked.
  EXPECT_EQ(lines[2].size(), std::string("%%CreationDate: ").size() + 24) << lines[2];
  EXPECT_EQ(lines[3], "%%Title: JIX Clipboard");
  EXPECT_EQ(lines[4], "%%BoundingBox: 0 0 200 100");
  EXPECT_EQ(lines[5], "%%EndComments");
  EXPECT_EQ(lines[6], "/JIXDict dup 40 dict def load");
  EXPECT_EQ(body(doc), "");
  const std::string tail = "end\ngrestore\nshowpage\n%%Trailer\n%%EOF\n";
  // No text was drawn, so the trailer goes straight to the end mark without a font list.
  EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
  renders(doc);
}

TEST_F(MesaVectorPs, TheScaleLineFollowsTheResolution) {
  std::string doc = eps([] {});
  EXPECT_EQ(doc.find(" scale\n"), std::string::npos);
  // Half the pixel size of 2540 / 72, which needs no scale line. The factor is therefore 0.5 and
  // the 200 x 100 box shrinks to 100 x 50.
  ctx()->x_resolution = ctx()->y_resolution = 2540.0 / 144;
  doc = eps([] {});
  EXPECT_NE(doc.find("gsave\n0.5 0.5 scale\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("%%BoundingBox: 0 0 100 50\n"), std::string::npos);
  renders(doc);
}

TEST_F(MesaVectorPs, FontsAreListedAfterTheTrailerAndTextsAreEscaped) {
  const std::string doc = eps([this] {
    // One text of three lines, each written as a string of its own. Parentheses and backslashes
    // delimit or escape in PostScript strings; unescaped, the backslash ending the third line
    // would swallow the closing parenthesis.
    text({"f(x)", "a\\b", "end\\"}, "Helvetica", 12, 20, 60);
    text({"abc"}, "Symbol", 10, 20, 20);
    text({"(again)"}, "Helvetica", 12, 100, 20);
  });
  EXPECT_NE(doc.find("%%DocumentFonts: (atend)\n"), std::string::npos);
  EXPECT_NE(doc.find("12 /Helvetica STDFONT\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("10 /Symbol STDFONT\n"), std::string::npos);
  EXPECT_NE(doc.find("(f\\(x\\))\n"), std::string::npos);
  EXPECT_NE(doc.find("(a\\\\b)\n"), std::string::npos);
  EXPECT_NE(doc.find("(end\\\\)\n"), std::string::npos);
  // The header can only promise the list, as the fonts are known once the drawing is done.
  // Helvetica is used twice but listed once, and the next font goes on a continuation line.
  EXPECT_NE(doc.find("%%Trailer\n%%DocumentFonts: Helvetica\n%%+ Symbol\n%%EOF\n"), std::string::npos) << doc;
  renders(doc);
  std::string out;
  ASSERT_EQ(gs(doc, "-sDEVICE=txtwrite -sOutputFile=-", &out), 0) << out;
  // The Symbol text is left out, because its codes for a, b and c show Greek letters.
  for (const char *t : {"f(x)", "a\\b", "end\\", "(again)"}) EXPECT_NE(out.find(t), std::string::npos) << t << out;
}

TEST_F(MesaVectorPs, IsoLatin1ReencodesEveryFontButSymbol) {
  ctx()->vector.flags |= JIX_DS_VECTOR_F_ISOLATIN1;
  const std::string doc = eps([this] {
    // The byte e9 is an accented e in ISO Latin-1, outside ASCII, so it needs the reencoded font.
    // Symbol has an encoding of its own and keeps the standard procedure.
    text({"caf\xe9"}, "times*bold", 14, 20, 60);
    text({"abc"}, "Symbol", 10, 20, 20);
  });
  EXPECT_NE(doc.find("14 /Times-Bold ISOFONT\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("10 /Symbol STDFONT\n"), std::string::npos);
  renders(doc);
}

TEST_F(MesaVectorPs, PostScriptFontNames) {
  // A star separates the family from its styles. Helvetica and Courier call their slant Oblique
  // while Arial has Italic, plain Times becomes Times-Roman, Symbol drops its styles, and an
  // unknown family only loses its spaces. The known families are found in any of the letter cases
  // tried here.
  const struct {
    const char *in, *out;
  } cases[] = {{"Arial*Bold*Italic", "Arial-BoldItalic"},
               {"helvetica*bold", "Helvetica-Bold"},
               {"HELVETICA*italic", "Helvetica-Oblique"},
               {"courier*bold*italic", "Courier-BoldOblique"},
               {"Times", "Times-Roman"},
               {"symbol*bold", "Symbol"},
               {"Deja Vu Sans*Bold", "DejaVuSans-Bold"}};
  for (const auto &c : cases) {
    char out[81];
    EXPECT_STREQ(JIX_MesaPSFontName(c.in, out), c.out) << c.in;
  }
  char out[81];
  // A name of 200 characters is cut to 80, which with the closing null fills the buffer of 81.
  EXPECT_EQ(std::string(JIX_MesaPSFontName(std::string(200, 'x').c_str(), out)).size(), 80u);
}

TEST_F(MesaVectorPs, TheFontListGrowsAndKeepsEachNameOnce) {
  JIX_DS_VECTOR_STATE vs{};
  vs.font_list = static_cast<char *>(JIX_MemAlloc(16, "PostScript Font List", MSG_RET));
  vs.font_list[0] = '\0';
  vs.font_list_capacity = 16;
  // "Helv" is the beginning of "Helvetica" and must still be entered as a name of its own, so a
  // plain substring search would not do. Both repeated names leave the list unchanged.
  for (const char *n : {"Helvetica", "Helv", "Helvetica", "Times-Roman", "Helv"})
    ASSERT_EQ(JIX_MesaPSFontListAdd(&vs, n, MSG_RET, nullptr), 1);
  EXPECT_STREQ(vs.font_list, "Helvetica Helv Times-Roman ");
  // The first two names with their spaces take 15 characters and a null, just the 16 available.
  // "Times-Roman " brings this to 28 bytes, so the buffer has grown once.
  EXPECT_EQ(vs.font_list_capacity, 32);
  // Growing may have moved the list, so it is freed through the state's pointer.
  JIX_MemFree(vs.font_list, "PostScript Font List", MSG_RET);
}

TEST_F(MesaVectorPs, DashArraysOfLinePatterns) {
  // As 16 bits read from bit 0, 0x0003 is 2 on and 14 off. 0xFF00 starts with a gap, which the
  // phase of 8 expresses by entering the array at its second run.
  const struct {
    int pattern;
    const char *dash;
  } cases[] = {{0x00FF, "[ 8 8 ] 0 setdash"},
               {0xFF00, "[ 8 8 ] 8 setdash"},
               {0x0F0F, "[ 4 4 4 4 ] 0 setdash"},
               {0x0003, "[ 2 14 ] 0 setdash"},
               {0xFFFF, "[] 0 setdash"}};
  for (const auto &c : cases) {
    const std::string doc = eps([&] {
      marker(JIX_DS_MARK_LINESTYLE, {static_cast<float>(c.pattern), 1});
      line(10, 10, 190, 90);
    });
    // The line ends on both sides make this a match of the whole line, so extra runs in the array
    // would fail.
    EXPECT_NE(doc.find(std::string("\n") + c.dash + "\n"), std::string::npos) << c.pattern << doc;
    renders(doc);
  }
  // A factor multiplies lengths and phase.
  const std::string doc = eps([&] {
    marker(JIX_DS_MARK_LINESTYLE, {static_cast<float>(0xFF00), 3});
    line(10, 10, 190, 90);
  });
  EXPECT_NE(doc.find("\n[ 24 24 ] 24 setdash\n"), std::string::npos) << doc;
}

TEST_F(MesaVectorPs, AShadedLineIsCutIntoStepsOfItsColourChange) {
  ctx()->vector.flags |= JIX_DS_VECTOR_F_SHADING;
  auto red_to_blue = [] {
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex2f(50, 50);
    glColor3f(0, 0, 1);
    glVertex2f(150, 50);
    glEnd();
  };
  const std::string doc = eps(red_to_blue);
  // Each piece ends with its own stroke on the same line, so counting these endings counts the
  // pieces. The flat line below puts its stroke on a separate line and counts 0.
  EXPECT_EQ(count(doc, " L S\n"), 6) << doc;
  renders(doc);
  // Without shading: one stroke in the end vertex's colour.
  ctx()->vector.flags &= ~static_cast<JIX_ULONG>(JIX_DS_VECTOR_F_SHADING);
  const std::string flat = eps(red_to_blue);
  EXPECT_EQ(count(flat, " L S\n"), 0);
  // PostScript applies the colour when a path is stroked, so the S before the new colour finishes
  // whatever path is still open in the old one.
  EXPECT_NE(flat.find("S 0 0 1 R\n50 50 M\n150 50 L\nS\n"), std::string::npos) << flat;
}

TEST_F(MesaVectorPs, RgbImagesAreBase85InLinesOf239) {
  std::vector<UCHAR> bytes(3000);
  // Values run from 1 to 251 and never reach 0. Four zero bytes would be shortened to a single "z"
  // in base 85 and upset the line lengths counted below.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<UCHAR>(i % 251 + 1);
  JIX_GR_IMAGE_CACHE *img = image(GL_RGB, 1000, 1, bytes, 100, 10);
  const std::string doc = eps([&] { draw_image(img, 50, 40); });
  const size_t from = doc.find("false 3 colorimage\n");
  ASSERT_NE(from, std::string::npos) << doc;
  const std::vector<std::string> lines = lines_of(doc.substr(from), "\n");
  ASSERT_GE(lines.size(), 18u);
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)].size(), 239u) << i;
  // 3000 bytes are 750 groups of four, or 3750 characters, and the end mark makes 3752. Fifteen
  // lines of 239 take 3585, which leaves 167: 165 of data and the two of "~>".
  EXPECT_EQ(lines[16].size(), 167u);
  EXPECT_EQ(lines[16].substr(165), "~>");
  EXPECT_EQ(lines[17], "grestore");
  EXPECT_NE(doc.find("50 40 translate\n100 10 scale\n1000 1 8\n[1000 0 0 1 0 0]\n"), std::string::npos);
  renders(doc);

  // Decoded by an outside reader, the data are the pixels.
  const fs::path a85 = dir_ / "data.a85";
  std::string data;
  for (size_t i = 1; i <= 16; ++i) data += lines[i];
  // Python's Adobe form wants both delimiters, while the PostScript data carry only the closing
  // one.
  std::ofstream(a85) << "<~" << data;
  std::string out;
  ASSERT_EQ(shell("/usr/bin/python3 -c \"import base64,sys; sys.stdout.buffer.write(base64.a85decode(open('" +
                      a85.string() + "').read(), adobe=True))\" > '" + (dir_ / "data.bin").string() + "'",
                  &out),
            0)
      << out;
  EXPECT_EQ(jixtest::read_file(dir_ / "data.bin"), std::string(bytes.begin(), bytes.end()));
}

TEST_F(MesaVectorPs, CmykImagesAndColours) {
  ctx()->vector.flags |= JIX_DS_VECTOR_F_CMYK;
  // 4 x 2 pixels of three zero bytes, hence 24.
  JIX_GR_IMAGE_CACHE *black = image(GL_RGB, 4, 2, std::vector<UCHAR>(24, 0), 8, 4);
  const std::string doc = eps([&] {
    draw_image(black, 10, 10);
    glColor3f(0, 0, 0);
    line(10, 50, 100, 50);
    glColor3f(1, 0.5f, 0);
    line(10, 60, 100, 60);
  });
  EXPECT_NE(doc.find("%%LanguageLevel: 2\n"), std::string::npos);
  EXPECT_NE(doc.find("/K/setcmykcolor ld\n"), std::string::npos);
  EXPECT_EQ(doc.find("/bwproc"), std::string::npos);
  EXPECT_NE(doc.find("false 4 colorimage\n"), std::string::npos);
  // Eight pixels of four 255 bytes: "s8W-!" per group.
  std::string groups;
  for (int i = 0; i < 8; ++i) groups += "s8W-!";
  EXPECT_NE(doc.find(groups + "~>\n"), std::string::npos) << doc;
  // Black comes from the smallest of the other three inks, which are not reduced for it: RGB 0 0 0
  // gives 1 1 1 1. For 1 0.5 0 the inks are 0 0.5 1, whose smallest is 0.
  EXPECT_NE(doc.find("1 1 1 1 K\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("0 0.5 1 0 K\n"), std::string::npos) << doc;
  renders(doc);
}

TEST_F(MesaVectorPs, AnImageInTwoViewsIsWrittenTwiceFromItsOneBuffer) {
  JIX_GR_IMAGE_CACHE *img = image(GL_LUMINANCE, 2, 2, {0, 85, 170, 255}, 20, 20);
  // Kept from before the drawing, to show that writing the image twice neither replaces nor
  // releases the record's buffer.
  const UCHAR *pixels = img->vector_pixels;
  const std::string doc = eps([&] {
    marker(JIX_DS_MARK_BEGIN_VIEW, {0, 0, 100, 100});
    draw_image(img, 10, 10);
    marker(JIX_DS_MARK_END_VIEW);
    marker(JIX_DS_MARK_BEGIN_VIEW, {100, 0, 100, 100});
    draw_image(img, 110, 10);
    marker(JIX_DS_MARK_END_VIEW);
  });
  EXPECT_EQ(count(doc, "false 1 colorimage\n"), 2) << doc;
  // The clip path goes round the second view, x from 100 to 200 and y from 0 to 100.
  EXPECT_NE(doc.find("GS N 100 0 M 200 0 L 200 100 L 100 100 L CP clip N\n"), std::string::npos);
  EXPECT_EQ(img->vector_pixels, pixels);  // the record's own, left to it
  renders(doc);
}

TEST_F(MesaVectorPs, AMarkerNamingNoRecordIsSkipped) {
  const std::string doc = eps([&] {
    // A valid raster position is needed, since otherwise neither the bitmap nor the pixels would
    // leave a token in the feedback buffer.
    glRasterPos2f(10, 10);
    static const GLubyte kZero = 0;
    glBitmap(1, 1, 0, 0, 0, 0, &kZero);
    marker(JIX_DS_MARK_TEXT, {7});  // the handle table is empty
    static const GLubyte kPixel[4] = {0, 0, 0, 255};
    glDrawPixels(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kPixel);
    marker(JIX_DS_MARK_IMAGE, {-1});
  });
  // Neither the unused handle 7 nor the negative one may write a text or an image, so nothing but
  // this one operator remains.
  EXPECT_EQ(body(doc), "N\n");
  renders(doc);
}

TEST_F(MesaVectorPs, ShadedTrianglesUseTheirProcedure) {
  ctx()->vector.flags |= JIX_DS_VECTOR_F_SHADING;
  auto draw = [this] {
    ctx()->vector.flags |= JIX_DS_VECTOR_F_SHADED_POLY;  // as the polygon slot sets it
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0, 0);
    glVertex2f(10, 10);
    glColor3f(0, 1, 0);
    glVertex2f(190, 10);
    glColor3f(0, 0, 1);
    glVertex2f(100, 90);
    glEnd();
  };
  std::string doc = eps(draw);
  EXPECT_NE(doc.find("/GT/gouraudtriangle ld\n"), std::string::npos);
  // The first array holds the three x values and then the three y values, not pairs; the colours
  // follow in the order of the corners.
  EXPECT_NE(doc.find("[10 190 100 10 10 90] [1 0 0] [0 1 0] [0 0 1] GT\n"), std::string::npos) << doc;
  renders(doc);
  // The middle of the picture is the mean of the corners, as a reader sees it.
  std::string out;
  ASSERT_EQ(gs(doc, "-r72 -sDEVICE=png16m -sOutputFile=" + (dir_ / "t.png").string(), &out), 0) << out;
  // The corners average to x = 100 and y = 110 / 3, about 37. Image rows count from the top, so
  // the row is 100 - 37. A third of each primary is 85 of 255, and the tolerance leaves room for
  // how the procedure approximates the shading.
  ASSERT_EQ(shell("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + (dir_ / "t.png").string() +
                      "').convert('RGB'); print(*im.getpixel((100, 100 - 37)))\"",
                  &out),
            0)
      << out;
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d", &r, &g, &b), 3) << out;
  EXPECT_NEAR(r, 85, 30);
  EXPECT_NEAR(g, 85, 30);
  EXPECT_NEAR(b, 85, 30);

  ctx()->vector.flags |= JIX_DS_VECTOR_F_CMYK;
  doc = eps(draw);
  EXPECT_NE(doc.find("/GT/gouraudtriangleCMYK ld\n"), std::string::npos);
  // Red, green and blue turned into inks: each is the complement of its channel, so red becomes 0
  // 1 1, and the smallest, 0, is the black.
  EXPECT_NE(doc.find("[0 1 1 0] [1 0 1 0] [1 1 0 0] GT\n"), std::string::npos) << doc;
  renders(doc);
}

TEST_F(MesaVectorPs, TheBoundingBoxIsTheOneGhostscriptMeasuresAndPixelsMatchTheRaster) {
  auto scene = [this] {
    // Erasing paints the whole page, so the marks that ghostscript measures fill the written box.
    // The shapes alone would only reach from x = 20 to 180.
    marker(JIX_DS_MARK_ERASE, {0, 0, kWidth, kHeight, 0.9f, 0.9f, 0.9f});
    glColor3f(0.2f, 0.4f, 0.8f);
    glBegin(GL_TRIANGLES);
    glVertex2f(20, 10);
    glVertex2f(180, 10);
    glVertex2f(100, 90);
    glEnd();
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(30, 30);
    glVertex2f(60, 30);
    glVertex2f(60, 60);
    glVertex2f(30, 60);
    glEnd();
  };
  const std::string doc = eps(scene);
  std::string out;
  // The bbox device reports on standard error, so this relies on the captured output including
  // that stream.
  ASSERT_EQ(gs(doc, "-sDEVICE=bbox", &out), 0) << out;
  double box[4] = {-1, -1, -1, -1};
  const size_t hires = out.find("%%HiResBoundingBox:");
  ASSERT_NE(hires, std::string::npos) << out;
  // In a scanf format "%%" stands for one percent sign, so four are needed for the two in the
  // text.
  ASSERT_EQ(
      std::sscanf(out.c_str() + hires, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]),
      4);
  const double written[4] = {0, 0, 200, 100};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], written[i], 0.5) << out;
  ASSERT_EQ(gs(doc, "-r72 -sDEVICE=png16m -sOutputFile=" + (dir_ / "v.png").string(), &out), 0) << out;

  // The same primitives rasterised by the renderer.
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Outside feedback the same calls reach the frame buffer; the clear above supplies the grey that
  // the erase marker writes into the document.
  scene();
  glFinish();
  std::vector<unsigned char> px(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  {
    // The inner block closes the stream, so the pixels are on disk before Python opens them.
    std::ofstream raw(dir_ / "r.rgba", std::ios::binary);
    raw.write(reinterpret_cast<const char *>(px.data()), static_cast<std::streamsize>(px.size()));
  }
  // The size check comes first, as a wrong bounding box would give another picture size. The
  // widened edge mask then restricts the comparison to flat areas, where a difference means a
  // wrong colour or a wrong painting order, such as the blue triangle over the red square.
  const std::string check =
      "from PIL import Image, ImageChops, ImageFilter\n"
      "v = Image.open('" +
      (dir_ / "v.png").string() +
      "').convert('RGB')\n"
      "r = Image.frombytes('RGBA', (200, 100), open('" +
      (dir_ / "r.rgba").string() +
      "', 'rb').read()).convert('RGB').transpose(Image.FLIP_TOP_BOTTOM)\n"
      "assert v.size == r.size, v.size\n"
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
