// Internal records and services of the development-environment link, shared
// by the library's source files (and reached by its unit tests).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jix_qax.h"

// ---- Events ------------------------------------------------------------------

// A manual-reset event: a mutex, a condition variable and a flag. With a
// descriptor the event keeps an eventfd in step (readable while set), so that
// a poll can wait on it together with other descriptors.
struct qax_event {
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
  int fd = -1;

  explicit qax_event(bool with_fd);
  ~qax_event();
  qax_event(const qax_event &) = delete;
  qax_event &operator=(const qax_event &) = delete;
  void signal();
  void reset();
  void wait();  // until set; leaves it set
};

// ---- Commands ----------------------------------------------------------------

using QAX_COMMAND_HOOK = void (*)(QAX_COMMAND *);

struct qax_command {
  uint32_t type = QAX_CT_NONE;
  uint32_t flags = 0;
  // First and second word, by type.
  union {
    char *text;
    uint32_t op;
    JIX_VARIABLE *var;
    uint32_t size[2];
    char **lines;
    QAX_COMMAND *lock;  // atomic lock: back link; atomic unlock: the lock it closes
    uint64_t raw;
  } w1{};
  union {
    QAX_BREAKPOINT *bp;
    JIX_VARIABLE *var;
    int count;
    int depth;
    char *text;
    uint64_t raw;
  } w2{};
  std::mutex mutex;              // held by the requester from before the put
  QAX_SYNC_LOCK sync = nullptr;  // with QAX_CF_SYNC
  QAX_SYNC_LOCK *queuePutLock = nullptr;
  uint32_t originPid = 0;
  uint32_t originTid = 0;
  QAX_COMMAND_HOOK execute = nullptr;
  QAX_COMMAND_HOOK free_hook = nullptr;
  QAX_COMMAND_HOOK trace = nullptr;
  QAX_COMMAND *next = nullptr;
  bool refused = false;  // the queue refused it: its requester frees it
  // An atomic lock the interpreter has taken from the head of the queue and
  // waits on (it stays queued): QAX_LOCK_HELD. A queue emptied meanwhile
  // marks it QAX_LOCK_DROPPED, and the interpreter frees it once woken.
  std::atomic<int> hold{0};
};

#define QAX_LOCK_HELD 1
#define QAX_LOCK_DROPPED 2

QAX_COMMAND *QAX_CommandCreate(uint32_t flags);
void QAX_CommandInitExecute(QAX_COMMAND *c, const char *statement);
void QAX_CommandInitUpdateBreakpoint(QAX_COMMAND *c, uint32_t operation, const QAX_BREAKPOINT *bp);
void QAX_CommandInitGetVar(QAX_COMMAND *c, const char *name);
void QAX_CommandInitDeltmp(QAX_COMMAND *c, JIX_VARIABLE *v);
void QAX_CommandInitSetTTYSize(QAX_COMMAND *c, uint32_t lines, uint32_t columns);
void QAX_CommandInitGetRecallHistory(QAX_COMMAND *c);
void QAX_CommandInitClearRecallHistory(QAX_COMMAND *c);
void QAX_CommandInitVarUpdateValue(QAX_COMMAND *c, uint32_t reference, const char *value);
void QAX_CommandInitAtomicLock(QAX_COMMAND *c);
void QAX_CommandInitAtomicUnlock(QAX_COMMAND *c);
void QAX_CommandNullify(QAX_COMMAND *c);
int QAX_CommandWait(QAX_COMMAND *c);
void QAXCommandIsSynchronous(QAX_COMMAND *c);
void QAX_CommandFree(QAX_COMMAND *c);
void QAX_CommandTrace(QAX_COMMAND *c);
// The command whose statement the interpreter runs (or whose hook runs).
QAX_COMMAND *qaxCurrentCommand();
void qaxSetCurrentCommand(QAX_COMMAND *c);

// Detached copies of variables for another process.
JIX_VARIABLE *qaxVarCopy(const JIX_VARIABLE *v);
void qaxVarFree(JIX_VARIABLE *copy);
// Hook of the variable-information update (the snapshot's store of a value).
extern void (*qaxVarUpdateValueHook)(uint32_t reference, const char *value);

// ---- Queue ---------------------------------------------------------------------

#define QAX_QUEUE_PUT_OPEN 0x1
#define QAX_QUEUE_TAKE_OPEN 0x2

struct qax_queue {
  uint32_t state = QAX_QUEUE_PUT_OPEN | QAX_QUEUE_TAKE_OPEN;
  QAX_COMMAND *head = nullptr;
  QAX_COMMAND *tail = nullptr;
  std::recursive_mutex mutex;
  qax_event notEmpty{true};
};

QAX_QUEUE *QAX_QueueCreate();
void QAX_QueuePut(QAX_QUEUE *q, QAX_COMMAND *c);
QAX_COMMAND *QAX_QueueTake(QAX_QUEUE *q);
int QAX_QueueIsEmpty(QAX_QUEUE *q);
void QAX_QueueEmpty(QAX_QUEUE *q);
void QAX_QueueClose(QAX_QUEUE *q);
void QAX_QueueDestroy(QAX_QUEUE *q);
void QAX_QueueApplyBreakpoints(QAX_QUEUE *q);
int QAX_QueueLock(QAX_QUEUE *q);
void QAX_QueueUnlock(QAX_QUEUE *q);

// ---- Process state -------------------------------------------------------------

extern int qaxDebug;  // QAX_DEBUG bits
extern std::atomic<QAX_QUEUE *> qaxLocalQueue;
extern int qaxNotifyDepth;  // JIXNotify nesting
void qaxInitOnce();

// ---- Sync locks, reports, threads ---------------------------------------------

void QAX_SyncLockInit(QAX_SYNC_LOCK *lock, const char *format, ...);
void QAX_SyncLockDestroy(QAX_SYNC_LOCK *lock, const char *format, ...);
int QAX_SyncLockWait(QAX_SYNC_LOCK *lock);
int QAX_SyncLockWaitMsg(QAX_SYNC_LOCK *lock, const char *format, ...);
void QAX_SyncLockSignal(QAX_SYNC_LOCK *lock, const char *format, ...);
int QAX_SyncLockInitPlain(QAX_SYNC_LOCK *lock);
int QAX_SyncLockDestroyPlain(QAX_SYNC_LOCK *lock);
int QAX_SyncLockSignalPlain(QAX_SYNC_LOCK *lock);

void qaxTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void qaxPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void qaxErrorBox(const char *caption, const char *text);
void QAX_ReportLastError(const char *caption, const char *text);
void QAX_IssueAsynchronousCallback(void (*function)());
int qaxRunOnThread(void (*function)(int key, void *user), int key, void *user);
char *qaxStrDup(const char *text);
void qaxStrUpcase(char *text);
void qaxFreeIf(void *p);
int qaxModuleDirectory(char *buffer, int size);
int qaxHandleUsable(int fd);
uint32_t qaxProcessId();
uint32_t qaxThreadId();

// ---- Sessions ------------------------------------------------------------------

struct QAX_OPERATIONS {
  void (*executeString)(int key, const char *statement, uint32_t flags, uint32_t pid, uint32_t tid,
                        QAX_SYNC_LOCK *putLock);
  void (*updateBreakpoint)(int key, uint32_t operation, QAX_BREAKPOINT *bp, uint32_t pid, uint32_t tid);
  JIX_VARIABLE *(*getVar)(int key, const char *name, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *putLock);
  void (*deltmp)(int key, JIX_VARIABLE *v);
  void (*varUpdateValue)(int key, uint32_t reference, const char *value, uint32_t pid, uint32_t tid);
  void (*setTTYSize)(int key, uint32_t lines, uint32_t columns, uint32_t pid, uint32_t tid);
  char **(*getRecallHistory)(int key, int *count, uint32_t pid, uint32_t tid, QAX_SYNC_LOCK *putLock);
  void (*clearRecallHistory)(int key, uint32_t pid, uint32_t tid);
  int (*requestAbort)(int key);
  void (*atomicLock)(int key, uint32_t wait, uint32_t pid, uint32_t tid);
  void (*atomicUnlock)(int key, uint32_t pid, uint32_t tid);
  void (*callRoutine)(int key, const char *routine, int argc, QAX_CALL_ARG *args, JIX_VARIABLE **result);
  void (*callMethod)(int key, JIX_HVID object, const char *method, int argc, QAX_CALL_ARG *args,
                     JIX_VARIABLE **result);
  void (*clientAttach)(int key, uint32_t pid, uint32_t tid);
  void (*detachRemoteClient)(int key, uint32_t pid, uint32_t tid);
  void (*stop)(int key);
  int (*isQueueEmpty)(int key);
  int (*ping)(int key);
};

extern const QAX_OPERATIONS qaxLocalOperations;
extern const QAX_OPERATIONS qaxProxyOperations;

struct QAX_SLOTS {
  QAX_CB_NOTIFY ServerReady;
  QAX_CB_NOTIFY CommandStarted;
  QAX_CB_NOTIFY CommandFinished;
  QAX_CB_INTERPRETER_STOPPED InterpreterStopped;
  QAX_CB_TOUT Tout;
  QAX_CB_DEBUG_SEND DebugSend;
  QAX_CB_BREAKPOINT ShowBreakpoint;
  QAX_CB_BREAKPOINT BreakpointMoved;
  QAX_CB_JIXNOTIFY JIXNotify;
  QAX_CB_TEXT CompilerOpenFile;
  QAX_CB_SHOW_COMPILE_ERR ShowCompileErr;
  QAX_CB_TEXT RuntimeError;
  QAX_CB_GET_KBRD GetKbrd;
  QAX_CB_READ_LINE ReadProgramLine;
  QAX_CB_READ_LINE ReadIOLine;
  QAX_CB_MODAL_MSG ModalMsg;
  QAX_CB_CONFIRM ResetSessionConfirm;
  QAX_CB_NOTIFY ResetSessionDone;
  QAX_CB_OPEN_FILE OpenFile;
  QAX_CB_TEXT Delvar;
  QAX_CB_TEXT PathChange;
  QAX_CB_TEXT PromptChange;
  QAX_CB_TEXT WorkingDirChange;
  QAX_CB_INT ExitDone;
  QAX_CB_INT Error;
  QAX_CB_INT DeathHint;
  QAX_CB_TEXT HelpTopic;
  QAX_CB_NOTIFY VariablesChanged;
  QAX_CB_VALUE_EVENT ValueEvent;
  QAX_CB_GET_APP_WINDOW GetAppWindow;
  QAX_CB_INT ClientDisconnect;
  QAX_CB_PROFILER Profiler;
  QAX_CB_CONFIRM ClientPing;
};
static_assert(sizeof(QAX_SLOTS) == 33 * sizeof(void *), "33 callback slots");

struct QAX_SESSION {
  uint32_t key = 0;
  int kind = 0;
  int argc = 0;
  char **argv = nullptr;  // argc heap strings (malloc), the vector too
  int cmdRead = -1;
  int cmdWrite = -1;
  int rspRead = -1;
  int rspWrite = -1;
  std::unique_ptr<std::mutex> cmdWriteMutex;
  std::unique_ptr<std::mutex> rspWriteMutex;
  int input = -1;
  int output = -1;
  const QAX_OPERATIONS *ops = nullptr;
  QAX_SLOTS slots{};
  QAX_DEBUG_SNAPSHOT *snapshot = nullptr;  // a proxy's copy
  QAX_SYNC_LOCK readerLock = nullptr;
  uint32_t peerWatcher = 0;
  std::atomic<uint32_t> peerWatchActive{0};

  QAX_SESSION() = default;
  QAX_SESSION(QAX_SESSION &&other) noexcept;
  QAX_SESSION &operator=(QAX_SESSION &&other) noexcept;
};

QAX_SESSION *QAX_SessionFind(int key);
QAX_SESSION *QAX_SessionFindKind(int kind);
int QAX_SessionIsLocal(int key);
int QAX_SessionCount();
QAX_SESSION *QAX_SessionAt(int index);
// A new entry with the next key; null when the table is full.
QAX_SESSION *QAX_SessionNew(int kind);
void QAX_SessionClearCallbacks(QAX_SESSION *s);
void QAX_SessionInitServerSlots(QAX_SESSION *s);
void QAX_SessionRemove(int key);
uint32_t QAX_SessionGetPeerWatchActive(int key);
void QAX_SessionSetPeerWatchActive(int key, uint32_t value);
void QAX_RegisterHostCallbacks();
void QAX_RegValueEvent(int key, QAX_CB_VALUE_EVENT cb);
void QAX_RegClientPing(int key, QAX_CB_CONFIRM cb);

int QAX_CreateProxySession(QAX_CB_INIT init, int readFd, int writeFd, int attach);
// The response reader of a proxy session; returns when the link ends, after
// every request still waiting has been woken with the empty result.
void qaxProxyReader(int key);
// The snapshot copy of a proxy session (made on first use).
QAX_DEBUG_SNAPSHOT *qaxProxySnapshot(int key);
// The command reader of a server session; returns when the link ends, after
// every engine question still waiting has been woken.
void qaxServerReader(int key);
// The slots of a server session: senders of responses and questions.
void qaxServerSlots(QAX_SLOTS *slots);
// Frees a variable that a pipe reader made.
void qaxFreePipeVariable(JIX_VARIABLE *v);
// pairs: {read, write}. Own pipes: both pipes made here and their four ends
// written back (command pipe into first, response pipe into second).
int QAX_CreateServerSession(int first[2], int second[2], int ownPipes);

// Unexported dispatchers.
void QAX_ClearRecallHistory(int key);
void QAX_ClientAttach(int key);
int QAX_Ping(int key);

// Fan-outs used outside the registry.
void qaxFanToutText(int flags, const char *text, int length);
void qaxFanNotify(size_t slot_offset);
void qaxFanServerReady();
char **qaxFanProfiler();
void qaxFanInterpreterStopped(const char *routine, const char *file, int line);
void qaxFanDebugSend(const char *routine, int line, const char *file);
int qaxFanReadLine(bool program, const char *prompt, char *line, int size);
// The pending routine or method call of a JIXNotify call request, run on
// the interpreter thread inside the notification.
void qaxPerformPendingCall();
// OpenFile normalisation into a 1024-byte buffer; false when nothing is left.
bool qaxNormalizeOpenFilePath(const char *path, char out[1024]);

// ---- Engine loop ---------------------------------------------------------------

void qaxRunLocal(QAX_SESSION *s);
bool QAX_FireCommandStarted(char *buffer, int size, int returnOnInput);
void QAX_HandleDebugSend(const char *routine, int line, const char *file);
int qaxRlineHook(int first, int second);
// The snapshot refresh of a report (frames, then system variables).
extern void (*qaxSnapshotRefreshHook)(const char *routine, int line, const char *file);
extern int qaxSnapshotFullRefresh;
// The wake descriptor of the GUI layer (-1 when it offers none).
extern int (*qaxGuiWakeFd)();
// Set when the engine's run loop has returned.
void qaxRunLoopDone();
bool qaxWaitRunLoopDone(int milliseconds);

// ---- Start and stop -------------------------------------------------------------

void qaxLocalStop(int key);
extern std::atomic<int> qaxStopped;
// The engine executable beside this library.
std::string qaxEnginePath();
// The argv vector of the engine: the remaining arguments, then the four words.
std::vector<std::string> qaxEngineArgv(int argc, char **argv, int readFd, int writeFd);
