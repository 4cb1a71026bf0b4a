// A realized property sheet on Qt's offscreen platform: the grid component
// with the component labels as its column header and the property names as
// its row header, clicks (QTest) on a cell's editor that make it current
// with one select event, begin editing and return, right clicks with and
// without CONTEXT_EVENTS, and a painting error that waits at the layer's
// catch point until the program's CATCH sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>

#include <string>
#include <vector>

#include "windows/qt/qt_backend.hpp"
#include "windows/qt/qt_font.hpp"
#include "windows/qt/w_grid.hpp"
#include "windows/native/w_geometry.hpp"
#include "windows/gui/w_metrics.hpp"
#include "windows/propsheet/w_propsheet_editor.hpp"
#include "windows/propsheet/w_propsheet_layout.hpp"
#include "windows/propsheet/w_propsheet_fixture.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtPropSheet);

namespace ws = jix::winsys;
namespace ps = jix::propsheet;

const char *const kCatchPaint = R"(
pro psq_catch_paint, b
  catch, err
  if err ne 0 then begin
    catch, /cancel
    print, 'caught: ' + !error_state.msg
    return
  endif
  for i = 0, 50 do ev = widget_event(b, /nowait)
  print, 'nothing caught'
end
)";

class QtPropSheet : public jixtest::QtOffscreenTest {
 protected:
  void SetUp() override {
    QtOffscreenTest::SetUp();
    if (IsSkipped()) return;
    run("help, /enable_test_sysrtns, /undocumented");
    jixtest::compile_text_once(jixtest::kPropSheetTextClass);
    jixtest::compile_text_once(kCatchPaint);
    run("c = obj_new('psw_text', 6) & d = obj_new('psw_text', 6)");
  }
  void make(const std::string &keywords) {
    run(("b = widget_base() & s = widget_propertysheet(b, value=[c, d], scr_xsize=320, scr_ysize=220" + keywords +
         ") & widget_control, b, /realize")
            .c_str());
    QApplication::processEvents();
  }
  static WIDGET_REC *sheet() { return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, s"))); }
  static ps::SheetNative *native() { return ps::PropSheetNative(sheet()); }
  static QTableView *view() {
    auto *g = dynamic_cast<jix::QtGrid *>(native()->grid.get());
    return g ? g->view() : nullptr;
  }
  static PROPERTY_INFO *at(int64_t column, int64_t shown) {
    return PropSheetCacheGetProperty(sheet()->area.propsheet.components, column, shown, 1);
  }
  // A click where the user would click: the innermost widget at the centre
  // of the cell's editor.
  static void click(int64_t column, int64_t row, Qt::MouseButton button = Qt::LeftButton) {
    QWidget *editor = ws::qt_widget(static_cast<ws::WindowId>(at(column, row)->editor));
    ASSERT_NE(editor, nullptr);
    const QPoint middle = editor->rect().center();
    QWidget *target = editor->childAt(middle);
    if (!target) target = editor;
    QTest::mouseClick(target, button, Qt::NoModifier, target->mapFrom(editor, middle));
    QApplication::processEvents();
  }
  // A sheet s over e and f, objects with a property of every type, in a
  // base b whose window is the active one; that window, or null.
  QWidget *every_type_sheet() {
    jixtest::compile_text_once(jixtest::kPropSheetEveryTypeClass);
    run("e = obj_new('psf_every') & f = obj_new('psf_every')");
    run("b = widget_base() & s = widget_propertysheet(b, value=[e, f], scr_xsize=360, scr_ysize=300, /editable) & "
        "widget_control, b, /realize");
    QApplication::processEvents();
    QWidget *top = ws::qt_widget(sheet()->parent->top_window);
    if (!top) return nullptr;
    top->activateWindow();
    return QTest::qWaitForWindowActive(top) ? top : nullptr;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const WIDGET_EVENT_NODE *e = sheet()->top->ev_head; e; e = e->next) {
      const char *name = jix::widget_event_struct_name(e, e->widget->type);
      out.push_back(name ? name : "?");
    }
    return out;
  }
};

TEST_F(QtPropSheet, HeadersOfTheGridComponentShowComponentsAndNames) {
  make("");
  QTableView *v = view();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->model()->columnCount(), 2);
  EXPECT_EQ(v->model()->rowCount(), 6);
  EXPECT_EQ(v->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Component 2"));
  EXPECT_EQ(v->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("Property 4"));
  EXPECT_EQ(v->verticalHeader()->width(), ps::PropSheetNameWidth(sheet()));
  EXPECT_EQ(v->horizontalHeader()->height(), sheet()->area.propsheet.row_height);
  // Each editor lies on its cell.
  jix::GridCell cell;
  cell.column = 1;
  cell.row = 2;
  ASSERT_TRUE(GridGetCell(*native()->grid, &cell));
  QWidget *editor = ws::qt_widget(static_cast<ws::WindowId>(at(1, 2)->editor));
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->x(), cell.left);
  EXPECT_EQ(editor->y(), cell.top);
}

TEST_F(QtPropSheet, ClicksOnAnEditorMakeCurrentThenEditThenReturn) {
  make(", /editable");
  click(1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  EXPECT_EQ(names(), std::vector<std::string>{"WIDGET_PROPSHEET_SELECT"});
  click(1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_EDITING);
  click(1, 2);
  EXPECT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  EXPECT_EQ(names().size(), 1u);
}

// A sheet destroyed while a cell of any type edits, its editor holding the
// focus: the focus passes among the editor's controls as they go, and none
// of them reaches the editor gone before them.
TEST_F(QtPropSheet, DestroyedWhileACellOfAnyTypeEditsWithTheFocus) {
  // Every row but the colour's, which calls the picker.
  for (int64_t row : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10}) {
    SCOPED_TRACE(row);
    QWidget *top = every_type_sheet();
    ASSERT_NE(top, nullptr);
    click(0, row);
    click(0, row);
    QApplication::processEvents();
    run("widget_control, b, /destroy");
    QApplication::processEvents();
    run("ev = widget_event(/nowait) & obj_destroy, [e, f]");
  }
}

// A sample list (line styles, symbols, thicknesses) opened by editing
// takes the keys: its popup becomes the active window, Down and Enter pick
// the next sample with one change event.
TEST_F(QtPropSheet, SampleListsTakeTheKeysOfTheUser) {
  struct Case {
    int64_t row;
    const char *identifier;
    double picked;
  };
  const Case cases[] = {{5, "STYLE", 1}, {6, "SYM", 1}, {7, "THICK", 2}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.identifier);
    QWidget *top = every_type_sheet();
    ASSERT_NE(top, nullptr);
    click(0, k.row);
    click(0, k.row);
    ASSERT_EQ(at(0, k.row)->cell_state, CELL_EDITING);
    QWidget *popup = QApplication::activeWindow();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup, top) << "the list's popup must be the active window";
    QWidget *keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->window(), popup);
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(names().back(), "WIDGET_PROPSHEET_CHANGE");
    EXPECT_EQ(number(std::string("print, widget_info(s, component=e, property_value='") + k.identifier + "')"),
              k.picked);
    run("widget_control, b, /destroy & ev = widget_event(/nowait) & obj_destroy, [e, f]");
  }
}

// A click on a pattern of the fill popup stores it, the press and the
// release coming apart as a desktop's server sends them: the press, which
// gives the pattern the focus, must not end the edit before the release
// arrives. The pattern shown already (0) ends the edit without a change
// event.
TEST_F(QtPropSheet, AClickOnAFillPatternStoresIt) {
  struct Case {
    int64_t column;
    int pattern;
    bool changed;
  };
  for (const Case &k : {Case{0, 7, true}, Case{1, 11, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(k.pattern);
    QWidget *top = every_type_sheet();
    ASSERT_NE(top, nullptr);
    click(k.column, 9);
    click(k.column, 9);
    ASSERT_EQ(at(k.column, 9)->cell_state, CELL_EDITING);
    QWidget *popup = QApplication::activeWindow();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup, top);
    const QPoint centre(4 + 36 * (k.pattern % 3) + 16, 4 + 36 * (k.pattern / 3) + 16);
    QPointer<QWidget> pattern = popup->childAt(centre);
    ASSERT_NE(pattern, nullptr);
    QTest::mousePress(pattern, Qt::LeftButton, Qt::NoModifier, pattern->mapFrom(popup, centre));
    QApplication::processEvents();
    ASSERT_FALSE(pattern.isNull()) << "the press ended the edit";
    EXPECT_EQ(QApplication::activeWindow(), popup);
    QTest::mouseRelease(pattern, Qt::LeftButton, Qt::NoModifier, pattern->mapFrom(popup, centre));
    QApplication::processEvents();
    EXPECT_EQ(names().back(), k.changed ? "WIDGET_PROPSHEET_CHANGE" : "WIDGET_PROPSHEET_SELECT");
    const char *object = k.column == 0 ? "e" : "f";
    EXPECT_EQ(number(std::string("print, widget_info(s, component=") + object + ", property_value='FILL')"),
              k.pattern);
    EXPECT_NE(at(k.column, 9)->cell_state, CELL_EDITING);
    run("widget_control, b, /destroy & ev = widget_event(/nowait) & obj_destroy, [e, f]");
  }
}

// A plain window of the layer inside a popup tool window, given the focus,
// makes the popup the active window, as its controls do: showing a tool
// window does not activate it on a desktop's X server, and the keys of the
// sheet's sample lists would go to the window below.
TEST_F(QtPropSheet, AWindowInAPopupGivenTheFocusMakesThePopupActive) {
  run("b = widget_base(xsize=120, ysize=80) & widget_control, b, /realize");
  QApplication::processEvents();
  QWidget *top = ws::qt_widget(JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, b")))->top_window);
  ASSERT_NE(top, nullptr);
  const ws::WindowProc plain = [](ws::WindowId, const ws::Message &) -> long { return 1; };
  ws::CreateParams p;
  p.class_name = "JIX_TestPopupClass";
  p.role = ws::CreateParams::Role::kPopup;
  p.proc = plain;
  p.width = p.height = 60;
  const ws::WindowId popup = ws::create_window(p);
  ASSERT_NE(popup, ws::kNoWindow);
  ws::CreateParams c;
  c.class_name = "JIX_TestPlainClass";
  c.parent = popup;
  c.proc = plain;
  c.width = c.height = 20;
  const ws::WindowId inner = ws::create_window(c);
  ASSERT_NE(inner, ws::kNoWindow);
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  ws::set_focus(inner);
  EXPECT_TRUE(QTest::qWaitForWindowActive(ws::qt_widget(popup)));
  EXPECT_EQ(QApplication::focusWidget(), ws::qt_widget(inner));
  ws::destroy_window(popup);
}

TEST_F(QtPropSheet, ReadOnlyCellNeverEdits) {
  make(", editable=0");
  click(0, 0);
  click(0, 0);
  EXPECT_EQ(at(0, 0)->cell_state, CELL_CURRENT);
}

TEST_F(QtPropSheet, RightClickOnTheGridQueuesContextOnlyWithContextEvents) {
  for (const bool context : {false, true}) {
    make(context ? ", /context_events" : "");
    QWidget *viewport = view()->viewport();
    // Below the last row: the grid's own area.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, QPoint(5, viewport->height() - 3));
    QApplication::processEvents();
    EXPECT_EQ(names(), context ? std::vector<std::string>{"WIDGET_CONTEXT"} : std::vector<std::string>{});
    run("widget_control, b, /destroy");
  }
}

TEST_F(QtPropSheet, PaintingErrorWaitsAtTheCatchPointForTheProgramsCatch) {
  make("");
  ps::PropSheetFailNextPaint("painting failed on purpose");
  PropSheetRedrawParts(sheet(), ps::kRedrawTopHeader | ps::kRedrawSideHeader | ps::kRedrawGrid);
  const std::string out = run("psq_catch_paint, b");
  EXPECT_NE(out.find("caught: "), std::string::npos) << out;
  EXPECT_NE(out.find("painting failed on purpose"), std::string::npos) << out;
  // The sheet still works.
  click(0, 1);
  EXPECT_EQ(at(0, 1)->cell_state, CELL_CURRENT);
}

}  // namespace

namespace {

TEST_F(QtPropSheet, InsensitiveSheetDisablesItsEditorsAndGivesThemBack) {
  make("");
  QWidget *edit = ws::qt_widget(
      ps::PropertyEditorFromWindow(static_cast<ws::WindowId>(at(1, 2)->editor))->control(ps::kCtlEdit));
  ASSERT_NE(edit, nullptr);
  run("widget_control, s, sensitive=0");
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_TRUE(edit->testAttribute(Qt::WA_ForceDisabled));  // its own setting, not only its parent's
  run("widget_control, s, sensitive=1");
  EXPECT_TRUE(edit->isEnabled());
}

// The grid's own labels (the component labels above, the names at the
// side) are drawn in the sheet's font, and the header row is the sheet's
// row height in it.
TEST_F(QtPropSheet, TheGridsLabelsFollowTheSheetsFont) {
  make(", font='DejaVu Sans*bold*20'");
  ws::FontSpec spec;
  ASSERT_TRUE(ps::PropSheetFontSpec(sheet()->font, &spec));
  const QFont want = ws::qt_font(spec);
  QTableView *v = view();
  ASSERT_NE(v, nullptr);
  for (QHeaderView *h : {v->horizontalHeader(), v->verticalHeader()}) {
    EXPECT_EQ(h->font().family().toStdString(), want.family().toStdString());
    EXPECT_EQ(h->font().pixelSize(), want.pixelSize());
    EXPECT_TRUE(h->font().bold());
  }
  EXPECT_EQ(v->horizontalHeader()->height(), sheet()->area.propsheet.row_height);
  // The names' column is as wide as the widest name in that font needs.
  EXPECT_GE(ps::PropSheetNameWidth(sheet()), QFontMetrics(want).horizontalAdvance(QStringLiteral("Property 6")));
}

// Without components the grid window is a plain button-face area: no
// labels, cells or view base colour.
TEST_F(QtPropSheet, ASheetWithoutComponentsShowsOnlyTheButtonFace) {
  run("b = widget_base() & s = widget_propertysheet(b, scr_xsize=200, scr_ysize=120) & widget_control, b, /realize");
  QApplication::processEvents();
  ASSERT_NE(native(), nullptr);
  QWidget *grid = ws::qt_widget(native()->grid_window);
  ASSERT_NE(grid, nullptr);
  const QImage image = grid->grab().toImage();
  ASSERT_FALSE(image.isNull());
  const std::uint32_t bgr = JIX_WinGetSysColor(COLOR_BTNFACE);
  const QColor face(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  int other = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) other += QColor(image.pixel(x, y)).rgb() != face.rgb();
  EXPECT_EQ(other, 0) << image.width() << " x " << image.height();
  EXPECT_FALSE(view()->isVisible());
  run("widget_control, s, set_value=[c, d]");
  QApplication::processEvents();
  EXPECT_TRUE(view()->isVisible());
}

TEST_F(QtPropSheet, EditorsShowTheSheetsFontTheViewNoFrameAndColumnsScrollToTheFront) {
  run("e = obj_new('psw_text', 6) & f = obj_new('psw_text', 6)");
  run("b = widget_base() & s = widget_propertysheet(b, value=[c, d, e, f], scr_xsize=260, scr_ysize=220, "
      "font='DejaVu Sans*bold*20') & widget_control, b, /realize");
  QApplication::processEvents();
  ws::FontSpec spec;
  ASSERT_TRUE(ps::PropSheetFontSpec(sheet()->font, &spec));
  const QFont want = ws::qt_font(spec);
  QWidget *edit = ws::qt_widget(
      ps::PropertyEditorFromWindow(static_cast<ws::WindowId>(at(0, 0)->editor))->control(ps::kCtlEdit));
  ASSERT_NE(edit, nullptr);
  QWidget *inner = edit->findChild<QWidget *>();
  for (QWidget *w : {edit, inner}) {
    if (!w) continue;
    EXPECT_EQ(w->font().family(), want.family());
    EXPECT_EQ(w->font().pixelSize(), want.pixelSize());
    EXPECT_EQ(w->font().bold(), want.bold());
  }
  QTableView *v = view();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->frameShape(), QFrame::NoFrame);
  ASSERT_LT(v->columnAt(v->viewport()->width() - 1), 3) << "the columns must scroll";
  GridScrollToColumn(*native()->grid, 1);
  QApplication::processEvents();
  EXPECT_EQ(native()->grid->first_visible_column(), 1);
  EXPECT_EQ(v->columnAt(0), 1);
}

// The current component's label and the selected rows' names are drawn in
// the selection's colours, the other labels in the button face.
TEST_F(QtPropSheet, TheCurrentComponentAndSelectedRowsShowSelected) {
  make("");
  click(1, 2);
  ASSERT_EQ(at(1, 2)->cell_state, CELL_CURRENT);
  QApplication::processEvents();
  QTableView *v = view();
  ASSERT_NE(v, nullptr);
  ASSERT_GT(v->palette().color(QPalette::Highlight).blue() - v->palette().color(QPalette::Highlight).red(), 60);
  // How blue a label's face is, away from its text and edges.
  auto blueness = [](QHeaderView *h, int section) {
    const QImage image = h->viewport()->grab().toImage();
    const int along = h->sectionViewportPosition(section) + 3;
    const QColor c(h->orientation() == Qt::Horizontal ? image.pixel(along, h->height() / 2) : image.pixel(3, along));
    return c.blue() - c.red();
  };
  EXPECT_GT(blueness(v->horizontalHeader(), 1), 60) << "the current component";
  EXPECT_LT(std::abs(blueness(v->horizontalHeader(), 0)), 20);
  EXPECT_GT(blueness(v->verticalHeader(), 2), 60) << "the selected row";
  for (const int row : {0, 1, 3}) EXPECT_LT(std::abs(blueness(v->verticalHeader(), row)), 20) << row;
}

// A sheet over two components with more rows and columns than fit: the
// editors of the second column and of the last row are clipped to the
// grid's cells, so the vertical scroll bar shows and a click in its trough
// scrolls instead of selecting a property.
TEST_F(QtPropSheet, EditorsLeaveTheScrollBarsFree) {
  run("c = obj_new('psw_text', 12) & d = obj_new('psw_text', 12)");
  run("b = widget_base() & s = widget_propertysheet(b, value=[c, d], scr_xsize=250, scr_ysize=220) & "
      "widget_control, b, /realize");
  QApplication::processEvents();
  QTableView *v = view();
  ASSERT_NE(v, nullptr);
  QScrollBar *bar = v->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible()) << "twelve rows in 220 pixels need a vertical bar";
  QWidget *grid = ws::qt_widget(native()->grid_window);
  ASSERT_NE(grid, nullptr);
  const QRect cells(v->viewport()->mapTo(grid, QPoint(0, 0)), v->viewport()->size());
  // What shows of every editor lies within the cells.
  int shown = 0;
  for (int64_t column : {0, 1})
    for (int64_t row = 0; row < 12; ++row) {
      QWidget *editor = ws::qt_widget(static_cast<ws::WindowId>(at(column, row)->editor));
      ASSERT_NE(editor, nullptr);
      if (!editor->isVisible()) continue;
      ++shown;
      const QRegion visible = (editor->mask().isEmpty() ? QRegion(editor->rect()) : editor->mask() & editor->rect())
                                  .translated(editor->pos());
      EXPECT_TRUE((visible - QRegion(cells)).isEmpty()) << column << " " << row;
    }
  EXPECT_GT(shown, 4);
  // The widget under the trough below the bar's handle is the bar.
  QStyleOptionSlider o;
  o.initFrom(bar);
  o.subControls = QStyle::SC_All;
  o.orientation = Qt::Vertical;
  o.minimum = bar->minimum();
  o.maximum = bar->maximum();
  o.sliderPosition = o.sliderValue = bar->value();
  o.singleStep = bar->singleStep();
  o.pageStep = bar->pageStep();
  const QRect page = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarAddPage, bar);
  ASSERT_GT(page.height(), 2);
  const QPoint trough = bar->mapTo(grid, page.center());
  // The grid's picture there is the bar's own.
  EXPECT_EQ(QColor(grid->grab().toImage().pixel(trough)).name().toStdString(),
            QColor(bar->grab().toImage().pixel(page.center())).name().toStdString());
  QWidget *under = grid->childAt(trough);
  ASSERT_NE(under, nullptr);
  EXPECT_TRUE(under == bar || bar->isAncestorOf(under)) << under->metaObject()->className();
  const int64_t top = native()->grid->top_row();
  QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(grid, trough));
  QApplication::processEvents();
  EXPECT_GT(native()->grid->top_row(), top) << "the click scrolls";
  EXPECT_EQ(names(), std::vector<std::string>{}) << "and selects nothing";
}

}  // namespace

namespace {

const char *const kEnumClass = R"(
pro psq_enum__define
  s = {psq_enum, inherits JIXitComponent, pick: 0L}
end
function psq_enum::init, _ref_extra=e
  if self->JIXitComponent::init(register_properties=0, _extra=e) eq 0 then return, 0
  self->registerproperty, 'PICK', ENUMLIST=['one', 'two', 'three'], NAME='Pick'
  return, 1
end
pro psq_enum::getproperty, PICK=pick, _ref_extra=e
  pick = self.pick
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
)";

// A press on a part of an editor that leaves it to its parents (the label
// of an enumeration) reaches the sheet once: the first click makes the
// cell current, without opening its list.
TEST_F(QtPropSheet, APressTheEditorsLabelLeavesToItsParentsCountsOnce) {
  jixtest::compile_text_once(kEnumClass);
  run("o = obj_new('psq_enum') & b = widget_base() & s = widget_propertysheet(b, value=o, scr_xsize=300, "
      "scr_ysize=120, /editable) & widget_control, b, /realize");
  QApplication::processEvents();
  PROPERTY_INFO *row = at(0, 0);
  ASSERT_NE(row, nullptr);
  ps::PropertyEditor *e = ps::PropertyEditorFromWindow(static_cast<ws::WindowId>(row->editor));
  ASSERT_NE(e, nullptr);
  QWidget *label_window = ws::qt_widget(e->control(ps::kCtlStatic));
  ASSERT_NE(label_window, nullptr);
  QWidget *label = label_window->findChild<QLabel *>();
  ASSERT_NE(label, nullptr);
  QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(row->cell_state, CELL_CURRENT);
  EXPECT_EQ(e->popup(), 0u);
  EXPECT_EQ(names(), (std::vector<std::string>{"WIDGET_PROPSHEET_SELECT"}));
  QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(row->cell_state, CELL_EDITING);
  EXPECT_NE(e->popup(), 0u);
}

}  // namespace
