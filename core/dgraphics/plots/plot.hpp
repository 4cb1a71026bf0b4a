// The plotting routines' shared machinery: the working state every call of
// PLOT, OPLOT, AXIS, CONTOUR, SURFACE and SHADE_SURF works on (copies of !P,
// !X, !Y, !Z that its keywords change), the keyword table they all read, the
// set-up around keyword processing and drawing, and the page layout.
//
// Calling order of every routine of the family: JIX_PlotSetup phase 0;
// JIX_KWProcessByAddr with JIX_PlotKeywords and the routine's bit;
// JIX_PlotSetup phase 1; for a new plot JIX_PlotLayout, then the axes; the
// data; JIX_PlotSetup phase 2; JIX_KWFree when keyword processing asked for
// it.
#pragma once

#include "jix_export.h"

// Routine bits of JIX_PlotKeywords.
#define JIX_PLOT_KW_PLOT 0x01    /* PLOT and the PLOT_IO family */
#define JIX_PLOT_KW_SURFACE 0x02 /* SURFACE and SHADE_SURF */
#define JIX_PLOT_KW_CONTOUR 0x04
#define JIX_PLOT_KW_AXIS 0x08
#define JIX_PLOT_KW_OPLOT 0x10

// Bits of plot_flags.
#define JIX_PLOT_NOERASE 0x01
#define JIX_PLOT_POLAR 0x02
#define JIX_PLOT_NODATA 0x08
#define JIX_PLOT_ISOTROPIC 0x10

// The working state: one static record, used on the interpreter thread only.
// A call copies the system variables over plot and axis, and keyword
// processing clears the given flags (and the fields its entries clear) of
// the keywords the routine accepts; the rest keeps an earlier call's values.
typedef struct {
  JIX_LONG plot_flags;        /* JIX_PLOT_* */
  float zvalue;               /* normal z of the plot: 0 at every new plot */
  float char_size[3];         /* character size in normal units; z always 0 */
  JIX_GR_ATTR attr;           /* axes and data; its axis pointers point at axis */
  JIX_STRING labels[3][60];   /* per axis, the texts of the tick labels */
  JIX_MEMINT n_tickformat[3]; /* per axis, the strings its TICKFORMAT keyword gave */
  int position_given;         /* POSITION, or !P.POSITION / !P.REGION gave one */
  JIX_MEMINT n_position;      /* the number of position values */
  int zvalue_given;
  float position[6];     /* x0, y0, x1, y1, z0, z1 of the plot window */
  JIX_LONG coord_system; /* 0 data, 1 device, 2 normal (bits of the keywords) */
  int clip_given;
  JIX_MEMINT n_clip;
  double clip[6];
  JIX_LONG noclip;
  int max_value_given;
  double max_value;
  int min_value_given;
  double min_value;
  int ynozero_given;
  JIX_LONG ynozero;
  int log_given[3];
  JIX_LONG axis_select;
  int axis_given[3];
  int am_pm_given, days_of_week_given, months_given;
  JIX_STRING am_pm[2];
  JIX_STRING days_of_week[7];
  JIX_STRING months[12];

  /* CONTOUR */
  JIX_LONG contour_flags;
  int closed_given;
  JIX_LONG nlevels;
  float c_charsize, c_charthick;
  JIX_VPTR c_annotation, c_labels, levels, c_colors, c_linestyle, c_thick, c_orientation, c_spacing;
  JIX_STRING path_filename;
  JIX_VPTR path_info, path_xy;
  JIX_VPTR triangulation, connectivity;
  JIX_LONG path_double;
  JIX_LONG spline;

  /* SURFACE and SHADE_SURF */
  JIX_LONG surface_flags;
  float ax, az;
  JIX_LONG bottom;
  int bottom_given;
  double skirt;
  int skirt_given;
  JIX_VPTR shades;
  JIX_LONG pixels;
  JIX_VPTR image;

  JIX_PLOT_COM plot; /* the working !P */
  JIX_AXIS axis[3];  /* the working !X, !Y, !Z */
} JIX_PLOT_STATE;

extern "C" {

// The keyword table of the plotting routines, sorted by name, with the
// routine bits above as masks; its entries fill the working state.
extern const JIX_KW_ITEM JIX_PlotKeywords[];
extern const int JIX_PlotKeywordCount;  // the entries between the marker and the end

// The phases around keyword processing (0 before it, 1 after it) and after
// drawing (2). Phase 0 copies !P, !X, !Y, !Z into the working state, arms
// the leave-graphics hook and, with ensure_window, opens a window where the
// device needs one; a new plot starts at z 0. Phase 1 makes the attribute
// record from the working !P (thickness 1, solid) with its axes the working
// ones; a call that is not a new plot takes each axis TYPE that no keyword
// set from the system variable. Phase 2 writes TYPE, CRANGE, S, WINDOW and
// REGION of the working axes back to !X, !Y, !Z.
#define JIX_PLOT_SETUP_BEFORE_KEYWORDS 0
#define JIX_PLOT_SETUP_AFTER_KEYWORDS 1
#define JIX_PLOT_SETUP_AFTER_DRAWING 2
void JIX_PlotSetup(int phase, int new_plot, int ensure_window);

// Lays out a new plot: counts the !P.MULTI page down (erasing a new page
// unless no-erase), sets the character size and each axis's WINDOW and
// REGION from POSITION, !P.POSITION, !P.REGION or the multi-plot cell, and
// writes the plot window into !P.CLIP in device units. A POSITION of fewer
// than four values raises -124.
void JIX_PlotLayout(void);

// Draws TITLE (above the plot window, 1.25 times the character size) and
// SUBTITLE (below it) of the working !P, centred on the window; three_d
// draws them in the x-z plane at z 1 and 0.
void JIX_PlotTitles(int three_d);

}  // extern "C"

namespace jix {

// The working state.
JIX_PLOT_STATE &plot_state();

}  // namespace jix
