// The property sheet's editors on Qt's offscreen platform: editors found by
// their class names as object names, keys typed into a number field pass
// its filter or not, the trackbar popup is a frameless tool window holding a
// slider whose Page Up raises the value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <vector>

#include "windows/qt/qt_backend.hpp"
#include "windows/propsheet/w_propsheet_editor.hpp"
#include "windows/propsheet/w_propsheet_editor_fixture.hpp"
#include "windows/propsheet/w_propsheet_rows.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(QtPropertyEditors);

namespace ps = jix::propsheet;
namespace ws = jix::winsys;

// The sheet s sits in a base b that is never realized. The tests build each editor themselves in a
// separate grid window and drive its showing, placing and focus directly.
class QtPropertyEditors : public jixtest::QtOffscreenTest {
 protected:
  void SetUp() override {
    QtOffscreenTest::SetUp();
    // A skip in the base class returns only from its own SetUp, so without this check the
    // statements below would still run.
    if (IsSkipped()) return;
    run("help, /enable_test_sysrtns, /undocumented");
    jixtest::compile_text_once(jixtest::kPropSheetEditorClass);
    run("b = widget_base() & c = obj_new('pse_comp') & s = widget_propertysheet(b, value=c, /editable)");
    ws::CreateParams p;
    p.width = 400;
    p.height = 300;
    p.widget_face = true;
    grid_ = ws::create_window(p);
    ws::CreateParams o;
    o.visible = false;
    owner_ = ws::create_window(o);
    ASSERT_NE(grid_, 0u);
  }
  void TearDown() override {
    // A skipped test returned before any window was made, so both ids are still 0.
    if (!IsSkipped()) {
      ws::destroy_window(grid_);
      ws::destroy_window(owner_);
    }
    QtOffscreenTest::TearDown();
  }
  static WIDGET_REC *sheet() { return JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, s"))); }
  static PROPERTY_INFO *row(const char *identifier) {
    return PropertyListFind(PropSheetCacheListGet(sheet()->area.propsheet.components, 0)->properties, identifier,
                            nullptr);
  }
  // Makes an editor for one property of the sheet's first component and puts it in a fixed cell of
  // the grid window. Null means no editor was made, and callers assert on it before use.
  ps::PropertyEditor *editor(const char *identifier, int cell_type) {
    ps::EditorContext c{sheet(), row(identifier), grid_, owner_, 0};
    ps::PropertyEditor *e = ps::MakePropertyEditor(cell_type, c);
    if (!e) return nullptr;
    // Left, top, width and height: a capture of the placed editor is 160 by 24.
    ws::Rect cell{10, 10, 160, 24};
    e->show_value();
    e->show(true);
    e->place(&cell);
    return e;
  }
  // Counts the sheet's events waiting in b's queue, whatever their type, and leaves them there, so
  // a test compares a count before an action with one after it.
  static int changes() {
    int n = 0;
    WIDGET_REC *b = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(number("print, b")));
    for (const WIDGET_EVENT_NODE *e = b->ev_head; e; e = e->next) n += e->widget == sheet();
    return n;
  }
  ws::WindowId grid_ = 0, owner_ = 0;
};

TEST_F(QtPropertyEditors, TypedKeysPassTheNumberFilterOrNotAndLeavingCommits) {
  ps::PropertyEditor *e = editor("N", CELL_NUMBER);
  ASSERT_NE(e, nullptr);
  QWidget *grid = ws::qt_widget(grid_);
  ASSERT_NE(grid, nullptr);
  EXPECT_NE(grid->findChild<QWidget *>("JIX_PropertyNumberClass"), nullptr);
  auto *edit = ws::qt_widget(e->control(ps::kCtlNumberEdit))->findChild<QLineEdit *>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text().toStdString(), "7");
  // A widget has the keyboard focus only while its window is active, so the grid must be active
  // before the focus is set and checked.
  grid->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(grid));
  ws::set_focus(e->control(ps::kCtlNumberEdit));
  ASSERT_TRUE(edit->hasFocus());
  edit->clear();
  // The filter drops a, b and c and keeps 1, e and 3, which leaves 1e3, a number in exponent form.
  QTest::keyClicks(edit, "a1bec3");
  EXPECT_EQ(edit->text().toStdString(), "1e3");
  // Taking the focus away commits the text: 1e3 is stored as 1000, and the field is then rewritten
  // as 1000.
  ws::set_focus(grid_);
  ws::pump_messages();
  EXPECT_EQ(PropertyInfoGetInteger(row("N")), 1000);
  EXPECT_EQ(edit->text().toStdString(), "1000");
}

TEST_F(QtPropertyEditors, TheTrackbarPopupIsAFramelessToolWindowWhosePageUpRaisesTheValue) {
  PROPERTY_INFO *r = row("N");
  PropertyInfoSetIntRange(r, 0, 100, 1);
  PropertyInfoSetInteger(r, 20);
  ps::PropertyEditor *e = editor("N", CELL_NUMBER_RANGE);
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), r, CELL_CURRENT);
  // A null rectangle keeps the cell given earlier. The drop button is expected to be visible once
  // the cell is current and the editor is placed again.
  e->place(nullptr);
  QWidget *button = ws::qt_widget(e->control(ps::kCtlDropButton));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  ws::pump_messages();
  ASSERT_NE(e->popup(), 0u);
  QWidget *popup = ws::qt_widget(e->popup());
  EXPECT_EQ(popup->objectName().toStdString(), "JIX_PropertyNumberPopupClass");
  EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
  // Window types share bits (Qt::Tool contains those of Qt::Popup), so the masked type is compared
  // whole instead of testing a single flag.
  EXPECT_EQ(popup->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  auto *slider = popup->findChild<QSlider *>();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_EQ(slider->pageStep(), 10);
  EXPECT_EQ(slider->value(), 20);
  // Opening the popup may already have queued events, so only the difference counts. Page Up adds
  // one page step, 20 + 10 = 30, and queues exactly one event.
  const int before = changes();
  QTest::keyClick(slider, Qt::Key_PageUp);
  ws::pump_messages();
  EXPECT_EQ(PropertyInfoGetInteger(r), 30);
  EXPECT_EQ(changes(), before + 1);
  // Destroyed here, while the grid and owner windows still exist; TearDown destroys those
  // afterwards.
  ps::DestroyPropertyEditor(e);
}

TEST_F(QtPropertyEditors, TextsOfTheSamplesAreDrawnIntoThePicture) {
  std::vector<std::uint32_t> pixels(60 * 20, 0xFFFFFF);
  ASSERT_TRUE(ws::draw_text(pixels.data(), 60, 20, 2, 2, "10", 0x000000, nullptr));
  int dark = 0;
  // The mask leaves out the top byte, which is not part of the colour.
  for (std::uint32_t p : pixels) dark += (p & 0xFFFFFF) == 0;
  EXPECT_GT(dark, 4);
  // Without antialiasing: black or white, nothing between.
  for (std::uint32_t p : pixels) EXPECT_TRUE((p & 0xFFFFFF) == 0 || (p & 0xFFFFFF) == 0xFFFFFF);
}

TEST_F(QtPropertyEditors, ADrawComboShowsItsSampleAndItsButtonsTriangle) {
  PROPERTY_INFO *r = row("LS");
  PropertyInfoSetLinestyle(r, 0);
  ps::PropertyEditor *e = editor("LS", CELL_LINESTYLE);
  ASSERT_NE(e, nullptr);
  SetCellState(sheet(), r, CELL_CURRENT);
  e->place(nullptr);
  e->show_value();
  // Lets pending painting happen before the picture is taken.
  ws::pump_messages();
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(ws::capture_window(e->window(), &px, &w, &h));
  ASSERT_EQ(w, 160);
  ASSERT_EQ(h, 24);
  const std::uint32_t text = ws::system_colour(ws::SystemColour::kWindowText) & 0xFFFFFF;
  // The solid line across the sample's middle row, left of the button.
  int line = 0;
  // Row 12 is the middle of 24. With a width of 160, x runs from 10 to 129, so more than 80 of 120
  // pixels must have the text colour.
  for (int x = 10; x < w - 30; ++x) line += (px[static_cast<size_t>(12 * w + x)] & 0xFFFFFF) == text;
  EXPECT_GT(line, 80);
  // The button's triangle at its centre, in the button-text colour.
  const std::uint32_t glyph = ws::system_colour(ws::SystemColour::kButtonText) & 0xFFFFFF;
  // The sampled point is x = 160 - 12 = 148 in row 12, index 12 * 160 + 148 = 2068.
  EXPECT_EQ(px[static_cast<size_t>(12 * w + (w - 12))] & 0xFFFFFF, glyph);
}

}  // namespace
