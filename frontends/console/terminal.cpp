// The terminal layer over termios, poll and a self-pipe (see terminal.hpp).
#include "terminal.hpp"

#include "jix_export.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace jix::console {
namespace {

// The self-pipe: a byte written to the write end wakes the waiting read.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read it");

void make_wake_pipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    g_wake_read.store(fds[0]);
    g_wake_write.store(fds[1]);
  });
}

// The signals noted by the handler since the last take().
std::atomic<unsigned> g_noted{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "signal handlers change it");

struct Watched {
  int signal;
  unsigned bit;
};
constexpr Watched kWatched[] = {
    {SIGWINCH, kSigResize},   {SIGTSTP, kSigStop},  {SIGCONT, kSigContinue},
    {SIGTERM, kSigTerminate}, {SIGHUP, kSigHangUp}, {SIGQUIT, kSigQuit},
};
constexpr size_t kNWatched = sizeof kWatched / sizeof kWatched[0];

extern "C" void note_signal(int number) {
  const int saved = errno;
  for (const Watched &w : kWatched)
    if (w.signal == number) g_noted.fetch_or(w.bit);
  term_wake();
  errno = saved;
}

}  // namespace

bool term_is_terminal(int fd) { return isatty(fd) == 1; }

int term_open_controlling() { return open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY); }

void term_close(int fd) {
  if (fd >= 0) close(fd);
}

bool term_size(int fd, int &width, int &height) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  width = ws.ws_col;
  height = ws.ws_row;
  return true;
}

bool term_write(int fd, const char *text, size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, text, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    text += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

struct RawMode::Saved {
  termios mode;
};

RawMode::RawMode(int fd) : fd_(fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return;
  saved_ = std::make_unique<Saved>(Saved{mode});
  resume();
}

RawMode::~RawMode() { suspend(); }

void RawMode::suspend() {
  if (!saved_ || !raw_) return;
  tcsetattr(fd_, TCSANOW, &saved_->mode);
  raw_ = false;
}

void RawMode::resume() {
  if (!saved_ || raw_) return;
  termios raw = saved_->mode;
  raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) == 0) raw_ = true;
}

void term_wake() {
  const int fd = g_wake_write.load();
  if (fd < 0) return;
  const char byte = 1;
  ssize_t ignored = write(fd, &byte, 1);  // a full pipe already wakes the reader
  (void)ignored;
}

void term_drain_wake() {
  make_wake_pipe();
  const int fd = g_wake_read.load();
  char buffer[64];
  while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
}

WaitResult term_wait(int fd, int timeout_ms) {
  make_wake_pipe();
  // While graphics windows are up, the window system's loop does the
  // waiting so that they stay alive.
  {
    const int fds[2] = {fd, g_wake_read.load()};
    const int which = JIX_WinIdleWait(fds, 2, timeout_ms);
    if (which == 0) return WaitResult::kInput;
    if (which == 1) {
      term_drain_wake();
      return WaitResult::kWoken;
    }
    if (which == -1) return WaitResult::kTimeout;
    if (which == -3) return WaitResult::kEvents;
  }
  pollfd p[2] = {{fd, POLLIN, 0}, {g_wake_read.load(), POLLIN, 0}};
  const nfds_t n = p[1].fd >= 0 ? 2 : 1;
  for (;;) {
    int ready = poll(p, n, timeout_ms);
    if (ready < 0 && errno == EINTR) {
      // A signal noted by the watch has written to the pipe: poll again
      // and see it there.
      continue;
    }
    if (ready < 0) return WaitResult::kError;
    if (ready == 0) return WaitResult::kTimeout;
    if (n == 2 && (p[1].revents & POLLIN)) {
      term_drain_wake();
      return WaitResult::kWoken;
    }
    return WaitResult::kInput;  // readable, or at its end or failed: the read tells which
  }
}

long term_read(int fd, char *buffer, size_t n) {
  for (;;) {
    ssize_t got = read(fd, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

struct SignalWatch::Previous {
  struct sigaction actions[kNWatched];
};

SignalWatch::SignalWatch() : previous_(std::make_unique<Previous>()) {
  make_wake_pipe();
  g_noted.store(0);
  install();
}

SignalWatch::~SignalWatch() { restore(); }

void SignalWatch::install() {
  struct sigaction act {};
  act.sa_handler = note_signal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kNWatched; i++) sigaction(kWatched[i].signal, &act, &previous_->actions[i]);
}

void SignalWatch::restore() {
  for (size_t i = 0; i < kNWatched; i++) sigaction(kWatched[i].signal, &previous_->actions[i], nullptr);
}

unsigned SignalWatch::take() { return g_noted.exchange(0); }

void SignalWatch::deliver(unsigned which) {
  for (size_t i = 0; i < kNWatched; i++) {
    if (kWatched[i].bit != which) continue;
    const int number = kWatched[i].signal;
    restore();
    // The previous action runs now: a default stop stops the process here
    // until it is continued, a default end ends it.
    raise(number);
    install();
    return;
  }
}

}  // namespace jix::console
