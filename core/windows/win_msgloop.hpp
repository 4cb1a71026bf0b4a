// The exported message loop (JIX_Win32MessageLoop, export/jix_services.h)
// and its state word, over the native-window layer's pump and wait.
#pragma once

#include "jix_export.h"

// Bits of the state word.
inline constexpr JIX_ULONG kWinLoopNoEvent = 0x1;  // no event yet
inline constexpr JIX_ULONG kWinLoopStop = 0x2;     // stop after this message
inline constexpr JIX_ULONG kWinLoopInside = 0x20;  // inside the loop
inline constexpr JIX_ULONG kWinLoopQuit = 0x40;    // quit

namespace jix {

// The loop's state word (main thread only).
JIX_ULONG &win_loop_state();

}  // namespace jix

// Waits for the next window message and delivers it: 0 when no window
// system runs (the loop's quit), else 1. An interrupt key pressed meanwhile
// is raised as an interrupt after the delivery.
int JIX_WinMessageLoopGet(void);
