// The window procedures of bases, of the outer windows of tables, droplists
// and comboboxes, and of the scroll frames around scrolling drawings; widget
// timers; and the routines every widget procedure shares (context events,
// a widget's font and title, menu entries by command identifier).
//
// The procedures are procedures of the native-window layer (winsys.hpp):
// they turn its messages and the controls' notifications into widget events
// and keep the record in step with the window. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>

#include "jix_export.h"
#include "windows/layer/winsys.hpp"

struct JIX_WIN_FONT;  // dgdevices/fonts/win_fonts.hpp

// The class procedures: "JIXTLBWidget" (every base), "JIXWidgetWndClass"
// (the outer window of a table, droplist or combobox), "JIXScrollParent"
// (the scroll frame) and "JIXScrollClient" (the drawing in it). 0 when the
// message was handled, else the layer's default.
long TlbWidgetWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long WidgetWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long ScrollParentWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long ScrollClientWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);

// The close request of a base (the window's close and the window menu's
// Close): a WIDGET_KILL_REQUEST event when the program asked for one; a
// deferred destruction (unmapped, closed-pending) when it has DELAY_DESTROY,
// a KILL_NOTIFY routine or is managed; else the base is destroyed.
void JIX_WinBaseCloseRequest(WIDGET_REC *base);

// Slot 17: arms the widget's timer (seconds × 1000 ms, 10 when that is 0)
// in native periods of at most 65535 ms, the rest kept in timer_rest; a
// timer armed again replaces the one waiting.
void JIX_WSI_SetTimer(WIDGET_REC *w, double seconds);
// A widget timer's period ended (id: the widget's): the next chunk is armed
// while any is left, else a WIDGET_TIMER event is posted.
void WidgetTimerProc(JIX_ULONG id);
// A widget timer that could not be armed again posted its event and left
// -703 for the core: raised here (the widget slots' way back from the pump).
void JIX_WinRaiseTimerFailure();
// The record is released: its timer, if armed, goes.
void JIX_WinTimerForget(JIX_ULONG id);

// Posts a WIDGET_CONTEXT event (row and column 0 for non-table widgets).
void QueueContextEvent(WIDGET_REC *w, int x, int y, int row, int column);
// A right-button release over a widget with CONTEXT_EVENTS: the context
// event at the pointer (unsigned 16-bit halves of its position); true when
// it was one.
bool JIX_WinContextRelease(WIDGET_REC *w, const jix::winsys::Message &message);
// Releases the widget's font (a JIX_WIN_FONT made for it) and its title.
// Null does nothing.
void FreeWidgetFontAndTitle(jix::winsys::WindowId window, WIDGET_REC *w);
// The widget's own font, made on first use from the font name its creation
// stored (FONT, or the default widget font name); null (the default GUI
// font) when the name is empty or gives no font, and for the types without
// a font name. A table's and a property sheet's font are their own
// (kept in font, never made here). A name that does not parse raises -629.
const JIX_WIN_FONT *JIX_WinWidgetFont(const WIDGET_REC *w);
// Gives the widget's window its font (nothing for the default font).
void JIX_WinApplyWidgetFont(const WIDGET_REC *w, jix::winsys::WindowId window);
// True for the types whose font JIX_WinWidgetFont makes.
bool JIX_WinHasWidgetFont(int type);
// The first menu entry below w (depth first, children in order) whose
// command identifier is id, or null.
WIDGET_REC *FindMenuEntry(WIDGET_REC *w, int id);
// The same in the menu bar of a top-level base; null without one.
WIDGET_REC *FindMenuBarEntry(WIDGET_REC *tlb, int id);
// Command identifiers of menu items start here.
constexpr int kFirstMenuCommand = 1274;
// The command identifier of a menu entry (held where other widgets hold
// their outer window), or 0 for a widget that is no menu entry.
int JIX_WinMenuCommand(const WIDGET_REC *w);

// Writes a field of a queued event's structure at its byte offset (the
// structure's image: ID, TOP and HANDLER take bytes 0 to 11).
template <class T> void JIX_WinEventPut(WIDGET_EVENT_NODE *node, std::size_t offset, T value) {
  std::memcpy(node->data.bytes + offset, &value, sizeof value);
}
// Clears the wait bit of JIX_WinEventFlags (a wait for widget input ends)
// and posts a node of that kind on w.
WIDGET_EVENT_NODE *JIX_WinPostUserEvent(WIDGET_REC *w, int kind);

// ---- The procedures of the other controls (wid_w_proc_controls.cpp) ----------------
//
// Each reports what the user does as the widget's events before the control
// acts, and answers 0 where the message ends (the control never sees it).

// A slider is a scroll bar of positions 0 to 10000: steps, pages and the
// thumb become WIDGET_SLIDER events (DRAG 1 while a DRAG slider's thumb is
// dragged); its keys act in the direction the user sees; a DRAG slider
// drags its thumb itself.
long SliderWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
bool SliderIsHorizontal(jix::winsys::WindowId window);
// The bar (screen coordinates) and its thumb (pixels from the bar's start).
struct SliderGeometry {
  jix::winsys::Rect bar;
  int thumb_start = 0, thumb_end = 0;
};
SliderGeometry SliderThumbGeometry(jix::winsys::WindowId window);
// The position under the pointer of a drag (its track length and grab
// offset); the current position in *old_position when given.
int SliderPosFromPoint(jix::winsys::WindowId window, const jix::winsys::Message &message, int track, int grab,
                       int *old_position);
// The thumb of a realized slider goes where its value is.
void JIX_WinSliderShowValue(WIDGET_REC *w);

// A text widget: characters, deletions, pastes and selections become the
// WIDGET_TEXT_CH, STR, DEL and SEL events (with ALL_EVENTS; Return also for
// an EDITABLE one). Offsets count bytes of the text with a line break once.
// The control's command characters: Ctrl+A selects all, Ctrl+X cuts,
// Ctrl+C copies, Ctrl+V pastes the clipboard's text, which the message
// carries in its text (empty: nothing to paste).
long TextWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
// The selection now: its offset and length (either may be null); the length.
long TextGetSel(WIDGET_REC *w, long *offset, long *length);
// Whether the selection differs from the one last reported, and that one
// noted.
bool TextSelChanged(const WIDGET_REC *w, long offset, long length);
int TextRememberSel(WIDGET_REC *w, long offset, long length);

// Lists (WIDGET_LIST: CLICKS 1 a selection, 2 a double click), droplists
// (WIDGET_DROPLIST when an item was chosen), comboboxes (WIDGET_COMBOBOX:
// the item chosen, or INDEX -1 with the text typed, reported on Return and
// when the edit field loses the focus) and labels (tracking, context).
// A droplist's and a combobox's window holds its list or edit field too:
// their procedures (DropComboListProc, ComboEditProc) take part first.
// kSelChange with code 0 is a choice, with code 1 a move through the open
// list (which only a combobox with LIST_EVENTS reports).
// Notifications that come while JIX_WinNotifyEnabled is 0 report nothing.
long ListWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long DroplistWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long DropComboListProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long ComboboxWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
long ComboEditProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
void ComboboxQueueTextEvent(jix::winsys::WindowId edit);
// The item a combobox reported last, as the program selected it (its
// choosing it again reports nothing).
void ComboboxSetLastSelect(WIDGET_REC *w, int index);
long LabelWndProc(jix::winsys::WindowId window, const jix::winsys::Message &message);
