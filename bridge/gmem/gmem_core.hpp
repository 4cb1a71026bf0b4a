// The core's entry points that the module routines use. The library does
// not link the core: it finds the core already in the process (the program
// or the bridge layer loaded it), and only a C client without a core has it
// loaded through the install locator.
#pragma once

#include "jix_export.h"

namespace gmem {

// clang-format off
#define GMEM_CORE_ENTRIES(X)                                                                               \
  X(SysRtnAdd) X(KWFree) X(KWProcessByOffset) X(ExitRegister) X(ExitUnregister) X(VarCopy) X(VarGetString) \
  X(VarTypeConvert) X(TypeSizeFunc) X(Gettmp) X(Deltmp) X(StrDup) X(MakeTempArray) X(MakeTempVector)       \
  X(Tout) X(Message) X(MessageFromBlock) X(MessageDefineBlock)
// clang-format on

struct CoreApi {
#define GMEM_CORE_SLOT(name) decltype(&::JIX_##name) name = nullptr;
  GMEM_CORE_ENTRIES(GMEM_CORE_SLOT)
#undef GMEM_CORE_SLOT
};

// The entry points; every slot is set while the core is held.
const CoreApi &Core();
// Finds the core and every entry point, in the order above; false (and
// nothing held) when the core or an entry point is missing.
bool HoldCore();
// Gives the core back and forgets the entry points.
void ReleaseCore();

}  // namespace gmem
