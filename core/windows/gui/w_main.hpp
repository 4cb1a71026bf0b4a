// The GUI layer's message pump: the yield host callback every wait of the
// system enters, and the accelerator pass every key message of a widget's
// window takes before its window procedure sees it. Main thread only.
#pragma once

#include "jix_export.h"

extern "C" {

// The yield callback. The wait and event word decides: 0x20 (the graphics
// message loop runs) returns at once; bit 31 of flags only polls the
// interrupt key and raises it as an interrupt (nothing is delivered);
// otherwise the pending window messages, timers and interactive-tools events
// are delivered until none is left, and while 0x10 or 0x8 is set the pump
// waits on (the window system, the timers, the wake pipe) until a handler or
// a front-end call clears them or an interrupt is asked for.
void JIX_WinYield(int flags);

// JIX_WinPreTranslateWidgetMessage and its key record are exported
// (jix_services.h).

}  // extern "C"

// The native accelerator pass of a top-level base (the native widget layer
// keeps the base's table and installs it): 1 when the key message was
// translated into the accelerator's command, else 0.
typedef int (*JIX_WIN_ACCEL_TRANSLATE)(WIDGET_REC *base, const JIX_WIN_KEY_MESSAGE *message);
// Installs the pass (null: none); the one it replaces is returned.
JIX_WIN_ACCEL_TRANSLATE JIX_WinSetAccelTranslator(JIX_WIN_ACCEL_TRANSLATE translate);

namespace jix {
// Has every key message of the native-window layer pass through
// JIX_WinPreTranslateWidgetMessage before its window procedure (start-up).
void win_install_key_filter();
}  // namespace jix
