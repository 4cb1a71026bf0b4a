// A call from native code under an error trap of its own: what the call
// leaves checked out has a temporaries level of its own; an error (already
// reported where it was raised) releases that level and the call answers 0,
// a call that completes hands the level to the caller's. An end of the
// statement or of the session goes on unwinding, the call's temporaries back
// in the caller's level.
#pragma once

#include "runtime/structs/structref.hpp"
#include "runtime/memory/tmpvar.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {

template <class Call> int trapped_native_call(Call &&call) {
  const int ref_levels = struct_ref_level_count();
  JIX_TMPVAR_NODE level{};
  JIX_TmpvarPushLevel(&level);
  try {
    const int status = call();
    tmpvar_join_and_pop(&level);
    return status;
  } catch (const MessageUnwind &) {
    struct_ref_level_count() = ref_levels;
    JIX_TmpvarControl(JIX_TMPVAR_CTL_RELEASE);
    JIX_TmpvarPopLevel(&level);
    return 0;
  } catch (...) {
    tmpvar_join_and_pop(&level);
    throw;
  }
}

}  // namespace jix
