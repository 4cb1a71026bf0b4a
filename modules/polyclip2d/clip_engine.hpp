// Polygon clipping engine of polyclip2d: a scan-beam sweep over the edges of
// two operands computing their difference, intersection, exclusive-or or
// union. Plain code over records in memory; every allocation goes through the
// hook installed with clipSetAllocator (the module installs the core's
// allocator, tests a plain one), and the allocator reports failure by
// throwing (the core's allocation message unwinds as a C++ exception).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace polyclip {

struct ClipPoint {
  double x;
  double y;
};

struct ClipContour {
  int32_t num_vertices;  // negative: excluded from the current operation
  ClipPoint *vertex;
};

struct ClipPolygon {
  int32_t num_contours;
  int32_t *hole;
  ClipContour *contour;
};

enum ClipOperation : int32_t {
  CLIP_DIFFERENCE = 0,  // subject minus clip
  CLIP_INTERSECTION = 1,
  CLIP_XOR = 2,
  CLIP_UNION = 3,
};

struct OutPolygon;

struct ClipEdge {
  ClipPoint vertex;  // construction scratch
  ClipPoint bottom;
  ClipPoint top;
  double x_bottom;
  double x_top;
  double slope;
  int32_t source;  // 0 clip, 1 subject
  int32_t above[2];
  int32_t below[2];
  int32_t side[2];
  int32_t state_above;  // 0 unbundled, 1 bundle head, 2 bundle tail
  int32_t state_below;
  OutPolygon *out_above;
  OutPolygon *out_below;
  ClipEdge *left;
  ClipEdge *right;
  ClipEdge *prev_in_bound;
  ClipEdge *next_in_bound;
  ClipEdge *next_bound;
};

struct LocalMinimum {
  double y;
  ClipEdge *first_bound;
  LocalMinimum *next;
};

struct ScanbeamNode {
  double y;
  ScanbeamNode *lower;
  ScanbeamNode *higher;
};

struct ContourBox {
  double xmin;
  double ymin;
  double xmax;
  double ymax;
};

// Allocation hook. `alloc` never returns null: it throws on failure.
using ClipAllocFn = void *(*)(size_t n, const char *context);
using ClipFreeFn = void (*)(void *p);

// Installs the allocator (null arguments restore the built-in one, which
// throws std::bad_alloc on failure).
void clipSetAllocator(ClipAllocFn alloc, ClipFreeFn release);

// Appends a copy of `contour` with the hole flag to `polygon`. On an
// allocation failure the polygon is unchanged and nothing leaks.
void clipAddContour(ClipPolygon *polygon, const ClipContour *contour, int hole);

// Frees every array of `polygon` and leaves it empty; safe on the empty one.
void clipFreePolygon(ClipPolygon *polygon);

// `result` receives a new polygon the caller frees with clipFreePolygon (its
// previous content is not freed). The inputs keep their content unless one of
// them is also the result. On an allocation failure every block the call made
// is released before the exception leaves, and `result` is untouched.
void clipPolygons(ClipOperation op, ClipPolygon *subject, ClipPolygon *clip, ClipPolygon *result);

// Pieces of the sweep, exposed so that tests can look at the tables.
class ClipOwner;
void clipMarkDisjointContours(ClipOwner &owner, ClipPolygon *subject, ClipPolygon *clip, ClipOperation op);
ClipEdge *clipBuildEdgeTable(ClipOwner &owner, LocalMinimum **lmt, ScanbeamNode **sbtree, int *sbt_entries,
                             ClipPolygon *polygon, int source, ClipOperation op);
void clipBuildScanbeamTable(int *entries, double *sbt, const ScanbeamNode *sbtree);

// Records every block allocated during one engine call; what is still held at
// destruction is freed, so an unwinding call leaks nothing.
class ClipOwner {
 public:
  ClipOwner() = default;
  ClipOwner(const ClipOwner &) = delete;
  ClipOwner &operator=(const ClipOwner &) = delete;
  ~ClipOwner();
  void *alloc(size_t n, const char *context);  // null for n == 0
  void release(void *p);                       // frees a block this owner holds
  void keep(void *p);                          // hands a block over to the caller
  size_t held() const { return blocks_.size(); }

 private:
  std::unordered_set<void *> blocks_;
};

}  // namespace polyclip
