// MESH_SMOOTH: Laplacian smoothing of a polygon mesh. Each step moves every
// free vertex a fraction LAMBDA of the way towards the mean of its
// neighbours along the mesh edges; fixed vertices (FIXED_VERTICES, or the
// vertices of open edges with FIXED_EDGE_VERTICES) and vertices that no
// polygon uses keep their positions. The connectivity is not changed.
#include <algorithm>
#include <cstring>

#include "geometry/poly_clip.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

struct SmoothKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int fixed_given;
  JIX_VPTR fixed;
  int fixed_edges;
  int iterations_given;
  JIX_LONG iterations;
  float lambda;
};

const JIX_KW_ITEM kSmoothKw[] = {
    {"", 0, 0, 0, nullptr, nullptr},
    {"FIXED_EDGE_VERTICES", JIX_TYP_LONG, 1, JIX_KW_ZERO, nullptr, JIX_KW_OFFSET(SmoothKw, fixed_edges)},
    {"FIXED_VERTICES", 0, 1, JIX_KW_VIN | JIX_KW_ZERO, JIX_KW_OFFSET(SmoothKw, fixed_given),
     JIX_KW_OFFSET(SmoothKw, fixed)},
    {"ITERATIONS", JIX_TYP_LONG, 1, 0, JIX_KW_OFFSET(SmoothKw, iterations_given),
     JIX_KW_OFFSET(SmoothKw, iterations)},
    {"LAMBDA", JIX_TYP_FLOAT, 1, 0, nullptr, JIX_KW_OFFSET(SmoothKw, lambda)},
    {nullptr, 0, 0, 0, nullptr, nullptr}};

constexpr JIX_LONG kDefaultIterations = 50;
constexpr float kDefaultLambda = 0.05f;
constexpr float kSmallestLambda = 5.0f / (1 << 22);

// One side of a polygon, as (smaller index, larger index).
struct Edge {
  JIX_LONG lo, hi;
  bool operator<(const Edge &o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
  bool operator==(const Edge &o) const = default;
};

// The positions as interleaved x, y, z in p (3 x n): from Verts (3 by n), or
// from X, Y and Z of n elements each.
JIX_MEMINT read_positions(int n_plain, JIX_VPTR plain[], float **p, nrdrv::Temps &temps) {
  if (n_plain == 2) {
    JIX_VPTR v = nrdrv::converted(plain[0], JIX_TYP_FLOAT, temps);
    const JIX_ARRAY *a = v->value.arr;
    if (a->n_dim < 2 || a->dim[0] != 3) JIX_Message(JIX_M_DECIM_BADSMOOTHDIMS, MSG_LONGJMP);
    const JIX_MEMINT n = a->n_elts / 3;
    *p = nrdrv::scratch<float>(3 * n, temps);
    std::memcpy(*p, a->data, static_cast<size_t>(3 * n) * sizeof(float));
    if (v != plain[0]) temps.drop(v);
    return n;
  }
  JIX_VPTR xyz[3] = {};
  for (int d = 0; d < 3; ++d) xyz[d] = nrdrv::converted(plain[d], JIX_TYP_FLOAT, temps);
  const JIX_MEMINT n = xyz[0]->value.arr->n_elts;
  if (xyz[1]->value.arr->n_elts != n || xyz[2]->value.arr->n_elts != n)
    JIX_Message(JIX_M_SMOOTH_BADXYZSIZE, MSG_LONGJMP);
  *p = nrdrv::scratch<float>(3 * n, temps);
  for (int d = 0; d < 3; ++d) {
    const float *src = nrdrv::data<float>(xyz[d]);
    for (JIX_MEMINT i = 0; i < n; ++i) (*p)[3 * i + d] = src[i];
    if (xyz[d] != plain[d]) temps.drop(xyz[d]);
  }
  return n;
}

// Checks the polygons of the list (a count of -1 ends it) and returns the
// number of their sides.
JIX_MEMINT count_sides(const JIX_LONG *list, JIX_MEMINT count, JIX_MEMINT n) {
  JIX_MEMINT sides = 0;
  for (JIX_MEMINT i = 0; i < count;) {
    const JIX_LONG k = list[i];
    if (k == -1) break;
    if (k < 3 || k >= count - i) JIX_Message(JIX_M_CLIP_BADCONN, MSG_LONGJMP);
    for (JIX_MEMINT m = i + 1; m <= i + k; ++m)
      if (list[m] < 0 || list[m] >= n) JIX_Message(JIX_M_SMOOTH_BADVINDEX, MSG_LONGJMP);
    sides += k;
    i += k + 1;
  }
  return sides;
}

// The sides of every polygon, sorted.
JIX_MEMINT collect_edges(const JIX_LONG *list, JIX_MEMINT count, Edge *edges) {
  JIX_MEMINT e = 0;
  for (JIX_MEMINT i = 0; i < count;) {
    const JIX_LONG k = list[i];
    if (k == -1) break;
    for (JIX_LONG m = 0; m < k; ++m) {
      const JIX_LONG a = list[i + 1 + m], b = list[i + 1 + (m + 1) % k];
      edges[e++] = {std::min(a, b), std::max(a, b)};
    }
    i += k + 1;
  }
  std::sort(edges, edges + e);
  return e;
}

// One step from p into r.
void smooth_step(const float *p, float *r, JIX_MEMINT n, const Edge *edges, JIX_MEMINT n_edges,
                 const JIX_LONG *degree, const UCHAR *fixed, float lambda) {
  for (JIX_MEMINT i = 0; i < n; ++i) {
    const auto c = static_cast<float>((1.0 - 1.0 / static_cast<double>(lambda)) * -static_cast<double>(degree[i]));
    for (int d = 0; d < 3; ++d) r[3 * i + d] = c * p[3 * i + d];
  }
  for (JIX_MEMINT e = 0; e < n_edges; ++e) {
    const JIX_LONG a = edges[e].lo, b = edges[e].hi;
    for (int d = 0; d < 3; ++d) {
      r[3 * a + d] += p[3 * b + d];
      r[3 * b + d] += p[3 * a + d];
    }
  }
  for (JIX_MEMINT i = 0; i < n; ++i) {
    if (fixed[i] || degree[i] == 0) {
      std::copy(p + 3 * i, p + 3 * i + 3, r + 3 * i);
      continue;
    }
    const float w = lambda / static_cast<float>(degree[i]);
    for (int d = 0; d < 3; ++d) r[3 * i + d] *= w;
  }
}

}  // namespace

JIX_VPTR fn_mesh_smooth(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<SmoothKw> scope;
  SmoothKw &kw = scope.kw;
  kw.iterations = kDefaultIterations;
  kw.lambda = kDefaultLambda;
  JIX_VPTR plain[4] = {};
  const int n_plain = JIX_KWProcessByOffset(argc, argv, argk, kSmoothKw, plain, 1, &kw);
  if (kw.iterations_given && kw.iterations < 1) JIX_Message(JIX_M_SMOOTH_BADITERATIONS, MSG_LONGJMP);
  if (n_plain != 2 && n_plain != 4) JIX_Message(JIX_M_WRGNUMARGS, MSG_LONGJMP);
  const float lambda = kw.lambda >= kSmallestLambda && kw.lambda <= 1.0f ? kw.lambda : kDefaultLambda;

  // Every positional argument must be an array before any of them is read.
  for (int i = 0; i < n_plain; ++i)
    if (!(plain[i]->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(plain[i], MSG_LONGJMP);

  nrdrv::Temps temps;
  float *p = nullptr;
  const JIX_MEMINT n = read_positions(n_plain, plain, &p, temps);

  auto *fixed = nrdrv::scratch<UCHAR>(n, temps);
  std::fill(fixed, fixed + n, UCHAR{0});
  if (kw.fixed_given) {
    JIX_VPTR f = nrdrv::converted(kw.fixed, JIX_TYP_LONG, temps);
    const JIX_LONG *idx = nrdrv::data<JIX_LONG>(f);
    for (JIX_MEMINT i = 0, m = f->value.arr->n_elts; i < m; ++i) {
      if (idx[i] < 0 || idx[i] >= n) JIX_Message(JIX_M_SMOOTH_BADVINDEX, MSG_LONGJMP);
      fixed[idx[i]] = 1;
    }
  }

  JIX_VPTR c = nrdrv::converted(plain[n_plain - 1], JIX_TYP_LONG, temps);
  const JIX_LONG *list = nrdrv::data<JIX_LONG>(c);
  const JIX_MEMINT count = c->value.arr->n_elts;
  Edge *edges = nrdrv::scratch<Edge>(count_sides(list, count, n), temps);
  const JIX_MEMINT n_sides = collect_edges(list, count, edges);

  // The distinct edges, each counted once in the degree of both its ends;
  // an edge that only one polygon side uses is open.
  auto *degree = nrdrv::scratch<JIX_LONG>(n, temps);
  std::fill(degree, degree + n, 0);
  JIX_MEMINT n_edges = 0;
  for (JIX_MEMINT e = 0; e < n_sides;) {
    JIX_MEMINT run = e + 1;
    while (run < n_sides && edges[run] == edges[e]) ++run;
    const Edge edge = edges[e];
    ++degree[edge.lo];
    ++degree[edge.hi];
    if (kw.fixed_edges && run - e == 1) fixed[edge.lo] = fixed[edge.hi] = 1;
    edges[n_edges++] = edge;
    e = run;
  }

  JIX_VPTR result[2] = {nrdrv::make_array(JIX_TYP_FLOAT, {3, n}, temps),
                        nrdrv::make_array(JIX_TYP_FLOAT, {3, n}, temps)};
  const float *from = p;
  int last = 0;
  for (JIX_LONG it = 0; it < kw.iterations; ++it) {
    last = static_cast<int>(it % 2);
    float *to = nrdrv::data<float>(result[last]);
    smooth_step(from, to, n, edges, n_edges, degree, fixed, lambda);
    from = to;
  }
  return temps.release(result[last]);
}

}  // namespace jix
