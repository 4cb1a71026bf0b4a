#include "host/thread.hpp"

#include "host/tpool.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

// A thread made by JIX_ThreadCreate.
struct _jix_thread {
  std::thread thread;
};

namespace jix {
namespace {

std::atomic<std::thread::id> g_main_thread{};
JIX_THREAD_MUTEX &core_mutex() {
  static JIX_THREAD_MUTEX m;
  return m;
}

bool held_by_me(const JIX_THREAD_MUTEX &m) { return m.depth > 0 && m.owner == std::this_thread::get_id(); }

}  // namespace

void thread_assert_main() { g_main_thread.store(std::this_thread::get_id()); }

bool thread_is_main() {
  std::thread::id main = g_main_thread.load();
  return main == std::thread::id{} || main == std::this_thread::get_id();
}

void mutex_lock(JIX_THREAD_MUTEX &m) {
  m.mutex.lock();
  m.owner = std::this_thread::get_id();
  m.depth++;
}

bool mutex_unlock(JIX_THREAD_MUTEX &m) {
  if (!held_by_me(m)) return false;
  if (--m.depth == 0) m.owner = std::thread::id{};
  m.mutex.unlock();
  return true;
}

int mutex_release_all(JIX_THREAD_MUTEX &m) {
  if (!held_by_me(m)) return 0;
  int held = m.depth;
  while (held_by_me(m)) mutex_unlock(m);
  return held;
}

StackRoom thread_stack_room() {
  // Read once per thread: the bounds of a thread's stack do not change.
  struct Bounds {
    uintptr_t low = 0;
    size_t size = SIZE_MAX;
    Bounds() {
      pthread_attr_t attr;
      if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
      void *addr = nullptr;
      size_t bytes = 0;
      if (pthread_attr_getstack(&attr, &addr, &bytes) == 0 && addr && bytes) {
        low = reinterpret_cast<uintptr_t>(addr);
        size = bytes;
      }
      pthread_attr_destroy(&attr);
    }
  };
  thread_local const Bounds bounds;
  if (!bounds.low) return {SIZE_MAX, SIZE_MAX};
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return {bounds.size, here > bounds.low ? here - bounds.low : 0};
}

bool thread_stack_short(size_t reserve) {
#if defined(__SANITIZE_ADDRESS__)
  reserve *= 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  reserve *= 4;
#endif
#endif
  const StackRoom room = thread_stack_room();
  return room.left < std::min(reserve, room.size / 4);
}

void core_mutex_lock() { mutex_lock(core_mutex()); }
void core_mutex_unlock() { mutex_unlock(core_mutex()); }
int core_mutex_release_all() { return mutex_release_all(core_mutex()); }

}  // namespace jix

namespace {

// The ids handed out by JIX_ThreadAssertMain, one per thread that has been
// main, live as long as the process: a host gets back an opaque pointer that
// it may later pass in again to restore the previous main thread.
void *main_token_of(std::thread::id id) {
  // Never destroyed: a host thread may still change the main thread while
  // the process's exit handlers run.
  static std::mutex &guard = *std::make_unique<std::mutex>().release();
  static auto &tokens = *std::make_unique<std::vector<std::unique_ptr<std::thread::id>>>().release();
  if (id == std::thread::id{}) return nullptr;
  std::lock_guard<std::mutex> lock(guard);
  for (auto &t : tokens)
    if (*t == id) return t.get();
  tokens.push_back(std::make_unique<std::thread::id>(id));
  return tokens.back().get();
}

void thread_message(int code, int action, JIX_ERRSTATE *errstate, const char *what) {
  JIX_MessageSyscode2(code, JIX_MSG_SYSCODE_NONE, 0, action, errstate, what);
}

}  // namespace

extern "C" {

void *JIX_ThreadAssertMain(void *thread) {
  void *previous = main_token_of(jix::g_main_thread.load());
  std::thread::id id = thread ? *static_cast<std::thread::id *>(thread) : std::this_thread::get_id();
  jix::g_main_thread.store(id);
  return previous;
}

int JIX_ThreadIsMain(void) { return jix::thread_is_main(); }

int JIX_ThreadStackShort(size_t reserve) { return jix::thread_stack_short(reserve) ? 1 : 0; }

JIX_THREAD *JIX_ThreadCreate(JIX_THREAD_FN fn, void *arg, int action, JIX_ERRSTATE *errstate) {
  auto t = std::make_unique<_jix_thread>();
  try {
    t->thread = std::thread([fn, arg] { fn(arg); });
  } catch (const std::system_error &e) {
    thread_message(JIX_M_THR_INTERR, action, errstate, e.what());
    return nullptr;
  }
  return t.release();
}

void JIX_ThreadJoin(JIX_THREAD *thread) {
  if (!thread) return;
  std::unique_ptr<_jix_thread> owned(thread);
  if (owned->thread.joinable()) owned->thread.join();
}

void JIX_ThreadSleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

JIX_THREAD_MUTEX *JIX_ThreadMutexCreate(void) { return std::make_unique<JIX_THREAD_MUTEX>().release(); }

void JIX_ThreadMutexDestroy(JIX_THREAD_MUTEX *mutex) { std::unique_ptr<JIX_THREAD_MUTEX> owned(mutex); }

int JIX_ThreadMutexLock(JIX_THREAD_MUTEX *mutex, int, int, JIX_ERRSTATE *) {
  if (mutex) jix::mutex_lock(*mutex);
  return 1;
}

void JIX_ThreadMutexUnlock(JIX_THREAD_MUTEX *mutex, int all, int action, JIX_ERRSTATE *errstate) {
  if (!mutex) return;
  bool ok = all ? (jix::mutex_release_all(*mutex), true) : jix::mutex_unlock(*mutex);
  if (!ok) thread_message(JIX_M_THR_INTERR, action, errstate, "unlocking a mutex the thread does not hold");
}

JIX_THREAD_MUTEX *JIX_ThreadCoreMutex(void) { return &jix::core_mutex(); }

void JIX_ThreadInit(void) {
  // The core mutex exists from here on; the calling thread is the main one
  // unless a host declared another before.
  JIX_ThreadCoreMutex();
  if (jix::g_main_thread.load() == std::thread::id{}) jix::thread_assert_main();
}

JIX_THREAD_MUTEX *JIX_InitializeCriticalSection(void) {
  void *memory = JIX_MemAlloc(sizeof(JIX_THREAD_MUTEX), "JIX_InitializeCriticalSection", MSG_LONGJMP);
  return std::construct_at(static_cast<JIX_THREAD_MUTEX *>(memory));
}

void JIX_EnterCriticalSection(JIX_THREAD_MUTEX *lock) {
  if (lock) jix::mutex_lock(*lock);
}

void JIX_LeaveCriticalSection(JIX_THREAD_MUTEX *lock) {
  if (lock) jix::mutex_unlock(*lock);
}

void JIX_DeleteCriticalSection(JIX_THREAD_MUTEX *lock) {
  if (!lock) return;
  std::destroy_at(lock);
  JIX_MemFreeMSG_INFO(lock, "JIX_InitializeCriticalSection");
}

void JIX_ThreadHelp(void) {
  const jix::CpuState &cpu = jix::cpu_state();
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE, "Processors: %d", JIX_ThreadNumCPU());
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE,
                 "Thread pool: %d thread(s), minimum %lld, maximum %lld elements", jix::tpool_nthreads(),
                 static_cast<long long>(cpu.tpool_min_elts), static_cast<long long>(cpu.tpool_max_elts));
  JIX_ToutPrintf(JIX_TOUT_F_NLPOST | JIX_TOUT_F_MORE, "Calling thread is %sthe main thread",
                 jix::thread_is_main() ? "" : "not ");
}

}  // extern "C"
