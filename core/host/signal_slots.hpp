// A fixed table of records that signal handlers read while the rest of the
// process adds and removes them, with no lock and no allocation: a slot is
// claimed by a compare-exchange (free to busy), filled, and then made live
// with release order; a handler reads only live slots (acquire order), and a
// slot taken away goes back to free.
#pragma once

#include <atomic>

namespace jix {

template <class Record, int Size = 64> class SignalSlots {
 public:
  static_assert(std::atomic<int>::is_always_lock_free, "signal handlers read the slots' states");
  static constexpr int kSize = Size;

  // Claims a free slot, fills its record with fill(record) and makes it
  // live: its index, or -1 when every slot is taken.
  template <class Fill> int add(Fill &&fill) {
    for (int i = 0; i < Size; ++i) {
      int expected = kFree;
      if (!slots_[i].state.compare_exchange_strong(expected, kBusy)) continue;
      fill(slots_[i].record);
      slots_[i].state.store(kLive, std::memory_order_release);
      return i;
    }
    return -1;
  }

  // Frees the slot of an index add gave (others are passed over).
  void remove(int index) {
    if (index >= 0 && index < Size) slots_[index].state.store(kFree, std::memory_order_release);
  }

  // Takes the first live slot whose record match(record) accepts away from
  // the handlers, lets release(record) undo what the record holds, and
  // frees it. False when no live slot matched.
  template <class Match, class Release> bool remove_first(Match &&match, Release &&release) {
    for (Slot &slot : slots_) {
      int expected = kLive;
      if (slot.state.load(std::memory_order_acquire) != kLive || !match(slot.record) ||
          !slot.state.compare_exchange_strong(expected, kBusy))
        continue;
      release(slot.record);
      slot.state.store(kFree, std::memory_order_release);
      return true;
    }
    return false;
  }

  // Calls visit(record) for the live slots, in index order, until it
  // returns true; whether one did. Safe in a signal handler when visit is.
  template <class Visit> bool visit_live(Visit &&visit) {
    for (Slot &slot : slots_)
      if (slot.state.load(std::memory_order_acquire) == kLive && visit(slot.record)) return true;
    return false;
  }

  // The record of an index add gave.
  Record &operator[](int index) { return slots_[index].record; }

 private:
  enum State : int { kFree, kBusy, kLive };
  struct Slot {
    std::atomic<int> state{kFree};
    Record record;
  };
  Slot slots_[Size];
};

}  // namespace jix
