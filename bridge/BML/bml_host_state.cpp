// The host's floating-point environment and broken-pipe signal around core
// calls.
#include "bml_host_state.hpp"

#include <cerrno>
#include <ctime>
#include <mutex>
#include <pthread.h>

namespace bml {

namespace {

// The thread's outermost hold, through which its callbacks reach the
// host's environment.
thread_local HostStateHold *t_outermost = nullptr;

// The exception flags the core's statements left at the end of its last
// call, on whichever thread that ran.
std::mutex g_core_flags_lock;
std::fexcept_t g_core_flags{};
bool g_core_flags_kept = false;

bool pipe_pending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

bool same_disposition(const struct sigaction &a, const struct sigaction &b) {
  return a.sa_handler == b.sa_handler && (a.sa_flags & SA_SIGINFO) == (b.sa_flags & SA_SIGINFO) &&
         (!(a.sa_flags & SA_SIGINFO) || a.sa_sigaction == b.sa_sigaction);
}

}  // namespace

HostStateHold::HostStateHold() {
  if (t_outermost) return;
  outer_ = true;
  t_outermost = this;
  std::fegetenv(&host_env_);
  std::fesetenv(FE_DFL_ENV);
  {
    std::lock_guard<std::mutex> hold(g_core_flags_lock);
    if (g_core_flags_kept) std::fesetexceptflag(&g_core_flags, FE_ALL_EXCEPT);
  }
  sigaction(SIGPIPE, nullptr, &host_pipe_);
  pipe_pending_ = pipe_pending();
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  masked_ = pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask_) == 0;
}

HostStateHold::~HostStateHold() {
  if (!outer_) return;
  t_outermost = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_core_flags_lock);
    std::fegetexceptflag(&g_core_flags, FE_ALL_EXCEPT);
    g_core_flags_kept = true;
  }
  std::fesetenv(&host_env_);
  struct sigaction now {};
  if (sigaction(SIGPIPE, nullptr, &now) == 0 && !same_disposition(now, host_pipe_))
    sigaction(SIGPIPE, &host_pipe_, nullptr);
  if (!masked_) return;
  const int saved = errno;
  if (!pipe_pending_ && pipe_pending()) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    const timespec zero{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &zero) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  errno = saved;
}

HostStateHold::Resume::Resume() : hold_(t_outermost) {
  if (!hold_) return;
  std::fegetenv(&core_env_);
  std::fesetenv(&hold_->host_env_);
}

HostStateHold::Resume::~Resume() {
  if (!hold_) return;
  // What the host's code raised is the host's.
  std::fegetenv(&hold_->host_env_);
  std::fesetenv(&core_env_);
}

}  // namespace bml
