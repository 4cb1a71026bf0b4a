// Region measures, the best-fit plane and its eigen-solver, the plane
// rotation and the plane ordering of region records.
#include "ograph/roi/roigeom.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

// The record mirrors the class structure's layout (natural alignment).
static_assert(offsetof(JIX_ANROI_INSTANCE, flags) == 12);
static_assert(offsetof(JIX_ANROI_INSTANCE, data) == 28);
static_assert(offsetof(JIX_ANROI_INSTANCE, plane) == 40);
static_assert(offsetof(JIX_ANROI_INSTANCE, bottom) == 120);
static_assert(sizeof(JIX_ANROI_INSTANCE) == 128);

namespace {

// Vertex i of a triple list under the affine map.
template <typename T> inline void mapped(const T *v, const double m[12], JIX_MEMINT i, double p[3]) {
  const double x = double(v[3 * i]), y = double(v[3 * i + 1]), z = double(v[3 * i + 2]);
  p[0] = m[0] * x + m[1] * y + m[2] * z + m[9];
  p[1] = m[3] * x + m[4] * y + m[5] * z + m[10];
  p[2] = m[6] * x + m[7] * y + m[8] * z + m[11];
}

inline double distance(const double a[3], const double b[3]) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

inline void rotate(const double r[9], const double p[3], double q[3]) {
  for (int k = 0; k < 3; ++k) q[k] = r[3 * k] * p[0] + r[3 * k + 1] * p[1] + r[3 * k + 2] * p[2];
}

template <typename T>
int geom_points(const T *v, const double m[12], JIX_MEMINT n, double *area, double *centroid, double *perimeter) {
  if (area) *area = 0;
  if (perimeter) *perimeter = 0;
  if (centroid) {
    double s[3] = {0, 0, 0};
    for (JIX_MEMINT i = 0; i < n; ++i) {
      double p[3];
      mapped(v, m, i, p);
      s[0] += p[0], s[1] += p[1], s[2] += p[2];
    }
    for (int k = 0; k < 3; ++k) centroid[k] = s[k] / double(n);
  }
  return 1;
}

template <typename T>
int geom_path(const T *v, const double m[12], JIX_MEMINT n, double *area, double *centroid, double *perimeter) {
  if (area) *area = 0;
  double length = 0, s[3] = {0, 0, 0};
  if (n > 0 && (centroid || perimeter)) {
    double prev[3];
    mapped(v, m, 0, prev);
    for (JIX_MEMINT i = 1; i < n; ++i) {
      double p[3];
      mapped(v, m, i, p);
      const double l = distance(prev, p);
      length += l;
      if (centroid)
        for (int k = 0; k < 3; ++k) s[k] += l * (prev[k] + p[k]);
      prev[0] = p[0], prev[1] = p[1], prev[2] = p[2];
    }
  }
  if (perimeter) *perimeter = length;
  if (centroid)
    for (int k = 0; k < 3; ++k) centroid[k] = s[k] / (2 * length);
  return 1;
}

// The linear part of the map is the identity or a uniform positive scale:
// such a map carries every plane normal onto itself.
bool keeps_normals(const double m[12]) {
  return m[0] > 0 && m[4] == m[0] && m[8] == m[0] && m[1] == 0 && m[2] == 0 && m[3] == 0 && m[5] == 0 && m[6] == 0 &&
         m[7] == 0;
}

template <typename T> void fit_plane(const T *v, JIX_MEMINT n, double plane[4]);

template <typename T>
int geom_polygon(const T *v, const double m[12], JIX_MEMINT n, const double plane[4], double *area, double *centroid,
                 double *perimeter) {
  std::vector<double> p(size_t(3 * (n > 0 ? n : 0)));
  for (JIX_MEMINT i = 0; i < n; ++i) mapped(v, m, i, &p[size_t(3 * i)]);
  if (perimeter) {
    double length = 0;
    for (JIX_MEMINT i = 0; i < n; ++i)
      length += distance(&p[size_t(3 * (i == 0 ? n - 1 : i - 1))], &p[size_t(3 * i)]);
    *perimeter = length;
  }
  if (!area && !centroid) return 1;

  // The plane in which both measures are taken: the stored one when the map
  // keeps normals, else the plane of the mapped vertices.
  double normal[3] = {0, 0, 1};
  if (plane) normal[0] = plane[0], normal[1] = plane[1], normal[2] = plane[2];
  if (!plane || !keeps_normals(m)) {
    double mapped_plane[4];
    fit_plane(p.data(), n, mapped_plane);
    normal[0] = mapped_plane[0], normal[1] = mapped_plane[1], normal[2] = mapped_plane[2];
  }
  double r[9];
  JIX_anPlaneRotation(normal, r);

  std::vector<double> q(p.size());
  for (JIX_MEMINT i = 0; i < n; ++i) rotate(r, &p[size_t(3 * i)], &q[size_t(3 * i)]);
  auto X = [&](JIX_MEMINT i) { return q[size_t(3 * i)]; };
  auto Y = [&](JIX_MEMINT i) { return q[size_t(3 * i + 1)]; };

  double s = 0, sx = 0, sy = 0, sz = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const JIX_MEMINT j = i == 0 ? n - 1 : i - 1;
    const double c = Y(j) * X(i) - X(j) * Y(i);
    s += c;
    sx += (X(j) + X(i)) * c;
    sy += (Y(j) + Y(i)) * c;
    sz += q[size_t(3 * i + 2)];
  }

  if (area) {
    double turn = 0;
    if (n > 0) {
      // The lowest vertex in the plane, the rightmost of equally low ones,
      // and its nearest distinct neighbours on either side.
      JIX_MEMINT k = n - 1;
      double xs = X(k), ys = Y(k);
      for (JIX_MEMINT i = 0; i < n; ++i)
        if (Y(i) < ys || (Y(i) == ys && X(i) > xs)) k = i, xs = X(i), ys = Y(i);
      JIX_MEMINT a = k, b = k;
      do a = a == 0 ? n - 1 : a - 1;
      while (a != k && X(a) == xs && Y(a) == ys);
      do b = b == n - 1 ? 0 : b + 1;
      while (b != k && X(b) == xs && Y(b) == ys);
      turn = (Y(b) - ys) * (X(a) - xs) - (X(b) - xs) * (Y(a) - ys);
    }
    // (+ 0.0 so that an empty region reports 0, not -0.)
    *area = (turn > 0 ? 0.5 * s : -0.5 * s) + 0.0;
  }
  if (centroid) {
    const double c[3] = {sx / (3 * s), sy / (3 * s), sz / double(n)};
    JIX_anTranspose3(r);
    rotate(r, c, centroid);
  }
  return 1;
}

template <typename T> void fit_plane(const T *v, JIX_MEMINT n, double plane[4]) {
  if (n < 3) {
    plane[0] = 0, plane[1] = 0, plane[2] = 1, plane[3] = 0;
    return;
  }
  auto at = [v](JIX_MEMINT i, int k) { return double(v[3 * i + k]); };
  double c[3] = {0, 0, 0};
  for (JIX_MEMINT i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) c[k] += at(i, k);
  for (int k = 0; k < 3; ++k) c[k] /= double(n);

  double sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const double ux = at(i, 0) - c[0], uy = at(i, 1) - c[1], uz = at(i, 2) - c[2];
    sxx += ux * ux, sxy += ux * uy, sxz += ux * uz;
    syy += uy * uy, syz += uy * uz, szz += uz * uz;
  }
  double a[9] = {sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz};
  double d[3], e[3];
  JIX_anEigenTridiagonal3(a, d, e);
  JIX_anEigenQL(3, d, e, a);
  JIX_anEigenSortDecreasing(3, d, a);
  double normal[3] = {a[2], a[5], a[8]};

  // Orientation: counter-clockwise seen from where the normal points.
  double r[9];
  JIX_anPlaneRotation(normal, r);
  auto rx = [&](JIX_MEMINT i) { return r[0] * at(i, 0) + r[1] * at(i, 1) + r[2] * at(i, 2); };
  auto ry = [&](JIX_MEMINT i) { return r[3] * at(i, 0) + r[4] * at(i, 1) + r[5] * at(i, 2); };
  JIX_MEMINT k = 0;
  double xk = rx(0), yk = ry(0);
  for (JIX_MEMINT i = 1; i < n; ++i) {
    const double xi = rx(i), yi = ry(i);
    if (yi < yk || (std::fabs(yi - yk) < 1e-8 && xi > xk)) k = i, xk = xi, yk = yi;
  }
  auto distinct = [&](JIX_MEMINT j) {
    for (int t = 0; t < 3; ++t)
      if (std::fabs(at(j, t) - at(k, t)) >= 1e-8) return true;
    return false;
  };
  JIX_MEMINT prev = k, next = k;
  do prev = prev == 0 ? n - 1 : prev - 1;
  while (prev != k && !distinct(prev));
  do next = next == n - 1 ? 0 : next + 1;
  while (next != k && !distinct(next));
  double ep[3], eq[3];
  for (int t = 0; t < 3; ++t) ep[t] = at(prev, t) - at(k, t), eq[t] = at(next, t) - at(k, t);
  for (double *ev : {ep, eq}) {
    const double l2 = ev[0] * ev[0] + ev[1] * ev[1] + ev[2] * ev[2];
    if (l2 > 0 && l2 != 1) {
      const double l = std::sqrt(l2);
      for (int t = 0; t < 3; ++t) ev[t] /= l;
    }
  }
  const double w[3] = {eq[1] * ep[2] - eq[2] * ep[1], eq[2] * ep[0] - eq[0] * ep[2], eq[0] * ep[1] - eq[1] * ep[0]};
  if (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] > 1e-8) {
    bool flip = false;
    for (int t = 0; t < 3; ++t)
      if (normal[t] != 0 && w[t] / normal[t] < 0) flip = true;
    if (flip)
      for (double &x : normal) x = -x;
  }
  plane[0] = normal[0], plane[1] = normal[1], plane[2] = normal[2];
  plane[3] = -(normal[0] * c[0] + normal[1] * c[1] + normal[2] * c[2]);
}

}  // namespace

extern "C" {

int JIX_anROIGeomPointsFloat(const float *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                             double *perimeter) {
  return geom_points(v, map, n, area, centroid, perimeter);
}
int JIX_anROIGeomPointsDouble(const double *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                              double *perimeter) {
  return geom_points(v, map, n, area, centroid, perimeter);
}
int JIX_anROIGeomPathFloat(const float *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                           double *perimeter) {
  return geom_path(v, map, n, area, centroid, perimeter);
}
int JIX_anROIGeomPathDouble(const double *v, const double map[12], JIX_MEMINT n, double *area, double *centroid,
                            double *perimeter) {
  return geom_path(v, map, n, area, centroid, perimeter);
}
int JIX_anROIGeomPolygonFloat(const float *v, const double map[12], JIX_MEMINT n, const double plane[4],
                              double *area, double *centroid, double *perimeter) {
  return geom_polygon(v, map, n, plane, area, centroid, perimeter);
}
int JIX_anROIGeomPolygonDouble(const double *v, const double map[12], JIX_MEMINT n, const double plane[4],
                               double *area, double *centroid, double *perimeter) {
  return geom_polygon(v, map, n, plane, area, centroid, perimeter);
}

void JIX_anROIFitPlaneFloat(const float *v, JIX_MEMINT n, double plane[4]) { fit_plane(v, n, plane); }
void JIX_anROIFitPlaneDouble(const double *v, JIX_MEMINT n, double plane[4]) { fit_plane(v, n, plane); }

void JIX_anPlaneRotation(const double normal[3], double r[9]) {
  const double nx = normal[0], ny = normal[1], nz = normal[2];
  const double k = std::sqrt(nx * nx + ny * ny + nz * nz);
  double ux = ny / k, uy = -nx / k;
  double s = ux * ux + uy * uy;
  if (s != 1 && s > 0) {
    s = std::sqrt(s);
    ux /= s, uy /= s;
  }
  const double cz = nz / k;
  if (std::fabs(s) < 1e-8) {
    const double sigma = cz > 0 ? 1 : -1;
    const double id[9] = {1, 0, 0, 0, sigma, 0, 0, 0, sigma};
    for (int i = 0; i < 9; ++i) r[i] = id[i];
    return;
  }
  const double sn = std::sqrt(1 - cz * cz), l = 1 - cz;
  r[0] = ux * ux * l + cz, r[1] = ux * uy * l, r[2] = uy * sn;
  r[3] = ux * uy * l, r[4] = uy * uy * l + cz, r[5] = -ux * sn;
  r[6] = -uy * sn, r[7] = ux * sn, r[8] = cz;
}

void JIX_anTranspose3(double m[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const double t = m[3 * i + j];
      m[3 * i + j] = m[3 * j + i];
      m[3 * j + i] = t;
    }
}

void JIX_anEigenTridiagonal3(double a[9], double d[3], double e[3]) {
  const double a00 = a[0], a01 = a[1], a02 = a[2], a11 = a[4], a12 = a[5], a22 = a[8];
  d[0] = a00;
  e[2] = 0;
  if (a02 != 0) {
    const double len = std::sqrt(a01 * a01 + a02 * a02);
    const double u = a01 / len, v = a02 / len;
    const double q = 2 * u * a12 + v * (a22 - a11);
    d[1] = a11 + v * q;
    d[2] = a22 - v * q;
    e[0] = len;
    e[1] = a12 - u * q;
    const double t[9] = {1, 0, 0, 0, u, v, 0, v, -u};
    for (int i = 0; i < 9; ++i) a[i] = t[i];
  } else {
    d[1] = a11;
    d[2] = a22;
    e[0] = a01;
    e[1] = a12;
    const double t[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) a[i] = t[i];
  }
}

void JIX_anEigenQL(int size, double *d, double *e, double *v) {
  const int N = size;
  for (int l = 0; l < N; ++l) {
    int passes = 0;
    for (;;) {
      int m = l;
      for (; m <= N - 2; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs(e[m]) + dd == dd) break;
      }
      if (m > N - 2) m = N - 1;
      if (m == l) break;
      // No convergence after 30 passes: keep the values as they stand.
      if (passes == 30) return;
      ++passes;
      double g = (d[l + 1] - d[l]) / (2 * e[l]);
      double r = std::sqrt(g * g + 1);
      g = d[m] - d[l] + e[l] / (g < 0 ? g - r : g + r);
      double s = 1, c = 1, p = 0;
      for (int i = m - 1; i >= l; --i) {
        const double f = s * e[i], b = c * e[i];
        if (std::fabs(f) >= std::fabs(g)) {
          c = g / f;
          r = std::sqrt(c * c + 1);
          e[i + 1] = f * r;
          s = 1 / r;
          c *= s;
        } else {
          s = f / g;
          r = std::sqrt(s * s + 1);
          e[i + 1] = g * r;
          c = 1 / r;
          s *= c;
        }
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        for (int k = 0; k < N; ++k) {
          const double t = v[k * N + i + 1];
          v[k * N + i + 1] = s * v[k * N + i] + c * t;
          v[k * N + i] = c * v[k * N + i] - s * t;
        }
      }
      d[l] -= p;
      e[l] = g;
      e[m] = 0;
    }
  }
}

void JIX_anEigenSortDecreasing(int size, double *d, double *v) {
  for (int i = 0; i + 1 < size; ++i) {
    int k = i;
    for (int j = i + 1; j < size; ++j)
      if (d[j] > d[k]) k = j;
    if (k == i) continue;
    const double t = d[i];
    d[i] = d[k];
    d[k] = t;
    for (int row = 0; row < size; ++row) {
      const double u = v[row * size + i];
      v[row * size + i] = v[row * size + k];
      v[row * size + k] = u;
    }
  }
}

int JIX_anCompareROIPlanes(const void *p, const void *q) {
  const auto *a = *static_cast<const JIX_ANROI_INSTANCE *const *>(p);
  const auto *b = *static_cast<const JIX_ANROI_INSTANCE *const *>(q);
  if (!a) return b ? 1 : 0;
  if (!b) return -1;
  const double *x = a->plane, *y = b->plane;
  if (x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3]) return 0;
  if (x[3] < y[3]) return 1;
  if (x[3] == y[3]) {
    if (y[2] > x[2]) return 1;
    if (x[2] == y[2]) {
      if (y[1] > x[1]) return 1;
      if (x[1] == y[1] && x[0] < y[0]) return 1;
    }
  }
  return -1;
}

}  // extern "C"
