// The system metrics of natural sizes on Qt's offscreen platform: the menu
// bar, check indicators and icon sizes come from the style; a radio button
// is its indicator wider than a push button of the same text; a top-level
// base's window icon holds the icons picked for the two sizes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QMenuBar>
#include <QStyle>

#include <cstdlib>
#include <string>

#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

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

}  // namespace
