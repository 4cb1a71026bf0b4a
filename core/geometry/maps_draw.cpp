// The map drawing services: segments, polylines and filled polygons given in
// longitude and latitude, drawn or projected through a map's clip pipeline
// by the runners of the clipping engine, and whole polyline and polygon sets
// projected with their connectivity.
//
// Each service opens one clipping session and sets the engine's state for
// its request. A map without a pipeline gets a projection stage for the
// request; the stage goes on a copy of the record, so the caller's record
// (!MAP for direct graphics) is left as it was.
#include "geometry/maps_draw.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "dgraphics/plots/plots.hpp"
#include "geometry/maps_clip.hpp"
#include "math/nr_driv.hpp"

namespace jix {
namespace {

using nrdrv::Temps;

constexpr double kR2D = 57.29577951308232;

// A segment_length of 0 in the record means "not given", and the engine then works with 0.05. The
// direct paths below test the record's own field, so this default does not keep them from being
// taken.
double segment_length(const JIX_MAP &map) { return map.segment_length != 0 ? map.segment_length : 0.05; }

bool has_pipeline(const JIX_MAP &map) { return map_stage_row(map, 0) != nullptr; }

// The record a request runs on: the caller's own, or, when it has no
// pipeline, a copy with a projection stage.
class RequestMap {
 public:
  // The stage is added after the record has been copied, which is what keeps the caller's record
  // untouched. In that case map_ points into this same object, so a copied or moved RequestMap
  // would still refer to the first one's copy_; keep it as a local that outlives the pipeline
  // call.
  explicit RequestMap(JIX_MAP &map) : map_(&map) {
    if (!has_pipeline(map)) {
      copy_ = map;
      map_stage_ensure(PIPELINE_TRANS, copy_);
      map_ = &copy_;
    }
  }
  JIX_MAP &get() { return *map_; }

 private:
  JIX_MAP copy_{};
  JIX_MAP *map_;
};

double value_at(const void *a, int i, int precision) {
  return precision == 1 ? static_cast<const double *>(a)[i] : static_cast<const float *>(a)[i];
}

// The polygon (lon[i], lat[i]), i < count, run through the map's pipeline
// with the emission the caller set: consecutive duplicates (the closing one
// included) left out; aux values from the fill record's vertex colours or
// from aux.
void clip_polygon_driver(const void *lon, const void *lat, const double *aux, int count, int precision,
                         JIX_MAP &map) {
  MapClipState &st = map_clip_state();
  st.segment_length = segment_length(map);
  RequestMap request(map);
  // The fill record counts only in DeviceFill mode. In the other modes the aux array alone decides
  // whether the points carry a value.
  const JIX_GR_POLY_ATTR *poly = st.mode == MapEmitMode::DeviceFill ? st.poly : nullptr;
  st.aux = poly ? poly->style == JIX_GR_FILL_VERTEX_COLORS && poly->colors : aux != nullptr;
  MAP_POINT *first = nullptr, *last = nullptr;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    // The first point is compared with the last, so a closed ring loses its first copy of the
    // shared vertex and not its last: A, B, C, A is linked as B, C, A. A single point is its own
    // predecessor and is dropped.
    const int prev = i == 0 ? count - 1 : i - 1;
    const double x = value_at(lon, i, precision), y = value_at(lat, i, precision);
    if (x == value_at(lon, prev, precision) && y == value_at(lat, prev, precision)) continue;
    MAP_POINT *p = map_point_alloc();
    map_point_set_ll(*p, x, y);
    // The index is that of the input vertex, not of the kept points, so leaving out duplicates
    // does not shift colours or aux values onto their neighbours.
    p->aux = !st.aux ? 0.0f : poly ? static_cast<float>(poly->colors[i]) : static_cast<float>(aux[i]);
    if (!first) {
      first = p;
    } else {
      last->next = p;
      p->prev = last;
    }
    last = p;
    n++;
  }
  // The list is closed into a ring in both directions. It stays null when every vertex equalled
  // its predecessor.
  if (first) {
    last->next = first;
    first->prev = last;
  }
  // Fewer than three distinct neighbours enclose no area, so nothing is emitted for them.
  if (n > 2) map_polygon_pipeline(first, n, 0, request.get());
  // The engine state outlives this call; clearing the flag keeps a later request from inheriting
  // it.
  st.aux = false;
}

// The polyline (lon[i], lat[i]) through the map, its visible runs to sink.
template <class T>
void polyline_driver(T *lon, T *lat, int count, const MapFragmentSink &sink, JIX_GR_ATTR *attr, JIX_MAP &map) {
  MapClipState &st = map_clip_state();
  st.attr = attr;
  st.segment_length = segment_length(map);
  const bool dbl = sizeof(T) == sizeof(double);
  MapLinearXAxis linear(attr);
  // The test reads the record's own segment_length: a given length needs the cutting done by the
  // pipeline, even when the map has no stage.
  if (!has_pipeline(map) && map.segment_length == 0) {
    // Direct: the projected values are packed over the input from the start
    // of the current run; a point that does not project ends the run.
    int run = 0;
    // run never exceeds i, so a write cannot reach a point that is still to be read. If points 0
    // and 1 project, 2 fails, and 3 and 4 project, the sink gets two points at index 0, then 3 and
    // 4 are written over that same place. The sink must therefore use or copy the values before it
    // returns.
    for (int i = 0; i < count; ++i) {
      double in[2] = {static_cast<double>(lon[i]), static_cast<double>(lat[i])}, uv[2];
      if (JIX_MapProjForwardPoint(in, uv, 1, &map)) {
        lon[run] = static_cast<T>(uv[0]);
        lat[run] = static_cast<T>(uv[1]);
        run++;
      } else {
        // A run of a single point makes no line and is dropped.
        if (run >= 2) sink(lon, lat, run);
        run = 0;
      }
    }
    if (run >= 2) sink(lon, lat, run);
    return;
  }
  RequestMap request(map);
  std::vector<MAP_POINT> points(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    points[i] = MAP_POINT{};
    map_point_set_ll(points[i], static_cast<double>(lon[i]), static_cast<double>(lat[i]));
    map_point_convert(points[i], MAP_CONV_XYZ);
  }
  map_polyline_pipeline(points.data(), count, 0, request.get(), dbl, sink);
}

// The accumulator of JIX_MapProjectPolys: the (u, v) of every piece and the
// connectivity of the pieces, for the call in progress.
struct Pieces {
  // u and v grow together, so one index serves both. conn holds, for each piece, its point count
  // followed by its point indices.
  std::vector<double> u, v;
  std::vector<JIX_LONG> conn;
};
// Set only while JIX_MapProjectPolys is collecting. map_polys_append dereferences it without a
// test, so it may be called only during that time.
Pieces *g_pieces = nullptr;

}  // namespace

// Appends a piece of n points to the accumulator; n + 1, its connectivity
// entries.
int map_polys_append(const double *u, const double *v, int n) {
  Pieces &p = *g_pieces;
  // The start index has to be read before the insertions. A piece of 3 points and then one of 2
  // give the list 3, 0, 1, 2, 2, 3, 4.
  const auto first = static_cast<JIX_LONG>(p.u.size());
  p.u.insert(p.u.end(), u, u + n);
  p.v.insert(p.v.end(), v, v + n);
  p.conn.push_back(n);
  for (int k = 0; k < n; ++k) p.conn.push_back(first + k);
  return n + 1;
}

const double *map_doubles(JIX_VPTR v, Temps &temps, JIX_MEMINT *n) {
  JIX_VPTR d = JIX_VarTypeConvert(v, JIX_TYP_DOUBLE);
  // A conversion that yields a new variable is handed to temps, so the returned pointer must not
  // be used after temps is gone.
  if (d != v) temps.own(d);
  char *data = nullptr;
  *n = 1;
  JIX_VarGetData(d, n, &data, 1);
  return reinterpret_cast<const double *>(data);
}

JIX_MEMINT map_lonlat_args(JIX_VPTR lon, JIX_VPTR lat, Temps &temps, const double **x, const double **y) {
  JIX_MEMINT nx = 0, ny = 0;
  *x = map_doubles(lon, temps, &nx);
  *y = map_doubles(lat, temps, &ny);
  if (nx != ny) JIX_Message(JIX_M_PLOT_SAMENUMPNTS, MSG_LONGJMP);
  return nx;
}

// No session is opened and no emission is set here; the caller must have done both.
void map_clip_polygon(const double *lon, const double *lat, const double *aux, int count, JIX_MAP &map) {
  clip_polygon_driver(lon, lat, aux, count, 1, map);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_MapGreatCircleInterp(const void *p0, const void *p1, double f, void *out, int precision) {
  MAP_POINT a{}, b{}, c{};
  map_point_set_ll(a, value_at(p0, 0, precision), value_at(p0, 1, precision));
  map_point_set_ll(b, value_at(p1, 0, precision), value_at(p1, 1, precision));
  map_point_convert(a, MAP_CONV_XYZ);
  map_point_convert(b, MAP_CONV_XYZ);
  // Halfway from longitude 0 to 90 on the equator gives (0.5, 0.5, 0), which normalises to
  // longitude 45. At f = 0.25 the result is about 18.4, not 22.5, because equal steps on the chord
  // are unequal on the arc.
  double x = a.x + f * (b.x - a.x), y = a.y + f * (b.y - a.y), z = a.z + f * (b.z - a.z);
  const double norm = std::sqrt(x * x + y * y + z * z);
  // Opposite points can meet at the sphere's centre, where there is no direction to normalise; the
  // guard avoids dividing by zero.
  if (norm > 0) x /= norm, y /= norm, z /= norm;
  map_point_set_xyz(c, x, y, z);
  map_point_convert(c, MAP_CONV_LL);
  // Both inputs were already read into a and b, which is why out may overlap them.
  if (precision == 1) {
    static_cast<double *>(out)[0] = c.lon;
    static_cast<double *>(out)[1] = c.lat;
  } else {
    static_cast<float *>(out)[0] = static_cast<float>(c.lon);
    static_cast<float *>(out)[1] = static_cast<float>(c.lat);
  }
}

int JIX_MapDrawSegment(JIX_GR_POINT *from, JIX_GR_POINT *to, JIX_GR_ATTR *attr, int precision, JIX_MAP *map) {
  MapClipSession session("JIX_MapDrawSegment");
  MapClipState &st = map_clip_state();
  st.segment_length = segment_length(*map);
  double p0[3], p1[3];
  for (int k = 0; k < 3; ++k) {
    p0[k] = precision == 1 ? (&from->d.x)[k] : (&from->f.x)[k];
    p1[k] = precision == 1 ? (&to->d.x)[k] : (&to->f.x)[k];
  }
  if (!has_pipeline(*map) && map->segment_length == 0) {
    double a[2], b[2];
    // Both ends are projected before anything is drawn, so a failure leaves no partial line.
    if (!JIX_MapProjForwardPoint(p0, a, 1, map) || !JIX_MapProjForwardPoint(p1, b, 1, map)) return 0;
    JIX_GR_POINT pa{}, pb{};
    pa.d = {a[0], a[1], p0[2], 1.0};
    pb.d = {b[0], b[1], p1[2], 1.0};
    MapLinearXAxis linear(attr);
    JIX_GrDrawLine(&pa, &pb, attr, JIX_COORD_DATA, 1);
    return 1;
  }
  RequestMap request(*map);
  st.attr = attr;
  // The pipeline path draws the whole segment at the z of its first end, whereas the direct path
  // above keeps a z for each end.
  st.z = p0[2];
  MAP_POINT a{}, b{};
  map_point_set_ll(a, p0[0], p0[1]);
  map_point_set_ll(b, p1[0], p1[1]);
  map_point_convert(a, MAP_CONV_XYZ);
  map_point_convert(b, MAP_CONV_XYZ);
  const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double seg = map->segment_length;
  if (seg > 0 && length > seg) {
    // Rounding up keeps each step along the chord within seg: a chord of 1.0 with seg 0.3 gives 4
    // steps of 0.25.
    const int n = static_cast<int>(std::ceil(length / seg));
    MAP_POINT start = a;
    for (int i = 1; i <= n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      double e[3] = {a.x + t * d[0], a.y + t * d[1], a.z + t * d[2]};
      const double norm = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      MAP_POINT end{};
      // The last piece ends on b itself, so rounding in t cannot move the segment's end.
      if (i == n) {
        end = b;
      } else {
        map_point_set_xyz(end, e[0] / norm, e[1] / norm, e[2] / norm);
      }
      // The pipeline works on copies, so start and end keep their values for the next piece.
      MAP_POINT p = start, q = end;
      map_segment_pipeline(p, q, 0, request.get());
      start = end;
    }
  } else if (length > 0) {
    map_segment_pipeline(a, b, 0, request.get());
  }
  return 1;
}

void JIX_MapDrawPolylineDouble(double *lon, double *lat, int count, JIX_MAP_POLYLINE_D callback, JIX_GR_ATTR *attr,
                               JIX_MAP *map) {
  MapClipSession session("JIX_MapDrawPolylineDouble");
  polyline_driver(
      lon, lat, count,
      [callback](void *u, void *v, int n) { callback(static_cast<double *>(u), static_cast<double *>(v), n); }, attr,
      *map);
}

void JIX_MapDrawPolylineFloat(float *lon, float *lat, int count, JIX_MAP_POLYLINE_F callback, JIX_GR_ATTR *attr,
                              JIX_MAP *map) {
  MapClipSession session("JIX_MapDrawPolylineFloat");
  polyline_driver(
      lon, lat, count,
      [callback](void *u, void *v, int n) { callback(static_cast<float *>(u), static_cast<float *>(v), n); }, attr,
      *map);
}

void JIX_MapClipPolygonToCallback(const double *lon, const double *lat, const double *aux, int count,
                                  JIX_MAP_POLYGON_CB callback, JIX_MAP *map) {
  MapClipSession session("JIX_MapClipPolygonToCallback");
  MapClipState &st = map_clip_state();
  st.mode = MapEmitMode::Callback;
  // The callback casts its pointers to double, so the precision set here has to stay 1.
  st.precision = 1;
  st.z = 0;
  st.callback = [callback](void *u, void *v, void *a, int n) {
    callback(static_cast<double *>(u), static_cast<double *>(v), static_cast<double *>(a), n);
  };
  clip_polygon_driver(lon, lat, aux, count, 1, *map);
}

void JIX_MapPolyfill(const void *lon, const void *lat, const void *z, int n, JIX_GR_POLY_ATTR *poly,
                     JIX_D_POLYFILL fill, int precision) {
  MapClipSession session("JIX_MapPolyfill");
  MapClipState &st = map_clip_state();
  // Only the first z value is read; the whole polygon lies at that height.
  st.z = value_at(z, 0, precision);
  st.mode = MapEmitMode::DeviceFill;
  st.poly = poly;
  st.fill = fill;
  st.precision = precision == 1 ? 1 : 0;
  MapLinearXAxis linear(poly->attr);
  // No aux array is passed because in DeviceFill mode the driver takes vertex values from the fill
  // record's colours.
  clip_polygon_driver(lon, lat, nullptr, n, precision, map_sysv_record());
}

JIX_VPTR JIX_MapProjectPolys(int argc, JIX_VPTR *argv, JIX_MAP *map, int polygons, JIX_VPTR conn_out,
                             JIX_VPTR conn_in, int radians, int rows) {
  Temps temps;
  const double *lon, *lat;
  JIX_MEMINT n, stride;
  if (argc == 1) {
    JIX_VPTR a = JIX_VarTypeConvert(argv[0], JIX_TYP_DOUBLE);
    if (a != argv[0]) temps.own(a);
    if (!(a->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(argv[0], MSG_LONGJMP);
    const JIX_ARRAY *arr = a->value.arr;
    if (arr->n_dim != 2 || arr->dim[0] != rows) JIX_Message(JIX_M_PLOT_XYARRDIM, MSG_LONGJMP);
    n = arr->n_elts / rows;
    // The array interleaves its coordinates. With rows = 3, longitudes are at 0, 3, 6 and
    // latitudes at 1, 4, 7, hence the shared stride and the offset of one.
    lon = reinterpret_cast<const double *>(arr->data);
    lat = lon + 1;
    stride = rows;
  } else {
    n = map_lonlat_args(argv[0], argv[1], temps, &lon, &lat);
    stride = 1;
  }

  // The groups, every one checked before any is projected.
  std::vector<JIX_LONG> groups;
  if (conn_in) {
    JIX_VPTR c = JIX_VarTypeConvert(conn_in, JIX_TYP_LONG);
    if (c != conn_in) temps.own(c);
    JIX_MEMINT nc = 1;
    char *dc = nullptr;
    JIX_VarGetData(c, &nc, &dc, 1);
    groups.assign(reinterpret_cast<const JIX_LONG *>(dc), reinterpret_cast<const JIX_LONG *>(dc) + nc);
    JIX_LONG64 count = 0;
    if (!JIX_GrPolyMakeConnArrValid(groups.data(), static_cast<JIX_LONG64>(groups.size()), n, &count, 1))
      JIX_Message(JIX_M_GR2_BADCONNECT, MSG_LONGJMP | MSG_ATTR_NOPRINT, "unable to compute normals");
  } else {
    // Without a list, all points form one group in the same format: 4 points give 4, 0, 1, 2, 3.
    groups.push_back(static_cast<JIX_LONG>(n));
    for (JIX_MEMINT i = 0; i < n; ++i) groups.push_back(static_cast<JIX_LONG>(i));
  }
  const int least = polygons ? 3 : 2;
  JIX_LONG largest = 0;
  // Each step skips the count and its indices. A count of 0 advances by one entry, and -1 ends the
  // list early.
  for (size_t at = 0; at < groups.size() && groups[at] != -1; at += static_cast<size_t>(groups[at]) + 1) {
    if (groups[at] == 0) continue;
    if (groups[at] < least) JIX_Message(JIX_M_GR2_INSUFFVERTS, MSG_LONGJMP, least);
    if (groups[at] > largest) largest = groups[at];
  }

  MapClipSession session("JIX_MapProjectPolys");
  Pieces pieces;
  // Declared after pieces, so it is destroyed first and g_pieces is cleared before the vectors it
  // points to go away.
  struct Accumulate {
    explicit Accumulate(Pieces &p) { g_pieces = &p; }
    ~Accumulate() { g_pieces = nullptr; }
  } accumulate(pieces);
  MapClipState &st = map_clip_state();
  // Only polygons report through the engine's callback; polylines hand their pieces to the sink
  // passed below.
  if (polygons) {
    st.mode = MapEmitMode::Callback;
    st.precision = 1;
    st.z = 0;
    st.callback = [](void *u, void *v, void *, int k) {
      map_polys_append(static_cast<double *>(u), static_cast<double *>(v), k);
    };
  }
  // Sized once for the largest group and refilled for each one. This also gives polyline_driver
  // scratch arrays it may overwrite, leaving the arguments in argv intact.
  std::vector<double> glon(static_cast<size_t>(largest)), glat(static_cast<size_t>(largest));
  for (size_t at = 0; at < groups.size() && groups[at] != -1; at += static_cast<size_t>(groups[at]) + 1) {
    int k = static_cast<int>(groups[at]);
    if (k == 0) continue;
    for (int i = 0; i < k; ++i) {
      const JIX_MEMINT idx = groups[at + 1 + static_cast<size_t>(i)];
      glon[i] = lon[idx * stride] * (radians ? kR2D : 1.0);
      glat[i] = lat[idx * stride] * (radians ? kR2D : 1.0);
    }
    if (polygons) {
      // The driver would drop the first copy of a closing vertex; removing the last one here keeps
      // the group's own starting vertex.
      if (k > 3 && glon[k - 1] == glon[0] && glat[k - 1] == glat[0]) k--;
      clip_polygon_driver(glon.data(), glat.data(), nullptr, k, 1, *map);
    } else {
      polyline_driver(
          glon.data(), glat.data(), k,
          [](void *u, void *v, int m) { map_polys_append(static_cast<double *>(u), static_cast<double *>(v), m); },
          nullptr, *map);
    }
  }

  if (pieces.u.empty()) return JIX_GettmpDouble(0);
  JIX_MEMINT dims[2] = {2, static_cast<JIX_MEMINT>(pieces.u.size())};
  JIX_VPTR result = nullptr;
  auto *out = reinterpret_cast<double *>(JIX_MakeTempArray(JIX_TYP_DOUBLE, 2, dims, JIX_ARR_FILL_NONE, &result));
  // temps holds the result while the connectivity is built, and release at the end passes it to
  // the caller.
  temps.own(result);
  for (size_t i = 0; i < pieces.u.size(); ++i) {
    out[2 * i] = pieces.u[i];
    out[2 * i + 1] = pieces.v[i];
  }
  if (conn_out) {
    JIX_MEMINT nc = static_cast<JIX_MEMINT>(pieces.conn.size());
    JIX_VPTR list = nullptr;
    auto *c = reinterpret_cast<JIX_LONG *>(JIX_MakeTempArray(JIX_TYP_LONG, 1, &nc, JIX_ARR_FILL_NONE, &list));
    std::memcpy(c, pieces.conn.data(), sizeof(JIX_LONG) * pieces.conn.size());
    JIX_VarCopy(list, conn_out);
  }
  return temps.release(result);
}

}  // extern "C"
