// The single-point projections of a JIX_MAP record: the forward and inverse
// kernels of the 21 projection indices and their dispatchers.
//
// Kernels take and give radians; the dispatchers convert degrees, clamp the
// latitude, rotate where a kernel's row asks for it, keep UV, and turn a
// failed or non-finite result into NaN outputs. Nothing here keeps state
// except the call record of the user-defined projection (index 21), so a
// kernel writes only the record it is given (UV, P[4], UP_NAME).
#include <cmath>
#include <cstring>
#include <string>

#include "geometry/maps.hpp"
#include "geometry/maps_gctp.hpp"

namespace jix {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kD2R = 0.017453292519943295;
constexpr double kR2D = 57.29577951308232;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kMollweideX = 0.9003163161571062;  // 2 sqrt(2) / pi

double clamp1(double x) { return x > 1 ? 1 : (x < -1 ? -1 : x); }
double square(double x) { return x * x; }

// ---- Frames and rotations -----------------------------------------------------------

// Angular distance c from a centre (lamc, phic with sine sc and cosine cc) and
// the sine s and cosine t of the azimuth.
struct Azimuth {
  double cosc, sinc, s, t;
};

Azimuth map_azimuth(double lam, double phi, double lamc, double phic, double sc, double cc) {
  const double d = lam - lamc, cphi = std::cos(phi), sphi = std::sin(phi);
  Azimuth z{};
  z.cosc = std::cos(d) * cc * cphi + sphi * sc;
  // Near the centre the haversine form keeps its accuracy.
  if (z.cosc > 0.98) z.cosc = 1 - 2 * (cphi * cc * square(std::sin(d / 2)) + square(std::sin((phi - phic) / 2)));
  z.cosc = clamp1(z.cosc);
  z.sinc = std::sqrt(1 - z.cosc * z.cosc);
  if (z.sinc > 1e-8) {
    z.s = cphi * std::sin(d) / z.sinc;
    z.t = (sphi * cc - cphi * sc * std::cos(d)) / z.sinc;
  } else {
    z.s = 0;
    z.t = 1;
  }
  return z;
}

// The map's rotation of a pair, and its inverse.
void rotate(const JIX_MAP &m, double &p, double &q) {
  if (m.rotation == 0) return;
  const double a = m.cosr * p + m.sinr * q, b = m.cosr * q - m.sinr * p;
  p = a;
  q = b;
}
void unrotate(const JIX_MAP &m, double &x, double &y) {
  if (m.rotation == 0) return;
  const double a = m.cosr * x - m.sinr * y, b = m.sinr * x + m.cosr * y;
  x = a;
  y = b;
}
// The conic kernels turn (sin theta, cos theta) the other way.
void conic_rotate(const JIX_MAP &m, double &st, double &ct) {
  if (m.rotation == 0) return;
  const double a = m.cosr * st - m.sinr * ct, b = m.sinr * st + m.cosr * ct;
  st = a;
  ct = b;
}
void conic_unrotate(const JIX_MAP &m, double &x, double &y) {
  if (m.rotation == 0) return;
  const double a = m.cosr * x + m.sinr * y, b = m.cosr * y - m.sinr * x;
  x = a;
  y = b;
}

// The frame of Aitoff and Hammer-Aitoff, centred on latitude asin(SINO):
// sense 1 takes (dlam, phi) into the frame, -1 back out of it.
struct Oblique {
  double sphi, cphi, slam, clam;
};

Oblique map_oblique_rotate(const JIX_MAP &m, double dlam, double phi, int sense) {
  const double g = m.p0lat >= 0 ? 1 : -1, d = sense * g * m.sino;
  const double c = g * std::cos(dlam), s = g * std::sin(dlam), sphi = std::sin(phi), cphi = std::cos(phi);
  Oblique o{};
  o.sphi = clamp1(m.coso * sphi - d * cphi * c);
  o.cphi = std::sqrt(1 - o.sphi * o.sphi);
  if (o.cphi > 0) {
    o.slam = cphi * s / o.cphi;
    o.clam = clamp1((m.coso * cphi * c + d * sphi) / o.cphi);
  } else {
    o.slam = 0;
    o.clam = 1;
  }
  if (m.p0lat < 0) {
    o.slam = -o.slam;
    o.clam = -o.clam;
  }
  return o;
}

// The cylindrical kernels' frame: longitude lam and latitude phi (with its
// sine and cosine) in the normal aspect or about POLE.
struct Cylinder {
  double lam, phi, sphi, cphi;
};

Cylinder cyl_frame(const JIX_MAP &m, double lam, double phi) {
  if (m.simple) return {angle_wrap(lam - m.u0, kPi), phi, std::sin(phi), std::cos(phi)};
  const Azimuth z = map_azimuth(lam, phi, m.pole[0], m.pole[1], m.pole[2], m.pole[3]);
  const double l = z.sinc < 1e-8 ? 0 : angle_wrap(std::atan2(z.t, z.s) - m.p[0], kPi);
  return {l, std::atan2(z.cosc, z.sinc), z.cosc, z.sinc};
}

// Back from the cylindrical frame: longitude lam and colatitude gamma.
void map_cyl_unrotate(const JIX_MAP &m, double lam, double gamma, double &out_lam, double &out_phi) {
  if (m.simple) {
    out_lam = lam + m.u0;
    out_phi = kHalfPi - gamma;
    return;
  }
  const double l = lam + m.p[0], sg = std::sin(gamma), cg = std::cos(gamma);
  out_phi = std::asin(clamp1(sg * m.pole[3] * std::sin(l) + cg * m.pole[2]));
  out_lam = std::atan2(sg * std::cos(l), cg * m.pole[3] - sg * m.pole[2] * std::sin(l)) + m.pole[0];
}

// ---- Iterations ---------------------------------------------------------------------------

// The Mollweide angle theta of latitude phi: sin theta + theta = pi sin phi,
// by Newton steps from theta = phi until a step is at most tol. False when a
// step is not a number or max_steps do not converge.
bool mollweide_theta(double phi, double tol, int max_steps, double &theta) {
  const double target = kPi * std::sin(phi);
  theta = phi;
  for (int i = 0; i < max_steps; ++i) {
    const double step = (std::sin(theta) + theta - target) / (std::cos(theta) + 1);
    if (std::isnan(step)) return false;
    theta -= step;
    if (std::fabs(step) <= tol) return true;
  }
  return false;
}

// ---- Robinson ---------------------------------------------------------------------------

// Distance from the equator and length of the parallel every 5 degrees; the
// last entry repeats so that the entry after 90 degrees exists.
constexpr double kRobinsonY[20] = {0.0,   0.084, 0.167, 0.251, 0.334, 0.418, 0.502, 0.586, 0.669, 0.752,
                                   0.833, 0.913, 0.991, 1.066, 1.138, 1.206, 1.267, 1.317, 1.349, 1.349};
constexpr double kRobinsonX[20] = {2.628, 2.625, 2.616, 2.602, 2.582, 2.557, 2.532, 2.478, 2.422, 2.356,
                                   2.281, 2.195, 2.099, 1.997, 1.889, 1.769, 1.633, 1.504, 1.399, 1.399};

double table_at(const double *table, int i, double f) { return table[i] + (table[i + 1] - table[i]) * f; }

// ---- Forward kernels ------------------------------------------------------------------
// (lam, phi) in radians to (u, v); false when the point cannot be projected.

bool fwd_azimuthal(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  const Azimuth z = map_azimuth(lam, phi, m.u0, m.v0, m.sino, m.coso);
  double rho = 0;
  switch (m.projection) {
    case 1:  // stereographic
      if (z.cosc < -0.99999999) return false;
      rho = z.sinc > 1e-8 ? 2 * (1 - z.cosc) / z.sinc : z.sinc;
      break;
    case 2:  // orthographic
      if (z.cosc <= -1e-10) return false;
      rho = z.sinc;
      break;
    case 4:  // Lambert azimuthal equal-area
      rho = 2 * std::sqrt((1 - z.cosc) / 2);
      break;
    case 5:  // gnomonic
      if (z.cosc < 1e-8) return false;
      rho = z.sinc / z.cosc;
      break;
    default:  // 6, azimuthal equidistant
      if (z.cosc < -0.99999999) return false;
      rho = std::acos(z.cosc);
      break;
  }
  double s = z.s, t = z.t;
  rotate(m, s, t);
  u = m.a * rho * s;
  v = m.a * rho * t;
  return true;
}

// Vertical perspective from P[0] radii, tilted when P[1] is set.
bool fwd_satellite(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  const Azimuth z = map_azimuth(lam, phi, m.u0, m.v0, m.sino, m.coso);
  const double h = m.p[0];
  if (z.cosc < 1 / h) return false;
  double x = z.s * z.sinc, y = z.t * z.sinc;
  rotate(m, x, y);
  const double k = (h - 1) * m.a / (h - z.cosc);
  u = k * x;
  v = k * y;
  if (m.p[1] != 0) {
    const double w = v * m.p[2] / ((h - 1) * m.a) + m.p[3];
    if (std::fabs(w) < 1e-6 || m.p[3] * w < 0) return false;
    u = u * m.p[3] / w;
    v = v / w;
  }
  return true;
}

// Lambert conformal conic (3), Albers equal-area (14) and the ellipsoidal
// Lambert conformal conic (18).
bool fwd_conic(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  const double n = m.p[0], theta = n * angle_wrap(lam - m.u0, kPi);
  double rho = 0, scale = m.a, origin = m.p[2] * m.a;
  switch (m.projection) {
    case 3:
      if (std::fabs(kHalfPi - std::fabs(phi)) < 1e-8) return false;
      rho = m.p[1] / std::pow(std::tan(phi / 2 + kPi / 4), n);
      break;
    case 14: rho = std::sqrt(m.p[1] - 2 * n * std::sin(phi)) / n; break;
    default: {  // 18
      const double e = std::sqrt(m.e2), es = e * std::sin(phi);
      const double tau = std::tan(kPi / 4 - phi / 2) / std::pow((1 - es) / (1 + es), e / 2);
      if (std::fabs(tau) < 1e-8) return false;
      rho = m.a * m.p[1] * std::pow(tau, n);
      scale = 1;
      origin = m.p[2];
      break;
    }
  }
  double st = std::sin(theta), ct = std::cos(theta);
  conic_rotate(m, st, ct);
  u = scale * rho * st;
  v = origin - scale * rho * ct;
  return true;
}

bool fwd_cylindrical(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  const Cylinder c = cyl_frame(m, lam, phi);
  switch (m.projection) {
    case 8:  // cylindrical equidistant
      u = c.lam;
      v = c.phi;
      break;
    case 9:  // Mercator
      if (c.cphi < 1e-8) return false;
      u = c.lam;
      v = 0.5 * std::log((1 + c.sphi) / (1 - c.sphi));
      break;
    case 10: {  // Mollweide
      double theta = 0;
      if (!mollweide_theta(c.phi, 1e-8, 50, theta)) return false;
      u = kMollweideX * c.lam * std::cos(theta / 2);
      v = kSqrt2 * std::sin(theta / 2);
      break;
    }
    case 11:  // sinusoidal
      u = c.lam * c.cphi;
      v = c.phi;
      break;
    case 16:  // Miller
      u = c.lam;
      v = std::log(std::tan(0.4 * c.phi + kPi / 4)) / 0.8;
      break;
    default: {  // 17, Robinson
      const double d = std::fabs(c.phi) * kR2D;
      int i = static_cast<int>(d / 5);
      if (i > 18) i = 18;
      const double f = (d - 5 * i) / 5;
      const double y = table_at(kRobinsonY, i, f);
      u = table_at(kRobinsonX, i, f) * c.lam / kPi;
      v = c.phi < 0 ? -y : y;
      break;
    }
  }
  u *= m.a;
  v *= m.a;
  return true;
}

// Aitoff (12) and Hammer-Aitoff (13).
bool fwd_aitoff(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  const double dlam = angle_wrap(lam - m.u0, kPi);
  const Oblique o = map_oblique_rotate(m, dlam, phi, 1);
  double h = std::sqrt((1 - o.clam) / 2);
  if (dlam < 0) h = -h;
  const double k = std::sqrt((1 + o.clam) / 2), cosa = k * o.cphi;
  u = v = 0;
  if (m.projection == 12) {
    const double sina = std::sqrt(std::fmax(0.0, 1 - cosa * cosa));
    if (sina != 0) {
      const double alpha = std::acos(clamp1(cosa));
      u = 2 * alpha * o.cphi * h / sina;
      v = alpha * o.sphi / sina;
    }
  } else {
    const double mm = std::sqrt(1 + cosa);
    if (mm != 0) {
      u = 2 * kSqrt2 * h * o.cphi / mm;
      v = kSqrt2 * o.sphi / mm;
    }
  }
  u *= m.a;
  v *= m.a;
  return true;
}

// Transverse Mercator on the ellipsoid: k0 = P[0], e'2 = P[1], M0 = P[3];
// the meridional distance goes to P[4].
bool map_tm_ellipsoid_forward(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  const double cphi = std::cos(phi);
  if (std::fabs(cphi) < 1e-10) return false;
  const double e2 = m.e2, e4 = e2 * e2, e6 = e4 * e2, ep2 = m.p[1], k0 = m.p[0], a = m.a;
  const double sphi = std::sin(phi), tphi = std::tan(phi);
  const double n = a / std::sqrt(1 - e2 * sphi * sphi), t = tphi * tphi, c = ep2 * cphi * cphi;
  const double al = angle_wrap(lam - m.u0, kPi) * cphi;
  const double mer = a *
                     ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                      (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                      (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) - (35 * e6 / 3072) * std::sin(6 * phi));
  m.p[4] = mer;
  const double a2 = al * al, a3 = a2 * al, a4 = a2 * a2, a5 = a4 * al, a6 = a4 * a2;
  u = k0 * n * (al + (1 - t + c) * a3 / 6 + (5 - 18 * t + t * t + 72 * c - 58 * ep2) * a5 / 120);
  v = k0 * (mer - m.p[3] +
            n * tphi *
                (a2 / 2 + (5 - t + 9 * c + 4 * c * c) * a4 / 24 +
                 (61 - 58 * t + t * t + 600 * c - 330 * ep2) * a6 / 720));
  return !(std::fabs(u) > a || std::fabs(v) > a);
}

// ---- Goode homolosine ---------------------------------------------------------------

// The twelve lobes: central meridian (radians, also the false easting) and
// whether the lobe is a Mollweide one (else sinusoidal), with the band of
// longitudes relative to U0 that belongs to it.
struct GoodeLobe {
  double l0;
  bool mollweide;
  double lam_lo, lam_hi;
};

constexpr double kGoodeLat = 0.710987989993;     // where the Mollweide bands start
constexpr double kGoodeNorth = -0.698131700798;  // the one split of the northern lobes
constexpr double kGoodeSouth[3] = {-1.74532925199, -0.349065850399, 1.3962634016};
constexpr double kGoodeEdge = kPi + 1e-10;
constexpr double kGoodeMollX = 0.900316316158, kGoodeMollY = 1.4142135623731, kGoodeShift = 0.0528035274542;

constexpr GoodeLobe kGoode[12] = {
    {-1.74532925199, true, -kGoodeEdge, kGoodeNorth},        {-1.74532925199, false, -kGoodeEdge, kGoodeNorth},
    {0.523598775598, true, kGoodeNorth, kGoodeEdge},         {0.523598775598, false, kGoodeNorth, kGoodeEdge},
    {-2.79252680319, false, -kGoodeEdge, kGoodeSouth[0]},    {-1.0471975512, false, kGoodeSouth[0], kGoodeSouth[1]},
    {-2.79252680319, true, -kGoodeEdge, kGoodeSouth[0]},     {-1.0471975512, true, kGoodeSouth[0], kGoodeSouth[1]},
    {0.349065850399, false, kGoodeSouth[1], kGoodeSouth[2]}, {2.44346095279, false, kGoodeSouth[2], kGoodeEdge},
    {0.349065850399, true, kGoodeSouth[1], kGoodeSouth[2]},  {2.44346095279, true, kGoodeSouth[2], kGoodeEdge},
};

// The lobe of a point by its latitude band (in units of scale) and the
// position along it; the same rule serves (dlam, phi) and (u, v) with the
// band limits multiplied by A.
int goode_lobe(double along, double across, double scale) {
  if (across >= 0) {
    const int west = along <= kGoodeNorth * scale ? 0 : 2;
    return across >= kGoodeLat * scale ? west : west + 1;
  }
  int col = 0;
  while (col < 3 && along > kGoodeSouth[col] * scale) ++col;
  static constexpr int kSouthern[4] = {4, 5, 8, 9};
  return kSouthern[col] + (across < -kGoodeLat * scale ? 2 : 0);
}

bool goode_forward(double dlam, double phi, double &u, double &v, const JIX_MAP &m) {
  const GoodeLobe &lobe = kGoode[goode_lobe(dlam, phi, 1)];
  double delta = angle_wrap(dlam - lobe.l0, kPi);
  if (!lobe.mollweide) {
    u = m.a * (delta * std::cos(phi) + lobe.l0);
    v = m.a * phi;
    return true;
  }
  double theta = 0;
  // A point where the iteration does not settle is not projected.
  if (!mollweide_theta(phi, 1e-10, 51, theta)) return false;
  if (std::fabs(kHalfPi - std::fabs(phi)) < 1e-10) delta = 0;
  u = m.a * (kGoodeMollX * delta * std::cos(theta / 2) + lobe.l0);
  v = m.a * (kGoodeMollY * std::sin(theta / 2) - (phi >= 0 ? kGoodeShift : -kGoodeShift));
  return true;
}

bool goode_inverse(double u, double v, double &lam, double &phi, const JIX_MAP &m) {
  const GoodeLobe &lobe = kGoode[goode_lobe(u, v, m.a)];
  const double up = u - m.a * lobe.l0;
  if (!lobe.mollweide) {
    phi = v / m.a;
    if (std::fabs(phi) > kHalfPi) return false;
    lam = std::fabs(std::fabs(phi) - kHalfPi) > 1e-10 ? angle_wrap(up / (m.a * std::cos(phi)) + lobe.l0, kPi)
                                                      : lobe.l0;
  } else {
    const double q = (v + (v >= 0 ? 1 : -1) * m.a * kGoodeShift) / (m.a * kGoodeMollY);
    if (std::fabs(q) > 1) return false;
    const double theta = std::asin(q);
    lam = up / (m.a * kGoodeMollX * std::cos(theta)) + lobe.l0;
    if (lam < -kGoodeEdge) return false;
    const double w = (std::sin(2 * theta) + 2 * theta) / kPi;
    if (std::fabs(w) > 1) return false;
    phi = std::asin(w);
  }
  if ((up < 0 && kPi - lam < 1e-10) || (up > 0 && lam + kPi < 1e-10)) lam = -lam;
  return lam >= lobe.lam_lo && lam <= lobe.lam_hi;
}

// ---- The user-defined projection ------------------------------------------------------

// The prepared call of the function UP_NAME names: made on first use and
// remade when the name changes.
struct UserProjection {
  std::string name;
  bool prepared = false;
  JIX_VARIABLE x{}, y{}, direction{};
  JIX_VPTR argv[3]{};
  JIX_SYSPROC_CALL call{};
};

UserProjection &user_projection() {
  static UserProjection up;
  return up;
}

// Makes sure the call names the function of UP_NAME: an empty name becomes
// "USER_DEFINED_PROJECTION", any other is upper-cased in the record.
void user_prepare(JIX_MAP &m) {
  UserProjection &up = user_projection();
  JIX_STRING &s = m.up_name;
  const std::string text = s.slen > 0 ? std::string(s.s, static_cast<size_t>(s.slen)) : std::string();
  if (up.prepared && text == up.name) return;
  if (s.slen <= 0) {
    JIX_StrStore(&s, "USER_DEFINED_PROJECTION");
  } else {
    // The record owns its text from here on, so it can be changed in place.
    if (!s.stype) JIX_StrStore(&s, text.c_str());
    JIX_StrUpCase(s.s, s.s);
  }
  up.name.assign(s.s, static_cast<size_t>(s.slen));
  up.call = JIX_SYSPROC_CALL{};
  up.call.is_function = 1;
  up.call.argc = 3;
  up.call.name = JIX_IdentHash(up.name.c_str(), 0, JIX_IDENT_F_UPCASE, MSG_LONGJMP, nullptr);
  up.argv[0] = &up.x;
  up.argv[1] = &up.y;
  up.argv[2] = &up.direction;
  up.call.argv = up.argv;
  up.prepared = true;
}

// Calls the function with x, y and the direction (0 forward, 1 inverse); it
// answers 0 for a point it cannot project, else replaces x and y.
bool map_user_projection(double &x, double &y, int direction, JIX_MAP &m) {
  user_prepare(m);
  UserProjection &up = user_projection();
  JIX_StoreScalar(&up.x, JIX_TYP_DOUBLE, &x);
  JIX_StoreScalar(&up.y, JIX_TYP_DOUBLE, &y);
  JIX_INT dir = static_cast<JIX_INT>(direction);
  JIX_StoreScalar(&up.direction, JIX_TYP_INT, &dir);
  up.call.routine = nullptr;  // looked up at each call: the function may have been compiled again
  up.call.result = nullptr;
  JIX_InterpCallFromSysproc(&up.call);
  struct Result {
    JIX_VPTR v;
    ~Result() {
      if (v && (v->flags & JIX_VAR_TEMP)) JIX_Deltmp(v);
    }
  } result{up.call.result};
  up.call.result = nullptr;
  if (!result.v || JIX_LongScalar(result.v) == 0) return false;
  x = JIX_DoubleScalar(&up.x);
  y = JIX_DoubleScalar(&up.y);
  return true;
}

bool fwd_goode(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  return goode_forward(angle_wrap(lam - m.u0, kPi), phi, u, v, m);
}

// Index 20: degrees straight through without a GCTP code (SIMPLE 0),
// longitudes moved into LL_BOX; else GCTP's forward transform.
double into_ll_box(const JIX_MAP &m, double lon) {
  const double lo = m.ll_box[1], hi = m.ll_box[3];
  return lon < lo && lo != hi && lon + 360 <= hi ? lon + 360 : lon;
}

bool fwd_gctp(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  if (m.simple == 0) {
    u = into_ll_box(m, lam);
    v = phi;
    return true;
  }
  return map_gctp_trans(lam, phi, &u, &v, m.simple, false) != 0;
}

bool fwd_user(JIX_MAP &m, double lam, double phi, double &u, double &v) {
  u = lam;
  v = phi;
  return map_user_projection(u, v, 0, m);
}

// ---- Inverse kernels --------------------------------------------------------------------
// (u, v) to (lam, phi) in radians, U0 included.

// Longitude and latitude at distance c from the centre toward (x, y) at rho.
void from_centre(const JIX_MAP &m, double x, double y, double rho, double sinc, double cosc, double &lam,
                 double &phi) {
  lam = m.u0 + std::atan2(x * sinc / rho, m.coso * cosc - m.sino * sinc * y / rho);
  phi = std::asin(clamp1(m.coso * sinc * y / rho + m.sino * cosc));
}

bool inv_azimuthal(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  double x = u / m.a, y = v / m.a;
  const double rho = std::sqrt(x * x + y * y);
  double c = 0;
  switch (m.projection) {
    case 1:
      if (rho > 2) return false;
      c = 2 * std::atan(rho / 2);
      break;
    case 2:
      if (rho > 1) return false;
      c = std::asin(rho);
      break;
    case 4:
      if (rho > 2) return false;
      c = 2 * std::asin(rho / 2);
      break;
    case 5:
      if (std::fabs(x) > 2 || std::fabs(y) > 2) return false;
      c = std::atan(rho);
      break;
    default:
      if (rho > kPi) return false;
      c = rho;
      break;
  }
  if (rho == 0) {
    lam = m.u0;
    phi = m.v0;
    return true;
  }
  unrotate(m, x, y);
  from_centre(m, x, y, rho, std::sin(c), std::cos(c), lam, phi);
  return true;
}

bool inv_satellite(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  const double h = m.p[0], d = h - 1;
  double x = u / m.a, y = v / m.a;
  if (m.p[1] != 0) {
    const double k = d - y * m.p[2];
    x = d * x / k;
    y = d * y * m.p[3] / k;
  }
  const double rho = std::sqrt(x * x + y * y);
  if (std::fabs(rho) < 1e-6) {
    lam = m.u0;
    phi = m.v0;
    return true;
  }
  unrotate(m, x, y);
  const double root = 1 - (h + 1) * rho * rho / d;
  if (root < 0) return false;
  const double sinc = (h - std::sqrt(root)) / (rho / d + d / rho);
  if (std::fabs(sinc) > 1) return false;
  from_centre(m, x, y, rho, sinc, std::sqrt(1 - sinc * sinc), lam, phi);
  return true;
}

bool inv_conic(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  const double n = m.p[0];
  const bool ellipsoid = m.projection == 18;
  double x = ellipsoid ? u : u / m.a, y = ellipsoid ? m.p[2] - v : m.p[2] - v / m.a;
  double rho = std::sqrt(x * x + y * y);
  if (rho > 0) {
    x /= rho;
    y /= rho;
  } else {  // the apex: the centre meridian
    x = 0;
    y = 1;
  }
  conic_unrotate(m, x, y);
  if (ellipsoid) {
    if (n < 0) rho = -rho;
    if (n <= 0) {
      x = -x;
      y = -y;
    }
  } else if (n < 0) {
    x = -x;
    y = -y;
  }
  lam = std::atan2(x, y) / n + m.u0;
  switch (m.projection) {
    case 14: {
      const double s = (m.p[1] - rho * rho * n * n) / (2 * n);
      if (std::fabs(s) > 1) return false;
      phi = std::asin(s);
      return true;
    }
    case 3:
      if (rho >= 1e-8)
        phi = 2 * std::atan(std::pow(m.p[1] / (n < 0 ? -rho : rho), 1 / n)) - kHalfPi;
      else
        phi = n >= 0 ? kHalfPi : -kHalfPi;
      return true;
    default: {  // 18: the latitude of the isometric distance, by fixed-point steps
      const double e = std::sqrt(m.e2), tau = std::pow(rho / (m.p[1] * m.a), 1 / n);
      phi = kHalfPi - 2 * std::atan(tau);
      for (int i = 0; i < 50; ++i) {
        const double es = e * std::sin(phi);
        const double next = kHalfPi - 2 * std::atan(tau * std::pow((1 - es) / (1 + es), e / 2));
        if (std::isnan(next)) return false;
        const double change = std::fabs(next - phi);
        phi = next;
        if (change < 1e-8) return true;
      }
      return false;
    }
  }
}

// The cylindrical kernels get (u, v) already un-rotated.
bool inv_cylindrical(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  const double x = u / m.a, y = v / m.a;
  double l = x, gamma = 0;
  switch (m.projection) {
    case 8:
      if (std::fabs(x) > kPi || std::fabs(y) > kHalfPi) return false;
      gamma = kHalfPi - y;
      break;
    case 9:
      if (std::fabs(x) > kPi) return false;
      gamma = 2 * std::atan(std::exp(-y));
      break;
    case 10: {
      const double q = y / kSqrt2;
      if (std::fabs(q) > 1) return false;
      const double width = kMollweideX * std::sqrt(1 - q * q);
      l = width > 0 ? x / width : (x == 0 ? 0 : HUGE_VAL);
      if (std::fabs(l) > kPi) return false;
      const double theta = std::asin(q);
      gamma = kHalfPi - std::asin(clamp1((std::sin(2 * theta) + 2 * theta) / kPi));
      break;
    }
    case 11:
      if (std::fabs(y) > kHalfPi) return false;
      gamma = kHalfPi - y;
      if (std::fabs(x) > kPi * std::sin(gamma)) return false;
      l = std::sin(gamma) == 0 ? 0 : x / std::sin(gamma);
      break;
    case 16:
      if (std::fabs(x) > kPi) return false;
      gamma = kHalfPi - (2.5 * std::atan(std::exp(0.8 * y)) - 1.9634954084936207);
      if (gamma < 0 || gamma > kPi) return false;
      break;
    default: {  // 17
      const double ay = std::fabs(y);
      if (ay > kRobinsonY[18]) return false;
      int lo = 0, hi = 18;
      while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (kRobinsonY[mid] <= ay ? lo : hi) = mid;
      }
      const double f = (ay - kRobinsonY[lo]) / (kRobinsonY[lo + 1] - kRobinsonY[lo]);
      const double len = table_at(kRobinsonX, lo, f);
      if (std::fabs(x) > len) return false;
      const double p = (lo + f) * 0.08726646259971647;
      l = x * kPi / len;
      gamma = kHalfPi - (y < 0 ? -p : p);
      break;
    }
  }
  map_cyl_unrotate(m, l, gamma, lam, phi);
  return true;
}

// Aitoff and Hammer-Aitoff get (u, v) already un-rotated.
bool inv_aitoff(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  const double x = u / m.a / 2, y = v / m.a, z = std::sqrt(x * x + y * y);
  double l = 0, p = 0;
  if (m.projection == 12) {
    if (z > kHalfPi) return false;
    if (z == 0) {
      lam = m.u0;
      phi = m.v0;
      return true;
    }
    p = std::asin(clamp1(y * std::sin(z) / z));
    l = 2 * std::atan2(x * std::sin(z) / z, std::cos(z));
  } else {
    if (z > kSqrt2) return false;
    if (z != 0) {
      const double c = 2 * std::asin(z / 2);
      p = std::asin(clamp1(std::sin(c) * y / z));
      l = 2 * std::atan2(std::sin(c) * x, std::cos(c) * z);
    }
  }
  const Oblique o = map_oblique_rotate(m, l, p, -1);
  lam = std::atan2(o.slam, o.clam) + m.u0;
  phi = std::asin(o.sphi);
  return true;
}

// Transverse Mercator on (u, v) already un-rotated, in map units.
bool map_tm_ellipsoid_inverse(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  const double e2 = m.e2, e4 = e2 * e2, e6 = e4 * e2, ep2 = m.p[1], k0 = m.p[0], a = m.a;
  const double r = std::sqrt(1 - e2), e1 = (1 - r) / (1 + r);
  const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_2 * e1_2;
  const double mer = v / k0 + m.p[3];
  m.p[4] = mer;
  const double mu = mer / (a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256));
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * std::sin(2 * mu) +
                      (21 * e1_2 / 16 - 55 * e1_4 / 32) * std::sin(4 * mu) + (151 * e1_3 / 96) * std::sin(6 * mu) +
                      (1097 * e1_4 / 512) * std::sin(8 * mu);
  const double s1 = std::sin(phi1), c1 = std::cos(phi1), t1v = std::tan(phi1);
  const double cc = ep2 * c1 * c1, tt = t1v * t1v, w = 1 - e2 * s1 * s1;
  const double n1 = a / std::sqrt(w), r1 = a * (1 - e2) / std::pow(w, 1.5), d = u / (k0 * n1);
  const double d2 = d * d, d3 = d2 * d, d4 = d2 * d2, d5 = d4 * d, d6 = d4 * d2;
  phi = phi1 - (n1 * t1v / r1) * (d2 / 2 - (5 + 3 * tt + 10 * cc - 4 * cc * cc - 9 * ep2) * d4 / 24 +
                                  (61 + 90 * tt + 298 * cc + 45 * tt * tt - 252 * ep2 - 3 * cc * cc) * d6 / 720);
  lam = m.u0 +
        (d - (1 + 2 * tt + cc) * d3 / 6 + (5 - 2 * cc + 28 * tt - 3 * cc * cc + 8 * ep2 + 24 * tt * tt) * d5 / 120) /
            c1;
  return !(std::fabs(lam) > 2 * kPi || std::fabs(phi) > kHalfPi);
}

bool inv_goode(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  if (!goode_inverse(u, v, lam, phi, m)) return false;
  lam += m.u0;
  return true;
}

bool inv_gctp(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  return map_gctp_trans(u, v, &lam, &phi, m.simple, true) != 0;
}

bool inv_user(JIX_MAP &m, double u, double v, double &lam, double &phi) {
  lam = u;
  phi = v;
  return map_user_projection(lam, phi, 1, m);
}

// ---- The table of projections ---------------------------------------------------------

using Kernel = bool (*)(JIX_MAP &, double, double, double &, double &);

struct Projection {
  Kernel forward, inverse;
  bool rotated;   // the forward result is rotated, the inverse input un-rotated
  bool keeps_uv;  // a successful forward result is kept in UV
};

constexpr Projection kProjections[22] = {
    {nullptr, nullptr, false, false},
    {fwd_azimuthal, inv_azimuthal, false, true},                       // 1 stereographic
    {fwd_azimuthal, inv_azimuthal, false, true},                       // 2 orthographic
    {fwd_conic, inv_conic, false, true},                               // 3 Lambert conformal conic
    {fwd_azimuthal, inv_azimuthal, false, true},                       // 4 Lambert azimuthal
    {fwd_azimuthal, inv_azimuthal, false, true},                       // 5 gnomonic
    {fwd_azimuthal, inv_azimuthal, false, true},                       // 6 azimuthal equidistant
    {fwd_satellite, inv_satellite, false, true},                       // 7 satellite
    {fwd_cylindrical, inv_cylindrical, true, true},                    // 8 cylindrical equidistant
    {fwd_cylindrical, inv_cylindrical, true, true},                    // 9 Mercator
    {fwd_cylindrical, inv_cylindrical, true, true},                    // 10 Mollweide
    {fwd_cylindrical, inv_cylindrical, true, true},                    // 11 sinusoidal
    {fwd_aitoff, inv_aitoff, true, true},                              // 12 Aitoff
    {fwd_aitoff, inv_aitoff, true, true},                              // 13 Hammer-Aitoff
    {fwd_conic, inv_conic, false, true},                               // 14 Albers
    {map_tm_ellipsoid_forward, map_tm_ellipsoid_inverse, true, true},  // 15 transverse Mercator
    {fwd_cylindrical, inv_cylindrical, true, true},                    // 16 Miller
    {fwd_cylindrical, inv_cylindrical, true, true},                    // 17 Robinson
    {fwd_conic, inv_conic, false, true},                               // 18 Lambert conformal conic, ellipsoid
    {fwd_goode, inv_goode, false, false},                              // 19 Goode homolosine
    {fwd_gctp, inv_gctp, false, false},                                // 20 GCTP
    {fwd_user, inv_user, false, false},                                // 21 user-defined
};

const Projection &projection_of(const JIX_MAP &m) {
  if (m.projection < 1 || m.projection > 21) JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, "Projection index");
  return kProjections[m.projection];
}

void read_pair(const void *in, int type, double &a, double &b) {
  if (type == 1) {
    const auto *d = static_cast<const double *>(in);
    a = d[0];
    b = d[1];
  } else {
    const auto *f = static_cast<const float *>(in);
    a = f[0];
    b = f[1];
  }
}

void write_pair(void *out, int type, double a, double b) {
  if (type == 1) {
    auto *d = static_cast<double *>(out);
    d[0] = a;
    d[1] = b;
  } else {
    auto *f = static_cast<float *>(out);
    f[0] = static_cast<float>(a);
    f[1] = static_cast<float>(b);
  }
}

bool degrees_through(const JIX_MAP &m) { return m.projection == 20 && m.simple == 0; }

}  // namespace

int JIX_MapProjForwardPoint(const void *in, void *out, int type, JIX_MAP *map) {
  JIX_MAP &m = *map;
  double lam = 0, phi = 0;
  read_pair(in, type, lam, phi);
  if (phi > 90) phi = 90;
  if (phi < -90) phi = -90;
  const Projection &proj = projection_of(m);
  if (!degrees_through(m)) {
    lam *= kD2R;
    phi *= kD2R;
  }
  double u = 0, v = 0;
  bool ok = proj.forward(m, lam, phi, u, v) && std::isfinite(u) && std::isfinite(v);
  if (ok && proj.rotated) rotate(m, u, v);
  if (!ok) {
    u = v = JIX_SysvValuesGetDouble(1);
    m.uv[0] = m.uv[1] = u;
  } else if (proj.keeps_uv) {
    m.uv[0] = u;
    m.uv[1] = v;
  }
  write_pair(out, type, u, v);
  return ok ? 1 : 0;
}

int JIX_MapProjInversePoint(const void *in, void *out, int type, JIX_MAP *map) {
  JIX_MAP &m = *map;
  double u = 0, v = 0;
  read_pair(in, type, u, v);
  const Projection &proj = projection_of(m);
  if (proj.rotated) unrotate(m, u, v);
  double lam = 0, phi = 0;
  bool ok = proj.inverse(m, u, v, lam, phi);
  if (ok && !degrees_through(m)) {
    lam *= kR2D;
    phi *= kR2D;
  }
  ok = ok && std::isfinite(lam) && std::isfinite(phi);
  if (ok) {
    lam = angle_wrap(lam, 180);
    if (m.projection == 20) lam = into_ll_box(m, lam);
  } else {
    lam = phi = JIX_SysvValuesGetDouble(1);
  }
  write_pair(out, type, lam, phi);
  return ok ? 1 : 0;
}

}  // namespace jix
