// The core's unwinding, for C++ extension modules. A message raised with
// MSG_LONGJMP or MSG_IO_LONGJMP, once reported, is thrown as
// jix::MessageUnwind and caught by the innermost error trap of the core. A
// module may catch it only to release what it holds and rethrow it
// unchanged: catch (const jix::MessageUnwind &) { release(); throw; }.
#pragma once

namespace jix {

struct __attribute__((visibility("default"))) MessageUnwind {
  int action;  // the action word the message was raised with (action and attributes)
};

}  // namespace jix
