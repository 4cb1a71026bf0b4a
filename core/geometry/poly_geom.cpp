// Mesh measures: counting fan triangles, the closedness test, surface area
// and enclosed volume of polygon meshes, and the volume of tetrahedral
// meshes, with per-vertex weights and first moments. Coordinates are worked
// in single precision.
#include "geometry/poly_geom.hpp"

#include <algorithm>
#include <cmath>

#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {

void JIX_ConnListForEachTriangle(const JIX_LONG *conn, JIX_LONG count, JIX_CONN_TRIANGLE_CB callback, void *user) {
  if (!JIX_ConnListWalk(conn, count, [&](const JIX_LONG *t) { return callback(t, user) != 0; }))
    JIX_Message(JIX_M_CLIP_BADCONN, MSG_RET);
}

JIX_MEMINT JIX_ConnListCountTriangles(const JIX_LONG *conn, JIX_LONG count) {
  JIX_MEMINT n = 0;
  JIX_ConnListForEachTriangle(
      conn, count,
      [](const JIX_LONG *, void *user) {
        ++*static_cast<JIX_MEMINT *>(user);
        return 1;
      },
      &n);
  return n;
}

namespace {

// ---- Closedness ------------------------------------------------------------

struct Edge {
  JIX_LONG hi, lo;
  bool operator<(const Edge &o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
  bool operator==(const Edge &o) const = default;
};

struct EdgeList {
  Edge *edges;
  JIX_MEMINT n, capacity;
};

Edge edge_of(JIX_LONG a, JIX_LONG b) { return a > b ? Edge{a, b} : Edge{b, a}; }

int add_edges(const JIX_LONG *t, void *user) {
  auto &list = *static_cast<EdgeList *>(user);
  if (list.n + 3 > list.capacity) return 0;
  list.edges[list.n++] = edge_of(t[0], t[1]);
  list.edges[list.n++] = edge_of(t[1], t[2]);
  list.edges[list.n++] = edge_of(t[0], t[2]);
  return 1;
}

// 1 when every edge of the fan triangles is used by an even number of them
// (so an empty list, or a triangle given twice, counts as closed); no
// coordinates are involved.
bool mesh_is_solid(const JIX_LONG *conn, JIX_LONG count) {
  const JIX_MEMINT t = JIX_ConnListCountTriangles(conn, count);
  if (t % 2 != 0) return false;
  nrdrv::Temps temps;
  EdgeList list{nrdrv::scratch<Edge>(3 * t, temps), 0, 3 * t};
  JIX_ConnListForEachTriangle(conn, count, add_edges, &list);
  std::sort(list.edges, list.edges + list.n);
  for (JIX_MEMINT i = 0; i < list.n;) {
    JIX_MEMINT j = i + 1;
    while (j < list.n && list.edges[j] == list.edges[i]) ++j;
    if ((j - i) % 2 != 0) return false;
    i = j;
  }
  return true;
}

// ---- Measures --------------------------------------------------------------

bool indices_valid(const JIX_LONG *t, int n, JIX_MEMINT nverts) {
  for (int i = 0; i < n; ++i)
    if (t[i] < 0 || t[i] >= nverts) return false;
  return true;
}

float aux_at(const JIX_MESH_MEASURE &m, JIX_LONG i) {
  return m.aux_type == JIX_TYP_BYTE ? static_cast<float>(static_cast<const UCHAR *>(m.aux)[i])
                                    : static_cast<const float *>(m.aux)[i];
}

float dot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const float *a, const float *b, float *out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

void difference(const float *a, const float *b, float *out) {
  for (int d = 0; d < 3; ++d) out[d] = a[d] - b[d];
}

// The weight at the centroid g of the n corners p (indices idx): the corner
// weights blended by t_k = ((p_k - p_0) . (g - p_0)) / |p_k - p_0|^2, the
// first corner taking what is left.
float weight_at(const JIX_MESH_MEASURE &m, const JIX_LONG *idx, const float *const *p, int n, const float *g) {
  float t[3] = {};
  float rest = 1.0f;
  float e[3];
  difference(g, p[0], e);
  for (int k = 1; k < n; ++k) {
    float d[3];
    difference(p[k], p[0], d);
    const float den = dot(d, d);
    t[k - 1] = den != 0.0f ? dot(d, e) / den : 0.0f;
    rest -= t[k - 1];
  }
  float w = rest * aux_at(m, idx[0]);
  for (int k = 1; k < n; ++k) w += t[k - 1] * aux_at(m, idx[k]);
  return w;
}

// Weights the measure of the n corners and adds it, with its moment.
void accumulate(JIX_MESH_MEASURE &m, const JIX_LONG *idx, const float *const *p, int n, float measure) {
  if (m.aux || m.moment != 0.0f) {
    float g[3];
    for (int d = 0; d < 3; ++d) {
      float s = 0.0f;
      for (int k = 0; k < n; ++k) s += p[k][d];
      g[d] = n == 3 ? s / 3.0f : s * 0.25f;
    }
    if (m.aux) measure *= weight_at(m, idx, p, n, g);
    if (m.moment != 0.0f) {
      m.mx += g[0] * measure;
      m.my += g[1] * measure;
      m.mz += g[2] * measure;
    }
  }
  m.sum += measure;
}

int add_area(const JIX_LONG *t, void *user) {
  auto &m = *static_cast<JIX_MESH_MEASURE *>(user);
  if (!indices_valid(t, 3, m.nverts)) return 1;
  const float *p[3] = {m.verts + 3 * t[0], m.verts + 3 * t[1], m.verts + 3 * t[2]};
  float u[3], v[3], normal[3];
  difference(p[2], p[1], u);
  difference(p[0], p[1], v);
  cross(u, v, normal);
  const float n2 = dot(normal, normal);
  const float area = n2 > 0.0f ? static_cast<float>(0.5 * std::sqrt(static_cast<double>(n2))) : 0.0f;
  accumulate(m, t, p, 3, area);
  return 1;
}

int add_volume(const JIX_LONG *t, void *user) {
  auto &m = *static_cast<JIX_MESH_MEASURE *>(user);
  if (!indices_valid(t, 3, m.nverts)) return 1;
  float ab[3];
  cross(m.verts + 3 * t[0], m.verts + 3 * t[1], ab);
  m.sum += static_cast<float>(static_cast<double>(dot(m.verts + 3 * t[2], ab)) / 6.0);
  return 1;
}

void add_tetrahedron(JIX_MESH_MEASURE &m, const JIX_LONG *t) {
  const float *p[4] = {m.verts + 3 * t[0], m.verts + 3 * t[1], m.verts + 3 * t[2], m.verts + 3 * t[3]};
  float a[3], b[3], c[3], ab[3];
  difference(p[0], p[3], a);
  difference(p[1], p[3], b);
  difference(p[2], p[3], c);
  cross(a, b, ab);
  const float volume = static_cast<float>(std::fabs(static_cast<double>(dot(c, ab)) / 6.0));
  accumulate(m, t, p, 4, volume);
}

// ---- Arguments -------------------------------------------------------------

struct MeasureKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int aux_given;
  JIX_VPTR aux;
  int moment_given;
  JIX_VPTR moment;
  int is_signed;
};

const JIX_KW_ITEM kWeightedKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"AUXDATA", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(MeasureKw, aux_given), JIX_KW_OFFSET(MeasureKw, aux)},
    {"MOMENT", 0, 1, JIX_KW_OUT | JIX_KW_ZERO, JIX_KW_OFFSET(MeasureKw, moment_given),
     JIX_KW_OFFSET(MeasureKw, moment)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

const JIX_KW_ITEM kVolumeKw[] = {
    {"SIGNED", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(MeasureKw, is_signed)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

// A connectivity list argument, converted to LONG (-199 when not an array).
const JIX_LONG *long_list(JIX_VPTR v, JIX_LONG *count, nrdrv::Temps &temps) {
  JIX_VPTR c = nrdrv::converted(v, JIX_TYP_LONG, temps);
  *count = static_cast<JIX_LONG>(c->value.arr->n_elts);
  return nrdrv::data<JIX_LONG>(c);
}

// The measuring routines' arguments: the vertices as FLOAT, the list as LONG
// and the weights (BYTE, else converted to FLOAT) into m, in that order of
// checks.
struct MeshArgs {
  JIX_MESH_MEASURE m;
  const JIX_LONG *list = nullptr;
  JIX_LONG count = 0;
};

MeshArgs mesh_args(JIX_VPTR verts, JIX_VPTR list, const MeasureKw &kw, nrdrv::Temps &temps) {
  MeshArgs a;
  JIX_VPTR v = nrdrv::converted(verts, JIX_TYP_FLOAT, temps);
  a.m.verts = nrdrv::data<float>(v);
  a.m.nverts = v->value.arr->n_elts / 3;
  a.list = long_list(list, &a.count, temps);
  if (kw.aux_given) {
    if (!(kw.aux->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(kw.aux, MSG_LONGJMP);
    JIX_VPTR w = kw.aux->type == JIX_TYP_BYTE ? kw.aux : nrdrv::converted(kw.aux, JIX_TYP_FLOAT, temps);
    if (w->value.arr->n_elts < a.m.nverts) JIX_Message(JIX_M_CLIP_BADAUXDATA, MSG_LONGJMP);
    a.m.aux = w->value.arr->data;
    a.m.aux_type = w->type;
  }
  a.m.moment = kw.moment_given ? 1.0f : 0.0f;
  return a;
}

// A measuring routine: reads its arguments and the keywords of table,
// measures with body(args, keywords) and returns the sum, the moment going
// to MOMENT when it was asked for.
template <class Body> JIX_VPTR measure(int argc, JIX_VPTR argv[], char *argk, const JIX_KW_ITEM *table, Body body) {
  KwScope<MeasureKw> scope;
  JIX_VPTR plain[2] = {};
  JIX_KWProcessByOffset(argc, argv, argk, table, plain, 1, &scope.kw);
  nrdrv::Temps temps;
  MeshArgs a = mesh_args(plain[0], plain[1], scope.kw, temps);
  body(a, scope.kw);
  if (scope.kw.moment_given) {
    JIX_VPTR out = nullptr;
    auto *d = reinterpret_cast<float *>(JIX_MakeTempVector(JIX_TYP_FLOAT, 3, JIX_ARR_FILL_NONE, &out));
    d[0] = a.m.mx;
    d[1] = a.m.my;
    d[2] = a.m.mz;
    JIX_VarCopy(out, scope.kw.moment);
  }
  return JIX_GettmpFloat(a.m.sum);
}

}  // namespace

JIX_VPTR fn_mesh_numtriangles(int, JIX_VPTR argv[], char *) {
  nrdrv::Temps temps;
  JIX_LONG count = 0;
  const JIX_LONG *list = long_list(argv[0], &count, temps);
  return JIX_GettmpLong(static_cast<JIX_LONG>(JIX_ConnListCountTriangles(list, count)));
}

// 1 when the mesh is closed: its fan triangles are even in number and every
// edge is used by an even number of them. An edge shared by four triangles
// counts as closed too, and so does an empty list or a triangle given twice.
JIX_VPTR fn_mesh_issolid(int, JIX_VPTR argv[], char *) {
  nrdrv::Temps temps;
  JIX_LONG count = 0;
  const JIX_LONG *list = long_list(argv[0], &count, temps);
  return JIX_GettmpLong(mesh_is_solid(list, count) ? 1 : 0);
}

// The area of the fan triangles whose indices are all valid (others are
// skipped silently), each weighted by AUXDATA at its centroid. The area is
// made non-negative at the end; the moment keeps its sign.
JIX_VPTR fn_mesh_surfacearea(int argc, JIX_VPTR argv[], char *argk) {
  return measure(argc, argv, argk, kWeightedKw, [](MeshArgs &a, const MeasureKw &) {
    mesh_is_solid(a.list, a.count);  // reported as MESH_ISSOLID reports; the answer is not needed
    JIX_ConnListForEachTriangle(a.list, a.count, add_area, &a.m);
    a.m.sum = std::fabs(a.m.sum);
  });
}

// The volume enclosed by a closed mesh (MESH_ISSOLID; 0 for any other) by
// the divergence theorem: the signed volumes of the tetrahedra (origin, a, b,
// c) of its fan triangles summed, positive for outward (counterclockwise
// seen from outside) triangles. Without SIGNED the sum is made non-negative.
JIX_VPTR fn_mesh_volume(int argc, JIX_VPTR argv[], char *argk) {
  return measure(argc, argv, argk, kVolumeKw, [](MeshArgs &a, const MeasureKw &kw) {
    if (!mesh_is_solid(a.list, a.count)) return;
    JIX_ConnListForEachTriangle(a.list, a.count, add_volume, &a.m);
    if (!kw.is_signed) a.m.sum = std::fabs(a.m.sum);
  });
}

// The volume of the tetrahedra (a, b, c, d), consecutive groups of four
// indices; a tetrahedron with an index out of range is reported (-880,
// MSG_RET) and skipped. Neither the sum nor the moment is made non-negative.
JIX_VPTR fn_tetra_volume(int argc, JIX_VPTR argv[], char *argk) {
  return measure(argc, argv, argk, kWeightedKw, [](MeshArgs &a, const MeasureKw &) {
    for (JIX_LONG i = 0; i + 4 <= a.count; i += 4) {
      if (!indices_valid(a.list + i, 4, a.m.nverts)) {
        JIX_Message(JIX_M_CLIP_BADTETRA, MSG_RET);
        continue;
      }
      add_tetrahedron(a.m, a.list + i);
    }
  });
}

}  // namespace jix
