// MAP_PROJ_FORWARD and MAP_PROJ_INVERSE: points projected with !MAP or a
// given map structure, in either direction, large inputs split over the
// thread pool.
//
// The projection kernels write the last point's side effects (UV, and P[4]
// for the ellipsoidal transverse Mercator) into the record they are given,
// so each slice projects with its own copy of the record, and the caller's
// record then takes those fields from the last slice, as a run on one thread
// would have left them. Index 21 calls the interpreter and index 20 works on
// GCTP's process-wide tables: neither is split.
#include <array>
#include <cstring>

#include "geometry/maps.hpp"
#include "compiler/interp/keywords.hpp"
#include "geometry/maps_draw.hpp"
#include "geometry/maps_gctp.hpp"
#include "host/tpool.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

constexpr double kR2D = 57.29577951308232;
constexpr double kD2R = 0.017453292519943295;

struct ProjectKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_VPTR connectivity;
  JIX_LONG fill;
  JIX_VPTR map_structure;
  JIX_VPTR polygons;
  JIX_VPTR polylines;
  JIX_LONG radians;
  JIX_TPOOL_KW tp;
};

// MAP_PROJ_FORWARD takes them all (mask 2), MAP_PROJ_INVERSE those of mask 1.
const JIX_KW_ITEM kProjectKeywords[] = {
    {"CONNECTIVITY", 0, 2, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ProjectKw, connectivity)},
    {"FILL", JIX_TYP_LONG, 2, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ProjectKw, fill)},
    {"MAP_STRUCTURE", 0, 3, JIX_KW_VIN | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ProjectKw, map_structure)},
    {"POLYGONS", 0, 2, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ProjectKw, polygons)},
    {"POLYLINES", 0, 2, JIX_KW_OUT | JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ProjectKw, polylines)},
    {"RADIANS", JIX_TYP_LONG, 3, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(ProjectKw, radians)},
    JIX_TPOOL_KW_ENTRIES(ProjectKw, tp, 3),
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// Triangles of the projected polygons for FILL: the connectivity of the
// triangles replaces the POLYGONS list, and vertices the tessellator made
// at crossings extend the result.
JIX_VPTR tessellate(JIX_VPTR result, JIX_VPTR polygons, Temps &temps) {
  if (!(result->flags & JIX_VAR_ARRAY)) return result;
  const JIX_MEMINT n = result->value.arr->n_elts / 2;
  if (n < 3) return result;
  struct Tess {
    void *t = JIX_MesaTessInit(0);
    ~Tess() { JIX_MesaTessCleanup(t); }
  } tess;
  if (!tess.t) JIX_Message(JIX_M_GR2_TESS_NOGLU, MSG_LONGJMP);
  JIX_MesaTessBegin(tess.t);
  const double *uv = reinterpret_cast<const double *>(result->value.arr->data);
  double *xyz = nrdrv::scratch<double>(3 * n, temps);
  for (JIX_MEMINT i = 0; i < n; ++i) {
    xyz[3 * i] = uv[2 * i];
    xyz[3 * i + 1] = uv[2 * i + 1];
    xyz[3 * i + 2] = 0;
  }
  JIX_VPTR conn = JIX_VarTypeConvert(polygons, JIX_TYP_LONG);
  if (conn != polygons) temps.own(conn);
  JIX_MEMINT n_conn = 1;
  char *conn_data = nullptr;
  JIX_VarGetData(conn, &n_conn, &conn_data, 1);
  JIX_MesaTessContour_d(tess.t, xyz, reinterpret_cast<const JIX_LONG *>(conn_data), static_cast<JIX_LONG>(n_conn),
                        0);
  JIX_LONG len = 0, n_added = 0;
  double *added = nullptr;
  JIX_ERRSTATE errstate{};
  JIX_LONG *list =
      JIX_MesaTessEnd(tess.t, static_cast<JIX_LONG>(n), &len, &added, &n_added, nullptr, 0, MSG_SUPPRESS, &errstate);
  if (!list) JIX_MessageThrowErrstate(MSG_LONGJMP, &errstate);
  struct Free {
    void *p;
    ~Free() {
      if (p) JIX_MemFreeQuiet(p);
    }
  } free_list{list}, free_added{added};
  if (len >= 4) {
    JIX_MEMINT dim = len;
    JIX_VPTR triangles = nullptr;
    auto *t = reinterpret_cast<JIX_LONG *>(JIX_MakeTempArray(JIX_TYP_LONG, 1, &dim, JIX_ARR_FILL_NONE, &triangles));
    std::memcpy(t, list, sizeof(JIX_LONG) * static_cast<size_t>(len));
    JIX_VarCopy(triangles, polygons);
  }
  if (n_added <= 0) return result;
  JIX_MEMINT dims[2] = {2, n + n_added};
  JIX_VPTR extended = nullptr;
  auto *out = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_NONE, &extended));
  std::memcpy(out, uv, sizeof(double) * 2 * static_cast<size_t>(n));
  for (JIX_LONG k = 0; k < n_added; ++k) {
    out[2 * (n + k)] = added[3 * k];
    out[2 * (n + k) + 1] = added[3 * k + 1];
  }
  JIX_Deltmp(result);
  return extended;
}

// One slice of the points: x[i * stride], y[i * stride] for i < count into
// out[2 i], out[2 i + 1], with its own record.
struct Slice {
  bool forward;
  bool radians;
  const double *x;
  const double *y;
  JIX_MEMINT stride;
  JIX_MEMINT count;
  double *out;
  JIX_MAP *map;
  JIX_MAP own;  // the record of a slice on the pool
};

int project_slice(void *record) {
  Slice &s = *static_cast<Slice *>(record);
  for (JIX_MEMINT i = 0; i < s.count; ++i) {
    double in[2] = {s.x[i * s.stride], s.y[i * s.stride]};
    double *o = s.out + 2 * i;
    if (s.forward) {
      if (s.radians) in[0] *= kR2D, in[1] *= kR2D;
      JIX_MapProjForwardPoint(in, o, 1, s.map);
    } else {
      JIX_MapProjInversePoint(in, o, 1, s.map);
      if (s.radians) o[0] *= kD2R, o[1] *= kD2R;
    }
  }
  return 0;
}

// A map structure's GCTP projection (index 20) is set up from the record in
// both directions on every call.
void gctp_setup(JIX_MAP &map) {
  Temps temps;
  JIX_MEMINT n = 16;
  JIX_VPTR args[4] = {
      temps.own(JIX_GettmpLong(map.simple)),
      temps.own(JIX_GettmpLong(static_cast<JIX_LONG>(map.p[2]))),
      temps.own(JIX_ImportArray(1, &n, JIX_TYP_DOUBLE, reinterpret_cast<UCHAR *>(map.p), nullptr, nullptr)),
      temps.own(JIX_GettmpLong(static_cast<JIX_LONG>(map.p[15]))),
  };
  pro_map_proj_gctp_forinit(4, args, nullptr);
  pro_map_proj_gctp_revinit(4, args, nullptr);
}

JIX_VPTR project(int argc, JIX_VPTR argv[], char *argk, bool forward) {
  ProjectKw kw{};
  JIX_VPTR plain[2] = {};
  argc = JIX_KWProcessByOffset(argc, argv, argk, kProjectKeywords, plain, forward ? 2 : 1, &kw);
  KwFree release{kw._jix_kw_free};
  JIX_MAP *map = &map_sysv_record();
  if (kw.map_structure) {
    map = map_given_record(kw.map_structure);
    if (map->projection == 20) gctp_setup(*map);
  }

  if (kw.polygons || kw.polylines) {
    const bool polygons = kw.polygons != nullptr;
    JIX_VPTR out = polygons ? kw.polygons : kw.polylines;
    JIX_VPTR result = JIX_MapProjectPolys(argc, plain, map, polygons, out, kw.connectivity, kw.radians != 0, 2);
    if (polygons && kw.fill) {
      Temps temps;
      result = tessellate(result, out, temps);
    }
    return result;
  }

  Temps temps;
  const double *x, *y;
  JIX_MEMINT n, stride;
  if (argc == 2) {
    n = map_lonlat_args(plain[0], plain[1], temps, &x, &y);
    stride = 1;
  } else {
    JIX_MEMINT elements = 0;
    x = map_doubles(plain[0], temps, &elements);
    n = elements / 2;
    if (n == 0) JIX_Message(JIX_M_PLOT_XYARRDIM, MSG_LONGJMP);
    y = x + 1;
    stride = 2;
  }

  JIX_MEMINT dims[2] = {2, n};
  JIX_VPTR result = nullptr;
  auto *out = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_NONE, &result));
  temps.own(result);

  const int threads = tpool_nthreads();
  int slices = 1;
  JIX_MEMINT per = 0;
  const bool may_split = map->projection != 20 && map->projection != 21;
  if (may_split && threads > 1 && JIX_ThreadPoolShouldSplit(n, &kw.tp)) {
    slices = static_cast<int>(std::min<JIX_MEMINT>(threads, n));
    per = JIX_ThreadPoolSliceSize(n, slices, 16);
    if (per <= 0) slices = 1;
  }
  if (slices == 1) {
    Slice one{forward, kw.radians != 0, x, y, stride, n, out, map, {}};
    project_slice(&one);
  } else {
    std::array<Slice, 8> local;
    JIX_VPTR hold = nullptr;
    auto *recs = reinterpret_cast<Slice *>(
        JIX_GetScratchOnThreshold(reinterpret_cast<char *>(local.data()), 8, slices, sizeof(Slice), &hold));
    if (hold) temps.own(hold);
    for (int t = 0; t < slices; ++t) {
      Slice &s = recs[t];
      const JIX_MEMINT first = t * per;
      s = Slice{forward,
                kw.radians != 0,
                x + first * stride,
                y + first * stride,
                stride,
                t == slices - 1 ? n - first : per,
                out + 2 * first,
                nullptr,
                *map};
      s.map = &s.own;
    }
    JIX_ThreadPoolDoWork(project_slice, slices, recs, sizeof(Slice), nullptr, MSG_LONGJMP, nullptr);
    const JIX_MAP &last = recs[slices - 1].own;
    std::memcpy(map->uv, last.uv, sizeof map->uv);
    map->p[4] = last.p[4];
  }
  return temps.release(result);
}

}  // namespace

JIX_VPTR fn_map_proj_forward(int argc, JIX_VPTR argv[], char *argk) { return project(argc, argv, argk, true); }
JIX_VPTR fn_map_proj_inverse(int argc, JIX_VPTR argv[], char *argk) { return project(argc, argv, argk, false); }

}  // namespace jix
