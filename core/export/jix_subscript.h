/*
 * Subscripts: the engine that turns bracket subscripts into the elements they
 * select (ranges, strides, '*' and index arrays), the gather and scatter
 * kernels that move elements through index arrays, and subscripted
 * assignment. The interpreter evaluates the subscript values onto its value
 * stack and calls these with a pointer to the topmost value; the first
 * subscript's first value is the deepest (top - count + 1).
 */
#ifndef JIX_EXPORT_SUBSCRIPT_H
#define JIX_EXPORT_SUBSCRIPT_H

JIX_BEGIN_DECLS

/* A subscript list holds 1 to JIX_SUBSCR_MAX subscripts. */
#define JIX_SUBSCR_MAX 8

/* Form codes of one subscript (3 bits each in the subscript mask; the first
   subscript in the highest bits: mask = f1*8^(n-1) + ... + fn). */
#define JIX_SUBSCR_EXPR 0         /* e: a scalar or an index array */
#define JIX_SUBSCR_ALL 1          /* * */
#define JIX_SUBSCR_RANGE 2        /* i:j */
#define JIX_SUBSCR_FROM 3         /* i:* */
#define JIX_SUBSCR_RANGE_STRIDE 4 /* i:j:s */
#define JIX_SUBSCR_FROM_STRIDE 5  /* i:*:s */
#define JIX_SUBSCR_FORM_BITS 3

/* Bit of a routine's compile-option flags that makes out-of-range index-array
   elements an error instead of clipping them. */
#define JIX_COMPILE_OPT_STRICTARRSUBS 0x2000

/* Gather kernel: result[k] = source[index[k]] for k = start .. start+count-1.
   Arguments: source variable, source data, element length, index variable
   (an array), start, count, clip flag, source element count, strict flag,
   result data, error flag (set under the strict flag for an index that would
   be clipped; the kernel then stops). */
typedef void (*JIX_SUBSCR_GATHER_KERNEL)(JIX_VPTR src, UCHAR *src_data, JIX_MEMINT elt_len, JIX_VPTR index,
                                         JIX_MEMINT start, JIX_MEMINT count, int clip, JIX_MEMINT n, int strict,
                                         UCHAR *result, int *error);

/* Scatter kernel: target[index[k]] = source[k] (or source[0] when scalar_src)
   for k = 0 .. count-1 in order. Arguments: target variable, target data,
   element length, index variable, count, clip flag, target element count,
   strict flag, source data, scalar-source flag, error flag. */
typedef void (*JIX_SUBSCR_SCATTER_KERNEL)(JIX_VPTR dst, UCHAR *dst_data, JIX_MEMINT elt_len, JIX_VPTR index,
                                          JIX_MEMINT count, int clip, JIX_MEMINT n, int strict, UCHAR *src_data,
                                          int scalar_src, int *error);

/* One thread's share of a split gather. */
typedef struct {
  JIX_SUBSCR_GATHER_KERNEL kernel;
  JIX_VPTR src;
  UCHAR *src_data;
  JIX_MEMINT elt_len;
  JIX_VPTR index;
  JIX_MEMINT start;
  JIX_MEMINT count;
  int clip;
  JIX_MEMINT n;
  int strict;
  UCHAR *result;
  int error; /* cleared before the run */
} JIX_SUBSCR_SLICE;

/* ---- The subscript engine ------------------------------------------------ */

/* The list as a LONG64 temporary of element indices (byte offsets when
   byte_offsets is nonzero). Null only when a subscript is the null value.
   With consumed, the number of stack values used is stored there and every
   used temporary is freed. */
JIX_EXPORT JIX_VPTR JIX_SubscriptGeneral(JIX_VPTR v, JIX_VPTR *top, int n, int mask, int *consumed,
                                         int byte_offsets);

/* The block selected by ranges and scalars, copied into a new temporary; the
   null temporary when a subscript is null; null (nothing consumed) when some
   single-expression subscript is an array. arr and data describe v (for a
   scalar, a one-element descriptor and the value's address). */
JIX_EXPORT JIX_VPTR JIX_SubscriptExtractRange(JIX_VPTR v, JIX_ARRAY *arr, UCHAR *data, int n, int mask,
                                              JIX_VPTR *top, int *consumed);

/* 1 when the list has a range form or any of its values is an array. */
JIX_EXPORT int JIX_SubscriptAnyArray(int n, int mask, JIX_VPTR *top);

/* The arguments of an object's bracket-overload methods: *is_range receives
   a LONG vector of 0/1 flags, args[0..n-1] the subscripts (a range as a
   LONG64 [start, end, stride] temporary). */
JIX_EXPORT void JIX_SubscriptOverloadArgs(JIX_VPTR obj, int n, int mask, JIX_VPTR *top, int *consumed,
                                          JIX_VPTR *is_range, JIX_VPTR *args);

/* Calls _OVERLOADBRACKETSRIGHTSIDE (value null; returns its result) or
   _OVERLOADBRACKETSLEFTSIDE (value stored; returns null). */
JIX_EXPORT JIX_VPTR JIX_SubscriptOverloadBrackets(JIX_VPTR obj, int n, int mask, JIX_VPTR *top, int *consumed,
                                                  JIX_VPTR value);

/* ---- Gather and scatter -------------------------------------------------- */

/* source[index] as a new temporary with the index's dimensions. */
JIX_EXPORT JIX_VPTR JIX_SubscriptGather(JIX_VPTR src, JIX_VPTR index, int clip, int free_index);
JIX_EXPORT int JIX_SubscriptGatherWorker(JIX_SUBSCR_SLICE *slice);
/* The index as LONG64 (itself when it is LONG64). For a ULONG64 index with
   the clip flag on, bounds the values here and clears *clip. */
JIX_EXPORT JIX_VPTR JIX_SubscriptIndexToLong64(JIX_VPTR index, JIX_MEMINT n, int *clip, int strict, int *error);
JIX_EXPORT void JIX_SubscriptGatherAny(JIX_VPTR src, UCHAR *src_data, JIX_MEMINT elt_len, JIX_VPTR index,
                                       JIX_MEMINT start, JIX_MEMINT count, int clip, JIX_MEMINT n, int strict,
                                       UCHAR *result, int *error);
JIX_EXPORT void JIX_SubscriptScatterAny(JIX_VPTR dst, UCHAR *dst_data, JIX_MEMINT elt_len, JIX_VPTR index,
                                        JIX_MEMINT count, int clip, JIX_MEMINT n, int strict, UCHAR *src_data,
                                        int scalar_src, int *error);

/* ---- Subscripted assignment ---------------------------------------------- */

/* v[index] = value. The index is not freed; a temporary value is. */
JIX_EXPORT void JIX_SubscriptAssign(JIX_VPTR v, JIX_VPTR index, JIX_VPTR value, int clip);
/* Stores the array value as a block whose first element is at addr, the
   element that start[0..n-1] (adjusted and checked by the caller) select. */
JIX_EXPORT void JIX_SubscriptAssignList(JIX_VPTR v, JIX_VPTR value, JIX_MEMINT *start, int n, UCHAR *addr);

JIX_END_DECLS

#endif /* JIX_EXPORT_SUBSCRIPT_H */
