// IGNORE_ACCELERATORS: the record a widget keeps, the button accelerators
// of its top-level base that are taken out of the base's table while it has
// the keyboard focus and put back when it loses it, a suspended button
// destroyed in between, and a new setting while the focus stays.
#include <algorithm>
#include <string>
#include <vector>

#include "widgets/widget_fixture.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/controls/w_accel.hpp"

namespace {

using jixtest::WidgetTest;

// Every test starts from one base with four active accelerators, one button that is insensitive
// and one without an accelerator. The tests move the focus by calling JIX_WinWidgetFocusChanged
// themselves and read the effect from the base's table through active().
class IgnoredAccels : public WidgetTest {
 protected:
  WIDGET_REC *tlb = nullptr;
  void SetUp() override {
    WidgetTest::SetUp();
    run("b = widget_base() & save = widget_button(b, value='Save', accelerator='Ctrl+S') & "
        "copy = widget_button(b, value='Copy', accelerator='Ctrl+C') & "
        "paste = widget_button(b, value='Paste', accelerator='Ctrl+V') & "
        "shiftc = widget_button(b, value='Up', accelerator='Ctrl+Shift+C') & "
        "off = widget_button(b, value='Off', accelerator='Ctrl+Q', sensitive=0) & "
        "plain = widget_button(b, value='Plain')");
    tlb = record(id("b"));
  }
  // Asks the interpreter for the variable's value, so the names used here must be those assigned
  // in the command strings.
  static JIX_ULONG id(const char *var) { return static_cast<JIX_ULONG>(number(std::string("print, ") + var)); }
  // The buttons (by variable name) whose accelerators the base's table
  // holds, in creation order.
  std::vector<std::string> active() const {
    std::vector<std::string> out;
    const std::vector<jix::AccelEntry> entries = jix::accel_table_entries(tlb);
    // The result follows this list and not the table, so a button whose entry is put back at
    // another place still compares equal. Plain is left out as it has no accelerator.
    for (const char *name : {"save", "copy", "paste", "shiftc", "off"}) {
      const JIX_ULONG button = id(name);
      if (std::any_of(entries.begin(), entries.end(), [&](const jix::AccelEntry &e) { return e.button == button; }))
        out.emplace_back(name);
    }
    return out;
  }
  // The keyword text is pasted straight after the parent, so it is either empty or begins with a
  // comma. The table is built again once the widget exists.
  WIDGET_REC *realized_text(const std::string &keyword) {
    WIDGET_REC *t = made("widget_text(b" + keyword + ")");
    JIX_WinAccelTableBuild(tlb);
    return t;
  }
  // Off is missing because an insensitive button has no entry in the table.
  const std::vector<std::string> all = {"save", "copy", "paste", "shiftc"};
};

TEST_F(IgnoredAccels, TheFocusedWidgetSuspendsWhatItIgnoresAndGivesItBackOnLeaving) {
  struct Case {
    const char *keyword;
    std::vector<std::string> while_focused;
  };
  const Case cases[] = {
      {", ignore_accelerators=1", {}},
      {", ignore_accelerators=0", {"save", "copy", "paste", "shiftc"}},
      {"", {"save", "copy", "paste", "shiftc"}},
      // Only exactly these keys and modifiers: Ctrl+Shift+C stays.
      {", ignore_accelerators=['Ctrl+C', 'ctrl + v']", {"save", "shiftc"}},
  };
  // The cases share one base and each adds a further text widget, so a round that failed to give
  // everything back would also spoil the next one.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword);
    WIDGET_REC *t = realized_text(c.keyword);
    EXPECT_EQ(active(), all) << "an insensitive button's accelerator is not in force";
    JIX_WinWidgetFocusChanged(t, 1);
    EXPECT_EQ(JIX_WinWidgetHasFocus(t), 1);
    EXPECT_EQ(active(), c.while_focused);
    JIX_WinWidgetFocusChanged(t, 0);
    EXPECT_EQ(active(), all);
    EXPECT_EQ(JIX_WinWidgetHasFocus(t), 0);
  }
  DECELERATOR_DATA **place = nullptr;
  WIDGET_REC *t = made("widget_text(b, ignore_accelerators=['Ctrl+C', 'Alt+F4'])");
  // Besides the record this reports the address of the field that holds it, here the one in the
  // text widget's own area.
  DECELERATOR_DATA *d = JIX_WidgetIgnoredAccelData(t, &place);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(place, &t->area.typed.ignored_accels);
  EXPECT_EQ(d->entry_count, 2);
  EXPECT_EQ(d->ignore_all, 0);
  // Entry 1 is Alt+F4, the second string: modifier bit 0x1 for Alt and key code 0x73 for F4.
  EXPECT_EQ(d->entries[1].modifiers, 0x1);
  EXPECT_EQ(d->entries[1].key[0], 0x73);
  place = nullptr;
  // A button keeps no such record: the answer is null and the caller's pointer is left as it was.
  EXPECT_EQ(JIX_WidgetIgnoredAccelData(record(id("save")), &place), nullptr);
  EXPECT_EQ(place, nullptr);
  EXPECT_NE(JIX_WidgetIgnoredAccelData(made("widget_draw(b, ignore_accelerators=1)"), nullptr), nullptr);
  EXPECT_NE(JIX_WidgetIgnoredAccelData(made("widget_combobox(b, ignore_accelerators=1)"), nullptr), nullptr);
}

TEST_F(IgnoredAccels, ASuspendedButtonDestroyedWhileTheFocusStaysIsForgotten) {
  // Suspension goes through the keys in the order given and puts each at the front, so the list
  // reads save, paste, copy.
  WIDGET_REC *t = realized_text(", ignore_accelerators=['Ctrl+C', 'Ctrl+V', 'Ctrl+S']");
  JIX_WinWidgetFocusChanged(t, 1);
  EXPECT_EQ(active(), std::vector<std::string>{"shiftc"});
  // The middle one of the suspended list (last suspended first), then the
  // front.
  JIX_WidgetDestroy(record(id("paste")), 0);
  // With paste gone, save is at the front and copy behind it, so this removal must move the head
  // of the list on to copy.
  JIX_WidgetDestroy(record(id("save")), 0);
  JIX_WinWidgetFocusChanged(t, 0);
  const std::vector<jix::AccelEntry> entries = jix::accel_table_entries(tlb);
  // Only shiftc, which never left, and copy remain. Copy stands second because a returned entry
  // goes to the end of the table. The size is asserted first since the next line indexes the
  // vector.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].button, id("copy"));
  EXPECT_EQ(JIX_WidgetIgnoredAccelData(t, nullptr)->suspended, nullptr);
}

TEST_F(IgnoredAccels, ANewSettingWhileFocusedGivesBackTheOldAndAppliesTheNewAtOnce) {
  WIDGET_REC *t = realized_text(", ignore_accelerators='Ctrl+C'");
  JIX_WinWidgetFocusChanged(t, 1);
  EXPECT_EQ(active(), (std::vector<std::string>{"save", "paste", "shiftc"}));
  // The widget was made from C++, so its id is put into a script variable for the WIDGET_CONTROL
  // calls below.
  run(("t = " + std::to_string(t->id)).c_str());
  run("widget_control, t, ignore_accelerators='Ctrl+S'");
  // Copy is back and save is out with no change of focus in between, so the setting itself does
  // both steps.
  EXPECT_EQ(active(), (std::vector<std::string>{"copy", "paste", "shiftc"}));
  run("widget_control, t, ignore_accelerators=0");
  EXPECT_EQ(active(), all);
  // A setting of 0 removes the record altogether and does not leave an empty one.
  EXPECT_EQ(JIX_WidgetIgnoredAccelData(t, nullptr), nullptr);
  // Destroying the ignoring widget while it holds the focus gives back
  // what it suspended.
  run("widget_control, t, ignore_accelerators=1");
  EXPECT_TRUE(active().empty());
  // No focus-out call comes first: the destruction itself must put the four entries back while the
  // record still exists.
  JIX_WidgetDestroy(t, 0);
  EXPECT_EQ(active(), all);
}

// One bad element refuses the whole array, be it a modifier without a key or an empty string. A
// numeric value is a plain switch and must be scalar, so [1, 1] fails for its shape. The first two
// messages name ACCELERATOR, not IGNORE_ACCELERATORS.
TEST_F(IgnoredAccels, RefusalsOfValuesAndTypes) {
  EXPECT_EQ(error_of("t = widget_text(b, ignore_accelerators=['Ctrl+C', 'Ctrl'])"),
            "WIDGET_TEXT: Incorrectly formed ACCELERATOR keyword value.\n");
  EXPECT_EQ(error_of("t = widget_text(b, ignore_accelerators=['Ctrl+C', ''])"),
            "WIDGET_TEXT: Incorrectly formed ACCELERATOR keyword value.\n");
  EXPECT_EQ(error_of("t = widget_text(b, ignore_accelerators=[1, 1])"),
            "WIDGET_TEXT: Expression must be a scalar in this context: <INT       Array[2]>.\n");
  EXPECT_EQ(error_of("l = widget_label(b, value='x') & widget_control, l, ignore_accelerators=1"),
            "WIDGET_CONTROL: IGNORE_ACCELERATORS keyword does not apply to specified widget type.\n");
}

}  // namespace
