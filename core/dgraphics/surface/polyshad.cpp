// Light-source shading: the shading parameters and SET_SHADING, the shade
// scale, polygon normals, the flat and Gouraud shades of a mesh, and
// POLYSHADE, which draws a mesh into an image through the scan-line renderer
// (polyshad_render.cpp) or hands its polygons to a device with a depth
// buffer.
#include "dgraphics/surface/polyshad.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

extern "C" {

const JIX_SHADING JIX_ShadingDefaults = {JIX_SHADE_MODE_GOURAUD, 1,      0, {0, 0}, 0, 0, 0.0f, {0.0f, 0.0f, 1.0f},
                                         {0.0f, 0.0f, 1.0f},     nullptr};

// The mode stays UNSET until SET_SHADING succeeds; JIX_ShadeParamsCurrent then stops using the
// defaults.
JIX_SHADING JIX_ShadingSettings = {JIX_SHADE_MODE_UNSET, 1,      0, {0, 0}, 0, 0, 0.0f, {0.0f, 0.0f, 1.0f},
                                   {0.0f, 0.0f, 1.0f},   nullptr};

}  // extern "C"

namespace jix {
namespace {

using nrdrv::Temps;

// The working copy that the scale, normal and shade routines read. JIX_ShadeParamsCurrent
// refreshes it, so what a POLYSHADE call changes here does not reach the user's settings. Its
// shades pointer is borrowed, not owned.
JIX_SHADING g_current = JIX_ShadingDefaults;

// Shades handed to a depth device as colours: a grey of the shade.
constexpr JIX_LONG kGrey = 65793;

// Clamping comes first, so the -1 of an undrawn polygon becomes 0. A shade of 200 gives 200 *
// 65793 = 13158600, which is 200 in each of the three low bytes.
JIX_LONG grey(JIX_LONG shade) { return std::clamp<JIX_LONG>(shade, 0, 255) * kGrey; }

// A vector of squared length neither 0 nor 1 divided by its length; false
// when its length is 0.
bool normalise(float v[3]) {
  // Squares are summed in double, so small float components do not vanish: {0, 3, 4} has q = 25
  // and becomes {0, 0.6, 0.8}. A zero vector is left unchanged.
  const double q = double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2];
  if (q == 0) return false;
  if (q != 1) {
    const double len = std::sqrt(q);
    for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(v[k] / len);
  }
  return true;
}

// The normalisation of polygon and vertex normals: the squared length in
// float. False when it is 0.
bool normalise_float(float v[3]) {
  // Unlike in normalise, the squares are formed in float, so a vector with components near 1e-30
  // can underflow to 0 and count as having no length.
  const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (q != 1 && q != 0) {
    const double len = std::sqrt(static_cast<double>(q));
    for (int k = 0; k < 3; ++k) v[k] = static_cast<float>(v[k] / len);
  }
  return q != 0;
}

// min(top, trunc(lit) + base), lit held to the int32 range (NaN as 0) and
// the sum formed without overflow.
JIX_LONG lit_shade(double lit, const JIX_SHADING &s) {
  // The comparison of lit with itself fails only for NaN. Clamping keeps the cast to an integer
  // defined.
  const double held = lit == lit ? std::clamp(lit, -2147483648.0, 2147483647.0) : 0.0;
  // With top 254 and base 50, lit 100.9 gives 150 and lit 230.7 gives 280, cut to 254. Only the
  // upper end is limited here.
  return static_cast<JIX_LONG>(std::min<JIX_LONG64>(s.top, static_cast<JIX_LONG64>(held) + s.base));
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// ---- SET_SHADING ----------------------------------------------------------------------

struct SetShadingKeywords {
  JIX_LONG gouraud;
  float light[3];
  // The number of LIGHT elements received; pro_set_shading restores the default direction when it
  // is 0.
  JIX_MEMINT n_light;
  JIX_LONG reject;
  JIX_LONG values[2];
  JIX_MEMINT n_values;
};
SetShadingKeywords g_set{};

// LIGHT accepts one to three elements, VALUES exactly two. Both descriptors point into g_set,
// which must therefore stay static.
const JIX_KW_ARR_DESC kLightDesc = {g_set.light, 1, 3, &g_set.n_light};
const JIX_KW_ARR_DESC kValuesDesc = {g_set.values, 2, 2, &g_set.n_values};

const JIX_KW_ITEM kSetShadingKeywords[] = {
    {"GOURAUD", JIX_TYP_LONG, 1, 0, nullptr, &g_set.gouraud},
    {"LIGHT", JIX_TYP_FLOAT, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kLightDesc)},
    {"REJECT", JIX_TYP_LONG, 1, 0, nullptr, &g_set.reject},
    {"VALUES", JIX_TYP_LONG, 1, JIX_KW_ARRAY, nullptr, const_cast<JIX_KW_ARR_DESC *>(&kValuesDesc)},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

// ---- POLYSHADE ------------------------------------------------------------------------

struct PolyshadeKeywords {
  JIX_LONG coord;  // DATA 0, DEVICE 1, NORMAL 2
  JIX_LONG mesh;
  // POLY_SHADES holds one shade per polygon and SHADES one per vertex; SHADES wins when both are
  // given.
  JIX_VPTR poly_shades;
  JIX_VPTR shades;
  JIX_LONG t3d;
  int t3d_given;
  // 0, also the value when TOP is absent, lets JIX_ShadeScaleSetup choose the top from the
  // device's colours.
  JIX_LONG top;
  // XSIZE and YSIZE have no zero flag, so fun_polyshade must store the device size here before the
  // keywords are read.
  JIX_LONG64 xsize;
  JIX_LONG64 ysize;
};
PolyshadeKeywords g_ps{};

constexpr int kExclusive = JIX_KW_ZERO | JIX_KW_VALUE;

const JIX_KW_ITEM kPolyshadeKeywords[] = {
    {"DATA", JIX_TYP_LONG, 1, kExclusive | JIX_COORD_DATA, nullptr, &g_ps.coord},
    {"DEVICE", JIX_TYP_LONG, 1, kExclusive | JIX_COORD_DEVICE, nullptr, &g_ps.coord},
    {"MESH", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_ps.mesh},
    {"NORMAL", JIX_TYP_LONG, 1, kExclusive | JIX_COORD_NORMAL, nullptr, &g_ps.coord},
    {"POLY_SHADES", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, &g_ps.poly_shades},
    {"SHADES", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, nullptr, &g_ps.shades},
    {"T3D", JIX_TYP_LONG, 1, 0, &g_ps.t3d_given, &g_ps.t3d},
    {"TOP", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_ps.top},
    {"XSIZE", JIX_TYP_LONG64, 1, 0, nullptr, &g_ps.xsize},
    {"YSIZE", JIX_TYP_LONG64, 1, 0, nullptr, &g_ps.ysize},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};

[[noreturn]] void polyshade_error(const char *text) {
  JIX_Message(JIX_M_POLYSHADE_ERR, MSG_LONGJMP, text);
  std::abort();  // not reached: MSG_LONGJMP unwinds
}

// The device's visible size replaced by the image size while the vertices
// are converted, and put back however the conversion ends.
class VisibleSize {
 public:
  // The old sizes are saved in the initialiser list, before the body overwrites them. The casts
  // rely on fun_polyshade having limited both sizes to 0x7fffffff.
  VisibleSize(JIX_DEVICE &dev, JIX_LONG64 x, JIX_LONG64 y) : dev_(dev), x_(dev.x_vsize), y_(dev.y_vsize) {
    dev.x_vsize = static_cast<JIX_LONG>(x);
    dev.y_vsize = static_cast<JIX_LONG>(y);
  }
  // A copy would restore the sizes a second time when it is destroyed.
  VisibleSize(const VisibleSize &) = delete;
  VisibleSize &operator=(const VisibleSize &) = delete;
  ~VisibleSize() {
    dev_.x_vsize = x_;
    dev_.y_vsize = y_;
  }

 private:
  JIX_DEVICE &dev_;
  JIX_LONG x_, y_;
};

// The vertex arguments in device coordinates, three floats a vertex, no y a
// whole number.
std::vector<float> device_vertices(const std::vector<JIX_VPTR> &args, JIX_GR_ATTR &attr, Temps &temps) {
  const double *coord[3];
  JIX_MEMINT n = 0;
  JIX_MEMINT stride = 1;
  // Two arguments are a (3,n) array and the polygon list; otherwise X, Y and Z come separately
  // before the list.
  if (args.size() == 2) {
    const JIX_ARRAY *a = args[0]->value.arr;
    if (a->n_dim < 2 || a->dim[0] != 3) polyshade_error("Vertex array must be (3,n)");
    const double *d = nrdrv::data<double>(nrdrv::converted(args[0], JIX_TYP_DOUBLE, temps));
    n = a->n_elts / 3;
    // The (3,n) array is read in place: coord[c] starts at component c and steps by 3, while
    // separate arrays step by 1.
    stride = 3;
    for (int c = 0; c < 3; ++c) coord[c] = d + c;
  } else {
    n = args[0]->value.arr->n_elts;
    for (int c = 0; c < 3; ++c) {
      if (args[static_cast<size_t>(c)]->value.arr->n_elts != n)
        polyshade_error("X,Y and Z arrays must have have same number of points");
      coord[c] = nrdrv::data<double>(nrdrv::converted(args[static_cast<size_t>(c)], JIX_TYP_DOUBLE, temps));
    }
  }
  std::vector<float> v(static_cast<size_t>(3 * n));
  // Must stay alive through the loop, because the conversion is meant to see the image size as the
  // visible size.
  VisibleSize size(gr_device_view(), g_ps.xsize, g_ps.ysize);
  // The coordinate keywords share one variable, so DEVICE with NORMAL gives 3, which is no single
  // system; testing the NORMAL bit settles it.
  const int from = (g_ps.coord & JIX_COORD_NORMAL) ? JIX_COORD_NORMAL : static_cast<int>(g_ps.coord);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    JIX_GR_POINT p{};
    p.d = {coord[0][i * stride], coord[1][i * stride], coord[2][i * stride], 1.0};
    JIX_GrConvertCoord(&p, from, &p, JIX_COORD_DEVICE, 1, &attr);
    float *out = &v[static_cast<size_t>(3 * i)];
    out[0] = static_cast<float>(p.d.x);
    out[1] = static_cast<float>(p.d.y);
    out[2] = static_cast<float>(p.d.z);
    // A y of 12.0 moves to 12.01, which keeps vertices off whole scan lines.
    if (out[1] == std::trunc(out[1])) out[1] += 0.01f;
  }
  return v;
}

// Checks the connectivity list group by group; the polygon count and the
// largest group into the outputs.
void check_list(const JIX_LONG *list, JIX_MEMINT n_list, JIX_MEMINT n_vertices, JIX_LONG &n_polygons,
                JIX_LONG &largest) {
  // Later loops walk the list without checks of their own, so this has to run first. The list
  // 3,0,1,2,4,0,1,2,3 has groups at 0 and 4, giving 2 polygons and a largest group of 4.
  n_polygons = 0;
  largest = 0;
  for (JIX_MEMINT k = 0; k < n_list;) {
    const JIX_LONG n = list[k];
    // The second test stops a group that would run past the end of the list before its indices are
    // read.
    if (n < 3 || n > n_list - k - 1) polyshade_error("Illegal number of vertices in polygon list");
    for (JIX_LONG j = 1; j <= n; ++j)
      if (list[k + j] < 0 || list[k + j] >= n_vertices) polyshade_error("Vertex index out of range");
    largest = std::max(largest, n);
    n_polygons++;
    k += n + 1;
  }
}

// SHADES or POLY_SHADES, when given: the mode and the LONG shade array.
void given_shades(JIX_MEMINT n_vertices, JIX_LONG n_polygons, Temps &temps) {
  JIX_VPTR v = g_ps.shades ? g_ps.shades : g_ps.poly_shades;
  if (!v) return;
  // Overrides the mode from SET_SHADING in the working copy only.
  g_current.mode = g_ps.shades ? JIX_SHADE_MODE_VERTEX : JIX_SHADE_MODE_POLY;
  const JIX_MEMINT need = g_ps.shades ? n_vertices : n_polygons;
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  // Extra elements are allowed; a short array is refused because shades are later indexed without
  // a check.
  if (v->value.arr->n_elts < need) JIX_Message(JIX_M_SHADE_BADSHADES, MSG_LONGJMP);
  // The pointer may refer to a conversion held by temps, so temps has to outlive the drawing.
  g_current.shades = nrdrv::data<JIX_LONG>(nrdrv::converted(v, JIX_TYP_LONG, temps));
}

// Hands the polygons to the depth device's polyfill slot, one grey per
// vertex (Gouraud, vertex shades) or per polygon. A polygon with a vertex
// that has no integer position is left out.
void fill_depth_device(const std::vector<float> &v, const JIX_LONG *list, JIX_MEMINT n_list, JIX_LONG n_polygons,
                       JIX_LONG largest, JIX_GR_ATTR &attr) {
  JIX_DEVICE &dev = gr_device_view();
  if (!dev.polyfill) JIX_Message(JIX_M_NOROUTINE, MSG_LONGJMP);
  JIX_SHADING &s = g_current;
  std::vector<UCHAR> visible;
  // Flat and Gouraud modes need their shades computed. Shades given by the caller need the pass
  // only for rejection; without it visible stays empty and no polygon counts as hidden.
  if (s.mode == JIX_SHADE_MODE_FLAT || s.mode == JIX_SHADE_MODE_GOURAUD || s.reject) {
    visible.resize(static_cast<size_t>(n_polygons));
    JIX_ShadeComputeShades(v.data(), static_cast<JIX_LONG>(v.size() / 3), list, n_polygons, visible.data());
  }
  const bool per_vertex = s.mode == JIX_SHADE_MODE_GOURAUD || s.mode == JIX_SHADE_MODE_VERTEX;
  JIX_GR_POLY_ATTR poly{};
  poly.style = per_vertex ? JIX_GR_FILL_VERTEX_COLORS : JIX_GR_FILL_SOLID;
  // The record refers to the caller's attributes, so the attr.color set for each polygon below
  // reaches the device through it.
  poly.attr = &attr;
  // The buffers fit the largest group from check_list and are reused for each polygon.
  const auto size = static_cast<size_t>(largest);
  std::vector<int> x(size), y(size);
  std::vector<float> z(size);
  std::vector<JIX_LONG> colors(size);
  constexpr double kIntLimit = 2147483520.0;
  JIX_LONG p = 0;
  // The polygon number advances in the loop header, so it stays in step with the list even when a
  // polygon is skipped.
  for (JIX_MEMINT k = 0; k < n_list; k += list[k] + 1, ++p) {
    if (!visible.empty() && !visible[static_cast<size_t>(p)]) continue;
    const JIX_LONG n = list[k];
    bool placed = true;
    for (JIX_LONG j = 0; j < n; ++j) {
      const JIX_LONG vi = list[k + 1 + j];
      const float *pt = &v[static_cast<size_t>(3 * vi)];
      // Written as a negated comparison so that NaN fails it too; the limit keeps the casts to int
      // defined.
      if (!(std::fabs(pt[0]) < kIntLimit && std::fabs(pt[1]) < kIntLimit)) placed = false;
      if (!placed) break;
      x[static_cast<size_t>(j)] = static_cast<int>(pt[0]);
      y[static_cast<size_t>(j)] = static_cast<int>(pt[1]);
      z[static_cast<size_t>(j)] = pt[2];
      if (per_vertex) colors[static_cast<size_t>(j)] = grey(s.shades[vi]);
    }
    if (!placed) continue;
    if (per_vertex)
      poly.colors = colors.data();
    else
      attr.color = grey(s.shades[p]);
    poly.z = z.data();
    poly.z_double = 0;
    dev.polyfill(x.data(), y.data(), static_cast<int>(n), &poly);
  }
}

}  // namespace

// Hands out the working record itself, so a caller's changes take effect in the routines here.
JIX_SHADING &shade_current() { return g_current; }

void pro_set_shading(int argc, JIX_VPTR argv[], char *argk) {
  // Seeding comes from the defaults, not from the present settings, so a call resets whatever it
  // does not name: SET_SHADING with only REJECT also restores the default light.
  g_set.gouraud = JIX_ShadingDefaults.mode;
  g_set.reject = JIX_ShadingDefaults.reject;
  std::copy_n(JIX_ShadingDefaults.light, 3, g_set.light);
  std::copy_n(JIX_ShadingDefaults.values, 2, g_set.values);
  KwFreeScope scope;
  JIX_KWProcessByAddr(argc, argv, argk, kSetShadingKeywords, nullptr, 1, &scope.kw_free);
  // Only Gouraud and flat shading are chosen here: the given-shade modes
  // need their shade arrays, which only POLYSHADE has.
  if (g_set.gouraud != JIX_SHADE_MODE_FLAT && g_set.gouraud != JIX_SHADE_MODE_GOURAUD)
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, "GOURAUD");
  if (g_set.n_light == 0) std::copy_n(JIX_ShadingDefaults.light, 3, g_set.light);
  // The new settings are built in a local record, so an error leaves JIX_ShadingSettings
  // untouched.
  JIX_SHADING s = JIX_ShadingDefaults;
  s.mode = static_cast<int32_t>(g_set.gouraud);
  s.reject = static_cast<int32_t>(g_set.reject);
  s.values[0] = static_cast<int32_t>(g_set.values[0]);
  s.values[1] = static_cast<int32_t>(g_set.values[1]);
  std::copy_n(g_set.light, 3, s.light);
  // A zero vector is refused and the settings stay as they were.
  const bool light = normalise(s.light);
  const bool sight = normalise(s.sight);
  if (!light || !sight) polyshade_error("0 length Light or Sight vector");
  JIX_ShadingSettings = s;
}

// The working parameters are refreshed first, then the keywords are read, the vertices converted
// and the list checked, and only then are shades set up and polygons drawn. On a depth device the
// drawing goes to the device and the result is just a scalar 0.
JIX_VPTR fun_polyshade(int argc, JIX_VPTR argv[], char *argk) {
  JIX_ShadeParamsCurrent();
  JIX_GrArmLeaveGraphics();
  JIX_GrEnsureWindow(1);
  JIX_DEVICE &dev = gr_device_view();
  const bool depth = (dev.flags & JIX_D_DEPTH) != 0;
  JIX_GR_ATTR attr{};
  JIX_GrAttrFromPlotCom(&attr, JIX_PlotComAddr());
  g_ps.xsize = dev.x_size;
  g_ps.ysize = dev.y_size;
  KwFreeScope scope;
  std::vector<JIX_VPTR> args(static_cast<size_t>(argc > 0 ? argc : 1));
  args.resize(static_cast<size_t>(
      JIX_KWProcessByAddr(argc, argv, argk, kPolyshadeKeywords, args.data(), 1, &scope.kw_free)));
  // T3D=0 drops the transform taken from !P; without the keyword it stays in force.
  if (g_ps.t3d_given) attr.transform = g_ps.t3d ? JIX_PlotComAddr()->t : nullptr;
  for (JIX_VPTR a : args) {
    if (!(a->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(a, MSG_LONGJMP);
    JIX_VarEnsureSimple(a);
  }
  if (args.size() != 2 && args.size() != 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  if (g_ps.xsize < 1 || g_ps.ysize < 1 || g_ps.xsize > 0x7fffffff || g_ps.ysize > 0x7fffffff)
    JIX_Message(JIX_M_KEYWORD_BADVAL, MSG_LONGJMP, g_ps.xsize < 1 || g_ps.xsize > 0x7fffffff ? "XSIZE" : "YSIZE");

  Temps temps;
  std::vector<float> v;
  {
    // The double copies go when this block ends, before the image is allocated; v holds its own
    // floats, so nothing refers to them afterwards.
    Temps conversions;
    v = device_vertices(args, attr, conversions);
  }
  const auto n_vertices = static_cast<JIX_MEMINT>(v.size() / 3);
  // The polygon list is the last argument in both call forms. It is held by the outer temps
  // because the list is read until drawing ends.
  JIX_VPTR list_var = nrdrv::converted(args.back(), JIX_TYP_LONG, temps);
  const JIX_LONG *list = nrdrv::data<JIX_LONG>(list_var);
  const JIX_MEMINT n_list = list_var->value.arr->n_elts;

  JIX_VPTR result = nullptr;
  UCHAR *image = nullptr;
  if (depth) {
    result = temps.own(JIX_GettmpByte(0));
  } else {
    JIX_MEMINT dims[2] = {g_ps.xsize, g_ps.ysize};
    // No fill is requested because the next step writes the background's low byte to each element.
    image = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(JIX_TYP_BYTE, 2, dims, JIX_ARR_FILL_NONE, &result));
    temps.own(result);
    std::fill_n(image, result->value.arr->n_elts, static_cast<UCHAR>(JIX_PlotComAddr()->background & 0xFF));
  }

  JIX_LONG n_polygons = 0, largest = 0;
  check_list(list, n_list, n_vertices, n_polygons, largest);
  given_shades(n_vertices, n_polygons, temps);
  g_current.top = static_cast<int32_t>(g_ps.top);
  // Must follow the assignment of top: a top of 0 is replaced here, and the default base and range
  // are derived from it.
  JIX_ShadeScaleSetup();
  g_current.mesh = static_cast<int32_t>(g_ps.mesh);
  // Computed shades need an array to be written into, one element per polygon for flat and per
  // vertex for Gouraud. In the other modes given_shades has already set the pointer.
  if (g_current.mode == JIX_SHADE_MODE_FLAT || g_current.mode == JIX_SHADE_MODE_GOURAUD)
    g_current.shades =
        nrdrv::scratch<JIX_LONG>(g_current.mode == JIX_SHADE_MODE_FLAT ? n_polygons : n_vertices, temps);

  if (!depth) {
    const JIX_LONG64 size[2] = {g_ps.xsize, g_ps.ysize};
    // A null return means success; otherwise the text goes into the error message.
    if (const char *failure = JIX_ShadeRender(v.data(), n_vertices, list, n_polygons, size, image))
      polyshade_error(failure);
  } else if (n_polygons > 0) {
    fill_depth_device(v, list, n_list, n_polygons, largest, attr);
  }
  // The shades may live in temps, which is released on return, so the global pointer must not
  // outlast this call.
  g_current.shades = nullptr;
  return temps.release(result);
}

}  // namespace jix

using jix::g_current;

extern "C" {

void JIX_ShadeParamsCurrent(void) {
  g_current = JIX_ShadingSettings.mode == JIX_SHADE_MODE_UNSET ? JIX_ShadingDefaults : JIX_ShadingSettings;
}

void JIX_ShadeScaleSetup(void) {
  JIX_SHADING &s = g_current;
  // A device with 256 colours gives 255, which is cut to 254; 128 colours give 127. With two
  // colours or fewer, top also becomes 254.
  if (s.top == 0) {
    const JIX_LONG top = jix::gr_device_view().n_colors - 1;
    s.top = top <= 1 || top > 254 ? 254 : static_cast<int32_t>(top);
  }
  // Equal VALUES select the default scale: top 254 gives base 50, truncated from 50.8, and range
  // 204 / 0.9, about 226.7, so full brightness is reached near a light cosine of 0.9. VALUES of 50
  // and 200 give base 50 and range 150.
  if (s.values[0] == s.values[1]) {
    s.base = static_cast<int32_t>(static_cast<double>(static_cast<float>(s.top)) * 0.2);
    s.range = static_cast<float>(static_cast<double>(s.top - s.base) / 0.9);
  } else {
    s.base = s.values[0];
    s.range = static_cast<float>(s.values[1] - s.values[0]);
  }
}

int JIX_ShadePolygonNormal(const float *vertices, const JIX_LONG *index, JIX_LONG n, int zscale, float normal[3],
                           int *degenerate) {
  const double zs = zscale ? static_cast<double>(jix::gr_device_view().x_vsize) : 1.0;
  // The leftmost vertex is a convex corner, so its two edges give the right facing even for a
  // concave polygon. Among equal x the highest index wins, since the scan runs backwards with a
  // strict comparison.
  JIX_LONG t = -1;
  float best = 1000000.0f;
  for (JIX_LONG k = n - 1; k >= 0; --k) {
    const float x = vertices[3 * index[k]];
    if (x < best) {
      best = x;
      t = k;
    }
  }
  // Reached when no x is below 1000000, NaN included. normal and *degenerate are left as they
  // were, so the caller must initialise both.
  if (t < 0) return 0;
  const auto point = [&](JIX_LONG k, double p[3]) {
    const float *v = vertices + 3 * index[k];
    p[0] = v[0];
    p[1] = v[1];
    p[2] = zs * v[2];
  };
  double p0[3], p1[3], p2[3];
  // The neighbours wrap round the ends of the group.
  point(t == 0 ? n - 1 : t - 1, p0);
  point(t, p1);
  point(t == n - 1 ? 0 : t + 1, p2);
  // The cross product of the two edges at the corner. Its z is positive for counter-clockwise
  // order with y upwards: (0,0), (1,0), (0,1) at equal z gives (0, 0, 1).
  normal[0] = static_cast<float>(p2[1] * (p0[2] - p1[2]) + p0[1] * (p1[2] - p2[2]) + p1[1] * (p2[2] - p0[2]));
  normal[1] = static_cast<float>(-(p2[0] * (p0[2] - p1[2]) + p1[0] * (p2[2] - p0[2]) + p0[0] * (p1[2] - p2[2])));
  normal[2] = static_cast<float>(p0[0] * (p1[1] - p2[1]) + p1[0] * (p2[1] - p0[1]) + p2[0] * (p0[1] - p1[1]));
  *degenerate = !jix::normalise_float(normal);
  // With REJECT a degenerate polygon is dropped as well, because its normal z is 0; without REJECT
  // it still counts as drawn.
  return !(g_current.reject && normal[2] <= 0);
}

void JIX_ShadeComputeShades(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *list, JIX_LONG n_polygons,
                            UCHAR *visible) {
  JIX_SHADING &s = g_current;
  const bool gouraud = s.mode == JIX_SHADE_MODE_GOURAUD;
  const bool flat = s.mode == JIX_SHADE_MODE_FLAT;
  struct Sum {
    float n[3];
    JIX_LONG count;
  };
  // Gathers the normals of the polygons around each vertex; allocated only for Gouraud shading.
  std::vector<Sum> sums(gouraud ? static_cast<size_t>(n_vertices) : 0, Sum{{0, 0, 0}, 0});
  // One message covers the whole mesh; MSG_RET returns, so shading goes on after it.
  bool reported = false;
  const JIX_LONG *group = list;
  for (JIX_LONG p = 0; p < n_polygons; ++p, group += group[0] + 1) {
    const JIX_LONG n = group[0];
    float normal[3] = {0, 0, 0};
    int degenerate = 0;
    const int drawn = JIX_ShadePolygonNormal(vertices, group + 1, n, 1, normal, &degenerate);
    if (degenerate && !reported) {
      char text[80];
      std::snprintf(text, sizeof text, "Polygon %d is degenerate, more may exist", static_cast<int>(p));
      JIX_Message(JIX_M_POLYSHADE_ERR, MSG_RET, text);
      reported = true;
    }
    if (visible) visible[p] = static_cast<UCHAR>(drawn != 0);
    if (!drawn) {
      // Marks a polygon that is not drawn.
      if (flat) s.shades[p] = -1;
      continue;
    }
    const float d = jix::dot(normal, s.light);
    if (flat) {
      // A polygon turned away from the light gets the base shade. With base 50 and range 150, a
      // cosine of 0.5 gives 75 + 50 = 125.
      s.shades[p] = d > 0 ? jix::lit_shade(d * s.range, s) : s.base;
    } else if (gouraud && d >= 0) {
      for (JIX_LONG j = 1; j <= n; ++j) {
        Sum &sum = sums[static_cast<size_t>(group[j])];
        for (int k = 0; k < 3; ++k) sum.n[k] += normal[k];
        sum.count++;
      }
    }
  }
  // In the given-shade modes this pass only fills visible and leaves the caller's shades alone.
  if (!gouraud) return;
  for (JIX_LONG i = 0; i < n_vertices; ++i) {
    Sum &sum = sums[static_cast<size_t>(i)];
    JIX_LONG shade = s.base;
    // A vertex with no contributing polygon keeps the base shade.
    if (sum.count > 0) {
      // The sum is not divided by the count, since normalising leaves the same direction. Normals
      // that cancel exactly give a zero vector and hence the base shade.
      jix::normalise_float(sum.n);
      const float d = jix::dot(sum.n, s.light);
      if (d > 0) {
        const double z = vertices[3 * i + 2];
        const float lit = d * s.range;
        // Light is weighted by depth: z = 1 keeps all of it, z = 0.25 half and z = 0 a third. With
        // base 50, range 150 and a cosine of 1, a vertex at z = 0.25 gets 75 + 50 = 125.
        shade = jix::lit_shade((z + 0.5) / 1.5 * lit, s);
      }
    }
    s.shades[i] = shade;
  }
}

}  // extern "C"
