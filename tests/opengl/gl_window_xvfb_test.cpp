// Object-graphics windows on the OpenGL driver on a virtual X server: the
// driver registered as the window destination registers it, which windows
// take it (RENDERER 0) and which the software renderer (RENDERER 1,
// colour-indexed windows), a drawing of a wide line and text read back
// from the X server, picking in the window, nearest first, the window's
// picture read back and copied to the clipboard, a tiled image panned and
// zoomed within its tile-cache budget, and image filters
// against the software renderer's.
#include "opengl/gl_xvfb_fixture.hpp"

#include <QImage>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gl_device.hpp"
#include "ograph/atoms/image/gimage.hpp"
#include "ograph/dest/gdest_read.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "support/files.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/xvfb_server.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(XvfbGlWindow);

class XvfbGlWindow : public jixtest::XvfbGlTest {
 protected:
  void SetUp() override {
    XvfbGlTest::SetUp();
    if (!jixtest::running_alone() || IsSkipped() || HasFatalFailure()) return;
    // The window destination's driver, as its loader makes it from the
    // plug-in (whose code this program holds).
    ASSERT_EQ(JIX_DSTableFind("WINDOW"), nullptr);
    ASSERT_NE(JIX_DSTableFind("MESA"), nullptr);
    auto *base = static_cast<JIX_DS_TABLE *>(JIX_MemAlloc(sizeof(JIX_DS_TABLE), "device table", MSG_EXIT));
    std::memset(static_cast<void *>(base), 0, sizeof *base);
    JIX_DSMakeDefaultTable(base);
    base->flags |= JIX_DS_TABLE_F_WIN;
    JIX_DS_TABLE *table = JIX_WGL_Init(base, 0);
    ASSERT_NE(table, nullptr);
    JIX_WindowDSSetTableSlots(table, JIX_WindowDSRcSlots(table));
    JIX_WindowDSSetExtensionSlots(static_cast<JIX_DS_WIN_TABLE *>(table->extension));
    table->name = "WINDOW";
    ASSERT_TRUE(JIX_DSTableRegister(table, MSG_RET));
  }
  void TearDown() override {
    if (server_.running()) {
      run("heap_free, /OBJ");
      for (int i = 0; i < 5; ++i) ws::pump_messages();
      server_.stop();
    }
  }
  std::string driver_of(const std::string &var) {
    JIX_HEAPVAR *w = hv_of(var);
    JIX_DS_TABLE *t = w ? jix::srcdest_table(w, jix::gr_srcdest_data(w)) : nullptr;
    return t && t->name ? t->name : "";
  }
  // The drawing window's picture as the X server has it.
  QImage picture(const std::string &var) {
    JIX_HEAPVAR *w = hv_of(var);
    auto *c = reinterpret_cast<JIX_WINDOW_CONTEXT *>(jix::srcdest_context(w, jix::gr_srcdest_data(w)));
    auto *surface = static_cast<QWindow *>(c->device_context);
    const std::string command = "DISPLAY=" + display_ + " import -window " + std::to_string(surface->winId()) +
                                " png:- 2>/dev/null";
    for (int i = 0; i < 5; ++i) ws::pump_messages();
    const std::string png = jixtest::capture_command(command);
    return QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
        .convertToFormat(QImage::Format_RGB32);
  }
  // The drawing window's picture as the X server has it, on either driver
  // (the window holds the OpenGL surface of the WINDOW driver).
  QImage screen_of(const std::string &var) {
    JIX_HEAPVAR *w = hv_of(var);
    auto *c = reinterpret_cast<JIX_WINDOW_CONTEXT *>(jix::srcdest_context(w, jix::gr_srcdest_data(w)));
    QWidget *widget = ws::qt_widget(c->window);
    if (!widget) return {};
    const std::string command = "DISPLAY=" + display_ + " import -window " + std::to_string(widget->winId()) +
                                " png:- 2>/dev/null";
    // A loaded machine may take a while to show a window drawn again at a
    // new size: asked again (for up to about 3 s) while it shows nothing.
    QImage image;
    for (int attempt = 0; attempt < 60; ++attempt) {
      for (int i = 0; i < 5; ++i) ws::pump_messages();
      const std::string png = jixtest::capture_command(command);
      image = QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
                  .convertToFormat(QImage::Format_RGB32);
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if (image.pixel(x, y) & 0xffffff) return image;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return image;
  }
};

// Pixels of a picture with some channel above a quarter.
int lit(const QImage &image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += qRed(p) > 64 || qGreen(p) > 64 || qBlue(p) > 64;
    }
  return n;
}

// Pixels of the text's white (the square is red).
int white(const QImage &image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qGreen(image.pixel(x, y)) > 64;
  return n;
}

TEST_F(XvfbGlWindow, RendererZeroTakesTheOpenGLDriver) {
  JIX_TEST_IN_OWN_PROCESS();
  run("w0 = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40])");
  run("w1 = OBJ_NEW('JIXgrWindow', RENDERER=1, DIMENSIONS=[60, 40])");
  run("w2 = OBJ_NEW('JIXgrWindow', RENDERER=0, COLOR_MODEL=1, DIMENSIONS=[60, 40])");
  EXPECT_EQ(driver_of("w0"), "WINDOW");
  EXPECT_EQ(driver_of("w1"), "MESA");
  EXPECT_EQ(driver_of("w2"), "MESA");
}

TEST_F(XvfbGlWindow, AWideLineAndTextAreDrawnInTheWindow) {
  JIX_TEST_IN_OWN_PROCESS();
  run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40], RETAIN=2)");
  ASSERT_EQ(driver_of("w"), "WINDOW");
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 60, 40], COLOR=[0, 0, 0])");
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("m->Add, OBJ_NEW('JIXgrPolyline', [5, 55], [10.5, 10.5], COLOR=[255, 0, 0], THICK=3, LINESTYLE=2)");
  run("m->Add, OBJ_NEW('JIXgrText', 'Hi', LOCATIONS=[10, 25], COLOR=[0, 255, 0], CHAR_DIMENSIONS=[12, 12])");
  EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
  const QImage got = picture("w");
  ASSERT_FALSE(got.isNull());
  // The line: red along row 10 (from the top: 29), with its dashes' gaps.
  int red = 0, green = 0;
  for (int x = 0; x < 60; ++x) red += (got.pixel(x, 29) & 0xff0000) > 0x800000;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) green += (got.pixel(x, y) & 0x00ff00) > 0x008000;
  EXPECT_GT(red, 10);
  EXPECT_LT(red, 50);    // dashed
  EXPECT_GT(green, 10);  // the text
}

TEST_F(XvfbGlWindow, PickingReturnsTheGraphicsUnderAPointNearestFirst) {
  JIX_TEST_IN_OWN_PROCESS();
  run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40])");
  ASSERT_EQ(driver_of("w"), "WINDOW");
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 60, 40], ZCLIP=[1, -1])");
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("back = OBJ_NEW('JIXgrPolygon', [0, 60, 60, 0], [0, 0, 40, 40], [-0.5, -0.5, -0.5, -0.5])");
  run("front = OBJ_NEW('JIXgrPolygon', [10, 50, 30], [5, 5, 35], [0.5, 0.5, 0.5])");
  run("m->Add, back & m->Add, front");
  run("w->Draw, v");
  run("s = w->Select(v, [30, 20])");
  EXPECT_EQ(number("print, N_ELEMENTS(s)"), 2);
  EXPECT_EQ(number("print, s[0] eq front"), 1);
  EXPECT_EQ(number("print, s[1] eq back"), 1);
}

TEST_F(XvfbGlWindow, ReadGivesTheDrawnPicture) {
  JIX_TEST_IN_OWN_PROCESS();
  for (const char *retain : {"0", "2"}) {
    SCOPED_TRACE(retain);
    run((std::string("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40], RETAIN=") + retain + ")").c_str());
    ASSERT_EQ(driver_of("w"), "WINDOW");
    run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 60, 40], COLOR=[0, 0, 255])");
    run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
    run("m->Add, OBJ_NEW('JIXgrPolygon', [10, 30, 30, 10], [5, 5, 25, 25], COLOR=[255, 0, 0])");
    EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    run("r = w->Read() & r->GetProperty, DATA=d");
    EXPECT_EQ(run("print, size(d, /DIMENSIONS)"), "           3          60          40\n");
    EXPECT_EQ(run("print, d[*, 20, 15]"), " 255   0   0\n");
    EXPECT_EQ(run("print, d[*, 50, 35]"), "   0   0 255\n");
    run("obj_destroy, [r, v, w]");
  }
}

// An image with a SHADER drawn in a RENDERER 0 window and in a buffer of
// the software renderer: the same pictures and the same READFILTEREDDATA,
// by the FILTER method on the processor and by a program on the card.
TEST_F(XvfbGlWindow, ImageFiltersGiveTheSoftwareRenderersPictures) {
  JIX_TEST_IN_OWN_PROCESS();
  jixtest::compile_text_once(R"(
function jxwinvert::filter, img
  out = img
  out[0:2, *, *] = 1.0 - img[0:2, *, *]
  return, out
end
pro jxwinvert__define
  s = {jxwinvert, inherits JIXgrShader}
end
)");
  run("d = bytarr(3, 8, 8) & for i = 0, 191 do d[i] = (i * 7) mod 256");
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 60, 40], COLOR=[0, 0, 0])");
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("vs = 'void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }'");
  run("fs = 'uniform sampler2D _JIX_ImageTexture; void main() { vec4 c = texture2D(_JIX_ImageTexture, "
      "gl_TexCoord[0].st); gl_FragColor = vec4(1.0 - c.rgb, c.a); }'");
  for (const char *make : {"OBJ_NEW('jxwinvert', FORCE_FILTER=1)",
                           "OBJ_NEW('jxwinvert', VERTEX_PROGRAM_STRING=vs, FRAGMENT_PROGRAM_STRING=fs, "
                           "CACHE_RESULT=1)"}) {
    SCOPED_TRACE(make);
    run((std::string("sh = ") + make).c_str());
    run("im = OBJ_NEW('JIXgrImage', d, SHADER=sh) & m->Add, im");
    run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40], RETAIN=2)");
    run("b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[60, 40])");
    ASSERT_EQ(driver_of("w"), "WINDOW");
    EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    EXPECT_EQ(code_of("b->Draw, v"), 0) << jixtest::captured();
    run("r = w->Read() & r->GetProperty, DATA=gl & obj_destroy, r");
    run("r = b->Read() & r->GetProperty, DATA=soft & obj_destroy, r");
    // The software renderer truncates the filter's bytes, the driver rounds.
    EXPECT_LE(number("print, max(abs(fix(gl) - soft))"), 1);
    EXPECT_EQ(number("print, total(gl[*, 0:7, 0:7] eq 255b - d)"), 192);
    run("fgl = im->ReadFilteredData(w) & fsoft = im->ReadFilteredData(b)");
    EXPECT_EQ(run("print, size(fgl, /DIMENSIONS)"), "           4           8           8\n");
    EXPECT_LE(number("print, max(abs(fix(fgl) - fsoft))"), 1);
    EXPECT_LE(number("print, max(abs(fix(fgl[0:2, *, *]) - (255 - d)))"), 1);
    run("m->Remove, im & obj_destroy, [im, sh, w, b]");
  }
}

// A program's own ACTIVATE of a shader on a RENDERER 0 window, outside any
// draw (before the window's first draw, and between draws): the program is
// built in the window's context, so the polygon drawn with it is shaded;
// a program that does not compile reports its log (-934), outside a draw
// as within one.
TEST_F(XvfbGlWindow, AShaderActivatedOutsideADrawWorksInTheNextDraw) {
  JIX_TEST_IN_OWN_PROCESS();
  run("vs = 'void main() { gl_Position = ftransform(); }'");
  run("fs = 'void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }'");
  for (const bool drawn_first : {false, true}) {
    SCOPED_TRACE(drawn_first ? "after a draw" : "before the first draw");
    run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40], RETAIN=2)");
    ASSERT_EQ(driver_of("w"), "WINDOW");
    run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 60, 40], COLOR=[0, 0, 0])");
    run("sh = OBJ_NEW('JIXgrShader', VERTEX_PROGRAM_STRING=vs, FRAGMENT_PROGRAM_STRING=fs)");
    run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
    run("m->Add, OBJ_NEW('JIXgrPolygon', [0, 60, 60, 0], [0, 0, 40, 40], COLOR=[100, 100, 100], SHADER=sh)");
    if (drawn_first) {
      EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    }
    EXPECT_EQ(run("print, sh->Activate(w)"), "           1\n");
    run("sh->Deactivate, w");
    EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    run("r = w->Read() & r->GetProperty, DATA=d & obj_destroy, r");
    EXPECT_EQ(run("print, d[*, 30, 20]"), " 255   0   0\n");
    run("obj_destroy, [v, w, sh]");
  }
  run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40])");
  run("bad = OBJ_NEW('JIXgrShader', VERTEX_PROGRAM_STRING=vs, FRAGMENT_PROGRAM_STRING='void main() { nonsense; }')");
  const std::string said = run("r = bad->Activate(w)");
  EXPECT_NE(said.find("Shader Program Compilation/Linkage Error.  Log:"), std::string::npos) << said;
  run("obj_destroy, [bad, w]");
}

// Ctrl+C in the window copies its picture (read back through the driver)
// to the clipboard, where another client finds it as a bitmap.
TEST_F(XvfbGlWindow, TheCopiedPictureIsOnTheClipboard) {
  JIX_TEST_IN_OWN_PROCESS();
  if (!jixtest::tool_present("/usr/bin/xclip")) FAIL() << "xclip is not installed (scripts/setup.sh installs it)";
  for (const char *retain : {"0", "2"}) {
    SCOPED_TRACE(retain);
    run((std::string("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[8, 4], RETAIN=") + retain + ")").c_str());
    ASSERT_EQ(driver_of("w"), "WINDOW");
    run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 2, 1], COLOR=[0, 0, 255])");
    run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
    run("m->Add, OBJ_NEW('JIXgrPolygon', [0, 1, 1, 0], [0, 0, 1, 1], COLOR=[255, 0, 0])");
    EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    JIX_igWindowReadImage(hv_of("w"), 0);
    // The other client asks while this one answers.
    const std::string command = "DISPLAY=" + display_ + " xclip -selection clipboard -t image/bmp -o 2>/dev/null";
    auto answer = std::async(std::launch::async, [command] { return jixtest::capture_command(command); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) ws::pump_messages();
    const std::string bmp = answer.get();
    const QImage got =
        QImage::fromData(reinterpret_cast<const uchar *>(bmp.data()), static_cast<int>(bmp.size()), "BMP");
    ASSERT_EQ(got.size(), QSize(8, 4));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(got.pixel(x, y) & 0xffffff, x < 4 ? 0xff0000u : 0x0000ffu) << x << ", " << y;
    run("obj_destroy, [v, w]");
  }
}

// A tiled 10000 x 6000 image panned and zoomed: the tiles the window asks
// for are supplied at the level it chose, the picture shows that level's
// data, and the textures stay within the tile-cache budget.
TEST_F(XvfbGlWindow, ATiledImageIsPannedAndZoomedWithinItsBudget) {
  JIX_TEST_IN_OWN_PROCESS();
  jix::image_set_tile_cache_size_for_test(16);
  run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[200, 120], RETAIN=2)");
  ASSERT_EQ(driver_of("w"), "WINDOW");
  run("im = OBJ_NEW('JIXgrImage', /TILING, TILED_IMAGE_DIMENSIONS=[10000, 6000], TILE_DIMENSIONS=[1024, 1024], "
      "TILE_LEVEL_MODE=1)");
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 10000, 6000]) & m = OBJ_NEW('JIXgrModel')");
  run("v->Add, m & m->Add, im");
  const char *views[] = {"[0, 0, 10000, 6000]", "[0, 0, 2000, 1200]", "[6000, 3000, 1000, 600]",
                         "[8000, 4000, 400, 240]", "[0, 0, 10000, 6000]"};
  std::vector<long> levels;
  long loaded = 0;
  for (const char *rect : views) {
    SCOPED_TRACE(rect);
    run((std::string("v->SetProperty, VIEWPLANE_RECT=") + rect).c_str());
    run("req = w->QueryRequiredTiles(v, im, COUNT=n)");
    const long n = number("print, n");
    EXPECT_GT(n, 0);
    loaded += n;
    // Each tile in the red of its level.
    EXPECT_EQ(code_of("for i = 0, n - 1 do begin & t = req[i] & d = bytarr(3, t.width, t.height) & "
                      "d[0, *, *] = 40 * (t.level + 1) & im->SetTileData, t, d & endfor"),
              0)
        << jixtest::captured();
    EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    EXPECT_LE(JIX_GLResidentBytes, int64_t{16} << 20);
    run("r = w->Read() & r->GetProperty, DATA=p & obj_destroy, r");
    EXPECT_EQ(number("print, p[0, 100, 60]"), 40 * (number("print, req[0].level") + 1));
    levels.push_back(number("print, req[0].level"));
  }
  // Coarse for the whole image, finer when zoomed in.
  EXPECT_GT(levels.front(), levels[3]);
  EXPECT_EQ(levels.back(), levels.front());
  EXPECT_GT(loaded * 1024 * 1024 * 3, 16 << 20);  // more than the budget holds was supplied
  jix::image_set_tile_cache_size_for_test(-1);
}

// A white text, an axis and a red square, drawn into another destination,
// into a window, and into that window again at another size. The text's
// record of the window is replaced at the new size, and with it the text's
// records of every destination go, each freed while its own context is
// bound: the window's context must be bound again after each, whichever
// renderer the other destination draws with, or what follows in the frame
// goes to the other's context (nothing shown, or a crash in the buffer swap
// after a pass of the event loop). The resized window shows what a fresh
// window of its size shows, and nearly what a buffer of its size holds.
TEST_F(XvfbGlWindow, AResizedWindowShowsWhatAWindowOfItsNewSizeShows) {
  JIX_TEST_IN_OWN_PROCESS();
  struct Case {
    const char *other;
    const char *renderer;
    bool pass;  // one pass of the event loop before the resize
  };
  const Case cases[] = {
      {"o = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[200, 100])", "0", false},
      {"o = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[200, 100])", "0", true},
      {"o = OBJ_NEW('JIXgrPDF') & o->AddPage", "0", false},
      {"o = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[200, 100], LOCATION=[0, 300])", "1", false},
      {"o = OBJ_NEW('JIXgrWindow', RENDERER=1, DIMENSIONS=[200, 100], LOCATION=[0, 300])", "0", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.other) + " RENDERER=" + c.renderer + (c.pass ? " with a pass" : ""));
    run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 0])");
    run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
    run("m->Add, OBJ_NEW('JIXgrText', 'Hello', LOCATIONS=[0.1, 0.5], COLOR=[255, 255, 255])");
    run("m->Add, OBJ_NEW('JIXgrAxis', 0, RANGE=[0, 1], LOCATION=[0, 0.8], COLOR=[0, 0, 255])");
    run("m->Add, OBJ_NEW('JIXgrPolygon', [0.6, 0.9, 0.9, 0.6], [0.1, 0.1, 0.4, 0.4], COLOR=[255, 0, 0])");
    run(c.other);
    EXPECT_EQ(code_of("o->Draw, v"), 0) << jixtest::captured();
    const std::string renderer = std::string("RENDERER=") + c.renderer;
    run(("w = OBJ_NEW('JIXgrWindow', " + renderer + ", DIMENSIONS=[200, 100], LOCATION=[0, 0])").c_str());
    EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    if (c.pass) ws::pump_messages();
    run("w->SetProperty, DIMENSIONS=[150, 80]");
    EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
    run(("f = OBJ_NEW('JIXgrWindow', " + renderer + ", DIMENSIONS=[150, 80], LOCATION=[300, 0])").c_str());
    EXPECT_EQ(code_of("f->Draw, v"), 0) << jixtest::captured();
    const QImage got = screen_of("w"), fresh = screen_of("f");
    ASSERT_EQ(got.size(), QSize(150, 80));
    ASSERT_EQ(fresh.size(), QSize(150, 80));
    // The square (from the bottom left: 90..135, 8..32) and the text (its
    // size fixed where it was first laid out: small after the PDF page).
    EXPECT_EQ(got.pixel(112, 60) & 0xffffff, 0xff0000u);
    EXPECT_GT(white(got), 0);
    EXPECT_EQ(white(got), white(fresh));
    EXPECT_EQ(lit(got), lit(fresh));
    run("b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[150, 80]) & b->Draw, v");
    const long buffer = number(
        "b->GetProperty, IMAGE_DATA=d & print, long(total((d[0, *, *] gt 64) or (d[1, *, *] gt 64) or "
        "(d[2, *, *] gt 64)))");
    EXPECT_NEAR(lit(got), buffer, buffer / 10);
    run("obj_destroy, [o, w, f, b, v]");
  }
}

// A window bound between its last frame and a resize (another destination
// drawing frees the window's records of a text that only an axis without
// text measures, or the window measures a text) draws its first frame at
// the new size: the renderer reads a window's size again only when it
// looks at the window anew, and else the frame went into buffers of the
// old size, lost (all black) when a later bind in the frame found the new
// one. The resized window shows what a fresh window of its size shows.
TEST_F(XvfbGlWindow, AWindowBoundBeforeItsResizeDrawsItsFirstFrameAtTheNewSize) {
  JIX_TEST_IN_OWN_PROCESS();
  const char *others[] = {
      "o = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[200, 100]) & o->Draw, v",
      "o = OBJ_NEW('JIXgrPDF') & o->AddPage & o->Draw, v",
      "o = OBJ_NEW('JIXgrClipboard', DIMENSIONS=[200, 100]) & o->Draw, v, FILENAME=bmp",
      "o = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[200, 100], LOCATION=[0, 300]) & o->Draw, v",
      "o = OBJ_NEW('JIXgrWindow', RENDERER=1, DIMENSIONS=[200, 100], LOCATION=[0, 300]) & o->Draw, v",
      "o = OBJ_NEW('JIXgrText', 'Hi', /HIDE) & m->Add, o & d = w->GetTextDimensions(o)",
  };
  const char *scenes[] = {
      "",
      "m->Add, OBJ_NEW('JIXgrImage', BYTARR(3, 8, 8) + 90B, LOCATION=[0.1, 0.6], DIMENSIONS=[0.2, 0.2])",
  };
  const std::string bmp =
      (std::filesystem::temp_directory_path() / ("jix_resize_bound_" + std::to_string(getpid()) + ".bmp")).string();
  for (const char *other : others)
    for (const char *scene : scenes) {
      SCOPED_TRACE(std::string(other) + " " + scene);
      run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 80])");
      run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
      run("m->Add, OBJ_NEW('JIXgrPolygon', [0.6, 0.9, 0.9, 0.6], [0.3, 0.3, 0.6, 0.6], COLOR=[255, 0, 0])");
      run("m->Add, OBJ_NEW('JIXgrAxis', 0, RANGE=[0, 1], LOCATION=[0, 0.2], /NOTEXT)");
      run(scene);
      run(("bmp = '" + bmp + "'").c_str());
      run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[200, 100], LOCATION=[0, 0]) & w->Draw, v");
      EXPECT_EQ(code_of(other), 0) << jixtest::captured();
      run("w->SetProperty, DIMENSIONS=[150, 80]");
      EXPECT_EQ(code_of("w->Draw, v"), 0) << jixtest::captured();
      EXPECT_EQ(number("im = w->Read() & im->GetProperty, DATA=d & print, long(total(d[0, *, *] eq 255 and "
                       "d[1, *, *] eq 0)) & obj_destroy, im"),
                1080);
      run("f = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[150, 80], LOCATION=[300, 0]) & f->Draw, v");
      // Grabbed again until they agree: on a loaded machine a window's last
      // frame can reach the screen after a grab.
      QImage got, fresh;
      for (int tries = 0; tries < 50 && (got.isNull() || got != fresh); ++tries) {
        got = screen_of("w");
        fresh = screen_of("f");
      }
      ASSERT_EQ(got.size(), QSize(150, 80));
      EXPECT_EQ(got, fresh);
      run("obj_destroy, [o, w, f, v]");
    }
  std::remove(bmp.c_str());
}

// Polygons with a non-finite vertex: the window leaves out of each face
// what a buffer leaves out, the triangles of the face's fan that touch the
// vertex (a four-sided face was the library's quad, two triangles of the
// other diagonal: with its first vertex at NaN the window drew a triangle
// the buffer and every file leave out, with its last none at all).
TEST_F(XvfbGlWindow, PolygonsWithANonFiniteVertexAreDrawnAsInABuffer) {
  JIX_TEST_IN_OWN_PROCESS();
  const char *polygons[] = {
      "[0.1, 0.9, 0.9, 0.1], [nan, 0.1, 0.9, 0.9]",
      "[0.1, 0.9, 0.9, 0.1], [0.1, 0.1, 0.9, nan]",
      "[0.1, 0.9, 0.9, 0.1], [0.1, inf, 0.9, 0.9]",
      "[0.1, 0.9, 0.9, nan, 0.1], [0.1, 0.1, 0.9, 0.5, 0.9]",
      "[0.1, 0.9, 0.5], [0.1, 0.1, nan]",
      "[[0.1, 0.1], [0.9, 0.1], [0.9, 0.9], [nan, 0.9], [0.5, 0.95]], POLYGONS=[4, 0, 1, 2, 3, 3, 2, 3, 4]",
  };
  run("nan = !values.f_nan & inf = !values.f_infinity");
  run("w = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[100, 100]) & b = OBJ_NEW('JIXgrBuffer', DIMENSIONS=[100, "
      "100])");
  ASSERT_EQ(driver_of("w"), "WINDOW");
  for (const char *p : polygons) {
    SCOPED_TRACE(p);
    run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 80]) & m = OBJ_NEW('JIXgrModel') & "
        "v->Add, m");
    run((std::string("m->Add, OBJ_NEW('JIXgrPolygon', ") + p + ", COLOR=[255, 0, 0])").c_str());
    run("w->Draw, v & b->Draw, v & im = w->Read() & im->GetProperty, DATA=d & b->GetProperty, IMAGE_DATA=e");
    const long window = number("print, long(total(d[0, *, *] eq 255 and d[1, *, *] eq 0))");
    const long buffer = number("print, long(total(e[0, *, *] eq 255 and e[1, *, *] eq 0))");
    EXPECT_EQ(window, buffer);
    EXPECT_EQ(number("print, long(total(d ne e))"), 0);
    run("obj_destroy, [v, im]");
  }
}

// A selection in a window after another window's resized frame freed the
// text's record of the first while that one's context was bound: the
// first binds its own again, and the square is found.
TEST_F(XvfbGlWindow, ASelectionAfterAnotherWindowsResizeFindsTheSquare) {
  JIX_TEST_IN_OWN_PROCESS();
  for (const char *renderers : {"10", "01", "00", "11"}) {
    SCOPED_TRACE(renderers);
    const std::string first(1, renderers[0]), second(1, renderers[1]);
    run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 0])");
    run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
    run("m->Add, OBJ_NEW('JIXgrText', 'Hello', LOCATIONS=[0.1, 0.5], COLOR=[255, 255, 255])");
    run("sq = OBJ_NEW('JIXgrPolygon', [0.6, 0.9, 0.9, 0.6], [0.1, 0.1, 0.4, 0.4]) & m->Add, sq");
    run(("a = OBJ_NEW('JIXgrWindow', RENDERER=" + first + ", DIMENSIONS=[200, 100]) & a->Draw, v").c_str());
    EXPECT_EQ(number("s = a->Select(v, [150, 25]) & print, s[0] eq sq"), 1);
    run(("w = OBJ_NEW('JIXgrWindow', RENDERER=" + second + ", DIMENSIONS=[200, 100]) & w->Draw, v").c_str());
    run("w->SetProperty, DIMENSIONS=[150, 80] & w->Draw, v");
    EXPECT_EQ(number("s = a->Select(v, [150, 25]) & print, obj_valid(s[0]) ? s[0] eq sq : 0"), 1);
    run("obj_destroy, [a, w, v]");
  }
}

// Windows of both renderers made, drawn and destroyed by a program that
// never waits: what the window system says about each, and what the
// toolkit deletes after it, goes with the window, so the process does not
// grow with every window (it grew by about 9 KiB a window).
TEST_F(XvfbGlWindow, WindowsMadeDrawnAndDestroyedLeaveNothingGrowing) {
  JIX_TEST_IN_OWN_PROCESS();
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 0])");
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("m->Add, OBJ_NEW('JIXgrText', 'Hello', LOCATIONS=[0.1, 0.5], COLOR=[255, 255, 255])");
  run("m->Add, OBJ_NEW('JIXgrPolygon', [0.6, 0.9, 0.9, 0.6], [0.1, 0.1, 0.4, 0.4], COLOR=[255, 0, 0])");
  const char *loop =
      "for i = 0, %d do begin & w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[200, 100], RENDERER=i mod 2) & "
      "w->Draw, v & obj_destroy, w & endfor";
  char statement[256];
  // The first windows settle the caches that stay (the renderers' own).
  std::snprintf(statement, sizeof statement, loop, 59);
  EXPECT_EQ(code_of(statement), 0) << jixtest::captured();
  std::snprintf(statement, sizeof statement, loop, 399);
  const long least = jixtest::least_growth([&] { EXPECT_EQ(code_of(statement), 0) << jixtest::captured(); });
  EXPECT_LT(least, 1L << 20) << least / 400 << " bytes a window";
}

// Windows of both renderers that ran a selection, made and destroyed one
// after another: the library keeps its selection state (about half a
// megabyte) for every context that ran one when the context is deleted,
// so the contexts of windows are kept for the next windows instead, and
// the process does not grow with every picking window (it grew by 25 MB
// every 50).
TEST_F(XvfbGlWindow, PickingWindowsMadeAndDestroyedLeaveNothingGrowing) {
  JIX_TEST_IN_OWN_PROCESS();
#if defined(__SANITIZE_ADDRESS__)
  JIX_SKIP_FOR_MACHINE() << "the address sanitizer keeps freed blocks resident in its quarantine";
#endif
  run("v = OBJ_NEW('JIXgrView', VIEWPLANE_RECT=[0, 0, 1, 1], COLOR=[0, 0, 0])");
  run("m = OBJ_NEW('JIXgrModel') & v->Add, m");
  run("sq = OBJ_NEW('JIXgrPolygon', [0.6, 0.9, 0.9, 0.6], [0.1, 0.1, 0.4, 0.4], COLOR=[255, 0, 0]) & m->Add, sq");
  const char *loop =
      "hits = 0 & for i = 0, %d do begin & w = OBJ_NEW('JIXgrWindow', DIMENSIONS=[200, 100], RENDERER=i mod 2) & "
      "w->Draw, v & s = w->Select(v, [150, 25]) & hits += s[0] eq sq & obj_destroy, w & endfor & print, hits";
  char statement[320];
  std::snprintf(statement, sizeof statement, loop, 19);
  EXPECT_EQ(number(statement), 20);
  std::snprintf(statement, sizeof statement, loop, 99);
  const long least = jixtest::least_growth([&] { EXPECT_EQ(number(statement), 100); });
  EXPECT_LT(least, 4L << 20) << least / 100 << " bytes a window";
}

}  // namespace
