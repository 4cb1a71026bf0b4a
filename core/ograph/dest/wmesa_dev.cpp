// The current software window rendering context: one process-wide pointer,
// main thread only.
#include "ograph/dest/wmesa_dev.hpp"

namespace {

JIX_WMESA_CONTEXT *g_current = nullptr;

}  // namespace

extern "C" {

int JIX_WMesaMakeCurrent(JIX_WMESA_CONTEXT *context) {
  g_current = context;
  return 1;
}

JIX_WMESA_CONTEXT *JIX_MesaWindowRcGetCurrent(void) { return g_current; }

}  // extern "C"
