/*
 * The polygon tessellator: polygons given as vertex arrays and connectivity
 * lists (groups {n, i1 ... in}; each group is one contour, holes come from
 * the odd winding rule), possibly concave, self-intersecting or with holes,
 * turned into triangles over the caller's vertex numbering, with the
 * vertices the tessellator had to make where edges cross.
 *
 * Calling order: JIX_MesaTessInit, JIX_MesaTessBegin (or gluBeginPolygon
 * on the handle, which is the tessellator itself), one or more
 * JIX_MesaTessContour or JIX_MesaTessContour_d, JIX_MesaTessEnd,
 * JIX_MesaTessCleanup. A handle serves further polygons until its cleanup.
 * One tessellation runs at a time, on the main thread: a JIX_MesaTessEnd
 * called while another runs is refused with JIX_M_INTERR.
 */
#ifndef JIX_EXPORT_TESS_H
#define JIX_EXPORT_TESS_H

JIX_BEGIN_DECLS

/* A tessellator; null when one cannot be made (the caller reports
   JIX_M_GR2_TESS_NOGLU). quiet: nonzero ignores the tessellator's errors,
   0 reports each (JIX_M_GR2_TESS_ERROR, returning). */
JIX_EXPORT void *JIX_MesaTessInit(int quiet);
/* Starts a polygon on the handle. */
JIX_EXPORT void JIX_MesaTessBegin(void *tess);
/* Adds contours: without conn, the count vertices (x, y, z floats) in order
   as one contour; with conn (count entries), one contour per group of 3 or
   more indices, up to -1, a group running past count or an invalid count.
   Vertex k is numbered base + k. The indices in conn must name vertices. */
JIX_EXPORT void JIX_MesaTessContour(void *tess, const float *vertices, const JIX_LONG *conn, JIX_LONG count,
                                    JIX_LONG base);
/* The same for x, y, z doubles; without conn nothing is added when count is
   below 3. */
JIX_EXPORT void JIX_MesaTessContour_d(void *tess, const double *vertices, const JIX_LONG *conn, JIX_LONG count,
                                      JIX_LONG base);
/* Ends the polygon: the triangles as groups {3, i, j, k} (no -1 at the end;
   *conn_len receives the length), allocated with the core allocator and
   owned by the caller. New vertices are numbered from first_new; each is
   3 + n_aux doubles (x, y, z and its auxiliary values, interpolated from
   aux, n_aux per caller vertex); they go to *new_vertices (the caller frees
   them) or are dropped when new_vertices is null, their count to *n_new.
   Null when memory ran out: the failure is recorded in errstate (a null
   errstate stands for one of the module's) and raised with action unless
   action is MSG_SUPPRESS. Null also when another tessellation is running:
   JIX_M_INTERR, recorded and raised the same way (an unwinding action is
   raised once the running tessellation has left the tessellator). A
   message raised while the tessellator calls back is raised again once it
   has returned, and the result is dropped. */
JIX_EXPORT JIX_LONG *JIX_MesaTessEnd(void *tess, JIX_LONG first_new, JIX_LONG *conn_len, double **new_vertices,
                                     JIX_LONG *n_new, const double *aux, JIX_LONG n_aux, int action,
                                     JIX_ERRSTATE *errstate);
/* Deletes the tessellator; null is ignored. */
JIX_EXPORT void JIX_MesaTessCleanup(void *tess);

/* The callbacks JIX_MesaTessInit registers (begin, vertex, end, combine and
   error: ignore when quiet, else report JIX_M_GR2_TESS_ERROR with MSG_RET
   and the tessellator's text for the code). They work on the running
   tessellation and raise nothing through the tessellator. */
JIX_EXPORT void JIX_MesaTessBeginCB(unsigned int type);
JIX_EXPORT void JIX_MesaTessVertexCB(void *data);
JIX_EXPORT void JIX_MesaTessEndCB(void);
JIX_EXPORT void JIX_MesaTessCombineCB(double coords[3], void *data[4], float weights[4], void **out);
JIX_EXPORT void JIX_MesaTessIgnoreError(unsigned int code);
JIX_EXPORT void JIX_MesaTessReportError(unsigned int code);

/* Triangulates one polygon in a single call: *n_vertices vertices of three
   floats (x, y, z), with the contour list conn of conn_len entries or, when
   conn is null, the vertices in order as one contour. Returns the triangles
   as groups {3, i, j, k} (*result_len entries, allocated with the core
   allocator, the caller frees them), or null when no triangle came out
   (*result_len 0) or a pointer argument is missing or *n_vertices <= 0.
   When crossings made new vertices, *new_vertices receives a new array of
   the old vertices followed by the new ones (the caller frees it) and
   *n_vertices grows by their count; else *new_vertices is null. Failures
   are raised with action (errstate null: a local one). */
JIX_EXPORT JIX_LONG *JIX_igTessTriangulatePolygon(const float *vertices, JIX_LONG *n_vertices, const JIX_LONG *conn,
                                                  JIX_LONG conn_len, JIX_LONG *result_len, float **new_vertices,
                                                  int action, JIX_ERRSTATE *errstate);

JIX_END_DECLS

#endif /* JIX_EXPORT_TESS_H */
