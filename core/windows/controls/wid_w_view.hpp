// Pointer tracking and the view of a scrolling draw widget.
//
// Tracking: the GUI layer keeps one reference to the widget under the
// pointer; a change of it posts WIDGET_TRACKING events (ENTER 0 for the
// widget left, then ENTER 1 for the widget entered) for widgets with
// TRACKING_EVENTS. The reference is dropped when its record is released.
//
// The view: a scrolling draw widget's window lives in a scroll frame (its
// linked window, w_prop.hpp) whose two scroll bars hold the position of the
// visible part, from the left and from the top of the drawing in pixels.
// The view origin is the visible part's lower-left corner counted from the
// drawing's lower-left corner (x right, y up). Main thread only.
#pragma once

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// Makes w (or null: no widget) the widget under the pointer; the previous
// one is returned. Nothing happens when w already is.
WIDGET_REC *SetTrackingWidget(WIDGET_REC *w);
WIDGET_REC *JIX_WinTrackingWidget();
// The pointer's messages to a widget's window: a move or the pointer coming
// in makes the widget the one under the pointer; the pointer leaving it (for
// another window, or out of the top-level base's window) ends that, so
// that the widget reports ENTER 0 also when nothing else is entered.
// Other messages change nothing.
void JIX_WinTrackPointer(WIDGET_REC *w, const jix::winsys::Message &m);
// The record is released: the reference to it, if it is the tracked one,
// goes.
void JIX_WinTrackingForget(const WIDGET_REC *w);
// Slot 26: TRACKING_EVENTS on (nonzero) or off.
void JIX_WSI_SetTrackingEvents(WIDGET_REC *w, int on);

// The view origin (0, 0 for an unrealized widget or one without a frame).
void GetDrawViewport(WIDGET_REC *w, int *x, int *y);
// Slot 50: [x, y] of GetDrawViewport as a LONG temporary.
JIX_VPTR JIX_WSI_GetDrawView(WIDGET_REC *w);
// Slot 51: scrolls the drawing so that the view origin becomes (x, y) as
// far as the drawing allows; an object-graphics window shown in it is told.
void JIX_WSI_SetDrawView(WIDGET_REC *w, int x, int y);

// Whether a scrolling draw widget or base needs its scroll bars now
// (SCROLL or APP_SCROLL — for a base its map — and a visible part smaller
// than the drawing), kept in the record; nonzero when they were needed
// before or are now.
int JIX_WinUpdateScrollbarsNeeded(WIDGET_REC *w);
// The scroll bars are shown at the moment (as last decided above).
int JIX_WinScrollbarsOn(const WIDGET_REC *w);

// Tells the object-graphics window object of a draw widget its client
// rectangle, its virtual size and the visible origin; 0 when the
// identifier names no heap variable, else 1 (0 also when the window
// destination is gone).
int JIX_WinDrawUpdateObjectWindow(WIDGET_REC *w, JIX_HVID object);
