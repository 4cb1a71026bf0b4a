/*
 * Geometry and window routines of Device Services that the drivers and the
 * atoms share: vertex and facet normals of polygon meshes and grid surfaces,
 * a triangle normal, the length of a 2-D segment, the six planes of a view
 * frustum, 2-D tests of image tiles against the view, the window geometry
 * after a resize or a scroll, the parser of vector-font names and the hash
 * of font names.
 *
 * Points are float triples (x, y, z); the _d variants read double triples.
 * Normals are always written as float triples. A vector is made unit by
 * dividing it by the square root of its squared length (computed in double)
 * unless that squared length is exactly 1.0 or not above 0.
 */
#ifndef JIX_EXPORT_OGDS_GEOM_H
#define JIX_EXPORT_OGDS_GEOM_H

JIX_BEGIN_DECLS

/* Vertex normals (3 per vertex, or null) and facet normals (3 per group of
   the connectivity whose count is not 0, or null) of a polygon mesh. Without
   a connectivity list the vertices form one polygon whose normal goes to
   every vertex and to the single facet. A group whose indices run past the
   list ends the walk; a group holding an index outside 0 ... n_vertices - 1
   adds nothing to any vertex and its facet normal is not written, although
   the facet output still moves past it. Sums are not made unit. */
JIX_EXPORT void JIX_DSComputePolyNormals(const float *vertices, JIX_LONG n_vertices, const JIX_LONG *conn,
                                         JIX_LONG conn_length, float *vertex_normals, float *facet_normals);
JIX_EXPORT void JIX_DSComputePolyNormals_d(const double *vertices, JIX_LONG n_vertices, const JIX_LONG *conn,
                                           JIX_LONG conn_length, float *vertex_normals, float *facet_normals);
/* Normals of a grid of width x height vertices, row after row: with per_cell
   set the unit normal of each vertex's own edge pair, else the average of the
   unit normals of the edge pairs around it. */
JIX_EXPORT void JIX_DSComputeSurfaceNormals(const float *vertices, JIX_LONG width, JIX_LONG height, float *normals,
                                            int per_cell);
/* The unit normal of (a - b) x (c - b). */
JIX_EXPORT void JIX_DSFaceNormal(const float *a, const float *b, const float *c, float *normal);
JIX_EXPORT float JIX_DSLineLength(float x0, float y0, float x1, float y1);
/* The six planes {a, b, c, d} (inner side a x + b y + c z + d >= 0) of the
   volume of A.B, in the order right, left, bottom, top, far, near of the
   unit cube; returns the length the last plane was divided by. */
JIX_EXPORT float JIX_DSExtractFrustum(float *planes, const float *a, const float *b);
JIX_EXPORT double JIX_DSExtractFrustum_d(double *planes, const double *a, const double *b);
/* 1 when segment p1 p2 meets segment q1 q2 (ends included; parallel and
   collinear segments never meet). Points are float pairs. */
JIX_EXPORT int JIX_DSSegmentsIntersect(const float *p1, const float *p2, const float *q1, const float *q2);
/* 1 when segment p q meets an edge of the quadrilateral of four corners. */
JIX_EXPORT int JIX_DSSegmentHitsQuad(const float *p, const float *q, const float *corners);
/* 1 when the centre of rect {x, y, width, height} lies inside the
   counter-clockwise quadrilateral of four corners (8 floats). */
JIX_EXPORT int JIX_DSCheckVPinBV(const float *corners, const JIX_LONG *rect);
/* 1 when an edge of the volume of eight corners (two quadrilaterals, corner
   k joined to corner k + 4; 16 floats) crosses an edge of rect. */
JIX_EXPORT int JIX_DSCheckVPBVIntersection(const float *corners, const JIX_LONG *rect);

/* The window destination owning ctx after its native window was made or
   resized to rect {x, y, width, height}: the context's target rectangle,
   CLIENTDIMENSIONS, LOCATION and DIMENSIONS (in the window's UNITS). Nothing
   when the destination is gone. */
JIX_EXPORT void JIX_igWindowUpdateDimensions(JIX_DS_CONTEXT *ctx, const JIX_LONG *rect);
/* VIRTUAL_DIMENSIONS (and ORIGINAL_VIRTUAL_DIMENSIONS) with set_virtual,
   VISIBLE_LOCATION with set_visible, from device pixels; 1, or 0 when the
   destination is gone. */
JIX_EXPORT int JIX_igWindowSetScrollState(JIX_DS_CONTEXT *ctx, int set_virtual, float virtual_width,
                                          float virtual_height, int set_visible, float visible_x, float visible_y);

/* The vector font number (3 ... 29) of a name "hershey[*n]" (any case, the
   first part any prefix of "hershey"), or 0 when it names no vector font. */
JIX_EXPORT int JIX_DSParseHersheyFontName(const char *name);
/* The case-insensitive hash of a font name. */
JIX_EXPORT JIX_ULONG JIX_DSNameHash(const char *name);

JIX_END_DECLS

#endif
