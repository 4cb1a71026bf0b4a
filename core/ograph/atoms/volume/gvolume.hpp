// JIXgrVolume: the volume atom. Up to four byte channels of one common size,
// two colour and two opacity tables, a sub-volume box, cutting planes and the
// rendering options; drawn by ray casting (volrender.hpp).
#pragma once

#include <cstddef>
#include <vector>

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

// VOLUMEFLAGS bits.
inline constexpr JIX_LONG kVolZBuffer = 0x1;
inline constexpr JIX_LONG kVolZeroOpacitySkip = 0x2;
inline constexpr JIX_LONG kVolLighting = 0x4;
inline constexpr JIX_LONG kVolInterpolate = 0x8;
inline constexpr JIX_LONG kVolDepthCue = 0x10;
inline constexpr JIX_LONG kVolTwoSided = 0x20;
inline constexpr JIX_LONG kVolSelectMask = 0xF00;
inline constexpr int kVolSelectShift = 8;
inline constexpr JIX_LONG kVolHintsMask = 0xF000;
inline constexpr int kVolHintsShift = 12;
inline constexpr JIX_LONG kVolHintEdm = 0x1000;
inline constexpr JIX_LONG kVolHintThreads = 0x2000;

inline constexpr JIX_INT kVolumeVersion = 851;

// The JIXGRVOLUME part of an instance (from JIXGRVOLUME_TOP on).
struct GrVolumeView {
  JIX_LONG64 top;
  JIX_INT version;
  float ambient[3];        // 0..255
  JIX_LONG bounds[6];      // lower x, y, z, upper x, y, z (inclusive)
  JIX_LONG limits[3];      // dimensions of every channel
  float dimensions[3];     // kept, not used
  UCHAR colortable[1536];  // two tables of 256 red, 256 green, 256 blue
  JIX_LONG compositefunc;  // 0 blend, 1 maximum, 2 alpha sum, 3 average
  float cutplanes[48];
  JIX_LONG numcutplanes;
  float depth_cue[2];       // bright, dim
  UCHAR opacitytable[512];  // two tables of 256
  float renderstep[3];
  JIX_HVID data[4];
  JIX_HVID edm_volume;
  JIX_LONG volumeflags;
  JIX_LONG64 bottom;
};

inline int volume_select(const GrVolumeView &v) { return (v.volumeflags & kVolSelectMask) >> kVolSelectShift; }
inline int volume_hints(const GrVolumeView &v) { return (v.volumeflags & kVolHintsMask) >> kVolHintsShift; }

// The keyword record of INIT and SETPROPERTY (NO_COPY is the component's).
struct GrVolumeSetKw {
  GrGraphicSetKw g;
  float ambient[3];
  JIX_MEMINT ambient_n;
  JIX_LONG bounds[6];
  JIX_MEMINT bounds_n;
  JIX_LONG composite_function;
  int composite_function_given;
  JIX_VPTR cutting_planes;
  int cutting_planes_given;
  JIX_VPTR data[4];
  int data_given[4];
  float depth_cue[2];
  JIX_MEMINT depth_cue_n;
  JIX_LONG hints;
  int hints_given;
  JIX_LONG interpolate;
  int interpolate_given;
  JIX_LONG lighting_model;
  int lighting_model_given;
  JIX_VPTR opacity_table[2];
  int opacity_table_given[2];
  float render_step[3];
  JIX_MEMINT render_step_n;
  JIX_VPTR rgb_table[2];
  int rgb_table_given[2];
  JIX_LONG two_sided;
  int two_sided_given;
  JIX_LONG volume_select;
  int volume_select_given;
  JIX_LONG zbuffer;
  int zbuffer_given;
  JIX_LONG zero_opacity_skip;
  int zero_opacity_skip_given;
};

// The GETPROPERTY record: output variables (NO_COPY is the component's).
struct GrVolumeGetKw {
  GrGraphicGetKw g;
  JIX_VPTR ambient, bounds, composite_function, cutting_planes, data[4], depth_cue, hints, interpolate,
      lighting_model, opacity_table[2], render_step, rgb_table[2], two_sided, valid_data, volume_select, zbuffer,
      zero_opacity_skip;
};

// Indices of the volume's own tags in the ALL structure.
struct GrVolumeAllTags {
  GrGraphicAllTags g;
  int ambient, bounds, composite_function, cutting_planes, depth_cue, hints, interpolate, lighting_model,
      opacity_table[2], render_step, rgb_table[2], two_sided, valid_data, volume_select, zbuffer, zero_opacity_skip;
};

GrVolumeView *gr_volume_part(JIX_HEAPVAR *obj);
bool gr_is_volume(JIX_HEAPVAR *obj);

// The live heap variable of id, or null.
JIX_HEAPVAR *volume_live(JIX_HVID id);
// The bytes of channel i (null when empty).
const UCHAR *volume_channel(const GrVolumeView &v, int i);

// The keyword tables (terminated).
const JIX_KW_ITEM *gr_volume_set_table();
const JIX_KW_ITEM *gr_volume_get_table();

// Methods (argv[0] is the volume).
void gr_volume_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_volume_drawself(int argc, JIX_VPTR argv[], char *argk);
void gr_volume_computebounds(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_volume_pickvoxel(int argc, JIX_VPTR argv[], char *argk);
void gr_volume_extractslice(int argc, JIX_VPTR argv[], char *argk);

// The directional lights of a view: per light three floats each of colour
// (0..255 times intensity), direction (view space) and a zero colour.
struct VolumeLightList {
  int count = 0;
  std::vector<float> colors, directions, zeros;
};

}  // namespace jix

// Appends every visible directional light below node to the list.
void JIX_igVolumeCollectLights(JIX_HVID node, jix::VolumeLightList *lights, JIX_HEAPVAR *view, const JIX_HVID *path,
                               JIX_MEMINT path_length);

extern "C" {

int JIX_igVolumeInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrVolumeSetKw *kw, int action,
                     JIX_ERRSTATE *errstate);
// The set core of INIT (init 1) and SETPROPERTY. *error_flag (when given) is
// set when a value was refused; with action MSG_SUPPRESS the error stays in
// errstate.
void JIX_igVolumeSetProperty(JIX_HEAPVAR *obj, jix::GrVolumeSetKw *kw, int init, int *error_flag, int action,
                             JIX_ERRSTATE *errstate);
// Stores value as channel i; no_copy takes the caller's array over. 1 done,
// 0 after recording the error with MSG_SUPPRESS into errstate.
int JIX_igVolumeSetData(JIX_HEAPVAR *obj, int channel, JIX_VPTR value, int no_copy, JIX_ERRSTATE *errstate);
// LIMITS and BOUNDS for new data of dimensions dims (emptying every channel
// when the size changes).
void JIX_igVolumeCheckDims(JIX_HEAPVAR *obj, const JIX_MEMINT dims[3]);
int JIX_igVolumeSetRGBTable(JIX_HEAPVAR *obj, int table, JIX_VPTR value, JIX_ERRSTATE *errstate);
int JIX_igVolumeSetOpacityTable(JIX_HEAPVAR *obj, int table, JIX_VPTR value, JIX_ERRSTATE *errstate);
void JIX_igVolumeGetProperty(JIX_HEAPVAR *obj, jix::GrVolumeGetKw *kw, JIX_VPTR all,
                             const jix::GrVolumeAllTags *tags, int action, JIX_ERRSTATE *errstate);
// Table n as a (256, 3) BYTE temporary; opacity table n as BYTE[256]; channel
// i into out (moved with no_copy, the channel then emptied; undefined when
// empty).
JIX_VPTR JIX_igVolumeGetRGBTable(JIX_HEAPVAR *obj, int table);
JIX_VPTR JIX_igVolumeGetOpacityTable(JIX_HEAPVAR *obj, int table);
void JIX_igVolumeGetData(JIX_HEAPVAR *obj, int channel, JIX_VPTR out, int no_copy);
void JIX_igVolumeSetTagDims(JIX_HEAPVAR *obj, JIX_STRUCT_TAG_DEF *tags, const jix::GrVolumeAllTags *index,
                            JIX_MEMINT *storage);
void JIX_igVolumeRegisterProperties(JIX_HEAPVAR *obj);
int JIX_igVolumeRestore(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
int JIX_igVolumeCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);

// The distance map: discard (or HINTS without 0x1000) deletes it, else it is
// computed into the existing map or a new one.
void JIX_igVolumeUpdateEDM(JIX_HEAPVAR *obj, int discard);
// Chessboard distance of every interior voxel to the nearest 0 voxel of vol
// (255 marks a transparent voxel on entry), capped at 255; border faces 0.
void JIX_igVolumeDistanceTransform(UCHAR *vol, const JIX_LONG dims[3]);

// 3 x 32768 gains (256 = 1.0) for the gradient codes; null when the table
// cannot be had. minv is transposed (rows give the inverse's columns).
int32_t *IgVolume_build_light_table(int32_t *table, const double minv[16], int count, const float *directions,
                                    const float *zeros, const float *colors, const float ambient[3], int two_sided);

// 1 when no channel with data has a masked voxel in the plane of axis at
// corner[axis].
int JIX_igVolumePlaneEmpty(const JIX_LONG corner[3], int axis, const UCHAR *const channels[4],
                           const UCHAR masks[4][256], const JIX_LONG limits[3]);

}  // extern "C"

namespace jix {

// The restore step in the form the atoms share (a volume's takes no
// cleanup flag).
inline int gr_volume_restore_step(JIX_HEAPVAR *obj, int, int action, JIX_ERRSTATE *errstate) {
  return JIX_igVolumeRestore(obj, action, errstate);
}

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using VolumeMethods = AtomMethods<GrVolumeSetKw, gr_volume_set_table, JIX_igVolumeInit, JIX_igVolumeSetProperty,
                                  gr_volume_restore_step, JIX_igVolumeCleanup>;

}  // namespace jix
