// CONTOUR: its arguments and keywords, the choice of the levels, the
// per-level lists, the plot set-up and the run of the contouring mode (grid
// following, triangle following on an irregular grid, or cell fill) with its
// output (lines, labels and ticks drawn at once, a path file, the fill pass
// or the path outputs).
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "dgraphics/contour/contour.hpp"
#include "dgraphics/coord/coord.hpp"
#include "dgraphics/graphics.hpp"
#include "dgraphics/plots/plot.hpp"
#include "dgraphics/plots/plots.hpp"
#include "dgraphics/plots/plt_rtn.hpp"
#include "geometry/gridding/triang.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

constexpr JIX_LONG kStyleNoAxis = 4;
// The device draws with depth (the Z buffer).
constexpr JIX_LONG kDeviceZBuffer = 0x20000;

// The level count of an OVERPLOT without NLEVELS: left by the last CONTOUR
// that set up its axes (0, so 2 levels, before any).
JIX_LONG g_default_levels = 0;

// Releases the keyword processing's texts, the grid's converted arguments
// and the path buffers however the call leaves.
struct CallScope {
  int kw_free = 0;
  JIX_GR_GRID grid{};
  nrdrv::Temps temps;
  CallScope() = default;
  CallScope(const CallScope &) = delete;
  CallScope &operator=(const CallScope &) = delete;
  ~CallScope() {
    JIX_ContourFreePaths();
    contour_path_file_abandon();
    contour_state_reset();
    for (JIX_VPTR t : grid.temp)
      if (t) JIX_Deltmp(t);
    if (kw_free) JIX_KWFree();
  }
};

// The elements of v converted to type (a converted copy owned by temps).
template <class T> T *list_elements(JIX_VPTR v, int type, nrdrv::Temps &temps, JIX_MEMINT &count) {
  JIX_VPTR c = JIX_VarTypeConvert(v, type);
  if (c != v) temps.own(c);
  if (c->flags & JIX_VAR_ARRAY) {
    count = c->value.arr->n_elts;
    return reinterpret_cast<T *>(c->value.arr->data);
  }
  count = 1;
  return reinterpret_cast<T *>(&c->value);
}

template <class L, class T> void set_list(L &list, JIX_VPTR v, int type, nrdrv::Temps &temps) {
  if (!v) return;
  list.source = v;
  list.data = list_elements<T>(v, type, temps, list.count);
}

// The outputs of TRIANGULATE for IRREGULAR: variables of the call's own
// (TRIANGULATE writes only named variables), freed however the call leaves.
struct TriangulateOutputs {
  JIX_VARIABLE triangles{}, lists{}, sphere{};
  TriangulateOutputs() = default;
  TriangulateOutputs(const TriangulateOutputs &) = delete;
  TriangulateOutputs &operator=(const TriangulateOutputs &) = delete;
  ~TriangulateOutputs() {
    for (JIX_VARIABLE *v : {&triangles, &lists, &sphere}) JIX_Delvar(v);
  }
};

// IRREGULAR: the points X, Y joined into triangles by TRIANGULATE, as
// neighbour lists (into *connectivity), or on a map from the spherical
// triangulation as a triangle list (into *triangulation; X, Y and Z are
// reordered in place so that the triangles address them).
void triangulate_points(JIX_VPTR plain[3], bool on_map, TriangulateOutputs &out, JIX_VPTR *triangulation,
                        JIX_VPTR *connectivity, nrdrv::Temps &temps) {
  if (on_map) {
    JIX_VPTR degrees = temps.own(JIX_GettmpLong(1));
    JIX_VPTR argv[6] = {degrees, plain[0], &out.sphere, plain[1], plain[2], &out.triangles};
    char argk[] = "DEG\0FVALUE\0SPHERE\0\0\0";
    pro_triangulate(6, argv, argk);
    JIX_Delvar(&out.sphere);
    *triangulation = &out.triangles;
    return;
  }
  JIX_VPTR argv[3] = {&out.lists, plain[1], plain[2]};
  char argk[] = "CONN\0\0";
  pro_triangulate(3, argv, argk);
  *connectivity = &out.lists;
}

// The neighbour lists of an irregular grid of n points: made from
// TRIANGULATION, or CONNECTIVITY checked (-165 with its name).
JIX_LONG *neighbour_lists(JIX_VPTR triangulation, JIX_VPTR connectivity, JIX_MEMINT n, nrdrv::Temps &temps) {
  if (triangulation && connectivity)
    JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "CONNECTIVITY / TRIANGULATION");
  JIX_VPTR given = triangulation ? triangulation : connectivity;
  if (!(given->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(given, MSG_LONGJMP);
  JIX_MEMINT count = 0;
  JIX_LONG *values = list_elements<JIX_LONG>(given, JIX_TYP_LONG, temps, count);
  if (triangulation) {
    if (count / 3 > INT32_MAX) JIX_MessageVE_NOMEMINT64(triangulation, MSG_LONGJMP);
    JIX_VPTR lists = temps.own(JIX_TriangulationToAdjList(values, static_cast<int>(count / 3), static_cast<int>(n)));
    return reinterpret_cast<JIX_LONG *>(lists->value.arr->data);
  }
  if (!JIX_ContourCheckAdjacency(values, count, n)) JIX_MessageVarError(JIX_M_ILLGL_SUBS, connectivity, MSG_LONGJMP);
  return values;
}

// Whether a name written for a keyword reaches one of the path keywords.
bool names_path_keyword(const char *name, size_t len) {
  if (len < 6) return false;
  for (const char *full : {"PATH_FILENAME", "PATH_XY", "PATH_INFO"})
    if (len <= std::strlen(full) && strncasecmp(name, full, len) == 0) return true;
  return false;
}

// The same for a name carried by _EXTRA: its first six characters decide.
bool extra_names_path_keyword(const char *name, size_t len) {
  if (len < 6) return false;
  for (const char *head : {"PATH_F", "PATH_X", "PATH_I"})
    if (strncasecmp(name, head, 6) == 0) return true;
  return false;
}

bool extra_has_path_keyword(JIX_VPTR v) {
  if (v->type == JIX_TYP_UNDEF) return false;
  if (v->type == JIX_TYP_STRING) {
    JIX_MEMINT n = 1;
    const JIX_STRING *names = &v->value.str;
    if (v->flags & JIX_VAR_ARRAY) {
      n = v->value.arr->n_elts;
      names = reinterpret_cast<const JIX_STRING *>(v->value.arr->data);
    }
    for (JIX_MEMINT i = 0; i < n; ++i)
      if (names[i].slen > 0 && extra_names_path_keyword(names[i].s, static_cast<size_t>(names[i].slen))) return true;
    return false;
  }
  if (v->type != JIX_TYP_STRUCT) JIX_MessageVarError(JIX_M_KEYWORD_BADEXTRA, v, MSG_LONGJMP);
  const JIX_STRUCT_DEF *sdef = v->value.s.sdef;
  for (int k = 0; k < sdef->ntags; ++k) {
    const char *tag = sdef->tags[k].id->name;
    if (extra_names_path_keyword(tag, std::strlen(tag))) return true;
  }
  return false;
}

// LEVELS as doubles: must increase over its finite values; the non-finite
// ones are dropped. An empty list (no finite value) is reported and left
// empty: the axes are drawn, no contour.
void take_levels(JIX_CONTOUR_STATE &cs, JIX_VPTR v, nrdrv::Temps &temps) {
  JIX_MEMINT n = 0;
  double *given = list_elements<double>(v, JIX_TYP_DOUBLE, temps, n);
  JIX_MEMINT finite = 0;
  double last = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (!std::isfinite(given[i])) continue;
    if (finite > 0 && !(given[i] > last)) JIX_Message(JIX_M_CONTOUR_BADORDER, MSG_LONGJMP);
    last = given[i];
    ++finite;
  }
  cs.levels.source = v;
  if (finite == 0) {
    JIX_Message(JIX_M_KEYWORD_BADVALUE, MSG_RET, "LEVELS", "No finite elements");
    return;
  }
  if (finite < n) {
    double *kept = nrdrv::scratch<double>(finite, temps);
    JIX_MEMINT k = 0;
    for (JIX_MEMINT i = 0; i < n; ++i)
      if (std::isfinite(given[i])) kept[k++] = given[i];
    given = kept;
  }
  cs.levels.data = given;
  cs.levels.count = finite;
}

// The default levels: n evenly spaced strictly inside the Z axis's CRANGE.
void computed_levels(JIX_CONTOUR_STATE &cs, JIX_LONG n, const JIX_AXIS &z_axis, nrdrv::Temps &temps) {
  double *levels = nrdrv::scratch<double>(n, temps);
  const double lo = z_axis.crange[0], step = (z_axis.crange[1] - z_axis.crange[0]) / static_cast<double>(n + 1);
  for (JIX_LONG i = 0; i < n; ++i) levels[i] = lo + static_cast<double>(i + 1) * step;
  cs.levels.data = levels;
  cs.levels.count = n;
}

// The label switches widened to n levels (given values first, the rest 0);
// without C_LABELS every other level from the first when FOLLOW, a label
// size or thickness, or C_ANNOTATION asks for labels.
void set_labels(JIX_CONTOUR_STATE &cs, const JIX_PLOT_STATE &s, JIX_MEMINT n, nrdrv::Temps &temps) {
  JIX_MEMINT given = 0;
  const int16_t *values = s.c_labels ? list_elements<int16_t>(s.c_labels, JIX_TYP_INT, temps, given) : nullptr;
  const bool alternate = !s.c_labels && ((s.contour_flags & JIX_CONTOUR_FOLLOW) || s.c_charsize != 0 ||
                                         s.c_charthick != 0 || s.c_annotation);
  int16_t *labels = nrdrv::scratch<int16_t>(n, temps);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    labels[i] = i < given ? values[i] : static_cast<int16_t>(alternate && i % 2 == 0);
    if (labels[i]) cs.any_labels = 1;
  }
  cs.labels.source = s.c_labels;
  cs.labels.data = labels;
  cs.labels.count = n;
}

// The per-level colours, line styles and thicknesses: the lists given, else
// one element each from the working !P and THICK.
void set_pens(JIX_CONTOUR_STATE &cs, const JIX_PLOT_STATE &s, nrdrv::Temps &temps) {
  set_list<decltype(cs.colors), uint32_t>(cs.colors, s.c_colors, JIX_TYP_ULONG, temps);
  const JIX_MEMINT n = cs.levels.count;
  if (!cs.colors.data && (cs.options & JIX_CONTOUR_FILL) && cs.orientation.count == 0 && cs.spacing.count == 0 &&
      n >= 2) {
    // Solid fills spread their bands over the colour table.
    const JIX_MEMINT table = gr_device_view().table_size;
    cs.colors.data = nrdrv::scratch<uint32_t>(n, temps);
    for (JIX_MEMINT i = 0; i < n; ++i) cs.colors.data[i] = static_cast<uint32_t>((table - 1) * i / (n - 1));
    cs.colors.count = n;
  }
  if (!cs.colors.data) {
    cs.colors.data = nrdrv::scratch<uint32_t>(1, temps);
    cs.colors.data[0] = static_cast<uint32_t>(s.plot.color);
    cs.colors.count = 1;
  }
  set_list<decltype(cs.linestyle), uint32_t>(cs.linestyle, s.c_linestyle, JIX_TYP_ULONG, temps);
  if (!cs.linestyle.data) {
    cs.linestyle.default_value = static_cast<uint32_t>(s.plot.linestyle);
    cs.linestyle.data = &cs.linestyle.default_value;
    cs.linestyle.count = 1;
  }
  set_list<decltype(cs.thick), float>(cs.thick, s.c_thick, JIX_TYP_FLOAT, temps);
  if (!cs.thick.data) {
    cs.thick.data = nrdrv::scratch<float>(1, temps);
    cs.thick.data[0] = s.plot.thick;
    cs.thick.count = 1;
  }
}

}  // namespace

void pro_contour(int argc, JIX_VPTR argv[], char *argk) {
  JIX_PLOT_STATE &s = plot_state();
  const JIX_LONG system_types[2] = {gr_axis(0).type, gr_axis(1).type};
  JIX_ContourFreePaths();
  const int draws = JIX_ContourCallDraws(argc, argv, argk);
  JIX_PlotSetup(JIX_PLOT_SETUP_BEFORE_KEYWORDS, 1, draws);

  s.path_filename.slen = 0;
  s.nlevels = 0;
  s.c_charsize = s.c_charthick = 0;
  s.path_double = 0;
  CallScope call;
  JIX_VPTR plain[3] = {};
  const int n_args =
      JIX_KWProcessByAddr(argc, argv, argk, JIX_PlotKeywords, plain, JIX_PLOT_KW_CONTOUR, &call.kw_free);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_KEYWORDS, 1, draws);
  if (!s.path_info && !s.path_xy && s.path_filename.slen == 0) s.path_double = 1;
  const bool overplot = (s.contour_flags & JIX_CONTOUR_OVERPLOT) != 0;
  if (overplot)
    for (int a = 0; a < 2; ++a) s.axis[a].type = system_types[a];

  TriangulateOutputs triangulated;
  JIX_VPTR triangulation = s.triangulation, connectivity = s.connectivity;
  if (s.contour_flags & JIX_CONTOUR_IRREGULAR) {
    if (n_args < 3) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
    if (triangulation || connectivity)
      JIX_Message(JIX_M_KEYWORD_EXCLUSIVE, MSG_LONGJMP, "IRREGULAR : (CONNECTIVITY | TRIANGULATION)");
    triangulate_points(plain, s.axis[0].type == 2 || s.axis[0].type == 3, triangulated, &triangulation,
                       &connectivity, call.temps);
  }
  const bool irregular = triangulation || connectivity;
  JIX_GR_GRID &grid = call.grid;
  JIX_GrGridArgs(n_args, plain, &grid, irregular ? 1 : 0, static_cast<int>(s.path_double ? 1 : 0));

  contour_state_reset();
  JIX_CONTOUR_STATE &cs = contour_state();
  if (s.levels) take_levels(cs, s.levels, call.temps);
  if (s.c_annotation && s.c_annotation->type != JIX_TYP_STRING) JIX_MessageVE_REQSTR(s.c_annotation, MSG_LONGJMP);
  set_list<decltype(cs.orientation), float>(cs.orientation, s.c_orientation, JIX_TYP_FLOAT, call.temps);
  set_list<decltype(cs.spacing), float>(cs.spacing, s.c_spacing, JIX_TYP_FLOAT, call.temps);

  if (!s.axis_given[2] || s.axis_select == 0) s.axis[2].style |= kStyleNoAxis;
  if (s.spline) JIX_Message(JIX_M_CONTOUR_SPLFEATSUPERCEED, MSG_INFO);

  JIX_LONG options = s.contour_flags;
  if ((options & JIX_CONTOUR_CELL_FILL) || cs.orientation.count > 0 || cs.spacing.count > 0)
    options |= JIX_CONTOUR_FILL;
  if ((s.path_info || s.path_xy) && !(s.closed_given && !(s.contour_flags & JIX_CONTOUR_CLOSED)))
    options |= JIX_CONTOUR_FILL;

  const bool on_map = s.axis[0].type == 2 || s.axis[0].type == 3;
  const JIX_LONG code = (s.coord_system & JIX_COORD_NORMAL) ? JIX_COORD_NORMAL : s.coord_system;
  // Filled areas go under the axes: those are drawn after the fill.
  const bool axes_after_fill = (options & JIX_CONTOUR_FILL) && !overplot && draws;
  if (!overplot) {
    if (!draws) s.plot_flags |= JIX_PLOT_NOERASE;
    JIX_PlotLayout();
    JIX_GrSetupAxes3(&grid, 1, &s.attr, draws && !axes_after_fill ? 0 : 1);
    if (draws) JIX_PlotTitles(0);
    JIX_GrAttrSetClip(static_cast<int>(s.noclip), s.clip_given, s.clip, static_cast<int>(code), &s.attr);
    g_default_levels = s.axis[2].ticks - 1;
  } else {
    if (on_map) JIX_GrSetupAxes3(&grid, 1, &s.attr, 3);
    if (s.noclip) s.attr.clip = nullptr;
  }

  cs.options = options;
  cs.attr = s.attr;
  cs.grid = &grid;
  cs.z = grid.data[0];
  cs.zbuffer_3d = (gr_device_view().flags & kDeviceZBuffer) && s.attr.transform;
  cs.on_map = on_map;
  cs.flip = static_cast<UCHAR>(JIX_ContourOrientationFlip());
  JIX_ContourLabelPath(nullptr, nullptr, 0, 0);  // the label cycle starts afresh

  // PATH_INFO and PATH_XY end undefined where no path is made. Their old
  // values may be inputs of this call too (Z, LEVELS, C_ANNOTATION=v,
  // PATH_XY=v), read by their variables or held by their data until the
  // paths are made: they are taken out only then, and live on as
  // temporaries of the call until it ends.
  const auto clear_outputs = [&] {
    for (JIX_VPTR out : {s.path_info, s.path_xy})
      if (out && out->type != JIX_TYP_UNDEF) JIX_VarCopy_strip(out, call.temps.own(JIX_Gettmp()), 1);
  };
  const bool have_levels = !s.levels || cs.levels.count > 0;
  if (!have_levels || (s.plot_flags & JIX_PLOT_NODATA)) {
    clear_outputs();
    if (axes_after_fill) JIX_GrSetupAxes3(&grid, 1, &s.attr, 2);
    JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, 1, draws);
    return;
  }
  JIX_LONG n = static_cast<JIX_LONG>(cs.levels.count);
  if (!s.levels) {
    n = s.nlevels != 0 ? s.nlevels : g_default_levels;
    if (n < 1) n = 2;
    computed_levels(cs, n, s.axis[2], call.temps);
  }
  set_labels(cs, s, n, call.temps);
  set_pens(cs, s, call.temps);
  cs.poly_attr.attr = &cs.attr;
  cs.polyfill = gr_device_view().polyfill ? gr_device_view().polyfill : JIX_PolyfillSoftware;
  if (s.zvalue_given) {
    const JIX_AXIS &az = s.axis[2];
    const double s1 = az.s[1] != 0 ? az.s[1] : 1;
    cs.level_value = (s.zvalue - az.s[0]) / s1;
    cs.level_z = s.zvalue;
  }
  if (irregular) cs.adjacency = neighbour_lists(triangulation, connectivity, grid.nx, call.temps);
  if (s.path_filename.slen > 0) JIX_ContourPathFile(1);
  if (s.path_filename.slen == 0) JIX_ContourLabelSetup(call.temps);
  if (options & JIX_CONTOUR_CELL_FILL)
    JIX_ContourCellFill();
  else if (cs.adjacency)
    JIX_ContourTriangleFollow();
  else
    JIX_ContourGridFollow();
  clear_outputs();
  if (s.path_info || s.path_xy)
    JIX_ContourPathOutputs();
  else if (options & JIX_CONTOUR_FILL)
    JIX_ContourFillPaths();
  JIX_ContourFreePaths();
  JIX_ContourPathFile(0);
  if (axes_after_fill) JIX_GrSetupAxes3(&grid, 1, &s.attr, 2);
  JIX_PlotSetup(JIX_PLOT_SETUP_AFTER_DRAWING, 1, draws);
}

}  // namespace jix

using namespace jix;

extern "C" {

int JIX_ContourCallDraws(int argc, JIX_VPTR *argv, const char *argk) {
  if (!argk) return 1;
  const char *p = argk;
  for (int i = 0; i < argc; ++i) {
    if (!*p) {
      ++p;
      continue;
    }
    const size_t len = std::strlen(p);
    if (!std::strcmp(p, "0")) {
      if (extra_has_path_keyword(argv[i])) return 0;
    } else if (names_path_keyword(p, len)) {
      return 0;
    }
    p += len + 1;
  }
  return 1;
}

int JIX_ContourOrientationFlip(void) {
  const JIX_CONTOUR_STATE &cs = contour_state();
  const JIX_PLOT_STATE &s = plot_state();
  // An irregular grid (its point count in nx alone) is mirrored by its axes.
  if (cs.adjacency || cs.grid->ny == 0) return (s.axis[0].s[1] < 0) != (s.axis[1].s[1] < 0);
  const JIX_GR_GRID *grid = cs.grid;
  const double corners[3][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}};
  double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    JIX_GR_POINT p{};
    JIX_GrGridToData(grid, corners[k], &p, &cs.attr, 0);
    if (grid->precision == 1) {
      x[k] = p.d.x;
      y[k] = p.d.y;
    } else {
      x[k] = p.f.x;
      y[k] = p.f.y;
    }
  }
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  return area < 0;
}

}  // extern "C"
