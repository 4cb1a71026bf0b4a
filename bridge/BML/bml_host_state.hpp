// What a call into the in-process core would change of the host's state,
// held for the length of the call and put back after it.
// - The floating-point environment: the core runs with the default one, and
//   a statement's arithmetic check sees only the flags the core raised. The
//   flags the host left pending and its modes come back when the call ends;
//   the flags the core's statements leave are the core's, kept for its next
//   call. A callback of the host made from inside the call runs under a
//   Resume, with the host's environment in place.
// - The broken-pipe signal: the core writes to pipes expecting a failed
//   write, never the signal. The signal is blocked on the calling thread
//   for the call, one raised meanwhile is taken before the mask comes back,
//   and the host's disposition is put back when the core changed it.
// Only a thread's outermost hold acts.
#ifndef JIX_BML_HOST_STATE_HPP
#define JIX_BML_HOST_STATE_HPP

#include <cfenv>
#include <csignal>

namespace bml {

class HostStateHold {
 public:
  class Resume;

  HostStateHold();
  ~HostStateHold();
  HostStateHold(const HostStateHold &) = delete;
  HostStateHold &operator=(const HostStateHold &) = delete;

 private:
  bool outer_ = false;
  std::fenv_t host_env_{};
  struct sigaction host_pipe_ {};
  sigset_t old_mask_{};
  bool masked_ = false;
  bool pipe_pending_ = false;
};

// The host's floating-point environment in place for a callback of the host
// made from inside a core call; the core's comes back after it.
class HostStateHold::Resume {
 public:
  Resume();
  ~Resume();
  Resume(const Resume &) = delete;
  Resume &operator=(const Resume &) = delete;

 private:
  HostStateHold *hold_;
  std::fenv_t core_env_{};
};

}  // namespace bml

#endif
