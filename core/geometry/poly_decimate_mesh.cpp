// The half-edge working mesh of decimation: building it from a triangle
// list, face planes, gathering the faces around two vertices, and the
// topology of an edge collapse with the removals it sets off.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "geometry/poly_decimate.hpp"

namespace jix {
namespace {

using FaceList = JIX_DECIM_BUFFER<JIX_DECIM_FACE>;

// The half-edge of the edge (u, v) that starts at u, made with its twin when
// the edge is new.
JIX_DECIM_HALFEDGE *edge_of(JIX_DECIM_TOPOLOGY *m, JIX_DECIM_VERTEX *u, JIX_DECIM_VERTEX *v) {
  for (JIX_DECIM_HALFEDGE *h : u->halfedges)
    if (h->twin->origin->id == v->id) return h;
  const auto id = static_cast<int32_t>(m->edges.size());
  FaceList *faces = m->edge_faces.make(2);
  JIX_DECIM_HALFEDGE *a = m->halfedges.make();
  JIX_DECIM_HALFEDGE *b = m->halfedges.make();
  a->id = b->id = id;
  a->origin = u;
  b->origin = v;
  a->faces = b->faces = faces;
  a->twin = b;
  b->twin = a;
  u->halfedges.push(a);
  m->edges.push(a);
  v->halfedges.push(b);
  return a;
}

void mark_removed(JIX_DECIM_VERTEX *v) {
  if (v->alive()) v->id = ~v->id;
}

void clear_normal(JIX_DECIM_FACE *f) { f->normal[0] = f->normal[1] = f->normal[2] = 0.0; }

// Unlinks the edge of h from its end points, marks both halves removed and
// empties its face list; an end point left without half-edges is removed.
void remove_edge(JIX_DECIM_HALFEDGE *h) {
  if (!h->alive()) return;
  for (JIX_DECIM_HALFEDGE *x : {h, h->twin}) {
    x->origin->halfedges.remove(x);
    x->id = ~x->id;
    if (x->origin->halfedges.empty()) mark_removed(x->origin);
  }
  h->faces->clear();
}

void remove_face(JIX_DECIM_TOPOLOGY *m, JIX_DECIM_FACE *f) {
  f->id = ~f->id;
  for (JIX_DECIM_HALFEDGE *h : f->h) {
    if (!h->alive()) continue;
    h->faces->remove(f);
    if (h->faces->empty()) remove_edge(h);
  }
  --m->remaining_faces;
}

// Moves the faces of x over to y, which joins the same two vertices in the
// same direction, and removes x's edge.
void merge(JIX_DECIM_HALFEDGE *x, JIX_DECIM_HALFEDGE *y) {
  if (x == y || x->faces == y->faces) return;
  for (JIX_DECIM_FACE *f : *x->faces) {
    for (JIX_DECIM_HALFEDGE *&h : f->h) {
      if (h == x)
        h = y;
      else if (h == x->twin)
        h = y->twin;
    }
    if (!y->faces->contains(f)) y->faces->push(f);
    clear_normal(f);
  }
  remove_edge(x);
}

}  // namespace

void *JIX_DecimAlloc(size_t n, size_t size, const char *purpose) {
  if (n > std::numeric_limits<size_t>::max() / size) n = std::numeric_limits<size_t>::max() / size;
  // No description: the allocator reports nothing and returns null.
  void *block = JIX_MemAlloc(n * size, nullptr, MSG_RET);
  if (!block) throw JIX_DECIM_NO_MEMORY{purpose, errno};
  return block;
}

void JIX_DecimRaiseNoMemory(const JIX_DECIM_NO_MEMORY &e) {
  JIX_MessageSyscode2(JIX_M_CNTGETMEM, JIX_MSG_SYSCODE_ERRNO, e.err, MSG_LONGJMP, nullptr, e.purpose);
  std::abort();  // not reached: MSG_LONGJMP unwinds
}

void JIX_DecimNormalize(double v[3]) {
  const double len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (len2 == 1.0 || len2 == 0.0) return;
  const double len = std::sqrt(len2);
  for (int i = 0; i < 3; ++i) v[i] /= len;
}

void JIX_DecimMeshBuild(JIX_DECIM_TOPOLOGY *m, const float *xyz, int64_t n, const JIX_LONG *list, int64_t len) {
  int64_t triangles = 0;
  for (int64_t i = 0; i < len && list[i] >= 0; i += list[i] + 1) triangles += list[i] == 3;
  m->vertices.reserve(n, "poly_decimate");
  m->halfedges.reserve(6 * triangles, "poly_decimate");
  m->edge_faces.reserve(3 * triangles, "poly_decimate");
  m->faces.reserve(triangles, "poly_decimate");
  m->edges.set_capacity(static_cast<int32_t>(3 * triangles));
  for (int64_t i = 0; i < n; ++i) {
    JIX_DECIM_VERTEX *v = m->vertices.make();
    v->id = v->source = static_cast<int32_t>(i);
    for (int c = 0; c < 3; ++c) v->pos[c] = xyz[3 * i + c];
  }
  for (int64_t i = 0; i < len && list[i] >= 0; i += list[i] + 1) {
    if (list[i] != 3) continue;
    const JIX_LONG a = list[i + 1], b = list[i + 2], c = list[i + 3];
    // A repeated corner would make an edge from a vertex to itself.
    if (a == b || b == c || c == a) continue;
    JIX_DECIM_VERTEX *va = &m->vertices[a], *vb = &m->vertices[b], *vc = &m->vertices[c];
    JIX_DECIM_FACE *f = m->faces.make();
    f->id = static_cast<int32_t>(m->faces.size() - 1);
    f->h[0] = edge_of(m, va, vb);
    f->h[1] = edge_of(m, vb, vc);
    f->h[2] = edge_of(m, vc, va);
    for (JIX_DECIM_HALFEDGE *h : f->h) h->faces->push(f);
    JIX_DecimFacePlane(f);
  }
  m->remaining_vertices = n;
  m->remaining_faces = m->faces.size();
}

void JIX_DecimTriangleNormal(const double p1[3], const double p2[3], const double p3[3], double n[3]) {
  const double e1[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const double e2[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  JIX_DecimCross(e1, e2, n);
  JIX_DecimNormalize(n);
}

void JIX_DecimFacePlane(JIX_DECIM_FACE *f) {
  const double *p1 = f->h[0]->origin->pos;
  double *nrm = f->normal;
  JIX_DecimTriangleNormal(p1, f->h[1]->origin->pos, f->h[2]->origin->pos, nrm);
  f->d = -(nrm[0] * p1[0] + nrm[1] * p1[1] + nrm[2] * p1[2]);
}

void JIX_DecimGatherFaces(JIX_DECIM_VERTEX *u, JIX_DECIM_VERTEX *w, FaceList *out) {
  out->clear();
  for (JIX_DECIM_VERTEX *v : {u, w})
    for (JIX_DECIM_HALFEDGE *h : v->halfedges)
      for (JIX_DECIM_FACE *f : *h->faces) f->mark = 0;
  for (JIX_DECIM_VERTEX *v : {u, w})
    for (JIX_DECIM_HALFEDGE *h : v->halfedges)
      for (JIX_DECIM_FACE *f : *h->faces)
        if (!f->mark) {
          f->mark = 1;
          out->push(f);
        }
}

void JIX_DecimCollapseTopology(JIX_DECIM_TOPOLOGY *m, JIX_DECIM_VERTEX *u, JIX_DECIM_VERTEX *w,
                               const FaceList &gathered) {
  for (JIX_DECIM_HALFEDGE *h : w->halfedges) {
    h->origin = u;
    u->halfedges.push(h);
    for (JIX_DECIM_FACE *f : *h->faces) clear_normal(f);
  }
  mark_removed(w);
  w->halfedges.clear();

  for (JIX_DECIM_FACE *f : gathered) {
    if (!f->alive()) continue;
    JIX_DECIM_HALFEDGE *h1 = f->h[0], *h2 = f->h[1], *h3 = f->h[2];
    const JIX_DECIM_VERTEX *o1 = h1->origin, *o2 = h2->origin, *o3 = h3->origin;
    if (o1 != o2 && o2 != o3 && o1 != o3) continue;
    if (o1 == o2 && o2 == o3) {
      for (JIX_DECIM_HALFEDGE *h : f->h) remove_edge(h);
    } else if (o1 == o2) {
      remove_edge(h1);
      merge(h2, h3->twin);
    } else if (o1 == o3) {
      remove_edge(h3);
      merge(h1, h2->twin);
    } else {
      remove_edge(h2);
      merge(h1, h3->twin);
    }
    if (f->alive()) remove_face(m, f);
  }
}

}  // namespace jix
