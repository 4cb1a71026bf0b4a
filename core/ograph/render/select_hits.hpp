// The hit records of a selection pass, as the library's selection mode
// writes them: {name count, min depth, max depth, names...}, one after the
// other. Both renderers read them here, bounded by the buffer they handed
// the library: a record that would end past the buffer is never read, nor
// any after it. Header only: the OpenGL driver, a plug-in, reads them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace jix {

// The records to read of a buffer of `words` words: the first `hits` (all
// when the library reported an overflow with a negative count), cut before
// the first one that does not lie wholly in the buffer.
inline std::size_t select_hit_count(const uint32_t *buf, std::size_t words, int64_t hits) {
  std::size_t count = 0;
  std::size_t at = 0;
  while ((hits < 0 || count < static_cast<std::size_t>(hits)) && at + 3 <= words) {
    const std::size_t end = at + 3 + static_cast<std::size_t>(buf[at]);
    if (end > words) break;
    ++count;
    at = end;
  }
  return count;
}

// What select_hits_read found: how many distinct first names, and where the
// nearest named record starts (valid when found > 0).
struct SelectHits {
  std::size_t found = 0;
  std::size_t nearest_at = 0;
};

// z nearer than ref: strictly, or with later_wins also when equal (depths
// compare as unsigned words).
inline bool select_nearer(uint32_t z, uint32_t ref, bool later_wins) { return later_wins ? z <= ref : z < ref; }

// Reads the first `count` records (as select_hit_count gives them) into one
// entry per distinct first name, with the record's min depth nearest of its
// records, nearest first; names and depths have room for count entries. A
// record without names (an empty name stack) names nothing.
inline SelectHits select_hits_read(const uint32_t *buf, std::size_t count, bool later_wins, uint32_t *names,
                                   uint32_t *depths) {
  SelectHits out;
  uint32_t nearest_z = 0;
  bool have_nearest = false;
  std::size_t at = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const uint32_t name_count = buf[at];
    const std::size_t here = at;
    at += 3 + static_cast<std::size_t>(name_count);
    if (name_count == 0) continue;
    const uint32_t z = buf[here + 1], first = buf[here + 3];
    std::size_t j = 0;
    while (j < out.found && names[j] != first) ++j;
    if (j < out.found) {
      if (select_nearer(z, depths[j], later_wins)) depths[j] = z;
    } else {
      names[out.found] = first;
      depths[out.found] = z;
      ++out.found;
    }
    if (!have_nearest || select_nearer(z, nearest_z, later_wins)) {
      nearest_z = z;
      out.nearest_at = here;
      have_nearest = true;
    }
  }
  // Nearest first: each position against every later one.
  for (std::size_t i = 0; i < out.found; ++i)
    for (std::size_t k = i + 1; k < out.found; ++k)
      if (select_nearer(depths[k], depths[i], later_wins)) {
        std::swap(depths[i], depths[k]);
        std::swap(names[i], names[k]);
      }
  return out;
}

// The names after the first of the record at `at`: the name path below the
// nearest hit.
inline std::pair<const uint32_t *, std::size_t> select_hit_path(const uint32_t *buf, std::size_t at) {
  const uint32_t n = buf[at];
  return n > 1 ? std::pair<const uint32_t *, std::size_t>{buf + at + 4, n - 1}
               : std::pair<const uint32_t *, std::size_t>{nullptr, 0};
}

}  // namespace jix
