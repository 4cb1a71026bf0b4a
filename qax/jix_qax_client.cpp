// The session table with its callback slots and the fan-out of the
// interpreter's host callbacks; the operation table of LOCAL and SERVER
// sessions and the exported client operations.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jix_qax_int.hpp"
#include "jix_qax_varinfo.hpp"

namespace {

QAX_SESSION g_sessions[QAX_MAX_SESSIONS];
int g_count = 0;
uint32_t g_next_key = 0;

}  // namespace

int qaxSnapshotFullRefresh = 0;
void (*qaxSnapshotRefreshHook)(const char *routine, int line, const char *file) = qaxVarInfoRefreshReport;

QAX_SESSION::QAX_SESSION(QAX_SESSION &&o) noexcept { *this = std::move(o); }

QAX_SESSION &QAX_SESSION::operator=(QAX_SESSION &&o) noexcept {
  key = o.key;
  kind = o.kind;
  argc = o.argc;
  argv = o.argv;
  cmdRead = o.cmdRead;
  cmdWrite = o.cmdWrite;
  rspRead = o.rspRead;
  rspWrite = o.rspWrite;
  cmdWriteMutex = std::move(o.cmdWriteMutex);
  rspWriteMutex = std::move(o.rspWriteMutex);
  input = o.input;
  output = o.output;
  ops = o.ops;
  slots = o.slots;
  snapshot = o.snapshot;
  readerLock = o.readerLock;
  peerWatcher = o.peerWatcher;
  peerWatchActive.store(o.peerWatchActive.load());
  o.key = 0;
  o.kind = 0;
  o.argc = 0;
  o.argv = nullptr;
  o.cmdRead = o.cmdWrite = o.rspRead = o.rspWrite = o.input = o.output = -1;
  o.ops = nullptr;
  o.slots = QAX_SLOTS{};
  o.snapshot = nullptr;
  o.readerLock = nullptr;
  o.peerWatcher = 0;
  o.peerWatchActive.store(0);
  return *this;
}

// ---- Session table ---------------------------------------------------------------

QAX_SESSION *QAX_SessionFind(int key) {
  if (key < 0) return nullptr;
  for (int i = 0; i < g_count; ++i)
    if (g_sessions[i].key == static_cast<uint32_t>(key)) return &g_sessions[i];
  return nullptr;
}

QAX_SESSION *QAX_SessionFindKind(int kind) {
  for (int i = 0; i < g_count; ++i)
    if (g_sessions[i].kind == kind) return &g_sessions[i];
  return nullptr;
}

int QAX_SessionIsLocal(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s && s->kind == QAX_SESSION_LOCAL;
}

int QAX_SessionCount() { return g_count; }

QAX_SESSION *QAX_SessionAt(int index) { return index >= 0 && index < g_count ? &g_sessions[index] : nullptr; }

QAX_SESSION *QAX_SessionNew(int kind) {
  if (g_count >= QAX_MAX_SESSIONS) return nullptr;
  QAX_SESSION &s = g_sessions[g_count++];
  s = QAX_SESSION{};
  s.key = g_next_key++;
  s.kind = kind;
  return &s;
}

void QAX_SessionClearCallbacks(QAX_SESSION *s) {
  if (s) s->slots = QAX_SLOTS{};
}

void QAX_SessionInitServerSlots(QAX_SESSION *s) { qaxServerSlots(&s->slots); }

void QAX_SessionRemove(int key) {
  int index = -1;
  for (int i = 0; i < g_count; ++i)
    if (g_sessions[i].key == static_cast<uint32_t>(key)) index = i;
  if (index < 0) return;
  QAX_SESSION &s = g_sessions[index];
  int fds[6] = {s.input, s.output, s.cmdRead, s.cmdWrite, s.rspRead, s.rspWrite};
  for (int i = 0; i < 6; ++i) {
    bool seen = false;
    for (int j = 0; j < i; ++j) seen = seen || fds[j] == fds[i];
    if (!seen && fds[i] > 2) ::close(fds[i]);
  }
  if (s.kind == QAX_SESSION_SERVER && s.readerLock) QAX_SyncLockDestroy(&s.readerLock, "QAX_SessionRemove()");
  for (int i = 0; i < s.argc && s.argv; ++i) std::free(s.argv[i]);
  std::free(s.argv);
  s = QAX_SESSION{};
  for (int i = index; i + 1 < g_count; ++i) g_sessions[i] = std::move(g_sessions[i + 1]);
  --g_count;
  g_sessions[g_count] = QAX_SESSION{};
}

uint32_t QAX_SessionGetPeerWatchActive(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s ? s->peerWatchActive.load() : 0;
}

void QAX_SessionSetPeerWatchActive(int key, uint32_t value) {
  if (QAX_SESSION *s = QAX_SessionFind(key)) s->peerWatchActive.store(value);
}

int QAX_CreateProxySession(QAX_CB_INIT init, int readFd, int writeFd, int attach) {
  QAX_SESSION *s = QAX_SessionNew(QAX_SESSION_PROXY);
  if (!s) return -1;
  s->rspRead = s->input = readFd;
  s->cmdWrite = s->output = writeFd;
  s->cmdWriteMutex = std::make_unique<std::mutex>();
  s->ops = &qaxProxyOperations;
  const int key = static_cast<int>(s->key);
  s->snapshot = qaxProxySnapshot(key);
  if (init) init(key, 0, nullptr);
  if (attach) QAX_ClientAttach(key);
  return key;
}

int QAX_CreateServerSession(int first[2], int second[2], int ownPipes) {
  if (g_count >= QAX_MAX_SESSIONS) return -1;
  int commands[2] = {-1, -1}, responses[2] = {-1, -1};
  if (ownPipes) {
    if (::pipe2(commands, O_CLOEXEC) != 0) return -1;
    if (::pipe2(responses, O_CLOEXEC) != 0) {
      ::close(commands[0]);
      ::close(commands[1]);
      return -1;
    }
  } else {
    commands[0] = first[0];
    responses[1] = second[1];
  }
  first[0] = commands[0];
  first[1] = commands[1];
  second[0] = responses[0];
  second[1] = responses[1];
  QAX_SESSION *s = QAX_SessionNew(QAX_SESSION_SERVER);
  s->ops = &qaxLocalOperations;
  QAX_SessionInitServerSlots(s);
  s->cmdRead = s->input = commands[0];
  s->cmdWrite = commands[1];
  s->rspRead = responses[0];
  s->rspWrite = s->output = responses[1];
  s->rspWriteMutex = std::make_unique<std::mutex>();
  QAX_SyncLockInit(&s->readerLock, "createReaderWorkerThread()");
  return static_cast<int>(s->key);
}

// ---- Registrars ----------------------------------------------------------------

#define QAX_REGISTRAR(NAME, SLOT, TYPE)                              \
  void NAME(int key, TYPE cb) {                                      \
    if (QAX_SESSION *s = QAX_SessionFind(key)) s->slots.SLOT = cb;   \
  }

extern "C" {
QAX_EXPORT QAX_REGISTRAR(QAX_RegServerReady, ServerReady, QAX_CB_NOTIFY)
QAX_EXPORT QAX_REGISTRAR(QAX_RegCommandStarted, CommandStarted, QAX_CB_NOTIFY)
QAX_EXPORT QAX_REGISTRAR(QAX_RegCommandFinished, CommandFinished, QAX_CB_NOTIFY)
QAX_EXPORT QAX_REGISTRAR(QAX_RegInterpreterStopped, InterpreterStopped, QAX_CB_INTERPRETER_STOPPED)
QAX_EXPORT QAX_REGISTRAR(QAX_ToutPush, Tout, QAX_CB_TOUT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegDebugSend, DebugSend, QAX_CB_DEBUG_SEND)
QAX_EXPORT QAX_REGISTRAR(QAX_RegShowBreakpoint, ShowBreakpoint, QAX_CB_BREAKPOINT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegBreakpointMoved, BreakpointMoved, QAX_CB_BREAKPOINT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegJIXNotify, JIXNotify, QAX_CB_JIXNOTIFY)
QAX_EXPORT QAX_REGISTRAR(QAX_RegCompilerOpenFile, CompilerOpenFile, QAX_CB_TEXT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegShowCompileErr, ShowCompileErr, QAX_CB_SHOW_COMPILE_ERR)
QAX_EXPORT QAX_REGISTRAR(QAX_RegRuntimeError, RuntimeError, QAX_CB_TEXT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegGetKbrd, GetKbrd, QAX_CB_GET_KBRD)
QAX_EXPORT QAX_REGISTRAR(QAX_RegReadProgramLine, ReadProgramLine, QAX_CB_READ_LINE)
QAX_EXPORT QAX_REGISTRAR(QAX_RegReadIOLine, ReadIOLine, QAX_CB_READ_LINE)
QAX_EXPORT QAX_REGISTRAR(QAX_RegModalMsg, ModalMsg, QAX_CB_MODAL_MSG)
QAX_EXPORT QAX_REGISTRAR(QAX_RegResetSessionConfirm, ResetSessionConfirm, QAX_CB_CONFIRM)
QAX_EXPORT QAX_REGISTRAR(QAX_RegResetSessionDone, ResetSessionDone, QAX_CB_NOTIFY)
QAX_EXPORT QAX_REGISTRAR(QAX_RegOpenFile, OpenFile, QAX_CB_OPEN_FILE)
QAX_EXPORT QAX_REGISTRAR(QAX_RegDelvar, Delvar, QAX_CB_TEXT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegPathChange, PathChange, QAX_CB_TEXT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegPromptChange, PromptChange, QAX_CB_TEXT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegWorkingDirChange, WorkingDirChange, QAX_CB_TEXT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegExitDone, ExitDone, QAX_CB_INT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegError, Error, QAX_CB_INT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegDeathHint, DeathHint, QAX_CB_INT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegHelpTopic, HelpTopic, QAX_CB_TEXT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegVariablesChanged, VariablesChanged, QAX_CB_NOTIFY)
QAX_EXPORT QAX_REGISTRAR(QAX_RegGetAppWindow, GetAppWindow, QAX_CB_GET_APP_WINDOW)
QAX_EXPORT QAX_REGISTRAR(QAX_RegClientDisconnect, ClientDisconnect, QAX_CB_INT)
QAX_EXPORT QAX_REGISTRAR(QAX_RegProfiler, Profiler, QAX_CB_PROFILER)
}  // extern "C"

QAX_REGISTRAR(QAX_RegValueEvent, ValueEvent, QAX_CB_VALUE_EVENT)
QAX_REGISTRAR(QAX_RegClientPing, ClientPing, QAX_CB_CONFIRM)

#undef QAX_REGISTRAR

// ---- Fan-out -------------------------------------------------------------------

namespace {

// Calls the slot of every non-proxy session that has one. The number of
// sessions is read again after each call: a slot may remove sessions.
template <class F, class... A> void fan(F QAX_SLOTS::*slot, A... args) {
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (s.kind == QAX_SESSION_PROXY) continue;
    if (F f = s.slots.*slot) f(static_cast<int>(s.key), args...);
  }
}

// A breakpoint record with copies of the core's texts; free_breakpoint_texts
// releases them.
QAX_BREAKPOINT breakpoint_info(const char *file, int line) {
  QAX_BREAKPOINT bp{};
  JIX_DEBUG_BREAKPOINT_INFO info{};
  if (file && JIX_DebugGetBreakpointInfo(file, line, &info) == 1) {
    bp.file = qaxStrDup(info.file);
    bp.line = info.line;
    bp.routine = qaxStrDup(info.routine);
    bp.condition = qaxStrDup(info.condition);
    bp.once = info.once;
    bp.enabled = info.enabled;
    bp.on_recompile = info.wait_for_recompile;
    bp.resolved = info.placed;
    bp.after = info.after;
  } else {
    bp.file = qaxStrDup(file);
    bp.line = line;
  }
  return bp;
}

void free_breakpoint_texts(QAX_BREAKPOINT &bp) {
  std::free(bp.file);
  std::free(bp.routine);
  std::free(bp.condition);
  bp = QAX_BREAKPOINT{};
}

void host_tout(int flags, char *text, int length) { fan(&QAX_SLOTS::Tout, flags, static_cast<const char *>(text), length); }

void host_debug_send(const char *file, int line, const char *routine) { QAX_HandleDebugSend(routine, line, file); }

void host_show_breakpoint(const char *file, int line, int state) {
  QAX_COMMAND *c = qaxCurrentCommand();
  if (c && c->type == QAX_CT_UPDATE_BREAKPOINT) {
    qaxTrace("ShowBreakpoint: change originated with client so doing nothing.");
    return;
  }
  QAX_BREAKPOINT bp = breakpoint_info(file, line);
  fan(&QAX_SLOTS::ShowBreakpoint, file, line, state, &bp);
  free_breakpoint_texts(bp);
}

void host_breakpoint_moved(const char *file, int old_line, int new_line) {
  QAX_BREAKPOINT bp = breakpoint_info(file, new_line);
  fan(&QAX_SLOTS::BreakpointMoved, file, old_line, new_line, &bp);
  free_breakpoint_texts(bp);
}

JIX_MEMINT host_jixnotify(const char *id, JIX_VARIABLE *first, JIX_VARIABLE *second) {
  // Routine and method call requests (the calls themselves come with the
  // call records): handled here, never passed on.
  if (id && (std::strcmp(id, "QAX_CALL_ROUTINE") == 0 || std::strcmp(id, "QAX_CALL_METHOD") == 0)) return 1;
  JIX_LONG64 result = 0;
  ++qaxNotifyDepth;
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (QAX_CB_JIXNOTIFY f = s.slots.JIXNotify) result = f(static_cast<int>(s.key), id, first, second);
  }
  --qaxNotifyDepth;
  return static_cast<JIX_MEMINT>(result);
}

void host_compiler_open_file(const char *path) { fan(&QAX_SLOTS::CompilerOpenFile, path); }
void host_runtime_error(const char *text) { fan(&QAX_SLOTS::RuntimeError, text); }
void host_delvar(const char *name) { fan(&QAX_SLOTS::Delvar, name); }
void host_help_topic(const char *topic) { fan(&QAX_SLOTS::HelpTopic, topic); }
void host_working_dir(const char *dir) { fan(&QAX_SLOTS::WorkingDirChange, dir); }

// A string's text, or null when it is empty.
const char *string_text(const JIX_STRING *s) { return s && s->slen > 0 ? s->s : nullptr; }
void host_path_change(JIX_STRING *path) { fan(&QAX_SLOTS::PathChange, string_text(path)); }
void host_prompt_change(JIX_STRING *prompt) { fan(&QAX_SLOTS::PromptChange, string_text(prompt)); }

int host_get_kbrd(int wait, int echo) {
  char keys[128];
  std::memset(keys, 0, sizeof keys);
  fan(&QAX_SLOTS::GetKbrd, wait, echo, static_cast<char *>(keys));
  return static_cast<unsigned char>(keys[0]);
}

void host_modal_msg(const char *title, const char *text, int a, int b) { fan(&QAX_SLOTS::ModalMsg, title, text, a, b); }

int host_show_compile_err(const char *file, int line, int column, int flag) {
  fan(&QAX_SLOTS::ShowCompileErr, file, line, column, flag);
  return 0;
}

int host_reset_session_dialog() {
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (QAX_CB_CONFIRM f = s.slots.ResetSessionConfirm)
      if (f(static_cast<int>(s.key)) == 0) return 0;
  }
  return 1;
}

void host_reset_session_done() {
  fan(&QAX_SLOTS::ResetSessionDone);
  qaxSnapshotFullRefresh = 1;
  if (qaxSnapshotRefreshHook) qaxSnapshotRefreshHook(nullptr, 0, nullptr);
  qaxSnapshotFullRefresh = 0;
  qaxFanDebugSend(nullptr, 0, nullptr);
}

void host_open_file(const char *path, int flag) {
  char full[1024];
  qaxNormalizeOpenFilePath(path, full);
  fan(&QAX_SLOTS::OpenFile, static_cast<const char *>(full), flag);
}

void host_exit_done(int status) { fan(&QAX_SLOTS::ExitDone, status); }
void host_death_hint(int status) { fan(&QAX_SLOTS::DeathHint, status); }
void host_variables_changed() { fan(&QAX_SLOTS::VariablesChanged); }

void *chain_app_window() {
  void *window = nullptr;
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (QAX_CB_GET_APP_WINDOW f = s.slots.GetAppWindow) window = f(static_cast<int>(s.key), window);
  }
  return window;
}

void *host_get_app_window() { return chain_app_window(); }

void host_set_foreground_window(void *window) {
  // The GUI layer offers no raise or restack of foreign windows yet: the
  // chain runs so that the environment is asked, and nothing is moved.
  (void)window;
  (void)chain_app_window();
}

void host_update_breakpoints() {
  if (QAX_QUEUE *q = qaxLocalQueue.load()) QAX_QueueApplyBreakpoints(q);
}

}  // namespace

bool qaxNormalizeOpenFilePath(const char *path, char out[1024]) {
  std::memset(out, 0, 1024);
  if (!path) return false;
  auto blank_or_quote = [](char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f' || ch == '\'' || ch == '"';
  };
  while (*path && blank_or_quote(*path)) ++path;
  char name[1024];
  size_t n = ::strnlen(path, 1023);
  std::memcpy(name, path, n);
  name[n] = '\0';
  while (n > 0 && blank_or_quote(name[n - 1])) name[--n] = '\0';
  if (n == 0) return false;
  const char *ext = std::strchr(name, '.') ? nullptr : ".pro";
  if (!JIX_GetFullFilePath(name, out, 1024, ext, 1)) std::memcpy(out, name, n + 1);
  out[1023] = '\0';
  return true;
}

void qaxFanToutText(int flags, const char *text, int length) { fan(&QAX_SLOTS::Tout, flags, text, length); }

void qaxFanServerReady() { fan(&QAX_SLOTS::ServerReady); }

char **qaxFanProfiler() {
  char **list = nullptr;
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (QAX_CB_PROFILER f = s.slots.Profiler) list = f(static_cast<int>(s.key), list);
  }
  return list;
}

void qaxFanNotify(size_t slot_offset) {
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (s.kind == QAX_SESSION_PROXY) continue;
    QAX_CB_NOTIFY f;
    std::memcpy(&f, reinterpret_cast<const char *>(&s.slots) + slot_offset, sizeof f);
    if (f) f(static_cast<int>(s.key));
  }
}

void qaxFanInterpreterStopped(const char *routine, const char *file, int line) {
  fan(&QAX_SLOTS::InterpreterStopped, routine, file, line, 0);
}

void qaxFanDebugSend(const char *routine, int line, const char *file) { fan(&QAX_SLOTS::DebugSend, routine, line, file); }

int qaxFanReadLine(bool program, const char *prompt, char *line, int size) {
  int called = 0;
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (s.kind == QAX_SESSION_PROXY) continue;
    QAX_CB_READ_LINE f = program ? s.slots.ReadProgramLine : s.slots.ReadIOLine;
    if (f) {
      f(static_cast<int>(s.key), prompt, line, size);
      called = 1;
    }
  }
  return called;
}

void QAX_RegisterHostCallbacks() {
  static bool done = false;
  if (done) return;
  done = true;
  JIX_UicbRegDebugSend(host_debug_send);
  JIX_ToutPush(host_tout);
  JIX_UicbRegShowBreakpoint(host_show_breakpoint);
  JIX_UicbRegBreakpointMoved(host_breakpoint_moved);
  JIX_UicbRegJIXNotify(host_jixnotify);
  JIX_UicbRegCompilerOpenFile(host_compiler_open_file);
  JIX_UicbRegRuntimeError(host_runtime_error);
  JIX_UicbRegGetKbrd(host_get_kbrd);
  JIX_UicbRegModalMsg(host_modal_msg);
  JIX_UicbRegResetSessionDialog(host_reset_session_dialog);
  JIX_UicbRegResetSessionDone(host_reset_session_done);
  JIX_UicbRegOpenFile(host_open_file);
  JIX_UicbRegShowCompileErr(host_show_compile_err);
  JIX_UicbRegDelvar(host_delvar);
  JIX_UicbRegPathChange(host_path_change);
  JIX_UicbRegPromptChange(host_prompt_change);
  JIX_UicbRegWorkingDirChange(host_working_dir);
  JIX_UicbRegExitDone(host_exit_done);
  JIX_UicbRegDeathHint(host_death_hint);
  JIX_UicbRegHelpTopic(host_help_topic);
  JIX_UicbRegVariablesChanged(host_variables_changed);
  JIX_UicbRegSetForegroundWindow(host_set_foreground_window);
  JIX_UicbRegGetAppWindow(host_get_app_window);
  JIX_UicbRegUpdateBreakpoints(host_update_breakpoints);
}

// ---- Local operations ------------------------------------------------------------

namespace {

void origin(uint32_t &pid, uint32_t &tid) {
  if (pid == 0 && tid == 0) {
    pid = qaxProcessId();
    tid = qaxThreadId();
  }
}

// The requester's side of one command: fill, put, wait when synchronous,
// read the result under the command mutex. read may be null.
template <class Fill, class Read>
void run_command(uint32_t flags, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *putLock, Fill fill, Read read) {
  QAX_QUEUE *q = qaxLocalQueue.load();
  QAX_COMMAND *c = QAX_CommandCreate(flags);
  if (!c) return;
  fill(c);
  origin(pid, tid);
  c->originPid = pid;
  c->originTid = tid;
  c->queuePutLock = putLock;
  c->mutex.lock();
  if (!q) {
    c->refused = true;
  } else {
    QAX_QueuePut(q, c);
  }
  if (!c->refused && (c->flags & QAX_CF_SYNC)) QAX_CommandWait(c);
  const bool refused = c->refused;
  if (!refused) read(c);
  c->mutex.unlock();
  if (refused) QAX_CommandFree(c);
}

void no_result(QAX_COMMAND *) {}

void localExecuteString(int, const char *statement, uint32_t flags, uint32_t pid, uint32_t tid,
                        QAX_SYNC_LOCK *putLock) {
  run_command(flags, pid, tid, putLock, [&](QAX_COMMAND *c) { QAX_CommandInitExecute(c, statement); }, no_result);
}

void localUpdateBreakpoint(int, uint32_t operation, QAX_BREAKPOINT *bp, uint32_t pid, uint32_t tid) {
  run_command(0, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitUpdateBreakpoint(c, operation, bp); },
              no_result);
}

JIX_VARIABLE *localGetVar(int, const char *name, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *putLock) {
  JIX_VARIABLE *result = nullptr;
  run_command(QAX_CF_SYNC, pid, tid, putLock, [&](QAX_COMMAND *c) { QAX_CommandInitGetVar(c, name); },
              [&](QAX_COMMAND *c) { result = c->w2.var; });
  return result;
}

void localDeltmp(int, JIX_VARIABLE *v) {
  run_command(QAX_CF_SYNC, 0, 0, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitDeltmp(c, v); }, no_result);
}

void localVarUpdateValue(int, uint32_t reference, const char *value, uint32_t pid, uint32_t tid) {
  run_command(QAX_CF_UPDATE, pid, tid, nullptr,
              [&](QAX_COMMAND *c) { QAX_CommandInitVarUpdateValue(c, reference, value); }, no_result);
}

void localSetTTYSize(int, uint32_t lines, uint32_t columns, uint32_t pid, uint32_t tid) {
  run_command(QAX_CF_REPLACE, pid, tid, nullptr,
              [&](QAX_COMMAND *c) { QAX_CommandInitSetTTYSize(c, lines, columns); }, no_result);
}

char **localGetRecallHistory(int, int *count, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *putLock) {
  char **lines = nullptr;
  int n = 0;
  run_command(QAX_CF_SYNC, pid, tid, putLock, [&](QAX_COMMAND *c) { QAX_CommandInitGetRecallHistory(c); },
              [&](QAX_COMMAND *c) {
                lines = c->w1.lines;
                n = c->w2.count;
              });
  if (count) *count = n;
  return lines;
}

void localClearRecallHistory(int, uint32_t pid, uint32_t tid) {
  run_command(0, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitClearRecallHistory(c); }, no_result);
}

int localRequestAbort(int) {
  JIX_BailOut(1);
  return 0;
}

void localAtomicLock(int key, uint32_t wait, uint32_t pid, uint32_t tid) {
  QAX_QUEUE *q = qaxLocalQueue.load();
  QAX_COMMAND *c = QAX_CommandCreate(QAX_CF_SYNC);
  if (!c) return;
  QAX_CommandInitAtomicLock(c);
  origin(pid, tid);
  c->originPid = pid;
  c->originTid = tid;
  c->mutex.lock();
  if (q)
    QAX_QueuePut(q, c);
  else
    c->refused = true;
  const bool refused = c->refused;
  c->mutex.unlock();
  if (refused) QAX_CommandFree(c);
  if (wait) QAX_ExecuteString(key, "!null = 0", QAX_CF_HIDDEN | QAX_CF_SYNC);
}

void localAtomicUnlock(int, uint32_t pid, uint32_t tid) {
  run_command(0, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitAtomicUnlock(c); }, no_result);
}

// Routine and method calls come with their call records; the entries exist
// and do nothing until then.
void localCallRoutine(int, const char *, int, JIX_VARIABLE **, JIX_VARIABLE *) {}
void localCallMethod(int, JIX_HVID, const char *, int, JIX_VARIABLE **, JIX_VARIABLE *) {}

void localClientAttach(int, uint32_t, uint32_t) {
  // A full snapshot with the next report; the SERVER_READY response comes
  // with the pipe protocol.
  qaxSnapshotFullRefresh = 1;
}

void localStop(int key) { qaxLocalStop(key); }

int localIsQueueEmpty(int) {
  QAX_QUEUE *q = qaxLocalQueue.load();
  return q ? QAX_QueueIsEmpty(q) : 1;
}

int localPing(int) { return 1; }

}  // namespace

const QAX_OPERATIONS qaxLocalOperations = {
    localExecuteString, localUpdateBreakpoint, localGetVar,       localDeltmp,     localVarUpdateValue,
    localSetTTYSize,    localGetRecallHistory, localClearRecallHistory, localRequestAbort, localAtomicLock,
    localAtomicUnlock,  localCallRoutine,      localCallMethod,   localClientAttach, nullptr,
    localStop,          localIsQueueEmpty,     localPing,
};


// ---- Client exports --------------------------------------------------------------

namespace {

const QAX_OPERATIONS *ops_of(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s ? s->ops : nullptr;
}

}  // namespace

extern "C" {

QAX_EXPORT void QAX_ExecuteString(int key, const char *statement, uint32_t flags) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->executeString)
    o->executeString(key, statement, flags, qaxProcessId(), qaxThreadId(), nullptr);
}

QAX_EXPORT void QAX_UpdateBreakpoint(int key, uint32_t operation, QAX_BREAKPOINT *bp) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->updateBreakpoint)
    o->updateBreakpoint(key, operation, bp, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT JIX_VARIABLE *QAX_GetVar(int key, const char *name) {
  const QAX_OPERATIONS *o = ops_of(key);
  return o && o->getVar ? o->getVar(key, name, qaxProcessId(), qaxThreadId(), nullptr) : nullptr;
}

QAX_EXPORT void QAX_Deltmp(int key, JIX_VARIABLE *v) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->deltmp) o->deltmp(key, v);
}

QAX_EXPORT void QAX_VarUpdateValue(int key, uint32_t reference, const char *value) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->varUpdateValue)
    o->varUpdateValue(key, reference, value, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT void QAX_SetTTYSize(int key, uint32_t lines, uint32_t columns) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->setTTYSize)
    o->setTTYSize(key, lines, columns, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT char **QAX_GetRecallHistory(int key, int *count) {
  const QAX_OPERATIONS *o = ops_of(key);
  if (!o || !o->getRecallHistory) {
    if (count) *count = 0;
    return nullptr;
  }
  return o->getRecallHistory(key, count, qaxProcessId(), qaxThreadId(), nullptr);
}

QAX_EXPORT int QAX_RequestAbort(int key) {
  const QAX_OPERATIONS *o = ops_of(key);
  return o && o->requestAbort ? o->requestAbort(key) : 0;
}

QAX_EXPORT void QAX_AtomicLock(int key, uint32_t wait) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->atomicLock)
    o->atomicLock(key, wait, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT void QAX_AtomicUnlock(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->atomicUnlock) o->atomicUnlock(key, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT void QAX_CallRoutine(int key, const char *routine, int argc, JIX_VARIABLE **argv, JIX_VARIABLE *result) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->callRoutine) o->callRoutine(key, routine, argc, argv, result);
}

QAX_EXPORT void QAX_CallMethod(int key, JIX_HVID object, const char *method, int argc, JIX_VARIABLE **argv,
                               JIX_VARIABLE *result) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->callMethod)
    o->callMethod(key, object, method, argc, argv, result);
}

QAX_EXPORT void QAX_DetachRemoteClient(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->detachRemoteClient)
    o->detachRemoteClient(key, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT void QAX_Stop(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->stop) o->stop(key);
}

QAX_EXPORT int QAX_IsQueueEmpty(int key) {
  const QAX_OPERATIONS *o = ops_of(key);
  return o && o->isQueueEmpty ? o->isQueueEmpty(key) : 1;
}

QAX_EXPORT int QAX_GetClientID(void) { return g_count > 0 ? static_cast<int>(g_sessions[0].key) : -1; }

QAX_EXPORT void QAX_SetJIXNotify(int value) { qaxNotifyDepth = value; }

QAX_EXPORT QAX_DEBUG_SNAPSHOT *QAX_GetDebugSnapshot(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  if (!s) return nullptr;
  if (s->kind == QAX_SESSION_PROXY) return s->snapshot;
  return qaxEngineSnapshot();
}

}  // extern "C"

void QAX_ClearRecallHistory(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->clearRecallHistory)
    o->clearRecallHistory(key, qaxProcessId(), qaxThreadId());
}

void QAX_ClientAttach(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->clientAttach) o->clientAttach(key, qaxProcessId(), qaxThreadId());
}

int QAX_Ping(int key) {
  const QAX_OPERATIONS *o = ops_of(key);
  return o && o->ping ? o->ping(key) : 0;
}
