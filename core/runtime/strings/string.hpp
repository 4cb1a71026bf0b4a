// Internal helpers of the string descriptors.
#pragma once

#include <string>
#include <vector>

#include "jix_export.h"

namespace jix {

// The text with its ASCII letters upper-cased (names of routines, keywords,
// structures and messages).
std::string upper_text(std::string s);

// A STRING vector temporary of the items; the scalar '' when there are none.
JIX_VPTR string_list_tmp(const std::vector<std::string> &items);

}  // namespace jix
