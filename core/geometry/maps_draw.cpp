// Drawing on a map projection through the direct-graphics primitives.
#include "geometry/maps_draw.hpp"

#include <cmath>
#include <vector>

#include "dgraphics/plots.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

// Takes the x axis as linear while it lives, so that the projected points
// are not sent back to the map drawing.
class LinearXAxis {
 public:
  explicit LinearXAxis(JIX_GR_ATTR *attr) : axis_(attr->x_axis), type_(axis_ ? axis_->type : 0) {
    if (axis_) axis_->type = 0;
  }
  LinearXAxis(const LinearXAxis &) = delete;
  LinearXAxis &operator=(const LinearXAxis &) = delete;
  ~LinearXAxis() {
    if (axis_) axis_->type = type_;
  }

 private:
  JIX_AXIS *axis_;
  JIX_LONG type_;
};

int point_type(int precision) { return precision == 1 ? 1 : 0; }

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

void JIX_MapDrawSegment(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, int precision, JIX_MAP *map) {
  JIX_GR_POINT a = *from;
  JIX_GR_POINT b = *to;
  const int type = point_type(precision);
  if (!JIX_MapProjForwardPoint(&a, &a, type, map) || !JIX_MapProjForwardPoint(&b, &b, type, map)) return;
  LinearXAxis linear(attr);
  JIX_GrDrawLine(&a, &b, attr, JIX_COORD_DATA, precision);
}

void JIX_MapPolyfill(const void *lon, const void *lat, const void *z, int n, JIX_GR_POLY_ATTR *poly,
                     JIX_D_POLYFILL fill, int precision) {
  JIX_MAP &map = map_sysv_record();
  nrdrv::Temps temps;
  double *uv = nrdrv::scratch<double>(2 * static_cast<JIX_MEMINT>(n), temps);
  const double zv = precision == 1 ? *static_cast<const double *>(z) : *static_cast<const float *>(z);
  for (int i = 0; i < n; ++i) {
    double ll[2];
    if (precision == 1) {
      ll[0] = static_cast<const double *>(lon)[i];
      ll[1] = static_cast<const double *>(lat)[i];
    } else {
      ll[0] = static_cast<const float *>(lon)[i];
      ll[1] = static_cast<const float *>(lat)[i];
    }
    if (!JIX_MapProjForwardPoint(ll, uv + 2 * i, 1, &map)) return;
  }
  LinearXAxis linear(poly->attr);
  const auto vertex = [uv, zv](int i, JIX_GR_POINT &p) { p.d = {uv[2 * i], uv[2 * i + 1], zv, 1.0}; };
  gr_fill_polygon(n, vertex, JIX_COORD_DATA, 1, poly, fill, false, false);
}

}  // extern "C"

extern "C" void JIX_MapGreatCircleInterp(const void *p0, const void *p1, double f, void *out, int precision) {
  double a[2], b[2];
  for (int k = 0; k < 2; ++k) {
    a[k] = precision == 1 ? static_cast<const double *>(p0)[k] : static_cast<const float *>(p0)[k];
    b[k] = precision == 1 ? static_cast<const double *>(p1)[k] : static_cast<const float *>(p1)[k];
  }
  double u[3], v[3], c[3];
  jix::map_ll_to_xyz(a[0], a[1], u);
  jix::map_ll_to_xyz(b[0], b[1], v);
  for (int k = 0; k < 3; ++k) c[k] = u[k] + f * (v[k] - u[k]);
  const double norm = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (norm > 0)
    for (double &ck : c) ck /= norm;
  constexpr double kR2D = 57.29577951308232;
  const double lon = std::atan2(c[1], c[0]) * kR2D;
  const double lat = std::atan2(c[2], std::hypot(c[0], c[1])) * kR2D;
  if (precision == 1) {
    static_cast<double *>(out)[0] = lon;
    static_cast<double *>(out)[1] = lat;
  } else {
    static_cast<float *>(out)[0] = static_cast<float>(lon);
    static_cast<float *>(out)[1] = static_cast<float>(lat);
  }
}
