// Internal steps of the glyph builder shared by its files.
#pragma once

#include "jix_export.h"

namespace jix {

// The two cleaning passes over a contour set: duplicate points and spikes
// removed, then every contour that passes twice through a point split
// there. The count lists grow as contours split (allocation failure unwinds).
void tt_clean_contours(JIX_TRI_CONTOURS *set);

}  // namespace jix
