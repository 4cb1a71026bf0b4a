/*
 * Gives the interpreter its access to the POSIX system: clocks and date texts, the environment,
 * paths, single keys, interrupts and child processes. The functions with C linkage lean on the
 * helpers in the namespace, as JIX_OSGetEnv does on os_temp_dir. A shell child goes from
 * JIX_OSProcessStart, which fills a record, to JIX_OSProcessClose, which waits for it and clears
 * the record; os_run_program does both steps itself and gathers the output. State kept between
 * calls is small: the start time and the function the interrupt handler calls.
 */
#include "host/os.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/paths/workdir.hpp"
#include "host/uicb.hpp"

extern char **environ;

namespace jix {

// Spawn attributes of a child: it gets the default actions for a broken pipe
// and for the file-size limit, since that they are ignored here is this
// process's choice, not the child's.
struct ChildAttributes {
  posix_spawnattr_t attr;
  ChildAttributes() {
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The signal set takes effect only with this flag. Without it the two signals would stay
    // ignored in the child, because exec resets handlers but keeps SIG_IGN.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  }
  ~ChildAttributes() { posix_spawnattr_destroy(&attr); }
  // A copy would destroy the same attribute object twice.
  ChildAttributes(const ChildAttributes &) = delete;
  ChildAttributes &operator=(const ChildAttributes &) = delete;
};
namespace {

constexpr const char kUnknown[] = "<unknown>";
// Seconds on the monotonic clock; a negative value means that no start has been recorded yet.
double g_start_time = -1;

// What the interrupt handler calls; set before the handler is installed.
std::atomic<void (*)()> g_on_interrupt{nullptr};
// An atomic that used a lock could deadlock when the signal arrives while the same thread holds
// that lock.
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the interrupt handler reads it");

extern "C" void interrupt_signal(int) {
  // The signal can arrive between a failing call and the code that reads its errno, so the handler
  // must leave errno as it found it.
  const int saved = errno;
  if (void (*f)() = g_on_interrupt.load()) f();
  errno = saved;
}

// (process, parent) of every process, from the process table.
std::vector<std::pair<pid_t, pid_t>> process_parents() {
  std::vector<std::pair<pid_t, pid_t>> out;
  std::error_code ec;
  // With ec, a /proc that cannot be opened gives an empty range instead of an exception.
  for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Process folders have names of digits alone; the other entries of /proc are passed over.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and this read; it is then left out.
    if (!std::getline(stat, line)) continue;
    // "pid (command) state ppid ...": the command may hold blanks and
    // parentheses, so the fields are read after the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    // For "42 (a) b) S 7 1" the text after the last ')' is " S 7 1", which gives state S and
    // parent 7.
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2)
      out.emplace_back(static_cast<pid_t>(std::stol(name)), static_cast<pid_t>(ppid));
  }
  return out;
}

// Ends a child and everything it started: the child runs the command
// through the shell, which may run it as a process of its own. The child is
// stopped first, so that it starts nothing new while its descendants are
// found in one reading of the process table.
void kill_process_tree(pid_t pid) {
  kill(pid, SIGSTOP);
  const std::vector<std::pair<pid_t, pid_t>> parents = process_parents();
  std::vector<pid_t> tree{pid};
  // The list grows while it is walked, so it is indexed and its size is read anew each time. With
  // the pairs (11, 10) and (12, 11), starting from 10 adds 11 and then 12.
  for (size_t i = 0; i < tree.size(); ++i)
    for (const auto &[p, parent] : parents)
      if (parent == tree[i]) tree.push_back(p);
  // Goes from the last one found back to index 1, so descendants end before the processes that
  // started them. The child itself, at index 0, follows last; SIGKILL also ends a stopped process.
  for (size_t i = tree.size(); i-- > 1;) kill(tree[i], SIGKILL);
  kill(pid, SIGKILL);
}

// A null or empty source is stored as kUnknown, so callers can pass the result of a failed lookup
// straight in.
void copy_field(char *dst, size_t size, const char *src) {
  JIX_StrBase_strlcpy(dst, src && *src ? src : kUnknown, size);
}

// getlogin can fail when the process has no controlling terminal, so the login variables are tried
// next. Empty answers count as missing.
std::string login_name() {
  if (const char *name = getlogin(); name && *name) return name;
  for (const char *var : {"LOGNAME", "USER"})
    if (const char *name = std::getenv(var); name && *name) return name;
  return kUnknown;
}

}  // namespace

void os_record_start_time() { g_start_time = JIX_OSGetDtime(1); }

// The monotonic clock keeps the difference right when the time of day is changed. A first call
// without a recorded start records one and returns nearly 0.
double os_seconds_since_start() {
  if (g_start_time < 0) os_record_start_time();
  return JIX_OSGetDtime(1) - g_start_time;
}

std::string os_exe_path() {
  char buffer[JIX_OS_EXE_PATH_LEN];
  return JIX_OSExePath(buffer);
}

std::string os_core_dir() {
  Dl_info info{};
  // The address of a function in this code makes dladdr name the library or program that contains
  // it, wherever that was loaded from.
  if (!dladdr(reinterpret_cast<void *>(&JIX_OSExePath), &info) || !info.dli_fname) return {};
  char real[PATH_MAX];
  if (!realpath(info.dli_fname, real)) return {};
  std::string dir = real;
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

// Drops trailing slashes and then the fixed ending: "/opt/jix/bin/bin.x86_64/" gives "/opt/jix".
// When nothing is left before the ending, the folder is "/".
std::string distribution_dir_of(const std::string &core_dir) {
  static constexpr std::string_view kBinDirs = "/bin/bin.x86_64";
  std::string_view dir = core_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  // The length is tested first, since the subtraction would wrap round for a shorter path and
  // substr would throw.
  if (dir.size() < kBinDirs.size() || dir.substr(dir.size() - kBinDirs.size()) != kBinDirs) return {};
  dir.remove_suffix(kBinDirs.size());
  return dir.empty() ? std::string("/") : std::string(dir);
}

std::string os_distribution_dir() { return distribution_dir_of(os_core_dir()); }

std::string os_temp_dir() {
  for (const char *var : {"JIX_TMPDIR", "TMPDIR"})
    if (const char *dir = std::getenv(var); dir && *dir) return dir;
  return "/tmp";
}

// Encodes each character in one to four bytes by its size: U+20AC takes the three-byte branch and
// becomes E2 82 AC. The text must not be null.
std::string wide_to_utf8(const wchar_t *text) {
  std::string out;
  for (const wchar_t *p = text; *p; ++p) {
    auto c = static_cast<uint32_t>(*p);
    // Surrogates and values past the last code point have no UTF-8 form and become U+FFFD. A
    // negative wchar_t turns into a large unsigned value and is caught here too.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring utf8_to_wide(const char *text) {
  std::wstring out;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    // The lead byte tells how many bytes follow. Continuation bytes, C0, C1 and F5 upwards get 0
    // here and are refused by ok, since they are not below 0x80.
    int extra = *p >= 0xF0 && *p < 0xF5 ? 3 : *p >= 0xE0 && *p < 0xF0 ? 2 : *p >= 0xC2 && *p < 0xE0 ? 1 : 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes.
    uint32_t c = extra == 0 ? *p : *p & (0x3F >> extra);
    bool ok = *p < 0x80 || extra > 0;
    int i = 1;
    // The terminating zero is no continuation byte, so a character cut off at the end of the text
    // stops the loop there and nothing behind it is read.
    for (; ok && i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if (ok &&
        ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)))
      ok = false;
    out += ok ? static_cast<wchar_t>(c) : static_cast<wchar_t>(0xFFFD);
    // After a bad sequence just one byte is skipped, so reading picks up again at the next valid
    // character: E2 82 41 gives U+FFFD, U+FFFD and "A".
    p += ok ? extra + 1 : 1;
  }
  return out;
}

int os_read_key(bool wait) {
  const int fd = STDIN_FILENO;
  termios saved{};
  // tcgetattr fails on a pipe or file, so its result also tells whether there is a terminal mode
  // to change and put back.
  const bool tty = tcgetattr(fd, &saved) == 0;
  if (tty) {
    // One key without its line and without echo; VMIN 0 returns at once.
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = wait ? 1 : 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
  } else if (!wait) {
    // Without a terminal there is no VMIN, so a poll with timeout 0 finds out whether a read would
    // have something to deliver.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return 0;
  }
  unsigned char c = 0;
  ssize_t n;
  while ((n = read(fd, &c, 1)) < 0 && errno == EINTR) {
  }
  // The saved mode must come back on every path that changed it, or the terminal would stay
  // without echo and line editing.
  if (tty) tcsetattr(fd, TCSANOW, &saved);
  // End of input and a failed read give 0 as well, the same as no key.
  return n == 1 ? c : 0;
}

void os_catch_interrupt(void (*on_interrupt)()) {
  g_on_interrupt.store(on_interrupt);
  struct sigaction act {};
  act.sa_handler = interrupt_signal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  sigaction(SIGINT, &act, nullptr);
}

void os_ignore_write_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

// With WNOHANG, waitid succeeds for a running child too and leaves si_pid at 0. A failure, as for
// a child already reaped, counts as ended.
bool os_child_ended(const JIX_OS_CHILD &child) {
  siginfo_t info{};
  // WNOWAIT: the child stays to be reaped with its status.
  if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid != 0;
}

void os_sleep_microseconds(int64_t microseconds) {
  if (microseconds <= 0) return;
  // 1500000 microseconds become 1 second and 500000000 nanoseconds.
  timespec ts{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
  // nanosleep is broken off by a handled signal even under SA_RESTART. It writes the time left
  // into ts, so the next turn sleeps just the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Spawns the program with both output streams on one pipe, reads the pipe to its end and only then
// reaps the child. In the other order a child that fills the pipe would block while this process
// waits for it.
int os_run_program(const std::vector<std::string> &argv, std::string &output) {
  output.clear();
  if (argv.empty()) return -1;
  int fds[2];
  if (pipe(fds) != 0) {
    output = std::strerror(errno);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  ChildAttributes attr;
  std::vector<char *> words;
  for (const std::string &w : argv) words.push_back(const_cast<char *>(w.c_str()));
  // posix_spawnp needs a null pointer after the last word. The other pointers refer to the strings
  // of argv, which outlive the call.
  words.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, words[0], &actions, &attr.attr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end open, the read loop would never see the end of the data.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    // posix_spawnp returns the error number, so the text is made from rc and not from errno.
    output = argv[0] + ": " + std::strerror(rc);
    return -1;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      output.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace jix

using namespace jix;

extern "C" {

double JIX_OSGetDtime(int flag) {
  timespec ts{};
  if (flag == 1) {
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
  clock_gettime(CLOCK_REALTIME, &ts);
  // The integer division cuts to whole milliseconds: 123456789 ns gives 123, hence 0.123.
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec / 1000000) / 1000.0;
}

char *JIX_OSCtime(double seconds, int utc, char *buffer) {
  // floor keeps times before 1970 in their own second: -0.5 becomes -1, where a plain cast would
  // give 0.
  time_t t = static_cast<time_t>(std::floor(seconds));
  tm parts{};
  bool ok = utc ? gmtime_r(&t, &parts) != nullptr : localtime_r(&t, &parts) != nullptr;
  // The fixed form has 24 characters. A year of five digits, or a text that does not fit, gives
  // another count and the field becomes kUnknown.
  if (!ok || std::strftime(buffer, JIX_USER_INFO_DATE_LEN, "%a %b %e %H:%M:%S %Y", &parts) != 24)
    copy_field(buffer, JIX_USER_INFO_DATE_LEN, nullptr);
  return buffer;
}

JIX_USER_INFO *JIX_GetUserInfo(JIX_USER_INFO *info) {
  copy_field(info->logname, sizeof info->logname, login_name().c_str());
  copy_field(info->homedir, sizeof info->homedir, home_dir().c_str());
  std::snprintf(info->pid, sizeof info->pid, "%d", static_cast<int>(getpid()));
  char host[256];
  copy_field(info->host, sizeof info->host, gethostname(host, sizeof host) == 0 ? host : nullptr);
  char wd[JIX_USER_INFO_PATH_LEN];
  // getcwd returns null on failure or when the path is too long for wd, and copy_field turns that
  // into kUnknown.
  copy_field(info->wd, sizeof info->wd, getcwd(wd, sizeof wd));
  JIX_OSCtime(JIX_OSGetDtime(0), 0, info->date);
  return info;
}

char *JIX_OSGetEnv(const char *name, char *buffer, int empty_unset) {
  std::string value;
  if (std::strcmp(name, "JIX_TMPDIR") == 0) {
    // os_temp_dir falls back to /tmp, so this name has an answer even when the variable is unset.
    value = os_temp_dir();
  } else {
    const char *v = std::getenv(name);
    if (!v) return nullptr;
    value = v;
  }
  if (empty_unset && value.empty()) return nullptr;
  JIX_StrBase_strlcpy(buffer, value.c_str(), JIX_OS_ENV_MAX);
  return buffer;
}

// Splits at the first '=', so "A=b=c" sets A to "b=c", "A=" removes A, and "=x" is refused because
// the name is empty.
int JIX_OSSetEnvInternal(const char *text, int, int action) {
  const char *eq = std::strchr(text, '=');
  if (!eq || eq == text) {
    JIX_Message(JIX_M_ENVVARBADSUB, action);
    return 0;
  }
  std::string name(text, static_cast<size_t>(eq - text));
  int rc = eq[1] ? setenv(name.c_str(), eq + 1, 1) : unsetenv(name.c_str());
  if (rc != 0) {
    JIX_Message(JIX_M_CNTGETMEM, action, "environment variable");
    return 0;
  }
  return 1;
}

wchar_t *JIX_OSGetEnvW(const wchar_t *name, wchar_t *buffer, int empty_unset) {
  std::vector<char> value(JIX_OS_ENV_MAX);
  if (!JIX_OSGetEnv(wide_to_utf8(name).c_str(), value.data(), empty_unset)) return nullptr;
  std::wstring wide = utf8_to_wide(value.data());
  if (wide.size() >= JIX_OS_ENV_MAX) wide.resize(JIX_OS_ENV_MAX - 1);
  // The count includes the terminator, which is why the text is first cut to one character less
  // than the buffer.
  std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  return buffer;
}

int JIX_OSSetEnvInternalW(const wchar_t *text, int flags, int action) {
  return JIX_OSSetEnvInternal(wide_to_utf8(text).c_str(), flags, action);
}

char *JIX_OSExePath(char *buffer) {
  ssize_t n = readlink("/proc/self/exe", buffer, JIX_OS_EXE_PATH_LEN - 1);
  if (n <= 0) {
    std::snprintf(buffer, JIX_OS_EXE_PATH_LEN, "./");
  } else {
    // readlink writes no terminator; the size passed to it leaves room for this one.
    buffer[n] = '\0';
  }
  return buffer;
}

int JIX_OSProcessStart(const char *command, int in_fd, int out_fd, int err_fd, JIX_OS_CHILD *child, int action) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[3] = {in_fd, out_fd, err_fd};
  // A negative descriptor, or one already in its place, needs no action; the child inherits that
  // stream as it is.
  for (int target = 0; target < 3; target++)
    if (fds[target] >= 0 && fds[target] != target) posix_spawn_file_actions_adddup2(&actions, fds[target], target);
  ChildAttributes attr;
  const char *argv[] = {"/bin/sh", "-c", command, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr.attr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    JIX_MessageErrno(JIX_M_CHILD_CNTSPAWN, rc, action, command);
    return 0;
  }
  *child = JIX_OS_CHILD{nullptr, nullptr, static_cast<int32_t>(pid)};
  return 1;
}

int JIX_OSProcessClose(JIX_OS_CHILD *child, int terminate, int *status) {
  pid_t pid = child->pid;
  int wstatus = 0;
  pid_t done = 0;
  if (terminate) {
    // A result of 0 means that the child still runs. One that has already ended is reaped here and
    // keeps its own exit code, even with terminate set.
    done = waitpid(pid, &wstatus, WNOHANG);
    if (done == 0) {
      kill_process_tree(pid);
      done = waitpid(pid, &wstatus, 0);
      // The kill was asked for, so it is reported as code 0 and not as 128 plus the signal number.
      if (done == pid) wstatus = 0;
    }
  } else {
    while ((done = waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
    }
  }
  child->pid = 0;
  if (done != pid) {
    JIX_MessageErrno(JIX_M_CHILDPROCERR, errno, MSG_RET);
    return 0;
  }
  // A child ended by a signal reports 128 plus its number, the convention of shells: SIGTERM, 15,
  // gives 143.
  if (status)
    *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : WIFSIGNALED(wstatus) ? 128 + WTERMSIG(wstatus) : 0;
  return 1;
}

int JIX_OSSpawn(const char *command) {
  JIX_OS_CHILD child{};
  if (!JIX_OSProcessStart(command, -1, -1, -1, &child, MSG_RET)) return -1;
  int status = -1;
  return JIX_OSProcessClose(&child, 0, &status) ? status : -1;
}

int JIX_GetKbrd(int wait) {
  if (uicb_table().GetKbrd) return JIX_UicbGetKbrd(wait, 0);
  return os_read_key(wait != 0);
}

void JIX_SignalHelp(void) {
  struct Known {
    int number;
    const char *name;
  };
  static const Known kKnown[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                                 {SIGFPE, "SIGFPE"},   {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},
                                 {SIGTERM, "SIGTERM"}, {SIGCHLD, "SIGCHLD"}, {SIGTSTP, "SIGTSTP"}};
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE, "Signals:");
  for (const Known &k : kKnown) {
    struct sigaction now {};
    const char *what = "unknown";
    // With a null new action sigaction changes nothing and just reports the present one.
    if (sigaction(k.number, nullptr, &now) == 0) {
      if (now.sa_handler == interrupt_signal)
        what = "interrupt: the running program stops at its next statement";
      else if (now.sa_handler == SIG_IGN)
        what = k.number == SIGPIPE ? "ignored: a write to a closed pipe fails as an I/O error" : "ignored";
      else if (now.sa_handler == SIG_DFL)
        what = "default action";
      else
        what = "handled by the host";
    }
    JIX_ToutPrintf(JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE, "    %-8s %2d  %s", k.name, k.number, what);
  }
}

int JIX_OSWinVersion(int *minor) {
  if (minor) *minor = 0;
  return 0;
}

}  // extern "C"
