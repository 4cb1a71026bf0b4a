// Bounded operations on zero-terminated texts, which the core uses in place
// of the C library's unbounded copies, and a case-insensitive substring
// search. The copies are written once over the character type, so the 8-bit
// and the 16-bit (Windows wide) forms behave alike.
#include "jix_export.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace jix {
namespace {

template <typename C> size_t text_length(const C *s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

// Length of dst, looking at no more than size characters (size when dst holds
// no terminator within them).
template <typename C> size_t bounded_length(const C *s, size_t size) {
  size_t n = 0;
  while (n < size && s[n]) n++;
  return n;
}

// Copies at most size - 1 characters of src and a terminator when size > 0;
// returns the number of characters copied.
template <typename C> size_t copy_bounded(C *dst, const C *src, size_t size) {
  if (size == 0) return 0;
  size_t n = 0;
  while (n + 1 < size && src[n]) {
    dst[n] = src[n];
    n++;
  }
  dst[n] = 0;
  return n;
}

template <typename C> size_t strlcat_t(C *dst, const C *src, size_t size) {
  size_t have = bounded_length(dst, size);
  if (have == size) return size + text_length(src);
  size_t copied = copy_bounded(dst + have, src, size - have);
  return have + copied + text_length(src + copied);
}

template <typename C> int strbcopy_t(C *dst, const C *src, size_t size) {
  if (size == 0) return 1;
  size_t copied = copy_bounded(dst, src, size);
  return src[copied] ? 1 : 0;
}

}  // namespace
}  // namespace jix

extern "C" {

size_t JIX_StrBase_strlcpy(char *dst, const char *src, size_t size) {
  size_t copied = jix::copy_bounded(dst, src, size);
  return copied + std::strlen(src + copied);
}

size_t JIX_StrBase_strlcat(char *dst, const char *src, size_t size) { return jix::strlcat_t(dst, src, size); }

int JIX_StrBase_strbcopy(char *dst, const char *src, size_t size) { return jix::strbcopy_t(dst, src, size); }

size_t JIX_StrBase_wstrlcat(uint16_t *dst, const uint16_t *src, size_t size) {
  return jix::strlcat_t(dst, src, size);
}

int JIX_StrBase_wstrbcopy(uint16_t *dst, const uint16_t *src, size_t size) {
  return jix::strbcopy_t(dst, src, size);
}

char *JIX_StrFindNoCase(const char *haystack, const char *needle) {
  size_t n = std::strlen(needle);
  if (n == 0) return nullptr;
  int first = std::tolower(static_cast<unsigned char>(needle[0]));
  for (const char *p = haystack; *p; p++) {
    if (std::tolower(static_cast<unsigned char>(*p)) == first && strncasecmp(p, needle, n) == 0)
      return const_cast<char *>(p);
  }
  return nullptr;
}

}  // extern "C"
