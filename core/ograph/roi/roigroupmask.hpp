// The mask of a region group: every member drawn into one mask (or one run
// list). The members are split by the direction of their planes; the closed
// polygons of one direction lying in the mask plane are scan-converted
// together, so that INTERIOR members cut holes, and members crossing the
// mask plane add their crossings.
#pragma once

#include "jix_export.h"
#include "ograph/roi/roigeom.hpp"

#define JIX_ANROI_SPLIT_END ((JIX_HVID)-1)

extern "C" {

// A new initialised JIX_Container object (never destroyed by its count),
// or null when its INIT fails.
JIX_HEAPVAR *JIX_anROIGroupNewContainer(void);
// The members of the group split by plane direction: a container of
// sub-group containers, each holding the members whose planes are parallel
// to its first member's, in list order (stale planes are refitted on the
// way). The caller frees it with JIX_anROIGroupFreeSplit.
JIX_HEAPVAR *JIX_anROIGroupSplitByNormal(JIX_HEAPVAR *group);
// The member records of the next sub-group (*count entries; a member that no
// longer exists gives a null entry; the caller frees the array with
// JIX_MemFree, "ROI sub-group"), or null when none is left. *iterator starts
// at 0 (the first sub-group) and is left at the next sub-group's node, or at
// JIX_ANROI_SPLIT_END after the last.
JIX_ANROI_INSTANCE **JIX_anROIGroupNextSubgroup(JIX_HEAPVAR *partition, JIX_HVID *iterator, JIX_MEMINT *count);
// Empties every sub-group without touching its members and destroys the
// partition with its sub-groups.
void JIX_anROIGroupFreeSplit(JIX_HEAPVAR *partition);

}  // extern "C"

namespace jix {

// The method routine of JIXANROIGROUP::COMPUTEMASK, for its row in
// it_table.cpp.
JIX_VPTR anroigroup_computemask(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
