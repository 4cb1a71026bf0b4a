// WIDGET_CONTROL (see widgets_control.hpp): the keyword table, the unit
// factors, the flush mark, the staging of values for the value slots, and
// the sequence of steps.
#include "widgets/widgets_control.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/interp/keywords.hpp"
#include "runtime/strings/string_text.hpp"
#include "widgets/wid_tbl.hpp"
#include "widgets/widgets.hpp"
#include "widgets/widgets_accel.hpp"
#include "windows/native/wid_w_cb.hpp"
#include "windows/table/wid_w_cb_table.hpp"

namespace jix {
namespace {

// The kind picks the Record array a keyword is stored in and whether its given entry is filled.
// kLong0, kVar and kOut leave given at 0, so test those through l() or v().
enum Kind {
  kFlag,     // a bit of the flag word
  kLong0,    // LONG without a given flag
  kLong,     // LONG with a given flag
  kFloat,    // FLOAT with a given flag
  kDouble,   // DOUBLE with a given flag
  kStr,      // string with a given flag
  kStrArr,   // string array of a fixed length
  // One element is enough; code reading the second must look at count first.
  kLongArr,  // LONG array of 1 or 2 elements
  kVar,      // the caller's variable
  kVarG,     // the caller's variable, with a given flag
  kOut,      // an output variable
};

// The keywords sorted by name: name, kind, flag bit or array length.
// clang-format off
#define JIX_CONTROL_KEYWORDS(X) \
  X(ALIGNMENT, kVar, 0) X(ALL_TABLE_EVENTS, kLong, 0) X(ALL_TEXT_EVENTS, kLong, 0) X(AM_PM, kStrArr, 2) \
  X(APPEND, kLong0, 0) X(BACKGROUND_COLOR, kVar, 0) X(BAD_ID, kOut, 0) X(BASE_SET_TITLE, kStr, 0) \
  X(BITMAP, kLong, 0) X(CANCEL_BUTTON, kLong0, 0) X(CLEAR_EVENTS, kFlag, 0x8) X(COLUMN_LABELS, kVar, 0) \
  X(COLUMN_WIDTHS, kVar, 0) X(COMBOBOX_ADDITEM, kStr, 0) X(COMBOBOX_DELETEITEM, kLong, 0) \
  X(COMBOBOX_INDEX, kLong, 0) X(CONTEXT_EVENTS, kLong, 0) X(DAYS_OF_WEEK, kStrArr, 7) \
  X(DEFAULT_BUTTON, kLong0, 0) X(DEFAULT_FONT, kStr, 0) X(DELAY_DESTROY, kLong, 0) X(DELETE_COLUMNS, kLong, 0) \
  X(DELETE_ROWS, kLong, 0) X(DESTROY, kFlag, 0x2) X(DRAW_BUTTON_EVENTS, kLong, 0) \
  X(DRAW_EXPOSE_EVENTS, kLong, 0) X(DRAW_KEYBOARD_EVENTS, kLong, 0) X(DRAW_MOTION_EVENTS, kLong, 0) \
  X(DRAW_VIEWPORT_EVENTS, kLong, 0) X(DRAW_WHEEL_EVENTS, kLong, 0) X(DRAW_XSIZE, kFloat, 0) \
  X(DRAW_YSIZE, kFloat, 0) X(DYNAMIC_RESIZE, kLong, 0) X(EDITABLE, kVar, 0) X(EDIT_CELL, kLongArr, 2) \
  X(EVENT_BREAK, kLong, 0) X(EVENT_FUNC, kStr, 0) X(EVENT_PRO, kStr, 0) X(FONT, kVar, 0) \
  X(FOREGROUND_COLOR, kVar, 0) X(FORMAT, kVar, 0) X(FUNC_GET_VALUE, kStr, 0) X(GET_DRAW_VIEW, kOut, 0) \
  X(GET_UVALUE, kOut, 0) X(GET_VALUE, kOut, 0) X(GROUP_LEADER, kLong0, 0) X(HIDE_ADVANCED_ONLY, kLong, 0) \
  X(HIDE_USERDEF, kLong, 0) X(HOURGLASS, kFlag, 0x10) X(ICONIFY, kLong, 0) X(IGNORE_ACCELERATORS, kVarG, 0) \
  X(IMAGE, kVar, 0) X(INPUT_FOCUS, kFlag, 0x20) X(INSERT_COLUMNS, kLong, 0) X(INSERT_ROWS, kLong, 0) \
  X(KBRD_FOCUS_EVENTS, kLong, 0) X(KILL_NOTIFY, kStr, 0) X(MANAGED, kLong, 0) X(MAP, kLong, 0) \
  X(MODAL, kLong, 0) X(MONTHS, kStrArr, 12) X(MULTIPLE_PROPERTIES, kLong, 0) X(NOTIFY_REALIZE, kStr, 0) \
  X(NO_COPY, kFlag, 0x40) X(NO_NEWLINE, kLong0, 0) X(PROPERTYSHEET_SETSELECTED, kVar, 0) \
  X(PRO_SET_VALUE, kStr, 0) X(PUSHBUTTON_EVENTS, kLong, 0) X(REALIZE, kFlag, 0x1) X(REDRAW, kLong, 0) \
  X(REFRESH_PROPERTY, kVar, 0) X(RESET, kFlag, 0x4) X(ROW_HEIGHTS, kVar, 0) X(ROW_LABELS, kVar, 0) \
  X(SCR_XSIZE, kFloat, 0) X(SCR_YSIZE, kFloat, 0) X(SEND_EVENT, kVar, 0) X(SENSITIVE, kLong, 0) \
  X(SET_BUTTON, kLong, 0) X(SET_COMBOBOX_SELECT, kLong, 0) X(SET_DRAGGABLE, kLong, 0) \
  X(SET_DRAG_NOTIFY, kStr, 0) X(SET_DRAW_VIEW, kLongArr, 2) X(SET_DROPLIST_SELECT, kLong, 0) \
  X(SET_DROP_EVENTS, kLong, 0) X(SET_LIST_EVENTS, kLong, 0) X(SET_LIST_SELECT, kVar, 0) \
  X(SET_LIST_TOP, kLong, 0) X(SET_MASK, kLong, 0) X(SET_SLIDER_MAX, kLong, 0) X(SET_SLIDER_MIN, kLong, 0) \
  X(SET_TABLE_SELECT, kVar, 0) X(SET_TABLE_VIEW, kLongArr, 2) X(SET_TAB_CURRENT, kLong, 0) \
  X(SET_TAB_MULTILINE, kLong, 0) X(SET_TEXT_SELECT, kLongArr, 2) X(SET_TEXT_TOP_LINE, kLong, 0) \
  X(SET_TREE_BITMAP, kVar, 0) X(SET_TREE_CHECKED, kLong, 0) X(SET_TREE_EXPANDED, kLong, 0) \
  X(SET_TREE_INDEX, kLong, 0) X(SET_TREE_SELECT, kVar, 0) X(SET_TREE_VISIBLE, kLong, 0) \
  X(SET_UNAME, kStr, 0) X(SET_UVALUE, kVar, 0) X(SET_VALUE, kVar, 0) X(SHOW, kLong, 0) \
  X(TABLE_BLANK, kLong, 0) X(TABLE_DISJOINT_SELECTION, kLong, 0) X(TABLE_XSIZE, kLong, 0) \
  X(TABLE_YSIZE, kLong, 0) X(TAB_MODE, kLong, 0) X(TIMER, kDouble, 0) X(TLB_GET_OFFSET, kOut, 0) \
  X(TLB_GET_SIZE, kOut, 0) X(TLB_ICONIFY_EVENTS, kLong, 0) X(TLB_KILL_REQUEST_EVENTS, kLong, 0) \
  X(TLB_MOVE_EVENTS, kLong, 0) X(TLB_SET_TITLE, kStr, 0) X(TLB_SET_XOFFSET, kFloat, 0) \
  X(TLB_SET_YOFFSET, kFloat, 0) X(TLB_SIZE_EVENTS, kLong, 0) X(TOOLTIP, kStr, 0) X(TRACKING_EVENTS, kLong, 0) \
  X(UNITS, kLong0, 0) X(UPDATE, kLong, 0) X(USE_TABLE_SELECT, kVar, 0) X(USE_TEXT_SELECT, kLong, 0) \
  X(XMANAGER_ACTIVE_COMMAND, kLong, 0) X(XOFFSET, kFloat, 0) X(XSIZE, kFloat, 0) X(X_BITMAP_EXTRA, kLong0, 0) \
  X(YOFFSET, kFloat, 0) X(YSIZE, kFloat, 0)
// clang-format on

enum Kw {
// The same list makes the enum and kDefs, so a Kw value indexes kDefs and each of the Record
// arrays.
#define JIX_KW_ENUM(name, kind, extra) kw_##name,
  JIX_CONTROL_KEYWORDS(JIX_KW_ENUM)
#undef JIX_KW_ENUM
      kKwCount
};

struct KeywordDef {
  const char *name;
  Kind kind;
  int extra;
};
constexpr KeywordDef kDefs[] = {
#define JIX_KW_DEF(name, kind, extra) {#name, kind, extra},
    JIX_CONTROL_KEYWORDS(JIX_KW_DEF)
#undef JIX_KW_DEF
};
// A keyword added to the list needs this count raised and a place in sort order, or the build
// stops here or at the next assertion.
static_assert(kKwCount == 134, "WIDGET_CONTROL has 134 keywords");
// The comparison is strict, so a duplicate name fails too. Order is by character code, where the
// underscore follows the capitals: TABLE_YSIZE comes before TAB_MODE.
constexpr bool sorted() {
  for (int i = 1; i < kKwCount; ++i)
    if (!(std::string_view(kDefs[i - 1].name) < std::string_view(kDefs[i].name))) return false;
  return true;
}
static_assert(sorted(), "the keyword table is sorted by name");

// Flag bits.
constexpr JIX_LONG kRealize = 0x1, kDestroy = 0x2, kReset = 0x4, kClearEvents = 0x8, kHourglass = 0x10,
                   kInputFocus = 0x20, kNoCopy = 0x40;

// The keyword record, on the stack of each call (WIDGET_CONTROL nests).
struct Record {
  // Supplies _jix_kw_free, which JIX_widget_control hands to KwFree to release what keyword
  // processing allocated.
  JIX_KW_RESULT_FIRST_FIELD;
  // The kFlag keywords share this word, one bit each; Control::flag reads it.
  JIX_LONG flags;
  // The arrays from here on are indexed by Kw. A keyword uses only the array of its kind, and its
  // entries elsewhere stay zero.
  int given[kKwCount];
  JIX_LONG l[kKwCount];
  float f[kKwCount];
  double d[kKwCount];
  JIX_STRING s[kKwCount];
  JIX_VPTR v[kKwCount];
  // Twelve entries wide for MONTHS, the longest of the string arrays.
  JIX_STRING strings[kKwCount][12];
  // The number of elements passed for an array keyword. longs[kw][1] is meaningful only when this
  // is above 1.
  JIX_MEMINT count[kKwCount];
  JIX_LONG longs[kKwCount][2];
};

// The table holds offsets into Record in place of addresses, so a single static table serves
// nested calls that each have their own record.
void *at(size_t offset) { return reinterpret_cast<void *>(offset); }

// Builds the table on the first call and returns the same one afterwards. It has kKwCount + 2 =
// 136 entries: a leading one, the 134 keywords, and a null name that ends it.
const JIX_KW_ITEM *keyword_table() {
  static JIX_KW_ITEM table[kKwCount + 2];
  static JIX_KW_ARR_DESC arrays[kKwCount];
  static bool made = false;
  if (made) return table;
  table[0] = {"", 0, 0, 0, nullptr, nullptr};
  for (int i = 0; i < kKwCount; ++i) {
    const KeywordDef &k = kDefs[i];
    // ALL_TABLE_EVENTS and ALL_TEXT_EVENTS are one keyword under two names.
    const int slot = i == kw_ALL_TABLE_EVENTS ? kw_ALL_TEXT_EVENTS : i;
    // Since ALL_TABLE_EVENTS writes to the other name's slot, code must read kw_ALL_TEXT_EVENTS;
    // the entries at kw_ALL_TABLE_EVENTS stay zero.
    const size_t n = static_cast<size_t>(slot);
    JIX_KW_ITEM &e = table[i + 1];
    e.keyword = k.name;
    e.mask = 1;
    e.flags = 0;
    e.specified = at(offsetof(Record, given) + n * sizeof(int));
    switch (k.kind) {
      case kFlag:
        e.type = JIX_TYP_LONG;
        // The keyword's own bit travels in the low part of flags, so that several such keywords
        // can set bits in the one shared word.
        e.flags = JIX_KW_VALUE | k.extra;
        e.value = at(offsetof(Record, flags));
        break;
      // No given entry: an absent keyword reads as 0, because the record is cleared before
      // processing, and can't be told from an explicit 0.
      case kLong0: e.specified = nullptr; [[fallthrough]];
      case kLong:
        e.type = JIX_TYP_LONG;
        e.value = at(offsetof(Record, l) + n * sizeof(JIX_LONG));
        break;
      case kFloat:
        e.type = JIX_TYP_FLOAT;
        e.value = at(offsetof(Record, f) + n * sizeof(float));
        break;
      case kDouble:
        e.type = JIX_TYP_DOUBLE;
        e.value = at(offsetof(Record, d) + n * sizeof(double));
        break;
      case kStr:
        e.type = JIX_TYP_STRING;
        e.value = at(offsetof(Record, s) + n * sizeof(JIX_STRING));
        break;
      case kStrArr:
      case kLongArr: {
        const bool strings = k.kind == kStrArr;
        e.type = strings ? JIX_TYP_STRING : JIX_TYP_LONG;
        e.flags = JIX_KW_ARRAY;
        // The descriptor holds offsets too, which is why it can be static like the table.
        JIX_KW_ARR_DESC &a = arrays[i];
        a.data = strings ? at(offsetof(Record, strings) + n * sizeof(JIX_STRING[12]))
                         : at(offsetof(Record, longs) + n * sizeof(JIX_LONG[2]));
        // String arrays must have the exact length, such as 12 for MONTHS. LONG arrays may have
        // one element up to the maximum.
        a.n_min = strings ? k.extra : 1;
        a.n_max = k.extra;
        a.n = at(offsetof(Record, count) + n * sizeof(JIX_MEMINT));
        e.value = &a;
        break;
      }
      case kVar: e.specified = nullptr; [[fallthrough]];
      case kVarG:
        e.type = 0;
        e.flags = JIX_KW_VIN;
        e.value = at(offsetof(Record, v) + n * sizeof(JIX_VPTR));
        break;
      case kOut:
        // An output variable that was not passed stays null in v, and the code tests for that.
        e.type = 0;
        e.flags = JIX_KW_OUT;
        e.specified = nullptr;
        e.value = at(offsetof(Record, v) + n * sizeof(JIX_VPTR));
        break;
    }
  }
  table[kKwCount + 1] = {nullptr, 0, 0, 0, nullptr, nullptr};
  made = true;
  return table;
}

// The call's state: the record, the widget, the unit factors and the flush
// mark.
class Control {
 public:
  Record &k;
  const JIX_WSI_TABLE &t;
  // The ID argument as the caller passed it. It also goes to the user's get and set routines as
  // their first argument.
  JIX_VPTR id_var = nullptr;
  WIDGET_REC *w = nullptr;
  // The top-level base of w, or w itself. Keywords about the window and its management act on this
  // record, whichever widget was named.
  WIDGET_REC *tlb = nullptr;
  // Set only when GROUP_LEADER named a widget that was found. The link itself is made near the end
  // of widget_part.
  WIDGET_REC *leader = nullptr;
  // Pixels per unit. They stay 1 until widget_part reads UNITS, so steps before that point must
  // not convert sizes.
  double fx = 1, fy = 1;
  // Set by steps that change something on screen; it makes JIX_widget_control call ProcessEvents
  // once at the end.
  bool flush = false;
  // Filled in from EDITABLE by widget_part; meaningful only when v(kw_EDITABLE) is not null.
  int editable_flag = 0;
  // The table's selection variable for this call (null: the whole table),
  // and whether it was made here.
  JIX_VPTR selection = nullptr;
  bool selection_made = false;
  ~Control() {
    // Done in the destructor so that each early return of widget_part releases the selection too.
    if (selection_made && selection) JIX_Deltmp(selection);
  }

  Control(Record &record, const JIX_WSI_TABLE &table) : k(record), t(table) {}

  bool given(Kw kw) const { return k.given[kw] != 0; }
  JIX_LONG l(Kw kw) const { return k.l[kw]; }
  JIX_VPTR v(Kw kw) const { return k.v[kw]; }
  bool flag(JIX_LONG bit) const { return (k.flags & bit) != 0; }
  // Truncates toward zero: 2.9 units at factor 1 give 2 pixels, and -0.5 gives 0.
  static int pixels(double value, double factor) { return static_cast<int>(value * factor); }

  // Step 5; false when the rest of the widget part is skipped (an unknown
  // ID with BAD_ID, or a widget gone after a routine called back).
  bool widget_part();

 private:
  bool lookup(JIX_ULONG id, WIDGET_REC **out);
  // Looks up the saved ID and never touches *w, because w may have been released or its record
  // reused after a user routine ran.
  bool alive() const { return JIX_WidgetHashFind(nullptr, wid) == w; }
  void set_bit(WIDGET_REC *r, uint64_t bit, bool on) {
    if (on)
      r->state |= bit;
    else
      r->state &= ~bit;
  }
  void uvalues();
  void callbacks();
  void geometry();
  void tooltip();
  bool get_value();
  bool set_value();
  void early_types();
  void table_set_value(JIX_VPTR value);
  void table_selection();
  bool per_type();
  void table_keywords();
  // A copy of the ID taken before any routine runs, so that alive() needs nothing from the record.
  JIX_ULONG wid = 0;
};

bool Control::lookup(JIX_ULONG id, WIDGET_REC **out) {
  JIX_VPTR bad = v(kw_BAD_ID);
  // With BAD_ID the message is 0, so an unknown ID returns false and goes into that variable.
  // Without it the error unwinds, so callers see false only when BAD_ID was given.
  return JIX_WidgetLookupIds(&id, out, 1, bad ? 0 : JIX_M_WIDGET_BADID, bad) != 0;
}

// GET_UVALUE is handled before SET_UVALUE, so one call with both returns the old value and stores
// the new one.
void Control::uvalues() {
  if (JIX_VPTR out = v(kw_GET_UVALUE)) {
    // The result needs a real variable to live in; an expression or a read-only variable is
    // refused before anything is changed.
    if (out->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY)) JIX_MessageVE_NOEXPR(out, MSG_LONGJMP);
    JIX_Delvar(out);
    if (flag(kNoCopy)) {
      *out = w->uvalue;
      // With NO_COPY the value was moved into the caller's variable as it stands. The widget's
      // copy must be emptied, or two variables would own the same data.
      w->uvalue = JIX_VARIABLE{};
    } else if (w->uvalue.type != JIX_TYP_UNDEF) {
      JIX_VarCopy(&w->uvalue, out);
    }
  }
  if (JIX_VPTR in = v(kw_SET_UVALUE))
    JIX_VarCopy_strip(in, &w->uvalue, flag(kNoCopy) && !(in->flags & JIX_VAR_READONLY) ? 1 : 0);
  if (given(kw_SET_UNAME)) {
    // The old text is released before the field is reset; the reset alone would lose it.
    if (w->uname.slen) JIX_StrDelete(&w->uname, 1);
    w->uname = JIX_STRING{};
    JIX_StrStore(&w->uname, string_text(k.s[kw_SET_UNAME]).c_str());
  }
}

void Control::callbacks() {
  if (given(kw_EVENT_PRO)) JIX_WidgetSetCallback(&k.s[kw_EVENT_PRO], 0, &w->callbacks[WIDGET_CB_EVENT]);
  // Both keywords write the same slot, so a named EVENT_FUNC replaces an EVENT_PRO from the same
  // call. An empty EVENT_FUNC beside EVENT_PRO is skipped, since it would clear the routine just
  // stored.
  if (given(kw_EVENT_FUNC) && !(given(kw_EVENT_PRO) && k.s[kw_EVENT_FUNC].slen == 0))
    JIX_WidgetSetCallback(&k.s[kw_EVENT_FUNC], 1, &w->callbacks[WIDGET_CB_EVENT]);
  if (given(kw_KILL_NOTIFY)) JIX_WidgetSetCallback(&k.s[kw_KILL_NOTIFY], 0, &w->callbacks[WIDGET_CB_KILL_NOTIFY]);
  if (given(kw_FUNC_GET_VALUE))
    JIX_WidgetSetCallback(&k.s[kw_FUNC_GET_VALUE], 1, &w->callbacks[WIDGET_CB_FUNC_GET_VALUE]);
  if (given(kw_PRO_SET_VALUE))
    JIX_WidgetSetCallback(&k.s[kw_PRO_SET_VALUE], 0, &w->callbacks[WIDGET_CB_PRO_SET_VALUE]);
  if (given(kw_NOTIFY_REALIZE)) {
    JIX_WidgetSetCallback(&k.s[kw_NOTIFY_REALIZE], 0, &w->callbacks[WIDGET_CB_NOTIFY_REALIZE]);
    // The base is marked so that the REALIZE step, which comes later in widget_part, knows that
    // its tree has routines to run.
    tlb->state |= WSTATE_NOTIFY_PENDING;
  }
}

// Applies offsets, then screen sizes, then plain sizes, each through its own slot with a given
// flag per axis. An axis not given is passed with flag 0, so its value of 0 carries no meaning.
void Control::geometry() {
  const bool offsets = given(kw_XOFFSET) || given(kw_YOFFSET);
  const bool screen = given(kw_SCR_XSIZE) || given(kw_SCR_YSIZE);
  const bool sizes = given(kw_XSIZE) || given(kw_YSIZE);
  if (!offsets && !screen && !sizes) return;
  // Menu bars and entries of a button's menu take no position or size from the caller.
  if ((w->options & WOPT_MENUBAR) || w->parent->type == WIDGET_T_BUTTON)
    JIX_Message(JIX_M_WIDGET_NOMENUGEO, MSG_LONGJMP);
  const bool top_level = w == tlb;
  if (offsets) {
    // A row or column base places its children itself, so an explicit offset is an error there.
    if (w->parent->options & WOPT_ROW_COLUMN) JIX_Message(JIX_M_WIDGET_NOSETRCOFFSET, MSG_LONGJMP);
    int x = pixels(k.f[kw_XOFFSET], fx), y = pixels(k.f[kw_YOFFSET], fy);
    // A window may sit at a negative screen position, but a child's offset is raised to 0.
    if (!top_level) {
      if (x < 0) x = 0;
      if (y < 0) y = 0;
    }
    if (t.SetOffset) t.SetOffset(w, given(kw_XOFFSET), x, given(kw_YOFFSET), y);
    flush = true;
  }
  const bool draw = w->type == WIDGET_T_DRAW;
  // A draw widget takes 0 as not given.
  auto pair = [&](Kw kx, Kw ky, bool convert, int *xg, int *x, int *yg, int *y) {
    // Reads a pair of keywords into given flags and whole numbers. For a draw widget, XSIZE=0 with
    // YSIZE=200 changes the height alone.
    const double xv = k.f[kx], yv = k.f[ky];
    if (draw) {
      *xg = given(kx) && xv != 0;
      *yg = given(ky) && yv != 0;
    } else {
      *xg = given(kx);
      *yg = given(ky);
    }
    *x = convert ? pixels(xv, fx) : static_cast<int>(xv);
    *y = convert ? pixels(yv, fy) : static_cast<int>(yv);
    if (*x < 0) *x = 0;
    if (*y < 0) *y = 0;
  };
  if (screen) {
    int xg, x, yg, y;
    pair(kw_SCR_XSIZE, kw_SCR_YSIZE, true, &xg, &x, &yg, &y);
    if (t.SetScreenSize) t.SetScreenSize(w, xg, x, yg, y);
    flush = true;
  }
  if (sizes) {
    // A table's XSIZE and YSIZE count columns and rows, and table_keywords applies them after the
    // value is set.
    if (w->type != WIDGET_T_TABLE) {
      // These types get their XSIZE and YSIZE unconverted: with UNITS=1, XSIZE=80 still reaches
      // the slot as 80.
      const bool in_units = w->type == WIDGET_T_TEXT || w->type == WIDGET_T_LIST ||
                            w->type == WIDGET_T_PROPERTYSHEET;
      int xg, x, yg, y;
      pair(kw_XSIZE, kw_YSIZE, !in_units, &xg, &x, &yg, &y);
      if (t.SetSize) t.SetSize(w, xg, x, yg, y);
    }
    flush = true;
  }
}

void Control::tooltip() {
  if (!given(kw_TOOLTIP)) return;
  // Refuses types that can't show a tooltip, and buttons outside a base, before the stored text is
  // touched.
  if (w->type != WIDGET_T_BUTTON && w->type != WIDGET_T_DRAW && w->type != WIDGET_T_TREE)
    JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "TOOLTIP");
  if (w->type == WIDGET_T_BUTTON && w->parent->type != WIDGET_T_BASE)
    JIX_Message(JIX_M_WIDGET_TOOLTIP_NOMENU, MSG_LONGJMP);
  if (w->tooltip.slen) JIX_StrDelete(&w->tooltip, 1);
  w->tooltip = JIX_STRING{};
  const std::string text = string_text(k.s[kw_TOOLTIP]);
  // Empty text leaves the field cleared, which is how a tooltip is removed.
  if (!text.empty()) JIX_StrStore(&w->tooltip, text.c_str());
  // The slot gets just the record, so the new text has to be stored before the call.
  if (t.UpdateTooltip) t.UpdateTooltip(w);
}

// GET_VALUE; false when the widget went away in its FUNC_GET_VALUE routine.
bool Control::get_value() {
  JIX_VPTR out = v(kw_GET_VALUE);
  if (!out) return true;
  JIX_VPTR value = nullptr;
  // A FUNC_GET_VALUE routine takes the place of the native value, so the type checks below don't
  // apply to it.
  if (WIDGET_CALLBACK_REC *cb = w->callbacks[WIDGET_CB_FUNC_GET_VALUE]) {
    JIX_VPTR argv[1] = {id_var};
    value = JIX_WidgetCallRoutine(cb, 1, argv);
    // The routine ran with the widget lock released and may have destroyed the widget. Its result
    // is then dropped and the caller's variable stays untouched.
    if (!alive()) {
      if (value && (value->flags & JIX_VAR_TEMP)) JIX_Deltmp(value);
      return false;
    }
  } else {
    if (!t.GetValue[w->type]) JIX_Message(JIX_M_WIDGET_NOVAL, MSG_LONGJMP, static_cast<int>(w->id));
    // A button that shows a bitmap has no value to hand back.
    if (w->type == WIDGET_T_BUTTON && (w->options & WOPT_BITMAP))
      JIX_Message(JIX_M_WIDGET_CNTGETBUTVAL, MSG_LONGJMP);
    // The value slots take only the widget, so further settings go through this shared record.
    // They are written just before the call because other operations use the same record.
    WIDGET_CREATE_ARGS &a = widget_create_args();
    if (w->type == WIDGET_T_TEXT) {
      // APPEND travels in the field called unused.
      a.u.text.unused = static_cast<int32_t>(l(kw_APPEND));
      a.u.text.no_newline = static_cast<int32_t>(l(kw_NO_NEWLINE));
    }
    if (w->type == WIDGET_T_TEXT || w->type == WIDGET_T_TABLE)
      a.u.text.use_text_select = static_cast<int32_t>(l(kw_USE_TEXT_SELECT));
    // A table's value comes from its model, with its own keywords; with
    // USE_TEXT_SELECT it is the selected text of the cell being edited.
    if (w->type == WIDGET_T_TABLE && !a.u.text.use_text_select) {
      // The disjoint form needs both the widget's option and a selection; otherwise a null
      // selection asks for the whole table.
      value = (w->options & WOPT_DISJOINT_SELECTION) && selection ? JIX_WidgetTableGetValueDisjoint(w, selection)
                                                                  : JIX_WidgetTableGetValue(w, selection);
    } else {
      value = t.GetValue[w->type](w);
    }
  }
  if (value) JIX_VarCopy(value, out);
  return true;
}

// SET_VALUE; false when the widget went away in its PRO_SET_VALUE routine.
bool Control::set_value() {
  JIX_VPTR value = v(kw_SET_VALUE);
  if (!value) return true;
  if (value->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(value, MSG_LONGJMP);
  // A PRO_SET_VALUE routine replaces the native operation altogether, so the value gets no type
  // check here. It receives the ID and the value.
  if (WIDGET_CALLBACK_REC *cb = w->callbacks[WIDGET_CB_PRO_SET_VALUE]) {
    JIX_VPTR argv[2] = {id_var, value};
    JIX_WidgetCallRoutine(cb, 2, argv);
    return alive();
  }
  WIDGET_CREATE_ARGS &a = widget_create_args();
  const bool is_array = value->flags & JIX_VAR_ARRAY;
  switch (w->type) {
    case WIDGET_T_BUTTON: {
      auto &b = a.u.button;
      if (value->type == JIX_TYP_STRING) {
        if (is_array) JIX_MessageVE_NOTSCALAR(value, MSG_LONGJMP);
        // Kind 1 is a text label. Kind 2 is a bitmap, either a string under a nonzero BITMAP or a
        // BYTE array.
        b.value_kind = given(kw_BITMAP) && l(kw_BITMAP) ? 2 : 1;
      } else if (value->type == JIX_TYP_BYTE) {
        if (!is_array) JIX_MessageVE_NOTARRAY(value, MSG_LONGJMP);
        const JIX_ARRAY *arr = value->value.arr;
        if (arr->n_dim == 2) {
          const JIX_LONG extra = l(kw_X_BITMAP_EXTRA);
          // A two-dimensional array packs eight pixels to a byte, and X_BITMAP_EXTRA takes off
          // unused bits at the row's end: 5 bytes with 3 extra give 8 * 5 - 3 = 37 pixels. An
          // extra outside 1..7 counts as 0.
          b.bitmap_width = static_cast<int32_t>(8 * arr->dim[0] - (extra >= 1 && extra <= 7 ? extra : 0));
        } else if (arr->n_dim == 3 && (arr->dim[2] == 3 || arr->dim[2] == 4)) {
          // With three or four planes each pixel has its own byte, so the width is the first
          // dimension.
          b.bitmap_width = static_cast<int32_t>(arr->dim[0]);
        } else {
          JIX_MessageVarError(JIX_M_BADBITMAPDIMS, value, MSG_LONGJMP);
        }
        b.bitmap_height = static_cast<int32_t>(arr->dim[1]);
        b.value_kind = 2;
      } else {
        JIX_Message(JIX_M_WIDGET_BADBUTTYP, MSG_LONGJMP);
      }
      break;
    }
    case WIDGET_T_SLIDER:
      // The new range is set before the value, so that 150 together with SET_SLIDER_MAX=200 meets
      // the new limit and not an old one of 100. Clearing the given entries keeps per_type from
      // setting it again.
      if ((given(kw_SET_SLIDER_MIN) || given(kw_SET_SLIDER_MAX)) && t.SetSliderMinMax) {
        t.SetSliderMinMax(w, given(kw_SET_SLIDER_MIN), static_cast<int>(l(kw_SET_SLIDER_MIN)),
                          given(kw_SET_SLIDER_MAX), static_cast<int>(l(kw_SET_SLIDER_MAX)));
        k.given[kw_SET_SLIDER_MIN] = k.given[kw_SET_SLIDER_MAX] = 0;  // done once
        flush = true;
      }
      a.u.slider.value = static_cast<int32_t>(JIX_LongScalar(value));
      break;
    case WIDGET_T_TEXT:
      if (value->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(value, MSG_LONGJMP);
      a.u.text.unused = static_cast<int32_t>(l(kw_APPEND));
      a.u.text.no_newline = static_cast<int32_t>(l(kw_NO_NEWLINE));
      a.u.text.use_text_select = static_cast<int32_t>(l(kw_USE_TEXT_SELECT));
      break;
    case WIDGET_T_LABEL:
      if (is_array) JIX_MessageVE_NOTSCALAR(value, MSG_LONGJMP);
      if (value->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(value, MSG_LONGJMP);
      break;
    case WIDGET_T_LIST:
    case WIDGET_T_DROPLIST:
    case WIDGET_T_COMBOBOX:
      if (value->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(value, MSG_LONGJMP);
      if (w->type == WIDGET_T_COMBOBOX) {
        // Every string is checked before the slot is called, so an empty one among them raises
        // with the list unchanged.
        const JIX_MEMINT n = is_array ? value->value.arr->n_elts : 1;
        const JIX_STRING *s = is_array ? reinterpret_cast<const JIX_STRING *>(value->value.arr->data)
                                       : &value->value.str;
        for (JIX_MEMINT i = 0; i < n; ++i)
          if (s[i].slen == 0) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, "COMBOBOX");
      }
      break;
    case WIDGET_T_TABLE:
      // The table's own value operation, unless the text being edited is
      // replaced.
      if (!l(kw_USE_TEXT_SELECT)) {
        table_set_value(value);
        return true;
      }
      if (value->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(value, MSG_LONGJMP);
      // The value now goes to the ordinary slot below as text for the cell being edited.
      a.u.text.use_text_select = 1;
      break;
    case WIDGET_T_PROPERTYSHEET:
      if (value->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(value, MSG_LONGJMP);
      break;
    default: break;
  }
  // Staged only after the checks for the type have passed; the slot finds the value here since it
  // is given only the widget.
  a.value = value;
  if (!t.SetValue[w->type]) JIX_Message(JIX_M_WIDGET_NOVAL, MSG_LONGJMP, static_cast<int>(w->id));
  t.SetValue[w->type](w);
  flush = true;
  return true;
}

bool numeric_type(int type) { return table_numeric_type(type); }

// A BYTE image of [M, N, 3] or [M, N, 4], converted; null for anything
// else (the caller raises).
bool image_shape(JIX_VPTR v) {
  // Only the shape is tested. Other element types pass, and the callers convert them to BYTE.
  return v && (v->flags & JIX_VAR_ARRAY) && v->value.arr->n_dim == 3 &&
         (v->value.arr->dim[2] == 3 || v->value.arr->dim[2] == 4);
}

using Converted = TableConverted;

// The tab, tree and property-sheet keywords, taken early.
void Control::early_types() {
  // A negative tab index is ignored, not raised as an error.
  if (w->type == WIDGET_T_TAB) {
    if (given(kw_SET_TAB_CURRENT) && l(kw_SET_TAB_CURRENT) >= 0 && t.SetTabCurrent)
      t.SetTabCurrent(w, static_cast<int>(l(kw_SET_TAB_CURRENT)));
    if (given(kw_SET_TAB_MULTILINE) && t.SetTabMultiline)
      t.SetTabMultiline(w, static_cast<int>(l(kw_SET_TAB_MULTILINE)));
  }
  if (w->type == WIDGET_T_TREE) {
    // A tree widget inside another tree is a node; the outermost one is the tree itself. Selection
    // and bitmaps depend on which of the two w is.
    const bool node = w->parent->type == WIDGET_T_TREE;
    if (JIX_VPTR sel = v(kw_SET_TREE_SELECT); sel && t.SetTreeSelect) {
      if (node) {
        // For a node the value is a single number, handed over as a temporary that is freed right
        // after. The tree itself takes a LONG list.
        JIX_VPTR one = JIX_GettmpLong(JIX_LongScalar(sel));
        t.SetTreeSelect(w, one);
        JIX_Deltmp(one);
      } else {
        Converted ids(sel, JIX_TYP_LONG);
        t.SetTreeSelect(w, ids.v);
      }
    }
    if (given(kw_SET_TREE_EXPANDED) && t.SetTreeExpanded)
      t.SetTreeExpanded(w, static_cast<int>(l(kw_SET_TREE_EXPANDED)));
    // A value of 0 does nothing: this keyword brings a node into view and has no opposite.
    if (given(kw_SET_TREE_VISIBLE) && l(kw_SET_TREE_VISIBLE) && t.SetTreeVisible) t.SetTreeVisible(w);
    if (given(kw_SET_TREE_INDEX) && t.SetTreeIndex) t.SetTreeIndex(w, static_cast<int>(l(kw_SET_TREE_INDEX)));
    if (JIX_VPTR bitmap = v(kw_SET_TREE_BITMAP); bitmap && node) {
      // A scalar is accepted only as 0, which passes a null image to the slot below.
      if (bitmap->flags & JIX_VAR_ARRAY) {
        if (!image_shape(bitmap)) JIX_Message(JIX_M_WIDGET_TREE_BAD_BITMAP, MSG_LONGJMP);
      } else if (JIX_LongScalar(bitmap) != 0) {
        JIX_Message(JIX_M_WIDGET_TREE_BAD_BITMAP, MSG_LONGJMP);
      }
      // Leaving out SET_MASK clears the option, so a masked bitmap needs the keyword again each
      // time it is replaced.
      if (given(kw_SET_MASK) && l(kw_SET_MASK))
        w->options |= WOPT_MASK;
      else
        w->options &= ~WOPT_MASK;
      Converted image((bitmap->flags & JIX_VAR_ARRAY) ? bitmap : nullptr, JIX_TYP_BYTE);
      if (t.SetTreeBitmap) t.SetTreeBitmap(w, image.v);
    }
    if (given(kw_SET_TREE_CHECKED) && t.SetTreeChecked)
      t.SetTreeChecked(w, static_cast<int>(l(kw_SET_TREE_CHECKED)));
  }
  // The property-sheet keywords go to the slots without a type test.
  if (JIX_VPTR ids = v(kw_REFRESH_PROPERTY); ids && t.RefreshProperty) t.RefreshProperty(w, ids);
  if (given(kw_MULTIPLE_PROPERTIES) && t.SetMultipleProperties)
    t.SetMultipleProperties(w, static_cast<int16_t>(l(kw_MULTIPLE_PROPERTIES)));
  if (JIX_VPTR ids = v(kw_PROPERTYSHEET_SETSELECTED); ids && t.SetPropsheetSelected) t.SetPropsheetSelected(w, ids);
  if (given(kw_HIDE_ADVANCED_ONLY) && t.SetHideAdvancedOnly)
    t.SetHideAdvancedOnly(w, static_cast<int>(l(kw_HIDE_ADVANCED_ONLY)));
  if (given(kw_HIDE_USERDEF) && t.SetHideUserdef) t.SetHideUserdef(w, static_cast<int>(l(kw_HIDE_USERDEF)));
}

// USE_TABLE_SELECT, or the current selection for the deletions.
void Control::table_selection() {
  if (w->type != WIDGET_T_TABLE) return;
  // Must run before get_value and set_value, as both read selection.
  selection = table_use_select(w, v(kw_USE_TABLE_SELECT), &selection_made);
  // Deletions without USE_TABLE_SELECT act on what is currently selected in the table. The
  // variable is made here, so the destructor has to free it.
  if (!selection && (given(kw_DELETE_COLUMNS) || given(kw_DELETE_ROWS))) {
    selection = JIX_WidgetTableGetSelection(w);
    selection_made = true;
  }
}

// SET_VALUE of a table's cells.
void Control::table_set_value(JIX_VPTR value) {
  // A scalar is allowed only with a selection, which says which cells it fills. Replacing the
  // whole table takes an array.
  if (!selection && !(value->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(value, MSG_LONGJMP);
  if (value->flags & JIX_VAR_STRUCT) {
    if (value->value.s.arr->n_dim > 1) JIX_Message(JIX_M_WIDGET_NOSTRUCTARR, MSG_LONGJMP);
    const JIX_STRUCT_DEF *sd = value->value.s.sdef;
    // Each field of a structure must be a plain scalar, because one field supplies one cell.
    for (int i = 0; i < sd->ntags; ++i)
      if (sd->tags[i].var.flags & (JIX_VAR_ARRAY | JIX_VAR_STRUCT))
        JIX_Message(JIX_M_WIDGET_BADTBLSTRUCT, MSG_LONGJMP);
  } else if ((value->flags & JIX_VAR_ARRAY) && value->value.arr->n_dim > 2) {
    JIX_Message(JIX_M_WIDGET_BADTBLDIMS, MSG_LONGJMP);
  }
  if (!t.TableSetValue) JIX_Message(JIX_M_WIDGET_NOVAL, MSG_LONGJMP, static_cast<int>(w->id));
  t.TableSetValue(w, value, reinterpret_cast<struct _table_selection *>(selection));
  // Reached only after the value passed all shape checks; the caller returns without going to the
  // ordinary value slot.
  flush = true;
}

namespace {

// The word of a set of on/off keywords over their bits.
struct Bit {
  Kw kw;
  uint64_t bit;
};

}  // namespace

bool Control::per_type() {
  // Builds the new state of a group of option bits: a given keyword decides its bit, the others
  // keep theirs. With move and size events on and TLB_SIZE_EVENTS=0, the word is the move bit
  // alone. With no keyword given it equals the current bits, so the comparison that follows finds
  // no change.
  auto word_of = [&](std::initializer_list<Bit> bits, uint64_t *mask) {
    uint64_t word = 0;
    bool any = false;
    *mask = 0;
    for (const Bit &b : bits) {
      *mask |= b.bit;
      if (given(b.kw)) {
        any = true;
        if (l(b.kw)) word |= b.bit;
      } else {
        word |= w->options & b.bit;
      }
    }
    return any ? word : (w->options & *mask);
  };
  uint64_t mask;
  switch (w->type) {
    case WIDGET_T_BASE: {
      // DEFAULT_BUTTON and CANCEL_BUTTON have an effect only on modal and floating bases; on
      // others they are passed over silently.
      const bool special = w->options & (WOPT_MODAL | WOPT_FLOATING);
      if ((l(kw_DEFAULT_BUTTON) || l(kw_CANCEL_BUTTON)) && special) {
        WIDGET_REC *button = nullptr;
        // The lookups serve to reject unknown IDs. The records are not used, since the slot takes
        // the IDs themselves.
        for (Kw kw : {kw_DEFAULT_BUTTON, kw_CANCEL_BUTTON})
          if (l(kw) && !lookup(static_cast<JIX_ULONG>(l(kw)), &button)) return false;
        if (t.SetDefaultCancel)
          t.SetDefaultCancel(w, static_cast<JIX_ULONG>(l(kw_DEFAULT_BUTTON)),
                             static_cast<JIX_ULONG>(l(kw_CANCEL_BUTTON)));
        if (leader) {
          const bool floating = w->options & WOPT_FLOATING, modal = w->options & WOPT_MODAL;
          if (t.IsFloating && t.IsFloating(leader) && !floating && !modal)
            JIX_Message(JIX_M_WIDGET_LDRISFLOATING, MSG_LONGJMP);
          // A floating base that is not modal itself can't be led by a modal one.
          if (t.IsModal && t.IsModal(leader) && !modal) JIX_Message(JIX_M_WIDGET_LDRISMODAL, MSG_LONGJMP);
        }
      }
      // Before realization nothing happens here; a base with the modal option joins the list in
      // the REALIZE step.
      if (given(kw_MODAL) && (w->state & WSTATE_REALIZED)) {
        if (l(kw_MODAL))
          JIX_WidgetModalListAdd(tlb);
        else
          JIX_WidgetModalListRemove(tlb);
      }
      const uint64_t word = word_of({{kw_TLB_ICONIFY_EVENTS, WOPT_TLB_ICONIFY_EVENTS},
                                     {kw_TLB_MOVE_EVENTS, WOPT_TLB_MOVE_EVENTS},
                                     {kw_TLB_SIZE_EVENTS, WOPT_TLB_SIZE_EVENTS}},
                                    &mask);
      if ((w->options & mask) != word) {
        // Only the bits under mask are replaced, so the base's other options survive.
        w->options = (w->options & ~mask) | word;
        // The slot takes 0x1 size, 0x2 move and 0x4 iconify events.
        if (t.SetTlbEvents)
          t.SetTlbEvents(
              w, static_cast<int>((word & WOPT_TLB_SIZE_EVENTS ? 0x1 : 0) | (word & WOPT_TLB_MOVE_EVENTS ? 0x2 : 0) |
                                  (word & WOPT_TLB_ICONIFY_EVENTS ? 0x4 : 0)));
      }
      break;
    }
    case WIDGET_T_BUTTON: {
      const uint64_t word = word_of({{kw_PUSHBUTTON_EVENTS, WOPT_PUSHBUTTON_EVENTS}}, &mask);
      if ((w->options & mask) != word) {
        w->options = (w->options & ~mask) | word;
        if (t.SetPushbuttonEvents) t.SetPushbuttonEvents(w, word ? 1 : 0);
      }
      // The mask option is kept for buttons that show a bitmap. It is set before IMAGE is handled,
      // so the new image is drawn with it in place.
      if (given(kw_SET_MASK) && (w->options & WOPT_BITMAP)) {
        if (l(kw_SET_MASK))
          w->options |= WOPT_MASK;
        else
          w->options &= ~WOPT_MASK;
      }
      if (JIX_VPTR image = v(kw_IMAGE)) {
        if (!image_shape(image)) JIX_Message(JIX_M_WIDGET_TREE_BAD_BITMAP, MSG_LONGJMP);
        Converted bytes(image, JIX_TYP_BYTE);
        if (t.SetButtonImage) t.SetButtonImage(w, bytes.v);
      }
      break;
    }
    case WIDGET_T_SLIDER:
      // Reached with given entries still set when set_value did not apply the range, for example
      // because there was no SET_VALUE.
      if ((given(kw_SET_SLIDER_MIN) || given(kw_SET_SLIDER_MAX)) && t.SetSliderMinMax) {
        t.SetSliderMinMax(w, given(kw_SET_SLIDER_MIN), static_cast<int>(l(kw_SET_SLIDER_MIN)),
                          given(kw_SET_SLIDER_MAX), static_cast<int>(l(kw_SET_SLIDER_MAX)));
        flush = true;
      }
      break;
    case WIDGET_T_TEXT: {
      // Starts from the current two bits and lets each keyword change its own, so ALL_TEXT_EVENTS
      // alone leaves editability as it was.
      uint64_t word = w->options & (WOPT_EDITABLE | WOPT_ALL_EVENTS);
      if (v(kw_EDITABLE)) word = editable_flag ? word | WOPT_EDITABLE : word & ~WOPT_EDITABLE;
      if (given(kw_ALL_TEXT_EVENTS)) word = l(kw_ALL_TEXT_EVENTS) ? word | WOPT_ALL_EVENTS : word & ~WOPT_ALL_EVENTS;
      if ((w->options & (WOPT_EDITABLE | WOPT_ALL_EVENTS)) != word) {
        w->options = (w->options & ~(WOPT_EDITABLE | WOPT_ALL_EVENTS)) | word;
        if (t.SetTextFlags) t.SetTextFlags(w, static_cast<int>(word));
      }
      if (given(kw_SET_TEXT_TOP_LINE) && t.SetTextTopLine)
        t.SetTextTopLine(w, static_cast<int>(l(kw_SET_TEXT_TOP_LINE)));
      if (given(kw_SET_TEXT_SELECT)) {
        const JIX_LONG *p = k.longs[kw_SET_TEXT_SELECT];
        const int offset = static_cast<int>(std::max<JIX_LONG>(p[0], 0));
        // A single element means a position without a length, and negative numbers count as 0: [5]
        // gives offset 5, length 0.
        const int length = k.count[kw_SET_TEXT_SELECT] > 1 ? static_cast<int>(std::max<JIX_LONG>(p[1], 0)) : 0;
        if (t.SetTextSelect) t.SetTextSelect(w, offset, length);
      }
      break;
    }
    case WIDGET_T_DRAW: {
      // Read before SET_DRAW_VIEW is applied, so a call with both gets the old position.
      if (JIX_VPTR out = v(kw_GET_DRAW_VIEW)) {
        if (t.GetDrawView)
          if (JIX_VPTR view = t.GetDrawView(w)) JIX_VarCopy(view, out);
      }
      if (given(kw_SET_DRAW_VIEW)) {
        const JIX_LONG *p = k.longs[kw_SET_DRAW_VIEW];
        // One element serves for both axes: SET_DRAW_VIEW=50 scrolls to 50, 50.
        const int x = static_cast<int>(p[0]), y = static_cast<int>(k.count[kw_SET_DRAW_VIEW] > 1 ? p[1] : p[0]);
        if (t.SetDrawView) t.SetDrawView(w, x, y);
        flush = true;
      }
      if (given(kw_DRAW_XSIZE) || given(kw_DRAW_YSIZE)) {
        const float xs = k.f[kw_DRAW_XSIZE], ys = k.f[kw_DRAW_YSIZE];
        // A size of 0 counts as not given, and an axis not given is passed as -1.
        const int xg = given(kw_DRAW_XSIZE) && xs != 0, yg = given(kw_DRAW_YSIZE) && ys != 0;
        if (t.SetDrawSize) t.SetDrawSize(w, xg, xg ? pixels(xs, fx) : -1, yg, yg ? pixels(ys, fy) : -1);
        flush = true;
      }
      if (given(kw_SET_DROP_EVENTS)) JIX_WidgetSetDropEvents(w, 1, static_cast<int>(l(kw_SET_DROP_EVENTS)));
      if (given(kw_SET_DRAG_NOTIFY)) JIX_WidgetSetDragNotify(w, 1, &k.s[kw_SET_DRAG_NOTIFY]);
      constexpr uint64_t kDrawBits = WOPT_MOTION_EVENTS | WOPT_BUTTON_EVENTS | WOPT_EXPOSE_EVENTS |
                                     WOPT_KEYBOARD_EVENTS | WOPT_KEYBOARD_EVENTS_2 | WOPT_VIEWPORT_EVENTS |
                                     WOPT_WHEEL_EVENTS;
      uint64_t word = word_of({{kw_DRAW_MOTION_EVENTS, WOPT_MOTION_EVENTS},
                               {kw_DRAW_BUTTON_EVENTS, WOPT_BUTTON_EVENTS},
                               {kw_DRAW_EXPOSE_EVENTS, WOPT_EXPOSE_EVENTS},
                               {kw_DRAW_VIEWPORT_EVENTS, WOPT_VIEWPORT_EVENTS},
                               {kw_DRAW_WHEEL_EVENTS, WOPT_WHEEL_EVENTS}},
                              &mask);
      // The keyboard setting has three states in two bits, so word_of can't handle it. The current
      // bits are carried over first, because the comparison below covers them too.
      word |= w->options & (WOPT_KEYBOARD_EVENTS | WOPT_KEYBOARD_EVENTS_2);
      if (given(kw_DRAW_KEYBOARD_EVENTS)) {
        // Both bits are cleared before one is set, so the two modes exclude each other; values
        // other than 1 and 2 turn keyboard events off.
        word &= ~(WOPT_KEYBOARD_EVENTS | WOPT_KEYBOARD_EVENTS_2);
        if (l(kw_DRAW_KEYBOARD_EVENTS) == 1)
          word |= WOPT_KEYBOARD_EVENTS;
        else if (l(kw_DRAW_KEYBOARD_EVENTS) == 2)
          word |= WOPT_KEYBOARD_EVENTS_2;
      }
      if ((w->options & kDrawBits) != word) {
        w->options = (w->options & ~kDrawBits) | word;
        // The slot takes the word as the creation flag word's event bits.
        const int bits = (word & WOPT_MOTION_EVENTS ? WIDGET_CF_MOTION_EVENTS : 0) |
                         (word & WOPT_BUTTON_EVENTS ? WIDGET_CF_BUTTON_EVENTS : 0) |
                         (word & WOPT_VIEWPORT_EVENTS ? WIDGET_CF_VIEWPORT_EVENTS : 0) |
                         (word & WOPT_EXPOSE_EVENTS ? WIDGET_CF_EXPOSE_EVENTS : 0) |
                         (word & WOPT_KEYBOARD_EVENTS ? WIDGET_CF_KEYBOARD_EVENTS_1 : 0) |
                         (word & WOPT_KEYBOARD_EVENTS_2 ? WIDGET_CF_KEYBOARD_EVENTS_2 : 0) |
                         (word & WOPT_WHEEL_EVENTS ? WIDGET_CF_WHEEL_EVENTS : 0);
        if (t.SetDrawEvents) t.SetDrawEvents(w, bits);
        flush = true;
      }
      break;
    }
    case WIDGET_T_LIST:
      if (given(kw_SET_LIST_TOP) && t.SetListTop) t.SetListTop(w, static_cast<int>(l(kw_SET_LIST_TOP)));
      if (JIX_VPTR sel = v(kw_SET_LIST_SELECT)) {
        // Strings and other types are refused before the conversion to LONG.
        if (!numeric_type(sel->type)) JIX_Message(JIX_M_EZ_TYPERR, MSG_LONGJMP, "must", "numeric", JIX_VarName(sel));
        Converted indices(sel, JIX_TYP_LONG);
        // A scalar is passed as a one-element array by pointing at the value inside the converted
        // variable.
        JIX_LONG *p = (indices.v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_LONG *>(indices.v->value.arr->data)
                                                         : &indices.v->value.l;
        const int n = (indices.v->flags & JIX_VAR_ARRAY) ? static_cast<int>(indices.v->value.arr->n_elts) : 1;
        if (t.SetListSelect) t.SetListSelect(w, p, n);
      }
      break;
    case WIDGET_T_DROPLIST:
      if (given(kw_SET_DROPLIST_SELECT) && l(kw_SET_DROPLIST_SELECT) >= 0 && t.SetDroplistSelect)
        t.SetDroplistSelect(w, static_cast<int>(l(kw_SET_DROPLIST_SELECT)));
      // Screen updates are processed for a droplist even when no selection was given.
      flush = true;
      break;
    case WIDGET_T_COMBOBOX:
      // The selection is applied first, so its index refers to the list before this call adds or
      // deletes an item.
      if (given(kw_SET_COMBOBOX_SELECT)) {
        if (t.SetComboboxSelect) t.SetComboboxSelect(w, static_cast<int>(l(kw_SET_COMBOBOX_SELECT)));
        flush = true;
      }
      if (given(kw_COMBOBOX_ADDITEM)) {
        JIX_STRING item = k.s[kw_COMBOBOX_ADDITEM];
        if (item.slen == 0) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, "COMBOBOX");
        // -1 tells the slot that no index was given.
        const int index = given(kw_COMBOBOX_INDEX) ? static_cast<int>(l(kw_COMBOBOX_INDEX)) : -1;
        if (t.ComboboxAddItem) t.ComboboxAddItem(w, &item, index);
        flush = true;
      }
      // Comes after the addition, so the index counts the list with the new item in it.
      if (given(kw_COMBOBOX_DELETEITEM)) {
        if (t.ComboboxDeleteItem) t.ComboboxDeleteItem(w, static_cast<int>(l(kw_COMBOBOX_DELETEITEM)));
        flush = true;
      }
      if (given(kw_SET_LIST_EVENTS) && t.SetListEvents) t.SetListEvents(w, static_cast<int>(l(kw_SET_LIST_EVENTS)));
      break;
    case WIDGET_T_PROPERTYSHEET:
      if (v(kw_EDITABLE) && t.SetPropsheetEditable) t.SetPropsheetEditable(w, editable_flag);
      break;
    case WIDGET_T_TABLE: table_keywords(); break;
    default: break;
  }
  return true;
}

// The table's keywords after SET_VALUE, in their own order.
void Control::table_keywords() {
  WIDGET_CREATE_ARGS &a = widget_create_args();
  auto &tb = a.u.table;
  // 1. The staging.
  tb = {};
  // These are the caller's own variables, borrowed for this call; the record is emptied again at
  // the end.
  tb.foreground = v(kw_FOREGROUND_COLOR);
  tb.background = v(kw_BACKGROUND_COLOR);
  tb.column_labels = v(kw_COLUMN_LABELS);
  tb.row_labels = v(kw_ROW_LABELS);
  tb.format = v(kw_FORMAT);
  tb.column_widths = v(kw_COLUMN_WIDTHS);
  a.flags = 0;
  a.font = nullptr;
  a.all_events = 0;
  // Set when something was staged that only TableApplyChanges can carry out.
  bool needs_apply = false;
  // True when this call may add columns or rows. Font and editability are then staged for the
  // resize and insert steps, and the attribute step 9 is left out.
  const bool new_lines = given(kw_INSERT_COLUMNS) || given(kw_INSERT_ROWS) || given(kw_TABLE_XSIZE) ||
                         given(kw_TABLE_YSIZE) || given(kw_XSIZE) || given(kw_YSIZE);
  // Clears the staged EDITABLE value on each way out, so a later call can't pick up a variable
  // that no longer exists.
  struct Unstage {
    ~Unstage() { table_stage_editable(nullptr); }
  } unstage;
  table_stage_editable(nullptr);
  // 2.
  if (given(kw_TABLE_DISJOINT_SELECTION)) {
    if (l(kw_TABLE_DISJOINT_SELECTION)) {
      w->options |= WOPT_DISJOINT_SELECTION;
    } else {
      w->options &= ~WOPT_DISJOINT_SELECTION;
      // Turning disjoint selection off also drops the present selection, and the accumulated area
      // is redrawn so that the highlight goes away.
      TABLE_SELECTION &s = JIX_WidgetTable(w).selection;
      JIX_WidgetTableSelectionClear(&s);
      if (t.TableRedrawCells) {
        const JIX_LONG area[4] = {static_cast<JIX_LONG>(s.accumulated[0]), static_cast<JIX_LONG>(s.accumulated[1]),
                                  static_cast<JIX_LONG>(s.accumulated[2]), static_cast<JIX_LONG>(s.accumulated[3])};
        t.TableRedrawCells(w, area);
      }
    }
  }
  // 3. - 5.
  JIX_WidgetTableCheckColor(tb.foreground);
  // Colours and font are checked before the grid is resized or lines are deleted, so a bad one
  // raises with its layout still intact.
  JIX_WidgetTableCheckColor(tb.background);
  JIX_VPTR font = v(kw_FONT);
  if (font) {
    JIX_VPTR slot = font;
    JIX_WidgetFontKeyword(&slot, WIDGET_T_TABLE, 0);
  }
  if (new_lines) {
    table_stage_editable(v(kw_EDITABLE));
    a.font = font;
  }
  // 6.
  if (given(kw_TABLE_XSIZE) || given(kw_TABLE_YSIZE)) {
    if (t.TableSetSize)
      t.TableSetSize(w, given(kw_TABLE_XSIZE), static_cast<int>(l(kw_TABLE_XSIZE)), given(kw_TABLE_YSIZE),
                     static_cast<int>(l(kw_TABLE_YSIZE)));
    flush = true;
  } else if (given(kw_XSIZE) || given(kw_YSIZE)) {
    // In columns and rows: the grid, its labels and its cells follow.
    const int x = std::max(0, static_cast<int>(k.f[kw_XSIZE])), y = std::max(0, static_cast<int>(k.f[kw_YSIZE]));
    if (t.TableSetSize)
      t.TableSetSize(w, given(kw_XSIZE), x, given(kw_YSIZE), y);
    else if (t.SetSize)
      t.SetSize(w, given(kw_XSIZE), x, given(kw_YSIZE), y);
  }
  // 7.
  if (given(kw_DELETE_COLUMNS)) {
    JIX_WidgetTableDeleteColumns(w, selection);
    flush = true;
  }
  if (given(kw_DELETE_ROWS)) {
    JIX_WidgetTableDeleteRows(w, selection);
    flush = true;
  }
  if (given(kw_INSERT_COLUMNS)) {
    JIX_WidgetTableInsertColumns(w, l(kw_INSERT_COLUMNS), selection);
    flush = true;
  }
  if (given(kw_INSERT_ROWS)) {
    JIX_WidgetTableInsertRows(w, l(kw_INSERT_ROWS), selection);
    flush = true;
  }
  // 8.
  if (JIX_VPTR al = v(kw_ALIGNMENT)) {
    if (!numeric_type(al->type)) JIX_Message(JIX_M_WIDGET_BADGRIDALIGN, MSG_LONGJMP);
    Converted bytes(al, JIX_TYP_BYTE);
    // Staged only while the alignment is being set. The converted bytes end with this block, so
    // the pointer is cleared before then.
    tb.alignment = bytes.v;
    JIX_WidgetTableSetAlignment(w, bytes.v, selection);
    tb.alignment = nullptr;
  }
  // 9.
  if (!new_lines)
    JIX_WidgetTableApplyCellAttributes(w, tb.foreground, tb.background, v(kw_EDITABLE), font, selection);
  // 10.
  auto labels = [&](JIX_VPTR lab, uint32_t array_bit, uint32_t empty_bit) {
    // An array supplies the labels and an empty scalar string is a request of its own, each with
    // its own bit. A scalar with text is refused.
    if (!lab) return;
    if (lab->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(lab, MSG_LONGJMP);
    if (lab->flags & JIX_VAR_ARRAY)
      tb.flags |= array_bit;
    else if (lab->value.str.slen == 0)
      tb.flags |= empty_bit;
    else
      JIX_Message(JIX_M_WIDGET_BADHDRLABEL, MSG_LONGJMP);
    needs_apply = true;
  };
  labels(tb.column_labels, 0x1, 0x4);
  labels(tb.row_labels, 0x2, 0x8);
  // 11.
  auto sizes = [&](JIX_VPTR s, double factor, bool rows) {
    if (!s) return;
    if (!numeric_type(s->type)) JIX_Message(JIX_M_WIDGET_BADGRIDDIMS, MSG_LONGJMP);
    JIX_VPTR f = JIX_VarTypeConvert(s, JIX_TYP_FLOAT);
    // The conversion can return the caller's own variable when it is FLOAT already. The scaling
    // below works in place, so a copy is made to keep the caller's numbers as they were.
    if (f == s) {
      f = JIX_Gettmp();
      JIX_WinCopyValue(s, f);
    }
    JIX_MEMINT n;
    char *data;
    JIX_VarGetData(f, &n, &data, 1);
    // Units become pixels here: at 4 pixels per millimetre and UNITS=2 the factor is 40, so a
    // width of 2.5 becomes 100.
    for (JIX_MEMINT i = 0; i < n; ++i) reinterpret_cast<float *>(data)[i] *= static_cast<float>(factor);
    Converted ints(f, JIX_TYP_INT);
    if (rows) {
      // Pointed to only for the length of the call, since the converted variable ends with this
      // function's scope.
      tb.row_heights = ints.v;
      JIX_WidgetTableSetRowHeights(w, ints.v, selection);
      tb.row_heights = nullptr;
    } else {
      JIX_WidgetTableSetColumnWidths(w, ints.v, selection);
    }
    // By now f is a temporary in either case, the conversion's result or the copy made above, so
    // freeing it can't hit the caller's variable.
    JIX_Deltmp(f);
  };
  sizes(tb.column_widths, fx, false);
  sizes(v(kw_ROW_HEIGHTS), fy, true);
  // 12. - 13.
  if (tb.format) {
    if (tb.format->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(tb.format, MSG_LONGJMP);
    JIX_WidgetTableSetFormat(w, tb.format, selection);
  }
  if (given(kw_TABLE_BLANK)) JIX_WidgetTableSetBlank(w, static_cast<int>(l(kw_TABLE_BLANK)), selection);
  // 14.
  auto names = [&](Kw kw) { return given(kw) ? k.strings[kw] : nullptr; };
  if (given(kw_AM_PM) || given(kw_DAYS_OF_WEEK) || given(kw_MONTHS)) {
    JIX_WidgetTableSetDateNames(&JIX_WidgetTable(w).info, names(kw_AM_PM), names(kw_DAYS_OF_WEEK), names(kw_MONTHS));
    needs_apply = true;
  }
  // 15.
  if (given(kw_ALL_TEXT_EVENTS)) {
    a.all_events = l(kw_ALL_TEXT_EVENTS) ? 1 : 0;
    if (a.all_events) a.flags |= 0x800;
    // Both sides are reduced to true or false, so repeating the present setting asks for no
    // change.
    if ((a.all_events != 0) != ((w->options & WOPT_ALL_EVENTS) != 0)) {
      needs_apply = true;
      tb.flags |= 0x80000;
    }
  }
  // 16. - 19.
  if (given(kw_SET_TABLE_VIEW)) {
    const JIX_LONG *p = k.longs[kw_SET_TABLE_VIEW];
    const int c = static_cast<int>(std::max<JIX_LONG>(p[0], 0));
    // A missing second element means row 0, so [3] scrolls to column 3, row 0.
    const int r = k.count[kw_SET_TABLE_VIEW] > 1 ? static_cast<int>(std::max<JIX_LONG>(p[1], 0)) : 0;
    if (t.TableSetView) t.TableSetView(w, c, r);
  }
  if (JIX_VPTR sel = v(kw_SET_TABLE_SELECT)) {
    TABLE_SELECTION &s = JIX_WidgetTable(w).selection;
    // The old selection is cleared first so that the new one replaces it and doesn't add to it.
    // The area to redraw is read after both steps.
    JIX_WidgetTableSelectionClear(&s);
    JIX_WidgetTableSetSelection(w, sel);
    if (t.TableRedrawCells) {
      const JIX_LONG area[4] = {static_cast<JIX_LONG>(s.accumulated[0]), static_cast<JIX_LONG>(s.accumulated[1]),
                                static_cast<JIX_LONG>(s.accumulated[2]), static_cast<JIX_LONG>(s.accumulated[3])};
      t.TableRedrawCells(w, area);
    }
    JIX_WidgetTableScrollToSelection(w);
  }
  if (given(kw_SET_TEXT_SELECT) && t.TableSetTextSelect) {
    const JIX_LONG *p = k.longs[kw_SET_TEXT_SELECT];
    t.TableSetTextSelect(w, static_cast<int>(std::max<JIX_LONG>(p[0], 0)),
                         k.count[kw_SET_TEXT_SELECT] > 1 ? static_cast<int>(std::max<JIX_LONG>(p[1], 0)) : 0);
  }
  // Comes after the resizing, the selection and the scrolling, so the cell indices refer to the
  // table as this call leaves it.
  if (given(kw_EDIT_CELL) && t.TableEditCell) {
    const JIX_LONG *p = k.longs[kw_EDIT_CELL];
    t.TableEditCell(w, static_cast<int>(std::max<JIX_LONG>(p[0], 0)),
                    k.count[kw_EDIT_CELL] > 1 ? static_cast<int>(std::max<JIX_LONG>(p[1], 0)) : 0);
  }
  // 20.
  if (needs_apply && t.TableApplyChanges) t.TableApplyChanges(w);
  // Drops the pointers to the caller's variables, which may be gone by the next use of this shared
  // record.
  tb = {};
}

// Runs the keywords in a fixed order that later steps rely on: callbacks before REALIZE, REALIZE
// before steps that need a window, UNITS before sizes, GET_VALUE before SET_VALUE, and DESTROY
// last. A false return skips the remaining steps, but RESET and the final event processing in the
// caller still happen.
bool Control::widget_part() {
  wid = static_cast<JIX_ULONG>(JIX_LongScalar(id_var));
  if (!lookup(wid, &w)) return false;
  tlb = w->top;
  uvalues();
  // For labels and draw widgets the keyword is passed over without an error.
  if (given(kw_CONTEXT_EVENTS) && w->type != WIDGET_T_LABEL && w->type != WIDGET_T_DRAW) {
    if (l(kw_CONTEXT_EVENTS))
      w->options |= WOPT_CONTEXT_EVENTS;
    else
      w->options &= ~WOPT_CONTEXT_EVENTS;
  }
  if (JIX_VPTR e = v(kw_EDITABLE)) {
    JIX_VPTR ignored = nullptr;
    // Done early because per_type reads editable_flag. A table takes the keyword's variable
    // itself, so the second output is not needed.
    JIX_WidgetEditableKeyword(e, w->type, &editable_flag, &ignored);
  }
  // The drag-and-drop settings of a tree.
  if (w->type == WIDGET_T_TREE) {
    if (given(kw_SET_DRAGGABLE)) JIX_WidgetSetDraggable(w, 1, static_cast<int>(l(kw_SET_DRAGGABLE)));
    if (given(kw_SET_DROP_EVENTS)) JIX_WidgetSetDropEvents(w, 1, static_cast<int>(l(kw_SET_DROP_EVENTS)));
    if (given(kw_SET_DRAG_NOTIFY)) JIX_WidgetSetDragNotify(w, 1, &k.s[kw_SET_DRAG_NOTIFY]);
  }
  early_types();
  if (given(kw_BASE_SET_TITLE) && w->type == WIDGET_T_BASE) {
    // On a page of a tab widget the title is the tab's label; on a top-level base it is the
    // window's title. Other bases ignore it.
    if (w->parent->type == WIDGET_T_TAB) {
      if (t.SetTabTitle) t.SetTabTitle(w, &k.s[kw_BASE_SET_TITLE]);
    } else if (w == tlb) {
      JIX_STRING title = k.s[kw_BASE_SET_TITLE];
      if (t.TlbSetTitle) t.TlbSetTitle(tlb, &title);
      flush = true;
    }
  }
  if (given(kw_MANAGED)) set_bit(tlb, WSTATE_MANAGED, l(kw_MANAGED));
  if (given(kw_XMANAGER_ACTIVE_COMMAND)) set_bit(tlb, WSTATE_ACTIVE_COMMAND, l(kw_XMANAGER_ACTIVE_COMMAND));
  if (given(kw_TLB_KILL_REQUEST_EVENTS)) {
    // Unlike MANAGED, this must name the top-level base itself.
    if (w != tlb) JIX_Message(JIX_M_WIDGET_BADKILLREQUEST, MSG_LONGJMP);
    set_bit(w, WSTATE_KILL_REQUEST, l(kw_TLB_KILL_REQUEST_EVENTS));
  }
  if (given(kw_DYNAMIC_RESIZE)) {
    if (w->type != WIDGET_T_BUTTON && w->type != WIDGET_T_LABEL && w->type != WIDGET_T_DROPLIST &&
        w->type != WIDGET_T_COMBOBOX)
      JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "DYNAMIC_RESIZE");
    set_bit(w, WSTATE_DYNAMIC_RESIZE, l(kw_DYNAMIC_RESIZE));
  }
  // A widget already on its way out accepts the settings above but nothing further.
  if (w->state & WSTATE_DESTROYING) return false;
  // Looked up here so that an unknown leader stops the call before callbacks, realization and
  // sizes are touched.
  if (l(kw_GROUP_LEADER) && !lookup(static_cast<JIX_ULONG>(l(kw_GROUP_LEADER)), &leader)) return false;
  if (given(kw_DELAY_DESTROY)) set_bit(tlb, WSTATE_DELAY_DESTROY, l(kw_DELAY_DESTROY));
  if (JIX_VPTR ev = v(kw_SEND_EVENT)) {
    // This check comes before the REALIZE step, so the widget must have been realized by an
    // earlier call.
    if (!(w->state & WSTATE_REALIZED)) JIX_Message(JIX_M_WIDGET_MUSTBEREAL, MSG_LONGJMP);
    JIX_WidgetPostUserEvent(w, ev, flag(kNoCopy) ? 1 : 0);
  }
  if (given(kw_UPDATE) && t.SetUpdate) t.SetUpdate(tlb, static_cast<int>(l(kw_UPDATE)));
  if (given(kw_REDRAW) && t.SetRedraw) t.SetRedraw(w, static_cast<int>(l(kw_REDRAW)));
  // Comes before realization so that a NOTIFY_REALIZE routine named in the same call still runs.
  callbacks();
  // Realizing again is harmless: the whole block is skipped for a widget that is realized.
  if (flag(kRealize) && !(w->state & WSTATE_REALIZED)) {
    t.Realize(w);
    // Only the state is recorded here; the SetMap slot is called further down, once sizes and
    // values are in place.
    if (given(kw_MAP)) set_bit(w, WSTATE_MAPPED, l(kw_MAP));
    if (tlb->type == WIDGET_T_BASE && (tlb->options & WOPT_MODAL)) JIX_WidgetModalListAdd(tlb);
    // Runs after the native widgets exist, so the user's routines can already use them.
    if (tlb->state & WSTATE_NOTIFY_PENDING) JIX_WidgetNotifyRealize(tlb);
    flush = true;
  }
  if (given(kw_SENSITIVE)) {
    t.SetSensitive(w, static_cast<int>(l(kw_SENSITIVE)));
    flush = true;
  }
  if (given(kw_TAB_MODE) && t.SetTabMode) t.SetTabMode(w, 1, static_cast<int>(l(kw_TAB_MODE)));
  if (given(kw_IGNORE_ACCELERATORS)) JIX_WidgetControlIgnoreAccels(w, v(kw_IGNORE_ACCELERATORS));
  if (given(kw_TIMER)) {
    // REALIZE was handled above, so a call may realize a widget and start its timer together.
    if (!(w->state & WSTATE_REALIZED)) JIX_Message(JIX_M_WIDGET_MUSTBEREAL, MSG_LONGJMP);
    if (t.SetTimer) t.SetTimer(w, k.d[kw_TIMER]);
  }
  // Units: inches or centimetres in screen pixels.
  if (l(kw_UNITS) == 1 || l(kw_UNITS) == 2) {
    float px = 1, py = 1;
    if (t.GetPixelsPerMM) t.GetPixelsPerMM(nullptr, &px, &py);
    // Millimetres per unit. At 4 pixels per millimetre UNITS=1 gives a factor of 101.6, so XSIZE=2
    // becomes 203 pixels. Other UNITS values leave the factors at 1.
    const double mm = l(kw_UNITS) == 1 ? 25.4 : 10.0;
    fx = mm * px;
    fy = mm * py;
  }
  static constexpr struct {
    Kw kw;
    const char *name;
  } kSizes[] = {{kw_XSIZE, "XSIZE"},           {kw_YSIZE, "YSIZE"},         {kw_DRAW_XSIZE, "DRAW_XSIZE"},
                {kw_DRAW_YSIZE, "DRAW_YSIZE"}, {kw_SCR_XSIZE, "SCR_XSIZE"}, {kw_SCR_YSIZE, "SCR_YSIZE"}};
  // Offsets are not in this list, since a window's position may be negative.
  for (const auto &s : kSizes)
    if (given(s.kw) && k.f[s.kw] < 0) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, s.name);
  geometry();
  if (given(kw_TRACKING_EVENTS) && t.SetTrackingEvents)
    t.SetTrackingEvents(w, static_cast<int>(l(kw_TRACKING_EVENTS)));
  if (given(kw_KBRD_FOCUS_EVENTS)) {
    if (w->type != WIDGET_T_BASE && w->type != WIDGET_T_TEXT && w->type != WIDGET_T_TABLE)
      JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "KBRD_FOCUS_EVENTS");
    if (t.SetKbrdFocusEvents) t.SetKbrdFocusEvents(w, static_cast<int>(l(kw_KBRD_FOCUS_EVENTS)));
  }
  tooltip();
  table_selection();
  // The old value is fetched before the new one is set, so a call with both can swap them. Each
  // step returns false once the widget is gone, and w must not be used after that.
  if (!get_value()) return false;
  if (!set_value()) return false;
  if (!per_type()) return false;
  if (given(kw_SET_BUTTON)) {
    if (t.SetButton) t.SetButton(w, static_cast<int>(l(kw_SET_BUTTON)));
    flush = true;
  }
  if (given(kw_MAP)) {
    if (w->type == WIDGET_T_BASE && (w->options & WOPT_MODAL) && !l(kw_MAP)) {
      // The message returns and the call goes on: a modal base stays mapped, but its other
      // keywords still take effect.
      JIX_Message(JIX_M_WIDGET_MODALMAPPED, MSG_RET);
    } else {
      t.SetMap(w, l(kw_MAP) ? 1 : 0);
      set_bit(w, WSTATE_MAPPED, l(kw_MAP));
      flush = true;
    }
  }
  // Placed after the value and selection steps so that events they queued for w are discarded as
  // well.
  if (flag(kClearEvents)) JIX_WidgetFlushEvents(w);
  if (given(kw_ICONIFY)) {
    if (t.Iconify) t.Iconify(w, static_cast<int>(l(kw_ICONIFY)));
    flush = true;
  }
  if (given(kw_SHOW)) {
    if (t.Show) t.Show(w, static_cast<int>(l(kw_SHOW)));
    flush = true;
  }
  // Linked this late so that an error in the steps above leaves no half-made group.
  if (leader) JIX_WidgetGroupAdd(leader, w);
  if (flag(kInputFocus)) {
    if (t.SetInputFocus) t.SetInputFocus(w);
    flush = true;
  }
  JIX_VPTR size_out = v(kw_TLB_GET_SIZE), offset_out = v(kw_TLB_GET_OFFSET);
  if (size_out || offset_out) {
    if (!(w->state & WSTATE_REALIZED)) JIX_Message(JIX_M_WIDGET_MUSTBEREAL, MSG_LONGJMP);
    for (JIX_VPTR out : {size_out, offset_out}) {
      if (!out) continue;
      JIX_VPTR got = out == size_out ? (t.TlbGetSize ? t.TlbGetSize(tlb) : nullptr)
                                     : (t.TlbGetOffset ? t.TlbGetOffset(tlb) : nullptr);
      if (!got) continue;
      // Only a FLOAT pair can be converted; any other result is copied as it came.
      if (got->type == JIX_TYP_FLOAT && (got->flags & JIX_VAR_ARRAY) && got->value.arr->n_elts >= 2) {
        auto *p = reinterpret_cast<float *>(got->value.arr->data);
        // Pixels are divided by the factor that sizes are multiplied with, so 203.2 pixels at
        // 101.6 per inch read as 2 inches.
        p[0] = static_cast<float>(p[0] / fx);
        p[1] = static_cast<float>(p[1] / fy);
      }
      JIX_VarCopy(got, out);
    }
    flush = true;
  }
  // Negative offsets go through unchanged here; -1 beside a given flag of 0 only fills the place
  // of an axis not given.
  if (given(kw_TLB_SET_XOFFSET) || given(kw_TLB_SET_YOFFSET)) {
    if (t.TlbSetOffset)
      t.TlbSetOffset(tlb, given(kw_TLB_SET_XOFFSET),
                     given(kw_TLB_SET_XOFFSET) ? pixels(k.f[kw_TLB_SET_XOFFSET], fx) : -1, given(kw_TLB_SET_YOFFSET),
                     given(kw_TLB_SET_YOFFSET) ? pixels(k.f[kw_TLB_SET_YOFFSET], fy) : -1);
    flush = true;
  }
  if (given(kw_TLB_SET_TITLE)) {
    JIX_STRING title = k.s[kw_TLB_SET_TITLE];
    if (t.TlbSetTitle) t.TlbSetTitle(tlb, &title);
    flush = true;
  }
  // The update state of the base is read before DESTROY may
  // release its record.
  const bool updates_off = (tlb->state & WSTATE_UPDATE_OFF) != 0;
  if (flag(kDestroy)) {
    // The last use of w: its record may be gone after this, so nothing below may read w or tlb.
    t.Destroy(w);
    flush = true;
  }
  // While the base has updates turned off, event processing is put off too. HOURGLASS is the
  // exception, because its change of pointer should show at once.
  if (!flag(kHourglass) && updates_off) flush = false;
  return true;
}

}  // namespace
}  // namespace jix

using namespace jix;

// Handles the keywords that need no widget first, then the widget part if an ID was passed, then
// RESET. User routines can call WIDGET_CONTROL again from inside, so the state lives in this
// call's own record and Control.
void JIX_widget_control(int argc, JIX_VPTR argv[], char *argk) {
  // 1.
  JIX_WidgetInstallWSI();
  const JIX_WSI_TABLE &t = wsi();
  WidgetLock lock;
  auto record = std::make_unique<Record>();
  // Clearing gives absent keywords their defaults, zero or null, which l(), v() and given() depend
  // on.
  std::memset(record.get(), 0, sizeof(Record));
  JIX_VPTR plain[1] = {nullptr};
  // The ID is optional: at most one plain argument is taken, and n_plain tells whether it was
  // there.
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, keyword_table(), plain, 1, record.get());
  // Declared after the record and before c, so on the way out c goes first, then the keyword
  // storage, then the record.
  KwFree release{record->_jix_kw_free};
  Control c(*record, t);
  // 2. - 4.
  if (c.given(kw_EVENT_BREAK) && c.l(kw_EVENT_BREAK)) widget_set_event_break();
  // An empty name is ignored and leaves the current default font alone.
  if (c.given(kw_DEFAULT_FONT) && record->s[kw_DEFAULT_FONT].slen > 0)
    widget_set_default_font(string_text(record->s[kw_DEFAULT_FONT]).c_str());
  // Shown before the widget part, so the pointer has already changed while user routines and long
  // updates run.
  if (c.flag(kHourglass)) {
    if (t.SetHourglass) t.SetHourglass(1);
    c.flush = true;
  }
  // 5.
  if (n_plain > 0) {
    c.id_var = plain[0];
    // The result is not needed: RESET and the events below are due even when the widget was
    // unknown or has gone.
    c.widget_part();
  }
  // 7. - 8.
  if (c.flag(kReset)) {
    // Comes after the widget part, which still needs its widget. The argument 0 lets KILL_NOTIFY
    // routines run.
    JIX_WidgetDestroyAll(0);
    c.flush = true;
  }
  if (c.flush && t.ProcessEvents) t.ProcessEvents(0);
}
