// WATCHDOG (watchdog.hpp).
#include "windows/testing/watchdog.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

namespace jix {
namespace {

std::atomic<bool> g_armed{false};

// Sleeps, then ends the process. _exit, not exit: the core's exit handlers
// would run on this thread beside the main thread that is still running,
// which can hang or crash the very run the watchdog is there to end. The
// standard streams are flushed first so that what the run wrote is kept.
void watchdog_thread(int seconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds) * 1000));
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

void pro_watchdog(int, JIX_VPTR argv[]) {
  const int seconds = JIX_LongScalar(argv[0]);
  if (g_armed.load() || seconds <= 0) return;
  try {
    std::thread(watchdog_thread, seconds).detach();
  } catch (const std::system_error &e) {
    JIX_Message(JIX_M_THR_INTERR, MSG_LONGJMP, e.what());
  }
  g_armed = true;
  char text[128];
  std::snprintf(text, sizeof text, "JIX will terminate in %d seconds if normal exit does not occur.", seconds);
  JIX_Message(JIX_M_NAMED_GENERIC, MSG_INFO, text);
}

}  // namespace jix
