// Driving a program on a pseudo-terminal: keys are sent to the master side
// and what the program writes is read back, both as the stream of bytes and
// as the screen it draws (VtScreen).
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/vt_screen.hpp"

namespace jixtest {

// The master side of a pseudo-terminal of the given size.
class PtyMaster {
 public:
  PtyMaster(int width, int height) : width_(width), height_(height), screen_(width, height) {}
  ~PtyMaster() {
    if (master_ >= 0) close(master_);
  }
  PtyMaster(const PtyMaster &) = delete;
  PtyMaster &operator=(const PtyMaster &) = delete;

  void send(const std::string &text) {
    if (write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) out_ += "[short write]";
  }
  // Every wait below reads until what it waits for has come, however long
  // a loaded machine or a sanitizer takes to get there; only a program that
  // hangs meets this limit.
  static constexpr std::chrono::seconds kHangLimit{30};

  // Reads until text appears after what earlier waits consumed (true), or
  // the hang limit passes (false).
  bool wait_for(const std::string &text) {
    return wait_until([&] {
      if (size_t at = out_.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      return false;
    });
  }
  // Reads until text appears after what earlier waits consumed, with each
  // run of blanks and line ends in the output taken as one blank: a message
  // wraps where its length puts it. It consumes nothing itself.
  bool wait_for_joined(const std::string &text) {
    return wait_until([&] {
      std::string joined;
      for (char ch : out_.substr(seen_)) {
        const bool blank = ch == ' ' || ch == '\r' || ch == '\n';
        if (!blank || joined.empty() || joined.back() != ' ') joined += blank ? ' ' : ch;
      }
      return joined.find(text) != std::string::npos;
    });
  }
  // Reads until the screen's row holding the cursor reads text (trailing
  // blanks dropped), or the hang limit passes.
  bool wait_for_cursor_row(const std::string &text) {
    return wait_until([&] { return screen_.row(screen_.cursor_row()) == text; });
  }
  // Reads until the cursor's row reads text and the cursor is in column.
  bool wait_for_cursor_at(const std::string &text, int column) {
    return wait_until(
        [&] { return screen_.row(screen_.cursor_row()) == text && screen_.cursor_column() == column; });
  }
  // The same on the given row only.
  bool wait_for_cursor_at(int row, const std::string &text, int column) {
    return wait_until([&] {
      return screen_.cursor_row() == row && screen_.row(row) == text && screen_.cursor_column() == column;
    });
  }
  // Reads until some row of the screen reads text.
  bool wait_for_row(const std::string &text) {
    return wait_until([&] {
      for (int r = 0; r < screen_.height(); r++)
        if (screen_.row(r) == text) return true;
      return false;
    });
  }
  // Reads what arrives within ms milliseconds.
  void settle(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) read_some(20);
  }
  // The terminal's current settings, as the program on it has set them.
  termios mode() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  const std::string &output() const { return out_; }
  const VtScreen &screen() const { return screen_; }
  std::string report() const { return "\n--- output ---\n" + out_ + "\n--- screen ---\n" + screen_.dump(); }

 protected:
  winsize size() const {
    return winsize{static_cast<unsigned short>(height_), static_cast<unsigned short>(width_), 0, 0};
  }
  int master_ = -1;
  int width_, height_;

 private:
  bool wait_until(const std::function<bool()> &done) {
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      if (!read_some(100) && !alive_) return done();
    }
  }
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) {
      alive_ = false;
      return false;
    }
    out_.append(buf, static_cast<size_t>(n));
    screen_.feed(std::string(buf, static_cast<size_t>(n)));
    return true;
  }
  std::string out_;
  size_t seen_ = 0;
  VtScreen screen_;
  bool alive_ = true;
};

// A program started on a new pseudo-terminal; killed at the end if still
// running. The environment's settings are applied in the child only.
class ProgramOnPty : public PtyMaster {
 public:
  ProgramOnPty(const std::vector<std::string> &argv,
               const std::vector<std::pair<std::string, std::string>> &env = {}, int width = 80, int height = 24)
      : PtyMaster(width, height) {
    winsize ws = size();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char *> args;
      for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~ProgramOnPty() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for the program to end (up to the hang limit); its exit status,
  // -1 when it did not end normally.
  int wait_exit() {
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (std::chrono::steady_clock::now() < end) {
      settle(0);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        settle(50);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// A pseudo-terminal whose other side this process uses itself.
class PtyPair : public PtyMaster {
 public:
  PtyPair(int width = 80, int height = 24) : PtyMaster(width, height) {
    winsize ws = size();
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) master_ = slave_ = -1;
  }
  ~PtyPair() {
    if (slave_ >= 0) close(slave_);
  }
  bool opened() const { return slave_ >= 0; }
  int slave() const { return slave_; }

 private:
  int slave_ = -1;
};

}  // namespace jixtest
