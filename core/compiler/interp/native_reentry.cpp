#include "compiler/interp/native_reentry.hpp"

#include <algorithm>
#include <cstddef>

#include "host/thread.hpp"
#include "jix_export.h"

namespace jix {
namespace {

// The room an entry keeps for the code it runs before the next entry can
// check (an EXECUTE's statement, a built-in routine between two entries)
// and for reporting and unwinding an error; the sanitizers' frames are
// several times larger. A thread with a small stack keeps a quarter of it.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kReserve = size_t{1} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kReserve = size_t{1} << 20;
#else
constexpr size_t kReserve = size_t{256} << 10;
#endif
#else
constexpr size_t kReserve = size_t{256} << 10;
#endif

}  // namespace

void native_reentry_check() {
  const StackRoom room = thread_stack_room();
  if (room.left >= std::min(kReserve, room.size / 4)) return;
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "calls from native code nested too deeply for the thread's stack");
}

}  // namespace jix
