#include "files/paths/path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/os.hpp"
#include "host/prefs.hpp"
#include "windows/devenv/w_commnd.hpp"

namespace jix {
namespace {

// Appends text to out while out stays within the path limit.
void append_limited(std::string &out, const char *text, size_t n) {
  size_t room = out.size() < static_cast<size_t>(kPathMax) ? kPathMax - out.size() : 0;
  out.append(text, n < room ? n : room);
}
void append_limited(std::string &out, const char *text) { append_limited(out, text, std::strlen(text)); }
void append_limited(std::string &out, char c) { append_limited(out, &c, 1); }

const char *dist_dir() {
  const char *dir = JIX_PrefValueJIX_DIR();
  return dir ? dir : "";
}

// Replaces every separator by the written one.
void to_written_sep(std::string &s) {
  for (char &c : s)
    if (is_path_sep(c)) c = kPathSep;
}

// The last component of text[start, end): returns its start after stepping
// back over trailing separators and then over one component.
const char *component_start(const char *start, const char *end) {
  const char *p = end;
  while (p > start && is_path_sep(p[-1])) p--;
  while (p > start && !is_path_sep(p[-1])) p--;
  return p;
}

bool suffix_matches(const char *name, size_t n, const char *suffix, size_t ns, bool fold) {
  const char *tail = name + (n - ns);
  return fold ? strncasecmp(tail, suffix, ns) == 0 : std::strncmp(tail, suffix, ns) == 0;
}

// base, then base with each extension in turn: the first readable file wins.
int try_candidates(int options, char *out, const std::string &base, const char *const *exts, int n_exts,
                   int *found_ext) {
  if (n_exts <= 0) {
    if (!path_readable_file(base.c_str())) return 0;
    path_copy(out, base);
    return 1;
  }
  for (int i = 0; i < n_exts; i++) {
    std::string candidate = base;
    if (!(options & JIX_FILEPATH_OPT_EXT_HAS_DOT)) candidate += '.';
    candidate += exts[i];
    if (candidate.size() > static_cast<size_t>(kPathMax) || !path_readable_file(candidate.c_str())) continue;
    path_copy(out, candidate);
    if (found_ext) *found_ext = i;
    return 1;
  }
  return 0;
}

}  // namespace

void path_copy(char *dst, const std::string &src) {
  size_t n = src.size() < static_cast<size_t>(kPathMax) ? src.size() : kPathMax;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

bool path_readable_file(const char *path) {
  struct stat sb {};
  return stat(path, &sb) == 0 && S_ISREG(sb.st_mode) && access(path, R_OK) == 0;
}

}  // namespace jix

using namespace jix;

extern "C" {

char *JIX_FilePathFromRoot(int options, char *out, const char *root, const char *file, const char *ext,
                           int n_subdirs, const char *const *subdirs) {
  std::string p;
  append_limited(p, root ? root : "");
  if (path_ends_in_sep(p)) p.pop_back();
  for (int i = 0; i < n_subdirs; i++) {
    append_limited(p, kPathSep);
    append_limited(p, subdirs[i]);
  }
  if (file || ext || (options & JIX_FILEPATH_OPT_TRAILING_SEP)) append_limited(p, kPathSep);
  if (file) append_limited(p, file);
  if (ext) {
    if (!(options & JIX_FILEPATH_OPT_EXT_HAS_DOT)) append_limited(p, '.');
    append_limited(p, ext);
  }
  path_copy(out, p);
  return out;
}

char *JIX_FilePathFromDist(int options, char *out, const char *file, const char *ext, int n_subdirs,
                           const char *const *subdirs) {
  return JIX_FilePathFromRoot(options, out, dist_dir(), file, ext, n_subdirs, subdirs);
}

char *JIX_FilePathFromDistBin(int options, char *out, const char *file, const char *ext) {
  static const char *const kBin[] = {"bin", "bin.x86_64"};
  return JIX_FilePathFromDist(options, out, file, ext, 2, kBin);
}

char *JIX_FilePathFromDistHelp(int options, char *out, const char *file, const char *ext) {
  static const char *const kHelp[] = {"help"};
  return JIX_FilePathFromDist(options, out, file, ext, 1, kHelp);
}

int JIX_FilePathSetEnvFromDist(const char *name, int options, const char *file, const char *ext, int n_subdirs,
                               const char *const *subdirs) {
  char path[kPathMax + 1];
  JIX_FilePathFromDist(options, path, file, ext, n_subdirs, subdirs);
  std::string text = std::string(name) + "=" + path;
  return JIX_OSSetEnvInternal(text.c_str(), 0, MSG_RET);
}

const char *JIX_FilePathUNCEnd(const char *path) {
  if (!is_path_sep(path[0]) || !is_path_sep(path[1])) return path;
  const char *p = path + 2;
  const char *host = p;
  while (*p && !is_path_sep(*p)) p++;
  if (p == host || !*p) return path;
  const char *share = ++p;
  while (*p && !is_path_sep(*p)) p++;
  return p == share ? path : p;
}

const char *JIX_FilePathSkipRoot(const char *path) { return JIX_FilePathUNCEnd(path); }

int JIX_FilePathIsAbsolute(const char *path) { return is_path_sep(path[0]) ? 1 : 0; }

int JIX_FilePathHasSeparator(const char *path) { return std::strpbrk(path, "/\\") ? 1 : 0; }

int JIX_FilePathHasGlobChars(const char *path) { return std::strpbrk(path, "$*?[\\{") ? 1 : 0; }

const char *JIX_FilePathBasenameStart(const char *path, int n) {
  const char *root = JIX_FilePathSkipRoot(path);
  const char *p = path + std::strlen(path);
  for (int i = 0; i < n && p > root; i++) p = component_start(root, p);
  return p;
}

char *JIX_FilePathBasename(const char *path, const char *suffix, int suffix_mode, char *out) {
  if (suffix_mode < 0 || suffix_mode > 2)
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "unexpected suffix_opt in JIX_FilePathBasename");
  std::string name = JIX_FilePathBasenameStart(path, 1);
  while (name.size() > 1 && path_ends_in_sep(name)) name.pop_back();
  size_t ns = suffix ? std::strlen(suffix) : 0;
  if (ns && ns < name.size() && suffix_matches(name.c_str(), name.size(), suffix, ns, suffix_mode != 1))
    name.resize(name.size() - ns);
  to_written_sep(name);
  path_copy(out, name);
  return out;
}

char *JIX_FilePathDirname(int mark, int n, const char *path, char *out) {
  const char *root = JIX_FilePathSkipRoot(path);
  const char *comp = JIX_FilePathBasenameStart(path, n);
  std::string prefix(path, root);
  // The rest is one component, or only separators: no directory part of its own.
  if (comp == root) {
    std::string r = prefix;
    to_written_sep(r);
    bool rest_sep = is_path_sep(*root);
    if (!rest_sep) {
      if (prefix.empty()) r += '.';
      if (mark) r += kPathSep;
    } else if (prefix.empty()) {
      r += kPathSep;
    }
    path_copy(out, r);
    return out;
  }
  std::string r(path, comp);
  if (r.size() > static_cast<size_t>(kPathMax)) {
    path_copy(out, r);
    return out;
  }
  while (r.size() > prefix.size() + 1 && path_ends_in_sep(r)) r.pop_back();
  if (mark && !path_ends_in_sep(r)) r += kPathSep;
  to_written_sep(r);
  path_copy(out, r);
  return out;
}

// One directory of a search: dir + separator + file + each extension.
int JIX_FilePathTryExtensions(int options, char *out, const char *dir_in, const char *file, const char *const *exts,
                              int n_exts, int *found_ext) {
  std::string dir = dir_in;
  while (path_ends_in_sep(dir)) dir.pop_back();
  if (dir.size() >= static_cast<size_t>(kPathMax - 1)) return 0;
  std::string base = dir;
  base += kPathSep;
  base += file;
  if (base.size() > static_cast<size_t>(kPathMax)) return 0;
  return try_candidates(options, out, base, exts, n_exts, found_ext);
}

int JIX_FilePathSearchList(int options, char *out, const char *file, const char *const *exts, int n_exts,
                           int *found_ext, int try_first, const char *list) {
  if (try_first && try_candidates(options, out, file, exts, n_exts, found_ext)) return 1;
  if (!list) return 0;
  const char *p = list;
  while (*p) {
    while (*p == kListSep || *p == ' ' || *p == '\t') p++;
    if (!*p) break;
    const char *end = std::strchr(p, kListSep);
    if (!end) end = p + std::strlen(p);
    const char *e = end;
    while (e > p && (e[-1] == ' ' || e[-1] == '\t')) e--;
    if (e - p <= kPathMax &&
        JIX_FilePathTryExtensions(options, out, std::string(p, e).c_str(), file, exts, n_exts, found_ext))
      return 1;
    p = end;
  }
  return 0;
}

int JIX_GetFullFilePath(const char *name, char *out, int size, const char *ext, int search) {
  return JIX_WinResolveFilePath(name, out, size, ext, search);
}

char *JIX_FilePathGetTmpDir(char *out) {
  std::string dir;
  if (auto pref = pref_text("JIX_TMPDIR")) dir = *pref;
  if (dir.empty()) dir = os_temp_dir();
  if (!dir.empty() && !path_ends_in_sep(dir) && dir.size() < static_cast<size_t>(kPathMax)) dir += kPathSep;
  path_copy(out, dir);
  return out;
}

}  // extern "C"
