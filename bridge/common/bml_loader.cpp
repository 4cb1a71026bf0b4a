// Library loader.
#include "bml_loader.hpp"

#include <dlfcn.h>

namespace bml {

bool DynamicLoadLibrary::Load(const std::string &file_name, const std::string &directory) {
  directory_ = directory;
  std::string path = directory;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += file_name;
  // The current directory is left alone: it is process-wide and the
  // client's threads use it; neighbours are found through $ORIGIN.
  void *h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char *why = ::dlerror();
    last_error_ = "LoadLibrary(" + path + ") failed: " + (why && *why ? why : "<unknown reason>");
    return false;
  }
  handle_ = h;
  path_ = path;
  return true;
}

void DynamicLoadLibrary::Attach(void *handle) {
  Unload();
  handle_ = handle;
}

void DynamicLoadLibrary::Unload() {
  if (!handle_) return;
  ::dlclose(handle_);
  handle_ = nullptr;
  last_error_.clear();
}

void DynamicLoadLibrary::Reset(bool unload) {
  if (unload) Unload();
  last_error_.clear();
  directory_.clear();
  path_.clear();
}

void *DynamicLoadLibrary::GetRoutineAddress(const char *name) {
  if (!handle_) {
    last_error_ = "Module handle is null.  Library has not been loaded";
    return nullptr;
  }
  ::dlerror();
  void *p = ::dlsym(handle_, name ? name : "");
  if (!p) {
    last_error_ = std::string("GetRoutineAddress(") + (name ? name : "") + ") failed for library: " + directory_;
    return nullptr;
  }
  return p;
}

const char *BindRoutines(DynamicLoadLibrary &library, std::initializer_list<RoutineSlot> slots) {
  for (const RoutineSlot &s : slots) {
    *s.slot = library.GetRoutineAddress(s.name);
    if (!*s.slot) return s.name;
  }
  return nullptr;
}

}  // namespace bml
