// A loadable Device Services driver for tests: its init marks the table it
// is given, so that a test sees that this module's init ran on it.
#include "jix_export.h"

namespace {

int module_style = 0;
void set_style(JIX_DS_CONTEXT *, int style) { module_style = style + 1000; }
int get_depth_function(JIX_DS_CONTEXT *) { return module_style; }

}  // namespace

extern "C" JIX_EXPORT JIX_DS_TABLE *JIX_ObjGrDev_Init(JIX_DS_TABLE *base, const JIX_DS_DRIVER *) {
  base->reserved = 0x5D5D;
  base->SetStyle = set_style;
  base->GetDepthFunction = get_depth_function;
  return base;
}
