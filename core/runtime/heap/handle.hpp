// Handle routines of the language.
#pragma once

#include "jix_export.h"

namespace jix {

// Declares the handle routines in the interpreter's call form; the fn_ entries return a value and
// the pro_ entries return nothing.
JIX_VPTR fn_handle_create(int argc, JIX_VPTR argv[], char *argk);
void pro_handle_free(int argc, JIX_VPTR argv[], char *argk);
void pro_handle_value(int argc, JIX_VPTR argv[], char *argk);
void pro_handle_move(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_handle_info(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
