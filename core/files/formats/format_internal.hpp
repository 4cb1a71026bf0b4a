// What the format compiler and the format machines share.
#pragma once

#include "files/formats/format.hpp"

namespace jix {

// Raises code with MSG_IO_LONGJMP and text as the message's whole text.
[[noreturn]] void format_raise_text(int code, const char *text);
// Raises -3 "Internal error: <what>." with MSG_LONGJMP.
[[noreturn]] void format_internal_error(const char *what);

// Codes that consume a data element (a calendar group consumes one per pass).
inline bool is_data_kind(int kind) { return (kind >= kFmtI && kind <= kFmtA) || kind == kFmtQ || kind == kFmtDate; }

}  // namespace jix
