// The map-projection record (the data of !MAP and of every structure named
// "!MAP"), its clip pipeline, and the single-point projections.
#pragma once

#include "jix_export.h"

// The record, laid out as the !MAP structure: each field at the next multiple
// of its natural alignment, in the structure's tag order.
struct JIX_MAP {
  JIX_LONG projection;   // 1..21
  JIX_LONG simple;       // cylindrical: normal aspect; index 20: the GCTP code
  JIX_LONG fill_method;  // boundary arcs: 0 chord points pushed out, else equal angles
  JIX_LONG up_flags;
  JIX_STRING up_name;   // the function of the user-defined projection
  double p0lon, p0lat;  // degrees
  double u0, v0;        // centre longitude and latitude, radians
  double sino, coso;
  double rotation, sinr, cosr;
  double a;        // radius or semi-major axis
  double e2;       // squared eccentricity
  double uv[2];    // the last forward result of indices 1..18
  double pole[7];  // oblique frame: lon, lat, sin lat, cos lat; [4..6] the split point
  double uv_box[4];
  double ll_box[4];
  double segment_length;
  double p[16];
  double pipeline[12][8];  // stage rows: [0] the kind, [1..7] its parameters
};

namespace jix {

// Stage kinds of the clip pipeline (element 0 of a row, held as a double);
// the first row of kind 0 ends it.
constexpr int PIPELINE_END = 0;
constexpr int PIPELINE_SPLIT = 1;
constexpr int PIPELINE_PLANE = 2;
constexpr int PIPELINE_TRANS = 3;
constexpr int PIPELINE_UVBOX = 4;
constexpr int kMapStageRows = 12;

// The record behind !MAP: zeroed at start, lives as long as the library.
JIX_MAP &map_sysv_record();
// The record a MAP_STRUCTURE value holds: a structure named "!MAP" (-231
// for another value, -225 for another structure).
JIX_MAP *map_given_record(JIX_VPTR v);
// True when the structure definition is !MAP's or has its layout (an
// anonymous copy such as CREATE_STRUCT(!MAP) makes): its data is a map
// record.
bool map_layout(const JIX_STRUCT_DEF *sdef);

// ---- Pipeline editing -------------------------------------------------------------

// A fresh (zeroed) stage row before the end row, the row after it made the
// end; raises "Too many mapping clip stages." when 11 stages are present.
double *map_stage_add(JIX_MAP &map);
// Removes every stage of kind; the later stages move up.
void map_stage_remove(int kind, JIX_MAP &map);
// The first stage of kind; when there is none, appends one of that kind and
// returns null.
double *map_stage_ensure(int kind, JIX_MAP &map);
// Orders a non-empty pipeline by kind, adding a projection stage it lacks.
void map_stage_sort(JIX_MAP &map);
// Prints one line per stage.
void map_stage_show(const JIX_MAP &map);

// MAP_CLIP_SET.
void pro_map_clip_set(int argc, JIX_VPTR argv[], char *argk);
// MAP_PROJ_FORWARD and MAP_PROJ_INVERSE (geometry/maps_project.cpp).
JIX_VPTR fn_map_proj_forward(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR fn_map_proj_inverse(int argc, JIX_VPTR argv[], char *argk);

// ---- Geometry shared by the pipeline and the kernels ----------------------------

// a brought into -b..b (b = pi for radians, 180 for degrees).
double angle_wrap(double a, double b);
// The unit vector of longitude and latitude in degrees, exact on the
// meridians 90 and 180.
void map_ll_to_xyz(double lon, double lat, double xyz[3]);

// ---- Single points ------------------------------------------------------------------

// Longitude and latitude (degrees) to map coordinates with the record's
// projection; type 1: doubles, else floats. Returns 1, or 0 with NaN outputs
// when the point cannot be projected. Writes UV (indices 1..18), P[4]
// (index 15) and UP_NAME (index 21) of the record given.
int JIX_MapProjForwardPoint(const void *in, void *out, int type, JIX_MAP *map);
// Map coordinates back to longitude and latitude in degrees; as above.
int JIX_MapProjInversePoint(const void *in, void *out, int type, JIX_MAP *map);

}  // namespace jix
