// Axes of the plotting routines: the scaling of one axis (its final range,
// tick values, tick count, minor count and normal-coordinate scaling), the
// nice tick interval of a numeric range, the label levels of a date axis,
// equal scales for x and y, and the tick labels, which the object-graphics
// axis shares.
#pragma once

#include "jix_export.h"

// The labels of one axis of direct graphics (and of the contour levels).
typedef struct {
  JIX_STRING *formats; /* [10]: the format of each label level */
  JIX_STRING *names;   /* [60]: a non-empty entry is a label given by the user */
  JIX_STRING *slots;   /* [60]: the owned texts the labels are stored in */
  int axis;            /* 0 x, 1 y, 2 z: passed to a tick function */
  int log;             /* logarithmic axis: no zero snapping */
} JIX_AXIS_LABEL_DG;

// The labels of an object-graphics axis.
typedef struct {
  JIX_STRING *format;
  int data; /* heap identifier of the DATA given to a tick function, 0 none */
  int axis;
  JIX_VPTR texts;                   /* one text-object reference or an array of them; null none */
  JIX_STRING *months, *days, *ampm; /* calendar names (12, 7, 2) or null */
  int log;
} JIX_AXIS_LABEL_OG;

// Mode 0 reads dg, mode 1 og.
typedef union {
  JIX_AXIS_LABEL_DG dg;
  JIX_AXIS_LABEL_OG og;
} JIX_AXIS_LABEL_CTX;

// What the labels need of the object-graphics text objects, filled in by
// the text code: string `index` of a text object (its heap record) becomes
// the text; the font object of a text object's instance data; whether the
// text object has embedded formatting enabled; and the font's HERSHEY value
// (1 or more a vector font, below 1 TrueType).
typedef struct {
  void (*set_string)(JIX_HEAPVAR *text, JIX_STRING *value, int index); /* JIX_igTextSetString */
  JIX_HEAPVAR *(*get_font)(JIX_VPTR instance);                         /* JIX_igTextGetFont */
  int (*formatting_enabled)(JIX_VPTR instance);
  double (*font_hershey)(JIX_HEAPVAR *font);
} JIX_AXIS_TEXT_SERVICES;

extern "C" {

// Installs the text services (null removes them). Mode 1 labels written
// into text objects without them raise an internal error.
void JIX_AxisSetTextServices(const JIX_AXIS_TEXT_SERVICES *services);

// The labels of n tick values for label level `level` of an axis with the
// unit: from the level's format (a FORMAT code, or the name of a function
// called once per value), or the unit's calendar format on a date axis;
// else JIX_AxisFormatNumber. Mode 0 stores them in slots and names, mode 1
// in the text objects. Returns n for labels from a format or function, 0
// otherwise.
JIX_LONG64 JIX_AxisFormatTickLabel(JIX_LONG64 n, double *values, short mode, short level, int has_units, UCHAR unit,
                                   JIX_AXIS_LABEL_CTX *ctx);

// The default numeric labels of n values (fixed or exponent notation, with
// as many decimals as neighbouring labels need). Values negligible beside
// their spacing are set to 0 in values first (not on a log axis). ctx may
// be null; with out, *out becomes a temporary string vector of the labels.
void JIX_AxisFormatNumber(JIX_LONG64 n, double *values, short mode, JIX_AXIS_LABEL_CTX *ctx, UCHAR unit,
                          JIX_VPTR *out);

// view refers to text (not owned) with its leading blanks skipped.
void JIX_AxisLabelView(const char *text, JIX_STRING *view);

// The label levels of an axis: the leading non-empty TICKUNITS strings
// (has_units 1), or 1 level (has_units 0). With copy_format, when the call's
// TICKFORMAT keyword for the axis gave a single string, the further levels
// take copies of it.
void JIX_AxisTickUnitLevels(JIX_AXIS *axis, int axis_index, int copy_format, short *levels, int *has_units);

// Scales one axis of the working state for one label level: from the data
// range in CRANGE to the final CRANGE, TICKV, TICKS, MINOR, the labels and
// (level 0) the scaling S and TICK_GET. multi_level keeps explicit TICKV
// from widening the range.
void JIX_AxisScale(JIX_AXIS *axis, int axis_index, int multi_level, short level, int has_units, UCHAR unit);

// The nice tick interval of e0..e1 for n intervals (count_given) or an
// automatic count: *first and *last the outer ticks in the range's
// direction, *interval (in: a requested interval or 0) negative for a
// reversed range, *minor the minor intervals. On a log axis the results are
// decades (log10 units).
void JIX_AxisNiceTicks(double e0, double e1, int n, double *first, double *last, double *interval, int *minor,
                       int count_given, int logarithmic);

// Draws one scaled axis of the working state at position 0-7 (0 bottom x,
// 1 left y, 2 top x, 3 right y, 4-7 the four vertical z edges): the axis
// line, major ticks (or grid lines), minor ticks and, when primary, the tick
// labels of label level `level` and (last_level) the title. offset, when
// not null, carries the across offset of this level in and that of the next
// level out; unit is the level's TICKUNITS code.
void JIX_AxisDraw(JIX_AXIS *axis, int position, int primary, short level, int last_level, float *offset, UCHAR unit);

// Gives one data unit the same physical length on the x and y axes of the
// working state by shrinking the axis with the larger scale.
void JIX_PlotIsotropic(void);

// The shared body of PLOT, PLOT_IO, PLOT_OI, PLOT_OO (new_plot 1, the log
// axes of the routine unless XLOG/XTYPE or YLOG/YTYPE say otherwise) and
// OPLOT (new_plot 0, into the scaling the last plot left): [X,] Y as
// DOUBLE, POLAR pairs (radius, angle) turned into x and y, a new plot laid
// out with its axes, then the data drawn unless NODATA.
void JIX_PlotCommon(int argc, JIX_VPTR *argv, char *argk, int x_log, int y_log, int new_plot);

// *min and *max of the finite y values within MIN_VALUE and MAX_VALUE of
// the working state whose x (x[i], or i without x) lies in x_range; with no
// such point the first finite y value, and with none -472.
void JIX_PlotYRangeInX(const double *y, const double *x, JIX_MEMINT n, const double x_range[2], double *min,
                       double *max);

// Polar (radius r, angle theta in radians) to x and y; the outputs may be
// the inputs. An angle outside MIN_VALUE and MAX_VALUE of the working state
// gives x 0 and keeps the angle as y.
void JIX_PlotPolarToXY(const double *r, const double *theta, double *x_out, double *y_out, JIX_MEMINT n);

// Draws n data points (x null: the indices) with the working state: NSUM
// groups averaged (geometric means on log axes), points that are not finite
// or outside MIN_VALUE and MAX_VALUE lifting the pen, as a polyline, PSYM
// symbols (joined for negative PSYM) or histogram steps (PSYM 10), at the
// plot's z.
void JIX_PlotDrawData(const double *x, const double *y, JIX_MEMINT n);

}  // extern "C"

namespace jix {

// The unit code of TICKUNITS entry `level` of an axis: 0 when the entry is
// empty, or when it does not parse (with report, reported: -124 with
// [XYZ]TICKUNITS).
UCHAR axis_tick_unit(const JIX_AXIS &axis, int axis_index, int level, bool report = true);

// The label levels 1 .. levels - 1 of a date axis already drawn at level 0
// at `position`: each rescaled exactly for its own TICKUNITS entry and
// drawn outward of the one before (offset carries the across offset), the
// title after the last.
void axis_draw_further_levels(JIX_AXIS *axis, int axis_index, int position, short levels, float *offset);

// AXIS [, X [, Y [, Z]]]: one more axis in the coordinate system of the
// current plot.
void pro_axis(int argc, JIX_VPTR argv[], char *argk);

// PLOT, PLOT_IO, PLOT_OI, PLOT_OO ([X,] Y): a new plot; OPLOT ([X,] Y):
// data into the current one.
void pro_plot(int argc, JIX_VPTR argv[], char *argk);
void pro_plot_io(int argc, JIX_VPTR argv[], char *argk);
void pro_plot_oi(int argc, JIX_VPTR argv[], char *argk);
void pro_plot_oo(int argc, JIX_VPTR argv[], char *argk);
void pro_oplot(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
