#include "host/uicb.hpp"

namespace {

JIX_UICB_TABLE g_table;

// Calls a slot when it is set, else gives the default answer.
template <class R, class F, class... Args> R call_or(R fallback, F slot, Args... args) {
  return slot ? slot(args...) : fallback;
}
template <class F, class... Args> void call_if_set(F slot, Args... args) {
  if (slot) slot(args...);
}

}  // namespace

JIX_UICB_TABLE &jix::uicb_table() { return g_table; }

JIX_VPTR jix::fn_jixnotify(int argc, JIX_VPTR argv[], char *) {
  const char *name = JIX_VarGetString(argv[0]);
  JIX_MEMINT answer = JIX_UicbJIXNotify(name, argc > 1 ? argv[1] : nullptr, argc > 2 ? argv[2] : nullptr);
  return JIX_GettmpLong64(static_cast<JIX_LONG64>(answer));
}

extern "C" {

#define UICB(N, T) \
  T JIX_UicbReg##N(T cb) { \
    T previous = g_table.N; \
    g_table.N = cb; \
    return previous; \
  }
#include "host/uicb_list.hpp"
#undef UICB

void JIX_UicbBMLNotify(int code, const char *text1, const char *text2) {
  call_if_set(g_table.BMLNotify, code, text1, text2);
}
void JIX_UicbBreakpointMoved(const char *file, int requested_line, int used_line) {
  call_if_set(g_table.BreakpointMoved, file, requested_line, used_line);
}
void JIX_UicbCompilerOpenFile(const char *path) { call_if_set(g_table.CompilerOpenFile, path); }
void JIX_UicbDeathHint(int flag) { call_if_set(g_table.DeathHint, flag); }
void JIX_UicbDebugSend(const char *file, int line, const char *routine) {
  call_if_set(g_table.DebugSend, file, line, routine);
}
void JIX_UicbDelvar(const char *name) { call_if_set(g_table.Delvar, name); }
void JIX_UicbExecutiveExit(int flag) { call_if_set(g_table.ExecutiveExit, flag); }
void JIX_UicbExitDone(int status) { call_if_set(g_table.ExitDone, status); }
void *JIX_UicbGetAppWindow(void) { return call_or<void *>(nullptr, g_table.GetAppWindow); }
int JIX_UicbGetKbrd(int wait, int flag) { return call_or<int>(0, g_table.GetKbrd, wait, flag); }
void JIX_UicbHelpTopic(const char *topic) { call_if_set(g_table.HelpTopic, topic); }
void JIX_UicbInitTextDone(void) { call_if_set(g_table.InitTextDone); }
JIX_MEMINT JIX_UicbJIXNotify(const char *name, JIX_VARIABLE *value1, JIX_VARIABLE *value2) {
  return call_or<JIX_MEMINT>(0, g_table.JIXNotify, name, value1, value2);
}
void JIX_UicbModalMsg(const char *title, const char *text, int flag1, int flag2) {
  call_if_set(g_table.ModalMsg, title, text, flag1, flag2);
}
int JIX_UicbModalMsgIsRegistered(void) { return g_table.ModalMsg != nullptr; }
void JIX_UicbNewJIXRoutine(JIX_IDENT *name, int flag, int is_function) {
  call_if_set(g_table.NewJIXRoutine, name, flag, is_function);
}
void JIX_UicbOpenFile(const char *path, int flag) { call_if_set(g_table.OpenFile, path, flag); }
void JIX_UicbPathChange(JIX_STRING *path) { call_if_set(g_table.PathChange, path); }
void JIX_UicbPromptChange(JIX_STRING *prompt) { call_if_set(g_table.PromptChange, prompt); }
int JIX_UicbResetSessionDialog(void) { return call_or<int>(1, g_table.ResetSessionDialog); }
void JIX_UicbResetSessionDone(void) { call_if_set(g_table.ResetSessionDone); }
void JIX_UicbRingBell(void) { call_if_set(g_table.RingBell); }
int JIX_UicbRingBellIsRegistered(void) { return g_table.RingBell != nullptr; }
void JIX_UicbRlineDisplayFkeys(int argc, JIX_VPTR *argv, int all_keys) {
  call_if_set(g_table.RlineDisplayFkeys, argc, argv, all_keys);
}
int JIX_UicbRlineFromKbrd(int continuation, int flags) {
  return call_or<int>(0, g_table.RlineFromKbrd, continuation, flags);
}
void JIX_UicbRlineInterruptWarn(void) { call_if_set(g_table.RlineInterruptWarn); }
void JIX_UicbRuntimeError(const char *text) { call_if_set(g_table.RuntimeError, text); }
void JIX_UicbSendInputMessage(unsigned message, JIX_MEMINT param1, JIX_MEMINT param2) {
  call_if_set(g_table.SendInputMessage, message, param1, param2);
}
void JIX_UicbSetForegroundWindow(void *window) { call_if_set(g_table.SetForegroundWindow, window); }
void JIX_UicbShowBreakpoint(const char *file, int line, int code) {
  call_if_set(g_table.ShowBreakpoint, file, line, code);
}
int JIX_UicbShowCompileErr(const char *file, int line, int column, int flag) {
  return call_or<int>(0, g_table.ShowCompileErr, file, line, column, flag);
}
int JIX_UicbToutMoreQuery(void) { return call_or<int>(0, g_table.ToutMoreQuery); }
int JIX_UicbToutMoreQueryIsRegistered(void) { return g_table.ToutMoreQuery != nullptr; }
void JIX_UicbUpdateBreakpoints(void) { call_if_set(g_table.UpdateBreakpoints); }
void JIX_UicbUpdateLog(int flag) { call_if_set(g_table.UpdateLog, flag); }
void JIX_UicbVariablesChanged(void) { call_if_set(g_table.VariablesChanged); }
void JIX_UicbWDEMacroChange(void) { call_if_set(g_table.WDEMacroChange); }
void JIX_UicbWidgetProcEvCBIssued(void) { call_if_set(g_table.WidgetProcEvCBIssued); }
void JIX_UicbWorkingDirChange(const char *dir) { call_if_set(g_table.WorkingDirChange, dir); }
void JIX_UicbYield(int flags) { call_if_set(g_table.Yield, flags); }

}  // extern "C"
