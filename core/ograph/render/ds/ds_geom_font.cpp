// The parser of vector-font names and the hash of font names.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "ograph/render/ds/ds_geom.hpp"

namespace {

// The 256 values of the name hash: a fixed pseudo-random sequence.
constexpr std::array<JIX_ULONG, 256> make_hash_table() {
  // Filled at compile time by stepping s and mixing its bits. Changing any constant changes every
  // value that JIX_DSNameHash returns.
  std::array<JIX_ULONG, 256> t{};
  uint64_t s = 0x4A49584E414D4553ull;
  for (auto &v : t) {
    s += 0x9E3779B97F4A7C15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    v = static_cast<JIX_ULONG>((z ^ (z >> 31)) & 0xFFFFFFFFu);
  }
  return t;
}
constexpr std::array<JIX_ULONG, 256> kHashTable = make_hash_table();

}  // namespace

extern "C" {

// Returns 0 when the name is not a Hershey font, else its number, with 3 as the default:
// "Hershey*17" gives 17, "hershey*40" gives 3.
int JIX_DSParseHersheyFontName(const char *name) {
  if (!name) return 0;
  constexpr int kMax = 10;
  static const char kHershey[] = "hershey";
  const char *p = name;
  int n = 0;
  char first[kMax + 1] = {};
  while (*p && *p != '*' && n < kMax) first[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
  // Only the n characters given are compared, so an abbreviation such as "her*5" matches, and so
  // does an empty first part.
  if (n > static_cast<int>(sizeof kHershey - 1) || std::strncmp(first, kHershey, static_cast<size_t>(n)) != 0)
    return 0;
  if (*p == '*') ++p;
  if (!*p) return 3;
  char second[kMax + 1] = {};
  n = 0;
  while (*p && *p != '*' && n < kMax) second[n++] = *p++;
  if (n == 0 || !std::isdigit(static_cast<unsigned char>(second[0]))) return 3;
  long value = 0;
  for (int i = 0; i < n && std::isdigit(static_cast<unsigned char>(second[i])); ++i)
    value = 10 * value + (second[i] - '0');
  return value >= 3 && value <= 29 ? static_cast<int>(value) : 3;
}

// Upper-casing makes the hash ignore case, while doubling h makes it depend on order: "ab" gives
// T['B'] + 2 * T['A']. Null and the empty string both give 0.
JIX_ULONG JIX_DSNameHash(const char *name) {
  JIX_ULONG h = 0;
  if (!name) return h;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
    h = kHashTable[static_cast<unsigned char>(std::toupper(*p))] + 2u * h;
  return h;
}

}  // extern "C"
