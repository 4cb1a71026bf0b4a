// A realized property sheet on the headless window system, beyond its rows:
// its editors and their popups following a change of the sheet's
// sensitivity, the sheet's font in its editors and popups, a column scrolled
// to the front, the frame and corner it paints itself, and the sample
// lists' scroll bar and press-drag-release choice.
#include <string>
#include <vector>

#include "export/jix_unwind.hpp"
#include "support/own_process.hpp"
#include "widgets/wid_propsheet.hpp"
#include "windows/headless/headless.hpp"
#include "windows/native/w_geometry.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/propsheet/w_propsheet_editor.hpp"
#include "windows/propsheet/w_propsheet_fixture.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"

// The window system is chosen once in a process: the suite runs in a
// process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetNative);

namespace {

namespace ws = jix::winsys;
namespace hl = jix::winsys::headless;
namespace ps = jix::propsheet;

class PropSheetNative : public jixtest::PropSheetRealizedTest {
 protected:
  static ps::PropertyEditor *editor(int64_t column, int64_t shown) {
    PROPERTY_INFO *row = at(column, shown);
    return row ? ps::PropertyEditorFromWindow(static_cast<ws::WindowId>(row->editor)) : nullptr;
  }
  static void pump() {
    while (ws::pump_messages()) {
    }
    ws::raise_pending();
  }
  // Opens the text popup of the cell (its text holds a line feed).
  static ps::PropertyEditor *open_text_popup(int64_t column, int64_t shown) {
    PROPERTY_INFO *row = at(column, shown);
    PropertyInfoSetString(row, "one\ntwo");
    ps::PropertyEditor *e = editor(column, shown);
    if (!e) return nullptr;
    e->show_value();
    SetCellState(sheet(), row, CELL_CURRENT);
    e->place(nullptr);
    ws::Message m;
    m.button = ws::kButtonLeft;
    m.x = m.y = 2;
    m.kind = ws::MsgKind::kButtonDown;
    hl::post(e->control(ps::kCtlDropButton), m);
    m.kind = ws::MsgKind::kButtonUp;
    hl::post(e->control(ps::kCtlDropButton), m);
    pump();
    return e;
  }
  // Whether every editor of the sheet takes input (its edit field for the
  // text editor).
  static std::vector<bool> editors_enabled() {
    std::vector<bool> out;
    for (int64_t c = 0; c < 2; ++c)
      for (int64_t r = 0; at(c, r); ++r) {
        ps::PropertyEditor *e = editor(c, r);
        out.push_back(e && ws::window_enabled(e->control(ps::kCtlEdit)));
      }
    return out;
  }
  static std::uint32_t pixel(ws::WindowId window, int x, int y) {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!hl::presented_image(window, &pixels, &w, &h) || x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }
};

// ---- Sensitivity ----------------------------------------------------------

TEST_F(PropSheetNative, EditorsFollowTheSheetsSensitivityHoweverItChanges) {
  const std::vector<bool> all_on(12, true), all_off(12, false);
  struct Case {
    const char *keywords, *off, *on;
  };
  const Case cases[] = {
      {"", "widget_control, s, sensitive=0", "widget_control, s, sensitive=1"},
      {"", "widget_control, b, sensitive=0", "widget_control, b, sensitive=1"},
      {", sensitive=0", "", "widget_control, s, sensitive=1"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.keywords) + " / " + k.off);
    make(k.keywords);
    if (*k.off) run(k.off);
    EXPECT_EQ(editors_enabled(), all_off);
    EXPECT_FALSE(ws::window_enabled(sheet()->top_window) && ws::window_enabled(var("b")->top_window));
    run(k.on);
    EXPECT_EQ(editors_enabled(), all_on);
    run("widget_control, s, /destroy");
  }
}

TEST_F(PropSheetNative, AnOpenPopupTakesNoInputWhileTheSheetIsInsensitive) {
  make("");
  ps::PropertyEditor *e = open_text_popup(0, 1);
  ASSERT_NE(e, nullptr);
  const ws::WindowId popup = e->popup();
  ASSERT_NE(popup, 0u);
  run("widget_control, s, sensitive=0");
  EXPECT_FALSE(ws::window_enabled(popup));
  EXPECT_FALSE(ws::window_enabled(e->control(ps::kCtlEdit)));
  run("widget_control, s, sensitive=1");
  EXPECT_TRUE(ws::window_enabled(popup));
  EXPECT_TRUE(ws::window_enabled(e->control(ps::kCtlEdit)));
}

TEST_F(PropSheetNative, ARefreshWhileInsensitiveLeavesTheNewEditorsDisabled) {
  make("");
  run("widget_control, s, sensitive=0 & widget_control, s, set_value=[d, c]");
  EXPECT_EQ(editors_enabled(), std::vector<bool>(12, false));
}

// ---- Fonts ------------------------------------------------------------------

TEST_F(PropSheetNative, EditorsAndTheirPopupsUseTheSheetsFont) {
  // Without FONT the sheet has the toolkit's default, and so have its
  // editors: none of their own.
  for (const char *keywords : {", font='DejaVu Sans*bold*20'", ""}) {
    SCOPED_TRACE(keywords);
    make(keywords);
    ws::FontSpec want;
    const bool named = ps::PropSheetFontSpec(sheet()->font, &want);
    EXPECT_EQ(named, *keywords != 0);
    const auto same = [&](ws::WindowId w) {
      ws::FontSpec f;
      if (!ws::window_font(w, &f)) return !named;
      return named && f.face == want.face && f.height == want.height && f.weight == want.weight;
    };
    EXPECT_TRUE(same(sheet()->top_window));
    for (int64_t c = 0; c < 2; ++c)
      for (int64_t r = 0; at(c, r); ++r) {
        ps::PropertyEditor *e = editor(c, r);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(same(e->window())) << c << "," << r;
        EXPECT_TRUE(same(e->main_control())) << c << "," << r;
      }
    ps::PropertyEditor *e = open_text_popup(1, 2);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->popup(), 0u);
    EXPECT_TRUE(same(e->popup()));
    EXPECT_TRUE(same(e->popup_control(ps::kCtlEdit)));
    run("widget_control, s, /destroy");
  }
}

TEST_F(PropSheetNative, TheFontOfANamedFaceReachesTheEditorsAsNamed) {
  make(", font='DejaVu Sans*bold*20'");
  ws::FontSpec f;
  ASSERT_TRUE(ws::window_font(editor(0, 0)->main_control(), &f));
  EXPECT_EQ(f.face.find("DejaVu Sans"), 0u) << f.face;
  EXPECT_EQ(f.weight, 700);
}

// ---- Columns ------------------------------------------------------------------

TEST_F(PropSheetNative, ScrollingToAColumnMakesItTheFirstAsFarAsTheColumnsGo) {
  run("e = obj_new('psw_text', 6) & f = obj_new('psw_text', 6) & g = obj_new('psw_text', 6)");
  make("", "[c, d, e, f, g]");
  jix::Grid &grid = *native()->grid;
  ASSERT_EQ(grid.columns(), 5);
  int w = 0, h = 0;
  ws::client_size(native()->grid_window, &w, &h);
  const int area = w - grid.row_label_width(), cw = grid.column_width(0);
  ASSERT_GT(cw, 0);
  const int64_t fit = area / cw, last_first = 5 - fit;
  ASSERT_GE(fit, 1);
  ASSERT_LT(fit, 4) << "the sheet must scroll";
  struct Case {
    int64_t to, first;
  };
  for (const Case k : {Case{1, 1}, Case{last_first, last_first}, Case{4, last_first}, Case{0, 0}}) {
    GridScrollToColumn(grid, k.to);
    EXPECT_EQ(grid.first_visible_column(), k.first) << k.to;
    // As the grid's scroll notification has the sheet do.
    PropSheetShowEditors(sheet());
    // The editors of the columns left of it are hidden, the first shown is placed.
    for (int64_t c = 0; c <= k.first; ++c)
      EXPECT_EQ(ws::is_visible(editor(c, 0)->window()), c == k.first) << k.to << ": " << c;
  }
  // A relayout keeps a column scrolled to the front.
  GridScrollToColumn(grid, 1);
  PropSheetRelayout(native()->sheet);
  EXPECT_EQ(grid.first_visible_column(), 1);
}

// ---- Frame and corner ------------------------------------------------------------

TEST_F(PropSheetNative, TheSheetPaintsItsFrameAndCornerAndTheGridViewNeither) {
  const std::uint32_t face = JIX_WinGetSysColor(COLOR_BTNFACE), black = JIX_WinGetSysColor(COLOR_WINDOWFRAME);
  struct Case {
    const char *keywords;
    int border;                       // the window's own border
    std::vector<std::uint32_t> edge;  // pixels (i, i) from the top left corner inwards
  };
  const Case cases[] = {
      {", frame=3", 1, {black, black, black, face}},
      {", /sunken_frame", 2, {JIX_WinGetSysColor(COLOR_BTNSHADOW), JIX_WinGetSysColor(COLOR_3DDKSHADOW), face}},
      {"", 0, {face}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.keywords);
    make(k.keywords);
    pump();
    ps::SheetNative *n = native();
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->grid->frame_shown());
    const ws::WindowId window = sheet()->top_window;
    int w = 0, h = 0;
    ws::client_size(window, &w, &h);
    for (size_t i = 0; i < k.edge.size(); ++i) {
      EXPECT_EQ(pixel(window, static_cast<int>(i), static_cast<int>(i)), k.edge[i]) << i;
      if (k.border == 1 && i + 1 < k.edge.size()) {  // a FRAME is the same all round
        EXPECT_EQ(pixel(window, w - 1 - static_cast<int>(i), h - 1 - static_cast<int>(i)), k.edge[i]) << i;
      }
    }
    if (k.border == 2) {
      EXPECT_EQ(pixel(window, w - 1, h - 1), JIX_WinGetSysColor(COLOR_BTNHIGHLIGHT));
      EXPECT_EQ(pixel(window, w - 2, h - 2), JIX_WinGetSysColor(COLOR_3DLIGHT));
    }
    // The grid's window lies inside the border and the panes' inset; the
    // corner between its labels shows the button face.
    const int a = ps::PropSheetFrameKind(sheet()) == ps::kFramePlain
                      ? sheet()->frame - JIX_WinGetSystemMetrics(SM_CXBORDER)
                      : 0;
    int gx = 0, gy = 0, sx = 0, sy = 0;
    ws::client_origin(n->grid_window, &gx, &gy);
    ws::client_origin(window, &sx, &sy);
    EXPECT_EQ(gx - sx, k.border + a);
    EXPECT_EQ(gy - sy, k.border + a);
    EXPECT_EQ(pixel(n->grid_window, 1, 1), face);
    EXPECT_EQ(pixel(n->grid_window, n->grid->row_label_width() - 1, n->grid->column_label_height() - 1), face);
    run("widget_control, s, /destroy");
  }
}

// Without components the grid shows no labels or cells: the whole of its
// window is the button face; given components it shows them again, and
// emptied by a refused value it is plain again.
TEST_F(PropSheetNative, ASheetWithoutComponentsIsAPlainButtonFaceArea) {
  const std::uint32_t face = JIX_WinGetSysColor(COLOR_BTNFACE);
  const auto plain = [&] {
    ps::SheetNative *n = native();
    if (!n) return false;
    ws::Message m;
    m.kind = ws::MsgKind::kPaint;
    send(n->grid_window, m);
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    if (!hl::presented_image(n->grid_window, &pixels, &w, &h) || w <= 0 || h <= 0) return false;
    for (std::uint32_t p : pixels)
      if (p != face) return false;
    return !n->grid->cells_shown();
  };
  run("s = widget_propertysheet(b, scr_xsize=300, scr_ysize=200) & widget_control, b, /realize");
  pump();
  EXPECT_EQ(native()->grid->columns(), 0);
  EXPECT_TRUE(plain());
  run("widget_control, s, set_value=[c, d]");
  pump();
  EXPECT_TRUE(native()->grid->cells_shown());
  EXPECT_EQ(native()->grid->columns(), 2);
  EXPECT_EQ(code_of("o = obj_new('psw_other') & widget_control, s, set_value=[c, o]"), -727);
  pump();
  EXPECT_TRUE(plain());
  run("obj_destroy, o");
}

TEST_F(PropSheetNative, TheDividerCountsInsideTheBorder) {
  make(", /sunken_frame");
  const int nw = ps::PropSheetNameWidth(sheet());
  ws::Message m;
  m.kind = ws::MsgKind::kButtonDown;
  m.button = ws::kButtonLeft;
  m.x = nw + 2;  // the divider, two pixels of border to its left
  m.y = 4;
  send(sheet()->top_window, m);
  EXPECT_TRUE(native()->divider_drag);
  m.kind = ws::MsgKind::kMouseMove;
  m.x = 82;
  m.key_state = ws::kStateLeft;
  send(sheet()->top_window, m);
  EXPECT_EQ(ps::PropSheetNameWidth(sheet()), 80);
  m.kind = ws::MsgKind::kButtonUp;
  send(sheet()->top_window, m);
  EXPECT_FALSE(native()->divider_drag);
  ws::raise_pending();
}

}  // namespace
