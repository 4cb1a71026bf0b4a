/*
 * The matrix manager of a device context and its 4 x 4 matrix operations.
 *
 * A 4 x 4 matrix is 16 consecutive floats or doubles (the double forms carry
 * the suffix _d); element k lies in row k / 4, column k % 4. Points are row
 * vectors multiplied on the left, so a translation lies in elements 12, 13,
 * 14, and A.B transforms a point by A first and then by B. The same array is
 * handed unchanged to a renderer that loads column-major matrices.
 */
#ifndef JIX_EXPORT_OGMATRIX_H
#define JIX_EXPORT_OGMATRIX_H

JIX_BEGIN_DECLS

/* One entry of a matrix stack. */
typedef struct _jix_mm_node {
  struct _jix_mm_node *next; /* the entry below; null for the base entry */
  double matrix[16];
} JIX_MM_NODE;

/* One matrix stack: the base entry lives inside the stack and is the top
   when nothing is pushed (depth 1). */
typedef struct {
  JIX_MM_NODE *top;
  JIX_MM_NODE base;
  JIX_LONG depth; /* entries including the base */
} JIX_MM_STACK;

#define JIX_MM_PROJECTION 0
#define JIX_MM_MODELVIEW 1
#define JIX_MM_MAX_DEPTH 1000

/* The matrix manager of one device context. */
typedef struct {
  JIX_LONG stack_select; /* JIX_MM_PROJECTION or JIX_MM_MODELVIEW */
  JIX_MM_STACK *current; /* &projection or &model_view, as stack_select says */
  JIX_MM_STACK projection;
  JIX_MM_STACK model_view;
  double combined[16];  /* model-view top . projection top, when not stale */
  UCHAR combined_stale; /* nonzero when combined may be out of date */
  JIX_LONG viewport[4]; /* x, y, width, height as last set */
  double half_size[2];  /* width / 2, height / 2 */
  double centre[2];     /* x + width / 2, y + height / 2 */
} JIX_MM;

/* ---- Exported to extension modules and renderer plug-ins ------------------ */

JIX_EXPORT void JIX_MMCopyMatrix(const float *src, float *dst);
JIX_EXPORT void JIX_MMCopyMatrix_d(const double *src, double *dst);
/* c = a.b; c may be a or b. */
JIX_EXPORT void JIX_MMMatMult(const float *a, const float *b, float *c);
JIX_EXPORT void JIX_MMMatMult_d(const double *a, const double *b, double *c);
/* Transforms count packed (x, y, z) points (w = 1); with no_divide 0 the
   results are divided by w'. out may be in. Returns count. */
JIX_EXPORT int JIX_MMPointMatMult(const float *in, float *out, int count, const float *m, int no_divide);
JIX_EXPORT int JIX_MMPointMatMult_d(const double *in, double *out, int count, const double *m, int no_divide);
/* As the point forms with w = 0 (no translation). */
JIX_EXPORT int JIX_MMVectorMatMult_d(const double *in, double *out, int count, const double *m, int no_divide);
/* out = m^-1 (out may be m); 1 when invertible, 0 when singular or nearly so. */
JIX_EXPORT int JIX_MMInvertMat_d(const double *m, double *out);
/* Frees the record (entries still pushed go back to the node pool); returns
   what the allocator's free returns. */
JIX_EXPORT int JIX_MMDestroy(JIX_MM *mm, int action, JIX_ERRSTATE *errstate);

/* ---- Inside the core library only ---------------------------------------- */

void JIX_MMIdentity(float *dst);
void JIX_MMIdentity_d(double *dst);
/* 1 when m is bit for bit the identity (a -0.0 or NaN element gives 0). */
int JIX_MMIsIdentity(const float *m);
int JIX_MMIsIdentity_d(const double *m);
/* Transposes in place. */
void JIX_MMTranspose(float *m);
void JIX_MMTranspose_d(double *m);
int JIX_MMVectorMatMult(const float *in, float *out, int count, const float *m, int no_divide);
int JIX_MMInvertMat(const float *m, float *out);

/* A new record: projection selected, both stacks at depth 1 with identity
   bases, combined identity and not stale, viewport zero. Null when the
   record cannot be allocated (reported through action and errstate). */
JIX_MM *JIX_MMCreate(int action, JIX_ERRSTATE *errstate);
/* which: JIX_MM_PROJECTION or JIX_MM_MODELVIEW. */
void JIX_MMSelectStack(JIX_MM *mm, int which);
JIX_MM *JIX_MMLoadIdentity(JIX_MM *mm);
/* Duplicates the top of the current stack; at depth 1000 issues
   JIX_M_GMTRX_STACKOVRFLOW with action and changes nothing. */
void JIX_MMPush(JIX_MM *mm, int action, JIX_ERRSTATE *errstate);
/* Drops the top of the current stack; at depth 1 issues
   JIX_M_GMTRX_STACKUNDFLOW with action and changes nothing. */
void JIX_MMPop(JIX_MM *mm, int action, JIX_ERRSTATE *errstate);
/* top := n.top */
JIX_MM *JIX_MMMultMatrix(JIX_MM *mm, const double *n);
JIX_MM *JIX_MMMultMatrixFloat(JIX_MM *mm, const float *n);
/* Multiply a perspective or orthographic matrix into the current top; equal
   bounds raise their message with MSG_LONGJMP. */
JIX_MM *JIX_MMFrustum(JIX_MM *mm, double left, double right, double bottom, double top, double near_val,
                      double far_val);
JIX_MM *JIX_MMOrtho(JIX_MM *mm, double left, double right, double bottom, double top, double near_val,
                    double far_val);
void JIX_MMSetViewport(JIX_MM *mm, JIX_LONG x, JIX_LONG y, JIX_LONG width, JIX_LONG height);
/* Recomputes combined, clears combined_stale and returns combined. */
double *JIX_MMGetCombined(JIX_MM *mm);
/* Projects count float points through combined with the perspective divide. */
void JIX_MMTransformPoints(JIX_MM *mm, const float *in, int count, float *out);

JIX_END_DECLS

#endif
