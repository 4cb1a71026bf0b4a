// The analytic region of interest (class JIXANROI): its instance part, the
// keyword records of its property methods and the native routines through
// which the region classes (the drawable region, the region group) create,
// edit and read a region's vertex list.
//
// The internal routines never raise on their own: each problem is issued
// into the caller's error state with MSG_SUPPRESS and the error flag is set
// (a pending message is first printed with MSG_INFO). The method that owns
// the state raises the collected error at its end.
#pragma once

#include "jix_export.h"
#include "ograph/roi/roigeom.hpp"

// Bits of JIX_ANROI_INSTANCE::flags.
#define JIX_ANROI_F_VERTS_CHANGED 0x1  // vertices changed since the device caches were updated
#define JIX_ANROI_F_RANGES_STALE 0x2   // ROI_XRANGE/YRANGE/ZRANGE out of date
#define JIX_ANROI_F_PLANE_STALE 0x4    // PLANE out of date
#define JIX_ANROI_F_INTERIOR 0x10      // the region is marked interior

#define JIX_ANROI_VERSION 851
#define JIX_ANROI_DEFAULT_BLOCKSIZE 100

// Region types.
#define JIX_ANROI_TYPE_POINTS 0
#define JIX_ANROI_TYPE_PATH 1
#define JIX_ANROI_TYPE_POLYGON 2

// Neighbour bits of JIX_anROIReplaceVertices and the removal kernels: widen
// the returned ranges by the vertex before the run (1) and after it (2).
#define JIX_ANROI_NEIGHBOUR_BEFORE 0x1
#define JIX_ANROI_NEIGHBOUR_AFTER 0x2

// The settable keywords (INIT and SETPROPERTY; TYPE only at INIT). A
// method's keyword record embeds this after its JIX_KW_RESULT_FIRST_FIELD;
// a subclass record embeds it beside its own fields.
typedef struct {
  int block_size_given;
  JIX_LONG block_size;
  int data_given;
  JIX_VPTR data;  // the caller's variable
  int double_given;
  JIX_LONG dbl;
  int interior_given;
  JIX_LONG interior;
  int type_given;
  JIX_LONG type;
} JIX_ANROI_SETKW;

// The GETPROPERTY outputs (null when not asked for).
typedef struct {
  JIX_VPTR block_size;
  JIX_VPTR data;
  JIX_VPTR dbl;
  JIX_VPTR interior;
  JIX_VPTR n_verts;
  JIX_VPTR roi_xrange;
  JIX_VPTR roi_yrange;
  JIX_VPTR roi_zrange;
  JIX_VPTR type;
} JIX_ANROI_GETKW;

// Tag positions inside an ALL structure, in the order BLOCK_SIZE, DOUBLE,
// INTERIOR, N_VERTS, ROI_XRANGE, ROI_YRANGE, ROI_ZRANGE, TYPE.
#define JIX_ANROI_NALLTAGS 8

extern "C" {

// The JIXANROI part of an object (found through JIXANROI_TOP), or null when
// the object's class has no such part; no message.
JIX_ANROI_INSTANCE *JIX_anROIInstance(JIX_HEAPVAR *obj);
// Validates the heap identifier (JIX_ObjValidate under action) and locates
// its JIXANROI part. Null after the validation message when the identifier
// names nothing, or after JIX_M_OBJREF_BAD under action when the object has
// no region part. *roi (when not null) receives the part.
JIX_HEAPVAR *JIX_anROIValidate(JIX_HVID id, int action, JIX_ANROI_INSTANCE **roi);
// The data of the region's vertex buffer (FLOAT or DOUBLE triples by
// PRECISION), or null when DATA does not validate (JIX_ObjValidate under
// action: a region that never held vertices reports the null reference).
void *JIX_anROIVertices(const JIX_ANROI_INSTANCE *roi, int action);

// The INIT body: defaults, the positional vertices argv[1 .. argc-1]
// (argv[0] is the object), then the keywords. On failure the buffer is
// freed, the collected error raised with action (nothing for MSG_SUPPRESS)
// and the result is 0.
int JIX_anROIInit(JIX_HEAPVAR *obj, int argc, JIX_VPTR *argv, JIX_ANROI_SETKW *kw, int action,
                  JIX_ERRSTATE *errstate);
// Applies BLOCK_SIZE, DOUBLE, DATA, INTERIOR and, with is_init, TYPE. With
// an action other than MSG_SUPPRESS a collected error is raised and the flag
// cleared. error_flag and errstate may be null.
void JIX_anROISetProperties(JIX_HEAPVAR *obj, JIX_ANROI_SETKW *kw, int is_init, int *error_flag, int action,
                            JIX_ERRSTATE *errstate);
// Stores the requested properties; with all (a one-element structure
// temporary) also its fields at the tag positions all_tags[8].
void JIX_anROIGetProperties(JIX_HEAPVAR *obj, JIX_ANROI_GETKW *kw, JIX_VPTR all, const int *all_tags, int action,
                            JIX_ERRSTATE *errstate);
// Fills the dimension records of the three range tags of an ALL structure
// (each at least two elements): one dimension of 2.
void JIX_anROISetRangeTagDims(JIX_HEAPVAR *obj, JIX_MEMINT *xdims, JIX_MEMINT *ydims, JIX_MEMINT *zdims);

// Makes room for n vertices in the element type of PRECISION. 1 on success.
int JIX_anROIReserve(JIX_HEAPVAR *obj, JIX_LONG64 n, int *error_flag, JIX_ERRSTATE *errstate);
// Recomputes the three ranges over the used vertices and clears the
// ranges-stale bit; a missing buffer is reported (MSG_RET).
void JIX_anROIComputeRanges(JIX_HEAPVAR *obj);
// The number of vertices held by k vertex arguments (one [2, N] or [3, N]
// array, or two or three arrays or scalars); 0 on error.
JIX_MEMINT JIX_anROICountVertexArgs(int k, JIX_VPTR *args, int *error_flag, JIX_ERRSTATE *errstate);
// Replaces the run start .. finish (finish < 0: start + n - 1; finish <
// start wraps) with the n vertices of the k arguments. minv and maxv receive
// the ranges of the new vertices, widened by the neighbours asked for. 1 on
// success.
int JIX_anROIReplaceVertices(JIX_HEAPVAR *obj, JIX_MEMINT start, JIX_MEMINT finish, int k, JIX_VPTR *args,
                             JIX_MEMINT n, double minv[3], double maxv[3], int neighbours, int *error_flag,
                             JIX_ERRSTATE *errstate);
// Deletes the buffer; DATA, NALLOCVERTS and NUSEDVERTS become 0.
void JIX_anROIFreeData(JIX_HEAPVAR *obj);
// Removes count vertices from start (reading cyclically) out of used; minv
// and maxv receive the ranges of the removed vertices and the neighbours
// asked for. Return 1.
int JIX_anROIRemoveVerticesFloat(float *v, JIX_MEMINT used, JIX_MEMINT start, JIX_MEMINT count, double minv[3],
                                 double maxv[3], int neighbours);
int JIX_anROIRemoveVerticesDouble(double *v, JIX_MEMINT used, JIX_MEMINT start, JIX_MEMINT count, double minv[3],
                                  double maxv[3], int neighbours);

}  // extern "C"

namespace jix {

// The method routines of JIXANROI, for their rows in it_table.cpp. argv[0]
// is the object.
JIX_VPTR anroi_init(int argc, JIX_VPTR argv[], char *argk);
void anroi_cleanup(int argc, JIX_VPTR argv[], char *argk);
void anroi_appenddata(int argc, JIX_VPTR argv[], char *argk);
void anroi_replacedata(int argc, JIX_VPTR argv[], char *argk);
void anroi_removedata(int argc, JIX_VPTR argv[], char *argk);
void anroi_setproperty(int argc, JIX_VPTR argv[], char *argk);
void anroi_getproperty(int argc, JIX_VPTR argv[], char *argk);
void anroi_rotate(int argc, JIX_VPTR argv[], char *argk);
void anroi_translate(int argc, JIX_VPTR argv[], char *argk);
void anroi_scale(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR anroi_containspoints(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR anroi_computegeometry(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
