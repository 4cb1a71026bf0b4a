// Text orientation: normalising a baseline and an up direction and making
// them stand at right angles, the rotation about an axis, the rotation that
// turns the x and y axes onto the two directions, and a perpendicular for
// labels that follow a line.
#include "ograph/atoms/text/text_orient.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace jix {
namespace {

// The single-precision machine epsilon, 2^-23: squared lengths at or below
// it count as zero, and matrix entries below it are snapped to zero.
constexpr double kEpsilon = FLT_EPSILON;

struct Vec3 {
  double x, y, z;
};

double dot(const Vec3 &a, const Vec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 cross(const Vec3 &a, const Vec3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The length, safe from overflow: when the sum of squares is not finite the
// components are scaled by the largest magnitude first; a length that still
// is not finite counts as 0.
double safe_length(const Vec3 &v) {
  const double sum = dot(v, v);
  if (std::isfinite(sum)) return std::sqrt(sum);
  const double m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  if (!(m > 0) || !std::isfinite(m)) return 0;
  const Vec3 s{v.x / m, v.y / m, v.z / m};
  const double length = m * std::sqrt(dot(s, s));
  return std::isfinite(length) ? length : 0;
}

// Divides v by its length when that is positive and not exactly 1; returns
// the length.
double normalise(Vec3 &v) {
  const double length = safe_length(v);
  if (length > 0 && length != 1) {
    v.x /= length;
    v.y /= length;
    v.z /= length;
  }
  return length;
}

Vec3 read3(const void *p, int is_double) {
  if (is_double == 1) {
    const auto *d = static_cast<const double *>(p);
    return {d[0], d[1], d[2]};
  }
  const auto *f = static_cast<const float *>(p);
  return {f[0], f[1], f[2]};
}

// The baseline and the up direction made unit length and at right angles
// (the up direction keeps its part at right angles to the baseline); false,
// after -822, with the defaults when they are coincident.
bool baseline_updir(Vec3 b, Vec3 u, int on_glass, Vec3 &b_out, Vec3 &u_out) {
  if (b.x == 1 && b.y == 0 && b.z == 0 && u.x == 0 && u.y == 1 && u.z == 0) {
    b_out = b;
    u_out = u;
    return true;
  }
  if (on_glass) {
    b.z = u.z = 0;
    if (b.x == 0 && b.y == 0) b.x = 1;
    if (u.x == 0 && u.y == 0) u.y = 1;
  }
  if (normalise(b) == 0) b = {1, 0, 0};
  if (normalise(u) == 0) u = {0, 1, 0};
  Vec3 n = cross(u, b);
  if (normalise(n) > 0) {
    Vec3 up = cross(b, n);
    if (normalise(up) > 0) {
      b_out = b;
      u_out = up;
      return true;
    }
  }
  JIX_Message(JIX_M_GR2_VEC_COINC, MSG_RET, "Baseline", "Updir");
  b_out = {1, 0, 0};
  u_out = {0, 1, 0};
  return false;
}

void identity(double m[16]) {
  std::fill(m, m + 16, 0.0);
  m[0] = m[5] = m[10] = m[15] = 1;
}

// The rotation by angle (radians) about the axis (x, y, z).
void axis_angle_matrix(const Vec3 &a, double angle, double m[16]) {
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  identity(m);
  m[0] = a.x * a.x * k + c;
  m[1] = a.x * a.y * k + a.z * s;
  m[2] = a.x * a.z * k - a.y * s;
  m[4] = a.x * a.y * k - a.z * s;
  m[5] = a.y * a.y * k + c;
  m[6] = a.y * a.z * k + a.x * s;
  m[8] = a.x * a.z * k + a.y * s;
  m[9] = a.y * a.z * k - a.x * s;
  m[10] = a.z * a.z * k + c;
}

void multiply(const double a[16], const double b[16], double out[16]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      out[4 * r + c] = sum;
    }
}

double clamp_unit(double v) { return std::clamp(v, -1.0, 1.0); }

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_igPerpendicularDir(const float dir[3], float out[3]) {
  const float ax = std::fabs(dir[0]), ay = std::fabs(dir[1]), az = std::fabs(dir[2]);
  out[2] = 0;
  if (ax == 0 && ay == 0 && az == 0) {
    out[0] = 0;
    out[1] = -1;
  } else if (ax >= ay && ax >= az) {
    out[0] = 0;
    out[1] = dir[0] > 0 ? 1.0f : -1.0f;
  } else if (ay >= az) {
    out[0] = dir[1] > 0 ? -1.0f : 1.0f;
    out[1] = 0;
  } else {
    out[0] = 0;
    out[1] = 1;
  }
}

int JIX_igTextBaselineUpdir(const void *baseline, const void *updir, int is_double, int on_glass,
                            double baseline_out[3], double updir_out[3]) {
  Vec3 b{}, u{};
  const bool ok = baseline_updir(read3(baseline, is_double), read3(updir, is_double), on_glass, b, u);
  baseline_out[0] = b.x;
  baseline_out[1] = b.y;
  baseline_out[2] = b.z;
  updir_out[0] = u.x;
  updir_out[1] = u.y;
  updir_out[2] = u.z;
  return ok ? 1 : 0;
}

void JIX_igAxisAngleMatrix(double x, double y, double z, double angle, double matrix[16]) {
  axis_angle_matrix({x, y, z}, angle, matrix);
}

void JIX_igMatrixSnapZeros(double matrix[16]) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(matrix[i]) < kEpsilon) matrix[i] = 0;
}

double JIX_igSafeLength3(const double v[3]) { return safe_length({v[0], v[1], v[2]}); }

void JIX_igTextOrientMatrix(const void *baseline, const void *updir, int is_double, int on_glass,
                            double matrix[16]) {
  Vec3 b{}, u{};
  baseline_updir(read3(baseline, is_double), read3(updir, is_double), on_glass, b, u);
  if (b.x == 1 && b.y == 0 && b.z == 0 && u.x == 0 && u.y == 1 && u.z == 0) {
    identity(matrix);
    return;
  }
  // R1 turns the x axis onto the baseline.
  double r1[16];
  Vec3 axis{0, -b.z, b.y};
  if (dot(axis, axis) <= kEpsilon) {
    identity(r1);
    if (b.x < 0) r1[0] = r1[5] = -1;  // a half turn about z
  } else {
    normalise(axis);
    axis_angle_matrix(axis, std::acos(clamp_unit(b.x)), r1);
  }
  // R2 turns about the baseline until the turned y axis meets the up
  // direction.
  Vec3 y1{r1[4], r1[5], r1[6]};
  if (dot(y1, y1) > kEpsilon) normalise(y1);
  const double c = clamp_unit(dot(y1, u));
  Vec3 second = cross(y1, u);
  if (dot(second, second) <= kEpsilon)
    second = b;
  else
    normalise(second);
  double r2[16];
  axis_angle_matrix(second, std::acos(c), r2);
  multiply(r1, r2, matrix);
  JIX_igMatrixSnapZeros(matrix);
}

}  // extern "C"
