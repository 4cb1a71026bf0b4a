// Internal side of the terminal output: what messages and the system
// variables reach, and the paging state for the tests.
#pragma once

#include <cstdint>

#include "jix_export.h"

namespace jix {

// Pops every top entry pushed with the pop-on-error flag, until one without
// it is on top. Messages call it when an error unwinds.
void tout_pop_on_error();

// The storage of !MORE: pageable output is paged only while it is non-zero.
int16_t &tout_sysv_more();

// The answer to the "more" prompt: 0 quit, 1 next page, 2 next line. Shows
// the prompt through the output function (with the standard-error bit of
// flags) and reads keys from standard input until one answers; the end of
// standard input quits.
int tout_more_prompt(JIX_TOUT_OUTF outf, int flags);

}  // namespace jix
