/*
 * Opens shared libraries with dlopen and keeps their handles in a process-wide table keyed by the
 * path text as given. A symbol request opens the library only when the table lacks it, then
 * resolves the name with dlsym. Unloading walks the same table, so addresses from a non-resident
 * library must not be used afterwards. A second table of glue functions stays empty until
 * JIX_DLinkGlueInit runs.
 */
#include "host/dlink.hpp"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace jix {
namespace {

struct Library {
  void *handle = nullptr;
  int usage = 0;
  bool resident = false;  // kept through JIX_DLinkUnloadAll
};

// Opened libraries by path, in path order.
std::map<std::string, Library> &libraries() {
  static std::map<std::string, Library> table;
  return table;
}

std::map<std::string, JIX_DLINK_GLUE> &glue_table() {
  static std::map<std::string, JIX_DLINK_GLUE> table;
  return table;
}

void report(int action, JIX_ERRSTATE *errstate, const char *text) {
  JIX_MessageSyscode2(JIX_M_DYNAMIC_LINKER, JIX_MSG_SYSCODE_NONE, 0, action, errstate, text);
}

// The glue of a call with three arguments of type T returning T.
template <class T> void glue3(void *entry, void **args, void *result) {
  // The cast checks nothing: entry must really take three T by value and return T.
  auto fn = reinterpret_cast<T (*)(T, T, T)>(entry);
  *static_cast<T *>(result) = fn(*static_cast<T *>(args[0]), *static_cast<T *>(args[1]), *static_cast<T *>(args[2]));
}

}  // namespace

void *dlink_loaded_handle(const char *path) {
  auto it = libraries().find(path);
  return it == libraries().end() ? nullptr : it->second.handle;
}

}  // namespace jix

using namespace jix;

extern "C" {

void *JIX_DLinkGetSymbol(int usage, int flags, const char *path, const char *symbol, int action,
                         JIX_ERRSTATE *errstate) {
  auto it = libraries().find(path);
  if (it == libraries().end()) {
    // JIX_DLINK_F_GLOBAL counts only at this first open; a cached library keeps the visibility it
    // got.
    void *handle = dlopen(path, RTLD_NOW | ((flags & JIX_DLINK_F_GLOBAL) ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!handle) {
      const char *why = dlerror();
      report(action, errstate, why ? why : path);
      return nullptr;
    }
    // Cached before the symbol lookup, so a library lacking the symbol stays open for later
    // requests.
    it = libraries().emplace(path, Library{handle, 0}).first;
  }
  it->second.usage |= usage;
  if (flags & JIX_DLINK_F_RESIDENT) it->second.resident = true;
  dlerror();
  void *address = dlsym(it->second.handle, symbol);
  if (!address && !(flags & JIX_DLINK_F_QUIET)) {
    std::string text = std::string(path) + ": " + symbol;
    report(action, errstate, text.c_str());
  }
  return address;
}

void JIX_DLinkUnloadAll(void) {
  for (auto it = libraries().begin(); it != libraries().end();) {
    if (it->second.resident) {
      ++it;
      continue;
    }
    if (dlclose(it->second.handle) != 0) JIX_Message(JIX_M_DLINK_UNLOADERR, MSG_RET, it->first.c_str());
    // The entry goes even when dlclose failed, so the next request calls dlopen again.
    it = libraries().erase(it);
  }
}

void JIX_DLinkGlueInit(void) {
  glue_table()["jix_ce_s_l_l_l"] = glue3<int32_t>;
  glue_table()["jix_ce_c_l_l_l"] = glue3<int32_t>;
  glue_table()["jix_ce_s_f_f_f"] = glue3<float>;
  glue_table()["jix_ce_c_f_f_f"] = glue3<float>;
}

JIX_DLINK_GLUE JIX_DLinkGlueLookup(const char *name) {
  // find, unlike operator[], adds no null entry for an unknown name.
  auto it = glue_table().find(name);
  return it == glue_table().end() ? nullptr : it->second;
}

}  // extern "C"
