// TRIGRID: the arguments and keywords, the grid's bounds, spacing and size,
// the linear fill of each triangle, and the spherical gridding through the
// gridding code's interpolant. The smooth fill and the extrapolation are in
// grid_quintic.cpp.
#include "geometry/gridding/grid.hpp"
#include "geometry/maps_draw.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "compiler/interp/executive.hpp"
#include "geometry/gridding/grid_sph.hpp"
#include "runtime/structs/struct.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace grid {

void coordinate_range(const double *v, JIX_MEMINT n, double lo, double hi, JIX_MEMINT &first, JIX_MEMINT &last) {
  first = 0;
  last = -1;
  if (n <= 0 || lo > hi) return;
  const double *end = v + n;
  if (n == 1 || v[1] >= v[0]) {
    first = std::lower_bound(v, end, lo) - v;
    last = (std::upper_bound(v, end, hi) - v) - 1;
  } else {
    first = std::lower_bound(v, end, hi, [](double a, double b) { return a > b; }) - v;
    last = (std::upper_bound(v, end, lo, [](double a, double b) { return a > b; }) - v) - 1;
  }
  // Entries out of order are not searched for: keep only those inside.
  while (first <= last && !(v[first] >= lo && v[first] <= hi)) ++first;
  while (last >= first && !(v[last] >= lo && v[last] <= hi)) --last;
}

JIX_MEMINT rectangular_triangles(JIX_MEMINT d0, JIX_MEMINT d1, bool wrap, int32_t **out, nrdrv::Temps &t) {
  const JIX_MEMINT cols = d0 - 1 + (wrap ? 1 : 0), ntri = 2 * cols * (d1 - 1);
  int32_t *v = nrdrv::scratch<int32_t>(3 * std::max<JIX_MEMINT>(ntri, 1), t);
  *out = v;
  for (JIX_MEMINT r = 0; r + 1 < d1; ++r)
    for (JIX_MEMINT c = 0; c < cols; ++c) {
      const JIX_MEMINT c1 = c + 1 == d0 ? 0 : c + 1;
      auto p = [&](JIX_MEMINT col, JIX_MEMINT row) { return static_cast<int32_t>(col + row * d0); };
      const int32_t tri[6] = {p(c, r), p(c1, r), p(c1, r + 1), p(c, r), p(c1, r + 1), p(c, r + 1)};
      v = std::copy(tri, tri + 6, v);
    }
  return ntri;
}

}  // namespace grid

namespace {

using grid::Grid;
using grid::ValueTests;
using nrdrv::scratch;
using nrdrv::Temps;

[[noreturn]] void fail(int code) {
  JIX_Message(code, MSG_LONGJMP);
  __builtin_unreachable();
}

[[noreturn]] void too_few(JIX_VPTR v) {
  JIX_Message(JIX_M_TOOFEWELTS, MSG_LONGJMP, JIX_VarName(v));
  __builtin_unreachable();
}

// ---- Keywords ----

struct GridKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int degrees;
  int extrapolate_given;
  JIX_VPTR extrapolate;
  JIX_VPTR input;
  int max_given;
  double max_value;
  int min_given;
  double min_value;
  int missing_given;
  double missing;
  int nx, ny;
  double qhpars[9];
  JIX_MEMINT n_qhpars;
  int quintic;
  int rectangular;
  JIX_VPTR sphere;
  int wrap;
  JIX_VPTR xgrid, xout, ygrid, yout;
  double map[4];
  JIX_MEMINT n_map;
};

const JIX_KW_ARR_DESC kQhpars = {JIX_KW_OFFSET(GridKw, qhpars), 1, 9, JIX_KW_OFFSET(GridKw, n_qhpars)};
const JIX_KW_ARR_DESC kMap = {JIX_KW_OFFSET(GridKw, map), 4, 4, JIX_KW_OFFSET(GridKw, n_map)};

const JIX_KW_ITEM kGridKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"DEGREES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, degrees)},
    {"EXTRAPOLATE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(GridKw, extrapolate_given),
     JIX_KW_OFFSET(GridKw, extrapolate)},
    {"INPUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, input)},
    {"MAP", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY | JIX_KW_ZERO, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kMap)},
    {"MAX_VALUE", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(GridKw, max_given), JIX_KW_OFFSET(GridKw, max_value)},
    {"MIN_VALUE", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(GridKw, min_given), JIX_KW_OFFSET(GridKw, min_value)},
    {"MISSING", JIX_TYP_DOUBLE, 1, 0, JIX_KW_OFFSET(GridKw, missing_given), JIX_KW_OFFSET(GridKw, missing)},
    {"NX", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, nx)},
    {"NY", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, ny)},
    {"QHPARS", JIX_TYP_DOUBLE, 1, JIX_KW_ARRAY | JIX_KW_ZERO, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kQhpars)},
    {"QUINTIC", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, quintic)},
    {"RECTANGULAR", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, rectangular)},
    {"SMOOTH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, quintic)},
    {"SPHERE", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, sphere)},
    {"WRAP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, wrap)},
    {"XGRID", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, xgrid)},
    {"XOUT", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, xout)},
    {"YGRID", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, ygrid)},
    {"YOUT", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(GridKw, yout)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// The gridding keeps its working state for one call: a call made while one
// is running (through a user-written map projection) is refused.
bool g_busy = false;

bool is_grid_type(int type) {
  return type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE || type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX;
}
bool is_complex(int type) { return type == JIX_TYP_COMPLEX || type == JIX_TYP_DCOMPLEX; }

template <class T> T *data(JIX_VPTR v) { return reinterpret_cast<T *>(v->value.arr->data); }
JIX_MEMINT count(JIX_VPTR v) { return v->value.arr->n_elts; }

// The real part of each value, widened.
void real_parts(JIX_VPTR z, double *out) {
  const JIX_MEMINT n = count(z);
  switch (z->type) {
    case JIX_TYP_FLOAT: std::copy_n(data<float>(z), n, out); break;
    case JIX_TYP_DOUBLE: std::copy_n(data<double>(z), n, out); break;
    case JIX_TYP_COMPLEX:
      for (JIX_MEMINT i = 0; i < n; ++i) out[i] = data<JIX_COMPLEX>(z)[i].r;
      break;
    default:
      for (JIX_MEMINT i = 0; i < n; ++i) out[i] = data<JIX_DCOMPLEX>(z)[i].r;
  }
}

// ---- The spherical form ----

// The tag of a structure variable, or null.
const JIX_STRUCT_TAG *find_tag(JIX_VPTR s, const char *name) {
  JIX_IDENT *id = JIX_IdentHash(name, 0, JIX_IDENT_F_LOOKUP, MSG_RET, nullptr);
  JIX_STRUCT_DEF *sdef = s->value.s.sdef;
  for (int i = 0; id && i < sdef->ntags; ++i)
    if (sdef->tags[i].id == id) return &sdef->tags[i];
  return nullptr;
}

// The triangulation {XYZ, IEND, IADJ} of SPHERE, its lists checked so that
// every position and node number they hold lies inside the arrays.
struct Sphere {
  int32_t n = 0;
  const double *x = nullptr, *y = nullptr, *z = nullptr;
  int32_t *iend = nullptr;  // a copy: the gradient estimate marks entries in it
  const int32_t *iadj = nullptr;
};

Sphere sphere_nodes(JIX_VPTR s, JIX_VPTR f, Temps &t) {
  if (s->type != JIX_TYP_STRUCT) JIX_MessageVE_STRUC_REQ(s, MSG_LONGJMP);
  UCHAR *base = s->value.s.arr->data;
  auto tag_data = [&](const char *name, int type, JIX_MEMINT need) -> UCHAR * {
    const JIX_STRUCT_TAG *tag = find_tag(s, name);
    if (!tag || tag->var.type != type || struct_tag_count(*tag) < need) too_few(s);
    return base + tag->offset;
  };
  const JIX_STRUCT_TAG *xyz = find_tag(s, "XYZ");
  if (!xyz || xyz->var.type != JIX_TYP_DOUBLE) too_few(s);
  const JIX_MEMINT n = struct_tag_count(*xyz) / 3;
  if (count(f) < n) too_few(f);
  if (n < 7) fail(JIX_M_POLYFILL_BADN);
  if (n > INT32_MAX / 6) JIX_MessageVE_NOMEMINT64(s, MSG_LONGJMP);
  Sphere sp;
  sp.n = static_cast<int32_t>(n);
  sp.x = reinterpret_cast<const double *>(base + xyz->offset);
  sp.y = sp.x + n;
  sp.z = sp.y + n;
  const auto *iend = reinterpret_cast<const int32_t *>(tag_data("IEND", JIX_TYP_LONG, n));
  const JIX_MEMINT last = iend[n - 1];
  if (last < 1) too_few(s);
  sp.iadj = reinterpret_cast<const int32_t *>(tag_data("IADJ", JIX_TYP_LONG, last));
  auto bad = [&] { JIX_Message(JIX_M_ILLGL_SUBS, MSG_LONGJMP, JIX_VarName(s)); };
  for (JIX_MEMINT i = 0, prev = 0; i < n; prev = iend[i++])
    if (iend[i] <= prev) bad();
  for (JIX_MEMINT k = 0; k < last; ++k)
    if (sp.iadj[k] < 0 || sp.iadj[k] > n) bad();
  sp.iend = scratch<int32_t>(n, t);
  std::copy_n(iend, n, sp.iend);
  return sp;
}

// Every grid point from the interpolant with the node gradients; a point
// the interpolant cannot locate gets NaN.
template <class T> void sphere_fill(const Grid &g, T *out, const Sphere &sp, const double *f, Temps &t) {
  double *grad = scratch<double>(3 * static_cast<JIX_MEMINT>(sp.n), t);
  std::fill_n(grad, 3 * static_cast<JIX_MEMINT>(sp.n), 0.0);
  // An interrupt stops the nodes or the rows, the rest left undefined.
  for (int32_t k = 1; k <= sp.n; ++k) {
    if (k % 1024 == 0 && interrupt_pending()) return;
    int32_t ier = 0;
    JIX_SphNodeGradient(&sp.n, &k, sp.x, sp.y, sp.z, f, sp.iadj, sp.iend, grad + 3 * (k - 1), &ier);
  }
  const int32_t use_gradients = 1;
  int32_t start = 1;
  for (JIX_MEMINT i = 0; i < g.ny && !interrupt_pending(); ++i) {
    const double lat = g.row_y(i);
    for (JIX_MEMINT j = 0; j < g.nx; ++j) {
      const double lon = g.col_x(j);
      double value = 0;
      int32_t ier = 0;
      JIX_SphInterpolate(&sp.n, &lat, &lon, sp.x, sp.y, sp.z, f, sp.iadj, sp.iend, &use_gradients, grad, &start,
                         &value, &ier);
      grid::store(out[i * g.stride + j], ier >= 0 ? value : std::nan(""));
    }
  }
}

// ---- The planar forms ----

// The plane z = a x + b y + c through three points; false when they lie on
// one line.
struct Plane {
  double a = 0, b = 0, c = 0;
  bool fit(const double *x, const double *y, const double *z) {
    const double d = (y[2] - y[0]) * (x[1] - x[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (d == 0) return false;
    a = ((y[2] - y[0]) * (z[1] - z[0]) - (y[1] - y[0]) * (z[2] - z[0])) / d;
    b = ((x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0])) / d;
    c = z[0] - a * x[0] - b * y[0];
    return true;
  }
};

template <class T> double re(const T &v) { return static_cast<double>(v); }
template <class T> double re(const std::complex<T> &v) { return static_cast<double>(v.real()); }
template <class T> double im(const T &) { return 0; }
template <class T> double im(const std::complex<T> &v) { return static_cast<double>(v.imag()); }
template <class T> constexpr bool kComplex = false;
template <class T> constexpr bool kComplex<std::complex<T>> = true;

// The linear fill of one triangle: along a row the first value is
// a x + (b y + c) and each next column adds a gsx (a XOUT[j] + (b y + c) with
// explicit coordinates); a second plane carries the imaginary parts.
template <class T> void linear_triangle(const Grid &g, T *out, const double *px, const double *py, const T *zv) {
  const double zr[3] = {re(zv[0]), re(zv[1]), re(zv[2])};
  Plane pr, pi;
  if (!pr.fit(px, py, zr)) return;
  if constexpr (kComplex<T>) {
    const double zi[3] = {im(zv[0]), im(zv[1]), im(zv[2])};
    pi.fit(px, py, zi);
  }
  grid::scan_triangle(g, px, py, [&](JIX_MEMINT i, JIX_MEMINT first, JIX_MEMINT last, double y) {
    T *row = out + i * g.stride;
    const double br = pr.b * y + pr.c, bi = pi.b * y + pi.c;
    if (g.xout) {
      for (JIX_MEMINT j = first; j <= last; ++j) grid::store(row[j], pr.a * g.xout[j] + br, pi.a * g.xout[j] + bi);
      return;
    }
    const double x = g.col_x(first), sr = pr.a * g.gsx, si = pi.a * g.gsx;
    double vr = pr.a * x + br, vi = pi.a * x + bi;
    for (JIX_MEMINT j = first; j <= last; ++j) {
      grid::store(row[j], vr, vi);
      vr += sr;
      vi += si;
    }
  });
}

// What the planar fill needs besides the grid.
struct Planar {
  const double *x, *y;
  JIX_VPTR z;        // in the result type
  const double *zr;  // its real parts
  JIX_MEMINT n;
  const int32_t *tri;
  JIX_MEMINT ntri;
  ValueTests tests;
  bool quintic;
  const int32_t *boundary;  // EXTRAPOLATE, or null
  JIX_MEMINT n_boundary;
  bool missing_given;
  double missing;
  const double *map;  // MAP's [a0, a1, b0, b1], or null
};

// The triangles of the map path: each visible piece of a clipped triangle,
// its points mapped to (a1 u + a0, b1 v + b0), fanned into triangles and
// filled linearly. The clip engine's callback carries no context, so the
// call in progress is the module's.
struct MapFill {
  const Grid *g;
  double *out;
  const double *map;
};
MapFill g_map_fill{};

template <class T> void linear_triangle(const Grid &g, T *out, const double *px, const double *py, const T *zv);

void map_piece(double *u, double *v, double *aux, int n) {
  const MapFill &m = g_map_fill;
  if (n < 3 || !aux) return;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  double mx = 0, my = 0;
  for (int k = 0; k < n; ++k) {
    x[k] = m.map[1] * u[k] + m.map[0];
    y[k] = m.map[3] * v[k] + m.map[2];
    mx += x[k] / n;
    my += y[k] / n;
  }
  const auto fill = [&](int i, int j, int k) {
    const double px[3] = {x[i], x[j], x[k]}, py[3] = {y[i], y[j], y[k]};
    const double zv[3] = {aux[i], aux[j], aux[k]};
    linear_triangle(*m.g, m.out, px, py, zv);
  };
  if (n == 3) {
    fill(0, 1, 2);
  } else if (n == 4) {
    fill(0, 1, 2);
    fill(0, 2, 3);
  } else {
    int a = 0;
    double far = -1;
    for (int k = 0; k < n; ++k) {
      const double d = (x[k] - mx) * (x[k] - mx) + (y[k] - my) * (y[k] - my);
      if (d > far) far = d, a = k;
    }
    for (int t = 0; t < n - 2; ++t) fill(a, (a + t + 1) % n, (a + t + 2) % n);
  }
}

template <class T> void planar_fill(const Grid &g, T *out, const Planar &p, Temps &t) {
  const grid::Nodes nodes{p.x, p.y, p.zr, p.n, p.tests};
  grid::Derivatives d{};
  if constexpr (!kComplex<T>) {
    if (p.quintic) d = grid::estimate_derivatives(nodes, p.tri, p.ntri, t);
  }
  if (p.missing_given) {
    // Single-precision MISSING for every type but DOUBLE.
    const double m = std::is_same_v<T, double> ? p.missing : static_cast<double>(static_cast<float>(p.missing));
    for (JIX_MEMINT i = 0; i < g.ny; ++i) std::fill_n(out + i * g.stride, g.nx, T(m));
  }
  if constexpr (!kComplex<T>) {
    if (p.quintic && !p.map) {
      grid::quintic_fill(g, out, nodes, d, p.tri, p.ntri);
      if (p.boundary) grid::extrapolate(g, out, nodes, d, p.boundary, p.n_boundary);
      return;
    }
  }
  const T *z = data<T>(p.z);
  for (JIX_MEMINT k = 0; k < p.ntri; ++k) {
    // An interrupt stops the triangles, the rest left undefined.
    if (k % 1024 == 0 && interrupt_pending()) break;
    const int32_t *v = p.tri + 3 * k;
    if (!p.tests.passes(p.zr[v[0]]) || !p.tests.passes(p.zr[v[1]]) || !p.tests.passes(p.zr[v[2]])) continue;
    const double px[3] = {p.x[v[0]], p.x[v[1]], p.x[v[2]]}, py[3] = {p.y[v[0]], p.y[v[1]], p.y[v[2]]};
    const T zv[3] = {z[v[0]], z[v[1]], z[v[2]]};
    if constexpr (std::is_same_v<T, double>) {
      if (p.map) {
        g_map_fill = MapFill{&g, out, p.map};
        JIX_MapClipPolygonToCallback(px, py, zv, 3, map_piece, &map_sysv_record());
        continue;
      }
    }
    linear_triangle(g, out, px, py, zv);
  }
}

// Runs f with a null pointer of the result's element type.
template <class F> void by_type(int type, F &&f) {
  switch (type) {
    case JIX_TYP_FLOAT: f(static_cast<float *>(nullptr)); break;
    case JIX_TYP_DOUBLE: f(static_cast<double *>(nullptr)); break;
    case JIX_TYP_COMPLEX: f(static_cast<std::complex<float> *>(nullptr)); break;
    default: f(static_cast<std::complex<double> *>(nullptr));
  }
}

// Checks that every entry of the LONG list lies in 0..n-1.
void check_indices(const int32_t *v, JIX_MEMINT count, JIX_MEMINT n, const char *what) {
  for (JIX_MEMINT k = 0; k < count; ++k)
    if (v[k] < 0 || v[k] >= n) JIX_Message(JIX_M_ILLGL_SUBS, MSG_LONGJMP, what);
}

// The grid size along one axis for the range and spacing.
JIX_MEMINT size_for(double range, double gs) {
  const double r = std::min(range / gs, 0x1p40), t = std::trunc(r);
  return static_cast<JIX_MEMINT>(t) + (t + 1e-5 > r ? 1 : 2);
}

// XGRID or YGRID: the n coordinates of the columns or rows.
JIX_VPTR coordinates(JIX_MEMINT n, bool as_double, const Grid &g, bool columns, Temps &t) {
  JIX_VPTR v = nullptr;
  void *d = JIX_MakeTempVector(as_double ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT, n, JIX_ARR_FILL_NONE, &v);
  t.own(v);
  for (JIX_MEMINT k = 0; k < n; ++k) {
    const double c = columns ? g.col_x(k) : g.row_y(k);
    if (as_double)
      static_cast<double *>(d)[k] = c;
    else
      static_cast<float *>(d)[k] = static_cast<float>(c);
  }
  return v;
}

struct BusyScope {
  BusyScope() {
    if (g_busy) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "TRIGRID called while TRIGRID is running");
    g_busy = true;
  }
  ~BusyScope() { g_busy = false; }
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;
};

JIX_VPTR trigrid(int argc, JIX_VPTR argv[], char *argk) {
  BusyScope busy;
  KwScope<GridKw> k;
  std::vector<JIX_VPTR> plain(static_cast<size_t>(std::max(argc, 1)));
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kGridKw, plain.data(), 1, &k.kw);
  GridKw &kw = k.kw;
  const bool sphere = kw.sphere != nullptr;
  if (n_plain < 3) fail(JIX_M_WRGNUMARGS);

  // 1. INPUT: a two-dimensional floating or complex array, written in place.
  JIX_VPTR input = kw.input;
  if (input) {
    if (!is_grid_type(input->type)) fail(JIX_M_ARRAY_BADTYPE);
    if (!(input->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(input, MSG_LONGJMP);
    if (input->value.arr->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(input));
    if (input->flags & JIX_VAR_READONLY) JIX_MessageVE_NOEXPR(input, MSG_LONGJMP);
  }
  // 2. Positional arguments.
  for (int i = 0; i < n_plain; ++i) {
    if (!(plain[i]->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(plain[i], MSG_LONGJMP);
    if (count(plain[i]) > INT32_MAX) JIX_MessageVE_NOMEMINT64(plain[i], MSG_LONGJMP);
  }
  // 3. The result type.
  int type;
  if (input) {
    type = input->type;
  } else if (sphere || kw.n_map > 0) {
    type = JIX_TYP_DOUBLE;
  } else if (plain[0]->type == JIX_TYP_DOUBLE || plain[1]->type == JIX_TYP_DOUBLE) {
    type = is_complex(plain[2]->type) ? JIX_TYP_DCOMPLEX : JIX_TYP_DOUBLE;
  } else {
    type = is_grid_type(plain[2]->type) ? plain[2]->type : JIX_TYP_FLOAT;
  }
  // 4. Conversions: a copy of an argument that is also INPUT, which the
  // gridding writes.
  Temps t;
  auto converted = [&](JIX_VPTR v, int to) {
    return v == input ? nrdrv::working_copy(v, to, false, t) : nrdrv::converted(v, to, t);
  };
  JIX_VPTR gs_var = sphere ? plain[1] : n_plain > 4 ? plain[4] : nullptr;
  JIX_VPTR limits_var = sphere ? plain[2] : n_plain > 5 ? plain[5] : nullptr;
  const double *gs = nullptr, *limits = nullptr;
  if (gs_var) {
    if (count(gs_var) < 2) too_few(gs_var);
    gs = data<double>(converted(gs_var, JIX_TYP_DOUBLE));
  }
  if (limits_var) {
    if (count(limits_var) < 4) too_few(limits_var);
    limits = data<double>(converted(limits_var, JIX_TYP_DOUBLE));
  }
  // 5. The smooth fill.
  const bool qh = kw.n_qhpars > 0;
  const double *q = kw.qhpars;  // elements not given read as 0
  const bool quintic = kw.quintic || kw.extrapolate_given || (qh && q[7] != 0);
  if (quintic && is_complex(type)) fail(JIX_M_GRID_NOCMPSMOOTH);

  // 6. Nodes and triangles.
  Sphere sp;
  const double *f = nullptr;
  Planar p{};
  ValueTests tests{kw.min_given != 0, kw.max_given != 0, kw.min_value, kw.max_value};
  if (sphere) {
    JIX_VPTR fv = converted(plain[0], JIX_TYP_DOUBLE);
    sp = sphere_nodes(kw.sphere, fv, t);
    f = data<double>(fv);
  } else {
    JIX_VPTR xv = converted(plain[0], JIX_TYP_DOUBLE), yv = converted(plain[1], JIX_TYP_DOUBLE);
    p.z = converted(plain[2], type);
    p.n = count(xv);
    if (count(yv) != p.n || count(p.z) != p.n) fail(JIX_M_CNTSRF_INCOMPAT);
    p.x = data<double>(xv);
    p.y = data<double>(yv);
    if (kw.rectangular) {
      const JIX_ARRAY *a = plain[0]->value.arr;
      if (a->n_dim != 2) JIX_Message(JIX_M_ARRAY_MUSTBEND, MSG_LONGJMP, 2, JIX_VarName(plain[0]));
      int32_t *tri = nullptr;
      p.ntri = grid::rectangular_triangles(a->dim[0], a->dim[1], kw.wrap != 0, &tri, t);
      p.tri = tri;
    } else {
      if (n_plain < 4) fail(JIX_M_WRGNUMARGS);
      JIX_VPTR tv = converted(plain[3], JIX_TYP_LONG);
      if (count(tv) < 3 || count(tv) % 3 != 0) fail(JIX_M_GRID_BADTRIDIM);
      p.tri = data<int32_t>(tv);
      p.ntri = count(tv) / 3;
    }
    double *zr = scratch<double>(p.n, t);
    real_parts(p.z, zr);
    p.zr = zr;
    p.tests = tests;
    JIX_MEMINT kept = 0;
    for (JIX_MEMINT i = 0; i < p.n; ++i) kept += tests.passes(zr[i]);
    if (kept == 0) fail(JIX_M_POLYFILL_BADN);
  }

  // 7. QHPARS: MISSING, NX and NY.
  if (qh) {
    kw.missing = q[8];
    kw.missing_given = q[8] != 0 || std::isnan(q[8]);
    if (!input) {
      // Truncated, held to the LONG range, NaN as 0.
      auto whole = [](double v) {
        return std::isnan(v) ? 0 : static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
      };
      kw.nx = whole(q[2]);
      kw.ny = whole(q[3]);
    }
  }
  Grid g;
  JIX_MEMINT nx = kw.nx, ny = kw.ny;
  bool nx_given = nx != 0, ny_given = ny != 0;
  if (input) {
    nx = input->value.arr->dim[0];
    ny = input->value.arr->dim[1];
    nx_given = ny_given = true;
  }

  // 8. Bounds.
  const bool explicit_xy = kw.xout || kw.yout;
  if (explicit_xy) {
    if (sphere) JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "SPHERE and XOUT/YOUT");
    if (!kw.xout || !kw.yout) fail(JIX_M_WRGNUMARGS);
    auto axis = [&](JIX_VPTR v, double &lo, double &hi, JIX_MEMINT &n) {
      if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
      JIX_VPTR c = converted(v, JIX_TYP_DOUBLE);
      const JIX_MEMINT m = count(c);
      if (m < 2) too_few(v);
      const double *d = data<double>(c);
      lo = std::min(d[0], d[m - 1]);
      hi = std::max(d[0], d[m - 1]);
      n = n > 0 && n < m ? n : m;
      return d;
    };
    g.xout = axis(kw.xout, g.x0, g.x1, nx);
    g.yout = axis(kw.yout, g.y0, g.y1, ny);
  } else if (limits) {
    g.x0 = limits[0];
    g.y0 = limits[1];
    g.x1 = limits[2];
    g.y1 = limits[3];
    if (g.x0 >= g.x1 || g.y0 >= g.y1) fail(JIX_M_GRID_COORDBNDS);
  } else {
    g.x0 = g.y0 = HUGE_VAL;
    g.x1 = g.y1 = -HUGE_VAL;
    for (JIX_MEMINT i = 0; i < p.n; ++i) {
      if (!tests.passes(p.zr[i])) continue;
      g.x0 = std::min(g.x0, p.x[i]);
      g.x1 = std::max(g.x1, p.x[i]);
      g.y0 = std::min(g.y0, p.y[i]);
      g.y1 = std::max(g.y1, p.y[i]);
    }
    if (qh && q[4] != 0) {
      g.x0 = q[5];
      g.y0 = q[6];
    }
  }
  // (Bounds that are not finite are refused alike.)
  if (!(g.x1 - g.x0 > 0) || !(g.y1 - g.y0 > 0) || !std::isfinite(g.x1 - g.x0) || !std::isfinite(g.y1 - g.y0))
    JIX_Message(JIX_M_BADARGVAL, MSG_LONGJMP, qh ? "START" : "Bounds");

  // 9. Spacing.
  if (!explicit_xy) {
    g.gsx = qh ? q[0] : gs ? gs[0] : 0;
    g.gsy = qh ? q[1] : gs ? gs[1] : 0;
    // Negative, NaN and infinite spacings, from QHPARS too.
    if (!(g.gsx >= 0) || !(g.gsy >= 0) || std::isinf(g.gsx) || std::isinf(g.gsy)) fail(JIX_M_GRID_SPMUSTBEPOS);
    auto spacing = [](double range, bool given, JIX_MEMINT n) {
      if (!given) return range / 50;
      return n == 1 ? range : range / static_cast<double>(n - 1);
    };
    if (g.gsx == 0) g.gsx = spacing(g.x1 - g.x0, nx_given, nx);
    if (g.gsy == 0) g.gsy = spacing(g.y1 - g.y0, ny_given, ny);
    // 10. Grid size and the upper bounds the scan conversion uses.
    if (!input) {
      if (!nx_given) nx = size_for(g.x1 - g.x0, g.gsx);
      if (!ny_given) ny = size_for(g.y1 - g.y0, g.gsy);
      const double e = limits ? 0 : 5e-6 * std::max(g.x1 - g.x0, g.y1 - g.y0);
      g.x1 = g.x0 + static_cast<double>(nx - 1) * g.gsx + e;
      g.y1 = g.y0 + static_cast<double>(ny - 1) * g.gsy + e;
    }
  }
  g.tx = g.gsx * 1e-5;
  g.ty = g.gsy * 1e-5;
  g.nx = nx;
  g.ny = ny;

  // 11. The map path grids in double precision only.
  if (kw.n_map > 0 && type != JIX_TYP_DOUBLE) fail(JIX_M_ARRAY_BADTYPE);
  if (kw.n_map > 0) p.map = kw.map;

  // Every index is checked before anything is written.
  if (!sphere && !kw.rectangular) check_indices(p.tri, 3 * p.ntri, p.n, "Triangles argument");
  if (kw.extrapolate_given && !sphere) {
    JIX_VPTR b = kw.extrapolate;
    if (!(b->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(b, MSG_LONGJMP);
    JIX_VPTR bl = converted(b, JIX_TYP_LONG);
    p.boundary = data<int32_t>(bl);
    p.n_boundary = count(bl);
    check_indices(p.boundary, p.n_boundary, p.n, "EXTRAPOLATE");
  }

  // The result.
  JIX_VPTR result = input;
  if (!input) result = nrdrv::make_array(type, {nx, ny}, t);
  g.stride = result->value.arr->dim[0];
  g.nx = std::min(g.nx, g.stride);
  g.ny = std::min(g.ny, result->value.arr->n_dim > 1 ? result->value.arr->dim[1] : 1);

  const Grid given = g;  // in the units of the arguments, for XGRID and YGRID
  if (sphere) {
    // 13. On the sphere, in radians.
    if (kw.degrees) {
      constexpr double r = 3.141592653589793 / 180;
      g.x0 *= r;
      g.y0 *= r;
      g.x1 *= r;
      g.y1 *= r;
      g.gsx *= r;
      g.gsy *= r;
    }
    by_type(type, [&](auto *tag) {
      using T = std::remove_pointer_t<decltype(tag)>;
      sphere_fill(g, data<T>(result), sp, f, t);
    });
  } else {
    // 14. In the plane.
    p.quintic = quintic;
    p.missing_given = kw.missing_given != 0;
    p.missing = kw.missing;
    by_type(type, [&](auto *tag) {
      using T = std::remove_pointer_t<decltype(tag)>;
      planar_fill(g, data<T>(result), p, t);
    });
  }
  // 12. XGRID and YGRID, both made before either is stored, and stored last:
  // each may be a variable the gridding reads.
  const bool coords_double = type == JIX_TYP_DOUBLE || type == JIX_TYP_DCOMPLEX;
  JIX_VPTR xg = kw.xgrid ? coordinates(given.nx, coords_double, given, true, t) : nullptr;
  JIX_VPTR yg = kw.ygrid ? coordinates(given.ny, coords_double, given, false, t) : nullptr;
  if (xg) nrdrv::give(xg, kw.xgrid, t);
  if (yg) nrdrv::give(yg, kw.ygrid, t);
  return input ? input : t.release(result);
}

}  // namespace

namespace grid {
bool call_running() { return g_busy; }
void set_call_running(bool running) { g_busy = running; }
}  // namespace grid

}  // namespace jix

JIX_VPTR JIX_grid(int argc, JIX_VPTR argv[], char *argk) { return jix::trigrid(argc, argv, argk); }
