// Object-graphics windows on Qt's offscreen platform: input made by QTest on
// an interactive-tools window reaches its events as on the headless back end
// (y from the bottom, a double click as down, up, double click, up, the
// modifiers), and an expose after a finished frame shows it again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/window/win_dev.hpp"
#include "ograph/scene/graphic_internal.hpp"
#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "support/it_queue.hpp"
#include "windows/gui/win_msgloop.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/layer/winsys.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(WindowQt);

namespace ws = jix::winsys;

JIX_HVID it_window_id() {
  JIX_HVID id = 0;
  JIX_VPTR v = JIX_GetVarAddr("W");
  if (v && v->type == JIX_TYP_OBJREF && !(v->flags & JIX_VAR_ARRAY)) id = v->value.hvid;
  return id;
}
std::vector<JIX_IT_EVENT> recorded() { return jixtest::queued(it_window_id()); }

class WindowQt : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    StatementTest::SetUp();
    run(jixtest::it_library_path_statement().c_str());
  }
  void TearDown() override {
    if (IsSkipped()) return;
    run("heap_free, /OBJ");
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) ws::pump_messages();
  }
  static JIX_WINDOW_CONTEXT *context(const std::string &var) {
    JIX_HEAPVAR *obj = hv_of(var);
    return obj ? reinterpret_cast<JIX_WINDOW_CONTEXT *>(jix::srcdest_context(obj, jix::gr_srcdest_data(obj)))
               : nullptr;
  }
  // Button events only.
  static std::vector<JIX_IT_EVENT> buttons() {
    std::vector<JIX_IT_EVENT> out;
    for (const JIX_IT_EVENT &e : recorded())
      if (e.kind == JIX_IT_EVENT_MOUSEDOWN || e.kind == JIX_IT_EVENT_MOUSEUP) out.push_back(e);
    return out;
  }
};

}  // namespace

TEST_F(WindowQt, QTestInputReachesTheInteractiveWindowsEvents) {
  run("w = OBJ_NEW('JIXitWindow', DIMENSIONS=[40, 30])");
  JIX_WINDOW_CONTEXT *c = context("w");
  ASSERT_NE(c, nullptr);
  JIX_WindowDSSetEventMask(&c->ds, JIX_WINDOW_EVENT_BUTTON | JIX_WINDOW_EVENT_MOTION, 0);
  QWidget *widget = ws::qt_widget(c->window);
  ASSERT_NE(widget, nullptr);
  settle();
  jixtest::clear_queue(it_window_id());
  // A double click as a widget receives it: a click, then the double-click
  // event and the release.
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mousePress(widget, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(39, 29));
  QTest::mouseRelease(widget, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(39, 29));
  settle();
  const std::vector<JIX_IT_EVENT> e = buttons();
  std::string seen;
  for (const JIX_IT_EVENT &ev : e) {
    seen += std::to_string(ev.kind);
    if (ev.kind == JIX_IT_EVENT_MOUSEDOWN) seen.append("x").append(std::to_string(ev.u.mouse_down.clicks));
    seen += " ";
  }
  ASSERT_EQ(e.size(), 6u) << seen;
  const int want[] = {JIX_IT_EVENT_MOUSEDOWN, JIX_IT_EVENT_MOUSEUP,   JIX_IT_EVENT_MOUSEDOWN,
                      JIX_IT_EVENT_MOUSEUP,   JIX_IT_EVENT_MOUSEDOWN, JIX_IT_EVENT_MOUSEUP};
  for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].kind, want[i]) << i;
  EXPECT_EQ(e[0].u.mouse_down.clicks, 1);
  EXPECT_EQ(e[0].u.mouse_down.x, 5);
  EXPECT_EQ(e[0].u.mouse_down.y, 30 - 1 - 6);
  EXPECT_EQ(e[2].u.mouse_down.clicks, 2);
  EXPECT_EQ(e[2].u.mouse_down.y, 30 - 1 - 6);
  EXPECT_EQ(e[4].u.mouse_down.buttons, 4);
  EXPECT_EQ(e[4].u.mouse_down.y, 0);
  EXPECT_EQ(e[4].u.mouse_down.modifiers & 3, 3);
}

namespace {

TEST_F(WindowQt, PressWheelAndKeyReachTheObserversThroughTheCoreLoop) {
  jixtest::compile_text_once(R"(
pro qtobs__define
  s = {qtobs, n: 0L}
end
pro qtobs::OnMouseDown, win, x, y, b, m, c
  print, 'down', x, y, b, c, format='(A,4I4)'
end
pro qtobs::OnWheel, win, x, y, d, m
  print, 'wheel', d, format='(A,I4)'
end
pro qtobs::OnKeyboard, win, kind, ch, key, x, y, press, release, m
  print, 'key', kind, ch, press, release, format='(A,4I4)'
end
)");
  run("w = OBJ_NEW('JIXitWindow', DIMENSIONS=[40, 30]) & o = OBJ_NEW('qtobs')");
  run("w->addwindoweventobserver, o & w->seteventmask, /BUTTON_EVENTS, /WHEEL_EVENTS, /KEYBOARD_EVENTS");
  JIX_WINDOW_CONTEXT *c = context("w");
  ASSERT_NE(c, nullptr);
  QWidget *widget = ws::qt_widget(c->window);
  ASSERT_NE(widget, nullptr);
  settle();
  JIX_Win32MessageLoop(1);
  jixtest::captured().clear();
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  const QPointF at(5, 6);
  QWheelEvent notch(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &notch);
  QTest::keyClick(widget, Qt::Key_A);
  // The core's loop takes the window messages and delivers the queue.
  for (int i = 0; i < 1000 && jixtest::captured().find("key   1  97   0   1") == std::string::npos; ++i) {
    JIX_Win32MessageLoop(1);
    JIX_WinMessageLoopGet();
  }
  // The key's release carries its character as the press does.
  EXPECT_EQ(jixtest::captured(), "down   5  23   1   1\nwheel   1\nkey   1  97   1   0\nkey   1  97   0   1\n");
}

}  // namespace
