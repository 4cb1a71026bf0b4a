// Widget creation: the fifteen routines WIDGET_BASE ... WIDGET_ACTIVEX share
// one routine that reads every creation keyword against one sorted table
// (accepted per type by a mask of type bits), converts units, checks the
// values for the type and against the parent, fills WIDGET_CREATE_ARGS,
// calls the type's create slot, then applies what every type shares. Also
// the FONT and EDITABLE helpers and the stub-widget exports.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/strings/string_text.hpp"
#include "compiler/interp/keywords.hpp"
#include "widgets/widgets.hpp"
#include "windows/table/wid_w_cb_table.hpp"
#include "widgets/widgets_control.hpp"

namespace jix {
namespace {

// Turns a widget type into its bit, so a keyword's accepting types are an OR of these.
// widget_create passes 1 << type as the mask to compare with. The type numbers must stay small
// enough for every bit to fit in an int.
#define M(t) (1 << WIDGET_T_##t)
// The bits of all types below WIDGET_T_COUNT; the table writes "all but some types" as kAll &
// ~(...).
constexpr int kAll = (1 << WIDGET_T_COUNT) - 1;

// Selects which member of Value a keyword fills. A kFlag keyword fills none of them and ORs its
// bits into a g_words entry instead; kVar and kOut both hand over the variable itself.
enum Kind { kStr, kInt, kNum, kVar, kOut, kFlag };
// Words the flag keywords OR their bits into.
enum Word { kWordNone, kWordFlags, kWordAlign, kWordBaseAlign, kWordKind, kWordStyle, kWordCount };

// The creation keywords, sorted by name: name, kind, the types that take it,
// and for a flag keyword its word and bits.
#define JIX_WIDGET_KEYWORDS(X) \
  X(ACCELERATOR, kStr, M(BUTTON), kWordNone, 0) \
  X(ALIGNMENT, kVar, M(TABLE), kWordNone, 0) \
  X(ALIGN_BOTTOM, kFlag, kAll, kWordAlign, 0x3) \
  X(ALIGN_CENTER, kFlag, kAll, kWordAlign, 0x2) \
  X(ALIGN_LEFT, kFlag, kAll, kWordAlign, 0x1) \
  X(ALIGN_RIGHT, kFlag, kAll, kWordAlign, 0x3) \
  X(ALIGN_TOP, kFlag, kAll, kWordAlign, 0x1) \
  X(ALL_EVENTS, kInt, M(TEXT) | M(TABLE), kWordNone, 0) \
  X(AM_PM, kVar, M(TABLE), kWordNone, 0) \
  X(APP_MBAR, kOut, M(BASE), kWordNone, 0) \
  X(APP_SCROLL, kInt, M(DRAW), kWordNone, 0) \
  X(BACKGROUND_COLOR, kVar, M(TABLE), kWordNone, 0) \
  X(BASE_ALIGN_BOTTOM, kFlag, M(BASE), kWordBaseAlign, 0x3) \
  X(BASE_ALIGN_CENTER, kFlag, M(BASE), kWordBaseAlign, 0x2) \
  X(BASE_ALIGN_LEFT, kFlag, M(BASE), kWordBaseAlign, 0x1) \
  X(BASE_ALIGN_RIGHT, kFlag, M(BASE), kWordBaseAlign, 0x3) \
  X(BASE_ALIGN_TOP, kFlag, M(BASE), kWordBaseAlign, 0x1) \
  X(BITMAP, kVar, M(BASE) | M(BUTTON) | M(TREE), kWordNone, 0) \
  X(BUTTON_EVENTS, kFlag, M(DRAW), kWordFlags, 0x2) \
  X(CHECKBOX, kInt, M(TREE), kWordNone, 0) \
  X(CHECKED, kInt, M(TREE), kWordNone, 0) \
  X(CHECKED_MENU, kInt, M(BUTTON), kWordNone, 0) \
  X(CLASSNAME, kStr, M(DRAW), kWordNone, 0) \
  X(COLORS, kInt, M(DRAW), kWordNone, 0) \
  X(COLOR_MODEL, kInt, M(DRAW), kWordNone, 0) \
  X(COLUMN, kInt, M(BASE), kWordNone, 0) \
  X(COLUMN_LABELS, kVar, M(TABLE), kWordNone, 0) \
  X(COLUMN_MAJOR, kInt, M(TABLE), kWordNone, 0) \
  X(COLUMN_WIDTHS, kVar, M(TABLE), kWordNone, 0) \
  X(CONTEXT_EVENTS, kInt, kAll & ~(M(DRAW) | M(LABEL)), kWordNone, 0) \
  X(CONTEXT_MENU, kInt, M(BASE), kWordNone, 0) \
  X(DAYS_OF_WEEK, kVar, M(TABLE), kWordNone, 0) \
  X(DISJOINT_SELECTION, kInt, M(TABLE), kWordNone, 0) \
  X(DISPLAY_NAME, kStr, kAll, kWordNone, 0) \
  X(DRAG, kInt, M(SLIDER), kWordNone, 0) \
  X(DRAGGABLE, kInt, M(TREE), kWordNone, 0) \
  X(DRAG_NOTIFY, kStr, M(DRAW) | M(TREE), kWordNone, 0) \
  X(DROP_EVENTS, kInt, M(DRAW) | M(TREE), kWordNone, 0) \
  X(DYNAMIC_RESIZE, kInt, M(BUTTON) | M(LABEL) | M(DROPLIST) | M(COMBOBOX), kWordNone, 0) \
  X(EDITABLE, kVar, M(TEXT) | M(TABLE) | M(COMBOBOX) | M(PROPERTYSHEET), kWordNone, 0) \
  X(EVENT_FUNC, kStr, kAll, kWordNone, 0) \
  X(EVENT_PRO, kStr, kAll, kWordNone, 0) \
  X(EXCLUSIVE, kFlag, M(BASE), kWordKind, 0x4) \
  X(EXPANDED, kInt, M(TREE), kWordNone, 0) \
  X(EXPOSE_EVENTS, kFlag, M(DRAW), kWordFlags, 0x400) \
  X(FLAT, kFlag, M(BUTTON) | M(DROPLIST) | M(COMBOBOX), kWordStyle, 0x4) \
  X(FLOATING, kFlag, M(BASE), kWordKind, 0x40) \
  X(FOLDER, kInt, M(TREE), kWordNone, 0) \
  X(FONT, kVar, kAll & ~(M(BASE) | M(DRAW) | M(STUB)), kWordNone, 0) \
  X(FOREGROUND_COLOR, kVar, M(TABLE), kWordNone, 0) \
  X(FORMAT, kVar, M(TABLE), kWordNone, 0) \
  X(FRAME, kInt, kAll & ~M(STUB), kWordNone, 0) \
  X(FUNC_GET_VALUE, kStr, kAll, kWordNone, 0) \
  X(GRAPHICS_LEVEL, kInt, M(DRAW), kWordNone, 0) \
  X(GRID_LAYOUT, kInt, M(BASE), kWordNone, 0) \
  X(GROUP_LEADER, kInt, kAll, kWordNone, 0) \
  X(HELP, kFlag, M(BUTTON), kWordFlags, 0x80) \
  X(HIDE_ADVANCED_ONLY, kInt, M(PROPERTYSHEET), kWordNone, 0) \
  X(HIDE_USERDEF, kInt, M(PROPERTYSHEET), kWordNone, 0) \
  X(ID_TYPE, kInt, M(ACTIVEX), kWordNone, 0) \
  X(IGNORE_ACCELERATORS, kVar, M(TEXT) | M(DRAW) | M(TABLE) | M(COMBOBOX) | M(PROPERTYSHEET), kWordNone, 0) \
  X(IMAGE, kVar, M(BUTTON), kWordNone, 0) \
  X(INDEX, kInt, M(TREE), kWordNone, 0) \
  X(KBRD_FOCUS_EVENTS, kFlag, kAll, kWordFlags, 0x800) \
  X(KEYBOARD_EVENTS, kInt, M(DRAW), kWordNone, 0) \
  X(KILL_NOTIFY, kStr, kAll, kWordNone, 0) \
  X(LIST_EVENTS, kInt, M(COMBOBOX), kWordNone, 0) \
  X(LOCATION, kInt, M(TAB), kWordNone, 0) \
  X(MAP, kInt, M(BASE), kWordNone, 0) \
  X(MASK, kInt, M(BASE) | M(BUTTON) | M(TREE), kWordNone, 0) \
  X(MAXIMUM, kInt, M(SLIDER), kWordNone, 0) \
  X(MBAR, kOut, M(BASE), kWordNone, 0) \
  X(MENU, kInt, M(BUTTON), kWordNone, 0) \
  X(MINIMUM, kInt, M(SLIDER), kWordNone, 0) \
  X(MODAL, kFlag, M(BASE), kWordKind, 0x80) \
  X(MONTHS, kVar, M(TABLE), kWordNone, 0) \
  X(MOTION_EVENTS, kFlag, M(DRAW), kWordFlags, 0x1) \
  X(MULTILINE, kInt, M(TAB), kWordNone, 0) \
  X(MULTIPLE, kInt, M(LIST) | M(TREE), kWordNone, 0) \
  X(MULTIPLE_PROPERTIES, kInt, M(PROPERTYSHEET), kWordNone, 0) \
  X(NONEXCLUSIVE, kFlag, M(BASE), kWordKind, 0x8) \
  X(NOTIFY_REALIZE, kStr, kAll, kWordNone, 0) \
  X(NO_BITMAPS, kInt, M(TREE), kWordNone, 0) \
  X(NO_COLUMN_HEADERS, kInt, M(TABLE), kWordNone, 0) \
  X(NO_COPY, kInt, kAll, kWordNone, 0) \
  X(NO_HEADERS, kInt, M(TABLE), kWordNone, 0) \
  X(NO_NEWLINE, kInt, M(TEXT), kWordNone, 0) \
  X(NO_RELEASE, kFlag, M(BUTTON), kWordFlags, 0x8) \
  X(NO_ROW_HEADERS, kInt, M(TABLE), kWordNone, 0) \
  X(PLAIN, kInt, M(BASE), kWordNone, 0) \
  X(PRO_SET_VALUE, kStr, kAll, kWordNone, 0) \
  X(PUSHBUTTON_EVENTS, kFlag, M(BUTTON), kWordFlags, 0x2) \
  X(RENDERER, kInt, M(DRAW), kWordNone, 0) \
  X(RESIZEABLE_COLUMNS, kInt, M(TABLE), kWordNone, 0) \
  X(RESIZEABLE_ROWS, kInt, M(TABLE), kWordNone, 0) \
  X(RESOURCE_NAME, kStr, kAll, kWordNone, 0) \
  X(RETAIN, kInt, M(DRAW), kWordNone, 0) \
  X(RNAME_MBAR, kStr, M(BASE), kWordNone, 0) \
  X(ROW, kInt, M(BASE), kWordNone, 0) \
  X(ROW_HEIGHTS, kVar, M(TABLE), kWordNone, 0) \
  X(ROW_LABELS, kVar, M(TABLE), kWordNone, 0) \
  X(ROW_MAJOR, kInt, M(TABLE), kWordNone, 0) \
  X(SCROLL, kInt, M(BASE) | M(SLIDER) | M(TEXT) | M(DRAW) | M(TABLE), kWordNone, 0) \
  X(SCR_XSIZE, kNum, kAll, kWordNone, 0) \
  X(SCR_YSIZE, kNum, kAll, kWordNone, 0) \
  X(SENSITIVE, kInt, kAll, kWordNone, 0) \
  X(SEPARATOR, kFlag, M(BUTTON), kWordFlags, 0x100) \
  X(SPACE, kNum, M(BASE), kWordNone, 0) \
  X(SUNKEN_FRAME, kFlag, M(LABEL) | M(PROPERTYSHEET), kWordStyle, 0x1) \
  X(SUPPRESS_VALUE, kFlag, M(SLIDER), kWordFlags, 0x4) \
  X(TAB_MODE, kInt, kAll & ~(M(DRAW) | M(LABEL) | M(PROPERTYSHEET)), kWordNone, 0) \
  X(TEST_GUI, kInt, kAll, kWordNone, 0) \
  X(TITLE, kStr, M(BASE) | M(SLIDER) | M(DROPLIST), kWordNone, 0) \
  X(TLB_FRAME_ATTR, kInt, M(BASE), kWordNone, 0) \
  X(TLB_ICONIFY_EVENTS, kInt, M(BASE), kWordNone, 0) \
  X(TLB_KILL_REQUEST_EVENTS, kInt, kAll, kWordNone, 0) \
  X(TLB_MOVE_EVENTS, kInt, M(BASE), kWordNone, 0) \
  X(TLB_RESIZE_NODRAW, kInt, M(BASE), kWordNone, 0) \
  X(TLB_SIZE_EVENTS, kFlag, M(BASE), kWordFlags, 0x20) \
  X(TOOLBAR_BUTTONS, kFlag, M(BASE), kWordKind, 0x10) \
  X(TOOLTIP, kStr, M(BUTTON) | M(DRAW) | M(TREE), kWordNone, 0) \
  X(TOP, kInt, M(TREE), kWordNone, 0) \
  X(TRACKING_EVENTS, kFlag, kAll, kWordFlags, 0x40) \
  X(UNAME, kStr, kAll, kWordNone, 0) \
  X(UNITS, kInt, kAll, kWordNone, 0) \
  X(UVALUE, kVar, kAll, kWordNone, 0) \
  X(VALUE, kVar, kAll & ~(M(BASE) | M(DRAW) | M(STUB)), kWordNone, 0) \
  X(VERTICAL, kInt, M(SLIDER), kWordNone, 0) \
  X(VIEWPORT_EVENTS, kFlag, M(DRAW), kWordFlags, 0x10) \
  X(WHEEL_EVENTS, kFlag, M(DRAW), kWordStyle, 0x2) \
  X(WRAP, kFlag, M(TEXT), kWordFlags, 0x200) \
  X(XOFFSET, kNum, kAll, kWordNone, 0) \
  X(XPAD, kNum, M(BASE), kWordNone, 0) \
  X(XSIZE, kNum, kAll, kWordNone, 0) \
  X(X_BITMAP_EXTRA, kInt, M(BUTTON), kWordNone, 0) \
  X(X_SCROLL_SIZE, kNum, M(BASE) | M(DRAW) | M(TABLE), kWordNone, 0) \
  X(YOFFSET, kNum, kAll, kWordNone, 0) \
  X(YPAD, kNum, M(BASE), kWordNone, 0) \
  X(YSIZE, kNum, kAll, kWordNone, 0) \
  X(Y_SCROLL_SIZE, kNum, M(BASE) | M(DRAW) | M(TABLE), kWordNone, 0)

// The keyword's position in the list, used as the index into both g_kw and kKeywordDefs. All of
// them expand from the one macro list, so a row added there moves them together.
enum Kw {
// Keeps only the name and drops the other columns. The kw_ prefix keeps plain words such as MAP or
// VALUE from becoming enumerators themselves.
#define JIX_KW_ENUM(name, kind, mask, word, bits) kw_##name,
  JIX_WIDGET_KEYWORDS(JIX_KW_ENUM)
#undef JIX_KW_ENUM
      kKwCount
};

// One row of the keyword list as data, read by keyword_table() to build the parser's entry and by
// widget_create to name a keyword in an error.
struct KeywordDef {
  const char *name;
  Kind kind;
  // Type bits made with M(); a keyword is accepted when the bit of the type being created is among
  // them.
  int mask;
  Word word;
  // Bits ORed into the word when a flag keyword is set; 0 for the other kinds.
  int bits;
};

// #name turns the bare word of the row into its keyword string, so the spelling in the list is
// also the spelling users type.
constexpr KeywordDef kKeywordDefs[] = {
#define JIX_KW_DEF(name, kind, mask, word, bits) {#name, kind, mask, word, bits},
    JIX_WIDGET_KEYWORDS(JIX_KW_DEF)
#undef JIX_KW_DEF
};
// Adding or removing a row means changing this number as well. It checks only the count: a new row
// still has to be put in its sorted place by hand.
static_assert(kKwCount == 140, "the creation keyword table has 140 entries");

// The keyword value area, zeroed at every creation.
struct Value {
  // Nonzero when the keyword was present in the call, whatever its value. It tells XOFFSET=0 apart
  // from no XOFFSET.
  int given;
  JIX_LONG l;
  double d;
  JIX_STRING s;
  // The caller's variable for kVar and kOut. It is borrowed, so Temps must not be given it as
  // something to release on its own account.
  JIX_VPTR v;
};
// keyword_table() stores the addresses of these members once, so the array has to keep its place
// for the life of the program. It is shared by all creations: one started from inside another
// overwrites it.
Value g_kw[kKwCount];
// The flag words, indexed by Word. Several keywords OR into one entry: ALIGN_LEFT (1) and
// ALIGN_CENTER (2) together leave 3, which align_bit() reads as right.
JIX_LONG g_words[kWordCount];
// The create slots are passed only the parent, so everything else about the new widget travels
// through this record. Variables it points to may be temporaries of the running creation and must
// not be used after widget_create returns.
WIDGET_CREATE_ARGS g_args;
std::string g_default_font;
// Owns the characters that u.activex.class_id points to, because the string in widget_create is
// local to that call.
std::string g_activex_id;

// Builds the parser's table on the first call and returns the same one afterwards. Only addresses
// and constants are stored, so clearing g_kw and g_words between creations does not make it stale.
const JIX_KW_ITEM *keyword_table() {
  static JIX_KW_ITEM table[kKwCount + 2];
  static bool made = false;
  if (made) return table;
  // The first and last slots frame the list, which is why the array has kKwCount + 2 slots and
  // keyword i sits in slot i + 1.
  table[0] = {"", 0, 0, 0, nullptr, nullptr};
  for (int i = 0; i < kKwCount; ++i) {
    const KeywordDef &s = kKeywordDefs[i];
    JIX_KW_ITEM &e = table[i + 1];
    e.keyword = s.name;
    e.mask = s.mask;
    // Set for flag keywords too, so given() works for each kind.
    e.specified = &g_kw[i].given;
    switch (s.kind) {
      case kStr:
        e.type = JIX_TYP_STRING;
        e.value = &g_kw[i].s;
        break;
      case kInt:
        e.type = JIX_TYP_LONG;
        e.value = &g_kw[i].l;
        break;
      case kNum:
        e.type = JIX_TYP_DOUBLE;
        e.value = &g_kw[i].d;
        break;
      case kVar:
        e.type = 0;
        e.flags = JIX_KW_VIN;
        e.value = &g_kw[i].v;
        break;
      case kOut:
        e.type = 0;
        e.flags = JIX_KW_OUT;
        e.value = &g_kw[i].v;
        break;
      case kFlag:
        e.type = JIX_TYP_LONG;
        // The bits travel in the flags field next to JIX_KW_VALUE, and value points at the shared
        // word rather than at g_kw. So lval() of a flag keyword stays 0: read g_words or
        // g_args.flags instead.
        e.flags = JIX_KW_VALUE | s.bits;
        e.value = &g_words[s.word];
        break;
    }
  }
  table[kKwCount + 1] = {nullptr, 0, 0, 0, nullptr, nullptr};
  made = true;
  return table;
}

bool given(Kw k) { return g_kw[k].given != 0; }
// Gives 0 for an absent keyword unless widget_create stored a default first: MAXIMUM reads as 100
// for a slider without it, while given() is still false. Use it only with kInt keywords.
JIX_LONG lval(Kw k) { return g_kw[k].l; }
double num(Kw k) { return g_kw[k].d; }
// Null when the keyword is absent, so callers can test and fetch in one step. For a kOut keyword
// this is the variable to store the result in.
JIX_VPTR var(Kw k) { return g_kw[k].given ? g_kw[k].v : nullptr; }
JIX_STRING *str(Kw k) { return g_kw[k].given ? &g_kw[k].s : nullptr; }

// Works by exclusion: a type not listed here counts as numeric.
bool numeric(int type) {
  switch (type) {
    case JIX_TYP_UNDEF:
    case JIX_TYP_STRING:
    case JIX_TYP_STRUCT:
    case JIX_TYP_PTR:
    case JIX_TYP_OBJREF: return false;
    default: return true;
  }
}

// A scalar has 0 dimensions, so tests such as dims(v) > 2 or dims(v) != 3 need no separate array
// check.
int dims(JIX_VPTR v) { return (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_dim : 0; }
// Valid only for an array and for i below dims(v), because it reads the array block without
// looking at the flags. Callers test dims() first.
JIX_MEMINT dim(JIX_VPTR v, int i) { return v->value.arr->dim[i]; }
bool is_string(JIX_VPTR v) { return v->type == JIX_TYP_STRING; }

// Temporaries made while the arguments are checked, released at the end.
struct Temps {
  std::vector<JIX_VPTR> list;
  // Returns its argument so that a conversion can be registered and used in one expression.
  JIX_VPTR keep(JIX_VPTR v) {
    list.push_back(v);
    return v;
  }
  // Runs on a normal return and also when an exception leaves widget_create, so a failed check
  // does not leave its conversions behind.
  ~Temps() {
    // The flag is tested here because the list may hold null or a variable that is not a
    // temporary, such as a conversion that returned its own input.
    for (JIX_VPTR v : list)
      if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
  }
};

// A BYTE [M, N, 3] or [M, N, 4] image (a BYTE copy of a numeric one); null
// when the value is no such array.
JIX_VPTR rgb_image(JIX_VPTR v, Temps &temps, bool square_rgb_only) {
  // Returns null instead of raising an error, so each caller can report its own message.
  if (!numeric(v->type) || dims(v) != 3) return nullptr;
  // With square_rgb_only, [32, 32, 3] passes while [32, 16, 3] and [32, 32, 4] do not. Without it,
  // width and height are free and the last dimension may be 3 or 4.
  if (square_rgb_only ? (dim(v, 2) != 3 || dim(v, 0) != dim(v, 1)) : (dim(v, 2) != 3 && dim(v, 2) != 4))
    return nullptr;
  // The conversion hands back v itself when nothing had to change; only a new variable is
  // registered for release.
  JIX_VPTR b = JIX_VarTypeConvert(v, JIX_TYP_BYTE);
  return b == v ? v : temps.keep(b);
}

void require_string(JIX_VPTR v) {
  if (!is_string(v)) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
}

void require_scalar_string(JIX_VPTR v) {
  require_string(v);
  if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
}

// Type checks of step 10, before anything is created.
void check_base(bool has_parent, Temps &temps) {
  auto &b = g_args.u.base;
  // Starts from the flag keywords: 0x4 EXCLUSIVE, 0x8 NONEXCLUSIVE, 0x10 TOOLBAR_BUTTONS, 0x40
  // FLOATING, 0x80 MODAL. The code below adds 0x1 for ROW, 0x2 for COLUMN and 0x100 for APP_MBAR.
  // Later tests depend on the order in which these bits are added.
  b.kind = g_words[kWordKind];
  if (given(kw_TEST_GUI) && lval(kw_TEST_GUI)) g_args.flags |= WIDGET_CF_TEST_GUI;
  const bool app_mbar = given(kw_APP_MBAR), mbar = given(kw_MBAR);
  if (app_mbar && mbar) JIX_Message(JIX_M_WIDGET_MBARCONFLICT, MSG_LONGJMP);
  if (app_mbar) b.kind |= 0x100;
  // A request at this point. After the create slot has run, widget_create reads the field again
  // and stores its value in the caller's MBAR or APP_MBAR variable.
  if (app_mbar || mbar) b.mbar = 1;
  // COLUMN=3 gives bit 0x2 and count 3; COLUMN=0 counts as absent. ROW below would overwrite
  // count, but having both is refused a few lines later.
  if (lval(kw_COLUMN) > 0) {
    b.kind |= 0x2;
    b.count = lval(kw_COLUMN);
  }
  if (lval(kw_ROW) > 0) {
    b.kind |= 0x1;
    b.count = lval(kw_ROW);
  }
  if (given(kw_DISPLAY_NAME)) b.display_name = g_kw[kw_DISPLAY_NAME].s;
  if (given(kw_RNAME_MBAR)) b.rname_mbar = g_kw[kw_RNAME_MBAR].s;
  // ROW with COLUMN, or EXCLUSIVE with NONEXCLUSIVE. Testing the combined bits catches each pair
  // in one place.
  if ((b.kind & 0x3) == 0x3 || (b.kind & 0xC) == 0xC) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  // A base with some kind but no layout becomes a single column: EXCLUSIVE alone goes from 0x4 to
  // 0x6 with count 1, and APP_MBAR alone from 0x100 to 0x102. FLOATING or MODAL prevents this,
  // even together with EXCLUSIVE.
  if (b.kind && !(b.kind & (0x1 | 0x2 | 0x40 | 0x80))) {
    b.kind |= 0x2;
    b.count = 1;
  }
  // Overrides the pads and space computed in step 4, so XPAD, YPAD and SPACE have no effect on a
  // base without any kind. It has to come before the leader adds bits below, which would make kind
  // nonzero.
  if (!b.kind) b.xpad = b.ypad = b.space = -1;
  const bool leader = given(kw_GROUP_LEADER);
  // The MODAL keyword excludes scrolling and a menu bar and needs a leader. FLOATING is dropped
  // when both were given, so the FLOATING check that follows does not apply to it.
  if (b.kind & 0x80) {
    if (given(kw_SCROLL) && lval(kw_SCROLL)) JIX_Message(JIX_M_WIDGET_BADSCROLLPARENT, MSG_LONGJMP);
    if (b.mbar) JIX_Message(JIX_M_WIDGET_BADMBARPARENT, MSG_LONGJMP);
    if (!leader) JIX_Message(JIX_M_WIDGET_LDRREQ, MSG_LONGJMP, "MODAL");
    b.kind &= ~0x40;
  }
  if ((b.kind & 0x40) && !leader) JIX_Message(JIX_M_WIDGET_LDRREQ, MSG_LONGJMP, "FLOATING");
  if (leader) {
    // Looked up already (step 8).
    WIDGET_REC *l = JIX_WidgetHashFind(nullptr, static_cast<JIX_ULONG>(lval(kw_GROUP_LEADER)));
    if (l) {
      b.group_leader = l->id;
      // The base takes on its leader's nature: a row base, 0x1, becomes 0x41 under a floating
      // leader and 0x81 under a modal one. Modal is tested last and clears the floating bit, so
      // 0x40 and 0x80 do not stay set together.
      if (!(b.kind & 0x80) && wsi().IsFloating(l)) b.kind |= 0x40;
      if (wsi().IsModal(l)) b.kind = (b.kind | 0x80) & ~0x40;
    }
  }
  // An icon belongs to a top-level base only. A string is passed on as it is; anything else has to
  // be a square [N, N, 3] image.
  if (JIX_VPTR icon = var(kw_BITMAP)) {
    if (has_parent) JIX_Message(JIX_M_WIDGET_TLB_ICONONLY, MSG_LONGJMP);
    JIX_VPTR ok = is_string(icon) ? icon : rgb_image(icon, temps, true);
    if (!ok) JIX_Message(JIX_M_WIDGET_TLB_BADICONVALUE, MSG_LONGJMP);
    b.icon = ok;
    b.icon_mask = lval(kw_MASK) ? 1 : 0;
  }
  // Tested by presence, so even TLB_KILL_REQUEST_EVENTS=0 is refused when there is a parent. The
  // value itself is applied at the end of widget_create.
  if (given(kw_TLB_KILL_REQUEST_EVENTS) && has_parent) JIX_Message(JIX_M_WIDGET_BADKILLREQUEST, MSG_LONGJMP);
  b.tlb_frame_attr = lval(kw_TLB_FRAME_ATTR);
  b.context_menu = lval(kw_CONTEXT_MENU) ? 1 : 0;
  b.tlb_move_events = lval(kw_TLB_MOVE_EVENTS);
  b.tlb_resize_nodraw = lval(kw_TLB_RESIZE_NODRAW);
  b.tlb_iconify_events = lval(kw_TLB_ICONIFY_EVENTS);
  b.plain = lval(kw_PLAIN);
  b.base_align = g_words[kWordBaseAlign];
}

void check_button(Temps &temps) {
  auto &b = g_args.u.button;
  // Kind 2 is a menu button and 0 an ordinary one. check_parent() may change it later, since the
  // parent decides too: 1 in an exclusive base, 2 inside a menu.
  if (lval(kw_MENU)) b.kind = 2;
  b.menu = lval(kw_MENU);
  b.checked_menu = lval(kw_CHECKED_MENU);
  if (given(kw_ACCELERATOR)) b.accelerator = g_kw[kw_ACCELERATOR].s;
  const JIX_VPTR bitmap = var(kw_BITMAP);
  // For a button, BITMAP is a switch and not an image: when numeric and true, it makes a string
  // VALUE count as an image (kind 2) instead of as text (kind 1).
  const bool bitmap_file = bitmap && numeric(bitmap->type) && JIX_VarIsTrue(bitmap, JIX_VAR_ISTRUE_ARR_1ELT);
  if (JIX_VPTR v = g_args.value) {
    if (is_string(v)) {
      if (v->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(v, MSG_LONGJMP);
      b.value_kind = bitmap_file ? 2 : 1;
    } else if (v->type == JIX_TYP_BYTE) {
      const int n = dims(v);
      // A 2-D array packs eight pixels into each byte of a row. With dimensions [3, 20] and
      // X_BITMAP_EXTRA=4 the width is 8 * 3 - 4 = 20 and the height 20. Extras outside 1 to 7, the
      // default -1 among them, subtract nothing.
      if (n == 2) {
        const JIX_LONG extra = lval(kw_X_BITMAP_EXTRA);
        b.bitmap_width = static_cast<int32_t>(8 * dim(v, 0) - (extra >= 1 && extra <= 7 ? extra : 0));
        // In a 3-D image the first two dimensions are already pixels, so X_BITMAP_EXTRA plays no
        // part.
        b.bitmap_height = static_cast<int32_t>(dim(v, 1));
      } else if (n == 3 && (dim(v, 2) == 3 || dim(v, 2) == 4)) {
        b.bitmap_width = static_cast<int32_t>(dim(v, 0));
        b.bitmap_height = static_cast<int32_t>(dim(v, 1));
      } else {
        JIX_MessageVarError(JIX_M_BADBITMAPDIMS, v, MSG_LONGJMP);
      }
      b.value_kind = 2;
    } else {
      JIX_Message(JIX_M_WIDGET_BADBUTTYP, MSG_LONGJMP);
    }
  }
  // For an image value MASK is on unless MASK=0 was given, unlike a base's icon, where it is off
  // by default. A text button keeps 0.
  if (b.value_kind == 2) b.mask = given(kw_MASK) ? (lval(kw_MASK) ? 1 : 0) : 1;
  // IMAGE is separate from VALUE and may come with it. Unlike a VALUE image it need not be BYTE,
  // because rgb_image() converts it.
  if (JIX_VPTR image = var(kw_IMAGE)) {
    b.image = rgb_image(image, temps, false);
    if (!b.image) JIX_Message(JIX_M_WIDGET_TREE_BAD_BITMAP, MSG_LONGJMP);
  }
}

void check_slider() {
  auto &s = g_args.u.slider;
  s.maximum = lval(kw_MAXIMUM);
  s.minimum = lval(kw_MINIMUM);
  s.vertical = lval(kw_VERTICAL);
  s.drag = lval(kw_DRAG);
  // Without VALUE the slider starts at its minimum, so the range check below passes by itself.
  s.value = g_args.value ? JIX_LongScalar(g_args.value) : s.minimum;
  // The default maximum counts as well: MINIMUM=100 without MAXIMUM is refused.
  if (s.maximum == s.minimum) JIX_Message(JIX_M_WIDGET_SLIMAXMIN, MSG_LONGJMP);
  // A reversed slider is allowed. MINIMUM=10 with MAXIMUM=0 gives lo 0 and hi 10, so a value of 5
  // passes.
  const int32_t lo = std::min(s.minimum, s.maximum), hi = std::max(s.minimum, s.maximum);
  if (s.value < lo || s.value > hi) JIX_Message(JIX_M_WIDGET_VALOUTRNG, MSG_LONGJMP);
}

void check_draw() {
  auto &d = g_args.u.draw;
  // Direct graphics is the default: only GRAPHICS_LEVEL=2 turns it off.
  d.direct_graphics = lval(kw_GRAPHICS_LEVEL) != 2 ? 1 : 0;
  d.color_model = lval(kw_COLOR_MODEL) ? 1 : 0;
  // Kept apart from the number so that COLORS=0 can be told from no COLORS.
  d.colors_given = given(kw_COLORS) ? 1 : 0;
  d.colors = lval(kw_COLORS);
  d.renderer = lval(kw_RENDERER);
  d.retain = lval(kw_RETAIN);
  d.app_scroll = lval(kw_APP_SCROLL);
  // Step 6 has already set scroll from SCROLL and the scroll sizes; this can only turn it on, and
  // must run after that step or it would be overwritten.
  if (d.app_scroll) g_args.scroll = 1;
  if (given(kw_CLASSNAME)) d.classname = g_kw[kw_CLASSNAME].s;
  // Values other than 1 and 2 set neither flag and raise no error.
  const JIX_LONG keys = lval(kw_KEYBOARD_EVENTS);
  if (keys == 1)
    g_args.flags |= WIDGET_CF_KEYBOARD_EVENTS_1;
  else if (keys == 2)
    g_args.flags |= WIDGET_CF_KEYBOARD_EVENTS_2;
}

// The table's labels: an array, or the empty string for none.
void check_labels(Kw k, JIX_VPTR *slot, uint32_t array_bit, uint32_t empty_bit) {
  JIX_VPTR v = var(k);
  if (!v) return;
  require_string(v);
  // An array sets array_bit (0x1 for columns, 0x2 for rows) and a scalar of length zero sets
  // empty_bit (0x4 or 0x8). A scalar with text in it is an error. With no keyword both bits stay
  // clear.
  if (v->flags & JIX_VAR_ARRAY) {
    g_args.u.table.flags |= array_bit;
  } else {
    if (v->value.str.slen != 0) JIX_Message(JIX_M_WIDGET_BADHDRLABEL, MSG_LONGJMP);
    g_args.u.table.flags |= empty_bit;
  }
  *slot = v;
}

// Column widths or row heights: numbers in pixels as an INT array.
JIX_VPTR grid_sizes(Kw k, double factor, Temps &temps) {
  JIX_VPTR v = var(k);
  if (!v) return nullptr;
  if (!numeric(v->type)) JIX_Message(JIX_M_WIDGET_BADGRIDDIMS, MSG_LONGJMP);
  JIX_MEMINT n = 0;
  char *data = nullptr;
  // Going through DOUBLE lets one loop serve every numeric type and keeps fractions until the unit
  // factor has been applied.
  JIX_VPTR d = temps.keep(JIX_VarTypeConvert(v, JIX_TYP_DOUBLE));
  JIX_VarGetData(d, &n, &data, 1);
  JIX_VPTR out = nullptr;
  auto *px = reinterpret_cast<JIX_INT *>(JIX_MakeTempVector(JIX_TYP_INT, n, JIX_ARR_FILL_NONE, &out));
  const auto *values = reinterpret_cast<const double *>(data);
  // The product is cut toward zero, not rounded: 2.6 with a factor of 4 is 10.4 and gives 10.
  for (JIX_MEMINT i = 0; i < n; ++i) px[i] = static_cast<JIX_INT>(values[i] * factor);
  return temps.keep(out);
}

void check_table(double fx, double fy, Temps &temps) {
  auto &t = g_args.u.table;
  if (JIX_VPTR a = var(kw_ALIGNMENT)) {
    if (!numeric(a->type)) JIX_Message(JIX_M_WIDGET_BADGRIDALIGN, MSG_LONGJMP);
    t.alignment = a->type == JIX_TYP_BYTE ? a : temps.keep(JIX_VarTypeConvert(a, JIX_TYP_BYTE));
  }
  t.foreground = var(kw_FOREGROUND_COLOR);
  t.background = var(kw_BACKGROUND_COLOR);
  t.column_major = lval(kw_COLUMN_MAJOR);
  t.row_major = lval(kw_ROW_MAJOR);
  JIX_VPTR v = g_args.value;
  const bool structure = v && v->type == JIX_TYP_STRUCT;
  // Presence alone matters: ROW_MAJOR=0 without a structure VALUE is refused too, and so is either
  // keyword with no VALUE.
  if ((given(kw_COLUMN_MAJOR) || given(kw_ROW_MAJOR)) && !structure)
    JIX_Message(JIX_M_WIDGET_NOTSTRUCT, MSG_LONGJMP);
  // Bit 0x2000 means column major. ROW_MAJOR is handled second and clears it, so it wins when both
  // are set.
  if (lval(kw_COLUMN_MAJOR)) t.flags |= 0x2000;
  if (lval(kw_ROW_MAJOR)) t.flags &= ~0x2000u;
  if (v) {
    if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
    // A table of structures has to be a vector whose fields are all scalars and not structures
    // themselves, so that one field fills one cell. Bit 0x4000 records that the value is of this
    // form.
    if (structure) {
      if (dims(v) > 1) JIX_Message(JIX_M_WIDGET_NOSTRUCTARR, MSG_LONGJMP);
      JIX_STRUCT_DEF *sdef = v->value.s.sdef;
      for (int i = 0; i < sdef->ntags; ++i)
        if ((sdef->tags[i].var.flags & JIX_VAR_ARRAY) || sdef->tags[i].var.type == JIX_TYP_STRUCT)
          JIX_Message(JIX_M_WIDGET_BADTBLSTRUCT, MSG_LONGJMP);
      t.flags |= 0x4000;
    } else if (dims(v) > 2) {
      JIX_Message(JIX_M_WIDGET_BADTBLDIMS, MSG_LONGJMP);
    }
  }
  // NO_HEADERS hides both kinds and makes the two single keywords irrelevant.
  if (lval(kw_NO_HEADERS)) {
    t.flags |= WA_TBL_NO_ROW_HEADERS | WA_TBL_NO_COL_HEADERS;
  } else {
    if (lval(kw_NO_COLUMN_HEADERS)) t.flags |= WA_TBL_NO_COL_HEADERS;
    if (lval(kw_NO_ROW_HEADERS)) t.flags |= WA_TBL_NO_ROW_HEADERS;
  }
  check_labels(kw_COLUMN_LABELS, &t.column_labels, 0x1, 0x4);
  check_labels(kw_ROW_LABELS, &t.row_labels, 0x2, 0x8);
  t.format = var(kw_FORMAT);
  // Widths and heights follow UNITS, whereas the table's XSIZE and YSIZE are passed on unscaled by
  // step 6.
  t.column_widths = grid_sizes(kw_COLUMN_WIDTHS, fx, temps);
  t.row_heights = grid_sizes(kw_ROW_HEIGHTS, fy, temps);
  t.resizeable_columns = lval(kw_RESIZEABLE_COLUMNS);
  t.resizeable_rows = lval(kw_RESIZEABLE_ROWS);
  if (t.resizeable_columns) t.flags |= 0x800;
  if (t.resizeable_rows) t.flags |= 0x1000;
  t.disjoint_selection = lval(kw_DISJOINT_SELECTION);
  t.am_pm = var(kw_AM_PM);
  t.days_of_week = var(kw_DAYS_OF_WEEK);
  t.months = var(kw_MONTHS);
  // The table's create slot works out the visible lines and the scroll
  // bars from the sizes as given (0 when not given).
}

void check_tree(Temps &temps) {
  auto &t = g_args.u.tree;
  if (g_args.value) require_string(g_args.value);
  // 0 is a leaf, 1 a closed folder and 3 an open one. EXPANDED without FOLDER is ignored.
  if (lval(kw_FOLDER)) t.folder = lval(kw_EXPANDED) ? 3 : 1;
  t.multiple = lval(kw_MULTIPLE);
  t.no_bitmaps = lval(kw_NO_BITMAPS);
  t.checkbox_given = given(kw_CHECKBOX) ? 1 : 0;
  t.checkbox = lval(kw_CHECKBOX);
  t.checked = lval(kw_CHECKED);
  // INDEX comes first, then TOP as position 0, and -1 when neither applies. INDEX=4 with TOP set
  // gives 4, and TOP=0 gives -1.
  t.index = given(kw_INDEX) ? lval(kw_INDEX) : (given(kw_TOP) && lval(kw_TOP) ? 0 : -1);
  if (JIX_VPTR b = var(kw_BITMAP)) {
    // An array must be an image. A numeric scalar that is false is accepted and leaves the bitmap
    // null; a true one or a scalar string is refused.
    if (b->flags & JIX_VAR_ARRAY) {
      t.bitmap = rgb_image(b, temps, false);
      if (!t.bitmap) JIX_Message(JIX_M_WIDGET_TREE_BAD_BITMAP, MSG_LONGJMP);
    } else if (!numeric(b->type) || JIX_VarIsTrue(b, JIX_VAR_ISTRUE_ARR_1ELT)) {
      JIX_Message(JIX_M_WIDGET_TREE_BAD_BITMAP, MSG_LONGJMP);
    }
  }
  // Defaults to 1 without a bitmap; with one, MASK must be given to turn it on.
  t.mask = t.bitmap ? (lval(kw_MASK) ? 1 : 0) : 1;
}

// Dispatches to the checks of the type, which fill the matching member of the union g_args.u. Only
// that member may be written, since the members share storage. It runs before the record exists,
// so an error here leaves no widget to undo.
void check_type(int type, bool has_parent, double fx, double fy, Temps &temps, char *activex_id) {
  JIX_VPTR v = g_args.value;
  switch (type) {
    case WIDGET_T_BASE: check_base(has_parent, temps); break;
    case WIDGET_T_BUTTON: check_button(temps); break;
    case WIDGET_T_SLIDER: check_slider(); break;
    case WIDGET_T_DRAW: check_draw(); break;
    case WIDGET_T_LABEL:
      if (v) require_scalar_string(v);
      break;
    case WIDGET_T_TEXT:
    case WIDGET_T_DROPLIST:
      if (v) require_string(v);
      if (type == WIDGET_T_TEXT) g_args.u.text.no_newline = lval(kw_NO_NEWLINE) ? 1 : 0;
      break;
    case WIDGET_T_COMBOBOX:
      if (v) {
        require_string(v);
        JIX_MEMINT n = 0;
        char *data = nullptr;
        JIX_VarGetData(v, &n, &data, 0);
        const auto *s = reinterpret_cast<const JIX_STRING *>(data);
        // One empty item is enough to refuse the whole list.
        for (JIX_MEMINT i = 0; i < n; ++i)
          if (s[i].slen == 0) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, "COMBOBOX");
      }
      g_args.u.combobox.list_events = lval(kw_LIST_EVENTS) ? 1 : 0;
      break;
    case WIDGET_T_LIST:
      g_args.u.list.multiple = lval(kw_MULTIPLE);
      if (v) require_string(v);
      break;
    case WIDGET_T_TABLE: check_table(fx, fy, temps); break;
    case WIDGET_T_TAB:
      g_args.u.tab.location = lval(kw_LOCATION);
      g_args.u.tab.multiline = lval(kw_MULTILINE);
      break;
    case WIDGET_T_TREE: check_tree(temps); break;
    case WIDGET_T_PROPERTYSHEET:
      if (v && v->type != JIX_TYP_OBJREF) JIX_MessageVE_REQOBJREF(v, MSG_LONGJMP);
      g_args.u.propsheet.hide_advanced_only = lval(kw_HIDE_ADVANCED_ONLY);
      g_args.u.propsheet.hide_userdef = lval(kw_HIDE_USERDEF);
      g_args.u.propsheet.multiple_properties = lval(kw_MULTIPLE_PROPERTIES);
      break;
    case WIDGET_T_ACTIVEX:
      g_args.u.activex.id_kind = lval(kw_ID_TYPE) == 1 ? 1 : 0;
      if (activex_id) {
        // The record's own copy, kept until the next creation.
        g_activex_id = activex_id;
        // Points into g_activex_id, so the assignment has to come first: assigning a string can
        // move its characters.
        g_args.u.activex.class_id = {static_cast<int32_t>(g_activex_id.size()), 0, g_activex_id.data()};
      }
      break;
    default: break;
  }
}

// Step 12: what the parent accepts (-658 otherwise).
void check_parent(WIDGET_REC *p, int type) {
  // Raises the error with MSG_LONGJMP. The callers carry on without a return, so they depend on it
  // not coming back.
  auto refuse = [] { JIX_Message(JIX_M_WIDGET_BADPARENT, MSG_LONGJMP); };
  const bool context_base = type == WIDGET_T_BASE && g_args.u.base.context_menu;
  // A context menu base holds only buttons, and each of them becomes a menu button without a
  // frame. This is tested before the switch because such a base would otherwise be treated as an
  // ordinary one.
  if (p->type == WIDGET_T_BASE && (p->options & WOPT_CONTEXT_MENU)) {
    if (type != WIDGET_T_BUTTON) refuse();
    g_args.frame_style = 0;
    g_args.u.button.kind = 2;
    return;
  }
  switch (p->type) {
    case WIDGET_T_BASE: {
      // A base can count as a menu either through its state or by being a menu bar.
      const bool menu = (p->state & WSTATE_MENU) || (p->options & WOPT_MENUBAR);
      const bool exclusive = p->options & WOPT_EXCLUSIVE_BASE;
      if ((menu || exclusive) && type != WIDGET_T_BUTTON) refuse();
      if (type != WIDGET_T_BUTTON) break;
      auto &b = g_args.u.button;
      // Exclusive is tested before menu, so a button in a base that is both gets kind 1. The frame
      // style is cleared in both cases, which is why widget_create sets it before calling this
      // function.
      if (exclusive) {
        b.kind = 1;
        g_args.frame_style = 0;
      } else if (menu) {
        b.kind = 2;
        g_args.frame_style = 0;
        if (b.value_kind == 2) JIX_Message(JIX_M_WIDGET_NOMENUBARIMAGE, MSG_LONGJMP);
      } else if (b.checked_menu) {
        refuse();
      }
      break;
    }
    case WIDGET_T_BUTTON:
      // Only a button that is itself a menu can have children, and they must be buttons or stubs.
      // A button below it becomes a menu entry, kind 2.
      if ((type != WIDGET_T_BUTTON && type != WIDGET_T_STUB) || !(p->state & WSTATE_MENU)) refuse();
      if (type == WIDGET_T_BUTTON) {
        g_args.u.button.kind = 2;
        g_args.frame_style = 0;
      }
      break;
    case WIDGET_T_SLIDER:
    case WIDGET_T_LABEL:
    case WIDGET_T_DROPLIST:
    case WIDGET_T_COMBOBOX:
    case WIDGET_T_ACTIVEX: refuse(); break;
    case WIDGET_T_TEXT:
    case WIDGET_T_DRAW:
    case WIDGET_T_LIST:
    case WIDGET_T_TABLE:
    case WIDGET_T_PROPERTYSHEET:
      // These types hold no ordinary children; the only thing accepted is a base made with
      // CONTEXT_MENU.
      if (!context_base) refuse();
      break;
    case WIDGET_T_STUB: break;
    case WIDGET_T_TAB:
      if (type != WIDGET_T_BASE) refuse();
      break;
    case WIDGET_T_TREE:
      // A tree node goes under a folder only. A context menu base is accepted just for the root of
      // the tree, the node whose own parent is a base.
      if (type == WIDGET_T_TREE) {
        if (!(p->options & WOPT_TREE_FOLDER)) JIX_Message(JIX_M_WIDGET_TREE_NOT_FOLDER, MSG_LONGJMP);
      } else if (!(context_base && p->parent && p->parent->type == WIDGET_T_BASE)) {
        refuse();
      }
      break;
    default: refuse(); break;
  }
}

// The child's ALIGN bit and the base's BASE_ALIGN bit.
uint64_t align_bit(int value, bool base) {
  // Left and top share the value 1 and right and bottom the value 3, so the same option bit serves
  // both directions. 0, meaning no keyword, gives no bit.
  switch (value) {
    case 1: return base ? WOPT_BASE_ALIGN_LEFT : WOPT_ALIGN_LEFT;
    case 2: return base ? WOPT_BASE_ALIGN_CENTER : WOPT_ALIGN_CENTER;
    case 3: return base ? WOPT_BASE_ALIGN_RIGHT : WOPT_ALIGN_RIGHT;
    default: return 0;
  }
}

// Cuts toward zero: 2.9 with factor 1 gives 2, and -0.5 gives 0.
int pixels(double value, double factor) { return static_cast<int>(value * factor); }

}  // namespace

WIDGET_CREATE_ARGS &widget_create_args() { return g_args; }
// The pointer goes stale when widget_set_default_font() changes the string.
const char *widget_default_font() { return g_default_font.c_str(); }
void widget_set_default_font(const char *name) { g_default_font = name ? name : ""; }

// Makes a widget of the given type from the call's arguments and returns its id as a temporary
// LONG. The steps rely on their order: checks that can fail come before the record is made, and
// steps 14 to 18 then complete the record that the create slot returned.
JIX_VPTR widget_create(int type, int argc, JIX_VPTR argv[], char *argk) {
  // 1. The table, an empty record and keyword area, the types' defaults.
  JIX_WidgetInstallWSI();
  const JIX_WSI_TABLE &t = wsi();
  // These three clears must come before the defaults below, and the defaults before the keywords
  // are read, so that a keyword in the call replaces its default.
  std::memset(&g_args, 0, sizeof g_args);
  std::memset(g_kw, 0, sizeof g_kw);
  std::memset(g_words, 0, sizeof g_words);
  switch (type) {
    case WIDGET_T_BASE: g_kw[kw_XPAD].d = g_kw[kw_YPAD].d = g_kw[kw_SPACE].d = -1; break;
    case WIDGET_T_BUTTON: g_kw[kw_X_BITMAP_EXTRA].l = -1; break;
    case WIDGET_T_SLIDER: g_kw[kw_MAXIMUM].l = 100; break;
    case WIDGET_T_DRAW:
      g_kw[kw_RETAIN].l = -1;
      g_kw[kw_RENDERER].l = JIX_PrefValueJIX_GR_WIN_RENDERER();
      break;
    default: break;
  }
  // 2. The keywords this type takes.
  KwFreeScope kw_free;
  // At most two positional arguments: the parent's id and, for ActiveX, the class string.
  JIX_VPTR plain[2] = {nullptr, nullptr};
  const int n_plain = JIX_KWProcessByAddr(argc, argv, argk, keyword_table(), plain, 1 << type, &kw_free.kw_free);
  // The style word goes into the upper half of flags so that its small bits do not collide: FLAT,
  // 0x4, becomes 0x40000, clear of SUPPRESS_VALUE's 0x4 in the lower half.
  g_args.flags = static_cast<uint32_t>(g_words[kWordFlags]) | static_cast<uint32_t>(g_words[kWordStyle]) << 16;
  const bool has_parent = n_plain > 0;
  // Declared after kw_free and therefore destroyed before it. It lives until the function ends, so
  // the converted variables are still there for the create slot and for realization.
  Temps temps;
  // 3. Unit factors.
  double fx = 1, fy = 1;
  // UNITS=1 is inches (25.4 mm) and 2 is centimetres (10 mm); other values leave pixels. At 4
  // pixels per mm, inches give a factor of 101.6, so XSIZE=2 becomes 203.
  if (const JIX_LONG units = lval(kw_UNITS); units == 1 || units == 2) {
    std::string display;
    if (given(kw_DISPLAY_NAME)) display = string_text(g_kw[kw_DISPLAY_NAME].s);
    float px = 0, py = 0;
    t.GetPixelsPerMM(given(kw_DISPLAY_NAME) ? display.c_str() : nullptr, &px, &py);
    const double scale = units == 1 ? 25.4 : 10;
    fx = scale * px;
    fy = scale * py;
  }
  // 4. Pads, space and offsets in pixels.
  if (type == WIDGET_T_BASE) {
    auto &b = g_args.u.base;
    // Space applies in both directions, so it uses the mean factor: 100 across and 110 down give
    // 105. -1 stands for "not given", since 0 is a real choice.
    b.space = given(kw_SPACE) ? pixels(num(kw_SPACE), (fx + fy) / 2) : -1;
    b.xpad = given(kw_XPAD) ? pixels(num(kw_XPAD), fx) : -1;
    b.ypad = given(kw_YPAD) ? pixels(num(kw_YPAD), fy) : -1;
  }
  if (given(kw_XOFFSET)) {
    // The bit records that the offset was given, which x_offset == 0 alone could not show.
    g_args.offset_flags |= 0x1;
    g_args.x_offset = pixels(num(kw_XOFFSET), fx);
  }
  if (given(kw_YOFFSET)) {
    g_args.offset_flags |= 0x2;
    g_args.y_offset = pixels(num(kw_YOFFSET), fy);
  }
  // 5. Sizes are not negative.
  for (Kw k : {kw_XSIZE, kw_YSIZE, kw_X_SCROLL_SIZE, kw_Y_SCROLL_SIZE, kw_SCR_XSIZE, kw_SCR_YSIZE})
    if (given(k) && num(k) < 0) JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, kKeywordDefs[k].name);
  // 6. Sizes in the type's units or in pixels.
  const bool own_units = type == WIDGET_T_TEXT || type == WIDGET_T_LIST || type == WIDGET_T_TABLE ||
                         type == WIDGET_T_PROPERTYSHEET;
  // These four types count XSIZE and YSIZE in units of their own, so the number passes through
  // without UNITS: a text widget with XSIZE=20 keeps 20.
  const double ux = own_units ? 1 : fx, uy = own_units ? 1 : fy;
  g_args.x_size = pixels(num(kw_XSIZE), ux);
  g_args.y_size = pixels(num(kw_YSIZE), uy);
  g_args.x_scroll_size = pixels(num(kw_X_SCROLL_SIZE), ux);
  g_args.y_scroll_size = pixels(num(kw_Y_SCROLL_SIZE), uy);
  // The property sheet is the exception: its XSIZE is in its own units but its SCR_XSIZE follows
  // UNITS.
  const bool scr_own = own_units && type != WIDGET_T_PROPERTYSHEET;
  g_args.scr_x_size = pixels(num(kw_SCR_XSIZE), scr_own ? 1 : fx);
  g_args.scr_y_size = pixels(num(kw_SCR_YSIZE), scr_own ? 1 : fy);
  g_args.scroll = lval(kw_SCROLL) ? 1 : 0;
  // A scroll size implies scrolling even without SCROLL. A table is left out because its create
  // slot decides from the sizes.
  if ((g_args.x_scroll_size || g_args.y_scroll_size) && type != WIDGET_T_TABLE) g_args.scroll = 1;
  // A slider's SCROLL is its step (its create slot raises it to 1).
  if (type == WIDGET_T_SLIDER) g_args.scroll = static_cast<int32_t>(lval(kw_SCROLL));
  g_args.alignment = g_words[kWordAlign];
  g_args.all_events = lval(kw_ALL_EVENTS);
  g_args.ignore_accelerators = var(kw_IGNORE_ACCELERATORS);
  if (given(kw_TITLE)) g_args.title = g_kw[kw_TITLE].s;
  if (given(kw_RESOURCE_NAME)) g_args.resource_name = g_kw[kw_RESOURCE_NAME].s;
  if (given(kw_TOOLTIP)) g_args.tooltip = g_kw[kw_TOOLTIP].s;
  g_args.frame = lval(kw_FRAME);
  g_args.value = var(kw_VALUE);
  // 7. EDITABLE and FONT.
  JIX_VPTR editable_var = nullptr;
  JIX_WidgetEditableKeyword(var(kw_EDITABLE), type, &g_args.editable, &editable_var);
  JIX_VPTR font_slot = var(kw_FONT);
  // The default font is not asked for with a table. In that case the result is null and font_slot
  // still holds the caller's own variable, which is what the table needs.
  g_args.font = JIX_WidgetFontKeyword(&font_slot, type, type != WIDGET_T_TABLE);
  if (g_args.font) temps.keep(g_args.font);
  // A table takes its FONT and EDITABLE variables cell by cell.
  if (type == WIDGET_T_TABLE) {
    g_args.font = font_slot;
    table_stage_editable(editable_var);
  }
  // 8. VALUE and GROUP_LEADER.
  if (g_args.value && (g_args.value->flags & JIX_VAR_FILE)) JIX_MessageVE_NOFILE(g_args.value, MSG_LONGJMP);
  WIDGET_REC *leader = nullptr;
  if (given(kw_GROUP_LEADER)) {
    const auto id = static_cast<JIX_ULONG>(lval(kw_GROUP_LEADER));
    // The leader's id is checked before check_base() looks the same id up again to read its
    // nature.
    if (!JIX_WidgetLookupIds(&id, &leader, 1, JIX_M_WIDGET_BADID, nullptr)) leader = nullptr;
  }
  // 9.
  if ((g_args.flags & WIDGET_CF_KBRD_FOCUS_EVENTS) && type != WIDGET_T_BASE && type != WIDGET_T_TEXT &&
      type != WIDGET_T_TABLE)
    JIX_Message(JIX_M_WIDGET_INVALIDTYPFORKEYWORD, MSG_LONGJMP, "KBRD_FOCUS_EVENTS");
  if (given(kw_SENSITIVE) && !lval(kw_SENSITIVE)) g_args.flags |= WIDGET_CF_INSENSITIVE;
  g_args.context_events = lval(kw_CONTEXT_EVENTS) ? 1 : 0;
  // 10. The type's own checks.
  std::string activex_id;
  if (type == WIDGET_T_ACTIVEX) {
    // The parent alone is not enough here: the class string is required as the second argument.
    if (n_plain < 2) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    require_string(plain[1]);
    activex_id = JIX_VarGetString(plain[1]);
  }
  check_type(type, has_parent, fx, fy, temps, type == WIDGET_T_ACTIVEX ? activex_id.data() : nullptr);
  // 11. The parent, under the lock from here on.
  WidgetLock lock;
  // A widget without a parent is hung under the root record, so the code below can read
  // parent->options and parent->state without a null test.
  WIDGET_REC *parent = &JIX_WidgetRootRec;
  const bool context_base = type == WIDGET_T_BASE && g_args.u.base.context_menu;
  if (has_parent) {
    // A menu bar and modality belong to top-level bases. The modal bit is tested after
    // check_base(), so modality taken over from a group leader is refused here as well.
    if (type == WIDGET_T_BASE && g_args.u.base.mbar) JIX_Message(JIX_M_WIDGET_BADMBARPARENT, MSG_LONGJMP);
    if (type == WIDGET_T_BASE && (g_args.u.base.kind & 0x80)) JIX_Message(JIX_M_WIDGET_BADMODALITY, MSG_LONGJMP);
    const auto id = static_cast<JIX_ULONG>(JIX_LongScalar(plain[0]));
    JIX_WidgetLookupIds(&id, &parent, 1, JIX_M_WIDGET_BADID, nullptr);
    // 0 is no frame, 1 a frame and 2 a top-level widget. It must be set before check_parent(),
    // which resets it to 0 for menu and exclusive buttons.
    g_args.frame_style = g_args.frame >= 1 ? 1 : 0;
    // 12.
    check_parent(parent, type);
  } else {
    // A context menu base has to belong to some widget.
    if (context_base) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    g_args.frame_style = 2;
  }
  // 13. The record.
  WIDGET_REC *w;
  // A stub has no create slot call: its record is made directly, and offsets and sizes, which the
  // other types take from g_args, are applied by hand.
  if (type == WIDGET_T_STUB) {
    w = JIX_WidgetRecordNew(parent, 0, 0, WIDGET_T_STUB);
    // Under a row or column parent a YOFFSET by itself is ignored; with XOFFSET present both are
    // passed on.
    const bool row_column = parent->options & WOPT_ROW_COLUMN;
    if ((g_args.offset_flags & 0x1) || ((g_args.offset_flags & 0x2) && !row_column))
      t.SetOffset(w, g_args.offset_flags & 0x1, std::max(0, g_args.x_offset), g_args.offset_flags & 0x2,
                  std::max(0, g_args.y_offset));
    if (g_args.x_size || g_args.y_size)
      t.SetSize(w, g_args.x_size != 0, g_args.x_size, g_args.y_size != 0, g_args.y_size);
  } else {
    w = t.Create[type](parent);
  }
  // Kept separately because user routines run during realization may destroy the widget.
  // widget_alive(w, id) needs the number without reading a record that may be gone.
  const JIX_ULONG id = w->id;
  // 14.
  if (g_args.context_events) w->options |= WOPT_CONTEXT_EVENTS;
  t.SetTabMode(w, given(kw_TAB_MODE), lval(kw_TAB_MODE));
  // Only a base with ROW or COLUMN, given or supplied by check_base(), lays out its children.
  // GRID_LAYOUT and BASE_ALIGN keywords have no effect on others.
  if (type == WIDGET_T_BASE && (g_args.u.base.kind & 0x3)) {
    w->options |= WOPT_ROW_COLUMN | align_bit(g_args.u.base.base_align, true);
    if (lval(kw_GRID_LAYOUT)) w->options |= WOPT_GRID_LAYOUT;
  }
  // The root of a tree, whose parent is a base, is a folder even without FOLDER, so check_parent()
  // lets nodes be added to it.
  if (type == WIDGET_T_TREE && (g_args.u.tree.folder || parent->type == WIDGET_T_BASE))
    w->options |= WOPT_TREE_FOLDER;
  if (type == WIDGET_T_DRAW && g_args.u.draw.direct_graphics) w->options |= WOPT_DIRECT_GRAPHICS;
  // Alignment means something only inside a row or column parent. A label is centred there if
  // neither it nor the parent's BASE_ALIGN says otherwise.
  if (parent->options & WOPT_ROW_COLUMN) {
    w->options |= align_bit(g_args.alignment, false);
    const uint64_t base_align = WOPT_BASE_ALIGN_LEFT | WOPT_BASE_ALIGN_CENTER | WOPT_BASE_ALIGN_RIGHT;
    if (type == WIDGET_T_LABEL && !g_args.alignment && !(parent->options & base_align))
      w->options |= WOPT_ALIGN_CENTER;
  }
  // 15. MBAR, UVALUE, UNAME, callbacks, drag and drop.
  if (type == WIDGET_T_BASE && g_args.u.base.mbar) {
    JIX_VPTR out = var(given(kw_MBAR) ? kw_MBAR : kw_APP_MBAR);
    JIX_LONG mbar = static_cast<JIX_LONG>(g_args.u.base.mbar);
    JIX_StoreScalar(out, JIX_TYP_LONG, &mbar);
  }
  // The last argument asks for no copy, and a read-only variable does not get it even with
  // NO_COPY.
  if (JIX_VPTR uv = var(kw_UVALUE))
    JIX_VarCopy_strip(uv, &w->uvalue, lval(kw_NO_COPY) && !(uv->flags & JIX_VAR_READONLY) ? 1 : 0);
  if (given(kw_UNAME)) JIX_StrStore(&w->uname, string_text(g_kw[kw_UNAME].s).c_str());
  // Both event keywords use the same slot. The function is set second, so EVENT_FUNC is the one
  // that remains when both are given.
  if (given(kw_EVENT_PRO)) JIX_WidgetSetCallback(str(kw_EVENT_PRO), 0, &w->callbacks[WIDGET_CB_EVENT]);
  if (given(kw_EVENT_FUNC)) JIX_WidgetSetCallback(str(kw_EVENT_FUNC), 1, &w->callbacks[WIDGET_CB_EVENT]);
  if (given(kw_KILL_NOTIFY)) JIX_WidgetSetCallback(str(kw_KILL_NOTIFY), 0, &w->callbacks[WIDGET_CB_KILL_NOTIFY]);
  if (given(kw_FUNC_GET_VALUE))
    JIX_WidgetSetCallback(str(kw_FUNC_GET_VALUE), 1, &w->callbacks[WIDGET_CB_FUNC_GET_VALUE]);
  if (given(kw_PRO_SET_VALUE))
    JIX_WidgetSetCallback(str(kw_PRO_SET_VALUE), 0, &w->callbacks[WIDGET_CB_PRO_SET_VALUE]);
  if (given(kw_NOTIFY_REALIZE)) {
    JIX_WidgetSetCallback(str(kw_NOTIFY_REALIZE), 0, &w->callbacks[WIDGET_CB_NOTIFY_REALIZE]);
    // The mark goes on the top of the hierarchy, the same record that is passed to
    // JIX_WidgetNotifyRealize() below.
    w->top->state |= WSTATE_NOTIFY_PENDING;
  }
  if (type == WIDGET_T_TREE) JIX_WidgetSetDraggable(w, given(kw_DRAGGABLE), lval(kw_DRAGGABLE));
  if (type == WIDGET_T_TREE || type == WIDGET_T_DRAW) {
    JIX_WidgetSetDropEvents(w, given(kw_DROP_EVENTS), lval(kw_DROP_EVENTS));
    JIX_WidgetSetDragNotify(w, given(kw_DRAG_NOTIFY), str(kw_DRAG_NOTIFY));
  }
  // 16. Mapping.
  if (type == WIDGET_T_BASE) {
    // Without MAP a base is only marked as mapped and SetMap is not called. A modal base with
    // MAP=0 gets just an informational message and the creation goes on.
    if (!given(kw_MAP)) {
      w->state |= WSTATE_MAPPED;
    } else if ((w->options & WOPT_MODAL) && !lval(kw_MAP)) {
      JIX_Message(JIX_M_WIDGET_MODALMAPPED, MSG_INFO);
    } else {
      t.SetMap(w, lval(kw_MAP) ? 1 : 0);
      if (lval(kw_MAP))
        w->state |= WSTATE_MAPPED;
      else
        w->state &= ~WSTATE_MAPPED;
    }
  }
  // What the steps after realization read: a NOTIFY_REALIZE routine run
  // there may create widgets, which reuses the keyword area.
  const bool scr_given = given(kw_SCR_XSIZE) || given(kw_SCR_YSIZE);
  // Computed anew with the unit factors for all types, unlike g_args.scr_x_size, which holds the
  // unscaled number for text, list and table. SetScreenSize below receives these values.
  const int scr_x = std::max(0, pixels(num(kw_SCR_XSIZE), fx)), scr_y = std::max(0, pixels(num(kw_SCR_YSIZE), fy));
  const bool scr_x_given = given(kw_SCR_XSIZE), scr_y_given = given(kw_SCR_YSIZE);
  const bool kill_request = given(kw_TLB_KILL_REQUEST_EVENTS) && lval(kw_TLB_KILL_REQUEST_EVENTS);
  const bool dynamic_resize = given(kw_DYNAMIC_RESIZE) && lval(kw_DYNAMIC_RESIZE);
  // 17. Realization under a realized parent (a menu bar or a pull-down menu
  // is realized without a window of its own).
  if ((parent->top_window || (parent->state & WSTATE_REALIZED)) && !(w->options & WOPT_CONTEXT_MENU)) {
    try {
      t.Realize(w);
    } catch (...) {
      // A widget that could not be made is not left in its parent: the next
      // realization there would fail with its error instead of its own.
      if (widget_alive(w, id)) {
        // Removed before the record is destroyed so that the user's KILL_NOTIFY routine does not
        // run for a widget whose id the caller never received.
        if (WIDGET_CALLBACK_REC *&kill = w->callbacks[WIDGET_CB_KILL_NOTIFY]) {
          JIX_WidgetCallbackFree(kill);
          kill = nullptr;
        }
        // A second error while cleaning up is swallowed, so the throw below passes on the one that
        // made realization fail.
        try {
          t.Destroy(w);
        } catch (...) {
        }
      }
      throw;
    }
    // Realization may already have destroyed the widget, so it is tested first, and the routine
    // runs only if a window came of it.
    if (widget_alive(w, id) && w->top_window && w->callbacks[WIDGET_CB_NOTIFY_REALIZE])
      JIX_WidgetNotifyRealize(w->top);
  }
  // When a routine destroyed the widget, its id is still returned, but nothing below may touch the
  // record.
  if (!widget_alive(w, id)) return JIX_GettmpLong(static_cast<JIX_LONG>(id));
  // 18.
  if (leader && widget_alive(leader, leader->id)) JIX_WidgetGroupAdd(leader, w);
  // Menu bars, context menus and the children of buttons are left out: SCR_XSIZE and SCR_YSIZE are
  // accepted for them and have no effect.
  if (scr_given && !(w->options & (WOPT_MENUBAR | WOPT_CONTEXT_MENU)) && parent->type != WIDGET_T_BUTTON)
    t.SetScreenSize(w, scr_x_given, scr_x, scr_y_given, scr_y);
  if (kill_request) w->state |= WSTATE_KILL_REQUEST;
  if (dynamic_resize) w->state |= WSTATE_DYNAMIC_RESIZE;
  // 19.
  return JIX_GettmpLong(static_cast<JIX_LONG>(id));
}

}  // namespace jix

using namespace jix;

// Splits by type: a table gets the variable itself through out, and the others get a number
// through flag. Either pointer may be null, and only the one for the type is written.
void JIX_WidgetEditableKeyword(JIX_VPTR v, int type, int *flag, JIX_VPTR *out) {
  if (type == WIDGET_T_TABLE) {
    if (v && dims(v) > 2)
      JIX_Message(JIX_M_WIDGET_BADKEYWORDTYPE, MSG_LONGJMP, "EDITABLE", " a scalar, vector or 2D array",
                  "byte (or numeric)");
    if (out) *out = v;
    return;
  }
  // Without the keyword only a property sheet is editable. JIX_LongScalar() reduces the value to a
  // single number here.
  if (flag) *flag = v ? JIX_LongScalar(v) : (type == WIDGET_T_PROPERTYSHEET ? 1 : 0);
}

// Returns the font as a temporary string that the caller must release, and also puts it into
// *slot. It returns null when there is no font to use, or for a table given FONT, where *slot
// keeps the caller's variable.
JIX_VPTR JIX_WidgetFontKeyword(JIX_VPTR *slot, int type, int use_default) {
  JIX_VPTR v = *slot;
  if (v) {
    if (!is_string(v)) JIX_Message(JIX_M_WIDGET_BADKEYWORDTYPE, MSG_LONGJMP, "FONT", "", "string");
    if (type == WIDGET_T_TABLE) return nullptr;
    JIX_VPTR tmp = nullptr;
    // Only one element of the value is used. The font string is made before tmp is released, since
    // s may point into tmp.
    JIX_STRING *s = JIX_VarGet1EltStringDesc(v, &tmp, 0);
    JIX_VPTR font = JIX_GettmpJIXString(s);
    if (tmp && (tmp->flags & JIX_VAR_TEMP)) JIX_Deltmp(tmp);
    *slot = font;
    return font;
  }
  if (!use_default) return nullptr;
  JIX_STRING name{};
  JIX_StrStore(&name, g_default_font.c_str());
  JIX_VPTR font = JIX_GettmpJIXString(&name);
  // The local descriptor is freed once the temporary has been made from it.
  JIX_StrDelete(&name, 1);
  *slot = font;
  return font;
}

// Posts an event for a stub widget with value in the fourth long of the event's data, and returns
// the node.
WIDGET_EVENT_NODE *JIX_WidgetIssueStubEvent(WIDGET_REC *record, JIX_LONG value) {
  WIDGET_EVENT_NODE *node = JIX_WidgetEventPost(record);
  node->data.longs[3] = value;
  return node;
}

// Records the window ids of a stub: top goes to top_window and bottom to client_window. As
// widget_create tests top_window, a nonzero top makes later children of this widget be realized at
// once.
void JIX_WidgetSetStubIds(WIDGET_REC *record, uint32_t top, uint32_t bottom) {
  record->top_window = top;
  record->client_window = bottom;
}

void JIX_WidgetGetStubIds(WIDGET_REC *record, uint32_t *top, uint32_t *bottom) {
  *top = static_cast<uint32_t>(record->top_window);
  *bottom = static_cast<uint32_t>(record->client_window);
}

void JIX_WidgetStubLock(int lock) {
  JIX_WidgetInstallWSI();
  if (lock) {
    // The table may leave either slot null, in which case the call does nothing.
    if (wsi().Lock) wsi().Lock();
  } else if (wsi().Unlock) {
    wsi().Unlock();
  }
}

// Id 0 asks for the native window without a record and without taking the lock. An id that is not
// found gives 0. The lock is held while the record is used.
uint64_t JIX_WidgetStubGetParent(JIX_ULONG id, void *argument) {
  JIX_WidgetInstallWSI();
  if (id == 0) return wsi().GetNativeWindow(nullptr, argument);
  WidgetLock lock;
  WIDGET_REC *w = JIX_WidgetHashFind(nullptr, id);
  return w ? wsi().GetNativeWindow(w, argument) : 0;
}

// Takes no lock itself, unlike JIX_WidgetStubGetParent(), and gives null for an unknown id.
WIDGET_REC *JIX_WidgetStubLookup(JIX_ULONG id) { return JIX_WidgetHashFind(nullptr, id); }
