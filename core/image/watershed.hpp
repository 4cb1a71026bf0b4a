// WATERSHED: segmentation of a two-dimensional image into catchment basins
// by immersion; and the pixel queue that MORPH_DISTANCE shares.
//
// The image is flooded as BYTE, level by level from the lowest: the pixels
// of a level first grow the basins they touch, breadth first, and those
// still unreached start new basins. Pixels where two basins meet become
// watershed points (0). Only interior pixels are flooded: the outer frame
// carries a marker while flooding, so no neighbour needs a bounds test, and
// is 0 in the result. The labels are INT unless LONG asks for LONG; an image
// with more basins than INT can number is refused, naming LONG, rather than
// given labels that wrap or merge.
#pragma once

#include "jix_export.h"
#include "math/nr_driv.hpp"

namespace jix {

// A first-in first-out queue of pixel indices in linked nodes, recycled
// through a free list; the nodes come from scratch blocks owned by the
// given temporaries, each twice the size of the one before (257 first).
class PixelQueue {
 public:
  explicit PixelQueue(nrdrv::Temps &t) : temps_(t) {}
  PixelQueue(const PixelQueue &) = delete;
  PixelQueue &operator=(const PixelQueue &) = delete;

  bool empty() const { return head_ == nullptr; }
  void push(JIX_MEMINT pixel) {
    if (!free_) grow();
    Node *n = free_;
    free_ = n->next;
    n->pixel = pixel;
    n->next = nullptr;
    (head_ ? tail_->next : head_) = n;
    tail_ = n;
  }
  JIX_MEMINT pop() {
    Node *n = head_;
    head_ = n->next;
    n->next = free_;
    free_ = n;
    return n->pixel;
  }

 private:
  struct Node {
    JIX_MEMINT pixel;
    Node *next;
  };
  void grow() {
    Node *block = nrdrv::scratch<Node>(block_, temps_);
    for (JIX_MEMINT i = block_; i-- > 0;) {
      block[i].next = free_;
      free_ = &block[i];
    }
    block_ *= 2;
  }

  nrdrv::Temps &temps_;
  Node *head_ = nullptr, *tail_ = nullptr, *free_ = nullptr;
  JIX_MEMINT block_ = 257;
};

// Floods the nx x ny BYTE image into labels (nx * ny elements of 16 or 32
// bits, every one written) with 4 or 8 neighbours; sorted has room for
// nx * ny pixel indices. Returns the basin count. The 16-bit variant raises
// an error naming LONG at the 32768th basin.
JIX_MEMINT JIX_WatershedInt(const UCHAR *image, JIX_MEMINT nx, JIX_MEMINT ny, int connectivity, JIX_INT *labels,
                            JIX_MEMINT *sorted);
JIX_MEMINT JIX_WatershedLong(const UCHAR *image, JIX_MEMINT nx, JIX_MEMINT ny, int connectivity, JIX_LONG *labels,
                             JIX_MEMINT *sorted);

// WATERSHED(Image) with BOUNDARY_INITIALIZE, CONNECTIVITY, LONG and NREGIONS.
JIX_VPTR fn_watershed(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
