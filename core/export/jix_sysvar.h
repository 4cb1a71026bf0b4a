/*
 * System variables: the language's global variables whose names begin with
 * "!". One JIX_SYSVAR record per variable in the registry "SystemVariables",
 * keyed by its name identifier; the built-in ones are a static table entered
 * at start-up, user-defined ones come from DEFSYSV (JIX_SysvarDefine).
 * JIX_SysvarAssign is also the general store of a value into a typed slot.
 */
#ifndef JIX_EXPORT_SYSVAR_H
#define JIX_EXPORT_SYSVAR_H

JIX_BEGIN_DECLS

/* Flags of a record. */
#define JIX_SYSV_F_HIDDEN 0x01   /* not listed, traversed or counted */
#define JIX_SYSV_F_GET_OWN 0x02  /* the get callback makes its own result (called with null) */
#define JIX_SYSV_F_BUILTIN 0x04  /* from the static table; survives session resets */
#define JIX_SYSV_F_OBSOLETE 0x08 /* reported when compiled while !WARN.OBS_SYSVARS is set */
#define JIX_SYSV_F_NOSAVE 0x10   /* neither saved nor restored */

typedef struct _jix_sysvar JIX_SYSVAR;

/* Run at start-up and after every session reset. */
typedef void (*JIX_SYSVAR_INIT_CB)(JIX_SYSVAR *sysvar);
/* Computes the value on every read into tmp (a temporary of the template's
   type, or null with JIX_SYSV_F_GET_OWN) and returns the result. */
typedef JIX_VPTR (*JIX_SYSVAR_GET_CB)(JIX_VPTR tmp);
/* Called instead of the store on every assignment. */
typedef void (*JIX_SYSVAR_SET_CB)(JIX_VPTR value);

struct _jix_sysvar {
  JIX_IDENT *name;           /* "!" included, upper case */
  int16_t flags;             /* JIX_SYSV_F_* */
  JIX_VARIABLE template_var; /* type, flags, array descriptor and definition; a
                                user-defined scalar's value itself */
  void *data;                /* where the value lives; null for a computed one */
  JIX_SYSVAR_INIT_CB init;
  JIX_SYSVAR_GET_CB get;
  JIX_SYSVAR_SET_CB set;
};

/* The start-up descriptor of a built-in structure variable: the structure's
   name and definition flags (start-up adds JIX_STRUCT_NAME_F_PERMANENT), the
   static native record that holds the value and its length, and the tag
   list, or null when the structure is a start-up definition found by name. */
typedef struct {
  const char *name;
  int flags;
  void *record;
  JIX_MEMINT length;
  JIX_STRUCT_TAG_DEF *tags;
} JIX_SYSV_STRUCT_INIT;

/* Makes the template of a built-in structure variable from its descriptor:
   STRUCT, a one-element array whose descriptor desc (kept by the caller)
   holds the native record; the record becomes the variable's data. */
JIX_EXPORT void JIX_SysvarMakeStructVar(JIX_SYSVAR *sysvar, const JIX_SYSV_STRUCT_INIT *init, JIX_ARRAY *desc);
/* Start-up registration of the built-in variables; later calls do nothing. */
JIX_EXPORT void JIX_SysvarInitAll(void);
/* Defines name with a copy of value, or assigns value to the existing
   variable of that name (nothing happens then when readonly is set). record,
   when not null, is the caller's record for a new variable. */
JIX_EXPORT JIX_SYSVAR *JIX_SysvarDefine(const char *name, JIX_VPTR value, int readonly, JIX_SYSVAR *record);
JIX_EXPORT JIX_SYSVAR *JIX_SysvarLookup(JIX_IDENT *name);
/* The value as a temporary (never read-only). */
JIX_EXPORT JIX_VPTR JIX_SysvarGet(JIX_SYSVAR *sysvar);
/* Stores value into the slot at data described by template_var. target names
   the slot in messages; sysvar, when given, is the variable the slot belongs
   to (its set callback and name). replace: the slot holds a value whose
   strings and references are released first. */
JIX_EXPORT void JIX_SysvarAssign(JIX_VPTR template_var, void *data, JIX_VPTR value, const char *target,
                                 JIX_SYSVAR *sysvar, int replace);

/* Visits the non-hidden variables in name order until cb returns 0; returns
   the last result of cb (1 when nothing was visited). */
typedef int (*JIX_SYSVAR_TRAVERSE_CB)(JIX_IDENT *name, JIX_VPTR value, void *data, void *user);
JIX_EXPORT int JIX_SysvarTraverse(JIX_SYSVAR_TRAVERSE_CB cb, void *user);
JIX_EXPORT int JIX_SysvarTraverseNum(void);
/* Session reset: user-defined variables dropped, built-in ones re-initialised. */
JIX_EXPORT void JIX_SysvarResetSession(void);

/* Accessors of individual variables. */
JIX_EXPORT JIX_STRING *JIX_SysvVersionArch(void);
JIX_EXPORT JIX_STRING *JIX_SysvVersionOS(void);
JIX_EXPORT JIX_STRING *JIX_SysvVersionOSFamily(void);
JIX_EXPORT JIX_STRING *JIX_SysvVersionRelease(void);
JIX_EXPORT const char *JIX_ProgramNameFunc(void);
JIX_EXPORT const char *JIX_ProgramNameLCFunc(void);
JIX_EXPORT JIX_STRING *JIX_SysvDirFunc(void);
JIX_EXPORT JIX_LONG JIX_SysvErrCodeValue(void);
JIX_EXPORT int *JIX_SysvErrorStateExAddr(void);
JIX_EXPORT void *JIX_SysvErrorStateAddr(void);
JIX_EXPORT JIX_STRING *JIX_SysvErrStringFunc(void);
JIX_EXPORT JIX_STRING *JIX_SysvSyserrStringFunc(void);
JIX_EXPORT JIX_LONG JIX_SysvErrorCodeValue(void);
JIX_EXPORT JIX_LONG *JIX_SysvSyserrorCodesAddr(void);
JIX_EXPORT JIX_LONG JIX_SysvOrderValue(void);
/* which 0: the infinity, 1: the quiet NaN. */
JIX_EXPORT float JIX_SysvValuesGetFloat(int which);
JIX_EXPORT double JIX_SysvValuesGetDouble(int which);

JIX_END_DECLS

#endif /* JIX_EXPORT_SYSVAR_H */
