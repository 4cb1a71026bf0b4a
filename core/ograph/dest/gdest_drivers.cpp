// The entries of the drivers whose destinations are not on this platform
// yet: each gives back the copy of the default table it was handed and
// answers null. They stay out of the driver pairs until their destinations
// land: a pair whose entry answers null is reported (-540) each time the
// tables are built, while a pair without an entry is skipped silently.
#include "jix_export.h"

namespace {

JIX_DS_TABLE *leave_out(JIX_DS_TABLE *base) {
  if (base) JIX_MemFree(base, "device table", MSG_RET);
  return nullptr;
}

}  // namespace

extern "C" {

JIX_DS_TABLE *JIX_PrinterDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) { return leave_out(base); }
JIX_DS_TABLE *VRMLD_Init(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) { return leave_out(base); }

}  // extern "C"
