// Starting and stopping a server: JIX_VIZInit creates the six pipes, starts
// jix_opserver with the server ends on descriptors 3 to 8 and writes command
// 1; JIX_VIZShutdown sends command 2, collects the server's exit status and
// frees the handle.
#include <dlfcn.h>
#include <fcntl.h>
#include <inttypes.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "viz_client.hpp"
#include "viz_core.hpp"

extern char **environ;

namespace {

constexpr const char *kServerProgram = "jix_opserver";
// Descriptors of the server ends in the server, in command-line order.
constexpr int kFirstServerFd = 3;
constexpr int kServerFds = 6;

void close_fd(int &fd) {
  if (fd >= 0) {
    while (close(fd) != 0 && errno == EINTR) {
    }
  }
  fd = -1;
}

// Moves a descriptor to 9 or above (keeping close-on-exec), so that placing
// the server ends on 3 to 8 in the child never overwrites another source.
int raise_fd(int &fd, JIX_VIZ_ERROR *err) {
  if (fd < 0 || fd >= kFirstServerFd + kServerFds) return 1;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstServerFd + kServerFds);
  if (moved < 0) {
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_DUP, err);
    return 0;
  }
  close_fd(fd);
  fd = moved;
  return 1;
}

// The server ends and the files opened for the server, owned by JIX_VIZInit
// until the server has its copies.
struct ServerEnds {
  int fd[kServerFds] = {-1, -1, -1, -1, -1, -1};
  ~ServerEnds() {
    for (int &f : fd) close_fd(f);
  }
};

// Index of each channel in the command line and in ServerEnds.
enum { kCmd = 0, kResp, kOut, kErr, kAnswer, kIntr };

int make_pipe(int &read_end, int &write_end, JIX_VIZ_ERROR *err) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_PIPE, err);
    return 0;
  }
  read_end = p[0];
  write_end = p[1];
  return 1;
}

int open_output_file(const char *name, int &fd, JIX_VIZ_ERROR *err) {
  fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_OPEN, err);
    return 0;
  }
  return 1;
}

// The folder of this library, found through one of its own symbols.
std::string library_dir() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&JIX_VIZInit), &info) || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  if (char *real = realpath(info.dli_fname, nullptr)) {
    path = real;
    free(real);
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string program_path(const JIX_VIZ_OPTIONS &opt) {
  std::string dir;
  if ((opt.options & JIX_VIZ_OPT_SERVER_DIR) && opt.server_dir && opt.server_dir[0])
    dir = opt.server_dir;
  else
    dir = library_dir();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + kServerProgram;
}

std::string current_dir() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE || buf.size() > (1u << 20)) return "";
    buf.resize(buf.size() * 2);
  }
}

// Starts the server with the server ends on descriptors 3 to 8 (an absent
// channel is -1 on the command line), its standard input on /dev/null and
// its standard output and error on the output channels (or /dev/null).
int spawn_server(JIX_VIZ_HANDLE *h, const JIX_VIZ_OPTIONS &opt, ServerEnds &ends, bool share_err,
                 JIX_VIZ_ERROR *err) {
  for (int &f : ends.fd)
    if (!raise_fd(f, err)) return 0;

  int64_t arg[kServerFds];
  for (int i = 0; i < kServerFds; ++i) arg[i] = ends.fd[i] >= 0 ? kFirstServerFd + i : -1;
  if (share_err) arg[kErr] = arg[kOut];

  const std::string program = program_path(opt);
  std::vector<std::string> args;
  args.push_back(program);
  char num[32];
  snprintf(num, sizeof num, "%" PRId64, static_cast<int64_t>(getpid()));
  args.emplace_back(num);
  for (int64_t a : arg) {
    snprintf(num, sizeof num, "%" PRId64, a);
    args.emplace_back(num);
  }
  args.push_back(current_dir());
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  if (int rc = posix_spawn_file_actions_init(&fa); rc != 0) {
    errno = rc;
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_CREATE_PROCESS, err);
    return 0;
  }
  posix_spawnattr_t attr;
  if (int rc = posix_spawnattr_init(&attr); rc != 0) {
    posix_spawn_file_actions_destroy(&fa);
    errno = rc;
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_CREATE_PROCESS, err);
    return 0;
  }
  int rc = 0;
  for (int i = 0; i < kServerFds && rc == 0; ++i)
    if (ends.fd[i] >= 0) rc = posix_spawn_file_actions_adddup2(&fa, ends.fd[i], kFirstServerFd + i);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const int out_src = ends.fd[kOut];
  const int err_src = share_err ? ends.fd[kOut] : ends.fd[kErr];
  if (rc == 0)
    rc = out_src >= 0 ? posix_spawn_file_actions_adddup2(&fa, out_src, 1)
                      : posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (rc == 0)
    rc = err_src >= 0 ? posix_spawn_file_actions_adddup2(&fa, err_src, 2)
                      : posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&fa, kFirstServerFd + kServerFds);
  // A clean signal state and a process group of its own: the server takes
  // interrupts from its interrupt pipe only, never from the client's
  // terminal, and does not inherit what the client blocked or ignored.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
  if (rc == 0) rc = posix_spawnattr_setpgroup(&attr, 0);
  if (rc == 0)
    rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  if (rc != 0) {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    errno = rc;
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_CREATE_PROCESS, err);
    return 0;
  }

  pid_t pid = 0;
  rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    errno = rc;
    JIX_VIZCoreErrorErrno(JIX_VIZ_ERR_RUN_SERVER, err);
    return 0;
  }
  h->server_started = 1;
  h->server_pid = pid;
  h->server_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (h->server_pidfd >= 0) fcntl(h->server_pidfd, F_SETFD, FD_CLOEXEC);
  return 1;
}

// Waits for the server without time limit; its exit code, or 1 when it did
// not exit normally.
int reap_server(JIX_VIZ_HANDLE *h) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(h->server_pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  h->server_started = 0;
  close_fd(h->server_pidfd);
  if (r != h->server_pid || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

void terminate_server(JIX_VIZ_HANDLE *h) {
  if (h->server_started) kill(h->server_pid, SIGKILL);
}

// Reads and drops what the server still sends on the response pipe until it
// closes it or the process has ended, so that its last responses (4 and 21
// after the interpreter's end) are not refused by a closed pipe.
void drain_responses(JIX_VIZ_HANDLE *h) {
  if (h->response < 0 || h->server_pidfd < 0) return;
  char scratch[4096];
  bool ended = false;
  for (;;) {
    pollfd p[2] = {{h->response, POLLIN, 0}, {h->server_pidfd, POLLIN, 0}};
    const int n = poll(p, ended ? 1 : 2, ended ? 0 : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (n == 0) return;  // ended and nothing left
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t got = read(h->response, scratch, sizeof scratch);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      continue;
    }
    if (!ended && (p[1].revents & POLLIN)) ended = true;
  }
}

void close_client_ends(JIX_VIZ_HANDLE *h) {
  close_fd(h->cmd);
  close_fd(h->response);
  close_fd(h->out);
  close_fd(h->errout);
  close_fd(h->answer);
  close_fd(h->intr);
}

void free_handle_buffers(JIX_VIZ_HANDLE *h) {
  free(h->path_buf);
  free(h->notify_name_buf);
  free(h->notify_value1_buf);
  free(h->notify_value2_buf);
  h->path_buf = h->notify_name_buf = h->notify_value1_buf = h->notify_value2_buf = nullptr;
}

// Everything of JIX_VIZInit after the handle exists; on failure the caller
// undoes what was done.
int start(JIX_VIZ_HANDLE *h, const JIX_VIZ_OPTIONS &opt, const JIX_HOST_INIT &host, JIX_VIZ_ERROR *err) {
  const uint32_t o = opt.options;
  bool need_answer = (host.options & JIX_INIT_HWND) != 0;
  if (o & JIX_VIZ_OPT_SUBSCRIBE)
    for (int32_t i = 0; i < opt.n_subscriptions; ++i)
      if (JIX_VIZCoreResponseNeedsAnswer(opt.subscriptions[i])) need_answer = true;

  ServerEnds ends;
  if (!make_pipe(ends.fd[kCmd], h->cmd, err)) return 0;
  if (!make_pipe(h->response, ends.fd[kResp], err)) return 0;
  if ((o & JIX_VIZ_OPT_STDOUT_PIPE) && !make_pipe(h->out, ends.fd[kOut], err)) return 0;
  if ((o & JIX_VIZ_OPT_STDERR_PIPE) && !make_pipe(h->errout, ends.fd[kErr], err)) return 0;
  if (need_answer && !make_pipe(ends.fd[kAnswer], h->answer, err)) return 0;
  if (!make_pipe(ends.fd[kIntr], h->intr, err)) return 0;
  if ((o & JIX_VIZ_OPT_STDOUT_FILE) && !open_output_file(opt.stdout_file, ends.fd[kOut], err)) return 0;
  if ((o & JIX_VIZ_OPT_STDERR_FILE) && !open_output_file(opt.stderr_file, ends.fd[kErr], err)) return 0;
  const bool share = (o & JIX_VIZ_OPT_STDERR_SHARE) != 0;
  if (share) {
    // The server's standard error is its standard output: a separate error
    // channel asked for as well has no writer and is dropped.
    close_fd(ends.fd[kErr]);
    close_fd(h->errout);
  }
  if (!spawn_server(h, opt, ends, share, err)) return 0;
  // ServerEnds closes the server ends in the client on return.

  VizCommand c(JIX_VIZ_CMD_INIT);
  c.u32(o);
  c.u32(host.options);
  if (host.options & JIX_INIT_CLARGS) {
    const int argc = host.argv ? host.argc : 0;
    c.u32(static_cast<uint32_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) c.cstr(host.argv[i]);
  }
  if (host.options & JIX_INIT_HWND) c.u64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(host.hwnd)));
  // A code that does not fit the subscription byte is left out rather than
  // cut to another code.
  std::string subs;
  if (o & JIX_VIZ_OPT_SUBSCRIBE)
    for (int32_t i = 0; i < opt.n_subscriptions; ++i)
      if (opt.subscriptions[i] >= 0 && opt.subscriptions[i] <= 0xFF)
        subs.push_back(static_cast<char>(opt.subscriptions[i]));
  c.u32(static_cast<uint32_t>(subs.size()));
  for (char code : subs) c.u8(static_cast<unsigned char>(code));
  return viz_client_send(h, c, err);
}

}  // namespace

void VizCommand::cstr(const char *text) { str(text ? text : "", text ? std::strlen(text) : 0); }
void VizCommand::field(const char *text, size_t max) { str(text, text ? strnlen(text, max) : 0); }

JIX_VIZ_HANDLE *JIX_VIZInit(const JIX_VIZ_OPTIONS *options, const JIX_HOST_INIT *host_init, JIX_VIZ_ERROR *err) {
  const JIX_VIZ_OPTIONS opt = options ? *options : JIX_VIZ_OPTIONS{};
  const JIX_HOST_INIT host = host_init ? *host_init : JIX_HOST_INIT{};
  const uint32_t o = opt.options;
  if (((o & JIX_VIZ_OPT_STDOUT_PIPE) && (o & JIX_VIZ_OPT_STDOUT_FILE)) ||
      ((o & JIX_VIZ_OPT_STDERR_PIPE) && (o & JIX_VIZ_OPT_STDERR_FILE)) ||
      ((o & JIX_VIZ_OPT_SUBSCRIBE) &&
       (opt.n_subscriptions < 0 || (opt.n_subscriptions > 0 && !opt.subscriptions))) ||
      ((o & JIX_VIZ_OPT_STDOUT_FILE) && !opt.stdout_file) || ((o & JIX_VIZ_OPT_STDERR_FILE) && !opt.stderr_file)) {
    viz_client_fail(JIX_VIZ_ERR_OPTIONS, err);
    return nullptr;
  }

  std::unique_ptr<JIX_VIZ_HANDLE> h;
  try {
    h = std::make_unique<JIX_VIZ_HANDLE>();
    viz_caches_init(&h->caches);
    if (start(h.get(), opt, host, err)) return h.release();
  } catch (const std::bad_alloc &) {
    viz_client_fail(JIX_VIZ_ERR_NOMEM, err);
  }
  if (!h) return nullptr;
  close_client_ends(h.get());
  if (h->server_started) {
    h->abort_mode = 1;
    terminate_server(h.get());
    reap_server(h.get());
  }
  viz_caches_free(&h->caches);
  free_handle_buffers(h.get());
  return nullptr;
}

int JIX_VIZShutdown(JIX_VIZ_HANDLE *handle, int abort_flag, int *exit_status, JIX_VIZ_ERROR *err) {
  if (!handle) return 1;
  std::unique_ptr<JIX_VIZ_HANDLE> h(handle);
  int ok = 1;
  // The first failure is the one reported; later steps still run.
  JIX_VIZ_ERROR step{};
  auto note = [&](int step_ok) {
    if (!step_ok && ok) {
      ok = 0;
      if (err) *err = step;
    }
    step = JIX_VIZ_ERROR{};
  };

  // A session that ended out of step has nothing more to say to its server,
  // which is ended as in abort mode.
  const bool ended = h->ended.code != JIX_VIZ_ERR_NONE;
  if (abort_flag || ended) h->abort_mode = 1;
  if (!h->abort_mode) note(viz_write_u8(h->intr, JIX_VIZ_INTR_STOP, &step));

  if (h->server_started) {
    int sent = 0;
    if (!ended) {
      try {
        sent = viz_client_send(h.get(), VizCommand(JIX_VIZ_CMD_SHUTDOWN), &step);
      } catch (const std::bad_alloc &) {
        JIX_VIZCoreErrorNosyscode(JIX_VIZ_ERR_NOMEM, &step);
      }
      note(sent);
    }
    close_fd(h->cmd);
    // No answer can be given from here on; a server that still asks sees
    // the end of its answer pipe instead of waiting for ever.
    close_fd(h->answer);
    if (!h->abort_mode && sent) note(JIX_VIZProcessResponseUntil(h.get(), JIX_VIZ_RESP_SHUTDOWN, nullptr, &step));
    close_fd(h->out);
    close_fd(h->errout);
    if (!h->abort_mode) drain_responses(h.get());
  }
  close_client_ends(h.get());

  int status = 1;
  if (h->server_started) {
    if (h->abort_mode) terminate_server(h.get());
    const int code = reap_server(h.get());
    if (!h->abort_mode) status = code;
  }
  if (exit_status) *exit_status = status;
  // The pools go last: response 3 is read through the same readers.
  viz_caches_free(&h->caches);
  free_handle_buffers(h.get());
  return ok;
}
