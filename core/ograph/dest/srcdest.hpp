// Services of the destinations that the draw traversal of graphics trees
// relies on: the guarded method call through which every DRAW and DRAWSELF
// runs, and the stack of aliased containers being drawn.
#pragma once

#include "jix_export.h"
#include "export/jix_ograph.h"

extern "C" {

// Calls a method of obj (kind, method, result, argc, argv without the
// object, argk, link and verbose as JIX_ObjCallMethod takes them) inside an
// error guard. Returns 0; or 1 when an error abandoned the method: the
// reference counts of obj and of the objects among the arguments are put
// back as they were before the call, and the context records the error (flags
// JIX_DS_CTX_F_ABORTED and JIX_DS_CTX_F_ERROR_PENDING, the error code in
// status) for the destination to raise once its draw has ended. With a null
// context the call is not guarded.
int JIX_igSrcDestCallDraw(JIX_DS_CONTEXT *ctx, int kind, JIX_IDENT *method, JIX_HEAPVAR *obj, JIX_VPTR result,
                          int argc, JIX_VPTR *argv, char *argk, JIX_HEAPVAR **link, int verbose);

// The context's alias stack: a nonzero container pushes it (the stack grows
// by 10 entries when full); 0 pops one entry, or with free_flag set frees the
// stack. 1, or 0 when the stack could not grow (the error performed with
// action and errstate).
int JIX_igDrawAliasState(JIX_DS_CONTEXT *ctx, JIX_HVID container, int free_flag, int action, JIX_ERRSTATE *errstate);

}  // extern "C"
