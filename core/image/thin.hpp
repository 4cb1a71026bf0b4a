// THIN(Image): the nonzero regions of a two-dimensional image reduced to a
// skeleton one element wide, peeled from the four sides in turn while
// every element whose removal would break a connection is kept; PRUNE then
// removes open branches, NEIGHBOR_COUNT replaces every skeleton element by
// 1 + the number of its nonzero neighbours.
//
// The work runs on the BYTE result itself: 0 background, 1 undecided, 2 kept,
// 3 removed at the end of the current sub-pass. Only the recorded range of
// each row that holds foreground is visited; border rows and columns are 0,
// so neighbours need no bounds tests. Indexes are 32-bit.
#pragma once

#include "jix_export.h"

namespace jix {

// Binarises src (nx x ny, may be img) into img and thins it; first and last
// (room for ny entries) receive the element indexes of each foreground
// row's first and last element. Returns the number of ranges.
int JIX_ThinSkeleton(const UCHAR *src, UCHAR *img, int nx, int ny, int *first, int *last);
// Over the ranges: counting 0 prunes (elements with exactly one nonzero
// neighbour go, repeatedly), 1 replaces each nonzero element by 1 + its
// nonzero neighbours.
void JIX_ThinNeighbors(UCHAR *img, int nx, const int *first, const int *last, int ranges, int counting);

JIX_VPTR fn_thin(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
