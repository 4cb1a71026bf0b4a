#include "host/timers.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "dgraphics/graphics.hpp"
#include "host/os.hpp"
#include "host/uicb.hpp"
#include "windows/gui/win_msgloop.hpp"

namespace jix {
namespace {

using Clock = std::chrono::steady_clock;

struct Slot {
  int id = 0;  // 0: free
  JIX_ASYNC_TIMER_CB callback = nullptr;
  void *data = nullptr;
  Clock::time_point due;
  bool fired = false;
  std::thread thread;
};

struct Timers {
  std::mutex table_mutex;  // the slots and the identifier counter
  std::mutex queue_mutex;  // the pipe and the fired timers' part of the pending word; taken after table_mutex
  std::condition_variable wake;
  std::array<Slot, JIX_ASYNC_TIMER_SLOTS> slots;
  int last_id = 0;
  int pipe_fd[2] = {-1, -1};
  bool blocked = false;  // main thread only
  bool running = false;  // main thread only
};

std::atomic<int> &pending_word() { return timers_pending_word(); }

Timers &timers() {
  static Timers t;
  return t;
}

// The housekeeping tick (timers_start_housekeeping); its due mark is a bit
// of the pending word.
struct Housekeeping {
  void (*pass)() = nullptr;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
  Housekeeping() = default;
  Housekeeping(const Housekeeping &) = delete;
  Housekeeping &operator=(const Housekeeping &) = delete;
  ~Housekeeping() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }
};

Housekeeping &housekeeping() {
  static Housekeeping h;
  return h;
}

bool housekeeping_due() { return (pending_word().load(std::memory_order_relaxed) & kTimersTickDue) != 0; }

static_assert(std::atomic<int>::is_always_lock_free, "raised from signal handlers");

// A pass falls due an interval after the last one ran. One that falls due
// while the main thread idles in a wait is taken when statements run
// again; until then the thread sleeps, so that an idle session is not woken.
void housekeeping_thread(int interval_ms) {
  Housekeeping &h = housekeeping();
  std::unique_lock lock(h.mutex);
  for (;;) {
    if (h.wake.wait_for(lock, std::chrono::milliseconds(interval_ms), [&h] { return h.stop; })) return;
    pending_word().fetch_or(kTimersTickDue);
    h.wake.wait(lock, [&h] { return h.stop || !housekeeping_due(); });
    if (h.stop) return;
  }
}

// Frees a slot and hands back its thread, which the caller joins after
// releasing the table mutex. Called with both mutexes held.
std::thread release_slot(Slot &s) {
  if (s.fired) pending_word().fetch_sub(kTimersFiredUnit);
  std::thread t = std::move(s.thread);
  s = Slot{};
  return t;
}

void join_all(std::vector<std::thread> &threads) {
  for (std::thread &t : threads)
    if (t.joinable()) t.join();
}

void drain_pipe() {
  int id;
  while (timers().pipe_fd[0] >= 0 && read(timers().pipe_fd[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id)) {
  }
}

// The thread of one timer: sleeps until due unless the timer goes first,
// then posts its identifier.
void timer_thread(size_t index, int id) {
  Timers &t = timers();
  std::unique_lock table(t.table_mutex);
  Slot &s = t.slots[index];
  if (t.wake.wait_until(table, s.due, [&] { return s.id != id; })) return;
  std::lock_guard queue(t.queue_mutex);
  s.fired = true;
  pending_word().fetch_add(kTimersFiredUnit);
  if (write(t.pipe_fd[1], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) {
    // The pipe holds at most one identifier per slot, far below its
    // capacity; a failed write leaves the timer counted but unposted, and
    // the next dispatch finds it by its fired mark.
  }
}

// The next fired timer, taken out of the table, or false when none.
bool take_fired(JIX_ASYNC_TIMER_CB &callback, void *&data, int &id, std::thread &thread) {
  Timers &t = timers();
  std::lock_guard table(t.table_mutex);
  std::lock_guard queue(t.queue_mutex);
  int posted;
  while (read(t.pipe_fd[0], &posted, sizeof posted) == static_cast<ssize_t>(sizeof posted)) {
    for (Slot &s : t.slots) {
      if (s.id == posted && s.fired) {
        callback = s.callback;
        data = s.data;
        id = s.id;
        thread = release_slot(s);
        return true;
      }
    }
  }
  // Posted identifiers of cancelled timers were skipped above; a timer whose
  // post did not reach the pipe is still found by its mark.
  for (Slot &s : t.slots) {
    if (s.id && s.fired) {
      callback = s.callback;
      data = s.data;
      id = s.id;
      thread = release_slot(s);
      return true;
    }
  }
  return false;
}

}  // namespace

bool timers_pending() { return pending_word().load(std::memory_order_relaxed) != 0; }

void timers_start_housekeeping(void (*pass)(), int interval_ms) {
  Housekeeping &h = housekeeping();
  std::lock_guard lock(h.mutex);
  if (h.pass || !pass) return;
  h.pass = pass;
  try {
    h.thread = std::thread(housekeeping_thread, std::max(interval_ms, 1));
  } catch (const std::system_error &) {
    // Without the thread no pass falls due: the waits still run them.
  }
}
const std::atomic<int> &timers_pending_count() { return pending_word(); }

void timers_raise_signal_news() { pending_word().fetch_or(kTimersNews, std::memory_order_acq_rel); }
bool timers_take_signal_news() {
  if (!timers_signal_news_raised()) return false;
  return (pending_word().fetch_and(~kTimersNews, std::memory_order_acq_rel) & kTimersNews) != 0;
}

void wait_routine(int, JIX_VPTR argv[], char *) {
  double seconds = JIX_DoubleScalar(argv[0]);
  if (!(seconds > 0)) return;
  // Graphics output waiting in a buffer is shown before the wait.
  JIX_GrLeaveGraphics(0);
  double whole = std::floor(seconds);
  for (double i = 0; i < whole; i++) {
    if (JIX_BailOut(0)) return;
    JIX_TimerSet(1000000, nullptr, nullptr, nullptr);
  }
  if (JIX_BailOut(0)) return;
  JIX_TimerSet(static_cast<int64_t>(std::llround((seconds - whole) * 1e6)), nullptr, nullptr, nullptr);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_TimerSet(int64_t microseconds, void (*callback)(void), void *, void *) {
  if (callback) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "non-blocking timer not available in JIX_TimerSet on this platform");
    return;
  }
  JIX_UicbYield(0);
  // Whole milliseconds: below 1000 microseconds nothing is slept. The sleep
  // runs the window system's loop and the core's timers, and delivers the
  // interactive-tools events that arrive meanwhile.
  const int64_t milliseconds = microseconds / 1000;
  if (milliseconds > 0) win_idle_sleep(milliseconds * 1000);
}

void JIX_AsyncTimerInit(void) {
  Timers &t = timers();
  std::lock_guard table(t.table_mutex);
  std::lock_guard queue(t.queue_mutex);
  if (t.pipe_fd[0] >= 0) return;
  if (pipe2(t.pipe_fd, O_NONBLOCK | O_CLOEXEC) != 0) {
    t.pipe_fd[0] = t.pipe_fd[1] = -1;
    JIX_MessageErrno(JIX_M_THR_INTERR, errno, MSG_RET, "cannot make the timer event");
  }
}

int JIX_AsyncTimerSet(double seconds, JIX_ASYNC_TIMER_CB callback, void *data, int action) {
  JIX_AsyncTimerInit();
  Timers &t = timers();
  if (t.pipe_fd[0] < 0) {
    JIX_Message(JIX_M_THR_INTERR, action, "the timer event is not available");
    return 0;
  }
  std::lock_guard table(t.table_mutex);
  size_t index = 0;
  while (index < t.slots.size() && t.slots[index].id) index++;
  if (index == t.slots.size()) {
    JIX_Message(JIX_M_THR_TOOMANY, action);
    return 0;
  }
  Slot &s = t.slots[index];
  s.id = ++t.last_id;
  s.callback = callback;
  s.data = data;
  auto delay = std::chrono::duration<double>(seconds > 0 ? seconds : 0);
  s.due = Clock::now() + std::chrono::duration_cast<Clock::duration>(delay);
  try {
    s.thread = std::thread(timer_thread, index, s.id);
  } catch (const std::system_error &) {
    s = Slot{};
    JIX_Message(JIX_M_THR_INTERR, action, "cannot start the timer thread");
    return 0;
  }
  return s.id;
}

int JIX_AsyncTimerCancel(int id) {
  Timers &t = timers();
  std::thread thread;
  {
    std::lock_guard table(t.table_mutex);
    std::lock_guard queue(t.queue_mutex);
    for (Slot &s : t.slots)
      if (id && s.id == id) thread = release_slot(s);
  }
  if (!thread.joinable()) return 0;
  t.wake.notify_all();
  thread.join();
  return 1;
}

void JIX_AsyncTimerReset(int restart) {
  Timers &t = timers();
  std::vector<std::thread> threads;
  {
    std::lock_guard table(t.table_mutex);
    std::lock_guard queue(t.queue_mutex);
    for (Slot &s : t.slots)
      if (s.id) threads.push_back(release_slot(s));
    // Every fired timer left the pending word with its slot; the duties'
    // bits are theirs to clear.
    drain_pipe();
    if (restart) t.last_id = 0;
  }
  t.wake.notify_all();
  join_all(threads);
}

int JIX_AsyncTimerEvent(void) { return timers().pipe_fd[0]; }

void JIX_AsyncTimerInvokeCallbacks(void) {
  Timers &t = timers();
  if (Housekeeping &h = housekeeping();
      housekeeping_due() && (pending_word().fetch_and(~kTimersTickDue) & kTimersTickDue)) {
    {
      std::lock_guard lock(h.mutex);  // the thread is waiting or sees the pass taken
    }
    h.wake.notify_all();
    h.pass();
  }
  if (t.blocked || t.running || JIX_AsyncTimerPending() == 0) return;
  t.running = true;
  struct Done {
    ~Done() { timers().running = false; }
  } done;
  JIX_ASYNC_TIMER_CB callback;
  void *data;
  int id;
  std::thread thread;
  while (take_fired(callback, data, id, thread)) {
    if (thread.joinable()) thread.join();
    if (callback) callback(id, data);
  }
}

int JIX_AsyncTimerBlock(int block) {
  int previous = timers().blocked ? 1 : 0;
  timers().blocked = block != 0;
  return previous;
}

int JIX_AsyncTimerPending(void) { return pending_word().load() / kTimersFiredUnit; }

}  // extern "C"
