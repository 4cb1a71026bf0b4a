// Dynamic linking: shareable libraries opened once and cached by path, their
// symbols, the unloading of every library at a full session reset, and the
// table of built-in CALL_EXTERNAL glue entries.
#pragma once

#include "jix_export.h"

extern "C" {

// Who asks for a library; kept with its cache entry.
#define JIX_DLINK_USAGE_DLM 0x1       /* a loadable module's library */
#define JIX_DLINK_USAGE_CALLEXT 0x2   /* CALL_EXTERNAL */
#define JIX_DLINK_USAGE_LINKIMAGE 0x4 /* LINKIMAGE */
#define JIX_DLINK_USAGE_BRIDGE 0x8    /* an object-bridge library */

// Flags of JIX_DLinkGetSymbol.
#define JIX_DLINK_F_GLOBAL 0x1   /* the library's symbols resolve later libraries' references */
#define JIX_DLINK_F_QUIET 0x2    /* a missing symbol is no error: null without a message */
#define JIX_DLINK_F_RESIDENT 0x4 /* the library stays loaded through JIX_DLinkUnloadAll (a full session reset) */

// Loads the library at path once (later calls with the same path reuse it)
// and returns the address of symbol. Null after reporting with action
// (JIX_M_DYNAMIC_LINKER) when the library cannot be loaded or lacks the
// symbol.
void *JIX_DLinkGetSymbol(int usage, int flags, const char *path, const char *symbol, int action,
                         JIX_ERRSTATE *errstate);
// Unloads every library that was loaded through JIX_DLinkGetSymbol, except
// those asked for with JIX_DLINK_F_RESIDENT at least once: they stay loaded,
// and cached, for the rest of the process.
void JIX_DLinkUnloadAll(void);

// A CALL_EXTERNAL glue entry: calls entry with the values that args point
// at and stores its result at result.
typedef void (*JIX_DLINK_GLUE)(void *entry, void **args, void *result);
// Registers the built-in glue entries jix_ce_s_l_l_l, jix_ce_c_l_l_l
// (three LONG arguments, LONG result) and jix_ce_s_f_f_f, jix_ce_c_f_f_f
// (three FLOAT arguments, FLOAT result). The s and c forms name the two
// calling conventions of the 32-bit platform; here they are one convention.
void JIX_DLinkGlueInit(void);
// The built-in glue entry of that name, or null.
JIX_DLINK_GLUE JIX_DLinkGlueLookup(const char *name);

}  // extern "C"

namespace jix {

// The cached handle of the library at path, or null when it is not loaded.
void *dlink_loaded_handle(const char *path);

// LINKIMAGE, Name, Image [, Type [, Entry]] [, /FUNCT] [, /KEYWORDS]
// [, MIN_ARGS=] [, MAX_ARGS=]
void linkimage_routine(int argc, JIX_VPTR argv[], char *argk);

// CALL_EXTERNAL(Image, Entry [, P1, ..., Pn] [, VALUE=] [, /D_VALUE | /F_VALUE | /L64_VALUE])
JIX_VPTR fn_call_external(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
