// The start-up structure definitions. Each is made permanent (name flag 0x20)
// with MSG_EXIT: the only possible failure is memory exhaustion, which ends
// the process. A definition that inherits names its parent with type 0 and
// the inherit flag, so the parent's tags come first.
#include "runtime/structs/builtin_structs.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <vector>

#include "host/prefs.hpp"
#include "runtime/structs/struct.hpp"

namespace jix {
namespace {

// Registers a fixed set of named structure layouts with the runtime at start-up and hands some of
// them to C callers. Each layout is first a vector of TagSpec, put together from braced lists,
// all_of and operator+, and define turns it into the terminated tag list that
// JIX_MakeStructInternal takes. builtin_structs_init does the work once; parents are defined
// before the structures that inherit them, since a parent is given by name alone. Selected results
// are stored in g_kept, which the extern "C" accessors read, so an accessor returns null until the
// init call has reached its definition. Only names, types and dimensions are set here, no tag
// values.
JIX_MEMINT kDim2[] = {1, 2};
// A dimension array starts with the number of dimensions, followed by the extent of each: {1, 3}
// is one dimension of three elements, and {2, 4, 5} would be a 4 by 5 table. The arrays have
// static storage because definitions keep pointers to them, so one must never be replaced by a
// local.
JIX_MEMINT kDim3[] = {1, 3};
JIX_MEMINT kDim8[] = {1, 8};

// One tag before its conversion to JIX_STRUCT_TAG_DEF. The defaults let a scalar tag be written as
// just {"NAME", type}, since null dims stand for a scalar. It holds pointers only and copies no
// text, so name and dims must outlive the define call, and dims the definition as well.
struct TagSpec {
  const char *name;
  int type;  // a type code, JIX_STRUCT_TYPE_BOOLEAN, or 0 with inherits
  JIX_MEMINT *dims = nullptr;
  bool inherits = false;
};

// Here the name is that of the structure to inherit from, not of a tag. The position of this entry
// in the list decides where the parent's tags land among the others.
TagSpec parent(const char *name) { return TagSpec{name, 0, nullptr, true}; }

// Converts the specs in order, registers the structure and returns its definition. The order of
// the vector becomes the order of the tags, so moving an entry changes the layout for code that
// reads the structure by position or offset. With is_class the new definition is also set up as an
// object class.
JIX_STRUCT_DEF *define(const char *name, std::vector<TagSpec> tags, bool is_class = false) {
  std::vector<JIX_STRUCT_TAG_DEF> list;
  // One more than the number of tags, to leave room for the terminating entry.
  list.reserve(tags.size() + 1);
  // The type code travels in a pointer-sized field, hence the widening through uintptr_t before
  // the cast to void *. The const_cast is there only because the name field is a plain char *.
  for (const TagSpec &t : tags)
    list.push_back(JIX_STRUCT_TAG_DEF{const_cast<char *>(t.name), t.dims,
                                      reinterpret_cast<void *>(static_cast<uintptr_t>(t.type)),
                                      t.inherits ? JIX_STRUCT_TAG_F_INHERITS : 0u});
  // The entry with a null name ends the list. No count is passed along with list.data(), so
  // without this entry the end of the tags could not be found.
  list.push_back(JIX_STRUCT_TAG_DEF{nullptr, nullptr, nullptr, 0});
  JIX_STRUCT_DEF *sdef = JIX_MakeStructInternal(name, JIX_STRUCT_NAME_F_PERMANENT, list.data(), MSG_EXIT);
  // This needs the finished definition, so it has to follow the call that makes it, and it uses
  // the same failure action.
  if (is_class) struct_ensure_class(sdef, MSG_EXIT);
  return sdef;
}

// Tags of one type, each with the same dimensions.
std::vector<TagSpec> all_of(int type, std::initializer_list<const char *> names, JIX_MEMINT *dims = nullptr) {
  // All the tags made here share the one dims pointer, which is not copied. The names come from
  // string literals, so the pointers stay valid after the initializer list is gone.
  std::vector<TagSpec> out;
  for (const char *n : names) out.push_back(TagSpec{n, type, dims});
  return out;
}

// Joins two tag lists, with b after a. Because a is taken by value, a chain such as x + y + z
// passes its growing temporary along instead of copying it at each step, and a named left operand
// such as head in widget_structs stays unchanged.
std::vector<TagSpec> operator+(std::vector<TagSpec> a, const std::vector<TagSpec> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Stands in the place of a type code for the tags that are booleans.
constexpr int B = JIX_STRUCT_TYPE_BOOLEAN;

// The definitions that the C accessors give out. The pointers can be held without further care
// because the definitions are permanent. Structures that are defined without being stored here
// have no accessor in this table.
struct Kept {
  JIX_STRUCT_DEF *contour_path = nullptr, *contour_dbl_path = nullptr, *file_info = nullptr,
                 *hashtable_entry = nullptr, *container_node = nullptr, *fstat = nullptr, *fstat64 = nullptr,
                 *memory = nullptr, *memory64 = nullptr, *savefile = nullptr, *savefile_contents = nullptr,
                 *size = nullptr, *size64 = nullptr, *traceback = nullptr, *machar = nullptr, *dmachar = nullptr;
} g_kept;
// Set on entry to builtin_structs_init and never cleared, so the definitions are made at most once
// per process.
bool g_done = false;

std::vector<TagSpec> color_tags() {
  // clang-format off
  static const char *const names[] = {
    "ALICE_BLUE", "ANTIQUE_WHITE", "AQUA", "AQUAMARINE", "AZURE", "BEIGE", "BISQUE", "BLACK",
    "BLANCHED_ALMOND", "BLUE", "BLUE_VIOLET", "BROWN", "BURLYWOOD", "CADET_BLUE", "CHARTREUSE", "CHOCOLATE",
    "CORAL", "CORNFLOWER", "CORNSILK", "CRIMSON", "CYAN", "DARK_BLUE", "DARK_CYAN", "DARK_GOLDENROD",
    "DARK_GRAY", "DARK_GREEN", "DARK_GREY", "DARK_KHAKI", "DARK_MAGENTA", "DARK_OLIVE_GREEN", "DARK_ORANGE",
    "DARK_ORCHID", "DARK_RED", "DARK_SALMON", "DARK_SEA_GREEN", "DARK_SLATE_BLUE", "DARK_SLATE_GRAY",
    "DARK_SLATE_GREY", "DARK_TURQUOISE", "DARK_VIOLET", "DEEP_PINK", "DEEP_SKY_BLUE", "DIM_GRAY", "DIM_GREY",
    "DODGER_BLUE", "FIREBRICK", "FLORAL_WHITE", "FOREST_GREEN", "FUCHSIA", "GAINSBORO", "GHOST_WHITE", "GOLD",
    "GOLDENROD", "GRAY", "GREEN", "GREEN_YELLOW", "GREY", "HONEYDEW", "HOT_PINK", "INDIAN_RED", "INDIGO",
    "IVORY", "KHAKI", "LAVENDER", "LAVENDER_BLUSH", "LAWN_GREEN", "LEMON_CHIFFON", "LIGHT_BLUE",
    "LIGHT_CORAL", "LIGHT_CYAN", "LIGHT_GOLDENROD", "LIGHT_GREEN", "LIGHT_GRAY", "LIGHT_GREY", "LIGHT_PINK",
    "LIGHT_SALMON", "LIGHT_SEA_GREEN", "LIGHT_SKY_BLUE", "LIGHT_SLATE_GRAY", "LIGHT_SLATE_GREY",
    "LIGHT_STEEL_BLUE", "LIGHT_YELLOW", "LIME", "LIME_GREEN", "LINEN", "MAGENTA", "MAROON",
    "MEDIUM_AQUAMARINE", "MEDIUM_BLUE", "MEDIUM_ORCHID", "MEDIUM_PURPLE", "MEDIUM_SEA_GREEN",
    "MEDIUM_SLATE_BLUE", "MEDIUM_SPRING_GREEN", "MEDIUM_TURQUOISE", "MEDIUM_VIOLET_RED", "MIDNIGHT_BLUE",
    "MINT_CREAM", "MISTY_ROSE", "MOCCASIN", "NAVAJO_WHITE", "NAVY", "OLD_LACE", "OLIVE", "OLIVE_DRAB",
    "ORANGE", "ORANGE_RED", "ORCHID", "PALE_GOLDENROD", "PALE_GREEN", "PALE_TURQUOISE", "PALE_VIOLET_RED",
    "PAPAYA_WHIP", "PEACH_PUFF", "PERU", "PINK", "PLUM", "POWDER_BLUE", "PURPLE", "RED", "ROSY_BROWN",
    "ROYAL_BLUE", "SADDLE_BROWN", "SALMON", "SANDY_BROWN", "SEA_GREEN", "SEASHELL", "SIENNA", "SILVER",
    "SKY_BLUE", "SLATE_BLUE", "SLATE_GRAY", "SLATE_GREY", "SNOW", "SPRING_GREEN", "STEEL_BLUE", "TAN", "TEAL",
    "THISTLE", "TOMATO", "TURQUOISE", "VIOLET", "WHEAT", "WHITE", "WHITE_SMOKE", "YELLOW", "YELLOW_GREEN",
  };
  // clang-format on
  std::vector<TagSpec> out;
  // Each colour is an array of three bytes, through the shared kDim3. Both spellings, such as
  // DARK_GRAY and DARK_GREY, are tags of their own, so whoever fills in the structure has to set
  // both.
  for (const char *n : names) out.push_back(TagSpec{n, JIX_TYP_BYTE, kDim3});
  return out;
}

std::vector<TagSpec> const_tags() {
  std::vector<TagSpec> out =
      all_of(JIX_TYP_DOUBLE, {"ALPHA", "AU", "C", "DTOR", "E", "EPS0", "EULER", "F", "G", "GN", "H", "HBAR"});
  out.push_back(TagSpec{"I", JIX_TYP_DCOMPLEX});
  return out + all_of(JIX_TYP_DOUBLE, {"K",    "LY", "M_EARTH", "M_SUN",  "ME",  "MN", "MP", "MU0",
                                       "N0",   "NA", "P0",      "PARSEC", "PHI", "PI", "R",  "R_EARTH",
                                       "RTOD", "RE", "RYDBERG", "SIGMA",  "T0",  "U",  "VM"});
}

// Gives FSTAT and FSTAT64 the same 17 names in the same order. Only the last four tags take the
// type code passed as wide; the three times are 64-bit in both. The first vector is spelled out
// because a bare braced list cannot be an operand of +.
std::vector<TagSpec> fstat_tags(int wide) {
  return std::vector<TagSpec>{{"UNIT", JIX_TYP_LONG}, {"NAME", JIX_TYP_STRING}} +
         all_of(B, {"OPEN", "ISATTY", "ISAGUI", "INTERACTIVE", "XDR", "COMPRESS", "READ", "WRITE"}) +
         all_of(JIX_TYP_LONG64, {"ATIME", "CTIME", "MTIME"}) +
         all_of(wide, {"TRANSFER_COUNT", "CUR_PTR", "SIZE", "REC_LEN"});
}

// The argument sets the type of FILE_OFFSET, N_ELEMENTS and DIMENSIONS, while N_DIMENSIONS stays a
// long in both variants. DIMENSIONS has eight elements whatever the rank being described, so the
// structure has a fixed size.
std::vector<TagSpec> size_tags(int wide) {
  return std::vector<TagSpec>{{"TYPE_NAME", JIX_TYP_STRING},  {"STRUCTURE_NAME", JIX_TYP_STRING},
                              {"TYPE", JIX_TYP_INT},          {"FILE_LUN", JIX_TYP_INT},
                              {"FILE_OFFSET", wide},          {"N_ELEMENTS", wide},
                              {"N_DIMENSIONS", JIX_TYP_LONG}, {"DIMENSIONS", wide, kDim8}};
}

// Nine long tags followed by four of the given real type: MACHAR passes float and DMACHAR passes
// double, with the names and their order unchanged.
std::vector<TagSpec> machar_tags(int real) {
  return all_of(JIX_TYP_LONG, {"IBETA", "IT", "IRND", "NGRD", "MACHEP", "NEGEP", "IEXP", "MINEXP", "MAXEXP"}) +
         all_of(real, {"EPS", "EPSNEG", "XMIN", "XMAX"});
}

// Only VALUE depends on the argument. The tags before it are the same in the single and double
// precision structures.
std::vector<TagSpec> contour_tags(int value) {
  return {{"TYPE", JIX_TYP_BYTE}, {"HIGH_LOW", JIX_TYP_BYTE}, {"LEVEL", JIX_TYP_INT},
          {"N", JIX_TYP_LONG},    {"OFFSET", JIX_TYP_LONG},   {"VALUE", value}};
}

// The widget layer's structures: its events (ID, TOP and HANDLER first),
// geometry, system colours and version.
void widget_structs() {
  constexpr int L = JIX_TYP_LONG, I = JIX_TYP_INT, S = JIX_TYP_STRING;
  const std::vector<TagSpec> head = all_of(L, {"ID", "TOP", "HANDLER"});
  // Puts the three common tags ahead of the event's own, so WIDGET_BUTTON comes out as ID, TOP,
  // HANDLER, SELECT. Code can therefore read those three from an event without knowing its kind.
  // Capturing head by reference is fine because the lambda is used only inside this function.
  const auto event = [&head](const char *name, std::vector<TagSpec> tags = {}) { define(name, head + tags); };
  event("WIDGET_BASE", all_of(L, {"X", "Y"}));
  event("WIDGET_BUTTON", {{"SELECT", L}});
  event("WIDGET_COMBOBOX", {{"INDEX", L}, {"STR", S}});
  event("WIDGET_DRAW", std::vector<TagSpec>{{"TYPE", I}} + all_of(L, {"X", "Y"}) +
                           all_of(JIX_TYP_BYTE, {"PRESS", "RELEASE"}) + all_of(L, {"CLICKS", "MODIFIERS"}) +
                           std::vector<TagSpec>{{"CH", JIX_TYP_BYTE}, {"KEY", L}});
  event("WIDGET_DROPLIST", {{"INDEX", L}});
  // Defined directly rather than through event, as are WIDGET_SYSTEM_COLORS and WIDGET_VERSION:
  // these are not events and must not get the ID, TOP and HANDLER tags.
  define("WIDGET_GEOMETRY", all_of(JIX_TYP_FLOAT, {"XOFFSET", "YOFFSET", "XSIZE", "YSIZE", "SCR_XSIZE", "SCR_YSIZE",
                                                   "DRAW_XSIZE", "DRAW_YSIZE", "MARGIN", "XPAD", "YPAD", "SPACE"}));
  event("WIDGET_KBRD_FOCUS", {{"ENTER", I}});
  event("WIDGET_CONTEXT", all_of(L, {"X", "Y", "ROW", "COL"}));
  event("WIDGET_DROP", {{"DRAG_ID", L}, {"POSITION", I}, {"X", L}, {"Y", L}, {"MODIFIERS", I}});
  // With no tags of its own, this event consists of just the three common ones; WIDGET_NOEVENT and
  // WIDGET_TIMER are made the same way.
  event("WIDGET_KILL_REQUEST");
  event("WIDGET_LIST", all_of(L, {"INDEX", "CLICKS"}));
  event("WIDGET_NOEVENT");
  event("WIDGET_SLIDER", {{"VALUE", L}, {"DRAG", I}});
  event("WIDGET_STUB", {{"VALUE", L}});
  // Each colour is three ints here, unlike the three bytes of a !COLOR tag, so the two cannot be
  // copied into each other byte for byte.
  define("WIDGET_SYSTEM_COLORS", all_of(I,
                                        {"DARK_SHADOW_3D",
                                         "FACE_3D",
                                         "LIGHT_EDGE_3D",
                                         "LIGHT_3D",
                                         "SHADOW_3D",
                                         "ACTIVE_BORDER",
                                         "ACTIVE_CAPTION",
                                         "APP_WORKSPACE",
                                         "DESKTOP",
                                         "BUTTON_TEXT",
                                         "CAPTION_TEXT",
                                         "GRAY_TEXT",
                                         "HIGHLIGHT",
                                         "HIGHLIGHT_TEXT",
                                         "INACTIVE_BORDER",
                                         "INACTIVE_CAPTION",
                                         "INACTIVE_CAPTION_TEXT",
                                         "TOOLTIP_BK",
                                         "TOOLTIP_TEXT",
                                         "MENU",
                                         "MENU_TEXT",
                                         "SCROLLBAR",
                                         "WINDOW_BK",
                                         "WINDOW_FRAME",
                                         "WINDOW_TEXT"},
                                        kDim3));
  // Shared by three table events, which differ only in structure name and each have eight tags. In
  // the WIDGET_TABLE_ events TYPE comes straight after the common tags, so it can be read before
  // the exact kind is known.
  const std::vector<TagSpec> cell_sel = std::vector<TagSpec>{{"TYPE", I}} +
                                        all_of(L, {"SEL_LEFT", "SEL_TOP", "SEL_RIGHT", "SEL_BOTTOM"});
  for (const char *name : {"WIDGET_TABLE_CELL_SEL", "WIDGET_TABLE_CELL_DESEL", "WIDGET_TABLE_PASTE"})
    event(name, cell_sel);
  event("WIDGET_TABLE_CH", {{"TYPE", I}, {"OFFSET", L}, {"CH", JIX_TYP_BYTE}, {"X", L}, {"Y", L}});
  event("WIDGET_TABLE_COL_WIDTH", {{"TYPE", I}, {"COL", L}, {"WIDTH", L}});
  event("WIDGET_TABLE_DEL", std::vector<TagSpec>{{"TYPE", I}} + all_of(L, {"OFFSET", "LENGTH", "X", "Y"}));
  event("WIDGET_TABLE_INVALID_ENTRY", {{"TYPE", I}, {"STR", S}, {"X", L}, {"Y", L}});
  event("WIDGET_TABLE_ROW_HEIGHT", {{"TYPE", I}, {"ROW", L}, {"HEIGHT", L}});
  event("WIDGET_TABLE_STR", {{"TYPE", I}, {"OFFSET", L}, {"STR", S}, {"X", L}, {"Y", L}});
  event("WIDGET_TABLE_TEXT_SEL", std::vector<TagSpec>{{"TYPE", I}} + all_of(L, {"OFFSET", "LENGTH", "X", "Y"}));
  // The four WIDGET_TEXT_ events agree in their first five tags, ID, TOP, HANDLER, TYPE and
  // OFFSET, and differ only after that. A new text event should keep this beginning.
  event("WIDGET_TEXT_CH", {{"TYPE", I}, {"OFFSET", L}, {"CH", JIX_TYP_BYTE}});
  event("WIDGET_TEXT_DEL", {{"TYPE", I}, {"OFFSET", L}, {"LENGTH", L}});
  // Has the same layout as WIDGET_TEXT_DEL, so the tags present cannot tell the two apart; the
  // structure name or the value of TYPE has to.
  event("WIDGET_TEXT_SEL", {{"TYPE", I}, {"OFFSET", L}, {"LENGTH", L}});
  event("WIDGET_TEXT_STR", {{"TYPE", I}, {"OFFSET", L}, {"STR", S}});
  event("WIDGET_TLB_ICONIFY", {{"ICONIFIED", I}});
  event("WIDGET_TLB_MOVE", all_of(L, {"X", "Y"}));
  event("WIDGET_TIMER");
  event("WIDGET_TRACKING", {{"ENTER", I}});
  define("WIDGET_VERSION", all_of(S, {"STYLE", "TOOLKIT", "RELEASE"}));
  event("WIDGET_TAB", {{"TAB", L}});
  event("WIDGET_TREE_SEL", {{"TYPE", I}, {"CLICKS", L}});
  event("WIDGET_TREE_EXPAND", {{"TYPE", I}, {"EXPAND", L}});
  event("WIDGET_TREE_CHECKED", {{"TYPE", I}, {"STATE", L}});
  event("WIDGET_PROPSHEET_CHANGE",
        {{"TYPE", I}, {"COMPONENT", JIX_TYP_OBJREF}, {"IDENTIFIER", S}, {"PROPTYPE", L}, {"SET_DEFINED", I}});
  event("WIDGET_PROPSHEET_SELECT",
        {{"TYPE", I}, {"COMPONENT", JIX_TYP_OBJREF}, {"IDENTIFIER", S}, {"NSELECTED", I}});
}

// The structures that describe one preference of each value type: the
// common tags, then the minimum of a bounded type or the values of an
// enumerated one with their aliases (as many alias columns as the type's
// value with the most).
void preference_type_structs() {
  // A deque because adding at its end leaves existing elements where they are. A vector could move
  // them when it grows and leave earlier definitions with dangling dimension pointers. It is
  // static so that the arrays also outlive this function.
  static std::deque<std::array<JIX_MEMINT, 3>> dims;  // the definitions keep pointers to them
  for (const PrefType *t : pref_types()) {
    // These twelve tags open every preference structure, so they can be read alike for all value
    // types. The branch below then adds one tag or four.
    std::vector<TagSpec> tags =
        all_of(JIX_TYP_STRING, {"NAME", "DESCRIPTION", "CURRENT_SOURCE", "COMMIT_SEEN"}) +
        all_of(JIX_TYP_BYTE, {"READONLY", "HAS_MIN", "HAS_MAX", "HAS_DISCRETE_VALUES", "HAS_PENDING"}) +
        all_of(JIX_TYP_LONG, {"VALUE_EFFECTIVE", "VALUE_DEFAULT", "VALUE_PENDING"});
    // A type without listed values is treated as bounded and gets a single VALUE_MIN. This also
    // keeps a zero extent out of the arrays below.
    if (t->n_values == 0) {
      tags.push_back({"VALUE_MIN", JIX_TYP_LONG});
    } else {
      // Starts at 1 rather than 0 so that the alias table keeps a valid extent even when no value
      // has an alias.
      int aliases = 1;
      for (int i = 0; i < t->n_values; ++i) aliases = std::max(aliases, t->values[i].n_alias);
      // The third element is padding, as a leading 1 means that only one extent is read. For three
      // values with 1, 2 and 0 aliases, this array is {1, 3} and the next is {2, 2, 3}: two alias
      // columns for each of three values, six strings in all. NUM_ALIAS tells how many of a
      // value's columns are in use.
      JIX_MEMINT *values = dims.emplace_back(std::array<JIX_MEMINT, 3>{1, t->n_values, 0}).data();
      JIX_MEMINT *table = dims.emplace_back(std::array<JIX_MEMINT, 3>{2, aliases, t->n_values}).data();
      tags = tags + std::vector<TagSpec>{{"NUM_VALUES", JIX_TYP_LONG},
                                         {"VALUES", JIX_TYP_LONG, values},
                                         {"NUM_ALIAS", JIX_TYP_LONG, values},
                                         {"ALIAS_VALUES", JIX_TYP_STRING, table}};
    }
    define(t->name, tags);
  }
}

}  // namespace

// Must run before the accessors or anything that relies on these structures by name. Later calls
// return at once. There is no lock, so the first call has to finish before other threads depend on
// its results.
void builtin_structs_init() {
  if (g_done) return;
  // Set before the work starts, so a nested call made while the definitions are being built
  // returns instead of defining everything again.
  g_done = true;
  Kept &k = g_kept;
  define("!COLOR", color_tags());
  define("!CONST", const_tags());
  define("!CPU", all_of(JIX_TYP_LONG, {"HW_VECTOR", "VECTOR_ENABLE", "HW_NCPU", "TPOOL_NTHREADS"}) +
                     all_of(JIX_TYP_LONG64, {"TPOOL_MIN_ELTS", "TPOOL_MAX_ELTS"}));
  k.contour_path = define("CONTOUR_PATH_STRUCTURE", contour_tags(JIX_TYP_FLOAT));
  k.contour_dbl_path = define("CONTOUR_DBL_PATH_STRUCTURE", contour_tags(JIX_TYP_DOUBLE));
  define("!ERROR_STATE", {{"NAME", JIX_TYP_STRING},
                          {"BLOCK", JIX_TYP_STRING},
                          {"CODE", JIX_TYP_LONG},
                          {"SYS_CODE", JIX_TYP_LONG, kDim2},
                          {"SYS_CODE_TYPE", JIX_TYP_STRING},
                          {"MSG", JIX_TYP_STRING},
                          {"SYS_MSG", JIX_TYP_STRING},
                          {"MSG_PREFIX", JIX_TYP_STRING}});
  k.file_info =
      define("FILE_INFO", std::vector<TagSpec>{{"NAME", JIX_TYP_STRING}} +
                              all_of(B, {"EXISTS", "READ", "WRITE", "EXECUTE", "REGULAR", "DIRECTORY",
                                         "BLOCK_SPECIAL", "CHARACTER_SPECIAL", "NAMED_PIPE", "SETUID", "SETGID",
                                         "SOCKET", "STICKY_BIT", "SYMLINK", "DANGLING_SYMLINK"}) +
                              std::vector<TagSpec>{{"MODE", JIX_TYP_LONG}} +
                              all_of(JIX_TYP_LONG64, {"ATIME", "CTIME", "MTIME", "SIZE"}));
  // Both tags are heap pointers, so an entry refers to its key and its value rather than
  // containing them.
  k.hashtable_entry = define("JIX_HASHTABLEENTRY", all_of(JIX_TYP_PTR, {"PKEY", "PVALUE"}));
  k.container_node =
      define("JIX_CONTAINER_NODE", {{"PNEXT", JIX_TYP_PTR}, {"OOBJ", JIX_TYP_OBJREF}, {"FLAGS", JIX_TYP_LONG}});
  k.fstat = define("FSTAT", fstat_tags(JIX_TYP_LONG));
  k.fstat64 = define("FSTAT64", fstat_tags(JIX_TYP_LONG64));
  // The base class of the built-in types below. The first and last tags carry the class name,
  // which keeps them distinct from the matching tags of JIX_CONTAINER when LIST inherits from
  // both.
  define("JIX_OBJECT",
         {{"JIX_OBJECT_TOP", JIX_TYP_LONG64}, {"__OBJ__", JIX_TYP_OBJREF}, {"JIX_OBJECT_BOTTOM", JIX_TYP_LONG64}},
         true);
  define("JIX_CONTAINER",
         {{"JIX_CONTAINER_TOP", JIX_TYP_LONG64},
          {"JIXCONTAINERVERSION", JIX_TYP_INT},
          {"PHEAD", JIX_TYP_PTR},
          {"PTAIL", JIX_TYP_PTR},
          {"NLIST", JIX_TYP_LONG},
          {"JIX_CONTAINER_BOTTOM", JIX_TYP_LONG64}},
         true);
  // Has to come after both parents. The container's six tags come first and the object's three
  // follow, nine in all, so swapping the parents would change every offset.
  define("LIST", {parent("JIX_CONTAINER"), parent("JIX_OBJECT")}, true);
  // Deduced as an initializer_list of const char *, whose underlying array lives as long as this
  // variable. Both memory structures can thus take the same names and differ only in the width of
  // the counters.
  const auto memory_names = {"CURRENT", "NUM_ALLOC", "NUM_FREE", "HIGHWATER"};
  k.memory = define("JIX_MEMORY", all_of(JIX_TYP_LONG, memory_names));
  k.memory64 = define("JIX_MEMORY64", all_of(JIX_TYP_LONG64, memory_names));
  k.savefile = define(
      "JIX_SAVEFILE",
      {{"JIX_SAVEFILE_FILENAME", JIX_TYP_STRING}, {"JIX_SAVEFILE_RELAXED_STRUCTURE_ASSIGNMENT", JIX_TYP_LONG}},
      true);
  k.savefile_contents =
      define("JIX_SAVEFILE_CONTENTS",
             all_of(JIX_TYP_STRING,
                    {"FILENAME", "DESCRIPTION", "FILETYPE", "USER", "HOST", "DATE", "ARCH", "OS", "RELEASE"}) +
                 all_of(JIX_TYP_LONG64, {"N_COMMON", "N_VAR", "N_SYSVAR", "N_PROCEDURE", "N_FUNCTION",
                                         "N_OBJECT_HEAPVAR", "N_POINTER_HEAPVAR", "N_STRUCTDEF"}));
  k.size = define("JIX_SIZE", size_tags(JIX_TYP_LONG));
  k.size64 = define("JIX_SIZE64", size_tags(JIX_TYP_LONG64));
  define("JIXSYSMONITORINFO",
         {{"JIXSYSMONITORINFO_TOP", JIX_TYP_LONG64},
          {"DISPLAY_NAME", JIX_TYP_STRING},
          {"_FLAGS", JIX_TYP_ULONG},
          {"_DISPLAY_NAMES", JIX_TYP_PTR},
          {"_NUMBER_OF_MONITORS", JIX_TYP_INT},
          {"_PRIMARY_MONITOR_INDEX", JIX_TYP_INT},
          {"_RECTANGLES", JIX_TYP_PTR},
          {"_RECTANGLESNOTB", JIX_TYP_PTR},
          {"_RESOLUTIONS", JIX_TYP_PTR},
          {"JIXSYSMONITORINFO_BOTTOM", JIX_TYP_LONG64}},
         true);
  k.traceback = define("JIX_TRACEBACK", std::vector<TagSpec>{{"ROUTINE", JIX_TYP_STRING},
                                                             {"FILENAME", JIX_TYP_STRING},
                                                             {"LINE", JIX_TYP_LONG},
                                                             {"LEVEL", JIX_TYP_LONG}} +
                                            all_of(B, {"IS_FUNCTION", "METHOD", "RESTORED", "SYSTEM"}));
  // The classes of the built-in types: each inherits one parent and adds nothing.
  static const char *const type_classes[][2] = {
      {"JIX_VARIABLE", "JIX_OBJECT"}, {"JIX_STRING", "JIX_VARIABLE"}, {"JIX_NUMBER", "JIX_VARIABLE"},
      {"JIX_INTEGER", "JIX_NUMBER"},  {"JIX_BYTE", "JIX_INTEGER"},    {"JIX_INT", "JIX_INTEGER"},
      {"JIX_LONG", "JIX_INTEGER"},    {"JIX_UINT", "JIX_INTEGER"},    {"JIX_ULONG", "JIX_INTEGER"},
      {"JIX_LONG64", "JIX_INTEGER"},  {"JIX_ULONG64", "JIX_INTEGER"}, {"JIX_FLOAT", "JIX_NUMBER"},
      {"JIX_DOUBLE", "JIX_NUMBER"},   {"JIX_COMPLEX", "JIX_NUMBER"},  {"JIX_DCOMPLEX", "JIX_NUMBER"},
      {"JIX_POINTER", "JIX_VARIABLE"}};
  // The rows are in dependency order: a parent is either JIX_OBJECT, defined above, or the first
  // name of an earlier row. JIX_BYTE, for example, reaches JIX_OBJECT through JIX_INTEGER,
  // JIX_NUMBER and JIX_VARIABLE, and ends up with just the three tags of JIX_OBJECT. A new row
  // must go below its parent's.
  for (const auto &row : type_classes) define(row[0], {parent(row[1])}, true);
  k.machar = define("MACHAR", machar_tags(JIX_TYP_FLOAT));
  k.dmachar = define("DMACHAR", machar_tags(JIX_TYP_DOUBLE));
  define("!MAKE_DLL", all_of(JIX_TYP_STRING, {"COMPILE_DIRECTORY", "COMPILER_NAME", "CC", "LD"}));
  define("!MOUSE", all_of(JIX_TYP_LONG, {"X", "Y", "BUTTON", "TIME"}));
  define("TIMER", {{"TIMER_TOP", JIX_TYP_LONG64}, {"IGNORE", JIX_TYP_LONG}, {"TIMER_BOTTOM", JIX_TYP_LONG64}}, true);
  define("CLIPBOARD", {parent("JIX_OBJECT")}, true);
  define("!VALUES",
         all_of(JIX_TYP_FLOAT, {"F_INFINITY", "F_NAN"}) + all_of(JIX_TYP_DOUBLE, {"D_INFINITY", "D_NAN"}));
  define("!VERSION", all_of(JIX_TYP_STRING, {"ARCH", "OS", "OS_FAMILY", "OS_NAME", "RELEASE", "BUILD_DATE"}) +
                         all_of(JIX_TYP_INT, {"MEMORY_BITS", "FILE_OFFSET_BITS"}));
  define("!WARN", all_of(B, {"OBS_ROUTINES", "OBS_SYSVARS", "PARENS"}));
  define("!MAGIC", all_of(JIX_TYP_LONG, {"EMBED", "WINDOW", "TYPE", "XSIZE", "YSIZE"}));
  widget_structs();
  preference_type_structs();
}

}  // namespace jix

extern "C" {

// Pastes NAME onto the function name, so the FSTAT row defines JIX_StructDefFSTAT, which returns
// g_kept.fstat. The lookup is a plain read that never triggers the initialisation.
#define JIX_BUILTIN_STRUCT_ACCESSOR(NAME, FIELD) \
  JIX_STRUCT_DEF *JIX_StructDef##NAME(void) { return jix::g_kept.FIELD; }
// A further accessor needs three things that agree: a field in Kept, an assignment to it in
// builtin_structs_init and a row here. Without the assignment the function still compiles but
// returns null.
JIX_BUILTIN_STRUCT_ACCESSOR(CONTOUR_PATH_STRUCTURE, contour_path)
JIX_BUILTIN_STRUCT_ACCESSOR(CONTOUR_DBL_PATH_STRUCTURE, contour_dbl_path)
JIX_BUILTIN_STRUCT_ACCESSOR(FILE_INFO, file_info)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_HASHTABLEENTRY, hashtable_entry)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_CONTAINER_NODE, container_node)
JIX_BUILTIN_STRUCT_ACCESSOR(FSTAT, fstat)
JIX_BUILTIN_STRUCT_ACCESSOR(FSTAT64, fstat64)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_MEMORY, memory)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_MEMORY64, memory64)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_SAVEFILE, savefile)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_SAVEFILE_CONTENTS, savefile_contents)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_SIZE, size)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_SIZE64, size64)
JIX_BUILTIN_STRUCT_ACCESSOR(JIX_TRACEBACK, traceback)
JIX_BUILTIN_STRUCT_ACCESSOR(MACHAR, machar)
JIX_BUILTIN_STRUCT_ACCESSOR(DMACHAR, dmachar)
#undef JIX_BUILTIN_STRUCT_ACCESSOR

}  // extern "C"
