// The software renderer as a library of its own (libjix_mesa.so: the
// renderer's ograph/render/mesa_*.cpp and the BUFFER driver
// ograph/dest/bufmesa_dev.cpp, drawing through Mesa's off-screen library,
// beside the core library). The core reaches it through the calls listed
// here: the BUFFER driver's init (the first table build of a session that
// uses object graphics) and the renderer's exported calls, which the core
// defines too, loading the library at the first call (mesa_library.cpp). A
// program that links the renderer's code with the core's objects (the unit
// tests) calls it directly.
#pragma once

#include "jix_export.h"
#include "ograph/dest/bufmesa_dev.hpp"
#include "ograph/dest/gdest.hpp"
#include "ograph/dest/srcdest.hpp"
#include "ograph/dest/wmesa_dev.hpp"

// The renderer's exported calls: result, name, parameters, arguments.
#define JIX_MESA_LIBRARY_CALLS(X)                                                                                  \
  X(void *, JIX_MesaCreatePolygon,                                                                                \
    (JIX_DS_CONTEXT * ctx, void *desc, JIX_ULONG ownership, int action, JIX_ERRSTATE *errstate),                  \
    (ctx, desc, ownership, action, errstate))                                                                     \
  X(int, JIX_MesaDestroyPolygon, (JIX_DS_CONTEXT * ctx, void *cache, int action, JIX_ERRSTATE *errstate),         \
    (ctx, cache, action, errstate))                                                                               \
  X(void, JIX_MesaDrawPolygon, (JIX_DS_CONTEXT * ctx, void *cache, int action, JIX_ERRSTATE *errstate),           \
    (ctx, cache, action, errstate))                                                                               \
  X(void *, JIX_MesaCreatePolyline, (JIX_DS_CONTEXT * ctx, void *desc, int owns, int action, JIX_ERRSTATE *errstate), \
    (ctx, desc, owns, action, errstate))                                                                          \
  X(void, JIX_MesaUpdatePolyline,                                                                                 \
    (JIX_DS_CONTEXT * ctx, void *cache, void *desc, int action, JIX_ERRSTATE *errstate),                          \
    (ctx, cache, desc, action, errstate))                                                                         \
  X(void, JIX_MesaChoosePolylineEmitter, (JIX_DS_CONTEXT * ctx, JIX_MESA_POLYLINE_CACHE * cache), (ctx, cache))

// The core's functions the renderer calls that the core does not export:
// result, name, parameters, arguments.
#define JIX_MESA_CORE_CALLS(X)                                                                                     \
  X(void *, JIX_DSCreateTexture,                                                                                  \
    (JIX_DS_CONTEXT * ctx, void *desc, int *converted, int a, int b, int c, int d, int action,                    \
     JIX_ERRSTATE *errstate),                                                                                     \
    (ctx, desc, converted, a, b, c, d, action, errstate))                                                         \
  X(void, JIX_DSSetViewport, (JIX_DS_CONTEXT * ctx, const float *viewport), (ctx, viewport))                      \
  X(JIX_MM *, JIX_MMCreate, (int action, JIX_ERRSTATE *errstate), (action, errstate))                             \
  X(void, JIX_MMIdentity_d, (double *dst), (dst))                                                                 \
  X(int, JIX_WMesaMakeCurrent, (JIX_WMESA_CONTEXT * context), (context))                                          \
  X(int, JIX_igDrawAliasState,                                                                                    \
    (JIX_DS_CONTEXT * ctx, JIX_HVID container, int free_flag, int action, JIX_ERRSTATE *errstate),                \
    (ctx, container, free_flag, action, errstate))                                                                \
  X(int, JIX_igSrcDestPushContext, (void *context, JIX_SRCDEST_REACTIVATE_FN reactivate), (context, reactivate))  \
  X(int, JIX_igSrcDestPopContext, (void), ())

namespace jix {

// What the core reaches in the library: the BUFFER driver's init, each call
// of the list and each thin-line emitter.
struct MesaLibrary {
  decltype(&::JIX_BufferDSInit) JIX_BufferDSInit;
#define JIX_MESA_LIBRARY_MEMBER_(result, name, params, args) decltype(&::name) name;
  JIX_MESA_LIBRARY_CALLS(JIX_MESA_LIBRARY_MEMBER_)
#undef JIX_MESA_LIBRARY_MEMBER_
#define JIX_MESA_LIBRARY_EMITTER_(name) JIX_MESA_POLYLINE_EMITTER JIX_MesaPolyline##name;
  JIX_MESA_POLYLINE_EMITTERS_(JIX_MESA_LIBRARY_EMITTER_)
#undef JIX_MESA_LIBRARY_EMITTER_
};

// What the renderer calls in the core beyond its exported interface.
struct MesaCoreCalls {
#define JIX_MESA_CORE_MEMBER_(result, name, params, args) decltype(&::name) name;
  JIX_MESA_CORE_CALLS(JIX_MESA_CORE_MEMBER_)
#undef JIX_MESA_CORE_MEMBER_
};

constexpr const char *kMesaLibraryFile = "libjix_mesa.so";
// extern "C" const MesaLibrary *jix_mesa_library(const MesaCoreCalls *core)
constexpr const char *kMesaLibraryEntry = "jix_mesa_library";

}  // namespace jix
