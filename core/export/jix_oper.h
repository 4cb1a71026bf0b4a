/*
 * Operators: the unary kernel tables and their dispatcher, the binary
 * operators with their result-type table, the complex kernels other routines
 * call directly, operator overloading of objects, array concatenation, the
 * matrix products and the array helpers built on them, and the kernels of
 * COMPLEX and DCOMPLEX built from real and imaginary parts.
 */
#ifndef JIX_EXPORT_OPER_H
#define JIX_EXPORT_OPER_H

JIX_BEGIN_DECLS

/* ---- Unary kernels --------------------------------------------------------- */

/* A unary kernel: reads n elements of its slot's work type at src and writes
   n elements of the operation's result type at dst (src may equal dst). An
   overload hook is called with (operand variable, result variable, 0). */
typedef void (*JIX_UOP_KERNEL)(void *src, void *dst, JIX_MEMINT n);
/* Sixteen kernels, one per type code. */
typedef JIX_UOP_KERNEL JIX_UOP_TABLE[JIX_NUM_TYPES];

/* The unary operations, in the order of the table of tables. */
#define JIX_UOP_ABS 0
#define JIX_UOP_ACOS 1
#define JIX_UOP_ALOG 2
#define JIX_UOP_ALOG10 3
#define JIX_UOP_ALOG2 4
#define JIX_UOP_ASIN 5
#define JIX_UOP_ATAN 6
#define JIX_UOP_ATAN_PHASE 7
#define JIX_UOP_COS 8
#define JIX_UOP_COSH 9
#define JIX_UOP_EXP 10
#define JIX_UOP_MINUSUNARY 11
#define JIX_UOP_TILDE 12
#define JIX_UOP_ISTRUE 13
#define JIX_UOP_NOT 14
#define JIX_UOP_SIGNUM 15
#define JIX_UOP_SIN 16
#define JIX_UOP_SINH 17
#define JIX_UOP_SQRT 18
#define JIX_UOP_TAN 19
#define JIX_UOP_TANH 20
#define JIX_UOP_COUNT 21

/* The kernel table and the type maps (row 0: result type by operand type,
   row 1: work type by operand type) of operation op. */
JIX_EXPORT JIX_UOP_KERNEL *JIX_OperUnaryTable(int op);
JIX_EXPORT const UCHAR (*JIX_OperUnaryTypeMaps(int op))[JIX_NUM_TYPES];

/* The elementwise unary engine. argv[0] is the operand; with argk the pool
   keywords are read from the call when settings is null. Returns a
   temporary (the operand itself when it was a temporary reused in place). */
JIX_EXPORT JIX_VPTR JIX_OperUnaryDispatch(int argc, JIX_VPTR argv[], char *argk, JIX_TPOOL_KW *settings,
                                          const UCHAR (*type_maps)[JIX_NUM_TYPES], JIX_UOP_KERNEL *table);
/* Runs kernel over n elements, split over the pool unless a type is STRING.
   With src_advances clear every slice reads from src itself. */
JIX_EXPORT void JIX_OperUnarySplit(JIX_UOP_KERNEL kernel, int work_type, void *src, int result_type, void *dst,
                                   JIX_MEMINT n, int src_advances, JIX_TPOOL_KW *settings);

/* Slot stubs: raise "Operation illegal with ..." (MSG_LONGJMP). */
JIX_EXPORT void JIX_OperIllegalString(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_OperIllegalComplex(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_OperIllegalFloat(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_OperIllegalPtr(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_OperIllegalObjref(void *src, void *dst, JIX_MEMINT n);

/* OBJREF slots and overload hooks (JIX_HVID elements, BYTE results). */
JIX_EXPORT void JIX_UopMinusObjref(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_UopNotObjref(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_UopTildeObjref(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_UopIsTrueHvid(void *src, void *dst, JIX_MEMINT n);

/* Complex kernels for direct callers (n elements, src may equal dst). */
JIX_EXPORT void JIX_ComplexExp(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_DComplexExp(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_ComplexLog(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_DComplexLog(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_ComplexSqrt(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_DComplexSqrt(void *src, void *dst, JIX_MEMINT n);
JIX_EXPORT void JIX_DComplexSin(void *src, void *dst, JIX_MEMINT n);
/* The scaled modulus of one double-complex value (no overflow). */
JIX_EXPORT double JIX_DComplexModulus(const JIX_DCOMPLEX *z);

/* BOOLEAN(Value): BYTE 0/1 per element, marked JIX_VAR_BOOLEAN. */
JIX_EXPORT JIX_VPTR JIX_boolean(int argc, JIX_VPTR argv[], char *argk);

/* ---- Binary operators ------------------------------------------------------ */

/* Operator codes of JIX_OperBinaryCall: the interpreter's opcodes. */
#define JIX_BINOP_ADD 0x10
#define JIX_BINOP_SUB 0x11
#define JIX_BINOP_MUL 0x12
#define JIX_BINOP_DIV 0x13
#define JIX_BINOP_MIN 0x14 /* < */
#define JIX_BINOP_MAX 0x15 /* > */
#define JIX_BINOP_POW 0x16
#define JIX_BINOP_MOD 0x17
#define JIX_BINOP_AND 0x18
#define JIX_BINOP_OR 0x19
#define JIX_BINOP_XOR 0x1A
#define JIX_BINOP_EQ 0x1B
#define JIX_BINOP_NE 0x1C
#define JIX_BINOP_LE 0x1D
#define JIX_BINOP_LT 0x1E
#define JIX_BINOP_GE 0x1F
#define JIX_BINOP_GT 0x20
#define JIX_BINOP_MATMUL 0x3F  /* # */
#define JIX_BINOP_MATMUL2 0x4E /* ## */
#define JIX_BINOP_ANDTHEN 0x5E /* && elementwise: BYTE 0/1 */
#define JIX_BINOP_ORELSE 0x5F  /* || elementwise: BYTE 0/1 */

/* A binary kernel: n results at c from a and b; an operand whose advance
   flag is clear is one value used for every element. */
typedef void (*JIX_BOP_KERNEL)(void *a, void *b, void *c, JIX_MEMINT n, int a_advances, int b_advances);

/* The type in which a binary operator computes for two type codes (0 when
   the pair has none: UNDEF, STRUCT, PTR, OBJREF). */
JIX_EXPORT int JIX_OperBinaryResultType(int left_type, int right_type);
/* Applies operator op to two values and returns a new temporary; a scalar
   with an array gives the array's shape, two arrays the shape of the one
   with fewer elements. The operands are not freed. */
JIX_EXPORT JIX_VPTR JIX_OperBinaryCall(int op, JIX_VPTR left, JIX_VPTR right);
/* Runs a binary kernel over n elements, split over the pool unless a type
   is STRING. */
JIX_EXPORT void JIX_OperBinarySplit(JIX_BOP_KERNEL kernel, int a_type, void *a, int b_type, void *b, int result_type,
                                    void *c, JIX_MEMINT n, int a_advances, int b_advances, JIX_TPOOL_KW *settings);

/* Complex division with scaling by the divisor's larger part, over complex
   elements of the kernel's precision; a side whose type code is a real type
   has its imaginary parts ignored (taken as 0). */
JIX_EXPORT void JIX_ComplexDivide(void *dividend, void *divisor, void *quotient, JIX_MEMINT n, int dividend_advances,
                                  int divisor_advances, int dividend_type, int divisor_type);
JIX_EXPORT void JIX_DComplexDivide(void *dividend, void *divisor, void *quotient, JIX_MEMINT n,
                                   int dividend_advances, int divisor_advances, int dividend_type, int divisor_type);

/* ---- Operator overloading -------------------------------------------------- */

/* Nonzero when v is one object reference to a live object whose class
   inherits JIX_OBJECT. */
JIX_EXPORT int JIX_OperIsOverloadObject(JIX_VPTR v);
/* Calls method of the object in self with argv; a function method when
   result is given (its value copied into result), else a procedure. */
JIX_EXPORT void JIX_OperCallOverloadMethod(const char *method, JIX_VPTR self, JIX_VPTR result, int argc,
                                           JIX_VPTR *argv);

/* ---- Concatenation and matrices -------------------------------------------- */

/* [a, b, ...] at bracket level 0 (first dimension), 1 (second) or 2
   (third): a new temporary. */
JIX_EXPORT JIX_VPTR JIX_OperConcat(int n, JIX_VPTR *values, int level);

/* The product of the language's A # B over row-major blocks: a holds k
   rows of n values, b holds m rows of k values, and c receives m rows of n:
   c[i*n + j] = sum over p of b[i*k + p] * a[p*n + j]. */
JIX_EXPORT void JIX_MatrixMultiplyDouble(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const double *a, const double *b,
                                         double *c);
JIX_EXPORT void JIX_MatrixMultiplyFloat(JIX_MEMINT n, JIX_MEMINT k, JIX_MEMINT m, const float *a, const float *b,
                                        float *c);

/* ---- Array helpers --------------------------------------------------------- */

/* TRANSPOSE(Array [, Permutation]): a new temporary. */
JIX_EXPORT JIX_VPTR JIX_transpose(int argc, JIX_VPTR argv[], char *argk);
/* HISTOGRAM(Array, NBINS=n): a LONG temporary of per-bin counts. */
JIX_EXPORT JIX_VPTR JIX_histogram(int argc, JIX_VPTR argv[], char *argk);
/* Pointers to the smallest and largest element of v (in v's data); with
   nan set NaN values take no part. *index_max (when not null) receives the
   index of the largest. */
JIX_EXPORT void JIX_VarMinMax(JIX_VPTR v, void **min, void **max, int nan, JIX_MEMINT *index_max);
/* A BYTE temporary of image scaled linearly onto 0 .. top. */
JIX_EXPORT JIX_VPTR JIX_BytsclInternal(JIX_VPTR image, double top, double min, int min_given, double max,
                                       int max_given, int nan, JIX_TPOOL_KW *settings);
/* Mode 0: 1 when the data blocks are equal (arrays of equal counts element
   by element, a scalar against every element of the other side). */
JIX_EXPORT int JIX_ArrayCompareInternal(int type, void *a, void *b, JIX_MEMINT n_a, JIX_MEMINT n_b, int a_is_array,
                                        int b_is_array, int mode);

/* ---- COMPLEX and DCOMPLEX from parts ---------------------------------------- */

/* A pair kernel: result element i of n from re[i] (re[0] for a scalar real
   part) and im[i] (im[0] for a scalar imaginary part). */
typedef void (*JIX_CVT_PAIR_KERNEL)(const void *re, const void *im, void *out, JIX_MEMINT n, int re_array,
                                    int im_array);
/* The kernels of FLOAT parts into COMPLEX and of DOUBLE parts into DCOMPLEX. */
JIX_EXPORT void JIX_CvtPairToComplex(const void *re, const void *im, void *out, JIX_MEMINT n, int re_array,
                                     int im_array);
JIX_EXPORT void JIX_CvtPairToDComplex(const void *re, const void *im, void *out, JIX_MEMINT n, int re_array,
                                      int im_array);
/* One thread's slice of a split pair construction. */
typedef struct {
  JIX_CVT_PAIR_KERNEL kernel;
  const void *re; /* the slice's first real part (the scalar part itself when not an array) */
  const void *im; /* likewise for the imaginary part */
  void *out;      /* the slice's first result element */
  JIX_MEMINT n;   /* result elements of the slice */
  int re_array;
  int im_array;
} JIX_CVT_PAIR_WORK;
/* Runs the record's kernel on its slice (a JIX_TPOOL_WORKFN); returns 0. */
JIX_EXPORT int JIX_CvtPairWork(void *record);
/* The n result elements of type (JIX_TYP_COMPLEX or JIX_TYP_DCOMPLEX) from
   parts of part_type, split over the thread pool when it has at least two
   threads, the split rule agrees under tpool (null: the !CPU settings) and a
   slice size exists; else on the calling thread. */
JIX_EXPORT void JIX_CvtPairSplit(int part_type, int type, const void *re, const void *im, void *out, JIX_MEMINT n,
                                 int re_array, int im_array, const JIX_TPOOL_KW *tpool);

JIX_END_DECLS

#endif /* JIX_EXPORT_OPER_H */
