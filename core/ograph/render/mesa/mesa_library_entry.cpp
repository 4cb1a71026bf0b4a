// The entry of the software renderer's library (libjix_mesa.so): the table
// of its calls the core reaches, and the core's functions it calls beyond
// the exported interface (which the library takes from libjix.so),
// forwarded through the table the core hands over. A program that links the
// renderer's code with the core's objects has neither.
#include "ograph/render/mesa/mesa_library.hpp"

namespace {

const jix::MesaCoreCalls *g_core = nullptr;

const jix::MesaLibrary kLibrary = {&::JIX_BufferDSInit, &::JIX_MesaWindowDSInit, &::JIX_PrinterDSInit,
#define JIX_MESA_LIBRARY_ENTRY_(result, name, params, args) &::name,
                                   JIX_MESA_LIBRARY_CALLS(JIX_MESA_LIBRARY_ENTRY_)
#undef JIX_MESA_LIBRARY_ENTRY_
#define JIX_MESA_LIBRARY_EMITTER_(name) &::JIX_MesaPolyline##name,
                                       JIX_MESA_POLYLINE_EMITTERS_(JIX_MESA_LIBRARY_EMITTER_)
#undef JIX_MESA_LIBRARY_EMITTER_
};

}  // namespace

#define JIX_MESA_CORE_FORWARD_(result, name, params, args) \
  extern "C" result name params { return g_core->name args; }
JIX_MESA_CORE_CALLS(JIX_MESA_CORE_FORWARD_)
#undef JIX_MESA_CORE_FORWARD_

namespace jix::winsys {
#define JIX_MESA_CORE_WINDOW_FORWARD_(result, name, params, args) \
  result name params { return g_core->name args; }
JIX_MESA_CORE_WINDOW_CALLS(JIX_MESA_CORE_WINDOW_FORWARD_)
#undef JIX_MESA_CORE_WINDOW_FORWARD_
}  // namespace jix::winsys

void JIX_WinMeasureDisplay(JIX_WIN_DISPLAY *display) { g_core->JIX_WinMeasureDisplay(display); }

extern "C" __attribute__((visibility("default"))) const jix::MesaLibrary *jix_mesa_library(
    const jix::MesaCoreCalls *core) {
  g_core = core;
  return &kLibrary;
}
