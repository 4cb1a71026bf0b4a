// The engine end of the pipe link: the slots of a server session, which turn
// the interpreter's events into responses and its questions into responses
// that wait for an answer, and the command reader with its reader workers.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "jix_qax_int.hpp"
#include "jix_qax_pipe.h"
#include "jix_qax_varinfo.hpp"

namespace {

bool ok(JIX_LONG64 n) { return n >= 0; }

// Writes one response under the session's response-write mutex.
template <class F> bool respond(int key, F payload) {
  QAX_SESSION *s = QAX_SessionFind(key);
  if (!s || s->kind != QAX_SESSION_SERVER || !s->rspWriteMutex) return false;
  std::lock_guard<std::mutex> g(*s->rspWriteMutex);
  if (s->output < 0) return false;
  return payload(s->output);
}

bool code_only(int key, int32_t code) {
  return respond(key, [&](int h) { return ok(QAX_PipeWriteInt(h, code)); });
}

// ---- Engine questions ----------------------------------------------------------

// One outstanding question of each kind; the reader stores the answer and
// wakes the asking thread. When the link ends, a waiting question wakes with
// the answer an empty slot gives.
struct Question {
  std::mutex m;
  std::condition_variable cv;
  bool waiting = false;
  bool answered = false;
  int key = -1;
  // Answer places.
  char *keys = nullptr;  // 128 bytes
  char *line = nullptr;
  int size = 0;
  JIX_LONG64 result = 0;
  JIX_VARIABLE *first = nullptr;
  JIX_VARIABLE *second = nullptr;
  int answer = 1;
  JIX_LONG64 window = 0;
  char **list = nullptr;
};

Question g_notify, g_kbrd, g_line, g_confirm, g_window, g_profiler;
Question *const g_questions[] = {&g_notify, &g_kbrd, &g_line, &g_confirm, &g_window, &g_profiler};

// Asks: publishes the question, writes it, waits for its answer.
template <class F> void ask(Question &q, int key, F write) {
  {
    std::lock_guard<std::mutex> g(q.m);
    q.waiting = true;
    q.answered = false;
    q.key = key;
  }
  const bool sent = respond(key, write);
  std::unique_lock<std::mutex> g(q.m);
  if (!sent) q.answered = true;
  q.cv.wait(g, [&] { return q.answered; });
  q.waiting = false;
}

// Stores an answer when a question of that kind waits; false otherwise.
template <class F> void answer(Question &q, F store) {
  std::lock_guard<std::mutex> g(q.m);
  store(q.waiting && !q.answered);
  if (q.waiting && !q.answered) {
    q.answered = true;
    q.cv.notify_all();
  }
}

void end_questions(int key) {
  for (Question *q : g_questions) {
    std::lock_guard<std::mutex> g(q->m);
    if (q->waiting && !q->answered && q->key == key) {
      q->answered = true;
      q->cv.notify_all();
    }
  }
}

bool both_arrays_alike(JIX_VPTR a, JIX_VPTR b) {
  if (!(a->flags & JIX_VAR_ARRAY) || !(b->flags & JIX_VAR_ARRAY) || !a->value.arr || !b->value.arr) return false;
  const JIX_ARRAY *x = a->value.arr, *y = b->value.arr;
  return x->elt_len == y->elt_len && x->arr_len == y->arr_len && x->n_elts == y->n_elts && x->n_dim == y->n_dim &&
         x->data && y->data;
}

// Copies a variable from the pipe into the interpreter's own.
void copy_back(JIX_VPTR sent, JIX_VARIABLE *back, bool first) {
  if (!sent || !back) return;
  if (first && both_arrays_alike(sent, back)) {
    std::memcpy(sent->value.arr->data, back->value.arr->data, static_cast<size_t>(back->value.arr->arr_len));
    return;
  }
  if (sent->type == back->type) return;  // the sent variable keeps its value
  if ((back->flags & JIX_VAR_ARRAY) && !(back->flags & JIX_VAR_DYNAMIC)) return;  // a descriptor only
  JIX_VARIABLE tmp = *back;
  tmp.flags = static_cast<UCHAR>(tmp.flags & ~JIX_VAR_DYNAMIC);
  JIX_VarCopy_strip(&tmp, sent, 0);
}

JIX_LONG64 serverJIXNotify(int key, const char *id, JIX_VARIABLE *first, JIX_VARIABLE *second) {
  ask(g_notify, key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_JIXNOTIFY)) && ok(QAX_PipeWriteString(h, id)) &&
           ok(QAX_PipeWriteVariable(h, first)) && ok(QAX_PipeWriteVariable(h, second));
  });
  JIX_VARIABLE *a, *b;
  JIX_LONG64 result;
  {
    std::lock_guard<std::mutex> g(g_notify.m);
    a = g_notify.first;
    b = g_notify.second;
    result = g_notify.result;
    g_notify.first = g_notify.second = nullptr;
    g_notify.result = 0;
  }
  copy_back(first, a, true);
  copy_back(second, b, false);
  qaxFreePipeVariable(a);
  qaxFreePipeVariable(b);
  return result;
}

void serverGetKbrd(int key, int wait, int echo, char *keys) {
  if (keys) std::memset(keys, 0, 128);
  {
    std::lock_guard<std::mutex> g(g_kbrd.m);
    g_kbrd.keys = keys;
  }
  ask(g_kbrd, key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_GET_KBRD)) && ok(QAX_PipeWriteInt(h, wait)) &&
           ok(QAX_PipeWriteInt(h, echo));
  });
  std::lock_guard<std::mutex> g(g_kbrd.m);
  g_kbrd.keys = nullptr;
}

int serverReadLine(int key, int code, const char *prompt, char *line, int size) {
  if (line && size > 0) line[0] = '\0';
  {
    std::lock_guard<std::mutex> g(g_line.m);
    g_line.line = line;
    g_line.size = size;
  }
  ask(g_line, key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, code)) && ok(QAX_PipeWriteString(h, prompt)) && ok(QAX_PipeWriteInt(h, size));
  });
  std::lock_guard<std::mutex> g(g_line.m);
  g_line.line = nullptr;
  g_line.size = 0;
  return 1;
}

int serverReadProgramLine(int key, const char *prompt, char *line, int size) {
  return serverReadLine(key, QAX_RSP_READ_PROGRAM_LINE, prompt, line, size);
}
int serverReadIOLine(int key, const char *prompt, char *line, int size) {
  return serverReadLine(key, QAX_RSP_READ_IO_LINE, prompt, line, size);
}

int serverResetSessionConfirm(int key) {
  {
    std::lock_guard<std::mutex> g(g_confirm.m);
    g_confirm.answer = 1;
  }
  ask(g_confirm, key, [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_RSP_RESET_SESSION_CONFIRM)); });
  std::lock_guard<std::mutex> g(g_confirm.m);
  return g_confirm.answer;
}

void *serverGetAppWindow(int key, void *) {
  {
    std::lock_guard<std::mutex> g(g_window.m);
    g_window.window = 0;
  }
  ask(g_window, key, [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_RSP_GET_APP_WINDOW)); });
  std::lock_guard<std::mutex> g(g_window.m);
  return reinterpret_cast<void *>(static_cast<intptr_t>(g_window.window));
}

char **serverHandleProfiler(int key, char **) {
  ask(g_profiler, key, [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_RSP_PROFILER)); });
  std::lock_guard<std::mutex> g(g_profiler.m);
  char **list = g_profiler.list;
  g_profiler.list = nullptr;
  return list;
}

// ---- Senders -------------------------------------------------------------------

void sendServerReady(int key) { code_only(key, QAX_RSP_SERVER_READY); }
void sendCommandStarted(int key) { code_only(key, QAX_RSP_COMMAND_STARTED); }
void sendCommandFinished(int key) { code_only(key, QAX_RSP_COMMAND_FINISHED); }
void sendResetSessionDone(int key) { code_only(key, QAX_RSP_RESET_SESSION_DONE); }
void sendVariablesChanged(int key) { code_only(key, QAX_RSP_VARIABLES_CHANGED); }

void sendInterpreterStopped(int key, const char *routine, const char *file, int line, int zero) {
  respond(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_INTERPRETER_STOPPED)) && ok(QAX_PipeWriteString(h, routine)) &&
           ok(QAX_PipeWriteString(h, file)) && ok(QAX_PipeWriteInt(h, line)) && ok(QAX_PipeWriteInt(h, zero));
  });
}

void sendTout(int key, int flags, const char *text, int length) {
  if (text && length > 0) length = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
  respond(key, [&](int h) {
    bool good = ok(QAX_PipeWriteInt(h, QAX_RSP_TOUT)) && ok(QAX_PipeWriteInt(h, flags)) &&
                ok(QAX_PipeWriteInt(h, text ? length : 0)) && ok(QAX_PipeWriteInt(h, text ? length : -1));
    if (good && text && length > 0) good = ok(QAX_PipeWrite(h, text, length));
    return good;
  });
}

void sendDebugSend(int key, const char *routine, int line, const char *file) {
  respond(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_DEBUG_SEND)) && ok(QAX_PipeWriteString(h, routine)) &&
           ok(QAX_PipeWriteInt(h, line)) && ok(QAX_PipeWriteString(h, file)) &&
           ok(QAX_PipeWriteDebugSnapshot(h, qaxEngineSnapshot()));
  });
}

void send_breakpoint(int key, int32_t code, const char *file, int a, int b, QAX_BREAKPOINT *bp) {
  QAX_BREAKPOINT empty{};
  respond(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, code)) && ok(QAX_PipeWriteString(h, file)) && ok(QAX_PipeWriteInt(h, a)) &&
           ok(QAX_PipeWriteInt(h, b)) && ok(QAX_PipeWriteBreakpoint(h, bp ? bp : &empty));
  });
}
void sendShowBreakpoint(int key, const char *file, int line, int state, QAX_BREAKPOINT *bp) {
  send_breakpoint(key, QAX_RSP_SHOW_BREAKPOINT, file, line, state, bp);
}
void sendBreakpointMoved(int key, const char *file, int from, int to, QAX_BREAKPOINT *bp) {
  send_breakpoint(key, QAX_RSP_BREAKPOINT_MOVED, file, from, to, bp);
}

void send_text(int key, int32_t code, const char *text) {
  respond(key, [&](int h) { return ok(QAX_PipeWriteInt(h, code)) && ok(QAX_PipeWriteString(h, text)); });
}
void sendCompilerOpenFile(int key, const char *t) { send_text(key, QAX_RSP_COMPILER_OPEN_FILE, t); }
void sendRuntimeError(int key, const char *t) { send_text(key, QAX_RSP_RUNTIME_ERROR, t); }
void sendDelvar(int key, const char *t) { send_text(key, QAX_RSP_DELVAR, t); }
void sendPathChange(int key, const char *t) { send_text(key, QAX_RSP_PATH_CHANGE, t); }
void sendPromptChange(int key, const char *t) { send_text(key, QAX_RSP_PROMPT_CHANGE, t); }
void sendWorkingDirChange(int key, const char *t) { send_text(key, QAX_RSP_WORKING_DIR_CHANGE, t); }
void sendHelpTopic(int key, const char *t) { send_text(key, QAX_RSP_HELP_TOPIC, t); }

void sendModalMsg(int key, const char *title, const char *text, int a, int b) {
  respond(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_MODAL_MSG)) && ok(QAX_PipeWriteString(h, title)) &&
           ok(QAX_PipeWriteString(h, text)) && ok(QAX_PipeWriteInt(h, a)) && ok(QAX_PipeWriteInt(h, b));
  });
}

void sendOpenFile(int key, const char *path, int flag) {
  respond(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_OPEN_FILE)) && ok(QAX_PipeWriteString(h, path)) &&
           ok(QAX_PipeWriteInt(h, flag));
  });
}

void sendShowCompileErr(int key, const char *file, int line, int column, int flag) {
  respond(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_SHOW_COMPILE_ERR)) && ok(QAX_PipeWriteString(h, file)) &&
           ok(QAX_PipeWriteInt(h, line)) && ok(QAX_PipeWriteInt(h, column)) && ok(QAX_PipeWriteInt(h, flag));
  });
}

void send_int(int key, int32_t code, int value) {
  respond(key, [&](int h) { return ok(QAX_PipeWriteInt(h, code)) && ok(QAX_PipeWriteInt(h, value)); });
}
void sendExitDone(int key, int status) { send_int(key, QAX_RSP_EXIT_DONE, status); }
void sendDeathHint(int key, int status) { send_int(key, QAX_RSP_DEATH_HINT, status); }

void sendValueEvent(int key, JIX_LONG64 value) {
  respond(key,
          [&](int h) { return ok(QAX_PipeWriteInt(h, QAX_RSP_VALUE_EVENT)) && ok(QAX_PipeWriteLong64(h, value)); });
}

int sendClientPing(int key) { return code_only(key, QAX_RSP_CLIENT_PING) ? 1 : 0; }

// ---- Command reader ------------------------------------------------------------

// The command handle of one run of the reader. The reader owns it; a worker
// that reads a command's payload borrows it until it releases the reader.
// A read failure closes the handle once, in the pipe layer; the worker marks
// it closed before releasing, so the reader never reads or closes that
// number again (it may already belong to another descriptor).
struct ReaderEnd {
  int in = -1;
  std::atomic<bool> closed{false};
};

// A worker's handler: false when a read failed (the handle is closed).
struct Worker {
  bool (*handler)(int key, int in);
  ReaderEnd *end;
};

QAX_SYNC_LOCK *reader_lock(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s ? &s->readerLock : nullptr;
}

const QAX_OPERATIONS *ops(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s ? s->ops : nullptr;
}

// Hands the pipe back to the reader when no command reaches the queue.
void release_reader(int key) {
  if (QAX_SYNC_LOCK *l = reader_lock(key)) QAX_SyncLockSignal(l, "createReaderWorkerThread()");
}

// Without a queue the local operations refuse without signalling the put
// lock; the reader is released here instead.
QAX_SYNC_LOCK *put_lock(int key) {
  if (!qaxLocalQueue.load()) {
    release_reader(key);
    return nullptr;
  }
  return reader_lock(key);
}

// Codes 1 and 2. On the reader (code 1) or on a worker (code 2).
int execute_handler(int key, int in, bool worker) {
  uint32_t pid, tid;
  int32_t flags;
  QAX_STRING_HOLDER statement{};
  JIX_ULONG64 token = 0;
  bool good = QAX_PipeReadIntPair(in, &pid, &tid) >= 0 && QAX_PipeReadInt(in, &flags) >= 0 &&
              QAX_PipeReadStringHolder(in, &statement) >= 0;
  if (good && (flags & QAX_CF_SYNC)) good = QAX_PipeReadToken(in, &token) >= 0;
  if (!good) {
    QAX_FreeStringHolder(&statement);
    return -1;
  }
  const QAX_OPERATIONS *o = ops(key);
  if (flags & QAX_CF_SYNC) {
    QAX_SYNC_LOCK *pl = worker ? put_lock(key) : nullptr;
    if (o && o->executeString)
      o->executeString(key, statement.text, static_cast<uint32_t>(flags), pid, tid, pl);
    else if (pl)
      release_reader(key);
    respond(key, [&](int h) {
      return ok(QAX_PipeWriteInt(h, QAX_RSP_SYNC_RETURN_VOID)) && ok(QAX_PipeWriteToken(h, token));
    });
  } else {
    if (o && o->executeString)
      o->executeString(key, statement.text, static_cast<uint32_t>(flags), pid, tid, nullptr);
    if (worker) release_reader(key);
  }
  QAX_FreeStringHolder(&statement);
  return 0;
}

bool execute_worker(int key, int in) { return execute_handler(key, in, true) == 0; }

bool get_var_worker(int key, int in) {
  uint32_t pid, tid;
  JIX_ULONG64 token;
  char *name = nullptr;
  if (QAX_PipeReadIntPair(in, &pid, &tid) < 0 || QAX_PipeReadToken(in, &token) < 0 ||
      QAX_PipeReadStringAlloc(in, &name) < 0)
    return false;
  const QAX_OPERATIONS *o = ops(key);
  QAX_SYNC_LOCK *pl = put_lock(key);
  JIX_VARIABLE *v = nullptr;
  if (o && o->getVar)
    v = o->getVar(key, name, pid, tid, pl);
  else if (pl)
    release_reader(key);
  std::free(name);
  respond(key, [&](int h) {
    return ok(QAX_PipeWriteInt(h, QAX_RSP_SYNC_RETURN_VAR)) && ok(QAX_PipeWriteToken(h, token)) &&
           ok(QAX_PipeWriteVariable(h, v));
  });
  if (v) qaxVarFree(v);
  return true;
}

bool recall_worker(int key, int in) {
  uint32_t pid, tid;
  JIX_ULONG64 token;
  if (QAX_PipeReadIntPair(in, &pid, &tid) < 0 || QAX_PipeReadToken(in, &token) < 0) return false;
  const QAX_OPERATIONS *o = ops(key);
  QAX_SYNC_LOCK *pl = put_lock(key);
  int count = 0;
  char **lines = nullptr;
  if (o && o->getRecallHistory)
    lines = o->getRecallHistory(key, &count, pid, tid, pl);
  else if (pl)
    release_reader(key);
  if (!lines) count = 0;
  respond(key, [&](int h) {
    bool good = ok(QAX_PipeWriteInt(h, QAX_RSP_SYNC_RETURN_RECALL_HISTORY)) && ok(QAX_PipeWriteToken(h, token)) &&
                ok(QAX_PipeWriteInt(h, count));
    for (int i = 0; good && i < count; ++i) good = ok(QAX_PipeWriteString(h, lines[i]));
    return good;
  });
  for (int i = count - 1; i >= 0; --i) std::free(lines[i]);
  std::free(lines);
  return true;
}

void run_worker(int key, void *user) {
  Worker w = *static_cast<Worker *>(user);
  std::free(user);
  if (w.handler(key, w.end->in)) return;
  // Marked before the reader is released, so that it sees the handle closed.
  w.end->closed.store(true);
  release_reader(key);
}

// Starts a worker for one command and waits until it has queued it, or has
// failed reading it. -1 when the handle is closed and the reader must end.
int start_worker(int key, ReaderEnd &end, bool (*handler)(int, int)) {
  QAX_SYNC_LOCK *lock = reader_lock(key);
  auto *w = lock ? static_cast<Worker *>(std::malloc(sizeof(Worker))) : nullptr;
  if (w) {
    w->handler = handler;
    w->end = &end;
    if (qaxRunOnThread(run_worker, key, w) >= 0) {
      QAX_SyncLockWaitMsg(lock, "createReaderWorkerThread()");
      return end.closed.load() ? -1 : 0;
    }
    std::free(w);
  }
  // No worker read the payload: the stream is out of step and ends here,
  // closed by its owner as a failed read would have closed it.
  ::close(end.in);
  end.closed.store(true);
  return -1;
}

void other_sessions_disconnect(uint32_t pid) {
  for (int i = 0; i < QAX_SessionCount(); ++i) {
    QAX_SESSION *s = QAX_SessionAt(i);
    if (s->kind == QAX_SESSION_PROXY || !s->slots.ClientDisconnect) continue;
    s->slots.ClientDisconnect(static_cast<int>(s->key), static_cast<int>(pid));
  }
}

void exit_done_all() {
  for (int i = 0; i < QAX_SessionCount(); ++i) {
    QAX_SESSION *s = QAX_SessionAt(i);
    if (s->kind == QAX_SESSION_PROXY || !s->slots.ExitDone) continue;
    s->slots.ExitDone(static_cast<int>(s->key), 0);
  }
}

// One command; -1 ends the reader after a read failure (which closed the
// handle), -2 after DETACH or STOP.
int handle_command(int key, ReaderEnd &end, int32_t code) {
  const int in = end.in;
  const QAX_OPERATIONS *o = ops(key);
  uint32_t pid, tid;
  switch (code) {
    case QAX_CMD_EXECUTE: return execute_handler(key, in, false);
    case QAX_CMD_EXECUTE_SYNC: return start_worker(key, end, execute_worker);
    case QAX_CMD_GET_VAR: return start_worker(key, end, get_var_worker);
    case QAX_CMD_VAR_UPDATE_VALUE: {
      int32_t ref;
      char *text = nullptr;
      if (QAX_PipeReadIntPair(in, &pid, &tid) < 0 || QAX_PipeReadInt(in, &ref) < 0 ||
          QAX_PipeReadStringAlloc(in, &text) < 0)
        return -1;
      if (o && o->varUpdateValue) o->varUpdateValue(key, static_cast<uint32_t>(ref), text, pid, tid);
      std::free(text);
      return 0;
    }
    case QAX_CMD_REQUEST_ABORT:
      if (o && o->requestAbort) o->requestAbort(key);
      return 0;
    case QAX_CMD_UPDATE_BREAKPOINT: {
      int32_t op;
      QAX_BREAKPOINT bp{};
      if (QAX_PipeReadIntPair(in, &pid, &tid) < 0 || QAX_PipeReadInt(in, &op) < 0 ||
          QAX_PipeReadBreakpoint(in, &bp) < 0)
        return -1;
      if (o && o->updateBreakpoint) o->updateBreakpoint(key, static_cast<uint32_t>(op), &bp, pid, tid);
      QAX_FreeBreakpointTexts(&bp);
      return 0;
    }
    case QAX_CMD_ATOMIC_LOCK: {
      int32_t value;
      if (QAX_PipeReadInt(in, &value) < 0 || QAX_PipeReadIntPair(in, &pid, &tid) < 0) return -1;
      // The wait word is not honoured from the link: the client cannot see
      // the wait, and the hidden statement would block this reader.
      if (o && o->atomicLock) o->atomicLock(key, 0, pid, tid);
      return 0;
    }
    case QAX_CMD_ATOMIC_UNLOCK:
      if (QAX_PipeReadIntPair(in, &pid, &tid) < 0) return -1;
      if (o && o->atomicUnlock) o->atomicUnlock(key, pid, tid);
      return 0;
    case QAX_CMD_SET_TTY_SIZE: {
      int32_t lines, columns;
      if (QAX_PipeReadIntPair(in, &pid, &tid) < 0 || QAX_PipeReadInt(in, &lines) < 0 ||
          QAX_PipeReadInt(in, &columns) < 0)
        return -1;
      if (o && o->setTTYSize)
        o->setTTYSize(key, static_cast<uint32_t>(lines), static_cast<uint32_t>(columns), pid, tid);
      return 0;
    }
    case QAX_CMD_UNUSED_10:
    case QAX_CMD_PING: return 0;
    case QAX_CMD_GET_RECALL_HISTORY: return start_worker(key, end, recall_worker);
    case QAX_CMD_CLEAR_RECALL_HISTORY:
      if (QAX_PipeReadIntPair(in, &pid, &tid) < 0) return -1;
      if (o && o->clearRecallHistory) o->clearRecallHistory(key, pid, tid);
      return 0;
    case QAX_CMD_IS_QUEUE_EMPTY: {
      JIX_ULONG64 token;
      if (QAX_PipeReadToken(in, &token) < 0) return -1;
      const int empty = o && o->isQueueEmpty ? o->isQueueEmpty(key) : 1;
      respond(key, [&](int h) {
        return ok(QAX_PipeWriteInt(h, QAX_RSP_SYNC_RETURN_IS_QUEUE_EMPTY)) && ok(QAX_PipeWriteToken(h, token)) &&
               ok(QAX_PipeWriteInt(h, empty));
      });
      return 0;
    }
    case QAX_CMD_CLIENT_ATTACH:
      if (QAX_PipeReadIntPair(in, &pid, &tid) < 0) return -1;
      if (o && o->clientAttach) o->clientAttach(key, pid, tid);
      code_only(key, QAX_RSP_SERVER_READY);
      return 0;
    case QAX_CMD_DETACH:
      if (QAX_PipeReadIntPair(in, &pid, &tid) < 0) return -1;
      end_questions(key);
      QAX_SessionRemove(key);
      other_sessions_disconnect(pid);
      return -2;
    case QAX_CMD_STOP:
      QAX_SessionSetPeerWatchActive(key, 0);
      exit_done_all();
      if (QAX_SESSION *s = QAX_SessionFind(key)) QAX_SessionClearCallbacks(s);
      end_questions(key);
      qaxLocalStop(key);
      return -2;
    case QAX_CMD_ANSWER_JIXNOTIFY: {
      JIX_LONG64 result;
      JIX_VARIABLE *a = nullptr, *b = nullptr;
      if (QAX_PipeReadLong64(in, &result) < 0 || QAX_PipeReadVariable(in, &a) < 0) return -1;
      if (QAX_PipeReadVariable(in, &b) < 0) {
        qaxFreePipeVariable(a);
        return -1;
      }
      bool taken = false;
      answer(g_notify, [&](bool pending) {
        if (!pending) return;
        g_notify.result = result;
        g_notify.first = a;
        g_notify.second = b;
        taken = true;
      });
      if (!taken) {
        qaxFreePipeVariable(a);
        qaxFreePipeVariable(b);
      }
      return 0;
    }
    case QAX_CMD_ANSWER_GET_KBRD: {
      char scratch[128];
      bool good = true;
      answer(g_kbrd,
             [&](bool pending) { good = QAX_PipeReadKey(in, pending && g_kbrd.keys ? g_kbrd.keys : scratch) >= 0; });
      return good ? 0 : -1;
    }
    case QAX_CMD_ANSWER_READ_LINE: {
      char scratch[4];
      bool good = true;
      answer(g_line, [&](bool pending) {
        if (pending && g_line.line && g_line.size > 0)
          good = QAX_PipeReadStringInto(in, g_line.line, g_line.size) >= 0;
        else
          good = QAX_PipeReadStringInto(in, scratch, sizeof scratch) >= 0;
      });
      return good ? 0 : -1;
    }
    case QAX_CMD_ANSWER_GET_APP_WINDOW: {
      JIX_LONG64 w;
      if (QAX_PipeReadLong64(in, &w) < 0) return -1;
      answer(g_window, [&](bool pending) {
        if (pending) g_window.window = w;
      });
      return 0;
    }
    case QAX_CMD_ANSWER_RESET_CONFIRM: {
      int32_t a;
      if (QAX_PipeReadInt(in, &a) < 0) return -1;
      answer(g_confirm, [&](bool pending) {
        if (pending) g_confirm.answer = a;
      });
      return 0;
    }
    case QAX_CMD_ANSWER_PROFILER: {
      char **list = nullptr;
      int count = 0;
      if (QAX_PipeReadStringList(in, &list, &count) < 0) return -1;
      answer(g_profiler, [&](bool pending) {
        if (pending) {
          g_profiler.list = list;
          list = nullptr;
        }
      });
      QAX_FreeStringList(list);
      return 0;
    }
    default:
      std::printf("Unknown command type: %d\n", code);
      std::fflush(stdout);
      return 0;
  }
}

}  // namespace

void qaxServerSlots(QAX_SLOTS *slots) {
  *slots = QAX_SLOTS{};
  slots->ServerReady = sendServerReady;
  slots->CommandStarted = sendCommandStarted;
  slots->CommandFinished = sendCommandFinished;
  slots->InterpreterStopped = sendInterpreterStopped;
  slots->Tout = sendTout;
  slots->DebugSend = sendDebugSend;
  slots->ShowBreakpoint = sendShowBreakpoint;
  slots->BreakpointMoved = sendBreakpointMoved;
  slots->JIXNotify = serverJIXNotify;
  slots->CompilerOpenFile = sendCompilerOpenFile;
  slots->ShowCompileErr = sendShowCompileErr;
  slots->RuntimeError = sendRuntimeError;
  slots->GetKbrd = serverGetKbrd;
  slots->ReadProgramLine = serverReadProgramLine;
  slots->ReadIOLine = serverReadIOLine;
  slots->ModalMsg = sendModalMsg;
  slots->ResetSessionConfirm = serverResetSessionConfirm;
  slots->ResetSessionDone = sendResetSessionDone;
  slots->OpenFile = sendOpenFile;
  slots->Delvar = sendDelvar;
  slots->PathChange = sendPathChange;
  slots->PromptChange = sendPromptChange;
  slots->WorkingDirChange = sendWorkingDirChange;
  slots->ExitDone = sendExitDone;
  slots->DeathHint = sendDeathHint;
  slots->HelpTopic = sendHelpTopic;
  slots->VariablesChanged = sendVariablesChanged;
  slots->ValueEvent = sendValueEvent;
  slots->GetAppWindow = serverGetAppWindow;
  slots->Profiler = serverHandleProfiler;
  slots->ClientPing = sendClientPing;
}

void qaxServerReader(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  ReaderEnd end;
  end.in = s ? s->input : -1;
  const int in = end.in;
  bool failed = false;
  while (in >= 0 && !end.closed.load()) {
    int32_t code;
    if (QAX_PipeReadInt(in, &code) < 0) {
      failed = true;
      break;
    }
    const int r = handle_command(key, end, code);
    if (r == -1) failed = true;
    if (r < 0) break;
  }
  // A failed read closed the handle: the session no longer holds it.
  if (failed) {
    if (QAX_SESSION *p = QAX_SessionFind(key); p && p->input == in) {
      if (p->cmdRead == in) p->cmdRead = -1;
      p->input = -1;
    }
  }
  end_questions(key);
}
