// The core's regular-expression engine: POSIX extended syntax with the
// word-boundary brackets [[:<:]] and [[:>:]], matching by the POSIX rule
// (the leftmost match, of those the longest; then each sub-expression in
// turn as long as the whole match allows). Every block it allocates comes
// from JIX_RegexMalloc and goes back through JIX_RegexFree; a failed
// allocation ends the call with kRegESpace.
//
// The overall match runs as a simulation of the pattern's state machine in
// one pass over the text (no backtracking); sub-expression offsets are then
// found by splitting the matched span along the pattern's tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "jix_export.h"

namespace jix {

// Compile flags.
constexpr int kRegExtended = 0x1;  // always given: the only syntax there is
constexpr int kRegIcase = 0x2;     // letters match either case
constexpr int kRegNosub = 0x8;     // only whether there is a match

// Result codes of compile and exec.
enum RegCode : int {
  kRegOk = 0,
  kRegNoMatch = 1,
  kRegBadPat = 2,
  kRegECollate = 3,
  kRegECtype = 4,
  kRegEEscape = 5,
  kRegEBrack = 7,
  kRegEParen = 8,
  kRegEBrace = 9,
  kRegBadBr = 10,
  kRegERange = 11,
  kRegESpace = 12,
  kRegBadRpt = 13,
  kRegESize = 15,
};

// One match record: offsets of the first character and just past the last,
// both -1 when the expression or sub-expression took no part.
struct RegMatch {
  int32_t start;
  int32_t end;
};

// Standard-library allocator over the engine's allocation hooks.
template <class T> struct RegexAllocator {
  using value_type = T;
  RegexAllocator() = default;
  template <class U> RegexAllocator(const RegexAllocator<U> &) {}
  T *allocate(size_t n) {
    if (n > UINT32_MAX / sizeof(T)) throw std::bad_alloc();
    void *p = JIX_RegexMalloc(static_cast<uint32_t>(n * sizeof(T)));
    if (!p) throw std::bad_alloc();
    return static_cast<T *>(p);
  }
  void deallocate(T *p, size_t) { JIX_RegexFree(p); }
  template <class U> bool operator==(const RegexAllocator<U> &) const { return true; }
};

template <class T> using RegVec = std::vector<T, RegexAllocator<T>>;

struct RegexProgram;

// A compiled pattern. Empty until compile succeeds.
class Regex {
 public:
  Regex();
  ~Regex();
  Regex(Regex &&) noexcept;
  Regex &operator=(Regex &&) noexcept;
  Regex(const Regex &) = delete;
  Regex &operator=(const Regex &) = delete;

  // Compiles len characters of pattern; kRegOk or an error code.
  int compile(const char *pattern, size_t len, int flags);
  // Matches against len characters of text. kRegOk fills nmatch records
  // (records beyond the sub-expression count are (-1, -1)); kRegNoMatch sets
  // none; other codes are failures.
  int exec(const char *text, size_t len, size_t nmatch, RegMatch *match) const;
  // The number of parenthesised sub-expressions.
  size_t nsub() const;
  bool compiled() const { return prog_ != nullptr; }
  void reset();

  // A text for a result code.
  static const char *error_text(int code);

 private:
  struct Free {
    void operator()(RegexProgram *p) const;
  };
  std::unique_ptr<RegexProgram, Free> prog_;
};

}  // namespace jix
