// Mesh clean-up: MESH_VALIDATE and MESH_MERGE split the polygons of a mesh
// into fan triangles, drop those with bad vertex indices, with non-finite
// vertices (on request) and repeated ones, and on request pack the vertex
// array to the vertices still used and combine near-coincident vertices.
// MESH_MERGE appends a second mesh to the first and always packs.
//
// Repeated triangles are found once the vertices have their final numbers,
// so two copies of one triangle whose vertices were combined are one
// triangle in the result.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/poly_geom.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// Vertex map entries below zero; a packed vertex holds its new index.
constexpr JIX_LONG kUnused = -2;
constexpr JIX_LONG kNotFinite = -3;
constexpr JIX_LONG kUsed = -1;

struct CleanKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int combine;
  int pack;
  int remove_nan;
  double tolerance;
};

const JIX_KW_ITEM kCleanKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"COMBINE_VERTICES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CleanKw, combine)},
    {"PACK_VERTICES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CleanKw, pack)},
    {"REMOVE_NAN", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CleanKw, remove_nan)},
    {"TOLERANCE", JIX_TYP_DOUBLE, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(CleanKw, tolerance)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// A connectivity list converted to LONG (-199 when not an array).
struct ListArg {
  const JIX_LONG *data;
  JIX_LONG count;
};

ListArg list_arg(JIX_VPTR v, nrdrv::Temps &temps) {
  JIX_VPTR c = nrdrv::converted(v, JIX_TYP_LONG, temps);
  return {nrdrv::data<JIX_LONG>(c), static_cast<JIX_LONG>(c->value.arr->n_elts)};
}

// The vertex count of a vertex argument converted to FLOAT (-199 when not an
// array); the converted copy stays in temps until copy_vertices drops it.
JIX_VPTR vertex_arg(JIX_VPTR v, JIX_MEMINT *count, nrdrv::Temps &temps) {
  JIX_VPTR c = nrdrv::converted(v, JIX_TYP_FLOAT, temps);
  *count = c->value.arr->n_elts / 3;
  return c;
}

void copy_vertices(JIX_VPTR original, JIX_VPTR converted, JIX_MEMINT count, float *dst, nrdrv::Temps &temps) {
  std::memcpy(dst, converted->value.arr->data, static_cast<size_t>(3 * count) * sizeof(float));
  if (converted != original) temps.drop(converted);
}

// The fan triangles of one list appended to records from *n on, their own
// indices checked against the list's own vertex count and then moved by
// offset into the working numbering; those with an index out of range are
// not kept. The list is walked twice (counted, then recorded), each walk
// reporting a malformed list.
struct Recorder {
  JIX_MESH_TRIREC *records;
  JIX_MEMINT n;
  JIX_LONG limit, offset;
};

int record_triangle(const JIX_LONG *t, void *user) {
  auto &r = *static_cast<Recorder *>(user);
  for (int k = 0; k < 3; ++k)
    if (t[k] < 0 || t[k] >= r.limit) return 1;
  JIX_MESH_TRIREC &rec = r.records[r.n++];
  for (int k = 0; k < 3; ++k) rec.own[k] = t[k] + r.offset;
  return 1;
}

bool vertex_finite(const float *v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Whether every coordinate of a lies within tolerance of b's (a NaN
// difference is not within).
bool within(const float *a, const float *b, double tolerance) {
  for (int d = 0; d < 3; ++d) {
    const float diff = std::fabs(a[d] - b[d]);
    if (!(static_cast<double>(diff) <= tolerance)) return false;
  }
  return true;
}

// Packs the used vertices (map entry kUsed) over the front of verts in index
// order, giving each its new index in the map; with combine, a vertex within
// tolerance of one packed before it takes that one's index instead. Returns
// the packed count.
JIX_MEMINT pack_vertices(float *verts, JIX_LONG *map, JIX_MEMINT n, bool combine, double tolerance) {
  JIX_MEMINT m = 0;
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (map[i] != kUsed) continue;
    const float *v = verts + 3 * i;
    JIX_MEMINT same = -1;
    if (combine)
      for (JIX_MEMINT j = 0; j < m && same < 0; ++j)
        if (within(v, verts + 3 * j, tolerance)) same = j;
    if (same >= 0) {
      map[i] = static_cast<JIX_LONG>(same);
      continue;
    }
    if (m != i) std::memmove(verts + 3 * m, v, 3 * sizeof(float));
    map[i] = static_cast<JIX_LONG>(m++);
  }
  return m;
}

void set_key(JIX_MESH_TRIREC &r) {
  JIX_LONG k[3] = {r.own[0], r.own[1], r.own[2]};
  std::sort(k, k + 3, [](JIX_LONG a, JIX_LONG b) { return a > b; });
  std::copy(k, k + 3, r.key);
}

bool key_less(const JIX_MESH_TRIREC &a, const JIX_MESH_TRIREC &b) {
  return std::lexicographical_compare(a.key, a.key + 3, b.key, b.key + 3);
}

bool same_key(const JIX_MESH_TRIREC &a, const JIX_MESH_TRIREC &b) { return std::equal(a.key, a.key + 3, b.key); }

// Sorts the records by key and keeps, of each run of equal keys, the last
// one in list order (the sort is stable); returns the kept count, the kept
// records moved to the front in sorted order.
JIX_MEMINT drop_repeats(JIX_MESH_TRIREC *records, JIX_MEMINT n) {
  std::stable_sort(records, records + n, key_less);
  JIX_MEMINT kept = 0;
  for (JIX_MEMINT i = 0; i < n; ++i)
    if (i + 1 == n || !same_key(records[i], records[i + 1])) records[kept++] = records[i];
  return kept;
}

void store_conn(const JIX_MESH_TRIREC *records, JIX_MEMINT kept, JIX_VPTR conn) {
  JIX_VPTR out = nullptr;
  if (kept == 0) {
    out = JIX_GettmpLong(-1);
  } else {
    auto *d = reinterpret_cast<JIX_LONG *>(JIX_MakeTempVector(JIX_TYP_LONG, 4 * kept, JIX_ARR_FILL_NONE, &out));
    for (JIX_MEMINT i = 0; i < kept; ++i) {
      d[4 * i] = 3;
      std::copy(records[i].own, records[i].own + 3, d + 4 * i + 1);
    }
  }
  JIX_VarCopy(out, conn);
}

void store_verts(const float *verts, JIX_MEMINT m, JIX_VPTR dst) {
  JIX_VPTR out = nullptr;
  JIX_MEMINT dims[2] = {3, std::max<JIX_MEMINT>(m, 1)};
  char *d = JIX_MakeTempArray(JIX_TYP_FLOAT, 2, dims, m > 0 ? JIX_ARR_FILL_NONE : JIX_ARR_FILL_ZERO, &out);
  if (m > 0) std::memcpy(d, verts, static_cast<size_t>(3 * m) * sizeof(float));
  JIX_VarCopy(out, dst);
}

// The common routine: argv holds Verts, Conn (and Verts2, Conn2 when
// merging). Returns the number of triangles kept.
JIX_VPTR mesh_clean(int argc, JIX_VPTR argv[], char *argk, bool merging) {
  KwScope<CleanKw> scope;
  const CleanKw &kw = scope.kw;
  JIX_VPTR plain[4] = {};
  JIX_KWProcessByOffset(argc, argv, argk, kCleanKw, plain, 1, &scope.kw);
  const bool combine = kw.combine != 0;
  const bool pack = merging || combine || kw.pack != 0;
  const bool remove_nan = kw.remove_nan != 0;

  if (pack) need_named(plain[0]);
  nrdrv::Temps temps;
  JIX_MEMINT k1 = 0, k2 = 0;
  JIX_VPTR v1 = vertex_arg(plain[0], &k1, temps);
  const ListArg conn = list_arg(plain[1], temps);
  need_named(plain[1]);
  JIX_VPTR v2 = nullptr;
  ListArg conn2{nullptr, 0};
  if (merging) {
    v2 = vertex_arg(plain[2], &k2, temps);
    conn2 = list_arg(plain[3], temps);
  }

  // The working vertices: Verts followed by Verts2.
  const JIX_MEMINT n = k1 + k2;
  float *verts = nrdrv::scratch<float>(3 * n, temps);
  copy_vertices(plain[0], v1, k1, verts, temps);
  if (merging) copy_vertices(plain[2], v2, k2, verts + 3 * k1, temps);

  JIX_LONG *map = nullptr;
  if (pack || remove_nan) {
    map = nrdrv::scratch<JIX_LONG>(n, temps);
    for (JIX_MEMINT i = 0; i < n; ++i) map[i] = remove_nan && !vertex_finite(verts + 3 * i) ? kNotFinite : kUnused;
  }

  // The fan triangles whose indices are in range for their own list.
  const JIX_MEMINT t1 = JIX_ConnListCountTriangles(conn.data, conn.count);
  const JIX_MEMINT t2 = merging ? JIX_ConnListCountTriangles(conn2.data, conn2.count) : 0;
  Recorder rec{nrdrv::scratch<JIX_MESH_TRIREC>(t1 + t2, temps), 0, static_cast<JIX_LONG>(k1), 0};
  JIX_ConnListForEachTriangle(conn.data, conn.count, record_triangle, &rec);
  if (merging) {
    rec.limit = static_cast<JIX_LONG>(k2);
    rec.offset = static_cast<JIX_LONG>(k1);
    JIX_ConnListForEachTriangle(conn2.data, conn2.count, record_triangle, &rec);
  }

  // Triangles on a non-finite vertex go; the vertices of the others are used.
  JIX_MESH_TRIREC *records = rec.records;
  JIX_MEMINT count = 0;
  for (JIX_MEMINT i = 0; i < rec.n; ++i) {
    const JIX_LONG *own = records[i].own;
    if (map && (map[own[0]] == kNotFinite || map[own[1]] == kNotFinite || map[own[2]] == kNotFinite)) continue;
    if (map)
      for (int k = 0; k < 3; ++k) map[own[k]] = kUsed;
    records[count++] = records[i];
  }

  if (pack) {
    const JIX_MEMINT m = pack_vertices(verts, map, n, combine, kw.tolerance);
    for (JIX_MEMINT i = 0; i < count; ++i)
      for (JIX_LONG &v : records[i].own) v = map[v];
    store_verts(verts, m, plain[0]);
  }
  // Without packing the numbering stays as it is.
  for (JIX_MEMINT i = 0; i < count; ++i) set_key(records[i]);
  const JIX_MEMINT kept = drop_repeats(records, count);
  store_conn(records, kept, plain[1]);
  return JIX_GettmpLong(static_cast<JIX_LONG>(kept));
}

}  // namespace

JIX_VPTR fn_mesh_validate(int argc, JIX_VPTR argv[], char *argk) { return mesh_clean(argc, argv, argk, false); }

JIX_VPTR fn_mesh_merge(int argc, JIX_VPTR argv[], char *argk) { return mesh_clean(argc, argv, argk, true); }

}  // namespace jix
