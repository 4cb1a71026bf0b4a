// The start and the end of the GUI layer: the host's main window, the
// display measurement, the backing-store preference, the host callbacks the
// layer serves (modal and run-time-error boxes, the bell, the message pump of
// windows/gui/w_main.hpp), the grey-ramp palette, the interrupt key, and the exit
// handler. There are no window classes to register (the native-window layer
// takes the class name of each window when it is made), no OLE and no DDE
// client here. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "jix_export.h"

extern "C" {

// 1 from JIX_WinInitGUI on; the native widget layer sets it to 0 while it
// changes widgets itself, and back.
extern int JIX_WinNotifyEnabled;

// First start-up step: records the host's main window (null when none);
// then, once, measures the display, takes the backing-store preference and
// (in a pump mode with a display) serves the modal-message callback, unless
// the host registered one before.
void JIX_WinInitMainWindow(void *main_window);
// Registers JIX_WinScreenRetainCommit as the commit callback of
// JIX_GR_WIN_RETAIN and calls it once.
void JIX_WinScreenInit(void);
// The preference JIX_GR_WIN_RETAIN into the WIN device's default backing
// store; returns it.
int JIX_WinScreenRetainCommit(void);
// The modal-message callback: a warning box with the text and the title
// (the flags are not used); on standard error when no box can be shown.
void JIX_WinModalMessageBox(const char *title, const char *text, int flag1, int flag2);
// Last start-up step (once): the pump in a pump mode, the exit handler, the
// run-time-error and bell callbacks, the notification switch, the palette,
// the interrupt key.
void JIX_WinInitGUI(void);
// The run-time-error callback: an error box titled "Runtime Error", kept in
// front; on standard error when no box can be shown.
void JIX_WinRuntimeErrorBox(const char *text);
// The bell callback: the display's bell, else BEL on a terminal's standard
// error.
void JIX_WinRingBell(void);
// Makes the grey-ramp palette once (as many entries as the WIN device's
// colour table) and clears the WIN device's current target when no window is
// open. 1, or -1 after the box "Unable to create initial palette.
// Exiting..." when it cannot be made.
int JIX_WinInitPalette(void *window);
// The exit handler: the busy cursor while the widgets, the WIN windows, the
// class cursor and the registered cursors go. At process exit (the run-time
// library's exit handlers) the window system's objects are left to the
// process and only the state is cleared.
void JIX_WinExitHandler(void);
// Shutdown: there is no COM to uninitialise on this platform.
void JIX_WinOleUninitialize(void);

}  // extern "C"

// The display characteristics into the WIN device (screen facts of the
// native-window layer: the X server's screen before the toolkit's application
// object exists, its primary screen after).
void JIX_WinMeasureDisplay();

namespace jix {

// The host's main window noted at start-up, or null.
void *win_main_window();
// True when the core runs as a runtime, without a command line, as the
// out-of-process server or for the development environment: the modes in
// which the layer serves the pump, the boxes and the bell.
bool win_pump_mode();
// True after JIX_WinInitGUI, until the exit handler.
bool win_gui_initialised();
// True when the interrupt key was pressed since the last call: the
// terminal's (SIGINT), or Ctrl+Break on a window of the toolkit.
bool win_hotkey_arrived();
// The grey ramp of JIX_WinInitPalette (0x00RRGGBB), empty before it.
const std::vector<std::uint32_t> &win_grey_ramp();
// Called by the run-time library's exit handlers before they run the core's:
// from then on no window-system object is touched.
void win_process_exiting();

}  // namespace jix
