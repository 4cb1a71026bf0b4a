// Masks of regions of interest: a region drawn into a byte mask (or a list
// of runs) lying in a mask plane. A region in the mask plane is drawn in it
// (points, path segments, or a scan-converted polygon as boundary, interior
// or both); a region that only crosses the plane marks its crossings.
//
// The kernels draw into the mask description of the edge routines
// (JIX_AN_RASTER, core/export/jix_edge.h): its target is the whole mask
// (row -1) or the one-row buffer of run-length mode (row k). The region
// group's mask (roigroupmask.cpp) shares them, and the mask set-up, the
// crossing collection and the polygon scan loop below.
#pragma once

#include <cstddef>
#include <limits>

#include "jix_export.h"
#include "ograph/roi/roigeom.hpp"

extern "C" {

// A growable list of runs: ULONG pairs (run length, index of the run's first
// pixel), held by a temporary ULONG array that grows by 4096 elements.
typedef struct {
  JIX_ULONG *data;
  JIX_LONG64 capacity;  // elements
  JIX_LONG64 count;     // elements
  JIX_VPTR var;         // the temporary that owns data
} JIX_AN_RLE;

// The targets of the two plot routines of JIX_anDoubleStepLine.
typedef struct {
  unsigned char *data;
  JIX_LONG64 width;
  JIX_LONG64 height;
} JIX_AN_PLOT_MASK;
typedef struct {
  unsigned char *buffer;
  JIX_LONG64 width;
  JIX_LONG64 row;
} JIX_AN_PLOT_LINE;

// A crossing sort record: the position of the point's first number in the
// crossing list and its place along the crossing line.
typedef struct {
  JIX_LONG64 index;
  double key;
} JIX_AN_CROSSING_KEY;

#ifdef __cplusplus
static_assert(sizeof(JIX_AN_RLE) == 32, "a run list is 32 bytes");
static_assert(sizeof(JIX_AN_CROSSING_KEY) == 16, "a crossing sort record is 16 bytes");
#endif

typedef void (*JIX_AN_PLOT_FN)(JIX_LONG64 a, JIX_LONG64 b, int swapped, void *target);

// Mark the pixel of each of the n vertices, taken as R (v - origin) (v -
// origin without a rotation). row -1: the whole mask; row k: only pixels of
// row k, into the row buffer.
void JIX_anROIMaskPointsFloat(const float *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                              const JIX_AN_RASTER *mask, JIX_LONG64 row);
void JIX_anROIMaskPointsDouble(const double *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                               const JIX_AN_RASTER *mask, JIX_LONG64 row);
// Draw the n - 1 segments of an open path (a segment whose ends fall in one
// pixel draws nothing).
void JIX_anROIMaskPathFloat(const float *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                            const JIX_AN_RASTER *mask, JIX_LONG64 row);
void JIX_anROIMaskPathDouble(const double *v, JIX_MEMINT n, const double *rotation, const double origin[3],
                             const JIX_AN_RASTER *mask, JIX_LONG64 row);

// Where segment p0-p1 meets z = level: 0 nowhere (or lying in it), 1 inside
// the segment (the point goes to out), 2 at p0 (out = p0), 3 at p1 (out
// untouched).
int JIX_anROIPlaneCrossingDouble(const double p0[3], const double p1[3], double out[3], double level);
int JIX_anROIPlaneCrossingFloat(const float p0[3], const float p1[3], float out[3], double level);
// Append one triple to a crossing list (*count and *capacity in numbers).
void JIX_anROIAppendPointDouble(const double p[3], double **list, JIX_MEMINT *count, JIX_MEMINT *capacity);
void JIX_anROIAppendPointFloat(const float p[3], float **list, JIX_MEMINT *count, JIX_MEMINT *capacity);
// Draw the crossings (count numbers) of a region of TYPE type: points as
// pixels (types 0 and 1), or, for a closed polygon, the points sorted along
// the crossing line and joined in pairs. origin is the rotated mask origin.
void JIX_anROIMaskCrossingsDouble(const double *list, JIX_MEMINT count, const double origin[3],
                                  const JIX_AN_RASTER *mask, int type, JIX_LONG64 row);
void JIX_anROIMaskCrossingsFloat(const float *list, JIX_MEMINT count, const double origin[3],
                                 const JIX_AN_RASTER *mask, int type, JIX_LONG64 row);

// Append the runs of non-zero bytes of row buffer (row number k of a mask of
// width columns), then clear the buffer.
void JIX_anROIRunLengthLine(JIX_AN_RLE *rle, unsigned char *row, JIX_LONG64 width, JIX_LONG64 k);
// Append one pair, growing the list by 4096 elements when it is full.
void JIX_anROIRunLengthAppend(JIX_AN_RLE *rle, JIX_ULONG length, JIX_ULONG start);

// The pixels of the line (x0, y0)-(x1, y1), drawn symmetrically from both
// ends; a steep line hands (y, x) to plot with the swapped flag set.
void JIX_anDoubleStepLine(JIX_LONG64 x0, JIX_LONG64 y0, JIX_LONG64 x1, JIX_LONG64 y1, JIX_AN_PLOT_FN plot,
                          void *target);
// Plot routines: pixel (a, b), or (b, a) when swapped, into a whole mask
// (JIX_AN_PLOT_MASK) or into the row buffer of one row (JIX_AN_PLOT_LINE).
void JIX_anPlotMaskPixel(JIX_LONG64 a, JIX_LONG64 b, int swapped, void *target);
void JIX_anPlotLinePixel(JIX_LONG64 a, JIX_LONG64 b, int swapped, void *target);
// Sort comparison of two JIX_AN_CROSSING_KEY records, ascending key.
int JIX_anCompareCrossingKeys(const void *p, const void *q);

}  // extern "C"

namespace jix {

// The keyword record of both COMPUTEMASK methods.
struct RoiMaskKw {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG64 dimensions[2];
  JIX_MEMINT n_dimensions;
  int initialize_given;
  JIX_LONG initialize;
  double location[3];
  JIX_MEMINT n_location;
  JIX_VPTR mask_in;
  int mask_rule_given;
  JIX_LONG mask_rule;
  float pixel_center[2];
  JIX_MEMINT n_pixel_center;
  float plane_normal[3];
  JIX_MEMINT n_plane_normal;
  float plane_xaxis[3];
  JIX_MEMINT n_plane_xaxis;
  JIX_LONG run_length;
};
extern const JIX_KW_ITEM kRoiMaskKeywords[];

// The rows of a mask that its regions can mark, first to last; empty until
// widened.
struct RoiRows {
  JIX_LONG64 first = std::numeric_limits<JIX_LONG64>::max();
  JIX_LONG64 last = std::numeric_limits<JIX_LONG64>::min();
};

// The mask of one COMPUTEMASK call: its storage (the mask variable, or the
// run list and its row buffer), its description and the mask plane. What it
// allocates is released when it goes, except what result() hands out.
class RoiMaskTarget {
 public:
  // The MASK_IN checks, the frame, the storage, the plane and the
  // INITIALIZE fill. Errors unwind.
  explicit RoiMaskTarget(RoiMaskKw &kw);
  ~RoiMaskTarget();
  RoiMaskTarget(const RoiMaskTarget &) = delete;
  RoiMaskTarget &operator=(const RoiMaskTarget &) = delete;

  // Whether a region of plane (a, b, c, d) lies in the mask plane.
  bool in_plane(const double plane[4]) const;
  // The mask variable, or with RUN_LENGTH a new ULONG vector of the runs
  // (LONG 0 when there are none).
  JIX_VPTR result();
  // Widens rows to the mask rows that the n vertices v can mark: their rows
  // in the mask frame, two rows either side for the kernels' rounding, kept
  // inside the mask.
  template <class T> void widen_rows(const T *v, JIX_MEMINT n, RoiRows &rows) const;
  // With RUN_LENGTH: encode row k of the row buffer and clear it.
  void encode_row(JIX_LONG64 k) {
    if (run_length) JIX_anROIRunLengthLine(&rle, row_buffer, raster.width, k);
  }

  JIX_AN_RASTER raster{};
  JIX_AN_BOX box{};
  bool run_length = false;
  double rotation[9]{};
  double location[3]{};        // the mask origin
  double neg_location[3]{};    // -LOCATION, the offset of the edge lists
  double rotated_origin[3]{};  // R LOCATION; its z is the level of crossings
  double normal[3]{};
  double d = 0;
  JIX_AN_RLE rle{};
  unsigned char *row_buffer = nullptr;

 private:
  JIX_VPTR mask_ = nullptr;  // the mask variable
  bool own_mask_ = false;    // mask_ is a temporary made here
};

// The boundary row of the polygon scans.
constexpr const char *kRoiBoundaryPurpose = "Edge boundary mask";

// One row of width bytes from the core allocator, cleared; freed when it
// goes.
class RoiByteRow {
 public:
  RoiByteRow(JIX_LONG64 width, const char *purpose);
  ~RoiByteRow();
  RoiByteRow(const RoiByteRow &) = delete;
  RoiByteRow &operator=(const RoiByteRow &) = delete;
  unsigned char *get() const { return bytes_; }

 private:
  unsigned char *bytes_;
  const char *purpose_;
};

// The crossing list of one precision, freed when it goes.
template <class T> struct RoiCrossings {
  T *data = nullptr;
  JIX_MEMINT count = 0;
  JIX_MEMINT capacity = 0;
  RoiCrossings() = default;
  RoiCrossings(const RoiCrossings &) = delete;
  RoiCrossings &operator=(const RoiCrossings &) = delete;
  ~RoiCrossings() { clear(); }
  void clear();
};

// Appends to out the crossings of the n vertices v (of TYPE type) with the
// level of the mask plane: each vertex is turned by the mask rotation, the
// segments run i - 1 to i and then back to vertex 0. out is double for any
// vertex precision: float points are widened.
template <class T, class Out>
void roimask_collect_crossings(const T *v, JIX_MEMINT n, int type, const RoiMaskTarget &mask,
                               RoiCrossings<Out> &out);

// The polygon scan of the n pending lists into the mask (outlines, fills
// by part, each row encoded in run-length mode), for the rows first .. last:
// the steps of the first row are done on first. The lists are consumed;
// every edge is freed however the scan ends.
void roimask_scan(JIX_AN_EDGE **pending, size_t n, RoiMaskTarget &mask, JIX_LONG64 first, JIX_LONG64 last);

// The method routine of JIXANROI::COMPUTEMASK, for its row in it_table.cpp.
JIX_VPTR anroi_computemask(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
