// MORPH_DISTANCE: the distance of every foreground (nonzero) element of an
// array of any number of dimensions to the nearest background element, or
// with BACKGROUND of every background element to the nearest foreground one.
//
// NEIGHBOR_SAMPLING picks the measure. Samplings 0 and 1 count steps (city
// block over the face neighbours, chessboard over all of them) by a breadth-
// first propagation into an INT result; the border counts as background, so
// it is a seed either way. Samplings 2 and 3 weigh each step to one of all
// the surrounding elements by its squared length (UINT result) or its length
// (FLOAT result), with a forward and a backward raster pass over the lines
// of the first dimension; the border is a seed only without BACKGROUND, and
// an array whose first dimension is 1 is refused. With NO_COPY the distances
// are computed in the argument (or its INT or UINT conversion) and that
// array is returned: a variable of the working type is overwritten.
#pragma once

#include "jix_export.h"

namespace jix {

// The step engine: every element of result (INT, src's dimensions, may be
// src itself) gets its step count to the nearest seed of src (INT, every
// dimension at least 3) over the face neighbours (sampling 0) or all of
// them (1).
void JIX_MorphDistanceSteps(JIX_VPTR src, JIX_VPTR result, int sampling, int background);

// The weighted engine for sampling 2 or 3: checks and converts image, and
// returns the distance array (a new temporary, or with no_copy the input
// when it has the result type).
JIX_VPTR JIX_MorphDistanceWeighted(JIX_VPTR image, int sampling, int background, int no_copy);

// MORPH_DISTANCE(Image) with BACKGROUND, NEIGHBOR_SAMPLING and NO_COPY.
JIX_VPTR fn_morph_distance(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
