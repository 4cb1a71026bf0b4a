// Picking on a destination: SELECT (the objects under a point of the
// picture) and PICKDATA (the data coordinates under the pixels of a box).
#pragma once

#include "ograph/dest/gdest.hpp"

namespace jix {

JIX_VPTR srcdest_select(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR srcdest_pickdata(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// SELECT's work (argv[0] the destination, argv[1] the picture, argv[2] the
// location): a vector of object references, or the LONG scalar -1.
JIX_VPTR JIX_igSrcDestSelect(int argc, JIX_VPTR argv[], char *argk);
// The free callback of a SUB_SELECTION array: frees the block the driver
// handed over; *ok receives the result of the free.
void igSrcDestSubSelFreeCB(UCHAR *data, int *ok, int action, JIX_ERRSTATE *errstate);

}  // extern "C"
