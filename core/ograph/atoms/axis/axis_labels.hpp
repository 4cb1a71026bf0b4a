// The tick labels of an axis object: the default orientation of a level's
// label text, the label record handed to the shared label formatter, the
// label text objects of each level, and FORMAT_AXIS_VALUES.
#pragma once

#include "dgraphics/plots/plt_rtn.hpp"
#include "ograph/atoms/axis/axis_data.hpp"
#include "ograph/atoms/axis/axis_text.hpp"

extern "C" {

// Makes or reuses the label text of level CURRENT_LEVEL and, while the
// axis owns it, writes the labels of the level's tick values into it.
// *text_variable is the level's TICKTEXT variable (null when none) and
// receives the text variable used; values holds the level's DOUBLE tick
// values; *per_tick (optional) is set to 1 when level 0 is labelled by one
// program text object per tick. Supplied text whose count does not match
// the ticks is reported with -186 and replaced by the axis's own.
void JIX_igAxisMakeTickText(JIX_HEAPVAR *axis_object, JIX_GR_AXIS_DATA *axis, JIX_VPTR *text_variable,
                            JIX_VPTR values, int *per_tick, JIX_GR_AXIS_LEVEL *levels);

}  // extern "C"

namespace jix {

// The orientation of a level's labels: the default of the axis direction,
// TEXTPOS and box layout (a level with a single tick counts as not boxed),
// with TEXTALIGNMENTS, TEXTBASELINE and TEXTUPDIR in force when given.
JIX_AXIS_TEXT_ORIENT axis_label_orient(const JIX_GR_AXIS_DATA *axis, bool single_tick);

// The format of level `level`: element `level` of ARRAY_TICKFORMAT, or its
// only element, else empty. The descriptor refers to the axis's string.
JIX_STRING axis_level_format(const JIX_GR_AXIS_DATA *axis, int level);

// The label record of level `level` with the text variable texts.
JIX_AXIS_LABEL_OG axis_label_record(JIX_GR_AXIS_DATA *axis, JIX_STRING *format, JIX_VPTR texts);

// FORMAT_AXIS_VALUES(Values).
JIX_VPTR fn_format_axis_values(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
