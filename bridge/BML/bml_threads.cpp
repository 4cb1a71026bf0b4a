// Worker threads and counting signals.
#include "bml_threads.hpp"

#include <atomic>
#include <chrono>
#include <unistd.h>

namespace bml {

namespace {
// Runs a function on a worker thread and lets the owner wait for its start and its finish through
// one signal. Start fills the control block, creates the thread and waits for Entry to report;
// Entry signals again when the function has returned, which WaitForFinish picks up. The signal
// pairs a count, guarded by a recursive lock, with an event that has its own mutex. Where both are
// held, the count's lock is taken first.
const pid_t g_loaded_by = ::getpid();
}  // namespace

bool InForkedChild() { return ::getpid() != g_loaded_by; }

CThreadSyncObject::~CThreadSyncObject() {
  Destroy();
  lock_.reset();
  lock_ready_ = 0;
}

uint32_t CThreadSyncObject::Create() {
  if (created_) return 1;
  if (!lock_ready_) {
    try {
      lock_ = std::make_unique<std::recursive_mutex>();
    } catch (...) {
      return 0;
    }
    lock_ready_ = 1;
  }
  try {
    event_ = std::make_unique<Event>();
  } catch (...) {
    return 0;
  }
  created_ = 1;
  return 1;
}

void CThreadSyncObject::Destroy() {
  if (!created_) return;
  event_.reset();
  if (lock_ready_) {
    lock_->lock();
    lock_ready_ = 0;
    lock_->unlock();
    lock_.reset();
  }
  created_ = 0;
  pending_ = 0;
}

uint32_t CThreadSyncObject::IsSignaled() {
  if (!lock_ready_) return pending_ > 0 ? 1 : 0;
  std::lock_guard<std::recursive_mutex> g(*lock_);
  return pending_ > 0 ? 1 : 0;
}

uint32_t CThreadSyncObject::Reset() {
  if (!created_ || !lock_ready_) return 0;
  std::lock_guard<std::recursive_mutex> g(*lock_);
  {
    std::lock_guard<std::mutex> e(event_->m);
    event_->set = false;
  }
  pending_ = 0;
  return 1;
}

// Three calls with nobody waiting leave pending_ at 3; the next Wait sets it to 0 and returns 1,
// and the one after that blocks.
uint32_t CThreadSyncObject::Signal() {
  if (!created_ || !lock_ready_) return 0;
  {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    ++pending_;
    std::lock_guard<std::mutex> e(event_->m);
    event_->set = true;
    event_->cv.notify_one();
  }
  std::this_thread::yield();
  return 1;
}

uint32_t CThreadSyncObject::Wait(uint32_t milliseconds) {
  if (lock_ready_) {
    std::unique_lock<std::recursive_mutex> g(*lock_);
    if (pending_ > 0) {
      // Reset takes the same lock again on this thread, which is why the mutex is recursive.
      Reset();
      pending_ = 0;
      return 1;
    }
  }
  if (!created_) return 0;
  bool signalled;
  {
    std::unique_lock<std::mutex> e(event_->m);
    auto ready = [this] { return event_->set; };
    if (milliseconds == kInfinite) {
      event_->cv.wait(e, ready);
      signalled = true;
    } else {
      signalled = event_->cv.wait_for(e, std::chrono::milliseconds(milliseconds), ready);
    }
    if (signalled) event_->set = false;  // auto reset
  }
  // The signal that woke this wait also raised the count; left there, it would satisfy the next
  // Wait a second time.
  if (lock_ready_) {
    std::lock_guard<std::recursive_mutex> g(*lock_);
    pending_ = 0;
  }
  return signalled ? 1 : 2;
}

CThreadObjectControl::~CThreadObjectControl() {
  running = 0;
  finished = 0;
  detached = 0;
  run = nullptr;
  argument = nullptr;
  handle = nullptr;
  run_signal.Destroy();
}

namespace {
std::atomic<uint32_t> g_thread_ids{1};
}

void CThreadObject::Entry(CThreadObjectControl *control) {
  if (!control) return;
  // Read before the run function is called: a detached thread does not touch the control block
  // afterwards, when its owner may be gone.
  const uint32_t detached = control->detached;
  bool returned = false;
  try {
    control->running = 1;
    control->run_signal.Signal();
    control->run(control->argument);
    returned = true;
  } catch (...) {
    returned = false;
  }
  if (returned && !detached) {
    try {
      // Set before the signal, so that a woken WaitForFinish finds it. A run function that throws
      // never gets here and is not reported as finished.
      control->finished = 1;
      control->run_signal.Signal();
    } catch (...) {
    }
  }
  // A detached thread's handle was released by its owner at the start.
}

uint32_t CThreadObject::Start(RunFunction run, void *argument, uint32_t reserved) {
  if (reserved != 0 || !run || control_.running || handle_) return 0;
  if (!control_.run_signal.Create()) return 0;
  // Filled in before the thread exists, because Entry reads these at once.
  control_.run = run;
  control_.argument = argument;
  control_.detached = detached_;
  try {
    handle_ = std::make_unique<std::thread>(&CThreadObject::Entry, &control_);
  } catch (...) {
    return 0;
  }
  id_ = g_thread_ids.fetch_add(1);
  control_.handle = handle_.get();
  if (detached_) {
    handle_->detach();
  }
  // Returns 0 if no start report comes within 4 seconds, although the thread has been created and
  // may still run.
  return control_.run_signal.Wait(4000) == 1 ? 1 : 0;
}

uint32_t CThreadObject::StartDetached(RunFunction run, void *argument, uint32_t reserved) {
  detached_ = 1;
  return Start(run, argument, reserved);
}

// Returns 1 when finished and 2 on a timeout. Start and finish share one signal, so the second
// wait can stretch the whole call to twice the given time.
uint32_t CThreadObject::WaitForFinish(uint32_t milliseconds) {
  if (!control_.run_signal.IsCreated() || !handle_ || detached_) return 0;
  if (control_.finished) return 1;
  uint32_t r = control_.run_signal.Wait(milliseconds);
  if (r == 1 && !control_.finished) {
    // A wait satisfied by a late start report: wait for the finish itself.
    r = control_.run_signal.Wait(milliseconds);
  }
  return control_.finished ? 1 : r;
}

void CThreadObject::Close() {
  if (handle_) {
    // Destroying a joinable std::thread ends the process, so it is joined when finished and
    // otherwise detached, without waiting for it.
    if (handle_->joinable()) {
      if (control_.finished)
        handle_->join();
      else
        handle_->detach();
    }
    handle_.reset();
  }
  control_.handle = nullptr;
  id_ = 0;
  detached_ = 0;
  control_.run_signal.Destroy();
}

CThreadObject::~CThreadObject() { Close(); }

}  // namespace bml
