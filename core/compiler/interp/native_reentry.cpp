#include "compiler/interp/native_reentry.hpp"

#include <cstddef>

#include "host/thread.hpp"
#include "jix_export.h"

namespace jix {
namespace {

// The room an entry keeps for the code it runs before the next entry can
// check (an EXECUTE's statement, a built-in routine between two entries)
// and for reporting and unwinding an error.
constexpr size_t kReserve = size_t{256} << 10;

}  // namespace

void native_reentry_check() {
  if (!thread_stack_short(kReserve)) return;
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "calls from native code nested too deeply for the thread's stack");
}

}  // namespace jix
