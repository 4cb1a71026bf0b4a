// The session reset (see session_reset.hpp). The order matters: the main
// program's variables go before the heap they may point into, COMMON blocks
// and system variables before the heap, the structure registry marks the
// classes to drop before the class definitions go, and the routines go after
// the classes whose method caches point at them.
#include "compiler/interp/session_reset.hpp"

#include <cstring>

#include "compiler/interp/frame.hpp"
#include "compiler/devtools/profiler.hpp"
#include "dgraphics/graphics.hpp"
#include "host/dlink.hpp"
#include "host/dlm.hpp"
#include "host/objbridge.hpp"
#include "host/timers.hpp"
#include "host/uicb.hpp"
#include "runtime/messages/unwind.hpp"
#include "widgets/widgets.hpp"

namespace jix {

void session_reset_main_program() {
  try {
    JIX_MainFrameAddPendingVars();
  } catch (const MessageUnwind &) {
  }
  JIX_MainVarsDelete();
  JIX_RoutineReset(JIX_MainProgram());
  JIX_FRAME *f = main_frame();
  f->resume = nullptr;
  f->stmt_start = nullptr;
  f->ioerror_target = 0;
  f->catch_var = nullptr;  // its variable is gone
  f->catch_resume = nullptr;
  f->code_offset = 0;
  f->on_error = 0;
  f->on_error_set = 0;
}

namespace {

// Counting stays suspended for the whole reset, so that deleting one record
// cascades into none that the following steps free themselves.
struct RefCountSuspended {
  RefCountSuspended() { JIX_HeapRefCountSuspend(0, 0); }
  ~RefCountSuspended() { JIX_HeapRefCountSuspend(1, 0); }
  RefCountSuspended(const RefCountSuspended &) = delete;
  RefCountSuspended &operator=(const RefCountSuspended &) = delete;
};

void reset_subsystems(bool full) {
  JIX_DebugClearAllBreakpoints();
  // Every widget goes, without KILL_NOTIFY routines (and what an error in one
  // left behind first).
  JIX_WidgetProcessDeferredDestroy();
  JIX_WidgetDestroyAll(1);
  JIX_igSessionFreeCursors();
  JIX_FileCloseAllUnits(1, 0);
  JIX_CommonBlockFreeAll();
  JIX_HandleFreeAll();
  JIX_DlmResetSession();
  JIX_SysvarResetSession();
  JIX_GraphicsResetSession();
  JIX_HeapVarFreeAll();
  JIX_StructResetSession(full ? 0 : 1);
  JIX_ObjResetSessionDefs();
  JIX_ObjBridgeResetSession(full ? 1 : 0);
  JIX_UserRoutinesFreeAll();
  JIX_prf_reset_profiler();
  JIX_PathCacheClear();
  JIX_CpuResetFromPrefs();
  if (full) {
    JIX_SysRtnResetSession();
    JIX_MessageResetSession();
    JIX_GrForgetLoadedDrivers();
    JIX_DLinkUnloadAll();  // a RESIDENT module's library stays loaded (host/dlm.hpp)
    JIX_DlmReloadAll();
  }
}

}  // namespace

void session_reset(bool full) {
  {
    RefCountSuspended suspended;
    try {
      JIX_InterpUnwindTo(nullptr);
    } catch (const MessageUnwind &) {
    }
    session_reset_main_program();
    reset_subsystems(full);
    JIX_UicbResetSessionDone();
  }
  JIX_AsyncTimerReset(1);
}

}  // namespace jix

using namespace jix;

extern "C" {

void JIX_MainVarsDelete(void) {
  JIX_FRAME *f = current_frame();
  int32_t n = f->routine ? f->routine->n_vars : 0;
  for (int32_t i = 0; i < n; ++i) {
    JIX_VPTR v = frame_slot(f, static_cast<uint32_t>(i) * sizeof(JIX_VARIABLE));
    JIX_Delvar(v);
    std::memset(v, 0, sizeof *v);
  }
}

}  // extern "C"
