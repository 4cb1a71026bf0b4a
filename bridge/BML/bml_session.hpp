// Shared session records, their busy owner and the asynchronous-command
// worker of each session.
#ifndef JIX_BML_SESSION_HPP
#define JIX_BML_SESSION_HPP

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bml_access.hpp"
#include "bml_process_exit.hpp"
#include "bml_threads.hpp"

namespace bml {

struct CBmlWrapper;

// A re-entrant lock created on demand, with a ready flag; users take it only
// while it is ready.
class CBmlLock {
 public:
  int Create();
  void Destroy();
  bool Ready() const { return ready_ != 0; }
  void Lock() {
    if (ready_) mutex_->lock();
  }
  void Unlock() {
    if (ready_) mutex_->unlock();
  }

 private:
  std::unique_ptr<std::recursive_mutex> mutex_;
  std::atomic<uint32_t> ready_{0};
};

// Holds a CBmlLock for a scope (nothing when it is not ready).
class BmlLockHold {
 public:
  explicit BmlLockHold(CBmlLock &lock) : lock_(lock), held_(lock.Ready()) {
    if (held_) lock_.Lock();
  }
  ~BmlLockHold() { Release(); }
  void Release() {
    if (held_) {
      lock_.Unlock();
      held_ = false;
    }
  }
  BmlLockHold(const BmlLockHold &) = delete;
  BmlLockHold &operator=(const BmlLockHold &) = delete;

 private:
  CBmlLock &lock_;
  bool held_;
};

class CBmlSession {
 public:
  CBmlSession(const char *name, CJixAccess *access, CBmlLock *manager_lock);
  ~CBmlSession();
  CBmlSession(const CBmlSession &) = delete;
  CBmlSession &operator=(const CBmlSession &) = delete;

  void ClearCommand();
  int SetCommand(const char *statement);
  void SetCommandError(int32_t code, const char *text);
  int32_t CommandStatus();
  int StartWorker();
  void StopWorker();
  int32_t QueueCommand(const char *statement, int32_t *command_cookie);

  int32_t in_process = 0;
  std::unique_ptr<char[]> name;
  int32_t owner = 0;
  int32_t refs = 0;
  CJixAccess *access = nullptr;
  std::atomic<uint32_t> executing{0};
  int32_t command_cookie = 0;
  int32_t status = 0;
  int32_t error_code = -1;
  std::unique_ptr<char[]> command;
  char error_text[1024] = {};
  std::atomic<uint32_t> stop{0};
  uint32_t worker_started = 0;
  std::atomic<uint32_t> worker_running{0};
  uint32_t release_owner = 1;
  JIX_BML_CMDDONE_CB done = nullptr;
  void *done_user = nullptr;
  // The wrapper that queued the command, which its done callback is told
  // of even when the wrapper has gone and no longer holds the session.
  int32_t command_owner = 0;
  std::unique_ptr<CThreadObject> worker;  // a new one for each start
  CThreadSyncObject command_signal;
  CThreadSyncObject started_signal;
  CBmlLock *lock = nullptr;
  // The thread running a client's call in the session and the cookies of
  // its calls, outermost first (a callback on that thread may call again),
  // and whether an asynchronous command is queued or running on the
  // worker, whose thread is given.
  std::thread::id caller{};
  std::vector<int32_t> caller_cookies;
  uint32_t command_pending = 0;
  std::thread::id worker_thread{};
  // The process that made the record: a forked child neither joins nor
  // ends its parent's records (their worker and server are the parent's).
  const pid_t process = ::getpid();
};

uint32_t AcmWorker(void *record);

class CBmlSessionManager {
 public:
  int Initialize();
  CBmlSession *FindSession(const CBmlWrapper &wrapper);
  int AddSessionRef(const CBmlWrapper &wrapper);
  void ReleaseSessionRef(const CBmlWrapper &wrapper);
  int TryAcquire(const CBmlWrapper &wrapper);
  int IsBusy(const CBmlWrapper &wrapper);
  int IsBusyBy(const CBmlWrapper &wrapper);
  void ReleaseOwner(int32_t cookie);
  int32_t OwnerOf(const char *session);
  // A call of the wrapper on this thread: 1 entered (the record, null when
  // the wrapper has none, goes out for LeaveCall), 0 busy. Alone: busy also
  // when this thread is inside a call of the session already.
  int EnterCall(const CBmlWrapper &wrapper, bool alone, CBmlSession **entered);
  void LeaveCall(CBmlSession *session);
  // Whether a client's call of this wrapper runs in its session, on any
  // thread (its access is then in use).
  int InCall(const CBmlWrapper &wrapper);
  // The wrapper whose client call runs in the wrapper's session on another
  // thread (the outermost one), 0 when none does.
  int32_t CallerElsewhere(const CBmlWrapper &wrapper);
  // The wrapper whose client call (the outermost one) or asynchronous
  // command runs in the wrapper's session on this thread, 0 when none does.
  int32_t CallerHere(const CBmlWrapper &wrapper);
  // Whether the wrapper has a call under way in its session: a client call
  // of it on any thread, or its asynchronous command queued or running.
  int CallUnderWay(const CBmlWrapper &wrapper);
  void Clear();
  CBmlLock &Lock() { return lock_; }

 private:
  CBmlSession *find_locked(const CBmlWrapper &wrapper);
  std::vector<std::unique_ptr<CBmlSession>> sessions_;
  CBmlLock lock_;
  uint32_t initialised_ = 0;
};

// A call of the client through the exported interface, for its length on
// the calling thread. One made while another runs on the same thread (from
// a callback of that call, or from a signal handler that interrupts it) is
// nested: it may not run in a session that the outer call is using.
class ClientEntry {
 public:
  ClientEntry() {
    ++depth_;
    NoteThreadUse();
  }
  ~ClientEntry() { --depth_; }
  ClientEntry(const ClientEntry &) = delete;
  ClientEntry &operator=(const ClientEntry &) = delete;
  static bool Nested() { return depth_ > 1; }

 private:
  static inline thread_local int depth_ = 0;
};

// One call of a client in its wrapper's session, for a scope: refused
// (busy) while another thread runs a call there or an asynchronous command
// is queued or running for it, when a client call nested on this thread
// comes while the session's call runs here, and for an in-process session
// once the process has begun to exit. Nothing is held for a wrapper
// without record.
class SessionCall {
 public:
  SessionCall(CBmlSessionManager &manager, const CBmlWrapper *wrapper, bool alone = false);
  SessionCall(CBmlSessionManager &manager, const std::shared_ptr<CBmlWrapper> &wrapper, bool alone = false)
      : SessionCall(manager, wrapper.get(), alone) {}
  ~SessionCall() { manager_.LeaveCall(session_); }
  SessionCall(const SessionCall &) = delete;
  SessionCall &operator=(const SessionCall &) = delete;
  bool Busy() const { return busy_; }

 private:
  CBmlSessionManager &manager_;
  CBmlSession *session_ = nullptr;
  bool busy_ = false;
  std::optional<InProcessUse> in_process_;
};

}  // namespace bml

#endif
