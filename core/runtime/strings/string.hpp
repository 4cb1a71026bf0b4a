// Internal helpers of the string descriptors.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// The text of a descriptor as a zero-terminated string; the empty string
// (slen 0, whose s is never read) gives "".
const char *text_of(const JIX_STRING &d);

// The text with its ASCII letters upper-cased (names of routines, keywords,
// structures and messages).
std::string upper_text(std::string s);

// A STRING vector temporary of the items; the scalar '' when there are none.
JIX_VPTR string_list_tmp(const std::vector<std::string> &items);

}  // namespace jix
