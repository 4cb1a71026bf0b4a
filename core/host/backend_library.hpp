// The back ends that are libraries of their own beside the core (the window
// toolkit's, the renderer's, the print server's, the fonts'): each is loaded
// by the first call of the core that needs it, so that a session that never
// needs one maps none of the system libraries behind it.
#pragma once

#include <type_traits>

namespace jix {

// The entry named entry of the library file in the folder of the core
// library (os_core_dir), loaded with its own symbols kept to itself and
// every reference bound at once; null when the file is not there or cannot
// be loaded (a library it needs is missing) or has no such entry. The
// library stays loaded for the rest of the process.
void *backend_library_entry(const char *file, const char *entry);

// What a call into a back end whose library cannot be loaded answers:
// nothing is done and the result is zero (a null pointer, 0, false); each
// subsystem's callers take that as the back end's own failure and give
// their message.
template <typename R>
R backend_not_loaded() {
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace jix
