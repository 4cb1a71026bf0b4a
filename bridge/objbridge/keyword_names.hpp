// The keyword block of a call into an object bridge's dispatcher, read by
// the Java and COM bridge modules alike.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace jix::objbridge {

// The entries of the keyword block: the keyword name of each argument,
// empty for a positional one.
inline std::vector<std::string> keyword_names(int argc, const char *argk) {
  std::vector<std::string> names(static_cast<std::size_t>(argc));
  if (!argk) return names;
  const char *p = argk;
  for (int i = 0; i < argc; ++i) {
    names[static_cast<std::size_t>(i)] = p;
    p += std::strlen(p) + 1;
  }
  return names;
}

}  // namespace jix::objbridge
