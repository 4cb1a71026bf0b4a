// Variables of other call levels and of COMMON blocks reached by name
// (SCOPE_LEVEL, SCOPE_VARFETCH, SCOPE_VARNAME, SCOPE_TRACEBACK), and the
// keywords a routine received through _REF_EXTRA, by reference.
#pragma once

#include <vector>

#include "jix_export.h"

namespace jix {

JIX_VPTR fn_scope_level(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_scope_traceback(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_scope_varfetch(int argc, JIX_VPTR argv[], char *argk);  // exported as JIX_scope_varfetch
JIX_VPTR fn_scope_varname(int argc, JIX_VPTR argv[], char *argk);

// The routine of the frame at call level `level` (as SCOPE_VARFETCH counts
// levels); null when there is no frame, and for the main level when
// main_is_null is set.
PROBLK *JIX_ScopeLevelRoutine(int level, bool main_is_null);

// The variable of symbol `name` of frame f's routine: found, or added when
// create is set (null when absent and not created). A symbol without a slot
// gets one.
JIX_VPTR scope_frame_variable(JIX_FRAME *f, JIX_IDENT *name, bool create);

// One keyword a routine received through _REF_EXTRA: its name (upper case, as
// the call wrote it) and the variable the caller passed for it.
struct RefExtraKeyword {
  JIX_IDENT *name;
  JIX_VPTR var;
};

// Records the _REF_EXTRA keywords of a new frame. Values that are not named
// variables (expressions, constants) are copied into storage the frame owns
// until it goes. Returns the STRING vector of their names for the routine's
// _REF_EXTRA parameter (a temporary).
JIX_VPTR ref_extra_bind(JIX_FRAME *f, const std::vector<RefExtraKeyword> &keywords);
// The variable passed under `name` through frame f's _REF_EXTRA, searched
// from the last keyword to the first; null when none.
JIX_VPTR ref_extra_lookup(JIX_FRAME *f, JIX_IDENT *name);
// The keywords named by the elements of a STRING value (as a routine passes
// on its _REF_EXTRA keywords with _EXTRA=names) that frame f received through
// _REF_EXTRA; names it did not receive are left out.
std::vector<RefExtraKeyword> ref_extra_named(JIX_FRAME *f, JIX_VPTR names);
// Forgets what frames no longer on the frame chain received (a frame that
// returned, or one unwound by an error or RETALL). Every return does it: the
// test that nothing is held stays in line.
extern bool g_ref_extra_held;
void ref_extra_release_gone_held();
inline void ref_extra_release_gone() {
  if (g_ref_extra_held) [[unlikely]]
    ref_extra_release_gone_held();
}

}  // namespace jix
