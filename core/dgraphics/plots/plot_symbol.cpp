// Plotting symbols: the built-in shapes PSYM 1 to 7, the user symbol (PSYM
// 8) that USERSYM defines, and the drawing of one symbol at a point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "dgraphics/coord/coord.hpp"
#include "compiler/interp/keywords.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plots.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

// The most vertices of the user symbol.
constexpr int kUserVertices = 49;

// The user symbol: it stays until the next USERSYM replaces it.
struct UserSymbol {
  int n;  // 0: none defined
  JIX_LONG fill;
  JIX_LONG color;  // -1: the plot colour
  float thick;
  float x[kUserVertices];
  float y[kUserVertices];
};
UserSymbol g_user{};

struct Vertex {
  float u, v;
};

// The built-in symbols in symbol units (x right, y up), drawn as polylines.
constexpr Vertex kPlus[] = {{-1, 0}, {1, 0}, {0, 0}, {0, 1}, {0, -1}};
constexpr Vertex kAsterisk[] = {{-1, 0}, {1, 0},   {0, 0}, {0, 1},  {0, -1}, {0, 0},
                                {1, 1},  {-1, -1}, {0, 0}, {-1, 1}, {1, -1}};
constexpr Vertex kDot[] = {{0, 0}, {0, 0}};
constexpr Vertex kDiamond[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
constexpr Vertex kTriangle[] = {{0, 1}, {1, -1}, {-1, -1}, {0, 1}};
constexpr Vertex kSquare[] = {{0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
constexpr Vertex kCross[] = {{1, 1}, {-1, -1}, {0, 0}, {-1, 1}, {1, -1}};

// Indexed by PSYM.
constexpr std::span<const Vertex> kSymbols[] = {{}, kPlus, kAsterisk, kDot, kDiamond, kTriangle, kSquare, kCross};

// The symbol a USERSYM call is making: it replaces the user symbol only
// once its arguments have passed, so a refused call keeps the old one.
UserSymbol g_next{};

// The USERSYM keywords, read into the symbol in the making.
const JIX_KW_ITEM kUserSymKeywords[] = {{"", 0, 0, 0, nullptr, nullptr},
                                        {"COLOR", JIX_TYP_LONG, 1, 0, nullptr, &g_next.color},
                                        {"FILL", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, &g_next.fill},
                                        {"THICK", JIX_TYP_FLOAT, 1, 0, nullptr, &g_next.thick},
                                        {nullptr, 0, 0, 0, nullptr, nullptr}};

// x, y and z of a point in either precision.
void point_xyz(const JIX_GR_POINT &p, int precision, double &x, double &y, double &z) {
  if (precision == 1) {
    x = p.d.x;
    y = p.d.y;
    z = p.d.z;
  } else {
    x = p.f.x;
    y = p.f.y;
    z = p.f.z;
  }
}

// The user symbol filled solid: nothing when a vertex did not convert;
// clipped to the attribute's box, filled when 3 or more vertices remain.
void fill_symbol(const std::vector<JIX_GR_POINT> &device, const std::vector<bool> &ok, JIX_GR_ATTR &attr) {
  for (bool good : ok)
    if (!good) return;
  JIX_DEVICE &dev = gr_device_view();
  JIX_GR_POLY_ATTR poly{};
  poly.style = JIX_GR_FILL_SOLID;
  poly.attr = &attr;
  JIX_D_POLYFILL fill = dev.polyfill ? dev.polyfill : JIX_PolyfillSoftware;
  gr_fill_polygon(
      static_cast<int>(device.size()), [&device](int i, JIX_GR_POINT &p) { p = device[static_cast<size_t>(i)]; },
      JIX_COORD_IDEVICE, 1, &poly, fill, (dev.flags & JIX_D_DEPTH) != 0, false, 2);
}

}  // namespace

void pro_usersym(int argc, JIX_VPTR argv[], char *argk) {
  g_next.n = 0;
  g_next.color = -1;
  g_next.thick = 1.0f;
  int kw_free = 0;
  JIX_VPTR plain[2] = {};
  KwFree free_kw{kw_free};
  const int n_args = JIX_KWProcessByAddr(argc, argv, argk, kUserSymKeywords, plain, 1, &kw_free);
  for (int i = 0; i < n_args; ++i)
    if (!(plain[i]->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(plain[i], MSG_LONGJMP);
  nrdrv::Temps temps;
  const float *x = nullptr;
  const float *y = nullptr;
  JIX_MEMINT n = 0;
  if (n_args == 1) {
    const JIX_ARRAY *a = plain[0]->value.arr;
    if (a->n_dim != 2 || a->dim[0] != 2) JIX_Message(JIX_M_PLOT_XYARRDIM, MSG_LONGJMP);
    x = nrdrv::data<float>(nrdrv::converted(plain[0], JIX_TYP_FLOAT, temps));
    y = x + 1;
    n = a->dim[1];
  } else {
    n = plain[0]->value.arr->n_elts;
    if (plain[1]->value.arr->n_elts != n) JIX_Message(JIX_M_PLOT_SAMENUMPNTS, MSG_LONGJMP);
    x = nrdrv::data<float>(nrdrv::converted(plain[0], JIX_TYP_FLOAT, temps));
    y = nrdrv::data<float>(nrdrv::converted(plain[1], JIX_TYP_FLOAT, temps));
  }
  if (n < 2 || n > kUserVertices) JIX_Message(JIX_M_PLOT_NUMPNTS, MSG_LONGJMP);
  const int stride = n_args == 1 ? 2 : 1;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    g_next.x[i] = x[i * stride];
    g_next.y[i] = y[i * stride];
  }
  g_next.n = static_cast<int>(n);
  g_user = g_next;
}

double gr_symbol_reach(JIX_LONG psym) {
  if (psym == 0 || !gr_psym_known(psym)) return 0;
  if (psym != 8 && psym != -8) return 1;
  double reach = 0;
  for (int i = 0; i < g_user.n; ++i)
    reach = std::max({reach, std::fabs(double{g_user.x[i]}), std::fabs(double{g_user.y[i]})});
  return reach;
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_PlotSymbol(JIX_GR_POINT *point, int psym, double size, int code, int precision, JIX_GR_ATTR *attr,
                    const double *matrix) {
  JIX_GR_POINT at{};
  if (!JIX_GrConvertCoord(point, code, &at, JIX_COORD_NORMAL, precision, attr)) return;
  if (!gr_psym_known(psym)) JIX_Message(JIX_M_PLOT_PSYMBAD, MSG_LONGJMP);
  const int which = psym < 0 ? -psym : psym;
  if (which == 0) return;
  JIX_GR_ATTR sym = *attr;
  sym.linestyle = 0;
  std::vector<Vertex> user;
  std::span<const Vertex> shape;
  if (which == 8) {
    if (g_user.n == 0) JIX_Message(JIX_M_PLOT_NOUSERSYM, MSG_LONGJMP);
    sym.thick = g_user.thick;
    if (g_user.color != -1) sym.color = g_user.color;
    for (int i = 0; i < g_user.n; ++i) user.push_back({g_user.x[i], g_user.y[i]});
    shape = user;
  } else {
    shape = kSymbols[which];
  }
  double x = 0, y = 0, z = 0;
  point_xyz(at, precision, x, y, z);
  const double aspect = gr_device_view().aspect;
  std::vector<JIX_GR_POINT> device(shape.size());
  std::vector<bool> ok(shape.size());
  for (size_t i = 0; i < shape.size(); ++i) {
    double u = shape[i].u;
    double v = shape[i].v;
    if (matrix) {
      const double mu = u * matrix[0] + v * matrix[4];
      v = u * matrix[1] + v * matrix[5];
      u = mu;
    }
    JIX_GR_POINT p{};
    p.d = {x + size * u, y + size * aspect * v, z, 1.0};
    ok[i] = JIX_GrConvertCoord(&p, JIX_COORD_NORMAL, &device[i], JIX_COORD_IDEVICE, 1, &sym) != 0;
  }
  if (which == 8 && g_user.fill) {
    fill_symbol(device, ok, sym);
    return;
  }
  for (size_t i = 1; i < device.size(); ++i)
    if (ok[i - 1] && ok[i]) JIX_GrDrawLine(&device[i - 1], &device[i], &sym, JIX_COORD_IDEVICE, 1);
}

}  // extern "C"
