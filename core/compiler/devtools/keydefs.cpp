// Key definitions (see keydefs.hpp).
#include "compiler/devtools/keydefs.hpp"

#include <strings.h>

#include <array>
#include <cstring>
#include <string>

#include "compiler/devtools/rline.hpp"
#include "compiler/interp/keywords.hpp"

namespace jix {
namespace {

// Keeps what each control and function key does, for the line reader to look up and for DEFINE_KEY
// and HELP to change and show. Constant rows give the shipped settings, and tables() copies them
// into one shared, writable set on first use. Control keys sit in an array indexed by character
// code. Function keys form a list, and a second list maps terminal escape sequences to them, so a
// typed sequence leads to a key and from there to its definition. Entries are appended and changed
// in place but not removed, which lets lookups remember their last hit.
constexpr int kUndefined = -1;
constexpr int kInsertString = -17;

// The action codes -1 .. -22 with HELP's names and DEFINE_KEY's keywords.
struct ActionRow {
  const char *name;
  const char *keyword;  // null: no keyword selects it
};
// The order is the code: row i describes action -(i + 1), so new rows may only go at the end, and
// the numbers in define_key's keyword table must agree.
constexpr ActionRow kActions[] = {
    {"<Undefined>", nullptr},
    {"<EOF If Line Empty, Line Term. Otherwise>", "END_OF_FILE"},
    {"<Redraw>", "REDRAW"},
    {"<Delete Character>", "DELETE_CHARACTER"},
    {"<Delete To Start Of Line>", "DELETE_LINE"},
    {"<Delete Word>", "DELETE_WORD"},
    {"<Cursor Left>", "BACK_CHARACTER"},
    {"<Cursor Right>", "FORWARD_CHARACTER"},
    {"<Start Of Line>", "START_OF_LINE"},
    {"<End Of Line>", "END_OF_LINE"},
    {"<Insert/Overstrike Toggle>", "INSERT_OVERSTRIKE_TOGGLE"},
    {"<Previous Line>", "PREVIOUS_LINE"},
    {"<Next Line>", "NEXT_LINE"},
    {"<Line Terminator>", "ENTER_LINE"},
    {"<Forward Word>", "FORWARD_WORD"},
    {"<Back Word>", "BACK_WORD"},
    {"<Insert String>", nullptr},
    {"<If Line Empty, Find Last Cmd Matching Text>", "MATCH_PREVIOUS"},
    {"<Process Escape Sequence>", nullptr},
    {"<Delete Current Character>", "DELETE_CURRENT"},
    {"<Recall Line By Number>", "RECALL"},
    {"<Delete to end-of-line>", "DELETE_EOL"},
};
constexpr int kNActions = static_cast<int>(sizeof kActions / sizeof kActions[0]);

// A control key as shipped; text matters only for the insert-string action.
struct ControlRow {
  const char *name;
  int action;
  const char *text;
};
// The position is the character code, so BELL is row 7 and ESC row 27. BELL and TAB insert their
// own character.
constexpr ControlRow kControl[32] = {
    {"^@", -1, ""},  {"^A", -9, ""},      {"^B", -16, ""}, {"^C", -1, ""},     {"^D", -2, ""},  {"^E", -10, ""},
    {"^F", -15, ""}, {"BELL", -17, "\a"}, {"BS", -4, ""},  {"TAB", -17, "\t"}, {"LF", -14, ""}, {"^K", -22, ""},
    {"FF", -1, ""},  {"CR", -14, ""},     {"^N", -12, ""}, {"^O", -1, ""},     {"^P", -1, ""},  {"^Q", -1, ""},
    {"^R", -3, ""},  {"^S", -1, ""},      {"^T", -1, ""},  {"^U", -5, ""},     {"^V", -1, ""},  {"^W", -6, ""},
    {"^X", -20, ""}, {"^Y", -1, ""},      {"^Z", -1, ""},  {"ESC", -19, ""},   {"FS", -1, ""},  {"GS", -1, ""},
    {"RS", -1, ""},  {"US", -1, ""},
};

struct FunctionRow {
  const char *name;
  int action;
};
// This is also the order in which HELP lists the keys, because they are appended one by one.
constexpr FunctionRow kFunction[] = {
    {"LEFT", -7}, {"RIGHT", -8}, {"UP", -12},    {"DOWN", -13},    {"F1", -1},   {"F2", -1},
    {"F3", -1},   {"F4", -1},    {"F5", -1},     {"F6", -1},       {"F7", -1},   {"F8", -1},
    {"F9", -1},   {"F10", -1},   {"F11", -1},    {"F12", -1},      {"HELP", -1}, {"INSERT", -11},
    {"HOME", -1}, {"END", -1},   {"PAGEUP", -1}, {"PAGEDOWN", -1},
};

struct EscapeRow {
  const char *tail;  // the sequence after the escape character
  const char *key;
};
// Terminals differ in what they send, so one key may have several sequences: both [D and OD mean
// LEFT. Each key name must be spelled exactly as in kFunction, or the sequence is linked to no
// key.
constexpr EscapeRow kEscape[] = {
    {"[D", "LEFT"},      {"[C", "RIGHT"},   {"[A", "UP"},        {"[B", "DOWN"},    {"OD", "LEFT"},
    {"OC", "RIGHT"},     {"OA", "UP"},      {"OB", "DOWN"},      {"i", "INSERT"},   {"I", "INSERT"},
    {"[11~", "F1"},      {"[12~", "F2"},    {"[13~", "F3"},      {"[14~", "F4"},    {"[15~", "F5"},
    {"[17~", "F6"},      {"[18~", "F7"},    {"[19~", "F8"},      {"[20~", "F9"},    {"[21~", "F10"},
    {"[23~", "F11"},     {"[24~", "F12"},   {"[001q", "F1"},     {"[002q", "F2"},   {"[003q", "F3"},
    {"[005q", "F5"},     {"[006q", "F6"},   {"[007q", "F7"},     {"[008q", "F8"},   {"[009q", "F9"},
    {"[010q", "F10"},    {"[011q", "F11"},  {"[012q", "F12"},    {"OP", "F1"},      {"OQ", "F2"},
    {"OR", "F3"},        {"OS", "F4"},      {"[28~", "HELP"},    {"[2~", "INSERT"}, {"[1~", "HOME"},
    {"[4~", "END"},      {"[5~", "PAGEUP"}, {"[6~", "PAGEDOWN"}, {"[H", "HOME"},    {"[F", "END"},
    {"[139q", "INSERT"},
};

// A function key of the list.
struct FunctionKey {
  JIX_KEYDEF def;
  // Nodes come from permanent memory and are not moved, so pointers to them, and to the
  // definitions inside, stay valid.
  FunctionKey *next;
};
// An escape sequence mapped to a function key.
struct EscapeSeq {
  // The whole sequence, escape character included.
  JIX_STRING seq;
  // Can be pointed at another key later by DEFINE_KEY with ESCAPE.
  FunctionKey *key;
  EscapeSeq *next;
};

struct Tables {
  std::array<JIX_KEYDEF, 32> control{};
  FunctionKey *keys = nullptr;
  EscapeSeq *escapes = nullptr;
  // The last successful lookup of each sort, tried first because the same key is often asked for
  // repeatedly.
  FunctionKey *last_by_name = nullptr;
  EscapeSeq *last_by_escape = nullptr;
};

// For text that lives as long as the tables, such as literals.
void set_static(JIX_STRING &s, const char *text) { JIX_StrStoreStatic(&s, 0, text, -1); }

// The comparison respects case, so callers pass upper-case names; the length test skips entries
// without a name pointer.
FunctionKey *find_key_exact(Tables &t, const char *name) {
  for (FunctionKey *k = t.keys; k; k = k->next)
    if (k->def.name.slen && std::strcmp(k->def.name.s, name) == 0) return k;
  return nullptr;
}

// Adds a key at the end of the list without looking for a duplicate, so callers search first. copy
// must be true when the name is in a buffer that will go away, as in define_key.
FunctionKey *append_key(Tables &t, const char *name, int action, bool copy) {
  auto *k =
      static_cast<FunctionKey *>(JIX_MemAllocPerm(sizeof(FunctionKey), "function key definition", MSG_LONGJMP));
  *k = FunctionKey{JIX_KEYDEF{0, action, {}, {}}, nullptr};
  if (copy)
    JIX_StrStore(&k->def.name, name);
  else
    set_static(k->def.name, name);
  // Walking the links themselves, not the nodes, makes an empty list need no special case.
  FunctionKey **end = &t.keys;
  while (*end) end = &(*end)->next;
  *end = k;
  return k;
}

// Same scheme as append_key. Lookup stops at the first match, so a second entry for an existing
// sequence would have no effect.
EscapeSeq *append_escape(Tables &t, const char *seq, FunctionKey *key, bool copy) {
  auto *e = static_cast<EscapeSeq *>(
      JIX_MemAllocPerm(sizeof(EscapeSeq), "function key escape sequence definition", MSG_LONGJMP));
  *e = EscapeSeq{{}, key, nullptr};
  if (copy)
    JIX_StrStore(&e->seq, seq);
  else
    set_static(e->seq, seq);
  EscapeSeq **end = &t.escapes;
  while (*end) end = &(*end)->next;
  *end = e;
  return e;
}

// The tables as shipped, made on first use.
Tables &tables() {
  // The initializer of a local static runs once, so later calls return the same tables with all
  // changes made since.
  static Tables *t = [] {
    static Tables made;
    for (int i = 0; i < 32; i++) {
      made.control[i].action = kControl[i].action;
      set_static(made.control[i].name, kControl[i].name);
      set_static(made.control[i].text, kControl[i].text);
    }
    // Keys must exist before the sequences below, which find their key by name.
    for (const auto &row : kFunction) append_key(made, row.name, row.action, false);
    // Static because the entries keep pointers to this text without copying it; the array has a
    // fixed size, so the strings do not move either.
    static std::array<std::string, sizeof kEscape / sizeof kEscape[0]> texts;
    for (size_t i = 0; i < texts.size(); i++) {
      texts[i] = std::string("\033") + kEscape[i].tail;
      append_escape(made, texts[i].c_str(), find_key_exact(made, kEscape[i].key), false);
    }
    return &made;
  }();
  return *t;
}

// The definition text as HELP shows it.
void print_text(const JIX_STRING &text) {
  for (JIX_MEMINT i = 0; i < text.slen; i++) {
    auto c = static_cast<unsigned char>(text.s[i]);
    // Control characters and DEL print as three octal digits, so the sequence for UP shows as
    // \033[A and a tab as \011. Bytes above 127 go out unchanged.
    if (c < 32 || c == 127)
      JIX_ToutPrintf(0, "\\%03o", c);
    else
      JIX_ToutPrintf(0, "%c", c);
  }
}

// One HELP line, or two in a full listing of a function key. Control keys pass a null key, since
// no escape sequence leads to them.
void print_entry(const JIX_KEYDEF &k, FunctionKey *key, bool full) {
  if (k.action == kUndefined && !full) return;
  JIX_ToutPrintf(0, "    %-27s ", k.name.slen ? k.name.s : "");
  if (k.action == kInsertString) {
    print_text(k.text);
    // These marks are shown only for inserted text, the one action whose line prints the text and
    // not an action name.
    if (k.flags & JIX_KEYDEF_F_NOECHO) JIX_ToutPrintf(0, "  <Noecho>");
    if (k.flags & JIX_KEYDEF_F_TERMINATE) JIX_ToutPrintf(0, "  <Terminate>");
  } else {
    const char *name = keydef_action_name(k.action);
    JIX_ToutPrintf(0, "%s", name ? name : "");
  }
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "%s", "");
  if (!full || !key) return;
  JIX_ToutPrintf(0, "        Escape: ");
  bool first = true;
  for (EscapeSeq *e = tables().escapes; e; e = e->next) {
    // Sequences are stored apart from keys, so the whole list is scanned for those that point
    // here.
    if (e->key != key) continue;
    if (!first) JIX_ToutPrintf(0, "  ");
    print_text(e->seq);
    first = false;
  }
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "%s", "");
}

}  // namespace

const char *keydef_action_name(int action) {
  // Code -7 gives index 6, <Cursor Left>. Code 0 gives -1 and code -23 gives 22, both outside the
  // table, so the result is null.
  int i = -action - 1;
  return i >= 0 && i < kNActions ? kActions[i].name : nullptr;
}

// Finds or creates the definition the name refers to, then overwrites its flags and action. All
// checks that can reject the call come before any change to an existing definition.
void define_key(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int action;  // the action keyword given, as -code; 0 none
    int control;
    int escape_given;
    JIX_STRING escape;
    int noecho;
    int terminate;
  } kw{};
  // Action keywords are sorted by name; each stores its code's magnitude.
  static const JIX_KW_ITEM kw_pars[] = {
      {"BACK_CHARACTER", JIX_TYP_LONG, 1, JIX_KW_VALUE | 7, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"BACK_WORD", JIX_TYP_LONG, 1, JIX_KW_VALUE | 16, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"CONTROL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, control)},
      {"DELETE_CHARACTER", JIX_TYP_LONG, 1, JIX_KW_VALUE | 4, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"DELETE_CURRENT", JIX_TYP_LONG, 1, JIX_KW_VALUE | 20, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"DELETE_EOL", JIX_TYP_LONG, 1, JIX_KW_VALUE | 22, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"DELETE_LINE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 5, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"DELETE_WORD", JIX_TYP_LONG, 1, JIX_KW_VALUE | 6, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"END_OF_FILE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 2, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"END_OF_LINE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 10, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"ENTER_LINE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 14, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"ESCAPE", JIX_TYP_STRING, 1, 0, JIX_KW_OFFSET(Kw, escape_given), JIX_KW_OFFSET(Kw, escape)},
      {"FORWARD_CHARACTER", JIX_TYP_LONG, 1, JIX_KW_VALUE | 8, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"FORWARD_WORD", JIX_TYP_LONG, 1, JIX_KW_VALUE | 15, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"INSERT_OVERSTRIKE_TOGGLE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 11, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"MATCH_PREVIOUS", JIX_TYP_LONG, 1, JIX_KW_VALUE | 18, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"NEXT_LINE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 13, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"NOECHO", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, noecho)},
      {"PREVIOUS_LINE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 12, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"RECALL", JIX_TYP_LONG, 1, JIX_KW_VALUE | 21, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"REDRAW", JIX_TYP_LONG, 1, JIX_KW_VALUE | 3, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"START_OF_LINE", JIX_TYP_LONG, 1, JIX_KW_VALUE | 9, nullptr, JIX_KW_OFFSET(Kw, action)},
      {"TERMINATE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, terminate)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  JIX_VPTR plain[2] = {};
  JIX_RlineSetStdinOptions(2);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kw_pars, plain, 1, &kw);
  // Released on leaving the function and not earlier, because kw.escape is still read below.
  KwFree free_kw{kw._jix_kw_free};
  // A control key is found by its character code, so a sequence has no meaning for it.
  if (kw.control && kw.escape_given) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  if (n < 1) return;
  std::string name = JIX_VarGetString(plain[0]);
  if (name.empty()) JIX_Message(JIX_M_NULLSTR, MSG_LONGJMP, JIX_VarName(plain[0]));
  // Stored names are upper case and compared exactly, so the argument is folded first.
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char *value = n > 1 ? JIX_VarGetString(plain[1]) : nullptr;

  Tables &t = tables();
  JIX_KEYDEF *def = nullptr;
  if (kw.control) {
    // Only codes 1 to 26 can be redefined, which keeps ESC and its sequence processing out of
    // reach. Names must match the table: code 7 is BELL, and ^G is refused.
    for (int i = 1; i <= 26 && !def; i++)
      if (name == t.control[i].name.s) def = &t.control[i];
    if (!def) JIX_Message(JIX_M_SETKEY_BADKEY, MSG_LONGJMP, name.c_str());
  } else {
    FunctionKey *key = find_key_exact(t, name.c_str());
    // An unknown function key name is not an error but a new key, which can then be tied to a
    // sequence with ESCAPE.
    if (!key) key = append_key(t, name.c_str(), kUndefined, true);
    def = &key->def;
    if (kw.escape_given) {
      std::string seq(kw.escape.slen ? kw.escape.s : "", static_cast<size_t>(kw.escape.slen));
      EscapeSeq *e = t.escapes;
      // Lengths are compared first, so memcmp never reads past the shorter string. A sequence
      // already known is moved to this key in place of a second entry.
      while (e && !(e->seq.slen == kw.escape.slen && std::memcmp(e->seq.s, seq.data(), seq.size()) == 0))
        e = e->next;
      if (!e) e = append_escape(t, seq.c_str(), key, true);
      e->key = key;
    }
  }
  // Both flags are set afresh on each call, so a NOECHO given earlier is gone unless it is given
  // again.
  def->flags = (kw.noecho ? JIX_KEYDEF_F_NOECHO : 0u) | (kw.terminate ? JIX_KEYDEF_F_TERMINATE : 0u);
  // An action keyword wins over a text value, and a text value alone means insert it. DELETE_EOL
  // arrives as 22 and becomes -22. A name with neither makes the key undefined.
  def->action = kw.action ? -kw.action : value ? kInsertString : kUndefined;
  // Without a value the old text stays in the definition, unused as long as the action is not
  // insert-string.
  if (value) JIX_StrStoreErrstate(&def->text, 1, value, nullptr, MSG_LONGJMP, nullptr);
}

}  // namespace jix

extern "C" {

// The index is the control character's code. The result points into the live table, so changes by
// DEFINE_KEY show through it.
JIX_KEYDEF *JIX_KeyDefByIndex(int index) {
  return index >= 0 && index < 32 ? &jix::tables().control[static_cast<size_t>(index)] : nullptr;
}

JIX_KEYDEF *JIX_KeyDefByName(const char *name) {
  if (!name) return nullptr;
  jix::Tables &t = jix::tables();
  if (t.last_by_name && strcasecmp(t.last_by_name->def.name.s, name) == 0) return &t.last_by_name->def;
  jix::FunctionKey *k = jix::find_key_exact(t, name);
  if (!k) return nullptr;
  t.last_by_name = k;
  return &k->def;
}

JIX_KEYDEF *JIX_KeyDefByEscape(const char *sequence) {
  if (!sequence) return nullptr;
  jix::Tables &t = jix::tables();
  // Accepts null so the empty cache needs no separate test.
  auto same = [&](const jix::EscapeSeq *e) { return e && e->seq.slen && std::strcmp(e->seq.s, sequence) == 0; };
  // The key is read from the cached entry each time, so a sequence since moved to another key
  // gives the new one.
  if (same(t.last_by_escape)) return t.last_by_escape->key ? &t.last_by_escape->key->def : nullptr;
  for (jix::EscapeSeq *e = t.escapes; e; e = e->next)
    if (same(e)) {
      t.last_by_escape = e;
      return e->key ? &e->key->def : nullptr;
    }
  return nullptr;
}

// With names, lists just those function keys in full, ignoring full. Otherwise lists the definable
// control keys and then the function keys, leaving out undefined ones unless full is set.
void JIX_KeyDefsList(JIX_STRING *names, int count, int full) {
  jix::Tables &t = jix::tables();
  if (names && count > 0) {
    for (int i = 0; i < count; i++) {
      const char *name = names[i].slen ? names[i].s : "";
      jix::FunctionKey *k = t.keys;
      while (k && strcasecmp(k->def.name.s, name) != 0) k = k->next;
      // The names are handled in turn, so entries before an unknown one have already been printed
      // when the error is raised. Control key names are unknown here, as only the function key
      // list is searched.
      if (!k) JIX_Message(JIX_M_SETKEY_BADKEY, MSG_LONGJMP, name);
      jix::print_entry(k->def, k, true);
    }
    return;
  }
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "Control keys:");
  for (int i = 1; i <= 26; i++) jix::print_entry(t.control[static_cast<size_t>(i)], nullptr, full != 0);
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST, "Function keys:");
  for (jix::FunctionKey *k = t.keys; k; k = k->next) jix::print_entry(k->def, k, full != 0);
}

}  // extern "C"
