// The keyword table of the plotting routines and the working state its
// entries fill.
#include "dgraphics/contour/contour.hpp"
#include "dgraphics/plots/plot.hpp"

#include "dgraphics/plots/plots.hpp"
#include "dgraphics/surface/surface.hpp"

namespace jix {
namespace {

// Binds the keywords of the plot, surface, contour, axis and overplot routines to one shared block
// of state. The table entries and array descriptors hold addresses of fields of g, so keyword
// processing stores values straight into it and the routines read them back through plot_state().
// An entry without the clearing flag leaves its field untouched when the keyword is absent, so
// defaults must be in place before the keywords are read. There is a single block: a call's values
// last only until a later call overwrites them.
JIX_PLOT_STATE g{};

// Routine sets.
constexpr int kP = JIX_PLOT_KW_PLOT;
// One bit per routine, so an entry's mask can name several: SAVE has kS | kA and serves two
// routines, AX has kS alone. A routine whose bit is missing from the mask does not accept the
// keyword.
constexpr int kS = JIX_PLOT_KW_SURFACE;
constexpr int kC = JIX_PLOT_KW_CONTOUR;
constexpr int kA = JIX_PLOT_KW_AXIS;
constexpr int kO = JIX_PLOT_KW_OPLOT;
constexpr int kAll = kP | kS | kC | kA | kO;
// Leaves out OPLOT: the axis and annotation entries use this set, so XRANGE or SUBTITLE is not
// accepted when overplotting.
constexpr int kPSCA = kP | kS | kC | kA;
// Leaves out AXIS, for entries that concern drawn data, such as MAX_VALUE and CLIP.
constexpr int kPSCO = kP | kS | kC | kO;

// Clears the entry's variable before the keywords are read, so an absent NOCLIP reads as 0 and not
// as the last call's value. Where entries share a variable, one flagged entry clears it for the
// others: CELL_FILL does so for contour_flags and SAVE for surface_flags, while no entry of
// plot_flags carries the flag.
constexpr int kZero = JIX_KW_ZERO;
// Combined in the flags with a constant such as JIX_CONTOUR_FILL: the entry contributes that
// constant to its variable in place of the keyword's own number, which lets FILL, FOLLOW and
// DOWNHILL share contour_flags.
constexpr int kBits = JIX_KW_VALUE;
constexpr int kArray = JIX_KW_ARRAY;
// Entries of this kind and of kIn hand over the caller's variable itself, hence their type 0 and
// JIX_VPTR destinations. In this table they all carry kZero as well, so a null pointer means the
// keyword was absent.
constexpr int kOut = JIX_KW_OUT;
constexpr int kIn = JIX_KW_VIN;

constexpr int kLong = JIX_TYP_LONG;
constexpr int kFloat = JIX_TYP_FLOAT;
constexpr int kDouble = JIX_TYP_DOUBLE;
constexpr int kString = JIX_TYP_STRING;

// Equal lower and upper counts make the length exact: two texts here, seven days and twelve months
// below. With the length fixed no count is kept, hence the null pointer.
const JIX_KW_ARR_DESC kAmPm = {g.am_pm, 2, 2, nullptr};
const JIX_KW_ARR_DESC kDaysOfWeek = {g.days_of_week, 7, 7, nullptr};
const JIX_KW_ARR_DESC kMonths = {g.months, 12, 12, nullptr};
const JIX_KW_ARR_DESC kClip = {g.clip, 1, 6, &g.n_clip};
// Cleared at every call: a shorter POSITION never shows an earlier one's
// values (the layout refuses fewer than four).
const JIX_KW_ARR_DESC kPosition = {g.position, 1, 6, &g.n_position};

// Makes one descriptor per axis for the same field. The count pointer is null, so TICKFORMAT,
// whose element count is kept in n_tickformat, has to be spelled out by hand.
#define PER_AXIS(field, lo, hi) \
  { \
    {g.axis[0].field, lo, hi, nullptr}, {g.axis[1].field, lo, hi, nullptr}, { g.axis[2].field, lo, hi, nullptr } \
  }
const JIX_KW_ARR_DESC kMargin[3] = PER_AXIS(margin, 1, 2);
const JIX_KW_ARR_DESC kRange[3] = PER_AXIS(range, 2, 2);
const JIX_KW_ARR_DESC kTickFormat[3] = {{g.axis[0].tickformat, 1, 10, &g.n_tickformat[0]},
                                        {g.axis[1].tickformat, 1, 10, &g.n_tickformat[1]},
                                        {g.axis[2].tickformat, 1, 10, &g.n_tickformat[2]}};
// The upper count must not exceed the size of the field, because up to that many elements are
// written into it.
const JIX_KW_ARR_DESC kTickName[3] = PER_AXIS(tickname, 1, 60);
const JIX_KW_ARR_DESC kTickUnits[3] = PER_AXIS(tickunits, 1, 10);
const JIX_KW_ARR_DESC kTickV[3] = PER_AXIS(tickv, 1, 60);
#undef PER_AXIS

// The table keeps its values as void *, so a descriptor's constness is cast away to store it. The
// descriptors are const objects, so writing through the result would be undefined behaviour.
void *desc(const JIX_KW_ARR_DESC &d) { return const_cast<JIX_KW_ARR_DESC *>(&d); }

}  // namespace

// Returns the block itself, not a copy: what a caller writes here before keyword processing serves
// as the default, and a later plotting call changes what the reference shows.
JIX_PLOT_STATE &plot_state() { return g; }

// The z of 2-D drawing outside a plot (PLOTS, POLYFILL, CONVERT_COORD, TV):
// that of the last new plot.
float &gr_plot_zvalue() { return g.zvalue; }

}  // namespace jix

// Fixes the field order of an entry. The given pointer may be null; where it is set, it separates
// an absent keyword from one given as 0, as max_value_given does for MAX_VALUE=0.
#define KW(name, type, mask, flags, given, value) \
  { name, type, mask, flags, given, value }

// The per-axis family of axis i: [XYZ]CHARSIZE ... [XYZ]TICKV (with `extra`
// between MINOR and RANGE), then TICK_GET, TITLE and TYPE (type_mask).
#define AXIS_FAMILY(L, i, extra, type_mask) \
  KW(L "CHARSIZE", kFloat, kPSCA, 0, nullptr, &g.axis[i].charsize), \
      KW(L "GRIDSTYLE", kLong, kPSCA, 0, nullptr, &g.axis[i].gridstyle), \
      KW(L "LOG", kLong, kPSCA, kZero, &g.log_given[i], &g.axis[i].type), \
      KW(L "MARGIN", kFloat, kPSCA, kArray, nullptr, desc(kMargin[i])), \
      KW(L "MINOR", kLong, kPSCA, 0, nullptr, &g.axis[i].minor), \
      extra KW(L "RANGE", kDouble, kPSCA, kArray, nullptr, desc(kRange[i])), \
      KW(L "STYLE", kLong, kPSCA, 0, nullptr, &g.axis[i].style), \
      KW(L "THICK", kFloat, kPSCA, 0, nullptr, &g.axis[i].thick), \
      KW(L "TICKFORMAT", kString, kPSCA, kArray, nullptr, desc(kTickFormat[i])), \
      KW(L "TICKINTERVAL", kDouble, kPSCA, 0, nullptr, &g.axis[i].tickinterval), \
      KW(L "TICKLAYOUT", kLong, kPSCA, 0, nullptr, &g.axis[i].ticklayout), \
      KW(L "TICKLEN", kFloat, kPSCA, 0, nullptr, &g.axis[i].ticklen), \
      KW(L "TICKNAME", kString, kPSCA, kArray, nullptr, desc(kTickName[i])), \
      KW(L "TICKS", kLong, kPSCA, 0, nullptr, &g.axis[i].ticks), \
      KW(L "TICKUNITS", kString, kPSCA, kArray, nullptr, desc(kTickUnits[i])), \
      KW(L "TICKV", kDouble, kPSCA, kArray, nullptr, desc(kTickV[i])), \
      KW(L "TICK_GET", 0, kPSCA, kOut | kZero, nullptr, &g.axis[i].tick_get), \
      KW(L "TITLE", kString, kPSCA, 0, nullptr, &g.axis[i].title), \
      KW(L "TYPE", kLong, type_mask, 0, &g.log_given[i], &g.axis[i].type)

// Passed as the extra argument of the Y family, because the table is sorted and YNOZERO falls
// between YMINOR and YRANGE. The comma belongs to this macro: the X and Z families pass nothing,
// and a comma written in AXIS_FAMILY would leave them an empty entry.
#define YNOZERO KW("YNOZERO", kLong, kP | kA, 0, &g.ynozero_given, &g.ynozero),

using namespace jix;

extern "C" {

// Sorted by name. The variables of input and output entries are cleared at
// every call of a routine that accepts them, so none outlives its call.
const JIX_KW_ITEM JIX_PlotKeywords[] = {
    KW("", 0, 0, 0, nullptr, nullptr),
    KW("AM_PM", kString, kPSCA, kArray, &g.am_pm_given, desc(kAmPm)),
    KW("AX", kFloat, kS, 0, nullptr, &g.ax),
    KW("AZ", kFloat, kS, 0, nullptr, &g.az),
    KW("BACKGROUND", kLong, kP | kS | kC, 0, nullptr, &g.plot.background),
    KW("BOTTOM", kLong, kS, 0, &g.bottom_given, &g.bottom),
    KW("CELL_FILL", kLong, kC, kZero | kBits | JIX_CONTOUR_CELL_FILL, nullptr, &g.contour_flags),
    KW("CHANNEL", kLong, kAll, 0, nullptr, &g.plot.channel),
    KW("CHARSIZE", kFloat, kPSCA, 0, nullptr, &g.plot.charsize),
    KW("CHARTHICK", kFloat, kPSCA, 0, nullptr, &g.plot.charthick),
    KW("CLIP", kDouble, kPSCO, kArray, &g.clip_given, desc(kClip)),
    KW("CLOSED", kLong, kC, kBits | JIX_CONTOUR_CLOSED, &g.closed_given, &g.contour_flags),
    KW("COLOR", kLong, kAll, 0, nullptr, &g.plot.color),
    KW("CONNECTIVITY", 0, kC, kIn | kZero, nullptr, &g.connectivity),
    KW("C_ANNOTATION", 0, kC, kIn | kZero, nullptr, &g.c_annotation),
    KW("C_CHARSIZE", kFloat, kC, 0, nullptr, &g.c_charsize),
    KW("C_CHARTHICK", kFloat, kC, 0, nullptr, &g.c_charthick),
    KW("C_COLORS", 0, kC, kIn | kZero, nullptr, &g.c_colors),
    KW("C_LABELS", 0, kC, kIn | kZero, nullptr, &g.c_labels),
    KW("C_LINESTYLE", 0, kC, kIn | kZero, nullptr, &g.c_linestyle),
    KW("C_ORIENTATION", 0, kC, kIn | kZero, nullptr, &g.c_orientation),
    KW("C_SPACING", 0, kC, kIn | kZero, nullptr, &g.c_spacing),
    KW("C_THICK", 0, kC, kIn | kZero, nullptr, &g.c_thick),
    KW("DATA", kLong, kPSCA, kZero | kBits | JIX_COORD_DATA, nullptr, &g.coord_system),
    KW("DAYS_OF_WEEK", kString, kPSCA, kArray, &g.days_of_week_given, desc(kDaysOfWeek)),
    KW("DEVICE", kLong, kPSCA, kZero | kBits | JIX_COORD_DEVICE, nullptr, &g.coord_system),
    KW("DOWNHILL", kLong, kC, kBits | JIX_CONTOUR_DOWNHILL, nullptr, &g.contour_flags),
    KW("FILL", kLong, kC, kBits | JIX_CONTOUR_FILL, nullptr, &g.contour_flags),
    KW("FOLLOW", kLong, kC, kBits | JIX_CONTOUR_FOLLOW, nullptr, &g.contour_flags),
    KW("FONT", kLong, kPSCA, 0, nullptr, &g.plot.font),
    KW("HORIZONTAL", kLong, kS, kBits | JIX_SURFACE_HORIZONTAL, nullptr, &g.surface_flags),
    KW("IMAGE", 0, kS, kOut | kZero, nullptr, &g.image),
    KW("IRREGULAR", kLong, kC, kBits | JIX_CONTOUR_IRREGULAR, nullptr, &g.contour_flags),
    KW("ISOTROPIC", kLong, kP | kC, kBits | JIX_PLOT_ISOTROPIC, nullptr, &g.plot_flags),
    KW("LEGO", kLong, kS, kBits | JIX_SURFACE_LEGO, nullptr, &g.surface_flags),
    KW("LEVELS", 0, kC, kIn | kZero, nullptr, &g.levels),
    KW("LINESTYLE", kLong, kP | kS | kO, 0, nullptr, &g.plot.linestyle),
    KW("LOWER_ONLY", kLong, kS, kBits | JIX_SURFACE_LOWER_ONLY, nullptr, &g.surface_flags),
    KW("MAX_VALUE", kDouble, kPSCO, 0, &g.max_value_given, &g.max_value),
    KW("MIN_VALUE", kDouble, kPSCO, 0, &g.min_value_given, &g.min_value),
    KW("MONTHS", kString, kPSCA, kArray, &g.months_given, desc(kMonths)),
    KW("NLEVELS", kLong, kC, 0, nullptr, &g.nlevels),
    KW("NOCLIP", kLong, kPSCO, kZero, nullptr, &g.noclip),
    KW("NODATA", kLong, kPSCA, kBits | JIX_PLOT_NODATA, nullptr, &g.plot_flags),
    KW("NOERASE", kLong, kPSCA, kBits | JIX_PLOT_NOERASE, nullptr, &g.plot_flags),
    KW("NORMAL", kLong, kPSCA, kZero | kBits | JIX_COORD_NORMAL, nullptr, &g.coord_system),
    KW("NSUM", kLong, kP | kO, 0, nullptr, &g.plot.nsum),
    KW("OVERPLOT", kLong, kC, kBits | JIX_CONTOUR_OVERPLOT, nullptr, &g.contour_flags),
    KW("PATH_DATA_COORDS", kLong, kC, kBits | JIX_CONTOUR_PATH_DATA_COORDS, nullptr, &g.contour_flags),
    KW("PATH_DOUBLE", kLong, kC, 0, nullptr, &g.path_double),
    KW("PATH_FILENAME", kString, kC, 0, nullptr, &g.path_filename),
    KW("PATH_INFO", 0, kC, kOut | kZero, nullptr, &g.path_info),
    KW("PATH_XY", 0, kC, kOut | kZero, nullptr, &g.path_xy),
    KW("PIXELS", kLong, kS, 0, nullptr, &g.pixels),
    KW("POLAR", kLong, kP | kO, kBits | JIX_PLOT_POLAR, nullptr, &g.plot_flags),
    KW("POSITION", kFloat, kP | kS | kC, kArray | kZero, &g.position_given, desc(kPosition)),
    KW("PSYM", kLong, kP | kO, 0, nullptr, &g.plot.psym),
    KW("SAVE", kLong, kS | kA, kZero | kBits | JIX_SURFACE_SAVE, nullptr, &g.surface_flags),
    KW("SHADES", 0, kS, kIn | kZero, nullptr, &g.shades),
    KW("SKIRT", kDouble, kS, 0, &g.skirt_given, &g.skirt),
    KW("SPLINE", kLong, kC, kZero, nullptr, &g.spline),
    KW("SUBTITLE", kString, kPSCA, 0, nullptr, &g.plot.subtitle),
    KW("SYMSIZE", kFloat, kP | kO, kZero, nullptr, &g.plot.symsize),
    KW("T3D", kLong, kAll, 0, nullptr, &g.plot.t3d),
    KW("THICK", kFloat, kPSCO, 0, nullptr, &g.plot.thick),
    KW("TICKLEN", kFloat, kPSCA, 0, nullptr, &g.plot.ticklen),
    KW("TITLE", kString, kP | kS | kC, 0, nullptr, &g.plot.title),
    KW("TRIANGULATION", 0, kC, kIn | kZero, nullptr, &g.triangulation),
    KW("UPPER_ONLY", kLong, kS, kBits | JIX_SURFACE_UPPER_ONLY, nullptr, &g.surface_flags),
    KW("XAXIS", kLong, kA, 0, &g.axis_given[0], &g.axis_select),
    AXIS_FAMILY("X", 0, , kPSCA),
    KW("YAXIS", kLong, kA, 0, &g.axis_given[1], &g.axis_select),
    AXIS_FAMILY("Y", 1, YNOZERO, kPSCA),
    KW("ZAXIS", kLong, kS | kC | kA, kZero, &g.axis_given[2], &g.axis_select),
    AXIS_FAMILY("Z", 2, , kS | kA),
    KW("ZVALUE", kFloat, kAll, 0, &g.zvalue_given, &g.zvalue),
    KW(nullptr, 0, 0, 0, nullptr, nullptr),
};

}  // extern "C"

// The keywords between the sorted marker and the end, counted from the table.
extern "C" const int JIX_PlotKeywordCount =
    static_cast<int>(sizeof(JIX_PlotKeywords) / sizeof(JIX_PlotKeywords[0])) - 2;

#undef YNOZERO
#undef AXIS_FAMILY
#undef KW
