// Object-graphics windows on the OpenGL driver on a virtual X server: the
// driver registered as the window destination registers it, which windows
// take it (RENDERER 0) and which the software renderer (RENDERER 1,
// colour-indexed windows), a drawing of a wide line and text read back
// from the X server, and picking in the window, nearest first.
#include "opengl/gl_xvfb_fixture.hpp"

#include <QImage>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ograph/dest/srcdest.hpp"
#include "ograph/scene/classes.hpp"
#include "support/statements.hpp"
#include "support/xvfb_server.hpp"
#include "windows/winsys.hpp"

namespace ws = jix::winsys;

namespace {

class XvfbGlWindow : public jixtest::XvfbGlTest {
 protected:
  void SetUp() override {
    XvfbGlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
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
    const std::string command =
        "DISPLAY=" + display_ + " import -window " + std::to_string(surface->winId()) + " png:- 2>/dev/null";
    for (int i = 0; i < 5; ++i) ws::pump_messages();
    const std::string png = jixtest::capture_command(command);
    return QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "PNG")
        .convertToFormat(QImage::Format_RGB32);
  }

};

TEST_F(XvfbGlWindow, RendererZeroTakesTheOpenGLDriver) {
  run("w0 = OBJ_NEW('JIXgrWindow', RENDERER=0, DIMENSIONS=[60, 40])");
  run("w1 = OBJ_NEW('JIXgrWindow', RENDERER=1, DIMENSIONS=[60, 40])");
  run("w2 = OBJ_NEW('JIXgrWindow', RENDERER=0, COLOR_MODEL=1, DIMENSIONS=[60, 40])");
  EXPECT_EQ(driver_of("w0"), "WINDOW");
  EXPECT_EQ(driver_of("w1"), "MESA");
  EXPECT_EQ(driver_of("w2"), "MESA");
}

TEST_F(XvfbGlWindow, AWideLineAndTextAreDrawnInTheWindow) {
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
  EXPECT_LT(red, 50);  // dashed
  EXPECT_GT(green, 10);  // the text
}

TEST_F(XvfbGlWindow, PickingReturnsTheGraphicsUnderAPointNearestFirst) {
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

}  // namespace
