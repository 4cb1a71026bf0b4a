// Session manager and asynchronous commands.
#include "bml_session.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "bml_table.hpp"

namespace bml {

namespace {
std::atomic<int32_t> g_command_counter{704512};
// The record whose worker runs on this thread (a done callback may queue
// the next command from there).
thread_local CBmlSession *t_worker_of = nullptr;
}  // namespace

int CBmlLock::Create() {
  if (ready_) return 1;
  try {
    mutex_ = std::make_unique<std::recursive_mutex>();
  } catch (...) {
    return 0;
  }
  ready_ = 1;
  return 1;
}

void CBmlLock::Destroy() {
  if (!ready_) return;
  mutex_->lock();
  ready_ = 0;
  mutex_->unlock();
  mutex_.reset();
}

CBmlSession::CBmlSession(const char *n, CJixAccess *a, CBmlLock *l) : access(a), lock(l) {
  if (n && *n) name = CopyText(n);
  in_process = name ? 0 : 1;
  ClearCommand();
}

CBmlSession::~CBmlSession() {
  StopWorker();
  ClearCommand();
  name.reset();
}

void CBmlSession::ClearCommand() {
  command.reset();
  executing = 0;
  command_cookie = 0;
  status = 0;
  error_code = -1;
  error_text[0] = 0;
  release_owner = 1;
}

int CBmlSession::SetCommand(const char *statement) {
  ClearCommand();
  try {
    command = CopyText(statement);
  } catch (...) {
    return 0;
  }
  if (!command) return 0;
  status = 0;
  command_cookie = g_command_counter.fetch_add(1);
  return 1;
}

void CBmlSession::SetCommandError(int32_t code, const char *text) {
  error_code = code;
  std::memset(error_text, 0, sizeof error_text);
  if (text) CopyCut(error_text, sizeof error_text, text);
}

int32_t CBmlSession::CommandStatus() {
  BmlLockHold hold(*lock);
  return status;
}

int CBmlSession::StartWorker() {
  if (worker_started) return 1;
  if (!command_signal.Create() || !started_signal.Create()) return 0;
  try {
    worker = std::make_unique<CThreadObject>();
  } catch (...) {
    return 0;
  }
  stop = 0;
  // A worker stopped before was woken on its way out: the new one must
  // not take that wake-up for a command.
  command_signal.Reset();
  if (!worker->Start(&AcmWorker, this, 0)) return 0;
  worker_started = 1;
  return 1;
}

void CBmlSession::StopWorker() {
  if (!worker_started) return;
  // The record, its signals and its thread object may go only after the
  // worker has returned, so the wait is unconditional.
  // A running command is interrupted, then waited for. The abort gives up
  // on a statement that has been handed over but not begun once its wrapper
  // no longer holds the session, as when that wrapper is being released:
  // it is asked again until the worker has returned.
  stop = 1;
  if (executing && access) access->Abort();
  command_signal.Signal();
  while (!worker->IsFinished()) {
    if (worker->WaitForFinish(100) == 1) break;
    if (executing && access) access->Abort();
    command_signal.Signal();
  }
  std::this_thread::yield();
  worker->Close();
  worker.reset();
  worker_started = 0;
  if (lock) {
    BmlLockHold hold(*lock);
    command_pending = 0;
  } else {
    command_pending = 0;
  }
}

int32_t CBmlSession::QueueCommand(const char *statement, int32_t *cookie_out) {
  if (cookie_out) *cookie_out = 0;
  int ok;
  {
    BmlLockHold hold(*lock);
    ok = StartWorker();
    // Reset before the worker can see the command: once the lock goes, it
    // may take the command and say so before this thread waits for that.
    if (ok) started_signal.Reset();
    ok = ok && SetCommand(statement);
    if (!ok) {
      ClearCommand();
    } else {
      // From now on the session is the worker's: the call that queued the
      // command hands it over.
      command_pending = 1;
      if (caller == std::this_thread::get_id()) {
        caller = std::thread::id{};
        caller_cookies.clear();
      }
    }
  }
  if (!ok) return -1;
  if (t_worker_of == this) {
    // Queued from this session's own done callback: the worker takes the
    // command when the callback has returned.
    command_signal.Signal();
  } else {
    command_signal.Signal();
    started_signal.Wait(kInfinite);
  }
  if (cookie_out) *cookie_out = command_cookie;
  return 0;
}

uint32_t AcmWorker(void *argument) {
  auto *rec = static_cast<CBmlSession *>(argument);
  if (!rec || !rec->lock) return 0;
  rec->worker_running = 1;
  t_worker_of = rec;
  {
    BmlLockHold hold(*rec->lock);
    rec->worker_thread = std::this_thread::get_id();
  }
  rec->command_signal.Wait(kInfinite);
  while (!rec->stop) {
    rec->command_signal.Reset();
    std::string statement;
    CJixAccess *access;
    {
      BmlLockHold hold(*rec->lock);
      if (rec->command && rec->command[0]) statement = rec->command.get();
      access = rec->access;
    }
    if (!statement.empty() && access) {
      {
        BmlLockHold hold(*rec->lock);
        rec->status = 1;
        rec->executing = 1;
      }
      access->StatementHandedOver();
      rec->started_signal.Signal();
      const int32_t r = access->ExecuteString(statement.c_str(), 1, nullptr);
      int32_t owner, cookie, status, code;
      void *user;
      JIX_BML_CMDDONE_CB done;
      std::string text;
      {
        BmlLockHold hold(*rec->lock);
        if (r != 0) {
          BmlErrorState *es = access->GetErrorState();
          if (es && es->msg.slen > 0 && es->msg.s) {
            rec->SetCommandError(es->code, std::string(es->msg.s, static_cast<size_t>(es->msg.slen)).c_str());
          } else {
            char buf[2048];
            std::snprintf(buf, sizeof buf, "Unknown error executing asynchronous command: '%s'", statement.c_str());
            rec->SetCommandError(r, buf);
          }
          rec->status = 3;
        } else {
          rec->error_text[0] = 0;
          rec->status = 2;
          rec->error_code = 0;
        }
        owner = rec->command_owner;
        cookie = rec->command_cookie;
        status = rec->status;
        code = rec->error_code;
        user = rec->done_user;
        done = rec->done;
        text = rec->error_text;
        if (rec->release_owner) rec->owner = 0;
        rec->executing = 0;
        rec->command_pending = 0;
      }
      if (done) {
        if (r == -2002) {
          {
            BmlLockHold hold(*rec->lock);
            rec->SetCommandError(r, "Command aborted.");
            rec->status = 4;
          }
          status = 4;
          text = "Command aborted.";
        }
        {
          BmlLockHold hold(*rec->lock);
          if (rec->done == done) {
            rec->done = nullptr;
            rec->done_user = nullptr;
          }
        }
        done(owner, cookie, status, code, text.c_str(), user);
      }
    } else {
      {
        BmlLockHold hold(*rec->lock);
        rec->SetCommandError(-1, "ACM command sent to async thread proc was NULL.");
        rec->status = 3;
        rec->owner = 0;
        rec->executing = 0;
        rec->command_pending = 0;
      }
      if (!rec->stop) rec->started_signal.Signal();
    }
    if (rec->stop) break;
    rec->command_signal.Wait(kInfinite);
  }
  rec->started_signal.Signal();
  rec->worker_running = 0;
  return 0;
}

int CBmlSessionManager::Initialize() {
  if (!lock_.Create()) return 0;
  initialised_ = 1;
  return 1;
}

CBmlSession *CBmlSessionManager::find_locked(const CBmlWrapper &w) {
  const pid_t self = ::getpid();
  for (auto &s : sessions_) {
    if (s->process != self) continue;
    if (w.in_process == 1) {
      if (s->in_process) return s.get();
    } else if (w.session_name && s->name && std::strcmp(s->name.get(), w.session_name.get()) == 0) {
      return s.get();
    }
  }
  return nullptr;
}

CBmlSession *CBmlSessionManager::FindSession(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  return find_locked(w);
}

int CBmlSessionManager::AddSessionRef(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  if (!lock_.Ready()) return 0;
  CBmlSession *s = find_locked(w);
  if (!s) {
    try {
      sessions_.push_back(
          std::make_unique<CBmlSession>(w.in_process == 1 ? nullptr : w.session_name.get(), w.access.get(), &lock_));
    } catch (...) {
      return 0;
    }
    s = sessions_.back().get();
  }
  ++s->refs;
  return 1;
}

void CBmlSessionManager::ReleaseSessionRef(const CBmlWrapper &w) {
  std::unique_ptr<CBmlSession> gone;
  CBmlSession *keep = nullptr;
  {
    BmlLockHold hold(lock_);
    CBmlSession *s = find_locked(w);
    if (!s) return;
    if (--s->refs < 1) {
      for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (it->get() == s) {
          gone = std::move(*it);
          sessions_.erase(it);
          break;
        }
    } else if (s->access == w.access.get()) {
      keep = s;
    }
  }
  if (keep) {
    // The record runs its commands through the leaving wrapper's access
    // object: the worker goes with it and a later command starts a new one.
    keep->StopWorker();
    BmlLockHold hold(lock_);
    keep->access = nullptr;
    keep->stop = 0;
  }
  // Destroyed outside the lock: the worker takes it on its way out.
  gone.reset();
}

int CBmlSessionManager::TryAcquire(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  CBmlSession *s = find_locked(w);
  if (!s || s->owner != 0) return 0;
  s->owner = w.cookie;
  return 1;
}

int CBmlSessionManager::IsBusy(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  CBmlSession *s = find_locked(w);
  return s && s->owner != 0 ? 1 : 0;
}

int CBmlSessionManager::IsBusyBy(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  CBmlSession *s = find_locked(w);
  return s && s->owner == w.cookie ? 1 : 0;
}

void CBmlSessionManager::ReleaseOwner(int32_t cookie) {
  if (cookie <= 0) return;
  BmlLockHold hold(lock_);
  for (auto &s : sessions_)
    if (s->owner == cookie) {
      s->owner = 0;
      return;
    }
}

int32_t CBmlSessionManager::OwnerOf(const char *session) {
  BmlLockHold hold(lock_);
  const pid_t self = ::getpid();
  for (auto &s : sessions_) {
    if (s->process != self) continue;
    if (!session || !*session) {
      if (s->in_process) return s->owner;
    } else if (s->name && std::strcmp(s->name.get(), session) == 0) {
      return s->owner;
    }
  }
  return 0;
}

int CBmlSessionManager::EnterCall(const CBmlWrapper &w, bool alone, CBmlSession **entered) {
  *entered = nullptr;
  BmlLockHold hold(lock_);
  CBmlSession *s = find_locked(w);
  if (!s) return 1;
  const std::thread::id self = std::this_thread::get_id();
  const bool worker_busy = s->command_pending && s->worker_thread != self;
  // A callback of the command that runs on this thread, or a client's call
  // nested in its own running call: the session is that call's.
  const bool runs_here = (s->worker_thread == self && s->executing) || (ClientEntry::Nested() && s->caller == self);
  if (worker_busy || runs_here || (s->caller != std::thread::id{} && (s->caller != self || alone))) return 0;
  if (s->in_process && ProcessEnding()) return 0;
  try {
    s->caller_cookies.push_back(w.cookie);
  } catch (...) {
    return 0;
  }
  s->caller = self;
  *entered = s;
  return 1;
}

void CBmlSessionManager::LeaveCall(CBmlSession *s) {
  if (!s) return;
  BmlLockHold hold(lock_);
  // The record may have gone with its last wrapper during the call.
  bool known = false;
  for (auto &r : sessions_) known = known || r.get() == s;
  if (!known || s->caller != std::this_thread::get_id()) return;
  if (!s->caller_cookies.empty()) s->caller_cookies.pop_back();
  if (s->caller_cookies.empty()) s->caller = std::thread::id{};
}

int CBmlSessionManager::InCall(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  const CBmlSession *s = find_locked(w);
  if (!s) return 0;
  for (int32_t cookie : s->caller_cookies)
    if (cookie == w.cookie) return 1;
  return 0;
}

int32_t CBmlSessionManager::CallerElsewhere(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  const CBmlSession *s = find_locked(w);
  if (!s || s->caller == std::thread::id{} || s->caller == std::this_thread::get_id() || s->caller_cookies.empty())
    return 0;
  return s->caller_cookies.front();
}

int32_t CBmlSessionManager::CallerHere(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  const CBmlSession *s = find_locked(w);
  if (!s) return 0;
  const std::thread::id self = std::this_thread::get_id();
  if (s->caller == self && !s->caller_cookies.empty()) return s->caller_cookies.front();
  if (s->worker_thread == self && s->executing) return s->command_owner;
  return 0;
}

int CBmlSessionManager::CallUnderWay(const CBmlWrapper &w) {
  BmlLockHold hold(lock_);
  const CBmlSession *s = find_locked(w);
  if (!s) return 0;
  for (int32_t cookie : s->caller_cookies)
    if (cookie == w.cookie) return 1;
  return (s->command_pending || s->executing) && s->command_owner == w.cookie ? 1 : 0;
}

SessionCall::SessionCall(CBmlSessionManager &manager, const CBmlWrapper *wrapper, bool alone) : manager_(manager) {
  if (wrapper) busy_ = manager_.EnterCall(*wrapper, alone, &session_) == 0;
  if (session_ && session_->in_process) in_process_.emplace();
}

void CBmlSessionManager::Clear() {
  std::vector<std::unique_ptr<CBmlSession>> gone;
  {
    BmlLockHold hold(lock_);
    gone.swap(sessions_);
  }
  // A forked child's records of its parent are left as they are: stopping
  // their workers would wait for threads that are not in this process.
  static auto &inherited = *std::make_unique<std::vector<std::unique_ptr<CBmlSession>>>().release();
  for (auto &s : gone)
    if (s->process != ::getpid()) inherited.push_back(std::move(s));
  gone.clear();
  lock_.Destroy();
  initialised_ = 0;
}

}  // namespace bml
