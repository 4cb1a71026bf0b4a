// The destinations' session-reset registration.
#include "ograph/dest/gdest.hpp"
#include "ograph/scene/classes.hpp"

extern "C" {

// A session reset destroys the device of every destination; the objects
// themselves survive it.
void JIX_igSrcDestRegisterReset(void) {
  if (JIX_STRUCT_DEF *sdef = JIX_StructDefJIXGRSRCDEST())
    JIX_ObjSetSessionResetFunc(sdef, JIX_igSrcDestDestroyDevice);
}

}  // extern "C"
