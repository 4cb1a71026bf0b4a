// The PDF drawing support against the outside readers: shaded triangle
// runs become one ShadingType 4 stream that qpdf accepts and poppler paints,
// a run of no area paints nothing and leaves the page valid, page images
// come out with their rows in page order and their transparency masked at
// alpha 128 and below; the shade buffer's growth, the font encodings, the
// error names and the standard fonts' metrics; a library error reaches the
// program as -601 once the library call has returned.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ograph/dest/pdf/gpdf_support.hpp"
#include "support/ds_recording.hpp"
#include "runtime/messages/error_state.hpp"
#include "support/statements.hpp"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string run_command(const std::string &cmd, int *status) {
  std::string out;
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// An RGB picture read back from poppler (P6).
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char *at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

class PdfSupport : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    doc_ = HPDF_New(JIX_PdfErrorHandler, nullptr);
    ASSERT_NE(doc_, nullptr);
    // The handler gets the document as its data, as on every document of
    // the PDF destination.
    doc_->error.user_data = doc_;
    HPDF_SetCompressionMode(doc_, HPDF_COMP_NONE);
    page_ = HPDF_AddPage(doc_);
    HPDF_Page_SetWidth(page_, 100);
    HPDF_Page_SetHeight(page_, 100);
    path_ = ::testing::TempDir() + "pdf_support_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdf";
  }
  void TearDown() override {
    if (doc_) HPDF_Free(doc_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    std::filesystem::remove(path_ + ".ppm", ec);
    StatementTest::TearDown();
  }
  // Saves the document and has qpdf check it.
  void save_and_check() {
    ASSERT_EQ(HPDF_SaveToFile(doc_, path_.c_str()), HPDF_OK);
    int status = -1;
    const std::string out = run_command("qpdf --check '" + path_ + "'", &status);
    EXPECT_EQ(status, 0) << out;
  }
  Picture render() {
    int status = -1;
    const std::string out = run_command("pdftoppm -r 72 -singlefile '" + path_ + "' '" + path_ + "'", &status);
    EXPECT_EQ(status, 0) << out;
    Picture pic;
    std::ifstream in(path_ + ".ppm", std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> pic.width >> pic.height >> maxval;
    in.get();
    pic.rgb.resize(3 * static_cast<size_t>(pic.width) * pic.height);
    in.read(reinterpret_cast<char *>(pic.rgb.data()), static_cast<std::streamsize>(pic.rgb.size()));
    EXPECT_EQ(magic, "P6");
    return pic;
  }
  HPDF_Doc doc_ = nullptr;
  HPDF_Page page_ = nullptr;
  std::string path_;
};

TEST_F(PdfSupport, ErrorNames) {
  const struct {
    JIX_ULONG code;
    const char *name;
  } cases[] = {{0x1001, "ARRAY_COUNT_ERR"},
               {0x1006, "Unknown error"},
               {0x1015, "FAILD_TO_ALLOC_MEM"},
               {0x1084, "INVALID_SHADING"},
               {0x1086, "INVALID_BIT_PER_COORDINATE"},
               {0x1087, "Unknown error"},
               {0x2000, "Unknown error"},
               {0, "Unknown error"}};
  for (const auto &c : cases) EXPECT_STREQ(JIX_PdfErrorName(c.code), c.name) << std::hex << c.code;
}

TEST_F(PdfSupport, FontEncodings) {
  EXPECT_STREQ(JIX_PdfFontEncoding(doc_, "MS-Gothic,Bold"), "90msp-RKSJ-H");
  EXPECT_STREQ(JIX_PdfFontEncoding(doc_, "MS-PMincyo"), "90msp-RKSJ-H");
  // The Japanese encodings are registered once they are asked for.
  EXPECT_NE(HPDF_GetEncoder(doc_, "90msp-RKSJ-H"), nullptr);
  EXPECT_EQ(JIX_PdfFontEncoding(doc_, "Symbol"), nullptr);
  EXPECT_STREQ(JIX_PdfFontEncoding(doc_, "SymbolMT"), "WinAnsiEncoding");
  EXPECT_STREQ(JIX_PdfFontEncoding(doc_, "Helvetica"), "WinAnsiEncoding");
}

TEST_F(PdfSupport, StandardFontMetrics) {
  float e[8];
  ASSERT_EQ(JIX_PdfStdFontMetrics("HELVETICA", "AB", 2, e), 1);
  EXPECT_FLOAT_EQ(e[2], 1.334f);
  EXPECT_FLOAT_EQ(e[5], 1.334f);
  EXPECT_FLOAT_EQ(e[0], 0.718f);
  EXPECT_FLOAT_EQ(e[1], -0.207f);
  EXPECT_FLOAT_EQ(e[3], -0.166f);
  EXPECT_FLOAT_EQ(e[6], 0.931f);
  EXPECT_FLOAT_EQ(e[7], -0.225f);
  ASSERT_EQ(JIX_PdfStdFontMetrics("TIMES", "AB", 2, e), 1);
  EXPECT_FLOAT_EQ(e[2], 1.389f);
  EXPECT_EQ(JIX_PdfStdFontMetrics("Helvetica", "AB", 2, e), 0);
  // Courier is fixed pitch; a character outside a font adds nothing.
  ASSERT_EQ(JIX_PdfStdFontMetrics("COURIER*BOLD", "a\x01z", 3, e), 1);
  EXPECT_FLOAT_EQ(e[2], 1.2f);
  ASSERT_EQ(JIX_PdfStdFontMetrics("SYMBOL", "", 0, e), 1);
  EXPECT_EQ(e[2], 0.0f);
  EXPECT_EQ(e[6], 0.0f);
  EXPECT_FLOAT_EQ(e[3], -0.18f);
}

// The widths agree with those of the metric-compatible URW fonts that the
// PostScript device's metrics are made from (resource/fonts/ps), for the
// printable ASCII characters of their own encoding (the two quotes of that
// encoding are not ASCII's).
TEST_F(PdfSupport, WidthsAgreeWithTheMetricCompatibleFonts) {
  const std::filesystem::path ps = std::filesystem::path(JIX_TEST_PROGRAM).parent_path().parent_path() / "resource" /
                                   "fonts" / "ps";
  const struct {
    const char *font;
    const char *afm;
  } cases[] = {{"HELVETICA", "NimbusSans-Regular.afm"},
               {"TIMES*BOLD", "NimbusRoman-Bold.afm"},
               {"COURIER", "NimbusMonoPS-Regular.afm"}};
  for (const auto &c : cases) {
    std::ifstream in(ps / c.afm);
    ASSERT_TRUE(in) << (ps / c.afm);
    int compared = 0;
    for (std::string line; std::getline(in, line) && line != "EndCharMetrics";) {
      int code = 0, width = 0;
      if (std::sscanf(line.c_str(), "C %d ; WX %d ;", &code, &width) != 2) continue;
      if (code < 33 || code > 126 || code == '\'' || code == '`') continue;
      const char ch[1] = {static_cast<char>(code)};
      float e[8];
      ASSERT_EQ(JIX_PdfStdFontMetrics(c.font, ch, 1, e), 1);
      EXPECT_FLOAT_EQ(e[2], width / 1000.0f) << c.font << " " << ch[0];
      ++compared;
    }
    EXPECT_EQ(compared, 92) << c.font;
  }
}

// Text in a standard font laid out for a PDF page is measured with the
// font's own metrics (its ascent of 0.718 em), not with the TrueType
// engine's metric-compatible font (whose ascent is larger); the ratio of
// ascent to advance does not depend on the units.
TEST_F(PdfSupport, TextForPdfPagesIsMeasuredWithTheStandardMetrics) {
  jixtest::DsContext ctx;
  ASSERT_EQ(JIX_DSSetFont(ctx.get(), "Helvetica", 0, 0), 1);
  ASSERT_EQ(JIX_DSSetFontSize(ctx.get(), 12.0f), 1);
  auto ratio = [&] {
    const float pair[2] = {0, 0};
    void *t = JIX_DSCreateText(ctx.get(), "AB", 1, 0, pair, MSG_RET, nullptr);
    EXPECT_NE(t, nullptr);
    if (!t) return 0.0f;
    float e[8];
    JIX_DSGetTextDimensions(nullptr, t, e);
    JIX_DSDestroyText(ctx.get(), t, MSG_RET, nullptr);
    return e[0] / e[2];
  };
  const float engine = ratio();
  ctx->flags |= JIX_DS_CTX_F_VECTOR;
  const float vector_eps = ratio();
  ctx->vector.flags |= JIX_DS_VECTOR_F_PDF;
  const float pdf = ratio();
  EXPECT_NEAR(pdf, 0.718f / 1.334f, 1e-4);
  EXPECT_FLOAT_EQ(vector_eps, engine);
  EXPECT_GT(std::fabs(engine - pdf), 0.02f);
}

TEST_F(PdfSupport, ShadeBufferGrowsByDoubling) {
  JIX_PDF_SHADE_BUFFER buf{};
  for (int i = 0; i < 136; ++i)
    JIX_PdfAddShadedPolygon(&buf, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, MSG_RET, nullptr);
  EXPECT_EQ(buf.capacity, 2048);
  EXPECT_EQ(buf.length, 136 * 15);
  JIX_PdfAddShadedPolygon(&buf, 5, 6, 1, 0, 0, 1, 0.5f, 0, 0, 0, 1, 0, 0, 0, 1, MSG_RET, nullptr);
  EXPECT_EQ(buf.capacity, 4096);
  EXPECT_EQ(buf.length, 137 * 15);
  EXPECT_EQ(buf.data[136 * 15], 5.0f);
  EXPECT_EQ(buf.data[136 * 15 + 2], 0.5f);
  JIX_MemFree(buf.data, "shaded polygon buffer", MSG_RET);
}

TEST_F(PdfSupport, ShadedTrianglesBecomeOneShading) {
  JIX_PDF_SHADE_BUFFER buf{};
  // Two red triangles covering 10..90 square.
  JIX_PdfAddShadedPolygon(&buf, 10, 10, 90, 10, 90, 90, 1, 0, 0, 1, 0, 0, 1, 0, 0, MSG_RET, nullptr);
  JIX_PdfAddShadedPolygon(&buf, 10, 10, 90, 90, 10, 90, 1, 0, 0, 1, 0, 0, 1, 0, 0, MSG_RET, nullptr);
  JIX_PdfWriteShadedPolygons(doc_, page_, &buf, MSG_RET, nullptr);
  EXPECT_EQ(buf.data, nullptr);
  EXPECT_EQ(buf.capacity, 0);
  save_and_check();
  const std::string text = slurp(path_);
  for (const char *entry : {"/ShadingType 4", "/BitsPerCoordinate 24", "/BitsPerComponent 8", "/BitsPerFlag 8",
                            "/Decode [ 0 1 0 1 0 1 0 1 0 1 ]", "/ColorSpace /DeviceRGB"})
    EXPECT_NE(text.find(entry), std::string::npos) << entry;
  EXPECT_NE(text.find("/Sh1 sh"), std::string::npos);
  EXPECT_NE(text.find("80 0 0 80 10 10 cm"), std::string::npos) << text;
  const Picture pic = render();
  ASSERT_EQ(pic.width, 100);
  // Inside: red (page y runs up, picture rows down); outside: white.
  for (auto [x, y] : {std::pair{20, 20}, std::pair{50, 50}, std::pair{80, 75}}) {
    const unsigned char *p = pic.at(x, y);
    EXPECT_GT(p[0], 240) << x << "," << y;
    EXPECT_LT(p[1], 15) << x << "," << y;
    EXPECT_LT(p[2], 15) << x << "," << y;
  }
  const unsigned char *out = pic.at(5, 5);
  EXPECT_GT(out[1], 240);
}

TEST_F(PdfSupport, CompressedShadingStream) {
  HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
  JIX_PDF_SHADE_BUFFER buf{};
  JIX_PdfAddShadedPolygon(&buf, 10, 10, 90, 10, 50, 90, 0, 0, 1, 0, 0, 1, 0, 0, 1, MSG_RET, nullptr);
  JIX_PdfWriteShadedPolygons(doc_, page_, &buf, MSG_RET, nullptr);
  save_and_check();
  const std::string text = slurp(path_);
  const size_t at = text.find("/ShadingType 4");
  ASSERT_NE(at, std::string::npos);
  const size_t dict = text.rfind("<<", at);
  const std::string entries = text.substr(dict, text.find(">>", at) - dict);
  EXPECT_NE(entries.find("/FlateDecode"), std::string::npos) << entries;
  const Picture pic = render();
  EXPECT_GT(pic.at(50, 60)[2], 240);
  EXPECT_LT(pic.at(50, 60)[0], 15);
}

TEST_F(PdfSupport, RunWithoutAreaPaintsNothing) {
  JIX_PDF_SHADE_BUFFER buf{};
  JIX_PdfAddShadedPolygon(&buf, 10, 10, 10, 50, 10, 90, 1, 0, 0, 1, 0, 0, 1, 0, 0, MSG_RET, nullptr);
  JIX_PdfWriteShadedPolygons(doc_, page_, &buf, MSG_RET, nullptr);
  EXPECT_EQ(buf.data, nullptr);
  save_and_check();
  EXPECT_EQ(slurp(path_).find("/ShadingType"), std::string::npos);
}

TEST_F(PdfSupport, ReadBackImageRowsArePageOrder) {
  // Rows bottom first: (A, B) then (C, D).
  const UCHAR px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255};
  HPDF_Image img = JIX_PdfLoadReadImage(doc_, px, 5, 2, 2);
  ASSERT_NE(img, nullptr);
  HPDF_Page_DrawImage(page_, img, 0, 0, 100, 100);
  save_and_check();
  const Picture pic = render();
  // The top row of the page is C (blue), D (black); the bottom A (red), B (green).
  EXPECT_GT(pic.at(25, 25)[2], 200);
  EXPECT_LT(pic.at(75, 25)[0] + pic.at(75, 25)[1] + pic.at(75, 25)[2], 30);
  EXPECT_GT(pic.at(25, 75)[0], 200);
  EXPECT_GT(pic.at(75, 75)[1], 200);
}

TEST_F(PdfSupport, CapturedImageMaskAtAlpha128) {
  // Ten RGBA pixels: the left five alpha 128 (masked), the right five 129.
  JIX_GR_IMAGE_CACHE img{};
  std::vector<UCHAR> px(10 * 4);
  for (int i = 0; i < 10; ++i) {
    px[4 * i] = 0;
    px[4 * i + 1] = 0;
    px[4 * i + 2] = 255;
    px[4 * i + 3] = i < 5 ? 128 : 129;
  }
  img.vector_pixels = px.data();
  img.vector_columns = 10;
  img.vector_rows = 1;
  img.vector_format = 0x1908;  // GL_RGBA
  img.channel_mask = 0xFFFFFF;
  HPDF_Image image = JIX_PdfConvertImage(doc_, &img);
  ASSERT_NE(image, nullptr);
  HPDF_Page_DrawImage(page_, image, 0, 0, 100, 100);
  save_and_check();
  const std::string text = slurp(path_);
  EXPECT_NE(text.find("/ImageMask true"), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("/Width 10"), std::string::npos);
  const Picture pic = render();
  EXPECT_GT(pic.at(25, 50)[0], 240);  // unpainted: the white page
  EXPECT_LT(pic.at(75, 50)[0], 15);   // painted blue
  EXPECT_GT(pic.at(75, 50)[2], 240);
  // The write mask keeps only the enabled channels; unknown formats give none.
  img.channel_mask = 0x00FF00;
  img.vector_format = 0x1907;  // GL_RGB
  std::vector<UCHAR> rgb = {200, 100, 50};
  img.vector_pixels = rgb.data();
  img.vector_columns = 1;
  EXPECT_NE(JIX_PdfConvertImage(doc_, &img), nullptr);
  img.vector_format = 0x1234;
  EXPECT_EQ(JIX_PdfConvertImage(doc_, &img), nullptr);
}

TEST_F(PdfSupport, LibraryErrorIsRaisedAfterTheCall) {
  JIX_MessageResetSysvErrorState();
  bool raised = false;
  try {
    jix::pdf_call([&] { return HPDF_Page_SetLineWidth(page_, -1.0f); });
  } catch (...) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(jix::error_state_code(), -601);
  // The document's error was cleared by the handler: it goes on working.
  EXPECT_EQ(HPDF_GetError(doc_), HPDF_OK);
  EXPECT_EQ(HPDF_Page_SetLineWidth(page_, 2.0f), HPDF_OK);
  jix::pdf_raise_pending();  // nothing left to raise
  save_and_check();
}

}  // namespace
