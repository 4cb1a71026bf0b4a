// The terminal under the console line editor: raw key input, the screen
// size, a wake-up channel that other threads and signal handlers use to end
// a blocked read, and the signals that matter while a line is edited. The
// editor draws with plain ANSI/VT100 sequences and never sees termios.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace jix::console {

// True when fd is a terminal.
bool term_is_terminal(int fd);

// Opens the controlling terminal for writing; -1 when there is none.
int term_open_controlling();
void term_close(int fd);

// The terminal's width and height in cells; false when they cannot be read.
bool term_size(int fd, int &width, int &height);

// Writes all of text (retrying short writes); false on failure.
bool term_write(int fd, const char *text, size_t n);
inline bool term_write(int fd, const std::string &text) { return term_write(fd, text.data(), text.size()); }

// Key-at-a-time input on a terminal while the object lives: no echo, no
// line assembly, Ctrl+C and Ctrl+\ delivered as keys (Ctrl+Z still stops
// the program), carriage return kept as typed. The mode found at construction is restored by
// suspend() and by the destructor; resume() goes back to key-at-a-time.
// On a file or pipe it does nothing.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode &) = delete;
  RawMode &operator=(const RawMode &) = delete;
  void suspend();
  void resume();

 private:
  struct Saved;
  int fd_;
  bool raw_ = false;
  std::unique_ptr<Saved> saved_;  // null on a file or pipe
};

// Wakes the read that waits in term_wait (from any thread; from a signal
// handler too). A wake that comes while nobody waits is kept for the next
// wait unless term_drain_wake takes it first.
void term_wake();
void term_drain_wake();

// Waits up to timeout_ms (negative: without limit) for input on fd or for a
// wake; kEvents when events wait for managed widgets, which the core is to
// process before the line is read on.
enum class WaitResult { kInput, kWoken, kTimeout, kError, kEvents };
WaitResult term_wait(int fd, int timeout_ms);

// Reads up to n bytes from fd: the count, 0 at the end of input, -1 on an
// error (an interrupted read is retried).
long term_read(int fd, char *buffer, size_t n);

// The signals watched while a line is edited: a change of window size, a
// stop request, a continue after a stop, and the ends of the process
// (terminate, hang-up, quit). Their handlers only note the signal and wake
// the read; the editor acts on them with take().
enum : unsigned {
  kSigResize = 1u << 0,
  kSigStop = 1u << 1,
  kSigContinue = 1u << 2,
  kSigTerminate = 1u << 3,
  kSigHangUp = 1u << 4,
  kSigQuit = 1u << 5,
};
class SignalWatch {
 public:
  SignalWatch();   // installs the handlers
  ~SignalWatch();  // puts the previous handlers back
  SignalWatch(const SignalWatch &) = delete;
  SignalWatch &operator=(const SignalWatch &) = delete;
  // The signals noted since the last call.
  unsigned take();
  // Delivers one of the noted signals (kSigStop, kSigTerminate, kSigHangUp,
  // kSigQuit) the way it would have acted without the watch: the previous handler,
  // or the default action (stopping or ending the process). The caller has
  // put the terminal back first. The watch is in place again afterwards.
  void deliver(unsigned which);

 private:
  struct Previous;
  void install();
  void restore();
  std::unique_ptr<Previous> previous_;  // the handlers found
};

}  // namespace jix::console
