// Volume projection: VOXEL_PROJ casts one ray per image pixel through a
// BYTE volume along the viewing direction of !P.T, averaging, taking the
// largest of, or compositing back to front the voxels it meets.
#pragma once

#include "jix_export.h"

namespace jix {

// The screen box of a volume of dims voxels under attr (data coordinates are
// voxel indexes): the integer device positions of the eight corners widen
// box {x_min, y_min, x_max, y_max} (which the caller starts, normally at
// {width, height, 0, 0}), which is then held to 0 .. size - 1; depth
// {z_min, z_max} receives their range of normal z. Raises -561 when the box
// or the depth range is empty, or a corner cannot be converted.
void JIX_VoxelProjBounds(const JIX_MEMINT dims[3], const JIX_GR_ATTR *attr, const JIX_LONG64 size[2],
                         JIX_LONG64 box[4], float depth[2]);

JIX_VPTR fun_voxel_proj(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
