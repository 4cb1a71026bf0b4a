// Finding the core (see gmem_core.hpp).
#include "gmem_core.hpp"

#include <dlfcn.h>

#include "bml_loader.hpp"
#include "bml_locate.hpp"

namespace gmem {

namespace {

constexpr const char *kLoadedCore = "libjix.so.8";  // the core's soname

CoreApi g_core;
bool g_held = false;
bml::DynamicLoadLibrary g_library;  // holds the core when a handle was taken

}  // namespace

const CoreApi &Core() { return g_core; }

bool HoldCore() {
  if (g_held) return true;
  void *scope = nullptr;
  if (void *loaded = dlopen(kLoadedCore, RTLD_NOW | RTLD_NOLOAD)) {
    g_library.Attach(loaded);
    scope = loaded;
  } else if (dlsym(RTLD_DEFAULT, "JIX_SysRtnAdd")) {
    scope = RTLD_DEFAULT;  // a program with the core built in
  } else {
    char directory[260] = {};
    const std::string file = g_library.MakeFileName("jix");
    bml::JIX_BridgeFindCoreDir(directory, sizeof directory, "JixDir", file.c_str());
    if (!g_library.Load(file, directory)) return false;
    scope = g_library.GetHandle();
  }
  bool complete = true;
#define GMEM_CORE_FIND(name) \
  if (complete) { \
    g_core.name = reinterpret_cast<decltype(g_core.name)>(dlsym(scope, "JIX_" #name)); \
    complete = g_core.name != nullptr; \
  }
  GMEM_CORE_ENTRIES(GMEM_CORE_FIND)
#undef GMEM_CORE_FIND
  if (!complete) {
    ReleaseCore();
    return false;
  }
  g_held = true;
  return true;
}

void ReleaseCore() {
  g_core = CoreApi{};
  g_library.Reset(true);
  g_held = false;
}

}  // namespace gmem
