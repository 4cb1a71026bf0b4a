// Variables a built-in routine works on through their data while it calls a
// language routine back (an integrand, an objective, a derivative). The
// called routine may re-make, free or retype any variable it can reach, the
// routine's arguments among them; the data the built-in holds would then be
// gone. A watch notes the storage of each such variable when the built-in
// starts its work; after every call back into the language the storage is
// compared (arg_watch_check, run by the interpreter's call from native
// code), and a variable whose storage changed stops the built-in with an
// error instead of letting it read or write memory the variable no longer
// owns. The watches are the exported JIX_ArgWatchBegin and JIX_ArgWatchEnd,
// so the routines of extension modules share them with the core's.
//
//   jix::ArgWatch watch({p, xi});   // P and XI are worked on in place
//   nr::powell(...);                // each call back is checked
#pragma once

#include <initializer_list>

#include "jix_export.h"

namespace jix {

class ArgWatch {
 public:
  ArgWatch(std::initializer_list<JIX_VPTR> vars) : ArgWatch(static_cast<int>(vars.size()), vars.begin()) {}
  ArgWatch(int n, JIX_VPTR const *vars) : mark_(JIX_ArgWatchBegin(n, vars)) {}
  ArgWatch(const ArgWatch &) = delete;
  ArgWatch &operator=(const ArgWatch &) = delete;
  ~ArgWatch() { JIX_ArgWatchEnd(mark_); }

 private:
  size_t mark_;
};

// Raises an error (MSG_LONGJMP) naming the first watched variable whose
// storage is no longer what its watch noted.
void arg_watch_check();

}  // namespace jix
