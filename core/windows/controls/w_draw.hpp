// The windows of draw widgets: the drawing window, and for a scrolling one
// the scroll frame around it (the two are each other's linked window,
// w_prop.hpp) whose bars show which part of the drawing is in view. Sizes
// given later and re-placement keep the three in step. Main thread only.
#pragma once

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

// Makes the windows of a draw widget at realization: 1, or 0 with the
// failure reported through the message action (0: raised with the long-jump
// action) and error state. A direct-graphics draw widget is a window of the
// WIN device (JIX_WinCreateDirectDrawWindow); an object-graphics one shows
// its drawing in a window of its own that the object's window destination
// is given.
int JIX_WinCreateDrawWidget(WIDGET_REC *w, int action, JIX_ERRSTATE *errstate);
// A window of the WIN device in the widget's parent (in its scroll frame with
// SCROLL or APP_SCROLL): the next free WIN window index becomes !D.WINDOW
// with the window's size, and the WIN device draws into it.
int JIX_WinCreateDirectDrawWindow(WIDGET_REC *w, int action, JIX_ERRSTATE *errstate);
// The scroll frame of a scrolling draw widget at the widget's place (the
// drawing window is made inside it); 0 when the parent has no window.
jix::winsys::WindowId JIX_WinCreateScrollParent(WIDGET_REC *w);
// A changed drawing or screen size of a realized draw widget applied to its
// windows.
void JIX_WinResizeDrawWindow(WIDGET_REC *w);
// A realized draw widget re-placed after relayout.
void JIX_WinMoveDraw(WIDGET_REC *w);
// A framed drawing that does not scroll lies inside a border: a window of
// the widget's place beneath the drawing, made with the drawing and gone
// with the widget (here).
void JIX_WinDrawBorderFree(WIDGET_REC *w);
// The frame's bars for a visible part `view` (frame coordinates) of a
// drawing whose top-left corner lies at (left, top) in the frame; the
// bars needed are recorded.
void JIX_WinUpdateViewportScroll(jix::winsys::WindowId frame, WIDGET_REC *w, const jix::winsys::Rect &view, int left,
                                 int top);

struct JIX_WIN_DRAW_WIDGET;
// The place of the drawing window of an object-graphics draw widget, for the
// window destination while the widget is being created (widget is the
// draw widget's record): 1 and the record filled, else 0.
int JIX_WinDrawWidgetPlacement(const void *widget, JIX_WIN_DRAW_WIDGET *out);
// The window object of an object-graphics draw widget is gone (its drawing
// window destroyed): the widget shows none from now on.
void JIX_WinDrawObjectGone(void *widget);

namespace jix {

// The drawing window's size: without SCROLL the laid-out size; with SCROLL
// and APP_SCROLL the viewport (each side the drawing's when that is given
// and smaller); with SCROLL alone the drawing area.
void draw_window_size(const WIDGET_REC *w, int *width, int *height);

}  // namespace jix
