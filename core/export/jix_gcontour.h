/*
 * Contour computation: the records the isocontour engine fills for each
 * level of a JIXgrContour instance (or of the temporary instance of
 * ISOCONTOUR), the triangle operations, the isoline tracers and the engine
 * itself, and the release of the level array.
 *
 * Vertex numbering: vertex v of a grid lies in column v mod nx and row
 * v div nx. Every array of a level record is owned by the record and freed
 * with the core allocator.
 */
#ifndef JIX_EXPORT_GCONTOUR_H
#define JIX_EXPORT_GCONTOUR_H

#include "jix_export.h"

/* The contour part of a JIXgrContour instance (tags from JIXGRCONTOUR_TOP),
   in tag order. PTR fields hold pointer heap identifiers, 0 when unset. */
typedef struct {
  JIX_LONG64 top;
  JIX_INT version;     /* JIXGRCONTOURVERSION */
  JIX_STRING am_pm[2]; /* in force while CONTOURFLAGS 0x100000 */
  double anisotropy[3];
  JIX_LONG antialias;
  JIX_LONG data_format;       /* 1 vector, 2 [nx, ny] grid; -1 none */
  JIX_HVID data;              /* FLOAT or DOUBLE by precisiondata */
  JIX_STRING days_of_week[7]; /* in force while 0x200000 */
  JIX_LONG geom_format;       /* 3 [3, n], 4 [3, nx, ny]; -1 none */
  JIX_HVID geom;              /* FLOAT or DOUBLE by precisiongeom */
  JIX_LONG contourflags;      /* JIX_CONTOUR_F_* */
  JIX_HVID c_color;
  JIX_HVID c_fillpattern;
  JIX_HVID c_label_interval;
  JIX_HVID c_label_nogaps;
  JIX_HVID c_label_objects;
  JIX_HVID c_label_show;
  JIX_HVID c_linestyle;
  JIX_HVID c_thick;
  JIX_HVID c_use_label_color;
  JIX_HVID c_use_label_orientation;
  JIX_HVID c_value; /* DOUBLE vector of the levels */
  JIX_HVID label_defaults;
  JIX_HVID label_font; /* object, counted */
  JIX_STRING label_format;
  JIX_HVID label_frmtdata;
  double label_threshold;
  JIX_STRING label_units;
  UCHAR label_unit_code;
  double maxval;
  double minval;
  JIX_STRING months[12]; /* in force while 0x400000 */
  JIX_LONG nlevels;
  JIX_HVID polygons; /* LONG connectivity of an irregular mesh */
  JIX_LONG shaderange[2];
  JIX_LONG shading;
  double tickinterval;
  double ticklen;
  JIX_LONG precisiondata; /* 0 FLOAT, 1 DOUBLE */
  JIX_LONG precisiongeom;
  JIX_LONG precisiongraph; /* precision of the computed coordinates */
  JIX_LONG64 levelinfo;    /* JIX_GR_CONTOUR_LEVEL array of nlevels, or 0 */
  JIX_LONG depthoffset;
  JIX_HVID mapinfo; /* copy of MAP_STRUCTURE */
  JIX_LONG64 bottom;
} JIX_GR_CONTOUR_DATA;

#define JIX_CONTOUR_VERSION 851

/* CONTOURFLAGS bits. */
#define JIX_CONTOUR_F_DOWNHILL 0x1
#define JIX_CONTOUR_F_FILL 0x2
#define JIX_CONTOUR_F_PLANAR 0x4
#define JIX_CONTOUR_F_C_VALUE 0x8
#define JIX_CONTOUR_F_MAX_VALUE 0x10
#define JIX_CONTOUR_F_MIN_VALUE 0x20
#define JIX_CONTOUR_F_GEOMZ_FLAT 0x100
#define JIX_CONTOUR_F_N_LEVELS 0x200
#define JIX_CONTOUR_F_TICKLEN 0x400
#define JIX_CONTOUR_F_TICKINTERVAL 0x800
#define JIX_CONTOUR_F_EMPTY 0x1000
#define JIX_CONTOUR_F_LEVELS_STALE 0x2000
#define JIX_CONTOUR_F_LABELS_STALE 0x4000
#define JIX_CONTOUR_F_TICKS_STALE 0x10000
#define JIX_CONTOUR_F_TEXT_ALIGNMENTS 0x40000
#define JIX_CONTOUR_F_PLACEMENT_STALE 0x80000
#define JIX_CONTOUR_F_AM_PM 0x100000
#define JIX_CONTOUR_F_DAYS_OF_WEEK 0x200000
#define JIX_CONTOUR_F_MONTHS 0x400000
#define JIX_CONTOUR_F_TURNED 0x800000

/* What the engine works on, filled by JIX_igContourGetGeom (cleared first). */
typedef struct {
  float *values_f;       /* the values, FLOAT (null when DOUBLE) */
  double *values_d;      /* the values, DOUBLE (null when FLOAT) */
  JIX_LONG value_format; /* 1, 2 from DATA; 3, 4 the z of GEOM */
  float *geom_f;
  double *geom_d;
  JIX_LONG geom_format; /* 3 or 4 for GEOM, else the value format */
  JIX_LONG *conn;       /* POLYGONS data, or null */
  JIX_LONG conn_length;
  JIX_LONG nx; /* vertices (formats 1, 3) or grid columns */
  JIX_LONG ny; /* 1 or grid rows */
  double min[3];
  double max[3];
  double scale[3]; /* anisotropy correction */
} JIX_GR_CONTOUR_GEOM;

/* The point first + fraction * (second - first); first <= second. Equal
   indices with fraction 0 are the mesh vertex itself. */
typedef struct {
  JIX_LONG first;
  JIX_LONG second;
  double fraction;
} JIX_GR_CONTOUR_VERTEX;

/* The links of a crossing vertex (line mode on irregular data). */
typedef struct {
  JIX_LONG link[2];
  UCHAR count; /* 0 to 2 */
} JIX_GR_CONTOUR_ADJ;

/* One level (or band) of the level array. */
typedef struct {
  double value;       /* the level; the lower level of a band */
  double upper_value; /* the upper level of a band; = value for lines */
  JIX_LONG coords_made;
  JIX_GR_CONTOUR_VERTEX *vertex_sources;
  void *vertices; /* x, y, z per vertex, FLOAT or DOUBLE by PRECISIONGRAPH */
  JIX_GR_CONTOUR_ADJ *adjacency;
  JIX_LONG *connectivity; /* groups {n, i1 .. in}, no terminator */
  JIX_LONG *sorted_vertices;
  JIX_LONG allocated; /* capacity of vertex_sources, sorted_vertices, adjacency */
  JIX_LONG conn_capacity;
  JIX_LONG raw_count;  /* entries of vertex_sources */
  JIX_LONG n_vertices; /* entries of vertices */
  JIX_LONG conn_length;
  JIX_LONG open_group; /* count element of the polygon being built */
  void *ticks;
  JIX_LONG n_tick_points;
  JIX_LONG n_polylines;
  void *label_info;
  void *labelled_polylines;
  JIX_HVID label_objects;
  JIX_HVID label_polylines;
} JIX_GR_CONTOUR_LEVEL;

/* Modes of JIX_igContourConnAppend. */
#define JIX_CONTOUR_CONN_START 0
#define JIX_CONTOUR_CONN_END 1
#define JIX_CONTOUR_CONN_ADD 2

JIX_BEGIN_DECLS

/* ---- Instance and level records ---- */

/* The contour part of an object, or null when it has none. */
JIX_GR_CONTOUR_DATA *JIX_igContourPart(JIX_HEAPVAR *obj);
/* The level array (LEVELINFO), or null. */
JIX_GR_CONTOUR_LEVEL *JIX_igContourLevels(const JIX_GR_CONTOUR_DATA *c);
/* Detaches the text objects of the pointer's OBJREF value (and destroys
   them unless keep), then deletes the pointer heap variable. */
void JIX_igContourReleaseLabelObjects(JIX_HVID id, int keep);
/* The fix-up of a contour restored from a SAVE file; 1 or 0. */
int JIX_igContourRestore(JIX_HEAPVAR *self, int in_cleanup, int action, JIX_ERRSTATE *errstate);
/* The class's session reset: the level array released; 0 for an object
   that is no contour. */
int JIX_igContourSessionReset(JIX_HEAPVAR *obj);
/* Releases a level's label objects, label polylines and label information. */
void JIX_igContourFreeLevelLabels(JIX_GR_CONTOUR_LEVEL *level);
/* Releases every level's arrays and the level array; LEVELINFO null. 1, or
   0 when a release failed (the rest left in place). */
int JIX_igContourFreeLevels(JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate);

/* ---- Triangle geometry ---- */

int JIX_igContourEdgeCross(double a, double b, double c, double *fraction, JIX_LONG pair[2]);
int JIX_igContourLineTriangle(const double value[3], const JIX_LONG vertex[3], const int valid[3], double level,
                              JIX_GR_CONTOUR_LEVEL *rec);
int JIX_igContourLinkSegment(JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_VERTEX *p,
                             const JIX_GR_CONTOUR_VERTEX *q);
int JIX_igContourBandTriangle(const double value[3], const JIX_LONG vertex[3], const int valid[3], double lower,
                              double upper, JIX_GR_CONTOUR_LEVEL *rec);
int JIX_igContourEdgeBandCross(double a, double b, double lower, double upper, double fraction[2], JIX_LONG pair[2]);
int JIX_igContourAddVertex(JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_VERTEX *key, JIX_LONG *number);
int JIX_igContourConnAppend(JIX_GR_CONTOUR_LEVEL *rec, int mode, JIX_LONG vertex);

/* ---- Isoline tracing ---- */

int JIX_igContourCrossingCompare(const JIX_GR_CONTOUR_VERTEX *a, const JIX_GR_CONTOUR_VERTEX *b);
int JIX_igContourTraceGrid(JIX_GR_CONTOUR_LEVEL *rec, const JIX_GR_CONTOUR_GEOM *geom, double level);
void JIX_igContourJoinSegments(JIX_GR_CONTOUR_LEVEL *rec);

/* ---- The engine ---- */

/* Computes LEVELINFO (obj: the object, or null for a temporary instance).
   Callers follow JIX_igContourEnsure's rule. */
void JIX_igContourCompute(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate);
/* The rule every reader follows: when LEVELINFO is null or the levels are
   stale, clear 0x2000 and run the engine. 1 when the contour is not empty. */
int JIX_igContourEnsure(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c, int action, JIX_ERRSTATE *errstate);
int JIX_igContourGetGeom(JIX_GR_CONTOUR_DATA *c, int validate, JIX_GR_CONTOUR_GEOM *geom);
double *JIX_igContourLevelValues(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c);
int JIX_igContourLevelCoords(JIX_GR_CONTOUR_DATA *c, const JIX_GR_CONTOUR_GEOM *geom, JIX_GR_CONTOUR_LEVEL *rec,
                             double range_min[3], double range_max[3], int *first);
void JIX_igContourGeomZRange(JIX_GR_CONTOUR_DATA *c);
void JIX_igContourDataRange(JIX_GR_CONTOUR_GEOM *geom);
int JIX_igContourGeomVertexValid(const JIX_GR_CONTOUR_GEOM *geom, JIX_LONG v);

/* ---- Downhill directions and ticks ---- */

/* The downhill direction of the segment from coordinate a to b of level
   (coords: its x, y, z triples, double when dbl): the start point, the unit
   scaled-space segment direction (both optional) and the downhill vector,
   from the data or, for a map, to the right of the segment. */
void JIX_igContourDownhillFromData(const JIX_GR_CONTOUR_GEOM *geom, const JIX_GR_CONTOUR_LEVEL *level,
                                   const void *coords, int dbl, JIX_LONG a, JIX_LONG b, double *start,
                                   double *direction, double *downhill);
void JIX_igContourDownhillPlanar(const JIX_GR_CONTOUR_GEOM *geom, const JIX_GR_CONTOUR_LEVEL *level,
                                 const void *coords, int dbl, JIX_LONG a, JIX_LONG b, double *start,
                                 double *direction, double *downhill);
/* Rebuilds every level's downhill ticks (2 points per tick). */
void JIX_igContourBuildTicks(JIX_GR_CONTOUR_DATA *c);

/* ---- Labels ---- */

/* Rebuilds every level's labels (obj: the contour object, or null for a
   temporary instance). */
void JIX_igContourBuildLabels(JIX_HEAPVAR *obj, JIX_GR_CONTOUR_DATA *c);
/* Keeps the labels current for a draw on dest through view: the engine,
   the build, the layouts and placement, the ticks as they are stale.
   *changed (may be null) is 1 when anything was rebuilt. */
void JIX_igContourUpdateLabels(JIX_HEAPVAR *obj, JIX_HEAPVAR *dest, JIX_HEAPVAR *view, int *changed, int action,
                               JIX_ERRSTATE *errstate);
/* qsort comparison of two floats, ascending. */
int JIX_igCompareFloatAscending(const void *a, const void *b);

JIX_END_DECLS

#endif /* JIX_EXPORT_GCONTOUR_H */
