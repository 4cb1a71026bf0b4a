// A table's selection set by the program on Qt: making the selection's
// first cell current (to scroll it into view) is the program's move, not a
// click, so the selection stays as given; SET_TABLE_VIEW leaves it alone.
#include <gtest/gtest.h>

#include <string>

#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtTableSelect);

class QtTableSelect : public jixtest::QtOffscreenTest {};

TEST_F(QtTableSelect, TheSelectionSetByTheProgramStaysAsGiven) {
  ASSERT_EQ(code_of("b = widget_base() & t = widget_table(b, value=findgen(6, 40), scr_xsize=260, scr_ysize=160) & "
                    "widget_control, b, /realize"),
            0);
  struct Case {
    const char *select, *expected;
  };
  const Case cases[] = {
      {"[1, 1, 2, 2]", "1 1 2 2"},      // inside the first view
      {"[4, 30, 5, 33]", "4 30 5 33"},  // scrolled to, columns and rows away
      {"[0, 0, 0, 0]", "0 0 0 0"},      // back to the corner
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.select);
    ASSERT_EQ(code_of((std::string("widget_control, t, set_table_select=") + c.select).c_str()), 0);
    EXPECT_EQ(run("print, strjoin(strtrim(widget_info(t, /table_select), 2), ' ')"), std::string(c.expected) + "\n");
  }
  ASSERT_EQ(code_of("widget_control, t, set_table_select=[2, 3, 3, 4] & widget_control, t, set_table_view=[1, 10]"),
            0);
  EXPECT_EQ(run("print, strjoin(strtrim(widget_info(t, /table_select), 2), ' ')"), "2 3 3 4\n");
}

}  // namespace
