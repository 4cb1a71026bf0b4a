// printf-style text for the bridge clients' messages and listings.
#ifndef JIX_BML_TEXT_HPP
#define JIX_BML_TEXT_HPP

#include <string>

namespace bml {

// The text of a printf format and its arguments, whatever its length.
std::string FormatText(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bml

#endif
