// Realized bases on Qt's offscreen platform: what the Qt widgets of their
// windows hold — a modal base a dialog, a
// floating base a tool window, both transient for the leader's window,
// disabled windows, held updates, tooltips, the group going with its leader
// — and push buttons and labels as Qt controls, a click their event.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_window.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtRealize);

class QtRealize : public jixtest::StatementTest {
 protected:
  void SetUp() override {
    unsetenv("JIX_WINDOW_SYSTEM");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    StatementTest::SetUp();
    if (ws::active_system() != ws::System::kQt) GTEST_SKIP() << "another back end was chosen in this process";
  }
  void TearDown() override { run("widget_control, /reset"); }
  static QWidget *widget_of(const char *name) {
    auto *qt = static_cast<ws::QtBackend *>(ws::qt_backend());
    return qt ? qt->widget(JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)))
                               ->top_window)
              : nullptr;
  }
};

TEST_F(QtRealize, ModalAndFloatingBasesAreDialogsAndToolsOfTheirLeader) {
  ASSERT_EQ(code_of("l = widget_base(scr_xsize=200, scr_ysize=100) & b = widget_button(l, value='b') & "
                    "widget_control, l, /realize & "
                    "f = widget_base(group_leader=l, /floating, scr_xsize=50, scr_ysize=50) & "
                    "widget_control, f, /realize & "
                    "m = widget_base(group_leader=l, /modal, scr_xsize=50, scr_ysize=50) & "
                    "widget_control, m, /realize"),
            0);
  QWidget *l = widget_of("l"), *f = widget_of("f"), *m = widget_of("m"), *b = widget_of("b");
  ASSERT_TRUE(l && f && m && b);
  EXPECT_EQ(f->windowType(), Qt::Tool);
  EXPECT_EQ(m->windowType(), Qt::Dialog);
  ASSERT_TRUE(m->windowHandle() && l->windowHandle());
  EXPECT_EQ(m->windowHandle()->transientParent(), l->windowHandle());
  EXPECT_EQ(f->windowHandle()->transientParent(), l->windowHandle());
  // Shut out by the modal base, and the button inside with it.
  EXPECT_FALSE(l->isEnabled());
  EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(m->isEnabled());
  run("widget_control, m, /destroy");
  EXPECT_TRUE(l->isEnabled());
  EXPECT_TRUE(b->isEnabled());
  // The leader's group goes with it, whichever window goes first.
  const JIX_ULONG floating = static_cast<JIX_ULONG>(number("print, f"));
  run("widget_control, l, /destroy");
  EXPECT_EQ(JIX_WidgetHashFind(nullptr, floating), nullptr);
  ws::pump_messages();
}

TEST_F(QtRealize, TooltipsSensitivityAndUpdatesReachTheWidgets) {
  ASSERT_EQ(code_of("t = widget_base(/column) & b = widget_button(t, value='b', tooltip='tip') & "
                    "c = widget_button(t, value='c') & widget_control, t, /realize"),
            0);
  QWidget *t = widget_of("t"), *b = widget_of("b"), *c = widget_of("c");
  ASSERT_TRUE(t && b && c);
  EXPECT_EQ(b->toolTip().toStdString(), "tip");
  run("widget_control, b, tooltip=''");
  EXPECT_TRUE(b->toolTip().isEmpty());
  run("widget_control, c, sensitive=0 & widget_control, t, sensitive=0 & widget_control, t, sensitive=1");
  EXPECT_TRUE(b->isEnabled());
  EXPECT_FALSE(c->isEnabled());
  run("widget_control, t, update=0");
  EXPECT_FALSE(t->updatesEnabled());
  run("widget_control, t, update=1");
  EXPECT_TRUE(t->updatesEnabled());
}

TEST_F(QtRealize, PushButtonsAndLabelsShowAsTheirQtControls) {
  ASSERT_EQ(
      code_of("t = widget_base(/column) & p = widget_button(t, value='Press') & "
              "f = widget_button(t, value='Flat', /flat) & l = widget_label(t, value='Text', /sunken_frame) & "
              "e = widget_base(t, /exclusive) & r = widget_button(e, value='r') & widget_control, t, /realize"),
      0);
  auto *p = widget_of("p")->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
  auto *f = widget_of("f")->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
  auto *l = widget_of("l")->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(p && f && l);
  EXPECT_EQ(p->text().toStdString(), "Press");
  EXPECT_FALSE(p->isFlat());
  EXPECT_TRUE(f->isFlat());
  EXPECT_EQ(l->text().toStdString(), "Text");
  // The sunken panel is the label window's border, the text inside it.
  auto *lw = qobject_cast<JIXL1GraphicWindow *>(widget_of("l"));
  ASSERT_NE(lw, nullptr);
  EXPECT_GT(lw->border(), 0);
  EXPECT_EQ(l->geometry(),
            widget_of("l")->rect().adjusted(lw->border(), lw->border(), -lw->border(), -lw->border()));
  // The control fills its window.
  EXPECT_EQ(p->size(), widget_of("p")->size());
  // A button of an exclusive base is a radio button.
  EXPECT_EQ(widget_of("r")->findChild<QPushButton *>(QString(), Qt::FindDirectChildrenOnly), nullptr);
  EXPECT_NE(widget_of("r")->findChild<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly), nullptr);
  QTest::mouseClick(p, Qt::LeftButton);
  EXPECT_EQ(run("ev = widget_event(t, /nowait) & print, ev.id eq p, ev.select"), "   1           1\n");
  // Realizing again makes no second control.
  run("widget_control, t, /realize");
  EXPECT_EQ(widget_of("p")->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(QtRealize, TheMenuBarLiesAboveTheChildrenAndItsChoiceIsTheEntrysEvent) {
  ASSERT_EQ(code_of("t = widget_base(mbar=bar, /column) & f = widget_button(bar, value='File', /menu) & "
                    "o = widget_button(f, value='Open') & p = widget_button(t, value='p') & "
                    "widget_control, t, /realize"),
            0);
  QWidget *t = widget_of("t"), *p = widget_of("p");
  auto *bar = t->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 1);
  EXPECT_EQ(bar->actions()[0]->text().toStdString(), "File");
  const int h = bar->heightForWidth(t->width());
  EXPECT_GT(h, 0);
  EXPECT_GE(p->y(), h);  // below the bar
  EXPECT_EQ(bar->width(), t->width());
  QMenu *file = bar->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 1);
  file->actions()[0]->trigger();
  ws::pump_messages();
  EXPECT_EQ(run("ev = widget_event(t, /nowait) & print, ev.id eq o, ev.select"), "   1           1\n");
}

}  // namespace
