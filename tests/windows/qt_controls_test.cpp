// The Qt side of the widget windows' procedures on Qt's offscreen platform:
// controls made by the test, attached to a recording procedure and to the
// button procedure of a realized widget, give the messages and events of
// the headless tables.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"
#include "windows/w_init.hpp"
#include "windows/wid_w_button.hpp"
#include "windows/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// Messages from controls attached with record_proc collect in one process-wide vector, which the
// first two tests read raw through seen() or filtered through kinds(). The last test attaches
// ButtonWndProc instead and reads the outcome as widget events. The vector outlives each test, so
// SetUp empties it and a test clears it again between steps.
std::vector<ws::Message> &seen() {
  static std::vector<ws::Message> v;
  return v;
}
long record_proc(ws::WindowId, const ws::Message &m) {
  seen().push_back(m);
  return 1;
}
// Drops pointer movement, enter, leave and focus messages, so its positions need not match those
// in seen().
std::vector<ws::MsgKind> kinds() {
  std::vector<ws::MsgKind> out;
  for (const ws::Message &m : seen())
    if (m.kind != ws::MsgKind::kMouseMove && m.kind != ws::MsgKind::kMouseEnter &&
        m.kind != ws::MsgKind::kMouseLeave && m.kind != ws::MsgKind::kFocusIn && m.kind != ws::MsgKind::kFocusOut)
      out.push_back(m.kind);
  return out;
}

class QtControls : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    // Qt reads this variable when the application object is constructed, so it has to be set
    // before any widget is realized.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    seen().clear();
  }
  void TearDown() override { run("widget_control, /reset"); }
};

using K = ws::MsgKind;

TEST_F(QtControls, AButtonsClicksAndKeysBecomeMessagesBeforeItsClick) {
  // Qt aborts when a QWidget is constructed without an application object, so this comes before
  // the QPushButton.
  ASSERT_EQ(code_of("b = widget_base() & widget_control, b, /realize"), 0);  // the application object
  QPushButton button("OK");
  button.resize(60, 24);
  ws::qt_attach_control(&button, 77, record_proc);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(kinds(), (std::vector<K>{K::kButtonDown, K::kButtonUp, K::kClick}));
  ASSERT_FALSE(seen().empty());
  EXPECT_EQ(seen().front().window, 77u);
  seen().clear();
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(kinds(), (std::vector<K>{K::kKeyDown, K::kKeyUp, K::kClick}));
  // front() is the unfiltered first message, so this also requires that nothing, not even a focus
  // change, was recorded before the key press.
  EXPECT_EQ(seen().front().vkey, ws::kVkSpace);
  // A change made by the program is no click.
  seen().clear();
  // setChecked has no effect on a button that is not checkable, so this comes first; the change
  // then emits toggled but not clicked.
  button.setCheckable(true);
  button.setChecked(true);
  EXPECT_TRUE(kinds().empty());
}

TEST_F(QtControls, AScrollBarsActionsBecomeScrollMessages) {
  ASSERT_EQ(code_of("b = widget_base() & widget_control, b, /realize"), 0);
  QScrollBar bar(Qt::Vertical);
  bar.setRange(0, 100);
  bar.setPageStep(10);
  ws::qt_attach_control(&bar, 78, record_proc);
  bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  ASSERT_EQ(kinds(), (std::vector<K>{K::kScroll, K::kScroll}));
  EXPECT_EQ(seen()[0].code, ws::kSbPageDown);
  EXPECT_TRUE(seen()[0].vertical);
  EXPECT_EQ(seen()[1].code, ws::kSbLineUp);
}

// The same table as on the headless window system: a push button gives one
// SELECT 1 a click, with PUSHBUTTON_EVENTS a press and a release.
TEST_F(QtControls, AButtonOfARealizedWidgetReportsAsOnTheHeadlessWindowSystem) {
  ASSERT_EQ(code_of("b = widget_base(/row) & p = widget_button(b, value='p') & "
                    "e = widget_button(b, value='e', /pushbutton_events) & widget_control, b, /realize"),
            0);
  JIX_WinNotifyEnabled = 1;
  // Ids follow creation order: b comes first, then p as 2 and e as 3, the same numbers expected in
  // ev.id below.
  WIDGET_REC *p = JIX_WidgetHashFind(nullptr, 2), *e = JIX_WidgetHashFind(nullptr, 3);
  // Destroyed when the test body ends, before TearDown resets the widgets; a deleted QWidget
  // leaves its parent's child list, so the parent window does not delete it again.
  std::vector<std::unique_ptr<QPushButton>> controls;
  for (WIDGET_REC *w : {p, e}) {
    QWidget *window = ws::qt_widget(w->top_window);
    ASSERT_NE(window, nullptr);
    controls.push_back(std::make_unique<QPushButton>("x", window));
    controls.back()->resize(40, 20);
    controls.back()->show();
    ws::qt_attach_control(controls.back().get(), w->top_window, ButtonWndProc);
  }
  QTest::mouseClick(controls[0].get(), Qt::LeftButton);
  // With /nowait an empty queue yields WIDGET_NOEVENT instead of blocking, which lets the next
  // read prove that the click queued just one event.
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, ev.id, ev.select"), "           2           1\n");
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name)"), "WIDGET_NOEVENT\n");
  // One click queues two events here, read in order: select 1 for the press, then 0 for the
  // release.
  QTest::mouseClick(controls[1].get(), Qt::LeftButton);
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, ev.id, ev.select"), "           3           1\n");
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, ev.id, ev.select"), "           3           0\n");
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name)"), "WIDGET_NOEVENT\n");
}

}  // namespace
