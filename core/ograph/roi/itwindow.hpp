// JIXitWindow, the on-screen window of the interactive tools: a JIXgrWindow
// whose graphics tree is a scene of the language-level class JIXITGRSCENE,
// with two notifiers (JIXITNOTIFIER) that pass window events on to
// observers, an event mask and an event queue (itevent.hpp); and the
// routines MAKE_EVENT_MASK and QUERY_EVENT_MASK.
#pragma once

#include "jix_export.h"

namespace jix {

// Event-mask bits: the six of the mask keywords, then the class's own.
inline constexpr JIX_ULONG kItMaskButton = 0x01, kItMaskMotion = 0x02, kItMaskKeyboard = 0x04,
                           kItMaskTracking = 0x08, kItMaskTimer = 0x10, kItMaskWheel = 0x20, kItMaskExpose = 0x100,
                           kItMaskResize = 0x200, kItMaskScroll = 0x400;
inline constexpr JIX_LONG kItWindowSceneShown = 0x2;  // JIXITWINDOWFLAGS

// The JIXITWINDOW part of an instance, in tag order.
struct ItWindowData {
  JIX_LONG64 top;
  JIX_LONG flags;
  JIX_LONG eventmask;
  JIX_HVID eventnotifier;
  JIX_HVID timereventnotifier;
  JIX_HVID scene;
  JIX_LONG64 bottom;
};
ItWindowData *it_window_data(JIX_HEAPVAR *obj);

// The methods (argv[0] is the object) and the two routines.
JIX_VPTR itwin_init(int argc, JIX_VPTR argv[], char *argk);
void itwin_cleanup(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR itwin_restore(int argc, JIX_VPTR argv[], char *argk);
void itwin_getproperty(int argc, JIX_VPTR argv[], char *argk);
void itwin_setproperty(int argc, JIX_VPTR argv[], char *argk);
void itwin_add(int argc, JIX_VPTR argv[], char *argk);
void itwin_remove(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR itwin_getscene(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR itwin_getcurrentview(int argc, JIX_VPTR argv[], char *argk);
void itwin_setcurrentview(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR itwin_getselecteditems(int argc, JIX_VPTR argv[], char *argk);
void itwin_clearselections(int argc, JIX_VPTR argv[], char *argk);
void itwin_setmanipulatormanager(int argc, JIX_VPTR argv[], char *argk);
void itwin_onmanipulatorchange(int argc, JIX_VPTR argv[], char *argk);
void itwin_addwindoweventobserver(int argc, JIX_VPTR argv[], char *argk);
void itwin_removewindoweventobserver(int argc, JIX_VPTR argv[], char *argk);
void itwin_settimerinterval(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR itwin_geteventmask(int argc, JIX_VPTR argv[], char *argk);
void itwin_seteventmask(int argc, JIX_VPTR argv[], char *argk);
void itwin_onmousedown(int argc, JIX_VPTR argv[], char *argk);
void itwin_onmouseup(int argc, JIX_VPTR argv[], char *argk);
void itwin_onmousemotion(int argc, JIX_VPTR argv[], char *argk);
void itwin_onwheel(int argc, JIX_VPTR argv[], char *argk);
void itwin_onkeyboard(int argc, JIX_VPTR argv[], char *argk);
void itwin_ontimer(int argc, JIX_VPTR argv[], char *argk);
void itwin_onexpose(int argc, JIX_VPTR argv[], char *argk);
void itwin_onresize(int argc, JIX_VPTR argv[], char *argk);
void itwin_onscroll(int argc, JIX_VPTR argv[], char *argk);
void itwin_onenter(int argc, JIX_VPTR argv[], char *argk);
void itwin_setcurrentzoom(int argc, JIX_VPTR argv[], char *argk);
void itwin_zoomin(int argc, JIX_VPTR argv[], char *argk);
void itwin_zoomout(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR itwin_dohittest(int argc, JIX_VPTR argv[], char *argk);
JIX_VPTR make_event_mask(int argc, JIX_VPTR argv[], char *argk);
void query_event_mask(int argc, JIX_VPTR argv[], char *argk);

}  // namespace jix
