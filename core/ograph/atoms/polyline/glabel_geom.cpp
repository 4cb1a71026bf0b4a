// Arc lengths and points along a polyline, and the box of a label in its
// own coordinates.
#include "ograph/atoms/polyline/glabel_geom.hpp"

#include <cfloat>
#include <cmath>

namespace {

// Vertex entry j of the polyline at group.
struct PolylineView {
  const JIX_GR_POLYLINE_DESC *desc;
  const JIX_LONG *indices;  // null: entry j is vertex j
  JIX_LONG64 m;

  // With connectivity, group is the position of a count entry and the vertex numbers follow it: in
  // [3, 0, 1, 2, 2, 5, 6] group 4 gives m = 2 and indices at 5, 6. Without it group is ignored and
  // the polyline runs over all n_vertices vertices.
  PolylineView(const JIX_GR_POLYLINE_DESC *d, JIX_LONG64 group) : desc(d), indices(nullptr), m(d->n_vertices) {
    if (d->connectivity) {
      m = d->connectivity[group];
      indices = d->connectivity + group + 1;
    }
    if (m < 0) m = 0;
  }
  JIX_LONG64 vertex(JIX_LONG64 j) const { return indices ? indices[j] : j; }
  // q - p of entries j and k, in the data's precision, widened.
  void difference(JIX_LONG64 j, JIX_LONG64 k, double d[3]) const {
    const int nc = desc->n_coords;
    const JIX_LONG64 a = vertex(j) * nc, b = vertex(k) * nc;
    d[2] = 0;
    if (desc->precision == 1) {
      const auto *v = static_cast<const double *>(desc->vertices);
      for (int c = 0; c < nc && c < 3; ++c) d[c] = v[b + c] - v[a + c];
    } else {
      const auto *v = static_cast<const float *>(desc->vertices);
      // The subtraction is done in float and widened afterwards; widening the operands first could
      // give slightly different lengths.
      for (int c = 0; c < nc && c < 3; ++c) d[c] = static_cast<double>(v[b + c] - v[a + c]);
    }
  }
  void point(JIX_LONG64 j, double p[3]) const {
    const int nc = desc->n_coords;
    const JIX_LONG64 a = vertex(j) * nc;
    p[2] = 0;
    if (desc->precision == 1) {
      const auto *v = static_cast<const double *>(desc->vertices);
      for (int c = 0; c < nc && c < 3; ++c) p[c] = v[a + c];
    } else {
      const auto *v = static_cast<const float *>(desc->vertices);
      for (int c = 0; c < nc && c < 3; ++c) p[c] = static_cast<double>(v[a + c]);
    }
  }
};

}  // namespace

extern "C" {

double *JIX_GrPolylineSegmentLengths(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 group, int normalise,
                                     double *total) {
  const PolylineView line(desc, group);
  const JIX_LONG64 m = line.m;
  // Room for at least one value lets L[0] be written even when the polyline is empty.
  auto *L = static_cast<double *>(
      JIX_MemAlloc(sizeof(double) * static_cast<size_t>(m > 0 ? m : 1), "Polyline segment lengths", MSG_LONGJMP));
  L[0] = 0;
  for (JIX_LONG64 i = 1; i < m; ++i) {
    double d[3];
    line.difference(i - 1, i, d);
    // Running sum: vertices (0, 0), (3, 4), (3, 10) give L = 0, 5, 11, and normalised 0, 5/11, 1.
    L[i] = L[i - 1] + std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  const double length = m > 0 ? L[m - 1] : 0;
  if (total) *total = length;
  if (normalise && m > 0) {
    // A polyline of length 0 keeps its zeros; only the last entry is 1.
    const double scale = length > 0 ? 1.0 / length : 0.0;
    for (JIX_LONG64 i = 1; i < m; ++i) L[i] *= scale;
    // Scaling may round the last entry to just below 1, so it is set outright.
    L[m - 1] = 1.0;
  }
  return L;
}

void JIX_GrPolylinePointAtLength(const JIX_GR_POLYLINE_DESC *desc, JIX_LONG64 group, const double *lengths, float f,
                                 double *point, double *segment_fraction, JIX_LONG64 *segment) {
  const PolylineView line(desc, group);
  const JIX_LONG64 m = line.m;
  double fd = static_cast<double>(f);
  if (!(fd >= 0)) fd = 0;  // NaN too
  if (fd > 1) fd = 1;
  JIX_LONG64 s = 0;
  double t = 0;
  double p[3] = {0, 0, 0};
  if (m >= 2) {
    // Finds the first vertex whose length reaches fd, stopping at m - 1 so that s + 1 remains a
    // vertex. With lengths 0, 0.25, 1 and f = 0.5, k is 2, s is 1 and t is 0.25 / 0.75 = 1/3.
    JIX_LONG64 k = 1;
    while (k < m - 1 && lengths[k] < fd) ++k;
    s = k - 1;
    const double span = lengths[s + 1] - lengths[s];
    t = span > 0 ? (fd - lengths[s]) / span : 0.0;
    double d[3];
    line.point(s, p);
    line.difference(s, s + 1, d);
    for (int c = 0; c < 3; ++c) p[c] += t * d[c];
  } else if (m == 1) {
    line.point(0, p);
  }
  if (point)
    for (int c = 0; c < 3; ++c) point[c] = p[c];
  if (segment_fraction) *segment_fraction = t;
  if (segment) *segment = s;
}

int JIX_igLabelBoxInverse(const double corners[8][3], double matrix[16]) {
  const double *o = corners[4];
  const double *ends[3] = {corners[5], corners[7], corners[0]};
  // The edges from corner 4 become the columns, so the inverse takes p - corner 4 as a column
  // vector; the transpose afterwards adapts it to row vectors. Corner 4 itself is not in the
  // matrix, so the caller has to subtract it.
  double m[16] = {0};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) m[row * 4 + col] = ends[col][row] - o[row];
  m[15] = 1;
  if (!JIX_MMInvertMat_d(m, matrix)) return 0;
  JIX_MMTranspose_d(matrix);
  return 1;
}

int JIX_igSegmentBoxCrossing(const double a[3], const double b[3], double *t) {
  constexpr double eps = FLT_EPSILON;
  struct Face {
    int axis;
    double level;
  };
  // The first face that passes decides *t, not the nearest: from (-1, 0.5, 0.5) to (2, 0.5, 0.5),
  // x = 1 is tried first and gives 2/3, although x = 0 is met at 1/3.
  constexpr Face faces[6] = {{0, 1}, {0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}};
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  for (const Face &f : faces) {
    const int i = f.axis;
    // Nearly parallel to this face, so there is no usable divisor.
    if (std::fabs(d[i]) < eps) continue;
    const double tt = (f.level - a[i]) / d[i];
    if (!(tt >= 0 && tt <= 1)) continue;
    bool inside = true;
    for (int k = 0; k < 3 && inside; ++k) {
      if (k == i) continue;
      const double x = a[k] + tt * d[k];
      inside = x >= -eps && x <= 1 + eps;
    }
    if (inside) {
      *t = tt;
      return 1;
    }
  }
  *t = 0;
  // A segment lying strictly inside the box ends here too, so 0 does not mean that it is outside.
  return 0;
}

int JIX_igLabelPolylineCompare(const void *a, const void *b) {
  const auto *x = static_cast<const JIX_GR_LABEL_SORT_KEY *>(a);
  const auto *y = static_cast<const JIX_GR_LABEL_SORT_KEY *>(b);
  // Comparing instead of subtracting avoids overflow when the result is narrowed to int.
  if (x->polyline != y->polyline) return x->polyline < y->polyline ? -1 : 1;
  if (x->index != y->index) return x->index < y->index ? -1 : 1;
  return 0;
}

}  // extern "C"
