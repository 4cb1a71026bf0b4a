// Polygon clipping against the four sides of a box. The polygon in progress is
// a ring of nodes (held by its last node) that one pass per box side turns
// into the next ring; nodes come from blocks of 100 taken as scratch and go
// back to the free list as soon as they have been read.
#include "dgraphics/raster/clip_pol.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "dgraphics/coord/coord.hpp"
#include "math/nr_driv.hpp"

namespace {

struct Node {
  int32_t x;
  int32_t y;
  double v;  // the vertex value of the value variant (a float's value for float values)
  Node *next;
};

struct Vertex {
  int32_t x;
  int32_t y;
  double v;
};

struct Corner {
  int32_t x;
  int32_t y;
};

// The nodes of one clip. Every block is released when the pool goes, however
// the clip ends.
class NodePool {
 public:
  Node *get() { return nodes_.get(); }
  void put(Node *node) { nodes_.put(node); }

 private:
  static constexpr int kBlockNodes = 100;
  jix::nrdrv::Temps blocks_;  // before nodes_, which takes its first block from it
  jix::nrdrv::ScratchFreeList<Node> nodes_{kBlockNodes, kBlockNodes, blocks_};
};

// A polygon in progress: a circular list held by its last node, whose next is
// the first. Appending makes the new node the last; taking removes the first.
struct Ring {
  Node *last = nullptr;
  int count = 0;

  void append(Node *node) {
    if (last) {
      node->next = last->next;
      last->next = node;
    } else {
      node->next = node;
    }
    last = node;
    count++;
  }
  Node *take() {
    if (!last) JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "vstruct get_next error");
    Node *first = last->next;
    if (first == last)
      last = nullptr;
    else
      last->next = first->next;
    count--;
    return first;
  }
};

// Which side of the clip edge e0 -> e1 a point lies on: +1 (inside), 0 (on
// the edge's line) or -1 (outside).
int side_of(const Vertex &p, Corner e0, Corner e1) {
  int64_t d = (int64_t{p.x} - e0.x) * (int64_t{e1.y} - e0.y) - (int64_t{p.y} - e0.y) * (int64_t{e1.x} - e0.x);
  return (d > 0) - (d < 0);
}

float fdiff(int32_t a, int32_t b) { return static_cast<float>(int64_t{a} - b); }

// A coordinate truncated toward zero, held to the int32 range (a rounding of
// the single-precision arithmetic cannot leave it).
int32_t trunc_coord(float f) { return jix::gr_int_held(f); }

// The parameter of the crossing of two lines: with (a1, a2, a3) and
// (b1, b2, b3) the y and x rows of t·d1 + s·d2 = d3, the value of s.
// The rows are exchanged first when |b1| < |a1|, so that b1 is the larger.
float crossing(float a1, float a2, float a3, float b1, float b2, float b3) {
  if (std::fabs(b1) < std::fabs(a1)) {
    std::swap(a1, b1);
    std::swap(a2, b2);
    std::swap(a3, b3);
  }
  return (a3 - b3 * a1 / b1) / (a2 - a1 * b2 / b1);
}

// The crossing of the polygon side p1 -> p2 with the clip edge, placed on the
// clip edge.
Vertex cut_plain(const Vertex &p1, const Vertex &p2, Corner e0, Corner e1) {
  float a = crossing(fdiff(p2.y, p1.y), fdiff(e0.y, e1.y), fdiff(e0.y, p1.y), fdiff(p2.x, p1.x), fdiff(e0.x, e1.x),
                     fdiff(e0.x, p1.x));
  return {trunc_coord(static_cast<float>(e0.x) + a * fdiff(e1.x, e0.x)),
          trunc_coord(static_cast<float>(e0.y) + a * fdiff(e1.y, e0.y)), 0.0};
}

// The crossing placed along the polygon side, with the value interpolated in
// the precision of the values.
Vertex cut_valued(const Vertex &p1, const Vertex &p2, Corner e0, Corner e1, bool doubles) {
  float c = crossing(fdiff(e1.y, e0.y), fdiff(p1.y, p2.y), fdiff(p1.y, e0.y), fdiff(e1.x, e0.x), fdiff(p1.x, p2.x),
                     fdiff(p1.x, e0.x));
  double v;
  if (doubles) {
    v = p1.v + c * (p2.v - p1.v);
  } else {
    auto v1 = static_cast<float>(p1.v), v2 = static_cast<float>(p2.v);
    v = v1 + c * (v2 - v1);
  }
  return {trunc_coord(static_cast<float>(p1.x) + c * fdiff(p2.x, p1.x)),
          trunc_coord(static_cast<float>(p1.y) + c * fdiff(p2.y, p1.y)), v};
}

struct Clipper {
  NodePool pool;
  bool values = false;
  bool doubles = false;

  void append(Ring &ring, const Vertex &p) {
    Node *node = pool.get();
    node->x = p.x;
    node->y = p.y;
    node->v = p.v;
    ring.append(node);
  }

  Vertex cut(const Vertex &p1, const Vertex &p2, Corner e0, Corner e1) const {
    return values ? cut_valued(p1, p2, e0, e1, doubles) : cut_plain(p1, p2, e0, e1);
  }

  // One pass: the part of the ring on the inner side of e0 -> e1.
  Ring pass(Ring &in, Corner e0, Corner e1) {
    Ring out;
    int n = in.count;
    Vertex first{}, prev{};
    int first_side = 0, prev_side = 0;
    for (int i = 0; i < n; i++) {
      Node *node = in.take();
      Vertex p{node->x, node->y, node->v};
      pool.put(node);
      int side = side_of(p, e0, e1);
      if (i == 0) {
        first = p;
        first_side = side;
      } else if (prev_side * side < 0) {
        append(out, cut(prev, p, e0, e1));
      }
      if (side >= 0) append(out, p);
      prev = p;
      prev_side = side;
    }
    if (out.count > 0 && prev_side * first_side < 0) append(out, cut(prev, first, e0, e1));
    return out;
  }

  // Clips and writes the result back as the interface describes.
  void run(int *n, JIX_VPTR *scratch, JIX_VPTR *value_scratch, int32_t *poly, void *vals, const int32_t *clip) {
    int count = *n > 0 ? *n : 0;
    auto *dvals = static_cast<double *>(vals);
    auto *fvals = static_cast<float *>(vals);
    Ring ring;
    for (int i = 0; i < count; i++) {
      double v = !values ? 0.0 : doubles ? dvals[i] : fvals[i];
      append(ring, {poly[i], poly[count + i], v});
    }
    const Corner corners[4] = {{clip[0], clip[1]}, {clip[0], clip[3]}, {clip[2], clip[3]}, {clip[2], clip[1]}};
    for (int k = 0; k < 4; k++) ring = pass(ring, corners[(k + 3) % 4], corners[k]);

    int result = ring.count;
    if (result > count) {
      if (*scratch) JIX_Deltmp(*scratch);
      *scratch = nullptr;
      poly =
          reinterpret_cast<int32_t *>(JIX_GetScratch(scratch, 2 * static_cast<JIX_MEMINT>(result), sizeof(int32_t)));
      if (values) {
        *value_scratch = nullptr;
        vals = JIX_GetScratch(value_scratch, result, doubles ? sizeof(double) : sizeof(float));
        dvals = static_cast<double *>(vals);
        fvals = static_cast<float *>(vals);
      }
    }
    for (int i = 0; i < result; i++) {
      Node *node = ring.take();
      poly[i] = node->x;
      poly[result + i] = node->y;
      if (values) {
        if (doubles)
          dvals[i] = node->v;
        else
          fvals[i] = static_cast<float>(node->v);
      }
      pool.put(node);
    }
    *n = result;
  }
};

}  // namespace

extern "C" void JIX_GrClipPolygon(int *n, JIX_VPTR *scratch, int32_t *poly, const int32_t *clip) {
  Clipper clipper;
  clipper.run(n, scratch, nullptr, poly, nullptr, clip);
}

extern "C" void JIX_GrClipPolygonValues(int *n, JIX_VPTR *scratch, JIX_VPTR *value_scratch, int32_t *poly,
                                        void *values, int value_kind, const int32_t *clip) {
  Clipper clipper;
  clipper.values = true;
  clipper.doubles = value_kind == 1;
  clipper.run(n, scratch, value_scratch, poly, values, clip);
}
