// The front end's numbered settings and wait conditions. A front end that
// loads the core exchanges state with it by selector: the accelerator table
// of its main window (0), the line-reading state (1), the terminal size (2),
// the wait and event word (3), the registry base key and its length (18,
// 19), whether a window belongs to the widget system (27), and two requests:
// end the session (36) and show a help topic (42). The registry groups (13,
// 15, 16, 23, 33, 34, 35, 38) are not kept yet and answer 0. Main thread only.
#pragma once

#include "jix_export.h"

extern "C" {

// The GUI layer's wait and event word: 0x1 waiting for widget input, 0x4,
// 0x8 waiting for graphics input, 0x10 waiting for a command line, 0x20 the
// graphics message loop runs, 0x40 events queued, 0x80, 0x100 a graphics
// destination holds its device context.
extern JIX_ULONG JIX_WinEventFlags;

// JIX_GetValue, JIX_SetValue and JIX_SetWait are exported (jix_services.h).
// 0: the GUI layer keeps no queue of command lines.
int JIX_WinCommandPending(void);
// The registry base key of the development environment's settings,
// SOFTWARE\<maker>\JIX\jix_ and the release made into a path part.
const char *JIX_WinRegBaseKey(void);

}  // extern "C"

inline constexpr int kGuiStateSetting = 3;
inline constexpr JIX_ULONG kGuiStateContextAcquired = 0x100;
