/*
 * Built-in routine registry: the trees SystemFunctions and SystemProcedures
 * of JIX_SYSFUN_DEF2 records, registration (also of a routine already known),
 * enabling and disabling routines, the queries, and the full session reset.
 */
#ifndef JIX_EXPORT_SYSRTN_H
#define JIX_EXPORT_SYSRTN_H

JIX_BEGIN_DECLS

/* Registers count records as functions (is_function nonzero) or procedures.
   The records must stay valid for the life of the process. 1, or 0 when a
   name could not be interned or a re-definition does not agree with the
   routine it replaces; earlier records of the call stay registered. */
JIX_EXPORT int JIX_SysRtnAdd(JIX_SYSFUN_DEF2 *defs, int is_function, int count);
/* The same for the older 24-byte records, converted into permanent copies. */
JIX_EXPORT int JIX_AddSystemRoutine(JIX_SYSFUN_DEF *defs, int is_function, int count);

/* Options of JIX_SysRtnEnable. */
#define JIX_SYSRTN_ENABLE_DISABLE 0x1   /* disable the named routines (else enable) */
#define JIX_SYSRTN_ENABLE_EXCLUSIVE 0x2 /* first apply the opposite to every other routine */
/* stub: what a disabled routine calls; null for the standard one, which
   raises "Unable to execute disabled routine.". Unknown names are skipped.
   Returns 0. */
JIX_EXPORT int JIX_SysRtnEnable(int is_function, JIX_STRING *names, int count, int options, JIX_SYSRTN_GENERIC stub);
/* Number of enabled (enabled nonzero) or disabled routines of the kind. */
JIX_EXPORT int JIX_SysRtnNumEnabled(int is_function, int enabled);
/* Stores owned copies of the names of the enabled (or disabled) routines in
   name order into names, sized by the caller with JIX_SysRtnNumEnabled. */
JIX_EXPORT void JIX_SysRtnGetEnabledNames(int is_function, JIX_STRING *names, int enabled);
/* The routine's own code (a module stub resolved first), or null for an
   unknown name. */
JIX_EXPORT JIX_SYSRTN_GENERIC JIX_SysRtnGetRealPtr(int is_function, const char *name);
/* Name of the built-in routine being called, or null. */
JIX_EXPORT const char *JIX_SysRtnGetCurrentName(void);
/* 1 when def is the record registered in SystemFunctions under its name. */
JIX_EXPORT int JIX_SysRtnIsRegisteredFunction(JIX_SYSFUN_DEF2 *def);
/* Full session reset: only the core's own routines stay registered; module
   stub records go back to the stub pool. */
JIX_EXPORT void JIX_SysRtnResetSession(void);

/* Stub records for routines of loadable modules: 32 bytes each from a pool,
   flags JIX_SYSFUN_DEF_F_STUB_RECORD; null when the pool cannot grow. */
JIX_EXPORT JIX_SYSFUN_DEF2 *JIX_SysRtnStubAlloc(int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_SysRtnStubFree(JIX_SYSFUN_DEF2 *def);

JIX_END_DECLS

#endif /* JIX_EXPORT_SYSRTN_H */
