// The volume ray caster: one ray per pixel of a render-step grid, from the
// far end towards the eye, clipped by the sub-volume box, the cutting planes
// and the destination's clip planes, classified through the opacity and
// colour tables, optionally lit and depth-cued and composited by one of four
// functions; pixels between grid points are filled by linear interpolation.
// The rows can be split in bands over the thread pool.
#pragma once

#include <cstdint>

#include "ograph/atoms/volume/gvolume.hpp"

// The destination's clip planes in volume data coordinates.
struct JIX_VOLUME_CLIP {
  int16_t count;  // 0..6
  double planes[6][4];
};

// What the drawing hands to the renderer. image: width x height RGBA bytes,
// rows bottom first; depth (or null): width x height floats. m and minv are
// the data-to-device transform and its inverse, both transposed (a point
// (x, y, z, 1) is transformed by rows).
struct JIX_VOLUME_RENDER_REQUEST {
  const jix::GrVolumeView *volume;
  const UCHAR *data[4];
  UCHAR *image;
  float *depth;
  int width, height;
  JIX_VOLUME_CLIP clip;
  double m[16];
  double minv[16];
  const int32_t *light;  // 3 x 32768 gains or null
  int quality;
  float cue[2];  // bright and dim depth, device units
  UCHAR background[3];
};

// One band of the thread split.
struct JIX_VOLUME_RENDER_WORK {
  const jix::GrVolumeView *volume;
  const UCHAR *data[4];
  UCHAR *image;
  float *depth;
  int width, height;
  JIX_VOLUME_CLIP clip;
  double m[16];
  double minv[16];
  const int32_t *light;
  int32_t quality;
  UCHAR *dual_scratch;  // kVolumeDualScratch bytes, or null
  int32_t band;
  int32_t bands;
  float cue[2];
  UCHAR background[3];
};

inline constexpr size_t kVolumeDualScratch = 0x120000;

extern "C" {

// 1 success, 0 failure.
int JIX_igVolumeRender(const JIX_VOLUME_RENDER_REQUEST *req);
// The kernels; bands 0 renders the whole image on the calling thread (and
// runs the fill-in itself).
int JIX_igVolumeRenderSingle(const JIX_VOLUME_RENDER_REQUEST *req, int band, int bands);
int JIX_igVolumeRenderDual(const JIX_VOLUME_RENDER_REQUEST *req, UCHAR *scratch, int band, int bands);
int JIX_igVolumeRenderRGBA(const JIX_VOLUME_RENDER_REQUEST *req, int band, int bands);
// Thread-pool work function over a JIX_VOLUME_RENDER_WORK.
int JIX_igVolumeRenderSlice(void *work);
// rect (xmin, ymin, xmax, ymax) in and out; depth (min, max) out.
void JIX_igVolumeProjectBounds(const JIX_LONG bounds[6], const double m[16], int width, int height, int rect[4],
                               double depth[2]);
int JIX_igVolumeTrilinear(JIX_MEMINT row, JIX_MEMINT plane, const JIX_LONG limits[3], const UCHAR *voxel, double x,
                          double y, double z);
// Lights and depth-cues one colour (rgb in/out). flags: 1 lighting, 2 depth
// cue.
void JIX_igVolumeShadeSample(int rgb[3], const UCHAR *voxel, const jix::GrVolumeView *volume, JIX_MEMINT row,
                             JIX_MEMINT plane, const double pos[3], double far_z, double t, double slope, int flags,
                             const int32_t *light, const float cue[2], const UCHAR background[3]);
// Linear fill-in between grid pixels (steps sx, sy) of rect; every read and
// write stays inside the rectangle's rows and the image.
void JIX_igVolumeFillSkipped(UCHAR *image, float *depth, int width, int height, const int rect[4], int sx, int sy);
// floor(i / 255) for i = 0 .. 65025.
const UCHAR *JIX_igVolumeDivTable(void);

}  // extern "C"
