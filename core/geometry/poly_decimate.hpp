// Mesh decimation (MESH_DECIMATE): the half-edge working mesh with its edge
// collapse, and the quadric-error state of the decimator built on it.
//
// The working mesh holds one vertex per input column, two half-edges per
// edge and one face per triangle. Records are never freed while the mesh
// lives: a removed record keeps its place, marked by the one's complement of
// its id (so "alive" is id >= 0). Everything belongs to one owner object and
// goes with it, also when an error (exhausted memory) unwinds the call.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "jix_export.h"

namespace jix {

// Exhausted memory in the decimation's records: thrown by JIX_DecimAlloc and
// reported by JIX_DecimReportingMemory once the records are gone.
struct JIX_DECIM_NO_MEMORY {
  const char *purpose;
  int err;  // errno of the failed allocation
};
// A block of n elements of size bytes from the allocator; throws
// JIX_DECIM_NO_MEMORY when there is none.
void *JIX_DecimAlloc(size_t n, size_t size, const char *purpose);
// Reports exhausted memory under purpose (-155, MSG_LONGJMP).
[[noreturn]] void JIX_DecimRaiseNoMemory(const JIX_DECIM_NO_MEMORY &e);
// Runs work, whose records all belong to objects made inside it; exhausted
// memory unwinds it first, so that every record is freed before the
// message is raised.
template <class F> auto JIX_DecimReportingMemory(F &&work) {
  try {
    return work();
  } catch (const JIX_DECIM_NO_MEMORY &e) {
    JIX_DecimRaiseNoMemory(e);
  }
}
// Frees a block of JIX_DecimAlloc; null is no block.
inline void JIX_DecimFree(void *block) {
  if (block) JIX_MemFreeQuiet(block);
}

// A growable list of record pointers. Appending to a full list doubles its
// capacity; removal finds the element by identity and moves the last one into
// its place (the order is not kept); removing an absent element does nothing.
// The block is taken at the first append.
template <class T> class JIX_DECIM_BUFFER {
 public:
  explicit JIX_DECIM_BUFFER(int32_t capacity = 2) : capacity_(capacity > 0 ? capacity : 1) {}
  ~JIX_DECIM_BUFFER() { JIX_DecimFree(items_); }
  JIX_DECIM_BUFFER(const JIX_DECIM_BUFFER &) = delete;
  JIX_DECIM_BUFFER &operator=(const JIX_DECIM_BUFFER &) = delete;

  int32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T *operator[](int32_t i) const { return items_[i]; }
  T **begin() const { return items_; }
  T **end() const { return items_ + count_; }
  void clear() { count_ = 0; }
  // The capacity of the first block, while none is taken.
  void set_capacity(int32_t capacity) {
    if (!items_ && capacity > 0) capacity_ = capacity;
  }

  void push(T *item) {
    if (!items_ || count_ == capacity_) {
      const int32_t capacity = items_ ? 2 * capacity_ : capacity_;
      auto **items =
          static_cast<T **>(JIX_DecimAlloc(static_cast<size_t>(capacity), sizeof(T *), "poly_decimate Buffer"));
      if (count_ > 0) std::memcpy(items, items_, static_cast<size_t>(count_) * sizeof(T *));
      JIX_DecimFree(items_);
      items_ = items;
      capacity_ = capacity;
    }
    items_[count_++] = item;
  }
  bool contains(const T *item) const {
    for (int32_t i = 0; i < count_; ++i)
      if (items_[i] == item) return true;
    return false;
  }
  void remove(const T *item) {
    for (int32_t i = 0; i < count_; ++i)
      if (items_[i] == item) {
        items_[i] = items_[--count_];
        return;
      }
  }

 private:
  T **items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_;
};

// A fixed number of records made in place as they are taken; all of them go
// with the pool.
template <class T> class JIX_DECIM_POOL {
 public:
  JIX_DECIM_POOL() = default;
  ~JIX_DECIM_POOL() {
    for (int64_t i = used_; i-- > 0;) block_[i].~T();
    JIX_DecimFree(block_);
  }
  JIX_DECIM_POOL(const JIX_DECIM_POOL &) = delete;
  JIX_DECIM_POOL &operator=(const JIX_DECIM_POOL &) = delete;

  void reserve(int64_t capacity, const char *purpose) {
    block_ = static_cast<T *>(JIX_DecimAlloc(static_cast<size_t>(capacity > 0 ? capacity : 1), sizeof(T), purpose));
    capacity_ = capacity;
  }
  template <class... A> T *make(A &&...args) {
    T *r = ::new (static_cast<void *>(block_ + used_)) T(std::forward<A>(args)...);
    ++used_;
    return r;
  }
  int64_t size() const { return used_; }
  int64_t capacity() const { return capacity_; }
  T &operator[](int64_t i) { return block_[i]; }
  const T &operator[](int64_t i) const { return block_[i]; }

 private:
  T *block_ = nullptr;
  int64_t used_ = 0;
  int64_t capacity_ = 0;
};

struct JIX_DECIM_HALFEDGE;
struct JIX_DECIM_FACE;

struct JIX_DECIM_VERTEX {
  int32_t id = 0;      // input index; its complement once removed
  int32_t source = 0;  // the caller's vertex written for it without VERTICES
  double pos[3] = {0.0, 0.0, 0.0};
  JIX_DECIM_BUFFER<JIX_DECIM_HALFEDGE> halfedges{6};  // those starting here
  bool alive() const { return id >= 0; }
};

struct JIX_DECIM_HALFEDGE {
  int32_t id = 0;  // the edge's creation number, in both halves; complement once removed
  JIX_DECIM_VERTEX *origin = nullptr;
  JIX_DECIM_BUFFER<JIX_DECIM_FACE> *faces = nullptr;  // the edge's faces, shared by both halves
  JIX_DECIM_HALFEDGE *twin = nullptr;
  bool alive() const { return id >= 0; }
};

struct JIX_DECIM_FACE {
  int32_t mark = 0;                                        // scratch of the gathering
  int32_t id = 0;                                          // creation number; complement once removed
  JIX_DECIM_HALFEDGE *h[3] = {nullptr, nullptr, nullptr};  // from the corners a, b, c
  double normal[3] = {0.0, 0.0, 0.0};                      // (0, 0, 0): not known, recomputed when needed
  double d = 0.0;
  bool alive() const { return id >= 0; }
};

// The working mesh of one decimation.
struct JIX_DECIM_TOPOLOGY {
  JIX_DECIM_POOL<JIX_DECIM_VERTEX> vertices;  // in input order
  JIX_DECIM_POOL<JIX_DECIM_HALFEDGE> halfedges;
  JIX_DECIM_POOL<JIX_DECIM_BUFFER<JIX_DECIM_FACE>> edge_faces;  // one list per edge
  JIX_DECIM_POOL<JIX_DECIM_FACE> faces;                         // the face list, in creation order
  JIX_DECIM_BUFFER<JIX_DECIM_HALFEDGE> edges;                   // first halves, in creation order
  int64_t remaining_vertices = 0;
  int64_t remaining_faces = 0;

  int32_t index_of(const JIX_DECIM_VERTEX *v) const { return static_cast<int32_t>(v - &vertices[0]); }
};

// Scales v to unit length unless its squared length is exactly 1 or 0.
void JIX_DecimNormalize(double v[3]);
// The unit normal (by JIX_DecimNormalize) of the triangle p1, p2, p3:
// (p2 - p1) x (p3 - p1).
void JIX_DecimTriangleNormal(const double p1[3], const double p2[3], const double p3[3], double n[3]);
// a x b.
inline void JIX_DecimCross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Builds the mesh of the n vertices xyz (x, y, z triples) and the groups
// {3, a, b, c} of list (len entries; other groups are skipped, -1 ends it).
// A triangle with a repeated index makes no face.
void JIX_DecimMeshBuild(JIX_DECIM_TOPOLOGY *mesh, const float *xyz, int64_t n, const JIX_LONG *list, int64_t len);
// The face's plane from the current positions of its corners.
void JIX_DecimFacePlane(JIX_DECIM_FACE *face);
// Empties out, then appends each face around u or w once.
void JIX_DecimGatherFaces(JIX_DECIM_VERTEX *u, JIX_DECIM_VERTEX *w, JIX_DECIM_BUFFER<JIX_DECIM_FACE> *out);
// The topology of collapsing w into u (whose position is already set), on
// the faces gathered around them: degenerate faces removed, duplicate edges
// merged, faceless edges and edgeless vertices removed.
void JIX_DecimCollapseTopology(JIX_DECIM_TOPOLOGY *mesh, JIX_DECIM_VERTEX *u, JIX_DECIM_VERTEX *w,
                               const JIX_DECIM_BUFFER<JIX_DECIM_FACE> &gathered);

// ---- The decimator ----------------------------------------------------------

constexpr int32_t kDecimNotInHeap = -47;

// A collapse candidate: first survives, second goes; one per edge.
struct JIX_DECIM_PAIR {
  int32_t heap_pos = kDecimNotInHeap;
  JIX_DECIM_VERTEX *first = nullptr;
  JIX_DECIM_VERTEX *second = nullptr;
  double target[3] = {0.0, 0.0, 0.0};
  double cost = 0.0;
};

// Per vertex, by input index: its pairs and its quadric (the upper triangle
// of the symmetric 4 x 4 matrix, row by row).
struct JIX_DECIM_VERTINFO {
  JIX_DECIM_BUFFER<JIX_DECIM_PAIR> pairs{2};
  double q[10] = {};
};

// A max-heap of pairs keyed by -cost in single precision.
struct JIX_DECIM_HEAP {
  struct Entry {
    float key;
    JIX_DECIM_PAIR *pair;
  };
  Entry *entries = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
  JIX_DECIM_HEAP() = default;
  ~JIX_DECIM_HEAP() { JIX_DecimFree(entries); }
  JIX_DECIM_HEAP(const JIX_DECIM_HEAP &) = delete;
  JIX_DECIM_HEAP &operator=(const JIX_DECIM_HEAP &) = delete;

  void insert(JIX_DECIM_PAIR *pair, float key);
  void update(int64_t i, float key);
  JIX_DECIM_PAIR *pop();
  void remove(int64_t i);

 private:
  void place(int64_t i, Entry e);
  void up(int64_t i);
  void down(int64_t i);
};

// The whole working state of one decimation, owner of every record.
struct JIX_DECIM_MESH {
  JIX_DECIM_TOPOLOGY mesh;
  JIX_DECIM_POOL<JIX_DECIM_VERTINFO> info;
  JIX_DECIM_POOL<JIX_DECIM_PAIR> pairs;
  JIX_DECIM_HEAP heap;
  JIX_DECIM_BUFFER<JIX_DECIM_FACE> pair_faces{6};
  JIX_DECIM_BUFFER<JIX_DECIM_FACE> collapse_faces{8};
  JIX_DECIM_BUFFER<JIX_DECIM_PAIR> doomed{6};
  bool free_placement = false;  // VERTICES given: targets placed freely

  JIX_DECIM_VERTINFO &info_of(const JIX_DECIM_VERTEX *v) { return info[mesh.index_of(v)]; }
};

// The position a collapse with the summed quadric q moves its pair (at pu and
// pw) to: the better end point, or with free placement the optimal point,
// else the best point of the edge, else the best of the ends and the middle.
void JIX_DecimPlaceTarget(const double q[10], const double pu[3], const double pw[3], bool free_placement,
                          double t[3]);
// Quadrics, pairs and the heap of a built mesh.
void JIX_DecimPrepare(JIX_DECIM_MESH *dm);
// One collapse of the cheapest pair with two live vertices; false when the
// heap holds none.
bool JIX_DecimStep(JIX_DECIM_MESH *dm);

struct JIX_MESH_PROGRESS;
// Collapses until the remaining vertices (by_vertices) or faces fall to
// percent of total, reporting progress and polling for an interrupt after
// each collapse; the number of collapses made.
int64_t JIX_DecimRun(JIX_DECIM_MESH *dm, bool by_vertices, float percent, int64_t total,
                     JIX_MESH_PROGRESS *progress);

// MESH_DECIMATE(Verts, Conn, Outconn)
JIX_VPTR fn_mesh_decimate(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
