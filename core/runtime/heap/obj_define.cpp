// Structures and classes defined by a NAME__DEFINE procedure of the language:
// the procedure is found among the compiled routines or compiled from its
// program file along the path, and run with no arguments.
#include <cstring>

#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/frame.hpp"
#include "compiler/interp/problk.hpp"
#include "runtime/structs/struct.hpp"

namespace jix {
namespace {

PROBLK *compiled_procedure(JIX_IDENT *name) {
  auto *r = static_cast<PROBLK *>(JIX_RBtreeSearch_ID(user_procedures(), name));
  return r && r->code_len > 0 ? r : nullptr;
}

// Whether r runs in a frame of the current call chain.
bool running(const PROBLK *r) {
  for (JIX_FRAME *f = current_frame(); f; f = f->caller)
    if (f->routine == r) return true;
  return false;
}

// Runs the procedure; false when there is none and no file defines it, or
// when it is being compiled or already running: a definition that needs its
// own structure (a structure of its name among its tags, a class that
// inherits itself, also through other definitions) does not call itself
// again, and its structure is then not defined.
bool run_define(JIX_IDENT *name) {
  PROBLK *r = compiled_procedure(name);
  if (!r) {
    if (!JIX_CompSourceExists(name->name)) return false;
    r = JIX_RoutineGetOrCreate(name, user_procedures());
    if (r->flags & JIX_PROBLK_F_COMPILING) return false;
    if (!JIX_CompileLibraryRoutine(r, false)) return false;
  }
  if (running(r)) return false;
  JIX_SYSPROC_CALL call{};
  call.name = name;
  call.routine = r;
  JIX_InterpCallFromSysproc(&call);
  if (call.result) JIX_Deltmp(call.result);
  return true;
}

bool define_available(JIX_IDENT *name) { return compiled_procedure(name) || JIX_CompSourceExists(name->name); }

const bool g_installed = [] {
  StructDefineProcedures procs;
  procs.run = run_define;
  procs.available = define_available;
  set_struct_define_procedures(procs);
  return true;
}();

}  // namespace
}  // namespace jix
