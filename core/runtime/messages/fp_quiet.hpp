// Floating-point flags raised inside library code the system calls (the
// software renderer's context set-up and pixel transfers, the platform's GL
// library, the window toolkit and its dialogs) are no arithmetic error of the
// program: an FpQuiet held around such a call puts the status word back as it
// was before it. Code of ours that the library calls back meanwhile (a window
// procedure run from the toolkit's loop) runs under an FpQuiet::Resume: with
// the program's status word in place, and what it raises stays the
// program's.
#pragma once

#include <cfenv>

namespace jix {

class FpQuiet {
 public:
  class Resume;

  FpQuiet() : outer_(innermost_) {
    std::feholdexcept(&env_);
    innermost_ = this;
  }
  ~FpQuiet() {
    innermost_ = outer_;
    std::fesetenv(&env_);
  }
  FpQuiet(const FpQuiet &) = delete;
  FpQuiet &operator=(const FpQuiet &) = delete;

 private:
  std::fenv_t env_;  // the program's, put back at the end
  FpQuiet *outer_;
  static inline thread_local FpQuiet *innermost_ = nullptr;
};

// Nothing to do outside an FpQuiet.
class FpQuiet::Resume {
 public:
  Resume() : quiet_(innermost_) {
    if (!quiet_) return;
    std::fegetenv(&library_);
    std::fesetenv(&quiet_->env_);
    innermost_ = quiet_->outer_;
  }
  ~Resume() {
    if (!quiet_) return;
    std::fegetenv(&quiet_->env_);
    std::fesetenv(&library_);
    innermost_ = quiet_;
  }
  Resume(const Resume &) = delete;
  Resume &operator=(const Resume &) = delete;

 private:
  FpQuiet *quiet_;
  std::fenv_t library_{};
};

}  // namespace jix
