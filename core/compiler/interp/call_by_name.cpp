// Calls of a routine by its name from native code (JIX_CallRoutineByStringEx):
// a built-in or compiled function or procedure, with arguments and keywords
// the caller built, under an error trap of its own.
#include <cstring>
#include <string>

#include "compiler/interp/call_by_name.hpp"
#include "compiler/codegen/compile_driver.hpp"
#include "compiler/interp/problk.hpp"
#include "host/dlm.hpp"
#include "runtime/messages/native_trap.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/messages/unwind.hpp"

namespace jix {
namespace {

// The number of leading positional entries of a keyword block, and whether
// any argument after them is named.
int positional_count(int argc, const char *argk) {
  if (!argk) return argc;
  int n = 0;
  while (n < argc && argk[n] == '\0') ++n;
  return n;
}

// A built-in routine: called as the interpreter calls it, with the
// caller's arguments left to the caller.
JIX_VPTR call_builtin_by_name(JIX_SYSFUN_DEF2 *d, bool function, int argc, JIX_VPTR *argv, char *argk) {
  if (d->flags & JIX_SYSFUN_DEF_F_DLM_STUB) d = JIX_DlmResolveRoutine(d);
  const int positional = positional_count(argc, argk);
  const bool named = positional < argc;
  const JIX_SYSFUN_DEF2 *previous = current_sysrtn();
  set_current_sysrtn(d);
  JIX_VPTR value = nullptr;
  try {
    if (named && !(d->flags & JIX_SYSFUN_DEF_F_KEYWORDS)) JIX_Message(JIX_M_KEYWORD_ILLEGAL, MSG_LONGJMP);
    if (positional < d->arg_min || (d->arg_max != JIX_SYSFUN_UNLIMITED && positional > d->arg_max))
      JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    char *keywords = (d->flags & JIX_SYSFUN_DEF_F_KEYWORDS) ? argk : nullptr;
    value = sysrtn_invoke(d, function, argc, argv, keywords);
  } catch (...) {
    set_current_sysrtn(previous);
    throw;
  }
  set_current_sysrtn(previous);
  return value;
}

// The compiled routine of that name, compiled from its file on the path
// when it has no code yet; null when there is none.
PROBLK *compiled_routine(JIX_IDENT *name, bool function) {
  PROBLK *r = JIX_RoutineGetOrCreate(name, function ? user_functions() : user_procedures());
  if (r->code_len == 0 && !JIX_CompileLibraryRoutine(r, function)) return nullptr;
  return r;
}

JIX_VPTR call_compiled(PROBLK *r, bool function, int argc, JIX_VPTR *argv, char *argk) {
  JIX_SYSPROC_CALL call{};
  call.is_function = function ? 1 : 0;
  call.argc = argc;
  call.name = r->name;
  call.routine = r;
  call.argv = argv;
  call.argk = argk;
  JIX_InterpCallFromSysproc(&call);
  return call.result;
}

// Finds and calls the routine; a function's value (null for a procedure).
// as_null: a procedure was called where a function was asked for.
JIX_VPTR call_by_name(const char *name, bool function, bool try_procedure, int argc, JIX_VPTR *argv, char *argk,
                      bool &as_null) {
  as_null = false;
  for (int pass = 0; pass < 2; ++pass) {
    const bool fn = pass == 0 ? function : false;
    if (pass == 1 && !(function && try_procedure)) break;
    if (JIX_SYSFUN_DEF2 *d = sysrtn_lookup(fn, name)) {
      as_null = function && !fn;
      return call_builtin_by_name(d, fn, argc, argv, argk);
    }
    JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
    if (PROBLK *r = compiled_routine(id, fn)) {
      as_null = function && !fn;
      return call_compiled(r, fn, argc, argv, argk);
    }
  }
  JIX_Message(JIX_M_UPRO_UNDEF, MSG_LONGJMP, name);
  return nullptr;
}

}  // namespace

JIX_VPTR call_function_by_name(const char *name, int argc, JIX_VPTR *argv) {
  bool as_null = false;
  return call_by_name(name, true, false, argc, argv, nullptr, as_null);
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_CallRoutineByStringEx(const char *name, JIX_VPTR result, int argc, JIX_VPTR *argv, char *argk, int,
                              int try_procedure) {
  if (!name || !*name || argc < 0 || (argc > 0 && !argv)) return 0;
  const bool function = result != nullptr;
  return trapped_native_call([&] {
    bool as_null = false;
    JIX_VPTR value = call_by_name(name, function, try_procedure != 0, argc, argv, argk, as_null);
    // A built-in function may hand back one of the arguments, which stay
    // the caller's.
    if (as_null) {
      sysrtn_result_free(value, argc, argv);
      value = JIX_GettmpNULL();
    }
    if (function && value)
      sysrtn_result_into(value, result, argc, argv);
    else
      sysrtn_result_free(value, argc, argv);
    return 1;
  });
}

}  // extern "C"
