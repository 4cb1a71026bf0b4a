// Worker threads of the bridge and the counting signals they talk through.
#ifndef JIX_BML_THREADS_HPP
#define JIX_BML_THREADS_HPP

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace bml {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A counting signal over an auto-reset event: any number of Signal calls
// made while nobody waits satisfy exactly one later Wait.
class CThreadSyncObject {
 public:
  CThreadSyncObject() = default;
  CThreadSyncObject(const CThreadSyncObject &) = delete;
  CThreadSyncObject &operator=(const CThreadSyncObject &) = delete;
  virtual ~CThreadSyncObject();
  virtual uint32_t Create();
  virtual void Destroy();
  virtual uint32_t IsCreated() const { return created_; }
  virtual uint32_t IsSignaled();
  virtual uint32_t Reset();
  virtual uint32_t Signal();
  // 1 signalled, 2 timed out, 0 failed or not created.
  virtual uint32_t Wait(uint32_t milliseconds);

 private:
  struct Event {
    std::mutex m;
    std::condition_variable cv;
    bool set = false;
  };
  volatile uint32_t created_ = 0;
  int32_t pending_ = 0;
  std::unique_ptr<std::recursive_mutex> lock_;
  uint32_t lock_ready_ = 0;
  std::unique_ptr<Event> event_;
};

class CThreadObject;

// The block shared by a thread object and its thread.
class CThreadObjectControl {
 public:
  CThreadObjectControl() = default;
  CThreadObjectControl(const CThreadObjectControl &) = delete;
  CThreadObjectControl &operator=(const CThreadObjectControl &) = delete;
  virtual ~CThreadObjectControl();

  CThreadSyncObject run_signal;
  volatile uint32_t running = 0;
  volatile uint32_t finished = 0;
  uint32_t detached = 0;
  uint32_t (*run)(void *) = nullptr;
  void *argument = nullptr;
  std::thread *handle = nullptr;
};

// One worker thread running one run function with one argument; started at
// most once in its life.
class CThreadObject {
 public:
  using RunFunction = uint32_t (*)(void *);
  CThreadObject() = default;
  CThreadObject(const CThreadObject &) = delete;
  CThreadObject &operator=(const CThreadObject &) = delete;
  virtual ~CThreadObject();
  virtual uint32_t Start(RunFunction run, void *argument, uint32_t reserved);
  virtual uint32_t StartDetached(RunFunction run, void *argument, uint32_t reserved);
  virtual uint32_t WaitForFinish(uint32_t milliseconds);
  virtual void Close();
  virtual uint32_t IsRunning() const { return control_.running; }
  virtual uint32_t IsFinished() const { return control_.finished; }

 private:
  static void Entry(CThreadObjectControl *control);
  uint32_t id_ = 0;
  std::unique_ptr<std::thread> handle_;
  CThreadObjectControl control_;
  uint32_t detached_ = 0;
};

// Whether this process is a fork of the one that loaded the library: its
// sessions, threads and servers are the parent's, which a child leaves
// alone.
bool InForkedChild();

}  // namespace bml

#endif
