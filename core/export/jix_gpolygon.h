/*
 * Connectivity lists of polygons and polylines: groups {n, i1 ... in} of
 * vertex indices, -1 ending the list.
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

JIX_END_DECLS

#endif /* JIX_EXPORT_GPOLYGON_H */
