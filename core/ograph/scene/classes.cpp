// The kept start-up definitions of the built-in graphics classes, their
// instance views and the start-up and session-reset hooks of object graphics.
#include "ograph/scene/classes.hpp"

#include "ograph/scene/class_table.hpp"
#include "runtime/names/ident.hpp"

namespace jix {
namespace {

// Row numbers of the definitions that have accessors.
enum : int {
  // Each value must equal the number of its row in the start-up table, because builtin_class_def
  // is asked by number and not by name. Moving a row there means changing its value here, or an
  // accessor returns another structure's definition.
  kRowSrcDest = 14,
  kRowItWindow = 21,
  kRowContour = 25,
  kRowPlot = 29,
  kRowPolyline = 31,
  kRowText = 37,
  kRowFont = 39,
  kRowShaderVariable = 44,
  kRowTessellatorNode = 47,
};

// Looks the marker tag up in the object's own definition, so a subclass that puts other tags ahead
// of the part is still handled. With the marker at offset 48 the view starts at data + 48.
UCHAR *part_at(JIX_HEAPVAR *hv, PredefIdent marker) {
  // MSG_LONGJMP makes a missing marker raise here, before any offset is added to the data pointer.
  JIX_MEMINT offset = JIX_StructTagInfoByID(hv->var.value.s.sdef, ident_predef(marker), MSG_LONGJMP, nullptr);
  return hv->var.value.s.arr->data + offset;
}

JIX_HEAPVAR *object_of(JIX_HVID object) { return JIX_ObjValidate(object, MSG_LONGJMP); }

}  // namespace

// This view and the next three start at the same marker and differ only in the cast. The class is
// not checked, so the caller must pick the view that fits the object.
JIX_IT_COMPONENT_DATA *it_component_data(JIX_HEAPVAR *object) {
  return reinterpret_cast<JIX_IT_COMPONENT_DATA *>(part_at(object, kPredef_JIXITCOMPONENT_TOP));
}
JIX_GR_COMPONENT_DATA *gr_component_data(JIX_HEAPVAR *object) {
  return reinterpret_cast<JIX_GR_COMPONENT_DATA *>(part_at(object, kPredef_JIXITCOMPONENT_TOP));
}
JIX_GR_GRAPHIC_DATA *gr_graphic_data(JIX_HEAPVAR *object) {
  return reinterpret_cast<JIX_GR_GRAPHIC_DATA *>(part_at(object, kPredef_JIXITCOMPONENT_TOP));
}
JIX_GR_SRCDEST_DATA *gr_srcdest_data(JIX_HEAPVAR *object) {
  return reinterpret_cast<JIX_GR_SRCDEST_DATA *>(part_at(object, kPredef_JIXITCOMPONENT_TOP));
}
// Container data has its own marker, so an object can carry both this part and a component part.
JIX_CONTAINER_DATA *container_data(JIX_HEAPVAR *object) {
  return reinterpret_cast<JIX_CONTAINER_DATA *>(part_at(object, kPredef_JIX_CONTAINER_TOP));
}

// The identifier forms validate first, then use the heap variable overloads above.
JIX_IT_COMPONENT_DATA *it_component_data(JIX_HVID object) { return it_component_data(object_of(object)); }
JIX_GR_COMPONENT_DATA *gr_component_data(JIX_HVID object) { return gr_component_data(object_of(object)); }
JIX_GR_GRAPHIC_DATA *gr_graphic_data(JIX_HVID object) { return gr_graphic_data(object_of(object)); }
JIX_GR_SRCDEST_DATA *gr_srcdest_data(JIX_HVID object) { return gr_srcdest_data(object_of(object)); }
JIX_CONTAINER_DATA *container_data(JIX_HVID object) { return container_data(object_of(object)); }

}  // namespace jix

using namespace jix;

extern "C" {

// These accessors return null until start-up has defined the row.
JIX_STRUCT_DEF *JIX_StructDefJIXGRSHADER_VARIABLE(void) { return builtin_class_def(kRowShaderVariable); }
JIX_STRUCT_DEF *JIX_StructDefJIXGRTESSELLATOR_NODE(void) { return builtin_class_def(kRowTessellatorNode); }
JIX_STRUCT_DEF *JIX_StructDefJIXGRCONTOUR(void) { return builtin_class_def(kRowContour); }
JIX_STRUCT_DEF *JIX_StructDefJIXGRFONT(void) { return builtin_class_def(kRowFont); }
JIX_STRUCT_DEF *JIX_StructDefJIXGRPLOT(void) { return builtin_class_def(kRowPlot); }
JIX_STRUCT_DEF *JIX_StructDefJIXGRPOLYLINE(void) { return builtin_class_def(kRowPolyline); }
JIX_STRUCT_DEF *JIX_StructDefJIXGRSRCDEST(void) { return builtin_class_def(kRowSrcDest); }
JIX_STRUCT_DEF *JIX_StructDefJIXGRTEXT(void) { return builtin_class_def(kRowText); }
JIX_STRUCT_DEF *JIX_StructDefJIXITWINDOW(void) { return builtin_class_def(kRowItWindow); }

void JIX_igRegisterSessionReset(void) {
  JIX_igContourRegisterReset();
  JIX_igPolylineRegisterReset();
  JIX_igPlotRegisterReset();
  JIX_igTextRegisterReset();
  JIX_igSrcDestRegisterReset();
  JIX_grFontRegisterReset();
}

void JIX_igSessionFreeCursors(void) { JIX_WinFreeCursors(); }

}  // extern "C"
