// A message of the core's table that a program holding no core prints as
// well: the console front end of the bridge refuses a line with the same
// words as the core. A plain printf format (only %d), so that either side
// may print it.
#pragma once

#include "export/jix_msgcodes.h"

// A line longer than the reader takes is refused whole, with the number of
// characters it has and the most taken (JIX_M_LINE_NOTRUN).
#define JIX_MSG_TEXT_LINE_NOTRUN "Line too long (%d characters, at most %d): not run."
