// The ticks of one level of an axis object: its computed range, step range,
// counts and interval from the axis properties, and its tick-value array.
// The recompute pass runs them for each level in turn, level 0 first, with
// CURRENT_LEVEL naming the level.
#pragma once

#include "ograph/atoms/axis/axis_data.hpp"

extern "C" {

// Computes level CURRENT_LEVEL: OUTRANGE (level 0), the step range in axis
// and working units, the tick counts and the single-tick and whole-decade
// bits. user_values is the program's TICKVALUES for level 0, or null when
// the values are computed. *interval receives the major step in the
// level's unit (Julian days below a day, else days, months or years; log10
// units on a log axis), 0 for a single tick. A TICKINTERVAL that would give
// more ticks than a LONG holds is refused with -220 and the level keeps
// automatic ticks. The result is not used.
int JIX_igAxisComputeLevelTicks(JIX_GR_AXIS_DATA *axis, JIX_VPTR user_values, double *interval);

// Makes or refills the tick values of level CURRENT_LEVEL from the
// computed step range and the interval of JIX_igAxisComputeLevelTicks.
// *values is the level's tick-value variable (null when none); on return
// it is the level's DOUBLE array, also held as TICKVALUES of the axis or of
// the level record. levels is the data of LEVEL_DATA (null for one level).
void JIX_igAxisMakeTickValues(JIX_GR_AXIS_DATA *axis, JIX_VPTR *values, double interval, JIX_GR_AXIS_LEVEL *levels);

}  // extern "C"

namespace jix {

// The unit code of a level: its byte of TICKUNITCODES, or `none` without
// a code array (or past its end).
UCHAR axis_level_unit(const JIX_GR_AXIS_DATA *axis, int level, UCHAR none);

}  // namespace jix
