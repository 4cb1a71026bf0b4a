// Loading the bridge layer for the Java adapter (see JJIXBridge.hpp).
#include "JJIXBridge.hpp"

#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bml_loader.hpp"
#include "bml_locate.hpp"

namespace jjix {

namespace {

BmlRoutines g_routines;
bml::DynamicLoadLibrary g_library;

}  // namespace

const BmlRoutines &Bml() { return g_routines; }

std::string LoadBridgeLayer() {
  if (g_library.IsLoaded()) return {};
  const std::string file = g_library.MakeFileName("jix_bml");
  std::string directory = bml::OwnLibraryDirectory();
  if (directory.empty() || access((directory + "/" + file).c_str(), F_OK) != 0) {
    char found[4096] = {};
    if (!bml::JIX_BridgeFindCoreDir(found, sizeof found, "BmlDir", file.c_str()))
      return bml::JIX_BridgeFindCoreDirTried();
    directory = found;
  }
  if (!g_library.Load(file, directory)) return g_library.GetLastErrorText();
  BmlRoutines bound;
#define JJIX_BML_BIND(name) {"JIX_BML_" #name, reinterpret_cast<void **>(&bound.name)},
  const char *missing = bml::BindRoutines(g_library, {JJIX_BML_ROUTINES(JJIX_BML_BIND)});
#undef JJIX_BML_BIND
  if (missing) {
    const std::string why = g_library.GetLastErrorText();
    g_library.Unload();
    return why;
  }
  g_routines = bound;
  return {};
}

}  // namespace jjix

// Java loads the adapter: without the bridge layer it refuses the library
// (an UnsatisfiedLinkError in Java), after saying why on standard error.
extern "C" __attribute__((visibility("default"))) jint JNI_OnLoad(JavaVM *, void *) {
  const std::string why = jjix::LoadBridgeLayer();
  if (why.empty()) return JNI_VERSION_1_8;
  std::fprintf(stderr, "javajixb: the bridge layer could not be loaded: %s\n", why.c_str());
  std::fflush(stderr);
  return JNI_ERR;
}
