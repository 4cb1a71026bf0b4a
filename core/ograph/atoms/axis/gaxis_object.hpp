// The JIXgrAxis object: its keyword records, methods, and the operations
// its methods share (init, the set-property core with its recompute pass,
// cleanup, the upgrade of restored axes, the X/Y/Z extent), the geometry
// build that draws it and measures its labels, and its property queries.
#pragma once

#include "jix_export.h"
#include "ograph/atoms/gatom_methods.hpp"
#include "ograph/atoms/axis/axis_data.hpp"
#include "ograph/scene/graphic.hpp"

namespace jix {

// INIT and SETPROPERTY keywords, after the graphic's. Value forms hold the
// caller's variable.
struct AxisSetKw {
  GrGraphicSetKw g;
  JIX_VPTR am_pm;
  int am_pm_given;
  JIX_LONG antialias;
  int antialias_given;
  JIX_VPTR days_of_week;
  int days_of_week_given;
  JIX_LONG direction;
  int direction_given;
  JIX_LONG exact;
  int exact_given;
  JIX_LONG extend;
  int extend_given;
  JIX_VPTR gridstyle;
  int gridstyle_given;
  JIX_VPTR location;
  int location_given;
  JIX_LONG log;
  int log_given;
  JIX_LONG major;
  int major_given;
  JIX_LONG minor;
  int minor_given;
  JIX_VPTR months;
  int months_given;
  JIX_LONG notext;
  int notext_given;
  double range[2];
  JIX_MEMINT range_n;
  JIX_VPTR subgridstyle;
  int subgridstyle_given;
  float subticklen;
  int subticklen_given;
  JIX_VPTR textalignments;
  int textalignments_given;
  float textbaseline[3];
  JIX_MEMINT textbaseline_n;
  JIX_LONG textpos;
  int textpos_given;
  float textupdir[3];
  JIX_MEMINT textupdir_n;
  float thick;
  int thick_given;
  JIX_LONG tickdir;
  int tickdir_given;
  JIX_VPTR tickformat;
  int tickformat_given;
  JIX_VPTR tickfrmtdata;
  int tickfrmtdata_given;
  double tickinterval;
  int tickinterval_given;
  JIX_LONG ticklayout;
  int ticklayout_given;
  double ticklen;
  int ticklen_given;
  JIX_VPTR ticktext;
  int ticktext_given;
  JIX_VPTR tickunits;
  int tickunits_given;
  JIX_VPTR tickvalues;
  int tickvalues_given;
  JIX_VPTR title;
  int title_given;
  JIX_LONG use_text_color;
  int use_text_color_given;
};

// GETPROPERTY outputs, after the graphic's.
struct AxisGetKw {
  GrGraphicGetKw g;
  JIX_VPTR am_pm, antialias, crange, days_of_week, direction, exact, extend, gridstyle, location, log, major, minor,
      months, notext, range, subgridstyle, subticklen, textalignments, textbaseline, textpos, textupdir, thick,
      tickdir, tickformat, tickfrmtdata, tickinterval, ticklayout, ticklen, ticktext, tickunits, tickvalues, title,
      use_text_color;
};

// Positions of the ALL structure's tags (0 to 49, in their order).
struct AxisAllTags {
  GrGraphicAllTags g;
  int am_pm, antialias, crange, days_of_week, direction, exact, extend, gridstyle, location, log, major, minor,
      months, notext, range, subgridstyle, subticklen, textalignments, textbaseline, textpos, textupdir, thick,
      tickdir, tickformat, tickinterval, ticklayout, ticklen, ticktext, tickunits, tickvalues, title, use_text_color;
};

// Dimension lists for the variable-shaped axis tags of ALL.
struct AxisTagDims {
  GrGraphicTagDims g;
  JIX_MEMINT two[2], three[2], am_pm[2], days[2], months[2], grid[2], subgrid[2], tickformat[2], ticktext[2],
      tickunits[2], tickvalues[2];
};

const JIX_KW_ITEM *axis_set_table();
const JIX_KW_ITEM *axis_get_table();

// Methods (argv[0] is the axis).
void gr_axis_getproperty(int argc, JIX_VPTR argv[], char *argk);
void gr_axis_drawself(int argc, JIX_VPTR argv[], char *argk);

// The kinds of the axis's cache entries.
inline constexpr JIX_LONG kAxisKindLines = 0;
inline constexpr JIX_LONG kAxisKindMajor = -1;
inline constexpr JIX_LONG kAxisKindMinor = -2;

}  // namespace jix

extern "C" {

int JIX_igAxisInit(JIX_HEAPVAR *axis, int argc, JIX_VPTR *argv, jix::AxisSetKw *kw, int action,
                   JIX_ERRSTATE *errstate);
void JIX_igAxisRegisterProperties(JIX_HEAPVAR *axis);
void JIX_igAxisSetProperty(JIX_HEAPVAR *axis, jix::AxisSetKw *kw, int initializing, int *error_flag, int action,
                           JIX_ERRSTATE *errstate);
int JIX_igAxisCleanup(JIX_HEAPVAR *axis, int action, JIX_ERRSTATE *errstate);
int JIX_igAxisRestore(JIX_HEAPVAR *axis, int in_cleanup, int action, JIX_ERRSTATE *errstate);
void JIX_igAxisUpdateLevels(JIX_HEAPVAR *axis, JIX_GR_AXIS_DATA *data, int ticks, int text, int title);
int JIX_igAxisCheckJulian(const UCHAR *codes, JIX_MEMINT n_codes, const double *values, JIX_MEMINT count);
void JIX_igAxisSetXYZRange(JIX_HEAPVAR *axis);

// The device line records of the axis in the destination: the first kind-0
// entry (its chain follows through owner_link), the kind -1 entry in
// *major_out and the kind -2 in *minor_out; null when there is nothing or
// on failure.
JIX_GR_CACHE_ENTRY *JIX_igAxisBuild(JIX_HEAPVAR *axis, JIX_HEAPVAR *dest, JIX_HEAPVAR *view,
                                    JIX_GR_CACHE_ENTRY **major_out, JIX_GR_CACHE_ENTRY **minor_out, int action,
                                    JIX_ERRSTATE *errstate);
// Measures the label text of a level for the destination (see the build).
JIX_GR_CACHE_ENTRY *JIX_igAxisMeasureTickText(JIX_HEAPVAR *axis, const JIX_HVID *text_ids, int per_tick,
                                              JIX_MEMINT count, JIX_HEAPVAR *dest, JIX_HEAPVAR *view,
                                              double *char_dims, double *max_extent, double *max_font_size,
                                              int action, JIX_ERRSTATE *errstate);

void JIX_igAxisSetTagDims(JIX_HEAPVAR *axis, jix::AxisTagDims *dims, const jix::AxisAllTags *tags,
                          JIX_STRUCT_TAG_DEF *tag_list);
void JIX_igAxisGetProperty(JIX_HEAPVAR *axis, jix::AxisGetKw *kw, JIX_VPTR all, const jix::AxisAllTags *tags,
                           int action, JIX_ERRSTATE *errstate);

}  // extern "C"

namespace jix {

// INIT, SETPROPERTY and CLEANUP of the class, and the object of its other methods.
using AxisMethods = AtomMethods<AxisSetKw, axis_set_table, JIX_igAxisInit, JIX_igAxisSetProperty, JIX_igAxisRestore,
                                JIX_igAxisCleanup>;

}  // namespace jix
