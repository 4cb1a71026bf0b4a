// GLU's polygon tessellator as a library of its own (libjix_tess.so, from
// ograph/render/tess/tess_glu.cpp, beside the core library): the exported calls
// it holds (jix_tess.h, and JIX_gluScaleImage of jix_grimage.h), which the
// core defines too, loading the library at the first call (tess_library.cpp).
// A program that links the tessellator's code with the core's objects (the
// unit tests) calls it directly.
#pragma once

#include "jix_export.h"

// Each call: result, name, parameters, arguments.
#define JIX_TESS_LIBRARY_CALLS(X) \
  X(void *, JIX_MesaTessInit, (int quiet), (quiet)) \
  X(void, JIX_MesaTessBegin, (void *tess), (tess)) \
  X(void, JIX_MesaTessContour, \
    (void *tess, const float *vertices, const JIX_LONG *conn, JIX_LONG count, JIX_LONG base), \
    (tess, vertices, conn, count, base)) \
  X(void, JIX_MesaTessContour_d, \
    (void *tess, const double *vertices, const JIX_LONG *conn, JIX_LONG count, JIX_LONG base), \
    (tess, vertices, conn, count, base)) \
  X(JIX_LONG *, JIX_MesaTessEnd, \
    (void *tess, JIX_LONG first_new, JIX_LONG *conn_len, double **new_vertices, JIX_LONG *n_new, const double *aux, \
     JIX_LONG n_aux, int action, JIX_ERRSTATE *errstate), \
    (tess, first_new, conn_len, new_vertices, n_new, aux, n_aux, action, errstate)) \
  X(void, JIX_MesaTessCleanup, (void *tess), (tess)) \
  X(void, JIX_MesaTessBeginCB, (unsigned int type), (type)) \
  X(void, JIX_MesaTessVertexCB, (void *data), (data)) \
  X(void, JIX_MesaTessEndCB, (void), ()) \
  X(void, JIX_MesaTessCombineCB, (double coords[3], void *data[4], float weights[4], void **out), \
    (coords, data, weights, out)) \
  X(void, JIX_MesaTessIgnoreError, (unsigned int code), (code)) \
  X(void, JIX_MesaTessReportError, (unsigned int code), (code)) \
  X(int, JIX_gluScaleImage, \
    (unsigned int format, int width_in, int height_in, unsigned int type_in, const void *data_in, int width_out, \
     int height_out, unsigned int type_out, void *data_out, int action, JIX_ERRSTATE *errstate), \
    (format, width_in, height_in, type_in, data_in, width_out, height_out, type_out, data_out, action, errstate))

namespace jix {

// What the core reaches in the library: each call of the list.
struct TessLibrary {
#define JIX_TESS_LIBRARY_MEMBER_(result, name, params, args) decltype(&::name) name;
  JIX_TESS_LIBRARY_CALLS(JIX_TESS_LIBRARY_MEMBER_)
#undef JIX_TESS_LIBRARY_MEMBER_
};

constexpr const char *kTessLibraryFile = "libjix_tess.so";
// extern "C" const TessLibrary *jix_tess_library(void)
constexpr const char *kTessLibraryEntry = "jix_tess_library";

}  // namespace jix
