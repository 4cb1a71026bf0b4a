// WIDGET_INFO: the keyword table with one option code per option keyword,
// the option properties, and the answer of every option for each widget ID.
// Also the generic helpers behind some answers: the managed bases, a
// widget's children, its place among its siblings, and the search by UNAME.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "compiler/interp/keywords.hpp"
#include "widgets/wid_propsheet.hpp"
#include "windows/tree/w_dragdrop.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

namespace jix {
namespace {

// Option codes.
enum Opt {
  // Zero is also what run ends up with when no keyword is given, so a bare call gives the version
  // structure.
  kVersion = 0,
  kActive = 1,
  kXmanagerBlock = 2,
  kChild = 3,
  kParent = 4,
  kSibling = 5,
  kValidId = 6,
  kType = 7,
  kRealized = 8,
  kEventFunc = 9,
  kEventPro = 10,
  kTextTopLine = 11,
  kTextAllEvents = 12,
  kTextEditable = 13,
  kTextXYToOffset = 14,
  kTextOffsetToXY = 15,
  kTextNumber = 16,
  kTextSelect = 17,
  kDrawButtonEvents = 18,
  kDrawExposeEvents = 19,
  kDrawMotionEvents = 20,
  kDrawViewportEvents = 21,
  kListNumber = 22,
  kListTop = 23,
  kListSelect = 24,
  kListNumVisible = 25,
  kListMultiple = 26,
  kSliderMinMax = 27,
  kGeometry = 28,
  kTrackingEvents = 29,
  kName = 30,
  kDroplistNumber = 31,
  kDroplistSelect = 32,
  kUpdate = 33,
  kTlbKillRequestEvents = 34,
  kDynamicResize = 35,
  kTableSelect = 36,
  kTableAllEvents = 37,
  kTableEditable = 38,
  kTableView = 39,
  kColumnWidths = 40,
  kRowHeights = 41,
  kTableEditCell = 42,
  kManaged = 43,
  kModal = 44,
  kKbrdFocusEvents = 45,
  kUname = 46,
  kFindByUname = 47,
  kSystemColors = 48,
  kContextEvents = 49,
  kFontname = 50,
  kMap = 51,
  kSensitive = 52,
  kVisible = 53,
  kTlbIconifyEvents = 54,
  kTlbMoveEvents = 55,
  // Nothing in kDefs carries this code. run and long_answer both raise an internal error if it
  // turns up.
  kNoKeyword = 56,
  kTlbSizeEvents = 57,
  kTabCurrent = 58,
  kTabNumber = 59,
  kTabMultiline = 60,
  kDrawKeyboardEvents = 61,
  kTreeSelect = 62,
  kTreeExpanded = 63,
  kButtonSet = 64,
  kComboboxNumber = 65,
  kComboboxGettext = 66,
  kTooltip = 67,
  kPropertyValid = 68,
  kPropertyValue = 69,
  kTreeRoot = 70,
  kTableDisjointSelection = 71,
  kPushbuttonEvents = 72,
  kTabMode = 73,
  kPropsheetNSelected = 74,
  kPropsheetSelected = 75,
  kMultipleProperties = 76,
  kTableForegroundColor = 77,
  kTableBackgroundColor = 78,
  kTableFont = 79,
  kStringSize = 80,
  kDrawWheelEvents = 81,
  kDraggable = 82,
  kDropEvents = 83,
  kDragNotify = 84,
  kTreeBitmap = 85,
  kTreeFolder = 86,
  kTreeIndex = 87,
  kMask = 88,
  kAllChildren = 89,
  kNChildren = 90,
  kTreeDragSelect = 91,
  kExternalWindow = 92,
  kDragTypes = 93,
  kDragData = 94,
  kFuncGetValue = 95,
  kProSetValue = 96,
  kTreeCheckbox = 97,
  kTreeChecked = 98,
  kListEvents = 99,
  kDisplay = 100,
  // One more than the largest code. It sizes kProperties, which run indexes with the option code
  // without a range check, so a new option must take a code below it and raise it by one.
  kOptCount = 101
};

// Option properties.
constexpr unsigned char kNeedsId = 0x1, kNoLookup = 0x2, kString = 0x4, kTwo = 0x8;

// Each code starts out as needing an ID, and the later loops clear or add bits, so the filling
// loop has to come first. For example UNAME ends as 0x5 (ID and string), MANAGED as 0x3 (ID, no
// lookup), STRING_SIZE as 0x9 (ID and two numbers) and VERSION as 0. An option with neither
// kString nor kTwo that has no branch of its own in run is answered as a long by long_answer.
constexpr std::array<unsigned char, kOptCount> make_properties() {
  std::array<unsigned char, kOptCount> p{};
  for (auto &b : p) b = kNeedsId;
  // Plain assignment here, not an OR: these four lose the ID bit, and run then sends them to no_id
  // even when an ID was passed.
  for (int o : {kVersion, kActive, kXmanagerBlock, kDisplay}) p[o] = 0;
  // These two accept an ID that names no widget. The others go through JIX_WidgetLookupIds, which
  // is given a bad-ID message to raise.
  for (int o : {kValidId, kManaged}) p[o] |= kNoLookup;
  for (int o : {kEventFunc, kEventPro, kName, kUname, kFontname, kTooltip, kDragNotify, kFuncGetValue, kProSetValue})
    p[o] |= kString;
  for (int o : {kTextOffsetToXY, kTextSelect, kSliderMinMax, kTableView, kTableEditCell, kStringSize}) p[o] |= kTwo;
  return p;
}
// Computed at compile time, so the loops above cost nothing at run time.
constexpr auto kProperties = make_properties();

// The options whose answer is built per ID rather than into one array.
bool built_per_case(int o) {
  // This list must match the cases of case_answer. An option listed here but not handled there
  // raises the internal error, and one handled there but not listed here never reaches its case.
  switch (o) {
    case kPropertyValue:
    case kPropsheetSelected:
    case kColumnWidths:
    case kRowHeights:
    case kTableEditable:
    case kTableForegroundColor:
    case kTableBackgroundColor:
    case kTableSelect:
    case kTableFont:
    case kTreeBitmap:
    case kTreeSelect:
    case kTreeDragSelect:
    case kComboboxGettext:
    case kListSelect:
    case kAllChildren:
    case kDragTypes:
    case kDragData: return true;
    default: return false;
  }
}

// The keywords sorted by name. Option keywords carry their code; the others
// their value.
enum Kind { kOption, kValue };
// The code counts only for kOption entries. The kValue entries hold 0, and keyword_table tells
// them apart by name.
struct KeywordDef {
  const char *name;
  Kind kind;
  int code;
};
// A new kOption entry needs only its line here, in sorted place, plus an answer for its code. A
// new kValue entry also needs a branch in keyword_table, because the last branch there takes
// whatever is left to be UNITS.
constexpr KeywordDef kDefs[] = {
    {"ACTIVE", kOption, kActive},
    {"ALL_CHILDREN", kOption, kAllChildren},
    {"BUTTON_SET", kOption, kButtonSet},
    {"CHILD", kOption, kChild},
    {"COLUMN_WIDTHS", kOption, kColumnWidths},
    {"COMBOBOX_GETTEXT", kOption, kComboboxGettext},
    {"COMBOBOX_NUMBER", kOption, kComboboxNumber},
    {"COMPONENT", kValue, 0},
    {"CONTEXT_EVENTS", kOption, kContextEvents},
    {"DISPLAY", kOption, kDisplay},
    {"DRAGGABLE", kOption, kDraggable},
    {"DRAG_DATA", kValue, 0},
    {"DRAG_NOTIFY", kOption, kDragNotify},
    {"DRAG_TYPES", kOption, kDragTypes},
    {"DRAW_BUTTON_EVENTS", kOption, kDrawButtonEvents},
    {"DRAW_EXPOSE_EVENTS", kOption, kDrawExposeEvents},
    {"DRAW_KEYBOARD_EVENTS", kOption, kDrawKeyboardEvents},
    {"DRAW_MOTION_EVENTS", kOption, kDrawMotionEvents},
    {"DRAW_VIEWPORT_EVENTS", kOption, kDrawViewportEvents},
    {"DRAW_WHEEL_EVENTS", kOption, kDrawWheelEvents},
    {"DROPLIST_NUMBER", kOption, kDroplistNumber},
    {"DROPLIST_SELECT", kOption, kDroplistSelect},
    {"DROP_EVENTS", kOption, kDropEvents},
    {"DYNAMIC_RESIZE", kOption, kDynamicResize},
    {"EVENT_FUNC", kOption, kEventFunc},
    {"EVENT_PRO", kOption, kEventPro},
    {"EXTERNAL_WINDOW", kOption, kExternalWindow},
    {"FIND_BY_UNAME", kValue, 0},
    {"FONTNAME", kOption, kFontname},
    {"FUNC_GET_VALUE", kOption, kFuncGetValue},
    {"GEOMETRY", kOption, kGeometry},
    {"KBRD_FOCUS_EVENTS", kOption, kKbrdFocusEvents},
    {"LIST_EVENTS", kOption, kListEvents},
    {"LIST_MULTIPLE", kOption, kListMultiple},
    {"LIST_NUMBER", kOption, kListNumber},
    {"LIST_NUM_VISIBLE", kOption, kListNumVisible},
    {"LIST_SELECT", kOption, kListSelect},
    {"LIST_TOP", kOption, kListTop},
    {"MANAGED", kOption, kManaged},
    {"MAP", kOption, kMap},
    {"MASK", kOption, kMask},
    {"MODAL", kOption, kModal},
    {"MULTIPLE_PROPERTIES", kOption, kMultipleProperties},
    {"NAME", kOption, kName},
    {"N_CHILDREN", kOption, kNChildren},
    {"PARENT", kOption, kParent},
    {"PROPERTYSHEET_NSELECTED", kOption, kPropsheetNSelected},
    {"PROPERTYSHEET_SELECTED", kOption, kPropsheetSelected},
    {"PROPERTY_VALID", kValue, 0},
    {"PROPERTY_VALUE", kValue, 0},
    {"PRO_SET_VALUE", kOption, kProSetValue},
    {"PUSHBUTTON_EVENTS", kOption, kPushbuttonEvents},
    {"REALIZED", kOption, kRealized},
    {"ROW_HEIGHTS", kOption, kRowHeights},
    {"SENSITIVE", kOption, kSensitive},
    {"SIBLING", kOption, kSibling},
    {"SLIDER_MIN_MAX", kOption, kSliderMinMax},
    {"STRING_SIZE", kValue, 0},
    {"SYSTEM_COLORS", kOption, kSystemColors},
    {"TABLE_ALL_EVENTS", kOption, kTableAllEvents},
    {"TABLE_BACKGROUND_COLOR", kOption, kTableBackgroundColor},
    {"TABLE_DISJOINT_SELECTION", kOption, kTableDisjointSelection},
    {"TABLE_EDITABLE", kOption, kTableEditable},
    {"TABLE_EDIT_CELL", kOption, kTableEditCell},
    {"TABLE_FONT", kOption, kTableFont},
    {"TABLE_FOREGROUND_COLOR", kOption, kTableForegroundColor},
    {"TABLE_SELECT", kOption, kTableSelect},
    {"TABLE_VIEW", kOption, kTableView},
    {"TAB_CURRENT", kOption, kTabCurrent},
    {"TAB_MODE", kOption, kTabMode},
    {"TAB_MULTILINE", kOption, kTabMultiline},
    {"TAB_NUMBER", kOption, kTabNumber},
    {"TEXT_ALL_EVENTS", kOption, kTextAllEvents},
    {"TEXT_EDITABLE", kOption, kTextEditable},
    {"TEXT_NUMBER", kOption, kTextNumber},
    {"TEXT_OFFSET_TO_XY", kValue, 0},
    {"TEXT_SELECT", kOption, kTextSelect},
    {"TEXT_TOP_LINE", kOption, kTextTopLine},
    {"TEXT_XY_TO_OFFSET", kValue, 0},
    {"TLB_ICONIFY_EVENTS", kOption, kTlbIconifyEvents},
    {"TLB_KILL_REQUEST_EVENTS", kOption, kTlbKillRequestEvents},
    {"TLB_MOVE_EVENTS", kOption, kTlbMoveEvents},
    {"TLB_SIZE_EVENTS", kOption, kTlbSizeEvents},
    {"TOOLTIP", kOption, kTooltip},
    {"TRACKING_EVENTS", kOption, kTrackingEvents},
    {"TREE_BITMAP", kOption, kTreeBitmap},
    {"TREE_CHECKBOX", kOption, kTreeCheckbox},
    {"TREE_CHECKED", kOption, kTreeChecked},
    {"TREE_DRAG_SELECT", kOption, kTreeDragSelect},
    {"TREE_EXPANDED", kOption, kTreeExpanded},
    {"TREE_FOLDER", kOption, kTreeFolder},
    {"TREE_INDEX", kOption, kTreeIndex},
    {"TREE_ROOT", kOption, kTreeRoot},
    {"TREE_SELECT", kOption, kTreeSelect},
    {"TYPE", kOption, kType},
    {"UNAME", kOption, kUname},
    {"UNITS", kValue, 0},
    {"UPDATE", kOption, kUpdate},
    {"USE_TABLE_SELECT", kValue, 0},
    {"VALID_ID", kOption, kValidId},
    {"VERSION", kOption, kVersion},
    {"VISIBLE", kOption, kVisible},
    {"XMANAGER_BLOCK", kOption, kXmanagerBlock},
};
constexpr int kKwCount = sizeof kDefs / sizeof kDefs[0];
// The comparison is strict, so a duplicate name fails the build as well as a misplaced one. The
// order is by character code, in which the underscore follows the capitals: DRAGGABLE comes before
// DRAG_DATA, and PROPERTY_VALUE before PRO_SET_VALUE.
constexpr bool sorted() {
  for (int i = 1; i < kKwCount; ++i)
    if (!(std::string_view(kDefs[i - 1].name) < std::string_view(kDefs[i].name))) return false;
  return true;
}
static_assert(sorted(), "the keyword table is sorted by name");

// An option keyword given with a true value stores its code with this mark,
// so that a given VERSION (code 0) is seen too.
constexpr int kGivenMark = 0x800;

// The keyword processor fills this by byte offset from the entries built in keyword_table. Members
// can be reordered after the first, but a changed type must be matched by the entry that points at
// it.
struct Record {
  JIX_KW_RESULT_FIRST_FIELD;
  // Indexed by the keyword's position in kDefs, not by its option code. The slots of kValue
  // keywords are never pointed at and stay zero, so run can scan the whole array for given
  // options.
  JIX_LONG option[kKwCount];
  JIX_VPTR component;
  int drag_data_given;
  JIX_STRING drag_data;
  int find_given;
  JIX_STRING find;
  // Both PROPERTY_VALID and PROPERTY_VALUE put their string in identifier; these two flags tell
  // which of them was given.
  int valid_given, value_given;
  JIX_STRING identifier;
  JIX_STRING string_size[2];
  // Number of strings passed, 0 when STRING_SIZE is absent. run uses it as the given flag, and
  // two_answer uses it to see whether a font followed the text.
  JIX_MEMINT string_size_n;
  // A separate flag is needed because 0 is a meaningful text offset and could not be told from an
  // absent keyword.
  int offset_given;
  JIX_LONG offset;
  JIX_LONG xy[2];
  JIX_MEMINT xy_n;
  JIX_LONG units;
  JIX_VPTR use_table_select;
};

// Keyword entries hold offsets in pointer fields, so the result is a number in pointer form and
// must never be dereferenced.
void *at(size_t offset) { return reinterpret_cast<void *>(offset); }

// Builds the table on the first call and hands out the same one afterwards. The two extra places
// are the entry with the empty name in front and the one with the null name at the end, so keyword
// i of kDefs sits at table[i + 1].
const JIX_KW_ITEM *keyword_table() {
  static JIX_KW_ITEM table[kKwCount + 2];
  // Accepts one or two strings: the text, then optionally a font. The descriptors are static
  // because the table keeps their real addresses, while the fields inside them are offsets into
  // Record.
  static JIX_KW_ARR_DESC string_size{at(offsetof(Record, string_size)), 1, 2, at(offsetof(Record, string_size_n))};
  // Lower and upper limit are both 2, so an x without a y is not accepted.
  static JIX_KW_ARR_DESC xy{at(offsetof(Record, xy)), 2, 2, at(offsetof(Record, xy_n))};
  static bool made = false;
  if (made) return table;
  table[0] = {"", 0, 0, 0, nullptr, nullptr};
  for (int i = 0; i < kKwCount; ++i) {
    const KeywordDef &k = kDefs[i];
    JIX_KW_ITEM &e = table[i + 1];
    // The default is a scalar long without flags. The branches below change only what differs, and
    // so TEXT_OFFSET_TO_XY leaves type and flags alone.
    e = {k.name, JIX_TYP_LONG, 1, 0, nullptr, nullptr};
    if (k.kind == kOption) {
      // With JIX_KW_VALUE the low bits of the flags are what gets stored for a true value. A
      // keyword given as 0, such as REALIZED=0, leaves its slot at zero and counts as not given.
      e.flags = JIX_KW_VALUE | JIX_KW_ZERO | kGivenMark | k.code;
      e.value = at(offsetof(Record, option) + static_cast<size_t>(i) * sizeof(JIX_LONG));
      continue;
    }
    const std::string_view n(k.name);
    if (n == "COMPONENT" || n == "USE_TABLE_SELECT") {
      e.type = 0;
      // The variable itself is taken, without conversion. choose_component checks the type of
      // COMPONENT later, and USE_TABLE_SELECT is handed on to the table code as it came.
      e.flags = JIX_KW_VIN | JIX_KW_ZERO;
      e.value = at(n == "COMPONENT" ? offsetof(Record, component) : offsetof(Record, use_table_select));
    } else if (n == "DRAG_DATA" || n == "FIND_BY_UNAME" || n == "PROPERTY_VALID" || n == "PROPERTY_VALUE") {
      e.type = JIX_TYP_STRING;
      // DRAG_DATA is the starting case, and the three tests below replace both offsets for the
      // other names.
      size_t given = offsetof(Record, drag_data_given), value = offsetof(Record, drag_data);
      if (n == "FIND_BY_UNAME") given = offsetof(Record, find_given), value = offsetof(Record, find);
      if (n == "PROPERTY_VALID") given = offsetof(Record, valid_given), value = offsetof(Record, identifier);
      if (n == "PROPERTY_VALUE") given = offsetof(Record, value_given), value = offsetof(Record, identifier);
      e.specified = at(given);
      e.value = at(value);
    } else if (n == "STRING_SIZE") {
      e.type = JIX_TYP_STRING;
      e.flags = JIX_KW_ARRAY;
      e.value = &string_size;
    } else if (n == "TEXT_OFFSET_TO_XY") {
      e.specified = at(offsetof(Record, offset_given));
      e.value = at(offsetof(Record, offset));
    } else if (n == "TEXT_XY_TO_OFFSET") {
      e.flags = JIX_KW_ARRAY;
      // An array entry points at its descriptor, not at an offset in Record; the descriptor leads
      // on to xy and xy_n.
      e.value = &xy;
    } else {  // UNITS
      e.flags = JIX_KW_ZERO;
      e.value = at(offsetof(Record, units));
    }
  }
  // The null name marks the end of the table.
  table[kKwCount + 1] = {nullptr, 0, 0, 0, nullptr, nullptr};
  made = true;
  return table;
}

// The string returned owns its storage, and the caller takes that over by plain copy, as run does
// when it fills a string vector. Empty text stores nothing and leaves the zeroed descriptor, which
// is a valid empty string.
JIX_STRING make_string(const std::string &text) {
  JIX_STRING s{};
  if (!text.empty()) JIX_StrStore(&s, text.c_str());
  return s;
}

// Copies by stored length, so the name need not end in a zero byte. No callback, or one without a
// name, gives an empty string.
std::string callback_name(const WIDGET_CALLBACK_REC *cb) {
  return cb && cb->name ? std::string(cb->name->name, cb->name->len) : std::string();
}

// The test is made on the full 64 bits and reduced to 1 or 0. Returning the masked word itself
// would lose a flag that lies above the range of JIX_LONG.
JIX_LONG bits(uint64_t word, uint64_t bit) { return (word & bit) ? 1 : 0; }

// A slot of the window system table may be null, and then the given fallback is the answer. The
// callers use -1 or 0 for it, matching what they return for a widget of the wrong type, and 1 for
// SENSITIVE.
JIX_LONG long_slot(int (*slot)(WIDGET_REC *), WIDGET_REC *w, JIX_LONG otherwise) {
  return slot ? slot(w) : otherwise;
}

// MAP: 1 unless w or an ancestor below the root is an unmapped base that is
// not a menu bar.
JIX_LONG mapped(WIDGET_REC *w) {
  // Widgets other than bases are passed over, so a button is judged only by the bases above it:
  // inside an unmapped base it gives 0, even if the bases further up are mapped.
  for (; w && w != &JIX_WidgetRootRec; w = w->parent)
    if (w->type == WIDGET_T_BASE && !(w->options & WOPT_MENUBAR) && !(w->state & WSTATE_MAPPED)) return 0;
  return 1;
}

// True for a tree widget that sits in another tree widget. The outermost tree is not a node, since
// its parent is of another type.
bool is_tree_node(const WIDGET_REC *w) {
  return w->type == WIDGET_T_TREE && w->parent && w->parent->type == WIDGET_T_TREE;
}

// The call's state.
// The cells of USE_TABLE_SELECT for the table options, released with the
// scope.
struct TableAnswerCells {
  // With the order reversed, the initializer of made would run after table_use_select had set it
  // and turn it back to false, and the cells would not be released.
  bool made = false;  // before v, which its constructor sets with it
  JIX_VPTR v = nullptr;
  TableAnswerCells(WIDGET_REC *w, JIX_VPTR use) : v(table_use_select(w, use, &made)) {}
  ~TableAnswerCells() {
    // Deleted only if table_use_select reported that it made the variable; otherwise it belongs to
    // somebody else.
    if (made && v) JIX_Deltmp(v);
  }
  // A copy would delete the same temporary a second time.
  TableAnswerCells(const TableAnswerCells &) = delete;
  TableAnswerCells &operator=(const TableAnswerCells &) = delete;
};

// Serves one call: run picks the option and sets up the units and the component, and the answer
// methods read them from the members. It holds references to the record and the slot table, so
// both must outlive it.
class Info {
 public:
  Info(Record &k, const JIX_WSI_TABLE &t) : k_(k), t_(t) {}
  JIX_VPTR run(int n_plain, JIX_VPTR id_arg);

 private:
  Record &k_;
  const JIX_WSI_TABLE &t_;
  int option_ = kVersion;
  // Pixels per unit across and down. They stay 1 for pixels, and then dividing by them changes
  // nothing.
  double fx_ = 1, fy_ = 1;
  // Property sheet component for the whole call. It is chosen from the first ID and used for the
  // later ones too.
  JIX_HVID component_ = 0;
  // Kept only so that an error can name the caller's variable; the IDs themselves are read in run.
  JIX_VPTR id_arg_ = nullptr;

  JIX_VPTR version();
  JIX_VPTR no_id();
  JIX_LONG long_answer(WIDGET_REC *w, JIX_ULONG id);
  std::string string_answer(WIDGET_REC *w);
  void two_answer(WIDGET_REC *w, JIX_LONG *out);
  JIX_VPTR case_answer(WIDGET_REC *w, JIX_MEMINT n);
  void geometry(WIDGET_REC *w, float *g);
  void choose_component(WIDGET_REC *first);
};

JIX_VPTR Info::version() {
  JIX_STRUCT_DEF *sdef = JIX_StructGetNamedDefByStr("WIDGET_VERSION");
  JIX_VPTR v = nullptr;
  char *data = JIX_MakeTempStructVector(sdef, 1, &v, 1);
  // STYLE, TOOLKIT, RELEASE: three strings in a row.
  if (t_.GetVersion) t_.GetVersion(data);
  return v;
}

// Reached from run in two ways: for an option that takes no ID, and for any other option when no
// ID was passed. Among the latter only MANAGED has an answer, the list of managed bases; the rest
// end in the error.
JIX_VPTR Info::no_id() {
  switch (option_) {
    case kVersion: return version();
    case kActive: return JIX_GettmpLong(JIX_WidgetManagedActive(1));
    case kXmanagerBlock: return JIX_GettmpLong(JIX_WidgetManagedActive(2));
    case kDisplay: return JIX_GettmpLong(t_.DisplayAvailable ? t_.DisplayAvailable() : 0);
    case kManaged: return JIX_WidgetManagedList();
    default: JIX_Message(JIX_M_WIDGET_KWNEEDSID, MSG_LONGJMP);
  }
  return nullptr;
}

// g must have room for twelve floats in a row. run passes the address of a WIDGET_GEOMETRY
// element, so the layout of that structure must agree with the order used here.
void Info::geometry(WIDGET_REC *w, float *g) {
  float px[12] = {};
  if (t_.GetGeometry) t_.GetGeometry(w, px);
  // For these four types elements 2 and 3 are not divided by the unit factors and go out exactly
  // as the slot returned them.
  const bool in_units = w->type == WIDGET_T_LIST || w->type == WIDGET_T_TEXT || w->type == WIDGET_T_TABLE ||
                        w->type == WIDGET_T_PROPERTYSHEET;
  // Elements 8 and 11 have no single direction, so they are divided by the mean of both factors.
  // In centimetres, with 4 and 5 pixels per mm, the factors are 40 and 50 and the mean is 45, so
  // 90 pixels become 2.
  const double fm = (fx_ + fy_) / 2;
  const double f[12] = {fx_, fy_, in_units ? 1 : fx_, in_units ? 1 : fy_, fx_, fy_, fx_, fy_, fm, fx_, fy_, fm};
  for (int i = 0; i < 12; ++i) g[i] = static_cast<float>(px[i] / f[i]);
}

// One number for one widget. w may be null only for VALID_ID and MANAGED, whose IDs are not
// checked beforehand; the other cases dereference it at once. A type of -1 for a null w matches no
// widget type.
JIX_LONG Info::long_answer(WIDGET_REC *w, JIX_ULONG id) {
  const int type = w ? w->type : -1;
  switch (option_) {
    case kChild: return w->child ? static_cast<JIX_LONG>(w->child->id) : 0;
    // The root record is internal, so a top-level base reports 0 and not the root's ID.
    case kParent: return w->parent && w->parent != &JIX_WidgetRootRec ? static_cast<JIX_LONG>(w->parent->id) : 0;
    case kSibling: return w->sibling ? static_cast<JIX_LONG>(w->sibling->id) : 0;
    // Looked up by ID and not read from w, because an unknown ID is an ordinary question here and
    // gives 0.
    case kValidId: return JIX_WidgetHashFind(nullptr, id) ? 1 : 0;
    case kType: return type;
    case kRealized: return bits(w->state, WSTATE_REALIZED);
    case kTextTopLine: return type == WIDGET_T_TEXT ? long_slot(t_.GetTextTopLine, w, 0) : 0;
    case kTextAllEvents:
    case kTableAllEvents: return bits(w->options, WOPT_ALL_EVENTS);
    case kTextEditable: return bits(w->options, WOPT_EDITABLE);
    case kTextXYToOffset:
      return type == WIDGET_T_TEXT && t_.TextXYToOffset
                 ? t_.TextXYToOffset(w, static_cast<int>(k_.xy[0]), static_cast<int>(k_.xy[1]))
                 : 0;
    case kTextNumber: return type == WIDGET_T_TEXT ? long_slot(t_.GetTextNumber, w, 0) : 0;
    case kDrawButtonEvents: return bits(w->options, WOPT_BUTTON_EVENTS);
    case kDrawExposeEvents: return bits(w->options, WOPT_EXPOSE_EVENTS);
    case kDrawMotionEvents: return bits(w->options, WOPT_MOTION_EVENTS);
    case kDrawViewportEvents: return bits(w->options, WOPT_VIEWPORT_EVENTS);
    case kListNumber: return type == WIDGET_T_LIST ? long_slot(t_.GetListNumber, w, -1) : -1;
    case kListTop: return type == WIDGET_T_LIST ? long_slot(t_.GetListTop, w, -1) : -1;
    case kListNumVisible: return type == WIDGET_T_LIST ? long_slot(t_.GetListNumVisible, w, -1) : -1;
    case kListMultiple: return type == WIDGET_T_LIST ? long_slot(t_.GetListMultiple, w, -1) : -1;
    case kTrackingEvents: return bits(w->state, WSTATE_TRACKING);
    case kDroplistNumber: return type == WIDGET_T_DROPLIST ? long_slot(t_.GetDroplistNumber, w, -1) : -1;
    case kDroplistSelect: return type == WIDGET_T_DROPLIST ? long_slot(t_.GetDroplistSelect, w, -1) : -1;
    // The flag is kept on the top widget, so a child answers for its whole hierarchy. A widget
    // without a top is taken as its own.
    case kUpdate: return ((w->top ? w->top : w)->state & WSTATE_UPDATE_OFF) ? 0 : 1;
    case kTlbKillRequestEvents: return bits(w->state, WSTATE_KILL_REQUEST);
    case kDynamicResize: return bits(w->state, WSTATE_DYNAMIC_RESIZE);
    case kManaged: return w ? bits(w->state, WSTATE_MANAGED) : 0;
    case kModal: return bits(w->options, WOPT_MODAL);
    case kKbrdFocusEvents: return bits(w->state, WSTATE_KBRD_FOCUS);
    // The search starts at w itself and goes down from there, so only the part of the hierarchy
    // under the given ID is seen.
    case kFindByUname: {
      WIDGET_REC *found = JIX_WidgetFindByUname(w, string_text(k_.find).c_str());
      return found ? static_cast<JIX_LONG>(found->id) : 0;
    }
    case kContextEvents: return bits(w->options, WOPT_CONTEXT_EVENTS);
    case kMap: return mapped(w);
    case kSensitive: return long_slot(t_.GetSensitive, w, 1);
    // An unrealized widget is never visible, even when its bases are marked as mapped.
    case kVisible: return (w->state & WSTATE_REALIZED) ? mapped(w) : 0;
    case kTlbIconifyEvents: return bits(w->options, WOPT_TLB_ICONIFY_EVENTS);
    case kTlbMoveEvents: return bits(w->options, WOPT_TLB_MOVE_EVENTS);
    case kTlbSizeEvents: return bits(w->options, WOPT_TLB_SIZE_EVENTS);
    case kTabCurrent: return type == WIDGET_T_TAB ? long_slot(t_.GetTabCurrent, w, -1) : -1;
    // Each tab is a direct child. Another type of widget gives 0 here, while the other tab queries
    // beside it give -1.
    case kTabNumber: return type == WIDGET_T_TAB ? static_cast<JIX_LONG>(JIX_WidgetChildCount(w)) : 0;
    case kTabMultiline: return type == WIDGET_T_TAB ? long_slot(t_.GetTabMultiline, w, -1) : -1;
    case kDrawKeyboardEvents:
      // Two separate option bits make up one answer of 0, 1 or 2; if both are set, 1 wins.
      return (w->options & WOPT_KEYBOARD_EVENTS) ? 1 : (w->options & WOPT_KEYBOARD_EVENTS_2) ? 2 : 0;
    case kTreeExpanded: return is_tree_node(w) ? long_slot(t_.GetTreeExpanded, w, 0) : 0;
    case kButtonSet: return type == WIDGET_T_BUTTON ? long_slot(t_.GetButtonSet, w, 0) : 0;
    case kComboboxNumber: return type == WIDGET_T_COMBOBOX ? long_slot(t_.GetComboboxNumber, w, -1) : -1;
    case kPropertyValid: return t_.PropertyValid ? t_.PropertyValid(w, string_text(k_.identifier).c_str()) : 0;
    case kTreeRoot: {
      if (type != WIDGET_T_TREE) return 0;
      // Climbs while the parent is still a tree. For a leaf in a folder in a tree it goes leaf,
      // folder, tree and stops there, because the tree's parent is not one. The outermost tree
      // gives its own ID.
      WIDGET_REC *r = w;
      while (r->parent && r->parent->type == WIDGET_T_TREE) r = r->parent;
      return static_cast<JIX_LONG>(r->id);
    }
    case kTableDisjointSelection: return bits(w->options, WOPT_DISJOINT_SELECTION);
    case kPushbuttonEvents: return bits(w->options, WOPT_PUSHBUTTON_EVENTS);
    case kTabMode: return long_slot(t_.GetTabMode, w, 0);
    case kPropsheetNSelected:
      return type == WIDGET_T_PROPERTYSHEET && t_.GetPropsheetNSelected ? t_.GetPropsheetNSelected(w, component_)
                                                                        : 0;
    case kMultipleProperties: return long_slot(t_.GetMultipleProperties, w, 0);
    case kDrawWheelEvents: return bits(w->options, WOPT_WHEEL_EVENTS);
    case kDraggable: return type == WIDGET_T_TREE || type == WIDGET_T_DRAW ? JIX_WidgetTreeDraggable(w, 0) : 0;
    case kDropEvents: return type == WIDGET_T_TREE || type == WIDGET_T_DRAW ? JIX_WidgetTreeDropEvents(w, 0) : 0;
    case kTreeFolder: return type == WIDGET_T_TREE ? bits(w->options, WOPT_TREE_FOLDER) : 0;
    case kTreeIndex: return type == WIDGET_T_TREE ? JIX_WidgetTreeIndex(w) : 0;
    case kMask: return type == WIDGET_T_TREE || type == WIDGET_T_BUTTON ? bits(w->options, WOPT_MASK) : 0;
    case kNChildren: return JIX_WidgetChildCount(w);
    case kTreeCheckbox: return type == WIDGET_T_TREE && w->area.tree.checkbox ? 1 : 0;
    case kTreeChecked: return type == WIDGET_T_TREE ? long_slot(t_.GetTreeChecked, w, 0) : 0;
    case kListEvents: return long_slot(t_.GetListEvents, w, 0);
    case kNoKeyword:
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected option in WIDGET_INFO");
  }
  return 0;
}

// One string for one widget, as a copy, so that run can make either a scalar or an element of a
// vector from it. Anything that is not set gives an empty string.
std::string Info::string_answer(WIDGET_REC *w) {
  switch (option_) {
    // EVENT_FUNC and EVENT_PRO read the same callback slot, and is_function decides which of them
    // may show the name. At most one of the two is therefore not empty for a widget.
    case kEventFunc: {
      const WIDGET_CALLBACK_REC *cb = w->callbacks[WIDGET_CB_EVENT];
      return cb && cb->is_function ? callback_name(cb) : std::string();
    }
    case kEventPro: {
      const WIDGET_CALLBACK_REC *cb = w->callbacks[WIDGET_CB_EVENT];
      return cb && !cb->is_function ? callback_name(cb) : std::string();
    }
    case kName: return string_text(JIX_WidgetTypeNames[w->type]);
    case kUname: return string_text(w->uname);
    case kFontname: {
      JIX_STRING name{};
      if (t_.GetFontName) t_.GetFontName(w, &name);
      // The text has to be copied out before the descriptor filled by the slot is released on the
      // next line.
      std::string out = string_text(name);
      if (name.slen) JIX_StrDelete(&name, 1);
      return out;
    }
    case kTooltip: return string_text(w->tooltip);
    case kDragNotify: {
      const char *name = JIX_WidgetDragNotifyName(w);
      return name ? name : "";
    }
    case kFuncGetValue: return callback_name(w->callbacks[WIDGET_CB_FUNC_GET_VALUE]);
    case kProSetValue: return callback_name(w->callbacks[WIDGET_CB_PRO_SET_VALUE]);
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected option in WIDGET_INFO");
  }
  return {};
}

// Writes exactly two values to out. A widget of the wrong type or a missing slot leaves the
// starting pair 0, 0.
void Info::two_answer(WIDGET_REC *w, JIX_LONG *out) {
  int a = 0, b = 0;
  switch (option_) {
    case kTextOffsetToXY:
      if (w->type == WIDGET_T_TEXT && t_.TextOffsetToXY) t_.TextOffsetToXY(w, static_cast<int>(k_.offset), &a, &b);
      break;
    case kTextSelect:
      if (w->type == WIDGET_T_TEXT && t_.GetTextSelect)
        t_.GetTextSelect(w, &a, &b);
      else if (w->type == WIDGET_T_TABLE && t_.TableGetTextSelect)
        t_.TableGetTextSelect(w, &a, &b);
      break;
    case kSliderMinMax:
      if (w->type == WIDGET_T_SLIDER && t_.GetSliderMinMax) t_.GetSliderMinMax(w, &a, &b);
      break;
    case kTableView:
      if (w->type == WIDGET_T_TABLE && t_.TableGetView) t_.TableGetView(w, &a, &b);
      break;
    case kTableEditCell:
      // Cell 0, 0 is a real cell, so "no cell is being edited" needs a pair of its own.
      a = b = -1;
      if (w->type == WIDGET_T_TABLE && t_.TableGetEditCell) t_.TableGetEditCell(w, &a, &b);
      break;
    case kStringSize: {
      JIX_STRING text = k_.string_size[0];
      JIX_STRING font = k_.string_size[1];
      // A null font pointer tells the slot that only the text was given.
      if (t_.GetStringSize) t_.GetStringSize(w, &text, k_.string_size_n > 1 ? &font : nullptr, &a, &b);
      break;
    }
    default: break;
  }
  out[0] = a;
  out[1] = b;
}

// The shape follows the count: no entries give the scalar 0, one gives a scalar, and two or more
// give a vector. So {} becomes 0, {7} becomes 7 and {7, 9} becomes a vector of two.
JIX_VPTR long_vector(const std::vector<JIX_LONG> &ids) {
  if (ids.size() == 1) return JIX_GettmpLong(ids[0]);
  if (ids.empty()) return JIX_GettmpLong(0);
  JIX_VPTR v = nullptr;
  auto *d = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempVector(JIX_TYP_LONG, static_cast<JIX_MEMINT>(ids.size()), JIX_ARR_FILL_NONE, &v));
  std::copy(ids.begin(), ids.end(), d);
  return v;
}

// For options that answer for a single widget only. n is the number of IDs passed, so the error
// comes while the first ID is being handled.
void need_one(JIX_MEMINT n, JIX_VPTR id_arg) {
  if (n > 1) JIX_Message(JIX_M_NOTSCALAR, MSG_LONGJMP, JIX_VarName(id_arg));
}

// Returns a new variable in whatever shape the option needs. run deletes it again if another ID
// follows, so a case must return a temporary and never a variable that something else still holds.
JIX_VPTR Info::case_answer(WIDGET_REC *w, JIX_MEMINT n) {
  const int type = w->type;
  switch (option_) {
    case kPropertyValue:
      if (!t_.GetPropertySheetValue || type != WIDGET_T_PROPERTYSHEET) return JIX_GettmpLong(0);
      return t_.GetPropertySheetValue(w, component_, string_text(k_.identifier).c_str());
    case kPropsheetSelected:
      if (!t_.GetPropsheetSelected) return JIX_StrToSTRING("");
      return t_.GetPropsheetSelected(w, component_);
    case kColumnWidths:
    case kRowHeights: {
      // Widths and heights of the table's lines, in the units asked for.
      if (type != WIDGET_T_TABLE) return JIX_GettmpLong(0);
      need_one(n, id_arg_);
      // Must live until the sizes have been fetched, since cells.v is passed to the table code.
      // The destructor releases it on return.
      TableAnswerCells cells(w, k_.use_table_select);
      const bool rows = option_ == kRowHeights;
      JIX_VPTR px = rows ? JIX_WidgetTableGetRowHeights(w, cells.v) : JIX_WidgetTableGetColumnWidths(w, cells.v);
      const JIX_MEMINT m = px->value.arr->n_elts;
      const auto *from = reinterpret_cast<const JIX_LONG *>(px->value.arr->data);
      JIX_VPTR out = nullptr;
      auto *to = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, m, JIX_ARR_FILL_NONE, &out));
      // Row heights are measured down and column widths across, so each has its own factor. With
      // 40 pixels per centimetre across, a column of 100 pixels gives 2.5.
      const double f = rows ? fy_ : fx_;
      for (JIX_MEMINT i = 0; i < m; ++i) to[i] = static_cast<float>(from[i] / f);
      JIX_Deltmp(px);
      return out;
    }
    case kTableSelect: {
      if (type == WIDGET_T_TABLE) return JIX_WidgetTableGetSelection(w);
      // A widget that is no table still gets four numbers, all -1, so the caller can index the
      // answer without testing its shape.
      JIX_VPTR v = nullptr;
      auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 4, JIX_ARR_FILL_NONE, &v));
      for (int i = 0; i < 4; ++i) d[i] = -1;
      return v;
    }
    case kTableEditable:
    case kTableForegroundColor:
    case kTableBackgroundColor:
    case kTableFont: {
      if (type != WIDGET_T_TABLE) return JIX_GettmpLong(0);
      TableAnswerCells cells(w, k_.use_table_select);
      // Selects the attribute that JIX_WidgetTableGetCellAttributes returns; the numbers must stay
      // in step with that function.
      const int which = option_ == kTableEditable          ? 4
                        : option_ == kTableForegroundColor ? 1
                        : option_ == kTableBackgroundColor ? 2
                                                           : 8;
      return JIX_WidgetTableGetCellAttributes(w, which, cells.v);
    }
    case kTreeBitmap:
      need_one(n, id_arg_);
      if (type != WIDGET_T_TREE) JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "TREE_BITMAP");
      return t_.GetTreeBitmap ? t_.GetTreeBitmap(w) : JIX_GettmpLong(0);
    case kTreeSelect:
    case kTreeDragSelect: {
      // -1 stands for no selection, for a widget that is no tree and for a missing slot alike.
      if (type != WIDGET_T_TREE || !t_.GetTreeSelect) return JIX_GettmpLong(-1);
      JIX_VPTR sel = nullptr;
      t_.GetTreeSelect(w, 1, &sel);
      if (!sel) return JIX_GettmpLong(-1);
      return option_ == kTreeDragSelect ? JIX_WidgetTreeDragSelect(w, sel) : sel;
    }
    case kComboboxGettext:
      if (type != WIDGET_T_COMBOBOX || !t_.GetComboboxText) return JIX_StrToSTRING("");
      return t_.GetComboboxText(w);
    case kListSelect: {
      if (type != WIDGET_T_LIST) return JIX_GettmpLong(-1);
      need_one(n, id_arg_);
      int count = 0;
      JIX_LONG *sel = t_.GetListSelect ? t_.GetListSelect(w, &count) : nullptr;
      // The indices are kept by the widget.
      std::vector<JIX_LONG> indices(sel, sel + (sel ? count : 0));
      // Tested before long_vector, which would turn an empty list into 0, and 0 is the index of
      // the first item.
      if (indices.empty()) return JIX_GettmpLong(-1);
      return long_vector(indices);
    }
    case kAllChildren: need_one(n, id_arg_); return JIX_WidgetAllChildren(w);
    case kDragTypes: return JIX_WinWidgetGetDragTypes(w);
    case kDragData: return JIX_WinWidgetGetDragData(w, string_text(k_.drag_data).c_str());
    default: JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected option in WIDGET_INFO");
  }
  return nullptr;
}

// Does nothing unless the first widget is a property sheet and the option depends on a component,
// so component_ otherwise stays 0. A COMPONENT argument is used after checks on its type and
// count; without one the sheet's own components decide.
void Info::choose_component(WIDGET_REC *first) {
  if (first->type != WIDGET_T_PROPERTYSHEET) return;
  if (option_ != kPropertyValue && option_ != kPropsheetNSelected && option_ != kPropsheetSelected) return;
  if (JIX_VPTR c = k_.component) {
    if (c->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(c, MSG_LONGJMP);
    JIX_MEMINT n = 1;
    // Starts at the value held inside the variable and moves to the array data if there is one, so
    // ids[0] reads both forms alike.
    const JIX_HVID *ids = reinterpret_cast<const JIX_HVID *>(&c->value.hvid);
    if (c->flags & JIX_VAR_ARRAY) {
      n = c->value.arr->n_elts;
      ids = reinterpret_cast<const JIX_HVID *>(c->value.arr->data);
    }
    if (n > 1) JIX_Message(JIX_M_NOT1ELT, MSG_LONGJMP, JIX_VarName(c));
    component_ = ids[0];
    return;
  }
  const JIX_MEMINT count = PropSheetComponentCount(first);
  if (count == 0) {
    // A value cannot be read without a component, but the selection queries can go on with
    // component 0.
    if (option_ == kPropertyValue) JIX_Message(JIX_M_WIDGET_PSNOCOMPS, MSG_LONGJMP);
    component_ = 0;
  } else if (count == 1 || option_ != kPropertyValue) {
    // With three components and none named, the selection queries use the first, while
    // PROPERTY_VALUE stops with the error below because the choice would be ambiguous.
    component_ = PropSheetComponentId(first, 0);
  } else {
    JIX_Message(JIX_M_WIDGET_PSNOSPECIFY, MSG_LONGJMP);
  }
}

// Works in this order: settle the option, answer those without an ID, read units and IDs, find the
// records, then build the answer. Each return hands the caller a temporary variable.
JIX_VPTR Info::run(int n_plain, JIX_VPTR id_arg) {
  // 1.
  int given = 0;
  JIX_LONG word = 0;
  for (int i = 0; i < kKwCount; ++i)
    if (k_.option[i]) {
      ++given;
      // A second option raises the conflict error right after the loop, so codes that were ORed
      // together are never used.
      word |= k_.option[i] & ~kGivenMark;
    }
  if (given > 1) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  // These keywords carry a value and are not part of the count above. They replace the option
  // found there, and the last one that applies decides: PROPERTY_VALUE overrides FIND_BY_UNAME,
  // for example.
  if (k_.offset_given) word = kTextOffsetToXY;
  if (k_.xy_n) word = kTextXYToOffset;
  if (k_.find_given) word = kFindByUname;
  if (k_.valid_given) word = kPropertyValid;
  if (k_.value_given) word = kPropertyValue;
  if (k_.string_size_n) word = kStringSize;
  if (k_.drag_data_given) word = kDragData;
  option_ = static_cast<int>(word);
  if (option_ == kNoKeyword) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected option in WIDGET_INFO");
  // Read once the option is final, since the value keywords above can still change it.
  const unsigned char props = kProperties[option_];
  // 2.
  if (!(props & kNeedsId) || n_plain == 0) return no_id();
  // 3.
  if (k_.units == 1 || k_.units == 2) {
    // Starting values for a missing slot: one pixel per mm, so an inch counts as 25.4 pixels.
    float px = 1, py = 1;
    if (t_.GetPixelsPerMM) t_.GetPixelsPerMM(nullptr, &px, &py);
    // UNITS 1 is inches and 2 is centimetres; any other value skips this block and keeps pixels.
    // At 4 pixels per mm the factors are 101.6 and 40.
    const double mm = k_.units == 1 ? 25.4 : 10.0;
    fx_ = mm * px;
    fy_ = mm * py;
  }
  id_arg_ = id_arg;
  JIX_VarEnsureSimple(id_arg);
  JIX_VPTR longs = id_arg;
  switch (id_arg->type) {
    case JIX_TYP_LONG: break;
    case JIX_TYP_BYTE:
    case JIX_TYP_INT:
    case JIX_TYP_UINT:
    case JIX_TYP_ULONG:
    case JIX_TYP_LONG64:
    // Other integer types are converted to LONG, which makes a new variable; floats, strings and
    // the rest are refused.
    case JIX_TYP_ULONG64: longs = JIX_VarTypeConvert(id_arg, JIX_TYP_LONG); break;
    default: JIX_Message(JIX_M_EZ_TYPERR, MSG_LONGJMP, "must", "LONG", JIX_VarName(id_arg));
  }
  struct Converted {
    JIX_VPTR v, original;
    ~Converted() {
      // Only a converted copy is deleted. When the argument was already LONG both pointers are the
      // same, and the caller's variable must be left alone.
      if (v != original) JIX_Deltmp(v);
    }
  } converted{longs, id_arg};
  const bool is_array = (longs->flags & JIX_VAR_ARRAY) != 0;
  const JIX_MEMINT n = is_array ? longs->value.arr->n_elts : 1;
  const auto *raw = is_array ? reinterpret_cast<const JIX_LONG *>(longs->value.arr->data) : &longs->value.l;
  // The IDs are copied out, so the later steps do not depend on the variable they came from.
  std::vector<JIX_ULONG> ids(raw, raw + n);
  std::vector<WIDGET_REC *> records(static_cast<size_t>(n), nullptr);
  if (!(props & kNoLookup))
    JIX_WidgetLookupIds(ids.data(), records.data(), static_cast<int>(n), JIX_M_WIDGET_BADID, nullptr);
  else
    for (JIX_MEMINT i = 0; i < n; ++i) records[i] = JIX_WidgetHashFind(nullptr, ids[i]);
  // The cells of the table options are the table model's.
  if (records[0]) choose_component(records[0]);
  // Held until the function returns, on each of the paths below, so the records stay under the
  // lock while their fields are read.
  WidgetLock lock;
  JIX_VPTR answer = nullptr;
  if (option_ == kGeometry || option_ == kSystemColors) {
    JIX_STRUCT_DEF *sdef =
        JIX_StructGetNamedDefByStr(option_ == kGeometry ? "WIDGET_GEOMETRY" : "WIDGET_SYSTEM_COLORS");
    // The answer takes the form of the argument: an array of IDs gives a vector of structures,
    // even with one element, and a scalar ID gives a single structure.
    char *data = is_array ? JIX_MakeTempStructVector(sdef, n, &answer, 1)
                          : JIX_MakeTempStruct(sdef, 0, nullptr, &answer, 1);
    for (JIX_MEMINT i = 0; i < n; ++i) {
      // Steps by the size the structure definition reports, not by a C type, so alignment inside
      // the definition is respected.
      char *element = data + i * sdef->length;
      if (option_ == kGeometry)
        geometry(records[i], reinterpret_cast<float *>(element));
      else if (t_.GetSystemColors)
        t_.GetSystemColors(records[i], reinterpret_cast<JIX_INT *>(element));
    }
    return answer;
  }
  if (built_per_case(option_)) {
    // Answers of varying shape cannot be joined into one array, so only that of the last ID is
    // returned. With two combobox IDs, COMBOBOX_GETTEXT gives the text of the second.
    for (JIX_MEMINT i = 0; i < n; ++i) {
      // Releases the previous ID's answer before it is replaced; otherwise a temporary would be
      // lost for each further ID.
      if (answer) JIX_Deltmp(answer);
      answer = nullptr;
      answer = case_answer(records[i], n);
    }
    return answer;
  }
  if (props & kTwo) {
    // A scalar ID uses only the first dimension and gives two numbers; an array of n gives 2 by n.
    // The pair of ID i lies at 2 * i, so the third ID fills elements 4 and 5.
    JIX_MEMINT dims[2] = {2, n};
    auto *d = reinterpret_cast<JIX_LONG *>(
        JIX_MakeTempArray(JIX_TYP_LONG, is_array ? 2 : 1, dims, JIX_ARR_FILL_ZERO, &answer));
    for (JIX_MEMINT i = 0; i < n; ++i) two_answer(records[i], d + 2 * i);
    return answer;
  }
  if (props & kString) {
    if (!is_array) return JIX_StrToSTRING(string_answer(records[0]).c_str());
    auto *d = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, JIX_ARR_FILL_ZERO, &answer));
    // The vector takes over the storage of each string made here, so nothing is freed in this
    // loop.
    for (JIX_MEMINT i = 0; i < n; ++i) d[i] = make_string(string_answer(records[i]));
    return answer;
  }
  // Kept apart from long_answer because a window ID is returned as 64 bits, which JIX_LONG would
  // not hold.
  if (option_ == kExternalWindow) {
    // The display's own id of the widget's window (the X window), which
    // another program can draw into or take as a parent.
    auto external = [](const WIDGET_REC *w) {
      // A widget without a top window gives 0.
      return static_cast<JIX_LONG64>(w->top_window ? jix::winsys::native_window_id(w->top_window) : 0);
    };
    if (!is_array) return JIX_GettmpLong64(external(records[0]));
    auto *d = reinterpret_cast<JIX_LONG64 *>(JIX_MakeTempVector(JIX_TYP_LONG64, n, JIX_ARR_FILL_ZERO, &answer));
    for (JIX_MEMINT i = 0; i < n; ++i) d[i] = external(records[i]);
    return answer;
  }
  // The common case, one long per ID. The ID is passed along with the record because VALID_ID has
  // to work when the record is null.
  if (!is_array) return JIX_GettmpLong(long_answer(records[0], ids[0]));
  auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n, JIX_ARR_FILL_ZERO, &answer));
  for (JIX_MEMINT i = 0; i < n; ++i) d[i] = long_answer(records[i], ids[i]);
  return answer;
}

}  // namespace

// Sets up the window system table, lets the keyword processor fill a record and leaves the rest to
// Info. At most one plain argument is accepted, the widget ID or array of IDs.
JIX_VPTR widget_info(int argc, JIX_VPTR argv[], char *argk) {
  // Must come before wsi(), whose table is used for the whole call.
  JIX_WidgetInstallWSI();
  const JIX_WSI_TABLE &t = wsi();
  auto record = std::make_unique<Record>();
  // run reads the given flags and counts of keywords that were not passed, so they must start at
  // zero.
  std::memset(record.get(), 0, sizeof(Record));
  JIX_VPTR plain[1] = {nullptr};
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, keyword_table(), plain, 1, record.get());
  // Made only after processing, which sets the field it is built from. It lives past the call to
  // run, so strings from the keywords can still be read while the answer is built.
  KwFree release{record->_jix_kw_free};
  Info info(*record, t);
  // plain[0] is null when no ID was passed; run checks n_plain first and does not touch it then.
  return info.run(n_plain, plain[0]);
}

}  // namespace jix

using namespace jix;

// Walks the top-level widgets and keeps those that are managed, realized and not being destroyed.
// With none left the result is the scalar 0, and with one it is a scalar ID. It takes the lock
// itself because run calls it, through no_id, before taking its own.
JIX_VPTR JIX_WidgetManagedList(void) {
  WidgetLock lock;
  std::vector<JIX_LONG> ids;
  for (WIDGET_REC *b = JIX_WidgetRootRec.child; b; b = b->sibling)
    if ((b->state & WSTATE_MANAGED) && (b->state & WSTATE_REALIZED) && !(b->state & WSTATE_DESTROYING))
      ids.push_back(static_cast<JIX_LONG>(b->id));
  return long_vector(ids);
}

// Direct children only, in sibling order; grandchildren are not included. It takes no lock, so the
// caller must hold one, as run does. A childless widget gives 0.
JIX_VPTR JIX_WidgetAllChildren(WIDGET_REC *w) {
  std::vector<JIX_LONG> ids;
  for (WIDGET_REC *c = w->child; c; c = c->sibling) ids.push_back(static_cast<JIX_LONG>(c->id));
  return long_vector(ids);
}

// Counts direct children by walking the list, so the cost grows with their number. The same
// caller's lock is needed.
int JIX_WidgetChildCount(WIDGET_REC *w) {
  int n = 0;
  for (WIDGET_REC *c = w->child; c; c = c->sibling) ++n;
  return n;
}

// The zero-based place is the number of siblings ahead of w. For a tree node only tree siblings
// count: after a tree, a widget of another type and a second tree, the node has index 2. For the
// outermost tree siblings of each type count, and without a parent the result is 0.
int JIX_WidgetTreeIndex(WIDGET_REC *w) {
  if (!w->parent) return 0;
  const bool node = is_tree_node(w);
  int n = 0;
  for (WIDGET_REC *c = w->parent->child; c && c != w; c = c->sibling)
    if (!node || c->type == WIDGET_T_TREE) ++n;
  return n;
}

// Tests w first and then each child's whole branch before the next child, so of several equal
// names the first in that order is found. The comparison is exact, including case. Empty text
// finds nothing, and widgets without a name are skipped.
WIDGET_REC *JIX_WidgetFindByUname(WIDGET_REC *w, const char *text) {
  if (!w || !text || !*text) return nullptr;
  if (w->uname.slen > 0 && string_text(w->uname) == text) return w;
  for (WIDGET_REC *c = w->child; c; c = c->sibling)
    if (WIDGET_REC *found = JIX_WidgetFindByUname(c, text)) return found;
  return nullptr;
}
