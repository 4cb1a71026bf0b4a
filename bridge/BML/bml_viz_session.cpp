// Out-of-process session records, their response and output readers, and
// the pool of records by session name.
#include "bml_viz_session.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "bml_access.hpp"

namespace bml {

namespace {

constexpr uint32_t kStartWait = 4000;

// The statement whose answer wakes a response reader blocked in its read.
constexpr const char *kStopStatement = "print, '' ";

}  // namespace

CBmlVizSession::CBmlVizSession(uint32_t temporary_flag) : temporary(temporary_flag) {
  segment_ = std::make_unique<CBmlGmemSegment>();
  body = std::make_unique<JIX_VIZ_RESPONSE_BODY>();
  if (!output_started_signal.Create() || !output_seen_signal.Create() || !reader_go_signal.Create() ||
      !response_started_signal.Create() || !response_ready_signal.Create() || !state_lock.Create() ||
      !response_lock.Create())
    throw std::bad_alloc();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::bad_alloc();
  wake_read_ = fds[0];
  wake_write_ = fds[1];
  stopped = 0;
}

CBmlVizSession::~CBmlVizSession() {
  Shutdown();
  segment_.reset();
  ::close(wake_read_);
  ::close(wake_write_);
  state_lock.Destroy();
  response_lock.Destroy();
}

void CBmlVizSession::SetName(const char *name) { CopyCut(name_, sizeof name_, name); }

// ---- Segment operations ---------------------------------------------------

void CBmlVizSession::note_segment_failure() {
  segment_code = -1;
  CopyCut(segment_error, sizeof segment_error, segment_->ErrorText());
}

int CBmlVizSession::BindSegmentLibrary(const char *directory) {
  if (segment_->BindLibrary(directory)) return 1;
  note_segment_failure();
  return 0;
}

int CBmlVizSession::CreateSegment(uint64_t size) {
  if (segment_->CreateAndMap(size)) return 1;
  note_segment_failure();
  return 0;
}

int CBmlVizSession::DestroySegment() {
  // Values read from the segment and still held by an access stay whole
  // until the last holder gives its values up: the segment may go before
  // (a larger one takes its place, the server ended).
  bool held;
  {
    std::lock_guard<std::mutex> hold(temporaries_lock_);
    held = temporary_holders_ > 0;
  }
  if (segment_->Unmap(1, held)) return 1;
  note_segment_failure();
  return 0;
}

JIX_VARIABLE *CBmlVizSession::ReadSegmentValue(int32_t copy, JIX_GMEM_STATUS *status, bool &holder) {
  std::lock_guard<std::mutex> hold(temporaries_lock_);
  JIX_VARIABLE *v = segment_->ReadValue(copy, status);
  if (!v) note_segment_failure();
  if (!holder) {
    holder = true;
    ++temporary_holders_;
  }
  return v;
}

void CBmlVizSession::ReleaseSegmentTemporaries(bool &holder) {
  std::lock_guard<std::mutex> hold(temporaries_lock_);
  if (!holder) return;
  holder = false;
  if (--temporary_holders_ == 0) segment_->CleanupTemporaries();
}

int CBmlVizSession::WriteSegmentValue(JIX_VARIABLE *value, int32_t scalar_only, int32_t byte_order,
                                      JIX_GMEM_STATUS *status) {
  if (segment_->WriteValue(value, scalar_only, byte_order, status)) return 1;
  note_segment_failure();
  return 0;
}

// ---- Readers ----------------------------------------------------------------

int CBmlVizSession::StartReaders(const char *session_name, bool with_output_reader) {
  if (!session_name || !*session_name) return 0;
  SetName(session_name);
  stopped = 0;
  if (!response_thread.Start(&CBmlVizSession::ResponseReader, this, 0)) {
    Shutdown();
    return 0;
  }
  response_started_ = 1;
  if (response_started_signal.Wait(kStartWait) != 1) {
    Shutdown();
    return 0;
  }
  if (!with_output_reader) return 1;
  output_started_signal.Reset();
  if (!output_thread.Start(&CBmlVizSession::OutputReader, this, 0)) {
    Shutdown();
    return 0;
  }
  output_started_ = 1;
  if (output_started_signal.Wait(kStartWait) != 1) {
    Shutdown();
    return 0;
  }
  output_active = 1;
  return 1;
}

uint32_t CBmlVizSession::ResponseReader(void *argument) {
  auto *record = static_cast<CBmlVizSession *>(argument);
  if (record) {
    record->response_thread_id_ = std::this_thread::get_id();
    record->response_loop();
  }
  return 0;
}

void CBmlVizSession::response_loop() {
  reader_running = 1;
  if (reader_stop) {
    reader_running = 0;
    return;
  }
  std::unique_ptr<JIX_VIZ_RESPONSE_BODY> scratch;
  try {
    scratch = std::make_unique<JIX_VIZ_RESPONSE_BODY>();
  } catch (...) {
    reader_running = 0;
    return;
  }
  // A signal of its own: a first response handed over at once resets the
  // go signal, which would swallow a start told through it.
  response_started_signal.Signal();
  bool broken = false;
  while (!reader_stop && !Dead()) {
    JIX_VIZ_HANDLE *h = handle;
    LockResponse();
    JIX_VIZ_ERROR local{};
    int code = 0;
    body_pending_ = 0;
    if (!routines.GetResponseCode(h, 0, &code, &local)) {
      LockState();
      viz_error = local;
      UnlockState();
      UnlockResponse();
      broken = true;
      break;
    }
    reader_code_ = static_cast<uint32_t>(code);
    if (reader_stop || Dead()) {
      // Its body is still in the pipe: the stopping thread reads it.
      body_pending_ = 1;
      UnlockResponse();
      break;
    }
    LockState();
    viz_error = local;
    const bool was_waiting = waiter != 0;
    last_code = static_cast<uint32_t>(code);
    if (!routines.GetResponseBody(h, code, body.get(), &viz_error)) {
      if (code == JIX_VIZ_RESP_INIT && body->init.failed) routines.AnswerJIXInitFailure(h, &local);
      UnlockState();
      UnlockResponse();
      broken = true;
      break;
    }
    if (code == JIX_VIZ_RESP_READY && body->ready.error_reported) {
      with_owner([](VizSessionOwner &o) { o.ErrorFetchHook(); });
      if (!reader_stop && !Dead() && auto_clear) {
        if (routines.CmdClearErrorState(h, &viz_error) && !reader_stop && !Dead())
          routines.ProcessResponseUntil(h, JIX_VIZ_RESP_CLEAR_ERROR, scratch.get(), &viz_error);
      }
    }
    UnlockState();
    UnlockResponse();
    if (reader_stop || Dead()) break;
    if (was_waiting) {
      reader_go_signal.Reset();
      response_ready_signal.Signal();
      reader_go_signal.Wait(kInfinite);
    } else {
      with_owner([](VizSessionOwner &o) { o.UnsolicitedResponseHook(); });
    }
  }
  if (broken) {
    if (reader_stop) {
      reader_running = 0;
      return;
    }
    with_owner([](VizSessionOwner &o) { o.BrokenPipeHook("Pipe broken"); });
    last_code = kBrokenPipeMarker;
    pipe_broken = 1;
    if (!with_owner([](VizSessionOwner &o) { o.UnsolicitedResponseHook(); })) response_ready_signal.Signal();
    reader_running = 0;
    return;
  }
  response_ready_signal.Signal();
  LockState();
  reader_running = 0;
  UnlockState();
}

uint32_t CBmlVizSession::OutputReader(void *argument) {
  auto *record = static_cast<CBmlVizSession *>(argument);
  if (record) {
    record->output_thread_id_ = std::this_thread::get_id();
    record->output_loop();
  }
  return 0;
}

void CBmlVizSession::output_loop() {
  if (stdout_pipe < 0) return;
  output_running = 1;
  output_started_signal.Signal();
  std::this_thread::yield();
  // Kept for the reader's whole life: an unfinished line stays at its start
  // until the rest of the line arrives.
  char buffer[kOutputBufferSize] = {};
  while (!output_stop) {
    if (!read_output_text(buffer)) break;
    LockState();
    output_seen = 1;
    output_seen_signal.Signal();
    UnlockState();
  }
  {
    std::lock_guard<std::mutex> g(output_lock_);
    output_running = 0;
  }
  output_seen_signal.Signal();
}

void CBmlVizSession::deliver(const char *text) {
  if (!output_stop && *text) output_registry().Call(static_cast<const char *>(name_), text);
}

// Waits until the pipe has text (or the record is being stopped), then
// reads and delivers complete lines as long as text waits. The read itself
// happens under the output lock, so that WaitOutputDelivered never sees an
// empty pipe while text read from it is still undelivered.
bool CBmlVizSession::read_output_text(char *buffer) {
  for (;;) {
    pollfd p[2] = {{stdout_pipe, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    const int n = ::poll(p, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (p[1].revents) return false;
    if (p[0].revents) break;
  }
  auto read_more = [&]() -> bool {
    const size_t kept = std::strlen(buffer);
    std::memset(buffer + kept, 0, kOutputBufferSize - kept);
    ssize_t got;
    do {
      got = ::read(stdout_pipe, buffer + kept, kOutputBufferSize - 1 - kept);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    buffer[kept + static_cast<size_t>(got)] = 0;
    return true;
  };
  {
    std::lock_guard<std::mutex> g(output_lock_);
    if (!read_more()) return false;
    output_busy_ = 1;
  }
  for (;;) {
    if (buffer[0]) {
      const size_t len = std::strlen(buffer);
      const char *last_newline = std::strrchr(buffer, '\n');
      if (last_newline && buffer[len - 1] != '\n') {
        const size_t complete = static_cast<size_t>(last_newline - buffer) + 1;
        const char saved = buffer[complete];
        buffer[complete] = 0;
        deliver(buffer);
        buffer[complete] = saved;
        std::memmove(buffer, buffer + complete, len - complete + 1);
      } else {
        deliver(buffer);
        buffer[0] = 0;
      }
    }
    std::lock_guard<std::mutex> g(output_lock_);
    int waiting = 0;
    if (::ioctl(stdout_pipe, FIONREAD, &waiting) != 0 || waiting <= 0) {
      output_busy_ = 0;
      return true;
    }
    if (!read_more()) {
      output_busy_ = 0;
      return false;
    }
  }
}

void CBmlVizSession::ClearOutputSeen() {
  if (output_active) output_seen_signal.Reset();
  output_seen = 0;
}

bool CBmlVizSession::output_drained() {
  std::lock_guard<std::mutex> g(output_lock_);
  if (!output_running) return true;
  int waiting = 0;
  if (::ioctl(stdout_pipe, FIONREAD, &waiting) != 0) return true;
  return waiting <= 0 && !output_busy_;
}

void CBmlVizSession::WaitOutputDelivered() {
  const uint32_t code = last_code;
  bool written = false;
  if (code == JIX_VIZ_RESP_READY)
    written = body->ready.out_written || body->ready.err_written;
  else if (code == JIX_VIZ_RESP_INIT)
    written = body->init.out_written || body->init.err_written;
  if (!output_active || !written) return;
  // Everything the command wrote is in the pipe once its last response has
  // come: wait until the reader has taken it all and delivered it.
  while (!output_drained()) output_seen_signal.Wait(kInfinite);
}

// ---- Stopping -----------------------------------------------------------

void CBmlVizSession::StopReaders() {
  if (temporary || stopped.exchange(1)) return;
  reader_stop = 1;
  output_stop = 1;
  // Wakes the output reader out of its wait for text.
  const char byte = 1;
  [[maybe_unused]] const ssize_t w = ::write(wake_write_, &byte, 1);
  // Whether the reader ran when the stop began: once released below it may
  // end at any moment, and the stop statement is sent all the same.
  const bool reader_was_running = reader_running != 0;
  if (reader_was_running) reader_go_signal.Signal();  // a reader parked for an issuer goes on and sees the stop
  const bool on_reader = std::this_thread::get_id() == response_thread_id_;
  bool stop_sent = false;
  JIX_VIZ_HANDLE *h = handle;
  if (reader_was_running && !on_reader && Alive() && h) {
    LockState();
    waiter = 1;
    JIX_VIZ_ERROR err{};
    stop_sent = routines.CmdJIXStmtNoSave && routines.CmdJIXStmtNoSave(h, kStopStatement, &err);
    UnlockState();
    if (!stop_sent) EndServerProcess();  // nothing else would wake a reader blocked in its read
  } else if (reader_was_running && !on_reader && !Alive()) {
    EndServerProcess();  // a server that has ended its language answers nothing
  }
  join_readers();
  // The answer to the stop statement is read here, so that the pipe is in
  // step for the shutdown that follows.
  if (stop_sent && !pipe_broken) {
    JIX_VIZ_ERROR err{};
    bool ready = false;
    if (body_pending_) {
      const int code = static_cast<int>(reader_code_);
      if (routines.GetResponseBody(h, code, body.get(), &err))
        ready = code == JIX_VIZ_RESP_READY;
      else
        ready = true;  // the pipe failed: nothing more to read
    }
    if (!ready) routines.ProcessResponseUntil(h, JIX_VIZ_RESP_READY, body.get(), &err);
  }
  waiter = 0;
}

void CBmlVizSession::EndServerProcess() {
  JIX_VIZ_HANDLE *h = handle;
  if (!h) return;
  const int64_t pid = routines.AccessPID ? routines.AccessPID(h) : 0;
  if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

void CBmlVizSession::join_readers() {
  std::lock_guard<std::mutex> g(join_lock_);
  const std::thread::id self = std::this_thread::get_id();
  if (response_started_ && self != response_thread_id_) {
    response_thread.WaitForFinish(kInfinite);
    response_thread.Close();
    response_started_ = 0;
  }
  if (output_started_ && self != output_thread_id_) {
    output_thread.WaitForFinish(kInfinite);
    output_thread.Close();
    output_started_ = 0;
    output_running = 0;
  }
}

void CBmlVizSession::Shutdown() {
  StopReaders();
  join_readers();
  segment_->Release();
}

// ---- Pool -------------------------------------------------------------------

CBmlVizSession *CBmlVizSessionPool::FindOrCreate(const char *session_name) {
  if (!session_name) return nullptr;
  std::lock_guard<std::mutex> g(lock_);
  for (auto &r : live_) {
    // A forked child's new user of a name gets a server of its own.
    if (r->process == ::getpid() && std::strcmp(r->Name(), session_name) == 0) {
      ++r->references;
      return r.get();
    }
  }
  try {
    auto record = std::make_unique<CBmlVizSession>(0);
    record->SetName(session_name);
    record->references = 1;
    live_.push_back(std::move(record));
    return live_.back().get();
  } catch (...) {
    return nullptr;
  }
}

void CBmlVizSessionPool::Release(CBmlVizSession *record) {
  if (!record) return;
  std::unique_ptr<CBmlVizSession> gone;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto *list : {&live_, &dead_}) {
      for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->get() != record) continue;
        if (--record->references <= 0) {
          gone = std::move(*it);
          list->erase(it);
        }
        goto found;
      }
    }
  found:;
  }
  // Shut down and destroyed outside the pool's lock: stopping waits for
  // the readers.
  if (gone) gone->Shutdown();
}

void CBmlVizSessionPool::MarkDead(CBmlVizSession *record) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    if (it->get() == record) {
      dead_.splice(dead_.end(), live_, it);
      return;
    }
  }
}

void CBmlVizSessionPool::Clear() {
  std::list<std::unique_ptr<CBmlVizSession>> all;
  {
    std::lock_guard<std::mutex> g(lock_);
    all.splice(all.end(), live_);
    all.splice(all.end(), dead_);
  }
  all.clear();
}

void CBmlVizSessionPool::ProcessEnding() {
  if (InForkedChild()) return;
  std::list<std::unique_ptr<CBmlVizSession>> idle;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto *list : {&live_, &dead_})
      for (auto it = list->begin(); it != list->end();) {
        auto next = std::next(it);
        if ((*it)->waiter)
          (*it)->EndServerProcess();
        else
          idle.splice(idle.end(), *list, it);
        it = next;
      }
  }
  idle.clear();
}

bool CBmlVizSessionPool::DetachLast(CBmlVizSession *record) {
  std::lock_guard<std::mutex> g(lock_);
  if (record->references > 1) {
    --record->references;
    return false;
  }
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    if (it->get() == record) {
      dead_.splice(dead_.end(), live_, it);
      break;
    }
  }
  return true;
}

size_t CBmlVizSessionPool::LiveCount() {
  std::lock_guard<std::mutex> g(lock_);
  return live_.size();
}

}  // namespace bml
