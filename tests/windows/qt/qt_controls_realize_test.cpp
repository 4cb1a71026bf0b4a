// Realized simple widgets on Qt's offscreen platform: the Qt control each
// shows with its record's geometry and value, the check marks of radio
// buttons and check boxes, a text value longer than Qt's default limit,
// typing and scrolling as widget events, and bases drawn in the style's
// window colour rather than black.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <string>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/widget_window_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_bitmap_button.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtRealizedControls);

class QtRealizedControls : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
    run("help, /enable_test_sysrtns, /undocumented");
  }
  void TearDown() override { run("widget_control, /reset"); }
  static WIDGET_REC *var(const char *name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
  }
  static QWidget *window_of(const char *name) {
    auto *qt = static_cast<ws::QtBackend *>(ws::qt_backend());
    return qt ? qt->widget(var(name)->top_window) : nullptr;
  }
  // The window's control of class T (by the C++ type: the bitmap-button
  // control has no meta-object of its own for Qt's casts).
  template <class T> static T *control_of(const char *name) {
    QWidget *w = window_of(name);
    if (!w) return nullptr;
    for (QObject *c : w->children())
      if (auto *t = dynamic_cast<T *>(c)) return t;
    return nullptr;
  }
  static std::vector<std::string> events() { return jixtest::taken_events(run); }
};

TEST_F(QtRealizedControls, EachTypeShowsItsQtControlWithItsValue) {
  ASSERT_EQ(code_of("b = widget_base(/column) & e = widget_base(b, /exclusive) & r = widget_button(e, value='r') & "
                    "n = widget_base(b, /nonexclusive) & c = widget_button(n, value='c') & "
                    "s = widget_slider(b, maximum=100, value=25) & "
                    "v = widget_slider(b, maximum=100, value=25, /vertical) & "
                    "t = widget_text(b, value='one', /editable) & m = widget_text(b, value=['x','y'], ysize=3) & "
                    "l = widget_list(b, value=['a','b'], /multiple) & d = widget_droplist(b, value=['p','q'], "
                    "title='Pick') & o = widget_combobox(b, value=['u','w'], /editable) & "
                    "widget_control, b, /realize"),
            0);
  auto *r = control_of<QRadioButton>("r");
  auto *c = control_of<QCheckBox>("c");
  ASSERT_TRUE(r && c);
  EXPECT_EQ(r->text().toStdString(), "r");
  EXPECT_EQ(c->text().toStdString(), "c");

  auto *s = control_of<QScrollBar>("s");
  auto *v = control_of<QScrollBar>("v");
  ASSERT_TRUE(s && v);
  EXPECT_EQ(s->orientation(), Qt::Horizontal);
  EXPECT_EQ(s->maximum(), 10000);
  EXPECT_EQ(s->value(), 2500);
  EXPECT_EQ(v->orientation(), Qt::Vertical);
  EXPECT_EQ(v->value(), 7500);  // the top is the maximum
  // The window is the bar, along the slider's bottom edge.
  WIDGET_REC *sr = var("s");
  EXPECT_EQ(window_of("s")->geometry(), QRect(sr->x, sr->y + sr->height - s->height(), sr->width, s->height()));

  auto *t = control_of<QLineEdit>("t");
  auto *m = control_of<QPlainTextEdit>("m");
  ASSERT_TRUE(t && m);
  EXPECT_EQ(t->text().toStdString(), "one");
  EXPECT_FALSE(t->isReadOnly());
  EXPECT_EQ(m->toPlainText().toStdString(), "x\ny\n");  // each line ends
  EXPECT_TRUE(m->isReadOnly());                         // not editable

  auto *l = control_of<QListWidget>("l");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->count(), 2);
  EXPECT_EQ(l->selectionMode(), QAbstractItemView::ExtendedSelection);

  auto *d = control_of<QComboBox>("d");
  auto *title = control_of<QLabel>("d");
  ASSERT_TRUE(d && title);
  EXPECT_FALSE(d->isEditable());
  EXPECT_EQ(d->count(), 2);
  EXPECT_EQ(title->text().toStdString(), "Pick");
  EXPECT_LE(title->geometry().right(), d->geometry().left());
  auto *o = control_of<QComboBox>("o");
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->isEditable());

  // Each window has its record's place and size (a slider's is its bar's).
  for (const char *name : {"r", "c", "t", "m", "l", "d", "o"}) {
    WIDGET_REC *w = var(name);
    EXPECT_EQ(window_of(name)->geometry(), QRect(w->x, w->y, w->width, w->height)) << name;
  }
  // Realizing again makes no second control.
  run("widget_control, b, /realize");
  EXPECT_EQ(window_of("t")->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(QtRealizedControls, RadioButtonsAndCheckBoxesShowTheLayersMarks) {
  ASSERT_EQ(code_of("b = widget_base(/column) & e = widget_base(b, /exclusive) & r1 = widget_button(e, value='1') & "
                    "r2 = widget_button(e, value='2') & n = widget_base(b, /nonexclusive) & "
                    "c = widget_button(n, value='c') & widget_control, b, /realize"),
            0);
  auto *r1 = control_of<QRadioButton>("r1");
  auto *r2 = control_of<QRadioButton>("r2");
  auto *c = control_of<QCheckBox>("c");
  ASSERT_TRUE(r1 && r2 && c);
  run("widget_control, r1, /set_button");
  EXPECT_TRUE(r1->isChecked());
  run("widget_control, r2, /set_button");
  EXPECT_FALSE(r1->isChecked());
  EXPECT_TRUE(r2->isChecked());
  JIX_WinNotifyEnabled = 1;
  QTest::mouseClick(r1, Qt::LeftButton);
  EXPECT_TRUE(r1->isChecked());
  EXPECT_FALSE(r2->isChecked());
  EXPECT_EQ(run("print, widget_info(r1, /button_set), widget_info(r2, /button_set)"), "           1           0\n");
  QTest::mouseClick(c, Qt::LeftButton);
  EXPECT_TRUE(c->isChecked());
  QTest::mouseClick(c, Qt::LeftButton);
  EXPECT_FALSE(c->isChecked());
  // A click on the checked radio button leaves it checked.
  QTest::mouseClick(r1, Qt::LeftButton);
  EXPECT_TRUE(r1->isChecked());
}

TEST_F(QtRealizedControls, ATextTakesAValueBeyondQtsDefaultLimit) {
  ASSERT_EQ(code_of("b = widget_base() & t = widget_text(b, /editable) & widget_control, b, /realize & "
                    "long = string(replicate(120b, 100000)) & widget_control, t, set_value=long"),
            0);
  auto *t = control_of<QLineEdit>("t");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text().size(), 100000);
  EXPECT_EQ(run("widget_control, t, get_value=v & print, strlen(v[0])"), "      100000\n");
}

TEST_F(QtRealizedControls, TypingAndScrollingAreTheWidgetsEvents) {
  ASSERT_EQ(code_of("b = widget_base(/column) & t = widget_text(b, /editable, /all_events) & "
                    "s = widget_slider(b, maximum=100) & widget_control, b, /realize"),
            0);
  JIX_WinNotifyEnabled = 1;
  auto *t = control_of<QLineEdit>("t");
  ASSERT_TRUE(t);
  t->setFocus();
  QTest::keyClicks(t, "ab");
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_TEXT_CH 0 1 97", "WIDGET_TEXT_CH 0 2 98"}));
  EXPECT_EQ(t->text().toStdString(), "ab");
  auto *s = control_of<QScrollBar>("s");
  ASSERT_TRUE(s);
  s->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_SLIDER 10 0"}));
  EXPECT_EQ(s->value(), 1000);  // the layer's position shows
}

// A bitmap button is a real control: its picture on its face, where the
// layout put the button, and a click is its WIDGET_BUTTON event.
TEST_F(QtRealizedControls, BitmapButtonsShowTheirPicturesAndAClickIsTheirEvent) {
  struct Case {
    const char *value;  // a 16 × 16 picture
    QRgb inside;        // its colour
  };
  // With MASK (the default) the colour of the top-left pixel is left out.
  const Case cases[] = {
      // Red, green and blue planes, the first row of the array the bottom one.
      {"r = bytarr(16, 16, 3) & r[*, *, 0] = 255 & r[0, 15, *] = 0", 0xFF0000},
      {"r = bytarr(16, 16, 3) & r[*, *, 2] = 200 & m = 0", 0x0000C8},
      // Bit planes, the first row the top: set bits are black.
      {"r = bytarr(2, 16) + 255b & r[0, 0] = 0b", 0x000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    run("widget_control, /reset");
    ASSERT_EQ(code_of((std::string(c.value) +
                       " & b = widget_base(/row, xoffset=0) & "
                       "if n_elements(m) eq 0 then m = 1 & p = widget_button(b, value=r, mask=m) & "
                       "n = widget_base(b, /nonexclusive) & q = widget_button(n, value=r, mask=m) & "
                       "widget_control, b, /realize")
                          .c_str()),
              0);
    JIX_WinNotifyEnabled = 1;
    for (const char *name : {"p", "q"}) {
      SCOPED_TRACE(name);
      auto *button = control_of<BitmapButtonControl>(name);
      ASSERT_NE(button, nullptr) << "the bitmap button shows a control";
      WIDGET_REC *w = var(name);
      EXPECT_EQ(window_of(name)->geometry(), QRect(w->x, w->y, w->width, w->height));
      ws::pump_messages();
      const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_GE(shot.width(), 16);
      ASSERT_GE(shot.height(), 16);
      // The picture in the middle, the face around it.
      const QPoint middle(shot.width() / 2, shot.height() / 2);
      EXPECT_EQ(shot.pixel(middle) & 0xFFFFFF, c.inside);
      EXPECT_EQ(shot.pixel(middle + QPoint(-6, -6)) & 0xFFFFFF, c.inside);
      EXPECT_NE(shot.pixel(1, shot.height() / 2) & 0xFFFFFF, c.inside);
      QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, middle);
    }
    EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_BUTTON 1", "WIDGET_BUTTON 1"}));
    // A set toggle looks pressed: its picture moves right and down.
    auto *q = control_of<BitmapButtonControl>("q");
    const QImage set = q->grab().toImage().convertToFormat(QImage::Format_RGB32);
    run("widget_control, q, set_button=0");
    const QImage released = q->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(set, released);
  }
}

TEST_F(QtRealizedControls, BasesShowTheWindowColourNotBlack) {
  ASSERT_EQ(code_of("b = widget_base(/column, xsize=200, ysize=120) & p = widget_button(b, value='p') & "
                    "widget_control, b, /realize"),
            0);
  ws::pump_messages();
  const QImage shot = window_of("b")->grab().toImage();
  const QColor corner = shot.pixelColor(shot.width() - 2, shot.height() - 2);
  EXPECT_NE(corner, QColor(Qt::black));
  EXPECT_EQ(corner, window_of("b")->palette().color(QPalette::Window));
}

TEST_F(QtRealizedControls, TheMenuBarIsPartOfATopLevelBasesScreenHeight) {
  ASSERT_EQ(code_of("t = widget_base(mbar=bar, /column) & f = widget_button(bar, value='File', /menu) & "
                    "o = widget_button(f, value='Open') & p = widget_button(t, value='p') & "
                    "g = widget_base(mbar=gbar, /column, scr_xsize=200, scr_ysize=150) & "
                    "h = widget_button(gbar, value='Help', /menu) & a = widget_button(h, value='About') & "
                    "widget_control, t, /realize & widget_control, g, /realize"),
            0);
  WIDGET_REC *t = var("t");
  const int window_height = window_of("t")->height();
  EXPECT_GT(window_height, t->height);  // the bar above the children
  EXPECT_EQ(number("print, (widget_info(t, /geometry)).scr_ysize"), window_height);
  // A given SCR_YSIZE holds the bar.
  EXPECT_EQ(window_of("g")->height(), 150);
  EXPECT_EQ(number("print, (widget_info(g, /geometry)).scr_ysize"), 150);
  // And goes on holding it when the base is laid out again.
  ASSERT_EQ(code_of("k = widget_button(g, value='later')"), 0);
  EXPECT_EQ(window_of("g")->height(), 150);
  EXPECT_EQ(number("print, (widget_info(g, /geometry)).scr_ysize"), 150);
}

}  // namespace

namespace {

// SET_VALUE between a text and a picture changes a realized button's
// control: the picture shows on a bitmap-button control, the text on a push
// button again, and clicks on either are the button's events.
TEST_F(QtRealizedControls, SetValueTurnsATextButtonIntoABitmapButtonAndBack) {
  ASSERT_EQ(code_of("b = widget_base(/row, xoffset=0) & p = widget_button(b, value='Text', xsize=40, ysize=30) & "
                    "n = widget_base(b, /nonexclusive) & q = widget_button(n, value='Mark') & "
                    "widget_control, b, /realize & widget_control, q, /set_button"),
            0);
  JIX_WinNotifyEnabled = 1;
  ASSERT_NE(control_of<QPushButton>("p"), nullptr);
  ASSERT_EQ(code_of("r = bytarr(16, 16, 3) & r[*, *, 0] = 255 & widget_control, p, set_value=r & "
                    "widget_control, q, set_value=r"),
            0);
  ws::pump_messages();
  auto *picture = control_of<BitmapButtonControl>("p");
  ASSERT_NE(picture, nullptr) << "the button shows a bitmap-button control";
  EXPECT_EQ(ws::control_kind(var("p")->top_window), ws::ControlKind::kBitmapButton);
  const QImage shot = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF, 0xFF0000u);
  QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(shot.width() / 2, shot.height() / 2));
  ASSERT_NE(control_of<BitmapButtonControl>("q"), nullptr);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_BUTTON 1"}));
  // Back to a text: a push button with it, and the toggle keeps its mark.
  ASSERT_EQ(code_of("widget_control, p, set_value='Again' & widget_control, q, set_value='Mark'"), 0);
  ws::pump_messages();
  auto *text = control_of<QPushButton>("p");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Again");
  EXPECT_EQ(control_of<BitmapButtonControl>("p"), nullptr);
  auto *mark = control_of<QCheckBox>("q");
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isChecked());
  QTest::mouseClick(text, Qt::LeftButton);
  EXPECT_EQ(events(), (std::vector<std::string>{"WIDGET_BUTTON 1"}));
}

}  // namespace
