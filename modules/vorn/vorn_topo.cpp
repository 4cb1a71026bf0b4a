// Terrain measures from a quadratic surface fitted by least squares in a
// moving window, and the terrain-feature classes made from four of them.
#include <algorithm>
#include <cmath>

#include "vorn_module.hpp"

namespace jixvorn {

namespace {
// Degrees per radian as the calling application has always used it
// (slightly below 180/π).
constexpr double kDeg = 57.29577866666166;
}  // namespace

// Fits a quadratic surface to the window around each pixel and writes ten planes from its six
// coefficients. The fit is c = M b, so M has to be the inverse normal matrix belonging to the same
// five X arrays and a constant term. c, b and win are the caller's scratch arrays and end up
// holding the last pixel's values.
void VORN_TOPO_MEASURE(int, JIX_VPTR argv[], char *) {
  const int32_t ns = long_arg(argv[12]), nl = long_arg(argv[13]), kx = long_arg(argv[14]), ky = long_arg(argv[15]);
  const int64_t n = std::max<int64_t>(int64_t{ns} * nl, 0);
  const int64_t w = window_count(kx, ky);
  const float *z = array_of<float>(argv[0], 1, JIX_TYP_FLOAT, n, "ns*nl");
  float *planes = array_of<float>(argv[1], 2, JIX_TYP_FLOAT, 10 * n, "10*ns*nl");
  double *c = array_of<double>(argv[2], 3, JIX_TYP_DOUBLE, 6, "6");
  const double *M = array_of<double>(argv[3], 4, JIX_TYP_DOUBLE, 36, "36");
  double *b = array_of<double>(argv[4], 5, JIX_TYP_DOUBLE, 6, "6");
  const float *X[5];
  for (int j = 0; j < 5; ++j) X[j] = array_of<float>(argv[5 + j], 6 + j, JIX_TYP_FLOAT, w, "kx*ky");
  float *win = array_of<float>(argv[10], 11, JIX_TYP_FLOAT, w, "kx*ky");
  const float s = float_arg(argv[11]);
  const float *L = array_of<float>(argv[16], 17, JIX_TYP_FLOAT, 3, "3");
  // An empty image must leave before the loops and their clamps, whose upper bound would lie below
  // the lower one.
  if (ns <= 0 || nl <= 0) return;
  const int64_t dy0 = -floor_div2(ky), dy1 = floor_div2(ky - 1);
  const int64_t dx0 = -floor_div2(kx), dx1 = floor_div2(kx - 1);
  for (int64_t y = 0; y < nl; ++y) {
    for (int64_t x = 0; x < ns; ++x) {
      // 1. The window, clamped to the image.
      int64_t nw = 0;
      for (int64_t dy = dy0; dy <= dy1; ++dy) {
        const int64_t yy = std::clamp<int64_t>(y + dy, 0, nl - 1);
        for (int64_t dx = dx0; dx <= dx1; ++dx) win[nw++] = z[yy * ns + std::clamp<int64_t>(x + dx, 0, ns - 1)];
      }
      // 2. Right-hand side; 3. coefficients.
      for (int j = 0; j < 6; ++j) b[j] = 0;
      for (int64_t k = 0; k < nw; ++k) {
        // The product is kept to float precision before it joins the double sum; widening it would
        // change the last digits of the results.
        for (int j = 0; j < 5; ++j) b[j] += static_cast<float>(X[j][k] * win[k]);
        b[5] += win[k];
      }
      for (int r = 0; r < 6; ++r) {
        double acc = 0;
        for (int j = 0; j < 6; ++j) acc += M[6 * r + j] * b[j];
        c[r] = acc;
      }
      // 4. The ten planes.
      const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];
      const double p = c3 * c3 + c4 * c4;
      // H takes the second-order terms along the gradient (c3, c4) and W across it; both are still
      // to be divided by p.
      const double H = c0 * c3 * c3 + c1 * c4 * c4 + c2 * c3 * c4;
      const double W = c0 * c4 * c4 + c1 * c3 * c3 - c2 * c3 * c4;
      const double t = std::sqrt((c0 - c1) * (c0 - c1) + c2 * c2);
      const double slope = std::atan(std::sqrt(p)) * kDeg;
      // atan2 gives -180 to 180 and the shift makes it 0 to 360: c3 = 1, c4 = 0 gives 90 + 180 =
      // 270. With both at 0 there is no direction, and no shift is added.
      const double aspect = std::atan2(c3, -c4) * kDeg + (c3 != 0 || c4 != 0 ? 180.0 : 0.0);
      const double S = slope / kDeg, A = aspect / kDeg;
      double shade = std::cos(A) * std::sin(S) * L[1] + std::sin(A) * std::sin(S) * L[0] + std::cos(S) * L[2];
      // A surface turned away from the light vector L gets 0, not a negative shade.
      if (shade < 0) shade = 0;
      // Below this p, a slope of about 0.18 degrees, the four curvatures that divide by p are set
      // to 0.
      const bool flat = p < 1e-5;
      const double profile = flat ? 0 : -200 * H / (std::pow(p + 1, 1.5) * p);
      const double plan = flat ? 0 : 200 * W / std::pow(p, 1.5);
      const double longit = flat ? 0 : (H / p) * (-2) * s;
      const double cross = flat ? 0 : (W / p) * (-2) * s;
      // With c0 = -1, c1 = -2 and c2 = 0, t is 1, so minc is 2*s and maxc 4*s.
      const double minc = (-c0 - c1 - t) * s;
      const double maxc = (t - (c0 + c1)) * s;
      float resid = 0;
      for (int64_t k = 0; k < nw; ++k) {
        double fit = c[5];
        for (int j = 0; j < 5; ++j) fit += c[j] * X[j][k];
        resid += std::fabs(static_cast<float>(fit - win[k]));
      }
      const int64_t i = y * ns + x;
      // VORN_TOPO_FEATURE finds its inputs by this order: slope 0, cross 6, minc 7, maxc 8. Moving
      // an entry means changing both routines.
      const double values[9] = {slope, aspect, shade, profile, plan, longit, cross, minc, maxc};
      for (int q = 0; q < 9; ++q) planes[q * n + i] = static_cast<float>(values[q]);
      planes[9 * n + i] = resid;
    }
  }
}

// Gives each pixel a class from 1 to 6. Steep pixels are judged by cross alone, the others by maxc
// and minc together: maxc above tc with minc below -tc gives 3. It asks for nine planes, so the
// ten of VORN_TOPO_MEASURE are accepted as they are.
void VORN_TOPO_FEATURE(int, JIX_VPTR argv[], char *) {
  const int64_t n = std::max<int64_t>(int64_t{long_arg(argv[4])} * long_arg(argv[5]), 0);
  const float *m = array_of<float>(argv[0], 1, JIX_TYP_FLOAT, 9 * n, "9*n");
  UCHAR *cls = array_of<UCHAR>(argv[1], 2, JIX_TYP_BYTE, n, "n");
  const float ts = float_arg(argv[2]), tc = float_arg(argv[3]);
  const float *slope = m, *cross = m + 6 * n, *minc = m + 7 * n, *maxc = m + 8 * n;
  // Quiet comparisons: a NaN fails every test without raising the invalid
  // flag, so a NaN slope counts as flat.
  auto gt = [](float a, float b) { return std::isgreater(a, b); };
  auto lt = [](float a, float b) { return std::isless(a, b); };
  for (int64_t i = 0; i < n; ++i) {
    UCHAR k;
    if (gt(slope[i], ts))
      k = gt(cross[i], tc) ? 2 : lt(cross[i], -tc) ? 5 : 4;
    else if (gt(maxc[i], tc))
      k = gt(minc[i], tc) ? 1 : lt(minc[i], -tc) ? 3 : 2;
    else if (lt(minc[i], -tc))
      k = lt(maxc[i], -tc) ? 6 : 5;
    else
      k = 4;
    cls[i] = k;
  }
}

}  // namespace jixvorn
