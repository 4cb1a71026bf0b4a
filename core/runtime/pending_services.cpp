#include "runtime/pending_services.hpp"

#include <cstdlib>

namespace {

[[noreturn]] void missing(const char *what) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, what);
  std::abort();  // only reached where messages cannot unwind (another thread)
}

}  // namespace

extern "C" {

JIX_VPTR JIX_FindNamedVariable(const char *, int) {
  missing("variable lookup (JIX_FindNamedVariable) is not available");
}

char *JIX_VarName(JIX_VPTR v) {
  // Named variables live in frames, COMMON blocks, system variables and heap
  // variables, none of which exist yet, so no variable can have a name: the
  // name lookup's own answer for that case is "<No name>". The description
  // of unnamed values (temporaries, constants) is not available.
  if (v->flags & (JIX_VAR_TEMP | JIX_VAR_READONLY))
    missing("names of temporary and read-only values (JIX_VarName) are not available");
  static char no_name[] = "<No name>";
  return no_name;
}




}  // extern "C"

namespace jix {

void help_var_line(JIX_VPTR) {
  JIX_Message(JIX_M_INTERR, MSG_RET, "the HELP line of a variable (JIX_HelpVar) is not available");
}

}  // namespace jix
