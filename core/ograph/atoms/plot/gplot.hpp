// JIXgrPlot: one X/Y series drawn as a line, a stairstep or a histogram,
// averaged over NSUM points, limited to [MIN_VALUE, MAX_VALUE], in polar
// form, clipped to given X and Y ranges and marked with symbols.
//
// The data array is FLOAT or DOUBLE [3, n] (x, y, z per point) held by the
// graphic's data object. What is drawn is derived from it into the line
// array (JIX_GR_PLOT_LINE_ARRAY), kept in the instance's LINEDATA.
#pragma once

#include <cstdint>

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

// PLOTFLAGS bits.
inline constexpr JIX_LONG kPlotPolar = 0x1;
inline constexpr JIX_LONG kPlotUseZ = 0x2;
inline constexpr JIX_LONG kPlotStairstep = 0x4;
inline constexpr JIX_LONG kPlotXRange = 0x8;   // XRANGE given: clipped to it, not recomputed
inline constexpr JIX_LONG kPlotYRange = 0x10;  // YRANGE given
inline constexpr JIX_LONG kPlotMaxValue = 0x20;
inline constexpr JIX_LONG kPlotMinValue = 0x40;
inline constexpr JIX_LONG kPlotExtStairstep = 0x80;
inline constexpr JIX_LONG kPlotHistogram = 0x100;
inline constexpr JIX_LONG kPlotStepModes = kPlotStairstep | kPlotExtStairstep | kPlotHistogram;

inline constexpr JIX_INT kPlotVersion = 851;

// The JIXGRPLOT part of an instance (from JIXGRPLOT_TOP on).
struct GrPlotView {
  JIX_LONG64 top;
  JIX_INT version;
  JIX_HVID data;  // pointer heap variable of the data object; 0 none
  JIX_LONG plotflags;
  JIX_LONG antialias;
  JIX_LONG linestyle;
  JIX_LONG precision;  // 0 FLOAT, 1 DOUBLE
  double maxval;
  double minval;
  JIX_LONG nsum;
  JIX_HVID symbol;   // older layouts only: one symbol object
  JIX_HVID psymbol;  // pointer: OBJREF vector of symbols
  float thick;
  JIX_HVID vertcolors;
  double zvalue;
  JIX_LONG64 linedata;  // JIX_GR_PLOT_LINE_ARRAY *
  JIX_LONG64 bottom;
};

// The setting record (INIT and SETPROPERTY).
struct GrPlotSetKw {
  GrGraphicSetKw g;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR datax;
  int datax_given;
  JIX_VPTR datay;
  int datay_given;
  JIX_LONG double_;
  int double__given;
  JIX_LONG histogram;
  int histogram_given;
  JIX_VPTR linestyle;
  int linestyle_given;
  double max_value;
  int max_value_given;
  double min_value;
  int min_value_given;
  JIX_LONG nsum;
  int nsum_given;
  JIX_LONG polar;
  int polar_given;
  JIX_LONG reset_data;
  int reset_data_given;
  JIX_VPTR share_data;
  int share_data_given;
  JIX_VPTR symbol;
  int symbol_given;
  float thick;
  int thick_given;
  JIX_LONG use_zvalue;
  int use_zvalue_given;
  JIX_VPTR vert_colors;
  int vert_colors_given;
  JIX_VPTR xrange;
  int xrange_given;
  JIX_VPTR yrange;
  int yrange_given;
  double zvalue;
  int zvalue_given;
};

// The GETPROPERTY record: output variables.
struct GrPlotGetKw {
  GrGraphicGetKw g;
  JIX_VPTR antialias, data, double_, histogram, linestyle, max_value, min_value, nsum, polar, symbol, thick,
      use_zvalue, vert_colors, zvalue;
};

// Indices of the ALL structure's tags the plot fills itself.
struct GrPlotAllTags {
  GrGraphicAllTags g;
  int antialias, double_, histogram, linestyle, max_value, min_value, nsum, polar, symbol, thick, use_zvalue,
      vert_colors, zvalue;
};

// Shapes of the plot's variable-size ALL fields.
struct GrPlotTagDims {
  JIX_MEMINT linestyle[2];
  JIX_MEMINT symbol[2];
  JIX_MEMINT vert_colors[3];
};

// The plot part of an object whose class is or inherits JIXgrPlot.
GrPlotView *gr_plot_part(JIX_HEAPVAR *obj);
bool gr_is_plot(JIX_HEAPVAR *obj);

const JIX_KW_ITEM *gr_plot_set_table();
const JIX_KW_ITEM *gr_plot_get_table();

// Methods (argv[0] is the plot).
void gr_plot_getproperty(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_plot_getdataxyzrange(int argc, JIX_VPTR argv[], char *argk);
void gr_plot_drawself(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// The line array: one block ("Plot line array"), a header followed by the
// averaged vertices, the valid flags, the generated vertices and the
// connectivity list, each padded to a multiple of 8 bytes.
typedef struct {
  void *averaged;  // 3 coordinates per group, in the precision below
  int32_t *valid;  // per group: 1 valid, 0 invalid
  int32_t group_capacity;
  int32_t n_groups;
  void *vertices;  // generated vertices, 3 coordinates each
  int32_t vertex_capacity;
  int32_t n_vertices;
  JIX_LONG *conn;  // groups {count, index ...} ended by -1
  int32_t conn_capacity;
  int32_t conn_length;
  int32_t vertex_bytes;  // room of the generated-vertex array
  double extent[6];      // x, y, z minimum and maximum of the valid averaged vertices
  int32_t precision;     // the precision the arrays were built in: 0 FLOAT, 1 DOUBLE
} JIX_GR_PLOT_LINE_ARRAY;

// What the clip steps read of the plot: PLOTFLAGS, whose bits 0x8 and 0x10
// tell whether the X and Y ranges are given.
typedef struct {
  JIX_LONG plotflags;
} JIX_GR_PLOT_CLIP;

void JIX_igPlotRegisterReset(void);
int JIX_igPlotInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, jix::GrPlotSetKw *kw, int action,
                   JIX_ERRSTATE *errstate);
// The [3, n] data array of argv[0] (Y) or argv[0], argv[1] (X, Y) in the
// precision, every z the given z; null after recording the error in
// *errstate (and *error_flag set).
JIX_VPTR JIX_igPlotDataFromArgs(int argc, JIX_VPTR *argv, double z, int precision, double min[3], double max[3],
                                int *count, int *error_flag, JIX_ERRSTATE *errstate);
void JIX_igPlotSetProperty(JIX_HEAPVAR *obj, jix::GrPlotSetKw *kw, int init, int *error_flag, int action,
                           JIX_ERRSTATE *errstate);
// DATAY and DATAX steps: nonzero when the data changed. DATAY makes the new
// array in precision; the caller sets PRECISION once it is stored.
int JIX_igPlotSetDataY(JIX_HEAPVAR *obj, JIX_VPTR value, int precision, int *error_flag, JIX_ERRSTATE *errstate);
int JIX_igPlotSetDataX(JIX_HEAPVAR *obj, JIX_VPTR value, int *error_flag, JIX_ERRSTATE *errstate);
void JIX_igPlotGetProperty(JIX_HEAPVAR *obj, jix::GrPlotGetKw *kw, JIX_VPTR all, const jix::GrPlotAllTags *tags,
                           int action, JIX_ERRSTATE *errstate);
void JIX_igPlotSetTagDims(JIX_HEAPVAR *obj, jix::GrPlotTagDims *dims, const jix::GrPlotAllTags *tags,
                          JIX_STRUCT_TAG_DEF *tag_list);
int JIX_igPlotCleanup(JIX_HEAPVAR *obj, int action, JIX_ERRSTATE *errstate);
int JIX_igPlotRestore(JIX_HEAPVAR *obj, int in_cleanup, int action, JIX_ERRSTATE *errstate);
void JIX_igPlotSessionReset(JIX_HEAPVAR *obj);
void JIX_igPlotRegisterProperties(JIX_HEAPVAR *obj);

// Rebuilds LINEDATA and X/Y/ZRANGE from the data and the settings.
void JIX_igPlotBuildLineArray(JIX_HEAPVAR *obj);

// The builders on one line array (the plot's own build calls them; they
// are exported for the tests of their vertex lists). range_min and
// range_max are (x, y) bounds, used when the flags say the range is given.
void JIX_igPlotClipSegmentFloat(const JIX_GR_PLOT_CLIP *plot, const float *prev, const float *cur,
                                const float *range_min, const float *range_max, float *out, int *n_out,
                                int *new_polyline);
void JIX_igPlotClipSegmentDouble(const JIX_GR_PLOT_CLIP *plot, const double *prev, const double *cur,
                                 const double *range_min, const double *range_max, double *out, int *n_out,
                                 int *new_polyline);
void JIX_igPlotClipEdgeFloat(const float *start, const float *end, int axis, int keep_start, float lower,
                             float upper, float *out, int *n_out, int *new_polyline);
void JIX_igPlotClipEdgeDouble(const double *start, const double *end, int axis, int keep_start, double lower,
                              double upper, double *out, int *n_out, int *new_polyline);
void JIX_igPlotAppendVerticesFloat(const float *vertices, int count, int new_polyline, JIX_GR_PLOT_LINE_ARRAY *line,
                                   int32_t *cursor, int32_t *group);
void JIX_igPlotAppendVerticesDouble(const double *vertices, int count, int new_polyline,
                                    JIX_GR_PLOT_LINE_ARRAY *line, int32_t *cursor, int32_t *group);
// The step outline of the valid runs of the averaged vertices; acc holds
// the range accumulators (x min, x max, y min, y max), updated for the
// coordinates whose range is not given.
void JIX_igPlotHistogramFloat(JIX_GR_PLOT_LINE_ARRAY *line, const JIX_GR_PLOT_CLIP *plot, int32_t n, int32_t *group,
                              const float *range_min, const float *range_max, double acc[4]);
void JIX_igPlotHistogramDouble(JIX_GR_PLOT_LINE_ARRAY *line, const JIX_GR_PLOT_CLIP *plot, int32_t n, int32_t *group,
                               const double *range_min, const double *range_max, double acc[4]);

// The line array for n_points points of data (FLOAT or DOUBLE [3, n] by
// precision) under the settings: reuses *line when large enough, else
// frees it and allocates; null after reporting "Plot line array".
JIX_GR_PLOT_LINE_ARRAY *JIX_igPlotLineArrayBuild(JIX_GR_PLOT_LINE_ARRAY *line, const void *data, int32_t n_points,
                                                 int precision, JIX_LONG plotflags, JIX_LONG nsum, double minval,
                                                 double maxval, double z, const double xrange[2],
                                                 const double yrange[2], double out_range[4]);

}  // extern "C"

namespace jix {

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using PlotMethods = AtomMethods<GrPlotSetKw, gr_plot_set_table, JIX_igPlotInit, JIX_igPlotSetProperty,
                                JIX_igPlotRestore, JIX_igPlotCleanup>;

}  // namespace jix
