#include "host/thread.hpp"

#include <atomic>
#include <mutex>
#include <thread>

namespace jix {
namespace {

std::atomic<std::thread::id> g_main_thread{};
std::recursive_mutex g_core_mutex;
thread_local int t_core_depth = 0;

}  // namespace

void thread_assert_main() { g_main_thread.store(std::this_thread::get_id()); }

bool thread_is_main() {
  std::thread::id main = g_main_thread.load();
  return main == std::thread::id{} || main == std::this_thread::get_id();
}

void core_mutex_lock() {
  g_core_mutex.lock();
  t_core_depth++;
}

void core_mutex_unlock() {
  if (t_core_depth == 0) return;
  t_core_depth--;
  g_core_mutex.unlock();
}

int core_mutex_release_all() {
  int held = t_core_depth;
  while (t_core_depth > 0) core_mutex_unlock();
  return held;
}

}  // namespace jix
