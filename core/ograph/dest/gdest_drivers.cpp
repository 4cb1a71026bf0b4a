// The entry of the driver whose destination is not on this platform
// yet: it gives back the copy of the default table it was handed and
// answers null. It stays out of the driver pairs until its destination
// lands: a pair whose entry answers null is reported (-540) each time the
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

}  // extern "C"
