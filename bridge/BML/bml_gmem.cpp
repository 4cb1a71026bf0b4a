// Shared-memory binding.
#include "bml_gmem.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bml_locate.hpp"

namespace bml {

// Loads the shared-memory library, binds its routines into one table and initializes it for a
// segment object. The table is shared by the whole process, while the library handle, error text
// and code belong to each object. BindLibrary must succeed before segments can be mapped; it
// returns 1 on success, or 0 with the code at -1.
GmemRoutines &gmem_routines() {
  static GmemRoutines table{};
  return table;
}

namespace {
constexpr size_t kGmemErrorSize = 1024;
}

// The text is cut to the buffer's 1023 characters.
void CBmlGmemSegment::set_error(const std::string &text) {
  // Without a buffer the text is dropped, and the code alone tells of the failure.
  if (!error_) return;
  // Clearing all 1025 bytes supplies the terminator, which the copy below does not write: a text
  // of 5000 characters fills bytes 0 to 1022 and leaves two zeros.
  std::memset(error_.get(), 0, kGmemErrorSize + 1);
  std::memcpy(error_.get(), text.data(), std::min(text.size(), kGmemErrorSize - 1));
}

int CBmlGmemSegment::BindLibrary(const char *directory) {
  if (!error_) {
    try {
      error_ = std::make_unique<char[]>(kGmemErrorSize + 1);
    } catch (...) {
      code_ = -1;
      return 0;
    }
  }
  const bool dir_given = directory && *directory;
  GmemRoutines &r = gmem_routines();
  // A library already loaded skips the search and the binding, but is still initialized again
  // below.
  if (!library_.IsLoaded()) {
    const std::string file = library_.MakeFileName("jix_gmem");
    std::string dir;
    if (dir_given) {
      dir = directory;
    } else {
      char found[260] = {};
      JIX_BridgeFindCoreDir(found, sizeof found, "JixDir", file.c_str());
      dir = found;
    }
    if (!library_.Load(file, dir)) {
      set_error(library_.GetLastErrorText() + "\n");
      code_ = -1;
      return 0;
    }
    const char *missing =
        BindRoutines(library_, {
                                   {"JIX_GMEM_Initialize", reinterpret_cast<void **>(&r.Initialize)},
                                   {"JIX_GMEM_Release", reinterpret_cast<void **>(&r.Release)},
                                   {"JIX_GMEM_MapSegment", reinterpret_cast<void **>(&r.MapSegment)},
                                   {"JIX_GMEM_UnmapSegment", reinterpret_cast<void **>(&r.UnmapSegment)},
                                   {"JIX_GMEM_WriteVar", reinterpret_cast<void **>(&r.WriteVar)},
                                   {"JIX_GMEM_ReadVar", reinterpret_cast<void **>(&r.ReadVar)},
                                   {"JIX_GMEM_GetTempVar", reinterpret_cast<void **>(&r.GetTempVar)},
                                   {"JIX_GMEM_CleanupTempVars", reinterpret_cast<void **>(&r.CleanupTempVars)},
                                   {"JIX_GMEM_GetLastError", reinterpret_cast<void **>(&r.GetLastError)},
                               });
    if (missing) {
      set_error(std::string("Get routine address failed on: ") + missing);
      code_ = -1;
      return 0;
    }
  }
  JIX_GMEM_INIT init{dir_given ? 1u : 0u, dir_given ? directory : ""};
  if (r.Initialize(&init) == 0) return 1;
  // Both the routine and its result may be null, and adding a null pointer to a string is
  // undefined. The text is copied before Unload, since it may lie in the library's own memory.
  const char *why = r.GetLastError ? r.GetLastError() : "";
  set_error(std::string("Failed to initialized global memory object.  ") + (why ? why : ""));
  code_ = -1;
  library_.Unload();
  return 0;
}

void CBmlGmemSegment::Release() {
  // Comes first because it needs the segment's name and the library, both given up below.
  CleanupTemporaries();
  name_[0] = 0;
  if (error_) error_[0] = 0;
  size_ = 0;
  mapped_ = 0;
  code_ = 0;
  library_.Reset(false);
}

CBmlGmemSegment::~CBmlGmemSegment() { library_.Reset(false); }

}  // namespace bml
