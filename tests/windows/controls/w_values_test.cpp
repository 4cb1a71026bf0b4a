// The item and text widgets' slots on the headless window system: a text's
// offsets, columns and lines and its selection in ASCII and non-ASCII text,
// its flags and visible line; a list's selection, visible rows and top item;
// a droplist's and a combobox's staged and realized selection and items;
// a slider's range changes.
#include <string>
#include <vector>

#include "windows/widget_window_fixture.hpp"
#include "windows/layer/text_offsets.hpp"
#include "windows/gui/w_init.hpp"
#include "windows/gui/w_prop.hpp"
#include "windows/controls/w_values.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TextLines);
JIX_TEST_SUITE_IN_OWN_PROCESS(ItemSlots);

// "é" CR LF "中" and an emoji: 2, 1 (the line break), 3 and 4 counted bytes.
const std::string kWide = "\xC3\xA9\r\n\xE4\xB8\xAD\xF0\x9F\x98\x80";
const std::string kAscii = "ab\r\ncd";
// The same texts in the language.
const char *const kWideValue = "string([195b, 169b, 13b, 10b, 228b, 184b, 173b, 240b, 159b, 152b, 128b])";
const char *const kAsciiValue = "'ab' + string([13b, 10b]) + 'cd'";

TEST(TextLines, ColumnsAndLinesAgainstOffsets) {
  struct Case {
    const std::string *text;
    int column, line, offset;
  };
  const Case cases[] = {
      {&kAscii, 0, 1, 3},  {&kAscii, 2, 0, 2}, {&kAscii, 3, 0, -1}, {&kAscii, 2, 1, 5},
      {&kAscii, 0, 2, -1}, {&kAscii, 0, 0, 0}, {&kWide, 0, 1, 3},   {&kWide, 2, 0, 2},
      {&kWide, 3, 0, -1},  {&kWide, 7, 1, 10}, {&kWide, 8, 1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(jix::JIX_WinTextLineOffset(*c.text, c.column, c.line), c.offset) << c.column << "," << c.line;
    if (c.offset < 0) continue;
    int column = 0, line = 0;
    jix::JIX_WinTextOffsetLine(*c.text, c.offset, &column, &line);
    EXPECT_EQ(column, c.column) << c.offset;
    EXPECT_EQ(line, c.line) << c.offset;
  }
  int column = 0, line = 0;
  jix::JIX_WinTextOffsetLine(kAscii, 6, &column, &line);  // past the end
  EXPECT_EQ(column, -1);
  EXPECT_EQ(line, -1);
  EXPECT_EQ(jix::JIX_WinTextLineOffset("", 0, 0), -1);
  // A text ending in a line break has an empty last line.
  EXPECT_EQ(jix::JIX_WinTextLineOffset("ab\r\n", 0, 1), 3);
}

TEST(TextLines, OffsetsAgainstTheToolkitsPositions) {
  // Counted offset, UTF-16 position: the emoji is two units, the line
  // break one unit and one counted byte.
  const struct { long offset, units; } cases[] = {{0, 0}, {2, 1}, {3, 2}, {6, 3}, {10, 5}};
  for (const auto &c : cases) {
    EXPECT_EQ(jix::text_offset_to_utf16(kWide, c.offset), c.units) << c.offset;
    EXPECT_EQ(jix::utf16_to_text_offset(kWide, c.units), c.offset) << c.units;
  }
  EXPECT_EQ(jix::text_offset_length(kWide), 10);
  EXPECT_EQ(jix::text_offset_length(kAscii), 5);
  EXPECT_EQ(jix::text_offset_to_byte(kAscii, 3), 4u);  // after the whole break
  EXPECT_EQ(jix::byte_to_text_offset(kAscii, 3), 2);   // between CR and LF: before the break
  EXPECT_EQ(jix::text_offset_to_byte(kAscii, 99), kAscii.size());
}

class ItemSlots : public jixtest::WidgetWindowTest {
 protected:
  static std::string say(const std::string &s) { return run(s.c_str()); }
  // A base b holding a three-line text t whose value is the expression.
  void text_widget(const std::string &value, bool realized = true) {
    say("b = widget_base(/column) & t = widget_text(b, value=" + value + ", ysize=3, /no_newline, /all_events)");
    if (realized) say("widget_control, b, /realize");
  }
  static std::string selected(const char *widget) {
    return say(std::string("widget_control, ") + widget + ", get_value=s, /use_text_select & print, s[0]");
  }
};

TEST_F(ItemSlots, TextOffsetsAndSelectionCountALineBreakOnce) {
  text_widget(kAsciiValue);
  EXPECT_EQ(number("print, widget_info(t, /text_number)"), 5);
  EXPECT_EQ(number("print, widget_info(t, text_xy_to_offset=[0, 1])"), 3);
  EXPECT_EQ(number("print, widget_info(t, text_xy_to_offset=[3, 0])"), -1);
  EXPECT_EQ(number("print, widget_info(t, text_xy_to_offset=[2, 0])"), 2);
  EXPECT_EQ(say("print, widget_info(t, text_offset_to_xy=3)"), "           0           1\n");
  say("widget_control, t, set_text_select=[3, 2]");
  EXPECT_EQ(selected("t"), "cd\n");
  EXPECT_EQ(say("print, widget_info(t, /text_select)"), "           3           2\n");
  // In the control's own positions the break is one unit: "cd" is 3..5.
  int s = 0, e = 0;
  ws::text_selection(var("t")->top_window, &s, &e);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 5);
  // Past the end: clamped to it.
  say("widget_control, t, set_text_select=[4, 99]");
  EXPECT_EQ(say("print, widget_info(t, /text_select)"), "           4           1\n");
}

TEST_F(ItemSlots, NonAsciiTextSelectsTheRightCharacters) {
  text_widget(kWideValue);
  EXPECT_EQ(number("print, widget_info(t, /text_number)"), 10);
  EXPECT_EQ(number("print, widget_info(t, text_xy_to_offset=[0, 1])"), 3);
  EXPECT_EQ(number("print, widget_info(t, text_xy_to_offset=[7, 1])"), 10);
  EXPECT_EQ(say("print, widget_info(t, text_offset_to_xy=6)"), "           3           1\n");
  const struct {
    const char *select, *want, *back;
  } cases[] = {
      {"[3, 3]", "\xE4\xB8\xAD\n", "3,3\n"},      // 中
      {"[6, 4]", "\xF0\x9F\x98\x80\n", "6,4\n"},  // the emoji, two UTF-16 units
      {"[0, 2]", "\xC3\xA9\n", "0,2\n"},          // é
      {"[2, 4]", "\n\xE4\xB8\xAD\n", "2,4\n"},    // the break and 中: two lines
      {"[1, 1]", "\xC3\xA9\n", "0,2\n"},          // from inside é: the whole of it
  };
  for (const auto &c : cases) {
    say(std::string("widget_control, t, set_text_select=") + c.select);
    EXPECT_EQ(say("widget_control, t, get_value=s, /use_text_select & print, s, format='(a)'"), c.want) << c.select;
    EXPECT_EQ(say("print, widget_info(t, /text_select), format='(i0,\",\",i0)'"), c.back) << c.select;
  }
}

TEST_F(ItemSlots, UnrealizedTextsAnswerNeutrally) {
  text_widget(kAsciiValue, false);
  EXPECT_EQ(number("print, widget_info(t, /text_number)"), 0);
  EXPECT_EQ(number("print, widget_info(t, text_xy_to_offset=[0, 1])"), -1);
  EXPECT_EQ(say("print, widget_info(t, text_offset_to_xy=3)"), "          -1          -1\n");
  EXPECT_EQ(say("print, widget_info(t, /text_select)"), "           0           0\n");
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 0);
  EXPECT_EQ(code_of("widget_control, t, set_text_select=[1, 2], set_text_top_line=3"), 0);
}

TEST_F(ItemSlots, EditableOffMakesTheTextReadOnlyAndKeepsItsFlags) {
  say("b = widget_base(/column) & t = widget_text(b, value='x', /editable, /all_events) & "
      "widget_control, b, /realize");
  const ws::WindowId c = var("t")->top_window;
  EXPECT_FALSE(ws::read_only(c));
  say("widget_control, t, editable=0");
  EXPECT_TRUE(ws::read_only(c));
  EXPECT_EQ(say("print, widget_info(t, /text_editable), widget_info(t, /text_all_events)"),
            "           0           1\n");
  say("widget_control, t, editable=1");
  EXPECT_FALSE(ws::read_only(c));
}

TEST_F(ItemSlots, TheTopLineScrollsWithinTheText) {
  // Three lines of 16 pixels show, of ten.
  say("b = widget_base(/column) & t = widget_text(b, value=string(indgen(10)), ysize=3, scr_ysize=48) & "
      "widget_control, b, /realize");
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 0);
  say("widget_control, t, set_text_top_line=4");
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 4);
  say("widget_control, t, set_text_top_line=1");
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 1);
  // The last of the eleven lines (the value ends with a break) at the bottom.
  say("widget_control, t, set_text_top_line=50");
  EXPECT_EQ(number("print, widget_info(t, /text_top_line)"), 8);
}

TEST_F(ItemSlots, ListSelectionOnRealizedLists) {
  say("b = widget_base(/column) & m = widget_list(b, value=['a','b','c','d','e'], /multiple) & "
      "s = widget_list(b, value=['a','b','c','d','e']) & widget_control, b, /realize");
  EXPECT_EQ(say("print, widget_info(m, /list_multiple), widget_info(s, /list_multiple)"),
            "           1           0\n");
  // Nothing selected: one element, -1.
  EXPECT_EQ(say("print, widget_info(s, /list_select)"), "          -1\n");
  say("widget_control, m, set_list_select=[2, 99]");
  EXPECT_EQ(say("print, widget_info(m, /list_select)"), "           2\n");
  say("widget_control, m, set_list_select=[4, 1, 3]");
  EXPECT_EQ(say("print, widget_info(m, /list_select)"), "           1           3           4\n");
  EXPECT_EQ(ws::selected_items(var("m")->top_window), (std::vector<int>{1, 3, 4}));
  say("widget_control, s, set_list_select=3");
  EXPECT_EQ(say("print, widget_info(s, /list_select)"), "           3\n");
  say("widget_control, s, set_list_select=[7]");
  EXPECT_EQ(say("print, widget_info(s, /list_select)"), "          -1\n");
  EXPECT_EQ(number("print, widget_info(m, /list_number)"), 5);
  // No event for a selection the program makes.
  EXPECT_TRUE(queued(var("b")).empty());
}

TEST_F(ItemSlots, AListShowsTheSelectionStagedBeforeRealization) {
  say("b = widget_base(/column) & m = widget_list(b, value=['a','b','c','d'], /multiple) & "
      "s = widget_list(b, value=['a','b','c','d']) & widget_control, m, set_list_select=[1, 3] & "
      "widget_control, s, set_list_select=[2, 0]");
  EXPECT_EQ(say("print, widget_info(m, /list_select)"), "           1           3\n");
  EXPECT_EQ(number("print, widget_info(m, /list_number)"), 0);
  say("widget_control, b, /realize");
  EXPECT_EQ(ws::selected_items(var("m")->top_window), (std::vector<int>{1, 3}));
  EXPECT_EQ(ws::current_item(var("s")->top_window), 2);
  EXPECT_EQ(say("print, widget_info(s, /list_select)"), "           2\n");
}

TEST_F(ItemSlots, ListRowsShownAndTheTopItem) {
  // 100 pixels of 16-pixel rows: 6.25 + 0.5, truncated.
  say("b = widget_base(/column) & l = widget_list(b, value=string(indgen(20)), scr_ysize=100) & "
      "widget_control, b, /realize");
  EXPECT_EQ(number("print, widget_info(l, /list_num_visible)"), 6);
  EXPECT_EQ(number("print, widget_info(l, /list_top)"), 0);
  say("widget_control, l, set_list_top=5");
  EXPECT_EQ(number("print, widget_info(l, /list_top)"), 5);
  say("widget_control, l, set_list_top=21");  // beyond the count: nothing
  EXPECT_EQ(number("print, widget_info(l, /list_top)"), 5);
  say("widget_control, l, set_list_top=19");  // as far as the list scrolls
  EXPECT_EQ(number("print, widget_info(l, /list_top)"), 14);
  // Unrealized: nothing shown.
  say("u = widget_list(widget_base(), value=['a']) & widget_control, u, set_list_top=0");
  EXPECT_EQ(say("print, widget_info(u, /list_top), widget_info(u, /list_num_visible)"),
            "           0           0\n");
}

TEST_F(ItemSlots, DroplistSelectionStagedAndRealized) {
  say("b = widget_base(/column) & d = widget_droplist(b, value=['p','q','r']) & "
      "widget_control, d, set_droplist_select=2");
  EXPECT_EQ(say("print, widget_info(d, /droplist_select), widget_info(d, /droplist_number)"),
            "           2          -1\n");
  say("widget_control, b, /realize");
  EXPECT_EQ(ws::current_item(var("d")->top_window), 2);
  EXPECT_EQ(say("print, widget_info(d, /droplist_select), widget_info(d, /droplist_number)"),
            "           2           3\n");
  say("widget_control, d, set_droplist_select=0");
  EXPECT_EQ(number("print, widget_info(d, /droplist_select)"), 0);
}

TEST_F(ItemSlots, ComboboxItemsBeforeRealization) {
  say("b = widget_base(/column) & c = widget_combobox(b, value=['u','v','w'])");
  say("widget_control, c, combobox_additem='x'");
  say("widget_control, c, combobox_additem='y', combobox_index=5");  // past the end: nothing
  say("widget_control, c, combobox_additem='t', combobox_index=0");
  say("widget_control, c, get_value=v & print, v, format='(5a)'");
  EXPECT_EQ(say("widget_control, c, get_value=v & print, v, format='(5a)'"), "tuvwx\n");
  EXPECT_EQ(number("print, widget_info(c, /combobox_number)"), 5);
  say("widget_control, c, combobox_deleteitem=-1");
  say("widget_control, c, combobox_deleteitem=1");
  say("widget_control, c, combobox_deleteitem=9");
  EXPECT_EQ(say("widget_control, c, get_value=v & print, v, format='(5a)'"), "tvw\n");
  say("widget_control, c, set_combobox_select=2");
  EXPECT_EQ(say("print, widget_info(c, /combobox_gettext)"), "w\n");
  // Realized, the staged selection shows.
  say("widget_control, b, /realize");
  EXPECT_EQ(ws::current_item(var("c")->top_window), 2);
  EXPECT_EQ(say("print, widget_info(c, /combobox_gettext)"), "w\n");
  EXPECT_EQ(number("print, widget_info(c, /combobox_number)"), 3);
}

TEST_F(ItemSlots, DeletingTheOnlyStagedItemLeavesNoValue) {
  say("b = widget_base(/column) & c = widget_combobox(b, value=['only'])");
  say("widget_control, c, combobox_deleteitem=0");
  EXPECT_EQ(number("print, widget_info(c, /combobox_number)"), 0);
  EXPECT_EQ(say("print, '[' + widget_info(c, /combobox_gettext) + ']'"), "[]\n");
  say("widget_control, c, combobox_deleteitem=0");  // none left: nothing
  say("widget_control, c, combobox_additem='new'");
  EXPECT_EQ(say("print, widget_info(c, /combobox_number), widget_info(c, /combobox_gettext)"), "           1new\n");
}

TEST_F(ItemSlots, RealizedComboboxItems) {
  say("b = widget_base(/column) & c = widget_combobox(b) & widget_control, b, /realize");
  const ws::WindowId box = var("c")->top_window;
  EXPECT_EQ(number("print, widget_info(c, /combobox_number)"), 0);
  // The first item added is selected.
  say("widget_control, c, combobox_additem='first'");
  EXPECT_EQ(ws::current_item(box), 0);
  EXPECT_EQ(say("print, widget_info(c, /combobox_gettext)"), "first\n");
  say("widget_control, c, combobox_additem='zero', combobox_index=0");
  say("widget_control, c, combobox_additem='wide item', combobox_index=-1");
  say("widget_control, c, combobox_additem='never', combobox_index=7");
  EXPECT_EQ(ws::control_items(box), (std::vector<std::string>{"zero", "first", "wide item"}));
  EXPECT_EQ(ws::current_item(box), 1);  // still "first"
  // The open list is as wide as the widest item (8 pixels a character) + 4.
  EXPECT_EQ(var("c")->native.list.text_extent, 9 * 8 + 4);
  say("widget_control, c, combobox_deleteitem=0");
  EXPECT_EQ(ws::control_items(box), (std::vector<std::string>{"first", "wide item"}));
  EXPECT_EQ(ws::current_item(box), 0);
  say("widget_control, c, combobox_deleteitem=-1");
  EXPECT_EQ(number("print, widget_info(c, /combobox_number)"), 1);
  EXPECT_EQ(var("c")->native.list.text_extent, 5 * 8 + 4);
}

TEST_F(ItemSlots, AComboboxSelectionTheProgramMakesIsNotReported) {
  say("b = widget_base(/column) & c = widget_combobox(b, value=['u','v','w']) & widget_control, b, /realize");
  const ws::WindowId box = var("c")->top_window;
  JIX_WinNotifyEnabled = 1;
  say("widget_control, c, set_combobox_select=2");
  say("widget_control, c, set_combobox_select=7");  // out of range: nothing
  EXPECT_EQ(ws::current_item(box), 2);
  ws::Message m = message(ws::MsgKind::kSelChange);
  m.index = 2;
  send(box, m);  // the user picks the same item
  EXPECT_TRUE(queued(var("b")).empty());
  m.index = 1;
  send(box, m);
  EXPECT_EQ(jixtest::taken_events(run), (std::vector<std::string>{"WIDGET_COMBOBOX 1 v"}));
}

TEST_F(ItemSlots, ASliderRangeChangeClampsTheValueAndMovesItsLabel) {
  // Fixed metrics: 8 pixels a character.
  say("b = widget_base(/column) & h = widget_slider(b, minimum=0, maximum=100, value=25) & "
      "v = widget_slider(b, minimum=0, maximum=100, value=25, /vertical) & widget_control, b, /realize");
  WIDGET_REC *h = var("h");
  const ws::WindowId label = JIX_WinPropGetValueWindow(h->top_window);
  say("widget_control, h, set_slider_min=50");
  EXPECT_EQ(say("widget_control, h, get_value=x & print, x, widget_info(h, /slider_min_max)"),
            "          50          50         100\n");
  EXPECT_EQ(ws::control_text(label), "50");
  say("widget_control, h, set_slider_min=-1000");
  hl::WindowFacts f;
  ASSERT_TRUE(hl::window_facts(label, &f));
  EXPECT_EQ(f.width, 5 * 8);  // "-1000"
  EXPECT_EQ(f.x, static_cast<int>(h->x + (h->width - 40) / 2.0));
  ws::ScrollInfo s;
  ASSERT_TRUE(ws::scroll_info(h->top_window, ws::ScrollBar::kHorizontal, &s));
  EXPECT_EQ(s.pos, 9546);  // 1050 of 1100, rounded up
  // A vertical slider gives its limits in order.
  say("widget_control, v, set_slider_max=10");
  EXPECT_EQ(say("widget_control, v, get_value=x & print, x, widget_info(v, /slider_min_max)"),
            "          10           0          10\n");
  say("widget_control, v, set_slider_min=-10, set_slider_max=40");
  EXPECT_EQ(say("print, widget_info(v, /slider_min_max)"), "         -10          40\n");
  ASSERT_TRUE(ws::scroll_info(var("v")->top_window, ws::ScrollBar::kVertical, &s));
  EXPECT_EQ(s.pos, 6000);  // 10 of -10..40, the top being 40
}

TEST_F(ItemSlots, NullWidgetsAnswerNeutrally) {
  int count = 7, a = 5, b = 5;
  EXPECT_EQ(JIX_WSI_GetListSelect(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(JIX_WSI_GetDroplistSelect(nullptr), -1);
  EXPECT_EQ(JIX_WSI_GetDroplistNumber(nullptr), -1);
  EXPECT_EQ(JIX_WSI_GetComboboxNumber(nullptr), -1);
  EXPECT_EQ(JIX_WSI_GetListTop(nullptr), 0);
  EXPECT_EQ(JIX_WSI_TextXYToOffset(nullptr, 0, 0), -1);
  JIX_WSI_TextOffsetToXY(nullptr, 0, &a, &b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(JIX_WinTextBuffer(ws::kNoWindow), nullptr);
}

}  // namespace
