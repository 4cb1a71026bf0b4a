// Shared mappings guarded against an object cut short (see
// host/mapping_guard.hpp). The handler reads only the slot table and makes
// only system calls (mmap, mprotect, sigaction, raise).
#include "host/mapping_guard.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#include "host/signal_slots.hpp"

namespace jix {
namespace {

struct Guarded {
  uintptr_t base = 0;
  uintptr_t end = 0;
  // The first page mapped over (0: none), and whether that is unreported.
  std::atomic<uintptr_t> cut_from{0};
  std::atomic<int> cut{0};
};
SignalSlots<Guarded> g_slots;
static_assert(std::atomic<uintptr_t>::is_always_lock_free, "the signal handler reads it");

uintptr_t g_page = 4096;
struct sigaction g_previous_bus, g_previous_segv;

// The fault goes where it would have gone without this guard.
void pass_on(int number, siginfo_t *info, void *context) {
  const struct sigaction &previous = number == SIGBUS ? g_previous_bus : g_previous_segv;
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(number, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(number);
    return;
  }
  // The default action: a fault recurs when the instruction runs again, a
  // signal sent is sent again (blocked until the handler returns).
  struct sigaction act {};
  act.sa_handler = SIG_DFL;
  sigemptyset(&act.sa_mask);
  sigaction(number, &act, nullptr);
  if (info->si_code <= 0) raise(number);
}

extern "C" void on_mapping_fault(int number, siginfo_t *info, void *context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  // A fault the kernel raised (a signal sent by a process has no address).
  bool taken = false;
  if (info->si_code > 0) {
    // The first live mapping that holds the address decides.
    g_slots.visit_live([&](Guarded &s) {
      if (address < s.base || address >= s.end) return false;
      const uintptr_t page = address & ~(g_page - 1);
      const uintptr_t from = s.cut_from.load(std::memory_order_relaxed);
      if (number == SIGBUS) {
        // Past the object's end: zero pages of our own from here on.
        taken = mmap(reinterpret_cast<void *>(page), s.end - page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
        if (taken && (from == 0 || page < from)) s.cut_from.store(page, std::memory_order_relaxed);
      } else if (from != 0 && page >= from) {
        // A page made inaccessible after the report: touched again.
        taken = mprotect(reinterpret_cast<void *>(from), s.end - from, PROT_READ | PROT_WRITE) == 0;
      }
      if (taken) s.cut.store(1, std::memory_order_release);
      return true;
    });
  }
  if (taken) {
    timers_raise_signal_news();
    return;
  }
  pass_on(number, info, context);
}

void install_handlers() {
  // The handler raises the news among the timers' events: made here, since a
  // handler may not make them.
  (void)timers_pending();
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) g_page = static_cast<uintptr_t>(page);
  struct sigaction act {};
  act.sa_sigaction = on_mapping_fault;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigaction(SIGBUS, &act, &g_previous_bus);
  sigaction(SIGSEGV, &act, &g_previous_segv);
}

}  // namespace

int mapping_guard_add(void *base, size_t length) {
  static std::once_flag installed;
  std::call_once(installed, install_handlers);
  return g_slots.add([&](Guarded &s) {
    s.base = reinterpret_cast<uintptr_t>(base);
    s.end = s.base + length;
    s.cut_from.store(0, std::memory_order_relaxed);
    s.cut.store(0, std::memory_order_relaxed);
  });
}

void mapping_guard_remove(int slot) { g_slots.remove(slot); }

bool mapping_guard_take_cut(int slot) {
  if (slot < 0 || slot >= g_slots.kSize) return false;
  Guarded &s = g_slots[slot];
  if (!s.cut.exchange(0, std::memory_order_acq_rel)) return false;
  const uintptr_t from = s.cut_from.load(std::memory_order_relaxed);
  if (from) (void)mprotect(reinterpret_cast<void *>(from), s.end - from, PROT_NONE);
  return true;
}

}  // namespace jix
