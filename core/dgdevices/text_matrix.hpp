// The 4 x 4 matrices with which the text engines place strings: column
// vectors, row-major, and the planes of the text-axes code.
#pragma once

#include <cmath>

#include "jix_export.h"

namespace jix::textmat {

struct Mat {
  double m[16];
};
inline Mat identity() {
  Mat r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
  return r;
}
inline Mat mul(const Mat &a, const Mat &b) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[4 * i + k] * b.m[4 * k + j];
      r.m[4 * i + j] = s;
    }
  return r;
}
inline Mat shift(double x, double y, double z) {
  Mat r = identity();
  r.m[3] = x;
  r.m[7] = y;
  r.m[11] = z;
  return r;
}
inline Mat scale(double x, double y, double z) {
  Mat r = identity();
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}
inline Mat rotate_z(double degrees) {
  const double t = degrees * 0.017453292519943295;
  Mat r = identity();
  r.m[0] = std::cos(t);
  r.m[1] = -std::sin(t);
  r.m[4] = std::sin(t);
  r.m[5] = std::cos(t);
  return r;
}
// The plane of the text-axes code: where the baseline (x) and the up
// direction (y) of the text run; the new (x, y, z) in the old coordinates.
inline Mat text_plane(JIX_LONG code) {
  // Rows of x', y', z' as {coefficient of x, of y, of z}.
  static constexpr int kPlanes[6][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  int c = static_cast<int>(code & 7);
  if (c > 5) c = 0;
  Mat r = identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[4 * i + j] = kPlanes[c][i][j];
  return r;
}

}  // namespace jix::textmat
