// Loading the module, its session reset and its exit handler.
#include "gmem_module.hpp"

#include <exception>
#include <string>

#include "gmem_core.hpp"
#include "gmem_segment.hpp"

namespace gmem {

namespace {

JIX_MSG_ENTRY kMessages[] = {
    {const_cast<char *>("JIX_M_GMEM_INITFAIL"),
     const_cast<char *>("JIX_GMEM Initialization failed: Failed to register library routines")},
    {const_cast<char *>("JIX_M_GMEM_ERROR"), const_cast<char *>("JIX_GMEM Error: %s")},
    {const_cast<char *>("JIX_M_GMEM_WRITEVAR"), const_cast<char *>("JIX_GMEM Write variable error: %s")},
    {const_cast<char *>("JIX_M_GMEM_READVAR"), const_cast<char *>("JIX_GMEM Read variable error: %s")},
    {const_cast<char *>("JIX_M_GMEM_BMLCALLOBJMETHOD"),
     const_cast<char *>("JIX_GMEM BMLCallObjectMethod error: %s")},
};

// Defined once per process: a block name cannot be defined twice, and the
// module is loaded again after a full reset.
JIX_MSG_BLOCK g_block = nullptr;

void exit_handler() {
  State().Release();
  ReleaseCore();
}

}  // namespace

void Fail(int code, const char *text) {
  if (g_block)
    Core().MessageFromBlock(g_block, code, MSG_LONGJMP, text);
  else
    Core().Message(JIX_M_GENERIC, MSG_LONGJMP, text);
  std::terminate();  // MSG_LONGJMP does not return
}

}  // namespace gmem

using namespace gmem;

extern "C" __attribute__((visibility("default"))) int JIX_Load(void) {
  if (!HoldCore()) return 0;
  const CoreApi &core = Core();
  if (State().Initialize(nullptr) != 0 && State().LastErrorCode() != 0) {
    const std::string text = std::string("JIX_GMEM Intialization failed: ") + State().LastErrorText();
    core.Message(JIX_M_INTERR, MSG_LONGJMP, text.c_str());
  }
  if (!core.SysRtnAdd(kFunctions, 1, 1) || !core.SysRtnAdd(kProcedures, 0, 4))
    core.Message(JIX_M_INTERR, MSG_LONGJMP, "JIX_GMEM Initialization failed: Failed to register library routines.");
  core.ExitRegister(exit_handler);
  if (!g_block) g_block = core.MessageDefineBlock("JIX_MBLK_GMEM", 5, kMessages);
  return g_block != nullptr;
}

extern "C" __attribute__((visibility("default"))) void JIX_ResetSession(void) {
  // This process's mappings and records go; the memory lives on in other
  // processes, and the client library stays ready.
  State().UnmapAll();
  State().FreeListing();
  if (Core().ExitUnregister) Core().ExitUnregister(exit_handler);
}
