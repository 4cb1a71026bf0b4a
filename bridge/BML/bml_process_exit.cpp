// The exit handler for in-process calls under way.
#include "bml_process_exit.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "bml_threads.hpp"

namespace bml {

namespace {

// How long the exit waits for interrupted calls to leave the core.
constexpr auto kLeaveWait = std::chrono::milliseconds(2500);

thread_local int t_depth = 0;
std::atomic<int> g_threads_inside{0};
std::atomic<bool> g_ending{false};
std::atomic<bool> g_handled{false};
std::atomic<void (*)()> g_interrupt{nullptr};

bool on_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

int inside_elsewhere() { return g_threads_inside.load() - (t_depth > 0 ? 1 : 0); }

void on_process_exit(int status, void *) {
  // The core's exit handlers, which run after this one, write what its
  // files still buffer: a write to a pipe nobody reads fails there as it
  // fails in a statement, and does not end the process with the signal.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  // A forked child's copy of its parent's calls runs on no thread of its.
  if (InForkedChild() || g_handled.exchange(true)) return;
  g_ending = true;
  if (inside_elsewhere() <= 0) return;
  if (void (*interrupt)() = g_interrupt.load()) interrupt();
  const auto end = std::chrono::steady_clock::now() + kLeaveWait;
  while (inside_elsewhere() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (inside_elsewhere() <= 0) return;
  std::fflush(nullptr);
  ::_exit(status);
}

// The main thread's thread-local destructors run first in its exit: the
// handler registered there is the first of all to run.
struct MainThreadEnd {
  void touch() {}
  ~MainThreadEnd() {
    if (on_main_thread() && !g_handled.load()) ::on_exit(&on_process_exit, nullptr);
  }
};
thread_local MainThreadEnd t_main_end;

}  // namespace

InProcessUse::InProcessUse() {
  if (t_depth++ == 0) ++g_threads_inside;
}

InProcessUse::~InProcessUse() {
  if (--t_depth == 0) --g_threads_inside;
}

void ArmProcessExit(void (*interrupt)()) {
  g_interrupt = interrupt;
  static std::atomic<bool> armed{false};
  if (!armed.exchange(true)) ::on_exit(&on_process_exit, nullptr);
}

void NoteThreadUse() {
  thread_local bool noted = false;
  if (noted) return;
  noted = true;
  if (on_main_thread()) t_main_end.touch();
}

bool ProcessEnding() { return g_ending.load(); }

}  // namespace bml
