// The software renderer's calls in the core library: each loads the
// renderer (libjix_mesa.so) at the first call and forwards to it. Without
// the library the BUFFER and MESA drivers give no table (the table build reports it
// as a driver that cannot start, and no buffer destination can be made),
// and the other calls do nothing.
#include "ograph/render/mesa/mesa_library.hpp"

#include "host/backend_library.hpp"

namespace jix {
namespace {

const MesaCoreCalls kCore = {
#define JIX_MESA_CORE_ENTRY_(result, name, params, args) &::name,
    JIX_MESA_CORE_CALLS(JIX_MESA_CORE_ENTRY_)
#undef JIX_MESA_CORE_ENTRY_
#define JIX_MESA_CORE_WINDOW_ENTRY_(result, name, params, args) &winsys::name,
            JIX_MESA_CORE_WINDOW_CALLS(JIX_MESA_CORE_WINDOW_ENTRY_)
#undef JIX_MESA_CORE_WINDOW_ENTRY_
        & ::JIX_WinMeasureDisplay,
};

const MesaLibrary *library() {
  static const MesaLibrary *const table = backend_table<MesaLibrary>(kMesaLibraryFile, kMesaLibraryEntry, &kCore);
  return table;
}

}  // namespace
}  // namespace jix

namespace jix {
namespace {

// A driver init of the library; without the library the base copy, which is
// the init's to consume, is freed.
template <auto Init> JIX_DS_TABLE *driver_init(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers) {
  if (const MesaLibrary *table = library()) return (table->*Init)(base, drivers);
  JIX_MemFreeErrstate(base, "device table", MSG_SUPPRESS, nullptr);
  return nullptr;
}

}  // namespace
}  // namespace jix

extern "C" JIX_DS_TABLE *JIX_BufferDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers) {
  return jix::driver_init<&jix::MesaLibrary::JIX_BufferDSInit>(base, drivers);
}

extern "C" JIX_DS_TABLE *JIX_PrinterDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers) {
  return jix::driver_init<&jix::MesaLibrary::JIX_PrinterDSInit>(base, drivers);
}

extern "C" JIX_DS_TABLE *JIX_MesaWindowDSInit(JIX_DS_TABLE *base, const JIX_DS_DRIVER *drivers) {
  return jix::driver_init<&jix::MesaLibrary::JIX_MesaWindowDSInit>(base, drivers);
}

#define JIX_MESA_FORWARD_(result, name, params, args) JIX_BACKEND_FORWARD(jix::library, result, name, params, args)
JIX_MESA_LIBRARY_CALLS(JIX_MESA_FORWARD_)
#undef JIX_MESA_FORWARD_

#define JIX_MESA_FORWARD_EMITTER_(name) \
  extern "C" void JIX_MesaPolyline##name(JIX_DS_CONTEXT *ctx, JIX_MESA_POLYLINE_CACHE *cache) { \
    if (const jix::MesaLibrary *table = jix::library()) table->JIX_MesaPolyline##name(ctx, cache); \
  }
JIX_MESA_POLYLINE_EMITTERS_(JIX_MESA_FORWARD_EMITTER_)
#undef JIX_MESA_FORWARD_EMITTER_
