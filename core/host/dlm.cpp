#include "host/dlm.hpp"

extern "C" JIX_SYSFUN_DEF2 *JIX_DlmResolveRoutine(JIX_SYSFUN_DEF2 *) {
  JIX_Message(JIX_M_INTERR, MSG_LONGJMP, "loading dynamically loadable modules (JIX_DlmResolveRoutine) is not available");
  return nullptr;
}
