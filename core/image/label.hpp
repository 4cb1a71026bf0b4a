// LABEL_REGION: numbers the connected regions of nonzero elements of an
// array of any number of dimensions; and JIX_zero_edges (jix_array.h), which
// zeroes the border of an array and which WATERSHED and MORPH_DISTANCE call
// too.
//
// LABEL_REGION zeroes a border of width 1 first, so every neighbour of an
// element it visits lies inside the array: border elements therefore always
// get label 0, whatever they held. Regions are numbered 1, 2, ... in the
// order in which their first element occurs in memory order (first dimension
// fastest). One scan gives provisional labels from the neighbours that come
// before each element, joining the labels that meet in an equivalence table;
// a second pass writes the final numbers.
//
// Labels are 16 bits (UINT result) unless ULONG asks for 32 (ULONG result).
// When the 16-bit scan runs out of provisional labels it goes on in 32 bits,
// and the call is refused only when the final regions do not fit in UINT.
#pragma once

#include "jix_export.h"

namespace jix {

// The neighbour vector j of an array: the base-3 digits of j, first
// dimension lowest, give the step digit - 1 along each dimension. offset is
// its linear element offset, steps the count of nonzero steps (its squared
// length). j = (3^n - 1) / 2 is the zero vector; those below it are the
// neighbours that come before an element in memory order.
struct NeighbourStep {
  JIX_MEMINT offset;
  int steps;
};
NeighbourStep neighbour_step(const JIX_ARRAY *a, JIX_MEMINT j);
// 3^n for the array's dimension count n.
JIX_MEMINT neighbour_candidates(const JIX_ARRAY *a);

// Calls f(index) for every element whose index along every dimension lies
// between 1 and that dimension - 2, in memory order.
template <class F> void for_each_interior(const JIX_ARRAY *a, F &&f) {
  const int nd = a->n_dim;
  for (int i = 0; i < nd; ++i)
    if (a->dim[i] < 3) return;
  JIX_MEMINT pos[JIX_MAX_ARRAY_DIM];
  for (int i = 0; i < nd; ++i) pos[i] = 1;
  const JIX_MEMINT d0 = a->dim[0];
  for (;;) {
    JIX_MEMINT row = 0;
    for (int i = nd - 1; i >= 1; --i) row = row * a->dim[i] + pos[i];
    row *= d0;
    for (JIX_MEMINT x = 1; x < d0 - 1; ++x) f(row + x);
    int i = 1;
    for (; i < nd; ++i) {
      if (++pos[i] < a->dim[i] - 1) break;
      pos[i] = 1;
    }
    if (i >= nd) return;
  }
}

// Label the array in place (already of 16- or 32-bit elements, border
// zeroed): each nonzero element takes the number of its region, with every
// surrounding element a neighbour when eight is set, else only those one
// step away along a single dimension. The 16-bit labeller raises -508 when
// the final regions exceed 65535. Both return the region count.
JIX_MEMINT JIX_LabelRegionUInt(JIX_VPTR array, int eight);
JIX_MEMINT JIX_LabelRegionULong(JIX_VPTR array, int eight);

// LABEL_REGION(Data) with ALL_NEIGHBORS, EIGHT_NEIGHBOR and ULONG.
JIX_VPTR fn_label_region(int argc, JIX_VPTR argv[], char *argk);

namespace nrdrv {
class Temps;
}
// An image argument as a two-dimensional BYTE array (a converted copy owned
// by temps, or the argument itself): a non-array raises -199, another
// dimension count -180.
JIX_VPTR byte_image_2d(JIX_VPTR image, nrdrv::Temps &temps);

}  // namespace jix
