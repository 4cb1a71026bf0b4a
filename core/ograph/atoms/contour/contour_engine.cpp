// The isocontour engine: from the values of a contour instance (a grid or
// the vertices of an irregular mesh) it chooses the levels and computes for
// each level its isolines or, in fill mode, the band up to the next level,
// then the coordinates of the vertices, projected through the map structure
// when one is set. The result stays in the instance's level array until a
// property change marks it stale.
#include <cmath>
#include <cstring>
#include <memory>

#include "compiler/interp/executive.hpp"
#include "geometry/maps.hpp"
#include "geometry/maps_draw.hpp"
#include "math/nr_driv.hpp"
#include "ograph/atoms/contour/contour_internal.hpp"
#include "ograph/atoms/axis/gaxis.hpp"
#include "ograph/atoms/gconn.hpp"

namespace jix {
namespace {

// Lets a unique_ptr own a block from the runtime's allocator, so early returns in the coordinate
// stage release it.
struct MemFree {
  void operator()(void *p) const { JIX_MemFreeQuiet(p); }
};

// The data of a FLOAT or DOUBLE array variable and its precision (0, 1);
// null for anything else.
void *float_data(JIX_VPTR v, JIX_LONG *precision) {
  if (!v || !(v->flags & JIX_VAR_ARRAY)) return nullptr;
  if (v->type == JIX_TYP_FLOAT) {
    *precision = 0;
  } else if (v->type == JIX_TYP_DOUBLE) {
    *precision = 1;
  } else {
    return nullptr;
  }
  return v->value.arr->data;
}

// Dimensions past the last one count as 1, so a vector of 5 elements reads as 5 by 1. The variable
// must already be known to be an array.
JIX_MEMINT dim_of(JIX_VPTR v, int k) { return k < v->value.arr->n_dim ? v->value.arr->dim[k] : 1; }

// The index counts single numbers, not vertices: component k of vertex v is at 3 * v + k, so y of
// vertex 2 is number 7.
double geom_component(const JIX_GR_CONTOUR_GEOM &g, JIX_LONG64 i) {
  return g.geom_d ? g.geom_d[i] : static_cast<double>(g.geom_f[i]);
}

// The validity rule of a vertex.
struct Validity {
  const JIX_GR_CONTOUR_GEOM &g;
  double minval, maxval;
  // True when the coordinates come from an array other than the values; only then are they
  // examined as well.
  bool separate;
  bool operator()(JIX_LONG v) const {
    const double x = contour_value(g, v);
    // Both limits are inclusive, and NaN or infinite values fail whatever the limits are.
    if (!std::isfinite(x) || x < minval || x > maxval) return false;
    return !separate || JIX_igContourGeomVertexValid(&g, v);
  }
};

// Drops the geometry of an earlier computation and zeroes the counts, so that the arrays grow
// again from nothing. Level values, ticks and label fields are left alone.
void reset_record(JIX_GR_CONTOUR_LEVEL &r) {
  JIX_MemFreeQuiet(r.vertex_sources);
  JIX_MemFreeQuiet(r.vertices);
  JIX_MemFreeQuiet(r.sorted_vertices);
  JIX_MemFreeQuiet(r.adjacency);
  JIX_MemFreeQuiet(r.connectivity);
  r.vertex_sources = nullptr;
  r.vertices = nullptr;
  r.sorted_vertices = nullptr;
  r.adjacency = nullptr;
  r.connectivity = nullptr;
  r.allocated = r.raw_count = r.conn_capacity = r.conn_length = r.open_group = 0;
  r.n_vertices = r.n_polylines = r.coords_made = 0;
}

// The triangles of one irregular polygon (vertex numbers group[0 .. m)),
// fanned around its last valid vertex.
template <class Face> bool fan(const JIX_LONG *group, JIX_LONG m, const Validity &valid, Face face) {
  while (m > 2 && !valid(group[m - 1])) --m;
  // The group {4, 7, 9, 2} gives the faces (4, 7, 2) and (7, 9, 2). If vertex 2 is invalid, the
  // loop above shortens the group and only (4, 7, 9) remains. Other invalid vertices are still
  // handed on, and the face callback gets to judge them.
  for (JIX_LONG i = 0; i + 2 < m; ++i)
    if (!face(group[i], group[i + 1], group[m - 1])) return false;
  return true;
}

// Every face of irregular data, in order.
template <class Face> bool irregular_faces(const JIX_GR_CONTOUR_GEOM &g, const Validity &valid, Face face) {
  // Without a connectivity list, all vertices in order form a single polygon.
  if (!g.conn) {
    std::vector<JIX_LONG> all(static_cast<size_t>(g.nx));
    for (JIX_LONG i = 0; i < g.nx; ++i) all[static_cast<size_t>(i)] = i;
    return fan(all.data(), g.nx, valid, face);
  }
  // The list holds a count followed by that many vertex numbers: {3, 0, 1, 2, 3, 2, 1, 4} is two
  // triangles, starting at positions 0 and 4. A negative count, or a group that would run past the
  // end, stops the walk without an error; a count of 0 is stepped over.
  JIX_LONG64 pos = 0;
  while (pos < g.conn_length) {
    const JIX_LONG count = g.conn[pos];
    if (count < 0 || pos + 1 + count > g.conn_length) break;
    if (count > 0 && !fan(g.conn + pos + 1, count, valid, face)) return false;
    pos += 1 + static_cast<JIX_LONG64>(count);
  }
  return true;
}

// Line mode on a grid: the crossings of every grid edge, each edge once.
bool collect_grid_crossings(const JIX_GR_CONTOUR_GEOM &g, const Validity &valid, double level,
                            JIX_GR_CONTOUR_LEVEL &r) {
  const JIX_LONG nx = g.nx, ny = g.ny;
  // The result tells whether to go on, not whether a crossing was found: an invalid end or an edge
  // the level does not cross also returns true, and false means that memory ran out.
  auto edge = [&](JIX_LONG a, JIX_LONG b) {
    if (!valid(a) || !valid(b)) return true;
    JIX_LONG pair[2] = {a, b};
    double f = 0;
    if (!JIX_igContourEdgeCross(contour_value(g, a), contour_value(g, b), level, &f, pair)) return true;
    // The array grows while a few entries are still free, and the recorded capacity changes only
    // once the growth has succeeded.
    if (static_cast<JIX_LONG64>(r.raw_count) + 4 >= r.allocated) {
      const JIX_LONG cap = contour_next_capacity(r.allocated);
      if (cap == 0) {
        JIX_Message(JIX_M_CNTGETMEM, MSG_RET, kContourVertexPurpose);
        return false;
      }
      if (!contour_grow(&r.vertex_sources, cap, kContourVertexPurpose)) return false;
      r.allocated = cap;
    }
    r.vertex_sources[r.raw_count++] = {pair[0], pair[1], f};
    return true;
  };
  // Each cell adds the edges from its first corner to the next row and to the next column; the
  // last column and last row add the closing edges. With nx = 3 and ny = 2 this visits (0,3),
  // (0,1), (3,4), (1,4), (1,2), (2,5) and (4,5), seven edges with none repeated.
  for (JIX_LONG i = 0; i + 1 < ny; ++i) {
    for (JIX_LONG p = 0; p + 1 < nx; ++p) {
      const JIX_LONG v = i * nx + p;
      if (!edge(v, v + nx) || !edge(v, v + 1)) return false;
      if (p + 2 == nx && !edge(v + 1, v + 1 + nx)) return false;
      if (i + 2 == ny && !edge(v + nx, v + nx + 1)) return false;
    }
  }
  return true;
}

// Builds record r: its crossings, polylines or band polygons.
bool build_record(const JIX_GR_CONTOUR_GEOM &g, const Validity &valid, bool fill, JIX_GR_CONTOUR_LEVEL &r) {
  auto values = [&g](JIX_LONG a, JIX_LONG b, JIX_LONG c, double out[3]) {
    out[0] = contour_value(g, a);
    out[1] = contour_value(g, b);
    out[2] = contour_value(g, c);
  };
  // Validity is passed along per corner instead of dropping the triangle here, so the line and
  // band routines decide what to do with a partly valid one.
  auto triangle = [&](JIX_LONG a, JIX_LONG b, JIX_LONG c) {
    double val[3];
    values(a, b, c, val);
    const JIX_LONG vert[3] = {a, b, c};
    const int ok[3] = {valid(a), valid(b), valid(c)};
    if (fill) return JIX_igContourBandTriangle(val, vert, ok, r.value, r.upper_value, &r) != 0;
    return JIX_igContourLineTriangle(val, vert, ok, r.value, &r) != 0;
  };
  // Value formats 1 and 3 are irregular data, worked through face by face; the others are grids,
  // where nx is the row stride.
  if (g.value_format == 1 || g.value_format == 3) {
    if (!irregular_faces(g, valid, triangle)) return false;
    // Only line mode needs this pass, since triangles are handled one at a time and a line runs
    // through many of them.
    if (!fill) JIX_igContourJoinSegments(&r);
    return true;
  }
  if (fill) {
    for (JIX_LONG i = 0; i + 1 < g.ny; ++i) {
      for (JIX_LONG p = 0; p + 1 < g.nx; ++p) {
        const JIX_LONG v = i * g.nx + p;
        // The cell is split along the diagonal from v + nx to v + 1. With nx = 3 and v = 0 the
        // triangles are (0, 3, 1) and (1, 3, 4), so both share the edge between 3 and 1.
        if (!triangle(v, v + g.nx, v + 1) || !triangle(v + 1, v + g.nx, v + g.nx + 1)) return false;
      }
    }
    return true;
  }
  // Tracing starts from the crossings stored in the record, so the whole grid is collected first.
  if (!collect_grid_crossings(g, valid, r.value, r)) return false;
  return JIX_igContourTraceGrid(&r, &g, r.value) != 0;
}

// While *first is set, the point replaces both limits, so the starting contents of mn and mx do
// not matter. The flag is shared by all levels of one computation.
void enter_range(const double p[3], double mn[3], double mx[3], int *first) {
  for (int k = 0; k < 3; ++k) {
    if (*first || p[k] < mn[k]) mn[k] = p[k];
    if (*first || p[k] > mx[k]) mx[k] = p[k];
  }
  *first = 0;
}

// Map mode of the coordinate stage: xyz (3 x raw_count, owned) projected.
int project_level(JIX_GR_CONTOUR_DATA *c, JIX_GR_CONTOUR_LEVEL *r, std::unique_ptr<void, MemFree> xyz, double mn[3],
                  double mx[3], int *first) {
  // Zeroed counts make the level draw nothing, while its buffers stay with the record for reuse or
  // release.
  auto empty = [r]() {
    r->n_vertices = r->conn_length = r->n_polylines = 0;
    return 0;
  };
  if (r->n_polylines == 0) return empty();
  const bool dbl = c->precisiongraph == 1;
  // The projection gives back only two numbers per vertex, so the height of the level's first
  // vertex is saved before the buffer goes and is given to every projected vertex.
  const double z0 = dbl ? static_cast<double *>(xyz.get())[2] : static_cast<float *>(xyz.get())[2];
  nrdrv::Temps temps;
  JIX_MEMINT dims[2] = {3, r->raw_count};
  JIX_VPTR coords = temps.own(JIX_ImportArray(2, dims, dbl ? JIX_TYP_DOUBLE : JIX_TYP_FLOAT,
                                              static_cast<UCHAR *>(xyz.get()), nullptr, nullptr));
  JIX_MEMINT cdim[1] = {r->conn_length};
  JIX_VPTR conn_in = temps.own(
      JIX_ImportArray(1, cdim, JIX_TYP_LONG, reinterpret_cast<UCHAR *>(r->connectivity), nullptr, nullptr));
  JIX_VPTR conn_out = temps.own(JIX_Gettmp());
  // The stored MAP_STRUCTURE is a map record when it is named !MAP or is
  // anonymous with !MAP's layout; an anonymous structure of another layout
  // places nothing on the map.
  JIX_VPTR stored = contour_pointee(c->mapinfo);
  // The variable exists at this point, because the coordinate stage comes here only after finding
  // it.
  if (!(stored->type == JIX_TYP_STRUCT && map_layout(stored->value.s.sdef))) return empty();
  JIX_MAP *map = reinterpret_cast<JIX_MAP *>(stored->value.s.arr->data);
  const int fill = (c->contourflags & JIX_CONTOUR_F_FILL) ? 1 : 0;
  JIX_VPTR uv = temps.own(JIX_MapProjectPolys(1, &coords, map, fill, conn_out, conn_in, 0, 3));
  // Both temporaries were made over buffers owned elsewhere, so they go before xyz is freed and
  // before the connectivity may be reallocated.
  temps.drop(coords);
  temps.drop(conn_in);
  xyz.reset();
  if (!(uv->flags & JIX_VAR_ARRAY)) return empty();
  // The vertex count may differ from raw_count after projection, so it is derived from the result:
  // 10 numbers are 5 vertices.
  const JIX_MEMINT m = uv->value.arr->n_elts / 2;
  if (m > INT32_MAX) return empty();
  double *out = static_cast<double *>(
      JIX_MemAlloc(static_cast<size_t>(3 * m) * sizeof(double), kContourMapVertexPurpose, MSG_RET));
  if (!out) return empty();
  const double *p = reinterpret_cast<const double *>(uv->value.arr->data);
  for (JIX_MEMINT i = 0; i < m; ++i) {
    out[3 * i] = p[2 * i];
    out[3 * i + 1] = p[2 * i + 1];
    out[3 * i + 2] = z0;
    enter_range(out + 3 * i, mn, mx, first);
  }
  JIX_VPTR groups = JIX_VarTypeConvert(conn_out, JIX_TYP_LONG);
  // The conversion can hand back its own argument, which temps already owns; taking it twice would
  // release it twice.
  if (groups != conn_out) temps.own(groups);
  JIX_MEMINT nc = 0;
  char *dc = nullptr;
  if (groups->flags & JIX_VAR_ARRAY) JIX_VarGetData(groups, &nc, &dc, 1);
  if (nc > INT32_MAX) nc = 0;
  if (r->conn_capacity < nc) {
    // Growth works on a copy of the pointer, so the record is changed only after success.
    JIX_LONG *grown = r->connectivity;
    if (!contour_grow(&grown, nc, kContourLevelConnPurpose)) {
      JIX_MemFreeQuiet(out);
      return empty();
    }
    r->connectivity = grown;
    r->conn_capacity = static_cast<JIX_LONG>(nc);
  } else if (r->connectivity) {
    // A buffer that is already large enough is reused, and clearing its full capacity leaves no
    // old groups behind the new ones.
    std::memset(r->connectivity, 0, static_cast<size_t>(r->conn_capacity) * sizeof(JIX_LONG));
  }
  if (nc > 0) std::memcpy(r->connectivity, dc, static_cast<size_t>(nc) * sizeof(JIX_LONG));
  r->conn_length = static_cast<JIX_LONG>(nc);
  // From here the record owns the projected block. The polygon count below is taken again from the
  // new connectivity, as the earlier one described the unprojected shape.
  r->vertices = out;
  r->n_vertices = static_cast<JIX_LONG>(m);
  r->n_polylines = static_cast<JIX_LONG>(JIX_GrConnCountPolys(r->connectivity, r->conn_length));
  r->coords_made = 1;
  return 1;
}

}  // namespace
}  // namespace jix

using namespace jix;

extern "C" {

int JIX_igContourGeomVertexValid(const JIX_GR_CONTOUR_GEOM *geom, JIX_LONG v) {
  // The other formats have no stored coordinates to test, so the vertex passes. In formats 3 and 4
  // a NaN in x, y or z rejects it, while an infinite coordinate does not.
  if (geom->geom_format != 3 && geom->geom_format != 4) return 1;
  for (int k = 0; k < 3; ++k)
    if (std::isnan(geom_component(*geom, 3 * static_cast<JIX_LONG64>(v) + k))) return 0;
  return 1;
}

// Sets the value limits from the z components when the geometry itself supplies the values.
// Heights of 5, NaN and 2 give 2 to 5; with no finite height the range is 0 to 1.
void JIX_igContourGeomZRange(JIX_GR_CONTOUR_DATA *c) {
  JIX_LONG precision = 0;
  JIX_VPTR v = contour_pointee(c->geom);
  void *data = float_data(v, &precision);
  double lo = 0, hi = 1;
  bool any = false;
  if (data) {
    const JIX_MEMINT n = dim_of(v, 1) * (c->geom_format == 4 ? dim_of(v, 2) : 1);
    // The second test keeps the z index inside the array whatever its dimensions say.
    for (JIX_MEMINT i = 0; i < n && 3 * i + 2 < v->value.arr->n_elts; ++i) {
      const double z = precision ? static_cast<double *>(data)[3 * i + 2]
                                 : static_cast<double>(static_cast<float *>(data)[3 * i + 2]);
      if (!std::isfinite(z)) continue;
      if (!any || z < lo) lo = z;
      if (!any || z > hi) hi = z;
      any = true;
    }
  }
  if (!any) {
    lo = 0;
    hi = 1;
  }
  // A limit with its flag set was given explicitly and is kept; only the other one follows the
  // data.
  if (!(c->contourflags & JIX_CONTOUR_F_MAX_VALUE)) c->maxval = hi;
  if (!(c->contourflags & JIX_CONTOUR_F_MIN_VALUE)) c->minval = lo;
}

void JIX_igContourDataRange(JIX_GR_CONTOUR_GEOM *g) {
  for (int k = 0; k < 3; ++k) g->min[k] = g->max[k] = 0;
  bool seen[3] = {false, false, false};
  // Each component keeps its own seen mark, so a NaN in x does not hold back y or z. A component
  // without finite values keeps the range 0 to 0.
  auto enter = [g, &seen](int k, double x) {
    if (!std::isfinite(x)) return;
    if (!seen[k] || x < g->min[k]) g->min[k] = x;
    if (!seen[k] || x > g->max[k]) g->max[k] = x;
    seen[k] = true;
  };
  const JIX_LONG64 n = static_cast<JIX_LONG64>(g->nx) * g->ny;
  if (g->geom_format == 2) {
    if (n > 0) {
      // In format 2 the coordinates are the column and row numbers, so a grid of 4 by 3 spans 0 to
      // 3 and 0 to 2 without a scan.
      g->max[0] = g->nx - 1;
      g->max[1] = g->ny - 1;
    }
    for (JIX_LONG64 v = 0; v < n; ++v) enter(2, contour_value(*g, v));
  } else if (g->geom_format == 3 || g->geom_format == 4) {
    for (JIX_LONG64 v = 0; v < n; ++v)
      for (int k = 0; k < 3; ++k) enter(k, geom_component(*g, 3 * v + k));
  }
}

// Fills g with pointers into the instance's variables, copying nothing, so g is good only while
// those variables stay unchanged. It also records the precisions in c, and returns 0 when there is
// nothing that can be contoured.
int JIX_igContourGetGeom(JIX_GR_CONTOUR_DATA *c, int validate, JIX_GR_CONTOUR_GEOM *g) {
  std::memset(g, 0, sizeof *g);
  JIX_LONG data_precision = 0, geom_precision = 0;
  JIX_VPTR dv = contour_pointee(c->data);
  JIX_VPTR gv = contour_pointee(c->geom);
  void *data = float_data(dv, &data_precision);
  void *geom = float_data(gv, &geom_precision);
  // A geometry array must hold whole (x, y, z) triples in its shape.
  if (geom) {
    // Format 3 accepts [3] or [3, n], and format 4 needs [3, nx, ny]. An array of another shape is
    // treated as absent.
    const bool shaped = dim_of(gv, 0) == 3 && ((c->geom_format == 3 && gv->value.arr->n_dim <= 2) ||
                                               (c->geom_format == 4 && gv->value.arr->n_dim == 3));
    if (!shaped) geom = nullptr;
  }
  if (data) {
    if (c->data_format == 1) {
      g->nx = static_cast<JIX_LONG>(dv->value.arr->n_elts);
      g->ny = 1;
    } else if (c->data_format == 2 && dv->value.arr->n_dim <= 2) {
      g->nx = static_cast<JIX_LONG>(dim_of(dv, 0));
      g->ny = static_cast<JIX_LONG>(dim_of(dv, 1));
    } else {
      return 0;
    }
    c->precisiondata = data_precision;
    g->value_format = c->data_format;
    (data_precision ? reinterpret_cast<void *&>(g->values_d) : reinterpret_cast<void *&>(g->values_f)) = data;
  } else if (geom) {
    g->nx = static_cast<JIX_LONG>(dim_of(gv, 1));
    g->ny = c->geom_format == 4 ? static_cast<JIX_LONG>(dim_of(gv, 2)) : 1;
    // The scan is skipped when both limits were given, since it would change neither of them.
    if (validate && (c->contourflags & (JIX_CONTOUR_F_MAX_VALUE | JIX_CONTOUR_F_MIN_VALUE)) !=
                        (JIX_CONTOUR_F_MAX_VALUE | JIX_CONTOUR_F_MIN_VALUE))
      JIX_igContourGeomZRange(c);
    c->precisiongeom = geom_precision;
    c->precisiondata = geom_precision;
    // Values and geometry now share one pointer, which is how the computation later recognises
    // that the coordinates are not separate.
    g->value_format = c->geom_format;
    (geom_precision ? reinterpret_cast<void *&>(g->values_d) : reinterpret_cast<void *&>(g->values_f)) = geom;
  } else {
    return 0;
  }
  const JIX_LONG64 n = static_cast<JIX_LONG64>(g->nx) * g->ny;
  // The geometry is used only if it has exactly one triple per value. Otherwise a grid of values
  // falls back to its column and row numbers, and a plain vector gives up.
  if (geom && gv->value.arr->n_elts == 3 * n) {
    c->precisiongeom = geom_precision;
    g->geom_format = c->geom_format;
    (geom_precision ? reinterpret_cast<void *&>(g->geom_d) : reinterpret_cast<void *&>(g->geom_f)) = geom;
  } else if (g->value_format == 1) {
    // A vector of values without a geometry gives no coordinates: nothing to
    // contour.
    return 0;
  } else if (g->value_format == 2) {
    c->precisiongeom = c->precisiondata;
    g->geom_format = 2;
    g->geom_f = g->values_f;
    g->geom_d = g->values_d;
  } else {
    return 0;
  }
  if (JIX_VPTR pv = contour_pointee(c->polygons);
      pv && (pv->flags & JIX_VAR_ARRAY) && pv->type == JIX_TYP_LONG && pv->value.arr->n_elts <= INT32_MAX) {
    g->conn = reinterpret_cast<JIX_LONG *>(pv->value.arr->data);
    g->conn_length = static_cast<JIX_LONG>(pv->value.arr->n_elts);
    // Grids do not use the polygon list, so only irregular data has it checked against the vertex
    // count.
    if (validate && (g->value_format == 1 || g->value_format == 3)) {
      JIX_LONG64 n_polygons = 0;
      if (!JIX_GrPolyMakeConnArrValid(g->conn, g->conn_length, g->nx, &n_polygons, 1)) return 0;
    }
  }
  JIX_igContourDataRange(g);
  double e[3], m = 0;
  for (int k = 0; k < 3; ++k) {
    e[k] = g->max[k] - g->min[k];
    if (e[k] > m) m = e[k];
  }
  if (m == 0) m = 1;
  // Stretches each axis to the largest extent. Extents of 10, 5 and 0 with anisotropy 1 give
  // scales 1, 2 and 1; the flat axis takes its anisotropy directly, which avoids a division by
  // zero.
  for (int k = 0; k < 3; ++k) g->scale[k] = e[k] == 0 ? c->anisotropy[k] : m * c->anisotropy[k] / e[k];
  return 1;
}

// Returns the array held by c_value, which stays owned by that heap variable, or null when there
// are no levels or no memory. Explicit values are used as they stand; otherwise the axis tick
// routine proposes them from minval and maxval.
double *JIX_igContourLevelValues(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c) {
  JIX_LONG n = c->nlevels;
  double t0 = 0, d = 0;
  const bool given = (c->contourflags & JIX_CONTOUR_F_C_VALUE) != 0;
  if (!given) {
    int count = n;
    int minor = 0;
    const double range[2] = {c->minval, c->maxval};
    double axis_range[2], tick_range[2];
    d = 0;
    JIX_igAxisComputeTicks(0, 1, &count, 0, &minor, 0, range, axis_range, tick_range, &d);
    t0 = tick_range[0];
    if (!(c->contourflags & JIX_CONTOUR_F_N_LEVELS)) {
      n = count;
    } else {
      // A fixed number of levels is spread evenly over the tick range: 0 to 100 with n = 5 gives a
      // step of 25 and the levels 0, 25, 50, 75 and 100. A single level has step 0 and sits at the
      // start.
      d = n > 1 ? (tick_range[1] - tick_range[0]) / (n - 1) : 0;
    }
  }
  JIX_VPTR cv = contour_pointee(c->c_value);
  // Only a DOUBLE array can be handed out below, so a variable holding anything else is discarded
  // and replaced.
  if (cv && !((cv->flags & JIX_VAR_ARRAY) && cv->type == JIX_TYP_DOUBLE)) {
    contour_drop(&c->c_value);
    cv = nullptr;
  }
  if (cv) {
    const JIX_MEMINT m = cv->value.arr->n_elts;
    if (m != n || m != c->nlevels) {
      // The old records are released while nlevels still tells how many there are; changing the
      // count first would make the release walk the wrong number.
      if (obj) JIX_igContourFreeLevels(c, MSG_LONGJMP, nullptr);
      if (given) {
        c->nlevels = static_cast<JIX_LONG>(m);
      } else {
        c->nlevels = n;
        contour_drop(&c->c_value);
        cv = nullptr;
      }
    }
  } else {
    // The same order holds here: release by the old count, then store the new one.
    if (n != c->nlevels && obj) JIX_igContourFreeLevels(c, MSG_LONGJMP, nullptr);
    c->nlevels = n;
  }
  if (!cv) {
    if (c->nlevels <= 0) return nullptr;
    JIX_VPTR v = nullptr;
    if (!JIX_MakeTempVectorErrstate(JIX_TYP_DOUBLE, c->nlevels, JIX_ARR_FILL_ZERO, &v, MSG_RET, nullptr))
      return nullptr;
    JIX_HEAPVAR *hv = JIX_HeapVarNew(JIX_TYP_PTR, v, JIX_HEAPVAR_NEW_NOAUTO | JIX_HEAPVAR_NEW_STEAL, MSG_RET);
    JIX_Deltmp(v);
    if (!hv) return nullptr;
    // The new variable is kept in the instance, so a later call with the same count writes into it
    // instead of making another.
    c->c_value = hv->hvid;
    cv = &hv->var;
  }
  double *levels = reinterpret_cast<double *>(cv->value.arr->data);
  if (given) return levels;
  double t = t0;
  for (JIX_LONG k = 0; k < c->nlevels; ++k) {
    levels[k] = t;
    t += d;
  }
  return levels;
}

int JIX_igContourLevelCoords(JIX_GR_CONTOUR_DATA *c, const JIX_GR_CONTOUR_GEOM *g, JIX_GR_CONTOUR_LEVEL *r,
                             double range_min[3], double range_max[3], int *first) {
  // A level without crossings has no coordinates to make and leaves the range untouched.
  if (r->raw_count <= 0) return 0;
  const bool dbl = c->precisiongraph == 1;
  const size_t n = 3 * static_cast<size_t>(r->raw_count);
  std::unique_ptr<void, MemFree> xyz(
      JIX_MemAlloc(n * (dbl ? sizeof(double) : sizeof(float)), kContourVertexPurpose, MSG_RET));
  if (!xyz) {
    r->n_vertices = r->conn_length = r->n_polylines = 0;
    return 0;
  }
  const bool map = contour_heapvar(c->mapinfo) != nullptr;
  const JIX_LONG nx = g->nx;
  for (JIX_LONG i = 0; i < r->raw_count; ++i) {
    const JIX_GR_CONTOUR_VERTEX &s = r->vertex_sources[i];
    const double t = s.fraction;
    double p[3] = {0, 0, 0};
    if (g->geom_format == 2) {
      // A vertex number is split into column and row: with nx = 4, vertex 6 lies at x = 2, y = 1,
      // and its value serves as z.
      const double a[3] = {static_cast<double>(s.first % nx), static_cast<double>(s.first / nx),
                           contour_value(*g, s.first)};
      const double b[3] = {static_cast<double>(s.second % nx), static_cast<double>(s.second / nx),
                           contour_value(*g, s.second)};
      // The fraction runs from the first end to the second: for a = 2, b = 6 and t = 0.25 the
      // result is 2 - 0.25 * (2 - 6) = 3.
      for (int k = 0; k < 3; ++k) p[k] = a[k] - t * (a[k] - b[k]);
    } else {
      for (int k = 0; k < 3; ++k) {
        const double a = geom_component(*g, 3 * static_cast<JIX_LONG64>(s.first) + k);
        const double b = geom_component(*g, 3 * static_cast<JIX_LONG64>(s.second) + k);
        p[k] = a - t * (a - b);
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (dbl) {
        static_cast<double *>(xyz.get())[3 * i + k] = p[k];
      } else {
        static_cast<float *>(xyz.get())[3 * i + k] = static_cast<float>(p[k]);
      }
    }
    // With a map, the range is gathered from the projected points instead, since these positions
    // are not the ones shown.
    if (!map) enter_range(p, range_min, range_max, first);
  }
  r->n_polylines = static_cast<JIX_LONG>(JIX_GrConnCountPolys(r->connectivity, r->conn_length));
  if (map) return project_level(c, r, std::move(xyz), range_min, range_max, first);
  // Ownership of the block passes to the record, which frees it in a later reset or release.
  r->vertices = xyz.release();
  r->n_vertices = r->raw_count;
  r->coords_made = 1;
  return 1;
}

void JIX_igContourCompute(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate) {
  if (obj) {
    const JIX_HVID id = obj->hvid;
    // The object may not survive this call, so it is found again by its identifier, and c is taken
    // anew from what was found.
    JIX_igSrcDestDestroyAll(id, action, errstate);
    obj = JIX_HeapVarHashFind(id);
    if (!obj) return;
    if ((obj->flags & JIX_HV_STALE) && !JIX_igContourRestore(obj, 0, action, errstate)) return;
    c = JIX_igContourPart(obj);
  }
  c->contourflags |= JIX_CONTOUR_F_LABELS_STALE | JIX_CONTOUR_F_TICKS_STALE;
  JIX_GR_CONTOUR_GEOM g;
  if (!JIX_igContourGetGeom(c, 1, &g)) {
    c->contourflags |= JIX_CONTOUR_F_EMPTY;
    return;
  }
  // Grids with implied coordinates and values read from the geometry share their pointers, so both
  // count as not separate.
  const bool separate = (g.geom_f || g.geom_d) && (g.geom_f != g.values_f || g.geom_d != g.values_d);
  // A map forces double precision, which matches the double array that the projection stores.
  c->precisiongraph = (c->precisiondata == 1 || c->precisiongeom == 1 || c->mapinfo) ? 1 : 0;
  const bool fill = (c->contourflags & JIX_CONTOUR_F_FILL) != 0;
  // This has to come before the records are fetched, as it may free the level array and change
  // nlevels.
  const double *levels = JIX_igContourLevelValues(obj, c);
  if (!levels) {
    c->contourflags |= JIX_CONTOUR_F_EMPTY;
    return;
  }
  // Fill mode makes one band between neighbouring levels, so 5 levels give 4 records in use and a
  // single level gives none.
  const JIX_LONG n_records = fill ? c->nlevels - 1 : c->nlevels;
  JIX_GR_CONTOUR_LEVEL *records = obj ? JIX_igContourLevels(c) : nullptr;
  if (!records) {
    // The block has room for nlevels records even in fill mode, because the release walks that
    // many; the unused last one stays zeroed and has nothing to free.
    const size_t bytes = static_cast<size_t>(c->nlevels > 0 ? c->nlevels : 1) * sizeof(JIX_GR_CONTOUR_LEVEL);
    records = static_cast<JIX_GR_CONTOUR_LEVEL *>(JIX_MemAlloc(bytes, kContourLevelPurpose, MSG_RET));
    if (!records) {
      c->levelinfo = 0;
      c->contourflags |= JIX_CONTOUR_F_EMPTY;
      return;
    }
    std::memset(static_cast<void *>(records), 0, bytes);
    c->levelinfo = static_cast<JIX_LONG64>(reinterpret_cast<uintptr_t>(records));
  }
  // Built only now because reading the geometry may have just set minval and maxval.
  const Validity valid{g, c->minval, c->maxval, separate};
  double mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
  int first = 1;
  for (JIX_LONG k = 0; k < n_records; ++k) {
    if (interrupt_pending()) {
      // Stopped between levels: nothing half made is shown, and the next
      // look computes the levels again.
      for (JIX_LONG j = k; j < n_records; ++j) reset_record(records[j]);
      c->contourflags |= JIX_CONTOUR_F_EMPTY | JIX_CONTOUR_F_LEVELS_STALE;
      return;
    }
    JIX_GR_CONTOUR_LEVEL &r = records[k];
    reset_record(r);
    if (fill) {
      // Levels may be given in falling order: 30 followed by 20 still makes the band from 20 to
      // 30.
      r.value = std::fmin(levels[k], levels[k + 1]);
      r.upper_value = std::fmax(levels[k], levels[k + 1]);
    } else {
      r.value = r.upper_value = levels[k];
    }
    if (!build_record(g, valid, fill, r)) {
      c->contourflags |= JIX_CONTOUR_F_EMPTY;
      return;
    }
    if (r.raw_count > 0) JIX_igContourLevelCoords(c, &g, &r, mn, mx, &first);
  }
  // Cleared only after all records are built, so an earlier return leaves the contour marked
  // empty.
  c->contourflags &= ~JIX_CONTOUR_F_EMPTY;
  if (obj) {
    // No level produced a vertex, so the object gets a zero range.
    if (first) {
      for (int k = 0; k < 3; ++k) mn[k] = mx[k] = 0;
    }
    igGraphicSetXYZRange(obj, mn[0], mx[0], mn[1], mx[1], mn[2], mx[2]);
  }
}

int JIX_igContourEnsure(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate) {
  if (!c->levelinfo || (c->contourflags & JIX_CONTOUR_F_LEVELS_STALE)) {
    // Cleared before the computation, not after, so that an interrupted run can set the mark again
    // and the next call starts over.
    c->contourflags &= ~JIX_CONTOUR_F_LEVELS_STALE;
    JIX_igContourCompute(obj, c, action, errstate);
    // The object may be gone or its data moved by now; a missing object gives a null part, which
    // the return below turns into 0.
    if (obj) c = JIX_igContourPart(JIX_HeapVarHashFind(obj->hvid));
  }
  return c && !(c->contourflags & JIX_CONTOUR_F_EMPTY) ? 1 : 0;
}

}  // extern "C"
