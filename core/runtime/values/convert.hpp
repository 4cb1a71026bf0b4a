// The language's type-conversion routines (BYTE, FIX, INT ... STRING) and the
// whole-variable conversion they share with the rest of the core.
#pragma once

#include "jix_export.h"

namespace jix {

// v converted to type, keeping its shape, with the element work split over
// the thread pool under settings (null: the system-wide ones). v itself when
// it already has the type (a boolean BYTE still gets a plain BYTE copy). An
// undefined, file, structure, pointer or object-reference v and a target
// that no value converts to are refused with their messages.
JIX_VPTR type_convert(JIX_VPTR v, int type, const JIX_TPOOL_KW *settings);

// The default formatting of the STRING function: a STRING temporary holding
// v formatted (v itself when it is a string already).
JIX_VPTR string_default_format(JIX_VPTR v, int ensure_simple);

// The built-in functions.
JIX_VPTR fn_byte(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_fix(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_long(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_float(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_double(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_uint(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_ulong(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_long64(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_ulong64(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_dcomplex(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
