/*
 * Arrays: making array descriptors (with their data in the same block, framed
 * by guard words), the dimension and size checks, arrays over memory owned by
 * the caller, the dimension list taken from a routine's arguments, and the
 * temporary arrays, replication, range arrays and SIZE results built on them.
 */
#ifndef JIX_EXPORT_ARRAY_H
#define JIX_EXPORT_ARRAY_H

JIX_BEGIN_DECLS

/* Fill codes of the temporary arrays (JIX_MakeTempArray, JIX_MakeTempVector):
   what the data holds when they return. Any other code acts as ZERO. */
#define JIX_ARR_FILL_ZERO 0  /* cleared to zero */
#define JIX_ARR_FILL_NONE 1  /* as allocated; strings and identifiers still empty */
#define JIX_ARR_FILL_INDEX 2 /* element k holds k in the element type */
#define JIX_ARR_FILL_TEST 3  /* no array: an INT 1 when it could be allocated now, else 0 */

/* With var, the array and its data are made in one block and installed in
   var; without, only a descriptor (data null) is made. Raises on failure. */
JIX_EXPORT JIX_ARRAY *JIX_MakeArray(int n_dim, JIX_MEMINT *dim, JIX_VPTR var, JIX_MEMINT elt_len);
/* Trailing dimensions of 1 are dropped only when drop_ones is nonzero. */
JIX_EXPORT JIX_ARRAY *JIX_MakeArrayErrstate(int n_dim, JIX_MEMINT *dim, JIX_VPTR var, JIX_MEMINT elt_len,
                                            int drop_ones, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT int JIX_ArrayCheckDims(int n_dim, JIX_MEMINT *dim, JIX_MEMINT elt_len, JIX_MEMINT *n_elts,
                                  JIX_MEMINT *arr_len);
JIX_EXPORT int JIX_ArrayCheckDimsErrstate(int n_dim, JIX_MEMINT *dim, JIX_MEMINT elt_len, JIX_MEMINT *n_elts,
                                          JIX_MEMINT *arr_len, int action, JIX_ERRSTATE *errstate);

/* A temporary array variable over data owned by the caller; free_cb (when not
   null) is called with data when the variable is freed. */
JIX_EXPORT JIX_VPTR JIX_ImportArray(int n_dim, JIX_MEMINT *dim, int type, UCHAR *data, JIX_ARRAY_FREE_CB free_cb,
                                    JIX_STRUCT_DEF *sdef);
JIX_EXPORT JIX_VPTR JIX_ImportNamedArray(const char *name, int n_dim, JIX_MEMINT *dim, int type, UCHAR *data,
                                         JIX_ARRAY_FREE_CB free_cb, JIX_STRUCT_DEF *sdef);

/* dim has room for JIX_MAX_ARRAY_DIM entries. */
JIX_EXPORT void JIX_GetDimsFromArgs(int argc, JIX_VPTR argv[], int *n_dim, JIX_MEMINT *dim);

/* ---- Temporary arrays, replication, ranges and SIZE ---------------------- */

/* A temporary array of type with the dimensions, filled by the fill code
   (any code other than 1 to 3 clears the data); returns its data. */
JIX_EXPORT char *JIX_MakeTempArray(int type, int n_dim, JIX_MEMINT *dim, int fill, JIX_VPTR *out);
JIX_EXPORT char *JIX_MakeTempVector(int type, JIX_MEMINT n, int fill, JIX_VPTR *out);
JIX_EXPORT char *JIX_MakeTempArrayErrstate(int type, int n_dim, JIX_MEMINT *dim, int fill, JIX_VPTR *out, int action,
                                           JIX_ERRSTATE *errstate);
JIX_EXPORT char *JIX_MakeTempVectorErrstate(int type, JIX_MEMINT n, int fill, JIX_VPTR *out, int action,
                                            JIX_ERRSTATE *errstate);

/* A temporary of type with the dimensions, filled by the fill code: index
   fills hold start + k * increment converted to the type; TEST gives an INT
   scalar, 1 when a block of that size could be allocated now. settings may
   be null (the system-wide pool settings). */
JIX_EXPORT JIX_VPTR JIX_BasicArrayIncr(int type, int n_dim, JIX_MEMINT *dim, double start, double increment,
                                       int fill, const JIX_TPOOL_KW *settings);
JIX_EXPORT JIX_VPTR JIX_BasicArray(int type, int n_dim, JIX_MEMINT *dim, int fill, const JIX_TPOOL_KW *settings);
/* As JIX_BasicArray, reporting through errstate with action: null on failure
   (trailing dimensions of 1 are dropped). */
JIX_EXPORT JIX_VPTR JIX_BasicArrayErrstate(int type, int n_dim, JIX_MEMINT *dim, int fill,
                                           const JIX_TPOOL_KW *settings, int action, JIX_ERRSTATE *errstate);

/* A temporary with the dimensions, every element a copy of value (one
   element; strings duplicated, heap references counted). */
JIX_EXPORT JIX_VPTR JIX_ReplicateValue(JIX_VPTR value, int n_dim, JIX_MEMINT *dim, const JIX_TPOOL_KW *settings);
/* Stores value (its element at value_data) into count elements of dst from
   dst_data, stride elements apart; with replace the old contents are
   released first. */
JIX_EXPORT void JIX_ReplicateInto(JIX_VPTR value, UCHAR *value_data, JIX_VPTR dst, UCHAR *dst_data, int replace,
                                  JIX_MEMINT stride, JIX_MEMINT count, const JIX_TPOOL_KW *settings);

/* The array of start:end[:increment] (count operands, 2 to 4). */
JIX_EXPORT JIX_VPTR JIX_MakeRangeArray(int count, JIX_VPTR *operands);

/* The result of SIZE of the given kind for a value of type with the variable
   flags, its array descriptor (null for a scalar) and structure name. */
JIX_EXPORT JIX_VPTR JIX_MakeSizeResult(int kind, int l64, int type, int flags, JIX_ARRAY *desc,
                                       const char *struct_name);

/* Sets to zero every element of arr whose index along some dimension lies
   within width of either end of it. Every dimension must be at least width
   (-468 otherwise, before anything is written); a width of 0 or less writes
   nothing. Elements of 1, 2, 4 or 8 bytes only (-3 for any other size).
   Errors are raised with MSG_LONGJMP. */
JIX_EXPORT void JIX_zero_edges(JIX_ARRAY *arr, int width);

JIX_END_DECLS

#endif /* JIX_EXPORT_ARRAY_H */
