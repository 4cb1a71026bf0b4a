// The exported C interface (jix_gmem.h): each call goes to the one state of
// the process.
#include "gmem_segment.hpp"
#include "jix_gmem.h"

using gmem::State;

int JIX_GMEM_Initialize(JIX_GMEM_INIT_OPTIONS *options) { return State().Initialize(options); }

void JIX_GMEM_Release(void) { State().Release(); }

int JIX_GMEM_MapSegment(const char *name, uint64_t size, int lock_protect, int hidden) {
  return State().MapSegment(name, size, lock_protect, hidden);
}

int JIX_GMEM_UnmapSegment(const char *name, int destroy) { return State().UnmapSegment(name, destroy); }

int JIX_GMEM_WriteVar(const char *name, JIX_VARIABLE *value, int scalar_only, int byte_order,
                      JIX_GMEM_STATUS *status) {
  return State().WriteVar(name, value, scalar_only, byte_order, status);
}

JIX_VARIABLE *JIX_GMEM_ReadVar(const char *name, int in_place, JIX_GMEM_STATUS *status) {
  return State().ReadVar(name, in_place, status);
}

JIX_VARIABLE *JIX_GMEM_GetTempVar(const char *name, JIX_GMEM_STATUS *status) {
  return State().GetTempVar(name, status);
}

void JIX_GMEM_CleanupTempVars(const char *name) { State().CleanupTempVars(name); }

const char *JIX_GMEM_GetLastError(void) { return State().LastErrorText(); }
