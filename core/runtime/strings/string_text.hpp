// The text of a string descriptor, as the routines, devices, widgets and
// modules read it.
#pragma once

#include <cstddef>
#include <string>

#include "jix_export.h"

namespace jix {

// The text of a descriptor as a string of its own; the empty string (slen 0,
// whose s is never read) gives "".
inline std::string string_text(const JIX_STRING &s) {
  return s.slen > 0 && s.s ? std::string(s.s, static_cast<std::size_t>(s.slen)) : std::string();
}

// The same for a descriptor that may be absent: null gives "".
inline std::string string_text(const JIX_STRING *s) { return s ? string_text(*s) : std::string(); }

// The text of a descriptor in place, as a zero-terminated string valid while
// the descriptor holds it; the empty string gives "".
inline const char *string_cstr(const JIX_STRING &s) { return s.slen > 0 && s.s ? s.s : ""; }

}  // namespace jix
