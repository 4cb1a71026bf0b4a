// The system metrics of natural sizes on Qt's offscreen platform: the menu
// bar, check indicators and icon sizes come from the style; a radio button
// is its indicator wider than a push button of the same text; a top-level
// base's window icon holds the icons picked for the two sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtSizes);

class QtSizes : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
  }
  void TearDown() override { run("widget_control, /reset"); }
  static WIDGET_REC *rec(const char *name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
  }
};

TEST_F(QtSizes, MetricsComeFromTheStyle) {
  run("b = widget_base() & widget_control, b, /realize");  // makes the application
  ASSERT_NE(qApp, nullptr);
  QStyle *style = QApplication::style();
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CXMENUCHECK), style->pixelMetric(QStyle::PM_IndicatorWidth));
  EXPECT_EQ(JIX_WinCheckIndicatorWidth(true), style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth));
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CXICON), style->pixelMetric(QStyle::PM_LargeIconSize));
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CXSMICON), style->pixelMetric(QStyle::PM_SmallIconSize));
  QMenuBar bar;
  bar.addAction(QStringLiteral("File"));
  EXPECT_EQ(JIX_WinGetSystemMetrics(SM_CYMENU), bar.sizeHint().height());
  EXPECT_GT(JIX_WinGetSystemMetrics(SM_CYMENU), 0);
}

TEST_F(QtSizes, ARadioButtonIsItsIndicatorWiderThanAPushButton) {
  run("b = widget_base(/column) & p = widget_button(b, value='Choice') & "
      "e = widget_base(/column, /exclusive) & r = widget_button(e, value='Choice') & "
      "n = widget_base(/column, /nonexclusive) & c = widget_button(n, value='Choice') & "
      "widget_control, b, /realize & widget_control, e, /realize & widget_control, n, /realize");
  const int push = rec("p")->width;
  EXPECT_EQ(rec("r")->width, push + JIX_WinCheckIndicatorWidth(true));
  EXPECT_EQ(rec("c")->width, push + JIX_WinGetSystemMetrics(SM_CXMENUCHECK));
}

TEST_F(QtSizes, ATopLevelBaseIconHoldsThePickedSizes) {
  run("b = widget_base(bitmap=bytarr(32, 32, 3) + 40b) & widget_control, b, /realize");
  auto *qt = static_cast<ws::QtBackend *>(ws::qt_backend());
  ASSERT_NE(qt, nullptr);
  QWidget *w = qt->widget(rec("b")->top_window);
  ASSERT_NE(w, nullptr);
  const QList<QSize> sizes = w->windowIcon().availableSizes();
  ASSERT_EQ(sizes.size(), 1);
  EXPECT_EQ(sizes.front(), QSize(32, 32));
}

// A droplist is as wide as its style draws a box showing its widest item
// whole, frame and arrow included: the item shows as in a box with room to
// spare (it lost its last letter, "metres" showing as "metre").
TEST_F(QtSizes, ADroplistShowsItsLongestItemWhole) {
  struct Case {
    const char *font;  // "" the default
  };
  for (const Case &c : {Case{""}, Case{"DejaVu Sans*18"}, Case{"DejaVu Sans Mono*11"}}) {
    SCOPED_TRACE(c.font);
    const std::string font = *c.font ? std::string(", font='") + c.font + "'" : "";
    run(("b = widget_base() & d = widget_droplist(b, value=['m', 'metres', 'km']" + font +
         ") & widget_control, b, /realize & widget_control, d, set_droplist_select=1")
            .c_str());
    QWidget *window = ws::qt_widget(rec("d")->top_window);
    ASSERT_NE(window, nullptr);
    auto *box = window->findChild<QComboBox *>();
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();
    ASSERT_EQ(box->currentText(), QStringLiteral("metres"));
    EXPECT_GE(box->width(), box->sizeHint().width());
    // The same box with room to spare: its text area shows the same text
    // (the same dark pixels: the faces' shading follows their width).
    QComboBox wide;
    wide.setFont(box->font());
    wide.addItems({QStringLiteral("m"), QStringLiteral("metres"), QStringLiteral("km")});
    wide.setCurrentIndex(1);
    wide.resize(box->width() + 200, box->height());
    const QImage shown = box->grab().toImage(), spare = wide.grab().toImage();
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.currentText = box->currentText();
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    ASSERT_GT(field.width(), 0);
    // Antialiased edges may fall either side of the threshold by a pixel or
    // two; a letter cut off or elided is ten or more.
    int differing = 0, inked = 0, last_shown = -1, last_spare = -1;
    for (int y = field.top(); y <= field.bottom(); ++y)
      for (int x = field.left(); x <= field.right(); ++x) {
        const bool ink = qGray(spare.pixel(x, y)) < 128, shown_ink = qGray(shown.pixel(x, y)) < 128;
        if (shown_ink != ink) ++differing;
        if (ink) ++inked, last_spare = std::max(last_spare, x);
        if (shown_ink) last_shown = std::max(last_shown, x);
      }
    EXPECT_GT(inked, 20) << "no text drawn";
    EXPECT_LE(differing, 3) << "of " << inked;
    EXPECT_LE(std::abs(last_shown - last_spare), 1) << last_shown << " against " << last_spare;
    run("widget_control, b, /destroy");
  }
}

}  // namespace
