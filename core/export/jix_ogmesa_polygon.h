/*
 * The software renderer's polygon meshes: the description an atom fills to
 * have a mesh cached, the cache record the renderer builds from it, and the
 * three polygon slots (create, destroy, draw).
 *
 * Connectivity lists are int32 groups: a vertex count n, then n vertex
 * indices; a count of -1 ends the list and a count of 0 is an empty group.
 */
#ifndef JIX_EXPORT_OGMESA_POLYGON_H
#define JIX_EXPORT_OGMESA_POLYGON_H

JIX_BEGIN_DECLS

/* What an atom hands to CreatePolygon. Every array belongs to the caller
   except those the ownership argument of the creation hands over. The
   renderer and the atoms name some fields differently; each pair shares its
   storage. JIX_GR_POLYGON_DESC is the same record. */
typedef struct {
  void *vertices; /* dimension x vertex count values, float or double */
  union {
    JIX_LONG vertex_type; /* 0 float, 1 double */
    JIX_LONG precision;
  } JIX_UNNAMED(u_vertex_type);
  float *normals; /* 3 per vertex, or null to have them computed */
  union {
    JIX_LONG dimension; /* 2 or 3 */
    JIX_LONG n_coords;
  } JIX_UNNAMED(u_dimension);
  JIX_LONG n_vertices;
  union {
    JIX_LONG *conn; /* the polygons, or null: one polygon through all vertices */
    JIX_LONG *connectivity;
  } JIX_UNNAMED(u_conn);
  JIX_LONG conn_length; /* int32 elements of conn */
  union {
    JIX_LONG *line_conn; /* polylines drawn in place of the outlines, or null */
    JIX_LONG *line_connectivity;
  } JIX_UNNAMED(u_line_conn);
  JIX_LONG line_conn_length;
  union {
    JIX_LONG hide_count; /* elements of hide (0: none) */
    JIX_LONG n_part_hide;
  } JIX_UNNAMED(u_hide_count);
  union {
    UCHAR *hide; /* one byte per polygon; nonzero hides it */
    UCHAR *part_hide;
  } JIX_UNNAMED(u_hide);
  JIX_GR_COLOR *part_colors; /* one colour per polygon, or null */
  union {
    JIX_GR_COLOR *vert_colors; /* one colour per vertex, or null */
    JIX_GR_COLOR *vertex_colors;
  } JIX_UNNAMED(u_vert_colors);
  union {
    float *tex_coords; /* s, t per vertex, or null */
    float *texture_coords;
  } JIX_UNNAMED(u_tex_coords);
  UCHAR *hints;                /* one byte per element of conn, or null */
  JIX_LONG unfilled[24];       /* not filled by the atoms (a box's 24 corner values) */
  JIX_LONG vertex_attributes;  /* heap identifier of the graphic's vertex-attribute list, or 0 */
  JIX_LONG multi_texture_list; /* heap identifier of its multi-texture list, or 0 */
  JIX_LONG data_id;            /* heap identifier of the atom's DATA, or 0 */
} JIX_DS_POLYGON_DESC;
typedef JIX_DS_POLYGON_DESC JIX_GR_POLYGON_DESC;

/* Ownership bits: a set bit makes DestroyPolygon free that array. */
#define JIX_MESA_POLY_OWN_VERTICES 0x01
#define JIX_MESA_POLY_OWN_NORMALS 0x02
#define JIX_MESA_POLY_OWN_CONN 0x04
#define JIX_MESA_POLY_OWN_TEXCOORDS 0x10
#define JIX_MESA_POLY_OWN_HINTS 0x20
#define JIX_MESA_POLY_OWN_LINE_CONN 0x40
#define JIX_MESA_POLY_OWN_FACET_NORMALS 0x80

/* The hint list has one byte per element of the connectivity. At a group's
   count position it holds a strip code; at a vertex position bit 0 breaks
   the outline after that vertex. */
#define JIX_MESA_HINT_POLYGON 0     /* a polygon by itself */
#define JIX_MESA_HINT_QUAD_FIRST 1  /* first quadrilateral of a quadrilateral strip */
#define JIX_MESA_HINT_QUAD_NEXT 2   /* quadrilateral continuing the strip */
#define JIX_MESA_HINT_STRIP_FIRST 3 /* first triangle of a triangle strip */
#define JIX_MESA_HINT_STRIP_NEXT 4  /* triangle continuing the strip */
#define JIX_MESA_HINT_FAN_FIRST 5   /* first triangle of a triangle fan */
#define JIX_MESA_HINT_FAN_NEXT 6    /* triangle continuing the fan */
#define JIX_MESA_HINT_MAX 6         /* a code above this skips the group */
#define JIX_MESA_HINT_BREAK 0x1     /* at a vertex: no edge from it to the next */

/* The renderer's cached mesh. It is only read while it lives. */
typedef struct {
  JIX_LONG n_vertices;
  JIX_LONG dimension; /* 2 or 3 */
  void *vertices;
  JIX_LONG vertex_type; /* 0 float, 1 double */
  JIX_LONG *conn;       /* the description's, or the generated one */
  JIX_LONG conn_length;
  JIX_LONG *line_conn;
  JIX_LONG line_conn_length;
  JIX_LONG hide_count;
  UCHAR *hide;
  JIX_LONG has_part_colors;
  JIX_GR_COLOR part_colors; /* copied whole; the data it points to is the caller's */
  JIX_LONG has_vert_colors;
  JIX_GR_COLOR vert_colors;
  float *normals;       /* per vertex: the description's or computed; null for 2-D */
  float *facet_normals; /* 3 per non-empty polygon; null for 2-D */
  float *tex_coords;
  JIX_ULONG ownership; /* JIX_MESA_POLY_OWN_* */
  UCHAR *hints;
} JIX_MESA_POLYGON_CACHE;

/* Slot 109: the cache record of a description, or null (the arrays handed
   over by ownership then stay the caller's). */
JIX_EXPORT void *JIX_MesaCreatePolygon(JIX_DS_CONTEXT *ctx, void *desc, JIX_ULONG ownership, int action,
                                       JIX_ERRSTATE *errstate);
/* Slot 110: frees the owned arrays and the record; returns 1. */
JIX_EXPORT int JIX_MesaDestroyPolygon(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);
/* Slot 111: draws a cache record into the current rendering context. */
JIX_EXPORT void JIX_MesaDrawPolygon(JIX_DS_CONTEXT *ctx, void *cache, int action, JIX_ERRSTATE *errstate);

JIX_END_DECLS

#endif
