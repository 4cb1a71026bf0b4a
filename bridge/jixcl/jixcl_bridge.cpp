// Loading the bridge layer by name.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bml_locate.hpp"
#include "jixcl.hpp"

namespace jixcl {

namespace {

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// Debug output goes to standard output.
void debug(const std::string &text) {
  if (bml::JIX_BridgeDebugEnabled() > 0) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace

bool LoadBridge() {
  Bridge &b = state().bridge;
  const std::string file = b.library.MakeFileName("jix_bml");
  // Beside jixcl, or in the folder of the libraries of the distribution's
  // programs (bin.x86_64 below jixcl's folder): then jixcl's own folder is
  // the one the bridge layer is told to take the client library and the
  // server from.
  const std::string own = bml::ProgramDirectory();
  std::string directory;
  for (const std::string &d : {own, own + "/" + bml::kArchDir})
    if (!own.empty() && exists(d + "/" + file)) {
      directory = d;
      break;
    }
  if (!directory.empty()) {
    if (!b.library.Load(file, directory)) {
      debug("LoadLibrary(" + directory + "/" + file + ") failed.\n");
      return false;
    }
    b.own_dir = own;
  } else {
    char found[4096] = {};
    if (!bml::JIX_BridgeFindCoreDir(found, sizeof found, "BmlDir", file.c_str()))
      debug("Failed to locate library file '" + file + "' in directory '" + found + "'\n");
    if (!b.library.Load(file, found)) {
      debug("LoadLibrary(" + std::string(found) + file + ") failed.\n");
      return false;
    }
  }
  if (bml::BindRoutines(
          b.library,
          {
              {"JIX_BML_Initialize", reinterpret_cast<void **>(&b.Initialize)},
              {"JIX_BML_Release", reinterpret_cast<void **>(&b.Release)},
              {"JIX_BML_BeginTransaction", reinterpret_cast<void **>(&b.BeginTransaction)},
              {"JIX_BML_EndTransaction", reinterpret_cast<void **>(&b.EndTransaction)},
              {"JIX_BML_GetLastError", reinterpret_cast<void **>(&b.GetLastError)},
              {"JIX_BML_ACM_ExecuteString", reinterpret_cast<void **>(&b.AcmExecuteString)},
              {"JIX_BML_ACM_RegisterCmdDoneCallback", reinterpret_cast<void **>(&b.AcmRegisterCmdDone)},
              {"JIX_BML_ACM_UnregisterCmdDoneCallback", reinterpret_cast<void **>(&b.AcmUnregisterCmdDone)},
          })) {
    UnloadBridge();
    return false;
  }
  return true;
}

void UnloadBridge() {
  Bridge &b = state().bridge;
  b.library.Reset(true);
  b.Initialize = nullptr;
  b.Release = nullptr;
  b.BeginTransaction = nullptr;
  b.EndTransaction = nullptr;
  b.GetLastError = nullptr;
  b.AcmExecuteString = nullptr;
  b.AcmRegisterCmdDone = nullptr;
  b.AcmUnregisterCmdDone = nullptr;
  b.ix = nullptr;
}

}  // namespace jixcl
