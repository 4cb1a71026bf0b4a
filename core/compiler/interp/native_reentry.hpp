// Entries into the interpreter from native code: a routine or method called
// by a built-in routine, EXECUTE, a callback, a structure's __DEFINE
// procedure. Each nests on the calling thread's stack (calls within the
// language do not), so each first makes sure enough of it is left.
#pragma once

namespace jix {

// Raises "Internal error: ..." (unwinding) when the calling thread's stack
// has too little room left for another entry and the report of an error
// from it, so that no program ends the process by nesting entries.
void native_reentry_check();

}  // namespace jix
