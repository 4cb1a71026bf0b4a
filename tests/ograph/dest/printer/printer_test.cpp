// JIXgrPrinter on a recording printer context, without a display: its
// creation and failure without a printer, properties (dimensions in units,
// landscape, copies, quality, gamma, the printer's name, ALL), the refused
// methods, raster and vector drawing onto the page, and pages and
// documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dgdevices/printer_recording.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/printer/wp_dev.hpp"
#include "ograph/scene/classes.hpp"
#include "support/call.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PrinterDestination);

using jixtest::ContextLog;
using jixtest::RecordingContext;

ContextLog *g_log = nullptr;

JIX_PRINTER_CONTEXT_PTR recording_source(std::unique_ptr<JIX_PRINTER_SETTINGS> *settings,
                                         std::unique_ptr<JIX_PRINTER_NAMES> *names) {
  if (!g_log) return nullptr;
  *settings = std::make_unique<JIX_PRINTER_SETTINGS>();
  (*settings)->set("media", "na_letter_8.5x11in");
  *names = std::make_unique<JIX_PRINTER_NAMES>();
  (*names)->name = "jixtest";
  return std::make_unique<RecordingContext>(*g_log);
}

// A view of 100 x 100 pixels, white, with a red square from 20 to 80.
constexpr const char *kScene =
    "v = obj_new('JIXgrView', dimensions=[100, 100], viewplane_rect=[0, 0, 100, 100], color=[255, 255, 255]) & "
    "m = obj_new('JIXgrModel') & v->add, m & "
    "q = obj_new('JIXgrPolygon', [20, 80, 80, 20], [20, 20, 80, 80], color=[255, 0, 0]) & m->add, q";

class PrinterDestination : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    StatementTest::SetUp();
    log_.height_px = 6300;  // 8 x 10.5 inches
    g_log = &log_;
    jix::printer_ds_set_source(recording_source);
  }
  void TearDown() override {
    run("obj_destroy, p");
    jix::printer_ds_set_source(nullptr);
    g_log = nullptr;
  }
  // What the statement printed, its messages included, and its code.
  static std::string message_of(const char *statement, int *code) {
    JIX_MessageResetSysvErrorState();
    const std::string out = run(statement);
    *code = jix::error_state_code();
    return out;
  }
  std::vector<std::string> images() const {
    std::vector<std::string> out;
    for (const std::string &c : log_.calls)
      if (c.rfind("image ", 0) == 0) out.push_back(c);
    return out;
  }
  static long cache_entries(const std::string &var) {
    JIX_HEAPVAR *obj = hv_of(var);
    JIX_GR_CACHE *t = obj ? jix::srcdest_cache(obj, jix::gr_srcdest_data(obj)) : nullptr;
    return t ? static_cast<long>(t->count) : 0;
  }
  ContextLog log_;
};

TEST_F(PrinterDestination, WithoutAPrinterInitFailsWithTheDriversMessage) {
  g_log = nullptr;
  EXPECT_EQ(code_of("p = obj_new('JIXgrPrinter')"), JIX_M_GR2_PRT_NODFLT);
  EXPECT_EQ(number("print, fix(obj_valid(p))"), 0);
}

TEST_F(PrinterDestination, DimensionsInEachUnitAndTheOtherProperties) {
  run("p = obj_new('JIXgrPrinter')");
  ASSERT_EQ(number("print, fix(obj_valid(p))"), 1);
  EXPECT_EQ(run("p->getproperty, dimensions=d & print, d"), "      4800.00      6300.00\n");
  EXPECT_EQ(run("p->setproperty, units=1 & p->getproperty, dimensions=d & print, d"),
            "      8.00000      10.5000\n");
  EXPECT_EQ(run("p->setproperty, units=2 & p->getproperty, dimensions=d & print, d"),
            "      20.3200      26.6700\n");
  EXPECT_EQ(run("p->getproperty, printer_name=n, name=m & print, n, ' ', m"), "jixtest jixtest\n");
  EXPECT_EQ(run("p->setproperty, n_copies=2, /landscape & p->getproperty, n_copies=c, landscape=l & print, c, l"),
            "           2           1\n");
  // Landscape turns the page; set again it changes nothing on the device.
  EXPECT_EQ(run("p->setproperty, units=0 & p->getproperty, dimensions=d & print, d"),
            "      6300.00      4800.00\n");
  const int resets = log_.resets;
  run("p->setproperty, /landscape");
  EXPECT_EQ(log_.resets, resets);
  EXPECT_EQ(code_of("p->setproperty, units=7"), JIX_M_KEYWORD_BADVAL);
}

TEST_F(PrinterDestination, ABadPrintQualityIsReportedAndPrintsInDraft) {
  run("p = obj_new('JIXgrPrinter', print_quality=3)");
  EXPECT_EQ(run("p->getproperty, print_quality=q & print, q"), "           3\n");
  int code = 0;
  EXPECT_NE(message_of("p->setproperty, print_quality=7", &code).find("PRINT_QUALITY"), std::string::npos);
  EXPECT_EQ(code, JIX_M_KEYWORD_BADVAL);
  EXPECT_EQ(run("p->getproperty, print_quality=q & print, q"), "           0\n");
}

TEST_F(PrinterDestination, AllHasItsSeventeenTagsAndItsOwnGammaReference) {
  run("g = obj_new('JIXgrPalette') & g->loadct, 0 & p = obj_new('JIXgrPrinter', gamma=g)");
  EXPECT_EQ(run("p->getproperty, all=a & print, n_tags(a)"), "          17\n");
  EXPECT_EQ(run("print, strjoin(tag_names(a), ' ')"),
            "COLOR_MODEL COMPONENT_VERSION DIMENSIONS FONT_SCALE GAMMA GRAPHICS_TREE LANDSCAPE LINE_QUALITY NAME "
            "N_COLORS N_COPIES PALETTE PRINTER_NAME PRINT_QUALITY QUALITY RESOLUTION UNITS\n");
  EXPECT_EQ(run("print, a.printer_name, ' ', a.n_copies"), "jixtest            1\n");
  // The structure's reference keeps the palette after the printer lets go.
  run("p->setproperty, gamma=obj_new() & g = 0");
  EXPECT_EQ(number("print, fix(obj_valid(a.gamma))"), 1);
  EXPECT_EQ(code_of("p->setproperty, gamma=obj_new('JIXgrModel')"), JIX_M_NOTCLASS);
}

TEST_F(PrinterDestination, TheRefusedMethodsNameThemselvesAndTheClass) {
  run("p = obj_new('JIXgrPrinter')");
  struct Case {
    const char *statement, *method;
  };
  for (const Case &c : {Case{"r = p->read()", "Read"}, Case{"r = p->pickdata(v, m, [0, 0], x)", "PickData"},
                        Case{"r = p->select(v, [0, 0])", "Select"}, Case{"p->erase", "Erase"},
                        Case{"p->getdeviceinfo", "GetDeviceInfo"}}) {
    int code = 0;
    const std::string text = message_of(c.statement, &code);
    EXPECT_EQ(code, JIX_M_GR2_PRT_INSTERR) << c.statement;
    EXPECT_NE(text.find(std::string(c.method) + " not allowed on JIXgrPrinter devices."), std::string::npos) << text;
  }
}

TEST_F(PrinterDestination, RasterAndVectorDrawingOnOnePageThenNewDocument) {
  run(kScene);
  run("p = obj_new('JIXgrPrinter')");
  log_.clear();
  run("p->draw, v");
  // One band of the view's 100 x 100 pixels at the printable area's bottom.
  ASSERT_EQ(images(), (std::vector<std::string>{"image 0,6200 100x100"}));
  const std::vector<uint32_t> &pixels = log_.images.at(0).pixels;
  EXPECT_EQ(pixels.at(50 * 100 + 50), 0x0000FFu);  // red inside
  EXPECT_EQ(pixels.at(5 * 100 + 5), 0xFFFFFFu);    // white outside
  EXPECT_EQ(log_.calls.front(), "start_document JIXGr2Document");
  // The vector picture is played onto the same page.
  log_.clear();
  run("p->draw, v, /vector");
  bool red_fill = false;
  for (const std::string &c : log_.calls) {
    EXPECT_EQ(c.find("document"), std::string::npos) << c;
    if (c.rfind("fill ", 0) == 0 && c.find("c0000FF") != std::string::npos) red_fill = true;
  }
  EXPECT_TRUE(red_fill);
  // Raster again after the vector pass.
  log_.clear();
  run("p->draw, v");
  EXPECT_EQ(images().size(), 1u);
  // A new document starts with an empty device cache.
  EXPECT_GT(cache_entries("p"), 0);
  log_.clear();
  run("p->newpage & p->newdocument & p->newdocument");
  EXPECT_EQ(cache_entries("p"), 0);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"end_page", "start_page", "end_page", "end_document"}));
}

TEST_F(PrinterDestination, AShortGammaPaletteIsReportedAndPrintsUncorrected) {
  run(kScene);
  run("g = obj_new('JIXgrPalette', bindgen(16), bindgen(16), bindgen(16))");
  run("p = obj_new('JIXgrPrinter', gamma=g)");
  log_.clear();
  int code = 0;
  EXPECT_NE(message_of("p->draw, v", &code).find("GAMMA Palette must have 256 elements."), std::string::npos);
  EXPECT_EQ(code, JIX_M_GR2_PAT_BADARR);
  ASSERT_EQ(log_.images.size(), 1u);
  EXPECT_EQ(log_.images[0].pixels.at(50 * 100 + 50), 0x0000FFu);
}

// Printers that drew an image, made and destroyed one after another: the
// image's texture goes with each printer's device objects, while the
// renderer's context that drew it is still there, so the process does not
// grow by the image's texels (a megabyte) with every document.
TEST_F(PrinterDestination, DocumentsThatDrewAnImageLeaveNothingGrowing) {
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  run(kScene);
  run("m->add, obj_new('JIXgrImage', bytarr(3, 512, 512), dimensions=[10, 10])");
  auto documents = [this](int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(code_of("p = obj_new('JIXgrPrinter') & p->draw, v & obj_destroy, p"), 0) << jixtest::captured();
      log_.clear();
    }
  };
  documents(20);
  const long least = jixtest::least_growth([&] { documents(60); });
  EXPECT_LT(least, 6L << 20) << least / 60 << " bytes a document";
}

// Documents printed in full bands with an image, by new printers and by
// one printer's NEWDOCUMENT: freeing the image's texture between documents
// binds the renderer's context at the size it drew the bands at, since
// every size it is bound at keeps a frame buffer (2 MB for a 512 x 512
// band) until the context goes.
TEST_F(PrinterDestination, DocumentsOfFullBandsWithAnImageLeaveNothingGrowing) {
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  run("v = obj_new('JIXgrView', dimensions=[1024, 1024], viewplane_rect=[0, 0, 1, 1]) & m = obj_new('JIXgrModel') & "
      "v->add, m & m->add, obj_new('JIXgrImage', bytarr(3, 64, 64) + 90b, dimensions=[0.5, 0.5])");
  const char *rounds[] = {
      "for i = 0, 14 do begin & p = obj_new('JIXgrPrinter') & p->draw, v & obj_destroy, p & endfor",
      "p = obj_new('JIXgrPrinter') & for i = 0, 14 do begin & p->draw, v & p->newdocument & endfor & "
      "obj_destroy, p",
  };
  for (const char *round : rounds) {
    SCOPED_TRACE(round);
    ASSERT_EQ(code_of(round), 0) << jixtest::captured();
    log_.clear();
    const long least = jixtest::least_growth([&] {
      EXPECT_EQ(code_of(round), 0) << jixtest::captured();
      log_.clear();
    });
    EXPECT_LT(least, 6L << 20) << least / 15 << " bytes a document";
  }
}

// A model of the program's class whose DRAW asks the printer to draw again,
// in a job of many bands: the inner DRAW is refused in every band, and
// reported once (it was reported once a band, 480 times at 600 dpi); a
// later DRAW reports its own refusal once again.
const char *const kRedraw = R"(
pro printer_redraw::draw, dest, view
  common printer_redraw_common, passes
  passes = passes + 1
  dest->draw, view
  self->JIXgrModel::draw, dest, view
end
pro printer_redraw__define
  s = {printer_redraw, inherits JIXgrModel}
end
)";

TEST_F(PrinterDestination, ARefusedRecursiveDrawIsReportedOncePerDraw) {
  jixtest::compile_text_once(kRedraw);
  run("common printer_redraw_common, passes");
  run("v = obj_new('JIXgrView', dimensions=[1500, 1500], viewplane_rect=[0, 0, 1, 1]) & "
      "r = obj_new('printer_redraw') & v->add, r & "
      "r->add, obj_new('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], color=[255, 0, 0])");
  run("p = obj_new('JIXgrPrinter')");
  const std::string refused = "JIXGRSRCDEST::DRAW cannot be called recursively.";
  for (int draw = 0; draw < 2; ++draw) {
    run("passes = 0");
    const std::string out = run("p->draw, v");
    EXPECT_GT(number("print, passes"), 4);
    size_t n = 0;
    for (size_t at = out.find(refused); at != std::string::npos; at = out.find(refused, at + 1)) ++n;
    EXPECT_EQ(n, 1u) << out;
    log_.clear();
  }
}

TEST_F(PrinterDestination, ADrawnDocumentStillOpenIsEndedAtTheSessionsEnd) {
  run(kScene);
  run("p = obj_new('JIXgrPrinter') & p->draw, v");
  JIX_PrinterDSEndAll();
  EXPECT_EQ(log_.calls.back(), "end_document");
}

}  // namespace
