// Floating-point flags raised inside library code the system calls (the
// software renderer's context set-up and pixel transfers, the platform's GL
// library, the window toolkit's own dialogs) are no arithmetic error of the
// program: an FpQuiet held around such a call puts the status word back as it
// was before it.
#pragma once

#include <cfenv>

namespace jix {

class FpQuiet {
 public:
  FpQuiet() { std::feholdexcept(&env_); }
  ~FpQuiet() { std::fesetenv(&env_); }
  FpQuiet(const FpQuiet &) = delete;
  FpQuiet &operator=(const FpQuiet &) = delete;

 private:
  std::fenv_t env_;
};

}  // namespace jix
