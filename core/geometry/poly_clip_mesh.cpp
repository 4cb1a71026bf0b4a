// Clipping of polygon meshes by a plane (JIX_MeshClipPlane, MESH_CLIP): the
// fan triangles of the polygons are kept, dropped or cut by the side their
// corners lie on, and the points made on the plane are shared between the
// triangles of an edge through the clip-vertex store, keyed by the edge.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/poly_clip.hpp"
#include "geometry/poly_geom.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// Clips a triangle-fan mesh in two walks over the same connectivity list. The first walk turns
// each triangle into a mask of kept corners, marks the vertices that will be needed and stores one
// cut point per crossed edge; the counts it gathers size the output buffers. The second walk
// replays the masks in the same order, numbers vertices and cut points as they are first met, and
// writes the triangles. The per-vertex status array and the sorted edge store carry state between
// the walks: both start with markers and end with output indices. The store, classification and
// writer functions stand outside the anonymous namespace because the tetrahedron clip runs the
// same sequence with them.
constexpr JIX_LONG kDropped = JIX_CLIP_DROPPED;
constexpr JIX_LONG kKept = JIX_CLIP_KEPT;
constexpr JIX_LONG kNeeded = JIX_CLIP_NEEDED;
// The mask of a triangle with an index out of range.
constexpr UCHAR kSkipped = 0xFF;

// The output triangles of each mask (bit i: corner i kept), by corner 0..2
// and cut point 3..5 of the edges (0,1), (1,2), (2,0).
struct MaskRow {
  // Number of rows of tri in use; the rest stay zero and must not be read as triangles.
  int n;
  int tri[2][3];
};
// Each row keeps the winding of the input triangle. Mask 3 (corners 0 and 1 kept) leaves the
// quadrilateral 0, 1, 4, 5, where 4 lies on edge (1,2) and 5 on edge (2,0), split into 0,1,4 and
// 0,4,5.
constexpr MaskRow kMaskTriangles[8] = {
    {0, {}},
    {1, {{0, 3, 5}}},
    {1, {{3, 1, 4}}},
    {2, {{0, 1, 4}, {0, 4, 5}}},
    {1, {{5, 4, 2}}},
    {2, {{0, 3, 4}, {0, 4, 2}}},
    {2, {{3, 1, 2}, {3, 2, 5}}},
    {1, {{0, 1, 2}}},
};
// The order fixes the local numbers used in the mask table: the cut point of edge e is 3 + e.
constexpr int kEdgeCorners[3][2] = {{0, 1}, {1, 2}, {2, 0}};

// The plane's value at v for cutting, in single precision.
float plane_value_single(const float *plane, const float *v) {
  // Float addition is not associative, so regrouping these terms can change the last bits of the
  // cut points.
  return ((plane[0] * v[0] + plane[3]) + plane[1] * v[1]) + plane[2] * v[2];
}

// An edge is cut when exactly one of its two corners is kept. With mask 1, edges 0 and 2 are cut
// and edge 1 is not.
bool is_cut(int mask, int edge) {
  return ((mask >> kEdgeCorners[edge][0]) & 1) != ((mask >> kEdgeCorners[edge][1]) & 1);
}

struct MemFreer {
  void operator()(void *p) const { JIX_MemFreeQuiet(p); }
};
template <class T> using MemBuffer = std::unique_ptr<T, MemFreer>;

template <class T> MemBuffer<T> mem_alloc(JIX_MEMINT n, const char *purpose) {
  return MemBuffer<T>(static_cast<T *>(JIX_MemAlloc(static_cast<size_t>(n) * sizeof(T), purpose, MSG_LONGJMP)));
}

}  // namespace

// ---- Clip-vertex store -----------------------------------------------------

int JIX_ClipCornerMask(const JIX_LONG *t, int n, JIX_LONG *status, const UCHAR *on_plane, JIX_MEMINT *kept) {
  // Builds the mask of one cell of n corners and marks its kept corners as needed. A kept vertex
  // is counted in *kept only when it moves from kept to needed, so a vertex shared by several
  // cells counts once.
  int m = 0;
  bool all_on_plane = true;
  for (int c = 0; c < n; ++c)
    if (status[t[c]] != kDropped) {
      m |= 1 << c;
      all_on_plane = all_on_plane && on_plane[t[c]];
    }
  // A cell whose kept corners all lie on the plane only touches the kept part, or lies flat in the
  // plane, and yields nothing. This also covers a cell with no kept corner, and returning here
  // leaves its vertices unmarked.
  if (all_on_plane) return 0;
  for (int c = 0; c < n; ++c)
    if (((m >> c) & 1) && status[t[c]] == kKept) {
      status[t[c]] = kNeeded;
      ++*kept;
    }
  return m;
}

double JIX_ClipPlaneValue(const float *plane, const float *v) {
  // The products are formed from floats, but the sum is taken in double, so the side test loses
  // less to rounding than the single-precision value used for interpolation.
  return static_cast<double>(plane[0] * v[0]) + static_cast<double>(plane[3]) +
         static_cast<double>(plane[1] * v[1]) + static_cast<double>(plane[2] * v[2]);
}

// Describes the auxiliary values per vertex. Bytes are used as they are and other types are
// converted to float, the two cases the interpolation handles. For 100 vertices, a float array of
// dimensions [3, 100] gives k = 3 and 12 bytes per vertex, with one leading dimension to carry
// over.
JIX_CLIP_SECONDARY JIX_ClipSecondaryOf(JIX_VPTR aux, JIX_LONG nverts, nrdrv::Temps &temps) {
  JIX_CLIP_SECONDARY s;
  if (!aux) return s;
  if (!(aux->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(aux, MSG_LONGJMP);
  JIX_VPTR c = aux->type == JIX_TYP_BYTE ? aux : nrdrv::converted(aux, JIX_TYP_FLOAT, temps);
  const JIX_ARRAY *a = c->value.arr;
  // Without vertices no count of values per vertex exists.
  if (nverts <= 0 || a->n_elts / nverts <= 0) JIX_Message(JIX_M_CLIP_BADAUXDATA, MSG_LONGJMP);
  // The vertex number must be the last dimension, because the values of vertex v are read as one
  // block at v * bytes.
  if (a->dim[a->n_dim - 1] != nverts) JIX_Message(JIX_M_CLIP_BADAUXDIM, MSG_LONGJMP);
  s.data = a->data;
  s.type = c->type;
  s.k = a->n_elts / nverts;
  s.bytes = s.k * a->elt_len;
  s.n_lead = a->n_dim - 1;
  std::copy(a->dim, a->dim + s.n_lead, s.dims);
  return s;
}

// Makes the output array with the input's leading dimensions and m as the last one. The zero fill
// matters for an empty clip, whose single entry is not written afterwards.
JIX_VPTR JIX_ClipSecondaryOut(const JIX_CLIP_SECONDARY &s, JIX_MEMINT m, UCHAR **data, nrdrv::Temps &temps) {
  JIX_MEMINT dims[JIX_MAX_ARRAY_DIM];
  std::copy(s.dims, s.dims + s.n_lead, dims);
  dims[s.n_lead] = m;
  JIX_VPTR out = nullptr;
  *data = reinterpret_cast<UCHAR *>(JIX_MakeTempArray(s.type, s.n_lead + 1, dims, JIX_ARR_FILL_ZERO, &out));
  return temps.own(out);
}

void JIX_ClipCutVerts(JIX_VPTR cut_verts, const JIX_LONG *status, const UCHAR *on_plane, JIX_MEMINT nverts,
                      const JIX_CLIP_STORE *store) {
  JIX_MEMINT n_cut = 0;
  // An index of 0 or more means the vertex was written, so this is meaningful only after the
  // second pass. The markers must be negative for the test to work.
  for (JIX_MEMINT v = 0; v < nverts; ++v) n_cut += on_plane[v] && status[v] >= 0;
  for (JIX_MEMINT i = 0; i < store->count; ++i) n_cut += store->record(i)->out >= 0;
  if (n_cut == 0) {
    JIX_VarCopy(JIX_GettmpLong(-1), cut_verts);
    return;
  }
  JIX_VPTR list = nullptr;
  auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, n_cut, JIX_ARR_FILL_NONE, &list));
  // The same two conditions as in the count above, so the list is filled exactly: original
  // vertices on the plane first, then the cut points in edge order.
  for (JIX_MEMINT v = 0; v < nverts; ++v)
    if (on_plane[v] && status[v] >= 0) *d++ = status[v];
  for (JIX_MEMINT i = 0; i < store->count; ++i)
    if (store->record(i)->out >= 0) *d++ = store->record(i)->out;
  JIX_VarCopy(list, cut_verts);
}

void JIX_CLIP_WRITER::emit(const float *xyz, const UCHAR *values) {
  std::memcpy(verts + 3 * static_cast<JIX_MEMINT>(next), xyz, 3 * sizeof(float));
  // The values are copied as raw bytes, so one path serves both byte and float data.
  if (aux_out) std::memcpy(aux_out + next * aux->bytes, values, static_cast<size_t>(aux->bytes));
  ++next;
}

// Returns the output index of an input vertex, writing the vertex on first use. A vertex that is
// not needed returns its negative marker, which the caller may store but must not put into the
// connectivity.
JIX_LONG JIX_CLIP_WRITER::corner(JIX_LONG v) {
  if (status[v] == kNeeded) {
    emit(in_verts + 3 * static_cast<JIX_MEMINT>(v), aux->data ? aux->data + v * aux->bytes : nullptr);
    status[v] = next - 1;
  }
  return status[v];
}

JIX_LONG JIX_CLIP_WRITER::cut(JIX_LONG a, JIX_LONG b) {
  JIX_MEMINT at = 0;
  // The key is ordered by vertex number because neighbouring triangles may run along the edge in
  // opposite directions. The first pass must have added the edge.
  if (!JIX_ClipStoreFind(store, std::min(a, b), std::max(a, b), &at))
    JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Clipped vertex not found.");
  JIX_CLIP_RECORD *r = store->record(at);
  if (r->out == kNeeded) {
    emit(r->xyz, store->values(at));
    r->out = next - 1;
  }
  return r->out;
}

const JIX_KW_ITEM JIX_ClipKeywords[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"AUXDATA_IN", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(JIX_CLIP_KW, auxin_given),
     JIX_KW_OFFSET(JIX_CLIP_KW, auxin)},
    {"AUXDATA_OUT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(JIX_CLIP_KW, auxout_given),
     JIX_KW_OFFSET(JIX_CLIP_KW, auxout)},
    {"CUT_VERTS", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(JIX_CLIP_KW, cut_given),
     JIX_KW_OFFSET(JIX_CLIP_KW, cut)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

void JIX_ClipReadArguments(int argc, JIX_VPTR argv[], char *argk, JIX_CLIP_KW *kw, JIX_VPTR plain[5],
                           nrdrv::Temps &temps, JIX_VPTR inputs[3]) {
  // The plain arguments are the plane, vertices and connectivity, then the two output variables,
  // which the callers fill from plain[3] and plain[4].
  JIX_KWProcessByOffset(argc, argv, argk, JIX_ClipKeywords, plain, 1, kw);
  // The auxiliary keywords are accepted only as a pair.
  if (kw->auxin_given != kw->auxout_given) JIX_Message(JIX_M_ICAUXINOUT, MSG_LONGJMP);
  inputs[0] = nrdrv::converted(plain[0], JIX_TYP_FLOAT, temps);
  if (inputs[0]->value.arr->n_elts != 4) JIX_Message(JIX_M_CLIP_BADPLANE, MSG_LONGJMP);
  inputs[1] = nrdrv::converted(plain[1], JIX_TYP_FLOAT, temps);
  inputs[2] = nrdrv::converted(plain[2], JIX_TYP_LONG, temps);
}

std::unique_ptr<JIX_CLIP_STORE> JIX_ClipStoreNew(JIX_MEMINT k, int aux_type) {
  auto store = std::make_unique<JIX_CLIP_STORE>();
  store->k = k;
  store->aux_type = aux_type;
  store->aux_bytes = k > 0 ? k * JIX_TypeSizeFunc(aux_type) : 0;
  // The values follow the record header, padded to a multiple of 4 so that the next record stays
  // aligned: 3 bytes of values take 4, and 4 take 4.
  store->record_bytes = static_cast<JIX_MEMINT>(sizeof(JIX_CLIP_RECORD)) + (store->aux_bytes + 3) / 4 * 4;
  store->records.grow_to(1000 * store->record_bytes, 0);
  return store;
}

// Binary search by (lower, higher). On a miss *index is where the edge has to be inserted: with
// (1,4), (2,3), (2,7) stored, looking for (2,5) gives 2 and false.
bool JIX_ClipStoreFind(const JIX_CLIP_STORE *store, JIX_LONG lower, JIX_LONG higher, JIX_MEMINT *index) {
  JIX_MEMINT lo = 0, hi = store->count;
  while (lo < hi) {
    const JIX_MEMINT mid = lo + (hi - lo) / 2;
    const JIX_CLIP_RECORD *r = store->record(mid);
    if (r->lower < lower || (r->lower == lower && r->higher < higher))
      lo = mid + 1;
    else
      hi = mid;
  }
  *index = lo;
  if (lo >= store->count) return false;
  const JIX_CLIP_RECORD *r = store->record(lo);
  return r->lower == lower && r->higher == higher;
}

void JIX_ClipStoreAdd(JIX_CLIP_STORE *store, const float plane[4], const float *verts, JIX_LONG a, JIX_LONG b,
                      const void *aux) {
  JIX_MEMINT at = 0;
  // An edge already stored keeps its first point, so all triangles along it share identical
  // coordinates and values.
  if (JIX_ClipStoreFind(store, std::min(a, b), std::max(a, b), &at)) return;
  const JIX_MEMINT rb = store->record_bytes;
  store->records.grow_to((store->count + 1) * rb, store->count * rb);
  // Taken after growing, since growth may move the buffer. The shift below also renumbers later
  // records, so neither record pointers nor indices may be held across an add.
  UCHAR *base = store->records.data();
  std::memmove(base + (at + 1) * rb, base + at * rb, static_cast<size_t>((store->count - at) * rb));
  ++store->count;

  const float *pa = verts + 3 * static_cast<JIX_MEMINT>(a);
  const float *pb = verts + 3 * static_cast<JIX_MEMINT>(b);
  const float fa = std::fabs(plane_value_single(plane, pa));
  const float fb = std::fabs(plane_value_single(plane, pb));
  // Both ends on the plane in single precision: the point is the first end.
  const float sum = fa + fb;
  // The share of the way from a to b: distances 1 and 3 give t = 0.25, so the point is 0.25 * b +
  // 0.75 * a.
  const float t = sum > 0.0f ? fa / sum : 0.0f;
  const float u = 1.0f - t;

  // The slot still holds the bytes of the record shifted out of it.
  std::memset(base + at * rb, 0, static_cast<size_t>(rb));
  JIX_CLIP_RECORD *r = store->record(at);
  r->lower = std::min(a, b);
  r->higher = std::max(a, b);
  r->out = kNeeded;
  for (int d = 0; d < 3; ++d) r->xyz[d] = t * pb[d] + u * pa[d];
  if (!aux || store->k == 0) return;
  UCHAR *values = store->values(at);
  if (store->aux_type == JIX_TYP_BYTE) {
    const UCHAR *va = static_cast<const UCHAR *>(aux) + a * store->k;
    const UCHAR *vb = static_cast<const UCHAR *>(aux) + b * store->k;
    // The conversion back to a byte truncates: 10 and 20 at t = 0.25 give 12.5, stored as 12.
    for (JIX_MEMINT j = 0; j < store->k; ++j)
      values[j] = static_cast<UCHAR>(static_cast<float>(va[j]) * u + static_cast<float>(vb[j]) * t);
  } else {
    const float *va = static_cast<const float *>(aux) + a * store->k;
    const float *vb = static_cast<const float *>(aux) + b * store->k;
    float *out = reinterpret_cast<float *>(values);
    for (JIX_MEMINT j = 0; j < store->k; ++j) out[j] = t * vb[j] + u * va[j];
  }
}

void JIX_ClipStoreFree(std::unique_ptr<JIX_CLIP_STORE> &store) { store.reset(); }

namespace {

// ---- The clip --------------------------------------------------------------

JIX_LONG mesh_clip_plane(const float *plane, JIX_INT side, const float *verts, JIX_LONG nverts, const JIX_LONG *conn,
                         JIX_LONG nconn, float **out_verts, JIX_LONG *out_nverts, JIX_LONG **out_conn,
                         JIX_LONG *out_nconn, JIX_VPTR auxdata_in, JIX_VPTR auxdata_out, JIX_VPTR cut_verts) {
  // Returns the number of output triangles, while *out_nconn is the length of the connectivity
  // list. The output buffers pass to the caller, who has to free them, even when nothing is left
  // of the mesh.
  nrdrv::Temps temps;
  const JIX_CLIP_SECONDARY aux = JIX_ClipSecondaryOf(auxdata_in, nverts, temps);
  const JIX_MEMINT n_triangles = JIX_ConnListCountTriangles(conn, nconn);
  UCHAR *masks = nrdrv::scratch<UCHAR>(n_triangles, temps);

  // Classify the vertices.
  JIX_LONG *status = nrdrv::scratch<JIX_LONG>(nverts, temps);
  UCHAR *on_plane = nrdrv::scratch<UCHAR>(nverts, temps);
  for (JIX_MEMINT v = 0; v < nverts; ++v) {
    const double f = JIX_ClipPlaneValue(plane, verts + 3 * v);
    // Side 1 keeps vertices on the plane and any other side drops them. A NaN value fails both
    // comparisons, so its vertex is dropped on either side.
    status[v] = (side == 1 ? f <= 0.0 : f > 0.0) ? kKept : kDropped;
    on_plane[v] = f == 0.0;
  }
  auto valid = [&](const JIX_LONG *t) {
    for (int c = 0; c < 3; ++c)
      if (t[c] < 0 || t[c] >= nverts) return false;
    return true;
  };

  // First walk: the masks, the vertices needed and the cut points.
  auto store = JIX_ClipStoreNew(aux.k, aux.type);
  JIX_MEMINT triangle = 0, kept = 0, n_out = 0;
  const bool well_formed = JIX_ConnListWalk(conn, nconn, [&](const JIX_LONG *t) {
    // The masks array has n_triangles entries; a walk that delivers more must stop before writing
    // past it.
    if (triangle >= n_triangles) return false;
    UCHAR &mask = masks[triangle++];
    // Checked before anything is indexed by t. The bad triangle still takes up a mask, which keeps
    // the second walk in step.
    if (!valid(t)) {
      JIX_Message(JIX_M_CLIP_BADCONN, MSG_RET);
      mask = kSkipped;
      return true;
    }
    const int m = JIX_ClipCornerMask(t, 3, status, on_plane, &kept);
    mask = static_cast<UCHAR>(m);
    if (m != 0 && m != 7)
      for (int e = 0; e < 3; ++e)
        if (is_cut(m, e))
          JIX_ClipStoreAdd(store.get(), plane, verts, t[kEdgeCorners[e][0]], t[kEdgeCorners[e][1]], aux.data);
    n_out += kMaskTriangles[m].n;
    return true;
  });
  if (!well_formed) JIX_Message(JIX_M_CLIP_BADCONN, MSG_RET);

  // Nothing is left: the result is one vertex at the origin and a connectivity list of just -1,
  // with one zero auxiliary entry to match the single vertex.
  if (n_out == 0) {
    auto empty_verts = mem_alloc<float>(3, "Clipped region vertex array");
    auto empty_conn = mem_alloc<JIX_LONG>(1, "Clipped region connectivity list");
    std::fill(empty_verts.get(), empty_verts.get() + 3, 0.0f);
    empty_conn.get()[0] = -1;
    if (auxdata_in && auxdata_out) {
      UCHAR *data = nullptr;
      nrdrv::give(JIX_ClipSecondaryOut(aux, 1, &data, temps), auxdata_out, temps);
    }
    if (cut_verts) JIX_VarCopy(JIX_GettmpLong(-1), cut_verts);
    *out_verts = empty_verts.release();
    *out_nverts = 1;
    *out_conn = empty_conn.release();
    *out_nconn = 1;
    return 0;
  }

  // Exact, not an estimate: every needed vertex and every stored cut point is written once in the
  // second walk.
  const JIX_MEMINT n_verts_out = kept + store->count;
  auto new_verts = mem_alloc<float>(3 * n_verts_out, "Clipped region vertex array");
  // Each triangle takes four entries, the count 3 and its three indices, so 2 triangles need 8.
  auto new_conn = mem_alloc<JIX_LONG>(4 * n_out, "Clipped region connectivity list");
  UCHAR *aux_values = nullptr;
  JIX_VPTR aux_var = auxdata_in ? JIX_ClipSecondaryOut(aux, n_verts_out, &aux_values, temps) : nullptr;

  // Second walk: the output vertices, numbered as first met, and triangles.
  float *ov = new_verts.get();
  JIX_LONG *oc = new_conn.get();
  JIX_MEMINT n_conn = 0;
  JIX_CLIP_WRITER out{ov, aux_values, &aux, verts, status, store.get()};
  // Restarted so that each triangle meets the mask the first walk gave it.
  triangle = 0;
  JIX_ConnListWalk(conn, nconn, [&](const JIX_LONG *t) {
    if (triangle >= n_triangles) return false;
    const UCHAR mask = masks[triangle++];
    // Must come before the corner lookups and the table access, as the indices are out of range
    // and the table has only 8 rows.
    if (mask == kSkipped) return true;
    JIX_LONG index[6] = {};
    // Dropped corners leave negative markers here, but the row of the mask names only kept corners
    // and cut edges.
    for (int c = 0; c < 3; ++c) index[c] = out.corner(t[c]);
    if (mask != 0 && mask != 7)
      for (int e = 0; e < 3; ++e)
        if (is_cut(mask, e)) index[3 + e] = out.cut(t[kEdgeCorners[e][0]], t[kEdgeCorners[e][1]]);
    const MaskRow &row = kMaskTriangles[mask];
    for (int i = 0; i < row.n; ++i) {
      oc[n_conn++] = 3;
      for (int c = 0; c < 3; ++c) oc[n_conn++] = index[row.tri[i][c]];
    }
    return true;
  });

  if (auxdata_out && aux_var) nrdrv::give(aux_var, auxdata_out, temps);
  // Has to follow the second walk, which turns the markers in status and the store into output
  // indices.
  if (cut_verts) JIX_ClipCutVerts(cut_verts, status, on_plane, nverts, store.get());
  *out_verts = new_verts.release();
  *out_nverts = out.next;
  *out_conn = new_conn.release();
  *out_nconn = static_cast<JIX_LONG>(n_conn);
  return static_cast<JIX_LONG>(n_out);
}

// The free operation of the arrays that take over the clip's buffers.
void mesh_clip_cb(UCHAR *data, int *ok, int action, JIX_ERRSTATE *errstate) {
  *ok = JIX_MemFreeErrstate(data, "mesh_clip_cb", action, errstate);
}

// An array over a buffer of the clip, which it frees when it goes.
template <class T>
JIX_VPTR imported(MemBuffer<T> &buffer, int type, std::initializer_list<JIX_MEMINT> dims, nrdrv::Temps &temps) {
  // Room for two dimensions at most, which covers the vertex array and the connectivity list.
  JIX_MEMINT d[2];
  std::copy(dims.begin(), dims.end(), d);
  JIX_VPTR v = JIX_ImportArray(static_cast<int>(dims.size()), d, type, reinterpret_cast<UCHAR *>(buffer.get()),
                               mesh_clip_cb, nullptr);
  // The array frees the memory through its callback from here on; keeping it in the buffer as well
  // would free it twice.
  buffer.release();
  return temps.own(v);
}

}  // namespace

JIX_VPTR fn_mesh_clip(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<JIX_CLIP_KW> scope;
  JIX_CLIP_KW &kw = scope.kw;
  JIX_VPTR plain[5] = {};
  nrdrv::Temps temps;
  JIX_VPTR inputs[3] = {};
  JIX_ClipReadArguments(argc, argv, argk, &kw, plain, temps, inputs);
  JIX_VPTR plane = inputs[0], verts = inputs[1], conn = inputs[2];

  float *out_verts = nullptr;
  JIX_LONG *out_conn = nullptr;
  JIX_LONG out_nverts = 0, out_nconn = 0;
  // The routine always clips with side 1, keeping the part where the plane's value is 0 or less.
  // Keywords not given are passed as null, which turns their outputs off.
  const JIX_LONG n = mesh_clip_plane(
      nrdrv::data<float>(plane), 1, nrdrv::data<float>(verts), static_cast<JIX_LONG>(verts->value.arr->n_elts / 3),
      nrdrv::data<JIX_LONG>(conn), static_cast<JIX_LONG>(conn->value.arr->n_elts), &out_verts, &out_nverts,
      &out_conn, &out_nconn, kw.auxin_given ? kw.auxin : nullptr, kw.auxout_given ? kw.auxout : nullptr,
      kw.cut_given ? kw.cut : nullptr);
  // The raw buffers get an owner at once, before the arrays that take them over are created.
  MemBuffer<float> verts_buffer(out_verts);
  MemBuffer<JIX_LONG> conn_buffer(out_conn);
  JIX_VPTR verts_out = imported(verts_buffer, JIX_TYP_FLOAT, {3, out_nverts}, temps);
  JIX_VPTR conn_out = imported(conn_buffer, JIX_TYP_LONG, {out_nconn}, temps);
  nrdrv::give(verts_out, plain[3], temps);
  nrdrv::give(conn_out, plain[4], temps);
  return JIX_GettmpLong(n);
}

}  // namespace jix

extern "C" JIX_EXPORT JIX_LONG JIX_MeshClipPlane(const float *plane, JIX_INT side, const float *verts,
                                                 JIX_LONG nverts, const JIX_LONG *conn, JIX_LONG nconn,
                                                 float **out_verts, JIX_LONG *out_nverts, JIX_LONG **out_conn,
                                                 JIX_LONG *out_nconn, JIX_VPTR auxdata_in, JIX_VPTR auxdata_out,
                                                 JIX_VPTR cut_verts) {
  return jix::mesh_clip_plane(plane, side, verts, nverts, conn, nconn, out_verts, out_nverts, out_conn, out_nconn,
                              auxdata_in, auxdata_out, cut_verts);
}
