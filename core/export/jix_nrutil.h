/*
 * Index-ranged vectors and matrices of the numerical routines, and the error,
 * allocation and release operations those routines share.
 *
 * A vector over nl..nh is a pointer v with v[nl]..v[nh] valid, plus one spare
 * element v[nl - 1] ahead of the range; a matrix over nrl..nrh x ncl..nch is
 * a pointer to row pointers, m[i][j] the element, rows consecutive in memory.
 * Memory comes from the interpreter's scratch temporaries, so an error that
 * unwinds past a routine leaves its scratch to the interpreter's recovery.
 */
#ifndef JIX_EXPORT_NRUTIL_H
#define JIX_EXPORT_NRUTIL_H

JIX_BEGIN_DECLS

/* Raises "%N<text>." (JIX_M_EZ_MSG) with unwinding; never returns. */
JIX_EXPORT JIX_NORETURN void JIX_nr_error(const char *text);
/* len bytes of scratch memory (not cleared); never null. */
JIX_EXPORT void *JIX_nr_alloc(JIX_MEMINT len);
/* Frees what JIX_nr_alloc returned. */
JIX_EXPORT void JIX_nr_free(void *p);

JIX_EXPORT float *vector(JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT int *ivector(JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT JIX_MEMINT *mivector(JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT unsigned char *cvector(JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT JIX_LONG *lvector(JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT double *dvector(JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT void free_vector(float *v, JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT void free_ivector(int *v, JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT void free_mivector(JIX_MEMINT *v, JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT void free_cvector(unsigned char *v, JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT void free_lvector(JIX_LONG *v, JIX_LONG64 nl, JIX_LONG64 nh);
JIX_EXPORT void free_dvector(double *v, JIX_LONG64 nl, JIX_LONG64 nh);

/* Allocated matrices: row pointers and data in one block. */
JIX_EXPORT void **JIX_nr_matrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch, JIX_MEMINT elt);
JIX_EXPORT float **JIX_nr_fmatrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT double **JIX_nr_dmatrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT int **JIX_nr_imatrix(JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT void JIX_nr_free_fmatrix(float **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT void JIX_nr_free_dmatrix(double **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT void JIX_nr_free_imatrix(int **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);

/* Views: only the row pointers are allocated; the rows stay the caller's. */
JIX_EXPORT float **JIX_nr_submatrix(float **a, JIX_LONG64 oldrl, JIX_LONG64 oldrh, JIX_LONG64 oldcl,
                                    JIX_LONG64 oldch, JIX_LONG64 newrl, JIX_LONG64 newcl);
JIX_EXPORT void JIX_nr_free_submatrix(float **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT float **convert_matrix(float *a, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT double **convert_dmatrix(double *a, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT void **JIX_nr_convert_matrix(int type, void *a, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl,
                                        JIX_LONG64 nch);
JIX_EXPORT void free_convert_matrix(float **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT void free_convert_dmatrix(double **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);
JIX_EXPORT void JIX_nr_free_convert_matrix(void **m, JIX_LONG64 nrl, JIX_LONG64 nrh, JIX_LONG64 ncl, JIX_LONG64 nch);

JIX_END_DECLS

#endif /* JIX_EXPORT_NRUTIL_H */
