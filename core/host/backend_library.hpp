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

// The table the entry of a back end's library returns, handed args; null
// when the library cannot be loaded. Each back end's seam keeps it in a
// static made at the first call.
template <typename Table, typename... Args>
const Table *backend_table(const char *file, const char *entry, Args... args) {
  auto call = reinterpret_cast<const Table *(*)(Args...)>(backend_library_entry(file, entry));
  return call ? call(args...) : nullptr;
}

// What a call into a back end whose library cannot be loaded answers:
// nothing is done and the result is zero (a null pointer, 0, false); each
// subsystem's callers take that as the back end's own failure and give
// their message.
template <typename R> R backend_not_loaded() {
  if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace jix

// Defines the C function name (of result, params) that forwards args to
// the same-named member of the table table_of() returns, or answers
// backend_not_loaded without it: for a back end's list of calls given as
// X(result, name, params, args).
#define JIX_BACKEND_FORWARD(table_of, result, name, params, args) \
  extern "C" result name params { \
    const auto *table_ = table_of(); \
    if (!table_) return jix::backend_not_loaded<result>(); \
    return table_->name args; \
  }

namespace jix {}  // namespace jix
