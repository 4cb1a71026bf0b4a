// IMAGE_STATISTICS, Data: statistics of an array's elements returned through
// the output keywords COUNT, DATA_SUM, SUM_OF_SQUARES, MEAN, VARIANCE,
// STDDEV, MINIMUM, MAXIMUM and WEIGHT_SUM. MASK selects the elements, or
// weighs them (WEIGHTED), or numbers their groups (LABELED, every output a
// vector by label); LUT maps integer data to the values counted; VECTOR
// takes the first dimension as the channels of a pixel.
#pragma once

#include "jix_export.h"

namespace jix {

void pro_image_statistics(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
