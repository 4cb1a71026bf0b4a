// One jix_opserver process as the out-of-process sessions of one name share
// it: the client library's handle, the server's standard-output pipe, the
// shared-memory segment through which values travel, the response reader
// and the output reader; and the process-wide pool that finds records by
// session name and counts their users.
#ifndef JIX_BML_VIZ_SESSION_HPP
#define JIX_BML_VIZ_SESSION_HPP

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "bml_gmem.hpp"
#include "bml_session.hpp"
#include "bml_threads.hpp"
#include "jix_viz.h"

namespace bml {

// The response code the response reader leaves when the response pipe broke.
constexpr uint32_t kBrokenPipeMarker = 712365;  // 0xADEAD

// The access object that issues a record's current command: the readers
// call it back through these three hooks, each catching what it calls.
class VizSessionOwner {
 public:
  virtual ~VizSessionOwner() = default;
  // Reads the server's error state after a response 4 that reported one.
  virtual int32_t ErrorFetchHook() = 0;
  // Reports a broken pipe (text null: the current command).
  virtual int32_t BrokenPipeHook(const char *text) = 0;
  // Handles a response that no command waits for.
  virtual void UnsolicitedResponseHook() = 0;
};

// The seven client-library routines the readers call.
struct VizReaderRoutines {
  decltype(&JIX_VIZGetResponseCode) GetResponseCode = nullptr;
  decltype(&JIX_VIZGetResponseBody) GetResponseBody = nullptr;
  decltype(&JIX_VIZCmdClearErrorState) CmdClearErrorState = nullptr;
  decltype(&JIX_VIZProcessResponseUntil) ProcessResponseUntil = nullptr;
  decltype(&JIX_VIZCmdJIXStmtNoSave) CmdJIXStmtNoSave = nullptr;
  decltype(&JIX_VIZCmdJIXStmtResponseErrstate) CmdJIXStmtResponseErrstate = nullptr;
  decltype(&JIX_VIZAnswerJIXInitFailure) AnswerJIXInitFailure = nullptr;
  // Not one of the readers' routines: the server's process identifier, for
  // ending a server that can no longer be woken by a statement.
  decltype(&JIX_VIZAccessPID) AccessPID = nullptr;
};

class CBmlVizSession {
 public:
  // Size of the output reader's text buffer, kept text included.
  static constexpr size_t kOutputBufferSize = 4128;
  static constexpr size_t kNameSize = 128;

  explicit CBmlVizSession(uint32_t temporary);
  ~CBmlVizSession();
  CBmlVizSession(const CBmlVizSession &) = delete;
  CBmlVizSession &operator=(const CBmlVizSession &) = delete;

  // Alive: no end flag set; dead: ended, shut down or pipe broken (a server
  // that reported its end is neither).
  bool Alive() const { return !exited && !ended && !shut_down && !pipe_broken; }
  bool Dead() const { return ended || shut_down || pipe_broken; }

  // Segment operations, forwarded to the segment object; a failure copies
  // the object's code and text into the record's segment error.
  int BindSegmentLibrary(const char *directory);
  int CreateSegment(uint64_t size);
  int DestroySegment();
  bool SegmentMapped() const { return segment_->IsMapped() != 0; }
  const char *SegmentName() const { return segment_->Name(); }
  uint64_t SegmentSize() const { return segment_->Size(); }
  // A value read is kept by the segment until every access that read one
  // (its holder flag set here) has given its values up: the accesses of
  // one session name share the segment, and one access ending its
  // transaction must not free what another still holds.
  JIX_VARIABLE *ReadSegmentValue(int32_t copy, JIX_GMEM_STATUS *status, bool &holder);
  int WriteSegmentValue(JIX_VARIABLE *value, int32_t scalar_only, int32_t byte_order, JIX_GMEM_STATUS *status);
  // The access gives up its values: the segment's kept values go when no
  // other access holds any.
  void ReleaseSegmentTemporaries(bool &holder);
  void CleanupSegmentTemporaries() { segment_->CleanupTemporaries(); }

  int StartReaders(const char *session_name, bool with_output_reader);
  // Stops both readers and waits for each to return (a reader that calls
  // this itself is waited for later, by Shutdown or the destructor).
  void StopReaders();
  void Shutdown();
  void ClearOutputSeen();
  void WaitOutputDelivered();
  // Ends a server whose readers cannot be woken any more by a statement (it
  // reported its end, or the record is dead): the closed pipes end the
  // readers' reads.
  void EndServerProcess();

  void LockState() { state_lock.Lock(); }
  void UnlockState() { state_lock.Unlock(); }
  void LockResponse() { response_lock.Lock(); }
  void UnlockResponse() { response_lock.Unlock(); }

  const char *Name() const { return name_; }
  void SetName(const char *name);

  // The exit status JIX_VIZShutdown reported for the server, -1 before.
  int exit_status = -1;

  std::atomic<uint32_t> stopped{0};
  std::atomic<uint32_t> output_active{0};
  std::atomic<uint32_t> started{0};
  const uint32_t temporary;
  // The process that made the record (its readers and server are that
  // process's).
  const pid_t process = ::getpid();
  int32_t references = 0;
  // Set and cleared only through SetOwner and ClearOwner: the hooks are
  // called under the owner lock, so an owner that leaves waits for a hook
  // that runs on it.
  std::atomic<VizSessionOwner *> owner{nullptr};
  void SetOwner(VizSessionOwner *o) {
    std::lock_guard<std::recursive_mutex> g(owner_lock_);
    owner = o;
  }
  void ClearOwner(VizSessionOwner *o) {
    std::lock_guard<std::recursive_mutex> g(owner_lock_);
    if (owner == o) owner = nullptr;
  }
  JIX_VIZ_ERROR viz_error{};
  std::atomic<JIX_VIZ_HANDLE *> handle{nullptr};
  std::atomic<uint32_t> exited{0}, ended{0}, shut_down{0}, pipe_broken{0};
  std::atomic<uint32_t> auto_clear{0};
  JIX_VIZ_PIPE stdout_pipe = -1;
  CThreadSyncObject output_started_signal, output_seen_signal;
  CThreadObject output_thread;
  std::atomic<uint32_t> output_running{0}, output_stop{0}, output_seen{0};
  int32_t segment_code = 0;
  char segment_error[1025] = {};
  std::atomic<uint32_t> last_code{0};
  std::unique_ptr<JIX_VIZ_RESPONSE_BODY> body;
  std::atomic<uint32_t> waiter{0}, reader_running{0}, reader_stop{0};
  CThreadObject response_thread;
  CThreadSyncObject reader_go_signal, response_ready_signal, response_started_signal;
  CBmlLock state_lock, response_lock;
  VizReaderRoutines routines;
  // Held while an access object starts the record's server.
  std::mutex start_lock;

 private:
  static uint32_t ResponseReader(void *argument);
  static uint32_t OutputReader(void *argument);
  void response_loop();
  void output_loop();
  bool read_output_text(char *buffer);
  void deliver(const char *text);
  void note_segment_failure();
  void join_readers();
  bool output_drained();

  char name_[kNameSize + 1] = {};
  std::unique_ptr<CBmlGmemSegment> segment_;
  // The accesses holding values the segment keeps, and the lock of that
  // count and of the reads and frees of kept values.
  int temporary_holders_ = 0;
  std::mutex temporaries_lock_;
  std::atomic<uint32_t> response_started_{0}, output_started_{0};
  std::atomic<bool> in_response_reader_{false};
  std::atomic<std::thread::id> response_thread_id_{}, output_thread_id_{};
  std::mutex join_lock_;
  std::recursive_mutex owner_lock_;
  template <class F> bool with_owner(F f) {
    std::lock_guard<std::recursive_mutex> g(owner_lock_);
    if (VizSessionOwner *o = owner) {
      f(*o);
      return true;
    }
    return false;
  }
  // The output lock orders the output reader's reads against
  // WaitOutputDelivered; busy: text read from the pipe is not delivered yet.
  std::mutex output_lock_;
  uint32_t output_busy_ = 0;
  // A wake pipe: StopReaders writes to it to end the output reader's wait.
  int wake_read_ = -1, wake_write_ = -1;
  // The code the response reader read last, and whether it left the body
  // of that response in the pipe when it stopped.
  std::atomic<uint32_t> reader_code_{0}, body_pending_{0};
};

// The live and dead records of the process.
class CBmlVizSessionPool {
 public:
  CBmlVizSession *FindOrCreate(const char *session_name);
  void Release(CBmlVizSession *record);
  void MarkDead(CBmlVizSession *record);
  // Whether the caller holds the record's last reference: then the record
  // moves to the dead list (a new user of its name gets a new server) and
  // the caller ends its server and releases it; otherwise the reference is
  // given back here.
  bool DetachLast(CBmlVizSession *record);
  void Clear();
  size_t LiveCount();
  // The process ends: a record whose command is under way keeps its
  // waiter, whose server is ended; the others are shut down as usual. In a
  // forked child the records are the parent's and are left alone.
  void ProcessEnding();

 private:
  std::mutex lock_;
  std::list<std::unique_ptr<CBmlVizSession>> live_, dead_;
};

}  // namespace bml

#endif
