/*
 * Argument-checking helpers of built-in routines: per-argument descriptions
 * checked and satisfied by JIX_EzCall and undone by JIX_EzCallCleanup, the
 * computation type, bulk conversion of arguments, matrix-shape checks,
 * calling a language function back from numerical code, and the watch over
 * the variables held while it runs.
 */
#ifndef JIX_EXPORT_EZCALL_H
#define JIX_EXPORT_EZCALL_H

#include "export/jix_types.h"
#include "export/jix_compiler.h"

JIX_BEGIN_DECLS

/* Access bits of JIX_EZ_ARG. */
#define JIX_EZ_ACCESS_R 0x1 /* the value is read: checked and converted */
#define JIX_EZ_ACCESS_W 0x2 /* receives a result: must be a named variable */
#define JIX_EZ_ACCESS_RW (JIX_EZ_ACCESS_R | JIX_EZ_ACCESS_W)
/* Bits of pre. */
#define JIX_EZ_PRE_SQMATRIX 0x1
#define JIX_EZ_PRE_TRANSPOSE 0x2
/* Bits of post. */
#define JIX_EZ_POST_WRITEBACK 0x1
#define JIX_EZ_POST_TRANSPOSE 0x2
/* Dimension mask bits: scalar, and arrays of n dimensions. */
#define JIX_EZ_DIM_SCALAR 0x1
#define JIX_EZ_DIM_ARRAY(n) (1 << (n))
#define JIX_EZ_DIM_ANY 0x1ff

typedef struct {
  uint16_t allowed_dims; /* bit 0 scalar, bit n an array of n dimensions */
  uint16_t _pad;
  uint32_t allowed_types; /* bit t allows type code t */
  uint16_t access;        /* JIX_EZ_ACCESS_* */
  uint16_t convert;       /* type to convert to, 0 none */
  uint16_t pre;           /* JIX_EZ_PRE_* */
  uint16_t post;          /* JIX_EZ_POST_* */
  JIX_VPTR tmp;           /* filled: the temporary made, or null */
  JIX_VPTR uservar;       /* filled: the variable used */
  JIX_ALLTYPES value;     /* filled: the used variable's value */
} JIX_EZ_ARG;

JIX_EXPORT int JIX_EzCall(int argc, JIX_VPTR argv[], JIX_EZ_ARG arg_struct[]);
JIX_EXPORT int JIX_EzCallCleanup(int argc, JIX_VPTR argv[], JIX_EZ_ARG arg_struct[]);
JIX_EXPORT int JIX_EzDoubleKeyword(int argc, JIX_VPTR argv[], char *argk, JIX_VPTR plain_args[], int *double_given,
                                   int *double_value);
JIX_EXPORT int ez_select_type(const UCHAR allowed[16], int double_given, int double_value, int float_result,
                              int complex_result, int argc, JIX_VPTR argv[]);
JIX_EXPORT void JIX_EzConvertArgs(int argc, JIX_VPTR argv[], const UCHAR *transpose, int type, const int *types,
                                  JIX_VPTR out[], JIX_MEMINT *n_elts, void **data, int *elt_size, int *smallest);
JIX_EXPORT void JIX_EzConvertArgsFree(int argc, JIX_VPTR argv[], JIX_VPTR converted[]);
JIX_EXPORT void JIX_EzReplaceWithTranspose(JIX_VPTR *slot, JIX_VPTR orig);
JIX_EXPORT void JIX_EzCheckMatrixShape(JIX_VPTR v, JIX_MEMINT size_a, JIX_MEMINT size_b, int kind, const char *label,
                                       JIX_MEMINT *n, JIX_MEMINT *m);

/* ---- Calling a language function back from numerical code ----------------- */

/* The record of one language function called from numerical code: the call
   record of JIX_InterpCallFromSysproc (kind 1 = function, argument count, the
   name, the routine resolved on the first call, the argument vector of the
   current call, a cleared word, the result of the last call, and a context
   word that belongs to the driver). The driver keeps it in its own frame. */
typedef JIX_SYSPROC_CALL JIX_EZ_CALLBACK;

/* One argument of a call: a scalar (n_dim 0) is passed as a copy of the value
   at data; an array refers to the caller's data without copying. dim is the
   element count of a vector; dims lists the extents of 2 or more dimensions. */
typedef struct {
  UCHAR type;  /* BYTE .. DCOMPLEX, UINT .. ULONG64 */
  UCHAR n_dim; /* 0 for a scalar */
  UCHAR _pad[6];
  JIX_MEMINT dim;   /* one dimension: its element count */
  JIX_MEMINT *dims; /* two or more: the extents */
  void *data;
} JIX_EZ_CALLBACK_ARG;

/* Where a call's result goes: it is converted to type, must have exactly
   n_elts elements and is copied to data. */
typedef struct {
  UCHAR type;
  UCHAR _pad[7];
  JIX_MEMINT n_elts;
  void *data;
} JIX_EZ_CALLBACK_RESULT;

/* Fills cb for the function named by the scalar string name (an empty or
   too long name, or more than one element, is refused) with argc arguments. */
JIX_EXPORT void JIX_EzCallbackInit(int argc, JIX_VPTR name, JIX_EZ_CALLBACK *cb);
/* The current callback record (null when none). */
JIX_EXPORT JIX_EZ_CALLBACK *JIX_EzCallbackCurrent(void);
/* Makes cb current; returns the record that was current. */
JIX_EXPORT JIX_EZ_CALLBACK *JIX_EzCallbackSetCurrent(JIX_EZ_CALLBACK *cb);
/* Calls the current record's function with argc arguments and stores its
   result as result describes. */
JIX_EXPORT void JIX_EzCallback(JIX_EZ_CALLBACK_RESULT *result, int argc, JIX_EZ_CALLBACK_ARG args[]);
/* f(x) of the current record's function with one scalar argument and one
   scalar result of the same type. */
JIX_EXPORT float JIX_EzCallbackFloat(float x);
JIX_EXPORT double JIX_EzCallbackDouble(double x);

/* Watches over the variables a routine works on through their data while it
   calls language code back: the called code may re-make, free or retype any
   variable it reaches. JIX_ArgWatchBegin notes the storage of the n
   variables (null entries skipped) and returns the watch's mark; after every
   call through JIX_InterpCallFromSysproc, a watched variable whose storage
   is no longer the noted one (type, array, file and structure flags, array
   block, data, element count; a string's text) stops the call with "Variable
   in use was changed by the called routine: NAME.". Watches nest:
   JIX_ArgWatchEnd(mark) ends the watch of that mark and those begun after it. */
JIX_EXPORT size_t JIX_ArgWatchBegin(int n, JIX_VPTR const *vars);
JIX_EXPORT void JIX_ArgWatchEnd(size_t mark);

JIX_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(JIX_EZ_ARG) == 48, "JIX_EZ_ARG is 48 bytes");
static_assert(sizeof(JIX_EZ_CALLBACK) == 56, "JIX_EZ_CALLBACK is 56 bytes");
static_assert(sizeof(JIX_EZ_CALLBACK_ARG) == 32, "JIX_EZ_CALLBACK_ARG is 32 bytes");
static_assert(sizeof(JIX_EZ_CALLBACK_RESULT) == 24, "JIX_EZ_CALLBACK_RESULT is 24 bytes");
#endif

#endif /* JIX_EXPORT_EZCALL_H */
