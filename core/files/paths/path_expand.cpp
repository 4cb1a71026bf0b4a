// Path expansion: absolute and normalised paths, '~' and environment
// substitution. Every operation works in place on a path buffer of 1025
// bytes and keeps its result within the path limit. Nothing here runs a
// shell or any other program: substitution reads the process environment
// only.
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "files/paths/path.hpp"
#include "files/paths/workdir.hpp"
#include "host/os.hpp"

namespace jix {
namespace {

bool sep_or_end(char c) { return c == '\0' || is_path_sep(c); }

// The walk of JIX_FilePathNormalize over a copy of the path.
bool normalize(std::string &p) {
  // The copy lets the end tell a real change from a walk that altered nothing. Each step drops or
  // keeps characters, so the result is never longer than the input and fits the same buffer.
  const std::string before = p;
  size_t i = 0;
  while (i < p.size()) {
    if (!is_path_sep(p[i])) {
      i++;
      continue;
    }
    p[i] = kPathSep;
    char n1 = i + 1 < p.size() ? p[i + 1] : '\0';
    char n2 = i + 2 < p.size() ? p[i + 2] : '\0';
    char n3 = i + 3 < p.size() ? p[i + 3] : '\0';
    if (n1 == '\0') {  // a trailing separator, unless it is the whole path
      if (i != 0) p.erase(i);
      break;
    }
    if (n1 == '.' && sep_or_end(n2)) {  // a "." component
      // i stays where it is, since the next separator has moved into its place and must be looked
      // at again: "a/././b" becomes "a/./b", then "a/b".
      p.erase(i, 2);
      if (p.empty()) p = std::string(1, kPathSep);
      continue;
    }
    if (n1 == '.' && n2 == '.' && sep_or_end(n3)) {  // a ".." component
      if (i == 0) {                                  // cannot climb above the root
        p.erase(1, n3 ? 3 : 2);
        continue;
      }
      size_t j = p.rfind(kPathSep, i - 1);
      bool prev_is_dotdot =
          p.compare(j == std::string::npos ? 0 : j + 1, i - (j == std::string::npos ? 0 : j + 1), "..") == 0;
      // A ".." stays when the component before it is the first of a relative path or is itself a
      // kept "..": "a/../b" and "../../x" come out unchanged. Adding 3 lands on the separator
      // after the dots, or on the end.
      if (j == std::string::npos || prev_is_dotdot) {
        i += 3;
        continue;
      }
      // Removes the previous component together with the dots, then goes back to j so that a
      // following ".." can climb further. In "/a/b/../../c", i is 4 and j is 2, five characters go
      // and "/a/../c" is left; the next round gives "/c".
      p.erase(j, i + 3 - j);
      if (p.empty()) p = std::string(1, kPathSep);
      i = j;
      continue;
    }
    // A pair at the very start is kept, because a UNC path begins with it.
    if (is_path_sep(n1) && i != 0) {  // doubled separators
      p.erase(i + 1, 1);
      continue;
    }
    i++;
  }
  if (p.size() > 2 && p[0] == '.' && p[1] == kPathSep && !is_path_sep(p[2])) p.erase(0, 2);
  return p != before;
}

// A '$' name: '_' or a letter, then '_', letters and digits.
bool name_start(char c) { return c == '_' || std::isalpha(static_cast<unsigned char>(c)); }
bool name_char(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); }

void append_cut(std::string &out, const std::string &text) {
  // The test keeps the unsigned subtraction from wrapping. With 10 bytes of room, a value of 30
  // bytes gives its first 10 and the rest is dropped without a message.
  size_t room = out.size() < static_cast<size_t>(kPathMax) ? kPathMax - out.size() : 0;
  out.append(text, 0, room);
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_FilePathNormalize(char *path, int no_normalize) {
  if (no_normalize) return 0;
  std::string p = path;
  if (!normalize(p)) return 0;
  path_copy(path, p);
  return 1;
}

int JIX_FilePathFullName(char *path, int no_normalize, int *changed, int) {
  if (changed) *changed = 0;
  if (JIX_FilePathUNCEnd(path) != path) return 1;  // a UNC path is left as it is
  bool replaced = false;
  if (!JIX_FilePathIsAbsolute(path)) {
    char cwd[kPathMax + 1];
    if (getcwd(cwd, sizeof(cwd))) {
      std::string full = cwd;
      // An empty path and "." both mean the directory itself. Joining them would leave "/w/" or
      // "/w/." when no_normalize is set.
      bool dot = path[0] == '\0' || std::strcmp(path, ".") == 0;
      if (!dot) {
        // In the root directory the separator is already there; a second one would give "//x",
        // whose leading pair the normalising walk keeps.
        if (full.empty() || !is_path_sep(full.back())) full += kPathSep;
        full += path;
      }
      // A joined path that is too long is not stored: the relative path stays and is still
      // normalised below.
      if (!full.empty() && full.size() <= static_cast<size_t>(kPathMax)) {
        path_copy(path, full);
        replaced = true;
      }
    }
  }
  // Normalising comes after the join, so that ".." can climb out of the working directory: "../x"
  // in "/w" becomes "/w/../x", then "/x".
  bool normalised = JIX_FilePathNormalize(path, no_normalize) != 0;
  if (changed) *changed = (replaced || normalised) ? 1 : 0;
  return 1;
}

int JIX_FilePathExpand(char *path, int action) { return JIX_FilePathFullName(path, 0, nullptr, action); }

int JIX_FilePathExpandTilde(char *path, int *changed, int action) {
  if (changed) *changed = 0;
  const char *p = path;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
  // Leading blanks are dropped only when a tilde follows them; otherwise the path keeps them.
  if (*p != '~') return 1;
  const char *rest = p + 1;
  if (!sep_or_end(*rest)) {
    const char *end = rest;
    while (!sep_or_end(*end)) end++;
    std::string user(rest, static_cast<size_t>(end - rest > 64 ? 64 : end - rest));
    JIX_Message(JIX_M_NOUSRTILDE, action, user.c_str());
    return 0;
  }
  std::string home = home_dir();
  // With "/" as home, "~/x" must give "/x" and not "//x".
  if (home.size() == 1 && is_path_sep(home[0])) home.clear();
  if (home.size() + std::strlen(rest) > static_cast<size_t>(kPathMax)) return 1;
  // rest points into path, so the sum is built as a separate string before path is written over.
  path_copy(path, home + rest);
  if (changed) *changed = 1;
  return 1;
}

int JIX_FilePathExpandEnv(char *path, int quote, int *changed, int action) {
  if (changed) *changed = 0;
  // The result is gathered here and path is written only at the end, so a bad substitution leaves
  // path as it was.
  std::string out;
  bool substituted = false;
  auto put = [&out](char c) {
    if (out.size() < static_cast<size_t>(kPathMax)) out += c;
  };
  auto bad = [action]() {
    JIX_Message(JIX_M_ENVVARBADSUB, action);
    return 0;
  };
  std::vector<char> value;
  const char *p = path;
  while (*p) {
    // An escaped character keeps its backslash and is never taken as the start of a name. The p[1]
    // test stops a final backslash from carrying p past the terminator.
    if (quote && *p == '\\' && p[1]) {
      put(p[0]);
      put(p[1]);
      p += 2;
      continue;
    }
    if (*p != '$') {
      put(*p++);
      continue;
    }
    bool braced = p[1] == '{';
    const char *n = p + (braced ? 2 : 1);
    if (!name_start(*n)) {
      if (braced) return bad();
      put(*p++);
      continue;
    }
    const char *e = n;
    while (name_char(*e)) e++;
    std::string name(n, e);
    bool has_default = false, empty_is_unset = false;
    std::string fallback;
    if (braced) {
      if (*e == ':') {
        if (e[1] != '-') return bad();
        empty_is_unset = true;
        e++;
      }
      if (*e == '-') {
        has_default = true;
        const char *d = ++e;
        while (*e && *e != '}') e++;
        // The default runs to the first '}' and is taken literally, so a '$' inside it is not
        // expanded.
        fallback.assign(d, e);
      }
      if (*e != '}') return bad();
      e++;
    }
    if (value.empty()) value.resize(JIX_OS_ENV_MAX);
    const char *v = JIX_OSGetEnv(name.c_str(), value.data(), empty_is_unset ? 1 : 0);
    if (v)
      append_cut(out, v);
    else if (has_default)
      append_cut(out, fallback);
    // An unset name without a default counts too and simply vanishes: "a$X/b" becomes "a/b".
    // Inserted values are not scanned again, as p goes on in the original path.
    substituted = true;
    p = e;
  }
  if (!substituted) return 1;
  path_copy(path, out);
  if (changed) *changed = 1;
  return 1;
}

}  // extern "C"
