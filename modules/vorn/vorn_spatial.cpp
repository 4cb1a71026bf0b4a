// Spatial autocorrelation sums (global) and local indicators per lag, and
// the even-odd point-in-polygon test.
#include <algorithm>
#include <cmath>

#include "vorn_module.hpp"

namespace jixvorn {

// Sums products and differences of deviations between pixels and their neighbours at lags 1 to
// nlag, and tests a point against a polygon by counting edge crossings. The autocorrelation has
// two modes: with argument 17 undefined it adds to the caller's totals, otherwise it writes three
// planes per lag there. The totals are not cleared first, so whatever they hold at the call stays
// in the sums.
void VORN_AUTOCORRELATE(int, JIX_VPTR argv[], char *) {
  const int32_t ns = long_arg(argv[1]), nl = long_arg(argv[2]);
  const int64_t npix = std::max<int64_t>(int64_t{ns} * nl, 0);
  const int32_t lag_count = long_arg(argv[8]);
  const int64_t nlag = std::abs(int64_t{lag_count});
  // A negative lag count carries n and the local sums on from lag to lag: -3 visits lags 1 to 3,
  // and n at lag 3 covers all three.
  const bool cumulative = lag_count < 0;
  const double N = double_arg(argv[9]), m = double_arg(argv[10]), sd = double_arg(argv[11]),
               nd = double_arg(argv[12]);
  const double *image = array_of<double>(argv[0], 1, JIX_TYP_DOUBLE, npix, "ns*nl");
  const int32_t *dir = array_of<int32_t>(argv[7], 8, JIX_TYP_LONG, 9, "9");
  double *ncount = array_of<double>(argv[13], 14, JIX_TYP_DOUBLE, 4 * nlag, "4*nlag");
  double *moments = array_of<double>(argv[14], 15, JIX_TYP_DOUBLE, 4 * nlag, "4*nlag");
  double *pairs = array_of<double>(argv[15], 16, JIX_TYP_DOUBLE, 2 * nlag, "2*nlag");
  const bool local = argv[16]->type != JIX_TYP_UNDEF;
  float *ind = local ? array_of<float>(argv[16], 17, JIX_TYP_FLOAT, 3 * nlag * npix, "3*nlag*ns*nl") : nullptr;
  // The rectangle is visited where it lies inside the image.
  const int64_t x0 = std::max<int64_t>(long_arg(argv[3]), 0), y0 = std::max<int64_t>(long_arg(argv[4]), 0);
  const int64_t x1 = std::min<int64_t>(long_arg(argv[5]), int64_t{ns} - 1);
  const int64_t y1 = std::min<int64_t>(long_arg(argv[6]), int64_t{nl} - 1);
  const bool has_nd = nd != 0;
  for (int64_t x = x0; x <= x1; ++x) {
    for (int64_t y = y0; y <= y1; ++y) {
      const double v = image[y * ns + x];
      if (has_nd && v == nd) continue;
      const double d = v - m, zv = d / sd;
      int32_t n = 0;
      float SI = 0, SC = 0, SG = 0;
      for (int64_t L = 1; L <= nlag; ++L) {
        const int64_t k = L - 1;
        ncount[4 * k + 3] += 1;
        if (!cumulative) {
          n = 0;
          SI = SC = SG = 0;
        }
        for (int64_t sx = -1; sx <= 1; ++sx) {
          for (int64_t sy = -1; sy <= 1; ++sy) {
            // The index runs with sy fastest and 4 is the pixel itself: sx = 1, sy = -1 reads
            // dir[6].
            if (!dir[4 + sy + 3 * sx]) continue;
            const int64_t xx = x + sx * L, yy = y + sy * L;
            // Neighbours are tested against the whole image, not the rectangle, so pixels at the
            // rectangle's edge still reach outside it.
            if (xx < 0 || xx >= ns || yy < 0 || yy >= nl) continue;
            const double wv = image[yy * ns + xx];
            if (has_nd && wv == nd) continue;
            ++n;
            if (local) {
              const double zw = (wv - m) / sd;
              SI = static_cast<float>(SI + zw * zv);
              SC = static_cast<float>(SC + (zv - zw) * (zv - zw));
              SG = static_cast<float>(SG + zw);
            } else if (sy > 0 || (sy == 0 && sx > 0)) {
              // Just one of each two opposite directions gets here; the factor 2 stands for the
              // other, which presumes a dir symmetric about its centre.
              pairs[2 * k] += 2 * (wv - m) * d;
              pairs[2 * k + 1] += 2 * (v - wv) * (v - wv);
            }
          }
        }
        if (!local) {
          moments[4 * k] += d;
          moments[4 * k + 1] += d * d;
          moments[4 * k + 2] += d * d * d;
          moments[4 * k + 3] += d * d * d * d;
          ncount[4 * k] += n;
          // This is (2n)²: 8 neighbours add 256.
          ncount[4 * k + 2] += 4.0 * static_cast<int32_t>(n * n);
        } else {
          const int64_t at = y * ns + x;
          // The planes are grouped by measure, then lag: with nlag = 2, lag 2 fills planes 1, 3
          // and 5.
          ind[k * npix + at] = SI;
          ind[(nlag + k) * npix + at] = SC;
          ind[(2 * nlag + k) * npix + at] = static_cast<float>(SG / std::sqrt(((N - 1) - n) * n / (N - 2)));
        }
      }
    }
  }
}

JIX_VPTR VORN_POINT_IN_POLYGON(int, JIX_VPTR argv[], char *) {
  JIX_VPTR poly = argv[0];
  if (!(poly->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(poly, MSG_LONGJMP);
  const JIX_ARRAY *a = poly->value.arr;
  if (a->n_dim != 2 || a->dim[0] != 2) {
    // MSG_RET prints and comes back, so a polygon of the wrong shape gives 0 instead of stopping
    // the caller.
    JIX_MessageSyscode(JIX_M_ARRAY_BADDIMS, JIX_MSG_SYSCODE_NONE, 0, MSG_RET, "[2, n]", JIX_VarName(poly));
    return JIX_GettmpLong(0);
  }
  jixmod::Temp conv = jixmod::Temp::if_temp(JIX_VarTypeConvert(poly, JIX_TYP_DOUBLE), poly);
  JIX_VPTR dp = conv.get() ? conv.get() : poly;
  const double *v = reinterpret_cast<const double *>(dp->value.arr->data);
  const int64_t n = dp->value.arr->dim[1];
  const double x = JIX_DoubleScalar(argv[1]), y = JIX_DoubleScalar(argv[2]);
  bool inside = false;
  // j trails i and starts at the last vertex, which closes the polygon; a repeated first vertex
  // adds an edge without height that changes nothing.
  for (int64_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
    // The half-open tests count a shared vertex once and rule out yi == yj, so the division is
    // defined. For the square (0,0), (4,0), (4,4), (0,4) and the point (1,2), the edge at x = 4
    // toggles and the one at x = 0 does not, giving inside.
    if (((yi <= y && y < yj) || (yj <= y && y < yi)) && x < xi + (y - yi) * (xj - xi) / (yj - yi)) inside = !inside;
  }
  return JIX_GettmpLong(inside ? 1 : 0);
}

}  // namespace jixvorn
