// The colour editor's picker on the headless window system: the program's
// PROPSHEET_COLORPICKER gets the editor's corner and the top-level base, a
// result of three elements is the new colour with one change event, any
// other result changes nothing, and a picker that is not defined raises its
// error to the caller instead of being swallowed.
#include <string>

#include "runtime/messages/unwind.hpp"
#include "windows/propsheet/w_propsheet_edit.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetColour);

namespace ps = jix::propsheet;

const char *const kColourClass = R"(
pro psc_comp__define
  s = {psc_comp, inherits JIXitComponent, col: bytarr(3)}
end
function psc_comp::init, _ref_extra=e
  if self->JIXitComponent::init(_extra=e) eq 0 then return, 0
  self.col = [1b, 2b, 3b]
  self->registerproperty, 'COL', /COLOR, NAME='Colour'
  return, 1
end
pro psc_comp::getproperty, COL=col, _ref_extra=e
  col = self.col
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
)";

class PropSheetColour : public jixtest::WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    jixtest::compile_text_once(kColourClass);
    run("b = widget_base() & c = obj_new('psc_comp') & s = widget_propertysheet(b, value=c)");
    row_ =
        PropertyListFind(PropSheetCacheListGet(var("s")->area.propsheet.components, 0)->properties, "COL", nullptr);
    ASSERT_NE(row_, nullptr);
    PropSheetStoreEditValue(row_);
  }
  static int events() {
    int n = 0;
    for (const WIDGET_EVENT_NODE *e = var("b")->ev_head; e; e = e->next) ++n;
    return n;
  }
  PROPERTY_INFO *row_ = nullptr;
};

TEST_F(PropSheetColour, ThreeElementsAreRedGreenAndBlueWithOneChangeEvent) {
  jixtest::compile_text(
      "function propsheet_colorpicker, x, y, base\n"
      "  common psc_args, args\n"
      "  args = [x, y, base]\n"
      "  return, [10, 20, 30]\n"
      "end\n");
  const long base = number("print, b");
  EXPECT_TRUE(ps::PropertyColorPick(row_, 300, 400, base));
  EXPECT_EQ(PropertyInfoGetColor(row_), 10u + 256u * 20u + 65536u * 30u);
  EXPECT_EQ(events(), 1);
  // The editor's right edge and bottom on the screen, and the base's ID.
  EXPECT_EQ(number("common psc_args, args & print, args[0]"), 300);
  EXPECT_EQ(number("common psc_args, args & print, args[1]"), 400);
  EXPECT_EQ(number("common psc_args, args & print, args[2]"), base);
}

TEST_F(PropSheetColour, AnyOtherResultChangesNothing) {
  jixtest::compile_text(
      "function propsheet_colorpicker, x, y, base\n"
      "  return, 0\n"
      "end\n");
  const uint32_t before = PropertyInfoGetColor(row_);
  EXPECT_FALSE(ps::PropertyColorPick(row_, 1, 2, 3));
  EXPECT_EQ(PropertyInfoGetColor(row_), before);
  EXPECT_EQ(events(), 0);
}

TEST_F(PropSheetColour, AnUndefinedPickerRaisesItsErrorAndLeavesTheValue) {
  const uint32_t before = PropertyInfoGetColor(row_);
  bool raised = false;
  try {
    ps::PropertyColorPick(row_, 1, 2, 3);
  } catch (const jix::MessageUnwind &) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(PropertyInfoGetColor(row_), before);
  EXPECT_EQ(events(), 0);
}

}  // namespace
