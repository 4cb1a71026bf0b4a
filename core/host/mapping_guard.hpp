// Shared mappings guarded against an object cut short by another process.
// A touch of a page of a MAP_SHARED mapping past its object's end raises
// SIGBUS, which would end the session. While a mapping is registered here, a
// SIGBUS inside it instead maps private zero pages over the rest of the
// mapping, from the touched page on, and the touch goes on; the mapping is
// marked cut, for the interpreter to report at the end of the statement.
// After the report the pages mapped over are made inaccessible, so that a
// later touch of them (SIGSEGV, taken the same way) is reported again.
// SIGBUS and SIGSEGV elsewhere go to the handler that was there before, or
// to the default action. SHMMAP's segments register here; the GMEM bridge's
// mappings (made by its client library) do not: their views check the
// object's length when made and read, but a touch through memory taken
// before a cut is not guarded there.
#pragma once

#include <cstddef>

#include "host/timers.hpp"

namespace jix {

// Registers the mapping of length bytes at base (a page boundary); its slot,
// or -1 when the table is full (the mapping is then not guarded). Installs
// the handlers on the first call.
int mapping_guard_add(void *base, size_t length);
// Forgets the slot's mapping (before it is unmapped).
void mapping_guard_remove(int slot);

// Whether some mapping was cut since the last take: one load. The news is
// raised among the timers' pending events (timers_raise_signal_news), which
// the interpreter's checks look at anyway.
inline bool mapping_guard_news_pending() { return timers_signal_news_raised(); }

// Whether the slot's mapping was cut since its last report; when it was,
// clears the mark and makes the pages mapped over inaccessible. Call
// mapping_guard_take_news first.
bool mapping_guard_take_cut(int slot);
// Clears the news mark (before the slots are looked at): true when it was
// set.
inline bool mapping_guard_take_news() { return timers_take_signal_news(); }

}  // namespace jix
