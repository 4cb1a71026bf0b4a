/*
 * Holds the preferences in one table, where every record has a slot for each source and the index
 * of the source in effect. JIX_PrefRegisterAll fills the table with defaults from the list header;
 * JIX_PrefInit then reads the files, the environment and the command-line settings into their
 * slots. A new value goes through pref_set, which parses it, stores it and lets the highest filled
 * slot win. The JIX_PrefValue functions, made by macros at the end, read the slot in effect and
 * start JIX_PrefInit on first use. Commit callbacks tell other parts when a value in effect has
 * changed.
 */
#include "host/prefs.hpp"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "host/os.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// ---- Value types --------------------------------------------------------

const char *const kTrue[] = {"True", "Yes", "On"};
const char *const kFalse[] = {"False", "No", "Off"};
// Each entry gives the number, the count of its names and the names. The first name is the one
// pref_value_text shows, so a true boolean prints as "True" even when it was set with "on".
const PrefEnumValue kBooleanValues[] = {{1, 3, kTrue}, {0, 3, kFalse}};

const char *const kColorNames[] = {"White",    "LightGray", "Black",    "Red",       "DarkRed", "Blue",
                                   "DarkBlue", "Cyan",      "DarkCyan", "DarkGreen", "Yellow",  "LightBrown"};
// The number and the offset into kColorNames run in step: 3 is "Red". A name put in the middle of
// the list would shift the names of the numbers after it.
const PrefEnumValue kColorValues[] = {{0, 1, kColorNames + 0}, {1, 1, kColorNames + 1},   {2, 1, kColorNames + 2},
                                      {3, 1, kColorNames + 3}, {4, 1, kColorNames + 4},   {5, 1, kColorNames + 5},
                                      {6, 1, kColorNames + 6}, {7, 1, kColorNames + 7},   {8, 1, kColorNames + 8},
                                      {9, 1, kColorNames + 9}, {10, 1, kColorNames + 10}, {11, 1, kColorNames + 11}};

const char *const kCompileNames[] = {"AskToSave", "AutoSave", "CompileFromMemory"};
const PrefEnumValue kCompileValues[] = {
    {0, 1, kCompileNames + 0}, {1, 1, kCompileNames + 1}, {2, 1, kCompileNames + 2}};

const char *const kExceptNever[] = {"Never", "No"};
const char *const kExceptHalt[] = {"OnInterpreterHalt", "Halt"};
const char *const kExceptStmt[] = {"AfterStmt", "Stmt"};
const PrefEnumValue kExceptValues[] = {{0, 2, kExceptNever}, {1, 2, kExceptHalt}, {2, 2, kExceptStmt}};

const char *const kRendererNames[] = {"Hardware", "Software"};
const PrefEnumValue kRendererValues[] = {{0, 1, kRendererNames + 0}, {1, 1, kRendererNames + 1}};

const char *const kRetainNone[] = {"None"};
const char *const kRetainServer[] = {"Server", "System"};
const char *const kRetainPixmap[] = {"JIXPixmap"};
const PrefEnumValue kRetainValues[] = {{0, 1, kRetainNone}, {1, 2, kRetainServer}, {2, 1, kRetainPixmap}};

const char *const kWinrtNames[] = {"Runtime", "EmbeddedRuntime", "VirtualMachine"};
const PrefEnumValue kWinrtValues[] = {{0, 1, kWinrtNames + 0}, {1, 1, kWinrtNames + 1}, {2, 1, kWinrtNames + 2}};

const char *const kLayoutNames[] = {"Tile", "Cascade"};
const PrefEnumValue kLayoutValues[] = {{0, 1, kLayoutNames + 0}, {1, 1, kLayoutNames + 1}};

// The count comes from the array itself, so it follows the table when a value is added. No limits
// are set, since parse_int admits just the listed numbers.
template <std::size_t N> constexpr PrefType enum_type(const char *name, const PrefEnumValue (&values)[N]) {
  return PrefType{name, 0, 0, 0, static_cast<int>(N), values};
}

const PrefType kBOOLEAN = enum_type("JIX_PREF_BOOLEAN", kBooleanValues);
const PrefType kEDIT_COLORS = enum_type("JIX_PREF_EDIT_COLORS", kColorValues);
const PrefType kEDIT_COMPILE_OPTION = enum_type("JIX_PREF_EDIT_COMPILE_OPTION", kCompileValues);
const PrefType kEXCEPT = enum_type("JIX_PREF_EXCEPT", kExceptValues);
// This type has a lower limit and no upper one; above, the 32-bit range checked in parse_int is
// the bound.
const PrefType kGE0INT{"JIX_PREF_GE0INT", kPrefHasMin, 0, 0, 0, nullptr};
const PrefType kGR_RENDERER = enum_type("JIX_PREF_GR_RENDERER", kRendererValues);
const PrefType kGR_RETAIN = enum_type("JIX_PREF_GR_RETAIN", kRetainValues);
const PrefType kPOSINT{"JIX_PREF_POSINT", kPrefHasMin, 1, 0, 0, nullptr};
const PrefType kWINRT_TYPE = enum_type("JIX_PREF_WINRT_TYPE", kWinrtValues);
const PrefType kWIN_GR_LAYOUT = enum_type("JIX_PREF_WIN_GR_LAYOUT", kLayoutValues);

// ---- The preferences ----------------------------------------------------

enum PrefIndex : int {
// The list header is included several times with different meanings of PREF_INT and PREF_TEXT.
// Here each entry becomes an index, in the same order in which JIX_PrefRegisterAll fills the
// table, so k_ names and table positions agree.
#define PREF_INT(N, T, D, CB, EXP) k_##N,
#define PREF_TEXT(N, D, CB, EXP, DEF) k_##N,
#include "host/prefs_list.hpp"
#undef PREF_INT
#undef PREF_TEXT
  // Standing after the last entry, it equals the number of preferences and sizes the table.
  kPrefCount
};

// Slot 0 is the default and is marked as set from the start, so there is a value to fall back on.
// The other slots, the source in effect and the callback start out zero.
JIX_PREF make_int(const char *name, const PrefType *type, JIX_LONG def) {
  JIX_PREF p{};
  p.name = name;
  p.kind = PrefKind::Integer;
  p.type = type;
  p.set[0] = true;
  p.ivalue[0] = def;
  return p;
}

JIX_PREF make_text(const char *name, const char *def) {
  JIX_PREF p{};
  p.name = name;
  p.kind = PrefKind::Text;
  p.set[0] = true;
  p.text[0] = def;
  return p;
}

// In name order, so a lookup is a bisection. Filled by JIX_PrefRegisterAll.
JIX_PREF g_prefs[kPrefCount];
// Registered means that the table holds its names and defaults; g_initialised below means that the
// other sources have been read as well.
bool g_registered = false;

void ensure_registered() {
  if (!g_registered) JIX_PrefRegisterAll();
}

bool g_initialised = false;
// Kept in the order given, because JIX_PrefInit clears the slots and has to apply these settings
// again on every run.
std::vector<std::pair<std::string, std::string>> g_cmdline;
std::string g_cmdline_file;

// The position is the source number and also its rank, so these names must keep the order of the
// constants below. A value from the environment, 4, outranks one from the user file, 2.
const char *const kSourceNames[kPrefSources] = {"Default",        "Distribution file", "User file",
                                                "Alternate file", "Environment",       "Command line"};
constexpr int kSrcDistribution = 1, kSrcUser = 2, kSrcAltFile = 3, kSrcEnvironment = 4, kSrcCmdLine = 5;

void ensure_initialised() {
  if (!g_initialised) JIX_PrefInit();
}

// Reading a value goes through here, so the first read loads the sources.
JIX_PREF &at(PrefIndex i) {
  ensure_initialised();
  return g_prefs[i];
}

// The record of a preference, its values as they are (no sources read).
JIX_PREF &record(PrefIndex i) {
  ensure_registered();
  return g_prefs[i];
}

JIX_LONG int_value(PrefIndex i) { return at(i).ivalue[at(i).current]; }
// The pointer leads into the record's own string; it stays good until that slot is written or
// cleared again.
const char *text_value(PrefIndex i) { return at(i).text[at(i).current].c_str(); }

std::string trim(const std::string &s) {
  // The carriage return is in the set so that lines ending in CR LF read like the others.
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// text as a value of an integer preference: a decimal number or an alias.
// 0 when read, else the message code that refuses it.
int parse_int(const JIX_PREF &pref, const std::string &text, JIX_LONG &out) {
  const PrefType &t = *pref.type;
  if (text.empty()) return JIX_M_PREF_NOVALUE;
  // Names are tried before numbers and without regard to case, so "ON" is 1 for a boolean.
  for (int v = 0; v < t.n_values; ++v)
    for (int a = 0; a < t.values[v].n_alias; ++a)
      if (strcasecmp(text.c_str(), t.values[v].aliases[a]) == 0) {
        out = t.values[v].value;
        return 0;
      }
  // strtoll sets errno on overflow but does not clear it, so an old ERANGE would otherwise refuse
  // a good number.
  errno = 0;
  char *end = nullptr;
  long long n = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be the number: "12x" stops at the x and is refused.
  if (*end != '\0' || end == text.c_str()) return JIX_M_PREF_BADVALUE;
  // strtoll reads 64 bits, while the value must fit in 32: 3000000000 parses without an error and
  // is refused by the comparison.
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return JIX_M_PREF_BADRANGE;
  if (t.n_values > 0) {
    // For a type with listed values a number must be one of them, so 2 is a bad value for a
    // boolean.
    bool known = std::any_of(t.values, t.values + t.n_values, [n](const PrefEnumValue &e) { return e.value == n; });
    if (!known) return JIX_M_PREF_BADVALUE;
  }
  // The limits of the type come last: 0 passes the tests above but is out of range for kPOSINT.
  if (((t.flags & kPrefHasMin) && n < t.min) || ((t.flags & kPrefHasMax) && n > t.max)) return JIX_M_PREF_BADRANGE;
  out = static_cast<JIX_LONG>(n);
  return 0;
}

// Whether two states of one preference have the same value in effect.
bool same_effective(const JIX_PREF &a, const JIX_PREF &b) {
  return a.kind == PrefKind::Integer ? a.ivalue[a.current] == b.ivalue[b.current]
                                     : a.text[a.current] == b.text[b.current];
}

// Searches from the highest rank down. Slot 0 ends the loop untested, so there is a result even
// when no other source is set; with slots 0, 2 and 4 filled it is 4.
int highest_set(const JIX_PREF &p) {
  int s = kPrefSources - 1;
  while (s > 0 && !p.set[s]) --s;
  return s;
}

// Makes the highest source in effect; runs the commit callback when the
// value in effect differs from the one of the state `before` (taken before
// the source's slot was written, which may be the slot in effect).
void commit(JIX_PREF &p, const JIX_PREF &before) {
  p.current = highest_set(p);
  // While JIX_PrefInit runs, g_initialised is false and no callback is run from here; it compares
  // old and new values itself at its end.
  if (g_initialised && !same_effective(before, p) && p.commit) p.commit();
}

void report(int code, const char *name, const char *value, const char *where, int action = MSG_RET) {
  JIX_Message(code, action, name, value, where);
}

}  // namespace

const std::vector<const PrefType *> &pref_types() {
  static const std::vector<const PrefType *> types = {&kBOOLEAN,    &kEDIT_COLORS,  &kEDIT_COMPILE_OPTION, &kEXCEPT,
                                                      &kGE0INT,     &kGR_RENDERER,  &kGR_RETAIN,           &kPOSINT,
                                                      &kWINRT_TYPE, &kWIN_GR_LAYOUT};
  return types;
}

void JIX_PrefRegisterAll() {
  if (g_registered) return;
  g_registered = true;
  int next = 0;
  // Entries go in one after another, so a preference lands at the position of its k_ index. The
  // list must be sorted by name without regard to case, or pref_find misses entries.
  auto enter = [&next](const JIX_PREF &p) { g_prefs[next++] = p; };
// The name is turned into text and the type is pasted to a k, so BOOLEAN selects kBOOLEAN.
#define PREF_INT(N, T, D, CB, EXP) enter(make_int(#N, &k##T, D));
#define PREF_TEXT(N, D, CB, EXP, DEF) enter(make_text(#N, D));
#include "host/prefs_list.hpp"
#undef PREF_INT
#undef PREF_TEXT
  // The distribution folder is where the running core lies: a core in
  // bin/bin.x86_64 of a folder (the build folder, or the folder it was
  // installed to) has that folder; any other core has none.
  g_prefs[k_JIX_DIR].text[0] = os_distribution_dir();
}

JIX_PREF *pref_find(const char *name) {
  // Registration is enough for a lookup. Asking for full initialisation here would make
  // JIX_PrefInit call itself, since it finds its preferences through this function.
  ensure_registered();
  auto it = std::lower_bound(std::begin(g_prefs), std::end(g_prefs), name,
                             [](const JIX_PREF &p, const char *n) { return strcasecmp(p.name, n) < 0; });
  // lower_bound gives the first name that is not smaller, which for an unknown name is a different
  // preference or the end of the table.
  if (it == std::end(g_prefs) || strcasecmp(it->name, name) != 0) return nullptr;
  return &*it;
}

const char *pref_source_name(const JIX_PREF &pref) { return kSourceNames[pref.current]; }

const std::vector<JIX_PREF_OBSOLETE_INT> &pref_obsolete_ints() {
  // !EDIT_INPUT above 1 once gave the size of the command recall buffer.
  static const std::vector<JIX_PREF_OBSOLETE_INT> list = {{"!EDIT_INPUT", "JIX_RBUF_SIZE"}};
  return list;
}

const JIX_PREF_OBSOLETE_INT *pref_obsolete_find(const char *name) {
  for (const JIX_PREF_OBSOLETE_INT &r : pref_obsolete_ints())
    if (strcasecmp(r.name, name) == 0) return &r;
  return nullptr;
}

// Built on the first call and kept. JIX_PrefHelp prints in this order and passes over a name that
// the table does not have.
const std::vector<PrefCategory> &JIX_PrefCategories() {
  static const std::vector<PrefCategory> list = {
      {"GENERAL",
       "General User Environment",
       {"JIX_DATAFILE_USER_COMMENTS", "JIX_DEVICE", "JIX_EDIT_INPUT", "JIX_EXCEPT", "JIX_MORE", "JIX_MSG_PREFIX",
        "JIX_PROMPT", "JIX_QUIET", "JIX_RBUF_PERSIST", "JIX_RBUF_SIZE"}},
      {"PATH",
       "Directories And Search Paths",
       {"JIX_DIR", "JIX_DLM_PATH", "JIX_HELP_PATH", "JIX_MAKE_DLL_COMPILE_DIRECTORY", "JIX_PATH",
        "JIX_PATH_CACHE_DISABLE", "JIX_START_DIR", "JIX_STARTUP", "JIX_TMPDIR"}},
      {"CPU",
       "!CPU Settings",
       {"JIX_CPU_TPOOL_MAX_ELTS", "JIX_CPU_TPOOL_MIN_ELTS", "JIX_CPU_TPOOL_NTHREADS", "JIX_CPU_VECTOR_ENABLE"}},
      {"GRAPHICS", "Graphics (Platform Independent)", {"JIX_GR_TILECACHESIZE", "JIX_GR_TTCACHESIZE"}},
      {"GRAPHICS_WIN",
       "Graphics (Microsoft Windows)",
       {"JIX_GR_WIN_HEIGHT", "JIX_GR_WIN_LAYOUT", "JIX_GR_WIN_ONTOP", "JIX_GR_WIN_QSCREEN", "JIX_GR_WIN_RENDERER",
        "JIX_GR_WIN_RETAIN", "JIX_GR_WIN_WIDTH"}},
      {"PREF_OBS_MIGRATE", "Support for Obsolete Preference Mechanisms",
       [] {
         // Before registration the names in the table are null pointers, which strncmp must not be
         // given.
         ensure_registered();
         // The development environment's settings and the two that govern
         // obsolete settings.
         std::vector<const char *> names = {"JIX_PREF_OBSOLETE_MIGRATE", "JIX_PREF_OBSOLETE_WARN"};
         for (const JIX_PREF &p : g_prefs)
           if (strncmp(p.name, "JIX_WDE_", 8) == 0) names.push_back(p.name);
         return names;
       }()},
      {"WINRT",
       "Microsoft Windows Runtime/VM JIX support",
       {"JIX_WINRT_FILE", "JIX_WINRT_FILE_TYPE", "JIX_WINRT_ICON"}},
  };
  return list;
}

int JIX_PrefNumCategories() { return static_cast<int>(JIX_PrefCategories().size()); }

// Text is shown in quotes, a listed number by its first name, and any other number in decimal.
std::string pref_value_text(const JIX_PREF &pref) {
  if (pref.kind == PrefKind::Text) return "'" + pref.text[pref.current] + "'";
  JIX_LONG v = pref.ivalue[pref.current];
  for (int i = 0; i < pref.type->n_values; ++i)
    if (pref.type->values[i].value == v) return pref.type->values[i].aliases[0];
  return std::to_string(v);
}

// Stores a value for one source and settles which source is in effect. A write to a lower rank is
// kept but not seen: with the environment slot filled, a new user value changes nothing in effect
// and runs no callback.
bool pref_set(JIX_PREF &pref, int source, const char *text, const char *where, int action) {
  std::string value = trim(text ? text : "");
  // The copy must be taken before the slot is written; afterwards the old value would be gone and
  // no change could be noticed.
  const JIX_PREF before = pref;
  if (pref.kind == PrefKind::Integer) {
    // Parsing goes into a local, so a refused value leaves the slot and its set mark as they were.
    JIX_LONG n = 0;
    if (int code = parse_int(pref, value, n)) {
      report(code, pref.name, value.c_str(), where, action);
      return false;
    }
    pref.ivalue[source] = n;
  } else {
    pref.text[source] = value;
  }
  pref.set[source] = true;
  commit(pref, before);
  return true;
}

void pref_read_file(const std::string &path, int source) {
  std::ifstream in(path);
  // A file that cannot be opened is passed over without a message, as the distribution and user
  // files need not exist.
  if (!in) return;
  std::string line;
  // The number counts blank and comment lines too, so a message names the line as an editor shows
  // it.
  for (int number = 1; std::getline(in, line); ++number) {
    std::string body = trim(line);
    if (body.empty() || body[0] == '#') continue;
    // The first colon divides name and value, so a value may hold colons itself: "JIX_PATH: /a:/b"
    // gives "/a:/b".
    std::size_t colon = body.find(':');
    std::string name = colon == std::string::npos ? "" : trim(body.substr(0, colon));
    // A line without a colon has an empty name and ends here, so the colon is known to exist where
    // the value is cut out below. The remaining lines are still read.
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
      JIX_Message(JIX_M_PREF_FILESYNTAX, MSG_RET, path.c_str(), number, body.c_str());
      continue;
    }
    JIX_PREF *pref = pref_find(name.c_str());
    if (!pref) {
      report(JIX_M_PREF_UNKNOWN, name.c_str(), "", path.c_str());
      continue;
    }
    pref_set(*pref, source, body.substr(colon + 1).c_str(), path.c_str());
  }
}

const std::vector<std::pair<std::string, std::string>> &pref_cmdline_settings() { return g_cmdline; }
const std::string &pref_cmdline_file() { return g_cmdline_file; }

// Gives a copy of the text in effect. An unknown name, an integer preference and an empty text all
// count as no value.
std::optional<std::string> pref_text(const char *name) {
  ensure_initialised();
  JIX_PREF *p = pref_find(name);
  if (!p || p->kind != PrefKind::Text || p->text[p->current].empty()) return std::nullopt;
  return p->text[p->current];
}

}  // namespace jix

using namespace jix;

namespace {

// Applies one command-line setting; unknown names are refused.
void apply_cmdline(const std::string &name, const std::string &value) {
  JIX_PREF *p = pref_find(name.c_str());
  if (!p) {
    report(JIX_M_PREF_UNKNOWN, name.c_str(), value.c_str(), kSourceNames[kSrcCmdLine]);
    return;
  }
  pref_set(*p, kSrcCmdLine, value.c_str(), kSourceNames[kSrcCmdLine]);
}

}  // namespace

extern "C" {

void JIX_PrefInit(void) {
  JIX_PrefRegisterAll();
  // Every run rebuilds the values from all sources; a value that differs from
  // the one in effect before is committed (on the first run nothing is: the
  // parts of the system that read preferences read them when they start).
  std::vector<JIX_PREF> before(std::begin(g_prefs), std::end(g_prefs));
  // Slot 0 keeps its default. An integer in the other slots can stay behind, because a slot that
  // is not marked as set is never chosen.
  for (JIX_PREF &p : g_prefs)
    for (int s = 1; s < kPrefSources; ++s) {
      p.set[s] = false;
      p.text[s].clear();
    }
  bool first = !g_initialised;
  // Keeps pref_set from running callbacks on half-built values. Until it is true again nothing may
  // read a value through at(), which would start this function anew.
  g_initialised = false;
  // JIX_DIR, which says where the distribution file is, comes only from the
  // environment or the command line, else from where the core lies.
  std::string dir = g_prefs[k_JIX_DIR].text[0];
  // The environment replaces the default folder and the command line replaces both; among several
  // command-line settings the last one counts.
  if (const char *env = std::getenv("JIX_DIR")) dir = env;
  for (const auto &[name, value] : g_cmdline)
    if (strcasecmp(name.c_str(), "JIX_DIR") == 0) dir = value;
  // With an empty folder the path would become "/jix.pref" at the root, so no distribution file is
  // read then.
  if (!dir.empty()) pref_read_file(dir + "/jix.pref", kSrcDistribution);
  if (const char *home = std::getenv("HOME"); home && *home)
    pref_read_file(std::string(home) + "/.jix/jix.pref", kSrcUser);
  if (!g_cmdline_file.empty()) {
    // pref_read_file says nothing about a file it cannot open. This one was asked for by name, so
    // it is tried first and its absence is reported.
    if (std::ifstream(g_cmdline_file))
      pref_read_file(g_cmdline_file, kSrcAltFile);
    else
      JIX_Message(JIX_M_CNTOPNFIL, MSG_RET, g_cmdline_file.c_str());
  }
  // The variable has the same name as the preference and goes through the same parsing, so a bad
  // value is reported and leaves the lower sources in effect.
  for (JIX_PREF &p : g_prefs)
    if (const char *env = std::getenv(p.name)) pref_set(p, kSrcEnvironment, env, kSourceNames[kSrcEnvironment]);
  for (const auto &[name, value] : g_cmdline) apply_cmdline(name, value);
  // Set before the callbacks below, which may then read values without starting the initialisation
  // again.
  g_initialised = true;
  for (int i = 0; i < kPrefCount; ++i) {
    JIX_PREF &p = g_prefs[i];
    // pref_set has updated the index just for preferences that some source named in this run. One
    // that lost its source would still point to a cleared slot.
    p.current = highest_set(p);
    if (!first && p.commit && !same_effective(before[static_cast<size_t>(i)], p)) p.commit();
  }
}

// The setting is recorded in either case, so it survives a later JIX_PrefInit. Before the first
// run it waits there, and an unknown name is reported when it is applied.
void JIX_PrefAddCmdLineOption(const char *name, const char *value) {
  g_cmdline.emplace_back(name, value);
  if (g_initialised) apply_cmdline(name, value);
}

// Takes effect at the next JIX_PrefInit; null means no alternate file.
void JIX_PrefSetCmdLineFile(const char *file) { g_cmdline_file = file ? file : ""; }

// Hands back the callback it replaces, so the caller can restore or chain it. The new one is not
// run at registration.
JIX_PREF_COMMIT_CB JIX_PrefRegCommitCB(JIX_PREF *pref, JIX_PREF_COMMIT_CB cb) {
  JIX_PREF_COMMIT_CB previous = pref->commit;
  pref->commit = cb;
  return previous;
}

// Carries the value of an obsolete setting over to its replacement: 50 for "!EDIT_INPUT" is stored
// as "50" for JIX_RBUF_SIZE. Returns 1 when it was stored, and 0 when migration is off, the
// replacement is unknown or the value is refused.
int JIX_PrefMigrateObsoleteInt(const JIX_PREF_OBSOLETE_INT *record, JIX_LONG value) {
  const bool warn = JIX_PrefValueJIX_PREF_OBSOLETE_WARN() != 0;
  JIX_PREF *target = pref_find(record->replacement);
  if (!target) return 0;
  if (!JIX_PrefValueJIX_PREF_OBSOLETE_MIGRATE()) {
    if (warn) JIX_Message(JIX_M_PREF_OBSWARN, MSG_INFO, record->name, record->replacement);
    return 0;
  }
  // Stored with the rank of the user file, so a value from the environment or the command line
  // stays in effect. The old name is passed as the place a message refers to.
  if (!pref_set(*target, kSrcUser, std::to_string(value).c_str(), record->name)) return 0;
  if (warn) JIX_Message(JIX_M_PREF_OBSMIGRATE, MSG_INFO, record->name, static_cast<int>(value), record->replacement);
  return 1;
}

void JIX_PrefHelp(int count, JIX_VPTR *args, void *) {
  ensure_initialised();
  std::vector<std::string> patterns;
  for (int i = 0; i < count; ++i) {
    JIX_VPTR v = args[i];
    if (v->type != JIX_TYP_STRING) JIX_Message(JIX_M_REQSTR, MSG_LONGJMP, JIX_VarName(v));
    // A scalar is treated as an array of one string, so a single loop serves both.
    const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<const JIX_STRING *>(v->value.arr->data)
                                                     : &v->value.str;
    JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
    // An empty string may have a null pointer, from which a std::string must not be built.
    for (JIX_MEMINT k = 0; k < n; ++k) patterns.emplace_back(s[k].s ? s[k].s : "", static_cast<size_t>(s[k].slen));
  }
  auto wanted = [&](const char *name) {
    if (patterns.empty()) return true;
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string &p) {
      return JIX_StrMatchWildcard(p.c_str(), name, JIX_STR_MATCH_FOLDCASE) != 0;
    });
  };
  for (const PrefCategory &c : JIX_PrefCategories()) {
    // The heading waits for the first match, so a category without one prints nothing.
    bool header = false;
    for (const char *name : c.prefs) {
      JIX_PREF *p = pref_find(name);
      if (!p || !wanted(p->name)) continue;
      if (!header) {
        JIX_ToutPrintf(JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE, "** %s - %s", c.name, c.description);
        header = true;
      }
      JIX_ToutPrintf(JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE, "   %-32s %-20s %s", p->name, pref_value_text(*p).c_str(),
                     pref_source_name(*p));
    }
    if (!JIX_ToutMoreContinue()) return;
  }
}

int JIX_PrefWriteFileHeader(FILE *fp, char comment, const char *file, const char *purpose, const JIX_USER_INFO *user,
                            const char *release, int free_lines, int action, JIX_ERRSTATE *errstate) {
  const std::string rule(68, comment);
  std::string text = rule + "\n";
  // Pads the label to ten columns: "File:" gets five blanks. A label must not be longer than ten
  // characters, or the unsigned subtraction wraps round.
  auto line = [&](const char *label, const std::string &value) {
    text += std::string(1, comment) + " " + label + std::string(10 - std::strlen(label), ' ') + value + "\n";
  };
  line("File:", file ? file : "");
  line("Purpose:", purpose ? purpose : "");
  line("User:", user ? std::string(user->logname) + "@" + user->host : "");
  line("Date:", user ? user->date : "");
  line("Creator:", std::string("JIX ") + (release ? release : ""));
  for (int i = 0; i < free_lines; ++i) text += std::string(1, comment) + "\n";
  text += rule + "\n";
  // The flush brings a write error held back by buffering to light here, while errno still tells
  // its cause.
  if (std::fwrite(text.data(), 1, text.size(), fp) == text.size() && std::fflush(fp) == 0) return 1;
  JIX_MessageSyscode2(JIX_M_FILE_WRITERR, JIX_MSG_SYSCODE_ERRNO, errno, action, errstate, file ? file : "");
  return 0;
}

#define PREF_EXP0
// The EXP digit of an entry picks one of these by pasting: 0 exports nothing, 1 the value
// function, and 2 also the functions for the callback and the default.
#define PREF_EXP1 JIX_EXPORT
#define PREF_EXP2 JIX_EXPORT
#define PREF_CBEXP0
#define PREF_CBEXP1
#define PREF_CBEXP2 JIX_EXPORT
#define PREF_CB0(N, EXP)
// Uses record() and not at(), so a callback can be registered before the sources are read and
// without causing it.
#define PREF_CB1(N, EXP) \
  PREF_CBEXP##EXP JIX_PREF_COMMIT_CB JIX_PrefRegCommitCB##N(JIX_PREF_COMMIT_CB cb) { \
    return JIX_PrefRegCommitCB(&record(k_##N), cb); \
  }
#define PREF_DEF0(N, EXP)
// Gives slot 0, whatever source is in effect; for JIX_DIR that is the folder found from the place
// of the core.
#define PREF_DEF1(N, EXP) \
  PREF_CBEXP##EXP const char *JIX_PrefDefaultValue##N(void) { return record(k_##N).text[0].c_str(); }
// Makes the reader of one preference, such as JIX_PrefValueJIX_PREF_OBSOLETE_WARN. A CB digit of 1
// adds its callback function and 0 adds nothing; DEF works the same way for the default of a text
// entry.
#define PREF_INT(N, T, D, CB, EXP) \
  PREF_EXP##EXP JIX_LONG JIX_PrefValue##N(void) { return int_value(k_##N); } \
  PREF_CB##CB(N, EXP)
#define PREF_TEXT(N, D, CB, EXP, DEF) \
  PREF_EXP##EXP const char *JIX_PrefValue##N(void) { return text_value(k_##N); } \
  PREF_CB##CB(N, EXP) PREF_DEF##DEF(N, EXP)
#include "host/prefs_list.hpp"
#undef PREF_INT
#undef PREF_TEXT

}  // extern "C"

namespace jix {

namespace {

// Finds the preference a program names in a scalar string. It relies on MSG_LONGJMP not returning,
// so pref is not null at the end; value is there just for the message.
JIX_PREF &named_pref(JIX_VPTR name, const char *routine, const char *value) {
  if (name->type != JIX_TYP_STRING || (name->flags & JIX_VAR_NOSCALAR_MASK))
    JIX_MessageVarError(JIX_M_NOTSCALAR, name, MSG_LONGJMP);
  const std::string text = name->value.str.slen ? std::string(name->value.str.s, size_t(name->value.str.slen)) : "";
  JIX_PREF *pref = pref_find(text.c_str());
  if (!pref) JIX_Message(JIX_M_PREF_UNKNOWN, MSG_LONGJMP, text.c_str(), value, routine);
  return *pref;
}

}  // namespace

// PREF_GET(name): the value in effect of the preference: a LONG for an
// integer preference, a STRING for a text one.
JIX_VPTR fn_pref_get(int, JIX_VPTR argv[], char *) {
  // Done before a temporary is taken, so an unknown name leaves through its message with nothing
  // to give back.
  JIX_PREF &pref = named_pref(argv[0], "PREF_GET", "");
  JIX_VPTR out = JIX_Gettmp();
  if (pref.kind == PrefKind::Integer) {
    out->type = JIX_TYP_LONG;
    out->value.l = pref.ivalue[pref.current];
  } else {
    out->type = JIX_TYP_STRING;
    out->value.str = JIX_STRING{};
    JIX_StrStore(&out->value.str, pref.text[pref.current].c_str());
  }
  return out;
}

// PREF_SET, name, value [, /COMMIT]: sets the preference for this session,
// above every other source, and commits it (its commit callback runs when
// the value in effect changes). A number is taken as its decimal text, a
// string as it stands; a value the preference refuses raises the
// preference's message and changes nothing.
void pro_pref_set(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int commit;
  };
  static const JIX_KW_ITEM pars[] = {{"COMMIT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, commit)},
                                     {nullptr, 0, 0, 0, nullptr, nullptr}};
  KwScope<Kw> scope;
  JIX_VPTR plain[2] = {nullptr, nullptr};
  JIX_KWProcessByOffset(argc, argv, argk, pars, plain, 1, &scope.kw);
  JIX_VPTR value = plain[1];
  if (value->type == JIX_TYP_UNDEF) JIX_MessageVE_UNDEFVAR(value, MSG_LONGJMP);
  if (value->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVarError(JIX_M_NOTSCALAR, value, MSG_LONGJMP);
  std::string text;
  if (value->type == JIX_TYP_STRING) {
    if (value->value.str.slen) text.assign(value->value.str.s, size_t(value->value.str.slen));
  } else {
    // Numbers become text so that both kinds of argument go through the same checks: 5 is parsed
    // again as "5", and a text preference stores it in that form.
    text = std::to_string(JIX_Long64Scalar(value));
  }
  JIX_PREF &pref = named_pref(plain[0], "PREF_SET", text.c_str());
  // The highest slot is the one command-line settings use, so it replaces such a setting. The
  // value is not entered in g_cmdline, and a new run of JIX_PrefInit therefore drops it.
  pref_set(pref, kPrefSources - 1, text.c_str(), "PREF_SET", MSG_LONGJMP);
}

}  // namespace jix
