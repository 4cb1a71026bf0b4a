// The regular-expression engine against the C library's POSIX matcher as an
// independent reference, the cases where the POSIX sub-expression rule and
// that reference part ways, the word-boundary brackets, compile errors and
// the compiled-pattern cache.
#include <gtest/gtest.h>
#include <regex.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/strings/regex.hpp"
#include "runtime/strings/regex_cache.hpp"
#include "support/call.hpp"

namespace {

using jix::Regex;
using jix::RegMatch;

struct Outcome {
  int rc;
  std::vector<RegMatch> m;
};

Outcome mine(const std::string &pattern, const std::string &text, int flags = 0) {
  Regex re;
  int rc = re.compile(pattern.data(), pattern.size(), jix::kRegExtended | flags);
  if (rc) return {-rc, {}};
  std::vector<RegMatch> m(re.nsub() + 1);
  rc = re.exec(text.data(), text.size(), m.size(), m.data());
  return {rc, rc ? std::vector<RegMatch>{} : m};
}

Outcome reference(const std::string &pattern, const std::string &text, int flags = 0) {
  regex_t r;
  if (regcomp(&r, pattern.c_str(), REG_EXTENDED | flags)) return {-1, {}};
  std::vector<regmatch_t> g(r.re_nsub + 1);
  int rc = regexec(&r, text.c_str(), g.size(), g.data(), 0);
  Outcome out{rc == 0 ? 0 : jix::kRegNoMatch, {}};
  if (rc == 0)
    for (auto &x : g) out.m.push_back({x.rm_so, x.rm_eo});
  regfree(&r);
  return out;
}

std::string show(const Outcome &o) {
  std::string s = "rc " + std::to_string(o.rc);
  for (auto &m : o.m) s += " (" + std::to_string(m.start) + "," + std::to_string(m.end) + ")";
  return s;
}

struct Case {
  const char *pattern;
  const char *text;
  int flags;  // REG_ICASE for the reference
};

// Patterns where the reference follows the POSIX rules: overall match and
// every sub-expression must agree.
const Case kAgreeing[] = {
    {"a", "xa", 0},
    {"(a*)*", "b", 0},
    {"(a*)+", "b", 0},
    {"(a*)*", "aa", 0},
    {"x*", "yyy", 0},
    {"(.*)(.*)", "abc", 0},
    {"(a+)(b+)?", "aab", 0},
    {"((a)|b)+", "ab", 0},
    {"(a|b)*c", "ababc", 0},
    {"[0-9]+", "abc123", 0},
    {"^abc$", "abc", 0},
    {"^abc$", "abcd", 0},
    {"b$", "ab", 0},
    {"(ab|a)(bc|c)?", "abc", 0},
    {"a{2,3}", "aaaa", 0},
    {"(a{2})*", "aaaaa", 0},
    {"a{,2}b", "aaab", 0},
    {"[[:alpha:]]+", "12ab3", 0},
    {"[[:digit:][:upper:]]+", "aB9Cd", 0},
    {"[^a-c]+", "abcxyz", 0},
    {"ABC", "xabcx", REG_ICASE},
    {"[a-c]+", "xABCx", REG_ICASE},
    {"[^a]+", "AAbb", REG_ICASE},
    {"(x)?y", "y", 0},
    {"(a)|b", "b", 0},
    {"()", "x", 0},
    {"a()b", "ab", 0},
    {"((a)b)*", "ababx", 0},
    {"(a*)(ab)*(b*)", "abab", 0},
    {"(.)(.)(.)(.)(.)(.)(.)", "abcdefgh", 0},
    {"[]a]+", "]a]", 0},
    {"[a-]+", "-a-", 0},
    {"[[.-.]a]+", "-a", 0},
    {"[[=a=]b]+", "ab", 0},
    {"a)", "a)", 0},
    {"(wee|week)(knights|night)", "weeknights", 0},
    {"(a|ab|abc)*d", "abcabd", 0},
    {"(a*)b\\.c", "aab.c", 0},
    {"(a|)+", "aa", 0},
    {"([ab]*)(b*)", "abb", 0},
    {"(a*)*(b)", "aab", 0},
    {"(..)*(...)*", "a", 0},
    {"(..)*(...)*", "abcd", 0},
    {"z", "abc", 0},
    {"", "abc", 0},
    {"a|b|c", "xxc", 0},
};

TEST(RegexEngine, AgreesWithReferenceOnTable) {
  for (const Case &c : kAgreeing) {
    int icase = (c.flags & REG_ICASE) ? jix::kRegIcase : 0;
    EXPECT_EQ(show(mine(c.pattern, c.text, icase)), show(reference(c.pattern, c.text, c.flags)))
        << c.pattern << " ~ " << c.text;
  }
}

// Random patterns over a two-letter alphabet: the overall match (the
// leftmost-longest span) must always agree with the reference.
// "(" inner ")" after; appended piece by piece: g++ 12 at -O3 reports a false
// -Wrestrict for "(" + std::string.
std::string group(const std::string &inner, const char *after = "") {
  std::string s(1, '(');
  s.append(inner).append(")").append(after);
  return s;
}

std::string random_pattern(std::mt19937 &rng, int depth) {
  if (depth > 3) return std::string(1, "ab"[rng() % 2]);
  switch (rng() % 7) {
    case 0: return std::string(1, "ab"[rng() % 2]);
    case 1: return random_pattern(rng, depth + 1) + random_pattern(rng, depth + 1);
    case 2: return group(random_pattern(rng, depth + 1));
    case 3: return std::string(1, "ab"[rng() % 2]) + "*";
    case 4: {
      std::string left = random_pattern(rng, depth + 1);
      return group(left.append("|").append(random_pattern(rng, depth + 1)));
    }
    case 5: return group(random_pattern(rng, depth + 1), "?");
    default: return "[ab]";
  }
}

TEST(RegexEngine, OverallMatchAgreesWithReferenceOnRandomPatterns) {
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; i++) {
    std::string p = random_pattern(rng, 0);
    std::string t;
    for (int k = static_cast<int>(rng() % 7); k > 0; k--) t += "abc"[rng() % 3];
    Outcome a = mine(p, t);
    Outcome b = reference(p, t);
    ASSERT_EQ(a.rc, b.rc) << p << " ~ " << t;
    if (a.rc == 0) {
      ASSERT_EQ(a.m[0].start, b.m[0].start) << p << " ~ " << t;
      ASSERT_EQ(a.m[0].end, b.m[0].end) << p << " ~ " << t;
    }
  }
}

// The POSIX rule gives each earlier sub-expression the longest span the
// whole match allows; the reference library deviates on these.
TEST(RegexEngine, EarlierSubexpressionsTakeTheLongestSpan) {
  struct Fixed {
    const char *pattern, *text, *want;
  };
  const Fixed cases[] = {
      {"(a|ab)(c|bcd)(d*)", "abcd", "rc 0 (0,4) (0,2) (2,3) (3,4)"},
      {"(a|ab)(bc|c)", "abc", "rc 0 (0,3) (0,2) (2,3)"},
      {"(a|a(a|a))a*", "aa", "rc 0 (0,2) (0,2) (1,2)"},
      // '^' holds only at the start, so the repeat cannot pass the first 'a'.
      {"(^a|b)+", "aab", "rc 0 (0,1) (0,1)"},
  };
  for (const Fixed &c : cases) EXPECT_EQ(show(mine(c.pattern, c.text)), c.want) << c.pattern;
}

TEST(RegexEngine, WordBoundaryBrackets) {
  const struct {
    const char *pattern, *text, *want;
  } cases[] = {
      {"[[:<:]]cat", "concat cat", "rc 0 (7,10)"},
      {"cat[[:>:]]", "cats cat", "rc 0 (5,8)"},
      {"[[:<:]][a-z]+[[:>:]]", "  word_1 go", "rc 0 (9,11)"},
      {"[[:<:]]", "", "rc 1"},
      {"[[:>:]]", "ab", "rc 0 (2,2)"},
      {"x[[:<:]]", "xa", "rc 1"},
  };
  for (auto &c : cases) EXPECT_EQ(show(mine(c.pattern, c.text)), c.want) << c.pattern << " ~ " << c.text;
}

TEST(RegexEngine, CompileErrorsAgreeWithReference) {
  const char *bad[] = {"*a",        "a(",  "(a",    "[a",  "a{2",  "a{x}", "a{3,2}",
                       "[[:foo:]]", "a\\", "[z-a]", "a|*", "(*a)", "^*",   "[[.ab.]]"};
  for (const char *p : bad) {
    regex_t r;
    int ref = regcomp(&r, p, REG_EXTENDED);
    if (!ref) regfree(&r);
    Regex re;
    EXPECT_EQ(re.compile(p, std::strlen(p), jix::kRegExtended), ref) << p;
    EXPECT_FALSE(re.compiled()) << p;
  }
}

TEST(RegexEngine, MatchesTextWithNulAndHighBytes) {
  const std::string text("x\0\xe9y", 4);
  Regex re;
  ASSERT_EQ(re.compile("\xe9y", 2, jix::kRegExtended), 0);
  RegMatch m{};
  ASSERT_EQ(re.exec(text.data(), text.size(), 1, &m), 0);
  EXPECT_EQ(m.start, 2);
  EXPECT_EQ(m.end, 4);
}

TEST(RegexEngine, LongTextsMatchInOnePass) {
  // A pattern that backtracking engines take exponential time on.
  std::string text(5000, 'a');
  Regex re;
  ASSERT_EQ(re.compile("(a*)*b", 6, jix::kRegExtended), 0);
  RegMatch m{};
  EXPECT_EQ(re.exec(text.data(), text.size(), 1, &m), jix::kRegNoMatch);
  ASSERT_EQ(re.compile("(a+)$", 5, jix::kRegExtended), 0);
  RegMatch sub[2];
  ASSERT_EQ(re.exec(text.data(), text.size(), 2, sub), 0);
  EXPECT_EQ(sub[1].start, 0);
  EXPECT_EQ(sub[1].end, 5000);
}

// ---- The compiled-pattern cache ----

JIX_STRING text(const char *s) { return JIX_STRING{static_cast<int32_t>(std::strlen(s)), 0, const_cast<char *>(s)}; }

TEST(RegexCache, KeepsTwentyFivePatternsInMostRecentOrder) {
  jix::regex_cache_reset();
  std::vector<std::string> pats;
  // "p0" ... "p25", prefixed in place: g++ 12 at -O3 reports a false
  // -Wrestrict for "p" + std::to_string(i).
  for (int i = 0; i < 26; i++) pats.push_back(std::to_string(i).insert(0, 1, 'p'));
  for (int i = 0; i < 25; i++) {
    JIX_STRING s = text(pats[static_cast<size_t>(i)].c_str());
    jix::JIX_StrRegexCompile(&s, 0);
  }
  JIX_STRING first = text(pats[0].c_str());
  JIX_STRING second = text(pats[1].c_str());
  EXPECT_EQ(jix::regex_cache_position(&first, 0), 24);
  // Using the oldest again moves it to the front ...
  jix::JIX_StrRegexCompile(&first, 0);
  EXPECT_EQ(jix::regex_cache_position(&first, 0), 0);
  // ... so the 26th pattern evicts the next oldest.
  JIX_STRING last = text(pats[25].c_str());
  jix::JIX_StrRegexCompile(&last, 0);
  EXPECT_EQ(jix::regex_cache_position(&last, 0), 0);
  EXPECT_EQ(jix::regex_cache_position(&second, 0), -1);
  EXPECT_EQ(jix::regex_cache_position(&first, 0), 1);
  // The same text with other flags is another entry.
  EXPECT_EQ(jix::regex_cache_position(&first, jix::kRegIcase), -1);
  jix::regex_cache_reset();
  EXPECT_EQ(jix::regex_cache_position(&first, 0), -1);
}

TEST(RegexCache, InvalidPatternRaisesAndIsNotCached) {
  jix::regex_cache_reset();
  JIX_STRING bad = text("a(");
  EXPECT_EQ(jixtest::raised_code([&] { jix::JIX_StrRegexCompile(&bad, 0); }), JIX_M_STRING_REGEXERR);
  EXPECT_EQ(jix::regex_cache_position(&bad, 0), -1);
}

}  // namespace
