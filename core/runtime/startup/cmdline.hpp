// The command line: the user arguments saved by -arg and -args for
// COMMAND_LINE_ARGS.
#pragma once

#include <span>

#include "jix_export.h"

namespace jix {

// The saved user arguments, in command-line order.
std::span<char *const> saved_user_args();

}  // namespace jix
