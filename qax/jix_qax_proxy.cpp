// The client end of the pipe link: the proxy's operations, which turn every
// client operation into a command, the pending synchronous requests named by
// their tokens, and the response reader, which turns every response into a
// call of the session's slots and answers the engine's questions.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <cstring>
#include <mutex>
#include <vector>

#include "jix_qax_int.hpp"
#include "jix_qax_pipe.h"

namespace {

// ---- Pending requests ------------------------------------------------------------

// A token is the index of a pending request in the table (low 32 bits) and
// the generation of that entry (high 32 bits), so a late or forged reply
// whose token names no pending request is dropped.
struct Pending {
  // Raised each time the entry is taken, so a token from an earlier use of the same index no
  // longer matches.
  uint32_t generation = 0;
  bool used = false;
  // Set once the result is final, whether it came from a reply, a failed write or the end of the
  // link. From then on pending_find rejects the entry, so a second reply cannot overwrite the
  // result.
  bool done = false;
  // Session that waits on this entry; pending_end_link uses it to wake only the requests of the
  // link that ended.
  int key = -1;
  // Held here only between the reply and pending_wait, which passes ownership to the caller. The
  // same goes for the lines array.
  JIX_VARIABLE *var = nullptr;
  int value = 0;
  char **lines = nullptr;
  int count = 0;
};

// Guards the table and the fields of its entries. It may be held while cmdWriteMutex is taken
// (pending_open does so through link_open), so code that holds cmdWriteMutex must not take this
// one, or two threads could block each other.
std::mutex g_pending_mutex;
// Shared by the waiters of every session, which is why completion uses notify_all: waking a single
// thread might pick one whose own request is still open.
std::condition_variable g_pending_cv;
// Grows but does not shrink, so an index inside a token stays valid. Growth can move the entries,
// so no reference or pointer to one may be kept after the lock is released.
std::vector<Pending> g_pending;

// Whether replies can still come on the session's link: once its reader has
// ended, nothing answers a request any more.
bool link_open(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  if (!s || !s->cmdWriteMutex) return false;
  // The reader sets rspRead to -1 under this same mutex, so the value seen here is either from
  // before the end of the link or from after it.
  std::lock_guard<std::mutex> g(*s->cmdWriteMutex);
  return s->rspRead >= 0;
}

// A request opened after the end of its link is complete at once, with the
// empty result; one opened before it is completed by the end of the link.
JIX_ULONG64 pending_open(int key) {
  // Held across the link_open test and the registration. The reader marks the link closed first
  // and calls pending_end_link afterwards, so a request either sees the closed link here or is
  // already in the table when that call walks it. With the test outside the lock, a request could
  // slip between the two and wait forever.
  std::lock_guard<std::mutex> g(g_pending_mutex);
  size_t i = 0;
  while (i < g_pending.size() && g_pending[i].used) ++i;
  // No free entry, so the table gets one more; its size follows the largest number of requests
  // open at the same time.
  if (i == g_pending.size()) g_pending.emplace_back();
  Pending &p = g_pending[i];
  p.used = true;
  p.done = !link_open(key);
  p.key = key;
  p.var = nullptr;
  p.value = 0;
  p.lines = nullptr;
  p.count = 0;
  // Raised before the token is built, so a fresh entry hands out generation 1.
  ++p.generation;
  // For example, entry 2 in generation 5 gives (5 << 32) | 2 = 21474836482; pending_find gets 2
  // back from the low half and 5 from the high half.
  return (static_cast<JIX_ULONG64>(p.generation) << 32) | i;
}

// The caller must hold g_pending_mutex and use the returned pointer only while holding it. Null
// means that the index is out of range, the entry is free or already completed, or the generation
// is another one.
Pending *pending_find(JIX_ULONG64 token) {
  const size_t i = static_cast<uint32_t>(token);
  const auto gen = static_cast<uint32_t>(token >> 32);
  if (i >= g_pending.size() || !g_pending[i].used || g_pending[i].done || g_pending[i].generation != gen)
    return nullptr;
  return &g_pending[i];
}

// Waits for the reply and hands its result over; the entry is free again.
Pending pending_wait(JIX_ULONG64 token) {
  // Each token may be waited on once: the entry is released here and another thread may take it as
  // soon as the lock is dropped.
  std::unique_lock<std::mutex> g(g_pending_mutex);
  const size_t i = static_cast<uint32_t>(token);
  // The entry is indexed anew at each test, because the wait releases the lock and another
  // pending_open may move the vector's storage meanwhile. A request that was completed before this
  // call passes at once.
  g_pending_cv.wait(g, [&] { return g_pending[i].done; });
  Pending out = g_pending[i];
  g_pending[i].used = false;
  g_pending[i].done = false;
  // The copy in out now carries the pointers; clearing them leaves a single owner.
  g_pending[i].var = nullptr;
  g_pending[i].lines = nullptr;
  return out;
}

// Completes a request with what its reply brought (or nothing).
template <class F> bool pending_complete(JIX_ULONG64 token, F fill) {
  // fill runs under this lock, so it should only store values and must not call another pending
  // function. A false return means that fill did not run, and whatever the reply brought still
  // belongs to the caller.
  std::lock_guard<std::mutex> g(g_pending_mutex);
  Pending *p = pending_find(token);
  if (!p) return false;
  fill(*p);
  p->done = true;
  g_pending_cv.notify_all();
  return true;
}

// The end of a link wakes every request of its session with the empty
// result.
void pending_end_link(int key) {
  // Results keep the null and zero values set by pending_open, so the waiters return a null
  // variable, no lines or the value 0.
  std::lock_guard<std::mutex> g(g_pending_mutex);
  for (Pending &p : g_pending)
    if (p.used && !p.done && p.key == key) p.done = true;
  g_pending_cv.notify_all();
}

// Frees the first count strings and then the array; null strings are fine, as free ignores them.
void free_lines(char **lines, int count) {
  if (!lines) return;
  for (int i = 0; i < count; ++i) std::free(lines[i]);
  std::free(lines);
}

// ---- Sending ---------------------------------------------------------------------

// Writes one command under the session's command-write mutex; false when the
// session is unknown or a write failed.
template <class F> bool send(int key, F payload) {
  // The payload runs with the mutex held, which keeps the fields of one command together when
  // several threads send. It must not call send for the same session, since the mutex is not
  // recursive. Its && chain stops at the first failed write.
  QAX_SESSION *s = QAX_SessionFind(key);
  if (!s || s->kind != QAX_SESSION_PROXY || !s->cmdWriteMutex) return false;
  std::lock_guard<std::mutex> g(*s->cmdWriteMutex);
  // The reader sets cmdWrite to -1 when it closes the handle after an exit, so later commands fail
  // here instead of writing to a descriptor number that may have been reused.
  if (s->cmdWrite < 0) return false;
  return payload(s->cmdWrite);
}

// Zero counts as success; only a negative result from a pipe function is a failure.
bool ok(JIX_LONG64 n) { return n >= 0; }

// Without QAX_CF_SYNC the call returns once the command is written. With it, the call blocks until
// the reply, a failed write or the end of the link, and the caller is not told which of them it
// was.
void proxyExecuteString(int key, const char *statement, uint32_t flags, uint32_t pid, uint32_t tid,
                        QAX_SYNC_LOCK *) {
  if (!(flags & QAX_CF_SYNC)) {
    send(key, [&](int h) {
      return ok(QAX_PipeWriteInt(h, QAX_CMD_EXECUTE)) && ok(QAX_PipeWriteIntPair(h, pid, tid)) &&
             ok(QAX_PipeWriteInt(h, static_cast<int32_t>(flags))) && ok(QAX_PipeWriteString(h, statement));
    });
    return;
  }
  // The request is registered before the command goes out, since the reply may reach the reader
  // before send has even returned.
  const JIX_ULONG64 token = pending_open(key);
  const bool sent = send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_EXECUTE_SYNC)) && ok(QAX_PipeWriteIntPair(h, pid, tid)) &&
           ok(QAX_PipeWriteInt(h, static_cast<int32_t>(flags))) && ok(QAX_PipeWriteString(h, statement)) &&
           ok(QAX_PipeWriteToken(h, token));
  });
  // No reply will come for a command that was not written, so the request is completed here to
  // keep pending_wait from blocking. If the link's end has already completed it, this call changes
  // nothing.
  if (!sent) pending_complete(token, [](Pending &) {});
  pending_wait(token);
}

// A null breakpoint is replaced by a zeroed one, so the command has the same fields in either
// case.
void proxyUpdateBreakpoint(int key, uint32_t operation, QAX_BREAKPOINT *bp, uint32_t pid, uint32_t tid) {
  QAX_BREAKPOINT empty{};
  send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_UPDATE_BREAKPOINT)) && ok(QAX_PipeWriteIntPair(h, pid, tid)) &&
           ok(QAX_PipeWriteInt(h, static_cast<int32_t>(operation))) &&
           ok(QAX_PipeWriteBreakpoint(h, bp ? bp : &empty));
  });
}

// Blocks for the reply. The variable belongs to the caller, who gives it back through proxyDeltmp;
// null is returned when the link ended or the write failed.
JIX_VARIABLE *proxyGetVar(int key, const char *name, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *) {
  const JIX_ULONG64 token = pending_open(key);
  const bool sent = send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_GET_VAR)) && ok(QAX_PipeWriteIntPair(h, pid, tid)) &&
           ok(QAX_PipeWriteToken(h, token)) && ok(QAX_PipeWriteString(h, name));
  });
  if (!sent) pending_complete(token, [](Pending &) {});
  return pending_wait(token).var;
}

void proxyDeltmp(int, JIX_VARIABLE *v) { qaxFreePipeVariable(v); }

// Sent without waiting for a result. The unsigned reference travels as the signed integer with the
// same 32 bits, so 0xFFFFFFFF is written as -1.
void proxyVarUpdateValue(int key, uint32_t reference, const char *value, uint32_t pid, uint32_t tid) {
  send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_VAR_UPDATE_VALUE)) && ok(QAX_PipeWriteIntPair(h, pid, tid)) &&
           ok(QAX_PipeWriteInt(h, static_cast<int32_t>(reference))) && ok(QAX_PipeWriteString(h, value));
  });
}

void proxySetTTYSize(int key, uint32_t lines, uint32_t columns, uint32_t pid, uint32_t tid) {
  send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_SET_TTY_SIZE)) && ok(QAX_PipeWriteIntPair(h, pid, tid)) &&
           ok(QAX_PipeWriteInt(h, static_cast<int32_t>(lines))) &&
           ok(QAX_PipeWriteInt(h, static_cast<int32_t>(columns)));
  });
}

// The caller receives the array and its strings, allocated with the C allocator. A null result
// goes with a count of 0, whether the history was empty or the request failed.
char **proxyGetRecallHistory(int key, int *count, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *) {
  const JIX_ULONG64 token = pending_open(key);
  const bool sent = send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_GET_RECALL_HISTORY)) && ok(QAX_PipeWriteIntPair(h, pid, tid)) &&
           ok(QAX_PipeWriteToken(h, token));
  });
  if (!sent) pending_complete(token, [](Pending &) {});
  Pending p = pending_wait(token);
  if (count) *count = p.lines ? p.count : 0;
  return p.lines;
}

void proxyClearRecallHistory(int key, uint32_t pid, uint32_t tid) {
  send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_CLEAR_RECALL_HISTORY)) && ok(QAX_PipeWriteIntPair(h, pid, tid));
  });
}

// Returns 0 whether or not the command could be written, and does not wait for the abort to take
// effect.
int proxyRequestAbort(int key) {
  send(key, [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_CMD_REQUEST_ABORT)); });
  return 0;
}

// Here the wait value goes before the process and thread pair, unlike the other commands that
// carry the pair; the receiving end has to read the fields in this order.
void proxyAtomicLock(int key, uint32_t wait, uint32_t pid, uint32_t tid) {
  send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_ATOMIC_LOCK)) && ok(QAX_PipeWriteInt(h, static_cast<int32_t>(wait))) &&
           ok(QAX_PipeWriteIntPair(h, pid, tid));
  });
}

void proxyAtomicUnlock(int key, uint32_t pid, uint32_t tid) {
  send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_ATOMIC_UNLOCK)) && ok(QAX_PipeWriteIntPair(h, pid, tid));
  });
}

// Routine and method calls are not carried over the link.
void proxyCallRoutine(int, const char *, int, QAX_CALL_ARG *, JIX_VARIABLE **) {}
// Neither function writes through the result pointer, so a caller that looks at it must have set
// it beforehand.
void proxyCallMethod(int, JIX_HVID, const char *, int, QAX_CALL_ARG *, JIX_VARIABLE **) {}

void proxyClientAttach(int key, uint32_t pid, uint32_t tid) {
  send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_CLIENT_ATTACH)) && ok(QAX_PipeWriteIntPair(h, pid, tid));
  });
}

void proxyDetachRemoteClient(int key, uint32_t pid, uint32_t tid) {
  send(key, [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_CMD_DETACH)) && ok(QAX_PipeWriteIntPair(h, pid, tid)); });
}

// The peer watch is switched off before the command is written, so it is already inactive when the
// other end acts on the stop.
void proxyStop(int key) {
  QAX_SessionSetPeerWatchActive(key, 0);
  send(key, [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_CMD_STOP)); });
}

// A failed write or an ended link yields 0, the same value as a reply of 0.
int proxyIsQueueEmpty(int key) {
  const JIX_ULONG64 token = pending_open(key);
  const bool sent = send(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_CMD_IS_QUEUE_EMPTY)) && ok(QAX_PipeWriteToken(h, token));
  });
  if (!sent) pending_complete(token, [](Pending &) {});
  return pending_wait(token).value;
}

// The result 1 says only that the command was written; no token is sent and no answer is awaited.
int proxyPing(int key) {
  return send(key, [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_CMD_PING)); }) ? 1 : 0;
}

// ---- Response reader -------------------------------------------------------------

struct Text {
  // Owns the text that was read and frees it on scope exit, including the early returns of
  // handle_response. Copying is disabled because two objects would free the same holder. A slot
  // that needs the text after it returns must copy it.
  QAX_STRING_HOLDER h{};
  Text() = default;
  ~Text() { QAX_FreeStringHolder(&h); }
  Text(const Text &) = delete;
  Text &operator=(const Text &) = delete;
  bool read(int fd) { return QAX_PipeReadStringHolder(fd, &h) >= 0; }
  const char *get() const { return h.text; }
};

// The session's slot, read again for every call (a slot may be replaced
// while the link runs).
template <class T> T slot(int key, T QAX_SLOTS::*member) {
  // Null stands for an unknown session as well as an unset slot, so callers need only one test
  // before the call.
  QAX_SESSION *s = QAX_SessionFind(key);
  return s ? s->slots.*member : nullptr;
}

void server_ready_thread(int key, void *) {
  if (QAX_CB_NOTIFY f = slot(key, &QAX_SLOTS::ServerReady)) f(key);
}

// What handle_response returns for EXIT_DONE: the link ended and the exit
// status is in the last argument.
constexpr int kExitDone = -2;

// Handles one response; -1 when the link ended, kExitDone after EXIT_DONE.
int handle_response(int key, int in, int32_t code, int32_t &exit_status) {
  // Slots called from this function run on the reader itself. A synchronous operation on the same
  // session from such a slot would wait for a reply that only this reader can deliver.
  auto notify = [&](QAX_CB_NOTIFY QAX_SLOTS::*m) {
    if (QAX_CB_NOTIFY f = slot(key, m)) f(key);
    return 0;
  };
  auto text_slot = [&](QAX_CB_TEXT QAX_SLOTS::*m) {
    Text t;
    // The payload is read before the slot is looked up, and also when there is no slot: bytes left
    // in the pipe would be taken for the next response code.
    if (!t.read(in)) return -1;
    if (QAX_CB_TEXT f = slot(key, m)) f(key, t.get());
    return 0;
  };
  auto breakpoint = [&](QAX_CB_BREAKPOINT QAX_SLOTS::*m) {
    Text file;
    int32_t a, b;
    QAX_BREAKPOINT bp{};
    if (!file.read(in) || QAX_PipeReadInt(in, &a) < 0 || QAX_PipeReadInt(in, &b) < 0 ||
        QAX_PipeReadBreakpoint(in, &bp) < 0)
      return -1;
    if (QAX_CB_BREAKPOINT f = slot(key, m)) f(key, file.get(), a, b, &bp);
    // The texts inside bp are released right after the slot returns, so the slot may use them only
    // during the call.
    QAX_FreeBreakpointTexts(&bp);
    return 0;
  };
  auto read_line = [&](QAX_CB_READ_LINE QAX_SLOTS::*m) {
    Text prompt;
    int32_t size;
    if (!prompt.read(in) || QAX_PipeReadInt(in, &size) < 0) return -1;
    if (size < 0) size = 0;
    char *buf = size > 0 ? static_cast<char *>(std::calloc(static_cast<size_t>(size), 1)) : nullptr;
    // A size of zero or less, or a failed allocation, leaves no buffer. The slot is then skipped,
    // but the answer is still sent, because the engine has asked a question.
    if (!buf) size = 0;
    if (QAX_CB_READ_LINE f = slot(key, m); f && buf) f(key, prompt.get(), buf, size);
    // Ends the text even if the slot filled the whole buffer: with a size of 80, byte 79 is
    // overwritten and at most 79 characters are sent.
    if (buf) buf[size - 1] = '\0';
    send(key, [&](int h) {
      return ok(QAX_PipeWriteInt(h, QAX_CMD_ANSWER_READ_LINE)) && ok(QAX_PipeWriteString(h, buf));
    });
    std::free(buf);
    return 0;
  };
  switch (code) {
    // Handed to qaxRunOnThread rather than called here, so the reader can go on delivering replies
    // that the ServerReady slot may wait for.
    case QAX_RSP_SERVER_READY: qaxRunOnThread(server_ready_thread, key, nullptr); return 0;
    case QAX_RSP_DEBUG_SEND: {
      Text routine, file;
      int32_t line;
      if (!routine.read(in) || QAX_PipeReadInt(in, &line) < 0 || !file.read(in)) return -1;
      // The session's copy is refilled in place before DebugSend is called. The slot is not given
      // the snapshot as an argument; it is reached through qaxProxySnapshot.
      QAX_DEBUG_SNAPSHOT *copy = qaxProxySnapshot(key);
      if (!copy) {
        ::close(in);
        return -1;
      }
      if (QAX_PipeReadDebugSnapshot(in, copy) < 0) return -1;
      if (QAX_CB_DEBUG_SEND f = slot(key, &QAX_SLOTS::DebugSend)) f(key, routine.get(), line, file.get());
      return 0;
    }
    case QAX_RSP_COMMAND_STARTED: return notify(&QAX_SLOTS::CommandStarted);
    case QAX_RSP_COMMAND_FINISHED: return notify(&QAX_SLOTS::CommandFinished);
    case QAX_RSP_RESET_SESSION_DONE: return notify(&QAX_SLOTS::ResetSessionDone);
    case QAX_RSP_VARIABLES_CHANGED: return notify(&QAX_SLOTS::VariablesChanged);
    case QAX_RSP_INTERPRETER_STOPPED: {
      Text routine, file;
      int32_t line, zero;
      if (!routine.read(in) || !file.read(in) || QAX_PipeReadInt(in, &line) < 0 || QAX_PipeReadInt(in, &zero) < 0)
        return -1;
      if (QAX_CB_INTERPRETER_STOPPED f = slot(key, &QAX_SLOTS::InterpreterStopped))
        f(key, routine.get(), file.get(), line, zero);
      return 0;
    }
    case QAX_RSP_TOUT: {
      int32_t flags, length;
      Text t;
      if (QAX_PipeReadInt(in, &flags) < 0 || QAX_PipeReadInt(in, &length) < 0 || !t.read(in)) return -1;
      // A length of 0 is passed on as a null text instead of a pointer to an empty one.
      if (QAX_CB_TOUT f = slot(key, &QAX_SLOTS::Tout)) f(key, flags, length == 0 ? nullptr : t.get(), length);
      return 0;
    }
    case QAX_RSP_SHOW_BREAKPOINT: return breakpoint(&QAX_SLOTS::ShowBreakpoint);
    case QAX_RSP_BREAKPOINT_MOVED: return breakpoint(&QAX_SLOTS::BreakpointMoved);
    case QAX_RSP_JIXNOTIFY: {
      Text id;
      JIX_VARIABLE *first = nullptr, *second = nullptr;
      if (!id.read(in)) return -1;
      if (QAX_PipeReadVariable(in, &first) < 0) return -1;
      if (QAX_PipeReadVariable(in, &second) < 0) {
        // The first variable is already complete and has no other owner at this point.
        qaxFreePipeVariable(first);
        return -1;
      }
      JIX_LONG64 result = 0;
      if (QAX_CB_JIXNOTIFY f = slot(key, &QAX_SLOTS::JIXNotify)) result = f(key, id.get(), first, second);
      // Both variables are written back after the slot has run, so changes it made to them reach
      // the engine; they may be freed only after that.
      send(key, [&](int h) {
        return ok(QAX_PipeWriteInt(h, QAX_CMD_ANSWER_JIXNOTIFY)) && ok(QAX_PipeWriteLong64(h, result)) &&
               ok(QAX_PipeWriteVariable(h, first)) && ok(QAX_PipeWriteVariable(h, second));
      });
      qaxFreePipeVariable(first);
      qaxFreePipeVariable(second);
      return 0;
    }
    case QAX_RSP_COMPILER_OPEN_FILE: return text_slot(&QAX_SLOTS::CompilerOpenFile);
    case QAX_RSP_RUNTIME_ERROR: return text_slot(&QAX_SLOTS::RuntimeError);
    case QAX_RSP_DELVAR: return text_slot(&QAX_SLOTS::Delvar);
    case QAX_RSP_PATH_CHANGE: return text_slot(&QAX_SLOTS::PathChange);
    case QAX_RSP_PROMPT_CHANGE: return text_slot(&QAX_SLOTS::PromptChange);
    case QAX_RSP_WORKING_DIR_CHANGE: return text_slot(&QAX_SLOTS::WorkingDirChange);
    case QAX_RSP_HELP_TOPIC: return text_slot(&QAX_SLOTS::HelpTopic);
    case QAX_RSP_GET_KBRD: {
      int32_t wait, echo;
      if (QAX_PipeReadInt(in, &wait) < 0 || QAX_PipeReadInt(in, &echo) < 0) return -1;
      char keys[128] = {};
      if (QAX_CB_GET_KBRD f = slot(key, &QAX_SLOTS::GetKbrd)) f(key, wait, echo, keys);
      // The buffer starts zeroed and its last byte is forced to zero, so the answer has at most
      // 127 characters, and none when there is no slot.
      keys[127] = '\0';
      send(key, [&](int h) {
        return ok(QAX_PipeWriteInt(h, QAX_CMD_ANSWER_GET_KBRD)) && ok(QAX_PipeWriteText(h, keys));
      });
      return 0;
    }
    case QAX_RSP_READ_PROGRAM_LINE: return read_line(&QAX_SLOTS::ReadProgramLine);
    case QAX_RSP_READ_IO_LINE: return read_line(&QAX_SLOTS::ReadIOLine);
    case QAX_RSP_MODAL_MSG: {
      Text title, text;
      int32_t a, b;
      if (!title.read(in) || !text.read(in) || QAX_PipeReadInt(in, &a) < 0 || QAX_PipeReadInt(in, &b) < 0) return -1;
      if (QAX_CB_MODAL_MSG f = slot(key, &QAX_SLOTS::ModalMsg)) f(key, title.get(), text.get(), a, b);
      return 0;
    }
    case QAX_RSP_RESET_SESSION_CONFIRM: {
      // Without a slot the reset is answered with 1.
      int answer = 1;
      if (QAX_CB_CONFIRM f = slot(key, &QAX_SLOTS::ResetSessionConfirm)) answer = f(key);
      send(key, [&](int h) {
        return ok(QAX_PipeWriteInt(h, QAX_CMD_ANSWER_RESET_CONFIRM)) && ok(QAX_PipeWriteInt(h, answer));
      });
      return 0;
    }
    case QAX_RSP_OPEN_FILE: {
      Text path;
      int32_t flag;
      if (!path.read(in) || QAX_PipeReadInt(in, &flag) < 0) return -1;
      if (QAX_CB_OPEN_FILE f = slot(key, &QAX_SLOTS::OpenFile)) f(key, path.get(), flag);
      return 0;
    }
    case QAX_RSP_SHOW_COMPILE_ERR: {
      Text file;
      int32_t a, b, c;
      if (!file.read(in) || QAX_PipeReadInt(in, &a) < 0 || QAX_PipeReadInt(in, &b) < 0 ||
          QAX_PipeReadInt(in, &c) < 0)
        return -1;
      if (QAX_CB_SHOW_COMPILE_ERR f = slot(key, &QAX_SLOTS::ShowCompileErr)) f(key, file.get(), a, b, c);
      return 0;
    }
    case QAX_RSP_EXIT_DONE: {
      // The ExitDone slot is called by the reader once the link is wound
      // down (see qaxProxyReader).
      QAX_SessionSetPeerWatchActive(key, 0);
      // The status goes out through the reference and the return value tells the reader to wind
      // the link down. Both -1 and kExitDone are negative, so either one ends its loop.
      if (QAX_PipeReadInt(in, &exit_status) < 0) return -1;
      return kExitDone;
    }
    case QAX_RSP_DEATH_HINT: {
      int32_t status;
      if (QAX_PipeReadInt(in, &status) < 0) return -1;
      if (QAX_CB_INT f = slot(key, &QAX_SLOTS::DeathHint)) f(key, status);
      return 0;
    }
    case QAX_RSP_VALUE_EVENT: {
      JIX_LONG64 value;
      if (QAX_PipeReadLong64(in, &value) < 0) return -1;
      if (QAX_CB_VALUE_EVENT f = slot(key, &QAX_SLOTS::ValueEvent)) f(key, value);
      return 0;
    }
    case QAX_RSP_GET_APP_WINDOW: {
      void *window = nullptr;
      if (QAX_CB_GET_APP_WINDOW f = slot(key, &QAX_SLOTS::GetAppWindow)) window = f(key, nullptr);
      // The window pointer is carried as a 64-bit integer; without a slot it is 0.
      const auto w = static_cast<JIX_LONG64>(reinterpret_cast<intptr_t>(window));
      send(key, [&](int h) {
        return ok(QAX_PipeWriteInt(h, QAX_CMD_ANSWER_GET_APP_WINDOW)) && ok(QAX_PipeWriteLong64(h, w));
      });
      return 0;
    }
    case QAX_RSP_SYNC_RETURN_VOID: {
      JIX_ULONG64 token;
      if (QAX_PipeReadToken(in, &token) < 0) return -1;
      pending_complete(token, [](Pending &) {});
      return 0;
    }
    case QAX_RSP_SYNC_RETURN_VAR: {
      JIX_ULONG64 token;
      JIX_VARIABLE *v = nullptr;
      if (QAX_PipeReadToken(in, &token) < 0 || QAX_PipeReadVariable(in, &v) < 0) return -1;
      // On success the waiting request takes over the variable. If the token matches nothing,
      // nobody will collect it, so it is freed here.
      if (!pending_complete(token, [&](Pending &p) { p.var = v; })) qaxFreePipeVariable(v);
      return 0;
    }
    case QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY: {
      JIX_ULONG64 token;
      int32_t value;
      if (QAX_PipeReadToken(in, &token) < 0 || QAX_PipeReadInt(in, &value) < 0) return -1;
      pending_complete(token, [&](Pending &p) { p.value = value; });
      return 0;
    }
    case QAX_RSP_SYNC_RETURN_RECALL_HISTORY: {
      JIX_ULONG64 token;
      int32_t count;
      if (QAX_PipeReadToken(in, &token) < 0 || QAX_PipeReadInt(in, &count) < 0) return -1;
      // The count is checked before it sizes an allocation. The handle is closed here because the
      // reader expects it to be closed on every failure, and no pipe read has failed in this case.
      if (count < 0 || count > QAX_PIPE_MAX_LIST) {
        ::close(in);
        return -1;
      }
      // One extra zeroed element leaves a null pointer after the last line: 3 lines take 4
      // elements. A count of 0 allocates nothing and is delivered as null.
      char **lines = count > 0 ? static_cast<char **>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char *)))
                               : nullptr;
      for (int i = 0; i < count; ++i) {
        char *line = nullptr;
        if (QAX_PipeReadStringAlloc(in, &line) < 0) {
          free_lines(lines, i);
          return -1;
        }
        if (lines) {
          lines[i] = line;
        } else {
          std::free(line);  // no room for the lines: read and dropped
        }
      }
      if (!pending_complete(token, [&](Pending &p) {
            p.lines = lines;
            p.count = lines ? count : 0;
          }))
        free_lines(lines, count);
      return 0;
    }
    case QAX_RSP_CLIENT_PING:
      // The slot's result is ignored and no answer is written.
      if (QAX_CB_CONFIRM f = slot(key, &QAX_SLOTS::ClientPing)) f(key);
      return 0;
    case QAX_RSP_PROFILER: {
      char **list = nullptr;
      if (QAX_CB_PROFILER f = slot(key, &QAX_SLOTS::Profiler)) list = f(key, nullptr);
      // The answer is sent even without a slot, with a null list.
      send(key, [&](int h) {
        return ok(QAX_PipeWriteInt(h, QAX_CMD_ANSWER_PROFILER)) && ok(QAX_PipeWriteStringList(h, list, 0));
      });
      return 0;
    }
    default: {
      char text[64];
      // The prefix has 25 characters and a 32-bit number at most 11, so the text has at most 36
      // and fits; n is therefore its true length.
      const int n = std::snprintf(text, sizeof text, "Unhandled response type: %d", code);
      if (QAX_CB_TOUT f = slot(key, &QAX_SLOTS::Tout)) f(key, JIX_TOUT_F_NLPOST, text, n);
      qaxFanToutText(JIX_TOUT_F_NLPOST, text, n);
      return 0;
    }
  }
}

}  // namespace

namespace {

// The snapshot copies of the proxy sessions, freed with the process.
struct SnapshotCopy {
  // Owned by this object and released by its destructor; copying is disabled so that it is freed
  // once.
  QAX_DEBUG_SNAPSHOT snap{};
  SnapshotCopy() = default;
  ~SnapshotCopy() { QAX_FreeDebugSnapshot(&snap); }
  SnapshotCopy(const SnapshotCopy &) = delete;
  SnapshotCopy &operator=(const SnapshotCopy &) = delete;
};
// Covers the lookup and creation of map entries, not the contents of a snapshot, which the reader
// fills without this lock.
std::mutex g_copies_mutex;
std::map<int, std::unique_ptr<SnapshotCopy>> g_copies;

}  // namespace

// Creates an empty copy the first time a key is asked for and returns the same one afterwards. The
// pointer stays valid as the map grows, since each copy is a separate heap object and no entry is
// erased.
QAX_DEBUG_SNAPSHOT *qaxProxySnapshot(int key) {
  std::lock_guard<std::mutex> g(g_copies_mutex);
  auto &c = g_copies[key];
  if (!c) c = std::make_unique<SnapshotCopy>();
  return &c->snap;
}

void qaxFreePipeVariable(JIX_VARIABLE *v) {
  if (!v) return;
  // The array flag is tested before the type, so an array of strings is not handled as a single
  // string. Array storage is freed only when the variable is marked dynamic.
  if (v->flags & JIX_VAR_ARRAY) {
    if ((v->flags & JIX_VAR_DYNAMIC) && v->value.arr) {
      std::free(v->value.arr->data);
      std::free(v->value.arr);
    }
  } else if (v->type == JIX_TYP_STRING) {
    std::free(v->value.str.s);
  }
  std::free(v);
}

// Runs until a read fails or a response ends the link. A link that breaks without EXIT_DONE still
// wakes the pending requests, but ExitDone is not called.
void qaxProxyReader(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  // Taken once; the loop keeps using this number, so the handle must not be closed by other code
  // while the reader runs.
  const int in = s ? s->input : -1;
  bool exited = false;
  int32_t exit_status = 0;
  while (in >= 0) {
    int32_t code;
    if (QAX_PipeReadInt(in, &code) < 0) break;
    const int handled = handle_response(key, in, code, exit_status);
    if (handled < 0) {
      if (handled == kExitDone) {
        exited = true;
        if (QAX_SESSION *p = QAX_SessionFind(key)) {
          // Closing under the mutex waits for a command that is being written and makes later ones
          // fail in send.
          std::lock_guard<std::mutex> g(*p->cmdWriteMutex);
          if (p->cmdWrite >= 0) ::close(p->cmdWrite);
          p->cmdWrite = p->output = -1;
          if (p->rspRead >= 0) ::close(p->rspRead);
          p->rspRead = p->input = -1;
        }
      }
      break;
    }
  }
  // Every way out has closed the input handle; the session no longer has it.
  if (QAX_SESSION *p = QAX_SessionFind(key); p && p->cmdWriteMutex) {
    std::lock_guard<std::mutex> g(*p->cmdWriteMutex);
    p->rspRead = p->input = -1;
  }
  // Must come after rspRead is set to -1, or a request opened in between would miss both the
  // closed link and this wake-up. The mutex above is released first, which keeps to the lock order
  // used by pending_open.
  pending_end_link(key);
  // The exit is reported last: a host may end its process as soon as it has
  // seen it, and static storage (the session table and its mutexes, the
  // pending requests) goes with the process, so nothing of it is touched
  // after the slot returns.
  if (exited)
    if (QAX_CB_INT f = slot(key, &QAX_SLOTS::ExitDone)) f(key, exit_status);
}

// clang-format off
const QAX_OPERATIONS qaxProxyOperations = {
    proxyExecuteString, proxyUpdateBreakpoint, proxyGetVar,       proxyDeltmp,      proxyVarUpdateValue,
    proxySetTTYSize,    proxyGetRecallHistory, proxyClearRecallHistory, proxyRequestAbort, proxyAtomicLock,
    proxyAtomicUnlock,  proxyCallRoutine,      proxyCallMethod,   proxyClientAttach, proxyDetachRemoteClient,
    proxyStop,          proxyIsQueueEmpty,     proxyPing,
};
// clang-format on
