/*
 * Heap variables, pointers and objects: the reference-counted records that
 * pointers and object references name by identifier, the table that maps
 * identifiers to records, the reachability search, the class records of
 * objects and the method-call entry points of native code.
 */
#ifndef JIX_EXPORT_HEAP_H
#define JIX_EXPORT_HEAP_H

JIX_BEGIN_DECLS

/* ---- Heap variables ------------------------------------------------------- */

#define JIX_HV_MARK 0x001       /* reached by the current search */
#define JIX_HV_PTR 0x002        /* pointer heap variable */
#define JIX_HV_OBJ 0x004        /* object heap variable */
#define JIX_HV_DESTROYING 0x008 /* CLEANUP is running */
#define JIX_HV_STALE 0x010      /* cached positions inside the value may be wrong */
#define JIX_HV_FREEMARK 0x020   /* marked by HEAP_FREE's walk */
#define JIX_HV_NOAUTO 0x040     /* never destroyed by its count or collected */
#define JIX_HV_IN_INIT 0x080    /* the object's INIT is running */
#define JIX_HV_NOSAVE 0x100     /* left out of SAVE files */
#define JIX_HV_ITPROPS 0x200    /* a component's default property descriptors are registered or suppressed */
#define JIX_HV_STATIC 0x400     /* throw-away object for a call by class name */

typedef struct _jix_heapvar {
  struct _jix_heapvar *hash; /* next record of the same bucket */
  JIX_HVID hvid;
  int32_t refcount;
  uint32_t flags;   /* JIX_HV_* */
  JIX_VARIABLE var; /* the pointed-to value or the instance data */
} JIX_HEAPVAR;

/* Creation flags of JIX_HeapVarNew. */
#define JIX_HEAPVAR_NEW_STEAL 1  /* take the value's contents */
#define JIX_HEAPVAR_NEW_NOAUTO 2 /* set JIX_HV_NOAUTO */
#define JIX_HEAPVAR_NEW_COUNT0 4 /* start the count at 0 */

/* Kinds of heap references a search looks for. */
#define JIX_HEAP_KIND_PTR 2
#define JIX_HEAP_KIND_OBJ 4

JIX_EXPORT JIX_HEAPVAR *JIX_HeapVarNew(int type, JIX_VPTR value, int flags, int action);
JIX_EXPORT JIX_HEAPVAR *JIX_HeapVarHashFind(JIX_HVID hvid);
JIX_EXPORT void JIX_HeapVarDelete(JIX_HVID hvid, JIX_HEAPVAR **link, int verbose);
JIX_EXPORT JIX_HEAPVAR *JIX_HeapVarFromVar(JIX_VPTR v);
JIX_EXPORT char *JIX_HeapVarName(JIX_HVID hvid, int is_pointer, int look_up);
JIX_EXPORT JIX_HVID JIX_HeapVarScalar(int type, JIX_VPTR v);
JIX_EXPORT JIX_HEAPVAR *JIX_HeapVarFindOrError(JIX_HVID hvid, int action);
JIX_EXPORT JIX_MEMINT JIX_HeapVarNum(void);
JIX_EXPORT JIX_MEMINT JIX_HeapVarUpdateCounts(JIX_HEAPVAR *hv);
JIX_EXPORT void JIX_HeapVarPreAlloc(JIX_MEMINT n, int action);
typedef int (*JIX_HEAPVAR_TRAVERSE_CB)(JIX_HEAPVAR *hv, void *user);
JIX_EXPORT int JIX_HeapVarOrderedTraverse(JIX_HEAPVAR_TRAVERSE_CB callback, void *user);

JIX_EXPORT void JIX_HeapIncrRefCount(JIX_HVID *hvids, JIX_MEMINT n);
JIX_EXPORT void JIX_HeapDecrRefCount(JIX_HVID *hvids, JIX_MEMINT n);
JIX_EXPORT int JIX_HeapRefCount_IsEnabled(void);
JIX_EXPORT void JIX_HeapRefCountSuspend(int restore, int force_enable);

/* Called with each run of identifiers a search finds; with count 1 and next
   not null the callback may store there the variable to search next. */
typedef void (*JIX_HEAPVAR_SEARCH_CB)(int kinds, JIX_MEMINT count, JIX_HVID *hvids, JIX_VPTR *next);
JIX_EXPORT void JIX_HeapVarSearch(int kinds, JIX_VPTR v, UCHAR *data, JIX_HEAPVAR_SEARCH_CB callback);
/* The same search over the value of a system variable (JIX_SYSVAR); built-in
   variables, variables without a data area, file variables and values whose
   type holds none of the kinds are skipped. */
struct _jix_sysvar;
JIX_EXPORT void JIX_HeapVarSearchSysv(int kinds, struct _jix_sysvar *sysvar, JIX_HEAPVAR_SEARCH_CB callback);

JIX_EXPORT void JIX_HeapVarFreeAll(void);
JIX_EXPORT void JIX_HeapVarHelp(int brief, int argc);
JIX_EXPORT void JIX_HeapVarStatus(void);

/* ---- Chained hash tables -------------------------------------------------- */

JIX_EXPORT int32_t JIX_HashTableNextSize(int32_t n);
/* Statistics and contents of a chained table whose records all begin with
   their chain link. count_callback (may be null) gets the number of entries
   and prints the table's own lines; name_callback (may be null) names a
   record, and when given every record is listed by name. */
typedef void (*JIX_HASHTABLE_COUNT_CB)(int32_t entries);
typedef const char *(*JIX_HASHTABLE_NAME_CB)(void *record);
JIX_EXPORT void JIX_HashTableHelp(void **buckets, int32_t n, const char *name, JIX_HASHTABLE_COUNT_CB count_callback,
                                  JIX_HASHTABLE_NAME_CB name_callback);

/* ---- Routines of the language --------------------------------------------- */

JIX_EXPORT JIX_VPTR JIX_PtrNew(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_PtrFree(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_PtrValid(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_HeapGC(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_HeapFree(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_HeapSave(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_HeapNoSave(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_HeapRefcount(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_HeapDebug(int argc, JIX_VPTR argv[], char *argk);

/* ---- Objects and classes -------------------------------------------------- */

/* JIX_OBJ_DEF, the class record, is declared in jix_struct.h (a class is a
   structure definition's partner), once: C99 allows no second typedef. */

#define JIX_OBJ_DEF_F_NOINIT 0x01    /* INIT was not found */
#define JIX_OBJ_DEF_F_NOCLEANUP 0x02 /* CLEANUP was not found */
#define JIX_OBJ_DEF_F_DROP 0x04      /* dropped at the next session reset */

/* A resolved method of a class cache. */
#define JIX_OBJ_METHOD_BUILTIN 0x1 /* routine is a JIX_SYSFUN_DEF2 */
typedef struct {
  uint32_t flags;
  void *routine;
} JIX_OBJ_METHOD;

typedef void (*JIX_OBJ_SESSION_RESET_FN)(JIX_HEAPVAR *hv);

/* Kinds of method calls. */
#define JIX_OBJ_CALL_INIT 0
#define JIX_OBJ_CALL_CLEANUP 1
#define JIX_OBJ_CALL_ORDINARY 2

JIX_EXPORT JIX_OBJ_DEF *JIX_ObjInsertDef(JIX_IDENT *name, int n_supers, JIX_IDENT **supers, int create, int action);
JIX_EXPORT JIX_STRUCT_DEF *JIX_ObjRuntimeDefine(JIX_IDENT *name);
JIX_EXPORT JIX_OBJ_METHOD *JIX_ObjAddMethod(int is_function, JIX_IDENT *method, JIX_OBJ_METHOD *entry,
                                            JIX_OBJ_DEF *cls);
JIX_EXPORT void JIX_ObjSetSessionResetFunc(JIX_STRUCT_DEF *sdef, JIX_OBJ_SESSION_RESET_FN fn);
JIX_EXPORT JIX_HEAPVAR *JIX_ObjNewCreateBaseVar(JIX_VPTR name);
JIX_EXPORT JIX_HEAPVAR *JIX_ObjValidate(JIX_HVID hvid, int action);
JIX_EXPORT JIX_VPTR JIX_ObjReference(JIX_VPTR v);
JIX_EXPORT int JIX_ObjContainsClassByID(JIX_OBJ_DEF *cls, JIX_IDENT *name);
JIX_EXPORT int JIX_ObjContainsClassByStr(JIX_OBJ_DEF *cls, const char *name, int length, int upper, int action);
/* The common worker of the call entry points; try_procedure lets a function
   call fall back on a procedure method (its result is the null value). */
JIX_EXPORT int JIX_ObjCallMethodCore(int kind, JIX_IDENT *method, JIX_HEAPVAR *hv, JIX_VPTR result, int argc,
                                     JIX_VPTR *argv, char *argk, JIX_HEAPVAR **link, int verbose, int try_procedure);
JIX_EXPORT int JIX_ObjCallMethod(int kind, JIX_IDENT *method, JIX_HEAPVAR *hv, JIX_VPTR result, int argc,
                                 JIX_VPTR *argv, char *argk, JIX_HEAPVAR **link, int verbose);
JIX_EXPORT int JIX_ObjCallMethodByString(const char *name, JIX_HVID hvid, JIX_VPTR result, int argc, JIX_VPTR *argv,
                                         char *argk);
JIX_EXPORT int JIX_ObjCallMethodByStringEx(const char *name, JIX_HVID hvid, JIX_VPTR result, int argc,
                                           JIX_VPTR *argv, char *argk, int try_procedure);
JIX_EXPORT JIX_VPTR JIX_ObjNew(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_ObjDestroy(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ObjValid(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ObjIsA(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ObjClass(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ObjHasMethod(int argc, JIX_VPTR argv[], char *argk);
/* HELP,/OBJECTS: without arguments the summaries of the classes in use (all
   with full), else those of the objects the object references name; brief
   prints the class names only; pattern, when given, selects class names. */
JIX_EXPORT void JIX_ObjHelp(int argc, JIX_VPTR argv[], int full, int brief, const char *pattern);
JIX_EXPORT void JIX_ObjResetSessionDefs(void);
/* The method of a class or of its nearest ancestor (superclasses depth first
   in INHERITS order), cached in the class; null when there is none. depth is
   0 for a caller; self, when given, is the instance data that a bridge class
   asks its bridge about. */
JIX_EXPORT JIX_OBJ_METHOD *JIX_ObjFindMethod(JIX_OBJ_DEF *cls, int is_function, JIX_IDENT *method, int depth,
                                             JIX_VPTR self);
/* Calls the session-reset function of the class, then those of its
   superclasses in order, recursively, with the object's record. */
JIX_EXPORT void JIX_ObjCallSessionReset(JIX_OBJ_DEF *cls, JIX_HEAPVAR *hv);
/* HELP's summary of one class (its name only with brief); nothing when
   pattern is given and does not match the name. */
JIX_EXPORT void JIX_ObjHelpClass(JIX_OBJ_DEF *cls, const char *pattern, int brief);
/* The instance data of a class implemented natively: the address of the tag
   CLASS_TOP (class_name is exact and upper case) inside the instance data of
   the object that v refers to (v may also be the instance structure itself),
   or, without v, of the object hvid. With check, v must be an object
   reference or an instance, and the object's class must be or inherit
   class_name. Failures raise with MSG_LONGJMP. */
/* The size that the _OVERLOADSIZE method of the object v reports: 0 when it
   reports one element (the object counts as a scalar), else 1 with the
   dimensions in desc (no dimensions for an empty size). A result that is
   undefined, not simple, negative or of more than JIX_MAX_ARRAY_DIM values
   raises JIX_M_OBJ_OVLILLEGALVALUE. */
JIX_EXPORT int JIX_ObjOverloadSize(JIX_VPTR v, JIX_ARRAY *desc);
JIX_EXPORT UCHAR *JIX_ObjGetInstanceData(JIX_VPTR v, JIX_HVID hvid, const char *class_name, int check);

/* ---- Containers ------------------------------------------------------------ */

/* The method routines of the class JIX_CONTAINER (INIT, CLEANUP, ADD, REMOVE,
   GET, ISCONTAINED, COUNT, MOVE, EQUALS); argv[0] is the object. */
JIX_EXPORT JIX_VPTR JIX_ContainerInit(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_ContainerCleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_ContainerAdd(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_ContainerRemove(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ContainerGet(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ContainerIsContained(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ContainerCount(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT void JIX_ContainerMove(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_ContainerEquals(int argc, JIX_VPTR argv[], char *argk);

JIX_END_DECLS

#endif /* JIX_EXPORT_HEAP_H */
