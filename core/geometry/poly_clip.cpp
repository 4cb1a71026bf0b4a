// ISOSURFACE: the surface on which a scalar field equals a value, from a
// volume on the index grid or from the vertex values of a tetrahedral mesh.
// The grid is cut into five tetrahedra per cell, each tetrahedron adds zero,
// one or two triangles, coinciding triangle corners share one vertex, and
// secondary data per vertex is interpolated to the new vertices.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "geometry/poly_clip.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// ---- Tables of the extraction ----------------------------------------------

// End vertices (t, u) of the tetrahedron edges 4..9.
constexpr int kEdgeEnds[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

// The triangles of each case, by edge code, three per triangle; bit i of the
// case is set when the value at vertex i is at or above the isovalue.
struct CaseRow {
  // Counts edge codes, not triangles: 0, 3 or 6, so the kernel takes n / 3 as the number of
  // triangles.
  int n;
  // Codes run from 4 to 9, so code e stands for kEdgeEnds[e - 4]; entries past n are zero and must
  // not be read.
  int edges[6];
};
// Each row lists just the edges whose two ends lie on opposite sides. Case 1 (vertex 0 alone at or
// above) cuts edges 4, 5 and 6, which all start at vertex 0. Cases c and 15 - c cut the same edges
// with the opposite winding, so that triangles face the same way relative to the higher values;
// reordering a row's codes can flip them.
constexpr CaseRow kCases[16] = {
    {0, {}},
    {3, {4, 5, 6}},
    {3, {8, 7, 4}},
    {6, {5, 6, 8, 5, 8, 7}},
    {3, {7, 9, 5}},
    {6, {4, 9, 6, 4, 7, 9}},
    {6, {8, 5, 4, 8, 9, 5}},
    {3, {8, 9, 6}},
    {3, {6, 9, 8}},
    {6, {4, 9, 8, 4, 5, 9}},
    {6, {6, 7, 4, 6, 9, 7}},
    {3, {5, 9, 7}},
    {6, {5, 8, 6, 5, 7, 8}},
    {3, {4, 7, 8}},
    {3, {6, 5, 4}},
    {0, {}},
};

// The five tetrahedra of a cell by its parity ((x + y + z) even: row 0), as
// cell corners n = x bit + 2 * y bit + 4 * z bit. All are positively
// oriented, and neighbouring cells cut their shared faces alike.
constexpr int kCellTetra[2][5][4] = {
    {{0, 1, 2, 4}, {4, 7, 5, 1}, {1, 3, 2, 7}, {2, 6, 4, 7}, {1, 2, 4, 7}},
    {{0, 1, 3, 5}, {3, 6, 5, 7}, {0, 5, 6, 4}, {6, 0, 2, 3}, {6, 5, 0, 3}},
};

}  // namespace

bool JIX_IsoIsRealType(int type) { return type == JIX_TYP_FLOAT || type == JIX_TYP_DOUBLE; }

namespace {

// Stores value in an element of type: integers rounded to the nearest, halves
// away from zero, and held within the type's range.
template <class T> void store_as(UCHAR *dst, double value) {
  T out;
  if constexpr (std::numeric_limits<T>::is_integer) {
    const double r = std::round(value);
    // The limits are compared as doubles. The largest 64-bit integers round up when converted, to
    // 2^63 or 2^64, so the test on hi must be >= for the cast not to overflow. For a BYTE, 300.0
    // becomes 255 and -2.5 rounds to -3 and becomes 0.
    const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    out = r <= lo ? std::numeric_limits<T>::lowest() : r >= hi ? std::numeric_limits<T>::max() : static_cast<T>(r);
  } else {
    out = static_cast<T>(value);
  }
  // Copied as bytes because dst points into a byte buffer and need not be aligned for T.
  std::memcpy(dst, &out, sizeof out);
}

}  // namespace

// The inverse of JIX_IsoReadValue, with the same list of types; for another type dst is left as it
// was.
void JIX_IsoStoreValue(UCHAR *dst, int type, double value) {
  switch (type) {
    case JIX_TYP_BYTE: store_as<UCHAR>(dst, value); break;
    case JIX_TYP_INT: store_as<JIX_INT>(dst, value); break;
    case JIX_TYP_LONG: store_as<JIX_LONG>(dst, value); break;
    case JIX_TYP_FLOAT: store_as<float>(dst, value); break;
    case JIX_TYP_DOUBLE: store_as<double>(dst, value); break;
    case JIX_TYP_UINT: store_as<JIX_UINT>(dst, value); break;
    case JIX_TYP_ULONG: store_as<JIX_ULONG>(dst, value); break;
    case JIX_TYP_LONG64: store_as<JIX_LONG64>(dst, value); break;
    case JIX_TYP_ULONG64: store_as<JIX_ULONG64>(dst, value); break;
    default: break;
  }
}

// Undoes g = x + nx * (y + ny * z), so stride[2] must already hold nx * ny. With nx = 4 and ny =
// 3, element 17 gives x = 17 % 4 = 1, y = (17 % 12) / 4 = 1 and z = 17 / 12 = 1.
void JIX_IsoPosition(const JIX_ISO_STATE *s, JIX_MEMINT g, const float *mesh_xyz, int grid, float p[3]) {
  if (grid) {
    p[0] = static_cast<float>(g % s->nx);
    p[1] = static_cast<float>((g % s->stride[2]) / s->nx);
    p[2] = static_cast<float>(g / s->stride[2]);
  } else {
    std::memcpy(p, mesh_xyz + 3 * g, 3 * sizeof(float));
  }
}

namespace {

// Exact equality without a tolerance: points that differ in the last digit stay separate vertices,
// and a NaN coordinate matches nothing.
bool same_point(const float *a, const float *b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Room for t more triangles.
void make_room(JIX_ISO_STATE *s, int t) {
  // Capacities count elements, here floats, and the worst case is three new vertices per triangle.
  const JIX_MEMINT verts_needed = 3 * (s->nverts + 3 * t);
  if (verts_needed > s->verts.capacity()) {
    s->verts.grow_to(verts_needed, 3 * s->nverts);
    // The sorted index needs a slot for each vertex the store can hold, so it grows together with
    // verts. Its capacity is zero in grid mode, where it is not used.
    if (s->sorted.capacity() > 0) s->sorted.grow_to(s->verts.capacity() / 3, s->nverts);
  }
  // A triangle takes four elements, the count 3 and its three indices. Growing moves the buffer,
  // so pointers taken from data() before this call are no longer valid.
  s->conn.grow_to(s->nconn + 4 * t + 1, s->nconn);
  if (s->k > 0) {
    const JIX_MEMINT size = JIX_TypeSizeFunc(s->aux_type);
    // naux_out counts values while aux_out counts bytes, hence the factor size on both arguments.
    s->aux_out.grow_to((s->naux_out + 3 * s->k * t) * size, s->naux_out * size);
  }
}

}  // namespace

// The index counts elements of the given type, not bytes. The 64-bit integers lose their low
// digits beyond 2^53.
double JIX_IsoReadValue(const void *data, int type, JIX_MEMINT i) {
  switch (type) {
    case JIX_TYP_BYTE: return static_cast<const UCHAR *>(data)[i];
    case JIX_TYP_INT: return static_cast<const JIX_INT *>(data)[i];
    case JIX_TYP_LONG: return static_cast<const JIX_LONG *>(data)[i];
    case JIX_TYP_FLOAT: return static_cast<const float *>(data)[i];
    case JIX_TYP_DOUBLE: return static_cast<const double *>(data)[i];
    case JIX_TYP_UINT: return static_cast<const JIX_UINT *>(data)[i];
    case JIX_TYP_ULONG: return static_cast<const JIX_ULONG *>(data)[i];
    case JIX_TYP_LONG64: return static_cast<double>(static_cast<const JIX_LONG64 *>(data)[i]);
    case JIX_TYP_ULONG64: return static_cast<double>(static_cast<const JIX_ULONG64 *>(data)[i]);
    default: return 0.0;
  }
}

JIX_MEMINT JIX_IsoFindVertexGrid(JIX_ISO_STATE *s, const float point[3]) {
  const JIX_MEMINT *start = s->cell_start.data();
  const float *v = s->verts.data();
  for (JIX_MEMINT cell : s->search_cells) {
    if (cell < 0) continue;
    // The vertices of a cell are numbered consecutively from its start to the start of the next
    // cell. The current cell has no successor yet (-1), so its range runs to the newest vertex.
    // With starts 0, 5, 5, -1, cell 0 owns vertices 0 to 4, cell 1 none, and cell 2 those from 5
    // on.
    const JIX_MEMINT end = start[cell + 1] < 0 ? s->nverts : start[cell + 1];
    for (JIX_MEMINT i = start[cell]; i < end; ++i)
      if (same_point(v + 3 * i, point)) return i;
  }
  return -1;
}

// A result of -1 has a side effect: index nverts is already in the sorted list, so the caller must
// append the point as that vertex before the next search. The list must have room for one more
// entry.
JIX_MEMINT JIX_IsoFindVertexMesh(JIX_ISO_STATE *s, const float point[3]) {
  JIX_MEMINT *sorted = s->sorted.data();
  const float *v = s->verts.data();
  const JIX_MEMINT count = s->nverts;
  if (count == 0) {
    sorted[0] = 0;
    return -1;
  }
  auto x_of = [&](JIX_MEMINT at) { return v[3 * sorted[at]]; };
  // Bisects on x alone. Without an equal x, mid ends at the last entry probed, which is next to
  // the place where the point belongs.
  JIX_MEMINT lo = 0, hi = count - 1, mid = 0;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    const float xm = x_of(mid);
    if (xm == point[0]) break;
    if (xm > point[0])
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  // Several vertices may share this x, and bisection can land anywhere among them, so the run is
  // searched upwards from mid and then downwards. Both loops end at once when no x is equal.
  for (JIX_MEMINT i = mid; i < count && x_of(i) == point[0]; ++i)
    if (same_point(v + 3 * sorted[i], point)) return sorted[i];
  for (JIX_MEMINT i = mid - 1; i >= 0 && x_of(i) == point[0]; --i)
    if (same_point(v + 3 * sorted[i], point)) return sorted[i];
  // For x values 1, 3, 5 and a point at 4, the probes are 3 and then 5, mid is 2, and the point
  // goes in at 2, before the 5. A point with an equal x goes in at mid, which keeps the order too.
  const JIX_MEMINT at = point[0] > x_of(mid) ? mid + 1 : mid;
  std::memmove(sorted + at + 1, sorted + at, static_cast<size_t>(count - at) * sizeof *sorted);
  sorted[at] = count;
  return -1;
}

// Classifies the four vertices, computes all cut points of the case, and only then merges them
// into the store and writes the triangles. The order of v decides the facing of the triangles.
void JIX_IsoTetra(JIX_ISO_STATE *s, const JIX_MEMINT v[4], double isovalue, const float *mesh_xyz, int grid) {
  double value[4];
  const bool real = JIX_IsoIsRealType(s->data_type);
  for (int i = 0; i < 4; ++i) {
    value[i] = JIX_IsoReadValue(s->data, s->data_type, v[i]);
    // One infinite or NaN value drops the whole tetrahedron, which leaves a gap in the surface
    // there. Integer types cannot hold such values.
    if (real && !std::isfinite(value[i])) return;
  }
  int c = 0;
  for (int i = 0; i < 4; ++i)
    if (value[i] >= isovalue) c |= 1 << i;
  const CaseRow &row = kCases[c];
  if (row.n == 0) return;

  float corner[4][3];
  for (int i = 0; i < 4; ++i) JIX_IsoPosition(s, v[i], mesh_xyz, grid, corner[i]);
  float point[6][3];
  double *aux = s->aux_tmp.data();
  for (int e = 0; e < row.n; ++e) {
    const int t = kEdgeEnds[row.edges[e] - 4][0], u = kEdgeEnds[row.edges[e] - 4][1];
    // h is the fraction of the way from t to u: values 2 and 6 with isovalue 3 give 0.25. The ends
    // of an edge in the table lie on opposite sides, so their values differ and the zero branch
    // only guards the division.
    const double h = value[u] == value[t] ? 0.0 : (isovalue - value[t]) / (value[u] - value[t]);
    for (int d = 0; d < 3; ++d) {
      // The difference is taken in single precision, the rest in double, with one final rounding
      // to float. Merging compares coordinates for equality, so another precision here changes
      // which corners merge.
      const float diff = corner[u][d] - corner[t][d];
      point[e][d] = static_cast<float>(static_cast<double>(corner[t][d]) + static_cast<double>(diff) * h);
    }
    for (JIX_MEMINT j = 0; j < s->k; ++j) {
      // Secondary values are stored vertex by vertex, k in a row, so value j of vertex v is
      // element j + k * v.
      const double at = JIX_IsoReadValue(s->aux, s->aux_type, j + s->k * v[t]);
      const double au = JIX_IsoReadValue(s->aux, s->aux_type, j + s->k * v[u]);
      aux[e * s->k + j] = at + (au - at) * h;
    }
  }

  const int triangles = row.n / 3;
  // Must come before conn.data() is taken and before the vertex searches, since it may move all
  // the buffers and the mesh search writes into sorted.
  make_room(s, triangles);
  const JIX_MEMINT aux_size = s->k > 0 ? JIX_TypeSizeFunc(s->aux_type) : 0;
  for (int tri = 0; tri < triangles; ++tri) {
    // Remembered so that a collapsed triangle can be taken back.
    const JIX_MEMINT first = s->nconn;
    JIX_LONG *conn = s->conn.data();
    conn[s->nconn++] = 3;
    JIX_MEMINT index[3];
    for (int p = 0; p < 3; ++p) {
      const int e = 3 * tri + p;
      // Each corner is searched again after the previous one was stored, so equal corners within
      // one tetrahedron merge as well.
      JIX_MEMINT found = grid ? JIX_IsoFindVertexGrid(s, point[e]) : JIX_IsoFindVertexMesh(s, point[e]);
      if (found < 0) {
        found = s->nverts++;
        std::memcpy(s->verts.data() + 3 * found, point[e], 3 * sizeof(float));
        // Secondary values are written for new vertices only, in vertex order, which keeps
        // naux_out equal to k * nverts.
        for (JIX_MEMINT j = 0; j < s->k; ++j)
          JIX_IsoStoreValue(s->aux_out.data() + (s->naux_out++) * aux_size, s->aux_type, aux[e * s->k + j]);
      }
      index[p] = found;
      conn[s->nconn++] = static_cast<JIX_LONG>(found);
    }
    // A vertex exactly at the isovalue can pull corners together. If vertex 0 equals it and the
    // others are below, case 1 gives h = 0 on all three edges and three corners at vertex 0. The
    // triangle is removed by resetting nconn, but a vertex added for it stays in the output.
    if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]) s->nconn = first;
  }
}

namespace {

const JIX_KW_ITEM kIsoKw[] = {{"", 0, 0, 0, nullptr, nullptr},
                              {"AUXDATA_IN", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(JIX_ISO_KW, auxin_given),
                               JIX_KW_OFFSET(JIX_ISO_KW, auxin)},
                              {"AUXDATA_OUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO,
                               JIX_KW_OFFSET(JIX_ISO_KW, auxout_given), JIX_KW_OFFSET(JIX_ISO_KW, auxout)},
                              {"GEOM_XYZ", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(JIX_ISO_KW, geom_given),
                               JIX_KW_OFFSET(JIX_ISO_KW, geom)},
                              JIX_MESH_PROGRESS_KW_ENTRIES(JIX_ISO_KW, progress, 1),
                              {"TETRAHEDRA", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(JIX_ISO_KW, tetra_given),
                               JIX_KW_OFFSET(JIX_ISO_KW, tetra)},
                              {nullptr, 0, 0, 0, nullptr, nullptr}};

// A field or secondary data: an array of simple, not string values, complex
// values taken as FLOAT.
JIX_VPTR numeric_array(JIX_VPTR v, nrdrv::Temps &temps) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  if (v->type == JIX_TYP_STRING) JIX_MessageVE_NOSTRING(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
  // The converted copy belongs to temps, so the result is valid only as long as the caller keeps
  // temps.
  if (v->type == JIX_TYP_COMPLEX || v->type == JIX_TYP_DCOMPLEX)
    return temps.own(JIX_VarTypeConvert(v, JIX_TYP_FLOAT));
  return v;
}

// The dimensions of secondary data before those that hold its m vertices.
int leading_dims(const JIX_ARRAY *a, JIX_MEMINT m, JIX_MEMINT dims[JIX_MAX_ARRAY_DIM]) {
  // Multiplies from the last dimension backwards until the product is m. For dimensions (2, 10,
  // 10) and m = 100 it stops at index 1 and returns the single leading dimension 2. Dimensions (4,
  // 50) give 50 and then 200, and are refused although 200 is a multiple of 100.
  JIX_MEMINT product = 1;
  for (int i = a->n_dim - 1; i >= 0; --i) {
    product *= a->dim[i];
    if (product == m) {
      std::copy(a->dim, a->dim + i, dims);
      return i;
    }
  }
  JIX_Message(JIX_M_CLIP_BADAUXDIM, MSG_LONGJMP);
  return 0;
}

void give_array(int type, std::initializer_list<JIX_MEMINT> dims, const void *data, JIX_MEMINT bytes, JIX_VPTR dst) {
  JIX_MEMINT d[JIX_MAX_ARRAY_DIM];
  int n = 0;
  for (JIX_MEMINT x : dims) d[n++] = x;
  JIX_VPTR out = nullptr;
  char *at = JIX_MakeTempArray(type, n, d, JIX_ARR_FILL_ZERO, &out);
  // With zero bytes nothing is copied and the array keeps its zeros, which is how the placeholder
  // vertex is made.
  if (bytes > 0) std::memcpy(at, data, static_cast<size_t>(bytes));
  JIX_VarCopy(out, dst);
}

// Cuts each cell of the grid into its tetrahedra, x fastest.
bool run_grid(JIX_ISO_STATE &s, const JIX_ISO_KIND &kind, const double *params, JIX_MESH_PROGRESS &progress) {
  // Cells lie between grid points, so a dimension of 1 gives no cells and the run ends with an
  // empty mesh.
  const JIX_MEMINT cx = s.nx - 1, cy = s.ny - 1, cz = s.nz - 1;
  const JIX_MEMINT cells = cx * cy * cz;
  const JIX_MEMINT slab = cx * cy;
  // One entry more than there are cells, because the vertex search reads the start of the
  // following cell even for the last one.
  s.cell_start.grow_to(cells + 1, 0);
  std::fill(s.cell_start.data(), s.cell_start.data() + cells + 1, JIX_MEMINT{-1});
  JIX_MeshProgressSetTotal(&progress, static_cast<double>(cells));
  JIX_MEMINT cell = 0;
  for (JIX_MEMINT z = 0; z < cz; ++z)
    for (JIX_MEMINT y = 0; y < cy; ++y)
      for (JIX_MEMINT x = 0; x < cx; ++x, ++cell) {
        // Set before the cell's tetrahedra are cut, since their vertex searches include this cell.
        s.cell_start.data()[cell] = s.nverts;
        // The current cell and seven earlier ones, numbered in cells rather than data elements. At
        // the low borders some numbers are negative and skipped by the search, while others name a
        // cell of the previous row or slab, which merely adds exact comparisons.
        const JIX_MEMINT around[8] = {cell,        cell - 1,        cell - cx - 1,        cell - cx,
                                      cell - slab, cell - slab - 1, cell - slab - cx - 1, cell - slab - cx};
        std::copy(around, around + 8, s.search_cells);
        // Data elements use the strides of the full grid, cx + 1 per row, so base and cell differ.
        const JIX_MEMINT base = x + y * s.stride[1] + z * s.stride[2];
        JIX_MEMINT corner[8];
        for (int n = 0; n < 8; ++n)
          corner[n] = base + (n & 1) + ((n >> 1) & 1) * s.stride[1] + ((n >> 2) & 1) * s.stride[2];
        // The parity alternates so that neighbours split a shared face along the same diagonal. An
        // even cell splits its high x face along corners 1-7, and the odd cell next to it splits
        // its low x face along 0-6, the same two grid points. One pattern for all cells would
        // leave cracks.
        for (const auto &tetra : kCellTetra[(x + y + z) & 1]) {
          const JIX_MEMINT v[4] = {corner[tetra[0]], corner[tetra[1]], corner[tetra[2]], corner[tetra[3]]};
          kind.tetra(&s, v, params, nullptr, 1);
        }
        if (!JIX_MeshProgressStep(&progress, static_cast<double>(cell + 1))) return false;
      }
  return true;
}

// Takes the mesh's tetrahedra in order.
bool run_mesh(JIX_ISO_STATE &s, const JIX_ISO_KIND &kind, const double *params, const JIX_LONG *tetra, JIX_MEMINT n,
              const float *xyz, JIX_MEMINT m, JIX_MESH_PROGRESS &progress) {
  // A capacity above zero also tells make_room to keep this list growing with the vertices.
  s.sorted.grow_to(s.verts.capacity() / 3, 0);
  // Work is counted in connectivity elements, four per tetrahedron, matching the loop variable.
  JIX_MeshProgressSetTotal(&progress, static_cast<double>(n));
  for (JIX_MEMINT i = 0; i < n; i += 4) {
    JIX_MEMINT v[4];
    for (int j = 0; j < 4; ++j) {
      v[j] = tetra[i + j];
      // Checked before the kernel runs, because these indices address the field, the coordinates
      // and the secondary data.
      if (v[j] < 0 || v[j] >= m) JIX_Message(JIX_M_CLIP_BADTETRA, MSG_LONGJMP);
    }
    kind.tetra(&s, v, params, xyz, 0);
    if (!JIX_MeshProgressStep(&progress, static_cast<double>(i))) return false;
  }
  return true;
}

}  // namespace

void JIX_IsoExtract(int argc, JIX_VPTR argv[], char *argk, const JIX_ISO_KIND &kind) {
  KwScope<JIX_ISO_KW> scope;
  JIX_ISO_KW &kw = scope.kw;
  // Holds the data, then kind.n_values value arguments, then the two outputs, so n_values can be
  // at most 2.
  JIX_VPTR plain[5] = {};
  JIX_KWProcessByOffset(argc, argv, argk, kIsoKw, plain, 1, &kw);
  // Owns the converted inputs. The state and the tetra and xyz pointers refer to their elements,
  // so it has to last for the whole run.
  nrdrv::Temps temps;

  if (kw.auxin_given != kw.auxout_given) JIX_Message(JIX_M_ICAUXINOUT, MSG_LONGJMP);

  JIX_ISO_STATE s;
  JIX_VPTR data = numeric_array(plain[0], temps);
  const JIX_ARRAY *data_arr = data->value.arr;
  const JIX_MEMINT m = data_arr->n_elts;
  s.data_type = data->type;
  s.data = data_arr->data;

  JIX_MEMINT aux_dims[JIX_MAX_ARRAY_DIM];
  int n_aux_dims = 0;
  if (kw.auxin_given) {
    JIX_VPTR aux = numeric_array(kw.auxin, temps);
    const JIX_ARRAY *a = aux->value.arr;
    s.k = a->n_elts / m;
    // Integer division drops a remainder, so the product is checked: 250 values for 100 vertices
    // give k = 2, and 200 is not 250.
    if (s.k < 1 || s.k * m != a->n_elts) JIX_Message(JIX_M_CLIP_BADAUXDATA, MSG_LONGJMP);
    n_aux_dims = leading_dims(a, m, aux_dims);
    s.aux_type = aux->type;
    s.aux = a->data;
  }

  double params[2] = {};
  kind.read_values(plain + 1, params);

  const JIX_LONG *tetra = nullptr;
  JIX_MEMINT n_tetra = 0;
  if (kw.tetra_given) {
    if (!kw.geom_given) JIX_Message(JIX_M_CLIP_REQKEYWORD, MSG_LONGJMP, "GEOM_XYZ", "TETRAHEDRA");
    JIX_VPTR t = nrdrv::converted(kw.tetra, JIX_TYP_LONG, temps);
    n_tetra = t->value.arr->n_elts;
    if (n_tetra % 4 != 0) JIX_Message(JIX_M_CLIP_BADTETRA, MSG_LONGJMP);
    tetra = reinterpret_cast<const JIX_LONG *>(t->value.arr->data);
  } else {
    // Only a grid needs the data's dimensions; with TETRAHEDRA the field may have any shape, and
    // its elements are numbered as the mesh vertices.
    if (data_arr->n_dim != 3) JIX_Message(JIX_M_CLIP_BADDIMS, MSG_LONGJMP);
    s.nx = data_arr->dim[0];
    s.ny = data_arr->dim[1];
    s.nz = data_arr->dim[2];
    s.stride[1] = s.nx;
    s.stride[2] = s.nx * s.ny;
  }

  const float *xyz = nullptr;
  if (kw.geom_given) {
    if (!kw.tetra_given) JIX_Message(JIX_M_CLIP_REQKEYWORD, MSG_LONGJMP, "TETRAHEDRA", "GEOM_XYZ");
    JIX_VPTR g = nrdrv::converted(kw.geom, JIX_TYP_FLOAT, temps);
    // Extra coordinates are accepted and ignored, since tetrahedra may only refer to the first m
    // vertices.
    if (g->value.arr->n_elts < 3 * m) JIX_Message(JIX_M_CLIP_BADVERTS, MSG_LONGJMP);
    xyz = reinterpret_cast<const float *>(g->value.arr->data);
  }

  JIX_MESH_PROGRESS progress;
  JIX_MeshProgressInit(&progress, &kw.progress);

  if (s.k > 0) {
    // One tetrahedron's points are all interpolated before any is stored, so there must be room
    // for kind.aux_points of them.
    s.aux_tmp.grow_to(kind.aux_points * s.k, 0);
    s.aux_out.grow_to(s.k * 1024 * JIX_TypeSizeFunc(s.aux_type), 0);
  }
  const bool finished = kw.tetra_given ? run_mesh(s, kind, params, tetra, n_tetra, xyz, m, progress)
                                       : run_grid(s, kind, params, progress);

  // A run that was stopped, or found no triangle, gives the empty mesh, and
  // its secondary data one vertex of zeros to match the placeholder vertex.
  const bool found = finished && s.nconn > 0;
  if (found) {
    give_array(JIX_TYP_FLOAT, {3, s.nverts}, s.verts.data(), 3 * s.nverts * static_cast<JIX_MEMINT>(sizeof(float)),
               plain[kind.n_values + 1]);
    give_array(JIX_TYP_LONG, {s.nconn}, s.conn.data(), s.nconn * static_cast<JIX_MEMINT>(sizeof(JIX_LONG)),
               plain[kind.n_values + 2]);
  } else {
    // The empty mesh is three LONG zeros as its vertex and the single element -1 as its
    // connectivity.
    give_array(JIX_TYP_LONG, {3}, nullptr, 0, plain[kind.n_values + 1]);
    const JIX_LONG end = -1;
    give_array(JIX_TYP_LONG, {1}, &end, sizeof end, plain[kind.n_values + 2]);
  }
  if (kw.auxout_given) {
    const JIX_MEMINT n_out = found ? s.nverts : 1;
    // leading_dims leaves at least one dimension free, so this index is in range. The leading
    // dimensions multiply to k, so the array holds exactly the naux_out values copied below.
    aux_dims[n_aux_dims] = n_out;
    JIX_VPTR out = nullptr;
    char *at = JIX_MakeTempArray(s.aux_type, n_aux_dims + 1, aux_dims, JIX_ARR_FILL_ZERO, &out);
    if (found) std::memcpy(at, s.aux_out.data(), static_cast<size_t>(s.naux_out * JIX_TypeSizeFunc(s.aux_type)));
    JIX_VarCopy(out, kw.auxout);
  }
  JIX_MeshProgressFinish(&progress);
}

namespace {

void iso_value(JIX_VPTR *values, double params[2]) {
  JIX_VPTR value = values[0];
  if (value->flags & JIX_VAR_ARRAY) JIX_MessageVE_NOTSCALAR(value, MSG_LONGJMP);
  params[0] = JIX_DoubleScalar(value);
  // No comparison with NaN is true, so such an isovalue would quietly put every vertex below the
  // surface.
  if (!std::isfinite(params[0])) JIX_Message(JIX_M_INVALID_DATA, MSG_LONGJMP);
}

void iso_tetra(JIX_ISO_STATE *s, const JIX_MEMINT v[4], const double *params, const float *mesh_xyz, int grid) {
  JIX_IsoTetra(s, v, params[0], mesh_xyz, grid);
}

}  // namespace

void pro_isosurface(int argc, JIX_VPTR argv[], char *argk) {
  // One value argument, and six points because a case with two triangles lists six corners.
  JIX_IsoExtract(argc, argv, argk, JIX_ISO_KIND{1, iso_value, iso_tetra, 6});
}

}  // namespace jix
