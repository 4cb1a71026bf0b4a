// Loading a back end's library from the folder of the core.
#include "host/backend_library.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "host/os.hpp"

namespace jix {

void *backend_library_entry(const char *file, const char *entry) {
  // Only the core's own folder: a bare name would make dlopen search the
  // library path, and a relative one the working directory.
  const std::string dir = os_core_dir();
  if (dir.empty()) return nullptr;
  const std::string path = dir + "/" + file;
  if (access(path.c_str(), R_OK) != 0) return nullptr;
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  // Never closed: the back end's objects (and the system libraries' own
  // state) live as long as the process.
  return dlsym(handle, entry);
}

}  // namespace jix
