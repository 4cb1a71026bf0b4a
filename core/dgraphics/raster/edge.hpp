// Scan-line edge lists: the pieces beside the exported ones (core/export/
// jix_edge.h) that the region-of-interest code uses to keep its lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jix_export.h"

extern "C" {

// Inserts edge into *list after every edge whose y_top is smaller, or equal
// with an x_top not larger (the pending order).
void JIX_anInsertEdgeSorted(JIX_AN_EDGE *edge, JIX_AN_EDGE **list);

// Keeps the edges of *list whose y_bot is greater than k (or equal, with
// inclusive); of the others, one ending exactly on k goes into *ended (sorted)
// when ended is given, and the rest are freed.
void JIX_anDropEndedEdges(JIX_AN_EDGE **list, int inclusive, int64_t k, JIX_AN_EDGE **ended);

// Records on a sloped edge how its vertex on scan line `line` meets a
// horizontal edge with flags horizontal_flags (0x0100/0x0200 at its top,
// 0x0400/0x0800 at its bottom); another line changes nothing.
void JIX_anEdgeSetVertexFlags(JIX_AN_EDGE *edge, int64_t line, uint16_t horizontal_flags);

}  // extern "C"

namespace jix::edge {

// Frees every edge of a list and leaves the head null.
void free_list(JIX_AN_EDGE **list);
// Frees one edge.
void free_edge(JIX_AN_EDGE *e);

// The column of a sloped edge on scan line k.
int64_t column_on(const JIX_AN_EDGE *e, int64_t k, const JIX_AN_RASTER *r);

// What the border tests of one sloped edge need, worked out once for all
// its lines.
struct SlopedGeometry {
  double x0 = 0, inv_dx = 0, y0 = 0, dy = 0;
  double margin = 0;   // far wider than the rounding of the quick test
  bool quick = false;  // whether the quick test applies
  // For the runs settled from the segment's x on a line's band: the columns
  // per line, and a margin far wider than the rounding of that x and of the
  // band's 1e-8.
  bool settles = false;
  double dxdy = 0, settle_margin = 0;
  SlopedGeometry() = default;
  explicit SlopedGeometry(const JIX_AN_EDGE *e);
};

// Draws the boundary pixels of edge on the lines k0 .. k1 (those of them it
// and the box reach): line k goes into mask + (k - k0) * mask_stride and
// boundary + (k - k0) * boundary_stride (either may be null). A sloped
// edge's column on line k goes into columns[k - k0] when columns is given;
// the edge is then only read (so that several threads may draw one edge
// into rows of their own), else its x is left at its last line's column.
// geometry, when given, is SlopedGeometry(e) made beforehand. JIX_anDrawEdge
// in both of its modes is this.
void draw_rows(JIX_AN_EDGE *e, int64_t k0, int64_t k1, const JIX_AN_BOX *box, unsigned char *mask,
               std::ptrdiff_t mask_stride, unsigned char *boundary, std::ptrdiff_t boundary_stride,
               const JIX_AN_RASTER *r, int64_t *columns, const SlopedGeometry *geometry = nullptr);

// Edges held in a vector, freed when it goes (or by clear()).
class EdgeVector {
 public:
  EdgeVector() = default;
  EdgeVector(const EdgeVector &) = delete;
  EdgeVector &operator=(const EdgeVector &) = delete;
  ~EdgeVector() { clear(); }
  // Takes e over (freeing it when it cannot be held).
  void push(JIX_AN_EDGE *e);
  // Takes the edges over; the vector holds none yet.
  void adopt(std::vector<JIX_AN_EDGE *> &&edges) noexcept { edges_ = std::move(edges); }
  bool empty() const { return edges_.empty(); }
  const std::vector<JIX_AN_EDGE *> &edges() const { return edges_; }
  void clear();
  // Frees the edges for which leaves(edge) holds, keeping the order of the
  // rest.
  template <class Pred> void free_if(Pred leaves) {
    size_t kept = 0;
    for (JIX_AN_EDGE *e : edges_) {
      if (leaves(e))
        free_edge(e);
      else
        edges_[kept++] = e;
    }
    edges_.resize(kept);
  }

 private:
  std::vector<JIX_AN_EDGE *> edges_;
};

// The active edges of a scan as a table: the order the active list of
// JIX_anActiveEdgesSetX and JIX_anUpdateActiveEdges would have (by column,
// equal columns by slope, edges equal in both in their earlier order, new
// edges after the old), reached without walking the list per edge. Sorting
// a row costs the number of edges plus the row's width (a stable counting
// sort by column); when every edge of the scan belongs to one part with one
// hole flag, edges in one column are alike to the fill and are left in any
// order (in mask mode, where the fill reads nothing else of them). Owns its
// edges.
class ActiveTable {
 public:
  // width: the columns of the clip box starting at x0; alike: every edge
  // that will be added has the same part and hole flag.
  ActiveTable(int64_t x0, int64_t width, bool alike) : x0_(x0), width_(width), alike_(alike) {}
  ActiveTable(const ActiveTable &) = delete;
  ActiveTable &operator=(const ActiveTable &) = delete;
  ~ActiveTable();

  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  JIX_AN_EDGE *operator[](size_t i) const { return items_[i].e; }
  // Every edge's column on line k.
  void set_x(int64_t k, const JIX_AN_RASTER *r);
  // Adds a sloped edge with its column on line k, after the others.
  void add(JIX_AN_EDGE *e, int64_t k, const JIX_AN_RASTER *r);
  // Into active order.
  void sort();
  // Links the edges in table order and gives the head: the active list.
  JIX_AN_EDGE *link();
  // Removes the edges for which leaves(edge) holds, keeping the order of the
  // rest, and hands each to take(edge), which takes it over. When take
  // unwinds, the table still holds each of its other edges once.
  template <class Pred, class Take> void remove_if(Pred leaves, Take take) {
    size_t kept = 0, i = 0;
    try {
      for (; i < items_.size(); ++i) {
        if (leaves(items_[i].e))
          take(items_[i].e);
        else
          items_[kept++] = items_[i];
      }
    } catch (...) {
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept),
                   items_.begin() + static_cast<std::ptrdiff_t>(i + 1));
      throw;
    }
    items_.resize(kept);
  }

 private:
  struct Item {
    int64_t x;
    float slope;
    JIX_AN_EDGE *e;
  };
  void counting_sort();
  int64_t x0_, width_;
  bool alike_;
  std::vector<Item> items_, scratch_;
  std::vector<size_t> counts_;
};

}  // namespace jix::edge
