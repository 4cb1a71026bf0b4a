/*
 * Connectivity lists of polygons and polylines: groups {n, i1 ... in} of
 * vertex indices, -1 ending the list; the clipping of polygon meshes.
 */
#ifndef JIX_EXPORT_GPOLYGON_H
#define JIX_EXPORT_GPOLYGON_H

JIX_BEGIN_DECLS

/* Checks the n_entries entries of list against n_vertices vertices and
   counts its non-empty groups into *n_polygons. Each defect is reported
   (JIX_M_GR2_BADCONNECT, returning): "bad vertex count" (a count below -1)
   and "invalid final polygon" (a group running past the end) end the list
   there with -1; "invalid vertex reference" (an index outside the vertices)
   zeroes the group, count and indices, so that it reads as empty groups.
   With strict the first defect returns 0 and nothing is repaired; else the
   list is repaired in place and the result is 1. */
JIX_EXPORT int JIX_GrPolyMakeConnArrValid(JIX_LONG *list, JIX_LONG64 n_entries, JIX_LONG64 n_vertices,
                                          JIX_LONG64 *n_polygons, int strict);

/* Clips the polygon mesh of the nverts vertices verts (x, y, z triples) and
   the list conn of nconn entries by the plane a*x + b*y + c*z + d = 0
   (plane holds a, b, c, d), keeping where the plane's value is <= 0 for side
   1 and > 0 for any other side. Polygons are split into their fan
   triangles, each kept, dropped or cut; a cut point on an edge is shared by
   the triangles that meet there, and output triangles keep the input's
   winding. The new vertices and the new list (groups {3, i, j, k}, no -1 at
   the end) are allocated with JIX_MemAlloc and belong to the caller; when
   nothing is kept they are one vertex (0, 0, 0) and the list [-1]. With
   auxdata_in (k values per input vertex, BYTE or converted to FLOAT, the
   last dimension nverts) auxdata_out receives the values of the output
   vertices; cut_verts (when not null) receives the output indices of the
   vertices on the plane, or -1 when there are none. Bad secondary data is
   raised with MSG_LONGJMP; bad connectivity is reported with
   JIX_M_CLIP_BADCONN, returning. Returns the number of output triangles. */
JIX_EXPORT JIX_LONG JIX_MeshClipPlane(const float *plane, JIX_INT side, const float *verts, JIX_LONG nverts,
                                      const JIX_LONG *conn, JIX_LONG nconn, float **out_verts, JIX_LONG *out_nverts,
                                      JIX_LONG **out_conn, JIX_LONG *out_nconn, JIX_VPTR auxdata_in,
                                      JIX_VPTR auxdata_out, JIX_VPTR cut_verts);

JIX_END_DECLS

#endif /* JIX_EXPORT_GPOLYGON_H */
