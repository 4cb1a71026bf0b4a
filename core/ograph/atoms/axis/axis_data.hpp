// The axis atom's instance data: the view of its JIXGRAXIS tags, its two
// flag words, the records of the tick levels above the first, and the two
// releases every axis operation shares (the tick text and the level
// records). The ticks of each level (axis_levels.cpp) and their labels
// (axis_labels.cpp) work on these records.
#pragma once

#include "jix_export.h"

/* From JIXGRAXIS_TOP: the axis part of a JIXgrAxis instance, in tag order. */
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;     /* JIXGRAXISVERSION */
  JIX_STRING am_pm[2]; /* in force while AXISFLAGS 0x1000 */
  JIX_LONG antialias;
  JIX_LONG axis_type; /* 1: the unit of level 0 is a date/time unit */
  JIX_LONG calcflags; /* JIX_AXIS_CALC_* */
  JIX_STRING days_of_week[7];
  JIX_LONG direction; /* 0 X, 1 Y, 2 Z */
  JIX_LONG axisflags; /* JIX_AXIS_F_* */
  JIX_LONG gridstyle;
  double location[3];
  JIX_LONG major;
  JIX_LONG minor;
  JIX_STRING months[12];
  double outrange[2];    /* the range the ticks chose (log10 on a log axis) */
  double range[2];       /* the requested range, ascending */
  JIX_LONG subgridstyle; /* -1: as GRIDSTYLE */
  float subticklen;
  float textalignments[2];
  float textbaseline[3];
  float textupdir[3];
  float thick;
  JIX_LONG tickdir;
  JIX_STRING tickformat;
  JIX_HVID array_tickformat; /* pointer: every TICKFORMAT string, one per level */
  JIX_HVID tickfrmtdata;     /* pointer */
  double tickinterval;
  JIX_LONG ticklayout;
  double ticklen;
  JIX_HVID ticktext;      /* pointer: the object references of level 0's labels */
  JIX_HVID tickunitcodes; /* pointer: BYTE codes, one per TICKUNITS string */
  JIX_HVID tickunits;     /* pointer: the TICKUNITS strings */
  JIX_HVID tickvalues;    /* pointer: the DOUBLE tick values of level 0 */
  JIX_HVID title;         /* object, counted */
  JIX_LONG current_level;
  JIX_HVID level_data; /* pointer: JIXGRAXISLEVELDATA, one for each level from 1 */
  double steprangeunits[2];
  double steprange[2];
  JIX_LONG64 bottom;
} JIX_GR_AXIS_DATA;

/* One record of LEVEL_DATA (the named structure JIXGRAXISLEVELDATA). */
typedef struct {
  JIX_LONG ticks;          /* the level's major tick count */
  JIX_LONG axismajorflags; /* the level's JIX_AXIS_F_SINGLE_TICK and _DECADES */
  double majorsteprange[2];
  double majorsteprangeunits[2];
  double tickinterval;
  JIX_HVID tickvalues; /* pointer */
  JIX_HVID ticktext;   /* pointer: always the axis's own text */
} JIX_GR_AXIS_LEVEL;

/* AXISFLAGS bits. */
#define JIX_AXIS_F_EXTEND 0x1
#define JIX_AXIS_F_EXACT 0x2
#define JIX_AXIS_F_LOG 0x4
#define JIX_AXIS_F_NOTEXT 0x8
#define JIX_AXIS_F_OLD_ONE_MAJOR 0x10 /* axes of versions below 550 */
#define JIX_AXIS_F_NO_MAJOR 0x20
#define JIX_AXIS_F_SINGLE_TICK 0x40
#define JIX_AXIS_F_USE_TEXT_COLOR 0x100
#define JIX_AXIS_F_TEXTPOS 0x200
#define JIX_AXIS_F_AM_PM 0x1000
#define JIX_AXIS_F_DAYS_OF_WEEK 0x2000
#define JIX_AXIS_F_MONTHS 0x4000
#define JIX_AXIS_F_TEXTALIGNMENTS 0x8000
#define JIX_AXIS_F_TEXTBASELINE 0x10000
#define JIX_AXIS_F_TEXTUPDIR 0x20000
#define JIX_AXIS_F_DECADES 0x100000 /* whole-decade log axis */

/* CALCFLAGS bits: what is automatic. */
#define JIX_AXIS_CALC_MAJOR 0x1
#define JIX_AXIS_CALC_MINOR 0x2
#define JIX_AXIS_CALC_TICKVALUES 0x4
#define JIX_AXIS_CALC_OWN_TEXT 0x8
#define JIX_AXIS_CALC_KEEP_TEXT 0x10
#define JIX_AXIS_CALC_TICKINTERVAL 0x20
#define JIX_AXIS_CALC_INIT 0x2F

#define JIX_AXIS_VERSION 851

extern "C" {

// Lets go of the tick-text objects held by value (TICKTEXT's variable):
// the axis's own are destroyed with destroy, else kept for reuse
// (CALCFLAGS 0x10); the program's lose the axis as their SUBPARENT. The
// TICKTEXT pointer is then deleted unless the text is kept.
void JIX_igAxisReleaseTickText(JIX_GR_AXIS_DATA *axis, JIX_VPTR value, int destroy);

// Frees the level records: each one's tick values and its own text objects,
// then LEVEL_DATA itself, which is null afterwards.
void JIX_igAxisFreeLevelData(JIX_GR_AXIS_DATA *axis);

}  // extern "C"

namespace jix {

// The axis part of a JIXgrAxis object, or null when obj is none.
JIX_GR_AXIS_DATA *axis_part(JIX_HEAPVAR *obj);

// The level records of LEVEL_DATA and their count (null and 0 for one level).
JIX_GR_AXIS_LEVEL *axis_levels(const JIX_GR_AXIS_DATA *axis, JIX_MEMINT *count = nullptr);

// Makes LEVEL_DATA afresh for n levels (n - 1 zeroed records; none for
// n < 2), freeing the records it had.
void axis_make_level_data(JIX_GR_AXIS_DATA *axis, int n);

// A private pointer heap variable (automatic counting off) that takes over
// the temporary v; its identifier.
JIX_HVID axis_keep(JIX_VPTR v);

// Deletes the pointer heap variable *hvid when it exists; *hvid is 0 after.
void axis_drop(JIX_HVID *hvid);

// The variable a pointer identifier names, or null.
JIX_VPTR axis_pointee(JIX_HVID hvid);

}  // namespace jix
