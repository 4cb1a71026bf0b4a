// Floating-point flags raised inside the software renderer's own code (its
// context set-up, its pixel transfers) are no arithmetic error of the
// program: a RendererFpQuiet held around such a call puts the status word
// back as it was before the call.
#pragma once

#include <cfenv>

namespace jix {

class RendererFpQuiet {
 public:
  RendererFpQuiet() { std::feholdexcept(&env_); }
  ~RendererFpQuiet() { std::fesetenv(&env_); }
  RendererFpQuiet(const RendererFpQuiet &) = delete;
  RendererFpQuiet &operator=(const RendererFpQuiet &) = delete;

 private:
  std::fenv_t env_;
};

}  // namespace jix
