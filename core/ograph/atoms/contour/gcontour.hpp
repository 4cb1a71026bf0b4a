// JIXgrContour: the object, its keyword records, its values and vertex
// geometry, its methods and the ISOCONTOUR routine. The computation of the
// levels is in contour_*.cpp (export/jix_gcontour.h).
#pragma once

#include "export/jix_gcontour.h"
#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

// The keyword record of INIT and SETPROPERTY. ISOCONTOUR fills the same
// record (it begins its own with it) and hands it to the init helper.
struct GrContourSetKw {
  GrGraphicSetKw g;
  JIX_VPTR am_pm;
  int am_pm_given;
  double anisotropy[3];
  JIX_MEMINT anisotropy_n;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR c_color;
  int c_color_given;
  JIX_VPTR c_fill_pattern;
  int c_fill_pattern_given;
  JIX_VPTR c_label_interval;
  int c_label_interval_given;
  JIX_VPTR c_label_nogaps;
  int c_label_nogaps_given;
  JIX_VPTR c_label_objects;
  int c_label_objects_given;
  JIX_VPTR c_label_show;
  int c_label_show_given;
  JIX_VPTR c_linestyle;
  int c_linestyle_given;
  JIX_VPTR c_thick;
  int c_thick_given;
  JIX_VPTR c_use_label_color;
  int c_use_label_color_given;
  JIX_VPTR c_use_label_orientation;
  int c_use_label_orientation_given;
  JIX_VPTR c_value;
  int c_value_given;
  JIX_VPTR data_values;
  int data_values_given;
  JIX_VPTR days_of_week;
  int days_of_week_given;
  JIX_LONG depth_offset;
  int depth_offset_given;
  JIX_LONG double_data;
  int double_data_given;
  JIX_LONG double_geom;
  int double_geom_given;
  JIX_LONG downhill;
  int downhill_given;
  JIX_LONG fill;
  int fill_given;
  JIX_VPTR geomx;
  int geomx_given;
  JIX_VPTR geomy;
  int geomy_given;
  JIX_VPTR geomz;
  int geomz_given;
  JIX_VPTR label_font;
  int label_font_given;
  JIX_STRING label_format;
  int label_format_given;
  JIX_VPTR label_frmtdata;
  int label_frmtdata_given;
  double label_threshold;
  int label_threshold_given;
  JIX_STRING label_units;
  int label_units_given;
  JIX_VPTR map_structure;
  int map_structure_given;
  double max_value;
  int max_value_given;
  double min_value;
  int min_value_given;
  JIX_VPTR months;
  int months_given;
  JIX_LONG n_levels;
  int n_levels_given;
  JIX_LONG planar;
  int planar_given;
  JIX_VPTR polygons;
  int polygons_given;
  JIX_LONG shade_range[2];
  JIX_MEMINT shade_range_n;
  JIX_LONG shading;
  int shading_given;
  double tickinterval;
  int tickinterval_given;
  double ticklen;
  int ticklen_given;
  UCHAR use_text_alignments;
  int use_text_alignments_given;
};

// The GETPROPERTY record (output variables).
struct GrContourGetKw {
  GrGraphicGetKw g;
  JIX_VPTR am_pm, anisotropy, antialias, c_color, c_fill_pattern, c_label_interval, c_label_nogaps, c_label_objects,
      c_label_show, c_linestyle, c_thick, c_use_label_color, c_use_label_orientation, c_value, data_values,
      days_of_week, depth_offset, double_data, double_geom, downhill, fill, geom, label_font, label_format,
      label_frmtdata, label_threshold, label_units, map_structure, max_value, min_value, months, n_levels, planar,
      polygons, shade_range, shading, tickinterval, ticklen, use_text_alignments;
};

// The pending-error flag and error state of one set-property call (or of
// the data operations run outside one).
struct ContourErrors {
  JIX_ERRSTATE *es;
  int *pending;
  // Records code with up to two texts (MSG_SUPPRESS), printing a pending
  // error first.
  void record(int code, const char *a = nullptr, const char *b = nullptr);
  // Takes over an error that a routine recorded into local.
  void adopt(const JIX_ERRSTATE &local);
};

// Keyword tables (terminated).
const JIX_KW_ITEM *gr_contour_set_table();
const JIX_KW_ITEM *gr_contour_get_table();

bool gr_is_contour(JIX_HEAPVAR *obj);
// The contour part of a contour object (raises when it has none).
JIX_GR_CONTOUR_DATA *gr_contour_part(JIX_HEAPVAR *obj);
// Validates argv[0] and runs the restore step when it is marked.

// Methods (argv[0] is the contour).
void gr_contour_getproperty(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_contour_getdataxyzrange(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR gr_contour_getvertexdata(int argc, JIX_VPTR argv[], char *argk);
void gr_contour_drawself(int argc, JIX_VPTR argv[], char *argk);
// ISOCONTOUR, Values, Outverts, Outconn.
void rtn_isocontour(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix

extern "C" {

// ---- Values and geometry ----
int JIX_igContourDataFormat(JIX_GR_CONTOUR_DATA *c, JIX_VPTR values, JIX_LONG *format, JIX_MEMINT *d0,
                            JIX_MEMINT *d1, int *pending, JIX_ERRSTATE *errstate);
int JIX_igContourGeomFormat(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_LONG *format, JIX_MEMINT *g0, JIX_MEMINT *g1,
                            int *triples, int *pending, JIX_ERRSTATE *errstate);
int JIX_igContourCoordCount(JIX_VPTR value, JIX_MEMINT *count);
int JIX_igContourCheckGeometry(JIX_GR_CONTOUR_DATA *c, JIX_VPTR data_values, JIX_VPTR geomx, JIX_VPTR geomy,
                               JIX_VPTR geomz, int planar, int *pending, JIX_ERRSTATE *errstate);
int JIX_igContourSetData(JIX_GR_CONTOUR_DATA *c, JIX_VPTR values, JIX_HEAPVAR *self, int *pending,
                         JIX_ERRSTATE *errstate);
int JIX_igContourSetGeomZ(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_HEAPVAR *self, int *pending,
                          JIX_ERRSTATE *errstate);
void *JIX_igContourNewGeomArray(JIX_GR_CONTOUR_DATA *c, int format, JIX_MEMINT nc, JIX_MEMINT nr, JIX_VPTR *result,
                                JIX_ERRSTATE *errstate);
int JIX_igContourSetGeomX(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_HEAPVAR *self, int *pending,
                          JIX_ERRSTATE *errstate);
int JIX_igContourSetGeomY(JIX_GR_CONTOUR_DATA *c, JIX_VPTR value, JIX_HEAPVAR *self, int *pending,
                          JIX_ERRSTATE *errstate);
// DOUBLE_DATA's and DOUBLE_GEOM's conversion of the stored array to the
// precision given (the flag changes only with the array). 1 or 0.
int JIX_igContourConvertData(JIX_GR_CONTOUR_DATA *c, JIX_LONG precision, JIX_HEAPVAR *self, int *pending,
                             JIX_ERRSTATE *errstate);
int JIX_igContourConvertGeom(JIX_GR_CONTOUR_DATA *c, JIX_LONG precision, int *pending, JIX_ERRSTATE *errstate);

// ---- The object ----
void JIX_igContourRegisterReset(void);
int JIX_igContourInit(JIX_HEAPVAR *self, int argc, JIX_VPTR *argv, jix::GrContourSetKw *kw, int action,
                      JIX_ERRSTATE *errstate);
int JIX_igContourInitInstance(JIX_HEAPVAR *self, JIX_GR_CONTOUR_DATA *c, int argc, JIX_VPTR *argv,
                              jix::GrContourSetKw *kw, int action, JIX_ERRSTATE *errstate);
void JIX_igContourRegisterProperties(JIX_HEAPVAR *self);
void JIX_igContourSetProperty(JIX_HEAPVAR *self, jix::GrContourSetKw *kw, int init, int *error_flag, int action,
                              JIX_ERRSTATE *errstate);
void JIX_igContourApplyProperties(JIX_HEAPVAR *self, JIX_GR_CONTOUR_DATA *c, jix::GrContourSetKw *kw, int init,
                                  int *error_flag, int action, JIX_ERRSTATE *errstate);
void JIX_igContourSetTagDims(JIX_HEAPVAR *self, void *dims, const void *tags, JIX_STRUCT_TAG_DEF *tag_list);
void JIX_igContourGetProperty(JIX_HEAPVAR *self, jix::GrContourGetKw *kw, JIX_VPTR all, const void *tags, int action,
                              JIX_ERRSTATE *errstate);
int JIX_igContourCleanup(JIX_HEAPVAR *self, int action, JIX_ERRSTATE *errstate);
int JIX_igContourReleaseInstance(JIX_HEAPVAR *self, JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate);

// ---- Drawing ----
// The cache record of a contour in one destination.
typedef struct {
  JIX_LONG count;
  void *level_destroy;
  void *tick_destroy;
  void **levels;
  void **ticks;
} JIX_GR_CONTOUR_CACHE;
int JIX_igContourCacheDestroy(JIX_DS_CONTEXT *ctx, void *record, int action, JIX_ERRSTATE *errstate);

}  // extern "C"

namespace jix {

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using ContourMethods = AtomMethods<GrContourSetKw, gr_contour_set_table, JIX_igContourInit, JIX_igContourSetProperty,
                                   JIX_igContourRestore, JIX_igContourCleanup, AtomInitArgs::AfterSelf>;

}  // namespace jix
