// The variables that steer where the bridge looks for an installation, unset
// for the time of a test and put back as they were afterwards.
#ifndef JIX_TESTS_BML_SAVED_ENV_HPP
#define JIX_TESTS_BML_SAVED_ENV_HPP

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class BmlSavedEnvironment {
 public:
  BmlSavedEnvironment() {
    for (const char *n : {"JIX_BML_JIXDIR", "JIX_BML_JIXDIR32", "JIX_BML_JIXDIR64", "JIX_DIR", "JIX_BRIDGE_DEBUG"}) {
      const char *v = std::getenv(n);
      saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(n);
    }
  }
  ~BmlSavedEnvironment() {
    for (auto &[n, v] : saved_) {
      if (v)
        ::setenv(n, v->c_str(), 1);
      else
        ::unsetenv(n);
    }
  }
  BmlSavedEnvironment(const BmlSavedEnvironment &) = delete;
  BmlSavedEnvironment &operator=(const BmlSavedEnvironment &) = delete;

 private:
  std::vector<std::pair<const char *, std::optional<std::string>>> saved_;
};

#endif
