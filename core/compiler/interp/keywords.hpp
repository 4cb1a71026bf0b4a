// Keyword processing of built-in routine calls (JIX_KWProcessByOffset and
// JIX_KWFree, core/export/jix_keyword.h): the internal view used by the call
// frames. A processing that keeps values (copied string texts, tag values of an
// _EXTRA structure) pushes one
// level on the keyword cleanup stack; JIX_KWFree pops it. A routine unwound by
// an error never reaches its JIX_KWFree, so the frame code notes the depth
// when it calls a routine and releases down to it when the call unwinds.
#pragma once

#include <cstddef>
#include <vector>

#include "jix_export.h"

namespace jix {

// Frees what one keyword processing kept (JIX_KWFree) when it goes, however
// the routine leaves, if the processing's free flag is set: the first word
// of a result record (JIX_KW_RESULT_FIRST_FIELD) or a flag of the routine's
// own (JIX_KWProcessByAddr). Made before the processing, or right after it.
class KwFree {
 public:
  explicit KwFree(const int &flag) : flag_(flag) {}
  KwFree(const KwFree &) = delete;
  KwFree &operator=(const KwFree &) = delete;
  ~KwFree() { release(flag_); }
  // What the guard does, for holders that keep the flag themselves.
  static void release(int flag) {
    if (flag) JIX_KWFree();
  }

 private:
  const int &flag_;
};

// A routine's keyword result record, freed as above when the routine leaves.
template <class Record> struct KwScope {
  Record kw{};
  KwFree free{kw._jix_kw_free};
};
// The same for routines that read their keywords into variables of their
// own (JIX_KWProcessByAddr): kw_free is the flag the processing sets.
struct KwFreeScope {
  int kw_free = 0;
  KwFree free{kw_free};
};

// What one processing keeps until its JIX_KWFree: copied string texts, and
// the temporaries holding tag values of an _EXTRA structure that the routine
// receives as variables.
struct KeptLevel {
  std::vector<char *> texts;
  std::vector<void *> temps;
};

// One level per processing that kept values, newest last, and their number
// (every call notes it: read without the division a vector's size takes).
extern std::vector<KeptLevel> g_kept_levels;
extern std::size_t g_kept_count;

// Levels of kept keyword values not yet released.
[[gnu::always_inline]] inline std::size_t kw_pending_levels() { return g_kept_count; }

// Releases the levels above depth, newest first.
void kw_release_to(std::size_t depth);

}  // namespace jix
