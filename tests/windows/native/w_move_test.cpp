// Re-placement arithmetic: the table's label and cell grids with and without
// headers, scroll bars and a frame; the scroll edge of a grown view; and a
// realized scrolling base whose view grows past its virtual area.
#include <gtest/gtest.h>

#include <string>

#include "windows/native/w_move.hpp"
#include "windows/table/wid_w_grid.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace ws = jix::winsys;

namespace {

// The window system and the toolkit are chosen once in a process: these
// suites run in processes of their own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(TableLayout);
JIX_TEST_SUITE_IN_OWN_PROCESS(ScrollEdge);
JIX_TEST_SUITE_IN_OWN_PROCESS(Move);

bool same(const ws::Rect &a, const ws::Rect &b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(TableLayout, GridsLieBesideTheLabelsThatAreShown) {
  struct Case {
    const char *what;
    bool no_rows, no_columns, hbar, vbar, framed;
    ws::Rect column_labels, row_labels, cells;
  };
  // A table of 300 × 200 with labels 20 high and 60 wide, bars 16, border 1.
  const Case cases[] = {
      {"both labels", false, false, false, false, false, {59, 0, 241, 20}, {0, 19, 60, 181}, {60, 20, 238, 178}},
      {"bars", false, false, true, true, false, {59, 0, 224, 20}, {0, 19, 60, 165}, {60, 20, 238, 178}},
      {"no column headers", false, true, false, false, false, {}, {0, -1, 60, 201}, {60, 0, 238, 200}},
      {"no row headers", true, false, false, false, false, {-1, 0, 301, 20}, {}, {0, 20, 300, 178}},
      {"neither", true, true, false, false, false, {}, {}, {0, 0, 300, 200}},
      {"framed", false, false, false, false, true, {59, 0, 241, 20}, {0, 19, 60, 181}, {60, 20, 236, 176}},
  };
  for (const Case &c : cases) {
    jix::TableLayoutInput in;
    in.width = 300;
    in.height = 200;
    in.label_row_height = 20;
    in.label_column_width = 60;
    in.no_row_headers = c.no_rows;
    in.no_column_headers = c.no_columns;
    in.horizontal_bar = c.hbar;
    in.vertical_bar = c.vbar;
    in.framed = c.framed;
    const jix::TableLayoutRects r = jix::table_layout(in);
    EXPECT_TRUE(same(r.column_labels, c.column_labels)) << c.what;
    EXPECT_TRUE(same(r.row_labels, c.row_labels)) << c.what;
    EXPECT_TRUE(same(r.cells, c.cells)) << c.what;
  }
}

TEST(ScrollEdge, AViewGrownPastTheContentsEndPullsItBack) {
  struct Case {
    int visible, edge, content, expected;
  };
  const Case cases[] = {
      {500, 0, 400, 0},        // wider than the content: at the view's start
      {300, -100, 400, -100},  // the view ends at the content's end: stays
      {300, -50, 400, -50},    // still inside: stays
      {200, -150, 400, -150}, {350, -100, 400, -50},
  };
  for (const Case &c : cases)
    EXPECT_EQ(jix::scroll_edge(0, c.visible, c.edge, c.content), c.expected)
        << c.visible << " " << c.edge << " " << c.content;
}

class Move : public jixtest::WidgetWindowTest {};

TEST_F(Move, AScrollingBaseGrownWiderThanItsAreaScrollsBackToItsStart) {
  run("b = widget_base(/scroll, x_scroll_size=300, y_scroll_size=200, xsize=400, ysize=300) & "
      "l = widget_label(b, value='x') & widget_control, b, /realize");
  WIDGET_REC *b = var("b");
  // A view of 300 of the 400 pixels.
  b->width = 300;
  JIX_WinMoveBase(b);
  // Scrolled 100 to the right, as the bar's thumb does it.
  ws::Message scroll = message(ws::MsgKind::kScroll);
  scroll.code = ws::kSbThumbTrack;
  scroll.x = 100;
  send(b->top_window, scroll);
  ws::ScrollInfo h;
  ASSERT_TRUE(ws::scroll_info(b->top_window, ws::ScrollBar::kHorizontal, &h));
  ASSERT_EQ(h.pos, 100);
  // The vertical bar takes its extent of the 300.
  EXPECT_EQ(h.page, 300 - ws::style_metric(ws::StyleMetric::kScrollBarExtent));
  const auto label_x = [&] {
    int x = 0, y = 0, bx = 0, by = 0;
    ws::client_origin(var("l")->top_window, &x, &y);
    ws::client_origin(b->top_window, &bx, &by);
    return x - bx;
  };
  EXPECT_EQ(label_x(), var("l")->x - 100);
  b->width = 500;
  JIX_WinMoveBase(b);
  ASSERT_TRUE(ws::scroll_info(b->top_window, ws::ScrollBar::kHorizontal, &h));
  EXPECT_EQ(h.pos, 0);
  EXPECT_EQ(h.max, 399);
  EXPECT_EQ(label_x(), var("l")->x);
  // The record keeps its sizes through the move.
  EXPECT_EQ(b->width, 500);
  EXPECT_EQ(b->xsize, 400);
}

TEST_F(Move, RealizedControlsTakeTheirNewPlaceOnRelayout) {
  run("b = widget_base(/column) & t = widget_text(b) & l = widget_list(b, scr_xsize=120, scr_ysize=60) & "
      "widget_control, b, /realize & widget_control, t, scr_xsize=210");
  int w = 0, h = 0;
  ASSERT_TRUE(ws::client_size(var("t")->top_window, &w, &h));
  EXPECT_EQ(w, 210);
  int x = 0, y = 0, bx = 0, by = 0;
  ASSERT_TRUE(ws::client_origin(var("l")->top_window, &x, &y));
  ASSERT_TRUE(ws::client_origin(var("b")->top_window, &bx, &by));
  EXPECT_EQ(y - by, var("l")->y);
  EXPECT_EQ(x - bx, var("l")->x);
}

TEST_F(Move, ARealizedTableLaysOutItsLabelsAsShownWithTheSizesSetForThem) {
  struct Case {
    const char *flags;
    int row_label_width, column_label_height;
  };
  // Label sizes set after realization reach the grid through the layout;
  // labels that are not shown take no room.
  const Case cases[] = {
      {"", 90, 30},
      {", /no_row_headers", 0, 30},
      {", /no_column_headers", 90, 0},
      {", /no_row_headers, /no_column_headers", 0, 0},
  };
  for (const Case &c : cases) {
    run((std::string("b = widget_base() & t = widget_table(b, xsize=3, ysize=40, scr_xsize=300, scr_ysize=200, "
                     "/scroll") +
         c.flags +
         ") & widget_control, b, /realize & widget_control, t, column_widths=90, "
         "use_table_select=[-1, 0, -1, 0] & widget_control, t, row_heights=30, "
         "use_table_select=[0, -1, 0, -1]")
            .c_str());
    WIDGET_REC *t = var("t");
    jix::Grid *g = JIX_WinTableGrid(t);
    ASSERT_NE(g, nullptr) << c.flags;
    EXPECT_EQ(g->row_label_width(), c.row_label_width) << c.flags;
    EXPECT_EQ(g->column_label_height(), c.column_label_height) << c.flags;
    // The container keeps the table's screen size.
    int w = 0, h = 0;
    ASSERT_TRUE(ws::client_size(t->top_window, &w, &h));
    EXPECT_EQ(w, 300) << c.flags;
    EXPECT_EQ(h, 200) << c.flags;
    run("widget_control, b, /destroy");
  }
}

}  // namespace
