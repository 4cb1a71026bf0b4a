// Region transform kernels, the rotation matrix, vector arguments and the
// single-point containment classifier.
#include "ograph/roi/anroi_kernels.hpp"

#include <cmath>

#include "ograph/roi/roigeom.hpp"

namespace {

// Reads one value of a converted DOUBLE scalar or array and releases the
// conversion's temporary.
double scalar_as_double(JIX_VPTR v) {
  // A value that needs no conversion comes back as v itself, so the comparison below keeps the
  // caller's variable from being released. The number is copied into x before the temporary goes.
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  const double x = d->value.d;
  if (d != v) JIX_Deltmp(d);
  return x;
}

// Works in place on packed triples. Only the upper 3x3 part of m is read; the fourth row and
// column play no part.
template <typename T> void rotate_kernel(T *v, JIX_MEMINT count, const double m[16], const double *c) {
  for (JIX_MEMINT i = 0; i < count; ++i) {
    T *p = v + 3 * i;
    double q[3];
    // All three inputs are copied before the first output is written, since each output needs the
    // old x, y and z. With a centre the difference is rounded to T first, so float vertices are
    // rotated from a float offset.
    for (int k = 0; k < 3; ++k) q[k] = c ? double(T(double(p[k]) - c[k])) : double(p[k]);
    for (int j = 0; j < 3; ++j) {
      double r = q[0] * m[j] + q[1] * m[4 + j] + q[2] * m[8 + j];
      if (c) r += c[j];
      p[j] = T(r);
    }
  }
}

// The centre is a fixed point: with c = 1 and s = 2 a coordinate of 3 becomes (3 - 1) * 2 + 1 = 5,
// while 1 stays 1. As in the rotation, the offset is rounded to T before it is scaled.
template <typename T> void scale_kernel(T *v, JIX_MEMINT count, const double s[3], const double *c) {
  for (JIX_MEMINT i = 0; i < count; ++i) {
    T *p = v + 3 * i;
    for (int k = 0; k < 3; ++k) p[k] = c ? T(double(T(double(p[k]) - c[k])) * s[k] + c[k]) : T(double(p[k]) * s[k]);
  }
}

template <typename T> void translate_kernel(T *v, JIX_MEMINT count, const double t[3]) {
  for (JIX_MEMINT i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) v[3 * i + k] = T(double(v[3 * i + k]) + t[k]);
}

inline bool same_point(const double a[3], const double b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

inline bool between(double x, double a, double b) { return (a <= x && x <= b) || (b <= x && x <= a); }

template <typename T>
int contains_point(double x, double y, double z, const T *v, JIX_MEMINT n, const double *plane) {
  double local[4];
  // A null plane is fitted into local storage, so repeated calls without a plane repeat the fit
  // for each point.
  if (!plane) {
    if constexpr (sizeof(T) == sizeof(float))
      JIX_anROIFitPlaneFloat(v, n, local);
    else
      JIX_anROIFitPlaneDouble(v, n, local);
    plane = local;
  }
  const double e = plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
  // A point off the plane is settled here; the side tests further down assume it is coplanar with
  // the polygon.
  if (e > 1e-8 || e < -1e-8) return JIX_ROI_EXTERIOR;
  if (n <= 0) return JIX_ROI_EXTERIOR;
  const double p[3] = {x, y, z};
  auto vertex = [v](JIX_MEMINT i, double out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = double(v[3 * i + k]);
  };
  double first[3], prev[3], cur[3];
  vertex(0, first);
  vertex(n - 1, prev);
  // The closing edge from the last vertex to the first is tested first. Without this check a point
  // on the last vertex would be reported as EDGE by that edge before the loop reached the vertex
  // itself.
  if (same_point(p, prev)) return JIX_ROI_VERTEX;
  JIX_MEMINT crossings = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    vertex(i, cur);
    if (same_point(p, cur)) return JIX_ROI_VERTEX;
    const int s = JIX_anPointEdgeSide(p, prev, cur, plane);
    // Counts edges by where p falls between the directions from the first vertex to both edge
    // ends. For the unit square (0,0), (1,0), (1,1), (0,1) with normal +z, the point (0.5, 0.25)
    // counts just the closing edge, so 1 is odd and interior. The point (2, 0.5) also counts the
    // edge from (1,0) to (1,1), so 2 is even and exterior.
    if (s != 0) {
      const int t1 = JIX_anPointEdgeSide(p, first, prev, plane);
      const int t2 = JIX_anPointEdgeSide(p, first, cur, plane);
      if ((t1 <= 0 && t2 > 0 && s > 0) || (t1 > 0 && t2 <= 0 && s < 0)) ++crossings;
    } else if (prev[0] != cur[0]) {
      if (between(x, prev[0], cur[0])) return JIX_ROI_EDGE;
    } else if (prev[1] != cur[1]) {
      if (between(y, prev[1], cur[1])) return JIX_ROI_EDGE;
    } else if (x == prev[0] && y == prev[1]) {
      return JIX_ROI_EDGE;
    }
    prev[0] = cur[0], prev[1] = cur[1], prev[2] = cur[2];
  }
  return (crossings & 1) ? JIX_ROI_INTERIOR : JIX_ROI_EXTERIOR;
}

// The sign rule of one component pair: +1 both of one sign, -1 when either
// is nonzero otherwise, 0 when both are zero (the next pair decides).
inline int sign_pair(double w, double n) {
  if ((w > 0 && n > 0) || (w < 0 && n < 0)) return 1;
  if (w != 0 || n != 0) return -1;
  return 0;
}

}  // namespace

extern "C" {

int JIX_anRotationMatrix(const double axis[3], double angle, double m[16]) {
  if (!std::isfinite(angle) || !std::isfinite(axis[0]) || !std::isfinite(axis[1]) || !std::isfinite(axis[2])) {
    JIX_Message(JIX_M_INVALID_DATA, MSG_RET);
    return 0;
  }
  const double l2 = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
  // The limit applies to the squared length: an axis of length 0.001 gives 1e-6 and passes, one of
  // length 0.0001 gives 1e-8 and is refused. On refusal m is left unwritten, so callers must test
  // the result before using it.
  if (l2 < 1e-7) return 0;
  const double l = std::sqrt(l2);
  const double ux = axis[0] / l, uy = axis[1] / l, uz = axis[2] / l;
  const double theta = angle * 0.0174532925199433;
  // For the z axis and 90 degrees s = 1, c = 0 and t = 1, so the first row is (0, 1, 0) and the
  // row vector (1, 0, 0) turns into (0, 1, 0).
  const double s = std::sin(theta), c = std::cos(theta), t = 1 - c;
  // clang-format off
  const double rows[16] = {t * ux * ux + c,      t * ux * uy + s * uz, t * ux * uz - s * uy, 0,
                           t * ux * uy - s * uz, t * uy * uy + c,      t * uy * uz + s * ux, 0,
                           t * ux * uz + s * uy, t * uy * uz - s * ux, t * uz * uz + c,      0,
                           0,                    0,                    0,                    1};
  // clang-format on
  for (int i = 0; i < 16; ++i) m[i] = rows[i];
  return 1;
}

void JIX_anVectorFromArgs(int argc, JIX_VPTR *argv, double vec[3], double default_z) {
  if (argc == 1) {
    JIX_VPTR v = argv[0];
    JIX_VarEnsureSimple(v);
    if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
    const JIX_MEMINT n = v->value.arr->n_elts;
    // The element count is checked before the conversion, so raising this error leaves no
    // temporary behind.
    if (n != 2 && n != 3) JIX_Message(JIX_M_ARRAY_TOOMANYELTS, MSG_LONGJMP);
    JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
    const double *x = reinterpret_cast<const double *>(d->value.arr->data);
    vec[0] = x[0];
    vec[1] = x[1];
    vec[2] = n == 3 ? x[2] : default_z;
    if (d != v) JIX_Deltmp(d);
    return;
  }
  // With any other argument count vec keeps what the caller put there, which is why callers preset
  // it to a neutral vector.
  if (argc != 2 && argc != 3) return;
  // The arguments are all checked before the first is converted, so a bad later one raises its
  // error with vec still untouched.
  for (int i = 0; i < argc; ++i) {
    JIX_VarEnsureSimple(argv[i]);
    if (argv[i]->flags & JIX_VAR_NOSCALAR_MASK) JIX_MessageVE_NOTSCALAR(argv[i], MSG_LONGJMP);
  }
  for (int i = 0; i < argc; ++i) vec[i] = scalar_as_double(argv[i]);
  if (argc == 2) vec[2] = default_z;
}

void JIX_anROIRotateFloat(float *v, JIX_MEMINT count, const double m[16], const double *center) {
  rotate_kernel(v, count, m, center);
}
void JIX_anROIRotateDouble(double *v, JIX_MEMINT count, const double m[16], const double *center) {
  rotate_kernel(v, count, m, center);
}
void JIX_anROIScaleFloat(float *v, JIX_MEMINT count, const double scale[3], const double *center) {
  scale_kernel(v, count, scale, center);
}
void JIX_anROIScaleDouble(double *v, JIX_MEMINT count, const double scale[3], const double *center) {
  scale_kernel(v, count, scale, center);
}
void JIX_anROITranslateFloat(float *v, JIX_MEMINT count, const double t[3]) { translate_kernel(v, count, t); }
void JIX_anROITranslateDouble(double *v, JIX_MEMINT count, const double t[3]) { translate_kernel(v, count, t); }

int JIX_anPointEdgeSide(const double p[3], const double a[3], const double b[3], const double n[3]) {
  const double u[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const double w[3] = {u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2], u[0] * e[1] - u[1] * e[0]};
  // The cross product vanishes when p is on the line through the edge, and also when a and b
  // coincide. The comparison is exact, with no tolerance.
  if (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] == 0) return 0;
  // Components are compared from z down to x, and the first pair that is not zero in both decides.
  // With n = (0,0,1) and the edge from (0,0,0) to (1,0,0), the point (0,1,0) gives w = (0,0,-1)
  // and so -1, the left side.
  for (int k = 2; k >= 0; --k) {
    const int s = sign_pair(w[k], n[k]);
    if (s != 0) return s;
  }
  return 1;
}

int JIX_anROIContainsPointFloat(double x, double y, double z, const float *v, JIX_MEMINT count,
                                const double *plane) {
  return contains_point(x, y, z, v, count, plane);
}
int JIX_anROIContainsPointDouble(double x, double y, double z, const double *v, JIX_MEMINT count,
                                 const double *plane) {
  return contains_point(x, y, z, v, count, plane);
}

// The sign of the normals does not matter: (0,0,1) and (0,0,-1) have a zero cross product and
// count as parallel. For unit normals the limit corresponds to an angle of about 1e-4 radians.
int JIX_anPlanesParallel(const double n1[3], const double n2[3]) {
  const double w[3] = {n1[1] * n2[2] - n1[2] * n2[1], n1[2] * n2[0] - n1[0] * n2[2], n1[0] * n2[1] - n1[1] * n2[0]};
  return w[0] * w[0] + w[1] * w[1] + w[2] * w[2] < 1e-8 ? 1 : 0;
}

}  // extern "C"
