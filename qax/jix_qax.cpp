// Session start and engine launch; sync locks, tracing, error reports and the
// small thread, string and handle helpers of the library.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "jix_qax_int.hpp"

extern char **environ;

// ---- Events ------------------------------------------------------------------

qax_event::qax_event(bool with_fd) {
  if (with_fd) fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

qax_event::~qax_event() {
  if (fd >= 0) ::close(fd);
}

void qax_event::signal() {
  std::lock_guard<std::mutex> g(m);
  if (!set && fd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
  }
  set = true;
  cv.notify_all();
}

void qax_event::reset() {
  std::lock_guard<std::mutex> g(m);
  if (set && fd >= 0) {
    uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
  }
  set = false;
}

void qax_event::wait() {
  std::unique_lock<std::mutex> g(m);
  cv.wait(g, [this] { return set; });
}

// ---- Process state -------------------------------------------------------------

int qaxDebug = 0;
std::atomic<QAX_QUEUE *> qaxLocalQueue{nullptr};
int qaxNotifyDepth = 0;
std::atomic<int> qaxStopped{0};

namespace {

int g_initialized = 0;

std::mutex g_done_mutex;
std::condition_variable g_done_cv;
bool g_run_loop_done = false;

// Queues replaced by a later LOCAL session (one queue per process is
// supported; they are kept until the process ends).
std::vector<QAX_QUEUE *> g_replaced_queues;

void destroy_local_queue() {
  if (QAX_QUEUE *q = qaxLocalQueue.exchange(nullptr)) QAX_QueueDestroy(q);
  for (QAX_QUEUE *q : g_replaced_queues) QAX_QueueDestroy(q);
  g_replaced_queues.clear();
}

// Formats into a 1024-byte buffer.
std::string vformat(const char *format, va_list args) {
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

}  // namespace

void qaxInitOnce() {
  if (g_initialized) return;
  g_initialized = 1;
  const char *bits = std::getenv("QAX_DEBUG");
  qaxDebug = bits ? std::atoi(bits) : 0;
  std::atexit(destroy_local_queue);
  qaxNotifyDepth = 0;
}

void qaxRunLoopDone() {
  std::lock_guard<std::mutex> g(g_done_mutex);
  g_run_loop_done = true;
  g_done_cv.notify_all();
}

bool qaxWaitRunLoopDone(int milliseconds) {
  std::unique_lock<std::mutex> g(g_done_mutex);
  return g_done_cv.wait_for(g, std::chrono::milliseconds(milliseconds), [] { return g_run_loop_done; });
}

// ---- Reports --------------------------------------------------------------------

void qaxTrace(const char *format, ...) {
  if (!(qaxDebug & 0x1)) return;
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  qaxFanToutText(0, text.c_str(), static_cast<int>(text.size()));
}

void qaxPrint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  qaxFanToutText(0, text.c_str(), static_cast<int>(text.size()));
}

void qaxErrorBox(const char *caption, const char *text) {
  // The library links no toolkit: a box is one line on standard error.
  if (qaxDebug & 0x2) std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

void QAX_ReportLastError(const char *caption, const char *text) {
  if (!(qaxDebug & 0x2)) return;
  const char *system = std::strerror(errno);
  char buffer[1024];
  if (text)
    std::snprintf(buffer, sizeof buffer, "%s\n\n%s", text, system);
  else
    std::snprintf(buffer, sizeof buffer, "%s", system);
  qaxErrorBox(caption, buffer);
}

// ---- Sync locks ---------------------------------------------------------------

namespace {

// The caller's own words on a failed lock operation, when it gave a format.
void lock_failure_box(const char *caption, const char *format, va_list args) {
  if (format) qaxErrorBox(caption, vformat(format, args).c_str());
}

// An operation on a lock that is not there fails as the system call it
// stands for would, with the same report.
bool lock_missing(const QAX_SYNC_LOCK *lock, const char *caption, const char *call) {
  if (lock && *lock) return false;
  QAX_ReportLastError(caption, call);
  return true;
}

}  // namespace

int QAX_SyncLockInitPlain(QAX_SYNC_LOCK *lock) {
  if (!lock) return 0;
  *lock = std::make_unique<qax_event>(false).release();
  return 1;
}

void QAX_SyncLockInit(QAX_SYNC_LOCK *lock, const char *format, ...) {
  if (QAX_SyncLockInitPlain(lock)) return;
  QAX_ReportLastError("QAX_SyncLockInit()", "CreateEvent()");
  va_list args;
  va_start(args, format);
  lock_failure_box("QAX_SyncLockInit()", format, args);
  va_end(args);
}

int QAX_SyncLockDestroyPlain(QAX_SYNC_LOCK *lock) {
  if (lock_missing(lock, "QAX_ReportLastError()", "CloseHandle()")) return 0;
  std::unique_ptr<qax_event> owned(*lock);
  *lock = nullptr;
  return 1;
}

void QAX_SyncLockDestroy(QAX_SYNC_LOCK *lock, const char *format, ...) {
  if (QAX_SyncLockDestroyPlain(lock)) return;
  va_list args;
  va_start(args, format);
  lock_failure_box("QAX_SyncLockDestroy()", format, args);
  va_end(args);
}

int QAX_SyncLockWait(QAX_SYNC_LOCK *lock) {
  if (lock_missing(lock, "QAX_SyncLockWait()", "WaitForSingleObject()")) return 0;
  (*lock)->wait();
  (*lock)->reset();
  return 1;
}

int QAX_SyncLockWaitMsg(QAX_SYNC_LOCK *lock, const char *format, ...) {
  int ok = QAX_SyncLockWait(lock);
  if (!ok) {
    va_list args;
    va_start(args, format);
    lock_failure_box("QAX_SyncLockWait()", format, args);
    va_end(args);
  }
  return ok;
}

int QAX_SyncLockSignalPlain(QAX_SYNC_LOCK *lock) {
  if (lock_missing(lock, "QAX_SyncLockSignal()", "SetEvent()")) return 0;
  (*lock)->signal();
  return 1;
}

void QAX_SyncLockSignal(QAX_SYNC_LOCK *lock, const char *format, ...) {
  if (QAX_SyncLockSignalPlain(lock)) return;
  va_list args;
  va_start(args, format);
  lock_failure_box("QAX_SyncLockSignal()", format, args);
  va_end(args);
}

// ---- Threads and helpers --------------------------------------------------------

void QAX_IssueAsynchronousCallback(void (*function)()) {
  if (!function) {
    qaxTrace("QAX_IssueAsynchronousCallback(): client should wire-up server ready callback.");
    return;
  }
  try {
    std::thread(function).detach();
  } catch (const std::system_error &e) {
    qaxTrace("QAX_IssueAsynchronousCallback(): %s", e.what());
  }
}

int qaxRunOnThread(void (*function)(int key, void *user), int key, void *user) {
  try {
    std::thread(function, key, user).detach();
    return 1;
  } catch (const std::system_error &) {
    return -1;
  }
}

char *qaxStrDup(const char *text) { return text ? ::strdup(text) : nullptr; }

void qaxStrUpcase(char *text) {
  for (; text && *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void qaxFreeIf(void *p) {
  if (p) std::free(p);
}

int qaxModuleDirectory(char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void *>(&QAX_Create), &info) || !info.dli_fname) return 0;
  const char *path = info.dli_fname;
  const char *slash = std::strrchr(path, '/');
  if (!slash) return 0;
  size_t n = static_cast<size_t>(slash - path);
  if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size) - 1;
  std::memcpy(buffer, path, n);
  buffer[n] = '\0';
  return 1;
}

int qaxHandleUsable(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

uint32_t qaxProcessId() { return static_cast<uint32_t>(::getpid()); }

uint32_t qaxThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

// ---- Engine launch ---------------------------------------------------------------

namespace {

struct PeerWatch {
  uint32_t key;
  uint32_t pid;
  int pidfd;
};

int pidfd_open_(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// The engine watcher: ends this process after Error(1) when the engine
// process ends while it is watched.
void engine_watcher(std::unique_ptr<PeerWatch> request) {
  const int key = static_cast<int>(request->key);
  const int pidfd = request->pidfd;
  request.reset();
  if (pidfd < 0) return;
  for (;;) {
    QAX_SESSION *s = QAX_SessionFind(key);
    if (!s || s->peerWatchActive.load() != 1) break;
    pollfd p{pidfd, POLLIN, 0};
    int n = ::poll(&p, 1, 1000);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    s = QAX_SessionFind(key);
    if (!s || s->peerWatchActive.load() != 1) break;
    siginfo_t info{};
    ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG);
    if (s->slots.Error) s->slots.Error(key, 1);
    std::fflush(nullptr);
    ::_exit(0);
  }
  // Reap the engine if it has already ended; never another child.
  siginfo_t info{};
  ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG);
  ::close(pidfd);
}

// The parent watcher of the engine: when the environment's process ends, the
// engine stops its interpreter, lets the queued "exit" run (closing the open
// units) and ends, at the latest after 5 seconds.
void parent_watcher(std::unique_ptr<PeerWatch> request) {
  const int key = static_cast<int>(request->key);
  const pid_t parent = static_cast<pid_t>(request->pid);
  request.reset();
  int pidfd = parent > 1 ? pidfd_open_(parent) : -1;
  for (;;) {
    QAX_SESSION *s = QAX_SessionFind(key);
    if (!s || s->peerWatchActive.load() != 1) break;
    bool ended;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      int n = ::poll(&p, 1, 1000);
      if (n < 0 && errno != EINTR) break;
      ended = n > 0;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      ended = ::getppid() != parent;
    }
    if (!ended) continue;
    s = QAX_SessionFind(key);
    if (!s || s->peerWatchActive.load() != 1) break;
    qaxLocalStop(0);
    qaxWaitRunLoopDone(5000);
    std::fflush(nullptr);
    ::_exit(0);
  }
  if (pidfd >= 0) ::close(pidfd);
}

void start_watcher(void (*watcher)(std::unique_ptr<PeerWatch>), uint32_t key, uint32_t pid, int pidfd) {
  auto request = std::make_unique<PeerWatch>(PeerWatch{key, pid, pidfd});
  try {
    std::thread(watcher, std::move(request)).detach();
  } catch (const std::system_error &) {
    if (pidfd >= 0) ::close(pidfd);
  }
}

void server_reader_thread(int key) { QAX_Start(key); }

// Starts a program with its two pipe ends on descriptors 3 and 4 and every
// other descriptor above 2 closed. Its pid, or 0.
pid_t spawn_with_pipes(const std::string &path, const std::vector<std::string> &args, int fd3, int fd4,
                       const char *directory) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Move the ends out of the way first, so that 3 and 4 can be filled in
  // any order.
  int high3 = ::fcntl(fd3, F_DUPFD_CLOEXEC, 10);
  int high4 = ::fcntl(fd4, F_DUPFD_CLOEXEC, 10);
  posix_spawn_file_actions_adddup2(&actions, high3, 3);
  posix_spawn_file_actions_adddup2(&actions, high4, 4);
  posix_spawn_file_actions_addclosefrom_np(&actions, 5);
  if (directory && *directory) posix_spawn_file_actions_addchdir_np(&actions, directory);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (high3 >= 0) ::close(high3);
  if (high4 >= 0) ::close(high4);
  if (rc != 0) {
    errno = rc;
    return 0;
  }
  return pid;
}

void report_launch_failure(const char *caption, const std::string &executable, const char *directory) {
  if (!(qaxDebug & 0x2)) return;
  std::string text = "Failed to launch remote client.\n\nExecutable:" + executable +
                     "\n\nCurrent Directory:" + (directory ? directory : "");
  if (text.size() > 1023) text.resize(1023);
  QAX_ReportLastError(caption, text.c_str());
}

bool starts_with(const char *arg, const char *word, size_t n) { return std::strncmp(arg, word, n) == 0; }

}  // namespace

std::string qaxEnginePath() {
  char dir[1025];
  qaxModuleDirectory(dir, sizeof dir);
  return std::string(dir) + "/jix_engine";
}

std::vector<std::string> qaxEngineArgv(int argc, char **argv, int readFd, int writeFd) {
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i] ? argv[i] : "");
  char word[64];
  out.emplace_back("-runLocal");
  out.emplace_back("-runServer");
  std::snprintf(word, sizeof word, "-readFile=%" PRIu64, static_cast<uint64_t>(readFd));
  out.emplace_back(word);
  std::snprintf(word, sizeof word, "-writeFile=%" PRIu64, static_cast<uint64_t>(writeFd));
  out.emplace_back(word);
  return out;
}

extern "C" {

QAX_EXPORT int QAX_Create(QAX_CB_INIT init, int argc, char **argv) {
  qaxInitOnce();
  bool local = true, server = false, proxy = false;
  uint64_t readHandle = 0, writeHandle = 0;
  int remaining = argc > 0 ? argc : 0;
  if (argc > 0 && argv) {
    int i = 0;
    while (i < remaining) {
      const char *a = argv[i] ? argv[i] : "";
      bool known = true;
      if (starts_with(a, "-runLocal", 9))
        local = true;
      else if (starts_with(a, "-runServer", 10))
        server = true;
      else if (starts_with(a, "-runProxy", 9)) {
        proxy = true;
        local = false;
      } else if (starts_with(a, "-readFile=", 10))
        readHandle = std::strtoull(a + 10, nullptr, 10);
      else if (starts_with(a, "-writeFile=", 11))
        writeHandle = std::strtoull(a + 11, nullptr, 10);
      else
        known = false;
      if (!known) {
        ++i;
        continue;
      }
      for (int j = i; j + 1 < remaining; ++j) argv[j] = argv[j + 1];
      --remaining;
      argv[remaining] = nullptr;
    }
  }
  // The two ends, when given, are this process's own descriptors already:
  // nothing is duplicated out of the parent.
  int result = server ? 1 : 0;
  if (local) {
    QAX_RegisterHostCallbacks();
    if (QAX_QUEUE *old = qaxLocalQueue.exchange(QAX_QueueCreate())) g_replaced_queues.push_back(old);
    QAX_SESSION *s = QAX_SessionNew(QAX_SESSION_LOCAL);
    if (!s) {
      result = -1;
    } else {
      s->ops = &qaxLocalOperations;
      const int key = static_cast<int>(s->key);
      if (init) init(key, remaining, argv);
      s = QAX_SessionFind(key);
      if (s) {
        s->argc = remaining;
        s->argv = static_cast<char **>(std::calloc(static_cast<size_t>(remaining) + 1, sizeof(char *)));
        for (int i = 0; i < remaining && s->argv; ++i) s->argv[i] = qaxStrDup(argv[i]);
      }
      result = key;
    }
  }
  if (proxy) {
    bool made_pipes = readHandle == 0 && writeHandle == 0;
    int proxyRead = static_cast<int>(readHandle), proxyWrite = static_cast<int>(writeHandle);
    int commands[2] = {-1, -1}, responses[2] = {-1, -1};
    if (made_pipes) {
      if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(responses, O_CLOEXEC) != 0) {
        QAX_ReportLastError("QAX_Create()", "pipe2()");
        return -1;
      }
      proxyRead = responses[0];
      proxyWrite = commands[1];
    }
    result = QAX_CreateProxySession(init, proxyRead, proxyWrite, made_pipes ? 0 : 1);
    if (made_pipes) {
      std::string executable = qaxEnginePath();
      char dir[1025];
      qaxModuleDirectory(dir, sizeof dir);
      pid_t pid = spawn_with_pipes(executable, qaxEngineArgv(remaining, argv, 3, 4), commands[0], responses[1], dir);
      if (!pid) report_launch_failure("Error Launching JIX Server", executable, dir);
      ::close(commands[0]);
      ::close(responses[1]);
      int pidfd = pid ? pidfd_open_(pid) : -1;
      if (QAX_SESSION *s = QAX_SessionFind(result)) s->peerWatchActive.store(1);
      start_watcher(engine_watcher, static_cast<uint32_t>(result), static_cast<uint32_t>(pid), pidfd);
      if (QAX_SESSION *s = QAX_SessionFind(result)) s->peerWatcher = 1;
      if (result < 0) {
        // No session holds the proxy's ends.
        ::close(responses[0]);
        ::close(commands[1]);
      }
    }
  }
  if (server) {
    int first[2] = {static_cast<int>(readHandle), -1};
    int second[2] = {-1, static_cast<int>(writeHandle)};
    int key = QAX_CreateServerSession(first, second, 0);
    if (key >= 0) {
      QAX_SessionSetPeerWatchActive(key, 1);
      start_watcher(parent_watcher, static_cast<uint32_t>(key), static_cast<uint32_t>(::getppid()), -1);
      try {
        std::thread(server_reader_thread, key).detach();
      } catch (const std::system_error &e) {
        qaxTrace("QAX_Create(): cannot start the session's reader: %s", e.what());
      }
    }
  }
  return result;
}

QAX_EXPORT int QAX_CreateRemote(QAX_CB_INIT init, int argc, char **argv) {
  // The vector holds 128 entries: "QAX", the arguments and "-runProxy".
  if (argc < 0 || argc > QAX_MAX_SESSIONS - 2) return -1;
  char qax[] = "QAX";
  char run_proxy[] = "-runProxy";
  char *words[QAX_MAX_SESSIONS] = {};
  words[0] = qax;
  for (int i = 0; i < argc; ++i) words[i + 1] = argv[i];
  words[argc + 1] = run_proxy;
  return QAX_Create(init, argc + 2, words);
}

QAX_EXPORT void QAX_Start(int key) {
  QAX_SESSION *s = QAX_SessionFind(key);
  if (!s) return;
  switch (s->kind) {
    case QAX_SESSION_LOCAL: qaxRunLocal(s); break;
    case QAX_SESSION_PROXY: qaxProxyReader(key); break;
    case QAX_SESSION_SERVER: qaxServerReader(key); break;
    default: break;
  }
}

QAX_EXPORT intptr_t QAX_StartThreaded(int key) {
  try {
    std::thread t([key] { QAX_Start(key); });
    intptr_t id = static_cast<intptr_t>(t.native_handle());
    t.detach();
    return id ? id : 1;
  } catch (const std::system_error &) {
    return -1;
  }
}

QAX_EXPORT uint32_t QAX_LaunchRemoteClient(const char *directory, const char *executable, int argc, char **argv) {
  qaxInitOnce();
  int commands[2] = {-1, -1}, responses[2] = {-1, -1};
  int key = QAX_CreateServerSession(commands, responses, 1);
  if (key < 0) return 0;
  std::vector<std::string> args;
  args.emplace_back(executable ? executable : "");
  args.emplace_back("-runProxy");
  args.emplace_back("-readFile=3");
  args.emplace_back("-writeFile=4");
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  // The client reads responses and writes commands.
  pid_t pid = spawn_with_pipes(executable ? executable : "", args, responses[0], commands[1], directory);
  if (!pid) {
    report_launch_failure("Error Launching Remote Client", executable ? executable : "", directory);
    QAX_SessionRemove(key);
    return 0;
  }
  // The client's ends now belong to the client alone: closed here once, so
  // that its exit ends the reader, and no longer held by the session.
  if (QAX_SESSION *s = QAX_SessionFind(key)) {
    ::close(s->cmdWrite);
    ::close(s->rspRead);
    s->cmdWrite = s->rspRead = -1;
  }
  // Started only now, so that a failed launch removes a session no reader
  // uses.
  try {
    std::thread(server_reader_thread, key).detach();
  } catch (const std::system_error &e) {
    qaxTrace("QAX_LaunchRemoteClient(): cannot start the session's reader: %s", e.what());
  }
  return static_cast<uint32_t>(pid);
}

}  // extern "C"

// ---- Local stop ------------------------------------------------------------------

void qaxLocalStop(int key) {
  if (qaxStopped.exchange(1)) return;
  QAX_QUEUE *q = qaxLocalQueue.load();
  if (!q || !QAX_QueueLock(q)) return;
  QAX_QueueEmpty(q);
  QAX_RequestAbort(key);
  QAX_ExecuteString(key, "exit", QAX_CF_HIDDEN);
  q->state &= ~static_cast<uint32_t>(QAX_QUEUE_PUT_OPEN);
  QAX_QueueUnlock(q);
}
