// The glob engine: a path pattern with wildcards ('*', '?', '[...]'),
// brace alternatives and backslash quoting turned into the existing paths
// it names, one callback per path. Every component is matched against a
// real directory listing, so results carry the names as the file system
// spells them, and only the directories on the way of the pattern are
// listed. A leading part of the pattern can be protected: its characters
// are literal whatever they are (a directory name holding '[' or '*').
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/fileop.hpp"
#include "files/paths/path.hpp"

namespace jix {
namespace {

using Cell = uint16_t;
constexpr Cell kProtected = 0x4000;
constexpr Cell kMeta = 0x8000;
constexpr Cell kChar = 0x00FF;
constexpr Cell kAll = kMeta | '*';
constexpr Cell kOne = kMeta | '?';
constexpr Cell kSet = kMeta | '[';
constexpr Cell kNot = kMeta | '!';
constexpr Cell kRange = kMeta | '-';
constexpr Cell kEnd = kMeta | ']';
constexpr size_t kMaxCells = kPathMax;

using Cells = std::vector<Cell>;

bool is_literal(Cell c, char ch) { return !(c & kMeta) && (c & kChar) == static_cast<unsigned char>(ch); }
bool unprotected(Cell c, char ch) {
  return !(c & (kProtected | kMeta)) && (c & kChar) == static_cast<unsigned char>(ch);
}
bool is_sep_cell(Cell c) { return !(c & kMeta) && (c & kChar) == static_cast<unsigned char>(kPathSep); }

struct Glob {
  int flags;
  JIX_GLOB_MATCH_CB match;
  JIX_GLOB_ERROR_CB error;
  void *data;

  bool fold() const { return flags & JIX_GLOB_FOLD_CASE; }
  unsigned char low(unsigned char c) const { return fold() ? static_cast<unsigned char>(std::tolower(c)) : c; }

  // One name against the cells of one segment.
  bool JIX_GlobMatch(const char *name, const Cell *p, const Cell *end) const {
    while (p < end) {
      Cell c = *p++;
      if (c == kAll) {
        if (p == end) return true;
        for (const char *t = name; *t; t++)
          if (JIX_GlobMatch(t, p, end)) return true;
        return false;
      }
      if (!*name) return false;
      unsigned char ch = low(static_cast<unsigned char>(*name));
      if (c == kOne) {
        name++;
        continue;
      }
      if (c == kSet) {
        bool negate = p < end && *p == kNot;
        if (negate) p++;
        bool hit = false;
        while (p < end && *p != kEnd) {
          unsigned char a = low(static_cast<unsigned char>(*p & kChar));
          if (p + 2 < end && p[1] == kRange) {
            unsigned char b = low(static_cast<unsigned char>(p[2] & kChar));
            if (a <= ch && ch <= b) hit = true;
            p += 3;
          } else {
            if (a == ch) hit = true;
            p++;
          }
        }
        if (p < end) p++;  // the set's end
        if (hit == negate) return false;
        name++;
        continue;
      }
      if (low(static_cast<unsigned char>(c & kChar)) != ch) return false;
      name++;
    }
    return *name == '\0';
  }

  // Delivers a path once the pattern is used up; true stops the search.
  bool JIX_GlobExists(std::string &path) const {
    struct stat sb {};
    if (path.empty() || stat(path.c_str(), &sb) != 0) return false;
    std::string out = path;
    if ((flags & JIX_GLOB_MARK) && S_ISDIR(sb.st_mode) && !path_ends_in_sep(out)) out += kPathSep;
    return match(out.c_str(), data) != 0;
  }

  // Walks the pattern from position i with the path built so far.
  bool JIX_GlobWalk(const Cells &pat, size_t i, std::string path) const {
    while (i < pat.size() && is_sep_cell(pat[i])) {
      path += kPathSep;
      i++;
    }
    if (i == pat.size()) return JIX_GlobExists(path);
    size_t end = i;
    while (end < pat.size() && !is_sep_cell(pat[end])) end++;
    return JIX_GlobListDir(pat, i, end, path);
  }

  bool JIX_GlobListDir(const Cells &pat, size_t b, size_t e, const std::string &path) const {
    DirListing listing(path.empty() ? "." : path.c_str());
    if (!listing.ok()) {
      int err = listing.error();
      if (!error || err == ENOENT || err == ENOTDIR) return false;
      return error(path.c_str(), err, data) != 0;
    }
    bool literal_dot = is_literal(pat[b], '.');
    while (const char *name = listing.next()) {
      if (name[0] == '.' && !literal_dot) {
        if (!(flags & JIX_GLOB_PERIOD)) continue;
        if (is_dot_or_dotdot(name) && !(flags & JIX_GLOB_ALL_PERIOD)) continue;
      }
      if (path.size() + std::strlen(name) > kMaxCells) continue;
      if (!JIX_GlobMatch(name, pat.data() + b, pat.data() + e)) continue;
      if (JIX_GlobWalk(pat, e, path + name)) return true;
    }
    return false;
  }

  // Pattern cells to compiled cells.
  Cells JIX_GlobCompile(const Cells &in) const {
    Cells out;
    for (size_t i = 0; i < in.size(); i++) {
      Cell c = in[i];
      if (c & kProtected) {
        out.push_back(c & kChar);
        continue;
      }
      char ch = static_cast<char>(c & kChar);
      if (ch == '*') {
        if (out.empty() || out.back() != kAll) out.push_back(kAll);
      } else if (ch == '?') {
        out.push_back(kOne);
      } else if (ch == '\\') {
        out.push_back(static_cast<Cell>(kPathSep));
      } else if (ch == '[' && compile_set(in, i, out)) {
        // i is at the set's end
      } else {
        out.push_back(c & kChar);
      }
    }
    return out;
  }

  // A set from in[i] ('['); false when no ']' closes it.
  static bool compile_set(const Cells &in, size_t &i, Cells &out) {
    size_t j = i + 1;
    bool negate = j < in.size() && (unprotected(in[j], '!') || unprotected(in[j], '^'));
    if (negate) j++;
    if (j >= in.size()) return false;
    size_t first = j;
    size_t close = j + 1;
    while (close < in.size() && !unprotected(in[close], ']')) close++;
    if (close >= in.size()) return false;
    out.push_back(kSet);
    if (negate) out.push_back(kNot);
    for (size_t k = first; k < close; k++) {
      out.push_back(in[k] & kChar);
      if (k + 2 < close && unprotected(in[k + 1], '-')) {
        out.push_back(kRange);
        out.push_back(in[k + 2] & kChar);
        k += 2;
      }
    }
    out.push_back(kEnd);
    i = close;
    return true;
  }

  bool run(const Cells &cells) const { return JIX_GlobWalk(JIX_GlobCompile(cells), 0, std::string()); }

  // Expands the first unprotected brace; true stops the search.
  bool JIX_GlobBraces(const Cells &cells) const {
    if (cells.size() == 2 && unprotected(cells[0], '{') && unprotected(cells[1], '}')) return run(cells);
    size_t open = 0;
    while (open < cells.size() && !unprotected(cells[open], '{')) open++;
    if (open == cells.size()) return run(cells);
    // The matching '}', skipping whole sets and counting nested braces.
    int depth = 0;
    size_t close = open;
    std::vector<size_t> commas;
    for (size_t k = open + 1; k < cells.size(); k++) {
      if (unprotected(cells[k], '[')) {
        size_t m = k + 1;
        while (m < cells.size() && !unprotected(cells[m], ']')) m++;
        if (m < cells.size()) k = m;
        continue;
      }
      if (unprotected(cells[k], '{'))
        depth++;
      else if (unprotected(cells[k], '}')) {
        if (depth == 0) {
          close = k;
          break;
        }
        depth--;
      } else if (depth == 0 && unprotected(cells[k], ',')) {
        commas.push_back(k);
      }
    }
    if (close == open) return run(cells);  // unclosed: the braces are literal
    commas.push_back(close);
    size_t from = open + 1;
    for (size_t to : commas) {
      Cells alt(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(open));
      alt.insert(alt.end(), cells.begin() + static_cast<std::ptrdiff_t>(from),
                 cells.begin() + static_cast<std::ptrdiff_t>(to));
      alt.insert(alt.end(), cells.begin() + static_cast<std::ptrdiff_t>(close) + 1, cells.end());
      if (JIX_GlobBraces(alt)) return true;
      from = to + 1;
    }
    return false;
  }
};

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" int JIX_Glob(const char *pattern, int protected_len, int flags, JIX_GLOB_MATCH_CB match,
                        JIX_GLOB_ERROR_CB error, void *data) {
  if (flags & JIX_GLOB_ALL_PERIOD) flags |= JIX_GLOB_PERIOD;
  Glob g{flags, match, error, data};
  Cells cells;
  size_t n = std::strlen(pattern);
  for (size_t i = 0; i < n && cells.size() < kMaxCells; i++) {
    auto ch = static_cast<unsigned char>(pattern[i]);
    if (static_cast<int>(i) < protected_len) {
      cells.push_back(static_cast<Cell>(ch | kProtected));
    } else if ((flags & JIX_GLOB_QUOTE) && ch == '\\') {
      if (i + 1 < n) ch = static_cast<unsigned char>(pattern[++i]);
      cells.push_back(static_cast<Cell>(ch | kProtected));
    } else {
      cells.push_back(ch);
    }
  }
  bool stopped = (flags & JIX_GLOB_BRACE) ? g.JIX_GlobBraces(cells) : g.run(cells);
  return stopped ? 0 : 1;
}
