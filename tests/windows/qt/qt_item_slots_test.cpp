// The item and text widgets' slots on realized Qt controls (offscreen): a
// multiple-selection list showing every selected item, its rows shown and
// top item as Qt lays them out, a combobox's items added and removed, a
// text selection in non-ASCII text landing on the right characters, a
// text made read-only, and a plain text edit's first visible line.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/own_process.hpp"
#include "support/statements.hpp"
#include "windows/widget_window_fixture.hpp"
#include "widgets/widgets.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/layer/winsys.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtItemSlots);

class QtItemSlots : public jixtest::QtOffscreenTest {
 protected:
  void SetUp() override {
    QtOffscreenTest::SetUp();
    if (IsSkipped()) return;
    run("help, /enable_test_sysrtns, /undocumented");
  }
  static std::string say(const std::string &s) { return run(s.c_str()); }
  static WIDGET_REC *var(const char *name) {
    return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number(std::string("print, ") + name)));
  }
  template <class T> static T *control_of(const char *name) {
    auto *qt = static_cast<ws::QtBackend *>(ws::qt_backend());
    QWidget *w = qt ? qt->widget(var(name)->top_window) : nullptr;
    return w ? w->findChild<T *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  }
  static std::vector<int> shown_selected(QListWidget *l) {
    std::vector<int> rows;
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->isSelected()) rows.push_back(i);
    return rows;
  }
};

TEST_F(QtItemSlots, AMultipleListShowsEverySelectedItem) {
  ASSERT_EQ(code_of("b = widget_base(/column) & m = widget_list(b, value=['a','b','c','d','e'], /multiple) & "
                    "s = widget_list(b, value=['a','b','c','d','e']) & widget_control, m, set_list_select=[1, 3] & "
                    "widget_control, b, /realize"),
            0);
  auto *m = control_of<QListWidget>("m");
  auto *s = control_of<QListWidget>("s");
  ASSERT_TRUE(m && s);
  EXPECT_EQ(shown_selected(m), (std::vector<int>{1, 3}));
  say("widget_control, m, set_list_select=[0, 2, 4, 9]");
  EXPECT_EQ(shown_selected(m), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(say("print, widget_info(m, /list_select)"), "           0           2           4\n");
  // The user's ctrl-click adds to the selection the program made.
  JIX_WinNotifyEnabled = 1;
  const QRect r = m->visualItemRect(m->item(1));
  QTest::mouseClick(m->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
  EXPECT_EQ(say("print, widget_info(m, /list_select)"), "           0           1           2           4\n");
  EXPECT_EQ(jixtest::taken_events(run), (std::vector<std::string>{"WIDGET_LIST 1 1"}));
  // A single-selection list shows one, or none for an index out of range;
  // what the program selects is not reported.
  say("widget_control, s, set_list_select=[3, 1]");
  EXPECT_EQ(shown_selected(s), (std::vector<int>{3}));
  say("widget_control, s, set_list_select=7");
  EXPECT_TRUE(shown_selected(s).empty());
  EXPECT_TRUE(jixtest::taken_events(run).empty());
  EXPECT_EQ(say("print, widget_info(s, /list_select)"), "          -1\n");
}

TEST_F(QtItemSlots, ListRowsShownAndTopItemAsQtLaysThemOut) {
  ASSERT_EQ(code_of("b = widget_base(/column) & l = widget_list(b, value=string(indgen(40)), scr_ysize=120) & "
                    "widget_control, b, /realize"),
            0);
  auto *l = control_of<QListWidget>("l");
  ASSERT_TRUE(l);
  const int row = l->sizeHintForRow(0);
  ASSERT_GT(row, 0);
  EXPECT_EQ(number("print, widget_info(l, /list_num_visible)"),
            static_cast<long>(static_cast<double>(l->viewport()->height()) / row + 0.5));
  say("widget_control, l, set_list_top=10");
  EXPECT_EQ(l->indexAt(QPoint(1, 1)).row(), 10);
  EXPECT_EQ(number("print, widget_info(l, /list_top)"), 10);
  EXPECT_EQ(number("print, widget_info(l, /list_number)"), 40);
}

TEST_F(QtItemSlots, ComboboxItemsAddedAndRemoved) {
  ASSERT_EQ(code_of("b = widget_base(/column) & c = widget_combobox(b) & widget_control, b, /realize"), 0);
  auto *c = control_of<QComboBox>("c");
  ASSERT_TRUE(c);
  say("widget_control, c, combobox_additem='one'");
  EXPECT_EQ(c->currentIndex(), 0);
  say("widget_control, c, combobox_additem='zero', combobox_index=0");
  say("widget_control, c, combobox_additem='a much longer item than the others'");
  ASSERT_EQ(c->count(), 3);
  EXPECT_EQ(c->itemText(0).toStdString(), "zero");
  EXPECT_EQ(c->currentText().toStdString(), "one");
  // The open list is as wide as the widest item, 4 pixels more.
  EXPECT_EQ(c->view()->minimumWidth(), var("c")->native.list.text_extent);
  EXPECT_GT(var("c")->native.list.text_extent, 10 * c->fontMetrics().averageCharWidth());
  JIX_WinNotifyEnabled = 1;
  say("widget_control, c, set_combobox_select=2");
  EXPECT_EQ(c->currentIndex(), 2);
  // The user choosing the item the program selected is no change; another is.
  Q_EMIT c->activated(2);
  EXPECT_TRUE(jixtest::taken_events(run).empty());
  c->setCurrentIndex(1);
  Q_EMIT c->activated(1);
  EXPECT_EQ(jixtest::taken_events(run), (std::vector<std::string>{"WIDGET_COMBOBOX 1 one"}));
  c->setCurrentIndex(2);
  say("widget_control, c, combobox_deleteitem=2");  // the current one: none is current
  EXPECT_EQ(c->count(), 2);
  EXPECT_EQ(c->currentIndex(), -1);
  say("widget_control, c, combobox_deleteitem=0");
  EXPECT_EQ(c->currentIndex(), 0);
  EXPECT_EQ(say("print, widget_info(c, /combobox_gettext), widget_info(c, /combobox_number)"), "one           1\n");
}

TEST_F(QtItemSlots, SelectionsStagedBeforeRealizationShow) {
  ASSERT_EQ(code_of("b = widget_base(/column) & d = widget_droplist(b, value=['p','q','r']) & "
                    "c = widget_combobox(b, value=['u','v','w']) & widget_control, d, set_droplist_select=2 & "
                    "widget_control, c, set_combobox_select=1 & widget_control, c, combobox_additem='t', "
                    "combobox_index=0 & widget_control, b, /realize"),
            0);
  auto *d = control_of<QComboBox>("d");
  auto *c = control_of<QComboBox>("c");
  ASSERT_TRUE(d && c);
  EXPECT_EQ(d->currentIndex(), 2);
  EXPECT_EQ(c->count(), 4);
  EXPECT_EQ(c->currentText().toStdString(), "u");  // index 1 of the staged items
  EXPECT_EQ(say("print, widget_info(d, /droplist_select), widget_info(d, /droplist_number)"),
            "           2           3\n");
}

TEST_F(QtItemSlots, TextSelectionsInNonAsciiTextLandOnTheRightCharacters) {
  // "é" CR LF "中" and an emoji, on a plain text edit and a line edit.
  ASSERT_EQ(
      code_of("b = widget_base(/column) & v = string([195b, 169b, 13b, 10b, 228b, 184b, 173b, 240b, 159b, "
              "152b, 128b]) & m = widget_text(b, value=v, ysize=3, /no_newline) & "
              "l = widget_text(b, value=string([195b, 169b]) + 'x' + string([240b, 159b, 152b, 128b]) + 'y') & "
              "widget_control, b, /realize"),
      0);
  auto *m = control_of<QPlainTextEdit>("m");
  auto *l = control_of<QLineEdit>("l");
  ASSERT_TRUE(m && l);
  EXPECT_EQ(number("print, widget_info(m, /text_number)"), 10);
  say("widget_control, m, set_text_select=[3, 3]");
  EXPECT_EQ(m->textCursor().selectedText(), QString::fromUtf8("\xE4\xB8\xAD"));
  say("widget_control, m, set_text_select=[6, 4]");
  EXPECT_EQ(m->textCursor().selectedText(), QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(say("print, widget_info(m, /text_select)"), "           6           4\n");
  // The user's selection, read back in the program's offsets.
  QTextCursor k(m->document());
  k.setPosition(2);
  k.setPosition(3, QTextCursor::KeepAnchor);  // 中
  m->setTextCursor(k);
  EXPECT_EQ(say("print, widget_info(m, /text_select)"), "           3           3\n");
  EXPECT_EQ(say("print, widget_info(m, text_offset_to_xy=6)"), "           3           1\n");

  // "é" "x" emoji "y": x at byte 2, y at byte 7.
  say("widget_control, l, set_text_select=[2, 5]");
  EXPECT_EQ(l->selectedText(), QString::fromUtf8("x\xF0\x9F\x98\x80"));
  l->setSelection(4, 1);  // "y", after the emoji's two units
  EXPECT_EQ(say("print, widget_info(l, /text_select)"), "           7           1\n");
}

TEST_F(QtItemSlots, ASliderRangeChangeMovesTheBarAndItsLabel) {
  ASSERT_EQ(code_of("b = widget_base(/column) & s = widget_slider(b, minimum=0, maximum=100, value=25) & "
                    "widget_control, b, /realize & widget_control, s, set_slider_min=50"),
            0);
  auto *bar = control_of<QScrollBar>("s");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->value(), 0);  // the value clamped to the new minimum
  auto *qt = static_cast<ws::QtBackend *>(ws::qt_backend());
  QWidget *value = qt->widget(JIX_WinPropGetValueWindow(var("s")->top_window));
  ASSERT_TRUE(value);
  auto *label = value->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text().toStdString(), "50");
  const int narrow = value->width();
  ASSERT_EQ(code_of("widget_control, s, set_slider_min=-100000"), 0);
  EXPECT_GT(value->width(), narrow);  // as wide as "-100000"
  EXPECT_EQ(bar->value(), static_cast<int>(std::ceil(100050.0 / 100100 * 10000)));
}

TEST_F(QtItemSlots, EditableOffMakesTheTextReadOnly) {
  ASSERT_EQ(code_of("b = widget_base(/column) & t = widget_text(b, value='x', /editable) & "
                    "m = widget_text(b, value='y', ysize=3, /editable) & widget_control, b, /realize"),
            0);
  auto *t = control_of<QLineEdit>("t");
  auto *m = control_of<QPlainTextEdit>("m");
  ASSERT_TRUE(t && m);
  EXPECT_FALSE(t->isReadOnly());
  say("widget_control, t, editable=0 & widget_control, m, editable=0");
  EXPECT_TRUE(t->isReadOnly());
  EXPECT_TRUE(m->isReadOnly());
  say("widget_control, t, /editable");
  EXPECT_FALSE(t->isReadOnly());
}

TEST_F(QtItemSlots, APlainTextEditScrollsToTheTopLineAsked) {
  ASSERT_EQ(code_of("b = widget_base(/column) & t = widget_text(b, value=string(indgen(50)), ysize=4) & "
                    "widget_control, b, /realize"),
            0);
  auto *t = control_of<QPlainTextEdit>("t");
  ASSERT_TRUE(t);
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 0);
  say("widget_control, t, set_text_top_line=20");
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 20);
  EXPECT_EQ(t->cursorForPosition(QPoint(4, 4)).blockNumber(), 20);
  say("widget_control, t, set_text_top_line=5");
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 5);
}

}  // namespace
