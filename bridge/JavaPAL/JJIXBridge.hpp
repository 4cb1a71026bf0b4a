// The bridge layer as the Java adapter reaches it: libjix_bml.so, loaded
// when Java loads the adapter (JNI_OnLoad), from the adapter's own folder,
// else from where the install locator finds it with "BmlDir"
// (JIX_BML_BMLDIR). Its routines are called through Bml().
#pragma once

#include <string>

#include "jix_bml.h"

namespace jjix {

// clang-format off
#define JJIX_BML_ROUTINES(X)                                                                                       \
  X(Abort) X(AllocateMemory) X(AttachObject) X(BeginTransaction) X(CallMethod) X(CreateObject) X(DestroyObject)    \
  X(EndTransaction) X(ExecuteString) X(GetJIXVariable) X(GetLastError) X(GetObjVariableName) X(GetProperty)        \
  X(ObjRefCookie2Hvid) X(OnEvent) X(RegisterIMSCallback) X(RegisterNotifyCallback) X(RegisterOutputCallback)      \
  X(RegisterWrapper) X(ReleaseMemory) X(ReleaseWrapper) X(SetJIXVariable) X(SetProperty) X(UnregisterIMSCallback) \
  X(UnregisterNotifyCallback) X(UnregisterOutputCallback)
// clang-format on

struct BmlRoutines {
#define JJIX_BML_SLOT(name) decltype(&JIX_BML_##name) name = nullptr;
  JJIX_BML_ROUTINES(JJIX_BML_SLOT)
#undef JJIX_BML_SLOT
};

// The bound routines; every one is there once Java has loaded the adapter.
const BmlRoutines &Bml();

// Loads the bridge layer and binds its routines: empty on success, else
// the reason (where the library was looked for, or what it lacks).
std::string LoadBridgeLayer();

}  // namespace jjix
