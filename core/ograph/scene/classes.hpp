// The instance views of the built-in graphics classes, found through the
// offset of their marker tag in the object's own structure definition, and
// the session-reset hooks of the graphics classes.
#pragma once

#include "jix_export.h"

namespace jix {

// Each validates the object (JIX_ObjValidate, MSG_LONGJMP) and raises when
// its class lacks the marker tag (-230). The view stays valid until the
// object's value changes.
JIX_IT_COMPONENT_DATA *it_component_data(JIX_HVID object);
JIX_GR_COMPONENT_DATA *gr_component_data(JIX_HVID object);
JIX_GR_GRAPHIC_DATA *gr_graphic_data(JIX_HVID object);
JIX_GR_SRCDEST_DATA *gr_srcdest_data(JIX_HVID object);
JIX_CONTAINER_DATA *container_data(JIX_HVID object);

// The same for an object's heap variable (not validated again).
JIX_IT_COMPONENT_DATA *it_component_data(JIX_HEAPVAR *object);
JIX_GR_COMPONENT_DATA *gr_component_data(JIX_HEAPVAR *object);
JIX_GR_GRAPHIC_DATA *gr_graphic_data(JIX_HEAPVAR *object);
JIX_GR_SRCDEST_DATA *gr_srcdest_data(JIX_HEAPVAR *object);
JIX_CONTAINER_DATA *container_data(JIX_HEAPVAR *object);

}  // namespace jix

extern "C" {
// Each registers its class's session-reset function (JIX_ObjSetSessionResetFunc);
// JIX_igRegisterSessionReset calls them once at start-up, in this order.
void JIX_igContourRegisterReset(void);
void JIX_igPolylineRegisterReset(void);
void JIX_igPlotRegisterReset(void);
void JIX_igTextRegisterReset(void);
void JIX_igSrcDestRegisterReset(void);
void JIX_grFontRegisterReset(void);
// Destroys every registered window cursor and empties the cursor tree.
void JIX_WinFreeCursors(void);
}
