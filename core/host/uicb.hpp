// Host callbacks: the registry of the functions a host registers with
// JIX_UicbReg* (core/export/jix_services.h), one slot per registration entry
// (JIX_UICB_TABLE), and the core's calls of them. Calling a slot that is not
// set does nothing, or gives the answer noted here, so the core runs the same
// with and without a host display.
#pragma once

#include "jix_export.h"

// The registry: one slot per JIX_UicbReg* entry, null until registered.
struct JIX_UICB_TABLE {
#define UICB(N, T) T N = nullptr;
#include "host/uicb_list.hpp"
#undef UICB
};

namespace jix {
// The registry itself (for the host-facing parts of the core and tests).
JIX_UICB_TABLE &uicb_table();
// JIXNOTIFY(identifier [, value1 [, value2]]): the host's JIXNotify answer as
// a LONG64 (0 when no host listens). The values reach the host as they are,
// so it may change them.
JIX_VPTR fn_jixnotify(int argc, JIX_VPTR argv[], char *argk);
}  // namespace jix

extern "C" {

void JIX_UicbBMLNotify(int code, const char *text1, const char *text2);
void JIX_UicbBreakpointMoved(const char *file, int requested_line, int used_line);
void JIX_UicbCompilerOpenFile(const char *path);
void JIX_UicbDeathHint(int flag);
void JIX_UicbDebugSend(const char *file, int line, const char *routine);
void JIX_UicbDelvar(const char *name);
void JIX_UicbExecutiveExit(int flag);
void JIX_UicbExitDone(int status);
// The host's application window; null when not registered.
void *JIX_UicbGetAppWindow(void);
// One key read by the host (wait flag); 0 when not registered.
int JIX_UicbGetKbrd(int wait, int flag);
void JIX_UicbHelpTopic(const char *topic);
void JIX_UicbInitTextDone(void);
// A notification to the host; its answer, 0 when not registered.
JIX_MEMINT JIX_UicbJIXNotify(const char *name, JIX_VARIABLE *value1, JIX_VARIABLE *value2);
void JIX_UicbModalMsg(const char *title, const char *text, int flag1, int flag2);
int JIX_UicbModalMsgIsRegistered(void);
void JIX_UicbNewJIXRoutine(JIX_IDENT *name, int flag, int is_function);
void JIX_UicbOpenFile(const char *path, int flag);
void JIX_UicbPathChange(JIX_STRING *path);
void JIX_UicbPromptChange(JIX_STRING *prompt);
// Nonzero to go on with a session reset; 1 when no dialog is registered.
int JIX_UicbResetSessionDialog(void);
void JIX_UicbResetSessionDone(void);
void JIX_UicbRingBell(void);
int JIX_UicbRingBellIsRegistered(void);
// 0 no line, 1 a line read into the line buffer, 2 process events and ask again; 0 when not registered.
// The function-key listing of HELP, /KEYS (all_keys for /ALL_KEYS) by the host.
void JIX_UicbRlineDisplayFkeys(int argc, JIX_VPTR *argv, int all_keys);
int JIX_UicbRlineFromKbrd(int continuation, int flags);
void JIX_UicbRlineInterruptWarn(void);
void JIX_UicbRuntimeError(const char *text);
void JIX_UicbSendInputMessage(unsigned message, JIX_MEMINT param1, JIX_MEMINT param2);
void JIX_UicbSetForegroundWindow(void *window);
void JIX_UicbShowBreakpoint(const char *file, int line, int code);
// Where a compile error is (flag 1 before the message, 0 after); 0 when not registered.
int JIX_UicbShowCompileErr(const char *file, int line, int column, int flag);
// Paging of long output: 0 quit, 1 next page, 2 next line; 0 when not registered.
int JIX_UicbToutMoreQuery(void);
int JIX_UicbToutMoreQueryIsRegistered(void);
void JIX_UicbUpdateBreakpoints(void);
void JIX_UicbUpdateLog(int flag);
void JIX_UicbVariablesChanged(void);
// The development environment's macros changed.
void JIX_UicbWDEMacroChange(void);
void JIX_UicbWidgetProcEvCBIssued(void);
void JIX_UicbWorkingDirChange(const char *dir);
void JIX_UicbYield(int flags);

}  // extern "C"
