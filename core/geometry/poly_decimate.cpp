// MESH_DECIMATE: repeated edge collapses chosen by a quadric error metric.
// Every vertex carries the summed quadrics of its triangles' planes (and of
// heavily weighted planes upright on boundary edges); each edge is a pair
// whose cost is the error of its collapsed position, plus a penalty when a
// triangle would turn over; the cheapest pair goes first from a heap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "geometry/poly_clip.hpp"
#include "geometry/poly_decimate.hpp"
#include "geometry/poly_geom.hpp"
#include "math/nr_driv.hpp"
#include "runtime/routines/sysrtn.hpp"
#include "runtime/values/variable.hpp"

namespace jix {
namespace {

// The weight multiplies a squared distance: a target 0.001 off a boundary edge's upright plane
// pays 1e9 * 1e-6 = 1000, against 1e-6 for the same distance from a triangle's plane. Open borders
// therefore hold their shape while the interior is thinned.
constexpr double kBoundaryWeight = 1.0e9;
// A surcharge, not a ban: a pair that turns a triangle over stays in the heap and can still be
// collapsed once nothing cheaper is left.
constexpr double kFlipPenalty = 1.0e9;

// Adds weight times the quadric of the plane (unit normal n, offset d).
void add_plane(double q[10], const double n[3], double d, double weight) {
  const double p[4] = {n[0], n[1], n[2], d};
  // k walks the upper triangle row by row: xx, xy, xz, xd, yy, yz, yd, zz, zd, dd. error_at,
  // optimal_point and edge_point index q by this order, so all four must change together.
  int k = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i; j < 4; ++j) q[k++] += weight * p[i] * p[j];
}

// Expands the sum of weight * (n . v + d)^2; the mixed terms are doubled because each is stored
// once. For the plane z = 2 (q[7] = 1, q[8] = -2, q[9] = 4) a point at z = 5 gives 25 - 20 + 4 =
// 9, its squared distance.
double error_at(const double q[10], const double v[3]) {
  const double x = v[0], y = v[1], z = v[2];
  return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
         2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

void copy3(double dst[3], const double src[3]) {
  for (int i = 0; i < 3; ++i) dst[i] = src[i];
}

// The point where the quadric's gradient vanishes: Gauss-Jordan elimination
// with partial pivoting of the quadric's first three rows over (0, 0, 0, 1).
// False when the determinant is too small to trust.
bool optimal_point(const double q[10], double t[3]) {
  // The right half starts as the identity and ends as the inverse, whose last column is the point
  // sought. Planes x = 1, y = 2, z = 3 put -1, -2, -3 in column 3; clearing that column with the
  // last row leaves 1, 2, 3 in column 7.
  double a[4][8] = {{q[0], q[1], q[2], q[3], 1, 0, 0, 0},
                    {q[1], q[4], q[5], q[6], 0, 1, 0, 0},
                    {q[2], q[5], q[7], q[8], 0, 0, 1, 0},
                    {0, 0, 0, 1, 0, 0, 0, 1}};
  double det = 1.0;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // Happens for instance when all planes are parallel, as in a flat region. Leaving here avoids
    // dividing by zero below, and t is still unwritten, so the caller can go on to edge_point.
    if (a[pivot][c] == 0.0) return false;
    if (pivot != c) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[c][j]);
      det = -det;
    }
    // Saved first because the division below overwrites a[c][c] with 1 on its way along the row; f
    // further down is saved for the same reason.
    const double p = a[c][c];
    det *= p;
    for (int j = 0; j < 8; ++j) a[c][j] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == c || a[r][c] == 0.0) continue;
      const double f = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  // The bottom row adds a factor of 1, so this is the determinant of the 3 x 3 part alone; its
  // sign, flipped by each row swap, plays no role in the test.
  if (static_cast<float>(std::fabs(det)) < 1.0e-12f) return false;
  for (int i = 0; i < 3; ++i) t[i] = a[i][7];
  return true;
}

// The point of the edge pw + lambda (pu - pw), lambda in [0, 1], where the
// error is smallest; false when the error does not vary along the edge's
// direction at second order.
bool edge_point(const double q[10], const double pu[3], const double pw[3], double t[3]) {
  const double A[3][3] = {{q[0], q[1], q[2]}, {q[1], q[4], q[5]}, {q[2], q[5], q[7]}};
  const double b[3] = {q[3], q[6], q[8]};
  // Along pw + lambda e the error is eAe lambda^2 + 2 eg lambda + constant, smallest at -eg / eAe.
  // With pw at the origin, pu = (4, 0, 0) and the plane x = 1, eAe = 16 and eg = -4, so lambda =
  // 0.25 and t = (1, 0, 0).
  const double e[3] = {pu[0] - pw[0], pu[1] - pw[1], pu[2] - pw[2]};
  double eAe = 0.0, eg = 0.0;
  for (int i = 0; i < 3; ++i) {
    double ae = 0.0, g = b[i];
    for (int j = 0; j < 3; ++j) {
      ae += A[i][j] * e[j];
      g += A[i][j] * pw[j];
    }
    eAe += e[i] * ae;
    eg += e[i] * g;
  }
  // Also the case when both ends coincide, since e is then zero; the test keeps the division below
  // defined.
  if (eAe == 0.0) return false;
  const double lambda = std::clamp(-eg / eAe, 0.0, 1.0);
  for (int i = 0; i < 3; ++i) t[i] = pw[i] + lambda * e[i];
  return true;
}

// The corner position of face f's corner h once u and w have gone to t.
const double *moved(const JIX_DECIM_HALFEDGE *h, const JIX_DECIM_VERTEX *u, const JIX_DECIM_VERTEX *w,
                    const double t[3]) {
  return h->origin == u || h->origin == w ? t : h->origin->pos;
}

// True when the collapse of (u, w) to t turns a face around them over.
bool turns_over(JIX_DECIM_MESH *dm, JIX_DECIM_VERTEX *u, JIX_DECIM_VERTEX *w, const double t[3]) {
  JIX_DecimGatherFaces(u, w, &dm->pair_faces);
  double smallest = 0.0;
  for (JIX_DECIM_FACE *f : dm->pair_faces) {
    bool has_u = false, has_w = false;
    for (const JIX_DECIM_HALFEDGE *h : f->h) {
      has_u = has_u || h->origin == u;
      has_w = has_w || h->origin == w;
    }
    // A face holding both ends shrinks to a line in the collapse and disappears, so it has no
    // orientation left to compare.
    if (has_u && has_w) continue;
    double n[3];
    JIX_DecimTriangleNormal(moved(f->h[0], u, w, t), moved(f->h[1], u, w, t), moved(f->h[2], u, w, t), n);
    // The stored normal belongs to the position before the move; it is filled in here on demand,
    // and must be known before the dot product, as a zero normal would hide a turn.
    if (f->normal[0] == 0.0 && f->normal[1] == 0.0 && f->normal[2] == 0.0) JIX_DecimFacePlane(f);
    smallest = std::min(smallest, n[0] * f->normal[0] + n[1] * f->normal[1] + n[2] * f->normal[2]);
  }
  // smallest starts at 0, so one negative dot product is enough: a face counts as turned when its
  // normal swings by more than 90 degrees.
  return smallest < 0.0;
}

// Places the pair's target, computes its cost and enters it in the heap.
void recost(JIX_DECIM_MESH *dm, JIX_DECIM_PAIR *p) {
  double q[10];
  const double *qu = dm->info_of(p->first).q, *qw = dm->info_of(p->second).q;
  // The sum is a local copy; the vertices' own quadrics are merged only when the pair is really
  // collapsed.
  for (int i = 0; i < 10; ++i) q[i] = qu[i] + qw[i];
  JIX_DecimPlaceTarget(q, p->first->pos, p->second->pos, dm->free_placement, p->target);
  p->cost = error_at(q, p->target);
  if (turns_over(dm, p->first, p->second, p->target)) p->cost += kFlipPenalty;
  // Negated because the heap keeps its largest key on top: costs 2 and 5 become -2 and -5, and the
  // cheaper pair wins.
  const auto key = static_cast<float>(-p->cost);
  // heap_pos tells a first entry from a change of key, so the same call serves JIX_DecimPrepare
  // and the updates after a collapse.
  if (p->heap_pos == kDecimNotInHeap)
    dm->heap.insert(p, key);
  else
    dm->heap.update(p->heap_pos, key);
}

void drop_from_heap(JIX_DECIM_MESH *dm, JIX_DECIM_PAIR *p) {
  // A popped pair already carries kDecimNotInHeap, a negative number that must not reach remove as
  // an index.
  if (p->heap_pos != kDecimNotInHeap) dm->heap.remove(p->heap_pos);
}

bool touches(const JIX_DECIM_PAIR *p, const JIX_DECIM_VERTEX *v) { return p->first == v || p->second == v; }

// Merges w into u. The quadric, position and topology of u are brought up to date before any
// recost, since recost reads all three; w's pairs then pass to u or are dropped.
void collapse(JIX_DECIM_MESH *dm, JIX_DECIM_PAIR *p) {
  JIX_DECIM_VERTEX *u = p->first, *w = p->second;
  JIX_DECIM_VERTINFO &iu = dm->info_of(u), &iw = dm->info_of(w);
  for (int i = 0; i < 10; ++i) iu.q[i] += iw.q[i];
  // Gathered while w still has its own half-edges, because the topology step below works on this
  // list.
  JIX_DecimGatherFaces(u, w, &dm->collapse_faces);
  // Without free placement the target is an exact copy of one end, so comparing with == is sound.
  // When it is w's position, u takes over w's source, and the output then names the caller's
  // vertex that really lies there.
  if (!dm->free_placement && p->target[0] == w->pos[0] && p->target[1] == w->pos[1] && p->target[2] == w->pos[2])
    u->source = w->source;
  copy3(u->pos, p->target);
  JIX_DecimCollapseTopology(&dm->mesh, u, w, dm->collapse_faces);

  // p has to leave both lists before the loops below: recost inserts a pair that is not in the
  // heap, so p would come back as a candidate.
  iu.pairs.remove(p);
  iw.pairs.remove(p);
  drop_from_heap(dm, p);
  for (JIX_DECIM_PAIR *x : iu.pairs) recost(dm, x);
  dm->doomed.clear();
  for (JIX_DECIM_PAIR *x : iw.pairs) {
    JIX_DECIM_VERTEX *e = x->first == w ? x->second : x->first;
    bool duplicate = false;
    // In a triangle u, w, e both (u, e) and (w, e) exist; after the merge they would be the same
    // pair, so the one from w is given up.
    for (const JIX_DECIM_PAIR *y : dm->info_of(e).pairs) duplicate = duplicate || touches(y, u);
    if (duplicate) {
      // Removal is put off because it moves the list's last element into the gap, which would make
      // the running loop over iw.pairs skip one.
      dm->doomed.push(x);
      continue;
    }
    // The pair object is reused: e's list already holds it, so only u's list gains an entry. As
    // first, u is the vertex that survives if this pair is collapsed later.
    x->first = u;
    x->second = e;
    iu.pairs.push(x);
    recost(dm, x);
  }
  // These pairs still name w and e, so they can be taken out of the lists of both.
  for (JIX_DECIM_PAIR *x : dm->doomed) {
    dm->info_of(x->first).pairs.remove(x);
    dm->info_of(x->second).pairs.remove(x);
    drop_from_heap(dm, x);
  }
  // The pairs handed over to u are still listed here and now belong to u alone.
  iw.pairs.clear();
}

// ---- MESH_DECIMATE -------------------------------------------------------------

struct DecimKw {
  JIX_KW_RESULT_FIRST_FIELD;
  int polygons_given;
  float polygons;
  int vertices_given;
  float vertices;
  JIX_MESH_PROGRESS_KW progress;
  int out_verts_given;
  JIX_VPTR out_verts;
};

// The parser writes through these offsets, so a DecimKw field that changes its type needs its
// entry changed as well.
const JIX_KW_ITEM kDecimKeywords[] = {{"", 0, 0, 0, nullptr, nullptr},
                                      {"PERCENT_POLYGONS", JIX_TYP_FLOAT, 1, 0,
                                       JIX_KW_OFFSET(DecimKw, polygons_given), JIX_KW_OFFSET(DecimKw, polygons)},
                                      {"PERCENT_VERTICES", JIX_TYP_FLOAT, 1, 0,
                                       JIX_KW_OFFSET(DecimKw, vertices_given), JIX_KW_OFFSET(DecimKw, vertices)},
                                      JIX_MESH_PROGRESS_KW_ENTRIES(DecimKw, progress, 1),
                                      {"VERTICES", 0, 1, JIX_KW_OUT | JIX_KW_ZERO,
                                       JIX_KW_OFFSET(DecimKw, out_verts_given), JIX_KW_OFFSET(DecimKw, out_verts)},
                                      {nullptr, 0, 0, 0, nullptr, nullptr}};

// Blocks of JIX_DecimAlloc go back through JIX_DecimFree, also when an exception unwinds past the
// unique_ptr.
struct MemFreer {
  void operator()(void *p) const { JIX_DecimFree(p); }
};

// A percentage outside 0 to 100, NaN included.
bool bad_percent(float p) { return std::isnan(p) || p < 0.0f || p > 100.0f; }

void require_simple_array(JIX_VPTR v) {
  if (!(v->flags & JIX_VAR_ARRAY)) JIX_MessageVE_NOTARRAY(v, MSG_LONGJMP);
  JIX_VarEnsureSimple(v);
}

// The fan triangles of the validated list as groups {3, a, b, c}: the list
// itself when all its groups are triangles, else a new list in *owned.
const JIX_LONG *triangles_of(const JIX_LONG *conn, JIX_MEMINT len, std::unique_ptr<JIX_LONG, MemFreer> *owned,
                             JIX_MEMINT *n_entries, JIX_MEMINT *n_triangles) {
  // Counts first, so that the new list can be allocated in one piece. A group {4, a, b, c, d} adds
  // 4 - 2 = 2 triangles and moves i by 5; a negative count ends the list.
  JIX_MEMINT groups = 0, fan = 0;
  bool all_triangles = true;
  for (JIX_MEMINT i = 0; i < len && conn[i] >= 0; i += conn[i] + 1) {
    if (conn[i] == 0) continue;
    ++groups;
    all_triangles = all_triangles && conn[i] == 3;
    // Groups of one or two corners add no triangle, yet they clear all_triangles and so force a
    // new list without them.
    if (conn[i] >= 3) fan += conn[i] - 2;
  }
  if (all_triangles) {
    *n_entries = len;
    *n_triangles = groups;
    return conn;
  }
  // Four entries per triangle: a quad and a triangle give fan = 3 and 12 entries. The walk below
  // writes without a bounds check, so it must yield exactly the triangles counted above.
  owned->reset(static_cast<JIX_LONG *>(
      JIX_DecimAlloc(static_cast<size_t>(4 * fan), sizeof(JIX_LONG), "poly_decimate JIX_mesh_decimate")));
  JIX_LONG *out = owned->get();
  JIX_ConnListWalk(conn, len, [&out](const JIX_LONG *t) {
    *out++ = 3;
    for (int c = 0; c < 3; ++c) *out++ = t[c];
    return true;
  });
  *n_entries = 4 * fan;
  *n_triangles = fan;
  return owned->get();
}

// Stores the mesh's live faces into outconn (and, with free placement, the
// live vertices into out_verts); the number of triangles.
JIX_LONG write_outputs(JIX_DECIM_MESH *dm, JIX_VPTR outconn, JIX_VPTR out_verts, nrdrv::Temps &temps) {
  JIX_DECIM_TOPOLOGY &m = dm->mesh;
  JIX_MEMINT n_faces = 0;
  for (int64_t i = 0; i < m.faces.size(); ++i) n_faces += m.faces[i].alive();
  if (n_faces == 0) {
    // With no face left the list is the single end mark -1, and the vertex output gets one column,
    // instead of arrays of length zero.
    JIX_VPTR conn = nrdrv::make_array(JIX_TYP_LONG, {1}, temps);
    nrdrv::data<JIX_LONG>(conn)[0] = -1;
    nrdrv::give(conn, outconn, temps);
    if (out_verts) nrdrv::give(nrdrv::make_array(JIX_TYP_FLOAT, {3, 1}, temps), out_verts, temps);
    return 0;
  }
  if (out_verts) {
    JIX_MEMINT alive = 0;
    // Live ids become consecutive output columns: with vertex 1 of 0, 1, 2 removed, vertex 2 gets
    // id 1. This must come before the faces are written, which read these ids; info_of is
    // unaffected, as it goes by the record's place in the pool.
    for (int64_t i = 0; i < m.vertices.size(); ++i)
      if (m.vertices[i].alive()) m.vertices[i].id = static_cast<int32_t>(alive++);
    JIX_VPTR xyz = nrdrv::make_array(JIX_TYP_FLOAT, {3, alive}, temps);
    float *p = nrdrv::data<float>(xyz);
    for (int64_t i = 0; i < m.vertices.size(); ++i)
      if (m.vertices[i].alive())
        for (double c : m.vertices[i].pos) *p++ = static_cast<float>(c);
    nrdrv::give(xyz, out_verts, temps);
  }
  JIX_VPTR conn = nrdrv::make_array(JIX_TYP_LONG, {4 * n_faces}, temps);
  JIX_LONG *c = nrdrv::data<JIX_LONG>(conn);
  for (int64_t i = 0; i < m.faces.size(); ++i) {
    const JIX_DECIM_FACE &f = m.faces[i];
    if (!f.alive()) continue;
    *c++ = 3;
    // With VERTICES the indices point into the new array; without it they point into the caller's
    // unchanged one.
    for (const JIX_DECIM_HALFEDGE *h : f.h) *c++ = out_verts ? h->origin->id : h->origin->source;
  }
  nrdrv::give(conn, outconn, temps);
  return static_cast<JIX_LONG>(n_faces);
}

}  // namespace

void JIX_DecimPlaceTarget(const double q[10], const double pu[3], const double pw[3], bool free_placement,
                          double t[3]) {
  const double cu = error_at(q, pu), cw = error_at(q, pw);
  if (!free_placement) {
    // A tie goes to pw, the vertex that is removed; u then moves there and collapse passes on w's
    // source.
    copy3(t, cu < cw ? pu : pw);
    return;
  }
  if (optimal_point(q, t) || edge_point(q, pu, pw, t)) return;
  const double mid[3] = {(pu[0] + pw[0]) * 0.5, (pu[1] + pw[1]) * 0.5, (pu[2] + pw[2]) * 0.5};
  const double cm = error_at(q, mid);
  // The middle replaces the better end only when its error is strictly smaller, so equal errors
  // keep an existing position.
  if (cu < cw)
    copy3(t, cu > cm ? mid : pu);
  else
    copy3(t, cw > cm ? mid : pw);
}

// ---- Heap ------------------------------------------------------------------------

void JIX_DECIM_HEAP::place(int64_t i, Entry e) {
  // Slot and heap_pos are written together; update and remove rely on a pair knowing its current
  // slot.
  entries[i] = e;
  e.pair->heap_pos = static_cast<int32_t>(i);
}

void JIX_DECIM_HEAP::up(int64_t i) {
  while (i > 0) {
    const int64_t parent = (i - 1) / 2;
    // The strict comparison stops at equal keys, so ties cause no swaps.
    if (!(entries[i].key > entries[parent].key)) return;
    const Entry e = entries[i];
    place(i, entries[parent]);
    place(parent, e);
    i = parent;
  }
}

void JIX_DECIM_HEAP::down(int64_t i) {
  for (;;) {
    int64_t chosen = i;
    const int64_t left = 2 * i + 1, right = 2 * i + 2;
    if (left < count && entries[left].key > entries[i].key) chosen = left;
    // Compared with the winner so far, so that the larger child rises; raising the smaller one
    // would leave it above a larger sibling.
    if (right < count && entries[right].key > entries[chosen].key) chosen = right;
    if (chosen == i) return;
    const Entry e = entries[i];
    place(i, entries[chosen]);
    place(chosen, e);
    i = chosen;
  }
}

void JIX_DECIM_HEAP::insert(JIX_DECIM_PAIR *pair, float key) {
  if (count == capacity) {
    // The old block is released after the copy, so a failed allocation leaves the heap intact.
    // Entries keep their slots, and heap_pos stays valid. JIX_DecimPrepare reserves a slot per
    // edge, enough for every pair it makes.
    const int64_t grown = capacity > 0 ? 2 * capacity : 1;
    auto *bigger =
        static_cast<Entry *>(JIX_DecimAlloc(static_cast<size_t>(grown), sizeof(Entry), "poly_decimate Heap"));
    for (int64_t i = 0; i < count; ++i) bigger[i] = entries[i];
    JIX_DecimFree(entries);
    entries = bigger;
    capacity = grown;
  }
  place(count++, Entry{key, pair});
  up(count - 1);
}

void JIX_DECIM_HEAP::update(int64_t i, float key) {
  const float old = entries[i].key;
  entries[i].key = key;
  if (key < old)
    down(i);
  else
    up(i);
}

// The heap must not be empty; JIX_DecimStep checks count before calling.
JIX_DECIM_PAIR *JIX_DECIM_HEAP::pop() {
  JIX_DECIM_PAIR *top = entries[0].pair;
  remove(0);
  return top;
}

void JIX_DECIM_HEAP::remove(int64_t i) {
  const Entry gone = entries[i];
  --count;
  if (i != count) {
    place(i, entries[count]);
    // The last entry may come from another branch and have to move either way. In the heap -1, -5,
    // -2, -9, -8, -3, removing -9 from slot 3 puts -3 under -5, so it must rise.
    if (gone.key > entries[i].key)
      down(i);
    else
      up(i);
  }
  gone.pair->heap_pos = kDecimNotInHeap;
}

// ---- Quadrics, pairs and steps ---------------------------------------------------

void JIX_DecimPrepare(JIX_DECIM_MESH *dm) {
  // All quadrics are complete before the first recost, because a pair's cost depends on the sums
  // at both of its ends.
  JIX_DECIM_TOPOLOGY &m = dm->mesh;
  dm->info.reserve(m.vertices.size(), "poly_decimate VertInfo");
  // One record per vertex in the same order, which is what lets info_of look them up by index.
  for (int64_t i = 0; i < m.vertices.size(); ++i) dm->info.make();
  for (int64_t i = 0; i < m.faces.size(); ++i) {
    const JIX_DECIM_FACE &f = m.faces[i];
    if (!f.alive()) continue;
    // Weight 1 for each corner, so a large and a small triangle count alike.
    for (const JIX_DECIM_HALFEDGE *h : f.h) add_plane(dm->info_of(h->origin).q, f.normal, f.d, 1.0);
  }
  for (JIX_DECIM_HALFEDGE *h : m.edges) {
    // An edge with exactly one face is a boundary edge.
    if (!h->alive() || h->faces->size() != 1) continue;
    const double *u = h->origin->pos, *w = h->twin->origin->pos, *nf = (*h->faces)[0]->normal;
    const double e[3] = {w[0] - u[0], w[1] - u[1], w[2] - u[2]};
    double n[3];
    // The cross product lies in the face and at right angles to the edge. An edge along x with
    // face normal (0, 0, 1) gives (0, -1, 0), the plane y = 0 through the edge; the sign is
    // irrelevant because the quadric squares it.
    JIX_DecimCross(e, nf, n);
    JIX_DecimNormalize(n);
    const double d = -(n[0] * u[0] + n[1] * u[1] + n[2] * u[2]);
    add_plane(dm->info_of(h->origin).q, n, d, kBoundaryWeight);
    add_plane(dm->info_of(h->twin->origin).q, n, d, kBoundaryWeight);
  }
  // The pool does not grow and make does not check, so this must cover one pair per edge.
  dm->pairs.reserve(m.edges.size(), "poly_decimate");
  dm->heap.capacity = 0;
  if (m.edges.size() > 0) {
    dm->heap.entries = static_cast<JIX_DECIM_HEAP::Entry *>(
        JIX_DecimAlloc(static_cast<size_t>(m.edges.size()), sizeof(JIX_DECIM_HEAP::Entry), "poly_decimate Heap"));
    dm->heap.capacity = m.edges.size();
  }
  for (JIX_DECIM_HALFEDGE *h : m.edges) {
    JIX_DECIM_PAIR *p = dm->pairs.make();
    p->first = h->origin;
    p->second = h->twin->origin;
    p->cost = std::numeric_limits<double>::max();
    // Listed at both ends, so a collapse at either one finds the pair.
    dm->info_of(p->first).pairs.push(p);
    dm->info_of(p->second).pairs.push(p);
    recost(dm, p);
  }
}

bool JIX_DecimStep(JIX_DECIM_MESH *dm) {
  while (dm->heap.count > 0) {
    JIX_DECIM_PAIR *p = dm->heap.pop();
    if (p->first->alive() && p->second->alive()) {
      collapse(dm, p);
      --dm->mesh.remaining_vertices;
      return true;
    }
    // A pair with a removed end is discarded and the search goes on, so such leftovers do not
    // count as a step.
    dm->info_of(p->first).pairs.remove(p);
    dm->info_of(p->second).pairs.remove(p);
  }
  return false;
}

int64_t JIX_DecimRun(JIX_DECIM_MESH *dm, bool by_vertices, float percent, int64_t total,
                     JIX_MESH_PROGRESS *progress) {
  auto counter = [dm, by_vertices] { return by_vertices ? dm->mesh.remaining_vertices : dm->mesh.remaining_faces; };
  const int64_t c0 = counter();
  // Rounded down: 25 percent of 1001 gives 250.
  const auto k = static_cast<int64_t>(static_cast<float>(total) * percent / 100.0f);
  // Beyond skipping needless work, this keeps span above zero for the division below.
  if (c0 <= k) return 0;
  int64_t collapses = 0;
  const float span = static_cast<float>(c0 - k);
  // From 1000 down to 200 with a percent_step of 10, reports are 800 * 10 / 100 = 80 elements
  // apart.
  const float step = static_cast<float>(static_cast<int32_t>(c0 - k) * progress->percent_step) / 100.0f;
  float threshold = static_cast<float>(c0);
  // Every step removes a vertex, so the loop ends when the heap runs out at
  // the latest; a collapse that removes no face is a step like any other.
  while (JIX_DecimStep(dm)) {
    ++collapses;
    if (JIX_BailOut(0)) break;
    const auto c = static_cast<float>(counter());
    const auto reached = static_cast<JIX_LONG>((static_cast<float>(c0) - c) / span * 100.0f + 0.5f);
    if (!JIX_MeshProgressFalling(progress, &threshold, c, step, reached)) break;
    // Tested with <= because one collapse can remove several faces and jump past k. It follows the
    // progress call, so the last collapse is reported too.
    if (counter() <= k) break;
  }
  return collapses;
}

JIX_VPTR fn_mesh_decimate(int argc, JIX_VPTR argv[], char *argk) {
  KwScope<DecimKw> scope;
  DecimKw &kw = scope.kw;
  JIX_VPTR plain[3] = {};
  JIX_KWProcessByOffset(argc, argv, argk, kDecimKeywords, plain, 1, &kw);
  JIX_VPTR out_verts = kw.out_verts_given ? kw.out_verts : nullptr;
  if (out_verts) need_named(out_verts);
  // The two percentages are alternative goals, so giving both is an error.
  if (kw.vertices_given && kw.polygons_given) JIX_Message(JIX_M_DECIM_BADPERCENT, MSG_LONGJMP);
  if ((kw.vertices_given && bad_percent(kw.vertices)) || (kw.polygons_given && bad_percent(kw.polygons)))
    JIX_Message(JIX_M_DECIM_BADPERCENTVAL, MSG_LONGJMP);
  require_simple_array(plain[0]);
  require_simple_array(plain[1]);
  need_named(plain[2]);
  const JIX_ARRAY *va = plain[0]->value.arr;
  if (va->n_dim != 2 || va->dim[0] != 3) JIX_Message(JIX_M_DECIM_BADSMOOTHDIMS, MSG_LONGJMP);
  if (plain[1]->value.arr->n_dim != 1) JIX_Message(JIX_M_CLIP_BADCONN, MSG_LONGJMP);

  nrdrv::Temps temps;
  JIX_VPTR verts = nrdrv::converted(plain[0], JIX_TYP_FLOAT, temps);
  // A copy of its own: the validation repairs the list in place.
  JIX_VPTR conn = nrdrv::working_copy(plain[1], JIX_TYP_LONG, false, temps);
  JIX_MESH_PROGRESS progress;
  JIX_MeshProgressInit(&progress, &kw.progress);
  const JIX_MEMINT n = va->dim[1];
  const JIX_MEMINT len = conn->value.arr->n_elts;
  JIX_LONG64 n_polygons = 0;
  // Must precede triangles_of and the mesh build, which follow the list's counts and indices
  // without checking them.
  JIX_GrPolyMakeConnArrValid(nrdrv::data<JIX_LONG>(conn), len, n, &n_polygons, 0);

  // The fan list and the mesh live inside the lambda, so they are destroyed before an
  // exhausted-memory message is raised.
  const JIX_LONG result = JIX_DecimReportingMemory([&] {
    std::unique_ptr<JIX_LONG, MemFreer> fan;
    JIX_MEMINT n_entries = 0, n_triangles = 0;
    const JIX_LONG *tri = triangles_of(nrdrv::data<JIX_LONG>(conn), len, &fan, &n_entries, &n_triangles);
    JIX_DECIM_MESH dm;
    // Set before JIX_DecimPrepare, whose recost calls already place targets by it.
    dm.free_placement = out_verts != nullptr;
    JIX_DecimMeshBuild(&dm.mesh, nrdrv::data<float>(verts), n, tri, n_entries);
    JIX_DecimPrepare(&dm);
    // With neither keyword nothing is collapsed, and the outputs are simply the mesh as built.
    // After an interrupt the mesh reached so far is written.
    if (kw.vertices_given)
      JIX_DecimRun(&dm, true, kw.vertices, n, &progress);
    else if (kw.polygons_given)
      JIX_DecimRun(&dm, false, kw.polygons, n_triangles, &progress);
    return write_outputs(&dm, plain[2], out_verts, temps);
  });
  JIX_MeshProgressFinish(&progress);
  return JIX_GettmpLong(result);
}

}  // namespace jix
