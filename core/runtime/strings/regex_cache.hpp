// The cache of compiled regular expressions shared by STREGEX and STRTOK.
#pragma once

#include "jix_export.h"
#include "runtime/strings/regex.hpp"

namespace jix {

constexpr int kRegexCacheSize = 25;

// The compiled form of the pattern with the flags (kRegExtended is added):
// from the cache when the same interned pattern text was compiled with the
// same flags, else compiled and cached as the newest entry, evicting the
// least recently used. A pattern that does not compile raises
// JIX_M_STRING_REGEXERR.
const Regex &JIX_StrRegexCompile(const JIX_STRING *pattern, int flags);

// Raises JIX_M_STRING_REGEXERR for a failure code of the engine.
[[noreturn]] void regex_raise(const char *expression, int code);

// Frees every cached pattern.
void regex_cache_reset();

// The cache position (0 newest) of a pattern compiled with the flags
// (kRegExtended included), or -1.
int regex_cache_position(const JIX_STRING *pattern, int flags);

}  // namespace jix
