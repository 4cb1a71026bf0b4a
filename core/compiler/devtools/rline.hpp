// Line input: every line typed at the prompt is read by JIX_RlineInternal
// (export/jix_compiler.h), the executive's one entry point for terminal
// input. It first finishes the line read before (journal, then recall
// buffer), then reads the new line through the host's read-line callback,
// or, with no host callback registered, from standard input after writing
// the prompt. JIX_Rline reads from a logical unit as well.
#pragma once

#include <cstddef>
#include <cstdio>

#include "jix_export.h"

namespace jix {

// True when the line would be stored in the recall buffer: not empty and not
// made only of blanks and commas.
bool rline_worth_saving(const char *line);

// Drops the line end (LF, CR LF) of a line read with fgets into line. When
// the line was cut short by the buffer and fp is given, the rest of that line
// is read from fp and dropped. Returns the line's length.
size_t rline_chomp(char *line, FILE *fp);

}  // namespace jix
