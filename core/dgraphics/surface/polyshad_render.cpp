// The scan-line renderer of POLYSHADE: the polygons of a mesh drawn into a
// BYTE image with hidden surfaces removed, one scan line at a time and
// without a depth buffer. Each line keeps its active edges sorted by x;
// walking them from left to right it keeps the polygons covering the current
// point, the front one (largest z) first, and paints only the front one,
// flat or with the shade interpolated along and across its edges.
//
// Scan lines and pixel columns are the whole numbers a span covers: an edge
// from y0 up to y1 crosses the lines ceil(y0) .. floor(y1), a span from x0 to
// x1 covers the pixels ceil(x0) .. floor(x1).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "dgraphics/surface/polyshad.hpp"

namespace jix {
namespace {

// Failure codes and their texts.
constexpr int kBadVertex = 4;
constexpr int kNoEdgeMemory = 5;
constexpr int kTooDeep = 6;
constexpr int kNoMemory = 8;

// Vertex coordinates beyond this are refused (scan lines are int16).
constexpr float kLimit = 16300.0f;
constexpr int kEdgeBlock = 256;
constexpr int kNodes = 64;
constexpr float kDepthTie = 1e-5f;

char g_error[80];

// The state of one JIX_ShadeRender call.
struct Render {
  const JIX_SHADING *shading = nullptr;
  std::vector<JIX_SHADE_POLY> polys;
  int first = 0, last = 0;  // the picture's lowest and highest scan line
  std::vector<JIX_SHADE_EDGE *> edge_buckets;
  std::vector<std::unique_ptr<JIX_SHADE_EDGE[]>> blocks;
  JIX_SHADE_EDGE *free_edges = nullptr;
  JIX_LONG64 width = 0, height = 0;
  JIX_LONG bad_vertex = 0;
};
Render *g_render = nullptr;

// The scan line numbers around a coordinate.
int line_at_or_above(float y) { return static_cast<int>(std::ceil(y)); }
int line_at_or_below(float y) { return static_cast<int>(std::floor(y)); }

// A shade as a pixel value: held to 0 .. 255.
UCHAR pixel(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<UCHAR>(v);
}

// e goes before f in an edge list: f lies right of it or, at equal x, rises
// at least as steeply to the right.
bool goes_before(const JIX_SHADE_EDGE *e, const JIX_SHADE_EDGE *f) {
  return f->x > e->x || (f->x == e->x && f->dx >= e->dx);
}

void free_edge(Render &r, JIX_SHADE_EDGE *e) {
  e->next = r.free_edges;
  r.free_edges = e;
}

JIX_SHADE_EDGE *new_edge(Render &r) {
  if (!r.free_edges) {
    try {
      r.blocks.push_back(std::make_unique<JIX_SHADE_EDGE[]>(kEdgeBlock));
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
    JIX_SHADE_EDGE *block = r.blocks.back().get();
    for (int k = kEdgeBlock; k-- > 0;) free_edge(r, &block[k]);
  }
  JIX_SHADE_EDGE *e = r.free_edges;
  r.free_edges = e->next;
  *e = JIX_SHADE_EDGE{};
  return e;
}

// Inserts e into the list at head, sorted.
void insert_sorted(JIX_SHADE_EDGE *&head, JIX_SHADE_EDGE *e) {
  JIX_SHADE_EDGE **at = &head;
  while (*at && !goes_before(e, *at)) at = &(*at)->next;
  e->next = *at;
  *at = e;
}

// The active polygons: a pool of nodes and the list, the front one first.
class ActiveList {
 public:
  ActiveList() {
    for (auto &n : nodes_) put(&n);
  }
  JIX_SHADE_NODE *front() const { return front_; }
  int count() const { return count_; }
  JIX_SHADE_NODE *take(JIX_SHADE_EDGE *entry) {
    JIX_SHADE_NODE *n = free_;
    free_ = n->next;
    *n = JIX_SHADE_NODE{nullptr, nullptr, entry, entry->poly};
    count_++;
    return n;
  }
  void push_front(JIX_SHADE_NODE *n) { link_after(nullptr, n); }
  void link_after(JIX_SHADE_NODE *at, JIX_SHADE_NODE *n) {
    n->prev = at;
    n->next = at ? at->next : front_;
    if (n->next) n->next->prev = n;
    if (at)
      at->next = n;
    else
      front_ = n;
  }
  void unlink(JIX_SHADE_NODE *n) {
    if (n->prev)
      n->prev->next = n->next;
    else
      front_ = n->next;
    if (n->next) n->next->prev = n->prev;
  }
  void release(JIX_SHADE_NODE *n) {
    unlink(n);
    put(n);
    count_--;
  }
  // Empties the list (the walk of a line leaves every polygon it entered;
  // this only guards against input that breaks that).
  void clear() {
    while (front_) {
      front_->poly->inside = 0;
      release(front_);
    }
  }

 private:
  void put(JIX_SHADE_NODE *n) {
    n->next = free_;
    free_ = n;
  }
  JIX_SHADE_NODE nodes_[kNodes];
  JIX_SHADE_NODE *free_ = nullptr;
  JIX_SHADE_NODE *front_ = nullptr;
  int count_ = 0;
};

// The depth of a node's polygon at x, and its change to the right.
float node_slope(const JIX_SHADE_NODE *n) {
  const JIX_SHADE_EDGE *l = n->entry, *r = l->partner;
  return (r->z - l->z) / (r->x - l->x);
}
float node_depth(const JIX_SHADE_NODE *n, float x) { return n->entry->z + (x - n->entry->x) * node_slope(n); }

// The node in front at x among all active ones moves to the front.
void choose_front(ActiveList &active, float x) {
  JIX_SHADE_NODE *best = active.front();
  float best_depth = node_depth(best, x);
  for (JIX_SHADE_NODE *n = best->next; n; n = n->next) {
    if (n->entry->z < best_depth && n->entry->partner->z < best_depth) continue;
    const float d = node_depth(n, x);
    if (d - best_depth > kDepthTie || (std::fabs(d - best_depth) <= kDepthTie && node_slope(n) > node_slope(best))) {
      best = n;
      best_depth = d;
    }
  }
  if (best != active.front()) {
    active.unlink(best);
    active.push_front(best);
  }
}

// Writes run start .. end of a span on row: the shade at u's crossing, or
// from there along slope s per pixel.
void write_run(const Render &r, const JIX_SHADE_EDGE *u, float s, int start, int end, UCHAR *row) {
  end = static_cast<int>(std::min<JIX_LONG64>(end, r.width - 1));
  if (s == 0) {
    const UCHAR value = pixel(std::trunc(u->shade));
    for (int x = std::max(start, 0); x <= end; ++x) row[x] = value;
    return;
  }
  float v = u->shade + (static_cast<float>(start) - u->x) * s;
  for (int x = start; x <= end; ++x, v += s)
    if (x >= 0) row[x] = pixel(std::trunc(v));
}

// Paints polygon q's span from m to xe on line i, between its edges u and o.
void paint(const Render &r, const JIX_SHADE_POLY *q, const JIX_SHADE_EDGE *u, const JIX_SHADE_EDGE *o, float m,
           float x_end, int i, UCHAR *image) {
  const int xs = static_cast<int>(std::ceil(m));
  const int xe = static_cast<int>(std::floor(x_end));
  if (xe < xs || i < 0 || i >= r.height) return;
  UCHAR *row = image + static_cast<JIX_LONG64>(i) * r.width;
  if (r.shading->mesh) {
    JIX_ShadeMeshSpan(u, o, xs, xe, row, i == q->first_line || i == q->last_line);
    return;
  }
  const float k = std::trunc(o->shade - u->shade);
  write_run(r, u, k == 0 ? 0.0f : k / (o->x - u->x), xs, xe, row);
}

// The edges of bucket `in`, sorted, merged into the active list.
void merge(JIX_SHADE_EDGE *&active, JIX_SHADE_EDGE *in) {
  JIX_SHADE_EDGE **at = &active;
  while (in) {
    while (*at && !goes_before(in, *at)) at = &(*at)->next;
    JIX_SHADE_EDGE *e = in;
    in = in->next;
    e->next = *at;
    *at = e;
    at = &e->next;
  }
}

// Pairs each polygon's edges on the line from the left: 1-2, 3-4, ... An
// edge left without a partner is its own, so the walk passes it over.
void pair(JIX_SHADE_EDGE *active) {
  for (JIX_SHADE_EDGE *e = active; e; e = e->next) {
    JIX_SHADE_POLY *p = e->poly;
    if (!p->waiting) {
      p->waiting = e;
    } else {
      e->partner = p->waiting;
      p->waiting->partner = e;
      p->waiting = nullptr;
    }
  }
  for (JIX_SHADE_EDGE *e = active; e; e = e->next) {
    if (e->poly->waiting == e) {
      e->partner = e;
      e->poly->waiting = nullptr;
    }
  }
}

// Walks line i from the left, painting the front polygon of each span.
int walk(const Render &r, JIX_SHADE_EDGE *active_edges, int i, UCHAR *image) {
  ActiveList active;
  float m = 0;
  for (JIX_SHADE_EDGE *e = active_edges; e; e = e->next) {
    if (e->x == e->partner->x) continue;
    JIX_SHADE_POLY *p = e->poly;
    p->inside = !p->inside;
    if (!p->inside) {
      JIX_SHADE_NODE *n = p->node;
      if (n == active.front()) {
        paint(r, p, n->entry, e, m, e->x, i, image);
        active.release(n);
        if (active.front() && active.front()->next) choose_front(active, e->x);
        m = e->x;
      } else {
        active.release(n);
      }
      p->node = nullptr;
      continue;
    }
    if (active.count() >= kNodes - 1) {
      active.clear();
      return kTooDeep;
    }
    JIX_SHADE_NODE *n = active.take(e);
    p->node = n;
    JIX_SHADE_NODE *front = active.front();
    if (!front) {
      active.push_front(n);
      m = e->x;
      continue;
    }
    const float d = e->z - node_depth(front, e->x);
    if (d > kDepthTie || (d >= -kDepthTie && node_slope(n) > node_slope(front))) {
      paint(r, front->poly, front->entry, front->entry->partner, m, e->x, i, image);
      active.push_front(n);
      m = e->x;
    } else {
      active.link_after(front, n);
    }
  }
  active.clear();
  return 0;
}

// Retires the edges that end on line i and steps the others to the next
// line, keeping the list in x order (equal x keep their order).
void step(Render &r, JIX_SHADE_EDGE *&active, int i) {
  JIX_SHADE_EDGE *sorted = nullptr;
  JIX_SHADE_EDGE *tail = nullptr;
  for (JIX_SHADE_EDGE *e = active, *next; e; e = next) {
    next = e->next;
    if (e->last_line == i) {
      free_edge(r, e);
      continue;
    }
    e->x += e->dx;
    e->shade += e->dshade;
    e->z += e->dz;
    e->next = nullptr;
    if (!tail || tail->x <= e->x) {
      (tail ? tail->next : sorted) = e;
      tail = e;
      continue;
    }
    JIX_SHADE_EDGE **at = &sorted;
    while ((*at)->x <= e->x) at = &(*at)->next;
    e->next = *at;
    *at = e;
  }
  active = sorted;
}

int render(Render &r, const float *vertices, JIX_LONG n_vertices, const JIX_LONG *list, JIX_LONG n_polygons,
           UCHAR *image) {
  try {
    r.polys.resize(static_cast<size_t>(n_polygons));
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  }
  if (int code = JIX_ShadeCheckPolygons(vertices, n_vertices, list, n_polygons)) return code;
  const JIX_SHADING &s = *r.shading;
  if (s.mode == JIX_SHADE_MODE_FLAT || s.mode == JIX_SHADE_MODE_GOURAUD || s.reject) {
    std::vector<UCHAR> visible(static_cast<size_t>(n_polygons));
    JIX_ShadeComputeShades(vertices, n_vertices, list, n_polygons, visible.data());
    for (JIX_LONG p = 0; p < n_polygons; ++p)
      r.polys[static_cast<size_t>(p)].rejected = !visible[static_cast<size_t>(p)];
  }
  if (r.last < r.first) return 0;
  const auto n_lines = static_cast<size_t>(r.last - r.first + 1);
  std::vector<JIX_SHADE_POLY *> poly_buckets;
  try {
    poly_buckets.assign(n_lines, nullptr);
    r.edge_buckets.assign(n_lines, nullptr);
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  }
  JIX_SHADE_POLY *sorted =
      JIX_ShadeSortPolygons(r.polys.data(), n_polygons, poly_buckets.data(), static_cast<JIX_LONG>(n_lines));
  JIX_SHADE_EDGE *active = nullptr;
  for (int i = r.first; i <= r.last; ++i) {
    while (sorted && sorted->first_line <= i) {
      JIX_SHADE_POLY *p = sorted;
      sorted = sorted->next;
      if (JIX_ShadeBuildEdges(p, list + p->start + 1, list[p->start], vertices)) return kNoEdgeMemory;
      p->inside = 0;
    }
    JIX_SHADE_EDGE *&bucket = r.edge_buckets[static_cast<size_t>(i - r.first)];
    merge(active, bucket);
    bucket = nullptr;
    pair(active);
    if (int code = walk(r, active, i, image)) return code;
    step(r, active, i);
  }
  return 0;
}

}  // namespace
}  // namespace jix

using jix::g_render;

extern "C" {

const char *JIX_ShadeRender(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *list, JIX_LONG n_polygons,
                            const JIX_LONG64 size[2], UCHAR *image) {
  jix::Render r;
  r.shading = &jix::shade_current();
  r.width = size[0];
  r.height = size[1];
  struct Current {
    explicit Current(jix::Render *r) { g_render = r; }
    ~Current() { g_render = nullptr; }
  } current(&r);
  const int code = jix::render(r, vertices, n_vertices, list, n_polygons, image);
  const char *text = nullptr;
  switch (code) {
    case 0: return nullptr;
    case jix::kBadVertex: text = "Vertex %d: X,Y,Z location out of range"; break;
    case jix::kTooDeep: text = "Polygons nested too deeply"; break;
    default: text = "Not enough memory"; break;
  }
  std::snprintf(jix::g_error, sizeof jix::g_error, text,
                code == jix::kBadVertex ? static_cast<int>(r.bad_vertex) : 0);
  return jix::g_error;
}

int JIX_ShadeCheckPolygons(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *list, JIX_LONG n_polygons) {
  (void)n_vertices;
  jix::Render &r = *g_render;
  const int top = static_cast<int>(std::min<JIX_LONG64>(r.height - 1, 32767));
  r.first = top;
  r.last = 0;
  JIX_LONG start = 0;
  for (JIX_LONG p = 0; p < n_polygons; ++p) {
    JIX_SHADE_POLY &poly = r.polys[static_cast<size_t>(p)];
    poly = JIX_SHADE_POLY{};
    poly.start = static_cast<int32_t>(start);
    int first = top;
    const JIX_LONG n = list[start];
    for (JIX_LONG k = n; k >= 1; --k) {
      const JIX_LONG vi = list[start + k];
      const float *v = vertices + 3 * vi;
      for (int c = 0; c < 3; ++c) {
        if (!(std::fabs(v[c]) <= jix::kLimit)) {
          r.bad_vertex = vi;
          return jix::kBadVertex;
        }
      }
      const int g = jix::line_at_or_below(v[1]);
      r.first = std::min(r.first, g);
      r.last = std::max(r.last, jix::line_at_or_above(v[1]));
      first = std::min(first, g);
    }
    poly.first_line = static_cast<int16_t>(first);
    start += n + 1;
  }
  return 0;
}

JIX_SHADE_POLY *JIX_ShadeSortPolygons(JIX_SHADE_POLY *polys, JIX_LONG n, JIX_SHADE_POLY **buckets,
                                      JIX_LONG n_buckets) {
  const int first = g_render->first;
  for (JIX_LONG p = 0; p < n; ++p) {
    JIX_SHADE_POLY &poly = polys[p];
    const JIX_LONG at = poly.first_line - first;
    if (poly.rejected || at < 0 || at >= n_buckets) continue;
    poly.next = buckets[at];
    buckets[at] = &poly;
  }
  JIX_SHADE_POLY *head = nullptr;
  JIX_SHADE_POLY **tail = &head;
  for (JIX_LONG b = 0; b < n_buckets; ++b) {
    *tail = buckets[b];
    while (*tail) tail = &(*tail)->next;
    buckets[b] = nullptr;
  }
  return head;
}

int JIX_ShadeBuildEdges(JIX_SHADE_POLY *poly, const JIX_LONG *index, JIX_LONG n, const float *vertices) {
  jix::Render &r = *g_render;
  const JIX_SHADING &s = *r.shading;
  const bool per_vertex = s.mode == JIX_SHADE_MODE_GOURAUD || s.mode == JIX_SHADE_MODE_VERTEX;
  const auto poly_shade = static_cast<float>(per_vertex ? 0 : s.shades[poly - r.polys.data()]);
  JIX_SHADE_EDGE *made = nullptr;
  int count = 0;
  for (JIX_LONG k = 0; k < n; ++k) {
    JIX_LONG ia = index[k], ib = index[k + 1 < n ? k + 1 : 0];
    if (vertices[3 * ib + 1] < vertices[3 * ia + 1]) std::swap(ia, ib);
    const float *a = vertices + 3 * ia, *b = vertices + 3 * ib;
    const int j = jix::line_at_or_above(a[1]);
    const int last = jix::line_at_or_below(b[1]);
    if (last < j || b[1] == a[1]) continue;
    JIX_SHADE_EDGE *e = jix::new_edge(r);
    if (!e) return jix::kNoEdgeMemory;
    const float dy = b[1] - a[1];
    const float up = static_cast<float>(j) - a[1];
    e->dx = (b[0] - a[0]) / dy;
    e->x = a[0] + up * e->dx;
    e->dz = (b[2] - a[2]) / dy;
    e->z = a[2] + up * e->dz;
    if (per_vertex) {
      const auto sa = static_cast<float>(s.shades[ia]), sb = static_cast<float>(s.shades[ib]);
      e->dshade = (sb - sa) / dy;
      e->shade = sa + up * e->dshade;
    } else {
      e->shade = poly_shade;
    }
    e->poly = poly;
    e->first_line = static_cast<int16_t>(j);
    e->last_line = static_cast<int16_t>(last);
    e->next = made;
    made = e;
    count++;
  }
  if (count == 0) return 0;
  if (count == 1) {
    jix::free_edge(r, made);
    return 0;
  }
  int first = made->first_line, last = r.first;
  for (JIX_SHADE_EDGE *e = made, *next; e; e = next) {
    next = e->next;
    first = std::min<int>(first, e->first_line);
    last = std::max<int>(last, e->last_line);
    jix::insert_sorted(r.edge_buckets[static_cast<size_t>(e->first_line - r.first)], e);
  }
  // The outline of a mesh is drawn whole on the lowest and highest line the
  // edges cover.
  poly->first_line = static_cast<int16_t>(first);
  poly->last_line = static_cast<int16_t>(last);
  return 0;
}

void JIX_ShadeMeshSpan(const JIX_SHADE_EDGE *left, const JIX_SHADE_EDGE *right, int xs, int xe, UCHAR *row,
                       int whole) {
  const jix::Render &r = *g_render;
  const float s = left->shade == right->shade || left->x == right->x
                      ? 0.0f
                      : (right->shade - left->shade) / (right->x - left->x);
  if (whole) {
    jix::write_run(r, left, s, xs, xe, row);
    return;
  }
  jix::write_run(r, left, s, xs,
                 std::min(xe, static_cast<int>(std::floor(static_cast<float>(xs) + std::fabs(left->dx)))), row);
  jix::write_run(r, left, s,
                 std::max(xs, static_cast<int>(std::floor(static_cast<float>(xe) - std::fabs(right->dx)))), xe, row);
}

}  // extern "C"
