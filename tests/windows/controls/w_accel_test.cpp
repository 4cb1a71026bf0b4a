// Button accelerators in the tables of their top-level bases: the menu text,
// one entry per button, the command identifiers and their refusal when all
// are in use, the Escape entry taken out and put back, and a key press on a
// realized base (headless and on Qt's offscreen platform) that clicks the
// button.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "widgets/widgets_accel.hpp"
#include "windows/qt/qt_backend.hpp"
#include "windows/controls/w_accel.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(Accel);
JIX_TEST_SUITE_IN_OWN_PROCESS(QtAccel);

class Accel : public jixtest::WidgetWindowTest {
 protected:
  // A realized base b with the buttons of the statement.
  WIDGET_REC *realized_base(const std::string &buttons) {
    run(("b = widget_base(/column) & " + buttons + " & widget_control, b, /realize").c_str());
    return var("b");
  }
};

TEST_F(Accel, MenuTextsNameTheModifiersInOrderAndTheKey) {
  run("b = widget_base() & o = widget_button(b, value='Open')");
  WIDGET_REC *o = var("o");
  struct Case {
    uint16_t modifiers;
    UCHAR key;
    int size;
    const char *text;
  };
  const Case cases[] = {
      {kAccelCtrl | kAccelShift, 0x74, 64, "Open\tCtrl+Shift+F5"},
      {kAccelCtrl | kAccelShift | kAccelAlt, 0x74, 64, "Open\tCtrl+Shift+Alt+F5"},
      {kAccelAlt, 0x21, 64, "Open\tAlt+Prior"},  // the first name of the code
      {kAccelCtrl, 'Q', 64, "Open\tCtrl+Q"},     // no name: the key itself
      {kAccelCtrl, 'Q', 8, "Open\tCt"},          // cut to the buffer
  };
  for (const Case &c : cases) {
    o->native.button.accel_modifiers = c.modifiers;
    o->native.button.accel_key = c.key;
    char buffer[64] = {};
    EXPECT_STREQ(JIX_WinAccelMenuText(o, "Open", buffer, c.size), c.text);
  }
  o->native.button.accel_key = 0;
}

TEST_F(Accel, ARealizedButtonHasOneEntryUnderAnIdentifierOfItsWindow) {
  WIDGET_REC *b = realized_base("s = widget_button(b, value='Save', accelerator='Ctrl+S')");
  WIDGET_REC *s = var("s");
  ASSERT_EQ(jix::accel_table_native(b).size(), 1u);
  JIX_WinButtonAccelerator(s, 1);
  JIX_WinAccelRegister(s, kAccelCtrl, 'S', 0);
  const std::vector<jix::AccelTableEntry> entries = jix::accel_table_native(b);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].fvirt, kAccelVirtKey | kAccelFControl);
  EXPECT_EQ(entries[0].key, 'S');
  const int id = JIX_WinAccelIdOfWindow(s);
  EXPECT_EQ(entries[0].command, id);
  EXPECT_GE(id, 1);
  EXPECT_LE(id, kAccelLastId);
  EXPECT_EQ(JIX_WinAccelFindWindow(b, id), s->top_window);
  EXPECT_EQ(JIX_WinAccelHasCommand(s, 0), 1);
  // Taken out: the identifier is free again, the table empty.
  JIX_WinButtonAccelerator(s, 0);
  EXPECT_TRUE(jix::accel_table_native(b).empty());
  EXPECT_EQ(JIX_WinAccelFindWindow(b, id), ws::kNoWindow);
  EXPECT_EQ(JIX_WinAccelIdOfWindow(s), 0);
}

TEST_F(Accel, EscapeLeavesTheTableDuringADragAndComesBackOnce) {
  WIDGET_REC *b = realized_base("c = widget_button(b, value='Cancel', accelerator='Escape')");
  ASSERT_EQ(jix::accel_table_native(b).size(), 1u);
  JIX_WinAccelTableUpdate(b, kAccelVirtKey, 27, 1);
  EXPECT_TRUE(jix::accel_table_native(b).empty());
  JIX_WinAccelTableUpdate(b, kAccelVirtKey, 27, 0);
  ASSERT_EQ(jix::accel_table_native(b).size(), 1u);
  EXPECT_EQ(jix::accel_table_native(b)[0].key, 27);
  JIX_WinAccelTableUpdate(b, kAccelVirtKey, 27, 0);  // nothing saved any more
  EXPECT_EQ(jix::accel_table_native(b).size(), 1u);
  // Another key is not found and nothing is taken.
  JIX_WinAccelTableUpdate(b, kAccelVirtKey | kAccelFControl, 27, 1);
  EXPECT_EQ(jix::accel_table_native(b).size(), 1u);
}

TEST_F(Accel, WithEveryIdentifierInUseANewOneIsRefused) {
  WIDGET_REC *b = realized_base("s = widget_button(b, value='Save', accelerator='Ctrl+S')");
  WIDGET_REC *s = var("s");
  const int first = JIX_WinAccelIdOfWindow(s);
  // Fill the rest of the map with windows of their own.
  std::vector<int> ids;
  for (int i = 0; i < kAccelLastId - 1; ++i) ids.push_back(JIX_WinAccelNewId(b, 100000 + i));
  for (int id : ids) ASSERT_GE(id, 1);
  EXPECT_EQ(JIX_WinAccelNewId(b, 999999), -1);
  // The save button's identifier still leads to its window.
  EXPECT_EQ(JIX_WinAccelFindWindow(b, first), s->top_window);
  // A button that would need one gets no entry.
  run("x = widget_button(b, value='Exit', accelerator='Ctrl+X')");
  WIDGET_REC *x = var("x");
  realize(b);
  EXPECT_EQ(JIX_WinAccelHasCommand(x, 0), 0);
  for (const jix::AccelEntry &e : jix::accel_table_entries(b)) EXPECT_NE(e.button, x->id);
  // Released, an identifier is handed out again.
  JIX_WinButtonAccelerator(s, 0);
  EXPECT_EQ(JIX_WinAccelNewId(b, 999999), first);
}

TEST_F(Accel, AKeyPressWithTheModifiersClicksTheButton) {
  realized_base(
      "s = widget_button(b, value='Save', accelerator='Ctrl+S') & "
      "t = widget_button(b, value='Plain')");
  ws::Message key = message(ws::MsgKind::kKeyDown);
  key.vkey = 'S';
  send(var("t")->top_window, key);  // without Ctrl: nothing
  EXPECT_TRUE(jixtest::taken_events(run).empty());
  key.key_state = ws::kStateControl;
  send(var("t")->top_window, key);
  const std::vector<std::string> events = jixtest::taken_events(run);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "WIDGET_BUTTON 1");
  EXPECT_EQ(number("print, widget_info(s, /valid_id)"), 1);
}

TEST_F(Accel, TheFocusOfAWidgetThatIgnoresAnAcceleratorSuspendsIt) {
  WIDGET_REC *b = realized_base(
      "s = widget_button(b, value='Save', accelerator='Ctrl+S') & "
      "t = widget_text(b, ignore_accelerators='Ctrl+S')");
  ASSERT_EQ(jix::accel_table_native(b).size(), 1u);
  ws::Message focus = message(ws::MsgKind::kFocusIn);
  JIX_WinWidgetFocusChanged(nullptr, var("t")->top_window, focus);
  EXPECT_TRUE(jix::accel_table_native(b).empty());
  EXPECT_EQ(JIX_WinWidgetHasFocus(var("t")), 1);
  focus.kind = ws::MsgKind::kFocusOut;
  JIX_WinWidgetFocusChanged(nullptr, var("t")->top_window, focus);
  EXPECT_EQ(jix::accel_table_native(b).size(), 1u);
  EXPECT_EQ(JIX_WinWidgetFromWindowOrParent(var("t")->top_window), var("t"));
}

class QtAccel : public jixtest::QtOffscreenTest {};

TEST_F(QtAccel, QtKeyPressesFireTheButtonEvent) {
  ASSERT_EQ(code_of("help, /enable_test_sysrtns, /undocumented & b = widget_base(/column) & "
                    "s = widget_button(b, value='Save', accelerator='Ctrl+S') & "
                    "t = widget_button(b, value='Plain') & widget_control, b, /realize"),
            0);
  auto *qt = static_cast<ws::QtBackend *>(ws::qt_backend());
  ASSERT_NE(qt, nullptr);
  WIDGET_REC *t = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, t")));
  QWidget *window = qt->widget(t->top_window);
  ASSERT_NE(window, nullptr);
  auto *button = window->findChild<QPushButton *>();
  ASSERT_NE(button, nullptr);
  QTest::keyClick(button, Qt::Key_S, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) ws::pump_messages();
  const std::vector<std::string> events = jixtest::taken_events(run);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "WIDGET_BUTTON 1");
  EXPECT_EQ(number("ev = widget_event(b, /nowait) & print, ev.id"), 0);
}

}  // namespace
