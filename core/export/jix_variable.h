/*
 * Variables and temporaries: the pool of temporary variables with its nesting
 * levels (one level per call frame), freeing a variable's value, whole-variable
 * type conversion, truth values, type checks and access to the string and
 * data contents of variables; the type-conversion routines, and copying and
 * storing values into variables with ++ and --.
 */
#ifndef JIX_EXPORT_VARIABLE_H
#define JIX_EXPORT_VARIABLE_H

JIX_BEGIN_DECLS

/* ---- Temporaries ---------------------------------------------------------- */

/* A checked-out temporary: UNDEFINED, flags JIX_VAR_TEMP, value zero. Never
   null: a pool that cannot grow raises "Unable to allocate memory". */
JIX_EXPORT JIX_VPTR JIX_Gettmp(void);
JIX_EXPORT JIX_VPTR JIX_GettmpErrstate(int action, JIX_ERRSTATE *errstate);

JIX_EXPORT JIX_VPTR JIX_GettmpByte(UCHAR value);
JIX_EXPORT JIX_VPTR JIX_GettmpInt(JIX_INT value);
JIX_EXPORT JIX_VPTR JIX_GettmpUInt(JIX_UINT value);
JIX_EXPORT JIX_VPTR JIX_GettmpLong(JIX_LONG value);
JIX_EXPORT JIX_VPTR JIX_GettmpULong(JIX_ULONG value);
JIX_EXPORT JIX_VPTR JIX_GettmpLong64(JIX_LONG64 value);
JIX_EXPORT JIX_VPTR JIX_GettmpULong64(JIX_ULONG64 value);
JIX_EXPORT JIX_VPTR JIX_GettmpFloat(float value);
JIX_EXPORT JIX_VPTR JIX_GettmpDouble(double value);
/* POINTER and OBJREF temporaries hold one reference to the heap variable. */
JIX_EXPORT JIX_VPTR JIX_GettmpPtr(JIX_HVID value);
JIX_EXPORT JIX_VPTR JIX_GettmpObjRef(JIX_HVID value);
/* A STRING temporary with its own copy of the text. */
JIX_EXPORT JIX_VPTR JIX_GettmpJIXString(JIX_STRING *str);
/* LONG when the value, taken unsigned, is below 2^31; else LONG64. */
JIX_EXPORT JIX_VPTR JIX_GettmpMEMINT(JIX_MEMINT value);
JIX_EXPORT JIX_VPTR JIX_GettmpFILEINT(JIX_FILEINT value);
/* The null value: UNDEFINED with JIX_VAR_NULL. */
JIX_EXPORT JIX_VPTR JIX_GettmpNULL(void);

/* Releases the value and returns the temporary to the pool. */
JIX_EXPORT void JIX_Deltmp(JIX_VPTR v);
/* 1, or 0 when releasing the value failed (the temporary stays checked out). */
JIX_EXPORT int JIX_DeltmpErrstate(JIX_VPTR v, int action, JIX_ERRSTATE *errstate);
/* Returns the temporary to the pool without releasing its value. */
JIX_EXPORT void JIX_Freetmp(JIX_VPTR v);

/* Scratch memory: a temporary BYTE vector of n * elt_len bytes in *v, freed
   with JIX_Deltmp. */
JIX_EXPORT char *JIX_GetScratch(JIX_VPTR *v, JIX_MEMINT n, JIX_MEMINT elt_len);
JIX_EXPORT char *JIX_GetScratchErrstate(JIX_VPTR *v, JIX_MEMINT n, JIX_MEMINT elt_len, int action,
                                        JIX_ERRSTATE *errstate);
/* The caller's buffer when n <= buf_n (*v null), else scratch memory. */
JIX_EXPORT char *JIX_GetScratchOnThreshold(char *buf, JIX_MEMINT buf_n, JIX_MEMINT n, JIX_MEMINT elt_len,
                                           JIX_VPTR *v);
JIX_EXPORT char *JIX_GetScratchOnThresholdErrstate(char *buf, JIX_MEMINT buf_n, JIX_MEMINT n, JIX_MEMINT elt_len,
                                                   JIX_VPTR *v, int action, JIX_ERRSTATE *errstate);

/* Nesting levels of temporaries: the call-frame code pushes a level into a
   node it embeds and pops back to it when the routine returns. */
JIX_EXPORT void JIX_TmpvarPushLevel(JIX_TMPVAR_NODE *node);
JIX_EXPORT void JIX_TmpvarPopLevel(JIX_TMPVAR_NODE *target);
/* Moves node out of its list to just after `after`. */
JIX_EXPORT void JIX_TmpvarRelink(JIX_TMPVAR_NODE *node, JIX_TMPVAR_NODE *after);

#define JIX_TMPVAR_CTL_NFREE 1    /* count the free temporaries */
#define JIX_TMPVAR_CTL_RELEASE 2  /* release the current level's temporaries */
#define JIX_TMPVAR_CTL_NTEMP 3    /* count the current level's temporaries */
#define JIX_TMPVAR_CTL_HELPFREE 4 /* HELP line of each, then release it */
JIX_EXPORT int JIX_TmpvarControl(int op);
JIX_EXPORT void JIX_TmpvarPoolReset(void);
/* Calls fn for every checked-out temporary, innermost level first, until fn
   returns 0. */
typedef int (*JIX_TMPVAR_FOREACH_FN)(JIX_VPTR v, void *data);
JIX_EXPORT void JIX_TmpvarForEach(JIX_TMPVAR_FOREACH_FN fn, void *data);
JIX_EXPORT void JIX_TmpvarHelp(void);

/* ---- Variable services ---------------------------------------------------- */

/* Releases whatever v owns and leaves it undefined. */
JIX_EXPORT void JIX_Delvar(JIX_VPTR v);
JIX_EXPORT int JIX_DelvarErrstate(JIX_VPTR v, int action, JIX_ERRSTATE *errstate);

JIX_EXPORT void JIX_VarGetData(JIX_VPTR v, JIX_MEMINT *n, char **data, int ensure_simple);
JIX_EXPORT char *JIX_VarGetString(JIX_VPTR v);
JIX_EXPORT JIX_STRING *JIX_VarGet1EltStringDesc(JIX_VPTR v, JIX_VPTR *tmp, int ensure_simple);
JIX_EXPORT JIX_IDENT *JIX_VarGetIdent(JIX_VPTR v, int msg);

/* Bit 0x100 of mask: a structure itself matches. */
#define JIX_VAR_CONTAINS_STRUCT 0x100
JIX_EXPORT int JIX_VarContainsType(JIX_VPTR v, int mask, int *type);
JIX_EXPORT void JIX_VarEnsureSimple(JIX_VPTR v);
JIX_EXPORT int JIX_VarEnsureSimpleErrstate(JIX_VPTR v, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT void JIX_VarEnsureAllowed(JIX_VPTR v, int mask, int search_struct, int need_named, int no_file);

JIX_EXPORT char *JIX_VarMakeTempFromTemplate(JIX_VPTR template_var, int type, JIX_STRUCT_DEF *sdef, JIX_VPTR *out,
                                             int zero);
JIX_EXPORT JIX_MEMINT JIX_VarMemorySize(JIX_VPTR v);

/* kind: the low byte says how a non-scalar is treated (JIX_VAR_ISTRUE_*);
   JIX_VAR_ISTRUE_INT tests integers for nonzero instead of their lowest bit;
   JIX_VAR_ISTRUE_UNDEF_ERR makes an undefined value an error. */
#define JIX_VAR_ISTRUE_ARR_ERROR 0
#define JIX_VAR_ISTRUE_ARR_TRUE 1
#define JIX_VAR_ISTRUE_ARR_FALSE 2
#define JIX_VAR_ISTRUE_ARR_1ELT 3
#define JIX_VAR_ISTRUE_ARR_1ELT_ELSE_TRUE 4
#define JIX_VAR_ISTRUE_INT 0x100
#define JIX_VAR_ISTRUE_UNDEF_ERR 0x200
JIX_EXPORT int JIX_VarIsTrue(JIX_VPTR v, int kind);

JIX_EXPORT JIX_VPTR JIX_VarScalarToArray(JIX_VPTR v, int in_place);
JIX_EXPORT int JIX_VarSameShape(JIX_VPTR a, JIX_VPTR b, const char *text, int report);
JIX_EXPORT int JIX_VarArrayIndicesFrom1D(JIX_VPTR v, JIX_MEMINT index, int *n_dim, JIX_MEMINT *subscripts);

JIX_EXPORT JIX_VPTR JIX_VarTypeConvert(JIX_VPTR v, int type);
JIX_EXPORT JIX_VPTR JIX_VarTypeConvertErrstate(JIX_VPTR v, int type, int action, JIX_ERRSTATE *errstate);
JIX_EXPORT JIX_VPTR JIX_VarTypeConvertNoCheck(JIX_VPTR v, int type);
/* A value typed as text (a host's variable editor) converted into the type
   at dest; an empty text gives zero. 1 on success, 0 when it does not
   convert or the type is not simple. flags is unused. */
JIX_EXPORT int JIX_ConvertFromIDEString(const char *text, int flags, int type, void *dest);

/* ---- Type-conversion routines ------------------------------------------- */

JIX_EXPORT JIX_VPTR JIX_BasicTypeConversion(int argc, JIX_VPTR argv[], int type);
JIX_EXPORT JIX_VPTR JIX_CvtByte(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtFix(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtLng(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtFlt(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtDbl(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtUInt(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtULng(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtLng64(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtULng64(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtMEMINT(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtComplex(int argc, JIX_VPTR argv[], char *argk);
JIX_EXPORT JIX_VPTR JIX_CvtDComplex(int argc, JIX_VPTR argv[]);
JIX_EXPORT JIX_VPTR JIX_CvtString(int argc, JIX_VPTR argv[], char *argk);

/* BYTE of a STRING value: the character codes, one run per string. */
JIX_EXPORT JIX_VPTR JIX_CvtStringToByte(JIX_VPTR v);
/* STRING of a BYTE value: the bytes of each row up to the first zero. */
JIX_EXPORT JIX_VPTR JIX_CvtByteToString(JIX_VPTR v);
/* COMPLEX (type JIX_TYP_COMPLEX) or DCOMPLEX from one value or from real and
   imaginary parts; tpool may be null. */
JIX_EXPORT JIX_VPTR JIX_CvtComplexCommon(int argc, JIX_VPTR argv[], int type, const JIX_TPOOL_KW *tpool);

/* Converts n elements of src_type at src into dst_type at dst, split over the
   thread pool when its rule agrees under settings (a JIX_TPOOL_KW or null).
   mode: 0 reports a string that does not read as an error, 1 as information
   (a refused pair of types raises its message under both); 2 reports
   nothing: such strings give 0 and a refused pair leaves dst unchanged. */
JIX_EXPORT void JIX_ConvertElementsSplit(const void *src, void *dst, JIX_MEMINT n, int src_type, int dst_type,
                                         int mode, const JIX_TPOOL_KW *settings);
/* 1 when values of src_type convert to dst_type (the pair has an element
   conversion), 0 for a refused pair or a code outside the type table. */
JIX_EXPORT int JIX_ConvertMatrixEntry(int src_type, int dst_type);

/* ---- Copying, storing scalars, ++ and -- -------------------------------- */

/* Copies src's value into dst; a temporary src is moved and goes back to the
   pool. A read-only dst, or a temporary dst that owns memory, is refused
   before anything changes. */
JIX_EXPORT void JIX_VarCopy(JIX_VPTR src, JIX_VPTR dst);
/* Moves src's value into dst when src is a temporary (src stays, undefined),
   or when steal is set and src is not read-only (src becomes undefined);
   otherwise JIX_VarCopy. dst is refused as in JIX_VarCopy. */
JIX_EXPORT void JIX_VarCopy_strip(JIX_VPTR src, JIX_VPTR dst, int steal);

JIX_EXPORT void JIX_StoreScalar(JIX_VPTR dst, int type, void *address);
JIX_EXPORT void JIX_StoreScalarZero(JIX_VPTR dst, int type);
JIX_EXPORT void JIX_StoreScalarMEMINT(JIX_VPTR dst, JIX_MEMINT v);
JIX_EXPORT void JIX_StoreScalarFILEINT(JIX_VPTR dst, JIX_FILEINT v);
JIX_EXPORT void JIX_StoreScalarFromPtr(JIX_VPTR dst, int type, void *address);
JIX_EXPORT void JIX_StoreScalarOrStruct(JIX_VPTR template_var, JIX_VPTR dst, void *address);

JIX_EXPORT void JIX_VarIncrement(JIX_VPTR v, void *data, int up);
JIX_EXPORT void JIX_VarIncrCheck(JIX_VPTR v, int up);
JIX_EXPORT void JIX_VarIncrementData(int type, void *data, JIX_MEMINT n, int up);
JIX_EXPORT void JIX_VarIncrementSubscript(JIX_VPTR v, JIX_VPTR index, int clip, int up);
JIX_EXPORT void JIX_VarIncrementOffsets(int type, void *data, JIX_LONG64 *offsets, int offset_mode, JIX_MEMINT n,
                                        int up);

JIX_END_DECLS

#endif /* JIX_EXPORT_VARIABLE_H */
