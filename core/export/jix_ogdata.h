/*
 * Shared data, filter chains and fill patterns of object graphics.
 *
 * A data object (JIXgrData) holds the data value of one or more atoms in a
 * private pointer heap variable (PDATA); its container members are the
 * atoms that use it, without references on them. It is made for its first
 * user and destroyed when its last user leaves. A filter chain
 * (JIXgrFilterChain) is an ordered container of shaders that an image uses
 * as its SHADER. A pattern (JIXgrPattern) describes how polygons are
 * filled: solid, with parallel lines or with a 32 x 32 bit pattern.
 */
#ifndef JIX_EXPORT_OGDATA_H
#define JIX_EXPORT_OGDATA_H

JIX_BEGIN_DECLS

/* ---- Data objects --------------------------------------------------------- */

/* Sets up a data object made without INIT: its container part, and PDATA
   holding value (taken over when take_over is set). 1, or 0 when PDATA
   could not be made (the object is cleaned up). */
JIX_EXPORT int JIX_igDataInit(JIX_HEAPVAR *data, JIX_VPTR value, int take_over, int action, JIX_ERRSTATE *errstate);
/* Deletes PDATA (when there is one) and empties the container; users still
   listed keep their objects and lose their data object. The container
   cleanup's result. */
JIX_EXPORT int JIX_igDataCleanup(JIX_HEAPVAR *data, int action, JIX_ERRSTATE *errstate);
/* Lists atom as a user (without keeping it alive); PDATA. */
JIX_EXPORT JIX_HVID JIX_igDataAddUser(JIX_HVID data, JIX_HVID atom);
/* Takes atom off the users; the data object and its PDATA are destroyed
   when no user remains. */
JIX_EXPORT void JIX_igDataRemoveUser(JIX_HVID data, JIX_HVID atom);
/* Marks every user but changer dirty and data-changed. */
JIX_EXPORT void JIX_igDataNotifyUsers(JIX_HEAPVAR *data, JIX_HVID changer);
/* Stores value into PDATA (taken over when take_over is set) and notifies
   the users other than changer. */
JIX_EXPORT void JIX_igDataSetValue(JIX_HVID data, JIX_HVID changer, JIX_VPTR value, int take_over);
/* PDATA of a data object; 0 when there is none. */
JIX_EXPORT JIX_HVID JIX_igDataGetPointer(JIX_HVID data);

/* The atom side. The atom gets a new data object holding value (leaving
   the one it had); PDATA. */
JIX_EXPORT JIX_HVID JIX_igGraphicNewDataObject(JIX_HEAPVAR *atom, JIX_VPTR value, int take_over);
/* Gives the atom's data the new value (a new data object when it has
   none); PDATA. */
JIX_EXPORT JIX_HVID JIX_igGraphicSetData(JIX_HEAPVAR *atom, JIX_VPTR value, int take_over);
/* The atom leaves its data and uses that of other; raises -819 when other
   has none. PDATA. */
JIX_EXPORT JIX_HVID JIX_igGraphicShareData(JIX_HEAPVAR *atom, JIX_HVID other);
/* The atom's data object, 0 for none. */
JIX_EXPORT JIX_HVID JIX_igGraphicGetDataObject(JIX_HVID atom);
/* Tells the other users of the atom's data that it changed. */
JIX_EXPORT void JIX_igGraphicNotifyDataUsers(JIX_HEAPVAR *atom);
/* Copies XRANGE, YRANGE, ZRANGE and the range-valid bit of other. */
JIX_EXPORT void JIX_igGraphicCopyXYZRange(JIX_HEAPVAR *atom, JIX_HEAPVAR *other);

/* ---- Filter chains -------------------------------------------------------- */

typedef struct {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_LONG force_filter;
  int force_filter_given;
} JIX_GR_FILTERCHAIN_KW;

/* The body of INIT: the container part, VERSION 851, _SERIALNUM 1,
   FORCE_FILTER 0, then the keywords. 1, or 0 after raising. */
JIX_EXPORT int igFilterChainInit(JIX_HEAPVAR *chain, int argc, JIX_VPTR *argv, JIX_GR_FILTERCHAIN_KW *kw);
/* A new, empty chain object made without INIT (its tags are zero); private. */
JIX_EXPORT JIX_HEAPVAR *igFilterChainCreate(void);

/* ---- Fill patterns -------------------------------------------------------- */

/* STYLE values. */
#define JIX_GR_PATTERN_SOLID 0
#define JIX_GR_PATTERN_LINES 1
#define JIX_GR_PATTERN_BITS 2

/* The JIXGRPATTERN part of an instance (from JIXGRPATTERN_TOP on). */
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;
  float orientation; /* degrees */
  JIX_HVID pattern;  /* pointer: 128 bytes, 32 rows of 32 bits */
  float spacing;     /* at least 0 */
  JIX_LONG style;    /* JIX_GR_PATTERN_* */
  float thick;       /* 0..10 */
  JIX_HVID uvalue;   /* pointer */
  JIX_STRING name;
  JIX_LONG64 bottom;
} JIX_GR_PATTERN_DATA;

/* The keyword record of INIT and SETPROPERTY. */
typedef struct {
  JIX_KW_RESULT_FIRST_FIELD;
  JIX_STRING name;
  int name_given;
  float orientation;
  int orientation_given;
  JIX_VPTR pattern;
  int pattern_given;
  float spacing;
  int spacing_given;
  JIX_LONG style;
  int style_given;
  float thick;
  int thick_given;
  JIX_VPTR uvalue;
  int uvalue_given;
} JIX_GR_PATTERN_KW;

/* The restore step: on a pattern read back from a SAVE file (heap flag
   JIX_HV_STALE) marks its PATTERN and UVALUE variables private again and
   clears the mark; nothing otherwise. */
JIX_EXPORT void JIX_igPatternRestore(JIX_HEAPVAR *pattern);
/* The body of INIT (argv[0] the pattern, argv[1] the style when argc is 2):
   defaults, the style argument, then the keywords. 1, or 0 when the style
   is out of range (reported). */
JIX_EXPORT int JIX_igPatternInit(JIX_HEAPVAR *pattern, int argc, JIX_VPTR *argv, const JIX_GR_PATTERN_KW *kw);
/* Applies the values given in kw; refused values are reported (MSG_RET)
   and the old ones kept. PATTERN exists afterwards. 1, or 0 when a value
   was refused. */
JIX_EXPORT int JIX_igPatternSetProperty(JIX_HEAPVAR *pattern, const JIX_GR_PATTERN_KW *kw);

JIX_END_DECLS

#endif
