// Property values (see wid_propsheet.hpp): the accessors of each kind, the
// two range modes, parsing typed numbers, track-bar positions, the symbol
// names, a row's value as a variable, and the handlers that tell the native
// sheet how wide a value is and how many entries its list has.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ograph/roi/itprop.hpp"
#include "widgets/wid_propsheet.hpp"
#include "windows/gui/w_utils.hpp"

namespace {

// The copy is cut to size - 1 characters and is terminated; null text gives an empty string. A
// null buffer or a size of 0 or less is handed back untouched.
char *copy_out(const char *text, char *buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
  return buffer;
}

// The position in this table is the symbol number a row keeps in u.index. The length 27 is
// repeated in PropertySymbolName and count_symbols, so adding a name means changing all three.
constexpr const char *kSymbolNames[27] = {
    "No symbol",      "Plus sign", "Asterisk",        "Period",         "Diamond",         "Triangle",
    "Square",         "X",         "Right arrowhead", "Left arrowhead", "Triangle Down",   "Triangle Left",
    "Triangle Right", "Tri Up",    "Tri Down",        "Tri Left",       "Tri Right",       "Thin Diamond",
    "Pentagon",       "Hexagon1",  "Hexagon2",        "Vertical Line",  "Horizontal Line", "Star",
    "Circle",         "Pin",       "Pushpin"};

}  // namespace

// ---- Text ------------------------------------------------------------------------

int PropertyValueSetString(PROPERTY_VALUE *value, const char *text) {
  // The old string is released before the new one is copied, so text must not point into the
  // value's own string. The text member must be null or hold an owned string on entry, because it
  // is read and freed here.
  if (value->u.text) JIX_MemFree(value->u.text, "Property String", MSG_RET);
  // Cleared at once, so that null text or a failed allocation leaves an empty value and not a
  // pointer to released memory.
  value->u.text = nullptr;
  if (!text) return 1;
  const size_t n = std::strlen(text);
  auto *copy = static_cast<char *>(JIX_MemAllocErrstate(n + 1, "Property String", MSG_INFO, nullptr));
  // The value is already empty at this point; 0 tells the caller that the text was not stored.
  if (!copy) return 0;
  std::memcpy(copy, text, n + 1);
  value->u.text = copy;
  return 1;
}

// Tags the value as a string before storing it; the tag stays even when the copy fails and 0 comes
// back.
int PropertyInfoSetString(PROPERTY_INFO *row, const char *text) {
  if (!row) return 0;
  row->value.kind = CELL_STRING;
  return PropertyValueSetString(&row->value, text);
}

int PropertyInfoSetUserdefText(PROPERTY_INFO *row, const char *text) {
  if (!row) return 0;
  row->value.kind = CELL_USERDEF;
  return PropertyValueSetString(&row->value, text);
}

char *PropertyInfoGetString(PROPERTY_INFO *row, char *buffer, int size) {
  return row ? copy_out(row->value.u.text, buffer, size) : buffer;
}

// User-defined text is kept in the same member as a plain string, so one reader serves both.
char *PropertyInfoGetUserdefText(PROPERTY_INFO *row, char *buffer, int size) {
  return PropertyInfoGetString(row, buffer, size);
}

// ---- Lists -----------------------------------------------------------------------

int PropertyInfoSetEnumIndex(PROPERTY_INFO *row, int n) {
  // The result says only that there was a row; whether n names an entry of the list is not
  // reported.
  if (!row) return 0;
  StringListSetSelected(&row->value.u.list, n);
  return 1;
}

int PropertyInfoGetEnumIndex(PROPERTY_INFO *row) { return row ? StringListGetSelected(&row->value.u.list) : -1; }

// ---- Numbers ---------------------------------------------------------------------

int PropertyInfoSetRange(PROPERTY_INFO *row, double min, double max, double step) {
  if (!row) return 0;
  // Without PD_VALID_RANGE the limits and the step are stored as given, with their signs, and the
  // two mode bits keep their state.
  if (row->flags & PD_VALID_RANGE) {
    // A zero step selects the bounded mode and any other step the stepped mode. Each branch clears
    // the other's bit, so the two are not set together.
    if (step == 0) {
      row->row_flags = static_cast<uint16_t>((row->row_flags | ROW_BOUNDED) & ~ROW_STEPPED);
      const double d = max - min;
      // The derived step is a hundredth of a power of ten near the span. For 0 to 50, log10 is
      // about 1.7, rounded up to 2, giving 100 / 100 = 1; for 0 to 0.5 it is about -0.3, rounded
      // down to -1, giving 0.001. Equal limits give a step of 0, which PropertyInfoGetRange
      // reports as 1.
      step = std::pow(10.0, d > 1 ? std::ceil(std::log10(d)) : std::floor(std::log10(d))) / 100;
    } else {
      row->row_flags = static_cast<uint16_t>((row->row_flags | ROW_STEPPED) & ~ROW_BOUNDED);
    }
    step = std::fabs(step);
  }
  row->value.u.num.min.d = min;
  row->value.u.num.max.d = max;
  row->value.u.num.step.d = step;
  return 1;
}

// The integer twin of PropertyInfoSetRange writes the i members, so such a row must be read back
// with the integer accessors.
int PropertyInfoSetIntRange(PROPERTY_INFO *row, JIX_LONG64 min, JIX_LONG64 max, JIX_LONG64 step) {
  if (!row) return 0;
  if (row->flags & PD_VALID_RANGE) {
    if (step != 0) {
      row->row_flags = static_cast<uint16_t>((row->row_flags | ROW_STEPPED) & ~ROW_BOUNDED);
    } else {
      row->row_flags = static_cast<uint16_t>((row->row_flags | ROW_BOUNDED) & ~ROW_STEPPED);
      // No step is derived from the span here: a bounded integer row moves by whole units.
      step = 1;
    }
    if (step < 0) step = -step;
  }
  row->value.u.num.min.i = min;
  row->value.u.num.max.i = max;
  row->value.u.num.step.i = step;
  return 1;
}

// Each output may be null when the caller does not want it.
int PropertyInfoGetRange(PROPERTY_INFO *row, double *min, double *max, double *step) {
  if (!row) return 0;
  if (min) *min = row->value.u.num.min.d;
  if (max) *max = row->value.u.num.max.d;
  // A stored step of 0 is reported as 1, so the result can serve as the divisor in
  // PropertyNumberToTrackPos.
  if (step) *step = row->value.u.num.step.d == 0 ? 1 : row->value.u.num.step.d;
  return 1;
}

int PropertyInfoGetIntRange(PROPERTY_INFO *row, JIX_LONG64 *min, JIX_LONG64 *max, JIX_LONG64 *step) {
  if (!row) return 0;
  if (min) *min = row->value.u.num.min.i;
  if (max) *max = row->value.u.num.max.i;
  if (step) *step = row->value.u.num.step.i == 0 ? 1 : row->value.u.num.step.i;
  return 1;
}

int PropertyInfoSetDouble(PROPERTY_INFO *row, double x) {
  if (!row) return 0;
  // The cell type, not the mode bits in row_flags, decides how x is fitted, so it must be set
  // before the number is. The range must be stored first too, since snapping and clamping read it.
  // Other cell types ignore x, yet the result is still 1.
  switch (row->cell_type) {
    case CELL_NUMBER: row->value.u.num.number.d = x; break;
    case CELL_NUMBER_STEP: row->value.u.num.number.d = PropertySnapDouble(row, x); break;
    case CELL_NUMBER_RANGE: row->value.u.num.number.d = PropertyClampDouble(row, x); break;
    default: break;
  }
  return 1;
}

int PropertyInfoSetInteger(PROPERTY_INFO *row, JIX_LONG64 n) {
  if (!row) return 0;
  switch (row->cell_type) {
    case CELL_NUMBER: row->value.u.num.number.i = n; break;
    case CELL_NUMBER_STEP: row->value.u.num.number.i = PropertySnapInteger(row, n); break;
    case CELL_NUMBER_RANGE: row->value.u.num.number.i = PropertyClampInteger(row, n); break;
    default: break;
  }
  return 1;
}

double PropertyInfoGetDouble(PROPERTY_INFO *row) { return row ? row->value.u.num.number.d : 0; }
JIX_LONG64 PropertyInfoGetInteger(PROPERTY_INFO *row) { return row ? row->value.u.num.number.i : 0; }

// The minimum is tested first. A NaN fails both comparisons and comes back unchanged.
double PropertyClampDouble(PROPERTY_INFO *row, double x) {
  const auto &n = row->value.u.num;
  return x < n.min.d ? n.min.d : x > n.max.d ? n.max.d : x;
}

JIX_LONG64 PropertyClampInteger(PROPERTY_INFO *row, JIX_LONG64 x) {
  const auto &n = row->value.u.num;
  return x < n.min.i ? n.min.i : x > n.max.i ? n.max.i : x;
}

// Rounds to the nearest step counted from the minimum, not from zero. With min 1, max 10 and step
// 3 the steps are 1, 4, 7 and 10, so 5 becomes 4 and 6 becomes 7.
double PropertySnapDouble(PROPERTY_INFO *row, double x) {
  const auto &n = row->value.u.num;
  if (x < n.min.d) return n.min.d;
  if (x > n.max.d) return n.max.d;
  // Written as a negated test so that a NaN step is caught along with zero and negative ones; the
  // division below needs a positive step.
  if (!(n.step.d > 0)) return x;
  const double q = (x - n.min.d) / n.step.d;
  const double f = std::floor(q), c = std::ceil(q);
  if (c - q > q - f) return n.min.d + f * n.step.d;
  // A tie goes to the upper step, which is never taken beyond the maximum
  // (the stored value stays inside the valid range).
  return std::fmin(n.min.d + c * n.step.d, n.max.d);
}

// Works in integers throughout, so large values lose no digits to a double. An equal distance goes
// to the lower step, unlike in PropertySnapDouble.
JIX_LONG64 PropertySnapInteger(PROPERTY_INFO *row, JIX_LONG64 x) {
  const auto &n = row->value.u.num;
  if (x < n.min.i) return n.min.i;
  if (x > n.max.i) return n.max.i;
  if (n.step.i <= 0) return x;
  const JIX_LONG64 q = (x - n.min.i) / n.step.i;
  const JIX_LONG64 lower = n.min.i + q * n.step.i;
  JIX_LONG64 upper = n.min.i + (q + 1) * n.step.i;
  // The upper candidate is cut to the maximum before the distances are compared, which makes the
  // maximum itself reachable. With min 0, max 10 and step 7, 9 lies between 7 and 10 and becomes
  // 10; against an uncut 14 it would become 7.
  if (upper > n.max.i) upper = n.max.i;
  return x - lower > upper - x ? upper : lower;
}

// ---- Indexes, colours, fills ------------------------------------------------------

int PropertyInfoSetLinestyle(PROPERTY_INFO *row, int n) {
  if (!row) return 0;
  row->value.u.index = n;
  return 1;
}
int PropertyInfoSetThickness(PROPERTY_INFO *row, int n) { return PropertyInfoSetLinestyle(row, n); }
int PropertyInfoSetSymbol(PROPERTY_INFO *row, int n) { return PropertyInfoSetLinestyle(row, n); }
int PropertyInfoGetLinestyle(PROPERTY_INFO *row) { return row ? row->value.u.index : 0; }
// The fallback for a null row is 1 here and for symbols, but 0 for line styles.
int PropertyInfoGetThickness(PROPERTY_INFO *row) { return row ? row->value.u.index : 1; }
int PropertyInfoGetSymbol(PROPERTY_INFO *row) { return row ? row->value.u.index : 1; }

int PropertyInfoSetColor(PROPERTY_INFO *row, uint32_t rgb) {
  if (!row) return 0;
  row->value.u.rgb = rgb;
  return 1;
}
uint32_t PropertyInfoGetColor(PROPERTY_INFO *row) { return row ? row->value.u.rgb : 0; }

// The kind decides what a, b and c mean: kind 1 takes all three as values, kind 2 takes a as the
// pattern, and another kind stores only itself.
int PropertyInfoSetFill(PROPERTY_INFO *row, int kind, int a, int b, int c) {
  if (!row) return 0;
  auto &f = row->value.u.fill;
  f.fill_kind = kind;
  if (kind == 1) {
    f.fill_values[0] = a;
    f.fill_values[1] = b;
    f.fill_values[2] = c;
  } else if (kind == 2) {
    f.pattern = a;
  }
  return 1;
}

int PropertyInfoGetFill(PROPERTY_INFO *row, int *kind, int *a, int *b, int *c) {
  if (!row) return 0;
  const auto &f = row->value.u.fill;
  // Outputs that the stored kind does not use are reported as 0, so the caller never sees
  // leftovers of an earlier fill.
  int out[4] = {f.fill_kind, 0, 0, 0};
  if (f.fill_kind == 1) {
    out[1] = f.fill_values[0];
    out[2] = f.fill_values[1];
    out[3] = f.fill_values[2];
  } else if (f.fill_kind == 2) {
    out[1] = f.pattern;
  }
  int *dest[4] = {kind, a, b, c};
  for (int i = 0; i < 4; ++i)
    if (dest[i]) *dest[i] = out[i];
  return 1;
}

// ---- Parsing ----------------------------------------------------------------------

int PropertyParseDouble(const char *text, double *out) {
  if (!text || !*text) return 0;
  char *end = nullptr;
  errno = 0;
  const double d = std::strtod(text, &end);
  if (end == text) return 0;
  // An overflowing number such as 1e999 comes back from strtod as infinity and is refused, as is a
  // typed infinity.
  if (d == HUGE_VAL || d == -HUGE_VAL) return 0;
  if (*end) return 0;
  // Catches underflow: 1e-400 reads as 0 although it has a nonzero digit, so it is refused, while
  // "0.00" passes.
  if (d == 0 && std::strpbrk(text, "123456789")) return 0;
  *out = d;
  return 1;
}

int PropertyParseInteger(const char *text, JIX_LONG64 *out) {
  if (!text || !*text) return 0;
  double d = 0;
  // Text with an exponent goes through the double parser first and is cut toward zero, so "1.5e3"
  // gives 1500; the digit reader below would stop at the point and give 1.
  if (std::strpbrk(text, "deDE") && PropertyParseDouble(text, &d)) {
    *out = static_cast<JIX_LONG64>(std::trunc(d));
    return 1;
  }
  char *end = nullptr;
  // Reads the leading digits and ignores what follows, so "3.7" gives 3. A minus sign is accepted
  // by strtoull, which wraps the value; the cast back to signed turns "-5" into -5 again.
  const unsigned long long u = std::strtoull(text, &end, 10);
  if (end == text) return 0;
  *out = static_cast<JIX_LONG64>(u);
  return 1;
}

// ---- Track bars -----------------------------------------------------------------------

double PropertyRoundNearInteger(double x) {
  if (std::ceil(x) != std::ceil(x + 0.00001)) return std::ceil(x);
  if (std::floor(x) != std::floor(x - 0.00001)) return std::floor(x);
  return x;
}

int32_t PropertyNumberToTrackPos(double min, double, double step, double x) {
  // The rounding must come before the truncation: 0.3 / 0.1 is slightly less than 3 in binary and
  // would otherwise land on position 2. The step must not be 0.
  return static_cast<int32_t>(std::trunc(PropertyRoundNearInteger((x - min) / step)));
}

// The last position can lie past the maximum, hence the clamp: with min 0, max 1 and step 0.3,
// position 4 gives 1.2 and becomes 1.
double PropertyNumberFromTrack(double min, double max, double step, int32_t position) {
  const double x = PropertyRoundNearInteger(min + position * step);
  return x < min ? min : x > max ? max : x;
}

// The division drops the remainder, so a value between steps does not survive the round trip: with
// min 0 and step 3, 8 gives position 2, which reads back as 6. The step must not be 0.
JIX_LONG64 PropertyIntegerToTrackPos(JIX_LONG64 min, JIX_LONG64, JIX_LONG64 step, JIX_LONG64 n) {
  return (n - min) / step;
}

JIX_LONG64 PropertyIntegerFromTrack(JIX_LONG64 min, JIX_LONG64 max, JIX_LONG64 step, JIX_LONG64 position) {
  const JIX_LONG64 n = min + step * position;
  return n < min ? min : n > max ? max : n;
}

const char *PropertySymbolName(int index) { return index >= 0 && index < 27 ? kSymbolNames[index] : "Error"; }

// ---- A row's value as a variable --------------------------------------------------------

JIX_VPTR PropertyListGetValue(PROPERTY_LIST *list, const char *identifier) {
  PROPERTY_INFO *row = PropertyListFind(list, identifier, nullptr);
  // MSG_LONGJMP leaves the function, so row is not null below.
  if (!row) JIX_Message(JIX_M_WIDGET_PSNOFIND, MSG_LONGJMP, identifier ? identifier : "");
  const PROPERTY_VALUE &v = row->value;
  JIX_LONG index = 0;
  UCHAR rgb[3];
  // Starts at index, so the cases that yield a plain number need only set it. It may point at
  // locals or into the row, so it is good only for the conversion call at the end.
  const void *datum = &index;
  switch (row->cell_type) {
    case CELL_STRING:
    case CELL_USERDEF: datum = v.u.text ? v.u.text : ""; break;
    case CELL_ENUMLIST:
    case CELL_BOOLEAN: index = v.u.list.selected; break;
    case CELL_LINESTYLE:
    case CELL_THICKNESS:
    case CELL_SYMBOL: index = v.u.index; break;
    case CELL_COLOR:
      // The low byte comes first: 0x0A141E gives 30, 20, 10.
      rgb[0] = static_cast<UCHAR>(v.u.rgb & 0xFF);
      rgb[1] = static_cast<UCHAR>((v.u.rgb >> 8) & 0xFF);
      rgb[2] = static_cast<UCHAR>((v.u.rgb >> 16) & 0xFF);
      datum = rgb;
      break;
    case CELL_FILLPATTERN: index = v.u.fill.pattern; break;
    case CELL_NUMBER:
    case CELL_NUMBER_STEP:
    // The address serves doubles and integers alike; the property type passed below says how to
    // read it.
    case CELL_NUMBER_RANGE: datum = &v.u.num.number; break;
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "PropertyListGetValue(): invalid cell type.");
  }
  return JIX_itPropValueToVar(row->prop_type, datum);
}

// ---- Handlers ---------------------------------------------------------------------------

int PropSheetTextWidth(WIDGET_REC *, const char *text) {
  int width = 0, height = 0;
  JIX_WinGetTextExtent(text, nullptr, &width, &height);
  return width;
}

int PropSheetRowHeight(WIDGET_REC *sheet) { return sheet ? sheet->area.propsheet.row_height : 0; }

namespace {

// Measures only the first 25 characters, so a long text does not ask for an equally wide column.
// The empty argument, when given, stands in for a blank text so that the cell keeps some width.
int measure_first_25(PROPERTY_INFO *row, const char *empty) {
  const char *text = row->value.u.text ? row->value.u.text : "";
  if (!*text && empty) text = empty;
  return PropSheetTextWidth(row->sheet, std::string(text).substr(0, 25).c_str());
}

int measure_string(PROPERTY_INFO *row) { return measure_first_25(row, nullptr); }
int measure_userdef(PROPERTY_INFO *row) { return measure_first_25(row, "012345678901234"); }

int measure_list(PROPERTY_INFO *row) {
  // An empty list measures one pixel less than the letter W added below.
  int widest = -1;
  for (const STRING_LIST_NODE *n = row->value.u.list.first; n; n = n->next)
    widest = std::max(widest, PropSheetTextWidth(row->sheet, n->text));
  return widest + PropSheetTextWidth(row->sheet, "W");
}

// A fixed sample stands for every number, so the width does not change with the value.
int measure_number(PROPERTY_INFO *row) { return PropSheetTextWidth(row->sheet, "-8888888888."); }
int measure_linestyle(PROPERTY_INFO *row) { return PropSheetTextWidth(row->sheet, "No line"); }

int measure_thickness(PROPERTY_INFO *row) {
  char text[32];
  std::snprintf(text, sizeof text, "%d -----", 10);
  return PropSheetTextWidth(row->sheet, text);
}

int measure_symbol(PROPERTY_INFO *row) {
  int widest = 0;
  for (const char *name : kSymbolNames)
    widest = std::max(widest, PropSheetTextWidth(row->sheet, name) + PropSheetRowHeight(row->sheet));
  return widest;
}

int measure_color(PROPERTY_INFO *row) {
  return PropSheetTextWidth(row->sheet, "[888,888,888]") + 2 * PropSheetRowHeight(row->sheet);
}

int count_list(PROPERTY_INFO *row) { return StringListCount(&row->value.u.list); }
int count_linestyles(PROPERTY_INFO *) { return 7; }
int count_thicknesses(PROPERTY_INFO *) { return 10; }
int count_symbols(PROPERTY_INFO *) { return 27; }

}  // namespace

// The cell type must be set before this call. Only the handlers named for that type are assigned;
// the others keep what they held.
void PropertyInfoInstallHandlers(PROPERTY_INFO *row) {
  if (!row) return;
  switch (row->cell_type) {
    case CELL_STRING: row->on_measure = measure_string; break;
    case CELL_USERDEF: row->on_measure = measure_userdef; break;
    case CELL_ENUMLIST:
    case CELL_BOOLEAN:
      row->on_measure = measure_list;
      row->on_count = count_list;
      break;
    case CELL_NUMBER:
    case CELL_NUMBER_STEP:
    case CELL_NUMBER_RANGE: row->on_measure = measure_number; break;
    case CELL_LINESTYLE:
      row->on_measure = measure_linestyle;
      row->on_count = count_linestyles;
      // The three index kinds have setters and getters of one signature, so the sheet can drive
      // them through the same pair of pointers, and each commit queues a change event.
      row->on_set_choice = PropertyInfoSetLinestyle;
      row->on_get_choice = PropertyInfoGetLinestyle;
      row->on_commit = PropSheetQueueChangeEvent;
      break;
    case CELL_THICKNESS:
      row->on_measure = measure_thickness;
      row->on_count = count_thicknesses;
      row->on_set_choice = PropertyInfoSetThickness;
      row->on_get_choice = PropertyInfoGetThickness;
      row->on_commit = PropSheetQueueChangeEvent;
      break;
    case CELL_SYMBOL:
      row->on_measure = measure_symbol;
      row->on_count = count_symbols;
      row->on_set_choice = PropertyInfoSetSymbol;
      row->on_get_choice = PropertyInfoGetSymbol;
      row->on_commit = PropSheetQueueChangeEvent;
      break;
    case CELL_COLOR: row->on_measure = measure_color; break;
    default: break;
  }
}
