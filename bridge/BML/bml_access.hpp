// The interface through which a session drives one core, and the
// process-wide registries of the callbacks that every access object shares.
#ifndef JIX_BML_ACCESS_HPP
#define JIX_BML_ACCESS_HPP

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "bml_config.hpp"
#include "jix_bml_interactive.hpp"

namespace bml {

// The layout of the core's !ERROR_STATE structure.
struct BmlErrorState {
  JIX_STRING name;
  JIX_STRING block;
  int32_t code;
  int32_t sys_code[2];
  JIX_STRING sys_code_type;
  JIX_STRING msg;
  JIX_STRING sys_msg;
  JIX_STRING msg_prefix;
};

using OutputEntry = void (*)(const char *session, const char *text);
using ArrayFreeEntry = int (*)(void *block);
using NotifyEntry = int32_t (*)(const char *session, int32_t code, const char *text1, const char *text2);

// One process-wide callback registry: one callback, a count of outstanding
// registrations, and a lock that exists while the count is positive.
template <class Fn> struct CallbackRegistry {
  Fn callback = nullptr;
  int32_t count = 0;
  std::unique_ptr<std::recursive_mutex> lock;
  std::atomic<uint32_t> ready{0};
  std::mutex guard;  // orders registration against itself

  int Register(Fn fn) {
    if (!fn) return 0;
    std::lock_guard<std::mutex> g(guard);
    if (!callback) {
      try {
        lock = std::make_unique<std::recursive_mutex>();
      } catch (...) {
        return 0;
      }
      callback = fn;
      ready = 1;
    }
    ++count;
    return 1;
  }
  void Unregister() {
    std::lock_guard<std::mutex> g(guard);
    if (count <= 0) return;
    if (--count == 0 && ready) {
      {
        std::lock_guard<std::recursive_mutex> l(*lock);
        callback = nullptr;
        ready = 0;
      }
      lock.reset();
    }
  }
  // Calls the stored callback under the registry's lock.
  template <class R, class... A> R Forward(R none, A... args) {
    std::unique_lock<std::mutex> g(guard);
    if (!ready) return none;
    std::recursive_mutex *l = lock.get();
    std::lock_guard<std::recursive_mutex> held(*l);
    g.unlock();
    if (!callback) return none;
    return callback(args...);
  }
  template <class... A> void Call(A... args) {
    std::unique_lock<std::mutex> g(guard);
    if (!ready) return;
    std::recursive_mutex *l = lock.get();
    std::lock_guard<std::recursive_mutex> held(*l);
    g.unlock();
    if (callback) callback(args...);
  }
};

CallbackRegistry<OutputEntry> &output_registry();
CallbackRegistry<ArrayFreeEntry> &array_free_registry();
CallbackRegistry<NotifyEntry> &notify_registry();
CallbackRegistry<JIX_BML_SESSION_INTERACTIVE_CB> &interactive_registry();

class CJixAccess {
 public:
  CJixAccess() = default;
  CJixAccess(const CJixAccess &) = delete;
  CJixAccess &operator=(const CJixAccess &) = delete;
  virtual ~CJixAccess() = default;
  virtual int32_t Initialize(const char *session, CBmlConfig *config) = 0;
  virtual void Release() = 0;
  virtual void ReleaseTemporaries() = 0;
  virtual void ResetExecution() = 0;
  virtual BmlErrorState *GetErrorState() = 0;
  virtual int32_t AttachObjectVariable(const char *name, uint32_t hvid) = 0;
  virtual int32_t Abort() = 0;
  // The abort asked on the thread whose statement runs (from a callback of
  // that statement, or a signal handler that interrupts it): the statement
  // is interrupted and gives -2002, and nothing waits for its end, which
  // comes only once the asker has returned.
  int32_t AbortOwnStatement() {
    if (state_ != 1) return 0;
    std::unique_lock<std::mutex> hold(run_lock_, std::try_to_lock);
    if (hold.owns_lock()) aborted_generation_ = generation_;
    RaiseInterrupt();
    return 0;
  }
  virtual uint32_t IsReleased() const { return released_; }
  virtual int32_t RegisterOutputCallback(OutputEntry cb) { return output_registry().Register(cb); }
  virtual int32_t RegisterArrayFreeCallback(ArrayFreeEntry cb) { return array_free_registry().Register(cb); }
  virtual int32_t RegisterNotifyCallback(NotifyEntry cb) { return notify_registry().Register(cb); }
  virtual void UnregisterOutputCallback() { output_registry().Unregister(); }
  virtual void UnregisterArrayFreeCallback() { array_free_registry().Unregister(); }
  virtual void UnregisterNotifyCallback() { notify_registry().Unregister(); }
  virtual int32_t PushOutputFunction(JIX_TOUT_OUTF fn) = 0;
  virtual int32_t ExecuteString(const char *statement, int32_t mode, void *out) = 0;
  virtual int32_t SetVariable(const char *name, JIX_VARIABLE *value, int32_t copy) = 0;
  virtual JIX_VARIABLE *GetVariable(const char *name, int32_t create, int32_t copy) = 0;
  virtual void *AllocateMemory(int64_t count) = 0;
  virtual void FreeMemory(void *p) = 0;
  virtual int32_t ClearErrorState() = 0;
  virtual int32_t Execute(const char *statement) { return ExecuteString(statement, 0, nullptr); }
  // The layer hands the client the record `client`, a copy of the record
  // `source` that GetVariable gave. An access whose records are the core's
  // own keeps the storage they point at for the client until its
  // ReleaseTemporaries; out of process they are copies already.
  virtual void KeepHandedOut(JIX_VARIABLE *, JIX_VARIABLE *) {}

  // The session's configuration, owned from CreateSession on.
  void SetOptions(std::unique_ptr<CBmlConfig> config) { options_ = std::move(config); }
  CBmlConfig *Options() const { return options_.get(); }
  const char *ErrorText() const { return error_; }
  // Tells a waiting Abort whether the wrapper that asked still has a call
  // under way (its own, or its asynchronous command); a wait for a
  // statement ends when it has not.
  void SetHoldCheck(std::function<bool()> check) { hold_check_ = std::move(check); }
  // A statement has been handed over and will run next (the command
  // worker's, told before it lets the queuing client go on): the end of an
  // earlier statement no longer stands for its end, and an Abort from now on
  // waits for it to start instead of taking it for finished.
  void StatementHandedOver() {
    if (!abort_pending_) state_ = 0;
  }

 protected:
  // Asks the core to interrupt the statement that runs.
  virtual void RaiseInterrupt() = 0;

  // Each statement is one call generation: an Abort interrupts the
  // statement that runs when it is asked (or, when none does, the next one
  // to start), and only that one, however soon its caller's next statement
  // follows. BeginStatement gives the statement its generation; EndStatement
  // tells whether an Abort interrupted it.
  uint64_t BeginStatement() {
    std::lock_guard<std::mutex> hold(run_lock_);
    state_ = 1;
    return ++generation_;
  }
  bool EndStatement(uint64_t generation) {
    std::lock_guard<std::mutex> hold(run_lock_);
    state_ = 2;
    return aborted_generation_ == generation;
  }

  // The abort of a statement, for either access: waits for the next
  // statement only while the session is held by the asker, this access is
  // in use and can_come says one can still come; interrupts it and waits
  // for its end. The interpreter starts each statement by clearing an
  // interrupt asked for before it: one asked for between the hand-over and
  // that start would be lost, so the request is made again every 10 ms
  // until the statement has returned. Each request is made under the lock
  // that a statement's start takes, while that statement is seen running:
  // it reaches the core before the caller's next statement is handed over,
  // and so is cleared by that statement's start, never taken by it. State:
  // 0 idle, 1 a statement runs, 2 it has ended.
  template <class CanCome, class Interrupt> int32_t AbortStatement(CanCome can_come, Interrupt interrupt) {
    abort_pending_ = 1;
    while (state_ == 0) {
      if (released_ || (hold_check_ && !hold_check_()) || !can_come()) {
        abort_pending_ = 0;
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::unique_lock<std::mutex> hold(run_lock_);
    if (state_ == 2) {
      state_ = 0;
      abort_pending_ = 0;
      return 0;
    }
    const uint64_t target = generation_;
    aborted_generation_ = target;
    interrupt();
    while (state_ == 1 && generation_ == target) {
      hold.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      hold.lock();
      if (state_ == 1 && generation_ == target) interrupt();
    }
    // A statement begun since is the caller's next one: it keeps its state.
    if (generation_ == target) state_ = 0;
    abort_pending_ = 0;
    return 0;
  }

  std::atomic<uint32_t> state_{0};
  std::atomic<uint32_t> abort_pending_{0};
  char error_[1025] = {};
  std::unique_ptr<CBmlConfig> options_;
  std::atomic<uint32_t> released_{0};
  std::function<bool()> hold_check_;

 private:
  std::mutex run_lock_;
  uint64_t generation_ = 0;          // the latest statement's, under run_lock_
  uint64_t aborted_generation_ = 0;  // the statement an Abort interrupted
};

// Fills an error record with only CODE and MSG set.
void FillErrorState(BmlErrorState &state, int32_t code, char *text);

}  // namespace bml

#endif
