// Host callbacks: the core's calls of the functions a host registers with
// JIX_UicbReg* (jix_services.h). Every slot is null until a host registers
// it; calling a slot that is not set does nothing (or gives the answer the
// comment says), so the core runs the same with and without a host display.
#pragma once

#include "jix_export.h"

extern "C" {

// Shows a modal message box with title and text.
void JIX_UicbModalMsg(const char *title, const char *text, int flag1, int flag2);
int JIX_UicbModalMsgIsRegistered(void);
void JIX_UicbRingBell(void);
int JIX_UicbRingBellIsRegistered(void);
// The process is about to end (flag 0) or the core is being shut down
// (flag 1).
void JIX_UicbDeathHint(int flag);
// Control returns to the executive; messages pass 1 before an error unwinds.
void JIX_UicbExecutiveExit(int flag);
// A new built-in routine was registered.
void JIX_UicbNewJIXRoutine(JIX_IDENT *name, int flag, int is_function);
// The line input was interrupted.
void JIX_UicbRlineInterruptWarn(void);
// Paging of long output: 0 quit, 1 next page, 2 next line. Only meaningful
// when registered; 0 otherwise.
int JIX_UicbToutMoreQuery(void);
int JIX_UicbToutMoreQueryIsRegistered(void);
// Start-up has written its texts (banner and message of the day).
void JIX_UicbInitTextDone(void);
// The working directory changed to dir.
void JIX_UicbWorkingDirChange(const char *dir);

}  // extern "C"
