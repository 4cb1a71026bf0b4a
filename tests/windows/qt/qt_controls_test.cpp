// The Qt side of the widget windows' procedures on Qt's offscreen platform:
// controls made by the test, attached to a recording procedure and to the
// button procedure of a realized widget, give the messages and events of
// the headless tables.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/widget_window_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_controls.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/controls/wid_w_button.hpp"
#include "windows/layer/text_offsets.hpp"
#include "windows/controls/wid_w_proc.hpp"
#include "windows/gui/win_services.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtControls);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtWidgetControls);

std::vector<ws::Message> &seen() {
  static std::vector<ws::Message> v;
  return v;
}
long record_proc(ws::WindowId, const ws::Message &m) {
  seen().push_back(m);
  return 1;
}
std::vector<ws::MsgKind> kinds() {
  std::vector<ws::MsgKind> out;
  for (const ws::Message &m : seen())
    if (m.kind != ws::MsgKind::kMouseMove && m.kind != ws::MsgKind::kMouseEnter &&
        m.kind != ws::MsgKind::kMouseLeave && m.kind != ws::MsgKind::kFocusIn && m.kind != ws::MsgKind::kFocusOut)
      out.push_back(m.kind);
  return out;
}

class QtControls : public jixtest::QtOffscreenTest {
 protected:
  void SetUp() override {
    QtOffscreenTest::SetUp();
    seen().clear();
  }
};

using K = ws::MsgKind;

TEST_F(QtControls, AButtonsClicksAndKeysBecomeMessagesBeforeItsClick) {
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
  EXPECT_EQ(seen().front().vkey, ws::kVkSpace);
  // A change made by the program is no click.
  seen().clear();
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
  WIDGET_REC *p = JIX_WidgetHashFind(nullptr, 2), *e = JIX_WidgetHashFind(nullptr, 3);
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
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, ev.id, ev.select"), "           2           1\n");
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name)"), "WIDGET_NOEVENT\n");
  QTest::mouseClick(controls[1].get(), Qt::LeftButton);
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, ev.id, ev.select"), "           3           1\n");
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, ev.id, ev.select"), "           3           0\n");
  EXPECT_EQ(run("ev = widget_event(b, /nowait) & print, tag_names(ev, /structure_name)"), "WIDGET_NOEVENT\n");
}

// The other controls, made by the test inside realized widgets' windows and
// attached to their procedures: the events of the headless tables.
class QtWidgetControls : public QtControls {
 protected:
  // Makes and realizes the widgets; the window of the variable's widget.
  ws::WindowId make(const char *statements, const char *var) {
    EXPECT_EQ(code_of(statements), 0) << statements;
    EXPECT_EQ(code_of("widget_control, b, /realize"), 0);
    JIX_WinNotifyEnabled = 1;
    WIDGET_REC *w = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + var)));
    return w ? w->top_window : ws::kNoWindow;
  }
  // A control of type T in the window (its child, as the realization makes
  // it), made ready by prepare, shown and attached to proc.
  // The realization's own control of that type is taken when there is one.
  template <class T>
  T *control(ws::WindowId window, ws::WindowProc proc, const std::function<void(T *)> &prepare = {}) {
    QWidget *parent = ws::qt_widget(window);
    EXPECT_NE(parent, nullptr);
    if (T *made = parent->findChild<T *>(QString(), Qt::FindDirectChildrenOnly)) {
      JIX_WinNotifyEnabled = 0;
      if (prepare) prepare(made);
      JIX_WinNotifyEnabled = 1;
      return made;
    }
    auto *c = new T(parent);
    if (prepare) prepare(c);
    c->resize(120, 90);
    c->show();
    ws::qt_attach_control(c, window, proc);
    return c;
  }
  static std::vector<std::string> events() { return jixtest::taken_events(run); }
};

TEST_F(QtWidgetControls, TypingPastingAndDeletingInAnEditField) {
  const ws::WindowId t = make("b = widget_base() & t = widget_text(b, /all_events, /editable)", "t");
  auto *edit = control<QLineEdit>(t, TextWndProc);
  edit->setText("abcdefg");
  edit->setFocus();
  edit->setSelection(3, 2);
  QTest::keyClick(edit, Qt::Key_X);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TEXT_DEL 2 3 2", "WIDGET_TEXT_CH 0 4 120"}));
  EXPECT_EQ(edit->text(), "abcxfg");  // the control acted after the events
  edit->setCursorPosition(0);
  QTest::keyClick(edit, Qt::Key_Backspace);
  edit->setCursorPosition(6);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_TRUE(events().empty());
  QApplication::clipboard()->clear();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(edit->text(), "abcxfg");
  QApplication::clipboard()->setText("QR");
  edit->setCursorPosition(1);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TEXT_STR 1 3 QR"}));
  EXPECT_EQ(edit->text(), "aQRbcxfg");
  // Return in a single line is reported and never reaches the field.
  int returned = 0;
  QObject::connect(edit, &QLineEdit::returnPressed, [&returned] { ++returned; });
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TEXT_CH 0 3 10"}));
  EXPECT_EQ(returned, 0);
  // The program's changes report nothing.
  JIX_WinNotifyEnabled = 0;
  edit->setText("changed");
  JIX_WinNotifyEnabled = 1;
  EXPECT_TRUE(events().empty());
}

TEST_F(QtWidgetControls, OffsetsOfTextsBeyondAsciiConvertExactly) {
  const ws::WindowId t = make("b = widget_base() & t = widget_text(b, /all_events, /editable)", "t");
  auto *edit = control<QLineEdit>(t, TextWndProc);
  // é (2 bytes, 1 unit), 中 (3 bytes, 1 unit), an emoji (4 bytes, 2 units).
  edit->setText(QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80x"));
  edit->setFocus();
  const struct {
    int start, length;
    long offset, bytes;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 2, 0}, {2, 0, 5, 0}, {4, 0, 9, 0}, {1, 3, 2, 7}, {0, 5, 0, 10}};
  WIDGET_REC *w = JIX_WinWidgetFromWindow(t);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    edit->setSelection(c.start, c.length);
    long offset = -1, length = -1;
    EXPECT_EQ(TextGetSel(w, &offset, &length), c.bytes);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(length, c.bytes);
    // And back: the selection set from byte offsets.
    ws::set_text_selection(t, static_cast<int>(jix::byte_to_utf16_offset(ws::control_text(t), c.offset)),
                           static_cast<int>(jix::byte_to_utf16_offset(ws::control_text(t), c.offset + c.bytes)));
    EXPECT_EQ(edit->selectionStart() < 0 ? edit->cursorPosition() : edit->selectionStart(), c.start);
  }
  edit->setCursorPosition(4);
  QTest::keyClick(edit, Qt::Key_Y);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TEXT_CH 0 10 121"}));
}

TEST_F(QtWidgetControls, ListsSlidersAndComboboxesAsOnTheHeadlessWindowSystem) {
  const ws::WindowId l = make(
      "b = widget_base(/column) & l = widget_list(b, value=['a','b','c']) & "
      "s = widget_slider(b, maximum=100) & "
      "c = widget_combobox(b, value=['p','q'], /editable)",
      "l");
  auto *list = control<QListWidget>(l, ListWndProc);
  JIX_WinNotifyEnabled = 0;
  list->addItems({"a", "b", "c"});
  list->setCurrentRow(0);  // the program's: nothing
  JIX_WinNotifyEnabled = 1;
  EXPECT_TRUE(events().empty());
  const QRect second = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_LIST 1 1", "WIDGET_LIST 1 2"}));

  const ws::WindowId s = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, s")))->top_window;
  auto *bar = control<QScrollBar>(s, SliderWndProc, [](QScrollBar *b) {
    b->setOrientation(Qt::Horizontal);
    b->setRange(0, 10000);
  });
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_SLIDER 10 0", "WIDGET_SLIDER 11 0"}));

  const ws::WindowId c = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, c")))->top_window;
  auto *box = control<QComboBox>(c, ComboboxWndProc, [](QComboBox *b) {
    b->setEditable(true);
    b->lineEdit()->clear();
  });
  box->lineEdit()->setFocus();
  QTest::keyClicks(box->lineEdit(), "xyz");
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_COMBOBOX -1 xyz"}));
}

TEST_F(QtWidgetControls, AComboboxReportsTheItemChosenInItsListOnce) {
  const ws::WindowId c = make("b = widget_base() & c = widget_combobox(b, value=['p','q','r'])", "c");
  auto *box = control<QComboBox>(c, ComboboxWndProc, [](QComboBox *b) { b->addItems({"p", "q", "r"}); });
  box->showPopup();
  QAbstractItemView *view = box->view();
  ASSERT_TRUE(view->isVisible());
  // The item's row, inside the list however narrow the box.
  const QRect row = view->visualRect(view->model()->index(2, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() / 2, row.center().y()));
  while (view->isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents();  // the close-up, posted once the list hid
  EXPECT_EQ(box->currentIndex(), 2);
  // At the close-up; the choice that follows it is the same item.
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_COMBOBOX 2 r"}));
}

TEST_F(QtWidgetControls, AMultiLineFieldTakesReturnAndReportsSelectionsOnRelease) {
  const ws::WindowId t = make("b = widget_base() & t = widget_text(b, /all_events, /editable, ysize=4)", "t");
  auto *edit = control<QPlainTextEdit>(t, TextWndProc, [](QPlainTextEdit *e) { e->setPlainText("ab"); });
  edit->setFocus();
  QTextCursor at = edit->textCursor();
  at.setPosition(1);
  edit->setTextCursor(at);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TEXT_CH 0 3 10"}));
  EXPECT_EQ(edit->toPlainText(), "a\nb");  // the control took it
  EXPECT_EQ(ws::control_text(t), "a\r\nb");
  // A click in its viewport: a SEL, line break counted once.
  QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(edit->textCursor()).center());
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TEXT_SEL 3 2 0"}));
}

}  // namespace
