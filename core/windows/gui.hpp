// The steps of start-up and shutdown that belong to the Windows GUI layer.
// On this platform there is no main-window message queue, no window classes,
// no global hot key and no COM: the functions below do only what has a
// meaning here, and say in their bodies what they leave out and why.
#pragma once

namespace jix {

// First start-up step: notes the host's main window (null when none).
void win_init_main_window(void *hwnd);
// The host's main window noted at start-up, or null.
void *win_main_window();
// Second start-up step (yield, exit, run-time-error and bell callbacks,
// window classes, the interrupt key, OLE).
void win_init_gui();
// True when the interrupt key was pressed since the last call.
bool win_hotkey_arrived();
// Shutdown: COM is uninitialised.
void win_ole_uninitialize();

}  // namespace jix
