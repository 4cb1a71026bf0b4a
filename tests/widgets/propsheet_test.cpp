// The property-sheet model on real components (a class registering a
// property of every type, and plain interactive-tools components): rows read
// from the descriptors, the compatibility rule, shown rows and indexes,
// labels, refreshing, values and their ranges, parsing and track positions,
// the edit memory and the sheet's events, and the property-sheet slots.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/messages/unwind.hpp"
#include "widgets/wid_propsheet.hpp"
#include "windows/widget_window_fixture.hpp"
#include "support/own_process.hpp"

namespace {

// The window system and the toolkit are chosen once in a process: the suite
// runs in a process of its own when the program runs whole.
JIX_TEST_SUITE_IN_OWN_PROCESS(PropSheet);

using jixtest::WidgetWindowTest;

// A component with one property of each type; its values are fields.
const char *const kComponentClass = R"(
pro pst_comp__define
  s = {pst_comp, inherits JIXitComponent, str: '', num: 0LL, flt: 0d, col: bytarr(3), bool: 0L, $
       ls: 0L, sym: 0L, th: 0L, en: 0L, fp: 0L}
end
function pst_comp::init, _ref_extra=e
  if self->JIXitComponent::init(_extra=e) eq 0 then return, 0
  self.str = 'abc'
  self.num = 3
  self.flt = 0.5d
  self.col = [10b, 20b, 30b]
  self.bool = 1
  self.th = 2
  self.sym = 4
  self.en = 1
  self->registerproperty, 'STR', /STRING, NAME='Text'
  self->registerproperty, 'NUM', /INTEGER, NAME='Count'
  self->registerproperty, 'FLT', /FLOAT, NAME='Level'
  self->registerproperty, 'COL', /COLOR, NAME='Colour'
  self->registerproperty, 'BOOL', /BOOLEAN, NAME='On'
  self->registerproperty, 'LS', /LINESTYLE, NAME='Style'
  self->registerproperty, 'SYM', /SYMBOL, NAME='Symbol'
  self->registerproperty, 'TH', /THICKNESS, NAME='Thick'
  self->registerproperty, 'EN', ENUMLIST=['a', 'b', 'c'], NAME='Choice'
  self->registerproperty, 'UD', USERDEF='shown', NAME='Own'
  return, 1
end
pro pst_comp::getproperty, STR=str, NUM=num, FLT=flt, COL=col, BOOL=bool, LS=ls, SYM=sym, TH=th, $
                           EN=en, UD=ud, _ref_extra=e
  str = self.str
  num = self.num
  flt = self.flt
  col = self.col
  bool = self.bool
  ls = self.ls
  sym = self.sym
  th = self.th
  en = self.en
  ud = 0
  if n_elements(e) gt 0 then self->JIXitComponent::getproperty, _extra=e
end
pro pst_comp::setproperty, STR=str, FLT=flt, NUM=num, _ref_extra=e
  if n_elements(str) gt 0 then self.str = str
  if n_elements(flt) gt 0 then self.flt = flt
  if n_elements(num) gt 0 then self.num = num
  if n_elements(e) gt 0 then self->JIXitComponent::setproperty, _extra=e
end
)";

// Compiles the component class and makes a base for the sheets. The helpers look up the variable s
// on each call, so a test can create a new sheet under the same name and go on using them.
class PropSheet : public WidgetWindowTest {
 protected:
  void SetUp() override {
    WidgetWindowTest::SetUp();
    // A skip inside the base class's SetUp returns only from that function, so it has to be asked
    // for here before any statement is run.
    if (IsSkipped()) return;
    jixtest::compile_text_once(kComponentClass);
    run("b = widget_base()");
  }
  // The sheet of the widget ID in variable s.
  static WIDGET_REC *sheet() { return var("s"); }
  // Null means that the sheet has no component list; a list whose component has no properties is a
  // different state and is not null.
  static PROPSHEET_CACHE_LIST *components() { return sheet()->area.propsheet.components; }
  // Finds a row by component number and identifier, ignoring case, and gives null when either is
  // missing. The row belongs to the sheet's list, so it should be fetched again after the value of
  // the sheet is set.
  static PROPERTY_INFO *row(int component, const char *identifier) {
    PROPSHEET_CACHE *e = PropSheetCacheListGet(components(), component);
    return e ? PropertyListFind(e->properties, identifier, nullptr) : nullptr;
  }
  static std::string message(const char *statement) {
    JIX_MessageResetSysvErrorState();
    run(statement);
    return run("print, !error_state.msg");
  }
};

// One property of each type shows how the registered type leads to a property type, a cell type
// and the matching form of the stored value.
TEST_F(PropSheet, RowsAreReadFromEveryDescriptorWithTheirCellTypesAndValues) {
  run("c = obj_new('pst_comp', NAME='First') & s = widget_propertysheet(b, value=c)");
  ASSERT_NE(components(), nullptr);
  PROPSHEET_CACHE *e = PropSheetCacheListGet(components(), 0);
  // NAME and DESCRIPTION of the component come first, then the class's own.
  ASSERT_EQ(e->properties->count, 12);
  // Position 0 is NAME because the component's own two properties come first: 2 + 10 registered by
  // the class make the 12 rows.
  EXPECT_STREQ(e->properties->data[0]->identifier, "NAME");
  // Most types have a cell type of their own, but integers and floats share CELL_NUMBER as long as
  // no valid range is set.
  const struct {
    const char *id;
    int prop_type, cell_type;
  } cases[] = {{"STR", PROPTYPE_STRING, CELL_STRING},    {"NUM", PROPTYPE_INTEGER, CELL_NUMBER},
               {"FLT", PROPTYPE_FLOAT, CELL_NUMBER},     {"COL", PROPTYPE_COLOR, CELL_COLOR},
               {"BOOL", PROPTYPE_BOOLEAN, CELL_BOOLEAN}, {"LS", PROPTYPE_LINESTYLE, CELL_LINESTYLE},
               {"SYM", PROPTYPE_SYMBOL, CELL_SYMBOL},    {"TH", PROPTYPE_THICKNESS, CELL_THICKNESS},
               {"EN", PROPTYPE_ENUMLIST, CELL_ENUMLIST}, {"UD", PROPTYPE_USERDEF, CELL_USERDEF}};
  for (const auto &c : cases) {
    PROPERTY_INFO *r = row(0, c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(r->prop_type, c.prop_type) << c.id;
    EXPECT_EQ(r->cell_type, c.cell_type) << c.id;
    // The kind stored with the value must agree with the cell type, because it tells which member
    // of the union may be read.
    EXPECT_EQ(r->value.kind, c.cell_type) << c.id;
  }
  EXPECT_STREQ(row(0, "STR")->value.u.text, "abc");
  EXPECT_STREQ(row(0, "STR")->name, "Text");
  EXPECT_EQ(PropertyInfoGetInteger(row(0, "NUM")), 3);
  EXPECT_EQ(PropertyInfoGetDouble(row(0, "FLT")), 0.5);
  // The first byte of the array goes into the lowest bits: 10 + 20 * 256 + 30 * 65536 = 1971210.
  EXPECT_EQ(PropertyInfoGetColor(row(0, "COL")), 10u | (20u << 8) | (30u << 16));
  // A boolean is handled as a list with "False" at place 0, so the stored 1 is an index into that
  // list.
  EXPECT_EQ(PropertyInfoGetEnumIndex(row(0, "BOOL")), 1);
  EXPECT_STREQ(StringListGet(&row(0, "BOOL")->value.u.list, 0), "False");
  EXPECT_EQ(PropertyInfoGetThickness(row(0, "TH")), 2);
  EXPECT_EQ(PropertyInfoGetSymbol(row(0, "SYM")), 4);
  EXPECT_EQ(StringListCount(&row(0, "EN")->value.u.list), 3);
  EXPECT_EQ(PropertyInfoGetEnumIndex(row(0, "EN")), 1);
  char text[64];
  // The text comes from the USERDEF attribute of the registration; the component's GetProperty
  // answers 0 for UD, and that does not appear.
  EXPECT_STREQ(PropertyInfoGetUserdefText(row(0, "UD"), text, sizeof text), "shown");
  // Handlers by cell type: a choice list for line styles, none for text.
  EXPECT_EQ(row(0, "LS")->on_count(row(0, "LS")), 7);
  // The 27 entries agree with the symbol names 0 to 26 that are checked further down.
  EXPECT_EQ(row(0, "SYM")->on_count(row(0, "SYM")), 27);
  EXPECT_EQ(row(0, "EN")->on_count(row(0, "EN")), 3);
  // A null handler means that the cell offers no list of choices, so a caller has to test the
  // pointer before using it.
  EXPECT_EQ(row(0, "STR")->on_count, nullptr);
  EXPECT_EQ(row(0, "TH")->on_commit, PropSheetQueueChangeEvent);
}

// Goes through the ways a component list can be accepted, refused or absent, and checks that a
// refusal leaves nothing half built.
TEST_F(PropSheet, TheComponentListIsBuiltWholeOrRefused) {
  // A component without properties gives an empty list; one component
  // always passes; a sheet never given a value has no list.
  run("e = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & s = widget_propertysheet(b, value=e)");
  ASSERT_NE(components(), nullptr);
  EXPECT_EQ(PropSheetCacheListGet(components(), 0)->properties->count, 0);
  run("s = widget_propertysheet(b)");
  EXPECT_EQ(components(), nullptr);
  // -1 marks "none" for both the current property and the current component, since 0 is a valid
  // index.
  EXPECT_EQ(sheet()->area.propsheet.cur_property, -1);
  EXPECT_EQ(sheet()->area.propsheet.cur_component, -1);
  // Different identifiers and different counts. (USERDEF rows read no
  // value from the component.)
  run("a = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & a->registerproperty, 'x', USERDEF='u'");
  // y has as many properties as a but another identifier, whereas two shares the first identifier
  // and has one property more. The loop below tries each against a.
  run("y = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & y->registerproperty, 'y', USERDEF='u'");
  run("lower = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & lower->registerproperty, 'X', USERDEF='u'");
  run("two = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & two->registerproperty, 'x', USERDEF='u'");
  run("two->registerproperty, 'z', USERDEF='u'");
  for (const char *other : {"y", "two"})
    EXPECT_EQ(code_of(("s2 = widget_propertysheet(b, value=[a, " + std::string(other) + "])").c_str()),
              JIX_M_WIDGET_PSNOTCOMPATIBLE)
        << other;
  // Two components of one class pass.
  run("c = obj_new('pst_comp') & d = obj_new('pst_comp')");
  // The class's properties all match in identifier and kind, so the sheet shows the two objects
  // side by side.
  EXPECT_EQ(code_of("s2 = widget_propertysheet(b, value=[c, d])"), 0);
  // Identifiers are stored upper case: the same property registered in
  // another case is compatible.
  EXPECT_EQ(code_of("s2 = widget_propertysheet(b, value=[a, lower])"), 0);
  // More than 100 objects.
  EXPECT_EQ(code_of("s3 = widget_propertysheet(b, value=replicate(a, 101))"), JIX_M_WIDGET_PSNUMCOLUMNS);
  // SET_VALUE replaces the whole list, and a refused one leaves none.
  run("s = widget_propertysheet(b, value=a)");
  // The sheet held a valid list just before. After the refusal it is null, so the earlier list
  // does not come back.
  EXPECT_EQ(code_of("widget_control, s, set_value=[a, y]"), JIX_M_WIDGET_PSNOTCOMPATIBLE);
  EXPECT_EQ(components(), nullptr);
}

// Whether a row is shown depends on its own flags, on the sheet's settings and on the same row in
// the other components; each part below changes one of these.
TEST_F(PropSheet, HidingRulesAndTheMappingOfShownRowsToIndexes) {
  run("a = obj_new('JIXitComponent', REGISTER_PROPERTIES=0)");
  run("a->registerproperty, 'p0', USERDEF='0', /HIDE & a->registerproperty, 'p1', USERDEF='1'");
  run("a->registerproperty, 'p2', USERDEF='2', /HIDE & a->registerproperty, 'p3', USERDEF='3'");
  run("s = widget_propertysheet(b, value=a)");
  // p0 and p2 are hidden, so the shown rows 0 and 1 stand for the indexes 1 and 3. Row 2 does not
  // exist and gives -1, as does the index 7 beyond the last property.
  EXPECT_EQ(PropSheetRowToIndex(sheet(), 1), 3);
  EXPECT_EQ(PropSheetIndexToRow(sheet(), 3), 1);
  EXPECT_EQ(PropSheetRowToIndex(sheet(), 2), -1);
  EXPECT_EQ(PropSheetIndexToRow(sheet(), 7), -1);
  // A USERDEF row hidden by HIDE_USERDEF unless another component shows it.
  run("u = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & u->registerproperty, 'own', USERDEF='x'");
  run("u2 = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & u2->registerproperty, 'own', USERDEF='y'");
  run("s = widget_propertysheet(b, value=[u, u2], /hide_userdef)");
  EXPECT_FALSE(row(0, "own")->row_flags & ROW_SHOWN);
  EXPECT_FALSE(row(1, "own")->row_flags & ROW_SHOWN);
  // The setting takes effect on the existing list: the row is shown again without a new value
  // being set.
  JIX_WSI_SetHideUserdef(sheet(), 0);
  EXPECT_TRUE(row(0, "own")->row_flags & ROW_SHOWN);
  // One component's row shown keeps the row shown in every column: only a
  // HIDE flag on one of them.
  run("u2->setpropertyattribute, 'own', /HIDE");
  // The sheet is created anew, so the changed attribute is read. Only the second object carries
  // the HIDE flag, yet its row remains shown because the first object's row is.
  run("s = widget_propertysheet(b, value=[u, u2])");
  EXPECT_TRUE(row(1, "own")->row_flags & ROW_SHOWN);
  // ADVANCED_ONLY: shown until HIDE_ADVANCED_ONLY, which also deselects.
  run("v = obj_new('JIXitComponent', REGISTER_PROPERTIES=0) & v->registerproperty, 'adv', USERDEF='a', "
      "/ADVANCED_ONLY");
  run("s = widget_propertysheet(b, value=v)");
  // The row is selected first, so that the check after hiding can tell a cleared selection from
  // one that was never set.
  PropertyInfoSetSelected(row(0, "adv"), 1);
  EXPECT_TRUE(row(0, "adv")->row_flags & ROW_SHOWN);
  JIX_WSI_SetHideAdvancedOnly(sheet(), 1);
  // Both bits are tested in one mask: a hidden row may not stay selected.
  EXPECT_EQ(row(0, "adv")->row_flags & (ROW_SHOWN | ROW_SELECTED), 0);
  EXPECT_EQ(code_of("l = widget_label(b) & widget_control, l, /realize"), 0);
}

// Looks at the three sources of a label: a name, an empty name, and a component without a NAME
// property.
TEST_F(PropSheet, ColumnLabelsComeFromANonEmptyName) {
  run("c = obj_new('pst_comp', NAME='First') & d = obj_new('pst_comp', NAME='')");
  run("e = obj_new('JIXitComponent', REGISTER_PROPERTIES=0)");
  run("s = widget_propertysheet(b, value=[c, d])");
  char label[32];
  PropSheetComponentLabel(sheet(), 0, label, sizeof label);
  EXPECT_STREQ(label, "First");
  PropSheetComponentLabel(sheet(), 1, label, sizeof label);
  // The fallback counts from 1, so the component with index 1 is called "Component 2".
  EXPECT_STREQ(label, "Component 2");
  // The size includes the terminator: with 4 bytes there is room for three letters, and the label
  // is cut to "Fir".
  PropSheetComponentLabel(sheet(), 0, label, 4);
  EXPECT_STREQ(label, "Fir");
  run("s = widget_propertysheet(b, value=e)");
  PropSheetComponentLabel(sheet(), 0, label, sizeof label);
  EXPECT_STREQ(label, "Component 1");
}

// The sheet works on its own copy of the values: a change in the component is not seen until a
// refresh asks for it.
TEST_F(PropSheet, RefreshReadsRowsAgainAndStopsAtAnUnknownIdentifier) {
  run("c = obj_new('pst_comp') & s = widget_propertysheet(b, value=c)");
  WIDGET_REC *w = sheet();
  // Looks the row up on each call, so the text seen is the current one and not that of a row
  // replaced by a refresh.
  auto str = [&] { return std::string(row(0, "STR")->value.u.text); };
  // The slot is called directly from C++, so a raised message arrives as an exception and is
  // caught here. Any message gives the same code, and the temporary is released on both paths.
  auto refresh = [&](JIX_VPTR which) {
    int code = 0;
    try {
      JIX_WSI_RefreshProperty(w, which);
    } catch (const jix::MessageUnwind &) {
      code = JIX_M_WIDGET_PSNOFIND;
    }
    JIX_Deltmp(which);
    return code;
  };
  run("c->setproperty, STR='new'");
  // The value 0 requests nothing, so the sheet still shows the old text although the component
  // already has the new one; 1 reads all rows again.
  EXPECT_EQ(refresh(JIX_GettmpLong(0)), 0);
  EXPECT_EQ(str(), "abc");
  EXPECT_EQ(refresh(JIX_GettmpLong(1)), 0);
  EXPECT_EQ(str(), "new");
  run("c->setproperty, STR='newer'");
  // Lookups ignore case; the rows named before an unknown one are read.
  JIX_VPTR ids = nullptr;
  JIX_MEMINT dim = 2;
  auto *d = reinterpret_cast<JIX_STRING *>(JIX_MakeTempArray(JIX_TYP_STRING, 1, &dim, JIX_ARR_FILL_ZERO, &ids));
  JIX_StrStore(&d[0], "str");
  JIX_StrStore(&d[1], "nothing");
  // "str" stands before the unknown name, so its row has been read by the time the message is
  // raised.
  EXPECT_EQ(refresh(ids), JIX_M_WIDGET_PSNOFIND);
  EXPECT_EQ(str(), "newer");
}

// Both values are set to the top of their ranges beforehand, where rounding or clamping errors
// would show.
TEST_F(PropSheet, ValidRangesOfTheDescriptorsChooseTheCellTypeAndKeepTheValueInside) {
  run("c = obj_new('pst_comp') & c->setproperty, FLT=1d, NUM=10");
  // 1.0 lies at 2.5 steps of 0.4; rounding up to three steps would give 1.2, which is more than
  // the maximum, so the value has to stay at 1.
  run("c->setpropertyattribute, 'FLT', VALID_RANGE=[0d, 1d, 0.4d]");
  run("c->setpropertyattribute, 'NUM', VALID_RANGE=[0, 10]");
  run("s = widget_propertysheet(b, value=c)");
  EXPECT_EQ(row(0, "FLT")->cell_type, CELL_NUMBER_STEP);
  // On the steps 0, 0.4, 0.8 the value 1.0 would round up past the maximum.
  EXPECT_DOUBLE_EQ(PropertyInfoGetDouble(row(0, "FLT")), 1.0);
  // Two elements in VALID_RANGE make a plain range, while the third one of the FLT range, the
  // step, makes it a stepped cell.
  EXPECT_EQ(row(0, "NUM")->cell_type, CELL_NUMBER_RANGE);
  JIX_LONG64 lo, hi, step;
  PropertyInfoGetIntRange(row(0, "NUM"), &lo, &hi, &step);
  // For integers a range without a step reads back a step of 1.
  EXPECT_EQ(step, 1);
  PropertyInfoSetInteger(row(0, "NUM"), 12);
  // Setting 12 raises no error; the value is brought back to the maximum of 10.
  EXPECT_EQ(PropertyInfoGetInteger(row(0, "NUM")), 10);
}

// A range with a step of 0 still needs a usable step for the track bar, so one is derived from its
// width.
TEST_F(PropSheet, ABoundedFloatRowGetsATrackStepFromItsRange) {
  // Each derived step is a power of ten that divides the range into 50 to 500 parts: 1000 / 10 =
  // 100, 5 / 0.1 = 50 and 0.5 / 0.001 = 500.
  const struct { double max, step; } cases[] = {{1000, 10}, {5, 0.1}, {1, 0.01}, {0.5, 0.001}};
  for (const auto &c : cases) {
    PROPERTY_INFO *r = PropertyInfoNew(MSG_LONGJMP, nullptr);
    // The flag must be set before the range, because PropertyInfoSetRange derives the step only
    // for rows that carry it; the second half of the test shows the case without it.
    r->flags = PD_VALID_RANGE;
    PropertyInfoSetRange(r, 0, c.max, 0);
    double lo, hi, step;
    PropertyInfoGetRange(r, &lo, &hi, &step);
    // The tolerance is relative to the step, so that the small steps are checked as closely as the
    // large ones.
    EXPECT_NEAR(step, c.step, c.step * 1e-9) << c.max;
    EXPECT_TRUE(r->row_flags & ROW_BOUNDED);
    PropertyInfoFree(r);
  }
  // Without VALID_RANGE the range is stored as given and has no mode; a
  // step of 0 reads back as 1.
  PROPERTY_INFO *r = PropertyInfoNew(MSG_LONGJMP, nullptr);
  PropertyInfoSetRange(r, 0, 0, 0);
  double step = 0;
  // The two bounds are passed as null because a caller may leave out the results it does not want.
  PropertyInfoGetRange(r, nullptr, nullptr, &step);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(r->row_flags & (ROW_BOUNDED | ROW_STEPPED), 0);
  PropertyInfoFree(r);
  // The getters accept a null row and answer with a default: 1 for a thickness and 0 for a line
  // style.
  EXPECT_EQ(PropertyInfoGetThickness(nullptr), 1);
  EXPECT_EQ(PropertyInfoGetLinestyle(nullptr), 0);
}

// The two parsers treat the same text differently, so each row states for both whether it is
// accepted and, if so, what comes out.
TEST_F(PropSheet, TypedNumbersAreParsedStrictlyAsDoublesAndLooselyAsIntegers) {
  // Where the strict reading succeeds, the integer is its truncation: "1.9e0" gives 1 and "1e3"
  // gives 1000. Where it fails, the leading digits count: "12abc" gives 12 and "1e999" gives 1. A
  // trailing blank, an overflow and an underflow all fail the strict reading, but a leading blank
  // does not.
  const struct {
    const char *text;
    bool is_double;
    double d;
    bool is_integer;
    JIX_LONG64 n;
  } cases[] = {
      {"12 ", false, 0, true, 12},   {"1e-400", false, 0, true, 1}, {"0e0", true, 0, true, 0},
      {"0.000", true, 0, true, 0},   {"1.9e0", true, 1.9, true, 1}, {"1e3", true, 1000, true, 1000},
      {"12abc", false, 0, true, 12}, {"2.5", true, 2.5, true, 2},   {"", false, 0, false, 0},
      {"abc", false, 0, false, 0},   {" -7", true, -7, true, -7},   {"1e999", false, 0, true, 1},
  };
  for (const auto &c : cases) {
    // -99 occurs nowhere among the expected numbers, so a parser that reports success without
    // storing a result is noticed.
    double d = -99;
    JIX_LONG64 n = -99;
    EXPECT_EQ(PropertyParseDouble(c.text, &d) == 1, c.is_double) << '"' << c.text << '"';
    // The number is compared only when the text was accepted; in the other rows the 0 is a filler.
    if (c.is_double) {
      EXPECT_EQ(d, c.d) << c.text;
    }
    EXPECT_EQ(PropertyParseInteger(c.text, &n) == 1, c.is_integer) << '"' << c.text << '"';
    if (c.is_integer) {
      EXPECT_EQ(n, c.n) << c.text;
    }
  }
}

TEST_F(PropSheet, TrackPositionsRoundNearIntegersAndSymbolsHaveNames) {
  // 0.29999999 / 0.1 is just under 3 and counts as 3, whereas 0.25 on the next line lies at 2.5
  // and is cut to 2. Without the rounding near integers, values such as 0.3 could fall one
  // position too low.
  EXPECT_EQ(PropertyNumberToTrackPos(0, 1, 0.1, 0.29999999), 3);
  EXPECT_EQ(PropertyNumberToTrackPos(0, 1, 0.1, 0.25), 2);
  // Position 20 would mean 2.0, so the result is held at the maximum of 1.
  EXPECT_DOUBLE_EQ(PropertyNumberFromTrack(0, 1, 0.1, 20), 1);
  EXPECT_EQ(PropertyRoundNearInteger(2.999999), 3);
  EXPECT_EQ(PropertyRoundNearInteger(2.5), 2.5);
  // (10 - 2) / 3 is 2.67 and gives position 2. In the other direction position 10 would be 2 + 3 *
  // 10 = 32 and is held at 20.
  EXPECT_EQ(PropertyIntegerToTrackPos(2, 20, 3, 10), 2);
  EXPECT_EQ(PropertyIntegerFromTrack(2, 20, 3, 10), 20);
  EXPECT_STREQ(PropertySymbolName(0), "No symbol");
  EXPECT_STREQ(PropertySymbolName(26), "Pushpin");
  // The first number past the last name and a negative one both give "Error", so the index need
  // not be checked before the call.
  EXPECT_STREQ(PropertySymbolName(27), "Error");
  EXPECT_STREQ(PropertySymbolName(-1), "Error");
}

// The type of the variable follows the kind of the property, not the field in the component: BOOL
// and EN come back as LONG, and NUM as LONG64.
TEST_F(PropSheet, ValuesAsVariablesFollowThePropertyType) {
  run("c = obj_new('pst_comp') & s = widget_propertysheet(b, value=c)");
  const struct {
    const char *id, *help;
  } cases[] = {{"col", "BYTE      = Array[3]"},
               {"bool", "LONG      =            1"},
               {"num", "LONG64    =                      3"},
               {"flt", "DOUBLE    =       0.50000000"},
               {"str", "STRING    = 'abc'"},
               {"en", "LONG      =            1"}};
  for (const auto &c : cases) {
    const std::string out =
        run(("v = widget_info(s, property_value='" + std::string(c.id) + "') & help, v").c_str());
    // The output is searched, not compared as a whole, because help also prints the variable name
    // before the type.
    EXPECT_NE(out.find(c.help), std::string::npos) << c.id << ": " << out;
  }
  EXPECT_EQ(run("print, widget_info(s, property_value='col')"), "  10  20  30\n");
  EXPECT_EQ(code_of("v = widget_info(s, property_value='nothing')"), JIX_M_WIDGET_PSNOFIND);
  EXPECT_EQ(number("print, widget_info(s, property_valid='STR')"), 1);
  // Asking whether a property exists answers 0 for an unknown name, while asking for its value
  // raises an error.
  EXPECT_EQ(number("print, widget_info(s, property_valid='nothing')"), 0);
  // Several components: the component must be named.
  run("d = obj_new('pst_comp') & s = widget_propertysheet(b, value=[c, d])");
  EXPECT_EQ(code_of("v = widget_info(s, property_value='str')"), JIX_M_WIDGET_PSNOSPECIFY);
  EXPECT_EQ(run("print, widget_info(s, property_value='str', component=d)"), "abc\n");
  // COMPONENT must name exactly one object, even though both objects given here belong to the
  // sheet.
  EXPECT_EQ(code_of("v = widget_info(s, property_value='str', component=[c, d])"), JIX_M_NOT1ELT);
  run("s = widget_propertysheet(b)");
  EXPECT_EQ(code_of("v = widget_info(s, property_value='str')"), JIX_M_WIDGET_PSNOCOMPS);
}

// The result has the shape of what was set: a scalar for one component and an array in the given
// order for several.
TEST_F(PropSheet, GetValueGivesTheComponents) {
  run("s = widget_propertysheet(b)");
  // Without a value the result is still one object reference, a null one, so obj_valid gives 0 and
  // n_elements gives 1.
  EXPECT_EQ(run("widget_control, s, get_value=v & print, obj_valid(v), n_elements(v)"), "   0           1\n");
  EXPECT_NE(run("help, v").find("OBJREF"), std::string::npos);
  run("c = obj_new('pst_comp') & d = obj_new('pst_comp') & widget_control, s, set_value=c");
  EXPECT_EQ(run("widget_control, s, get_value=v & print, v eq c, size(v, /n_dimensions)"), "   1           0\n");
  run("widget_control, s, set_value=[c, d]");
  EXPECT_EQ(run("widget_control, s, get_value=v & print, v eq [c, d]"), "   1   1\n");
  // The sheet holds a reference on each component.
  run("widget_control, s, /destroy");
  // The destroyed sheet gives up only its own reference; the variable c still keeps the object
  // alive.
  EXPECT_EQ(number("print, obj_valid(c)"), 1);
}

// Follows the cycle of an edit: remember the value when the editor opens, change the row, then
// commit. The commit compares the row with what was remembered and queues an event only if there
// is a reason for one.
TEST_F(PropSheet, AnEditQueuesAChangeOnlyWhenTheValueChanged) {
  run("c = obj_new('pst_comp') & s = widget_propertysheet(b, value=c)");
  WIDGET_REC *w = sheet();
  PROPERTY_INFO *str = row(0, "STR");
  // An arbitrary number stands for the editor window here. It serves to tell one edited cell from
  // another, and no such window has to exist.
  str->editor = 77;
  PropSheetStoreEditValue(str);
  EXPECT_EQ(PropSheetIsEditingOther(str), 0);
  // 0 means that nothing was queued, because the value is still the remembered one.
  EXPECT_EQ(PropSheetQueueChangeEvent(str), 0);
  PropertyInfoSetString(str, "typed");
  ASSERT_EQ(PropSheetQueueChangeEvent(str), 1);
  EXPECT_EQ(run("ev = widget_event(s, /nowait) & print, tag_names(ev, /structure_name), ev.type, ev.proptype, "
                "ev.identifier, ev.set_defined, ev.component eq c"),
            "WIDGET_PROPSHEET_CHANGE       0           4STR       0   1\n");
  // A user-defined cell reports every commit.
  PROPERTY_INFO *ud = row(0, "UD");
  ud->editor = 78;
  PropSheetStoreEditValue(ud);
  // The value has not been changed, and the event is queued all the same. It is left in the queue
  // for now, which matters further down.
  EXPECT_EQ(PropSheetQueueChangeEvent(ud), 1);
  // A number: the whole value record is compared.
  PROPERTY_INFO *num = row(0, "NUM");
  num->editor = 79;
  PropSheetStoreEditValue(num);
  EXPECT_EQ(PropertyInfoValueChanged(num), 0);
  PropertyInfoSetInteger(num, 4);
  EXPECT_EQ(PropertyInfoValueChanged(num), 1);
  // An undefined property reports its first setting, unchanged or not.
  PROPERTY_INFO *th = row(0, "TH");
  // The flag is set by hand, so that the unchanged value has to be reported as its first setting.
  th->flags |= PD_UNDEFINED;
  th->editor = 80;
  PropSheetStoreEditValue(th);
  ASSERT_EQ(PropSheetQueueChangeEvent(th), 1);
  // Takes away the event of the user-defined cell, which is still first in the queue. The number
  // was only compared and queued nothing, so the next event is the one for TH.
  run("ev = widget_event(s, /nowait)");
  EXPECT_EQ(run("ev = widget_event(s, /nowait) & print, ev.set_defined, ev.identifier"), "       1TH\n");
  // Editing another cell: the row counts as changed.
  EXPECT_EQ(PropSheetIsEditingOther(str), 1);
  // The edit memory now belongs to TH, so nothing is left to compare STR with, and it is treated
  // as changed.
  EXPECT_EQ(PropertyInfoValueChanged(str), 1);
  PropSheetClearEditValue(w);
  EXPECT_EQ(w->area.propsheet.edit_window, 0u);
}

// Selects by name through the slot and by index through the model, and reads the result back
// through the slots, the language and the events.
TEST_F(PropSheet, SelectionThroughTheSlots) {
  run("c = obj_new('pst_comp') & d = obj_new('pst_comp') & s = widget_propertysheet(b, value=[c, d])");
  WIDGET_REC *w = sheet();
  const JIX_HVID c = id_of("c");
  EXPECT_EQ(run("print, widget_info(s, /propertysheet_selected) eq ''"), "   1\n");
  // Wraps the direct call: a raised message arrives as an exception and becomes 1, success is 0,
  // and the temporary is freed either way.
  auto select = [&](JIX_VPTR value) {
    int code = 0;
    try {
      JIX_WSI_SetPropsheetSelected(w, value);
    } catch (const jix::MessageUnwind &) {
      code = 1;
    }
    JIX_Deltmp(value);
    return code;
  };
  JIX_VPTR two = nullptr;
  JIX_MEMINT dim = 2;
  auto *d = reinterpret_cast<JIX_STRING *>(JIX_MakeTempArray(JIX_TYP_STRING, 1, &dim, JIX_ARR_FILL_ZERO, &two));
  JIX_StrStore(&d[0], "th");
  JIX_StrStore(&d[1], "Str");
  EXPECT_EQ(select(two), 0);
  EXPECT_EQ(JIX_WSI_GetPropsheetNSelected(w, c), 2);
  // The selection applies to the named rows of each component, so the second object reports two as
  // well.
  EXPECT_EQ(JIX_WSI_GetPropsheetNSelected(w, id_of("d")), 2);
  // The names come back in row order and in upper case, not as they were requested: "th" was given
  // first, but STR stands earlier in the sheet.
  EXPECT_EQ(run("v = widget_info(s, /propertysheet_selected) & print, v"), "STR TH\n");
  EXPECT_EQ(number("print, widget_info(s, /propertysheet_nselected)"), 2);
  // A new selection replaces the old one, and a single name comes back as a scalar string, not an
  // array.
  EXPECT_EQ(select(JIX_StrToSTRING("bool")), 0);
  EXPECT_EQ(run("v = widget_info(s, /propertysheet_selected) & help, v"), "V               STRING    = 'BOOL'\n");
  // An empty string clears the selection, while an unknown name is refused.
  EXPECT_EQ(select(JIX_StrToSTRING("")), 0);
  EXPECT_EQ(JIX_WSI_GetPropsheetNSelected(w, c), 0);
  EXPECT_EQ(select(JIX_StrToSTRING("nothing")), 1);
  // MULTIPLE_PROPERTIES off deselects; the same value changes nothing.
  JIX_WSI_SetMultipleProperties(w, 1);
  EXPECT_EQ(JIX_WSI_GetMultipleProperties(w), 1);
  // Index 2 is STR, after NAME and DESCRIPTION. Setting the mode to 1 again must leave this
  // selection in place, and setting it to 0 must drop it.
  PropSheetSelectIndex(w, 2, 1);
  JIX_WSI_SetMultipleProperties(w, 1);
  EXPECT_EQ(JIX_WSI_GetPropsheetNSelected(w, c), 1);
  JIX_WSI_SetMultipleProperties(w, 0);
  EXPECT_EQ(JIX_WSI_GetPropsheetNSelected(w, c), 0);
  // The select event without a row: the reference component's selection.
  PropSheetSelectIndex(w, 3, 1);
  // Without a row the event is filled from the current selection: index 3 is NUM, and the
  // component reported is the first one.
  ASSERT_EQ(PropSheetQueueSelectEvent(w, nullptr), 1);
  EXPECT_EQ(run("ev = widget_event(s, /nowait) & print, tag_names(ev, /structure_name), ev.type, ev.nselected, "
                "ev.identifier, ev.component eq c"),
            "WIDGET_PROPSHEET_SELECT       1       1NUM   1\n");
  // The position passed in reaches the event unchanged.
  ASSERT_EQ(PropSheetQueueContextEvent(w, 5, 6), 1);
  EXPECT_EQ(run("ev = widget_event(s, /nowait) & print, tag_names(ev, /structure_name), ev.x, ev.y"),
            "WIDGET_CONTEXT           5           6\n");
}

}  // namespace
