// Application user directories: the per-user tree ".jix" in the home
// directory, with one directory per author and, below it, one per
// application whose name can carry the versions and systems it is
// restricted to. Every directory holds a "Readme.txt" that says who made it
// and why; a README is rewritten only when a caller asks for a newer
// version than the one it carries.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/paths/app_user_dir.hpp"
#include "files/fileop.hpp"
#include "files/paths/path.hpp"
#include "files/streams/sfile.hpp"
#include "runtime/strings/string_text.hpp"
#include "runtime/values/copy.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Names, makes and lists per-user directories in three levels: a root in the home directory, an
// author and an application. A word of restriction bits decides which parts follow the
// application's name, and JIX_AppUserDirPath turns names and word into a path, or into a search
// pattern when query bits are set. JIX_AppUserDirEnsure makes the levels from the root down and
// leaves a README in each. The two exported routines check their arguments, then drive these
// steps. The root path and the flags for finished levels are kept for the whole process.
constexpr char kCoreAuthor[] = "jix";
// Reads "jix_8_5" in a directory name, since the name filter turns the dot into an underscore; the
// README shows it unfiltered. The "jix_" start must agree with the query pattern "jix_*".
constexpr char kRelease[] = "jix_8.5";
constexpr char kReleaseText[] = "8.5.1";
constexpr char kReadme[] = "Readme.txt";
constexpr int kReadmeLine = 256;
// Must hold at least the run of dashes that JIX_AppUserDirReadmeIsOld looks for, as this line
// marks both ends of the README header.
const std::string kDashes(69, '-');

// Restriction bits, in the order their parts follow the name.
constexpr int kAppVersion = 0x1, kRestrictRelease = 0x2, kOs = 0x4, kFamily = 0x8, kArch = 0x10, kMemoryBits = 0x20,
              kOffsetBits = 0x40;

// The closing null ends the loop in lines_of. A change to this text reaches directories that
// already have a README only if the root's readme_version in JIX_AppUserDirEnsureAuthor is raised
// too. The dashed lines in it do not disturb the version scan, which stops at the end of the
// header.
const char *const kRootText[] = {"This is the JIX application user directory, also called the .jix",
                                 "directory. It was made by JIX on the date shown above, to hold",
                                 "files that must persist from one run of JIX to the next: for",
                                 "example the configuration of the interactive tools, the saved",
                                 "command history, preferences the user has set, and data that",
                                 "applications written in the JIX language keep between sessions.",
                                 "",
                                 "Every user has one of these directories of their own. It is not",
                                 "shared with other users, and nothing in it is needed by anyone",
                                 "but the user whose home directory holds it.",
                                 "",
                                 "Why does the name begin with a dot, and why is it in my home directory?",
                                 "------------------------------------------------------------------------",
                                 "On Unix, files and directories whose names begin with a dot are",
                                 "hidden from ordinary directory listings, and programs keep the",
                                 "settings of each user in such dot-files and dot-directories in the",
                                 "user's home directory. The home directory is the one place that",
                                 "every user owns, that outlives any one session, and that programs",
                                 "can find without being told.",
                                 "",
                                 "JIX follows this convention on every platform it runs on, so that",
                                 "the directory has the same name and the same place everywhere, and",
                                 "so that instructions written for one platform hold on the others.",
                                 "",
                                 "Can I store things here?",
                                 "------------------------",
                                 "Yes. Applications written in the JIX language are encouraged to",
                                 "keep their per-user data here rather than in directories of their",
                                 "own choosing. The APP_USER_DIR function knows where this directory",
                                 "lies on the current platform and how to place content in it: it",
                                 "makes the author and application directories described below,",
                                 "writes their README files, and returns the path of the application",
                                 "directory, into which the application may then write what it likes.",
                                 "",
                                 "Using APP_USER_DIR rather than building the path by hand keeps the",
                                 "data of different applications, and of different versions of one",
                                 "application, apart, and lets users find and remove it easily.",
                                 "",
                                 "Organization of the .jix directory",
                                 "----------------------------------",
                                 "The directory has three levels:",
                                 "",
                                 "    - This directory, the root, with this README.",
                                 "",
                                 "    - Below it, one directory per author: an organization or person",
                                 "      that writes JIX applications. Each author directory holds a",
                                 "      README from that author saying who they are.",
                                 "",
                                 "    - Below each author directory, one directory per application,",
                                 "      also with a README saying what the application keeps there.",
                                 "",
                                 "The name of an application directory can carry the versions and",
                                 "systems that its content is restricted to (see the options of",
                                 "APP_USER_DIR), so that incompatible builds of one application keep",
                                 "separate data: for example a directory for one release of JIX on",
                                 "one operating system, and another for the next release.",
                                 "",
                                 "The README files carry a version number. An application that needs",
                                 "a newer README rewrites it; an older one leaves a newer README as",
                                 "it is.",
                                 "",
                                 "The content of an application directory belongs to the application",
                                 "that made it. JIX itself reads and writes only its own directories",
                                 "(below the author directory \"jix\").",
                                 "",
                                 "Deleting the .jix directory",
                                 "---------------------------",
                                 "You may delete this directory, or any directory below it. The",
                                 "information kept here is made again, with default values, the next",
                                 "time the applications that use it run. However:",
                                 "",
                                 "    - Do not delete it while JIX is running and using it. Files",
                                 "      that JIX or an application has open may be lost or left",
                                 "      half written, and the directory may be made again at once.",
                                 "",
                                 "    - Applications lose their personal settings and saved data:",
                                 "      preferences, histories, downloaded files and anything else",
                                 "      they kept here start again from nothing.",
                                 "",
                                 "    - An application's README may state rules of its own about",
                                 "      deleting its directory: read it first.",
                                 "",
                                 "If you only want to remove the data of one application, delete its",
                                 "directory below its author's directory and leave the rest in place.",
                                 "",
                                 "Where to find more",
                                 "------------------",
                                 "The documentation of APP_USER_DIR and APP_USER_DIR_QUERY describes",
                                 "how applications place content here, and how to list the author and",
                                 "application directories that exist.",
                                 "",
                                 "The README files below this one say who made each directory and why.",
                                 "",
                                 "This file is written by JIX. It is rewritten only when a newer",
                                 "version of it is needed; changes you make to it are kept until then.",
                                 nullptr};
// Also the text for another author when the caller gives none.
const char *const kCoreAuthorText[] = {"   This is the author subdirectory used by core JIX",
                                       "functionality as well as vendor supplied applications.", nullptr};

// Lasts for the process. The flags let later calls skip the disk checks for the root and the core
// author directory; other author directories and the application directories have no flag and are
// checked on each call.
struct State {
  std::string root;
  bool root_checked = false;
  bool core_checked = false;
};
State &state() {
  static State s;
  return s;
}

// !VERSION's fields for the restriction parts.
std::string version_text(JIX_STRING *s) { return s ? string_text(*s) : std::string(); }
// Gives 64 where pointers have 8 bytes, which becomes the name part "m64".
int memory_bits() { return static_cast<int>(sizeof(void *) * 8); }
constexpr int kOffsetBitsValue = 64;

}  // namespace

// Appends one name or restriction part through the name filter.
bool JIX_AppUserDirAppendPart(std::string &out, const std::string &part, bool dash, size_t &left) {
  // left is the room still free for this name. It is tested before anything is appended, so a
  // refused part leaves both out and left unchanged. The filter puts one character for one, which
  // is why the length of part can be counted in advance.
  size_t need = part.size() + (dash ? 1 : 0);
  if (need > left) return false;
  if (dash) out += '-';
  for (char c : part) {
    // "My App (v2)" becomes "my_app__v2_". A dash inside a part is replaced as well, so that a
    // dash in the finished name stands only between parts.
    if (std::strchr(" \t()-.:<>", c))
      out += '_';
    else
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  left -= need;
  return true;
}

namespace {

// Case does not count, so "JIX" names the core author too.
bool is_core(const std::string &author) { return strcasecmp(author.c_str(), kCoreAuthor) == 0; }

}  // namespace

// The path of an application directory; false after -307.
bool JIX_AppUserDirPath(int word, int query, const std::string &author, const std::string &app,
                        const std::string &version, std::string &out) {
  // The version text alone decides this bit, whatever the caller passed, so the number in the name
  // and the version part cannot disagree.
  if (!version.empty())
    word |= kAppVersion;
  else
    word &= ~kAppVersion;
  // A restriction to the system makes the one to its family redundant. Dropping the family bit
  // gives both requests the same directory.
  if (word & kOs) word &= ~kFamily;
  std::string a, n;
  size_t left = kPathMax;
  bool ok = JIX_AppUserDirAppendPart(a, author.empty() ? kCoreAuthor : author, false, left);
  // Each name gets the full allowance of its own; the limit on the whole path is tested further
  // down.
  left = kPathMax;
  ok = ok && JIX_AppUserDirAppendPart(n, app, false, left);
  // The word goes into the name as a decimal number, which keeps different sets of restrictions
  // apart even where their values look alike. Application "demo" with version "1.0" and the memory
  // bits has word 1 + 32 = 33 and becomes "demo-33-1_0-m64" with 8-byte pointers. Without
  // restrictions the name is just "demo".
  if (word) {
    // Appended piece by piece: g++ 12 at -O3 reports a false -Wrestrict for a literal + std::string.
    n.append("-").append(std::to_string(word));
    // The order of the rows is the order of the parts in the name. Changing it, or the value of a
    // bit, would give existing directories names that are no longer found.
    struct Part {
      int bit;
      std::string value, query;
    } parts[] = {
        {kAppVersion, version, "*"},
        {kRestrictRelease, kRelease, "jix_*"},
        {kOs, version_text(JIX_SysvVersionOS()), "*"},
        {kFamily, version_text(JIX_SysvVersionOSFamily()), "*"},
        {kArch, version_text(JIX_SysvVersionArch()), "*"},
        {kMemoryBits, std::string("m").append(std::to_string(memory_bits())), "m*"},
        {kOffsetBits, std::string("f").append(std::to_string(kOffsetBitsValue)), "f*"},
    };
    for (const Part &p : parts) {
      // A query bit without its restriction bit has no effect, because the part is skipped here
      // before query is looked at.
      if (!(word & p.bit) || !ok) continue;
      // A queried part goes in as a wildcard in place of this session's value: with query 1 the
      // example above becomes "demo-33-*-m64". The number stays exact, so only directories made
      // under the same set of restrictions can match.
      if (query & p.bit) {
        if (n.size() + p.query.size() + 1 > static_cast<size_t>(kPathMax))
          ok = false;
        else
          n.append("-").append(p.query);
      } else {
        ok = JIX_AppUserDirAppendPart(n, p.value, true, left);
      }
    }
  }
  char buf[kPathMax + 1];
  const char *subs[] = {a.c_str()};
  const std::string &root = JIX_AppUserDirRoot();
  // Joined here only to measure the result: buf has room for kPathMax characters and the
  // terminator, so a longer path must be turned away before buf is filled.
  std::string full = path_join(path_join(root, a), n);
  if (!ok || full.size() > static_cast<size_t>(kPathMax)) {
    JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, "application user directory");
    return false;
  }
  out = JIX_FilePathFromRoot(0, buf, root.c_str(), n.c_str(), nullptr, 1, subs);
  return true;
}


// True when the README must be written: missing, without a version line, or
// of an older version than wanted.
bool JIX_AppUserDirReadmeIsOld(const std::string &path, int wanted) {
  std::FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return true;
  char line[kReadmeLine + 1];
  int separators = 0;
  // Stays true unless a version line is found, so a README whose header has none is written anew.
  bool old = true;
  while (std::fgets(line, sizeof line, f)) {
    const char *p = line;
    while (*p == ' ' || *p == '\t') p++;
    // Compares the 15 characters of the label without regard to case; the number follows after
    // optional blanks.
    if (strncasecmp(p, "README Version:", 15) == 0) {
      p += 15;
      while (*p == ' ' || *p == '\t') p++;
      // atoi gives 0 for text that is no number, which is older than any wanted version from 1 up.
      // An equal version is not old, so the file is kept.
      old = std::atoi(p) < wanted;
      break;
    }
    // The scan ends at the second dashed line, the end of the header, so a line in the body that
    // happens to start with the same label is not taken for the version.
    if (std::strstr(p, "-------------------------") && ++separators == 2) break;
  }
  std::fclose(f);
  return old;
}

namespace {

// word and version hold the restrictions of an application directory and are shown only when
// criteria is set, which the root and author levels leave off. version is the application's, while
// readme_version is the number that decides on rewriting.
struct Readme {
  int word = 0;
  bool criteria = false;
  std::string dir, purpose, version;
  std::vector<std::string> text;
  int readme_version = 1;
};

void JIX_AppUserDirWriteReadme(const Readme &r) {
  std::string path = path_join(r.dir, kReadme);
  // Leaving here keeps a README that is recent enough exactly as it stands, with changes the user
  // has made to it.
  if (!JIX_AppUserDirReadmeIsOld(path, r.readme_version)) return;
  JIX_USER_INFO info{};
  JIX_GetUserInfo(&info);
  std::string t;
  // The lines are gathered in memory first, so the file gets its whole content in one write.
  auto line = [&t](const std::string &s) { t += s + "\n"; };
  line(kDashes);
  line("Directory: " + r.dir);
  line("Purpose:   " + r.purpose);
  line(std::string("User:  ") + info.logname + "@" + info.host);
  line(std::string("Date:  ") + info.date);
  line(std::string("README Creator:  JIX ") + kReleaseText + " (" + version_text(JIX_SysvVersionOS()) + " " +
       version_text(JIX_SysvVersionArch()) + " m" + std::to_string(memory_bits()) + " f" +
       std::to_string(kOffsetBitsValue) + ")");
  // The label must stay as JIX_AppUserDirReadmeIsOld expects it, and the line must stay between
  // the two dashed ones; otherwise the README would count as old at every check.
  line("README Version:  " + std::to_string(r.readme_version));
  if (r.criteria) {
    int w = r.word;
    if (w & kOs) w &= ~kFamily;
    // The version is tested by its text because its bit may be missing from word:
    // JIX_AppUserDirPath sets that bit only in its own copy.
    if (!w && r.version.empty()) {
      line("Sharing Criteria: <no restrictions>");
    } else {
      line("Sharing Criteria:");
      if (!r.version.empty()) line("    Application Version:       " + r.version);
      if (w & kRestrictRelease) line(std::string("    !VERSION.RELEASE:          ") + kRelease);
      if (w & kOs) line("    !VERSION.OS:               " + version_text(JIX_SysvVersionOS()));
      if (w & kFamily) line("    !VERSION.OS_FAMILY:        " + version_text(JIX_SysvVersionOSFamily()));
      if (w & kArch) line("    !VERSION.ARCH:             " + version_text(JIX_SysvVersionArch()));
      if (w & kMemoryBits) line("    !VERSION.MEMORY_BITS:      " + std::to_string(memory_bits()));
      if (w & kOffsetBits) line("    !VERSION.FILE_OFFSET_BITS: " + std::to_string(kOffsetBitsValue));
    }
  }
  line(kDashes);
  line("");
  for (const std::string &s : r.text) line(s);
  // A newer README replaces the old one only once it is written whole.
  JIX_SFILE_OPEN_OPTS opts{};
  opts.options = kSFileOptReplace;
  JIX_SFILE *s = JIX_SFileOpen(JIX_FILE_UNIT_NONE, path.c_str(), JIX_FILE_ACCESS_W | JIX_FILE_ACCESS_NEW, 0, 0, 0,
                               &opts, MSG_LONGJMP, nullptr);
  JIX_ERRSTATE es{};
  JIX_SFileWrite(t.data(), 1, static_cast<JIX_MEMINT>(t.size()), s, MSG_SUPPRESS, &es);
  JIX_SFileClose(s, 1, nullptr, MSG_SUPPRESS, &es);
}

std::vector<std::string> lines_of(const char *const *list) {
  std::vector<std::string> out;
  // A null list gives no lines, the same as a list that holds only the closing null.
  for (; list && *list; list++) out.emplace_back(*list);
  return out;
}

void ensure_dir(const std::string &dir) {
  // A directory that exists already is left as it is, including its permissions.
  if (!JIX_FileOpIsDir(dir.c_str(), 0)) JIX_FileOpMkdir(dir.c_str(), 0755, MSG_LONGJMP, nullptr);
}

}  // namespace

const std::string &JIX_AppUserDirRoot() {
  State &s = state();
  // An empty root means that the home directory has not been looked up yet. Once set, the path
  // stays the same for the rest of the process.
  if (s.root.empty()) {
    JIX_USER_INFO info{};
    JIX_GetUserInfo(&info);
    std::string home = info.homedir;
    // A home of "/" gives "/.jix" and not "//.jix", while "/home/user" gives "/home/user/.jix".
    s.root = path_ends_in_sep(home) ? home + ".jix" : home + kPathSep + ".jix";
  }
  return s.root;
}


// The root and the author directory with their READMEs.
void JIX_AppUserDirEnsureAuthor(const std::string &author_in, const std::string &desc,
                                const std::vector<std::string> *text, int version) {
  State &s = state();
  // Called for its effect: it fills s.root, which is used directly from here on.
  JIX_AppUserDirRoot();
  if (!s.root_checked) {
    ensure_dir(s.root);
    Readme r;
    r.dir = s.root;
    r.purpose = "JIX Application User Directory";
    r.text = lines_of(kRootText);
    // Raise this number together with any change to kRootText, or a README that already carries 2
    // is kept with the old text.
    r.readme_version = 2;
    JIX_AppUserDirWriteReadme(r);
    // Set last, so that a call which did not get this far leaves the root to be checked again by
    // the next one.
    s.root_checked = true;
  }
  // Callers may name the core author or leave the author empty; both lead to the same directory
  // and the same flag.
  bool core = author_in.empty() || is_core(author_in);
  if (core && s.core_checked) return;
  std::string name;
  size_t left = kPathMax;
  if (!JIX_AppUserDirAppendPart(name, core ? kCoreAuthor : author_in, false, left))
    JIX_Message(JIX_M_FILE_NAMETOOLONG, MSG_LONGJMP, "author directory");
  std::string dir = path_join(s.root, name);
  ensure_dir(dir);
  Readme r;
  r.dir = dir;
  r.purpose = "Author directory for " + (core || desc.empty() ? std::string("Talwen, Inc.") : desc);
  // For the core author the description, text and version of the caller are all passed over in
  // favour of the fixed ones, so an application that stores its data under that author cannot
  // change its README.
  r.text = (!core && text) ? *text : lines_of(kCoreAuthorText);
  r.readme_version = core ? 2 : version;
  JIX_AppUserDirWriteReadme(r);
  if (core) s.core_checked = true;
}

// The whole chain of one application directory: the author level, the
// application directory (its path built unless path_given) and its README.
bool JIX_AppUserDirEnsure(int word, bool path_given, std::string &path, const std::string &author,
                          const std::string &author_desc, const std::vector<std::string> *author_text,
                          int author_version, const std::string &app, const std::string &app_version,
                          const std::string &purpose, const std::vector<std::string> &text, int readme_version) {
  if (word & kOs) word &= ~kFamily;
  JIX_AppUserDirEnsureAuthor(author, author_desc, author_text, author_version);
  // Query 0 leaves no wildcards in the path, as it names a directory to be made. With path_given
  // the caller's path is used as it comes, and the names then serve only for the author level and
  // the README.
  if (!path_given && !JIX_AppUserDirPath(word, 0, author, app, app_version, path)) return false;
  ensure_dir(path);
  Readme r;
  r.word = word;
  r.criteria = true;
  r.dir = path;
  r.purpose = purpose;
  r.version = app_version;
  r.text = text;
  r.readme_version = readme_version;
  JIX_AppUserDirWriteReadme(r);
  return true;
}

namespace {

std::string first_text(JIX_VPTR v, bool must_not_be_empty) {
  if (v->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(v, MSG_LONGJMP);
  // The text is taken straight from the variable's data in memory below, so a file variable is
  // refused before that.
  if (v->flags & JIX_VAR_FILE) JIX_MessageVE_NOFILE(v, MSG_LONGJMP);
  const JIX_STRING &s = (v->flags & JIX_VAR_ARRAY) ? *reinterpret_cast<JIX_STRING *>(v->value.arr->data)
                                                   : v->value.str;
  // Only the first element of an array is tested and returned; the later ones are not looked at.
  if (must_not_be_empty && s.slen == 0) JIX_MessageVarError(JIX_M_NULLSTR, v, MSG_LONGJMP);
  return string_text(s);
}

std::vector<std::string> all_text(JIX_VPTR v) {
  // Called for its type and file checks alone. Empty text is allowed here, so a README body may
  // have blank lines.
  first_text(v, false);
  std::vector<std::string> out;
  // A scalar string is treated as an array of one element, with s pointing at the value inside the
  // variable.
  JIX_MEMINT n = (v->flags & JIX_VAR_ARRAY) ? v->value.arr->n_elts : 1;
  const JIX_STRING *s = (v->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(v->value.arr->data)
                                                   : &v->value.str;
  for (JIX_MEMINT i = 0; i < n; i++) out.push_back(string_text(s[i]));
  return out;
}

// Filled through the offsets in the keyword tables, so a field and the table rows that name it
// must agree in type. restrict_word and query use the same bits and are handed to
// JIX_AppUserDirPath as a pair.
struct Kw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR author_text;
  int author_version;
  JIX_VPTR count;
  int exclude_current;
  int query;
  int restrict_word;
  JIX_STRING app_version;
};
// Each row carries its own bit and all of them point at restrict_word, so the keywords that are
// set come together in one word and not in a field each.
#define RESTRICT(name, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(Kw, restrict_word) }
#define QUERY(name, bit) \
  { name, JIX_TYP_LONG, 1, JIX_KW_ZERO | JIX_KW_VALUE | (bit), nullptr, JIX_KW_OFFSET(Kw, query) }
// The restriction keywords, which both routines take.
#define RESTRICT_ROWS \
  {"RESTRICT_APPVERSION", JIX_TYP_STRING, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, app_version)}, \
      RESTRICT("RESTRICT_ARCH", kArch), RESTRICT("RESTRICT_FAMILY", kFamily), \
      RESTRICT("RESTRICT_FILE_OFFSET_BITS", kOffsetBits), RESTRICT("RESTRICT_JIX_RELEASE", kRestrictRelease), \
      RESTRICT("RESTRICT_MEMORY_BITS", kMemoryBits), RESTRICT("RESTRICT_OS", kOs)
// The closing row with a null name ends the table. RESTRICT_APPVERSION is the one restriction that
// stores text; its bit is worked out later from that text.
const JIX_KW_ITEM kDirKeywords[] = {
    {"AUTHOR_README_TEXT", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, author_text)},
    {"AUTHOR_README_VERSION", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, author_version)},
    RESTRICT_ROWS,
    {nullptr, 0, 0, 0, nullptr, nullptr}};
// QUERY_APPVERSION is a plain flag here, unlike RESTRICT_APPVERSION: the pattern needs a wildcard
// for the version, not a value.
const JIX_KW_ITEM kQueryKeywords[] = {
    {"COUNT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, count)},
    {"EXCLUDE_CURRENT", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(Kw, exclude_current)},
    QUERY("QUERY_APPVERSION", kAppVersion),
    QUERY("QUERY_ARCH", kArch),
    QUERY("QUERY_FAMILY", kFamily),
    QUERY("QUERY_FILE_OFFSET_BITS", kOffsetBits),
    QUERY("QUERY_JIX_RELEASE", kRestrictRelease),
    QUERY("QUERY_MEMORY_BITS", kMemoryBits),
    QUERY("QUERY_OS", kOs),
    RESTRICT_ROWS,
    {nullptr, 0, 0, 0, nullptr, nullptr}};
#undef RESTRICT_ROWS
#undef RESTRICT
#undef QUERY

struct Parsed : KwScope<Kw> {
  std::vector<JIX_VPTR> plain;
  // With one slot more than there are arguments, plain has room even when none of them is a
  // keyword, and it is not empty when argc is 0.
  Parsed(int argc, JIX_VPTR *argv, char *argk, const JIX_KW_ITEM *table) : plain(static_cast<size_t>(argc) + 1) {
    JIX_KWProcessByOffset(argc, argv, argk, table, plain.data(), 1, &kw);
  }
};

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

// APP_USER_DIR(author, author_description, application,
// application_description, readme_text, readme_version, keywords)
JIX_VPTR JIX_AppUserDir(int argc, JIX_VPTR *argv, char *argk) {
  Parsed p(argc, argv, argk, kDirKeywords);
  Kw &kw = p.kw;
  std::string author = first_text(p.plain[0], true);
  std::string author_desc = first_text(p.plain[1], true);
  std::string app = first_text(p.plain[2], true);
  std::string app_desc = first_text(p.plain[3], true);
  std::vector<std::string> text = all_text(p.plain[4]);
  int version = JIX_LongScalar(p.plain[5]);
  // Version 0 is what JIX_AppUserDirQuery gives the README of a directory it makes itself. Keeping
  // this routine at 1 or above means that its text replaces such a README.
  if (version < 1) version = 1;
  // The field is 0 when the keyword is absent, which becomes version 1 here.
  int author_version = kw.author_version < 1 ? 1 : kw.author_version;
  std::vector<std::string> author_text;
  if (kw.author_text) author_text = all_text(kw.author_text);
  std::string app_version = string_text(kw.app_version);
  std::string path;
  // Any spelling of the core author is passed on as an empty name, which the lower levels replace
  // with kCoreAuthor. A null author text, as opposed to an empty one, makes them use the built-in
  // text.
  JIX_AppUserDirEnsure(kw.restrict_word, false, path, is_core(author) ? "" : author, author_desc,
                       kw.author_text ? &author_text : nullptr, author_version, app, app_version, app_desc, text,
                       version);
  return JIX_StrToSTRING(path.c_str());
}

// APP_USER_DIR_QUERY(author, application, keywords)
JIX_VPTR JIX_AppUserDirQuery(int argc, JIX_VPTR *argv, char *argk) {
  Parsed p(argc, argv, argk, kQueryKeywords);
  Kw &kw = p.kw;
  std::string author = first_text(p.plain[0], true);
  std::string app = first_text(p.plain[1], true);
  if (is_core(author)) author.clear();
  std::string app_version = string_text(kw.app_version);
  int word = kw.restrict_word;
  if (word & kOs) word &= ~kFamily;
  JIX_AppUserDirRoot();
  // Without COUNT the directory for this session's own values is made first if it is missing. Its
  // README gets version 0 and no body, and one that already carries version 0 or higher is left
  // alone, so asking does not overwrite what the application wrote.
  if (!kw.count) {
    std::string current;
    JIX_AppUserDirEnsure(word, false, current, author, "", nullptr, 0, app, app_version, "", {}, 0);
  }
  std::string pattern;
  // Only this call gets the query bits. When none of them matches a restriction in word, the
  // pattern is the path of a single directory.
  JIX_AppUserDirPath(word, kw.query, author, app, app_version, pattern);
  JIX_MEMINT n = 0;
  JIX_VPTR found = JIX_FileSearchSimple(pattern.c_str(), &n);
  if (kw.exclude_current && n > 0) {
    std::string current;
    // The same word with query 0 gives the exact path of this session's directory, to compare the
    // matches with.
    JIX_AppUserDirPath(word, 0, author, app, app_version, current);
    std::vector<std::string> kept;
    const JIX_STRING *s = (found->flags & JIX_VAR_ARRAY) ? reinterpret_cast<JIX_STRING *>(found->value.arr->data)
                                                         : &found->value.str;
    for (JIX_MEMINT i = 0; i < n; i++) {
      std::string m = string_text(s[i]);
      if (!JIX_FileOpSameName(m.c_str(), current.c_str(), 1, nullptr, nullptr, MSG_LONGJMP)) kept.push_back(m);
    }
    // The matches to keep were copied into kept before, so the search result can be released
    // before found is pointed at its replacement.
    JIX_Deltmp(found);
    n = static_cast<JIX_MEMINT>(kept.size());
    // With nothing left the result is a scalar empty string, not an array, and COUNT of 0 tells
    // the caller that it is no match.
    if (kept.empty()) {
      found = JIX_StrToSTRING("");
    } else {
      auto *out = reinterpret_cast<JIX_STRING *>(JIX_MakeTempVector(JIX_TYP_STRING, n, 0, &found));
      for (JIX_MEMINT i = 0; i < n; i++) JIX_StrStore(&out[i], kept[static_cast<size_t>(i)].c_str());
    }
  }
  if (kw.count) {
    // Taken after the exclusion, so COUNT agrees with the list that is returned. The copy gives
    // the store a variable of exactly the type it is told.
    JIX_LONG64 c = n;
    JIX_StoreScalar(kw.count, JIX_TYP_LONG64, &c);
  }
  return found;
}

}  // extern "C"
