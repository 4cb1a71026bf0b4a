// The main thread, the core mutex, critical sections and plain threads.
//
// The thread that initialises the core is the main thread: only it runs the
// interpreter, prints on the terminal, records the error state and unwinds.
// Text output and messages hold the recursive core mutex while they print.
// The C entries (JIX_Thread*) are declared in core/export/jix_services.h.
#pragma once

#include <cstddef>
#include <mutex>
#include <thread>

#include "jix_export.h"

// A recursive mutex that knows how many levels its owner holds, so that code
// about to unwind or end the process can release it completely.
struct _jix_thread_mutex {
  std::recursive_mutex mutex;
  std::thread::id owner{};  // written only by the thread holding the mutex
  int depth = 0;
};

namespace jix {

// Makes the calling thread the main thread.
void thread_assert_main();
// True on the main thread (and before any thread has been declared main).
bool thread_is_main();

// Take and release one level of a mutex; release_all releases every level
// the calling thread holds and returns how many there were.
void mutex_lock(JIX_THREAD_MUTEX &m);
bool mutex_unlock(JIX_THREAD_MUTEX &m);
int mutex_release_all(JIX_THREAD_MUTEX &m);

// The recursive core mutex.
void core_mutex_lock();
void core_mutex_unlock();
// Releases every level the calling thread holds; returns how many it held.
int core_mutex_release_all();

// The calling thread's stack: its size, and the room left below the
// caller's frame (the stack grows down), in bytes. Both are SIZE_MAX when
// the system does not tell the thread's stack bounds.
struct StackRoom {
  size_t size;
  size_t left;
};
StackRoom thread_stack_room();
// Whether the thread's stack has less room left than a caller keeps for the
// work it cannot measure (what runs before a nested entry can check again,
// an interpreter frame, reporting and unwinding an error): reserve bytes,
// four times as many under the address sanitizer, whose frames are several
// times larger; on a thread with a small stack a quarter of the stack.
bool thread_stack_short(size_t reserve);

}  // namespace jix
