// The compiled-pattern cache: 25 entries in most-recently-used order
// (entry 0 the newest). Pattern texts are interned in the string-constant
// table, so two patterns are the same exactly when their interned
// descriptors are; interned texts live for the process.
#include "runtime/strings/regex_cache.hpp"

#include <array>
#include <utility>

namespace jix {
namespace {

struct Entry {
  int flags = 0;  // nonzero marks an entry in use (kRegExtended is always set)
  const JIX_STRING *pattern = nullptr;
  Regex compiled;
};

std::array<Entry, kRegexCacheSize> g_cache;

const JIX_STRING *intern(const JIX_STRING *pattern) {
  return JIX_StrConstIntern(pattern->slen ? pattern->s : "", pattern->slen, 0, MSG_LONGJMP, nullptr);
}

// Moves entry i to the front, shifting the newer ones one place down.
void to_front(int i) {
  for (; i > 0; i--) std::swap(g_cache[static_cast<size_t>(i)], g_cache[static_cast<size_t>(i - 1)]);
}

}  // namespace

void regex_raise(const char *expression, int code) {
  JIX_Message(JIX_M_STRING_REGEXERR, MSG_LONGJMP, expression, Regex::error_text(code));
  __builtin_unreachable();
}

const Regex &JIX_StrRegexCompile(const JIX_STRING *pattern, int flags) {
  const JIX_STRING *key = intern(pattern);
  flags |= kRegExtended;
  for (int i = 0; i < kRegexCacheSize; i++) {
    const Entry &e = g_cache[static_cast<size_t>(i)];
    if (e.flags == flags && e.pattern == key) {
      to_front(i);
      return g_cache[0].compiled;
    }
  }
  Entry &last = g_cache[kRegexCacheSize - 1];
  if (last.flags) {
    last.compiled.reset();
    last.flags = 0;
    last.pattern = nullptr;
  }
  const char *text = key->slen ? key->s : "";
  int rc = last.compiled.compile(text, static_cast<size_t>(key->slen), flags);
  if (rc != kRegOk) regex_raise(text, rc);
  last.flags = flags;
  last.pattern = key;
  to_front(kRegexCacheSize - 1);
  return g_cache[0].compiled;
}

void regex_cache_reset() {
  for (Entry &e : g_cache) {
    e.compiled.reset();
    e.flags = 0;
    e.pattern = nullptr;
  }
}

int regex_cache_position(const JIX_STRING *pattern, int flags) {
  const JIX_STRING *key = intern(pattern);
  flags |= kRegExtended;
  for (int i = 0; i < kRegexCacheSize; i++) {
    const Entry &e = g_cache[static_cast<size_t>(i)];
    if (e.flags == flags && e.pattern == key) return i;
  }
  return -1;
}

}  // namespace jix
