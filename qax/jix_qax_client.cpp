// The session table with its callback slots and the fan-out of the
// interpreter's host callbacks; the operation table of LOCAL and SERVER
// sessions and the exported client operations.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "export/jix_unwind.hpp"
#include "jix_qax_int.hpp"
#include "jix_qax_varinfo.hpp"

namespace {

// The first g_count entries are the live sessions, in creation order and without gaps. Removal
// moves later entries down, so a QAX_SESSION pointer is good only until the next removal; code
// that calls out should carry the key instead.
QAX_SESSION g_sessions[QAX_MAX_SESSIONS];
int g_count = 0;
// Keys count up from 0 and are not given out again after a removal, so a stale key finds nothing
// instead of a newer session. Key 0 is valid, which is why failures are reported as -1.
uint32_t g_next_key = 0;

}  // namespace

// While nonzero, asks the snapshot refresh for everything rather than the changes.
// host_reset_session_done raises it just around the hook; localClientAttach leaves it raised for
// the next report.
int qaxSnapshotFullRefresh = 0;
// May be null: host_reset_session_done tests it before the call.
void (*qaxSnapshotRefreshHook)(const char *routine, int line, const char *file) = qaxVarInfoRefreshReport;

// Builds a default session first, then lets the assignment below take over the contents, so the
// list of fields to transfer exists once.
QAX_SESSION::QAX_SESSION(QAX_SESSION &&o) noexcept { *this = std::move(o); }

// Written by hand because a std::atomic member cannot be moved. A new field of QAX_SESSION has to
// be added to both halves, the transfer and the reset; otherwise it is lost or held twice when the
// table shifts. The target's old descriptors and argv are not released here, so it must hold none,
// as in QAX_SessionRemove.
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
  // A load followed by a store, not one atomic step: a value stored in the source between the two
  // is not carried over.
  peerWatchActive.store(o.peerWatchActive.load());
  // The source gives up everything it owned, so that just one entry will close the descriptors and
  // free argv. Descriptors go to -1 because 0 is a real one.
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
  // Tested before the cast: -1, the failure value of the create functions, would otherwise become
  // 4294967295 and be compared as a key.
  if (key < 0) return nullptr;
  for (int i = 0; i < g_count; ++i)
    if (g_sessions[i].key == static_cast<uint32_t>(key)) return &g_sessions[i];
  return nullptr;
}

// The oldest session of the kind, or null when there is none.
QAX_SESSION *QAX_SessionFindKind(int kind) {
  for (int i = 0; i < g_count; ++i)
    if (g_sessions[i].kind == kind) return &g_sessions[i];
  return nullptr;
}

// An unknown key counts as not local and gives 0.
int QAX_SessionIsLocal(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s && s->kind == QAX_SESSION_LOCAL;
}

int QAX_SessionCount() { return g_count; }

// Goes by table position, not by key. After a removal the same index may name a different session,
// so a loop that removes sessions has to allow for the shift.
QAX_SESSION *QAX_SessionAt(int index) { return index >= 0 && index < g_count ? &g_sessions[index] : nullptr; }

// Appends an entry with just its key and kind set; null when the table is full. The operation
// table stays null until the creator fills it in, and until then the exported operations do
// nothing for this key.
QAX_SESSION *QAX_SessionNew(int kind) {
  if (g_count >= QAX_MAX_SESSIONS) return nullptr;
  QAX_SESSION &s = g_sessions[g_count++];
  s = QAX_SESSION{};
  s.key = g_next_key++;
  s.kind = kind;
  return &s;
}

// Empty slots are skipped by the fan-out, so the session stops receiving reports while its key and
// its operations stay valid.
void QAX_SessionClearCallbacks(QAX_SESSION *s) {
  if (s) s->slots = QAX_SLOTS{};
}

void QAX_SessionInitServerSlots(QAX_SESSION *s) { qaxServerSlots(&s->slots); }

// Releases what the session owns and closes the gap in the table. An unknown key changes nothing.
// Afterwards a pointer to a later session refers to its successor or to a cleared entry.
void QAX_SessionRemove(int key) {
  int index = -1;
  for (int i = 0; i < g_count; ++i)
    if (g_sessions[i].key == static_cast<uint32_t>(key)) index = i;
  if (index < 0) return;
  QAX_SESSION &s = g_sessions[index];
  // input and output repeat one of the pipe ends. A proxy reading on 5 and writing on 6 gives {5,
  // 6, -1, 6, 5, -1}: 5 and 6 are closed once each and the -1 entries are passed over.
  int fds[6] = {s.input, s.output, s.cmdRead, s.cmdWrite, s.rspRead, s.rspWrite};
  for (int i = 0; i < 6; ++i) {
    bool seen = false;
    // A second close of the same number could hit a descriptor that another thread has opened in
    // the meantime.
    for (int j = 0; j < i; ++j) seen = seen || fds[j] == fds[i];
    // The bound leaves standard input, output and error open for the rest of the process, and also
    // filters out -1.
    if (!seen && fds[i] > 2) ::close(fds[i]);
  }
  // The counterpart of QAX_SyncLockInit in QAX_CreateServerSession.
  if (s.kind == QAX_SESSION_SERVER && s.readerLock) QAX_SyncLockDestroy(&s.readerLock, "QAX_SessionRemove()");
  // Both the words and the vector are released with free(), so whoever fills argv must allocate
  // each of them with malloc or strdup.
  for (int i = 0; i < s.argc && s.argv; ++i) std::free(s.argv[i]);
  std::free(s.argv);
  // Drops the write mutexes and clears the freed pointers before the entry is overwritten by its
  // neighbour.
  s = QAX_SESSION{};
  // With four sessions and index 1, entries 2 and 3 move to 1 and 2, the count becomes 3 and entry
  // 3 is cleared. The order of creation is kept, which QAX_SessionFindKind and QAX_GetClientID
  // depend on.
  for (int i = index; i + 1 < g_count; ++i) g_sessions[i] = std::move(g_sessions[i + 1]);
  --g_count;
  g_sessions[g_count] = QAX_SESSION{};
}

// An unknown key reads as 0, so a watcher polling this value sees "not active" once its session is
// gone.
uint32_t QAX_SessionGetPeerWatchActive(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s ? s->peerWatchActive.load() : 0;
}

void QAX_SessionSetPeerWatchActive(int key, uint32_t value) {
  if (QAX_SESSION *s = QAX_SessionFind(key)) s->peerWatchActive.store(value);
}

// Makes a session whose operations travel over a pair of descriptors: commands go out on writeFd,
// responses come in on readFd. On success the session owns both and QAX_SessionRemove closes them;
// on -1 they are untouched and remain the caller's.
int QAX_CreateProxySession(QAX_CB_INIT init, int readFd, int writeFd, int attach) {
  QAX_SESSION *s = QAX_SessionNew(QAX_SESSION_PROXY);
  if (!s) return -1;
  s->rspRead = s->input = readFd;
  s->cmdWrite = s->output = writeFd;
  s->cmdWriteMutex = std::make_unique<std::mutex>();
  s->ops = &qaxProxyOperations;
  // From here on the key is used instead of s, because init may add or remove sessions and so
  // shift the table.
  const int key = static_cast<int>(s->key);
  s->snapshot = qaxProxySnapshot(key);
  if (init) init(key, 0, nullptr);
  // Attaching comes last, so that init has had the chance to register its callbacks before the
  // engine is asked for anything.
  if (attach) QAX_ClientAttach(key);
  return key;
}

// Makes the engine's end of a pipe link. With ownPipes it opens both pipes itself; otherwise it
// takes first[0] to read commands and second[1] to write responses. On success both arrays are
// rewritten with the ends the session holds; on -1 they are unchanged.
int QAX_CreateServerSession(int first[2], int second[2], int ownPipes) {
  // Checked before a pipe is opened, so that QAX_SessionNew below cannot return null with
  // descriptors already in hand.
  if (g_count >= QAX_MAX_SESSIONS) return -1;
  int commands[2] = {-1, -1}, responses[2] = {-1, -1};
  if (ownPipes) {
    // Close-on-exec keeps a program started from this process from inheriting the ends. An
    // inherited write end would keep the reader from seeing end of file.
    if (::pipe2(commands, O_CLOEXEC) != 0) return -1;
    // When the second pipe fails, both ends of the first are closed again before the failure is
    // returned.
    if (::pipe2(responses, O_CLOEXEC) != 0) {
      ::close(commands[0]);
      ::close(commands[1]);
      return -1;
    }
  } else {
    // The two ends not supplied stay -1, and the caller's first[1] and second[0] are overwritten
    // with -1 below. QAX_SessionRemove skips such values.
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
  // input and output are second names for the ends this side uses, not duplicates made with dup();
  // closing has to treat them as one descriptor.
  s->cmdRead = s->input = commands[0];
  s->cmdWrite = commands[1];
  s->rspRead = responses[0];
  s->rspWrite = s->output = responses[1];
  s->rspWriteMutex = std::make_unique<std::mutex>();
  QAX_SyncLockInit(&s->readerLock, "createReaderWorkerThread()");
  return static_cast<int>(s->key);
}

// ---- Registrars ----------------------------------------------------------------

#define QAX_REGISTRAR(NAME, SLOT, TYPE) \
  void NAME(int key, TYPE cb) { \
    if (QAX_SESSION *s = QAX_SessionFind(key)) s->slots.SLOT = cb; \
  }

extern "C" {
// Each registrar stores one pointer in its session's slot: a later registration replaces the
// earlier one, null unregisters, and an unknown key is ignored. Adding a callback takes a slot in
// QAX_SLOTS, a line here and a declaration in the public header.
QAX_EXPORT QAX_REGISTRAR(QAX_RegServerReady, ServerReady, QAX_CB_NOTIFY) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegCommandStarted, CommandStarted, QAX_CB_NOTIFY) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegCommandFinished, CommandFinished, QAX_CB_NOTIFY) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegInterpreterStopped, InterpreterStopped, QAX_CB_INTERPRETER_STOPPED) QAX_EXPORT
    QAX_REGISTRAR(QAX_ToutPush, Tout, QAX_CB_TOUT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegDebugSend, DebugSend, QAX_CB_DEBUG_SEND) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegShowBreakpoint, ShowBreakpoint, QAX_CB_BREAKPOINT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegBreakpointMoved, BreakpointMoved, QAX_CB_BREAKPOINT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegJIXNotify, JIXNotify, QAX_CB_JIXNOTIFY) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegCompilerOpenFile, CompilerOpenFile, QAX_CB_TEXT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegShowCompileErr, ShowCompileErr, QAX_CB_SHOW_COMPILE_ERR) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegRuntimeError, RuntimeError, QAX_CB_TEXT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegGetKbrd, GetKbrd, QAX_CB_GET_KBRD) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegReadProgramLine, ReadProgramLine, QAX_CB_READ_LINE) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegReadIOLine, ReadIOLine, QAX_CB_READ_LINE) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegModalMsg, ModalMsg, QAX_CB_MODAL_MSG) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegResetSessionConfirm, ResetSessionConfirm, QAX_CB_CONFIRM) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegResetSessionDone, ResetSessionDone, QAX_CB_NOTIFY) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegOpenFile, OpenFile, QAX_CB_OPEN_FILE) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegDelvar, Delvar, QAX_CB_TEXT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegPathChange, PathChange, QAX_CB_TEXT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegPromptChange, PromptChange, QAX_CB_TEXT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegWorkingDirChange, WorkingDirChange, QAX_CB_TEXT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegExitDone, ExitDone, QAX_CB_INT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegError, Error, QAX_CB_INT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegDeathHint, DeathHint, QAX_CB_INT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegHelpTopic, HelpTopic, QAX_CB_TEXT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegVariablesChanged, VariablesChanged, QAX_CB_NOTIFY) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegGetAppWindow, GetAppWindow, QAX_CB_GET_APP_WINDOW) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegClientDisconnect, ClientDisconnect, QAX_CB_INT) QAX_EXPORT
    QAX_REGISTRAR(QAX_RegProfiler, Profiler, QAX_CB_PROFILER)
}  // extern "C"

// These two have no QAX_EXPORT and are not declared in the public header. ClientPing borrows the
// confirm type because its shape is the same: a key in, an int out.
QAX_REGISTRAR(QAX_RegValueEvent, ValueEvent, QAX_CB_VALUE_EVENT)
QAX_REGISTRAR(QAX_RegClientPing, ClientPing, QAX_CB_CONFIRM)

#undef QAX_REGISTRAR

// ---- Fan-out -------------------------------------------------------------------

namespace {

// Calls the slot of every non-proxy session that has one. The number of
// sessions is read again after each call: a slot may remove sessions.
template <class F, class... A> void fan(F QAX_SLOTS::*slot, A... args) {
  // Runs on the thread that reports the event, one session after the other in creation order, so a
  // slow slot holds up the reporter. The arguments are passed by value, but a buffer behind a
  // pointer is shared by all slots.
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    // A proxy's events come from the engine at the other end of its pipe, not from the interpreter
    // in this process.
    if (s.kind == QAX_SESSION_PROXY) continue;
    if (F f = s.slots.*slot) f(static_cast<int>(s.key), args...);
  }
}

// A breakpoint record with copies of the core's texts (all zero when there
// is no breakpoint there); free_breakpoint_texts releases them.
QAX_BREAKPOINT breakpoint_info(const char *file, int line) {
  // Must start as all zero: QAX_GetBreakpointInfo frees the three text pointers it finds in the
  // record before it fills them.
  QAX_BREAKPOINT bp{};
  QAX_GetBreakpointInfo(file, line, &bp);
  return bp;
}

// The record is cleared after the texts are freed, so a second call on it would free null
// pointers, which does nothing.
void free_breakpoint_texts(QAX_BREAKPOINT &bp) {
  std::free(bp.file);
  std::free(bp.routine);
  std::free(bp.condition);
  bp = QAX_BREAKPOINT{};
}

void host_tout(int flags, char *text, int length) {
  fan(&QAX_SLOTS::Tout, flags, static_cast<const char *>(text), length);
}

// The engine reports file, line, routine; the handler takes routine, line, file. Both texts have
// the same type, so the compiler would not notice a mix-up.
void host_debug_send(const char *file, int line, const char *routine) { QAX_HandleDebugSend(routine, line, file); }

// Tells the sessions that a breakpoint appeared or changed. The state travels in the line2
// parameter of the slot, which this callback type shares with BreakpointMoved.
void host_show_breakpoint(const char *file, int line, int state) {
  // A change made by the client's own UPDATE_BREAKPOINT command is not reported back, since the
  // environment already shows it. A breakpoint set by a typed statement runs under a command of
  // another type and is reported.
  QAX_COMMAND *c = qaxCurrentCommand();
  if (c && c->type == QAX_CT_UPDATE_BREAKPOINT) {
    qaxTrace("ShowBreakpoint: change originated with client so doing nothing.");
    return;
  }
  QAX_BREAKPOINT bp = breakpoint_info(file, line);
  // The slots get a pointer to this local record, and its texts are freed right after; a slot that
  // wants to keep them has to copy.
  fan(&QAX_SLOTS::ShowBreakpoint, file, line, state, &bp);
  free_breakpoint_texts(bp);
}

// The details are looked up at the new line, where the breakpoint now is. For a move from 12 to 14
// the slots get line1 = 12 and line2 = 14 together with the record found at 14.
void host_breakpoint_moved(const char *file, int old_line, int new_line) {
  QAX_BREAKPOINT bp = breakpoint_info(file, new_line);
  fan(&QAX_SLOTS::BreakpointMoved, file, old_line, new_line, &bp);
  free_breakpoint_texts(bp);
}

// Answers the language's jixnotify calls. Two ids are requests of this library itself and lead to
// the prepared routine or method call; others go to the sessions' slots, and the value returned is
// that of the last slot called, or 0 when there is none.
JIX_MEMINT host_jixnotify(const char *id, JIX_VARIABLE *first, JIX_VARIABLE *second) {
  // The depth goes back down however the calls end (the called routines
  // trap their own errors, but the end of a session still unwinds).
  struct Depth {
    // A depth of 1 or more tells the call functions that the interpreter thread is the one
    // calling: qaxCallStep then calls directly and QAX_CallBegin takes no lock.
    Depth() { ++qaxNotifyDepth; }
    ~Depth() { --qaxNotifyDepth; }
  };
  // Routine and method call requests: performed here, never passed on.
  if (id && (std::strcmp(id, "QAX_CALL_ROUTINE") == 0 || std::strcmp(id, "QAX_CALL_METHOD") == 0)) {
    // Raised before the call, so that a notification slot reached from the called routine can
    // start a further call without queueing it.
    Depth depth;
    qaxPerformPendingCall();
    return 1;
  }
  JIX_LONG64 result = 0;
  Depth depth;
  // Not done with fan, because the slots' return value is needed.
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (QAX_CB_JIXNOTIFY f = s.slots.JIXNotify) result = f(static_cast<int>(s.key), id, first, second);
  }
  return static_cast<JIX_MEMINT>(result);
}

void host_compiler_open_file(const char *path) { fan(&QAX_SLOTS::CompilerOpenFile, path); }
void host_runtime_error(const char *text) { fan(&QAX_SLOTS::RuntimeError, text); }
void host_delvar(const char *name) { fan(&QAX_SLOTS::Delvar, name); }
void host_help_topic(const char *topic) { fan(&QAX_SLOTS::HelpTopic, topic); }
void host_working_dir(const char *dir) { fan(&QAX_SLOTS::WorkingDirChange, dir); }

// A string's text, or null when it is empty.
const char *string_text(const JIX_STRING *s) { return s && s->slen > 0 ? s->s : nullptr; }
// Slots see null, not an empty text, for an empty path; the prompt below is handled alike.
void host_path_change(JIX_STRING *path) { fan(&QAX_SLOTS::PathChange, string_text(path)); }
void host_prompt_change(JIX_STRING *prompt) { fan(&QAX_SLOTS::PromptChange, string_text(prompt)); }

// The slots share one zeroed 128-byte buffer, and its first byte is the key returned; 0 means that
// no slot supplied one. The unsigned cast keeps byte 0xE9 at 233 instead of -23.
int host_get_kbrd(int wait, int echo) {
  char keys[128];
  std::memset(keys, 0, sizeof keys);
  fan(&QAX_SLOTS::GetKbrd, wait, echo, static_cast<char *>(keys));
  return static_cast<unsigned char>(keys[0]);
}

void host_modal_msg(const char *title, const char *text, int a, int b) {
  fan(&QAX_SLOTS::ModalMsg, title, text, a, b);
}

// The slots return nothing, so the engine gets 0 in every case.
int host_show_compile_err(const char *file, int line, int column, int flag) {
  fan(&QAX_SLOTS::ShowCompileErr, file, line, column, flag);
  return 0;
}

// The first session that answers 0 stops the reset, and the ones after it are not asked. With no
// slot registered the answer is 1 and the reset goes ahead.
int host_reset_session_dialog() {
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (QAX_CB_CONFIRM f = s.slots.ResetSessionConfirm)
      if (f(static_cast<int>(s.key)) == 0) return 0;
  }
  return 1;
}

// The order matters: the sessions first learn of the reset, then the snapshot is rebuilt in full,
// and last comes a DebugSend, so that a session reading the snapshot in that callback finds the
// new state.
void host_reset_session_done() {
  fan(&QAX_SLOTS::ResetSessionDone);
  qaxSnapshotFullRefresh = 1;
  if (qaxSnapshotRefreshHook) qaxSnapshotRefreshHook(nullptr, 0, nullptr);
  qaxSnapshotFullRefresh = 0;
  qaxFanDebugSend(nullptr, 0, nullptr);
}

// The slots get the completed path from a local buffer, valid during the call. A null or blank
// path reaches them as an empty text, not as null.
void host_open_file(const char *path, int flag) {
  char full[1024];
  qaxNormalizeOpenFilePath(path, full);
  fan(&QAX_SLOTS::OpenFile, static_cast<const char *>(full), flag);
}

void host_exit_done(int status) { fan(&QAX_SLOTS::ExitDone, status); }
void host_death_hint(int status) { fan(&QAX_SLOTS::DeathHint, status); }
void host_variables_changed() { fan(&QAX_SLOTS::VariablesChanged); }

// Each slot gets the window the one before it returned, starting from null, and can pass it on or
// replace it; the last answer wins. A session without a slot leaves the value as it is.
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

// Lets the engine have queued breakpoint changes applied at this point, ahead of their turn in the
// queue. Without a queue there is nothing to apply.
void host_update_breakpoints() {
  if (QAX_QUEUE *q = qaxLocalQueue.load()) QAX_QueueApplyBreakpoints(q);
}

}  // namespace

// Turns what the user typed into a path to open: strips blanks and quotes at both ends, supplies
// ".pro" when the name has no dot, and completes the path. For " 'foo' " the name looked up is foo
// with the default extension .pro. False, with an empty out, when path is null or nothing is left
// after stripping.
bool qaxNormalizeOpenFilePath(const char *path, char out[1024]) {
  // Done before the first return, so that callers which ignore the result, as host_open_file does,
  // still have a terminated text.
  std::memset(out, 0, 1024);
  if (!path) return false;
  auto blank_or_quote = [](char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f' || ch == '\'' ||
           ch == '"';
  };
  while (*path && blank_or_quote(*path)) ++path;
  char name[1024];
  // At most 1023 characters are taken, which leaves room for the terminator in name; a longer path
  // is cut there.
  size_t n = ::strnlen(path, 1023);
  std::memcpy(name, path, n);
  name[n] = '\0';
  while (n > 0 && blank_or_quote(name[n - 1])) name[--n] = '\0';
  if (n == 0) return false;
  const char *ext = std::strchr(name, '.') ? nullptr : ".pro";
  // When the path cannot be completed, the stripped name is passed on as typed. n is at most 1023,
  // so n + 1 bytes with the terminator fit into out.
  if (!JIX_GetFullFilePath(name, out, 1024, ext, 1)) std::memcpy(out, name, n + 1);
  // Holds out to a terminated text whatever the lookup wrote into it.
  out[1023] = '\0';
  return true;
}

void qaxFanToutText(int flags, const char *text, int length) { fan(&QAX_SLOTS::Tout, flags, text, length); }

void qaxFanServerReady() { fan(&QAX_SLOTS::ServerReady); }

// The list is handed from slot to slot: each gets the previous result and returns what the next
// one sees. Null when no slot is registered or the last one returned null.
char **qaxFanProfiler() {
  char **list = nullptr;
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (QAX_CB_PROFILER f = s.slots.Profiler) list = f(static_cast<int>(s.key), list);
  }
  return list;
}

// Serves the slots that take just a key, picked by their byte offset in QAX_SLOTS. The offset must
// be that of a QAX_CB_NOTIFY member: a slot of another type would be called with the wrong
// arguments.
void qaxFanNotify(size_t slot_offset) {
  for (int i = 0; i < g_count; ++i) {
    QAX_SESSION &s = g_sessions[i];
    if (s.kind == QAX_SESSION_PROXY) continue;
    QAX_CB_NOTIFY f;
    // memcpy reads the pointer from its byte position without breaking the aliasing rules.
    std::memcpy(&f, reinterpret_cast<const char *>(&s.slots) + slot_offset, sizeof f);
    if (f) f(static_cast<int>(s.key));
  }
}

// The final 0 fills the callback's fixed last parameter.
void qaxFanInterpreterStopped(const char *routine, const char *file, int line) {
  fan(&QAX_SLOTS::InterpreterStopped, routine, file, line, 0);
}

void qaxFanDebugSend(const char *routine, int line, const char *file) {
  fan(&QAX_SLOTS::DebugSend, routine, line, file);
}

// Says whether any session had a slot for the request, not what the slot returned; the caller
// needs this to know whether line was offered to anyone. With several slots they write to the same
// buffer, so the last one's text stays.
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

// The flag makes repeated calls harmless: each host function is handed to the engine once per
// process. Sessions are not involved, since the host functions walk the table at the time of each
// event.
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

// ---- Routine and method calls ----------------------------------------------------

namespace {

// The call state of the process. The interpreter is parked in the caller's
// group (or is the caller, inside a notification) whenever it is used.
QAX_CALL_ARG *g_call_args = nullptr;  // the list of the last prepared call
// Goes with g_call_args. That list is the caller's own memory, not a copy, so it has to stay alive
// until the last QAX_GetValueByKeyword; the next call that is prepared replaces both.
int g_call_count = 0;
int g_named_count = 0;  // variables named since the last QAX_CallEnd

// The parameters of one call while its statement travels through the queue. The pointers are
// borrowed from the waiting caller; a null name means that no call is pending.
struct PendingCall {
  JIX_HVID object = 0;
  const char *name = nullptr;
  JIX_VARIABLE **result = nullptr;
};
PendingCall g_pending;

constexpr size_t kMaxCallName = 256;  // names of this length and longer call nothing
constexpr int kMaxCallArgs = 256;
constexpr size_t kMaxKeywordBlock = 8192;

// A null variable has the undefined type too but counts as a value, so the flag has to be looked
// at as well.
bool holds_value(const JIX_VARIABLE *v) { return v->type != JIX_TYP_UNDEF || (v->flags & JIX_VAR_NULL); }

// Main-level variables move when others are created (their store grows), so
// the entries of the current list are found again by name before the call
// and after each naming: the generated name, or the caller's variable's own
// name; empty for a variable kept as given.
std::vector<std::string> g_call_names;

// A value taken over from a temporary.
struct Taken {
  // A shallow copy that may carry dynamic data. There is no destructor to free it, so a Taken with
  // a value has to end in store_taken.
  JIX_VARIABLE value{};
  bool has_value = false;
};

// Takes the value of a temporary (none for null) and frees the temporary.
Taken take_over(JIX_VARIABLE *temp) {
  Taken t;
  if (!temp) return t;
  if (holds_value(temp)) {
    t.value.type = temp->type;
    t.value.flags = temp->flags;
    t.value.value = temp->value;
    t.has_value = true;
    // The value is the taken copy's now.
    temp->flags = static_cast<UCHAR>(temp->flags & ~JIX_VAR_DYNAMIC);
    // With the dynamic flag cleared and the type undefined, JIX_Deltmp returns just the temporary
    // itself and leaves alone the string or array that the copy now points to.
    temp->type = JIX_TYP_UNDEF;
  }
  JIX_Deltmp(temp);
  return t;
}

// The next generated name, with its variable made in the interpreter's
// current scope (empty when it could not be made).
std::string new_name() {
  char name[32];
  // The counter goes up even when the variable cannot be made, so QAX_CallEnd covers that number
  // as well. Number 7 gives QAX_NamedVar007; QAX_CallEnd must build the names with the same
  // format.
  std::snprintf(name, sizeof name, "QAX_NamedVar%03d", ++g_named_count);
  return JIX_FindNamedVariable(name, 1) ? std::string(name) : std::string();
}

// The named variable made undefined, then given the taken value; null when
// it does not exist.
JIX_VARIABLE *store_taken(const std::string &name, Taken &t) {
  // Looked up at the moment of use, without creating it, because a pointer from the naming step
  // may be out of date by now.
  JIX_VARIABLE *named = name.empty() ? nullptr : JIX_FindNamedVariable(name.c_str(), 0);
  if (named) JIX_Delvar(named);
  if (t.has_value) {
    JIX_VARIABLE *holder = JIX_Gettmp();
    holder->type = t.value.type;
    // The value goes back into a fresh temporary, so that JIX_VarCopy sees a temporary as its
    // source and consumes it. That is why JIX_Deltmp follows only in the branch without a copy.
    holder->flags = static_cast<UCHAR>(t.value.flags | JIX_VAR_TEMP);
    holder->value = t.value.value;
    // The holder owns the value from here; clearing the mark keeps it from being stored twice.
    t.has_value = false;
    if (named)
      JIX_VarCopy(holder, named);
    else
      JIX_Deltmp(holder);
  }
  return named;
}

// Finds the entries of the current list again by their names.
void refresh_current_list() {
  // An entry with an empty name keeps the pointer it was given. A named variable that no longer
  // exists becomes null, which makes direct_call refuse the call.
  for (int i = 0; i < g_call_count && static_cast<size_t>(i) < g_call_names.size(); ++i)
    if (!g_call_names[static_cast<size_t>(i)].empty())
      g_call_args[i].var = JIX_FindNamedVariable(g_call_names[static_cast<size_t>(i)].c_str(), 0);
}

// Runs the call on the interpreter thread, which is the calling thread.
void direct_call(JIX_HVID object, const char *name, int argc, QAX_CALL_ARG *args, JIX_VARIABLE **result) {
  // Each refusal from here to the start of the call is a plain return, which leaves *result as it
  // was, as the public header promises.
  if (!name || argc < 0 || argc > kMaxCallArgs || (argc > 0 && !args)) return;
  // The scan stops at 256: a name of 255 characters still fits into upper with its terminator, one
  // of 256 is refused.
  const size_t length = ::strnlen(name, kMaxCallName);
  if (length >= kMaxCallName) return;
  // Counts the bytes of the keyword block: a terminator for each argument, its keyword if it has
  // one, and a final zero. Two positional arguments and XSIZE make 1 + 1 + 1 + 6 = 9.
  size_t block_size = 1;
  for (int i = 0; i < argc; ++i) block_size += (args[i].keyword ? std::strlen(args[i].keyword) : 0) + 1;
  if (block_size > kMaxKeywordBlock) return;
  // The variables may have moved since qaxCallPrepare, for example while the carrying statement
  // ran.
  if (args == g_call_args) refresh_current_list();
  for (int i = 0; i < argc; ++i)
    if (!args[i].var) return;  // an argument that could not be named
  char upper[kMaxCallName];
  // Upper case is made in a copy; the caller's text stays unchanged.
  std::memcpy(upper, name, length + 1);
  qaxStrUpcase(upper);

  // Keyword arguments follow the positional ones, in the order of their
  // names; the names the entries are found by move with them.
  int first_keyword = 0;
  while (first_keyword < argc && !args[first_keyword].keyword) ++first_keyword;
  // A permutation is sorted rather than the list, so that the entries and their names can follow
  // the same order. For a, b, ZLOG, COLOR it becomes 0, 1, 3, 2. A positional entry placed after a
  // keyword would sort as an empty keyword.
  std::vector<int> order(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) order[static_cast<size_t>(i)] = i;
  std::sort(order.begin() + first_keyword, order.end(), [&](int a, int b) {
    return std::strcmp(args[a].keyword ? args[a].keyword : "", args[b].keyword ? args[b].keyword : "") < 0;
  });
  {
    std::vector<QAX_CALL_ARG> sorted(static_cast<size_t>(argc));
    std::vector<std::string> names(static_cast<size_t>(argc));
    // The names belong to the list made current by qaxCallPrepare; for another list they must not
    // be touched.
    const bool current = args == g_call_args && g_call_names.size() >= static_cast<size_t>(argc);
    for (int i = 0; i < argc; ++i) {
      sorted[static_cast<size_t>(i)] = args[order[static_cast<size_t>(i)]];
      if (current) names[static_cast<size_t>(i)] = g_call_names[static_cast<size_t>(order[static_cast<size_t>(i)])];
    }
    // The caller's own array is rewritten in the new order. After a call, outputs given by keyword
    // should be found with QAX_GetValueByKeyword, not at the index where they were created.
    std::copy(sorted.begin(), sorted.end(), args);
    if (current) std::copy(names.begin(), names.end(), g_call_names.begin());
  }
  std::vector<JIX_VARIABLE *> argv(static_cast<size_t>(argc));
  std::vector<char> block;
  block.reserve(block_size + 1);
  if (object) block.push_back('\0');  // the object's own entry
  bool named = false;
  // argv and the block run in step: a positional argument has an empty name. For a, b, COLOR, ZLOG
  // the block holds two zeros, COLOR and a zero, ZLOG and a zero, then the closing zero.
  for (int i = 0; i < argc; ++i) {
    argv[static_cast<size_t>(i)] = args[i].var;
    if (const char *k = args[i].keyword) {
      named = true;
      block.insert(block.end(), k, k + std::strlen(k));
    }
    block.push_back('\0');
  }
  block.push_back('\0');
  // Without a single keyword the engine gets null instead of a block of empty names.
  char *keywords = named ? block.data() : nullptr;

  // A result pointer makes this a function call that needs a temporary to return into; without one
  // a procedure is called.
  JIX_VARIABLE *value = result ? JIX_Gettmp() : nullptr;
  int done = 0;
  try {
    if (object)
      done = JIX_ObjCallMethodByStringEx(upper, object, value, argc, argv.data(), keywords, 1);
    else
      done = JIX_CallRoutineByStringEx(upper, value, argc, argv.data(), keywords, 0, 1);
  } catch (const jix::MessageUnwind &) {
    // The end of a session passes through here as an exception; the temporary is given back first,
    // then the exception goes on its way.
    if (value) JIX_Deltmp(value);
    throw;
  }
  if (!value) return;
  // A call that failed or set no value does not touch *result, so the caller can preset it and
  // test it afterwards.
  if (done && holds_value(value)) {
    Taken t = take_over(value);
    const std::string result_name = new_name();
    // Making the result's variable may have moved the others, so the entries are found again;
    // otherwise the caller would read its outputs through old pointers.
    if (args == g_call_args) refresh_current_list();
    if (JIX_VARIABLE *stored = store_taken(result_name, t)) *result = stored;
  } else {
    JIX_Deltmp(value);
  }
}

// Names the temporaries and output-only entries of the list (caller's
// thread; the interpreter is parked) and makes it the current list. Every
// name is made first, then the values are moved in, so that no pointer
// taken during the naming is kept past the growth of the store.
void qaxCallPrepare(int argc, QAX_CALL_ARG *args) {
  // A null list or a negative count is treated as an empty list.
  if (!args || argc < 0) argc = 0;
  g_call_names.assign(static_cast<size_t>(argc), std::string());
  std::vector<Taken> taken(static_cast<size_t>(argc));
  std::vector<bool> generated(static_cast<size_t>(argc), false);
  for (int i = 0; i < argc; ++i) {
    JIX_VARIABLE *v = args[i].var;
    const size_t k = static_cast<size_t>(i);
    // Temporaries and null entries fall through to the naming below; a caller's own variable keeps
    // its identity, so that outputs land in it directly.
    if (v && !(v->flags & JIX_VAR_TEMP)) {
      // The caller's own variable: found again by its name when it is a
      // variable of the current scope.
      const char *own = JIX_VarName(v);
      // The pointer is compared because a variable of another scope can have the same name. Such a
      // variable keeps its empty name and is used through the pointer as given.
      if (own && JIX_FindNamedVariable(own, 0) == v) g_call_names[k] = own;
      continue;
    }
    // For an output-only entry nothing is taken, and its new variable stays undefined until the
    // routine stores into it.
    taken[k] = take_over(v);
    g_call_names[k] = new_name();
    generated[k] = true;
  }
  // Second pass, when no more variables are made. For own variable A, a temporary 5 and an
  // output-only entry, the names are A, QAX_NamedVar001 and QAX_NamedVar002; now A is found again,
  // 5 is moved into 001, and 002 is left undefined.
  for (int i = 0; i < argc; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (generated[k]) {
      args[i].var = store_taken(g_call_names[k], taken[k]);
    } else if (!g_call_names[k].empty()) {
      args[i].var = JIX_FindNamedVariable(g_call_names[k].c_str(), 0);
    }
  }
  g_call_args = args;
  g_call_count = argc;
}

// Chooses how the prepared call reaches the interpreter. Inside a notification this thread is the
// interpreter's, and a synchronous command would wait for the very thread that is waiting, so the
// call is made directly. Elsewhere a statement carries it through the queue.
void qaxCallStep(int key, JIX_HVID object, const char *name, JIX_VARIABLE **result) {
  if (qaxNotifyDepth >= 1) {
    direct_call(object, name, g_call_count, g_call_args, result);
    return;
  }
  // Carried to the interpreter by a statement of the caller's group, which
  // comes back through the JIXNotify callback.
  g_pending = PendingCall{object, name, result};
  const int depth = qaxNotifyDepth;
  char statement[64];
  std::snprintf(statement, sizeof statement, "!null = jixnotify( '%s' )",
                object ? "QAX_CALL_METHOD" : "QAX_CALL_ROUTINE");
  // It has to be synchronous: g_pending holds the caller's pointers, and the caller reads result
  // and its arguments as soon as this returns. Hidden keeps the carrier statement out of the
  // journal and the recall buffer.
  QAX_ExecuteString(key, statement, QAX_CF_UPDATE | QAX_CF_HIDDEN | QAX_CF_SYNC);
  // Cleared here as well, in case the statement was refused or never reached the callback; a later
  // jixnotify must not find pointers whose owner has returned.
  g_pending = PendingCall{};
  qaxNotifyDepth = depth;
}

}  // namespace

void qaxPerformPendingCall() {
  // Copied and cleared before the call, so that each request runs once and a nested request can
  // set its own. A program that passes one of the two ids to jixnotify itself finds no name and
  // does nothing.
  const PendingCall call = g_pending;
  g_pending = PendingCall{};
  if (!call.name || !QAX_SessionFindKind(QAX_SESSION_LOCAL)) return;
  direct_call(call.object, call.name, g_call_count, g_call_args, call.result);
}

// ---- Local operations ------------------------------------------------------------

namespace {

// Zero for both means that the requester was not given, as in localDeltmp; this process and thread
// are then entered. If either is set, both are kept.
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
  // Held from before the put until the result is read, so that the interpreter's side cannot
  // complete the command while this side still uses it.
  c->mutex.lock();
  // A missing queue is treated like a refusal, so both cases share the clean-up below.
  if (!q) {
    c->refused = true;
  } else {
    QAX_QueuePut(q, c);
  }
  if (!c->refused && (c->flags & QAX_CF_SYNC)) QAX_CommandWait(c);
  // Copied while the mutex is held: once it is released, an accepted command belongs to the
  // queue's side and may already be gone.
  const bool refused = c->refused;
  if (!refused) read(c);
  c->mutex.unlock();
  // A refused command was not taken over by the queue, so it is freed here; an accepted one must
  // not be.
  if (refused) QAX_CommandFree(c);
}

void no_result(QAX_COMMAND *) {}

// Returns after completion when flags contain QAX_CF_SYNC, otherwise as soon as the statement is
// queued. A refused statement leaves no trace for the caller.
void localExecuteString(int, const char *statement, uint32_t flags, uint32_t pid, uint32_t tid,
                        QAX_SYNC_LOCK *putLock) {
  run_command(
      flags, pid, tid, putLock, [&](QAX_COMMAND *c) { QAX_CommandInitExecute(c, statement); }, no_result);
}

// Not synchronous: the interpreter may apply the change after this has returned.
void localUpdateBreakpoint(int, uint32_t operation, QAX_BREAKPOINT *bp, uint32_t pid, uint32_t tid) {
  run_command(
      0, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitUpdateBreakpoint(c, operation, bp); }, no_result);
}

// Waits for the lookup; null when the command could not be created or was refused.
JIX_VARIABLE *localGetVar(int, const char *name, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *putLock) {
  JIX_VARIABLE *result = nullptr;
  run_command(
      QAX_CF_SYNC, pid, tid, putLock, [&](QAX_COMMAND *c) { QAX_CommandInitGetVar(c, name); },
      [&](QAX_COMMAND *c) { result = c->w2.var; });
  return result;
}

// Waits, so that after the return the variable has been dealt with on the interpreter's thread and
// the caller's pointer is finished with.
void localDeltmp(int, JIX_VARIABLE *v) {
  run_command(
      QAX_CF_SYNC, 0, 0, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitDeltmp(c, v); }, no_result);
}

// Does not wait; the update flag has CommandStarted and CommandFinished reported, which tells the
// environment when the new value is in place.
void localVarUpdateValue(int, uint32_t reference, const char *value, uint32_t pid, uint32_t tid) {
  run_command(
      QAX_CF_UPDATE, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitVarUpdateValue(c, reference, value); },
      no_result);
}

// Only the latest size matters. If 24 by 80 is still queued when 40 by 120 arrives, the replace
// flag nullifies the older command and the interpreter sets just the second.
void localSetTTYSize(int, uint32_t lines, uint32_t columns, uint32_t pid, uint32_t tid) {
  run_command(
      QAX_CF_REPLACE, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitSetTTYSize(c, lines, columns); },
      no_result);
}

// Vector and count are read together under the command's mutex, so they match. When the command is
// refused the result is null with a count of 0.
char **localGetRecallHistory(int, int *count, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *putLock) {
  char **lines = nullptr;
  int n = 0;
  run_command(
      QAX_CF_SYNC, pid, tid, putLock, [&](QAX_COMMAND *c) { QAX_CommandInitGetRecallHistory(c); },
      [&](QAX_COMMAND *c) {
        lines = c->w1.lines;
        n = c->w2.count;
      });
  if (count) *count = n;
  return lines;
}

void localClearRecallHistory(int, uint32_t pid, uint32_t tid) {
  run_command(
      0, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitClearRecallHistory(c); }, no_result);
}

// Goes to the interpreter directly: a queued request would wait behind the very statement it is
// meant to stop.
int localRequestAbort(int) {
  JIX_BailOut(1);
  return 0;
}

// Queues the opening of an atomic group. It does not go through run_command, which would wait for
// a synchronous command to complete; here the mutex is held just for the put, and waiting is left
// to the statement below.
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
  // A hidden statement without effect, queued after the lock: when it has completed, the
  // interpreter has reached the caller's group.
  if (wait) QAX_ExecuteString(key, "!null = 0", QAX_CF_HIDDEN | QAX_CF_SYNC);
}

void localAtomicUnlock(int, uint32_t pid, uint32_t tid) {
  run_command(
      0, pid, tid, nullptr, [&](QAX_COMMAND *c) { QAX_CommandInitAtomicUnlock(c); }, no_result);
}

// The arguments are named on the caller's thread first and the call is made after; this relies on
// the interpreter being parked by QAX_CallBegin.
void localCallRoutine(int key, const char *routine, int argc, QAX_CALL_ARG *args, JIX_VARIABLE **result) {
  qaxCallPrepare(argc, args);
  qaxCallStep(key, 0, routine, result);
}

void localCallMethod(int key, JIX_HVID object, const char *method, int argc, QAX_CALL_ARG *args,
                     JIX_VARIABLE **result) {
  qaxCallPrepare(argc, args);
  qaxCallStep(key, object, method, result);
}

void localClientAttach(int, uint32_t, uint32_t) {
  // A full snapshot with the next report; the SERVER_READY response comes
  // with the pipe protocol.
  qaxSnapshotFullRefresh = 1;
}

void localStop(int key) { qaxLocalStop(key); }

// Without a queue nothing can be pending, so the answer is 1.
int localIsQueueEmpty(int) {
  QAX_QUEUE *q = qaxLocalQueue.load();
  return q ? QAX_QueueIsEmpty(q) : 1;
}

int localPing(int) { return 1; }

}  // namespace

// clang-format off
const QAX_OPERATIONS qaxLocalOperations = {
    localExecuteString, localUpdateBreakpoint, localGetVar,       localDeltmp,     localVarUpdateValue,
    localSetTTYSize,    localGetRecallHistory, localClearRecallHistory, localRequestAbort, localAtomicLock,
    localAtomicUnlock,  localCallRoutine,      localCallMethod,   localClientAttach, nullptr,
    localStop,          localIsQueueEmpty,     localPing,
};
// clang-format on


// ---- Client exports --------------------------------------------------------------

namespace {

// Null for an unknown key and for a session whose creator has not set its operations. The exports
// test the single entry too, since a table may leave operations out.
const QAX_OPERATIONS *ops_of(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  return s ? s->ops : nullptr;
}

}  // namespace

extern "C" {

// The exports stamp the command with the calling process and thread, by which the queue can tell
// whose atomic group it belongs to, and pass no put lock.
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

// The count is set to 0 for an unknown key as well, so that a caller looping over the lines does
// not read an unset number.
QAX_EXPORT char **QAX_GetRecallHistory(int key, int *count) {
  const QAX_OPERATIONS *o = ops_of(key);
  if (!o || !o->getRecallHistory) {
    if (count) *count = 0;
    return nullptr;
  }
  return o->getRecallHistory(key, count, qaxProcessId(), qaxThreadId(), nullptr);
}

// The 0 for an unknown key is the same value a local session returns, so the result does not show
// whether an abort was sent.
QAX_EXPORT int QAX_RequestAbort(int key) {
  const QAX_OPERATIONS *o = ops_of(key);
  return o && o->requestAbort ? o->requestAbort(key) : 0;
}

QAX_EXPORT void QAX_AtomicLock(int key, uint32_t wait) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->atomicLock)
    o->atomicLock(key, wait, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT void QAX_AtomicUnlock(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->atomicUnlock)
    o->atomicUnlock(key, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT void QAX_CallRoutine(int key, const char *routine, int argc, QAX_CALL_ARG *args, JIX_VARIABLE **result) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->callRoutine) o->callRoutine(key, routine, argc, args, result);
}

QAX_EXPORT void QAX_CallMethod(int key, JIX_HVID object, const char *method, int argc, QAX_CALL_ARG *args,
                               JIX_VARIABLE **result) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->callMethod)
    o->callMethod(key, object, method, argc, args, result);
}

// Does nothing for LOCAL and SERVER sessions: their table has null for this operation.
QAX_EXPORT void QAX_DetachRemoteClient(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->detachRemoteClient)
    o->detachRemoteClient(key, qaxProcessId(), qaxThreadId());
}

QAX_EXPORT void QAX_Stop(int key) {
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->stop) o->stop(key);
}

// An unknown key reads as empty, so a loop waiting for the queue to drain ends when the session is
// gone.
QAX_EXPORT int QAX_IsQueueEmpty(int key) {
  const QAX_OPERATIONS *o = ops_of(key);
  return o && o->isQueueEmpty ? o->isQueueEmpty(key) : 1;
}

// The key of the oldest session still in the table, or -1 when there is none; it changes when that
// session is removed.
QAX_EXPORT int QAX_GetClientID(void) { return g_count > 0 ? static_cast<int>(g_sessions[0].key) : -1; }

// Overwrites the notification depth. A nonzero value makes the call functions treat the calling
// thread as the interpreter's: no group is opened and calls run directly.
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
  if (const QAX_OPERATIONS *o = ops_of(key); o && o->clientAttach)
    o->clientAttach(key, qaxProcessId(), qaxThreadId());
}

// 0 for an unknown key, so a session that has gone looks the same as one that does not answer.
int QAX_Ping(int key) {
  const QAX_OPERATIONS *o = ops_of(key);
  return o && o->ping ? o->ping(key) : 0;
}

// ---- Call exports ------------------------------------------------------------------

extern "C" {

// Waits for the lock, because the steps that follow create and move variables from the caller's
// thread, and that requires the interpreter to be parked. Inside a notification it already stands
// still, and the depth is returned instead.
QAX_EXPORT int QAX_CallBegin(int key) {
  if (qaxNotifyDepth != 0) return qaxNotifyDepth;
  QAX_AtomicLock(key, 1);
  return 0;
}

// Stores both pointers as they are; the keyword text has to live as long as the list is used. A
// null arg is handed back untouched.
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArg(QAX_CALL_ARG *arg, const char *keyword, JIX_VARIABLE *var) {
  if (arg) {
    arg->keyword = keyword;
    arg->var = var;
  }
  return arg;
}

// arg is tested before the temporary is made, since without an entry to hold it nobody would give
// it back. The same goes for the variants below.
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgInt(QAX_CALL_ARG *arg, const char *keyword, int16_t value) {
  return arg ? QAX_CreateArg(arg, keyword, JIX_GettmpInt(value)) : arg;
}

QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgLong(QAX_CALL_ARG *arg, const char *keyword, int32_t value) {
  return arg ? QAX_CreateArg(arg, keyword, JIX_GettmpLong(value)) : arg;
}

QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgFloat(QAX_CALL_ARG *arg, const char *keyword, float value) {
  return arg ? QAX_CreateArg(arg, keyword, JIX_GettmpFloat(value)) : arg;
}

QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgDouble(QAX_CALL_ARG *arg, const char *keyword, double value) {
  return arg ? QAX_CreateArg(arg, keyword, JIX_GettmpDouble(value)) : arg;
}

// A null text becomes an empty string, so the entry is an input and not an output-only argument.
QAX_EXPORT QAX_CALL_ARG *QAX_CreateArgString(QAX_CALL_ARG *arg, const char *keyword, const char *text) {
  return arg ? QAX_CreateArg(arg, keyword, JIX_StrToSTRING(text ? text : "")) : arg;
}

// The given name may be an abbreviation: XS finds XSIZE. After a call the keywords are sorted, so
// with XRANGE and XSIZE in the list, X finds XRANGE. An empty name finds the first keyword
// argument.
QAX_EXPORT JIX_VARIABLE *QAX_GetValueByKeyword(const char *name) {
  if (!name || !g_call_args) return nullptr;
  const size_t length = std::strlen(name);
  for (int i = 0; i < g_call_count; ++i) {
    const char *k = g_call_args[i].keyword;
    if (k && ::strncasecmp(k, name, length) == 0) return g_call_args[i].var;
  }
  return nullptr;
}

QAX_EXPORT int QAX_CallEnd(int key) {
  const int depth = qaxNotifyDepth;
  // Inside a notification the statements are queued without waiting, because the interpreter
  // cannot run them before this thread returns to it.
  const uint32_t flags = depth != 0 ? QAX_CF_HIDDEN : QAX_CF_HIDDEN | QAX_CF_SYNC;
  for (int i = 1; i <= g_named_count; ++i) {
    char statement[64];
    std::snprintf(statement, sizeof statement, "delvar, QAX_NamedVar%03d", i);
    QAX_ExecuteString(key, statement, flags);
  }
  // The next call starts again at QAX_NamedVar001. Pointers to the deleted variables, a function's
  // result among them, are of no use after this, so values have to be copied before QAX_CallEnd.
  g_named_count = 0;
  if (depth != 0) return depth;
  // Last, so that the deletions still run inside the group.
  QAX_AtomicUnlock(key);
  return 0;
}

}  // extern "C"

// ---- Preferences and breakpoints ----------------------------------------------------

namespace {

// Sizes the name table and the result table; change it together with the list.
constexpr int kPrefCount = 29;
// JIX_PATH has to stay first: entry 0 is the one with the large buffer.
constexpr const char *kPrefNames[kPrefCount] = {"JIX_PATH",
                                                "JIX_CPU_TPOOL_MAX_ELTS",
                                                "JIX_CPU_TPOOL_MIN_ELTS",
                                                "JIX_CPU_TPOOL_NTHREADS",
                                                "JIX_CPU_VECTOR_ENABLE",
                                                "JIX_DATAFILE_USER_COMMENTS",
                                                "JIX_DEVICE",
                                                "JIX_DLM_PATH",
                                                "JIX_EXCEPT",
                                                "JIX_GR_TILECACHESIZE",
                                                "JIX_GR_TTCACHESIZE",
                                                "JIX_HELP_PATH",
                                                "JIX_MAKE_DLL_COMPILE_DIRECTORY",
                                                "JIX_MSG_PREFIX",
                                                "JIX_PATH_CACHE_DISABLE",
                                                "JIX_PROMPT",
                                                "JIX_QUIET",
                                                "JIX_RBUF_PERSIST",
                                                "JIX_RBUF_SIZE",
                                                "JIX_START_DIR",
                                                "JIX_STARTUP",
                                                "JIX_TMPDIR",
                                                "JIX_GR_WIN_HEIGHT",
                                                "JIX_GR_WIN_LAYOUT",
                                                "JIX_GR_WIN_ONTOP",
                                                "JIX_GR_WIN_QSCREEN",
                                                "JIX_GR_WIN_RENDERER",
                                                "JIX_GR_WIN_RETAIN",
                                                "JIX_GR_WIN_WIDTH"};
constexpr size_t kFirstPrefSize = 20480;  // JIX_PATH may be long
constexpr size_t kPrefSize = 1024;
// Made in the session by each read, overwritten by the next and deleted at the end.
constexpr const char *kPrefVariable = "JIXDT_TempPrefValue";

// One mutex serialises the reads and writes of preferences. Each calling
// thread has a result table of its own, kept until its next call, so that a
// reader copying its table is never overwritten by another thread's call.
std::mutex g_pref_mutex;
// 20480 + 28 * 1024 = 49152 bytes of text and 29 pointers into it. Its size is why each thread
// holds it on the heap, and makes it at the first read.
struct PrefTable {
  char first[kFirstPrefSize];
  char rest[kPrefCount - 1][kPrefSize];
  char *entries[kPrefCount];
};
thread_local std::unique_ptr<PrefTable> t_pref_table;
// Shared by all threads and used under g_pref_mutex.
char g_pref_set_statement[10240];

// The text between single quotes of a statement, with its quotes doubled.
std::string quoted(const char *text) {
  // The text it's becomes it''s, which the language reads back as one quote inside the string.
  std::string out;
  for (const char *p = text; *p; ++p) {
    out += *p;
    if (*p == '\'') out += '\'';
  }
  return out;
}

}  // namespace

extern "C" {

QAX_EXPORT char **QAX_GetJIXPreferences(int key, int *count) {
  std::lock_guard<std::mutex> guard(g_pref_mutex);
  if (!t_pref_table) t_pref_table = std::make_unique<PrefTable>();
  PrefTable &table = *t_pref_table;
  // Ends the life of the texts from this thread's previous call, and leaves each entry empty until
  // it is read. The pointers are wiped too and set again below.
  std::memset(&table, 0, sizeof table);
  table.entries[0] = table.first;
  for (int i = 1; i < kPrefCount; ++i) table.entries[i] = table.rest[i - 1];
  const QAX_SESSION *session = QAX_SessionFind(key);
  const bool proxy = session && session->kind == QAX_SESSION_PROXY;
  // One group: no other requester's statement runs between a read and the
  // statement that made its value.
  QAX_AtomicLock(key, 0);
  for (int i = 0; i < kPrefCount; ++i) {
    const char *name = kPrefNames[i];
    char statement[256];
    // For JIX_QUIET: JIXDT_TempPrefValue = strtrim(pref_get('JIX_QUIET'),1). It is queued without
    // waiting; the QAX_GetVar behind it does the waiting.
    std::snprintf(statement, sizeof statement, "%s = strtrim(pref_get('%s'),1)", kPrefVariable, name);
    QAX_ExecuteString(key, statement, QAX_CF_HIDDEN);
    JIX_VARIABLE *v = QAX_GetVar(key, kPrefVariable);
    if (!v) {
      qaxTrace("Error fetching JIX pref: %s\n", name);
      // The entry stays an empty text and the others are still read.
      continue;
    }
    if (v->type != JIX_TYP_STRING || (v->flags & JIX_VAR_ARRAY)) {
      qaxTrace("JIX pref var is not a string: %s\n", name);
    } else {
      // A preference with an empty value gives its name and a blank, which sets it apart from the
      // wholly empty text of one that could not be read.
      const char *text = v->value.str.slen > 0 && v->value.str.s ? v->value.str.s : "";
      std::snprintf(table.entries[i], i == 0 ? kFirstPrefSize : kPrefSize, "%s %s", name, text);
    }
    // A temporary is given back, and so is a proxy's copy from the pipe
    // (freed here, whatever its flags say); the engine's own variable stays.
    if ((v->flags & JIX_VAR_TEMP) || proxy) QAX_Deltmp(key, v);
  }
  char statement[256];
  std::snprintf(statement, sizeof statement, "DELVAR, %s", kPrefVariable);
  QAX_ExecuteString(key, statement, QAX_CF_HIDDEN);
  QAX_AtomicUnlock(key);
  // The count is 29 even when entries are empty, as they all are for an unknown key.
  if (count) *count = kPrefCount;
  return table.entries;
}

// Sends one pref_set statement for each usable text and does not wait, so a failing statement is
// not reported to the caller here.
QAX_EXPORT void QAX_SetJIXPreferences(int key, int count, char **texts) {
  if (!texts || count < 1) {
    qaxTrace("Invalid params for SetJIXPreferences");
    return;
  }
  std::lock_guard<std::mutex> guard(g_pref_mutex);
  for (int i = 0; i < count; ++i) {
    char *text = texts[i];
    if (!text || !*text) continue;
    // Only the first blank separates: JIX_PROMPT my prompt sets the value to "my prompt". A text
    // without a blank is skipped and stays unmodified.
    char *blank = std::strchr(text, ' ');
    if (!blank) continue;
    *blank = '\0';
    const std::string name = quoted(text), value = quoted(blank + 1);
    std::memset(g_pref_set_statement, 0, sizeof g_pref_set_statement);
    // For JIX_PROMPT it's the statement is: pref_set, 'JIX_PROMPT', 'it''s', /commit.
    std::snprintf(g_pref_set_statement, sizeof g_pref_set_statement, "pref_set, '%s', '%s', /commit", name.c_str(),
                  value.c_str());
    QAX_ExecuteString(key, g_pref_set_statement, QAX_CF_HIDDEN);
  }
}

// Copies the engine's record into the caller's. With a null file no lookup is made and the record
// comes out as for a line without a breakpoint.
QAX_EXPORT void QAX_GetBreakpointInfo(const char *file, int line, QAX_BREAKPOINT *bp) {
  JIX_DEBUG_BREAKPOINT_INFO info{};
  if (file) JIX_DebugGetBreakpointInfo(file, line, &info);
  if (!bp) return;
  // The pointers are freed as found, so a record that was not zeroed or filled here before must
  // not be passed in.
  std::free(bp->file);
  std::free(bp->routine);
  std::free(bp->condition);
  *bp = QAX_BREAKPOINT{};
  // The texts are duplicated, so the record stays valid when the engine changes or removes the
  // breakpoint.
  bp->file = qaxStrDup(info.file);
  bp->line = info.line;
  bp->routine = qaxStrDup(info.routine);
  bp->condition = qaxStrDup(info.condition);
  bp->once = info.once;
  bp->enabled = info.enabled;
  bp->on_recompile = info.wait_for_recompile;
  bp->resolved = info.placed;
  bp->after = info.after;
}

}  // extern "C"
