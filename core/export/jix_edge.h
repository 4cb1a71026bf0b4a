/*
 * Scan-line edge lists: the pieces of the polygon filler that turns regions
 * of interest into pixel masks. Edges are made from polygon vertices, kept in
 * a pending list sorted by their first scan line, moved into an active list
 * sorted by column as the scan line advances, drawn as boundary pixels,
 * paired by polygon part to fill the interior (holes clear what they cover)
 * and retired when they end.
 *
 * Every function runs on the main thread. A list is passed as the address of
 * its head pointer; edges are linked through next and are blocks of the core
 * allocator ("Edge list for ROI mask"), freed with JIX_MemFree. Pixel columns
 * and rows are the coordinate less the raster's origin, plus 0.5, truncated
 * toward zero.
 */
#ifndef JIX_EXPORT_EDGE_H
#define JIX_EXPORT_EDGE_H

JIX_BEGIN_DECLS

/* Edge flag bits. */
#define JIX_AN_EDGE_HOLE 0x0001         /* filling on its spans clears */
#define JIX_AN_EDGE_SWAPPED 0x0002      /* the first vertex is the second point given */
#define JIX_AN_EDGE_HORIZ_RL 0x0010     /* horizontal, given from right to left */
#define JIX_AN_EDGE_HORIZ_LR 0x0020     /* horizontal, given from left to right */
#define JIX_AN_EDGE_DEGENERATE 0x0040   /* both ends in one pixel */
#define JIX_AN_EDGE_TOP_JOINS_RL 0x0100 /* top vertex meets a right-to-left horizontal edge */
#define JIX_AN_EDGE_TOP_JOINS_LR 0x0200 /* top vertex meets a left-to-right horizontal edge */
#define JIX_AN_EDGE_BOT_JOINS_RL 0x0400 /* bottom vertex, likewise */
#define JIX_AN_EDGE_BOT_JOINS_LR 0x0800

/* One polygon edge. The first vertex is the end with the smaller scan line
   (for a horizontal edge the left end). */
typedef struct JIX_AN_EDGE {
  float x0, y0, z0;     /* first vertex */
  float x1, y1, z1;     /* second vertex */
  int64_t x_top, y_top; /* pixel of the first vertex (smaller column when horizontal) */
  int64_t x_bot, y_bot; /* pixel of the second vertex (larger column when horizontal) */
  float dxdy;           /* x change per unit of y; horizontal: the second vertex's x */
  float dzdy;           /* z change per scan line (not set when horizontal) */
  int64_t x;            /* column on the current scan line */
  int32_t part;         /* polygon part the edge belongs to */
  uint16_t flags;       /* JIX_AN_EDGE_* */
  struct JIX_AN_EDGE *next;
} JIX_AN_EDGE;

/* Fill rules and target modes of a raster. */
#define JIX_AN_RULE_BOUNDARY 0 /* boundary pixels only */
#define JIX_AN_RULE_INTERIOR 1 /* interior only: fills skip the boundary row's pixels */
#define JIX_AN_RULE_BOTH 2     /* boundary and interior */
#define JIX_AN_MODE_MASK 0     /* target is a byte mask (pixels 0 or 255) */
#define JIX_AN_MODE_SPANS 1    /* target is a span-drawing context */

/* The target of scan conversion, filled by the caller. */
typedef struct JIX_AN_RASTER {
  int64_t width, height;    /* pixels per row, rows */
  void *target;             /* mask bytes (width x height, or one row when single_row) */
  unsigned char *boundary;  /* one row of width bytes marking the current row's boundary
                              pixels; required for rule 1 and for holes */
  int32_t rule;             /* JIX_AN_RULE_* */
  int32_t mode;             /* JIX_AN_MODE_* */
  float x_origin, y_origin; /* subtracted from vertex coordinates */
  int32_t single_row;       /* nonzero: target holds only the current row */
} JIX_AN_RASTER;

/* An inclusive clip rectangle in pixels. Mask rows are x1 - x0 + 1 bytes wide
   and indexed from x0. */
typedef struct JIX_AN_BOX {
  int64_t x0, y0, x1, y1;
} JIX_AN_BOX;

#ifdef __cplusplus
static_assert(sizeof(JIX_AN_EDGE) == 88, "an edge is 88 bytes");
static_assert(offsetof(JIX_AN_EDGE, x_top) == 24, "pixel ends follow the vertices");
static_assert(offsetof(JIX_AN_EDGE, next) == 80, "the link ends the edge");
static_assert(sizeof(JIX_AN_RASTER) == 56, "a raster record is 56 bytes");
static_assert(sizeof(JIX_AN_BOX) == 32, "a box is 32 bytes");
#endif

/* Makes the edge from (x0, y0, z0) to (x1, y1, z1) in edge (or in a new block
   when edge is null). *flags receives its flags and *line the scan line of a
   horizontal or degenerate edge (0 otherwise); both may be null. A horizontal
   edge is refused (null) without allow_horizontal, a degenerate one without
   allow_degenerate or when *dups (may be null) already holds a degenerate
   edge in the same pixel. */
JIX_EXPORT JIX_AN_EDGE *JIX_anMakeEdge(JIX_AN_EDGE *edge, int allow_horizontal, int allow_degenerate, float x0,
                                       float y0, float z0, float x1, float y1, float z1, uint16_t *flags,
                                       int64_t *line, const JIX_AN_RASTER *raster, JIX_AN_EDGE **dups);

/* Gives every active edge its column on scan line k, keeping the list in
   column order (equal columns by slope). */
JIX_EXPORT void JIX_anActiveEdgesSetX(JIX_AN_EDGE **active, int64_t k, const JIX_AN_RASTER *raster);

/* Moves the pending edges that start on or before line k: horizontal and
   degenerate ones into *horizontal (by column), the others into *active. */
JIX_EXPORT void JIX_anUpdateActiveEdges(JIX_AN_EDGE **pending, int64_t k, JIX_AN_EDGE **active,
                                        JIX_AN_EDGE **horizontal, const JIX_AN_RASTER *raster);

/* Removes the active edges whose last line is k + 1, into *removed (sorted)
   or, when removed is null, freeing them. */
JIX_EXPORT void JIX_anFreeInactiveEdges(JIX_AN_EDGE **active, int64_t k, JIX_AN_EDGE **removed);

/* Draws the edge's boundary pixels: with per_row only on line k, into mask
   (the current row) and boundary; without, over all its lines, into mask
   (the whole mask). mask and boundary may be null. */
JIX_EXPORT void JIX_anDrawEdge(JIX_AN_EDGE *edge, int per_row, int64_t k, const JIX_AN_BOX *box, unsigned char *mask,
                               unsigned char *boundary, const JIX_AN_RASTER *raster);

/* Fills line k between the active edges, paired by part. */
JIX_EXPORT void JIX_anFillActiveEdges(int64_t k, const JIX_AN_BOX *box, JIX_AN_EDGE **active,
                                      const JIX_AN_RASTER *raster);

/* The pending list of the closed polygon of n vertices (x, y, z triples),
   each moved by offset (may be null) and then multiplied by the 3 x 3
   row-major matrix (may be null). Null for fewer than 3 vertices, and when
   the raster's rule is 0 without single_row: the outline is then drawn into
   the mask at once. */
JIX_EXPORT JIX_AN_EDGE *JIX_anPrepEdgeListFloat(int part, const float *vertices, int64_t n, const double *offset,
                                                const double *matrix, int hole, const JIX_AN_RASTER *raster);
JIX_EXPORT JIX_AN_EDGE *JIX_anPrepEdgeListDouble(int part, const double *vertices, int64_t n, const double *offset,
                                                 const double *matrix, int hole, const JIX_AN_RASTER *raster);
/* The same for the integer vertices (x[i], y[i]), taken as they are. In
   span mode (JIX_AN_MODE_SPANS) vertex i takes its z from the z array of
   the fill record the raster targets (doubles when its z_double is 1,
   floats otherwise), 0 when it has none; in mask mode z is 0. Outline only
   (rule 0 without single_row), nothing is drawn and the result is null. */
JIX_EXPORT JIX_AN_EDGE *JIX_anPrepEdgeListInt(int part, const int32_t *x, const int32_t *y, int64_t n, int hole,
                                              const JIX_AN_RASTER *raster);

JIX_END_DECLS

#endif /* JIX_EXPORT_EDGE_H */
