// The PRINTER driver's slots on a recording printer context: target and
// geometry, settings that wait for the target, orientation, copies and
// quality, documents and pages opened by banded drawing only, bands sent
// or left out, monochrome and gamma, the printer's name, the page scale of
// the dialogs, and a vector picture played onto the page.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dgdevices/metafile/gr_wmf_emf.hpp"
#include "dgdevices/printer_recording.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/window/win_vector.hpp"
#include "ograph/dest/printer/wp_dev.hpp"
#include "support/statements.hpp"

namespace {

using jixtest::ContextLog;
using jixtest::RecordingContext;

ContextLog *g_log = nullptr;
bool g_no_printer = false;
const char *g_color_mode = nullptr;

JIX_PRINTER_CONTEXT_PTR recording_source(std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                                         std::unique_ptr<JIX_PRINTER_NAMES> *names) {
  if (g_no_printer || !g_log) return nullptr;
  *settings = std::make_unique<JIX_PRINTER_SETTINGS>();
  (*settings)->set("media", "na_letter_8.5x11in");
  if (g_color_mode) (*settings)->set("print-color-mode", g_color_mode);
  *names = std::make_unique<JIX_PRINTER_NAMES>();
  (*names)->name = "jixtest";
  return std::make_unique<RecordingContext>(*g_log);
}

class PrinterDriver : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    g_log = &log_;
    g_no_printer = false;
    g_color_mode = nullptr;
    jix::printer_ds_set_source(recording_source);
    table_ = JIX_DSTableFind("PRINTER");
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    for (JIX_DS_CONTEXT *ctx : made_) table_->DestroyContext(ctx, MSG_RET, nullptr);
    jix::printer_ds_set_source(nullptr);
    g_log = nullptr;
    StatementTest::TearDown();
  }
  JIX_DS_CONTEXT *context(int model = 0) {
    JIX_DS_CONTEXT *ctx = table_->CreateContext(model, MSG_RET, nullptr);
    if (ctx) {
      ctx->table = table_;
      made_.push_back(ctx);
    }
    return ctx;
  }
  JIX_DS_CONTEXT *target(int model = 0) {
    JIX_DS_CONTEXT *ctx = context(model);
    if (!ctx) return nullptr;
    const JIX_LONG rect[4] = {0, 0, 0, 0};
    JIX_ERRSTATE es{};
    if (!table_->CreateTarget(ctx, rect, 0, "", nullptr, MSG_SUPPRESS, &es)) return nullptr;
    log_.clear();
    log_.resets = 0;
    return ctx;
  }
  static JIX_PRINTER_DS_CONTEXT *printer(JIX_DS_CONTEXT *ctx) {
    return reinterpret_cast<JIX_PRINTER_DS_CONTEXT *>(ctx);
  }
  // Acquires ctx for band 0 of a w x h band at (x, y) of the printable area.
  bool acquire_band(JIX_DS_CONTEXT *ctx, int x, int y, int w, int h) {
    ctx->tile_size[0] = w;
    ctx->tile_size[1] = h;
    ctx->tile_index = 0;
    const float band[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h)};
    std::memcpy(ctx->tile_rect, band, sizeof band);
    return table_->AcquireContext(ctx, MSG_RET, nullptr) == 1;
  }
  void release(JIX_DS_CONTEXT *ctx) { table_->ReleaseContext(ctx, MSG_RET, nullptr); }
  // Clears the band to one colour through the renderer's library.
  static void clear(float r, float g, float b) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
  }
  static JIX_LONG get_long(JIX_DS_CONTEXT *ctx, int key) {
    JIX_LONG v = -99;
    EXPECT_EQ(ctx->table->GetDeviceInfo(ctx, key, &v, sizeof v), 1) << key;
    return v;
  }
  static void set_long(JIX_DS_CONTEXT *ctx, int key, JIX_LONG v) { ctx->table->SetDeviceInfo(ctx, key, &v); }
  ContextLog log_;
  JIX_DS_TABLE *table_ = nullptr;
  std::vector<JIX_DS_CONTEXT *> made_;
};

TEST_F(PrinterDriver, TheTargetIsTheDefaultPrinterAndItsPrintableArea) {
  EXPECT_STREQ(table_->GetDeviceID(), "[Windows Printer Device][2.0][Talwen, Inc.][]");
  ASSERT_TRUE(table_->flags & JIX_DS_TABLE_F_PRINT);
  const auto *ext = static_cast<const JIX_DS_PRINT_TABLE *>(table_->extension);
  EXPECT_EQ(ext->NewPage, &JIX_PrinterDSNewPage);
  EXPECT_EQ(ext->NewDocument, &JIX_PrinterDSNewDocument);
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  JIX_LONG rect[4] = {-1, -1, -1, -1};
  table_->GetDimensions(ctx, rect);
  EXPECT_EQ(std::vector<JIX_LONG>(rect, rect + 4), (std::vector<JIX_LONG>{0, 0, 4800, 6000}));
  EXPECT_NEAR(ctx->x_resolution, 2540.0 / 600, 1e-9);
  char name[264];
  ASSERT_EQ(table_->GetDeviceInfo(ctx, JIX_PRINTER_DS_KEY_NAME, name, sizeof name), 1);
  EXPECT_STREQ(name, "jixtest");
  // The name is cut to the caller's buffer, its zero included.
  char small[4] = {'x', 'x', 'x', 'x'};
  ASSERT_EQ(table_->GetDeviceInfo(ctx, JIX_PRINTER_DS_KEY_NAME, small, sizeof small), 1);
  EXPECT_EQ(std::string(small, 4), std::string("jix\0", 4));
  // Printing to a file names the file.
  JIX_PrinterDSSetPrinter(ctx, printer(ctx)->dc, printer(ctx)->settings, nullptr, "/tmp/out.pdf");
  JIX_PrinterDSSetPrinter(ctx, nullptr, nullptr, nullptr, "/tmp/out.pdf");
  ASSERT_EQ(table_->GetDeviceInfo(ctx, JIX_PRINTER_DS_KEY_NAME, name, sizeof name), 1);
  EXPECT_STREQ(name, "File:/tmp/out.pdf");
  // An unknown key is not answered.
  JIX_LONG v = 0;
  EXPECT_EQ(table_->GetDeviceInfo(ctx, 4242, &v, sizeof v), 0);
}

TEST_F(PrinterDriver, WithoutAPrinterTheTargetFailsWithTheDriversMessage) {
  g_no_printer = true;
  JIX_DS_CONTEXT *ctx = context();
  ASSERT_NE(ctx, nullptr);
  const JIX_LONG rect[4] = {0, 0, 0, 0};
  JIX_ERRSTATE es{};
  EXPECT_EQ(table_->CreateTarget(ctx, rect, 0, "", nullptr, MSG_LONGJMP, &es), 0);
  EXPECT_EQ(es.global_code, JIX_M_GR2_PRT_NODFLT);
  // Without a target the printer keys are not answered.
  JIX_LONG v = 0;
  EXPECT_EQ(table_->GetDeviceInfo(ctx, JIX_PRINTER_DS_KEY_LANDSCAPE, &v, sizeof v), 0);
}

TEST_F(PrinterDriver, SettingsBeforeTheTargetAreAppliedTogether) {
  JIX_DS_CONTEXT *ctx = context();
  ASSERT_NE(ctx, nullptr);
  set_long(ctx, JIX_PRINTER_DS_KEY_LANDSCAPE, 1);
  set_long(ctx, JIX_PRINTER_DS_KEY_COPIES, 3);
  set_long(ctx, JIX_PRINTER_DS_KEY_QUALITY, 3);
  EXPECT_EQ(log_.resets, 0);
  const JIX_LONG rect[4] = {0, 0, 0, 0};
  ASSERT_EQ(table_->CreateTarget(ctx, rect, 0, "", nullptr, MSG_RET, nullptr), 1);
  EXPECT_EQ(log_.resets, 1);
  const JIX_PRINTER_SETTINGS *s = printer(ctx)->settings;
  EXPECT_STREQ(s->get("orientation-requested"), "4");
  EXPECT_STREQ(s->get("copies"), "3");
  EXPECT_STREQ(s->get("print-quality"), "5");
  EXPECT_EQ(get_long(ctx, JIX_PRINTER_DS_KEY_LANDSCAPE), 1);
  EXPECT_EQ(get_long(ctx, JIX_PRINTER_DS_KEY_COPIES), 3);
  EXPECT_EQ(get_long(ctx, JIX_PRINTER_DS_KEY_QUALITY), 3);
  // The landscape page is 6000 x 4800.
  JIX_LONG dims[4];
  table_->GetDimensions(ctx, dims);
  EXPECT_EQ(dims[2], 6000);
  EXPECT_EQ(dims[3], 4800);
  // The orientation it has already changes nothing.
  set_long(ctx, JIX_PRINTER_DS_KEY_LANDSCAPE, 1);
  EXPECT_EQ(log_.resets, 1);
}

TEST_F(PrinterDriver, QualityKeysMapToDraftLowMediumHigh) {
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  struct Case {
    JIX_LONG set, answer;
    const char *option;
  };
  for (const Case &c : {Case{1, 1, "4"}, Case{2, 2, "4"}, Case{3, 3, "5"}, Case{7, 0, "3"}, Case{0, 0, "3"}}) {
    set_long(ctx, JIX_PRINTER_DS_KEY_QUALITY, c.set);
    EXPECT_EQ(get_long(ctx, JIX_PRINTER_DS_KEY_QUALITY), c.answer) << c.set;
    EXPECT_STREQ(printer(ctx)->settings->get("print-quality"), c.option) << c.set;
  }
}

TEST_F(PrinterDriver, LandscapeOnAnOpenPageEndsItAndStartsTheNextTurned) {
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(acquire_band(ctx, 0, 0, 8, 8));
  release(ctx);
  set_long(ctx, JIX_PRINTER_DS_KEY_LANDSCAPE, 1);
  const std::vector<std::string> expected = {"start_document JIXGr2Document", "start_page", "end_page",
                                             "reset landscape", "start_page"};
  EXPECT_EQ(log_.calls, expected);
  JIX_LONG dims[4];
  table_->GetDimensions(ctx, dims);
  EXPECT_EQ(dims[2], 6000);
}

TEST_F(PrinterDriver, OnlyBandedDrawingOpensADocument) {
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  // An acquisition outside a drawing (freeing device objects, a query):
  // the context is current on a small band, and no document is opened.
  ctx->tile_size[0] = ctx->tile_size[1] = 0;
  ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
  EXPECT_NE(OSMesaGetCurrentContext(), nullptr);
  release(ctx);
  EXPECT_TRUE(log_.calls.empty());
  ctx->tile_size[0] = ctx->tile_size[1] = 2;
  ctx->tile_index = -1;
  ASSERT_EQ(table_->AcquireContext(ctx, MSG_RET, nullptr), 1);
  release(ctx);
  EXPECT_TRUE(log_.calls.empty());
  // The first band opens it and it stays open across drawings.
  ASSERT_TRUE(acquire_band(ctx, 0, 0, 8, 8));
  release(ctx);
  ASSERT_TRUE(acquire_band(ctx, 0, 0, 8, 8));
  release(ctx);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"start_document JIXGr2Document", "start_page"}));
  JIX_PrinterDSNewPage(ctx);
  JIX_PrinterDSNewDocument(ctx);
  // A new page without a document starts one.
  JIX_PrinterDSNewPage(ctx);
  const std::vector<std::string> expected = {
      "start_document JIXGr2Document", "start_page", "end_page", "start_page", "end_page", "end_document",
      "start_document JIXGr2Document", "start_page"};
  EXPECT_EQ(log_.calls, expected);
  // The session's end ends the open document, so that its job is sent.
  JIX_PrinterDSEndAll();
  EXPECT_EQ(log_.calls.back(), "end_document");
}

TEST_F(PrinterDriver, WhiteBandsAreLeftOutAndADarkPixelSendsTheWholeBand) {
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(acquire_band(ctx, 16, 100, 32, 8));
  clear(1, 1, 1);
  table_->FinishFrame(ctx);
  EXPECT_TRUE(log_.drawing().empty());
  // One pixel at the band's top right, in the renderer's bottom-up rows.
  UCHAR *band = printer(ctx)->band;
  UCHAR *px = band + (7 * 32 + 31) * 4;
  px[0] = 200;  // blue
  px[1] = 100;  // green
  px[2] = 50;   // red
  table_->FinishFrame(ctx);
  release(ctx);
  // The band's top lies 6000 - (100 + 8) pixels below the printable top.
  ASSERT_EQ(log_.drawing(), (std::vector<std::string>{"image 16,5892 32x8"}));
  const JIX_PRINTER_IMAGE &image = log_.images.at(0);
  EXPECT_EQ(image.pixels.at(31), 50u | 100u << 8 | 200u << 16);
  EXPECT_EQ(image.pixels.at(0), 0xFFFFFFu);
  EXPECT_EQ(image.pixels.at(7 * 32 + 31), 0xFFFFFFu);
}

TEST_F(PrinterDriver, RendererBandsReachThePageRightWayUp) {
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(acquire_band(ctx, 0, 0, 4, 4));
  clear(1, 1, 1);
  // The lower half red, through the renderer.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 4, 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  table_->FinishFrame(ctx);
  release(ctx);
  ASSERT_EQ(log_.images.size(), 1u);
  const std::vector<uint32_t> &p = log_.images[0].pixels;
  EXPECT_EQ(p.at(0), 0xFFFFFFu);      // the top row
  EXPECT_EQ(p.at(3 * 4), 0x0000FFu);  // the bottom row: red
}

TEST_F(PrinterDriver, MonochromeGreyAndGammaCorrection) {
  g_color_mode = "monochrome";
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(acquire_band(ctx, 0, 0, 2, 1));
  UCHAR *band = printer(ctx)->band;
  const UCHAR pixels[8] = {10, 20, 30, 255, 255, 255, 255, 255};  // blue, green, red, alpha each
  std::memcpy(band, pixels, sizeof pixels);
  table_->FinishFrame(ctx);
  ASSERT_EQ(log_.images.size(), 1u);
  const uint32_t grey = (28 * 10 + 151 * 20 + 77 * 30) >> 8;
  EXPECT_EQ(log_.images[0].pixels, (std::vector<uint32_t>{grey * 0x010101u, 0xFFFFFFu}));
  // A gamma table that darkens white sends a band that was white.
  std::vector<UCHAR> gamma(768);
  for (int i = 0; i < 256; ++i) gamma[i] = gamma[256 + i] = gamma[512 + i] = static_cast<UCHAR>(i / 2);
  printer(ctx)->gamma = gamma.data();
  std::memset(band, 255, 8);
  table_->FinishFrame(ctx);
  printer(ctx)->gamma = nullptr;
  release(ctx);
  ASSERT_EQ(log_.images.size(), 2u);
  const uint32_t half = (28 * 127 + 151 * 127 + 77 * 127) >> 8;
  EXPECT_EQ(log_.images[1].pixels.at(0), half * 0x010101u);
}

TEST_F(PrinterDriver, APageScaleOfTwoHalvesThePrintableAreaAndQuadruplesTheResolution) {
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  auto settings = std::make_unique<JIX_PRINTER_SETTINGS>();
  settings->set("media", "na_letter_8.5x11in");
  settings->scale_percent = 200;
  JIX_PrinterDSApplyDevMode(ctx, settings.release(), nullptr);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"reset portrait"}));
  log_.clear();
  JIX_LONG dims[4];
  table_->GetDimensions(ctx, dims);
  EXPECT_EQ(dims[2], 2400);
  EXPECT_EQ(dims[3], 3000);
  EXPECT_NEAR(ctx->x_resolution, 4 * 2540.0 / 600, 1e-9);
  // Bands are drawn twice as large on the page.
  ASSERT_TRUE(acquire_band(ctx, 10, 0, 2, 2));
  std::memset(printer(ctx)->band, 0, 16);
  table_->FinishFrame(ctx);
  release(ctx);
  EXPECT_EQ(log_.drawing(), (std::vector<std::string>{"image 20,5996 4x4"}));
}

TEST_F(PrinterDriver, AVectorPictureIsPlayedOntoTheOpenPage) {
  JIX_DS_CONTEXT *ctx = target();
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(acquire_band(ctx, 0, 0, 2, 2));
  release(ctx);
  log_.clear();
  ctx->vector.kind = 1;
  ctx->vector.flags = 0;
  ctx->vector.file_name = nullptr;
  ASSERT_EQ(JIX_WinVectorBegin(ctx), 1);
  auto *mf = static_cast<jix::emf::Metafile *>(ctx->vector.metafile_dc);
  ASSERT_NE(mf, nullptr);
  // A dot in the middle of the 4800 x 6000 picture.
  const jix::emf::Object brush = jix::emf::create_solid_brush(0x0000FF);
  mf->select(brush);
  mf->select(jix::emf::kNullPen);
  mf->ellipse(2390, 2990, 2411, 3011);
  mf->select(jix::emf::kWhiteBrush);
  mf->forget(brush);
  jix::emf::delete_object(brush);
  ASSERT_EQ(JIX_WinVectorEnd(ctx), 1);
  EXPECT_EQ(log_.drawing(), (std::vector<std::string>{"ellipse 2390,2990-2410,3010 c0000FF", "clip none"}));
}

}  // namespace
