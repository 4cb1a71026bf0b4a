// The main thread and the core mutex.
//
// The thread that initialises the core is the main thread: only it runs the
// interpreter, prints on the terminal, records the error state and unwinds.
// Text output and messages hold the recursive core mutex while they print.
#pragma once

namespace jix {

// Makes the calling thread the main thread.
void thread_assert_main();
// True on the main thread (and before any thread has been declared main).
bool thread_is_main();

// The recursive core mutex, with a depth count so that code about to unwind
// or end the process can release it completely.
void core_mutex_lock();
void core_mutex_unlock();
// Releases every level the calling thread holds; returns how many it held.
int core_mutex_release_all();

}  // namespace jix
