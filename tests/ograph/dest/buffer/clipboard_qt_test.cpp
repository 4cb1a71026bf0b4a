// The clipboard destination on the Qt back end: on the offscreen platform
// each DRAW's forms reach the toolkit's clipboard (and the application
// object is made on that first use); without any display a DRAW places
// nothing, says nothing and makes no application object.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstdlib>
#include <string>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(ClipboardQt);

namespace ws = jix::winsys;

class ClipboardQt : public jixtest::StatementTest {
 protected:
  // The Qt back end on the offscreen platform, or (offscreen false) the
  // choice of a process that reaches no display.
  void start(bool offscreen) {
    unsetenv("JIX_WINDOW_SYSTEM");
    if (offscreen)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
      unsetenv("QT_QPA_PLATFORM");
    const ws::System wanted = offscreen ? ws::System::kQt : ws::System::kNone;
    if (ws::active_system() != wanted) GTEST_SKIP() << "another back end was chosen in this process";
    StatementTest::SetUp();
    started_ = true;
    run("v = obj_new('JIXgrView', COLOR=[200, 40, 10], VIEWPLANE_RECT=[-1, -1, 2, 2])");
    run("m = obj_new('JIXgrModel') & v->add, m");
    run("m->add, obj_new('JIXgrPolygon', [-0.5, 0.5, 0], [-0.5, -0.5, 0.5], COLOR=[0, 0, 255])");
    run("c = obj_new('JIXgrClipboard', DIMENSIONS=[64, 48])");
  }
  void SetUp() override {}
  void TearDown() override {
    if (started_) run("obj_destroy, [c, v]");
  }
  bool started_ = false;
  static std::string form(const char *mime) {
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data) return "(no data)";
    const QByteArray got = data->data(mime);
    return std::string(got.constData(), static_cast<std::size_t>(got.size()));
  }
};

TEST_F(ClipboardQt, EveryOutputReachesTheToolkitsClipboard) {
  start(true);
  if (IsSkipped()) return;
  EXPECT_FALSE(ws::application_exists());
  EXPECT_EQ(run("c->draw, v"), "");
  EXPECT_TRUE(ws::application_exists());
  EXPECT_EQ(form("image/bmp").substr(0, 2), "BM");
  EXPECT_EQ(form("image/png").substr(1, 3), "PNG");
  EXPECT_EQ(run("c->draw, v, /VECTOR"), "");
  EXPECT_EQ(form("image/x-emf").substr(0, 4), std::string("\1\0\0\0", 4));
  EXPECT_EQ(run("c->draw, v, /VECTOR, /POSTSCRIPT"), "");
  const std::string eps = form("application/postscript");
  EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
  EXPECT_EQ(QApplication::clipboard()->mimeData()->text().toStdString(), eps);
}

TEST_F(ClipboardQt, WithoutADisplayNothingIsPlacedAndNothingSaid) {
  // Its own process, where the toolkit is not started.
  JIX_TEST_WITHOUT_DISPLAY();
  start(false);
  if (IsSkipped()) return;
  for (const char *draw :
       {"c->draw, v", "c->draw, v, /VECTOR", "c->draw, v, /VECTOR, /POSTSCRIPT", "c->draw, v, /POSTSCRIPT"})
    EXPECT_EQ(run(draw), "") << draw;
  EXPECT_FALSE(ws::application_exists());
}

}  // namespace
