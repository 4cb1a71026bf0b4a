/*
 * Arrays: making array descriptors (with their data in the same block, framed
 * by guard words), the dimension and size checks, arrays over memory owned by
 * the caller, and the dimension list taken from a routine's arguments.
 */
#ifndef JIX_EXPORT_ARRAY_H
#define JIX_EXPORT_ARRAY_H

JIX_BEGIN_DECLS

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

JIX_END_DECLS

#endif /* JIX_EXPORT_ARRAY_H */
