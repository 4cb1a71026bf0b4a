// The property-sheet tests' component class, for sheets on the headless
// window system.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "widgets/wid_propsheet.hpp"
#include "windows/propsheet/w_propsheet_window.hpp"
#include "windows/widget_window_fixture.hpp"

namespace jixtest {

// A component with n integer properties named "Property 1" ... "Property n".
inline const char *const kPropSheetTestClass = R"(
pro psl_comp__define
  s = {psl_comp, inherits JIXitComponent, v: lonarr(12)}
end
function psl_comp::init, n, _ref_extra=e
  if self->JIXitComponent::init(_extra=e) eq 0 then return, 0
  for i = 1, n do self->registerproperty, 'P' + strtrim(i, 2), /INTEGER, NAME='Property ' + strtrim(i, 2)
  return, 1
end
pro psl_comp::getproperty, P1=p1, P2=p2, P3=p3, P4=p4, P5=p5, P6=p6, $
    P7=p7, P8=p8, P9=p9, P10=p10, P11=p11, P12=p12, _ref_extra=e
  p1 = self.v[0] & p2 = self.v[1] & p3 = self.v[2] & p4 = self.v[3] & p5 = self.v[4] & p6 = self.v[5]
  p7 = self.v[6] & p8 = self.v[7] & p9 = self.v[8] & p10 = self.v[9] & p11 = self.v[10] & p12 = self.v[11]
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
)";

// A component of n text properties "Property 1" ... "Property n" alone
// (no NAME or DESCRIPTION), which
// psw_hide hides and shows again, and a class with another property list.
inline const char *const kPropSheetTextClass = R"(
pro psw_text__define
  s = {psw_text, inherits JIXitComponent, v: strarr(12)}
end
function psw_text::init, n, _ref_extra=e
  if self->JIXitComponent::init(register_properties=0, _extra=e) eq 0 then return, 0
  for i = 1, n do self->registerproperty, 'P' + strtrim(i, 2), /STRING, NAME='Property ' + strtrim(i, 2)
  self.v = 'value ' + strtrim(indgen(12) + 1, 2)
  return, 1
end
pro psw_text::getproperty, P1=p1, P2=p2, P3=p3, P4=p4, P5=p5, P6=p6, $
    P7=p7, P8=p8, P9=p9, P10=p10, P11=p11, P12=p12, _ref_extra=e
  p1 = self.v[0] & p2 = self.v[1] & p3 = self.v[2] & p4 = self.v[3] & p5 = self.v[4] & p6 = self.v[5]
  p7 = self.v[6] & p8 = self.v[7] & p9 = self.v[8] & p10 = self.v[9] & p11 = self.v[10] & p12 = self.v[11]
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
pro psw_hide, obj, prop, on
  obj->setpropertyattribute, prop, HIDE=on
end
pro psw_other__define
  s = {psw_other, inherits JIXitComponent, v: 0L}
end
function psw_other::init, _ref_extra=e
  if self->JIXitComponent::init(register_properties=0, _extra=e) eq 0 then return, 0
  self->registerproperty, 'Q1', /STRING, NAME='Other'
  return, 1
end
pro psw_other::getproperty, Q1=q1, _ref_extra=e
  q1 = 'x'
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
)";

// A component with a property of every type (FLAG ... USER), set as a
// program sets them, for sheets edited as a user edits them.
inline const char *const kPropSheetEveryTypeClass = R"(
pro psf_every__define
  s = {psf_every, inherits JIXitComponent, flag: 0b, count: 0L, ratio: 0d, label: '', colour: bytarr(3), $
    style: 0L, sym: 0L, thick: 0L, pick: 0L, fill: 0L, user: ''}
end
function psf_every::init, n, _ref_extra=e
  if self->JIXitComponent::init(register_properties=0, _extra=e) eq 0 then return, 0
  if n_elements(n) eq 0 then n = 0
  self.count = n & self.ratio = n / 3d & self.label = 'text' & self.colour = [10, 20, 30]
  self.thick = 1 & self.user = 'ask'
  self->registerproperty, 'FLAG', /BOOLEAN, NAME='Flag'
  self->registerproperty, 'COUNT', /INTEGER, NAME='Count', VALID_RANGE=[0, 100]
  self->registerproperty, 'RATIO', /FLOAT, NAME='Ratio'
  self->registerproperty, 'LABEL', /STRING, NAME='Label'
  self->registerproperty, 'COLOUR', /COLOR, NAME='Colour'
  self->registerproperty, 'STYLE', /LINESTYLE, NAME='Style'
  self->registerproperty, 'SYM', /SYMBOL, NAME='Symbol'
  self->registerproperty, 'THICK', /THICKNESS, NAME='Thickness'
  self->registerproperty, 'PICK', ENUMLIST=['one', 'two', 'three'], NAME='Pick'
  self->registerproperty, 'FILL', /FILLPATTERN, NAME='Fill'
  self->registerproperty, 'USER', USERDEF='ask', NAME='User'
  return, 1
end
pro psf_every::getproperty, FLAG=flag, COUNT=count, RATIO=ratio, LABEL=label, COLOUR=colour, $
    STYLE=style, SYM=sym, THICK=thick, PICK=pick, FILL=fill, USER=user, _ref_extra=e
  flag = self.flag & count = self.count & ratio = self.ratio & label = self.label
  colour = self.colour & style = self.style & sym = self.sym & thick = self.thick
  pick = self.pick & fill = self.fill & user = self.user
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
pro psf_every::setproperty, FLAG=flag, COUNT=count, RATIO=ratio, LABEL=label, COLOUR=colour, $
    STYLE=style, SYM=sym, THICK=thick, PICK=pick, FILL=fill, USER=user, _extra=e
  if n_elements(flag) then self.flag = flag
  if n_elements(count) then self.count = count
  if n_elements(ratio) then self.ratio = ratio
  if n_elements(label) then self.label = label
  if n_elements(colour) then self.colour = colour
  if n_elements(style) then self.style = style
  if n_elements(sym) then self.sym = sym
  if n_elements(thick) then self.thick = thick
  if n_elements(pick) then self.pick = pick
  if n_elements(fill) then self.fill = fill
  if n_elements(user) then self.user = user
  if n_elements(e) gt 0 then self->JIXitComponent::setproperty, _extra=e
end
)";

// PSF_CHANGES, b: takes the events base b holds and stores each property
// sheet change as a program would, printing "change " and its property.
inline const char *const kPropSheetChangeDrain = R"(
pro psf_changes, b
  while 1 do begin
    ev = widget_event(b, /nowait)
    if ev.id eq 0 then return
    if tag_names(ev, /structure_name) eq 'WIDGET_PROPSHEET_CHANGE' then begin
      ev.component->setpropertybyidentifier, ev.identifier, $
        widget_info(ev.id, component=ev.component, property_value=ev.identifier)
      print, 'change ', ev.identifier, format='(a, a)'
    endif
  endwhile
end
)";

// Compiles the distribution's colour chooser (PROPSHEET_COLORPICKER), in
// place of any other of that name compiled in this process; false when its
// file is not there.
inline bool compile_shipped_colour_chooser() {
  const std::filesystem::path chooser = std::filesystem::path(JIX_TEST_PROGRAM).parent_path().parent_path() / "lib" /
                                        "propsheet_colorpicker.pro";
  std::ifstream in(chooser);
  if (!in.good()) return false;
  compile_text(std::string(std::istreambuf_iterator<char>(in), {}));
  return true;
}

// A realized sheet s of 300 x 200 in base b over objects c and d (six text
// properties each) on the headless window system.
class PropSheetRealizedTest : public WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    if (IsSkipped()) return;
    compile_text_once(kPropSheetTextClass);
    run("b = widget_base() & c = obj_new('psw_text', 6) & d = obj_new('psw_text', 6)");
  }
  void make(const std::string &keywords, const std::string &value = "[c, d]") {
    run(("s = widget_propertysheet(b, value=" + value + ", scr_xsize=300, scr_ysize=200" + keywords +
         ") & widget_control, b, /realize")
            .c_str());
  }
  static WIDGET_REC *sheet() { return var("s"); }
  static jix::propsheet::SheetNative *native() { return jix::propsheet::PropSheetNative(sheet()); }
  static PROPERTY_INFO *at(int64_t column, int64_t shown) {
    return PropSheetCacheGetProperty(sheet()->area.propsheet.components, column, shown, 1);
  }
};

}  // namespace jixtest
