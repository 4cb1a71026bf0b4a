// 4 x 4 matrix operations in both widths and the matrix-stack record of a
// device context.
#include "ograph/scene/matrix.hpp"

#include <cmath>
#include <cstring>

namespace {

constexpr const char *kPurpose = "Matrix Manager";

// Both stacks of each matrix manager take their pushed entries from this one pool, so a node must
// be returned here, with the size it was taken with.
JIX_LINKNODE_POOL g_node_pool{};

constexpr float kIdentityF[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr double kIdentityD[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Chooses the identity by element type, so that is_identity and invert can serve both widths from
// one body.
template <typename T> const T *identity_of();
template <> const float *identity_of<float>() { return kIdentityF; }
template <> const double *identity_of<double>() { return kIdentityD; }

// Row i of c = row i of a times b; row i of a is read completely before c's
// row is written, so c may be a.
template <typename T> inline void mult_row(const T *a, const T *b, T *c) {
  const T a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  c[0] = a0 * b[0] + a1 * b[4] + a2 * b[8] + a3 * b[12];
  c[1] = a0 * b[1] + a1 * b[5] + a2 * b[9] + a3 * b[13];
  c[2] = a0 * b[2] + a1 * b[6] + a2 * b[10] + a3 * b[14];
  c[3] = a0 * b[3] + a1 * b[7] + a2 * b[11] + a3 * b[15];
}

// With row vectors, c = a . b applies a first and b second. c may be exactly a or exactly b. The
// case c == a works because each row of a is finished with before it is overwritten. The case c ==
// b needs the copy, since all four rows of c read the whole of b. Arrays that overlap only in part
// are not covered.
template <typename T> void mat_mult(const T *a, const T *b, T *c) {
  T copy[16];
  if (c == b) {
    std::memcpy(copy, b, sizeof copy);
    b = copy;
  }
  mult_row(a, b, c);
  mult_row(a + 4, b, c + 4);
  mult_row(a + 8, b, c + 8);
  mult_row(a + 12, b, c + 12);
}

template <typename T> int is_identity(const T *m) {
  // Bit for bit: -0.0 and NaN elements do not count as the identity's.
  return std::memcmp(m, identity_of<T>(), 16 * sizeof(T)) == 0 ? 1 : 0;
}

template <typename T> inline void swap_elts(T *m, int i, int j) {
  const T t = m[i];
  m[i] = m[j];
  m[j] = t;
}

// Swaps the six pairs across the diagonal in place; element 4 * r + c trades with 4 * c + r. For
// instance index 6 (row 1, column 2) trades with index 9 (row 2, column 1).
template <typename T> void transpose(T *m) {
  swap_elts(m, 1, 4);
  swap_elts(m, 2, 8);
  swap_elts(m, 3, 12);
  swap_elts(m, 6, 9);
  swap_elts(m, 7, 13);
  swap_elts(m, 11, 14);
}

// Transforms count packed xyz triples as row vectors with an implied fourth coordinate of 1. out
// may be in, because each triple is read whole before it is written. A matrix holding the
// translation 5 in m[12] takes (1, 2, 3) to (6, 2, 3). Unless no_divide is set, the result is
// divided by w, and w is not tested: a w of 0 gives infinite or NaN coordinates.
template <typename T> int point_mult(const T *in, T *out, int count, const T *m, int no_divide) {
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    const T x = in[0], y = in[1], z = in[2];
    const T px = x * m[0] + y * m[4] + z * m[8] + m[12];
    const T py = x * m[1] + y * m[5] + z * m[9] + m[13];
    const T pz = x * m[2] + y * m[6] + z * m[10] + m[14];
    if (no_divide) {
      out[0] = px;
      out[1] = py;
      out[2] = pz;
    } else {
      const T w = x * m[3] + y * m[7] + z * m[11] + m[15];
      out[0] = px / w;
      out[1] = py / w;
      out[2] = pz / w;
    }
  }
  return count;
}

// Like point_mult, but the fourth coordinate is 0, so the translation in elements 12-14 and m[15]
// play no part. For a matrix whose last column is 0, 0, 0, 1 the w computed here is 0, so such
// callers must pass a nonzero no_divide to get finite results.
template <typename T> int vector_mult(const T *in, T *out, int count, const T *m, int no_divide) {
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    const T x = in[0], y = in[1], z = in[2];
    const T px = x * m[0] + y * m[4] + z * m[8];
    const T py = x * m[1] + y * m[5] + z * m[9];
    const T pz = x * m[2] + y * m[6] + z * m[10];
    if (no_divide) {
      out[0] = px;
      out[1] = py;
      out[2] = pz;
    } else {
      const T w = x * m[3] + y * m[7] + z * m[11];
      out[0] = px / w;
      out[1] = py / w;
      out[2] = pz / w;
    }
  }
  return count;
}

// The 3 x 3 determinant whose columns are (a, b, c), (d, e, f), (g, h, i).
inline double det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  // Expansion along the top row, which is a, d, g in this column-wise parameter order.
  return a * (e * i - f * h) - d * (b * i - c * h) + g * (b * f - c * e);
}

// The 3 x 3 minor of m without row r and column c; its columns are the
// remaining columns of m, top to bottom, left to right.
inline double minor3(const double *m, int r, int c) {
  // Entry k lists the three indices other than k, and it serves rows and columns alike. With r = 1
  // and c = 3 the rows are 0, 2, 3 and the columns 0, 1, 2, so the first element taken is m[0] and
  // the last is m[14].
  static constexpr int kOthers[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  const int *rows = kOthers[r];
  const int *cols = kOthers[c];
  const int r0 = 4 * rows[0], r1 = 4 * rows[1], r2 = 4 * rows[2];
  const int c0 = cols[0], c1 = cols[1], c2 = cols[2];
  return det3(m[r0 + c0], m[r1 + c0], m[r2 + c0], m[r0 + c1], m[r1 + c1], m[r2 + c1], m[r0 + c2], m[r1 + c2],
              m[r2 + c2]);
}

// Returns 1 for a usable inverse and 0 for a singular or nearly singular matrix. out may be m,
// since both paths read what they need into doubles before writing. The scale-and-translate path
// returns 1 without looking at the determinant's size. Callers must test the result, as out is
// written even when 0 is returned.
template <typename T> int invert(const T *m, T *out) {
  // Scale and translate: the reciprocals of the diagonal and the translation
  // carried back through them, without a determinant.
  if (m[0] != 0 && m[5] != 0 && m[10] != 0 && m[1] == 0 && m[2] == 0 && m[3] == 0 && m[4] == 0 && m[6] == 0 &&
      m[7] == 0 && m[8] == 0 && m[9] == 0 && m[11] == 0 && m[15] == 1) {
    // Example: m[0] = 2 and m[12] = 6 map x to 2x + 6, and the inverse gets out[0] = 0.5 and
    // out[12] = -3. These locals must be filled before the writes below, which may go to m itself.
    const double r0 = 1.0 / double(m[0]), r5 = 1.0 / double(m[5]), r10 = 1.0 / double(m[10]);
    const double t0 = double(m[12]), t1 = double(m[13]), t2 = double(m[14]);
    // When out is m, the elements off the diagonal already passed the comparisons with 0 and 1
    // above, so only the diagonal and the translation need writing.
    if (out != m) std::memcpy(out, identity_of<T>(), 16 * sizeof(T));
    out[0] = T(r0);
    out[5] = T(r5);
    out[10] = T(r10);
    out[12] = T(-t0 * r0);
    out[13] = T(-t1 * r5);
    out[14] = T(-t2 * r10);
    return 1;
  }

  double d[16];
  for (int k = 0; k < 16; ++k) d[k] = double(m[k]);
  // Leaves out as a copy of m if the determinant turns out to be 0. From here on only d is read,
  // so writing out cannot disturb the computation.
  if (out != m) std::memcpy(out, m, 16 * sizeof(T));

  const double det = d[0] * minor3(d, 0, 0) - d[1] * minor3(d, 0, 1) + d[2] * minor3(d, 0, 2) -
                     d[3] * minor3(d, 0, 3);
  if (det == 0) return 0;

  // out(i, j) = cofactor (j, i) of m, scaled by 1 / det.
  const double s = 1.0 / det;
  // The sign is plus where row + column is even and minus where it is odd. The minor's indices are
  // swapped against the position in out: out[1], row 0 and column 1, uses the minor without row 1
  // and column 0.
  out[0] = T(minor3(d, 0, 0) * s);
  out[1] = T(-minor3(d, 1, 0) * s);
  out[2] = T(minor3(d, 2, 0) * s);
  out[3] = T(-minor3(d, 3, 0) * s);
  out[4] = T(-minor3(d, 0, 1) * s);
  out[5] = T(minor3(d, 1, 1) * s);
  out[6] = T(-minor3(d, 2, 1) * s);
  out[7] = T(minor3(d, 3, 1) * s);
  out[8] = T(minor3(d, 0, 2) * s);
  out[9] = T(-minor3(d, 1, 2) * s);
  out[10] = T(minor3(d, 2, 2) * s);
  out[11] = T(-minor3(d, 3, 2) * s);
  out[12] = T(-minor3(d, 0, 3) * s);
  out[13] = T(minor3(d, 1, 3) * s);
  out[14] = T(-minor3(d, 2, 3) * s);
  out[15] = T(minor3(d, 3, 3) * s);
  // With a determinant that is nonzero but smaller than 1e-15 in size, out does hold the computed
  // inverse, yet the caller is told 0.
  return std::fabs(det) < 1e-15 ? 0 : 1;
}

// The bottom entry lives inside the stack record, so depth 1 means nothing is pushed and a stack
// is never empty. top then points into the record itself, which is why a JIX_MM must not be
// duplicated or moved byte by byte.
void init_stack(JIX_MM_STACK *s) {
  s->base.next = nullptr;
  std::memcpy(s->base.matrix, kIdentityD, sizeof kIdentityD);
  s->top = &s->base;
  s->depth = 1;
}

// Gives the entries pushed above the base back to the pool.
void release_stack(JIX_MM_STACK *s) {
  while (s->top != &s->base) {
    JIX_MM_NODE *node = s->top;
    // The link is read before the node is given back, because a freed node's contents can no
    // longer be relied on.
    s->top = node->next;
    JIX_LinkNodeFree(&g_node_pool, node, sizeof(JIX_MM_NODE));
  }
  s->depth = 1;
}

// The current top's matrix := n.top.
JIX_MM *mult_top(JIX_MM *mm, const double *n) {
  // n goes on the left, so with row vectors the new operation acts on a point before the ones
  // already on the stack. The output is also the right operand here, the case for which mat_mult
  // takes its copy. Only the stack chosen by JIX_MMSelectStack changes.
  double *top = mm->current->top->matrix;
  JIX_MMMatMult_d(n, top, top);
  mm->combined_stale = 1;
  return mm;
}

}  // namespace

JIX_LINKNODE_POOL *JIX_MMNodePool() { return &g_node_pool; }

// ---- Stateless operations ----

void JIX_MMCopyMatrix(const float *src, float *dst) { std::memmove(dst, src, 16 * sizeof(float)); }
// The move, unlike the plain copy used for the constant identities, allows src and dst to overlap.
void JIX_MMCopyMatrix_d(const double *src, double *dst) { std::memmove(dst, src, 16 * sizeof(double)); }
void JIX_MMIdentity(float *dst) { std::memcpy(dst, kIdentityF, sizeof kIdentityF); }
void JIX_MMIdentity_d(double *dst) { std::memcpy(dst, kIdentityD, sizeof kIdentityD); }
int JIX_MMIsIdentity(const float *m) { return is_identity(m); }
int JIX_MMIsIdentity_d(const double *m) { return is_identity(m); }
void JIX_MMTranspose(float *m) { transpose(m); }
void JIX_MMTranspose_d(double *m) { transpose(m); }
void JIX_MMMatMult(const float *a, const float *b, float *c) { mat_mult(a, b, c); }
void JIX_MMMatMult_d(const double *a, const double *b, double *c) { mat_mult(a, b, c); }

int JIX_MMPointMatMult(const float *in, float *out, int count, const float *m, int no_divide) {
  return point_mult(in, out, count, m, no_divide);
}
int JIX_MMPointMatMult_d(const double *in, double *out, int count, const double *m, int no_divide) {
  return point_mult(in, out, count, m, no_divide);
}
int JIX_MMVectorMatMult(const float *in, float *out, int count, const float *m, int no_divide) {
  return vector_mult(in, out, count, m, no_divide);
}
int JIX_MMVectorMatMult_d(const double *in, double *out, int count, const double *m, int no_divide) {
  return vector_mult(in, out, count, m, no_divide);
}
int JIX_MMInvertMat(const float *m, float *out) { return invert(m, out); }
int JIX_MMInvertMat_d(const double *m, double *out) { return invert(m, out); }

// ---- The matrix-stack record ----

JIX_MM *JIX_MMCreate(int action, JIX_ERRSTATE *errstate) {
  auto *mm = static_cast<JIX_MM *>(JIX_MemAllocErrstate(sizeof(JIX_MM), kPurpose, action, errstate));
  if (!mm) return nullptr;
  // stack_select and current must agree from the start: JIX_MMSelectStack returns early when the
  // selection is unchanged and would then never correct current.
  mm->stack_select = JIX_MM_PROJECTION;
  mm->current = &mm->projection;
  init_stack(&mm->projection);
  init_stack(&mm->model_view);
  std::memcpy(mm->combined, kIdentityD, sizeof kIdentityD);
  // The product of two identity tops is the identity just stored, so the cached matrix is already
  // valid.
  mm->combined_stale = 0;
  for (JIX_LONG &v : mm->viewport) v = 0;
  mm->half_size[0] = mm->half_size[1] = 0;
  mm->centre[0] = mm->centre[1] = 0;
  return mm;
}

int JIX_MMDestroy(JIX_MM *mm, int action, JIX_ERRSTATE *errstate) {
  // Destroying a null manager counts as success.
  if (!mm) return 1;
  // Entries still pushed go back to the pool, which would lose them otherwise.
  release_stack(&mm->projection);
  release_stack(&mm->model_view);
  return JIX_MemFreeErrstate(mm, kPurpose, action, errstate);
}

// Any value other than JIX_MM_PROJECTION selects the model-view stack. The cached combined matrix
// stays valid, since it depends on both tops and not on which stack is selected.
void JIX_MMSelectStack(JIX_MM *mm, int which) {
  if (which == mm->stack_select) return;
  mm->stack_select = which;
  mm->current = which == JIX_MM_PROJECTION ? &mm->projection : &mm->model_view;
}

// Replaces only the top entry of the selected stack; the entries pushed below it keep their
// matrices for later pops.
JIX_MM *JIX_MMLoadIdentity(JIX_MM *mm) {
  std::memcpy(mm->current->top->matrix, kIdentityD, sizeof kIdentityD);
  mm->combined_stale = 1;
  return mm;
}

// Duplicates the current top, so that later multiplications can be undone by JIX_MMPop. At the
// depth limit, or when no node can be had, the stack is left as it was, and a matching pop would
// then remove an older entry.
void JIX_MMPush(JIX_MM *mm, int action, JIX_ERRSTATE *errstate) {
  JIX_MM_STACK *s = mm->current;
  // depth includes the built-in base, so at most JIX_MM_MAX_DEPTH - 1 nodes are pushed.
  if (s->depth >= JIX_MM_MAX_DEPTH) {
    JIX_MessageSyscode2(JIX_M_GMTRX_STACKOVRFLOW, JIX_MSG_SYSCODE_NONE, 0, action, errstate);
    return;
  }
  auto *node = static_cast<JIX_MM_NODE *>(
      JIX_LinkNodeAlloc(&g_node_pool, kMMPoolBlock, sizeof(JIX_MM_NODE), kPurpose, action, errstate));
  if (!node) return;
  std::memcpy(node->matrix, s->top->matrix, sizeof node->matrix);
  node->next = s->top;
  s->top = node;
  ++s->depth;
  mm->combined_stale = 1;
}

void JIX_MMPop(JIX_MM *mm, int action, JIX_ERRSTATE * /*errstate*/) {
  JIX_MM_STACK *s = mm->current;
  // The base is part of the record and did not come from the pool, so it must never be handed to
  // JIX_LinkNodeFree.
  if (s->top == &s->base) {
    JIX_Message(JIX_M_GMTRX_STACKUNDFLOW, action);
    return;
  }
  JIX_MM_NODE *node = s->top;
  s->top = node->next;
  JIX_LinkNodeFree(&g_node_pool, node, sizeof(JIX_MM_NODE));
  --s->depth;
  mm->combined_stale = 1;
}

JIX_MM *JIX_MMMultMatrix(JIX_MM *mm, const double *n) { return mult_top(mm, n); }

JIX_MM *JIX_MMMultMatrixFloat(JIX_MM *mm, const float *n) {
  double d[16];
  for (int k = 0; k < 16; ++k) d[k] = double(n[k]);
  return mult_top(mm, d);
}

// Builds the perspective matrix in row-vector form; the -1 in element 11 makes w equal to -z. With
// n = 1 and f = 3, elements 10 and 14 are -2 and -3: a point at z = -1 gets -1 / 1 = -1 and one at
// z = -3 gets 3 / 3 = 1.
JIX_MM *JIX_MMFrustum(JIX_MM *mm, double l, double r, double b, double t, double n, double f) {
  // The three extents are divisors below, so an empty one is refused before the stack is touched.
  if (r - l == 0) JIX_Message(JIX_M_GMTRX_LRFRUSTEQ, MSG_LONGJMP);
  if (t - b == 0) JIX_Message(JIX_M_GMTRX_TBFRUSTEQ, MSG_LONGJMP);
  if (f - n == 0) JIX_Message(JIX_M_GMTRX_NFFRUSTEQ, MSG_LONGJMP);
  const double m[16] = {2 * n / (r - l),
                        0,
                        0,
                        0,
                        0,
                        2 * n / (t - b),
                        0,
                        0,
                        (r + l) / (r - l),
                        (t + b) / (t - b),
                        -(f + n) / (f - n),
                        -1,
                        0,
                        0,
                        -2 * f * n / (f - n),
                        0};
  return mult_top(mm, m);
}

// Maps the given box onto -1 to 1 on each axis without a perspective divide. With l = 0 and r = 4,
// elements 0 and 12 are 0.5 and -1, so x = 0 goes to -1 and x = 4 to 1.
JIX_MM *JIX_MMOrtho(JIX_MM *mm, double l, double r, double b, double t, double n, double f) {
  if (r - l == 0) JIX_Message(JIX_M_GMTRX_LRVWVOLEQ, MSG_LONGJMP);
  if (t - b == 0) JIX_Message(JIX_M_GMTRX_TPVWVOLEQ, MSG_LONGJMP);
  if (f - n == 0) JIX_Message(JIX_M_GMTRX_NFVWVOLEQ, MSG_LONGJMP);
  const double m[16] = {2 / (r - l),
                        0,
                        0,
                        0,
                        0,
                        2 / (t - b),
                        0,
                        0,
                        0,
                        0,
                        -2 / (f - n),
                        0,
                        -(r + l) / (r - l),
                        -(t + b) / (t - b),
                        -(f + n) / (f - n),
                        1};
  return mult_top(mm, m);
}

void JIX_MMSetViewport(JIX_MM *mm, JIX_LONG x, JIX_LONG y, JIX_LONG width, JIX_LONG height) {
  mm->viewport[0] = x;
  mm->viewport[1] = y;
  mm->viewport[2] = width;
  mm->viewport[3] = height;
  // Dividing by 2.0 keeps the half pixel of odd sizes: a width of 5 gives 2.5. The viewport is no
  // factor of the combined matrix, so the cache is not marked stale.
  mm->half_size[0] = width / 2.0;
  mm->half_size[1] = height / 2.0;
  mm->centre[0] = x + width / 2.0;
  mm->centre[1] = y + height / 2.0;
}

// Model-view stands on the left, so a row-vector point passes through it first and through the
// projection second. This recomputes even when the cache is fresh. The pointer returned leads into
// mm: a later recomputation overwrites its contents, and it ends with mm.
double *JIX_MMGetCombined(JIX_MM *mm) {
  JIX_MMMatMult_d(mm->model_view.top->matrix, mm->projection.top->matrix, mm->combined);
  mm->combined_stale = 0;
  return mm->combined;
}

void JIX_MMTransformPoints(JIX_MM *mm, const float *in, int count, float *out) {
  // This test is the sole link between stack changes and the cache here. A function that alters
  // either top must set combined_stale, or points go through the old matrix.
  if (mm->combined_stale) JIX_MMGetCombined(mm);
  const double *c = mm->combined;
  // Products in double, partial sums, the reciprocal and the results in float.
  auto sum = [](float x, float y, float z, double a, double b, double e, double t) {
    float s = float(x * a);
    s = float(s + y * b);
    s = float(s + z * e);
    return float(s + t);
  };
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    const float x = in[0], y = in[1], z = in[2];
    // The reciprocal of w is taken once and multiplied in, which can differ in the last bit from
    // the three divisions made by point_mult. x, y and z are already in locals, so out may be in.
    const float r = 1.0f / sum(x, y, z, c[3], c[7], c[11], c[15]);
    const float px = sum(x, y, z, c[0], c[4], c[8], c[12]);
    const float py = sum(x, y, z, c[1], c[5], c[9], c[13]);
    const float pz = sum(x, y, z, c[2], c[6], c[10], c[14]);
    out[0] = px * r;
    out[1] = py * r;
    out[2] = pz * r;
  }
}
