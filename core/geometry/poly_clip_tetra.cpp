// Tetrahedral meshes: clipping by a plane into new tetrahedra (TETRA_CLIP)
// and the boundary surface as outward-facing triangles (TETRA_SURFACE).
//
// The clip classifies the vertices and shares the points cut on the edges
// through the clip-vertex store, as the mesh clip does. A tetrahedron that
// keeps one corner gives one tetrahedron, one that keeps all four is copied,
// and one that keeps two or three is a prism of six points cut into three
// tetrahedra. The prism's quadrilateral faces are cut along the diagonal
// through their smallest output index, which neighbouring pieces agree on,
// so the output is conforming.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "geometry/poly_clip.hpp"
#include "runtime/routines/sysrtn.hpp"

namespace jix {
namespace {

// The edges of a tetrahedron; the cut point of edge e is local number 4 + e.
constexpr int kEdgeCorners[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

bool is_cut(int mask, int edge) {
  return ((mask >> kEdgeCorners[edge][0]) & 1) != ((mask >> kEdgeCorners[edge][1]) & 1);
}

// The output tetrahedra of a mask (bit i: corner i kept) with one corner
// kept, and with all kept, in local numbers.
constexpr int kSingle[9][4] = {{}, {0, 4, 5, 6}, {1, 4, 8, 7}, {}, {2, 5, 7, 9}, {}, {}, {}, {3, 6, 8, 9}};
constexpr int kWhole[4] = {0, 1, 2, 3};

}  // namespace

// clang-format off
const int JIX_PrismPlaces[16][6] = {
    {}, {}, {}, {5, 6, 0, 7, 8, 1}, {}, {0, 6, 4, 2, 9, 7}, {4, 8, 1, 5, 9, 2}, {0, 1, 2, 6, 8, 9},
    {}, {0, 4, 5, 3, 8, 9}, {4, 1, 7, 6, 3, 9}, {0, 3, 1, 5, 9, 7}, {5, 7, 2, 6, 8, 3}, {2, 3, 0, 7, 8, 4},
    {2, 1, 3, 5, 4, 6}, {}};
// clang-format on

const int JIX_PrismSplit[8][3][4] = {{},
                                     {{2, 3, 4, 5}, {3, 4, 1, 2}, {0, 1, 2, 3}},
                                     {{1, 3, 4, 5}, {0, 1, 2, 5}, {3, 5, 0, 1}},
                                     {{1, 3, 4, 5}, {0, 1, 2, 3}, {1, 2, 3, 5}},
                                     {{0, 1, 2, 4}, {4, 2, 5, 0}, {0, 4, 5, 3}},
                                     {{0, 1, 2, 4}, {3, 4, 2, 5}, {3, 2, 0, 4}},
                                     {{0, 1, 2, 5}, {0, 4, 5, 3}, {0, 4, 5, 1}},
                                     {}};

namespace {

int n_kept(int mask) { return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1) + ((mask >> 3) & 1); }

// Output tetrahedra of a mask: none, one for one corner or all four, else
// the three of the prism.
int tetra_count(int mask) {
  const int n = n_kept(mask);
  return n == 0 ? 0 : (n == 1 || n == 4) ? 1 : 3;
}

// True when the side diagonal through a or c (one pair of opposite corners
// of a quadrilateral) has a smaller key than both corners b and d.
bool diagonal(JIX_LONG a, JIX_LONG c, JIX_LONG b, JIX_LONG d) { return (a < b && a < d) || (c < b && c < d); }

// Appends the tetrahedra of a mask, with the output indices of its local
// numbers 0..9, to out.
JIX_LONG *append_tetrahedra(int mask, const JIX_LONG local[10], JIX_LONG *out) {
  auto put = [&](const int t[4]) {
    for (int c = 0; c < 4; ++c) *out++ = local[t[c]];
  };
  const int n = n_kept(mask);
  if (n == 0) return out;
  if (n == 4) {
    put(kWhole);
  } else if (n == 1) {
    put(kSingle[mask]);
  } else {
    JIX_LONG s[6];
    for (int i = 0; i < 6; ++i) s[i] = local[JIX_PrismPlaces[mask][i]];
    const int sum = (diagonal(s[0], s[4], s[1], s[3]) ? 4 : 0) + (diagonal(s[1], s[5], s[2], s[4]) ? 2 : 0) +
                    (diagonal(s[2], s[3], s[0], s[5]) ? 1 : 0);
    if (sum == 0 || sum == 7) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "Illegal remapped prism case detected.");
    for (const auto &t : JIX_PrismSplit[sum])
      for (int c = 0; c < 4; ++c) *out++ = s[t[c]];
  }
  return out;
}

}  // namespace

JIX_VPTR fn_tetra_clip(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<JIX_CLIP_KW> scope;
  JIX_CLIP_KW &kw = scope.kw;
  JIX_VPTR plain[5] = {};
  nrdrv::Temps temps;
  JIX_VPTR inputs[3] = {};
  JIX_ClipReadArguments(argc, argv, argk, &kw, plain, temps, inputs);
  const float *plane = nrdrv::data<float>(inputs[0]);
  const float *verts = nrdrv::data<float>(inputs[1]);
  const JIX_LONG nverts = static_cast<JIX_LONG>(inputs[1]->value.arr->n_elts / 3);
  const JIX_LONG *conn = nrdrv::data<JIX_LONG>(inputs[2]);
  const JIX_MEMINT n_tetra = inputs[2]->value.arr->n_elts / 4;
  const JIX_CLIP_SECONDARY aux = JIX_ClipSecondaryOf(kw.auxin_given ? kw.auxin : nullptr, nverts, temps);

  // Classify the vertices: the part where the plane's value is <= 0 is kept.
  JIX_LONG *status = nrdrv::scratch<JIX_LONG>(nverts, temps);
  UCHAR *on_plane = nrdrv::scratch<UCHAR>(nverts, temps);
  for (JIX_MEMINT v = 0; v < nverts; ++v) {
    const double f = JIX_ClipPlaneValue(plane, verts + 3 * v);
    status[v] = f <= 0.0 ? JIX_CLIP_KEPT : JIX_CLIP_DROPPED;
    on_plane[v] = f == 0.0;
  }

  // First pass: the masks, the vertices needed and the cut points.
  UCHAR *masks = nrdrv::scratch<UCHAR>(n_tetra, temps);
  auto store = JIX_ClipStoreNew(aux.k, aux.type);
  JIX_MEMINT kept = 0, total = 0;
  for (JIX_MEMINT i = 0; i < n_tetra; ++i) {
    const JIX_LONG *t = conn + 4 * i;
    for (int c = 0; c < 4; ++c)
      if (t[c] < 0 || t[c] >= nverts) JIX_Message(JIX_M_CLIP_BADTETRA, MSG_LONGJMP);
    const int m = JIX_ClipCornerMask(t, 4, status, on_plane, &kept);
    masks[i] = static_cast<UCHAR>(m);
    if (m != 0 && m != 15)
      for (int e = 0; e < 6; ++e)
        if (is_cut(m, e))
          JIX_ClipStoreAdd(store.get(), plane, verts, t[kEdgeCorners[e][0]], t[kEdgeCorners[e][1]], aux.data);
    total += tetra_count(m);
  }

  JIX_VPTR verts_out = nullptr, conn_out = nullptr, aux_out = nullptr;
  UCHAR *aux_values = nullptr;
  if (total == 0) {
    verts_out = nrdrv::make_array(JIX_TYP_FLOAT, {3}, temps);
    conn_out = nrdrv::make_array(JIX_TYP_LONG, {1}, temps);
    nrdrv::data<JIX_LONG>(conn_out)[0] = -1;
    if (kw.auxin_given) aux_out = JIX_ClipSecondaryOut(aux, 1, &aux_values, temps);
  } else {
    const JIX_MEMINT n_verts_out = kept + store->count;
    verts_out = nrdrv::make_array(JIX_TYP_FLOAT, {3, n_verts_out}, temps);
    conn_out = nrdrv::make_array(JIX_TYP_LONG, {4 * total}, temps);
    if (kw.auxin_given) aux_out = JIX_ClipSecondaryOut(aux, n_verts_out, &aux_values, temps);

    // Second pass: the output vertices, numbered as first met, and the
    // tetrahedra.
    float *ov = nrdrv::data<float>(verts_out);
    JIX_LONG *oc = nrdrv::data<JIX_LONG>(conn_out);
    JIX_CLIP_WRITER out{ov, aux_values, &aux, verts, status, store.get()};
    for (JIX_MEMINT i = 0; i < n_tetra; ++i) {
      const JIX_LONG *t = conn + 4 * i;
      const int mask = masks[i];
      JIX_LONG local[10] = {};
      for (int c = 0; c < 4; ++c) local[c] = out.corner(t[c]);
      if (mask != 0 && mask != 15)
        for (int e = 0; e < 6; ++e)
          if (is_cut(mask, e)) local[4 + e] = out.cut(t[kEdgeCorners[e][0]], t[kEdgeCorners[e][1]]);
      oc = append_tetrahedra(mask, local, oc);
    }
  }

  if (kw.cut_given) JIX_ClipCutVerts(kw.cut, status, on_plane, nverts, store.get());
  JIX_ClipStoreFree(store);
  if (aux_out) nrdrv::give(aux_out, kw.auxout, temps);
  nrdrv::give(verts_out, plain[3], temps);
  nrdrv::give(conn_out, plain[4], temps);
  return JIX_GettmpLong(static_cast<JIX_LONG>(total));
}

namespace {

// A face of a tetrahedron: its corners in descending order and the corner
// opposite.
struct Face {
  JIX_LONG p, q, r, o;
  bool same(const Face &f) const { return p == f.p && q == f.q && r == f.r; }
  bool operator<(const Face &f) const { return p != f.p ? p < f.p : q != f.q ? q < f.q : r < f.r; }
};

Face face_of(JIX_LONG a, JIX_LONG b, JIX_LONG c, JIX_LONG opposite) {
  std::array<JIX_LONG, 3> s = {a, b, c};
  std::sort(s.begin(), s.end(), [](JIX_LONG x, JIX_LONG y) { return x > y; });
  return {s[0], s[1], s[2], opposite};
}

}  // namespace

JIX_VPTR fn_tetra_surface(int argc, JIX_VPTR argv[], char *argk) {
  (void)argc;
  (void)argk;
  nrdrv::Temps temps;
  JIX_VPTR verts_var = nrdrv::converted(argv[0], JIX_TYP_FLOAT, temps);
  JIX_VPTR tetra_var = nrdrv::converted(argv[1], JIX_TYP_LONG, temps);
  const float *verts = nrdrv::data<float>(verts_var);
  const JIX_MEMINT nverts = verts_var->value.arr->n_elts / 3;
  const JIX_LONG *tetra = nrdrv::data<JIX_LONG>(tetra_var);
  const JIX_MEMINT n_tetra = tetra_var->value.arr->n_elts / 4;

  std::vector<Face> faces;
  faces.reserve(static_cast<size_t>(4 * n_tetra));
  for (JIX_MEMINT i = 0; i < n_tetra; ++i) {
    const JIX_LONG *t = tetra + 4 * i;
    for (int c = 0; c < 4; ++c)
      if (t[c] < 0 || t[c] >= nverts) JIX_Message(JIX_M_CLIP_BADTETRA, MSG_LONGJMP);
    faces.push_back(face_of(t[0], t[1], t[2], t[3]));
    faces.push_back(face_of(t[0], t[3], t[1], t[2]));
    faces.push_back(face_of(t[1], t[3], t[2], t[0]));
    faces.push_back(face_of(t[2], t[3], t[0], t[1]));
  }
  std::sort(faces.begin(), faces.end());

  // A face used more than once is interior: all its copies go.
  std::vector<Face> boundary;
  for (size_t i = 0; i < faces.size();) {
    size_t j = i + 1;
    while (j < faces.size() && faces[j].same(faces[i])) ++j;
    if (j == i + 1) boundary.push_back(faces[i]);
    i = j;
  }
  JIX_VPTR result = nullptr;
  auto *out = reinterpret_cast<JIX_LONG *>(
      JIX_MakeTempVector(JIX_TYP_LONG, std::max<JIX_MEMINT>(4 * static_cast<JIX_MEMINT>(boundary.size()), 1),
                         JIX_ARR_FILL_NONE, &result));
  if (boundary.empty()) *out = -1;
  auto at = [&](JIX_LONG v) { return verts + 3 * static_cast<JIX_MEMINT>(v); };
  for (const Face &f : boundary) {
    const float *pp = at(f.p), *pq = at(f.q), *pr = at(f.r), *po = at(f.o);
    const float u[3] = {pr[0] - pq[0], pr[1] - pq[1], pr[2] - pq[2]};
    const float w[3] = {pp[0] - pq[0], pp[1] - pq[1], pp[2] - pq[2]};
    const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float value = (n[0] * po[0] + n[1] * po[1] + n[2] * po[2]) - (n[0] * pq[0] + n[1] * pq[1] + n[2] * pq[2]);
    if (value == 0.0f) JIX_Message(JIX_M_INTERR, MSG_RET, "Zero volume tetrahedron detected.");
    const bool outward = value < 0.0f;
    out[0] = 3;
    out[1] = outward ? f.p : f.r;
    out[2] = f.q;
    out[3] = outward ? f.r : f.p;
    out += 4;
  }
  return result;
}

}  // namespace jix
