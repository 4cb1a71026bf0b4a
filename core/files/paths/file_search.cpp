// File searches: FILE_SEARCH (one pattern list, or root directories and a
// pattern matched in every directory below them), FINDFILE, and the simple
// search the rest of the system uses. Each specification is expanded
// (environment references, '~', absolute form), globbed, optionally
// filtered by file tests, collected and sorted.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/fileop.hpp"
#include "compiler/interp/keywords.hpp"
#include "files/paths/path.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/strings/string.hpp"
#include "runtime/strings/string_text.hpp"

namespace jix {
namespace {

// Feeds path patterns to JIX_Glob, whose callbacks put the matches into a Collector that lives for
// one call and also holds the filters, the access error and the stop mark. A specification is
// prepared by JIX_FileSearchExpand, then globbed directly, or globbed for root directories that
// TreeWalk descends. Callbacks only record an access error; check raises it once the glob has
// returned, so it must run before the names are used. FINDFILE takes a shorter way, with no
// expansion, check or sorting.
constexpr int kPollEvery = 1000;

// State shared by the glob callbacks of one search. The names in found keep the order of arrival
// and are not compared with each other, so a file matched by two specifications is listed twice.
struct Collector {
  std::vector<std::string> found;
  int kind = 0, access = 0;
  bool zero_length = false;
  bool tests = false;
  bool strip_dot = false;
  long calls = 0;
  int access_error = 0;
  std::string access_dir;
  bool stopped = false;
};

// A return of 1 asks the glob to stop, 0 to go on. A path that fails the file tests also returns
// 0, so it is left out without ending the search.
int collect(const char *path, void *data) {
  auto *c = static_cast<Collector *>(data);
  // The counter rises before the tests, so rejected paths count too. JIX_BailOut is reached only
  // on calls 1000, 2000 and so on, which keeps the poll cheap.
  if (++c->calls % kPollEvery == 0 && JIX_BailOut(0)) {
    c->stopped = true;
    return 1;
  }
  if (c->tests && !JIX_FileOpTest(path, c->kind, 0, c->access, c->zero_length ? 1 : 0, 0, 0, nullptr, MSG_SUPPRESS))
    return 0;
  const char *p = path;
  // Turns "./a.pro" into "a.pro" for a search whose root was an empty specification, where the dot
  // was put in by this code and not by the caller.
  if (c->strip_dot && p[0] == '.' && is_path_sep(p[1])) p += 2;
  c->found.emplace_back(p);
  return 0;
}

// Keeps the error number and the directory and stops the glob. The message is left to check, so
// that it is not raised from inside JIX_Glob.
int access_failed(const char *path, int err, void *data) {
  auto *c = static_cast<Collector *>(data);
  c->access_error = err;
  c->access_dir = path;
  return 1;
}

// Reports the error a specification left in the collector.
void check(Collector &c) {
  if (!c.access_error) return;
  // The partial result is emptied first, so a search that met an access error hands back no names.
  c.found.clear();
  JIX_MessageSyscode(JIX_M_FILE_DIRACCESS, JIX_MSG_SYSCODE_ERRNO, c.access_error, MSG_LONGJMP, c.access_dir.c_str());
}

// Sorts only the names added since from, by character code, so "B.pro" comes before "a.pro".
// Earlier entries keep their places.
void sort_from(std::vector<std::string> &v, size_t from) {
  std::sort(v.begin() + static_cast<std::ptrdiff_t>(from), v.end());
}

// The strings of a string argument (a scalar counts as one).
std::vector<std::string> strings_of(JIX_VPTR v) {
  // A scalar, even an empty one, gives one entry, which is what the callers that take element 0
  // with at() count on.
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  std::vector<std::string> out;
  if (!(v->flags & JIX_VAR_ARRAY)) {
    out.push_back(string_text(v->value.str));
    return out;
  }
  const auto *s = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
  for (JIX_MEMINT i = 0; i < v->value.arr->n_elts; i++) out.push_back(string_text(s[i]));
  return out;
}

// Recursive matcher for the form with roots. The pattern is filled in after construction but
// before the first walk; the collector is borrowed and must outlive the walk.
struct TreeWalk {
  std::string pattern;
  int flags;
  JIX_GLOB_ERROR_CB error;
  Collector *collector;
  long calls = 0;

  // Matches the pattern in dir and then in every directory below it.
  bool walk(const std::string &dir) {
    // True means stop everything and is passed up through each level of the recursion; false means
    // this directory is finished or was passed over and its siblings follow.
    if (++calls % kPollEvery == 0 && JIX_BailOut(0)) return true;
    if (!JIX_FileOpIsDir(dir.empty() ? "." : dir.c_str(), 0)) return false;
    if (dir.size() + pattern.size() > 2 * static_cast<size_t>(kPathMax)) return false;
    std::string joined = dir.empty() ? pattern : path_join(dir, pattern);
    int protect = static_cast<int>(joined.size() - pattern.size());
    if (!JIX_Glob(joined.c_str(), protect, flags, collect, error, collector)) return true;
    DirListing listing(dir.empty() ? "." : dir.c_str());
    if (!listing.ok()) return false;
    while (const char *name = listing.next()) {
      if (is_dot_or_dotdot(name)) continue;
      // Directories such as ".git" are entered only when initial dots may match, the same flag
      // that is handed to the glob.
      if (name[0] == '.' && !(flags & JIX_GLOB_PERIOD)) continue;
      // A path that would grow beyond kPathMax is passed over without a message.
      if (dir.size() + std::strlen(name) + 1 > static_cast<size_t>(kPathMax)) continue;
      // Plain files get here as well; the directory test at the top of walk turns them away. Below
      // an empty dir the bare name is used, so results carry no "./".
      if (walk(dir.empty() ? std::string(name) : path_join(dir, name))) return true;
    }
    return false;
  }
};

// Roots are gathered apart from the results, so the file tests meant for the matches do not apply
// to them.
int root_found(const char *path, void *data) {
  static_cast<std::vector<std::string> *>(data)->emplace_back(path);
  return 0;
}

}  // namespace

// FINDFILE([spec], COUNT=n, /DEBUG): the names that match, directories
// marked with a trailing separator, in the order the file system lists them.
JIX_VPTR fr_findfile(int argc, JIX_VPTR argv[], char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
    int debug;
  };
  static const JIX_KW_ITEM kTable[] = {{"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
                                       {"DEBUG", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, debug)},
                                       {nullptr, 0, 0, 0, nullptr, nullptr}};
  Kw kw{};
  // One slot more than argc, so that data() points at real storage even when there are no
  // arguments.
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  if (kw._jix_kw_free) JIX_KWFree();
  // Only the first element of a string array is used here, unlike FILE_SEARCH, which goes through
  // all of them.
  std::string spec = n > 0 ? strings_of(plain[0]).at(0) : std::string();
  if (spec.size() > static_cast<size_t>(kPathMax)) JIX_Message(JIX_M_FILE_PATH_TOOLONG, MSG_LONGJMP, kPathMax);
  // "*.*" names every file, as it does for the users of this command.
  if (spec.empty() || spec == "*.*") spec.assign(1, '*');  // g++ 12 at -O3 reports a false -Wrestrict for spec = "*"
  if (spec.size() == 1 && is_path_sep(spec[0])) spec += '*';
  Collector c;
  JIX_Glob(spec.c_str(), 0, JIX_GLOB_MARK, collect, nullptr, &c);
  if (kw.count) {
    JIX_LONG64 count = static_cast<JIX_LONG64>(c.found.size());
    JIX_StoreScalar(kw.count, JIX_TYP_LONG64, &count);
  }
  return jix::string_list_tmp(c.found);
}

}  // namespace jix

using namespace jix;

extern "C" {

// Works in place on out, which needs kPathMax + 1 characters as in the callers here. Returns 0
// when a step fails under an action that comes back; changed, cleared at the start, then stays 0.
int JIX_FileSearchExpand(int expand, int glob_flags, const char *spec, char *out, int *changed, int action) {
  if (changed) *changed = 0;
  path_copy(out, spec);
  bool quote = glob_flags & JIX_GLOB_QUOTE;
  int env_changed = 0, tilde_changed = 0;
  if ((expand & JIX_FILESEARCH_ENV) && !JIX_FilePathExpandEnv(out, quote ? 1 : 0, &env_changed, action)) return 0;
  if ((expand & JIX_FILESEARCH_TILDE) && !JIX_FilePathExpandTilde(out, &tilde_changed, action)) return 0;
  bool expanded = env_changed || tilde_changed;
  int norm_changed = 0;
  // With JIX_FILESEARCH_TILDE set, text already changed by an expansion is only normalized. With
  // both bits set, "~/x" takes that way while an unchanged "x" is made absolute.
  if ((expand & JIX_FILESEARCH_ABSOLUTE) && !((expand & JIX_FILESEARCH_TILDE) && expanded))
    JIX_FilePathFullName(out, quote ? 1 : 0, &norm_changed, action);
  else
    norm_changed = JIX_FilePathNormalize(out, quote ? 1 : 0);
  // When end is beyond out there is a UNC prefix, and it must be literal: wildcard characters are
  // accepted only after it.
  const char *end = JIX_FilePathUNCEnd(out);
  if (end != out && std::strpbrk(std::string(out, static_cast<size_t>(end - out)).c_str(), "*?[{")) {
    JIX_Message(JIX_M_FILE_BADUNCGLOB, action, out);
    return 0;
  }
  if (changed) *changed = (expanded || norm_changed) ? 1 : 0;
  return 1;
}

JIX_VPTR JIX_FileSearchSimple(const char *spec, JIX_MEMINT *count) {
  char buf[kPathMax + 1];
  // A null or empty specification means "*". The expansion bits are 0, so '~' and environment
  // references stay as written.
  JIX_FileSearchExpand(0, JIX_GLOB_BRACE, spec && *spec ? spec : "*", buf, nullptr, MSG_LONGJMP);
  Collector c;
  JIX_Glob(buf, 0, JIX_GLOB_BRACE, collect, nullptr, &c);
  check(c);
  std::sort(c.found.begin(), c.found.end());
  if (count) *count = static_cast<JIX_MEMINT>(c.found.size());
  return jix::string_list_tmp(c.found);
}

// FILE_SEARCH([spec] | root, pattern) with the keywords of the routine.
// WINDOWS_SHORT_NAMES is accepted and has no effect: names here have one
// form only. FOLD_CASE is off unless asked for, as names here are
// compared with regard to case.
JIX_VPTR JIX_FilePathSearch(int argc, JIX_VPTR *argv, char *argk) {
  struct Kw {
    JIX_KW_RESULT_FIRST_FIELD;
    JIX_VPTR count;
    int glob;    // glob flag bits of the flag keywords
    int expand;  // expansion bits
    int fold;
    int access_error;
    int nosort;
    int kind, access, zero;
    int tests_given;
  };
// Rows made by these macros carry their bit beside JIX_KW_VALUE and share a field, so keywords
// combine: /TEST_READ and /TEST_WRITE both go to access.
#define GLOB_FLAG(name, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(Kw, glob) }
#define EXPAND_FLAG(name, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(Kw, expand) }
#define TEST_FLAG(name, field, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(Kw, field) }
  static const JIX_KW_ITEM kTable[] = {
      {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
      EXPAND_FLAG("EXPAND_ENVIRONMENT", JIX_FILESEARCH_ENV),
      EXPAND_FLAG("EXPAND_TILDE", JIX_FILESEARCH_TILDE),
      {"FOLD_CASE", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, fold)},
      EXPAND_FLAG("FULLY_QUALIFY_PATH", JIX_FILESEARCH_ABSOLUTE),
      {"ISSUE_ACCESS_ERROR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, access_error)},
      GLOB_FLAG("MARK_DIRECTORY", JIX_GLOB_MARK),
      GLOB_FLAG("MATCH_ALL_INITIAL_DOT", JIX_GLOB_ALL_PERIOD | JIX_GLOB_PERIOD),
      GLOB_FLAG("MATCH_INITIAL_DOT", JIX_GLOB_PERIOD),
      {"NOSORT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, nosort)},
      GLOB_FLAG("QUOTE", JIX_GLOB_QUOTE),
      TEST_FLAG("TEST_DIRECTORY", kind, JIX_FILEOP_KIND_DIR),
      TEST_FLAG("TEST_EXECUTABLE", access, JIX_FILEOP_ACCESS_EXECUTE),
      TEST_FLAG("TEST_READ", access, JIX_FILEOP_ACCESS_READ),
      TEST_FLAG("TEST_REGULAR", kind, JIX_FILEOP_KIND_REGULAR),
      TEST_FLAG("TEST_WRITE", access, JIX_FILEOP_ACCESS_WRITE),
      TEST_FLAG("TEST_ZERO_LENGTH", zero, 1),
      {"WINDOWS_SHORT_NAMES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, tests_given)},
      {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef GLOB_FLAG
#undef EXPAND_FLAG
#undef TEST_FLAG
  Kw kw{};
  std::vector<JIX_VPTR> plain(static_cast<size_t>(argc) + 1);
  int n = JIX_KWProcessByOffset(argc, argv, argk, kTable, plain.data(), 1, &kw);
  KwFree release{kw._jix_kw_free};
  int flags = JIX_GLOB_BRACE | kw.glob | (kw.fold ? JIX_GLOB_FOLD_CASE : 0);
  Collector c;
  c.kind = kw.kind;
  c.access = kw.access;
  c.zero_length = kw.zero != 0;
  // Without a test keyword collect skips JIX_FileOpTest altogether, which spares a file test for
  // each match.
  c.tests = kw.kind || kw.access || kw.zero;
  // Without ISSUE_ACCESS_ERROR there is no callback, so nothing is recorded and check stays
  // silent.
  JIX_GLOB_ERROR_CB on_error = kw.access_error ? access_failed : nullptr;
  std::vector<std::string> specs = n > 0 ? strings_of(plain[0]) : std::vector<std::string>{"*"};
  bool tree = n > 1;
  TreeWalk walk{"", flags, on_error, &c};
  if (tree) {
    std::string pattern = strings_of(plain[1]).at(0);
    size_t skip = 0;
    while (skip < pattern.size() && is_path_sep(pattern[skip])) skip++;
    pattern.erase(0, skip);
    if (pattern.empty()) pattern.assign(1, '*');  // g++ 12 at -O3 reports a false -Wrestrict for pattern = "*"
    char buf[kPathMax + 1];
    // Environment references in the pattern are expanded whether or not EXPAND_ENVIRONMENT is set;
    // the expansion keywords govern the roots.
    JIX_FileSearchExpand(JIX_FILESEARCH_ENV, flags, pattern.c_str(), buf, nullptr, MSG_LONGJMP);
    walk.pattern = buf;
  }
  for (const std::string &spec : specs) {
    // Marks where this specification's names begin. Sorting from here keeps the order of the
    // specifications: for ["b*", "a*"] the b names still come first.
    size_t first = c.found.size();
    char buf[kPathMax + 1];
    if (!spec.empty()) {
      JIX_FileSearchExpand(kw.expand, flags, spec.c_str(), buf, nullptr, MSG_LONGJMP);
    } else if (kw.expand & JIX_FILESEARCH_ABSOLUTE) {
      JIX_FileOpGetWorkingDir(buf, MSG_LONGJMP);
      if (!tree) path_copy(buf, path_join(buf, "*"));
    } else {
      path_copy(buf, tree ? "." : "*");
      if (tree) c.strip_dot = true;
    }
    if (tree) {
      std::vector<std::string> roots;
      // The mark flag is removed so that roots come back without a trailing separator. A root may
      // itself be a pattern and name several directories.
      JIX_Glob(buf, 0, flags & ~JIX_GLOB_MARK, root_found, on_error, &roots);
      for (const std::string &root : roots)
        if (walk.walk(root == "." && c.strip_dot ? std::string() : root)) break;
    } else {
      JIX_Glob(buf, 0, flags, collect, on_error, &c);
    }
    check(c);
    if (!kw.nosort) sort_from(c.found, first);
    // An interrupted search still returns the names gathered so far, and COUNT agrees with them.
    if (c.stopped) break;
  }
  if (kw.count) {
    JIX_LONG64 count = static_cast<JIX_LONG64>(c.found.size());
    JIX_StoreScalar(kw.count, JIX_TYP_LONG64, &count);
  }
  return jix::string_list_tmp(c.found);
}

}  // extern "C"
