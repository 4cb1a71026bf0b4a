// Search paths: splitting path lists into elements, expanding path
// specifications (':'-separated lists in which a leading '+' asks for a
// whole directory tree and angle-bracket tokens stand for distribution
// locations) into plain directory lists, keeping !PATH, !HELP_PATH and
// !DLM_PATH in step with their preferences, and EXPAND_PATH.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/fileop.hpp"
#include "compiler/interp/keywords.hpp"
#include "files/paths/path.hpp"
#include "host/dlm.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/memory/process_lifetime.hpp"

namespace jix {
namespace {

// Stands for an unset distribution directory while tokens are substituted:
// an element that holds it is dropped, so that an unset JIX_DIR never makes
// "<JIX_DIR>/lib" name the system's own /lib.
constexpr char kNoDist = '\x01';
// Substitutions of one specification: bounds a value that holds its own token.
constexpr int kMaxSubstitutions = 256;

// Decides what a scan does with a directory entry. Only kOther names are tried as subdirectories;
// kIgnored ones are skipped at once, and the rest are files that may qualify their directory.
enum NameClass { kOther, kIgnored, kProgram, kHelp, kModule, kDriver };

// With whole set, text must equal the entire name; otherwise it is compared with the end of the
// name.
struct ClassRow {
  const char *text;
  bool whole;
  NameClass cls;
};
// Suffix rows start with their only dot, so a name fits at most one of them: "x.so" does not match
// ".o". A directory whose name ends in a listed suffix, such as "old.demo", is not descended into.
constexpr ClassRow kClasses[] = {
    {".pro", false, kProgram}, {".sav", false, kProgram},        {".", true, kIgnored},
    {"..", true, kIgnored},    {".dlm", false, kModule},         {"RCS", true, kIgnored},
    {"CVS", true, kIgnored},   {".AppleDouble", true, kIgnored}, {".bm", false, kIgnored},
    {".bmp", false, kIgnored}, {".dat", false, kIgnored},        {".demo", false, kIgnored},
    {".doc", false, kIgnored}, {".idx", false, kIgnored},        {".gif", false, kIgnored},
    {".jpg", false, kIgnored}, {".png", false, kIgnored},        {".tif", false, kIgnored},
    {".txt", false, kIgnored}, {".wav", false, kIgnored},        {".so", false, kDriver},
    {".chm", false, kHelp},    {".hlp", false, kHelp},           {".help", false, kHelp},
    {".html", false, kHelp},   {".htm", false, kHelp},           {".pdf", false, kHelp},
    {".c", false, kIgnored},   {".cpp", false, kIgnored},        {".h", false, kIgnored},
    {".exe", false, kIgnored}, {".o", false, kIgnored},
};

NameClass classify(const char *name) {
  size_t n = std::strlen(name);
  for (const ClassRow &r : kClasses) {
    size_t k = std::strlen(r.text);
    // Case is ignored. The length test keeps the pointer from falling before the name; for
    // "Plot.PRO" and ".pro" the comparison starts at 8 - 4 = 4.
    if (r.whole ? strcasecmp(name, r.text) == 0 : (n >= k && strcasecmp(name + n - k, r.text) == 0)) return r.cls;
  }
  return kOther;
}

// JIX_FILLPATH_ALL falls to the default and gives false: the scan accepts every directory for it
// without looking at files, and no callback is made.
bool qualifies(NameClass c, int kind) {
  switch (kind) {
    case JIX_FILLPATH_PROGRAM: return c == kProgram;
    case JIX_FILLPATH_HELP: return c == kHelp;
    case JIX_FILLPATH_DLM: return c == kModule;
    case JIX_FILLPATH_DRIVER: return c == kDriver;
    default: return false;
  }
}

std::string dist_text() {
  const char *d = JIX_PrefValueJIX_DIR();
  // A null and an empty preference are treated alike. The marker travels inside the text until
  // fillpath_expand meets it in an element.
  return d && *d ? std::string(d) : std::string(1, kNoDist);
}

// The value of a token for the kind.
struct Token {
  const char *name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  std::string (*value)(int kind);
};
// Values may contain further tokens. For programs "<JIX_DEFAULT>" becomes "<JIX_DEFAULT_PATH>",
// then three elements with "<JIX_DIR>" each, which makes 1 + 1 + 3 = 5 substitutions. The closing
// '>' keeps one name from matching the start of a longer one.
const Token kTokens[] = {
    {"<JIX_DEFAULT>",
     [](int kind) -> std::string {
       switch (kind) {
         case JIX_FILLPATH_PROGRAM: return "<JIX_DEFAULT_PATH>";
         case JIX_FILLPATH_HELP: return "<JIX_DEFAULT_HELP>";
         case JIX_FILLPATH_DLM: return "<JIX_DEFAULT_DLM>";
         default: return "";
       }
     }},
    {"<JIX_DIR>", [](int) { return dist_text(); }},
    {"<JIX_BIN_DIRNAME>", [](int) -> std::string { return "bin.x86_64"; }},
    {"<JIX_VERSION_DIRNAME>", [](int) -> std::string { return "jix85"; }},
    {"<JIX_DEFAULT_PATH>",
     [](int) -> std::string { return "+<JIX_DIR>/lib:+<JIX_DIR>/examples:+<JIX_DIR>/jixde/plugins"; }},
    {"<JIX_DEFAULT_HELP>", [](int) -> std::string { return "<JIX_DIR>/help:<JIX_DIR>/help/online_help/JIX"; }},
    {"<JIX_DEFAULT_DLM>", [](int) -> std::string { return "<JIX_DIR>/bin/bin.x86_64:+<JIX_DIR>/jixde/plugins"; }},
};

// Substitutes the tokens in place; inserted values are scanned again.
void substitute_tokens(std::string &text, int kind) {
  int done = 0;
  for (size_t i = 0; i < text.size(); i++) {
    // Once the limit is reached the loop only runs out, and tokens still in the text stay as they
    // are.
    if (text[i] != '<' || done >= kMaxSubstitutions) continue;
    for (const Token &t : kTokens) {
      size_t n = std::strlen(t.name);
      if (text.size() - i >= n && strncasecmp(text.c_str() + i, t.name, n) == 0) {
        text.replace(i, n, t.value(kind));
        done++;
        // At i = 0 the unsigned index wraps around, and the loop's increment brings it back to 0.
        i--;  // go on at the first character of the value
        break;
      }
    }
  }
}

// Collects the directories of one specification in search order. It serves a single
// fillpath_expand call, which takes the list away at the end.
class Expansion {
 public:
  Expansion(int kind, JIX_FILLPATH_CB callback) : kind_(kind), callback_(callback) {}

  void JIX_FillPathAddDir(const std::string &dir) {
    if (dir.empty()) return;
    // The first occurrence keeps its place and later duplicates are dropped. The comparison is by
    // exact text, so "/a" and "/a/" count as two directories.
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it)
      if (*it == dir) return;
    dirs_.push_back(dir);
  }

  // Adds dir if it holds a file of the wanted kind, or in any case for JIX_FILLPATH_ALL. Names
  // that are not directories also arrive here through the recursion and end at the failed listing.
  void JIX_FillPathScanDir(const std::string &dir, bool recursive) {
    bool found = kind_ == JIX_FILLPATH_ALL;
    bool feed = kind_ == JIX_FILLPATH_PROGRAM;
    JIX_PATH_CACHE_DIR *record = nullptr;
    {
      DirListing listing(dir.c_str());
      if (!listing.ok()) return;
      while (const char *name = listing.next()) {
        NameClass c = classify(name);
        if (c == kIgnored) continue;
        // Program files seen on the way are offered to the path cache until it returns 0. feed and
        // record are local, so a refusal ends the feeding for this directory only.
        if (c == kProgram && feed) feed = JIX_PathCacheFeed(dir.c_str(), name, &record) != 0;
        if (c != kOther) {
          if (qualifies(c, kind_)) found = true;
          if (callback_ && qualifies(c, kind_)) {
            // The path lives in this block, so the callback must copy it if it wants to keep it.
            char path[kPathMax + 1];
            path_copy(path, dir + kPathSep + name);
            callback_(path);
          }
          continue;
        }
        // An entry whose path would reach kPathMax is left out of the walk without a message.
        if (recursive && dir.size() + std::strlen(name) + 1 < static_cast<size_t>(kPathMax)) {
          char sub[kPathMax + 1];
          JIX_FilePathFromRoot(0, sub, dir.c_str(), name, nullptr, 0, nullptr);
          JIX_FillPathScanDir(sub, true);
        }
      }
    }
    // Comes after the loop, so subdirectories are listed before their parent: with programs in
    // both, "+/a" gives "/a/b" and then "/a".
    if (found) JIX_FillPathAddDir(dir);
  }

  std::vector<std::string> &dirs() { return dirs_; }

 private:
  int kind_;
  JIX_FILLPATH_CB callback_;
  std::vector<std::string> dirs_;
};

// The process-wide expansion list handed out by JIX_FillPathExpand. It lives
// as long as the process: its strings are the runtime's memory, which static
// destruction must not leave unreachable.
std::vector<JIX_STRING> &list() {
  static jix::ProcessLifetime<std::vector<JIX_STRING>> l;
  return *l;
}
void free_list() {
  // The descriptors only point at their text, so clearing the vector alone would lose it; each
  // string is deleted first.
  for (JIX_STRING &s : list()) JIX_StrDelete(&s, 1);
  list().clear();
}

JIX_SYSVAR *sysvar(const char *name) { return JIX_SysvarLookup(JIX_IdentHash(name, 0, 0, MSG_LONGJMP, nullptr)); }

}  // namespace

// Tokens are replaced before the text is split, because one token can stand for several elements
// separated by ':'. The returned list has no empty entries and no duplicates.
std::vector<std::string> fillpath_expand(int kind, const std::string &spec, JIX_FILLPATH_CB callback) {
  std::string text = spec;
  substitute_tokens(text, kind);
  Expansion ex(kind, callback);
  // Points into text, which must therefore stay unchanged until the loop ends.
  const char *cursor = text.c_str();
  char element[kPathMax + 2];
  while (JIX_FilePathGetNextSegment(0, &cursor, element)) {
    if (std::strchr(element, kNoDist)) continue;
    bool recursive = element[0] == '+';
    char dir[kPathMax + 1];
    path_copy(dir, recursive ? element + 1 : element);
    JIX_FilePathExpand(dir, MSG_SUPPRESS);
    if (recursive) {
      // A tree contributes only the directories that qualify, so one that cannot be listed adds
      // nothing.
      ex.JIX_FillPathScanDir(dir, true);
    } else {
      // A plain element is added without looking at the disk; it is scanned only to serve the
      // callback. As it is already in the list, the scan cannot add it twice.
      ex.JIX_FillPathAddDir(dir);
      if (callback) ex.JIX_FillPathScanDir(dir, false);
    }
  }
  // dirs() returns a reference to the member, so the move hands over its storage instead of
  // copying every string.
  return std::move(ex.dirs());
}

std::string join_list(const std::vector<std::string> &dirs) {
  std::string out;
  for (size_t i = 0; i < dirs.size(); i++) {
    if (i) out += kListSep;
    out += dirs[i];
  }
  return out;
}

// Gives an empty string when the variable is unknown, is not a string or is an array, so the
// callers need no check of their own.
std::string sysvar_path_text(const char *name) {
  JIX_SYSVAR *sv = sysvar(name);
  if (!sv) return "";
  JIX_VPTR v = JIX_SysvarGet(sv);
  std::string text;
  if (v && v->type == JIX_TYP_STRING && !(v->flags & JIX_VAR_ARRAY)) text = string_text(v->value.str);
  // A temporary may be released only now, after its text has been copied.
  if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
  return text;
}

void sysvar_store_text(const char *name, const std::string &text) {
  JIX_SYSVAR *sv = sysvar(name);
  if (!sv) return;
  // A scalar string variable with storage is written in place; everything else goes through
  // JIX_SysvarAssign.
  if (sv->data && sv->template_var.type == JIX_TYP_STRING && !(sv->template_var.flags & JIX_VAR_ARRAY)) {
    auto *slot = static_cast<JIX_STRING *>(sv->data);
    JIX_STRING fresh{};
    // The new text is stored in a separate descriptor before the old one is deleted. The plain
    // copy then passes ownership to the slot, so fresh must not be deleted here.
    JIX_StrStore(&fresh, text.c_str());
    JIX_StrDelete(slot, 1);
    *slot = fresh;
    return;
  }
  JIX_VARIABLE value{};
  value.type = JIX_TYP_STRING;
  value.value.str.slen = static_cast<int32_t>(text.size());
  // Borrows the characters of text, so there is nothing to free here. An empty string is given as
  // length 0 with a null pointer.
  value.value.str.s = text.empty() ? nullptr : const_cast<char *>(text.c_str());
  JIX_SysvarAssign(&sv->template_var, sv->data, &value, name, sv, 1);
}

// EXPAND_PATH(spec, /ALL_DIRS, /ARRAY, COUNT=n, /DLM, /HELP)
JIX_VPTR fillpath_expand_path(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    int all_dirs;
    int array;
    JIX_VPTR count;
    int dlm;
    int help;
  };
  static const JIX_KW_ITEM kTable[] = {
      {"ALL_DIRS", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, all_dirs)},
      {"ARRAY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, array)},
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
      {"DLM", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, dlm)},
      {"HELP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, help)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  KwFree release{kw._jix_kw_free};
  JIX_VPTR tmp = nullptr;
  JIX_STRING *desc = JIX_VarGet1EltStringDesc(plain[0], &tmp, 0);
  std::string spec = desc ? string_text(*desc) : "";
  // Only a temporary made by the conversion is deleted, never the caller's own argument.
  if (tmp && tmp != plain[0]) JIX_Deltmp(tmp);
  // The sum is used directly as the JIX_FILLPATH kind: no keyword gives 0, /HELP 1, /DLM 2 and
  // /ALL_DIRS 4. /ALL_DIRS together with /HELP makes 5 and is refused as a conflict.
  int kind = (kw.help ? 1 : 0) + (kw.dlm ? 2 : 0) + (kw.all_dirs ? 4 : 0);
  if (kind > 4) JIX_Message(JIX_M_KEYWORD_CONFLICT, MSG_LONGJMP);
  // COUNT is given a defined 0 before the expansion starts, and the real number replaces it
  // afterwards.
  if (kw.count) {
    JIX_LONG zero = 0;
    JIX_StoreScalar(kw.count, JIX_TYP_LONG, &zero);
  }
  std::vector<std::string> dirs = fillpath_expand(kind, spec, nullptr);
  if (kw.count) {
    JIX_LONG64 n = static_cast<JIX_LONG64>(dirs.size());
    JIX_StoreScalar(kw.count, JIX_TYP_LONG64, &n);
  }
  // With no directories even /ARRAY returns a scalar empty string, so COUNT is what tells an empty
  // result apart.
  if (kw.array && !dirs.empty()) {
    JIX_VPTR result = nullptr;
    auto *out = reinterpret_cast<JIX_STRING *>(
        JIX_MakeTempVector(JIX_TYP_STRING, static_cast<JIX_MEMINT>(dirs.size()), JIX_ARR_FILL_ZERO, &result));
    for (size_t i = 0; i < dirs.size(); i++) JIX_StrStore(&out[i], dirs[i].c_str());
    return result;
  }
  return JIX_StrToSTRING(join_list(dirs).c_str());
}

}  // namespace jix

using namespace jix;

extern "C" {

// Copies the next element and moves the cursor behind its separator. Without options "a::b" gives
// "a", "" and "b", while "a:" gives only "a", as the end of the text is tested first.
int JIX_FilePathGetNextSegment(int options, const char **cursor, char *element) {
  if (!cursor || !*cursor) return 0;
  const char *p = *cursor;
  for (;;) {
    if (!*p) {
      *cursor = p;
      return 0;
    }
    if (options & JIX_FILEPATH_SEG_TRIM) {
      while (*p == ' ' || *p == '\t') p++;
      if (!*p) {
        *cursor = p;
        return 0;
      }
    }
    const char *end = std::strchr(p, kListSep);
    if (!end) end = p + std::strlen(p);
    const char *e = end;
    if (options & JIX_FILEPATH_SEG_TRIM)
      while (e > p && (e[-1] == ' ' || e[-1] == '\t')) e--;
    // An overlong element is cut to kPathMax characters, but the cursor still moves past all of
    // it, so the remainder does not turn up as another element.
    std::string text(p, static_cast<size_t>(e - p > kPathMax ? kPathMax : e - p));
    p = *end ? end + 1 : end;
    if (text.empty() && (options & JIX_FILEPATH_SEG_SKIP_EMPTY)) continue;
    if (options & JIX_FILEPATH_SEG_ADD_SEP) {
      if (text.empty()) text.assign(1, '.');  // g++ 12 at -O3 reports a false -Wrestrict for text = "."
      if (!path_ends_in_sep(text)) text += kPathSep;
    }
    // With an added separator this writes up to kPathMax + 2 bytes including the terminating zero,
    // which is the size the buffer needs.
    std::memcpy(element, text.c_str(), text.size() + 1);
    *cursor = p;
    return 1;
  }
}

// The array stays owned by the process-wide list and is released by the next call or by
// JIX_FillPathListToString. For an empty result the pointer may be null, so go by the count.
JIX_STRING *JIX_FillPathExpand(int kind, JIX_STRING *spec, JIX_MEMINT *count, JIX_FILLPATH_CB callback, int) {
  free_list();
  std::vector<std::string> dirs = fillpath_expand(kind, spec ? string_text(*spec) : std::string(), callback);
  for (const std::string &d : dirs) {
    JIX_STRING s{};
    JIX_StrStore(&s, d.c_str());
    list().push_back(s);
  }
  if (count) *count = static_cast<JIX_MEMINT>(list().size());
  return list().data();
}

// Succeeds only when exactly one directory remains after duplicates are dropped, so "/a:/a" counts
// as one. On 0 the buffer dir is left untouched.
int JIX_FillPathExpandSingle(JIX_STRING *spec, char *dir) {
  std::vector<std::string> dirs = fillpath_expand(JIX_FILLPATH_ALL, spec ? string_text(*spec) : "", nullptr);
  if (dirs.size() != 1) return 0;
  path_copy(dir, dirs[0]);
  return 1;
}

// Uses up the list left by JIX_FillPathExpand: the texts are copied out before it is freed, and a
// second call in a row stores an empty string.
int JIX_FillPathListToString(JIX_STRING *dst, int) {
  std::vector<std::string> dirs;
  for (const JIX_STRING &s : list()) dirs.push_back(string_text(s));
  free_list();
  JIX_StrDelete(dst, 1);
  JIX_StrStore(dst, join_list(dirs).c_str());
  return 1;
}

void JIX_FillPathSetPath(void) {
  // Must come before the expansion, whose scans already feed program files to the path cache.
  JIX_PathCacheInitPref();
  sysvar_store_text("!PATH", join_list(fillpath_expand(JIX_FILLPATH_PROGRAM, sysvar_path_text("!PATH"), nullptr)));
}

// Replaces the variable by its own expansion. The path cache needs no preparation here, since only
// scans for programs feed it.
void JIX_FillPathSetHelpPath(void) {
  sysvar_store_text("!HELP_PATH",
                    join_list(fillpath_expand(JIX_FILLPATH_HELP, sysvar_path_text("!HELP_PATH"), nullptr)));
}

// Unlike the two routines above, this one passes the text on unexpanded, with any '+' and tokens
// still in it.
void JIX_FillPathSetDlmPath(void) {
  // The module loader expands !DLM_PATH, reads the descriptions along it and
  // stores the directories it names back into it.
  dlm_set_path(sysvar_path_text("!DLM_PATH"));
  JIX_DlmInit();
}

}  // extern "C"
