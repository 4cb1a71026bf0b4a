// Geometry shared by the drivers and the atoms: mesh and grid normals, the
// triangle normal, segment length, frustum planes and the 2-D tests of image
// tiles against the view.
#include "ograph/render/ds/ds_geom.hpp"

#include <cmath>

namespace {

// The unit rule: divide by the length unless the squared length is exactly
// 1 or not above 0.
template <typename T> void make_unit(T v[3]) {
  // The products are widened to double before they are summed, so float input with large or tiny
  // components neither overflows nor vanishes here.
  const double sq = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                    static_cast<double>(v[2]) * v[2];
  // Written as !(sq > 0.0) so that a NaN length also returns early. A zero vector stays zero
  // instead of being divided by zero.
  if (sq == 1.0 || !(sq > 0.0)) return;
  const double len = std::sqrt(sq);
  for (int k = 0; k < 3; ++k) v[k] = static_cast<T>(v[k] / len);
}

// out must not overlap a or b: out[0] is written before a[0] and b[0] are read for the other two
// components.
template <typename T> void cross(const T a[3], const T b[3], T out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// The unit normal of the mesh triangle (A, B, C): (C - B) x (A - B) divided
// by its length. The squared length is formed in the vertices' precision
// (so in single precision for FLOAT meshes) and widened; a cross product
// whose squared length is exactly 1 or not above 0 is kept as it is.
template <typename T> void mesh_triangle_normal(const T *a, const T *b, const T *c, T out[3]) {
  const T cb[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  const T ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  // With A = (1,0,0), B = (0,0,0), C = (0,1,0) this gives cb = (0,1,0), ab = (1,0,0) and the
  // normal (0,0,-1). JIX_DSFaceNormal takes the factors in the other order and returns (0,0,1) for
  // the same points.
  cross(cb, ab, out);
  const T sq_t = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
  const double sq = static_cast<double>(sq_t);
  if (sq == 1.0 || !(sq > 0.0)) return;
  const double len = std::sqrt(sq);
  for (int k = 0; k < 3; ++k) out[k] = static_cast<T>(static_cast<double>(out[k]) / len);
}

// Sums the unit normals of the triangles formed by each three consecutive vertices of a polygon.
// The sums are not scaled back to length 1: a flat square has two such triangles and gets a normal
// of length 2. Either output may be null, and both are float even for double vertices.
template <typename T>
void poly_normals(const T *vert, JIX_LONG n_vertices, const JIX_LONG *conn, JIX_LONG conn_length, float *vnorm,
                  float *fnorm) {
  // Without a connectivity list all vertices form one polygon, so there is a single facet normal
  // and every vertex receives that same sum. Fewer than three vertices give zeros.
  if (!conn) {
    T f[3] = {0, 0, 0};
    for (JIX_LONG i = 0; i + 2 < n_vertices; ++i) {
      T n[3];
      mesh_triangle_normal(vert + 3 * i, vert + 3 * (i + 1), vert + 3 * (i + 2), n);
      for (int k = 0; k < 3; ++k) f[k] += n[k];
    }
    if (vnorm)
      for (JIX_LONG i = 0; i < n_vertices; ++i)
        for (int k = 0; k < 3; ++k) vnorm[3 * i + k] = static_cast<float>(f[k]);
    if (fnorm)
      for (int k = 0; k < 3; ++k) fnorm[k] = static_cast<float>(f[k]);
    return;
  }
  // Vertex normals are accumulated over the groups below, so they must start at zero; a vertex
  // that no group names keeps that zero. Facet normals are assigned and need no clearing.
  if (vnorm)
    for (JIX_LONG i = 0; i < 3 * n_vertices; ++i) vnorm[i] = 0.0f;
  // The list is a run of groups, each a vertex count followed by that many vertex indices.
  JIX_LONG pos = 0;
  while (pos < conn_length) {
    const JIX_LONG n = conn[pos];
    // A negative count, or one larger than what is left, ends the walk. For {3,0,1,2,4,0,1} the
    // second group at pos 4 claims 4 indices where 7 - 4 - 1 = 2 remain. Comparing with the
    // remainder avoids adding an unchecked n to pos.
    if (n < 0 || n > conn_length - pos - 1) break;
    const JIX_LONG *k = conn + pos + 1;
    // Advancing before any continue keeps the loop moving. An empty group is skipped without
    // taking a facet place.
    pos += n + 1;
    if (n == 0) continue;
    // All indices are checked before any vertex is read, so one bad index keeps the whole group
    // out of the vertex normals.
    bool valid = true;
    for (JIX_LONG j = 0; j < n; ++j)
      if (k[j] < 0 || k[j] >= n_vertices) valid = false;
    if (valid) {
      T f[3] = {0, 0, 0};
      for (JIX_LONG j = 0; j + 2 < n; ++j) {
        T t[3];
        mesh_triangle_normal(vert + 3 * k[j], vert + 3 * k[j + 1], vert + 3 * k[j + 2], t);
        for (int c = 0; c < 3; ++c) f[c] += t[c];
      }
      // A vertex shared by several groups collects the sum of each of them, which is what smooths
      // the shading across facets.
      if (vnorm)
        for (JIX_LONG j = 0; j < n; ++j)
          for (int c = 0; c < 3; ++c) vnorm[3 * k[j] + c] += static_cast<float>(f[c]);
      if (fnorm)
        for (int c = 0; c < 3; ++c) fnorm[c] = static_cast<float>(f[c]);
    }
    // A group naming a vertex that does not exist keeps its facet place.
    if (fnorm) fnorm += 3;
  }
}

// Multiplies a by b and takes six planes from the product, with points as row vectors: each plane
// is column 3 plus or minus column 0, 1 or 2. A point (x,y,z,1) is on the inner side of a plane
// when its dot product with the four coefficients is not negative.
template <typename T> T frustum(T *planes, const T *a, const T *b) {
  T m[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      T s = 0;
      for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
      m[4 * i + j] = s;
    }
  static constexpr int kColumn[6] = {0, 0, 1, 1, 2, 2};
  static constexpr int kSign[6] = {-1, 1, 1, -1, -1, 1};
  T len = 0;
  for (int p = 0; p < 6; ++p) {
    T *pl = planes + 4 * p;
    const int j = kColumn[p];
    const T s = static_cast<T>(kSign[p]);
    // With two identity matrices the first plane is column 3 minus column 0, (-1,0,0,1), which
    // keeps x <= 1.
    for (int i = 0; i < 4; ++i) pl[i] = m[4 * i + 3] + s * m[4 * i + j];
    // Only the first three coefficients count for the length, so that after the division the dot
    // product with a point is its distance from the plane. A plane whose length is 0 is left
    // undivided.
    len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
    if (len > 0)
      for (int i = 0; i < 4; ++i) pl[i] /= len;
  }
  // This is the length of the sixth plane, column 3 plus column 2, before it was divided.
  return len;
}

}  // namespace

extern "C" {

void JIX_DSComputePolyNormals(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *conn, JIX_LONG conn_length,
                              float *vertex_normals, float *facet_normals) {
  poly_normals(vertices, n_vertices, conn, conn_length, vertex_normals, facet_normals);
}

void JIX_DSComputePolyNormals_d(const double *vertices, JIX_LONG n_vertices, const JIX_LONG *conn,
                                JIX_LONG conn_length, float *vertex_normals, float *facet_normals) {
  poly_normals(vertices, n_vertices, conn, conn_length, vertex_normals, facet_normals);
}

void JIX_DSComputeSurfaceNormals(const float *vertices, JIX_LONG width, JIX_LONG height, float *normals,
                                 int per_cell) {
  if (width <= 0 || height <= 0) return;
  auto at = [&](JIX_LONG col, JIX_LONG row) { return vertices + 3 * (row * width + col); };
  // Edge from a vertex to a neighbour, or false when either is off the grid.
  auto edge = [&](JIX_LONG col, JIX_LONG row, JIX_LONG dc, JIX_LONG dr, float e[3]) {
    const JIX_LONG c = col + dc, r = row + dr;
    // The starting vertex is checked too, because the backward differences below pass col - 1 or
    // row - 1, which is -1 on a grid one vertex wide or high.
    if (col < 0 || row < 0 || c < 0 || c >= width || r < 0 || r >= height) return false;
    const float *v = at(col, row), *w = at(c, r);
    for (int k = 0; k < 3; ++k) e[k] = w[k] - v[k];
    return true;
  };
  for (JIX_LONG row = 0; row < height; ++row)
    for (JIX_LONG col = 0; col < width; ++col) {
      float *out = normals + 3 * (row * width + col);
      out[0] = out[1] = out[2] = 0.0f;
      if (per_cell) {
        // Forward differences, backward in the last column and row.
        float ec[3] = {0, 0, 0}, er[3] = {0, 0, 0};
        // The backward edge runs from col - 1 to col, so it still points towards higher columns
        // and the normal does not flip at the border.
        const bool has_c = col + 1 < width ? edge(col, row, 1, 0, ec) : edge(col - 1, row, 1, 0, ec);
        const bool has_r = row + 1 < height ? edge(col, row, 0, 1, er) : edge(col, row - 1, 0, 1, er);
        // A grid with a single column or row has no second edge; its normals stay at the zero set
        // above.
        if (!has_c || !has_r) continue;
        cross(ec, er, out);
        make_unit(out);
        continue;
      }
      // The pairs right x down, down x left, left x up, up x right, each
      // pointing to the side of E_c x E_r.
      float right[3] = {0, 0, 0}, down[3] = {0, 0, 0}, left[3] = {0, 0, 0}, up[3] = {0, 0, 0};
      // An inner vertex has all four pairs, a border vertex two and a corner one. At (0,0) only
      // right x down remains.
      const bool hr = edge(col, row, 1, 0, right), hd = edge(col, row, 0, 1, down);
      const bool hl = edge(col, row, -1, 0, left), hu = edge(col, row, 0, -1, up);
      const struct {
        bool ok;
        const float *a, *b;
      } pairs[4] = {{hr && hd, right, down}, {hd && hl, down, left}, {hl && hu, left, up}, {hu && hr, up, right}};
      int count = 0;
      float sum[3] = {0, 0, 0};
      for (const auto &p : pairs) {
        if (!p.ok) continue;
        float n[3];
        cross(p.a, p.b, n);
        make_unit(n);
        for (int k = 0; k < 3; ++k) sum[k] += n[k];
        ++count;
      }
      if (count == 0) continue;
      // The mean is not made unit again: two pairs with normals (1,0,0) and (0,0,1) give
      // (0.5,0,0.5), of length about 0.71.
      const float w = 1.0f / static_cast<float>(count);  // 1, 2 or 4 pairs
      for (int k = 0; k < 3; ++k) out[k] = w * sum[k];
    }
}

void JIX_DSFaceNormal(const float *a, const float *b, const float *c, float *normal) {
  const float e1[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  const float e2[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  cross(e1, e2, normal);
  make_unit(normal);
}

float JIX_DSLineLength(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  return std::sqrt(dx * dx + dy * dy);
}

float JIX_DSExtractFrustum(float *planes, const float *a, const float *b) { return frustum(planes, a, b); }

double JIX_DSExtractFrustum_d(double *planes, const double *a, const double *b) { return frustum(planes, a, b); }

// Solves p1 + t(p2 - p1) = q1 + u(q2 - q1); the segments meet when t and u both lie in 0 to 1,
// ends included. For (0,0)-(2,2) and (0,2)-(2,0), d is -8 and t and u are both 0.5.
int JIX_DSSegmentsIntersect(const float *p1, const float *p2, const float *q1, const float *q2) {
  const double d = (static_cast<double>(q2[1]) - q1[1]) * (static_cast<double>(p2[0]) - p1[0]) -
                   (static_cast<double>(p2[1]) - p1[1]) * (static_cast<double>(q2[0]) - q1[0]);
  // d is 0 for parallel directions and for a segment of no length. Such pairs count as not
  // meeting, even when they overlap.
  if (d == 0.0) return 0;
  const double t = ((static_cast<double>(p1[1]) - q1[1]) * (static_cast<double>(q2[0]) - q1[0]) -
                    (static_cast<double>(q2[1]) - q1[1]) * (static_cast<double>(p1[0]) - q1[0])) /
                   d;
  const double u = ((static_cast<double>(p1[1]) - q1[1]) * (static_cast<double>(p2[0]) - p1[0]) -
                    (static_cast<double>(p2[1]) - p1[1]) * (static_cast<double>(p1[0]) - q1[0])) /
                   d;
  return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0 ? 1 : 0;
}

// Tests the segment against the four sides only, the last one running from corner 3 back to corner
// 0. A segment wholly inside the quad touches no side and gives 0.
int JIX_DSSegmentHitsQuad(const float *p, const float *q, const float *corners) {
  for (int k = 0; k < 4; ++k)
    if (JIX_DSSegmentsIntersect(p, q, corners + 2 * k, corners + 2 * ((k + 1) % 4))) return 1;
  return 0;
}

// Tests the centre of rect (x, y, width, height) against the sides of the first four corners. Each
// side must have the centre on its left, with y up, or pass through it, so the corners must run
// counterclockwise: (0,0), (4,0), (4,4), (0,4) contain the centre (2,2) of {1,1,2,2}. The halves
// are integer divisions, so a width of 5 adds 2.
int JIX_DSCheckVPinBV(const float *corners, const JIX_LONG *rect) {
  const double x = rect[0] + rect[2] / 2, y = rect[1] + rect[3] / 2;
  for (int k = 0; k < 4; ++k) {
    const float *pk = corners + 2 * k, *pn = corners + 2 * ((k + 1) % 4);
    const double a = -(static_cast<double>(pn[1]) - pk[1]);
    const double b = static_cast<double>(pn[0]) - pk[0];
    const double c = -pk[0] * a - pk[1] * b;
    if (a * x + b * y + c < 0.0) return 0;
  }
  return 1;
}

// corners holds eight x, y pairs: the rings 0-3 and 4-7, joined by the last four edges of the
// table. Only crossings with the rectangle's outline are found; if one shape encloses the other
// the answer is 0, and JIX_DSCheckVPinBV is the test for a view centre inside.
int JIX_DSCheckVPBVIntersection(const float *corners, const JIX_LONG *rect) {
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const float x0 = static_cast<float>(rect[0]), y0 = static_cast<float>(rect[1]);
  const float x1 = static_cast<float>(rect[0] + rect[2]), y1 = static_cast<float>(rect[1] + rect[3]);
  const float box[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  for (const auto &e : kEdges)
    if (JIX_DSSegmentHitsQuad(corners + 2 * e[0], corners + 2 * e[1], box)) return 1;
  return 0;
}

}  // extern "C"
