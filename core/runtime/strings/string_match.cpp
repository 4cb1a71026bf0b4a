// Wildcard matching of whole texts, used by HELP's name filters, the
// listings of the registries and STRMATCH.
//
// Pattern elements: '*' any run (consecutive ones count as one), '?' any one
// character, "[set]" one character of the set ('!' or '^' first negates;
// members are characters or ranges a-z; '\' makes the next character an
// ordinary member; a set without its ']' makes the match fail), '\c' the
// character c (a final '\' is itself), anything else itself.
//
// The walk keeps only the latest '*' as its point of return: when a later
// element fails, the text position of that '*' advances by one and the rest
// of the pattern is tried again. Each element after a '*' matches exactly one
// character, so an earlier '*' never needs to be revisited; this gives the
// same answers as trying every split recursively, in time bounded by the
// product of the lengths and without deep recursion.
#include "jix_export.h"

#include <cctype>

namespace jix {
namespace {

using uchar = unsigned char;

enum class Step { kMatch, kNoMatch, kFail };

struct Matcher {
  bool fold;

  int norm(uchar c) const { return fold ? std::tolower(c) : c; }

  // One character of the set that starts at p (just after '['); on a match
  // *next is the pattern position after the closing ']'.
  Step match_set(const uchar *p, int c, const uchar **next) const {
    bool negate = (*p == '!' || *p == '^');
    if (negate) p++;
    bool found = false;
    for (;;) {
      if (*p == 0) return Step::kFail;
      if (*p == ']') {
        p++;
        break;
      }
      if (*p == '\\') {
        p++;
        if (*p == 0) return Step::kFail;
      }
      int lo = norm(*p++);
      if (*p == '-' && p[1] != ']' && p[1] != 0) {
        p++;
        if (*p == '\\' && p[1] != 0) p++;
        int hi = norm(*p++);
        if (lo <= c && c <= hi) found = true;
      } else if (lo == c) {
        found = true;
      }
    }
    *next = p;
    return (found != negate) ? Step::kMatch : Step::kNoMatch;
  }

  // The element at *p against the text character t (not the end of the text).
  Step match_one(const uchar **p, uchar t) const {
    const uchar *q = *p;
    int c = norm(t);
    switch (*q) {
      case '?': *p = q + 1; return Step::kMatch;
      case '[': return match_set(q + 1, c, p);
      case '\\':
        if (q[1] == 0) {
          *p = q + 1;
          return c == '\\' ? Step::kMatch : Step::kNoMatch;
        }
        *p = q + 2;
        return norm(q[1]) == c ? Step::kMatch : Step::kNoMatch;
      default: *p = q + 1; return norm(*q) == c ? Step::kMatch : Step::kNoMatch;
    }
  }

  bool match(const uchar *p, const uchar *t) const {
    const uchar *star_p = nullptr;  // pattern just after the latest '*'
    const uchar *star_t = nullptr;  // where that '*' run currently ends in the text
    for (;;) {
      if (*p == '*') {
        while (*p == '*') p++;
        if (*p == 0) return true;
        star_p = p;
        star_t = t;
        continue;
      }
      Step step = Step::kNoMatch;
      if (*p == 0) {
        if (*t == 0) return true;
      } else if (*t != 0) {
        step = match_one(&p, *t);
        if (step == Step::kFail) return false;
      }
      if (step == Step::kMatch) {
        t++;
        continue;
      }
      if (!star_p || *star_t == 0) return false;
      p = star_p;
      t = ++star_t;
    }
  }
};

}  // namespace
}  // namespace jix

extern "C" int JIX_StrMatchWildcard(const char *pattern, const char *text, int options) {
  jix::Matcher m{(options & JIX_STR_MATCH_FOLDCASE) != 0};
  return m.match(reinterpret_cast<const unsigned char *>(pattern), reinterpret_cast<const unsigned char *>(text))
             ? 1
             : 0;
}
