// Coordinate conversion along the chain data -> normal -> device, the factors
// between length units, the attribute record's set-up from !P and the
// keyword clip box, and Cohen-Sutherland line clipping.
//
// A conversion does only the steps between its two systems. The floating
// forms are one template: T is double for the double form and float for the
// float form, which stores every stage as floats and multiplies and divides
// by the device size in float, while the axis scaling is done in double.
#include "dgraphics/coord/coord.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "dgraphics/graphics.hpp"
#include "geometry/maps.hpp"

namespace {

constexpr double kLn10 = 2.302585092994046;
constexpr double kDeviceLimit = 2147000064.0;

double pow10(double v) { return std::exp(kLn10 * v); }

template <class T> struct Form;
template <> struct Form<double> {
  static auto &of(JIX_GR_POINT *p) { return p->d; }
  static const auto &of(const JIX_GR_POINT *p) { return p->d; }
};
template <> struct Form<float> {
  static auto &of(JIX_GR_POINT *p) { return p->f; }
  static const auto &of(const JIX_GR_POINT *p) { return p->f; }
};

// A point being converted, held in its form's precision.
template <class T> struct Work { T x, y, z, w; };

template <class T> void store(JIX_GR_POINT *out, const Work<T> &p) {
  auto &o = Form<T>::of(out);
  o.x = p.x;
  o.y = p.y;
  o.z = p.z;
  o.w = p.w;
}

// The output of a point that did not convert: NaN x, y and z in a floating
// form; an integer device output is left as it was, since NaN has no integer
// value.
template <class T> int fail(JIX_GR_POINT *out, int to) {
  if (to != JIX_COORD_IDEVICE) {
    auto &o = Form<T>::of(out);
    o.x = o.y = o.z = static_cast<T>(std::numeric_limits<float>::quiet_NaN());
  }
  return 0;
}

void require_axes(const JIX_GR_ATTR *attr) {
  if (!attr->x_axis || !attr->y_axis || attr->x_axis->s[1] == 0.0 || attr->y_axis->s[1] == 0.0)
    JIX_Message(JIX_M_NO_DATA_COORDS, MSG_LONGJMP);
}

// Data to normal. 0 to stop at once (the output already written), 1 to go
// on; *result drops to 0 where a coordinate had to be pinned.
template <class T>
int data_to_normal(const JIX_GR_POINT *in, Work<T> &p, JIX_GR_POINT *out, int to, int precision,
                   const JIX_GR_ATTR *attr, int *result) {
  require_axes(attr);
  const JIX_AXIS &xa = *attr->x_axis;
  const JIX_AXIS &ya = *attr->y_axis;
  double x = p.x, y = p.y, z = p.z;
  if (xa.type == 3) {
    JIX_GR_POINT projected;
    std::memcpy(&projected, in, sizeof projected);
    if (!jix::JIX_MapProjForwardPoint(in, &projected, precision, &jix::map_sysv_record())) return 0;
    x = Form<T>::of(&projected).x;
    y = Form<T>::of(&projected).y;
  } else if (xa.type != 0) {
    if (x > 0) {
      x = std::log10(x);
    } else {
      x = xa.crange[0];
      *result = 0;
      if (to != JIX_COORD_IDEVICE) return fail<T>(out, to);
    }
  }
  if (ya.type == 1) {
    if (y > 0) {
      y = std::log10(y);
    } else {
      y = ya.crange[0];
      *result = 0;
    }
  }
  x = xa.s[0] + xa.s[1] * x;
  y = ya.s[0] + ya.s[1] * y;
  if (!std::isfinite(x)) x = 0, *result = 0;
  if (!std::isfinite(y)) y = 0, *result = 0;
  if (attr->transform) {
    if (!std::isfinite(z)) return fail<T>(out, to);
    if (const JIX_AXIS *za = attr->z_axis) {
      if (za->type == 1) {
        if (z > 0) {
          z = std::log10(z);
        } else {
          z = za->crange[0];
          *result = 0;
        }
      }
      z = za->s[0] + za->s[1] * z;
    }
    if (!std::isfinite(z)) z = 0, *result = 0;
  }
  p.x = static_cast<T>(x);
  p.y = static_cast<T>(y);
  p.z = static_cast<T>(z);
  return 1;
}

// Normal to data: the axis scaling undone, then the logarithm or the map
// projection. The result of the map's inverse, else 1.
template <class T> int normal_to_data(Work<T> &p, int precision, const JIX_GR_ATTR *attr) {
  require_axes(attr);
  const JIX_AXIS &xa = *attr->x_axis;
  const JIX_AXIS &ya = *attr->y_axis;
  double x = (p.x - xa.s[0]) / xa.s[1];
  double y = (p.y - ya.s[0]) / ya.s[1];
  double z = p.z;
  if (attr->transform && attr->z_axis && attr->z_axis->s[1] != 0.0) {
    z = (z - attr->z_axis->s[0]) / attr->z_axis->s[1];
    if (attr->z_axis->type != 0) z = pow10(z);
  }
  int result = 1;
  if (xa.type == 3) {
    JIX_GR_POINT uv{}, lonlat{};
    Form<T>::of(&uv).x = static_cast<T>(x);
    Form<T>::of(&uv).y = static_cast<T>(y);
    result = jix::JIX_MapProjInversePoint(&uv, &lonlat, precision, &jix::map_sysv_record()) != 0;
    x = Form<T>::of(&lonlat).x;
    y = Form<T>::of(&lonlat).y;
  } else if (xa.type != 0) {
    x = pow10(x);
  }
  if (ya.type != 0) y = pow10(y);
  p.x = static_cast<T>(x);
  p.y = static_cast<T>(y);
  p.z = static_cast<T>(z);
  return result;
}

// Normal to device, through the 3-D matrix when there is one. 0 when z is
// not finite in 3-D.
template <class T> int normal_to_device(Work<T> &p, const JIX_GR_ATTR *attr) {
  const JIX_DEVICE &dev = jix::gr_device_view();
  if (!attr->transform) {
    p.x = static_cast<T>(dev.x_vsize) * p.x;
    p.y = static_cast<T>(dev.y_vsize) * p.y;
    p.w = 1;
    return 1;
  }
  if (!std::isfinite(p.z)) return 0;
  const double *t = attr->transform;
  double x = p.x, y = p.y, z = p.z;
  double xp = t[0] * x + t[1] * y + t[2] * z + t[3];
  double yp = t[4] * x + t[5] * y + t[6] * z + t[7];
  double zp = t[8] * x + t[9] * y + t[10] * z + t[11];
  double w = t[12] * x + t[13] * y + t[14] * z + t[15];
  if (w == 1.0) {
    p.x = static_cast<T>(dev.x_vsize * xp);
    p.y = static_cast<T>(dev.y_vsize * yp);
    p.z = static_cast<T>(zp);
    p.w = 1;
    return 1;
  }
  if (w == 0.0) JIX_Message(JIX_M_BAD_PERSPECTIVE, MSG_LONGJMP);
  p.x = static_cast<T>(dev.x_vsize * xp / w);
  p.y = static_cast<T>(dev.y_vsize * yp / w);
  p.z = static_cast<T>(zp / w);
  p.w = static_cast<T>(w);
  return 1;
}

// A device coordinate held to the integer range, then rounded by adding 0.5
// and truncating toward zero (the float form clamps in float).
template <class T> JIX_LONG round_device(T v) {
  const T limit = static_cast<T>(kDeviceLimit);
  if (v > limit) v = limit;
  if (v < -limit) v = -limit;
  return static_cast<JIX_LONG>(static_cast<double>(v) + 0.5);
}

// The integer device form of p; 0 (output untouched) when x or y is NaN.
template <class T> int store_idevice(JIX_GR_POINT *out, const Work<T> &p) {
  if (std::isnan(p.x) || std::isnan(p.y)) return 0;
  JIX_LONG x = round_device(p.x), y = round_device(p.y);
  out->i.x = x;
  out->i.y = y;
  out->i.z = static_cast<float>(p.z);
  out->i.w = static_cast<float>(p.w);
  return 1;
}

template <class T>
int convert(const JIX_GR_POINT *in, int from, JIX_GR_POINT *out, int to, int precision, const JIX_GR_ATTR *attr) {
  Work<T> p;
  int result = 1;
  bool normal = false;  // p holds normal coordinates
  const JIX_DEVICE &dev = jix::gr_device_view();
  if (from == JIX_COORD_IDEVICE) {
    p = {static_cast<T>(in->i.x), static_cast<T>(in->i.y), static_cast<T>(in->i.z), 1};
    if (to == JIX_COORD_DEVICE) {
      store(out, p);
      return 1;
    }
    p.x = p.x / static_cast<T>(dev.x_vsize);
    p.y = p.y / static_cast<T>(dev.y_vsize);
    normal = true;
  } else {
    const auto &src = Form<T>::of(in);
    p = {src.x, src.y, src.z, src.w};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return fail<T>(out, to);
    if (from == JIX_COORD_DEVICE) {
      if (to == JIX_COORD_IDEVICE) return store_idevice(out, p);
      p.x = p.x / static_cast<T>(dev.x_vsize);
      p.y = p.y / static_cast<T>(dev.y_vsize);
      normal = true;
    } else if (from == JIX_COORD_NORMAL) {
      normal = true;
    } else {
      if (!data_to_normal(in, p, out, to, precision, attr, &result)) return 0;
      p.w = 1;
      if (to == JIX_COORD_NORMAL) {
        store(out, p);
        return result;
      }
    }
  }
  if (normal && to == JIX_COORD_DATA) {
    result = normal_to_data(p, precision, attr);
    store(out, p);
    return result;
  }
  if (normal && to == JIX_COORD_NORMAL) {
    store(out, p);
    return result;
  }
  if (!normal_to_device(p, attr)) return fail<T>(out, to);
  if (to == JIX_COORD_IDEVICE) return store_idevice(out, p) ? result : 0;
  store(out, p);
  return result;
}

// The module's keyword clip box, and the clipped ends of the last segment.
JIX_LONG g_keyword_clip[4];
JIX_GR_POINT g_clipped[2];

// A box no point lies in, for line and polygon clipping alike: its x
// bounds are reversed and its y bounds are not, so the polygon clipper's
// sides face outward and every point of a segment is left or right of it.
constexpr JIX_LONG kEmptyClip[4] = {1, 0, 0, 1};

int outcode(const JIX_GR_POINT *p, const JIX_LONG clip[4]) {
  int code = 0;
  if (p->i.x < clip[0])
    code = 8;
  else if (p->i.x > clip[2])
    code = 4;
  if (p->i.y < clip[1])
    code |= 2;
  else if (p->i.y > clip[3])
    code |= 1;
  return code;
}

JIX_LONG trunc_to_long(float v) {
  if (!(v > -2147483648.0f)) return INT32_MIN;
  if (v >= 2147483520.0f) return INT32_MAX;
  return static_cast<JIX_LONG>(v);
}

}  // namespace

extern "C" {

int JIX_GrConvertCoord(const JIX_GR_POINT *in, int from, JIX_GR_POINT *out, int to, int precision,
                       const JIX_GR_ATTR *attr) {
  if (from == to) {
    if (in != out) std::memcpy(out, in, sizeof *out);
    return 1;
  }
  return precision == 1 ? convert<double>(in, from, out, to, precision, attr)
                        : convert<float>(in, from, out, to, precision, attr);
}

void JIX_GrUnitsConversion(int from, int to, double pixel_x, double pixel_y, float dim_x, float dim_y,
                           double *x_factor, double *y_factor) {
  auto valid = [](int unit) { return unit >= 0 && unit <= 5 && unit != 4; };
  if (!valid(from) || !valid(to)) {
    JIX_Message(JIX_M_INTERR, MSG_RET, "Invalid unit of measure conversion.");
    return;
  }
  // One axis: p the pixel size, d the dimension.
  auto factor = [from, to](double p, double d) -> double {
    auto row = to == 5 ? 4 : to;
    switch (from) {
      case JIX_UNIT_DEVICE: {
        const double f[] = {1, p / 2540, p / 1000, 1 / d, p};
        return f[row];
      }
      case JIX_UNIT_INCHES: {
        const double f[] = {2540 / p, 1, 2.54, 2540 / (d * p), 2540};
        return f[row];
      }
      case JIX_UNIT_CM: {
        const double f[] = {1000 / p, 0.3937, 1, 1000 / (d * p), 1000};
        return f[row];
      }
      case JIX_UNIT_NORMAL: {
        const double f[] = {d, d * p / 2540, d * p / 1000, 1, d * p};
        return f[row];
      }
      default: {
        const double f[] = {1 / p, 0.0003937, 0.001, 1 / (d * p), 1};
        return f[row];
      }
    }
  };
  *x_factor = factor(pixel_x, dim_x);
  *y_factor = factor(pixel_y, dim_y);
}

void JIX_GrAttrFromPlotCom(JIX_GR_ATTR *attr, JIX_PLOT_COM *plot) {
  attr->color = plot->color;
  attr->thick = plot->thick;
  attr->linestyle = plot->linestyle;
  attr->channel = plot->channel;
  attr->transform = plot->t3d ? plot->t : nullptr;
  attr->clip = plot->noclip ? nullptr : plot->clip;
  attr->x_axis = &jix::gr_axis(0);
  attr->y_axis = &jix::gr_axis(1);
  attr->z_axis = &jix::gr_axis(2);
}

void JIX_GrAttrSetClip(int noclip, int clip_given, const double clip[6], int code, JIX_GR_ATTR *attr) {
  if (noclip) {
    attr->clip = nullptr;
    return;
  }
  if (!clip_given) return;
  JIX_GR_POINT c0{}, c1{};
  c0.d = {clip[0], clip[1], clip[4], 1};
  c1.d = {clip[2], clip[3], clip[5], 1};
  if (JIX_GrConvertCoord(&c0, code, &c0, JIX_COORD_IDEVICE, 1, attr) &&
      JIX_GrConvertCoord(&c1, code, &c1, JIX_COORD_IDEVICE, 1, attr)) {
    g_keyword_clip[0] = c0.i.x;
    g_keyword_clip[1] = c0.i.y;
    g_keyword_clip[2] = c1.i.x;
    g_keyword_clip[3] = c1.i.y;
  } else {
    std::memcpy(g_keyword_clip, kEmptyClip, sizeof g_keyword_clip);
  }
  attr->clip = g_keyword_clip;
}

int JIX_GrClipLine(JIX_GR_POINT **from, JIX_GR_POINT **to, const JIX_LONG clip[4]) {
  bool copied = false;
  // Each pass moves one end onto a box edge, clearing one outcode bit; a
  // box with reversed bounds can trade bits back and forth, so the passes
  // are bounded.
  for (int pass = 0; pass < 16; pass++) {
    int c0 = outcode(*from, clip), c1 = outcode(*to, clip);
    if (c0 & c1) return 0;
    if ((c0 | c1) == 0) return 1;
    if (!copied) {
      g_clipped[0] = **from;
      g_clipped[1] = **to;
      *from = &g_clipped[0];
      *to = &g_clipped[1];
      copied = true;
    }
    JIX_GR_POINT *a = c0 ? *from : *to;
    const JIX_GR_POINT *b = c0 ? *to : *from;
    int code = c0 ? c0 : c1;
    float xa = static_cast<float>(a->i.x), ya = static_cast<float>(a->i.y);
    float xb = static_cast<float>(b->i.x), yb = static_cast<float>(b->i.y);
    if (code & 3) {
      JIX_LONG edge = (code & 1) ? clip[3] : clip[1];
      a->i.x = trunc_to_long((static_cast<float>(edge) - ya) * (xb - xa) / (yb - ya) + xa);
      a->i.y = edge;
    } else {
      JIX_LONG edge = (code & 4) ? clip[2] : clip[0];
      a->i.y = trunc_to_long((static_cast<float>(edge) - xa) * (yb - ya) / (xb - xa) + ya);
      a->i.x = edge;
    }
  }
  return 0;
}

}  // extern "C"
