// The property-sheet editor tests' component class: one property of each
// kind the editors edit, with values set at creation.
#pragma once

#include "windows/widget_window_fixture.hpp"

namespace jixtest {

// Script source that the editor tests compile before they create a pse_comp. Its init gives up
// with 0 when the base class's init fails, then sets the text, the count 7, the ratio 1/3 and the
// colour [1,2,3]; the other fields keep the zeros of the structure. Getproperty answers from these
// fields, except UD, which has no field and answers 0. The class defines no setproperty of its
// own, so the tests read edited values from the sheet's rows.
inline const char *const kPropSheetEditorClass = R"(
pro pse_comp__define
  s = {pse_comp, inherits JIXitComponent, str: '', n: 0L, x: 0d, ch: 0L, col: bytarr(3), fp: 0L, sym: 0L, ls: 0L}
end
function pse_comp::init, _ref_extra=e
  if self->JIXitComponent::init(_extra=e) eq 0 then return, 0
  self.str = 'hello'
  self.n = 7
  self.x = 1d / 3
  self.col = [1b, 2b, 3b]
  self->registerproperty, 'STR', /STRING, NAME='Text'
  self->registerproperty, 'N', /INTEGER, NAME='Count'
  self->registerproperty, 'X', /FLOAT, NAME='Ratio'
  self->registerproperty, 'CH', ENUMLIST=['a', 'b', 'c'], NAME='Choice'
  self->registerproperty, 'COL', /COLOR, NAME='Colour'
  self->registerproperty, 'FP', /FILLPATTERN, NAME='Fill'
  self->registerproperty, 'SYM', /SYMBOL, NAME='Symbol'
  self->registerproperty, 'LS', /LINESTYLE, NAME='Line'
  self->registerproperty, 'UD', USERDEF='(edit)', NAME='Custom'
  return, 1
end
pro pse_comp::getproperty, STR=str, N=n, X=x, CH=ch, COL=col, FP=fp, SYM=sym, LS=ls, UD=ud, _ref_extra=e
  str = self.str & n = self.n & x = self.x & ch = self.ch & col = self.col & fp = self.fp
  sym = self.sym & ls = self.ls & ud = 0
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
)";

}  // namespace jixtest
