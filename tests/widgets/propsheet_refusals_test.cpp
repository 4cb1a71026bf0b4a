// The property sheet's two refusals on real components: components whose
// properties have the same identifiers but values of different kinds are
// not compatible (-727), and an enumerated property whose list gives no
// entries cannot be read (-718).
#include <string>

#include "ograph/roi/itprop.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheetRefusals);

using jixtest::WidgetWindowTest;

// Components with one property X read through GETPROPERTY: a text, a
// number; and one with an enumerated property E.
const char *const kClasses = R"(
pro psr_s__define
  s = {psr_s, inherits JIXitComponent, x: ''}
end
function psr_s::init, _ref_extra=e
  if self->JIXitComponent::init(_extra=e) eq 0 then return, 0
  self->registerproperty, 'X', /STRING
  return, 1
end
pro psr_s::getproperty, X=x, _ref_extra=e
  x = self.x
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
pro psr_i__define
  s = {psr_i, inherits JIXitComponent, x: 0L}
end
function psr_i::init, _ref_extra=e
  if self->JIXitComponent::init(_extra=e) eq 0 then return, 0
  self->registerproperty, 'X', /INTEGER
  return, 1
end
pro psr_i::getproperty, X=x, _ref_extra=e
  x = self.x
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
pro psr_e__define
  s = {psr_e, inherits JIXitComponent, e: 0L}
end
function psr_e::init, _ref_extra=e
  if self->JIXitComponent::init(_extra=e) eq 0 then return, 0
  self->registerproperty, 'E', ENUMLIST=['p', 'q']
  return, 1
end
pro psr_e::getproperty, E=en, _ref_extra=e
  en = self.e
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
)";

class PropSheetRefusals : public WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    jixtest::compile_text_once(kClasses);
    run("b = widget_base()");
  }
};

TEST_F(PropSheetRefusals, TheSameIdentifierWithAnotherKindIsNotCompatible) {
  run("s1 = obj_new('psr_s') & s2 = obj_new('psr_s') & i1 = obj_new('psr_i')");
  EXPECT_EQ(code_of("s = widget_propertysheet(b, value=[s1, i1])"), JIX_M_WIDGET_PSNOTCOMPATIBLE);
  EXPECT_EQ(code_of("s = widget_propertysheet(b, value=[i1, s1])"), JIX_M_WIDGET_PSNOTCOMPATIBLE);
  EXPECT_EQ(code_of("s = widget_propertysheet(b, value=[s1, s2])"), 0);
}

TEST_F(PropSheetRefusals, AnEnumeratedListWithoutEntriesIsRefused) {
  run("e = obj_new('psr_e')");
  EXPECT_EQ(code_of("s = widget_propertysheet(b, value=e)"), 0);
  // A descriptor whose list gives no entries (the language always gives
  // a list of strings, so its list is taken away here for the while).
  const JIX_HVID d = JIX_itComponentFindPropertyDescriptor(id_of("e"), "E");
  JIX_IT_PROPDESC_DATA *data = jix::it_propdesc_of(d);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(JIX_itPropDescGetEnumCount(d), 2);
  const JIX_HVID list = data->enumlist;
  data->enumlist = 0;
  EXPECT_EQ(JIX_itPropDescGetEnumCount(d), 0);
  EXPECT_EQ(code_of("s = widget_propertysheet(b, value=e)"), JIX_M_WIDGET_PSNOENUMCOUNT);
  data->enumlist = list;
}

}  // namespace
