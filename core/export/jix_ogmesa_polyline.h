/*
 * The software renderer's polylines: the description a polyline atom hands
 * to the create and update slots, and the cache record the renderer keeps
 * per drawn polyline (the copied description plus what the draw slot keeps
 * between draws: the stroked polygon, the line-style texture, the stroke
 * colours and the keys that tell when they must be rebuilt).
 *
 * Vertex numbers at or above the vertex count address the extra vertex
 * data (entry n - vertex count); numbers that address neither array are
 * skipped by every reader.
 */
#ifndef JIX_EXPORT_OGMESA_POLYLINE_H
#define JIX_EXPORT_OGMESA_POLYLINE_H

JIX_BEGIN_DECLS

/* The description passed to CreatePolyline and UpdatePolyline. Arrays stay
   the caller's unless the creation's ownership flag hands them over. The
   atoms name some fields differently; each pair shares its storage.
   JIX_GR_POLYLINE_DESC is the same record. */
typedef struct {
  void *vertices; /* dimension x vertex count values, vertex after vertex */
  union {
    JIX_LONG vertex_type; /* 1 double; any other value float */
    JIX_LONG precision;
  } JIX_UNNAMED(u_vertex_type);
  union {
    JIX_LONG dimension; /* 2 or 3 */
    JIX_LONG n_coords;
  } JIX_UNNAMED(u_dimension);
  JIX_LONG n_vertices;
  void *extra_vertices; /* further vertices in the same type and dimension, or null */
  union {
    JIX_LONG *conn; /* groups {n, i1 ... in}, -1 ends; null: one run over all vertices */
    JIX_LONG *connectivity;
  } JIX_UNNAMED(u_conn);
  JIX_LONG conn_length; /* elements of conn; without conn and with strip 1, 1 closes the run */
  union {
    JIX_LONG strip; /* 1 connected strips; 0 separate segments i1-i2, i3-i4, ... */
    JIX_LONG renderer_flag;
  } JIX_UNNAMED(u_strip);
  JIX_GR_COLOR *vertex_colors;       /* one colour per vertex, or null */
  JIX_GR_COLOR *extra_vertex_colors; /* one colour per extra vertex, or null */
  union {
    JIX_LONG *polyline_ids; /* one per polyline of conn, or null */
    JIX_LONG *part_index;
  } JIX_UNNAMED(u_polyline_ids);
  union {
    JIX_GR_COLOR *polyline_colors; /* one colour per polyline id, or null */
    JIX_GR_COLOR *part_colors;
  } JIX_UNNAMED(u_polyline_colors);
  union {
    JIX_LONG hide_count; /* number of hide flags; 0 none */
    JIX_LONG n_part_hide;
  } JIX_UNNAMED(u_hide_count);
  union {
    UCHAR *hide_flags; /* per polyline id; ids past the end use the last */
    UCHAR *part_hide;
  } JIX_UNNAMED(u_hide_flags);
  JIX_LONG n_extra_vertices;  /* vertices in extra_vertices; 0 when there are none */
  JIX_HVID vertex_attributes; /* the atom's vertex-attribute list, or 0 */
  JIX_HVID data_id;           /* the heap variable of the atom's vertex array, or 0 */
} JIX_DS_POLYLINE_DESC;
typedef JIX_DS_POLYLINE_DESC JIX_GR_POLYLINE_DESC;

typedef struct _jix_mesa_polyline_cache JIX_MESA_POLYLINE_CACHE;
/* A thin-line emitter (JIX_MesaChoosePolylineEmitter picks one). */
typedef void (*JIX_MESA_POLYLINE_EMITTER)(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache);

/* "Mesa PolyLine cache", zeroed at creation. */
struct _jix_mesa_polyline_cache {
  JIX_LONG n_vertices;
  JIX_LONG dimension;
  void *vertices;
  void *extra_vertices;
  JIX_LONG vertex_type;
  JIX_LONG *conn;
  JIX_LONG conn_length;
  JIX_LONG *polyline_ids;
  JIX_LONG has_polyline_colors;
  JIX_GR_COLOR polyline_colors;
  JIX_LONG has_vertex_colors;
  JIX_GR_COLOR vertex_colors;
  JIX_GR_COLOR extra_vertex_colors; /* zero when there are none */
  JIX_LONG hide_count;
  UCHAR *hide_flags;
  JIX_LONG strip;
  JIX_LONG owns_arrays;              /* 1: the record frees vertices, extra vertices and conn */
  JIX_MESA_POLYLINE_EMITTER emitter; /* the emitter last chosen for thin lines */
  JIX_LONG stale;                    /* 1: the stroked polygon must be rebuilt */
  void *stroked_polygon;             /* JIX_MESA_POLYGON_CACHE of the stroked lines, or null */
  void *style_texture;               /* texture record of the line-style texture, or null */
  JIX_GR_COLOR stroke_colors;        /* per-vertex colours of the stroked polygon; flag 0x4 owned */
  float stroked_width;               /* line width in pixels of the stroked polygon */
  double matrix_keys[4];             /* elements 8..11 of model-view x projection */
  double scale_keys[2];              /* squared lengths of its first two rows (3 elements) */
  JIX_LONG stroked_line_style;
  JIX_LONG vector_output;    /* 1: built for vector output with dashes in the geometry */
  JIX_LONG n_extra_vertices; /* vertices in extra_vertices; 0 when there are none */
};

/* Slot 105: a new record copied from desc (owns nonzero hands the vertex,
   extra vertex and connectivity arrays over), or null after filling
   errstate. */
JIX_EXPORT void *JIX_MesaCreatePolyline(JIX_DS_CONTEXT *ctx, void *desc, int owns, int action,
                                        JIX_ERRSTATE *errstate);
/* Slot 107: replaces the record's data from desc and marks it stale. */
JIX_EXPORT void JIX_MesaUpdatePolyline(JIX_DS_CONTEXT *ctx, void *cache, void *desc, int action,
                                       JIX_ERRSTATE *errstate);

/* Picks the emitter for the record and the context and stores it in the
   record's emitter field. */
JIX_EXPORT void JIX_MesaChoosePolylineEmitter(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache);

// clang-format off
#define JIX_MESA_POLYLINE_EMITTERS_(X) \
  X(VertColors2f) X(VertColors3f) X(VertColors2d) X(VertColors3d) \
  X(LineColors2f) X(LineColors3f) X(LineColors2d) X(LineColors3d) \
  X(Plain2f) X(Plain3f) X(Plain2d) X(Plain3d) \
  X(VertColorsXform2f) X(VertColorsXform3f) X(VertColorsXform2d) X(VertColorsXform3d) \
  X(LineColorsXform2f) X(LineColorsXform3f) X(LineColorsXform2d) X(LineColorsXform3d) \
  X(PlainXform2f) X(PlainXform3f) X(PlainXform2d) X(PlainXform3d)
// clang-format on
#define JIX_MESA_POLYLINE_EMITTER_DECL_(name) \
  JIX_EXPORT void JIX_MesaPolyline##name(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache);
JIX_MESA_POLYLINE_EMITTERS_(JIX_MESA_POLYLINE_EMITTER_DECL_)
#undef JIX_MESA_POLYLINE_EMITTER_DECL_

JIX_END_DECLS

#endif
