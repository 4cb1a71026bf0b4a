// The slots that join the widget layer's event engine to the native-window
// layer's message loop (processing and waiting, pending command lines), the
// keyboard focus and tab modes, the toolkit and display queries, and the
// slots on top-level bases (raise, lower, iconify, size, offset, title,
// default and cancel buttons, event bits). Widget timers are slot 17 of the
// window procedures' module (wid_w_proc.hpp). Main thread only.
#pragma once

#include "jix_export.h"
#include "widgets/widgets.hpp"
#include "windows/layer/winsys.hpp"

// Slot 8: delivers pending window messages; with wait, waits first for a
// message, a timer or the interrupt. 1 when a top-level base was closed by
// the user meanwhile.
int JIX_WSI_ProcessEvents(int wait);
// Slot 9: 1 when a command line waits on standard input.
int JIX_WSI_CommandInputPending();
// Slot 10: raises (1) or lowers the widget's top-level base.
void JIX_WSI_Show(WIDGET_REC *w, int raise);
// Slot 11: iconifies (1) or restores the top-level base.
void JIX_WSI_Iconify(WIDGET_REC *w, int iconify);
// Slot 12: STYLE, TOOLKIT and RELEASE of WIDGET_INFO(/VERSION), into the
// three strings at version_data.
void JIX_WSI_GetVersion(void *version_data);
// Slot 13: the busy cursor on (1) or off.
void JIX_WSI_SetHourglass(int on);
// Slot 14: the keyboard focus to the widget's window.
void JIX_WSI_SetInputFocus(WIDGET_REC *w);
// Slot 15: TAB_MODE given (checked against the widget: -124, -130, -122),
// or inherited from the parent when not given.
void JIX_WSI_SetTabMode(WIDGET_REC *w, int given, int mode);
// Slot 16: the widget's TAB_MODE.
int JIX_WSI_GetTabMode(WIDGET_REC *w);
// Slot 27: KBRD_FOCUS_EVENTS.
void JIX_WSI_SetKbrdFocusEvents(WIDGET_REC *w, int on);
// Slot 36: 1 when windows can be made (a display is reachable).
int JIX_WSI_DisplayAvailable();
// Slots 38 and 39: a FLOAT [width, height] of the client area, [x, y] of
// the window on the screen; without a window, the record's size and offsets.
JIX_VPTR JIX_WSI_TlbGetSize(WIDGET_REC *tlb);
JIX_VPTR JIX_WSI_TlbGetOffset(WIDGET_REC *tlb);
// Slot 40: TLB_SET_XOFFSET, TLB_SET_YOFFSET.
void JIX_WSI_TlbSetOffset(WIDGET_REC *tlb, int x_given, int x, int y_given, int y);
// Slot 41: TLB_SET_TITLE (null: none).
void JIX_WSI_TlbSetTitle(WIDGET_REC *tlb, JIX_STRING *title);
// Slot 42: DEFAULT_BUTTON, CANCEL_BUTTON (0: unchanged).
void JIX_WSI_SetDefaultCancel(WIDGET_REC *base, JIX_ULONG default_id, JIX_ULONG cancel_id);
// Slots 43, 44: FLOATING, MODAL.
int JIX_WSI_IsFloating(WIDGET_REC *tlb);
int JIX_WSI_IsModal(WIDGET_REC *tlb);
// Slots 45, 48, 53: the event bits of a group replaced by those given.
// Top-level: 1 size, 2 move, 4 iconify. Push button: 1 press and release.
// Draw: the WIDGET_CF_* event bits of the creation flag word (motion,
// button, viewport, expose, the two keyboard selections, wheel).
void JIX_WSI_SetTlbEvents(WIDGET_REC *tlb, int bits);
void JIX_WSI_SetPushbuttonEvents(WIDGET_REC *w, int bits);
void JIX_WSI_SetDrawEvents(WIDGET_REC *w, int bits);

// The widget whose window this is (by the ID the window holds), or null.
WIDGET_REC *JIX_WinWidgetFromWindow(jix::winsys::WindowId window);
// The graphics-window object of the first object-graphics draw widget below
// w (depth first), or null.
void *JIX_WinWidgetFirstDrawGraphics(WIDGET_REC *w);
// The procedure of every base's window: it notes a close by the user for
// slot 8, then acts as the bases' procedure.
long JIX_WinBaseWindowProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
