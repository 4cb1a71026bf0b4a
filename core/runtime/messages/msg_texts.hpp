// A message of the core's table that a program holding no core prints as
// well: the console front end of the bridge refuses a line with the same
// words as the core. A plain printf format (only %d), so that either side
// may print it.
#pragma once

// A line longer than the reader takes is refused whole, with the number of
// characters it has and the most taken (core block row -18).
#define JIX_M_LINE_NOTRUN -18
#define JIX_MSG_TEXT_LINE_NOTRUN "Line too long (%d characters, at most %d): not run."
