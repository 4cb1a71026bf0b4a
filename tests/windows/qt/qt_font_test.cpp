// Widget fonts and metrics on Qt's offscreen platform: the QFont of a font
// name, the style hint of a face not installed, the cell and character
// heights, and the metrics that QFontMetrics and the style give.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <cstdlib>

#include "dgdevices/fonts/win_fonts.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_font.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/gui/w_utils.hpp"
#include "windows/layer/winsys.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtFont);

class QtFont : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    // Through the back end, which makes the application object: the back
    // end must exist before it (its exit step refers to it).
    ws::TextMetrics m;
    int w = 0, h = 0;
    ASSERT_TRUE(ws::text_metrics(nullptr, "x", &m, &w, &h));
    ASSERT_NE(ws::qt_application(), nullptr);
  }
};

ws::FontSpec spec_of(const char *name) {
  JIX_WIN_FONT_ATTRS a;
  JIX_WinFontNameParse(name, &a);
  return JIX_WinFontSpec(a, nullptr);
}

}  // namespace

TEST_F(QtFont, ANameGivesItsWeightSlantDecorationsAndHint) {
  const QFont f = ws::qt_font(spec_of("ARIAL*BOLD*ITALIC*14"));
  EXPECT_EQ(f.weight(), QFont::Bold);
  EXPECT_TRUE(f.italic());
  EXPECT_FALSE(f.underline());
  const QFont g = ws::qt_font(spec_of("NOSUCHFACEANYWHERE*SWISS*UNDERLINE*STRIKEOUT*THIN"));
  EXPECT_EQ(g.styleHint(), QFont::SansSerif);
  EXPECT_TRUE(g.underline());
  EXPECT_TRUE(g.strikeOut());
  EXPECT_EQ(g.weight(), QFont::Thin);
  EXPECT_EQ(ws::qt_font(spec_of("X*MODERN")).styleHint(), QFont::TypeWriter);
  EXPECT_EQ(ws::qt_font(spec_of("X*FIXED")).styleHint(), QFont::Monospace);
}

TEST_F(QtFont, NegativeHeightsAreCharacterHeightsPositiveOnesCellHeights) {
  EXPECT_EQ(ws::qt_font(spec_of("DejaVu Sans*-20")).pixelSize(), 20);
  const QFont cell = ws::qt_font(spec_of("DejaVu Sans*30"));
  // The cell (ascent plus descent) comes as near 30 as whole pixel sizes go.
  EXPECT_LT(cell.pixelSize(), 30);
  EXPECT_NEAR(QFontMetrics(cell).height(), 30, 2);
}

TEST_F(QtFont, TextExtentsAndStyleMetricsComeFromQt) {
  JIX_WIN_FONT_HANDLE font = JIX_WinCreateFontFromName("DejaVu Sans*-16");
  ASSERT_NE(font, nullptr);
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const JIX_WIN_TEXTMETRIC m = JIX_WinGetTextExtent("ii", font.get(), &w1, &h1);
  JIX_WinGetTextExtent("WWWW", font.get(), &w2, &h2);
  EXPECT_GT(w1, 0);
  EXPECT_GT(w2, 2 * w1);
  EXPECT_EQ(h1, m.tmHeight);
  EXPECT_EQ(m.tmHeight, QFontMetrics(ws::qt_font(JIX_WinFontSpec(font->attrs, font.get()))).height());
  EXPECT_GT(m.tmAveCharWidth, 0);
  EXPECT_GT(JIX_WinGetSystemMetrics(SM_CXVSCROLL), 0);
  EXPECT_GE(JIX_WinGetSystemMetrics(SM_CXEDGE), 0);
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CXBORDER), 1);
}
