// INTERVAL_VOLUME: the region of a scalar field between two values, as
// tetrahedra. The run is ISOSURFACE's (grid cells cut into five tetrahedra
// or the tetrahedra of a mesh, merged vertices, secondary data); the kernel
// classifies each tetrahedron's values against the interval and hands the
// part inside it to the handler of its shape (the polyhedra are in
// poly_clip_ivol_cases.cpp).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/poly_clip.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {

void JIX_IvolReserve(JIX_ISO_STATE *s, int n) {
  const JIX_MEMINT verts_needed = 12 * static_cast<JIX_MEMINT>(n) + 3 * s->nverts;
  if (verts_needed > s->verts.capacity()) {
    s->verts.grow_to(verts_needed, 3 * s->nverts);
    if (s->sorted.capacity() > 0) s->sorted.grow_to(s->verts.capacity() / 3, s->nverts);
  }
  s->conn.grow_to(4 * static_cast<JIX_MEMINT>(n) + s->nconn, s->nconn);
  if (s->k > 0) {
    const JIX_MEMINT size = JIX_TypeSizeFunc(s->aux_type);
    s->aux_out.grow_to((4 * s->k * n + s->naux_out) * size, s->naux_out * size);
  }
}

void JIX_IvolStoreAux(JIX_ISO_STATE *s) {
  const JIX_MEMINT size = JIX_TypeSizeFunc(s->aux_type);
  const double *values = s->aux_tmp.data();
  for (JIX_MEMINT j = 0; j < s->k; ++j)
    JIX_IsoStoreValue(s->aux_out.data() + (s->naux_out + j) * size, s->aux_type, values[j]);
  s->naux_out += s->k;
}

namespace {

bool is_grid_point(const float p[3]) {
  return std::floor(p[0]) == p[0] && std::floor(p[1]) == p[1] && std::floor(p[2]) == p[2];
}

// A grid point searched for in the earlier cells around the current one
// that the usual search leaves out: those with a larger x (or y, a layer
// down). A cut point is made by every tetrahedron that holds its edge, so
// the first cell holding it always has it; a grid point need not be made
// there (a corner on the cut level of a corner tetrahedron gives nothing),
// and the next cells to make it may lie on either side of that one.
JIX_MEMINT find_grid_point_around(JIX_ISO_STATE *s, const float point[3]) {
  const JIX_MEMINT cx = s->nx - 1, cy = s->ny - 1, slab = cx * cy;
  const JIX_MEMINT cell = s->search_cells[0];
  const JIX_MEMINT x = cell % cx, y = (cell / cx) % cy, z = cell / slab;
  constexpr int kAround[6][3] = {{1, -1, 0}, {1, -1, -1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1}, {-1, 1, -1}};
  JIX_MEMINT usual[8];
  std::copy(s->search_cells, s->search_cells + 8, usual);
  std::fill(s->search_cells, s->search_cells + 8, JIX_MEMINT{-1});
  for (int i = 0; i < 6; ++i) {
    const JIX_MEMINT nx = x + kAround[i][0], ny = y + kAround[i][1], nz = z + kAround[i][2];
    if (nx >= 0 && nx < cx && ny >= 0 && ny < cy && nz >= 0) s->search_cells[i] = nx + cx * ny + slab * nz;
  }
  const JIX_MEMINT found = JIX_IsoFindVertexGrid(s, point);
  std::copy(usual, usual + 8, s->search_cells);
  return found;
}

JIX_MEMINT find_vertex(JIX_ISO_STATE *s, const float point[3], int grid) {
  if (!grid) return JIX_IsoFindVertexMesh(s, point);
  const JIX_MEMINT found = JIX_IsoFindVertexGrid(s, point);
  return found < 0 && is_grid_point(point) ? find_grid_point_around(s, point) : found;
}

}  // namespace

JIX_MEMINT JIX_IvolAddVertex(JIX_ISO_STATE *s, const float point[3], int grid, JIX_MEMINT a, JIX_MEMINT b,
                             double t) {
  const JIX_MEMINT found = find_vertex(s, point, grid);
  if (found >= 0) return found;
  const JIX_MEMINT index = s->nverts++;
  std::memcpy(s->verts.data() + 3 * index, point, 3 * sizeof(float));
  if (s->k > 0) {
    double *values = s->aux_tmp.data();
    for (JIX_MEMINT j = 0; j < s->k; ++j) {
      const double from = JIX_IsoReadValue(s->aux, s->aux_type, a * s->k + j);
      const double to = JIX_IsoReadValue(s->aux, s->aux_type, b * s->k + j);
      values[j] = from + (to - from) * t;
    }
    JIX_IvolStoreAux(s);
  }
  return index;
}

double JIX_IvolCutPoint(const float pa[3], const float pb[3], double va, double vb, JIX_MEMINT ia, JIX_MEMINT ib,
                        double level, float p[3]) {
  const bool from_a = ia <= ib;
  const float *p0 = from_a ? pa : pb, *p1 = from_a ? pb : pa;
  const double v0 = from_a ? va : vb, v1 = from_a ? vb : va;
  const double r = (level - v0) / (v1 - v0);
  for (int d = 0; d < 3; ++d) {
    const float diff = p1[d] - p0[d];
    p[d] = static_cast<float>(static_cast<double>(p0[d]) + static_cast<double>(diff) * r);
  }
  return (level - va) / (vb - va);
}

int JIX_IvolIsDegenerate(const JIX_LONG p[4], const float *verts) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (p[i] == p[j]) return 1;
  const float *p0 = verts + 3 * p[0], *p1 = verts + 3 * p[1], *p2 = verts + 3 * p[2], *p3 = verts + 3 * p[3];
  const float u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const float w[3] = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
  const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  float d3 = n[0] * p3[0];
  d3 += n[1] * p3[1];
  d3 += n[2] * p3[2];
  float d1 = n[0] * p1[0];
  d1 += n[1] * p1[1];
  d1 += n[2] * p1[2];
  return d3 - d1 == 0.0f ? 1 : 0;
}

void JIX_IvolWholeTetra(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid) {
  for (int i = 0; i < 4; ++i) {
    float p[3];
    JIX_IsoPosition(s, v[i], mesh_xyz, grid, p);
    const JIX_MEMINT index = JIX_IvolAddVertex(s, p, grid, v[i], v[i], 0.0);
    s->conn.data()[s->nconn++] = static_cast<JIX_LONG>(index);
  }
}

void JIX_IvolCornerTetra(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const float *mesh_xyz, int grid,
                         const double value[4], double lo, double hi, int code) {
  // The one inside vertex, lo <= v <= hi. At the cut level itself the
  // region is a single point; at the other end of the interval it is cut.
  const double level = code == 13 ? hi : lo;
  int i = 0;
  while (i < 4 && !(value[i] >= lo && value[i] <= hi)) ++i;
  if (i == 4 || value[i] == level) return;
  float corner[4][3];
  for (int j = 0; j < 4; ++j) JIX_IsoPosition(s, v[j], mesh_xyz, grid, corner[j]);
  JIX_LONG *conn = s->conn.data();
  conn[s->nconn++] = static_cast<JIX_LONG>(JIX_IvolAddVertex(s, corner[i], grid, v[i], v[i], 0.0));
  for (int j = 0; j < 4; ++j) {
    if (j == i) continue;
    float p[3];
    const double r = JIX_IvolCutPoint(corner[i], corner[j], value[i], value[j], v[i], v[j], level, p);
    conn[s->nconn++] = static_cast<JIX_LONG>(JIX_IvolAddVertex(s, p, grid, v[i], v[j], r));
  }
  // A vertex within rounding of the level gives cut points on the vertex.
  if (JIX_IvolIsDegenerate(conn + s->nconn - 4, s->verts.data())) s->nconn -= 4;
}

namespace {

// Room reserved for each case, in tetrahedra.
int reserved_for(int code) {
  switch (code) {
    case 40:
    case 13:
    case 310: return 1;
    case 121:
    case 112:
    case 211: return 5;
    case 202: return 6;
    default: return 3;  // the prisms
  }
}

}  // namespace

int JIX_IvolTetra(JIX_ISO_STATE *s, const JIX_MEMINT v[4], double lo, double hi, const float *mesh_xyz, int grid) {
  double value[4];
  const bool real = JIX_IsoIsRealType(s->data_type);
  for (int i = 0; i < 4; ++i) {
    value[i] = JIX_IsoReadValue(s->data, s->data_type, v[i]);
    if (real && !std::isfinite(value[i])) return 0;
  }
  int code = 0;
  for (double x : value) code += x < lo ? 100 : x <= hi ? 10 : 1;
  if (code == 4 || code == 400) return 0;
  JIX_IvolReserve(s, reserved_for(code));
  switch (code) {
    case 40: JIX_IvolWholeTetra(s, v, mesh_xyz, grid); break;
    case 13:
    case 310: JIX_IvolCornerTetra(s, v, mesh_xyz, grid, value, lo, hi, code); break;
    case 22:
    case 31:
    case 103:
    case 130:
    case 220:
    case 301: JIX_IvolPrism(s, v, mesh_xyz, grid, value, lo, hi); break;
    case 121: JIX_IvolCrystal121(s, v, mesh_xyz, grid, value, lo, hi); break;
    case 112:
    case 211: JIX_IvolCrystal211or112(s, v, mesh_xyz, grid, value, lo, hi, code); break;
    case 202: JIX_IvolCube(s, v, mesh_xyz, grid, value, lo, hi); break;
    default: JIX_Message(JIX_M_INTERR, MSG_RET, "int vol code error"); break;
  }
  return 0;
}

namespace {

void read_interval(JIX_VPTR *values, double params[2]) {
  static const char *const kNames[2] = {"Value0", "Value1"};
  for (int i = 0; i < 2; ++i) {
    if (values[i]->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(values[i], MSG_LONGJMP);
    params[i] = JIX_DoubleScalar(values[i]);
    if (std::isnan(params[i])) JIX_Message(JIX_M_BADARGNAN, MSG_LONGJMP, kNames[i]);
  }
  if (params[0] == params[1]) JIX_Message(JIX_M_CLIP_ISOEQUAL, MSG_LONGJMP);
  if (params[0] > params[1]) std::swap(params[0], params[1]);
}

void interval_tetra(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const double *params, const float *mesh_xyz, int grid) {
  JIX_IvolTetra(s, v, params[0], params[1], mesh_xyz, grid);
}

}  // namespace

void pro_interval_volume(int argc, JIX_VPTR argv[], char *argk) {
  JIX_IsoExtract(argc, argv, argk, JIX_ISO_KIND{2, read_interval, interval_tetra, 1});
}

}  // namespace jix
